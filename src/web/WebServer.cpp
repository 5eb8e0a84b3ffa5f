#include "web/WebServer.h"

#include "catalogdb/CatalogDb.h"
#include "web/ClientLedger.h"
#include "web/KeptPages.h"
#include "web/SearchPool.h"
#include "web/TreeKeeper.h"
#include "web/WebWorker.h"

#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qh {

namespace {

// What a worker found as its thread started.
struct WorkerStart {
    bool ok = false;
    QString why;
    QString catalog;
};

// A socket bound to the address and port; with `shared`, one that other sockets of this program
// may share (SO_REUSEPORT: the kernel hands each new client to one of them), listening. -1 with
// `error` set.
int BoundSocket(const QHostAddress& address, quint16 port, bool shared, int& error) {
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    int rc = -1;
    if (v6) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&sa.sin6_addr, &bytes, sizeof sa.sin6_addr);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(address.toIPv4Address());
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    if (rc != 0 || (shared && ::listen(fd, 128) != 0)) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the port is free for this server: a socket that shares no port binds to it only when
// nobody listens there. Without the look, a second server of the same user on the port would
// share the first one's clients with it, each answering from its own catalog.
bool PortIsFree(const QHostAddress& address, quint16 port, int& error) {
    const int fd = BoundSocket(address, port, false, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int ListeningSocket(const QHostAddress& address, quint16 port, int& error) {
    return BoundSocket(address, port, true, error);
}

// Why an address cannot be taken, in German where the reason is a common one.
QString NotBound(const QHostAddress& address, quint16 port, int error) {
    const QString where = (address.protocol() == QAbstractSocket::IPv6Protocol
                               ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                               : address.toString()) +
                          QLatin1Char(':') + QString::number(port);
    switch (error) {
    case EADDRINUSE:
        return QStringLiteral("Die Adresse %1 ist schon belegt: ein anderes Programm (oder ein "
                              "zweites quandor-web) lauscht dort.")
            .arg(where);
    case EADDRNOTAVAIL:
        return QStringLiteral("Die Adresse %1 lässt sich nicht belegen: dieser Rechner hat die "
                              "Adresse nicht.")
            .arg(where);
    case EACCES:
        return QStringLiteral("Die Adresse %1 lässt sich nicht belegen: ein Port unter 1024 "
                              "braucht besondere Rechte.")
            .arg(where);
    default:
        return QStringLiteral("Die Adresse %1 lässt sich nicht belegen: %2")
            .arg(where, QString::fromLocal8Bit(std::strerror(error)));
    }
}

quint16 PortOf(int fd) {
    sockaddr_storage sa{};
    socklen_t size = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0)
        return 0;
    if (sa.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
}

} // namespace

WebServer::WebServer(Options options) : mOptions(std::move(options)) {
    if (mOptions.workers <= 0)
        mOptions.workers = qBound(1, QThread::idealThreadCount(), 8);
    if (mOptions.searchThreads <= 0)
        mOptions.searchThreads = qBound(1, QThread::idealThreadCount() / 4, 4);
    if (mOptions.searchesWaiting < 0)
        mOptions.searchesWaiting = 4 * mOptions.searchThreads;
}

WebServer::~WebServer() {
    Stop();
}

bool WebServer::Start(const QHostAddress& address, quint16 port, QString* reason) {
    mPort = port;
    // The port the system picks (0) is free; any other may be taken, by this program too.
    if (int error = 0; port != 0 && !PortIsFree(address, port, error)) {
        mAddressFailed = true;
        if (reason)
            *reason = NotBound(address, port, error);
        return false;
    }
    mLedger = std::make_unique<ClientLedger>(mOptions.limits.maxConnectionsPerAddress);
    mTree = std::make_unique<TreeKeeper>(mOptions.programFolder, mOptions.catalogOption);
    if (!mTree->Open(reason)) {
        mTree.reset();
        return false;
    }
    mPages = std::make_unique<KeptPages>();
    mSearches = std::make_unique<SearchPool>(
        SearchPool::Options{mOptions.programFolder, mOptions.catalogOption, mOptions.searchThreads,
                            mOptions.searchesWaiting, mOptions.search, mTree.get()});
    if (!mSearches->Start(reason)) {
        mSearches.reset();
        return false;
    }
    for (int i = 0; i < mOptions.workers; ++i) {
        int error = 0;
        const int fd = ListeningSocket(address, mPort, error);
        if (fd < 0) {
            mAddressFailed = true;
            if (reason)
                *reason = NotBound(address, mPort, error);
            Stop();
            return false;
        }
        mPort = PortOf(fd);

        auto thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("web-%1").arg(i));
        auto* worker = new WebWorker(mOptions.programFolder, mOptions.catalogOption,
                                     mOptions.limits, *mTree, *mPages, mSearches.get(), *mLedger,
                                     mOptions.limits.maxHeldAnswerBytes / mOptions.workers);
        worker->moveToThread(thread.get());
        // The worker opens its catalog and takes the socket in its own thread as that starts,
        // and is deleted there as it ends. What it found comes back through a promise: the
        // thread's start, the promise and the thread's end order all the two share, so that
        // a race tool sees the order too (a queued call orders it inside Qt, out of its sight).
        std::promise<WorkerStart> started;
        std::future<WorkerStart> found = started.get_future();
        const QMetaObject::Connection onStart = QObject::connect(
            thread.get(), &QThread::started, worker,
            [worker, fd, &started] {
                WorkerStart start;
                start.ok = worker->OpenCatalogAndListen(fd, &start.why, &start.catalog);
                started.set_value(std::move(start));
            },
            Qt::DirectConnection);
        QObject::connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
        thread->start();
        mWorkers.push_back(worker);
        mThreads.push_back(std::move(thread));

        const WorkerStart start = found.get();
        QObject::disconnect(onStart);
        if (!start.ok) {
            ::close(fd);
            if (reason)
                *reason = start.why;
            Stop();
            return false;
        }
        mCatalog = start.catalog;
    }
    return true;
}

void WebServer::Stop() {
    // The searches first: what they answer goes to the workers. Each worker is deleted in its
    // thread as the thread ends.
    mSearches.reset();
    for (const std::unique_ptr<QThread>& thread : mThreads) {
        thread->quit();
        thread->wait();
    }
    mWorkers.clear();
    mThreads.clear();
}

} // namespace qh
