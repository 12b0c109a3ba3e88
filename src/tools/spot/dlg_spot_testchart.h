// The test chart dialog of the spot-colour tool: the chart's paper, patches, layout (plain or
// the chart reader's), labels and the output file of one colour table. Every control writes
// the tool's chart settings at once; OK (Save As) only hands the chosen path to the caller,
// which creates the chart.
#pragma once

#include <string>

#include "tools/spot/rc_testchart.h"
#include "toolui/dialog_wx_basic.h"

class SpotData;

class DlgSpotTestchart : public RCTestchart, public DialogWxBasic {
public:
    DlgSpotTestchart(wxWindow* parent, SpotData* model, int tableIndex);
    ~DlgSpotTestchart() override;

    void InitControls();
    void TransferToControls();
    // Paper and patch lengths from the settings, in the model's unit.
    void ShowLengths();
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;

    void OnNumberKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // Points per unit of the model's length unit (0 mm, 1 cm, 2 pt, 3 inch, 4 micrometre).
    static double PointsPerUnit(int unit);
    const std::string& outputPath() const { return outputPath_; }

private:
    void EndWith(int result);

    SpotData* model_;
    int tableIndex_;
    std::string outputPath_;

    wxDECLARE_EVENT_TABLE();
};
