// The colour management tool's ICC profiles page: the document's output intent (removed, made
// from a profile file, its profile saved) and the profiles embedded in the colour spaces of the
// scanned pages (the chosen ones removed, replaced by a profile file, one saved).
#pragma once

#include <string>

#include "tools/colour_management/rc_cmm_icc_profile.h"
#include "toolui/dialog_common.h"

class CmmData;

class PnlCmmICC : public RCCmmICCProfile, public DialogCommon {
public:
    PnlCmmICC(wxWindow* parent, CmmData* model, ToolRunContext* context);
    ~PnlCmmICC() override;

    bool EnterPage() override;
    void RefreshPage() override { Refresh(true); }
    const char* GetHelpId() override { return "ID_ClrMngmt_ICCProfiles"; }
    void UpdatePage(int hint, bool isCurrent) override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    wxListCtrl* GetList() override { return m_listProfiles; }

    void OnButton(wxCommandEvent& event) override;
    void OnListSelection(wxListEvent& event) override;

    void Refresh(bool full);
    void UpdateButtons();
    void UpdateProfileButtons();
    void ShowOutputIntent();
    void FillProfileList();

    // The operations behind the buttons, once the file is chosen.
    void DeleteOutputIntent();
    bool SetOutputIntentFrom(const std::string& path);
    bool SaveOutputIntentTo(std::string path);
    bool DeleteProfiles();
    bool ReplaceProfilesWith(const std::string& path);
    bool SaveProfileTo(int entry, std::string path);
    // A profile description as a file name: no folder separators, drive colons or control
    // codes; "unknown" text for an empty one.
    static std::string ProposedFileName(const std::string& description);
    // The description of the output intent's profile; false without an output intent.
    bool OutputIntentDescription(std::string& description, bool* hasProfile) const;

private:
    void CreateControls();
    void MarkSelectedEntries();
    void ShowDocumentMessages();
    enum class FileDialog : bool { Open, Save };
    std::string ChooseProfile(const char* titleKey, const std::string& folder,
                              const std::string& name, FileDialog save);

    CmmData* model_;
};
