// PDModel pages: acquiring, boxes with inheritance, rotation, page-tree edits and their
// notifications, annotations, thumbnails and optional content.
#include <cctype>
#include <cstring>

#include "core/notifications.h"
#include "fpsdk/notify_selectors.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

// The notification registry is shared by the whole process, so it is emptied both before and after
// each test. A callback left registered by one test would otherwise run during the next and change
// the globals that test counts with.
struct PDPages : PdfFixture {
    void SetUp() override {
        PdfFixture::SetUp();
        Notifications::instance().clear();
    }
    void TearDown() override { Notifications::instance().clear(); }
};

struct PagesChange {
    PDOperation op;
    ASInt32 from, to;
};
// The fixture does not reset these three globals. A test that reads one has to clear it itself, at
// the point from which it wants to count.
std::vector<PagesChange> gPageChanges;
int gContentChanges = 0;
int gPageDidChange = 0;

// The callbacks are registered through a reinterpret_cast to HFTEntry, so the compiler does not
// check their parameter lists. Each must match what the notification's sender passes, or the call
// is undefined behaviour.
void onPagesChanged(PDDoc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32, void*) {
    gPageChanges.push_back({op, from, to});
}
void onContents(PDPage, void*) {
    ++gContentChanges;
}
void onPageChanged(PDPage, void*) {
    ++gPageDidChange;
}

// Each page's content draws its own number as the width of a rectangle, so order is visible.
std::string pageMarks(PDDoc doc) {
    std::string out;
    for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) {
        PDPage p = PDDocAcquirePage(doc, i);
        CosObj c = CosDictGetKeyString(PDPageGetCosObj(p), "Contents");
        // The mark is just the first byte of the page's content, the digit that numberedDoc writes
        // there. It tells pages apart up to number 9; a tenth further page would start with "1"
        // again.
        out += streamData(c).substr(0, 1);
        PDPageRelease(p);
    }
    return out;
}

PDDoc numberedDoc(int n) {
    PDDoc doc = PDDocCreate();
    for (int i = 0; i < n; ++i) {
        // The new page goes after page i - 1, so the first one passes -1, which puts it at the
        // front. The caller owns the returned document and has to close it.
        PDPage p = PDDocCreatePage(doc, i - 1, fixedRect(0, 0, 300, 400));
        setContents(p, std::to_string(i) + " 0 0 RG 0 0 10 10 re S\n");
        PDPageRelease(p);
    }
    return doc;
}

} // namespace

TEST_F(PDPages, BoxesInheritAndFallBack) {
    PDDoc doc = PDDocCreate();
    PDPage page = PDDocCreatePage(doc, -1, fixedRect(0, 0, 612, 792));
    CosObj pageObj = PDPageGetCosObj(page);
    CosDoc cd = PDDocGetCosDoc(doc);
    // Move the MediaBox up to the page-tree node: it is inherited.
    CosObj parent = CosDictGetKeyString(pageObj, "Parent");
    CosObj box = CosNewArray(cd, false, 4);
    // Putting at the index equal to the current length appends, so the four values land in the
    // order left, bottom, right, top.
    for (int v : {10, 20, 310, 420})
        CosArrayPut(box, CosArrayLength(box), CosNewInteger(cd, false, v));
    CosDictPutKeyString(parent, "MediaBox", box);
    CosDictRemoveKeyString(pageObj, "MediaBox");
    ASFixedRect r;
    // The boxes come back as 16.16 fixed-point numbers although the array holds integers: 10 is
    // read as 10 << 16, which is 655360.
    PDPageGetMediaBox(page, &r);
    EXPECT_EQ(r.left, 10 << 16);
    EXPECT_EQ(r.bottom, 20 << 16);
    EXPECT_EQ(r.right, 310 << 16);
    EXPECT_EQ(r.top, 420 << 16);
    PDPageGetCropBox(page, &r);
    EXPECT_EQ(r.right, 310 << 16) << "CropBox falls back to the MediaBox";
    // The false result says that no TrimBox is set, which is not an error: r can still be read
    // afterwards and has the MediaBox's top edge, 420.
    EXPECT_FALSE(PDPageGetBox(page, atom("TrimBox"), &r));
    EXPECT_EQ(r.top, 420 << 16);
    // A box written upside down is normalised.
    PDPageSetBox(page, atom("TrimBox"), fixedRect(300, 400, 20, 30));
    EXPECT_TRUE(PDPageGetBox(page, atom("TrimBox"), &r));
    EXPECT_EQ(r.left, 20 << 16);
    EXPECT_EQ(r.top, 400 << 16);
    PDPageSetCropBox(page, fixedRect(50.5, 60, 200, 300));
    PDPageGetCropBox(page, &r);
    // 50.5 is exact in 16.16 (3309568), so the comparison needs no tolerance. Another fraction
    // might be rounded on its way through the file's number form.
    EXPECT_EQ(r.left, static_cast<ASFixed>(50.5 * 65536));
    ASFixedRect bleed;
    // The result is ignored on purpose of the check below, which looks at the rectangle: r still
    // holds the CropBox just set, so bleed has to start at the same left edge.
    PDPageGetBox(page, atom("BleedBox"), &bleed);
    EXPECT_EQ(bleed.left, r.left) << "BleedBox falls back to the CropBox";
    // A name that is not one of the page boxes raises an error, unlike a known box that is merely
    // absent, which returns false.
    EXPECT_EQ(errorOf([&] { PDPageGetBox(page, atom("NoBox"), &r); }), genErrBadParm);
    PDPageRelease(page);
    PDDocClose(doc);
}

TEST_F(PDPages, RotationAndItsNotification) {
    Notifications::instance().add(PDPageDidChangeNSEL, nullptr,
                                  reinterpret_cast<HFTEntry>(&onPageChanged), nullptr);
    // The counter starts before the document is built, so the count of 1 expected below also shows
    // that creating the page and setting its contents do not send this notification.
    gPageDidChange = 0;
    PDDoc doc = numberedDoc(1);
    PDPage page = PDDocAcquirePage(doc, 0);
    EXPECT_EQ(PDPageGetRotate(page), 0);
    // Negative angles are brought into the range from 0 up to 360, so -90 reads back as 270. An
    // angle that is not a multiple of 90 is refused, and the count of 1 shows that the refused
    // call notifies nobody.
    PDPageSetRotate(page, -90);
    EXPECT_EQ(PDPageGetRotate(page), 270);
    EXPECT_EQ(errorOf([&] { PDPageSetRotate(page, 45); }), genErrBadParm);
    EXPECT_EQ(gPageDidChange, 1);
    PDPageRelease(page);
    PDDocClose(doc);
}

TEST_F(PDPages, AcquireGivesOnePagePerObjectAndNumbers) {
    PDDoc doc = numberedDoc(3);
    PDPage a = PDDocAcquirePage(doc, 1);
    PDPage b = PDDocAcquirePage(doc, 1);
    // Acquiring the same page twice gives the same handle, not a second object. Each acquire still
    // needs a release of its own, hence the two calls at the end.
    EXPECT_EQ(a, b);
    EXPECT_EQ(PDPageGetNumber(a), 1);
    EXPECT_EQ(PDDocGetPageObjNumber(doc, PDPageGetCosObj(a)), 1);
    EXPECT_EQ(PDPageGetDoc(a), doc);
    EXPECT_EQ(CosObjGetType(PDPageGetCosResources(a)), CosDict);
    // The dictionary is an indirect object of this very document but is not in its page tree, so
    // belonging to the file is not enough to have a page number.
    EXPECT_EQ(
        errorOf([&] { PDDocGetPageObjNumber(doc, CosNewDict(PDDocGetCosDoc(doc), true, 1)); }),
        pdErrNotAPage);
    // Three pages are numbered 0 to 2, so 3 is the first number past the end. Here -1 is an error
    // too, while as the "after page" argument of a create, move or insert it means the front.
    EXPECT_EQ(errorOf([&] { PDDocAcquirePage(doc, 3); }), pdErrBadPageNumber);
    EXPECT_EQ(errorOf([&] { PDDocAcquirePage(doc, -1); }), pdErrBadPageNumber);
    PDPageRelease(a);
    PDPageRelease(b);
    PDDocClose(doc);
}

TEST_F(PDPages, PageTreeEditsAndTheirNotifications) {
    Notifications::instance().add(PDDocDidChangePagesNSEL, nullptr,
                                  reinterpret_cast<HFTEntry>(&onPagesChanged), nullptr);
    PDDoc doc = numberedDoc(4);
    PDDoc src = numberedDoc(3);
    // The callback is already registered while the two documents are built, so whatever that
    // recorded is dropped here. The count of 4 below covers only the edits that follow.
    gPageChanges.clear();
    EXPECT_EQ(pageMarks(doc), "0123");
    // The first number is the page to move behind and the second the page that moves, both counted
    // before the move. Page 3 is the last of four, so "0123" becomes "1230".
    PDDocMovePage(doc, 3, 0); // first page to the end
    EXPECT_EQ(pageMarks(doc), "1230");
    PDDocMovePage(doc, -1, 2); // third page to the front
    EXPECT_EQ(pageMarks(doc), "3120");
    // Both ends of the range are included: pages 1 and 2 of "3120" go and "30" stays.
    PDDocDeletePages(doc, 1, 2);
    EXPECT_EQ(pageMarks(doc), "30");
    // This takes two pages of src, starting at its page 1, and puts them after page 0, so the
    // marks "1" and "2" go between "3" and "0".
    PDDocInsertPages(doc, 0, src, 1, 2, 0);
    EXPECT_EQ(pageMarks(doc), "3120");
    // Both calls run past an end: page 9 does not exist in a document of four, and two pages from
    // page 2 would need a fourth page in src. Neither may change the tree or notify, so the two
    // moves, the delete and the insert make exactly 4 records.
    EXPECT_EQ(errorOf([&] { PDDocDeletePages(doc, 2, 9); }), pdErrBadPageNumber);
    EXPECT_EQ(errorOf([&] { PDDocInsertPages(doc, 0, src, 2, 2, 0); }), pdErrBadPageNumber);
    ASSERT_EQ(gPageChanges.size(), 4u);
    size_t last = gPageChanges.size() - 1;
    EXPECT_EQ(gPageChanges[last].op, pdOpInsertPages);
    // An insert reports the numbers its pages have afterwards, here 1 and 2. A delete reports the
    // numbers the pages had before they went, which happen to be the same pair.
    EXPECT_EQ(gPageChanges[last].from, 1);
    EXPECT_EQ(gPageChanges[last].to, 2);
    EXPECT_EQ(gPageChanges[last - 1].op, pdOpDeletePages);
    EXPECT_EQ(gPageChanges[last - 1].from, 1);
    EXPECT_EQ(gPageChanges[last - 1].to, 2);
    EXPECT_EQ(gPageChanges[last - 2].op, pdOpMovePages);
    fptest::TempDir t;
    std::string path = (t / "edited.pdf").string();
    saveAs(doc, path);
    EXPECT_TRUE(qpdfChecks(path));
    auto r = fptest::runProgram({"qpdf", "--show-npages", path});
    EXPECT_EQ(r.out, "4\n");
    PDDocClose(src);
    PDDocClose(doc);
}

TEST_F(PDPages, ContentChangeNotifications) {
    Notifications::instance().add(PDPageContentsDidChangeNSEL, nullptr,
                                  reinterpret_cast<HFTEntry>(&onContents), nullptr);
    gContentChanges = 0;
    PDDoc doc = numberedDoc(1);
    // The flag is cleared after the document is built, so that finding it set below is not left
    // over from building the page.
    PDDocClearFlags(doc, PDDocNeedsSave);
    PDPage page = PDDocAcquirePage(doc, 0);
    PDPageNotifyContentsDidChange(page);
    EXPECT_EQ(gContentChanges, 1);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocNeedsSave);
    PDPageRelease(page);
    PDDocClose(doc);
}

TEST_F(PDPages, AnnotationsAddGetRemove) {
    PDDoc doc = numberedDoc(1);
    CosDoc cd = PDDocGetCosDoc(doc);
    PDPage page = PDDocAcquirePage(doc, 0);
    EXPECT_EQ(PDPageGetNumAnnots(page), 0);
    // The dictionary is made as a direct object and without a P entry. The checks below therefore
    // show that adding it to the page turns it into an indirect object and points P back at that
    // page.
    auto annot = [&](const char* contents) {
        CosObj a = CosNewDict(cd, false, 4);
        CosDictPutKeyString(a, "Type", CosNewName(cd, false, atom("Annot")));
        CosDictPutKeyString(a, "Subtype", CosNewName(cd, false, atom("Text")));
        CosDictPutKeyString(a, "Contents", CosNewString(cd, false, contents, 1));
        CosObj rect = CosNewArray(cd, false, 4);
        for (int v : {10, 10, 30, 30})
            CosArrayPut(rect, CosArrayLength(rect), CosNewInteger(cd, false, v));
        CosDictPutKeyString(a, "Rect", rect);
        return a;
    };
    // As a position, -2 appends and -1 puts at the front. The list grows from A to AB and then to
    // CAB.
    PDPageAddAnnot(page, -2, annot("A"));
    PDPageAddAnnot(page, -2, annot("B"));
    PDPageAddAnnot(page, -1, annot("C")); // at the front
    ASSERT_EQ(PDPageGetNumAnnots(page), 3);
    std::string order;
    for (int i = 0; i < 3; ++i) {
        CosObj a = PDPageGetAnnot(page, i);
        EXPECT_TRUE(CosObjIsIndirect(a));
        EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(a, "P"), PDPageGetCosObj(page)));
        order += CosStringValue(CosDictGetKeyString(a, "Contents"), nullptr)[0];
    }
    EXPECT_EQ(order, "CAB");
    PDPageRemoveAnnot(page, 0);
    EXPECT_EQ(PDPageGetNumAnnots(page), 2);
    // After the removal two annotations remain, numbered 0 and 1, so 2 is the first index out of
    // range.
    EXPECT_EQ(errorOf([&] { PDPageGetAnnot(page, 2); }), pdErrBadAnnotIndex);
    PDPageRelease(page);
    fptest::TempDir t;
    saveAs(doc, (t / "annots.pdf").string());
    EXPECT_TRUE(qpdfChecks((t / "annots.pdf").string()));
    PDDocClose(doc);
}

TEST_F(PDPages, ThumbnailsAreMadeAndDeleted) {
    PDDoc doc = numberedDoc(3);
    // Three RGB entries make 2 the highest index, which is the number passed with the palette
    // below; -1 goes with no palette. Entry 0 is 255, 255, 255, so in the indexed thumbnail white
    // paper is stored as the byte 0.
    ASUns8 palette[] = {255, 255, 255, 0, 0, 0, 255, 0, 0};
    PDDocCreateThumbs(doc, 0, 1, atom("DeviceRGB"), 8, -1, nullptr, nullptr, nullptr);
    PDDocCreateThumbs(doc, 2, 2, atom("DeviceRGB"), 8, 2, palette, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PDPage p = PDDocAcquirePage(doc, i);
        CosObj thumb = CosDictGetKeyString(PDPageGetCosObj(p), "Thumb");
        ASSERT_EQ(CosObjGetType(thumb), CosStream);
        int w = CosIntegerValue(CosDictGetKeyString(thumb, "Width"));
        int h = CosIntegerValue(CosDictGetKeyString(thumb, "Height"));
        // The pages are 300 by 400, so the height is the long side, and the width is 300 * 106 /
        // 400 = 79.5, rounded to 80.
        EXPECT_EQ(h, 106) << "the long side is 106 pixels";
        EXPECT_EQ(w, 80);
        // Pages 0 and 1 hold three bytes for each pixel and page 2 one palette index. Rows are not
        // padded, so the decoded sizes are 80 * 106 * 3 = 25440 and 80 * 106 = 8480 bytes.
        size_t n = i < 2 ? 3 : 1;
        std::string data = streamData(thumb);
        ASSERT_EQ(data.size(), static_cast<size_t>(w) * h * n);
        // Mostly white paper.
        EXPECT_EQ(static_cast<unsigned char>(data[data.size() / 2]), i < 2 ? 255 : 0);
        PDPageRelease(p);
    }
    fptest::TempDir t;
    saveAs(doc, (t / "thumbs.pdf").string());
    EXPECT_TRUE(qpdfChecks((t / "thumbs.pdf").string()));
    // The cancel callback is asked before the first page is handled. Answering true at once
    // therefore leaves even page 0 with its thumbnail, and the call without a callback has to
    // remove it.
    auto cancelAll = [](void*) -> ASBool { return true; };
    PDDocDeleteThumbs(doc, 0, 2, cancelAll, nullptr);
    PDPage p0 = PDDocAcquirePage(doc, 0);
    EXPECT_TRUE(CosDictKnownKeyString(PDPageGetCosObj(p0), "Thumb")) << "cancelled before any";
    PDPageRelease(p0);
    PDDocDeleteThumbs(doc, 0, 2, nullptr, nullptr);
    p0 = PDDocAcquirePage(doc, 0);
    EXPECT_FALSE(CosDictKnownKeyString(PDPageGetCosObj(p0), "Thumb"));
    PDPageRelease(p0);
    EXPECT_EQ(errorOf([&] {
                  PDDocCreateThumbs(doc, 0, 0, atom("DeviceCMYK"), 8, -1, nullptr, nullptr,
                                    nullptr);
              }),
              genErrBadParm);
    PDDocClose(doc);
}

// Renderers still apply what a hidden section does to the graphics state: flattening keeps
// those operators (and a clip) and drops only the painting.
TEST_F(PDPages, FlatteningKeepsWhatHiddenSectionsDoToTheState) {
    struct Case {
        const char* content;
        const char* flat; // blanks collapsed
    };
    // Painting goes while its side effects stay. W* f becomes W* n, which clips without filling.
    // The ' operator shows a string on the next line, so its T* remains; the \" operator also sets
    // word and character spacing, so 1 2 (b) \" leaves 1 Tw 2 Tc T*. In the last case the inline
    // image and the nested BMC go, but q stays because the Q after the section needs it. The
    // advance of the dropped strings is tested separately, with fonts that have widths.
    const Case cases[] = {
        {"/OC /h BDC 1 0 0 rg BT /F1 12 Tf 10 20 Td (x) Tj EMC (y) Tj ET",
         "1 0 0 rg BT /F1 12 Tf 10 20 Td (y) Tj ET"},
        {"q /OC /h BDC 2 0 0 2 0 0 cm /Im Do 0 0 5 5 re f EMC 1 1 m 2 2 l S Q",
         "q 2 0 0 2 0 0 cm 1 1 m 2 2 l S Q"},
        {"/OC /h BDC 0 0 5 5 re W n 1 1 m 2 2 l S 3 3 m 4 4 l W* f EMC 0 g",
         "0 0 5 5 re W n 3 3 m 4 4 l W* n 0 g"},
        {"BT /OC /h BDC (a) ' 1 2 (b) \" [(c)] TJ EMC (d) Tj ET", "BT T* 1 Tw 2 Tc T* (d) Tj ET"},
        {"/OC /h BDC BI /W 1 /H 1 /BPC 8 /CS /G ID \xFF EI /Tag BMC q EMC Q EMC", "q Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        PDDoc doc = numberedDoc(1);
        CosDoc cd = PDDocGetCosDoc(doc);
        // The group is made indirect because the OCGs list, the OFF list and the page's Properties
        // must all refer to one and the same object. Direct copies could not be recognised as the
        // same group.
        CosObj hidden = CosNewDict(cd, true, 2);
        CosDictPutKeyString(hidden, "Type", CosNewName(cd, false, atom("OCG")));
        CosObj props = CosNewDict(cd, false, 2);
        CosObj all = CosNewArray(cd, false, 1);
        CosArrayPut(all, 0, hidden);
        CosDictPutKeyString(props, "OCGs", all);
        CosObj config = CosNewDict(cd, false, 1);
        // The one array serves as both the list of all groups and the list of those switched off,
        // as the document's single group is hidden.
        CosDictPutKeyString(config, "OFF", all);
        CosDictPutKeyString(props, "D", config);
        CosDictPutKeyString(CosDocGetRoot(cd), "OCProperties", props);
        PDPage page = PDDocAcquirePage(doc, 0);
        CosObj properties = CosNewDict(cd, false, 1);
        // The content names its group as /h, and this entry in the page's Properties resources is
        // what ties that name to the group.
        CosDictPutKeyString(properties, "h", hidden);
        CosDictPutKeyString(PDPageGetCosResources(page), "Properties", properties);
        setContents(page, c.content);
        EXPECT_TRUE(PDPageFlattenOC(page, PDDocGetOCContext(doc)));
        std::string flat;
        // Each run of blanks becomes one space, and blanks at the start and end are dropped, so
        // the comparison depends on the operators and operands and not on how the flattened stream
        // is laid out.
        for (char ch : streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"))) {
            const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
            if (!blank)
                flat += ch;
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        while (!flat.empty() && flat.back() == ' ')
            flat.pop_back();
        EXPECT_EQ(flat, c.flat);
        PDPageRelease(page);
        PDDocClose(doc);
    }
}

namespace {

struct Word {
    std::string text;
    double x = 0, y = 0;
};

// The words pdftotext finds on the first page, with their left and top edges.
std::vector<Word> wordsOf(const std::string& path) {
    const auto r = fptest::runProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Word> words;
    // The space in "<word " belongs to the search. The search then goes on from at + 1, so the
    // same tag is not found again.
    for (size_t at = r.out.find("<word "); at != std::string::npos;
         at = r.out.find("<word ", at + 1)) {
        Word w;
        const size_t open = r.out.find('>', at), close = r.out.find("</word>", at);
        // A tag that does not parse or is not closed ends the loop and leaves the words found so
        // far. Callers have to check the count before they index the result.
        if (std::sscanf(r.out.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &w.x, &w.y) != 2 ||
            open == std::string::npos || close == std::string::npos)
            break;
        w.text = r.out.substr(open + 1, close - open - 1);
        words.push_back(w);
    }
    return words;
}

// A page whose hidden layer h holds strings in a Helvetica (F1), a Type 3 font of one square
// glyph A 600 units wide (F3), and a Type 0 font with widths of its own, written horizontally
// (F9) or vertically (F8).
std::string hiddenTextPdf(const std::string& content) {
    // The glyph's own d1 width is 500 while the font's Widths entry says 600. The two differ, so a
    // wrong source shows: (AAA) at 24 points advances 3 * 0.6 * 24 = 43.2 points, against 36 with
    // the glyph's number.
    const std::string glyph = "500 0 0 0 400 700 d1 0 0 400 700 re f";
    // The references rely on the objects being numbered from 1 in the order of this list: the page
    // is 3, its content 4, the hidden group 6. An object added anywhere but at the end shifts
    // those after it, and their references have to follow.
    return pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >> "
        ">>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R /F3 7 0 R /F9 9 0 R /F8 12 0 R >> /Properties << /h 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /OCG /Name (Hidden) >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 "
        "0] /CharProcs << /sq 8 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq] >> "
        "/FirstChar 65 /LastChar 65 /Widths [600] /Resources << >> >>",
        "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts "
        "[10 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 11 0 R /DW 1000 /W [36 "
        "[700 800] 3 [250]] /DW2 [880 -1000] /W2 [36 [-600 350 880]] >>",
        "<< /Type /FontDescriptor /FontName /Wide /Flags 4 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-V /DescendantFonts "
        "[10 0 R] >>",
    });
}

} // namespace

// A hidden string is not drawn, but renderers still move the text position past it: the
// visible text after it stays where pdftotext, which leaves hidden layers out, finds it in the
// input.
TEST_F(PDPages, FlatteningKeepsTheAdvanceOfHiddenStrings) {
    // A Helvetica W is 944 units wide, so forty of them advance 37760 thousandths of the font
    // size, too much for a single offset limited to 32767. The size of 6 points used with it keeps
    // the advance at about 227 points, inside the 400-point page.
    const std::string wide(40, 'W');
    // In the F9 case the six codes have widths 700, 800, 250, 700, 1000 (the default) and 700,
    // together 4150. At size 20 that is 83 points, plus 6 of character spacing, so the visible
    // word starts at 20 + 89 = 109. Word spacing wrongly applied to <0020> would add 3. In the
    // case of font size 0, six characters at 4 points each move the word from 20 to 44.
    const std::string cases[] = {
        "BT /F1 24 Tf 20 150 Td /OC /h BDC (Hidden ) Tj EMC (Visible) Tj ET",
        // Character and word spacing, horizontal scaling and a TJ's own offsets.
        "BT /F1 24 Tf 2 Tc 5 Tw 80 Tz 20 150 Td /OC /h BDC [(Hid) -500 (den )] TJ EMC (Visible) "
        "Tj ET",
        // Spacing set by a hidden operator applies to the hidden string after it.
        "BT /F1 24 Tf 20 150 Td /OC /h BDC 3 Tc 7 Tw (Hidden ) Tj EMC 0 Tc 0 Tw (Visible) Tj ET",
        "BT /F1 24 Tf 30 TL 20 150 Td /OC /h BDC (Hidden ) ' 3 1 (More ) \" EMC (Visible) Tj ET",
        "BT /F3 24 Tf 20 150 Td /OC /h BDC (AAA) Tj EMC /F1 24 Tf (Visible) Tj ET",
        // Two-byte codes: no word spacing for <0020>.
        "BT /F9 20 Tf 3 Tw 1 Tc 20 150 Td /OC /h BDC <002400250003002400200024> Tj EMC /F1 24 Tf "
        "(Visible) Tj ET",
        "BT /F8 20 Tf 1 Tc 200 180 Td /OC /h BDC <0024002500240003> Tj [<0024> 100 <0025>] TJ EMC "
        "/F1 24 Tf (V) Tj ET",
        // No font size to scale an offset by: the character spacing alone moves.
        "BT /F1 0 Tf 4 Tc 20 150 Td /OC /h BDC (Hidden) Tj EMC /F1 24 Tf 0 Tc (Visible) Tj ET",
        // An advance past the largest number a content offset may hold.
        ("BT /F1 6 Tf 20 150 Td /OC /h BDC (" + wide + ") Tj EMC /F1 24 Tf (Visible) Tj ET")
            .c_str(),
    };
    fptest::TempDir t;
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        const std::string in = (t / "in.pdf").string(), out = (t / "flat.pdf").string();
        fptest::writeFile(in, hiddenTextPdf(content));
        // The expected place is measured from the unflattened file, so no coordinates are written
        // into the test. Both counts are asserted to be 1 before element 0 is read.
        const std::vector<Word> drawn = wordsOf(in);
        ASSERT_EQ(drawn.size(), 1u) << "the hidden strings are left out";
        PDDoc doc = open(in);
        PDPage page = PDDocAcquirePage(doc, 0);
        EXPECT_TRUE(PDPageFlattenOC(page, PDDocGetOCContext(doc)));
        PDPageRelease(page);
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        // With its layer marking gone, a hidden string left in the content would now be found by
        // pdftotext as well. A single word therefore shows that the strings were removed and only
        // their advance was kept.
        const std::vector<Word> flat = wordsOf(out);
        ASSERT_EQ(flat.size(), 1u) << "no hidden string is left as text";
        EXPECT_EQ(flat[0].text, drawn[0].text);
        EXPECT_NEAR(flat[0].x, drawn[0].x, 0.01);
        EXPECT_NEAR(flat[0].y, drawn[0].y, 0.01);
    }
}

TEST_F(PDPages, OptionalContentGroupsStatesAndFlattening) {
    PDDoc doc = numberedDoc(1);
    CosDoc cd = PDDocGetCosDoc(doc);
    auto group = [&](const char* name) {
        CosObj g = CosNewDict(cd, true, 2);
        CosDictPutKeyString(g, "Type", CosNewName(cd, false, atom("OCG")));
        CosDictPutKeyString(g, "Name", CosNewString(cd, false, name, 1));
        return g;
    };
    CosObj shown = group("S"), hidden = group("H");
    CosObj props = CosNewDict(cd, false, 2);
    CosObj all = CosNewArray(cd, false, 2);
    CosArrayPut(all, 0, shown);
    CosArrayPut(all, 1, hidden);
    CosDictPutKeyString(props, "OCGs", all);
    CosObj config = CosNewDict(cd, false, 1);
    CosObj off = CosNewArray(cd, false, 1);
    CosArrayPut(off, 0, hidden);
    // Only the second group is listed as off; the first is in no such list and counts as on. The
    // states read from the context below rest on this.
    CosDictPutKeyString(config, "OFF", off);
    CosDictPutKeyString(props, "D", config);
    CosDictPutKeyString(CosDocGetRoot(cd), "OCProperties", props);

    PDPage page = PDDocAcquirePage(doc, 0);
    CosObj res = PDPageGetCosResources(page);
    CosObj properties = CosNewDict(cd, false, 2);
    CosDictPutKeyString(properties, "oc1", shown);
    CosDictPutKeyString(properties, "oc2", hidden);
    CosDictPutKeyString(res, "Properties", properties);
    // The hidden section holds an inline image, whose data is one raw byte for its single 8-bit
    // gray pixel, and a marked section with an EMC of its own. The flattening has to count the
    // nesting: stopping at the first EMC would leave the outer one behind.
    setContents(page, "q /OC /oc1 BDC 0 0 1 rg 0 0 10 10 re f EMC\n"
                      "/OC /oc2 BDC 1 0 0 rg BI /W 1 /H 1 /BPC 8 /CS /G ID \xFF EI\n"
                      "/Span <</MCID 0>> BDC 0 0 5 5 re f EMC EMC Q\n");

    // The array ends with a null entry and belongs to the caller, who frees it with ASfree. Its
    // order is that of the OCGs array, so entry 0 is the shown group and entry 1 the hidden one.
    PDOCG* groups = PDDocGetOCGs(doc);
    ASSERT_NE(groups, nullptr);
    int n = 0;
    while (groups[n])
        ++n;
    EXPECT_EQ(n, 2);
    PDOCContext ctx = PDDocGetOCContext(doc);
    EXPECT_TRUE(PDOCGGetCurrentState(groups[0], ctx));
    EXPECT_FALSE(PDOCGGetCurrentState(groups[1], ctx));
    EXPECT_TRUE(CosObjEqual(PDOCGGetCosObj(groups[1]), hidden));
    // Looking a group up by its Cos object gives the same handle as the list does, so handles can
    // be compared directly.
    EXPECT_EQ(PDOCGFromCosObj(hidden), groups[1]);
    ASfree(groups);
    PDOCG* onPage = PDPageGetOCGs(page);
    ASSERT_NE(onPage, nullptr);
    EXPECT_NE(onPage[1], nullptr);
    ASfree(onPage);

    EXPECT_TRUE(PDPageFlattenOC(page, ctx));
    std::string flat = streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    EXPECT_NE(flat.find("/oc1 BDC"), std::string::npos);
    EXPECT_EQ(flat.find("oc2"), std::string::npos);
    EXPECT_EQ(flat.find("BI"), std::string::npos);
    EXPECT_EQ(flat.find("MCID"), std::string::npos) << "nested sections go with the hidden one";
    EXPECT_NE(flat.find("Q"), std::string::npos);
    // The result tells whether anything was removed. The section left is visible, so a second pass
    // has nothing to do and returns false.
    EXPECT_FALSE(PDPageFlattenOC(page, ctx)) << "nothing left to remove";
    // Turning the group on keeps its content on a later flattening.
    PDOCGSetCurrentState(PDOCGFromCosObj(shown), ctx, false);
    // The first group is now off in ctx, so the section that survived the first pass counts as
    // hidden. This pass has work again, and the oc1 marking goes with its content.
    EXPECT_TRUE(PDPageFlattenOC(page, ctx));
    flat = streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    EXPECT_EQ(flat.find("oc1"), std::string::npos);
    PDPageRelease(page);
    PDDocClose(doc);
}

namespace {

// Each edit a tool makes to pages or the document marks it unsaved, which the window's title
// shows and the close question asks about: boxes, rotation, the page tree, the info, the
// annotations and the thumbnails, each on a document read from a saved file.
TEST_F(PDPages, EveryEditOfPagesAndTheDocumentMarksItUnsaved) {
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas that capture nothing, so each edit has to
        // work from the document and its first page alone.
        void (*edit)(PDDoc doc, PDPage first);
    };
    // Each edit runs on its own freshly opened copy of three pages, so page numbers 0 to 2 are
    // valid in all of them and no case depends on the one before.
    const Case cases[] = {
        {"rotation", [](PDDoc, PDPage p) { PDPageSetRotate(p, 90); }},
        {"media box", [](PDDoc, PDPage p) { PDPageSetMediaBox(p, fixedRect(0, 0, 200, 300)); }},
        {"crop box", [](PDDoc, PDPage p) { PDPageSetCropBox(p, fixedRect(10, 10, 200, 300)); }},
        {"trim box",
         [](PDDoc, PDPage p) {
             PDPageSetBox(p, ASAtomFromString("TrimBox"), fixedRect(10, 10, 200, 300));
         }},
        {"new page",
         [](PDDoc d, PDPage) { PDPageRelease(PDDocCreatePage(d, 0, fixedRect(0, 0, 100, 100))); }},
        {"pages inserted",
         [](PDDoc d, PDPage) {
             PDDoc other = numberedDoc(1);
             PDDocInsertPages(d, 0, other, 0, 1, 0);
             PDDocClose(other);
         }},
        {"page deleted", [](PDDoc d, PDPage) { PDDocDeletePages(d, 1, 1); }},
        {"page moved", [](PDDoc d, PDPage) { PDDocMovePage(d, 2, 0); }},
        {"info", [](PDDoc d, PDPage) { PDDocSetInfo(d, "Title", "edited", 6); }},
        {"annotation",
         [](PDDoc d, PDPage p) {
             CosObj annot = CosNewDict(PDDocGetCosDoc(d), true, 2);
             CosDictPutKeyString(annot, "Subtype",
                                 CosNewName(PDDocGetCosDoc(d), false, ASAtomFromString("Text")));
             PDPageAddAnnot(p, -2, annot);
         }},
        {"content", [](PDDoc, PDPage p) { setContents(p, "0 0 1 RG 0 0 20 20 re S\n"); }},
    };
    fptest::TempDir t;
    const std::string path = (t / "saved.pdf").string();
    {
        PDDoc made = numberedDoc(3);
        saveAs(made, path);
        PDDocClose(made);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDDoc doc = open(path);
        PDPage first = PDDocAcquirePage(doc, 0);
        // The flag is read after the page is acquired, which also shows that opening a file and
        // acquiring a page do not count as edits.
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocNeedsSave);
        c.edit(doc, first);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocNeedsSave);
        PDPageRelease(first);
        PDDocClose(doc);
    }
}

// Pages of another document inserted into a long flat tree (pikepdf's 2,000 pages, each
// showing "p" and its number) in the middle, at the front and at the end, from a source whose
// tree nests two nodes that hold its pages' box, resources and group: the saved file, read by
// pdftotext, holds every page in the order the inserts put it; qpdf --check passes; each copy
// keeps what its page inherited (pikepdf). The copy goes through the host's page maps of both
// documents, so a run of inserts walks neither tree page by page.
TEST_F(PDPages, PagesInsertedIntoALongTreeComeOutInTheirPlaces) {
    constexpr int kPages = 2000;
    fptest::TempDir t;
    const std::string target = (t / "long.pdf").string(), source = (t / "source.pdf").string();
    const auto made = fptest::runPythonScript(
        R"(import sys, pikepdf
from pikepdf import Array, Dictionary, Name
def page(pdf, font, text):
    return pdf.make_stream(b'BT /F1 10 Tf 4 4 Td (' + text.encode() + b') Tj ET')
pdf = pikepdf.new()
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
for i in range(int(sys.argv[3])):
    pdf.pages.append(pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 60, 20],
        Resources=Dictionary(Font=Dictionary(F1=font)), Contents=page(pdf, font, 'p%d' % i))))
pdf.save(sys.argv[1])
src = pikepdf.new()
font = src.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Courier))
root = src.Root.Pages
nodes = []
for n in range(2):
    node = src.make_indirect(Dictionary(Type=Name.Pages, Parent=root, Kids=Array(), Count=20,
        MediaBox=[0, 0, 60, 20], Resources=Dictionary(Font=Dictionary(F1=font)),
        Group=Dictionary(Type=Name.Group, S=Name.Transparency, CS=Name.DeviceCMYK)))
    for i in range(20):
        node.Kids.append(src.make_indirect(Dictionary(Type=Name.Page, Parent=node,
            Contents=page(src, font, 's%d' % (20 * n + i)))))
    nodes.append(node)
root.Kids = Array(nodes)
root.Count = 40
src.save(sys.argv[2])
)",
        {target, source, std::to_string(kPages)});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    PDDoc doc = open(target);
    PDDoc src = open(source);
    std::vector<std::string> order;
    for (int i = 0; i < kPages; ++i)
        order.push_back("p" + std::to_string(i));
    // The lambda makes the same change in order as in the document, so order always lists the
    // expected text of each page. An afterPage of -1 gives index 0, the front. A failed ASSERT_EQ
    // leaves only the lambda, not the test.
    auto insert = [&](int afterPage, int from, int count) {
        SCOPED_TRACE("after page " + std::to_string(afterPage));
        PDDocInsertPages(doc, afterPage, src, from, count, 0);
        for (int i = 0; i < count; ++i)
            order.insert(order.begin() + afterPage + 1 + i, "s" + std::to_string(from + i));
        ASSERT_EQ(PDDocGetNumPages(doc), static_cast<ASInt32>(order.size()));
    };
    // Each source node holds 20 pages, so s15 to s19 come from the first and s20 to s24 from the
    // second.
    insert(999, 15, 10); // across the source's two nodes
    insert(-1, 0, 1);
    insert(PDDocGetNumPages(doc) - 1, 30, 5);
    // The insert at the front has moved s15 to s24 on to pages 1001 to 1010. Page 1005 is
    // therefore s19, and s39 lands between s19 and s20.
    insert(1005, 39, 1); // among the pages just inserted
    insert(1500, 2, 3);
    const std::string out = (t / "inserted.pdf").string();
    saveAs(doc, out);
    PDDocClose(src);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    const auto text = fptest::runProgram({"pdftotext", "-layout", out, "-"});
    ASSERT_EQ(text.exitCode, 0);
    std::vector<std::string> pages;
    std::string page;
    for (char ch : text.out) {
        // pdftotext ends each page with a form feed, so a page is stored when one arrives. Other
        // blanks are dropped, leaving bare marks such as p12 that can be compared with order.
        if (ch == '\f') {
            pages.push_back(page);
            page.clear();
        } else if (!std::isspace(static_cast<unsigned char>(ch))) {
            page += ch;
        }
    }
    EXPECT_EQ(pages, order);
    // Each copy holds its page's inherited box, resources and group; the source's font is one
    // object per insert at most.
    const auto keys = fptest::runPythonScript(R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
copies = [p for p in pdf.pages if p.Resources.Font.F1.BaseFont == '/Courier']
print(len(copies), all(list(p.obj.MediaBox) == [0, 0, 60, 20] for p in copies),
      all(p.obj.get('/Group', {}).get('/CS') == '/DeviceCMYK' for p in copies),
      len({p.Resources.Font.F1.objgen for p in copies}))
)",
                                              {out});
    ASSERT_EQ(keys.exitCode, 0) << keys.out;
    // The five inserts bring 10 + 1 + 5 + 1 + 3 = 20 pages. The last number is 5 because the pages
    // of one insert share a single copy of the font, while each insert makes its own.
    EXPECT_EQ(keys.out, "20 True True 5\n");
}

} // namespace
