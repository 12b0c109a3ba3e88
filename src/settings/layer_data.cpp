// LayerData: construction, settings keys, binding to a document and the current page, unit and
// reference-point conversions and the polygon editor's position reports.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/layers/pdf_page.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/polygon_editor.h"

namespace {

constexpr const char* kTrappedPageWarning = "IDS_TRAP_PAGE_EDIT_TRAPPED";
// Given to PageEditHistory by LoadPage, so the depth applies to each parsed page and starts afresh
// with it.
constexpr int kObjUndoDepth = 10;

// Points per unit of the length-unit codes; other codes are points.
double layerDataUnitFactor(int unit) {
    // Code 0 gives 72 / 25.4, so 10 mm become 28.346 points. FromPoints holds the reciprocals as
    // literals, so a changed or added code has to be entered in both places.
    switch (unit) {
    case 0:
        return 72.0 / 25.4;
    case 1:
        return 72.0 / 2.54;
    case 3:
        return 72.0;
    case 4:
        return 72.0 / 25400.0;
    default:
        return 1.0;
    }
}

// The member keeps its value unless the key is read, so callers put the default in beforehand. The
// number is taken as stored; pageBoxOf and ReferencePoint bring odd values into range when they
// use them.
bool layerDataReadInt(ConfigFile* settings, const char* key, int& member) {
    int32_t v = 0;
    if (!settings || settings->GetLong(key, v) != ConfigFile::kOk)
        return false;
    member = v;
    return true;
}

// A stored value that is not finite counts as missing, and the caller's default stays.
bool layerDataReadReal(const char* key, double& value) {
    ConfigFile* settings = GlobalSettings();
    double v = 0;
    if (!settings || settings->GetDouble(key, v) != ConfigFile::kOk || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Stored as text with four decimals, so 0.33333 comes back as 0.3333.
void layerDataWriteReal(const char* key, double value) {
    ConfigFile* settings = GlobalSettings();
    if (settings)
        settings->SetString(key, formatC("%.4lf", value).c_str());
}

// Up to n numbers of a colour key; false when the key is missing.
bool layerDataReadColor(ConfigFile* settings, const char* key, int n, double* values) {
    const char* text = nullptr;
    if (!settings || settings->GetString(key, &text) != ConfigFile::kOk || !text)
        return false;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        const double v = strtodC(p, &end);
        // The first text that is no number ends the reading and the remaining values keep what the
        // caller preset: "0.2 0.5" read over 1 0 1 0 gives 0.2 0.5 1 0. The answer is still true,
        // since the key exists.
        if (end == p)
            break;
        // A value that is not finite is skipped but uses up its place, so the numbers after it
        // stay with their own components.
        if (std::isfinite(v))
            values[i] = v;
        p = end;
    }
    return true;
}

} // namespace

// Handed to PageEditHistory as a callback. It answers false for a PostScript form and for one that
// getReplacer finds a replacer for, true for other forms.
bool LayerData::MarkTest(ASInt32 /*value*/, CosObj form) {
    PDFXObject x(ASAtomNull, form);
    if (x.isPostScript())
        return false;
    return !x.getReplacer(nullptr, 0);
}

// Defaults come first because LoadSettings changes only what the settings file holds.
LayerData::LayerData() : editSpace_(PDFCSpace::kDeviceGray) {
    SetDefaults();
    LoadSettings();
}

// Takes over settings and the summary, but not the tool, the edit history, the selection or the
// shading stops: first_ and clipTarget_ point to layers of the other object's own parse.
LayerData::LayerData(const LayerData& other)
    : DialogData(other), GraphicHandler(), editSpace_(PDFCSpace::kDeviceGray) {
    SetDefaults();
    CopySettings(other);
}

// The clipboard document is a plain handle that no smart pointer releases, so it is closed
// explicitly. The history was built on the raw tool pointer and therefore goes before the tool.
LayerData::~LayerData() {
    closeClipboard();
    edit_.reset();
    tool_.reset();
    inks_.reset();
    spaces_.clear();
    editor_.reset();
}

void LayerData::SetDefaults() {
    tool_.reset();
    inks_.reset();
    spaces_.clear();
    edit_.reset();
    pageBox_ = 1;
    // Index 6 is column 0, row 2 in ReferencePoint: the lower left corner.
    objectPoint_ = 6;
    pagePoint_ = 6;
    clearSelectionState();
    clipTarget_ = nullptr;
    editor_.reset();
    firstSize_ = 0;
    evenOdd_ = 0;
    fillOn_ = false;
    strokeOn_ = false;
    // The edit colour starts as CMYK 1 0 1 0 in 16.16 values, the same numbers LoadSettings
    // presets for a short colour text.
    editSpace_.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    std::fill(std::begin(editValues_), std::end(editValues_), 0);
    editValues_[0] = fixedOne;
    editValues_[2] = fixedOne;
    stops_.reset();
    stopCapacity_ = 0;
    stopCount_ = 0;
}

// Clears only the record kept here; the selected flags of the layers themselves are not touched.
void LayerData::clearSelectionState() {
    selected_ = 0;
    first_ = nullptr;
    std::fill(std::begin(box_), std::end(box_), 0);
}

void LayerData::CopySettings(const LayerData& other) {
    pageBox_ = other.pageBox_;
    objectPoint_ = other.objectPoint_;
    pagePoint_ = other.pagePoint_;
    summary_ = other.summary_;
    masks_ = other.masks_;
    firstSize_ = other.firstSize_;
    evenOdd_ = other.evenOdd_;
    fillOn_ = other.fillOn_;
    strokeOn_ = other.strokeOn_;
    editSpace_.CopyFrom(other.editSpace_);
    std::copy(std::begin(other.editValues_), std::end(other.editValues_), editValues_);
}

void LayerData::LoadSettings() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    int unit = lengthUnit_;
    if (layerDataReadInt(settings, kObjLenUnitKey, unit))
        lengthUnit_ = unit;
    layerDataReadInt(settings, kObjPageBoxKey, pageBox_);
    layerDataReadInt(settings, kObjObjLocaKey, objectPoint_);
    layerDataReadInt(settings, kObjPageLocaKey, pagePoint_);
    // One array serves all three keys, and values missing from the text fall back to these.
    double values[4] = {1, 0, 1, 0};
    int family = -1;
    if (layerDataReadColor(settings, kObjCols4Key, 4, values))
        family = 0;
    else if (layerDataReadColor(settings, kObjCols3Key, 3, values))
        family = 1;
    else if (layerDataReadColor(settings, kObjCols1Key, 1, values))
        family = 2;
    // Families 0, 1 and 2 are CMYK, RGB and gray, matching the keys with four, three and one
    // numbers. Without a colour key the edit colour stays as it was.
    if (family >= 0)
        SetColorByKind(2, family, nullptr, values);
}

void LayerData::SaveSettings() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    settings->SetLong(kObjLenUnitKey, lengthUnit_);
    settings->SetLong(kObjPageBoxKey, pageBox_);
    settings->SetLong(kObjObjLocaKey, objectPoint_);
    settings->SetLong(kObjPageLocaKey, pagePoint_);
    // All three keys go before one is written, because LoadSettings takes the first it finds in
    // the order four, three, one. A CMYK key left behind would win over a newly saved gray.
    settings->Remove(kObjCols4Key);
    settings->Remove(kObjCols3Key);
    settings->Remove(kObjCols1Key);
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = LayerFixedValue(editValues_[i]);
    // A space of another family writes no colour key; DetachDocument therefore switches to one of
    // these three before it saves.
    if (editSpace_.isCMYK())
        settings->SetString(kObjCols4Key,
                            formatC("%.3lf %.3lf %.3lf %.3lf", v[0], v[1], v[2], v[3]).c_str());
    else if (editSpace_.isRGB())
        settings->SetString(kObjCols3Key, formatC("%.3lf %.3lf %.3lf", v[0], v[1], v[2]).c_str());
    else if (editSpace_.isGray())
        settings->SetString(kObjCols1Key, formatC("%.3lf", v[0]).c_str());
}

// The file holds millimetres whatever the length unit is. The default 5 becomes 14.173 points and,
// with centimetres chosen, is returned as 0.5.
double LayerData::GetCornerRadius() const {
    double mm = 5;
    layerDataReadReal(kRtRdAbsKey, mm);
    return FromPoints(mm * 72.0 / 25.4);
}

double LayerData::GetCornerRatio() const {
    double r = 0.1;
    layerDataReadReal(kRtRdRelKey, r);
    return r;
}

int LayerData::GetCornerMode() const {
    int mode = 0;
    layerDataReadInt(GlobalSettings(), kRtRdTypKey, mode);
    return mode;
}

// The inverse of GetCornerRadius: from the current length unit through points to millimetres. A
// value that is not finite leaves the stored one alone.
void LayerData::SetCornerRadius(double value) {
    if (!std::isfinite(value))
        return;
    layerDataWriteReal(kRtRdAbsKey, ToPoints(value) * 25.4 / 72.0);
}

void LayerData::SetCornerRatio(double value) {
    if (!std::isfinite(value))
        return;
    // A ratio of 0.8 is stored as 0.5, one of 0 as 0.01.
    layerDataWriteReal(kRtRdRelKey, std::clamp(value, 0.01, 0.5));
}

void LayerData::SetCornerMode(int mode) {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    // Mode 0 is what GetCornerMode answers without the key, so it is stored by removing the key.
    if (mode == 0)
        settings->Remove(kRtRdTypKey);
    else
        settings->SetLong(kRtRdTypKey, mode);
}

double LayerData::ToPoints(double value) const {
    return value * layerDataUnitFactor(lengthUnit_);
}

// The reciprocals of layerDataUnitFactor: 72 points give 25.4 with code 0 and 1 with code 3.
double LayerData::FromPoints(double value) const {
    switch (lengthUnit_) {
    case 0:
        return value * 0.35277777777777775;
    case 1:
        return value * 0.035277777777777776;
    case 3:
        return value / 72.0;
    case 4:
        return value * 352.77777777777777;
    default:
        return value;
    }
}

void LayerData::ReferencePoint(const double rect[4], int r, double& x, double& y) {
    // The remainder of a negative number is negative in C++, so 3 is added and the remainder taken
    // again; -1 gives column 2.
    const int column = ((r % 3) + 3) % 3;
    // Rows count from the top while y grows upwards, so row 0 takes rect[3]. For the rectangle 0 0
    // 100 200, point 5 is column 2, row 1: x 100, y 100. Point 9 is clamped to row 2 and equals
    // point 6.
    const int row = std::clamp(r / 3, 0, 2);
    x = column == 0 ? rect[0] : column == 1 ? (rect[0] + rect[2]) / 2 : rect[2];
    y = row == 0 ? rect[3] : row == 1 ? (rect[1] + rect[3]) / 2 : rect[1];
}

bool LayerData::GetReferenceBox(double box[4]) {
    if (!pageBoxOf(pageBox_, box))
        return false;
    // The box is input and output at once, so PageTransformBox has to keep working in place.
    toDisplay(box, box);
    return true;
}

void LayerData::displayMatrix(double m[6]) const {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    if (edit_)
        edit_->displayMatrix(m);
    else
        std::copy(identity, identity + 6, m);
}

void LayerData::toDisplay(const double in[4], double out[4]) const {
    double m[6];
    displayMatrix(m);
    PageTransformBox(m, in, out);
}

bool LayerData::beginChange() {
    if (!edit_ || !page())
        return false;
    // The addresses of both pointers are handed over so that they can follow into a new parse.
    // Layer pointers fetched before this call may be stale after it.
    if (!edit_->prepareChange({&first_, &clipTarget_})) {
        if (context_)
            ShowMessages({});
        return false;
    }
    // The panel's edits of the summary stay; what belongs to the parse follows the new one:
    // the selection's box, the first object's matrix and font.
    SelectionSummary s;
    Summarise(s);
    selected_ = s.visited;
    // A first object that is no longer selected is given up, and the summary's reference object
    // takes its place while something is selected.
    if (first_ && !first_->selected)
        first_ = nullptr;
    if (!first_ && selected_ > 0)
        first_ = s.reference;
    if (s.hasBox)
        std::copy(s.box, s.box + 4, box_);
    else
        std::fill(box_, box_ + 4, 0);
    PDFGState fresh;
    if (first_)
        first_->getGraphicsState(fresh);
    else
        fresh = s.common;
    std::copy(fresh.matrix, fresh.matrix + 6, summary_.matrix);
    summary_.text.font = fresh.text.font;
    return true;
}

bool LayerData::pageBoxOf(int kind, double box[4]) {
    if (!tool_)
        return false;
    // The tool falls back to the CropBox and the MediaBox and fills the box either way.
    tool_->getPageBox(GetCurrentPage(), GetPageBoxName(std::clamp(kind, 0, 4)), box);
    // Only a box without width or height is refused, and it has been filled in even then, so
    // callers go by the answer and not by the contents.
    return box[2] != box[0] && box[3] != box[1];
}

bool LayerData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    const bool attached = DialogData::AttachDocument(context, documentView);
    setDisableView(attached ? 1 : 0);
    // The tool is made once per binding; a further attach while it exists keeps the tool, the
    // parsed page and the selection.
    if (attached && !tool_ && doc_) {
        AnyInfo* info = context_ ? context_->info() : nullptr;
        PDDoc pd = AVDocGetPDDoc(doc_);
        if (pd)
            tool_ = std::make_unique<PDFToolX>(pd, FilePath(DBG::tempFolder().c_str()), info,
                                               ToolEnvironment::Get()->HostFolder());
        if (tool_) {
            // A low-resolution view stays until the first change (PageEditHistory::prepareChange).
            const int current = GetCurrentPage();
            InitPageRange(GetNumPages());
            SetPageRangeMode(0);
            // The page number was read before the range was set up and is put back here, so that
            // LoadPage parses the page that was current.
            pageRange().setCurrent(current);
            LoadPage();
        }
    }
    if (context_)
        ShowMessages({});
    // A trapped page only brings a warning; the document stays attached and the answer is
    // unchanged.
    if (attached && tool_ && tool_->isPageTrapped(GetCurrentPage()) && context_ && context_->info())
        context_->info()->addMessage(kInfoWarning, AnyInfo::kCodeKeyText, kTrappedPageWarning,
                                     kInfoMergeEqual);
    return attached;
}

void LayerData::DetachDocument() {
    // Any space other than RGB and gray becomes CMYK, so that SaveSettings has a key for the edit
    // colour.
    const int family = editSpace_.isRGB() ? 1 : editSpace_.isGray() ? 2 : 0;
    SetColorByKind(2, family, nullptr, nullptr);
    SaveSettings();
    // The polygon edit is cancelled while the history and the tool still exist; both are released
    // further down.
    EndPolygonEdit(EditEnd::Cancelled);
    first_ = nullptr;
    clipTarget_ = nullptr;
    selected_ = 0;
    edit_.reset();
    tool_.reset();
    inks_.reset();
    spaces_.clear();
    if (context_)
        ShowMessages({});
    DialogData::DetachDocument();
}

PDFTool* LayerData::GetPDFTool() const {
    return tool_.get();
}

PDFPage* LayerData::page() const {
    return edit_ ? edit_->pageModel() : nullptr;
}

PDFLayerList* LayerData::layerList() const {
    PDFPage* p = page();
    return p ? p->layers() : nullptr;
}

// Checked before work on layers: a tool without a parsed page does not suffice.
bool LayerData::ready() const {
    return tool_ && page() && layerList();
}

void LayerData::LoadPage() {
    if (!tool_)
        return;
    BuildColorLists();
    summary_.reset();
    masks_ = SummaryMasks();
    fillOn_ = false;
    strokeOn_ = false;
    // Both layer pointers belong to the old parse and must be cleared before it is released below;
    // a loaded page starts with nothing selected.
    first_ = nullptr;
    selected_ = 0;
    clipTarget_ = nullptr;
    const int n = GetCurrentPage();
    // A fresh parse of the page: undo states of another page, or of contents changed from
    // outside, must not be swapped in later.
    edit_.reset();
    // The page is parsed as it stands; a turned one is turned upright at its first change.
    edit_ = std::make_unique<PageEditHistory>(tool_.get(), n, kObjUndoDepth, LayerData::MarkTest, 0,
                                              PageEditHistory::Clips::RedundantDropped);
}

bool LayerData::SetCurrentPage(int n) {
    // Done before the page changes, so a running polygon edit ends even when the page then turns
    // out to stay the same.
    EndPolygonEdit(EditEnd::Cancelled);
    const bool changed = DialogData::SetCurrentPage(n);
    if (changed && tool_) {
        if (context_)
            context_->ClearMessageList();
        LoadPage();
        if (context_)
            ShowMessages({});
    }
    return changed;
}

void LayerData::SetLengthUnit(int code) {
    DialogData::SetLengthUnit(code);
    // The reported position depends on the unit, so a running editor sends it again; the page box
    // and the page reference point are handled alike.
    if (editor_)
        editor_->ReportCoordinates();
}

void LayerData::SetPageBox(int kind) {
    pageBox_ = kind;
    if (editor_)
        editor_->ReportCoordinates();
}

void LayerData::SetPageRefPoint(int index) {
    pagePoint_ = index;
    if (editor_)
        editor_->ReportCoordinates();
}

// ReportPosition does not use the object's reference point, so no new report is needed.
void LayerData::SetObjectRefPoint(int index) {
    objectPoint_ = index;
}

bool LayerData::CanEditGeometry() const {
    return ready() && selected_ > 0 && first_ != nullptr;
}

void LayerData::ReportPosition(double x, double y, int validX, int validY) {
    if (!callback || !tool_)
        return;
    double box[4];
    if (!GetReferenceBox(box))
        return;
    double px = 0, py = 0, m[6];
    // The reference point is already in upright-page space, so it is subtracted only after the
    // position has gone through the display matrix.
    ReferencePoint(box, pagePoint_, px, py);
    displayMatrix(m);
    const double qx = x * kPointsPerMicron, qy = y * kPointsPerMicron;
    // The conversion to the length unit comes last. On an upright page with the reference point at
    // 0, 0, an x of 10000 micrometres is 28.346 points and is reported as 10 in millimetres.
    const double ux = FromPoints(m[0] * qx + m[2] * qy + m[4] - px);
    const double uy = FromPoints(m[1] * qx + m[3] * qy + m[5] - py);
    callback(ux, uy, validX, validY, callbackData);
}
