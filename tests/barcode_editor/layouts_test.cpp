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
#include <type_traits>
#include <utility>
#include <vector>

#include "barcode_editor/rc_border.h"
#include "barcode_editor/rc_color.h"
#include "barcode_editor/rc_dlg_step_and_repeat.h"
#include "barcode_editor/rc_position.h"
#include "barcode_editor/rc_text.h"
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

// A panel layout sits in a plain frame of its own, which it fills.
template <class Panel>
wxWindow* inPlainFrame(std::vector<int>* log) {
    auto* frame =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "layout", wxDefaultPosition, wxDefaultSize);
    wxWindow* panel;
    if constexpr (std::is_constructible_v<Panel, wxWindow*, std::vector<int>*>)
        panel = new Panel(frame, log);
    else
        panel = new Panel(frame);
    fptest::framePanel(panel);
    return panel;
}

struct LayoutCase {
    const char* name;
    // Builds the layout (a dialog, or a panel in its plain frame) recording into the log.
    std::function<wxWindow*(std::vector<int>*)> make;
    // Its windows in creation order (fptest::layoutWindowsOf).
    std::vector<LayoutControl> controls;
    // The sizer trees: -1 the layout's own, N that of its N-th window (a pane).
    std::vector<std::pair<int, std::string>> trees;
    // The entries whose focus loss reaches OnTextEvent, in connection order.
    std::vector<int> connected;
};

const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"rc_dlg_step_and_repeat",
         [](std::vector<int>* log) {
             return new Recording<RCDlgStepAndRepeat>(GetAcrobatFrame(), log);
         },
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
         {{-1, "vbox\n"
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
         "    #16 wxButton (0, ALL, 5)\n"}},
         {1139, 1141, 1142, 1144}},
        {"rc_position", inPlainFrame<Recording<RCPosition>>,
         {{"wxStaticText", 1081, "staticText", "Position!"},
          {"wxStaticText", -1, "staticText", "Größe!"},
          {"wxStaticText", -1, "staticText", "X"},
          {"QVXLenCtrl", 1082, "text", ""},
          {"wxStaticText", -1, "staticText", "Y"},
          {"QVXLenCtrl", 1083, "text", ""},
          {"wxStaticText", -1, "staticText", "Width!"},
          {"QVXLenCtrl", 1084, "text", ""},
          {"wxStaticText", -1, "staticText", "Height!"},
          {"QVXLenCtrl", 1085, "text", ""},
          {"wxStaticText", -1, "staticText", "Ausrichtung!"},
          {"wxStaticText", -1, "staticText", "Horizontal!"},
          {"wxChoice", 1086, "choice", ""},
          {"wxStaticText", -1, "staticText", "Vertikal!"},
          {"wxChoice", 1087, "choice", ""}},
         {{-1, "flexgrid 1x1 gaps 0/0 growcols 0\n"
               "  gridbag gaps 0/0 growcols 0 (1, TOP|EXPAND, 3)\n"
               "    #0 wxStaticText (0:0, ALL, 5)\n"
               "    #1 wxStaticText (0:1/1x2, ALL, 5)\n"
               "    vbox (1:0/2x1, EXPAND, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        #2 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
               "        #3 QVXLenCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        #4 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
               "        #5 QVXLenCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
               "    #6 wxStaticText (1:1, ALL|CENTER_VERTICAL, 5)\n"
               "    #7 QVXLenCtrl (1:2, ALL|CENTER_VERTICAL, 5)\n"
               "    #8 wxStaticText (2:1, ALL|CENTER_VERTICAL, 5)\n"
               "    #9 QVXLenCtrl (2:2, ALL|CENTER_VERTICAL, 5)\n"
               "    spacer 0x0 (3:0, EXPAND, 5)\n"
               "    #10 wxStaticText (4:0/1x3, ALL, 5)\n"
               "    #11 wxStaticText (5:0, ALL|CENTER_VERTICAL, 5)\n"
               "    #12 wxChoice (5:1/1x2, BOTTOM|LEFT|RIGHT|RIGHT_ALIGN, 5)\n"
               "    #13 wxStaticText (6:0, ALL|CENTER_VERTICAL, 5)\n"
               "    #14 wxChoice (6:1/1x2, ALL|RIGHT_ALIGN, 5)\n"}},
         {1082, 1083, 1084, 1085}},
        {"rc_color", inPlainFrame<RCColor>,
         {{"wxStaticText", -1, "staticText", "MyLabel"},
          {"wxChoice", 1044, "choice", ""},
          {"wxBitmapButton", 1045, "button", ""},
          {"wxButton", 1046, "button", "..."},
          {"wxStaticText", -1, "staticText", "MyLabel"},
          {"wxChoice", 1047, "choice", ""},
          {"wxBitmapButton", 1048, "button", ""},
          {"wxButton", 1049, "button", "..."},
          {"wxStaticText", -1, "staticText", "MyLabel"},
          {"wxChoice", 1050, "choice", ""},
          {"wxStaticText", -1, "staticText", "MyLabel"},
          {"wxChoice", 1051, "choice", ""},
          {"wxBitmapButton", 1052, "button", ""},
          {"wxStaticText", -1, "staticText", "MyLabel"},
          {"wxChoice", 1053, "choice", ""},
          {"wxBitmapButton", 1054, "button", ""},
          {"wxButton", 1055, "button", "..."}},
         {{-1, "vbox\n"
               "  flexgrid 10x3 gaps 0/0 growcols 0 (1, ALL|EXPAND, 5)\n"
               "    #0 wxStaticText (0, TOP, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #1 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND, 4)\n"
               "    #2 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 0)\n"
               "    #3 wxButton (0, LEFT|CENTER_VERTICAL, 4)\n"
               "    #4 wxStaticText (0, TOP, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #5 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND|CENTER_VERTICAL, 4)\n"
               "    #6 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 0)\n"
               "    #7 wxButton (0, LEFT|CENTER_VERTICAL, 4)\n"
               "    #8 wxStaticText (0, TOP, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #9 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND, 4)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #10 wxStaticText (0, TOP, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #11 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND|CENTER_VERTICAL, 4)\n"
               "    #12 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 0)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #13 wxStaticText (0, TOP, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #14 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND|CENTER_VERTICAL, 4)\n"
               "    #15 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 0)\n"
               "    #16 wxButton (0, LEFT|CENTER_VERTICAL, 4)\n"}},
         {}},
        {"rc_text", inPlainFrame<Recording<RCText>>,
         {{"wxStaticText", -1, "staticText", "Zeichensatz!"},
          {"wxChoice", 1056, "choice", ""},
          {"wxStaticText", 1057, "staticText", "Schrift!"},
          {"wxChoice", 1058, "choice", ""},
          {"wxBitmapButton", 1059, "button", ""},
          {"wxBitmapButton", 1060, "button", ""},
          {"wxCheckBox", 1061, "check", "Text anzeigen!"},
          {"wxStaticText", -1, "staticText", "Schreibrichtung!"},
          {"wxChoice", 1062, "choice", ""},
          {"wxStaticText", -1, "staticText", "Schriftgröße!"},
          {"QVXDoubleCtrl", 1063, "text", ""},
          {"wxStaticText", -1, "staticText", "Zeilenabstand!"},
          {"QVXDoubleCtrl", 1064, "text", ""},
          {"wxStaticText", -1, "staticText", "Text Abstand!"},
          {"QVXLenCtrl", 1065, "text", ""},
          {"wxStaticText", -1, "staticText", "position!"},
          {"wxChoice", 1066, "choice", ""},
          {"wxStaticText", -1, "staticText", "Zusatzposition!"},
          {"wxChoice", 1067, "choice", ""},
          {"wxCheckBox", 1068, "check", "Start/Stop Zeichen anzeigen!"}},
         {{-1, "vbox\n"
               "  flexgrid 4x2 gaps 0/0 growcols 0 (0, ALL|EXPAND, 5)\n"
               "    #0 wxStaticText (0, TOP|CENTER_VERTICAL, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #1 wxChoice (1, TOP|BOTTOM|EXPAND, 5)\n"
               "      spacer 2x0 (0, EXPAND, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #2 wxStaticText (0, TOP|BOTTOM|RIGHT, 3)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #3 wxChoice (0, TOP|BOTTOM|RIGHT|EXPAND, 2)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      #4 wxBitmapButton (0, LEFT|CENTER_VERTICAL, 3)\n"
               "      #5 wxBitmapButton (0, CENTER_VERTICAL, 4)\n"
               "  vbox (0, EXPAND, 5)\n"
               "    #6 wxCheckBox (0, TOP|BOTTOM|LEFT, 5)\n"
               "  flexgrid 1x2 gaps 0/0 growcols 0 (0, LEFT|RIGHT|EXPAND, 5)\n"
               "    #7 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    #8 wxChoice (0, TOP|BOTTOM|LEFT, 4)\n"
               "  flexgrid 5x2 gaps 0/0 growcols 0 (0, LEFT|RIGHT|EXPAND, 5)\n"
               "    #9 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    #10 QVXDoubleCtrl (0, TOP|BOTTOM|LEFT|EXPAND, 4)\n"
               "    #11 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    #12 QVXDoubleCtrl (0, TOP|BOTTOM|LEFT|EXPAND, 4)\n"
               "    #13 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    #14 QVXLenCtrl (0, TOP|BOTTOM|LEFT|EXPAND, 4)\n"
               "    #15 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    #16 wxChoice (0, TOP|BOTTOM|LEFT|EXPAND, 4)\n"
               "    #17 wxStaticText (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "    #18 wxChoice (0, TOP|BOTTOM|LEFT|EXPAND, 4)\n"
               "  hbox (0, EXPAND, 5)\n"
               "    spacer 2x0 (0, EXPAND, 5)\n"
               "    #19 wxCheckBox (0, ALL, 5)\n"}},
         {1063, 1064, 1065}},
        {"rc_border", inPlainFrame<Recording<RCBorder>>,
         {{"wxStaticText", -1, "staticText", "Margins!"},
          {"QVXLenCtrl", 1069, "text", ""},
          {"QVXLenCtrl", 1070, "text", ""},
          {"QVXLenCtrl", 1071, "text", ""},
          {"QVXLenCtrl", 1072, "text", ""},
          {"wxCheckBox", 1073, "check", ""},
          {"wxStaticBitmap", -1, "staticBitmap", ""},
          {"wxCheckBox", 1074, "check", ""},
          {"wxStaticBitmap", -1, "staticBitmap", ""},
          {"wxCheckBox", 1075, "check", ""},
          {"wxStaticBitmap", -1, "staticBitmap", ""},
          {"wxStaticText", 1076, "staticText", "Breite der Randmarkierung!"},
          {"QVXLenCtrl", 1077, "text", ""},
          {"wxCheckBox", 1078, "check", ""},
          {"wxStaticBitmap", -1, "staticBitmap", ""},
          {"wxCheckBox", 1079, "check", ""},
          {"wxStaticBitmap", -1, "staticBitmap", ""},
          {"wxStaticText", -1, "staticText", "Abstand!"},
          {"QVXLenCtrl", 1080, "text", ""}},
         {{-1, "flexgrid 5x1 gaps 0/0 growcols 0\n"
               "  #0 wxStaticText (0, TOP|EXPAND, 8)\n"
               "  grid 3x3 gaps 0/0 (1, ALL|EXPAND, 8)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #1 QVXLenCtrl (0, ALL|CENTER_HORIZONTAL, 1)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #2 QVXLenCtrl (0, ALL|CENTER_HORIZONTAL, 0)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #3 QVXLenCtrl (0, ALL|CENTER_HORIZONTAL|CENTER_VERTICAL, 1)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #4 QVXLenCtrl (0, ALL|CENTER_HORIZONTAL, 1)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "  hbox (1, EXPAND, 5)\n"
               "    #5 wxCheckBox (0, ALL|EXPAND, 5)\n"
               "    #6 wxStaticBitmap (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #7 wxCheckBox (0, ALL|EXPAND, 5)\n"
               "    #8 wxStaticBitmap (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #9 wxCheckBox (0, ALL|EXPAND, 5)\n"
               "    #10 wxStaticBitmap (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "  flexgrid 2x2 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "    #11 wxStaticText (0, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 5)\n"
               "    #12 QVXLenCtrl (0, ALL, 5)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      #13 wxCheckBox (0, ALL|EXPAND, 5)\n"
               "      #14 wxStaticBitmap (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      #15 wxCheckBox (0, ALL|EXPAND, 5)\n"
               "      #16 wxStaticBitmap (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      #17 wxStaticText (0, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 5)\n"
               "    #18 QVXLenCtrl (0, ALL, 5)\n"}},
         {1069, 1070, 1071, 1072, 1077, 1080}},
        // CASES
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
        fptest::expectLayoutControls(w, c.controls);
        const std::vector<wxWindow*> windows = fptest::layoutWindowsOf(w);
        for (const auto& [at, tree] : c.trees) {
            SCOPED_TRACE("tree of " + std::to_string(at));
            wxWindow* owner = at < 0 ? w : windows.at(at);
            ASSERT_NE(owner->GetSizer(), nullptr);
            EXPECT_EQ(fptest::sizerTreeText(owner->GetSizer(), w), tree);
        }
        // Fitted: the window is exactly its tree's minimum size.
        EXPECT_EQ(w->GetClientSize(), w->GetSizer()->GetMinSize());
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
        collectEntries(w, entries);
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
        collectEntries(w, entries);
        if (entries.empty())
            continue;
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

TEST_F(BarcodeLayoutsTest, TabFollowsTheFocusableControlsInCreationOrder) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_TRUE(fptest::showAndSettle(top));
        std::vector<wxWindow*> containers{w};
        for (wxWindow* child : fptest::layoutWindowsOf(w)) {
            // GTK keeps the focus off an empty choice; the owners fill theirs before they show.
            if (auto* choice = dynamic_cast<wxChoice*>(child); choice && !choice->GetCount())
                choice->Append("item");
            if (fptest::isLayoutContainer(child))
                containers.push_back(child);
        }
        auto names = [](const std::vector<wxWindow*>& ws) {
            std::string t;
            for (wxWindow* x : ws)
                t += fptest::layoutKindOf(x) + "#" + std::to_string(x->GetId()) + " ";
            return t;
        };
        for (wxWindow* container : containers) {
            const std::vector<wxWindow*> expected = fptest::focusableChildren(container);
            if (expected.size() < 2)
                continue;
            EXPECT_EQ(names(fptest::tabChainOf(container)), names(expected));
        }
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
                        fptest::lengthenLabels(w);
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
