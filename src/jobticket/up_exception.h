// RIRI::UPException: the one exception type of the imposition engine, also thrown by the
// job-ticket base when it cannot open a ticket (JDF_ERROR) or meets a foreign exception
// (UNSPECIFIED_EX). Catchers rely on the type text and the message; a thrower always stores
// the code and type text of one row of Kind.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/t_exception.h"

namespace RIRI {

class UPException : public TException {
public:
    enum Kind : int32_t {
        JDF_ERROR = 8,
        VIZIVEZCL_ERROR = 10,
        FILE_NOT_FOUND_ERROR = 11,
        UNSPECIFIED_EX = 12,
    };

    // function and typeName are string literals; the message is copied.
    UPException(int32_t kind, const std::string& message, const char* function, int line,
                const char* typeName)
        : TException(message, function, line, typeName), kind_(kind) {}

    int32_t kind() const { return kind_; }

    // The type text of a kind ("RIRI::UPException::JDF_ERROR"); null for other codes.
    static const char* typeNameOf(int32_t kind);

private:
    int32_t kind_;
};

// A PDF mark whose own file cannot be opened. It names the mark (its place in the layout's list
// of PDF marks) and the file as the job names it, never the working copy the mark is drawn
// into: that is the file the user can put back.
class MarkFileException : public UPException {
public:
    MarkFileException(int32_t markIndex, std::wstring file, const std::string& message,
                      const char* function, int line)
        : UPException(FILE_NOT_FOUND_ERROR, message, function, line,
                      "RIRI::UPException::FILE_NOT_FOUND_ERROR"),
          markIndex_(markIndex), file_(std::move(file)) {}

    int32_t markIndex() const { return markIndex_; }
    const std::wstring& file() const { return file_; }

private:
    int32_t markIndex_;
    std::wstring file_;
};

} // namespace RIRI
