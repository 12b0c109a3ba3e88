#include "base/reed_solomon.h"

#include <gtest/gtest.h>

// The check bytes of published symbols: QR 1-M "HELLO WORLD" (ISO/IEC 18004 worked example) and
// Data Matrix 10 x 10 "123456" (ISO/IEC 16022 annex example).
TEST(ReedSolomon, CheckBytesOfPublishedSymbols) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data, check;
        int polynomial, firstRoot;
    } cases[] = {
        {"QR 1-M",
         {32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17},
         {196, 35, 39, 119, 235, 215, 231, 226, 93, 23},
         kQRFieldPolynomial,
         0},
        {"Data Matrix 10x10",
         {142, 164, 186},
         {114, 25, 5, 88, 102},
         kDataMatrixFieldPolynomial,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reedSolomonCheck(c.data.data(), c.data.size(), int(c.check.size()), c.polynomial,
                                   c.firstRoot),
                  c.check);
    }
    EXPECT_TRUE(reedSolomonCheck(nullptr, 0, 0, kQRFieldPolynomial, 0).empty());
}
