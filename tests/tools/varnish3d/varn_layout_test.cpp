// The generated layouts of the varnish 3D viewer, each built without its owner and read back
// against a table written from its description: the side panel (RCVarnish), the export dialog
// (RCDlgExport), the layer page (RCVVContent) and the material page (RCVVLayer) with their
// controls in creation order (class, id, name, placeholder, style), their sizer trees, the
// panes of their splitters, the tab order, and the connections they make and undo.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/layout_check.h"
#include "support/window_check.h"
#include "tools/varnish3d/rc_dlg_export.h"
#include "tools/varnish3d/rc_varnish.h"
#include "tools/varnish3d/rc_vv_content.h"
#include "tools/varnish3d/rc_vv_layer.h"
#include "toolui/toolkit_sizes.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

// Points at the list of the test now running and is null at other times, so a handler that fires
// while a window is only built, shown or destroyed records nothing. The lists are locals of the
// test bodies: whoever sets the pointer has to set it back to null before its list goes out of
// scope.
std::vector<std::string>* g_varnCalls = nullptr;

void varnRecord(const char* name, wxEvent& event) {
    if (g_varnCalls)
        g_varnCalls->push_back(name);
    // Skip lets the event go on to the next handler. For wxEVT_KILL_FOCUS that matters beyond the
    // test, since wx expects the native control to learn of the lost focus too.
    event.Skip();
}

// Overrides the virtual handlers of the layout, so that a connection made by RCVVContent ends in
// varnRecord. The recorded strings are compared with the handler names in the connection lists of
// varnCases, so both have to be changed together.
struct RecContent : RCVVContent {
    explicit RecContent(wxWindow* parent) : RCVVContent(parent) {}
    void OnGridKeyUp(wxKeyEvent& e) override { varnRecord("OnGridKeyUp", e); }
    void OnTextEvent(wxFocusEvent& e) override { varnRecord("OnTextEvent", e); }
};

// Does the same for the material page. OnTextEvent serves the height field as well as the
// description, so a recorded name tells which handler ran but not which control sent the event.
struct RecLayer : RCVVLayer {
    explicit RecLayer(wxWindow* parent) : RCVVLayer(parent) {}
    void OnTextEvent(wxFocusEvent& e) override { varnRecord("OnTextEvent", e); }
    void OnColorChar(wxKeyEvent& e) override { varnRecord("OnColorChar", e); }
    void OnColorKillFocus(wxFocusEvent& e) override { varnRecord("OnColorKillFocus", e); }
};

// A panel layout in a plain frame of its own, as its owners place it.
template <class Panel>
wxWindow* varnPanelInFrame(wxWindow* parent) {
    // A null parent makes the frame a top-level window that nobody else destroys. The tests that
    // pass null therefore end with a Destroy of the panel's top-level parent, which takes the
    // panel with it.
    auto* frame = new wxFrame(parent, wxID_ANY, "layout");
    auto* panel = new Panel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND, 0);
    frame->SetSizerAndFit(sizer);
    // As the viewer's own frame does: fitted to the sizes GTK gives the page's controls.
    MeasureBeforeShowing(frame);
    FollowToolkitSizes(frame);
    // The panel is returned, not the frame, because the row functions cast this pointer to the
    // layout class. The frame is reached again through wxGetTopLevelParent.
    return panel;
}

// The member name is used twice, as text for the row and as the pointer to the live control. A
// renamed member stops compiling here, but the same name inside the tree strings is plain text and
// has to be changed by hand.
#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow { #member, (d)->member, kind, id, name, label, style }

// Lists the splitter alone, since its panes and their controls hang below it and are compared in
// SplitterPanesHoldTheirControls. The cast is unchecked: it holds because the case in varnCases
// pairs this function with a factory that builds an RCVarnish.
std::vector<ControlRow> varnishRows(wxWindow* w) {
    auto* d = static_cast<RCVarnish*>(w);
    return {ROW(d, m_splitter, "wxSplitterWindow", 3800, "splitter", "", wxSP_3DSASH)};
}

// Each line is one sizer item, indented two spaces deeper than the sizer that holds it, with
// proportion, flags and border in the brackets. Here the splitter gets its growth from the
// growable row 0 and column 0 of the grid, not from its proportion of 0, while the 3 pixel spacer
// in row 1 keeps its height.
const char* const kVarnishTree = R"(
flexgrid 2x1 gaps=0/0 growcols=0 growrows=0
  m_splitter (0, wxEXPAND, 5)
  spacer 0x3 (0, 0, 5)
)";

// The ids 5100 and 5101 are wxID_OK and wxID_CANCEL. wxDialog gives buttons with these ids their
// standard handling, such as Escape reaching Cancel, so other ids would change how the dialog
// closes and not only this table.
std::vector<ControlRow> exportRows(wxWindow* w) {
    auto* d = static_cast<RCDlgExport*>(w);
    return {ROW(d, m_labelTemplate, "wxStaticText", -1, "staticText", "Vorlage!", 0),
            ROW(d, m_choiceTemplate, "wxChoice", 3834, "choice", "", 0),
            ROW(d, m_checkOpen, "wxCheckBox", 3835, "check", "In Acrobat oeffnen!", 0),
            ROW(d, m_buttonSave, "wxButton", 5100, "button", "Speichern unter ...!", 0),
            ROW(d, m_buttonCancel, "wxButton", 5101, "button", "Cancel!", 0)};
}

// The spacer with proportion 1 takes the free width of the last row and so pushes both buttons to
// the right edge. In the first row the choice has that part, and the label keeps its own width.
const char* const kExportTree = R"(
vbox
  hbox (0, wxEXPAND|wxTOP|wxBOTTOM|wxLEFT, 5)
    m_labelTemplate (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
    m_choiceTemplate (1, wxALL|wxEXPAND, 5)
  vbox (0, wxEXPAND|wxTOP|wxBOTTOM, 5)
    m_checkOpen (0, wxALL, 5)
  hbox (0, wxEXPAND|wxTOP|wxBOTTOM|wxLEFT, 5)
    spacer 0x0 (1, wxEXPAND, 5)
    m_buttonSave (0, wxALL, 5)
    m_buttonCancel (0, wxALL, 5)
)";

// The rows stand in creation order, which is also the order wx takes for Tab among siblings.
// Moving a row here thus states a different keyboard order, even if the sizer tree stays as it is.
std::vector<ControlRow> contentRows(wxWindow* w) {
    auto* d = static_cast<RCVVContent*>(w);
    return {
        ROW(d, m_gridLayers, "wxGrid", -1, "grid", "", wxBORDER_SIMPLE),
        ROW(d, m_buttonTop, "wxButton", 3802, "button", "", 0),
        ROW(d, m_buttonUp, "wxButton", 3803, "button", "", 0),
        ROW(d, m_buttonDown, "wxButton", 3804, "button", "", 0),
        ROW(d, m_buttonBottom, "wxButton", 3805, "button", "", 0),
        ROW(d, m_buttonColour, "wxButton", 3806, "button", "", 0),
        ROW(d, m_choiceKind, "wxChoice", 3807, "choice", "", 0),
        ROW(d, m_choiceMaterial, "wxChoice", 3808, "choice", "", 0),
        ROW(d, m_labelHeight, "wxStaticText", -1, "staticText", "Hoehe!", 0),
        ROW(d, m_lenHeight, "QVXLenCtrl", 3809, "text", "", 0),
        ROW(d, m_choiceHeightUnit, "wxChoice", 3810, "choice", "", 0),
        ROW(d, m_sliderHeight, "wxSlider", 3811, "slider", "", wxSL_BOTH),
        ROW(d, m_labelSubstrate, "wxStaticText", -1, "staticText", "Material!", 0),
        ROW(d, m_labelGroup, "wxStaticText", -1, "staticText", "Gruppe!", 0),
        ROW(d, m_choiceGroup, "wxChoice", 3812, "choice", "", 0),
        ROW(d, m_labelName, "wxStaticText", -1, "staticText", "Name!", 0),
        ROW(d, m_choiceSubstrate, "wxChoice", 3813, "choice", "", 0),
        ROW(d, m_labelThickness, "wxStaticText", -1, "staticText", "Dicke!", 0),
        ROW(d, m_lenThickness, "QVXLenCtrl", 3814, "text", "", 0),
        ROW(d, m_choiceThicknessUnit, "wxChoice", 3815, "choice", "", 0),
        ROW(d, m_labelFinishing, "wxStaticText", -1, "staticText", "Material-High!", 0),
        ROW(d, m_checkBackground, "wxCheckBox", 3816, "check", "Backing!", 0),
        ROW(d, m_choiceBackground, "wxChoice", 3817, "choice", "", 0),
        ROW(d, m_checkLamination, "wxCheckBox", 3818, "check", "Foreground!", 0),
        ROW(d, m_choiceLamination, "wxChoice", 3819, "choice", "", 0),
        ROW(d, m_labelEnvironment, "wxStaticText", -1, "staticText", "Umgebung!", 0),
        ROW(d, m_labelReflection, "wxStaticText", -1, "staticText", "Reflektionsabbild!", 0),
        ROW(d, m_choiceReflection, "wxChoice", 3820, "choice", "", 0),
        ROW(d, m_buttonBrowse, "wxButton", 3821, "button", "...", 0)};
}

// The flexgrid is filled row by row, so its 26 items are read in pairs, left column first. The
// headings such as m_labelSubstrate are followed by an empty spacer that fills their right-hand
// cell; without it each later control would move one cell and change columns. The 120 pixel spacer
// holds the left column to at least that width.
const char* const kContentTree = R"(
vbox
  hbox (1, wxEXPAND, 5)
    m_gridLayers (1, wxEXPAND|wxTOP|wxBOTTOM, 1)
  vbox (0, wxEXPAND|wxLEFT, 5)
    flexgrid 13x2 gaps=0/0 growcols=1 (0, wxEXPAND, 5)
      hbox (0, wxALIGN_CENTER_VERTICAL|wxTOP|wxBOTTOM|wxLEFT, 5)
        m_buttonTop (0, wxALIGN_CENTER_VERTICAL, 5)
        m_buttonUp (0, wxALIGN_CENTER_VERTICAL, 5)
        m_buttonDown (0, wxALIGN_CENTER_VERTICAL, 5)
        m_buttonBottom (0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 5)
        spacer 0x0 (0, 0, 5)
        m_buttonColour (0, wxALIGN_CENTER_VERTICAL|wxLEFT|wxRIGHT, 5)
      m_choiceKind (0, wxEXPAND|wxALL, 5)
      spacer 120x0 (1, wxEXPAND, 5)
      m_choiceMaterial (0, wxEXPAND|wxALL, 5)
      m_labelHeight (0, wxALIGN_CENTER_VERTICAL|wxTOP|wxLEFT|wxRIGHT, 5)
      hbox (1, wxEXPAND, 5)
        m_lenHeight (0, wxALL, 5)
        m_choiceHeightUnit (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      spacer 0x0 (1, wxEXPAND, 5)
      m_sliderHeight (0, wxEXPAND|wxALIGN_CENTER_VERTICAL|wxALL, 1)
      m_labelSubstrate (0, wxTOP, 10)
      spacer 0x0 (1, wxEXPAND, 5)
      m_labelGroup (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      m_choiceGroup (0, wxEXPAND|wxBOTTOM|wxLEFT|wxRIGHT, 5)
      m_labelName (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      m_choiceSubstrate (0, wxEXPAND|wxALL, 5)
      m_labelThickness (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      hbox (1, wxEXPAND, 5)
        m_lenThickness (0, wxALL, 5)
        m_choiceThicknessUnit (0, wxALL, 5)
      m_labelFinishing (0, wxTOP|wxRIGHT, 8)
      spacer 0x0 (1, wxEXPAND, 5)
      m_checkBackground (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      m_choiceBackground (0, wxEXPAND|wxBOTTOM|wxLEFT|wxRIGHT, 5)
      m_checkLamination (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      m_choiceLamination (0, wxEXPAND|wxALL, 5)
      m_labelEnvironment (0, wxTOP|wxRIGHT, 8)
      spacer 0x0 (1, wxEXPAND, 5)
      m_labelReflection (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      hbox (1, wxEXPAND, 5)
        m_choiceReflection (1, wxALIGN_CENTER_VERTICAL|wxBOTTOM|wxLEFT|wxRIGHT, 5)
        m_buttonBrowse (0, wxALIGN_CENTER_VERTICAL|wxBOTTOM|wxRIGHT, 5)
    spacer 0x5 (0, 0, 5)
)";

// The ids 3823 and 3824 are missing between the splitter and the description because they belong
// to the two lists inside the splitter's panes, which are not direct children of the page. The
// three colour labels have no text in the bare layout.
std::vector<ControlRow> layerRows(wxWindow* w) {
    auto* d = static_cast<RCVVLayer*>(w);
    return {ROW(d, m_splitter, "wxSplitterWindow", 3822, "splitter", "", wxSP_3D),
            ROW(d, m_labelDescription, "wxStaticText", -1, "staticText", "Beschreibung!", 0),
            ROW(d, m_textDescription, "wxTextCtrl", 3825, "text", "", wxTE_MULTILINE),
            ROW(d, m_buttonColour, "wxButton", 3826, "button", "", 0),
            ROW(d, m_labelRed, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentRed, "KVUIPercentCtrl", 3827, "text", "", 0),
            ROW(d, m_labelGreen, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentGreen, "KVUIPercentCtrl", 3828, "text", "", 0),
            ROW(d, m_labelBlue, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentBlue, "KVUIPercentCtrl", 3829, "text", "", 0),
            ROW(d, m_labelHeight, "wxStaticText", -1, "staticText", "Dicke!", 0),
            ROW(d, m_lenHeight, "QVXLenCtrl", 3830, "text", "", 0),
            ROW(d, m_choiceUnit, "wxChoice", 3831, "choice", "", 0),
            ROW(d, m_buttonNew, "wxButton", 3832, "button", "Neu...!", 0),
            ROW(d, m_buttonRemove, "wxButton", 3833, "button", "Loeschen!", 0)};
}

// Of the two inner boxes the first has proportion 1 and the second 0, so extra height goes to the
// splitter and the controls below only move down. The splitter test measures this with 80 pixels.
// The hbox without children is a real item of the layout and has to stay in the text.
const char* const kLayerTree = R"(
vbox
  vbox (1, wxEXPAND|wxLEFT, 5)
    m_splitter (1, wxEXPAND, 5)
  vbox (0, wxEXPAND|wxLEFT, 5)
    m_labelDescription (0, wxRIGHT|wxTOP, 5)
    m_textDescription (0, wxEXPAND|wxALL, 5)
    hbox (0, wxEXPAND, 5)
    flexgrid 2x2 gaps=0/0 (0, wxEXPAND, 5)
      flexgrid 1x2 gaps=0/0 growcols=0 growrows=0 (1, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 growcols=0 growrows=1 (1, wxEXPAND, 5)
          spacer 0x10 (1, 0, 5)
          hbox (1, wxEXPAND, 5)
            m_buttonColour (0, wxEXPAND|wxALL, 5)
            spacer 0x0 (1, wxEXPAND, 5)
      hbox (1, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 (0, wxEXPAND, 5)
          m_labelRed (0, wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL|wxALL, 5)
          m_percentRed (0, wxALIGN_CENTER_VERTICAL|wxLEFT|wxRIGHT|wxBOTTOM, 5)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelGreen (0, wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL|wxALL, 5)
          m_percentGreen (0, wxALIGN_CENTER_VERTICAL|wxLEFT|wxRIGHT|wxBOTTOM, 5)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelBlue (0, wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL|wxALL, 5)
          m_percentBlue (0, wxALIGN_CENTER_VERTICAL|wxLEFT|wxRIGHT|wxBOTTOM, 5)
      hbox (0, wxEXPAND, 5)
        m_labelHeight (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
        spacer 10x0 (1, wxEXPAND, 5)
      hbox (1, wxEXPAND, 5)
        m_lenHeight (0, wxALL, 5)
        m_choiceUnit (0, wxALL, 5)
    hbox (0, wxEXPAND, 5)
      spacer 0x0 (1, wxEXPAND, 5)
      m_buttonNew (0, wxALL, 5)
      m_buttonRemove (0, wxALL, 5)
  spacer 0x5 (0, 0, 5)
)";

// Describes each layout once for all the loops below: a name for the failure trace, a factory, the
// rows and the tree, plus optional members where a layout needs them. The list is built anew on
// each call and holds functions rather than windows, so a case can be used by several tests
// without sharing a window.
std::vector<LayoutCase> varnCases() {
    std::vector<LayoutCase> cases;
    {
        LayoutCase c("rc_varnish", varnPanelInFrame<RCVarnish>, varnishRows, kVarnishTree);
        // The entries are window names, as in the name column of the rows, and not member names.
        // One entry therefore covers each window of that name in the layout.
        c.mayDrawNothing = {"panel", "listCtrl", "notebook"};
        cases.push_back(c);
    }
    {
        // The dialog is a top-level window already, so it is built directly on the parent and not
        // put into a frame by varnPanelInFrame.
        LayoutCase c(
            "rc_dlg_export",
            [](wxWindow* parent) { return new RCDlgExport(parent); }, exportRows, kExportTree);
        c.centred = true;
        c.minWidth = 300;
        // The function is set and returns null, which describes a dialog without a default button.
        c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
        cases.push_back(c);
    }
    {
        // Builds the recording subclass so that the connections below can be observed. contentRows
        // still works on it, because RecContent derives from the RCVVContent it casts to.
        LayoutCase c("rc_vv_content", varnPanelInFrame<RecContent>, contentRows, kContentTree);
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCVVContent*>(w);
            // The grid's key-up is checked on its own: the grid itself consumes the key.
            return std::vector<fptest::LayoutConnection>{
                {d->m_lenHeight, wxEVT_KILL_FOCUS, "OnTextEvent"},
                {d->m_lenThickness, wxEVT_KILL_FOCUS, "OnTextEvent"}};
        };
        c.entries = [](wxWindow* w) {
            auto* d = static_cast<RCVVContent*>(w);
            return std::vector<fptest::EntryWidth>{{d->m_lenHeight, 60}, {d->m_lenThickness, 60}};
        };
        c.mayDrawNothing = {"button", "grid"};
        cases.push_back(c);
    }
    {
        LayoutCase c("rc_vv_layer", varnPanelInFrame<RecLayer>, layerRows, kLayerTree);
        // Left: at 144 dpi the page alone, fitted before GTK gives its fonts their size, shows
        // three rows of its lists (the viewer's own page shows them all, VarnFrameTest).
        if (std::getenv("FP_TEST_DPI"))
            c.leastRows = 3;
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCVVLayer*>(w);
            // The height field first: the check puts the focus into the first entry listed.
            std::vector<fptest::LayoutConnection> out{
                {d->m_lenHeight, wxEVT_KILL_FOCUS, "OnTextEvent"},
                {d->m_textDescription, wxEVT_KILL_FOCUS, "OnTextEvent"}};
            // Each percentage field has two connections, one for typed characters and one for the
            // lost focus. With the two text fields above, that makes 2 + 3 * 2 = 8 entries, and
            // appending them keeps the height field in front.
            for (wxWindow* p : std::initializer_list<wxWindow*>{d->m_percentRed, d->m_percentGreen,
                                                                d->m_percentBlue}) {
                out.push_back({p, wxEVT_CHAR, "OnColorChar"});
                out.push_back({p, wxEVT_KILL_FOCUS, "OnColorKillFocus"});
            }
            return out;
        };
        c.entries = [](wxWindow* w) {
            auto* d = static_cast<RCVVLayer*>(w);
            return std::vector<fptest::EntryWidth>{{d->m_lenHeight, 60}, {d->m_percentRed, 44},
                                                   {d->m_percentGreen, 44},
                                                   {d->m_percentBlue, 44}};
        };
        // The static texts are listed because the labels of the three colour fields are empty in
        // the bare layout.
        c.mayDrawNothing = {"button", "staticText", "listCtrl"};
        cases.push_back(c);
    }
    return cases;
}

class VarnLayoutTest : public ::testing::Test {
protected:
    // The tests below all create real windows, so the need for a window host is stated once here,
    // ahead of each test body.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

TEST_F(VarnLayoutTest, ControlsAndTreesAsDescribed) {
    for (const LayoutCase& c : varnCases()) {
        // The comparison fails inside a shared helper, whose own location is the same for all
        // layouts. The trace adds the name of the case to the message.
        SCOPED_TRACE(c.name);
        fptest::expectLayoutAsDescribed(c);
    }
}

// Looks into the splitters, whose panes are managed by wxSplitterWindow and not by a sizer, so the
// tree texts above end at the splitter itself.
TEST_F(VarnLayoutTest, SplitterPanesHoldTheirControls) {
    auto* side = static_cast<RCVarnish*>(varnPanelInFrame<RCVarnish>(nullptr));
    fptest::expectControls(side->m_splitter,
                           {ROW(side, m_upperPanel, "wxPanel", -1, "panel", "", wxTAB_TRAVERSAL),
                            ROW(side, m_lowerPanel, "wxPanel", -1, "panel", "", wxTAB_TRAVERSAL)});
    EXPECT_EQ(side->m_notebook->GetParent(), side->m_upperPanel);
    fptest::expectControls(side->m_lowerPanel,
                           {ROW(side, m_listMessages, "wxListCtrl", 3801, "listCtrl", "",
                                wxLC_REPORT | wxLC_NO_HEADER)});
    // wxSPLIT_HORIZONTAL means a horizontal sash, with one pane above the other: the notebook's
    // panel on top and the messages below.
    EXPECT_EQ(side->m_splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(side->m_splitter->GetWindow1(), side->m_upperPanel);
    EXPECT_EQ(side->m_splitter->GetMinimumPaneSize(), 30);
    // No rows are handed over, so the helper has no member name to print and writes the control as
    // a question mark. The text still fixes nesting, proportion, flags and border.
    EXPECT_TRUE(fptest::sameTree(fptest::sizerTreeText(side->m_upperPanel->GetSizer(), {}),
                                 "vbox\n  vbox (1, wxEXPAND, 5)\n    ? (1, wxEXPAND|wxRIGHT, 5)\n"));
    EXPECT_TRUE(fptest::sameTree(
        fptest::sizerTreeText(side->m_lowerPanel->GetSizer(), {}),
        "vbox\n  flexgrid 1x1 gaps=0/0 growcols=0 growrows=0 (1, wxEXPAND, 5)\n"
        "    ? (1, wxEXPAND, 0)\n"));
    wxGetTopLevelParent(side)->Destroy();

    // The plain layout class is enough here, since this test looks at panes and sizes and records
    // no handler calls.
    auto* layer = static_cast<RCVVLayer*>(varnPanelInFrame<RCVVLayer>(nullptr));
    EXPECT_EQ(layer->m_splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(layer->m_splitter->GetWindow1(), layer->m_kindPanel);
    EXPECT_EQ(layer->m_splitter->GetWindow2(), layer->m_materialPanel);
    EXPECT_EQ(layer->m_splitter->GetMinimumPaneSize(), 30);
    fptest::expectControls(layer->m_kindPanel,
                           {ROW(layer, m_listKinds, "wxListCtrl", 3823, "listCtrl", "",
                                wxLC_REPORT | wxLC_SINGLE_SEL)});
    fptest::expectControls(layer->m_materialPanel,
                           {ROW(layer, m_listMaterials, "wxListCtrl", 3824, "listCtrl", "",
                                wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_SINGLE_SEL)});
    EXPECT_EQ(layer->m_listKinds->GetMinSize().x, 50);
    EXPECT_EQ(layer->m_textDescription->GetMinSize().y, 45);
    EXPECT_EQ(layer->m_choiceUnit->GetCount(), 0u);
    // The extra height goes to the splitter with the two lists.
    const wxSize before = layer->m_splitter->GetSize();
    const int descriptionY = layer->m_textDescription->GetPosition().y;
    wxTopLevelWindow* top = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(layer));
    ASSERT_TRUE(fptest::showAndSettle(top));
    // The reference sizes are taken after the window has been shown and has settled, because
    // showing it can still change the layout. Only the difference made by the resize below is
    // judged.
    const wxSize shown = layer->m_splitter->GetSize();
    const int shownY = layer->m_textDescription->GetPosition().y;
    // Only the height grows. If the splitter was 200 high with the description at y 210, the two
    // checks below expect 280 and 290: the splitter takes the whole gain and nothing below it is
    // stretched.
    ASSERT_TRUE(fptest::resizeAndSettle(top, top->GetSize().x, top->GetSize().y + 80));
    EXPECT_EQ(layer->m_splitter->GetSize().y, shown.y + 80);
    EXPECT_EQ(layer->m_textDescription->GetPosition().y, shownY + 80);
    (void)before;
    (void)descriptionY;
    top->Destroy();
    // Destroy on a top-level window only queues it for deletion. Pumping the events lets the
    // deletion happen here and not in the middle of the next test.
    fptest::pumpWindows();
}

TEST_F(VarnLayoutTest, NavigationFollowsCreationOrder) {
    for (const LayoutCase& c : varnCases()) {
        // The material page's splitter keeps Tab for its two lists: checked below. The layer
        // page's arrow buttons (20 x 20, no picture yet) take the focus late under GTK, so
        // its order is not judged here.
        if (c.name == "rc_vv_layer" || c.name == "rc_vv_content")
            continue;
        SCOPED_TRACE(c.name);
        fptest::expectCreationTabOrder(c);
    }
    wxWindow* w = varnPanelInFrame<RCVVLayer>(nullptr);
    auto* top = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
    ASSERT_TRUE(fptest::showAndSettle(top));
    // Passes the rows so that focused windows can be reported by member name.
    const std::vector<std::string> order = fptest::tabOrder(top, layerRows(w));
    // The list starts and ends with m_splitter, which makes one full round. An empty string is a
    // step for which no member name was reported; these steps are part of the expected order and
    // cannot be dropped.
    const std::vector<std::string> expected{
        "m_splitter", "",   "m_buttonColour", "m_percentRed", "", "m_percentGreen", "",
        "m_percentBlue", "", "m_lenHeight", "", "m_buttonNew", "", "m_buttonRemove", "m_splitter"};
    EXPECT_EQ(order, expected);
    top->Destroy();
    fptest::pumpWindows();
}

TEST_F(VarnLayoutTest, TheLayerGridsKeyUpReachesItsHandlerOnce) {
    std::vector<std::string> calls;
    g_varnCalls = &calls;
    auto* d = static_cast<RCVVContent*>(varnPanelInFrame<RecContent>(nullptr));
    // The event is built by hand and given to the grid's own handler, which runs it before
    // ProcessEvent returns. Key events do not travel up to the parent window, so the call recorded
    // below must come from a connection on the grid.
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_DOWN;
    up.SetEventObject(d->m_gridLayers);
    d->m_gridLayers->GetEventHandler()->ProcessEvent(up);
    // Compares the whole list, so a handler connected twice fails just like one that was never
    // connected.
    EXPECT_EQ(calls, std::vector<std::string>{"OnGridKeyUp"});
    // The pointer is cleared before the frame goes, so events sent during its destruction are not
    // counted.
    g_varnCalls = nullptr;
    wxGetTopLevelParent(d)->Destroy();
    fptest::pumpWindows();
}

TEST_F(VarnLayoutTest, EntriesReachTheirHandlersOnceAndGoOn) {
    for (const LayoutCase& c : varnCases()) {
        // The export dialog and the side panel list no connections and are passed over; the layer
        // page and the material page remain.
        if (!c.connections)
            continue;
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        g_varnCalls = &calls;
        // The list is handed over directly as well as through g_varnCalls: the recording handlers
        // fill it by way of the pointer while the helper reads it here.
        fptest::expectConnections(c, calls);
        g_varnCalls = nullptr;
    }
}

TEST_F(VarnLayoutTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    for (const LayoutCase& c : varnCases()) {
        SCOPED_TRACE(c.name);
        fptest::expectWindowCheck(c);
    }
}
