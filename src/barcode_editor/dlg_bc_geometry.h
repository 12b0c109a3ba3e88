// The barcode panel's geometry page: the module width (as a length, a percentage of the
// symbology's nominal width or a magnification class SC0 to SC9), its snapping to a device
// resolution, the line distance of line codes, the module height, the bar width reduction, the
// symbol size, encoding and error correction of Data Matrix and QR codes with the values the
// encoder used, and the dynamic-content options of free texts. Each change goes into the bound
// barcode at once and is told to the notify target as "BarcodeDataChanged" with its change code.
#pragma once

#include <string>

#include "barcode_editor/rc_geometry.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class GEVNotify;

class DlgBCGeometry : public RCGeometry {
public:
    // The magnification classes SC0 to SC9 as factors of the nominal module width.
    static constexpr double kMagnification[10] = {0.82, 0.91, 1.0,  1.1,  1.2,
                                                  1.35, 1.5,  1.65, 1.85, 2.0};

    DlgBCGeometry(wxWindow* parent, GEVNotify* notify);
    ~DlgBCGeometry() override;

    void SetBarcodeData(BarcodeData* data);
    // Shows the barcode's effective module height (an automatic one follows the content).
    void UpdateModuleHeight();
    // The barcode page has no variable content: its group goes.
    void HideDynamicContent();
    void UpdateDMatrixHelpText();
    void UpdateQRHelpText();
    void SelectModuleWidthEntry(double width);

    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void SendDataChanged(int code);

    BarcodeData* data() const { return data_; }

private:
    void updateBarcode();
    void updateFreeText();
    void showWidth();
    void show2DRows(bool on, bool qr);

    BarcodeData* data_ = nullptr;
    GEVNotify* notify_;
    QVXDlgUtil util_;
    bool freeTextLayout_ = false;
};

// The text of a Data Matrix symbol size index (1 to 30), "Automatic" for any other.
std::string DMatrixSizeName(int index);
