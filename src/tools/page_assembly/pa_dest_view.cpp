/*
 * Shows the destination page with the forms placed on it and turns drops and panel commands into
 * changes of the manager's form list. Rebuild creates the view's objects anew from that list,
 * while Sync adjusts the existing ones after an undo or redo. A drop comes in through DnDIdMap and
 * ends either on a bull's-eye, which asks for a page range, or at a free point of the page. Edits
 * with an undo state call BeforeChange before they touch anything, and afterwards tell the frame
 * what to refresh. The objects refer to forms by their index in the list, so the two must be kept
 * in step.
 */
#include "tools/page_assembly/pa_dest_view.h"

#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "barcode_editor/go_barcode.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/doc/pdf_tool.h"
#include "base/grid_set_list.h"
#include "settings/grid_data.h"
#include "tools/page_assembly/dlg_page_range.h"
#include "tools/page_assembly/pa_objects.h"
#include "toolui/doc_container.h"
#include "toolui/id_map_drag.h"
#include "view/cached_bitmap.h"
#include "view/gev_device_context.h"

namespace {

// Bull's-eye ids: centre column and row codes, and the anchor (horizontal, vertical).
struct PABullsEyeSpot {
    // The column and row codes index the xs and ys arrays of BuildBullsEyes, while the anchor
    // codes go to the manager's PlacePages unchanged.
    int column; // 0 xo, 1 xl, 2 xc, 3 xr, 4 xp
    int row;    // 0 yo, 1 yt, 2 ym, 3 yb, 4 yp
    int horizontal;
    int vertical;
};
// The position in the table is the bull's-eye id. Ids 0 to 11 run clockwise around the outside of
// the page from the top left; 12 to 20 fill the inside row by row. Id 4, for example, is column xp
// and row ym, right of the page at half height.
constexpr PABullsEyeSpot kPABullsEyes[21] = {
    {1, 0, 1, 4}, {2, 0, 0, 4}, {3, 0, 2, 4}, {4, 1, 4, 2}, {4, 2, 4, 0}, {4, 3, 4, 1},
    {3, 4, 2, 3}, {2, 4, 0, 3}, {1, 4, 1, 3}, {0, 3, 3, 1}, {0, 2, 3, 0}, {0, 1, 3, 2},
    {1, 1, 1, 2}, {2, 1, 0, 2}, {3, 1, 2, 2}, {1, 2, 1, 0}, {2, 2, 0, 0}, {3, 2, 2, 0},
    {1, 3, 1, 1}, {2, 3, 0, 1}, {3, 3, 2, 1}};

// Applies first and then second, leaving both arguments unchanged. The order matters to callers
// such as mirrorSelection, which shifts to the centre line before it turns.
GEVMatrix paViewTimes(const GEVMatrix& first, const GEVMatrix& second) {
    GEVMatrix out = first;
    out.Concat(second);
    return out;
}

// The container's document of a node's "Doc" (null for an index it does not hold).
PDDoc paNodeDocument(DocContainer* container, const std::map<std::wstring, int>& node) {
    auto it = node.find(L"Doc");
    if (!container || it == node.end() || it->second < 0 || it->second >= container->Count())
        return nullptr;
    PDDoc doc = nullptr;
    // The SDK's exception macros do not allow a plain return between DURING and HANDLER, so the
    // result goes into doc and is returned after END_HANDLER. A raised error gives null, like an
    // unknown index.
    DURING
    doc = container->GetPDDoc(it->second);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

// The static casts to PAFormObject rest on these two names, so a new kind of form object has to be
// added here to be counted, synchronised or released with the others.
bool paIsFormObject(GEVGraficObject* o) {
    return o && (o->get_Name() == L"Page" || o->get_Name() == L"MaskRect");
}

} // namespace

PADestView::PADestView(wxWindow* parent, GEVNotify* target) : QVXToolView(parent, target) {
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new DnDIdMap(this));
    // A page that filled the view stays fitted whole as the view changes size.
    KeepPageFitted([this] { return destPage_ != nullptr; });
}

PADestView::~PADestView() {
    // The cleanup runs while the objects still exist, so that clearObjects can release their forms
    // before the base class goes.
    bullsEyes_.Clear();
    clearObjects();
}

// The result is a separate list in object order, which lets Sync remove objects from the view
// while it walks the copy.
std::vector<PAFormObject*> PADestView::FormObjects() const {
    std::vector<PAFormObject*> out;
    for (GEVGraficObject* o : Objects())
        if (paIsFormObject(o))
            out.push_back(static_cast<PAFormObject*>(o));
    return out;
}

void PADestView::clearObjects() {
    // The view drops its objects for itself: the forms stay.
    for (PAFormObject* o : FormObjects())
        o->SetOwnsForm(false);
    Clear();
    // The page object was one of those just dropped, so the pointer must not outlive the call.
    // KeepPageFitted's test and the drawing code both read it.
    destPage_ = nullptr;
}

void PADestView::Attach(DocContainer* container, FormsPDFManager* manager) {
    container_ = container;
    manager_ = manager;
    get_DC().SetBackground(GEVColor{120, 120, 120, 255});
    // The page has to exist before the zoom below, which works on the extent that Rebuild sets.
    Rebuild();
    if (manager_)
        manager_->SetUndoDepth(10);
    ZoomTo(4);
}

// Converts a placement in points, relative to the PDF origin, into inches from the crop box
// corner. With a crop left edge of 36 and a horizontal offset of 108 the result is (108 - 36) / 72
// = 1. The smaller corner is taken because a box may list its corners in either order. The manager
// and its list must exist.
GEVMatrix PADestView::formMatrix(int index) const {
    const double* m = manager_->list()->placement(index);
    double crop[4];
    manager_->GetPageBox("CropBox", crop);
    const double x0 = std::min(crop[0], crop[2]), y0 = std::min(crop[1], crop[3]);
    return GEVMatrix{m[0], m[1], m[2], m[3], (m[4] - x0) / 72, (m[5] - y0) / 72};
}

GOPage* PADestView::addPageFromForm(const GEVMatrix& m, int index) {
    auto* page = new GOPage(get_DC(), margin_, viewMatrix_, manager_, index);
    page->SetFromPlacement(m);
    page->movable = true;
    page->rotatable = true;
    // Pages go in ahead of the guide lines in the object order, so the lines stay visible over
    // them.
    InsertBeforeName(page, L"AuxLine");
    return page;
}

GOMaskRect* PADestView::addMaskFromForm(const GEVMatrix& m, int index) {
    auto* mask = new GOMaskRect(get_DC(), margin_, viewMatrix_, manager_, index);
    mask->SetFromPlacement(m);
    AddGraficObject(mask, GEVGoList::Stacking::OnTop);
    return mask;
}

// Drops every object and makes new ones, so the selection is lost and pointers to old objects
// become invalid. Without a manager or an open document only the bull's-eyes remain.
void PADestView::Rebuild() {
    DBG_TRACE_SCOPE("PADestView::Rebuild");
    clearObjects();
    if (!manager_ || !manager_->tool()) {
        BuildBullsEyes();
        RedrawAll();
        return;
    }
    destPage_ = new GoPADestPage(margin_, manager_);
    AddGraficObject(destPage_, GEVGoList::Stacking::OnTop);
    const GEVRect r = destPage_->GetBounds();
    double crop[4], trim[4];
    manager_->GetPageBox("CropBox", crop);
    manager_->GetPageBox("TrimBox", trim);
    const double cx0 = std::min(crop[0], crop[2]) / 72, cy0 = std::min(crop[1], crop[3]) / 72;
    const double tx0 = std::min(trim[0], trim[2]) / 72, ty0 = std::min(trim[1], trim[3]) / 72;
    const double tw = std::abs(trim[2] - trim[0]) / 72, th = std::abs(trim[3] - trim[1]) / 72;
    const double w = r.width, h = r.height;
    const double xl = tx0 - cx0, xr = tx0 - cx0 + tw;
    // View coordinates grow downwards and PDF coordinates upwards, hence the subtraction from the
    // height. On a page 11 high, with a trim box 10 high starting 0.5 above the crop edge, yb is
    // 10.5 and yt is 0.5.
    const double yb = h - (ty0 - cy0), yt = h - (ty0 - cy0 + th);
    GEVDeviceContext& dc = get_DC();
    for (const auto& [a, b] : {std::pair<GEVPoint, GEVPoint>{{xl, 0}, {xl, h}},
                               {{xr, 0}, {xr, h}},
                               {{0, yb}, {w, yb}},
                               {{0, yt}, {w, yt}}}) {
        auto* line = new GOAuxLine(&dc, margin_, a, b);
        // Being unselectable also marks the trim lines as permanent: SetAuxLines removes only the
        // selectable lines.
        line->selectable = false;
        line->movable = false;
        AddGraficObject(line, GEVGoList::Stacking::OnTop);
    }
    // This must be set before the forms are added below, since each object receives the matrix
    // when it is made. It maps a height y above the page bottom to h - y.
    viewMatrix_ = {1, 0, 0, -1, 0, h};
    SetExtent({0, 0, w + 2 * r.x, h + 2 * r.y}, MinSize::Kept);
    PDFFormsList* list = manager_->list();
    for (int i = 0; list && i < list->count(); ++i) {
        // Empty slots are skipped without renumbering, so i remains the form's index in the list.
        if (!list->form(i))
            continue;
        if (manager_->IsMaskForm(i))
            addMaskFromForm(formMatrix(i), i);
        else
            addPageFromForm(formMatrix(i), i);
    }
    BuildBullsEyes();
    RedrawAll();
}

// Brings the view in line with the list after an undo or redo without replacing objects that still
// have a form, so those keep their selection. Forms without an object get one, and objects without
// a form are removed.
void PADestView::Sync() {
    if (!manager_ || !manager_->list())
        return;
    std::vector<PAFormObject*> working = FormObjects();
    PDFFormsList* list = manager_->list();
    for (int i = 0; i < list->count(); ++i) {
        if (!list->form(i))
            continue;
        const GEVMatrix m = formMatrix(i);
        auto it = std::find_if(working.begin(), working.end(),
                               [i](PAFormObject* o) { return o->FormIndex() == i; });
        if (it == working.end()) {
            if (manager_->IsMaskForm(i))
                addMaskFromForm(m, i);
            else
                addPageFromForm(m, i);
            continue;
        }
        PAFormObject* o = *it;
        // Matched objects leave the working list; what remains at the end has no form in the list
        // any more.
        working.erase(it);
        const GEVMatrix shown = o->GetViewPlacement();
        const double a[6] = {shown.a, shown.b, shown.c, shown.d, shown.e, shown.f};
        const double b[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        bool differs = false;
        // Tiny rounding differences do not count as a move: an offset that differs by 2e-8 is left
        // alone, one that differs by 1e-5 is set again.
        for (int k = 0; k < 6; ++k)
            differs = differs || std::abs(a[k] - b[k]) >= 1e-7;
        if (differs)
            o->SetFromPlacement(m);
        // What the object shows comes from its form as the undo left it: a page's drawing, a
        // mask's colour (a recolouring has no undo state of its own).
        if (auto* page = dynamic_cast<GOPage*>(o))
            page->RefreshPreview();
        else if (auto* rect = dynamic_cast<GOMaskRect*>(o))
            rect->ReadColor();
    }
    for (PAFormObject* o : working) {
        // Ownership is given up first so that removing the object does not touch a form on its
        // behalf.
        o->SetOwnsForm(false);
        RemoveObject(o);
    }
}

// --- Bull's-eyes and drops ---

void PADestView::BullsEyeAnchor(int id, int& horizontal, int& vertical) {
    // An id outside the table falls back to entry 0, which is also the proper entry for id 0.
    const PABullsEyeSpot& s = kPABullsEyes[id >= 1 && id <= 20 ? id : 0];
    horizontal = s.horizontal;
    vertical = s.vertical;
}

void PADestView::BuildBullsEyes() {
    bullsEyes_.Clear();
    draggedOver_ = false;
    // Without a page the positions are still defined, around an empty rectangle at the margin
    // corner.
    const GEVRect r = destPage_ ? destPage_->GetBounds() : GEVRect{margin_.x, margin_.y, 0, 0};
    const double xs[5] = {r.x - 0.2, r.x + 0.35, r.x + r.width / 2, r.x + r.width - 0.35,
                          r.x + r.width + 0.2};
    const double ys[5] = {r.y - 0.2, r.y + 0.35, r.y + r.height / 2, r.y + r.height - 0.35,
                          r.y + r.height + 0.2};
    for (int id = 0; id < 21; ++id)
        bullsEyes_.AddGraficObject(
            new GOBullsEye(get_DC(), {xs[kPABullsEyes[id].column], ys[kPABullsEyes[id].row]}, 0.3,
                           id),
            GEVGoList::Stacking::OnTop);
}

// The flag is what makes DrawBullsEyes paint the targets; they exist all the time but show only
// during a drag.
void PADestView::OnDragEnter() {
    draggedOver_ = true;
    RedrawAll();
}

void PADestView::OnDragLeave() {
    draggedOver_ = false;
    for (GEVGraficObject* o : bullsEyes_.Objects())
        static_cast<GOBullsEye*>(o)->SetHighlighted(false);
    RedrawAll();
}

// Searches from the last object to the first, so the one drawn on top wins where targets overlap.
// That happens on small pages: at a width of 1 the inner columns are only 0.15 apart.
GOBullsEye* PADestView::BullsEyeAt(const GEVPoint& p) {
    const auto& all = bullsEyes_.Objects();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->HitTest(get_DC(), p))
            return static_cast<GOBullsEye*>(*it);
    return nullptr;
}

// Uses the same conversion and hit test as DropNode, so the highlighted target is the one a drop
// at that point will use.
void PADestView::HighlightBullsEye(double x, double y) {
    GEVPoint p;
    DeviceToPagePoint({x, y}, p);
    for (GEVGraficObject* o : bullsEyes_.Objects())
        static_cast<GOBullsEye*>(o)->SetHighlighted(false);
    if (GOBullsEye* hit = BullsEyeAt(p))
        hit->SetHighlighted(true);
    RedrawAll();
}

void PADestView::DrawBullsEyes(const GEVRect& r) {
    if (draggedOver_)
        bullsEyes_.Draw(get_DC(), r);
}

// Carries out a drop and returns false when the source cannot be opened or the user cancels the
// range dialog. There is no early return: the closing steps, which hide the bull's-eyes and take
// the focus, must run on each path.
bool PADestView::DropNode(double x, double y, const std::map<std::wstring, int>& node) {
    GEVPoint p;
    DeviceToPagePoint({x, y}, p);
    DeselectAll(get_DC());
    auto value = [&node](const wchar_t* key) {
        auto it = node.find(key);
        return it == node.end() ? 0 : it->second;
    };
    PDDoc source = paNodeDocument(container_, node);
    bool result = true;
    if (!source || !manager_ || !manager_->tool()) {
        result = false;
    } else if (GOBullsEye* target = BullsEyeAt(p)) {
        const int id = target->Id();
        // "Ord" counts from 1 and names one page of the source; 0 or a missing key means the whole
        // document.
        const bool single = value(L"Ord") > 0;
        PARangeChoice choice;
        // The answer starts as the current page, counted from 1 as the dialog does.
        choice.from = choice.to = manager_->currentPage() + 1;
        const int destPages = manager_->tool()->numPages();
        const int sourcePages = PDDocGetNumPages(source);
        // askRange, when set, answers in place of the dialog and gets the same page counts.
        const bool confirmed =
            askRange ? askRange(destPages, sourcePages, single, manager_->currentPage() + 1, choice)
                     : askPageRange(destPages, sourcePages, single, manager_->currentPage() + 1,
                                    x, y, choice);
        if (!confirmed) {
            result = false;
        } else {
            // Changes from the user's page numbers to indexes from 0: pages 1 to 4 become 0 to 3.
            // The transparency setting becomes a factor, so 255 gives 1.0.
            PlaceAtBullsEye(node, id, choice.from - 1, choice.to - 1, choice.transparency / 255.0,
                            choice.mode, choice.clipBox,
                            choice.removeWhite ? White::Removed : White::Kept, choice.blendMode);
            Tell(L"NumPagesDidChange");
        }
    } else {
        AddPageAt(p, node);
    }
    draggedOver_ = false;
    RedrawAll();
    SetFocus();
    return result;
}

// Places one source page, or the whole document, on the pages from..to and returns what PlacePages
// answers, or -1 when there is no source or manager. The view is then rebuilt, as forms may have
// been added to the page shown.
int PADestView::PlaceAtBullsEye(const std::map<std::wstring, int>& node, int id, int from, int to,
                                double opacity, int mode, int clipBox, White white, int blendMode) {
    auto value = [&node](const wchar_t* key) {
        auto it = node.find(key);
        return it == node.end() ? 0 : it->second;
    };
    PDDoc source = paNodeDocument(container_, node);
    if (!source || !manager_)
        return -1;
    int horizontal = 1, vertical = 4;
    BullsEyeAnchor(id, horizontal, vertical);
    wxBusyCursor busy;
    // Like every other edit, a placement can be undone (on the page shown).
    BeforeChange();
    // BeforeChange ends by telling the frame to heed changes again, so the ignoring has to be
    // switched on anew for the placement itself.
    Tell(L"IgnoreContentDidChange");
    int placed = -1;
    // The forms that land on the page shown come after those it listed; the answer's index
    // may belong to another page of the range.
    const int listedBefore = manager_->list() ? manager_->list()->count() : 0;
    {
        // The inner scope ends the life of the tool on the source document before the frame is
        // told to heed changes and the view is rebuilt.
        AnyInfo info;
        PDFTool tool(source, FilePath(OSPath::getTempPath().getPath().c_str()), &info, nullptr,
                     nullptr, FilePath());
        const int ord = value(L"Ord");
        placed = manager_->PlacePages(
            tool, ord > 0 ? ord - 1 : -1, from, to, mode, horizontal, vertical, opacity, clipBox,
            white == White::Removed ? FormsPDFManager::SourceTraps::Stripped
                                    : FormsPDFManager::SourceTraps::Kept,
            blendMode);
    }
    Tell(L"ConsiderContentDidChange");
    Tell(L"UpdatePDFManager");
    Tell(L"IgnoreContentDidChange");
    Rebuild();
    Tell(L"ConsiderContentDidChange");
    // Selects just the new pages: with 3 forms listed before, those with index 3 and above. On a
    // failed placement nothing is selected.
    if (placed >= 0)
        for (PAFormObject* o : FormObjects())
            if (o->get_Name() == L"Page" && o->FormIndex() >= listedBefore)
                o->Select(get_DC());
    Tell(L"SelectionChanged");
    return placed;
}

// Fills choice only when OK ended the dialog; after a cancel the caller's values are unchanged.
bool PADestView::askPageRange(int destPages, int sourcePages, bool single, int current, double x,
                              double y, PARangeChoice& choice) {
    DlgPageRange dialog(this, destPages, sourcePages,
                        single ? DlgPageRange::Pages::Single : DlgPageRange::Pages::Range, current);
    // Beside the drop point, inside the view.
    const wxSize size = dialog.GetSize(), client = GetClientSize();
    // Shifts the dialog back when it would pass the right or lower edge. In a client area 800
    // wide, a dialog 300 wide dropped at 600 starts at 500.
    int px = int(x), py = int(y);
    if (px + size.x > client.x)
        px = client.x - size.x;
    if (py + size.y > client.y)
        py = client.y - size.y;
    dialog.SetTransparent(228);
    // A dialog is positioned in screen coordinates, while the drop point is relative to this
    // window.
    dialog.Move(ClientToScreen(wxPoint(px, py)));
    if (dialog.ShowModal() != 5100)
        return false;
    choice.from = dialog.From();
    choice.to = dialog.To();
    choice.mode = dialog.RangeMode();
    choice.clipBox = dialog.ClipBox();
    choice.removeWhite = dialog.RemoveWhite();
    choice.blendMode = dialog.BlendMode();
    choice.transparency = dialog.Transparency();
    return true;
}

// --- Editing ---

void PADestView::placeNew(PAFormObject* object, const GEVPoint& p) {
    const GEVRect b = object->GetBounds();
    GEVPoint at = p;
    // The point (-1, -1) stands for no point given: the object goes to the middle of the visible
    // area.
    if (p.x == -1 && p.y == -1) {
        GEVRect v;
        get_VisibleRect(v);
        at = {v.x + v.width / 2, v.y + v.height / 2};
    }
    // Moves the object's centre to the point. An object 2 wide at x 0 that should sit at 5 is
    // shifted by 5 - 1 - 0 = 4.
    object->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, at.x - b.width / 2 - b.x,
                                               at.y - b.height / 2 - b.y},
                           {0, 0});
}

GOPage* PADestView::AddPageAt(const GEVPoint& p, const std::map<std::wstring, int>& node) {
    if (!manager_ || !container_)
        return nullptr;
    auto value = [&node](const wchar_t* key) {
        auto it = node.find(key);
        return it == node.end() ? 0 : it->second;
    };
    PDDoc source = paNodeDocument(container_, node);
    if (!source)
        return nullptr;
    BeforeChange();
    Tell(L"IgnoreContentDidChange");
    // "Ord" 3 becomes page index 2; a missing or zero value takes the first page, because only one
    // page can be put at a free point.
    auto* page = new GOPage(get_DC(), margin_, viewMatrix_, source, std::max(0, value(L"Ord") - 1),
                            manager_);
    Tell(L"ConsiderContentDidChange");
    placeNewPage(page, p);
    return page;
}

GOMaskRect* PADestView::AddMaskRect(const GEVPoint& p, const MarkColor& colour) {
    if (!manager_)
        return nullptr;
    DeselectAll(get_DC());
    BeforeChange();
    // The -1 means that no listed form is taken over, unlike the masks that Rebuild makes from an
    // existing index.
    auto* mask = new GOMaskRect(get_DC(), margin_, viewMatrix_, manager_, -1);
    placeNew(mask, p);
    mask->SetColor(colour);
    AddGraficObject(mask, GEVGoList::Stacking::OnTop);
    selectPlaced(mask);
    return mask;
}

GOPage* PADestView::AddColourStrip(const GEVPoint& p, SColTable& inks,
                                   const ColorStripStyle& style) {
    if (!manager_)
        return nullptr;
    DeselectAll(get_DC());
    BeforeChange();
    Tell(L"IgnoreContentDidChange");
    auto* strip = new GOPage(get_DC(), margin_, viewMatrix_, inks, style, manager_);
    Tell(L"ConsiderContentDidChange");
    // A strip without fields (no ink ticked) makes no form: nothing is placed.
    if (strip->FormIndex() < 0) {
        // The strip has not been added to the view's list yet, so nobody else would delete it.
        delete strip;
        return nullptr;
    }
    placeNewPage(strip, p);
    return strip;
}

// The page is moved to its place before its preview is refreshed, and enters the list below the
// guide lines before it is selected.
void PADestView::placeNewPage(GOPage* page, const GEVPoint& p) {
    page->movable = true;
    page->rotatable = true;
    placeNew(page, p);
    page->RefreshPreview();
    InsertBeforeName(page, L"AuxLine");
    selectPlaced(page);
}

void PADestView::selectPlaced(PAFormObject* object) {
    object->Select(get_DC());
    RedrawAll();
    Tell(L"UpdatePDFManager");
    Tell(L"SelectionChanged");
}

// Returns a snapshot, so callers can transform, deselect or reorder objects while they loop over
// it.
std::vector<GEVGraficObject*> PADestView::selection() const {
    std::vector<GEVGraficObject*> out;
    for (GEVGraficObject* o : Objects())
        if (o->selected)
            out.push_back(o);
    return out;
}

// Moves forms as a group along the chosen axis, but guide lines one by one across their own
// direction, whatever the field says. Positions are in inches from the page's left edge and up
// from its bottom edge.
void PADestView::SetPosition(double px, double py, Field field) {
    const bool second = field == Field::Vertical;
    const auto chosen = selection();
    bool lineMoved = false;
    if (!chosen.empty()) {
        BeforeChange();
        GEVRect s, d = GetDestPageRect();
        // Measured once before the loop: the moves would change the selection's rectangle, and the
        // later objects would get a different shift.
        GetSelectionRect(s);
        for (GEVGraficObject* o : chosen) {
            const GEVRect b = o->GetBounds();
            double dx = 0, dy = 0;
            if (auto* line = dynamic_cast<GOAuxLine*>(o)) {
                // Keeps a guide line on the page: a value of 12 on a page 11 high is taken as 11.
                const double x = std::clamp(px, 0.0, d.width), y = std::clamp(py, 0.0, d.height);
                dx = x - (b.x + b.width / 2 - margin_.x);
                // Sets the line's centre at the wanted height above the bottom. On a page 11 high,
                // a py of 2 puts it 9 below the page's top edge.
                dy = d.height - (b.height / 2 + y) - (b.y - margin_.y);
                if (line->horizontal())
                    dx = 0;
                else
                    dy = 0;
                lineMoved = true;
            } else if (!second) {
                dx = px - s.x + d.x;
            } else {
                // With the page bottom at 12, the selection's bottom at 10 and py 3, the shift is
                // 12 - 10 - 3 = -1, which leaves the bottom 3 above the page edge.
                dy = (d.y + d.height) - (s.y + s.height) - py;
            }
            o->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, {0, 0});
        }
    }
    RedrawAll();
    Tell(L"UpdatePDFManager");
    if (lineMoved)
        Tell(L"UpdateUI");
}

// Scales the selection as a whole to the given size, in both directions or just the one named by
// second. Each form is scaled first and then moved so that the distances within the selection grow
// by the same factor.
void PADestView::SetSize(double sw, double sh, bool second, bool both) {
    const auto chosen = selection();
    if (chosen.empty())
        return;
    GEVRect s;
    GetSelectionRect(s);
    // A size of 0 (or an empty selection side) cannot be scaled to: nothing changes, and no
    // change is recorded.
    const bool widthOk = sw > 0 && s.width > 0, heightOk = sh > 0 && s.height > 0;
    if ((both && (!widthOk || !heightOk)) || (!both && !second && !widthOk) ||
        (!both && second && !heightOk))
        return;
    BeforeChange();
    // Widening a selection from 4 to 6 gives 1.5; the direction not asked for keeps the factor 1.
    const double kx = (both || !second) ? sw / s.width : 1;
    const double ky = (both || second) ? sh / s.height : 1;
    bool line = false;
    for (GEVGraficObject* o : chosen) {
        if (dynamic_cast<GOAuxLine*>(o)) {
            line = true;
            continue;
        }
        auto* form = dynamic_cast<PAFormObject*>(o);
        if (!form || !form->scalable)
            continue;
        const GEVRect b = o->GetBounds();
        GEVMatrix m = o->get_Matrix();
        const double e = m.e, f = m.f;
        // The offset is left out of the product and put back afterwards, so this step changes only
        // size and shape. The scale comes after the form's own matrix and so acts along the page's
        // axes, even on a rotated form.
        m = paViewTimes(GEVMatrix{m.a, m.b, m.c, m.d, 0, 0}, GEVMatrix{kx, 0, 0, ky, 0, 0});
        m.e = e;
        m.f = f;
        // The scale is about the selection's left (or bottom) edge.
        const GEVRect before = b;
        form->CommitMatrix(m);
        const GEVRect after = o->GetBounds();
        double dx = 0, dy = 0;
        // For a selection starting at 1 and a form at 3, a factor of 1.5 asks for 1 + 2 * 1.5 = 4;
        // the shift covers whatever separates the scaled form from there.
        if (both || !second)
            dx = s.x + (before.x - s.x) * kx - after.x;
        if (both || second)
            dy = (s.y + s.height) - ((s.y + s.height) - (before.y + before.height)) * ky -
                 (after.y + after.height);
        if (dx != 0 || dy != 0)
            o->TransformAbout(get_DC(), GEVMatrix{1, 0, 0, 1, dx, dy}, {0, 0});
    }
    if (line) {
        Tell(L"UpdateUI");
        return;
    }
    RedrawAll();
    Tell(L"UpdatePDFManager");
}

// Sets an absolute scale on the one selected form, unlike SetSize, which multiplies the existing
// one. The rotation is taken out, the scale replaced and the rotation put back, so the angle
// survives.
void PADestView::SetScale(double sx, double sy) {
    const auto chosen = selection();
    if (chosen.size() != 1)
        return;
    // A scale of 0 would make the matrix singular: refused, and no change recorded.
    if (!(std::abs(sx) > 0) || !(std::abs(sy) > 0))
        return;
    BeforeChange();
    GEVGraficObject* o = chosen.front();
    auto* form = dynamic_cast<PAFormObject*>(o);
    if (!form) {
        Tell(L"UpdateUI");
        return;
    }
    GEVMatrix m = o->get_Matrix();
    const double e = m.e, f = m.f;
    const double r = m.GetRotation();
    GEVMatrix back, turn;
    MakeRotationMatrix(back, -r);
    MakeRotationMatrix(turn, r);
    m.e = m.f = 0;
    m = paViewTimes(m, back);
    // With the rotation removed, a negative d shows a mirrored form. Its sign is kept: d of -1
    // with a new scale of 0.5 becomes -0.5.
    const double sign = m.d < 0 ? -1 : 1;
    m.a = sx;
    m.d = sign * std::abs(sy);
    // Whatever remains off the diagonal after removing the rotation is dropped, so the result is
    // pure scale and rotation.
    m.b = m.c = 0;
    m = paViewTimes(m, turn);
    m.e = e;
    m.f = f;
    form->CommitMatrix(m);
    RedrawAll();
    Tell(L"UpdatePDFManager");
}

void PADestView::SetOrientation(int angle) {
    const auto chosen = selection();
    if (chosen.empty())
        return;
    BeforeChange();
    // Each object is turned by itself, and those that are not rotatable, such as locked forms, are
    // passed over.
    for (GEVGraficObject* o : chosen)
        if (o->rotatable)
            o->SetRotation(get_DC(), angle);
    RedrawAll();
    Tell(L"UpdatePDFManager");
}

void PADestView::MirrorHorizontal() {
    mirrorSelection(Flip::LeftRight);
}

void PADestView::MirrorVertical() {
    mirrorSelection(Flip::TopBottom);
}

void PADestView::mirrorSelection(Flip flip) {
    const auto chosen = selection();
    if (chosen.empty())
        return;
    BeforeChange();
    const bool acrossX = flip == Flip::LeftRight;
    for (GEVGraficObject* o : chosen) {
        auto* form = dynamic_cast<PAFormObject*>(o);
        if (!form || !form->scalable)
            continue;
        // Turned over about its own centre line.
        const GEVRect b = o->GetBounds();
        // Mirroring about the form's own middle keeps its bounds in place. With the centre at 5, a
        // point at 3 goes to -2, is turned to 2 and ends at 7.
        const double centre = acrossX ? b.x + b.width / 2 : b.y + b.height / 2;
        GEVMatrix m = o->get_Matrix();
        (acrossX ? m.e : m.f) -= centre;
        const GEVMatrix turn =
            acrossX ? GEVMatrix{-1, 0, 0, 1, centre, 0} : GEVMatrix{1, 0, 0, -1, 0, centre};
        form->CommitMatrix(paViewTimes(m, turn));
    }
    RedrawAll();
    Tell(L"UpdatePDFManager");
}

void PADestView::BringToFront() {
    const auto chosen = selection();
    if (chosen.empty() || !manager_)
        return;
    BeforeChange();
    // The manager answers with the form's new index in the list, which the object must take over
    // to keep pointing at the same form.
    for (GEVGraficObject* o : chosen)
        if (auto* form = dynamic_cast<PAFormObject*>(o); form && form->FormIndex() >= 0)
            form->SetFormIndex(manager_->BringToFront(form->FormIndex()));
    Tell(L"UpdatePDFManager");
    // The change of order shifts other forms too, so the objects are made again from the list in
    // its new order.
    Rebuild();
}

// An object is locked when it is not movable, so movable == lock picks those whose state has to
// change. The other three flags follow it, and the queries below read movable alone.
void PADestView::SetLocked(bool lock) {
    for (GEVGraficObject* o : selection())
        if (paIsFormObject(o) && o->movable == lock) {
            o->movable = !lock;
            o->scalable = !lock;
            o->rotatable = !lock;
            o->alignable = !lock;
        }
}

void PADestView::SetTag(int tag) {
    if (!manager_)
        return;
    for (GEVGraficObject* o : selection())
        if (o->get_Name() == L"Page")
            manager_->SetMarkKind(static_cast<PAFormObject*>(o)->FormIndex(), tag);
}

void PADestView::SetMaskColour(const MarkColor& colour) {
    for (GEVGraficObject* o : selection())
        if (auto* mask = dynamic_cast<GOMaskRect*>(o))
            mask->SetColor(colour);
    RedrawAll();
    Tell(L"UpdatePDFManager");
}

// Sync runs whether or not a step was taken, and is used instead of Rebuild so that surviving
// objects stay selected.
bool PADestView::UndoRedo(UndoStep step) {
    if (!manager_)
        return false;
    double area[4] = {0, 0, 0, 0};
    const bool done = step == UndoStep::Undo ? manager_->Undo(area) : manager_->Redo(area);
    Sync();
    RedrawAll();
    return done;
}

// --- Queries ---

int PADestView::CountSelected() const {
    return int(selection().size());
}

int PADestView::CountSelectedMasks() const {
    int n = 0;
    for (GEVGraficObject* o : selection())
        n += o->get_Name() == L"MaskRect";
    return n;
}

// Gives the bounds of the whole selection and returns its first object, or null with an empty
// rectangle when nothing is selected.
GEVGraficObject* PADestView::GetSelectionRect(GEVRect& out) {
    const auto chosen = selection();
    out = GEVRect();
    if (chosen.empty())
        return nullptr;
    // When a guide line comes first, its centre line alone is reported, with no thickness. One
    // side is therefore 0, which SetSize takes as not scalable.
    if (auto* line = dynamic_cast<GOAuxLine*>(chosen.front())) {
        const GEVRect b = line->GetBounds();
        const double half = line->halfThickness();
        out = line->horizontal() ? GEVRect{b.x, b.y + half, b.width, 0}
                                 : GEVRect{b.x + half, b.y, 0, b.height};
        return line;
    }
    // The first bounds are copied rather than united, so the empty rectangle at the origin has no
    // part in the result.
    bool first = true;
    for (GEVGraficObject* o : chosen) {
        if (first)
            out = o->GetBounds();
        else
            UnionRect(out, o->GetBounds());
        first = false;
    }
    return chosen.front();
}

// Returns -1 unless exactly one page is selected; a mask does not count, although it has a form
// index too.
int PADestView::GetSelectedPageId() const {
    const auto chosen = selection();
    if (chosen.size() != 1 || chosen.front()->get_Name() != L"Page")
        return -1;
    return static_cast<PAFormObject*>(chosen.front())->FormIndex();
}

void PADestView::FillInks(std::vector<ColorEntry>& out) {
    out.clear();
    const GoPADestPage* page = destPage_;
    if (!page)
        return;
    for (const PADestInk& ink : page->Inks()) {
        ColorEntry e;
        e.cyan = ink.cyan;
        e.magenta = ink.magenta;
        e.yellow = ink.yellow;
        e.black = ink.black;
        e.name = ink.name;
        e.tint = ink.value;
        e.selected = ink.isBlack;
        out.push_back(e);
    }
}

// Returns -2 when no page is selected and -1 when the pages differ. Kinds 3 and 3 give 3, while 3
// and 5 give -1.
int PADestView::GetSelectedTag() const {
    int tag = -2;
    for (GEVGraficObject* o : selection()) {
        if (o->get_Name() != L"Page" || !manager_)
            continue;
        const int t = manager_->GetMarkKind(static_cast<PAFormObject*>(o)->FormIndex());
        if (tag == -2)
            tag = t;
        else if (tag != t)
            return -1;
    }
    return tag;
}

// Adds the margin to the stored matrix, which knows only the page. With a height of 11 and margins
// of 1, the view point (1, 1) becomes (0, 11), the page's top left corner.
GEVMatrix PADestView::GetViewToPageMatrix() const {
    GEVMatrix m = viewMatrix_;
    m.e -= margin_.x;
    m.f += margin_.y;
    return m;
}

GEVRect PADestView::GetDestPageRect() {
    for (GEVGraficObject* o : Objects())
        if (o->get_Name() == L"DestPage")
            return o->GetBounds();
    return get_Extends();
}

// Uses the same walk and conditions as SelectNext, so the answer tells whether that call would
// move the selection. There is no wrapping round at either end.
bool PADestView::HasNextSelectable(bool forward) {
    const auto chosen = selection();
    if (chosen.size() != 1)
        return false;
    std::vector<GEVGraficObject*> all(Objects().begin(), Objects().end());
    if (!forward)
        std::reverse(all.begin(), all.end());
    bool passed = false;
    for (GEVGraficObject* o : all) {
        if (o == chosen.front()) {
            passed = true;
            continue;
        }
        if (passed && paIsFormObject(o) && o->selectable && o->visible)
            return true;
    }
    return false;
}

void PADestView::SelectNext(bool forward) {
    const auto chosen = selection();
    if (chosen.size() != 1)
        return;
    std::vector<GEVGraficObject*> all(Objects().begin(), Objects().end());
    if (!forward)
        std::reverse(all.begin(), all.end());
    bool passed = false;
    for (GEVGraficObject* o : all) {
        if (o == chosen.front()) {
            passed = true;
            continue;
        }
        if (passed && paIsFormObject(o) && o->selectable && o->visible) {
            // The old object is deselected only once a successor is found; at the end of the list
            // the selection stays as it is.
            chosen.front()->Deselect(get_DC());
            o->Select(get_DC());
            RedrawAll();
            Tell(L"SelectionChanged");
            return;
        }
    }
}

bool PADestView::IsAuxLineSelected() const {
    for (GEVGraficObject* o : selection())
        if (o->get_Name() == L"AuxLine")
            return true;
    return false;
}

// Forms alone are asked, and a selection without a form gives false. Since AllSelectedMovable
// works the same way, a mix of locked and free forms makes both answers false.
bool PADestView::AllSelectedLocked() const {
    bool any = false;
    for (GEVGraficObject* o : selection())
        if (paIsFormObject(o)) {
            if (o->movable)
                return false;
            any = true;
        }
    return any;
}

bool PADestView::AllSelectedMovable() const {
    bool any = false;
    for (GEVGraficObject* o : selection())
        if (paIsFormObject(o)) {
            if (!o->movable)
                return false;
            any = true;
        }
    return any;
}

// Replaces the user's guide lines: 1 gives a cross through the page's middle, 2 and above a grid
// set, and any other value just removes the lines.
void PADestView::SetAuxLines(int choice, GridSetList* grids) {
    bool deselected = false;
    // The lines are collected first, because removing them inside the loop would change the list
    // being walked.
    std::vector<GEVGraficObject*> gone;
    for (GEVGraficObject* o : Objects())
        if (o->get_Name() == L"AuxLine") {
            if (o->selected) {
                o->Deselect(get_DC());
                deselected = true;
            }
            if (o->selectable)
                gone.push_back(o);
        }
    for (GEVGraficObject* o : gone)
        RemoveObject(o);
    if (deselected)
        Tell(L"SelectionChanged");
    if (choice == 1 && destPage_) {
        const GEVRect r = destPage_->GetBounds();
        GEVDeviceContext& dc = get_DC();
        for (const auto& [a, b] :
             {std::pair<GEVPoint, GEVPoint>{{0, r.height / 2}, {r.width, r.height / 2}},
              {{r.width / 2, 0}, {r.width / 2, r.height}}}) {
            auto* line = new GOAuxLine(&dc, margin_, a, b);
            line->selectable = true;
            line->movable = true;
            AddGraficObject(line, GEVGoList::Stacking::OnTop);
        }
    } else if (choice >= 2 && grids && manager_ && manager_->tool()) {
        GridData grid;
        GEVDeviceContext& dc = get_DC();
        // The first two choices are not grid sets, so choice 2 asks for the set at index 0.
        if (grid.SelectSetByName(grids->GetSetName(choice - 2).c_str()))
            grid.ForEachPageBox(
                manager_->tool(), manager_->currentPage(),
                [&](double x0, double y0, double x1, double y1) {
                    auto* line = new GOAuxLine(&dc, margin_, {x0, y0}, {x1, y1});
                    line->selectable = true;
                    line->movable = true;
                    AddGraficObject(line, GEVGoList::Stacking::OnTop);
                    return true;
                },
                3, 3, GridData::LineY::FromCropTop);
    }
    RedrawAll();
}

// Must run before an edit alters the page or its forms, since it records the state that an undo
// returns to. Without a manager it does nothing.
void PADestView::BeforeChange() {
    if (!manager_)
        return;
    // The page's first change normalises it: the frame must not take that for a change from
    // outside (which makes a new manager), and the bitmaps of the page as it was go.
    Tell(L"IgnoreContentDidChange");
    const bool prepared = manager_->PreparePageChange();
    // The state is saved after the page has been prepared, so an undo leads back to the prepared
    // page and not to the one before it.
    manager_->SaveUndoState();
    Tell(L"ConsiderContentDidChange");
    if (prepared && manager_->tool())
        CachedBitmap::Instance()->RemoveBmp(manager_->tool()->getPDDoc());
}

void PADestView::GetExtent(GEVRect& r) {
    r = get_Extends();
    // The targets count even while hidden, so the extent does not jump when a drag begins. Without
    // targets the union is made with r itself and changes nothing.
    GEVRect eyes = bullsEyes_.Objects().empty() ? r : bullsEyes_.get_Extends();
    UnionRect(r, eyes);
    // Never less than the page with its margin on every side.
    GEVRect e;
    QVXView::GetExtent(e);
    UnionRect(r, e);
}

void PADestView::GetZoomExtent(GEVRect& r) {
    const GEVRect d = GetDestPageRect();
    r = {d.x - margin_.x, d.y - margin_.x, d.width + 2 * margin_.x, d.height + 2 * margin_.x};
}

void PADestView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    GEVRect r = pending;
    GEVRect overlap;
    // Drawing is limited to the part of the page that needs it; when the pending area misses the
    // page, the whole pending area is used.
    if (destPage_ && IntersectRect(overlap, pending, destPage_->GetBounds()))
        r = overlap;
    Tell(L"IgnoreContentDidChange");
    GEVDeviceContext& dc = get_DC();
    dc.SetClipRect(r);
    Draw(dc, r);
    // The clip must be lifted before the selection is drawn, or markings that reach past the
    // page's edge would be cut off.
    dc.ResetClip();
    DrawSelection(dc);
    Tell(L"ConsiderContentDidChange");
}

// --- DnDIdMap ---

DnDIdMap::DnDIdMap(PADestView* view)
    : view_(view), data_(new wxCustomDataObject(wxDataFormat(IdMapDrag::kFormat))) {
    // The drop target owns the data object from here on; data_ is kept only to read the received
    // bytes.
    SetDataObject(data_);
}

wxDragResult DnDIdMap::OnEnter(wxCoord, wxCoord, wxDragResult def) {
    view_->OnDragEnter();
    return def;
}

wxDragResult DnDIdMap::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
    view_->HighlightBullsEye(x, y);
    return def;
}

void DnDIdMap::OnLeave() {
    view_->OnDragLeave();
}

wxDragResult DnDIdMap::OnData(wxCoord x, wxCoord y, wxDragResult def) {
    // GetData fills the data object from the drag source, so data_ holds nothing of this drop
    // until it has succeeded.
    if (!GetData())
        return wxDragNone;
    return Deliver(x, y, data_->GetData(), data_->GetSize(), def);
}

wxDragResult DnDIdMap::Deliver(wxCoord x, wxCoord y, const void* data, size_t size,
                               wxDragResult def) {
    std::map<std::wstring, int> node;
    if (!IdMapDrag::Read(data, size, node)) {
        // DropNode, which otherwise ends the drag state, is not reached with unreadable data, so
        // the bull's-eyes are hidden here.
        view_->OnDragLeave();
        return wxDragNone;
    }
    // A refused drop or a cancelled dialog is reported to the drag source as wxDragNone, meaning
    // that nothing was taken.
    return view_->DropNode(x, y, node) ? def : wxDragNone;
}
