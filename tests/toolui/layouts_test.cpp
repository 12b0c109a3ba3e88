// The generated layouts of the tool window framework, each against its description: controls
// (class, id, label) in creation order, which is their tab order, the handlers the layouts
// connect, sizes and placement, and every layout in the window check at its default size.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <functional>
#include <string>
#include <vector>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/rc_add_color.h"
#include "toolui/rc_alternate_view.h"
#include "toolui/rc_change_color.h"
#include "toolui/rc_dlg_bkg_color.h"
#include "toolui/rc_dlg_progress.h"
#include "toolui/rc_im_export.h"
#include "toolui/rc_imp_cff2.h"
#include "toolui/rc_progress.h"
#include "toolui/rc_tool_main.h"
#include "view/qvx_percent_ctrl.h"

namespace {

// The most specific class of the layouts' vocabulary a control is.
std::string kindOf(wxWindow* w) {
    // The first cast that fits decides, so a class has to be tested before any class it derives
    // from. An entry derived from wxTextCtrl but tested after it would be reported as
    // "wxTextCtrl". Put a new control class above its bases.
    if (dynamic_cast<KVUIPercentCtrl*>(w))
        return "KVUIPercentCtrl";
    if (dynamic_cast<KVUIDbleCtrl*>(w))
        return "KVUIDbleCtrl";
    if (dynamic_cast<KVUITextPathCtrl*>(w))
        return "KVUITextPathCtrl";
    if (dynamic_cast<KVUIGrid*>(w))
        return "KVUIGrid";
    if (dynamic_cast<wxCheckBox*>(w))
        return "wxCheckBox";
    if (dynamic_cast<wxRadioButton*>(w))
        return "wxRadioButton";
    if (dynamic_cast<QVXPercentCtrl*>(w))
        return "QVXPercentCtrl";
    if (dynamic_cast<wxTextCtrl*>(w))
        return "wxTextCtrl";
    if (dynamic_cast<wxStaticText*>(w))
        return "wxStaticText";
    if (dynamic_cast<wxButton*>(w))
        return "wxButton";
    if (dynamic_cast<wxChoice*>(w))
        return "wxChoice";
    if (dynamic_cast<wxStaticBitmap*>(w))
        return "wxStaticBitmap";
    if (dynamic_cast<wxStaticLine*>(w))
        return "wxStaticLine";
    if (dynamic_cast<wxSlider*>(w))
        return "wxSlider";
    if (dynamic_cast<wxGauge*>(w))
        return "wxGauge";
    if (dynamic_cast<wxListCtrl*>(w))
        return "wxListCtrl";
    if (dynamic_cast<wxToolBar*>(w))
        return "wxToolBar";
    if (dynamic_cast<wxSplitterWindow*>(w))
        return "wxSplitterWindow";
    if (dynamic_cast<wxPanel*>(w))
        return "wxPanel";
    // Reached by a control outside the list, and by a null pointer, for which every cast gives
    // null. The row comparison then shows "other" instead of a misleading base class.
    return "other";
}

// One control as the tests compare it. An id of -1 stands for any negative id, and the label is
// UTF-8.
struct Row {
    std::string kind;
    int id;
    std::string label;
};

// The window's own child controls in creation (and tab) order as rows.
std::vector<Row> rowsOf(wxWindow* parent) {
    std::vector<Row> rows;
    // Dialogs and frames opened over a window are among its children too, so top-level windows are
    // left out. The ids wxWidgets hands out for wxID_ANY are negative and can differ between runs;
    // folding them to -1 lets the expected rows name them.
    for (wxWindow* c : parent->GetChildren())
        if (!c->IsTopLevel())
            rows.push_back(
                {kindOf(c), c->GetId() < 0 ? -1 : c->GetId(), c->GetLabel().utf8_string()});
    return rows;
}

void expectRows(wxWindow* parent, const std::vector<Row>& expected) {
    const std::vector<Row> rows = rowsOf(parent);
    // Guards the indexing below. A failed ASSERT leaves only this function, so the calling test
    // goes on with its other checks.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        // Three separate EXPECTs, so a row that is wrong in several ways shows all its differences
        // in one run.
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].label, expected[i].label);
    }
}

class LayoutsTest : public ::testing::Test {
protected:
    // Runs ahead of each test body of this fixture, and so before the first GetAcrobatFrame() call
    // in it.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }

    // Common settings for checking a bare layout. The check is returned by value, so a caller can
    // change its copy for one window without touching the next.
    static fptest::WindowCheck layoutCheck(const char* name) {
        fptest::WindowCheck check;
        check.name = name;
        // A layout alone still shows the placeholders its owner replaces.
        check.rejectPlaceholders = false;
        return check;
    }
};

// Counts what reaches the added handlers; both let the event go on.
class CountingChangeColor : public RCChangeColor {
public:
    explicit CountingChangeColor(wxWindow* parent) : RCChangeColor(parent) {}
    // The layout connects its events to virtual functions, so overriding is enough to see them;
    // nothing is connected here. Skip() is needed because the entry's own key filter comes after
    // this handler.
    void OnChar(wxKeyEvent& event) override {
        ++chars;
        event.Skip();
    }
    void OnKillFocus(wxFocusEvent& event) override {
        ++focusLosses;
        event.Skip();
    }
    int chars = 0;
    int focusLosses = 0;
};

} // namespace

TEST_F(LayoutsTest, AddColourControlsInTheirOrder) {
    auto* d = new RCAddColor(GetAcrobatFrame());
    expectRows(d, {{"wxStaticBitmap", -1, ""},
                   {"wxChoice", -1, ""},
                   {"wxButton", wxID_OK, "OK?"},
                   {"wxButton", wxID_CANCEL, "Cancel?"}});
    // The layout leaves the list and the swatch empty; filling them is the owner's work.
    EXPECT_EQ(d->m_choiceColor->GetCount(), 0u);
    EXPECT_FALSE(d->m_bitmapColor->GetBitmap().IsOk());
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    // Fitted: the window is exactly the minimum size of its sizer tree.
    EXPECT_EQ(d->GetClientSize(), d->GetSizer()->GetMinSize());
    // Destroy() and not delete: wxWidgets may put off freeing a top-level window until its waiting
    // events have been handled.
    d->Destroy();
}

TEST_F(LayoutsTest, ChangeColourControlsHandlersAndSizes) {
    auto* d = new CountingChangeColor(GetAcrobatFrame());
    expectRows(d, {{"wxStaticText", -1, "Name?"},
                   {"wxTextCtrl", 1930, ""},
                   {"wxStaticText", -1, "Typ?"},
                   {"wxChoice", -1, ""},
                   {"wxStaticText", -1, "Ersatzfarbe?"},
                   {"wxStaticBitmap", -1, ""},
                   {"wxChoice", -1, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1931, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1932, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1933, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1934, ""},
                   {"wxButton", wxID_OK, "OK?"},
                   {"wxButton", wxID_CANCEL, "Cancel?"}});
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    EXPECT_EQ(d->GetClientSize(), d->GetSizer()->GetMinSize());
    // The designer's sizes are lower bounds: the alternate choice is at least 90 wide, an entry
    // at least 44 and wide enough for "-128.0", a component label grows with its text.
    EXPECT_GE(d->m_choiceAlternate->GetMinSize().x, 90);
    EXPECT_GE(d->m_percentComponent1->GetMinSize().x, 44);
    // The fixed 44 does not follow the font. With a larger font the measured text is the stricter
    // bound, so both are checked.
    EXPECT_GE(d->m_percentComponent1->GetMinSize().x,
              d->m_percentComponent1->GetSizeFromText("-128.0").x);
    d->m_labelComponent2->SetLabel("Magenta and more");
    // The text is changed after creation, as an owner would do. The minimum width has to follow
    // it, or the sizer could give the label less room than its text needs.
    EXPECT_GE(d->m_labelComponent2->GetMinSize().x, d->m_labelComponent2->GetBestSize().x);
    EXPECT_GE(d->m_labelComponent3->GetMinSize().x, 30);
    // The four entries send their keys and focus losses to the handlers, which pass them on to
    // the entries' own key filter (a letter is refused, a digit taken).
    KVUIPercentCtrl* entries[] = {d->m_percentComponent1, d->m_percentComponent2,
                                  d->m_percentComponent3, d->m_percentComponent4};
    for (KVUIPercentCtrl* e : entries) {
        // sendChar answers whether the entry took the key: true for the digit, false for the
        // letter.
        EXPECT_TRUE(fptest::sendChar(e, '5'));
        EXPECT_FALSE(fptest::sendChar(e, 'x'));
        fptest::sendKillFocus(e);
    }
    // Four entries with two keys each make 8. The refused letter counts too, as the handler sees a
    // key before the entry's filter does.
    EXPECT_EQ(d->chars, 8);
    EXPECT_EQ(d->focusLosses, 4);
    // The name entry connects nothing.
    fptest::sendChar(d->m_textName, 'a');
    // Still 8: the key sent to the name entry did not reach the handler.
    EXPECT_EQ(d->chars, 8);
    d->Destroy();
}

TEST_F(LayoutsTest, ProgressWindowIsASmallCaptionlessGaugeCentredOverItsParent) {
    wxFrame* parent =
        new wxFrame(GetAcrobatFrame(), wxID_ANY, "parent", wxPoint(100, 100), wxSize(400, 300));
    // Shown before the progress window is made, so that the frame already has its final place when
    // the window is centred over it.
    ASSERT_TRUE(fptest::showAndSettle(parent));
    // Style 0 asks for no caption and no border, so the gauge can take the full 161 pixels of
    // width checked below.
    auto* w =
        new RCProgress(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(161, 16), 0);
    expectRows(w, {{"wxGauge", -1, ""}});
    EXPECT_EQ(w->GetSize(), wxSize(161, 16));
    EXPECT_EQ(w->m_gauge->GetRange(), 100);
    EXPECT_EQ(w->m_gauge->GetValue(), 0);
    EXPECT_EQ(w->m_gauge->GetMinSize().y, 14);
    // Taken from the frame as it really stands, since a window manager may not keep the 100, 100
    // asked for.
    const wxRect frame = parent->GetRect();
    const wxPoint centre(frame.x + frame.width / 2, frame.y + frame.height / 2);
    const wxRect rect = w->GetRect();
    // The one pixel allows for integer halves: a width of 161 has its middle at 80.5, which
    // becomes 80.
    EXPECT_NEAR(rect.x + rect.width / 2, centre.x, 1);
    EXPECT_NEAR(rect.y + rect.height / 2, centre.y, 1);
    ASSERT_TRUE(fptest::showAndSettle(w));
    const fptest::WindowRect g = fptest::rectInTopLevel(w->m_gauge);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.width, 161);
    w->Destroy();
    parent->Destroy();
}

TEST_F(LayoutsTest, ProgressDialogGauge) {
    auto* d = new RCDlgProgress(GetAcrobatFrame());
    expectRows(d, {{"wxGauge", 1000, ""}});
    EXPECT_EQ(d->m_gauge->GetName(), "gauge");
    EXPECT_EQ(d->m_gauge->GetRange(), 100);
    // A lower bound only. At exactly 300 the client area is 316 wide, with 8 pixels added on each
    // side.
    EXPECT_GE(d->m_gauge->GetMinSize().x, 300);
    // An 8-pixel border on all sides.
    EXPECT_EQ(d->GetClientSize().x, d->m_gauge->GetMinSize().x + 16);
    d->Destroy();
}

TEST_F(LayoutsTest, ToolPaletteFrame) {
    auto* d = new RCToolMain(GetAcrobatFrame(), wxID_ANY, "palette", wxDefaultPosition,
                             wxSize(600, 400), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    expectRows(d, {{"wxToolBar", 2000, ""}, {"wxSplitterWindow", -1, ""}});
    EXPECT_TRUE(d->m_toolBar->HasFlag(wxTB_VERTICAL));
    // With this style, command events from the palette's controls stop at the palette and do not
    // travel on to its parent window.
    EXPECT_TRUE(d->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    // expectRows looks at direct children only, so the splitter and each of its panes need a call
    // of their own.
    expectRows(d->m_splitter, {{"wxPanel", -1, ""}, {"wxPanel", -1, ""}});
    expectRows(d->m_upperPane, {{"wxStaticText", -1, "MyLabel"}});
    expectRows(d->m_lowerPane, {{"wxListCtrl", 2001, ""}});
    EXPECT_TRUE(d->m_list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(d->m_list->HasFlag(wxLC_NO_HEADER));
    // A horizontal split puts the panes one above the other, which makes window 1 the upper pane.
    EXPECT_EQ(d->m_splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
    EXPECT_EQ(d->m_splitter->GetWindow1(), d->m_upperPane);
    EXPECT_EQ(d->m_splitter->GetMinimumPaneSize(), 20);
    // With gravity 0 a change in height goes to the lower pane alone, so the list grows and the
    // upper pane keeps its height.
    EXPECT_EQ(d->m_splitter->GetSashGravity(), 0.0);
    // The sash limit and the widths read below mean something only once the window is shown and
    // laid out.
    ASSERT_TRUE(fptest::showAndSettle(d));
    // The sash cannot make either pane smaller than 20 pixels.
    d->m_splitter->SetSashPosition(3);
    EXPECT_GE(d->m_splitter->GetSashPosition(), 20);
    // Enlarging the palette grows the splitter, not the tool bar's column.
    const int barWidth = d->m_toolBar->GetSize().x, splitWidth = d->m_splitter->GetSize().x;
    ASSERT_TRUE(fptest::resizeAndSettle(d, 800, 500));
    EXPECT_EQ(d->m_toolBar->GetSize().x, barWidth);
    // The 200 is the new width of 800 less the 600 the palette was created with. Changing either
    // size changes this figure.
    EXPECT_EQ(d->m_splitter->GetSize().x, splitWidth + 200);
    d->Destroy();
}

TEST_F(LayoutsTest, BackgroundColourControls) {
    auto* d = new RCDlgBkgColor(GetAcrobatFrame());
    // From the density on, each component is a label, a slider with an odd id and an entry with
    // the next id: Cyan has 1303 and 1304. Cancel is created before OK and so comes first in the
    // tab order.
    expectRows(d, {{"wxChoice", 1300, ""},
                   {"wxStaticText", -1, ""},
                   {"wxStaticLine", -1, ""},
                   {"wxStaticText", -1, "Dichte!"},
                   {"wxSlider", 1301, ""},
                   {"QVXPercentCtrl", 1302, ""},
                   {"wxStaticText", -1, "Cyan"},
                   {"wxSlider", 1303, ""},
                   {"QVXPercentCtrl", 1304, ""},
                   {"wxStaticText", -1, "Magenta"},
                   {"wxSlider", 1305, ""},
                   {"QVXPercentCtrl", 1306, ""},
                   {"wxStaticText", -1, "Yellow"},
                   {"wxSlider", 1307, ""},
                   {"QVXPercentCtrl", 1308, ""},
                   {"wxStaticText", -1, "Black"},
                   {"wxSlider", 1309, ""},
                   {"QVXPercentCtrl", 1310, ""},
                   {"wxButton", wxID_CANCEL, "Abbruch!"},
                   {"wxButton", wxID_OK, "Ok!"}});
    for (wxSlider* s : {d->m_sliderDensity, d->m_sliderCyan, d->m_sliderMagenta, d->m_sliderYellow,
                        d->m_sliderBlack}) {
        // All five sliders start in the middle of a 0 to 100 range, before an owner sets real
        // values.
        EXPECT_EQ(s->GetValue(), 50);
        EXPECT_EQ(s->GetMin(), 0);
        EXPECT_EQ(s->GetMax(), 100);
    }
    EXPECT_GE(d->m_choiceColor->GetMinSize().x, 180);
    EXPECT_GE(d->m_sliderYellow->GetMinSize().x, 150);
    EXPECT_GE(d->m_swatch->GetMinSize().x, 40);
    d->Destroy();
}

TEST_F(LayoutsTest, ImportExportControlsAndTheirGrid) {
    auto* d = new RCImExport(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                             wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    expectRows(d, {{"wxStaticText", -1, "MyLabel"},
                   {"wxCheckBox", 1908, "PDF Report?"},
                   {"wxCheckBox", 1909, "Spot Sets?"},
                   {"wxCheckBox", 1910, "Screening?"},
                   {"wxCheckBox", 1911, "Geometry?"},
                   {"wxCheckBox", 1912, "Lack?"},
                   {"wxCheckBox", 1913, "Farbtabellen?"},
                   {"wxCheckBox", 1914, "Farbmanagement?"},
                   {"wxCheckBox", 1915, "Trap Sets?"},
                   {"wxCheckBox", 1916, "ICC Profiles?"},
                   {"wxStaticText", -1, "Import: gleichnamige Dateien ersetzen?"},
                   {"wxChoice", 1917, ""},
                   {"wxStaticText", -1, "Sicherung?"},
                   {"KVUITextPathCtrl", 1918, ""},
                   {"wxButton", 1919, "..."},
                   {"wxButton", 1920, "Import?"},
                   {"wxButton", 1921, "Export?"},
                   {"wxButton", wxID_CANCEL, "Abbrechen?"},
                   {"wxStaticText", -1, ""}});
    // None of Import, Export and Cancel is made the default button.
    EXPECT_EQ(d->GetDefaultItem(), nullptr);
    EXPECT_TRUE(d->m_pathBackup->HasFlag(wxTE_RIGHT));
    EXPECT_FALSE(d->m_checkPdfReport->GetValue());
    EXPECT_GE(d->GetMinSize().x, 421);
    // The check boxes fill three rows of three, after a spacer column.
    auto* bag = dynamic_cast<wxGridBagSizer*>(
        d->GetSizer()->GetItem(size_t(0))->GetSizer()->GetItem(size_t(1))->GetSizer());
    // The sizers are found by position, so wrapping the layout in another sizer breaks this
    // lookup; the test stops here if the cast fails. The index is written size_t(0) because a bare
    // 0 would also fit the overloads of GetItem that take a pointer.
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->GetItemPosition(d->m_labelInfo), wxGBPosition(0, 0));
    auto* boxes = dynamic_cast<wxFlexGridSizer*>(bag->FindItemAtPosition(wxGBPosition(1, 0))
                                                     ->GetSizer());
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->GetRows(), 3);
    EXPECT_EQ(boxes->GetCols(), 4);
    // The index is row times 4 plus column, with column 0 holding the spacers. PDF Report is row
    // 0, column 1, so 1; Geometry, the fourth box, is 1 * 4 + 1 = 5; ICC Profiles is 2 * 4 + 3 =
    // 11.
    EXPECT_EQ(boxes->GetItem(size_t(1))->GetWindow(), d->m_checkPdfReport);
    EXPECT_EQ(boxes->GetItem(size_t(5))->GetWindow(), d->m_checkGeometry);
    EXPECT_EQ(boxes->GetItem(size_t(11))->GetWindow(), d->m_checkIccProfiles);
    // Extra height goes to row 4; row 5 keeps its own height.
    EXPECT_TRUE(bag->IsRowGrowable(4));
    EXPECT_FALSE(bag->IsRowGrowable(5));
    // Import, Export and Cancel stay at the right end of the bottom row when it widens.
    ASSERT_TRUE(fptest::showAndSettle(d));
    ASSERT_TRUE(fptest::resizeAndSettle(d, 700, d->GetSize().y + 100));
    const int right = d->GetClientSize().x;
    // The right edge of Cancel has to stay within 30 pixels of the client area's edge, which
    // leaves room for borders.
    EXPECT_GT(d->m_buttonCancel->GetPosition().x + d->m_buttonCancel->GetSize().x, right - 30);
    EXPECT_LT(d->m_buttonImport->GetPosition().x, d->m_buttonExport->GetPosition().x);
    EXPECT_GT(d->m_pathBackup->GetSize().x, 200); // the path entry takes the width
    d->Destroy();
}

TEST_F(LayoutsTest, CFF2ImportControlsGridAndHandlers) {
    // Overrides the layout's virtual handlers to count calls. Both pass the event on, so a count
    // also shows whether it comes back a second time through another connection.
    struct Counting : RCImpCFF2 {
        explicit Counting(wxWindow* parent) : RCImpCFF2(parent) {}
        void OnFixedRadio(wxCommandEvent& event) override {
            ++radios;
            event.Skip();
        }
        void OnValueKillFocus(wxFocusEvent& event) override {
            ++focusLosses;
            event.Skip();
        }
        int radios = 0, focusLosses = 0;
    };
    auto* d = new Counting(GetAcrobatFrame());
    expectRows(d, {{"wxStaticText", -1, "Linienstaerke?"},
                   {"wxRadioButton", -1, "CFF2 Daten uebernehmen?"},
                   {"wxRadioButton", -1, "Fest?"},
                   {"KVUIDbleCtrl", 1922, ""},
                   {"wxChoice", 1923, ""},
                   {"KVUIGrid", -1, ""},
                   {"wxStaticBitmap", -1, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1924, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1925, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1926, ""},
                   {"wxStaticText", -1, ""},
                   {"KVUIPercentCtrl", 1927, ""},
                   {"wxButton", 1928, "Neu?"},
                   {"wxButton", 1929, "L\xc3\x83\xc2\xb6schen?"}});
    EXPECT_EQ(wxString::FromUTF8("L\xc3\x83\xc2\xb6schen?").length(), 9u);
    // Only rules out both buttons being on at once; it does not fix which one is chosen at the
    // start.
    EXPECT_FALSE(d->m_radioAdoptCff2->GetValue() && d->m_radioFixed->GetValue());
    // Held as the base class wxGrid, as the settings read below belong to that class.
    wxGrid* g = d->m_gridMapping;
    EXPECT_EQ(g->GetName(), "KVUIGrid");
    EXPECT_EQ(g->GetNumberRows(), 4);
    EXPECT_EQ(g->GetNumberCols(), 3);
    // A label width of 0 hides the row labels, while the column headings keep 18 pixels.
    EXPECT_EQ(g->GetRowLabelSize(), 0);
    EXPECT_EQ(g->GetColLabelSize(), 18);
    EXPECT_FALSE(g->GridLinesEnabled());
    EXPECT_FALSE(g->CanDragColMove());
    // Columns can be resized but not moved, and rows cannot be resized.
    EXPECT_TRUE(g->CanDragColSize(2));
    EXPECT_FALSE(g->CanDragRowSize(0));
    EXPECT_EQ(g->GetColSize(2), 120);
    EXPECT_TRUE(d->m_valueLineWidth->HasFlag(wxTE_RIGHT));
    // Extra height goes to the grid, extra width to the grid and the component row.
    ASSERT_TRUE(fptest::showAndSettle(d));
    // Measured after showing, so the differences below come from the resize alone and not from the
    // first layout.
    const wxSize gridBefore = g->GetSize();
    const int entryBefore = d->m_percentComponent4->GetPosition().x;
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x + 200, d->GetSize().y + 150));
    // 150 pixels are added in height and 200 in width. The bounds of 140 and 190 leave 10 for
    // rounding and for what neighbouring controls take.
    EXPECT_GE(g->GetSize().y, gridBefore.y + 140);
    EXPECT_GE(g->GetSize().x, gridBefore.x + 190);
    // The fourth entry moves by more than half of the added width, so the component row spreads
    // out instead of staying at the left.
    EXPECT_GT(d->m_percentComponent4->GetPosition().x, entryBefore + 100);
    EXPECT_GT(d->m_buttonDelete->GetPosition().x + d->m_buttonDelete->GetSize().x,
              d->GetClientSize().x - 30);
    // The fixed button and the five numeric entries reach the handlers once each.
    wxCommandEvent radio(wxEVT_RADIOBUTTON, d->m_radioFixed->GetId());
    // An event built by hand has no source object, so it is set here to look like one from the
    // button itself.
    radio.SetEventObject(d->m_radioFixed);
    d->m_radioFixed->ProcessWindowEvent(radio);
    EXPECT_EQ(d->radios, 1);
    // The list type is written out because the entries are of different classes, from which no
    // common element type could be deduced.
    for (wxWindow* e : std::initializer_list<wxWindow*>{
             d->m_valueLineWidth, d->m_percentComponent1, d->m_percentComponent2,
             d->m_percentComponent3, d->m_percentComponent4})
        fptest::sendKillFocus(e);
    EXPECT_EQ(d->focusLosses, 5);
    d->Destroy();
}

TEST_F(LayoutsTest, AlternateViewControlsAndTheDefaultButton) {
    struct Counting : RCAlternateView {
        explicit Counting(wxWindow* parent)
            : RCAlternateView(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {}
        // Keeps the ids instead of a count, so the check below can tell which controls reported
        // and in which order.
        void OnKillFocus(wxFocusEvent& event) override {
            ids.push_back(event.GetId());
            event.Skip();
        }
        std::vector<int> ids;
    };
    auto* d = new Counting(GetAcrobatFrame());
    expectRows(d, {{"wxStaticText", -1, "num alternate colors exist?"},
                   {"wxStaticText", -1, "Images?"},
                   {"wxCheckBox", 3600, "Calculate?"},
                   {"wxCheckBox", 3601, "Remove?"},
                   {"wxStaticText", -1, "Subsample on"},
                   {"KVUIDbleCtrl", 3602, ""},
                   {"wxStaticText", -1, "... if more?"},
                   {"KVUIDbleCtrl", 3603, ""},
                   {"wxChoice", 3604, ""},
                   {"wxButton", 5100, "Okay?"},
                   {"wxButton", 5101, "Abbrechen?"}});
    EXPECT_EQ(d->GetName(), "dialog");
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    EXPECT_EQ(d->m_choiceUnit->GetCount(), 0u);
    EXPECT_GE(d->m_labelSubsample->GetMinSize().x, 110);
    EXPECT_GE(d->m_valueResolution->GetMinSize().x, 42);
    // With a default size of -1 the dialog is fitted, so its client area is no larger than its
    // sizer needs.
    EXPECT_EQ(d->GetClientSize(), d->GetSizer()->GetMinSize());
    fptest::sendKillFocus(d->m_valueResolution);
    fptest::sendKillFocus(d->m_valueThreshold);
    fptest::sendKillFocus(d->m_choiceUnit);
    // Three focus losses were sent but only the two number entries are connected; the unit choice,
    // 3604, must be absent.
    EXPECT_EQ(d->ids, (std::vector<int>{3602, 3603}));
    d->Destroy();
}

TEST_F(LayoutsTest, EveryLayoutPassesTheWindowCheckAtItsDefaultSize) {
    struct Case {
        const char* name;
        // A function and not a finished window: each layout is then made only when its turn comes.
        // The return type wxWindow* lets lambdas for different classes share one table.
        std::function<wxWindow*()> make;
        // Whether the check also resizes the window. It is off for the two progress windows and
        // for the alternate view, which is created here without a resize border.
        bool resize;
    };
    const Case cases[] = {
        {"rc_add_color", [] { return new RCAddColor(GetAcrobatFrame()); }, true},
        {"rc_change_color", [] { return new RCChangeColor(GetAcrobatFrame()); }, true},
        {"rc_dlg_progress", [] { return new RCDlgProgress(GetAcrobatFrame()); }, false},
        {"rc_progress",
         [] {
             return new RCProgress(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxSize(161, 16), 0);
         },
         false},
        {"rc_dlg_bkg_color", [] { return new RCDlgBkgColor(GetAcrobatFrame()); }, true},
        {"rc_im_export", [] { return new RCImExport(GetAcrobatFrame()); }, true},
        {"rc_imp_cff2", [] { return new RCImpCFF2(GetAcrobatFrame()); }, true},
        {"rc_alternate_view",
         [] {
             return new RCAlternateView(GetAcrobatFrame(), wxID_ANY, wxEmptyString,
                                        wxDefaultPosition, wxSize(-1, -1),
                                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new check for every row, so one layout's resize setting cannot carry over to the next.
        fptest::WindowCheck check = layoutCheck(c.name);
        check.resize = c.resize;
        check.longerTexts = false; // placeholders only: the owners' texts are checked with them
        const fptest::WindowCheckReport report = fptest::checkWindow(c.make, check);
        EXPECT_TRUE(report.ok()) << report.text();
        // A report that looked at no controls could have nothing to complain about, so the count
        // makes sure that something was really checked.
        EXPECT_GT(report.controls, 0);
    }
}
