#include "base/mac_roman.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

TEST(MacRoman, TranslatesTheUpperHalfToWindows1252) {
    struct Case {
        std::string mac;
        std::string ansi;
    };
    const Case cases[] = {
        {"Caf\x8E", "Caf\xE9"},   // e acute
        {"K\x8Ase", "K\xE4se"},   // a diaeresis
        {"\xDB 5", "\xA4 5"},     // euro sign to the currency sign
        {"\xD0", "\xAD"},         // en dash to the soft hyphen
        {"\xDE\xDF", "\x80\x81"}, // ligatures to free bytes
        {"plain 123", "plain 123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        std::string out(c.mac.size(), '?');
        macRomanToAnsi(c.mac.c_str(), out.data(), 0);
        EXPECT_EQ(out, c.ansi);
    }
    // Every upper-half byte has an output of its own.
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    std::string out(all.size(), '\0');
    macRomanToAnsi(all.c_str(), out.data(), all.size());
    std::string sorted = out;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // In place.
    std::string inPlace = "\x8E\x8A";
    macRomanToAnsi(inPlace.c_str(), inPlace.data(), 0);
    EXPECT_EQ(inPlace, "\xE9\xE4");
}

TEST(MacRoman, DetectorsScoreTypicalBytes) {
    struct Case {
        std::string text;
        bool mac;
        bool windows;
    };
    const Case cases[] = {
        {"K\xE4se", false, true},
        {"K\x8Ase", true, false},
        {"Caf\xE9", false, false},      // in neither set: other for both
        {"\x8A\x8E", false, false},     // no plain byte
        {"Copy\xA9 ink", false, false}, // neutral only
        {"plain", false, false},
        {"\xD5l", true, true}, // typical for both
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looksLikeMacRoman(c.text.c_str(), 0), c.mac);
        EXPECT_EQ(looksLikeWindowsAnsi(c.text.c_str(), 0), c.windows);
    }
    EXPECT_FALSE(isMultiByteText("K\xE4se"));
    EXPECT_FALSE(isMultiByteText(""));
}
