// The spot-colour tool's generated layouts as their pages show them: each page's controls in
// child order (which is the tab order), with their exact classes, ids, texts and tooltips of the
// program's text table, and the fonts and entries the pages give them. The tool panel's notebook
// holds its four pages in order under their titles.
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/spot/dlg_spot.h"
#include "tools/spot/dlg_spot_testchart.h"
#include "tools/spot/pnl_spot_analyze.h"
#include "tools/spot/pnl_spot_color.h"
#include "tools/spot/pnl_spot_prefs.h"
#include "tools/spot/pnl_spot_table.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/layout_support.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A control's class: exactly this toolkit or program class, which the generated layouts may
// wrap in their minimum-size holder and nothing else.
struct LayoutClass {
    // The class's own type_info. A row matches on equality with this one or with the holder's
    // below, so a control of a class merely derived from the named one fails. type_info objects
    // last as long as the program, which makes the plain pointers here sound to copy and keep.
    const std::type_info* type;
    const std::type_info* sized;
};

// Gives a table row both accepted types at once: cls<wxButton>() holds the type_info of wxButton
// and of LayoutSized<wxButton>. A plain typeid of one class would reject the wrapped control.
template <class W>
LayoutClass cls() {
    return {&typeid(W), &typeid(LayoutSized<W>)};
}

// One control of a layout: its window, class, id (wxID_ANY where any id will do), and the
// text-table keys of its text and tooltip (null: none is set from the table).
struct LayoutControl {
    // Not owned: the page or dialog under test deletes its children, so a table may be used only
    // while that parent lives.
    wxWindow* window;
    LayoutClass type;
    int id;
    // A null key skips the check and does not demand an empty text. Controls with a fixed caption
    // such as "..." therefore have null here and are compared separately in their test.
    const char* label;
    const char* tip;
};

// Turns a type into a readable name for traces and failure messages only; no comparison depends on
// it.
std::string layoutTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the holder must release it with std::free
    // and not with delete.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // On a failed demangling the raw name is used. The returned string copies the characters
    // before the buffer is released.
    return status == 0 && name ? name.get() : type.name();
}

// Gives the expected text for a key and fails the test if the table lacks it. The table is taken
// to hand back the key itself for an unknown entry. Without this check a control showing the bare
// key would equal the expected text, and the missing entry would go unnoticed.
std::string layoutText(const char* key) {
    const std::string text = AppText(key);
    // A non-fatal check, so the comparison that asked for the text still runs and reports its own
    // result.
    EXPECT_NE(text, key) << "the text table has no " << key;
    return text;
}

// The table's controls are the parent's children in this order, and no other child takes the
// focus, so tabbing walks them as listed.
void expectLayout(wxWindow* parent, const std::vector<LayoutControl>& table) {
    // The listed windows in the parent's own child order. Building it from the children and not
    // from the table is what lets the loop further down detect a control created out of turn.
    std::vector<wxWindow*> order;
    // Only direct children are walked; windows inside a control, such as the parts of a grid, are
    // not looked at.
    for (wxWindow* child : parent->GetChildren()) {
        // A child counts as listed if some row holds its pointer. Others, such as a decorative
        // window, are tolerated as long as they refuse the focus, since one that took it would add
        // an extra stop when tabbing.
        bool listed = false;
        for (const LayoutControl& c : table)
            listed = listed || c.window == child;
        if (listed)
            order.push_back(child);
        else
            EXPECT_FALSE(child->AcceptsFocus())
                << layoutTypeName(typeid(*child)) << " takes the focus but is not listed";
    }
    // Each listed child is added once, so a null window, a window of another parent or a window
    // listed twice leaves this list shorter than the table. The check has to be fatal because the
    // loop indexes both by the same i. It ends only this function; the calling test goes on.
    ASSERT_EQ(order.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const LayoutControl& c = table[i];
        // Counts from one, so the third row of a table is reported as "control 3" with its class
        // name.
        SCOPED_TRACE("control " + std::to_string(i + 1) + " " + layoutTypeName(*c.type.type));
        ASSERT_NE(c.window, nullptr);
        EXPECT_EQ(order[i], c.window);
        // Taken through the dereferenced pointer, typeid gives the window's run-time class;
        // applied to the pointer it would give just wxWindow*.
        const std::type_info& actual = typeid(*c.window);
        EXPECT_TRUE(actual == *c.type.type || actual == *c.type.sized) << layoutTypeName(actual);
        // wxWidgets replaces wxID_ANY with a generated id when the window is made, so comparing
        // against wxID_ANY itself would fail for such a control.
        if (c.id != wxID_ANY) {
            EXPECT_EQ(c.window->GetId(), c.id);
        }
        if (c.label) {
            EXPECT_EQ(c.window->GetLabel().utf8_string(), layoutText(c.label));
        }
        if (c.tip) {
            EXPECT_EQ(c.window->GetToolTipText().utf8_string(), layoutText(c.tip));
        }
    }
}

// Reads the entries from index 0 upwards, so one comparison with an expected list covers their
// number, texts and order together.
std::vector<std::string> choiceEntries(const wxChoice* choice) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        out.push_back(choice->GetString(i).utf8_string());
    return out;
}

// Asks for exactly the bold weight; a semi-bold or extra-bold font does not count.
bool isBold(const wxWindow* w) {
    return w->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
}

// The program's texts over a user-data folder of the test's own; no document is needed to
// build the pages.
class LayoutSetup {
public:
    // Members are built in the order of their declaration, whatever is written here: the user-data
    // folder, then the environment, then the model. All three exist before the texts and settings
    // are loaded in the body.
    LayoutSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        // Has to come before a page is built or a text is looked up, since the expected labels,
        // tooltips and titles are read from this table.
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
    }
    // The body of a destructor runs before the members go, so the settings are written while the
    // test's user-data folder still exists.
    ~LayoutSetup() { WriteSettings(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    SpotData model;
};

} // namespace

// Checks the bare generated layout first and then the finished panel, which adds the pages to the
// notebook.
TEST(SpotLayouts, TheToolPanelHoldsTheNotebookWithTheFourPagesInOrder) {
    WINDOWTEST_NEED_HOST();
    LayoutSetup s;
    {
        // Made on the stack in its own block, so this layout is gone from the frame before the
        // full panel is built.
        RCSpotMain layout(GetAcrobatFrame());
        expectLayout(&layout,
                     {{layout.m_notebook, cls<wxAuiNotebook>(), wxID_ANY, nullptr, nullptr}});
        // The mask must give zero, so not one bit of the default style may be set. That default
        // includes moving, splitting and closing tabs, any of which would let the user upset the
        // fixed page order.
        EXPECT_EQ(layout.m_notebook->GetWindowStyleFlag() & wxAUI_NB_DEFAULT_STYLE, 0);
        EXPECT_TRUE(layout.HasFlag(wxTAB_TRAVERSAL));
    }
    // The panel receives this object's address, so it is declared ahead of the dialog and outlives
    // it.
    ToolRunContext run{GetStringTable()};
    // On the heap because Destroy() deletes it; a dialog on the stack would be deleted twice.
    auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Spot Colours");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(sizer);
    auto* panel = new DlgSpot(&run, dialog, sizer);
    wxAuiNotebook* book = panel->m_notebook;
    // Fatal, because the loop below asks the notebook for indices 0 to 3.
    ASSERT_EQ(book->GetPageCount(), 4u);
    struct Page {
        wxWindow* page;
        LayoutClass type;
        const char* title;
    };
    // The position in this array is the expected notebook index: the analysis page, second here,
    // must be page 1.
    const Page pages[] = {
        {panel->inkListPage(), cls<PnlSpotColor>(), "IDS_STAT_SPOT_COL"},
        {panel->analysisPage(), cls<PnlSpotAnalyze>(), "IDS_STAT_ANALYZE"},
        {panel->prefsPage(), cls<PnlSpotPrefs>(), "IDS_STAT_DEFAULT"},
        {panel->tablesPage(), cls<PnlSpotTable>(), "IDS_CMM_ColTabTitle"},
    };
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i].title);
        ASSERT_NE(pages[i].page, nullptr);
        EXPECT_EQ(book->GetPage(i), pages[i].page);
        // Stricter than the layout tables: the page must be the class itself, and the minimum-size
        // holder is not accepted.
        EXPECT_TRUE(typeid(*book->GetPage(i)) == *pages[i].type.type);
        EXPECT_EQ(book->GetPageText(i).utf8_string(), layoutText(pages[i].title));
    }
    // The ink list is current when the panel is first shown.
    EXPECT_EQ(book->GetSelection(), DlgSpot::kInkListPage);
    // Destroy() on a dialog only queues the deletion. Pumping the events carries it out now, while
    // the run context and the setup that the panel uses still exist.
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(SpotLayouts, TheColourTablesPageHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    LayoutSetup s;
    // Declared after the setup, so it is deleted first and the model it points to outlives it.
    auto page = std::make_unique<PnlSpotTable>(GetAcrobatFrame(), &s.model);
    PnlSpotTable& p = *page;
    // The fixed ids run from 3560 to 3572 in tab order, with the two labels taking any id. Bitmap
    // buttons have no text row, so the tooltip is what identifies them to the user and is checked
    // instead.
    expectLayout(
        &p, {
                {p.m_gridTables, cls<KVUIGrid>(), 3560, nullptr, nullptr},
                {p.m_lblProcess, cls<wxStaticText>(), wxID_ANY, "IDS_CMM_PROCESS",
                 "IDS_CTabPnl_Process_Tip"},
                {p.m_choiceProcess, cls<wxChoice>(), 3561, nullptr, nullptr},
                {p.m_btnTop, cls<wxBitmapButton>(), 3562, nullptr, "IDS_CTabPnl_Top_Tip"},
                {p.m_btnUp, cls<wxBitmapButton>(), 3563, nullptr, "IDS_CTabPnl_Up_Tip"},
                {p.m_btnDown, cls<wxBitmapButton>(), 3564, nullptr, "IDS_CTabPnl_Down_Tip"},
                {p.m_btnBottom, cls<wxBitmapButton>(), 3565, nullptr, "IDS_CTabPnl_Bott_Tip"},
                {p.m_btnNew, cls<wxButton>(), 3566, "IDS_BUTT_NEW_PT", "IDS_CTabPnl_New_Tip"},
                {p.m_btnDelete, cls<wxButton>(), 3567, "IDS_BUTT_DELETE", "IDS_CTabPnl_Remove_Tip"},
                {p.m_lblOutput, cls<wxStaticText>(), wxID_ANY, "IDS_CMM_OUTPUT",
                 "IDS_CTabPnl_Output_Tip"},
                {p.m_choiceOutput, cls<wxChoice>(), 3568, nullptr, nullptr},
                {p.m_btnChart, cls<wxBitmapButton>(), 3569, nullptr, "IDS_Spot_TCCreate"},
                {p.m_btnRefresh, cls<wxBitmapButton>(), 3570, nullptr, "IDS_Spot_MDSRefresh"},
                {p.m_btnCopy, cls<wxButton>(), 3571, "IDS_BUTT_COPY", "IDS_CTabPnl_Copy_Tip"},
                {p.m_btnEdit, cls<wxButton>(), 3572, "IDS_BUTT_EDIT", "IDS_CTabPnl_Edit_Tip"},
            });
    EXPECT_EQ(p.m_gridTables->GetName(), "KVUIGrid");
    EXPECT_TRUE(p.m_gridTables->HasFlag(wxSUNKEN_BORDER));
    // Fatal, since the loop below reads the headings of columns 0 to 3.
    ASSERT_EQ(p.m_gridTables->GetNumberCols(), 4);
    const char* const columns[4] = {"IDS_CMM_CTAB_DESC", "IDS_CMM_USED", "IDS_CMM_ColorSpaces",
                                    "IDS_CMM_ENTRIES"};
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(p.m_gridTables->GetColLabelValue(col).utf8_string(), layoutText(columns[col]));
    // A width of zero means the grid shows no row-number column.
    EXPECT_EQ(p.m_gridTables->GetRowLabelSize(), 0);
    // Until the page is first entered both choices offer the six-colour set and Lab.
    const std::vector<std::string> entries = {"Multicolor-6", layoutText("IDS_CMM_UsesLab")};
    EXPECT_EQ(choiceEntries(p.m_choiceProcess), entries);
    EXPECT_EQ(choiceEntries(p.m_choiceOutput), entries);
}

// The count in the name is held by the size check in expectLayout: the table has 33 rows, so an
// added control that takes the focus, or a removed one, fails.
TEST(SpotLayouts, TheDefaultsPageHoldsItsThirtyThreeControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    LayoutSetup s;
    auto page = std::make_unique<PnlSpotPrefs>(GetAcrobatFrame(), &s.model);
    PnlSpotPrefs& p = *page;
    const LayoutClass text = cls<wxStaticText>();
    const LayoutClass check = cls<wxCheckBox>();
    expectLayout(
        &p,
        {
            {p.m_lblTables, text, wxID_ANY, "IDS_CMM_ColTabTitle", nullptr},
            {p.m_chkServer, check, 3551, "IDS_SPOT_PREF_USE_MDS", nullptr},
            {p.m_txtServer, cls<KVUITextPathCtrl>(), wxID_ANY, nullptr, nullptr},
            {p.m_lblFolder, text, wxID_ANY, "IDS_STAT_FOLDER", "IDS_SPOT_PREF_PATH"},
            {p.m_txtFolder, cls<KVUITextPathCtrl>(), 3552, nullptr, nullptr},
            {p.m_btnFolder, cls<wxButton>(), 3553, nullptr, nullptr},
            {p.m_chkUseTables, check, wxID_ANY, "IDS_SPOT_USE_COLTABS", "IDS_Spot_Use_Coltabs_Tip"},
            {p.m_chkAutoAlias, check, wxID_ANY, "IDS_SPOT_AUTO_RESOLVE",
             "IDS_Spot_Auto_Resolve_Tip"},
            {p.m_lblTarget, text, wxID_ANY, "IDS_STAT_TARGET", nullptr},
            {p.m_choiceTarget, cls<wxChoice>(), wxID_ANY, nullptr, nullptr},
            {p.m_lblProcess, text, wxID_ANY, "IDS_STAT_PROC_COL", "IDS_Spot_PrefsProfile_Tip"},
            {p.m_btnProfile, cls<wxButton>(), 3554, nullptr, "IDS_Spot_TargProfile_Tip"},
            {p.m_choiceProcess, cls<wxChoice>(), 3555, nullptr, nullptr},
            {p.m_lblNames, text, wxID_ANY, "IDS_Spot_Name_Correction", nullptr},
            {p.m_chkTrim, check, wxID_ANY, "IDS_Spot_Rem_Blanks", "IDS_Spot_Rem_Blanks_Tip"},
            {p.m_chkBadChars, check, wxID_ANY, "IDS_Spot_Rem_Bad_Chars",
             "IDS_Spot_Rem_Bad_Chars_Tip"},
            {p.m_chkMacWin, check, wxID_ANY, "IDS_Spot_Chg_Win_Mac", "IDS_Spot_Chg_Win_Mac_Tip"},
            {p.m_chkAscii, check, wxID_ANY, "IDS_Spot_Chg_None_Ascii",
             "IDS_Spot_Chg_None_Ascii_Tip"},
            {p.m_lblAnalysis, text, wxID_ANY, "IDS_SPOT_PREF_DELTAE", nullptr},
            {p.m_lblDistance, text, wxID_ANY, "IDS_SPOT_PREF_DELTAE_Dist",
             "IDS_SPOT_PREF_DELTAE_Tip"},
            {p.m_dblWarning, cls<KVUIDbleCtrl>(), 3556, nullptr, nullptr},
            {p.m_lblWarning, text, wxID_ANY, "IDS_SPOT_PREF_DELTAE_Warn", nullptr},
            {p.m_dblError, cls<KVUIDbleCtrl>(), 3557, nullptr, nullptr},
            {p.m_lblError, text, wxID_ANY, "IDS_SPOT_PREF_DELTAE_Err", nullptr},
            {p.m_lblSetValues, text, wxID_ANY, "IDS_SPOT_PREF_SET_Cols", nullptr},
            {p.m_lblZero, text, wxID_ANY, "IDS_SPOT_PREF_ZERO_Perc", nullptr},
            {p.m_pctZero, cls<KVUIPercentCtrl>(), 3558, nullptr, nullptr},
            {p.m_lblOne, text, wxID_ANY, "IDS_SPOT_PREF_One_Perc", nullptr},
            {p.m_pctOne, cls<KVUIPercentCtrl>(), 3559, nullptr, nullptr},
            {p.m_lblFormula, text, wxID_ANY, "IDS_SPOT_PREF_DISTANCE", nullptr},
            {p.m_choiceFormula, cls<wxChoice>(), wxID_ANY, nullptr, nullptr},
            {p.m_chkRound, check, wxID_ANY, "IDS_SPOT_PREF_ROUND_COLS", nullptr},
            {p.m_chkHalftone, check, wxID_ANY, "IDS_SPOT_PREF_LAB_SPECTRAL",
             "IDS_SPOT_PREF_LAB_SPECTRAL_Tip"},
        });
    // The three section headings must be bold. The folder label checked after them must not be,
    // which rules out a page that simply has a bold font throughout.
    for (const wxWindow* heading : {p.m_lblTables, p.m_lblNames, p.m_lblAnalysis})
        EXPECT_TRUE(isBold(heading));
    EXPECT_FALSE(isBold(p.m_lblFolder));
    // Both captions are fixed and not in the text table, hence the null labels in their rows
    // above.
    EXPECT_EQ(p.m_btnFolder->GetLabel(), "...");
    EXPECT_EQ(p.m_btnProfile->GetLabel(), "...");
    EXPECT_TRUE(p.m_txtFolder->HasFlag(wxTE_RIGHT));
    // The order matters beyond display, because the selection index is what gets stored: index 5
    // is "Yellow", and the settings test selects 5 and expects "SCT_TOP" to read "5". The ink
    // names are fixed words, the first three entries come from the text table.
    const std::vector<std::string> targets = {layoutText("IDS_CMM_OUTPUT"),
                                              layoutText("IDS_CMM_PROCESS"),
                                              layoutText("IDS_CMM_IGNORE"),
                                              "Cyan",
                                              "Magenta",
                                              "Yellow",
                                              "Black"};
    EXPECT_EQ(choiceEntries(p.m_choiceTarget), targets);
    // Index 1 is "Delta Eab"; the settings test selects it and expects "SpotUDE00" to be stored as
    // "0".
    EXPECT_EQ(choiceEntries(p.m_choiceFormula),
              (std::vector<std::string>{"Delta E2000", "Delta Eab"}));
    const std::vector<std::string> sets = {"CMYK", layoutText("IDS_SpotMulticolor6")};
    EXPECT_EQ(choiceEntries(p.m_choiceProcess), sets);
}

TEST(SpotLayouts, TheChartDialogHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    LayoutSetup s;
    // On the heap for Destroy(), as with the panel's dialog.
    auto* dialog = new DlgSpotTestchart(GetAcrobatFrame(), &s.model, 0);
    DlgSpotTestchart& d = *dialog;
    const LayoutClass text = cls<wxStaticText>();
    const LayoutClass number = cls<KVUIDbleCtrl>();
    // The labels for width, height and paper come before both entries, so the order is not label,
    // entry, label, entry. The fixed ids rise from 3595 to 3604, then the two closing buttons have
    // 5100 and 5101.
    expectLayout(&d, {
                         {d.m_lblWidth, text, wxID_ANY, "IDS_DLG_WIDTH", nullptr},
                         {d.m_lblHeight, text, wxID_ANY, "IDS_DLG_HEIGHT", nullptr},
                         {d.m_lblPaper, text, wxID_ANY, "IDS_DLG_PAPER", nullptr},
                         {d.m_dblWidth, number, 3595, nullptr, nullptr},
                         {d.m_dblHeight, number, 3596, nullptr, nullptr},
                         {d.m_lblSize, text, wxID_ANY, "IDS_DLG_SIZE", nullptr},
                         {d.m_lblDistance, text, wxID_ANY, "IDS_DLG_ADDONDIST", nullptr},
                         {d.m_lblField, text, wxID_ANY, "IDS_DLG_MEASURING_FIELD", nullptr},
                         {d.m_dblPatch, number, 3597, nullptr, nullptr},
                         {d.m_dblDistance, number, 3598, nullptr, nullptr},
                         {d.m_chkIsis, cls<wxCheckBox>(), 3599, "IDS_Spot_TCIsis", nullptr},
                         {d.m_choiceUnit, cls<wxChoice>(), 3600, nullptr, nullptr},
                         {d.m_chkLab, cls<wxCheckBox>(), 3601, "IDS_Spot_TCPreferLab", nullptr},
                         {d.m_chkOpen, cls<wxCheckBox>(), 3602, "IDS_DLG_OPENINACROBAT", nullptr},
                         {d.m_choiceLabel, cls<wxChoice>(), 3603, nullptr, nullptr},
                         {d.m_dblText, number, 3604, nullptr, nullptr},
                         {d.m_lblPt, text, wxID_ANY, "IDS_CMBO_POINT", nullptr},
                         {d.m_btnSaveAs, cls<wxButton>(), 5100, "IDS_BUTT_SAVE_AS", nullptr},
                         {d.m_btnCancel, cls<wxButton>(), 5101, "IDS_BUTT_CANCEL", nullptr},
                     });
    // The same key as the tooltip of the chart button on the colour-tables page, so changing that
    // text alters both places.
    EXPECT_EQ(d.GetTitle().utf8_string(), layoutText("IDS_Spot_TCCreate"));
    EXPECT_FALSE(d.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(choiceEntries(d.m_choiceUnit), (std::vector<std::string>{"mm", "cm", "pt", "inch"}));
    std::vector<std::string> kinds;
    // The keys stand in the order of the entries, and each goes through layoutText, so a key
    // missing from the table is reported by name.
    for (const char* key :
         {"IDS_DLG_LABEL_NONE", "IDS_DLG_COLORNAMESHORT", "IDS_DLG_COLORNAME", "IDS_STAT_RECIPE",
          "IDS_DLG_LABEL_SHORT_RECIPE", "IDS_DLG_LABEL_NAME_RECIPE"})
        kinds.push_back(layoutText(key));
    EXPECT_EQ(choiceEntries(d.m_choiceLabel), kinds);
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(SpotLayouts, TheAnalysisPageHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    LayoutSetup s;
    auto page = std::make_unique<PnlSpotAnalyze>(GetAcrobatFrame(), &s.model);
    PnlSpotAnalyze& p = *page;
    // The table is put together from three parts: these 3 rows, 24 for the inks and 15 after them,
    // 42 in all.
    std::vector<LayoutControl> table = {
        {p.m_gridAnalysis, cls<KVUIGrid>(), wxID_ANY, nullptr, nullptr},
        {p.m_line, cls<wxStaticLine>(), wxID_ANY, nullptr, nullptr},
        {p.m_bmpInput, cls<wxStaticBitmap>(), wxID_ANY, nullptr, nullptr},
    };
    // Twelve ink columns, each a swatch label above its entry.
    wxStaticText* const swatches[PnlSpotAnalyze::kInkEntries] = {
        p.m_lblInk1, p.m_lblInk2, p.m_lblInk3, p.m_lblInk4,  p.m_lblInk5,  p.m_lblInk6,
        p.m_lblInk7, p.m_lblInk8, p.m_lblInk9, p.m_lblInk10, p.m_lblInk11, p.m_lblInk12};
    // Column i fills rows 4 + 2i and 5 + 2i, counted from one: the first ink takes rows 4 and 5,
    // the twelfth (i = 11) rows 26 and 27. A failure reported as "control 27" therefore means the
    // last ink's entry.
    for (int i = 0; i < PnlSpotAnalyze::kInkEntries; ++i) {
        // No text key is given, so the swatch's own text is left unchecked.
        table.push_back({swatches[i], cls<wxStaticText>(), wxID_ANY, nullptr, nullptr});
        table.push_back({p.inkEntry(i), cls<KVUIPercentCtrl>(), wxID_ANY, nullptr, nullptr});
    }
    const std::vector<LayoutControl> rest = {
        {p.m_lblProfile, cls<wxStaticText>(), wxID_ANY, "IDS_STAT_PRESS_PROF", nullptr},
        {p.m_txtProfile, cls<KVUITextPathCtrl>(), 3540, nullptr, nullptr},
        {p.m_btnProfile, cls<wxButton>(), 3541, nullptr, nullptr},
        {p.m_lblIntent, cls<wxStaticText>(), wxID_ANY, "IDS_CMM_RendInt",
         "IDS_Spot_Rend_Intent_Tip"},
        {p.m_choiceIntent, cls<wxChoice>(), 3542, nullptr, nullptr},
        {p.m_chkBPC, cls<wxCheckBox>(), 3543, "IDS_CMM_BlackPtComp", "IDS_Spot_Black_Pt_Comp_Tip"},
        {p.m_btnReport, cls<wxBitmapButton>(), 3544, nullptr, "IDS_Spot_Report_Tip"},
        {p.m_btnMeasure, cls<wxBitmapButton>(), 3545, nullptr, "IDS_Spot_MCExpMrvlx_Tip"},
        {p.m_btnReset, cls<wxBitmapButton>(), 3546, nullptr, "IDS_Spot_MCReset_Tip"},
        {p.m_choiceSeps, cls<wxChoice>(), 3547, nullptr, "IDS_Spot_MCSeps_Tip"},
        {p.m_btnOptimize, cls<wxButton>(), 3548, "IDS_STAT_OPTIMIZE", "IDS_Spot_Optimize_Tip"},
        {p.m_btnExport, cls<wxButton>(), 3549, "IDS_SPOT_EXPORT", "IDS_Spot_Export_Tip"},
        {p.m_btnApply, cls<wxButton>(), 3550, "IDS_BUTT_APPLY", "IDS_Spot_MapApply_Tip"},
        {p.m_lineVertical, cls<wxStaticLine>(), wxID_ANY, nullptr, nullptr},
        {p.m_bmpPreview, cls<wxStaticBitmap>(), wxID_ANY, nullptr, nullptr},
    };
    // Joined into one table because expectLayout judges all children of the page at once. Checked
    // part by part, the entries and buttons of the other parts would count as unlisted controls
    // that take the focus.
    table.insert(table.end(), rest.begin(), rest.end());
    expectLayout(&p, table);
    EXPECT_EQ(p.m_gridAnalysis->GetName(), "KVUIGrid");
    EXPECT_TRUE(p.m_gridAnalysis->HasFlag(wxSUNKEN_BORDER));
    EXPECT_EQ(p.m_btnProfile->GetLabel(), "...");
    // This order is not the ICC numbering, where perceptual is 0 and absolute colorimetric is 3;
    // here absolute is index 0 and perceptual index 2. A selection index must not be used directly
    // as an ICC intent number.
    EXPECT_EQ(choiceEntries(p.m_choiceIntent),
              (std::vector<std::string>{
                  layoutText("IDS_CMM_ABS_COLORIM"), layoutText("IDS_CMM_REL_COLORIM"),
                  layoutText("IDS_CMM_PERCEPTUAL"), layoutText("IDS_CMM_SATURATION")}));
    // The entry at index i reads i + 2, so index 0 shows "2" and index 3 shows "5".
    EXPECT_EQ(choiceEntries(p.m_choiceSeps), (std::vector<std::string>{"2", "3", "4", "5"}));
}
