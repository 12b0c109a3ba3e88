// The PDF/VT record window's layout (RCPDFVT) read back against its description: the 17 controls
// in creation order, the tree, the size the owner passes kept (laid out, neither fitted nor
// centred), the fixed-pitch record list, navigation, the six connections (two key, three focus,
// one key-up) made once and undone before the controls go, where extra room goes, and the window
// check with texts a third longer. The program runs again at 144 dpi.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>

#include <string>
#include <vector>

#include "barcode_editor/rc_pdfvt.h"
#include "support/layout_check.h"
#include "support/window_check.h"
#include "toolui/kvui_number_ctrl.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

std::vector<std::string>* g_pdfvtCalls = nullptr;

struct RecPDFVT : RCPDFVT {
    explicit RecPDFVT(wxWindow* parent)
        : RCPDFVT(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, 375),
                  wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER) {}
    void OnNumberChar(wxKeyEvent& event) override { record("OnNumberChar", event); }
    void OnNumberKillFocus(wxFocusEvent& event) override { record("OnNumberKillFocus", event); }
    void OnRecordListKeyUp(wxKeyEvent& event) override { record("OnRecordListKeyUp", event); }
    void record(const char* name, wxEvent& event) {
        if (g_pdfvtCalls)
            g_pdfvtCalls->push_back(name);
        event.Skip();
    }
};

#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow { #member, (d)->member, kind, id, name, label, style }

std::vector<ControlRow> pdfvtRows(wxWindow* w) {
    auto* d = static_cast<RCPDFVT*>(w);
    return {ROW(d, m_labelNavigate, "wxStaticText", -1, "staticText", "Navigieren?", 0),
            ROW(d, m_labelRecord, "wxStaticText", -1, "staticText", "Datensatz?", 0),
            ROW(d, m_spinRecord, "wxSpinButton", 3900, "wxSpinButton", "", 0),
            ROW(d, m_numberRecord, "KVUIIntCtrl", 3901, "text", "", 0),
            ROW(d, m_labelRecordCount, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_labelPage, "wxStaticText", -1, "staticText", "Seite", 0),
            ROW(d, m_spinPage, "wxSpinButton", 3902, "wxSpinButton", "", 0),
            ROW(d, m_numberPage, "KVUIIntCtrl", 3903, "text", "", 0),
            ROW(d, m_labelPageCount, "wxStaticText", -1, "staticText", "", 0),
            ROW(d, m_lineSeparator, "wxStaticLine", -1, "staticLine", "", wxLI_HORIZONTAL),
            ROW(d, m_labelGenerate, "wxStaticText", -1, "staticText", "Erzeugen?", 0),
            ROW(d, m_numberPages, "KVUIIntCtrl", 3904, "text", "", 0),
            ROW(d, m_labelPages, "wxStaticText", -1, "staticText", "Seiten?", 0),
            ROW(d, m_buttonCreate, "wxButton", 3905, "button", "Erstellen?", 0),
            ROW(d, m_listRecords, "wxListCtrl", -1, "listCtrl", "",
                wxLC_REPORT | wxLC_NO_HEADER | wxLC_NO_SORT_HEADER | wxLC_SINGLE_SEL),
            ROW(d, m_checkAutostart, "wxCheckBox", -1, "check", "Autostart?", 0),
            ROW(d, m_listMessages, "wxListCtrl", 3906, "listCtrl", "",
                wxLC_REPORT | wxLC_NO_HEADER)};
}

const char* const kPDFVTTree = R"(
vbox
  hbox (1, wxEXPAND, 5)
    spacer 5x0 (0, wxEXPAND, 5)
    vbox (1, wxEXPAND, 5)
      spacer 0x4 (0, wxEXPAND, 5)
      hbox (1, wxEXPAND, 5)
        vbox (0, 0, 5)
          m_labelNavigate (0, wxALL, 5)
          hbox (1, wxEXPAND, 5)
            spacer 5x0 (0, wxEXPAND, 5)
            vbox (1, wxEXPAND, 5)
              flexgrid 4x1 gaps=0/0 (0, wxEXPAND, 5)
                m_labelRecord (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
                hbox (1, wxEXPAND, 5)
                  spacer 3x0 (0, wxEXPAND, 5)
                  m_spinRecord (0, wxTOP|wxBOTTOM|wxLEFT|wxEXPAND, 2)
                  m_numberRecord (0, wxTOP|wxBOTTOM|wxRIGHT|wxALIGN_CENTER_VERTICAL, 2)
                  spacer 3x0 (0, wxEXPAND, 5)
                  m_labelRecordCount (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
                  spacer 8x0 (0, wxEXPAND, 5)
                m_labelPage (0, wxALL|wxALIGN_CENTER_VERTICAL, 5)
                hbox (0, wxEXPAND, 3)
                  spacer 3x0 (0, wxEXPAND, 5)
                  m_spinPage (0, wxTOP|wxBOTTOM|wxLEFT|wxEXPAND, 2)
                  m_numberPage (0, wxTOP|wxBOTTOM|wxRIGHT|wxALIGN_CENTER_VERTICAL, 2)
                  spacer 3x0 (0, wxEXPAND, 5)
                  m_labelPageCount (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
                  spacer 8x0 (0, wxEXPAND, 5)
          spacer 0x10 (0, wxEXPAND, 5)
          m_lineSeparator (0, wxALL|wxEXPAND, 5)
          spacer 0x10 (0, wxEXPAND, 5)
          m_labelGenerate (0, wxALL, 5)
          hbox (0, 0, 5)
            spacer 5x0 (0, wxEXPAND, 5)
            vbox (1, wxEXPAND, 5)
              hbox (1, wxEXPAND, 5)
                spacer 3x0 (0, wxEXPAND, 5)
                m_numberPages (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
                spacer 3x0 (0, wxEXPAND, 5)
                m_labelPages (0, wxALL|wxALIGN_CENTER_VERTICAL, 2)
                spacer 8x0 (0, wxEXPAND, 5)
              m_buttonCreate (0, wxALL, 5)
        m_listRecords (1, wxALL|wxEXPAND, 0)
        spacer 5x0 (0, wxEXPAND, 5)
  spacer 0x4 (0, 0, 5)
  hbox (0, wxEXPAND, 5)
    spacer 4x0 (0, wxEXPAND, 5)
    m_checkAutostart (0, wxALL, 1)
    spacer 4x0 (0, wxEXPAND, 5)
  spacer 0x2 (0, wxEXPAND, 5)
  hbox (0, wxEXPAND, 5)
    spacer 4x0 (0, wxEXPAND, 5)
    m_listMessages (1, wxALL|wxEXPAND, 1)
    spacer 4x0 (0, wxEXPAND, 5)
  spacer 0x2 (0, wxEXPAND, 5)
)";

LayoutCase pdfvtCase() {
    LayoutCase c("rc_pdfvt", [](wxWindow* parent) { return new RecPDFVT(parent); }, pdfvtRows,
                 kPDFVTTree);
    c.fitted = false;
    c.fixedSize = wxSize(320, 375);
    c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
    c.connections = [](wxWindow* w) {
        auto* d = static_cast<RCPDFVT*>(w);
        return std::vector<fptest::LayoutConnection>{
            {d->m_numberRecord, wxEVT_CHAR, "OnNumberChar"},
            {d->m_numberRecord, wxEVT_KILL_FOCUS, "OnNumberKillFocus"},
            {d->m_numberPage, wxEVT_CHAR, "OnNumberChar"},
            {d->m_numberPage, wxEVT_KILL_FOCUS, "OnNumberKillFocus"},
            {d->m_numberPages, wxEVT_KILL_FOCUS, "OnNumberKillFocus"},
            {d->m_listRecords, wxEVT_KEY_UP, "OnRecordListKeyUp"}};
    };
    c.entries = [](wxWindow* w) {
        auto* d = static_cast<RCPDFVT*>(w);
        return std::vector<fptest::EntryWidth>{
            {d->m_numberRecord, 48}, {d->m_numberPage, 48}, {d->m_numberPages, 48}};
    };
    // The range labels are empty until the owner fills them.
    c.ownerTexts = [](wxWindow* w) {
        auto* d = static_cast<RCPDFVT*>(w);
        d->m_labelRecordCount->SetLabel("1 - 2500");
        d->m_labelPageCount->SetLabel("1 - 4");
        d->Layout();
    };
    return c;
}

class PDFVTLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

TEST_F(PDFVTLayoutTest, ControlsTreeAndSizeAsDescribed) {
    fptest::expectLayoutAsDescribed(pdfvtCase());
}

TEST_F(PDFVTLayoutTest, NavigationFollowsCreationOrder) {
    fptest::expectCreationTabOrder(pdfvtCase());
}

TEST_F(PDFVTLayoutTest, NumbersAndTheRecordListReachTheirHandlersOnce) {
    std::vector<std::string> calls;
    g_pdfvtCalls = &calls;
    fptest::expectConnections(pdfvtCase(), calls);
    g_pdfvtCalls = nullptr;
}

TEST_F(PDFVTLayoutTest, DestroyedWithTheFocusInANumberCallsNothing) {
    std::vector<std::string> calls;
    g_pdfvtCalls = &calls;
    fptest::expectQuietDestruction(pdfvtCase(), calls);
    g_pdfvtCalls = nullptr;
}

TEST_F(PDFVTLayoutTest, WindowCheckAtTheDefaultSizeAndWithLongerTexts) {
    fptest::expectWindowCheck(pdfvtCase());
}

TEST_F(PDFVTLayoutTest, FixedPitchSingleSelectionRecordListTakesTheExtraRoom) {
    auto* d = new RCPDFVT(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, 375),
                          wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER);
    const wxFont font = d->m_listRecords->GetFont();
    // GTK names the fixed-pitch family (fontconfig's monospace) teletype when it is read back.
    EXPECT_TRUE(font.GetFamily() == wxFONTFAMILY_MODERN ||
                font.GetFamily() == wxFONTFAMILY_TELETYPE);
    EXPECT_TRUE(font.IsFixedWidth());
    EXPECT_EQ(font.GetPointSize(), wxNORMAL_FONT->GetPointSize());
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());
    EXPECT_FALSE(d->m_checkAutostart->GetValue());
    EXPECT_FALSE(d->m_spinRecord->HasFlag(wxSP_WRAP));
    EXPECT_FALSE(d->m_spinRecord->HasFlag(wxSP_ARROW_KEYS));
    ASSERT_TRUE(fptest::showAndSettle(d));
    const wxSize initial = d->GetSize();
    wxSize expected(320, 375);
    expected.IncTo(d->ClientToWindowSize(d->GetSizer()->GetMinSize()));
    EXPECT_EQ(initial, expected);
    // The message list keeps its least height: four rows.
    const int messages = d->m_listMessages->GetMinSize().y;
    EXPECT_GE(messages, 50);
    EXPECT_EQ(d->m_listMessages->GetSize().y, messages);
    // The spin button and its number sit side by side as one control.
    EXPECT_EQ(d->m_spinRecord->GetRect().GetRight() + 1, d->m_numberRecord->GetRect().x);
    const wxSize records = d->m_listRecords->GetSize();
    const int leftColumn = d->m_buttonCreate->GetRect().GetRight();
    ASSERT_TRUE(fptest::resizeAndSettle(d, initial.x + 120, initial.y + 90));
    EXPECT_EQ(d->m_listRecords->GetSize(), wxSize(records.x + 120, records.y + 90));
    EXPECT_EQ(d->m_buttonCreate->GetRect().GetRight(), leftColumn);
    EXPECT_EQ(d->m_listMessages->GetSize().y, messages);
    EXPECT_EQ(d->m_listMessages->GetSize().x, d->GetClientSize().x - 10);
    d->Destroy();
    fptest::pumpWindows();
}
