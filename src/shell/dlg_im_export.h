// The parameter-set import and export dialog: the categories to copy, whether imported files
// replace files of the same name, the exchange folder, and Import and Export with a progress
// bar of the dialog's own. It stays open until it is cancelled; its model stores the choices
// when the dialog goes. Host thread only.
#pragma once

#include <memory>

#include "toolui/dialog_wx_basic.h"
#include "toolui/rc_im_export.h"

class ImExData;

class DlgImExport : public RCImExport, public DialogWxBasic {
public:
    explicit DlgImExport(wxWindow* parent);
    ~DlgImExport() override;
    DlgImExport(const DlgImExport&) = delete;
    DlgImExport& operator=(const DlgImExport&) = delete;

    ImExData& model() { return *model_; }
    // How many copies ran, and whether the last one succeeded.
    int runs() const { return runs_; }
    bool lastRunOk() const { return lastRunOk_; }

    void OnButton(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnPathText(wxCommandEvent& event);
    void OnBackupPathKillFocus(wxFocusEvent& event) override;

private:
    void takePath();
    // Shows under the buttons what the last copy did (m_labelResult).
    void ShowResult(bool imported);

    std::unique_ptr<ImExData> model_;
    int runs_ = 0;
    bool lastRunOk_ = false;
};

// The menu command "KRVS:ImExport21": the dialog modal over the host window.
void OpenImExportDialog(void* clientData);
