#include "pdf/cos/pdf_token_list.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "pdf/cos/support/cos_host.h"

namespace {

PDFLexToken lexToken(ASInt32 kind, ASInt32 value, const char* text) {
    PDFLexToken t{};
    t.size = sizeof t;
    t.kind = kind;
    t.value = value;
    if (text) {
        std::strcpy(t.text, text);
        t.length = static_cast<ASInt32>(std::strlen(text));
    }
    return t;
}

} // namespace

TEST(PDFTokenList, NumbersAreIntegersWhenTheirFractionIsZero) {
    PDFTokenList list(2);
    EXPECT_EQ(list.capacity(), 10);
    const double values[] = {3, 2.5, -0.25, 1e9, -1e9, NAN, 1.0 / 3};
    list.pushReals(values, 7);
    ASSERT_EQ(list.count, 7);
    EXPECT_EQ(list.at(0).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(0).value, 3);
    EXPECT_EQ(list.at(1).kind, PDFTokenList::kReal);
    EXPECT_EQ(list.at(1).value, 0x28000);
    EXPECT_DOUBLE_EQ(list.at(2).real, -0.25);
    EXPECT_EQ(list.at(3).value, 32767);
    EXPECT_EQ(list.at(4).value, -32767);
    // Not a number: the fixed value 0x80000000, an integer of -32768.
    EXPECT_EQ(list.at(5).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(5).value, -32768);
    EXPECT_EQ(list.at(6).value, 21845);
    ASFixed f[7];
    ASSERT_TRUE(list.getFixedArray(f, 7, 0));
    EXPECT_EQ(f[0], 3 << 16);
    EXPECT_EQ(f[1], 0x28000);
    EXPECT_FALSE(list.getFixedArray(f, 8, 0));
    double d[2];
    ASSERT_TRUE(list.getNumbers(d, 2, 0));
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[1], 2.5);
}

TEST(PDFTokenList, IntegersBeyondTheFixedRangeClampWhenReadAsFixed) {
    PDFTokenList list(10);
    const ASInt32 big[] = {100000, -100000};
    list.pushIntegers(big, 2);
    ASFixed f[2];
    ASSERT_TRUE(list.getFixedArray(f, 2, 0));
    EXPECT_EQ(f[0], 32767 << 16);
    EXPECT_EQ(f[1], -(32767 << 16));
    EXPECT_EQ(list.at(0).intValue(), 100000);
    const ASInt32 b[] = {1};
    list.pushBooleans(b, 1);
    EXPECT_FALSE(list.getFixedArray(f, 1, 2));
}

TEST(PDFTokenList, LexerTokensBecomeEntries) {
    costest::bindHost();
    PDFTokenList list(1);
    list.push(lexToken(kPDFLexInteger, 12, nullptr));
    list.push(lexToken(kPDFLexReal, 0x18000, nullptr));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomFromString("add")), "add"));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomNull), "/Name"));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomFromString("{")), "{"));
    list.push(lexToken(kPDFLexString, 0, "abc"));
    // A number beyond the host's range re-read by the token reader.
    PDFLexToken wide = lexToken(kPDFLexInteger, 100000, nullptr);
    const double v = 100000;
    std::memcpy(wide.text, &v, sizeof v);
    wide.length = 8;
    list.push(wide);
    for (int i = 0; i < 10; ++i)
        list.push(lexToken(kPDFLexInteger, i, nullptr));
    ASSERT_EQ(list.count, 17);
    EXPECT_EQ(list.at(0).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(1).kind, PDFTokenList::kReal);
    EXPECT_DOUBLE_EQ(list.at(1).real, 1.5);
    EXPECT_EQ(list.at(2).kind, PDFTokenList::kOperator);
    EXPECT_EQ(static_cast<ASAtom>(list.at(2).value), ASAtomFromString("add"));
    EXPECT_EQ(list.at(3).kind, PDFTokenList::kName);
    EXPECT_EQ(list.at(3).text, "/Name");
    EXPECT_EQ(list.at(4).kind, PDFTokenList::kName);
    EXPECT_EQ(list.at(5).kind, PDFTokenList::kString);
    EXPECT_EQ(list.at(5).value, 3);
    EXPECT_EQ(list.at(6).kind, PDFTokenList::kReal);
    EXPECT_EQ(list.at(6).value, 32767 << 16);
    list.pushCopy(list.at(3));
    EXPECT_EQ(list.top().text, "/Name");
    list.pop(100);
    EXPECT_EQ(list.count, 0);
}
