// The screening tool's settings page: the catalogue file in use (typed or chosen), the list of
// the document's screening sets with a short description, the frequency unit of that
// description, and New, Edit and Delete of sets through the parameter dialog.
#pragma once

#include <memory>

#include "toolui/dialog_common.h"
#include "tools/screening/rc_screen_settings.h"

class ScreeningData;
class wxImageList;

class PnlScreenSettings : public RCScreenSettings, public DialogCommon {
public:
    PnlScreenSettings(wxWindow* parent, ScreeningData* model, ToolRunContext* context);
    ~PnlScreenSettings() override;

    bool EnterPage() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_ScreenSelec_Settings"; }
    void UpdatePage(int hint, bool isCurrent) override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    wxListCtrl* GetList() override { return m_listSets; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnDoubleClick(wxMouseEvent& event) override;
    void OnItemDeselected(wxListEvent& event) override;
    void OnItemSelected(wxListEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;

    void FillList();
    void SizeColumns(int extra);
    // The description column of an entry.
    wxString Description(int entry) const;
    bool LoadCatalogue(const char* path);
    void NewSet();
    void EditSet();
    void DeleteSet();
    void BrowseCatalogue();
    void EnableControls();
    long SelectedRow() const;

private:
    void SetTexts();
    void ShowSettings();
    void OnButton(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    ScreeningData* model_;
    std::unique_ptr<wxImageList> images_;

    wxDECLARE_EVENT_TABLE();
};
