/*
 * Tests the byte translations between DOS, Windows-1252 and Mac Roman text and the detectors that
 * judge a text's encoding from its bytes. The tables are checked three ways: against bytes listed
 * by hand, against Python's codecs with the intended differences spelled out, and by converting
 * there and back. Each translation takes a text, a target of the same size and a length, where 0
 * means the whole zero-terminated text. Source and target may be the same buffer.
 */
#include "base/mac_roman.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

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
        // One byte becomes one byte, so the sizes match. The '?' filling makes a byte that was not
        // written show up as a difference.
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
    // After sorting, equal bytes are neighbours, so unique() reaches the end only if all 128
    // outputs differ. Without that the translation could not be reversed.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // In place.
    std::string inPlace = "\x8E\x8A";
    macRomanToAnsi(inPlace.c_str(), inPlace.data(), 0);
    EXPECT_EQ(inPlace, "\xE9\xE4");
}

// The two detectors answer independently: 0xD5 satisfies both, and plain ASCII satisfies neither.
// A false from one therefore does not mean a true from the other.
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

namespace {

// Python's view of a byte of one single-byte codec re-encoded in another: the output byte, or -1
// when either codec has no such character.
std::vector<int> pythonTranslation(const char* from, const char* to) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "t.py", std::string("import sys\n"
                                                "for b in range(128, 256):\n"
                                                "    try:\n"
                                                "        print(bytes([b]).decode('") +
                                        from + "').encode('" + to +
                                        "')[0])\n"
                                        "    except UnicodeError:\n"
                                        "        print(-1)\n");
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), (dir / "t.py").string()});
    // An ASSERT needs a function returning void, so a failed run only records the error here; the
    // caller's check for 128 entries then stops the test.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<int> out;
    std::istringstream in(r.out);
    for (int v; in >> v;)
        out.push_back(v);
    return out;
}

// Byte b sits at index b - 0x80, which the comparisons below rely on. There is no zero byte in it,
// so it also works as a zero-terminated text.
std::string upperHalf() {
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    return all;
}

} // namespace

// Every upper-half byte against Python's codecs; the rows that differ on purpose are listed.
TEST(MacRoman, TablesAgreeWithPythonExceptTheChangedRows) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    struct Table {
        const char* name;
        const char* from;
        const char* to;
        // ansiToMacRoman returns a pointer and does not fit this type; the lambda in its row drops
        // the result.
        void (*translate)(const char*, char*, size_t);
        std::map<int, int> changed; // input -> output where Python has none or another
    };
    const Table tables[] = {
        {"dos",
         "cp850",
         "cp1252",
         dosToAnsi,
         {{0xCD, '='},  {0xF2, '='},  {0xD5, '1'},  {0xB0, 0xB0}, {0xB1, 0xB1}, {0xB2, 0xB2},
          {0xB3, 0xB3}, {0xB4, 0xB4}, {0xB9, 0xB9}, {0xBA, 0xBA}, {0xBB, 0xBB}, {0xBC, 0xBC},
          {0xBF, 0xBF}, {0xC0, 0xC0}, {0xC1, 0xC1}, {0xC2, 0xC2}, {0xC3, 0xC3}, {0xC4, 0xC4},
          {0xC5, 0xC5}, {0xC8, 0xC8}, {0xC9, 0xC9}, {0xCA, 0xCA}, {0xCB, 0xCB}, {0xCC, 0xCC},
          {0xCE, 0xCE}, {0xD9, 0xD9}, {0xDA, 0xDA}, {0xDB, 0xDB}, {0xDC, 0xDC}, {0xDF, 0xDF},
          {0xFE, 0xFE}}},
        {"ansi to mac",
         "cp1252",
         "mac_roman",
         [](const char* t, char* o, size_t n) { ansiToMacRoman(t, o, n); },
         {{0x81, 0xA5}, {0x8A, 0xBA}, {0x8D, 0xAD}, {0x8E, 0xB3}, {0x8F, 0xB2}, {0x90, 0xB0},
          {0x96, 0xF8}, {0x9A, 0xF9}, {0x9D, 0xF0}, {0x9E, 0xDA}, {0xA4, 0xDB}, {0xA6, 0xF5},
          {0xAD, 0xD0}, {0xAF, 0xC3}, {0xB2, 0xFA}, {0xB3, 0xFE}, {0xB9, 0xFF}, {0xBC, 0xC5},
          {0xBD, 0xFD}, {0xBE, 0xFB}, {0xD0, 0xC6}, {0xD7, 0xD7}, {0xDD, 0xB7}, {0xDE, 0xB8},
          {0xF0, 0xB6}, {0xFD, 0xBD}, {0xFE, 0xB9}}},
        {"mac to ansi",
         "mac_roman",
         "cp1252",
         macRomanToAnsi,
         {{0xAD, 0x8D}, {0xB0, 0x90}, {0xB2, 0x8F}, {0xB3, 0x8E}, {0xB6, 0xF0}, {0xB7, 0xDD},
          {0xB8, 0xDE}, {0xB9, 0xFE}, {0xBA, 0x8A}, {0xBD, 0xFD}, {0xC3, 0xAF}, {0xC5, 0xBC},
          {0xC6, 0xD0}, {0xD0, 0xAD}, {0xD7, 0xD7}, {0xDA, 0x9E}, {0xDB, 0xA4}, {0xDE, 0x80},
          {0xDF, 0x81}, {0xF0, 0x9D}, {0xF5, 0xA6}, {0xF8, 0x96}, {0xF9, 0x9A}, {0xFA, 0xB2},
          {0xFB, 0xBE}, {0xFD, 0xBD}, {0xFE, 0xB3}, {0xFF, 0xB9}}},
    };
    const std::string all = upperHalf();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const std::vector<int> python = pythonTranslation(t.from, t.to);
        ASSERT_EQ(python.size(), 128u);
        std::string out(all.size(), '\0');
        t.translate(all.c_str(), out.data(), all.size());
        for (int b = 0x80; b <= 0xFF; ++b) {
            SCOPED_TRACE(b);
            // Plain char may be signed, in which case 0xE9 would compare as -23 and not as 233.
            const int got = static_cast<unsigned char>(out[size_t(b - 0x80)]);
            auto row = t.changed.find(b);
            if (row != t.changed.end()) {
                EXPECT_EQ(got, row->second);
                // A listed row must also differ from Python's answer, so an exception that is no
                // longer one fails instead of staying in the list.
                EXPECT_NE(python[size_t(b - 0x80)], row->second) << "row not changed";
            } else {
                EXPECT_EQ(got, python[size_t(b - 0x80)]);
            }
        }
        // The 7-bit half never changes.
        std::string low;
        // Starts at 1, because a zero byte would end the text when the length is passed as 0.
        for (int b = 1; b < 0x80; ++b)
            low += static_cast<char>(b);
        std::string lowOut(low.size(), '\0');
        t.translate(low.c_str(), lowOut.data(), 0);
        EXPECT_EQ(lowOut, low);
    }
}

// Two bytes do not come back. 0x80 goes to Mac 0xDB, which returns as 0xA4, the byte that also
// maps to 0xDB. 0x81 goes to 0xA5, the bullet, which returns as 0x95.
TEST(MacRoman, AnsiToMacRoundTripsExceptEuroAndByte81) {
    const std::string all = upperHalf();
    std::string mac(all.size(), '\0'), back(all.size(), '\0');
    // The return value is the target pointer, so a call can be used directly as an argument.
    EXPECT_EQ(ansiToMacRoman(all.c_str(), mac.data(), all.size()), mac.data());
    macRomanToAnsi(mac.c_str(), back.data(), mac.size());
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const int expected = b == 0x80 ? 0xA4 : b == 0x81 ? 0x95 : b;
        EXPECT_EQ(static_cast<unsigned char>(back[size_t(b - 0x80)]), expected);
    }
    // Mac 0xDE and 0xDF are ligatures that translate to 0x80 and 0x81. The way back must not
    // produce them, or those two Windows bytes would turn into ligatures.
    EXPECT_EQ(mac.find('\xDE'), std::string::npos);
    EXPECT_EQ(mac.find('\xDF'), std::string::npos);
    // Converting in place: the text is its own target.
    std::string text = "Caf\xE9";
    ansiToMacRoman(text.c_str(), text.data(), 0);
    EXPECT_EQ(text, "Caf\x8E");
    // Covers both kinds of DOS row in one buffer: 0x81 and 0x9B become the matching letters 0xFC
    // and 0xF8, 0xB0 and 0xC4 keep their values, and 0xCD becomes '='.
    std::string dos = "\x81\x9B\xB0\xC4\xCD";
    dosToAnsi(dos.c_str(), dos.data(), 0);
    EXPECT_EQ(dos, "\xFC\xF8\xB0\xC4=");
}
