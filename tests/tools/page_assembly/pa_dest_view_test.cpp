// The page assembly destination view in the in-process host under Xvfb, over a destination and
// sources with different boxes, a rotated source and a spot ink: pages added at a point and by
// bull's-eyes land where their matrices say (pikepdf reads the forms' matrices, pdftoppm shows
// the source's blocks there), drags, scales, turns and mirrors reach the forms, undo and redo
// give the matrices back, masks paint their colour, the drop data of a finished drag is refused,
// and a rotated source is placed upright without being turned.
#include "tools/page_assembly/pa_dest_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/page_assembly/pa_objects.h"
#include "toolui/doc_container.h"
#include "toolui/id_map_drag.h"
#include "view/gev_device_context.h"

namespace fs = std::filesystem;

namespace {

fs::path paScript(const char* name) {
    return fptest::sourceDir() / "tests" / "tools" / "page_assembly" / name;
}

// A failed open gives null, whether the call returns null or raises, so the caller has one value
// to test. The return stands after END_HANDLER because a plain return inside DURING would leave
// the exception frame on the stack.
AVDoc paOpen(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name = ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"),
                                              file.string().c_str(), nullptr);
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

// Stands in for the window around the view and keeps each event's name in order of arrival. The
// three numbers that come with an event are dropped.
struct Recorder : GEVNotify {
    void Event(const std::wstring& name, int, int, int) override { names.push_back(name); }
    // The list is not cleared between steps, so this tells that the event came at some time since
    // the fixture was made, not that the latest call sent it.
    bool heard(const std::wstring& name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::vector<std::wstring> names;
};

// Holds one destination and two sources open, with a view attached to a manager in a real frame.
// The view and the manager are used through raw pointers on the view's side, so the set-up builds
// from the documents upwards and the tear-down goes the other way.
class PADestViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        const auto r = fptest::runProgram(
            {fptest::python3(), paScript("pa_docs.py").string(), dir_.path().string()});
        // The script writes the three PDFs opened below. Stopping here shows its output, where
        // going on would only show documents that fail to open.
        ASSERT_EQ(r.exitCode, 0) << r.out;
        source_ = paOpen(dir_ / "source.pdf");
        rotated_ = paOpen(dir_ / "source_rot.pdf");
        dest_ = paOpen(dir_ / "dest.pdf"); // opened last: the active document
        ASSERT_NE(dest_, nullptr);
        ASSERT_NE(source_, nullptr);
        ASSERT_NE(rotated_, nullptr);
        fptest::pumpWindows();
        // The index the container answers is what a dragged node carries as its "Doc" value, so
        // both are kept for node().
        sourceIndex_ = container_.Add(AVDocGetPDDoc(source_), HostView::Closed);
        rotatedIndex_ = container_.Add(AVDocGetPDDoc(rotated_), HostView::Closed);
        frame_ = new wxFrame(nullptr, wxID_ANY, "destination", wxPoint(0, 0), wxSize(700, 900));
        // The frame is the view's parent and destroys it as a child window, which is why the
        // fixture never deletes view_. The view also holds the address of events_, a member that
        // outlives the frame.
        view_ = new PADestView(frame_, &events_);
        frame_->Show();
        ASSERT_TRUE(fptest::showAndSettle(frame_));
        manager_ = std::make_unique<PagePDFManager>();
        ASSERT_NE(manager_->tool(), nullptr);
        view_->Attach(&container_, manager_.get());
        fptest::pumpWindows();
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early. Without a host there is nothing to take
        // down, and after a failed assertion some of the pointers are still null, hence the tests
        // below.
        if (!fptest::windowHostReady())
            return;
        // Destroying a top-level window is only queued, and the pumping that follows carries it
        // out. The view must be gone before the manager it was attached to is reset, and the
        // manager before its documents are closed.
        if (frame_)
            frame_->Destroy();
        fptest::pumpWindows();
        manager_.reset();
        for (AVDoc d : {dest_, source_, rotated_})
            if (d)
                AVDocClose(d, true);
        fptest::pumpWindows();
    }
    // Builds the node in the form AddPageAt, PlaceAtBullsEye and DropNode take it: the document's
    // index in the container and the page's "Ord".
    std::map<std::wstring, int> node(int doc, int ord) {
        return {{L"Doc", doc}, {L"Ord", ord}};
    }
    // The six numbers are copied out of the manager's list, so a matrix taken before an edit can
    // still be compared with the one after it.
    std::vector<double> placement(int index) {
        const double* m = manager_->list()->placement(index);
        return {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    // Writes the manager's current state to the temporary directory, so that the outside readers
    // see the file's content and not the view's idea of it. Each later check needs a new copy to
    // see later edits.
    fs::path saved(const std::string& name) {
        const fs::path file = dir_ / name;
        doctest::saveCopy(*manager_->tool(), file);
        return file;
    }
    // pikepdf's matrices of the page's forms, each with its id.
    std::vector<std::vector<double>> matrices(const fs::path& file, int page) {
        // Each row has the six matrix numbers at 0 to 5 and the id at 6. Callers therefore cut off
        // the first six before they compare.
        const auto r = fptest::runProgram({fptest::python3(), paScript("pa_read.py").string(),
                                           "matrices", file.string(), std::to_string(page)});
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void.
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return fptest::numberRows(r.out);
    }
    // The rows are flattened into one list, three numbers for a colour. A failed run is not
    // reported here; it shows as a list of another length, which isRed() and the size checks of
    // the callers turn into a failure.
    std::vector<int> pixel(const fs::path& file, int page, int x, int y) {
        const auto r = fptest::runProgram({fptest::python3(), paScript("pa_read.py").string(),
                                           "pixel", file.string(), std::to_string(page),
                                           std::to_string(x), std::to_string(y)});
        std::vector<int> out;
        for (const auto& row : fptest::numberRows(r.out))
            for (double v : row)
                out.push_back(int(v));
        return out;
    }
    // The length is tested first, so an empty reading answers false and is not indexed. The bounds
    // accept a red that the rendering has shifted a little.
    static bool isRed(const std::vector<int>& c) {
        return c.size() == 3 && c[0] > 180 && c[1] < 90 && c[2] < 90;
    }
    // The assertion leaves only this helper, and the calling test goes on. The wanted list is not
    // checked and must hold six numbers; the tolerance is a thousandth, in points for the
    // translation.
    static void expectMatrix(const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-3) << i;
    }
    // The view inches of a destination point (points of the page).
    GEVPoint viewPoint(double x, double y) {
        // The page rectangle shows the CropBox, whose lower-left corner is (10, 10), and view y
        // grows downwards. So (154, 210) lies 144 / 72 = 2 inches right of the rectangle's left
        // edge and 200 / 72 = 2.78 inches above its bottom.
        const GEVRect d = view_->GetDestPageRect();
        return {d.x + (x - 10) / 72, d.y + d.height - (y - 10) / 72};
    }

    fptest::TempDir dir_;
    AVDoc dest_ = nullptr, source_ = nullptr, rotated_ = nullptr;
    DocContainer container_;
    int sourceIndex_ = -1, rotatedIndex_ = -1;
    wxFrame* frame_ = nullptr;
    // Owned by frame_, valid until the frame is destroyed in TearDown.
    PADestView* view_ = nullptr;
    Recorder events_;
    std::unique_ptr<PagePDFManager> manager_;
};

TEST_F(PADestViewTest, AnEmptyPageShowsItsTrimLinesAndTwentyOneBullsEyes) {
    int lines = 0, pages = 0;
    for (GEVGraficObject* o : view_->Objects()) {
        lines += o->get_Name() == L"AuxLine";
        pages += o->get_Name() == L"DestPage";
    }
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(view_->Objects().front()->get_Name(), L"DestPage");
    ASSERT_EQ(view_->BullsEyes().Objects().size(), 21u);
    const GEVRect r = view_->GetDestPageRect();
    // The CropBox (10, 10, 290, 390) is 280 by 380 points, and the view measures in inches.
    EXPECT_NEAR(r.width, 280 / 72.0, 1e-9);
    EXPECT_NEAR(r.height, 380 / 72.0, 1e-9);
    // The expected centres lie 0.2 inch outside an edge or 0.35 inch in from a corner, with r.y as
    // the top. Read from these rows, the horizontal codes are 0 centre, 1 left and 2 right inside,
    // 3 left and 4 right outside; the vertical ones are 0 middle, 1 bottom inside and 4 above the
    // top.
    struct Spot {
        int id;
        double x, y;
        int horizontal, vertical;
    } spots[] = {{0, r.x + 0.35, r.y - 0.2, 1, 4},
                 {4, r.x + r.width + 0.2, r.y + r.height / 2, 4, 0},
                 {16, r.x + r.width / 2, r.y + r.height / 2, 0, 0},
                 {9, r.x - 0.2, r.y + r.height - 0.35, 3, 1},
                 {20, r.x + r.width - 0.35, r.y + r.height - 0.35, 2, 1}};
    // Copied into a vector so that an eye can be reached by its id; the check of Id() below holds
    // the list's order to that. The pointers still belong to the view.
    std::vector<GEVGraficObject*> eyes(view_->BullsEyes().Objects().begin(),
                                       view_->BullsEyes().Objects().end());
    for (const Spot& s : spots) {
        auto* eye = static_cast<GOBullsEye*>(eyes[size_t(s.id)]);
        EXPECT_EQ(eye->Id(), s.id);
        EXPECT_NEAR(eye->Centre().x, s.x, 1e-9) << s.id;
        EXPECT_NEAR(eye->Centre().y, s.y, 1e-9) << s.id;
        // Starting from -1, which is no anchor code, shows an output that was left unwritten.
        int h = -1, v = -1;
        PADestView::BullsEyeAnchor(s.id, h, v);
        EXPECT_EQ(h, s.horizontal);
        EXPECT_EQ(v, s.vertical);
    }
    int h = 0, v = 0;
    // An id outside the 21 falls back to the anchor of bull's-eye 0, left and above. The zeros set
    // before the call prove that both values are written.
    PADestView::BullsEyeAnchor(99, h, v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 4);
    // Dragging over one bull's-eye highlights it alone; off it, none.
    view_->OnDragEnter();
    GEVRect device;
    const GEVPoint c = static_cast<GOBullsEye*>(eyes[16])->Centre();
    // A rectangle without width or height serves to convert a single point, since the highlight is
    // asked for in device units.
    view_->get_DC().PageToDeviceRect({c.x, c.y, 0, 0}, device);
    view_->HighlightBullsEye(device.x, device.y);
    int lit = 0;
    for (GEVGraficObject* o : eyes)
        lit += static_cast<GOBullsEye*>(o)->Highlighted() ? 1 : 0;
    // The count over all eyes is needed beside the check of eye 16, which alone would not notice a
    // second one lit.
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(static_cast<GOBullsEye*>(eyes[16])->Highlighted());
    view_->OnDragLeave();
    EXPECT_FALSE(view_->DraggedOver());
    EXPECT_FALSE(static_cast<GOBullsEye*>(eyes[16])->Highlighted());
    // The middle lines come and go; the TrimBox lines stay.
    auto countLines = [this](bool selectable) {
        // Both kinds of line have the name "AuxLine"; only the selectable flag tells the middle
        // lines (true) from the trim lines (false).
        int n = 0;
        for (GEVGraficObject* o : view_->Objects())
            n += o->get_Name() == L"AuxLine" && o->selectable == selectable;
        return n;
    };
    view_->SetAuxLines(1);
    EXPECT_EQ(countLines(true), 2);
    EXPECT_EQ(countLines(false), 4);
    view_->SetAuxLines(0);
    EXPECT_EQ(countLines(true), 0);
    EXPECT_EQ(countLines(false), 4);
    // Nothing selected.
    EXPECT_EQ(view_->GetSelectedTag(), -2);
    EXPECT_EQ(view_->GetSelectedPageId(), -1);
    // With nothing selected both answers are false, so neither question counts an empty selection
    // as "all".
    EXPECT_FALSE(view_->AllSelectedLocked());
    EXPECT_FALSE(view_->AllSelectedMovable());
}

TEST_F(PADestViewTest, APageAddedAtAPointIsCentredThereAndMovesScalesAndUndoesInItsForm) {
    // The source page's centre (100, 50) onto the destination point (154, 210).
    GOPage* page = view_->AddPageAt(viewPoint(154, 210), node(sourceIndex_, 1));
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->FormIndex(), 0);
    EXPECT_TRUE(page->IsSelected());
    EXPECT_TRUE(events_.heard(L"UpdatePDFManager"));
    EXPECT_TRUE(events_.heard(L"SelectionChanged"));
    EXPECT_FALSE(manager_->IsMaskForm(page->FormIndex()));
    // 154 - 100 = 54 and 210 - 50 = 160, at the source's own size.
    expectMatrix(placement(page->FormIndex()), {1, 0, 0, 1, 54, 160});
    const fs::path first = saved("first.pdf");
    const auto forms = matrices(first, 1);
    ASSERT_EQ(forms.size(), 1u);
    expectMatrix({forms[0].begin(), forms[0].begin() + 6}, {1, 0, 0, 1, 54, 160});
    EXPECT_NE(forms[0][6], 0); // the source page's id, for position transfers
    // The red block (20, 20)-(80, 60) of the source at (74, 180)-(134, 220).
    EXPECT_TRUE(isRed(pixel(first, 1, 94, 190)));
    // A drag by (0.5, 0.25) inch: 36 points right, 18 down.
    page->TransformAbout(view_->get_DC(), GEVMatrix{1, 0, 0, 1, 0.5, 0.25}, {0, 0});
    // 54 + 36 = 90, and 160 - 18 = 142: a move down adds to y in the view but takes from it in PDF
    // space.
    expectMatrix(placement(page->FormIndex()), {1, 0, 0, 1, 90, 142});
    // Turned, mirrored, scaled: the turn and the mirror stay, so does the translation.
    view_->SetOrientation(90);
    EXPECT_NEAR(page->get_Matrix().GetRotation(), 90, 1e-6);
    view_->MirrorVertical();
    const GEVMatrix before = page->get_Matrix();
    const double turned = before.GetRotation();
    view_->SetScale(2, 0.5);
    const GEVMatrix after = page->get_Matrix();
    EXPECT_NEAR(after.GetRotation(), turned, 1e-6);
    // The sign of the determinant shows a mirroring, so it must be the same before and after the
    // scaling.
    EXPECT_EQ(after.a * after.d - after.b * after.c < 0, before.a * before.d - before.b * before.c < 0);
    EXPECT_NEAR(after.e, before.e, 1e-9);
    EXPECT_NEAR(after.f, before.f, 1e-9);
    double sx = 0, sy = 0;
    after.GetScale(sx, sy);
    // The product 2 x 0.5 = 1 holds whichever axis each factor falls on after the quarter turn.
    EXPECT_NEAR(std::abs(sx) * std::abs(sy), 1.0, 1e-6);
    // A scale of 0 is refused.
    view_->SetScale(0, 1);
    const GEVMatrix kept = page->get_Matrix();
    EXPECT_NEAR(kept.a, after.a, 1e-12);
    EXPECT_NEAR(kept.d, after.d, 1e-12);
    // Undo and redo give the matrices back, and the object follows.
    const std::vector<double> scaled = placement(page->FormIndex());
    // One undo must take back the scaling by 2 and 0.5. Had the refused scale of 0 left a step of
    // its own, this would give the same matrix again and the comparison below would fail.
    ASSERT_TRUE(view_->UndoRedo(UndoStep::Undo));
    const std::vector<double> mirrored = placement(page->FormIndex());
    EXPECT_NE(mirrored, scaled);
    ASSERT_TRUE(view_->UndoRedo(UndoStep::Redo));
    expectMatrix(placement(page->FormIndex()), scaled);
    // The placement is also read from the view's object, because the manager's matrix alone would
    // not show an object left at its old place.
    const auto objects = view_->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    double shown[6];
    objects[0]->GetPlacementMatrix(shown);
    expectMatrix({shown, shown + 6}, scaled);
}

TEST_F(PADestViewTest, ARotatedSourceIsPlacedUprightAndKeepsItsRotation) {
    GOPage* page = view_->AddPageAt(viewPoint(154, 210), node(rotatedIndex_, 1));
    ASSERT_NE(page, nullptr);
    // The form holds the page upright (100 x 200): its centre (50, 100) on (154, 210).
    expectMatrix(placement(page->FormIndex()), {1, 0, 0, 1, 104, 110});
    const fs::path file = saved("rotated.pdf");
    // The upright source's red block (20, 120)-(60, 180), centred at (154, 210): at (124,
    // 230)-(164, 290) on the destination.
    EXPECT_TRUE(isRed(pixel(file, 1, 134, 130))) << pixel(file, 1, 134, 130)[0];
    PDDoc pd = AVDocGetPDDoc(rotated_);
    // Placing must only read the source: its document is not marked as changed, and its page still
    // has its rotation of 90 when asked through a tool of its own.
    EXPECT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    AnyInfo info;
    PDFTool tool(pd, FilePath("/tmp"), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.getPageRotate(0), 90);
}

TEST_F(PADestViewTest, MasksPaintTheirColourAndAreToldFromPages) {
    const double cyan[4] = {1, 0, 0, 0};
    GOMaskRect* mask = view_->AddMaskRect(viewPoint(82, 318), MarkColor(cyan));
    ASSERT_NE(mask, nullptr);
    ASSERT_GE(mask->FormIndex(), 0);
    EXPECT_TRUE(manager_->IsMaskForm(mask->FormIndex()));
    // The colour comes back as an object the caller must free, so the unique_ptr takes it.
    std::unique_ptr<MarkColor> stored(manager_->GetMarkColor(mask->FormIndex()));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->IsEqual(MarkColor(cyan)));
    const fs::path file = saved("mask.pdf");
    // Counted from the CropBox's top-left corner with one pixel to a point, the mask's point (82,
    // 318) is pixel (82 - 10, 390 - 318) = (72, 72).
    const auto c = pixel(file, 1, 72, 72);
    ASSERT_EQ(c.size(), 3u);
    // Cyan shows as little red and much blue. White paper would fail the first bound.
    EXPECT_LT(c[0], 80);
    EXPECT_GT(c[2], 180);
    EXPECT_EQ(view_->CountSelectedMasks(), 1);
    // Locked, it neither mirrors nor turns.
    view_->SetLocked(true);
    EXPECT_TRUE(view_->AllSelectedLocked());
    EXPECT_FALSE(view_->AllSelectedMovable());
    // Taken after locking, so the comparison sees only what the mirror and the turn would have
    // done.
    const std::vector<double> locked = placement(mask->FormIndex());
    view_->MirrorHorizontal();
    view_->SetOrientation(90);
    expectMatrix(placement(mask->FormIndex()), locked);
    // A rebuild reads the mask back as a mask.
    view_->Rebuild();
    // The objects are fetched again, and the earlier mask pointer is not used past the rebuild.
    const auto objects = view_->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->get_Name(), L"MaskRect");
}

TEST_F(PADestViewTest, ABullsEyePlacementAlignsTheSourceAndGrowsTheDestination) {
    // Right of the page, centred: the source's left edge on the CropBox's right edge (290),
    // its middle (50) on the page's middle (200).
    const int placed = view_->PlaceAtBullsEye(node(sourceIndex_, 1), 4, 0, 0, 1.0, 0, 1,
                                              PADestView::White::Kept, 0);
    ASSERT_GE(placed, 0);
    const fs::path file = saved("right.pdf");
    const auto forms = matrices(file, 1);
    ASSERT_EQ(forms.size(), 1u);
    // The left edge at 0 goes to 290, and the middle gives 200 - 50 = 150.
    expectMatrix({forms[0].begin(), forms[0].begin() + 6}, {1, 0, 0, 1, 290, 150});
    // The source is 200 points wide, so from 290 it reaches 490, and the MediaBox must have grown
    // at least that far to the right.
    EXPECT_GE(fptest::readerPageBox(file, 1, "MediaBox")[2], 490 - 1e-6);
    EXPECT_TRUE(events_.heard(L"SelectionChanged"));
    EXPECT_EQ(view_->GetSelectedPageId(), placed);
}

TEST_F(PADestViewTest, DropDataOfAFinishedDragIsRefusedAndALiveOneAddsThePage) {
    DnDIdMap target(view_);
    // Begun and ended at once, this gives a drag number that was valid but no longer is. Data made
    // with it has the right size and a known document, so only the finished drag can be the reason
    // for the refusal.
    const uint64_t old = IdMapDrag::Begin();
    IdMapDrag::End(old);
    IdMapDragData stale = IdMapDrag::Make(sourceIndex_, 1, old);
    const GEVRect d = view_->GetDestPageRect();
    GEVRect device;
    view_->get_DC().PageToDeviceRect({d.x + 1.0, d.y + 1.0, 0, 0}, device);
    EXPECT_EQ(target.Deliver(int(device.x), int(device.y), &stale, sizeof stale, wxDragCopy),
              wxDragNone);
    EXPECT_TRUE(view_->FormObjects().empty());
    // Wrong size, unknown document: refused too.
    const uint64_t live = IdMapDrag::Begin();
    IdMapDragData data = IdMapDrag::Make(sourceIndex_, 1, live);
    // One byte short. The same data is accepted below at its full size, which shows that the size
    // alone is what is refused here.
    EXPECT_EQ(target.Deliver(int(device.x), int(device.y), &data, sizeof data - 1, wxDragCopy),
              wxDragNone);
    // The drag is live and the size is right, but the container has no document 99.
    IdMapDragData unknown = IdMapDrag::Make(99, 1, live);
    EXPECT_EQ(target.Deliver(int(device.x), int(device.y), &unknown, sizeof unknown, wxDragCopy),
              wxDragNone);
    EXPECT_TRUE(view_->FormObjects().empty());
    EXPECT_EQ(target.Deliver(int(device.x), int(device.y), &data, sizeof data, wxDragCopy),
              wxDragCopy);
    // Ended only after the delivery, since data of an ended drag is refused.
    IdMapDrag::End(live);
    const auto objects = view_->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    // Centred at the drop point.
    const GEVRect b = objects[0]->GetBounds();
    GEVPoint p;
    // Deliver() was given whole pixels, so the expected centre is worked out from the same
    // truncated values. The untruncated ones could differ by part of a pixel, far more than the
    // 1e-6 allowed.
    view_->DeviceToPagePoint({double(int(device.x)), double(int(device.y))}, p);
    EXPECT_NEAR(b.x + b.width / 2, p.x, 1e-6);
    EXPECT_NEAR(b.y + b.height / 2, p.y, 1e-6);
}

TEST_F(PADestViewTest, ADropOnABullsEyeAsksForTheRangeAndPlacesOrNot) {
    std::vector<GEVGraficObject*> eyes(view_->BullsEyes().Objects().begin(),
                                       view_->BullsEyes().Objects().end());
    const GEVPoint c = static_cast<GOBullsEye*>(eyes[16])->Centre();
    GEVRect device;
    view_->get_DC().PageToDeviceRect({c.x, c.y, 0, 0}, device);
    std::vector<int> asked;
    bool confirm = false;
    // Replaces the range question with an answer from the test. It takes asked and confirm by
    // reference, so setting confirm later changes the answer without setting the hook again.
    view_->askRange = [&](int dest, int source, bool single, int current, PARangeChoice& ch) {
        asked = {dest, source, single ? 1 : 0, current};
        return confirm;
    };
    // A declined question must place nothing and make the drop answer false.
    EXPECT_FALSE(view_->DropNode(device.x, device.y, node(sourceIndex_, 2)));
    // In the order of the hook's parameters: 2 destination pages, 3 source pages, the single flag
    // set, and 1 as the current value.
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 1, 1}));
    EXPECT_TRUE(view_->FormObjects().empty());
    confirm = true;
    EXPECT_TRUE(view_->DropNode(device.x, device.y, node(sourceIndex_, 2)));
    EXPECT_TRUE(events_.heard(L"NumPagesDidChange"));
    const auto objects = view_->FormObjects();
    ASSERT_EQ(objects.size(), 1u);
    // Centred on the CropBox (10, 10, 290, 390): the source's middle (100, 50) on (150, 200).
    expectMatrix(placement(objects[0]->FormIndex()), {1, 0, 0, 1, 50, 150});
    const fs::path file = saved("centred.pdf");
    // mutool trace: the source's red block drawn through the form's matrix.
    const auto trace = fptest::runProgram({"mutool", "trace", file.string()});
    // The trace measures from the CropBox's top-left corner with y downwards: 50 - 10 = 40, 390 -
    // 150 = 240, and the -1 is the flipped axis.
    EXPECT_NE(trace.out.find("transform=\"1 0 0 -1 40 240\""), std::string::npos)
        << trace.out.substr(0, 3000);
}

// A range whose other page already holds placed pages answers that page's larger index, and
// the view still selects the form that landed on the page it shows.
TEST_F(PADestViewTest, ARangeSelectsTheNewFormOfThePageShown) {
    AnyInfo info;
    PDFTool source(AVDocGetPDDoc(source_), FilePath(dir_.path().c_str()), &info, nullptr, nullptr,
                   FilePath());
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    // Fills the second destination page (index 1) with two forms, which get the indices 0 and 1
    // there. The first page, the one shown, stays empty.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(manager_->PlacePageOnPage(source, 0, 1, identity, 1.0, nullptr,
                                            FormsPDFManager::SourceTraps::Kept, 0, 0),
                  i);
    const int placed = view_->PlaceAtBullsEye(node(sourceIndex_, 1), 16, 0, 1, 1.0, 1, 1,
                                              PADestView::White::Kept, 0);
    // The answer is the new form's index on the second page, after 0 and 1. On the page shown the
    // new form is the first, so selecting by the answer would look for a form 2 that does not
    // exist there.
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(view_->GetSelectedPageId(), 0);
    const fs::path file = saved("range.pdf");
    EXPECT_EQ(matrices(file, 1).size(), 1u);
    EXPECT_EQ(matrices(file, 2).size(), 3u);
}

TEST_F(PADestViewTest, APositionTransferCopiesTheMatrixToTheSamePageElsewhere) {
    const int placed = view_->PlaceAtBullsEye(node(sourceIndex_, 1), 16, 0, 1, 1.0, 1, 1,
                                              PADestView::White::Kept, 0);
    ASSERT_GE(placed, 0);
    // Both pages were empty, so the form has the same index on each and the answer can be used for
    // the page shown.
    ASSERT_EQ(view_->GetSelectedPageId(), placed);
    // Each call carries both values, but its last argument names the one axis to be moved, so it
    // takes two calls to reach the position.
    view_->SetPosition(1.0, 2.0, PADestView::Field::Horizontal);
    view_->SetPosition(1.0, 2.0, PADestView::Field::Vertical);
    const std::vector<double> moved = placement(placed);
    // The answer is the number of other forms that took the matrix, here the one on the second
    // page.
    EXPECT_EQ(manager_->TransferPosition(placed), 1);
    const fs::path file = saved("transfer.pdf");
    const auto one = matrices(file, 1), two = matrices(file, 2);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    expectMatrix({two[0].begin(), two[0].begin() + 6}, moved);
    // The id names the source page, and equal ids are what mark the two forms as the same page.
    EXPECT_EQ(one[0][6], two[0][6]);
    // The selection's lower-left corner 1 inch right of and 2 inches above the page's.
    GEVRect s;
    view_->GetSelectionRect(s);
    const GEVRect d = view_->GetDestPageRect();
    EXPECT_NEAR(s.x - d.x, 1.0, 1e-6);
    // View y grows downwards, so the lower edges are y + height, and the page's minus the
    // selection's is the distance above the page's bottom.
    EXPECT_NEAR((d.y + d.height) - (s.y + s.height), 2.0, 1e-6);
}

} // namespace
