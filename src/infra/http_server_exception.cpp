/*
 * Gives server failures a readable kind name and combines tracing with throwing. The name built
 * from the code serves both as the exception's message and as the start of the trace record.
 */
#include "infra/http_server_exception.h"

#include "infra/dbg_client.h"

namespace KJDF {

HttpServerException::HttpServerException(std::int32_t code, const char* function, std::int32_t line)
    : JDF::Exception(JDF::WString(messageOf(code)), code), code_(code), line_(line),
      function_(function) {}

const char* HttpServerException::kindName(std::int32_t code) {
    // Codes without a label fall through to the default, so 6 yields "UNKNOWN_EX", as does 9. A
    // new kind needs its own case here.
    switch (code) {
    case CONNECTION_CLOSED1_EX:
        return "CONNECTION_CLOSED1_EX";
    case CONNECTION_CLOSED2_EX:
        return "CONNECTION_CLOSED2_EX";
    case HTTP_HEADERLINE_TOO_LONG_EX:
        return "HTTP_HEADERLINE_TOO_LONG_EX";
    case HTTP_HEADER_INVALID_EX:
        return "HTTP_HEADER_INVALID_EX";
    case HTTP_VERSION_INVALID_EX:
        return "HTTP_VERSION_INVALID_EX";
    case ILLEGAL_ARGUMENT_EX:
        return "ILLEGAL_ARGUMENT_EX";
    case JDF_IOEXCEPTION_EX:
        return "JDF_IOEXCEPTION_EX";
    case JDF_EXCEPTION_EX:
        return "JDF_EXCEPTION_EX";
    default:
        return "UNKNOWN_EX";
    }
}

std::string HttpServerException::messageOf(std::int32_t code) {
    return std::string("HttpServerException::") + kindName(code);
}

void throwHttpServerException(std::int32_t code, const char* function, const char* file, int line,
                              const std::wstring& detail, ErrorTrace trace) {
    // Checking the level first avoids building the text when nobody records it.
    if (trace == ErrorTrace::On && DBG_IS_ENABLED(DBG::LEVEL_ERROR, function)) {
        std::wstring text = DBG::toWide(HttpServerException::messageOf(code));
        if (!detail.empty())
            text += L": " + detail;
        DBG::DBG_Client2::instance().trace(DBG::LEVEL_ERROR, function, text.c_str(), file, line);
    }
    // Thrown whether or not a record was written; callers rely on control not coming back.
    throw HttpServerException(code, function, line);
}

} // namespace KJDF
