// RIRI::UPException: the one exception type of the imposition engine, also thrown by the
// job-ticket base when it cannot open a ticket (JDF_ERROR) or meets a foreign exception
// (UNSPECIFIED_EX). Catchers rely on the type text and the message; a thrower always stores
// the code and type text of one row of Kind.
#pragma once

#include <cstdint>
#include <string>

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

} // namespace RIRI
