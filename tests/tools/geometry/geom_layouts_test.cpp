// The geometry tool's nine generated layouts read back against their descriptions: each window's
// controls in creation order (class, id, window name, placeholder label, style), its sizer tree
// with cells, spans and flags, navigation, the event connections made once each and undone
// before the controls go (12, 4, 5, 8, 8, 27, 7, 20 and 4 of them), the numeric entries' widths
// and the window check with texts a third longer. The main panel keeps its 130 pixels of height
// with Undo and Apply at its right edge; the split page keeps 688 x 347.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/layout_check.h"
#include "support/window_check.h"
#include "tools/geometry/rc_geom_bleed.h"
#include "tools/geometry/rc_geom_content.h"
#include "tools/geometry/rc_geom_format.h"
#include "tools/geometry/rc_geom_main.h"
#include "tools/geometry/rc_geom_marks.h"
#include "tools/geometry/rc_geom_page_sizes.h"
#include "tools/geometry/rc_geom_para_edit.h"
#include "tools/geometry/rc_geom_proof_color.h"
#include "tools/geometry/rc_geom_split.h"
#include "toolui/kvui_bit_array.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

// Nine recording subclasses, one per layout, report their handler calls through this one pointer,
// and geomLayoutCases lists all nine with their rows, trees, connections and widths. Most tests
// loop over that list and hand each case to a shared check; the last two build the main panel and
// the split page directly to measure them. A recording test aims the pointer at a vector local to
// the loop body and sets it back to null before that vector goes, so one layout's calls never mix
// with the next one's.
std::vector<std::string>* g_geomLayoutCalls = nullptr;

// A template because the overrides receive four event classes: command, mouse, key and focus
// events. The handler name must match the string in the connection tables exactly, since the name
// is all that is recorded.
template <typename Event> void geomLayoutCall(const char* handler, Event& event) {
    // Null in the tests that do not record, where the handlers still run whenever focus or input
    // moves.
    if (g_geomLayoutCalls)
        g_geomLayoutCalls->push_back(handler);
    // Outside the condition, so the event goes on in either case. Without it a typed character
    // would not reach the native entry, and a focus loss would be kept from the control's own
    // handling.
    event.Skip();
}

// #member turns the field's name into the row's text, and the same name appears in the sizer tree.
// A renamed field therefore fails to compile here, but its name in the tree string has to be
// changed by hand.
#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow { #member, (d)->member, kind, id, name, label, style }

// The overrides only record and pass on, so what the layout class connects is tested apart from
// any behaviour of the real panel. The inherited constructors are what geomPanelMaker calls with
// parent, id, position, size and style.
struct RecGeomMain : RCGeomMain {
    using RCGeomMain::RCGeomMain;
    void OnChoice(wxCommandEvent& event) override { geomLayoutCall("OnChoice", event); }
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
    void OnChar(wxKeyEvent& event) override { geomLayoutCall("OnChar", event); }
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnButtonClick(wxCommandEvent& event) override { geomLayoutCall("OnButtonClick", event); }
};

// Eleven controls in the order they are made. The ids 2402 to 2408 follow that order, while the
// notebook, the line and the two labels carry -1. The order also counts for navigation, so moving
// a row is not a cosmetic change.
std::vector<ControlRow> geomMainRows(wxWindow* w) {
    auto* d = static_cast<RCGeomMain*>(w);
    return {
            ROW(d, m_notebook, "wxAuiNotebook", -1, "wxAuiNotebook", "", 0),
            ROW(d, m_unitChoice, "wxChoice", 2402, "choice", "", 0),
            ROW(d, m_separatorLine, "wxStaticLine", -1, "staticLine", "", wxLI_VERTICAL),
            ROW(d, m_pageFromLabel, "wxStaticText", -1, "staticText", "From?", 0),
            ROW(d, m_pageFromCtrl, "KVUIIntCtrl", 2403, "text", "", 0),
            ROW(d, m_pageToLabel, "wxStaticText", -1, "staticText", "To?", 0),
            ROW(d, m_pageToCtrl, "KVUIIntCtrl", 2404, "text", "", 0),
            ROW(d, m_pageListText, "wxTextCtrl", 2405, "text", "", 0),
            ROW(d, m_pageRangeChoice, "wxChoice", 2406, "choice", "", 0),
            ROW(d, m_undoButton, "wxButton", 2407, "button", "Undo?", 0),
            ROW(d, m_applyButton, "wxButton", 2408, "button", "Apply?", 0)};
}

// The notebook's box has proportion 1 and takes all spare height, while the command row keeps its
// own. Within that row only the one-row flexgrid has proportion 1, so it takes the spare width and
// pushes Undo and Apply to the right. It has no growable column, so the choice inside it is not
// widened. TheMainPanelKeepsItsHeightWithTheButtonsAtTheRight measures both effects.
const char* const kGeomMainTree = R"(
vbox
  vbox (1, wxALL|wxEXPAND, 0)
    m_notebook (1, wxALL|wxEXPAND, 0)
  spacer 0x2 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    m_unitChoice (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_separatorLine (0, wxALL|wxEXPAND, 2)
    m_pageFromLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_pageFromCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_pageToLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_pageToCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_pageListText (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    flexgrid 1x9 gaps=0/0 (1, wxALIGN_CENTER_VERTICAL, 5)
      m_pageRangeChoice (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 2)
    m_undoButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    m_applyButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 3)
    spacer 2x0 (0, wxEXPAND, 5)
)";

// Two choices with two events each, three entries with two each and two buttons with one each: 4 +
// 6 + 2 = 12, the count given in geomLayoutCases. Controls that share a handler name are told
// apart by the control and event type in the entry.
std::vector<fptest::LayoutConnection> geomMainConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomMain*>(w);
    return {
        {d->m_unitChoice, wxEVT_CHOICE, "OnChoice"},
        {d->m_unitChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_pageFromCtrl, wxEVT_CHAR, "OnChar"},
        {d->m_pageFromCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_pageToCtrl, wxEVT_CHAR, "OnChar"},
        {d->m_pageToCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_pageListText, wxEVT_CHAR, "OnChar"},
        {d->m_pageListText, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_pageRangeChoice, wxEVT_CHOICE, "OnChoice"},
        {d->m_pageRangeChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_undoButton, wxEVT_BUTTON, "OnButtonClick"},
        {d->m_applyButton, wxEVT_BUTTON, "OnButtonClick"}};
}

// Only focus losses are connected on this page, so one override is enough. The two check boxes
// have no entry in the connection list.
struct RecGeomBleed : RCGeomBleed {
    using RCGeomBleed::RCGeomBleed;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
};

// Eleven rows: a heading, four column labels, four entries and two check boxes. Labels and entries
// both run left, right, bottom, top, so a label and the entry below it have the same place in
// their groups.
std::vector<ControlRow> geomBleedRows(wxWindow* w) {
    auto* d = static_cast<RCGeomBleed*>(w);
    return {
            ROW(d, m_toleranceLabel, "wxStaticText", -1, "staticText", "Tolerance?", 0),
            ROW(d, m_leftLabel, "wxStaticText", -1, "staticText", "Left?", wxALIGN_RIGHT),
            ROW(d, m_rightLabel, "wxStaticText", -1, "staticText", "Right?", wxALIGN_RIGHT),
            ROW(d, m_bottomLabel, "wxStaticText", -1, "staticText", "Bottom?", wxALIGN_RIGHT),
            ROW(d, m_topLabel, "wxStaticText", -1, "staticText", "Top?", wxALIGN_RIGHT),
            ROW(d, m_bleedLeftCtrl, "KVUIDbleCtrl", 2396, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedRightCtrl, "KVUIDbleCtrl", 2397, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedBottomCtrl, "KVUIDbleCtrl", 2398, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedTopCtrl, "KVUIDbleCtrl", 2399, "text", "", wxTE_RIGHT),
            ROW(d, m_observeBleedBoxCheck, "wxCheckBox", 2400, "check", "Observe Bleedbox?", 0),
            ROW(d, m_scaleImagesCheck, "wxCheckBox", 2401, "check", "Scale images?", 0)};
}

// The number after growcols is a column index, not a count: column 0 may grow, which keeps the
// four entry columns together on the right. In row 1 a stretching spacer of no size stands before
// each entry and pushes it to the right edge of its cell, under the right-aligned label. The
// entries have no right border, hence wxLEFT|wxTOP|wxBOTTOM in place of wxALL. Both check boxes
// span all five columns, so their long texts do not widen column 0.
const char* const kGeomBleedTree = R"(
vbox
  vbox (1, wxLEFT|wxEXPAND, 10)
    spacer 0x5 (0, 0, 5)
    gridbag gaps=0/0 growcols=0 (1, 0, 5)
      hbox (0:0, wxEXPAND, 5)
        m_toleranceLabel (0, wxALL, 5)
        spacer 10x0 (0, 0, 5)
      m_leftLabel (0:1, wxALL, 5)
      m_rightLabel (0:2, wxALL, 5)
      m_bottomLabel (0:3, wxALL, 5)
      m_topLabel (0:4, wxALL, 5)
      hbox (1:1, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_bleedLeftCtrl (0, wxLEFT|wxTOP|wxBOTTOM, 5)
      hbox (1:2, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_bleedRightCtrl (0, wxLEFT|wxTOP|wxBOTTOM, 5)
      hbox (1:3, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_bleedBottomCtrl (0, wxLEFT|wxTOP|wxBOTTOM, 5)
      hbox (1:4, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_bleedTopCtrl (0, wxLEFT|wxTOP|wxBOTTOM, 5)
      spacer 0x5 (2:0, wxEXPAND, 5)
      hbox (3:0/1x5, 0, 5)
        spacer 1x0 (0, 0, 5)
        m_observeBleedBoxCheck (0, wxALL, 5)
      hbox (4:0/1x5, wxEXPAND, 5)
        spacer 1x0 (0, 0, 5)
        m_scaleImagesCheck (0, wxALL, 5)
)";

// One focus loss for each of the four bleed entries.
std::vector<fptest::LayoutConnection> geomBleedConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomBleed*>(w);
    return {
        {d->m_bleedLeftCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedRightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedBottomCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedTopCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"}};
}

// The four entries share the width 65, as the entries of the page sizes page do; most other pages
// use 70.
std::vector<fptest::EntryWidth> geomBleedEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomBleed*>(w);
    return {{d->m_bleedLeftCtrl, 65}, {d->m_bleedRightCtrl, 65}, {d->m_bleedBottomCtrl, 65}, {d->m_bleedTopCtrl, 65}};
}

// Two handlers, because the entries report focus losses and the choices report the mouse wheel.
struct RecGeomContent : RCGeomContent {
    using RCGeomContent::RCGeomContent;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
};

// Nine rows for the headings and the content line, then three groups of six: a check box, a choice
// and four texts, 9 + 18 = 27. "MyLabel" is the text the layout itself gives to the value texts,
// so it is the right expectation for a page that nothing has filled yet.
std::vector<ControlRow> geomContentRows(wxWindow* w) {
    auto* d = static_cast<RCGeomContent*>(w);
    return {
            ROW(d, m_xOffsetLabel, "wxStaticText", -1, "staticText", "XOffset?", wxALIGN_RIGHT),
            ROW(d, m_yOffsetLabel, "wxStaticText", -1, "staticText", "YOffset?", wxALIGN_RIGHT),
            ROW(d, m_widthLabel, "wxStaticText", -1, "staticText", "Width?", wxALIGN_RIGHT),
            ROW(d, m_heightLabel, "wxStaticText", -1, "staticText", "Height?", wxALIGN_RIGHT),
            ROW(d, m_contentLabel, "wxStaticText", -1, "staticText", "Content?", 0),
            ROW(d, m_xOffsetCtrl, "KVUIDbleCtrl", 2373, "text", "", wxTE_RIGHT),
            ROW(d, m_yOffsetCtrl, "KVUIDbleCtrl", 2374, "text", "", wxTE_RIGHT),
            ROW(d, m_contentWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_contentHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_centerContentCheck, "wxCheckBox", 2375, "check", "Center Content in?", 0),
            ROW(d, m_centerBoxChoice, "wxChoice", 2376, "choice", "", 0),
            ROW(d, m_centerBoxXText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_centerBoxYText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_centerBoxWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_centerBoxHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_clipObjectsCheck, "wxCheckBox", 2377, "check", "Clip Object To?", 0),
            ROW(d, m_clipBoxChoice, "wxChoice", 2378, "choice", "", 0),
            ROW(d, m_clipBoxXText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_clipBoxYText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_clipBoxWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_clipBoxHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_removeOutsideCheck, "wxCheckBox", 2379, "check", "Remove Objects outside?", 0),
            ROW(d, m_removeBoxChoice, "wxChoice", 2380, "choice", "", 0),
            ROW(d, m_removeBoxXText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_removeBoxYText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_removeBoxWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_removeBoxHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT)};
}

// Values stand in the even columns 2, 4, 6 and 8; the odd columns serve as gaps. Each of the three
// groups uses two rows: the check box across six columns, then the choice and its four values. The
// groups are not exact copies: only row 7 has an extra hbox in column 1. The x offset entry also
// differs from the y offset entry, with a left border of 10 and no vertical centring. Such
// differences are part of the description and must not be evened out.
const char* const kGeomContentTree = R"(
vbox
  spacer 0x3 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    spacer 10x0 (0, wxEXPAND, 5)
    gridbag gaps=0/0 (1, wxEXPAND, 5)
      m_xOffsetLabel (0:0/1x3, wxALL|wxALIGN_RIGHT, 5)
      spacer 0x0 (0:3, wxEXPAND, 5)
      m_yOffsetLabel (0:4, wxALL|wxALIGN_RIGHT, 5)
      spacer 5x0 (0:5, wxEXPAND, 5)
      m_widthLabel (0:6, wxALL|wxALIGN_RIGHT, 5)
      spacer 5x0 (0:7, wxEXPAND, 5)
      m_heightLabel (0:8, wxALL|wxALIGN_RIGHT, 5)
      hbox (1:0, wxEXPAND, 5)
        m_contentLabel (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_xOffsetCtrl (1:2, wxLEFT|wxALIGN_RIGHT, 10)
      m_yOffsetCtrl (1:4, wxLEFT|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_contentWidthText (1:6, wxLEFT|wxRIGHT|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_contentHeightText (1:8, wxLEFT|wxRIGHT|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      hbox (2:0/1x6, wxEXPAND, 5)
        spacer 1x0 (0, wxEXPAND, 5)
        m_centerContentCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (3:0, wxEXPAND, 5)
        m_centerBoxChoice (0, wxLEFT|wxTOP|wxBOTTOM|wxEXPAND, 5)
      m_centerBoxXText (3:2, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_centerBoxYText (3:4, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_centerBoxWidthText (3:6, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_centerBoxHeightText (3:8, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      hbox (4:0/1x6, wxEXPAND, 5)
        spacer 1x0 (0, wxEXPAND, 5)
        m_clipObjectsCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (5:0, wxEXPAND, 5)
        m_clipBoxChoice (0, wxLEFT|wxTOP|wxBOTTOM|wxEXPAND, 5)
      m_clipBoxXText (5:2, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_clipBoxYText (5:4, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_clipBoxWidthText (5:6, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_clipBoxHeightText (5:8, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      hbox (6:0/1x6, wxEXPAND, 5)
        spacer 1x0 (0, wxEXPAND, 5)
        m_removeOutsideCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (7:0, wxEXPAND, 5)
        m_removeBoxChoice (0, wxLEFT|wxTOP|wxBOTTOM|wxEXPAND, 5)
      hbox (7:1, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        spacer 5x0 (0, wxEXPAND, 5)
      m_removeBoxXText (7:2, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_removeBoxYText (7:4, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_removeBoxWidthText (7:6, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_removeBoxHeightText (7:8, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
    spacer 5x0 (0, wxEXPAND, 5)
)";

// Two entries and three choices give 2 + 3 = 5. The wheel is the only event listed for the
// choices, and the check boxes are not listed at all.
std::vector<fptest::LayoutConnection> geomContentConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomContent*>(w);
    return {
        {d->m_xOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_yOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_centerBoxChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_clipBoxChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_removeBoxChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"}};
}

// Only the two offsets are entries; the width and height beside them are static texts and so have
// no width to check here.
std::vector<fptest::EntryWidth> geomContentEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomContent*>(w);
    return {{d->m_xOffsetCtrl, 70}, {d->m_yOffsetCtrl, 70}};
}

// The same two handlers as on the content page; the percent entries and the length entries share
// OnKillFocus.
struct RecGeomFormat : RCGeomFormat {
    using RCGeomFormat::RCGeomFormat;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
};

// Eighteen rows with the ids 2338 to 2350 in creation order. Three classes need care in the kind
// column: the percent entries, the length entries and the size choice each have a class of their
// own, and the choice's class is named by geomControlKind.
std::vector<ControlRow> geomFormatRows(wxWindow* w) {
    auto* d = static_cast<RCGeomFormat*>(w);
    return {
            ROW(d, m_reorientCheck, "wxCheckBox", 2338, "check", "Page Reorientation?", 0),
            ROW(d, m_reorientChoice, "wxChoice", 2339, "choice", "", 0),
            ROW(d, m_widthLabel, "wxStaticText", -1, "staticText", "Width?", wxALIGN_RIGHT),
            ROW(d, m_heightLabel, "wxStaticText", -1, "staticText", "Height?", wxALIGN_RIGHT),
            ROW(d, m_scaleContentCheck, "wxCheckBox", 2340, "check", "Scale Content?", 0),
            ROW(d, m_contentWidthPercentCtrl, "KVUIPercentCtrl", 2341, "text", "", wxTE_RIGHT),
            ROW(d, m_contentHeightPercentCtrl, "KVUIPercentCtrl", 2342, "text", "", wxTE_RIGHT),
            ROW(d, m_scalePageCheck, "wxCheckBox", 2343, "check", "Scale Page?", 0),
            ROW(d, m_pageWidthPercentCtrl, "KVUIPercentCtrl", 2344, "text", "", wxTE_RIGHT),
            ROW(d, m_pageHeightPercentCtrl, "KVUIPercentCtrl", 2345, "text", "", wxTE_RIGHT),
            ROW(d, m_fitPageCheck, "wxCheckBox", 2346, "check", "Fit Page?", 0),
            ROW(d, m_fitSizeChoice, "KVUIChoiceUTF8Ctrl", 2347, "choice", "", 0),
            ROW(d, m_fitWidthCtrl, "KVUIDbleCtrl", 2348, "text", "", wxTE_RIGHT),
            ROW(d, m_fitHeightCtrl, "KVUIDbleCtrl", 2349, "text", "", wxTE_RIGHT),
            ROW(d, m_basedOnLabel, "wxStaticText", -1, "staticText", "Based on?", 0),
            ROW(d, m_basedOnBoxChoice, "wxChoice", 2350, "choice", "", 0),
            ROW(d, m_boxWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT)};
}

// The 10x35 spacers indent the check boxes by 10 and hold rows 1 to 3 at least 35 pixels high, so
// the rows stay level even though their controls differ in height. Grid column 1 grows and holds
// the size and box choices, each wrapped in a flexgrid whose own column 0 grows; both settings are
// needed for the choice to widen with the page. Column 2 holds nothing, so the value columns are 3
// and 5.
const char* const kGeomFormatTree = R"(
vbox
  spacer 0x8 (0, wxEXPAND, 5)
  vbox (1, wxEXPAND, 5)
    hbox (0, wxEXPAND, 5)
      spacer 10x0 (0, wxEXPAND, 5)
      m_reorientCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      spacer 10x0 (0, wxEXPAND, 5)
      flexgrid 2x1 gaps=0/0 growcols=0 (1, wxEXPAND, 5)
        m_reorientChoice (0, wxLEFT|wxTOP|wxBOTTOM|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
      spacer 10x0 (0, wxEXPAND, 5)
    gridbag gaps=0/0 growcols=1 (0, wxEXPAND, 5)
      m_widthLabel (0:3, wxALL|wxALIGN_RIGHT, 5)
      spacer 19x0 (0:4, wxEXPAND, 5)
      m_heightLabel (0:5, wxALL|wxALIGN_RIGHT, 5)
      spacer 10x0 (0:6, wxEXPAND, 5)
      hbox (1:0/1x2, wxEXPAND, 5)
        spacer 10x35 (0, wxEXPAND, 5)
        m_scaleContentCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_contentWidthPercentCtrl (1:3, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_contentHeightPercentCtrl (1:5, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
      hbox (2:0/1x2, wxEXPAND, 5)
        spacer 10x35 (0, wxEXPAND, 5)
        m_scalePageCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_pageWidthPercentCtrl (2:3, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_pageHeightPercentCtrl (2:5, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
      hbox (3:0, wxEXPAND, 5)
        spacer 10x35 (0, wxEXPAND, 5)
        m_fitPageCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      flexgrid 2x1 gaps=0/0 growcols=0 (3:1, wxTOP|wxBOTTOM|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
        m_fitSizeChoice (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 3)
      m_fitWidthCtrl (3:3, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_fitHeightCtrl (3:5, wxLEFT|wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
      hbox (4:0, wxEXPAND, 5)
        spacer 30x0 (0, wxEXPAND, 5)
        m_basedOnLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      flexgrid 2x2 gaps=0/0 growcols=0 (4:1, wxTOP|wxBOTTOM|wxEXPAND, 3)
        m_basedOnBoxChoice (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
      m_boxWidthText (4:3, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
      m_boxHeightText (4:5, wxALL|wxALIGN_RIGHT|wxALIGN_CENTER_VERTICAL, 5)
)";

// Six entries with a focus loss and two choices with the wheel give 8. m_reorientChoice has no
// connection in this list, unlike the other two choices on the page.
std::vector<fptest::LayoutConnection> geomFormatConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomFormat*>(w);
    return {
        {d->m_contentWidthPercentCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_contentHeightPercentCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_pageWidthPercentCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_pageHeightPercentCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_fitSizeChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_fitWidthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_fitHeightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_basedOnBoxChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"}};
}

// Four percent entries and two length entries, all 70 wide, so that they line up in columns 3 and
// 5.
std::vector<fptest::EntryWidth> geomFormatEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomFormat*>(w);
    return {{d->m_contentWidthPercentCtrl, 70}, {d->m_contentHeightPercentCtrl, 70}, {d->m_pageWidthPercentCtrl, 70}, {d->m_pageHeightPercentCtrl, 70}, {d->m_fitWidthCtrl, 70}, {d->m_fitHeightCtrl, 70}};
}

// The trim mark and register mark groups share these two handlers; a recorded name alone does not
// tell from which group a call came.
struct RecGeomMarks : RCGeomMarks {
    using RCGeomMarks::RCGeomMarks;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
};

// Three rows open the page, followed by four label and control pairs for the trim marks, the
// register mark check box, four more pairs and three closing check boxes: 3 + 8 + 1 + 8 + 3 = 23.
// The texts are compared as written, so the last two really end without a question mark and the
// quotes round All belong to the label.
std::vector<ControlRow> geomMarksRows(wxWindow* w) {
    auto* d = static_cast<RCGeomMarks*>(w);
    return {
            ROW(d, m_trimMarksCheck, "wxCheckBox", 2381, "check", "Schneidmarken?", 0),
            ROW(d, m_auxLinesCheck, "wxCheckBox", 2382, "check", "Hilfslinien?", 0),
            ROW(d, m_auxLineSetChoice, "KVUIChoiceUTF8Ctrl", 2383, "choice", "", 0),
            ROW(d, m_trimOffsetLabel, "wxStaticText", -1, "staticText", "Versatz?", 0),
            ROW(d, m_trimOffsetCtrl, "KVUIDbleCtrl", 2384, "text", "", wxTE_RIGHT),
            ROW(d, m_trimLengthLabel, "wxStaticText", -1, "staticText", "Laenge?", 0),
            ROW(d, m_trimLengthCtrl, "KVUIDbleCtrl", 2385, "text", "", wxTE_RIGHT),
            ROW(d, m_trimLineWidthLabel, "wxStaticText", -1, "staticText", "Linienstaerke?", 0),
            ROW(d, m_trimLineWidthCtrl, "KVUIDbleCtrl", 2386, "text", "", wxTE_RIGHT),
            ROW(d, m_trimColorLabel, "wxStaticText", -1, "staticText", "Farbe?", 0),
            ROW(d, m_trimColorChoice, "wxChoice", 2387, "choice", "", 0),
            ROW(d, m_registerMarksCheck, "wxCheckBox", 2388, "check", "Registermarken?", 0),
            ROW(d, m_regOffsetLabel, "wxStaticText", -1, "staticText", "Versatz?", 0),
            ROW(d, m_regOffsetCtrl, "KVUIDbleCtrl", 2389, "text", "", wxTE_RIGHT),
            ROW(d, m_regLengthLabel, "wxStaticText", -1, "staticText", "Laenge?", 0),
            ROW(d, m_regLengthCtrl, "KVUIDbleCtrl", 2390, "text", "", wxTE_RIGHT),
            ROW(d, m_regLineWidthLabel, "wxStaticText", -1, "staticText", "Linienstaerke?", 0),
            ROW(d, m_regLineWidthCtrl, "KVUIDbleCtrl", 2391, "text", "", wxTE_RIGHT),
            ROW(d, m_regPositionLabel, "wxStaticText", -1, "staticText", "Lage?", 0),
            ROW(d, m_regPositionChoice, "wxChoice", 2392, "choice", "", 0),
            ROW(d, m_offsetFromBleedBoxCheck, "wxCheckBox", 2393, "check", "Versatz aus Anschnitt-Rahmen uebernehmen, wenn vorhanden?", 0),
            ROW(d, m_extendMediaBoxCheck, "wxCheckBox", 2394, "check", "Medien-Rahmen vergroessern, wenn Marken ausserhalb liegen", 0),
            ROW(d, m_removeAllColorGraphicsCheck, "wxCheckBox", 2395, "check", "Grafik in Markenfarbe \"All\" entfernen", 0)};
}

// In rows 1 and 4 each cell holds a two-row flexgrid, with the label in the first row and its
// control below, so a label that gets longer widens its whole column. Column 4 grows and holds the
// choices. The label flags omit wxBOTTOM, which leaves only the control's own border between the
// two. The length label and entry have no vertical centring in either group, while the offset and
// line width pairs do.
const char* const kGeomMarksTree = R"(
vbox
  spacer 0x3 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    spacer 10x0 (0, wxEXPAND, 5)
    vbox (1, wxEXPAND, 5)
      gridbag gaps=0/0 growcols=4 (1, wxEXPAND, 5)
        hbox (0:0/1x3, wxEXPAND, 5)
          m_trimMarksCheck (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          spacer 0x0 (1, wxEXPAND, 5)
        hbox (0:3, wxEXPAND, 5)
          m_auxLinesCheck (0, wxLEFT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
        m_auxLineSetChoice (0:4, wxLEFT|wxRIGHT|wxTOP, 5)
        spacer 0x0 (1:0, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 (1:1, wxEXPAND, 5)
          m_trimOffsetLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_trimOffsetCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x1 gaps=0/0 (1:2, wxEXPAND, 5)
          m_trimLengthLabel (0, wxLEFT|wxRIGHT|wxTOP, 5)
          m_trimLengthCtrl (0, wxALL, 5)
        flexgrid 2x1 gaps=0/0 (1:3, wxEXPAND, 5)
          m_trimLineWidthLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_trimLineWidthCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x1 gaps=0/0 (1:4, wxEXPAND, 5)
          m_trimColorLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_trimColorChoice (1, wxLEFT|wxRIGHT|wxTOP|wxEXPAND, 5)
        spacer 10x0 (1:5, wxEXPAND, 5)
        spacer 0x0 (2:0, wxEXPAND, 5)
        hbox (3:0/1x4, wxEXPAND, 5)
          m_registerMarksCheck (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x1 gaps=0/0 (4:1, wxEXPAND, 5)
          m_regOffsetLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_regOffsetCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x1 gaps=0/0 (4:2, wxEXPAND, 5)
          m_regLengthLabel (0, wxLEFT|wxRIGHT|wxTOP, 5)
          m_regLengthCtrl (0, wxALL, 5)
        flexgrid 2x1 gaps=0/0 (4:3, wxEXPAND, 5)
          m_regLineWidthLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_regLineWidthCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x1 gaps=0/0 (4:4, wxEXPAND, 5)
          m_regPositionLabel (0, wxLEFT|wxRIGHT|wxTOP|wxALIGN_CENTER_VERTICAL, 5)
          m_regPositionChoice (1, wxLEFT|wxRIGHT|wxTOP|wxEXPAND, 5)
        m_offsetFromBleedBoxCheck (5:0/1x5, wxLEFT|wxRIGHT|wxTOP, 5)
        m_extendMediaBoxCheck (6:0/1x5, wxLEFT|wxRIGHT|wxTOP, 5)
        m_removeAllColorGraphicsCheck (7:0/1x5, wxLEFT|wxRIGHT|wxTOP, 5)
)";

// Each group gives three focus losses and one wheel event, so 2 x 4 = 8. m_auxLineSetChoice is not
// in the list.
std::vector<fptest::LayoutConnection> geomMarksConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomMarks*>(w);
    return {
        {d->m_trimOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_trimLengthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_trimLineWidthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_trimColorChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_regOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_regLengthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_regLineWidthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_regPositionChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"}};
}

// Three entries in each group, in the order offset, length, line width.
std::vector<fptest::EntryWidth> geomMarksEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomMarks*>(w);
    return {{d->m_trimOffsetCtrl, 70}, {d->m_trimLengthCtrl, 70}, {d->m_trimLineWidthCtrl, 70}, {d->m_regOffsetCtrl, 70}, {d->m_regLengthCtrl, 70}, {d->m_regLineWidthCtrl, 70}};
}

// Four handlers, more than on any other page but the main panel, since the entries here also
// report the pointer entering them.
struct RecGeomPageSizes : RCGeomPageSizes {
    using RCGeomPageSizes::RCGeomPageSizes;
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
    void OnEnterWindow(wxMouseEvent& event) override { geomLayoutCall("OnEnterWindow", event); }
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnChar(wxKeyEvent& event) override { geomLayoutCall("OnChar", event); }
};

// The longest table but one, with 37 rows. The three bitmap buttons have an empty label and the
// style wxBU_AUTODRAW; the reference point control is a class of the program's own, and its window
// name equals its class name. The columns run x, y, width, height in the upper rows and left,
// right, bottom, top in the lower ones.
std::vector<ControlRow> geomPageSizesRows(wxWindow* w) {
    auto* d = static_cast<RCGeomPageSizes*>(w);
    return {
            ROW(d, m_sizesLabel, "wxStaticText", -1, "staticText", "Sizes?", 0),
            ROW(d, m_xOffsetLabel, "wxStaticText", -1, "staticText", "XOffset?", wxALIGN_RIGHT),
            ROW(d, m_yOffsetLabel, "wxStaticText", -1, "staticText", "YOffset?", wxALIGN_RIGHT),
            ROW(d, m_widthLabel, "wxStaticText", -1, "staticText", "Width?", wxALIGN_RIGHT),
            ROW(d, m_heightLabel, "wxStaticText", -1, "staticText", "Height?", wxALIGN_RIGHT),
            ROW(d, m_mediaBoxLabel, "wxStaticText", -1, "staticText", "Media Box?", 0),
            ROW(d, m_mediaWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_mediaHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxChoice, "wxChoice", 2300, "choice", "", 0),
            ROW(d, m_referencePointCtrl, "KVUIBitArray", 2301, "KVUIBitArray", "", 0),
            ROW(d, m_measureButton, "wxBitmapButton", 2302, "button", "", wxBU_AUTODRAW),
            ROW(d, m_boxXOffsetText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxYOffsetText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxWidthText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxHeightText, "wxStaticText", -1, "staticText", "MyLabel", wxALIGN_RIGHT),
            ROW(d, m_boxSetChoice, "KVUIChoiceUTF8Ctrl", 2303, "choice", "", 0),
            ROW(d, m_deleteSetButton, "wxBitmapButton", 2304, "button", "", wxBU_AUTODRAW),
            ROW(d, m_editSetButton, "wxBitmapButton", 2305, "button", "", wxBU_AUTODRAW),
            ROW(d, m_setXOffsetCtrl, "KVUIDbleCtrl", 2306, "text", "", wxTE_RIGHT),
            ROW(d, m_setYOffsetCtrl, "KVUIDbleCtrl", 2307, "text", "", wxTE_RIGHT),
            ROW(d, m_setWidthCtrl, "KVUIDbleCtrl", 2308, "text", "", wxTE_RIGHT),
            ROW(d, m_setHeightCtrl, "KVUIDbleCtrl", 2309, "text", "", wxTE_RIGHT),
            ROW(d, m_adjustmentLabel, "wxStaticText", -1, "staticText", "Automatic Adjustment?", 0),
            ROW(d, m_leftLabel, "wxStaticText", -1, "staticText", "Left?", wxALIGN_RIGHT),
            ROW(d, m_rightLabel, "wxStaticText", -1, "staticText", "Right?", wxALIGN_RIGHT),
            ROW(d, m_bottomLabel, "wxStaticText", -1, "staticText", "Bottom?", wxALIGN_RIGHT),
            ROW(d, m_topLabel, "wxStaticText", -1, "staticText", "Top?", wxALIGN_RIGHT),
            ROW(d, m_bleedAdjustCheck, "wxCheckBox", 2310, "check", "Bleed Box= Trim Box +?", 0),
            ROW(d, m_bleedLeftCtrl, "KVUIDbleCtrl", 2311, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedRightCtrl, "KVUIDbleCtrl", 2312, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedBottomCtrl, "KVUIDbleCtrl", 2313, "text", "", wxTE_RIGHT),
            ROW(d, m_bleedTopCtrl, "KVUIDbleCtrl", 2314, "text", "", wxTE_RIGHT),
            ROW(d, m_mediaAdjustCheck, "wxCheckBox", 2315, "check", "Media Box= Bleed Box +?", 0),
            ROW(d, m_mediaLeftCtrl, "KVUIDbleCtrl", 2316, "text", "", wxTE_RIGHT),
            ROW(d, m_mediaRightCtrl, "KVUIDbleCtrl", 2317, "text", "", wxTE_RIGHT),
            ROW(d, m_mediaBottomCtrl, "KVUIDbleCtrl", 2318, "text", "", wxTE_RIGHT),
            ROW(d, m_mediaTopCtrl, "KVUIDbleCtrl", 2319, "text", "", wxTE_RIGHT)};
}

// One grid bag carries the whole page, so the values of the upper part and the adjustments of the
// lower part share columns 3 to 6. Column 1 grows, which widens the two choices in rows 4 and 6.
// Spacers open the grid: 0x4 in row 1 keeps that row 4 pixels high, and 10x0 in row 10 keeps
// column 0 at least 10 wide. The media box line has texts only under width and height, so cells
// 2:3 and 2:4 are empty.
const char* const kGeomPageSizesTree = R"(
vbox
  spacer 0x5 (0, wxEXPAND, 5)
  gridbag gaps=0/0 growcols=1 (0, wxEXPAND, 5)
    m_sizesLabel (0:0/1x2, wxALL, 5)
    m_xOffsetLabel (0:2/1x2, wxALL|wxALIGN_RIGHT, 5)
    m_yOffsetLabel (0:4, wxALL|wxALIGN_RIGHT, 5)
    m_widthLabel (0:5, wxALL|wxALIGN_RIGHT, 5)
    m_heightLabel (0:6, wxALL|wxALIGN_RIGHT, 5)
    spacer 5x0 (0:7, wxEXPAND, 5)
    spacer 0x4 (1:0, wxEXPAND, 5)
    hbox (2:0/1x3, wxEXPAND, 5)
      spacer 10x0 (0, wxEXPAND, 5)
      m_mediaBoxLabel (1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      spacer 10x0 (0, wxEXPAND, 5)
    m_mediaWidthText (2:5, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_mediaHeightText (2:6, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    spacer 0x4 (3:0, wxEXPAND, 5)
    flexgrid 1x1 gaps=0/0 growcols=0 (4:1, wxALIGN_CENTER_VERTICAL|wxEXPAND, 5)
      m_boxChoice (0, wxALL|wxEXPAND, 5)
    hbox (4:2, wxALIGN_CENTER_VERTICAL|wxEXPAND, 5)
      spacer 2x0 (0, wxEXPAND, 5)
      m_referencePointCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 1)
      m_measureButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
    m_boxXOffsetText (4:3, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_boxYOffsetText (4:4, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_boxWidthText (4:5, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_boxHeightText (4:6, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    spacer 0x0 (5:0, wxEXPAND, 5)
    flexgrid 1x1 gaps=0/0 growcols=0 (6:1, wxALIGN_CENTER_VERTICAL|wxEXPAND, 5)
      m_boxSetChoice (0, wxALL|wxEXPAND, 5)
    hbox (6:2, wxEXPAND, 5)
      spacer 2x0 (0, wxEXPAND, 5)
      m_deleteSetButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
      m_editSetButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
      spacer 7x0 (0, wxEXPAND, 5)
    m_setXOffsetCtrl (6:3, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_setYOffsetCtrl (6:4, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_setWidthCtrl (6:5, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_setHeightCtrl (6:6, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    spacer 0x8 (7:0, wxEXPAND, 5)
    m_adjustmentLabel (8:0/1x3, wxALL, 5)
    m_leftLabel (8:3, wxALL|wxALIGN_RIGHT, 5)
    m_rightLabel (8:4, wxALL|wxALIGN_RIGHT, 5)
    m_bottomLabel (8:5, wxALL|wxALIGN_RIGHT, 5)
    m_topLabel (8:6, wxALL|wxALIGN_RIGHT, 5)
    spacer 0x4 (9:0, wxEXPAND, 5)
    spacer 10x0 (10:0, wxEXPAND, 5)
    m_bleedAdjustCheck (10:1/1x2, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    m_bleedLeftCtrl (10:3, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_bleedRightCtrl (10:4, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_bleedBottomCtrl (10:5, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_bleedTopCtrl (10:6, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    spacer 12x0 (11:0, wxEXPAND, 5)
    spacer 10x0 (12:0, wxEXPAND, 5)
    m_mediaAdjustCheck (12:1/1x2, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    m_mediaLeftCtrl (12:3, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_mediaRightCtrl (12:4, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_mediaBottomCtrl (12:5, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
    m_mediaTopCtrl (12:6, wxALL|wxALIGN_CENTER_VERTICAL|wxALIGN_RIGHT, 5)
)";

// Two choices with the wheel, twelve entries with pointer entry and focus loss, and one more
// wxEVT_CHAR on m_setHeightCtrl alone: 2 + 24 + 1 = 27. When an entry is added to the page, two
// lines belong here and the count in geomLayoutCases rises by two.
std::vector<fptest::LayoutConnection> geomPageSizesConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomPageSizes*>(w);
    return {
        {d->m_boxChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_boxSetChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_setXOffsetCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_setXOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_setYOffsetCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_setYOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_setWidthCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_setWidthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_setHeightCtrl, wxEVT_CHAR, "OnChar"},
        {d->m_setHeightCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_setHeightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedLeftCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_bleedLeftCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedRightCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_bleedRightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedBottomCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_bleedBottomCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_bleedTopCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_bleedTopCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_mediaLeftCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_mediaLeftCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_mediaRightCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_mediaRightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_mediaBottomCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_mediaBottomCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_mediaTopCtrl, wxEVT_ENTER_WINDOW, "OnEnterWindow"},
        {d->m_mediaTopCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"}};
}

// The twelve entries stand in three rows of four and share the width 65, so the columns stay even.
std::vector<fptest::EntryWidth> geomPageSizesEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomPageSizes*>(w);
    return {{d->m_setXOffsetCtrl, 65}, {d->m_setYOffsetCtrl, 65}, {d->m_setWidthCtrl, 65}, {d->m_setHeightCtrl, 65}, {d->m_bleedLeftCtrl, 65}, {d->m_bleedRightCtrl, 65}, {d->m_bleedBottomCtrl, 65}, {d->m_bleedTopCtrl, 65}, {d->m_mediaLeftCtrl, 65}, {d->m_mediaRightCtrl, 65}, {d->m_mediaBottomCtrl, 65}, {d->m_mediaTopCtrl, 65}};
}

// Seven controls report to this one handler, one of them the plain text entry for the colour name.
struct RecGeomProofColor : RCGeomProofColor {
    using RCGeomProofColor::RCGeomProofColor;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
};

// The label column also holds the starting text of an entry: m_colorNameText begins with "name".
// The four swatches and the preview are static texts without text, and m_auxLinesCheck has an
// empty label because a separate static text stands above it. Ids run from 2320 to 2337 over the
// controls a user can operate.
std::vector<ControlRow> geomProofColorRows(wxWindow* w) {
    auto* d = static_cast<RCGeomProofColor*>(w);
    return {
            ROW(d, m_colorLabel, "wxStaticText", -1, "staticText", "Color?", 0),
            ROW(d, m_cyanSwatch, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_magentaSwatch, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_yellowSwatch, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_blackSwatch, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_colorPreview, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_colorNameText, "wxTextCtrl", 2320, "text", "name", 0),
            ROW(d, m_cyanCtrl, "KVUIPercentCtrl", 2321, "text", "", 0),
            ROW(d, m_magentaCtrl, "KVUIPercentCtrl", 2322, "text", "", 0),
            ROW(d, m_yellowCtrl, "KVUIPercentCtrl", 2323, "text", "", 0),
            ROW(d, m_blackCtrl, "KVUIPercentCtrl", 2324, "text", "", 0),
            ROW(d, m_boxesLabel, "wxStaticText", -1, "staticText", "Rahmen?", 0),
            ROW(d, m_trimBoxCheck, "wxCheckBox", 2325, "check", "Trim Box?", 0),
            ROW(d, m_bleedBoxCheck, "wxCheckBox", 2326, "check", "Bleed Box?", 0),
            ROW(d, m_mediaBoxCheck, "wxCheckBox", 2327, "check", "Media Box?", 0),
            ROW(d, m_auxLinesLabel, "wxStaticText", -1, "staticText", "Hilfslinien?", 0),
            ROW(d, m_auxLinesCheck, "wxCheckBox", 2328, "check", "", 0),
            ROW(d, m_auxLineSetChoice, "KVUIChoiceUTF8Ctrl", 2329, "choice", "", 0),
            ROW(d, m_deleteSetButton, "wxBitmapButton", 2330, "button", "", wxBU_AUTODRAW),
            ROW(d, m_editSetButton, "wxBitmapButton", 2331, "button", "", wxBU_AUTODRAW),
            ROW(d, m_referenceLabel, "wxStaticText", -1, "staticText", "MyLabel", 0),
            ROW(d, m_referenceBoxChoice, "wxChoice", 2332, "choice", "", 0),
            ROW(d, m_dimensioningLabel, "wxStaticText", -1, "staticText", "Text?", 0),
            ROW(d, m_fontCheck, "wxCheckBox", 2333, "check", "Font?", 0),
            ROW(d, m_fontChoice, "wxChoice", 2334, "choice", "", 0),
            ROW(d, m_fontSizeCtrl, "KVUIIntCtrl", 2335, "text", "", 0),
            ROW(d, m_fontSizeUnitLabel, "wxStaticText", -1, "staticText", "pt", 0),
            ROW(d, m_linesLabel, "wxStaticText", -1, "staticText", "Linien?", 0),
            ROW(d, m_lineWeightLabel, "wxStaticText", -1, "staticText", "Line weight?", 0),
            ROW(d, m_lineWeightCtrl, "KVUIDbleCtrl", 2336, "text", "", 0),
            ROW(d, m_lineWeightUnitLabel, "wxStaticText", -1, "staticText", "pt?", 0),
            ROW(d, m_dashedCheck, "wxCheckBox", 2337, "check", "Dashed?", 0)};
}

// A flexgrid has no cell numbers; items fill it row by row. The first holds 9 columns, so items 1
// to 9 are the heading, the swatches and their gaps, and items 10 to 18 are the preview block and
// the percent entries. That alone puts m_cyanCtrl, item 12, under m_cyanSwatch, item 3; one spacer
// more or less would shift all that follow. A row count of 0, as in 0x2, leaves the rows to the
// number of items. Boxes without children are part of the tree and are compared too.
const char* const kGeomProofColorTree = R"(
vbox
  spacer 0x2 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    spacer 4x0 (0, wxEXPAND, 5)
    vbox (1, wxEXPAND, 5)
      flexgrid 2x9 gaps=0/0 (0, wxEXPAND, 5)
        vbox (1, wxEXPAND, 5)
          m_colorLabel (0, wxLEFT|wxRIGHT|wxTOP, 2)
          spacer 0x2 (0, wxEXPAND, 5)
        spacer 15x0 (0, wxEXPAND, 5)
        m_cyanSwatch (0, wxALL|wxALIGN_CENTER, 4)
        spacer 10x0 (0, wxEXPAND, 5)
        m_magentaSwatch (0, wxALL|wxALIGN_CENTER, 4)
        spacer 10x0 (0, wxEXPAND, 5)
        m_yellowSwatch (0, wxALL|wxALIGN_CENTER, 4)
        spacer 10x0 (0, wxEXPAND, 5)
        m_blackSwatch (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_BOTTOM, 4)
        flexgrid 3x1 gaps=0/0 (1, wxEXPAND, 5)
          spacer 0x3 (0, wxEXPAND, 5)
          hbox (0, wxALIGN_CENTER_VERTICAL|wxEXPAND, 5)
            spacer 10x0 (0, wxEXPAND, 5)
            m_colorPreview (0, wxLEFT|wxRIGHT|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
            flexgrid 0x2 gaps=0/0 (0, wxEXPAND, 5)
              m_colorNameText (0, wxLEFT|wxRIGHT|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 4)
        spacer 10x0 (0, wxEXPAND, 5)
        m_cyanCtrl (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 4)
        spacer 0x0 (1, wxEXPAND, 5)
        m_magentaCtrl (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 4)
        spacer 0x0 (1, wxEXPAND, 5)
        m_yellowCtrl (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 4)
        spacer 0x0 (1, wxEXPAND, 5)
        m_blackCtrl (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 4)
      flexgrid 2x1 gaps=0/0 (0, wxEXPAND, 5)
        m_boxesLabel (0, wxALL, 2)
        hbox (0, wxEXPAND, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          flexgrid 2x3 gaps=0/0 growcols=0,1,2 (1, wxEXPAND, 5)
            m_trimBoxCheck (0, wxALL, 5)
            m_bleedBoxCheck (0, wxALL, 5)
            m_mediaBoxCheck (0, wxALL, 5)
          spacer 10x0 (0, wxEXPAND, 5)
      vbox (0, wxEXPAND, 5)
        m_auxLinesLabel (0, wxALL, 2)
      hbox (0, wxEXPAND, 5)
        hbox (1, wxEXPAND, 5)
        spacer 10x0 (0, wxEXPAND, 5)
      hbox (0, wxEXPAND, 5)
      flexgrid 3x2 gaps=0/0 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          m_auxLinesCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          flexgrid 2x1 gaps=0/0 (1, 0, 5)
            m_auxLineSetChoice (0, wxALL|wxALIGN_CENTER_VERTICAL|wxEXPAND, 3)
        hbox (0, wxEXPAND, 5)
          spacer 4x0 (0, wxEXPAND, 5)
          m_deleteSetButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
          m_editSetButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
          spacer 7x0 (0, wxEXPAND, 5)
          m_referenceLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          flexgrid 1x2 gaps=0/0 (1, 0, 5)
            m_referenceBoxChoice (0, wxALL|wxALIGN_CENTER_VERTICAL|wxEXPAND, 3)
          spacer 2x0 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 0x0 (0, wxEXPAND, 5)
          m_dimensioningLabel (0, wxALL, 2)
        spacer 0x0 (1, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          m_fontCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 4)
          spacer 5x0 (0, wxEXPAND, 5)
          m_fontChoice (1, wxALL|wxEXPAND, 3)
        hbox (0, wxEXPAND, 5)
          spacer 4x0 (0, wxEXPAND, 5)
          m_fontSizeCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
          m_fontSizeUnitLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      flexgrid 2x2 gaps=0/0 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 0x0 (0, wxEXPAND, 5)
          m_linesLabel (0, wxALL, 2)
        spacer 0x0 (1, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          m_lineWeightLabel (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 5)
        hbox (0, wxEXPAND, 5)
          m_lineWeightCtrl (0, wxLEFT|wxRIGHT|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 3)
          m_lineWeightUnitLabel (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 5)
          m_dashedCheck (0, wxLEFT|wxRIGHT|wxALIGN_CENTER_VERTICAL, 5)
)";

// Seven focus losses: the name, four percent entries, the font size and the line weight. The
// choices on this page have no entry here.
std::vector<fptest::LayoutConnection> geomProofColorConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomProofColor*>(w);
    return {
        {d->m_colorNameText, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_cyanCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_magentaCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_yellowCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_blackCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_fontSizeCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_lineWeightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"}};
}

// Six widths against seven connections: the colour name is text, not a number, and is left out.
// This is the one page with mixed widths: 44 for the percent entries, 40 for the font size and 50
// for the line weight.
std::vector<fptest::EntryWidth> geomProofColorEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomProofColor*>(w);
    return {{d->m_cyanCtrl, 44}, {d->m_magentaCtrl, 44}, {d->m_yellowCtrl, 44}, {d->m_blackCtrl, 44}, {d->m_fontSizeCtrl, 40}, {d->m_lineWeightCtrl, 50}};
}

// The pagination entry has a handler of its own beside the common one, so the recorder must write
// a different name for it; recording "OnKillFocus" there would hide a connection made to the wrong
// handler.
struct RecGeomSplit : RCGeomSplit {
    using RCGeomSplit::RCGeomSplit;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
    void OnMouseWheel(wxMouseEvent& event) override { geomLayoutCall("OnMouseWheel", event); }
    void OnPaginationKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnPaginationKillFocus", event); }
};

// The largest table, 43 rows, with the ids 2351 to 2372. The ten part sizes are made one after the
// other, 1 to 10, although they stand in two rows of the grid. The four trim values start with the
// text "180?", not with "MyLabel" as on the other pages.
std::vector<ControlRow> geomSplitRows(wxWindow* w) {
    auto* d = static_cast<RCGeomSplit*>(w);
    return {
            ROW(d, m_xOffsetLabel, "wxStaticText", -1, "staticText", "XOffset?", wxALIGN_RIGHT),
            ROW(d, m_yOffsetLabel, "wxStaticText", -1, "staticText", "YOffset?", wxALIGN_RIGHT),
            ROW(d, m_widthLabel, "wxStaticText", -1, "staticText", "Width?", wxALIGN_RIGHT),
            ROW(d, m_heightLabel, "wxStaticText", -1, "staticText", "Height?", wxALIGN_RIGHT),
            ROW(d, m_trimBoxLabel, "wxStaticText", -1, "staticText", "Trim Box?", 0),
            ROW(d, m_trimXOffsetText, "wxStaticText", -1, "staticText", "180?", wxALIGN_RIGHT),
            ROW(d, m_trimYOffsetText, "wxStaticText", -1, "staticText", "180?", wxALIGN_RIGHT),
            ROW(d, m_trimWidthText, "wxStaticText", -1, "staticText", "180?", wxALIGN_RIGHT),
            ROW(d, m_trimHeightText, "wxStaticText", -1, "staticText", "180?", wxALIGN_RIGHT),
            ROW(d, m_part1Label, "wxStaticText", -1, "staticText", "Page1?", wxALIGN_RIGHT),
            ROW(d, m_part2Label, "wxStaticText", -1, "staticText", "Page2?", wxALIGN_RIGHT),
            ROW(d, m_part3Label, "wxStaticText", -1, "staticText", "Page3?", wxALIGN_RIGHT),
            ROW(d, m_part4Label, "wxStaticText", -1, "staticText", "Page4?", wxALIGN_RIGHT),
            ROW(d, m_part5Label, "wxStaticText", -1, "staticText", "Page5?", wxALIGN_RIGHT),
            ROW(d, m_partSizeLabel, "wxStaticText", -1, "staticText", "Width?", 0),
            ROW(d, m_partSize1Ctrl, "KVUIDbleCtrl", 2351, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize2Ctrl, "KVUIDbleCtrl", 2352, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize3Ctrl, "KVUIDbleCtrl", 2353, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize4Ctrl, "KVUIDbleCtrl", 2354, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize5Ctrl, "KVUIDbleCtrl", 2355, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize6Ctrl, "KVUIDbleCtrl", 2356, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize7Ctrl, "KVUIDbleCtrl", 2357, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize8Ctrl, "KVUIDbleCtrl", 2358, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize9Ctrl, "KVUIDbleCtrl", 2359, "text", "", wxTE_RIGHT),
            ROW(d, m_partSize10Ctrl, "KVUIDbleCtrl", 2360, "text", "", wxTE_RIGHT),
            ROW(d, m_modeChoice, "wxChoice", 2361, "choice", "", 0),
            ROW(d, m_sortLabel, "wxStaticText", -1, "staticText", "Sort?", 0),
            ROW(d, m_paginationLabel, "wxStaticText", -1, "staticText", "Pagination?", 0),
            ROW(d, m_mirrorLabel, "wxStaticText", -1, "staticText", "Mirror?", 0),
            ROW(d, m_directionChoice, "wxChoice", 2362, "choice", "", 0),
            ROW(d, m_sortChoice, "wxChoice", 2363, "choice", "", 0),
            ROW(d, m_formatSetChoice, "KVUIChoiceUTF8Ctrl", 2364, "choice", "", 0),
            ROW(d, m_mirrorChoice, "wxChoice", 2365, "choice", "", 0),
            ROW(d, m_paginationCtrl, "KVUIIntCtrl", 2366, "text", "", wxTE_RIGHT),
            ROW(d, m_partCountLabel, "wxStaticText", -1, "staticText", "Count?", 0),
            ROW(d, m_partCountChoice, "wxChoice", 2367, "choice", "", 0),
            ROW(d, m_splitSetChoice, "KVUIChoiceUTF8Ctrl", 2368, "choice", "", 0),
            ROW(d, m_deleteSetButton, "wxBitmapButton", 2369, "button", "", wxBU_AUTODRAW),
            ROW(d, m_editSetButton, "wxBitmapButton", 2370, "button", "", wxBU_AUTODRAW),
            ROW(d, m_tileWidthLabel, "wxStaticText", -1, "staticText", "Width?", 0),
            ROW(d, m_tileWidthCtrl, "KVUIDbleCtrl", 2371, "text", "", wxTE_RIGHT),
            ROW(d, m_tileHeightLabel, "wxStaticText", -1, "staticText", "Height?", 0),
            ROW(d, m_tileHeightCtrl, "KVUIDbleCtrl", 2372, "text", "", wxTE_RIGHT)};
}

// Sizes 1 to 5 stand in grid row 3 and sizes 6 to 10 in row 4, both over columns 1 to 5; size 1
// shares a box over columns 0 and 1 with the row's label. Row 5 may grow and takes the controls
// for the mode, the order and the sets. The labels at its left and the choices beside them sit in
// separate vertical boxes, so they are not tied together line by line as in a grid. The last
// flexgrid, 0x2, puts four items into two columns and so has two rows.
const char* const kGeomSplitTree = R"(
vbox
  spacer 0x5 (0, wxEXPAND, 5)
  hbox (1, wxEXPAND, 5)
    vbox (1, wxEXPAND, 5)
      gridbag gaps=0/0 growrows=5 (0, wxEXPAND, 5)
        m_xOffsetLabel (0:2, wxALL|wxALIGN_RIGHT, 5)
        m_yOffsetLabel (0:3, wxALL|wxALIGN_RIGHT, 5)
        m_widthLabel (0:4, wxALL|wxALIGN_RIGHT, 5)
        m_heightLabel (0:5, wxALL|wxALIGN_RIGHT, 5)
        vbox (1:0/1x2, wxEXPAND, 5)
          m_trimBoxLabel (0, wxALL|wxALIGN_RIGHT, 5)
        m_trimXOffsetText (1:2, wxALL|wxALIGN_RIGHT, 5)
        m_trimYOffsetText (1:3, wxALL|wxALIGN_RIGHT, 5)
        m_trimWidthText (1:4, wxALL|wxALIGN_RIGHT, 5)
        m_trimHeightText (1:5, wxALL|wxALIGN_RIGHT, 5)
        vbox (2:1, wxEXPAND, 5)
          m_part1Label (0, wxALL|wxALIGN_RIGHT, 5)
        m_part2Label (2:2, wxALL|wxALIGN_RIGHT, 5)
        m_part3Label (2:3, wxALL|wxALIGN_RIGHT, 5)
        m_part4Label (2:4, wxALL|wxALIGN_RIGHT, 5)
        m_part5Label (2:5, wxALL|wxALIGN_RIGHT, 5)
        hbox (3:0/1x2, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_partSizeLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_partSize1Ctrl (0, wxALL, 5)
        m_partSize2Ctrl (3:2, wxALL|wxALIGN_RIGHT, 5)
        m_partSize3Ctrl (3:3, wxALL|wxALIGN_RIGHT, 5)
        m_partSize4Ctrl (3:4, wxALL|wxALIGN_RIGHT, 5)
        m_partSize5Ctrl (3:5, wxALL|wxALIGN_RIGHT, 5)
        vbox (4:1, wxEXPAND, 5)
          m_partSize6Ctrl (0, wxALL|wxALIGN_RIGHT, 5)
        m_partSize7Ctrl (4:2, wxALL|wxALIGN_RIGHT, 5)
        m_partSize8Ctrl (4:3, wxALL|wxALIGN_RIGHT, 5)
        m_partSize9Ctrl (4:4, wxALL|wxALIGN_RIGHT, 5)
        m_partSize10Ctrl (4:5, wxALL|wxALIGN_RIGHT, 5)
        vbox (5:0/1x2, wxALIGN_RIGHT, 5)
          m_modeChoice (1, wxALL|wxEXPAND, 5)
          hbox (1, wxEXPAND, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            m_sortLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          hbox (1, wxEXPAND, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            m_paginationLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          hbox (1, wxEXPAND, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            m_mirrorLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        flexgrid 2x7 gaps=0/0 (5:2/1x5, wxEXPAND, 5)
          vbox (0, 0, 5)
            m_directionChoice (1, wxALL|wxEXPAND, 5)
            m_sortChoice (0, wxALL|wxEXPAND, 5)
            m_formatSetChoice (1, wxALL|wxEXPAND, 5)
            m_mirrorChoice (0, wxALL|wxEXPAND, 5)
            m_paginationCtrl (1, wxALL|wxEXPAND, 5)
          spacer 5x0 (0, wxEXPAND, 5)
          flexgrid 3x2 gaps=0/0 growcols=0 (1, 0, 5)
            hbox (1, wxEXPAND, 5)
              spacer 0x0 (1, wxEXPAND, 5)
              m_partCountLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
              m_partCountChoice (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            hbox (1, wxEXPAND, 5)
              m_splitSetChoice (1, wxALL|wxEXPAND, 5)
            hbox (0, wxEXPAND, 5)
              spacer 2x0 (0, wxEXPAND, 5)
              m_deleteSetButton (0, wxALL|wxALIGN_CENTER_VERTICAL, 0)
              m_editSetButton (0, wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 0)
          flexgrid 0x2 gaps=0/0 (0, 0, 5)
            m_tileWidthLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
            m_tileWidthCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
            m_tileHeightLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
            m_tileHeightCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      spacer 0x5 (0, wxEXPAND, 5)
)";

// Ten part sizes and two tile sizes with OnKillFocus, seven choices with the wheel and the
// pagination entry with its own handler: 12 + 7 + 1 = 20.
std::vector<fptest::LayoutConnection> geomSplitConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomSplit*>(w);
    return {
        {d->m_partSize1Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize2Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize3Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize4Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize5Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize6Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize7Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize8Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize9Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_partSize10Ctrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_modeChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_directionChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_sortChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_formatSetChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_mirrorChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_paginationCtrl, wxEVT_KILL_FOCUS, "OnPaginationKillFocus"},
        {d->m_partCountChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_splitSetChoice, wxEVT_MOUSEWHEEL, "OnMouseWheel"},
        {d->m_tileWidthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_tileHeightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"}};
}

// The ten part sizes and the two tile sizes. m_paginationCtrl has a connection but no expected
// width; in the tree it expands with the choices of its box.
std::vector<fptest::EntryWidth> geomSplitEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomSplit*>(w);
    return {{d->m_partSize1Ctrl, 70}, {d->m_partSize2Ctrl, 70}, {d->m_partSize3Ctrl, 70}, {d->m_partSize4Ctrl, 70}, {d->m_partSize5Ctrl, 70}, {d->m_partSize6Ctrl, 70}, {d->m_partSize7Ctrl, 70}, {d->m_partSize8Ctrl, 70}, {d->m_partSize9Ctrl, 70}, {d->m_partSize10Ctrl, 70}, {d->m_tileWidthCtrl, 70}, {d->m_tileHeightCtrl, 70}};
}

// The one layout of the nine that is a dialog and not a page, so its constructor takes a title as
// well and geomPanelMaker cannot build it.
struct RecGeomParaEdit : RCGeomParaEdit {
    using RCGeomParaEdit::RCGeomParaEdit;
    void OnKillFocus(wxFocusEvent& event) override { geomLayoutCall("OnKillFocus", event); }
};

// Sixteen rows with the ids 2409 to 2417. Unlike on the pages, the entries have style 0, so they
// are not right-aligned. The cancel button has the plain id 2417, not wxID_CANCEL as in the
// auxiliary-lines dialog.
std::vector<ControlRow> geomParaEditRows(wxWindow* w) {
    auto* d = static_cast<RCGeomParaEdit*>(w);
    return {
            ROW(d, m_fixedSizeCheck, "wxCheckBox", 2409, "check", "fixed size?", 0),
            ROW(d, m_widthLabel, "wxStaticText", -1, "staticText", "Width?", 0),
            ROW(d, m_widthCtrl, "KVUIDbleCtrl", 2410, "text", "", 0),
            ROW(d, m_heightLabel, "wxStaticText", -1, "staticText", "Height?", 0),
            ROW(d, m_heightCtrl, "KVUIDbleCtrl", 2411, "text", "", 0),
            ROW(d, m_sizeUnitLabel, "wxStaticText", -1, "staticText", "mm?", 0),
            ROW(d, m_fixedMarginCheck, "wxCheckBox", 2412, "check", "fixed margin?", 0),
            ROW(d, m_marginBitmap, "wxStaticBitmap", -1, "staticBitmap", "", 0),
            ROW(d, m_xOffsetLabel, "wxStaticText", -1, "staticText", "x-offset?", 0),
            ROW(d, m_xOffsetCtrl, "KVUIDbleCtrl", 2413, "text", "", 0),
            ROW(d, m_yOffsetLabel, "wxStaticText", -1, "staticText", "y-offset?", 0),
            ROW(d, m_yOffsetCtrl, "KVUIDbleCtrl", 2414, "text", "", 0),
            ROW(d, m_offsetUnitLabel, "wxStaticText", -1, "staticText", "mm?", 0),
            ROW(d, m_saveAsButton, "wxButton", 2415, "button", "save as?", 0),
            ROW(d, m_saveCloseButton, "wxButton", 2416, "button", "save & close?", 0),
            ROW(d, m_cancelButton, "wxButton", 2417, "button", "cancel?", 0)};
}

// The 4x4 flexgrid is filled row by row, so all sixteen cells need an item: the 0x0 spacers stand
// in for empty cells, three after the first check box and two after the bitmap. Without them the
// width label would move up into the first row. Columns 0 and 2, which hold the labels, take the
// spare width. In the button row the two stretching spacers share the free space equally and keep
// the middle button between the outer ones.
const char* const kGeomParaEditTree = R"(
vbox
  flexgrid 4x4 gaps=0/0 growcols=0,2 (1, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      m_fixedSizeCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      spacer 18x0 (0, wxEXPAND, 5)
      m_widthLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      spacer 10x0 (1, wxEXPAND, 5)
    m_widthCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    hbox (1, wxEXPAND, 5)
      spacer 10x0 (0, wxEXPAND, 5)
      m_heightLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    hbox (1, wxEXPAND, 5)
      m_heightCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_sizeUnitLabel (0, wxRIGHT|wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
      spacer 5x0 (0, 0, 5)
    hbox (1, wxEXPAND, 5)
      m_fixedMarginCheck (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    m_marginBitmap (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      spacer 18x0 (0, wxEXPAND, 5)
      m_xOffsetLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    m_xOffsetCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    hbox (1, wxEXPAND, 5)
      spacer 10x0 (0, wxEXPAND, 5)
      m_yOffsetLabel (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    hbox (1, wxEXPAND, 5)
      m_yOffsetCtrl (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      m_offsetUnitLabel (0, wxRIGHT|wxTOP|wxBOTTOM|wxALIGN_CENTER_VERTICAL, 5)
      spacer 5x0 (0, 0, 5)
  hbox (0, wxEXPAND, 5)
    m_saveAsButton (0, wxALL, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    m_saveCloseButton (0, wxALL, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    m_cancelButton (0, wxALL, 5)
  spacer 0x6 (0, wxEXPAND, 5)
)";

// One focus loss for each of the four entries; the check boxes and the three buttons are not in
// the list.
std::vector<fptest::LayoutConnection> geomParaEditConnections(wxWindow* w) {
    auto* d = static_cast<RCGeomParaEdit*>(w);
    return {
        {d->m_widthCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_heightCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_xOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"},
        {d->m_yOffsetCtrl, wxEVT_KILL_FOCUS, "OnKillFocus"}};
}

// Width, height and the two offsets, each expected 70 wide.
std::vector<fptest::EntryWidth> geomParaEditEntries(wxWindow* w) {
    auto* d = static_cast<RCGeomParaEdit*>(w);
    return {{d->m_widthCtrl, 70}, {d->m_heightCtrl, 70}, {d->m_xOffsetCtrl, 70}, {d->m_yOffsetCtrl, 70}};
}

// Classes of the program's own the common reader does not know.
std::string geomControlKind(wxWindow* w) {
    // Each cast tests the real class of the object, so it also accepts a class derived from the
    // one named.
    if (dynamic_cast<wxAuiNotebook*>(w))
        return "wxAuiNotebook";
    if (dynamic_cast<KVUIChoiceUTF8Ctrl*>(w))
        return "KVUIChoiceUTF8Ctrl";
    if (dynamic_cast<KVUIBitArray*>(w))
        return "KVUIBitArray";
    // wxBitmapButton derives from wxButton, so a test for wxButton would accept it too; here it
    // gets its own name, the one used in the rows for the measure, delete and edit buttons.
    if (dynamic_cast<wxBitmapButton*>(w))
        return "wxBitmapButton";
    // Controls such as wxStaticText or KVUIDbleCtrl match none of the four casts, so no kind is
    // claimed for them here.
    return "";
}

// A page stands in a plain frame of its own, fitted round it (the main panel, which is not fitted,
// in a frame of a palette's width; the split page, which keeps its size, in a frame of that size),
// as the window check wants it.
template <typename Rec>
std::function<wxWindow*(wxWindow*)> geomPanelMaker(wxSize size, wxSize frameSize = wxDefaultSize) {
    // Both sizes are captured by value, because the maker is stored in the case and called long
    // after this function has returned.
    return [size, frameSize](wxWindow* parent) -> wxWindow* {
        auto* frame = new wxFrame(parent, wxID_ANY, "geometry page");
        // The frame is the page's parent and so its owner: destroying the frame deletes the page
        // with it. Rec is the recording subclass, so its overrides are in place from creation on.
        auto* panel = new Rec(frame, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The order of the branches matters. (0, 0) is a mark for "take the page's own size" and
        // also differs from wxDefaultSize, which is (-1, -1); tested second, it would end in the
        // branch below and give a client height of 0. For the split page, made with 688 x 347, the
        // frame takes whatever size the page has after creation. For the main panel, given 760 x
        // 130, a command row that needs 800 would make the frame 800 x 130, and one that needs 700
        // would leave it at 760 x 130.
        if (frameSize == wxSize(0, 0))
            frame->SetClientSize(panel->GetSize()); // the size the page keeps
        else if (frameSize != wxDefaultSize) // as wide as the command row needs, at least
            frame->SetClientSize(
                wxSize(std::max(frameSize.x, panel->GetSizer()->GetMinSize().x), frameSize.y));
        else
            frame->Fit();
        // The page is returned, not the frame, because the rows and connection functions cast this
        // pointer to the layout's class. Code that cleans up must find the frame through the
        // top-level parent.
        return panel;
    };
}

// Pairs a layout with the number of connections expected of it.
struct GeomLayoutCase {
    LayoutCase layout;
    // Written by hand and not taken from the table's length, so an entry lost from a table is
    // noticed.
    size_t connections;
};

// Builds the nine cases anew on each call. They hold makers and no windows, so a test creates a
// window only when it reaches that layout.
std::vector<GeomLayoutCase> geomLayoutCases() {
    std::vector<GeomLayoutCase> cases;
    // The case comes by value and is completed as a copy. The two functions are auto parameters so
    // that nullptr can be passed as well as a function name, which the main panel needs for its
    // widths.
    auto add = [&](LayoutCase c, auto connections, auto entries, size_t count) {
        c.connections = connections;
        c.entries = entries;
        // Set for all nine, so a new layout with one of the program's own controls needs nothing
        // more here.
        c.extra = geomControlKind;
        cases.push_back({c, count});
    };
    {
        // The -1 leaves the width open and fixes the height at 130. The second size is the
        // frame's; 760 is the least client width, raised if the command row needs more.
        LayoutCase c("rc_geom_main", geomPanelMaker<RecGeomMain>(wxSize(-1, 130), wxSize(760, 130)), geomMainRows,
                     kGeomMainTree);
        // The height is given from outside, so the page's size is not the one its sizer would ask
        // for.
        c.fitted = false;
        // Made 130 high and laid out before its frame gives it a width: the entries' widths are
        // checked in the panel's own test below.
        add(c, geomMainConnections, nullptr, 12);
    }
    // No frame size is passed for this page or the five after it, so geomPanelMaker takes its last
    // branch and fits the frame round the page. The final number is the connection count: 4
    // entries, one focus loss each.
    add(LayoutCase("rc_geom_bleed", geomPanelMaker<RecGeomBleed>(wxDefaultSize), geomBleedRows,
                   kGeomBleedTree),
        geomBleedConnections, geomBleedEntries, 4);
    add(LayoutCase("rc_geom_content", geomPanelMaker<RecGeomContent>(wxDefaultSize),
                   geomContentRows, kGeomContentTree),
        geomContentConnections, geomContentEntries, 5);
    add(LayoutCase("rc_geom_format", geomPanelMaker<RecGeomFormat>(wxDefaultSize),
                   geomFormatRows, kGeomFormatTree),
        geomFormatConnections, geomFormatEntries, 8);
    add(LayoutCase("rc_geom_marks", geomPanelMaker<RecGeomMarks>(wxDefaultSize), geomMarksRows,
                   kGeomMarksTree),
        geomMarksConnections, geomMarksEntries, 8);
    // The 27 here is the count most easily put wrong, as one entry has three events and the other
    // eleven have two.
    add(LayoutCase("rc_geom_page_sizes", geomPanelMaker<RecGeomPageSizes>(wxDefaultSize),
                   geomPageSizesRows, kGeomPageSizesTree),
        geomPageSizesConnections, geomPageSizesEntries, 27);
    add(LayoutCase("rc_geom_proof_color", geomPanelMaker<RecGeomProofColor>(wxDefaultSize),
                   geomProofColorRows, kGeomProofColorTree),
        geomProofColorConnections, geomProofColorEntries, 7);
    {
        // The frame size (0, 0) is the mark that makes the frame follow the page, so a page that
        // has grown beyond 688 x 347 is still shown whole.
        LayoutCase c("rc_geom_split", geomPanelMaker<RecGeomSplit>(wxSize(688, 347), wxSize(0, 0)),
                     geomSplitRows, kGeomSplitTree);
        // As with the main panel, the size is given and not worked out from the sizer alone.
        c.fitted = false;
        add(c, geomSplitConnections, geomSplitEntries, 20);
    }
    {
        LayoutCase c("rc_geom_para_edit",
                     [](wxWindow* parent) -> wxWindow* {
                         // The dialog is a top-level window itself and needs no frame round it, so
                         // the window returned is its own top-level parent. The tests rely on that
                         // when they destroy it.
                         return new RecGeomParaEdit(parent, wxID_ANY, wxEmptyString,
                                                    wxDefaultPosition, wxDefaultSize,
                                                    wxDEFAULT_DIALOG_STYLE);
                     },
                     geomParaEditRows, kGeomParaEditTree);
        // The only one of the nine cases with a default button; the others are pages and leave
        // this unset.
        c.defaultButton = [](wxWindow* w) -> wxWindow* {
            return static_cast<RCGeomParaEdit*>(w)->m_saveCloseButton;
        };
        add(c, geomParaEditConnections, geomParaEditEntries, 4);
    }
    return cases;
}

class GeomLayoutsTest : public ::testing::Test {
protected:
    // Run ahead of each test body; gtest does not enter the body if SetUp skips or fails fatally.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

// Accepts a page or the dialog. For a page the top-level parent is the frame made by
// geomPanelMaker, and destroying that takes the page along; for the dialog it is the window
// itself. Destroying just the page would leave an empty frame behind.
void destroyGeomLayout(wxWindow* w) {
    wxWindow* top = wxGetTopLevelParent(w);
    top->Destroy();
    // Destroy only queues a top-level window, so the deletion takes place while events are handled
    // here.
    fptest::pumpWindows();
}

} // namespace

TEST_F(GeomLayoutsTest, ControlsTreeAndSizeAsDescribed) {
    // The loop keeps the returned vector alive until it ends, so the references in c stay valid
    // through the body.
    for (const GeomLayoutCase& c : geomLayoutCases()) {
        // The same checks run nine times from the same lines; the trace adds the layout's name to
        // a failure and is dropped at the end of each pass.
        SCOPED_TRACE(c.layout.name);
        fptest::expectLayoutAsDescribed(c.layout);
    }
}

// Four pages are left out: there GTK's Tab from the control before an empty choice stops on
// the choice's own button, which the common check does not follow.
TEST_F(GeomLayoutsTest, NavigationFollowsCreationOrder) {
    for (const GeomLayoutCase& c : geomLayoutCases()) {
        // The names must equal those given in geomLayoutCases; if one is changed there only, its
        // page comes back into this check. Five layouts remain: bleed, content, proof color, split
        // and the dialog.
        if (c.layout.name == "rc_geom_main" || c.layout.name == "rc_geom_format" ||
            c.layout.name == "rc_geom_marks" || c.layout.name == "rc_geom_page_sizes")
            continue;
        SCOPED_TRACE(c.layout.name);
        fptest::expectCreationTabOrder(c.layout);
    }
}

TEST_F(GeomLayoutsTest, EachConnectionReachesItsHandlerOnce) {
    for (const GeomLayoutCase& c : geomLayoutCases()) {
        SCOPED_TRACE(c.layout.name);
        // A window is made just to count, because the connection list can be built only from live
        // controls.
        wxWindow* w = c.layout.make(nullptr);
        // Compares the table with the hand-written count before the table is used, so that a table
        // which is too short cannot pass by checking less.
        EXPECT_EQ(c.layout.connections(w).size(), c.connections);
        // Gone before the recorder is set below, so nothing this window does while closing gets
        // into the vector.
        destroyGeomLayout(w);
        std::vector<std::string> calls;
        // Each layout has a vector of its own. The pointer is set before the check makes its
        // window and cleared before the vector leaves scope at the end of the pass.
        g_geomLayoutCalls = &calls;
        fptest::expectConnections(c.layout, calls);
        g_geomLayoutCalls = nullptr;
    }
}

// The layout undoes its connections before its controls go: a page deleted while one of its
// entries has the focus (GTK takes the focus away as the entry goes) calls nothing.
// (Deleting a page's frame instead lets GTK move the focus while the page still stands.)
TEST_F(GeomLayoutsTest, DestroyedWithTheFocusInAnEntryCallsNothing) {
    for (const GeomLayoutCase& c : geomLayoutCases()) {
        SCOPED_TRACE(c.layout.name);
        std::vector<std::string> calls;
        g_geomLayoutCalls = &calls;
        // The dialog has no frame round it that could stay behind, so it goes through the common
        // check; the pages are deleted alone in the other branch.
        if (c.layout.name == "rc_geom_para_edit") {
            fptest::expectQuietDestruction(c.layout, calls);
        } else {
            wxWindow* page = c.layout.make(nullptr);
            // Fetched while the page still exists, since the frame cannot be reached through the
            // page after the delete.
            wxWindow* frame = wxGetTopLevelParent(page);
            // A control can take the focus only in a window that is shown, and the maker leaves
            // the frame hidden.
            frame->Show();
            fptest::pumpWindows();
            std::vector<wxWindow*> entries;
            // Choices and buttons are passed over, as only a control with a focus-loss connection
            // can show a late call. On the main panel the first one found is m_pageFromCtrl, the
            // third line of its table.
            for (const fptest::LayoutConnection& k : c.layout.connections(page))
                if (k.type == wxEVT_KILL_FOCUS)
                    entries.push_back(k.control);
            // Without an entry the test would prove nothing, and front() on an empty vector is
            // undefined.
            ASSERT_FALSE(entries.empty());
            entries.front()->SetFocus();
            // Lets the focus really arrive in the entry; otherwise there would be none to lose
            // when the page goes.
            fptest::pumpWindows();
            // Drops what was recorded while the window was shown and the focus was set, so that
            // only calls made during the deletion are judged.
            calls.clear();
            // Deletes the page directly and leaves the frame standing. The window's destructor
            // takes it out of its parent and its sizer, so the frame can be destroyed on its own
            // afterwards.
            delete page;
            fptest::pumpWindows();
            // gtest evaluates the message only on failure, that is when the vector is not empty,
            // so calls[0] exists whenever it is read.
            EXPECT_TRUE(calls.empty()) << "called while the page went: " << calls[0];
            frame->Destroy();
            fptest::pumpWindows();
        }
        g_geomLayoutCalls = nullptr;
    }
}

TEST_F(GeomLayoutsTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    for (const GeomLayoutCase& c : geomLayoutCases()) {
        SCOPED_TRACE(c.layout.name);
        // Builds its own windows through the case's maker. The recorder is null here, so the
        // handlers merely pass their events on.
        fptest::expectWindowCheck(c.layout);
    }
}

// The main panel is made 130 pixels high and not fitted; the range cell takes the command row's
// free width, so Undo and Apply stand at the right edge whatever the panel's width.
TEST_F(GeomLayoutsTest, TheMainPanelKeepsItsHeightWithTheButtonsAtTheRight) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "geometry main", wxDefaultPosition,
                              wxSize(1000, 300));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Made with the constructor's default arguments, so the 130 pixels measured below come from
    // the layout class and not from a size passed in, as in geomLayoutCases.
    auto* main = new RCGeomMain(frame);
    // Proportion 0 in a vertical box leaves the panel's height alone, although the frame is 300
    // high; wxEXPAND lets only the width follow the frame.
    sizer->Add(main, 0, wxEXPAND);
    frame->SetSizer(sizer);
    // Read before any layout pass; the same value is checked again after both resizes.
    EXPECT_EQ(main->GetSize().y, 130);
    // Two widths show that the distances at the right edge do not depend on the spare width, which
    // differs by 300 between them.
    for (int width : {1000, 1300}) {
        frame->SetSize(wxSize(width, 300));
        // Lays out at once, without waiting for the size event of the frame.
        frame->Layout();
        fptest::pumpWindows();
        // Both rectangles are in the panel's client coordinates, as the buttons are its direct
        // children, so they can be compared with its client width.
        const wxRect apply = main->m_applyButton->GetRect();
        const wxRect undo = main->m_undoButton->GetRect();
        // GetRight is the last pixel inside the rectangle, so 1 is added to get the edge. The sum
        // comes to 5: the button's border of 3 and the 2-pixel spacer that ends the row. In a
        // panel 1000 wide, Apply's last pixel is 994, and 1000 - 995 = 5.
        EXPECT_EQ(main->GetClientSize().x - (apply.GetRight() + 1), 3 + 2 + 3 - 3) << width;
        // Undo's right border of 3 and Apply's left border of 3.
        EXPECT_EQ(apply.x - (undo.GetRight() + 1), 6) << width;
        EXPECT_GT(undo.x, main->m_pageRangeChoice->GetRect().GetRight());
        // A lower limit and not an exact width, as the toolkit may need more room for a number
        // entry.
        EXPECT_GE(main->m_pageFromCtrl->GetSize().x, 36);
        EXPECT_GE(main->m_pageToCtrl->GetSize().x, 36);
        // The choice stays at its best width at either frame width; the spare room lies beside it
        // inside the flexgrid, which has no growable column.
        EXPECT_EQ(main->m_pageRangeChoice->GetSize().x,
                  main->m_pageRangeChoice->GetBestSize().x);
    }
    EXPECT_EQ(main->GetSize().y, 130);
    frame->Destroy();
    fptest::pumpWindows();
}

// The split page keeps the 688 x 347 it is made with, the size its controls needed where it was
// designed; where this toolkit's controls need more it grows to them rather than cut them off.
TEST_F(GeomLayoutsTest, TheSplitPageKeepsItsSize) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "geometry split");
    // Made directly in a frame without a sizer, so the size read below is the one the page gave
    // itself.
    auto* split = new RCGeomSplit(frame, wxID_ANY, wxDefaultPosition, wxSize(688, 347));
    wxSize expected(688, 347);
    // IncTo raises width and height separately and never lowers them. If the controls needed 700 x
    // 300, the expected size would be 700 x 347.
    expected.IncTo(split->GetSizer()->GetMinSize());
    EXPECT_EQ(split->GetSize(), expected);
    // The first and the last of the ten part sizes. The casts give the list one element type.
    // IsShown tells the control's own state, not whether it is on screen, so it holds although the
    // frame has not been shown.
    for (wxWindow* part : {static_cast<wxWindow*>(split->m_partSize1Ctrl),
                           static_cast<wxWindow*>(split->m_partSize10Ctrl)}) {
        EXPECT_TRUE(part->IsShown());
        EXPECT_TRUE(part->IsEnabled());
    }
    // The frame owns the page, so nothing else has to be deleted.
    frame->Destroy();
    fptest::pumpWindows();
}
