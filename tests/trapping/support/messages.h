// The messages of a run as text, for failure output of the trapping tests.
#pragma once

#include <string>

#include "base/any_info.h"

// One message a line: severity, code and text.
inline std::string messagesOf(const AnyInfo& info) {
    std::string out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        out += std::to_string(severity) + " " + std::to_string(code) + " " + (text ? text : "") +
               "\n";
    }
    return out;
}
