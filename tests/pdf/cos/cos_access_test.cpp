/*
 * Checks the helpers that read and write PDF objects, names, tokens and paths through the host's
 * Cos and ASFileSys interfaces. Tests that create objects build a TestDoc first; the others call
 * bindHost before touching the host. Tokens are read from a memory stream together with the same
 * text in memory, which the reader uses to complete what the host's lexer leaves short, and names
 * written by the content buffer are read back by that lexer. Host errors are caught with pdfTry,
 * so a failing call ends in a checked code rather than leaving the test.
 */
#include "pdf/cos/cos_access.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

TEST(CosAccess, NewNumberPicksIntegerFixedOrReal) {
    TestDoc d;
    // The size of the number decides its type. Zero and values too large for a 16.16 fixed number
    // become integers, rounded to the nearest: -40000.7 gives -40001. The small ones stay real,
    // even a whole 5.0.
    struct Case {
        double in;
        CosType type;
        double value;
    } cases[] = {
        {0.0, CosInteger, 0},         {1e-4, CosReal, 1e-4},          {5.0, CosReal, 5.0},
        {40000.2, CosInteger, 40000}, {-40000.7, CosInteger, -40001}, {-2.25, CosReal, -2.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CosObj o = pdfNewNumber(d.cos(), c.in);
        EXPECT_EQ(CosObjGetType(o), c.type);
        EXPECT_NEAR(pdfRealValue(o), c.value, 1e-6);
    }
    // 5.0 travels as a fixed number: its fixed value is exact.
    EXPECT_EQ(CosFixedValue(pdfNewNumber(d.cos(), 5.0)), 5 << 16);
}

// Numbers beyond any 64-bit integer clamp to its range, keeping their sign; NaN writes 0.
TEST(CosAccess, NewNumberBeyondIntegersClampsAndNaNIsZero) {
    TestDoc d;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 9223372036854774784 is 2^63 - 1024, the largest double below 2^63. The 64-bit maximum itself
    // has no exact double and would round up to 2^63, which no longer fits, so the clamp must stop
    // one step earlier. 4e18 is inside the range and passes unchanged.
    struct Case {
        double in;
        double value;
    } cases[] = {{1e300, 9223372036854774784.0},  {-1e300, -9223372036854774784.0},
                 {inf, 9223372036854774784.0},    {-inf, -9223372036854774784.0},
                 {1e19, 9223372036854774784.0},   {nan, 0},
                 {4e18, 4e18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CosObj o = pdfNewNumber(d.cos(), c.in);
        EXPECT_EQ(CosObjGetType(o), CosInteger);
        EXPECT_EQ(pdfRealValue(o), c.value);
    }
}

TEST(CosAccess, IntegerAndFixedReadsRoundAndClamp) {
    TestDoc d;
    // Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2. An object that is not a
    // number reads as 0, even a string holding a digit.
    EXPECT_EQ(pdfGetInt(real(d.cos(), 2.5)), 3);
    EXPECT_EQ(pdfGetInt(real(d.cos(), -2.5)), -2);
    EXPECT_EQ(pdfGetInt(CosNewString(d.cos(), false, "7", 1)), 0);
    EXPECT_EQ(pdfGetInt(integer(d.cos(), -17)), -17);
    // Fixed numbers keep 16 bits for the fraction, so 100000 cannot be held and stops at 32767.0.
    // The negative end is -32767.0, the mirror of the positive one, not -32768.
    EXPECT_EQ(pdfFixedValue(CosNewInteger(d.cos(), false, 100000)), 0x7FFF0000);
    EXPECT_EQ(pdfFixedValue(CosNewInteger(d.cos(), false, -100000)),
              static_cast<ASFixed>(0x80010000u));
    EXPECT_EQ(pdfFixedValue(real(d.cos(), 1.5)), 0x18000);
    EXPECT_EQ(pdfRealValue(name(d.cos(), "X")), 0);
    // 5000000000 needs more than 32 bits, so the read must not pass through a 32-bit integer.
    EXPECT_EQ(pdfRealValue(CosNewInteger64(d.cos(), false, 5000000000LL)), 5e9);
}

TEST(CosAccess, DictionaryHelpers) {
    TestDoc d;
    CosObj dict = CosNewDict(d.cos(), false, 4);
    pdfDictPut(dict, "A", integer(d.cos(), 1));
    pdfDictPut(dict, "B", integer(d.cos(), 2));
    EXPECT_TRUE(pdfDictKnown(dict, "A"));
    // A missing key answers with a null object instead of raising an error, so callers can test
    // the type straight away.
    EXPECT_EQ(CosObjGetType(pdfDictGet(dict, "Missing")), CosNull);
    EXPECT_EQ(pdfDictSize(dict), 2);
    // The array has room for exactly the two entries counted just above; pdfDictKeys is given no
    // separate capity, so callers size it from pdfDictSize.
    ASAtom keys[2];
    EXPECT_EQ(pdfDictKeys(dict, keys), 2);
    const ASAtom a = ASAtomFromString("A");
    EXPECT_EQ(pdfDictRemoveKeysIf(dict, [a](ASAtom k) { return k == a; }), 1);
    EXPECT_FALSE(pdfDictKnown(dict, "A"));
    // Only B is left at this point, and a predicate that accepts every key is still expected to
    // report no removal.
    EXPECT_EQ(pdfDictRemoveKeysIf(dict, [](ASAtom) { return true; }), 0);

    CosObj small = CosNewDict(d.cos(), false, 1), big = CosNewDict(d.cos(), false, 2);
    pdfDictPut(small, "X", integer(d.cos(), 1));
    pdfDictPut(big, "X", integer(d.cos(), 2));
    pdfDictPut(big, "Y", integer(d.cos(), 2));
    // Only the keys are compared: X is 1 in one dictionary and 2 in the other, yet small is a
    // subset. A right side that is not a dictionary gives false.
    EXPECT_TRUE(pdfDictKeysSubset(small, big));
    EXPECT_FALSE(pdfDictKeysSubset(big, small));
    EXPECT_FALSE(pdfDictKeysSubset(small, integer(d.cos(), 1)));

    const ASAtom arr = ASAtomFromString("Arr");
    CosObj made = pdfDictGetOrNewArray(d.cos(), big, arr, {.sizeHint = 2});
    EXPECT_EQ(CosObjGetType(made), CosArray);
    // The second call must hand back the array stored by the first one, or values put into it
    // earlier would be lost.
    EXPECT_TRUE(CosObjEqual(pdfDictGetOrNewArray(d.cos(), big, arr, {.sizeHint = 2}), made));
    // A value of the wrong type is replaced.
    CosObj sub = pdfDictGetOrNewDict(d.cos(), big, arr, {.indirect = true, .sizeHint = 1});
    EXPECT_EQ(CosObjGetType(sub), CosDict);
    EXPECT_TRUE(CosObjIsIndirect(sub));
}

TEST(CosAccess, UniqueKeyContinuesTheCounter) {
    TestDoc d;
    CosObj dict = CosNewDict(d.cos(), false, 2);
    pdfDictPut(dict, "Fm1", integer(d.cos(), 1));
    pdfDictPut(dict, "Fm2", integer(d.cos(), 1));
    int counter = 1;
    EXPECT_STREQ(ASAtomGetString(pdfUniqueKey(dict, "Fm", counter)), "Fm3");
    // The counter is left at the number after the one handed out. The next call therefore gives
    // Fm4 although Fm3 was never put into the dictionary, so several keys can be reserved before
    // any is used.
    EXPECT_EQ(counter, 4);
    EXPECT_STREQ(ASAtomGetString(pdfUniqueKey(dict, "Fm", counter)), "Fm4");
}

TEST(CosAccess, ArraysContainRemoveAndRename) {
    TestDoc d;
    // The dictionary is indirect, so both array slots refer to one object. Membership goes by
    // identity: a new dictionary built the same way is not found.
    CosObj shared = CosNewDict(d.cos(), true, 1);
    CosObj arr = CosNewArray(d.cos(), false, 4);
    CosArrayPut(arr, 0, shared);
    CosArrayPut(arr, 1, name(d.cos(), "Cyan"));
    CosArrayPut(arr, 2, shared);
    CosArrayPut(arr, 3, name(d.cos(), "Black"));
    EXPECT_TRUE(pdfArrayContains(arr, shared));
    EXPECT_FALSE(pdfArrayContains(arr, CosNewDict(d.cos(), true, 1)));
    const ASAtom from[1] = {ASAtomFromString("Cyan")}, to[1] = {ASAtomFromString("Blue")};
    EXPECT_EQ(pdfArrayReplaceNames(d.cos(), arr, 1, from, to), 1);
    EXPECT_EQ(CosNameValue(CosArrayGet(arr, 1)), to[0]);
    EXPECT_EQ(pdfArrayReplaceNames(d.cos(), integer(d.cos(), 1), 1, from, to), 0);
    // Both references go, and the entries behind them close up: Black moves from index 3 to index
    // 1. A loop that stepped on after each removal could skip an element here.
    EXPECT_EQ(pdfArrayRemoveAll(arr, shared), 2);
    EXPECT_EQ(CosArrayLength(arr), 2);
    EXPECT_EQ(CosNameValue(CosArrayGet(arr, 1)), ASAtomFromString("Black"));
    double v[3];
    CosObj nums = numbers(d.cos(), {1, 2.5, -3});
    EXPECT_EQ(pdfGetNumberArray(nums, v), 3);
    EXPECT_EQ(v[1], 2.5);
    // Start 1 and count 2 put 2.5 in v[0] and -3 in v[1]: the output begins at the start of the
    // buffer, not at the start index.
    EXPECT_EQ(pdfGetNumberRange(nums, 1, 2, v), 2);
    EXPECT_EQ(v[1], -3);
    const ASInt16 ints[3] = {4, -5, 6};
    CosObj ia = pdfNewIntArray(d.cos(), 3, ints, CosStorage::Indirect);
    EXPECT_TRUE(CosObjIsIndirect(ia));
    EXPECT_EQ(CosIntegerValue(CosArrayGet(ia, 1)), -5);
}

TEST(CosAccess, NameStringEscapesAndStaysInItsBuffer) {
    bindHost();
    EXPECT_STREQ(pdfNameString(ASAtomFromString("A B#(x)")), "A#20B#23#28x#29");
    EXPECT_STREQ(pdfNameString(ASAtomFromString("caf\xE9")), "caf#E9");
    EXPECT_EQ(pdfNameString(ASAtomNull), nullptr);
    // A long name is written whole: a cut one would name another resource.
    const std::string spaces(200, ' ');
    const char* whole = pdfNameString(ASAtomFromString(spaces.c_str()));
    ASSERT_NE(whole, nullptr);
    // Each of the 200 spaces becomes the three characters #20, hence 600.
    EXPECT_EQ(std::strlen(whole), 600u);
    EXPECT_EQ(std::string(whole).substr(0, 6), "#20#20");
}

// The one writer of name syntax: what stays as it is and what becomes #xx, and the content
// buffer's names, which the host's lexer reads back as the same text.
TEST(CosAccess, NameSyntaxEscapesWhatAReaderWouldTakeApart) {
    bindHost();
    struct Case {
        const char* text;
        const char* syntax;
    };
    // Delimiters, the number sign, blanks, control characters and bytes from 0x7F up are escaped,
    // one byte at a time, so a letter of two UTF-8 bytes gives two escapes. Other printable
    // characters stay as they are.
    const Case cases[] = {
        {"PANTONE 151 C", "PANTONE#20151#20C"},
        {"HKS 43 K", "HKS#2043#20K"},
        {"cs1PANTONE 151 C_1", "cs1PANTONE#20151#20C_1"},
        {"a#b/c(d)e<f>g[h]i{j}k%l", "a#23b#2Fc#28d#29e#3Cf#3Eg#5Bh#5Di#7Bj#7Dk#25l"},
        {"Gr\xC3\xBCn", "Gr#C3#BCn"},
        {"tab\tnl\n\x7F", "tab#09nl#0A#7F"},
        {"Plain_Name-1.2*+!~", "Plain_Name-1.2*+!~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pdfNameSyntax(c.text), c.syntax);
        PDFContentBuf buffer(nullptr, 256);
        // putName writes the slash itself and appends the second argument unescaped, so the suffix
        // can carry an operator and its line feed.
        ASSERT_TRUE(buffer.putName(c.text, " cs\n"));
        const std::string written(buffer.data(), size_t(buffer.used()));
        EXPECT_EQ(written, std::string("/") + c.syntax + " cs\n");
        // Read back by the host's content lexer: a name of the same text.
        std::string text = written;
        ASStm stm = ASMemStmRdOpen(text.data(), text.size());
        PDFLexToken record{};
        // The record states its own size and must do so before the call.
        record.size = sizeof record;
        pdfReadToken(stm, 1, nullptr, nullptr, &record, text.data(), text.data() + text.size());
        ASStmClose(stm);
        PDFToken token;
        token.setFromRecord(record);
        EXPECT_EQ(token.kind, PDFToken::kName);
        EXPECT_EQ(token.text, std::string("/") + c.text);
    }
    PDFContentBuf buffer(nullptr, 64);
    // A null or empty name is refused before anything is written, so not even a lone slash is left
    // in the content.
    EXPECT_FALSE(buffer.putName(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(buffer.putName(""));
    EXPECT_EQ(buffer.used(), 0);
}

TEST(CosAccess, GetTextCopiesStringsAndNames) {
    TestDoc d;
    char buf[8];
    EXPECT_EQ(pdfGetText(CosNewString(d.cos(), false, "ab\0c", 4), buf, sizeof buf), 4);
    // Five bytes are compared: the four of the string, whose inner NUL does not end the copy, and
    // the terminator after them.
    EXPECT_EQ(std::memcmp(buf, "ab\0c", 5), 0);
    // A buffer of 8 holds 7 characters and the terminator, so longer text is cut and the count is
    // that of the copied part.
    EXPECT_EQ(pdfGetText(name(d.cos(), "LongerName"), buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "LongerN");
    EXPECT_EQ(pdfGetText(integer(d.cos(), 3), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(CosAccess, ReadTokenCompletesRealsNamesAndOversizedNumbers) {
    bindHost();
    using namespace std::string_literals;
    // Blanks (NUL among them) and comments before a number are the host's too.
    struct Case {
        // The text is a std::string because some cases contain NUL bytes, at which a plain C
        // string would end. A consumed value of -1 means that the count is not checked.
        std::string text;
        ASInt32 kind;
        double number;
        int consumed;
    } cases[] = {
        {"123456.5 x", kPDFLexInteger, 123456.5, 9},
        {"0.3333333 ", kPDFLexReal, 0.3333333, -1},
        {"42 ", kPDFLexInteger, 42, -1},
        {"\0\0 123456.5\0x"s, kPDFLexInteger, 123456.5, 12},
        {"\0\0 0.0123456\0x"s, kPDFLexReal, 0.0123456, 13},
        {"% c\0\n 0.3333333 "s, kPDFLexReal, 0.3333333, 16},
        // Exponents, which the host's lexer stops at, mean the number the whole text writes.
        {"1e40 Tf", kPDFLexInteger, 1e40, 5},
        {"-2.5E-3]", kPDFLexInteger, -2.5e-3, 7},
        {"123456e2 ", kPDFLexInteger, 12345600, 9},
        // Beyond the 32-bit range: the integer value is held at its end.
        {"-10000000000000000000000000000000000000000 ", kPDFLexInteger, -1e40, 43},
        // Not an exponent: the host's reading stands.
        {"1e 2", kPDFLexInteger, 1, -1},
        {"12abc ", kPDFLexInteger, 12, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        ASStm stm = ASMemStmRdOpen(text.data(), text.size());
        PDFLexToken t{};
        t.size = sizeof t;
        // The count covers leading blanks and comments and one blank after the number: 3 + 8 + 1 =
        // 12 for the case with two NULs. A delimiter is left for the next token, so -2.5E-3]
        // counts 7.
        const int n =
            pdfReadToken(stm, 1, nullptr, nullptr, &t, text.data(), text.data() + text.size());
        ASStmClose(stm);
        EXPECT_EQ(t.kind, c.kind);
        if (c.consumed >= 0) {
            EXPECT_EQ(n, c.consumed);
        }
        // A length of 8 means that the reader has stored the full number as a double in the text
        // field. Otherwise the host's own value is exact enough and is compared directly.
        if (t.length == 8) {
            double d;
            std::memcpy(&d, t.text, 8);
            EXPECT_DOUBLE_EQ(d, c.number);
        } else {
            EXPECT_EQ(t.value, c.number);
        }
    }
    // The integer of a number beyond the 32-bit range is held at the range's end.
    for (const char* huge : {"1e40 ", "-1e40 ", "5000000000 "}) {
        std::string text = huge;
        ASStm stm = ASMemStmRdOpen(text.data(), text.size());
        PDFLexToken t{};
        t.size = sizeof t;
        pdfReadToken(stm, 1, nullptr, nullptr, &t, text.data(), text.data() + text.size());
        ASStmClose(stm);
        EXPECT_EQ(t.value, huge[0] == '-' ? INT32_MIN : INT32_MAX) << huge;
    }
    // 123456.5 rounds half away from zero.
    std::string big = "123456.5 ";
    ASStm stm = ASMemStmRdOpen(big.data(), big.size());
    PDFLexToken t{};
    t.size = sizeof t;
    // Without an end pointer the reader still completes the number from the text given.
    pdfReadToken(stm, 1, nullptr, nullptr, &t, big.data());
    ASStmClose(stm);
    EXPECT_EQ(t.value, 123457);

    std::string kw = "/Name BT ";
    stm = ASMemStmRdOpen(kw.data(), kw.size());
    PDFLexToken a{}, b{};
    a.size = b.size = sizeof a;
    const int n1 = pdfReadToken(stm, 1, nullptr, nullptr, &a, kw.data());
    // The text pointer must move on by what the first call consumed, or it would no longer match
    // the stream's position.
    pdfReadToken(stm, 1, nullptr, nullptr, &b, kw.data() + n1);
    ASStmClose(stm);
    EXPECT_EQ(a.kind, kPDFLexName);
    EXPECT_EQ(static_cast<ASAtom>(a.value), ASAtomNull); // names keep their slash: no atom
    EXPECT_EQ(static_cast<ASAtom>(b.value), ASAtomFromString("BT"));

    std::string empty = "   ";
    stm = ASMemStmRdOpen(empty.data(), empty.size());
    PDFLexToken e{};
    e.size = sizeof e;
    // Blanks alone hold no token: the answer is -1 and the kind says none, which is how a reading
    // loop ends.
    EXPECT_EQ(pdfReadToken(stm, 1, nullptr, nullptr, &e, nullptr), -1);
    EXPECT_EQ(e.kind, kPDFLexNone);
    ASStmClose(stm);
}

// A source that fails part-way (Flate data overwritten in the middle) ends the reading: with the
// caller's text the reader answers -1; without it the host's error reaches the caller's frame,
// which would otherwise be asked for a token again and again.
TEST(CosAccess, ReadTokenOfAFailingSourceEnds) {
    TestDoc d;
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += std::to_string(i) + " 0 0 1 k 0 0 10 10 re f\n";
    // Packed by zlib at level 6 here: where the damage falls in the decoded text depends on the
    // packing, and what is tested is the reader, not the host's encoder.
    uLongf packed = compressBound(content.size());
    std::string raw(packed, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(raw.data()), &packed,
                        reinterpret_cast<const Bytef*>(content.data()), content.size(), 6),
              Z_OK);
    // compress2 has lowered packed from the upper bound to the real size; the rest of the buffer
    // is not data.
    raw.resize(packed);
    // Starting a tenth of the way in leaves the zlib header and some good data intact, so the
    // failure comes during reading and not on opening.
    for (size_t i = raw.size() / 10; i < raw.size() / 10 + 16; ++i)
        raw[i] = 0;
    CosObj damagedAttrs = dict(d.cos());
    CosDictPutKeyString(damagedAttrs, "Filter", name(d.cos(), "FlateDecode"));
    CosObj damaged = stream(d.cos(), raw, damagedAttrs);

    ASStm stm = CosStreamOpenStm(damaged, cosOpenFiltered);
    int tokens = 0;
    ASErrorCode error = 0;
    const bool returned = pdfTry(
        [&] {
            PDFLexToken t{};
            t.size = sizeof t;
            // The cap stops the loop if the reader should keep answering without progress. Passing
            // no text is what makes the host's error come through instead of -1.
            while (tokens < 100000 && pdfReadToken(stm, 1, nullptr, nullptr, &t, nullptr) > 0)
                ++tokens;
        },
        &error);
    // Closing after pdfTry covers both outcomes, since an error leaves the lambda before its end.
    ASStmClose(stm);
    EXPECT_FALSE(returned) << tokens << " tokens read";
    EXPECT_EQ(error, cosErrStreamDamaged);
    // The whole content would be 2000 lines of 11 tokens, 22000 in all, so a count below 14000
    // shows that reading stopped early.
    EXPECT_LT(tokens, 14000) << "no token after the damage";
}

TEST(CosAccess, HostPathForms) {
    bindHost();
    // Backslashes become slashes, a drive letter becomes the first folder, doubled slashes
    // collapse and a trailing one is dropped.
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {{u"C:\\dir\\file", u"/C/dir/file"},
                 {u".\\dir", u"./dir"},
                 {u"/tmp//x/", u"/tmp/x"},
                 {u"", u""}};
    for (const auto& c : cases) {
        char16_t out[64];
        const int n = pdfHostPathForm(c.in.c_str(), static_cast<int>(c.in.size()), out);
        // The result is taken by the returned length, so nothing here relies on a terminator.
        EXPECT_EQ(std::u16string(out, n), c.out);
    }
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName p = pdfPathFromWString(fs, u"/tmp/x\u00e9.pdf");
    ASSERT_NE(p, nullptr);
    char16_t text[64];
    ASSERT_TRUE(pdfPathToText(fs, p, text, 64));
    EXPECT_EQ(std::u16string(text), u"/tmp/x\u00e9.pdf");
    char narrow[64];
    EXPECT_TRUE(pdfPathToString(fs, p, narrow, sizeof narrow));
    ASFileSysReleasePath(fs, p);
    // A relative name is the file in the working folder; a text longer than the buffer is
    // refused, the buffer left empty.
    ASPathName one = pdfPathFromCString(fs, "a");
    // The full path depends on where the test runs. Failure is accepted only if the working
    // folder, a slash and the letter a fill all 64 bytes, leaving no room for the terminator.
    EXPECT_TRUE(pdfPathToString(fs, one, narrow, sizeof narrow) ||
                std::filesystem::current_path().string().size() + 2 >= sizeof narrow);
    char tiny[4];
    EXPECT_FALSE(pdfPathToString(fs, one, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
    ASFileSysReleasePath(fs, one);
}

TEST(CosAccess, TryCatchesHostErrors) {
    TestDoc d;
    ASErrorCode code = 0;
    // Asking an integer for its array length makes the host raise an error; pdfTry turns that into
    // false and a nonzero code. The code pointer may be left out, as the last call does.
    EXPECT_FALSE(pdfTry([&] { CosArrayLength(integer(d.cos(), 1)); }, &code));
    EXPECT_NE(code, 0);
    EXPECT_TRUE(pdfTry([] {}));
}
