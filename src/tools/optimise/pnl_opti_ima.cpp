// The optimise tool's images page.
#include "tools/optimise/pnl_opti_ima.h"

#include <algorithm>
#include <cmath>

#include "settings/optimize_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

constexpr double kOptiImaCmPerInch = 2.54;

// The record's resolutions are in pixels per inch, the entries' in the unit (1: per cm).
double optiImaShown(double ppi, int unit) {
    // A unit other than 1 leaves the value per inch. With unit 1, 300 pixels per inch show as
    // about 118.1 per cm.
    return unit == 1 ? ppi / kOptiImaCmPerInch : ppi;
}

// The inverse of optiImaShown: 100 per cm is stored as 254 pixels per inch.
double optiImaStored(double shown, int unit) {
    return unit == 1 ? shown * kOptiImaCmPerInch : shown;
}

// The resampling entries in key order and the record's method codes.
constexpr const char* kResamplingKeys[] = {"IDS_STAT_DO_MEAN", "IDS_STAT_BICUBIC",
                                           "IDS_STAT_BILINEAR", "IDS_STAT_SUBSAMPLE"};
// Runs parallel to kResamplingKeys: the second entry, bicubic, has code 5. A change of order must
// be made in both arrays and in resamplingKey, which maps back.
constexpr int kResamplingCodes[] = {1, 5, 4, 2};

// The compression entries in key order, the record's filter codes and the tips' keys.
constexpr const char* kCompressionKeys[] = {"IDS_CMM_FilterJPEG2000", "IDS_Automatic",
                                            "IDS_CMM_FilterJPEG", "IDS_CMM_FilterZIP",
                                            "IDS_CMM_FilterCCITTFax"};
// Runs parallel to the keys above and the tips below, and compressionKey is its inverse. The fax
// entry has to stay last, because InitControls offers just the first four to colour and grey
// images.
constexpr int kCompressionCodes[] = {5, 0, 2, 1, 4};
// The null holds the place of the entry without a tip, so that one index serves all three arrays.
constexpr const char* kCompressionTipKeys[] = {nullptr, "IDS_CMM_FilterAuto_Tip",
                                               "IDS_CMM_FilterJPEG_Tip", "IDS_CMM_FilterZIP_Tip",
                                               "IDS_CMM_FilterCCITTFax_Tip"};

// Gives the index into kResamplingKeys, not a position in a choice. Code 2 and unknown codes both
// end at index 3, subsampling.
int resamplingKey(int code) {
    switch (code) {
    case 1: return 0;
    case 5: return 1;
    case 4: return 2;
    default: return 3;
    }
}

// Gives the index into the compression arrays. Code 0 and unknown codes both end at index 1,
// automatic.
int compressionKey(int code) {
    switch (code) {
    case 5: return 0;
    case 2: return 2;
    case 1: return 3;
    case 4: return 4;
    default: return 1;
    }
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlOptiIma, RCOptiImage)
    EVT_CHOICE(wxID_ANY, PnlOptiIma::OnChoice)
    EVT_CHECKBOX(wxID_ANY, PnlOptiIma::OnCheckBox)
wxEND_EVENT_TABLE()
// clang-format on

PnlOptiIma::PnlOptiIma(wxWindow* parent, OptimizeData* data)
    : RCOptiImage(parent), DialogCommon(nullptr), m_data(data) {
    InitControls();
    Layout();
    GetSizer()->Fit(this);
}

PnlOptiIma::~PnlOptiIma() = default;

// Reduces the tool data's unit to 0 or 1, with 0 also when there is no tool data. The result
// serves both the conversions and the selection of the unit choice.
int PnlOptiIma::unit() const {
    return m_data && m_data->resolutionUnit() == 1 ? 1 : 0;
}

// Has to run just once, from the constructor: the method and compression choices and the tips are
// appended to without being cleared, so a second run would double them.
void PnlOptiIma::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    auto label = [](wxWindow* w, const wxFont& font, const char* key) {
        w->SetFont(font);
        w->SetLabel(AppWxText(key));
    };
    label(m_colourLabel, bold, "IDS_STAT_COL_IMAGE");
    label(m_greyLabel, bold, "IDS_STAT_GRAY_IMAGE");
    label(m_bitmapLabel, bold, "IDS_STAT_BMP_IMAGE");
    for (wxWindow* w : {m_colourDownToLabel, m_greyDownToLabel, m_bitmapDownToLabel})
        label(w, normal, "IDS_STAT_DOWN_TO");
    for (wxWindow* w : {m_colourAboveLabel, m_greyAboveLabel, m_bitmapAboveLabel})
        label(w, normal, "IDS_STAT_WHEN_ABOVE");
    for (wxWindow* w : {m_colourQualityLabel, m_greyQualityLabel})
        label(w, normal, "IDS_STAT_QUALITY");
    for (wxWindow* w : {m_colourResampleCheck, m_greyResampleCheck, m_bitmapResampleCheck})
        label(w, normal, "IDS_OPTI_RECALCULATE");
    for (wxWindow* w : {m_colourCompressCheck, m_greyCompressCheck, m_bitmapCompressCheck})
        label(w, normal, "IDS_STAT_COMPRESS");
    for (KVUIDbleCtrl* entry : {m_colourTargetCtrl, m_colourThresholdCtrl, m_greyTargetCtrl,
                                m_greyThresholdCtrl, m_bitmapTargetCtrl, m_bitmapThresholdCtrl}) {
        entry->SetFont(normal);
        entry->SetPrecision(1);
        entry->fixedDecimals = false;
    }
    m_colourQualityCtrl->SetFont(normal);
    m_greyQualityCtrl->SetFont(normal);
    for (wxChoice* choice :
         {m_colourResampleChoice, m_colourCompressionChoice, m_greyResampleChoice,
          m_greyCompressionChoice, m_bitmapResampleChoice, m_bitmapCompressionChoice,
          m_unitChoice})
        choice->SetFont(normal);
    for (wxChoice* choice : {m_colourResampleChoice, m_greyResampleChoice})
        for (const char* key : kResamplingKeys)
            choice->Append(AppWxText(key));
    // Stops before the fifth key, so CCITT fax, a bilevel compression, is not added for colour and
    // grey images.
    for (wxChoice* choice : {m_colourCompressionChoice, m_greyCompressionChoice})
        for (int k = 0; k < 4; ++k)
            choice->Append(AppWxText(kCompressionKeys[k]));
    // A missing tip is added as an empty string. Skipping it would shift the later tips away from
    // their compression index.
    for (const char* key : kCompressionTipKeys)
        m_compressionTips.Add(key ? AppWxText(key) : wxString());
    // The monochrome choices hold a subset in an order of their own: fax is at position 0 here but
    // at index 4 of the keys. This is why entries are looked up and stored by text and not by
    // position.
    m_bitmapResampleChoice->Append(AppWxText("IDS_STAT_SUBSAMPLE"));
    m_bitmapCompressionChoice->Append(AppWxText("IDS_CMM_FilterCCITTFax"));
    m_bitmapCompressionChoice->Append(AppWxText("IDS_CMM_FilterZIP"));
    m_unitChoice->Clear();
    FillResolutionUnitChoice(m_unitChoice);
    m_colourQualityCtrl->SetRange(1, 100);
    m_greyQualityCtrl->SetRange(1, 100);
}

bool PnlOptiIma::EnterPage() {
    ShowData();
    SetFocus();
    return true;
}

bool PnlOptiIma::LeavePage() {
    CommitFocusedTextCtrl(this);
    return true;
}

// Runs without a record too: the unit is still shown and the quality rows are disabled, while the
// other controls keep their state.
void PnlOptiIma::ShowData() {
    const OptimizePara* p = m_data ? m_data->params() : nullptr;
    if (p) {
        m_colourResampleCheck->SetValue(p->colorResample);
        m_colourCompressCheck->SetValue(p->colorRefilter);
        m_greyResampleCheck->SetValue(p->grayResample);
        m_greyCompressCheck->SetValue(p->grayRefilter);
        m_bitmapResampleCheck->SetValue(p->bitmapResample);
        m_bitmapCompressCheck->SetValue(p->bitmapRefilter);
        // These helpers use the record without testing it, so the calls must stay inside this
        // branch.
        ShowResampling(m_colourResampleChoice);
        ShowResampling(m_greyResampleChoice);
        ShowResampling(m_bitmapResampleChoice);
        ShowCompression(m_colourCompressionChoice);
        ShowCompression(m_greyCompressionChoice);
        ShowCompression(m_bitmapCompressionChoice);
    }
    // The unit belongs to the tool data and not to the record, so it is shown in either case.
    // ShowResolutions tests for the record itself.
    m_unitChoice->SetSelection(unit());
    ShowResolutions();
    if (p) {
        m_colourQualityCtrl->SetValue(p->colorQuality, KVUIPercentCtrl::ValueKind::Absolute);
        m_greyQualityCtrl->SetValue(p->grayQuality, KVUIPercentCtrl::ValueKind::Absolute);
    }
    UpdateControls(ControlsUpdate::Full);
}

// Goes from the record's code to a key and from there to the entry with that text. A grayMode of 4
// gives index 2 and selects the bilinear entry. Needs a record.
void PnlOptiIma::ShowResampling(wxChoice* choice) {
    const OptimizePara* p = m_data->params();
    const int code = choice == m_colourResampleChoice ? p->colorMode
                     : choice == m_greyResampleChoice ? p->grayMode
                                                      : p->bitmapMode;
    const int at = choice->FindString(AppWxText(kResamplingKeys[resamplingKey(code)]), true);
    // A choice may lack the text, as the monochrome one does for methods other than subsampling;
    // its selection then stays as it was.
    if (at != wxNOT_FOUND)
        choice->SetSelection(at);
}

// Works like ShowResampling, and also sets the tool tip to match the compression. Needs a record.
void PnlOptiIma::ShowCompression(wxChoice* choice) {
    const OptimizePara* p = m_data->params();
    const int code = choice == m_colourCompressionChoice ? p->colorFilter
                     : choice == m_greyCompressionChoice ? p->grayFilter
                                                         : p->bitmapFilter;
    const int key = compressionKey(code);
    const int at = choice->FindString(AppWxText(kCompressionKeys[key]), true);
    if (at != wxNOT_FOUND)
        choice->SetSelection(at);
    // The tips are indexed by key and not by position: ZIP is at position 1 of the monochrome
    // choice, but its tip is at index 3.
    choice->SetToolTip(m_compressionTips[key]);
}

// Finds the code by the text of the picked entry, which works for the short monochrome list as
// well. The caller must have checked that there is a record.
void PnlOptiIma::StoreResampling(wxChoice* choice) {
    OptimizePara* p = m_data->editParams();
    const wxString picked = choice->GetStringSelection();
    // Subsampling is the fallback if no text matches, the same one that resamplingKey uses for
    // unknown codes.
    int code = 2;
    for (int k = 0; k < 4; ++k)
        if (picked == AppWxText(kResamplingKeys[k])) {
            code = kResamplingCodes[k];
            break;
        }
    (choice == m_colourResampleChoice ? p->colorMode
     : choice == m_greyResampleChoice ? p->grayMode
                                      : p->bitmapMode) = code;
}

// The counterpart of ShowCompression. When no text matches, the record and the tool tip both stay
// unchanged, unlike in StoreResampling, which then stores its fallback.
void PnlOptiIma::StoreCompression(wxChoice* choice) {
    OptimizePara* p = m_data->editParams();
    const wxString picked = choice->GetStringSelection();
    for (int k = 0; k < 5; ++k)
        if (picked == AppWxText(kCompressionKeys[k])) {
            (choice == m_colourCompressionChoice ? p->colorFilter
             : choice == m_greyCompressionChoice ? p->grayFilter
                                                 : p->bitmapFilter) = kCompressionCodes[k];
            choice->SetToolTip(m_compressionTips[k]);
            return;
        }
}

// Shows the six resolutions in the current unit and then moves the ranges to it. The stored values
// stay per inch, so a change of unit converts for display only.
void PnlOptiIma::ShowResolutions() {
    const int u = unit();
    if (const OptimizePara* p = m_data ? m_data->params() : nullptr) {
        m_colourTargetCtrl->SetValue(optiImaShown(p->colorReso, u));
        m_greyTargetCtrl->SetValue(optiImaShown(p->grayReso, u));
        m_bitmapTargetCtrl->SetValue(optiImaShown(p->bitmapReso, u));
        m_colourThresholdCtrl->SetValue(optiImaShown(p->colorThresh, u));
        m_greyThresholdCtrl->SetValue(optiImaShown(p->grayThresh, u));
        m_bitmapThresholdCtrl->SetValue(optiImaShown(p->bitmapThresh, u));
    }
    // The limits are converted as well, because the entries work in the shown unit: 8 to 2400 per
    // inch become about 3.1 to 944.9 per cm.
    for (KVUIDbleCtrl* target : {m_colourTargetCtrl, m_greyTargetCtrl, m_bitmapTargetCtrl})
        target->SetRange(optiImaShown(kTargetLeast, u), optiImaShown(kTargetMost, u));
    // Must follow the target values and ranges, since the threshold's range is computed from what
    // the target entry holds. The null ratio leaves the stored thresholds alone.
    UpdateThresholdRange(m_colourTargetCtrl, nullptr);
    UpdateThresholdRange(m_greyTargetCtrl, nullptr);
    UpdateThresholdRange(m_bitmapTargetCtrl, nullptr);
}

// Calculates in the shown unit throughout and converts only when storing. It reads the target from
// its entry, so the caller has to set that entry first.
void PnlOptiIma::UpdateThresholdRange(KVUIDbleCtrl* target, const double* ratio) {
    const int u = unit();
    const double t = target->GetValue();
    KVUIDbleCtrl* threshold = target == m_colourTargetCtrl ? m_colourThresholdCtrl
                              : target == m_greyTargetCtrl ? m_greyThresholdCtrl
                                                           : m_bitmapThresholdCtrl;
    // A target of 300 per inch allows thresholds from 300 to 3000. For 1500, ten times the target
    // would be 15000, so the upper limit is the fixed 10000.
    threshold->SetRange(t, std::min(10 * t, optiImaShown(kThresholdMost, u)));
    if (!ratio)
        return;
    // Keeps the proportion the user had: with target 300 and threshold 450 the ratio is 1.5, so a
    // new target of 200 gives a threshold of 300.
    threshold->SetValue(*ratio * t);
    threshold->MarkDirty();
    // The value is read back after the range was set, so the record receives what the entry really
    // holds and not the raw product.
    const double v = threshold->GetValue();
    if (OptimizePara* p = m_data && m_data->params() ? m_data->editParams() : nullptr) {
        double& stored = target == m_colourTargetCtrl ? p->colorThresh
                         : target == m_greyTargetCtrl ? p->grayThresh
                                                      : p->bitmapThresh;
        // Compares in the shown unit, so a threshold that has not changed is not written again
        // through a conversion to and fro.
        if (v != optiImaShown(stored, u))
            stored = optiImaStored(v, u);
    }
    threshold->SelectAll();
}

// Reads the record and not the check boxes, so an edit must be stored before this is called.
// Without a record the rows keep their state, apart from the quality rows, which are disabled.
void PnlOptiIma::UpdateControls(ControlsUpdate) {
    const OptimizePara* p = m_data ? m_data->params() : nullptr;
    if (p) {
        // The resampling row and the compression choice follow separate switches, so images can be
        // recompressed without being resampled, and the reverse.
        auto group = [](bool resample, bool compress, std::initializer_list<wxWindow*> rows,
                        wxWindow* compression) {
            for (wxWindow* w : rows)
                w->Enable(resample);
            compression->Enable(compress);
        };
        group(p->colorResample, p->colorRefilter,
              {m_colourResampleChoice, m_colourDownToLabel, m_colourTargetCtrl,
               m_colourAboveLabel, m_colourThresholdCtrl},
              m_colourCompressionChoice);
        group(p->grayResample, p->grayRefilter,
              {m_greyResampleChoice, m_greyDownToLabel, m_greyTargetCtrl, m_greyAboveLabel,
               m_greyThresholdCtrl},
              m_greyCompressionChoice);
        group(p->bitmapResample, p->bitmapRefilter,
              {m_bitmapResampleChoice, m_bitmapDownToLabel, m_bitmapTargetCtrl,
               m_bitmapAboveLabel, m_bitmapThresholdCtrl},
              m_bitmapCompressionChoice);
    }
    // Filter code 1 is ZIP, which is lossless and has no quality to set. The other codes,
    // automatic included, leave the quality usable while compression is on. Monochrome images have
    // no quality row.
    const bool colourQuality = p && p->colorRefilter && p->colorFilter != 1;
    const bool greyQuality = p && p->grayRefilter && p->grayFilter != 1;
    m_colourQualityLabel->Enable(colourQuality);
    m_colourQualityCtrl->Enable(colourQuality);
    m_greyQualityLabel->Enable(greyQuality);
    m_greyQualityCtrl->Enable(greyQuality);
}

void PnlOptiIma::OnCheckBox(wxCommandEvent& event) {
    // Without a record there is nothing to set; the box keeps what the user clicked.
    if (!m_data || !m_data->params())
        return;
    OptimizePara* p = m_data->editParams();
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case kColourResample: p->colorResample = on; break;
    case kColourCompress: p->colorRefilter = on; break;
    case kGreyResample: p->grayResample = on; break;
    case kGreyCompress: p->grayRefilter = on; break;
    case kBitmapResample: p->bitmapResample = on; break;
    case kBitmapCompress: p->bitmapRefilter = on; break;
    // An unknown id leaves before the refresh and the notification, as nothing was stored.
    default: return;
    }
    UpdateControls(ControlsUpdate::Full);
    NotifyChanged();
}

void PnlOptiIma::OnChoice(wxCommandEvent& event) {
    event.Skip();
    if (!m_data)
        return;
    wxObject* source = event.GetEventObject();
    // Handled before the test for a record, so the unit can be picked without one. It returns
    // without notifying the panel, because the record stays the same.
    if (source == m_unitChoice) {
        m_data->SetResolutionUnit(m_unitChoice->GetSelection() == 1 ? 1 : 0);
        ShowResolutions();
        UpdateControls(ControlsUpdate::Full);
        return;
    }
    // StoreResampling and StoreCompression write to the record without testing it; this is their
    // guard.
    if (!m_data->params())
        return;
    if (source == m_colourResampleChoice || source == m_greyResampleChoice ||
        source == m_bitmapResampleChoice)
        StoreResampling(static_cast<wxChoice*>(source));
    else if (source == m_colourCompressionChoice || source == m_greyCompressionChoice ||
             source == m_bitmapCompressionChoice)
        StoreCompression(static_cast<wxChoice*>(source));
    else
        return;
    // Needed after a compression pick too: changing from JPEG to ZIP turns the quality row off.
    UpdateControls(ControlsUpdate::Full);
    NotifyChanged();
}

// Typed values reach the record when their entry loses the focus, not at each key. The event is
// skipped first, on every path, because wxWidgets needs it for its own focus handling.
void PnlOptiIma::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (!m_data || !m_data->params())
        return;
    wxObject* source = event.GetEventObject();
    const int u = unit();
    // Ties the two entries of an image kind to their fields by member pointers, so one loop body
    // serves all three kinds.
    struct Row {
        KVUIDbleCtrl* target;
        KVUIDbleCtrl* threshold;
        double OptimizePara::*reso;
        double OptimizePara::*thresh;
    };
    const Row rows[] = {
        {m_colourTargetCtrl, m_colourThresholdCtrl, &OptimizePara::colorReso,
         &OptimizePara::colorThresh},
        {m_greyTargetCtrl, m_greyThresholdCtrl, &OptimizePara::grayReso,
         &OptimizePara::grayThresh},
        {m_bitmapTargetCtrl, m_bitmapThresholdCtrl, &OptimizePara::bitmapReso,
         &OptimizePara::bitmapThresh}};
    for (const Row& row : rows) {
        KVUIDbleCtrl* entry = source == row.target      ? row.target
                              : source == row.threshold ? row.threshold
                                                        : nullptr;
        if (!entry)
            continue;
        // An entry that was visited but not edited is neither stored nor announced.
        if (!entry->IsModified())
            return;
        const double d = optiImaStored(entry->GetValue(), u);
        OptimizePara* p = m_data->editParams();
        if (entry == row.target) {
            // The old target and its ratio must be taken before the new target is stored, because
            // afterwards the proportion is lost.
            const double oldTarget = p->*row.reso;
            const double ratio = p->*row.thresh / oldTarget;
            p->*row.reso = d;
            // The entry must hold the new target before UpdateThresholdRange reads it.
            entry->SetValue(optiImaShown(d, u));
            // A stored target of 0 gives no ratio: the threshold stays as it is.
            UpdateThresholdRange(entry, oldTarget != 0 && std::isfinite(ratio) ? &ratio
                                                                               : nullptr);
        } else {
            // A threshold edited by hand is stored as it is and leaves the target alone; only a
            // new target moves its threshold along.
            p->*row.thresh = d;
            entry->SetValue(optiImaShown(d, u));
        }
        NotifyChanged();
        return;
    }
    for (auto [entry, field] : {std::pair{m_colourQualityCtrl, &OptimizePara::colorQuality},
                                std::pair{m_greyQualityCtrl, &OptimizePara::grayQuality}}) {
        if (source != entry)
            continue;
        if (!entry->IsModified())
            return;
        // The cast drops decimals, so 79.6 becomes 79. Writing the result back makes the entry
        // show what was stored.
        const int q = static_cast<int>(entry->GetAbsoluteValue());
        m_data->editParams()->*field = q;
        entry->SetValue(q, KVUIPercentCtrl::ValueKind::Absolute);
        NotifyChanged();
        return;
    }
}
