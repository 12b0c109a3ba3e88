// The colour entry's list copy and the one-character append to wide texts (bytes above 127
// read in the ANSI code page setting).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_convert.h"
#include "toolui/color_entry.h"
#include "toolui/wide_text_append.h"

TEST(ColorEntry, ListCopiesAreElementWiseWithNamesOfTheirOwn) {
    std::vector<ColorEntry> from(3);
    from[0].cyan = 0.5;
    from[1].name = std::wstring(300, L'G') + L" Gold";
    from[1].tint = 0.25;
    from[1].selected = true;
    from[2].markFlag = true;
    from[2].black = 1;
    std::vector<ColorEntry> to(5);
    to[3].name = L"kept";
    ColorEntry* end = CopyColorEntries(from.data(), from.data() + from.size(), to.data());
    EXPECT_EQ(end, to.data() + 3);
    EXPECT_DOUBLE_EQ(to[0].cyan, 0.5);
    EXPECT_EQ(to[1].name, from[1].name);
    EXPECT_DOUBLE_EQ(to[1].tint, 0.25);
    EXPECT_TRUE(to[1].selected);
    EXPECT_TRUE(to[2].markFlag);
    EXPECT_DOUBLE_EQ(to[2].black, 1);
    EXPECT_EQ(to[3].name, L"kept") << "past the copied range nothing changes";
    to[1].name[0] = L'X';
    EXPECT_EQ(from[1].name[0], L'G') << "the copy's name is its own";
    const ColorEntry fresh;
    EXPECT_DOUBLE_EQ(fresh.tint, 1.0);
    EXPECT_TRUE(fresh.name.empty());
    EXPECT_FALSE(fresh.selected || fresh.markFlag);
    EXPECT_EQ(CopyColorEntries(from.data(), from.data(), to.data()), to.data());
}

TEST(IntToWString, AppendsOneCharacterAsTheCodePageReadsIt) {
    const struct {
        const wchar_t* before;
        int c;
        const wchar_t* after;
    } cases[] = {
        {L"", '\\', L"\\"},
        {L"/tmp/set", '/', L"/tmp/set/"},
        {L"50", '%', L"50%"},
        {L"caf", 0xE9, L"caf\u00E9"},
        {L"", 0x80, L"\u20AC"}, // the euro sign of Windows-1252, not U+0080
    };
    for (const auto& c : cases) {
        std::wstring text = c.before;
        std::wstring& same = IntToWString(text, c.c);
        EXPECT_EQ(&same, &text);
        EXPECT_EQ(text, c.after) << c.c;
    }
    // Another ANSI code page reads the byte as its own character.
    ASSERT_TRUE(setAnsiCodePage("WINDOWS-1251"));
    std::wstring text;
    IntToWString(text, 0xC0);
    EXPECT_EQ(text, L"\u0410");
    ASSERT_TRUE(setAnsiCodePage("WINDOWS-1252"));
}
