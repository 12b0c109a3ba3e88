// The geometry tool's page-box set editor.
#include "tools/geometry/dlg_geom_para_edit.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "base/checked_format.h"
#include "settings/geometry_data.h"
#include "settings/page_box_set.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/geom_set_save.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

// A null name becomes an empty string, since a std::string must not be built from a null pointer.
// The model is only pointed to and has to outlive the dialog.
DlgGeomParaEdit::DlgGeomParaEdit(wxWindow* parent, GeometryData* model, const char* setName)
    : RCGeomParaEdit(parent), name_(setName ? setName : ""), model_(model) {
    InitControls();
    Bind(wxEVT_BUTTON, &DlgGeomParaEdit::OnButton, this);
    Bind(wxEVT_CHECKBOX, &DlgGeomParaEdit::OnCheck, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgGeomParaEdit::OnClose, this);
    GetSizer()->Fit(this);
    Layout();
}

void DlgGeomParaEdit::InitControls() {
    SetTitle(wxString::FromUTF8(name_));
    SetDialogFontOfChildren(this);
    m_fixedSizeCheck->SetLabel(AppWxText("IDS_STAT_FIXED_SIZE"));
    m_widthLabel->SetLabel(AppWxText("IDS_STAT_WIDTH"));
    m_heightLabel->SetLabel(AppWxText("IDS_STAT_HEIGHT"));
    m_fixedMarginCheck->SetLabel(AppWxText("IDS_STAT_FIXED_MARG"));
    m_fixedMarginCheck->SetToolTip(AppWxText("IDS_STAT_FIXED_MARG_TIP"));
    m_xOffsetLabel->SetLabel(AppWxText("IDS_STAT_X_OFFSET"));
    m_yOffsetLabel->SetLabel(AppWxText("IDS_STAT_Y_OFFSET"));
    m_saveAsButton->SetLabel(AppWxText("IDS_BUTT_SAVE_AS"));
    m_saveCloseButton->SetLabel(AppWxText("IDS_BUTT_SAVE_CLOSE"));
    m_cancelButton->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    const int unit = model_ ? model_->lengthUnit() : 0;
    const wxString unitName = wxString::FromUTF8(GeometryData::UnitName(unit));
    m_sizeUnitLabel->SetLabel(unitName);
    m_offsetUnitLabel->SetLabel(unitName);
    // Without a model or box set both flags count as off and the number fields are not filled.
    PageBoxSet* set = model_ ? model_->boxSet() : nullptr;
    const bool fixedSize = set && set->FS;
    const bool fixedMargins = set && set->FO;
    m_fixedSizeCheck->SetValue(fixedSize);
    m_fixedMarginCheck->SetValue(fixedMargins);
    // With neither flag set all four fields are open; otherwise only the pair whose flag is set. A
    // set with FS but not FO opens width and height and locks the offsets.
    const bool either = fixedSize || fixedMargins;
    m_widthCtrl->Enable(!either || fixedSize);
    m_heightCtrl->Enable(!either || fixedSize);
    m_xOffsetCtrl->Enable(!either || fixedMargins);
    m_yOffsetCtrl->Enable(!either || fixedMargins);
    const int sets = model_ ? static_cast<int>(model_->setNames().size()) : 0;
    // A factory set cannot be overwritten, and the current index must lie below the number of
    // named sets: with five sets, index 5 leaves the button disabled.
    m_saveCloseButton->Enable(model_ && !model_->IsFactorySet(name_.c_str()) &&
                              model_->currentSet() < sets);
    for (KVUIDbleCtrl* f : {m_widthCtrl, m_heightCtrl, m_xOffsetCtrl, m_yOffsetCtrl})
        f->SetPrecision(4);
    if (set) {
        // The set holds points while the fields show the model's unit: 72 points appear as 25.4 in
        // millimetres. TakeOverValues passes the unit along with the numbers on the way back.
        m_widthCtrl->SetValue(TrfmTool::fromPoints(set->W, unit));
        m_heightCtrl->SetValue(TrfmTool::fromPoints(set->H, unit));
        m_xOffsetCtrl->SetValue(TrfmTool::fromPoints(set->XO, unit));
        m_yOffsetCtrl->SetValue(TrfmTool::fromPoints(set->YO, unit));
    }
    const wxBitmap picture = LoadToolBitmap(170);
    // If the picture cannot be loaded, the control keeps the one it has.
    if (picture.IsOk())
        m_marginBitmap->SetBitmap(picture);
}

void DlgGeomParaEdit::OnCheck(wxCommandEvent& event) {
    // Each box governs only its own pair of fields: 2409 the size, 2412 the offsets.
    if (event.GetId() == 2409) {
        m_widthCtrl->Enable(event.IsChecked());
        m_heightCtrl->Enable(event.IsChecked());
    } else if (event.GetId() == 2412) {
        m_xOffsetCtrl->Enable(event.IsChecked());
        m_yOffsetCtrl->Enable(event.IsChecked());
    }
    event.Skip();
}

// Checks the fields and writes them into the model's box set; on failure it reports the error
// itself and leaves the set unchanged, so callers need no message of their own.
bool DlgGeomParaEdit::TakeOverValues() {
    const bool fixedSize = m_fixedSizeCheck->GetValue();
    const bool fixedMargins = m_fixedMarginCheck->GetValue();
    double w = m_widthCtrl->GetValue(), h = m_heightCtrl->GetValue();
    double x = m_xOffsetCtrl->GetValue(), y = m_yOffsetCtrl->GetValue();
    // At least one box must be ticked, and only ticked pairs are checked. A fixed size of 210 by 0
    // is refused, while fixed offsets of 0 and 0 are accepted.
    const bool valid = (fixedSize || fixedMargins) && (!fixedSize || (w > 0 && h > 0)) &&
                       (!fixedMargins || (x >= 0 && y >= 0));
    PageBoxSet* set = model_ ? model_->boxSet() : nullptr;
    if (!valid || !set) {
        ShowGeomError(this, AppText("IDS_InvalParas"));
        return false;
    }
    // All four numbers are passed on, including those of an unticked pair, which have not been
    // checked; the two format arguments tell which pair is fixed.
    set->setFormat(fixedSize ? PageBoxSet::FormatSize::Fixed : PageBoxSet::FormatSize::Free, w, h,
                   fixedMargins ? PageBoxSet::FormatPlace::AtOffsets
                                : PageBoxSet::FormatPlace::Centred,
                   x, y, model_->lengthUnit());
    return true;
}

bool DlgGeomParaEdit::SaveAs() {
    const int sets = static_cast<int>(model_->setNames().size());
    // The name is offered only while the current index points into the list of sets; otherwise the
    // user starts with an empty name.
    const std::string preset =
        model_->currentSet() >= 0 && model_->currentSet() < sets ? name_ : std::string();
    GeomSaveAsChecks checks;
    // Both callbacks capture this and are meant for the call below, during which the dialog
    // exists. The first marks factory names as reserved, the second moves the field values into
    // the set.
    checks.reserved = [this](const std::string& name) {
        return model_->IsFactorySet(name.c_str());
    };
    checks.takeOver = [this] { return TakeOverValues(); };
    return RunGeomSaveAs(this, model_, preset, checks) == GeomSaveAs::Written;
}

void DlgGeomParaEdit::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kSaveCloseId:
        // The values must be in the model before it writes the set. Invalid input leaves the
        // dialog open for correction.
        if (!TakeOverValues())
            break;
        // After a failed write the dialog stays open too, but the box set in memory already holds
        // the new values.
        if (!model_->SelectSetByName(nullptr)) {
            const std::string path = std::string(model_->GetSettingsFolder()) + name_;
            ShowGeomError(this, FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(),
                                               path.c_str()));
            break;
        }
        EndModal(kSaveCloseId);
        break;
    case kSaveAsId:
        // Only a written set ends the dialog: a reserved name, another folder, invalid values
        // or a failed write keep it open with their message.
        if (SaveAs())
            EndModal(kSaveAsId);
        break;
    case kCancelId:
        EndModal(kCancelId);
        break;
    default:
        event.Skip();
        break;
    }
}

void DlgGeomParaEdit::OnClose(wxCloseEvent& event) {
    // EndModal is valid only while the dialog runs modally, hence the check.
    if (IsModal())
        EndModal(kCancelId);
    event.Skip();
}
