#include "pdf/doc/version_layers.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "base/any_info.h"
#include "base/obj_trfm.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"

namespace {

// Two micrometres in points: a cut that changes the rectangle less is no cut.
constexpr double kCutTolerance = 2.0 * 72.0 / 25400.0;

bool isImage(PDFLayer::Kind k) {
    return k == PDFLayer::kXIma || k == PDFLayer::kIIma;
}

bool isImageOrMask(PDFLayer::Kind k) {
    return isImage(k) || k == PDFLayer::kXImaMask || k == PDFLayer::kIImaMask;
}

bool clippedByPathsOnly(PDFLayer& layer) {
    bool paths = true;
    layer.forEachGoverningClip(
        [](void* data, PDFLayer* clip) {
            if (clip->getKind() == PDFLayer::kPath)
                return true;
            *static_cast<bool*>(data) = false;
            return false;
        },
        &paths);
    return paths;
}

// Box x0 y0 x1 y1 of a drawing layer, clipped; false for layers that draw nothing.
bool drawingBox(PDFLayer& layer, double out[4]) {
    return layer.isPainted() && !layer.isOperatorLayer() &&
           layer.getBBox(out, {.clipped = true, .withLineWidth = true}) && out[2] >= out[0] &&
           out[3] >= out[1];
}

bool overlaps(const double a[4], const double b[4], double by) {
    return std::min(a[2], b[2]) - std::max(a[0], b[0]) > by &&
           std::min(a[3], b[3]) - std::max(a[1], b[1]) > by;
}

// An earlier layer as the knock-out sees it: a saved-state group or a text block counts as one,
// with the union of its drawing members' boxes.
struct Unit {
    PDFLayer* first = nullptr;
    PDFLayer* last = nullptr;
    bool hasBox = false;
    double box[4] = {0, 0, 0, 0};
};

void addBox(Unit& u, const double b[4]) {
    if (!u.hasBox) {
        std::copy(b, b + 4, u.box);
        u.hasBox = true;
        return;
    }
    u.box[0] = std::min(u.box[0], b[0]);
    u.box[1] = std::min(u.box[1], b[1]);
    u.box[2] = std::max(u.box[2], b[2]);
    u.box[3] = std::max(u.box[3], b[3]);
}

// The unit that ends at `last` (walking backwards); null first when the list holds no opener.
Unit unitEndingAt(PDFLayer* last) {
    Unit u;
    u.last = last;
    const PDFLayer::Kind k = last->getKind();
    if (k == PDFLayer::kRestore || k == PDFLayer::kEndText) {
        const PDFLayer::Kind close = k;
        const PDFLayer::Kind open =
            k == PDFLayer::kRestore ? PDFLayer::kSave : PDFLayer::kBeginText;
        int depth = 0;
        for (PDFLayer* l = last; l; l = l->previous) {
            if (l->getKind() == close)
                ++depth;
            else if (l->getKind() == open && --depth == 0) {
                u.first = l;
                break;
            }
            double b[4];
            if (drawingBox(*l, b))
                addBox(u, b);
        }
        return u;
    }
    u.first = last;
    double b[4];
    if (drawingBox(*last, b))
        addBox(u, b);
    return u;
}

// Removes first .. last; marked layers among them leave the pending set.
void removeUnit(PDFLayerList& list, const Unit& u, std::unordered_set<PDFLayer*>& pending) {
    PDFLayer* l = u.first;
    for (;;) {
        const bool end = l == u.last;
        pending.erase(l);
        l = list.remove(l);
        if (end || !l)
            break;
    }
}

// Cuts the area out of a unit whose box it overlaps: a clip of the unit's box grown by two
// points minus the area, in front of the unit inside q ... Q. False when a geometry failed.
bool cutUnit(PDFLayerList& list, const Unit& u, const PageArea& area, PageGraphics& g,
             AnyInfo* info, std::unordered_set<PDFLayer*>& pending) {
    const double rect[4] = {u.box[0] - 2, u.box[1] - 2, u.box[2] + 2, u.box[3] + 2};
    std::unique_ptr<PageArea> frame = g.areaOfRect(rect, nullptr);
    if (!frame)
        return false;
    std::unique_ptr<PageArea> cut;
    if (g.combine(*frame, area, PageGraphics::kSubtract, cut) != 0)
        return false;
    if (!cut || cut->isEmpty()) {
        removeUnit(list, u, pending);
        return true;
    }
    const double perimeter = 2 * ((rect[2] - rect[0]) + (rect[3] - rect[1]));
    if (frame->area() - cut->area() <= kCutTolerance * perimeter)
        return true;
    PagePath path;
    if (!cut->toPath(path, info))
        return false;
    auto* clip = new PDFPathLayer(path.kinds.data(), int(path.kinds.size()), path.coords.data(),
                                  int(path.coords.size()), 16, nullptr, PDFLayer::ClipFit::Bounds);
    // The outline is in page space: the clip undoes the unit's matrix.
    clip->setMatrix(kIdentityMatrix, PDFLayer::OwnPart::Forced);
    u.first->encloseInSaveRestore(list, u.last, clip);
    return true;
}

std::unique_ptr<PageArea> pathArea(PDFPathLayer& p, PageGraphics& g, bool clip) {
    PagePath path;
    path.kinds.assign(p.kinds().begin(), p.kinds().end());
    path.coords.assign(p.coords().begin(), p.coords().end());
    const ASInt32 flags = p.paintFlags();
    const bool nonzero = clip ? (flags & 16) != 0 : (flags & 4) != 0;
    return g.areaOfPath(path, p.findMatrix(),
                        nonzero ? PageGraphics::FillRule::NonZero
                                : PageGraphics::FillRule::EvenOdd);
}

} // namespace

int analyseVersionLayers(PDFLayerList& list) {
    int n = 0;
    for (PDFLayer* l = list.first; l; l = l->next)
        if (l->isPainted() && l->isTransparent(BlendModes::Counted))
            ++n;
    return n;
}

int prepareVersionPage(PDFPage& page, PDPage pdPage) {
    return page.flattenForms(pdPage);
}

int selectInkLayers(PDFLayerList& list, CosObj resources, const ASAtom* inks, int count,
                    InkTexts texts) {
    const bool withText = texts == InkTexts::Selected;
    int n = 0;
    for (PDFLayer* l = list.first; l; l = l->next) {
        l->selected = l->isPainted() && !l->isOperatorLayer() &&
                      (withText || l->getKind() != PDFLayer::kText) &&
                      l->usesColorants(resources, inks, count, PDFLayer::Knockouts::Ignored);
        n += l->selected ? 1 : 0;
    }
    return n;
}

int markMixedInkLayers(CosObj resources, PDFLayerList& list, const ASAtom* versionInks,
                       int versionCount, const ASAtom* baseInks, int baseCount) {
    int n = 0;
    for (PDFLayer* l = list.first; l; l = l->next) {
        const ImageAttrs* a = isImage(l->getKind()) ? l->getImageInfo() : nullptr;
        l->selected =
            l->selected && a && !a->imageMask && a->width > 10 && a->height > 10 &&
            l->usesColorants(resources, baseInks, baseCount, PDFLayer::Knockouts::Ignored) &&
            l->usesColorants(resources, versionInks, versionCount, PDFLayer::Knockouts::Ignored) &&
            clippedByPathsOnly(*l);
        n += l->selected ? 1 : 0;
    }
    return n;
}

int markVersionInkLayers(PDFLayerList& list) {
    int n = 0;
    for (PDFLayer* l = list.first; l; l = l->next) {
        const PDFLayer::Kind k = l->getKind();
        const bool fillOnly =
            k == PDFLayer::kPath && l->isFilled() && !l->isStroked() && !l->isClip();
        l->selected = l->selected && (isImageOrMask(k) || fillOnly) && clippedByPathsOnly(*l);
        n += l->selected ? 1 : 0;
    }
    return n;
}

bool layerVisibleArea(PDFLayer& layer, PageGraphics& g, std::unique_ptr<PageArea>& out) {
    out.reset();
    std::unique_ptr<PageArea> area;
    if (layer.getKind() == PDFLayer::kPath) {
        area = pathArea(static_cast<PDFPathLayer&>(layer), g, false);
    } else {
        const double unit[4] = {0, 0, 1, 1};
        area = g.areaOfRect(unit, layer.findMatrix());
    }
    if (!area)
        return false;
    if (area->isEmpty())
        return true;
    struct Walk {
        PageGraphics& g;
        std::unique_ptr<PageArea>& area;
        bool ok = true;
    } walk{g, area};
    layer.forEachGoverningClip(
        [](void* data, PDFLayer* clip) {
            auto& w = *static_cast<Walk*>(data);
            if (clip->getKind() != PDFLayer::kPath)
                return true;
            std::unique_ptr<PageArea> c = pathArea(*static_cast<PDFPathLayer*>(clip), w.g, true);
            std::unique_ptr<PageArea> inside;
            if (!c || w.g.combine(*w.area, *c, PageGraphics::kIntersect, inside) != 0) {
                w.ok = false;
                return false;
            }
            w.area = std::move(inside);
            return w.area != nullptr && !w.area->isEmpty();
        },
        &walk);
    if (!walk.ok)
        return false;
    if (area && !area->isEmpty())
        out = std::move(area);
    return true;
}

bool knockOutMarkedLayers(PDFLayerList& list, PageGraphics& g, AnyInfo* info) {
    // A marked layer over nothing unmarked has nothing to knock out.
    std::vector<PDFLayer*> marked;
    for (PDFLayer* l = list.first; l; l = l->next)
        if (l->selected)
            marked.push_back(l);
    std::vector<PDFLayer*> remaining;
    for (PDFLayer* m : marked) {
        double box[4];
        bool over = false;
        if (drawingBox(*m, box)) {
            for (PDFLayer* e = m->previous; e && !over; e = e->previous) {
                double b[4];
                over = !e->selected && drawingBox(*e, b) && overlaps(box, b, 0.1);
            }
        }
        if (over)
            remaining.push_back(m);
        else
            list.remove(m);
    }
    std::unordered_set<PDFLayer*> pending(remaining.begin(), remaining.end());
    for (auto it = remaining.rbegin(); it != remaining.rend(); ++it) {
        PDFLayer* m = *it;
        if (!pending.count(m))
            continue; // went with an earlier group
        std::unique_ptr<PageArea> area;
        if (!layerVisibleArea(*m, g, area))
            return false;
        PDFLayer* before = m->previous;
        pending.erase(m);
        list.remove(m);
        double bounds[4];
        if (!area || !area->bounds(bounds))
            continue;
        while (before) {
            const PDFLayer::Kind k = before->getKind();
            if (k == PDFLayer::kSave || k == PDFLayer::kBeginText) {
                // The opener of a group the layer stood in: the layers before it come next.
                before = before->previous;
                continue;
            }
            Unit u = unitEndingAt(before);
            if (!u.first)
                break;
            PDFLayer* next = u.first->previous;
            if (u.hasBox && !(u.first == u.last && u.first->selected) &&
                overlaps(u.box, bounds, 0.01) && !cutUnit(list, u, *area, g, info, pending))
                return false;
            before = next;
        }
    }
    return true;
}

namespace {

// The layer puts nothing on any plate: every side it paints is in the None colorant, or in
// process CMYK at zero under overprint with OPM 1 (the plates keep what lies under it). What
// the version transform leaves of an overprinting object of removed inks.
bool paintsNothing(PDFLayer& l) {
    const PDFColorState* c = l.findColorState();
    if (!c || l.isClip() || l.innerList() || l.hasOwnColors())
        return false;
    const PDFGSExtParams* e = l.findGSExtParams();
    auto blank = [&](PDFCSpace space, const PDFColorValues& v, bool fill) {
        if (space.isAllNone())
            return true;
        return space.kind() == PDFCSpace::kDeviceCMYK && e &&
               e->getOverprint(fill ? PaintSide::Fill : PaintSide::Stroke) &&
               e->isOverprintMode1() && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0;
    };
    const bool fill = l.isFilled(), stroke = l.isStroked();
    return (fill || stroke) && (!fill || blank(c->fillSpace, c->fill, true)) &&
           (!stroke || blank(c->strokeSpace, c->stroke, false));
}

} // namespace

int removeBlankOverNothing(PDFLayerList& list, CosObj resources, const ASAtom* inks, int count) {
    if (count <= 0)
        return 0;
    std::vector<std::array<double, 4>> painted;
    auto meets = [&](const double box[4]) {
        for (const auto& p : painted)
            if (box[0] < p[2] && p[0] < box[2] && box[1] < p[3] && p[1] < box[3])
                return true;
        return false;
    };
    int removed = 0;
    for (PDFLayer* l = list.first; l;) {
        if (!l->isPainted()) {
            l = l->next;
            continue;
        }
        std::array<double, 4> box{};
        const bool hasBox = l->getBBox(box.data(), {.clipped = true, .withLineWidth = true});
        if (l->innerList() ||
            l->usesColorants(resources, inks, count, PDFLayer::Knockouts::Ignored)) {
            // Without a box it may paint anywhere.
            painted.push_back(hasBox ? box : std::array<double, 4>{-1e9, -1e9, 1e9, 1e9});
            l = l->next;
        } else if (!paintsNothing(*l) && (l->isClip() || !hasBox || meets(box.data()))) {
            l = l->next;
        } else {
            l = list.remove(l);
            ++removed;
        }
    }
    return removed;
}
