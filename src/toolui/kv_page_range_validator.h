// The validator of a page-list entry such as 1,3-5: it refuses keys other than digits, "," and
// "-", checks the text before a dialog takes it, writes the selection into the entry and takes
// an edited text back, either into a settings model's page range or into a page range of its
// own. Neither is owned.
#pragma once

#include <wx/validate.h>

class DialogData;
class PageRange;
class wxTextCtrl;

class KVPageRangeValidator : public wxValidator {
public:
    explicit KVPageRangeValidator(DialogData* model);
    explicit KVPageRangeValidator(PageRange* range);
    KVPageRangeValidator(const KVPageRangeValidator& other);

    wxObject* Clone() const override { return new KVPageRangeValidator(*this); }
    // Any text of a disabled entry; else a valid page list, or an alert "IDS_STAT_INPUT_ERR".
    bool Validate(wxWindow* parent) override;
    // The range as text (PageRange::format), without a change notification.
    bool TransferToWindow() override;
    // An edited, non-empty text into the range; false when nothing was taken.
    bool TransferFromWindow() override;

    void OnChar(wxKeyEvent& event);

private:
    wxTextCtrl* entry() const;
    DialogData* model_ = nullptr;
    PageRange* range_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
