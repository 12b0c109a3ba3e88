// The dash-mode dialog's layout (RCDashMode) read back against its description: the 21 controls in
// creation order, the tree with its 4 x 5 grid (3-pixel borders on the on labels, 1 on the off
// labels), the fitted and centred size, navigation, the nine focus-loss connections made once and
// undone before the controls go, and the window check with texts a third longer. The program
// runs again at 144 dpi.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/layout_check.h"
#include "support/window_check.h"
#include "tools/object_control/rc_dash_mode.h"
#include "toolui/kvui_number_ctrl.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

// List the recording handler writes to, null outside the two tests that need it, so that focus
// changes in the other cases leave no record. It points at a vector local to the test, which is
// why each of those tests sets it back to null before returning.
std::vector<std::string>* g_dashCalls = nullptr;

struct RecDashMode : RCDashMode {
    using RCDashMode::RCDashMode;
    // Replaces the dialog's own handler and does not call it, so a case sees that the event
    // arrived without running what the dialog does with a changed value.
    void OnKillFocus(wxFocusEvent& event) override {
        if (g_dashCalls)
            g_dashCalls->push_back("OnKillFocus");
        // The event has to go on to wxWidgets' default handling, which the native text field needs
        // to finish losing the focus.
        event.Skip();
    }
};

// Takes the member's name and its pointer from one token, so the two cannot drift apart. The tree
// text below refers to controls by these same names, but as plain text: after a member is renamed
// the compiler points here, not there.
#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow {                                                                                   \
#member, (d)->member, kind, id, name, label, style                                         \
    }

std::vector<ControlRow> dashModeRows(wxWindow* w) {
    // The cast is unchecked; it holds because the factory in dashModeCase makes a RecDashMode,
    // which derives from RCDashMode.
    auto* d = static_cast<RCDashMode*>(w);
    return {ROW(d, m_labelPhase, "wxStaticText", -1, "staticText", "Phasenunterschied?", 0),
            ROW(d, m_valuePhase, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_labelPhaseUnit, "wxStaticText", -1, "staticText", "pt?", 0),
            ROW(d, m_labelOn1, "wxStaticText", -1, "staticText", "Ein?", 0),
            ROW(d, m_valueOn1, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOff1, "wxStaticText", -1, "staticText", "Aus?", 0),
            ROW(d, m_valueOff1, "KVUIDbleCtrl", 1935, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOn2, "wxStaticText", -1, "staticText", "Ein?", 0),
            ROW(d, m_valueOn2, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOff2, "wxStaticText", -1, "staticText", "Aus?", 0),
            ROW(d, m_valueOff2, "KVUIDbleCtrl", 1936, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOn3, "wxStaticText", -1, "staticText", "Ein?", 0),
            ROW(d, m_valueOn3, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOff3, "wxStaticText", -1, "staticText", "Aus?", 0),
            ROW(d, m_valueOff3, "KVUIDbleCtrl", 1937, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOn4, "wxStaticText", -1, "staticText", "Ein?", 0),
            ROW(d, m_valueOn4, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_labelOff4, "wxStaticText", -1, "staticText", "Aus?", 0),
            ROW(d, m_valueOff4, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_buttonOK, "wxButton", wxID_OK, "button", "Okay?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Abbrechen?", 0)};
}

// The number fields in the order of their connections.
std::vector<wxWindow*> dashModeFields(RCDashMode* d) {
    // Phase first, then on and off of each pair. The expected connections and the expected widths
    // are both built from this list, so a number field added to the dialog belongs here as well as
    // in the rows.
    return {d->m_valuePhase, d->m_valueOn1,  d->m_valueOff1, d->m_valueOn2, d->m_valueOff2,
            d->m_valueOn3,   d->m_valueOff3, d->m_valueOn4,  d->m_valueOff4};
}

// Indentation gives the nesting; the brackets hold proportion, flags and border. The grid fills
// row by row with five items a row: on label, on field, spacer, off label, off field. growcols
// counts from 0, so 2 is the spacer column: the second row's spacer is item 7, and 7 % 5 = 2. Of
// the on fields, the first alone is also centred vertically.
const char* const kDashModeTree = R"(
vbox
  vbox (1, wxEXPAND, 5)
    spacer 0x5 (0, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      spacer 3x0 (0, wxEXPAND, 5)
      vbox (1, wxEXPAND, 5)
        hbox (1, wxEXPAND, 5)
          m_labelPhase (1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          spacer 5x0 (0, wxEXPAND, 5)
          m_valuePhase (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_labelPhaseUnit (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          spacer 5x0 (0, 0, 5)
        spacer 0x4 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          flexgrid 4x5 gaps=0/0 growcols=2 (1, wxEXPAND, 5)
            m_labelOn1 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 3)
            m_valueOn1 (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL, 3)
            spacer 10x0 (1, wxEXPAND, 5)
            m_labelOff1 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 1)
            m_valueOff1 (0, wxALL, 5)
            m_labelOn2 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 3)
            m_valueOn2 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
            spacer 10x0 (1, wxEXPAND, 5)
            m_labelOff2 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 1)
            m_valueOff2 (0, wxALL, 5)
            m_labelOn3 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 3)
            m_valueOn3 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
            spacer 10x0 (1, wxEXPAND, 5)
            m_labelOff3 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 1)
            m_valueOff3 (0, wxALL, 5)
            m_labelOn4 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 3)
            m_valueOn4 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
            spacer 10x0 (1, wxEXPAND, 5)
            m_labelOff4 (0, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 1)
            m_valueOff4 (0, wxALL, 5)
          spacer 5x0 (0, wxEXPAND, 5)
        spacer 0x5 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_buttonOK (0, wxALL, 5)
          m_buttonCancel (0, wxALL, 5)
          spacer 5x0 (0, wxEXPAND, 5)
    spacer 0x8 (0, wxEXPAND, 5)
)";

// Describes the dialog without making one: the functions stored here receive the window once the
// factory has built it. Each test calls this for a description of its own.
LayoutCase dashModeCase() {
    // The factory builds the recording subclass, as the plain dialog would leave nothing in
    // g_dashCalls.
    LayoutCase c(
        "rc_dash_mode", [](wxWindow* parent) { return new RecDashMode(parent); }, dashModeRows,
        kDashModeTree);
    c.centred = true;
    c.defaultButton = [](wxWindow* w) -> wxWindow* {
        return static_cast<RCDashMode*>(w)->m_buttonOK;
    };
    // The handler name must match the text RecDashMode::OnKillFocus records, letter for letter.
    c.connections = [](wxWindow* w) {
        std::vector<fptest::LayoutConnection> out;
        for (wxWindow* f : dashModeFields(static_cast<RCDashMode*>(w)))
            out.push_back({f, wxEVT_KILL_FOCUS, "OnKillFocus"});
        return out;
    };
    // One width is expected of all nine fields, the phase field included.
    c.entries = [](wxWindow* w) {
        std::vector<fptest::EntryWidth> out;
        for (wxWindow* f : dashModeFields(static_cast<RCDashMode*>(w)))
            out.push_back({f, 45});
        return out;
    };
    return c;
}

class DashModeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

TEST_F(DashModeLayoutTest, ControlsTreeAndSizeAsDescribed) {
    fptest::expectLayoutAsDescribed(dashModeCase());
}

TEST_F(DashModeLayoutTest, NavigationFollowsCreationOrder) {
    fptest::expectCreationTabOrder(dashModeCase());
}

TEST_F(DashModeLayoutTest, EachNumberFieldReachesTheHandlerOnce) {
    std::vector<std::string> calls;
    // Set before the helper builds the dialog, so calls are recorded from the start.
    g_dashCalls = &calls;
    fptest::expectConnections(dashModeCase(), calls);
    g_dashCalls = nullptr;
}

// A field that holds the focus loses it while its dialog is being torn down. A connection still in
// place then would call into a partly destroyed dialog, so the list is expected to stay empty.
TEST_F(DashModeLayoutTest, DestroyedWithTheFocusInAFieldCallsNothing) {
    std::vector<std::string> calls;
    g_dashCalls = &calls;
    fptest::expectQuietDestruction(dashModeCase(), calls);
    g_dashCalls = nullptr;
}

TEST_F(DashModeLayoutTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    fptest::expectWindowCheck(dashModeCase());
}

// Widening the dialog grows only the grid's spacer column: the pairs move apart, the fields keep
// their widths, and OK and Cancel stay side by side at the right.
TEST_F(DashModeLayoutTest, OnlyTheColumnBetweenThePairsGrows) {
    // The plain dialog serves here, since no calls are recorded. The resize border is added to the
    // style so that the window can be widened.
    auto* d = new RCDashMode(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Positions and sizes mean something only after the window is shown and its layout has run, so
    // a failure here ends the test.
    ASSERT_TRUE(fptest::showAndSettle(d));
    const int on = d->m_valueOn2->GetPosition().x, off = d->m_valueOff2->GetPosition().x;
    const int onWidth = d->m_valueOn2->GetSize().x, offWidth = d->m_valueOff2->GetSize().x;
    // The extra 120 pixels pass down through the items with proportion 1 to the grid, whose single
    // growing column takes them all. So the on field stays where it was and the off field moves by
    // the full 120.
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x + 120, d->GetSize().y));
    EXPECT_EQ(d->m_valueOn2->GetPosition().x, on);
    EXPECT_EQ(d->m_valueOff2->GetPosition().x, off + 120);
    EXPECT_EQ(d->m_valueOn2->GetSize().x, onWidth);
    EXPECT_EQ(d->m_valueOff2->GetSize().x, offWidth);
    // GetRight is the last pixel inside a rectangle, hence the further 1 taken off in both gaps.
    // With OK at x 100 and 80 wide, GetRight is 179; Cancel at 190 then gives 190 - 179 - 1 = 10.
    const wxRect ok = d->m_buttonOK->GetRect(), cancel = d->m_buttonCancel->GetRect();
    // Two 5-pixel borders between the buttons, Cancel's border and a 5-pixel spacer after it.
    EXPECT_EQ(cancel.x - ok.GetRight() - 1, 10);
    EXPECT_EQ(d->GetClientSize().x - cancel.GetRight() - 1, 10);
    // Destroy on a top-level window only queues the deletion; pumping the events carries it out
    // before the next test starts.
    d->Destroy();
    fptest::pumpWindows();
}
