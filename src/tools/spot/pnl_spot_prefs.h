// The spot-colour tool's defaults page: where the colour tables come from (the master-data
// server or a folder of the colour pool), how inks are matched (colour tables, automatic aliases,
// target output, the process-colour set or a profile's colorants), the four name corrections and
// the colour-analysis settings. The page keeps nothing itself: the server, folder, thresholds and
// process set take effect at once; the boxes and choices when the page is left.
#pragma once

#include "tools/spot/rc_spot_prefs.h"
#include "toolui/dialog_wx_basic.h"

class SpotData;

class PnlSpotPrefs : public RCSpotPrefs, public DialogWxBasic {
public:
    PnlSpotPrefs(wxWindow* parent, SpotData* model);
    ~PnlSpotPrefs() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override { UpdateValues(); }
    void UpdateValues();
    const char* GetHelpId() override { return "ID_SpotColors_Default"; }

    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnTextEvent(wxFocusEvent& event) override;

    // Stores the typed server name, switches the server on and connects; off again when the
    // connection fails.
    void ConnectMasterDataServer();
    void RefreshProcessSetChoice();

    SpotData* model() const { return model_; }

private:
    void InitTexts();
    void InitChoices();
    void ShowServerState();
    void AddLine(int level, const wxString& text);
    void ClearLines();

    SpotData* model_;

    wxDECLARE_EVENT_TABLE();
};
