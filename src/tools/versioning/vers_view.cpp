/*
 * Shows one page of a version set as a single rendered picture or as a difference image made from
 * two of them, and turns mouse and key input into panning, zooming and change requests. Drawing
 * goes from the view through its object list to the page object, which refreshes the cached
 * pictures it needs, derives the difference from pictures 5 and 6 for display types 7 and 8, and
 * paints the result. Each picture is positioned against one reference box, so pages with different
 * box origins line up. The cached pictures, the difference bytes and the two difference images
 * depend on each other in that order, so renewing an earlier one has to drop the later ones.
 */
#include "tools/versioning/vers_view.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "view/gev_bitmap.h"
#include "view/gev_page_style.h"
#include "view/view_rects.h"

namespace {

// The box of a page (the box it falls back to when it has not that one); a unit square in
// points without a document.
void versReadBox(PDFTool* doc, int page, const char* kind, double box[4]) {
    box[0] = box[1] = 0;
    box[2] = box[3] = 72;
    if (!doc || page < 0 || page >= doc->numPages())
        return;
    double r[4] = {0, 0, 0, 0};
    // The box as the page renders: the renderer cuts a box past the media to it.
    doc->getShownPageBox(page, *kind ? kind : "TrimBox", r);
    // An empty or reversed box is ignored and the 72 point square stays, so callers get a positive
    // width and height.
    if (r[2] > r[0] && r[3] > r[1])
        std::copy(r, r + 4, box);
}

} // namespace

GoVersionPage::GoVersionPage(const GEVPoint& origin, VersionData* data)
    : origin_(origin), data_(data) {
    SetName(L"DestPage");
    BuildPalette();
    UpdateBounds();
}

GoVersionPage::~GoVersionPage() = default;

// The base file's page sets the reference when there is one, otherwise the page of the current
// document does. The other documents are shifted onto this box when rendered.
void GoVersionPage::referenceBox(double box[4]) const {
    VersEngine* engine = data_ ? data_->engine() : nullptr;
    PDFTool* doc = nullptr;
    if (engine)
        doc = data_->HasBaseFile() && engine->baseIndex() >= 0 ? engine->document(engine->baseIndex())
                                                               : data_->GetPDFTool();
    versReadBox(doc, data_ ? data_->GetCurrentPage() : 0, data_ ? data_->GetCompareBoxName() : "TrimBox", box);
}

void GoVersionPage::UpdateBounds() {
    double b[4];
    referenceBox(b);
    // Bounds are in inches and boxes in points: a box of 612 by 792 gives 8.5 by 11.
    SetBounds({origin_.x, origin_.y, (b[2] - b[0]) / 72, (b[3] - b[1]) / 72});
}

bool GoVersionPage::HasRender(int picture) const {
    return picture >= 1 && picture <= 6 && caches_[size_t(picture - 1)].bitmap() != nullptr;
}

bool GoVersionPage::HasDifferenceImage(int type) const {
    return type == 7 ? greyImage_ != nullptr : type == 8 ? colourImage_ != nullptr : false;
}

void GoVersionPage::DropCaches(VersEngine::ViewPages sides) {
    // Pictures 1, 3 and 5 sit at even positions and belong to the master, 2, 4 and 6 at odd ones
    // and belong to the compared document.
    for (int i = 0; i < 6; ++i)
        if ((i % 2 == 0 && sides.master) || (i % 2 == 1 && sides.compared))
            caches_[size_t(i)].Clear();
    DropDifferenceImages();
}

// The difference bytes stay allocated, but with both images gone Draw computes them anew before
// using them.
void GoVersionPage::DropDifferenceImages() {
    greyImage_.reset();
    colourImage_.reset();
}

// Both inputs must hold three bytes a pixel for the full width and height. The three channel
// differences are added and capped at 255: (255, 255, 255) against (250, 240, 255) gives 20.
void GoVersionPage::ComputeDifference(int width, int height, const uint8_t* first,
                                      const uint8_t* second) {
    diffWidth_ = width;
    diffHeight_ = height;
    const size_t n = size_t(width) * size_t(height);
    // The buffer only grows, so its size may exceed the current picture; the stored width and
    // height say what is valid.
    if (difference_.size() < n)
        difference_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(first[3 * i]) - int(second[3 * i])) +
                      std::abs(int(first[3 * i + 1]) - int(second[3 * i + 1])) +
                      std::abs(int(first[3 * i + 2]) - int(second[3 * i + 2]));
        difference_[i] = uint8_t(std::min(d, 255));
    }
}

void GoVersionPage::BuildPalette() {
    const int index = data_ ? std::clamp(data_->highlightColourIndex, 0, 5) : 0;
    // The index is kept as it was set, not clamped, because Draw compares it with the raw setting;
    // a clamped copy would cause a rebuild on every draw for a value out of range.
    paletteColour_ = data_ ? data_->highlightColourIndex : 0;
    uint8_t c[3] = {255, 0, 0};
    if (data_)
        for (int k = 0; k < 3; ++k)
            c[k] = uint8_t(std::clamp(data_->highlightColours[index][k], 0.0, 1.0) * 255 + 0.5);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            palette_[size_t(3 * i + k)] = i <= 6 ? 255 : c[k];
    // The colour image has the old palette built in. The grey one does not use it and stays.
    colourImage_.reset();
}

// Renders picture 1..6 over the area (points of the reference box) when anything changed;
// true when it was rendered anew.
bool GoVersionPage::render(int picture, const double area[4], double zoom, int width,
                           int height) {
    // Callers must have checked data_ and its engine, as Draw does.
    VersEngine* engine = data_->engine();
    int page = data_->GetCurrentPage();
    PDFTool* doc = engine->getViewDocument(picture, &page);
    if (!doc || page < 0)
        return false;
    int overlayPage = data_->GetCurrentPage();
    PDFTool* overlay = engine->getHighlightDocument(picture, &overlayPage);
    double ref[4], own[4];
    referenceBox(ref);
    versReadBox(doc, page, data_->GetCompareBoxName(), own);
    // The area comes in points of the reference box. If that box starts at x 10 and this page's at
    // 20, then x 100 of the area is 110 on this page.
    const double dx = own[0] - ref[0], dy = own[1] - ref[1];
    // The shown part in the document's own points, each edge kept inside what 16.16 holds.
    double user[4] = {area[0] + dx, area[1] + dy, area[2] + dx, area[3] + dy};
    for (double& v : user)
        v = std::clamp(v, -32767.0, 32767.0);
    // Scales by the zoom and moves the lower left corner of the shown part to the origin of the
    // bitmap. It uses the clamped values, so matrix and rectangle agree.
    const double m[6] = {zoom, 0, 0, zoom, -user[0] * zoom, -user[1] * zoom};
    ASFixedMatrix fm;
    MatrixToFixed(fm, m);
    int32_t fr[4];
    DoubleRectToFixedRect(fr, user);
    const ASFixedRect rect{fr[0], fr[1], fr[2], fr[3]};
    std::unique_ptr<SColTable> hidden;
    // Hidden inks apply to pictures 1 to 4 only; 5 and 6, which feed the difference, are rendered
    // without this table.
    if (picture <= 4 && engine->hideVersionInks()) {
        hidden = std::make_unique<SColTable>();
        engine->addHiddenInks(hidden.get());
    }
    static const double kBasePaper[3] = {0.95, 0.85, 0.9};
    const double* paper = picture <= 2 && data_->HasBaseFile() ? kBasePaper : nullptr;
    double ox = dx, oy = dy;
    if (overlay) {
        double second[4];
        versReadBox(overlay, overlayPage, data_->GetCompareBoxName(), second);
        // The overlay's shift is measured from the page it lies on, not from the reference box.
        ox = second[0] - own[0];
        oy = second[1] - own[1];
    }
    return caches_[size_t(picture - 1)].update(doc, page, width, height, rect, fm, hidden.get(),
                                               CachedPage::PDFXInfo::Hidden, paper, overlay,
                                               overlay ? overlayPage : 0, ox, oy, zoom);
}

void GoVersionPage::Draw(GEVDeviceContext& dc, const GEVRect& update) {
    // Stays 0 on every early return, so it names a type only when that picture was really painted.
    shownType_ = 0;
    if (!data_ || !data_->engine() || !data_->GetPDFTool())
        return;
    const int type = std::clamp(data_->GetDisplayType(), 1, 8);
    if (data_->highlightColourIndex != paletteColour_)
        BuildPalette();
    // The flag is cleared once the caches are dropped, or every draw would render again.
    if (data_->viewDirty) {
        DropCaches(VersEngine::kBothViews);
        data_->viewDirty = false;
    }
    UpdateBounds();
    double ref[4];
    referenceBox(ref);
    // The page's frame and ground drawn; the update area clipped to the page, and the same in
    // points of the reference box.
    GEVPageUpdate u;
    if (!DrawPageAndUpdateOf(dc, update, GetBounds(), ref, u))
        return;
    // Types 7 and 8 have no picture of their own and need both 5 and 6 brought up to date.
    const int first = type <= 6 ? type : 5, last = type <= 6 ? type : 6;
    for (int i = first; i <= last; ++i) {
        const bool fresh = render(i, u.area, u.zoom, u.width, u.height);
        // A renewed source picture makes both difference images stale.
        if (fresh && i >= 5)
            DropDifferenceImages();
        if (i == type && caches_[size_t(i - 1)].bitmap()) {
            caches_[size_t(i - 1)].bitmap()->Draw(dc, u.place, 255);
            shownType_ = type;
        }
    }
    if (type <= 6)
        return;
    std::unique_ptr<GEVBitmap>& shown = type == 7 ? greyImage_ : colourImage_;
    if (!shown) {
        const uint8_t* a = caches_[4].GetRGBData();
        const uint8_t* b = caches_[5].GetRGBData();
        if (!a || !b)
            return;
        // The bytes serve both images. When the user goes from grey to colour at the same size,
        // the existing grey image shows that they still hold and only the colouring is done.
        if ((!greyImage_ && !colourImage_) || diffWidth_ != u.width || diffHeight_ != u.height)
            ComputeDifference(u.width, u.height, a, b);
        const GEVColor ground = GEV::PageStyle().background;
        shown = std::make_unique<GEVBitmap>(u.width, u.height, ground, ground);
        if (type == 7)
            shown->SetGrayPixels(difference_.data(), GEVBitmap::GrayLevels::Inverted);
        else
            shown->SetPalettePixels(difference_.data(), palette_.data());
        shown->CreateGdiplusBitmap();
    }
    shown->Draw(dc, u.place, 255);
    shownType_ = type;
}

VersView::VersView(wxWindow* parent, GEVNotify* owner) : QVXToolView(parent, owner) {
    KeepPageFitted([this] { return page_ != nullptr; });
}

void VersView::SetVersionData(VersionData* data) {
    data_ = data;
    get_DC().SetBackground(GEVColor{120, 120, 120, 255});
    Clear();
    // Cleared along with the list, so that UpdatePage and the fitting condition see no page when
    // there is no data.
    page_ = nullptr;
    if (!data_)
        return;
    CreatePage();
    ZoomTo(4);
}

void VersView::CreatePage() {
    page_ = new GoVersionPage(margin_, data_);
    AddGraficObject(page_, GEVGoList::Stacking::OnTop);
    const GEVRect b = page_->GetBounds();
    // The margin is added on both sides: a page 8.5 wide with a margin of 0.5 needs an extent of
    // 9.5.
    SetExtent({0, 0, b.width + 2 * margin_.x, b.height + 2 * margin_.y}, MinSize::Kept);
}

void VersView::UpdatePage() {
    if (!page_)
        return;
    page_->UpdateBounds();
    const GEVRect b = page_->GetBounds();
    SetExtent({0, 0, b.width + 2 * margin_.x, b.height + 2 * margin_.y}, MinSize::Kept);
    RedrawAll();
}

bool VersView::GoToPage(int page) {
    if (!data_)
        return false;
    const bool changed = data_->SetCurrentPage(page);
    // Updates even when the page number did not change; the return value alone tells the caller
    // whether it did.
    UpdatePage();
    return changed;
}

void VersView::DrawContent(const GEVRect& pending) {
    // The base class draws first, so the page objects come out on top.
    QVXView::DrawContent(pending);
    GEVGoList::Draw(get_DC(), pending);
}

// The press counts as handled even when it falls outside the extent or starts no pan.
bool VersEventHandler::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    if (OnExtent(p, FarEdges::Out) && PansWith(view, modifiers))
        StartPan(view, p, modifiers);
    return true;
}

bool VersEventHandler::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    SetCursor(view, !OnExtent(p, FarEdges::Out) ? 1 : (PansWith(view, modifiers) ? 16 : 11));
    return false;
}

bool VersEventHandler::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    // Runs for every key record before any filtering, and its result is the answer when no later
    // branch takes the key.
    const bool handled = HandCursorForAlt(view, key);
    if (key.kind == 1 && key.modifiers == 0)
        return ViewLetterKey(view, key.code) || handled;
    if (key.kind != 2)
        return handled;
    if (key.modifiers == 20 && ZoomByKey(view, key.code))
        return true;
    // Code 16 is passed on both with modifiers 3 and with none, under the same name and with the
    // same value, so the receiver cannot tell the two apart from the arguments.
    if (key.modifiers == 3 && key.code == 16)
        return PassOn(L"ChangeViewByKey", 16);
    if (key.modifiers == 0) {
        if (IsPreviousPageKey(key.code) || IsNextPageKey(key.code))
            return PassOn(L"ChangePageByKey", key.code);
        if (key.code == 16 || (key.code >= 49 && key.code <= 56))
            return PassOn(L"ChangeViewByKey", key.code);
    }
    return handled;
}
