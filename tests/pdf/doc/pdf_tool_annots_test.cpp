/*
 * Runs a PDFTool on a small document and reads the object tree back to check outlines, flattening
 * and removal of annotations. A test builds a Fixture, hangs annotations on its pages with
 * annotation(), calls the tool and compares dictionaries, counts or content text. Where that
 * proves too little, the document is saved and the file is checked, read by qpdf or rendered. The
 * tool edits the document the test holds, so the state before a call has to be saved first.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// The tool takes doc.pd() and the address of info, so both must be declared above it; they then
// also outlive it.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// An annotation with a form appearance drawing a filled square over its BBox.
CosObj annotation(TestDoc& doc, int p, const char* subtype, std::initializer_list<double> rect,
                  std::initializer_list<double> bbox, int flags) {
    CosDoc c = doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "BBox", numbers(c, bbox));
    std::vector<double> b(bbox);
    char text[128];
    // The BBox holds corners but re takes a width and height: {10, 10, 110, 60} gives "0 g 10 10
    // 100 50 re f". bbox must hold four numbers.
    std::snprintf(text, sizeof text, "0 g %g %g %g %g re f\n", b[0], b[1], b[2] - b[0],
                  b[3] - b[1]);
    CosObj ap = dict(c);
    CosDictPutKeyString(ap, "N", stream(c, text, attrs));
    CosObj a = dict(c, true);
    CosDictPutKeyString(a, "Type", name(c, "Annot"));
    CosDictPutKeyString(a, "Subtype", name(c, subtype));
    CosDictPutKeyString(a, "Rect", numbers(c, rect));
    CosDictPutKeyString(a, "AP", ap);
    if (flags)
        CosDictPutKeyString(a, "F", integer(c, flags));
    CosObj annots = CosDictGetKeyString(doc.page(p), "Annots");
    if (CosObjGetType(annots) != CosArray) {
        annots = CosNewArray(c, false, 2);
        CosDictPutKeyString(doc.page(p), "Annots", annots);
    }
    CosArrayInsert(annots, CosArrayLength(annots), a);
    return a;
}

// Gives 0 for a missing Annots array as well as for an empty one; tests that care about the key
// itself ask CosDictKnownKeyString.
int annotCount(CosObj page) {
    CosObj a = CosDictGetKeyString(page, "Annots");
    return CosObjGetType(a) == CosArray ? CosArrayLength(a) : 0;
}

} // namespace

TEST(PDFToolAnnots, OutlineEntriesLinkAndJumpToPages) {
    fptest::TempDir dir;
    Fixture f(3);
    const double blue[3] = {0, 0, 1};
    // Pages count from 0 here, so 1 and 2 come back from qpdf as positions 2 and 3.
    ASSERT_TRUE(f.tool.addOutline(u"Page", 1, blue, PDFTool::OutlinePageMode::UseOutlines));
    ASSERT_TRUE(f.tool.addOutline(u"Bär!", 2, nullptr, PDFTool::OutlinePageMode::UseOutlines));
    CosObj root = CosDocGetRoot(f.doc.cos());
    CosObj outlines = CosDictGetKeyString(root, "Outlines");
    EXPECT_EQ(atomText(CosDictGetKeyString(outlines, "Type")), "Outlines");
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(outlines, "Count")), 2);
    EXPECT_EQ(atomText(CosDictGetKeyString(root, "PageMode")), "UseOutlines");
    CosObj first = CosDictGetKeyString(outlines, "First");
    CosObj last = CosDictGetKeyString(outlines, "Last");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(first, "Next"), last));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(last, "Prev"), first));
    EXPECT_EQ(stringValue(CosDictGetKeyString(first, "Title")), "Page");
    // A title outside ASCII is UTF-16BE behind a byte order mark: 2 + 4 * 2 = 10 bytes. The length
    // is passed because the zero bytes would end the literal early.
    EXPECT_EQ(stringValue(CosDictGetKeyString(last, "Title")),
              std::string("\xFE\xFF\0B\0\xE4\0r\0!", 10));
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    // qpdf reads the outline back with its destinations.
    auto r =
        fptest::runProgram({"qpdf", "--json", "--json-key=outlines", (dir / "out.pdf").string()});
    EXPECT_NE(r.out.find("\"title\": \"Page\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"title\": \"Bär!\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"destpageposfrom1\": 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"destpageposfrom1\": 3"), std::string::npos) << r.out;
}

TEST(PDFToolAnnots, FlatteningDrawsTheAppearancesIntoThePage) {
    struct Case {
        const char* name;
        const char* subtype;
        std::initializer_list<double> rect;
        int flags;
        bool widgets, stamps, others;
        int flattened;
    };
    // In the PDF annotation flags 2 is Hidden and 4 is Print, so 6 is a widget that is hidden but
    // prints, and that one is flattened. The page is 612 points wide: the stamp at x 700 misses
    // it, and the one ending at x 2 overlaps too little to count.
    const Case cases[] = {
        {"square", "Square", {100, 100, 300, 200}, 0, false, false, true, 1},
        {"square without the others flag", "Square", {100, 100, 300, 200}, 0, true, true, false, 0},
        {"hidden widget", "Widget", {100, 100, 300, 200}, 2, true, false, false, 0},
        {"hidden printing widget", "Widget", {100, 100, 300, 200}, 6, true, false, false, 1},
        {"outside the crop box", "Stamp", {700, 100, 800, 200}, 0, false, true, false, 0},
        {"overlapping by 2", "Stamp", {-98, 100, 2, 200}, 0, false, true, false, 0},
        {"link stays", "Link", {100, 100, 300, 200}, 0, true, true, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(1);
        annotation(f.doc, 0, k.subtype, k.rect, {10, 10, 110, 60}, k.flags);
        EXPECT_EQ(
            f.tool.flattenAnnots(0, {.widgets = k.widgets, .stamps = k.stamps, .others = k.others}),
            k.flattened);
        // An annotation that was not flattened must still be in the array, even one outside the
        // page.
        EXPECT_EQ(annotCount(f.doc.page(0)), 1 - k.flattened);
    }
}

TEST(PDFToolAnnots, FlattenedAnnotationsRenderAsBefore) {
    fptest::TempDir dir;
    Fixture f(1);
    setContents(f.doc, 0, "0.5 g 50 50 100 100 re f\n");
    CosObj square = annotation(f.doc, 0, "Square", {100, 100, 300, 200}, {10, 10, 110, 60}, 4);
    // The popup belongs to the square. It does not add to the returned count of 1, yet it has to
    // go too, or Annots would remain.
    CosObj popup = dict(f.doc.cos(), true);
    CosDictPutKeyString(popup, "Type", name(f.doc.cos(), "Annot"));
    CosDictPutKeyString(popup, "Subtype", name(f.doc.cos(), "Popup"));
    CosDictPutKeyString(popup, "Parent", square);
    CosDictPutKeyString(popup, "Rect", numbers(f.doc.cos(), {0, 0, 1, 1}));
    CosArrayInsert(CosDictGetKeyString(f.doc.page(0), "Annots"), 1, popup);
    f.doc.save(dir / "before.pdf");
    ASSERT_EQ(f.tool.flattenAnnots(0, {.others = true}), 1);
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "Annots"));
    // The matrix maps the BBox onto the Rect: 200 / 100 and 100 / 50 give the scale 2, and 100 - 2
    // * 10 = 80 is the offset in both directions.
    EXPECT_NE(contentText(f.doc.page(0)).find("2.000 0 0 2.000 80.000 80.000 cm\n/XA1 Do"),
              std::string::npos);
    f.doc.save(dir / "after.pdf");
    EXPECT_EQ(checkAll(dir / "after.pdf"), "");
    const Gray before = renderGray(dir / "before.pdf", 1, 36);
    const Gray after = renderGray(dir / "after.pdf", 1, 36);
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    ASSERT_FALSE(before.pixels.empty());
    // Edges may be smoothed a little differently, so up to 4 pixels may differ by more than 8 gray
    // levels.
    int differing = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i)
        differing += std::abs(before.pixels[i] - after.pixels[i]) > 8 ? 1 : 0;
    EXPECT_LE(differing, 4);
    // The square is black in both.
    EXPECT_LT(after.at(100, 396 - 75), 10);
}

TEST(PDFToolAnnots, RemovingByNameKeepsOtherPagesFields) {
    fptest::TempDir dir;
    Fixture f(2);
    CosDoc c = f.doc.cos();
    const double rect[4] = {0, 0, 20, 20}, color[3] = {1, 0, 0};
    PDPage p0 = PDDocAcquirePage(f.doc.pd(), 0);
    for (const char* n : {"KRVS:Trap1", "KRVS:ColM", "Foreign"})
        pdfAddNoteAnnot(p0, 0, n, "t", 1, "c", 1, rect, 0, nullptr, nullptr, color, 1,
                        NoteBorder::Solid, NotePrint::Off);
    PDPageRelease(p0);
    annotation(f.doc, 0, "Square", {0, 0, 5, 5}, {0, 0, 5, 5}, 0);
    // One widget field on each page.
    CosObj fields = CosNewArray(c, false, 2);
    // The widget dictionary is also the form field, so one object sits in both Annots and Fields,
    // and removal has to clear both.
    for (int p = 0; p < 2; ++p) {
        CosObj w = annotation(f.doc, p, "Widget", {10, 10, 50, 30}, {0, 0, 40, 20}, 4);
        CosDictPutKeyString(w, "FT", name(c, "Tx"));
        CosDictPutKeyString(w, "T", CosNewString(c, false, p ? "b" : "a", 1));
        CosArrayInsert(fields, p, w);
    }
    CosObj form = dict(c, true);
    CosDictPutKeyString(form, "Fields", fields);
    CosObj root = CosDocGetRoot(c);
    CosDictPutKeyString(root, "AcroForm", form);

    // The name matches as a prefix and takes "KRVS:Trap1". Three notes, a square and a widget were
    // there, so 4 of 5 stay.
    EXPECT_TRUE(f.tool.removeAnnots(0, "KRVS:Trap"));
    EXPECT_EQ(annotCount(f.doc.page(0)), 4);
    EXPECT_TRUE(f.tool.removeAnnots(0, "*"));
    // Named KRVS notes stay; the unnamed and foreign ones go.
    EXPECT_EQ(annotCount(f.doc.page(0)), 1);
    // The widget on page 0 has also left Fields; the field of page 1 keeps the form alive.
    EXPECT_EQ(CosArrayLength(fields), 1);
    EXPECT_TRUE(CosDictKnownKeyString(root, "AcroForm"));
    // This takes the last field, so the form is dropped along with the emptied Annots array.
    EXPECT_TRUE(f.tool.removeAnnots(1, ""));
    EXPECT_FALSE(CosDictKnownKeyString(root, "AcroForm"));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "Annots"));
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(PDFToolAnnots, TransformedRectangleBounds) {
    double r[4] = {0, 0, 10, 20};
    const double turn[6] = {0, 1, -1, 0, 5, 0};
    // The matrix gives x' = 5 - y and y' = x, so y from 0 to 20 becomes x from -15 to 5. The
    // result replaces r, lower corner first.
    pdfTransformRectBounds(r, turn);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{-15, 0, 5, 10}));
}
