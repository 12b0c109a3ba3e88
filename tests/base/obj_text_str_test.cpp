/*
 * Checks the text edits that go beyond plain strings: finding and replacing placeholders, making
 * sheet ID codes, and holding a font. findPlaceholder takes a pattern such as "$[Job]" and also
 * finds it with a format part, returning the position and writing the length of the match into
 * len. replaceAll compares literally, so the caller passes it the full placeholder text with that
 * length. Lengths and positions are in bytes, also for two-byte characters.
 */
#include "base/obj_text_str.h"

#include <gtest/gtest.h>

TEST(ObjTextStr, FindsPlaceholderWithFormatPart) {
    ObjTextStr t("x $[Job:dd] y");
    // Goes in as the length of the pattern, 6, and comes back as the length of the match, 9 for
    // "$[Job:dd]". It has to be set again before each search.
    int32_t len = 6;
    EXPECT_EQ(t.findPlaceholder("$[Job]", len, ObjTextStr::CharCodes::OneByte), 2);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(t.replaceAll("$[Job:dd]", len, "4711", 4, ObjTextStr::CharCodes::OneByte), 1);
    EXPECT_EQ(t.bytes, "x 4711 y");

    ObjTextStr u("x $[Job:dd] y");
    // The short form doesn't match the placeholder with a format part, so nothing is replaced.
    EXPECT_EQ(u.replaceAll("$[Job]", 6, "4711", 4, ObjTextStr::CharCodes::OneByte), 0);

    ObjTextStr bare("a $[Job] b $[Job]");
    len = 6;
    EXPECT_EQ(bare.findPlaceholder("$[Job]", len, ObjTextStr::CharCodes::OneByte), 2);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(bare.replaceAll("$[Job]", 6, "$[Job]$[Job]", 12, ObjTextStr::CharCodes::OneByte),
              2); // no re-scan of inserts
    EXPECT_EQ(bare.bytes, "a $[Job]$[Job] b $[Job]$[Job]");
}

TEST(ObjTextStr, ShortPatternIsPlainText) {
    ObjTextStr t("v $[N:dd]");
    int32_t len = 4;
    // A pattern this short is compared literally, so the format part prevents a match. A failed
    // search also sets len to 0.
    EXPECT_EQ(t.findPlaceholder("$[N]", len, ObjTextStr::CharCodes::OneByte), -1);
    EXPECT_EQ(len, 0);
    len = 4;
    EXPECT_EQ(ObjTextStr("v $[N]").findPlaceholder("$[N]", len, ObjTextStr::CharCodes::OneByte), 2);
}

TEST(ObjTextStr, OtherMarksAndTwoByteCodes) {
    PlaceholderMarks m;
    m.start[0] = '<';
    m.start[1] = '<';
    m.separator = '|';
    m.end = '>';
    ObjTextStr t("..<<Sheet|3>>..");
    int32_t len = 8;
    EXPECT_EQ(t.findPlaceholder("<<Sheet>", len, ObjTextStr::CharCodes::OneByte, &m), 2);
    // The match "<<Sheet|3>" ends at the first end mark; the second '>' stays in the text.
    EXPECT_EQ(len, 10);

    // two bytes per character, high byte first
    auto wide = [](const char* s) {
        std::string out;
        for (; *s; ++s)
            out += '\0', out += *s;
        return out;
    };
    ObjTextStr w(wide("a $[Job:4] b"));
    std::string pat = wide("$[Job]");
    len = int32_t(pat.size());
    // Two characters stand before the match, at two bytes each, and the match has eight
    // characters, hence 4 and 16.
    EXPECT_EQ(w.findPlaceholder(pat.data(), len, ObjTextStr::CharCodes::TwoByte), 4);
    EXPECT_EQ(len, 16);
    std::string whole = wide("$[Job:4]");
    // The zero bytes rule out C-string lengths, so sizes are passed explicitly; "42" takes 4
    // bytes.
    std::string repl = wide("42");
    EXPECT_EQ(w.replaceAll(whole.data(), int32_t(whole.size()), repl.data(), 4,
                           ObjTextStr::CharCodes::TwoByte),
              1);
    EXPECT_EQ(w.bytes, wide("a 42 b"));
}

TEST(ObjTextStr, SheetIdCodes) {
    using Flag = ObjTextStr::SheetIdFlag;
    using Digits = ObjTextStr::SheetIdDigits;
    using Variant = ObjTextStr::SheetIdVariant;
    // The first row in full: ((7 * 100) + 1 + 30) * 100 + 7 = 73107, where the 1 is the flag. f is
    // the hundreds of g, so 182 gives 1 and 820 gives 8. Six digits are padded with zeros; five
    // keep only the last five, so 112103 becomes 12103. The details show m, a and the flag.
    struct Case {
        const char* text;
        int a, sheet, addend;
        ObjTextStr::SheetIdFlag flag;
        ObjTextStr::SheetIdDigits digits;
        ObjTextStr::SheetIdVariant variant;
        const char* code;
        const char* details;
    } cases[] = {
        // e = 12 + 3 = 15, m = 15, g = 30, f = 0
        {"12", 7, 0, 0, Flag::On, Digits::Five, Variant::Plain, "73107", "15 - 7 - 1"},
        // e = 12 + 30*2 + 5 = 77 -> 77 + 14 = 91; m = 91, g = 182, f = 1:
        // (((7+1)%100 - 1)*100 + 0 + 182)*100 + 7 = 88207
        {"12", 7, 2, 5, Flag::Off, Digits::Six, Variant::Plain, "088207", "91 - 7 - 0"},
        // hash: ab -> 389, + 20 = 409, m = 409 % 498 + 1 = 410, g = 820, f = 8:
        // (((3+8)%100 - 8)*100 + 1 + 820)*100 + 3 = 112103 % 100000
        {"ab", 3, 0, 0, Flag::On, Digits::Five, Variant::Hashed, "12103", "410 - 3 - 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ObjTextStr t(c.text);
        t.makeSheetIdCode(c.a, c.sheet, c.addend, c.flag, c.digits, c.variant);
        EXPECT_EQ(t.bytes, c.code);
        // A new object, because makeSheetIdCode has already replaced the text it computes from.
        ObjTextStr d(c.text);
        d.makeSheetIdDetails(c.a, c.sheet, c.addend, c.flag, c.digits, c.variant);
        EXPECT_EQ(d.bytes, c.details);
    }
}

TEST(ObjTextStr, HoldsItsFont) {
    Object* font = new Object;
    {
        ObjTextStr t("abc", font, 7);
        // The text adds its own reference and drops it in its destructor, so the creator still has
        // to release the first one.
        EXPECT_EQ(font->_refCount, 2);
        EXPECT_EQ(t.textState, 7);
    }
    EXPECT_EQ(font->_refCount, 1);
    Object::Release(font);
}
