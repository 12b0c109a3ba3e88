// A name in its message text: the name arrives whole and unformatted, in the wide and the narrow
// form alike.
#include "base/text_with_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"

namespace {

struct NameCase {
    const char* what;
    std::wstring text;
    std::wstring name;
    std::wstring expected;
};

// The rows fix three rules. Only the first %s is a slot, a text without one drops the name, and
// everything else stays as written, so %% is not reduced to a single percent sign. Percent signs
// inside the name are plain characters too, which rules out passing the text or the name through a
// printf-style formatter.
std::vector<NameCase> nameCases() {
    // 5 + 5000 + 8 = 5013 characters, so a result built in a modest fixed-size buffer would be cut
    // short.
    const std::wstring longName = L"/tmp/" + std::wstring(5000, L'd') + L"/job.pdf";
    return {
        {"plain", L"The file cannot be opened: %s", L"/tmp/a.pdf",
         L"The file cannot be opened: /tmp/a.pdf"},
        {"name first", L"%s suchen", L"a.pdf", L"a.pdf suchen"},
        {"name within", L"The job %s has changed. Save its job ticket?", L"Job 1",
         L"The job Job 1 has changed. Save its job ticket?"},
        {"long name", L"Locate %s", longName, L"Locate " + longName},
        {"percent in the name", L"Locate %s", L"100%s %d %n 5%.pdf", L"Locate 100%s %d %n 5%.pdf"},
        {"non-ASCII name", L"Die Datei kann nicht ge\u00F6ffnet werden: %s",
         L"Gr\u00F6\u00DFe \u20AC \U0001F600 \u65E5\u672C.pdf",
         L"Die Datei kann nicht ge\u00F6ffnet werden: Gr\u00F6\u00DFe \u20AC \U0001F600 "
         L"\u65E5\u672C.pdf"},
        {"empty name", L"Locate %s now", L"", L"Locate  now"},
        {"no slot", L"Nothing to fill", L"a.pdf", L"Nothing to fill"},
        {"empty text", L"", L"a.pdf", L""},
        {"only the first slot", L"%s paints inks at 0 %% on pages: %s", L"v1",
         L"v1 paints inks at 0 %% on pages: %s"},
        {"other conversions stay", L"%d of %s at 5%%", L"a.pdf", L"%d of a.pdf at 5%%"},
        {"a lone percent", L"50% of %s", L"a.pdf", L"50% of a.pdf"},
        {"slot at the end", L"Saved as %s", L"x", L"Saved as x"},
    };
}

TEST(TextWithName, FillsTheFirstSlotWithTheWholeName) {
    for (const NameCase& c : nameCases()) {
        EXPECT_EQ(TextWithName(c.text, c.name), c.expected) << c.what;
        // The narrow form over UTF-8 gives the same text.
        std::string text, name, expected;
        // The narrow inputs and the expected result are derived from the same wide row, so one
        // table serves both overloads and the two cannot drift apart.
        StringAssignWide(text, c.text);
        StringAssignWide(name, c.name);
        StringAssignWide(expected, c.expected);
        EXPECT_EQ(TextWithName(text, name), expected) << c.what;
    }
}

// Filled values are not scanned again: with the values %2 and y, "%1 then %2" gives "%2 then y",
// where a second pass would give "y then y". All digits after the percent sign form one number, so
// %10 with a single value stays as it is and does not become "one0".
TEST(TextWithValues, FillsEachNumberedSlotOnceInOnePass) {
    const struct {
        const char* what;
        std::wstring text;
        // Slot n takes the value at index n - 1. A slot numbered 0 or beyond the last value stays
        // in the text.
        std::vector<std::wstring> values;
        std::wstring expected;
    } cases[] = {
        {"in order", L"Ord %1 of %2 pages", {L"7", L"4"}, L"Ord 7 of 4 pages"},
        {"out of order", L"%2 before %1", {L"a", L"b"}, L"b before a"},
        {"a slot twice", L"%1 and %1", {L"x"}, L"x and x"},
        {"a value holding a slot stays", L"%1 then %2", {L"%2", L"y"}, L"%2 then y"},
        {"ten is not one and a zero", L"%10", {L"one"}, L"%10"},
        {"the tenth value",
         L"[%10]",
         {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"ten"},
         L"[ten]"},
        {"no value for the slot", L"%3 stays", {L"a"}, L"%3 stays"},
        {"percent without a number", L"50% of %1 at %s", {L"a.pdf"}, L"50% of a.pdf at %s"},
        {"a percent at the end", L"%1 %", {L"a"}, L"a %"},
        {"zero is no slot", L"%0 %1", {L"a"}, L"%0 a"},
        {"no values", L"%1", {}, L"%1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextWithValues(c.text, c.values), c.expected) << c.what;
}

} // namespace
