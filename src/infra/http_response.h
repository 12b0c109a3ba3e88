// KJDF::HttpResponse: the answer to one request. The object is itself the body buffer (a byte
// array stream the handler writes into); write() sends status line, header fields and body
// to the connection in one buffered burst.
#pragma once

#include "jdf/message_header.h"
#include "jdf/output_stream.h"
#include "jdf/wstring.h"

#include <cstdint>

namespace KJDF {

class HttpResponse : public JDF::ByteArrayOutputStream {
public:
    // version: the request's HTTP version, sent back in the status line; output: the
    // connection's stream, not owned. Starts with status 200 and the fields
    // "Content-Type: text/xml" and "Connection: close".
    HttpResponse(const JDF::WString& version, JDF::OutputStream& output);

    std::int32_t getStatus() const { return status_; }
    void setStatus(std::int32_t status) { status_ = status; }
    const JDF::WString& getVersion() const { return version_; }

    void setHeader(const JDF::WString& name, const JDF::WString& value) {
        headers_.set(name, value);
    }
    JDF::WString getHeader(const JDF::WString& name) const { return headers_.findValue(name); }
    const JDF::MessageHeader& getHeaders() const { return headers_; }
    void setKeepAlive(bool keepAlive) {
        setHeader("Connection", keepAlive ? "Keep-Alive" : "close");
    }
    void setContentLength(long long length) {
        setHeader("Content-Length", JDF::WString::valueOf(length));
    }

    using JDF::ByteArrayOutputStream::write;
    // Sends the whole answer; "Content-Length" is always set to the body size. Throws
    // HttpServerException (ILLEGAL_ARGUMENT_EX for a status without text, before any byte is
    // sent).
    void write();

    // The reason phrase of a status code; throws HttpServerException ILLEGAL_ARGUMENT_EX for a
    // code without one.
    static JDF::WString getStatusText(std::int32_t code);

private:
    JDF::MessageHeader headers_;
    JDF::OutputStream& output_;
    std::int32_t status_ = 200;
    JDF::WString version_;
};

} // namespace KJDF
