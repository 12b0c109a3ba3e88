#include "pdf/fonts/glyph_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "infra/hex_digit.h"
#include "pdf/fonts/font_tables_data.h"

using fontdata::kFurtherGlyphs;
using fontdata::kGlyphList;

namespace {

bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view entryName(size_t i) {
    return i < static_cast<size_t>(fontdata::kGlyphListCount)
               ? kGlyphList[i].name
               : kFurtherGlyphs[i - fontdata::kGlyphListCount].name;
}

} // namespace

GlyphList::GlyphList() = default;

void GlyphList::build() {
    if (built_)
        return;
    listCount_ = static_cast<size_t>(fontdata::kGlyphListCount);
    furtherCount_ = 38;
    // First index of every letter; the byte after 'Z' and after 'z' close the two ranges.
    auto firstAtOrAfter = [&](unsigned char c) {
        size_t i = 0;
        while (i < listCount_ && static_cast<unsigned char>(kGlyphList[i].name[0]) < c)
            ++i;
        return static_cast<uint16_t>(i);
    };
    for (unsigned char c = 'A'; c <= '['; ++c)
        firstIndex_[c] = firstAtOrAfter(c);
    for (unsigned char c = 'a'; c <= '{'; ++c)
        firstIndex_[c] = firstAtOrAfter(c);
    firstIndex_[0] = static_cast<uint16_t>(listCount_);
    firstIndex_[1] = static_cast<uint16_t>(listCount_ + furtherCount_);

    // Value to name: the preferred names first, then the whole list, then the further names;
    // the first name found for a value keeps it.
    nameOfValue_.assign(65536, 0);
    const char* const* pref = fontdata::kPreferredGlyphNames;
    const char* const* prefEnd = pref + fontdata::kPreferredGlyphNameCount;
    auto preferred = [&](const char* name) {
        return std::binary_search(pref, prefEnd, name, [](const char* a, const char* b) {
            return std::strcmp(a, b) < 0;
        });
    };
    for (size_t i = 0; i < listCount_; ++i)
        if (!nameOfValue_[kGlyphList[i].value] && preferred(kGlyphList[i].name))
            nameOfValue_[kGlyphList[i].value] = static_cast<uint16_t>(i + 1);
    for (size_t i = 0; i < listCount_; ++i)
        if (!nameOfValue_[kGlyphList[i].value])
            nameOfValue_[kGlyphList[i].value] = static_cast<uint16_t>(i + 1);
    for (size_t i = 0; i < furtherCount_; ++i)
        if (!nameOfValue_[kFurtherGlyphs[i].value])
            nameOfValue_[kFurtherGlyphs[i].value] = static_cast<uint16_t>(listCount_ + i + 1);
    built_ = true;
}

const char* GlyphList::findName(uint16_t value, size_t* length) {
    build();
    size_t n = nameOfValue_[value];
    if (isLetter(static_cast<unsigned char>(value & 0xFF)) && value < 128)
        n = static_cast<size_t>(firstIndex_[value]) + 1;
    if (!n) {
        if (length)
            *length = 0;
        return nullptr;
    }
    std::string_view name = entryName(n - 1);
    if (length)
        *length = name.size();
    return name.data();
}

const char* GlyphList::nameOf(uint16_t value) {
    const char* name = findName(value, nullptr);
    if (name)
        return name;
    std::snprintf(nameBuffer_, sizeof nameBuffer_, "uni%04X", static_cast<unsigned>(value));
    return nameBuffer_;
}

uint16_t GlyphList::unicodeOf(const char* name, size_t length) {
    if (!name || length == 0)
        return 0;
    if (length == 1)
        return static_cast<unsigned char>(name[0]);
    std::string_view wanted(name, length);
    if (wanted == "space")
        return 32;
    if (length == 7 && wanted.substr(0, 3) == "uni") {
        unsigned v = 0;
        bool hex = true;
        for (size_t i = 3; i < 7; ++i) {
            const int h = hexDigitValue(static_cast<unsigned char>(name[i]));
            hex = hex && h >= 0;
            v = v * 16 + unsigned(h);
        }
        if (hex)
            return static_cast<uint16_t>(v);
    }
    build();
    if (wanted == "hyphenminus")
        wanted = "hyphen";
    unsigned char first = static_cast<unsigned char>(wanted[0]);
    if (isLetter(first)) {
        // The letter's range, in byte order: the first entry of the name holds its first value.
        size_t lo = firstIndex_[first];
        size_t hi = firstIndex_[first + 1];
        const fontdata::GlyphEntry* it =
            std::lower_bound(kGlyphList + lo, kGlyphList + hi, wanted,
                             [](const fontdata::GlyphEntry& e, std::string_view w) {
                                 return std::string_view(e.name) < w;
                             });
        if (it != kGlyphList + hi && wanted == it->name)
            return it->value;
    }
    for (size_t i = 0; i < furtherCount_; ++i)
        if (wanted == kFurtherGlyphs[i].name)
            return kFurtherGlyphs[i].value;
    return 0;
}
