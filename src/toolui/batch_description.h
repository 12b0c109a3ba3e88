// The description of a batch command's parameters in the host's own form: texts ended by a zero
// byte each, the list ended by an empty text, in a buffer the command hands over. A line that
// does not fit is left out with every line after it, and the end mark always fits (a buffer of
// at least one byte).
#pragma once

#include <cstddef>
#include <string>

class BatchDescriptionWriter {
public:
    BatchDescriptionWriter(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
    // Empty lines are left out (an empty text ends the list).
    void line(const std::string& text);
    // Writes the end mark; answers the end of the text (the last zero byte).
    char* finish();

private:
    char* buffer_;
    size_t size_;
    size_t used_ = 0;
    bool full_ = false;
};
