/*
 * Exercises the calls that create, copy, duplicate, clear and delete whole pages, on small
 * documents built in memory or written to a temporary directory. A test changes a document through
 * a PDFTool, then looks at the Cos objects it left behind, and in several cases also saves the
 * result and hands it to outside programs or compares rendered pixels. Messages gather in an
 * AnyInfo, and its count or codes tell a silent success from a reported error. Page indices given
 * to the tool start at 0, while page numbers given to renderGray start at 1, so index 1 is
 * rendered as page 2.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/subset_fonts.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Gives the document a PageLabels number tree with one decimal range per start. Each range takes
// two slots of Nums, the start index and its style dictionary, so the starts 0 and 2 make an array
// of length 4. The starts are written as they come and so have to be passed in ascending order, as
// a number tree requires. The array itself is returned, which lets a test watch its length shrink
// when the tool drops a range.
CosObj pageLabels(CosDoc c, std::initializer_list<int> starts) {
    CosObj labels = CosNewDict(c, false, 1);
    CosObj nums = CosNewArray(c, false, 4);
    int i = 0;
    for (int s : starts) {
        CosArrayPut(nums, i++, integer(c, s));
        CosObj style = CosNewDict(c, false, 1);
        CosDictPutKeyString(style, "S", name(c, "D"));
        CosArrayPut(nums, i++, style);
    }
    CosDictPutKeyString(labels, "Nums", nums);
    CosDictPutKeyString(CosDocGetRoot(c), "PageLabels", labels);
    return nums;
}

// Progress callback that appends each value to the vector behind d. The cast checks nothing, so d
// has to point to a std::vector<int> that is alive for as long as the progress is reported.
void recordValue(int32_t v, void* d) {
    static_cast<std::vector<int>*>(d)->push_back(v);
}

// The pixels of a page must match those of another file's page.
int worstDifference(const Gray& a, const Gray& b) {
    // Renderings of different size, or with no pixels at all, count as 256, far above the bound of
    // 0 used with this function, so a failed rendering cannot pass as a match.
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

} // namespace

TEST(PDFToolPages, CreatingPagesAndTheirLabels) {
    bindHost();
    AnyInfo info;
    TestDoc doc(5);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    CosObj nums = pageLabels(doc.cos(), {0, 2});
    const double box[4] = {0, 0, 300, 400};
    // The second argument is the index to insert behind, and the result is the index of the new
    // page. With pages 0 to 4 present, 99 is cut back to the end and gives 5; further down, 2
    // gives 3 and -1 gives 0.
    EXPECT_EQ(tool.createPage(box, 99), 5);
    EXPECT_EQ(CosArrayLength(nums), 4);
    CosObj page = doc.page(5);
    CosObj procSet = CosDictGetKeyString(CosDictGetKeyString(page, "Resources"), "ProcSet");
    EXPECT_EQ(nameList(procSet), (std::vector<std::string>{"PDF", "Text", "ImageC"}));
    EXPECT_EQ(tool.createPage(box, 2), 3);
    EXPECT_EQ(CosArrayLength(nums), 2); // only the first range stays
    // A page put in front of the first one removes the whole PageLabels entry from the catalog,
    // not just one of its ranges.
    EXPECT_EQ(tool.createPage(box, -1), 0);
    EXPECT_FALSE(CosDictKnownKeyString(CosDocGetRoot(doc.cos()), "PageLabels"));
    EXPECT_EQ(tool.numPages(), 8);
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFToolPages, CopiedPagesRenderAsTheirSourceWhichStaysUnchanged) {
    fptest::TempDir dir;
    const fs::path src = dir / "src.pdf";
    makePdf(src, 3);
    ToolOnFile source(src);
    CosDoc sc = source.tool->getCosDoc();
    // Private entries of the source page that the copy leaves alone.
    CosObj page1;
    {
        // The page handle is released at once, and its Cos object is used long after that: it
        // belongs to the open document, not to the handle.
        PDPage p = PDDocAcquirePage(source.tool->getPDDoc(), 1);
        page1 = PDPageGetCosObj(p);
        PDPageRelease(p);
    }
    // KRVS_Tools holds one entry that the copy must drop, XCache, and one that it must carry over,
    // Keep. The two together show that the dictionary is filtered rather than copied or dropped as
    // a whole.
    CosObj tools = CosNewDict(sc, true, 2);
    CosDictPutKeyString(tools, "XCache", CosNewDict(sc, true, 1));
    CosDictPutKeyString(tools, "Keep", integer(sc, 1));
    CosDictPutKeyString(page1, "KRVS_Tools", tools);
    CosDictPutKeyString(page1, "DPart", CosNewDict(sc, true, 1));
    CosDictPutKeyString(page1, "B", CosNewArray(sc, false, 0));
    CosDictPutKeyString(page1, "CropBox", numbers(sc, {0, 0, 400, 500}));
    // The reference file is written after the private entries went in and before any copying, so
    // the comparison with the second save covers those entries too.
    const fs::path before = dir / "before.pdf";
    saveCopy(*source.tool, before);

    bindHost();
    AnyInfo info;
    // Without a document the tool starts a new, empty one; the three pages counted below are
    // therefore just the copied ones.
    PDFTool target(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    std::vector<int> values;
    AnyProgress progress(nullptr, nullptr, nullptr, recordValue, &values, 100);
    // The range 0 to 2 includes both ends. Progress runs to 100 over three pages and is reported
    // once per page, rounded down: 100/3 is 33, 200/3 is 66, and the last page gives 100.
    ASSERT_TRUE(target.insertPages(source.tool.get(), 0, 2, PDFTool::DocumentEntries::Copied,
                                   &progress, nullptr, PDFTool::kOwnCopyCache));
    EXPECT_EQ(values, (std::vector<int>{33, 66, 100}));
    ASSERT_EQ(target.numPages(), 3);
    const fs::path after = dir / "after.pdf";
    saveCopy(*source.tool, after);
    EXPECT_EQ(qpdfJson(before), qpdfJson(after));
    // Two failed qpdf runs would both give an empty text and compare equal, so the text must also
    // hold something.
    EXPECT_FALSE(qpdfJson(before).empty());

    const fs::path copy = dir / "copy.pdf";
    saveCopy(target, copy);
    EXPECT_EQ(checkAll(copy), "");
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        // Both files are drawn by the same renderer at the same resolution, so not a single pixel
        // may differ.
        EXPECT_LE(worstDifference(renderGray(before, p, 36), renderGray(copy, p, 36)), 0);
    }
    // Index 1 is the page that was given the private entries above.
    PDPage cp = PDDocAcquirePage(target.getPDDoc(), 1);
    CosObj copied = PDPageGetCosObj(cp);
    PDPageRelease(cp);
    EXPECT_FALSE(CosDictKnownKeyString(copied, "DPart"));
    EXPECT_FALSE(CosDictKnownKeyString(copied, "B"));
    CosObj copiedTools = CosDictGetKeyString(copied, "KRVS_Tools");
    EXPECT_TRUE(CosDictKnownKeyString(copiedTools, "Keep"));
    EXPECT_FALSE(CosDictKnownKeyString(copiedTools, "XCache"));
    EXPECT_EQ(info.count(), 0) << messages(info);
}

// Copies a page that carries a link to itself and a form field. The link is dropped, the field's
// widget is kept and points to the new page, and the target gains an AcroForm that lists the very
// same widget object.
TEST(PDFToolPages, AnnotationsOfCopiedPages) {
    bindHost();
    AnyInfo info;
    TestDoc src(1);
    CosDoc c = src.cos();
    CosObj page = src.page(0);
    // Makes an indirect annotation, so that several places can refer to one object, with P leading
    // back to its page.
    auto annot = [&](const char* subtype) {
        CosObj a = CosNewDict(c, true, 4);
        CosDictPutKeyString(a, "Type", name(c, "Annot"));
        CosDictPutKeyString(a, "Subtype", name(c, subtype));
        CosDictPutKeyString(a, "Rect", numbers(c, {10, 10, 50, 50}));
        CosDictPutKeyString(a, "P", page);
        return a;
    };
    CosObj link = annot("Link");
    CosObj dest = CosNewArray(c, false, 2);
    CosArrayPut(dest, 0, page);
    CosArrayPut(dest, 1, name(c, "Fit"));
    CosDictPutKeyString(link, "Dest", dest);
    CosObj widget = annot("Widget");
    CosDictPutKeyString(widget, "FT", name(c, "Tx"));
    CosDictPutKeyString(widget, "T", CosNewString(c, false, "field", 5));
    // The link comes first and the widget second. When the copy has one annotation and it is the
    // widget, the array has closed up over the dropped link.
    CosObj annots = CosNewArray(c, false, 2);
    CosArrayPut(annots, 0, link);
    CosArrayPut(annots, 1, widget);
    CosDictPutKeyString(page, "Annots", annots);
    CosObj form = CosNewDict(c, false, 1);
    CosObj fields = CosNewArray(c, false, 1);
    // The widget is field and annotation in one dictionary, reached both from the page's Annots
    // and from the form's Fields. A copy that followed the two paths separately would make two
    // objects of it.
    CosArrayPut(fields, 0, widget);
    CosDictPutKeyString(form, "Fields", fields);
    CosDictPutKeyString(CosDocGetRoot(c), "AcroForm", form);
    PDFTool source(src.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    PDFTool target(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    ASSERT_EQ(target.insertPage(&source, 0, -1), 0);
    PDPage p = PDDocAcquirePage(target.getPDDoc(), 0);
    CosObj copied = PDPageGetCosObj(p);
    PDPageRelease(p);
    CosObj kept = CosDictGetKeyString(copied, "Annots");
    ASSERT_EQ(CosArrayLength(kept), 1);
    CosObj w = CosArrayGet(kept, 0);
    EXPECT_EQ(atomText(CosDictGetKeyString(w, "Subtype")), "Widget");
    // The back reference has to be turned to the copied page; compared as an object, it cannot be
    // met by a second copy of the page made along the way.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(w, "P"), copied));
    CosObj newForm = CosDictGetKeyString(CosDocGetRoot(target.getCosDoc()), "AcroForm");
    ASSERT_EQ(CosObjGetType(newForm), CosDict);
    CosObj newFields = CosDictGetKeyString(newForm, "Fields");
    ASSERT_EQ(CosArrayLength(newFields), 1);
    EXPECT_TRUE(CosObjEqual(CosArrayGet(newFields, 0), w)); // the same copy through the cache
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFToolPages, CopyingStopsAtAnAbort) {
    bindHost();
    AnyInfo info;
    TestDoc src(5);
    PDFTool source(src.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    PDFTool target(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    int asked = 0;
    // The callback counts its calls in asked: the first call makes it 1 and lets the copying go
    // on, the second makes it 2 and stops it. Two of the five pages are then in place, and
    // copyPages still returns true, so a caller cannot read an abort from the result.
    AnyAbort abort([](void* d) -> uint16_t { return ++*static_cast<int*>(d) >= 2; }, &asked);
    EXPECT_TRUE(target.copyPages(&source, 0, 4, -1, nullptr, &abort, PDFTool::kOwnCopyCache));
    EXPECT_EQ(target.numPages(), 2);
}

TEST(PDFToolPages, DuplicatedPagesShareOneForm) {
    fptest::TempDir dir;
    bindHost();
    AnyInfo info;
    TestDoc doc(3);
    // The rectangles are 20, 21 and 22 wide, so each page has contents of its own and the forms of
    // two different pages have no reason to be shared.
    for (int i = 0; i < 3; ++i)
        setContents(doc, i, "0 g 10 10 " + std::to_string(20 + i) + " 30 re f\n");
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    // Two duplicates of three pages make nine, with the whole sequence repeated: page 0 comes
    // again as 3 and 6, page 1 as 4 and 7. The original pages are turned into form pages as well,
    // which is why index 0 is tested along with the rest.
    ASSERT_TRUE(tool.duplicatePages(2));
    ASSERT_EQ(tool.numPages(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(tool.isSingleFormPage(i)) << i;
    auto formOf = [&](int n) {
        CosObj res = CosDictGetKeyString(doc.page(n), "Resources");
        return CosDictGetKeyString(CosDictGetKeyString(res, "XObject"), "Fm1");
    };
    // The same object is expected, not an equal one, since the shared form is what keeps the
    // contents from being stored three times.
    EXPECT_TRUE(CosObjEqual(formOf(0), formOf(3)));
    EXPECT_TRUE(CosObjEqual(formOf(0), formOf(6)));
    EXPECT_FALSE(CosObjEqual(formOf(0), formOf(1)));
    const fs::path out = dir / "dup.pdf";
    doc.save(out);
    EXPECT_EQ(checkAll(out), "");
    EXPECT_EQ(worstDifference(renderGray(out, 1, 36), renderGray(out, 4, 36)), 0);
    // A form page that also strokes is no single-form page.
    setContents(doc, 0, "/Fm1 Do 0 0 m 10 10 l S\n");
    EXPECT_FALSE(tool.isSingleFormPage(0));
    EXPECT_EQ(info.count(), 0) << messages(info);
}

// Deleting cuts a range to the pages that exist, while clearing resources refuses one that reaches
// too far. The label ranges start at 0 and 2 and the catalog has an outline dictionary without
// entries, so the side effects of each deletion can be followed.
TEST(PDFToolPages, DeletingPagesAndClearing) {
    bindHost();
    AnyInfo info;
    TestDoc doc(5);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    CosObj nums = pageLabels(doc.cos(), {0, 2});
    CosDictPutKeyString(CosDocGetRoot(doc.cos()), "Outlines", CosNewDict(doc.cos(), true, 1));
    // The range 4 to 10 is cut to page 4, the last one. Nothing moves in front of it, so both
    // label ranges stay.
    ASSERT_TRUE(tool.deletePages(4, 10));
    EXPECT_EQ(CosArrayLength(nums), 4);
    EXPECT_EQ(tool.numPages(), 4);
    // The range -3 to 0 is cut to page 0. The pages behind it all move up, one label range is
    // lost, and the empty outline is gone as well.
    ASSERT_TRUE(tool.deletePages(-3, 0));
    EXPECT_EQ(CosArrayLength(nums), 2);
    EXPECT_FALSE(CosDictKnownKeyString(CosDocGetRoot(doc.cos()), "Outlines"));
    EXPECT_EQ(tool.numPages(), 3);
    setContents(doc, 0, "0 g 0 0 5 5 re f\n");
    CosDictPutKeyString(doc.page(0), "Group", CosNewDict(doc.cos(), false, 1));
    ASSERT_TRUE(tool.clearPage(0));
    EXPECT_FALSE(CosDictKnownKeyString(doc.page(0), "Contents"));
    EXPECT_FALSE(CosDictKnownKeyString(doc.page(0), "Group"));
    EXPECT_TRUE(tool.clearPageResources(0, 2));
    EXPECT_FALSE(tool.clearPageResources(0, 5)); // pages the document lacks are host errors
    // One code stands for the one refused call; the two deletions with ranges beyond the document
    // have left no message.
    EXPECT_EQ(codes(info), std::vector<int>{204});
}

TEST(PDFToolPages, NewDocumentFromPagesOfAnotherTool) {
    fptest::TempDir dir;
    const fs::path src = dir / "src.pdf";
    makePdf(src, 4);
    ToolOnFile source(src);
    CosObj info = CosDocGetInfoDict(source.tool->getCosDoc());
    CosDictPutKeyString(info, "Title", CosNewString(source.tool->getCosDoc(), false, "T", 1));
    const fs::path outPath = dir / "part.pdf";
    // Takes the pages 1 to 2 of the source, both included, into a document that will be written to
    // outPath. No AnyInfo is passed here, so a failing save prints the messages of the source.
    PDFTool part(*source.tool, FilePath(outPath.c_str()), 1, 2, nullptr, nullptr, true);
    EXPECT_EQ(part.numPages(), 2);
    ASSERT_TRUE(part.save(PDFTool::Save::Full)) << messages(source.info);
    EXPECT_EQ(checkAll(outPath), "");
    auto r = fptest::runProgram({"pdfinfo", outPath.string()});
    // The title was set in the source's Info dictionary in memory, so finding it here shows that
    // the new document received that entry. The blanks are the column padding of pdfinfo.
    EXPECT_NE(r.out.find("Title:           T"), std::string::npos) << r.out;
    EXPECT_LE(worstDifference(renderGray(src, 2, 36), renderGray(outPath, 1, 36)), 0);
}

// Links, named destinations and the open action of a Ghostscript file (pdfmark) that lead to
// deleted pages go with them; those to pages that stay still lead there, and mutool reads the
// result without a word.
TEST(PDFToolPages, DeletedPagesTakeTheirDestinationsAlong) {
    fptest::TempDir dir;
    // The first page has four links: two lead to page 2, one directly and one through the name
    // second, and two lead to page 3, again one directly and one by name. The third page has a
    // single link, to second. The open action and the outline entry lead to page 2 as well.
    ASSERT_TRUE(ghostscriptPdf(R"(%!PS
<< /PageSize [200 200] >> setpagedevice
[ /Dest /first /Page 1 /View [/XYZ 0 200 0] /DEST pdfmark
[ /Rect [10 10 90 40] /Page 2 /View [/XYZ 0 200 0] /Subtype /Link /LNK pdfmark
[ /Rect [10 50 90 80] /Dest /third /Subtype /Link /LNK pdfmark
[ /Rect [10 90 90 120] /Page 3 /View [/Fit] /Subtype /Link /LNK pdfmark
[ /Rect [10 130 90 150] /Action /GoTo /Dest /second /Subtype /Link /LNK pdfmark
[ /PageMode /UseNone /Page 2 /View [/Fit] /DOCVIEW pdfmark
showpage
[ /Dest /second /Page 2 /View [/XYZ 0 200 0] /DEST pdfmark
[ /Rect [10 10 90 40] /Page 3 /Subtype /Link /LNK pdfmark
[ /Rect [10 50 90 80] /Page 1 /Subtype /Link /LNK pdfmark
showpage
[ /Dest /third /Page 3 /View [/Fit] /DEST pdfmark
[ /Rect [10 10 90 40] /Dest /second /Subtype /Link /LNK pdfmark
showpage
[ /Title (Two) /Page 2 /OUT pdfmark
)",
                               dir / "in.pdf"));
    const std::string before = qpdfJson(dir / "in.pdf");
    // Without an open action in the input, its absence from the output would prove nothing.
    ASSERT_NE(before.find("/OpenAction"), std::string::npos);
    ToolOnFile open(dir / "in.pdf");
    ASSERT_TRUE(open.tool->deletePages(1, 1)) << messages(open.info);
    saveCopy(*open.tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    EXPECT_EQ(mutoolWords(dir / "out.pdf"), "");

    // What is left: page 1 links to the old third page (directly and by its name), the old
    // third page's link to "second" is gone, and so are the name and the open action.
    TestDoc out(dir / "out.pdf");
    // A page whose Annots entry is missing counts as 0, the same as one with an empty array, so
    // either way of removing the last link passes.
    auto annotCount = [&](int page) {
        CosObj annots = CosDictGetKeyString(out.page(page), "Annots");
        return CosObjGetType(annots) == CosArray ? CosArrayLength(annots) : 0;
    };
    EXPECT_EQ(annotCount(0), 2);
    EXPECT_EQ(annotCount(1), 0);
    const std::string json = qpdfJson(dir / "out.pdf");
    // The JSON from qpdf writes text strings with the prefix u:, so these searches find the
    // destination names and not other uses of the words.
    EXPECT_EQ(json.find("u:second"), std::string::npos);
    EXPECT_NE(json.find("u:third"), std::string::npos);
    EXPECT_NE(json.find("u:first"), std::string::npos);
    EXPECT_EQ(json.find("/OpenAction"), std::string::npos);
}

// A page made from a form into a document that already draws with a different subset under the
// name of one of the form's fonts: a barcode page from a PDF image (the form made in the
// document from the image's page) and a form page taken out into another document (the form
// in its own document). The form's font takes a fresh tag, both subsets stay embedded, the
// text reads and each page draws as its source does; where no name clashes, the names stay as
// they came. Producers: ReportLab (TrueType), cairo and Ghostscript's pdfwrite (CIDFontType2,
// whose tag sits on the Type 0 font, its CIDFont and the CIDFont's descriptor).
TEST(PDFToolPages, FontsOfPagesMadeFromFormsTakeFreshTagsWhereANameClashes) {
    using Make = std::function<void(const fs::path&, const std::string&)>;
    // The first text goes into file a and the second into file b. They use different letters of
    // one font, so the two subsets hold different glyphs and drawing with the wrong one would
    // show.
    const struct Producer {
        const char* name;
        Make make;
        std::string first, second;
    } producers[] = {
        {"ReportLab TrueType",
         [](const fs::path& f, const std::string& t) { makeTextPdf(f, Maker::ReportLab, t); },
         "Alpha quick fox", "Bravo zebra jumps"},
        {"cairo CIDFontType2",
         [](const fs::path& f, const std::string& t) {
             makeCIDPdf(f, CIDMaker::CairoTrueType, t);
         },
         "Αλφαγάμμα", "Ωμέγαβήτα"},
        {"pdfwrite CIDFontType2",
         [](const fs::path& f, const std::string& t) {
             makeCIDPdf(f, CIDMaker::GhostscriptTrueType, t);
         },
         "Αλφαγάμμα", "Ωμέγαβήτα"},
    };
    const struct {
        bool formInDestination; // else in the source's own document
        // True takes the file whose font was renamed to the full name of a's font, false the one
        // tagged QRSTUV.
        bool sameTag;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Producer& p : producers) {
        SCOPED_TRACE(p.name);
        fptest::TempDir dir;
        const fs::path a = dir / "a.pdf", made = dir / "b-made.pdf";
        const fs::path clashing = dir / "b-clash.pdf", apart = dir / "b-apart.pdf";
        p.make(a, p.first);
        p.make(made, p.second);
        const FontRows aRows = fontRows(a);
        ASSERT_EQ(aRows.size(), 1u);
        giveSubsetTag(made, clashing, aRows.begin()->first);
        giveSubsetTag(made, apart, "QRSTUV");
        // Both files use one typeface, so equal tags make the full names equal. The two checks
        // make sure that the clash, and its absence, are really there before the cases run.
        ASSERT_EQ(fontNamesOf(fontRows(clashing)), fontNamesOf(aRows));
        ASSERT_NE(fontNamesOf(fontRows(apart)), fontNamesOf(aRows));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.formInDestination ? "form made in the destination"
                                                         : "form in its own document") +
                         (c.sameTag ? ", same tag" : ", other tag"));
            const fs::path& b = c.sameTag ? clashing : apart;
            const fs::path destFile = dir / "dest.pdf", out = dir / "out.pdf";
            // Every case starts again from a fresh copy of a, whose one page already draws with
            // the first subset; it has to be in place before the tool opens it.
            fs::copy_file(a, destFile, fs::copy_options::overwrite_existing);
            ToolOnFile dest(destFile), source(b);
            PDPage page = PDDocAcquirePage(source.tool->getPDDoc(), 0);
            const std::string temp = dir.path().string();
            // The form is built from the page while the handle is held. In the second kind of case
            // it lives in the source document, so createPageFromForm has to bring it over together
            // with its font.
            PDFXObject form(c.formInDestination ? dest.tool->getCosDoc()
                                                : source.tool->getCosDoc(),
                            page, temp.c_str(), nullptr);
            PDPageRelease(page);
            // The form page goes behind index 0 and becomes index 1, which is page 2 in the
            // renderings below.
            EXPECT_EQ(dest.tool->createPageFromForm(form, 0), 1) << messages(dest.info);
            EXPECT_EQ(dest.info.count(), 0) << messages(dest.info);
            saveCopy(*dest.tool, out);
            const FontRows rows = fontRows(out);
            EXPECT_EQ(namesOfSeveralObjects(rows), "");
            // Two font objects under two names: a clash must be solved by a new name, not by
            // dropping one of the subsets.
            EXPECT_EQ(fontObjectsOf(rows).size(), 2u);
            EXPECT_EQ(rows.size(), 2u);
            if (!c.sameTag) {
                std::set<std::string> asMade = fontNamesOf(aRows);
                asMade.insert(fontRows(apart).begin()->first);
                EXPECT_EQ(fontNamesOf(rows), asMade);
            }
            EXPECT_EQ(fontNameFaults(out), "");
            const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
            EXPECT_NE(text.out.find(p.first), std::string::npos) << text.out;
            EXPECT_NE(text.out.find(p.second), std::string::npos) << text.out;
            EXPECT_LE(landingDiff(out, {1, &a, 0, 0}), 4);
            EXPECT_LE(landingDiff(out, {2, &b, 0, 0}), 4);
            EXPECT_EQ(checkAll(out), "");
        }
    }
}
