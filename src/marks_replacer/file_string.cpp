#include "marks_replacer/file_string.h"

FileString& FileString::operator=(const FileString& other) {
    if (this != &other) {
        JDF::WString::operator=(other);
        replacement_ = other.replacement_;
        narrow_.reset();
    }
    return *this;
}

FileString& FileString::operator=(const JDF::WString& text) {
    JDF::WString::operator=(text);
    narrow_.reset();
    return *this;
}

void FileString::reset() {
    narrow_.reset();
}

void FileString::setReplacementChar(char character) {
    replacement_ = character;
    narrow_.reset();
}

const char* FileString::narrow() const {
    // Lone surrogates have no UTF-8 form; everything else converts as it is.
    std::u16string units = str();
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (high || low)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(replacement_));
    }
    narrow_ = std::make_unique<std::string>(JDF::utf16ToUtf8(units));
    return narrow_->c_str();
}
