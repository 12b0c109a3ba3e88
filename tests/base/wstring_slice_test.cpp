// Slices of wide texts from either end, as a table over the signs of n and the text length.
#include "base/wstring_slice.h"

#include <gtest/gtest.h>

namespace {

struct SliceCase {
    const wchar_t* text;
    int n;
    const wchar_t* left;
    const wchar_t* right;
};

// A count of zero or more keeps that many characters, at most the whole text. A negative count
// drops that many from the opposite end: -2 on abcde leaves abc on the left and cde on the right.
TEST(WStringSlice, BothEndsAsATable) {
    const SliceCase cases[] = {
        {L"abcde", 3, L"abc", L"cde"},
        {L"abcde", 5, L"abcde", L"abcde"},
        {L"abcde", 6, L"abcde", L"abcde"},
        {L"abcde", 7, L"abcde", L"abcde"},
        {L"abcde", 0, L"", L""},
        {L"abcde", -1, L"abcd", L"bcde"},
        {L"abcde", -2, L"abc", L"cde"},
        {L"abcde", -5, L"", L""},
        {L"abcde", -9, L"", L""},
        {L"", 4, L"", L""},
        {L"", 0, L"", L""},
        {L"", -3, L"", L""},
        {L"\u00e4\u20ac\U0001F600x", 2, L"\u00e4\u20ac", L"\U0001F600x"},
    };
    for (const SliceCase& c : cases) {
        const std::wstring text = c.text;
        EXPECT_EQ(WStringLeft(text, c.n), c.left) << "n = " << c.n;
        EXPECT_EQ(WStringRight(text, c.n), c.right) << "n = " << c.n;
        // Slicing must not alter its argument.
        EXPECT_EQ(text, c.text);
    }
    // The smallest 32-bit int has no positive counterpart, so simply negating n would overflow. It
    // must behave like any other count that drops everything.
    EXPECT_EQ(WStringLeft(L"abc", -2147483647 - 1), L"");
    EXPECT_EQ(WStringRight(L"abc", -2147483647 - 1), L"");
}

} // namespace
