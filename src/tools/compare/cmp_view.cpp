/*
 * Renders page A, page B or their difference into a view and reads single difference values back
 * out of it. CMPView builds one GoCompPage from the document set; its Draw renders the sides the
 * mode needs into two page caches and derives up to three difference bitmaps, which are dropped on
 * a fresh render or by ClearCache. Draw also records the size and place of the raster, and
 * DifferenceAt depends on these, so a readout needs an earlier drawing in a difference mode.
 * CMPEventHandler turns clicks into ShowSelPoint, which starts CMPDeltaE, the gesture that samples
 * the page while the button is held.
 */
#include "tools/compare/cmp_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/compare/cmp_config_file.h"
#include "tools/compare/cmp_doc_set.h"
#include "view/gev_bitmap.h"
#include "view/gev_page_style.h"
#include "view/gev_shapes.h"
#include "view/view_rects.h"

namespace {

// The render of one page of the set over an area of upright points: the pixel matrix is the
// page's upright matrix followed by the zoom and the bitmap origin, the update rectangle the
// area mapped back into the page's own space. True when the page was rendered anew.
bool cmpRender(CachedPage& cache, PDFTool* doc, int page, const double upright[6],
               const double area[4], double zoom, double originX, double originY, int width,
               int height, SColTable* inks, bool outputIntent) {
    // The origin is subtracted after scaling, so it is in pixels. At zoom 2 an area starting at x
    // 100 has the origin 200, which puts that point on pixel column 0.
    const double m[6] = {upright[0] * zoom,
                         upright[1] * zoom,
                         upright[2] * zoom,
                         upright[3] * zoom,
                         upright[4] * zoom - originX,
                         upright[5] * zoom - originY};
    // The inverse is taken without the zoom because the update rectangle is wanted in the page's
    // own units, not in pixels. A matrix that cannot be inverted reports false, the same answer as
    // an unchanged cache.
    double inverse[6] = {upright[0], upright[1], upright[2], upright[3], upright[4], upright[5]};
    if (!InvertMatrixChecked(inverse))
        return false;
    double user[4] = {area[0], area[1], area[2], area[3]};
    TransformBBox(user, inverse);
    ASFixedMatrix fm;
    MatrixToFixed(fm, m);
    int32_t fr[4];
    DoubleRectToFixedRect(fr, user);
    const ASFixedRect rect{fr[0], fr[1], fr[2], fr[3]};
    return cache.update(doc, page, width, height, rect, fm, inks,
                        outputIntent ? CachedPage::PDFXInfo::Kept : CachedPage::PDFXInfo::Hidden,
                        nullptr, nullptr, 0, 0, 0, 1);
}

// A copy of a page's inks with the union's types and outputs, so switched-off inks are hidden.
std::unique_ptr<SColTable> cmpShownInks(SColTable* page, SColTable* all) {
    // The settings are changed on a copy, so the page's own table keeps its values. A page without
    // a table gives null, and without a union the copy stays as it is.
    if (!page)
        return nullptr;
    auto out = std::make_unique<SColTable>(*page);
    if (all)
        out->takeSettings(*all, {.typeAndPurpose = true, .output = true});
    return out;
}

} // namespace

GoCompPage::GoCompPage(const GEVPoint& origin, CMPDocSet* docSet, CMPConfigFile* resultFile)
    : origin_(origin), docSet_(docSet), resultFile_(resultFile) {
    SetName(L"DestPage");
    // The palette is indexed by raster byte: below the threshold it gives white, from the
    // threshold on only the first channel stays at 255. With a result file, 3 is still white and 4
    // is marked.
    const int threshold = Threshold();
    for (int i = 0; i < 256; ++i) {
        const bool marked = i >= threshold;
        palette_[3 * i] = 255;
        palette_[3 * i + 1] = marked ? 0 : 255;
        palette_[3 * i + 2] = marked ? 0 : 255;
    }
    UpdateBounds();
}

GoCompPage::~GoCompPage() = default;

int GoCompPage::Threshold() const {
    return resultFile_ ? 4 : 12;
}

// docSet_ is used unchecked, so the page needs a document set for as long as it is used. With 72
// points to the inch, a box 595 points wide becomes about 8.26 inches.
void GoCompPage::UpdateBounds() {
    const double* b = docSet_->boxA();
    const double w = (b[2] - b[0]) / 72, h = (b[3] - b[1]) / 72;
    // The object keeps the identity matrix: it draws in view inches (bounds are taken through
    // the object's matrix).
    SetBounds({origin_.x, origin_.y, w, h});
}

// The recorded raster size stays, but with all three bitmaps gone the next difference drawing
// computes a new raster whatever that size is.
void GoCompPage::ClearCache() {
    pageA_.Clear();
    pageB_.Clear();
    for (auto& d : diff_)
        d.reset();
}

// Delivers one byte per pixel, bottom row first, either from the result file's mask or from the
// two rendered pages. The bytes belong to flipped_ or to the document set and are not the caller's
// to free; a later computation may overwrite them, so Draw turns them into a bitmap at once.
const uint8_t* GoCompPage::raster(int width, int height, const double area[4]) {
    if (resultFile_) {
        resultFile_->BuildDiffMask(width, height, area, docSet_->GetColors());
        const uint8_t* top = resultFile_->GetDiffMask();
        if (!top)
            return nullptr;
        // The masks run from the top row down, the page bitmaps from the bottom row up.
        flipped_.resize(size_t(width) * size_t(height));
        // With a height of 3, output row 0 takes mask row 2, row 1 stays in place and row 2 takes
        // mask row 0.
        for (int y = 0; y < height; ++y)
            std::copy(top + size_t(height - 1 - y) * size_t(width),
                      top + size_t(height - y) * size_t(width),
                      flipped_.begin() + std::ptrdiff_t(size_t(y) * size_t(width)));
        return flipped_.data();
    }
    const uint8_t* a = pageA_.GetRGBData();
    const uint8_t* b = pageB_.GetRGBData();
    // Both pages are handed over with one common width and height, so they must have been rendered
    // at that same size before.
    if (!a || !b || !docSet_->ComputeDeltaE(width, height, a, b))
        return nullptr;
    return docSet_->deltaE();
}

bool GoCompPage::renderSide(Side side, const double area[4], double zoom, int pw, int ph) {
    const bool partner = side == Side::PartnerB;
    const bool intent = docSet_->GetUseOutputIntent();
    // Without a second document no union is applied, and page A is shown with its own ink
    // settings.
    SColTable* all = docSet_->docB() ? docSet_->GetColors() : nullptr;
    if (!partner) {
        auto inks = cmpShownInks(docSet_->GetColorsA(), all);
        return cmpRender(pageA_, docSet_->docA(), docSet_->pageA(), docSet_->uprightA(), area,
                         zoom, area[0] * zoom, area[1] * zoom, pw, ph, inks.get(), intent);
    }
    auto inks = cmpShownInks(docSet_->GetColorsB(), all);
    // The lower left corners of the two boxes are laid over each other. If box A starts at x 0 and
    // box B at 10, the area 100 to 200 of A becomes 110 to 210 of B. Its size does not change, so
    // the pixels of both pages correspond.
    const double dx = docSet_->boxB()[0] - docSet_->boxA()[0];
    const double dy = docSet_->boxB()[1] - docSet_->boxA()[1];
    const double areaB[4] = {area[0] + dx, area[1] + dy, area[2] + dx, area[3] + dy};
    return cmpRender(pageB_, docSet_->docB(), docSet_->pageB(), docSet_->uprightB(), areaB, zoom,
                     areaB[0] * zoom, areaB[1] * zoom, pw, ph, inks.get(), intent);
}

const uint8_t* GoCompPage::RenderDifference(double zoom) {
    if (!docSet_->docA() || !docSet_->docB() || zoom <= 0)
        return nullptr;
    const double* box = docSet_->boxA();
    // Partial pixels are cut off: 595.3 points at zoom 2 give 1190 pixels. A box smaller than one
    // pixel either way yields null.
    const int pw = int(std::trunc((box[2] - box[0]) * zoom));
    const int ph = int(std::trunc((box[3] - box[1]) * zoom));
    if (pw < 1 || ph < 1)
        return nullptr;
    // Whether the caches really rendered again does not matter here, since the raster is computed
    // in either case.
    renderSide(Side::PageA, box, zoom, pw, ph);
    renderSide(Side::PartnerB, box, zoom, pw, ph);
    const uint8_t* bytes = raster(pw, ph, box);
    if (bytes) {
        ++computations_;
        rasterWidth_ = pw;
        rasterHeight_ = ph;
    }
    return bytes;
}

void GoCompPage::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    if (!docSet_->docA())
        return;
    // With no second document there is nothing to compare, so the set's view mode is overridden
    // and page A is shown.
    const int mode = docSet_->docB() ? docSet_->viewMode() : 1;
    UpdateBounds();
    // The page's frame and ground drawn; the update area clipped to the page, and the same in
    // points of page A. The renders' rows run from the area's top edge down, as the view's.
    GEVPageUpdate u;
    if (!DrawPageAndUpdateOf(dc, update, GetBounds(), docSet_->boxA(), u))
        return;
    bool fresh = false;
    // Modes 1 and 2 need one page each, the difference modes need both. That is why each side is
    // skipped only in the other side's plain mode.
    if (mode != 2) {
        fresh = renderSide(Side::PageA, u.area, u.zoom, u.width, u.height) || fresh;
        if (mode == 1 && pageA_.bitmap())
            pageA_.bitmap()->Draw(dc, u.place, 255);
    }
    if (mode != 1) {
        // The render call stands left of the ||, so it runs even if page A has already set fresh.
        // With the operands swapped, page B would keep its old pixels whenever page A changed.
        fresh = renderSide(Side::PartnerB, u.area, u.zoom, u.width, u.height) || fresh;
        if (mode == 2 && pageB_.bitmap())
            pageB_.bitmap()->Draw(dc, u.place, 255);
    }
    // The three bitmaps derive from the same two renders, so one new render outdates them all,
    // including those of modes not on screen.
    if (fresh)
        for (auto& d : diff_)
            d.reset();
    if (mode >= 3) {
        std::unique_ptr<GEVBitmap>& shown = diff_[mode - 3];
        if (!shown) {
            // Modes 3 to 5 differ only in how the raster is coloured. If one of their bitmaps
            // exists, the raster still fits the current renders, and switching from 3 to 5 only
            // colours the same bytes again. A changed size forces a new raster, because the kept
            // bytes are laid out for the recorded width and height.
            const bool any = diff_[0] || diff_[1] || diff_[2];
            const uint8_t* bytes = nullptr;
            if (!any || rasterWidth_ != u.width || rasterHeight_ != u.height) {
                bytes = raster(u.width, u.height, u.area);
                ++computations_;
            } else {
                bytes = resultFile_ ? flipped_.data() : docSet_->deltaE();
            }
            if (bytes) {
                rasterWidth_ = u.width;
                rasterHeight_ = u.height;
                // DifferenceAt maps view points through this place, so it has to be recorded
                // together with the raster's size.
                rasterArea_ = u.place;
                const GEVColor ground = GEV::PageStyle().background;
                shown = std::make_unique<GEVBitmap>(u.width, u.height, ground, ground);
                if (mode == 5)
                    shown->SetPalettePixels(bytes, palette_);
                else
                    shown->SetGrayPixels(bytes, mode == 3 ? GEVBitmap::GrayLevels::Inverted
                                                          : GEVBitmap::GrayLevels::AsGiven);
                shown->CreateGdiplusBitmap();
            }
        }
        if (shown)
            shown->Draw(dc, u.place, 255);
    }
}

double GoCompPage::DifferenceAt(const GEVPoint& p) const {
    if (rasterWidth_ <= 0 || rasterArea_.width <= 0 || rasterArea_.height <= 0)
        return 0;
    const double fx = (p.x - rasterArea_.x) / rasterArea_.width;
    const double fy = (p.y - rasterArea_.y) / rasterArea_.height;
    // The upper limits are exclusive, which keeps the indexes below inside the raster.
    if (fx < 0 || fy < 0 || fx >= 1 || fy >= 1)
        return 0;
    // In a raster of 200 by 100, the fractions 0.25 and 0 give column 50 and top row 0, which is
    // row 99 when counted from the bottom for rendered pages.
    const int x = int(fx * rasterWidth_);
    const int top = int(fy * rasterHeight_);
    // The result file's raster runs from the top, the render difference from the bottom row.
    if (resultFile_)
        return resultFile_->GetDiffPercent(x, top);
    return docSet_->GetDeltaEPercent(x, rasterHeight_ - 1 - top);
}

CMPDeltaE::CMPDeltaE() {
    cursorId = 11;
}

CMPDeltaE::~CMPDeltaE() = default;

// Begins a readout at a pressed point. The handler of an earlier gesture is given back first,
// because registering this one overwrites previous_.
void CMPDeltaE::Start(QVXView& view, GoCompPage* page, const GEVPoint& at) {
    GiveBackPrevious(view);
    held_ = true;
    page_ = page;
    point_ = at;
    view.CaptureMouse();
    previous_ = view.RegisterEventHandler(this);
    GEVDeviceContext& dc = view.get_DC();
    // Dividing by the zoom keeps the text the same size on screen: at zoom 2 the font size is 7.
    // Draw repeats this, as the zoom may have changed since.
    label_ = std::make_unique<GOLabel>(dc, GEVPoint{0, 0}, 14.0 / dc.get_Zoom(), L"");
    label_->SetAlpha(dc, 150);
    label_->SetMargin(dc, 0.3);
    label_->SetOffset(dc, -2.0);
    StartTimer(view, 200);
    view.DrawHandler();
}

bool CMPDeltaE::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    if (!held_)
        return GEVEventHandler::OnMouseMove(view, p, modifiers);
    point_ = p;
    view.DrawHandler();
    return true;
}

void CMPDeltaE::Draw(QVXView& view) {
    if (!held_ || !page_ || !label_)
        return;
    const GEVRect b = page_->GetBounds();
    // Off the page nothing is drawn, and Readout keeps the text of the last drawing that showed a
    // label.
    if (point_.x < b.x || point_.y < b.y || point_.x >= b.x + b.width ||
        point_.y >= b.y + b.height)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%4.1f", page_->DifferenceAt(point_));
    readout_ = std::wstring(text, text + std::strlen(text));
    GEVDeviceContext& dc = view.get_DC();
    label_->SetFontSize(dc, 14.0 / dc.get_Zoom());
    label_->SetText(dc, readout_);
    label_->SetPosition(dc, point_.x, point_.y);
    GEVRect all;
    view.get_VisibleRect(all);
    label_->Draw(dc, all);
}

// A mouse resting outside the view sends no moves, so the timer keeps the view scrolling and the
// label redrawn.
void CMPDeltaE::OnTimer(QVXView& view) {
    if (!held_)
        return;
    GEVPoint p;
    view.AutoScroll(p);
    view.DrawHandler();
}

bool CMPDeltaE::OnButtonUp(QVXView& view, const GEVPoint&, int) {
    return EndHandler(view, HandlerEnd::Finished);
}

bool CMPDeltaE::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == kGEVKeyEscape && key.modifiers == 0)
        return EndHandler(view, HandlerEnd::Cancelled);
    return false;
}

CMPView::CMPView(wxWindow* parent, GEVNotify* owner)
    : QVXToolView(parent, owner), deltaE_(std::make_unique<CMPDeltaE>()) {
    // The lambda reads page_ when it is called, not now, while page_ is still null.
    KeepPageFitted([this] { return page_ != nullptr; });
}

// The three pointers are stored but not owned, so the objects must outlive their use here or be
// replaced by another call. Rebuild runs before the zoom so that the zoom meets the new page's
// extent.
void CMPView::SetDocuments(DocContainer* container, CMPDocSet* docSet, CMPConfigFile* resultFile) {
    container_ = container;
    docSet_ = docSet;
    resultFile_ = resultFile;
    get_DC().SetBackground(GEV::PageStyle().background);
    Rebuild();
    ZoomTo(4);
}

// page_ is a plain pointer to an object in the view's list, so it is reset along with the list.
// Without a document set the view stays empty. The clip boxes are added after the page so that
// they lie above it.
void CMPView::Rebuild() {
    Clear();
    page_ = nullptr;
    if (!docSet_)
        return;
    page_ = new GoCompPage(origin_, docSet_, resultFile_);
    AddGraficObject(page_, GEVGoList::Stacking::OnTop);
    UpdatePage();
    if (resultFile_)
        AddClipBoxes(resultFile_, docSet_->boxA(), ClipBoxes::Added);
}

void CMPView::UpdatePage() {
    if (!page_)
        return;
    page_->UpdateBounds();
    const GEVRect b = page_->GetBounds();
    // The origin serves as margin on both sides: a page 8.5 inches wide with an origin of 0.5
    // gives an extent of 9.5.
    SetExtent({0, 0, b.width + 2 * origin_.x, b.height + 2 * origin_.y}, MinSize::Kept);
    RedrawAll();
}

void CMPView::ClearCache() {
    if (page_)
        page_->ClearCache();
}

void CMPView::AddClipBoxes(CMPConfigFile* resultFile, const double pageBox[4], ClipBoxes boxes) {
    if (boxes == ClipBoxes::Replaced) {
        // The outlines are collected first and removed afterwards, because removal changes the
        // list being walked. They are recognised by their name; the page is called "DestPage" and
        // stays.
        std::vector<GEVGraficObject*> rects;
        for (GEVGraficObject* o : Objects())
            if (o->get_Name() == L"Rect")
                rects.push_back(o);
        for (GEVGraficObject* o : rects)
            RemoveObject(o);
    }
    // Tested only after the removal, so Replaced with a null result file simply clears the
    // outlines.
    if (!resultFile)
        return;
    const GEVLineStyle green{1, 1, GEVColor{0, 255, 0, 255}};
    const GEVFillStyle none{0, GEVColor{0, 0, 0, 0}};
    for (int i = 0; i < resultFile->GetClipBoxCount(); ++i) {
        double clip[4];
        if (!resultFile->GetClipBox(i, clip))
            continue;
        // Points with y up become view inches with y down. With the page's top at 842, a clip top
        // of 770 lies 72 points lower, so the outline starts at 1 plus the origin 0.5, at 1.5
        // inches.
        auto* r = new GORect(get_DC(), none, green,
                             {(clip[0] - pageBox[0]) / 72 + origin_.x,
                              (pageBox[3] - clip[3]) / 72 + origin_.y, (clip[2] - clip[0]) / 72,
                              (clip[3] - clip[1]) / 72},
                             0);
        r->SetName(L"Rect");
        AddGraficObject(r, GEVGoList::Stacking::OnTop);
    }
}

bool CMPView::GoToHostPage(int page) {
    if (!docSet_ || !docSet_->hostView())
        return false;
    AVPageView view = AVDocGetPageView(docSet_->hostView());
    if (!view)
        return false;
    AVPageViewGoTo(view, page);
    return true;
}

void CMPView::ShowSelPoint(const GEVPoint& p, int modifiers) {
    if (!docSet_ || !page_)
        return;
    const GEVRect b = page_->GetBounds();
    // View inches from the page's top left to points of A, y up.
    selected_.x = (p.x - origin_.x) * 72 + docSet_->boxA()[0];
    // On a page 11 inches high with the origin 0.5, a click at y 1.5 lies 10 inches above the
    // bottom, which is 720 points above the lower edge of box A.
    selected_.y = (b.height - (p.y - origin_.y)) * 72 + docSet_->boxA()[1];
    // The gesture gets the point in view inches, as DifferenceAt expects, not the converted one.
    if (docSet_->viewMode() > 2)
        deltaE_->Start(*this, page_, p);
    Tell(L"ShowSelPoint", modifiers);
}

void CMPView::GetExtent(GEVRect& r) {
    // The page grown by its origin margin on every side, as UpdatePage sets it.
    QVXView::GetExtent(r);
}

void CMPView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    // Rendering through the host may touch the documents: the frame must not react to that.
    Tell(L"IgnoreContentDidChange");
    GEVGoList::Draw(get_DC(), pending);
    // This message must follow every drawing; leaving the method between the two would keep the
    // frame ignoring real changes.
    Tell(L"ConsiderContentDidChange");
}

CMPEventHandler::CMPEventHandler(CMPView* view) : QVXToolViewHandler(view), view_(view) {}

bool CMPEventHandler::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    // A click outside the extent is reported as handled although nothing is selected.
    if (!OnExtent(p, FarEdges::In))
        return true;
    // Alt drags only while the view is zoomed; otherwise an Alt click selects a point like a plain
    // one.
    if ((modifiers & 8) && view.IsZoomActive()) {
        StartPan(view, p, modifiers);
        return true;
    }
    view_->ShowSelPoint(p, modifiers);
    return true;
}

bool CMPEventHandler::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    // Follows the same tests as OnButtonDown, so the cursor announces what a click there would do.
    SetCursor(view,
              !OnExtent(p, FarEdges::In) ? 1 : ((modifiers & 8) && view.IsZoomActive() ? 16 : 11));
    return false;
}

bool CMPEventHandler::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (HandCursorForAlt(view, key))
        return true;
    // The result is returned directly, so a plain key of this kind never reaches the tests below,
    // even when ViewLetterKey declines it.
    if (key.kind == 1 && key.modifiers == 0)
        return ViewLetterKey(view, key.code);
    if (key.kind == 2 && key.modifiers == 20 && ZoomByKey(view, key.code))
        return true;
    if (key.kind == 2 && key.modifiers == 0) {
        if (IsPreviousPageKey(key.code) || IsNextPageKey(key.code))
            return PassOn(L"ChangePageByKey", key.code);
        // Codes 49 to 53 are the digits 1 to 5. The code is passed on unchanged, so turning it
        // into a display mode is left to the owner.
        if (key.code >= 49 && key.code <= 53)
            return PassOn(L"ChangeViewByKey", key.code);
    }
    return false;
}
