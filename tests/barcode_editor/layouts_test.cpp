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
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/gdicmn.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "barcode_editor/barcode_preview.h"
#include "barcode_editor/rc_border.h"
#include "barcode_editor/rc_color.h"
#include "barcode_editor/rc_dlg_bar_code.h"
#include "barcode_editor/rc_dlg_step_and_repeat.h"
#include "barcode_editor/rc_geometry.h"
#include "barcode_editor/rc_image.h"
#include "barcode_editor/rc_mark.h"
#include "barcode_editor/rc_replace.h"
#include "barcode_editor/rc_position.h"
#include "barcode_editor/rc_text.h"
#include "barcode_editor/support/layout_readback.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

using fptest::LayoutControl;

// GTK and GLib criticals (a failed precondition in the toolkit) are as fatal as wx assertions.
void failOnCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // The test is on bits and not for equality, because GLib may pass the level together with
    // flags such as G_LOG_FLAG_FATAL. Warnings and lower levels match neither bit and go on to
    // GLib's default handler, so they are printed as usual and fail nothing. The domain can be
    // null for a message logged without one, hence the substitute text.
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
        ADD_FAILURE() << "GTK critical in " << (domain ? domain : "(none)") << ": " << message;
    else
        g_log_default_handler(domain, level, message, nullptr);
}

// Installs the log handlers once for the whole run: googletest calls an environment's SetUp before
// the first test and not again per test, so the handlers are in place before a test builds its
// first window.
class CriticalsFail : public ::testing::Environment {
public:
    // Works in three steps: criticals become fatal, then the default handler is replaced, then
    // each listed domain gets a handler of its own. GLib calls the handler before it aborts on a
    // fatal message, so the failure with the domain and the message text is reported before the
    // run ends, and the scoped traces active at that moment name the layout.
    void SetUp() override {
        // Also the criticals GTK logs through the structured log abort the program.
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
        // Serves the domains that have no handler of their own, so that a critical from a library
        // outside the list below is reported by the same function.
        g_log_set_default_handler(failOnCritical, nullptr);
        // A handler set for a domain takes precedence over the default one, so these domains stay
        // covered even if other code replaces the default handler later. The mask includes
        // G_LOG_FLAG_FATAL because GLib picks a handler only when the mask covers all the bits of
        // the message: a critical made fatal above arrives with that flag set and would otherwise
        // pass this handler by.
        for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL |
                                                          G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                              failOnCritical, nullptr);
    }
};
// Registration happens during static initialization, ahead of RUN_ALL_TESTS, which is when
// googletest runs the environments. Googletest takes ownership of the object and deletes it, so it
// must not be deleted here. The pointer is kept because a call at namespace scope needs a
// declaration to initialize.
const auto* g_criticalsFail = ::testing::AddGlobalTestEnvironment(new CriticalsFail);

// The run's screen resolution names its images, so that the 144-dpi run keeps its own.
std::string imageStem(const std::string& name) {
    // An unset variable and an empty one both count as 96. With FP_TEST_DPI=144 the stem
    // "rc_mark_longer" becomes "rc_mark_longer_144dpi", without it "rc_mark_longer_96dpi". The
    // value is copied into the name as it stands and is not checked to be a number; reading it
    // here changes nothing about the resolution itself.
    const char* dpi = std::getenv("FP_TEST_DPI");
    return name + "_" + (dpi && *dpi ? dpi : "96") + "dpi";
}

// Records which entries' focus losses reach the added handler (into a log that outlives the
// window) and lets each event go on, as the default does.
template <class RC>
class Recording : public RC {
public:
    // RC's constructor runs first and builds the whole layout while log_ is not yet set. That does
    // no harm, because a virtual call during RC's construction still reaches RC's own OnTextEvent
    // and not the override below. Once the constructor has returned, a focus loss that the layout
    // has connected ends up in the log.
    Recording(wxWindow* parent, std::vector<int>* log) : RC(parent), log_(log) {}
    // Reached through the virtual call from the connection that the layout makes, so a layout that
    // forgets to connect an entry leaves no trace of it in the log. Both halves matter to the
    // tests: the recorded id proves the arrival, and Skip makes ProcessEvent return false and lets
    // the toolkit's own focus handling run.
    void OnTextEvent(wxFocusEvent& event) override {
        // Appends and never looks for an id already present: an entry connected twice shows up
        // twice, which is how the focus test notices a doubled connection.
        log_->push_back(event.GetId());
        event.Skip();
    }

private:
    // Borrowed, not owned. Destroy() deletes a top-level window later, from the event loop, so the
    // vector has to live until fptest::pumpWindows() has run after it. The tests declare the log
    // ahead of the window and pump before the log goes out of scope.
    std::vector<int>* log_;
};

// A panel layout sits in a plain frame of its own, which it fills.
template <class Panel>
wxWindow* inPlainFrame(std::vector<int>* log) {
    // Allocated with new and never deleted here: wxWidgets frees the frame after its Destroy(),
    // and the panel goes with it as its child. Whoever calls this function therefore has to
    // destroy the top-level parent of the returned panel.
    auto* frame =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "layout", wxDefaultPosition, wxDefaultSize);
    wxWindow* panel;
    // Chosen by constructor at compile time. Recording<RCPosition> takes a parent and a log and
    // gets both; plain RCColor takes no log, so it is built from the frame alone and the log stays
    // untouched. It must be if constexpr, since with an ordinary if the first branch would also
    // have to compile for RCColor, which has no such constructor.
    if constexpr (std::is_constructible_v<Panel, wxWindow*, std::vector<int>*>)
        panel = new Panel(frame, log);
    else
        panel = new Panel(frame);
    // Comes after the panel is complete, with its sizer and children, because the frame is brought
    // to the size of what it holds: the first test expects the panel's client area to equal the
    // minimum size of its sizer without any further layout call.
    fptest::framePanel(panel);
    // Hands back the panel and not the frame, since the tables describe the panel's children and
    // its sizer. The tests get to the frame with wxGetTopLevelParent; for the dialog, which is a
    // top-level window already, the same call returns the dialog itself.
    return panel;
}

// One row of the table that drives the looping tests. A single numbering ties its parts together:
// the position in controls, the N of a tree and the "#N" inside the tree texts all count the same
// list from zero. In rc_replace entry 18 is the second wxPanel, so the tree under 18 belongs to
// that pane and its list appears there as "#19". Inserting a control therefore shifts each later
// number in all the trees of the row.
struct LayoutCase {
    // Appears in the failure traces and in the image names of the window check, so it has to be
    // unique: two rows with one name would share their image names. It must not equal another
    // row's name with "_longer" added either, for that is the second pass of that row.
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

// Builds the table on the first call and returns the same one afterwards, so the tests share the
// descriptions but no windows: each call of a row's make creates a new layout. A layout added here
// is picked up by all the tests that loop over the table, without further changes to them.
const std::vector<LayoutCase>& layoutCases() {
    // In the tree texts an item's brackets hold proportion, flags and border: "(1, EXPAND, 5)".
    // Inside a gridbag the first value is the cell as row:column, with the span as rows x columns
    // after a slash: "(0:1/1x2, ALL, 5)" starts in row 0, column 1 and covers two columns. Grids
    // are given as rows x columns, so "flexgrid 3x5" holds its 15 items in three rows of five;
    // "0x2" fixes the columns and lets the rows follow from the number of items. Two spaces of
    // indent are one level.
    static const std::vector<LayoutCase> cases = {
        {"rc_dlg_step_and_repeat",
         [](std::vector<int>* log) {
             // The one row that needs no plain frame, because this layout is a dialog and so a
             // top-level window of its own. RCDlgBarCode further down is a panel in spite of its
             // name and goes through inPlainFrame like the others.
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
        {"rc_geometry", inPlainFrame<Recording<RCGeometry>>,
         {
          {"wxStaticText", -1, "staticText", "Modul Breite"},
          {"wxChoice", 1029, "choice", ""},
          {"QVXPercentCtrl", 1030, "text", ""},
          {"QVXLenCtrl", 1031, "text", ""},
          {"wxCheckBox", 1032, "check", "Optimiert für!"},
          {"QVXDoubleCtrl", 1033, "text", ""},
          {"wxStaticText", -1, "staticText", "dpi"},
          {"wxStaticText", -1, "staticText", "Balkenabstand!"},
          {"QVXLenCtrl", 1034, "text", ""},
          {"wxStaticText", -1, "staticText", "Modul Höhe"},
          {"wxChoice", 1035, "choice", ""},
          {"QVXLenCtrl", 1036, "text", ""},
          {"wxStaticLine", -1, "staticLine", ""},
          {"wxStaticText", -1, "staticText", "MyLabel"},
          {"QVXLenCtrl", 1037, "text", ""},
          {"wxStaticText", -1, "staticText", "Symbolgröße!"},
          {"wxChoice", 1038, "choice", ""},
          {"wxStaticText", -1, "staticText", "Symbolwert!"},
          {"wxStaticText", -1, "staticText", "Kodierung!"},
          {"wxChoice", 1039, "choice", ""},
          {"wxStaticText", -1, "staticText", "CodeWert!"},
          {"wxStaticText", -1, "staticText", "Fehlerkorrektur-Ebene!"},
          {"wxChoice", 1040, "choice", ""},
          {"wxStaticText", -1, "staticText", "Dynamische Inhalte!"},
          {"wxCheckBox", 1041, "check", "Automatischer Zeilenumbruch!"},
          {"wxCheckBox", 1042, "check", "Clipping zulaessig!"},
          {"wxStaticText", -1, "staticText", "Verkleinern bis!"},
          {"QVXPercentCtrl", 1043, "text", ""}},
         {{-1,
               "vbox\n"
               "  flexgrid 6x1 gaps 0/0 growcols 0 (0, ALL|EXPAND, 5)\n"
               "    gridbag gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #0 wxStaticText (0:0, TOP|RIGHT, 3)\n"
               "      flexgrid 2x2 gaps 0/0 growcols 0 (1:0, EXPAND, 5)\n"
               "        #1 wxChoice (0, TOP|BOTTOM|RIGHT, 5)\n"
               "        #2 QVXPercentCtrl (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #3 QVXLenCtrl (1:1, ALL|CENTER_VERTICAL, 2)\n"
               "      hbox (2:0, EXPAND, 5)\n"
               "        #4 wxCheckBox (1, TOP|RIGHT|EXPAND, 5)\n"
               "        #5 QVXDoubleCtrl (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #6 wxStaticText (2:1, TOP|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #7 wxStaticText (3:0, TOP|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #8 QVXLenCtrl (3:1, TOP|LEFT|RIGHT, 2)\n"
               "      #9 wxStaticText (4:0, TOP|BOTTOM|RIGHT, 5)\n"
               "      #10 wxChoice (5:0, RIGHT|EXPAND, 5)\n"
               "      #11 QVXLenCtrl (5:1, LEFT|RIGHT, 2)\n"
               "    #12 wxStaticLine (0, TOP|BOTTOM|EXPAND, 6)\n"
               "    flexgrid 1x2 gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #13 wxStaticText (0, LEFT|RIGHT|RIGHT_ALIGN|CENTER_VERTICAL, 5)\n"
               "      #14 QVXLenCtrl (0, LEFT|RIGHT, 2)\n"
               "    flexgrid 6x3 gaps 0/0 growcols 2 (0, EXPAND, 5)\n"
               "      #15 wxStaticText (0, CENTER_VERTICAL, 3)\n"
               "      flexgrid 1x1 gaps 0/0 (1, EXPAND, 5)\n"
               "        #16 wxChoice (1, ALL, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        spacer 0x0 (1, EXPAND, 5)\n"
               "        #17 wxStaticText (0, RIGHT|CENTER_VERTICAL, 2)\n"
               "      #18 wxStaticText (0, CENTER_VERTICAL, 3)\n"
               "      flexgrid 1x1 gaps 0/0 (1, EXPAND, 5)\n"
               "        #19 wxChoice (1, ALL, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        spacer 0x0 (1, EXPAND, 5)\n"
               "        #20 wxStaticText (0, RIGHT|CENTER_VERTICAL, 2)\n"
               "      #21 wxStaticText (0, CENTER_VERTICAL, 3)\n"
               "      flexgrid 1x1 gaps 0/0 (0, EXPAND, 5)\n"
               "        #22 wxChoice (1, ALL, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      spacer 0x0 (0, EXPAND, 5)\n"
               "    flexgrid 4x1 gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #23 wxStaticText (0, TOP|BOTTOM|RIGHT, 3)\n"
               "      #24 wxCheckBox (0, TOP|BOTTOM|RIGHT, 5)\n"
               "      #25 wxCheckBox (0, TOP|BOTTOM|RIGHT, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        #26 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        spacer 5x0 (0, 0, 5)\n"
               "        #27 QVXPercentCtrl (0, TOP|BOTTOM|RIGHT, 2)\n"}},
         {1030, 1031, 1033, 1034, 1036, 1037, 1043}},
        {"rc_replace", inPlainFrame<Recording<RCReplace>>,
         {
          {"wxSplitterWindow", -1, "splitter", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxStaticText", -1, "staticText", "Datei für Platzhalter vom Typ 'Feld'!"},
          {"KVUITextPathCtrl", 1098, "text", ""},
          {"wxStaticText", -1, "staticText", "Erster Datensatz!"},
          {"QVXIntCtrl", 1128, "text", ""},
          {"wxStaticText", -1, "staticText", "Letzter Datensatz!"},
          {"QVXIntCtrl", 1129, "text", ""},
          {"wxStaticText", -1, "staticText", "Maximum!"},
          {"QVXIntCtrl", 1130, "text", ""},
          {"wxCheckBox", 1131, "check", "Vorschau Datensatz!"},
          {"wxSpinButton", 1132, "wxSpinButton", ""},
          {"QVXIntCtrl", 1133, "text", ""},
          {"wxCheckBox", 1134, "check", "Schneiden und Stapeln!"},
          {"wxCheckBox", 1135, "check", "Ergebnisse in Acrobat öffnen!"},
          {"wxGrid", -1, "grid", ""},
          {"wxButton", 1136, "button", "Pruefen!"},
          {"wxButton", 1137, "button", "Anwenden!"},
          {"wxPanel", -1, "panel", ""},
          {"wxListCtrl", 1138, "listCtrl", ""}},
         {{-1,
               "vbox\n"
               "  vbox (1, TOP|EXPAND, 3)\n"
               "    #0 wxSplitterWindow (1, EXPAND, 5)\n"},
         {1,
               "vbox\n"
               "  #2 wxStaticText (0, TOP|LEFT, 5)\n"
               "  hbox (0, LEFT|RIGHT|EXPAND, 5)\n"
               "    #3 KVUITextPathCtrl (1, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "  vbox (0, LEFT|RIGHT|EXPAND, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #4 wxStaticText (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #5 QVXIntCtrl (0, TOP|BOTTOM, 5)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      #6 wxStaticText (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #7 QVXIntCtrl (0, TOP|BOTTOM, 5)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      #8 wxStaticText (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #9 QVXIntCtrl (0, TOP|BOTTOM, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #10 wxCheckBox (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #11 wxSpinButton (0, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 6)\n"
               "      #12 QVXIntCtrl (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      #13 wxCheckBox (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #14 wxCheckBox (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "  flexgrid 5x1 gaps 0/0 growrows 0 growcols 0 (1, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "    #15 wxGrid (0, EXPAND, 5)\n"
               "  hbox (0, ALL|EXPAND, 5)\n"
               "    spacer 0x0 (1, 0, 5)\n"
               "    #16 wxButton (0, 0, 5)\n"
               "    spacer 0x0 (1, EXPAND, 5)\n"
               "    #17 wxButton (0, LEFT, 5)\n"},
         {18,
               "flexgrid 1x1 gaps 0/0 growrows 0 growcols 0\n"
               "  flexgrid 1x1 gaps 0/0 growrows 0 growcols 0 (1, EXPAND, 5)\n"
               "    #19 wxListCtrl (0, EXPAND, 3)\n"}},
         {1098, 1128, 1129, 1130, 1133}},
        {"rc_image", inPlainFrame<Recording<RCImage>>,
         {
          {"wxSplitterWindow", -1, "splitter", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxRadioButton", 1088, "radioButton", "Dateipfad aus Platzhalter-Datei!"},
          {"wxStaticText", -1, "staticText", "Feld-Kennung!"},
          {"wxChoice", 1089, "choice", ""},
          {"wxRadioButton", 1090, "radioButton", "Bilder aus Verzeichnis!"},
          {"KVUITextPathCtrl", 1091, "text", ""},
          {"wxButton", 1092, "button", "..."},
          {"wxRadioButton", 1093, "radioButton", "Bild aus Datei!"},
          {"KVUITextPathCtrl", 1094, "text", ""},
          {"wxButton", 1095, "button", "..."},
          {"wxStaticText", 1081, "staticText", "Position!"},
          {"wxStaticText", -1, "staticText", "Größe!"},
          {"wxStaticText", -1, "staticText", "X"},
          {"QVXLenCtrl", 1082, "text", ""},
          {"wxStaticText", -1, "staticText", "Y"},
          {"QVXLenCtrl", 1083, "text", ""},
          {"wxStaticText", -1, "staticText", "Width!"},
          {"QVXLenCtrl", 1084, "text", ""},
          {"wxStaticText", -1, "staticText", "Height!"},
          {"QVXLenCtrl", 1085, "text", ""},
          {"wxCheckBox", 1096, "check", "Proportional skalieren!"},
          {"wxStaticText", -1, "staticText", "Datensatz Zuordnung!"},
          {"QVXIntCtrl", 1025, "text", ""},
          {"wxStaticText", -1, "staticText", "1..?"},
          {"wxStaticText", -1, "staticText", "Vorschau Datensatz!"},
          {"wxSpinButton", 1027, "wxSpinButton", ""},
          {"QVXIntCtrl", 1028, "text", ""},
          {"wxStaticText", -1, "staticText", ""},
          {"BarcodePreview", -1, "panel", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxListCtrl", -1, "listCtrl", ""}},
         {{-1,
               "vbox\n"
               "  vbox (1, EXPAND, 5)\n"
               "    #0 wxSplitterWindow (1, EXPAND, 5)\n"},
         {1,
               "flexgrid 2x1 gaps 0/0 growrows 1 growcols 0\n"
               "  flexgrid 10x1 gaps 0/0 growcols 0 (1, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "    #2 wxRadioButton (0, TOP|EXPAND, 3)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      spacer 18x0 (0, 0, 5)\n"
               "      #3 wxStaticText (0, RIGHT|CENTER_VERTICAL, 5)\n"
               "      #4 wxChoice (1, TOP|BOTTOM|LEFT|EXPAND, 5)\n"
               "    #5 wxRadioButton (0, TOP|EXPAND, 5)\n"
               "    hbox (1, EXPAND, 5)\n"
               "      spacer 18x0 (0, 0, 5)\n"
               "      #6 KVUITextPathCtrl (1, TOP|BOTTOM|EXPAND, 5)\n"
               "      #7 wxButton (0, TOP|BOTTOM|LEFT, 5)\n"
               "    #8 wxRadioButton (0, TOP|EXPAND, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      spacer 18x0 (0, 0, 5)\n"
               "      #9 KVUITextPathCtrl (1, TOP|BOTTOM|EXPAND, 5)\n"
               "      #10 wxButton (0, TOP|BOTTOM|LEFT, 5)\n"
               "    gridbag gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #11 wxStaticText (0:0, TOP|BOTTOM|RIGHT, 5)\n"
               "      #12 wxStaticText (0:1/1x2, ALL, 5)\n"
               "      vbox (1:0/2x1, EXPAND, 5)\n"
               "        hbox (1, EXPAND, 5)\n"
               "          #13 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
               "          #14 QVXLenCtrl (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        hbox (1, EXPAND, 5)\n"
               "          #15 wxStaticText (0, ALL|CENTER_VERTICAL, 5)\n"
               "          #16 QVXLenCtrl (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #17 wxStaticText (1:1, ALL|CENTER_VERTICAL, 5)\n"
               "      #18 QVXLenCtrl (1:2, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 5)\n"
               "      #19 wxStaticText (2:1, ALL|CENTER_VERTICAL, 5)\n"
               "      #20 QVXLenCtrl (2:2, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 5)\n"
               "    #21 wxCheckBox (0, TOP|BOTTOM|EXPAND, 5)\n"
               "    flexgrid 2x3 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "      #22 wxStaticText (1, RIGHT|CENTER_VERTICAL, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      hbox (0, EXPAND, 3)\n"
               "        #23 QVXIntCtrl (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "        #24 wxStaticText (0, LEFT|CENTER_VERTICAL, 5)\n"
               "        spacer 3x0 (0, 0, 5)\n"
               "      #25 wxStaticText (1, RIGHT|CENTER_VERTICAL, 5)\n"
               "      #26 wxSpinButton (0, LEFT|CENTER_VERTICAL, 5)\n"
               "      hbox (0, EXPAND, 3)\n"
               "        #27 QVXIntCtrl (0, TOP|BOTTOM|CENTER_VERTICAL, 3)\n"
               "        #28 wxStaticText (0, LEFT|CENTER_VERTICAL, 5)\n"
               "        spacer 3x0 (0, 0, 5)\n"
               "  flexgrid 4x1 gaps 0/0 growrows 0 growcols 0 (1, BOTTOM|LEFT|RIGHT|EXPAND, 5)\n"
               "    #29 BarcodePreview (1, TOP|EXPAND, 5)\n"},
         {30,
               "flexgrid 1x1 gaps 0/0 growrows 0 growcols 0\n"
               "  vbox (0, EXPAND, 5)\n"
               "    #31 wxListCtrl (1, EXPAND, 12)\n"}},
         {1091, 1094, 1082, 1083, 1084, 1085, 1025, 1028}},
        {"rc_mark", inPlainFrame<Recording<RCMark>>,
         {
          {"wxSplitterWindow", -1, "splitter", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxStaticText", -1, "staticText", "Datei für Platzhalter vom Typ 'Feld'!"},
          {"wxCheckBox", 1097, "check", ""},
          {"KVUITextPathCtrl", 1098, "text", ""},
          {"wxButton", 1099, "button", "..."},
          {"wxStaticText", -1, "staticText", "Kodierung!"},
          {"wxChoice", 1100, "choice", ""},
          {"wxStaticText", -1, "staticText", "Nutzung!"},
          {"wxChoice", 1101, "choice", ""},
          {"wxCheckBox", 1102, "check", ""},
          {"KVUITextPathCtrl", 1103, "text", ""},
          {"wxButton", 1104, "button", "..."},
          {"wxStaticText", -1, "staticText", "Kodierung!"},
          {"wxChoice", 1105, "choice", ""},
          {"wxStaticText", -1, "staticText", "Nutzung!"},
          {"wxChoice", 1106, "choice", ""},
          {"wxStaticText", -1, "staticText", "Verzeichnis für Bilder!"},
          {"KVUITextPathCtrl", 1107, "text", ""},
          {"wxButton", 1108, "button", "..."},
          {"wxStaticLine", -1, "staticLine", ""},
          {"wxStaticText", -1, "staticText", "Ersetzungsregel!"},
          {"wxBitmapButton", 1109, "button", ""},
          {"wxBitmapButton", 1110, "button", ""},
          {"wxBitmapButton", 1111, "button", ""},
          {"wxListCtrl", 1112, "listCtrl", ""},
          {"wxStaticText", -1, "staticText", "Kennung!"},
          {"wxTextCtrl", 1113, "text", ""},
          {"wxStaticText", -1, "staticText", "Typ!"},
          {"wxChoice", 1114, "choice", ""},
          {"wxStaticText", -1, "staticText", "Leereintrag zulässig!"},
          {"wxChoice", 1115, "choice", ""},
          {"wxStaticText", -1, "staticText", "Anzahl Stellen!"},
          {"QVXIntCtrl", 1116, "text", ""},
          {"wxStaticText", -1, "staticText", "Startwert!"},
          {"QVXIntCtrl", 1117, "text", ""},
          {"wxStaticText", -1, "staticText", "Inkrementierung!"},
          {"QVXIntCtrl", 1118, "text", ""},
          {"wxStaticText", -1, "staticText", "Anzahl Stellen!"},
          {"QVXIntCtrl", 1119, "text", ""},
          {"wxStaticText", -1, "staticText", "Format!"},
          {"wxChoice", 1120, "choice", ""},
          {"wxTextCtrl", 1121, "text", ""},
          {"wxStaticText", -1, "staticText", "Offset!"},
          {"QVXIntCtrl", 1122, "text", ""},
          {"wxStaticText", -1, "staticText", "Tage!"},
          {"wxStaticText", -1, "staticText", "Format!"},
          {"wxChoice", 1123, "choice", ""},
          {"wxStaticText", -1, "staticText", "Offset!"},
          {"QVXIntCtrl", 1124, "text", ""},
          {"wxStaticText", -1, "staticText", "Sekunden!"},
          {"wxStaticText", -1, "staticText", "Trennzeichen!"},
          {"wxChoice", 1125, "choice", ""},
          {"wxButton", 1126, "button", "Neu!"},
          {"wxButton", 1127, "button", "Entfernen!"},
          {"wxPanel", -1, "panel", ""},
          {"wxListCtrl", -1, "listCtrl", ""}},
         {{-1,
               "vbox\n"
               "  vbox (1, EXPAND, 5)\n"
               "    #0 wxSplitterWindow (1, EXPAND, 5)\n"},
         {1,
               "vbox\n"
               "  vbox (1, TOP|BOTTOM|LEFT|EXPAND, 5)\n"
               "    #2 wxStaticText (0, LEFT, 3)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #3 wxCheckBox (0, BOTTOM|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #4 KVUITextPathCtrl (1, CENTER_VERTICAL, 5)\n"
               "      #5 wxButton (0, TOP|LEFT|RIGHT, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      flexgrid 0x2 gaps 0/0 (1, EXPAND, 5)\n"
               "        #6 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #7 wxChoice (0, RIGHT|EXPAND, 5)\n"
               "      flexgrid 0x2 gaps 0/0 (0, EXPAND, 5)\n"
               "        #8 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #9 wxChoice (0, RIGHT|EXPAND, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #10 wxCheckBox (0, BOTTOM|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #11 KVUITextPathCtrl (1, CENTER_VERTICAL, 5)\n"
               "      #12 wxButton (0, TOP|LEFT|RIGHT, 5)\n"
               "    spacer 0x5 (0, 0, 0)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      flexgrid 0x2 gaps 0/0 (1, EXPAND, 5)\n"
               "        #13 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #14 wxChoice (0, RIGHT|EXPAND, 5)\n"
               "      flexgrid 0x2 gaps 0/0 (0, EXPAND, 5)\n"
               "        #15 wxStaticText (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #16 wxChoice (0, RIGHT|EXPAND, 5)\n"
               "    #17 wxStaticText (0, LEFT, 5)\n"
               "    hbox (0, EXPAND, 5)\n"
               "      #18 KVUITextPathCtrl (1, CENTER_VERTICAL, 5)\n"
               "      #19 wxButton (0, TOP|LEFT|RIGHT, 5)\n"
               "    gridbag gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #20 wxStaticLine (0:0/1x2, LEFT|RIGHT|EXPAND, 5)\n"
               "      #21 wxStaticText (1:0, BOTTOM|CENTER_VERTICAL, 5)\n"
               "      hbox (1:1, EXPAND, 5)\n"
               "        #22 wxBitmapButton (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "        spacer 10x0 (0, EXPAND, 5)\n"
               "        #23 wxBitmapButton (0, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "        spacer 10x0 (0, EXPAND, 5)\n"
               "        #24 wxBitmapButton (0, TOP|BOTTOM, 5)\n"
               "    vbox (2, EXPAND, 5)\n"
               "      #25 wxListCtrl (1, LEFT|RIGHT|EXPAND, 5)\n"
               "    flexgrid 16x2 gaps 0/0 growcols 0 (0, EXPAND, 5)\n"
               "      #26 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #27 wxTextCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #28 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #29 wxChoice (1, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #30 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #31 wxChoice (1, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #32 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #33 QVXIntCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #34 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #35 QVXIntCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #36 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #37 QVXIntCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #38 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #39 QVXIntCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #40 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #41 wxChoice (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      #42 wxTextCtrl (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #43 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        #44 QVXIntCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
               "        #45 wxStaticText (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #46 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #47 wxChoice (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      #48 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        #49 QVXIntCtrl (0, ALL|CENTER_VERTICAL, 5)\n"
               "        #50 wxStaticText (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #51 wxStaticText (0, LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "      #52 wxChoice (0, TOP|LEFT|RIGHT|EXPAND, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      hbox (1, EXPAND, 3)\n"
               "        #53 wxButton (0, ALL, 5)\n"
               "        spacer 10x0 (0, 0, 5)\n"
               "        #54 wxButton (0, TOP|LEFT|RIGHT, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"},
         {55,
               "flexgrid 1x1 gaps 0/0 growrows 0 growcols 0\n"
               "  vbox (0, EXPAND, 5)\n"
               "    #56 wxListCtrl (1, EXPAND, 12)\n"}},
         {1098, 1103, 1107, 1113, 1116, 1117, 1118, 1119, 1121, 1122, 1124}},
        {"rc_dlg_bar_code", inPlainFrame<Recording<RCDlgBarCode>>,
         {
          {"wxSplitterWindow", -1, "splitter", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxBitmapButton", 1000, "button", ""},
          {"wxBitmapButton", 1001, "button", ""},
          {"wxBitmapButton", 1002, "button", ""},
          {"wxChoice", 1003, "choice", ""},
          {"wxStaticText", -1, "staticText", "Marke!"},
          {"wxChoice", 1004, "choice", ""},
          {"wxBitmapButton", 1005, "button", ""},
          {"wxBitmapButton", 1006, "button", ""},
          {"wxStaticText", 1007, "staticText", "Inhalt!"},
          {"wxChoice", 1008, "choice", ""},
          {"wxChoice", 1009, "choice", ""},
          {"wxStaticText", 1010, "staticText", "Linien!"},
          {"wxButton", 1011, "button", "..."},
          {"wxTextCtrl", 1012, "text", ""},
          {"QVXIntCtrl", 1013, "text", ""},
          {"wxStaticText", 1014, "staticText", "Inhalt binär!"},
          {"wxTextCtrl", 1015, "text", ""},
          {"wxStaticText", 1016, "staticText", "Rastersystem!"},
          {"wxChoice", 1017, "choice", ""},
          {"wxStaticText", 1018, "staticText", "Zusatz!"},
          {"wxStaticText", 1018, "staticText", "Zusatz!"},
          {"wxStaticText", -1, "staticText", "Abstand!"},
          {"wxTextCtrl", 1019, "text", ""},
          {"wxChoice", 1020, "choice", ""},
          {"QVXLenCtrl", 1021, "text", ""},
          {"wxCheckBox", 1022, "check", "Check Me!"},
          {"wxTextCtrl", 1023, "text", ""},
          {"wxStaticText", -1, "staticText", "Steuerzeichen!"},
          {"wxChoice", 1024, "choice", ""},
          {"wxAuiNotebook", -1, "wxAuiNotebook", ""},
          {"wxStaticText", -1, "staticText", "Datensatz Zuordnung!"},
          {"QVXIntCtrl", 1025, "text", ""},
          {"wxStaticText", -1, "staticText", "1..?"},
          {"wxCheckBox", 1026, "check", "Vorschau Datensatz!"},
          {"wxSpinButton", 1027, "wxSpinButton", ""},
          {"QVXIntCtrl", 1028, "text", ""},
          {"wxStaticText", -1, "staticText", "1..?"},
          {"BarcodePreview", -1, "panel", ""},
          {"wxPanel", -1, "panel", ""},
          {"wxTextCtrl", -1, "text", ""},
          {"wxListCtrl", -1, "listCtrl", ""}},
         {{-1,
               "vbox\n"
               "  vbox (1, EXPAND, 5)\n"
               "    #0 wxSplitterWindow (1, EXPAND, 5)\n"},
         {1,
               "flexgrid 1x1 gaps 0/0 growrows 0 growcols 0\n"
               "  flexgrid 6x1 gaps 0/0 growrows 4 growcols 0 (1, BOTTOM|LEFT|RIGHT|EXPAND, 5)\n"
               "    flexgrid 3x2 gaps 0/0 growcols 1 (0, EXPAND, 5)\n"
               "      hbox (1, EXPAND, 5)\n"
               "        spacer 3x0 (0, 0, 5)\n"
               "        #2 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #3 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #4 wxBitmapButton (0, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        spacer 5x0 (0, EXPAND, 5)\n"
               "      hbox (0, EXPAND|CENTER_VERTICAL, 5)\n"
               "        #5 wxChoice (1, TOP|BOTTOM|CENTER_VERTICAL, 5)\n"
               "      #6 wxStaticText (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 3)\n"
               "      hbox (0, EXPAND, 5)\n"
               "        #7 wxChoice (1, TOP|BOTTOM|RIGHT|CENTER_VERTICAL, 5)\n"
               "        #8 wxBitmapButton (0, LEFT|CENTER_VERTICAL, 5)\n"
               "        #9 wxBitmapButton (0, CENTER_VERTICAL, 5)\n"
               "    flexgrid 2x1 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "      flexgrid 9x2 gaps 0/0 growcols 0 growmode ALL (1, EXPAND, 5)\n"
               "        hbox (1, TOP|EXPAND, 5)\n"
               "          #10 wxStaticText (1, BOTTOM|LEFT|CENTER_VERTICAL, 3)\n"
               "          #11 wxChoice (0, BOTTOM|CENTER_VERTICAL, 5)\n"
               "          #12 wxChoice (1, BOTTOM|CENTER_VERTICAL, 5)\n"
               "          spacer 18x0 (0, 0, 0)\n"
               "        hbox (1, TOP|EXPAND, 5)\n"
               "          #13 wxStaticText (0, LEFT|CENTER_VERTICAL, 8)\n"
               "          #14 wxButton (0, BOTTOM|CENTER_VERTICAL, 5)\n"
               "        #15 wxTextCtrl (0, BOTTOM|EXPAND, 5)\n"
               "        #16 QVXIntCtrl (0, LEFT, 5)\n"
               "        #17 wxStaticText (0, TOP|BOTTOM|LEFT|CENTER_VERTICAL, 3)\n"
               "        spacer 0x0 (1, EXPAND, 5)\n"
               "        #18 wxTextCtrl (0, BOTTOM|EXPAND, 5)\n"
               "        spacer 0x0 (1, EXPAND, 5)\n"
               "        flexgrid 1x2 gaps 0/0 growcols 1 (1, EXPAND, 5)\n"
               "          #19 wxStaticText (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 5)\n"
               "          #20 wxChoice (0, TOP|LEFT|EXPAND, 5)\n"
               "        spacer 0x0 (1, EXPAND, 5)\n"
               "        flexgrid 1x2 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "          #21 wxStaticText (0, TOP|BOTTOM|LEFT|EXPAND, 3)\n"
               "          #22 wxStaticText (0, TOP|BOTTOM|LEFT|EXPAND, 3)\n"
               "        hbox (0, 0, 5)\n"
               "          spacer 5x0 (0, 0, 5)\n"
               "          #23 wxStaticText (0, TOP|BOTTOM|LEFT, 3)\n"
               "        flexgrid 1x2 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "          #24 wxTextCtrl (0, BOTTOM|RIGHT|EXPAND, 5)\n"
               "          #25 wxChoice (0, BOTTOM|LEFT, 5)\n"
               "        #26 QVXLenCtrl (0, LEFT, 5)\n"
               "        #27 wxCheckBox (0, TOP|BOTTOM, 3)\n"
               "      flexgrid 3x1 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "        #28 wxTextCtrl (1, BOTTOM|EXPAND, 5)\n"
               "        hbox (1, EXPAND, 5)\n"
               "          #29 wxStaticText (0, TOP|LEFT|RIGHT|CENTER_VERTICAL, 2)\n"
               "          spacer 3x0 (0, 0, 5)\n"
               "          #30 wxChoice (1, TOP|CENTER_VERTICAL, 3)\n"
               "          spacer 1x0 (0, 0, 5)\n"
               "    #31 wxAuiNotebook (0, TOP|BOTTOM|EXPAND, 8)\n"
               "    flexgrid 2x3 gaps 0/0 growcols 0 (1, EXPAND, 5)\n"
               "      #32 wxStaticText (1, TOP|BOTTOM|RIGHT|EXPAND|CENTER_VERTICAL, 5)\n"
               "      spacer 0x0 (1, EXPAND, 5)\n"
               "      hbox (0, BOTTOM, 5)\n"
               "        #33 QVXIntCtrl (0, CENTER_VERTICAL, 5)\n"
               "        #34 wxStaticText (0, LEFT|CENTER_VERTICAL, 5)\n"
               "        spacer 3x0 (0, 0, 5)\n"
               "      #35 wxCheckBox (1, EXPAND|CENTER_VERTICAL, 5)\n"
               "      #36 wxSpinButton (0, LEFT|CENTER_VERTICAL, 3)\n"
               "      hbox (0, 0, 5)\n"
               "        #37 QVXIntCtrl (0, CENTER_VERTICAL, 5)\n"
               "        #38 wxStaticText (0, LEFT|CENTER_VERTICAL, 5)\n"
               "        spacer 3x0 (0, 0, 5)\n"
               "    #39 BarcodePreview (1, TOP|EXPAND, 8)\n"},
         {40,
               "flexgrid 1x1 gaps 0/0 growrows 0 growcols 0\n"
               "  flexgrid 2x1 gaps 0/0 growrows 0,1 growcols 0 (1, EXPAND, 5)\n"
               "    #41 wxTextCtrl (0, EXPAND, 8)\n"
               "    #42 wxListCtrl (0, EXPAND, 12)\n"}},
         {1012, 1013, 1015, 1019, 1021, 1023, 1025, 1028}},
        // CASES
    };
    // The reference stays valid until the program ends, since the vector is a static local. It is
    // const because the tests share it: a change made by one test would be seen by those that run
    // after it.
    return cases;
}

// Keeps no members. Each test builds its windows itself and destroys them before it goes on, so
// the order of the tests does not matter and each can be run alone.
class BarcodeLayoutsTest : public ::testing::Test {
protected:
    // Stands in SetUp so that it runs ahead of each test body of the fixture: the layouts are
    // parented to GetAcrobatFrame(), directly or through their plain frame, so the host matters
    // before the first of them is built.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

// Each entry of the layout (a text control, the program's number fields included), in
// creation order, also inside its panels.
void collectEntries(wxWindow* parent, std::vector<wxWindow*>& out) {
    // Walks depth first and adds a window before its children. wxWidgets keeps the children of a
    // window in creation order, and the first pane of a splitter is filled before the second pane
    // is created, so the result is in creation order across the panes too. It is appended to out,
    // which the callers pass in empty.
    for (wxWindow* c : parent->GetChildren()) {
        // A dialog or frame opened with this window as its parent is also in the child list, but
        // it is a window of its own and its entries do not belong to this layout.
        if (c->IsTopLevel())
            continue;
        // A cast and not a comparison of class names, because QVXIntCtrl, QVXLenCtrl and the like
        // derive from wxTextCtrl and have to be found as well. In the step-and-repeat dialog it
        // collects 1139, 1141, 1142 and 1144 and leaves out the buttons and the choice.
        if (dynamic_cast<wxTextCtrl*>(c))
            out.push_back(c);
        // Without the descent the layouts with a splitter would yield nothing: the only child of
        // their panel is the splitter, and the entries are two levels further down, in its panes.
        collectEntries(c, out);
    }
}

} // namespace

// Reads each layout back without showing it. The controls are compared first, because the "#N"
// numbers in the trees refer to them: when a control is missing or out of order, expect the tree
// comparisons of the same row to fail as a consequence and start with the first message.
TEST_F(BarcodeLayoutsTest, ControlsAndSizerTreesAreTheDescribedOnes) {
    for (const LayoutCase& c : layoutCases()) {
        // One test covers all the rows, so this trace is what tells in a failure message which
        // layout it came from. It ends with the loop body, which keeps the name off the messages
        // of the next row.
        SCOPED_TRACE(c.name);
        // Fresh for each row and declared before the window that writes to it. It stays in scope
        // past the pumping at the end of the loop body, when the window is really deleted.
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        fptest::expectLayoutControls(w, c.controls);
        // Taken once and indexed by the numbers of the table. The list holds the windows inside
        // the layout and not the layout itself, which is why the trees need the special value -1
        // for the layout's own sizer.
        const std::vector<wxWindow*> windows = fptest::layoutWindowsOf(w);
        for (const auto& [at, tree] : c.trees) {
            SCOPED_TRACE("tree of " + std::to_string(at));
            // For rc_mark, -1 gives the panel, 1 its upper pane and 55 its lower one. The lookup
            // uses at(), so a number beyond the list throws and is reported as a failure of this
            // test instead of reading past the end of the vector.
            wxWindow* owner = at < 0 ? w : windows.at(at);
            // An assertion, because the next statement uses the sizer. It leaves the whole test,
            // so the remaining rows are not looked at when a pane has no sizer.
            ASSERT_NE(owner->GetSizer(), nullptr);
            // The second argument is the whole layout even when the tree is that of a pane, since
            // the numbers count from the layout's first window: the tree of pane 55 in rc_mark
            // names its list "#56" and not "#0".
            EXPECT_EQ(fptest::sizerTreeText(owner->GetSizer(), w), tree);
        }
        // Fitted: the window is exactly its tree's minimum size (as far as the screen allows: at
        // 144 dpi the mark page is taller than the test screen).
        const wxSize least = w->GetSizer()->GetMinSize();
        // Equality and not a lower bound: a window wider than its tree needs would mean that the
        // layout was not fitted or that some size was set by hand. The width has no allowance for
        // the screen, unlike the height below.
        EXPECT_EQ(w->GetClientSize().x, least.x);
        // On a screen 900 pixels high, a tree that needs 700 has to be given exactly 700, while
        // one that needs 1000 is expected to be cut to 900.
        EXPECT_EQ(w->GetClientSize().y, std::min(least.y, wxGetDisplaySize().y));
        // Destroy only marks a top-level window for deletion. The pumping that follows lets the
        // event loop delete it, so the layout's destructor has run before the log is checked and
        // before the next row is built.
        wxGetTopLevelParent(w)->Destroy();
        fptest::pumpWindows();
        // The window was neither shown nor focused, so an id in the log would mean that building,
        // fitting or destroying the layout calls the handler by itself.
        EXPECT_TRUE(log.empty());
    }
}

// Sends the focus losses itself and leaves the window hidden, so the result does not depend on the
// window manager or on where the focus really is. The event goes to all the entries, not just the
// connected ones: the read-only text in the lower pane of rc_dlg_bar_code is not in the row's list
// and would show up in the log if it were connected by mistake.
TEST_F(BarcodeLayoutsTest, FocusLossOfEachConnectedEntryReachesTheHandlerOnceAndGoesOn) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        std::vector<wxWindow*> entries;
        collectEntries(w, entries);
        for (wxWindow* e : entries) {
            // The id has to be given here, because it is what Recording writes to the log. An
            // event built without it would log the same default value for all the entries.
            wxFocusEvent lost(wxEVT_KILL_FOCUS, e->GetId());
            // A real focus event carries the window that sent it. Setting it makes the made-up
            // event look the same to a handler that asks for the object and not for the id.
            lost.SetEventObject(e);
            // Skipped by the handler: nothing consumed it, the toolkit's own handling runs.
            EXPECT_FALSE(e->GetEventHandler()->ProcessEvent(lost)) << "entry " << e->GetId();
        }
        // One comparison covers presence, count and order. For rc_text the log must be 1063, 1064,
        // 1065; a second connection of 1063 would give four values and a missing one two. As the
        // events are sent in the order of collectEntries, the list in the table has to follow the
        // creation order of the entries. For rc_color both sides are empty.
        EXPECT_EQ(log, c.connected);
        wxGetTopLevelParent(w)->Destroy();
        fptest::pumpWindows();
        // Compared again after the deletion, to catch a layout whose teardown sends one more focus
        // loss through its handler.
        EXPECT_EQ(log, c.connected);
    }
}

// Covers the order of destruction: the entries are children of the layout and can lose the focus
// while it is being taken down, when a handler still connected would be called on an object
// already partly destroyed. Unlike the test before, this one needs a visible window and the real
// focus.
TEST_F(BarcodeLayoutsTest, DestroyingWhileAnEntryHasTheFocusCallsNothing) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        fptest::completeAsOwner(w);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        // Asserted, since an entry in a window that is not on the screen cannot take the focus and
        // the wait further down would have nothing to wait for.
        ASSERT_TRUE(fptest::showAndSettle(top));
        std::vector<wxWindow*> entries;
        collectEntries(w, entries);
        if (entries.empty())
            continue;
        // The last entry in creation order. In rc_dlg_bar_code this is the text in the lower pane,
        // which is not connected, so there the log is expected to stay empty; in the other layouts
        // with entries it is a connected one.
        wxWindow* focused = entries.back();
        // Copied now, because after the pumping the entry is deleted and the pointer may no longer
        // be used.
        const int focusedId = focused->GetId();
        focused->SetFocus();
        // The focus change takes effect through the event loop and not inside SetFocus, so the
        // test waits until wxWidgets reports it. Destroying the window earlier would test an entry
        // without the focus and prove nothing.
        ASSERT_TRUE(fptest::waitForWindows([focused] { return wxWindow::FindFocus() == focused; }));
        // Showing the window and moving the focus can themselves cause focus losses, for instance
        // from the entry that had the focus first. They are legitimate and are dropped here, so
        // that what follows counts only what the destruction causes.
        log.clear();
        top->Destroy();
        fptest::pumpWindows();
        // Hiding the window on its way out may take the focus from the entry while the layout
        // still lives; once its destructor ran, nothing reaches it (the sanitizers would see it).
        EXPECT_LE(log.size(), 1u);
        // Runs at most once, given the bound just checked, and not at all when the log is empty.
        // An id other than that of the focused entry would mean that an entry lost a focus it did
        // not have.
        for (int id : log)
            EXPECT_EQ(id, focusedId);
    }
}

// Compares two lists for each container: the children that can take the focus, in creation order,
// and the chain that the Tab key follows. The window has to be shown first, as the focus chain
// depends on what is visible and enabled.
TEST_F(BarcodeLayoutsTest, TabFollowsTheFocusableControlsInCreationOrder) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        wxWindow* w = c.make(&log);
        fptest::completeAsOwner(w);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
        ASSERT_TRUE(fptest::showAndSettle(top));
        // Starts with the layout itself, because the list walked below holds only the windows
        // inside it. For a layout without panes, such as rc_text, it is the container whose
        // children are the actual controls.
        std::vector<wxWindow*> containers{w};
        for (wxWindow* child : fptest::layoutWindowsOf(w)) {
            // GTK keeps the focus off an empty choice; the owners fill theirs before they show.
            if (auto* choice = dynamic_cast<wxChoice*>(child); choice && !choice->GetCount())
                choice->Append("item");
            // Asked for each window, so that the panes of a splitter get their own comparison.
            // Panes are checked one by one, and the step from one pane to the next is not part of
            // this test.
            if (fptest::isLayoutContainer(child))
                containers.push_back(child);
        }
        // Turns windows into text, so that a failure shows kinds and ids where a comparison of
        // pointers would show addresses. A control created with id -1 has an id generated by
        // wxWidgets; it is the same on both sides, since both lists refer to the same object.
        auto names = [](const std::vector<wxWindow*>& ws) {
            std::string t;
            for (wxWindow* x : ws)
                t += fptest::layoutKindOf(x) + "#" + std::to_string(x->GetId()) + " ";
            return t;
        };
        for (wxWindow* container : containers) {
            const std::vector<wxWindow*> expected = fptest::focusableChildren(container);
            // Below two controls there is no order to compare. This is the case for the lower pane
            // of rc_replace, which holds a single list.
            if (expected.size() < 2)
                continue;
            EXPECT_EQ(names(fptest::tabChainOf(container)), names(expected));
        }
        // Shown windows have to go before the next row, or they would stay on the screen and could
        // keep the focus from the window tested next.
        top->Destroy();
        fptest::pumpWindows();
    }
}

// Runs each layout through the general window check twice, each time with a newly built window,
// since the longer labels change the controls for good.
TEST_F(BarcodeLayoutsTest, EveryLayoutPassesTheWindowCheckAlsoWithLongerLabels) {
    for (const LayoutCase& c : layoutCases()) {
        for (const bool longer : {false, true}) {
            // The suffix separates the two passes in the failure messages, as both run the same
            // code for the same row.
            SCOPED_TRACE(std::string(c.name) + (longer ? " longer" : ""));
            // Created anew in each pass, so the settings of one pass do not carry over to the
            // next.
            fptest::WindowCheck check;
            // The pass with longer labels has a name of its own, for instance
            // "rc_text_longer_96dpi" next to "rc_text_96dpi", so that it does not overwrite the
            // images of the default pass.
            check.name = imageStem(std::string(c.name) + (longer ? "_longer" : ""));
            // A layout alone shows the placeholders its owner replaces.
            check.rejectPlaceholders = false;
            // A notebook without its owner's pages shows only its background.
            check.mayDrawNothing = {"wxAuiNotebook"};
            // Its texts are lengthened here: the language files reach only its owner.
            check.longerTexts = false;
            // The resizing part runs only with the original labels; the pass with longer labels is
            // about whether the texts still fit at the size the layout gives itself.
            check.resize = !longer;
            // The recording layouts need a vector to write to, and it has to outlive the check, in
            // which the window is built and used. Its contents are not looked at here: focus
            // changes during the check are expected.
            std::vector<int> log;
            const fptest::WindowCheckReport report = fptest::checkWindow(
                [&] {
                    // The window is built inside the callback, so that the check decides when this
                    // happens and the test keeps no pointer to it. The layout is returned, not its
                    // frame, as in the other uses of make.
                    wxWindow* w = c.make(&log);
                    if (longer)
                        fptest::lengthenLabels(w);
                    // Comes after the labels have been lengthened, so that the window is completed
                    // with the texts it will be measured with. The other way round, sizes worked
                    // out here would still belong to the shorter labels.
                    fptest::completeAsOwner(w);
                    return w;
                },
                check);
            // The report collects its findings and is printed as a whole, so one run shows all the
            // problems of a layout and the loop goes on to the next.
            EXPECT_TRUE(report.ok()) << report.text();
            // Guards against an empty pass: a check that found no controls at all would have
            // nothing to complain about and would report success.
            EXPECT_GT(report.controls, 0);
        }
    }
}

// Goes beyond the table for the one dialog: its defaults, its place over the parent and how it
// behaves when widened. It uses the plain class and not Recording, since focus losses play no part
// here.
TEST_F(BarcodeLayoutsTest, StepAndRepeatStartsEmptyWithOKAsDefaultCentredOverItsParent) {
    // Away from the screen's corner and larger than a default frame, so that a dialog centred over
    // it stands somewhere else than one left at the default position. The numbers ask for a centre
    // at 100 + 500 / 2 = 350 and 100 + 400 / 2 = 300, but the comparison below uses the rectangle
    // actually obtained, as a window manager may place the frame differently.
    auto* parent =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "parent", wxPoint(100, 100), wxSize(500, 400));
    // Has to happen before the dialog is built: the dialog places itself in its constructor and
    // needs the parent's final position and size for it.
    ASSERT_TRUE(fptest::showAndSettle(parent));
    auto* d = new RCDlgStepAndRepeat(parent);
    EXPECT_EQ(d->GetName(), "dialog");
    // The default item is the button that the Enter key presses from a field of the dialog.
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    EXPECT_EQ(d->m_choiceMapping->GetCount(), 0u);
    // Its selection 0 finds nothing to select until the owner fills it.
    EXPECT_EQ(d->m_choiceMapping->GetSelection(), wxNOT_FOUND);
    // Both buttons are created without an image; the owner supplies it. The flag is checked with
    // it, because it affects how the button is drawn and has to be there from creation.
    for (wxBitmapButton* b : {d->m_buttonHorizontal, d->m_buttonVertical}) {
        EXPECT_FALSE(b->GetBitmapLabel().IsOk());
        EXPECT_TRUE(b->HasFlag(wxBU_AUTODRAW));
    }
    // The element type is spelled out because the fields are of different classes, number and
    // length controls, and a braced list in a range-based for needs one common type to be deduced.
    for (wxTextCtrl* e : std::initializer_list<wxTextCtrl*>{
             d->m_countHorizontal, d->m_distanceHorizontal, d->m_countVertical,
             d->m_distanceVertical})
        EXPECT_TRUE(e->GetValue().empty());
    // The designer's widths are lower bounds.
    EXPECT_GE(d->m_countHorizontal->GetMinSize().x, 40);
    // Both rows are checked, as the horizontal and the vertical fields are separate controls with
    // sizes of their own.
    EXPECT_GE(d->m_countVertical->GetMinSize().x, 40);
    EXPECT_GE(d->m_distanceHorizontal->GetMinSize().x, 60);
    EXPECT_GE(d->m_distanceVertical->GetMinSize().x, 60);
    // Both rectangles are in screen coordinates and include the window frames, so their centres
    // can be compared directly. They are read before the dialog is shown, so the result is the
    // position given by the constructor.
    const wxRect p = parent->GetRect(), r = d->GetRect();
    // The tolerance of one pixel absorbs the integer division. A dialog 301 wide centred on 350
    // would have to start at 199.5: starting at 199 gives 199 + 150 = 349 and starting at 200
    // gives 350, and both have to pass.
    EXPECT_NEAR(r.x + r.width / 2, p.x + p.width / 2, 1);
    EXPECT_NEAR(r.y + r.height / 2, p.y + p.height / 2, 1);
    // Widened, the buttons stay at the right edge.
    ASSERT_TRUE(fptest::showAndSettle(d));
    // Only the width changes, so the height cannot hide or cause a shift of the button row.
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x + 200, d->GetSize().y));
    // The 10 is the sum of two borders in the tree: 5 around the button and 5 at the right of the
    // row that holds it. With a client width of 600 the button has to end at 590. The stretching
    // spacer in front of the buttons takes up the added width; without it they would stay at the
    // left.
    EXPECT_EQ(d->m_buttonCancel->GetPosition().x + d->m_buttonCancel->GetSize().x + 10,
              d->GetClientSize().x);
    // The dialog goes first, since it is a child of the frame. Both are only marked here and are
    // deleted by the one pumping below.
    d->Destroy();
    parent->Destroy();
    fptest::pumpWindows();
}

namespace {

// Every choice of the layout: empty and without a selection (an owner selects after filling).
void expectEmptyChoices(wxWindow* layout) {
    // Looks through all the windows of the layout, those inside the panes included. A layout
    // without a choice passes with nothing checked. It has to be called on a new layout, before a
    // test appends items of its own.
    for (wxWindow* c : fptest::layoutWindowsOf(layout))
        if (auto* choice = dynamic_cast<wxChoice*>(c)) {
            // The id is added to the message because a layout can hold many choices, and the trace
            // names only the test.
            EXPECT_EQ(choice->GetCount(), 0u) << choice->GetId();
            EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND) << choice->GetId();
        }
}

// Counterpart of expectEmptyChoices for the image buttons: the layout creates them with the
// drawing flag but without an image. Layouts without such buttons pass with nothing checked.
void expectNoBitmaps(wxWindow* layout) {
    for (wxWindow* c : fptest::layoutWindowsOf(layout))
        if (auto* b = dynamic_cast<wxBitmapButton*>(c)) {
            // An invalid bitmap is how wxWidgets reports that no label image was set.
            EXPECT_FALSE(b->GetBitmapLabel().IsOk()) << b->GetId();
            EXPECT_TRUE(b->HasFlag(wxBU_AUTODRAW)) << b->GetId();
        }
}

// Checks the stored properties first and then a pixel of the window as drawn. It changes the
// layout: the window is completed and shown, so checks of the hidden state belong before this
// call. The preview must sit in a pane of a splitter directly inside the layout, as three parent
// steps lead from it to the layout. The assertions leave only this function, and the calling test
// goes on.
void expectWhitePreview(BarcodePreview* p) {
    EXPECT_EQ(p->GetForegroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(p->GetBackgroundColour(), wxColour(255, 255, 255));
    // An exact value, while other minimum sizes in these tests are lower bounds. Only the height
    // is given; the width follows from the space that the expanding sizer item receives.
    EXPECT_EQ(p->GetMinSize().y, 90);
    EXPECT_TRUE(p->HasFlag(wxBORDER_STATIC));
    // The view keeps both scroll bars; its own drawing is on its grey background.
    EXPECT_TRUE(p->HasFlag(wxHSCROLL) && p->HasFlag(wxVSCROLL));
    // A new preview names itself as its active handler. The cast selects its GEVEventHandler part,
    // so that the comparison is between pointers of the same base type.
    EXPECT_EQ(p->ActiveHandler(), static_cast<GEVEventHandler*>(p));
    // Empty, it paints its light grey, seen in the window's own drawing.
    fptest::completeAsOwner(p->GetParent()->GetParent()->GetParent());
    // The static cast relies on the layout having been built inside a frame, which inPlainFrame
    // does for both panels that have a preview.
    auto* top = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(p));
    ASSERT_TRUE(fptest::showAndSettle(top));
    // Draws the whole top-level window, and the rectangle below is relative to that same window,
    // so the two can be used together. Drawing only after the window has settled matters, as the
    // preview has its final size and position only then.
    const fptest::WindowImage image = fptest::drawWindow(top);
    const fptest::WindowRect r = fptest::rectInTopLevel(p);
    // More than 4 pixels in each direction keep the centre clear of a thin border: at a width of 5
    // the pixel read is the third one. It also stops the test before it reads a pixel of a preview
    // collapsed to nothing.
    ASSERT_GT(r.width, 4);
    ASSERT_GT(r.height, 4);
    // The centre is away from the border and from the scroll bars at the edges. 0xDEDEDE has the
    // value 222 in red, green and blue alike, so it differs from the white of the two colour
    // properties: the check would fail if the preview were merely filled with its background
    // colour.
    EXPECT_EQ(image.at(r.x + r.width / 2, r.y + r.height / 2), 0xDEDEDEu);
}

template <class Panel>
Panel* panelInFrame() {
    // Exists because inPlainFrame asks for a log. Use this function only with the plain layout
    // classes, whose constructors take no log: a Recording class would keep the address of this
    // vector, which is gone when the function returns.
    std::vector<int> unused;
    // The downcast is valid because inPlainFrame has just created an object of exactly this class
    // and returned it as its base.
    return static_cast<Panel*>(inPlainFrame<Panel>(&unused));
}

void destroyLayout(wxWindow* w) {
    // Takes the panel and destroys its frame, which deletes the panel as well. After this call the
    // panel and all its members are gone, so it has to be the last use of the pointer.
    wxGetTopLevelParent(w)->Destroy();
    fptest::pumpWindows();
}

} // namespace

// Checks what the table does not hold: values, styles and minimum sizes. The order matters in one
// place: the part with the preview shows the window, so the checks of empty choices and images
// stand at the beginning, on the untouched layout.
TEST_F(BarcodeLayoutsTest, BarcodePanelStartsWithItsPlaceholdersAndTheWhitePreview) {
    auto* p = panelInFrame<RCDlgBarCode>();
    expectEmptyChoices(p);
    expectNoBitmaps(p);
    // The two add-on labels share their id; the owner tells them apart by object.
    EXPECT_EQ(p->m_labelAddOn->GetId(), 1018);
    // The same number on purpose: both labels were given 1018 in the description, as the table
    // shows with two equal rows. FindWindow with this id can return only one of them, so code that
    // needs the other has to use the member.
    EXPECT_EQ(p->m_labelAddOnLength->GetId(), 1018);
    EXPECT_NE(p->m_labelAddOn, p->m_labelAddOnLength);
    // A text set by the layout and not by a user: until the owner puts its own content there, this
    // is what the field holds.
    EXPECT_EQ(p->m_content->GetValue(), "1234");
    EXPECT_TRUE(p->m_info->GetValue().StartsWith("dsfhkjh fkjfdhs"));
    EXPECT_TRUE(p->m_info->HasFlag(wxTE_MULTILINE) && p->m_info->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(p->m_contentMultiline->HasFlag(wxTE_MULTILINE));
    // The height keeps several lines visible. Its row in the sizer does not stretch the field
    // vertically on its own account, so the minimum is what guarantees the space.
    EXPECT_GE(p->m_contentMultiline->GetMinSize().y, 65);
    EXPECT_TRUE(p->m_lines->HasFlag(wxTE_RIGHT) && p->m_distance->HasFlag(wxTE_RIGHT));
    EXPECT_GE(p->m_lines->GetMinSize().x, 60);
    EXPECT_GE(p->m_choicePZN->GetMinSize().x, 75);
    EXPECT_GE(p->m_choiceAddOnLength->GetMinSize().x, 35);
    EXPECT_GE(p->m_buttonFile->GetMinSize().x, 40);
    // Compared with the system's colour at run time and not with fixed numbers, since the button
    // face depends on the theme of the desktop the test runs on.
    EXPECT_EQ(p->m_buttonFile->GetBackgroundColour(),
              wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The two boxes start unchecked, so neither option is in force until the owner or the user
    // turns it on.
    EXPECT_FALSE(p->m_checkDigit->GetValue());
    EXPECT_FALSE(p->m_checkPreview->GetValue());
    // GTK draws the spin button's pair larger than the 16 x 22 asked: that is its least size.
    EXPECT_GE(p->m_spinPreview->GetMinSize().x, 16);
    EXPECT_GE(p->m_spinPreview->GetMinSize().y, 22);
    // The layout creates the notebook empty and the owner adds the pages. This is also why the
    // window check above allows the notebook to draw nothing.
    EXPECT_EQ(p->m_notebook->GetPageCount(), 0u);
    EXPECT_TRUE(p->m_notebook->HasFlag(wxAUI_NB_TAB_MOVE) &&
                p->m_notebook->HasFlag(wxAUI_NB_SCROLL_BUTTONS));
    expectWhitePreview(p->m_preview);
    // In wxWidgets a horizontal split puts the panes one above the other. The next two checks fix
    // which is which: the panel with the controls is the upper window and the one with the
    // messages the lower.
    EXPECT_EQ(p->m_splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(p->m_splitter->GetWindow1(), p->m_topPanel);
    EXPECT_EQ(p->m_splitter->GetWindow2(), p->m_bottomPanel);
    // A minimum above zero stops the user from dragging the sash until a pane has vanished; 30
    // pixels of it remain.
    EXPECT_EQ(p->m_splitter->GetMinimumPaneSize(), 30);
    EXPECT_TRUE(p->m_splitter->HasFlag(wxSP_3DSASH));
    // The header is suppressed, so titles given to the columns are not visible to the user.
    // Compare the list of marks in the next test, which keeps its header.
    EXPECT_TRUE(p->m_listMessages->HasFlag(wxLC_REPORT) &&
                p->m_listMessages->HasFlag(wxLC_NO_HEADER));
    destroyLayout(p);
}

// After the initial states it plays the part of the owner for one choice, to show that filling and
// selecting work on the layout as it was left.
TEST_F(BarcodeLayoutsTest, MarkPanelChoicesStayEmptyAndItsListKeepsItsHeight) {
    auto* p = panelInFrame<RCMark>();
    // The selection 1 the description asks of five empty choices has nothing to select.
    expectEmptyChoices(p);
    expectNoBitmaps(p);
    // The minimum applies when the window is small. Above it the list grows, since its box has
    // proportion 2 in the sizer of the pane and the rows of fields below have 0.
    EXPECT_GE(p->m_listMarks->GetMinSize().y, 200);
    EXPECT_TRUE(p->m_listMarks->HasFlag(wxLC_REPORT));
    // Checked explicitly because report lists elsewhere in these layouts carry the flag; here the
    // column titles have to be visible.
    EXPECT_FALSE(p->m_listMarks->HasFlag(wxLC_NO_HEADER));
    for (wxTextCtrl* path : {static_cast<wxTextCtrl*>(p->m_pathSource1),
                             static_cast<wxTextCtrl*>(p->m_pathSource2),
                             static_cast<wxTextCtrl*>(p->m_pathPictureFolder)})
        EXPECT_TRUE(path->HasFlag(wxTE_RIGHT));
    // The three buttons with the "..." label, one beside each path. The bound keeps them wide
    // enough to be hit although their text is short.
    for (wxButton* b : {p->m_buttonSource1, p->m_buttonSource2, p->m_buttonPictureFolder})
        EXPECT_GE(b->GetMinSize().x, 30);
    // The number fields and the label after them share one row, and the bounds keep them from
    // being squeezed by their neighbours.
    EXPECT_GE(p->m_dayOffset->GetMinSize().x, 55);
    EXPECT_GE(p->m_secondOffset->GetMinSize().x, 75);
    EXPECT_GE(p->m_labelSeconds->GetMinSize().x, 60);
    // One negated expression for both boxes: it fails as soon as either is checked, without
    // telling which.
    EXPECT_FALSE(p->m_checkField1->GetValue() || p->m_checkField2->GetValue());
    // The owner fills a choice and then selects; the layout left nothing in the way.
    p->m_choiceType->Append("Counter");
    // Index 0 is valid only after the item has been appended. The reverse order would leave the
    // choice without a selection, like the choices checked at the start of this test.
    p->m_choiceType->SetSelection(0);
    EXPECT_EQ(p->m_choiceType->GetSelection(), 0);
    destroyLayout(p);
}

// Takes the two panels one after the other, the first being destroyed before the second is built,
// so that only one layout exists at a time.
TEST_F(BarcodeLayoutsTest, ImageAndReplacementPanelsStartAsDescribed) {
    auto* image = panelInFrame<RCImage>();
    expectEmptyChoices(image);
    // The only check box in these tests that is expected to start checked, so images keep their
    // proportions unless the user decides otherwise.
    EXPECT_TRUE(image->m_checkProportional->GetValue());
    // The panel's three radio buttons exclude one another without this flag. A second, independent
    // set added to the same panel would have to open with a button that carries it, or it would
    // join these three.
    EXPECT_FALSE(image->m_radioPlaceholder->HasFlag(wxRB_GROUP));
    // Empty at the start, while the barcode panel's corresponding label begins with the
    // placeholder "1..?". The owner writes the range into it.
    EXPECT_TRUE(image->m_labelPreviewRange->GetLabel().empty());
    // These three ids are the same numbers that the barcode panel uses for its own record field,
    // spin button and preview record. Renumbering them in one panel would end that agreement.
    EXPECT_EQ(image->m_recordSlot->GetId(), 1025);
    EXPECT_EQ(image->m_spinPreview->GetId(), 1027);
    EXPECT_EQ(image->m_previewRecord->GetId(), 1028);
    // Shows the image panel's window, so the checks of its initial state come before it.
    expectWhitePreview(image->m_preview);
    destroyLayout(image);

    auto* replace = panelInFrame<RCReplace>();
    wxGrid* g = replace->m_gridMarks;
    // The four rows are only the size the grid is created with; the number of rows actually needed
    // is a matter for the owner.
    EXPECT_EQ(g->GetNumberRows(), 4);
    EXPECT_EQ(g->GetNumberCols(), 2);
    EXPECT_EQ(g->GetSelectionMode(), wxGrid::wxGridSelectCells);
    // Editable as a whole, so a column that must not be changed by the user has to be made
    // read-only separately.
    EXPECT_TRUE(g->IsEditable());
    EXPECT_FALSE(g->GridLinesEnabled());
    // Dragging on the grid lines inside the cells is off, while the checks further down expect
    // that columns and rows can still be resized at their labels. The three settings are
    // independent in wxGrid, so each has its own check.
    EXPECT_FALSE(g->CanDragGridSize());
    EXPECT_FALSE(g->CanDragColMove());
    EXPECT_TRUE(g->CanDragColSize(0));
    EXPECT_TRUE(g->CanDragRowSize(0));
    // The column label size is a height and the row label size a width. A width of 0 hides the row
    // labels, and with them the edge at which a row could be dragged, even though dragging rows is
    // allowed.
    EXPECT_EQ(g->GetColLabelSize(), 18);
    EXPECT_EQ(g->GetRowLabelSize(), 0);
    EXPECT_TRUE(g->HasFlag(wxBORDER_SUNKEN));
    // Both variables are filled by the call below; the starting values only keep them defined.
    int h = 0, v = 0;
    g->GetDefaultCellAlignment(&h, &v);
    EXPECT_EQ(h, wxALIGN_LEFT);
    EXPECT_EQ(v, wxALIGN_CENTER);
    // Read-only applies to typing: the program can still set the path, which is how a chosen file
    // gets into the field.
    EXPECT_TRUE(replace->m_pathFile->HasFlag(wxTE_READONLY) &&
                replace->m_pathFile->HasFlag(wxTE_RIGHT));
    // A fixed id, whereas the lists in the lower panes of the mark, image and barcode panels are
    // created with -1 and can only be reached through their members.
    EXPECT_EQ(replace->m_listMessages->GetId(), 1138);
    EXPECT_GE(replace->m_listMessages->GetMinSize().y, 80);
    // The casts bring the number fields to their common base, which is all that the size check
    // needs.
    for (wxTextCtrl* e : {static_cast<wxTextCtrl*>(replace->m_first),
                          static_cast<wxTextCtrl*>(replace->m_last),
                          static_cast<wxTextCtrl*>(replace->m_perFile),
                          static_cast<wxTextCtrl*>(replace->m_previewRecord)})
        EXPECT_GE(e->GetMinSize().x, 60);
    destroyLayout(replace);
}

// Builds the five pages in turn, each in its own frame and destroyed before the next. Some checks
// address sizer items by position, because the owner does so too: such a position is part of the
// agreement between layout and owner, and inserting an item before it breaks the owner's code.
TEST_F(BarcodeLayoutsTest, SettingsPagesStartAsDescribedAndGrowWhereTheyShould) {
    auto* geometry = panelInFrame<RCGeometry>();
    expectEmptyChoices(geometry);
    // The separator has to lie flat: it expands across the page between two groups that stand one
    // above the other.
    EXPECT_TRUE(geometry->m_line->IsVertical() == false);
    EXPECT_TRUE(geometry->m_labelReduction->HasFlag(wxALIGN_RIGHT));
    // The bounds keep the choices wide enough while they are empty; without them an empty choice
    // would shrink to little more than its arrow.
    EXPECT_GE(geometry->m_choiceSymbolSize->GetMinSize().x, 110);
    EXPECT_GE(geometry->m_choiceMagnification->GetMinSize().x, 80);
    EXPECT_GE(geometry->m_reduceTo->GetMinSize().x, 45);
    // The 2D rows and the dynamic group are shown: the owner hides what a type does not use.
    EXPECT_TRUE(geometry->m_choiceErrorLevel->IsShown() && geometry->m_checkWrap->IsShown());
    destroyLayout(geometry);

    auto* position = panelInFrame<RCPosition>();
    expectEmptyChoices(position);
    // The size heading spans the width and height columns, the X/Y box their two rows.
    auto* bag = dynamic_cast<wxGridBagSizer*>(
        position->GetSizer()->GetItem(size_t(0))->GetSizer());
    // The page's outer sizer holds the grid bag as its first and only item. If another kind of
    // sizer were put there, the cast would give null, and the test stops here instead of using it.
    ASSERT_NE(bag, nullptr);
    // The same span as "0:1/1x2" in the table, but tied to the member: the table knows the heading
    // only by its number, so this proves that m_headSize points to the right label.
    EXPECT_EQ(bag->GetItemSpan(position->m_headSize), wxGBSpan(1, 2));
    // Found by its cell, since the box is a sizer without a member of its own. Row 1, column 0 is
    // its upper cell; the span of two rows places it beside both the width and the height row.
    EXPECT_EQ(bag->FindItemAtPosition(wxGBPosition(1, 0))->GetSpan(), wxGBSpan(2, 1));
    // Positions are worked out when the window is laid out, so it has to be shown before they are
    // compared.
    ASSERT_TRUE(fptest::showAndSettle(static_cast<wxTopLevelWindow*>(position->GetParent())));
    // X and Y stand in a box of their own, while width and height are cells of the grid bag, so
    // nothing but equal row heights lines them up. The box shares its height equally between its
    // two rows, each with proportion 1. All four fields are children of the same panel, so their
    // positions can be compared directly.
    EXPECT_EQ(position->m_x->GetPosition().y, position->m_width->GetPosition().y);
    EXPECT_EQ(position->m_y->GetPosition().y, position->m_height->GetPosition().y);
    destroyLayout(position);

    auto* colour = panelInFrame<RCColor>();
    expectEmptyChoices(colour);
    // Covers the four image buttons of the page, 1045, 1048, 1052 and 1054.
    expectNoBitmaps(colour);
    // Each label stands alone in its row: the two cells after it are fillers.
    auto* grid = dynamic_cast<wxFlexGridSizer*>(colour->GetSizer()->GetItem(size_t(0))->GetSizer());
    ASSERT_NE(grid, nullptr);
    // The index is written as size_t(0) because GetItem is overloaded for a window, a sizer and an
    // index, and a plain 0 could also be taken for a null pointer, which makes the call ambiguous.
    EXPECT_EQ(grid->GetItem(size_t(0))->GetWindow(), colour->m_labelBar);
    // Items fill the grid row by row. With three columns, row r begins at item 3 * r, so items 1
    // and 2 complete the label's row and item 3 is the choice at the start of the next. Removing a
    // filler would shift all the controls after it by one column.
    EXPECT_TRUE(grid->GetItem(size_t(1))->IsSpacer() && grid->GetItem(size_t(2))->IsSpacer());
    destroyLayout(colour);

    auto* text = panelInFrame<RCText>();
    expectEmptyChoices(text);
    // The font label has an id of its own, while most labels of the page are created with -1, so
    // it can also be found by number.
    EXPECT_EQ(text->m_labelFont->GetId(), 1057);
    EXPECT_GE(text->m_buttonAddFont->GetMinSize().x, 20);
    destroyLayout(text);

    auto* border = panelInFrame<RCBorder>();
    // The owner hides the marking row's item 5, the spacer before the light-margin box.
    auto* marking = dynamic_cast<wxBoxSizer*>(border->GetSizer()->GetItem(size_t(2))->GetSizer());
    // Item 2 of the page's sizer, after the title and the 3 x 3 grid of margins. The cast gives
    // null if the order of these parts changes, and the checks below would then make no sense.
    ASSERT_NE(marking, nullptr);
    // Counted from zero, the row runs: box, icon, spacer, box, icon, spacer, box, icon. Position 5
    // is the second spacer. An item inserted before it would make the owner hide a control in its
    // place.
    EXPECT_TRUE(marking->GetItem(size_t(5))->IsSpacer());
    // The neighbour is checked as well, since position 2 is a spacer too: only together do the two
    // checks show that this is the one in front of the right box.
    EXPECT_EQ(marking->GetItem(size_t(6))->GetWindow(), border->m_checkLightMargin);
    EXPECT_GE(border->m_iconStartTriangle->GetMinSize().x, 16);
    EXPECT_TRUE(border->m_title->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
    // Widened, the margin entries keep their width (they stay centred in their cells).
    auto* frame = static_cast<wxTopLevelWindow*>(border->GetParent());
    // The frame has to be shown and laid out before a width is read, or the comparison would start
    // from a size that is not final.
    ASSERT_TRUE(fptest::showAndSettle(frame));
    const int width = border->m_marginTop->GetSize().x;
    // The column of the page grows, and the margin grid with it: each of its three columns gets
    // about 100 of the 300 added pixels. The entries are centred in their cells without EXPAND, so
    // none of this may reach them.
    ASSERT_TRUE(fptest::resizeAndSettle(frame, frame->GetSize().x + 300, frame->GetSize().y));
    EXPECT_EQ(border->m_marginTop->GetSize().x, width);
    // Compared with the width of the top entry, so this also requires that the two entries are
    // equally wide.
    EXPECT_EQ(border->m_marginLeft->GetSize().x, width);
    destroyLayout(border);
}
