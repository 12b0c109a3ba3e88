// The spot-colour tool's ink-list page: the window, its page behaviour and the table commands.
#include "tools/spot/pnl_spot_color.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/tooltip.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "tools/spot/dlg_spot_cff2.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/host_menus.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer_color.h"
#include "view/qvx_dlg_util.h"

namespace {

// Image ids of the output symbols (alias, ignore, own plate, process) and of the ink image.
constexpr int kInkListOutputImages[] = {510, 511, 512, 513};
constexpr int kInkListInkImage = 268;
// In the order of the model's colorColumns: columns 1 and 3 to 8, without the swatch and symbol
// columns, whose sizes are fixed. The 0 at the end leaves the last optional column hidden. They
// add up to 406.
constexpr int kInkListDefaultWidths[7] = {105, 77, 45, 67, 67, 45, 0};

// The sum of the default widths scaled by the dialog font's average character width against
// the 6 pixels of the font they were measured for (never below the widths themselves).
int inkListScaledDefaultSum(wxWindow* window) {
    wxClientDC dc(window);
    dc.SetFont(GetDialogFont(DialogWeight::Normal));
    const wxString sample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // An average over the 52 letters stands for the width of the font. At 9 pixels the sum of 406
    // becomes 406 * 9 / 6 = 609; at 5 pixels the factor is held at 1 and 406 comes back.
    const double average = dc.GetTextExtent(sample).x / double(sample.length());
    int sum = 0;
    for (int w : kInkListDefaultWidths)
        sum += w;
    return static_cast<int>(std::lround(sum * std::max(1.0, average / 6.0)));
}

PnlSpotColor::TableDialogSeam& inkListTableSeam() {
    // Being local to the function, the object is built on first use and does not depend on the
    // order of static initialisation. Empty means that the real dialogs are run.
    static PnlSpotColor::TableDialogSeam seam;
    return seam;
}

// The host menus' procedures: the page is their client data.
void inkListUndoProc(void* page) {
    // The void pointer has to come from a PnlSpotColor pointer, as it does where this page
    // installs its menu entries. The class has two bases, and a pointer to one of them passed as
    // void could cast back to the wrong address.
    if (page)
        static_cast<PnlSpotColor*>(page)->Undo();
}
void inkListRedoProc(void* page) {
    if (page)
        static_cast<PnlSpotColor*>(page)->Redo();
}
ASBool inkListCanUndo(void* page) {
    return page && static_cast<PnlSpotColor*>(page)->CanUndo();
}
ASBool inkListCanRedo(void* page) {
    return page && static_cast<PnlSpotColor*>(page)->CanRedo();
}

// A 16 x 16 image of the list; a missing file draws a plain box so the list keeps its order.
wxBitmap inkListImage(int id, const wxColour& fallback) {
    wxBitmap bitmap = DialogWxBasic::LoadToolBitmap(id);
    if (bitmap.IsOk() && bitmap.GetWidth() == 16 && bitmap.GetHeight() == 16)
        return bitmap;
    if (bitmap.IsOk()) {
        // The image list is made for 16 x 16 pixels, so an image of another size is scaled to fit
        // before it goes in.
        wxImage image = bitmap.ConvertToImage();
        image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
        return wxBitmap(image);
    }
    return DialogWxBasic::MakeSwatchBitmap(16, 16, fallback, *wxBLACK);
}

} // namespace

// Most entries match any id, so the handlers themselves sort out which control sent the event.
// OnChoice and OnButton pass on ids they do not know with Skip.
wxBEGIN_EVENT_TABLE(PnlSpotColor, RCSpotColor)
    EVT_CHOICE(wxID_ANY, PnlSpotColor::OnChoice)
    EVT_GRID_COL_SIZE(PnlSpotColor::OnColSize)
    EVT_GRID_COL_AUTO_SIZE(PnlSpotColor::OnColAutoSize)
    EVT_GRID_LABEL_RIGHT_CLICK(PnlSpotColor::OnLabelRightClick)
    EVT_GRID_CELL_LEFT_CLICK(PnlSpotColor::OnCellLeftClick)
    EVT_GRID_CELL_RIGHT_CLICK(PnlSpotColor::OnCellRightClick)
    EVT_GRID_CELL_CHANGED(PnlSpotColor::OnCellChanged)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, PnlSpotColor::OnPageChanged)
    EVT_BUTTON(wxID_ANY, PnlSpotColor::OnButton)
    EVT_CHECKBOX(wxID_ANY, PnlSpotColor::OnCheckBox)
    EVT_MENU(wxID_ANY, PnlSpotColor::OnMenu)
wxEND_EVENT_TABLE()

void PnlSpotColor::SetTableDialogSeam(TableDialogSeam seam) {
    inkListTableSeam() = std::move(seam);
}

PnlSpotColor::PnlSpotColor(wxWindow* parent, SpotData* model)
    : RCSpotColor(parent, wxID_ANY, wxDefaultPosition, wxSize(589, 390), wxTAB_TRAVERSAL),
      DialogCommon(nullptr), model_(model), editMenu_("Edit") {
    // The order matters: SetControlTexts fills the lists of choices and creates the colour panes,
    // SetupLists takes its entries from those lists and sets the number of columns, and
    // ApplyColumnWidths sizes the columns that are then there.
    SetControlTexts();
    SetupLists();
    ApplyColumnWidths();
    PushTBEvtHandlers(this);
    // 589 x 390 is where the page starts, not a bound: the sizer says what it needs (the
    // recipe pane grows with the ink's components, texts with the language and the screen).
    SetMinSize(wxDefaultSize);
    // The panes start empty: no entries of an ink that is not chosen take room.
    ShowDetails(-1);
    Layout();
}

PnlSpotColor::~PnlSpotColor() {
    // Undoes the push of the constructor while the child windows still exist; they are destroyed
    // later, by the base class.
    PopTBEvtHandlers(this);
    m_gridColors->SetTable(nullptr);
    delete outputImages_;
    delete recipeDef_;
    delete createDef_;
    delete depositDef_;
    delete cellMenu_;
    delete columnMenu_;
    if (pageViewMenu_) {
        AVMenuRemove(pageViewMenu_);
        AVMenuRelease(pageViewMenu_);
        pageViewMenu_ = nullptr;
    }
    // A page destroyed without LeavePage still has its undo and redo entries in the host's menu.
    // They carry this page as client data and would call into a deleted object.
    if (entered_)
        editMenu_.Remove(ToolEditMenu::kAll);
}

DialogData* PnlSpotColor::GetDialogData() {
    return model_;
}

SpotHandler* PnlSpotColor::engine() const {
    // Null without a model, which is why callers test the engine before using it. A non-null
    // engine also proves that model_ is set.
    return model_ ? model_->engine() : nullptr;
}

void PnlSpotColor::SetControlTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    SetAppWxLabels({{m_btnRemove, "IDS_BUTT_REMOVE", "IDS_Spot_Delete_Tip"},
                    {m_btnNew, "IDS_BUTT_NEW", "IDS_Spot_New_Tip"},
                    {m_btnExport, "IDS_SPOT_EXPORT", "IDS_Spot_Export_Tip"},
                    {m_btnImport, "IDS_SPOT_IMPORT", "IDS_Spot_Import_Tip"},
                    {m_btnCFF2, "IDS_STAT_CFF2", "IDS_Spot_CFF2_Tip"},
                    {m_btnReset, "IDS_STAT_RESET", "IDS_Spot_Reset_Tip"},
                    {m_btnDeleteSet, "IDS_BUTT_DELETE_PT", "IDS_Spot_Remove_Tip"},
                    {m_btnSave, "IDS_BUTT_SAVE_PT", "IDS_Spot_Save_Tip"}});
    // Has to follow SetAppWxLabels, which sets the same label without the dots.
    m_btnCFF2->SetLabel(AppWxText("IDS_STAT_CFF2") + "...");
    m_btnApplyObject->SetLabel(AppWxText("IDS_BUTT_APPLY") + " (" + AppWxText("IDS_STAT_OBJECT") +
                               ")");
    m_btnApplyObject->SetToolTip(AppWxText("IDS_CMM_OBJECT_TIP"));
    m_btnApply->SetLabel(AppWxText("IDS_BUTT_APPLY"));
    m_btnApply->SetToolTip(AppWxText("IDS_Spot_Apply_Tip") + " " +
                           AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    m_lblSettings->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    m_lblSettings->SetFont(GetDialogFont(DialogWeight::Bold));
    m_chkCreate->SetToolTip(AppWxText("IDS_CMM_CREATE_FROM_TIP"));
    m_chkCreateInk->SetToolTip(AppWxText("IDS_CMM_INK_TIP"));
    m_percentDotArea->SetToolTip(AppWxText("IDS_CMM_DOTAREA_TIP"));
    m_chkDeposit->SetToolTip(AppWxText("IDS_CMM_DEPOSIT_TIP"));
    m_chkInkBg->SetToolTip(AppWxText("IDS_CMM_INK_BG_TIP"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_btnRemove, m_btnNew, m_btnExport, m_btnImport, m_btnCFF2, m_btnReset, m_choiceSets,
             m_lblFrom, m_intFrom, m_lblTo, m_intTo, m_txtPageList, m_choiceRange, m_btnDeleteSet,
             m_btnSave, m_btnApplyObject, m_btnApply, m_notebook, m_percentDotArea,
             m_percentDeposit, m_chkCreate, m_chkCreateInk, m_chkDeposit, m_chkInkBg})
        w->SetFont(normal);

    // The grid: whole rows, no cell frame, columns 0 and 2 fixed.
    m_gridColors->SetDefaultCellFont(normal);
    m_gridColors->SetLabelFont(normal);
    m_gridColors->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_gridColors->SetCellHighlightPenWidth(0);
    m_gridColors->SetCellHighlightROPenWidth(0);
    ScaleGridColLabelSize(m_gridColors);
    m_gridColors->skipAnswer = true;
    const char* const labels[6] = {nullptr, "IDS_STAT_NAME", nullptr, "IDS_STAT_TARGET",
                                   "IDS_STAT_DEFINED", "IDS_STAT_TYPE"};
    // The swatch and symbol columns have no text key and get an empty title.
    for (int col = 0; col < 6; ++col)
        m_gridColors->SetColLabelValue(col, labels[col] ? AppWxText(labels[col]) : wxString());
    m_gridColors->SetColSize(kColSwatch, 25);
    m_gridColors->SetColSize(kColSymbol, 18);
    m_gridColors->DisableColResize(kColSwatch);
    m_gridColors->DisableColResize(kColSymbol);

    // The order of the entries in these lists has meaning beyond the display: BuildChoiceMenu
    // makes the command id of an entry from its position. An entry moved or inserted here changes
    // which command a menu line sends.
    for (const char* key : {"IDS_CMM_OUTPUT", "IDS_CMM_PROCESS", "IDS_CMM_IGNORE"})
        outputChoices_.Add(AppWxText(key));
    for (const char* key : {"IDS_CMM_PDFDoc", "IDS_CMM_Local", "IDS_CMM_Global", "IDS_CMM_Alias"})
        sourceChoices_.Add(AppWxText(key));
    for (const char* key : {"IDS_Normal", "IDS_STAT_TRANSPARENT", "IDS_Opaque",
                            "IDS_OpaqueAndIgnore", "IDS_DieLine"})
        typeChoices_.Add(AppWxText(key));
    for (const char* key : {"IDS_STAT_OVPRINT", "IDS_STAT_KNOCKOUT", "IDS_STAT_UNCHANGED"})
        overprintChoices_.Add(AppWxText(key));
    for (const char* key : {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM", "IDS_CMM_PERCEPTUAL",
                            "IDS_CMM_SATURATION", "IDS_CMM_FROM_PDF"})
        intentChoices_.Add(AppWxText(key));
    // The model choices and the cell menu take just the first three of these. Their fourth entry,
    // where there is one, is the name of the multicolour set.
    for (const char* key : {"IDS_CMM_UsesCMYK", "IDS_CMM_UsesLab", "IDS_CMM_UsesRGB",
                            "IDS_SpotMulticolor6", "IDS_SpotMulticolor7"})
        recipeChoices_.Add(AppWxText(key));

    // Each column gets an attribute of its own, whose reference the grid takes over. Names must
    // not overflow, or a long one would be drawn across an empty cell beside it.
    for (int col = 0; col < 6; ++col) {
        auto* attr = new wxGridCellAttr();
        attr->SetFont(normal);
        if (col == kColSwatch || col == kColSymbol)
            attr->SetReadOnly(true);
        else if (col == kColName)
            attr->SetOverflow(false);
        else if (col == kColOutput)
            attr->SetEditor(new wxGridCellChoiceEditor(outputChoices_, false));
        else if (col == kColSource)
            attr->SetEditor(new wxGridCellChoiceEditor(sourceChoices_, false));
        else
            attr->SetEditor(new wxGridCellChoiceEditor(typeChoices_, false));
        m_gridColors->SetColAttr(col, attr);
    }

    m_notebook->SetPageText(0, AppWxText("IDS_STAT_RECIPE"));
    m_notebook->SetPageText(1, AppWxText("IDS_SPOT_CREATE_FROM"));
    m_notebook->SetPageText(2, AppWxText("IDS_CMM_DEPOSIT"));

    // The three panes share one class. The recipe has eight rows of label and entry to hold
    // multicolour recipes, the others have four, and the deposit pane passes null where the other
    // two pass their model choice. The destructor deletes all three.
    recipeDef_ = new KVFPColorDef();
    {
        wxStaticText* const rowLabels[8] = {m_lblRecipe1, m_lblRecipe2, m_lblRecipe3, m_lblRecipe4,
                                            m_lblRecipe5, m_lblRecipe6, m_lblRecipe7, m_lblRecipe8};
        KVUIPercentCtrl* const entries[8] = {m_percentRecipe1, m_percentRecipe2, m_percentRecipe3,
                                             m_percentRecipe4, m_percentRecipe5, m_percentRecipe6,
                                             m_percentRecipe7, m_percentRecipe8};
        recipeDef_->Create(8, rowLabels, entries, nullptr, m_choiceRecipeModel, m_bmpRecipe);
    }
    createDef_ = new KVFPColorDef();
    {
        wxStaticText* const rowLabels[4] = {m_lblCreate1, m_lblCreate2, m_lblCreate3, m_lblCreate4};
        KVUIPercentCtrl* const entries[4] = {m_percentCreate1, m_percentCreate2, m_percentCreate3,
                                             m_percentCreate4};
        createDef_->Create(4, rowLabels, entries, nullptr, m_choiceCreateModel, m_bmpCreate);
    }
    depositDef_ = new KVFPColorDef();
    {
        wxStaticText* const rowLabels[4] = {m_lblDeposit1, m_lblDeposit2, m_lblDeposit3,
                                            m_lblDeposit4};
        KVUIPercentCtrl* const entries[4] = {m_percentDeposit1, m_percentDeposit2,
                                             m_percentDeposit3, m_percentDeposit4};
        depositDef_->Create(4, rowLabels, entries, nullptr, nullptr, m_bmpDeposit);
    }
    m_percentDotArea->SetRange(0, 100);
    m_percentDeposit->SetRange(0, 100);
    const wxBitmap ink = LoadToolBitmap(kInkListInkImage);
    if (ink.IsOk()) {
        m_bmpCreateInk->SetBitmap(ink);
        m_bmpInkBg->SetBitmap(ink);
    }
    m_lblFrom->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_lblTo->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_choiceRange->Clear();
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                            "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_choiceRange->Append(AppWxText(key));
    // No range is chosen yet; EnterPage brings these controls in line with the model through
    // UpdatePageRangeControls.
    m_choiceRange->SetSelection(wxNOT_FOUND);
}

void PnlSpotColor::SetupLists() {
    // The list holds its images in the order of the id table, and an image is found by its
    // position. That is why inkListImage returns a bitmap in each case, even if the file cannot be
    // loaded.
    outputImages_ = new wxImageList(16, 16, true, 1);
    const wxColour fallbacks[4] = {wxColour(128, 128, 255), *wxWHITE, wxColour(0, 160, 0),
                                   wxColour(0, 160, 224)};
    for (int i = 0; i < 4; ++i)
        outputImages_->Add(inkListImage(kInkListOutputImages[i], fallbacks[i]));
    for (wxChoice* choice : {m_choiceRecipeModel, m_choiceCreateModel}) {
        choice->Clear();
        for (int i = 0; i < 3; ++i)
            choice->Append(recipeChoices_[size_t(i)]);
    }
    // Six columns are fixed and up to three optional ones follow. With the default widths
    // overprint and recipe are shown and the intent is hidden, so the grid gets 6 + 2 = 8 columns.
    int shown = 0;
    for (int kind = kColOverprint; kind <= kColIntent; ++kind)
        if (IsColumnShown(kind))
            ++shown;
    const int want = 6 + shown;
    const int have = m_gridColors->GetNumberCols();
    if (have < want)
        m_gridColors->AppendCols(want - have);
    else if (have > want)
        m_gridColors->DeleteCols(want, have - want);
    // The shown optional columns are packed from grid column 6 on, without gaps, which is the
    // layout GridColumnOf and ColumnAt calculate with.
    int at = 6;
    for (int kind = kColOverprint; kind <= kColIntent; ++kind)
        if (IsColumnShown(kind))
            SetupOptionalColumn(at++, kind);
    FillSetChoice();
}

wxMenu* PnlSpotColor::BuildChoiceMenu(int list) const {
    // The caller owns the menu. The id ranges of the lists touch each other: four sources from
    // 200, five types from 204, three overprint entries from 209, four intents from 212, three
    // recipes from 216 and the multicolour set at 219. A longer list would run into the ids of the
    // next one.
    auto* menu = new wxMenu();
    switch (list) {
    case kOutputList:
        for (int i = 0; i < 3; ++i)
            menu->Append(100 + i, AppWxText(i == 0   ? "IDS_CMM_OUTPUT"
                                            : i == 1 ? "IDS_CMM_PROCESS"
                                                     : "IDS_CMM_IGNORE"));
        break;
    case kSourceList:
        for (size_t i = 0; i < sourceChoices_.size(); ++i)
            menu->Append(200 + int(i), sourceChoices_[i]);
        break;
    case kTypeList:
        for (size_t i = 0; i < typeChoices_.size(); ++i)
            menu->Append(204 + int(i), typeChoices_[i]);
        break;
    case kOverprintList:
        for (size_t i = 0; i < overprintChoices_.size(); ++i)
            menu->Append(209 + int(i), overprintChoices_[i]);
        break;
    case kIntentList:
        // The list of intents has a fifth entry, which is offered in the grid's editor but not
        // here; its id would be 216, the first one of the recipes.
        for (size_t i = 0; i < 4 && i < intentChoices_.size(); ++i)
            menu->Append(212 + int(i), intentChoices_[i]);
        break;
    case kRecipeList:
        for (size_t i = 0; i < 3; ++i)
            menu->Append(216 + int(i), recipeChoices_[i]);
        // MulticolorSet returns null without a model, so model_ needs no test of its own here.
        if (const SColTable* set = MulticolorSet())
            menu->Append(219, wxString::FromUTF8(model_->GetInkSetName(set, GetStringTable())));
        break;
    default:
        break;
    }
    return menu;
}

const SColTable* PnlSpotColor::MulticolorSet() const {
    // Follows the local table to its process inks and returns them only if they are something
    // other than plain CMYK. Null therefore covers three cases: no model, no process table, and
    // ordinary CMYK.
    const SColTable* prefs = model_ ? model_->localTable() : nullptr;
    const SColTable* set = prefs ? prefs->getProcessTable() : nullptr;
    return set && !set->isProcessCMYK() ? set : nullptr;
}

int PnlSpotColor::GridColumnOf(int column) const {
    if (column < kColOverprint)
        return column;
    // Each hidden optional column before this one moves it one place to the left. With overprint
    // hidden, column 7 is found at grid column 6 and column 8 at 7. A hidden column gets the place
    // of the next shown one, so callers have to check IsColumnShown first.
    int hidden = 0;
    for (int kind = kColOverprint; kind < column; ++kind)
        if (!IsColumnShown(kind))
            ++hidden;
    return column - hidden;
}

int PnlSpotColor::ColumnAt(int gridColumn) const {
    if (gridColumn < kColOverprint)
        return gridColumn;
    // The reverse of GridColumnOf. Hidden columns are passed over, since they share their position
    // with a shown one. A grid column that belongs to no optional column gives -1.
    for (int kind = kColOverprint; kind <= kColIntent; ++kind)
        if (IsColumnShown(kind) && GridColumnOf(kind) == gridColumn)
            return kind;
    return -1;
}

void PnlSpotColor::SetOptionalColumnLabel(int gridColumn, int kind) {
    if (gridColumn < 0 || gridColumn >= m_gridColors->GetNumberCols())
        return;
    m_gridColors->SetColLabelValue(gridColumn, AppWxText(kind == kColOverprint ? "IDS_STAT_OVPRINT"
                                                         : kind == kColRecipe  ? "IDS_STAT_RECIPE"
                                                                              : "IDS_CMM_RendInt"));
    DialogWxBasic::KeepTextsWhole(m_gridColors);
}

void PnlSpotColor::SetupOptionalColumn(int gridColumn, int kind) {
    SetOptionalColumnLabel(gridColumn, kind);
    auto* attr = new wxGridCellAttr();
    attr->SetFont(GetDialogFont(DialogWeight::Normal));
    // The recipe cell has no editor of its own, while the other two optional columns offer their
    // choices right in the cell.
    if (kind == kColRecipe)
        attr->SetReadOnly(true);
    else
        attr->SetEditor(new wxGridCellChoiceEditor(
            kind == kColOverprint ? overprintChoices_ : intentChoices_, false));
    m_gridColors->SetColAttr(gridColumn, attr);
}

bool PnlSpotColor::IsColumnShown(int column) const {
    // The range test also protects the array: columns 6 to 8 become the indexes 4 to 6. Fixed
    // columns answer false here although they are visible, so the function is meant for the
    // optional ones.
    if (column < kColOverprint || column > kColIntent || !model_)
        return false;
    return model_->colorColumns[column - 2] >= 1;
}

// The stored widths are those of the columns 1, 3, 4, 5, 6, 7, 8 (indexes 0..6).
namespace {
int inkListWidthIndex(int column) {
    // Column 1 gives 0, column 3 gives 1 and column 8 gives 6. The swatch and symbol columns give
    // -1, which must not be used as an index.
    return column == 1 ? 0 : column >= 3 && column <= 8 ? column - 2 : -1;
}
} // namespace

void PnlSpotColor::StoreColumnWidths(int column, int width) {
    if (!model_)
        return;
    for (int kind : {1, 3, 4, 5, 6, 7, 8}) {
        const int index = inkListWidthIndex(kind);
        // A hidden column has no width in the grid to read, and its position would be that of its
        // neighbour. Writing 0 keeps it hidden.
        if (kind >= kColOverprint && !IsColumnShown(kind)) {
            model_->colorColumns[index] = 0;
            continue;
        }
        const int at = GridColumnOf(kind);
        if (at < m_gridColors->GetNumberCols())
            model_->colorColumns[index] = m_gridColors->GetColSize(at);
    }
    // Comes after the loop, which would otherwise replace the given width by the one still in the
    // grid. A column of -1, as LeavePage and UpdatePage pass, stores just the widths the grid has.
    if (column >= 3 && column <= 8)
        model_->colorColumns[inkListWidthIndex(column)] = width;
}

void PnlSpotColor::ApplyColumnWidths() {
    if (!model_)
        return;
    // These columns stand before the optional ones and so have the same number in the grid; the
    // optional ones below have to be mapped.
    for (int kind : {1, 3, 4, 5})
        m_gridColors->SetColSize(kind, model_->colorColumns[inkListWidthIndex(kind)]);
    for (int kind = kColOverprint; kind <= kColIntent; ++kind)
        if (IsColumnShown(kind) && GridColumnOf(kind) < m_gridColors->GetNumberCols())
            m_gridColors->SetColSize(GridColumnOf(kind),
                                     model_->colorColumns[inkListWidthIndex(kind)]);
    DialogWxBasic::KeepTextsWhole(m_gridColors);
}

void PnlSpotColor::FillSetChoice() {
    m_choiceSets->Clear();
    m_choiceSets->Append(AppWxText("IDS_STAT_DOC"));
    m_choiceSets->Append(AppWxText("IDS_STAT_CUSTOMER"));
    if (!model_)
        return;
    for (const std::string& name : model_->setNames())
        m_choiceSets->Append(wxString::FromUTF8(name));
    // The model counts its named sets from 0, while the choice starts with two fixed entries, so
    // set 0 is at position 2 and the values -2 and -1 stand for the fixed ones. SelectSet takes
    // off the same 2 on the way back.
    const int at = model_->currentSet() + 2;
    if (at >= 0 && at < static_cast<int>(m_choiceSets->GetCount()))
        m_choiceSets->SetSelection(at);
}

// --- messages ---

void PnlSpotColor::ClearMessages() {
    if (model_ && model_->runContext())
        model_->runContext()->ClearMessageList();
}

void PnlSpotColor::AddMessageLine(int level, const wxString& text) {
    ReportList* list = model_ && model_->runContext() ? model_->runContext()->reportList : nullptr;
    if (list)
        list->AddText(level, text.wc_str(), ReportRepeat::Add);
}

// --- the page ---

bool PnlSpotColor::EnterPage() {
    // Entering twice would register the notifications and bind the key handler a second time;
    // entered_ prevents that and is set at the very end.
    if (entered_)
        return true;
    RegisterNotifications();
    EnablePageViewInput(true);
    EnablePageViewRightClicks(true);
    StartPageViewHandling();
    // ChangeSelection sends no page-changed event, unlike SetSelection, so OnPageChanged does not
    // run before the lists are filled.
    m_notebook->ChangeSelection(0);
    m_choiceSets->SetSelection(model_ ? model_->currentSet() + 2 : 0);
    // A fourth entry is the multicolour set of the last visit. The set can have changed since, so
    // it is taken out here and added again below under its current name.
    if (m_choiceRecipeModel->GetCount() == 4)
        m_choiceRecipeModel->Delete(3);
    // The cell menu exists only once it has been built, and its recipe submenu needs the same
    // exchange. Destroying the item removes it from the submenu and frees it.
    if (cellMenu_)
        if (wxMenuItem* item = cellMenu_->FindChildItem(24))
            if (wxMenu* sub = item->GetSubMenu(); sub && sub->GetMenuItemCount() == 4)
                sub->Destroy(sub->FindItemByPosition(3));
    if (const SColTable* set = MulticolorSet()) {
        const wxString text = wxString::FromUTF8(model_->GetInkSetName(set, GetStringTable()));
        m_choiceRecipeModel->Append(text);
        if (cellMenu_)
            if (wxMenuItem* item = cellMenu_->FindChildItem(24))
                if (wxMenu* sub = item->GetSubMenu())
                    sub->Append(219, text);
    }
    if (model_)
        UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                                m_txtPageList, -1);
    UpdateValues(PnlSpotColor::InfoLines::Kept);
    // The entries carry this page as client data, so LeavePage or, failing that, the destructor
    // has to take them out again.
    editMenu_.Install(ToolEditMenu::kUndo, &inkListUndoProc, &inkListCanUndo, nullptr, this);
    editMenu_.Install(ToolEditMenu::kRedo, &inkListRedoProc, &inkListCanRedo, nullptr, this);
    m_btnApply->SetDefault();
    // Bound just while the page is entered. As a character hook it sees the key before the control
    // with the focus does.
    Bind(wxEVT_CHAR_HOOK, &PnlSpotColor::OnKeyDown, this);
    entered_ = true;
    return true;
}

bool PnlSpotColor::LeavePage() {
    if (!entered_)
        return true;
    // Cleared first, so that WantsOwnTool already answers no while the rest is being taken down.
    entered_ = false;
    Unbind(wxEVT_CHAR_HOOK, &PnlSpotColor::OnKeyDown, this);
    // A value still being typed in a cell is saved before the editor is hidden; otherwise leaving
    // the page would drop it.
    if (m_gridColors->IsCellEditControlEnabled())
        m_gridColors->SaveEditControlValue();
    m_gridColors->HideCellEditControl();
    m_gridColors->DisableCellEditControl();
    ClearMessages();
    // Keeps column widths the user has dragged. They exist only in the grid until they are stored.
    StoreColumnWidths(-1, 0);
    editMenu_.Remove(ToolEditMenu::kAll);
    StopPageViewHandling(SelectionRedraw::Now);
    EnablePageViewInput(false);
    EnablePageViewRightClicks(false);
    UnregisterNotifications();
    return true;
}

void PnlSpotColor::UpdateValues(InfoLines lines) {
    // The list is loaded from the start, and a row number may then belong to another ink. The
    // selection in the grid and the one in selectedRows_ are therefore both dropped, and the
    // details are shown for no row.
    m_gridColors->ClearSelection();
    if (m_gridColors->IsCellEditControlEnabled())
        m_gridColors->DisableCellEditControl();
    selectedRows_.Clear();
    FillList(-1);
    ShowDetails(-1);
    UpdateControls(ControlsUpdate::Partial);
    ShowColorSummary(lines);
}

void PnlSpotColor::UpdateControls(ControlsUpdate full) {
    // UpdateValues calls this method again with Partial, so a full update passes through here
    // twice and ends.
    if (full == ControlsUpdate::Full) {
        UpdateValues(PnlSpotColor::InfoLines::Kept);
        return;
    }
    SpotHandler* e = engine();
    const bool ready = model_ && model_->documentView() && model_->CanRun();
    const bool any = !selectedRows_.empty();
    // The three flags start out the same and can only be switched off by the rows: one row that
    // does not qualify disables the command for the whole selection. A row the engine does not
    // know switches off all three.
    bool removable = ready && any && e;
    bool exportable = ready && any && e;
    bool cff2 = ready && any && e;
    for (int row : selectedRows_) {
        const SpotRow* r = e ? e->row(row) : nullptr;
        if (!r) {
            removable = exportable = cff2 = false;
            break;
        }
        removable = removable && e->canRemove(row);
        // The first four rows and aliases cannot be exported.
        exportable = exportable && row >= 4 && r->source != SpotRow::kAlias;
        // The CFF2 command asks for a used ink that is no process colour, has no alias and still
        // has output 0.
        cff2 = cff2 && r->used && !r->color->IsProcessColor() && !r->color->getAlias() &&
               r->color->getOutput() == 0;
    }
    // The tables are fetched only if the rows themselves pass. Export then also needs at least one
    // table of kind 2 in the list; without a list the button stays off.
    if (exportable) {
        ColorBookList* tables = model_->LoadColorTable();
        bool user = false;
        for (int i = 0; tables && i < tables->count() && !user; ++i)
            user = tables->at(i)->kind() == 2;
        exportable = user;
    }
    m_btnApply->Enable(ready);
    m_btnApplyObject->Enable(ready && model_->CanConvertPickedObject());
    m_btnNew->Enable(ready);
    m_btnRemove->Enable(removable);
    m_btnImport->Enable(ready);
    m_btnExport->Enable(exportable);
    m_btnCFF2->Enable(cff2);
    m_btnReset->Enable(ready);
    // Positions 0 and 1 are the fixed entries of the choice, which DeleteSet refuses as well.
    m_btnDeleteSet->Enable(ready && m_choiceSets->GetSelection() > 1);
    m_btnSave->Enable(ready);
}

void PnlSpotColor::UpdatePage(int delta, bool) {
    // Widths dragged since the last call are stored first, since the scaling below works on the
    // stored ones.
    StoreColumnWidths(-1, 0);
    // The width left for the columns that can change. With a fill width of 500, a delta of 20 and
    // the fixed columns at 25 and 18 pixels, 477 remain. If the scaled default sum is 609, the
    // columns share 609 instead and the grid scrolls.
    const int total = GetGridFillColumnWidth(m_gridColors, 0) + delta -
                      m_gridColors->GetColSize(kColSwatch) - m_gridColors->GetColSize(kColSymbol);
    if (model_) {
        // A stored sum of 0 (an edited settings file) starts again from the default widths,
        // which are then fitted like any others.
        int sum = 0;
        // Negative widths count as 0, so they cannot cancel out the valid ones.
        for (int w : model_->colorColumns)
            sum += std::max(w, 0);
        if (sum <= 0)
            std::copy(std::begin(kInkListDefaultWidths), std::end(kInkListDefaultWidths),
                      model_->colorColumns);
        // The default widths were measured for a narrower dialog font than GTK's: scaled by
        // the font they are the least the columns share, and a narrower grid scrolls instead
        // of cutting every text.
        model_->ScaleColorColumns(total > 0 ? std::max(total, inkListScaledDefaultSum(this))
                                            : total);
    }
    ApplyColumnWidths();
    m_gridColors->ForceRefresh();
}

void PnlSpotColor::OnPagesDidChange(PDDoc doc, int operation, int from, int to, int) {
    // The notification arrives for whichever document has changed; one that is not shown here
    // leaves the page alone.
    if (!model_ || !model_->documentView() || !doc || AVDocGetPDDoc(model_->documentView()) != doc)
        return;
    // Only these operations are passed to the model, with the page range. The list is loaded again
    // for the others too.
    if ((operation >= 0 && operation <= 3) || (operation >= 6 && operation <= 9))
        model_->OnPagesChanged(from, to, operation);
    UpdateValues(PnlSpotColor::InfoLines::Kept);
}

// --- the host's page view ---

bool PnlSpotColor::WantsOwnTool() const {
    return model_ && entered_;
}

bool PnlSpotColor::OnClick(AVPageView pageView, int x, int y, int flags, int) {
    // The keys held at this moment are joined with the flags of the click, so a modifier reported
    // by either one counts.
    return ShowPickedColor(pageView, x, y, static_cast<int>(GetModifierKeys()) | flags);
}

bool PnlSpotColor::ShowPickedColor(AVPageView pageView, int x, int y, int modifiers) {
    SpotHandler* e = engine();
    if (!e)
        return true;
    ShowBusyCursor(true);
    // The old mark has to be invalidated before pickColor replaces the selection, since afterwards
    // its area is no longer known here. The redraw can wait, as the new mark is drawn at the end.
    EndPageViewInteraction(pageView, SelectionRedraw::Later);
    ClearMessages();
    ASFixedPoint point{};
    AVPageViewDevicePointToPage(pageView, x, y, &point);
    // Page coordinates come in 16.16 fixed point: 4718592 / 65536 = 72, one inch in page units.
    const double px = point.h / 65536.0, py = point.v / 65536.0;
    bool overprint = false;
    // With bit 4 set in the modifiers the pick continues below the object found last, so repeated
    // clicks on one spot reach objects that lie underneath.
    LayerColor* colour = e->pickColor(model_->GetCurrentPage(), px, py, &overprint,
                                      (modifiers & 4) != 0 ? SpotHandler::PickFrom::BelowLast
                                                           : SpotHandler::PickFrom::Top);
    if (colour) {
        // The message reads "picked: usage --> mapped: usage". The usage is left out for
        // Separation and DeviceN colours on the left and where its text is empty on the right, and
        // the arrow appears only if the mapping returned another object.
        LayerColor* mapped = e->mapColor(colour, &overprint);
        wxString line = FormatColorValues(*colour);
        FPStringTable* table = GetStringTable();
        const int kind = colour->kind();
        if (kind != PDFCSpace::kSeparation && kind != PDFCSpace::kDeviceN)
            line += ": " + wxString::FromUTF8(ColorSpaceUsageText(colour->space(), table));
        if (mapped && mapped != colour) {
            line += " --> " + FormatColorValues(*mapped);
            const std::string usage = ColorSpaceUsageText(mapped->space(), table);
            if (!usage.empty())
                line += ": " + wxString::FromUTF8(usage);
        }
        AddMessageLine(0, line);
        // Both results are released, even if mapColor returned the picked colour itself. That
        // requires mapColor to count a reference of its own in that case.
        if (mapped)
            Object::Release(mapped);
        Object::Release(colour);
    }
    // Whether there is an object to convert has just been decided by the pick, so this one button
    // is updated without going through all controls.
    m_btnApplyObject->Enable(model_->documentView() && model_->CanRun() &&
                             model_->CanConvertPickedObject());
    OnDraw(pageView, nullptr);
    ShowBusyCursor(false);
    return true;
}

bool PnlSpotColor::OnRightClick(AVPageView pageView, int x, int y, int, int) {
    return ShowPageViewMenu(pageView, x, y);
}

void PnlSpotColor::BuildPageViewMenu() {
    // Built on first use and kept. Its entries carry this page as client data, and the destructor
    // removes and releases the menu.
    if (pageViewMenu_)
        return;
    pageViewMenu_ = AVMenuNew("RClick_SP", "KVRW:RClick_SP", gExtensionID);
    AddHostMenuItem(pageViewMenu_, AppText("IDS_BUTT_UNDO").c_str(), "KVRW:RClick_SP_1", -1,
                    &inkListUndoProc, &inkListCanUndo, nullptr, this, 0,
                    ToolEditMenu::GetShortcutKey(ToolEditMenu::kUndo),
                    ToolEditMenu::GetShortcutModifiers(ToolEditMenu::kUndo));
    AddHostMenuItem(pageViewMenu_, AppText("IDS_BUTT_REDO").c_str(), "KVRW:RClick_SP_2", -1,
                    &inkListRedoProc, &inkListCanRedo, nullptr, this, 0,
                    ToolEditMenu::GetShortcutKey(ToolEditMenu::kRedo),
                    ToolEditMenu::GetShortcutModifiers(ToolEditMenu::kRedo));
}

bool PnlSpotColor::ShowPageViewMenu(AVPageView pageView, int x, int y) {
    if (!model_ || !model_->CanRun())
        return false;
    BuildPageViewMenu();
    AVMenuItem chosen =
        AVPageViewDoPopupMenu(pageView, pageViewMenu_, PopupX(x), y, true, pageViewMenuChoice_);
    // The position of the chosen entry is passed in again next time. If the menu is closed without
    // a choice, the earlier position stays.
    if (chosen)
        pageViewMenuChoice_ = AVMenuGetMenuItemIndex(pageViewMenu_, chosen);
    return true;
}

void PnlSpotColor::OnAdjustCursor(AVPageView, int, int) {
    SetStandardCursor(1000);
}

void PnlSpotColor::OnDraw(AVPageView pageView, const AVDevRect*) {
    // Called by the host whenever the view is redrawn and directly by ShowPickedColor after a
    // pick.
    if (SpotHandler* e = engine())
        e->drawSelection(pageView, 2);
}

int PnlSpotColor::EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) {
    if (SpotHandler* e = engine())
        e->invalidateSelection(pageView,
                               SelectionRedraw::now(redraw) ? ViewRedraw::Now : ViewRedraw::Later);
    return 0;
}

// --- undo of object changes ---

void PnlSpotColor::Undo() {
    if (!model_)
        return;
    model_->UndoObjectChange();
    // The step can change which inks the document uses, so the list is loaded again, which also
    // drops the selection.
    UpdateValues(PnlSpotColor::InfoLines::Kept);
}

void PnlSpotColor::Redo() {
    if (!model_)
        return;
    model_->RedoObjectChange();
    UpdateValues(PnlSpotColor::InfoLines::Kept);
}

bool PnlSpotColor::CanUndo() const {
    return model_ && model_->CanUndoObjectChange();
}

bool PnlSpotColor::CanRedo() const {
    return model_ && model_->CanRedoObjectChange();
}

bool PnlSpotColor::HandleUndoKey(int keyCode, ControlKey control, ShiftKey shift) {
    // The result tells whether the key was used up. It is false not only for other keys but also
    // if there is nothing to undo or redo.
    if ((keyCode != 'Z' && keyCode != 'z') || control == ControlKey::Up)
        return false;
    // Ctrl+Shift+Z redoes one step; it does not undo first.
    if (shift == ShiftKey::Held) {
        if (!CanRedo())
            return false;
        Redo();
        return true;
    }
    if (!CanUndo())
        return false;
    Undo();
    return true;
}

void PnlSpotColor::OnKeyDown(wxKeyEvent& event) {
    // An unused key is passed on to the control with the focus. A text field therefore gets Ctrl+Z
    // for itself only when the page has no step to undo.
    if (!HandleUndoKey(event.GetKeyCode(), event.ControlDown() ? ControlKey::Held : ControlKey::Up,
                       event.ShiftDown() ? ShiftKey::Held : ShiftKey::Up))
        event.Skip();
}

// --- commands ---

void PnlSpotColor::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    // Text typed into a field that still has the focus is taken over first, so that the command
    // works with the value on the screen.
    CommitFocusedTextCtrl(this);
    switch (id) {
    case 3525:
        RemoveColors();
        break;
    case 3526:
        NewColor();
        break;
    case 3527:
        ExportColors();
        break;
    case 3528:
        ImportColors();
        break;
    case 3529:
        EditCFF2Colors();
        break;
    case 3530:
        if (model_)
            model_->ResetTable();
        // The table has been reset, so the old row numbers are dropped before the list is filled
        // again.
        selectedRows_.Clear();
        FillList(-1);
        ShowDetails(-1);
        UpdateControls(ControlsUpdate::Partial);
        break;
    case 3536:
        DeleteSet();
        break;
    case 3537:
        SaveSetAs();
        break;
    case 3538:
        if (model_) {
            // The conversion changes the document. With the notifications off, its own changes do
            // not come back to the page while it is running.
            UnregisterNotifications();
            model_->ConvertPickedObject();
            RegisterNotifications();
            UpdateControls(ControlsUpdate::Partial);
        }
        break;
    case 3539:
        // The event can arrive although the button is disabled, and then nothing is run. Tooltips
        // are switched off for the whole program during the run, because wxToolTip::Enable has no
        // narrower scope, and come back afterwards.
        if (m_btnApply->IsEnabled()) {
            wxToolTip::Enable(false);
            Apply();
            wxToolTip::Enable(true);
        }
        break;
    default:
        break;
    }
    // Remove and New arrive through the layout's own connection first: passed on, they would
    // reach the event table and run a second time.
    if (id != 3525 && id != 3526)
        event.Skip();
}

void PnlSpotColor::NewColor() {
    SpotHandler* e = engine();
    if (!e)
        return;
    // The first selected ink serves as the template, -1 if there is none. It has to be read before
    // the selection is cleared below.
    const int templateRow = selectedRows_.empty() ? -1 : selectedRows_[0];
    if (!selectedRows_.empty()) {
        m_gridColors->ClearSelection();
        selectedRows_.Clear();
    }
    const int row = e->newColor("NewColor", templateRow);
    if (row < 0)
        return;
    // The new ink must have its row in the grid before that row can be selected, and selectedRows_
    // and the anchor are then set to match.
    FillList(row);
    m_gridColors->SelectRow(row, false);
    anchorRow_ = row;
    selectedRows_.Add(row);
    m_gridColors->MakeCellVisible(row, kColName);
    ShowDetails(row);
    UpdateControls(ControlsUpdate::Partial);
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

void PnlSpotColor::RemoveColors() {
    SpotHandler* e = engine();
    if (!e)
        return;
    std::vector<int> rows(selectedRows_.begin(), selectedRows_.end());
    // Removal goes from the highest row down, because each one moves the rows below it up. With
    // rows 5 and 7, removing 5 first would turn 7 into 6 and the wrong ink would go. Duplicates
    // are taken out for the same reason.
    std::sort(rows.begin(), rows.end(), [](int a, int b) { return a > b; });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A row leaves the grid only if the engine has removed its ink, so the two keep the same
    // numbering.
    for (int row : rows)
        if (e->removeColor(row) && row < m_gridColors->GetNumberRows())
            m_gridColors->DeleteRows(row, 1);
    selectedRows_.Clear();
    m_gridColors->ClearSelection();
    ShowDetails(-1);
    UpdateControls(ControlsUpdate::Partial);
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

namespace {

int inkListRunTableDialog(DlgSpotCTable* dialog) {
    const PnlSpotColor::TableDialogSeam& seam = inkListTableSeam();
    // A seam that has been set answers in place of the user and receives the finished dialog;
    // without one the dialog is shown as usual.
    return seam ? seam(*dialog) : ShowModalDialog(dialog);
}

} // namespace

void PnlSpotColor::ExportColors() {
    SpotHandler* e = engine();
    if (!e || selectedRows_.empty())
        return;
    // The dialog works on a table of its own. The colours go in as copies, so the ones in the list
    // stay with the engine, and the cast is needed just because add takes a pointer that is not
    // const.
    SColTable table(static_cast<int>(selectedRows_.size()));
    for (int row : selectedRows_)
        if (const SColor* c = e->rowColor(row))
            table.add(const_cast<SColor*>(c), SColTable::InkEntry::Copied);
    auto* dialog = new DlgSpotCTable(this, model_, 3, -1, &table);
    inkListRunTableDialog(dialog);
    dialog->Destroy();
    // selectedRows_ has not changed, so its rows are marked again in the grid to keep the two in
    // agreement. The second argument adds each row to those already selected.
    for (int row : selectedRows_)
        m_gridColors->SelectRow(row, true);
}

void PnlSpotColor::ImportColors() {
    SpotHandler* e = engine();
    if (!e)
        return;
    SColTable table(8);
    auto* dialog = new DlgSpotCTable(this, model_, 2, -1, &table);
    const int result = inkListRunTableDialog(dialog);
    dialog->Destroy();
    if (result == kResultOK) {
        // The number reported is the growth of the list and not the size of the table. If five
        // colours were chosen and the list grows from 12 to 15, the message says 3.
        const int before = e->rowCount();
        for (int i = 0; i < table.getCount(); ++i)
            if (const SColor* c = table.at(i))
                e->addColor(*c);
        const int added = e->rowCount() - before;
        if (added > 0) {
            ClearMessages();
            if (ReportList* list = model_->runContext() ? model_->runContext()->reportList : nullptr)
                list->AddNarrowText(
                    0, checkedFormat(AppText("IDS_SpotImport").c_str(), {added}).c_str(),
                    ReportRepeat::Add);
        }
    }
    // Runs after a cancelled dialog too. The information lines are kept, as the import message has
    // only just been added.
    UpdateValues(PnlSpotColor::InfoLines::Kept);
    // New inks are looked for at the end of the list, so it is scrolled there. An empty grid has
    // no last row and is left alone.
    if (m_gridColors->GetNumberRows() > 0)
        m_gridColors->MakeCellVisible(m_gridColors->GetNumberRows() - 1, kColName);
}

void PnlSpotColor::EditCFF2Colors() {
    if (!model_)
        return;
    // The dialog takes a vector, so the selection is copied over from the wxArrayInt.
    std::vector<int> rows(selectedRows_.begin(), selectedRows_.end());
    DlgSpotCFF2::Run(this, model_, rows);
}

void PnlSpotColor::SelectSet(int position) {
    if (!model_)
        return;
    // The control already shows the new choice when this is called. If the model refuses the set,
    // the choice is put back to the current one; SetSelection sends no event, so this does not
    // come back here.
    if (!model_->SelectSet(position - 2)) {
        m_choiceSets->SetSelection(model_->currentSet() + 2);
        return;
    }
    selectedRows_.Clear();
    FillList(-1);
    ShowDetails(-1);
    UpdateControls(ControlsUpdate::Partial);
    ShowDetails(SingleSelectedRow());
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

void PnlSpotColor::DeleteSet() {
    if (!model_)
        return;
    const int at = m_choiceSets->GetSelection();
    // Covers both fixed entries and the -1 of an empty selection.
    if (at < 2)
        return;
    if (DeleteParameterSet(m_choiceSets, model_, at, 2)) {
        // The deletion can change which set is the current one. It is selected again by its index
        // to load its values, and the choice is filled anew because the positions have moved.
        model_->SelectSet(model_->currentSet());
        FillSetChoice();
        selectedRows_.Clear();
        FillList(-1);
        ShowDetails(-1);
        UpdateControls(ControlsUpdate::Partial);
    }
}

void PnlSpotColor::SaveSetAs() {
    if (!model_)
        return;
    const std::string folder = model_->GetSettingsFolder();
    const std::string proposed = model_->GetCurrentSetName();
    // With Shift held and a set that can be written, the file dialog is skipped and null is passed
    // in place of a chosen name.
    if (model_->IsCurrentSetWritable() && IsShiftKeyDown()) {
        model_->SelectSetByName(nullptr);
        return;
    }
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kAllFiles, model_);
    wxString path;
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(proposed), &path,
                               "IDS_STAT_SAVE_AS", nullptr,
                               wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK)
        return;
    const std::string chosen = path.utf8_string();
    // The path is cut behind its last slash: "/a/b/Mine" becomes the folder "/a/b/" and the name
    // "Mine". The folder keeps its slash, so one is added to the expected folder if it lacks it.
    const size_t cut = chosen.find_last_of('/');
    const std::string chosenFolder = cut == std::string::npos ? "" : chosen.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? chosen : chosen.substr(cut + 1);
    std::string expected = folder;
    if (!expected.empty() && expected.back() != '/')
        expected += '/';
    // Only the name is handed to the model further down, so a file in another folder could not be
    // told apart from one in the settings folder and is refused. Upper and lower case do not count
    // in the comparison.
    if (strcasecmp(chosenFolder.c_str(), expected.c_str()) != 0) {
        ShowMessageDlgId(this, "IDS_PARA_WrongDir", wxOK | wxICON_ERROR);
        return;
    }
    // These are the texts of the two fixed entries of the choice; a set with one of those names
    // could not be told from them in the list.
    if (name == AppText("IDS_STAT_DOC") || name == AppText("IDS_STAT_CUSTOMER")) {
        if (ReportList* list = model_->runContext() ? model_->runContext()->reportList : nullptr)
            list->AddMessage(0, "IDS_CMM_NameReserv", nullptr);
        return;
    }
    if (model_->SelectSetByName(name.c_str()))
        FillSetChoice();
}

void PnlSpotColor::Apply() {
    if (!model_)
        return;
    // With Shift held the run goes over chosen files instead of the open document. Cancelling the
    // file choice returns before anything on the page has changed.
    if (IsShiftKeyDown()) {
        FileRange keepRange = FileRange::AllPages;
        std::vector<std::string> files;
        if (!ChooseInputFiles(this, model_, files, "IDS_STAT_PDF_FILES", &keepRange, nullptr,
                              nullptr, 4))
            return;
        model_->RunFiles(files, keepRange);
    } else {
        model_->Run(nullptr, nullptr, nullptr, FileRange::SelectionKept,
                    SpotData::RunKind::Standard);
    }
    // Both kinds of run end here. The inks of the document can be different now, so the selection
    // is dropped and the list, the details and the buttons are brought up to date.
    selectedRows_.Clear();
    FillList(-1);
    ShowDetails(-1);
    UpdateControls(ControlsUpdate::Partial);
    ShowColorSummary(PnlSpotColor::InfoLines::Removed);
}

void PnlSpotColor::OnChoice(wxCommandEvent& event) {
    const int id = event.GetId();
    // The two model choices, of the recipe and of the source colour, share one handler, which is
    // given the event to tell them apart.
    if (id == 3500 || id == 3511) {
        OnModelChoice(event);
    } else if (id == 3531) {
        SelectSet(m_choiceSets->GetSelection());
    } else if (id == 3535 && model_) {
        // The list is loaded again only if the range has really changed, since that also drops the
        // selection.
        if (UpdatePageRangeControls(m_intFrom, m_intTo, m_choiceRange, model_, m_lblFrom, m_lblTo,
                                    m_txtPageList, m_choiceRange->GetSelection()))
            UpdateValues(PnlSpotColor::InfoLines::Kept);
    }
    event.Skip();
}

void PnlSpotColor::OnPageRangeEntry(wxWindow* source) {
    if (!model_)
        return;
    if (source == m_intFrom || source == m_intTo) {
        auto* entry = static_cast<KVUIIntCtrl*>(source);
        // Leaving a field without having typed in it must not load the list again. The mark is
        // cleared after the value has been taken, so the same entry is not taken twice.
        if (!entry->IsModified())
            return;
        const bool changed = TakeIntervalEnd(m_intFrom, m_intTo, entry, model_, IsShiftKeyDown());
        entry->SetModified(false);
        if (changed)
            UpdateValues(PnlSpotColor::InfoLines::Kept);
    } else if (source == m_txtPageList) {
        if (wxValidator* validator = m_txtPageList->GetValidator()) {
            // The text goes to the model only if it passes the check. The transfer back happens in
            // both cases, so the field ends up showing the stored list and a rejected text
            // disappears.
            if (validator->Validate(this) && validator->TransferFromWindow())
                UpdateValues(PnlSpotColor::InfoLines::Kept);
            validator->TransferToWindow();
        }
    }
}
