/*
 * Drives the geometry page for one bound barcode or free text. SetBarcodeData() stores the pointer
 * and fills the controls through updateBarcode() or updateFreeText(), and a null pointer makes the
 * handlers do nothing. A user's entry goes the other way: OnChoice(), OnCheck() or OnTextEvent()
 * writes it into the barcode, refreshes the controls that depend on it from the barcode's getters,
 * and reports a change code through SendDataChanged(). Handlers tell the controls apart by window
 * id, so the ids in the switches must match those of the base class's controls.
 */
#include "barcode_editor/dlg_bc_geometry.h"

#include <cmath>

#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_dmatrix_encoder.h"
#include "marks/barcode_qr_encoder.h"
#include "toolui/dialog_wx_basic.h"
#include "view/gev_event_handler.h"
#include "view/qvx_percent_ctrl.h"

namespace {

// These are values of BarcodeData::GetType(). The static casts to BarcodeDataDMatrix and
// BarcodeDataQR rest on them, so a wrong number here would cast to a class the object doesn't
// have.
constexpr int kGeometryDMatrix = 27;
constexpr int kGeometryQR = 32;
constexpr int kGeometryZentrik = 33;
// The least module height a user may give, in points.
constexpr double kGeometryLeastHeight = 3.6;

// Index i names the class whose factor is kMagnification[i], so both arrays must keep the same
// order and length: SC4 at index 4 stands for 1.2 times the nominal width.
const char* const kGeometryClasses[10] = {"SC0", "SC1", "SC2", "SC3", "SC4",
                                          "SC5", "SC6", "SC7", "SC8", "SC9"};

// The encoding names leave out the automatic choice, so encoding n sits at n - 1, while the tip
// arrays below start with the automatic one and take n directly. Data Matrix encoding 3 is thus
// kGeometryDMatrixEncodings[2], "C40", with kGeometryDMatrixTips[3].
const char* const kGeometryDMatrixEncodings[4] = {"ASCII", "Base256", "C40", "Text"};
// Unlike the Data Matrix names, which are shown as they stand, these are text keys and must go
// through util_.GetText().
const char* const kGeometryQREncodings[4] = {"IDS_DLG_GEO_NUMERIC", "IDS_DLG_GEO_ALPHANUMERIC",
                                             "IDS_DLG_GEO_Byte", "IDS_DLG_GEO_UTF8"};
const char* const kGeometryDMatrixTips[5] = {
    "IDS_TT_GEO_ENCODINGAUTO", "IDS_TT_GEO_ENCODINGASCII", "IDS_TT_GEO_ENCODINGBASE256",
    "IDS_TT_GEO_ENCODINGC40", "IDS_TT_GEO_ENCODINGTEXT"};
const char* const kGeometryQRTips[5] = {
    "IDS_TT_GEO_ENCODINGAUTO", "IDS_TT_GEO_QRENCODINGNUMERIC", "IDS_TT_GEO_QRENCODINGALPHANUM",
    "IDS_TT_GEO_QRENCODINGBYTE", "IDS_TT_GEO_QRENCODINGUTF8"};

// Builds a temporary symbol just to ask for its version text, so the names in the list and in the
// label for the version used come from one place.
std::string geometryQRName(int version) {
    return BarcodeQRSymbol(version, 0).GetVersionText();
}

} // namespace

std::string DMatrixSizeName(int index) {
    return GetDMatrixDimensionName(index >= 1 && index <= 30 ? index : 0);
}

// Fills in the fixed texts, fonts, ranges and tooltips and binds the handlers. Nothing here needs
// a barcode: ranges that depend on one are set in updateBarcode().
DlgBCGeometry::DlgBCGeometry(wxWindow* parent, GEVNotify* notify)
    : RCGeometry(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      notify_(notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    m_choiceMagnification->SetFont(normal);
    m_choiceMagnification->Clear();
    for (const char* c : kGeometryClasses)
        m_choiceMagnification->Append(c);
    // The entry for other widths comes after the ten classes. SelectModuleWidthEntry() falls back
    // to it when no class matches the width.
    m_choiceMagnification->Append(util_.GetText("IDS_DLG_GEO_MODULWIDTHOTHER"));
    m_choiceMagnification->SetStringSelection(util_.GetText("IDS_DLG_GEO_MODULWIDTHS1"));

    // One row for each static text or checkbox. A null key leaves the label empty because its text
    // comes from the barcode later, and hide marks the rows that show2DRows() may bring back.
    struct Text {
        wxWindow* control;
        bool bold;
        const char* key;
        bool hide;
    };
    const Text texts[] = {
        {m_headModuleWidth, true, "IDS_DLG_GEO_MODULWIDTH", false},
        {m_checkOptimise, false, "IDS_DLG_GEO_OPTIMIZE", false},
        {m_headLineDistance, true, "IDS_DLG_GEO_LINEDIST", false},
        {m_headModuleHeight, true, "IDS_DLG_GEO_MODULHEIGHT", false},
        {m_labelReduction, true, "IDS_DLG_GEO_REDUCTION", false},
        {m_labelSymbolSize, false, "IDS_DLG_GEO_DIMENSION", true},
        {m_labelActualSize, false, nullptr, true},
        {m_labelEncoding, false, "IDS_DLG_GEO_ENCODING", true},
        {m_labelActualEncoding, false, nullptr, true},
        {m_labelErrorLevel, false, "IDS_DLG_GEO_ERRCORRECTION", true},
        {m_headDynamic, true, "IDS_DLG_GEO_DYN_CONTENT", false},
        {m_checkWrap, false, "IDS_DLG_GEO_WRAP", false},
        {m_checkClipping, false, "IDS_DLG_GEO_CLIPPING", false},
        {m_labelReduceTo, false, "IDS_DLG_GEO_REDUCE", false},
    };
    for (const Text& t : texts) {
        t.control->SetFont(t.bold ? bold : normal);
        t.control->SetLabel(t.key ? util_.GetText(t.key) : wxString());
        if (t.hide)
            t.control->Hide();
    }
    // The casts give the braced list a single element type. Without them the loop's type could not
    // be deduced from the different control classes.
    for (wxWindow* w : {static_cast<wxWindow*>(m_widthPercent), static_cast<wxWindow*>(m_widthLength),
                        static_cast<wxWindow*>(m_resolution), static_cast<wxWindow*>(m_labelDpi),
                        static_cast<wxWindow*>(m_lineDistance), static_cast<wxWindow*>(m_choiceHeight),
                        static_cast<wxWindow*>(m_height), static_cast<wxWindow*>(m_reduction),
                        static_cast<wxWindow*>(m_choiceSymbolSize),
                        static_cast<wxWindow*>(m_choiceEncoding),
                        static_cast<wxWindow*>(m_choiceErrorLevel), static_cast<wxWindow*>(m_reduceTo)})
        w->SetFont(normal);
    m_widthLength->SetDecimals(3);
    m_resolution->SetDecimals(1);
    m_resolution->SetRange(72, 9999);
    Fit();
    m_choiceSymbolSize->Hide();
    m_choiceEncoding->Hide();
    m_choiceErrorLevel->Clear();
    // The order matters: the position in this list, 0 for L up to 3 for H, is passed to
    // SetErrorLevel() and compared with GetErrorLevel() unchanged.
    for (const char* k : {"IDS_DLG_GEO_ERR_LEVEL_L", "IDS_DLG_GEO_ERR_LEVEL_M",
                          "IDS_DLG_GEO_ERR_LEVEL_Q", "IDS_DLG_GEO_ERR_LEVEL_H"})
        m_choiceErrorLevel->Append(util_.GetText(k));
    m_choiceErrorLevel->Hide();
    // The reduction factor is a fraction of 1.0, so the entries run from a twentieth of the size
    // up to the full size.
    m_reduceTo->reference = 1.0;
    m_reduceTo->SetRange(0.05, 1.0);
    // No entry below the standard width, whatever font GTK gives it.
    for (wxWindow* w : {static_cast<wxWindow*>(m_widthPercent), static_cast<wxWindow*>(m_widthLength),
                        static_cast<wxWindow*>(m_height), static_cast<wxWindow*>(m_resolution),
                        static_cast<wxWindow*>(m_lineDistance), static_cast<wxWindow*>(m_reduction)})
        w->SetMinSize(wxSize(std::max(50, w->GetMinSize().x), -1));

    const std::pair<wxWindow*, const char*> tips[] = {
        {m_choiceMagnification, "IDS_TT_GEO_MODULWIDTH"},
        {m_checkOptimise, "IDS_TT_GEO_OPTIMIZEWIDTH"},
        {m_headLineDistance, "IDS_TT_GEO_LINEDIST"},
        {m_lineDistance, "IDS_TT_GEO_LINEDIST"},
        {m_height, "IDS_TT_GEO_MODULHEIGHT"},
        {m_choiceHeight, "IDS_TT_GEO_MODULHEIGHT"},
        {m_labelReduction, "IDS_TT_GEO_REDUCTION"},
        {m_reduction, "IDS_TT_GEO_REDUCTION"},
        {m_labelSymbolSize, "IDS_TT_GEO_DIMENSION"},
        {m_labelActualSize, "IDS_TT_GEO_DIMENSIONACTUAL"},
        {m_labelEncoding, "IDS_TT_GEO_ENCODING"},
        {m_labelActualEncoding, "IDS_TT_GEO_ENCODINGACTUAL"},
        {m_labelErrorLevel, "IDS_TT_GEO_ERRCORRLEVEL"}};
    for (const auto& [w, key] : tips)
        util_.SetToolTip(w, key);
    // Choice and checkbox events are command events, which travel up from the control to its
    // parent, so binding on the page by id is enough.
    for (int id : {1029, 1035, 1038, 1039, 1040})
        Bind(wxEVT_CHOICE, &DlgBCGeometry::OnChoice, this, id);
    for (int id : {1042, 1041, 1032})
        Bind(wxEVT_CHECKBOX, &DlgBCGeometry::OnCheck, this, id);
    Fit();
}

DlgBCGeometry::~DlgBCGeometry() {
    DBG_TRACE(DBG::LEVEL_INFO, "DlgBCGeometry::~DlgBCGeometry", "DlgBCGeometry deleted");
}

// The code tells the receiver what changed: 20 module width, 21 rounding, 22 resolution, 23 line
// distance, 24 height, 25 reduction, 26 symbol size, 27 encoding, 28 error level, 29 clipping, 30
// reduction factor, 31 word wrap. A page without a notify target still changes the barcode but
// reports nothing.
void DlgBCGeometry::SendDataChanged(int code) {
    if (notify_)
        notify_->Event(L"BarcodeDataChanged", 0, 0, code);
}

// The page keeps the pointer and doesn't own it. Whoever destroys the barcode must first bind
// another one or null. With null the controls keep their last contents.
void DlgBCGeometry::SetBarcodeData(BarcodeData* data) {
    data_ = data;
    if (!data_)
        return;
    if (data_->IsText())
        updateFreeText();
    else
        updateBarcode();
}

// Writes the same width to both fields, which show it as a percentage and as a length. Callers
// must have made sure that data_ is set.
void DlgBCGeometry::showWidth() {
    m_widthPercent->SetValue(data_->GetModuleWidth());
    m_widthLength->SetValue(data_->GetModuleWidth());
}

// Picks the class by the ratio of the width to the nominal width, within 0.001 because computed
// widths rarely hit a factor exactly. With a nominal width of 0.8, a width of 0.88 gives 1.1 and
// selects SC3, while 0.9 gives 1.125 and selects the entry for other widths. Without a barcode the
// ratio is 0, which matches no class.
void DlgBCGeometry::SelectModuleWidthEntry(double width) {
    const double ratio = data_ ? width / data_->GetNominalModuleWidth() : 0;
    for (int i = 0; i < 10; ++i)
        if (std::fabs(kMagnification[i] - ratio) < 0.001) {
            // Setting a selection from code sends no choice event, so OnChoice() can call this
            // method without being entered again.
            m_choiceMagnification->SetStringSelection(kGeometryClasses[i]);
            return;
        }
    m_choiceMagnification->SetStringSelection(util_.GetText("IDS_DLG_GEO_MODULWIDTHOTHER"));
}

void DlgBCGeometry::UpdateModuleHeight() {
    if (data_)
        m_height->SetValue(data_->GetSymbolHeight());
}

// Switches the size and encoding rows together. The error level additionally needs a QR code, so
// on = true with qr = false leaves it hidden.
void DlgBCGeometry::show2DRows(bool on, bool qr) {
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelSymbolSize),
                        static_cast<wxWindow*>(m_choiceSymbolSize),
                        static_cast<wxWindow*>(m_labelActualSize),
                        static_cast<wxWindow*>(m_labelEncoding),
                        static_cast<wxWindow*>(m_choiceEncoding),
                        static_cast<wxWindow*>(m_labelActualEncoding)})
        w->Show(on);
    m_labelErrorLevel->Show(on && qr);
    m_choiceErrorLevel->Show(on && qr);
}

// Refills the page from the barcode. Ranges and the percentage reference are set before the
// values, so that these are not held against the limits of the barcode shown before.
void DlgBCGeometry::updateBarcode() {
    BarcodeData& d = *data_;
    const bool twoD = d.Is2D();
    const double width = d.GetModuleWidth();
    SelectModuleWidthEntry(width);
    m_widthPercent->SetRange(d.GetMinModuleWidth(), d.GetMaxModuleWidth());
    m_widthLength->SetRange(d.GetMinModuleWidth(), d.GetMaxModuleWidth());
    m_height->SetRange(kGeometryLeastHeight, kQVXNoValue);
    // The reduction may take or add at most half a module: a width of 0.8 allows -0.4 to 0.4.
    m_reduction->SetRange(-0.5 * width, 0.5 * width);
    m_lineDistance->SetRange(0, kQVXNoValue);
    // Must come before showWidth(), because the percentage shown is relative to this barcode's
    // nominal width.
    m_widthPercent->reference = d.GetNominalModuleWidth();
    showWidth();
    m_checkOptimise->SetValue(d.GetRoundToResolution());
    // The barcode reports its resolution in thousandths of the unit shown, so 600000 appears as
    // 600.0.
    m_resolution->SetValue(d.GetResolution() / 1000.0);
    m_resolution->Enable(d.GetRoundToResolution());

    m_labelReduction->Show(!twoD);
    m_reduction->Show(!twoD);
    if (!twoD)
        m_reduction->SetValue(d.GetReduction());

    const bool editable = d.CanChangeModuleWidth();
    // The magnification classes need a linear code that isn't binary, even where the width itself
    // may be changed. The two width fields below depend on the barcode's permission alone.
    m_choiceMagnification->Enable(editable && !d.IsBinaryCode() && !twoD);
    m_widthPercent->Enable(editable);
    m_widthLength->Enable(editable);

    m_headModuleHeight->Show(!twoD);
    m_height->Show(!twoD);
    m_choiceHeight->Show(!twoD);
    if (!twoD) {
        const bool heightEditable = d.CanChangeBarHeight();
        m_choiceHeight->Enable(heightEditable);
        m_height->Enable(heightEditable);
        m_choiceHeight->Clear();
        // The automatic entry exists just for codes that support it, so the custom entry is at
        // position 1 or 0. That is why the selection below takes the last entry instead of a fixed
        // index.
        if (d.HasAutoBarHeight())
            m_choiceHeight->Append(util_.GetText("IDS_DLG_AUTO"));
        m_choiceHeight->Append(util_.GetText("IDS_DLG_CUSTOM"));
        // A stored bar height of 0 means automatic. With both entries present, 0 selects position
        // 0 and a height of 20 selects position 1; with the custom entry alone, the result is
        // position 0 in either case.
        m_choiceHeight->SetSelection(d.HasAutoBarHeight() && d.GetBarHeight() == 0 ? 0
                                     : int(m_choiceHeight->GetCount()) - 1);
        m_height->SetValue(d.GetSymbolHeight());
    }

    m_lineDistance->Show(!twoD);
    m_headLineDistance->Show(!twoD);
    if (!twoD) {
        // A code without an adjustable gap gets an empty, disabled field instead of a number.
        // ChangeValue() clears it without sending a text event.
        const bool has = d.HasAdjustableBarGap();
        if (has)
            m_lineDistance->SetValue(d.GetBarGap());
        else
            m_lineDistance->ChangeValue(wxString());
        m_headLineDistance->Enable(has);
        m_lineDistance->Enable(has);
    }

    const int type = d.GetType();
    // kGeometryZentrik is two-dimensional too but gets none of these rows, so its lists aren't
    // filled.
    const bool rows = twoD && type != kGeometryZentrik;
    show2DRows(rows, type == kGeometryQR);
    if (rows) {
        m_choiceSymbolSize->Clear();
        m_choiceEncoding->Clear();
        // The automatic entry goes in first and takes position 0. A list position then equals the
        // barcode's own number, where 0 means automatic, and needs no conversion in either
        // direction.
        m_choiceSymbolSize->Append(util_.GetText("IDS_DLG_AUTO"));
        m_choiceEncoding->Append(util_.GetText("IDS_DLG_AUTO"));
        if (type == kGeometryDMatrix) {
            for (int i = 1; i <= 30; ++i)
                m_choiceSymbolSize->Append(DMatrixSizeName(i));
            for (const char* e : kGeometryDMatrixEncodings)
                m_choiceEncoding->Append(e);
            // The lists must be filled by now: this selection and the one made in
            // UpdateDMatrixHelpText() refer to entries that Clear() removed above.
            m_choiceSymbolSize->SetSelection(static_cast<BarcodeDataDMatrix&>(d).GetDimension());
            UpdateDMatrixHelpText();
        } else if (type == kGeometryQR) {
            for (int v = 1; v <= 40; ++v)
                m_choiceSymbolSize->Append(geometryQRName(v));
            for (const char* k : kGeometryQREncodings)
                m_choiceEncoding->Append(util_.GetText(k));
            m_choiceSymbolSize->SetSelection(static_cast<BarcodeDataQR&>(d).GetVersion());
            UpdateQRHelpText();
        }
    }
    const char* tip = twoD ? "IDS_TT_GEO_DMATRIXMODULWIDTH" : "IDS_TT_GEO_MODULWIDTH";
    for (wxWindow* w : {static_cast<wxWindow*>(m_headModuleWidth),
                        static_cast<wxWindow*>(m_widthPercent), static_cast<wxWindow*>(m_widthLength)})
        util_.SetToolTip(w, tip);
    Layout();
}

void DlgBCGeometry::updateFreeText() {
    // Both conditions keep the rebuild from running again, as a second pass would insert another
    // spacer at the top.
    if (!freeTextLayout_ && m_headModuleWidth->IsShown()) {
        // Once: a free text has no modules, so their rows give way to its own options. The
        // page takes the size those rows need; the frame reckons its least size from the text
        // and barcode panels both, so neither needs to borrow the other's.
        wxSizer* grid = m_headModuleWidth->GetContainingSizer();
        // The sizers are looked up through the controls they hold, because the rows have to be
        // hidden as whole groups in the sizer around them.
        wxSizer* parent = grid ? DialogWxBasic::FindParentSizer(grid, GetSizer()) : nullptr;
        if (parent) {
            parent->Hide(grid);
            if (wxSizer* reduction = m_labelReduction->GetContainingSizer())
                parent->Hide(reduction);
            if (wxSizer* rows = m_labelSymbolSize->GetContainingSizer())
                parent->Hide(rows);
            parent->Hide(m_line);
            // Puts a spacer 5 pixels high at the top, where the hidden rows were.
            parent->Insert(0, 0, 5, 0, wxEXPAND, 5);
        }
        freeTextLayout_ = true;
        Layout();
    }
    m_checkWrap->SetValue(data_->GetWordWrap());
    m_checkClipping->SetValue(data_->GetClippingAllowed());
    m_reduceTo->SetValue(data_->GetAutoReduceFactor());
}

// Can be called repeatedly: once the heading is hidden, it returns at once. If no enclosing sizer
// is found, just the heading goes and the group's other controls stay.
void DlgBCGeometry::HideDynamicContent() {
    if (!m_headDynamic->IsShown())
        return;
    wxSizer* group = m_headDynamic->GetContainingSizer();
    wxSizer* parent = group ? DialogWxBasic::FindParentSizer(group, GetSizer()) : nullptr;
    if (parent)
        parent->Hide(group);
    else
        m_headDynamic->Hide();
    Layout();
}

// Refreshes what the encoder made of the data: the size and encoding used beside the ones chosen.
// It is public and may be called with another kind of barcode bound, so it checks the type before
// the cast.
void DlgBCGeometry::UpdateDMatrixHelpText() {
    DBG_TRACE_SCOPE("DlgBCGeometry::UpdateDMatrixHelpText");
    if (!data_ || data_->GetType() != kGeometryDMatrix)
        return;
    auto& dm = static_cast<BarcodeDataDMatrix&>(*data_);
    const int chosen = dm.GetDimension();
    if (chosen == 0)
        util_.SetToolTip(m_choiceSymbolSize, "IDS_TT_GEO_DIMENSIONAUTO");
    else
        m_choiceSymbolSize->SetToolTip(wxString());
    // The chosen size is what the user asked for and the index is what the symbol has. With 5
    // chosen and 8 used the label turns red; with the automatic choice, 0, it keeps the normal
    // colour, since no size was asked for.
    const int actual = dm.GetSymbol().GetIndex();
    m_labelActualSize->SetLabel(DMatrixSizeName(actual));
    // The data did not fit the size chosen: the larger one used shows in red.
    m_labelActualSize->SetForegroundColour(chosen != 0 && chosen < actual
                                               ? wxColour(255, 0, 0)
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const int encoding = dm.GetEncodation();
    m_choiceEncoding->SetSelection(encoding);
    util_.SetToolTip(m_choiceEncoding,
                     encoding >= 0 && encoding <= 4 ? kGeometryDMatrixTips[encoding] : "");
    // The encoding used counts from 1, so 2 shows "Base256". A value outside 1 to 4 has no name
    // and shows question marks.
    const int used = dm.GetUsedEncodation();
    m_labelActualEncoding->SetLabel(used >= 1 && used <= 4 ? kGeometryDMatrixEncodings[used - 1]
                                                          : "???");
    Layout();
}

// The QR counterpart of UpdateDMatrixHelpText(), which also sets the error level list.
void DlgBCGeometry::UpdateQRHelpText() {
    DBG_TRACE_SCOPE("DlgBCGeometry::UpdateQRHelpText");
    if (!data_ || data_->GetType() != kGeometryQR)
        return;
    auto& qr = static_cast<BarcodeDataQR&>(*data_);
    const int chosen = qr.GetVersion();
    if (chosen == 0)
        util_.SetToolTip(m_choiceSymbolSize, "IDS_TT_GEO_DIMENSIONAUTO");
    else
        m_choiceSymbolSize->SetToolTip(wxString());
    const int actual = qr.GetUsedVersion();
    m_labelActualSize->SetLabel(geometryQRName(actual));
    // Version 2 chosen but 4 used shows in red. The normal colour is set explicitly, because a
    // label once red would otherwise stay so.
    m_labelActualSize->SetForegroundColour(chosen != 0 && chosen < actual
                                               ? wxColour(255, 0, 0)
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const int encoding = qr.GetEncoding();
    m_choiceEncoding->SetSelection(encoding);
    util_.SetToolTip(m_choiceEncoding, encoding >= 0 && encoding <= 4 ? kGeometryQRTips[encoding] : "");
    const int used = qr.GetUsedEncoding();
    m_labelActualEncoding->SetLabel(used >= 1 && used <= 4 ? util_.GetText(kGeometryQREncodings[used - 1])
                                                          : util_.GetText(""));
    m_choiceErrorLevel->SetSelection(qr.GetErrorLevel());
    Layout();
}

void DlgBCGeometry::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgBCGeometry::OnChoice");
    // Lets other handlers see the event too, even when no barcode is bound.
    event.Skip();
    if (!data_)
        return;
    const double width = data_->GetModuleWidth();
    switch (event.GetId()) {
    case 1029: {
        const wxString chosen = m_choiceMagnification->GetStringSelection();
        // Starts from the present width, so picking the entry for other widths keeps it.
        // SelectModuleWidthEntry() then puts the list back on a class if that width still matches
        // one.
        double w = width;
        for (int i = 0; i < 10; ++i)
            if (chosen == kGeometryClasses[i])
                w = data_->GetNominalModuleWidth() * kMagnification[i];
        data_->SetModuleWidth(w);
        // Shown from the barcode and not from w, so that the fields agree with what it actually
        // holds.
        showWidth();
        SelectModuleWidthEntry(data_->GetModuleWidth());
        UpdateModuleHeight();
        SendDataChanged(20);
        break;
    }
    case 1035:
        if (m_choiceHeight->GetStringSelection() == util_.GetText("IDS_DLG_AUTO")) {
            data_->SetBarHeight(0.0);
            m_height->SetValue(data_->GetSymbolHeight());
        } else {
            // Changing to custom freezes the height now in effect: an automatic height that comes
            // to 25 is stored as 25. The symbol keeps its height, and the stored value, no longer
            // 0, marks it as custom.
            data_->SetBarHeight(data_->GetSymbolHeight());
        }
        SendDataChanged(24);
        break;
    case 1038:
    case 1039: {
        // Position 0 is the automatic entry, so the position is passed on as the size, version or
        // encoding without conversion.
        const int n = event.GetId() == 1038 ? m_choiceSymbolSize->GetSelection()
                                            : m_choiceEncoding->GetSelection();
        if (data_->GetType() == kGeometryDMatrix) {
            auto& dm = static_cast<BarcodeDataDMatrix&>(*data_);
            if (event.GetId() == 1038)
                dm.SetDimension(n);
            else
                dm.SetEncodation(n);
            // Called after the setter, so that the labels and the red mark reflect the new choice.
            UpdateDMatrixHelpText();
        } else if (data_->GetType() == kGeometryQR) {
            auto& qr = static_cast<BarcodeDataQR&>(*data_);
            if (event.GetId() == 1038)
                qr.SetVersion(n);
            else
                qr.SetEncoding(n);
            UpdateQRHelpText();
        }
        SendDataChanged(event.GetId() == 1038 ? 26 : 27);
        break;
    }
    case 1040:
        if (data_->GetType() == kGeometryQR) {
            static_cast<BarcodeDataQR&>(*data_).SetErrorLevel(m_choiceErrorLevel->GetSelection());
            UpdateQRHelpText();
        }
        SendDataChanged(28);
        break;
    default:
        break;
    }
}

void DlgBCGeometry::OnCheck(wxCommandEvent& event) {
    event.Skip();
    if (!data_)
        return;
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case 1032:
        data_->SetRoundToResolution(on);
        // Follows the barcode's answer and not the checkbox, so the field is open just when
        // rounding is in effect.
        m_resolution->Enable(data_->GetRoundToResolution());
        // Rounding can alter the effective width, so both width fields and the class are read
        // again.
        showWidth();
        SelectModuleWidthEntry(data_->GetModuleWidth());
        SendDataChanged(21);
        break;
    case 1041:
        data_->SetWordWrap(on);
        SendDataChanged(31);
        break;
    case 1042:
        data_->SetClippingAllowed(on);
        SendDataChanged(29);
        break;
    default:
        break;
    }
}

// Works in two steps: the first switch reads the field, the second applies the value. The check
// between them covers all fields at once, so an entry without a usable value leaves the barcode
// unchanged and sends nothing.
void DlgBCGeometry::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgBCGeometry::OnTextEvent");
    event.Skip();
    if (!data_)
        return;
    const int id = event.GetId();
    double v = kQVXNoValue;
    switch (id) {
    case 1030:
        v = m_widthPercent->GetValue();
        break;
    case 1031:
        v = m_widthLength->GetValue();
        break;
    case 1033:
        v = m_resolution->GetValue();
        break;
    case 1034:
        v = m_lineDistance->GetValue();
        break;
    case 1036:
        v = m_height->GetValue();
        break;
    case 1037:
        v = m_reduction->GetValue();
        break;
    case 1043:
        v = m_reduceTo->GetValue();
        break;
    default:
        return;
    }
    if (v == kQVXNoValue)
        return;
    switch (id) {
    // The percentage and length fields hold the same module width, so either one updates both,
    // along with the magnification class and the height.
    case 1030:
    case 1031:
        data_->SetModuleWidth(v);
        showWidth();
        SelectModuleWidthEntry(data_->GetModuleWidth());
        UpdateModuleHeight();
        SendDataChanged(20);
        break;
    case 1033:
        data_->SetResolution(v);
        m_resolution->SetValue(data_->GetResolution() / 1000.0);
        // The width can depend on the resolution when rounding is on, so it is shown again
        // although the user didn't edit it.
        showWidth();
        SelectModuleWidthEntry(data_->GetModuleWidth());
        SendDataChanged(22);
        break;
    case 1034:
        data_->SetBarGap(v);
        m_lineDistance->SetValue(data_->GetBarGap());
        SendDataChanged(23);
        break;
    case 1036:
        // A height taken from the field is a custom one, so the list leaves the automatic entry to
        // match the explicit height stored next.
        m_choiceHeight->SetStringSelection(util_.GetText("IDS_DLG_CUSTOM"));
        data_->SetBarHeight(v);
        m_height->SetValue(data_->GetSymbolHeight());
        SendDataChanged(24);
        break;
    case 1037:
        data_->SetReduction(v);
        SendDataChanged(25);
        break;
    case 1043:
        data_->SetAutoReduceFactor(v);
        SendDataChanged(30);
        break;
    default:
        break;
    }
}
