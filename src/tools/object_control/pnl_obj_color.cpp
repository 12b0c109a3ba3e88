// The object-control tool's colour page.
#include "tools/object_control/pnl_obj_color.h"

#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "marks/barcode_data.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_shade.h"
#include "settings/layer_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_ima_compression.h"
#include "toolui/kvui_shade_ctrl.h"
#include "toolui/palette_notebook.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/shade_stops.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

// The tool data's stops of the selected shading as the ramp and its marker strip edit them:
// loading copies the tool data's stops, applying hands the edited list back.
class ObjColorShadeStops : public ShadeStopModel {
public:
    explicit ObjColorShadeStops(LayerData* data) : data_(data) {}

    bool HasEditableShade() const override { return data_ && data_->HasEditableShade(); }
    // Clears the list before asking for stops, so a failed load leaves it empty instead of holding
    // the former shading's stops. Each stop copies just the components in use, and editing the
    // list does not reach the tool data until ApplyStops.
    bool LoadStops() override {
        stops_.clear();
        if (!data_ || !data_->LoadStops())
            return false;
        const int n = components();
        for (int i = 0; i < data_->stopCount(); ++i) {
            const ColorStop& s = data_->stops()[i];
            stops_.push_back(ShadeStop{s.position, std::vector<double>(s.values, s.values + n)});
        }
        return !stops_.empty();
    }
    // Inner stops are deleted from the back, so the indexes still to come stay right: with four
    // stops, 2 goes first, then 1, and the ends 0 and 3 remain. With fewer than two edited stops
    // nothing is written.
    void ApplyStops() override {
        if (!data_ || stops_.size() < 2)
            return;
        // The inner stops go, then every stop of the edited list is set again.
        for (int i = data_->stopCount() - 2; i >= 1; --i)
            data_->DeleteStop(i);
        for (const ShadeStop& s : stops_)
            data_->SetStopColor(s.position, s.values.data());
        data_->ApplyStops();
    }
    // The light grey set first stays as the answer when there is no shading, no colour space or no
    // values. The :: is needed because this method hides the free function of the same name.
    void ColorValueToRGB(const std::vector<double>& values, double rgb[3]) const override {
        rgb[0] = rgb[1] = rgb[2] = 0.8;
        PDFShade* shade = data_ ? data_->GetShade() : nullptr;
        if (shade && shade->colorSpace() && !values.empty())
            ::ColorValueToRGB(rgb, *shade->colorSpace(), values.data());
    }
    // Keeps the working list in step after the page set a colour through the tool data.
    void Reload() { LoadStops(); }

private:
    int components() const {
        PDFShade* shade = data_ ? data_->GetShade() : nullptr;
        return shade && shade->colorSpace() ? std::min(shade->components(), 32) : 0;
    }
    // Not owned, and null is allowed: the methods test it before use.
    LayerData* data_;
};

namespace {

PnlObjColor::DialogSeam& objColorDialogSeam() {
    static PnlObjColor::DialogSeam seam;
    return seam;
}

PnlObjColor::TableSeam& objColorTableSeam() {
    static PnlObjColor::TableSeam seam;
    return seam;
}

wxString objColorUtf8(const char* text) {
    return text ? wxString::FromUTF8(text) : wxString();
}

// Shows a page dialog modally, or hands it to the seam when one is set. The seam's result is then
// taken as the dialog's own, so it must be wxID_OK for the change to go on. The file dialogs do
// not pass through here.
int objColorShow(wxDialog& dialog) {
    return objColorDialogSeam() ? objColorDialogSeam()(dialog) : ShowModalDialog(&dialog);
}

ObjPage* makeObjColorPage(wxWindow* parent, LayerData* data) {
    return new PnlObjColor(parent, data);
}

// The panel finds the page through its factory (it includes no page).
const bool objColorRegistered =
    (RegisterObjPageFactory(ObjPage::kColourPage, &makeObjColorPage), true);

// Five entries that edit the one fill opacity, each in its own section. The stroke entry 3807 is
// left out because it writes the other opacity.
constexpr int kFillOpacityIds[] = {3803, 3809, 3813, 3815, 3817};
// Must equal the number of entries that InitControls puts in the intent list. The last one stands
// for an intent outside 0 to 3.
constexpr int kIntentChoiceEntries = 5;

} // namespace

void PnlObjColor::SetDialogSeam(DialogSeam seam) {
    objColorDialogSeam() = std::move(seam);
}

void PnlObjColor::SetTableSeam(TableSeam seam) {
    objColorTableSeam() = std::move(seam);
}

PnlObjColor::PnlObjColor(wxWindow* parent, LayerData* data)
    : RCObjColor(parent), DialogCommon(nullptr), m_layerData(data),
      m_stops(std::make_unique<ObjColorShadeStops>(data)) {
    // Runs first because it finds the section sizers. ShowSection ignores a null one, so the
    // minimum taken below would come out too small.
    InitControls();
    // The room of the sections most objects show (fill and stroke) is asked from the start, so
    // that the notebook holds them whatever page it was fitted to.
    ShowSection(m_fillSection, true);
    ShowSection(m_strokeSection, true);
    // Taken while both sections show, because a sizer leaves hidden items out of its minimum.
    // Hiding the sections afterwards does not reduce the size already set.
    SetMinSize(GetSizer()->GetMinSize());
    for (wxSizer* s :
         {m_fillSection, m_strokeSection, m_imageSection, m_shadeSection, m_barcodeSection})
        ShowSection(s, false);
    Layout();
    GetSizer()->Fit(this);
}

// The child controls are destroyed after this body, by the window base class. The handlers that
// point to the page are cut first, so that a late focus loss or marker change does not call into a
// page that is half gone.
PnlObjColor::~PnlObjColor() {
    if (m_shadeCtrl)
        m_shadeCtrl->Unbind(wxEVT_LEFT_DOWN, &PnlObjColor::OnShadeClick, this);
    // Unbinds what AddComponentEntry bound: stroke and mask entries from index 4, shading entries
    // from 14. The fill group is skipped, since InitControls already gives it 16 entries from the
    // form.
    for (int g = kStroke; g < kGroups; ++g)
        for (int i = 4; i < kMaxComponents; ++i)
            if (KVUIPercentCtrl* e = m_compValues[g][i]; e && !(g == kShade && i < 14))
                e->Unbind(wxEVT_KILL_FOCUS, &PnlObjColor::OnKillFocus, this);
    if (m_positionCtrl)
        m_positionCtrl->changeHandler = nullptr;
}

KVUIPercentCtrl* PnlObjColor::ComponentEntry(int group, int i) const {
    return group >= 0 && group < kGroups && i >= 0 && i < kMaxComponents ? m_compValues[group][i]
                                                                         : nullptr;
}

wxStaticText* PnlObjColor::ComponentBar(int group, int i) const {
    return group >= 0 && group < kGroups && i >= 0 && i < kMaxComponents ? m_compBars[group][i]
                                                                         : nullptr;
}

// Grey is stored as lightness but shown as ink: 0.25 shows as 75. Lab values pass unchanged, and
// the other spaces show percent, so 0.4 becomes 40.
double PnlObjColor::ShownValue(PDFCSpace& space, double value) {
    if (space.isGray())
        return (1 - value) * 100;
    if (space.isLab())
        return value;
    return value * 100;
}

// The inverse of ShownValue, so 75 in a grey entry is stored as 0.25. The two must change
// together. A null space is treated as percent.
double PnlObjColor::StoredValue(PDFCSpace* space, double shown) {
    if (space && space->isGray())
        return 1 - shown / 100;
    if (space && space->isLab())
        return shown;
    return shown / 100;
}

void PnlObjColor::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (wxWindow* w : GetChildren())
        w->SetFont(normal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_imageTitle, m_imageSpaceTitle, m_shadeTitle, m_shadeSpaceTitle, m_barcodeTitle})
        w->SetFont(bold);
    auto label = [](wxWindow* w, const char* key) { w->SetLabel(AppWxText(key)); };
    label(m_fillCheck, "IDS_OBJ_FILL");
    label(m_maskCheck, "IDS_OBJ_FILL");
    label(m_strokeCheck, "IDS_STAT_STROKE");
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_fillOverprintLabel, m_strokeOverprintLabel, m_imageOverprintLabel,
             m_maskOverprintLabel, m_shadeOverprintLabel, m_barcodeOverprintLabel})
        label(w, "IDS_STAT_OVPRINT");
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_fillOpacityLabel, m_strokeOpacityLabel,
                                                        m_imageOpacityLabel, m_maskOpacityLabel,
                                                        m_shadeOpacityLabel, m_barcodeOpacityLabel})
        label(w, "IDS_STAT_TRANSPY");
    label(m_imageSpaceTitle, "IDS_CMM_ColorSpaces");
    label(m_shadeSpaceTitle, "IDS_CMM_ColorSpaces");
    auto button = [](wxWindow* w, const char* key, const char* tip) {
        w->SetLabel(AppWxText(key));
        if (tip)
            w->SetToolTip(AppWxText(tip));
    };
    button(m_imageCompressButton, "IDS_BUTT_EDIT_PT", "IDS_STAT_FILTER_IMA_TIP");
    button(m_imageConvertButton, "IDS_STAT_CONVERT", "IDS_STAT_CONVERT_TIP");
    button(m_imageDeleteProfileButton, "IDS_BUTT_DELETE_PT", "IDS_CMM_INFO_DELETE_TIP");
    button(m_imageChangeProfileButton, "IDS_BUTT_EDIT_PT", "IDS_CMM_CHANGE_TIP");
    button(m_shadeDeleteProfileButton, "IDS_BUTT_DELETE_PT", nullptr);
    button(m_shadeChangeProfileButton, "IDS_BUTT_EDIT_PT", nullptr);
    label(m_shadeTitle, "IDS_STAT_BLEND");
    label(m_barcodeTitle, "IDS_STAT_BARCODE");
    m_barcodeTypeLabel->SetLabel(AppWxText("IDS_STAT_TYPE") + ": ");
    m_barcodeValueLabel->SetLabel(AppWxText("IDS_STAT_TEXT") + ": ");
    label(m_overprintModeLabel, "IDS_OBJ_CMYK_OVPRINT");
    label(m_blendModeLabel, "IDS_STAT_BLEND_MODE");
    label(m_intentLabel, "IDS_CMM_RendInt");
    label(m_softMaskText, "IDS_STAT_SOFTMASK_EXISTS");
    // An image mask always paints.
    m_maskCheck->Disable();
    for (wxStaticText* t : {m_imageTitle, m_imageSizeText, m_imageResolutionText, m_imageFilterText,
                            m_imageCompressionText, m_imageSpaceText, m_shadeTypeText,
                            m_barcodeTypeText, m_barcodeValueText})
        t->SetLabel(wxEmptyString);

    auto fill = [](wxChoice* c, std::initializer_list<const char*> keys) {
        c->Clear();
        for (const char* k : keys)
            c->Append(AppWxText(k));
    };
    for (wxChoice* c : {m_fillOverprintChoice, m_strokeOverprintChoice, m_imageOverprintChoice,
                        m_maskOverprintChoice, m_shadeOverprintChoice, m_barcodeOverprintChoice})
        fill(c, {"IDS_STAT_OFF", "IDS_STAT_ON"});
    fill(m_overprintModeChoice, {"IDS_OBJ_OFF", "IDS_OBJ_ON"});
    m_blendModeChoice->Clear();
    // Entries go in by mode number, so the list index is the blend mode itself.
    // RefreshGraphicsState and OnChoice pass it on without a table.
    for (int i = 0; i < kBlendModeUnknown; ++i)
        m_blendModeChoice->Append(wxString::FromUTF8(blendModeName(i)));
    // The first four positions are the intent numbers 0 to 3 as they are read and written.
    // Reordering the list would change which intent gets stored.
    fill(m_intentChoice, {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM", "IDS_CMM_PERCEPTUAL",
                          "IDS_CMM_SATURATION", "IDS_CMM_FROM_PDF"});

    wxStaticText* const fillBars[16] = {
        m_fillCompBar0,  m_fillCompBar1,  m_fillCompBar2,  m_fillCompBar3,
        m_fillCompBar4,  m_fillCompBar5,  m_fillCompBar6,  m_fillCompBar7,
        m_fillCompBar8,  m_fillCompBar9,  m_fillCompBar10, m_fillCompBar11,
        m_fillCompBar12, m_fillCompBar13, m_fillCompBar14, m_fillCompBar15};
    KVUIPercentCtrl* const fillValues[16] = {
        m_fillCompValue0,  m_fillCompValue1,  m_fillCompValue2,  m_fillCompValue3,
        m_fillCompValue4,  m_fillCompValue5,  m_fillCompValue6,  m_fillCompValue7,
        m_fillCompValue8,  m_fillCompValue9,  m_fillCompValue10, m_fillCompValue11,
        m_fillCompValue12, m_fillCompValue13, m_fillCompValue14, m_fillCompValue15};
    wxStaticText* const strokeBars[4] = {m_strokeCompBar0, m_strokeCompBar1, m_strokeCompBar2,
                                         m_strokeCompBar3};
    KVUIPercentCtrl* const strokeValues[4] = {m_strokeCompValue0, m_strokeCompValue1,
                                              m_strokeCompValue2, m_strokeCompValue3};
    wxStaticText* const maskBars[4] = {m_maskCompBar0, m_maskCompBar1, m_maskCompBar2,
                                       m_maskCompBar3};
    KVUIPercentCtrl* const maskValues[4] = {m_maskCompValue0, m_maskCompValue1, m_maskCompValue2,
                                            m_maskCompValue3};
    wxStaticText* const shadeBars[14] = {
        m_shadeCompBar0,  m_shadeCompBar1,  m_shadeCompBar2,  m_shadeCompBar3, m_shadeCompBar4,
        m_shadeCompBar5,  m_shadeCompBar6,  m_shadeCompBar7,  m_shadeCompBar8, m_shadeCompBar9,
        m_shadeCompBar10, m_shadeCompBar11, m_shadeCompBar12, m_shadeCompBar13};
    KVUIPercentCtrl* const shadeValues[14] = {
        m_shadeCompValue0,  m_shadeCompValue1, m_shadeCompValue2,  m_shadeCompValue3,
        m_shadeCompValue4,  m_shadeCompValue5, m_shadeCompValue6,  m_shadeCompValue7,
        m_shadeCompValue8,  m_shadeCompValue9, m_shadeCompValue10, m_shadeCompValue11,
        m_shadeCompValue12, m_shadeCompValue13};
    // From here on the component controls are reached by group and index, not by name. Slots for
    // which the form has no control are tested for null before use, and AddComponentEntry can fill
    // them later.
    for (int i = 0; i < 16; ++i) {
        m_compBars[kFill][i] = fillBars[i];
        m_compValues[kFill][i] = fillValues[i];
    }
    for (int i = 0; i < 4; ++i) {
        m_compBars[kStroke][i] = strokeBars[i];
        m_compValues[kStroke][i] = strokeValues[i];
        m_compBars[kMask][i] = maskBars[i];
        m_compValues[kMask][i] = maskValues[i];
    }
    for (int i = 0; i < 14; ++i) {
        m_compBars[kShade][i] = shadeBars[i];
        m_compValues[kShade][i] = shadeValues[i];
    }
    for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kMaxComponents; ++i)
            if (KVUIPercentCtrl* e = m_compValues[g][i]) {
                e->SetShowSuffix(false);
                e->fixedDecimals = false;
                // Index 1 is left without a range here, because it may be a Lab component that
                // goes below 0. RefreshComponents sets the ranges of 1 and 2 for the space in use.
                if (i != 1)
                    e->SetRange(0, 100);
            }
    for (KVUIPercentCtrl* e : {m_fillOpacityValue, m_strokeOpacityValue, m_imageOpacityValue,
                               m_maskOpacityValue, m_shadeOpacityValue, m_barcodeOpacityValue}) {
        // Against a reference of 1.0 an entry of 50 percent reads as 0.5, the fraction that
        // SetTransparency passes on.
        e->referenceValue = 1.0;
        e->SetRange(0, 100);
    }
    FindSections();
    AlignGroupRows(m_fillColourChoice, m_fillCompValue0);
    AlignGroupRows(m_strokeColourChoice, m_strokeCompValue0);
    AlignGroupRows(m_maskColourChoice, m_maskCompValue0);

    // The ramp editor: the marker strip above the ramp, beside the shading's title.
    auto* ramp = new wxBoxSizer(wxVERTICAL);
    m_positionCtrl =
        new KVUIPositionCtrl(this, wxID_ANY, m_stops.get(), wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE, wxDefaultValidator, "KVUIPosition");
    m_shadeCtrl = new KVUIShadeCtrl(this, wxID_ANY, m_stops.get(), wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_SUNKEN, wxDefaultValidator, "KVUIShade");
    m_shadeCtrl->SetMinSize(wxSize(360, 22));
    m_positionCtrl->SetMinSize(wxSize(360, 5));
    ramp->Add(m_positionCtrl, 0, wxALL, 2);
    ramp->Add(m_shadeCtrl, 0, wxALL, 1);
    if (auto* grid = dynamic_cast<wxGridBagSizer*>(m_shadeTitle->GetContainingSizer()))
        grid->Add(ramp, wxGBPosition(0, 1), wxGBSpan(2, 1), wxALIGN_BOTTOM | wxALL, 2);
    m_shadeCtrlSizer = ramp;
    m_shadeCtrl->Bind(wxEVT_LEFT_DOWN, &PnlObjColor::OnShadeClick, this);
    m_positionCtrl->changeHandler = &PnlObjColor::OnStopPositionChanged;
    m_positionCtrl->changeHandlerData = this;
}

// Each section is found from one of its controls by climbing a fixed number of sizers, so a change
// of nesting in the form needs the same change here. A step that finds no parent gives null, which
// ShowSection ignores.
void PnlObjColor::FindSections() {
    wxSizer* root = GetSizer();
    auto parentOf = [root](wxSizer* s) { return s ? FindParentSizer(s, root) : nullptr; };
    m_fillSection = parentOf(m_fillOverprintLabel->GetContainingSizer());
    m_strokeSection = m_strokeLine->GetContainingSizer();
    m_imageSection = m_imageTitle->GetContainingSizer();
    m_imageSpaceTitleSizer = m_imageSpaceTitle->GetContainingSizer();
    m_imageSpaceRow = m_imageSpaceText->GetContainingSizer();
    m_imageOverprintRow = m_imageOverprintLabel->GetContainingSizer();
    m_maskSection = parentOf(parentOf(parentOf(m_maskCheck->GetContainingSizer())));
    m_shadeSection = parentOf(m_shadeTitle->GetContainingSizer());
    m_shadeSwatchSizer = parentOf(m_shadeSwatch->GetContainingSizer());
    m_shadeCompGrid = parentOf(m_shadeCompBar0->GetContainingSizer());
    m_barcodeSection = m_barcodeTitle->GetContainingSizer();
    m_commonSection = m_commonLine->GetContainingSizer();
    m_sectionsSizer = parentOf(m_fillSection);
}

// Lines up a colour choice with its first component entry. After a layout the real positions are
// compared: a choice at y 40 and an entry at 34 put a spacer of 6 at the top of the sizer two
// levels above the entry's own. An entry that already sits lower is left alone.
void PnlObjColor::AlignGroupRows(wxWindow* choice, wxWindow* firstEntry) {
    Layout();
    const int dy = choice->GetPosition().y - firstEntry->GetPosition().y;
    if (dy == 0)
        return;
    wxSizer* root = GetSizer();
    wxSizer* own = firstEntry->GetContainingSizer();
    wxSizer* up = own ? FindParentSizer(own, root) : nullptr;
    wxSizer* twoUp = up ? FindParentSizer(up, root) : nullptr;
    if (twoUp && dy > 0)
        twoUp->Insert(0, 0, dy, 0, wxEXPAND);
}

bool PnlObjColor::EnterPage() {
    ShowData();
    return true;
}

// Entries store their value when they lose focus, so the one still being edited is committed
// before the page goes away.
bool PnlObjColor::LeavePage() {
    CommitFocusedTextCtrl(this);
    return true;
}

// The order matters: the lists must be filled before RefreshAll selects in them, UpdateControls
// enables just the component entries that RefreshAll left visible, and FitBook measures the
// sections that ended up shown. The -1 rebuilds all three lists.
void PnlObjColor::ShowData() {
    RebuildColourChoices(-1);
    RefreshAll();
    UpdateControls(ControlsUpdate::Full);
    FitBook();
}

void PnlObjColor::FitBook() {
    // The sections shown follow the selection: the page asks at least the room it needs now,
    // and the palette's notebook grows to it once shown.
    const wxSize need = GetSizer()->GetMinSize();
    const wxSize least = GetMinSize();
    if (need.x <= least.x && need.y <= least.y)
        return;
    // The minimum grows and does not shrink: a least size of 300 by 400 and a need of 280 by 450
    // give 300 by 450. A selection that needs less room leaves the notebook as it is.
    SetMinSize(wxSize(std::max(need.x, least.x), std::max(need.y, least.y)));
    if (auto* book = dynamic_cast<wxAuiNotebook*>(GetParent()); book && book->IsShownOnScreen())
        FitPaletteNotebook(book, PageMinimums::Counted);
}

// The change of width is added to the room for columns and, negated, given as the margin of the
// image's colour-space label. Image masks, with 0 bits, do not show that label.
void PnlObjColor::UpdatePage(int widthChange, bool) {
    FitComponentColumns(widthChange);
    if (!m_layerData)
        return;
    std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
    if (info && info->bits != 0)
        ShowImageColourSpace(info.get(), -widthChange);
}

void PnlObjColor::ClearMessages() {
    if (ToolRunContext* run = m_layerData ? m_layerData->runContext() : nullptr)
        if (run->reportList)
            run->reportList->Clear();
}

// Fills one list, or all three for -1. The colours come first and in list order, because OnChoice
// passes an index before the IDS_STAT_COL_SELECT entry straight to SetColorByIndex. An empty
// colour list leaves the choice empty, without the command entries.
void PnlObjColor::RebuildColourChoices(int group) {
    if (!m_layerData)
        return;
    wxChoice* const choices[3] = {m_fillColourChoice, m_strokeColourChoice, m_maskColourChoice};
    for (int g = 0; g < 3; ++g) {
        if (group != -1 && group != g)
            continue;
        wxChoice* c = choices[g];
        c->Clear();
        const int n = m_layerData->GetColorListCount();
        if (n == 0)
            continue;
        for (int i = 0; i < n; ++i)
            c->Append(objColorUtf8(m_layerData->GetColorListText(i)));
        c->Append(AppWxText("IDS_STAT_COL_SELECT"));
        c->Append(AppWxText("IDS_BUTT_NEW_PT"));
        c->Append(AppWxText("IDS_CMM_Global") + "...");
        c->Append(AppWxText("IDS_STAT_ICC_PTS"));
        if (m_layerData->CanAddInk(g != kStroke ? PaintSide::Fill : PaintSide::Stroke))
            c->Append(AppWxText("IDS_STAT_ADD_COLOR") + "...");
    }
}

// Selects the entry with the space's name. A name not in the list goes in just ahead of the
// IDS_STAT_COL_SELECT entry: with three colours and that entry at 3, the name lands at 3 and the
// command moves to 4.
void PnlObjColor::SyncColourChoice(wxChoice* choice, PDFCSpace& space) {
    if (!m_layerData)
        return;
    const wxString name = objColorUtf8(m_layerData->GetColorSpaceName(space));
    int at = choice->FindString(name, true);
    if (at == wxNOT_FOUND) {
        int select = choice->FindString(AppWxText("IDS_STAT_COL_SELECT"), true);
        if (select == wxNOT_FOUND)
            select = std::max(0, static_cast<int>(choice->GetCount()) - 5);
        at = choice->Insert(name, static_cast<unsigned>(select));
    }
    choice->SetSelection(at);
    double values[32] = {};
    // The mask choice takes the fill branch, as an image mask is painted in the fill colour.
    if (choice == m_strokeColourChoice)
        m_layerData->GetStrokeValues(values);
    else
        m_layerData->GetFillValues(values);
    choice->SetToolTip(objColorUtf8(m_layerData->GetColorSpaceText(space, values)));
}

// Showing a section turns on everything nested in it, so rows that depend on the selection, such
// as the mask or the ramp, must be set after their section. Those rows are applied each time,
// without the test for a change that the main sections get.
void PnlObjColor::ShowSection(wxSizer* section, bool show) {
    if (!section)
        return;
    wxSizer* root = GetSizer();
    if (section == m_maskSection || section == m_imageSpaceTitleSizer ||
        section == m_imageSpaceRow || section == m_imageOverprintRow ||
        section == m_shadeCtrlSizer || section == m_shadeSwatchSizer ||
        section == m_shadeCompGrid) {
        root->Show(section, show, true);
        if (section == m_shadeCtrlSizer) {
            // The ramp joins the form's grid just when InitControls finds a grid bag sizer.
            // Showing the two controls by hand works in either case.
            m_shadeCtrl->Show(show);
            m_positionCtrl->Show(show);
        }
        return;
    }
    if (IsSectionShown(section) != show)
        root->Show(section, show, true);
    // Showing the fill hides the image, shading and barcode sections, and showing the image hides
    // the shading. A caller that wants one of these beside the fill must show it after the fill.
    if (show && section == m_fillSection) {
        ShowSection(m_imageSection, false);
        ShowSection(m_shadeSection, false);
        ShowSection(m_barcodeSection, false);
    }
    if (show && section == m_imageSection)
        ShowSection(m_shadeSection, false);
}

// Asks the parent's item for the state. A sizer for which no parent is found counts as hidden.
bool PnlObjColor::IsSectionShown(wxSizer* section) const {
    if (!section)
        return false;
    wxSizer* root = const_cast<PnlObjColor*>(this)->GetSizer();
    wxSizer* parent = FindParentSizer(section, root);
    if (!parent)
        return false;
    wxSizerItem* item = parent->GetItem(section);
    return item && item->IsShown();
}

// For a mask the result points into info, so it is valid just as long as the caller keeps info.
// Null means that there is no space to show, and the callers have to allow for it.
PDFCSpace* PnlObjColor::GroupSpace(int group, PDFImageInfo* info) {
    if (!m_layerData)
        return nullptr;
    switch (group) {
    case kFill:
        return &m_layerData->fillSpace();
    case kStroke:
        return &m_layerData->strokeSpace();
    case kMask:
        return info ? &info->colorSpace : nullptr;
    case kShade: {
        PDFShade* shade = m_layerData->GetShade();
        return shade ? shade->colorSpace() : nullptr;
    }
    default:
        return nullptr;
    }
}

// Needs room for 32 values, which are zeroed first so that unused components read as 0. Masks
// share the fill values. For the shading the colour is the one at the marker's position, so the
// marker must be set before the call.
int PnlObjColor::GroupValues(int group, double* values) {
    std::fill(values, values + 32, 0.0);
    if (!m_layerData)
        return 0;
    switch (group) {
    case kFill:
    case kMask:
        return m_layerData->GetFillValues(values);
    case kStroke:
        return m_layerData->GetStrokeValues(values);
    case kShade:
        m_layerData->GetStopColor(m_positionCtrl->GetMarkerPosition(), values);
        return 32;
    default:
        return 0;
    }
}

// Chooses the sections by the selection: the fill for a colour object that is no image, the stroke
// for a path or text, and otherwise the first of image, shading and barcode that the selection
// has.
void PnlObjColor::RefreshAll() {
    if (!m_layerData)
        return;
    std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
    RefreshGraphicsState();
    if (!m_layerData->IsColorObject() || info) {
        ShowSection(m_fillSection, false);
    } else {
        ShowSection(m_fillSection, true);
        RefreshFill();
        // Comes after RefreshFill, which may add entries for a space with many components. Showing
        // the section has also turned on the entries nested in it, and those beyond the space's
        // count are hidden here.
        UpdateComponentVisibility(kFill, nullptr);
    }
    if (m_layerData->IsPathOrTextObject()) {
        ShowSection(m_strokeSection, true);
        RefreshStroke();
        UpdateComponentVisibility(kStroke, nullptr);
        // What an image, a shading or a barcode showed before is not this selection's.
        ShowSection(m_imageSection, false);
        ShowSection(m_shadeSection, false);
        ShowSection(m_barcodeSection, false);
    } else {
        ShowSection(m_strokeSection, false);
        if (info) {
            ShowImageInfo(info.get());
            ShowSection(m_imageSection, true);
            // Zero bits marks an image mask. It is shown with a paint colour, other images with
            // their colour space, so the two kinds of row replace each other. They are set after
            // the section, which would show both.
            const bool mask = info->bits == 0;
            if (mask)
                RefreshMaskColour(info.get());
            ShowSection(m_maskSection, mask);
            ShowSection(m_imageSpaceTitleSizer, !mask);
            ShowSection(m_imageSpaceRow, !mask);
            ShowSection(m_imageOverprintRow, !mask);
            if (mask)
                UpdateComponentVisibility(kMask, info.get());
            ShowSection(m_barcodeSection, false);
        } else {
            ShowSection(m_imageSection, false);
            if (m_layerData->GetShade()) {
                RefreshShading();
                ShowSection(m_shadeSection, true);
                const bool editable = m_layerData->HasEditableShade();
                ShowSection(m_shadeCtrlSizer, editable);
                ShowSection(m_shadeSwatchSizer, editable);
                ShowSection(m_shadeCompGrid, editable);
                if (editable) {
                    RefreshComponents(kShade, GroupSpace(kShade, nullptr));
                    // RefreshComponents skips the bars for the shading, so they are set up here,
                    // once per refresh and not at each move of the marker.
                    if (PDFCSpace* s = GroupSpace(kShade, nullptr))
                        SetupComponentBars(kShade, *s);
                    UpdateComponentVisibility(kShade, nullptr);
                }
            } else {
                ShowSection(m_shadeSection, false);
                if (ObjRef<BarcodeData> barcode = m_layerData->GetSelectedBarcode()) {
                    const char* type = GetBarcodeTypeName(barcode->GetType());
                    m_barcodeTypeText->SetLabel(objColorUtf8(type));
                    const char* content = barcode->GetContent();
                    m_barcodeValueText->SetLabel(objColorUtf8(content ? content : ""));
                    ShowSection(m_barcodeSection, true);
                } else {
                    ShowSection(m_barcodeSection, false);
                }
            }
        }
    }
    Layout();
    Refresh();
    // Comes after the layout, since the label is shortened to the width it has been given.
    if (info && info->bits != 0)
        ShowImageColourSpace(info.get(), 0);
}

void PnlObjColor::ClearGroup(int group) {
    for (int i = 0; i < kMaxComponents; ++i)
        if (KVUIPercentCtrl* e = m_compValues[group][i]; e && e->IsShown())
            e->ChangeValue(wxEmptyString);
    wxStaticBitmap* const swatches[kGroups] = {m_fillSwatch, m_strokeSwatch, m_maskSwatch,
                                               m_shadeSwatch};
    UpdateSwatch(swatches[group], nullptr);
}

void PnlObjColor::RefreshFill() {
    if (m_layerData && m_layerData->GetPDFTool() && m_layerData->IsColorObject()) {
        m_fillCheck->SetValue(m_layerData->IsFillEditable() || m_layerData->fillOn());
        SyncColourChoice(m_fillColourChoice, m_layerData->fillSpace());
        RefreshComponents(kFill, &m_layerData->fillSpace());
    } else {
        m_fillCheck->SetValue(false);
        ClearGroup(kFill);
    }
}

void PnlObjColor::RefreshStroke() {
    if (m_layerData && m_layerData->GetPDFTool() && m_layerData->IsColorObject()) {
        m_strokeCheck->SetValue(m_layerData->HasStroke());
        SyncColourChoice(m_strokeColourChoice, m_layerData->strokeSpace());
        RefreshComponents(kStroke, &m_layerData->strokeSpace());
    } else {
        m_strokeCheck->SetValue(false);
        ClearGroup(kStroke);
    }
}

void PnlObjColor::RefreshMaskColour(PDFImageInfo* info) {
    if (info) {
        m_maskCheck->SetValue(true);
        SyncColourChoice(m_maskColourChoice, info->colorSpace);
        RefreshComponents(kMask, &info->colorSpace);
    } else {
        m_maskCheck->SetValue(false);
        m_maskColourChoice->SetToolTip(wxEmptyString);
        ClearGroup(kMask);
    }
}

// Shows the group's current values. SetupComponentBars runs before the loop because it creates
// missing entries. A space with more components than kMaxComponents shows the first ones.
void PnlObjColor::RefreshComponents(int group, PDFCSpace* space) {
    if (!space)
        return;
    double values[32];
    GroupValues(group, values);
    const int n = std::min(space->components(), kMaxComponents);
    if (group != kShade)
        SetupComponentBars(group, *space);
    for (int i = 0; i < n; ++i) {
        KVUIPercentCtrl* e = m_compValues[group][i];
        if (!e)
            continue;
        e->SetValue(ShownValue(*space, space->isGray() ? values[0] : values[i]));
    }
    const bool lab = space->isLab();
    // Entries 1 and 2 are Lab's a and b, which run from -128 to 127. The other side of the test
    // matters as much: it brings 0 to 100 back when the next space is not Lab.
    for (int i = 1; i <= 2; ++i)
        if (KVUIPercentCtrl* e = m_compValues[group][i])
            e->SetRange(lab ? -128 : 0, lab ? 127 : 100);
    double rgb[3] = {0.8, 0.8, 0.8};
    ColorValueToRGB(rgb, *space, values);
    wxStaticBitmap* const swatches[kGroups] = {m_fillSwatch, m_strokeSwatch, m_maskSwatch,
                                               m_shadeSwatch};
    UpdateSwatch(swatches[group], rgb);
}

void PnlObjColor::SetupComponentBars(int group, PDFCSpace& space) {
    const int n = std::min(space.components(), kMaxComponents);
    for (int i = 0; i < n; ++i) {
        if (!m_compValues[group][i] || i >= m_compCount)
            AddComponentEntry(group);
        wxStaticText* bar = m_compBars[group][i];
        if (!bar)
            continue;
        double rgb[3] = {0.8, 0.8, 0.8};
        m_layerData->GetComponentSwatch(space, i, rgb);
        bar->SetBackgroundColour(wxColour(static_cast<unsigned char>(rgb[0] * 255),
                                          static_cast<unsigned char>(rgb[1] * 255),
                                          static_cast<unsigned char>(rgb[2] * 255)));
        bar->SetToolTip(objColorUtf8(m_layerData->GetComponentName(space, i)));
        bar->Refresh();
    }
}

// m_compCount is shared by the groups. If this group has an entry at that index, the entry is
// shown and the count rises. Otherwise the group may lag behind another one, and its first empty
// slot from 4 on is filled.
void PnlObjColor::AddComponentEntry(int group) {
    if (m_compCount > kMaxComponents - 1)
        return;
    if (m_compValues[group][m_compCount]) {
        m_compBars[group][m_compCount]->Show();
        m_compValues[group][m_compCount]->Show();
        ++m_compCount;
    } else {
        // Say the fill has raised the count to 6 and the stroke has entries 0 to 3. The first call
        // makes entry 4, the second entry 5, and the count stays 6 because neither index equals
        // it.
        int at = 4;
        while (at < m_compCount && m_compValues[group][at])
            ++at;
        // The new cell goes into the grid that holds the previous entry's cell, so entries must be
        // made in order.
        KVUIPercentCtrl* previous = at > 0 ? m_compValues[group][at - 1] : nullptr;
        wxSizer* cell = previous ? previous->GetContainingSizer() : nullptr;
        wxSizer* grid = cell ? FindParentSizer(cell, GetSizer()) : nullptr;
        if (!grid)
            return;
        auto* box = new wxFlexGridSizer(2, 1, 0, 0);
        auto* bar = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxSize(30, 8), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        auto* entry = new KVUIPercentCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                          wxSize(44, -1), wxTE_RIGHT);
        box->Add(bar, 0, wxALIGN_BOTTOM | wxALIGN_CENTER_HORIZONTAL | wxALL, 4);
        box->Add(entry, 0, wxALL, 4);
        if (auto* flex = dynamic_cast<wxFlexGridSizer*>(grid)) {
            // A grid of too few cells refuses one more: it grows by rows.
            flex->SetRows(0);
        }
        grid->Add(box, 1, wxEXPAND);
        // The entry is not part of the form, so the focus handler is bound by hand. Without it a
        // typed value would not be stored. The destructor unbinds it.
        entry->Bind(wxEVT_KILL_FOCUS, &PnlObjColor::OnKillFocus, this);
        bar->SetFont(GetDialogFont(DialogWeight::Normal));
        entry->SetFont(GetDialogFont(DialogWeight::Normal));
        entry->SetRange(0, 100);
        entry->SetShowSuffix(false);
        entry->fixedDecimals = false;
        m_compBars[group][at] = bar;
        m_compValues[group][at] = entry;
        if (at == m_compCount)
            ++m_compCount;
    }
    if (m_compCount > 3)
        FitComponentColumns(0);
}

// Matches the visible entries to the component count: from CMYK to RGB, n is 3 and entry 3 is
// hidden; from grey to RGB, entries 1 and 2 appear. Entry 0 is not touched.
void PnlObjColor::UpdateComponentVisibility(int group, PDFImageInfo* info) {
    PDFCSpace* space = GroupSpace(group, info);
    if (!space || (group == kMask && !info))
        return;
    const int n = std::min(space->components(), kMaxComponents);
    bool shown = false;
    if (n > 1 && n <= kMaxComponents && m_compValues[group][n - 1])
        for (int i = 1; i < n; ++i)
            if (m_compValues[group][i] && !m_compValues[group][i]->IsShown()) {
                m_compBars[group][i]->Show();
                m_compValues[group][i]->Show();
                shown = true;
            }
    if (shown)
        FitComponentColumns(0);
    const int first = std::max(n, 1);
    // The first surplus entry answers for the rest: visible entries run without a gap, so if it is
    // hidden nothing beyond it needs hiding. OnKillFocus relies on the same unbroken run.
    if (first < kMaxComponents && m_compValues[group][first] &&
        m_compValues[group][first]->IsShown())
        for (int i = first; i < kMaxComponents && m_compValues[group][i]; ++i) {
            m_compBars[group][i]->Hide();
            m_compValues[group][i]->Hide();
        }
}

void PnlObjColor::FitComponentColumns(int extra) {
    wxStaticText* fifth = m_compBars[kFill][4];
    const bool any = (m_compValues[kFill][4] && m_compValues[kFill][4]->IsShown()) ||
                     (m_compValues[kStroke][4] && m_compValues[kStroke][4]->IsShown()) ||
                     (m_compValues[kMask][4] && m_compValues[kMask][4]->IsShown());
    if (!any || !fifth)
        return;
    // The room to the right of the fifth fill bar, in pixels. extra carries the change of width
    // that UpdatePage was given, and is 0 for the other callers.
    const int w = extra + GetClientSize().x - fifth->GetPosition().x - fifth->GetSize().x - 8;
    // There are at least five columns, and every 52 pixels add one. A cell of AddComponentEntry is
    // as wide, with 44 for the entry and 4 on either side. With w 160 the result is 3 + 5 = 8, and
    // a negative w gives 5.
    const int columns = std::max(w, 0) / 52 + 5;
    wxSizer* fillCell = m_compValues[kFill][0]->GetContainingSizer();
    auto* fillGrid = dynamic_cast<wxFlexGridSizer*>(FindParentSizer(fillCell, GetSizer()));
    if (!fillGrid || fillGrid->GetCols() == columns)
        return;
    for (int g = 0; g < kGroups; ++g) {
        wxSizer* cell = m_compValues[g][0] ? m_compValues[g][0]->GetContainingSizer() : nullptr;
        auto* grid =
            cell ? dynamic_cast<wxFlexGridSizer*>(FindParentSizer(cell, GetSizer())) : nullptr;
        if (!grid || g == kShade)
            continue;
        // Rows of 0 let the grid derive them from the number of cells, so fewer columns mean more
        // rows. The shading's grid keeps its columns.
        grid->SetRows(0);
        grid->SetCols(columns);
    }
    Layout();
}

// Overprint and opacity of the fill exist once in the tool data but appear in five sections, so
// all five controls are set together, visible or not. Selecting in a choice from code sends no
// event, so OnChoice is not entered again.
void PnlObjColor::RefreshGraphicsState() {
    if (!m_layerData)
        return;
    bool fill = false, stroke = false, mode1 = false;
    m_layerData->GetOverprint(&fill, &stroke, &mode1);
    for (wxChoice* c : {m_fillOverprintChoice, m_imageOverprintChoice, m_maskOverprintChoice,
                        m_barcodeOverprintChoice, m_shadeOverprintChoice})
        c->SetSelection(fill ? 1 : 0);
    m_strokeOverprintChoice->SetSelection(stroke ? 1 : 0);
    m_overprintModeChoice->SetSelection(mode1 ? 1 : 0);
    double ca = 1, CA = 1;
    bool softMask = false;
    int blend = 0;
    m_layerData->GetTransparency(&ca, &CA, &softMask, &blend);
    for (KVUIPercentCtrl* e : {m_fillOpacityValue, m_maskOpacityValue, m_imageOpacityValue,
                               m_barcodeOpacityValue, m_shadeOpacityValue})
        e->SetValue(ca, KVUIPercentCtrl::ValueKind::Absolute);
    m_strokeOpacityValue->SetValue(CA, KVUIPercentCtrl::ValueKind::Absolute);
    m_blendModeChoice->SetSelection(blend);
    m_softMaskText->SetLabel(AppWxText("IDS_STAT_SOFTMASK_EXISTS") + ": " +
                             AppWxText(softMask ? "IDS_BUTT_YES" : "IDS_BUTT_NO"));
    const int intent = m_layerData->GetRenderingIntent();
    m_intentChoice->SetSelection(intent >= 0 && intent <= 3 ? intent : kIntentChoiceEntries - 1);
}

// Factors from 0 to 1 are cut, not rounded, to a byte: 0.5 gives 127. The bitmap is set again
// after painting so that the control shows it, and a swatch without a bitmap gets a new one of 16
// by 16.
void PnlObjColor::UpdateSwatch(wxStaticBitmap* swatch, const double* rgb) {
    const wxColour colour = rgb ? wxColour(static_cast<unsigned char>(rgb[0] * 255),
                                           static_cast<unsigned char>(rgb[1] * 255),
                                           static_cast<unsigned char>(rgb[2] * 255), 255)
                                : *wxLIGHT_GREY;
    wxBitmap bitmap = swatch->GetBitmap();
    if (bitmap.IsOk())
        FillBitmapWithColour(bitmap, colour);
    else
        bitmap = MakeColourSwatchBitmap(16, 16, colour);
    swatch->SetBitmap(bitmap);
}

void PnlObjColor::ShowImageInfo(PDFImageInfo* info) {
    if (!info) {
        for (wxStaticText* t : {m_imageTitle, m_imageSizeText, m_imageCompressionText,
                                m_imageResolutionText, m_imageFilterText})
            t->SetLabel(wxEmptyString);
        return;
    }
    m_imageTitle->SetLabel(AppWxText(info->bits != 0 ? "IDS_STAT_IMAGE" : "IDS_STAT_BITMAP"));
    m_imageSizeText->SetLabel(wxString::Format("%d x %d Pixel", info->width, info->height));
    double rx = 0, ry = 0;
    info->getResolution(&rx, &ry);
    // Adding 0.5 before the cast rounds to the nearest whole number, so 299.7 is shown as 300. A
    // mask reports 0 bits and is shown as 1 Bit.
    m_imageResolutionText->SetLabel(
        wxString::Format("%d x %d dpi (%d Bit)", static_cast<int>(rx + 0.5),
                         static_cast<int>(ry + 0.5), info->bits == 0 ? 1 : info->bits));
    ShowImageCompression(info);
}

void PnlObjColor::ShowImageCompression(PDFImageInfo* info) {
    if (!info)
        return;
    char filter[129] = {};
    // The length passed leaves out the last byte, which stays 0 and ends the text even when the
    // name fills the rest of the buffer.
    info->getFilterName(filter, sizeof filter - 1);
    m_imageFilterText->SetLabel(
        AppWxText("IDS_STAT_COMPRESSION") + ": " +
        (filter[0] ? objColorUtf8(filter) : AppWxText("IDS_STAT_NO_CHOICE")));
    m_imageCompressionText->SetLabel(wxString::Format(
        "%.1f%% %s", info->getCompressionRatio() * 100, AppWxText("IDS_STAT_SIZEFROM_ORIGINAL")));
}

void PnlObjColor::ShowImageColourSpace(PDFImageInfo* info, int margin) {
    if (!info || !m_layerData)
        return;
    wxString suffix;
    if (info->colorSpace.kind() == PDFCSpace::kIndexed)
        suffix = " " + AppWxText("IDS_STAT_INDEXED");
    const wxString text = objColorUtf8(m_layerData->GetColorSpaceName(info->colorSpace)) + suffix;
    SetEllipsizedLabel(m_imageSpaceText, text, margin, LabelTip::Untouched);
    m_imageSpaceText->SetToolTip(
        objColorUtf8(m_layerData->GetColorSpaceText(info->colorSpace, nullptr)) + suffix);
}

void PnlObjColor::RefreshShading() {
    PDFShade* shade = m_layerData ? m_layerData->GetShade() : nullptr;
    if (!shade)
        return;
    char type[64] = {};
    shade->getTypeName(type, sizeof type);
    m_shadeTypeText->SetLabel(objColorUtf8(type));
    if (PDFCSpace* space = shade->colorSpace()) {
        m_shadeSpaceText->SetLabel(objColorUtf8(m_layerData->GetColorSpaceName(*space)));
        m_shadeSpaceText->SetToolTip(objColorUtf8(m_layerData->GetColorSpaceText(*space, nullptr)));
    }
    if (m_layerData->HasEditableShade()) {
        // The list is loaded before the marker is moved, because the marker snaps to a stop of
        // that list.
        m_stops->LoadStops();
        m_positionCtrl->SetMarker(0, KVUIPositionCtrl::Snap::ToStop);
    }
}

void PnlObjColor::UpdateControls(ControlsUpdate) {
    if (!m_layerData)
        return;
    LayerData* d = m_layerData;
    // The common condition for the controls below: there is a tool, it can run, and no polygon
    // editor is open on a single selected object.
    const bool e =
        d->GetPDFTool() && !(d->polygonEditor() && d->selectedCount() == 1) && d->CanRun();
    const bool current = d->selectedCount() == 0 || d->firstObject() != nullptr;
    const bool transparency = d->IsTransparencyEditable();
    std::unique_ptr<PDFImageInfo> info = e ? d->GetImageInfo() : nullptr;
    const int cls = e ? d->GetObjectClass() : LayerData::kClassNone;
    m_fillCheck->Enable(e && current);
    m_strokeCheck->Enable(e && current);
    const bool fill = e && (d->IsFillEditable() || d->fillOn());
    const bool stroke = e && d->HasStroke();
    m_fillOverprintChoice->Enable(fill && transparency);
    m_fillOpacityValue->Enable(fill && transparency);
    m_fillColourChoice->Enable(fill && d->IsFillEditable());
    m_strokeOverprintChoice->Enable(stroke && transparency);
    m_strokeOpacityValue->Enable(stroke && transparency);
    m_strokeColourChoice->Enable(stroke && d->IsStrokeEditable());
    for (int i = 0; i < kMaxComponents; ++i) {
        if (KVUIPercentCtrl* c = m_compValues[kFill][i]; c && c->IsShown())
            c->Enable(fill && d->IsFillEditable());
        if (KVUIPercentCtrl* c = m_compValues[kStroke][i]; c && c->IsShown())
            c->Enable(stroke && d->IsStrokeEditable());
        if (KVUIPercentCtrl* c = m_compValues[kShade][i]; c && c->IsShown())
            c->Enable(e);
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_shadeOverprintChoice, m_shadeOpacityValue, m_imageCompressButton,
             m_imageOverprintChoice, m_imageOpacityValue})
        w->Enable(e);
    const bool removable = e && d->HasCIEColorSpace();
    const bool changeable = e && d->CanConvertImage();
    m_shadeDeleteProfileButton->Enable(removable);
    m_imageDeleteProfileButton->Enable(removable);
    m_shadeChangeProfileButton->Enable(changeable);
    m_imageChangeProfileButton->Enable(changeable);
    m_imageConvertButton->Enable(e && info && info->bits == 8 &&
                                 info->colorSpace.kind() == PDFCSpace::kIndexed);
    // The overprint mode stays available for an image mask, whose bits are 0, but not for other
    // images or a shading.
    m_overprintModeChoice->Enable(e && transparency && !(info && info->bits != 0) &&
                                  cls != LayerData::kClassShading);
    m_blendModeChoice->Enable(e && transparency);
    m_intentChoice->Enable(e && d->IsIntentEditable());
}

// Offers the inks that the colour does not have yet. The dialog returns a colour, not a place in
// the full list, so it is looked up by name in inkList; with equal names the last one wins.
// Cancelling, or a name that is not found, returns false.
bool PnlObjColor::AddColour(int id) {
    SColTable addable(20);
    m_layerData->GetInksNotInColor(addable, id != 3805 ? PaintSide::Fill : PaintSide::Stroke);
    DialogAddColor dialog(this, addable);
    if (objColorShow(dialog) != wxID_OK || !dialog.chosenColour())
        return false;
    const SColor* chosen = dialog.chosenColour();
    SColTable* inks = m_layerData->inkList();
    int index = -1;
    for (int i = 0; inks && i < inks->getCount(); ++i)
        if (inks->at(i)->getName() && chosen->getName() &&
            std::strcmp(inks->at(i)->getName(), chosen->getName()) == 0)
            index = i;
    return index >= 0 &&
           m_layerData->AddInkToColor(id != 3805 ? PaintSide::Fill : PaintSide::Stroke, index, 0);
}

// Starts the dialog from a colour of the tool data and stores the dialog's result. The two calls
// code the side differently: MakeColor takes true for the fill, while SetColorFromDefinition takes
// 0 for it and 1 for the stroke.
bool PnlObjColor::NewColour(int id) {
    std::unique_ptr<SColor> colour = m_layerData->MakeColor(id != 3805);
    if (!colour)
        return false;
    DialogChangeColor dialog(this, *colour, DialogChangeColor::ColourEdit::New,
                             m_layerData->inkList());
    if (objColorShow(dialog) != wxID_OK)
        return false;
    m_layerData->SetColorFromDefinition(id == 3805 ? 1 : 0, dialog.workColour());
    return true;
}

bool PnlObjColor::PickColourFromTable(int id) {
    SColTable picked(1);
    const int result =
        objColorTableSeam()
            ? objColorTableSeam()(picked)
            : OpenColorTableDialog(this, m_layerData, kColorTablePick, 0, &picked, nullptr);
    if (result != kColorTableCopied || picked.getCount() < 1 || !picked.at(0))
        return false;
    m_layerData->SetColorFromDefinition(id == 3805 ? 1 : 0, *picked.at(0));
    return true;
}

bool PnlObjColor::PickICCColourSpace(int id) {
    const std::string kept = GetICCProfileFolder(kProfileKey);
    wxString folder = wxString::FromUTF8(kept), name;
    // A kept path of a file splits at its last separator of either kind.
    const size_t cut = kept.find_last_of("/\\");
    if (cut != std::string::npos && cut + 1 < kept.size()) {
        folder = wxString::FromUTF8(kept.substr(0, cut + 1));
        name = wxString::FromUTF8(kept.substr(cut + 1));
    }
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, m_layerData);
    wxString path;
    if (files.ShowFileDialog(this, folder, name, &path, "IDS_CMM_GetFileTitle", nullptr,
                             wxFD_OPEN) != wxID_OK)
        return false;
    SetICCProfileFolder(files.GetFolder().utf8_string().c_str(), kProfileKey);
    m_layerData->SetColorFromProfile(id == 3805 ? 1 : 0, path.utf8_string().c_str());
    return true;
}

void PnlObjColor::OnChoice(wxCommandEvent& event) {
    event.Skip();
    if (!m_layerData)
        return;
    const int id = event.GetId();
    const int c = event.GetSelection();
    if (id == 3801 || id == 3805 || id == 3811) {
        wxChoice* choice = id == 3801   ? m_fillColourChoice
                           : id == 3805 ? m_strokeColourChoice
                                        : m_maskColourChoice;
        const int group = id == 3801 ? kFill : id == 3805 ? kStroke : kMask;
        // The command is recognised by its text, not its index, since the number of colours ahead
        // of it varies. Entries that may carry added dots are compared by their beginning.
        const wxString text = choice->GetStringSelection();
        bool go = true;
        if (text.StartsWith(AppWxText("IDS_STAT_ADD_COLOR")))
            go = AddColour(id);
        else if (text == AppWxText("IDS_STAT_ICC_PTS"))
            go = PickICCColourSpace(id);
        else if (text.StartsWith(AppWxText("IDS_CMM_Global")))
            go = PickColourFromTable(id);
        else if (text == AppWxText("IDS_BUTT_NEW_PT"))
            go = NewColour(id);
        else if (text == AppWxText("IDS_STAT_COL_SELECT")) {
            double current[32] = {};
            m_layerData->GetEditValues(current);
            m_layerData->SetColorSpace(id == 3805 ? 1 : 0, m_layerData->editSpace(), current);
        }
        if (go && c >= 0 && c < static_cast<int>(choice->GetCount())) {
            // Read before the rebuild, to go with c, which is an index in the old list. With four
            // colours o is 4: c 2 is a colour and is set by index, while c 6 is a command that has
            // already done its work.
            const int o = choice->FindString(AppWxText("IDS_STAT_COL_SELECT"), true);
            // The rebuild clears the selection, so the chosen text is kept and looked up again. If
            // it is gone, the first entry is selected.
            const wxString remembered = choice->GetString(static_cast<unsigned>(c));
            RebuildColourChoices(group);
            const int again = choice->FindString(remembered, true);
            choice->SetSelection(again == wxNOT_FOUND ? 0 : again);
            std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
            const bool listed = o == wxNOT_FOUND || c < o;
            if (id == 3801) {
                if (listed)
                    m_layerData->SetColorByIndex(0, c);
                RefreshFill();
                if (!listed)
                    SyncColourChoice(m_strokeColourChoice, m_layerData->strokeSpace());
            } else if (id == 3805) {
                if (listed)
                    m_layerData->SetColorByIndex(1, c);
                RefreshStroke();
                if (!listed)
                    SyncColourChoice(m_fillColourChoice, m_layerData->fillSpace());
            } else {
                if (listed)
                    m_layerData->SetColorByIndex(0, c);
                // Fetched again because info was taken before the colour was set, and the mask
                // rows show the colour space inside it.
                info = m_layerData->GetImageInfo();
                RefreshMaskColour(info.get());
            }
            UpdateComponentVisibility(group, info.get());
            Layout();
            Refresh();
            FitBook();
        }
    } else if (id == 3802 || id == 3806 || id == 3808 || id == 3812 || id == 3814 || id == 3816 ||
               id == 3818) {
        // SetOverprint takes all three flags at once, so the current ones are read first and one
        // is replaced. The five ids not named in the tests below all mean the fill.
        bool fill = false, stroke = false, mode1 = false;
        m_layerData->GetOverprint(&fill, &stroke, &mode1);
        if (id == 3806)
            stroke = c == 1;
        else if (id == 3818)
            mode1 = c == 1;
        else
            fill = c == 1;
        m_layerData->SetOverprint(fill ? Overprint::On : Overprint::Off,
                                  stroke ? Overprint::On : Overprint::Off,
                                  mode1 ? OverprintMode::One : OverprintMode::Zero);
        RefreshGraphicsState();
    } else if (id == 3819) {
        SetTransparency(3819, 0, c);
        RefreshGraphicsState();
    } else if (id == 3820) {
        // The last entry, index 4, is stored as 5. Reading a number outside 0 to 3 selects that
        // entry again.
        m_layerData->SetRenderingIntent(c >= 0 && c <= 3 ? c : 5);
        RefreshGraphicsState();
    }
    NotifyChanged();
}

// Reads all the values, replaces the one that belongs to id and writes the set back, so opacity
// and blend mode do not reset each other. Whichever of value and blend the id does not use is
// ignored.
void PnlObjColor::SetTransparency(int id, double value, int blend) {
    double ca = 1, CA = 1;
    bool softMask = false;
    int mode = 0;
    m_layerData->GetTransparency(&ca, &CA, &softMask, &mode);
    if (std::find(std::begin(kFillOpacityIds), std::end(kFillOpacityIds), id) !=
        std::end(kFillOpacityIds))
        ca = value;
    else if (id == 3807)
        CA = value;
    else if (id == 3819)
        mode = blend;
    m_layerData->SetTransparency(ca, CA, mode);
}

void PnlObjColor::OnCheckBox(wxCommandEvent& event) {
    event.Skip();
    if (!m_layerData)
        return;
    ShowBusyCursor(true);
    if (event.GetId() == 3800)
        m_layerData->SetFillOn(event.IsChecked());
    else if (event.GetId() == 3804)
        m_layerData->SetStrokeOn(event.IsChecked());
    ShowBusyCursor(false);
    RefreshFill();
    RefreshStroke();
    UpdateControls(ControlsUpdate::Full);
    NotifyChanged();
}

// Stores a typed entry when the focus leaves it. Unmodified entries are passed over, so tabbing
// through the page changes nothing.
void PnlObjColor::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    auto* entry = dynamic_cast<KVUIPercentCtrl*>(event.GetEventObject());
    if (!entry || !entry->IsModified() || !m_layerData)
        return;
    const double v = entry->GetAbsoluteValue();
    // Cleared before the work starts, so that another focus loss during the update does not store
    // the value twice.
    entry->SetModified(false);
    ShowBusyCursor(true);
    const int id = entry->GetId();
    const bool fillOpacity = std::find(std::begin(kFillOpacityIds), std::end(kFillOpacityIds),
                                       id) != std::end(kFillOpacityIds);
    if (fillOpacity || id == 3807) {
        // Opacity entries take their percentage as a fraction of 1.
        SetTransparency(id, v, 17);
        RefreshGraphicsState();
        ShowBusyCursor(false);
        return;
    }
    int group = -1, index = -1;
    // Each group is searched up to its first missing or hidden entry, so groups in a hidden
    // section drop out at index 0.
    for (int g = 0; g < kGroups && group < 0; ++g)
        for (int i = 0; i < kMaxComponents && m_compValues[g][i] && m_compValues[g][i]->IsShown();
             ++i)
            if (m_compValues[g][i] == entry) {
                group = g;
                index = i;
                break;
            }
    if (group >= 0) {
        const double p = m_positionCtrl->GetMarkerPosition();
        std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
        double values[32];
        // The stored values are read and one is replaced. Typing 40 in entry 1 of an RGB colour
        // sets values[1] to 0.4, and the others keep their full precision instead of coming back
        // from rounded text.
        GroupValues(group, values);
        PDFCSpace* space = GroupSpace(group, info.get());
        values[index] = StoredValue(space, v);
        if (group == kFill || group == kMask)
            m_layerData->SetFillValues(values);
        else if (group == kStroke)
            m_layerData->SetStrokeValues(values);
        else
            m_layerData->SetStopColor(p, values);
        space = GroupSpace(group, info.get());
        RefreshComponents(group, space);
        if (group == kShade) {
            // The new stop colour is applied to the shading first and then read back into the
            // page's list. The ramp and the strip work on that list, so they are refreshed last.
            m_layerData->ApplyStops();
            m_stops->Reload();
            m_shadeCtrl->Refresh();
            m_positionCtrl->Refresh();
        }
    }
    NotifyChanged();
    ShowBusyCursor(false);
}

// Takes the image data anew, because a conversion may have changed it. The notification goes out
// even when refresh is false, as after a cancelled dialog.
void PnlObjColor::RefreshAfterButton(bool refresh) {
    if (refresh) {
        Layout();
        std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
        if (info) {
            ShowImageInfo(info.get());
            ShowImageColourSpace(info.get(), 0);
        } else if (m_layerData->GetShade()) {
            RefreshShading();
            Layout();
            Refresh();
        }
    }
    NotifyChanged();
}

void PnlObjColor::OnButtonClick(wxCommandEvent& event) {
    if (!m_layerData)
        return;
    wxObject* source = event.GetEventObject();
    bool refresh = false;
    if (source == m_imageConvertButton) {
        ClearMessages();
        m_layerData->ConvertIndexedImage();
        refresh = true;
    } else if (source == m_imageDeleteProfileButton || source == m_shadeDeleteProfileButton) {
        ClearMessages();
        // A null profile stands for removing it. Images and shadings share the call.
        m_layerData->ConvertImageColorSpace(nullptr);
        refresh = true;
    } else if (source == m_imageChangeProfileButton || source == m_shadeChangeProfileButton) {
        DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles,
                           m_layerData);
        wxString path;
        if (files.ShowFileDialog(this, wxString::FromUTF8(GetICCProfileFolder(kProfileKey)),
                                 wxEmptyString, &path, "IDS_CMM_CHANGE_PROFILE_TITLE", nullptr,
                                 wxFD_OPEN) == wxID_OK) {
            ShowBusyCursor(true);
            ClearMessages();
            SetICCProfileFolder(files.GetFolder().utf8_string().c_str(), kProfileKey);
            refresh = m_layerData->ConvertImageColorSpace(path.utf8_string().c_str());
            ShowBusyCursor(false);
            if (!refresh)
                if (ToolRunContext* run = m_layerData->runContext(); run && run->reportList)
                    run->reportList->AddNarrowText(kReportError, "IDS_CMM_CHANGE_ERR",
                                                   ReportRepeat::Add);
        }
    } else if (source == m_imageCompressButton) {
        DlgImaCompression dialog(this, m_layerData);
        if (objColorShow(dialog) == wxID_OK) {
            std::unique_ptr<PDFImageInfo> info = m_layerData->GetImageInfo();
            ShowImageCompression(info.get());
            refresh = true;
        }
    }
    RefreshAfterButton(refresh);
}

void PnlObjColor::OnShadeClick(wxMouseEvent& event) {
    if (event.GetEventObject() != m_shadeCtrl)
        return;
    const int w = m_shadeCtrl->GetSize().x;
    const int b = (m_shadeCtrl->GetSize().x - m_shadeCtrl->GetClientSize().x) / 2;
    const int x = event.GetX();
    int position = -1;
    // Maps the click to a marker position. b is the border's width, and past w - 6b each 6 pixels
    // add one more. With w 360 and b 2 the limit is 348: x 100 gives 101, 350 gives 351 and 355
    // gives 357.
    if (x < w - 6 * b) {
        position = x + 1;
    } else {
        for (int d = 1; d <= b; ++d)
            if (x < w - 6 * b + 6 * d) {
                position = x + d;
                break;
            }
    }
    // The marker is set before the entries are refreshed, since GroupValues reads the colour at
    // the marker.
    m_positionCtrl->SetMarker(position, KVUIPositionCtrl::Snap::ToStop);
    m_positionCtrl->Refresh();
    RefreshComponents(kShade, GroupSpace(kShade, nullptr));
}

// Called by the marker strip with the page as client data. With notify set, the edited stops are
// written first, so the entries show the new colour at the marker. Without it the tool data is
// left as it is and just the display follows.
void PnlObjColor::OnStopPositionChanged(void* page, int repaint, int notify) {
    auto* self = static_cast<PnlObjColor*>(page);
    if (!self)
        return;
    if (notify)
        self->m_stops->ApplyStops();
    self->RefreshComponents(kShade, self->GroupSpace(kShade, nullptr));
    if (repaint) {
        self->m_positionCtrl->Refresh();
        self->m_shadeCtrl->Refresh();
    }
    if (notify)
        self->NotifyChanged();
}
