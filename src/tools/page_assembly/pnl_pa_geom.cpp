/*
 * Fills a panel of entries and choices from values its owner sets, and turns user edits into
 * string events to that owner. The setters store a value and show it without calling send. The
 * handlers go the other way: they store the edited value in the panel's fields first and then send
 * an event that carries at most an index, so the owner has to read the new numbers back through
 * the getters. Lengths are held in inches and multiplied by 72 for the entries, while scales pass
 * through unchanged. Edits to position, scale and size all go through ApplyField, whether they end
 * by Return or by loss of focus.
 */
#include "tools/page_assembly/pnl_pa_geom.h"

#include "infra/dbg_client.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dlg_bkg_color.h"
#include "toolui/mark_tag_texts.h"
#include "toolui/report_wx_list.h"
#include "view/gev_event_handler.h"
#include "view/qvx_properties.h"

namespace {

wxString geomText(const char* key) {
    return QVXProperties::Instance().GetWxString(key);
}

enum class LabelFont : bool { Regular, Bold };

// A null tip leaves the label without a tooltip. The bold font is made on a local copy, so it
// takes effect only through SetFont.
void geomLabel(wxStaticText* label, const char* key, const char* tip, LabelFont font) {
    label->SetLabel(geomText(key));
    if (font == LabelFont::Bold) {
        wxFont font = label->GetFont();
        font.MakeBold();
        label->SetFont(font);
    }
    if (tip)
        label->SetToolTip(geomText(tip));
}

} // namespace

wxBEGIN_EVENT_TABLE(PnlPAGeom, RCPnlPAGeom) EVT_CHECKBOX(1007, PnlPAGeom::OnButton)
    EVT_BUTTON(1010, PnlPAGeom::OnButton) EVT_BUTTON(1011, PnlPAGeom::OnButton)
        EVT_CHOICE(1008, PnlPAGeom::OnChoice) EVT_CHOICE(1009, PnlPAGeom::OnChoice)
            wxEND_EVENT_TABLE()

                PnlPAGeom::PnlPAGeom(wxWindow* parent, GEVNotify* target)
    : RCPnlPAGeom(parent), target_(target) {
    geomLabel(m_staticPosition, "IDS_DLG_POSITION", "IDS_TT_PA_POSITION", LabelFont::Bold);
    geomLabel(m_staticX, "IDS_DLG_HORIZONTAL", "IDS_TT_PA_POSITION", LabelFont::Regular);
    geomLabel(m_staticY, "IDS_DLG_VERTICAL", "IDS_TT_PA_POSITION", LabelFont::Regular);
    geomLabel(m_staticScale, "IDS_DLG_SCALE", "IDS_TT_PA_SCALE", LabelFont::Bold);
    geomLabel(m_staticScaleH, "IDS_DLG_HORIZONTAL", "IDS_TT_PA_SCALE", LabelFont::Regular);
    geomLabel(m_staticScaleV, "IDS_DLG_VERTICAL", "IDS_TT_PA_SCALE", LabelFont::Regular);
    geomLabel(m_staticSize, "IDS_DLG_SIZE", "IDS_TT_PA_SIZE", LabelFont::Bold);
    geomLabel(m_staticWidth, "IDS_DLG_WIDTH", "IDS_TT_PA_SIZE", LabelFont::Regular);
    geomLabel(m_staticHeight, "IDS_DLG_HEIGHT", "IDS_TT_PA_SIZE", LabelFont::Regular);
    geomLabel(m_staticTag, "IDS_DLG_FORM_TAG", "IDS_TT_PA_TAG", LabelFont::Regular);
    geomLabel(m_staticColor, "IDS_DLG_COLOR", "IDS_TT_PA_RECTCOLOUR", LabelFont::Bold);
    for (wxWindow* field :
         {static_cast<wxWindow*>(m_textX), static_cast<wxWindow*>(m_textY),
          static_cast<wxWindow*>(m_textScaleH), static_cast<wxWindow*>(m_textScaleV),
          static_cast<wxWindow*>(m_textWidth), static_cast<wxWindow*>(m_textHeight)})
        field->Bind(wxEVT_KEY_DOWN, &PnlPAGeom::OnFieldKey, this);
    m_textX->SetToolTip(geomText("IDS_TT_PA_POSITION"));
    m_textY->SetToolTip(geomText("IDS_TT_PA_POSITION"));
    m_textScaleH->SetToolTip(geomText("IDS_TT_PA_SCALE"));
    m_textScaleV->SetToolTip(geomText("IDS_TT_PA_SCALE"));
    m_textWidth->SetToolTip(geomText("IDS_TT_PA_SIZE"));
    m_textHeight->SetToolTip(geomText("IDS_TT_PA_SIZE"));
    m_textScaleH->SetDecimals(3);
    m_textScaleV->SetDecimals(3);
    m_checkProportional->SetLabel(geomText("IDS_DLG_GM_PROP"));
    m_checkProportional->SetToolTip(geomText("IDS_TT_PA_PROPORTIONAL"));
    m_checkProportional->SetValue(proportional_);
    // The item order matters: an item's index is used as the tag number by SetTag and OnChoice.
    for (const char* key : kMarkTagChoiceKeys)
        m_choiceTag->Append(geomText(key));
    m_choiceTag->SetSelection(0);
    m_choiceTag->SetToolTip(geomText("IDS_TT_PA_NONE"));
    // SetColour selects by position, 0 for the knockout item and 1 for the user-defined one, so
    // this order must stay.
    m_choiceColor->Append(geomText("IDS_DLG_COL_KNOCKOUT"));
    m_choiceColor->Append(geomText("IDS_DLG_USERDEFINED"));
    m_choiceColor->SetSelection(0);
    m_choiceColor->SetToolTip(geomText("IDS_TT_PA_RECTCOLOUR"));
    m_buttonColor->SetToolTip(geomText("IDS_TT_PA_RECTCOLOUR"));
    m_buttonPipette->SetToolTip(geomText("IDS_TT_PA_PICKER"));
    // A picture that does not load leaves the pipette button without one.
    const wxBitmap pipette = DialogWxBasic::LoadImageFolderPng(L"16x16_BC_Pipette.png");
    if (pipette.IsOk())
        m_buttonPipette->SetBitmap(pipette);
    m_listMessages->InsertColumn(0, wxEmptyString);
    messages_ = std::make_unique<ReportWxList>(m_listMessages);
    // Hidden to agree with colourShown_, which starts false. Otherwise ShowColourControls(false)
    // would return early and leave them visible.
    m_staticColor->Hide();
    m_choiceColor->Hide();
    m_buttonColor->Hide();
    m_buttonPipette->Hide();
    runColourDialog = [](DlgBkgColor& dialog) { return dialog.ShowModal(); };
    // Sizers leave out hidden windows, so the fitted size does not include the colour controls.
    Layout();
    GetSizer()->Fit(this);
}

// The message list works on m_listMessages, so it goes first, while that child window still
// exists; the base destructor deletes the children later.
PnlPAGeom::~PnlPAGeom() {
    messages_.reset();
}

// Without a target the event is dropped, but the values already stored in the panel stay changed.
void PnlPAGeom::send(const wchar_t* name, int value) {
    if (target_)
        target_->Event(name, value, 0, 0);
}

// Only the entries are emptied. The stored position, size and scale keep their last values, and
// the getters return them until a setter or an edit replaces them. ChangeValue, unlike SetValue,
// raises no text event.
void PnlPAGeom::EnableFields(int n, Tags tags) {
    for (wxTextCtrl* field :
         {static_cast<wxTextCtrl*>(m_textX), static_cast<wxTextCtrl*>(m_textY),
          static_cast<wxTextCtrl*>(m_textWidth), static_cast<wxTextCtrl*>(m_textHeight)}) {
        field->Enable(n >= 1);
        field->ChangeValue(wxEmptyString);
    }
    m_textScaleH->Enable(n == 1);
    m_textScaleV->Enable(n == 1);
    m_textScaleH->ChangeValue(wxEmptyString);
    m_textScaleV->ChangeValue(wxEmptyString);
    m_choiceTag->Enable(n >= 1 && tags == Tags::Allowed);
}

void PnlPAGeom::SetPosition(double x, double y) {
    x_ = x;
    y_ = y;
    m_textX->SetValue(x * 72);
    m_textY->SetValue(y * 72);
}

void PnlPAGeom::SetSize(double width, double height) {
    width_ = width;
    height_ = height;
    m_textWidth->SetValue(width * 72);
    m_textHeight->SetValue(height * 72);
}

void PnlPAGeom::SetScale(double horizontal, double vertical) {
    scaleH_ = horizontal;
    scaleV_ = vertical;
    m_textScaleH->SetValue(horizontal);
    m_textScaleV->SetValue(vertical);
}

// tag_ keeps the number given even when no item matches, so Tag() can return a value the choice
// does not show. With 5 items, tag 5 selects nothing yet is stored and still gets its tooltip,
// whereas -1 also removes the tooltip.
void PnlPAGeom::SetTag(int tag) {
    tag_ = tag;
    // The choice offers no item for every kind (a barcode page has none): such a tag selects
    // nothing, as a mixed selection does.
    const int items = static_cast<int>(m_choiceTag->GetCount());
    m_choiceTag->SetSelection(tag >= 0 && tag < items ? tag : wxNOT_FOUND);
    if (tag >= 0)
        m_choiceTag->SetToolTip(geomText(MarkTagTipKey(tag)));
    else
        m_choiceTag->UnsetToolTip();
}

void PnlPAGeom::SetColour(const MarkColor& colour) {
    colour_ = colour;
    m_choiceColor->SetSelection(colour.IsEmpty() ? 0 : 1);
}

void PnlPAGeom::SetColourList(const std::vector<ColorEntry>& colours) {
    colours_ = colours;
}

// The early return spares a new layout when nothing changes, and the result tells the caller
// whether one took place.
bool PnlPAGeom::ShowColourControls(bool show) {
    if (show == colourShown_)
        return false;
    colourShown_ = show;
    m_staticColor->Show(show);
    m_choiceColor->Show(show);
    m_buttonColor->Show(show);
    m_buttonPipette->Show(show);
    Layout();
    return true;
}

void PnlPAGeom::SetMessage(int kind, const wxString& text) {
    messages_->Clear();
    messages_->AddText(kind, text.wc_str(), ReportRepeat::Add);
}

void PnlPAGeom::AdjustWidth() {
    messages_->FitColumn();
}

void PnlPAGeom::OnKillFocus(wxFocusEvent& event) {
    // Skipped so that the control's own focus handling still runs.
    event.Skip();
    if (auto* field = dynamic_cast<wxWindow*>(event.GetEventObject()))
        ApplyField(field);
}

void PnlPAGeom::OnFieldKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    auto* field = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Return combined with a modifier is passed on like other keys. A plain Return is consumed
    // here and does not reach the control's default handling.
    if (!field || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    // Applied, the entry shows its value as read and keeps the focus; leaving it later sends
    // nothing more, the value being no longer typed.
    ApplyField(field);
    if (auto* entry = dynamic_cast<wxTextCtrl*>(field))
        entry->SelectAll();
}

void PnlPAGeom::ApplyField(wxWindow* field) {
    const int id = field->GetId();
    switch (id) {
    case 1001:
    case 1002: {
        QVXLenCtrl* entry = id == 1001 ? m_textX : m_textY;
        const double v = entry->GetValue();
        // With no value to take, the stored number stays and no event goes out; the scale and size
        // cases do the same.
        if (v == kQVXNoValue)
            return;
        (id == 1001 ? x_ : y_) = v / 72;
        send(L"DoChangePosition", id == 1001 ? 0 : 1);
        break;
    }
    case 1003:
    case 1004: {
        QVXDoubleCtrl* entry = id == 1003 ? m_textScaleH : m_textScaleV;
        QVXDoubleCtrl* other = id == 1003 ? m_textScaleV : m_textScaleH;
        const double v = entry->GetValue();
        if (v == kQVXNoValue)
            return;
        (id == 1003 ? scaleH_ : scaleV_) = v;
        // Proportional scaling gives both directions the same number and does not keep their
        // former ratio: from 0.5 and 0.8, typing 0.6 across yields 0.6 and 0.6.
        if (proportional_) {
            (id == 1003 ? scaleV_ : scaleH_) = v;
            other->SetValue(v);
        }
        send(L"DoChangeScale", 0);
        break;
    }
    case 1005:
    case 1006: {
        const bool height = id == 1006;
        QVXLenCtrl* entry = height ? m_textHeight : m_textWidth;
        QVXLenCtrl* other = height ? m_textWidth : m_textHeight;
        const double v = entry->GetValue();
        if (v == kQVXNoValue)
            return;
        double& changed = height ? height_ : width_;
        double& kept = height ? width_ : height_;
        // changed is a reference to the member, so the old side must be saved before it is
        // overwritten. For a width of 2 and a height of 3, typing 288 points makes the width 4 and
        // the height 3 * 4 / 2 = 6, shown as 432.
        const double before = changed;
        changed = v / 72;
        // A side of 0 has no ratio to keep.
        if (proportional_ && before != 0) {
            kept = kept * changed / before;
            other->SetValue(kept * 72);
        }
        send(L"DoChangeSize", height ? 1 : 0);
        break;
    }
    default:
        break;
    }
}

void PnlPAGeom::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case 1007:
        // Nothing is sent or recalculated now; the flag takes effect at the next scale or size
        // edit.
        proportional_ = m_checkProportional->GetValue();
        break;
    case 1011:
        // colour_ is left as it is here; only the request goes to the owner.
        send(L"DoColorPipette");
        break;
    case 1010: {
        auto* dialog = new DlgBkgColor(this, colours_, ColorEntryOf(colour_));
        // Any other result leaves colour_ and the choice untouched and sends nothing. The dialog
        // is on the heap, so both paths must call Destroy, and the chosen colour is copied out
        // before that.
        if (runColourDialog(*dialog) == 5100) {
            m_choiceColor->SetSelection(1);
            const ColorEntry chosen = dialog->GetColor();
            const double cmyk[4] = {chosen.cyan, chosen.magenta, chosen.yellow, chosen.black};
            colour_ = MarkColor(ColorEntryBytes(chosen.name).c_str(), cmyk, chosen.tint);
            dialog->Destroy();
            send(L"ColorDidChange");
            break;
        }
        dialog->Destroy();
        break;
    }
    default:
        event.Skip();
        break;
    }
}

void PnlPAGeom::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("PnlPAGeom::OnChoice");
    if (event.GetId() == 1008) {
        // Going through SetTag updates the tooltip along with the tag. Selecting an item from code
        // raises no choice event, so this does not call itself again.
        SetTag(m_choiceTag->GetSelection());
        send(L"DoChangeElemTag");
    } else if (event.GetId() == 1009) {
        // Only the knockout item resets the colour. The user-defined item keeps colour_ as it was,
        // and the event is sent in both cases.
        if (m_choiceColor->GetStringSelection() == geomText("IDS_DLG_COL_KNOCKOUT"))
            colour_ = MarkColor();
        send(L"ColorDidChange");
    }
}
