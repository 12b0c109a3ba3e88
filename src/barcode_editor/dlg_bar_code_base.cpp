/*
 * Holds the state and services shared by the panels derived from DlgBarCodeBase. One process-wide
 * list of offered barcode types is built on first need and read through TypeList(), GroupIndex()
 * and TypeIndex(). A barcode enters through SetBarcodeData(), which keeps its own copy and then
 * drives the virtual update methods that a derived panel fills in. Changes go back to the frame as
 * events with a code, and the rest serves the splitter, the message list, the preview zoom and the
 * record slot.
 */
#include "barcode_editor/dlg_bar_code_base.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "barcode_editor/barcode_preview.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_pdf_manager.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// The info member is a string key, not display text; BuildTypeList() looks it up when it fills the
// list.
struct BarcodeTypeRow {
    int type;
    const char* info;
};

// The offered types in the panels' order; the first 2D code (27) and the first code of coloured
// bars (14) start the second and third groups.
constexpr BarcodeTypeRow kBarcodeTypeRows[] = {
    {0, "IDS_FT_EAN8_INFO"},          {1, "IDS_FT_EAN13_INFO"},
    {2, "IDS_FT_UPCA_INFO"},          {3, "IDS_FT_UPCE_INFO"},
    {4, "IDS_FT_CODE39_INFO"},        {5, "IDS_FT_CIP39_INFO"},
    {21, "IDS_FT_PZN_INFO"},          {6, "IDS_FT_CODE128_INFO"},
    {7, "IDS_FT_GS1128_INFO"},        {8, "IDS_FT_25INTERLEAVED_INFO"},
    {9, "IDS_FT_ITF14_INFO"},         {10, "IDS_FT_ITF16_INFO"},
    {13, "IDS_FT_CODABAR_INFO"},      {27, "IDS_FT_DATAMATRIX_INFO"},
    {32, "IDS_FT_ORCODE_INFO"},       {33, "IDS_FT_ZENTRIK_INFO"},
    {14, "IDS_FT_KLEBRAND_INFO"},     {18, "IDS_FT_EBERLE_INFO"},
    {17, "IDS_FT_SICK_INFO"},         {19, "IDS_FT_BOBST_INFO"},
    {28, "IDS_FT_KURANDT_INFO"},      {29, "IDS_FT_PHARMA012_INFO"},
    {16, "IDS_FT_LAETUS_INFO"},       {30, "IDS_FT_LAETUSSMALL_INFO"},
    {31, "IDS_FT_LAETUSDUO_INFO"},
};

// Only the first four groups are filled, the rest stay 0. The built flag lets callers fill the
// list on first use.
struct BarcodeTypeShared {
    std::vector<TextTripleRec> list;
    int groups[16] = {};
    bool built = false;
};

// A function-local static, so the list is constructed on first call and every panel sees the same
// one.
BarcodeTypeShared& barcodeTypeShared() {
    static BarcodeTypeShared shared;
    return shared;
}

} // namespace

// Refills the shared list in place, so references from TypeList() stay valid but indexes can move.
// With type 33 offered, the groups are 0, 13, 16 and 25; without it they are 0, 13, 15 and 24.
void DlgBarCodeBase::BuildTypeList(ZentrikType withZentrik) {
    BarcodeTypeShared& s = barcodeTypeShared();
    const bool zentrik = withZentrik == ZentrikType::Offered || GetUIVersion() >= 2100;
    s.list.clear();
    for (const BarcodeTypeRow& row : kBarcodeTypeRows) {
        if (row.type == 33 && !zentrik)
            continue;
        TextTripleRec rec;
        rec.type = row.type;
        rec.name = GetBarcodeTypeName(row.type);
        rec.info = QVXProperties::Instance().GetString(row.info);
        s.list.push_back(std::move(rec));
    }
    // The group starts are searched in the finished list, so this must follow the loop.
    s.groups[0] = 0;
    s.groups[1] = TypeIndex(27);
    s.groups[2] = TypeIndex(14);
    s.groups[3] = int(s.list.size());
    s.built = true;
}

const std::vector<TextTripleRec>& DlgBarCodeBase::TypeList() {
    if (!barcodeTypeShared().built)
        BuildTypeList(ZentrikType::ByVersion);
    return barcodeTypeShared().list;
}

int DlgBarCodeBase::GroupIndex(int i) {
    if (!barcodeTypeShared().built)
        BuildTypeList(ZentrikType::ByVersion);
    // An index outside the array gives 0, the same answer as the first group.
    return i >= 0 && i < 16 ? barcodeTypeShared().groups[i] : 0;
}

// Reads the shared list directly and does not build it. BuildTypeList() calls this before the
// built flag is set, so going through TypeList() here would recurse without end on the first
// build.
int DlgBarCodeBase::TypeIndex(int type) {
    const std::vector<TextTripleRec>& list = barcodeTypeShared().list;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].type == type)
            return int(i);
    return -1;
}

DlgBarCodeBase::DlgBarCodeBase(BarcodePDFManager* manager, GEVNotify* notify)
    : manager_(manager), notify_(notify) {
    if (!barcodeTypeShared().built)
        BuildTypeList(ZentrikType::ByVersion);
    OSPath config;
    QVXSystem::Instance().GetConfigPath(config);
    // Without a configuration directory prefsPath_ stays empty.
    if (config.isDirectory())
        prefsPath_ = OSPath(config, L"BarcodeData21.prefs");
    context_ = std::make_unique<ToolRunContext>(GetStringTable());
}

// Defined here because the header only forward-declares the types its unique_ptr members own;
// destroying them needs the full definitions.
DlgBarCodeBase::~DlgBarCodeBase() = default;

void DlgBarCodeBase::setMessageList(std::unique_ptr<ReportWxList> list) {
    messages_ = std::move(list);
}

void DlgBarCodeBase::SendDataChanged(int code) {
    if (notify_)
        notify_->Event(L"BarcodeDataChanged", 0, 0, code);
}

int DlgBarCodeBase::GetSashPosition() const {
    return splitter_ ? splitter_->GetSashPosition() : 0;
}

void DlgBarCodeBase::SetSashPosition(int position) {
    if (!splitter_)
        return;
    // The upper pane's least height is renewed first, so the requested position is limited by the
    // rows as they stand now.
    KeepUpperPaneWhole();
    splitter_->SetSashPosition(position, true);
    // Read back from the splitter, which may have settled on another position than the one asked
    // for.
    sash_ = splitter_->GetSashPosition();
}

void DlgBarCodeBase::KeepUpperPaneWhole() {
    wxWindow* upper = splitter_ ? splitter_->GetWindow1() : nullptr;
    if (!upper || !upper->GetSizer())
        return;
    // The splitter keeps each pane at its least size: the sash moves where it must.
    upper->SetMinSize(wxSize(-1, upper->GetSizer()->CalcMin().y));
    // Setting the sash to its own position looks idle, but it makes the splitter apply the new
    // least size.
    if (splitter_->IsSplit())
        splitter_->SetSashPosition(splitter_->GetSashPosition(), true);
}

void DlgBarCodeBase::ShowMessageArea(bool show) {
    if (!messages_ || !messages_->GetListCtrl())
        return;
    wxListCtrl* list = messages_->GetListCtrl();
    // The layout runs only when the visibility really changes; the messages are cleared on each
    // call, whether showing or hiding.
    if (list->IsShown() != show) {
        list->Show(show);
        if (list->GetParent())
            list->GetParent()->Layout();
    }
    messages_->Clear();
}

void DlgBarCodeBase::AddMessage(int kind, const std::wstring& text) {
    if (messages_)
        messages_->AddText(kind, text.c_str(), ReportRepeat::Add);
}

void DlgBarCodeBase::ClearMessages() {
    if (messages_)
        messages_->Clear();
}

void DlgBarCodeBase::SetBarcodeData(const BarcodeData* data, Retake retake,
                                    PanelDefaults defaults) {
    if (!data)
        return;
    // A barcode of type 33 can arrive while the list leaves that type out. The list is then
    // rebuilt with it before SelectType() needs its entry, and the frame is told.
    if (TypeIndex(data->GetType()) < 0 && data->GetType() == 33) {
        BuildTypeList(ZentrikType::Offered);
        FillTypeChoice();
        if (notify_)
            notify_->Event(L"UpdateBCList", 0, 0, 0);
    }
    // Equal data ends here, so Updated defaults have no effect on it unless the retake is Forced.
    if (current_ && current_->IsEqual(*data) && retake == Retake::WhenChanged)
        return;
    current_.reset(data->Clone());
    if (defaults == PanelDefaults::Updated) {
        // The adaptation works on the panel's copy, so the frame is told when it changed
        // something.
        if (QVXSystem::Instance().GetEditorFlag() && manager_ &&
            current_->MakeVDPCompatible(manager_->markSet()))
            SendDataChanged(0);
        if (current_->GetType() != 60 && current_->GetType() < 70) {
            UpdateContentLabels();
            SelectType(current_->GetType());
        }
    }
    UpdateControls();
    UpdatePreview();
}

void DlgBarCodeBase::ZoomPreview(int pixels) {
    BarcodePreview* preview = GetPreview();
    if (!preview)
        return;
    GEVRect visible;
    preview->get_VisibleRect(visible);
    if (visible.width <= 0)
        return;
    GEVPoint p;
    preview->DeviceToPagePoint({double(pixels), 0}, p);
    const double z = preview->get_DC().get_Zoom();
    // With a visible width of 200 and a converted distance of 50 the factor is 250 / 200, so the
    // zoom grows by a quarter.
    preview->SetZoom(1, (p.x + visible.width) / visible.width * z);
}

void DlgBarCodeBase::ResetRecordSlot(QVXIntCtrl* slot, BarcodePreview* preview) {
    // The preview is redrawn only if the record really moves; the slot is disabled in either case,
    // even with no barcode.
    if (current_ && current_->GetRecordId() != 0) {
        current_->SetRecordId(0);
        preview->UpdateBarcode(*current_, 100);
    }
    slot->Enable(false);
}

// Slots count from 0 and the field from 1, so a shared slot 2 shows as 3. The value -2, also used
// when there is no manager, selects the barcode's own record, so current_ must be set.
void DlgBarCodeBase::ShowSharedRecordSlot(QVXIntCtrl* slot) {
    const int shared = manager_ ? manager_->GetSelectedNUpSlot() : -2;
    if (shared == -2)
        slot->SetValue(current_->GetRecordId() + 1);
    else if (shared == -1)
        slot->ChangeValue(wxString());
    else
        slot->SetValue(shared + 1);
}
