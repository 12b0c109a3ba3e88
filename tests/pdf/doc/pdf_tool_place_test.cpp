/*
 * Exercises the placing of pages onto other pages, the composing of pages from pieces, and the
 * naming of embedded subset fonts when several sources meet in one document. A placement may copy
 * the source page as it is or wrap it in a form named Fm1, and the tests read page contents,
 * resources and rendered pixels to see which happened. Copied objects are shared within a copy
 * run, which one call opens and a later one closes, so the order of the calls and their open and
 * close flags matter. Font tests compare names and objects in the saved file, then check its text
 * and drawing.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/placed_font_tags.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/subset_fonts.h"
#include "pdf/fonts/pdf_font.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Fetches the Cos object of a page of the tool's document. The handle is released before the
// return, and the object remains usable while the document is open.
CosObj pageObj(PDFTool& tool, int n) {
    PDPage p = PDDocAcquirePage(tool.getPDDoc(), n);
    CosObj o = PDPageGetCosObj(p);
    PDPageRelease(p);
    return o;
}

// Returns a null object when the page has no Resources dictionary; together with entry below, a
// lookup can pass through missing levels and end in a null that a test can compare.
CosObj category(CosObj page, const char* name) {
    CosObj res = CosDictGetKeyString(page, "Resources");
    return CosObjGetType(res) == CosDict ? CosDictGetKeyString(res, name) : CosNewNull();
}

CosObj entry(CosObj dict, const char* key) {
    return CosObjGetType(dict) == CosDict ? CosDictGetKeyString(dict, key) : CosNewNull();
}

// The 64-bit FNV-1a hash, computed here independently of the tool to check its cache key. The byte
// is mixed in before the multiplication, which wraps modulo 2^64, and bytes are read as unsigned,
// because a negative char would flip the upper bits as well.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// An embedded subset font (a FontFile3 placeholder program) named "XXXXXX+Name<i>".
CosObj subsetFont(CosDoc c, int i) {
    CosObj font = CosNewDict(c, true, 6);
    CosDictPutKeyString(font, "Type", name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", name(c, "Type1"));
    // The tag is the same for every i and only the number differs: 0 gives ABCDEF+Font100 and 26
    // gives ABCDEF+Font126. Starting at 100 keeps the names at 14 characters.
    const std::string base = "ABCDEF+Font" + std::to_string(100 + i);
    CosDictPutKeyString(font, "BaseFont", name(c, base.c_str()));
    CosDictPutKeyString(font, "FirstChar", integer(c, 32));
    CosDictPutKeyString(font, "LastChar", integer(c, 32));
    CosDictPutKeyString(font, "Widths", numbers(c, {250}));
    CosObj desc = CosNewDict(c, true, 4);
    CosDictPutKeyString(desc, "Type", name(c, "FontDescriptor"));
    // The descriptor repeats the full name, tag included, as the format asks of a subset font.
    CosDictPutKeyString(desc, "FontName", name(c, base.c_str()));
    // The font program is 64 letters and no real font, so it serves tests of names and sharing;
    // none of them draws text with it.
    CosObj file = stream(c, std::string(64, 'x'), CosNewDict(c, false, 1));
    CosDictPutKeyString(file, "Subtype", name(c, "Type1C"));
    CosDictPutKeyString(desc, "FontFile3", file);
    CosDictPutKeyString(font, "FontDescriptor", desc);
    return font;
}

// Two in-memory documents of two pages each, with a tool on each and one common message list. Page
// 0 of the source has a black rectangle from 100 to 300 across and 100 to 400 up, page 1 a grey
// square; the destination pages start empty. The members' order matters: they are destroyed from
// the last to the first, so the tools go before the documents and the list they were given.
struct Pair {
    Pair() : src(2), dst(2) {
        bindHost();
        setContents(src, 0, "0 g 100 100 200 300 re f\n");
        setContents(src, 1, "0.5 g 50 50 100 100 re f\n");
        source =
            std::make_unique<PDFTool>(src.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        target =
            std::make_unique<PDFTool>(dst.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    }
    AnyInfo info;
    TestDoc src;
    TestDoc dst;
    std::unique_ptr<PDFTool> source;
    std::unique_ptr<PDFTool> target;
};

// Counts font objects, not names. The identifiers are joined in a set, so an object listed under
// two names counts once, while two objects under one name count as two.
int dejaVuObjects(const std::map<std::string, std::set<std::string>>& rows) {
    std::set<std::string> ids;
    for (const auto& [fontName, objs] : rows)
        if (fontName.find("DejaVuSans") != std::string::npos)
            ids.insert(objs.begin(), objs.end());
    return static_cast<int>(ids.size());
}

} // namespace

TEST(PDFToolPlace, OpaquePlacementOntoAnEmptyPageCopiesThePage) {
    Pair p;
    const double one = 1;
    // The last argument points to the opacity. At 1 and without a matrix, the page can take over
    // the source's contents unchanged, so there is no form and no graphics state around them.
    ASSERT_TRUE(p.target->placePageDefault(0, p.source.get(), 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, PDFTool::kOwnCopyCache, &one));
    CosObj page = p.dst.page(0);
    EXPECT_EQ(contentText(page), "0 g 100 100 200 300 re f\n");
    EXPECT_EQ(CosObjGetType(entry(category(page, "XObject"), "Fm1")), CosNull);
    EXPECT_EQ(p.info.count(), 0) << messages(p.info);
}

TEST(PDFToolPlace, TranslucentPlacementMakesAFormWithAGroupAndAState) {
    fptest::TempDir dir;
    Pair p;
    const double half = 0.5;
    // The destination page is empty here too, but half opacity has to apply to the source page as
    // one picture, so it becomes a transparency group drawn under a graphics state of its own.
    ASSERT_TRUE(p.target->placePageDefault(0, p.source.get(), 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, PDFTool::kOwnCopyCache, &half));
    CosObj page = p.dst.page(0);
    CosObj form = CosDictGetKeyString(category(page, "XObject"), "Fm1");
    ASSERT_EQ(CosObjGetType(form), CosStream);
    CosObj group = CosDictGetKeyString(form, "Group");
    ASSERT_EQ(CosObjGetType(group), CosDict);
    EXPECT_EQ(atomText(CosDictGetKeyString(group, "S")), "Transparency");
    EXPECT_FALSE(CosDictKnownKeyString(group, "I") &&
                 CosBooleanValue(CosDictGetKeyString(group, "I")));
    CosObj gt = CosDictGetKeyString(category(page, "ExtGState"), "GT1");
    ASSERT_EQ(CosObjGetType(gt), CosDict);
    EXPECT_NEAR(pdfGetNumber(CosDictGetKeyString(gt, "CA")), 0.5, 1e-4);
    EXPECT_NEAR(pdfGetNumber(CosDictGetKeyString(gt, "ca")), 0.5, 1e-4);
    EXPECT_EQ(atomText(CosDictGetKeyString(gt, "BM")), "Normal");
    EXPECT_EQ(contentText(page), "q\n/GT1 gs\n/Fm1 Do\nQ\n");
    const fs::path out = dir / "half.pdf";
    p.dst.save(out);
    EXPECT_EQ(checkAll(out), "");
    const Gray g = renderGray(out, 1, 72);
    ASSERT_EQ(g.width, 612);
    // Pixel rows count from the top and PDF coordinates from the bottom, so the point 250 up on a
    // page 792 high is row 542. Black at opacity 0.5 over white gives 255 * 0.5, about 128.
    EXPECT_NEAR(g.at(200, 792 - 250), 128, 3); // black at half opacity over white
    // Row 50 is 742 up the page, above the rectangle, where the paper must stay white.
    EXPECT_EQ(g.at(50, 50), 255);
}

TEST(PDFToolPlace, PlacedPagesRenderAsTheirSourceUnderTheMatrix) {
    fptest::TempDir dir;
    Pair p;
    const fs::path before = dir / "src.pdf";
    p.src.save(before);
    const std::string json = qpdfJson(before);
    // Something already on the page: the source comes as a form, scaled by a half.
    setContents(p.dst, 0, "1 0 0 rg 0 0 10 10 re f\n");
    const double m[6] = {0.5, 0, 0, 0.5, 0, 0};
    const double one = 1;
    ASSERT_TRUE(p.target->placePageDefault(0, p.source.get(), 0, nullptr, m, nullptr, nullptr,
                                           nullptr, PDFTool::kOwnCopyCache, &one));
    const fs::path out = dir / "placed.pdf";
    p.dst.save(out);
    EXPECT_EQ(checkAll(out), "");
    const Gray g = renderGray(out, 1, 72);
    // The source rectangle 100..300 x 100..400 lands at 50..150 x 50..200.
    EXPECT_LT(g.at(100, 792 - 100), 10);
    // The point 160 across lies 10 beyond the scaled right edge at 150, and the next one, 210 up,
    // lies 10 above the scaled top at 200.
    EXPECT_EQ(g.at(160, 792 - 100), 255);
    EXPECT_EQ(g.at(100, 792 - 210), 255);
    const fs::path after = dir / "src-after.pdf";
    p.src.save(after);
    // The source is saved again and compared with its state before the placement, so anything the
    // tool wrote into it while reading would show.
    EXPECT_EQ(qpdfJson(after), json);
}

TEST(PDFToolPlace, CachedPlacementsShareOneFormUntilSaved) {
    fptest::TempDir dir;
    const fs::path srcPath = dir / "marks.pdf";
    makePdf(srcPath, 1);
    ToolOnFile marks(srcPath);
    const fs::path dstPath = dir / "sheets.pdf";
    makePdf(dstPath, 3);
    ToolOnFile sheets(dstPath, dir / "out.pdf");
    const double rect[4] = {0, 0, 300, 300};
    const double one = 1;
    // One copy run spans the three sheets: the first call opens it and the last one closes it.
    // With FormCache::Use the form made for the first sheet is looked up again for the other two.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(sheets.tool->placePage(n, marks.tool.get(), 0, rect, nullptr, nullptr, nullptr,
                                           nullptr, {.open = n == 0, .close = n == 2}, &one,
                                           PDFTool::Stacking::OnTop, nullptr, nullptr,
                                           PDFTool::FormCache::Use));
    CosObj first = pageObj(*sheets.tool, 0);
    // The cache sits in the private KRVS_Tools dictionary of the first page. One entry after three
    // placements means that the second and third found the form of the first.
    CosObj cache = CosDictGetKeyString(CosDictGetKeyString(first, "KRVS_Tools"), "XCache");
    ASSERT_EQ(CosObjGetType(cache), CosDict);
    EXPECT_EQ(pdfDictSize(cache), 1);
    CosObj f0 = CosDictGetKeyString(category(pageObj(*sheets.tool, 0), "XObject"), "Fm1");
    CosObj f2 = CosDictGetKeyString(category(pageObj(*sheets.tool, 2), "XObject"), "Fm1");
    EXPECT_TRUE(CosObjEqual(f0, f2));
    // The key: the page number, the object identity, the path and the dates, hashed.
    PDPage mp = PDDocAcquirePage(marks.tool->getPDDoc(), 0);
    // Page index 0 enters the text as page number 1; the object's identity and the path of the
    // file follow.
    const std::string text =
        std::string("1_") + pdfObjIdString(PDPageGetCosObj(mp)) + srcPath.string();
    PDPageRelease(mp);
    EXPECT_EQ(marks.tool->formCacheKey(0), fnv1a(text));
    ASSERT_TRUE(sheets.tool->save(PDFTool::Save::Full)) << messages(sheets.info);
    // A full save takes the cache out of the document. The page object fetched before the save is
    // read again here, so this looks at the document in memory, not at the written file.
    EXPECT_FALSE(CosDictKnownKeyString(CosDictGetKeyString(first, "KRVS_Tools"), "XCache"));
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    auto r = fptest::runProgram({"qpdf", "--show-npages", (dir / "out.pdf").string()});
    EXPECT_EQ(r.out, "3\n");
}

// Two documents made in memory hold the same objects under the same numbers and no file or
// dates: each placement from the cache draws its own source (the marks of an imposed sheet, a
// job line and a control strip, came out as the first mark twice).
TEST(PDFToolPlace, CachedPlacementsOfDocumentsWithoutAFileKeepEachSource) {
    Pair p;
    AnyInfo info;
    TestDoc other(2);
    setContents(other, 0, "0 g 300 400 200 300 re f\n");
    PDFTool second(other.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    // With no path to tell them apart and equal object numbers, the two keys still have to differ;
    // equal keys would make the second source come out as the form of the first.
    ASSERT_NE(p.source->formCacheKey(0), second.formCacheKey(0));
    const double rect[4] = {0, 0, 612, 792};
    const double one = 1;
    // Four placements form one copy run: both sources on page 0, then both on page 1. Only the
    // very first call opens the run and only the very last closes it, so on page 1 both sources
    // can come from the cache.
    for (int n = 0; n < 2; ++n)
        for (PDFTool* source : {p.source.get(), &second})
            ASSERT_TRUE(p.target->placePage(
                n, source, 0, rect, nullptr, nullptr, nullptr, nullptr,
                {.open = n == 0 && source == p.source.get(), .close = n == 1 && source == &second},
                &one, PDFTool::Stacking::OnTop, nullptr, nullptr, PDFTool::FormCache::Use));
    fptest::TempDir dir;
    const fs::path out = dir / "placed.pdf";
    p.dst.save(out);
    EXPECT_EQ(checkAll(out), "");
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Gray g = renderGray(out, page, 72);
        EXPECT_LT(g.at(200, 792 - 250), 10); // the first source's rectangle
        EXPECT_LT(g.at(400, 792 - 550), 10); // the second's
        // This point lies outside both rectangles and shows that the sheet is not simply covered
        // in black.
        EXPECT_EQ(g.at(550, 792 - 50), 255);
    }
}

// Two pages of one source sharing their translucent state, font and transparency group, placed
// in one copy run: the placed forms share the copies of the state and the font, each keeps a
// group of its own that the placement marks isolated, the source stays as it was, and the
// sheets draw the sources at half opacity.
TEST(PDFToolPlace, OneCopyRunSharesTheSourceObjectsAndKeepsEachGroupOwn) {
    fptest::TempDir dir;
    Pair p;
    CosDoc c = p.src.cos();
    // State, group and font are indirect objects, so the two pages refer to the same three objects
    // and sharing can be recognized in the copies.
    CosObj state = dict(c, true);
    CosDictPutKeyString(state, "Type", name(c, "ExtGState"));
    CosDictPutKeyString(state, "ca", real(c, 0.5));
    CosObj group = dict(c, true);
    CosDictPutKeyString(group, "Type", name(c, "Group"));
    CosDictPutKeyString(group, "S", name(c, "Transparency"));
    CosDictPutKeyString(group, "CS", name(c, "DeviceGray"));
    CosObj font = subsetFont(c, 0);
    for (int n = 0; n < 2; ++n) {
        // The dictionaries around them are made anew for each page; what the pages have in common
        // is just the objects inside.
        CosObj states = dict(c);
        CosDictPutKeyString(states, "G1", state);
        CosObj fonts = dict(c);
        CosDictPutKeyString(fonts, "F1", font);
        CosObj res = dict(c);
        CosDictPutKeyString(res, "ExtGState", states);
        CosDictPutKeyString(res, "Font", fonts);
        CosDictPutKeyString(p.src.page(n), "Resources", res);
        CosDictPutKeyString(p.src.page(n), "Group", group);
        setContents(p.src, n,
                    n == 0 ? "/G1 gs 0 g 100 100 200 300 re f\n"
                           : "/G1 gs 0 g 300 400 200 300 re f\n");
    }
    const fs::path before = dir / "src.pdf";
    p.src.save(before);
    const std::string json = qpdfJson(before);
    const double rect[4] = {0, 0, 612, 792};
    const double one = 1;
    // Source page n goes onto sheet n. The run stays open from the first call to the second, which
    // is how the second placement finds the copies made by the first.
    for (int n = 0; n < 2; ++n)
        ASSERT_TRUE(p.target->placePageDefault(n, p.source.get(), n, rect, nullptr, nullptr,
                                               nullptr, nullptr, {.open = n == 0, .close = n == 1},
                                               &one));
    CosObj f0 = CosDictGetKeyString(category(p.dst.page(0), "XObject"), "Fm1");
    CosObj f1 = CosDictGetKeyString(category(p.dst.page(1), "XObject"), "Fm1");
    ASSERT_EQ(CosObjGetType(f0), CosStream);
    ASSERT_EQ(CosObjGetType(f1), CosStream);
    ASSERT_FALSE(CosObjEqual(f0, f1));
    auto inForm = [](CosObj form, const char* cat, const char* key) {
        return entry(CosDictGetKeyString(CosDictGetKeyString(form, "Resources"), cat), key);
    };
    EXPECT_TRUE(CosObjEqual(inForm(f0, "ExtGState", "G1"), inForm(f1, "ExtGState", "G1")));
    EXPECT_TRUE(CosObjEqual(inForm(f0, "Font", "F1"), inForm(f1, "Font", "F1")));
    CosObj g0 = CosDictGetKeyString(f0, "Group"), g1 = CosDictGetKeyString(f1, "Group");
    ASSERT_EQ(CosObjGetType(g0), CosDict);
    ASSERT_EQ(CosObjGetType(g1), CosDict);
    EXPECT_FALSE(CosObjEqual(g0, g1));
    for (CosObj g : {g0, g1}) {
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(g, "I")));
        // The colour space came with the source's group and has to survive the added I.
        EXPECT_EQ(atomText(CosDictGetKeyString(g, "CS")), "DeviceGray");
    }
    EXPECT_EQ(p.info.count(), 0) << messages(p.info);
    const fs::path out = dir / "placed.pdf";
    p.dst.save(out);
    EXPECT_EQ(checkAll(out), "");
    const Gray a = renderGray(out, 1, 72), b = renderGray(out, 2, 72);
    EXPECT_NEAR(a.at(200, 792 - 250), 128, 3);
    // Each sheet must be white where the other page has its rectangle; the half opacity comes from
    // the source's own state, as the placement itself is opaque.
    EXPECT_EQ(a.at(400, 792 - 550), 255);
    EXPECT_NEAR(b.at(400, 792 - 550), 128, 3);
    EXPECT_EQ(b.at(200, 792 - 250), 255);
    const fs::path after = dir / "src-after.pdf";
    p.src.save(after);
    EXPECT_EQ(qpdfJson(after), json);
}

TEST(PDFToolPlace, RetaggingGivesFreshTags) {
    bindHost();
    TestDoc doc(1);
    CosDoc c = doc.cos();
    CosObj fonts = CosNewDict(c, false, 30);
    // There are 27 fonts, one more than the alphabet has letters, so the last letter of the fresh
    // tags runs out and the next one has to change.
    for (int i = 0; i < 27; ++i)
        CosDictPutKeyString(fonts, ("F" + std::to_string(100 + i)).c_str(), subsetFont(c, i));
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "Font", fonts);
    // The flag is cleared first, so that finding it still clear afterwards shows that renaming
    // does not mark the document as changed.
    PDDocClearFlags(doc.pd(), PDDocNeedsSave);
    EXPECT_EQ(PDFTool::retagSubsetFonts(doc.pd(), res, 0, 1, RetaggedFonts::Subsets), 27);
    EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
    std::vector<std::string> names;
    for (int i = 0; i < 27; ++i) {
        CosObj f = CosDictGetKeyString(fonts, ("F" + std::to_string(100 + i)).c_str());
        names.push_back(atomText(CosDictGetKeyString(f, "BaseFont")));
    }
    std::sort(names.begin(), names.end());
    // The set's order decides which font gets which tag; the tags are fixed ones.
    EXPECT_NE(std::find(names.begin(), names.end(), "AAZYZA+Font100"), names.end())
        << names.front();
    // The tags AAZYZA to AAZYZZ serve 26 fonts. The 27th steps the fifth letter back from Z to Y
    // and starts over with A, so one name begins with AAZYYA.
    int zy = 0;
    for (const std::string& n : names)
        if (n.rfind("AAZYYA+", 0) == 0)
            ++zy;
    EXPECT_EQ(zy, 1);
}

// Two documents whose first pages draw different texts with their own subsets of one TrueType
// font, put into one document: placed onto one page (the first source twice, in one copy run),
// and inserted as pages at the same position. Every font name stays one font's, so a RIP or
// viewer caching fonts by name cannot draw one subset's text with the other's glyphs; the font
// object shared by the two placements of one source stays one font.
TEST(PDFToolPlace, SubsetsOfOneFontFromTwoDocumentsKeepNamesOfTheirOwn) {
    const std::string first = "Alpha quick fox", second = "Bravo zebra jumps";
    // The makers of the first and the second file. Pairs of one maker and a mixed pair are
    // covered, since each writes its font objects and tags in its own way.
    const struct {
        Maker a, b;
    } cases[] = {{Maker::ReportLab, Maker::ReportLab},
                 {Maker::ReportLab, Maker::Cairo},
                 {Maker::Cairo, Maker::Cairo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.a)) + "/" +
                     std::to_string(static_cast<int>(c.b)));
        fptest::TempDir dir;
        makeTextPdf(dir / "a.pdf", c.a, first);
        makeTextPdf(dir / "b.pdf", c.b, second);
        ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf");
        for (int road = 0; road < 2; ++road) {
            SCOPED_TRACE(road == 0 ? "placed on one page" : "inserted as pages");
            // The destination is written anew for each road, so the second one does not start with
            // the fonts of the first.
            makePdf(dir / "dest.pdf", 1);
            ToolOnFile dest(dir / "dest.pdf");
            if (road == 0) {
                const double one = 1;
                // The matrices only shift: the first source goes 560 up, the second 300 up, and
                // the first again 560 up and 300 to the right.
                const double m1[6] = {1, 0, 0, 1, 0, 560}, m2[6] = {1, 0, 0, 1, 0, 300},
                             m3[6] = {1, 0, 0, 1, 300, 560};
                // The run is opened with the first source, left as it is for the second and closed
                // with the first source's second placement, which thereby finds the font copied at
                // the start. Runs of their own would copy that font twice.
                ASSERT_TRUE(dest.tool->placePageDefault(0, a.tool.get(), 0, nullptr, m1, nullptr,
                                                        nullptr, nullptr, {.open = true}, &one));
                ASSERT_TRUE(dest.tool->placePageDefault(0, b.tool.get(), 0, nullptr, m2, nullptr,
                                                        nullptr, nullptr, PDFTool::kCopyCacheAsIs,
                                                        &one));
                ASSERT_TRUE(dest.tool->placePageDefault(0, a.tool.get(), 0, nullptr, m3, nullptr,
                                                        nullptr, nullptr, {.close = true}, &one));
            } else {
                // Both pages are inserted at index 1, so the one copied last comes to stand before
                // the other.
                ASSERT_TRUE(dest.tool->copyPage(a.tool.get(), 0, 1, CosNewNull(), 0));
                ASSERT_TRUE(dest.tool->copyPage(b.tool.get(), 0, 1, CosNewNull(), 0));
            }
            EXPECT_EQ(dest.info.count(), 0) << messages(dest.info);
            const fs::path out = dir / ("out" + std::to_string(road) + ".pdf");
            saveCopy(*dest.tool, out);
            const auto rows = fontRows(out);
            EXPECT_EQ(namesOfSeveralObjects(rows), "");
            // One font object per source, although the first source is placed twice on the sheet.
            EXPECT_EQ(dejaVuObjects(rows), 2);
            const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
            EXPECT_NE(text.out.find(first), std::string::npos) << text.out;
            EXPECT_NE(text.out.find(second), std::string::npos) << text.out;
            EXPECT_EQ(mutoolWords(out), "");
            EXPECT_EQ(checkAll(out), "");
        }
    }
}

// Tags beginning "DF" or "DLC" make MuPDF take a font for a Dynalab one and draw it hinted;
// fresh tags avoid them.
TEST(PDFToolPlace, FreshTagsAvoidDynalabNames) {
    bindHost();
    // Written in base 26 with A as 0, 83 is 3 * 26 + 5, the letters D and F; 676 is 26 * 26, a
    // full turn that leads back to the same two. 89 is 3 * 26 + 11, D and L, and 598 is 23 * 26,
    // which counted back from Z makes the third letter C.
    const struct { int b, c; } cases[] = {{83, 1}, {83 + 676, 1}, {89, 598}};
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.b) + "/" + std::to_string(t.c));
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj fonts = CosNewDict(c, false, 1);
        CosDictPutKeyString(fonts, "F1", subsetFont(c, 0));
        CosObj res = CosNewDict(c, false, 1);
        CosDictPutKeyString(res, "Font", fonts);
        EXPECT_EQ(PDFTool::retagSubsetFonts(doc.pd(), res, t.b, t.c, RetaggedFonts::Subsets), 1);
        const std::string base =
            atomText(CosDictGetKeyString(CosDictGetKeyString(fonts, "F1"), "BaseFont"));
        // Six letters of tag, the plus sign and the seven characters of Font100 make 14; the name
        // behind the tag must come through unchanged.
        ASSERT_EQ(base.size(), 14u) << base;
        EXPECT_EQ(base.substr(6), "+Font100");
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // a prefix.
        EXPECT_NE(base.rfind("DF", 0), 0u) << base;
        EXPECT_NE(base.rfind("DLC", 0), 0u) << base;
    }
}

TEST(PDFToolPlace, ComposedPagesJoinStreamsAndRefuseClashingNames) {
    fptest::TempDir dir;
    Pair p;
    // An empty piece list changes nothing.
    setContents(p.dst, 1, "0 g 1 1 2 2 re f\n");
    // A null list with a count of 0 is a valid call: it succeeds and leaves the page's contents
    // alone, where it might have replaced them with nothing.
    ASSERT_TRUE(p.target->composePage(1, nullptr, 0, PDFTool::MergedResources::None));
    EXPECT_EQ(contentText(p.dst.page(1)), "0 g 1 1 2 2 re f\n");
    // Two streams without a final line break must not run together.
    CosDoc c = p.src.cos();
    CosObj contents = CosNewArray(c, false, 2);
    CosArrayPut(contents, 0, stream(c, "0 g 10 10 50 50 re f", CosNewDict(c, false, 0)));
    CosArrayPut(contents, 1, stream(c, "0 g 100 10 50 50 re f", CosNewDict(c, false, 0)));
    CosDictPutKeyString(p.src.page(0), "Contents", contents);
    // A piece is a tool, a page index, a clip box and a matrix. A box whose right edge lies left
    // of its left edge, as in the second piece, means no clipping, and an identity matrix writes
    // no cm, as in the first.
    PagePiece pieces[2] = {{p.source.get(), 0, {0, 0, 612, 792}, {1, 0, 0, 1, 0, 0}},
                           {p.source.get(), 1, {1, 0, 0, -1}, {1, 0, 0, 1, 300, 0}}};
    ASSERT_TRUE(p.target->composePage(0, pieces, 2, PDFTool::MergedResources::None))
        << messages(p.info);
    // Every stream is followed by a line break, whether or not it ends in one. That separates the
    // two streams of the first piece and leaves the blank line before the last Q, since the second
    // piece's stream already had its own.
    EXPECT_EQ(contentText(p.dst.page(0)),
              "q\n0.00 0.00 612.00 792.00 re\nW n\n0 g 10 10 50 50 re f\n0 g 100 10 50 50 re f\nQ\n"
              "q\n1 0 0 1 300 0 cm\n0.5 g 50 50 100 100 re f\n\nQ\n");
    const fs::path out = dir / "composed.pdf";
    p.dst.save(out);
    EXPECT_EQ(checkAll(out), "");
    // Two pieces whose /X0 are different images clash.
    auto withImage = [&](TestDoc& d, int page, const char* data) {
        CosObj img = stream(d.cos(), data, CosNewDict(d.cos(), false, 0));
        CosDictPutKeyString(img, "Subtype", name(d.cos(), "Image"));
        CosObj xo = CosNewDict(d.cos(), false, 1);
        CosDictPutKeyString(xo, "X0", img);
        // The page's Resources are replaced, not extended. The pieces name their pages by index,
        // so the same list picks up the new resources in the next call.
        CosObj res = CosNewDict(d.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xo);
        CosDictPutKeyString(d.page(page), "Resources", res);
    };
    withImage(p.src, 0, "a");
    withImage(p.src, 1, "b");
    // One page cannot have two images under one name, and the pieces' contents are copied as text,
    // so the tool refuses. The checks that follow want one error code and the target page as it
    // was.
    EXPECT_FALSE(p.target->composePage(1, pieces, 2, PDFTool::MergedResources::None));
    EXPECT_EQ(codes(p.info), std::vector<int>{3}) << messages(p.info);
    EXPECT_EQ(contentText(p.dst.page(1)), "0 g 1 1 2 2 re f\n");
}

namespace {

// The ways in which bringTogether gets two sources into one document. A new value needs a name in
// roadName and a branch in bringTogether; without the branch nothing is copied and no landing is
// returned.
enum class Road { Sheet, Pages, WholePages, Composed, PDFVT };

// Names a road for the trace of a failing case. The switch has no default, so a compiler can warn
// about a value left out, and the return behind it covers numbers outside the enumeration.
const char* roadName(Road r) {
    switch (r) {
    case Road::Sheet:
        return "placed on one sheet";
    case Road::Pages:
        return "inserted as pages";
    case Road::WholePages:
        return "whole pages placed on empty pages";
    case Road::Composed:
        return "composed beside a copied page";
    case Road::PDFVT:
        return "inserted into a PDF/VT target";
    }
    return "";
}

// Puts the two sources into a new document in dir by the road; where each landed.
std::vector<Landing> bringTogether(Road road, const fs::path& dir, const fs::path& a,
                                   const fs::path& b, const fs::path& out) {
    ToolOnFile ta(a), tb(b);
    const fs::path destFile = dir / "dest.pdf";
    // These two roads need empty pages to put things on, as a page that already draws would get a
    // form instead of the whole source page. The others work on a one-page file with contents.
    if (road == Road::WholePages || road == Road::Composed) {
        TestDoc blank(2);
        blank.save(destFile);
    } else {
        makePdf(destFile, 1);
    }
    ToolOnFile dest(destFile, road == Road::PDFVT ? fs::path("PDFVT") : fs::path());
    const double one = 1;
    // A landing is a page number counted from 1, the source file and the shift on the page. It
    // keeps the address of a or b as passed in, so the caller's paths have to live as long as the
    // returned list.
    std::vector<Landing> landed;
    switch (road) {
    case Road::Sheet: {
        const double m1[6] = {1, 0, 0, 1, 0, 560}, m2[6] = {1, 0, 0, 1, 0, 300},
                     m3[6] = {1, 0, 0, 1, 300, 560};
        // The checks in this function are EXPECT and not ASSERT, because a fatal check returns
        // without a value and so does not compile in a function that returns one.
        EXPECT_TRUE(dest.tool->placePageDefault(0, ta.tool.get(), 0, nullptr, m1, nullptr, nullptr,
                                                nullptr, {.open = true}, &one));
        EXPECT_TRUE(dest.tool->placePageDefault(0, tb.tool.get(), 0, nullptr, m2, nullptr, nullptr,
                                                nullptr, PDFTool::kCopyCacheAsIs, &one));
        EXPECT_TRUE(dest.tool->placePageDefault(0, ta.tool.get(), 0, nullptr, m3, nullptr, nullptr,
                                                nullptr, {.close = true}, &one));
        landed = {{1, &a, 0, 560}, {1, &b, 0, 300}, {1, &a, 300, 560}};
        break;
    }
    case Road::Pages:
    case Road::PDFVT:
        EXPECT_TRUE(dest.tool->copyPage(ta.tool.get(), 0, 1, CosNewNull(), 0));
        EXPECT_TRUE(dest.tool->copyPage(tb.tool.get(), 0, 1, CosNewNull(), 0));
        // Both copies went to index 1, so b, copied last, is page 2 and has pushed a to page 3.
        landed = {{2, &b, 0, 0}, {3, &a, 0, 0}};
        break;
    case Road::WholePages:
        EXPECT_TRUE(dest.tool->placePageDefault(0, ta.tool.get(), 0, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, {.open = true}, &one));
        EXPECT_TRUE(dest.tool->placePageDefault(1, tb.tool.get(), 0, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, {.close = true}, &one));
        landed = {{1, &a, 0, 0}, {2, &b, 0, 0}};
        break;
    case Road::Composed: {
        // b's page as a whole onto the first empty page, then a twice onto the second (the
        // second piece's resources are the first's copies).
        EXPECT_TRUE(dest.tool->placePageDefault(0, tb.tool.get(), 0, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, PDFTool::kCopyCacheAsIs, &one));
        // Neither piece is clipped. The second draws the same page 300 higher, which the third
        // landing below repeats.
        const PagePiece pieces[2] = {{ta.tool.get(), 0, {1, 0, 0, -1}, {1, 0, 0, 1, 0, 0}},
                                     {ta.tool.get(), 0, {1, 0, 0, -1}, {1, 0, 0, 1, 0, 300}}};
        EXPECT_TRUE(dest.tool->composePage(1, pieces, 2, PDFTool::MergedResources::None))
            << messages(dest.info);
        landed = {{1, &b, 0, 0}, {2, &a, 0, 0}, {2, &a, 0, 300}};
        break;
    }
    }
    EXPECT_EQ(dest.info.count(), 0) << messages(dest.info);
    saveCopy(*dest.tool, out);
    return landed;
}

} // namespace

// Two documents' CID font subsets of one font put into one document by every road that copies
// fonts: every name stays one font program's (the Type 0 font, its CIDFont and the CIDFont's
// descriptor carrying one tag), both subsets stay embedded, the text reads as before and every
// placed page draws as its source does. Copies that keep names unless they clash (whole
// pages, composed pieces, PDF/VT records) leave the names the fonts came with when nothing
// clashes.
TEST(PDFToolPlace, CIDSubsetsFromTwoDocumentsKeepNamesOfTheirOwnOnEveryRoad) {
    const struct Producer {
        CIDMaker maker;
        const char* name;
        std::string first, second;
    } producers[] = {
        {CIDMaker::CairoTrueType, "cairo CIDFontType2", "Αλφα γάμμα", "Ωμέγα βήτα"},
        {CIDMaker::CairoCFF, "cairo CIDFontType0", "日本語テキスト", "漢字かな"},
        {CIDMaker::GhostscriptTrueType, "pdfwrite CIDFontType2", "Αλφα γάμμα", "Ωμέγα βήτα"},
        {CIDMaker::GhostscriptCFF, "pdfwrite CIDFontType0", "日本語テキスト", "漢字かな"},
    };
    const struct {
        // The first two roads appear with equal tags alone. The cases with different tags check
        // that names stay untouched, and that is promised just for the roads that rename on a
        // clash.
        Road road;
        bool sameTags;
    } cases[] = {{Road::Sheet, true},     {Road::Pages, true}, {Road::WholePages, true},
                 {Road::Composed, true},  {Road::PDFVT, true}, {Road::WholePages, false},
                 {Road::Composed, false}, {Road::PDFVT, false}};
    for (const Producer& p : producers) {
        SCOPED_TRACE(p.name);
        fptest::TempDir dir;
        const fs::path a = dir / "a.pdf", made = dir / "b-made.pdf", clashing = dir / "b.pdf";
        makeCIDPdf(a, p.maker, p.first);
        makeCIDPdf(made, p.maker, p.second);
        const auto aRows = cidRows(a), madeRows = cidRows(made);
        ASSERT_EQ(aRows.size(), 1u);
        ASSERT_EQ(madeRows.size(), 1u);
        // Left as made, the two files must already have different font names; otherwise the cases
        // without equal tags would test a clash as well.
        ASSERT_NE(aRows.begin()->first, madeRows.begin()->first);
        giveSubsetTag(made, clashing, aRows.begin()->first, true);
        ASSERT_EQ(fontNamesOf(cidRows(clashing)), fontNamesOf(aRows));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(roadName(c.road)) + (c.sameTags ? ", same tags" : ""));
            const fs::path& b = c.sameTags ? clashing : made;
            const fs::path out = dir / "out.pdf";
            // The call writes a new destination file for each case, so no fonts are left over from
            // the case before.
            const std::vector<Landing> landed = bringTogether(c.road, dir.path(), a, b, out);
            const auto rows = cidRows(out);
            // Two objects and two names together rule out both kinds of failure: one subset lost
            // to the other, and two subsets under one name.
            EXPECT_EQ(fontObjectsOf(rows).size(), 2u);
            EXPECT_EQ(rows.size(), 2u);
            if (!c.sameTags) {
                std::set<std::string> asMade = fontNamesOf(aRows);
                asMade.insert(madeRows.begin()->first);
                EXPECT_EQ(fontNamesOf(rows), asMade);
            }
            EXPECT_EQ(fontNameFaults(out), "");
            const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
            EXPECT_NE(text.out.find(p.first), std::string::npos) << text.out;
            EXPECT_NE(text.out.find(p.second), std::string::npos) << text.out;
            for (const Landing& l : landed)
                EXPECT_LE(landingDiff(out, l), 4) << "page " << l.page;
            EXPECT_EQ(mutoolWords(out), "");
            EXPECT_EQ(checkAll(out), "");
        }
    }
}

// A PDF/VT target keeps the names of one font copied again in another run (the same font,
// so nothing clashes): its records' fonts are not renamed per position.
TEST(PDFToolPlace, PDFVTRecordsOfOneSourceKeepTheirFontNames) {
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf";
    makeCIDPdf(a, CIDMaker::CairoTrueType, "Αλφα γάμμα");
    makePdf(dir / "dest.pdf", 1);
    ToolOnFile ta(a), dest(dir / "dest.pdf", "PDFVT");
    // Each call is a copy run of its own, so the font is met afresh three times, at the positions
    // 1, 2 and 3; a tag formed from the position would give three names.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(dest.tool->copyPage(ta.tool.get(), 0, i, CosNewNull(), 0));
    const fs::path out = dir / "out.pdf";
    saveCopy(*dest.tool, out);
    // Reduces the rows to their names, because the object numbers differ between the source and
    // the output.
    auto names = [](const std::map<std::string, std::set<std::string>>& rows) {
        std::set<std::string> out;
        for (const auto& row : rows)
            out.insert(row.first);
        return out;
    };
    EXPECT_EQ(names(fontRows(out)), names(fontRows(a)));
    EXPECT_EQ(fontNameFaults(out), "");
}

// Placements each in a copy run of their own (a marks replacer's marks), inside an output scope
// that keeps the document's font names over the runs and without one: the same names, every
// name one font's. Between the runs other code puts a font onto the page placed on last, under
// the very name the next placement's fresh tag would give (a finished sheet's text): the next
// placement still sees it.
TEST(PDFToolPlace, OutputScopeKeepsTheNamesEveryRunWouldRead) {
    fptest::TempDir dir;
    makeTextPdf(dir / "a.pdf", Maker::ReportLab, "Alpha quick fox");
    makeTextPdf(dir / "b.pdf", Maker::ReportLab, "Bravo zebra jumps");
    makeCIDPdf(dir / "c.pdf", CIDMaker::CairoTrueType, "Αλφα γάμμα");
    ToolOnFile a(dir / "a.pdf"), b(dir / "b.pdf"), c(dir / "c.pdf");
    // Index 0 holds the fonts of the output made without a scope, index 1 those made within one.
    std::map<std::string, std::set<std::string>> rows[2];
    for (int scoped = 0; scoped < 2; ++scoped) {
        SCOPED_TRACE(scoped ? "in a scope" : "without a scope");
        makePdf(dir / "dest.pdf", 2);
        ToolOnFile dest(dir / "dest.pdf");
        // Declared after dest, the scope is destroyed before it even when a failed check leaves
        // the loop body early.
        std::unique_ptr<PlacedFontNamesScope> scope;
        if (scoped)
            scope = std::make_unique<PlacedFontNamesScope>(dest.tool->getPDDoc());
        const double one = 1;
        // Each placement opens and closes its own copy run, so no run passes its knowledge of
        // names on to the next; that has to come from the scope or from reading the document
        // again.
        auto place = [&](int page, ToolOnFile& source, double y) {
            const double m[6] = {1, 0, 0, 1, 0, y};
            EXPECT_TRUE(dest.tool->placePageDefault(page, source.tool.get(), 0, nullptr, m, nullptr,
                                                    nullptr, nullptr, PDFTool::kOwnCopyCache,
                                                    &one));
        };
        place(1, a, 560);
        place(1, c, 300);
        // b's font as other code would put it on page 2, named with the tag a placement on
        // page 1 forms for a document's first font.
        CosObj fonts = category(pageObj(*b.tool, 0), "Font");
        ASSERT_EQ(CosObjGetType(fonts), CosDict);
        CosObj font = CosNewNull();
        // Looks for a font with a descriptor directly on its dictionary, which a simple embedded
        // font has. A font without one is passed over, and if several qualify, the last is taken.
        for (const PDFEntry& e : pdfEntries(fonts))
            if (CosObjGetType(CosDictGetKeyString(e.value, "FontDescriptor")) == CosDict)
                font = e.value;
        ASSERT_EQ(CosObjGetType(font), CosDict);
        CosDoc cos = dest.tool->getCosDoc();
        CosObj res = CosDictGetKeyString(pageObj(*dest.tool, 1), "Resources");
        ASSERT_EQ(CosObjGetType(res), CosDict);
        CosObj destFonts = CosDictGetKeyString(res, "Font");
        // The placements may have left the fonts inside their forms and the page with no Font
        // dictionary, so one is added when needed.
        if (CosObjGetType(destFonts) != CosDict) {
            destFonts = CosNewDict(cos, false, 4);
            CosDictPutKeyString(res, "Font", destFonts);
        }
        // Three tags in a row are taken, so the next placement meets a used name even if its count
        // has moved on by one or two.
        for (const char* tag : {"AAZYZA", "AAZYZB", "AAZYZC"}) {
            // Each round copies the font again, so the three names belong to three objects and do
            // not overwrite one another.
            CosObj copy = pdfCopyObject(cos, font);
            const std::string base = atomText(CosDictGetKeyString(copy, "BaseFont"));
            // More than seven characters means a six-letter tag, a plus sign and at least one
            // letter of name; the part from position 6 on keeps the plus sign.
            ASSERT_GT(base.size(), 7u);
            CosDictPutKeyString(copy, "BaseFont", name(cos, (tag + base.substr(6)).c_str()));
            CosDictPutKeyString(destFonts, (std::string("FOther") + tag).c_str(), copy);
        }
        // These placements go to the other page, so they have to notice names that were added to
        // page index 1 behind the tool's back.
        place(0, b, 560);
        place(0, a, 300);
        // The scope ends before the document is saved; in the round without one the pointer is
        // empty and this does nothing.
        scope.reset();
        const fs::path out = dir / ("out" + std::to_string(scoped) + ".pdf");
        saveCopy(*dest.tool, out);
        rows[scoped] = fontRows(out);
        EXPECT_EQ(namesOfSeveralObjects(rows[scoped]), "");
    }
    std::set<std::string> names[2];
    for (int k = 0; k < 2; ++k)
        for (const auto& row : rows[k])
            names[k].insert(row.first);
    // Keeping the names over the runs may save reading them again, but it must not change which
    // names come out.
    EXPECT_EQ(names[1], names[0]);
}
