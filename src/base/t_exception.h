// The exceptions of the imposition and job-ticket code. TException carries the message, the
// qualified name of the throwing operation, its source line and a type text; IVException adds
// the kind that tells its catcher how to inform the user. The engine's RIRI::UPException
// derives from TException too, so one handler sees them all.
//
// The function and type texts are string literals (static storage, never owned); only the
// message is copied, which keeps a thrown exception cheap to copy.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

class TException : public std::runtime_error {
public:
    TException(const std::string& message, const char* function, int line, const char* typeName);
    TException(const TException&) = default;
    TException& operator=(const TException&) = default;
    ~TException() override;

    // The message, as what() gives it; catch handlers call this one.
    virtual const char* getText() const noexcept { return what(); }

    int32_t line() const { return line_; }
    const char* function() const { return function_; }
    const char* typeName() const { return typeName_; }

private:
    int32_t line_;
    const char* function_;
    const char* typeName_;
    // Set to 0 by the constructor and never otherwise.
    int32_t reserved_ = 0;
};

class IVException : public TException {
public:
    enum Kind : int32_t { UNKNOWN = 0, USER_MESSAGE = 1, ALREADY_INFORMED = 2 };

    // typeName is accepted for uniformity with the engine's exception; the stored type text is
    // always "IVException".
    IVException(int32_t kind, const std::string& message, const char* function, int line,
                const char* typeName = "IVException");

    int32_t kind() const { return kind_; }

private:
    int32_t kind_;
};

// "typeName in function(line): text" and an end of line (which flushes).
std::wostream& operator<<(std::wostream& out, const TException& e);
