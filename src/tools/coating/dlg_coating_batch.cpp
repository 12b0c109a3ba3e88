// The coating batch dialog.
#include "tools/coating/dlg_coating_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/coating_data.h"
#include "tools/coating/coating_layout_controls.h"
#include "tools/coating/pdf_batch_varnish.h"
#include "toolui/app_text_wx.h"
#include "toolui/ink_name_text.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The selection of m_choiceRegion is used directly as an index into this table, so its order has
// to match the entries that FillPageBoxChoice adds. Reorder one without the other and a record
// would name a different box from the one shown.
constexpr const char* kCoatBatchBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox",
                                           "ArtBox"};
// Indexed by the selection of m_choiceColors. Entry 0 is empty and stands for all colours: the
// list shows a translated text there, and the record then holds an empty separation.
constexpr const char* kCoatBatchFilters[] = {"", "CMYK", "Cyan", "Magenta", "Yellow", "Black"};
constexpr double kCoatBatchLeastWidth = 0.05;

} // namespace

// The record may be null: the controls then show a default-constructed VarnishBatchParams and OK
// writes nothing. Otherwise only the pointer is kept, so the record must outlive the dialog. The
// model has to exist before SetTexts and ShowRecord, which both use it.
DlgCoatingBatch::DlgCoatingBatch(wxWindow* parent, VarnishBatchParams* params)
    : RCCoatingBatch(parent),
      model_(ObjRef<CoatingData>::adopt(new CoatingData())), params_(params) {
    SetTexts();
    ShowRecord();
    Layout();
    GetSizer()->SetSizeHints(this);
    GrowClientToSizerMinimum(this);
    Centre(wxBOTH);
}

DlgCoatingBatch::~DlgCoatingBatch() {
    // Only the length unit stays of what the dialog changed in the tool's settings.
    model_->WriteLengthUnit();
}

// Runs once, from the constructor: a second call would append the choice entries again. It also
// sets the fields' ranges and precision, which ShowRecord relies on when it fills in values.
void DlgCoatingBatch::SetTexts() {
    SetTitle(AppWxText("IDS_LIC_Coating_KRVS"));
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    // Every direct child gets the normal font first; the three headings are set to bold
    // afterwards, as this loop would otherwise undo it.
    for (wxWindow* w : GetChildren())
        w->SetFont(normal);
    for (wxStaticText* heading : {m_lblVarnishColor, m_lblObjects, m_lblEdges})
        heading->SetFont(bold);
    const std::pair<wxWindow*, const char*> labels[] = {
        {m_lblVarnishColor, "IDS_STAT_VH_COLOR"}, {m_lblEdges, "IDS_STAT_EDGES"},
        {m_lblColorValue, "IDS_STAT_COL_VAL"},     {m_lblLineJoin, "IDS_EDIT_LineJoin"},
        {m_lblObjects, "IDS_STAT_OBJECTS"},        {m_chkFullPage, "IDS_STAT_FULL_PAGE"},
        {m_lblRegion, "IDS_STAT_REGION"},          {m_chkBackground, "IDS_STAT_BACKGROUND"},
        {m_chkText, "IDS_STAT_TEXT"},              {m_chkGraphic, "IDS_STAT_GRAPHIC"},
        {m_chkBitmap, "IDS_STAT_BITMAP"},          {m_chkImage, "IDS_STAT_IMAGE"},
        {m_chkBlend, "IDS_STAT_BLEND"},            {m_lblColors, "IDS_STAT_COL_SELECT"},
        {m_lblFrom, "IDS_STAT_PAGE_FROM"},         {m_lblTo, "IDS_STAT_PAGE_TO"},
        {m_btnOK, "IDS_BUTT_OK"},                  {m_btnCancel, "IDS_BUTT_CANCEL"},
    };
    for (const auto& [window, key] : labels)
        window->SetLabel(AppWxText(key));
    m_choiceLineJoin->Append(AppWxText("IDS_EDIT_Round"));
    m_choiceLineJoin->Append(AppWxText("IDS_EDIT_Miter"));
    for (const char* key : {"IDS_STAT_EXACT", "IDS_STAT_SHRINK", "IDS_STAT_SPREAD"})
        m_choiceEdgeMode->Append(AppWxText(key));
    m_choiceColors->Append(AppWxText("IDS_STAT_PAGE_ALL"));
    // Starts at 1 because the translated "all" text just appended takes the place of the table's
    // empty entry 0, which keeps list positions and table indexes equal.
    for (size_t i = 1; i < std::size(kCoatBatchFilters); ++i)
        m_choiceColors->Append(kCoatBatchFilters[i]);
    FillPageBoxChoice(m_choiceRegion);
    FillLengthUnitChoice(m_choiceEdgeUnit);
    m_bmpColor->SetMinSize(wxSize(16, 16));
    m_bmpColor->SetBackgroundColour(wxColour(211, 211, 211));
    m_pctColorValue->SetRange(0, 100);
    // The width field takes its length unit from the model, so a change of unit goes through the
    // model and then needs ShowValue on the field.
    m_lenEdgeWidth->unitSource = model_.get();
    m_lenEdgeWidth->SetRange(kCoatBatchLeastWidth, 15);
    m_lenEdgeWidth->SetPrecision(2);
    for (KVUIPercentCtrl* limit : {m_pctFrom, m_pctTo}) {
        limit->SetRange(0, 999);
        limit->SetPrecision(1);
    }
}

// Works on a copy of the record; the controls hold all edits until WriteRecord. Fractions become
// percentages here, so a colorValue of 0.35 shows as 35.
void DlgCoatingBatch::ShowRecord() {
    const VarnishBatchParams record = params_ ? *params_ : VarnishBatchParams();
    SColTable* inks = model_->coatingInks();
    for (int i = 0; inks && i < inks->getCount(); ++i)
        m_choiceVarnishColor->Append(InkNameText(inks->at(i)->getName()));
    // The name must match an ink's shown name including case; otherwise the first ink is selected.
    int ink = m_choiceVarnishColor->FindString(wxString::FromUTF8(record.colorName), true);
    m_choiceVarnishColor->SetSelection(ink == wxNOT_FOUND ? 0 : ink);
    ShowSwatch();
    m_pctColorValue->SetValue(record.colorValue * 100);
    // An empty or unknown box name falls back to entry 0, MediaBox.
    int box = 0;
    for (int i = 1; i < 5; ++i)
        if (record.pageBox == kCoatBatchBoxes[i])
            box = i;
    m_choiceRegion->SetSelection(box);
    const int unit = model_->lengthUnit();
    m_choiceEdgeUnit->SetSelection(unit >= 0 && unit < 4 ? unit : 0);
    m_lenEdgeWidth->SetValue(std::fabs(record.spread));
    // The sign of spread carries the mode and its size the width: -0.5 shows as shrink with 0.5,
    // +0.5 as spread with 0.5, and 0 as exact. WriteRecord puts the sign back.
    m_choiceEdgeMode->SetSelection(record.spread < 0 ? 1 : record.spread > 0 ? 2 : 0);
    m_choiceLineJoin->SetSelection(record.roundJoins ? 0 : 1);
    m_chkFullPage->SetValue(record.fullPage);
    const int32_t k = record.objectKinds;
    // Graphic and blend each cover two bits. Either bit ticks the box, and WriteRecord sets both
    // for a ticked one.
    m_chkBackground->SetValue((k & 0x800) != 0);
    m_chkText->SetValue((k & 0x2) != 0);
    m_chkGraphic->SetValue((k & 0x5) != 0);
    m_chkBitmap->SetValue((k & 0x40) != 0);
    m_chkImage->SetValue((k & 0x20) != 0);
    m_chkBlend->SetValue((k & 0x18) != 0);
    int filter = 0;
    for (size_t i = 1; i < std::size(kCoatBatchFilters); ++i)
        if (strcasecmp(record.separation.c_str(), kCoatBatchFilters[i]) == 0)
            filter = int(i);
    m_choiceColors->SetSelection(filter);
    // Needs the filter selection made just above, and comes before the limits are filled in so
    // that they meet the range of that filter.
    SetLimitRanges();
    m_pctFrom->SetValue(record.minimum * 100);
    m_pctTo->SetValue(record.maximum * 100);
    // The kinds follow full page once: start from the opposite state.
    m_chkBackground->Enable(record.fullPage);
    EnableKinds();
    EnableEdges();
}

void DlgCoatingBatch::ShowSwatch() {
    const int entry = m_choiceVarnishColor->GetSelection();
    SColTable* inks = model_->coatingInks();
    // The list was filled in table order, so its selection is also the ink's index. With no
    // selection, table, ink or RGB value the swatch turns the same light grey as at the start.
    SColor* ink = entry != wxNOT_FOUND && inks ? inks->at(entry) : nullptr;
    double rgb[3];
    if (ink && ink->getRGB(rgb))
        m_bmpColor->SetBackgroundColour(ColourOfRgb(rgb));
    else
        m_bmpColor->SetBackgroundColour(wxColour(211, 211, 211));
    m_bmpColor->Refresh();
}

void DlgCoatingBatch::EnableKinds() {
    coatFollowFullPage(*this);
}

// Width, joins and unit matter only for shrink and spread; exact (0) and no selection (-1) both
// disable them.
void DlgCoatingBatch::EnableEdges() {
    const bool on = m_choiceEdgeMode->GetSelection() > 0;
    // Read before Enable changes it, to recognise the step from disabled to enabled. A record with
    // spread 0 leaves the field disabled at 0; choosing shrink then raises it to 0.05, while later
    // switches between shrink and spread keep the width entered.
    const bool was = m_lenEdgeWidth->IsEnabled();
    m_lenEdgeWidth->Enable(on);
    m_choiceLineJoin->Enable(on);
    m_choiceEdgeUnit->Enable(on);
    if (on && !was && m_lenEdgeWidth->heldValue() < kCoatBatchLeastWidth)
        m_lenEdgeWidth->SetValue(kCoatBatchLeastWidth);
}

void DlgCoatingBatch::SetLimitRanges() {
    const int filter = m_choiceColors->GetSelection();
    // All colours or no selection allow 999, CMYK 400 for four inks of up to 100 percent each, and
    // a single ink 100.
    const double top = filter <= 0 ? 999 : filter == 1 ? 400 : 100;
    for (KVUIPercentCtrl* limit : {m_pctFrom, m_pctTo})
        limit->SetRange(0, top);
}

void DlgCoatingBatch::OnKillFocus(wxFocusEvent& event) {
    wxObject* from = event.GetEventObject();
    // The results are dropped: GetValue is called for its effect on the field being left. The
    // event is skipped afterwards because wxWidgets needs to handle focus loss itself.
    if (from == m_pctColorValue)
        m_pctColorValue->GetValue();
    else if (from == m_lenEdgeWidth)
        m_lenEdgeWidth->GetValue();
    else if (from == m_pctFrom)
        m_pctFrom->GetValue();
    else if (from == m_pctTo)
        m_pctTo->GetValue();
    event.Skip();
}

void DlgCoatingBatch::OnChoice(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 3002:
        ShowSwatch();
        break;
    case 3003:
        EnableEdges();
        break;
    case 3005:
        // The unit goes into the model first, since ShowValue reads it from there. The destructor
        // stores it, so a changed unit is kept even after Cancel.
        model_->SetLengthUnit(m_choiceEdgeUnit->GetSelection());
        m_lenEdgeWidth->ShowValue();
        break;
    case 3018:
        // A new filter discards the limits entered before, and the range is set first so that the
        // new values fall under it.
        SetLimitRanges();
        m_pctFrom->SetValue(0);
        m_pctTo->SetValue(model_->maximum / 100.0);
        break;
    default:
        break;
    }
    event.Skip();
}

void DlgCoatingBatch::OnCheckBox(wxCommandEvent& event) {
    if (event.GetId() == 3010)
        EnableKinds();
    event.Skip();
}

void DlgCoatingBatch::WriteRecord(VarnishBatchParams& out) {
    const int ink = m_choiceVarnishColor->GetSelection();
    const std::string name =
        ink == wxNOT_FOUND ? std::string() : m_choiceVarnishColor->GetString(ink).utf8_string();
    // Without a selected ink the record keeps the colour name it had.
    if (!name.empty())
        out.colorName = VarnishBatchParams::bounded(name, VarnishBatchParams::kNameSize);
    out.colorValue = m_pctColorValue->GetValue() / 100;
    const int box = m_choiceRegion->GetSelection();
    out.pageBox = box >= 0 && box < 5 ? kCoatBatchBoxes[box] : "";
    const int mode = m_choiceEdgeMode->GetSelection();
    const double width = m_lenEdgeWidth->GetValue();
    // Exact writes 0 whatever width the disabled field still holds.
    out.spread = mode == 1 ? -width : mode == 2 ? width : 0;
    // Collects the bits that ShowRecord tests: text and image alone give 0x2 | 0x20 = 0x22. The
    // ticks are written whether or not full page is set.
    int32_t kinds = 0;
    if (m_chkText->GetValue())
        kinds |= 0x2;
    if (m_chkGraphic->GetValue())
        kinds |= 0x5;
    if (m_chkImage->GetValue())
        kinds |= 0x20;
    if (m_chkBlend->GetValue())
        kinds |= 0x18;
    if (m_chkBitmap->GetValue())
        kinds |= 0x40;
    if (m_chkBackground->GetValue())
        kinds |= 0x800;
    out.objectKinds = kinds;
    out.fullPage = m_chkFullPage->GetValue();
    out.roundJoins = m_choiceLineJoin->GetSelection() == 0;
    out.minimum = m_pctFrom->GetValue() / 100;
    out.maximum = m_pctTo->GetValue() / 100;
    const int filter = m_choiceColors->GetSelection();
    out.separation = filter > 0 && filter < int(std::size(kCoatBatchFilters))
                         ? kCoatBatchFilters[filter]
                         : "";
}

// OK and Cancel end the modal loop themselves and return without Skip, so the default dialog
// handling does not run as well. Cancel leaves the record untouched.
void DlgCoatingBatch::OnButtonClick(wxCommandEvent& event) {
    if (event.GetId() == wxID_OK) {
        if (params_)
            WriteRecord(*params_);
        EndModal(wxID_OK);
        return;
    }
    if (event.GetId() == wxID_CANCEL) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

// The cast is unchecked: params must point to a VarnishBatchParams or be null. The dialog is
// created with new, and the caller has to destroy it, which is also when the length unit is
// stored.
wxDialog* MakeCoatingBatchDialog(wxWindow* parent, void* params) {
    return new DlgCoatingBatch(parent, static_cast<VarnishBatchParams*>(params));
}
