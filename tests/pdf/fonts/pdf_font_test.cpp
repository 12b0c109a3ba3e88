/*
 * Checks how PDFFont and PDFFontSet read PDF font dictionaries. Most tests build a small
 * dictionary in a TestDoc, construct a PDFFont from it and compare the fields and conversions with
 * known values. Since the constructor does the reading, entries have to be in the dictionary
 * beforehand, and a changed dictionary needs a new PDFFont. Several tests take their expected
 * values from outside: AFM files, Python codecs, pdffonts and pdfminer. The table of loaded CMaps
 * and the default CMap folder outlive a single test, so the tests that touch them must cope with
 * what an earlier one left or restore it.
 */
#include "pdf/fonts/pdf_font.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

using namespace costest;
using namespace fonttest;

namespace {

// Folder the predefined CMaps are loaded from. FindsResourceFolders also expects it as the default
// folder, so the two uses have to stay in step.
const char* const kPoppler = "/usr/share/poppler/cMap";

} // namespace

// The suffix of the encoding name decides before the metrics do. Identity-H stays horizontal
// although its descendant has a DW2, while plain Identity, which has no suffix to go by, turns
// vertical because of the DW2.
TEST(PDFFont, WritingModeFromDW2AndEncodingName) {
    TestDoc d;
    struct Case {
        const char* encoding;
        bool dw2;
        bool horizontal;
    };
    const Case cases[] = {{"Identity-H", true, true},
                          {"Identity", true, false},
                          {"UniJIS-UCS2-HW-H", false, true},
                          {"UniJIS-UCS2-HW-V", false, false},
                          {"Identity-V", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        FontDict f(d.cos(), "Type0", "F");
        CosObj kid = f.descendant("CIDFontType0", "Japan1");
        // DW2 belongs to the descendant CIDFont, not to the Type0 dictionary that carries
        // Encoding, so the reader has to look at both levels to settle the direction.
        if (c.dw2)
            CosDictPutKeyString(kid, "DW2", numbers(d.cos(), {900, -1000}));
        f.put("Encoding", name(d.cos(), c.encoding));
        PDFFont font(ASAtomFromString("F1"), f.dict);
        EXPECT_TRUE(font.valid);
        EXPECT_EQ(font.horizontal, c.horizontal);
    }
}

// Four shapes of an Encoding dictionary. They show that valid, encodingName and glyphNames are
// separate results: a font can be marked invalid and still offer the names read so far.
TEST(PDFFont, EncodingDictionaries) {
    TestDoc d;
    {
        FontDict f(d.cos(), "Type1", "Helvetica");
        // Differences on top of StandardEncoding leave the font invalid, even though the single
        // entry itself is well formed.
        f.put("Encoding", diffEncoding(d.cos(), "StandardEncoding", mixed(d.cos(), {32, "space"})));
        EXPECT_FALSE(PDFFont(ASAtomNull, f.dict).valid);
    }
    {
        FontDict f(d.cos(), "Type1", "Helvetica");
        // A name without a number takes the next code: 32 is space, so A lands on 33. The 300 then
        // lies beyond the 256 codes of a simple font, which makes the font invalid without losing
        // the two names before it.
        f.put("Encoding",
              diffEncoding(d.cos(), nullptr, mixed(d.cos(), {32, "space", "A", 300, "B"})));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_FALSE(font.valid);
        ASSERT_TRUE(font.glyphNames);
        EXPECT_STREQ(font.glyphNames[32].get(), "space");
        EXPECT_STREQ(font.glyphNames[33].get(), "A");
        EXPECT_STREQ(ASAtomGetString(font.encodingName), "CustomEncoding");
    }
    {
        FontDict f(d.cos(), "Type1", "Helvetica");
        // With neither a base encoding nor a usable Differences array the dictionary counts as no
        // encoding at all: the font stays valid and encodingName stays ASAtomNull instead of
        // becoming CustomEncoding.
        f.put("Encoding", diffEncoding(d.cos(), nullptr, CosNewNull()));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_TRUE(font.valid);
        EXPECT_EQ(font.encodingName, ASAtomNull);
    }
    {
        FontDict f(d.cos(), "Type1", "Helvetica");
        f.put("Encoding", diffEncoding(d.cos(), "WinAnsiEncoding", mixed(d.cos(), {65, "Euro"})));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_TRUE(font.valid);
        EXPECT_STREQ(font.getGlyphName(65), "Euro");
        EXPECT_STREQ(font.getGlyphName(66), "B"); // from the base encoding
    }
}

// The embedded program overrules the Subtype written in the font. The key of the stream decides,
// and for FontFile3 the stream's own Subtype does.
TEST(PDFFont, FontFileDetectionCorrectsSubtypes) {
    TestDoc d;
    struct Case {
        const char* subtype;
        const char* key;
        const char* fileSubtype;
        int length;
        const char* after;
        bool embedded;
    };
    // The last two rows bracket the shortest program accepted: 20 bytes are refused, 30 are kept.
    // The other rows use 40 bytes so that length plays no part in them.
    const Case cases[] = {
        {"TrueType", "FontFile", nullptr, 40, "Type1", true},
        {"Type1", "FontFile2", nullptr, 40, "TrueType", true},
        {"TrueType", "FontFile3", "OpenType", 40, "TrueType", true},
        {"TrueType", "FontFile3", "Type1C", 40, "Type1", true},
        {"TrueType", "FontFile2", nullptr, 20, "TrueType", false},
        {"TrueType", "FontFile2", nullptr, 30, "TrueType", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subtype) + " " + c.key + " " + std::to_string(c.length));
        FontDict f(d.cos(), c.subtype, "ABCDEF+Some");
        CosObj attrs = dict(d.cos());
        if (c.fileSubtype)
            CosDictPutKeyString(attrs, "Subtype", name(d.cos(), c.fileSubtype));
        CosObj file = stream(d.cos(), std::string(static_cast<size_t>(c.length), 'x'), attrs);
        CosObj desc = f.descriptor();
        CosDictPutKeyString(desc, c.key, file);
        // Constructing the font also writes to the document: the checks below find the corrected
        // Subtype in the dictionary and the key of a program that is too short gone from the
        // descriptor.
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_EQ(font.embedded, c.embedded);
        EXPECT_STREQ(ASAtomGetString(font.subtype), c.after);
        EXPECT_EQ(atomText(pdfDictGet(f.dict, "Subtype")), c.after);
        EXPECT_EQ(pdfDictKnown(desc, c.key), c.embedded); // a short program is dropped
        // The name carries a subset tag in every row, yet the font counts as a subset only while
        // its program is kept.
        EXPECT_EQ(font.isSubset(), c.embedded);
        EXPECT_EQ(font.isOpenType(),
                  c.embedded && c.fileSubtype && std::string(c.fileSubtype) == "OpenType");
    }
}

// Classification by name, and the comparisons that decide whether two fonts may stand for each
// other.
TEST(PDFFont, KindsNamesAndComparisons) {
    TestDoc d;
    FontDict t3(d.cos(), "Type3", "ABCDEF+Type3Name");
    // Type 3 widths are in glyph space and go through FontMatrix: 50 * 0.01 * 1000 gives 500, the
    // same thousandths of an em as in other fonts. Taking the width as written would give 50.
    t3.put("FontMatrix", numbers(d.cos(), {0.01, 0, 0, 0.01, 0, 0}));
    t3.put("FirstChar", integer(d.cos(), 65));
    t3.put("LastChar", integer(d.cos(), 65));
    t3.put("Widths", numbers(d.cos(), {50}));
    PDFFont type3(ASAtomNull, t3.dict);
    // A Type 3 font is embedded by nature, since its glyphs are procedures in the dictionary. A
    // name that looks tagged does not make it a subset.
    EXPECT_TRUE(type3.embedded);
    EXPECT_FALSE(type3.isSubset());
    EXPECT_NEAR(type3.widths[65], 500, 0.01);

    // A tag with no name after the plus sign is not a subset tag. The 40 byte program makes the
    // font embedded, so the name alone is what isSubset rejects here.
    FontDict shortTag(d.cos(), "Type1", "ABCDEF+");
    shortTag.descriptor();
    CosDictPutKeyString(shortTag.descriptor(), "FontFile",
                        stream(d.cos(), std::string(40, 'x'), dict(d.cos())));
    PDFFont shortFont(ASAtomNull, shortTag.dict);
    EXPECT_TRUE(shortFont.embedded);
    EXPECT_FALSE(shortFont.isSubset());

    // Standard fonts are recognised by their exact name, including case, and whatever the Subtype
    // says.
    EXPECT_TRUE(
        PDFFont(ASAtomNull, FontDict(d.cos(), "TrueType", "Helvetica").dict).isStandardFont());
    EXPECT_FALSE(
        PDFFont(ASAtomNull, FontDict(d.cos(), "TrueType", "helvetica").dict).isStandardFont());

    // Two subsets of one font are equivalent though their tags differ, because the tag is left out
    // of the comparison. Whether there is a tag still counts, so a tagged Arial is not equivalent
    // to a plain one.
    PDFFont a(ASAtomNull, FontDict(d.cos(), "TrueType", "ABCDEF+Arial").dict);
    PDFFont b(ASAtomNull, FontDict(d.cos(), "TrueType", "GHIJKL+Arial").dict);
    PDFFont plain(ASAtomNull, FontDict(d.cos(), "TrueType", "Arial").dict);
    EXPECT_TRUE(a.isEquivalent(b));
    EXPECT_FALSE(a.isEquivalent(plain));
    EXPECT_TRUE(plain.matches(plain));

    // Bold counts as a style when it follows a family name. A font whose whole name is Bold is not
    // taken for a bold one.
    PDFFont bold(ASAtomNull, FontDict(d.cos(), "Type1", "Foo-Bold").dict);
    EXPECT_TRUE(bold.isBold());
    EXPECT_FALSE(PDFFont(ASAtomNull, FontDict(d.cos(), "Type1", "Bold").dict).isBold());
    EXPECT_TRUE(PDFFont(ASAtomNull, FontDict(d.cos(), "TrueType", "IDAutomationC39").dict)
                    .isIDAutomationFont());
    EXPECT_TRUE(
        PDFFont(ASAtomNull, FontDict(d.cos(), "Type1", "MyBarcodeFont").dict).isBarcodeFont());

    // covers: same name, encodings, and a code range that holds the other's.
    FontDict wide(d.cos(), "TrueType", "Arial");
    // The range 32..255 holds 40..120 but not the other way round, so covers is not symmetric. The
    // name passed in must match as well, and a null name matches nothing.
    wide.put("Encoding", name(d.cos(), "WinAnsiEncoding"))
        .put("FirstChar", integer(d.cos(), 32))
        .put("LastChar", integer(d.cos(), 255));
    FontDict narrow(d.cos(), "TrueType", "Arial");
    narrow.put("Encoding", name(d.cos(), "WinAnsiEncoding"))
        .put("FirstChar", integer(d.cos(), 40))
        .put("LastChar", integer(d.cos(), 120));
    PDFFont w(ASAtomNull, wide.dict), n(ASAtomNull, narrow.dict);
    EXPECT_TRUE(w.covers(n, "Arial"));
    EXPECT_FALSE(n.covers(w, "Arial"));
    EXPECT_FALSE(w.covers(n, "Other"));
    EXPECT_FALSE(w.covers(n, nullptr));
}

// A FontBBox is not taken at face value: a tiny one is replaced and one with exchanged corners is
// put in order.
TEST(PDFFont, BoundingBoxFallbacks) {
    TestDoc d;
    FontDict courier(d.cos(), "Type1", "Courier");
    // A 5 by 5 box is too small to be real in thousandths of an em. Courier, a standard font, gets
    // the box known for it instead.
    CosDictPutKeyString(courier.descriptor(), "FontBBox", numbers(d.cos(), {0, 0, 5, 5}));
    PDFFont c(ASAtomNull, courier.dict);
    EXPECT_DOUBLE_EQ(c.fontBBox[0], -28);
    EXPECT_DOUBLE_EQ(c.fontBBox[1], -250);
    EXPECT_DOUBLE_EQ(c.fontBBox[2], 628);
    EXPECT_DOUBLE_EQ(c.fontBBox[3], 805);
    FontDict other(d.cos(), "TrueType", "Other");
    other.put("FirstChar", integer(d.cos(), 32))
        .put("LastChar", integer(d.cos(), 32))
        .put("Widths", numbers(d.cos(), {250}));
    // The same tiny box in a font without standard metrics falls back to a general box, here with
    // its left edge at -250 and its top at 1000.
    CosDictPutKeyString(other.descriptor(), "FontBBox", numbers(d.cos(), {0, 0, 5, 5}));
    PDFFont o(ASAtomNull, other.dict);
    EXPECT_DOUBLE_EQ(o.fontBBox[0], -250);
    EXPECT_DOUBLE_EQ(o.fontBBox[3], 1000);
    FontDict swapped(d.cos(), "TrueType", "Swapped");
    swapped.put("FirstChar", integer(d.cos(), 32))
        .put("LastChar", integer(d.cos(), 32))
        .put("Widths", numbers(d.cos(), {250}));
    // Corners in the wrong order are sorted per axis: the left edge is the smaller of 500 and
    // -100, the top the larger of 900 and -200.
    CosDictPutKeyString(swapped.descriptor(), "FontBBox", numbers(d.cos(), {500, 900, -100, -200}));
    PDFFont s(ASAtomNull, swapped.dict);
    EXPECT_DOUBLE_EQ(s.fontBBox[0], -100);
    EXPECT_DOUBLE_EQ(s.fontBBox[3], 900);
}

// The vertical extent of a glyph cell: the descriptor's Ascent and Descent, a descent written
// positive turned downwards, the standard metrics for a standard font without a descriptor, and
// the font box where neither gives a usable height.
TEST(PDFFont, AscentAndDescent) {
    TestDoc d;
    struct Case {
        const char* name;
        const char* subtype;
        const char* base;
        bool descriptor;
        double ascent, descent; // written into the descriptor
        double box[4];          // FontBBox written, or all 0 for none
        double wantAscent, wantDescent;
    };
    // A fallback replaces both values together. In the upside down row an Ascent of -200 with a
    // Descent of 800 is no usable height, so 1000 and -250 both come from the box; neither written
    // value survives. In the positive descent row only the sign changes, from 212 to -212.
    const Case cases[] = {
        {"descriptor",
         "TrueType",
         "DejaVuSans",
         true,
         928,
         -236,
         {-1021, -463, 1793, 1232},
         928,
         -236},
        {"real numbers",
         "Type1",
         "Minion",
         true,
         727.5,
         -272.5,
         {-200, -300, 1200, 1000},
         727.5,
         -272.5},
        {"positive descent",
         "TrueType",
         "Other",
         true,
         900,
         212,
         {-100, -250, 1000, 1000},
         900,
         -212},
        {"no height", "TrueType", "Flat", true, 0, 0, {-100, -250, 1000, 1000}, 1000, -250},
        {"upside down", "TrueType", "Odd", true, -200, 800, {-100, -250, 1000, 1000}, 1000, -250},
        // Helvetica's Ascender and Descender by its font metrics.
        {"standard", "Type1", "Helvetica", false, 0, 0, {0, 0, 0, 0}, 718, -207},
        {"standard with zeros", "Type1", "Helvetica", true, 0, 0, {0, 0, 0, 0}, 718, -207},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontDict f(d.cos(), c.subtype, c.base);
        f.put("FirstChar", integer(d.cos(), 32))
            .put("LastChar", integer(d.cos(), 32))
            .put("Widths", numbers(d.cos(), {250}));
        if (c.descriptor) {
            CosObj desc = f.descriptor();
            CosDictPutKeyString(desc, "Ascent", real(d.cos(), c.ascent));
            CosDictPutKeyString(desc, "Descent", real(d.cos(), c.descent));
            // The right edge stands for the whole box: where it is 0 no FontBBox is written. The
            // row with zeros therefore has a descriptor that offers neither a height nor a box,
            // which leaves the standard metrics.
            if (c.box[2] != 0)
                CosDictPutKeyString(desc, "FontBBox",
                                    numbers(d.cos(), {c.box[0], c.box[1], c.box[2], c.box[3]}));
        }
        PDFFont font(ASAtomNull, f.dict);
        double ascent = 0, descent = 0;
        font.getAscentDescent(&ascent, &descent);
        EXPECT_DOUBLE_EQ(ascent, c.wantAscent);
        EXPECT_DOUBLE_EQ(descent, c.wantDescent);
    }
}

// A font may carry its own table from Unicode to codes in VendraInfo. The table is used only at
// its full size of 65536 entries of two bytes, 131072 in all; with one byte missing it is ignored
// as a whole.
TEST(PDFFont, PrivateUnicodeTable) {
    TestDoc d;
    for (size_t size : {size_t{131072}, size_t{131071}}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        if (size == 131072) {
            // Entries are indexed by UTF-16 unit and hold the code with the high byte first, so
            // the entry of U+0042 starts at byte 0x84.
            data[2 * 0x42] = 0x01; // U+0042 -> 0x0102
            data[2 * 0x42 + 1] = 0x02;
        }
        CosObj info = dict(d.cos());
        CosDictPutKeyString(info, "FontEncoding", stream(d.cos(), data, dict(d.cos())));
        FontDict f(d.cos(), "Type0", "ArialUnicodeMS");
        f.descendant("CIDFontType2", "Identity");
        f.put("Encoding", name(d.cos(), "Identity-H")).put("VendraInfo", info);
        PDFFont font(ASAtomNull, f.dict);
        // A refused table leaves unicodeToCode null but does not make the font unable to encode,
        // since canEncodeUnicode holds for both sizes.
        EXPECT_EQ(font.unicodeToCode != nullptr, size == 131072);
        EXPECT_TRUE(font.canEncodeUnicode());
        if (size != 131072)
            continue;
        char out[16];
        const char16_t text[] = u"AB";
        // Two units give two codes of two bytes. The entry for A is 0, meaning no code, and a
        // question mark is written in its place as 00 3F; B gives 01 02.
        ASSERT_EQ(font.encodeUnicode(text, 2, out), 4);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], '?');
        EXPECT_EQ(out[2], 1);
        EXPECT_EQ(out[3], 2);
        char16_t back[4];
        const unsigned char codes[] = {1, 2};
        // Decoding searches the same table the other way: the bytes 01 02 form one code, 0x0102,
        // which leads back to B.
        ASSERT_EQ(font.decodeToUnicode(codes, 2, back), 1);
        EXPECT_EQ(back[0], u'B');
        EXPECT_EQ(font.getCJKEncoding(), kCodePageUnicode);
    }
}

// A CIDToGIDMap above the limit is not cut down to fit: the map stays empty and the font is marked
// invalid. At two bytes per CID, the second size is one entry past kMaxCIDToGIDMapBytes.
TEST(PDFFont, OversizedCIDToGIDMapLeavesFontInvalid) {
    TestDoc d;
    for (size_t size : {size_t{2000}, kMaxCIDToGIDMapBytes + 2}) {
        SCOPED_TRACE(size);
        FontDict f(d.cos(), "Type0", "Big");
        CosObj kid = f.descendant("CIDFontType2", "Identity");
        CosDictPutKeyString(kid, "CIDToGIDMap",
                            stream(d.cos(), std::string(size, '\1'), dict(d.cos())));
        f.put("Encoding", name(d.cos(), "Identity-H"));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_EQ(font.valid, size == 2000);
        // The size of cidToGidMap is in bytes, not in CIDs: 2000 bytes hold the glyphs of 1000
        // CIDs.
        EXPECT_EQ(font.cidToGidMap.size(), size == 2000 ? 2000u : 0u);
    }
}

// Reads W, DW and W2 of a descendant font. With Identity-H the two-byte code is the CID itself, so
// the numbers in the arrays can be used directly as codes.
TEST(PDFFont, Type0WidthsAndVerticalMetrics) {
    TestDoc d;
    // Returns the font dictionary together with its descendant, so that a test can still add W and
    // W2 before it constructs the PDFFont.
    auto make = [&](std::initializer_list<double> w, std::initializer_list<double> w2 = {}) {
        FontDict f(d.cos(), "Type0", "CIDFont");
        CosObj kid = f.descendant("CIDFontType0", "Japan1");
        CosDictPutKeyString(kid, "DW", integer(d.cos(), 1000));
        (void)w2;
        f.put("Encoding", name(d.cos(), "Identity-H"));
        return std::make_pair(f.dict, kid);
    };
    auto [dict1, kid1] = make({});
    // Both forms of W in one array. 120 [500 600] lists widths from CID 120 on, so 121 has 600.
    // 300 400 250 gives one width to a range that includes both ends. CIDs 122 and 401 lie just
    // past them and fall back to the DW of 1000.
    CosObj w = CosNewArray(d.cos(), false, 5);
    CosArrayPut(w, 0, integer(d.cos(), 120));
    CosArrayPut(w, 1, numbers(d.cos(), {500, 600}));
    CosArrayPut(w, 2, integer(d.cos(), 300));
    CosArrayPut(w, 3, integer(d.cos(), 400));
    CosArrayPut(w, 4, integer(d.cos(), 250));
    CosDictPutKeyString(kid1, "W", w);
    PDFFont f1(ASAtomNull, dict1);
    ASSERT_TRUE(f1.valid);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(120), 500);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(121), 600);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(122), 1000);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(300), 250);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(400), 250);
    EXPECT_DOUBLE_EQ(f1.getCodeWidth(401), 1000);
    double vx = 0, vy = 0;
    // Without DW2 and W2 the advance is -1000 and the origin lies at half the width of the glyph,
    // 1000 / 2 = 500, and at a height of 880.
    EXPECT_DOUBLE_EQ(f1.getVerticalMetrics(5, &vx, &vy), -1000);
    EXPECT_DOUBLE_EQ(vx, 500);
    EXPECT_DOUBLE_EQ(vy, 880);

    auto [dict2, kid2] = make({});
    // Ten widths from CID 250 on reach to 259 and so cross 256. Code 255 is read from the widths
    // array and 259 through getCodeWidth; both have to come from the same W entry.
    CosObj w250 = CosNewArray(d.cos(), false, 2);
    CosArrayPut(w250, 0, integer(d.cos(), 250));
    CosArrayPut(w250, 1, numbers(d.cos(), {500, 500, 500, 500, 500, 500, 500, 500, 500, 500}));
    CosDictPutKeyString(kid2, "W", w250);
    // First CID, last CID, advance, then the origin's x and y. CID 15 lies in 10..20 and gets
    // these values; 25 lies outside and gets the default advance.
    CosDictPutKeyString(kid2, "W2", numbers(d.cos(), {10, 20, -900, 400, 800}));
    PDFFont f2(ASAtomNull, dict2);
    EXPECT_DOUBLE_EQ(f2.widths[255], 500);
    EXPECT_DOUBLE_EQ(f2.widths[249], 1000);
    EXPECT_DOUBLE_EQ(f2.getCodeWidth(259), 500);
    EXPECT_DOUBLE_EQ(f2.getVerticalMetrics(15, &vx, &vy), -900);
    EXPECT_DOUBLE_EQ(vx, 400);
    EXPECT_DOUBLE_EQ(vy, 800);
    // The two origin pointers may be null when just the advance is wanted.
    EXPECT_DOUBLE_EQ(f2.getVerticalMetrics(25, nullptr, nullptr), -1000);
    // The ranges of W2 are expected in ascending order. With 30..40 written first, the lookup of
    // 15 does not get as far as 10..20 and answers the default -1000 instead of -800.
    CosDictPutKeyString(kid2, "W2", numbers(d.cos(), {30, 40, -900, 400, 800, 10, 20, -800, 0, 0}));
    PDFFont f3(ASAtomNull, dict2);
    EXPECT_DOUBLE_EQ(f3.getVerticalMetrics(15, nullptr, nullptr), -1000);
    // A W entry that is neither range nor array makes the font invalid.
    CosDictPutKeyString(kid2, "W", mixed(d.cos(), {1, "Bad"}));
    EXPECT_FALSE(PDFFont(ASAtomNull, dict2).valid);
}

// Where the widths come from when Widths is absent or too short.
TEST(PDFFont, SimpleFontWidthsWithoutWidths) {
    TestDoc d;
    FontDict helv(d.cos(), "Type1", "Helvetica");
    helv.put("Encoding", name(d.cos(), "MacRomanEncoding"));
    PDFFont h(ASAtomNull, helv.dict);
    EXPECT_TRUE(h.valid);
    EXPECT_DOUBLE_EQ(h.widths[0x41], 667);
    EXPECT_DOUBLE_EQ(h.widths[127], 0); // the MacRoman table
    // A font that is neither standard nor has Widths is invalid, but its widths are still filled,
    // with Courier's 600, so they can be read without checking valid first.
    FontDict other(d.cos(), "Type1", "NotStandard");
    PDFFont o(ASAtomNull, other.dict);
    EXPECT_FALSE(o.valid);
    EXPECT_DOUBLE_EQ(o.widths[0x41], 600); // Courier's
    FontDict missing(d.cos(), "TrueType", "Sized");
    // MissingWidth applies outside FirstChar..LastChar, as for code 64. Inside the range a code
    // without an entry has width 0: two widths for 65..67 leave 67 without one.
    CosDictPutKeyString(missing.descriptor(), "MissingWidth", integer(d.cos(), 321));
    missing.put("FirstChar", integer(d.cos(), 65))
        .put("LastChar", integer(d.cos(), 67))
        .put("Widths", numbers(d.cos(), {100, 200}));
    PDFFont m(ASAtomNull, missing.dict);
    EXPECT_DOUBLE_EQ(m.widths[64], 321);
    EXPECT_DOUBLE_EQ(m.widths[66], 200);
    EXPECT_DOUBLE_EQ(m.widths[67], 0); // beyond the array
}

// An unembedded standard font without Encoding (or with StandardEncoding) is measured in its
// built-in encoding. The oracle: the AFM files of Debian's URW base 35 fonts, whose "C" codes
// are that encoding and whose widths are the standard fonts' (but URW's "fraction" in the
// sans family, 278 where the standard metrics have 167, and the "apple" URW's Symbol adds at
// 128, which the standard Symbol encoding leaves empty).
TEST(PDFFont, StandardFontsWithoutEncodingUseTheirBuiltInEncoding) {
    TestDoc d;
    struct Case {
        const char* font;
        const char* afm;
        const char* encoding; // null: no Encoding entry
    };
    const Case cases[] = {
        {"Helvetica", "NimbusSans-Regular", nullptr},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic", "StandardEncoding"},
        {"Times-Roman", "NimbusRoman-Regular", nullptr},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic", nullptr},
        {"Courier", "NimbusMonoPS-Regular", nullptr},
        {"Symbol", "StandardSymbolsPS", nullptr},
        {"ZapfDingbats", "D050000L", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const std::string afm =
            fptest::readFile(std::string("/usr/share/fonts/type1/urw-base35/") + c.afm + ".afm");
        // Without this check a missing AFM file would first show up as a puzzling count of zero at
        // the end.
        ASSERT_FALSE(afm.empty());
        FontDict f(d.cos(), "Type1", c.font);
        if (c.encoding)
            f.put("Encoding", name(d.cos(), c.encoding));
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_TRUE(font.valid);
        std::istringstream lines(afm);
        int checked = 0;
        for (std::string line; std::getline(lines, line);) {
            int code = -1, width = 0;
            char glyph[64] = "";
            // Only lines of character metrics match all three fields; headers and kerning data are
            // skipped. Glyphs outside the built-in encoding have code -1 in an AFM file and drop
            // out with the codes below 32. A line such as C 65 ; WX 667 ; N A requires a width of
            // 667 for code 65. The 63 in the format leaves room for the terminator in glyph.
            if (std::sscanf(line.c_str(), "C %d ; WX %d ; N %63s", &code, &width, glyph) != 3 ||
                code < 32 || code > 255 || !std::strcmp(glyph, "fraction") ||
                !std::strcmp(glyph, "apple"))
                continue;
            EXPECT_DOUBLE_EQ(font.getCodeWidth(static_cast<uint16_t>(code)), width)
                << code << " " << glyph;
            ++checked;
        }
        // Guards against a test that passes because no line matched.
        EXPECT_GT(checked, 140);
    }
}

// Conversion between Unicode and the single bytes of a simple font, by its encoding and glyph
// names.
TEST(PDFFont, EncodeAndDecodeSimpleFonts) {
    TestDoc d;
    FontDict win(d.cos(), "Type1", "Helvetica");
    win.put("Encoding", name(d.cos(), "WinAnsiEncoding"));
    PDFFont f(ASAtomNull, win.dict);
    struct Case {
        char16_t u;
        int bytes;
        unsigned char code;
    };
    // Characters missing from WinAnsiEncoding do not all end alike: U+4E00 becomes a space and
    // counts as one byte, whereas U+0141 yields no bytes at all. The no-break space becomes an
    // ordinary space, 32.
    const Case cases[] = {{u'\u00E9', 1, 233}, {u'\u20AC', 1, 128}, {u'\u4E00', 1, 32},
                          {u'\u0141', 0, 0},   {u'A', 1, 65},       {u'\u00A0', 1, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.u));
        char out[4];
        ASSERT_EQ(f.encodeUnicode(&c.u, 1, out), c.bytes);
        if (c.bytes)
            EXPECT_EQ(static_cast<unsigned char>(out[0]), c.code);
        else
            EXPECT_EQ(out[0], 0);
    }
    char16_t back[3];
    const unsigned char euro = 128;
    ASSERT_EQ(f.decodeToUnicode(&euro, 1, back), 1);
    EXPECT_EQ(back[0], u'\u20AC');
    const std::u16string text = u"AV\u00E9";
    // Widths are added up in thousandths of an em, without kerning between A and V: 667 + 667 +
    // 556 = 1890.
    EXPECT_DOUBLE_EQ(f.measureText(text.data(), 3), 667 + 667 + 556);

    FontDict custom(d.cos(), "Type1", "Custom");
    // Decoding goes through the glyph name rather than the code: 65 is called Alpha here and gives
    // U+0391, not the letter A. Code 66 has no name and decodes to a space, so the result keeps
    // one unit per code.
    custom.put("Encoding", diffEncoding(d.cos(), nullptr, mixed(d.cos(), {65, "Alpha"})));
    PDFFont c(ASAtomNull, custom.dict);
    const unsigned char codes[] = {65, 66};
    ASSERT_EQ(c.decodeToUnicode(codes, 2, back), 2);
    EXPECT_EQ(back[0], 0x0391);
    EXPECT_EQ(back[1], 32); // no glyph name

    FontDict symbolic(d.cos(), "TrueType", "Sym");
    // 4 is the Symbolic flag of a font descriptor. It outweighs the WinAnsiEncoding entry: even a
    // plain A is not encoded, as the glyphs of a symbolic font need not be the letters the
    // encoding names.
    CosDictPutKeyString(symbolic.descriptor(), "Flags", integer(d.cos(), 4));
    symbolic.put("Encoding", name(d.cos(), "WinAnsiEncoding"));
    PDFFont s(ASAtomNull, symbolic.dict);
    char out[4];
    const char16_t a = u'A';
    EXPECT_EQ(s.encodeUnicode(&a, 1, out), 0);
}

// Composite fonts convert text through the code page of their CMap, or through a Unicode CMap of
// the same character collection when the codes are CIDs.
TEST(PDFFont, CJKEncodingsAndConversions) {
    TestDoc d;
    // A null encoding leaves the Encoding entry out, so that the ordering of the descendant is all
    // there is to go by.
    auto type0 = [&](const char* encoding, const char* ordering) {
        FontDict f(d.cos(), "Type0", "CJK");
        f.descendant("CIDFontType0", ordering);
        if (encoding)
            f.put("Encoding", name(d.cos(), encoding));
        return f.dict;
    };
    // The CMap name is matched exactly: 90ms-RKSJ-H and 90msp-RKSJ-H differ by one letter, but
    // only the second is given a code page.
    EXPECT_EQ(PDFFont(ASAtomNull, type0("90ms-RKSJ-H", "Japan1")).getCJKEncoding(), -1);
    EXPECT_EQ(PDFFont(ASAtomNull, type0("90msp-RKSJ-H", "Japan1")).getCJKEncoding(), 2);
    EXPECT_EQ(PDFFont(ASAtomNull, type0(nullptr, "Japan1")).getCJKEncoding(), 6);
    EXPECT_EQ(PDFFont(ASAtomNull, type0("GBK-EUC-V", "GB1")).getCJKEncoding(), 1);

    // Unicode to codes and back through the CMap's code page, against Python's codecs.
    struct Case {
        const char* encoding;
        const char* ordering;
        const char* codec;
        std::u16string text;
    };
    // Three of the texts mix code lengths or scripts on purpose: the Latin A takes one byte and
    // the ideographs two, and U+FF71 is a single byte in cp932.
    const Case cases[] = {
        {"90msp-RKSJ-H", "Japan1", "cp932", u"\u65E5\u672C\u8A9E\uFF71A"},
        {"GBK-EUC-H", "GB1", "gbk", u"\u4E2D\u6587A"},
        {"KSCms-UHC-H", "Korea1", "cp949", u"\uD55C\uAD6D\uC5B4"},
        {"ETenms-B5-H", "CNS1", "cp950", u"\u4E2D\u6587\u5B57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        PDFFont font(ASAtomNull, type0(c.encoding, c.ordering));
        // Room for four bytes per UTF-16 unit and one byte more.
        std::string out(4 * c.text.size() + 1, '\0');
        const int n =
            font.encodeUnicode(c.text.data(), static_cast<int>(c.text.size()), out.data());
        ASSERT_GT(n, 0);
        std::string pyText;
        for (char16_t ch : c.text)
            pyText += "\\u" + [&] {
                char b[8];
                std::snprintf(b, sizeof b, "%04x", static_cast<unsigned>(ch));
                return std::string(b);
            }();
        auto r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys; sys.stdout.write('" + pyText + "'.encode('" + c.codec + "').hex())"});
        std::string hex;
        for (int i = 0; i < n; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(out[i]));
            hex += b;
        }
        EXPECT_EQ(hex, r.out);
        // A decoded unit takes at least one byte here, so n units are enough for the way back.
        std::vector<char16_t> back(static_cast<size_t>(n) + 1);
        const int units = font.decodeToUnicode(reinterpret_cast<const unsigned char*>(out.data()),
                                               n, back.data());
        EXPECT_EQ(std::u16string(back.data(), static_cast<size_t>(units)), c.text);
        EXPECT_TRUE(font.canEncodeUnicode());
    }

    // Japan1 Identity-H: through UniJIS-UCS2-HW-H once it is loaded.
    PDFFont japan(ASAtomNull, type0("Identity-H", "Japan1"));
    const char16_t kanji = u'\u65E5';
    char out[8];
    int r = -1;
    // Loaded CMaps are shared by the whole process, and an earlier test may have loaded this one.
    // Encoding can be expected to fail only while it is absent.
    if (!initFontEncodings().findCMap("UniJIS-UCS2-HW-H")) {
        EXPECT_EQ(japan.encodeUnicode(&kanji, 1, out), 0);
        ASSERT_NE(loadPredefinedCMap(kPoppler, "UniJIS-UCS2-HW-H", &r), nullptr);
    }
    ASSERT_EQ(japan.encodeUnicode(&kanji, 1, out), 2);
    // U+65E5 as the two bytes a UCS2 CMap reads, high byte first. The CID it maps to must be what
    // encodeUnicode wrote, since in Identity-H a code is its CID.
    const uint8_t code[2] = {0x65, 0xE5};
    const uint16_t cid = initFontEncodings().findCMap("UniJIS-UCS2-HW-H")->mapCode(code, 2);
    EXPECT_EQ(((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1])),
              cid);
    // Loading the font's own CMap sets the writing mode from it.
    PDFFont vertical(ASAtomNull, type0("90ms-RKSJ-V", "Japan1"));
    // The font knows the name of its CMap after construction but not the contents; loadCMap
    // fetches them and returns 0 on success. The cmap member is used only after that.
    EXPECT_TRUE(vertical.needsCMap());
    EXPECT_EQ(vertical.loadCMap(kPoppler), 0);
    EXPECT_FALSE(vertical.horizontal);
    // Shift-JIS for a hiragana letter. The lead byte 0x82 makes the code two bytes long, which the
    // CMap has to tell from its codespace ranges.
    const uint8_t sjis[2] = {0x82, 0xA0};
    EXPECT_EQ(vertical.cmap->getCodeLength(sjis, 2), 2);
    EXPECT_NE(vertical.cmap->mapCode(sjis, 2), 0);
}

// A Differences array can amount to a whole code page. The font is then given that code page
// although its base encoding is WinAnsiEncoding.
TEST(PDFFont, CodePageFamilyOfDifferences) {
    TestDoc d;
    FontEncodings& fe = initFontEncodings();
    // A Differences encoding naming every glyph of code page 1251 from 128 on.
    CosObj diffs = CosNewArray(d.cos(), false, 130);
    // One number followed by 128 names: the names take the codes 128 to 255 in turn. Each code
    // therefore needs a name, and .notdef holds the place of those that map to a control
    // character; leaving one out would shift all that follow.
    CosArrayPut(diffs, 0, integer(d.cos(), 128));
    for (int b = 128; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        uint16_t u[2];
        fe.codePageToUnicode(8, &byte, 1, u);
        CosArrayPut(diffs, CosArrayLength(diffs),
                    name(d.cos(), isControlCode(u[0]) ? ".notdef" : fe.glyphNameOfUnicode(u[0])));
    }
    FontDict f(d.cos(), "Type1", "Cyr");
    f.put("Encoding", diffEncoding(d.cos(), "WinAnsiEncoding", diffs));
    PDFFont font(ASAtomNull, f.dict);
    EXPECT_EQ(font.getCJKEncoding(), 8);
    FontDict euro(d.cos(), "TrueType", "Mac");
    // A single changed code does not make another code page. Euro at 219 is reported by
    // hasMacRomanEuro, and getCJKEncoding stays 0.
    euro.put("Encoding", diffEncoding(d.cos(), "MacRomanEncoding", mixed(d.cos(), {219, "Euro"})));
    PDFFont e(ASAtomNull, euro.dict);
    EXPECT_TRUE(e.hasMacRomanEuro());
    EXPECT_EQ(e.getCJKEncoding(), 0);
}

// Ordering, lookup and copying of the fonts in a set.
TEST(PDFFontSet, SortsAndFindsFonts) {
    TestDoc d;
    // The argument is no upper limit: four fonts are added below.
    PDFFontSet set(2);
    auto add = [&](const char* base, bool embedded) {
        FontDict f(d.cos(), "Type1", base);
        if (embedded)
            CosDictPutKeyString(f.descriptor(), "FontFile",
                                stream(d.cos(), std::string(40, 'x'), dict(d.cos())));
        // Adopted hands the new font over to the set, so the test does not delete it.
        set.addFont(new PDFFont(ASAtomNull, f.dict), PDFFontSet::FontEntry::Adopted);
    };
    add("ABCDEF+Helvetica", true);
    add("Helvetica", true);
    add("Arial", false);
    set.addFont(new PDFFont(ASAtomNull, FontDict(d.cos(), "Type1").dict),
                PDFFontSet::FontEntry::Adopted);
    // The order ignores the subset tag at first: ABCDEF+Helvetica sorts with Helvetica and after
    // it, whereas comparing the plain strings would put it before Arial. A font without a name
    // comes first, so code that walks the set must allow for a null baseName.
    set.sort();
    ASSERT_EQ(set.count(), 4);
    EXPECT_EQ(set.font(0)->baseName, nullptr);
    EXPECT_STREQ(set.font(1)->baseName.get(), "Arial");
    EXPECT_STREQ(set.font(2)->baseName.get(), "Helvetica");
    EXPECT_STREQ(set.font(3)->baseName.get(), "ABCDEF+Helvetica");
    // The lookup compares the full name and therefore finds the untagged font, not the subset of
    // it.
    EXPECT_EQ(set.findByBaseName("Helvetica"), set.font(2));
    EXPECT_EQ(set.findByBaseName("Nope"), nullptr);
    // A copy has its own name and flags and leaves the font in the set in place.
    PDFFont copy(*set.font(3));
    EXPECT_STREQ(copy.baseName.get(), "ABCDEF+Helvetica");
    EXPECT_TRUE(copy.embedded);
}

// Looks for the font and CMap folders around a base folder, and for CMaps in the default folder
// when there are none nearby.
TEST(PDFFontSet, FindsResourceFolders) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "App" / "Resource" / "Font");
    std::filesystem::create_directories(dir / "App" / "Plugins");
    std::string fonts, cmaps;
    // The default folder holds for the whole process. It is kept here and put back below, because
    // the second lookup, and whatever runs later, relies on the usual one.
    const std::string saved = defaultCMapFolder();
    setDefaultCMapFolder((dir / "none").string());
    // The base is given with a trailing separator here and without one in the next lookup.
    // Resource is a sibling of Plugins, so the search goes one level up from the base, and a stray
    // separator must not count as a level.
    findFontResourceFolders((dir / "App" / "Plugins").string().append("/").c_str(), fonts, cmaps);
    EXPECT_EQ(fonts, (dir / "App" / "Resource" / "Font").string());
    EXPECT_EQ(cmaps, "");
    setDefaultCMapFolder(saved);
    findFontResourceFolders((dir / "App" / "Plugins").string().c_str(), fonts, cmaps);
    EXPECT_EQ(cmaps, kPoppler);
    std::filesystem::create_directories(dir / "Solo" / "CMap");
    // A CMap folder directly inside the base takes precedence over the default folder.
    findFontResourceFolders((dir / "Solo").string().c_str(), fonts, cmaps);
    EXPECT_EQ(cmaps, (dir / "Solo" / "CMap").string());
    // A base of any length needs no buffer.
    findFontResourceFolders(std::string(5000, 'a').c_str(), fonts, cmaps);
    EXPECT_EQ(fonts, "");
}

// Fonts of PDFs made by Ghostscript and cairo against pdffonts and pdfminer.
TEST(PDFFont, GhostscriptAndCairoFontsAgreeWithPdffontsAndPdfminer) {
    fptest::TempDir dir;
    // One line of text per font: four fonts that get embedded, a Type 3 font defined here and the
    // standard Helvetica. The Type 3 font has two glyphs of different width, a box of 750 and a
    // bar of 300, so a mix-up of codes shows in the widths.
    fptest::writeFile(dir / "t.ps", R"(%!PS
/T3 10 dict dup begin
  /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 750 750] def
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /box put Encoding 66 /bar put
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
  /BuildGlyph { exch pop /box eq { 750 0 0 0 750 750 setcachedevice 0 0 750 750 rectfill }
                { 300 0 0 0 300 750 setcachedevice 0 0 300 750 rectfill } ifelse } def
end definefont pop
/NimbusSans-Regular findfont 12 scalefont setfont 72 700 moveto (Hello World) show
/NimbusRoman-Bold findfont 12 scalefont setfont 72 680 moveto (Bold text) show
/DejaVuSans findfont 12 scalefont setfont 72 660 moveto (DejaVu text) show
/C059-Italic findfont 12 scalefont setfont 72 640 moveto (Century) show
/T3 findfont 12 scalefont setfont 72 620 moveto (ABBA) show
/Helvetica findfont 12 scalefont setfont 72 600 moveto (Standard) show
showpage
)");
    const std::string gsPdf = (dir / "gs.pdf").string(), cairoPdf = (dir / "cairo.pdf").string(),
                      noEmbed = (dir / "noembed.pdf").string();
    ASSERT_EQ(
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sFONTPATH=/usr/share/fonts/truetype/dejavu", "-sOutputFile=" + gsPdf,
                            (dir / "t.ps").string()})
            .exitCode,
        0);
    // The second file is the first one written again by cairo, which gives the same text with font
    // dictionaries from another producer.
    ASSERT_EQ(fptest::runProgram({"pdftocairo", "-pdf", gsPdf, cairoPdf}).exitCode, 0);
    // The third file turns off embedding of all fonts, so that fonts without a program are covered
    // too.
    ASSERT_EQ(
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-dEmbedAllFonts=false", "-sFONTPATH=/usr/share/fonts/truetype/dejavu",
                            "-sOutputFile=" + noEmbed, (dir / "t.ps").string()})
            .exitCode,
        0);
    // Prints object number, code and width for the 256 codes of each font. char_width answers in
    // units of text space, hence the factor 1000 to match the widths of PDFFont.
    const char* widthsScript = R"(
import sys
from pdfminer.pdfparser import PDFParser
from pdfminer.pdfdocument import PDFDocument
from pdfminer.pdfpage import PDFPage
from pdfminer.pdfinterp import PDFResourceManager
from pdfminer.pdftypes import resolve1
with open(sys.argv[1], 'rb') as f:
    doc = PDFDocument(PDFParser(f))
    rm = PDFResourceManager()
    for page in PDFPage.create_pages(doc):
        fonts = resolve1(resolve1(page.resources).get('Font', {}))
        for name, ref in fonts.items():
            fontDict = resolve1(ref)
            font = rm.get_font(ref.objid, fontDict)
            for code in range(256):
                print(ref.objid, code, round(font.char_width(code) * 1000, 3))
)";
    int checkedFonts = 0;
    for (const std::string& file : {gsPdf, cairoPdf, noEmbed}) {
        SCOPED_TRACE(file);
        auto pf = fptest::runProgram({"pdffonts", file});
        ASSERT_EQ(pf.exitCode, 0);
        // name type... emb sub uni objectID gen, read from the right.
        std::map<int, std::vector<std::string>> listed;
        std::istringstream lines(pf.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream ws(line);
            std::vector<std::string> w;
            std::string x;
            while (ws >> x)
                w.push_back(x);
            // Columns are counted from the right because the type can be several words. The fifth
            // from the end is the embedded column; requiring yes or no there drops the header and
            // the ruler line. The second from the end is the object number, the key shared by all
            // three sources.
            if (w.size() >= 7 && (w[w.size() - 5] == "yes" || w[w.size() - 5] == "no"))
                listed[std::stoi(w[w.size() - 2])] = w;
        }
        auto mw = fptest::runProgram({fptest::python3(), "-c", widthsScript, file});
        ASSERT_EQ(mw.exitCode, 0) << mw.out.substr(0, 1000);
        std::map<int, std::map<int, double>> pdfminerWidths;
        std::istringstream win(mw.out);
        int obj, code;
        double width;
        while (win >> obj >> code >> width)
            pdfminerWidths[obj][code] = width;

        // Declared before the set, so it is destroyed after it and the fonts never outlive their
        // document.
        TestDoc doc{std::filesystem::path(file)};
        PDFFontSet set(4);
        PDPage page = PDDocAcquirePage(doc.pd(), 0);
        ASSERT_TRUE(set.readPage(page, {.recordUse = true}));
        PDPageRelease(page);
        // A font missed or listed twice would go unnoticed in the loop below, which runs over the
        // set and not over the list.
        ASSERT_EQ(static_cast<size_t>(set.count()), listed.size());
        for (int i = 0; i < set.count(); ++i) {
            PDFFont* f = set.font(i);
            const int id = CosObjGetID(f->object());
            // pdffonts prints [none] for a font without a name, so the same text is used for the
            // comparison.
            const std::string baseName = f->baseName ? f->baseName.get() : "[none]";
            SCOPED_TRACE(baseName);
            ASSERT_TRUE(listed.count(id));
            const auto& w = listed[id];
            const std::string type =
                w.size() >= 8 ? w[w.size() - 7] + " " + w[w.size() - 6] : w[w.size() - 6];
            EXPECT_EQ(f->embedded, w[w.size() - 5] == "yes");
            EXPECT_EQ(f->isSubset(), w[w.size() - 4] == "yes");
            EXPECT_EQ(baseName, w[0]);
            if (type.find("Type 3") != std::string::npos) {
                EXPECT_TRUE(f->isType3());
            } else if (type.find("TrueType") != std::string::npos) {
                EXPECT_TRUE(f->isTrueTypeBased());
            } else if (type.find("Type 1") != std::string::npos) {
                EXPECT_TRUE(f->isType1Based());
            }
            EXPECT_EQ(f->isStandardFont(), baseName == "Helvetica");
            // Widths: pdfminer answers codes outside FirstChar..LastChar with its own default.
            CosObj fc = pdfDictGet(f->object(), "FirstChar"),
                   lc = pdfDictGet(f->object(), "LastChar");
            // Without integer bounds the range becomes 0..-1 and the loop does not run; such fonts
            // are compared by their other properties alone.
            const int first = CosObjGetType(fc) == CosInteger ? CosIntegerValue(fc) : 0;
            const int last = CosObjGetType(lc) == CosInteger ? CosIntegerValue(lc) : -1;
            for (int c = first; c <= last && c < 256; ++c)
                EXPECT_NEAR(f->widths[c], pdfminerWidths[id][c], 0.01) << c;
            ++checkedFonts;
        }
    }
    // Makes sure that the three files really supplied fonts to compare.
    EXPECT_GE(checkedFonts, 15);
}
