// The model of the view acceleration: every image of the bound document gets a low-resolution
// copy (a view alternate, kept in the image under "KRVS_ViewAlternate") that a low-resolution
// display shows instead of the image. Four settings kept in the global settings file (remove the
// old alternates, make new ones, the proxy resolution and the threshold above which an image
// gets one), the counts the dialog shows, and a timing mode that renders every page as its view
// image and stamps the time it took on the page. No parameter sets. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/config_file.h"
#include "toolui/dialog_data.h"

class PDFToolX;

class ViewAccData : public DialogData {
public:
    // The defaults (per inch), then "VACC_REM", "VACC_CRE", "VACC_RES", "VACC_THR" and
    // "VACC_RUnit" of the global settings; a missing key keeps its default.
    ViewAccData();
    // The settings and the unit of the other model; no document object.
    ViewAccData(const ViewAccData& other);
    ViewAccData& operator=(const ViewAccData&) = delete;
    // Writes the five keys.
    ~ViewAccData() override;

    DialogData* Clone() const override { return new ViewAccData(*this); }
    // The common settings and the four settings exactly equal.
    bool IsEqual(const DialogData& other) const override;
    // The base binding, then a document object over the view's document; false (messages shown)
    // when the base found no page view or the object reported an error.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    PDFTool* GetPDFTool() const override;
    // Converts resolution and threshold into the new unit (0 per inch, 1 per centimetre).
    void SetResolutionUnit(int code) override;

    // Undoes a wire-frame or low-resolution view of the whole document, removes the old view
    // alternates when asked and makes new ones; with resolution equal to threshold and modifier
    // flag 1 held, the timing mode runs instead. Nothing without a document object.
    void Run();
    // The same with the modifier flags given (the host's: 1 Shift, 4 Ctrl, 8 Alt).
    void Run(uint32_t modifierKeys);
    // The images and the view alternates of the host's active document (0 and 0 without one).
    static void CountImages(int& images, int& alternates);

    void LoadSettings();
    void SaveSettings();

    // Resolution and threshold in pixels per inch.
    double resolutionPerInch() const;
    double thresholdPerInch() const;

    bool removeAlternates = false;
    bool createAlternates = true;
    double resolution = 72.0; // in the resolution unit
    double threshold = 108.0; // same unit

private:
    // The stored settings and the fields they fill.
    std::vector<ConfigFile::Binding> settingBindings();
    void runTimingMode(double res);

    std::unique_ptr<PDFToolX> tool_;
};
