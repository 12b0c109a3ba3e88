// The colour tools' single-object undo store on a ReportLab document in the host: colour
// spaces changed in place and objects replaced, undone and redone on the page the view shows.
#include "settings/selection_history.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/cos/pdf_res_obj.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"

using settingstest::HostView;

namespace {

// Page 1: a red image, page 2: an axial shading, page 3: a blue image.
const char* const kHistoryPages = R"(
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.lib.colors import red, blue
c.drawImage(ImageReader(Image.new('RGB', (8, 8), (255, 0, 0))), 100, 100, 200, 200)
c.showPage()
c.linearGradient(100, 100, 300, 300, (red, blue), extend=False)
c.showPage()
c.drawImage(ImageReader(Image.new('RGB', (8, 8), (0, 0, 255))), 100, 100, 200, 200)
c.showPage()
)";

const double kHistoryRect[4] = {100, 100, 300, 300};

struct HistoryDoc {
    HistoryDoc() {
        EXPECT_TRUE(settingstest::runReportLab(kHistoryPages, file));
        view = std::make_unique<HostView>(file);
        pageView = view->view() ? AVDocGetPageView(view->view()) : nullptr;
    }
    // The first resource of the category on the page (0-based).
    CosObj first(int n, bool shading) const {
        PDPage page = PDDocAcquirePage(view->pd(), n);
        std::unique_ptr<PDFObjSet> set;
        if (shading)
            set = std::make_unique<PDFShadeSet>(20);
        else
            set = std::make_unique<PDFXObjSet>(20);
        set->readPage(page, {});
        PDPageRelease(page);
        return set->count() > 0 ? set->at(0)->object() : CosNewNull();
    }
    // The /ColorSpace name of an object ("" when it has none or it is no name).
    static std::string colorSpace(CosObj obj) {
        CosObj dict = CosObjGetType(obj) == CosStream ? CosStreamDict(obj) : obj;
        CosObj cs = CosDictGet(dict, ASAtomFromString("ColorSpace"));
        return CosObjGetType(cs) == CosName ? ASAtomGetString(CosNameValue(cs)) : "";
    }
    CosObj name(const char* text) const {
        return CosNewName(PDDocGetCosDoc(view->pd()), false, ASAtomFromString(text));
    }
    // Changes the object's colour space in place and records it.
    void changeInPlace(SelectionHistory& history, CosObj obj, const char* from, const char* to,
                       const char* category) const {
        CosObj dict = CosObjGetType(obj) == CosStream ? CosStreamDict(obj) : obj;
        CosDictPut(dict, ASAtomFromString("ColorSpace"), name(to));
        history.push(obj, name(from), obj, name(to), ASAtomFromString(category), kHistoryRect);
    }
    void show(int n) const {
        AVPageViewGoTo(pageView, n);
    }

    fptest::TempDir dir;
    std::filesystem::path file = dir.path() / "history.pdf";
    std::unique_ptr<HostView> view;
    AVPageView pageView = nullptr;
};

} // namespace

TEST(SelectionHistory, CapacityIsClampedAndTheOldestChangeFallsOff) {
    WINDOWTEST_NEED_HOST();
    HistoryDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    const CosObj image = doc.first(0, false);
    ASSERT_EQ(HistoryDoc::colorSpace(image), "DeviceRGB");
    struct Case {
        int asked, capacity;
    };
    const Case cases[] = {{1, 1}, {0, 2}, {-4, 2}, {7, 7}, {20, 20}, {50, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SelectionHistory history(c.asked);
        EXPECT_EQ(history.capacity(), c.capacity);
        EXPECT_FALSE(history.canUndo());
        // One change more than the store holds, alternating between two colour spaces.
        const char* spaces[2] = {"DeviceRGB", "DeviceGray"};
        for (int i = 0; i <= c.capacity; ++i)
            doc.changeInPlace(history, image, spaces[i % 2], spaces[(i + 1) % 2], "XObject");
        int undone = 0;
        while (history.undo(doc.pageView))
            ++undone;
        EXPECT_EQ(undone, c.capacity);
        EXPECT_FALSE(history.canUndo());
        EXPECT_TRUE(history.canRedo());
        // The first change stays: its result is what the page now shows.
        EXPECT_EQ(HistoryDoc::colorSpace(image), "DeviceGray");
        CosDictPut(CosStreamDict(image), ASAtomFromString("ColorSpace"), doc.name("DeviceRGB"));
    }
}

TEST(SelectionHistory, InPlaceChangesOfImagesAndShadingsUndoAndRedo) {
    WINDOWTEST_NEED_HOST();
    HistoryDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    struct Case {
        const char* category;
        int page;
        bool shading;
        const char* from;
        const char* to;
    };
    const Case cases[] = {{"XObject", 0, false, "DeviceRGB", "DeviceCMYK"},
                          {"Shading", 1, true, "DeviceRGB", "DeviceGray"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        doc.show(c.page);
        const CosObj obj = doc.first(c.page, c.shading);
        ASSERT_EQ(HistoryDoc::colorSpace(obj), c.from);
        SelectionHistory history(5);
        doc.changeInPlace(history, obj, c.from, c.to, c.category);
        EXPECT_TRUE(history.undo(doc.pageView));
        EXPECT_EQ(HistoryDoc::colorSpace(obj), c.from);
        EXPECT_FALSE(history.canUndo());
        EXPECT_TRUE(history.redo(doc.pageView));
        EXPECT_EQ(HistoryDoc::colorSpace(obj), c.to);
        EXPECT_FALSE(history.redo(doc.pageView));
        // A new change after an undo empties the redo stack.
        EXPECT_TRUE(history.undo(doc.pageView));
        EXPECT_TRUE(history.canRedo());
        doc.changeInPlace(history, obj, c.from, c.to, c.category);
        EXPECT_FALSE(history.canRedo());
        history.clear();
        EXPECT_FALSE(history.canUndo());
        EXPECT_FALSE(history.undo(doc.pageView));
    }
}

TEST(SelectionHistory, AReplacedObjectGoesBackIntoItsPageAndAnotherPageKeepsTheChange) {
    WINDOWTEST_NEED_HOST();
    HistoryDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    const CosObj red = doc.first(0, false);
    const CosObj blue = doc.first(2, false);
    ASSERT_FALSE(CosObjEqual(red, blue));
    // The red image of page 1 is replaced by the blue one.
    {
        PDPage page = PDDocAcquirePage(doc.view->pd(), 0);
        PDFXObjSet set(20);
        set.readPage(page, {.recordUse = true});
        ASSERT_EQ(set.count(), 1);
        set.at(0)->replaceInParents(blue);
        PDPageRelease(page);
    }
    SelectionHistory history(20);
    history.push(red, doc.name("DeviceRGB"), blue, doc.name("DeviceRGB"),
                 ASAtomFromString("XObject"), kHistoryRect);
    ASSERT_TRUE(CosObjEqual(doc.first(0, false), blue));

    // The view shows page 2, which does not hold the object: nothing changes there, and the
    // change stays undoable on its own page.
    doc.show(1);
    EXPECT_FALSE(history.undo(doc.pageView));
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(CosObjEqual(doc.first(0, false), blue));

    doc.show(0);
    EXPECT_TRUE(history.undo(doc.pageView));
    EXPECT_TRUE(CosObjEqual(doc.first(0, false), red));
    EXPECT_TRUE(CosObjEqual(doc.first(2, false), blue));
    // A redo on another page is refused the same way.
    doc.show(2);
    EXPECT_FALSE(history.redo(doc.pageView));
    EXPECT_TRUE(history.canRedo());
    doc.show(0);
    EXPECT_TRUE(history.redo(doc.pageView));
    EXPECT_TRUE(CosObjEqual(doc.first(0, false), blue));

    // The saved document is sound and page 1 draws the blue image.
    const std::filesystem::path saved = doc.dir.path() / "saved.pdf";
    doc.view->saveCopy(saved);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    const std::filesystem::path ppm = doc.dir.path() / "page1.ppm";
    ASSERT_EQ(fptest::runProgram({"mutool", "draw", "-q", "-F", "pnm", "-c", "rgb", "-r", "9", "-o",
                                  ppm.string(), saved.string(), "1"})
                  .exitCode,
              0);
    const std::string shown = fptest::readFile(ppm);
    // A P6 image after three header lines; the pixel at (200, 200) points, in the middle of the
    // image, is blue: 612 points are 77 pixels at 9 dpi, and y = 792 - 200 points is row 74.
    size_t data = 0;
    for (int line = 0; line < 3 && data != std::string::npos; ++line)
        data = shown.find('\n', data) + 1;
    const int width = 77, x = 25, y = 74;
    const size_t at = data + (static_cast<size_t>(y) * width + x) * 3;
    ASSERT_LT(at + 2, shown.size());
    EXPECT_LT(static_cast<unsigned char>(shown[at]), 60);
    EXPECT_GT(static_cast<unsigned char>(shown[at + 2]), 200);
}
