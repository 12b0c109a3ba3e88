// The auxiliary-lines dialog's layout (RCAuxLines) read back against its description: the 40
// controls in creation order, the grid-bag tree with its asymmetric X and Y groups, the fitted and
// centred size, navigation, the 24 focus-loss connections made once and undone before the
// controls go, and the window check with texts a third longer. The program runs again at 144 dpi.
#include <gtest/gtest.h>
#include <wx/gbsizer.h>

#include <string>
#include <vector>

#include "support/layout_check.h"
#include "support/window_check.h"
#include "tools/geometry/rc_aux_lines.h"
#include "toolui/kvui_number_ctrl.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

// The tests build a recording subclass of the dialog, whose handler writes its name into the
// vector this pointer aims at, and the shared checks in fptest receive that same vector to read.
// auxLinesCase ties the maker, the control rows, the tree text and the lists of connections and
// widths into one case; five tests hand that case to a shared check and the last walks the sizers
// itself. The pointer stays null outside the two recording tests, which set it before a window
// exists and clear it before their local vector goes.
std::vector<std::string>* g_auxCalls = nullptr;

// OnKillFocus is virtual, so a connection made to the base class's handler arrives in this
// override. The inherited constructors let the case build it just as it would build the plain
// dialog.
struct RecAuxLines : RCAuxLines {
    using RCAuxLines::RCAuxLines;
    void OnKillFocus(wxFocusEvent& event) override {
        // The handler also runs in tests that record nothing, for instance when the focus moves
        // during the navigation check, so a null vector has to be accepted.
        if (g_auxCalls)
            g_auxCalls->push_back("OnKillFocus");
        // A focus event must be skipped so that the native control also sees it; wxWidgets needs
        // this to keep its own focus handling right.
        event.Skip();
    }
};

// The member is used twice: #member gives the row its name as text and (d)->member its live
// pointer. The text is also the name written in the tree below, so renaming a member means
// changing the tree too.
#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow { #member, (d)->member, kind, id, name, label, style }

// The order of the rows is part of what is checked, so a control moved in the dialog's constructor
// has to move here as well. An id of -1 is wxID_ANY. Ids are not unique: m_valueX8 to m_valueX12
// all carry 1938, which is why the rows hold pointers and do not look controls up by id.
std::vector<ControlRow> auxLinesRows(wxWindow* w) {
    auto* d = static_cast<RCAuxLines*>(w);
    return {ROW(d, m_labelSequenceX, "wxStaticText", -1, "staticText", "Sequence?", 0),
            ROW(d, m_choiceSequenceX, "wxChoice", 1939, "choice", "", 0),
            ROW(d, m_checkRepeatX, "wxCheckBox", 1940, "check", "Lines repeat?", 0),
            ROW(d, m_labelX, "wxStaticText", -1, "staticText", "X", 0),
            ROW(d, m_labelMirrorX, "wxStaticText", -1, "staticText", "mirror?", 0),
            ROW(d, m_choiceMirrorX, "wxChoice", 1941, "choice", "", 0),
            ROW(d, m_valueX1, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX2, "KVUIDbleCtrl", 1935, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX3, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX4, "KVUIDbleCtrl", 1936, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX5, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX6, "KVUIDbleCtrl", 1937, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX7, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX8, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX9, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX10, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX11, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_valueX12, "KVUIDbleCtrl", 1938, "text", "", wxTE_RIGHT),
            ROW(d, m_labelSequenceY, "wxStaticText", -1, "staticText", "Sequence?", 0),
            ROW(d, m_choiceSequenceY, "wxChoice", 1942, "choice", "", 0),
            ROW(d, m_checkRepeatY, "wxCheckBox", 1943, "check", "Lines repeat?", 0),
            ROW(d, m_labelMirrorY, "wxStaticText", -1, "staticText", "mirror?", 0),
            ROW(d, m_choiceMirrorY, "wxChoice", 1944, "choice", "", 0),
            ROW(d, m_labelY, "wxStaticText", -1, "staticText", "Y", 0),
            ROW(d, m_valueY1, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY2, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY3, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY4, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY5, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY6, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY7, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY8, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY9, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY10, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY11, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_valueY12, "KVUIDbleCtrl", -1, "text", "", wxTE_RIGHT),
            ROW(d, m_buttonSaveAs, "wxButton", 1945, "button", "Save As?", 0),
            ROW(d, m_buttonSave, "wxButton", 1946, "button", "Save?", 0),
            ROW(d, m_buttonReset, "wxButton", 1947, "button", "Reset?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Abbrechen?", 0)};
}

// The twelve X fields, then the twelve Y fields. Both the connection list and the width list are
// built from this one list, so a field left out here would drop out of both checks at once.
std::vector<wxWindow*> auxLinesFields(RCAuxLines* d) {
    return {d->m_valueX1,
            d->m_valueX2,
            d->m_valueX3,
            d->m_valueX4,
            d->m_valueX5,
            d->m_valueX6,
            d->m_valueX7,
            d->m_valueX8,
            d->m_valueX9,
            d->m_valueX10,
            d->m_valueX11,
            d->m_valueX12,
            d->m_valueY1,
            d->m_valueY2,
            d->m_valueY3,
            d->m_valueY4,
            d->m_valueY5,
            d->m_valueY6,
            d->m_valueY7,
            d->m_valueY8,
            d->m_valueY9,
            d->m_valueY10,
            d->m_valueY11,
            d->m_valueY12};
}

// Indentation shows nesting. In a box the brackets hold proportion, flags and border; in a grid
// bag the proportion gives way to row:column, with /rows x columns added when an item covers more
// than one cell. So "hbox (2:3/1x2, wxEXPAND, 5)" starts in row 2, column 3 and covers columns 3
// and 4. Spacers are given as width x height.
const char* const kAuxLinesTree = R"(
vbox
  spacer 0x5 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    spacer 3x0 (0, wxEXPAND, 5)
    gridbag gaps=0/0 (0, 0, 5)
      spacer 18x0 (0:0, wxEXPAND, 5)
      m_labelSequenceX (0:1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_choiceSequenceX (0:2, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
      spacer 10x0 (0:3, wxEXPAND, 5)
      m_checkRepeatX (0:4, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_labelX (2:0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_labelMirrorX (1:1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      vbox (1:2, wxEXPAND, 5)
        m_choiceMirrorX (0, wxALL|wxEXPAND, 5)
      hbox (2:1/1x2, wxEXPAND, 5)
        m_valueX1 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX2 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX3 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
      hbox (2:3/1x2, wxEXPAND, 5)
        m_valueX4 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX5 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX6 (0, wxALL, 5)
      hbox (3:1/1x2, wxEXPAND, 5)
        m_valueX7 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX8 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX9 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
      hbox (3:3/1x2, wxEXPAND, 5)
        m_valueX10 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX11 (0, wxALL, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_valueX12 (0, wxALL, 5)
      spacer 0x9 (4:0, wxEXPAND, 5)
      m_labelSequenceY (5:1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_choiceSequenceY (5:2, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
      m_checkRepeatY (5:4, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_labelMirrorY (6:1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_choiceMirrorY (6:2, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
      m_labelY (7:0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (7:1/1x2, wxEXPAND, 5)
        m_valueY1 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY2 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY3 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (7:4, wxEXPAND, 5)
        m_valueY4 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY5 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY6 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (8:1/1x2, wxEXPAND, 5)
        m_valueY7 (0, wxALL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY8 (0, wxALL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY9 (0, wxALL, 5)
      hbox (8:4, wxEXPAND, 5)
        m_valueY10 (0, wxALL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY11 (0, wxALL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
        m_valueY12 (0, wxALL, 5)
      hbox (9:1/1x4, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 growrows=0 (0, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_buttonSaveAs (0, wxALL|wxALIGN_BOTTOM, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 growrows=0 (0, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_buttonSave (0, wxALL|wxALIGN_BOTTOM, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        flexgrid 4x1 gaps=0/0 (0, wxEXPAND, 5)
          spacer 0x2 (0, wxEXPAND, 5)
          m_buttonReset (0, wxALL|wxEXPAND|wxALIGN_RIGHT, 5)
          m_buttonCancel (0, wxALL|wxEXPAND|wxALIGN_RIGHT, 5)
    spacer 5x0 (0, wxEXPAND, 5)
  spacer 0x7 (0, wxEXPAND, 5)
)";

// Builds a fresh case on each call, so no test sees changes or windows of another.
LayoutCase auxLinesCase() {
    // The maker returns the recording subclass, not RCAuxLines; with the plain class no call would
    // reach g_auxCalls.
    LayoutCase c("rc_aux_lines", [](wxWindow* parent) { return new RecAuxLines(parent); },
                 auxLinesRows, kAuxLinesTree);
    c.centred = true;
    c.defaultButton = [](wxWindow* w) -> wxWindow* {
        return static_cast<RCAuxLines*>(w)->m_buttonSave;
    };
    // The list is made from a live window, since it holds pointers to that window's controls and
    // is of no use once the window is gone. It comes to 24 entries, one focus loss per field.
    c.connections = [](wxWindow* w) {
        std::vector<fptest::LayoutConnection> out;
        for (wxWindow* f : auxLinesFields(static_cast<RCAuxLines*>(w)))
            out.push_back({f, wxEVT_KILL_FOCUS, "OnKillFocus"});
        return out;
    };
    // All 24 fields are expected at the same width, 55, in both groups.
    c.entries = [](wxWindow* w) {
        std::vector<fptest::EntryWidth> out;
        for (wxWindow* f : auxLinesFields(static_cast<RCAuxLines*>(w)))
            out.push_back({f, 55});
        return out;
    };
    return c;
}

class AuxLinesLayoutTest : public ::testing::Test {
protected:
    // This stands in SetUp because gtest leaves out a test's body when its SetUp skips or fails
    // fatally.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

TEST_F(AuxLinesLayoutTest, ControlsTreeAndSizeAsDescribed) {
    fptest::expectLayoutAsDescribed(auxLinesCase());
}

TEST_F(AuxLinesLayoutTest, NavigationFollowsCreationOrder) {
    fptest::expectCreationTabOrder(auxLinesCase());
}

TEST_F(AuxLinesLayoutTest, EachNumberFieldReachesTheHandlerOnce) {
    std::vector<std::string> calls;
    // Set before the check builds its window, so that a call made during creation would be
    // recorded too.
    g_auxCalls = &calls;
    fptest::expectConnections(auxLinesCase(), calls);
    // The vector is local to the test; the pointer must not outlive it, since later tests also run
    // the handler.
    g_auxCalls = nullptr;
}

TEST_F(AuxLinesLayoutTest, DestroyedWithTheFocusInAFieldCallsNothing) {
    std::vector<std::string> calls;
    // Here the vector is expected to stay empty, so the recorder has to be in place for the check
    // to mean anything.
    g_auxCalls = &calls;
    fptest::expectQuietDestruction(auxLinesCase(), calls);
    g_auxCalls = nullptr;
}

TEST_F(AuxLinesLayoutTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    fptest::expectWindowCheck(auxLinesCase());
}

// The two groups differ: the Y group's second boxes sit in column 4 with a span of one and
// stretch between their fields, the X group's sit in column 3 with a span of two.
TEST_F(AuxLinesLayoutTest, TheGroupsCellsAreNotSymmetric) {
    // The plain class is enough here, because this test reads sizers only and looks at no events.
    auto* d = new RCAuxLines(nullptr);
    // Item 1 of the outer box is the hbox, after the 5-pixel spacer; item 1 of that hbox is the
    // grid bag, after the 3-pixel spacer. The size_t marks the number as an index, as GetItem also
    // takes window and sizer pointers.
    auto* bag = dynamic_cast<wxGridBagSizer*>(
        d->GetSizer()->GetItem(size_t(1))->GetSizer()->GetItem(size_t(1))->GetSizer());
    // The cast gives null if another kind of sizer stands in that place, and the test then ends
    // before using it.
    ASSERT_NE(bag, nullptr);
    wxSizerItem* x2 = bag->FindItemAtPosition(wxGBPosition(2, 3));
    wxSizerItem* y2 = bag->FindItemAtPosition(wxGBPosition(7, 4));
    ASSERT_NE(x2, nullptr);
    ASSERT_NE(y2, nullptr);
    // The span belongs to wxGBSizerItem, so the plain item pointer is cast down first; a grid bag
    // holds items of that class. wxGBSpan takes rows, then columns: (1, 2) is one row and two
    // columns.
    EXPECT_EQ(static_cast<wxGBSizerItem*>(x2)->GetSpan(), wxGBSpan(1, 2));
    EXPECT_EQ(static_cast<wxGBSizerItem*>(y2)->GetSpan(), wxGBSpan(1, 1));
    // Item 1 of either box is the 10-pixel spacer after the first field. With proportion 0 the X
    // gaps stay at 10, while proportion 1 lets the Y gaps share any spare width of their box.
    EXPECT_EQ(x2->GetSizer()->GetItem(size_t(1))->GetProportion(), 0);
    EXPECT_EQ(y2->GetSizer()->GetItem(size_t(1))->GetProportion(), 1);
    // Column 0 holds only the 18-pixel spacer and the group letters; row 4 only the 9-pixel gap.
    EXPECT_EQ(bag->FindItemAtPosition(wxGBPosition(0, 0))->GetMinSize(), wxSize(18, 0));
    // FindItem searches by window, so this proves which cell the letter is in, not merely that the
    // cell is filled.
    EXPECT_EQ(bag->FindItem(d->m_labelX)->GetPos(), wxGBPosition(2, 0));
    EXPECT_EQ(bag->FindItem(d->m_labelY)->GetPos(), wxGBPosition(7, 0));
    EXPECT_EQ(bag->FindItemAtPosition(wxGBPosition(4, 0))->GetMinSize(), wxSize(0, 9));
    // Null means that no item lies in the cell, so the height of row 4 comes from the spacer in
    // column 0.
    EXPECT_EQ(bag->FindItemAtPosition(wxGBPosition(4, 1)), nullptr);
    // Destroy only queues a top-level window for deletion, so events are pumped before the test
    // returns.
    d->Destroy();
    fptest::pumpWindows();
}
