// FileString: a wide job text that also owns the narrow form handed to file-system calls.
// Narrow text is UTF-8 here, so every character has a narrow form; only a code unit that is
// no character (a lone surrogate) takes the replacement character.
#pragma once

#include <memory>
#include <string>

#include "jdf/wstring.h"

class FileString : public JDF::WString {
public:
    FileString() = default;
    explicit FileString(const JDF::WString& text) : JDF::WString(text) {}
    FileString(const FileString& other) : JDF::WString(other), replacement_(other.replacement_) {}
    FileString& operator=(const FileString& other);
    FileString& operator=(const JDF::WString& text);
    virtual ~FileString() = default;

    // The narrow (UTF-8) copy of the current text, valid until the next call or reset(). It
    // is made afresh on every call, since the base class's edits cannot tell this class.
    const char* narrow() const;
    void reset();
    char replacementChar() const { return replacement_; }
    void setReplacementChar(char character);

private:
    mutable std::unique_ptr<std::string> narrow_;
    char replacement_ = '_';
};
