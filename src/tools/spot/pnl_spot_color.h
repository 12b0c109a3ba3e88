// The spot-colour tool's ink-list page: one grid row per ink of the document's spot-colour
// engine (swatch, name, output symbol and text, where the definition comes from, type and the
// optional overprint, recipe and rendering-intent columns), the recipe, create-from and deposit
// of the one ink in focus, the table commands (new, remove, import, export, CFF2, reset), the
// parameter set with the page range, and Apply (with Shift: chosen PDF files) and Apply to the
// picked object. While the page is current a click in the host's page view shows the colour of
// the object under the pointer and what the run makes of it, a right click offers Undo and Redo
// of object changes, and Ctrl+Z / Ctrl+Shift+Z undo and redo them.
//
// The page keeps no ink state of its own: every edit goes to the engine (SpotHandler) through
// the tool's model (SpotData), and the rows are redrawn from the engine afterwards.
#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>

#include <functional>

#include "tools/spot/rc_spot_color.h"
#include "tools/spot/row_click.h"
#include "toolui/dialog_common.h"
#include "toolui/tool_edit_menu.h"

class DlgSpotCTable;
class KVFPColorDef;
class LayerColor;
class SpotData;
class SpotHandler;
class wxBookCtrlEvent;
class wxGridEvent;
class wxGridSizeEvent;
class wxImageList;
class wxMenu;

// The colour values of a picked colour as the ink list shows them ("C: 10.0% M: ...", the
// colorants of a Separation or DeviceN but None, "  -  " between them).
wxString FormatColorValues(LayerColor& colour);

class PnlSpotColor : public RCSpotColor, public DialogCommon {
public:
    // Logical columns of the ink grid; 6 to 8 are optional (shown while their width is above 0).
    enum Column : int {
        kColSwatch = 0,
        kColName = 1,
        kColSymbol = 2,
        kColOutput = 3,
        kColSource = 4,
        kColType = 5,
        kColOverprint = 6,
        kColRecipe = 7,
        kColIntent = 8,
    };
    // The list arguments of BuildChoiceMenu.
    enum ChoiceList : int {
        kOutputList = 0,
        kRecipeList = 1,
        kSourceList = 2,
        kTypeList = 3,
        kOverprintList = 4,
        kIntentList = 5,
    };
    // Ids of the popup menus: the column menu 10..12; the cell menu's items 20..25; the output
    // choices 100..102; the source, type, overprint, intent and recipe choices 200..219; the
    // ink targets from kTargetBase on (one per row, so every row can be a target).
    static constexpr int kTargetBase = 1000;
    static constexpr int kTargetLast = 29999;

    PnlSpotColor(wxWindow* parent, SpotData* model);
    ~PnlSpotColor() override;

    // --- the page interface ---
    bool EnterPage() override;
    bool LeavePage() override;
    // full: the rows anew (as after a change of the document's pages); else the enabling.
    void UpdateControls(ControlsUpdate full) override;
    // Whether writing the ink summary line first takes the information lines before it off the
    // message list.
    enum class InfoLines { Kept, Removed };
    void RefreshPage() override { UpdateValues(InfoLines::Kept); }
    void UpdateValues(InfoLines lines);
    void UpdatePage(int delta, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_SpotColors_SpotColors"; }
    wxGrid* GetGrid() override { return m_gridColors; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }

    // --- the host's page view ---
    bool WantsClicks() override { return true; }
    bool WantsRightClicks() override { return true; }
    bool WantsAdjustCursor() override { return true; }
    bool WantsDrawing() override { return true; }
    bool WantsPagesDidChange() override { return true; }
    bool WantsDocWillClose() override { return false; }
    bool WantsPageViewChanged() override { return false; }
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool OnRightClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnAdjustCursor(AVPageView pageView, int x, int y) override;
    void OnDraw(AVPageView pageView, const AVDevRect* updateRect) override;
    int EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) override;
    void OnPagesDidChange(PDDoc doc, int operation, int from, int to, int error) override;
    bool WantsOwnTool() const;
    // The click at device point (x, y) with the host's modifier bits (4: below the last hit).
    bool ShowPickedColor(AVPageView pageView, int x, int y, int modifiers);
    bool ShowPageViewMenu(AVPageView pageView, int x, int y);
    // Where the page-view popup opens for a click at x.
    static int PopupX(int x) { return x >= 26 ? x - 25 : x; }

    // --- undo of picked-object changes (also the host menus' procedures) ---
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // Ctrl+Z undoes, Ctrl+Shift+Z redoes one step; true when one ran.
    bool HandleUndoKey(int keyCode, ControlKey control, ShiftKey shift);

    // --- the window (construction helpers and column bookkeeping) ---
    wxMenu* BuildChoiceMenu(int list) const;
    int GridColumnOf(int column) const;
    // The logical column shown at a grid column.
    int ColumnAt(int gridColumn) const;
    void SetupOptionalColumn(int gridColumn, int kind);
    void SetOptionalColumnLabel(int gridColumn, int kind);
    void StoreColumnWidths(int column, int width);
    void ApplyColumnWidths();
    void FillSetChoice();

    // --- rows ---
    void FillList(int row);
    void ShowName(int row);
    void ShowOutput(int row);
    void ShowSource(int row);
    void ShowType(int row);
    void ShowOverprint(int row);
    void ShowRecipe(int row);
    void ShowIntent(int row);
    void SetOutputChoices(int row);
    bool IsColumnShown(int column) const;
    void ShowColumn(int menuId, bool show);
    void ShowColorSummary(InfoLines lines);

    // --- ink editing ---
    void SetName(int row, const wxString& text);
    void SetOutput(int row, const wxString& text);
    void SetSource(int row, const wxString& text);
    void SetType(int row, const wxString& text);
    void SetOverprint(int row, const wxString& text);
    void SetIntent(int row, const wxString& text);
    void SetRecipeModel(int row, const wxString& text);
    void ShowDetails(int row);
    void ShowRecipePane(int row);
    void ShowCreatePane(int row);
    void ShowDepositPane(int row);
    void ReadGridSelection();
    // The single selected row, -1 unless exactly one row is selected.
    int SingleSelectedRow() const;
    void SelectAlone(int row);
    // The text applied by a popup item (menu id, item text) to every selected row.
    void ApplyMenuChoice(int id, const wxString& text);
    // The cell menu as it would pop up for the current selection (built on first use).
    wxMenu* PrepareCellMenu();

    // --- commands ---
    void NewColor();
    void RemoveColors();
    void ExportColors();
    void ImportColors();
    void EditCFF2Colors();
    void SelectSet(int position);
    void DeleteSet();
    void SaveSetAs();
    void Apply();
    void OnPageRangeEntry(wxWindow* entry);

    // Event handlers.
    void OnGridKeyUp(wxKeyEvent& event) override;
    void OnEntryKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnModelChoice(wxCommandEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnColAutoSize(wxGridSizeEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    // What a test answers in place of the modal colour-table editor (import and export): the
    // dialog is made as for the user and handed over; the answer is the dialog's result.
    using TableDialogSeam = std::function<int(DlgSpotCTable& dialog)>;
    static void SetTableDialogSeam(TableDialogSeam seam);

    SpotData* model() const { return model_; }
    SpotHandler* engine() const;
    const wxArrayInt& selectedRows() const { return selectedRows_; }
    int anchorRow() const { return anchorRow_; }
    bool entered() const { return entered_; }
    int pageViewMenuChoice() const { return pageViewMenuChoice_; }
    AVMenu pageViewMenu() const { return pageViewMenu_; }
    wxMenu* cellMenu() const { return cellMenu_; }
    wxMenu* columnMenu() const { return columnMenu_; }
    const wxArrayString& outputChoices() const { return outputChoices_; }
    KVFPColorDef* recipeWidget() const { return recipeDef_; }

private:
    void SetControlTexts();
    void SetupLists();
    void BuildPageViewMenu();
    void AddMessageLine(int level, const wxString& text);
    void ClearMessages();
    // Process the model-choice position of the recipe choice (4 CMYK, 0 Lab, 3 RGB, 8 the
    // multicolour set); -1 for none.
    static int ModelCodeOfPosition(int position);
    void RedrawOutputsOnto(int row);
    void ShowEditableCell(int row, int column, bool readOnly);
    // The multicolour set of the preferences when it is not plain CMYK, else null.
    const class SColTable* MulticolorSet() const;

    SpotData* model_;
    KVFPColorDef* recipeDef_ = nullptr;
    KVFPColorDef* createDef_ = nullptr;
    KVFPColorDef* depositDef_ = nullptr;
    wxImageList* outputImages_ = nullptr;
    wxArrayString outputChoices_;
    wxArrayString sourceChoices_;
    wxArrayString typeChoices_;
    wxArrayString overprintChoices_;
    wxArrayString intentChoices_;
    wxArrayString recipeChoices_;
    wxArrayInt selectedRows_;
    wxMenu* cellMenu_ = nullptr;
    wxMenu* columnMenu_ = nullptr;
    int anchorRow_ = -1;
    AVMenu pageViewMenu_ = nullptr;
    int pageViewMenuChoice_ = 0;
    ToolEditMenu editMenu_;
    bool entered_ = false;

    wxDECLARE_EVENT_TABLE();
};
