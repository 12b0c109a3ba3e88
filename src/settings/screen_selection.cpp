// Screening object selection: hit tests of the page's layers (paths by their geometry in
// micrometres), selection by likeness, the drawn selection, and halftones applied to the
// selected layers.
#include "settings/screen_selection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <set>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "color/s_col_table.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/halftone_group.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "view/page_view_drawing.h"

namespace {

constexpr ASFixed kScreenHitTolerance = 655; // 0.01 in 16.16
// About 352.78 micrometres. Page points and line widths are both multiplied by it, so that they
// can be compared with a path's geometry.
constexpr double kScreenMicronsPerPoint = 25400.0 / 72.0;
constexpr uint16_t kScreenParseError = 200;
constexpr int kScreenInvalidateMargin = 2;

// The same point as the 16.16 pair passed beside it: boxes are tested with the fixed pair, path
// geometry with this one.
struct ScreenHitPoint {
    double x; // micrometres on the page
    double y;
};

// The path's geometry in micrometres on the page (its matrix applied); false when it cannot be
// built.
bool screenPathGraphic(PDFPathLayer* path, bool area, ObjGraphic& g, double& scale) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (const double* own = path->findMatrix())
        std::copy(own, own + 6, m);
    // The root of the determinant is the mean scale of the matrix: 2 0 0 2 gives 2, and 1 0 0 4
    // gives 2 as well, so a line under an uneven matrix is given one averaged width.
    scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
    // The builder takes points to micrometres first; the matrix then works in micrometres.
    ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
    t.pointsToMicrons();
    const std::span<const ASInt32> kinds = path->kinds();
    const std::span<const double> coords = path->coords();
    return g.buildFromPath(kinds.data(), static_cast<int32_t>(kinds.size()), coords.data(),
                           static_cast<int32_t>(coords.size()),
                           area ? PaintSide::Fill : PaintSide::Stroke, nullptr, &t, nullptr,
                           {.clamp = true});
}

// A path is hit by its geometry: inside a filled or clipping path, or near enough to the line
// of one that is only stroked (half the line width plus half a millimetre).
bool screenPathHit(PDFPathLayer* path, const ScreenHitPoint& point) {
    const bool area = path->isFilled() || path->isClip();
    ObjGraphic g;
    double scale = 1;
    if (!screenPathGraphic(path, area, g, scale))
        return true; // a geometry that cannot be built counts as hit
    if (area) {
        const bool evenOdd =
            (path->paintFlags() & (PDFParse::kFillEvenOdd | PDFParse::kClipEvenOdd)) != 0;
        // An even-odd path skips this step, because normalizing it by the nonzero rule could fill
        // holes that its own rule leaves open.
        if (!evenOdd)
            g.normalize({.nonzero = true});
        return g.containsPoint(point.x, point.y, 0.001);
    }
    const PDFLineState* line = path->findLineState();
    // A path without a line state counts as 1 point wide, the PDF default.
    const double width = (line ? line->width : 1.0) * scale * kScreenMicronsPerPoint;
    // distanceTo answers the squared distance.
    const double squared = g.distanceTo(point.x, point.y);
    // Both sides are squared, hence the division by 4. For a 1 point line at scale 1 the width is
    // about 353 micrometres, so a point up to 1353 / 2, about 676 micrometres, from the line is a
    // hit.
    return squared <= (width + 1000) * (width + 1000) / 4;
}

// The layer hit at the point: a path by its geometry (its box grown by the reach of a stroke
// first), any other layer by its box within the tolerance.
bool screenLayerHit(PDFLayer* layer, const ASFixed point[2], const ScreenHitPoint& hit) {
    if (!layer->isPainted())
        return false;
    if (layer->getKind() != PDFLayer::kPath)
        return layer->hitTest(point, nullptr, nullptr, kScreenHitTolerance,
                              PDFLayer::ClipLayers::Skipped) != nullptr;
    auto* path = static_cast<PDFPathLayer*>(layer);
    ASFixed box[4]; // left, top, right, bottom
    if (!layer->getFixedBBox(box, PDFLayer::LineWidth::Included))
        return false;
    // One millimetre is 185771 in 16.16 points, so with the tolerance the box grows by 186426,
    // about 2.84 points. That exceeds the half millimetre which screenPathHit allows beyond the
    // line's edge, and the finer decision is left to the geometry.
    const ASFixed reach = kScreenHitTolerance + static_cast<ASFixed>(65536.0 * 72.0 / 25.4);
    if (point[0] < box[0] - reach || point[0] > box[2] + reach || point[1] > box[1] + reach ||
        point[1] < box[3] - reach)
        return false;
    // The clip box grows by the small tolerance alone, so the part of a line that is clipped away
    // cannot be picked through the wider reach.
    if (const ASFixed* clip = layer->clipBox())
        if (point[0] < clip[0] - kScreenHitTolerance || point[0] > clip[2] + kScreenHitTolerance ||
            point[1] > clip[1] + kScreenHitTolerance || point[1] < clip[3] - kScreenHitTolerance)
            return false;
    return screenPathHit(path, hit);
}

// The topmost layer of the list hit at the point, after the open forms that lead to it
// (outermost first); false when none is hit.
bool screenHitChain(PDFLayerList* list, const ASFixed point[2], const ScreenHitPoint& hit,
                    std::vector<PDFLayer*>& chain) {
    // Goes from the last layer back, because later page content is painted over earlier content.
    for (PDFLayer* l = list->last; l; l = l->previous) {
        if (PDFLayerList* inner = l->innerList()) {
            chain.push_back(l);
            if (screenHitChain(inner, point, hit, chain))
                return true;
            // A form in which nothing is hit is taken off again, so the chain is as it was on
            // entry and the search goes on behind the form. A form is not hit by its own box.
            chain.pop_back();
            continue;
        }
        if (screenLayerHit(l, point, hit)) {
            chain.push_back(l);
            return true;
        }
    }
    return false;
}

// A layer inside open forms counts as selected only while the forms around it are selected.
void screenSelectChain(const std::vector<PDFLayer*>& chain, bool on) {
    if (chain.empty())
        return;
    chain.back()->selected = on;
    // Runs from the innermost form at size - 2 out to 0; a chain of one layer skips the loop. The
    // order matters when deselecting: a form stays selected while its list still has a selection,
    // so the flags inside it must be settled before it is asked.
    for (size_t i = chain.size() - 1; i-- > 0;)
        chain[i]->selected = on || chain[i]->innerList()->hasSelection();
}

// The layer's box in points (x0, y0, x1, y1) cut to its clip box; false when it has none or
// nothing is left. Fixed boxes are left, top, right, bottom.
bool screenLayerBox(PDFLayer* layer, double out[4]) {
    ASFixed box[4];
    if (!layer->getFixedBBox(box, PDFLayer::LineWidth::Included))
        return false;
    if (const ASFixed* clip = layer->clipBox()) {
        box[0] = std::max(box[0], clip[0]);
        box[1] = std::min(box[1], clip[1]);
        box[2] = std::min(box[2], clip[2]);
        box[3] = std::max(box[3], clip[3]);
    }
    // Equal edges pass, so the flat box of a horizontal or vertical line is kept.
    if (box[0] > box[2] || box[3] > box[1])
        return false;
    // From 16.16 to points: 655360 becomes 10.0. The bottom edge, box[3], becomes y0 because page
    // y grows upward.
    out[0] = box[0] / 65536.0;
    out[1] = box[3] / 65536.0;
    out[2] = box[2] / 65536.0;
    out[3] = box[1] / 65536.0;
    return true;
}

AVDevRect screenDeviceRect(AVPageView view, const double box[4]) {
    return orderedDeviceRect(pageViewDeviceRect(view, box));
}

bool screenIsImageKind(int kind) {
    return kind == PDFLayer::kXIma || kind == PDFLayer::kIIma;
}

bool screenIsMaskKind(int kind) {
    return kind == PDFLayer::kXImaMask || kind == PDFLayer::kIImaMask;
}

// The halftone dictionary of the layer's graphics state, or the null object.
CosObj screenHalftoneOf(PDFLayer* layer) {
    const PDFGSExtParams* ext = layer->findGSExtParams();
    if (!ext)
        return CosNewNull();
    const CosObj ht = ext->object(PDFGSExtParams::kHT);
    // In PDF the entry may also be the name Default; that counts as no halftone here, like a
    // missing entry.
    const CosType type = CosObjGetType(ht);
    return type == CosDict || type == CosStream ? ht : CosNewNull();
}

// One side of a colour state as a fill, to compare with isEqualFill.
PDFColorState screenSideAsFill(const PDFColorState& c, bool stroke) {
    PDFColorState out;
    if (!stroke) {
        out.copyFill(c);
        return out;
    }
    out.fillSpace.CopyFrom(const_cast<PDFCSpace&>(c.strokeSpace));
    out.fill = c.stroke;
    out.fillPattern = c.strokePattern;
    return out;
}

// A side whose colour space was not set takes no part in the comparison, or two unset sides could
// pass for a shared colour.
bool screenSideSet(const PDFColorState& c, bool stroke) {
    return (stroke ? c.strokeSpace : c.fillSpace).kind() != PDFCSpace::kUnset;
}

struct ScreenColourMatch {
    PDFColorState sides[2]; // the reference's fill and stroke, each as a fill
    bool set[2];
};

// Predicate for selectIf, with a ScreenColourMatch as data. A layer already selected is accepted
// before its colours are read, so it stays selected even when it has none. Otherwise each set side
// is held against both reference sides: a layer stroked in the reference's fill colour matches.
bool screenSharesColour(void* data, PDFLayer* layer) {
    if (layer->selected)
        return true;
    auto* match = static_cast<ScreenColourMatch*>(data);
    PDFColorState c;
    if (!layer->getColors(c))
        return false;
    for (int own = 0; own < 2; ++own) {
        if (!screenSideSet(c, own == 1))
            continue;
        const PDFColorState side = screenSideAsFill(c, own == 1);
        for (int ref = 0; ref < 2; ++ref)
            if (match->set[ref] && match->sides[ref].isEqualFill(side))
                return true;
    }
    return false;
}

bool screenKindIn(void* data, PDFLayer* layer) {
    return static_cast<std::set<int>*>(data)->count(layer->getKind()) > 0;
}

struct ScreenSameHalftone {
    CosObj halftone;
};

bool screenHasHalftone(void* data, PDFLayer* layer) {
    const CosObj ht = screenHalftoneOf(layer);
    // A layer without a halftone is refused before the comparison.
    return CosObjGetType(ht) != CosNull &&
           CosObjEqual(ht, static_cast<ScreenSameHalftone*>(data)->halftone);
}

} // namespace

ScreenSelection::ScreenSelection(PDFTool* tool) : tool_(tool) {}

ScreenSelection::~ScreenSelection() = default;

int ScreenSelection::addParameterSet(const ScreeningParams& params, const SColTable* inks) {
    // sets_ and tables_ run in parallel and one index serves both, so a null table is pushed too,
    // to keep them in step.
    sets_.push_back(params);
    tables_.push_back(inks ? std::make_unique<SColTable>(*inks) : nullptr);
    return setCount() - 1;
}

int ScreenSelection::findParameterSet(PDFHalftone& halftone) const {
    for (int i = 0; i < setCount(); ++i)
        if (sets_[static_cast<size_t>(i)].matchesHalftone(halftone,
                                                          tables_[static_cast<size_t>(i)].get()))
            return i;
    return -1;
}

// Searches what applyParameterSet has made and what addKnownHalftone was given, comparing by the
// set's own match and not by a stored link. Null for an index out of range and for a set whose
// halftone is not there yet. The halftone stays owned by halftones_.
PDFHalftone* ScreenSelection::halftoneOf(int index) const {
    if (index < 0 || index >= setCount())
        return nullptr;
    const ScreeningParams& set = sets_[static_cast<size_t>(index)];
    const SColTable* table = tables_[static_cast<size_t>(index)].get();
    for (const auto& h : halftones_)
        if (set.matchesHalftone(*h, table))
            return h.get();
    return nullptr;
}

bool ScreenSelection::loadPage(AVPageView pageView) {
    // The old page goes before anything can fail, so a failed load does not leave its layers
    // beside the new view.
    page_.reset();
    pageView_ = pageView;
    changed_ = false;
    pageNumber_ = -1;
    if (!tool_ || !pageView)
        return false;
    std::string fonts, cmaps;
    findFontResourceFolders(tool_->getResourceFolder().osPath().c_str(), fonts, cmaps);
    bool ok = false;
    std::string error;
    // A host exception in this block ends as a failed load, and the message added below may then
    // have an empty text.
    DURING
    pageNumber_ = AVPageViewGetPageNum(pageView);
    PDPage page = PDDocAcquirePage(tool_->getPDDoc(), pageNumber_);
    auto model = std::make_unique<PDFPage>(fonts.empty() ? nullptr : fonts.c_str(), 1, 0);
    ok = model->setPage(page) &&
         model->parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    // The text is copied while the model still holds it: the model is reset next and is dropped
    // when the parsing failed.
    if (!ok)
        error = model->errorText() ? model->errorText() : "";
    model->reset();
    PDPageRelease(page);
    if (ok)
        page_ = std::move(model);
    HANDLER
    ok = false;
    END_HANDLER
    if (!ok) {
        if (AnyInfo* info = tool_->getInfo())
            info->addMessage(kInfoError, kScreenParseError, error.c_str(), kInfoMergeEqual);
        pageView_ = nullptr;
        page_.reset();
        return false;
    }
    // Editing starts with nothing selected, whatever the flags were after parsing.
    page_->layers()->deselectAll();
    return true;
}

bool ScreenSelection::devicePoint(int x, int y, ASFixed out[2]) const {
    if (!pageView_)
        return false;
    ASFixedPoint p{};
    // The host may raise here; the answer is then false, which layersAt takes as nothing hit.
    DURING
    AVPageViewDevicePointToPage(pageView_, x, y, &p);
    HANDLER
    return false;
    END_HANDLER
    out[0] = p.h;
    out[1] = p.v;
    return true;
}

bool ScreenSelection::deviceRect(const AVDevRect& rect, ASFixed out[4]) const {
    ASFixed a[2], b[2];
    if (!devicePoint(rect.left, rect.top, a) || !devicePoint(rect.right, rect.bottom, b))
        return false;
    // Left, top, right, bottom.
    out[0] = std::min(a[0], b[0]);
    // Page y grows upward, so the top is the larger value. Taking the minimum and maximum of the
    // two corners also covers a rectangle dragged backwards and a rotated view.
    out[1] = std::max(a[1], b[1]);
    out[2] = std::max(a[0], b[0]);
    out[3] = std::min(a[1], b[1]);
    return true;
}

std::vector<std::vector<PDFLayer*>> ScreenSelection::layersAt(int x, int y) const {
    std::vector<std::vector<PDFLayer*>> under;
    ASFixed point[2];
    if (!page_ || !devicePoint(x, y, point))
        return under;
    // A coordinate one inch from the origin is 72 points, 4718592 in 16.16, and becomes 25400
    // micrometres.
    const ScreenHitPoint hit{point[0] / 65536.0 * kScreenMicronsPerPoint,
                             point[1] / 65536.0 * kScreenMicronsPerPoint};
    // Each top-level layer with what is hit of it (inside a form: the form and its layer).
    for (PDFLayer* l = page_->layers()->last; l; l = l->previous) {
        std::vector<PDFLayer*> chain;
        // When nothing inside the form is hit, the chain is emptied and the form gets no entry.
        // Callers rely on this: the last layer of an entry is the one that was really hit.
        if (PDFLayerList* inner = l->innerList()) {
            chain.push_back(l);
            if (!screenHitChain(inner, point, hit, chain))
                chain.clear();
        } else if (screenLayerHit(l, point, hit)) {
            chain.push_back(l);
        }
        if (!chain.empty())
            under.push_back(chain);
    }
    return under;
}

void ScreenSelection::selectAt(int x, int y, SelectionChange replace, HitObject cycle) {
    if (!page_)
        return;
    // With UnderSelected the selection is not dropped here, because the flags are needed below to
    // find the object to go on from. A replacing click on an empty spot ends with nothing
    // selected.
    if (replace == SelectionChange::Replaced && cycle == HitObject::Top) {
        invalidateSelection(ViewRedraw::Later);
        page_->layers()->deselectAll();
    }
    const std::vector<std::vector<PDFLayer*>> under = layersAt(x, y);
    if (!under.empty()) {
        size_t take = 0;
        if (cycle == HitObject::UnderSelected) {
            // The object under the selected one is taken in its place (round to the top).
            for (size_t i = 0; i < under.size(); ++i)
                if (under[i].back()->selected) {
                    // With three objects at the point, a selected first one leads to index 1, and
                    // a selected last one to (2 + 1) % 3 = 0. When none is selected, take stays 0,
                    // the topmost.
                    take = (i + 1) % under.size();
                    break;
                }
            invalidateSelection(ViewRedraw::Later);
            // Every object hit at the point is deselected, not just the one found; objects
            // elsewhere keep their selection.
            for (const auto& chain : under)
                screenSelectChain(chain, false);
        }
        screenSelectChain(under[take], true);
    }
    drawSelection();
}

void ScreenSelection::deselectAt(int x, int y) {
    if (!page_)
        return;
    invalidateSelection(ViewRedraw::Later);
    // Stops at the first selected object from the top, so one click takes away one object and
    // selected ones beneath it stay.
    for (const auto& chain : layersAt(x, y))
        if (chain.back()->selected) {
            screenSelectChain(chain, false);
            break;
        }
    drawSelection();
}

void ScreenSelection::selectInRect(const AVDevRect& rect, SelectionChange replace) {
    ASFixed box[4];
    // A rectangle that cannot be converted leaves the selection as it is, even when it was to be
    // replaced.
    if (!page_ || !deviceRect(rect, box))
        return;
    if (replace == SelectionChange::Replaced) {
        invalidateSelection(ViewRedraw::Later);
        page_->layers()->deselectAll();
    }
    page_->layers()->selectInRect(box, PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::deselectInRect(const AVDevRect& rect) {
    ASFixed box[4];
    if (!page_ || !deviceRect(rect, box))
        return;
    // Comes before the change, while the box still covers the objects about to be dropped;
    // drawSelection then outlines those that remain.
    invalidateSelection(ViewRedraw::Later);
    page_->layers()->deselectInRect(box, PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::deselectAll() {
    if (!page_)
        return;
    // No drawSelection follows here, so the view is asked to redraw at once.
    invalidateSelection(ViewRedraw::Now);
    page_->layers()->deselectAll();
}

void ScreenSelection::invertSelection() {
    if (!page_)
        return;
    invalidateSelection(ViewRedraw::Later);
    page_->layers()->invertSelection(PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::selectSameColour() {
    if (!page_)
        return;
    // The last selected layer with colours is the reference.
    struct Reference {
        PDFColorState colours;
        bool found = false;
    } reference;
    // Each selected layer with colours overwrites the reference, so the last one visited wins; a
    // layer without colours leaves it alone.
    page_->layers()->forEachSelected(
        [](void* data, PDFLayer* layer) {
            auto* ref = static_cast<Reference*>(data);
            PDFColorState c;
            if (layer->getColors(c)) {
                ref->colours = c;
                ref->found = true;
            }
            return true;
        },
        &reference);
    if (!reference.found)
        return;
    ScreenColourMatch match;
    for (int side = 0; side < 2; ++side) {
        match.set[side] = screenSideSet(reference.colours, side == 1);
        match.sides[side] = screenSideAsFill(reference.colours, side == 1);
    }
    // With neither side set there is nothing to compare, and the selection stays as it is.
    if (!match.set[0] && !match.set[1])
        return;
    invalidateSelection(ViewRedraw::Later);
    page_->layers()->selectIf(screenSharesColour, &match, PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::selectSameKind() {
    if (!page_)
        return;
    std::set<int> kinds;
    page_->layers()->forEachSelected(
        [](void* data, PDFLayer* layer) {
            auto* found = static_cast<std::set<int>*>(data);
            const int kind = layer->getKind();
            found->insert(kind);
            // An image brings its twin along: XObject and inline.
            if (screenIsImageKind(kind)) {
                found->insert(PDFLayer::kXIma);
                found->insert(PDFLayer::kIIma);
            } else if (screenIsMaskKind(kind)) {
                found->insert(PDFLayer::kXImaMask);
                found->insert(PDFLayer::kIImaMask);
            }
            return true;
        },
        &kinds);
    if (kinds.empty())
        return;
    invalidateSelection(ViewRedraw::Later);
    // The kinds of the selected objects are in the set themselves, so those objects pass the test
    // too. A selected path and an inline image, for example, select the paths and both kinds of
    // image.
    page_->layers()->selectIf(screenKindIn, &kinds, PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::selectByParameterSet(int index) {
    if (!page_)
        return;
    PDFHalftone* halftone = halftoneOf(index);
    // Selecting does not make a halftone. For a set that has none yet the call ends here with the
    // selection unchanged.
    if (!halftone)
        return;
    ScreenSameHalftone same{halftone->object()};
    invalidateSelection(ViewRedraw::Later);
    page_->layers()->selectIf(screenHasHalftone, &same, PDFLayer::ClipLayers::Skipped);
    drawSelection();
}

void ScreenSelection::drawSelection() {
    if (!page_ || !pageView_)
        return;
    struct Drawing {
        AVPageView view;
        AVDevRect aperture;
    } drawing{pageView_, {}};
    DURING
    PageViewSetColor(pageView_, 0, 1, 0);
    AVPageViewGetAperture(pageView_, &drawing.aperture);
    page_->layers()->forEachSelected(
        [](void* data, PDFLayer* layer) {
            auto* d = static_cast<Drawing*>(data);
            double box[4];
            if (!screenLayerBox(layer, box))
                return true;
            const AVDevRect r = screenDeviceRect(d->view, box);
            // Boxes wholly outside the visible part of the view are skipped; one that touches its
            // edge is still drawn. Returning true goes on to the next object.
            if (r.right < d->aperture.left || r.left > d->aperture.right ||
                r.bottom < d->aperture.top || r.top > d->aperture.bottom)
                return true;
            AVPageViewDrawRectOutline(d->view, &r, 1, nullptr, 0);
            return true;
        },
        &drawing);
    HANDLER
    END_HANDLER
}

// Works on the selection as it stands, so it has to be called before the flags change: afterwards
// the old outlines could lie outside the box and stay on the screen. The margin takes in the 1
// pixel outline drawn along the box.
void ScreenSelection::invalidateSelection(ViewRedraw redraw) {
    if (!page_ || !pageView_)
        return;
    double box[4];
    if (page_->getSelectionBBox(box, PDFLayerList::ClipBoxes::Applied) == 0)
        return;
    DURING
    invalidateGrownDeviceRect(pageView_, screenDeviceRect(pageView_, box), kScreenInvalidateMargin,
                              redraw);
    HANDLER
    END_HANDLER
}

int ScreenSelection::describeSelection(Counts& out) {
    // The counts are cleared first, so a caller gets zeros and not old numbers when no page is
    // loaded.
    out = Counts();
    if (!page_)
        return -1;
    // What the visits share: common is the set index of the first object, and mixed is raised by
    // the first object whose index differs from it.
    struct Visit {
        ScreenSelection* self;
        Counts* counts;
        int visited = 0;
        int common = -1;
        bool mixed = false;
    } visit{this, &out};
    page_->layers()->forEachSelected(
        [](void* data, PDFLayer* layer) {
            auto* v = static_cast<Visit*>(data);
            Counts& c = *v->counts;
            const int kind = layer->getKind();
            // A layer of another kind adds to none of these five counts but is still tested for
            // transparency and overprint.
            if (screenIsImageKind(kind))
                ++c.images;
            else if (screenIsMaskKind(kind))
                ++c.imageMasks;
            else if (kind == PDFLayer::kShade)
                ++c.shadings;
            else if (kind == PDFLayer::kPath)
                ++c.paths;
            else if (kind == PDFLayer::kText)
                ++c.texts;
            if (layer->isTransparent(BlendModes::Counted))
                ++c.transparent;
            if (const PDFGSExtParams* ext = layer->findGSExtParams())
                if ((layer->isFilled() && ext->getOverprint(PaintSide::Fill)) ||
                    (layer->isStroked() && ext->getOverprint(PaintSide::Stroke)))
                    ++c.overprint;
            // Once two objects differ the answer is settled and no more halftones are looked up.
            // An object without a halftone, or with one that fits no set, has index -1. So 2, 2
            // gives 2, while 2, 0 gives -2, and so does -1, 2.
            if (!v->mixed) {
                int index = -1;
                const CosObj ht = screenHalftoneOf(layer);
                if (CosObjGetType(ht) != CosNull) {
                    PDFHalftone halftone(ASAtomFromString("HT"), ht);
                    index = v->self->findParameterSet(halftone);
                }
                if (v->visited == 0)
                    v->common = index;
                else if (index != v->common)
                    v->mixed = true;
            }
            ++v->visited;
            return true;
        },
        &visit);
    if (visit.visited == 0)
        return -1;
    return visit.mixed ? -2 : visit.common;
}

int ScreenSelection::applyParameterSet(int index) {
    if (!page_ || !pageView_ || !tool_)
        return 0;
    // Stays null for an index outside the sets; the group built from it then removes the halftone.
    PDFHalftone* halftone = nullptr;
    if (index >= 0 && index < setCount()) {
        // Looks for an existing halftone first, so that applying a set repeatedly uses one
        // halftone and does not add another to the document each time.
        halftone = halftoneOf(index);
        if (!halftone) {
            DURING
            std::unique_ptr<PDFHalftone> made =
                sets_[static_cast<size_t>(index)].createHalftone(
                    PDDocGetCosDoc(tool_->getPDDoc()), tables_[static_cast<size_t>(index)].get());
            if (made) {
                // The plain pointer stays good after the move and when halftones_ grows, because
                // the vector holds pointers and the halftone itself does not move.
                halftone = made.get();
                halftones_.push_back(std::move(made));
            }
            HANDLER
            halftone = nullptr;
            END_HANDLER
            if (!halftone)
                return 0;
        }
    }
    const HalftoneGroup group(halftone, nullptr, nullptr, nullptr, nullptr, nullptr);
    int count = 0;
    DURING
    PDPage page = PDDocAcquirePage(tool_->getPDDoc(), pageNumber_);
    count = page_->setHalftones(page, group, PDFPage::HalftoneLayers::Selected);
    PDPageRelease(page);
    HANDLER
    count = 0;
    END_HANDLER
    // The page is written once, when its screening is committed (writePage).
    if (count > 0)
        changed_ = true;
    return count;
}

bool ScreenSelection::writePage() {
    if (!page_ || !tool_ || pageNumber_ < 0)
        return false;
    if (!ensureContentBuffer(CONTENT_BUFFER_STEP))
        return false;
    bool ok = false;
    DURING
    PDPage page = PDDocAcquirePage(tool_->getPDDoc(), pageNumber_);
    // The buffer takes its size as a 32-bit number, so a content buffer beyond INT_MAX bytes is
    // used up to that limit.
    const int64_t size = std::min<int64_t>(contentBufferSize(), INT_MAX);
    PDFContentBuf buffer(tool_->getTempFolder().osPath().c_str(),
                         reinterpret_cast<char*>(contentBuffer()), static_cast<ASInt32>(size));
    PDFGStateStack output(20);
    ok = page_->storeContents(PDDocGetCosDoc(tool_->getPDDoc()), page, buffer, output,
                              {.finish = false, .notify = true});
    // Comes after a successful store: until the new contents are in place, the old ones may still
    // name resources that no parsed layer uses.
    if (ok)
        page_->removeUnusedResources(page);
    PDPageRelease(page);
    // After a failure changed_ keeps its value, so the page still counts as unwritten.
    HANDLER
    ok = false;
    END_HANDLER
    if (ok)
        changed_ = false;
    return ok;
}

void ScreenSelection::closePage() {
    // The sets and halftones are kept, so they can be used on the next page loaded.
    page_.reset();
    pageView_ = nullptr;
    pageNumber_ = -1;
    changed_ = false;
}

void ScreenSelection::clearParameterSets() {
    // Both lists are emptied together to stay in step, and indexes handed out earlier no longer
    // hold. A set added again with the same parameters can find its halftone through halftoneOf.
    sets_.clear();
    tables_.clear();
}

void ScreenSelection::addKnownHalftone(CosObj obj) {
    // An object already known is not added twice, whether it was registered here or made for a
    // set.
    for (const auto& h : halftones_)
        if (CosObjEqual(h->object(), obj))
            return;
    halftones_.push_back(std::make_unique<PDFHalftone>(ASAtomNull, obj));
}
