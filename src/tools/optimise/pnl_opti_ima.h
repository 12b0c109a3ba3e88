// The optimise tool's images page: resampling (method, target resolution, threshold) and
// recompression (compression, JPEG quality) of colour, greyscale and monochrome images, with
// the six resolutions shown in the resolution unit shared with the text and graphics page.
// Every change goes straight into the tool data's record and is told to the main panel; a unit
// pick is no change of the record.
#pragma once

#include <wx/arrstr.h>

#include "tools/optimise/opti_page.h"
#include "tools/optimise/rc_opti_image.h"
#include "toolui/dialog_common.h"

class OptimizeData;
struct OptimizePara;

class PnlOptiIma : public RCOptiImage, public DialogCommon, public OptiPage {
public:
    // Window ids of the six check boxes.
    static constexpr int kColourResample = 3911, kColourCompress = 3912;
    static constexpr int kGreyResample = 3913, kGreyCompress = 3914;
    static constexpr int kBitmapResample = 3915, kBitmapCompress = 3916;
    // Bounds of the targets and the thresholds in pixels per inch.
    static constexpr double kTargetLeast = 8, kTargetMost = 2400, kThresholdMost = 10000;

    PnlOptiIma(wxWindow* parent, OptimizeData* data);
    ~PnlOptiIma() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void UpdateControls(ControlsUpdate full) override;
    const char* GetHelpId() override { return "ID_Optimize_Images"; }

    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);

    const wxArrayString& compressionTips() const { return m_compressionTips; }

private:
    void InitControls();
    void StoreResampling(wxChoice* choice);
    void StoreCompression(wxChoice* choice);
    void ShowResampling(wxChoice* choice);
    void ShowCompression(wxChoice* choice);
    void ShowResolutions();
    // Keeps the target's threshold within the target to ten times it; with a ratio the
    // threshold becomes ratio x target (clamped) and is stored.
    void UpdateThresholdRange(KVUIDbleCtrl* target, const double* ratio);
    int unit() const;

    wxArrayString m_compressionTips;
    OptimizeData* m_data;
    wxDECLARE_EVENT_TABLE();
};
