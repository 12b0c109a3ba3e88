// The CFF2 import dialog: the table of line types (number, name and display colour of each)
// and the choice between the file's line widths and one fixed width. Table changes go to the
// module-wide import settings at once; the width choice, width and unit are stored when the
// dialog closes. There is no OK or Cancel: the close box ends it. Host thread only.
#pragma once

#include <memory>
#include <vector>

#include "toolui/dialog_wx_basic.h"
#include "toolui/rc_imp_cff2.h"

class KVFPColorDef;
class wxGridEvent;

class DlgImpCFF2 : public RCImpCFF2, public DialogWxBasic {
public:
    explicit DlgImpCFF2(wxWindow* parent);
    ~DlgImpCFF2() override;
    DlgImpCFF2(const DlgImpCFF2&) = delete;
    DlgImpCFF2& operator=(const DlgImpCFF2&) = delete;

    // Row row shows line type index (1..99).
    void ShowRow(int row, int index);
    // Column 2 takes the width the grid has left (dx, dy: the size change not yet laid out).
    void FitNameColumn(int dx, int dy);
    // The grid's selected rows, ascending, into the dialog's list.
    void CollectSelectedRows();
    // Remove only for a selection without the built-in rows 0 to 3.
    void UpdateEnabling() override;
    // The width choice, width and unit into the import settings.
    void StoreLineWidth();

    const std::vector<int>& selectedRows() const { return selected_; }
    int currentIndex() const { return currentIndex_; }
    int anchorRow() const { return anchorRow_; }
    int rowCount() const { return rowCount_; }
    KVFPColorDef* colourDef() const { return colourDef_.get(); }

    void OnValueKillFocus(wxFocusEvent& event) override;
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnUnitChoice(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    // The line-type number in column 1 of a row; 0 when it does not read.
    int indexOfRow(int row) const;
    void selectOnly(int row);
    void showCurrentColour();

    std::unique_ptr<KVFPColorDef> colourDef_;
    int unit_ = 2;
    wxSize lastSize_;
    std::vector<int> selected_;
    int anchorRow_ = -1;
    int currentIndex_ = 0;
    int rowCount_ = 0;
    bool stored_ = false;
};

// The menu command: the dialog modal over the host window.
void OpenCFF2ImportDialog(void* clientData);
