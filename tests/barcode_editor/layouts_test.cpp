// The generated layouts of the barcode editor's panels and dialogs, each built without its
// owner and compared with a table written from its description: the controls in creation order
// (class, id, creation name, placeholder), the sizer tree read back from the toolkit, the
// initial states, the handlers the layouts connect and undo, the tab order, and every layout in
// the window check at its default size and with its labels a third longer. Toolkit assertions
// and GTK criticals fail the test that caused them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "barcode_editor/rc_dlg_step_and_repeat.h"
#include "barcode_editor/support/layout_readback.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

using fptest::LayoutControl;

// GTK and GLib criticals (a failed precondition in the toolkit) are as fatal as wx assertions.
void failOnCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
        ADD_FAILURE() << "GTK critical in " << (domain ? domain : "(none)") << ": " << message;
    else
        g_log_default_handler(domain, level, message, nullptr);
}

class CriticalsFail : public ::testing::Environment {
public:
    void SetUp() override {
        g_log_set_default_handler(failOnCritical, nullptr);
        for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL |
                                                          G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                              failOnCritical, nullptr);
    }
};
const auto* g_criticalsFail = ::testing::AddGlobalTestEnvironment(new CriticalsFail);

// The run's screen resolution names its images, so that the 144-dpi run keeps its own.
std::string imageStem(const std::string& name) {
    const char* dpi = std::getenv("FP_TEST_DPI");
    return name + "_" + (dpi && *dpi ? dpi : "96") + "dpi";
}

// Records which entries' focus losses reach the added handler (into a log that outlives the
// window) and lets each event go on, as the default does.
template <class RC>
class Recording : public RC {
public:
    Recording(wxWindow* parent, std::vector<int>* log) : RC(parent), log_(log) {}
    void OnTextEvent(wxFocusEvent& event) override {
        log_->push_back(event.GetId());
        event.Skip();
    }

private:
    std::vector<int>* log_;
};

struct LayoutCase {
    const char* name;
    // Builds the layout (a dialog, or a panel in its plain frame) recording into the log.
    std::function<wxWindow*(std::vector<int>*)> make;
    // The window whose children are the layout's controls.
    std::function<wxWindow*(wxWindow*)> controlsOf;
    std::vector<LayoutControl> controls;
    std::string tree;
    // The entries whose focus loss reaches OnTextEvent, in connection order.
    std::vector<int> connected;
};

const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"rc_dlg_step_and_repeat",
         [](std::vector<int>* log) {
             return new Recording<RCDlgStepAndRepeat>(GetAcrobatFrame(), log);
         },
         [](wxWindow* w) { return w; },
         {{"wxStaticText", -1, "staticText", "Wiederholungen!"},
          {"wxStaticText", -1, "staticText", "Richtung!"},
          {"wxStaticText", -1, "staticText", "Abstand!"},
          {"wxStaticText", -1, "staticText", "Horizontal!"},
          {"QVXIntCtrl", 1139, "text", ""},
          {"wxBitmapButton", 1140, "button", ""},
          {"QVXLenCtrl", 1141, "text", ""},
          {"wxStaticText", -1, "staticText", "MyLabel!"},
          {"wxStaticText", -1, "staticText", "Vertikal!"},
          {"QVXIntCtrl", 1142, "text", ""},
          {"wxBitmapButton", 1143, "button", ""},
          {"QVXLenCtrl", 1144, "text", ""},
          {"wxStaticText", -1, "staticText", "MyLabel!"},
          {"wxStaticText", -1, "staticText", "Datensatzzuordnung!"},
          {"wxChoice", -1, "choice", ""},
          {"wxButton", wxID_OK, "button", "okay?"},
          {"wxButton", wxID_CANCEL, "button", "cancel?"}},
         "vbox\n"
         "  flexgrid 3x5 gaps 0/0 (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
         "    spacer 0x0 (1, EXPAND, 5)\n"
         "    hbox (1, EXPAND, 5)\n"
         "      spacer 10x0 (0, 0, 5)\n"
         "      #0 wxStaticText (0, ALL, 5)\n"
         "    #1 wxStaticText (0, ALL, 5)\n"
         "    #2 wxStaticText (0, ALL, 5)\n"
         "    spacer 0x0 (1, EXPAND, 5)\n"
         "    #3 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #4 QVXIntCtrl (0, ALL|RIGHT_ALIGN|CENTER_VERTICAL, 5)\n"
         "    #5 wxBitmapButton (0, ALL|CENTER_HORIZONTAL|CENTER_VERTICAL, 5)\n"
         "    #6 QVXLenCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #7 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #8 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #9 QVXIntCtrl (0, ALL|RIGHT_ALIGN|CENTER_VERTICAL, 5)\n"
         "    #10 wxBitmapButton (0, ALL|CENTER_HORIZONTAL|CENTER_VERTICAL, 5)\n"
         "    #11 QVXLenCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #12 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
         "  hbox (1, LEFT|RIGHT|EXPAND, 5)\n"
         "    #13 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
         "    #14 wxChoice (0, ALL|CENTER_VERTICAL, 5)\n"
         "  hbox (1, BOTTOM|RIGHT|EXPAND, 5)\n"
         "    spacer 0x0 (1, EXPAND, 5)\n"
         "    #15 wxButton (0, ALL, 5)\n"
         "    #16 wxButton (0, ALL, 5)\n",
         {1139, 1141, 1142, 1144}},
    };
    return cases;
}

class BarcodeLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

// Each entry of the layout (a text control, the program's number fields included), in
// creation order, also inside its panels.
void collectEntries(wxWindow* parent, std::vector<wxWindow*>& out) {
    for (wxWindow* c : parent->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (dynamic_cast<wxTextCtrl*>(c))
            out.push_back(c);
        collectEntries(c, out);
    }
}

} // namespace

TEST_F(BarcodeLayoutsTest, ControlsAndSizerTreesAreTheDescribedOnes) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        wxWindow* owner = c.controlsOf(w);
        fptest::expectLayoutControls(owner, c.controls);
        ASSERT_NE(owner->GetSizer(), nullptr);
        EXPECT_EQ(fptest::sizerTreeText(owner->GetSizer()), c.tree);
        // Fitted: the window is exactly its tree's minimum size.
        EXPECT_EQ(owner->GetClientSize(), owner->GetSizer()->GetMinSize());
        wxGetTopLevelParent(w)->Destroy();
        fptest::pumpWindows();
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(BarcodeLayoutsTest, FocusLossOfEachConnectedEntryReachesTheHandlerOnceAndGoesOn) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        std::vector<wxWindow*> entries;
        collectEntries(c.controlsOf(w), entries);
        for (wxWindow* e : entries) {
            wxFocusEvent lost(wxEVT_KILL_FOCUS, e->GetId());
            lost.SetEventObject(e);
            // Skipped by the handler: nothing consumed it, the toolkit's own handling runs.
            EXPECT_FALSE(e->GetEventHandler()->ProcessEvent(lost)) << "entry " << e->GetId();
        }
        EXPECT_EQ(log, c.connected);
        wxGetTopLevelParent(w)->Destroy();
        fptest::pumpWindows();
        EXPECT_EQ(log, c.connected);
    }
}

TEST_F(BarcodeLayoutsTest, DestroyingWhileAnEntryHasTheFocusCallsNothing) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_TRUE(fptest::showAndSettle(top));
        std::vector<wxWindow*> entries;
        collectEntries(c.controlsOf(w), entries);
        ASSERT_FALSE(entries.empty());
        wxWindow* focused = entries.back();
        const int focusedId = focused->GetId();
        focused->SetFocus();
        ASSERT_TRUE(fptest::waitForWindows([focused] { return wxWindow::FindFocus() == focused; }));
        log.clear();
        top->Destroy();
        fptest::pumpWindows();
        // Hiding the window on its way out may take the focus from the entry while the layout
        // still lives; once its destructor ran, nothing reaches it (the sanitizers would see it).
        EXPECT_LE(log.size(), 1u);
        for (int id : log)
            EXPECT_EQ(id, focusedId);
    }
}

TEST_F(BarcodeLayoutsTest, TabVisitsTheFocusableControlsInCreationOrder) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_TRUE(fptest::showAndSettle(top));
        wxWindow* owner = c.controlsOf(w);
        // GTK keeps the focus off an empty choice; the owners fill theirs before they show.
        for (wxWindow* child : owner->GetChildren())
            if (auto* choice = dynamic_cast<wxChoice*>(child); choice && !choice->GetCount())
                choice->Append("item");
        const std::vector<wxWindow*> expected = fptest::focusableChildren(owner);
        EXPECT_FALSE(expected.empty());
        const std::vector<wxWindow*> visited = fptest::tabThrough(owner);
        auto names = [](const std::vector<wxWindow*>& ws) {
            std::string t;
            for (wxWindow* w : ws)
                t += fptest::layoutKindOf(w) + "#" + std::to_string(w->GetId()) + " ";
            return t;
        };
        EXPECT_EQ(names(visited), names(expected));
        top->Destroy();
        fptest::pumpWindows();
    }
}

TEST_F(BarcodeLayoutsTest, EveryLayoutPassesTheWindowCheckAlsoWithLongerLabels) {
    for (const LayoutCase& c : layoutCases()) {
        for (const bool longer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (longer ? " longer" : ""));
            fptest::WindowCheck check;
            check.name = imageStem(std::string(c.name) + (longer ? "_longer" : ""));
            // A layout alone shows the placeholders its owner replaces.
            check.rejectPlaceholders = false;
            // Its texts are lengthened here: the language files reach only its owner.
            check.longerTexts = false;
            check.resize = !longer;
            std::vector<int> log;
            const fptest::WindowCheckReport report = fptest::checkWindow(
                [&] {
                    wxWindow* w = c.make(&log);
                    if (longer)
                        fptest::lengthenLabels(c.controlsOf(w));
                    return w;
                },
                check);
            EXPECT_TRUE(report.ok()) << report.text();
            EXPECT_GT(report.controls, 0);
        }
    }
}

TEST_F(BarcodeLayoutsTest, StepAndRepeatStartsEmptyWithOKAsDefaultCentredOverItsParent) {
    auto* parent =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "parent", wxPoint(100, 100), wxSize(500, 400));
    ASSERT_TRUE(fptest::showAndSettle(parent));
    auto* d = new RCDlgStepAndRepeat(parent);
    EXPECT_EQ(d->GetName(), "dialog");
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    EXPECT_EQ(d->m_choiceMapping->GetCount(), 0u);
    for (wxBitmapButton* b : {d->m_buttonHorizontal, d->m_buttonVertical}) {
        EXPECT_FALSE(b->GetBitmapLabel().IsOk());
        EXPECT_TRUE(b->HasFlag(wxBU_AUTODRAW));
    }
    for (wxTextCtrl* e : std::initializer_list<wxTextCtrl*>{
             d->m_countHorizontal, d->m_distanceHorizontal, d->m_countVertical,
             d->m_distanceVertical})
        EXPECT_TRUE(e->GetValue().empty());
    // The designer's widths are lower bounds.
    EXPECT_GE(d->m_countHorizontal->GetMinSize().x, 40);
    EXPECT_GE(d->m_countVertical->GetMinSize().x, 40);
    EXPECT_GE(d->m_distanceHorizontal->GetMinSize().x, 60);
    EXPECT_GE(d->m_distanceVertical->GetMinSize().x, 60);
    const wxRect p = parent->GetRect(), r = d->GetRect();
    EXPECT_NEAR(r.x + r.width / 2, p.x + p.width / 2, 1);
    EXPECT_NEAR(r.y + r.height / 2, p.y + p.height / 2, 1);
    // Widened, the buttons stay at the right edge.
    ASSERT_TRUE(fptest::showAndSettle(d));
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x + 200, d->GetSize().y));
    EXPECT_EQ(d->m_buttonCancel->GetPosition().x + d->m_buttonCancel->GetSize().x + 10,
              d->GetClientSize().x);
    d->Destroy();
    parent->Destroy();
    fptest::pumpWindows();
}
