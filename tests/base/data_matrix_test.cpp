#include "base/data_matrix.h"

#include <gtest/gtest.h>

TEST(DataMatrix, SizeTableRowsAddUp) {
    for (int i = 0; i < 30; ++i) {
        const DataMatrixSize& s = DataMatrixSizes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.dataPerBlock * s.blocks - (i == 23 ? 2 : 0), s.dataCodewords);
        EXPECT_EQ(s.errorPerBlock * s.blocks, s.errorCodewords);
        int per = s.regions == 2    ? 1
                  : s.regions == 4  ? 2
                  : s.regions == 16 ? 4
                  : s.regions == 36 ? 6
                                    : 1;
        int across = s.regions == 2 ? 2 : per;
        EXPECT_EQ(s.mapRows, s.regionRows * per);
        EXPECT_EQ(s.mapCols, s.regionCols * across);
        EXPECT_EQ(s.rows, per * (s.regionRows + 2));
        EXPECT_EQ(s.cols, across * (s.regionCols + 2));
        // every mapping module holds one bit of a codeword, apart from at most 4 fill modules
        int bits = 8 * (s.dataCodewords + s.errorCodewords);
        EXPECT_GE(s.mapRows * s.mapCols, bits);
        EXPECT_LE(s.mapRows * s.mapCols - bits, 4);
    }
}

TEST(DataMatrix, AsciiDigitsFillTheSmallestSymbol) {
    DataMatrixSymbol s = encodeDataMatrixSymbol("123456", 3, 0);
    EXPECT_EQ(s.sizeIndex, 0);
    EXPECT_EQ(s.codewords, (std::vector<uint8_t>{142, 164, 186}));
    EXPECT_EQ(dataMatrixMode(), kDmAscii);
    s = encodeDataMatrixSymbol("12", 7, 0); // keeps the last mode
    EXPECT_EQ(s.codewords,
              (std::vector<uint8_t>{142, 129, 70})); // pad 129, then 129+((149*3)%253)+1-254
}

TEST(DataMatrix, CodewordsOfTheModes) {
    EXPECT_EQ(encodeDataMatrixSymbol("A\xE9", 3, 0).codewords,
              (std::vector<uint8_t>{66, 235, 0xE9 - 127}));
    // Base 256: latch, length, data, each randomised by its position
    auto b = encodeDataMatrixSymbol("ab", 0, 0).codewords;
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], 231);
    EXPECT_EQ(b[1], (2 + (149 * 2) % 255 + 1) % 256);
    EXPECT_EQ(b[2], ('a' + (149 * 3) % 255 + 1) % 256);
    // C40: latch, "AIM" packed, unlatch
    auto c = encodeDataMatrixSymbol("AIM", 1, 0).codewords;
    int w = 1600 * 14 + 40 * 22 + 26 + 1;
    // four codewords, one more than 10x10 holds: the unlatch is dropped and 10x10 fits
    EXPECT_EQ(c, (std::vector<uint8_t>{230, uint8_t(w >> 8), uint8_t(w & 255)}));
    // one pending value: unlatch and the last byte in ASCII
    auto d = encodeDataMatrixSymbol("AIMX", 1, 0).codewords;
    EXPECT_EQ(d, (std::vector<uint8_t>{230, uint8_t(w >> 8), uint8_t(w & 255), 254, 'X' + 1}));
    // a leading 232 forces ASCII
    EXPECT_EQ(encodeDataMatrixSymbol("\xE8x", 1, 0).codewords[0], 235);
}

TEST(DataMatrix, SizeChoiceAndFallback) {
    EXPECT_EQ(encodeDataMatrixSymbol("Job 4711/3", 3, 24).sizeIndex, 2); // 8x18 holds 5: 14x14
    EXPECT_EQ(encodeDataMatrixSymbol("Job", 3, 24).sizeIndex, 24);
    EXPECT_EQ(encodeDataMatrixSymbol("", 3, 0).sizeIndex, -1);
    EXPECT_EQ(encodeDataMatrix(std::string(4000, 'x'), 3, 0), "");
    EXPECT_EQ(encodeDataMatrixSymbol(std::string(3116, '7'), 3, 0).sizeIndex, 23); // 1558 pairs
    EXPECT_EQ(encodeDataMatrixSymbol(std::string(3118, '7'), 3, 0).sizeIndex, -1);
}

TEST(DataMatrix, FontTextHasOneLinePerFourRows) {
    std::string t = encodeDataMatrix("123456", 3, 0);
    // 10 rows: lines of rows 0-3, 4-7 and 8-9
    ASSERT_EQ(t.size(), 3u * 12u);
    EXPECT_EQ(t.substr(10, 2), "\r\n");
    EXPECT_EQ(t.substr(34, 2), "\r\n");
    // left column is solid: the first character of the full lines is 'A' (four dark modules)
    EXPECT_EQ(t[0], 'A');
    EXPECT_EQ(t[12], 'A');
    // the last line holds two rows, the lower two modules count as light: 'A' + 3 for the
    // solid corner column
    EXPECT_EQ(t[24], 'A' + 3);
    for (char ch : t) {
        if (ch != '\r' && ch != '\n') {
            EXPECT_TRUE(ch >= 'A' && ch <= 'P');
        }
    }
}
