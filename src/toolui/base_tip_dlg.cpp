/*
 * Keeps two parallel lists, the labels of a panel and their help keys, and at most one open help
 * window. InitTips fills both lists and SetTip changes one entry; a click then looks the label up
 * by its address and passes its key to the registered factory. The open window is watched for its
 * destruction, so the pointer to it is dropped whether the panel or the user closes it.
 */
#include "toolui/base_tip_dlg.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "base/fp_string_table.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The static is built on first use, so a factory can be registered during start-up whatever the
// order in which source files are initialized.
TipWindowFactory& tipFactory() {
    static TipWindowFactory factory;
    return factory;
}

// Without a string table the key itself is shown.
wxString tipText(const char* key) {
    FPStringTable* table = GetStringTable();
    return table ? wxString(table->GetWString(key, FPStringTable::Format::AsStored))
                 : wxString(key);
}

} // namespace

TipWindowFactory SetTipWindowFactory(TipWindowFactory factory) {
    TipWindowFactory previous = std::move(tipFactory());
    tipFactory() = std::move(factory);
    return previous;
}

BaseTipDlg::~BaseTipDlg() {
    CloseTip();
}

void BaseTipDlg::InitTips(int count, wxStaticTextBase* const* labels, const char* const* labelKeys,
                          const char* const* helpKeys) {
    // A negative count is treated as zero. Null labels keep their slot, so labels_ and helpKeys_
    // share the index of the caller's arrays.
    labels_.assign(labels, labels + std::max(count, 0));
    helpKeys_.assign(labels_.size(), std::string());
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (size_t i = 0; i < labels_.size(); ++i) {
        wxStaticTextBase* label = labels_[i];
        if (!label)
            continue;
        label->SetFont(font);
        if (labelKeys && labelKeys[i] && *labelKeys[i])
            label->SetLabel(tipText(labelKeys[i]));
        if (helpKeys && helpKeys[i] && *helpKeys[i]) {
            helpKeys_[i] = helpKeys[i];
            label->SetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
        }
    }
}

void BaseTipDlg::SetTip(wxStaticTextBase* label, const char* labelKey, const char* helpKey) {
    if (!label)
        return;
    const bool help = helpKey && *helpKey;
    if (help)
        for (size_t i = 0; i < labels_.size(); ++i)
            if (labels_[i] == label)
                helpKeys_[i] = helpKey;
    label->SetLabel(labelKey && *labelKey ? tipText(labelKey) : wxString());
    // Without a help key the stored one stays (a click still shows it); only the cursor says
    // no help.
    label->SetCursor(wxCursor(help ? wxCURSOR_QUESTION_ARROW : wxCURSOR_ARROW));
}

void BaseTipDlg::OnLabelClick(wxWindow*, wxMouseEvent& event) {
    ShowTip(event);
}

void BaseTipDlg::ShowTip(wxMouseEvent& event) {
    auto* label = dynamic_cast<wxStaticTextBase*>(event.GetEventObject());
    // The old window closes before anything else is decided, so a click on a label without help
    // still dismisses it.
    CloseTip();
    if (!label)
        return;
    std::string key;
    for (size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i] == label) {
            key = helpKeys_[i];
            break;
        }
    if (key.empty() || !tipFactory())
        return;
    const wxPoint at = label->GetScreenPosition();
    // The window opens slightly left of and above the label: a label at (100, 200) gives (96,
    // 178).
    tip_ = tipFactory()(label->GetParent(), wxPoint(at.x - 4, at.y - 22), key.c_str());
    if (!tip_)
        return;
    // A window the user closes is forgotten.
    tip_->Bind(wxEVT_DESTROY, &BaseTipDlg::OnTipDestroyed, this);
    tip_->Show();
}

void BaseTipDlg::CloseTip() {
    if (!tip_)
        return;
    // Unbinding comes first because the destroy event can arrive after this object is gone, for
    // instance when the destructor closes the tip.
    tip_->Unbind(wxEVT_DESTROY, &BaseTipDlg::OnTipDestroyed, this);
    tip_->Hide();
    tip_->Destroy();
    tip_ = nullptr;
}

void BaseTipDlg::OnTipDestroyed(wxWindowDestroyEvent& event) {
    // Destroy events also travel up from child windows, so only the tip's own event may clear the
    // pointer.
    if (event.GetWindow() == tip_)
        tip_ = nullptr;
    event.Skip();
}
