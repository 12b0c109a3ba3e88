/*
 * Turns a finished answer into bytes on the connection. A handler fills the object, itself a
 * growing byte array, and adjusts status and fields; nothing reaches the peer until write() runs.
 * write() builds the head in a second buffer, because the length field must reflect the final body
 * size, then passes head and body through one buffered stream. Failures leave as
 * HttpServerException, whatever was thrown underneath.
 */
#include "infra/http_response.h"

#include "infra/dbg_client.h"
#include "infra/http_server_exception.h"

#include "jdf/exception.h"

namespace KJDF {

namespace {
constexpr const char* kWrite = "HttpResponse::write";

struct StatusText {
    std::int32_t code;
    const char* text;
};

// setStatus() takes codes unchecked, so a missing row shows up only in write(). A status the
// server sets itself, such as 405 or 408, needs an entry here.
constexpr StatusText kStatusTexts[] = {
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};
} // namespace

HttpResponse::HttpResponse(const JDF::WString& version, JDF::OutputStream& output)
    : JDF::ByteArrayOutputStream(512), output_(output), version_(version) {
    headers_.add("Content-Type", "text/xml");
    headers_.add("Connection", "close");
}

JDF::WString HttpResponse::getStatusText(std::int32_t code) {
    for (const auto& s : kStatusTexts)
        if (s.code == code)
            return JDF::WString(s.text);
    // Does not return, which is why no value follows. Code 299, for example, matches no row and is
    // reported with the detail "299".
    throwHttpServerException(HttpServerException::ILLEGAL_ARGUMENT_EX,
                             "HttpResponse::getStatusText", __FILE__, __LINE__,
                             std::to_wstring(code));
}

void HttpResponse::write() {
    DBG_TRACE_SCOPE(kWrite);
    try {
        JDF::BufferedOutputStream out(output_, 1024);
        JDF::ByteArrayOutputStream head(256);
        JDF::PrintStream print(head);
        // Looking up the phrase comes before any output, so an unknown code fails while the
        // connection is still untouched.
        const std::string statusLine = version_.getBytes() + " " + std::to_string(status_) + " " +
                                       getStatusText(status_).getBytes() + "\r\n";
        print.print(std::string_view(statusLine));
        // Has to precede printing the fields; it replaces a length the handler may have set.
        setContentLength(static_cast<long long>(size()));
        headers_.print(print);
        print.print(std::string_view("\r\n"));
        head.writeTo(out);
        if (size() > 0)
            writeTo(out);
        out.flush();
    } catch (const HttpServerException&) {
        // Already traced where it was thrown; wrapping it again would lose its kind.
        throw;
    } catch (const JDF::IOException& e) {
        KJDF_THROW_HTTP(HttpServerException::JDF_IOEXCEPTION_EX, kWrite, e.getMessage().getWide());
    } catch (...) {
        KJDF_THROW_HTTP(HttpServerException::UNKNOWN_EX, kWrite, L"");
    }
}

} // namespace KJDF
