// KJDF::HttpRequest: one HTTP/1.x request read from a connection's input stream: request line,
// header fields and, on demand, the body given by "Content-Length".
//
// Limits keep a hostile peer from making the server hold unbounded data: the request line
// takes at most 2047 characters, header lines and the number of header fields are bounded, and
// the body may not exceed maxBodyBytes. A request that breaks them records the HTTP status the
// server answers with (failedStatus, checkBody).
#pragma once

#include "jdf/input_stream.h"
#include "jdf/message_header.h"
#include "jdf/wstring.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace KJDF {

struct HttpLimits {
    std::size_t maxRequestLine = 2047;
    std::size_t maxHeaderLine = 8192;
    std::size_t maxHeaderFields = 100;
    long long maxBodyBytes = 16LL << 20;
};

class HttpRequest {
public:
    // input: the connection's stream, not owned.
    explicit HttpRequest(JDF::InputStream& input, const HttpLimits& limits = HttpLimits());
    virtual ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Reads the request line and the header fields; throws HttpServerException.
    void read();

    const JDF::WString& getMethod() const { return method_; }
    const JDF::WString& getUri() const { return uri_; }
    const JDF::WString& getVersion() const { return version_; }
    bool isGET() const { return method_.equalsIgnoreCase("GET"); }
    bool isPOST() const { return method_.equalsIgnoreCase("POST"); }

    // The last field of that name (case-insensitive); false when there is none.
    bool getHeader(const JDF::WString& name, JDF::WString& value) const;
    const JDF::MessageHeader& getHeaders() const { return headers_; }
    // The media type of "Content-Type" (up to the first ';', trimmed); empty when missing.
    JDF::WString getContentType() const;
    // "Connection" equals "Keep-Alive" ignoring case.
    bool isKeepAlive() const;

    // 0 when the announced body may be read; 400 when "Content-Length" overflows a 32-bit
    // length; 413 when it exceeds the body limit.
    int checkBody() const;
    // Reads the body once (one character per byte); throws HttpServerException.
    const JDF::WString& getBody();
    // A stream over the body bytes, made on first call and owned by the request; it holds the
    // only copy of the bytes.
    JDF::InputStream& getBodyStream();

    // The status to answer a request whose reading failed: 400 (malformed line), 414 (request
    // line too long), 431 (a header line or the header fields past their bounds), 505
    // (version); 0 when reading did not fail that way.
    int failedStatus() const { return failedStatus_; }

private:
    // The request's first line: a connection that closes before any byte of it is no error
    // worth a trace.
    enum class Line : bool { Later, First };
    void readLine(std::u16string& line, Line which);
    void readBodyBytes();
    void readFirstLine(std::u16string& line);

    JDF::InputStream& input_;
    HttpLimits limits_;
    JDF::MessageHeader headers_;
    JDF::WString version_;
    JDF::WString method_;
    JDF::WString uri_;
    bool bodyRead_ = false;
    bool bodyText_ = false;
    std::unique_ptr<JDF::ByteArrayInputStream> bodyStream_;
    JDF::WString body_;
    std::vector<char> bodyBytes_;
    int failedStatus_ = 0;
};

} // namespace KJDF
