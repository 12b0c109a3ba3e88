/*
 * Sets up the two variants of the barcode panel and moves their state to and from the preferences.
 * The barcode page reads a start type and one type per category; on writing it stores them again,
 * saves the current mark's settings and then calls ReleaseShared. The text page strips the
 * inherited panel down to the content field around a mark of type 70 and writes that mark's
 * settings alone.
 */
#include "barcode_editor/dlg_dyn_bar_code.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "barcode_editor/barcode_validators.h"
#include "barcode_editor/dlg_bc_geometry.h"
#include "base/preferences.h"
#include "marks/barcode_data.h"
#include "marks/barcode_pdf_manager.h"
#include "view/qvx_system.h"

namespace {

const wchar_t* const kDynCategoryKeys[3] = {L"BCBarcodeIdx", L"BC2DIdx", L"BCBinaryIdx"};

void dynHideContaining(wxWindow* w) {
    if (wxSizer* s = w ? w->GetContainingSizer() : nullptr)
        s->ShowItems(false);
}

} // namespace

DlgDynBarCode::DlgDynBarCode(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify)
    : DlgBarCode(parent, manager, notify) {
    util_.SetToolTip(m_content, "IDS_TT_BC_CONTENT");
    geometry_->HideDynamicContent();
    InitBarcodeSelection();
    Layout();
}

int DlgDynBarCode::ReadPreferences() {
    PREFInt type;
    int start = 1;
    // A missing or negative type falls back to 1, while a stored 0 is returned as it is.
    if (!type.Init(L"BCType", Preferences::Instance()) || type.Get() < 0)
        type.Set(1);
    start = type.Get();
    for (int c = 0; c < 3; ++c) {
        PREFInt e;
        // A missing key or a value of 0 or less leaves the entry already in remembered_ alone.
        if (e.Init(kDynCategoryKeys[c], Preferences::Instance()) && e.Get() > 0)
            remembered_[c] = e.Get();
    }
    return start;
}

void DlgDynBarCode::WritePreferences() {
    PREFInt type;
    type.Init(L"BCType", Preferences::Instance());
    type.Set(current_ ? current_->GetType() : 1);
    for (int c = 0; c < 3; ++c) {
        PREFInt e;
        e.Init(kDynCategoryKeys[c], Preferences::Instance());
        e.Set(remembered_[c]);
    }
    if (current_ && !prefsPath_.getPath().empty())
        current_->WriteSettingsFile(prefsPath_.nativePath().c_str());
    // Comes last, after the type and the settings have been taken from current_.
    ReleaseShared();
}

DlgDynText::DlgDynText(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify)
    : DlgBarCode(parent, manager, notify) {
    // Of the type and content rows only the content label and the multi-line field remain.
    dynHideContaining(m_buttonBarcodes);
    dynHideContaining(m_choiceType);
    m_content->Hide();
    m_contentMultiline->Hide();
    // ShowItems(false) hides everything in a row's sizer, so the wanted controls are shown again
    // only after both rows are hidden.
    m_labelContent->Show();
    m_contentMultiline->Show();
    Layout();
    const std::string prefs = prefsPath_.getPath().empty() ? std::string() : prefsPath_.nativePath();
    current_.reset(BarcodeData::Create(70, prefs.empty() ? nullptr : prefs.c_str()));
    if (current_ && QVXSystem::Instance().GetEditorFlag() && manager_)
        current_->MakeVDPCompatible(manager_->markSet());
    // The validator is built on the mark, so current_ must exist first; the control keeps a clone
    // of this temporary.
    if (current_)
        m_contentMultiline->SetValidator(BCContentValidator(current_.get()));
    m_notebook->SetMinSize(wxSize(notebookMin_.x, std::max(0, notebookMin_.y - 46)));
    DlgBarCode::UpdateControls();
}

void DlgDynText::WritePreferences() {
    if (current_ && !prefsPath_.getPath().empty())
        current_->WriteSettingsFile(prefsPath_.nativePath().c_str());
}
