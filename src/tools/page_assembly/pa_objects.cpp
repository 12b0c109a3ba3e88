/*
 * Draws the objects placed on a destination page and keeps their forms in a FormsPDFManager in
 * step. Each placed object has its extent in own_ and a matrix_ that takes it to the view, both
 * with 72 points to the unit. A transform changes matrix_ first, then UpdateForm sends the
 * resulting placement in points to the manager; drawing and drag previews leave the form alone.
 * Pages and colour strips are painted from a scratch document that RefreshPreview fills from the
 * form, mask rectangles as a plain fill. Bull's eyes and the destination page itself add no form.
 */
#include "tools/page_assembly/pa_objects.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/cos/acr_util.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/color_entry.h"
#include "view/cached_bitmap.h"
#include "view/gev_device_context.h"

namespace {

FilePath paTempFolder() {
    return FilePath(OSPath::getTempPath().getPath().c_str());
}

GEVMatrix paTranslation(double x, double y) {
    return GEVMatrix{1, 0, 0, 1, x, y};
}

// The result applies first, then second; order matters as soon as one of them scales, turns or
// flips. The copy keeps both arguments unchanged, since Concat works in place.
GEVMatrix paTimes(const GEVMatrix& first, const GEVMatrix& second) {
    GEVMatrix out = first;
    out.Concat(second);
    return out;
}

// The lower-left corner of the destination page's CropBox (points).
void paDestOrigin(FormsPDFManager* manager, double& x0, double& y0) {
    // Without a manager or its tool the corner stays at (0, 0), so callers always get defined
    // values.
    x0 = y0 = 0;
    if (!manager || !manager->tool())
        return;
    double crop[4];
    manager->GetPageBox("CropBox", crop);
    // The box may name its corners in either order: 612, 792, 0, 0 still gives the corner (0, 0).
    x0 = std::min(crop[0], crop[2]);
    y0 = std::min(crop[1], crop[3]);
}

// A view matrix as the destination page's placement: its offsets, 72 points to the unit, from
// the page's CropBox corner.
void paPagePlacement(FormsPDFManager* manager, const GEVMatrix& m, double out[6]) {
    double x0 = 0, y0 = 0;
    paDestOrigin(manager, x0, y0);
    // Only the offsets are scaled, as a to d are plain ratios. With an offset e of 1.5 and a
    // CropBox starting at x = 10, out[4] is 72 * 1.5 + 10 = 118.
    out[0] = m.a, out[1] = m.b, out[2] = m.c, out[3] = m.d;
    out[4] = 72 * m.e + x0;
    out[5] = 72 * m.f + y0;
}

// A coefficient within 0.001 of its integer part (toward zero) becomes that integer.
double paSnap(double v) {
    // For example 1.0004 becomes 1, and the 6e-17 that a cosine of 90 degrees leaves becomes 0.
    const double whole = std::trunc(v);
    return std::abs(v - whole) < 0.001 ? whole : v;
}

} // namespace

// --- PAFormObject ---

PAFormObject::PAFormObject(const GEVPoint& origin, const GEVMatrix& view, FormsPDFManager* manager)
    : origin_(origin), view_(view), manager_(manager) {
    selectable = true;
    movable = true;
    rotatable = true;
}

PAFormObject::~PAFormObject() = default;

// Goes from the view to the page: the origin is taken off while the matrix is still in view
// coordinates, then view_ is applied, then the offsets become points. Moving the subtraction
// behind view_ would need the opposite sign wherever view_ flips an axis.
void PAFormObject::GetPlacementMatrix(double out[6]) {
    GEVMatrix m = matrix_;
    m.e -= origin_.x;
    m.f -= origin_.y;
    m.Concat(view_);
    paPagePlacement(manager_, m, out);
}

// Undoes GetViewPlacement by applying view_ a second time, which holds as long as view_ is its own
// inverse, like a flip y -> h - y. Changes matrix_ only; the form keeps its placement until
// UpdateForm runs.
void PAFormObject::SetFromPlacement(const GEVMatrix& m) {
    GEVMatrix own = paTimes(m, view_);
    own.e += origin_.x;
    own.f += origin_.y;
    matrix_ = own;
}

GEVMatrix PAFormObject::GetViewPlacement() const {
    return paTimes(paTimes(matrix_, paTranslation(-origin_.x, -origin_.y)), view_);
}

// Call after each lasting change of matrix_, or the form stays at its old place. An object with no
// form (a negative index) is skipped.
void PAFormObject::UpdateForm() {
    if (!manager_ || formIndex_ < 0)
        return;
    double placement[6];
    GetPlacementMatrix(placement);
    manager_->SetMatrix(formIndex_, placement);
}

void PAFormObject::DrawSelection(GEVDeviceContext& dc) {
    dc.set_FillStyle({0, GEVColor{0, 0, 0, 0}});
    dc.set_LineStyle({1, 1, GEVColor{0, 97, 190, 255}});
    dc.DrawRect(GetBounds());
}

void PAFormObject::Deselect(GEVDeviceContext&) {
    selected = false;
}

// Worked out anew from own_ at each call, because the transforms and RefreshPreview change matrix_
// or own_ without touching bounds_.
GEVRect PAFormObject::GetBounds() {
    SetBounds(own_);
    return bounds_;
}

// Shifts the pivot to zero, applies m and shifts back, so a pure scale or turn leaves the pivot in
// place. With a pivot at x = 1 and a scale of 2, a point at x = 3 goes to (3 - 1) * 2 + 1 = 5.
GEVMatrix PAFormObject::MovedAbout(const GEVMatrix& m, const GEVPoint& pivot) const {
    return paTimes(paTimes(paTimes(matrix_, paTranslation(-pivot.x, -pivot.y)), m),
                   paTranslation(pivot.x, pivot.y));
}

// Here m carries its own pivot: the offsets e and f are taken off first and m adds them again, so
// the point (e, f) stays where it is. Snapping a to d keeps rounding residue from building up over
// repeated turns; the offsets are not snapped.
GEVMatrix PAFormObject::LinearAbout(const GEVMatrix& m) const {
    GEVMatrix out = paTimes(paTimes(matrix_, paTranslation(-m.e, -m.f)), m);
    out.a = paSnap(out.a);
    out.b = paSnap(out.b);
    out.c = paSnap(out.c);
    out.d = paSnap(out.d);
    return out;
}

bool PAFormObject::TransformAbout(GEVDeviceContext&, const GEVMatrix& m, const GEVPoint& pivot) {
    matrix_ = MovedAbout(m, pivot);
    UpdateForm();
    return true;
}

bool PAFormObject::TransformPivot(GEVDeviceContext&, const GEVMatrix& m) {
    matrix_ = LinearAbout(m);
    UpdateForm();
    return false;
}

void PAFormObject::DrawWithMatrix(GEVDeviceContext& dc, const GEVRect& update, const GEVMatrix& m,
                                  int alpha) {
    // The update area is saved in device coordinates before ApplyMatrix and read back after it,
    // which gives the same area in the object's own coordinates. Converting it only once would
    // leave it in the view's coordinates.
    GEVRect device;
    dc.PageToDeviceRect(update, device);
    // matrix_ is swapped for the length of the drawing and put back at the end, so a preview with
    // another matrix neither moves the object nor reaches the form.
    const GEVMatrix kept = matrix_;
    matrix_ = m;
    ApplyMatrix(dc);
    GEVRect own;
    dc.DeviceToPageRect(device, own);
    DrawContent(dc, own, alpha);
    RestoreMatrix(dc);
    matrix_ = kept;
}

void PAFormObject::DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                                   const GEVPoint& pivot) {
    // Uses the same MovedAbout as TransformAbout, so the half-transparent preview lies where the
    // object will land.
    DrawWithMatrix(dc, r, MovedAbout(m, pivot), 160);
}

void PAFormObject::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r,
                                        const GEVMatrix& m) {
    DrawWithMatrix(dc, r, LinearAbout(m), 160);
}

// --- GOPage ---

int32_t GOPage::SourcePageId(PDDoc source, int pageIndex) {
    // The same source page gives the same id in every destination page: its file name and page.
    const std::wstring name = ACRUtil::AcquirePDDocName(source) + L"#" + std::to_wstring(pageIndex);
    // The mask keeps 30 bits, so the id fits a positive int32_t; with 0 turned into 1 the range is
    // 1 to 0x3FFFFFFF. Different pages can in principle share an id, as it is a hash.
    const int32_t id = int32_t(std::hash<std::wstring>{}(name) & 0x3FFFFFFF);
    return id == 0 ? 1 : id;
}

void GOPage::makeScratch() {
    // A failed creation raises an SDK exception; it ends here as a null scratch_, which
    // RefreshPreview and DrawContent both check for.
    DURING
    scratch_ = PDDocCreate();
    HANDLER
    scratch_ = nullptr;
    END_HANDLER
}

GOPage::GOPage(GEVDeviceContext&, const GEVPoint& origin, const GEVMatrix& view, PDDoc source,
               int pageIndex, FormsPDFManager* manager)
    : PAFormObject(origin, view, manager) {
    DBG_TRACE_SCOPE("GOPage::GOPage");
    SetName(L"Page");
    makeScratch();
    if (!source || !manager_ || !manager_->tool())
        return;
    // The page is placed from a copy of its own: placing turns a rotated page upright and moves
    // its boxes to the origin, which must not happen to the source document.
    PDDoc copy = nullptr;
    DURING
    copy = PDDocCreate();
    HANDLER
    copy = nullptr;
    END_HANDLER
    if (!copy)
        return;
    {
        // This block ends before the copy is closed, so both tools are gone while their documents
        // are still open.
        AnyInfo info;
        PDFTool from(source, paTempFolder(), &info, nullptr, nullptr, FilePath());
        PDFTool tool(copy, paTempFolder(), &info, nullptr, nullptr, FilePath());
        const int32_t at = tool.insertPage(&from, pageIndex, -1);
        if (at >= 0 && manager_->NormalizePage(&tool, at, FormsPDFManager::OffOrigin::Moved)) {
            // The box in points becomes an extent in view units, whatever the order of its
            // corners: 612 by 792 points gives 8.5 by 11.
            double crop[4];
            tool.getPageBox(at, "CropBox", crop);
            own_ = {std::min(crop[0], crop[2]) / 72, std::min(crop[1], crop[3]) / 72,
                    std::abs(crop[2] - crop[0]) / 72, std::abs(crop[3] - crop[1]) / 72};
            // The upright page's top-left corner at the object's origin.
            matrix_ = GEVMatrix{1, 0, 0, -1, -own_.x, own_.y + own_.height};
            // own_ and matrix_ must be set by now, since the placement handed to the new form is
            // derived from them.
            double placement[6];
            GetPlacementMatrix(placement);
            formIndex_ = manager_->AddPageForm(tool, placement, at, 1.0, nullptr,
                                               FormsPDFManager::SourceTraps::Kept,
                                               SourcePageId(source, pageIndex), 0);
        }
    }
    // The copy is done with: from here on the preview comes from the manager's form. An error
    // while closing is swallowed.
    DURING
    PDDocClose(copy);
    HANDLER
    END_HANDLER
    scalable = formIndex_ >= 0 && manager_->ItemFlag(formIndex_);
    RefreshPreview();
}

// Takes on a form the manager already has instead of adding one. matrix_ is not set here, so the
// placement has to be brought in separately, as SetFromPlacement does.
GOPage::GOPage(GEVDeviceContext&, const GEVPoint& origin, const GEVMatrix& view,
               FormsPDFManager* manager, int formIndex)
    : PAFormObject(origin, view, manager) {
    SetName(L"Page");
    formIndex_ = formIndex;
    scalable = manager_ && formIndex_ >= 0 && manager_->ItemFlag(formIndex_);
    makeScratch();
    RefreshPreview();
}

GOPage::GOPage(GEVDeviceContext&, const GEVPoint& origin, const GEVMatrix& view, SColTable& inks,
               const ColorStripStyle& style, FormsPDFManager* manager)
    : PAFormObject(origin, view, manager) {
    SetName(L"Page");
    scalable = true;
    makeScratch();
    if (!manager_)
        return;
    // The strip's size is asked for before the strip exists, because the placement passed to
    // AddColorStrip depends on it.
    double box[4];
    FormsPDFManager::GetColorStripSize(inks, style, box);
    own_ = {box[0] / 72, box[1] / 72, (box[2] - box[0]) / 72, (box[3] - box[1]) / 72};
    // Flips y and puts the top-left corner at (0, 0): y = own_.y + own_.height maps to 0, and y =
    // own_.y maps to own_.height.
    matrix_ = GEVMatrix{1, 0, 0, -1, -own_.x, own_.y + own_.height};
    double placement[6];
    GetPlacementMatrix(placement);
    formIndex_ = manager_->AddColorStrip(inks, placement, style);
    RefreshPreview();
}

GOPage::~GOPage() {
    // The form leaves the manager only when this object owns it; otherwise it outlives the object.
    if (ownsForm_ && manager_ && formIndex_ >= 0)
        manager_->Remove(formIndex_);
    if (scratch_) {
        // The cached bitmaps are looked up by document, so they are dropped while scratch_ is
        // still open.
        CachedBitmap::Instance()->RemoveBmp(scratch_);
        DURING
        PDDocClose(scratch_);
        HANDLER
        END_HANDLER
    }
}

// Run this again after the form's content changes. When extraction fails, own_ keeps its earlier
// extent.
void GOPage::RefreshPreview() {
    if (!scratch_ || !manager_ || formIndex_ < 0)
        return;
    AnyInfo info;
    PDFTool tool(scratch_, paTempFolder(), &info, nullptr, nullptr, FilePath());
    // The old page goes first so that the extracted one becomes page 0, whose CropBox is read
    // below; its bitmap goes too, or the old picture could still be shown.
    if (tool.numPages() > 0) {
        tool.deletePages(0, 0);
        CachedBitmap::Instance()->RemoveBmp(scratch_);
    }
    if (!manager_->ExtractToPage(tool, formIndex_))
        return;
    double crop[4];
    tool.getPageBox(0, "CropBox", crop);
    own_ = {std::min(crop[0], crop[2]) / 72, std::min(crop[1], crop[3]) / 72,
            std::abs(crop[2] - crop[0]) / 72, std::abs(crop[3] - crop[1]) / 72};
}

void GOPage::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    // The form is looked up before its opacity is asked for, and a missing one counts as opaque. A
    // selected object is drawn at 160 whatever its opacity; otherwise 0.5 gives int(127.5) = 127.
    const double opacity =
        manager_ && formIndex_ >= 0 && manager_->list() && manager_->list()->form(formIndex_)
            ? manager_->GetOpacity(formIndex_)
            : 1.0;
    DrawWithMatrix(dc, update, matrix_, selected ? 160 : int(opacity * 255));
}

void GOPage::DrawContent(GEVDeviceContext& dc, const GEVRect& own, int alpha) {
    if (!scratch_) {
        DBG_TRACE(DBG::LEVEL_ERROR, "GOPage::DoDraw", "Invalid document reference");
        return;
    }
    // The flip in matrix_ can turn the area upside down on its way back from the device: y = 11
    // with height -2 becomes y = 9 with height 2. The overlap with own_ below needs positive
    // sizes.
    GEVRect r = own;
    if (r.width < 0)
        r.x += r.width, r.width = -r.width;
    if (r.height < 0)
        r.y += r.height, r.height = -r.height;
    const double x0 = std::max(r.x, own_.x), y0 = std::max(r.y, own_.y);
    const double x1 = std::min(r.x + r.width, own_.x + own_.width);
    const double y1 = std::min(r.y + r.height, own_.y + own_.height);
    if (!(x1 > x0 && y1 > y0))
        return;
    // The cache serves only small pictures. An 8.5 by 11 page at zoom 2 gives 17 * 22 = 374 and
    // uses it; at zoom 3 it gives 25.5 * 33 = 841.5 and bypasses it.
    const GEVRect b = GetBounds();
    const double zoom = dc.get_Zoom();
    const RenderPage::PageCache cache = (b.width * zoom) * (b.height * zoom) < 500
                                            ? RenderPage::PageCache::Use
                                            : RenderPage::PageCache::Bypass;
    renderer_.DrawPage(dc, scratch_, 1, GEVRect{x0, y0, x1 - x0, y1 - y0}, alpha, cache);
}

// --- GOMaskRect ---

GOMaskRect::GOMaskRect(GEVDeviceContext&, const GEVPoint& origin, const GEVMatrix& view,
                       FormsPDFManager* manager, int formIndex)
    : PAFormObject(origin, view, manager) {
    SetName(L"MaskRect");
    scalable = true;
    const double white[4] = {0, 0, 0, 0};
    colour_ = MarkColor(white);
    if (!manager_)
        return;
    // A negative index asks for a new rectangle in the starting colour; any other index takes on
    // that form and reads its colour back.
    if (formIndex < 0) {
        double placement[6];
        GetPlacementMatrix(placement);
        formIndex_ = manager_->AddRectangle(72 * own_.width, 72 * own_.height, placement, colour_,
                                            1.0);
    } else {
        formIndex_ = formIndex;
        ReadColor();
    }
}

void GOMaskRect::ReadColor() {
    if (!manager_ || formIndex_ < 0)
        return;
    // The returned colour is owned here and freed on return; a form without one shows as white.
    std::unique_ptr<MarkColor> stored(manager_->GetMarkColor(formIndex_));
    const double white[4] = {0, 0, 0, 0};
    colour_ = stored ? *stored : MarkColor(white);
}

// Takes the origin off after view_, hence the plus for y. This matches the base method when view_
// keeps x and flips y: with f = 3, origin y = 1 and a view height of 11, both give 9.
void GOMaskRect::GetPlacementMatrix(double out[6]) {
    GEVMatrix m = paTimes(matrix_, view_);
    m.e -= origin_.x;
    m.f += origin_.y;
    paPagePlacement(manager_, m, out);
}

// The new colour is kept for drawing even when there is no form to recolour, in which case the
// result is false. The current size and placement go along with the colour.
bool GOMaskRect::SetColor(const MarkColor& colour) {
    colour_ = colour;
    if (!manager_ || formIndex_ < 0)
        return false;
    double placement[6];
    GetPlacementMatrix(placement);
    return manager_->RecolorRectangle(formIndex_, 72 * own_.width, 72 * own_.height, placement,
                                      colour_);
}

void GOMaskRect::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    DrawWithMatrix(dc, update, matrix_, selected ? 160 : 255);
}

void GOMaskRect::DrawContent(GEVDeviceContext& dc, const GEVRect&, int alpha) {
    double rgb[3] = {1, 1, 1};
    colour_.ToRGB(rgb);
    dc.set_LineStyle({0, 1, GEVColor{0, 0, 0, 0}});
    dc.set_FillStyle({1, GEVColor{uint8_t(rgb[0] * 255), uint8_t(rgb[1] * 255),
                                  uint8_t(rgb[2] * 255), uint8_t(alpha)}});
    // ApplyMatrix is in force here, so the rectangle is given in its own coordinates.
    dc.DrawRect(own_);
}

// --- GOBullsEye ---

GOBullsEye::GOBullsEye(GEVDeviceContext&, const GEVPoint& centre, double radius, int id)
    : centre_(centre), radius_(radius) {
    SetName(L"BullsEye");
    properties_[L"BullsID"] = id;
    selectable = false;
    movable = false;
    // The bounds follow the given radius, while Draw uses fixed sizes; changing the radius alters
    // the area the object covers, not its picture.
    bounds_ = {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

void GOBullsEye::Draw(GEVDeviceContext& dc, const GEVRect&) {
    dc.set_LineStyle({0, 1, GEVColor{0, 0, 0, 0}});
    dc.set_FillStyle({1, highlighted_ ? GEVColor{79, 141, 203, 255} : GEVColor{0, 0, 0, 128}});
    dc.DrawEllipse(centre_, 0.13, 0.13, 0, 360);
    dc.set_FillStyle({1, GEVColor{222, 222, 222, 255}});
    dc.DrawRect({centre_.x - 0.02, centre_.y - 0.08, 0.04, 0.16});
    dc.DrawRect({centre_.x - 0.08, centre_.y - 0.02, 0.16, 0.04});
}

// --- GoPADestPage ---

// From the document, not the manager: a paint may come after the manager is gone.
void GoPADestPage::DisplayMatrix(double out[6]) const {
    FormsPDFManager::NormalizeMatrix(doc_, pageIndex_, FormsPDFManager::OffOrigin::Left, out);
}

GoPADestPage::GoPADestPage(const GEVPoint& position, FormsPDFManager* manager)
    : GoBGPage(position, manager && manager->tool() ? manager->tool()->getPDDoc() : nullptr,
               manager ? manager->currentPage() : 0, "CropBox"),
      manager_(manager) {
    DBG_TRACE_SCOPE("GoPADestPage::GoPADestPage");
    SetName(L"DestPage");
    selectable = false;
    movable = false;
    if (!manager_ || !manager_->tool())
        return;
    // The page as the manager lists its marks: upright, as it will be normalised.
    double box[4];
    // Replaces the rectangle the base class took from the document, so that the page shown and the
    // manager's placements share one box.
    manager_->GetPageBox("CropBox", box);
    SetPageRect(box);
    // Process colours go in first, then the inks of the current page alone, so the list has the
    // process colours even for a page that does not use them.
    SColTable inks(20);
    inks.addProcessColors();
    manager_->tool()->fillColorTable(&inks, manager_->currentPage(), manager_->currentPage(),
                                     InkOutput::Own);
    for (int i = 0; i < inks.getCount(); ++i) {
        SColor* ink = inks.at(i);
        if (!ink)
            continue;
        PADestInk entry;
        double cmyk[4] = {0, 0, 0, 0};
        ink->getCMYK(cmyk);
        entry.cyan = cmyk[0], entry.magenta = cmyk[1], entry.yellow = cmyk[2],
        entry.black = cmyk[3];
        const char* name = ink->getName();
        const std::string narrow = name ? name : "";
        entry.name = ColorEntryName(narrow.c_str());
        // Tested on the ink's raw name, because ColorEntryName may give a different text for
        // display.
        entry.isBlack = narrow == "Black";
        inks_.push_back(entry);
    }
}
