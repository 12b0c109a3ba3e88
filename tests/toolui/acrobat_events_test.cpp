// The host-notification receiver in the in-process host: what its predicates switch on, how
// each notification and page-view handler reaches (or does not reach) the object, the host tool,
// the rectangle drag through scripted input, the host's modal state, and that nothing stays
// registered once the objects are gone.
#include "toolui/acrobat_events.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/notifications.h"
#include "support/window_check.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace {

// A document of one page with a square annotation, shown in a page view.
struct ShownDocument {
    // Coordinates are 16.16 fixed point, hence the shifts by 16: a height of 200 becomes 200 <<
    // 16. The box is given as left, top, right, bottom, with top the larger value because page y
    // grows upwards. The optional annotation covers x 200-280 and y 120-190, which fits the
    // default 300 by 200 page.
    explicit ShownDocument(int width = 300, int height = 200, bool annotation = false) {
        pd = PDDocCreate();
        const ASFixedRect box{0, height << 16, width << 16, 0};
        PDPage page = PDDocCreatePage(pd, -1, box);
        if (annotation) {
            CosDoc cos = PDDocGetCosDoc(pd);
            CosObj annot = CosNewDict(cos, false, 3);
            CosDictPut(annot, ASAtomFromString("Subtype"),
                       CosNewName(cos, false, ASAtomFromString("Square")));
            CosObj rect = CosNewArray(cos, false, 4);
            const double r[4] = {200, 120, 280, 190};
            for (int i = 0; i < 4; ++i)
                CosArrayPut(rect, i, CosNewFixed(cos, false, ASFloatToFixed(r[i])));
            CosDictPut(annot, ASAtomFromString("Rect"), rect);
            CosObj annots = CosNewArray(cos, false, 1);
            CosArrayPut(annots, 0, annot);
            CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Annots"), annots);
        }
        // Only the page handle is given up here; the page itself stays in the document, which is
        // opened next.
        PDPageRelease(page);
        doc = AVDocOpenFromPDDoc(pd, nullptr);
        pv = AVDocGetPageView(doc);
        // 1 << 16 is a zoom of 1 in fixed point, so that distances in device units and page points
        // are comparable.
        AVPageViewZoomTo(pv, AVZoomNoVary, 1 << 16);
        // Scripted input and point conversion need a window that is really on screen, so the
        // constructor waits until it is mapped and the main loop has nothing pending.
        fptest::waitForWindows([&] {
            GtkWidget* w = static_cast<GtkWidget*>(AVWindowGetPlatformThing(AVDocGetAVWindow(doc)));
            return w && gtk_widget_get_mapped(w) && !g_main_context_pending(nullptr);
        });
    }
    // The view is closed first, without asking to save, and then the reference from PDDocCreate is
    // released. Pumping the windows lets the closing finish before the next test starts.
    ~ShownDocument() {
        AVDocClose(doc, true);
        PDDocRelease(pd);
        fptest::pumpWindows();
    }
    // The device point of a page point.
    void toDevice(double x, double y, int& dx, int& dy) const {
        // The conversion depends on the view's present zoom and scroll, so points are worked out
        // after the constructor has set the zoom.
        ASFixedPoint p{ASFloatToFixed(x), ASFloatToFixed(y)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pv, &p, &h, &v);
        dx = h;
        dy = v;
    }
    void play(const std::string& script) const {
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        // A script that does not parse fails the test but leaves only this method; the caller goes
        // on without any events played.
        ASSERT_TRUE(fphost::parseScript(script, parsed, error)) << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        fphost::playEvents(pv, events);
        fptest::pumpWindows();
    }
    PDDoc pd = nullptr;
    AVDoc doc = nullptr;
    AVPageView pv = nullptr;
};

// Wants what it is told to and writes down every call.
class Recorder : public AcrobatEvents {
public:
    // The one flag answers all the Wants predicates, so a recorder asks for everything or for
    // nothing.
    explicit Recorder(bool wantAll) : all(wantAll) {}
    void OnAppNotify() override { note("quit"); }
    void OnDocDidOpen(AVDoc, int) override { note("opened"); }
    void OnDocDidClose(AVDoc doc) override {
        note("didClose");
        AcrobatEvents::OnDocDidClose(doc);
    }
    // The call is noted first and then passed to the base class. The base must be called: it is
    // what clears the current document when that one closes.
    void OnDocWillClose(AVDoc doc) override {
        note("willClose");
        AcrobatEvents::OnDocWillClose(doc);
    }
    // Forwarding is needed here as well, since the base class makes the activated document the
    // current one.
    void OnDocActivated(AVDoc doc) override {
        note("activated");
        AcrobatEvents::OnDocActivated(doc);
    }
    void OnPageViewChanged(AVPageView, int flags) override { note("page" + std::to_string(flags)); }
    void OnPagesDidChange(PDDoc, int op, int, int, int) override {
        note("pages" + std::to_string(op));
    }
    void OnOtherToolSelected(bool notView) override { note(notView ? "otherTool" : "viewTool"); }
    void OnAdjustCursor(AVPageView, int, int) override { note("cursor"); }
    bool OnRightClick(AVPageView, int, int, int, int) override {
        note("rightClick");
        return true;
    }
    // The whole drag runs inside the click call, while the button is still down. When play()
    // returns, dragged and rect therefore already hold the result for the test to read.
    bool OnClick(AVPageView pageView, int x, int y, int, int) override {
        note("click");
        if (dragOnClick) {
            dragged = DragRectInPageView(pageView, x, y, &rect,
                                         keepSquare ? DragShift::Squares : DragShift::Ignored,
                                         nullptr, nullptr);
            return true;
        }
        return false;
    }
    // No predicate here switches this call, so even a Recorder(false) notes "toolActivated".
    void OnToolActivated(AVTool, ToolUse) override { note("toolActivated"); }

    // The first eight predicates, down to WantsActiveToolChanged, are for notifications. The five
    // after them concern page-view input and drawing and add nothing to the notification count.
    bool WantsAppNotify() override { return all; }
    bool WantsDocDidOpen() override { return all; }
    bool WantsDocDidClose() override { return all; }
    bool WantsDocWillClose() override { return all; }
    bool WantsDocActivated() override { return all; }
    bool WantsPageViewChanged() override { return all; }
    bool WantsPagesDidChange() override { return all; }
    bool WantsActiveToolChanged() override { return all; }
    bool WantsRightClicks() override { return all; }
    bool WantsAdjustCursor() override { return all; }
    bool WantsClicks() override { return all; }
    bool WantsKeyDown() override { return all; }
    bool WantsDrawing() override { return all; }

    // Reading also empties the record, so each check covers only the calls since the last one.
    // Every entry ends in a space, hence expected texts such as "opened ".
    std::string take() {
        std::string out = calls;
        calls.clear();
        return out;
    }
    void note(const std::string& what) { calls += what + " "; }

    bool all;
    std::string calls;
    bool dragOnClick = false;
    bool keepSquare = false;
    bool dragged = false;
    AVDevRect rect{};
};

// Counts only what is registered under the test extension's own ID.
size_t ourNotifications() {
    return fphost::Notifications::instance().count(
        static_cast<ExtensionID>(fptest::windowHostExtension()));
}

class AcrobatEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        // The count before the test is the base line; the tests compare with it instead of
        // expecting zero.
        before_ = ourNotifications();
    }
    size_t before_ = 0;
};

} // namespace

TEST_F(AcrobatEventsTest, PredicatesSwitchNotificationsOnAndRegistrationIsOnce) {
    {
        // With every predicate false, neither registering nor enabling input and drawing may add a
        // notification.
        Recorder quiet(false);
        quiet.RegisterNotifications();
        quiet.EnablePageViewInput(true);
        quiet.EnablePageViewDrawing(true);
        EXPECT_EQ(ourNotifications(), before_);
    }
    Recorder r(true);
    r.RegisterNotifications();
    const size_t once = ourNotifications() - before_;
    // The recorder wants 8, 2, 24, 14, 7, 4, 117 and 1 (not 23, 57, 32 and 6).
    EXPECT_EQ(once, 8u);
    // A second registration must not add duplicates, and the single unregistration after it must
    // remove everything.
    r.RegisterNotifications();
    EXPECT_EQ(ourNotifications() - before_, once);
    r.UnregisterNotifications();
    EXPECT_EQ(ourNotifications(), before_);
}

TEST_F(AcrobatEventsTest, NotificationsReachTheObjectAsTheHostSendsThem) {
    // Both documents are opened before the recorder registers, so their own opening does not
    // appear in its record.
    ShownDocument a, b;
    Recorder r(true);
    r.RegisterNotifications();
    auto& n = fphost::Notifications::instance();
    // Makes a current without any notification, so the null activation below has a known state to
    // leave alone.
    ToolDocument::Follow(a.doc);
    // Notification 2 with a null document changes nothing.
    n.notify(AVDocDidActivateNSEL, static_cast<AVDoc>(nullptr));
    EXPECT_EQ(r.take(), "");
    EXPECT_EQ(CurrentDocument(), a.doc);
    n.notify(AVDocDidActivateNSEL, b.doc);
    EXPECT_EQ(r.take(), "activated ");
    EXPECT_EQ(CurrentDocument(), b.doc);
    // A document opened with an error is not reported.
    n.notify(AVDocDidOpenNSEL, a.doc, ASInt32(1));
    n.notify(AVDocDidOpenNSEL, a.doc, ASInt32(0));
    EXPECT_EQ(r.take(), "opened ");
    // Page-view changes reach the object only when the page shown changed (bit 2).
    n.notify(AVPageViewDidChangeNSEL, a.pv, ASInt16(1));
    // Flags 1 lack bit 2 and are dropped; 3 is 1 + 2 and gets through, which leaves the single
    // entry "page3 ".
    n.notify(AVPageViewDidChangeNSEL, a.pv, ASInt16(3));
    EXPECT_EQ(r.take(), "page3 ");
    n.notify(PDDocDidChangePagesNSEL, a.pd, PDOperation(0), ASInt32(0), ASInt32(0), ASInt32(0));
    EXPECT_EQ(r.take(), "pages0 ");
    // The host's Hand tool is a viewing tool; the object's own tool tells nothing.
    AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand"));
    ASSERT_NE(hand, nullptr);
    // The first argument is the tool that is judged. In the later call the object's own tool comes
    // first and hand second, and nothing is noted.
    n.notify(AVAppActiveToolDidChangeNSEL, hand, static_cast<AVTool>(nullptr));
    EXPECT_EQ(r.take(), "viewTool ");
    // The host keeps a tool record for its whole life.
    static AVToolRec own{};
    r.setToolAtom(ASAtomFromString("KRVS:TestTool21"));
    r.RegisterTool(&own);
    n.notify(AVAppActiveToolDidChangeNSEL, static_cast<AVTool>(&own), hand);
    EXPECT_EQ(r.take(), "");
    // Closing the current document clears it.
    n.notify(AVDocWillCloseNSEL, b.doc);
    EXPECT_EQ(CurrentDocument(), nullptr);
    EXPECT_EQ(r.take(), "willClose ");
    r.UnregisterNotifications();
}

TEST_F(AcrobatEventsTest, CursorAndRightClicksGoToTheObjectOnlyWhereTheyBelong) {
    ShownDocument a(300, 200, true), b;
    Recorder r(true);
    r.RegisterNotifications();
    r.EnablePageViewInput(true);
    // Only a is followed, which makes b the foreign document in the checks below.
    ToolDocument::Follow(a.doc);
    int x = 0, y = 0;
    a.toDevice(50, 50, x, y);
    a.play("move " + std::to_string(x) + " " + std::to_string(y));
    // The record is searched, not compared whole, because one move may bring several cursor calls
    // and other entries may come with it.
    EXPECT_NE(r.take().find("cursor"), std::string::npos);
    // The page view of another document is not the object's.
    b.play("move " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(r.take().find("cursor"), std::string::npos);
    // A right click on the annotation is the host's; beside it the object's.
    a.toDevice(240, 150, x, y);
    a.play("rclick " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(r.take().find("rightClick"), std::string::npos);
    a.toDevice(50, 50, x, y);
    a.play("rclick " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_NE(r.take().find("rightClick"), std::string::npos);
    r.UnregisterNotifications();
    r.EnablePageViewInput(false);
}

TEST_F(AcrobatEventsTest, DraggingARectangleInThePageView) {
    // A page twice as wide as high at zoom 1, so that a device square is no page square when the
    // view scales unevenly, and a square in page units is what Shift keeps.
    ShownDocument a(400, 200);
    struct Case {
        const char* name;
        int dx, dy;
        const char* mods;
        bool keepSquare;
        bool dragged;
        bool square;
    };
    // The first row moves by only 2 and 1 device units, too little to count as a drag. The last
    // holds Shift with keepSquare off, so its 60 by 30 box must stay as drawn.
    const Case cases[] = {
        {"inside the dead zone", 2, 1, "", true, false, false},
        {"plain box", 60, 30, "", true, true, false},
        {"square with Shift", 60, 30, "shift", true, true, true},
        {"square with Shift, up and left", -40, -70, "shift", true, true, true},
        {"Shift without square keeping", 60, 30, "shift", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own recorder, so dragged starts as false. It never registers for
        // notifications: page-view input alone brings the click.
        Recorder drag(true);
        drag.dragOnClick = true;
        drag.keepSquare = c.keepSquare;
        ToolDocument::Follow(a.doc);
        drag.EnablePageViewInput(true);
        int x = 0, y = 0;
        // Starting from the page centre leaves 100 points above and below, so even the offset of
        // -70 stays on the page.
        a.toDevice(200, 100, x, y);
        a.play("drag " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(x + c.dx) + " " + std::to_string(y + c.dy) + " 12 " + c.mods);
        drag.EnablePageViewInput(false);
        EXPECT_EQ(drag.dragged, c.dragged);
        // Without a drag there is no rectangle to check.
        if (!c.dragged)
            continue;
        const AVDevRect& q = drag.rect;
        ASFixedRect page{};
        // The square is judged in page units, so the device rectangle is converted back first. The
        // absolute differences make the result independent of which edge is larger, and the
        // tolerance of 1.5 allows for rounding to whole device units.
        AVPageViewDeviceRectToPage(a.pv, &q, &page);
        const double w = std::fabs(ASFixedToFloat(page.right) - ASFixedToFloat(page.left));
        const double h = std::fabs(ASFixedToFloat(page.top) - ASFixedToFloat(page.bottom));
        if (c.square) {
            EXPECT_NEAR(w, h, 1.5) << w << " x " << h;
        } else {
            // The rectangle must come back in order, left before right and top before bottom in
            // device units, whichever corner the drag began at.
            EXPECT_EQ(q.left, std::min(x, x + c.dx));
            EXPECT_EQ(q.right, std::max(x, x + c.dx));
            EXPECT_EQ(q.top, std::min(y, y + c.dy));
            EXPECT_EQ(q.bottom, std::max(y, y + c.dy));
        }
    }
}

TEST_F(AcrobatEventsTest, TheHostToolAndTheModalState) {
    ShownDocument a;
    // Every predicate is false and nothing is registered for notifications, which shows that the
    // tool works without them.
    Recorder r(false);
    r.setToolAtom(ASAtomFromString("KRVS:ModalTest21"));
    static AVToolRec record{};
    r.RegisterTool(&record);
    // Registering makes r the current tool owner and fills in the record, including its size.
    EXPECT_EQ(CurrentToolOwner(), &r);
    EXPECT_EQ(record.size, sizeof record);
    EXPECT_TRUE(r.ActivateTool(a.doc));
    EXPECT_EQ(r.take(), "toolActivated ");
    EXPECT_TRUE(r.IsToolActive());
    r.RestoreHandTool(a.doc);
    EXPECT_FALSE(r.IsToolActive());
    // A tool atom of another object's tool is not made active by this one.
    Recorder other(false);
    other.setToolAtom(ASAtomFromString("KRVS:ModalTest21"));
    // The tool is found by its atom, so the call succeeds, but the record behind that atom belongs
    // to r and other is told nothing.
    EXPECT_TRUE(other.ActivateTool(a.doc)); // the tool exists ...
    EXPECT_EQ(other.take(), "");            // ... but is not its own
    // No atom was ever set on this one, so there is no tool to look up.
    Recorder none(false);
    EXPECT_FALSE(none.ActivateTool(a.doc));

    // The host is modal exactly between AcrobatBeginModal and AcrobatEndModal.
    EXPECT_FALSE(AVAppIsModal());
    // Without a window there is nothing to make modal: the result is null, and AcrobatEndModal
    // accepts that null further down.
    EXPECT_EQ(AcrobatBeginModal(nullptr), nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The returned host window is the handle that AcrobatEndModal needs to end this modal state.
    AVWindow host = AcrobatBeginModal(window);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(AVAppIsModal());
    AcrobatEndModal(host);
    EXPECT_FALSE(AVAppIsModal());
    AcrobatEndModal(nullptr);
    // The GTK window is destroyed only after the modal state that was begun for it has ended.
    gtk_widget_destroy(window);
}

TEST_F(AcrobatEventsTest, NothingStaysRegisteredOnceTheObjectsAreGone) {
    auto* ext = static_cast<ExtensionID>(fptest::windowHostExtension());
    // Callbacks are counted apart from notifications, again against a base line taken before the
    // object exists.
    const size_t callbacks = fphost::Host::instance().liveCallbacks(ext);
    {
        // Everything is switched on and nothing is switched off by hand, so the clean-up checked
        // below is the work of the destructor alone.
        Recorder r(true);
        r.RegisterNotifications();
        r.EnablePageViewInput(true);
        r.EnablePageViewDrawing(true);
        r.EnableNotify34(true);
        r.StartPageViewHandling();
        // Proves that callbacks were really made; otherwise the equal counts at the end would show
        // nothing.
        EXPECT_GT(fphost::Host::instance().liveCallbacks(ext), callbacks);
    }
    EXPECT_EQ(ourNotifications(), before_);
    EXPECT_EQ(fphost::Host::instance().liveCallbacks(ext), callbacks);
}

TEST_F(AcrobatEventsTest, AHostToolOutlivesItsOwnerWithoutReachingIt) {
    ShownDocument a;
    const ASAtom atom = ASAtomFromString("KRVS:OutlivedTool21");
    AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand"));
    ASSERT_NE(hand, nullptr);
    // Static storage is needed because the host keeps this pointer after the first owner has gone.
    static AVToolRec record{};
    {
        auto first = std::make_unique<Recorder>(false);
        first->setToolAtom(atom);
        first->RegisterTool(&record);
        ASSERT_EQ(AVAppGetToolByName(atom), &record);
    }
    // The host still holds the record and asks its type on every look-up by name.
    EXPECT_EQ(CurrentToolOwner(), nullptr);
    // With no owner the record answers a null atom, so a look-up by name passes over it and still
    // finds the other tools, such as Hand.
    EXPECT_EQ(record.GetType(&record), ASAtomNull);
    EXPECT_EQ(AVAppGetToolByName(atom), nullptr);
    EXPECT_EQ(AVAppGetToolByName(ASAtomFromString("Hand")), hand);
    // The host calls into the record while it has no owner, and this must not touch the destroyed
    // first recorder. The Hand tool is then set again, so the record is not the active tool when a
    // new owner arrives.
    AVAppSetActiveTool(&record, true); // reaches nobody
    AVAppSetActiveTool(hand, true);

    // A new owner takes the record back.
    Recorder second(false);
    second.setToolAtom(atom);
    // The same record and atom are used again: registering gives the record a living owner, so the
    // look-up by name finds it and activation reaches second.
    second.RegisterTool(&record);
    EXPECT_EQ(AVAppGetToolByName(atom), &record);
    EXPECT_TRUE(second.ActivateTool(a.doc));
    EXPECT_EQ(second.take(), "toolActivated ");
    second.RestoreHandTool(a.doc);
    EXPECT_FALSE(second.IsToolActive());
}
