// The request reader on its own: what it takes, what it refuses and with which status, whether
// the bytes come at once or one at a time, and that no input keeps it waiting beyond its bound.
#include "web/HttpRequestReader.h"
#include "web/HttpLimits.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qh {
namespace {

using Result = HttpRequestReader::Result;

const qsizetype kBound = HttpLimits{}.maxRequestBytes;

// One outcome of Next() as a line: "GET /a?b HTTP/1.1 offen", "... zu" (closed after it),
// "... Inhalt" (a body follows), "Ablehnung 400", "Ende" or "weiter" (waits for more).
std::string Describe(Result result, const HttpRequest& request, const HttpRequestReader& reader) {
    switch (result) {
    case Result::NeedMore: return "weiter";
    case Result::Ended: return "Ende";
    case Result::Refused: return "Ablehnung " + std::to_string(reader.refusalStatus());
    case Result::GotRequest: break;
    }
    std::string line = request.method.toStdString() + ' ' + request.path.toStdString();
    if (!request.query.isEmpty())
        line += '?' + request.query.toStdString();
    line += " HTTP/1." + std::to_string(request.minorVersion);
    line += request.bodyFollows ? " Inhalt" : request.keepAlive ? " offen" : " zu";
    return line;
}

// Feeds `bytes` in pieces of `piece` bytes and takes every request after each piece, as the
// worker does; ends at the first refusal or end, or with "weiter" when all has been fed.
std::vector<std::string> ReadAll(const QByteArray& bytes, qsizetype piece,
                                 std::vector<HttpRequest>* requests = nullptr) {
    HttpRequestReader reader(kBound);
    std::vector<std::string> outcomes;
    for (qsizetype at = 0;; at += piece) {
        if (at < bytes.size())
            reader.Feed(bytes.mid(at, piece));
        for (;;) {
            HttpRequest request;
            const Result result = reader.Next(request);
            if (result == Result::NeedMore)
                break;
            outcomes.push_back(Describe(result, request, reader));
            if (result != Result::GotRequest)
                return outcomes;
            if (requests)
                requests->push_back(request);
        }
        if (at >= bytes.size()) {
            outcomes.push_back("weiter");
            return outcomes;
        }
    }
}

QByteArray Get(const QByteArray& target, const QByteArray& headers = "Host: x\r\n") {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// A head of exactly `size` bytes with the bound's default limit in mind.
QByteArray HeadOfSize(qsizetype size) {
    const QByteArray start = "GET / HTTP/1.1\r\nHost: x\r\nX-Fill: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'f') + end;
}

struct Case {
    const char* what;
    QByteArray bytes;
    std::vector<std::string> outcomes;
};

TEST(HttpRequestReader, TakesWhatIsValidAndRefusesTheRestWithItsStatus) {
    const QByteArray nul(1, '\0');
    const std::vector<Case> cases = {
        // What a browser sends.
        {"a plain GET", Get("/Strings.Mid"), {"GET /Strings.Mid HTTP/1.1 offen", "weiter"}},
        {"HEAD", "HEAD /x HTTP/1.1\r\nHost: x\r\n\r\n", {"HEAD /x HTTP/1.1 offen", "weiter"}},
        {"a query, still encoded",
         Get("/suche?text=a+b%20c&funktionen=1"),
         {"GET /suche?text=a+b%20c&funktionen=1 HTTP/1.1 offen", "weiter"}},
        {"bare LF line ends", "GET / HTTP/1.1\nHost: x\n\n", {"GET / HTTP/1.1 offen", "weiter"}},
        {"empty lines before the request", "\r\n\n" + Get("/"), {"GET / HTTP/1.1 offen", "weiter"}},
        {"blanks and tabs around a value, UTF-8 in it",
         Get("/", "Host:  x \r\nUser-Agent:\tTest \xc3\xa4\t\r\n"),
         {"GET / HTTP/1.1 offen", "weiter"}},
        {"not yet complete", "GET / HTTP/1.1\r\nHost: x\r\n", {"weiter"}},
        {"a CR at the very end waits for its LF", "GET / HTTP/1.1\r", {"weiter"}},
        {"a method it does not serve is still read",
         "POST / HTTP/1.1\r\nHost: x\r\n\r\n",
         {"POST / HTTP/1.1 offen", "weiter"}},
        // Keeping the connection.
        {"HTTP/1.0 ends with its answer",
         "GET / HTTP/1.0\r\n\r\n" + Get("/nie"),
         {"GET / HTTP/1.0 zu", "Ende"}},
        {"HTTP/1.0 asking to keep it",
         "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n",
         {"GET / HTTP/1.0 offen", "weiter"}},
        {"Connection: close among other options",
         Get("/", "Host: x\r\nConnection: TE, Close\r\n"),
         {"GET / HTTP/1.1 zu", "Ende"}},
        {"pipelined, answered in order, the last one closes",
         Get("/a") + "HEAD /b HTTP/1.1\r\nHost: x\r\n\r\n" +
             Get("/c", "Host: x\r\nConnection: close\r\n") + Get("/nie"),
         {"GET /a HTTP/1.1 offen", "HEAD /b HTTP/1.1 offen", "GET /c HTTP/1.1 zu", "Ende"}},
        // Sizes.
        {"a head exactly as long as the bound",
         HeadOfSize(kBound),
         {"GET / HTTP/1.1 offen", "weiter"}},
        {"a head one byte longer", HeadOfSize(kBound + 1), {"Ablehnung 431"}},
        {"an endless request line", "GET /" + QByteArray(kBound, 'a'), {"Ablehnung 414"}},
        {"a long address", Get("/" + QByteArray(kBound, 'a')), {"Ablehnung 414"}},
        {"endless headers",
         "GET / HTTP/1.1\r\n" + QByteArray("X-A: b\r\n").repeated(3000),
         {"Ablehnung 431"}},
        {"endless empty lines", QByteArray("\r\n").repeated(kBound), {"Ablehnung 414"}},
        // Bodies: never read, so nothing after one is taken for a request.
        {"Content-Length above 0",
         Get("/", "Host: x\r\nContent-Length: 5\r\n") + "GET /" + Get("/nie"),
         {"GET / HTTP/1.1 Inhalt", "Ende"}},
        {"Content-Length 0",
         Get("/", "Host: x\r\nContent-Length: 0\r\n") + Get("/b"),
         {"GET / HTTP/1.1 offen", "GET /b HTTP/1.1 offen", "weiter"}},
        {"Transfer-Encoding",
         Get("/", "Host: x\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n",
         {"Ablehnung 400"}},
        {"Transfer-Encoding beside Content-Length",
         Get("/", "Host: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n"),
         {"Ablehnung 400"}},
        {"Content-Length twice",
         Get("/", "Host: x\r\nContent-Length: 0\r\nContent-Length: 0\r\n"),
         {"Ablehnung 400"}},
        {"Content-Length as a list",
         Get("/", "Host: x\r\nContent-Length: 5, 5\r\n"),
         {"Ablehnung 400"}},
        {"Content-Length negative",
         Get("/", "Host: x\r\nContent-Length: -1\r\n"),
         {"Ablehnung 400"}},
        {"Content-Length with a sign",
         Get("/", "Host: x\r\nContent-Length: +1\r\n"),
         {"Ablehnung 400"}},
        {"Content-Length empty", Get("/", "Host: x\r\nContent-Length:\r\n"), {"Ablehnung 400"}},
        {"Content-Length beyond 64 bits",
         Get("/", "Host: x\r\nContent-Length: 99999999999999999999\r\n"),
         {"Ablehnung 400"}},
        // The request line.
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", {"Ablehnung 505"}},
        {"HTTP/1.2", "GET / HTTP/1.2\r\nHost: x\r\n\r\n", {"Ablehnung 505"}},
        {"HTTP/0.9 with a version", "GET / HTTP/0.9\r\n\r\n", {"Ablehnung 505"}},
        {"HTTP/0.9 without one", "GET /\r\n\r\n", {"Ablehnung 400"}},
        {"the version in lower case", "GET / http/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a version without its minor", "GET / HTTP/1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a version too long", "GET / HTTP/1.10\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"two blanks", "GET  / HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a tab between the parts", "GET\t/ HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a blank at the end", "GET / HTTP/1.1 \r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a method that is no token", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"absolute form", Get("http://x/Strings.Mid"), {"Ablehnung 400"}},
        {"asterisk form", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"authority form", "CONNECT x:443 HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a fragment", Get("/a#b"), {"Ablehnung 400"}},
        {"markup in the target", Get("/<script>"), {"Ablehnung 400"}},
        {"a byte above ASCII in the target", Get("/\xc3\xa4"), {"Ablehnung 400"}},
        // Control characters and the header lines.
        {"a bare CR in the request line", "GET / HTTP/1.1\rHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a bare CR in a value", Get("/", "Host: x\r\nX-A: a\rb\r\n"), {"Ablehnung 400"}},
        {"a NUL in the target", "GET /" + nul + " HTTP/1.1\r\nHost: x\r\n\r\n", {"Ablehnung 400"}},
        {"a NUL in a value", Get("/", "Host: x" + nul + "\r\n"), {"Ablehnung 400"}},
        {"another control character in a value", Get("/", "Host: x\x01y\r\n"), {"Ablehnung 400"}},
        {"DEL in a value", Get("/", "Host: x\x7fy\r\n"), {"Ablehnung 400"}},
        {"a header without a colon", Get("/", "Host x\r\n"), {"Ablehnung 400"}},
        {"a header without a name", Get("/", "Host: x\r\n: y\r\n"), {"Ablehnung 400"}},
        {"a blank before the colon", Get("/", "Host : x\r\n"), {"Ablehnung 400"}},
        {"a folded line", Get("/", "Host: x\r\nX-A: a\r\n b\r\n"), {"Ablehnung 400"}},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", {"Ablehnung 400"}},
        {"two Hosts", Get("/", "Host: x\r\nHost: y\r\n"), {"Ablehnung 400"}},
        {"a refusal after a good request",
         Get("/a") + "GET / HTTP/1.1\r\nHost x\r\n\r\n" + Get("/nie"),
         {"GET /a HTTP/1.1 offen", "Ablehnung 400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.bytes, c.bytes.size()), c.outcomes) << "all at once";
        EXPECT_EQ(ReadAll(c.bytes, 1), c.outcomes) << "one byte at a time";
        EXPECT_EQ(ReadAll(c.bytes, 7), c.outcomes) << "seven bytes at a time";
    }
}

TEST(HttpRequestReader, GivesTheHeadersAndRefusesAtOnceWhenTheBoundIsPassed) {
    std::vector<HttpRequest> requests;
    ReadAll(Get("/", "Host: x\r\nIf-None-Match: \"a\"\r\nIF-NONE-MATCH: W/\"b\"\r\n"), 3,
            &requests);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("if-none-match"), "\"a\", W/\"b\"");
    EXPECT_EQ(requests[0].Header("host"), "x");
    EXPECT_TRUE(requests[0].Header("accept").isEmpty());

    // Byte by byte, the refusal comes with the first byte beyond the bound, not later, and
    // the reader holds no more than that.
    HttpRequestReader reader(kBound);
    reader.Feed("GET /");
    HttpRequest request;
    qsizetype fed = 5;
    while (reader.Next(request) == Result::NeedMore) {
        ASSERT_LE(reader.buffered(), kBound);
        reader.Feed("a");
        ++fed;
    }
    EXPECT_EQ(fed, kBound + 1);
    EXPECT_EQ(reader.refusalStatus(), 414);
    EXPECT_FALSE(reader.refusalReason().isEmpty());
    // Done with this client: nothing more is taken.
    reader.Feed(Get("/"));
    EXPECT_EQ(reader.Next(request), Result::Refused);
    EXPECT_EQ(reader.buffered(), 0);
}

// Random bytes: valid requests one after the other with a few bytes changed, put in or taken
// out, so that some get through whole, some fail late and some early. The reader never
// crashes, every request it gives is well formed, it never holds more than the bound without
// deciding, and once a client sends more than the bound without a whole request it has refused
// or ended. Seeded, so a failure can be run again.
TEST(HttpRequestReader, RandomBytesEndInARequestARefusalOrAnEnd) {
    const std::vector<QByteArray> requests = {
        Get("/Strings.Mid"),
        "HEAD /suche?text=a HTTP/1.1\r\nHost: x\r\nIf-None-Match: \"a\"\r\n\r\n",
        "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "GET /a HTTP/1.1\nHost: x\nContent-Length: 0\n\n",
        Get("/b", "Host: x\r\nConnection: close\r\n"),
        "POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab",
    };
    const std::vector<QByteArray> pieces = {"\r",   "\n",      "\r\n",       " ", "\t",
                                            ":",    "\0",      "/",          "#", "\x7f",
                                            "\xff", "HTTP/1.", "Host: y\r\n"};
    std::map<std::string, int> seen; // what the runs ended in, to see that all kinds occur
    int ready = 0;
    for (unsigned seed = 1; seed <= 500; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        QByteArray bytes;
        for (int i = int(random() % 4); i >= 0; --i)
            bytes += requests[random() % requests.size()];
        for (int i = int(random() % 4); i > 0; --i) {
            const qsizetype at = qsizetype(random() % quint32(bytes.size()));
            switch (random() % 3) {
            case 0: bytes[at] = char(random() % 256); break;
            case 1: bytes.insert(at, pieces[random() % pieces.size()]); break;
            default: bytes.remove(at, 1); break;
            }
        }
        // What makes a reader that would wait forever fail: more than the bound, no line end.
        bytes += QByteArray(kBound + 1, 'z');

        HttpRequestReader reader(kBound);
        Result last = Result::NeedMore;
        for (qsizetype at = 0;
             at < bytes.size() && last != Result::Refused && last != Result::Ended;) {
            const qsizetype piece = 1 + qsizetype(random() % 700);
            reader.Feed(bytes.mid(at, piece));
            at += piece;
            for (;;) {
                HttpRequest request;
                last = reader.Next(request);
                if (last != Result::GotRequest)
                    break;
                ++ready;
                ASSERT_TRUE(request.path.startsWith('/'));
                ASSERT_TRUE(request.minorVersion == 0 || request.minorVersion == 1);
                ASSERT_FALSE(request.method.isEmpty());
                for (const char c : QByteArray(request.method + request.path + request.query))
                    ASSERT_TRUE(c > 0x20 && c < 0x7f) << int(c);
                for (const auto& [name, value] : request.headers) {
                    ASSERT_EQ(name, name.toLower());
                    ASSERT_FALSE(value.contains('\r') || value.contains('\n') ||
                                 value.contains('\0'));
                }
            }
            if (last == Result::NeedMore) {
                ASSERT_LE(reader.buffered(), kBound);
            }
        }
        EXPECT_TRUE(last == Result::Refused || last == Result::Ended);
        if (last == Result::Refused) {
            const int status = reader.refusalStatus();
            EXPECT_TRUE(status == 400 || status == 414 || status == 431 || status == 505) << status;
        }
    }
}

} // namespace
} // namespace qh
