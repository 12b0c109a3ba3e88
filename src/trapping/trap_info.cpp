#include "trapping/trap_info.h"

#include <algorithm>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_mask.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

int32_t trapNumberOf(const Layer* l) {
    return l && l->trapInfo() ? l->trapInfo()->number : 0;
}

int compareLayerNumbers(const Layer* a, const Layer* b) {
    const int32_t x = a->trapInfo() ? a->trapInfo()->number : 0;
    const int32_t y = b->trapInfo() ? b->trapInfo()->number : 0;
    return x < y ? -1 : x > y ? 1 : 0;
}

namespace {

// One thread's marks: the walks of its trap runs (0 is no walk), and the leaf whose walk over
// the layers above it left marks to decide. Kept together, so that deciding a mark reads this
// thread's storage once (each read is a call into the loader in the plug-in).
struct MarkState {
    uint64_t walks = 1;
    TrapInfo* pendingOwner = nullptr;
};
thread_local MarkState markState;

} // namespace

uint64_t TrapInfo::currentMarkWalk() {
    return markState.walks;
}

void TrapInfo::startMarkWalk() {
    ++markState.walks;
}

void TrapInfo::forgetOver() {
    overKept = false;
    over = OverWalk();
    if (markState.pendingOwner == this)
        markState.pendingOwner = nullptr;
}

void TrapInfo::settleMark() const {
    const int32_t entry = pending_;
    pending_ = -1;
    marked_ = false;
    const MarkState& state = markState;
    TrapInfo* owner = state.pendingOwner;
    if (owner && owner->overKept && owner->over.markedWalk == state.walks &&
        size_t(entry) < owner->over.entries.size() && owner->over.entries[size_t(entry)].info == this)
        marked_ = owner->over.upper->decideOverMark(size_t(entry));
}

void TrapInfo::prefetchMark(const OverEntry& e) const {
    __builtin_prefetch(e.info);
    __builtin_prefetch(reinterpret_cast<const char*>(e.info) + 48);
    __builtin_prefetch(e.layer);
    const TrapInfo* li = over.lower ? over.lower->trapInfo() : nullptr;
    if (li && li->nearKept && li->nearDistance == over.d)
        li->nearLayers.prefetch(e.layer);
}

void TrapInfo::leaveMarksPending() {
    markState.pendingOwner = this;
}

uint32_t& NearAnswers::narrowSlot(uint32_t key) {
    static_assert(alignof(Layer) > kFlags, "the answer bits lie below a layer's alignment");
    if (2 * (used_ + 1) > narrowSlots_.size()) {
        std::vector<uint32_t> old(std::max<size_t>(16, 2 * narrowSlots_.size()), 0);
        old.swap(narrowSlots_);
        used_ = 0;
        for (const uint32_t s : old)
            if (s != 0) {
                narrowSlot(s & ~uint32_t(kFlags)) = s;
                ++used_;
            }
    }
    const size_t mask = narrowSlots_.size() - 1;
    size_t i = indexOf(key, mask);
    while (narrowSlots_[i] != 0 && (narrowSlots_[i] & ~uint32_t(kFlags)) != key)
        i = (i + 1) & mask;
    return narrowSlots_[i];
}

uint64_t& NearAnswers::wideSlot(uint64_t key) {
    if (2 * (used_ + 1) > wideSlots_.size()) {
        std::vector<uint64_t> old(std::max<size_t>(16, 2 * wideSlots_.size()), 0);
        old.swap(wideSlots_);
        used_ = 0;
        for (const uint64_t s : old)
            if (s != 0) {
                wideSlot(s & ~kFlags) = s;
                ++used_;
            }
    }
    const size_t mask = wideSlots_.size() - 1;
    size_t i = indexOf(key, mask);
    while (wideSlots_[i] != 0 && (wideSlots_[i] & ~kFlags) != key)
        i = (i + 1) & mask;
    return wideSlots_[i];
}

void NearAnswers::widen() {
    std::vector<uint32_t> old;
    old.swap(narrowSlots_);
    used_ = 0;
    isWide_ = true;
    for (const uint32_t s : old)
        if (s != 0) {
            wideSlot((high_ << 32) | (s & ~uint32_t(kFlags))) = (high_ << 32) | s;
            ++used_;
        }
}

void NearAnswers::clear() {
    narrowSlots_.clear();
    wideSlots_.clear();
    used_ = 0;
    high_ = 0;
    isWide_ = false;
}

TrapInfo::TrapInfo(TrapColor& table, TrapParams* params, Layer* layer, int32_t n, bool* filled)
    : number(n) {
    traps = new TrapList();
    tints.fill(table.count(), -1, 3);
    const bool set = layer->setTrapColors(table, params, tints);
    if (filled)
        *filled = set;
}

TrapInfo::TrapInfo(const TrapInfo& o, int32_t inkCount)
    : Object(), number(o.number), tints(o.tints), seeThrough(o.seeThrough),
      trappable(o.trappable), pairFlag(o.pairFlag) {
    tints.tints.resize(size_t(inkCount < 0 ? 0 : inkCount), -1);
    below.appendAll(const_cast<ObjList&>(o.below));
    above.appendAll(const_cast<ObjList&>(o.above));
    traps = o.traps ? new TrapList(*o.traps, inkCount) : new TrapList();
}

TrapInfo::~TrapInfo() {
    if (markState.pendingOwner == this)
        markState.pendingOwner = nullptr;
    Object::Release(traps);
}

namespace {

void insertByNumber(ObjList& list, Layer* layer) {
    PtrList& l = list.ptrList();
    const int32_t n = layer->trapInfo() ? layer->trapInfo()->number : 0;
    if (list.count() > 0) {
        auto* first = static_cast<Layer*>(static_cast<Object*>(l.first->item));
        if ((first->trapInfo() ? first->trapInfo()->number : 0) >= n) {
            l.cursor = l.first;
            if (list.insertBeforeCursor(layer))
                layer->Retain();
            return;
        }
    }
    list.Add(layer);
}

void sortList(ObjList& list, std::vector<Layer*>& scratch) {
    if (list.count() <= 2)
        return;
    scratch = itemsOf<Layer>(&list);
    std::sort(scratch.begin(), scratch.end(),
              [](const Layer* a, const Layer* b) { return compareLayerNumbers(a, b) < 0; });
    PtrList& l = list.ptrList();
    size_t i = 0;
    for (PtrNode* n = l.first; n != l.sentinel(); n = n->next)
        n->item = static_cast<Object*>(scratch[i++]);
}

} // namespace

void TrapInfo::addAbove(Layer* layer) {
    insertByNumber(above, layer);
}

void TrapInfo::addBelow(Layer* layer) {
    insertByNumber(below, layer);
}

void TrapInfo::sortRelations() {
    std::vector<Layer*> scratch;
    sortList(above, scratch);
    sortList(below, scratch);
}

void TrapInfo::pruneRelations(Layer* layer, std::vector<std::pair<TrapInfo*, Layer*>>* lateAbove) {
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(layer->getBBox());
    auto dropFromAbove = [&](TrapInfo* t) {
        if (lateAbove)
            lateAbove->emplace_back(t, layer);
        else
            t->above.remove(layer);
    };
    auto detach = [&]() {
        for (Layer* a : itemsOf<Layer>(&above))
            if (a->trapInfo())
                a->trapInfo()->below.remove(layer);
        for (Layer* b : itemsOf<Layer>(&below))
            if (b->trapInfo())
                dropFromAbove(b->trapInfo());
        above.clear();
        below.clear();
    };
    if (!box) {
        detach();
        return;
    }
    // A shape holds the rectangle only when its box does: the box answers most layers without
    // their shapes.
    auto boxHolds = [](Layer* l, const ObjRect& r) {
        ObjRect b;
        return l->boxInto(b) && b.x0 <= r.x0 && b.y0 <= r.y0 && b.x1 >= r.x1 && b.y1 >= r.y1;
    };
    ObjRect grown(box->x0 - 0.001, box->y0 - 0.001, box->x1 + 0.001, box->y1 + 0.001);
    // Read in place: the list changes only once a cover is found, after the walk.
    bool hiddenWhole = false;
    forEachItemOf<Layer>(&above, [&](Layer* l) {
        if (hiddenWhole || !l->isFill() || !l->isOpaque() || !boxHolds(l, grown))
            return;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(l->getClipShape(true));
        hiddenWhole = shape && shape->containsRect(grown, 0);
    });
    if (hiddenWhole) {
        detach();
        return;
    }
    ObjRect grown20(box->x0 - 20, box->y0 - 20, box->x1 + 20, box->y1 + 20);
    const std::vector<Layer*> under = itemsOf<Layer>(&below);
    Layer* cover = nullptr;
    for (auto it = under.rbegin(); it != under.rend() && !cover; ++it) {
        Layer* c = *it;
        if (trapNumberOf(c) <= 0 || !c->isFill() || !c->isOpaque() || !boxHolds(c, grown20))
            continue;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(c->getClipShape(true));
        if (shape && shape->containsRect(grown20, 0))
            cover = c;
    }
    if (!cover)
        return;
    const int32_t limit = trapNumberOf(cover);
    below.clear();
    for (Layer* l : under) {
        if (trapNumberOf(l) >= limit) {
            below.Add(l);
        } else if (l->trapInfo()) {
            dropFromAbove(l->trapInfo());
        }
    }
}

void TrapInfo::dropLateAbove(std::vector<std::pair<TrapInfo*, Layer*>>& lateAbove) {
    // Each request takes the first occurrence still in its list, as a search from the front
    // would: equal requests take the first ones in turn.
    std::sort(lateAbove.begin(), lateAbove.end());
    std::vector<size_t> taken;
    for (size_t from = 0; from < lateAbove.size();) {
        TrapInfo* t = lateAbove[from].first;
        size_t to = from;
        while (to < lateAbove.size() && lateAbove[to].first == t)
            ++to;
        taken.assign(to - from, 0);
        size_t left = to - from;
        PtrList& l = t->above.ptrList();
        l.cursor = l.first;
        while (left > 0 && l.cursor != l.sentinel()) {
            auto* item = static_cast<Layer*>(static_cast<Object*>(l.cursor->item));
            const auto range = std::equal_range(
                lateAbove.begin() + ptrdiff_t(from), lateAbove.begin() + ptrdiff_t(to),
                std::pair<TrapInfo*, Layer*>(t, item),
                [](const auto& a, const auto& b) { return a.second < b.second; });
            const size_t at = size_t(range.first - lateAbove.begin()) - from;
            const size_t n = size_t(range.second - range.first);
            if (n > taken[at]) {
                ++taken[at];
                --left;
                t->above.removeCurrent(true);
            } else {
                l.cursor = l.cursor->next;
            }
        }
        l.cursor = l.sentinel();
        from = to;
    }
    lateAbove.clear();
}

int32_t TrapInfo::countInks(int32_t n, int32_t level) const {
    int32_t c = 0;
    for (int32_t i = 0; i < n && size_t(i) < tints.tints.size(); ++i)
        c += tints.tints[size_t(i)] >= level;
    return c;
}

void TrapInfo::effectiveTints(TrapColor& table, LayerTrapColor& out) const {
    if (seeThrough && seeThrough->trapInfo() && seeThrough->trapInfo() != this) {
        seeThrough->trapInfo()->effectiveTints(table, out);
        overlayOwn(table, out);
        return;
    }
    out = tints;
}

int32_t TrapInfo::countEffectiveInks(TrapColor& table, int32_t level) const {
    LayerTrapColor e;
    effectiveTints(table, e);
    int32_t c = 0;
    for (int16_t t : e.tints)
        c += t >= level;
    return c;
}

void TrapInfo::overlayOwn(TrapColor&, LayerTrapColor& out) const {
    out.tints.resize(tints.tints.size(), -1);
    for (size_t i = 0; i < tints.tints.size(); ++i)
        if (tints.tints[i] >= 0)
            out.tints[i] = tints.tints[i];
    if (tints.inkClass == 0 || (tints.inkClass == 2 && out.inkClass == 1))
        out.inkClass = tints.inkClass;
    if (out.kind != 3) {
        if (tints.kind == 1 || tints.kind == 3)
            out.kind = tints.kind;
        else if (tints.kind == 2 && out.kind != 1)
            out.kind = 2;
    }
}

bool TrapInfo::dominates(TrapColor& table, const TrapInfo& other, bool unsetPasses) const {
    LayerTrapColor a, b;
    effectiveTints(table, a);
    other.effectiveTints(table, b);
    for (size_t i = 0; i < a.tints.size() && i < b.tints.size(); ++i) {
        if (unsetPasses && a.tints[i] < 0)
            continue;
        if (a.tints[i] < b.tints[i])
            return false;
    }
    return true;
}

bool TrapInfo::paintsInkAbove(int32_t n, const TrapInfo& other, int32_t level) const {
    const TrapInfo* st =
        other.seeThrough && other.seeThrough->trapInfo() ? other.seeThrough->trapInfo() : nullptr;
    for (int32_t i = 0; i < n && size_t(i) < tints.tints.size(); ++i) {
        if (tints.tints[size_t(i)] < 0)
            continue;
        const int16_t o = size_t(i) < other.tints.tints.size() ? other.tints.tints[size_t(i)] : -1;
        if (o > level)
            return true;
        if (o < 0 && st && size_t(i) < st->tints.tints.size() && st->tints.tints[size_t(i)] > level)
            return true;
    }
    return false;
}

bool TrapInfo::isBlack(const TrapColor& table) const {
    for (int32_t i = 0; i < table.count() && size_t(i) < tints.tints.size(); ++i)
        if (table.inkDensity(i) >= table.BlackDensityLimit &&
            tints.tints[size_t(i)] >= table.BlackColorLimit * 10000)
            return true;
    return false;
}

bool TrapInfo::paintsOnlyTransparentInks(const TrapColor& table) const {
    bool any = false;
    for (int32_t i = 0; i < table.count() && size_t(i) < tints.tints.size(); ++i) {
        const int16_t t = tints.tints[size_t(i)];
        if (table.isTransparentInk(i)) {
            any = any || t >= 1;
        } else if (t >= 0) {
            return false;
        }
    }
    return any;
}

bool TrapInfo::inSeeThroughChain(Layer* layer) const {
    const TrapInfo* t = this;
    for (int guard = 0; t && t->seeThrough && guard < 1000; ++guard) {
        if (t->seeThrough == layer)
            return true;
        t = t->seeThrough->trapInfo();
    }
    return false;
}

void TrapInfo::findSeeThrough(TrapColor& table, Layer* layer) {
    seeThrough = nullptr;
    const int32_t n = table.count();
    if (tints.inkClass == 1 || below.count() == 0 || layer->isText() || countInks(n, 0) == n ||
        paintsOnlyTransparentInks(table))
        return;
    const std::vector<Layer*> under = itemsOf<Layer>(&below);
    Layer* partner = nullptr;
    if (under.size() == 1 && trapNumberOf(under[0]) == 0) {
        partner = under[0];
    } else if (layer->isStroke() && isBlack(table)) {
        partner = nullptr;
    } else {
        int best = 0;
        int32_t bestNumber = -1;
        ObjRef<ObjMask> own;
        bool ownTaken = false;
        for (Layer* l : under) {
            TrapInfo* li = l->trapInfo();
            if (!li || li->tints.inkClass == 1)
                continue;
            if (best != 0 && trapNumberOf(l) <= bestNumber)
                continue;
            bool sameInks = true;
            for (int32_t i = 0; i < n && sameInks; ++i) {
                const bool a = size_t(i) < tints.tints.size() && tints.tints[size_t(i)] >= 0;
                const bool b = size_t(i) < li->tints.tints.size() && li->tints.tints[size_t(i)] >= 0;
                sameInks = a == b;
            }
            if (sameInks)
                continue;
            if (!ownTaken) {
                own = ObjRef<ObjMask>::adopt(layer->getClipShape(true));
                ownTaken = true;
                if (!own)
                    break;
                if (!own->bounds())
                    own->updateBounds();
            }
            ObjRef<ObjMask> theirs = ObjRef<ObjMask>::adopt(l->getClipShape(true));
            if (!theirs)
                continue;
            if (!theirs->bounds())
                theirs->updateBounds();
            const int r = theirs->relation(*own);
            if (r == 1) {
                if (partner && !partner->hasSameColor(l))
                    partner = nullptr;
                best = 1;
                bestNumber = trapNumberOf(l);
            } else if (r == 2 || r == 3) {
                partner = l;
                best = r;
                bestNumber = trapNumberOf(l);
            }
        }
    }
    if (partner && !partner->isColorLayer())
        partner = nullptr;
    seeThrough = partner;
}

bool edgesAbut(const ObjRect& a, const ObjRect& b, double e) {
    auto near = [e](double x, double y) { return x >= y - e && x <= y + e; };
    if ((near(a.x0, b.x1) || near(b.x0, a.x1) || near(a.x0, b.x0) || near(b.x1, a.x1)) &&
        a.y0 <= b.y1 - e && a.y1 >= b.y0 + e)
        return true;
    if (near(a.y0, b.y1) || near(b.y0, a.y1) || near(a.y0, b.y0) || near(b.y1, a.y1))
        return a.x0 <= b.x1 - e && a.x1 >= b.x0 + e;
    return false;
}

void LayerGroup::buildTrapRelations(TrapColor& table, TrapParams& params, const ObjRect& pageBox,
                                    ObjList* keptMasks) {
    double wx = params.WidthX, wy = params.WidthY;
    if (params.BlackScale > 1.0) {
        wx *= params.BlackScale;
        wy *= params.BlackScale;
    }
    const int32_t kept = keptMasks ? keptMasks->count() : 0;
    const bool admitMasks = engineVersion() < 49 || !keptMasks || (kept >= 1 && kept <= 99);
    const bool alongX = pageBox.x1 - pageBox.x0 > pageBox.y1 - pageBox.y0;
    const ObjRect grownPage(pageBox.x0 - 2000, pageBox.y0 - 2000, pageBox.x1 + 2000,
                            pageBox.y1 + 2000);
    struct Member {
        Layer* layer;
        ObjRect box;
    };
    std::vector<Member> members;
    std::vector<Layer*> leaves;
    for (Layer* l = firstLeaf(); l; l = l->nextLeaf()) {
        leaves.push_back(l);
        TrapInfo* t = l->trapInfo();
        if (!t)
            continue;
        t->above.clear();
        t->below.clear();
        if (!(t->tints.inkClass != 1 || (l->isImageMask() && admitMasks)))
            continue;
        l->applyClip();
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(l->getBBox());
        if (!b || !b->overlapsBy(grownPage, 0, 0))
            continue;
        members.push_back({l, *b});
    }
    struct Event {
        int64_t at;
        bool end;
        int32_t index;
    };
    std::vector<Event> events;
    events.reserve(members.size() * 2);
    const double d = alongX ? wx : wy;
    for (size_t i = 0; i < members.size(); ++i) {
        const ObjRect& b = members[i].box;
        const double lo = alongX ? b.x0 : b.y0, hi = alongX ? b.x1 : b.y1;
        events.push_back({int64_t(lo - d), false, int32_t(i)});
        events.push_back({int64_t(hi + d), true, int32_t(i)});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.at != b.at)
            return a.at < b.at;
        return a.end && !b.end;
    });
    // Members in painting order with rising numbers (what a fresh run gives): the pairs are
    // gathered per member and handed to the lists already in number order, so that no list
    // need be sorted afterwards. Otherwise each pair goes into its lists as found.
    bool ordered = true;
    for (size_t i = 1; i < members.size() && ordered; ++i)
        ordered = trapNumberOf(members[i - 1].layer) < trapNumberOf(members[i].layer);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int32_t> active;
    for (const Event& e : events) {
        if (!e.end) {
            active.push_back(e.index);
            continue;
        }
        const ObjRect& box = members[size_t(e.index)].box;
        for (size_t k = 0; k < active.size();) {
            const int32_t other = active[k];
            if (other == e.index) {
                active.erase(active.begin() + ptrdiff_t(k));
                continue;
            }
            const ObjRect& b = members[size_t(other)].box;
            if (b.x1 + wx >= box.x0 && box.x1 >= b.x0 - wx && b.y1 + wy >= box.y0 &&
                box.y1 >= b.y0 - wy) {
                if (ordered) {
                    pairs.emplace_back(std::min(other, e.index), std::max(other, e.index));
                } else {
                    Layer* lower = members[size_t(std::min(other, e.index))].layer;
                    Layer* upper = members[size_t(std::max(other, e.index))].layer;
                    lower->trapInfo()->addAbove(upper);
                    upper->trapInfo()->addBelow(lower);
                }
            }
            ++k;
        }
    }
    if (ordered) {
        // Each member's partners in index order, by counting: a lower member's uppers for its
        // `above` list, an upper member's lowers for its `below` list.
        const size_t m = members.size();
        std::vector<int32_t> start(m + 1, 0), partners(pairs.size());
        for (int side = 0; side < 2; ++side) {
            std::fill(start.begin(), start.end(), 0);
            for (const auto& pr : pairs)
                ++start[size_t(side == 0 ? pr.first : pr.second) + 1];
            for (size_t i = 0; i < m; ++i)
                start[i + 1] += start[i];
            std::vector<int32_t> at(start.begin(), start.end() - 1);
            for (const auto& pr : pairs) {
                const int32_t owner = side == 0 ? pr.first : pr.second;
                partners[size_t(at[size_t(owner)]++)] = side == 0 ? pr.second : pr.first;
            }
            for (size_t i = 0; i < m; ++i) {
                auto from = partners.begin() + start[i], to = partners.begin() + start[i + 1];
                std::sort(from, to);
                ObjList& list =
                    side == 0 ? members[i].layer->trapInfo()->above : members[i].layer->trapInfo()->below;
                for (auto it = from; it != to; ++it)
                    list.Add(members[size_t(*it)].layer);
            }
        }
    } else {
        for (Layer* l : leaves)
            if (l->trapInfo())
                l->trapInfo()->sortRelations();
    }
    // Leaves are pruned in order and read only their own lists, so removals from a lower
    // (pruned) leaf's `above` can wait to the end.
    std::vector<std::pair<TrapInfo*, Layer*>> lateAbove;
    for (size_t i = 1; i < leaves.size(); ++i)
        if (TrapInfo* t = leaves[i]->trapInfo()) {
            t->pruneRelations(leaves[i], &lateAbove);
            t->findSeeThrough(table, leaves[i]);
        }
    TrapInfo::dropLateAbove(lateAbove);
}
