// The outline of one trap: its widths after the black, text and line scales, the band along the
// part of the edge where the two layers meet (or around a single object), clipped to the set's
// zone, and how its ends are shaped where a third layer meets it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/thread_scratch.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_path.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "trapping/cont_mod.h"
#include "trapping/cont_mod_shape_cover.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

namespace {

struct ContModEndContext {
    TrapColor* table;
    TrapParams* params;
    TrapDecision* scratch;
    ContMod* trap;
    Layer* limit;
};

int contModEndCallback(bool straight, bool foreign, int32_t* x, int32_t* y, void* data) {
    auto* c = static_cast<ContModEndContext*>(data);
    if (!c || !c->table || !x || !y)
        return 3;
    return c->trap->classifyEnd(*c->table, *c->params, *c->scratch, straight, foreign, *x, *y,
                                c->limit);
}

} // namespace

ObjGraphic* contModAreaOf(ObjMask* m) {
    if (!m)
        return nullptr;
    ObjGraphic* g = m->toGraphic(OutlineJoin::Unite);
    if (g && g->itemCount() == 0) {
        Object::Release(g);
        return nullptr;
    }
    if (g && !g->bounds())
        g->updateBounds();
    return g;
}

namespace {

// What a spread around text may cover: over paper an overprinted black band is ink of its own,
// and the text would print bolder. The glyphs and the inked layers below near the reach, in
// `cover`; null when one inked layer below lies under all of the reach (the band stays as it
// is). Code 0 on success, else the kernel's code.
int coverOfLayersBelow(Layer* upper, ObjGraphic* glyphs, const ObjRect& reach,
                       ObjRef<ObjGraphic>& cover) {
    cover = ObjRef<ObjGraphic>();
    TrapInfo* ti = upper->trapInfo();
    if (!ti)
        return 0;
    ObjRef<ObjGraphic> joined = ObjRef<ObjGraphic>::retain(glyphs);
    for (Layer* l : itemsOf<Layer>(&ti->below)) {
        ObjRect box;
        if (l->isWhite() || !l->boxInto(box) || !box.overlapsBy(reach, 0.001, 0.001))
            continue;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
        if (!shape)
            continue;
        if (shape->containsRect(reach, 0.001))
            return 0;
        ObjRef<ObjGraphic> area = ObjRef<ObjGraphic>::adopt(contModAreaOf(shape.get()));
        if (!area)
            continue;
        ObjGraphic* out = nullptr;
        const int code = joined->booleanOp(*area, ObjGraphic::kUnion, &out);
        if (code != 0) {
            Object::Release(out);
            return code;
        }
        joined = ObjRef<ObjGraphic>::adopt(out);
        if (!joined)
            return 1;
    }
    cover = joined;
    return 0;
}

// A band spread around text, kept to the cover of coverOfLayersBelow; the glyphs' own side is
// kept in any case.
int keepBandToLayersBelow(Layer* upper, ObjGraphic* glyphs, ObjRef<ObjGraphic>& band) {
    const ObjRect* reach = band ? band->bounds() : nullptr;
    if (!reach)
        return 0;
    ObjRef<ObjGraphic> cover;
    int code = coverOfLayersBelow(upper, glyphs, *reach, cover);
    if (code != 0 || !cover)
        return code;
    ObjGraphic* kept = nullptr;
    code = band->booleanOp(*cover, ObjGraphic::kIntersect, &kept);
    band = ObjRef<ObjGraphic>::adopt(code == 0 ? kept : nullptr);
    if (code != 0)
        Object::Release(kept);
    return code;
}

// The transform maps the axes onto the axes (quarter turns and mirrorings included) with the
// same magnitude of scale on both; no transform does too.
bool keepsAxes(const ObjTrfm* t) {
    if (!t)
        return true;
    const double e = 1e-6;
    if (std::fabs(t->m01) <= e && std::fabs(t->m10) <= e)
        return std::fabs(std::fabs(t->m00) - std::fabs(t->m11)) <= e;
    if (std::fabs(t->m00) <= e && std::fabs(t->m11) <= e)
        return std::fabs(std::fabs(t->m01) - std::fabs(t->m10)) <= e;
    return false;
}

// An axis-keeping transform that keeps lengths too.
bool keepsLengths(const ObjTrfm& t) {
    const double s = std::max(std::fabs(t.m00) + std::fabs(t.m01), std::fabs(t.m10) + std::fabs(t.m11));
    return s >= 0.999 && s <= 1.001;
}

void contModWarn(AnyInfo* info, int code) {
    if (!info || code == 0)
        return;
    info->addMessage(kInfoWarning, 308,
                     code == 1 ? "Complex trap calculation failure (memory limit)"
                               : "Complex trap calculation failure (general error)",
                     kInfoAddNew);
}

} // namespace

namespace {

// The lists of one search. A pair of a crowded page makes two searches, and making seven lists
// afresh for each cost more allocations than all the rest of the search: the thread keeps one
// set for each of a pair's two searches (a search made while its set is out makes its own).
struct SearchLists {
    std::vector<ObjGraphic*> operands;
    std::vector<ObjGraphic::Combine> operations;
    std::vector<ObjRef<ObjGraphic>> held;
    std::vector<ObjGraphic*> cuts;
    std::vector<CutBox> cutBoxes;
    std::vector<CutReach> cutReach;
    std::vector<Layer*> cutLayers;
    // Each cut's entry in the leaf's over walk, when the search read the walk's marks.
    std::vector<int32_t> cutEntries;

    // A set that grew past this is let go rather than kept by the thread.
    static constexpr size_t kKeep = 1 << 14;
    bool clear() {
        const bool keep = operands.capacity() <= kKeep;
        operands.clear();
        operations.clear();
        held.clear();
        cuts.clear();
        cutBoxes.clear();
        cutReach.clear();
        cutLayers.clear();
        cutEntries.clear();
        return keep;
    }
};

template <int Tag>
struct SearchListsOfThread {
    using Spare = ThreadSpare<SearchLists, Tag>;
    typename Spare::Slot* slot = Spare::slot();
    SearchLists* lists = Spare::take(slot);
    SearchListsOfThread() = default;
    SearchListsOfThread(const SearchListsOfThread&) = delete;
    SearchListsOfThread& operator=(const SearchListsOfThread&) = delete;
    ~SearchListsOfThread() {
        const bool keep = lists->clear();
        Spare::give(lists, keep, slot);
    }
};

// The layers over a search's layer, from the topmost down: the list itself walked from its
// end in place, or only the layers of it that the walk over this leaf marked, when it kept
// them (with their records and boxes, which stay as they are while the leaf is shaped: the
// layer itself is read only when it is cut). The search reads the list, never changes it.
struct LayersOver {
    struct Next {
        Layer* layer;
        TrapInfo* info;
        // Known here for a marked layer only.
        ObjRect box;
        int32_t entry = -1;
    };

    LayersOver(TrapInfo* ti, const TrapInfo::OverWalk* walked)
        : ti(ti), walked(walked), marked(walked ? &walked->marked : nullptr),
          above(ti->above.ptrList()), node(above.last), walk(TrapInfo::currentMarkWalk()),
          left(marked ? marked->size() : 0) {
        // Walking the list itself, the layers six places on and their records three places on
        // start coming from memory while this one is read (the nodes lie together; the layers
        // and records all over the page's memory).
        layerAhead = node;
        recordAhead = node;
        if (!marked)
            for (int i = 0; i < 6 && layerAhead != above.sentinel(); ++i) {
                layerAhead = layerAhead->prev;
                if (i < 3)
                    recordAhead = layerAhead;
            }
    }

    size_t count() const { return marked ? marked->size() : size_t(ti->above.count()); }

    bool next(Next& n) {
        if (marked) {
            if (left == 0)
                return false;
            // The layers a few places on start coming from memory while this one is read.
            constexpr size_t ahead = 4;
            if (left > ahead)
                ti->prefetchMark(walked->entries[size_t((*marked)[left - 1 - ahead])]);
            n.entry = (*marked)[--left];
            const TrapInfo::OverEntry& e = walked->entries[size_t(n.entry)];
            n.layer = e.layer;
            n.info = e.info;
            n.box = rectOf(e.x0, e.y0, e.x1, e.y1);
            return true;
        }
        while (node != above.sentinel()) {
            if (layerAhead != above.sentinel()) {
                __builtin_prefetch(layerAhead->item);
                __builtin_prefetch(static_cast<const char*>(layerAhead->item) + 64);
                layerAhead = layerAhead->prev;
            }
            if (recordAhead != above.sentinel()) {
                const TrapInfo* r =
                    static_cast<Layer*>(static_cast<Object*>(recordAhead->item))->trapInfo();
                __builtin_prefetch(r);
                __builtin_prefetch(reinterpret_cast<const char*>(r) + 48);
                recordAhead = recordAhead->prev;
            }
            n.layer = static_cast<Layer*>(static_cast<Object*>(node->item));
            node = node->prev;
            n.info = n.layer->trapInfo();
            // A layer this pair's walks left unmarked is passed by its record alone (the tests
            // after it read nothing that reading the mark would change).
            if (n.info && n.info->mayBeMarkedIn(walk))
                return true;
        }
        return false;
    }

    TrapInfo* const ti;
    const TrapInfo::OverWalk* const walked;
    const std::vector<int32_t>* const marked;
    PtrList& above;
    PtrNode* node;
    const uint64_t walk;
    size_t left;
    PtrNode* layerAhead;
    PtrNode* recordAhead;
};

// One search for what of a layer shows near another, in two steps: what to cut (the layer's
// outline near the other and the marked layers painted over it), then the cutting. Between
// the two a caller can ask whether the cuts surely leave nothing.
struct VisibleSearch {
    explicit VisibleSearch(SearchLists& lists)
        : operands(lists.operands), operations(lists.operations), held(lists.held),
          cuts(lists.cuts), cutBoxes(lists.cutBoxes), cutReach(lists.cutReach),
          cutLayers(lists.cutLayers), cutEntries(lists.cutEntries) {}
    VisibleSearch(const VisibleSearch&) = delete;
    VisibleSearch& operator=(const VisibleSearch&) = delete;

    // Null once the first step has the answer (nothing shows there).
    TrapInfo* info = nullptr;
    ObjRef<ObjGraphic> shape;
    std::vector<ObjGraphic*>& operands;
    std::vector<ObjGraphic::Combine>& operations;
    std::vector<ObjRef<ObjGraphic>>& held;
    std::vector<ObjGraphic*>& cuts;
    std::vector<CutBox>& cutBoxes;
    std::vector<CutReach>& cutReach;
    std::vector<Layer*>& cutLayers;
    std::vector<int32_t>& cutEntries;
    // The cuts came from the leaf's over walk (cutEntries holds their entries).
    bool fromWalk = false;
    // Cut to the window near the other layer: then the layer counts as still showing. The
    // window's rectangle is the first operand, made only when the shape is cut (most searches
    // of a crowded page end hidden).
    bool clipped = false;
    ObjRect clipRect;
    ObjRect area;
    // The box that every cut's reach lies in: a layer outside it lies in no cut.
    CutReach reachOfAll = CutReach::none();
    int32_t count = 0;
    int covered = -1;
    // The last cut alone covers the area.
    bool coveredByLast = false;
    // Where the cover test keeps its outline answers (the leaf's, while its traps are shaped).
    std::vector<TrapInfo::OverWalk::HoldAnswer>* kept = nullptr;

    void gather(Layer* self, Layer* other, double mx, double my);
    // gather's steps: the layer's own outline cut to the window near the other (false: the
    // search has its answer), then the cuts of the marked layers over it.
    bool startWithOwnOutline(Layer* self, TrapInfo* ti, const ObjRect& window,
                             const TrapInfo::OverWalk* walked);
    void clipToWindow(const ObjRect* sb, const ObjRect& window);
    void reserveCuts(size_t over, bool marked);
    void gatherCuts(TrapInfo* ti, const ObjRect& window, const TrapInfo::OverWalk* walked,
                    double mx, double my);
    // The layer's grown box lies in one of the cuts so far: a higher layer hides it.
    bool inSomeCut(const ObjRect& grown) const;
    // The layer's outline as the next cut; false when it has none.
    bool addOutlineOf(Layer* k, TrapInfo* ki);
    // The cut just added enters the lists; true when it alone covers the area.
    bool addedCutCoversArea(Layer* k);
    // Before the pair's mark walk: whether areas hidden in earlier pairs of the leaf hold this
    // search's area, by layers that its gathering would cut (markOf(entry) tells the mark the
    // walk would give); then the search stands as gather and a cover test finding it hidden
    // leave it. Otherwise nothing is changed.
    template <typename MarkOf>
    bool hiddenBeforeWalk(Layer* self, Layer* other, double mx, double my, MarkOf&& markOf);
    template <typename MarkOf>
    bool heldByHiddenAreas(const TrapInfo::OverWalk& o, const ObjRect& window,
                           MarkOf&& markOf) const;
    // A hidden area of this search, kept for the leaf's later pairs.
    void keepHiddenArea() const;
    // Each corner of r lies in the box of one of the cuts, every cut of one known box.
    bool cornersInCutBoxes(const ObjRect& r) const {
        bool in[4] = {false, false, false, false};
        for (const CutBox& b : cutBoxes) {
            if (!b.single || !b.known)
                return false;
            in[0] |= b.x0 <= r.x0 && r.x0 < b.x1 && b.y0 <= r.y0 && r.y0 < b.y1;
            in[1] |= b.x0 < r.x1 && r.x1 <= b.x1 && b.y0 <= r.y0 && r.y0 < b.y1;
            in[2] |= b.x0 <= r.x0 && r.x0 < b.x1 && b.y0 < r.y1 && r.y1 <= b.y1;
            in[3] |= b.x0 < r.x1 && r.x1 <= b.x1 && b.y0 < r.y1 && r.y1 <= b.y1;
        }
        return in[0] && in[1] && in[2] && in[3];
    }
    // The cut alone leaves nothing of the area, as the cover test tells it: a rectangle over
    // the area's box, or another shape holding it.
    bool coversArea(ObjGraphic& cut, const CutBox& box) const {
        const ObjRect* b = cut.bounds();
        if (!b || !(area.x1 > area.x0) || !(area.y1 > area.y0) || !(b->x0 <= area.x0) ||
            !(b->y0 <= area.y0) || !(b->x1 >= area.x1) || !(b->y1 >= area.y1))
            return false;
        return box.rectangle || cut.containsRect(area, 0);
    }
    // Nothing shows near the other layer, told without cutting.
    bool hidden() {
        if (!info)
            return true;
        if (covered < 0)
            covered = cutsCover(area, cuts, cutBoxes, cutLayers, kept, shape.get()) ? 1 : 0;
        return covered == 1;
    }
    // Nothing shows where neither the cuts nor the other shape cover the area: the cover test
    // with the other shape as one cut more.
    bool hiddenWith(ObjGraphic& other, Layer* otherLayer) {
        if (hidden())
            return true;
        // Asked for most pairs that cut: the lists are the thread's own, kept.
        struct With {
            std::vector<ObjGraphic*> cuts;
            std::vector<CutBox> boxes;
            std::vector<Layer*> layers;
        };
        thread_local With withOfThread;
        With& with = *threadLocalAddress(withOfThread);
        with.cuts.assign(cuts.begin(), cuts.end());
        with.boxes.assign(cutBoxes.begin(), cutBoxes.end());
        with.layers.assign(cutLayers.begin(), cutLayers.end());
        with.cuts.push_back(&other);
        with.boxes.emplace_back(other);
        with.layers.push_back(otherLayer);
        return cutsCover(area, with.cuts, with.boxes, with.layers, kept, shape.get());
    }
    // What shows (a new reference or null); the layer's visible flag learns the answer.
    ObjGraphic* cut() {
        if (!info)
            return nullptr;
        const bool none = hidden();
        if (!none && clipped && !operands.empty() && !operands[0]) {
            ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(clipRect));
            box->updateBounds();
            held.push_back(box);
            operands[0] = box.get();
        }
        ObjRef<ObjGraphic> result =
            none ? ObjRef<ObjGraphic>() : combineVisibleOperands(shape, operands, operations);
        info->visible = clipped || result;
        return result.release();
    }
};

void VisibleSearch::gather(Layer* self, Layer* other, double mx, double my) {
    TrapInfo* ti = self->trapInfo();
    // The boxes read into boxes at hand: a search is made for most pairs.
    ObjRect mine, near;
    const bool boxes = self->boxInto(mine);
    if (!boxes || !other || !other->boxInto(near) || !ti || !ti->visible)
        return;
    ObjRect window(near.x0 - 2 * mx, near.y0 - 2 * my, near.x1 + 2 * mx, near.y1 + 2 * my);
    if (!window.intersect(mine))
        return;
    const TrapInfo::OverWalk* walked = ti->overMarkedNow();
    if (startWithOwnOutline(self, ti, window, walked))
        gatherCuts(ti, window, walked, mx, my);
}

bool VisibleSearch::startWithOwnOutline(Layer* self, TrapInfo* ti, const ObjRect& window,
                                        const TrapInfo::OverWalk* walked) {
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(self->getClipShape(ClipCache::Use));
    shape = ObjRef<ObjGraphic>::adopt(contModAreaOf(own.get()));
    if (!shape) {
        // Without an outline nothing can be cut: the layer may still show.
        ti->visible = true;
        return false;
    }
    info = ti;
    ObjRef<ObjRect> sb = ObjRef<ObjRect>::adopt(boundsOf(shape.get()));
    clipToWindow(sb.get(), window);
    if (walked && walked->ownState < 0) {
        TrapInfo::OverWalk& o = ti->over();
        o.ownState = sb ? 1 : 0;
        if (sb)
            o.ox0 = sb->x0, o.oy0 = sb->y0, o.ox1 = sb->x1, o.oy1 = sb->y1;
    }
    fromWalk = walked != nullptr;
    return true;
}

void VisibleSearch::clipToWindow(const ObjRect* sb, const ObjRect& window) {
    // Only the part near the partner matters; cutting keeps the set operations small.
    const ObjRect clip(window.x0 - 6, window.y0 - 6, window.x1 + 6, window.y1 + 6);
    if (sb && !(sb->x0 >= window.x0 - 0.001 && sb->y0 >= window.y0 - 0.001 &&
                sb->x1 <= window.x1 + 0.001 && sb->y1 <= window.y1 + 0.001)) {
        operands.push_back(nullptr);
        operations.push_back(ObjGraphic::kIntersect);
        clipRect = clip;
        clipped = true;
    }
    // Most layers of a crowded page are hidden where the pair meets: the boxes tell that
    // without cutting the shape once per covering layer.
    area = sb ? *sb : ObjRect();
    if (clipped && !area.intersect(clip))
        area = ObjRect();
}

void VisibleSearch::reserveCuts(size_t over, bool marked) {
    operands.reserve(over + 1);
    operations.reserve(over + 1);
    held.reserve(over + 1);
    cuts.reserve(over);
    cutBoxes.reserve(over);
    cutReach.reserve(over);
    cutLayers.reserve(over);
    if (marked)
        cutEntries.reserve(over);
}

void VisibleSearch::gatherCuts(TrapInfo* ti, const ObjRect& window,
                               const TrapInfo::OverWalk* walked, double mx, double my) {
    // The marked layers over this one hide it; the topmost first, so that a layer a higher
    // one already hides is not cut again.
    LayersOver over(ti, walked);
    reserveCuts(over.count(), over.marked != nullptr);
    LayersOver::Next n;
    while (over.next(n)) {
        Layer* const k = n.layer;
        TrapInfo* const ki = n.info;
        // The mark last: reading it may decide it.
        if (!ki || !(ki->visible || k->isFill()) || ki->tints.inkClass == 1)
            continue;
        if ((!over.marked && !k->boxInto(n.box)) || !n.box.overlapsBy(window, 0.001, 0.001) ||
            !ki->isMarkedIn(over.walk))
            continue;
        const ObjRect& kb = n.box;
        const ObjRect grown = rectOf(kb.x0 - mx, kb.y0 - my, kb.x1 + mx, kb.y1 + my);
        if (inSomeCut(grown) || !addOutlineOf(k, ki))
            continue;
        if (over.marked)
            cutEntries.push_back(n.entry);
        if (addedCutCoversArea(k))
            break;
    }
}

bool VisibleSearch::inSomeCut(const ObjRect& grown) const {
    // The cuts' boxes side by side first: most layers lie in no cut, and the outline is
    // asked only of a cut whose box holds the layer's.
    bool hidden = false;
    const ReachProbe probe(grown.x0 - 0.001, grown.y0 - 0.001, grown.x1 + 0.001, grown.y1 + 0.001);
    const CutReach* reach = cutReach.data();
    // Held against the box of all the cuts first: about two of five layers lie out of it
    // at 50,000 fills, and then no cut can hold them.
    const size_t reached = probe.outside(reachOfAll) ? 0 : cutReach.size();
    // Two cuts a step, one branch for both when neither can hold the layer (most steps);
    // the outlines are asked in the same order as one by one.
    size_t c = 0;
    for (; c + 2 <= reached && !hidden; c += 2) {
        const bool outA = probe.outside(reach[c]), outB = probe.outside(reach[c + 1]);
        if (outA & outB)
            continue;
        if (!outA)
            hidden = cutBoxes[c].contains(*cuts[c], grown, 0.001);
        if (!hidden && !outB)
            hidden = cutBoxes[c + 1].contains(*cuts[c + 1], grown, 0.001);
    }
    if (c < reached && !hidden && !probe.outside(reach[c]))
        hidden = cutBoxes[c].contains(*cuts[c], grown, 0.001);
    return hidden;
}

bool VisibleSearch::addOutlineOf(Layer* k, TrapInfo* ki) {
    if (ki->nearKept) {
        // Made once while the outlines stay as they are: the same outline, box and
        // answers as made again for every pair the layer lies over.
        TrapInfo::KeptCut& kc = ki->cutKept;
        if (kc.state < 0) {
            kc.state = 0;
            if (k->clipsHaveOutlines()) {
                ObjRef<ObjMask> km = ObjRef<ObjMask>::adopt(k->getClipShape(ClipCache::Use));
                if (ObjGraphic* outline = contModAreaOf(km.get())) {
                    CutBox(*outline).keep(kc);
                    kc.cut = ObjRef<ObjMask>::adopt(outline);
                    kc.state = 1;
                }
            }
        }
        if (kc.state == 0)
            return false;
        held.push_back(ObjRef<ObjGraphic>::retain(static_cast<ObjGraphic*>(kc.cut.get())));
        cuts.push_back(held.back().get());
        cutBoxes.emplace_back(kc);
        return true;
    }
    if (!k->clipsHaveOutlines())
        return false;
    ObjRef<ObjMask> km = ObjRef<ObjMask>::adopt(k->getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> outline = ObjRef<ObjGraphic>::adopt(contModAreaOf(km.get()));
    if (!outline)
        return false;
    // The search holds the cut from here (handed over, not retained once more).
    held.push_back(std::move(outline));
    cuts.push_back(held.back().get());
    cutBoxes.emplace_back(*held.back());
    return true;
}

bool VisibleSearch::addedCutCoversArea(Layer* k) {
    ObjGraphic* const kg = cuts.back();
    cutReach.push_back(CutReach::of(cutBoxes.back()));
    reachOfAll.widen(cutReach.back());
    cutLayers.push_back(k);
    operands.push_back(kg);
    operations.push_back(ObjGraphic::kSubtract);
    ++count;
    // A layer that covers the whole area alone hides this one there, whatever else is
    // over it (the cover test would say so with the rest too): the layers under it are
    // not read.
    if (!coversArea(*kg, cutBoxes.back()))
        return false;
    covered = 1;
    coveredByLast = true;
    return true;
}

} // namespace

template <typename MarkOf>
bool VisibleSearch::hiddenBeforeWalk(Layer* self, Layer* other, double mx, double my,
                                     MarkOf&& markOf) {
    TrapInfo* ti = self->trapInfo();
    ObjRect mine, near;
    if (!ti || !ti->overKept || ti->over().ownState != 1 || ti->over().hidden.empty() || !ti->visible ||
        !other || !self->boxInto(mine) || !other->boxInto(near))
        return false;
    const TrapInfo::OverWalk& o = ti->over();
    // The window, the clip and the area as gather makes them, from the outline's bounds
    // kept for the leaf.
    ObjRect window(near.x0 - 2 * mx, near.y0 - 2 * my, near.x1 + 2 * mx, near.y1 + 2 * my);
    if (!window.intersect(mine))
        return false;
    const ObjRect clip(window.x0 - 6, window.y0 - 6, window.x1 + 6, window.y1 + 6);
    const ObjRect sb = rectOf(o.ox0, o.oy0, o.ox1, o.oy1);
    const bool cut = !(sb.x0 >= window.x0 - 0.001 && sb.y0 >= window.y0 - 0.001 &&
                       sb.x1 <= window.x1 + 0.001 && sb.y1 <= window.y1 + 0.001);
    ObjRect a = sb;
    if (cut && !a.intersect(clip))
        return false;
    if (!(a.x1 > a.x0) || !(a.y1 > a.y0))
        return false;
    area = a;
    if (!heldByHiddenAreas(o, window, markOf)) {
        area = ObjRect();
        return false;
    }
    if (cut) {
        operands.push_back(nullptr);
        operations.push_back(ObjGraphic::kIntersect);
        clipRect = clip;
        clipped = true;
    }
    info = ti;
    covered = 1;
    return true;
}

template <typename MarkOf>
bool VisibleSearch::heldByHiddenAreas(const TrapInfo::OverWalk& o, const ObjRect& window,
                                      MarkOf&& markOf) const {
    // What of the area no hidden area holds yet: a rectangle less another leaves at most
    // four; past kOpen pieces the question is left to the search.
    constexpr size_t kOpen = 32;
    thread_local std::vector<ObjRect> openOfThread, nextOfThread;
    thread_local std::vector<size_t> usedOfThread;
    std::vector<ObjRect>& open = *threadLocalAddress(openOfThread);
    std::vector<ObjRect>& next = *threadLocalAddress(nextOfThread);
    std::vector<size_t>& used = *threadLocalAddress(usedOfThread);
    open.assign(1, area);
    used.clear();
    for (size_t h = o.hidden.size(); h-- > 0 && !open.empty();) {
        const TrapInfo::OverWalk::HiddenArea& a = o.hidden[h];
        next.clear();
        bool cuts = false;
        for (const ObjRect& r : open) {
            if (!(a.x0 < r.x1 && a.x1 > r.x0 && a.y0 < r.y1 && a.y1 > r.y0)) {
                next.push_back(r);
                continue;
            }
            cuts = true;
            // The parts of r beside a: below, above, then left and right between them.
            const double y0 = std::max(r.y0, a.y0), y1 = std::min(r.y1, a.y1);
            if (r.y0 < a.y0)
                next.push_back(rectOf(r.x0, r.y0, r.x1, a.y0));
            if (r.y1 > a.y1)
                next.push_back(rectOf(r.x0, a.y1, r.x1, r.y1));
            if (r.x0 < a.x0)
                next.push_back(rectOf(r.x0, y0, a.x0, y1));
            if (r.x1 > a.x1)
                next.push_back(rectOf(a.x1, y0, r.x1, y1));
        }
        if (!cuts)
            continue;
        if (next.size() > kOpen)
            return false;
        used.push_back(h);
        open.swap(next);
    }
    if (!open.empty())
        return false;
    // Every layer that hid a part and lies over this area must be one this search cuts (or
    // one that a cut over it holds): read as the search reads it, once (most such layers hid
    // several of the areas, and their marks are decided afresh for each pair).
    thread_local std::vector<uint32_t> seenOfThread;
    thread_local uint32_t stampOfThread = 0;
    std::vector<uint32_t>& seen = *threadLocalAddress(seenOfThread);
    uint32_t& stamp = *threadLocalAddress(stampOfThread);
    if (seen.size() < o.entries.size())
        seen.resize(o.entries.size(), 0);
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    for (const size_t h : used)
        for (const int32_t at : o.hidden[h].by) {
            if (seen[size_t(at)] == stamp)
                continue;
            seen[size_t(at)] = stamp;
            const TrapInfo::OverEntry& e = o.entries[size_t(at)];
            if (!(e.x0 <= area.x1 && e.x1 >= area.x0 && e.y0 <= area.y1 && e.y1 >= area.y0))
                continue;
            TrapInfo* ki = e.info;
            if (!(ki->visible || e.layer->isFill()) || ki->tints.inkClass == 1)
                return false;
            if (!rectOf(e.x0, e.y0, e.x1, e.y1).overlapsBy(window, 0.001, 0.001) ||
                markOf(size_t(at)) != 1)
                return false;
        }
    return true;
}

void VisibleSearch::keepHiddenArea() const {
    // A leaf keeps its last few: the pairs that find one another's areas lie near each other.
    constexpr size_t kAreas = 16, kLayers = 64;
    if (!info || !fromWalk || covered != 1 || !info->overKept || cutEntries.size() > kLayers ||
        cutEntries.size() != cuts.size() || !(area.x1 > area.x0) || !(area.y1 > area.y0))
        return;
    std::vector<TrapInfo::OverWalk::HiddenArea>& kept = info->over().hidden;
    if (kept.size() >= kAreas)
        kept.erase(kept.begin());
    if (coveredByLast) {
        // A rectangle hides all of the leaf that lies in it, not only this area.
        ObjRect hides = area;
        const CutBox& b = cutBoxes.back();
        if (b.rectangle && b.known && info->over().ownState == 1) {
            const ObjRect own =
                rectOf(info->over().ox0, info->over().oy0, info->over().ox1, info->over().oy1);
            ObjRect r = rectOf(b.x0, b.y0, b.x1, b.y1);
            if (r.intersect(own) && r.x0 <= area.x0 && r.y0 <= area.y0 && r.x1 >= area.x1 &&
                r.y1 >= area.y1)
                hides = r;
        }
        kept.push_back({hides.x0, hides.y0, hides.x1, hides.y1, {cutEntries.back()}});
    } else {
        // The same layers may hide all of the leaf: then every later pair's area is held.
        // Asked of the cover test only when each corner of the leaf's bounds lies in a cut's
        // box, and twice a leaf at most (a leaf that shows beyond the layers near its first
        // partners mostly shows beyond those of the rest).
        constexpr int8_t kWholeAsked = 2;
        ObjRect hides = area;
        TrapInfo::OverWalk& o = info->over();
        if (o.ownState == 1 && o.wholeAsked < kWholeAsked) {
            const ObjRect own = rectOf(o.ox0, o.oy0, o.ox1, o.oy1);
            if (!(own.x0 >= area.x0 && own.y0 >= area.y0 && own.x1 <= area.x1 &&
                  own.y1 <= area.y1) &&
                cornersInCutBoxes(own)) {
                ++o.wholeAsked;
                if (cutsCover(own, cuts, cutBoxes, cutLayers, nullptr, shape.get()))
                    hides = own;
            }
        }
        kept.push_back({hides.x0, hides.y0, hides.x1, hides.y1, cutEntries});
    }
}

ObjGraphic* Layer::visibleShapeNear(Layer* other, double mx, double my, int32_t* count) {
    SearchListsOfThread<0> lists;
    VisibleSearch search(*lists.lists);
    search.gather(this, other, mx, my);
    if (count)
        *count = search.count;
    return search.cut();
}

ObjGraphic* Layer::visibleShape(const ObjRect* clip) {
    if (trapInfo_ && !trapInfo_->visible)
        return nullptr;
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(contModAreaOf(own.get()));
    ObjRef<ObjRect> sb = ObjRef<ObjRect>::adopt(boundsOf(shape.get()));
    if (!shape || !sb) {
        if (trapInfo_)
            trapInfo_->visible = true;
        return nullptr;
    }
    const ObjRect window = clip ? *clip : *sb;
    std::vector<ObjGraphic*> operands;
    std::vector<ObjGraphic::Combine> operations;
    operands.reserve(1000);
    operations.reserve(1000);
    std::vector<ObjRef<ObjGraphic>> held;
    bool clipped = false;
    if (!(sb->x0 >= window.x0 - 0.001 && sb->y0 >= window.y0 - 0.001 &&
          sb->x1 <= window.x1 + 0.001 && sb->y1 <= window.y1 + 0.001)) {
        ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(window));
        box->updateBounds();
        held.push_back(box);
        operands.push_back(box.get());
        operations.push_back(ObjGraphic::kIntersect);
        clipped = true;
    }
    // Everything painted later over the window hides its part, in painting order.
    std::vector<Layer*> later;
    if (trapInfo_) {
        later = itemsOf<Layer>(&trapInfo_->above);
    } else {
        for (Layer* l = next_; l; l = l->next_)
            later.push_back(l);
    }
    for (Layer* k : later) {
        if (k->trapInfo() && !k->trapInfo()->visible)
            continue;
        ObjRef<ObjRect> kb = ObjRef<ObjRect>::adopt(k->getBBox());
        if (!kb || !kb->overlapsBy(window, 0.001, 0.001))
            continue;
        ObjRef<ObjMask> km = ObjRef<ObjMask>::adopt(k->getClipShape(ClipCache::Use));
        ObjRef<ObjGraphic> kg = ObjRef<ObjGraphic>::adopt(contModAreaOf(km.get()));
        if (!kg)
            continue;
        held.push_back(kg);
        operands.push_back(kg.get());
        operations.push_back(ObjGraphic::kSubtract);
    }
    ObjRef<ObjGraphic> result = combineVisibleOperands(shape, operands, operations);
    if (trapInfo_)
        trapInfo_->visible = clipped || result;
    return result.release();
}

namespace {

// What steps 1 to 8 make of the trap for its outline: the search rectangle, the mitre, whether
// the trap is wide enough for an outline, the direction, whether the upper object is an image
// mask or thinner than the trap, and the zone when it applies.
struct ShapePlan {
    ObjRect R;
    double m;
    bool wide;
    bool mask;
    bool thin;
    int32_t dir;
    ObjGraphic* zone;
};

// Widths and flags (1. to 6.), thin objects (7.) and the zone (8.).
ShapePlan planShape(ContMod& c, TrapParams& P, double fontSize, double lineWidth) {
    ShapePlan plan;
    // 1. The search rectangle.
    ObjRef<ObjRect> ub = ObjRef<ObjRect>::adopt(c.upper->getBBox());
    ObjRect R = ub ? *ub : ObjRect(-5000, -5000, -4990, -4990);
    // 2. Mitre: the kernel's default for a parameter of 1; the mark keeps the parameter.
    plan.m = P.Miter < 1.009 ? 1.45 : P.Miter;
    c.miterLimit = uint16_t(std::min(65535.0, std::trunc(P.Miter * 1000 + 0.5)));
    // 3. and 4. Widths.
    ContMod::trapWidths(P, c.decision, fontSize, lineWidth, &c.widthX, &c.widthY);
    plan.wide = c.widthX > 2 && c.widthY > 2;
    // 5. Flags.
    plan.mask = c.upper->isImageMask();
    auto setBit = [&c](uint16_t bit, bool on) {
        c.flags = uint16_t(on ? c.flags | bit : c.flags & ~bit);
    };
    setBit(ContMod::kNoCentreAngle, plan.mask || !P.Cangle);
    setBit(ContMod::kMitered, !plan.mask && P.MiteredCorners);
    setBit(ContMod::kClippedChokes, !plan.mask && P.ClippedChokes);
    setBit(ContMod::kCentreLine, !plan.mask && P.CenterLine);
    // 6. The search rectangle reaches as far as the trap can.
    plan.dir = c.decision.direction;
    const double f = plan.dir == 1 ? 1.0 : plan.dir == 2 ? 0.5 : 0.2;
    plan.R = ObjRect(R.x0 - c.widthX * f, R.y0 - c.widthY * f, R.x1 + c.widthX * f,
                     R.y1 + c.widthY * f);
    // 7. Thin objects are their own trap outline.
    plan.thin = plan.dir == 0 && plan.wide && ContMod::isThinFor(c.upper, P, c.widthX, c.widthY);
    // 8. A zone that holds the whole reach changes nothing.
    plan.zone = P.zone();
    if (plan.zone && plan.zone->containsRect(plan.R, 0.001))
        plan.zone = nullptr;
    return plan;
}

// 9a. An image mask has no outline: its pixels are spread (or choked) into a new mask.
void spreadMaskBitmap(ContMod& c, AnyInfo* info, const char* tempFolder) {
    ObjRef<ObjBitmap> bitmap = ObjRef<ObjBitmap>::adopt(c.upper->getBitmap());
    ObjRef<ObjBitmap> offset;
    if (bitmap) {
        if (c.decision.direction == 2) {
            c.decision.direction = 1;
            c.widthX /= 2;
            c.widthY /= 2;
        }
        double d = (double(c.widthX) + c.widthY) * 0.5;
        if (c.decision.direction == 0)
            d = -d;
        offset = ObjRef<ObjBitmap>::adopt(
            bitmap->offsetMask(info, tempFolder, LC_Bitmap::Painted::Whole, &d));
        if (offset)
            c.widthX = c.widthY = float(std::fabs(d));
    }
    if (offset) {
        offset->updateBounds();
        c.setShape(offset.get());
        c.flags |= ContMod::kBitmap;
    } else {
        c.setShape(nullptr);
        c.flags = 0;
    }
}

// The layers between the pair are marked only when something reads them: most pairs of a
// crowded page end where the layers over the upper one hide it.
struct BetweenMarks {
    ContMod& c;
    TrapColor* table;
    TrapParams& P;
    int32_t dir;
    bool done;
    // The walk over the upper layer comes first, and only when a step reads its marks: a
    // pair whose upper layer earlier pairs tell hidden needs none.
    Layer* limit;
    bool overDone;
    void over() {
        if (!overDone)
            c.upper->markPartnersOver(c.lower, *table, P, limit);
        overDone = true;
    }
    void operator()() {
        over();
        if (!done)
            c.upper->markPartnersBetween(
                c.lower, *table, P, dir != 0 ? Layer::TopInk::Shared : Layer::TopInk::NotCovered,
                nullptr);
        done = true;
    }
};

// 9b.1 and 9b.4: true when the upper layer lies inside the lower one, clear of the layers near
// the pair that cut the trap (marked here: most pairs need the marks only later, if at all),
// and is trapped around its own outline.
bool trappedAlone(ContMod& c, const ShapePlan& plan, BetweenMarks& markBetween) {
    const Layer::OutlineCheck outline =
        plan.dir != 0 && c.upper->isText() && !c.upper->isType3Text()
            ? Layer::OutlineCheck::Checked
            : Layer::OutlineCheck::Skipped;
    ObjRef<ObjMask> lowerShape = ObjRef<ObjMask>::adopt(c.lower->getClipShape(ClipCache::Use));
    if (!lowerShape || !lowerShape->containsRect(plan.R, 0.001))
        return false;
    markBetween();
    return c.upper->isClearOf(c.lower, (c.widthX + c.widthY) / 2, outline);
}

// A hair more over the darker side closes the seam a renderer leaves.
void growOverDarkerSide(ContMod& c, TrapColor& table, int32_t dir, ObjRef<ObjGraphic>& result,
                        int& code) {
    const double ndU = table.neutralDensity(c.upper->trapInfo()->tints.tints.data());
    const double ndL = table.neutralDensity(c.lower->trapInfo()->tints.tints.data());
    if (!((dir == 0 && ndL > ndU) || (dir == 1 && ndU > ndL) || c.widthX >= 500 ||
          c.widthY >= 500))
        return;
    const double ten = 10, mitre = 1.45;
    ObjGraphic* grown = nullptr;
    code = result->offset(ObjMask::kJoinRound, ObjMask::kOffsetGrow, &ten, &ten, &mitre,
                          ObjMask::OffsetFlags{.force = true}, &grown);
    if (code == 0 && grown && grown->itemCount() == result->itemCount())
        result = ObjRef<ObjGraphic>::adopt(grown);
    else
        Object::Release(grown);
}

// 9b.5 The band between the two visible shapes: what of the upper layer shows near the lower
// one (Q), what of the lower one shows near the upper one (M), and the kernel's trap between
// them, its ends classified by the third layers there.
void bandBetweenVisibleShapes(ContMod& c, TrapColor* table, TrapParams& P, TrapDecision& scratch,
                              const ShapePlan& plan, Layer* limit, BetweenMarks& markBetween,
                              double& dx, double& dy, ObjRef<ObjGraphic>& result, int& code) {
    Layer* const upper = c.upper;
    Layer* const lower = c.lower;
    const int32_t dir = plan.dir;
    SearchListsOfThread<0> upperLists;
    SearchListsOfThread<1> lowerLists;
    VisibleSearch upperShows(*upperLists.lists), lowerShows(*lowerLists.lists);
    // While the leaf's traps are shaped the outlines stay as they are: its pairs' cover
    // tests share their outline answers.
    if (TrapInfo* ui = upper->trapInfo(); ui && ui->overKept)
        upperShows.kept = lowerShows.kept = &ui->over().holds;
    // The upper search reads the marks of the layers over the upper one only.
    bool early = false;
    if (!markBetween.overDone) {
        ObjRef<ObjRect> lb = ObjRef<ObjRect>::adopt(lower->getBBox());
        early = lb && upperShows.hiddenBeforeWalk(upper, lower, c.widthX, c.widthY, [&](size_t at) {
            return upper->overEntryMark(lower, *table, P, limit, *lb, at);
        });
        if (!early)
            markBetween.over();
    }
    if (!early)
        upperShows.gather(upper, lower, c.widthX, c.widthY);
    if (!early && upperShows.hidden())
        upperShows.keepHiddenArea();
    // Where the lower layer surely shows nothing near the upper one there is no band; when
    // both searches are cut to their windows, cutting would leave the layers' visible
    // flags as they are, and nothing needs cutting. The upper layer is not marked, so its
    // flag does not change what the lower search cuts.
    bool noBand = false;
    if (!upperShows.hidden()) {
        markBetween();
        lowerShows.gather(lower, upper, c.widthX, c.widthY);
        noBand = lowerShows.hidden() && upperShows.clipped &&
                 (!lowerShows.info || lowerShows.clipped);
    }
    // The band is cut from what of the lower layer shows beside the upper one (and where
    // it shows under the upper one only, the upper layer's area leaves nothing): when the
    // lower layer's cuts and the upper layer's own outline cover its area, there is none.
    // Cut to its window, the lower layer's flag would stay as it is.
    const bool nothingBeside = !noBand && lowerShows.info && lowerShows.clipped &&
                               upperShows.shape &&
                               lowerShows.hiddenWith(*upperShows.shape, upper);
    const int32_t covered = upperShows.count;
    // The lower layer is cut only where the upper one shows, since cutting it may clear its
    // visible flag. When the upper search is cut to its window and the lower one is too (or
    // has nothing to cut), neither cut changes a flag, and where nothing of the first one
    // shows the other is not cut at all.
    const bool eitherFirst = upperShows.info && upperShows.clipped &&
                             (!lowerShows.info || lowerShows.clipped);
    ObjRef<ObjGraphic> Q, M;
    if (!noBand && eitherFirst && !nothingBeside) {
        // Neither cut changes a flag, so either may go first: the one with fewer layers to
        // take away, and where it leaves nothing the other is not cut.
        if (upperShows.count < lowerShows.count) {
            Q = ObjRef<ObjGraphic>::adopt(upperShows.cut());
            M = ObjRef<ObjGraphic>::adopt(Q ? lowerShows.cut() : nullptr);
        } else {
            M = ObjRef<ObjGraphic>::adopt(lowerShows.cut());
            Q = ObjRef<ObjGraphic>::adopt(M ? upperShows.cut() : nullptr);
        }
    } else if (!noBand && !eitherFirst) {
        Q = ObjRef<ObjGraphic>::adopt(upperShows.cut());
        M = ObjRef<ObjGraphic>::adopt(Q && !nothingBeside ? lowerShows.cut() : nullptr);
    }
    if (!Q || !M)
        return;
    ObjRef<ObjGraphic> V;
    if (covered > 0) {
        ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(upper->getClipShape(ClipCache::Use));
        V = ObjRef<ObjGraphic>::adopt(contModAreaOf(own.get()));
    }
    if (!V)
        V = Q;
    ContModEndContext ctx{table, &P, &scratch, &c, limit};
    ObjGraphic* out = nullptr;
    // Clipped chokes: where the two outlines run together over a short stretch only,
    // a choke is held to the lower object, in the band inside the upper one's outline,
    // instead of spilling round the lower one's ends. Never set for an image mask.
    const int options = (c.flags & ContMod::kClippedChokes) != 0 ? 1 : 0;
    const int join = P.Cangle ? 2 : 0;
    code = Q->offsetAndClip(*M, *V, join, dir, &dx, &dy, &plan.m, options,
                            table ? contModEndCallback : nullptr, &ctx, &out);
    result = ObjRef<ObjGraphic>::adopt(out);
    if (code != 0)
        result = ObjRef<ObjGraphic>();
    if (result && dir != 2 && table && upper->trapInfo() && lower->trapInfo())
        growOverDarkerSide(c, *table, dir, result, code);
}

// 9d.2 A stroke along the object's own outline (own, or the area outline along); its writer
// keeps it to the trap's side.
void strokeAlongOutline(ContMod& c, TrapParams& P, const ShapePlan& plan, ObjMask& own,
                        ObjMask& along, ObjGraphic* area, const ObjTrfm* t, int& code) {
    const int32_t dir = plan.dir;
    double w = dir == 2 ? c.widthX : double(c.widthX) + c.widthY;
    const ObjStroke::Style style = P.Cangle ? ObjStroke::Style::Mitred : ObjStroke::Style::Round;
    ObjRef<ObjStroke> stroke;
    if (!t || keepsLengths(*t)) {
        stroke = ObjRef<ObjStroke>::adopt(
            new ObjStroke(along, w, plan.m, style, ObjStroke::Subpaths::ClosedRings));
    } else {
        ObjRef<ObjMask> plain = ObjRef<ObjMask>::adopt(own.clone());
        if (plain)
            plain->dropTransform();
        ObjRef<ObjMask> base;
        if (plain && &along == &own)
            base = plain;
        else
            base = ObjRef<ObjMask>::adopt(contModAreaOf(plain.get()));
        if (base) {
            stroke = ObjRef<ObjStroke>::adopt(new ObjStroke(*base, w / t->getScale(), plan.m, style,
                                                            ObjStroke::Subpaths::ClosedRings));
            stroke->transform(*t, EmptyItems::Kept);
        }
    }
    // Text that spreads its own black over whatever lies below (no partner) is held
    // to the inked layers there by a clip (a choke keeps to the glyphs anyway).
    if (stroke && !c.lower && c.decision.blackTrap && dir == 1 && own.isText()) {
        stroke->updateBounds();
        ObjRef<ObjRect> reach = ObjRef<ObjRect>::adopt(stroke->getOutputBounds());
        ObjRef<ObjGraphic> cover;
        if (area && reach)
            code = coverOfLayersBelow(c.upper, area, *reach, cover);
        if (code == 0 && cover) {
            c.setClipShape(cover.get());
            c.flags |= ContMod::kClipFirst;
        }
    }
    if (stroke && code == 0) {
        stroke->updateBounds();
        c.setShape(stroke.get());
        c.flags |= ContMod::kStroke;
    }
}

// 9d.3 The band of the area outline offset by the widths: the grown outline less the object,
// or the object less the shrunk one.
void offsetBand(ContMod& c, TrapParams& P, const ShapePlan& plan, ObjGraphic& area, double& dx,
                double& dy, ObjRef<ObjGraphic>& result, int& code) {
    const int32_t dir = plan.dir;
    const int join = P.Cangle ? 2 : 0;
    ObjGraphic* out = nullptr;
    code = area.offset(join, dir, &dx, &dy, &plan.m, ObjMask::OffsetFlags{.force = true}, &out);
    ObjRef<ObjGraphic> grown = ObjRef<ObjGraphic>::adopt(out);
    if (code == 0 && grown && grown->itemCount() > 0) {
        ObjGraphic* band = nullptr;
        if (dir == 1)
            code = grown->booleanOp(area, ObjGraphic::kSubtract, &band);
        else if (dir == 0)
            code = area.booleanOp(*grown, ObjGraphic::kSubtract, &band);
        else
            band = grown.release();
        result = ObjRef<ObjGraphic>::adopt(band);
    }
    // Black text spreading over whatever lies below keeps its band to the inked layers
    // there, as its stroke does.
    if (code == 0 && result && !c.lower && c.decision.blackTrap && dir == 1 &&
        c.upper->isText() && !c.upper->isType3Text())
        code = keepBandToLayersBelow(c.upper, &area, result);
}

// 9d. Around the upper object's own outline: the object itself when it is thin, a stroke
// along its outline when the mode asks for one and the object can take it, else the band of
// its area outline.
void aroundOwnOutline(ContMod& c, TrapParams& P, const ShapePlan& plan, double& dx, double& dy,
                      ObjRef<ObjGraphic>& result, int& code) {
    Layer* const upper = c.upper;
    const int32_t dir = plan.dir;
    const TrapDecision& decision = c.decision;
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(upper->getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> area = ObjRef<ObjGraphic>::adopt(contModAreaOf(own.get()));
    const bool wantsStroke =
        decision.mode == 1 ||
        (c.lower && dir == 1 && (decision.mode == 0 || decision.mode == 3) &&
         upper->trapInfo() && upper->trapInfo()->tints.kind == 0);
    const ObjTrfm* t = own ? own->pendingTransform() : nullptr;
    // Type 3 glyphs paint as their procedures say whatever the text's render mode: they
    // cannot be stroked.
    const bool canStroke = own && own->hasOutline() && !(own->isText() && upper->isType3Text());
    const bool strokeLike = wantsStroke && canStroke && (dir != 1 || !upper->parent()) &&
                            keepsAxes(t) && std::fabs(c.widthX - c.widthY) < 0.001f &&
                            !plan.zone && !(dir == 2 && area && own->hasOverlappingGlyphs());
    // Text whose glyphs its font draws is stroked as text (the glyphs in stroke mode);
    // text written as its outlines, and every other object, along its area outline (a
    // stroked object's own path is its centre line, not its edge).
    ObjMask* along = own && own->isText() && !static_cast<ObjText*>(own.get())->shouldOutline()
                         ? own.get()
                         : area.get();
    if (plan.thin && area)
        result = area;
    else if (strokeLike && along)
        strokeAlongOutline(c, P, plan, *own, *along, area.get(), t, code);
    else if (area)
        offsetBand(c, P, plan, *area, dx, dy, result, code);
}

// 10. Zone and result: the outline within the zone; a failing geometry step is reported once.
void zoneAndResult(ContMod& c, const ShapePlan& plan, ObjRef<ObjGraphic>& result, int code,
                   AnyInfo* info) {
    if (result && plan.zone && code == 0) {
        ObjGraphic* in = nullptr;
        code = plan.zone->booleanOp(*result, ObjGraphic::kIntersect, &in);
        result = ObjRef<ObjGraphic>::adopt(in);
    }
    if (code != 0)
        result = ObjRef<ObjGraphic>();
    contModWarn(info, code);
    if (result && result->itemCount() == 0)
        result = ObjRef<ObjGraphic>();
    if (c.flags & ContMod::kStroke) {
        // The stroke is the outline (set above).
    } else if (result) {
        result->updateBounds();
        c.setShape(result.get());
    } else {
        c.setShape(nullptr);
        c.flags = 0;
    }
}

} // namespace

void ContMod::computeShape(TrapColor* table, TrapParams& P, TrapDecision& scratch,
                           double fontSize, double lineWidth, Layer* limit, AnyInfo* info,
                           const char* tempFolder) {
    if (!upper) {
        flags = 0;
        return;
    }
    // Whether the outline is a stroke, and held to the lower layer's edge, is this computation's
    // to say.
    flags = uint16_t(flags & ~(kStroke | kClipFirst));
    const ShapePlan plan = planShape(*this, P, fontSize, lineWidth);
    if (plan.mask && plan.wide) {
        spreadMaskBitmap(*this, info, tempFolder);
        return;
    }

    // 9. The outline: the band between the pair's visible shapes, or around the upper object.
    int code = 0;
    ObjRef<ObjGraphic> result;
    double dx = widthX, dy = widthY;
    bool single = !lower;
    bool pair = plan.wide && lower && !plan.thin;
    bool edgeMissing = false;
    BetweenMarks markBetween{*this, table, P, plan.dir, !(pair && table), limit, !(pair && table)};
    if (pair && table && trappedAlone(*this, plan, markBetween)) {
        pair = false;
        single = true;
    }
    if (pair && !upper->clipsHaveOutlines()) {
        markBetween();
        // 9b.6 Clips without usable outlines give no band between the shapes: the trap goes
        // round the upper object, held to where the lower one shows.
        ObjRef<ObjGraphic> edge =
            ObjRef<ObjGraphic>::adopt(lower->visibleShapeNear(upper, widthX, widthY, nullptr));
        pair = false;
        edgeMissing = !edge;
        if (edge) {
            setClipShape(edge.get());
            flags |= kClipFirst;
        }
    }
    if (pair)
        bandBetweenVisibleShapes(*this, table, P, scratch, plan, limit, markBetween, dx, dy,
                                 result, code);
    else if (plan.wide && !edgeMissing)
        single = true;
    if (plan.wide && single)
        aroundOwnOutline(*this, P, plan, dx, dy, result, code);
    zoneAndResult(*this, plan, result, code, info);
}

bool ContMod::refresh(TrapColor* table, const TrapDecision* d, TrapParams& P, Layer* limit,
                      AnyInfo* info, const char* tempFolder) {
    const bool same =
        (!d || d->direction == decision.direction) && std::fabs(widthX - P.WidthX) <= 10 &&
        std::fabs(widthY - P.WidthY) <= 10 && ((flags & kNoCentreAngle) == 0) == P.Cangle &&
        miterLimit == uint16_t(std::trunc(P.Miter * 1000 + 0.5)) &&
        ((flags & kMitered) != 0) == P.MiteredCorners &&
        ((flags & kClippedChokes) != 0) == P.ClippedChokes &&
        ((flags & kCentreLine) != 0) == P.CenterLine &&
        (!d || !(flags & kStroke) || (d->mode != 2 && d->mode != 4));
    if (d) {
        decision.mode = d->mode;
        decision.direction = d->direction;
        decision.blackTrap = d->blackTrap;
        decision.widthScale = d->widthScale;
        for (size_t i = 0; i < decision.tints.size(); ++i)
            decision.tints[i] = i < d->tints.size() ? d->tints[i] : int16_t(-1);
    }
    if (same)
        return false;
    setShape(nullptr);
    setClipShape(nullptr);
    flags = (flags & kBridged) ? uint16_t(0x81) : uint16_t(kExists);
    TrapDecision scratch;
    scratch.tints.assign(decision.tints.size(), -1);
    computeShape(table, P, scratch, 0, 0, limit, info, tempFolder);
    return true;
}

void ContMod::paintTints(std::vector<int16_t>& out) const {
    out = decision.tints;
    if (decision.mode == 1)
        return;
    const TrapInfo* ui = upper ? upper->trapInfo() : nullptr;
    const TrapInfo* li = lower ? lower->trapInfo() : nullptr;
    for (size_t i = 0; i < out.size(); ++i) {
        const int16_t s = decision.tints[i];
        if (s < 0 || s == 10001) {
            out[i] = -1;
            continue;
        }
        const int16_t u = ui && i < ui->tints.tints.size() ? ui->tints.tints[i] : int16_t(-1);
        const int16_t l = li && i < li->tints.tints.size() ? li->tints.tints[i] : int16_t(-1);
        const double cu = u < 0 || u > 10000 ? 0 : u, cl = l < 0 || l > 10000 ? 0 : l;
        if (decision.mode == 3 || decision.mode == 4) {
            out[i] = s; // already mixed by the layer decision
        } else if (s >= 10000) {
            out[i] = u < 0 || u > 10000 ? int16_t(-1) : u;
        } else if (s <= 0) {
            out[i] = l < 0 || l > 10000 ? int16_t(-1) : l;
        } else {
            const double v = cl * (1 - s / 10000.0) + cu * (s / 10000.0);
            out[i] = int16_t(std::lround(std::min(10000.0, std::max(0.0, v))));
        }
    }
}
