/*
 * Reads one HTTP request from an input stream in two stages: read() takes the request line and the
 * header fields, and the body is fetched when getBody() or getBodyStream() first asks for it. The
 * header queries and the body both depend on the parsed fields, so read() has to come first. The
 * body leaves the input once and is then held either as bytes or inside a stream, from which
 * getBody() can still make its text. When a request is refused for its content or size,
 * failedStatus_ receives the HTTP status before the exception is thrown.
 */
#include "infra/http_request.h"

#include "infra/dbg_client.h"
#include "infra/http_server_exception.h"

#include <cstdint>

namespace KJDF {

namespace {
constexpr const char* kRead = "HttpRequest::read";
constexpr const char* kReadLine = "HttpRequest::readLine";
constexpr const char* kGetBody = "HttpRequest::getBody";
} // namespace

HttpRequest::HttpRequest(JDF::InputStream& input, const HttpLimits& limits)
    : input_(input), limits_(limits) {}

HttpRequest::~HttpRequest() = default;

// Takes one byte at a time, so nothing after the line end is consumed. CR and NUL are dropped:
// "GET / HTTP/1.1\r\n" gives 14 characters.
void HttpRequest::readLine(std::u16string& line, Line which) {
    line.clear();
    bool first = true;
    for (;;) {
        int c = input_.read();
        if (c < 0) {
            // Input that ends before the first byte of a request is a connection closed between
            // requests, so it gets its own code and no error trace. Ending anywhere later is a
            // broken request.
            if (first && which == Line::First)
                throwHttpServerException(HttpServerException::CONNECTION_CLOSED2_EX, kReadLine,
                                         __FILE__, __LINE__, std::wstring(), ErrorTrace::Off);
            KJDF_THROW_HTTP(HttpServerException::CONNECTION_CLOSED1_EX, kReadLine, L"");
        }
        first = false;
        if (c == '\n')
            return;
        if (c != 0 && c != '\r')
            line += static_cast<char16_t>(c);
        // Checked after appending, so a line of exactly maxRequestLine characters passes.
        if (line.size() > limits_.maxRequestLine) {
            failedStatus_ = 414;
            KJDF_THROW_HTTP(HttpServerException::HTTP_HEADERLINE_TOO_LONG_EX, kReadLine, L"");
        }
    }
}

void HttpRequest::readFirstLine(std::u16string& line) {
    readLine(line, Line::First);
    // One empty line before the request line is tolerated.
    if (line.empty())
        readLine(line, Line::Later);
}

void HttpRequest::read() {
    DBG_TRACE_SCOPE(kRead);
    try {
        std::u16string line;
        readFirstLine(line);
        std::vector<JDF::WString> tokens = JDF::WString(line).tokenize(" \t\n\r\f");
        // Missing parts become empty strings and lead to status 400 below; tokens after the third
        // are ignored.
        method_ = tokens.size() > 0 ? tokens[0] : JDF::WString();
        uri_ = tokens.size() > 1 ? tokens[1] : JDF::WString();
        version_ = tokens.size() > 2 ? tokens[2] : JDF::WString();
        if (method_.empty() || uri_.empty() || version_.empty()) {
            failedStatus_ = 400;
            KJDF_THROW_HTTP(HttpServerException::HTTP_HEADER_INVALID_EX, kRead, L"");
        }
        if (version_ != "HTTP/1.0" && version_ != "HTTP/1.1") {
            failedStatus_ = 505;
            KJDF_THROW_HTTP(HttpServerException::HTTP_VERSION_INVALID_EX, kRead,
                            version_.getWide());
        }
        try {
            headers_.parseHeader(input_, limits_.maxHeaderLine, limits_.maxHeaderFields);
        } catch (const JDF::HeaderLimitException& e) {
            failedStatus_ = 431;
            KJDF_THROW_HTTP(HttpServerException::HTTP_HEADERLINE_TOO_LONG_EX, kRead,
                            e.getMessage().getWide());
        }
    } catch (const HttpServerException&) {
        // Passed on unchanged; otherwise the last handler would replace its code with UNKNOWN_EX.
        throw;
    } catch (const JDF::IOException& e) {
        KJDF_THROW_HTTP(HttpServerException::JDF_IOEXCEPTION_EX, kRead, e.getMessage().getWide());
    } catch (...) {
        KJDF_THROW_HTTP(HttpServerException::UNKNOWN_EX, kRead, L"");
    }
}

bool HttpRequest::getHeader(const JDF::WString& name, JDF::WString& value) const {
    bool found = false;
    // The flag tells a missing field from one with an empty value; value is overwritten in both
    // cases.
    value = headers_.findValue(name, &found);
    return found;
}

JDF::WString HttpRequest::getContentType() const {
    JDF::WString v;
    if (!getHeader("Content-Type", v))
        return JDF::WString();
    // Parameters are cut off: "text/xml; charset=utf-8" gives "text/xml".
    long semi = v.indexOf(u';');
    if (semi >= 0)
        v = v.substring(0, static_cast<std::size_t>(semi));
    return v.trim();
}

bool HttpRequest::isKeepAlive() const {
    JDF::WString v;
    return getHeader("Connection", v) && v.equalsIgnoreCase("Keep-Alive");
}

// Returns 0 when the declared length is acceptable or absent, else the status to answer with. The
// range test comes first, so a length above 2147483647 gives 400 even though it also exceeds the
// body limit.
int HttpRequest::checkBody() const {
    JDF::WString v;
    if (!getHeader("Content-Length", v))
        return 0;
    long long n = v.toLongLong();
    if (n > INT32_MAX)
        return 400;
    if (n > limits_.maxBodyBytes)
        return 413;
    return 0;
}

void HttpRequest::readBodyBytes() {
    if (bodyRead_)
        return;
    // Set before reading, so a failed attempt is not repeated from the middle of the body.
    bodyRead_ = true;
    bodyBytes_.clear();
    JDF::WString v;
    long long length = getHeader("Content-Length", v) ? v.toLongLong() : -1;
    // A missing, zero or negative length all end here and leave the body empty.
    if (length < 1) {
        DBG_TRACE(DBG::LEVEL_WARNING, kGetBody, "content length header field missing!");
        return;
    }
    // Must precede the allocation below, which takes its size from the client's header.
    if (checkBody() != 0) {
        failedStatus_ = checkBody();
        KJDF_THROW_HTTP(HttpServerException::ILLEGAL_ARGUMENT_EX, kGetBody,
                        L"content length " + v.getWide() + L" refused");
    }
    std::vector<char> buf(static_cast<std::size_t>(length));
    std::size_t have = 0;
    try {
        // A read may return less than asked for: a length of 10 may arrive as 4 and then 6 bytes.
        // Nothing beyond the length is requested.
        while (have < buf.size()) {
            long n = input_.read(buf.data() + have, static_cast<long>(buf.size() - have));
            if (n < 0)
                KJDF_THROW_HTTP(HttpServerException::CONNECTION_CLOSED1_EX, kGetBody, L"");
            have += static_cast<std::size_t>(n);
        }
    } catch (const HttpServerException&) {
        throw;
    } catch (const JDF::IOException& e) {
        KJDF_THROW_HTTP(HttpServerException::JDF_IOEXCEPTION_EX, kGetBody,
                        e.getMessage().getWide());
    }
    bodyBytes_ = std::move(buf);
}

const JDF::WString& HttpRequest::getBody() {
    if (bodyText_)
        return body_;
    // Does nothing if getBodyStream() has already fetched the body.
    readBodyBytes();
    if (bodyStream_) {
        // The bytes went to the stream; read them back without moving it.
        bodyStream_->mark(0x7FFFFFFFFFFFLL);
        std::vector<char> bytes = JDF::readAll(*bodyStream_);
        bodyStream_->reset();
        body_ = JDF::WString::fromBytes(bytes.data(), bytes.size());
    } else {
        body_ = JDF::WString::fromBytes(bodyBytes_.data(), bodyBytes_.size());
    }
    bodyText_ = true;
    return body_;
}

// The request owns the stream and returns the same one on each call. Text made earlier by
// getBody() stays valid, because body_ is held separately from the bytes moved here.
JDF::InputStream& HttpRequest::getBodyStream() {
    if (!bodyStream_) {
        readBodyBytes();
        // The stream takes the bytes over: a request holds its body once.
        bodyStream_ = std::make_unique<JDF::ByteArrayInputStream>(std::move(bodyBytes_));
        bodyBytes_.clear();
    }
    return *bodyStream_;
}

} // namespace KJDF
