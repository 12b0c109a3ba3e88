#include "jdf/url.h"

#include "jdf/exception.h"
#include "jdf/socket.h"
#include "jdf/system.h"

#include <algorithm>
#include <cstring>

namespace JDF {

namespace {

bool isSchemeChar(char16_t c, bool first) {
    bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return alpha;
    return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// A body of known length.
class LengthInputStream : public InputStream {
public:
    LengthInputStream(InputStream& in, long long length) : in_(in), left_(length) {}
    using InputStream::read;
    long read(char* buf, long len) override {
        if (left_ <= 0)
            return -1;
        long n = in_.read(buf, static_cast<long>(std::min<long long>(len, left_)));
        if (n < 0)
            throw IOException("connection closed inside the response body");
        left_ -= n;
        return n;
    }
    long long available() override { return std::min(left_, in_.available()); }

private:
    InputStream& in_;
    long long left_;
};

// Chunked transfer coding of HTTP/1.1.
class ChunkedInputStream : public InputStream {
public:
    explicit ChunkedInputStream(InputStream& in) : in_(in) {}
    using InputStream::read;
    long read(char* buf, long len) override {
        if (done_)
            return -1;
        if (left_ == 0) {
            if (started_)
                readLine(); // CR LF after the previous chunk
            started_ = true;
            std::string line = readLine();
            left_ = std::strtoll(line.c_str(), nullptr, 16);
            if (left_ < 0)
                throw IOException("invalid chunk size");
            if (left_ == 0) {
                // Trailer fields up to the empty line.
                while (!readLine().empty()) {
                }
                done_ = true;
                return -1;
            }
        }
        long n = in_.read(buf, static_cast<long>(std::min<long long>(len, left_)));
        if (n < 0)
            throw IOException("connection closed inside a chunk");
        left_ -= n;
        return n;
    }

private:
    std::string readLine() {
        std::string s;
        for (;;) {
            int c = in_.read();
            if (c < 0)
                throw IOException("connection closed inside the chunk header");
            if (c == '\n')
                break;
            if (c != '\r')
                s += static_cast<char>(c);
            if (s.size() > 1024)
                throw IOException("chunk header too long");
        }
        return s;
    }
    InputStream& in_;
    long long left_ = 0;
    bool started_ = false;
    bool done_ = false;
};

// A body that ends when the peer closes.
class UntilCloseInputStream : public InputStream {
public:
    explicit UntilCloseInputStream(InputStream& in) : in_(in) {}
    using InputStream::read;
    long read(char* buf, long len) override { return in_.read(buf, len); }

private:
    InputStream& in_;
};

} // namespace

URL::URL(const WString& text) {
    std::u16string s = text.trim().str();
    std::size_t i = 0;
    std::size_t colon = s.find(u':');
    if (colon != std::u16string::npos && colon > 0) {
        bool scheme = true;
        for (std::size_t k = 0; k < colon && scheme; ++k)
            scheme = isSchemeChar(s[k], k == 0);
        if (scheme) {
            if (colon == 1)
                throw MalformedURLException("no protocol, drive letter: " + text);
            protocol_ = WString(s.substr(0, colon)).toLowerCase();
            i = colon + 1;
        }
    }
    std::size_t hash = s.find(u'#', i);
    if (hash != std::u16string::npos) {
        ref_ = WString(s.substr(hash + 1));
        s.resize(hash);
    }
    if (!protocol_.empty() && s.compare(i, 2, u"//") == 0) {
        i += 2;
        std::size_t end = s.find_first_of(u"/?", i);
        if (end == std::u16string::npos)
            end = s.size();
        std::u16string authority = s.substr(i, end - i);
        i = end;
        std::size_t at = authority.rfind(u'@');
        if (at != std::u16string::npos) {
            userInfo_ = WString(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::size_t portColon = std::u16string::npos;
        if (!authority.empty() && authority[0] == u'[') {
            std::size_t close = authority.find(u']');
            if (close == std::u16string::npos)
                throw MalformedURLException("invalid IPv6 host: " + text);
            host_ = WString(authority.substr(0, close + 1));
            if (close + 1 < authority.size() && authority[close + 1] == u':')
                portColon = close + 1;
        } else {
            portColon = authority.rfind(u':');
            host_ = WString(authority.substr(0, portColon));
        }
        if (portColon != std::u16string::npos) {
            WString p(authority.substr(portColon + 1));
            if (!p.empty()) {
                for (std::size_t k = 0; k < p.size(); ++k)
                    if (p[k] < u'0' || p[k] > u'9')
                        throw MalformedURLException("invalid port: " + text);
                if (p.size() > 5 || p.toInteger() > 65535)
                    throw MalformedURLException("invalid port: " + text);
                port_ = p.toInteger();
            }
        }
    }
    std::size_t q = s.find(u'?', i);
    if (q != std::u16string::npos) {
        query_ = WString(s.substr(q + 1));
        path_ = WString(s.substr(i, q - i));
    } else {
        path_ = WString(s.substr(i));
    }
}

int URL::getDefaultPort() const {
    if (protocol_ == "http")
        return 80;
    if (protocol_ == "https")
        return 443;
    if (protocol_ == "ftp")
        return 21;
    return -1;
}

WString URL::getFile() const {
    return query_.empty() ? path_ : path_ + "?" + query_;
}

WString URL::toString() const {
    WString r;
    if (!protocol_.empty())
        r += protocol_ + ":";
    if (!protocol_.empty() &&
        (!host_.empty() || protocol_ == "file" || protocol_ == "http" || protocol_ == "https")) {
        r += "//";
        if (!userInfo_.empty())
            r += userInfo_ + "@";
        r += host_;
        if (port_ >= 0)
            r += ":" + WString::valueOf(port_);
    }
    r += getFile();
    if (!ref_.empty())
        r += "#" + ref_;
    return r;
}

std::unique_ptr<URLConnection> URL::openConnection() const {
    if (protocol_ == "http")
        return std::make_unique<HttpURLConnection>(*this);
    throw MalformedURLException("unsupported protocol: " + protocol_);
}

HttpURLConnection::HttpURLConnection(const URL& url) : URLConnection(url) {}

HttpURLConnection::~HttpURLConnection() = default;

void HttpURLConnection::connect() {
    if (connected_)
        return;
    WString proxyHost = System::getProperty("http.proxyHost");
    WString proxyPort = System::getProperty("http.proxyPort");
    bool proxy = !proxyHost.empty() && !proxyPort.empty();
    WString host = proxy ? proxyHost : url_.getHost();
    int port = proxy ? proxyPort.toInteger() : (url_.getPort() >= 0 ? url_.getPort() : 80);
    if (host.empty())
        throw UnknownHostException("no host in '" + url_.toString() + "'");
    socket_ = std::make_unique<Socket>(InetAddress::getByName(host), port, connectTimeoutMs_);
    socket_->setSoTimeout(readTimeoutMs_);
    socketBuffer_ = std::make_unique<BufferedInputStream>(socket_->getInputStream(), 8192);
    connected_ = true;
}

OutputStream& HttpURLConnection::getOutputStream() {
    if (!doOutput_)
        throw IOException("output not enabled on this connection");
    if (requestSent_)
        throw IOException("request already sent");
    if (!body_)
        body_ = std::make_unique<ByteArrayOutputStream>(1024);
    return *body_;
}

void HttpURLConnection::sendRequest() {
    if (requestSent_)
        return;
    connect();
    WString method = method_.empty() ? WString(doOutput_ && body_ ? "POST" : "GET") : method_;
    bool proxy = !System::getProperty("http.proxyHost").empty() &&
                 !System::getProperty("http.proxyPort").empty();
    WString target = url_.getFile().empty() ? WString("/") : url_.getFile();
    if (proxy) {
        URL plain = url_;
        target = plain.toString();
        long hash = target.indexOf(u'#');
        if (hash >= 0)
            target = target.substring(0, static_cast<std::size_t>(hash));
    }
    std::string head = method.getBytes() + " " + target.getUTF8() + " HTTP/1.1\r\n";
    MessageHeader h;
    WString hostField = url_.getHost();
    if (url_.getPort() >= 0)
        hostField += ":" + WString::valueOf(url_.getPort());
    h.set("Host", hostField);
    for (std::size_t i = 0; i < requestProperties_.getNumKeys(); ++i)
        h.set(requestProperties_.getKey(i), requestProperties_.getValue(i));
    if (body_)
        h.set("Content-Length", WString::valueOf(static_cast<long long>(body_->size())));
    ByteArrayOutputStream out(512);
    out.write(head);
    h.print(out);
    out.write("\r\n");
    if (body_)
        body_->writeTo(out);
    socket_->getOutputStream().write(out.toByteArray().data(), static_cast<long>(out.size()));
    requestSent_ = true;
}

void HttpURLConnection::readResponse() {
    if (responseRead_)
        return;
    sendRequest();
    InputStream& in = *socketBuffer_;
    // Interim 1xx answers are skipped.
    for (;;) {
        std::string line;
        for (;;) {
            int c = in.read();
            if (c < 0)
                throw IOException("connection closed before the status line");
            if (c == '\n')
                break;
            if (c != '\r')
                line += static_cast<char>(c);
            if (line.size() > kMaxHeaderLine)
                throw IOException("status line too long");
        }
        if (line.compare(0, 5, "HTTP/") != 0)
            throw IOException("invalid status line: " +
                              WString::fromBytes(line.data(), line.size()));
        std::size_t sp = line.find(' ');
        if (sp == std::string::npos)
            throw IOException("invalid status line");
        responseCode_ = std::atoi(line.c_str() + sp + 1);
        std::size_t sp2 = line.find(' ', sp + 1);
        responseMessage_ = sp2 == std::string::npos
                               ? WString()
                               : WString::fromBytes(line.data() + sp2 + 1, line.size() - sp2 - 1);
        responseHeaders_.clear();
        responseHeaders_.parseHeader(in, kMaxHeaderLine);
        if (responseCode_ >= 200 || responseCode_ < 100)
            break;
    }
    bool found = false;
    WString te = responseHeaders_.findValue("Transfer-Encoding", &found);
    WString cl = responseHeaders_.findValue("Content-Length");
    if (method_.equalsIgnoreCase("HEAD") || responseCode_ == 204 || responseCode_ == 304)
        bodyStream_ = std::make_unique<LengthInputStream>(in, 0);
    else if (found && te.toLowerCase().find(WString("chunked")) != WString::npos)
        bodyStream_ = std::make_unique<ChunkedInputStream>(in);
    else if (!cl.empty())
        bodyStream_ = std::make_unique<LengthInputStream>(in, std::max(0LL, cl.toLongLong()));
    else
        bodyStream_ = std::make_unique<UntilCloseInputStream>(in);
    responseRead_ = true;
}

InputStream& HttpURLConnection::getInputStream() {
    readResponse();
    return *bodyStream_;
}

int HttpURLConnection::getResponseCode() {
    readResponse();
    return responseCode_;
}

WString HttpURLConnection::getResponseMessage() {
    readResponse();
    return responseMessage_;
}

WString HttpURLConnection::getHeaderField(const WString& name) {
    readResponse();
    return responseHeaders_.findValue(name);
}

const MessageHeader& HttpURLConnection::getHeaderFields() {
    readResponse();
    return responseHeaders_;
}

void HttpURLConnection::disconnect() {
    bodyStream_.reset();
    socketBuffer_.reset();
    socket_.reset();
    connected_ = false;
}

} // namespace JDF
