// The object-control tool's colour page: the colour settings of what the tool data addresses
// (the selection, or with nothing selected the settings new objects get). Fill and stroke of
// paths and texts (on/off, colour from the document's colour list, the picked colour, a new
// definition, a colour table, an ICC profile or an added ink, its components, overprint and
// opacity); images (size, resolution, compression, colour space, profile and indexed
// conversions); the colour an image mask paints; shadings (kind, colour space, profile and the
// colour at any place of the ramp); barcode forms (type and value); and for every object the
// overprint mode, blend mode, rendering intent and whether a soft mask is present. Every edit
// goes straight to the tool data, which rewrites the page.
#pragma once

#include <functional>
#include <memory>

#include "tools/object_control/obj_page.h"
#include "tools/object_control/rc_obj_color.h"
#include "toolui/dialog_common.h"

class KVUIPositionCtrl;
class KVUIShadeCtrl;
class LayerData;
class PDFCSpace;
class PDFImageInfo;
class SColTable;
class wxDialog;

class PnlObjColor : public RCObjColor, public DialogCommon, public ObjPage {
public:
    // The four colour groups and the most component entries a group has.
    enum Group : int { kFill = 0, kStroke = 1, kMask = 2, kShade = 3 };
    static constexpr int kGroups = 4;
    static constexpr int kMaxComponents = 16;
    // Where the settings keep the folder of the last chosen profile.
    static constexpr const char* kProfileKey = "Obj_ICC";

    PnlObjColor(wxWindow* parent, LayerData* data);
    ~PnlObjColor() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void ShowColours() override { ShowData(); }
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    void UpdatePage(int widthChange, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_ObjectEditor_ColorOvrprnt"; }
    wxWindow* GetWindow() override { return this; }
    wxWindow* PageWindow() override { return this; }

    void OnCheckBox(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnButtonClick(wxCommandEvent& event) override;

    // What tests answer in place of the modal dialogs the page opens (the dialog's result; the
    // dialog is built as for the user). The colour-table pick gets the table it fills.
    using DialogSeam = std::function<int(wxDialog& dialog)>;
    using TableSeam = std::function<int(SColTable& table)>;
    static void SetDialogSeam(DialogSeam seam);
    static void SetTableSeam(TableSeam seam);

    // Component entry i of a group (null where none exists) and its bar.
    KVUIPercentCtrl* ComponentEntry(int group, int i) const;
    wxStaticText* ComponentBar(int group, int i) const;
    int componentCount() const { return m_compCount; }
    // Whether a section (by one of its sizers) is shown.
    bool IsSectionShown(wxSizer* section) const;
    wxSizer* fillSection() const { return m_fillSection; }
    wxSizer* strokeSection() const { return m_strokeSection; }
    wxSizer* imageSection() const { return m_imageSection; }
    wxSizer* maskSection() const { return m_maskSection; }
    wxSizer* shadeSection() const { return m_shadeSection; }
    wxSizer* barcodeSection() const { return m_barcodeSection; }
    KVUIShadeCtrl* shadeCtrl() const { return m_shadeCtrl; }
    KVUIPositionCtrl* positionCtrl() const { return m_positionCtrl; }
    LayerData* data() const { return m_layerData; }

    // The entry shows a component value: gray as ink coverage, Lab as it is, else percent.
    static double ShownValue(PDFCSpace& space, double value);
    static double StoredValue(PDFCSpace* space, double shown);

private:
    void InitControls();
    void FindSections();
    void AlignGroupRows(wxWindow* choice, wxWindow* firstEntry);
    void RebuildColourChoices(int group);
    void SyncColourChoice(wxChoice* choice, PDFCSpace& space);
    void RefreshAll();
    void ShowSection(wxSizer* section, bool show);
    void RefreshFill();
    void RefreshStroke();
    void RefreshMaskColour(PDFImageInfo* info);
    void RefreshComponents(int group, PDFCSpace* space);
    void SetupComponentBars(int group, PDFCSpace& space);
    void AddComponentEntry(int group);
    void UpdateComponentVisibility(int group, PDFImageInfo* info);
    void FitComponentColumns(int extra);
    void RefreshGraphicsState();
    void UpdateSwatch(wxStaticBitmap* swatch, const double* rgb);
    void ShowImageInfo(PDFImageInfo* info);
    void ShowImageCompression(PDFImageInfo* info);
    void ShowImageColourSpace(PDFImageInfo* info, int margin);
    void RefreshShading();
    void ClearGroup(int group);
    // The group's values from the tool data into values (32); the count.
    int GroupValues(int group, double* values);
    // The group's colour space (null without one); info for the mask group.
    PDFCSpace* GroupSpace(int group, PDFImageInfo* info);
    bool AddColour(int id);
    bool NewColour(int id);
    bool PickColourFromTable(int id);
    bool PickICCColourSpace(int id);
    void SetTransparency(int id, double value, int blend);
    void RefreshAfterButton(bool refresh);
    void OnShadeClick(wxMouseEvent& event);
    static void OnStopPositionChanged(void* page, int repaint, int notify);
    void ClearMessages();
    void FitBook();

    LayerData* m_layerData;
    // The shading's stops as the ramp and the marker strip edit them.
    std::unique_ptr<class ObjColorShadeStops> m_stops;
    wxSizer* m_fillSection = nullptr;
    wxSizer* m_strokeSection = nullptr;
    wxSizer* m_imageSection = nullptr;
    wxSizer* m_imageSpaceTitleSizer = nullptr;
    wxSizer* m_imageSpaceRow = nullptr;
    wxSizer* m_imageOverprintRow = nullptr;
    wxSizer* m_maskSection = nullptr;
    wxSizer* m_shadeSection = nullptr;
    wxSizer* m_shadeCtrlSizer = nullptr;
    wxSizer* m_shadeSwatchSizer = nullptr;
    wxSizer* m_shadeCompGrid = nullptr;
    wxSizer* m_barcodeSection = nullptr;
    wxSizer* m_commonSection = nullptr;
    wxSizer* m_sectionsSizer = nullptr;
    wxStaticText* m_compBars[kGroups][kMaxComponents] = {};
    KVUIPercentCtrl* m_compValues[kGroups][kMaxComponents] = {};
    KVUIShadeCtrl* m_shadeCtrl = nullptr;
    KVUIPositionCtrl* m_positionCtrl = nullptr;
    int m_compCount = 4;
};
