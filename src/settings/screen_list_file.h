// A screening catalogue file in memory: its whole text and the catalogue's screening list, null
// when the file holds none.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class XMLScreenings;

class ScreenListFile {
public:
    // A file that does not open gives an empty text and no list.
    explicit ScreenListFile(const char* path);
    ~ScreenListFile();
    ScreenListFile(const ScreenListFile&) = delete;
    ScreenListFile& operator=(const ScreenListFile&) = delete;

    // The bytes read (the buffer holds one more, the terminator).
    size_t length() const { return length_; }
    const char* text() const { return text_.data(); }
    XMLScreenings* screenings() const { return screenings_; }

private:
    std::vector<char> text_;
    size_t length_ = 0;
    XMLScreenings* screenings_ = nullptr;
};
