// DlgSpotCTable: the colour-table editor of all tools. It shows one table of the colour pool (a
// colour book or a user table) in a list, edits a user table (colours added, removed, renamed,
// their type, overprint, intent and values), creates a new table, takes colours out of a table
// into the caller's table (import, pick) or puts the caller's colours into a table (export),
// and saves the edited table into the colour pool. The dialog works on its own copy of the
// table: only Save writes a file and only Copy touches the caller's table.
#pragma once

#include <memory>

#include <wx/imaglist.h>

#include "tools/spot/rc_color_table.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvfp_color_def.h"

class ColorBookList;
class DialogData;
class SColor;
class SColTable;

class DlgSpotCTable : public RCColorTable, public DialogWxBasic {
public:
    enum Id : int {
        kTableChoice = 3573,
        kNewName = 3574,
        kSearch = 3575,
        kProfileButton = 3576,
        kProcessChoice = 3577,
        kColorName = 3578,
        kTypeChoice = 3579,
        kOverprintChoice = 3580,
        kIntentChoice = 3581,
        kModelChoice = 3582,
        kFirstValue = 3583,
        kNewButton = 3591,
        kRemoveButton = 3592,
        kCopyButton = 3593,
        kSaveButton = 3594,
        kCloseButton = 5100,
    };

    // mode: 0 edit, 1 new table, 2 import, 3 export, 4 pick; toolData may be null (nothing can
    // then be saved); callerTable: the caller's colours in modes 2 to 4.
    DlgSpotCTable(wxWindow* parent, DialogData* toolData, int mode, int tableIndex,
                  SColTable* callerTable);
    ~DlgSpotCTable() override;

    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    void OnChar(wxKeyEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

    // Operations behind the controls (public for the tests' simulated events).
    void LoadTable();
    // Row -1 refills every row, the list emptied first or its rows rewritten in place.
    enum class ListRows : bool { Rewritten, Emptied };
    void FillList(int row, ListRows rows);
    void RefreshAll();
    void RefreshProcessSetChoice();
    void SetColumnWidths();
    void NewColor();
    void RemoveColors();
    void CopyColors();
    bool SaveTable();
    void SetColorValue(int row, int entryId, double value);
    void RenameColor(int row);
    void StoreLastTable();
    // The row of the first colour whose name holds the text (with a blank before a text that
    // begins with a digit); -1 when none.
    int SearchColor(const wxString& text) const;

    int mode() const { return mode_; }
    int tableIndex() const { return tableIndex_; }
    bool editable() const { return editable_; }
    SColTable* table() const { return table_.get(); }
    SColTable* callerTable() const { return callerTable_; }
    int selectedCount() const;

    bool saved = false;

private:
    ColorBookList* bookList() const;
    void InitControls();
    void InitTableChoice();
    void SelectInitialTable();
    void SetRowCells(int row);
    void SetTypeCell(int row);
    void SetOverprintCell(int row);
    void SetModelCell(int row);
    void SetIntentCell(int row);
    std::vector<int> selectedRows() const;
    void ChangeTable();
    void ChangeProcessSet();
    void ChooseProcessProfile();
    void SetSelectedValue(int which, int index);
    void ShowColorModel();
    void EndWith(int result);

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnListSelect(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    DialogData* toolData_;
    int mode_;
    int tableIndex_;
    SColTable* callerTable_;
    std::unique_ptr<SColTable> table_;
    bool editable_ = false;
    // No table to choose (a fresh user's pool): the choice holds only the line saying so.
    bool noTables_ = false;
    std::unique_ptr<wxImageList> imageList_;
    KVFPColorDef colorDef_;
    wxWindow* parentWindow_;
    std::shared_ptr<FirstColumnFill> namesFill_;
    static constexpr int kLeastNameColumn = 60;

    wxDECLARE_EVENT_TABLE();
};

// The editor as the tools open it (toolui/color_table_dialog.h), registered at load.
int ShowSpotColorTableDialog(wxWindow* parent, DialogData* model, int mode, int tableIndex,
                             SColTable* callerTable, bool* saved);
