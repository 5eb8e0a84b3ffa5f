#include "web/HttpRequestReader.h"

#include <QList>
#include <string_view>

namespace qh {

namespace {

// The characters of a method or a header name (a "token").
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!IsTokenChar(c))
            return false;
    }
    return true;
}

// What a browser may send unescaped in a path and a query: visible ASCII, without the
// fragment's '#' and the characters every browser escapes.
bool IsTargetChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '#' && c != '"' && c != '<' && c != '>';
}

// A field value: visible characters, blanks and tabs, and bytes above ASCII (UTF-8 or
// Latin-1, passed on as they are); no other control character.
bool IsValueChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 0x20 && u != 0x7f);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void HttpRequestReader::Feed(const QByteArray& bytes) {
    if (mFinal == Result::NeedMore)
        mBuffer += bytes;
}

HttpRequestReader::Result HttpRequestReader::Next(HttpRequest& request) {
    if (mFinal != Result::NeedMore)
        return mFinal;
    // Only the bytes not looked at yet are scanned, so a client that sends one byte at a time
    // costs no more than one that sends the head at once.
    while (mScanned < mBuffer.size()) {
        const char c = mBuffer.at(mScanned);
        if (c == '\r') {
            if (mScanned + 1 == mBuffer.size())
                break; // its LF may come with the next bytes
            if (mBuffer.at(mScanned + 1) != '\n')
                return Refuse(400, QStringLiteral("Die Anfrage enthält ein einzelnes CR."));
            ++mScanned;
            continue;
        }
        if (c == '\0')
            return Refuse(400, QStringLiteral("Die Anfrage enthält ein Nullzeichen."));
        if (c != '\n') {
            ++mScanned;
            continue;
        }
        qsizetype end = mScanned;
        if (end > mLineStart && mBuffer.at(end - 1) == '\r')
            --end;
        const QByteArray line = mBuffer.mid(mLineStart, end - mLineStart);
        mLineStart = ++mScanned;
        if (mScanned > mMaxHeadBytes)
            break;
        if (!mInHead) {
            if (line.isEmpty())
                continue; // empty lines before a request are allowed and skipped
            if (!TakeRequestLine(line))
                return mFinal;
            mInHead = true;
            continue;
        }
        if (!line.isEmpty()) {
            if (!TakeHeaderLine(line))
                return mFinal;
            continue;
        }
        // The empty line: the head is whole.
        if (!CheckWholeHead())
            return mFinal;
        request = std::move(mRequest);
        mRequest = HttpRequest();
        mBuffer.remove(0, mScanned);
        mScanned = 0;
        mLineStart = 0;
        mInHead = false;
        if (!request.keepAlive || request.bodyFollows) {
            // Nothing after it is read: a body would otherwise be taken for the next request.
            mFinal = Result::Ended;
            mBuffer.clear();
        }
        return Result::GotRequest;
    }
    if (mScanned > mMaxHeadBytes || mBuffer.size() > mMaxHeadBytes) {
        if (mInHead)
            return Refuse(431, QStringLiteral("Die Kopfzeilen der Anfrage sind zu lang."));
        return Refuse(414, QStringLiteral("Die Adresse ist zu lang."));
    }
    return Result::NeedMore;
}

HttpRequestReader::Result HttpRequestReader::Refuse(int status, const QString& reason) {
    mFinal = Result::Refused;
    mRefusalStatus = status;
    mRefusalReason = reason;
    mBuffer.clear();
    return mFinal;
}

bool HttpRequestReader::TakeRequestLine(const QByteArray& line) {
    const QString malformed = QStringLiteral("Die Anfragezeile ist nicht lesbar.");
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (second < 0 || line.indexOf(' ', second + 1) >= 0) {
        Refuse(400, malformed);
        return false;
    }
    const QByteArray method = line.left(first);
    const QByteArray target = line.mid(first + 1, second - first - 1);
    const QByteArray version = line.mid(second + 1);
    if (!IsToken(method)) {
        Refuse(400, malformed);
        return false;
    }
    // Only a path: no "http://host/..." (a proxy's form), no "*", no "host:port".
    if (!target.startsWith('/')) {
        Refuse(400, QStringLiteral("Als Ziel wird nur ein Pfad wie /Strings.Mid angenommen."));
        return false;
    }
    for (const char c : target) {
        if (!IsTargetChar(c)) {
            Refuse(400, QStringLiteral("Die Adresse enthält unzulässige Zeichen."));
            return false;
        }
    }
    if (version.size() != 8 || !version.startsWith("HTTP/") || !IsDigit(version.at(5)) ||
        version.at(6) != '.' || !IsDigit(version.at(7))) {
        Refuse(400, malformed);
        return false;
    }
    if (version.at(5) != '1' || (version.at(7) != '0' && version.at(7) != '1')) {
        Refuse(505, QStringLiteral("Nur HTTP/1.0 und HTTP/1.1 werden verstanden."));
        return false;
    }
    mRequest.method = method;
    const qsizetype question = target.indexOf('?');
    mRequest.path = question < 0 ? target : target.left(question);
    mRequest.query = question < 0 ? QByteArray() : target.mid(question + 1);
    mRequest.minorVersion = version.at(7) - '0';
    return true;
}

bool HttpRequestReader::TakeHeaderLine(const QByteArray& line) {
    if (line.startsWith(' ') || line.startsWith('\t')) {
        Refuse(400, QStringLiteral("Fortgesetzte Kopfzeilen werden nicht angenommen."));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) {
        Refuse(400, QStringLiteral("Eine Kopfzeile hat keinen Doppelpunkt."));
        return false;
    }
    const QByteArray name = line.left(colon);
    if (!IsToken(name)) {
        Refuse(400, QStringLiteral("Eine Kopfzeile hat keinen gültigen Namen."));
        return false;
    }
    const QByteArray value = line.mid(colon + 1);
    for (const char c : value) {
        if (!IsValueChar(c)) {
            Refuse(400, QStringLiteral("Eine Kopfzeile enthält ein Steuerzeichen."));
            return false;
        }
    }
    mRequest.headers.emplace_back(name.toLower(), value.trimmed());
    return true;
}

bool HttpRequestReader::CheckWholeHead() {
    HttpRequest& request = mRequest;
    int hosts = 0;
    int lengths = 0;
    bool close = false;
    bool keepAlive = false;
    for (const auto& [name, value] : request.headers) {
        if (name == "host") {
            ++hosts;
        } else if (name == "transfer-encoding") {
            // Its body could not be skipped safely; and nothing here takes a body.
            Refuse(400, QStringLiteral("Anfragen mit Inhalt werden nicht angenommen."));
            return false;
        } else if (name == "content-length") {
            ++lengths;
            bool digits = !value.isEmpty() && value.size() <= 18;
            for (const char c : value)
                digits = digits && IsDigit(c);
            if (!digits) {
                Refuse(400, QStringLiteral("Die Länge des Inhalts ist nicht lesbar."));
                return false;
            }
            request.bodyFollows = value.toLongLong() > 0;
        } else if (name == "connection") {
            for (const QByteArray& option : value.split(',')) {
                const QByteArray token = option.trimmed().toLower();
                close = close || token == "close";
                keepAlive = keepAlive || token == "keep-alive";
            }
        }
    }
    if (lengths > 1) {
        Refuse(400, QStringLiteral("Die Länge des Inhalts ist mehrfach angegeben."));
        return false;
    }
    // HTTP/1.1 asks for exactly one Host; HTTP/1.0 may leave it out.
    if (hosts > 1 || (hosts == 0 && request.minorVersion == 1)) {
        Refuse(400, QStringLiteral("Die Anfrage nennt keinen oder mehr als einen Host."));
        return false;
    }
    request.keepAlive = !close && (request.minorVersion == 1 || keepAlive);
    return true;
}

} // namespace qh
