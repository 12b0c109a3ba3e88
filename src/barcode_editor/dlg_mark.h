// The marks page of the barcode editor's notebook (page 3): the variable-data marks of the
// page's mark set in a list (identifier and kind), the settings of the selected mark (the
// empty-entry rule of fields; digits, start and increment of counters; digits of random
// numbers; format and offset of dates and times; the digit delimiter), the substitution rule,
// the two CSV data sources with their encodings and usage, and the picture folder. Every change
// of the marks is told to the frame as "CSVChanged" (value 1 when the records changed), which
// makes the marks manager rebuild its per-record mark sets.
#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/rc_mark.h"

class VDPMark;
class VDPMarkSet;
class wxListEvent;

class DlgMark : public RCMark, public DlgBarCodeBase {
public:
    // The encoding codes behind the encoding choices' entries, in entry order; the first five
    // are those the verification system reads.
    static constexpr int kEncodingCodes[18] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 5, 8, 6, 7};
    static constexpr int kDeviceEncodings = 5;

    DlgMark(wxWindow* parent, GEVNotify* notify);
    ~DlgMark() override;

    // The page's marks manager; Refilled: the page shows its mark set again.
    enum class Controls : bool { Kept, Refilled };
    void SetManager(BarcodePDFManager* manager, Controls controls);
    void RestoreColumnSizes();
    // The frame's sash moved by width pixels (or the frame's height changed).
    void ResizeColumns(int width, int height);
    void ResizeBy(int width, int height) { ResizeColumns(width, height); }
    // The device state changed: the source rows and the list follow it.
    void UpdateDeviceLists() {
        ArrangeSourceRows();
        RefreshAllRows();
    }
    void ReleaseShared() override;

    // The mark list.
    // Row -1 refreshes every row, the list emptied and rebuilt or its rows rewritten in place.
    enum class ListRows : bool { Rewritten, Rebuilt };
    void RefreshList(int row, ListRows rows);
    void RefreshAllRows();
    void CollectSelection();
    void UpdateControlStates();
    // A free identifier from the field's text (or the unknown-mark text), numbered "_01" on.
    std::wstring MakeUniqueName();

    // The selected mark's settings.
    void ShowMark(const VDPMark& mark);
    void ShowKindRows(int kind);
    void ShowDateFormat(const std::wstring& pattern);
    void SetOrderMode(int mode);

    // The data sources.
    void FillEncodingChoices();
    void ShowEncoding(int source);
    void ShowUseField(int source);
    void ShowUsage(int source);
    void ShowSourcePath(int source);
    void ArrangeSourceRows();

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnTextEvent(wxFocusEvent& event) override;

    VDPMarkSet* markSet() const { return set_; }
    const std::vector<int>& selection() const { return selection_; }
    int orderMode() const { return orderMode_; }

private:
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnItemFocused(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void bindList(bool on);
    void sendChanged(int value);
    int firstSelected() const { return selection_.empty() ? -1 : selection_.front(); }
    VDPMark* selectedMark() const;
    void removeSelected();
    void addMark();
    void renameOrSelect(const wxString& text);
    void retype();
    void onSettingsChoice(int id, VDPMark& mark);
    void onSettingsText(int id, VDPMark& mark);
    void chooseSource(int source);
    void chooseFolder();
    void typedSource(int source);
    void showSourceRow(int source);
    void fillSettingsChoices();

    std::vector<int> selection_;
    VDPMarkSet* set_ = nullptr;
    int orderMode_ = 0;
    wxBitmap ruleImages_[6];
};

// The pattern of a date format index ("???" for none of 0 to 8).
const wchar_t* DateFormatPattern(int index);
