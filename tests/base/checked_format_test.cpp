/*
 * Exercises printf-like filling of message texts, where the conversions in a text are matched
 * against the given arguments before it is used as a format. On a mismatch the one-argument calls
 * show the text followed by the argument, while checkedFormat gives the text alone. The calls come
 * in two forms, one writing into a caller's buffer, terminated and cut to its size, and one
 * returning a string. A brace group such as {page|pages} takes its word from the count before it.
 */
#include "base/checked_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

// A language text is a format only when its conversions fit the one argument; otherwise it is
// shown as it stands with the argument after it.
TEST(CheckedFormat, TextsFilledOnlyWhenTheirConversionsFitTheArgument) {
    // The integer flag picks the call: FormatWithInteger with 42, or FormatWithText with "Gold".
    // The used flag is the expected return value, true when the text served as a format.
    struct Case {
        const char* format;
        bool integer;
        const char* shown;
        bool used;
    };
    // To printf, %ls would read a wide string, %n would write through a pointer and %*s would take
    // a further argument as its width, so none of them fits one plain text. For 42, %05x gives
    // 0002a because 42 is 2a in hexadecimal, and %c gives '*', the character with code 42.
    const Case cases[] = {
        {"Set %s deleted", false, "Set Gold deleted", true},
        {"[%-6s]", false, "[Gold  ]", true},
        {"%.2s", false, "Go", true},
        {"no conversion, 100%%", false, "no conversion, 100%", true},
        {"%d sets", false, "%d sets Gold", false},
        {"%s and %s", false, "%s and %s Gold", false},
        {"%ls", false, "%ls Gold", false},
        {"%n", false, "%n Gold", false},
        {"%*s", false, "%*s Gold", false},
        {"%1$s", false, "%1$s Gold", false},
        {"unfinished %", false, "unfinished % Gold", false},
        {"%d pages", true, "42 pages", true},
        {"%05x|%%", true, "0002a|%", true},
        {"%ld", true, "42", true},
        {"100%% of %u", true, "100% of 42", true},
        {"%c", true, "*", true},
        {"%s pages", true, "%s pages 42", false},
        {"%p", true, "%p 42", false},
        {"%f", true, "%f 42", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char out[64];
        const bool used = c.integer ? FormatWithInteger(out, sizeof out, c.format, 42)
                                    : FormatWithText(out, sizeof out, c.format, "Gold");
        EXPECT_EQ(used, c.used);
        EXPECT_STREQ(out, c.shown);
    }
    // Results longer than the buffer are cut, never written past it.
    char small[8];
    // Two conversions do not fit one argument, so the full result would be "%s%s abcdefghij"; 7
    // characters of it fit beside the terminator.
    FormatWithText(small, sizeof small, "%s%s", "abcdefghij");
    EXPECT_EQ(std::string(small), "%s%s ab");
    FormatWithText(small, sizeof small, "%99999s", "x");
    EXPECT_EQ(std::string(small).size(), 7u);
    EXPECT_EQ(FormatWithText("%s!", "ok"), "ok!");
    EXPECT_EQ(FormatWithInteger("%i", -7), "-7");
}

// A cut never splits a UTF-8 character: a result that ends inside one no longer decodes, and
// every accented character of the name would show as two.
TEST(CheckedFormat, ResultsAreCutAfterWholeCharacters) {
    struct Case {
        const char* what;
        const char* format;
        const char* argument; // null: the integer 7
        // Counts the terminator, so at most size - 1 bytes of text are kept.
        size_t size;
        const char* shown;
    };
    // "x " and two three-byte characters need 8 bytes. Size 7 leaves room for 6, which is 2 + 3
    // and one byte of the next character; that byte is dropped and 5 remain. Size 8 leaves two
    // bytes of it, which are dropped as well.
    const Case cases[] = {
        {"two bytes, split", "%s", "a\xC3\xBC\xC3\xBC", 5, "a\xC3\xBC"},
        {"two bytes, whole", "%s", "a\xC3\xBC\xC3\xBC", 6, "a\xC3\xBC\xC3\xBC"},
        {"three bytes, one of three", "x %s", "\xE2\x82\xAC\xE2\x82\xAC", 7, "x \xE2\x82\xAC"},
        {"three bytes, two of three", "x %s", "\xE2\x82\xAC\xE2\x82\xAC", 8, "x \xE2\x82\xAC"},
        {"four bytes, three of four", "%s", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 8,
         "\xF0\x9F\x98\x80"},
        {"four bytes, whole", "%s", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 9,
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"only a split character", "%s", "\xE2\x82\xAC", 3, ""},
        {"in the text, not the name", "Gr\xC3\xB6\xC3\x9F %d", nullptr, 6, "Gr\xC3\xB6"},
        {"in a text that is not a format", "\xC3\xBC %d %d", "x", 2, ""},
        {"plain text keeps its bytes", "%s", "abcdefgh", 5, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The vector is exactly as long as the size passed, so a write beyond that size would
        // leave its storage.
        std::vector<char> out(c.size, '#');
        if (c.argument)
            FormatWithText(out.data(), out.size(), c.format, c.argument);
        else
            FormatWithInteger(out.data(), out.size(), c.format, 7);
        EXPECT_STREQ(out.data(), c.shown);
        if (!c.argument)
            continue;
        std::vector<char> several(c.size, '#');
        // The returned length is that of the text kept after the cut, not the uncut length that
        // snprintf would return. The row whose text is no format can share its expected value with
        // FormatWithText because the cut comes before the point where the two results differ.
        EXPECT_EQ(checkedFormat(several.data(), several.size(), c.format, {c.argument}),
                  std::strlen(c.shown));
        EXPECT_STREQ(several.data(), c.shown);
    }
    EXPECT_EQ(FormatWithText("%s", "\xC3\xBC\xC3\xBC", 3), "\xC3\xBC");
}

TEST(CheckedFormat, SeveralArgumentsFillOnlyMatchingConversions) {
    struct Case {
        const char* format;
        std::string expected;
        // Filled while the table is built, because the number and types of the arguments differ
        // from row to row.
        std::string out;
    };
    // Arguments are matched by kind rather than by width, so plain ints also fill %ld and %lu. A
    // null text fills %s as an empty one, and an argument that no conversion asks for does not
    // appear in the result.
    const Case cases[] = {
        {"PDF %d.%d below %d.%d", "PDF 1.4 below 1.7",
         checkedFormat("PDF %d.%d below %d.%d", {1, 4, 1, 7})},
        {"%s has %d x", "Helvetica has 3 x", checkedFormat("%s has %d x", {"Helvetica", 3})},
        {"%.1lf pt < %.1lf pt", "5.9 pt < 6.0 pt",
         checkedFormat("%.1lf pt < %.1lf pt", {5.9, 6.0})},
        {"%3d%%", " 42%", checkedFormat("%3d%%", {42})},
        {"%ld and %lu", "7 and 8", checkedFormat("%ld and %lu", {7, 8})},
        // Conversions that do not fit the arguments leave the text as it stands.
        {"%s", "%s", checkedFormat("%s", {5})},
        {"%d %d", "%d %d", checkedFormat("%d %d", {5})},
        {"%n", "%n", checkedFormat("%n", {5})},
        {"%*d", "%*d", checkedFormat("%*d", {5, 6})},
        {"%1$s", "%1$s", checkedFormat("%1$s", {"x"})},
        {"no conversion", "no conversion", checkedFormat("no conversion", {"extra"})},
        {"%s", "", checkedFormat("%s", {static_cast<const char*>(nullptr)})},
        {"trailing %", "trailing %", checkedFormat("trailing %", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.out, c.expected);
    }
    // The second argument has one letter for each expected conversion, in order: s for text, d for
    // an integer, f for a floating-point number. The counts must agree too, so two conversions do
    // not match "sdf". A null text matches nothing, not even an empty list.
    EXPECT_TRUE(formatMatches("%s: %d (%.2lf)", "sdf"));
    EXPECT_FALSE(formatMatches("%s: %d", "sdf"));
    EXPECT_FALSE(formatMatches(nullptr, ""));
}

TEST(CheckedFormat, SeveralArgumentsStayWithinTheBufferAndTheCLocale) {
    char small[8];
    const size_t n = checkedFormat(small, sizeof small, "%s and more", {"a long text"});
    EXPECT_EQ(n, 7u);
    EXPECT_STREQ(small, "a long ");
    const std::string longText(3000, 'x');
    // The string form grows with its result: 3000 characters and the two angle brackets.
    EXPECT_EQ(checkedFormat("<%s>", {longText}).size(), 3002u);
    // A process locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the storage that the
    // returned pointer refers to.
    const std::string saved = old ? old : "C";
    // setlocale returns null when the system lacks this locale; the comparison is then left out.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(checkedFormat("%.2f", {2.5}), "2.50");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(CheckedFormat, ACountTakesTheWordOfItsNumber) {
    struct Case {
        const char* format;
        // A lambda without captures converts to a plain function pointer, so each row can call its
        // own function with its own arguments.
        std::string (*fill)(const char*);
        const char* expected;
    };
    // Only the number 1 takes the first word; 0 and 11 take the second. With 3, 2 and 1, the 2 has
    // no group of its own, and "plate" goes by the 1 directly before it rather than by the first
    // count. The %% in "100%%" is no conversion and supplies no count.
    const Case cases[] = {
        {"%d {page|pages} turned.", [](const char* f) { return checkedFormat(f, {1}); },
         "1 page turned."},
        {"%d {page|pages} turned.", [](const char* f) { return checkedFormat(f, {0}); },
         "0 pages turned."},
        {"%d {page|pages} turned.", [](const char* f) { return checkedFormat(f, {11}); },
         "11 pages turned."},
        // Each group follows the conversion before it.
        {"%d {ink|inks}, %d used, %d {plate|plates}",
         [](const char* f) { return checkedFormat(f, {3, 2, 1}); }, "3 inks, 2 used, 1 plate"},
        {"%s set on %d {page|pages}.",
         [](const char* f) { return checkedFormat(f, {"TrimBox", 1}); }, "TrimBox set on 1 page."},
        // Counts handed over as text, and the one-argument forms.
        {"%s {image|images} converted.", [](const char* f) { return FormatWithText(f, "1"); },
         "1 image converted."},
        {"%s {image|images} converted.", [](const char* f) { return FormatWithText(f, "12"); },
         "12 images converted."},
        {"The imposition has %d {sheet|sheets}.",
         [](const char* f) { return FormatWithInteger(f, 1); }, "The imposition has 1 sheet."},
        // Braces that are no such group, or come before any count, stay as they are.
        {"{a|b} %d", [](const char* f) { return checkedFormat(f, {1}); }, "{a|b} 1"},
        {"%d {a|b|c}", [](const char* f) { return checkedFormat(f, {1}); }, "1 {a|b|c}"},
        {"%d {set}", [](const char* f) { return checkedFormat(f, {1}); }, "1 {set}"},
        {"100%% of %d {page|pages}", [](const char* f) { return checkedFormat(f, {1}); },
         "100% of 1 page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fill(c.format), c.expected) << c.format;
}
