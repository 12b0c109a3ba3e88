// Barcode-font texts are turned back into bars and modules here, rendered to images and read
// by decoders nobody here wrote (zbarimg, dmtxread, ZXingReader).
#include "base/obj_text_str.h"

#include "base/data_matrix.h"
#include "support/barcode_decoders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using fptest::dmtx;
using fptest::haveDecoders;
using fptest::writeLinear;
using fptest::writePgm;
using fptest::zbar;
using fptest::zxing;

// Code 128 bar/space widths of symbol values 0-106 (106 is the stop with its final bar).
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Interleaved 2 of 5 digit patterns, N narrow and W wide.
const char* const kI25[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                              "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// Turns a font character into its Code 128 value, the row in kCode128. Value 0 is the space, which
// the font also draws with character 194; 'A' (65) gives 33 and 202 gives 102. Pass only
// characters the font uses, since a byte such as 150 would give a row past the end of the table.
int fontValue128(unsigned char c) {
    if (c == 194)
        return 0;
    return c >= 195 ? c - 100 : c - 32;
}

// Lists bar and space widths in turn, starting with a bar. The patterns can simply be joined: each
// has six widths and so ends with a space, except the stop, whose seventh width is the closing
// bar.
std::vector<int> code128Widths(const std::string& font) {
    std::vector<int> w;
    // start, data, check, stop and the trailing space the font leaves after the stop
    EXPECT_GE(font.size(), 4u);
    EXPECT_EQ(font.back(), ' ');
    // Ends one character early to leave out the trailing space, which would otherwise be drawn as
    // a symbol of value 0 after the stop.
    for (size_t k = 0; k + 1 < font.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(font[k]);
        // 204, 205 and 206 are start B, start C and stop, values 104 to 106.
        int v = c >= 204 && c <= 206 ? c - 100 : fontValue128(c);
        for (const char* p = kCode128[v]; *p; ++p)
            w.push_back(*p - '0');
    }
    return w;
}

// Rebuilds the widths from a font text in which one character stands for two digits. firstVariant
// must match the argument given to makeInterleaved2of5, because the two variants place the high
// pairs at different characters.
std::vector<int> i25Widths(const std::string& font, bool firstVariant) {
    // The start pattern is four narrow elements. The first and last characters of the text are the
    // font's start and stop, so the loop skips them and the patterns are added by hand.
    std::vector<int> w{1, 1, 1, 1};
    for (size_t k = 1; k + 1 < font.size(); ++k) {
        int c = static_cast<unsigned char>(font[k]);
        int pair = c - 33;
        // Pairs 0 to 93 are at 33 to 126. The six above are moved up by a further 70 or 9: pair 99
        // is character 202 in the first variant and 141 in the second.
        if (pair > 93)
            pair -= firstVariant ? 70 : 9;
        // The first digit is drawn in the bars and the second in the spaces between them. Pair 12
        // mixes WNNNW with NWNNW and gives 3 1 1 3 1 1 1 1 3 3.
        const char* bars = kI25[pair / 10];
        const char* spaces = kI25[pair % 10];
        for (int i = 0; i < 5; ++i) {
            w.push_back(bars[i] == 'W' ? 3 : 1);
            w.push_back(spaces[i] == 'W' ? 3 : 1);
        }
    }
    // The stop pattern: wide bar, narrow space, narrow bar.
    w.insert(w.end(), {3, 1, 1});
    return w;
}

// Modules back from the font text: one character per column of four rows.
void writeDataMatrixFromFont(const std::filesystem::path& p, const std::string& font, int rows,
                             int cols) {
    // Sizes in pixels and modules: each module is 6 by 6 pixels, with a margin of 4 light modules
    // on every side.
    const int unit = 6, quiet = 4;
    const int w = (cols + 2 * quiet) * unit, h = (rows + 2 * quiet) * unit;
    std::vector<uint8_t> px(size_t(w) * size_t(h), 255);
    size_t line = 0, pos = 0;
    while (pos < font.size()) {
        // Each line has to end with CR LF, the last one too; a missing line end stops the helper.
        size_t e = font.find("\r\n", pos);
        ASSERT_NE(e, std::string::npos);
        std::string chars = font.substr(pos, e - pos);
        ASSERT_EQ(int(chars.size()), cols);
        for (int c = 0; c < cols; ++c) {
            // A letter from 'A' holds four modules as bits, the top row in the highest bit. A set
            // bit is light, so 'A' is four dark modules and 'P' (15) four light ones.
            int v = chars[size_t(c)] - 'A';
            for (int k = 0; k < 4; ++k) {
                int r = int(line) * 4 + k;
                bool dark = !((v >> (3 - k)) & 1);
                // If the row count is no multiple of 4, the last line reaches below the symbol.
                // With 10 rows it covers rows 8 to 11, and the modules of 10 and 11 must be light.
                if (r >= rows) {
                    EXPECT_FALSE(dark);
                    continue;
                }
                if (!dark)
                    continue;
                for (int y = 0; y < unit; ++y)
                    for (int x = 0; x < unit; ++x)
                        px[size_t((r + quiet) * unit + y) * size_t(w) +
                           size_t((c + quiet) * unit + x)] = 0;
            }
        }
        ++line;
        pos = e + 2;
    }
    // Rounded up: 10 rows need 3 lines.
    EXPECT_EQ(int(line), (rows + 3) / 4);
    writePgm(p, w, h, px);
}

} // namespace

TEST(ObjTextStr, Code128PatternTableIsWellFormed) {
    // The loop leaves out row 106, the stop, because its extra bar makes it 13 modules wide.
    for (int v = 0; v < 106; ++v) {
        int sum = 0;
        for (const char* p = kCode128[v]; *p; ++p)
            sum += *p - '0';
        // Every Code 128 symbol is 11 modules wide, so a mistyped digit in the table would most
        // likely show up here before it spoils a rendered image.
        EXPECT_EQ(sum, 11) << v;
    }
}

TEST(ObjTextStr, Code128ChecksumsFollowTheRules) {
    ObjTextStr c("12345");
    ASSERT_TRUE(c.makeCode128(ObjTextStr::Code128Set::C));
    // An odd number of digits gets a leading zero. The check is 105 + 1*1 + 2*23 + 3*45 = 287, and
    // 287 mod 103 = 81, written as character 81 + 32 = 0x71.
    EXPECT_EQ(c.bytes, std::string("\xCD\x21\x37\x4D\x71\xCE ", 7)); // 01 23 45, check 81
    ObjTextStr spaces("   ");
    ASSERT_TRUE(spaces.makeCode128(ObjTextStr::Code128Set::B));
    // Spaces at the ends are trimmed, so nothing is left between the start and the check
    // character.
    EXPECT_EQ(spaces.bytes, std::string("\xCC\x21\xCE ", 4)); // check 104 mod 103 = 1
    ObjTextStr inner("A B");
    ASSERT_TRUE(inner.makeCode128(ObjTextStr::Code128Set::B));
    // A space inside the text is written as character 194, not as 32.
    EXPECT_EQ(inner.bytes[2], '\xC2');
    // Bytes without a set B value are refused and the text stays.
    for (const char* text : {"A\tB", "Caf\xE9", "A\x7F", "\xC2", "x\x87", "\xCB"}) {
        SCOPED_TRACE(text);
        ObjTextStr bad(text);
        EXPECT_FALSE(bad.makeCode128(ObjTextStr::Code128Set::B));
        EXPECT_EQ(bad.bytes, text);
    }
    // The font's characters of the function codes keep their values: FNC1 (102) at position 2.
    ObjTextStr fnc("A\xCA");
    ASSERT_TRUE(fnc.makeCode128(ObjTextStr::Code128Set::B));
    // The literal is split after \xCC because a hex escape takes every hex digit that follows and
    // would swallow the 'A'. The check is 341 mod 103 = 32, which is character 64.
    EXPECT_EQ(fnc.bytes, std::string("\xCC"
                                     "A\xCA") +
                             char((104 + 33 + 2 * 102) % 103 + 32) + "\xCE ");
}

TEST(ObjTextStr, Interleaved2of5Digits) {
    // Seven digits and the check digit make four whole pairs, so no zero is added. Weighting by 3
    // and 1 from the right gives 60, hence check digit 0.
    ObjTextStr odd("1234567");
    ASSERT_TRUE(odd.makeInterleaved2of5(true));
    // pairs 12 34 56 70 (check 0)
    EXPECT_EQ(odd.bytes, std::string("\xCB") + char(12 + 33) + char(34 + 33) + char(56 + 33) +
                             char(70 + 33) + "\xCC");
    // With the check digit there would be three digits, so a zero goes in front. The weighted sum
    // is 2*3 + 1 = 7, and 3 more reach the next ten.
    ObjTextStr even("12");
    ASSERT_TRUE(even.makeInterleaved2of5(false));
    // a leading zero, not a trailing one: 01 23 (check 3)
    EXPECT_EQ(even.bytes, std::string("\x8E") + char(1 + 33) + char(23 + 33) + "\x8F");
    ObjTextStr big("9999");
    ASSERT_TRUE(big.makeInterleaved2of5(true));
    // 9999 becomes 09 99 98. Index 0 is the start character, so the high pair 99 is at index 2.
    EXPECT_EQ(static_cast<unsigned char>(big.bytes[2]), 99 + 33 + 70);
    ObjTextStr letters("12a4");
    EXPECT_FALSE(letters.makeInterleaved2of5(true));
    EXPECT_EQ(letters.bytes, "12a4");
    ObjTextStr empty("");
    // Empty text succeeds but stays empty, without start and stop characters.
    EXPECT_TRUE(empty.makeInterleaved2of5(true));
    EXPECT_EQ(empty.bytes, "");
}

TEST(ObjTextStr, Code128ReadsBackWithZbarAndZXing) {
    if (!haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    // want is what a scanner reports, which can differ from the text: outer spaces are trimmed,
    // set C puts a zero before an odd number of digits, and it drops the hyphen from "0042-17".
    struct Case {
        const char* text;
        ObjTextStr::Code128Set numeric;
        const char* want;
    } cases[] = {
        {"Folioprep 21", ObjTextStr::Code128Set::B, "Folioprep 21"},
        {"  Sheet-07/A  ", ObjTextStr::Code128Set::B, "Sheet-07/A"},
        {"~{|}`", ObjTextStr::Code128Set::B, "~{|}`"},
        {"123456", ObjTextStr::Code128Set::C, "123456"},
        {"12345", ObjTextStr::Code128Set::C, "012345"},
        {"0042-17", ObjTextStr::Code128Set::C, "004217"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ObjTextStr t(c.text);
        ASSERT_TRUE(t.makeCode128(c.numeric));
        auto p = dir / ("c128_" + std::to_string(i++) + ".pgm");
        // The same font text is drawn from its characters alone, so an error in the check digit or
        // in the character mapping makes the decoders fail.
        writeLinear(p, code128Widths(t.bytes));
        EXPECT_EQ(zbar(p), c.want);
        EXPECT_EQ(zxing(p, "Code128"), c.want);
    }
}

TEST(ObjTextStr, Interleaved2of5ReadsBackAsTheSameNumber) {
    if (!haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    // The check digit comes first, then the leading zero if the length is odd: 123456 gets check
    // digit 5, which makes seven digits, and so becomes 01234565.
    struct Case {
        const char* text;
        bool first;
        const char* want; // digits with the check digit
    } cases[] = {
        {"1234567", true, "12345670"},     {"12", false, "0123"},     {"123456", true, "01234565"},
        {"99999999", false, "0999999996"}, {"73107", true, "731072"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ObjTextStr t(c.text);
        ASSERT_TRUE(t.makeInterleaved2of5(c.first));
        auto p = dir / ("i25_" + std::to_string(i++) + ".pgm");
        writeLinear(p, i25Widths(t.bytes, c.first));
        // The option lowers zbar's minimum length for this code, so the four digits of 0123 are
        // reported as well.
        EXPECT_EQ(zbar(p, "-Si25.min-length=2"), c.want);
        if (std::string(c.want).size() >= 6) { // ZXing's ITF reader wants six digits or more
            EXPECT_EQ(zxing(p, "ITF"), c.want);
        }
    }
}

TEST(ObjTextStr, DataMatrixReadsBackWithDmtxreadAndZXing) {
    if (!haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    std::string longText;
    // A fixed seed and a plain remainder give the same text in every run and on every platform, so
    // a failure can be repeated.
    std::mt19937 rng(5);
    for (int k = 0; k < 600; ++k)
        longText += char('!' + rng() % 90);
    // C40 and Text modes pack three values into two codewords, so the end of the text is the
    // delicate part. The short rows end with none, one or two values pending, some of them in the
    // middle of a shifted byte, which takes several values. A size of 0 leaves the choice of
    // symbol to the encoder.
    struct Case {
        std::string text;
        int mode, size;
    } cases[] = {
        {"123456", 3, 0},
        {"Hello, World", 3, 0},
        {"Hello, World", 0, 0},
        {"PRINT SHEET 0042", 1, 0},
        {"print sheet 0042 ok", 2, 0},
        {"ABC", 1, 0},       // exactly one triple
        {"ABCD", 1, 0},      // one value pending
        {"ABCDE", 1, 0},     // two values pending
        {"ABCDEFGHI", 1, 0}, // fills 14x14 exactly: the unlatch becomes a pad
        {"Mixed Case c40!", 1, 0},
        {"Job 4711/3", 3, 24}, // 8x18 preferred
        {"Job 4711/3", 3, 27}, // 12x36 preferred
        {"Job 4711/3-B", 0, 29},
        {longText, 3, 0},
        {longText, 0, 0},
        {longText.substr(0, 300), 1, 0},
        {"Gr\xFC\xDF"
         "e \xA9 2026",
         1, 0}, // C40 upper shift for bytes from 128 up
        {"gr\xFC\xDF"
         "e \xC4RGER \xE4rger",
         2, 0}, // Text mode swaps their letters too
        {"\x80\xFF\x01\x1F tab\tend", 0, 0},
        {"\xE9t\xE9 \x7F", 3, 0},
        {"A\xC9", 1, 0},  // the last C40 value alone belongs to a shifted byte
        {"AB\xC9", 1, 0}, // two values of a shifted byte pending
        {"a\xE9", 2, 0},
        {"\xC9", 1, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " mode " + std::to_string(c.mode));
        // The font text doesn't say how many rows the symbol has, so it is encoded a second time
        // to get rows and columns. Both calls need the same text, mode and size, or the picture is
        // read with the wrong dimensions.
        DataMatrixSymbol sym = encodeDataMatrixSymbol(c.text, c.mode, c.size);
        ASSERT_GE(sym.sizeIndex, 0);
        ObjTextStr t(c.text);
        // This replaces the text with font characters, so the decoders are compared with c.text,
        // not with t.
        ASSERT_TRUE(t.makeDataMatrix(c.mode, c.size));
        auto p = dir / ("dm_" + std::to_string(i++) + ".pgm");
        writeDataMatrixFromFont(p, t.bytes, sym.rows, sym.cols);
        EXPECT_EQ(dmtx(p), c.text);
        EXPECT_EQ(zxing(p, "DataMatrix"), c.text);
    }
}

// Every symbol size, filled close to its capacity, reads back.
TEST(ObjTextStr, DataMatrixEverySizeReadsBack) {
    if (!haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    std::mt19937 rng(99);
    for (int size = 0; size < 30; ++size) {
        SCOPED_TRACE(size);
        std::string text;
        const int cap = DataMatrixSizes[size].dataCodewords;
        // One codeword below capacity. Letters are used because ASCII mode packs two digits into
        // one codeword, and digits would then leave the symbol half empty.
        for (int k = 0; k < cap - 1; ++k)
            text += char('A' + rng() % 26); // one ASCII codeword each
        DataMatrixSymbol sym = encodeDataMatrixSymbol(text, 3, size);
        // The requested size has to be used as it is, not swapped for another that also fits. Size
        // 0 means automatic choice, and a text this short still ends up at index 0.
        ASSERT_EQ(sym.sizeIndex, size == 0 ? 0 : size);
        ObjTextStr t(text);
        ASSERT_TRUE(t.makeDataMatrix(3, size));
        auto p = dir / ("size_" + std::to_string(size) + ".pgm");
        writeDataMatrixFromFont(p, t.bytes, sym.rows, sym.cols);
        EXPECT_EQ(zxing(p, "DataMatrix"), text);
        if (sym.rows <= 52) { // dmtxread is slow on the largest symbols
            EXPECT_EQ(dmtx(p), text);
        }
    }
}
