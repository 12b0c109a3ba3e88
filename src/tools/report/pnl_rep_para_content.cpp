// The profile editor's content check panels.
#include "tools/report/pnl_rep_para_content.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Fills, shows and stores the controls of three profile editor panels for content checks:
// functions, line art with bleed and halftones, and complexity. EnterPage builds a page once;
// event handlers then write edits into the model's CheckItems, and SeverityChanged enables a row's
// controls. Correction controls need severity 3 or 4, while limit fields need only a severity
// other than 0. The second panel refreshes its lengths on each visit and keeps the zero-width
// limit below the line width. Rows are identified by position, so the parallel arrays must stay in
// step.
bool contentWarnOrError(const CheckItem* item) {
    return item && (item->severity == 3 || item->severity == 4);
}

// The weaker test, used for limit fields: they can be edited at any severity but 0, even where
// contentWarnOrError keeps the correction box disabled. A missing item counts as inactive.
bool contentActive(const CheckItem* item) {
    return item && item->severity != 0;
}

// The index is the model's length unit, 0 to 4; 2 gives "pt". Any other number gives an empty
// string, which the labels then show as an empty unit.
const char* contentUnitName(int unit) {
    static const char* const kNames[5] = {"mm", "cm", "pt", "inch", "um"};
    return unit >= 0 && unit < 5 ? kNames[unit] : "";
}

// The label is set every time, so key must name a text; only the tip may be null.
void contentBox(wxCheckBox* box, const char* key, const char* tip) {
    box->SetFont(GetDialogFont(DialogWeight::Normal));
    box->SetLabel(AppWxText(key));
    if (tip)
        box->SetToolTip(AppWxText(tip));
}

// Every window of the list at least as wide as the widest of them.
void contentSameWidth(std::initializer_list<wxWindow*> windows) {
    // Works in two passes, because the widest best size must be known before it can be given to
    // any window. The height of -1 leaves the minimum height unset. Call it after the labels and
    // entries are filled in, since they determine the best size, and before Layout, which applies
    // the new minimum.
    int width = 0;
    for (wxWindow* w : windows)
        width = std::max(width, w->GetBestSize().x);
    for (wxWindow* w : windows)
        w->SetMinSize(wxSize(width, -1));
}

// Puts one argument into a text from the application's table. The text serves as the printf
// format, so it may contain a single %s and no other conversion. Results longer than 511 bytes are
// cut off by snprintf, which still terminates them.
std::string contentFormat(const char* key, const char* argument) {
    const std::string format = AppText(key);
    char text[512];
    std::snprintf(text, sizeof(text), format.c_str(), argument);
    return text;
}

// The line widths keep this gap: the zero-width limit lies below the line width.
constexpr double kContentLineGap = 0.001;
// In points: 0.003 inch * 72 = 0.216. The zero-width default lies exactly one gap lower, so the
// two defaults already satisfy the rule that OnTextEvent enforces. Change them together.
constexpr double kContentHairlineDefault = 0.216;
constexpr double kContentZerolineDefault = 0.215;
// In points: 3 / 25.4 * 72 = 8.5039. Used for both the bleed tolerance and the distance within the
// bleed.
constexpr double kContentBleedDefault = 8.503937007874017; // 3 mm

} // namespace

// ---- functions ----

PnlRepParaContent1::PnlRepParaContent1(wxWindow* parent, ReportData* model)
    : RCRepParaContent1(parent), BaseRepPara(model, kGroupContent) {}

// Builds and loads once and then leaves the page alone. Nothing on it depends on the length unit,
// so later visits have nothing to refresh.
bool PnlRepParaContent1::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
        AlignControls(m_labelAnnotation, m_labelAnnotToContent);
    }
    return true;
}

void PnlRepParaContent1::InitControls() {
    wxStaticTextBase* labels[] = {m_labelTransparency, m_labelBlending,   m_labelLayers,
                                  m_labelTransfer,     m_labelPostScript, m_labelAnnotation};
    const char* labelKeys[] = {"IDS_PDFR_CONTENTUI_TRANSPARENCY", "IDS_PDFR_CONTENTUI_BLENDING",
                               "IDS_PDFR_CONTENTUI_LAYERS",       "IDS_PDFR_CONTENTUI_TRANSFER",
                               "IDS_PDFR_CONTENTUI_POSTSCRIPT",   "IDS_PDFR_CONTENTUI_ANNOTATION"};
    const char* tipKeys[] = {
        "IDS_PDFR_CONTENTUI_TIP_TRANSPARENCY", "IDS_PDFR_CONTENTUI_TIP_BLENDING",
        "IDS_PDFR_CONTENTUI_TIP_LAYERS",       "IDS_PDFR_CONTENTUI_TIP_TRANSFER",
        "IDS_PDFR_CONTENTUI_TIP_POSTSCRIPT",   "IDS_PDFR_CONTENTUI_TIP_ANNOTATION"};
    InitTips(6, labels, labelKeys, tipKeys);
    contentBox(m_checkBlendingMultiply, "IDS_PDFR_CONTENTUI_BLENDING_MULTIPLY",
               "IDS_PDFR_CONTENTUI_TIP_BLENDING_MULTIPLY");
    contentBox(m_checkPostScriptRemove, "IDS_PDFR_GENUI_REMOVE",
               "IDS_PDFR_CONTENTUI_TIP_POSTSCRIPT_REMOVE");
    contentBox(m_checkAnnotationRemove, "IDS_PDFR_GENUI_REMOVE",
               "IDS_PDFR_CONTENTUI_TIP_ANNOTATION_REMOVE");
    contentBox(m_checkAnnotForms, "IDS_STAT_FORMS", "IDS_PDFR_CONTENTUI_TIP_ANNOT_FORMS");
    contentBox(m_checkAnnotStamps, "IDS_STAT_STAMPS", "IDS_PDFR_CONTENTUI_TIP_ANNOT_STAMPS");
    contentBox(m_checkAnnotMarkups, "IDS_STAT_MARKUPS", "IDS_PDFR_CONTENTUI_TIP_ANNOT_MARKUPS");
    m_labelAnnotToContent->SetFont(GetDialogFont(DialogWeight::Normal));
    m_labelAnnotToContent->SetLabel(AppWxText("IDS_PDFR_CONTENTUI_ANNOT_TO_CONTENT"));
    m_choiceTransfer->SetFont(GetDialogFont(DialogWeight::Normal));
    m_choiceTransfer->Clear();
    // The entry index is the stored action: 0 unchanged, 1 remove, 2 apply. OnChoice writes it
    // without a table, so the order of the entries is part of the profile's meaning.
    for (const char* key : {"IDS_STAT_UNCHANGED", "IDS_PDFR_GENUI_REMOVE", "IDS_PDFR_GENUI_APPLY"})
        m_choiceTransfer->Append(AppWxText(key));
    // Runs after the labels and choice entries are set, as the best sizes depend on them.
    contentSameWidth(
        {m_choiceTransfer, m_checkPostScriptRemove, m_checkAnnotationRemove, m_checkAnnotMarkups});
    using namespace Check;
    wxBitmapComboBox* choices[] = {m_comboTransparency, m_comboBlending,   m_comboLayers,
                                   m_comboTransfer,     m_comboPostScript, m_comboAnnotation};
    const int checks[] = {OTransp, OBlend, OLayers, OTransfer, OPS, OAnnot};
    // One entry per row in the order of choices, with null where the row has no correction box.
    // The transfer row is null too, because its correction is a choice and not a check box.
    options_ = {nullptr, m_checkBlendingMultiply, nullptr,
                nullptr, m_checkPostScriptRemove, m_checkAnnotationRemove};
    SetSeverityChoices(6, choices, checks);
}

void PnlRepParaContent1::LoadValues() {
    using namespace Check;
    const CheckItem* blend = Item(OBlend);
    // Ticked unless the item explicitly stores 0; a missing item or one without values counts as
    // ticked.
    m_checkBlendingMultiply->SetValue(!blend || blend->count() == 0 || blend->getInt(0) != 0);
    const CheckItem* transfer = Item(OTransfer);
    const int action = transfer ? transfer->action : 0;
    // An action above 1 shows as "apply". The stored number is not changed by this.
    m_choiceTransfer->SetSelection(action == 0 ? 0 : action == 1 ? 1 : 2);
    m_checkPostScriptRemove->SetValue(Item(OPS) && Item(OPS)->action != 0);
    const CheckItem* annot = Item(OAnnot);
    m_checkAnnotationRemove->SetValue(annot && annot->action != 0);
    // Value 0 is a set of bits: 1 forms, 2 stamps, 4 markups. A stored 5 ticks forms and markups.
    // The lines below only tick and never untick, which suits the single call from EnterPage.
    const int kinds = annot ? annot->getInt(0) : 0;
    if (kinds & 1)
        m_checkAnnotForms->SetValue(true);
    if (kinds & 2)
        m_checkAnnotStamps->SetValue(true);
    if (kinds & 4)
        m_checkAnnotMarkups->SetValue(true);
    ShowSeverities();
}

// The multiply box is available from severity 2 upwards, one step earlier than the other
// corrections, which need 3 or 4.
void PnlRepParaContent1::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    if (choice == m_comboBlending) {
        SetControlEnabled(m_checkBlendingMultiply, item && item->severity >= 2);
    } else if (choice == m_comboTransfer) {
        SetControlEnabled(m_choiceTransfer, contentWarnOrError(item));
    } else if (choice == m_comboPostScript) {
        SetControlEnabled(m_checkPostScriptRemove, contentWarnOrError(item));
    } else if (choice == m_comboAnnotation) {
        const bool on = contentWarnOrError(item);
        // Removing annotations and moving single kinds into the content are both corrections, so
        // the five controls switch together. The casts give the mixed pointer types one element
        // type for the list.
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_checkAnnotationRemove),
              static_cast<wxWindow*>(m_labelAnnotToContent),
              static_cast<wxWindow*>(m_checkAnnotForms), static_cast<wxWindow*>(m_checkAnnotStamps),
              static_cast<wxWindow*>(m_checkAnnotMarkups)})
            SetControlEnabled(w, on);
    }
}

void PnlRepParaContent1::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaContent1::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

void PnlRepParaContent1::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (!box)
        return;
    const bool on = box->GetValue();
    if (box == m_checkBlendingMultiply) {
        // An unticked box stores an explicit 0. This differs from storing nothing, which
        // LoadValues shows as ticked.
        if (CheckItem* item = Item(OBlend))
            item->setInt(on ? 1 : 0, 0, 1);
    } else if (box == m_checkPostScriptRemove || box == m_checkAnnotationRemove) {
        // Both boxes remove something and store action 1, the number that also stands for "remove"
        // in the transfer choice.
        if (CheckItem* item = Item(box == m_checkPostScriptRemove ? OPS : OAnnot))
            item->action = on ? 1 : 0;
    } else if (box == m_checkAnnotForms || box == m_checkAnnotStamps ||
               box == m_checkAnnotMarkups) {
        // Rebuilds the whole bit set from the three boxes, whichever one was clicked: forms and
        // stamps ticked give 1 | 2 = 3. Other bits in the stored value are dropped.
        if (CheckItem* item = Item(OAnnot))
            item->setInt((m_checkAnnotForms->GetValue() ? 1 : 0) |
                             (m_checkAnnotStamps->GetValue() ? 2 : 0) |
                             (m_checkAnnotMarkups->GetValue() ? 4 : 0),
                         0, 1);
    }
    event.Skip();
}

// Entry index and action are the same number here, so no mapping is needed. An empty selection
// (-1) is not stored.
void PnlRepParaContent1::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceTransfer && m_choiceTransfer->GetSelection() >= 0)
        if (CheckItem* item = Item(Check::OTransfer))
            item->action = m_choiceTransfer->GetSelection();
    event.Skip();
}

// ---- line art, bleed and halftones ----

PnlRepParaContent2::PnlRepParaContent2(wxWindow* parent, ReportData* model)
    : RCRepParaContent2(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize),
      BaseRepPara(model, kGroupContent) {}

// LoadValues sets the boxes and the ranges, while the four lengths come from UnitsChanged. That
// call is made on each visit, after initialised_ is set, so the lengths and their unit are filled
// in the first time and refreshed later.
bool PnlRepParaContent2::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        InitControls();
        LoadValues();
        Layout();
    }
    UnitsChanged();
    return true;
}

void PnlRepParaContent2::InitControls() {
    // The zero-width row and the two halftone rows of PDF/X and of the maker's screening have
    // help texts of their own (the zero-width row's label is set with the units).
    wxStaticTextBase* labels[] = {
        m_labelFlatness,        m_labelSmoothness,   m_labelHairline,
        m_labelZeroLine,        m_labelBleed,        m_labelWithinBleed,
        m_labelNonPdfxHalftone, m_labelPdfxHalftone, m_labelKorvantisHalftone,
        m_labelPsLevel3};
    // The three null keys belong to the hairline, zero-width and within-bleed rows. Their labels
    // contain the length unit, so UnitsChanged writes them.
    const char* labelKeys[] = {"IDS_PDFR_CONTENTUI_FLATNESS",
                               "IDS_PDFR_CONTENTUI_SMOOTHNESS",
                               nullptr,
                               nullptr,
                               "IDS_PDFR_CONTENTUI_BLEED",
                               nullptr,
                               "IDS_PDFR_CONTENTUI_NON_PDFX_HALFTONE",
                               "IDS_PDFR_CONTENTUI_PDFX_HALFTONE",
                               "IDS_PDFR_CONTENTUI_KRVS_HALFTONE",
                               "IDS_PDFR_CONTENTUI_PSLEVEL3"};
    const char* tipKeys[] = {"IDS_PDFR_CONTENTUI_TIP_FLATNESS",
                             "IDS_PDFR_CONTENTUI_TIP_SMOOTHNESS",
                             "IDS_PDFR_CONTENTUI_TIP_HAIRLINE",
                             "IDS_PDFR_CONTENTUI_TIP_ZEROLINE",
                             "IDS_PDFR_CONTENTUI_TIP_BLEED",
                             "IDS_PDFR_CONTENTUI_TIP_WITHIN_BLEED",
                             "IDS_PDFR_CONTENTUI_TIP_NON_PDFX_HALFTONE",
                             "IDS_PDFR_CONTENTUI_TIP_PDFX_HALFTONE",
                             "IDS_PDFR_CONTENTUI_TIP_KRVS_HALFTONE",
                             "IDS_PDFR_CONTENTUI_TIP_PSLEVEL3"};
    InitTips(10, labels, labelKeys, tipKeys);
    m_labelBleedTolerance->SetFont(GetDialogFont(DialogWeight::Normal));
    // Keeps box, text key and tip together, so a new correction box takes one line here instead of
    // entries in three arrays.
    struct Box {
        wxCheckBox* box;
        const char* key;
        const char* tip;
    } boxes[] = {
        {m_checkFlatness, "IDS_PDFR_GENUI_CORRECT", "IDS_PDFR_CONTENTUI_TIP_FLATNESS_CHANGE"},
        {m_checkSmoothness, "IDS_PDFR_GENUI_CORRECT", "IDS_PDFR_CONTENTUI_TIP_SMOOTHNESS_CHANGE"},
        {m_checkHairline, "IDS_PDFR_GENUI_CORRECT", "IDS_PDFR_CONTENTUI_TIP_HAIRLINE_CHANGE"},
        {m_checkZeroLine, "IDS_PDFR_GENUI_REMOVE", "IDS_PDFR_CONTENTUI_TIP_ZEROLINE_REMOVE"},
        {m_checkBleed, "IDS_PDFR_GENUI_COMPLETE", "IDS_PDFR_CONTENTUI_TIP_BLEED_CHANGE"},
        {m_checkScaleImage, "IDS_STAT_SCALE_IMA", "IDS_SCALE_IMA_Tip"},
        {m_checkNonPdfxHalftone, "IDS_PDFR_GENUI_REMOVE",
         "IDS_PDFR_CONTENTUI_TIP_NON_PDFX_HALFTONE_REMOVE"},
        {m_checkPdfxHalftone, "IDS_PDFR_GENUI_REMOVE",
         "IDS_PDFR_CONTENTUI_TIP_PDFX_HALFTONE_REMOVE"},
        {m_checkKorvantisHalftone, "IDS_PDFR_GENUI_REMOVE",
         "IDS_PDFR_CONTENTUI_TIP_KRVS_HALFTONE_REMOVE"}};
    for (const Box& b : boxes)
        contentBox(b.box, b.key, b.tip);
    for (KVUIDbleCtrl* range : {m_valueFlatness, m_valueSmoothness})
        range->SetFont(GetDialogFont(DialogWeight::Normal));
    // The four lengths take their unit from the model, while the limits and the stored values stay
    // in points.
    for (KVUILenCtrl* length :
         {m_valueHairline, m_valueZeroLine, m_valueBleedTolerance, m_valueWithinBleed}) {
        length->SetFont(GetDialogFont(DialogWeight::Normal));
        length->unitSource = model_;
        length->SetPrecision(3);
    }
    // The limits are in points; 28.8 is 0.4 inch. The zero-width field gets its own range in
    // UnitsChanged, shifted down by the line gap.
    m_valueHairline->SetRange(0.002, 28.8);
    m_valueBleedTolerance->SetRange(0.01, 28.8);
    m_valueWithinBleed->SetRange(0.01, 28.8);
    contentSameWidth({m_checkFlatness, m_checkSmoothness, m_checkHairline, m_checkZeroLine,
                      m_checkNonPdfxHalftone, m_checkPdfxHalftone, m_checkKorvantisHalftone});
    using namespace Check;
    wxBitmapComboBox* choices[] = {
        m_comboFlatness,        m_comboSmoothness,   m_comboHairline,
        m_comboZeroLine,        m_comboBleed,        m_comboWithinBleed,
        m_comboNonPdfxHalftone, m_comboPdfxHalftone, m_comboKorvantisHalftone,
        m_comboPsLevel3};
    const int checks[] = {OFlatness, OSmoothness, OHairline, OZeroline, OBleed,
                          OInBleed,  ONonPDFXHT,  OPDFXHT,   OKRVSHT,   OPS3};
    // options_ and actions_ run parallel to checks: position i holds a row's correction box and
    // the action stored when it is ticked. Position 5 (within bleed) and position 9 (PostScript
    // level 3) have no box, hence null and 0. m_checkScaleImage is left out because it is stored
    // as a value of the bleed item and not as an action.
    options_ = {m_checkFlatness,
                m_checkSmoothness,
                m_checkHairline,
                m_checkZeroLine,
                m_checkBleed,
                nullptr,
                m_checkNonPdfxHalftone,
                m_checkPdfxHalftone,
                m_checkKorvantisHalftone,
                nullptr};
    // The first five corrections store 3, the three halftone removals store 1. OnCheck picks the
    // number by position, so a row inserted in choices needs one here as well.
    actions_ = {3, 3, 3, 3, 3, 0, 1, 1, 1, 0};
    SetSeverityChoices(10, choices, checks);
}

void PnlRepParaContent2::LoadValues() {
    using namespace Check;
    // Uses options_, which InitControls fills, so that method must have run. Any action other than
    // 0 ticks the box, whatever number actions_ would store.
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i]) {
            const CheckItem* item = Item(checks_[i]);
            options_[i]->SetValue(item && item->action != 0);
        }
    const CheckItem* flat = Item(OFlatness);
    // Flatness is shown as stored, but smoothness is kept as fractions and shown in percent: 0.02
    // and 0.05 appear as 2 and 5.
    ShowRange(m_valueFlatness, flat ? flat->getReal(0) : 0, flat ? flat->getReal(1) : 0, 1);
    const CheckItem* smooth = Item(OSmoothness);
    ShowRange(m_valueSmoothness, smooth ? smooth->getReal(0) * 100 : 0,
              smooth ? smooth->getReal(1) * 100 : 0, 1);
    const CheckItem* bleed = Item(OBleed);
    // Value 1 of the bleed item is the image scaling flag. An item with fewer than two values
    // shows as ticked.
    m_checkScaleImage->SetValue(!bleed || bleed->count() < 2 || bleed->getInt(1) != 0);
    ShowSeverities();
    // Has to follow ShowSeverities and the loading of the boxes, because it reads both the enabled
    // state and the tick of m_checkBleed.
    EnableScaleImages();
}

// Scaling images is part of completing the bleed, so its box needs the bleed box to be both
// enabled and ticked. Call this after either of them changes.
void PnlRepParaContent2::EnableScaleImages() {
    SetControlEnabled(m_checkScaleImage, m_checkBleed->IsEnabled() && m_checkBleed->GetValue());
}

void PnlRepParaContent2::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    // The row's position gives its correction box. A combo that is not found, or one beyond the
    // end of options_, is ignored.
    const int i = FindChoice(choice);
    if (i < 0 || static_cast<size_t>(i) >= options_.size())
        return;
    // Must come before the branches below: the bleed row ends with EnableScaleImages, which reads
    // the enabled state this line has just given m_checkBleed.
    if (wxCheckBox* box = options_[static_cast<size_t>(i)])
        SetControlEnabled(box, contentWarnOrError(item));
    const bool active = contentActive(item);
    if (choice == m_comboFlatness) {
        SetControlEnabled(m_valueFlatness, active);
    } else if (choice == m_comboSmoothness) {
        SetControlEnabled(m_valueSmoothness, active);
    } else if (choice == m_comboHairline) {
        SetControlEnabled(m_valueHairline, active);
    } else if (choice == m_comboZeroLine) {
        SetControlEnabled(m_valueZeroLine, active);
    } else if (choice == m_comboBleed) {
        SetControlEnabled(m_valueBleedTolerance, active);
        SetControlEnabled(m_labelBleedTolerance, active);
        EnableScaleImages();
    } else if (choice == m_comboWithinBleed) {
        SetControlEnabled(m_valueWithinBleed, active);
    }
}

// Shows the four lengths again and rewrites the labels that name the unit. A missing item, or one
// without a value, shows the default; the default is not stored by this. Before the page has been
// built the call does nothing.
void PnlRepParaContent2::UnitsChanged() {
    if (!initialised_)
        return;
    using namespace Check;
    const char* unit = contentUnitName(model_->lengthUnit());
    const CheckItem* hair = Item(OHairline);
    const CheckItem* zero = Item(OZeroline);
    const CheckItem* bleed = Item(OBleed);
    const CheckItem* inBleed = Item(OInBleed);
    m_valueHairline->SetValue(hair ? hair->getReal(0, kContentHairlineDefault)
                                   : kContentHairlineDefault);
    // One gap below the hairline range of 0.002 to 28.8 at both ends, so a zero-width limit can
    // fit under any permitted line width.
    m_valueZeroLine->SetRange(0.001, 28.799);
    m_valueZeroLine->SetValue(zero ? zero->getReal(0, kContentZerolineDefault)
                                   : kContentZerolineDefault);
    m_valueBleedTolerance->SetValue(bleed ? bleed->getReal(0, kContentBleedDefault)
                                          : kContentBleedDefault);
    m_valueWithinBleed->SetValue(inBleed ? inBleed->getReal(0, kContentBleedDefault)
                                         : kContentBleedDefault);
    // The unit is placed inside the translated text by its %s, while the two bleed labels below
    // append it in brackets.
    m_labelHairline->SetLabel(
        wxString::FromUTF8(contentFormat("IDS_PDFR_CONTENTUI_HAIRLINE", unit)));
    m_labelZeroLine->SetLabel(
        wxString::FromUTF8(contentFormat("IDS_PDFR_CONTENTUI_ZEROLINE", unit)));
    m_labelBleedTolerance->SetLabel(AppWxText("IDS_STAT_TOLERANCE") + " (" + unit + ")");
    m_labelWithinBleed->SetLabel(AppWxText("IDS_PDFR_CONTENTUI_WITHIN_BLEED") + " (" + unit + ")");
    // The label widths change with the unit name, so the page is laid out again.
    Layout();
}

void PnlRepParaContent2::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaContent2::OnLeftUp(wxMouseEvent& event) {
    OnLabelClick(GetParent() ? GetParent()->GetParent() : this, event);
}

void PnlRepParaContent2::OnCheck(wxCommandEvent& event) {
    using namespace Check;
    auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    if (!box)
        return;
    // The scaling flag is value 1 of the bleed item, so it is stored apart from the boxes in
    // options_, which set an action.
    if (box == m_checkScaleImage) {
        if (CheckItem* item = Item(OBleed))
            item->setInt(box->GetValue() ? 1 : 0, 1, 1);
    } else {
        // The position of the box selects both the check and the action number. Ticking a halftone
        // box stores 1, ticking the hairline box stores 3, and unticking stores 0.
        for (size_t i = 0; i < options_.size(); ++i)
            if (options_[i] == box)
                if (CheckItem* item = Item(checks_[i]))
                    item->action = box->GetValue() ? actions_[i] : 0;
        // The bleed box has just changed, so the scaling box that depends on it is updated at
        // once.
        if (box == m_checkBleed)
            EnableScaleImages();
    }
    event.Skip();
}

// Stores the edited field when it loses focus and shows the value read back from the item. Fields
// are told apart by window id: 2150 and 2151 are the two ranges, 2152 to 2155 the four lengths.
// The casts depend on these ids staying with controls of the same type.
void PnlRepParaContent2::OnTextEvent(wxFocusEvent& event) {
    using namespace Check;
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Skip is called on this early way out too, because the control itself also has to process the
    // loss of focus.
    if (!field || !field->IsModified()) {
        event.Skip();
        return;
    }
    switch (field->GetId()) {
    case 2150:
    case 2151: {
        auto* range = static_cast<KVUIDbleCtrl*>(field);
        const bool smooth = field->GetId() == 2151;
        double pair[2];
        // Text that cannot be parsed changes nothing in the profile; the earlier pair stays
        // stored.
        if (ParseRange(range, pair)) {
            ShowRange(range, pair[0], pair[1], 1);
            if (CheckItem* item = Item(smooth ? OSmoothness : OFlatness)) {
                // Smoothness goes back from percent to fractions, so a typed pair of 2 and 5 is
                // stored as 0.02 and 0.05. Flatness is stored as typed.
                const double stored[2] = {smooth ? pair[0] / 100 : pair[0],
                                          smooth ? pair[1] / 100 : pair[1]};
                item->setReals(2, stored);
            }
        }
        break;
    }
    case 2152:
    case 2153: {
        // The zero-width limit stays below the line width by the gap.
        const bool hairline = field->GetId() == 2152;
        // One piece of code serves both line fields: own is the edited one and other the one that
        // may have to give way. The edited value always stands and only the other limit is moved.
        KVUILenCtrl* own = hairline ? m_valueHairline : m_valueZeroLine;
        KVUILenCtrl* other = hairline ? m_valueZeroLine : m_valueHairline;
        CheckItem* ownItem = Item(hairline ? OHairline : OZeroline);
        CheckItem* otherItem = Item(hairline ? OZeroline : OHairline);
        const double points = own->GetValue();
        if (ownItem) {
            ownItem->setReal(points, 0, 1);
            own->SetValue(ownItem->getReal(0));
        }
        // w is the line width and z the zero-width limit, whichever field was edited, so the test
        // below has to be written only once.
        const double w = hairline ? points : other->heldValue();
        const double z = hairline ? other->heldValue() : points;
        // With the limit at 0.215, a line width of 0.1 fails since 0.215 >= 0.099, so the limit
        // moves to 0.099. With the line width at 0.216, a limit of 0.5 moves the line width to
        // 0.501. If the other check has no item, nothing is moved.
        if (z >= w - kContentLineGap && otherItem) {
            const double moved = hairline ? points - kContentLineGap : points + kContentLineGap;
            otherItem->setReal(moved, 0, 1);
            other->SetValue(otherItem->getReal(0));
        }
        break;
    }
    case 2154:
        // Writes value 0 only; value 1 of the same item is the image scaling flag that OnCheck
        // maintains.
        if (CheckItem* item = Item(OBleed)) {
            item->setReal(m_valueBleedTolerance->GetValue(), 0, 1);
            m_valueBleedTolerance->SetValue(item->getReal(0));
        }
        break;
    case 2155:
        if (CheckItem* item = Item(OInBleed)) {
            item->setReal(m_valueWithinBleed->GetValue(), 0, 1);
            m_valueWithinBleed->SetValue(item->getReal(0));
        }
        break;
    default:
        break;
    }
    // Reached by every case, including a range that could not be parsed, so the same text is not
    // processed again at the next loss of focus.
    field->SetModified(false);
    event.Skip();
}

// ---- complexity ----

PnlRepParaContent3::PnlRepParaContent3(wxWindow* parent, ReportData* model)
    : RCRepParaContent3(parent), BaseRepPara(model, kGroupContent) {}

// Ties a row position to its field: 0 is the content size, 1 to 4 the counts. The order must match
// the combos and checks in EnterPage. A position outside 0 to 4, such as a negative search result,
// gives null.
wxTextCtrl* PnlRepParaContent3::FieldOf(int position) const {
    wxTextCtrl* const fields[5] = {m_valueContentSize, m_valueNumObjects, m_valueNumAnchorPoints,
                                   m_valueNumImages, m_valueNumShadings};
    return position >= 0 && position < 5 ? fields[position] : nullptr;
}

// Sets the labels directly instead of through InitTips, so these rows get no help text here.
// SetSeverityChoices has to run before LoadValues, which looks up its items through checks_.
bool PnlRepParaContent3::EnterPage() {
    if (!initialised_) {
        initialised_ = true;
        const wxFont font = GetDialogFont(DialogWeight::Normal);
        wxStaticText* labels[] = {m_labelContentSize, m_labelNumObjects, m_labelNumAnchorPoints,
                                  m_labelNumImages, m_labelNumShadings};
        const char* keys[] = {"IDS_PDFR_CONTENTUI_BYTE_SIZE", "IDS_PDFR_CONTENTUI_NUM_OBJECTS",
                              "IDS_PDFR_CONTENTUI_NUM_GRAPTS", "IDS_PDFR_CONTENTUI_NUM_IMAGES",
                              "IDS_PDFR_CONTENTUI_NUM_SHADES"};
        for (int i = 0; i < 5; ++i) {
            labels[i]->SetFont(font);
            labels[i]->SetLabel(AppWxText(keys[i]));
            FieldOf(i)->SetFont(font);
        }
        m_valueContentSize->SetPrecision(2);
        m_valueContentSize->SetRange(0.01, 100);
        for (KVUIIntCtrl* count :
             {m_valueNumObjects, m_valueNumAnchorPoints, m_valueNumImages, m_valueNumShadings})
            count->SetRange(1, 100000);
        using namespace Check;
        wxBitmapComboBox* choices[] = {m_comboContentSize, m_comboNumObjects,
                                       m_comboNumAnchorPoints, m_comboNumImages,
                                       m_comboNumShadings};
        const int checks[] = {ONumBytes, ONumObj, ONumPts, ONumIma, ONumShade};
        SetSeverityChoices(5, choices, checks);
        LoadValues();
        Layout();
    }
    return true;
}

void PnlRepParaContent3::LoadValues() {
    using namespace Check;
    const CheckItem* bytes = Item(ONumBytes);
    // Shows 5 when nothing is stored. The default appears in the field only and reaches the
    // profile once the user edits it.
    m_valueContentSize->SetValue(bytes && bytes->count() > 0 ? bytes->getReal(0) : 5);
    const int defaults[4] = {5000, 5000, 500, 500};
    KVUIIntCtrl* const counts[4] = {m_valueNumObjects, m_valueNumAnchorPoints, m_valueNumImages,
                                    m_valueNumShadings};
    for (int i = 0; i < 4; ++i) {
        // The counts start at position 1, since position 0 is the content size. For i = 2 this
        // reads checks_[3], the number of images, whose default is 500.
        const CheckItem* item = Item(checks_[static_cast<size_t>(i + 1)]);
        const int v = item ? item->getInt(0) : 0;
        // A stored 0 is treated as "not set" and shows the default; the field's range starts at 1
        // in any case.
        counts[i]->SetValue(v != 0 ? v : defaults[i]);
    }
    // Clears the marks left by filling the fields, so that OnTextEvent does not store defaults the
    // user never typed.
    for (int i = 0; i < 5; ++i)
        FieldOf(i)->SetModified(false);
    ShowSeverities();
}

// Each row has exactly one limit field, so the position of the combo is enough to find it and no
// branches are needed.
void PnlRepParaContent3::SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) {
    SetControlEnabled(FieldOf(FindChoice(choice)), contentActive(item));
}

void PnlRepParaContent3::OnCombo(wxCommandEvent& event) {
    if (auto* choice = dynamic_cast<wxBitmapComboBox*>(event.GetEventObject()))
        OnSeverityChoice(choice, BaseRepPara::Propagation::WithShift);
    event.Skip();
}

void PnlRepParaContent3::OnTextEvent(wxFocusEvent& event) {
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // The loop ends itself: once the matching field is stored, its modified mark is cleared and
    // the condition fails. A null or unmodified field does not enter it at all.
    for (int i = 0; i < 5 && field && field->IsModified(); ++i) {
        if (FieldOf(i) != field)
            continue;
        CheckItem* item = Item(checks_[static_cast<size_t>(i)]);
        if (i == 0) {
            // The content size is the only real number among the five, so it is handled apart.
            // Without an item the typed value is simply shown again.
            const double v = m_valueContentSize->GetValue();
            if (item)
                item->setReal(v, 0, 1);
            m_valueContentSize->SetValue(item ? item->getReal(0) : v);
        } else {
            // Valid because positions 1 to 4 in FieldOf are all KVUIIntCtrl fields; position 0 is
            // dealt with above. The number taken from the field is shown again, which replaces the
            // raw text.
            auto* count = static_cast<KVUIIntCtrl*>(field);
            const int v = count->GetValue();
            if (item)
                item->setInt(v, 0, 1);
            count->SetValue(v);
        }
        field->SetModified(false);
    }
    event.Skip();
}
