// The document list panel of the document assembly window: one grid row per part of the
// montage with its options (page selection, page list, sides, padding, separator sheet and its
// text, blank pages, insert sheets, paper), the order and document commands, the length unit,
// the preview size, the document sets, the papers, the layout switch and the create button,
// and the message list. Every notification goes to the frame through GEVNotify::Event.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "base/file_path.h"
#include "tools/document_assembly/rc_da_pnl_list.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/layout_support.h"
#include "toolui/modifier_keys.h"
#include "view/qvx_dlg_util.h"

class DAMontage;
class DAPaperTable;
class GEVNotify;
class ReportWxList;
class ToolRunContext;
class wxGridEvent;
class wxGridSizeEvent;

// The lower pane of the window's splitter: its minimum keeps the grid's rows shown.
class DAPnlList : public LayoutPane<RCDAPnlList>, public DialogWxBasic {
public:
    static constexpr int kColumns = 12;
    static constexpr int kFiller = 12;

    DAPnlList(wxWindow* parent, GEVNotify* frame, DAMontage* montage);
    ~DAPnlList() override;

    // What the frame calls.
    bool Init();
    void OnClose();
    void OnWidthChanged(int dw, int dh);
    void SetPreviewSize(int entry);
    void FillGrid(int row);
    void ShowSelection();
    void SetAnchorToLastSelected();
    void ShowMessages();
    void ClearMessages();
    void AddMessage(int level, const char* text);
    void AddMessageW(int level, const wchar_t* text);
    // Document ids (true) or files (false).
    void SetDropTarget(bool documentIds);
    void EndCellEdit();
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;

    // Commands (also reached from the controls and menus).
    bool ApplyCellValue(int row, int gridColumn, const wxString& text);
    void OnMenuCommand(int id);
    void MoveSelected(int buttonId);
    void DeleteSelectedParts();
    void AddDocuments();
    void ReplaceDocument();
    // Shift held: the set's parts come after the listed ones.
    void SelectDocSet(int entry, ShiftKey shift);
    // The automatic save on close writes "DocSet.ini"; Shift held writes a chosen set without
    // the file dialog.
    enum class SetSaving : bool { Automatic, Interactive };
    void SaveDocSet(SetSaving saving, ShiftKey shift);
    void RemoveDocSet();
    void EditPapers();
    // The papers edited in the paper dialog become the montage's.
    void ApplyPapers(const DAPaperTable& edited);
    void SwitchLayout();
    // Shift held: the new document opens untitled, with no file dialog.
    void CreateDocument(ShiftKey shift);
    void DropFiles(const wxPoint& point, const wxArrayString& files);
    void DropIdMap(const wxPoint& point);
    void ShowOptionalColumn(int column, bool shown);
    // A click in a cell: the selection rules of Ctrl and Shift; true when a Shift range was
    // selected (the grid then does not process the click).
    bool SelectByClick(int row, ControlKey control, ShiftKey shiftKey);
    // Up (-1) or down (+1) from the selection; false when the key goes on to the grid.
    bool SelectByArrow(int direction);

    // Column mapping and state, read by the frame and the tests.
    int GridColumn(int logical) const;
    int LogicalColumn(int gridColumn) const;
    bool ColumnShown(int logical) const { return shown_[logical]; }
    int ColumnWidth(int logical) const { return widths_[logical]; }
    const std::vector<int>& SelectedRows() const { return selected_; }
    int AnchorRow() const { return anchor_; }
    const wxString& PaperText(int paper) const { return paperTexts_[paper]; }
    const wxString& YesText() const { return yesNo_[1]; }
    const wxString& NoText() const { return yesNo_[0]; }
    const wxString& SelectionText(int k) const { return pageSel_[k]; }
    const wxString& SeparatorText(int k) const { return separators_[k]; }
    const FilePath& CurrentSetFile() const { return setFile_; }
    const std::string& DocSetsFolder() const { return setsFolder_; }
    ReportWxList* Messages() const { return report_.get(); }
    void FitFillerColumn(int dw);
    // Widens every column but the last to the widest text of its cells; true when one grew.
    bool WidenColumnsToTexts();
    void FitPathEntry(int dw);
    void FitMessageColumn();
    void FillDocSetChoice();

    void OnTextEvent(wxFocusEvent& event) override;

private:
    void InitControls();
    void BuildPaperTexts();
    void LoadColumnPrefs();
    void SaveColumnPrefs();
    void CollectSelection();
    void ShowSelectedPath();
    void ShowFileColumns(int row);
    void ShowSelectionColumn(int row);
    void ShowRangeColumn(int row);
    void ShowPartValue(int row, int column);
    void SetCell(int row, int logical, const wxString& text);
    void UpdateLayoutButton(bool notify);
    void Notify(const wchar_t* name, int value);
    wxGridCellAttr* ColumnAttr(int logical);
    void ApplyColumnAttrs();
    void BuildMenus();
    wxMenu* BuildPaperMenu();
    std::string ConfigFolder() const;

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellRightClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnTabbing(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnCombo(wxCommandEvent& event);

    DAMontage* montage_;
    GEVNotify* frame_;
    std::vector<int> selected_;
    wxString pageSel_[3];
    wxString yesNo_[2];
    wxString separators_[3];
    wxString paperTexts_[12];
    wxString mixedPrefix_;
    int anchor_ = -1;
    bool shown_[kColumns];
    int widths_[kColumns];
    std::unique_ptr<wxMenu> menus_[9];
    std::unique_ptr<ToolRunContext> context_;
    std::unique_ptr<ReportWxList> report_;
    std::string setsFolder_;
    FilePath setFile_;
    int setEntry_ = 0;
    bool papersStale_ = false;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
