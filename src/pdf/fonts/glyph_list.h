// GlyphList: glyph names to Unicode values and back, after the Adobe Glyph List and a few
// further names that older fonts use. Built on the first query that needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GlyphList {
public:
    GlyphList();
    GlyphList(const GlyphList&) = delete;
    GlyphList& operator=(const GlyphList&) = delete;

    void build();
    bool built() const { return built_; }
    // The glyph name of a value (not owned) and its length; null and 0 when the list has none.
    const char* findName(uint16_t value, size_t* length);
    // The name, or "uniXXXX" in a buffer of the list that the next such answer overwrites.
    const char* nameOf(uint16_t value);
    // The value of a name of the given length; 0 when the list has none.
    uint16_t unicodeOf(const char* name, size_t length);

    // Names in list order: the list proper, then the further names.
    size_t count() const { return built_ ? listCount_ + furtherCount_ : 0; }

private:
    bool built_ = false;
    size_t listCount_ = 0;
    size_t furtherCount_ = 0;
    uint16_t firstIndex_[256] = {};
    // For each value the entry that names it: list index + 1, or 0 (further names offset by the
    // list count).
    std::vector<uint16_t> nameOfValue_;
    char nameBuffer_[8] = {};
};
