#include "colour_module/colour_module.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const uint8_t* bytes(const CmmColorantRec& r) {
    return reinterpret_cast<const uint8_t*>(&r);
}

double doubleAt(const CmmColorantRec& r, size_t offset) {
    double d;
    memcpy(&d, bytes(r) + offset, sizeof d);
    return d;
}

} // namespace

TEST(CmmColorantRec, CopiesTheNameWithinItsThirtyTwoBytes) {
    struct Case {
        const char* name;
        std::string text;
        bool nullText;
        size_t zeroAt; // 32 = no zero byte
    };
    const Case cases[] = {
        {"31 bytes", std::string(31, 'a'), false, 31},
        {"32 bytes", std::string(32, 'b'), false, 32},
        {"40 bytes keep 32", std::string(40, 'c'), false, 32},
        {"empty", "", false, 0},
        {"null", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmmColorantRec r("p.icc", -1, c.nullText ? nullptr : c.text.c_str(), nullptr, -1, -1, 0,
                         nullptr, -1, 0x0A1C9800, 1024);
        const uint8_t* b = bytes(r);
        for (size_t i = 0; i < c.zeroAt; ++i) {
            EXPECT_EQ(b[12 + i], static_cast<uint8_t>(c.text[i]));
        }
        if (c.zeroAt < 32) {
            EXPECT_EQ(b[12 + c.zeroAt], 0);
        }
    }
}

TEST(CmmColorantRec, FillsValuesColourAndCodes) {
    std::vector<double> hundred(100);
    for (int i = 0; i < 100; ++i)
        hundred[i] = i;
    struct Case {
        const char* name;
        uint32_t count;
        const double* values;
        int firstUnset; // first entry left at -1
    };
    const Case cases[] = {
        {"count 100 keeps 64", 100, hundred.data(), 64},
        {"count 10", 10, hundred.data(), 10},
        {"null values", 5, nullptr, 0},
        {"huge count is unsigned", 0xFFFFFFFFu, hundred.data(), 64},
    };
    const double lab[3] = {50, -20, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmmColorantRec r("p.icc", -1, "Spot", lab, -1, 1, c.count, c.values, -1, 0x0A1C9800, 1024);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(doubleAt(r, 96 + 8 * i), i < c.firstUnset ? i : -1.0) << i;
        EXPECT_EQ(doubleAt(r, 48), 50);
        EXPECT_EQ(doubleAt(r, 56), -20);
        EXPECT_EQ(doubleAt(r, 64), 30);
        EXPECT_EQ(doubleAt(r, 80), 1);
        uint32_t code, param;
        memcpy(&code, bytes(r) + 616, 4);
        memcpy(&param, bytes(r) + 620, 4);
        EXPECT_EQ(code, 0x0A1C9800u);
        EXPECT_EQ(param, 1024u);
        uint16_t word;
        memcpy(&word, bytes(r) + 624, 2);
        EXPECT_EQ(word, 0xFF03);
        int32_t reserved;
        memcpy(&reserved, bytes(r) + 608, 4);
        EXPECT_EQ(reserved, 0);
    }
    CmmColorantRec noLab(nullptr, 0, "x", nullptr, -1, -1, 0, nullptr, -1, 0, 0);
    for (size_t off : {48, 56, 64})
        EXPECT_EQ(doubleAt(noLab, off), -1.0);
}
