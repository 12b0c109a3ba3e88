// Undo and redo of the object and coating editors, and the wire-frame view of one page: every
// state is judged by what mutool draws and qpdf accepts, on pages made here.
#include "pdf/doc/page_edit_history.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/contents_history.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Four filled rectangles in four colours, each its own layer.
const char* const kPage = "0 0 1 0 k 50 50 200 200 re f 1 0 0 0 k 300 300 200 200 re f "
                          "0 1 0 0 k 100 500 100 100 re f 0 0 0 1 k 400 50 150 100 re f";

// The members are built in the order of their declaration, and the tool is handed the folder, the
// message sink and the document. It must therefore stay the last member; being last, it is also
// destroyed first, while the things it was given still exist.
struct Fixture {
    explicit Fixture(const char* content = kPage, fs::path temp = {})
        : doc(1), tool(doc.pd(), FilePath((temp.empty() ? dir.path() : temp).c_str()), &info,
                       nullptr, nullptr, FilePath()) {
        setContents(doc, 0, content);
        // Setting up the page can mark the document as changed. The flag is cleared last so that
        // needsSave() later reports what the code under test did and not what the fixture did.
        PDDocClearFlags(doc.pd(), PDDocNeedsSave);
    }
    // The page as saved now: its render, and qpdf's verdict on the file.
    Gray render(const char* name) {
        // The state is judged from a saved copy, so it passes through the writer and qpdf before
        // it is drawn. Tests use a new name for each state, which keeps the earlier files in the
        // folder unchanged.
        const fs::path file = dir / name;
        saveCopy(tool, file);
        EXPECT_EQ(qpdfCheck(file), "") << name;
        return renderGray(file, 1, 18);
    }
    bool needsSave() { return (PDDocGetFlags(doc.pd()) & PDDocNeedsSave) != 0; }
    CosObj pageObj() { return doc.page(0); }

    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

bool same(CosObj a, CosObj b) {
    return CosObjEqual(a, b);
}

// One edit of the object editor: save the state, change the layers, write the page.
using Edit = void (*)(PDFLayerList& list);

// On the untouched page this takes away the yellow square at 50 50. The list must not be empty.
void removeFirst(PDFLayerList& list) {
    list.remove(list.first);
}

// The transformation acts on whatever is selected, so old selections are dropped first. The matrix
// is a plain shift: on the untouched page the cyan square moves from 300 300 to 100 380. After
// removeFirst the second layer is the magenta one, which goes from 100 500 to -100 580. At least
// two layers are needed.
void moveSecond(PDFLayerList& list) {
    list.deselectAll();
    list.first->next->selected = true;
    const double m[6] = {1, 0, 0, 1, -200, 80};
    list.transformSelected(m, PDFLayer::Clip::Stays);
}

// The last layer is found by following the links from the first, so the list needs at least one
// layer.
void removeLast(PDFLayerList& list) {
    PDFLayer* last = list.first;
    while (last->next)
        last = last->next;
    list.remove(last);
}

// The state has to be pushed before the layers change, because it is what undo returns to. A
// failed push ends the edit with the layers untouched; it also covers a page without a model,
// where pageModel() is null and must not be followed. Storing last writes the changed layers into
// the page.
bool edit(PageEditHistory& history, Edit change) {
    if (!history.pushState(nullptr))
        return false;
    change(*history.pageModel()->layers());
    return history.storeContents(nullptr, nullptr, PageEditHistory::FinishedLayers::All);
}

} // namespace

TEST(PageEditHistory, WireFrameOnAndOffKeepsTheRealPage) {
    Fixture f;
    const Gray before = f.render("before.pdf");
    // These objects are kept to check later that the page gets its own Contents and Resources
    // back, not merely a page that looks the same.
    const CosObj contents = CosDictGetKeyString(f.pageObj(), "Contents");
    const CosObj resources = CosDictGetKeyString(f.pageObj(), "Resources");
    // Page index 0 with room for five undo steps; the view is left out.
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    ASSERT_NE(history.pageModel(), nullptr) << messages(f.info);

    ASSERT_TRUE(history.applyWireFrame(PageViews::Kept));
    EXPECT_TRUE(f.tool.isWireFramePage(0));
    // The wire frame is a way of showing the page, so switching it on must not make the document
    // count as edited.
    EXPECT_FALSE(f.needsSave());
    const CosObj wire = CosDictGetKeyString(f.pageObj(), "Contents");
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix: zero line width, then black for stroke and fill.
    EXPECT_EQ(streamData(wire).rfind("0 w 0 0 0 RG 0 0 0 rg\n", 0), 0u) << streamData(wire);
    EXPECT_EQ(
        nameList(CosDictGetKeyString(CosDictGetKeyString(f.pageObj(), "Resources"), "ProcSet")),
        (std::vector<std::string>{"PDF", "Text"}));
    // The copy is saved while the wire frame is on, so qpdf also checks the replacement stream and
    // resources.
    const Gray wired = f.render("wire.pdf");
    EXPECT_NE(wired.pixels, before.pixels);
    // A second switch changes nothing.
    ASSERT_TRUE(history.applyWireFrame(PageViews::Kept));
    // The same stream must still be in place. Were the second call to treat the current Contents
    // as the real page, the wire frame would be put aside as the original and the true content
    // could not be restored.
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), wire));

    history.removeWireFrame(PageViews::Kept);
    EXPECT_FALSE(f.tool.isWireFramePage(0));
    // The key must be gone as well, otherwise a file saved after the switch would still carry it.
    EXPECT_FALSE(CosDictKnownKeyString(f.pageObj(), "KRVS_Wire"));
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), contents));
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Resources"), resources));
    EXPECT_FALSE(f.needsSave());
    EXPECT_EQ(f.render("after.pdf").pixels, before.pixels);
}

TEST(PageEditHistory, APageWithoutContentsStaysAsItIs) {
    Fixture f;
    CosDictRemoveKeyString(f.pageObj(), "Contents");
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    // Having nothing to draw counts as success, but the page is not marked as a wire frame and
    // gets no Contents entry that it did not have before.
    EXPECT_TRUE(history.applyWireFrame(PageViews::Kept));
    EXPECT_FALSE(f.tool.isWireFramePage(0));
    EXPECT_FALSE(CosDictKnownKeyString(f.pageObj(), "Contents"));
}

TEST(PageEditHistory, EditsOnAWireFramePageSaveAndRestoreTheRealPage) {
    Fixture f;
    const Gray original = f.render("original.pdf");
    const CosObj contents = CosDictGetKeyString(f.pageObj(), "Contents");
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    ASSERT_TRUE(history.applyWireFrame(PageViews::Kept));
    ASSERT_TRUE(edit(history, removeFirst));
    // The edit reached the real page and the display is still a wire frame.
    EXPECT_TRUE(f.tool.isWireFramePage(0));
    // Undo runs while the wire frame is still on. It has to restore the real page behind the
    // display and leave the display switched on.
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_TRUE(f.tool.isWireFramePage(0));
    // Until this call the page's Contents is the wire-frame stream, so the restored original can
    // be compared only after it.
    history.removeWireFrame(PageViews::Kept);
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), contents));
    EXPECT_EQ(f.render("undone.pdf").pixels, original.pixels);
}

TEST(PageEditHistory, AFailedWireFrameWriteLeavesTheRealPage) {
    // Far more outline text than the writer's memory holds, and no folder for its spill file.
    std::string content = "0 0 0 1 k\n";
    // One line is 35 bytes, so 300000 of them make about 10.5 million bytes of page content.
    for (int i = 0; i < 300000; ++i)
        content += "100.5 200.25 300.125 400.0625 re f\n";
    fptest::TempDir missing;
    // The outer folder exists but "gone" is never created, so a file cannot be opened there when
    // the writer runs out of memory space.
    Fixture f(content.c_str(), missing / "gone");
    const CosObj contents = CosDictGetKeyString(f.pageObj(), "Contents");
    const CosObj resources = CosDictGetKeyString(f.pageObj(), "Resources");
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    // The page must have been read successfully, otherwise the failure expected next could come
    // from parsing and would say nothing about writing.
    ASSERT_NE(history.pageModel(), nullptr);
    EXPECT_FALSE(history.applyWireFrame(PageViews::Kept));
    EXPECT_FALSE(f.tool.isWireFramePage(0));
    // Contents and Resources are replaced as a pair, so both are checked: a failure between the
    // two must not leave the page with one old and one new part.
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), contents));
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Resources"), resources));
}

TEST(PageEditHistory, UndoToTheStartAndRedoEveryEdit) {
    Fixture f;
    // states[k] is the picture after k edits, with the untouched page at index 0. The undo and
    // redo loops below use the same numbering.
    std::vector<Gray> states{f.render("s0.pdf")};
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(nullptr));
    int i = 1;
    for (Edit change : {removeFirst, moveSecond, removeLast}) {
        ASSERT_TRUE(edit(history, change)) << i;
        states.push_back(f.render(("s" + std::to_string(i++) + ".pdf").c_str()));
        // Every edit has to change the picture visibly. If two neighbouring states looked alike,
        // an undo that did nothing would pass the comparisons below.
        EXPECT_NE(states.back().pixels, states[states.size() - 2].pixels) << i;
    }
    EXPECT_FALSE(history.canRedo());
    // After three edits the page shows states[3], so the first undo must give states[2] and the
    // third states[0]. The fourth, after the loop, finds nothing left and returns false.
    for (int k = 2; k >= 0; --k) {
        ASSERT_TRUE(history.undo(nullptr)) << k;
        EXPECT_EQ(f.render(("u" + std::to_string(k) + ".pdf").c_str()).pixels, states[k].pixels)
            << k;
    }
    EXPECT_FALSE(history.undo(nullptr));
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(history.redo(nullptr)) << k;
        EXPECT_EQ(f.render(("r" + std::to_string(k) + ".pdf").c_str()).pixels, states[k].pixels)
            << k;
    }
    EXPECT_FALSE(history.redo(nullptr));
    // The model follows: an edit after two undos starts from the undone layers.
    ASSERT_TRUE(history.undo(nullptr));
    // Two undos from states[3] lead to states[1], where the cyan, magenta and black layers remain.
    // The next edit removes the black one, drops the two redo steps, and its own undo must return
    // to states[1].
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_TRUE(history.canRedo());
    ASSERT_TRUE(edit(history, removeLast));
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_EQ(f.render("back.pdf").pixels, states[1].pixels);
}

TEST(PageEditHistory, ATurnedPageStaysAsItIsUntilItsFirstChangeAndUndoGivesItBackWhole) {
    Fixture f;
    CosDictPutKeyString(f.pageObj(), "Rotate", integer(f.doc.cos(), 90));
    // Writing the Rotate entry is a change to the document, so the flag is cleared again before
    // the check that loading alone leaves it unset.
    PDDocClearFlags(f.doc.pd(), PDDocNeedsSave);
    const CosObj contents = CosDictGetKeyString(f.pageObj(), "Contents");
    const Gray shown = f.render("turned.pdf");
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    // Loading changes nothing; the upright page is the page turned by 90 degrees: (x, y) shows
    // at (y, 612 - x).
    EXPECT_FALSE(f.needsSave());
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), contents));
    EXPECT_FALSE(history.upright());
    double m[6];
    history.displayMatrix(m);
    // With the usual order of matrix entries, x becomes y and y becomes 612 - x: the corner at 50
    // 50 is shown at 50 562.
    const double turn[6] = {0, -1, 1, 0, 0, 612};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(m[i], turn[i]) << i;

    // The first change turns the page upright, as it was shown, and the selection and the
    // layer followed go over to the new parse, by their place.
    PDFLayerList* list = history.pageModel()->layers();
    PDFLayer* second = list->first->next;
    second->selected = true;
    PDFLayer* followed = second;
    // The address of the pointer is passed because the page is parsed again and the old layers are
    // replaced. The call rewrites the pointer to the layer at the same place in the new list.
    ASSERT_TRUE(history.prepareChange({&followed}));
    EXPECT_TRUE(history.upright());
    EXPECT_EQ(f.tool.getPageRotate(0), 0);
    // The list belongs to the model, so it is fetched again after the new parse; the earlier
    // pointer must not be used any more.
    list = history.pageModel()->layers();
    EXPECT_EQ(followed, list->first->next);
    EXPECT_TRUE(followed->selected);
    EXPECT_FALSE(list->first->selected);
    EXPECT_EQ(f.render("upright.pdf").pixels, shown.pixels);
    // The page is upright by now, so a repeated call has nothing to turn and the followed pointer
    // must still name the second layer.
    ASSERT_TRUE(history.prepareChange({&followed}));
    EXPECT_EQ(followed, list->first->next);

    ASSERT_TRUE(edit(history, removeFirst));
    const Gray edited = f.render("edited.pdf");
    EXPECT_NE(edited.pixels, shown.pixels);
    ASSERT_TRUE(edit(history, removeLast));
    const Gray twice = f.render("twice.pdf");
    // Undo past the first change: the page dictionary as it was, the model of the turned page.
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_EQ(f.render("undone1.pdf").pixels, edited.pixels);
    ASSERT_TRUE(history.undo(nullptr));
    // Two edits are gone after two undos. Turning the page upright is not a step of its own: it is
    // undone together with the first edit, which is why the rotation is back at 90 here.
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(f.tool.getPageRotate(0), 90);
    EXPECT_TRUE(same(CosDictGetKeyString(f.pageObj(), "Contents"), contents));
    EXPECT_FALSE(history.upright());
    EXPECT_EQ(f.render("undone.pdf").pixels, shown.pixels);
    EXPECT_TRUE(history.pageModel()->layers()->first->next->selected);
    // Redo brings both changes back; a new change after undo turns the page once more.
    ASSERT_TRUE(history.redo(nullptr));
    EXPECT_EQ(f.tool.getPageRotate(0), 0);
    EXPECT_EQ(f.render("redone1.pdf").pixels, edited.pixels);
    ASSERT_TRUE(history.redo(nullptr));
    EXPECT_EQ(f.render("redone2.pdf").pixels, twice.pixels);
    ASSERT_TRUE(history.undo(nullptr));
    ASSERT_TRUE(history.undo(nullptr));
    // The undone page is turned again, so it needs the same preparation as the first time. One
    // edit follows and one undo takes back both the edit and the turn.
    ASSERT_TRUE(history.prepareChange());
    ASSERT_TRUE(edit(history, removeLast));
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_EQ(f.tool.getPageRotate(0), 90);
    EXPECT_EQ(f.render("back.pdf").pixels, shown.pixels);
}

TEST(PageEditHistory, DepthRulesAndTheOldestStateFallingOut) {
    struct Case {
        // The requested depth is held to 2 to 20: -1 and 1 give 2, and 50 gives 20.
        int requested;
        int depth;
    };
    for (const Case& c :
         {Case{-1, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{20, 20}, Case{50, 20}}) {
        Fixture f;
        PageEditHistory history(&f.tool, 0, c.requested, nullptr, 0);
        EXPECT_EQ(history.depth(), c.depth) << c.requested;
    }
    Fixture f;
    PageEditHistory history(&f.tool, 0, 2, nullptr, 0);
    // Three edits against a depth of 2 push out the oldest state, the untouched page. Two undos
    // reach the page after the first edit and the third has nowhere to go.
    for (Edit change : {removeFirst, moveSecond, removeLast})
        ASSERT_TRUE(edit(history, change));
    EXPECT_TRUE(history.undo(nullptr));
    EXPECT_TRUE(history.undo(nullptr));
    EXPECT_FALSE(history.undo(nullptr));
    // Two redo steps are still waiting at this point, so the check after clear() shows that both
    // directions are emptied.
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST(PageEditHistory, AnUnreadablePageLeavesNoModelAndSaysWhy) {
    // Saves nested far beyond what the interpreter allows.
    std::string deep = "0 0 1 0 k 50 50 200 200 re f ";
    // The q operators are not balanced by Q, so the nesting grows to 12000 levels.
    for (int i = 0; i < 12000; ++i)
        deep += "q ";
    Fixture f(deep.c_str());
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    EXPECT_EQ(history.pageModel(), nullptr);
    EXPECT_EQ(codes(f.info), std::vector<int>{200}) << messages(f.info);
    // Without a model both calls must refuse and return false instead of working on a null
    // pointer.
    EXPECT_FALSE(history.pushState(nullptr));
    EXPECT_FALSE(history.undo(nullptr));
}

TEST(PageEditHistory, RefreshWithoutAViewOrWithAnEmptyRectangleRedrawsNothing) {
    Fixture f;
    PageEditHistory history(&f.tool, 0, 5, nullptr, 0);
    // The x range runs backwards from 100 to 50, which makes the rectangle empty.
    const double empty[4] = {100, 0, 50, 10};
    history.refreshView(nullptr, empty);
    const double area[4] = {0, 0, 50, 50};
    history.refreshView(nullptr, area);
    // No result is compared: the test passes when both calls return with a null view.
    SUCCEED();
}

namespace {

// A page painting in the spot "Lack" and in process colours.
struct SpotFixture : Fixture {
    SpotFixture() : Fixture("/CS0 cs 1 scn 50 50 200 200 re f 0 0 0 1 k 300 300 100 100 re f") {
        // The alternate colour of the spot at full tint. Its magenta of 0.5 is the value that the
        // tests change and then look for after undo.
        const double cmyk[4] = {0, 0.5, 1, 0};
        space = addSeparationSpace(doc, 0, "CS0", "Lack", cmyk);
    }
    // The space is looked up from the page on each call, so a test sees the object in use now even
    // if undo has put a different one into the resources.
    CosObj current() {
        return CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(pageObj(), "Resources"), "ColorSpace"), "CS0");
    }
    // Changes the page: new Contents and, in place, the spot's alternate.
    void change(const char* content, double magenta) {
        setContents(doc, 0, content);
        CosObj array = current();
        PDFCSpace s;
        const ASAtom ink = ASAtomFromString("Lack");
        const double zero = 0, one = 1;
        s.makeDeviceN(doc.cos(), ASAtomNull, 1, &ink, &zero, &magenta, &one, &zero);
        CosArrayPut(array, 3, CosArrayGet(s.object(), 3));
    }
    std::string tintTransform() { return qpdfJsonOf(CosArrayGet(current(), 3)); }
    // The function's C1 values as text.
    static std::string qpdfJsonOf(CosObj fn) {
        // C1 holds the function's result at full tint. to_string writes six decimals, so a magenta
        // of 0.1 appears as "0.100000".
        CosObj c1 = CosDictGetKeyString(fn, "C1");
        std::string out;
        for (int i = 0; i < CosArrayLength(c1); ++i)
            out += std::to_string(pdfGetNumber(CosArrayGet(c1, i))) + " ";
        return out;
    }
    CosObj space;
};

} // namespace

TEST(ContentsHistory, UndoAndRedoBringBackContentsAndSpotSpaces) {
    SpotFixture f;
    const Gray original = f.render("original.pdf");
    const std::string spot = f.tintTransform();
    ContentsHistory history(&f.tool, 0, 10);
    EXPECT_FALSE(history.canUndo());
    // Recording takes two steps: the snapshot is taken before the change, and push() turns it into
    // an undo step afterwards. Taken after the change, it would hold the new state and undo would
    // do nothing visible.
    history.snapshot("Lack");
    f.change("/CS0 cs 1 scn 50 50 300 300 re f", 0.1);
    // The area of the enlarged rectangle: it starts at 50 and is 300 wide and high, so it ends at
    // 350.
    const double rect[4] = {50, 50, 350, 350};
    history.push(ContentsHistory::Snapshot::Keep, rect);
    const Gray changed = f.render("changed.pdf");
    const std::string changedSpot = f.tintTransform();
    // Two empty strings would be equal, so this also shows that the function's values were really
    // found.
    EXPECT_NE(changedSpot, spot);
    EXPECT_NE(changed.pixels, original.pixels);

    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_EQ(f.tintTransform(), spot);
    EXPECT_EQ(f.render("undone.pdf").pixels, original.pixels);
    EXPECT_NE(qpdfJson(f.dir / "undone.pdf").find("0.5"), std::string::npos);
    EXPECT_FALSE(history.undo(nullptr));
    ASSERT_TRUE(history.redo(nullptr));
    EXPECT_EQ(f.tintTransform(), changedSpot);
    EXPECT_EQ(f.render("redone.pdf").pixels, changed.pixels);
    EXPECT_FALSE(history.redo(nullptr));
}

TEST(ContentsHistory, SnapshotsOfOtherInksKeepNoSpacesAndDiscardDropsTheSnapshot) {
    SpotFixture f;
    // A requested depth of 0 is raised to 1, so there is room for one step.
    ContentsHistory history(&f.tool, 0, 0);
    EXPECT_EQ(history.depth(), 1);
    // The page paints with "Lack", not "Gold". The snapshot still keeps the page content, but the
    // undo below must leave the changed spot colour alone.
    history.snapshot("Gold");
    f.change("/CS0 cs 1 scn 50 50 300 300 re f", 0.1);
    const std::string changedSpot = f.tintTransform();
    history.push(ContentsHistory::Snapshot::Keep, nullptr);
    ASSERT_TRUE(history.undo(nullptr));
    EXPECT_EQ(f.tintTransform(), changedSpot); // no space of "Gold" was kept
    // Depth 1: a second change pushes the first out; a discarded snapshot leaves nothing.
    history.snapshot(nullptr);
    // The undo above left one redo step. Dropping a snapshot records no change, so there is still
    // nothing to undo and that redo step must survive.
    history.push(ContentsHistory::Snapshot::Drop, nullptr);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
    history.snapshot(nullptr);
    setContents(f.doc, 0, "0 0 0 1 k 0 0 10 10 re f");
    // Keeping the snapshot records a new change, and this is what makes the old redo step invalid.
    history.push(ContentsHistory::Snapshot::Keep, nullptr);
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.undo(nullptr));
    EXPECT_FALSE(history.undo(nullptr));
    // The successful undo just above created a redo step, so clear() has something to remove.
    history.clear();
    EXPECT_FALSE(history.canRedo());
}
