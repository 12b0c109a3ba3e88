// The barcode panel: the type in three categories, the content with its add-on, binary and 2D
// forms, marks put into the content, the record rows, the five settings pages and the preview
// of the current barcode. Every change of the barcode is told to the frame as
// "BarcodeDataChanged" with its change code. The text and barcode pages of the editor derive
// from it.
#pragma once

#include <memory>

#include "barcode_editor/dlg_bar_code_base.h"
#include "base/object.h"
#include "barcode_editor/rc_dlg_bar_code.h"
#include "view/gev_event_handler.h"

class DlgBCGeometry;
class DlgBCPosition;
class DlgBorder;
class DlgColor;
class DlgText;
class ScreeningData;
class wxSpinEvent;

class DlgBarCode : public RCDlgBarCode, public GEVNotify, public DlgBarCodeBase {
public:
    DlgBarCode(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify);
    ~DlgBarCode() override;

    // The settings pages relay their events through here.
    void Event(const std::wstring& name, int value, int detail, int code) override;

    void UpdateControls() override;
    void FitToMeasures() override;
    void RefreshPreview(int count) override;
    void UpdatePreview() override;
    void SetPosition(const GEVPoint& position, Fields fields) override;
    void SetSize(const GEVPoint& size, Fields fields) override;
    void SetColorList(const std::vector<ColorEntry>& colors, ColorListPreview preview) override;
    void UpdateColorList(const std::vector<ColorEntry>& colors) override;
    void GetColorList(std::vector<ColorEntry>& out) override;
    void SetTextScalable(bool flag) override;
    // 0 the bar colour (the text follows it), 1 the background, 2 the text.
    void SetPickedColor(const MarkColor& color, int target) override;
    // The colour the line pipette gives to single bars, as the colour page holds it.
    const ColorEntry& lineColor() const;
    void UpdateMarkList() override;
    void UpdateTextPage() override;
    void RefreshTextFonts() override;
    // The text page's fonts follow the verification configuration loaded or cleared.
    void UpdateDeviceControls() override { UpdateTextPage(); }
    void FillTypeChoice() override;
    void UpdateContentLabels() override;
    void SelectType(int type) override;
    GEVPoint GetPosition() override;
    void UpdateRecordPreview() override;
    void UpdateRecordAssignment() override;
    void AlignControlCharChoice() override;
    BarcodePreview* GetPreview() override { return m_preview; }
    wxListCtrl* GetMessageListControl() override { return m_listMessages; }
    void RefreshContents() override { UpdateControls(); }

    void InitBarcodeSelection();
    void SelectCategory(int category);
    void SyncControlCharChoice();
    // The Zentrik code's screening row: the document's screenings, with the barcode's own
    // added under "Zentrik" when none matches it.
    void FillScreeningChoice();
    void UpdateScreeningToolTip();
    // Detaches the screening list from its document.
    void ReleaseShared() override;
    ScreeningData* screeningList() const { return screening_.get(); }
    void SelectUsedMark();
    void InsertMark(bool insert);
    void OnTextEvent(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnContentKey(wxKeyEvent& event);
    void OnNotebookPageChanged(wxCommandEvent& event);

    int category() const { return category_; }
    int rememberedType(int category) const { return remembered_[category]; }
    void setRememberedType(int category, int index) { remembered_[category] = index; }
    DlgBCPosition* positionPage() const { return position_; }
    DlgBCGeometry* geometryPage() const { return geometry_; }
    DlgColor* colorPage() const { return color_; }
    DlgText* textPage() const { return text_; }

protected:
    // Makes a new current barcode of the type (settings file, device adaptation).
    void makeBarcode(int type);
    void commitField(int id);
    bool shown(wxWindow* w) const;
    // Sets the settings notebook's minimum to its tallest page; true when it changed.
    bool fitSettingsNotebook();
    // The preview one group of records on (step 1) or back (-1), where the spin's range allows.
    void StepPreviewGroup(int step);

    wxString content_;
    DlgBCGeometry* geometry_ = nullptr;
    DlgColor* color_ = nullptr;
    DlgText* text_ = nullptr;
    DlgBorder* border_ = nullptr;
    DlgBCPosition* position_ = nullptr;
    int remembered_[3] = {0, 0, 0};
    int category_ = 0;
    wxSize notebookMin_;
    std::vector<ColorEntry> colors_;
    ObjRef<ScreeningData> screening_;
    // The page view's last answer whether it holds something scalable (a barcode to colour the
    // lines of).
    bool textScalable_ = false;
};

// Loads a PNG of the image folder into the bitmap; false when it does not load.
bool LoadBitmapFile(wxBitmap& bitmap, const wchar_t* name);
