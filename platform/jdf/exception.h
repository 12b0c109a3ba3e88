// The exception family of the JDF layer. Exception derives from Throwable and std::exception;
// the I/O kinds derive from IOException so callers can catch them by family. Error stands for
// internal failures of the layer that are not ordinary I/O or input problems.
#pragma once

#include "jdf/wstring.h"

#include <exception>
#include <string>

namespace JDF {

class Throwable {
public:
    virtual ~Throwable() = default;
};

class Exception : public Throwable, public std::exception {
public:
    explicit Exception(const WString& message = WString(), int code = 0)
        : message_(message), code_(code), what_(message.getUTF8()) {}
    const WString& getMessage() const { return message_; }
    int getCode() const { return code_; }
    virtual WString getClassName() const { return "Exception"; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    WString message_;
    int code_;
    std::string what_;
};

class IOException : public Exception {
public:
    using Exception::Exception;
    WString getClassName() const override { return "IOException"; }
};

// A time-out of a blocking socket operation (accept or read).
class InterruptedIOException : public IOException {
public:
    using IOException::IOException;
    WString getClassName() const override { return "InterruptedIOException"; }
};

class MalformedURLException : public IOException {
public:
    using IOException::IOException;
    WString getClassName() const override { return "MalformedURLException"; }
};

class UnknownHostException : public IOException {
public:
    using IOException::IOException;
    WString getClassName() const override { return "UnknownHostException"; }
};

class IllegalArgumentException : public Exception {
public:
    using Exception::Exception;
    // A value that does not convert: the whole text, which a caller can find in the document.
    IllegalArgumentException(const WString& message, const WString& value)
        : Exception(message), value_(value) {}
    WString getClassName() const override { return "IllegalArgumentException"; }
    // The text that failed to convert; empty when the exception is about something else.
    const WString& getValue() const { return value_; }

private:
    WString value_;
};

// Malformed input of the XML or MIME parsers.
class ParseException : public Exception {
public:
    using Exception::Exception;
    WString getClassName() const override { return "ParseException"; }
};

class Error : public Throwable, public std::exception {
public:
    explicit Error(const WString& message = WString())
        : message_(message), what_(message.getUTF8()) {}
    const WString& getMessage() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    WString message_;
    std::string what_;
};

} // namespace JDF
