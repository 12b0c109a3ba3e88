// The separation writer puts a page on one plate: judged by Ghostscript's tiffsep plates of the
// page before and after, and by the operators it writes.
#include "pdf/content/pdf_sep_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/content/support/abbreviated_images.h"
#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/color_math.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using contenttest::inkDifference;
using contenttest::sumPlates;
using Plates = contenttest::InkPlates;

namespace {

// Gray, CMYK, a spot colour, text, an inline and an XObject gray image, a gray shading and a
// form with resources of its own, side by side.
const char* const kPlatePage =
    "0.25 g 10 10 60 60 re f 0 0 0 0.4 k 80 10 60 60 re f 0.5 0.5 0 0.2 k 150 10 60 60 re f "
    "/CS0 cs 0.6 scn 220 10 60 60 re f /DeviceCMYK cs 0 0 0 0.3 scn 290 10 60 60 re f "
    "BT /F1 30 Tf 0.5 g 20 100 Td (Gray) Tj ET "
    "q 60 0 0 40 20 200 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x10\x50\x90\xd0\xff\xc0\x80\x01 EI Q "
    "q 60 0 0 40 100 200 cm /Im0 Do Q q 200 200 80 80 re W n /Sh0 sh Q "
    "q 1 0 0 1 300 200 cm /Fm1 Do Q";

// Enters what kPlatePage names: CS0, F1, Im0, Sh0 and Fm1. The names must match the content
// string, or a piece of the page goes unpainted before and after alike and the comparison no
// longer covers it. CS0 and CS1 share the ink Spot1, so one spot plate collects the paint of the
// page and of its nested form.
void addPlateResources(ContentPage& page) {
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    page.addHelvetica("F1");
    // The length is given because the first sample is a NUL, at which a plain C string would end.
    // Eight bytes are 4 by 2 pixels of one 8-bit component.
    page.addGrayImage("Im0", 4, 2, std::string("\x00\x40\x80\xc0\xff\x20\x60\xa0", 8));
    CosObj sh = CosNewDict(doc, true, 4);
    CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
    CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceGray"));
    // The axis of this axial shading runs in x from 200 to 280, the width of the clip rectangle
    // "200 200 80 80 re" in the content, so the whole ramp shows within the clip.
    CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {200, 0, 280, 0}));
    CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(doc, {1}, {0.2}));
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh);
    // Fm1 gets resources of its own, and CS1 is entered there and not on the page. A conversion
    // that handled the page's resources alone would leave this form's gray and spot paint on their
    // old plates, which the plate checks below would show.
    CosObj res = CosNewDict(doc, false, 1);
    CosObj cs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(cs, "CS1", contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    CosDictPutKeyString(res, "ColorSpace", cs);
    page.addForm("Fm1", "0.3 g 0 0 50 50 re f /CS1 cs 0.4 scn 50 0 50 50 re f", res);
}

} // namespace

// Measures the page's plates, lets makePageForm build a form of the page, makes that form the
// whole page content and measures again. The form is also asked for its ink data, so both the
// drawing and the dictionary entries are checked.
TEST(PDFSepWriter, SeparationModePutsBlackAndSpotOnTheTargetPlate) {
    fptest::TempDir dir;
    ContentPage page(kPlatePage);
    addPlateResources(page);
    page.save(dir / "before.pdf");
    const Plates before = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b");
    // Without ink on both plates the later sum would prove little, and the test would no longer
    // cover the merging of black with a spot colour. The check stops the test early if the sample
    // page or its rendering changes.
    ASSERT_TRUE(before.count("Black") && before.count("Spot1"));

    CosDoc doc = page.cos();
    // Two names are at work here: Sep0 is the resource name that appears in the written operators,
    // Spot9 is the colorant and so the name of the plate. The array {0, 0, 1, 0} is its CMYK
    // equivalent, which is why cmyk[2] is expected to be 1 further down.
    PDFCSpace target(ASAtomFromString("Sep0"),
                     contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
    PDFSepWriter writer(dir.path().c_str(), &target);
    // The form is returned, not entered anywhere: the page draws it only after the test puts it
    // under PF and replaces the content. A result that is no stream means failure, and errorText
    // then holds the reason.
    CosObj form = writer.makePageForm(page.page());
    ASSERT_EQ(CosObjGetType(form), CosStream) << writer.errorText();
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosStreamDict(form), "KRVS_Sep")), CosArray);
    EXPECT_TRUE(PDFSepWriter::hasPaintingOperator(form));
    // The ink's name and CMYK values are read back from the form alone, without the writer or the
    // target. The buffer's size is passed along with it, and the name comes back as a terminated
    // string, as the comparison needs.
    char ink[64];
    double cmyk[4];
    EXPECT_TRUE(PDFSepWriter::getSeparationInfo(form, ink, sizeof ink, cmyk));
    EXPECT_STREQ(ink, "Spot9");
    EXPECT_DOUBLE_EQ(cmyk[2], 1.0);

    // The old content is replaced, not added to. If it stayed, its black and Spot1 paint would be
    // drawn beside the form, and the plates that must be empty would carry ink.
    CosDictPutKeyString(page.category("XObject"), "PF", form);
    page.setContent("/PF Do");
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "a");
    // The lookups by at() below throw on a missing key, so the plate's presence is asserted first.
    // The tolerance of 1 leaves room for rounding when a gray level is turned into a tint.
    ASSERT_TRUE(after.count("Spot9"));
    // The target plate carries the original's black and its spot ink; nothing else is inked.
    EXPECT_LE(inkDifference(after.at("Spot9"), sumPlates(before, {"Black", "Spot1"})), 1);
    for (const char* other : {"Cyan", "Magenta", "Yellow", "Black", "Spot1"}) {
        auto it = after.find(other);
        // A plate that was not produced counts as empty. Otherwise the largest value of the plate
        // is taken, so a single inked pixel is enough to fail.
        const int left =
            it == after.end() ? 0 : *std::max_element(it->second.begin(), it->second.end());
        EXPECT_EQ(left, 0) << other;
    }
    // The page itself is as it was.
    const Plates page1 = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b2");
    EXPECT_EQ(page1, before);
}

// Converts one small form per case and looks for the expected operators in its decoded content.
// The search is for a part of the text, since the writer also emits operators of its own and the
// rectangle that follows.
TEST(PDFSepWriter, OperatorsOfBothModes) {
    struct Case {
        const char* name;
        bool separation;
        const char* content;
        const char* written;
    };
    // A tint counts ink and a gray value counts light, so each is 1 minus the other: 0.25 g
    // becomes tint 0.75, and tint 0.3 becomes 0.7 g. For CMYK the black component alone counts:
    // 0.1 0.2 0.3 0.4 k gives 1 - 0.4 = 0.6 g. Selecting DeviceCMYK sets its initial colour, 0 0 0
    // 1, hence the tint of 1.
    const Case cases[] = {
        {"gray fill", true, "0.25 g", "/Sep0 cs 0.75 scn"},
        {"CMYK black", true, "0 0 0 0.4 k", "/Sep0 cs 0.4 scn"},
        // The gray value of red, not its red channel.
        {"RGB red", true, "1 0 0 rg", "/Sep0 cs 0.7 scn"},
        {"neutral RGB", true, "0.2 0.2 0.2 RG", "/Sep0 CS 0.8 SCN"},
        {"CMYK space selected", true, "/DeviceCMYK cs", "/Sep0 cs 1 scn"},
        {"spot tint in gray", false, "/CS0 cs 0.3 scn", "0.7 g"},
        {"CMYK in gray", false, "0.1 0.2 0.3 0.4 k", "0.6 g"},
        {"untouched operator", true, "2 w", "2 w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(std::string(c.content) + " 0 0 10 10 re f");
        CosDoc doc = page.cos();
        CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                            contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
        PDFCSpace target(ASAtomFromString("Sep0"),
                         contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
        fptest::TempDir dir;
        // The target chooses the mode: with a colour space the writer puts colours on that plate,
        // with a null pointer it writes them as gray. The target lives outside the writer and must
        // stay alive while the writer uses it.
        PDFSepWriter writer(dir.path().c_str(), c.separation ? &target : nullptr);
        CosObj res = CosNewDict(doc, false, 1);
        // The form shares the page's ColorSpace dictionary and does not get a copy, so CS0
        // resolves in the form to the same object as on the page.
        CosDictPutKeyString(res, "ColorSpace", page.category("ColorSpace"));
        CosObj form = page.addForm("Fm0", std::string(c.content) + " 0 0 10 10 re f", res);
        PDFXObject x(ASAtomFromString("Fm0"), form);
        // The wrapper is told which dictionary holds the form. The result is then fetched from
        // that dictionary under the same name, not through the variable form, because that entry
        // is what a page drawing Fm0 would use.
        x.addParent(page.category("XObject"));
        ASSERT_TRUE(writer.convertToSeparation(x));
        CosObj converted = CosDictGetKeyString(page.category("XObject"), "Fm0");
        const std::string text = costest::streamData(converted);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        // Short content is stored without a filter.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosStreamDict(converted), "Filter")), CosNull);
    }
}

// Three rectangles lie side by side without overlap: tint 0.3, black 0.4 and tint 0.8. In gray
// mode they become 0.7 g, 0.6 g and 0.2 g, which give the same amounts of ink on Black. Since no
// two overlap, adding the old plates pixel by pixel gives the expected plate.
TEST(PDFSepWriter, GrayModePutsTheSpotOnTheBlackPlate) {
    fptest::TempDir dir;
    ContentPage page("/Fm0 Do");
    CosDoc doc = page.cos();
    CosObj res = CosNewDict(doc, false, 1);
    CosObj cs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(cs, "CS0", contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    CosDictPutKeyString(res, "ColorSpace", cs);
    CosObj form = page.addForm("Fm0",
                               "/CS0 cs 0.3 scn 10 10 60 60 re f 0 0 0 0.4 k 80 10 60 60 re f "
                               "/CS0 cs 0.8 scn 150 10 60 60 re f",
                               res, "0 0 300 300");
    // This must be saved and rendered before convertToSeparation, which changes the document in
    // place. Rendered later, both measurements would show the converted form.
    page.save(dir / "before.pdf");
    const Plates before = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b");
    PDFSepWriter writer(dir.path().c_str(), nullptr);
    PDFXObject x(ASAtomFromString("Fm0"), form);
    x.addParent(page.category("XObject"));
    ASSERT_TRUE(writer.convertToSeparation(x));
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "a");
    // Here the sum of the two old plates is expected on Black, while the separation test expects
    // it on the target's plate. The measure and the tolerance are the same.
    EXPECT_LE(inkDifference(after.at("Black"), sumPlates(before, {"Black", "Spot1"})), 1);
    // The plate must be gone, not just empty: unlike the separation test, this one does not accept
    // a Spot1 plate without ink.
    EXPECT_EQ(after.count("Spot1"), 0u);
}

// Checks which content counts as painting. Strokes, inline images and Do count; setting a colour,
// changing the matrix or saving and restoring the state does not, since these leave no mark by
// themselves.
TEST(PDFSepWriter, PaintingTest) {
    using namespace std::string_literals;
    // The content is a std::string because some cases hold NUL bytes, which a const char* would
    // cut off at the first one.
    struct Case {
        std::string content;
        bool paints;
    };
    // The s suffix keeps the bytes after an embedded NUL. The blank after each \0 that comes
    // before a number matters to the compiler too: without it the next octal digits would join the
    // escape, so "\040" would be a space and not a NUL followed by 40.
    const Case cases[] = {{"q Q", false},
                          {"0 g", false},
                          {"q 1 0 0 1 0 0 cm Q", false},
                          {"0 0 m 1 1 l S", true},
                          {"BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI", true},
                          // An image cut short still is the painting operator it starts with.
                          {"BI /W 4 /H 4 /BPC 8 /CS /G ID \x80\x80", true},
                          // Operator names inside strings and comments paint nothing.
                          {"(f S B Do) 0 g % f S Tj\n", false},
                          {"/Im0 Do", true},
                          {"q\0\0 40000 0 0 1 0 0 cm\0\0 Q"s, false},
                          {"\0\0 50000 0 m\0 1 1 l\0\0 S"s, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The page's own content is empty and the form is passed directly, so the answer comes
        // from the form's content and from nothing the page draws.
        ContentPage page("");
        CosObj form = page.addForm("Fm0", c.content);
        EXPECT_EQ(PDFSepWriter::hasPaintingOperator(form), c.paints);
    }
}

// NUL is a blank to the host's lexer: a page padded with NUL, numbers beyond 16.16 after the
// padding among them, is written as the same page padded with spaces, in both modes.
TEST(PDFSepWriter, NulPaddedContentIsWrittenAsBlankPadded) {
    using namespace std::string_literals;
    // Here too the content needs a std::string for its NUL bytes. The tail holds none, so a plain
    // C string is enough.
    struct Case {
        std::string content;
        const char* tail; // how the written content ends
    };
    // A signed 16.16 number ends just below 32768, so 40000, -50000 and 70000 lie beyond it. They
    // stand after or near the padding to exercise the blank skipping together with the reading of
    // large numbers. The second case also begins and ends with NUL, and the third ends with NUL
    // inside a comment.
    const Case cases[] = {
        {"0.5 g\0\0 40000 0 0 1 0 0 cm 0 0 m\0\0 -50000 10 l S\0 0 0 0 1 k 0 0 5 5 re f"s,
         "0 0 5 5 re\nf\n"},
        {"\0\0\0 40000.25 -50000 m 10 10 l S\0\0 0.25 G 1 1 m 2 2 l S\0\0"s, "2 2 l\nS\n"},
        {"q\0 0.0123456 0.987654321 0 0 0 rg\0\0 70000 0 0 1 0 0 cm Q 0 0 1 1 re f % c\0\0"s,
         "0 0 1 1 re\nf\n"},
    };
    for (const bool separation : {true, false}) {
        for (const Case& c : cases) {
            const std::string& nul = c.content;
            // Replacing each NUL by one space keeps the length and the position of every other
            // byte, so the two inputs differ in nothing but the kind of blank.
            std::string blank = nul;
            std::replace(blank.begin(), blank.end(), '\0', ' ');
            SCOPED_TRACE(blank + (separation ? " (separation)" : " (gray)"));
            std::string written[2];
            // Each run has its own directory, page and writer. State left by the first run, such
            // as names already taken in the resources, therefore can't make the second result
            // differ or hide a difference.
            for (int i = 0; i < 2; ++i) {
                fptest::TempDir dir;
                ContentPage page(i == 0 ? nul : blank);
                PDFCSpace target(ASAtomFromString("Sep0"),
                                 contenttest::separationSpace(page.cos(), "Spot9", {0, 0, 1, 0}));
                PDFSepWriter writer(dir.path().c_str(), separation ? &target : nullptr);
                CosObj form = writer.makePageForm(page.page());
                ASSERT_EQ(CosObjGetType(form), CosStream) << writer.errorText();
                written[i] = costest::streamData(form);
            }
            // Equality alone would also hold if both runs stopped early at the same place, for
            // instance at the large number. The tail check that follows makes sure the content was
            // written to its last operator.
            EXPECT_EQ(written[0], written[1]);
            // The size is compared first because size() - tail.size() is unsigned. With a shorter
            // text it would wrap to a huge offset, and compare would throw instead of letting the
            // expectation fail.
            const std::string tail = c.tail;
            EXPECT_TRUE(written[1].size() >= tail.size() &&
                        written[1].compare(written[1].size() - tail.size(), tail.size(), tail) == 0)
                << written[1];
        }
    }
}

// An Indexed table shorter than its entries fails the resources pass before a byte past it is
// read; a whole one becomes a table of tints over the target.
TEST(PDFSepWriter, IndexedTablesAreReadWithinTheirBytes) {
    // The two runs differ in the length of the table only. The whole table must be converted, the
    // short one must make the conversion return false.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "short");
        ContentPage page("");
        CosDoc doc = page.cos();
        CosObj indexed = CosNewArray(doc, false, 4);
        CosArrayInsert(indexed, 0, costest::name(doc, "Indexed"));
        CosArrayInsert(indexed, 1, costest::name(doc, "DeviceRGB"));
        // This is the highest index, not the number of entries: 2 means three entries, and over
        // DeviceRGB that takes 3 * 3 = 9 bytes. The short table has 4, which cover entry 0 and one
        // byte of entry 1.
        CosArrayInsert(indexed, 2, costest::integer(doc, 2));
        const std::string table = whole ? std::string("\xff\x00\x00\x00\x00\x00\xff\xff\xff", 9)
                                        : std::string("\xff\x00\x00\x00", 4);
        CosArrayInsert(indexed, 3, CosNewString(doc, false, table.data(), table.size()));
        CosObj res = CosNewDict(doc, false, 1);
        CosObj cs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(cs, "CS0", indexed);
        CosDictPutKeyString(res, "ColorSpace", cs);
        PDFCSpace target(ASAtomFromString("Sep0"),
                         contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
        fptest::TempDir dir;
        PDFSepWriter writer(dir.path().c_str(), &target);
        // The resources are converted directly, without any content. The new space is then read
        // from cs under the old name CS0, so the entry itself must have been updated.
        EXPECT_EQ(writer.convertResourcesToSeparation(doc, res), whole);
        if (!whole)
            continue;
        PDFCSpace converted(ASAtomFromString("CS0"), CosDictGetKeyString(cs, "CS0"));
        // getLookup is given no buffer size, so the array has to be large enough beforehand. It
        // returns 3 here, which is one byte for each of the three entries: the new base has a
        // single component, where the old table had three.
        ASUns8 lookup[8192 + 16];
        ASSERT_EQ(converted.getLookup(lookup), 3);
        // Red: gray 0.3 (77 of 255), tint 178; black: full tint; white: none.
        EXPECT_EQ(lookup[0], 178);
        // The tint is 255 minus the gray value, so RGB black, gray 0, gives 255 and white, gray
        // 255, gives 0.
        EXPECT_EQ(lookup[1], 255);
        EXPECT_EQ(lookup[2], 0);
    }
}

// A form's inline image is judged as the page's walk judges it (a form the page does not draw
// is met by the writer first): one in a space that names no resource, also as an Indexed base,
// is refused by name and the form stays as it was; one in a space of the form's resources is
// written so that mutool draws the page with the messages it had.
TEST(PDFSepWriter, AnInlineImageInASpaceOfNoResourceIsRefusedByName) {
    // A case with a refusal must fail with exactly that text and leave the form alone. A case
    // without one must convert and still draw as before.
    struct Case {
        const char* name;
        const char* space;
        const char* refusal; // null: converted
    };
    // In the second case the array itself is well formed: highest index 1 and a two-byte table.
    // Only its base name leads nowhere, so the writer has to resolve the base as well as the outer
    // space. The third case uses the same content with a name that does resolve.
    const Case cases[] = {
        {"a name of no resource", "/Nope", "BI (ColorSpace Resource /Nope missing)"},
        {"Indexed of a base of no resource", "[/I /Nope 1 <00ff>]",
         "BI (an image in an Indexed space over no base it may have)"},
        {"a name of a resource", "/CS0", nullptr},
    };
    for (const bool separation : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (separation ? ", separation mode" : ", gray mode"));
            ContentPage page("/Fm0 Do");
            CosDoc doc = page.cos();
            CosObj res = CosNewDict(doc, false, 1);
            CosObj cs = CosNewDict(doc, false, 1);
            CosDictPutKeyString(cs, "CS0",
                                contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
            CosDictPutKeyString(res, "ColorSpace", cs);
            // The image is 2 by 2 pixels of one byte, so its four samples suit each of the three
            // spaces. The values 0 and 1 stay within the Indexed case's highest index. The length
            // is given because every second sample is a NUL.
            const std::string content =
                std::string("q 100 0 0 100 20 20 cm BI /W 2 /H 2 /BPC 8 /CS ") + c.space + " ID " +
                std::string("\x01\x00\x01\x00", 4) + " EI Q";
            CosObj form = page.addForm("Fm0", content, res, "0 0 300 300");
            fptest::TempDir dir;
            page.save(dir / "before.pdf");
            // The messages are collected before the conversion, from a file saved at that point,
            // so they describe the original form. They serve as proof of the broken name in the
            // refused cases and as the yardstick in the converted one.
            const auto before = fptest::runProgram(
                {"mutool", "draw", "-q", "-o", "/dev/null", (dir / "before.pdf").string()});
            PDFCSpace target(ASAtomFromString("Sep0"),
                             contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
            PDFSepWriter writer(dir.path().c_str(), separation ? &target : nullptr);
            PDFXObject x(ASAtomFromString("Fm0"), form);
            x.addParent(page.category("XObject"));
            if (c.refusal) {
                // Confirms that an independent reader also fails to find the space. The refusal
                // then concerns content that is really broken, not something the writer alone
                // doesn't accept.
                EXPECT_NE(before.out.find("unknown colorspace"), std::string::npos) << before.out;
                EXPECT_FALSE(writer.convertToSeparation(x));
                EXPECT_STREQ(writer.errorText(), c.refusal);
                // The form is fetched again through its parent dictionary and compared byte for
                // byte. A refusal must not leave a half-written stream behind, nor one with the
                // operators before the image already converted.
                CosObj kept = CosDictGetKeyString(page.category("XObject"), "Fm0");
                EXPECT_EQ(costest::streamData(kept), content);
                continue;
            }
            ASSERT_TRUE(writer.convertToSeparation(x)) << writer.errorText();
            page.save(dir / "after.pdf");
            EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
            const auto after = fptest::runProgram(
                {"mutool", "draw", "-q", "-o", "/dev/null", (dir / "after.pdf").string()});
            // The output is compared with the earlier output and not with an empty string, so a
            // message that the page already caused does not fail the test, while a new or a lost
            // one does.
            EXPECT_EQ(after.out, before.out);
        }
    }
}

// A spot plate's transfer functions go into type 5 halftones of the page form, entered under
// the ExtGStates' names; process plates and pages without transfer keep theirs.
TEST(PDFSepWriter, MovesTransferFunctionsOfSpotPlatesIntoHalftones) {
    struct Case {
        const char* name;
        const char* ink;
        bool withTransfer;
        bool moved;
    };
    // The transfer function and the kind of ink are varied one at a time from the first case. The
    // move needs both: a function to move and an ink that is not one of the process colours.
    const Case cases[] = {
        {"spot plate with a transfer function", "Spot9", true, true},
        {"process plate", "Magenta", true, false},
        {"no transfer function", "Spot9", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage page("/GS0 gs 0.5 g 10 10 60 60 re f");
        CosDoc doc = page.cos();
        CosObj gs = CosNewDict(doc, true, 2);
        // The line width is entered in either case, so GS0 is a valid state with something in it
        // even when there is no transfer function.
        if (c.withTransfer)
            CosDictPutKeyString(gs, "TR", contenttest::exponentialFunction(doc, {0}, {1}));
        CosDictPutKeyString(gs, "LW", costest::integer(doc, 2));
        CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
        // Both inks are given the same CMYK values, so the colorant's name is the only thing that
        // tells the spot plate from the process plate.
        PDFCSpace target(ASAtomFromString("Sep0"),
                         contenttest::separationSpace(doc, c.ink, {0, 0, 1, 0}));
        PDFSepWriter writer(dir.path().c_str(), &target);
        CosObj form = writer.makePageForm(page.page());
        ASSERT_EQ(CosObjGetType(form), CosStream) << writer.errorText();
        // The states are looked up in the form's own resources. The page's dictionary has a GS0 as
        // well, and reading that one would show the unchanged state.
        CosObj states =
            CosDictGetKeyString(CosDictGetKeyString(CosStreamDict(form), "Resources"), "ExtGState");
        CosObj entry = CosDictGetKeyString(states, "GS0");
        CosObj ht = CosDictGetKeyString(entry, "HT");
        // A missing key gives an object that is not a dictionary, so this one line checks both
        // outcomes: a halftone where the function was moved, none elsewhere.
        EXPECT_EQ(CosObjGetType(ht) == CosDict, c.moved);
        if (c.moved) {
            // Type 5 is a collection of halftones by colorant, and its Default entry serves the
            // colorants it does not name. The transfer function has to sit in that inner type 1
            // screen, since the collection itself has no place for one.
            EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(ht, "HalftoneType")), 5);
            CosObj screen = CosDictGetKeyString(ht, "Default");
            EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(screen, "HalftoneType")), 1);
            EXPECT_EQ(CosObjGetType(CosDictGetKeyString(screen, "TransferFunction")), CosDict);
            // The page's own ExtGState stays as it was.
            EXPECT_EQ(CosObjGetType(CosDictGetKeyString(gs, "HT")), CosNull);
        }
        // Once moved, a second run finds the halftone type 5 and changes nothing.
        EXPECT_FALSE(PDFSepWriter::moveTransferToHalftone(form, nullptr));
        // The form is drawn from a saved page in all three cases, so qpdf also checks the
        // structure of the file with the new halftone objects in it.
        CosDictPutKeyString(page.category("XObject"), "PF", form);
        page.setContent("/PF Do");
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    }
}

namespace {

// An 8-bit image XObject of the space entered under the name.
void addImage(ContentPage& page, const char* name, const char* space, int w, int h,
              const std::string& samples, CosObj extra = CosNewNull()) {
    // The space is written as a plain name, so it suits the device spaces, which need no resource
    // entry. The samples must hold w * h * components bytes; nothing here checks that.
    CosDoc doc = page.cos();
    CosObj attrs = CosNewDict(doc, false, 8);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(doc, w));
    CosDictPutKeyString(attrs, "Height", costest::integer(doc, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
    CosDictPutKeyString(attrs, "ColorSpace", costest::name(doc, space));
    // Decode is written only when the caller passes an array. The default argument, a null object,
    // leaves the key out, and the image keeps the normal decoding of its space.
    if (CosObjGetType(extra) == CosArray)
        CosDictPutKeyString(attrs, "Decode", extra);
    CosDictPutKeyString(page.category("XObject"), name, costest::stream(doc, samples, attrs));
}

// Eight pixels of four bytes, 4 by 2. Several have cyan, magenta or yellow beside their black,
// such as 10 20 30 c0. Those parts must vanish in the conversion and c0 alone must reach the
// plate. The length is needed because the data begin with NUL.
const std::string kCmykSamples("\x00\x00\x00\x00\x20\x00\x00\x40\x00\x80\x00\x80\x00\x00\xff"
                               "\xff\x10\x20\x30\xc0\xff\x00\x00\x20\x00\x00\x00\x60\x40\x40"
                               "\x40\xa0",
                               32);
// Eight pixels of three bytes: black, white, the three primaries, a mid gray and two mixed
// colours. A conversion that took one channel for the gray value would give wrong results on the
// primaries at once.
const std::string kRgbSamples("\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80"
                              "\x80\x80\x20\x60\xa0\xc0\x40\x10",
                              24);

// The content with the RGB image replaced by the gray image of its gray values: the page whose
// black plate the target plate must equal.
std::string grayOf(const std::string& rgb) {
    std::string gray;
    // Walks over whole pixels; one or two bytes left at the end are ignored. Pure red gives 0.3 *
    // 255 = 76.5, which rounds to 77. The casts to unsigned char are needed where char is signed,
    // or 0xff would be read as -1.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const double v[3] = {static_cast<unsigned char>(rgb[i]) / 255.0,
                             static_cast<unsigned char>(rgb[i + 1]) / 255.0,
                             static_cast<unsigned char>(rgb[i + 2]) / 255.0};
        gray += static_cast<char>(std::lround(rgbToGray(v) * 255));
    }
    return gray;
}

// The page made one form on the "Spot9" plate and painted through it, saved as "after.pdf".
void paintOnSpot9(ContentPage& page, const fptest::TempDir& dir) {
    // Callers wrap this helper in ASSERT_NO_FATAL_FAILURE. A failed ASSERT in here only returns
    // from the helper, and without the wrapper the caller would go on to render an after.pdf that
    // was never written.
    PDFCSpace target(ASAtomFromString("Sep0"),
                     contenttest::separationSpace(page.cos(), "Spot9", {0, 0, 1, 0}));
    PDFSepWriter writer(dir.path().c_str(), &target);
    // The form has to be made before setContent below, as it is built from the page's present
    // content. In the opposite order it would hold nothing but a call of PF.
    CosObj form = writer.makePageForm(page.page());
    ASSERT_EQ(CosObjGetType(form), CosStream) << writer.errorText();
    CosDictPutKeyString(page.category("XObject"), "PF", form);
    page.setContent("/PF Do");
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
}

} // namespace

TEST(PDFSepWriter, SeparationModePutsProcessImagesOnTheTargetPlate) {
    // CMYK and RGB image XObjects (one with Decode inverted, one of rows repeated), a CMYK
    // inline image and an inline image in a named Indexed CMYK space.
    const std::string content =
        "q 80 0 0 40 10 10 cm /Im1 Do Q q 80 0 0 40 100 10 cm /Im2 Do Q "
        "q 80 0 0 40 190 10 cm /Im3 Do Q q 80 0 0 80 190 100 cm /Im4 Do Q "
        "q 40 0 0 40 10 100 cm BI /W 2 /H 1 /BPC 8 /CS /CMYK ID \x10\x20\x30\x90\x05\x05\x05\x40 "
        "EI Q "
        "q 40 0 0 40 100 100 cm BI /W 3 /H 1 /BPC 8 /CS /CS2 ID \x02\x01\x02 EI Q";
    // Each row of the RGB samples three times over.
    const std::string first = kRgbSamples.substr(0, 12), second = kRgbSamples.substr(12);
    // The two rows of 12 bytes become six, 72 bytes in all, for an image of 4 by 6 pixels. Equal
    // rows following each other test that a row reused from the one before still gives the right
    // tints.
    const std::string repeated = first + first + first + second + second + second;
    // Builds the same page twice under the same names, with the RGB images either as they are or
    // already turned to gray. Im1 and CS2 are the same in both, as their black component reaches
    // the Black plate without any conversion.
    auto build = [&](ContentPage& page, bool asGray) {
        addImage(page, "Im1", "DeviceCMYK", 4, 2, kCmykSamples);
        if (asGray) {
            addImage(page, "Im2", "DeviceGray", 4, 2, grayOf(kRgbSamples));
            // Inverting the gray image equals inverting the three RGB channels, because the gray
            // value is a weighted sum whose weights add up to 1. Red with inverted Decode is cyan,
            // with gray 0.59 + 0.11 = 0.7, and that is 1 - 0.3.
            addImage(page, "Im3", "DeviceGray", 4, 2, grayOf(kRgbSamples),
                     costest::numbers(page.cos(), {1, 0}));
            addImage(page, "Im4", "DeviceGray", 4, 6, grayOf(repeated));
        } else {
            addImage(page, "Im2", "DeviceRGB", 4, 2, kRgbSamples);
            addImage(page, "Im3", "DeviceRGB", 4, 2, kRgbSamples,
                     costest::numbers(page.cos(), {1, 0, 1, 0, 1, 0}));
            addImage(page, "Im4", "DeviceRGB", 4, 6, repeated);
        }
        CosDoc doc = page.cos();
        // The table is a stream here, not a string as in the Indexed test above, and has three
        // entries of four bytes. The inline image's samples 2, 1, 2 pick black c0, pure cyan and
        // black c0, so the middle pixel must leave the target plate empty.
        CosObj indexed = CosNewArray(doc, false, 4);
        CosArrayPut(indexed, 0, costest::name(doc, "Indexed"));
        CosArrayPut(indexed, 1, costest::name(doc, "DeviceCMYK"));
        CosArrayPut(indexed, 2, costest::integer(doc, 2));
        CosArrayPut(indexed, 3,
                    costest::stream(
                        doc, std::string("\x00\x00\x00\x30\xff\x00\x00\x00\x00\x00\x00\xc0", 12),
                        CosNewDict(doc, false, 1)));
        CosDictPutKeyString(page.category("ColorSpace"), "CS2", indexed);
    };
    fptest::TempDir dir;
    ContentPage page(content);
    build(page, false);
    page.save(dir / "before.pdf");
    const Plates before = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b");
    // The inverted RGB image is dark where its samples are light: its gray image is inverted
    // the same way.
    ContentPage reference(content);
    build(reference, true);
    reference.save(dir / "reference.pdf");
    const Plates expected = contenttest::inkPlates(dir / "reference.pdf", 1, dir / "r");

    // The reference page is never converted: its Black plate is the expectation. The page under
    // test is converted only now, after its plates were taken.
    ASSERT_NO_FATAL_FAILURE(paintOnSpot9(page, dir));
    const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "a");
    ASSERT_TRUE(after.count("Spot9"));
    EXPECT_LE(inkDifference(after.at("Spot9"), expected.at("Black")), 2);
    // A small difference is also what two almost empty plates would give. This line makes sure
    // that strong ink was really drawn; the CMYK image has a pixel with full black.
    EXPECT_GT(contenttest::largestInk(after.at("Spot9")), 200);
    for (const char* other : {"Cyan", "Magenta", "Yellow", "Black"}) {
        auto it = after.find(other);
        EXPECT_TRUE(it == after.end() || contenttest::largestInk(it->second) == 0) << other;
    }
    // The page's own images keep their spaces (only the form's resources point elsewhere).
    CosObj im1 = CosDictGetKeyString(page.category("XObject"), "Im1");
    // The form needs an Im1 in another space, while the page's entry must still say DeviceCMYK. If
    // the shared image were changed in place, other users of it would change with it.
    EXPECT_EQ(costest::atomText(CosDictGetKeyString(CosStreamDict(im1), "ColorSpace")),
              "DeviceCMYK");
    EXPECT_TRUE(before.count("Black"));
}

// A gray image with a colour key, drawn at half its pixel size: on the target plate its disc
// is the gray's black and the keyed-out corners stay empty, as on the Black plate before, and
// no image of the page holds a colour key beside the inverted Decode (MuPDF applies the Decode
// to the keyed-out pixels too and then reads past its tint table when it draws the image
// reduced: it crashes or draws what lies beyond); mutool draws the page.
TEST(PDFSepWriter, AKeyedGrayImageKeepsItsKeyOnTheTargetPlate) {
    const int w = 200, h = 150;
    std::string samples;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A disc of radius 60 around (100, 75), since 3600 is 60 squared. Its left half is
            // black and its right half mid gray, so two ink levels can be compared, and the
            // corners are left for the colour key.
            const bool inside = (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 3600;
            samples += static_cast<char>(!inside ? 255 : x < 100 ? 0 : 128);
        }
    fptest::TempDir dir;
    ContentPage page("q 100 0 0 75 50 50 cm /Im1 Do Q");
    addImage(page, "Im1", "DeviceGray", w, h, samples);
    CosDoc doc = page.cos();
    CosObj image = CosDictGetKeyString(page.category("XObject"), "Im1");
    // The key covers the gray values 252 to 255. It removes the corners, which are 255, and leaves
    // the disc's values 0 and 128. If it were kept unchanged while the samples were inverted, it
    // would mask the black half instead.
    CosObj key = CosNewArray(doc, false, 2);
    CosArrayPut(key, 0, costest::integer(doc, 252));
    CosArrayPut(key, 1, costest::integer(doc, 255));
    CosDictPutKeyString(CosStreamDict(image), "Mask", key);
    page.save(dir / "before.pdf");
    // At 72 dpi one point is one pixel, so the 200 by 150 samples fall on 100 by 75 pixels. The
    // plates after the conversion are made at the same resolution, as they are compared pixel by
    // pixel.
    const Plates before = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b", 72);

    ASSERT_NO_FATAL_FAILURE(paintOnSpot9(page, dir));
    // 36 dpi halves the size once more, to a quarter of the samples in each direction, so the
    // reduced drawing is tried at two scales.
    for (const char* dpi : {"72", "36"}) {
        const auto drawn = fptest::runProgram(
            {"mutool", "draw", "-r", dpi, "-o", "/dev/null", (dir / "after.pdf").string()});
        EXPECT_EQ(drawn.exitCode, 0) << dpi << " dpi: " << drawn.out;
    }
    const std::string objects =
        fptest::runProgram({"mutool", "show", (dir / "after.pdf").string(), "grep"}).out;
    std::istringstream lines(objects);
    std::string line;
    // The grep form of mutool's listing puts an object on one line, so finding both keys in a line
    // means that one dictionary holds both. Either key alone is allowed.
    while (std::getline(lines, line))
        EXPECT_FALSE(line.find("/Decode[1 0]") != std::string::npos &&
                     line.find("/Mask[") != std::string::npos)
            << line;
    const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "a", 72);
    ASSERT_TRUE(before.count("Black"));
    ASSERT_TRUE(after.count("Spot9"));
    EXPECT_GT(contenttest::largestInk(after.at("Spot9")), 200);
    EXPECT_LE(inkDifference(after.at("Spot9"), before.at("Black")), 2);
}

namespace {

// Every kind of token the writer passes on or rewrites: comments, numbers in all their forms
// (beyond the host's range too), strings with escapes, hexadecimal strings, arrays, inline
// dictionaries, marked content, the colour operators of each space, a pattern tint, keywords as
// operands, escaped names, and gray, CMYK and mask inline images.
const std::string kRecordedPage = std::string(
    "% a comment\n"
    "q 1 0 0 1 10.125 -20.5 cm 0.333333333 w [3 1.5] 0 d -.5 +3 4. 0 .25 -0 cm\n"
    "0.25 g 0.75 G 1 0 0 rg 0.2 0.4 0.6 RG 0.1 0.2 0.3 0.4 k 0 0 0 1 K\n"
    "/CS0 cs 0.6 scn /CS0 CS 0.3 SCN /DeviceGray cs 0.5 sc /DeviceRGB CS 0.1 0.2 0.3 SC\n"
    "/DeviceCMYK cs 0 0.5 0 0.25 scn /Pattern cs /P0 scn /CSP cs 0.4 /P1 scn\n"
    "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello \\(world\\)\\n\\101) Tj [(A) -120 (B)] TJ\n"
    "<48656C6C6F> Tj 0 -14 TD (x) ' 1 2 (y) \" ET\n"
    "/OC /MC0 BDC /Span << /ActualText (t) /MCID 3 /Flag true /None null >> BDC EMC EMC\n"
    "40000 0 0 1.5 -70000.25 0.000001 cm [true false null] 0 d /Name#20With#23Hash gs\n"
    "q 60 0 0 40 20 200 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x10\x50\x90\xd0\xff\xc0\x80\x01 EI Q\n"
    "q BI /W 2 /H 1 /BPC 8 /CS /CMYK ID \x10\x20\x30\x90\x05\x05\x05\x40 EI Q\n"
    "q BI /IM true /W 8 /H 1 /D [1 0] ID \xaa EI Q\n"
    "0 0 m 10.5 20.25 l 1 2 3 4 5 6 c h S Q 1 0 0 RG 0 0 10 10 re B*\n");

// A page of some 6 MB, so the content buffer spills and flushes several times: runs of
// operators with counters in their numbers, the recorded page now and then.
std::string largeRecordedPage() {
    // The text depends on the loop counter and nothing else. It has to stay exactly as it is,
    // since the sizes and hashes recorded for the large pages were taken from its conversion.
    std::string s;
    for (int i = 0; i < 100000; ++i) {
        const int x = i % 500, y = (i / 500) % 700;
        s += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 10) + ".5 " +
             std::to_string(y + 3) + " l " + std::to_string(x + 2) + " " + std::to_string(y + 7) +
             ".125 l S\n";
        // This is true 250 times in 100000 rounds. It mixes strings, arrays and inline images into
        // the runs of simple operators, so a buffer boundary can fall near them too.
        if (i % 400 == 399)
            s += kRecordedPage;
        switch (i % 8) {
        case 0:
            s += "0." + std::to_string(i % 97) + " g\n";
            break;
        case 1:
            s += "0.1 0.2 0.3 0." + std::to_string(i % 89) + " K\n";
            break;
        case 2:
            s += "0.5 0 " + std::to_string(i % 2) + " rg\n";
            break;
        case 3:
            s += "/CS0 cs 0." + std::to_string(i % 83) + " scn\n";
            break;
        case 4:
            s += "BT /F1 9 Tf (" + std::to_string(i) + ") Tj ET\n";
            break;
        case 5:
            // The counter goes up to 99997 here, so later rounds write matrix numbers beyond the
            // 16.16 range, and earlier ones stay within it.
            s += "q " + std::to_string(i) + " 0 0 1 0 0 cm Q\n";
            break;
        case 6:
            s += "[(a) " + std::to_string(i % 300) + " (b)] TJ\n";
            break;
        default:
            s += "/DeviceGray CS 0." + std::to_string(i % 71) + " SC\n";
            break;
        }
    }
    return s;
}

// The recorded content of the small page in separation and in gray mode.
const char* const kRecordedSeparation = "/go1 gs\n"
                                        "/Sep0 cs 1 scn\n"
                                        "/Sep0 CS 1 SCN\n"
                                        "q\n"
                                        "1 0 0 1 10.125 -20.5 cm\n"
                                        "0.33333333 w\n"
                                        "[ 3 1.5 ] 0 d\n"
                                        "-0.5 3 4. 0 0.25 0 cm\n"
                                        "/Sep0 cs 0.75 scn\n"
                                        "/Sep0 CS 0.25 SCN\n"
                                        "/Sep0 cs 0.7 scn\n"
                                        "/Sep0 CS 0.638 SCN\n"
                                        "/Sep0 cs 0.4 scn\n"
                                        "/Sep0 CS 1 SCN\n"
                                        "/CS0 cs\n"
                                        "0.6 scn\n"
                                        "/CS0 CS\n"
                                        "0.3 SCN\n"
                                        "/Sep0 cs 1 scn\n"
                                        "/Sep0 cs 0.5 scn\n"
                                        "/Sep0 CS 1 SCN\n"
                                        "/Sep0 CS 0.819 SCN\n"
                                        "/Sep0 cs 1 scn\n"
                                        "/Sep0 cs 0.25 scn\n"
                                        "/Pattern cs\n"
                                        "/P0 scn\n"
                                        "/CSP cs\n"
                                        "0.6000061 /P1 scn\n"
                                        "BT\n"
                                        "/F1 12 Tf\n"
                                        "1 0 0 1 72 700 Tm\n"
                                        "(Hello \\(world\\)\\012A) Tj\n"
                                        "[ (A) -120 (B) ] TJ\n"
                                        "<48656C6C6F> Tj\n"
                                        "0 -14 TD\n"
                                        "(x) '\n"
                                        "1 2 (y) \"\n"
                                        "ET\n"
                                        "/OC /MC0 BDC\n"
                                        "/Span << /ActualText (t) /MCID 3 /Flag true\n"
                                        "/None null\n"
                                        ">> BDC\n"
                                        "EMC\n"
                                        "EMC\n"
                                        "40000. 0 0 1.5 -70000.25 0.000001 cm\n"
                                        "[ true\n"
                                        "false\n"
                                        "null\n"
                                        "] 0 d\n"
                                        "/Name#20With#23Hash gs\n"
                                        "q\n"
                                        "60 0 0 40 20 200 cm\n"
                                        "/IIma1 Do\n"
                                        "Q\n"
                                        "q\n"
                                        "/IIma2 Do\n"
                                        "Q\n"
                                        "q\n"
                                        "BI\n"
                                        "/W 8 /H 1\n"
                                        "/BPC 1\n"
                                        "/IM true\n"
                                        "/D [ 1 0 ]\n"
                                        "/F [/ASCII85Decode]\n"
                                        "ID\n"
                                        "WW~>\n"
                                        "EI\n"
                                        "Q\n"
                                        "0 0 m\n"
                                        "10.5 20.25 l\n"
                                        "1 2 3 4 5 6 c\n"
                                        "h\n"
                                        "S\n"
                                        "Q\n"
                                        "/Sep0 CS 0.7 SCN\n"
                                        "0 0 10 10 re\n"
                                        "B*\n";
// Both texts begin by setting black, the initial colour of a page, in the colours of their mode.
// Here CS0 becomes gray: selecting it gives its initial tint 1, so 0 g, and 0.6 scn gives 0.4 g.
// The CMYK inline image stays inline, while separation mode turns it and the gray one into
// XObjects. The pattern tint stays 0.4; in separation mode it is 0.6000061, which is 39322 /
// 65536, the result of 1 - 0.4 in 16.16.
const char* const kRecordedGray = "0 g 0 G\n"
                                  "q\n"
                                  "1 0 0 1 10.125 -20.5 cm\n"
                                  "0.33333333 w\n"
                                  "[ 3 1.5 ] 0 d\n"
                                  "-0.5 3 4. 0 0.25 0 cm\n"
                                  "0.25 g\n"
                                  "0.75 G\n"
                                  "0.3 g\n"
                                  "0.362 G\n"
                                  "0.6 g\n"
                                  "0 G\n"
                                  "0 g\n"
                                  "0.4 g\n"
                                  "0 G\n"
                                  "0.7 G\n"
                                  "0 g\n"
                                  "0.5 g\n"
                                  "0 G\n"
                                  "0.181 G\n"
                                  "0 g\n"
                                  "0.75 g\n"
                                  "/Pattern cs\n"
                                  "/P0 scn\n"
                                  "/CSP cs\n"
                                  "0.4 /P1 scn\n"
                                  "BT\n"
                                  "/F1 12 Tf\n"
                                  "1 0 0 1 72 700 Tm\n"
                                  "(Hello \\(world\\)\\012A) Tj\n"
                                  "[ (A) -120 (B) ] TJ\n"
                                  "<48656C6C6F> Tj\n"
                                  "0 -14 TD\n"
                                  "(x) '\n"
                                  "1 2 (y) \"\n"
                                  "ET\n"
                                  "/OC /MC0 BDC\n"
                                  "/Span << /ActualText (t) /MCID 3 /Flag true\n"
                                  "/None null\n"
                                  ">> BDC\n"
                                  "EMC\n"
                                  "EMC\n"
                                  "40000. 0 0 1.5 -70000.25 0.000001 cm\n"
                                  "[ true\n"
                                  "false\n"
                                  "null\n"
                                  "] 0 d\n"
                                  "/Name#20With#23Hash gs\n"
                                  "q\n"
                                  "60 0 0 40 20 200 cm\n"
                                  "BI\n"
                                  "/W 4 /H 2\n"
                                  "/BPC 8\n"
                                  "/CS /G\n"
                                  "/F [/ASCII85Decode]\n"
                                  "ID\n"
                                  "&5\\J8s1j-c~>\n"
                                  "EI\n"
                                  "Q\n"
                                  "q\n"
                                  "BI\n"
                                  "/W 2 /H 1\n"
                                  "/BPC 8\n"
                                  "/CS /CMYK\n"
                                  "/F [/ASCII85Decode]\n"
                                  "ID\n"
                                  "&0NZg\"U,&p~>\n"
                                  "EI\n"
                                  "Q\n"
                                  "q\n"
                                  "BI\n"
                                  "/W 8 /H 1\n"
                                  "/BPC 1\n"
                                  "/IM true\n"
                                  "/D [ 1 0 ]\n"
                                  "/F [/ASCII85Decode]\n"
                                  "ID\n"
                                  "WW~>\n"
                                  "EI\n"
                                  "Q\n"
                                  "0 0 m\n"
                                  "10.5 20.25 l\n"
                                  "1 2 3 4 5 6 c\n"
                                  "h\n"
                                  "S\n"
                                  "Q\n"
                                  "0.3 G\n"
                                  "0 0 10 10 re\n"
                                  "B*\n";

// 64-bit FNV-1a.
uint64_t fnv1a(const std::string& bytes) {
    // The byte is mixed in before the multiplication, which is what makes this the 1a variant. The
    // product is meant to wrap at 64 bits, which unsigned arithmetic guarantees, and the loop
    // reads unsigned char so that bytes from 0x80 up are not sign-extended.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string deflated(const std::string& data) {
    // compressBound gives the largest size the result can have. compress2 takes size as the room
    // available and sets it to the bytes written, and the string is cut to that length afterwards.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 4);
    out.resize(size);
    return out;
}

} // namespace

// The stored content of representative pages in both modes matches the bytes recorded for
// them (so a faster writer writes the same content), and is stored Flate-encoded at the host's
// level 4.
TEST(PDFSepWriter, StoredContentMatchesTheRecordedBytes) {
    // Small pages are compared as whole texts, so a failure shows the operator that differs. Large
    // ones are compared by length and hash; a null text selects that way.
    struct Case {
        const char* name;
        bool separation;
        bool large;
        const char* text; // the whole decoded content (small pages)
        size_t size;      // its length and hash (large pages)
        uint64_t hash;
    };
    const Case cases[] = {
        {"separation", true, false, kRecordedSeparation, 0, 0},
        {"gray", false, false, kRecordedGray, 0, 0},
        {"separation, large", true, true, nullptr, 5933876u, 1400083871251663184ull},
        {"gray, large", false, true, nullptr, 5158803u, 11366322994359969306ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage page(c.large ? largeRecordedPage() : kRecordedPage);
        CosDoc doc = page.cos();
        CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                            contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
        // CSP is a Pattern space over DeviceGray, for patterns that bring no colour of their own.
        // That is why "0.4 /P1 scn" in the content has a tint before the pattern's name, and why
        // the tint must be converted.
        CosObj patternSpace = CosNewArray(doc, false, 2);
        CosArrayInsert(patternSpace, 0, costest::name(doc, "Pattern"));
        CosArrayInsert(patternSpace, 1, costest::name(doc, "DeviceGray"));
        CosDictPutKeyString(page.category("ColorSpace"), "CSP", patternSpace);
        page.addHelvetica("F1");
        PDFCSpace target(ASAtomFromString("Sep0"),
                         contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
        PDFSepWriter writer(dir.path().c_str(), c.separation ? &target : nullptr);
        CosObj form = writer.makePageForm(page.page());
        ASSERT_EQ(CosObjGetType(form), CosStream) << writer.errorText();
        const std::string text = costest::streamData(form);
        if (c.text)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_EQ(std::make_pair(text.size(), fnv1a(text)), std::make_pair(c.size, c.hash));
        EXPECT_EQ(costest::atomText(CosDictGetKeyString(CosStreamDict(form), "Filter")),
                  "FlateDecode");
        // The raw bytes must equal the decoded text compressed in one call. This is stricter than
        // comparing texts: another level, or a flush in the middle of the stream, would decode to
        // the same content and still fail here.
        EXPECT_TRUE(costest::streamData(form, cosOpenRaw) == deflated(text));
    }
}

// An inline image the writer turns into an image XObject (a space it does not convert, or one it
// puts on the plate as tints) takes full names with it: the short names of its space, base and
// filters and its short keys are the inline image's own, and a base its Indexed array names in
// the resources goes in as that space. pikepdf reads the stored dictionaries, and the written
// page draws in mutool without an error.
TEST(PDFSepWriter, AnInlineImageLeavingTheContentTakesFullNames) {
    for (const bool separation : {true, false}) {
        // The sample images come from shared test support, and the resources their spaces may
        // refer to are entered in the form's own ColorSpace dictionary. Each image is tried in
        // both modes with a fresh page.
        for (const contenttest::AbbreviatedImage& c : contenttest::abbreviatedImages()) {
            SCOPED_TRACE(std::string(c.name) + (separation ? ", separation mode" : ", gray mode"));
            ContentPage page("/Fm0 Do");
            CosDoc doc = page.cos();
            CosObj res = CosNewDict(doc, false, 1);
            CosObj cs = CosNewDict(doc, false, 2);
            contenttest::addAbbreviatedResources(doc, cs);
            CosDictPutKeyString(res, "ColorSpace", cs);
            CosObj form = page.addForm("Fm0", c.content, res, "0 0 300 300");
            fptest::TempDir dir;
            PDFCSpace target(ASAtomFromString("Sep0"),
                             contenttest::separationSpace(doc, "Spot9", {0, 0, 1, 0}));
            PDFSepWriter writer(dir.path().c_str(), separation ? &target : nullptr);
            PDFXObject x(ASAtomFromString("Fm0"), form);
            x.addParent(page.category("XObject"));
            ASSERT_TRUE(writer.convertToSeparation(x)) << writer.errorText();
            page.save(dir / "after.pdf");
            EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
            // Indexed images stay in their space; on a plate every image but a mask is tints.
            const bool indexed = c.content.find("/CS [") != std::string::npos;
            const bool mask = c.content.find("/IM true") != std::string::npos;
            // The expected count follows from the sample's text. In gray mode an image outside an
            // Indexed space stays inline, so no XObject appears. In separation mode an image that
            // is not a mask becomes one. A mask has no colour to convert and stays inline in both.
            const int images = indexed || (separation && !mask) ? 1 : 0;
            EXPECT_EQ(contenttest::imageNames(dir / "after.pdf"),
                      "images " + std::to_string(images) + " abbreviated [] difference -1");
            const auto drawn = fptest::runProgram(
                {"mutool", "draw", "-q", "-o", "/dev/null", (dir / "after.pdf").string()});
            // The exit code and the messages are checked separately, so an error that mutool
            // reports while still finishing the page is caught as well.
            EXPECT_EQ(drawn.exitCode, 0);
            EXPECT_EQ(drawn.out.find("error"), std::string::npos) << drawn.out;
        }
    }
}
