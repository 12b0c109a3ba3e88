#include "toolui/batch_description.h"

#include <cstring>

void BatchDescriptionWriter::line(const std::string& text) {
    // The line, its zero byte and the end mark must fit.
    if (full_ || text.empty() || used_ + text.size() + 2 > size_) {
        full_ = full_ || !text.empty();
        return;
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\0';
}

char* BatchDescriptionWriter::finish() {
    buffer_[used_] = '\0';
    return buffer_ + used_;
}
