// The missing-file question of the imposition editor over its generated layout: the missing
// name, an entry for the file to use instead with a browse button, "Retry" (1005) and
// "Cancel" (1006).
#pragma once

#include <string>

#include "view/rc_dlg_missing_file.h"

class DlgMissingFile : public RCDlgMissingFile {
public:
    DlgMissingFile(wxWindow* parent, const std::wstring& name);

    // The located file as entered or browsed, and its folder (empty when it has none).
    std::wstring GetFile() const;
    std::wstring GetFolder() const;

private:
    void OnBrowse(wxCommandEvent& event);
    void OnRetry(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
};
