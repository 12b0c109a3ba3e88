/*
 * Checks the glyph name, encoding, code page and standard-14 width tables against tables that
 * Python libraries publish, and pins the places where the code differs from them on purpose. A
 * Python script prints rows of words, oracle() splits them, and each test compares row by row.
 * Many tables start as null pointers and are filled by a build call, which must run before a test
 * reads the array directly; lookups by name or code can be called without one.
 */
#include "pdf/fonts/font_encodings.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/fonts/glyph_list.h"
#include "support/test_support.h"

namespace {

// Runs a Python oracle and returns its output lines split into words.
std::vector<std::vector<std::string>> oracle(const std::string& script) {
    // Error output or a missing Python library shows up as a nonzero exit, but EXPECT lets the
    // caller go on. Tests that loop over the rows therefore often assert the row count first, as a
    // loop over no rows would pass.
    auto r = fptest::runProgram({fptest::python3(), "-c", script});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string w;
        while (words >> w)
            row.push_back(w);
        // Blank lines give no row, so callers may index the words of a row by the columns their
        // script prints.
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

// The lookup takes a length, so a name needs no terminator; this wrapper supplies it for literals.
uint16_t unicodeOf(GlyphList& g, const char* name) {
    return g.unicodeOf(name, std::strlen(name));
}

} // namespace

// Covers both directions: a name to its value, with 0 for unknown, and a value back to one
// preferred name.
TEST(GlyphList, NamesAndValuesOfTheEdgeCases) {
    GlyphList g;
    EXPECT_EQ(unicodeOf(g, "A"), 65);
    EXPECT_FALSE(g.built()); // single letters need no table
    struct Case {
        const char* name;
        uint16_t value;
    };
    // "uni" with four hex digits is read as a number in either case, and "uni20AG" fails on its G.
    // Other names come from the table, where several may share a value: "hyphen" and "hyphenminus"
    // both give 0x2D.
    const Case cases[] = {
        {"uni20AC", 0x20AC}, {"uni20ac", 0x20AC},   {"uni20AG", 0},        {"hyphenminus", 0x2D},
        {"mu", 0x00B5},      {"Ohm", 0x2126},       {"nbspace", 0x00A0},   {"hyphen", 0x2D},
        {"Delta", 0x2206},   {"fraction", 0x2044},  {"tilde", 0x02DC},     {"space", 0x20},
        {"eacute", 0x00E9},  {"afii10017", 0x0410}, {"applelogo", 0xF000}, {"nosuchglyph", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicodeOf(g, c.name), c.value);
    }
    EXPECT_EQ(g.unicodeOf("", 0), 0);
    size_t len = 0;
    EXPECT_STREQ(g.findName(0x41, &len), "A");
    EXPECT_EQ(len, 1u);
    EXPECT_STREQ(g.findName(0xE9, &len), "eacute");
    EXPECT_EQ(len, 6u);
    // findName reports a miss with null and length 0, whereas nameOf below makes up a "uni" name
    // and so gives text for the same value.
    EXPECT_EQ(g.findName(0x4E00, &len), nullptr);
    EXPECT_EQ(len, 0u);
    // The first of two names wins: the doubled names before the further names.
    const std::pair<uint16_t, const char*> firsts[] = {
        {0x00A0, "space"},  {0x00AD, "hyphen"},         {0x2126, "Omega"}, {0x2206, "Delta"},
        {0x0110, "Dcroat"}, {0x00B7, "periodcentered"}, {0x00B5, "mu"},    {0xF001, "fi"}};
    for (const auto& [value, name] : firsts) {
        SCOPED_TRACE(name);
        // The length pointer may be null when the caller doesn't need it.
        EXPECT_STREQ(g.findName(value, nullptr), name);
    }
    // A made-up name lives in a buffer shared by later calls. Copy it before asking for another
    // one, or the earlier pointer will read as the later name.
    const char* first = g.nameOf(0x4E00);
    EXPECT_STREQ(first, "uni4E00");
    EXPECT_STREQ(g.nameOf(0x4E01), "uni4E01");
    EXPECT_STREQ(first, "uni4E01"); // one buffer, overwritten
}

TEST(GlyphList, AgreesWithFontToolsAgl) {
    // The script keeps names that stand for a single code point, because unicodeOf returns one
    // 16-bit value.
    auto rows = oracle("from fontTools import agl\n"
                       "for n, v in sorted(agl.LEGACY_AGL2UV.items()):\n"
                       "    if len(v) == 1: print(n, v[0])\n");
    // A short or empty list would make the loop prove little, so the size is checked first.
    ASSERT_GT(rows.size(), 4000u);
    GlyphList g;
    int checked = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(g.unicodeOf(row[0].data(), row[0].size()), std::stoi(row[1]));
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(rows.size()));
}

TEST(FontEncodings, NameTablesAgreeWithFontToolsAndPdfminer) {
    // The test reads the name arrays directly, so all five tables are built up front.
    FontEncodings fe;
    fe.buildStandardEncoding();
    fe.buildMacRomanEncoding();
    fe.buildWinAnsiEncoding();
    fe.buildMacExpertEncoding();
    fe.buildExpertEncoding();
    // Every (table, code, name) of the independent tables.
    auto rows = oracle("from fontTools.encodings.StandardEncoding import StandardEncoding\n"
                       "from fontTools.encodings.MacRoman import MacRoman\n"
                       "from pdfminer.latin_enc import ENCODING\n"
                       "for c, n in enumerate(StandardEncoding):\n"
                       "    if n != '.notdef': print('std', c, n)\n"
                       "for n, s, m, w, p in ENCODING:\n"
                       "    if s is not None: print('std', s, n)\n"
                       "    if m is not None: print('mac', m, n)\n"
                       "    if w is not None: print('win', w, n)\n"
                       "for c, n in enumerate(MacRoman):\n"
                       "    if n != '.notdef' and c >= 32: print('macft', c, n)\n");
    ASSERT_GT(rows.size(), 500u);
    std::map<std::string, const char* const*> tables = {
        {"std", fe.standardNames}, {"mac", fe.macRomanNames}, {"win", fe.winAnsiNames}};
    // A row is the table's key, the code and the glyph name. "macft" marks fontTools' Mac rows,
    // which follow looser rules than pdfminer's "mac" rows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + " " + row[1] + " " + row[2]);
        const int code = std::stoi(row[1]);
        if (row[0] == "macft" && code == 127)
            continue;
        if (row[0] == "macft") {
            // Apple's full Mac OS Roman: our table holds its 15 glyphs beyond PDF's as well,
            // except where Apple has its own names (deviation rows).
            const char* ours = fe.macRomanNames[code];
            // The exemption needs both a name of ours that differs and one of the five listed
            // names. A code where our table is empty isn't exempt: it reaches the comparison and
            // fails.
            if (ours && row[2] != ours &&
                (row[2] == "Euro" || row[2] == "apple" || row[2] == "nbspace" ||
                 row[2] == "Omega" || row[2] == "Delta"))
                continue;
            EXPECT_STREQ(ours, row[2].c_str());
            continue;
        }
        // pdfminer's rows for the no-break space and the soft hyphen are rows of their own: the
        // published tables name them "space" and "hyphen".
        if ((row[2] == "nbspace" && (code == 160 || code == 202)) ||
            (row[0] == "win" && code == 173))
            continue;
        // An empty slot would mean that our table lacks a code the published one has.
        ASSERT_NE(tables[row[0]][code], nullptr);
        EXPECT_STREQ(tables[row[0]][code], row[2].c_str());
    }
    // Entries beyond the published tables.
    for (const char* const* t :
         {fe.standardNames, fe.macRomanNames, fe.winAnsiNames, fe.macExpertNames, fe.expertNames})
        EXPECT_STREQ(t[9], "space");
    // These codes all carry "bullet" beside the usual 149, so a search of this array by name meets
    // 127 first. The lookup test below depends on that.
    for (int code : {127, 129, 141, 143, 144, 149, 157})
        EXPECT_STREQ(fe.winAnsiNames[code], "bullet");
    EXPECT_STREQ(fe.macRomanNames[219], "currency");
    EXPECT_STREQ(fe.macRomanNames[202], "space");
    EXPECT_STREQ(fe.macRomanNames[240], "applelogo");
    EXPECT_STREQ(fe.macExpertNames[97], "Asmall");
    EXPECT_STREQ(fe.expertNames[0x21], "exclamsmall");
}

// The charsets hold string numbers, not names. The script therefore turns each glyph name into its
// index in the standard strings before printing it.
TEST(FontEncodings, CffStringsAndCharsetsAgreeWithFontTools) {
    FontEncodings fe;
    fe.buildStandardStrings();
    fe.buildExpertCharset();
    fe.buildExpertSubsetCharset();
    auto rows = oracle("from fontTools import cffLib as c\n"
                       "for i, n in enumerate(c.cffStandardStrings): print('s', i, n)\n"
                       "sid = {n: i for i, n in enumerate(c.cffStandardStrings)}\n"
                       "for i, n in enumerate(c.cffIExpertStrings): print('e', i, sid[n])\n"
                       "for i, n in enumerate(c.cffExpertSubsetStrings): print('x', i, sid[n])\n");
    // The exact sum makes sure that all three lists arrived whole.
    ASSERT_EQ(rows.size(), 391u + 166u + 87u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + row[1]);
        const int i = std::stoi(row[1]);
        if (row[0] == "s")
            EXPECT_STREQ(fe.standardStrings[i], row[2].c_str());
        else if (row[0] == "e")
            EXPECT_EQ(fe.expertCharset[i], std::stoi(row[2]));
        else
            EXPECT_EQ(fe.expertSubsetCharset[i], std::stoi(row[2]));
    }
    // Each charset has one more entry after its last glyph, and it holds 0: 166 glyphs take
    // indexes 0 to 165, so index 166 is that entry.
    EXPECT_EQ(fe.expertCharset[166], 0);
    EXPECT_EQ(fe.expertSubsetCharset[87], 0);
    EXPECT_STREQ(fe.standardStrings[390], "Semibold");
}

TEST(FontEncodings, NameToCodeLookups) {
    FontEncodings fe;
    // No table has been built yet, and the next line shows that this answer doesn't build one.
    EXPECT_EQ(fe.standardCode("space", 5), 32);
    EXPECT_EQ(fe.standardNames, nullptr); // answered without the table
    // winAnsiCode gives the usual bullet code 149, while codeOfGlyphName returns the first match
    // in the array it is given, 127. The two can't be swapped for names that fill several codes.
    EXPECT_EQ(fe.winAnsiCode("bullet", 6), 149);
    fe.buildWinAnsiEncoding();
    EXPECT_EQ(fe.codeOfGlyphName("bullet", 6, fe.winAnsiNames), 127);
    EXPECT_EQ(fe.codeOfGlyphName("hyphen", 6, fe.winAnsiNames), 45);
    struct Case {
        const char* name;
        int win;
        int mac;
        int expert;
    };
    // 0 means no code in that encoding. "uni00E9" is first understood as a character and then
    // found at 233 in WinAnsi and 142 in Mac Roman; "hyphenminus" reaches code 45 though the
    // WinAnsi table calls it "hyphen".
    const Case cases[] = {
        {"hyphenminus", 45, 45, 45}, {"uni00E9", 233, 142, 0}, {"uni00e9", 233, 142, 0},
        {"uni00G9", 0, 0, 0},        {"A", 65, 65, 0},         {"Asmall", 0, 0, 97},
        {"Euro", 128, 0, 0},         {"Zcaron", 142, 0, 0},    {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = std::strlen(c.name);
        EXPECT_EQ(fe.winAnsiCode(c.name, n), c.win);
        EXPECT_EQ(fe.macRomanCode(c.name, n), c.mac);
        EXPECT_EQ(fe.macExpertCode(c.name, n), c.expert);
    }
}

TEST(FontEncodings, CodeToCodeAndUnicode) {
    FontEncodings fe;
    // codeToUnicode reads WinAnsi codes. Tab and the no-break space become a plain space, the soft
    // hyphen becomes 45, and 256, just past the table, gives 0.
    const std::pair<int, int> toUnicode[] = {{9, 32},       {0, 0},    {256, 0},   {142, 0x017D},
                                             {128, 0x20AC}, {160, 32}, {173, 45},  {149, 0x2022},
                                             {127, 0x2022}, {65, 65},  {233, 0xE9}};
    for (const auto& [code, u] : toUnicode)
        EXPECT_EQ(fe.codeToUnicode(static_cast<uint16_t>(code)), u) << code;
    EXPECT_EQ(fe.macRomanToUnicode(219), 0x00A4);
    EXPECT_EQ(fe.macRomanToUnicode(202), 32);
    // Mac Roman code 127 has no character, unlike WinAnsi's 127, which is a bullet.
    EXPECT_EQ(fe.macRomanToUnicode(127), 0);
    // 128 goes to 219, the slot our Mac table names "currency", although macRomanCode finds no
    // code for "Euro". The bullet codes all meet at 165, and 142 and 158 have no Mac counterpart
    // and give 0.
    const std::pair<int, int> toMac[] = {{128, 219}, {127, 165}, {129, 165}, {149, 165},
                                         {157, 165}, {160, 32},  {173, 45},  {142, 0},
                                         {158, 0},   {65, 65},   {256, 0}};
    for (const auto& [win, mac] : toMac)
        EXPECT_EQ(fe.winAnsiToMacRoman(static_cast<uint16_t>(win)), mac) << win;
    EXPECT_EQ(fe.unicodeOfGlyphName("Q", 1), 'Q');
    EXPECT_EQ(fe.unicodeOfGlyphName("", 0), 0);
    // Codes 39 and 96 get the names of the straight marks, not the curly quotes that
    // StandardEncoding puts there.
    EXPECT_STREQ(fe.glyphNameOfUnicode(39), "quotesingle");
    EXPECT_STREQ(fe.glyphNameOfUnicode(96), "grave");
    EXPECT_STREQ(fe.glyphNameOfUnicode(0x4E00), "uni4E00");
    // The length starts at 9 so that the check for 0 proves the miss wrote it.
    size_t len = 9;
    EXPECT_EQ(fe.findGlyphNameOfUnicode(0x4E00, &len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(fe.findGlyphNameOfUnicode(0x0141, &len), "Lslash");
    EXPECT_EQ(len, 6u);
}

TEST(FontEncodings, PdfDocToWinAnsiMap) {
    FontEncodings fe;
    // pdfDocToWinAnsi is read as a plain array and is filled by this call.
    fe.makeCodeMap();
    // A character without a WinAnsi place becomes a space, as with 24. Bullet, at 128, goes to
    // 127, the first of the WinAnsi bullet codes, and the Euro moves from 160 to 128.
    const std::pair<int, int> cases[] = {
        {24, 32},   {26, 136}, {30, 176},  {31, 152},  {127, 32}, {128, 127}, {132, 151}, {135, 32},
        {146, 153}, {149, 32}, {153, 142}, {156, 156}, {159, 32}, {160, 128}, {200, 200}, {65, 65}};
    for (const auto& [doc, win] : cases)
        EXPECT_EQ(fe.pdfDocToWinAnsi[doc], win) << doc;
}

TEST(FontEncodings, CodePagesAgreeWithPythonCodecs) {
    FontEncodings fe;
    // The first number is the font code's own index of the page. 1 to 6 aren't listed; index 3 is
    // shown below to have no table.
    const std::pair<int, const char*> pages[] = {
        {0, "cp1252"},  {7, "cp1250"},  {8, "cp1251"},  {9, "cp1253"},  {10, "cp1254"},
        {11, "cp1255"}, {12, "cp1256"}, {13, "cp1257"}, {14, "cp1258"}, {15, "cp874"}};
    for (const auto& [index, cp] : pages) {
        SCOPED_TRACE(cp);
        // Bytes that Python can't decode are printed as -1, which keeps the row number equal to
        // the byte value.
        auto rows = oracle(std::string("for b in range(256):\n"
                                       "    try: print(b, ord(bytes([b]).decode('") +
                           cp + "')))\n    except UnicodeDecodeError: print(b, -1)\n");
        ASSERT_EQ(rows.size(), 256u);
        unsigned char bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = static_cast<unsigned char>(b);
        // One slot more than the bytes: the conversion ends its output with a 0 that the returned
        // count of 256 leaves out.
        uint16_t uni[257];
        ASSERT_EQ(fe.codePageToUnicode(index, bytes, 256, uni), 256);
        EXPECT_EQ(uni[256], 0);
        std::set<uint16_t> seen;
        for (int b = 0; b < 256; ++b) {
            const int expected = std::stoi(rows[b][1]);
            // Bytes the published table leaves empty are rows of their own: their control
            // value or the private-use value the font code gives them.
            if (expected < 0) {
                // An undefined byte keeps its own value or gets one from 0xF88D up. Byte 0xCA of
                // index 11 isn't compared with Python in either branch, but it must still be
                // distinct and convert back.
                EXPECT_TRUE(uni[b] == b || uni[b] >= 0xF88D || (index == 11 && b == 0xCA)) << b;
            } else if (!(index == 11 && b == 0xCA)) {
                EXPECT_EQ(uni[b], expected) << b;
            }
            // All 256 values must differ; if two bytes shared one, converting back couldn't
            // restore both.
            seen.insert(uni[b]);
            // and back
            unsigned char back[2];
            ASSERT_EQ(fe.unicodeToCodePage(index, &uni[b], 1, back), 1);
            // Only byte 0 doesn't survive the round trip: the value 0 comes back as '?', the same
            // answer as for a character the page lacks.
            EXPECT_EQ(back[0], b == 0 ? '?' : b) << b;
        }
        EXPECT_EQ(seen.size(), 256u);
    }
}

TEST(FontEncodings, CodePageEdgeCases) {
    FontEncodings fe;
    // Two slots, because the terminating 0 follows the single value.
    auto one = [&](int index, unsigned char b) {
        uint16_t out[2];
        fe.codePageToUnicode(index, &b, 1, out);
        return out[0];
    };
    auto back = [&](int index, uint16_t u) {
        unsigned char out[2];
        fe.unicodeToCodePage(index, &u, 1, out);
        return out[0];
    };
    EXPECT_EQ(one(8, 0xC0), 0x0410);
    EXPECT_EQ(one(8, 0xFF), 0x044F);
    EXPECT_EQ(back(8, 0x0410), 0xC0);
    // Byte 0x98 is undefined in this page and keeps its value both ways, while 0xFF of page 15
    // goes through the private-use value 0xF8C8.
    EXPECT_EQ(one(8, 0x98), 0x0098);
    EXPECT_EQ(back(8, 0x0098), 0x98);
    EXPECT_EQ(back(0, 0x20AC), 0x80);
    EXPECT_EQ(back(0, 0x0152), 0x8C);
    EXPECT_EQ(back(0, 0x4E00), '?');
    EXPECT_EQ(one(0, 0x81), 0x0081);
    EXPECT_EQ(one(15, 0xFF), 0xF8C8);
    EXPECT_EQ(back(15, 0xF8C8), 0xFF);
    // Both calls below return 0, but they differ: index 3 has no table and leaves the output
    // untouched, while an empty input for a known page still writes the terminating 0. A caller
    // can't tell them apart by the count.
    uint16_t untouched[2] = {7, 7};
    unsigned char b = 0x41;
    EXPECT_EQ(fe.codePageToUnicode(3, &b, 1, untouched), 0);
    EXPECT_EQ(untouched[0], 7);
    uint16_t empty[1] = {9};
    EXPECT_EQ(fe.codePageToUnicode(0, &b, 0, empty), 0);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(fe.toUnicode[3], nullptr);
}

TEST(FontEncodings, StandardWidthsAgreeWithReportlab) {
    FontEncodings fe;
    fe.buildWinAnsiEncoding();
    fe.buildMacRomanEncoding();
    auto rows = oracle("from reportlab.pdfbase import _fontdata as f\n"
                       "for font, w in f.widthsByFontGlyph.items():\n"
                       "    for g, v in w.items(): print(font, g, v)\n");
    // Widths by font and then by glyph name, so a code's width is checked through the name our own
    // encoding table gives it.
    std::map<std::string, std::map<std::string, int>> afm;
    for (const auto& row : rows)
        afm[row[0]][row[1]] = std::stoi(row[2]);
    for (const char* font : {"Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Bold",
                             "Times-Italic", "Times-BoldItalic", "Courier", "Courier-Bold"}) {
        SCOPED_TRACE(font);
        int16_t win[256], mac[256];
        fe.getStandardWidths(font, win);
        fe.getStandardMacRomanWidths(font, mac);
        for (int code = 32; code < 256; ++code) {
            const char* w = fe.winAnsiNames[code];
            // Deviation rows: the bullet codes, Euro, Zcaron and zcaron.
            if (w && std::strcmp(w, "bullet") && code != 128 && code != 142 && code != 158) {
                EXPECT_EQ(win[code], afm[font][w]) << code << " " << w;
            }
            const char* m = fe.macRomanNames[code];
            // count() skips Mac names that the metrics lack; indexing the map with them would add
            // the name with width 0 and compare against that.
            if (m && code != 127 && afm[font].count(m)) {
                EXPECT_EQ(mac[code], afm[font][m]) << code << " " << m;
            }
        }
    }
    int16_t sym[256], zapf[256];
    getSymbolWidths(sym);
    getZapfDingbatsWidths(zapf);
    EXPECT_EQ(sym[32], afm["Symbol"]["space"]);
    EXPECT_EQ(sym[0x61], afm["Symbol"]["alpha"]);
    // Code 0 has a width in Symbol but none in ZapfDingbats, so the two tables don't share a rule
    // for codes without a glyph.
    EXPECT_EQ(sym[0], 250);
    EXPECT_EQ(sym[240], 0);
    EXPECT_EQ(zapf[0x21], afm["ZapfDingbats"]["a1"]);
    EXPECT_EQ(zapf[0], 0);
}

// Every glyph name of the standard-14 metrics takes its own width, also those outside the three
// encoding tables (minus, Lslash, fi ... and every Symbol and ZapfDingbats name).
TEST(FontEncodings, WidthsByNameCoverEveryGlyphOfTheMetrics) {
    FontEncodings fe;
    auto rows = oracle("from reportlab.pdfbase import _fontdata as f\n"
                       "for font, w in f.widthsByFontGlyph.items():\n"
                       "    for g, v in w.items(): print(font, g, v)\n");
    ASSERT_GT(rows.size(), 2000u);
    for (const auto& row : rows) {
        // Null slots take StandardEncoding's glyph, and code 7 has none there. The width found at
        // slot 7 can therefore come only from the name under test.
        const char* names[256] = {};
        names[7] = row[1].c_str();
        int16_t w[256];
        fe.getStandardWidthsByNames(row[0].c_str(), names, w);
        EXPECT_EQ(w[7], std::stoi(row[2])) << row[0] << " " << row[1];
        // Reset for every row, so that a width left from the row before can't pass.
        int16_t one = 0;
        EXPECT_TRUE(FontEncodings::getStandardGlyphWidth(row[0].c_str(), row[1].c_str(), &one));
        EXPECT_EQ(one, std::stoi(row[2])) << row[0] << " " << row[1];
    }
    int16_t w = 0;
    EXPECT_FALSE(FontEncodings::getStandardGlyphWidth("Helvetica", "nosuchglyph", &w));
    // The name is looked up in the font's own metrics, so "A", known to Helvetica, is a miss in
    // Symbol.
    EXPECT_FALSE(FontEncodings::getStandardGlyphWidth("Symbol", "A", &w));
}

// Pins the widths the code gives where the published metrics have no entry or where it differs
// from them.
TEST(FontEncodings, StandardMetricsEdgeCases) {
    FontEncodings fe;
    int16_t w[256];
    fe.getStandardWidths("Helvetica", w);
    // By code, 142 and 158 are 350 wide, while asking for Zcaron by name further down gives its
    // 611 from the metrics. The two ways must stay apart.
    EXPECT_EQ(w[142], 350);
    EXPECT_EQ(w[158], 350);
    EXPECT_EQ(w[128], 556);
    EXPECT_EQ(w[0], 278);
    EXPECT_EQ(w[1], 278);
    EXPECT_EQ(w[2], 333);
    fe.getStandardMacRomanWidths("Times-Roman", w);
    EXPECT_EQ(w[173], 250);
    EXPECT_EQ(w[127], 0);
    fe.getStandardMacExpertWidths("Times-Italic", w);
    // Code 97 is Asmall, and its 500 equals the width of the lowercase a. Code 65 has no expert
    // glyph and gets 250, the width of a space in this font.
    EXPECT_EQ(w[97], 500);
    EXPECT_EQ(w[71], 750);
    EXPECT_EQ(w[65], 250);
    EXPECT_EQ(w[181], 0);
    int16_t bold[256], other[256];
    // A name that isn't known still gets widths: "Hxyz" is measured as Helvetica-Bold, and
    // "Symbol" here as Times-BoldItalic. Symbol's own widths come from getSymbolWidths.
    fe.getStandardWidths("Helvetica-Bold", bold);
    fe.getStandardWidths("Hxyz", other);
    EXPECT_EQ(std::memcmp(bold, other, sizeof bold), 0);
    int16_t bi[256];
    fe.getStandardWidths("Times-BoldItalic", bi);
    fe.getStandardWidths("Symbol", other);
    EXPECT_EQ(std::memcmp(bi, other, sizeof bi), 0);
    fe.getStandardWidths("Courier-Oblique", other);
    // Courier has one pitch, so even codes without a glyph are 600 wide.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(other[i], 600);
    // Slots left null fall back to StandardEncoding, which the check of code 65 shows. A name
    // without metrics, such as "notequal" or "nosuchglyph", gets 278, Helvetica's space width;
    // "Asmall" gets the 556 of the lowercase a.
    const char* names[256] = {};
    names[1] = "Aacute";
    names[2] = "notequal";
    names[3] = "fi";
    names[4] = "Asmall";
    names[5] = "Zcaron";
    names[6] = "nosuchglyph";
    fe.getStandardWidthsByNames("Helvetica", names, w);
    EXPECT_EQ(w[1], 667);
    EXPECT_EQ(w[2], 278);
    EXPECT_EQ(w[3], 500);
    EXPECT_EQ(w[4], 556);
    EXPECT_EQ(w[5], 611); // the metrics' Zcaron (not the WinAnsi table's deviation row)
    EXPECT_EQ(w[6], 278);
    EXPECT_EQ(w[65], 667); // from StandardEncoding's "A"
    int a, d, c;
    fe.getStandardVerticalMetrics("Times-Italic", &a, &d, &c);
    EXPECT_EQ(a, 683);
    // Depth below the baseline is returned as a negative number.
    EXPECT_EQ(d, -205);
    EXPECT_EQ(c, 653);
    fe.getStandardVerticalMetrics("Symbol", &a, &d, &c);
    EXPECT_EQ(a, 0);
    // The top comes second and the value below the baseline last, so this order differs from a PDF
    // FontBBox array, which gives the lower left corner first.
    int box[4];
    fe.getStandardFontBBox("Arial", box);
    EXPECT_EQ(box[0], -1);
    EXPECT_EQ(box[1], 820); // top
    EXPECT_EQ(box[2], 981);
    EXPECT_EQ(box[3], -143);
    EXPECT_EQ(fe.getStandardFlags("Courier-Bold"), 51);
    // The oblique face adds 64, the italic bit of a PDF font descriptor's flags: 51 + 64 = 115.
    EXPECT_EQ(fe.getStandardFlags("Courier-BoldOblique"), 115);
    EXPECT_EQ(fe.getStandardItalicAngle("Times-BoldItalic"), -15);
    EXPECT_EQ(fe.getStandardItalicAngle("Helvetica-Oblique"), -12);
    int v, h;
    // Symbol has stem values here although getStandardWidths treats it as a Times face, so each of
    // these functions has its own rule for the name.
    fe.getStandardStems("Symbol", &v, &h);
    EXPECT_EQ(v, 95);
    EXPECT_EQ(h, 92);
    fe.getStandardStems("Courier", &v, &h);
    EXPECT_EQ(v, 51);
}
