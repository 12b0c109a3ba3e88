// The spot-colour tool's page of the tool palette (tool 4): a notebook of the tool's pages (the
// ink list and the defaults) over one SpotData. Entering the tool binds the model to the active document; leaving it detaches
// the model (writing the settings) and hands the document back to the host. The pages hear the
// host's page view themselves while they are current.
#pragma once

#include "base/object.h"
#include "tools/spot/rc_spot_main.h"
#include "toolui/dialog_common.h"

class PnlSpotAnalyze;
class PnlSpotColor;
class PnlSpotPrefs;
class PnlSpotTable;
class SpotData;

class DlgSpot : public RCSpotMain, public DialogCommon {
public:
    static constexpr int kPaletteIndex = 4;
    static constexpr int kInkListPage = 0;
    static constexpr int kAnalysisPage = 1;
    static constexpr int kPrefsPage = 2;
    static constexpr int kTablesPage = 3;

    DlgSpot(ToolRunContext* context, wxWindow* parent, wxSizer* container);
    ~DlgSpot() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void UpdateTitle() override;
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    // The ink list follows the document's pages itself (its own notification).
    bool WantsPagesDidChange() override { return false; }

    // Creates the model on first use.
    SpotData* GetData();
    PnlSpotColor* inkListPage() const { return inkList_; }
    PnlSpotAnalyze* analysisPage() const { return analysis_; }
    PnlSpotPrefs* prefsPage() const { return prefs_; }
    PnlSpotTable* tablesPage() const { return tables_; }

private:
    void CreatePages();

    ObjRef<SpotData> model_;
    PnlSpotColor* inkList_ = nullptr;
    PnlSpotAnalyze* analysis_ = nullptr;
    PnlSpotPrefs* prefs_ = nullptr;
    PnlSpotTable* tables_ = nullptr;
    bool pageChangeBound_ = false;
};
