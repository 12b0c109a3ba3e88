/*
 * Gives both viewer pages their shared colour editing, kind names and reports to the frame. A page
 * loads colour_ from the model, ChooseColour changes it through the system dialog, and
 * SetColourButton paints it; writing it back to the model is left to the page. The model, context
 * and sink are borrowed pointers that may be null after Detach, so the reporting methods check
 * them first.
 */
#include "tools/varnish3d/dlg_vv_base.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/cmndata.h>

#include <cwctype>

#include "base/preferences.h"
#include "color/s_color.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace {

DlgVVBase::ColourSeam& vvColourSeam() {
    static DlgVVBase::ColourSeam seam;
    return seam;
}

// Indexed by kind, so the order must match the kind numbers. A null entry gets the placeholder
// name "X".
const char* const kVVCategoryKeys[DlgVVBase::kKindCount] = {
    nullptr,           "IDS_DLG_PRINTING",    "IDS_DLG_COATING",       nullptr,
    "IDS_DLG_PROOF",   nullptr,               nullptr,                 "IDS_DLG_MONOPRINT",
    "IDS_DLG_SPECINK", "IDS_DLG_FOIL",        "IDS_STAT_BACKGROUND",   "IDS_DLG_LAMINATION",
    "IDS_DLG_BRAILLE", "IDS_DLG_EMBOSSING",   "IDS_PDFR_GENUI_IGNORE",
};

wxColour vvColourOf(const SColor& c) {
    double rgb[3] = {1, 1, 1};
    c.getRGB(rgb);
    // Channels from 0 to 1 are scaled and cut, not rounded: 0.5 becomes 127.
    return wxColour(static_cast<unsigned char>(rgb[0] * 255),
                    static_cast<unsigned char>(rgb[1] * 255),
                    static_cast<unsigned char>(rgb[2] * 255), 255);
}

} // namespace

void DlgVVBase::SetColourSeam(ColourSeam seam) {
    vvColourSeam() = std::move(seam);
}

DlgVVBase::DlgVVBase(View3DData* model, ToolRunContext* context, GEVNotify* sink)
    : context_(context), model_(model), sink_(sink) {
    colour_ = std::make_unique<SColor>("dummy", 0, 0, nullptr, -1.0);
    colourData_ = std::make_unique<wxColourData>();
    LoadCategoryNames();
    PREFInt full;
    // Without a stored value the dialog opens in its full mode.
    if (!full.Init(L"VVClrFull", Preferences::Instance()))
        full.Set(1);
    colourData_->SetChooseFull(full.Get() == 1);
}

DlgVVBase::~DlgVVBase() = default;

int DlgVVBase::SystemUnitEntry(const wxChoice* units) {
    const wxString unit(QVXSystem::Instance().GetUnit());
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < units->GetCount(); ++i)
        if (units->GetString(i).IsSameAs(unit, false))
            found = static_cast<int>(i);
    return found;
}

void DlgVVBase::LoadCategoryNames() {
    for (int i = 0; i < kKindCount; ++i)
        categories_[i] = kVVCategoryKeys[i] ? util_.GetText(kVVCategoryKeys[i]) : wxString("X");
}

void DlgVVBase::SaveSettings() {
    PREFInt full;
    // Init ties the value to its key; its answer does not matter, because Set follows in either
    // case.
    full.Init(L"VVClrFull", Preferences::Instance());
    full.Set(colourData_->GetChooseFull() ? 1 : 0);
}

int DlgVVBase::FindCategory(const char* utf8) const {
    const wxString name = wxString::FromUTF8(utf8 ? utf8 : "");
    // The first match counts, so the placeholder "X", which several kinds share, gives 0.
    for (int i = 0; i < kKindCount; ++i)
        if (categories_[i] == name)
            return i;
    return 0;
}

const wxString& DlgVVBase::GetCategoryName(int kind) const {
    static const wxString none("X");
    return kind >= 0 && kind < kKindCount ? categories_[kind] : none;
}

wxString DlgVVBase::GetDisplayName(const char* utf8) {
    const wxString name = wxString::FromUTF8(utf8 ? utf8 : "");
    // "Gold (matt)" is looked up as "IDS_EVD_GOLD_MATT". GetText's answer "X" is taken as no text,
    // and the name is shown unchanged.
    std::wstring key = L"IDS_EVD_";
    for (wchar_t c : name.ToStdWstring()) {
        if (c == L'(' || c == L')')
            continue;
        key.push_back(c == L' ' ? L'_' : static_cast<wchar_t>(std::towupper(c)));
    }
    const wxString text = util_.GetText(wxString(key).utf8_str().data());
    return text == "X" ? name : text;
}

bool DlgVVBase::ChooseColour(wxWindow* parent) {
    colourData_->SetColour(vvColourOf(*colour_));
    wxColourDialog dialog(parent, colourData_.get());
    // The host is told of the modal dialog before it runs. The matching end call stands before the
    // test of the result, so that cancelling reaches it too.
    AVWindow host = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
    const int result = vvColourSeam() ? vvColourSeam()(dialog) : dialog.ShowModal();
    AcrobatEndModal(host);
    if (result != wxID_OK)
        return false;
    *colourData_ = dialog.GetColourData();
    const wxColour chosen = colourData_->GetColour();
    const double rgb[3] = {chosen.Red() / 255.0, chosen.Green() / 255.0, chosen.Blue() / 255.0};
    colour_->setRGB(rgb);
    return true;
}

void DlgVVBase::SetColourButton(wxBitmapButton* button) {
    if (!button)
        return;
    const wxColour c = vvColourOf(*colour_);
    wxBitmap bitmap = button->GetBitmap();
    if (bitmap.IsOk())
        DialogWxBasic::FillBitmapWithColour(bitmap, c);
    else
        bitmap = DialogWxBasic::MakeColourSwatchBitmap(16, 16, c);
    button->SetBitmap(bitmap);
    button->SetBitmapDisabled(bitmap);
    // wxBitmap copies share their pixels, so the pressed picture is cut out as a bitmap of its
    // own; otherwise the frame would also appear on the normal and disabled ones.
    wxBitmap pressed = bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    DialogWxBasic::DrawBitmapFrame(pressed, DialogWxBasic::Bevel::Raised);
    button->SetBitmapPressed(pressed);
    button->Refresh();
}

void DlgVVBase::Announce(const wchar_t* message) {
    // After Detach there is no sink, and the message is dropped.
    if (sink_)
        sink_->Event(message, 0, 0, 0);
}

void DlgVVBase::ClearMessages() {
    if (context_)
        context_->ClearMessageList();
}
