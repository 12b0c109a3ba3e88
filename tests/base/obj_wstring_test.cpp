/*
 * Checks ObjWString's basic editing, its decoding of narrow text and the text formats of $[V:...]
 * placeholders. The edits in the first test build on each other, so their order matters.
 * Placeholders run through a helper that hands applyFormat the position of the colon or closing
 * bracket and turns a null result into a marker text.
 */
#include "base/obj_wstring.h"

#include "foreign_locale.h"

#include <gtest/gtest.h>

namespace {

std::wstring fmt(const wchar_t* placeholder, const wchar_t* value) {
    std::wstring p(placeholder);
    int32_t idx = int32_t(p.find_first_of(L":]"));
    ObjRef<ObjWString> r = ObjWString::applyFormat(p, idx, value);
    return r ? r->text : L"<none>";
}

} // namespace

TEST(ObjWString, BasicOperations) {
    ObjWString a(L"abc", 2);
    EXPECT_EQ(a.text, L"ab");
    ObjWString b(L'x', 3);
    EXPECT_EQ(b.text, L"xxx");
    ObjWString room(int32_t(64));
    EXPECT_EQ(room.length(), 0);
    EXPECT_GE(room.text.capacity(), 64u);
    a.append(b);
    a.appendWide(L"!");
    EXPECT_EQ(a.text, L"abxxx!");
    EXPECT_EQ(a.findLastOf(L"ab", 2), 1);
    EXPECT_EQ(a.findLastOf(L"q", 1), -1);
    EXPECT_EQ(a.indexOf(L'x'), 2);
    // A missing character gives the length here, 6, whereas findLastOf gives -1.
    EXPECT_EQ(a.indexOf(L'q'), 6);
    a.truncateEnd(4);
    EXPECT_EQ(a.text, L"ab");
    // Cutting more than the two characters left changes nothing.
    a.truncateEnd(3);
    EXPECT_EQ(a.text, L"ab");
    a.setNumber(-42);
    EXPECT_EQ(a.text, L"-42");
}

TEST(ObjWString, AnsiTextIgnoresTheLocale) {
    fptest::ForeignLocale german;
    ASSERT_TRUE(german.active());
    // Bytes are read as Windows-1252, where 0x80 is the euro sign, even while a foreign locale is
    // active.
    ObjWString w("caf\xE9 \x80");
    EXPECT_EQ(w.text, L"caf\u00e9 \u20ac");
    w.appendAnsi("\x9C");
    EXPECT_EQ(w.text.back(), L'\u0153');
}

TEST(ObjWString, TextVariableFormats) {
    struct Case {
        const wchar_t* placeholder;
        const wchar_t* value;
        const wchar_t* want;
    } cases[] = {
        {L"$[V:4]", L"0123456789", L"0123"},
        {L"$[V:-4]", L"0123456789", L"6789"},
        {L"$[V:12]", L"0123456789", L"000123456789"},
        {L"$[V:#]", L"AB12CD345", L"<none>"},
        {L"$[V:-#]", L"AB12CD345", L"345"},
        {L"$[V:*]", L"AB12CD345", L"AB12CD"},
        {L"$[V:-*]", L"AB12CD345", L"AB12CD345"},
        {L"$[V:-*]", L"12345", L"<none>"},
        {L"$[V:#]", L"12ab", L"12"},
        {L"$[V:*]", L"12345", L"<none>"},
        {L"$[V:(7;4)]", L"report_2024_final", L"2024"},
        {L"$[V:(7,5)]", L"report_2024_final", L"2024_"},
        {L"$[V:(_;_)]", L"report_2024_final", L"2024"},
        {L"$[V:(_,_)]", L"report_2024_final", L"2024"},
        {L"$[V:(30;4)]", L"short_text", L"shor"},
        {L"$[V:(2;40)]", L"short_text", L"ort_text"},
        {L"$[V]", L"abc", L"<none>"},
        {L"$[V:]", L"abc", L"<none>"},
        {L"$[V:x]", L"abc", L"<none>"},
        {L"$[V:@dd]", L"abc", L"<none>"},
        {L"$[V:4", L"0123456789", L"<none>"},
    };
    // Positions count from 0: (7;4) takes four characters from index 7, giving 2024. A start past
    // the end falls back to 0, and a length past the end is cut. A width of 12 pads ten digits
    // with two zeros on the left.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placeholder << " " << c.value);
        EXPECT_EQ(fmt(c.placeholder, c.value), c.want);
    }
}
