// KJDF::HttpServerException: every failure of the embedded HTTP server's code, with a kind
// code. Throw sites write their trace record first (throwHttpServerException does both).
#pragma once

#include "jdf/exception.h"

#include <cstdint>
#include <string>

namespace KJDF {

class HttpServerException : public JDF::Exception {
public:
    enum Kind : std::int32_t {
        CONNECTION_CLOSED1_EX = 0,
        CONNECTION_CLOSED2_EX = 1,
        HTTP_HEADERLINE_TOO_LONG_EX = 2,
        HTTP_HEADER_INVALID_EX = 3,
        HTTP_VERSION_INVALID_EX = 4,
        ILLEGAL_ARGUMENT_EX = 5,
        JDF_IOEXCEPTION_EX = 7,
        JDF_EXCEPTION_EX = 8,
        UNKNOWN_EX = 9,
    };

    // function: the thrower's qualified name (static storage).
    HttpServerException(std::int32_t code, const char* function, std::int32_t line);

    // The kind; 9 for a stored value outside 0 to 9.
    std::int32_t getCode() const { return (code_ < 0 || code_ > 9) ? UNKNOWN_EX : code_; }
    std::int32_t getLine() const { return line_; }
    const char* getFunction() const { return function_; }
    JDF::WString getClassName() const override { return "HttpServerException"; }

    // "CONNECTION_CLOSED1_EX" ...; "UNKNOWN_EX" for unassigned codes.
    static const char* kindName(std::int32_t code);
    // "HttpServerException::" and the kind's name.
    static std::string messageOf(std::int32_t code);

private:
    std::int32_t code_;
    std::int32_t line_;
    const char* function_;
};

// Writes the ERROR record "HttpServerException::<kind>" (followed by ": " and detail when
// detail is not empty) under function, then throws; with ErrorTrace::Off nothing is traced.
enum class ErrorTrace : bool { Off, On };
[[noreturn]] void throwHttpServerException(std::int32_t code, const char* function,
                                           const char* file, int line,
                                           const std::wstring& detail = std::wstring(),
                                           ErrorTrace trace = ErrorTrace::On);

} // namespace KJDF

#define KJDF_THROW_HTTP(code, function, detail)                                                    \
    ::KJDF::throwHttpServerException((code), (function), __FILE__, __LINE__, (detail))
