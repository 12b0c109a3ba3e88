// The shared dialog layouts of the tool window framework read back against the descriptions they
// were written from: every control in creation order (member, class, id, window name, label,
// style), the sizer tree, the size after construction, keyboard navigation, the handlers the
// layouts connect (reached once, the event passed on, nothing reached once the layout goes),
// and each layout in the window check, also with texts a third longer. The program runs again
// on a 144 dpi screen (FP_TEST_DPI), where the numeric entries widen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/layout_check.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/rc_add_color.h"
#include "toolui/rc_change_color.h"
#include "toolui/rc_im_export.h"
#include "toolui/rc_ima_compression.h"
#include "toolui/rc_imp_cff2.h"
#include "toolui/rc_progress.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

// Points at the list of the running test and is null otherwise, in which case the handlers record
// nothing. It owns nothing, so the test that sets it must clear it before its local list goes out
// of scope.
std::vector<std::string>* g_sharedCalls = nullptr;

// Records each added handler that an event reaches, and lets the event go on.
#define FP_RECORD(handler, Event)                                                                  \
    void handler(Event& event) override {                                                          \
        if (g_sharedCalls)                                                                         \
            g_sharedCalls->push_back(#handler);                                                    \
        event.Skip();                                                                              \
    }

// A recording subclass overrides the handlers of the layout, so an event that the layout connects
// ends up in the override through the virtual call. The recorded text is the handler's name as
// written in the macro and must match the name in the connections of sharedCases.
struct RecChangeColor : RCChangeColor {
    using RCChangeColor::RCChangeColor;
    FP_RECORD(OnChar, wxKeyEvent)
    FP_RECORD(OnKillFocus, wxFocusEvent)
};
// The one handler listed for this layout belongs to the backup path entry; the buttons and check
// boxes have no connection in the case below.
struct RecImExport : RCImExport {
    using RCImExport::RCImExport;
    FP_RECORD(OnBackupPathKillFocus, wxFocusEvent)
};
// Two handlers with different event classes, one for the filter choice and one for leaving the
// quality entry. FP_RECORD takes the event class because an override must repeat the exact
// parameter type.
struct RecImaCompression : RCImaCompression {
    using RCImaCompression::RCImaCompression;
    FP_RECORD(OnFilterChoice, wxCommandEvent)
    FP_RECORD(OnQualityKillFocus, wxFocusEvent)
};
// OnValueKillFocus serves five entries in this layout, so the record alone does not tell which of
// them lost the focus.
struct RecImpCFF2 : RCImpCFF2 {
    using RCImpCFF2::RCImpCFF2;
    FP_RECORD(OnFixedRadio, wxCommandEvent)
    FP_RECORD(OnValueKillFocus, wxFocusEvent)
};

// Writes the member once and uses it twice: as text, which is the name the sizer trees below use
// for the control, and as the pointer to the control itself. A renamed member therefore also needs
// its name changed in the tree text.
#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow { #member, (d)->member, kind, id, name, label, style }

// The rows stand in creation order, which is also the expected order of keyboard navigation, so a
// control created earlier or later in the layout moves its row. The cast is unchecked: the window
// must come from the factory in the same LayoutCase.
std::vector<ControlRow> addColorRows(wxWindow* w) {
    auto* d = static_cast<RCAddColor*>(w);
    return {ROW(d, m_bitmapColor, "wxStaticBitmap", -1, "staticBitmap", "", 0),
            ROW(d, m_choiceColor, "wxChoice", -1, "choice", "", 0),
            ROW(d, m_buttonOK, "wxButton", wxID_OK, "button", "OK?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Cancel?", 0)};
}

// The four component labels are empty after construction, so their rows expect an empty text. The
// name entry and the four percent entries have the consecutive ids 1930 to 1934; -1 is wxID_ANY,
// for controls without an id of their own.
std::vector<ControlRow> changeColorRows(wxWindow* w) {
    auto* d = static_cast<RCChangeColor*>(w);
    return {ROW(d, m_labelName, "wxStaticText", -1, "staticText", "Name?", 0),
            ROW(d, m_textName, "wxTextCtrl", 1930, "text", "", 0),
            ROW(d, m_labelType, "wxStaticText", -1, "staticText", "Typ?", 0),
            ROW(d, m_choiceType, "wxChoice", -1, "choice", "", 0),
            ROW(d, m_labelAlternate, "wxStaticText", -1, "staticText", "Ersatzfarbe?", 0),
            ROW(d, m_bitmapAlternate, "wxStaticBitmap", -1, "staticBitmap", "", 0),
            ROW(d, m_choiceAlternate, "wxChoice", -1, "choice", "", 0),
            ROW(d, m_labelComponent1, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent1, "KVUIPercentCtrl", 1931, "text", "", 0),
            ROW(d, m_labelComponent2, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent2, "KVUIPercentCtrl", 1932, "text", "", 0),
            ROW(d, m_labelComponent3, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent3, "KVUIPercentCtrl", 1933, "text", "", 0),
            ROW(d, m_labelComponent4, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent4, "KVUIPercentCtrl", 1934, "text", "", 0),
            ROW(d, m_buttonOK, "wxButton", wxID_OK, "button", "OK?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Cancel?", 0)};
}

// Ids 1908 to 1921 follow the creation order from the first check box to the export button, with
// the two labels in between left at -1. The path entry is a class of its own but keeps the window
// name of a plain text control.
std::vector<ControlRow> imExportRows(wxWindow* w) {
    auto* d = static_cast<RCImExport*>(w);
    return {ROW(d, m_labelInfo, "wxStaticText", -1, "staticText", "MyLabel", 0),
            ROW(d, m_checkPdfReport, "wxCheckBox", 1908, "check", "PDF Report?", 0),
            ROW(d, m_checkSpotSets, "wxCheckBox", 1909, "check", "Spot Sets?", 0),
            ROW(d, m_checkScreening, "wxCheckBox", 1910, "check", "Screening?", 0),
            ROW(d, m_checkGeometry, "wxCheckBox", 1911, "check", "Geometry?", 0),
            ROW(d, m_checkCoating, "wxCheckBox", 1912, "check", "Lack?", 0),
            ROW(d, m_checkColorTables, "wxCheckBox", 1913, "check", "Farbtabellen?", 0),
            ROW(d, m_checkColorManagement, "wxCheckBox", 1914, "check", "Farbmanagement?", 0),
            ROW(d, m_checkTrapSets, "wxCheckBox", 1915, "check", "Trap Sets?", 0),
            ROW(d, m_checkIccProfiles, "wxCheckBox", 1916, "check", "ICC Profiles?", 0),
            ROW(d, m_labelReplace, "wxStaticText", -1, "staticText",
                "Import: gleichnamige Dateien ersetzen?", 0),
            ROW(d, m_choiceReplace, "wxChoice", 1917, "choice", "", 0),
            ROW(d, m_labelBackup, "wxStaticText", -1, "staticText", "Sicherung?", 0),
            ROW(d, m_pathBackup, "KVUITextPathCtrl", 1918, "text", "", wxTE_RIGHT),
            ROW(d, m_buttonBrowse, "wxButton", 1919, "button", "...", 0),
            ROW(d, m_buttonImport, "wxButton", 1920, "button", "Import?", 0),
            ROW(d, m_buttonExport, "wxButton", 1921, "button", "Export?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Abbrechen?", 0),
            ROW(d, m_labelResult, "wxStaticText", -1, "staticText", "", 0)};
}

// The quality entry has no fixed id here, unlike the percent entries of the two colour layouts, so
// it can be reached through its member but not by a known id.
std::vector<ControlRow> imaCompressionRows(wxWindow* w) {
    auto* d = static_cast<RCImaCompression*>(w);
    return {ROW(d, m_choiceFilter, "wxChoice", -1, "choice", "", 0),
            ROW(d, m_labelQuality, "wxStaticText", -1, "staticText", "Qualitaet?", 0),
            ROW(d, m_percentQuality, "KVUIPercentCtrl", -1, "text", "", 0),
            ROW(d, m_buttonOK, "wxButton", wxID_OK, "button", "OK?", 0),
            ROW(d, m_buttonCancel, "wxButton", wxID_CANCEL, "button", "Cancel?", 0)};
}

// The line width and the four percent entries are right-aligned here, while the percent entries of
// the colour dialog above have style 0. The grid has its class name as its window name as well.
std::vector<ControlRow> impCff2Rows(wxWindow* w) {
    auto* d = static_cast<RCImpCFF2*>(w);
    return {ROW(d, m_labelLineWidth, "wxStaticText", -1, "staticText", "Linienstaerke?", 0),
            ROW(d, m_radioAdoptCff2, "wxRadioButton", -1, "radioButton",
                "CFF2 Daten uebernehmen?", 0),
            ROW(d, m_radioFixed, "wxRadioButton", -1, "radioButton", "Fest?", 0),
            ROW(d, m_valueLineWidth, "KVUIDbleCtrl", 1922, "text", "", wxTE_RIGHT),
            ROW(d, m_choiceUnit, "wxChoice", 1923, "choice", "", 0),
            ROW(d, m_gridMapping, "KVUIGrid", -1, "KVUIGrid", "", wxBORDER_SUNKEN),
            ROW(d, m_bitmapColor, "wxStaticBitmap", -1, "staticBitmap", "", 0),
            ROW(d, m_labelComponent1, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent1, "KVUIPercentCtrl", 1924, "text", "", wxTE_RIGHT),
            ROW(d, m_labelComponent2, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent2, "KVUIPercentCtrl", 1925, "text", "", wxTE_RIGHT),
            ROW(d, m_labelComponent3, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent3, "KVUIPercentCtrl", 1926, "text", "", wxTE_RIGHT),
            ROW(d, m_labelComponent4, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_percentComponent4, "KVUIPercentCtrl", 1927, "text", "", wxTE_RIGHT),
            ROW(d, m_buttonNew, "wxButton", 1928, "button", "Neu?", 0),
            // The placeholder as it stands, nine characters.
            ROW(d, m_buttonDelete, "wxButton", 1929, "button", "L\xc3\x83\xc2\xb6schen?", 0)};
}

// The gauge is the single control, so the dialog has neither a button nor a label to check.
std::vector<ControlRow> progressRows(wxWindow* w) {
    auto* d = static_cast<RCProgress*>(w);
    return {ROW(d, m_gauge, "wxGauge", -1, "gauge", "", wxGA_HORIZONTAL)};
}

// One line stands for one sizer item and its indentation for the nesting. The brackets hold
// proportion, flags and border; spacers give width by height, grids rows by columns. growcols and
// growrows list indices, so growcols=0 means that the first column grows, not that none does.
const char* const kAddColorTree = R"(
vbox
  vbox (1, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      spacer 5x0 (0, wxEXPAND, 5)
      vbox (1, wxEXPAND, 5)
        flexgrid 1x2 gaps=0/0 growcols=0 growrows=0 (1, wxEXPAND, 5)
          hbox (0, wxEXPAND, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            m_bitmapColor (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_choiceColor (0, wxEXPAND|wxALIGN_CENTER_VERTICAL|wxALL, 5)
        spacer 0x4 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_buttonOK (0, wxALL, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          m_buttonCancel (0, wxALL, 5)
      spacer 8x0 (0, wxEXPAND, 5)
    spacer 0x8 (0, wxEXPAND, 5)
)";

// The four component columns look alike but are not: the first grid has four rows for its two
// items, and only the last has a growing column. These differences belong to the description, so
// evening them out in the text or in the layout would break the match.
const char* const kChangeColorTree = R"(
vbox
  vbox (1, wxEXPAND, 5)
    hbox (1, wxEXPAND, 5)
      spacer 5x0 (0, wxEXPAND, 5)
      vbox (1, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          m_labelName (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_textName (1, wxALL|wxEXPAND, 5)
        spacer 0x5 (0, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 growcols=0 (0, wxEXPAND, 5)
          hbox (0, wxEXPAND, 5)
            m_labelType (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
            spacer 0x0 (1, wxEXPAND, 5)
            m_choiceType (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          vbox (0, wxEXPAND, 5)
            hbox (0, wxEXPAND, 5)
              m_labelAlternate (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
              spacer 0x0 (1, wxEXPAND, 5)
              m_bitmapAlternate (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
              m_choiceAlternate (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        hbox (0, wxEXPAND, 5)
          flexgrid 4x1 gaps=0/0 (0, wxEXPAND, 5)
            m_labelComponent1 (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL, 5)
            m_percentComponent1 (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
          spacer 3x0 (1, no flags, 5)
          flexgrid 2x1 gaps=0/0 (0, wxEXPAND, 5)
            m_labelComponent2 (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL, 5)
            m_percentComponent2 (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
          spacer 3x0 (1, no flags, 5)
          flexgrid 2x1 gaps=0/0 (0, wxEXPAND, 5)
            m_labelComponent3 (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL, 5)
            m_percentComponent3 (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
          spacer 3x0 (1, no flags, 5)
          flexgrid 2x1 gaps=0/0 growcols=0 (0, wxEXPAND, 5)
            m_labelComponent4 (0, wxALL|wxALIGN_CENTER_HORIZONTAL|wxALIGN_CENTER_VERTICAL, 5)
            m_percentComponent4 (0, wxALL|wxEXPAND|wxALIGN_CENTER_VERTICAL, 5)
        spacer 0x4 (0, wxEXPAND, 5)
        hbox (0, wxEXPAND, 5)
          spacer 0x0 (1, wxEXPAND, 5)
          m_buttonOK (0, wxALL, 5)
          spacer 10x0 (0, wxEXPAND, 5)
          m_buttonCancel (0, wxALL, 5)
      spacer 8x0 (0, wxEXPAND, 5)
    spacer 0x8 (0, wxEXPAND, 5)
)";

// Items in the grid bag show their cell as row:column in place of a proportion. The check boxes
// fill three rows of four cells, a spacer in front and three boxes behind it, and the columns of
// the boxes grow. Rows 5 and 6, the result line and the bottom space, do not grow.
const char* const kImExportTree = R"(
vbox
  hbox (1, wxEXPAND, 5)
    spacer 10x0 (0, wxEXPAND, 5)
    gridbag gaps=0/0 growcols=0 growrows=0,1,2,3,4 (1, wxEXPAND, 5)
      m_labelInfo (0:0, wxALL, 5)
      flexgrid 3x4 gaps=0/0 growcols=1,2,3 (1:0, wxEXPAND, 5)
        spacer 5x0 (0, wxEXPAND, 5)
        m_checkPdfReport (0, wxALL, 5)
        m_checkSpotSets (0, wxALL, 5)
        m_checkScreening (0, wxALL, 5)
        spacer 5x0 (0, wxEXPAND, 5)
        m_checkGeometry (0, wxALL, 5)
        m_checkCoating (0, wxALL, 5)
        m_checkColorTables (0, wxALL, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_checkColorManagement (0, wxALL, 5)
        m_checkTrapSets (0, wxALL, 5)
        m_checkIccProfiles (0, wxALL, 5)
      hbox (2:0, wxEXPAND, 5)
        m_labelReplace (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        m_choiceReplace (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (3:0, wxEXPAND, 5)
        m_labelBackup (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        m_pathBackup (1, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        m_buttonBrowse (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      hbox (4:0, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_buttonImport (0, wxALL, 5)
        spacer 5x0 (0, wxEXPAND, 5)
        m_buttonExport (0, wxALL, 5)
        spacer 5x0 (0, wxEXPAND, 5)
        m_buttonCancel (0, wxALL, 5)
      m_labelResult (5:0, wxALL|wxEXPAND, 5)
      spacer 0x5 (6:0, wxEXPAND, 5)
)";

// In the upper row the filter choice alone has proportion 1, so extra width goes to it and the
// quality entry keeps its size; ImaCompressionRoomGoesToTheFilterAndEnterPressesOK measures just
// that. In the button row the leading spacer takes the extra width and pushes both buttons to the
// right.
const char* const kImaCompressionTree = R"(
vbox
  hbox (1, wxEXPAND, 5)
    spacer 5x0 (0, wxEXPAND, 5)
    vbox (1, wxEXPAND, 5)
      hbox (0, wxEXPAND, 5)
        m_choiceFilter (1, wxALL|wxEXPAND, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_labelQuality (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        m_percentQuality (0, wxALL, 5)
      spacer 0x5 (0, no flags, 5)
      hbox (1, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_buttonOK (0, wxALL|wxEXPAND, 5)
        spacer 10x0 (0, wxEXPAND, 5)
        m_buttonCancel (0, wxALL|wxEXPAND, 5)
      spacer 0x10 (0, wxEXPAND, 5)
)";

// Borders differ within this layout: 8 at the left edge, 3 around the component labels, 2 around
// their entries and 5 elsewhere in the rows. The grid and the box around it have proportion 1
// between rows of proportion 0, so added height goes to the grid.
const char* const kImpCff2Tree = R"(
vbox
  spacer 0x10 (0, wxEXPAND, 5)
  hbox (1, wxEXPAND, 5)
    vbox (1, wxEXPAND|wxLEFT, 8)
      gridbag gaps=0/0 growcols=0 (0, wxEXPAND, 5)
        m_labelLineWidth (0:0, wxALL, 5)
        hbox (1:0, wxEXPAND, 5)
          m_radioAdoptCff2 (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
        hbox (2:0, wxEXPAND, 5)
          m_radioFixed (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_valueLineWidth (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
          m_choiceUnit (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
      vbox (1, wxEXPAND, 5)
        m_gridMapping (1, wxALL|wxEXPAND, 5)
      hbox (0, wxEXPAND, 5)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          spacer 0x12 (1, wxEXPAND, 5)
          m_bitmapColor (0, wxALL|wxALIGN_CENTER, 5)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelComponent1 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
          m_percentComponent1 (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelComponent2 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
          m_percentComponent2 (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelComponent3 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
          m_percentComponent3 (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
        flexgrid 2x1 gaps=0/0 (1, wxEXPAND, 5)
          m_labelComponent4 (0, wxALL|wxALIGN_CENTER_HORIZONTAL, 3)
          m_percentComponent4 (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
        spacer 3x0 (0, wxEXPAND, 5)
      hbox (0, wxEXPAND, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_buttonNew (0, wxALL, 5)
        spacer 0x0 (1, wxEXPAND, 5)
        m_buttonDelete (0, wxALL, 5)
    spacer 5x0 (0, wxEXPAND, 8)
  spacer 0x5 (0, no flags, 8)
)";

// Borders of 0 throughout let the gauge run up to the edges of the dialog.
const char* const kProgressTree = R"(
vbox
  vbox (0, wxEXPAND, 0)
    m_gauge (1, wxALL|wxEXPAND, 0)
)";

// Builds the descriptions anew on each call and creates no window: a case holds a factory, and
// functions that look up controls in whatever window they are given. The functions take a plain
// wxWindow and cast it down, so factory, rows and lookups in one case must belong to the same
// layout.
std::vector<LayoutCase> sharedCases() {
    std::vector<LayoutCase> cases;
    {
        // The plain class is enough here, as the case lists no connections that would have to be
        // recorded.
        LayoutCase c{"rc_add_color", [](wxWindow* top) { return new RCAddColor(top); },
                     addColorRows, kAddColorTree};
        c.defaultButton = [](wxWindow* w) -> wxWindow* {
            return static_cast<RCAddColor*>(w)->m_buttonOK;
        };
        cases.push_back(c);
    }
    {
        // The factory makes the recording subclass, and the lookups cast to its base
        // RCChangeColor, which is valid for both and gives access to the same members.
        LayoutCase c{"rc_change_color", [](wxWindow* top) { return new RecChangeColor(top); },
                     changeColorRows, kChangeColorTree};
        c.defaultButton = [](wxWindow* w) -> wxWindow* {
            return static_cast<RCChangeColor*>(w)->m_buttonOK;
        };
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCChangeColor*>(w);
            std::vector<fptest::LayoutConnection> out;
            // Four entries with two events each make eight expected connections. Both handlers are
            // shared by the entries, so a connection left out for one of them shows up only
            // because each entry is listed separately.
            for (wxWindow* e : {static_cast<wxWindow*>(d->m_percentComponent1),
                                static_cast<wxWindow*>(d->m_percentComponent2),
                                static_cast<wxWindow*>(d->m_percentComponent3),
                                static_cast<wxWindow*>(d->m_percentComponent4)}) {
                out.push_back({e, wxEVT_CHAR, "OnChar"});
                out.push_back({e, wxEVT_KILL_FOCUS, "OnKillFocus"});
            }
            return out;
        };
        // The four entries have the same expected width, 44, but are listed one by one, since each
        // control is created on its own and could differ.
        c.entries = [](wxWindow* w) {
            auto* d = static_cast<RCChangeColor*>(w);
            return std::vector<fptest::EntryWidth>{{d->m_percentComponent1, 44},
                                                   {d->m_percentComponent2, 44},
                                                   {d->m_percentComponent3, 44},
                                                   {d->m_percentComponent4, 44}};
        };
        cases.push_back(c);
    }
    {
        LayoutCase c{"rc_im_export",
                     [](wxWindow* top) {
                         return new RecImExport(top, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                wxSize(-1, -1),
                                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                     },
                     imExportRows, kImExportTree};
        // Centring and the minimum width are set apart from the size after fitting: the longer
        // label texts may widen the dialog, but 421 is given as its lower bound.
        c.centred = true;
        c.minWidth = 421;
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCImExport*>(w);
            return std::vector<fptest::LayoutConnection>{
                {d->m_pathBackup, wxEVT_KILL_FOCUS, "OnBackupPathKillFocus"}};
        };
        // Returning null states that the layout has no default button, in contrast to the cases
        // that return their OK button. This dialog has Import and Export instead of an OK button.
        c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
        cases.push_back(c);
    }
    {
        LayoutCase c{"rc_ima_compression",
                     [](wxWindow* top) {
                         return new RecImaCompression(top, wxID_ANY, wxEmptyString,
                                                      wxDefaultPosition, wxSize(-1, -1),
                                                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                     },
                     imaCompressionRows, kImaCompressionTree};
        c.centred = true;
        // The choice reports a new selection and the entry reports the loss of focus, so the two
        // connections differ in both control and event type.
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCImaCompression*>(w);
            return std::vector<fptest::LayoutConnection>{
                {d->m_choiceFilter, wxEVT_CHOICE, "OnFilterChoice"},
                {d->m_percentQuality, wxEVT_KILL_FOCUS, "OnQualityKillFocus"}};
        };
        c.entries = [](wxWindow* w) {
            return std::vector<fptest::EntryWidth>{
                {static_cast<RCImaCompression*>(w)->m_percentQuality, 48}};
        };
        c.defaultButton = [](wxWindow* w) -> wxWindow* {
            return static_cast<RCImaCompression*>(w)->m_buttonOK;
        };
        cases.push_back(c);
    }
    {
        LayoutCase c{"rc_imp_cff2",
                     [](wxWindow* top) {
                         return new RecImpCFF2(top, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                               wxSize(-1, -1),
                                               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                     },
                     impCff2Rows, kImpCff2Tree};
        c.centred = true;
        // Of the two radio buttons only the fixed one has a connection listed. With the focus
        // events of the line width and the four percent entries that makes six.
        c.connections = [](wxWindow* w) {
            auto* d = static_cast<RCImpCFF2*>(w);
            std::vector<fptest::LayoutConnection> out{
                {d->m_radioFixed, wxEVT_RADIOBUTTON, "OnFixedRadio"}};
            // The element type is spelled out because the list mixes two control classes, and a
            // bare braced list in a range-for needs a single type.
            for (wxWindow* e : std::initializer_list<wxWindow*>{
                     d->m_valueLineWidth, d->m_percentComponent1, d->m_percentComponent2,
                     d->m_percentComponent3, d->m_percentComponent4})
                out.push_back({e, wxEVT_KILL_FOCUS, "OnValueKillFocus"});
            return out;
        };
        // The line width entry is wider than the percent entries, 65 against 45, so the first row
        // must stay with the first control.
        c.entries = [](wxWindow* w) {
            auto* d = static_cast<RCImpCFF2*>(w);
            return std::vector<fptest::EntryWidth>{{d->m_valueLineWidth, 65},
                                                   {d->m_percentComponent1, 45},
                                                   {d->m_percentComponent2, 45},
                                                   {d->m_percentComponent3, 45},
                                                   {d->m_percentComponent4, 45}};
        };
        c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
        cases.push_back(c);
    }
    {
        LayoutCase c{"rc_progress",
                     [](wxWindow* top) {
                         return new RCProgress(top, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                               wxSize(161, 16), 0);
                     },
                     progressRows, kProgressTree};
        // This layout keeps the size passed to its constructor, 161 by 16, and is not fitted to
        // its contents. The same numbers stand in the factory and in fixedSize and have to be
        // changed together.
        c.fitted = false;
        c.centred = true;
        c.fixedSize = wxSize(161, 16);
        c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
        cases.push_back(c);
    }
    return cases;
}

class SharedLayoutsTest : public ::testing::Test {
protected:
    // The fixture holds no window of its own: a test leaves creation to the factories in the
    // cases, or makes the dialog itself.
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

TEST_F(SharedLayoutsTest, ControlsTreeAndSizeAsDescribed) {
    for (const LayoutCase& c : sharedCases()) {
        // The trace adds the layout's name to a failure reported inside the helper; without it the
        // six cases of the loop could not be told apart.
        SCOPED_TRACE(c.name);
        fptest::expectLayoutAsDescribed(c);
    }
}

TEST_F(SharedLayoutsTest, NavigationFollowsCreationOrder) {
    // The expected order is not written down separately: it follows from the rows of the case, so
    // a reordered row list changes this check as well as the one above.
    for (const LayoutCase& c : sharedCases()) {
        SCOPED_TRACE(c.name);
        fptest::expectCreationTabOrder(c);
    }
}

TEST_F(SharedLayoutsTest, HandlersReachedOnceAndEventsPassOn) {
    std::vector<std::string> calls;
    // The handlers and the helper share one list: an event sent to a control makes the override
    // append its name, and the helper gets the same list to compare. The pointer has to be set
    // before the first event is sent.
    g_sharedCalls = &calls;
    for (const LayoutCase& c : sharedCases()) {
        SCOPED_TRACE(c.name);
        fptest::expectConnections(c, calls);
    }
    // Cleared while the list still exists, because a later event reaching a recording handler
    // would otherwise write to a destroyed vector.
    g_sharedCalls = nullptr;
}

TEST_F(SharedLayoutsTest, DestroyedWithTheFocusInAnEntryCallsNothing) {
    std::vector<std::string> calls;
    // A window being destroyed can still lose the focus, which would reach a kill-focus handler of
    // a half-destroyed layout. The list is connected before the windows are created, so such a
    // call would be recorded.
    g_sharedCalls = &calls;
    for (const LayoutCase& c : sharedCases()) {
        SCOPED_TRACE(c.name);
        fptest::expectQuietDestruction(c, calls);
    }
    g_sharedCalls = nullptr;
}

TEST_F(SharedLayoutsTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    for (const LayoutCase& c : sharedCases()) {
        SCOPED_TRACE(c.name);
        fptest::expectWindowCheck(c);
    }
}

TEST_F(SharedLayoutsTest, ScreenResolutionIsTheOneAskedFor) {
    const char* dpi = std::getenv("FP_TEST_DPI");
    // An empty variable counts as unset and expects 96. A value that is not a number becomes 0
    // through atof, so the comparison fails instead of falling back to the default.
    const double expected = dpi && *dpi ? std::atof(dpi) : 96.0;
    EXPECT_DOUBLE_EQ(DialogWxBasic::GetScreenDPI(), expected);
}

TEST_F(SharedLayoutsTest, ImaCompressionRoomGoesToTheFilterAndEnterPressesOK) {
    auto* d = new RCImaCompression(GetAcrobatFrame(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The layout leaves the choice empty, so its width below comes from the sizer and not from
    // entries.
    EXPECT_EQ(d->m_choiceFilter->GetCount(), 0u);
    ASSERT_TRUE(fptest::showAndSettle(d));
    // The widths are taken after the dialog has been shown and has settled, as the comparison
    // needs the final layout. They serve as the reference for the change in width, so no absolute
    // size is assumed.
    const int filter = d->m_choiceFilter->GetSize().x;
    const int quality = d->m_percentQuality->GetSize().x;
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x + 150, d->GetSize().y));
    EXPECT_EQ(d->m_choiceFilter->GetSize().x, filter + 150);
    EXPECT_EQ(d->m_percentQuality->GetSize().x, quality);
    // The client width is the first x past the right edge, while GetRight gives the last pixel
    // inside a rectangle; the 1 added below brings both to the same measure.
    const int right = d->GetClientSize().x;
    EXPECT_LT(d->m_buttonOK->GetPosition().x, d->m_buttonCancel->GetPosition().x);
    // Cancel ends at the right, only its own 5-pixel border after it.
    EXPECT_EQ(d->m_buttonCancel->GetRect().GetRight() + 1, right - 5);
    // Enter in the dialog presses the default button: GTK's default widget of the window.
    EXPECT_EQ(d->GetDefaultItem(), d->m_buttonOK);
    // GetDefaultItem reports what wxWidgets has stored; this asks GTK itself whether the button's
    // widget is the default one of its window, which is what the Enter key goes by.
    EXPECT_TRUE(gtk_widget_has_default(static_cast<GtkWidget*>(d->m_buttonOK->GetHandle())));
    // The fixture has no teardown for this dialog, so the test destroys it and pumps, and the
    // queued deletion is not left for a later test.
    d->Destroy();
    fptest::pumpWindows();
}
