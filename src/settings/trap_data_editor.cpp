// The trapping tool's trap editor: opening the current page for editing, the preview and the
// highlight of the selected traps, selection in the page view, the edits with one-step undo and
// the outline editing with the polygon editor.
#include "settings/trap_data.h"

#include <algorithm>
#include <cmath>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "toolui/tool_run_context.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/polygon_editor.h"
#include "view/trap_ui_handler.h"

namespace {

constexpr double kTrapEdMicronsPerPoint = 25400.0 / 72.0;

// A colour component 0..1 as 16.16 fixed point, within +-32767.
ASFixed trapEdFixed(double v) {
    // The clamp comes before the scaling so that the result fits 32 bits: 32767 * 65536 is
    // 2147418112, just under the limit. A component of 0.5 becomes 32768.
    return static_cast<ASFixed>(std::lround(std::clamp(v, -32767.0, 32767.0) * 65536.0));
}

} // namespace

// The array keeps three colours of three components in slots 0 to 8, in ten-thousandths, and the
// index of the current one in slot 9; index 1 reads slots 3 to 5. While either of the first two
// switches is on, each component is mirrored: a stored 2500 at scale 1 gives 0.75 instead of 0.25.
void TrapData::GetHighlightColour(double out[3], double scale) const {
    const int index = std::clamp<int>(highlight[9], 0, 2);
    const bool inverted = editorSwitches[0] || editorSwitches[1];
    for (int i = 0; i < 3; ++i) {
        const double v = highlight[index * 3 + i] / 10000.0 * scale;
        out[i] = inverted ? scale - v : v;
    }
}

void TrapData::eraseHighlight() {
    if (editor_ && editor_->IsHighlighted())
        editor_->RemoveHighlight(pageView(), ViewRedraw::Now);
}

// The conditions are tested here, so callers may ask for the highlight without looking at the
// switch or the page view first.
void TrapData::drawHighlight() {
    if (!editor_ || !editorSwitches[2] || !pageView())
        return;
    double rgb[3];
    GetHighlightColour(rgb, 1.0);
    editor_->HighlightTraps(pageView(), rgb[0], rgb[1], rgb[2], highlightMode);
}

// Selection methods change the selection first and call this last; the old marks are taken off
// before the new ones are drawn. With the highlight switched off nothing is touched.
void TrapData::refreshHighlight() {
    if (editorSwitches[2]) {
        eraseHighlight();
        drawHighlight();
    }
}

// Asks for a preview with its options left at their defaults. Edits and history steps do this
// before they change the traps and must call UpdatePreview afterwards to bring the wanted preview
// back.
void TrapData::previewOff() {
    if (!tool_ || !workingColors_ || !setParams_)
        return;
    const double rgb[3] = {0, 0, 0};
    tool_->showTrapPreview(workingColors_.get(), setParams_.get(), {.rgb = rgb, .notify = true});
}

// Fails when an editor is already open, so a caller that only needs one must test editor_ first,
// as StartOutlineEditor does. On failure editor_ stays empty.
bool TrapData::StartTrapEditor() {
    if (!tool_ || editor_ || !workingColors_ || !setParams_) {
        ShowMessages({});
        return false;
    }
    if (context_)
        context_->ClearMessageList();
    const int page = std::max(range_.current(), 0);
    // Colours are matched before the edit begins. A refused check only skips the matching and
    // shows its messages; the result of the matching does not stop the editor from opening.
    if (CheckRun(nullptr))
        ColorMatchPages(tool_.get(), page, page);
    else
        ShowMessages({.clearList = true});
    bool ok = tool_->beginTrapEdit(this, workingColors_.get(), setParams_.get(), page,
                                   PDFTrap::FontCheck::Checked);
    if (ok && tool_->pageModel()) {
        editor_ = std::make_unique<TrapUIHandler>(tool_->pageModel(), *workingColors_);
        editor_->skipOption = editorSwitches[4] != 0;
        editor_->pageView = pageView();
    } else {
        ok = false;
    }
    const size_t inks = static_cast<size_t>(workingColors_->count());
    // The arrays get one slot for each ink, with -1 as tint and 0 as flag until DescribeSelection
    // fills them.
    for (int i = 0; i < 3; ++i) {
        selectionTints_[i].assign(inks, -1);
        selectionFlags_[i].assign(inks, 0);
    }
    if (ok) {
        if (editorSwitches[0])
            UpdatePreview({.switchChanged = true, .force = true});
        else if (editorSwitches[1] || editorSwitches[2] || editorSwitches[3] || editorSwitches[4])
            UpdatePreview({.switchChanged = editorSwitches[1] || editorSwitches[2], .force = true});
    }
    ShowMessages({});
    return ok;
}

// Closing without an open editor counts as success. The order matters: the outline editor works on
// the trap editor and goes first, and the highlight is removed while the object that drew it still
// exists.
bool TrapData::StopTrapEditor(EditorSwitches switches) {
    if (!editor_) {
        ShowMessages({});
        return true;
    }
    StopOutlineEditor(EditEnd::Cancelled);
    // The page view may show another page by now: the highlight is then dropped unredrawn.
    const bool onPage = pageView() && AVPageViewGetPageNum(pageView()) == range_.current();
    if (editor_->IsHighlighted())
        editor_->RemoveHighlight(pageView(), onPage ? ViewRedraw::Now : ViewRedraw::Later);
    editor_.reset();
    // This pointer was taken from the editor's description, so it must not outlive the editor.
    previewLayer_ = nullptr;
    const bool wasPreviewed = tool_ && tool_->isPreviewShown();
    // The preview is taken down while the tool's trap edit is still open, before endTrapEdit
    // closes it.
    if (wasPreviewed)
        previewOff();
    if (tool_)
        tool_->endTrapEdit();
    // Otherwise the switches survive the closing, and the next StartTrapEditor builds its preview
    // from them.
    if (switches == EditorSwitches::Cleared)
        std::fill(std::begin(editorSwitches), std::end(editorSwitches), 0);
    for (int i = 0; i < 3; ++i) {
        selectionTints_[i].clear();
        selectionFlags_[i].clear();
    }
    ShowMessages({});
    return true;
}

// Opens the trap editor on demand. Returns true when an outline editor is already running, and
// false when there is no trap editor or no page view to work in.
bool TrapData::StartOutlineEditor() {
    if (!editor_)
        StartTrapEditor();
    // The trap highlight stays off during outline editing; StopOutlineEditor draws it again on
    // either way out.
    eraseHighlight();
    if (!editor_ || outlineEditor_ || !pageView())
        return outlineEditor_ != nullptr;
    editor_->pageView = pageView();
    outlineEditor_ =
        std::make_unique<PolygonEditor>(editor_.get(), PolygonEditor::Creation::Refused);
    double rgb[3];
    GetHighlightColour(rgb, 1.0);
    PDColorValueRec colour{};
    colour.space = PDDeviceRGB;
    for (int i = 0; i < 3; ++i)
        colour.value[i] = trapEdFixed(rgb[i]);
    outlineEditor_->SetColor(colour, PolygonEditor::Redraw::Later);
    outlineEditor_->StartEditing();
    return true;
}

bool TrapData::StopOutlineEditor(EditEnd end) {
    if (!outlineEditor_)
        return true;
    outlineEditor_->EndEditing(end);
    outlineEditor_.reset();
    // Applied outlines are saved before the preview is rebuilt, so that it shows the new shapes. A
    // cancelled edit changed no traps and needs only the highlight back.
    if (end == EditEnd::Applied) {
        if (tool_)
            tool_->saveEditedTraps(PageViews::Redrawn);
        UpdatePreview({.edited = true, .force = true});
    } else {
        drawHighlight();
    }
    return true;
}

void TrapData::UpdatePreview(PreviewCause cause) {
    const auto [switchChanged, edited, force] = cause;
    if (!editor_ || !tool_)
        return;
    const bool s1 = editorSwitches[0], s2 = editorSwitches[1], s3 = editorSwitches[2];
    const bool s4 = editorSwitches[3], s5 = editorSwitches[4];
    // A forced call goes on in any case, an edit counts only while the highlight is on, and a
    // switch change only while one of the first three switches is on. A new highlight colour with
    // all three off therefore ends here.
    if (!force && !(edited && s3) && !(switchChanged && (s1 || s2 || s3)))
        return;
    eraseHighlight();
    drawHighlight();
    // With both of these switches off, an unforced call had only the highlight to renew, so
    // drawing the view is enough. A forced call goes on to the tool even then, as the fourth and
    // fifth switches may need it.
    if (!s1 && !s2) {
        if (!force) {
            if (pageView())
                AVPageViewDrawNow(pageView());
            return;
        }
    }
    // The coverage setting applies with the second switch on, or with the first on and the fourth
    // off. With the first and fourth on and the second off, the percentage is 100.
    const int percent = s2 || (s1 && !s4) ? previewCoverage : 100;
    // The colour goes to the preview as stored, without the mirroring of GetHighlightColour: a
    // stored 2500 is 0.25 here while the highlight over it is drawn with 0.75.
    double rgb[3];
    const int index = std::clamp<int>(highlight[9], 0, 2);
    for (int i = 0; i < 3; ++i)
        rgb[i] = highlight[index * 3 + i] / 10000.0;
    // The width scale of the preview ("TRAP_HTWS") has no use in this engine's preview, which
    // draws the traps at their own widths.
    tool_->showTrapPreview(workingColors_.get(), setParams_.get(),
                           {.traps = s4,
                            .transparentInks = s5,
                            .trapHighlight = s1 && !s4,
                            .highlight = s2,
                            .rgb = rgb,
                            .notify = true,
                            .layer = previewLayer_,
                            .percent = percent});
}

// An unchanged value causes no redraw. Without an open editor the switch is only stored, as
// UpdatePreview then returns at once, and StartTrapEditor applies it later. The other switch
// setters work alike.
void TrapData::SetPreviewSwitch1(bool on) {
    if (editorSwitches[0] == on)
        return;
    editorSwitches[0] = on;
    UpdatePreview({.switchChanged = true, .force = true});
}

void TrapData::SetPreviewSwitch2(bool on) {
    if (editorSwitches[1] == on)
        return;
    editorSwitches[1] = on;
    UpdatePreview({.switchChanged = true, .force = true});
}

void TrapData::SetHighlight(bool on) {
    if (editorSwitches[2] == on)
        return;
    editorSwitches[2] = on;
    if (!on)
        eraseHighlight();
    UpdatePreview({.switchChanged = true, .force = true});
}

void TrapData::SetPreviewSwitch4(bool on) {
    if (editorSwitches[3] == on)
        return;
    editorSwitches[3] = on;
    UpdatePreview({.force = true});
}

void TrapData::SetPreviewSwitch5(bool on) {
    if (editorSwitches[4] == on)
        return;
    editorSwitches[4] = on;
    // The editor gets the option before the preview is rebuilt; without an editor, StartTrapEditor
    // hands it over on opening.
    if (editor_)
        editor_->skipOption = on;
    UpdatePreview({.force = true});
}

void TrapData::SetHighlightColourIndex(int index) {
    highlight[9] = static_cast<uint16_t>(std::clamp(index, 0, 2));
    // During outline editing only the outline is recoloured and the preview stays as it is, since
    // the trap highlight is off then.
    if (outlineEditor_) {
        double rgb[3];
        GetHighlightColour(rgb, 1.0);
        PDColorValueRec colour{};
        colour.space = PDDeviceRGB;
        for (int i = 0; i < 3; ++i)
            colour.value[i] = trapEdFixed(rgb[i]);
        outlineEditor_->SetColor(colour, PolygonEditor::Redraw::Now);
    } else {
        UpdatePreview({.switchChanged = true});
    }
}

// Components run from 0 to the given scale and are stored as rounded ten-thousandths: 128 on a
// scale of 255 gives 5019.6, stored as 5020. Values outside the range are clamped, and a scale of
// zero or less counts as 1.
void TrapData::SetHighlightColour(int index, const double rgb[3], double scale, Highlight current) {
    index = std::clamp(index, 0, 2);
    if (scale <= 0)
        scale = 1;
    for (int i = 0; i < 3; ++i) {
        const double v = std::clamp(rgb[i] / scale, 0.0, 1.0) * 10000 + 0.5;
        highlight[index * 3 + i] = static_cast<uint16_t>(v);
    }
    // The current index is set again even when it stays the same, because that call also refreshes
    // the screen if the changed colour is the one in use.
    SetHighlightColourIndex(current == Highlight::MakeCurrent ? index : highlight[9]);
}

void TrapData::SetHighlightMode(int mode) {
    highlightMode = mode;
    if (editor_)
        refreshHighlight();
}

void TrapData::SelectAllTraps() {
    if (!editor_)
        return;
    editor_->SelectAll();
    // Selecting all may leave no current object, and the description methods depend on one, so the
    // editor is then asked to pick.
    if (!editor_->descr().current)
        editor_->PickTrap(-1, -1);
    refreshHighlight();
}

// Mode 4 toggles the object under the point. Modes 1 and 5 keep the existing selection, and other
// modes clear it first. Mode 5 also starts its search from the object found before.
void TrapData::SelectTrapAt(int x, int y, int mode) {
    if (!editor_)
        return;
    double px = 0, py = 0;
    DeviceToPage(x, y, px, py);
    if (mode == 4) {
        editor_->ToggleAt(px, py, nullptr);
    } else {
        TrapViewDescr& d = editor_->descr();
        // The starting object is read before SelectAt changes the description. After a toggling
        // click the neighbour is preferred, if there is one; otherwise the search starts at the
        // current object.
        Layer* start =
            mode == 5 ? (lastClickAdded_ && d.neighbour ? d.neighbour : d.current) : nullptr;
        if (mode != 1 && mode != 5)
            editor_->ClearSelection();
        editor_->SelectAt(px, py, start);
        // The description is held by reference, so this is the object just found. A negative
        // number means there is none to mark.
        const int n = editor_->numberOf(d.current);
        if (n >= 0)
            editor_->setSelected(n, true);
        // A plain click describes the object's trap nearest to the point with it.
        if (mode != 1 && mode != 5 && d.current && !d.trap)
            editor_->PickTrap(px, py);
    }
    lastClickAdded_ = mode == 4;
    refreshHighlight();
}

void TrapData::SelectTrapsInRect(int x1, int y1, int x2, int y2, int mode) {
    if (!editor_)
        return;
    double ax = 0, ay = 0, bx = 0, by = 0;
    DeviceToPage(x1, y1, ax, ay);
    DeviceToPage(x2, y2, bx, by);
    // Mode 1 adds to the selection; any other mode replaces it.
    if (mode != 1)
        editor_->ClearSelection();
    editor_->SelectInRect(ax, ay, bx, by);
    refreshHighlight();
}

void TrapData::SelectSameColourTraps(bool narrow) {
    if (!editor_)
        return;
    editor_->SelectSameColour(narrow);
    refreshHighlight();
}

void TrapData::SelectSameTypeTraps(bool narrow) {
    if (!editor_)
        return;
    editor_->SelectSameKind(narrow);
    refreshHighlight();
}

void TrapData::SelectTrapAbove() {
    if (editor_ && editor_->NextLayer())
        refreshHighlight();
}

void TrapData::SelectTrapBelow() {
    if (editor_ && editor_->PreviousLayer())
        refreshHighlight();
}

void TrapData::StepTrap(int variant) {
    if (!editor_)
        return;
    // Variant 1 steps forward and any other value steps back. The highlight is redrawn only when a
    // step was possible.
    const bool moved = variant == 1 ? editor_->NextTrap() : editor_->PreviousTrap();
    if (moved)
        refreshHighlight();
}

// Fixes the current object as the layer handed to later previews, even when the selection moves
// on. StopTrapEditor and ClearCurrentLayer release it.
void TrapData::SetCurrentLayerFromView() {
    previewLayer_ = editor_ ? editor_->descr().current : nullptr;
    UpdatePreview({.force = true});
}

void TrapData::ClearCurrentLayer() {
    previewLayer_ = nullptr;
    UpdatePreview({.force = true});
}

bool TrapData::HasCurrentTrap() const {
    return editor_ && editor_->descr().current;
}

bool TrapData::HasSecondTrap() const {
    return editor_ && editor_->descr().neighbour;
}

// Numbers start at 0, and 0 is also returned when there is no current object; HasCurrentTrap tells
// the two cases apart.
int TrapData::GetCurrentTrapNumber() const {
    return editor_ ? std::max(editor_->numberOf(editor_->descr().current), 0) : 0;
}

int TrapData::GetSecondTrapNumber() const {
    return editor_ ? std::max(editor_->numberOf(editor_->descr().neighbour), 0) : 0;
}

// The member pointer lets one body serve the current object and its neighbour. Without an editor
// the callers get 11 and 3.
void TrapData::LayerKind(void (TrapViewDescr::*kindOf)(int32_t&, int32_t&), int& kind,
                         int& subKind) const {
    int32_t k = 11, sub = 3;
    if (editor_)
        (editor_->descr().*kindOf)(k, sub);
    kind = k;
    subKind = sub;
}

void TrapData::GetViewValues(int& out1, int& out2) const {
    LayerKind(&TrapViewDescr::GetCurrentKind, out1, out2);
}

void TrapData::GetViewValues2(int& out1, int& out2) const {
    LayerKind(&TrapViewDescr::GetNeighbourKind, out1, out2);
}

// Everything is reset first, so that values of an earlier selection are not read as those of the
// new one. A partial description without a current trap ends after this reset.
void TrapData::DescribeSelection(Description full) {
    selectionKind = 5;
    selectionCount = 0;
    if (!editor_)
        return;
    TrapViewDescr& d = editor_->descr();
    const size_t inks = static_cast<size_t>(d.table.count());
    // The description methods get bare pointers without a length, so each array must have a slot
    // for every ink of the description's own table.
    for (int i = 0; i < 3; ++i) {
        selectionTints_[i].assign(inks, -1);
        selectionFlags_[i].assign(inks, 0);
    }
    if (!d.trap && full == Description::Partial)
        return;
    d.GetCurrentTints(selectionTints_[0].data(), selectionFlags_[0].data());
    d.GetNeighbourTints(selectionTints_[1].data(), selectionFlags_[1].data());
    // The trap's tints are worked out with the first two sets at hand, so this call must follow
    // the two above it.
    d.GetTrapTints(selectionTints_[0].data(), selectionTints_[1].data(), selectionTints_[2].data(),
                   selectionFlags_[0].data(), selectionFlags_[1].data(), selectionFlags_[2].data());
    int32_t mode = 5, direction = 0;
    if (d.GetTrapModeAndDirection(mode, direction))
        selectionKind = mode;
    selectionCount = editor_->CountSelected();
}

const std::vector<int16_t>& TrapData::selectionTints(int which) const {
    return selectionTints_[std::clamp(which, 0, 2)];
}

const std::vector<uint8_t>& TrapData::selectionFlags(int which) const {
    return selectionFlags_[std::clamp(which, 0, 2)];
}

// Kind and count are those of the last DescribeSelection, which has to run first. Widths are
// returned in points: a stored 100 is 0.1 millimetre, about 0.283 points. Without a current trap
// the values of the parameter set are given, or the defaults if there is no set.
void TrapData::GetTrapWidths(int& kind, int& count, double& widthX, double& widthY, bool& flagA,
                             double& value, bool& flagC, bool& flagD) const {
    kind = selectionKind;
    count = selectionCount;
    const ContMod* trap = editor_ ? editor_->descr().trap : nullptr;
    if (trap) {
        widthX = trap->widthX / 1000.0 * 2.834645669291339;
        widthY = trap->widthY / 1000.0 * 2.834645669291339;
        flagA = (trap->flags & ContMod::kNoCentreAngle) == 0;
        // The trap keeps its miter limit in thousandths, while the parameter set below keeps it
        // unscaled.
        value = trap->miterLimit / 1000.0;
        flagC = (trap->flags & ContMod::kMitered) != 0;
        flagD = (trap->flags & ContMod::kClippedChokes) != 0;
        return;
    }
    const TrapParams fallback;
    const TrapParams& p = setParams_ ? *setParams_ : fallback;
    widthX = p.WidthX / 1000.0 * 2.834645669291339;
    widthY = p.WidthY / 1000.0 * 2.834645669291339;
    flagA = p.Cangle;
    value = p.Miter;
    flagC = p.MiteredCorners;
    flagD = p.ClippedChokes;
}

// A running outline editor has its own history, which hides that of the trap editor until it
// closes; CanRedo and stepHistory follow the same rule.
bool TrapData::CanUndo() const {
    if (outlineEditor_)
        return outlineEditor_->CanDoCommand(PolygonEditor::kUndo);
    return editor_ && editor_->CanUndo();
}

bool TrapData::CanRedo() const {
    if (outlineEditor_)
        return outlineEditor_->CanDoCommand(PolygonEditor::kRedo);
    return editor_ && editor_->CanRedo();
}

bool TrapData::ShowsStoredTraps() const {
    return IsCurrentPageTrapped() && !editorSwitches[3];
}

// The frame shared by the edits: highlight and preview come off, the set is handed to the tool,
// the edit runs, and its result is saved only if it returns true. An edit must therefore return
// false when it changed nothing.
template <typename Edit>
bool TrapData::editTraps(Edit edit) {
    bool ok = CheckRun(nullptr) && editor_ && tool_;
    if (ok) {
        eraseHighlight();
        previewOff();
        ok = tool_->setTrapEditSet(*workingColors_, *setParams_);
        if (ok) {
            ok = edit(*editor_);
            if (ok)
                ok = tool_->saveEditedTraps(PageViews::Redrawn);
        }
        // Runs after a failed edit too, since the preview was taken down above.
        UpdatePreview({.edited = true, .force = true});
    }
    if (context_ && context_->info()->count() > 0)
        ShowMessages({.clearList = true});
    return ok;
}

bool TrapData::ChangeSelectedTraps(double widthX, double widthY, int direction, int mode,
                                   const int16_t* tints, bool cangle, double miter, bool mitered,
                                   bool clippedChokes) {
    return ApplyTrapProperties(widthX, widthY, direction, mode, tints, cangle, miter, mitered,
                               clippedChokes) > 0;
}

// Widths come in points and leave in microns, so 0.3 becomes about 105.8. The number of traps made
// is carried out of the lambda, as editTraps itself passes on only success or failure.
int TrapData::ApplyTrapProperties(double widthX, double widthY, int direction, int mode,
                                  const int16_t* tints, bool cangle, double miter, bool mitered,
                                  bool clippedChokes) {
    int made = 0;
    editTraps([&](TrapUIHandler& h) {
        made = h.ApplyTrap({.widthX = widthX * kTrapEdMicronsPerPoint,
                            .widthY = widthY * kTrapEdMicronsPerPoint,
                            .direction = direction,
                            .mode = mode,
                            .tints = tints,
                            .cangle = cangle,
                            .miter = miter,
                            .miteredCorners = mitered,
                            .clippedChokes = clippedChokes},
                           highlightMode);
        return made > 0;
    });
    return made;
}

bool TrapData::DeleteSelectedTraps() {
    return editTraps([&](TrapUIHandler& h) { return h.DeleteTraps(highlightMode) > 0; });
}

bool TrapData::SetSelectedTrapsOverprint(bool on) {
    return editTraps([&](TrapUIHandler& h) { return h.SetOverprint(on); });
}

bool TrapData::RetrapSelection() {
    return editTraps([&](TrapUIHandler& h) {
        std::unique_ptr<AnyAbort> abort(context_ ? context_->CreateAbort() : nullptr);
        std::unique_ptr<AnyProgress> progress(context_ ? context_->CreateProgress() : nullptr);
        AnyInfo* info = tool_->getInfo();
        // Takes the messages when the tool has no message list of its own; success is then
        // assumed, as there are no errors to look at.
        AnyInfo scratch;
        h.Retrap(*workingColors_, *setParams_, info ? *info : scratch, abort.get(), progress.get());
        return !(info && info->hasErrors());
    });
}

bool TrapData::Undo() {
    return stepHistory(true);
}

bool TrapData::Redo() {
    return stepHistory(false);
}

// Steps the outline editor's history while it runs and the trap editor's otherwise. Only a trap
// step that was really made is saved, but the preview is rebuilt in both cases because it was
// switched off before.
bool TrapData::stepHistory(bool undo) {
    if (outlineEditor_) {
        outlineEditor_->DoCommand(undo ? PolygonEditor::kUndo : PolygonEditor::kRedo);
        return true;
    }
    if (!editor_ || !tool_)
        return false;
    eraseHighlight();
    previewOff();
    const bool done = undo ? editor_->Undo() : editor_->Redo();
    if (done)
        tool_->saveEditedTraps(PageViews::Redrawn);
    UpdatePreview({.edited = true, .force = true});
    if (context_ && context_->info()->count() > 0)
        ShowMessages({.clearList = true});
    return done;
}
