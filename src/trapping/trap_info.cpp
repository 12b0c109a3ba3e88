/*
 * Keeps what trapping needs to know about a layer: its ink tints, the layers above and below it,
 * and the see-through partner whose inks show where it paints none. The relation lists are filled
 * by insertion and sorting, and pruneRelations cuts them where an opaque fill hides a layer;
 * findSeeThrough then has only the list below to choose from. Effective tints follow the partners
 * downwards and lay each layer's own inks over the result, and dominates compares those. Beside
 * this stand two means of saving work: hash tables that pack answers into layer addresses, and
 * marks decided only when read, through per-thread state.
 */
#include "trapping/trap_info.h"

#include <algorithm>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

// Zero stands for a null layer as well as for one without trap data, so a number of 0 cannot tell
// them apart.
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

// Raising the counter makes all marks of earlier walks on this thread stale at once, without
// visiting them.
void TrapInfo::startMarkWalk() {
    ++markState.walks;
}

void TrapInfo::forgetOver() {
    overKept = false;
    over_.reset();
    // Pending marks are positions in the entries just dropped, so they must no longer be looked up
    // through this object.
    if (markState.pendingOwner == this)
        markState.pendingOwner = nullptr;
}

// Turns a pending position into a yes or no. The mark counts only if the thread's owner still
// keeps its entries, they belong to the current walk and the entry at that position names this
// object; in all other cases it settles as unmarked. pending_ is cleared first, so the question is
// decided once.
void TrapInfo::settleMark() const {
    const int32_t entry = pending_;
    pending_ = -1;
    marked_ = false;
    const MarkState& state = markState;
    TrapInfo* owner = state.pendingOwner;
    if (owner && owner->overKept && owner->over().markedWalk == state.walks &&
        size_t(entry) < owner->over().entries.size() &&
        owner->over().entries[size_t(entry)].info == this)
        marked_ = owner->over().upper->decideOverMark(size_t(entry));
}

// These are hints to the processor cache and change no result. The near answers are fetched only
// when they were kept for the same distance, since answers for another distance do not apply.
void TrapInfo::prefetchMark(const OverEntry& e) const {
    __builtin_prefetch(e.info);
    __builtin_prefetch(reinterpret_cast<const char*>(e.info) + 48);
    __builtin_prefetch(&e.info->nearOutline.reached);
    __builtin_prefetch(e.info->nearOutline.low);
    __builtin_prefetch(e.info->nearOutline.high + 7);
    __builtin_prefetch(e.layer);
    const TrapInfo* li = over_ && over_->lower ? over_->lower->trapInfo() : nullptr;
    if (li && li->nearKept && li->nearDistance == over_->d)
        li->nearLayers.prefetch(e.layer);
}

// A thread has one pending owner. Setting it displaces the previous one, whose undecided marks can
// then no longer be settled from its entries.
void TrapInfo::leaveMarksPending() {
    markState.pendingOwner = this;
}

// Returns the slot that holds the key or the empty slot where it belongs; whoever fills an empty
// one must also raise used_. The table grows before it is more than half full, so probing always
// meets an empty slot: 16 slots take 8 keys, and the next call doubles them. The reference is void
// after a call that grows the table.
uint32_t& NearAnswers::narrowSlot(uint32_t key) {
    static_assert(alignof(Layer) > kFlags, "the answer bits lie below a layer's alignment");
    if (2 * (used_ + 1) > narrowSlots_.size()) {
        std::vector<uint32_t> old(std::max<size_t>(16, 2 * narrowSlots_.size()), 0);
        old.swap(narrowSlots_);
        used_ = 0;
        for (const uint32_t s : old)
            if (s != 0) {
                // The recursion cannot grow the table again, because the new one is at least twice
                // as large and used_ restarts at zero.
                narrowSlot(s & ~uint32_t(kFlags)) = s;
                ++used_;
            }
    }
    // Masking needs a size that is a power of two, which starting at 16 and doubling guarantees.
    const size_t mask = narrowSlots_.size() - 1;
    size_t i = indexOf(key, mask);
    while (narrowSlots_[i] != 0 && (narrowSlots_[i] & ~uint32_t(kFlags)) != key)
        i = (i + 1) & mask;
    return narrowSlots_[i];
}

// The same scheme as narrowSlot, with full 64-bit keys.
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

// Narrow slots store the low half of an address, the high half being common to all and kept in
// high_. Each is rebuilt with it: high_ 2 and slot 0x1040 become 0x200001040, the flag bits
// staying as they were.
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
    // Tints start at -1, unpainted, so an ink that setTrapColors leaves alone does not read as
    // painted with 0.
    tints.fill(table.count(), -1, 3);
    const bool set = layer->setTrapColors(table, params, tints);
    if (filled)
        *filled = set;
}

TrapInfo::TrapInfo(const TrapInfo& o, int32_t inkCount)
    : Object(), number(o.number), tints(o.tints), seeThrough(o.seeThrough),
      trappable(o.trappable), pairFlag(o.pairFlag) {
    // Inks are cut off or added as unpainted to fit the new count, and a negative count gives
    // none.
    tints.tints.resize(size_t(inkCount < 0 ? 0 : inkCount), -1);
    // This must come before the lists are copied, since it empties both.
    reserveRelations(o.below.count() + o.above.count());
    below.appendAll(const_cast<ObjList&>(o.below));
    above.appendAll(const_cast<ObjList&>(o.above));
    traps = o.traps ? new TrapList(*o.traps, inkCount) : new TrapList();
}

void TrapInfo::reserveRelations(int32_t nodes) {
    below.clear();
    above.clear();
    // The bound keeps the product within int32_t; a count that is zero, negative or too large
    // reserves nothing.
    relationNodes_.reset(nodes > 0 && nodes < INT32_MAX / PtrList::kNodePiece
                             ? nodes * PtrList::kNodePiece
                             : 0);
}

TrapInfo::~TrapInfo() {
    // Otherwise settleMark on this thread would follow a pointer to a destroyed object.
    if (markState.pendingOwner == this)
        markState.pendingOwner = nullptr;
    Object::Release(traps);
}

namespace {

// Only the first item is compared: a number at or below it goes to the front, anything else is
// handed to Add. Inserting 5 into 3, 7 therefore does not place it between them, and sortRelations
// has to follow when layers arrive out of order.
void insertByNumber(ObjList& list, Layer* layer) {
    PtrList& l = list.ptrList();
    const int32_t n = layer->trapInfo() ? layer->trapInfo()->number : 0;
    if (list.count() > 0) {
        auto* first = static_cast<Layer*>(static_cast<Object*>(l.first->item));
        if ((first->trapInfo() ? first->trapInfo()->number : 0) >= n) {
            l.cursor = l.first;
            // The list owns a reference to its layers. Inserting at the cursor does not take one,
            // so it is taken here, and only when the insertion succeeded.
            if (list.insertBeforeCursor(layer))
                layer->Retain();
            return;
        }
    }
    list.Add(layer);
}

void sortList(ObjList& list, std::vector<Layer*>& scratch) {
    // Two layers inserted by insertByNumber are already in order, whichever came first.
    if (list.count() <= 2)
        return;
    scratch = itemsOf<Layer>(&list);
    std::sort(scratch.begin(), scratch.end(),
              [](const Layer* a, const Layer* b) { return compareLayerNumbers(a, b) < 0; });
    PtrList& l = list.ptrList();
    size_t i = 0;
    // The nodes stay where they are and only their items are exchanged. The set of layers is the
    // same, so reference counts need no change.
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

// Relations are mutual, so each cut here is made in the other layer's list as well. Removals from
// the above lists of lower layers can be collected in lateAbove, to be done together by
// dropLateAbove; until then those lists still name this layer.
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
    // A layer without a box has no extent to relate to others, so it leaves all lists.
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
    // The cover must reach slightly past the box: for a box from 10 to 20 it has to span 9.999 to
    // 20.001. A layer whose edge merely coincides does not hide this one.
    ObjRect grown(box->x0 - 0.001, box->y0 - 0.001, box->x1 + 0.001, box->y1 + 0.001);
    // Read in place: the list changes only once a cover is found, after the walk.
    bool hiddenWhole = false;
    forEachItemOf<Layer>(&above, [&](Layer* l) {
        // The walk cannot be left early, so once a cover is found the remaining layers are passed
        // over here.
        if (hiddenWhole || !l->isFill() || !l->isOpaque() || !boxHolds(l, grown))
            return;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
        hiddenWhole = shape && shape->containsRect(grown, 0);
    });
    if (hiddenWhole) {
        detach();
        return;
    }
    // Layers further down are dropped only if the cover also hides the surroundings, 20 units on
    // each side, and not just the area under the layer itself.
    ObjRect grown20(box->x0 - 20, box->y0 - 20, box->x1 + 20, box->y1 + 20);
    const std::vector<Layer*> under = itemsOf<Layer>(&below);
    Layer* cover = nullptr;
    // Going backwards through a list in rising order finds the highest cover first, which hides
    // the most. A layer numbered 0 is never taken as cover.
    for (auto it = under.rbegin(); it != under.rend() && !cover; ++it) {
        Layer* c = *it;
        if (trapNumberOf(c) <= 0 || !c->isFill() || !c->isOpaque() || !boxHolds(c, grown20))
            continue;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(c->getClipShape(ClipCache::Use));
        if (shape && shape->containsRect(grown20, 0))
            cover = c;
    }
    if (!cover)
        return;
    const int32_t limit = trapNumberOf(cover);
    // The cover itself and what lies over it stay: with 2, 5, 9 below and 5 as cover, 5 and 9 are
    // kept, and 2 loses its relation to this layer.
    below.clear();
    for (Layer* l : under) {
        if (trapNumberOf(l) >= limit) {
            below.Add(l);
        } else if (l->trapInfo()) {
            dropFromAbove(l->trapInfo());
        }
    }
}

// Sorting brings the requests for one list together, so each list is walked once however many
// layers leave it.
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
            // Equal requests form a run, and its first position counts how many of them are used
            // up. With requests A, A, B and a list A, C, A, A, the first two A go, the third
            // stays, and B is never found, so the walk ends at the sentinel.
            const size_t at = size_t(range.first - lateAbove.begin()) - from;
            const size_t n = size_t(range.second - range.first);
            if (n > taken[at]) {
                ++taken[at];
                --left;
                // Removal already moves the cursor to the next node; stepping on here as well
                // would skip one.
                t->above.removeCurrent(CursorTo::Following);
            } else {
                l.cursor = l.cursor->next;
            }
        }
        l.cursor = l.sentinel();
        from = to;
    }
    lateAbove.clear();
}

// Level 0 counts each ink that is painted, even with tint 0; level 1 counts only those that leave
// ink.
int32_t TrapInfo::countInks(int32_t n, int32_t level) const {
    int32_t c = 0;
    for (int32_t i = 0; i < n && size_t(i) < tints.tints.size(); ++i)
        c += tints.tints[size_t(i)] >= level;
    return c;
}

// Goes down to the lowest partner first and overlays each layer on the way back: Cyan 5000 below
// and Magenta 3000 here give both inks. Only a layer that is its own partner is caught, so longer
// chains must be free of loops.
void TrapInfo::effectiveTints(TrapColor& table, LayerTrapColor& out) const {
    if (seeThrough && seeThrough->trapInfo() && seeThrough->trapInfo() != this) {
        seeThrough->trapInfo()->effectiveTints(table, out);
        overlayOwn(table, out);
        return;
    }
    out = tints;
}

// Unlike countInks, this includes inks that show through from the partners.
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
    // An unpainted ink keeps the tint from below, while a painted 0 replaces it.
    for (size_t i = 0; i < tints.tints.size(); ++i)
        if (tints.tints[i] >= 0)
            out.tints[i] = tints.tints[i];
    // Class 0 always wins and class 2 replaces only class 1; an own class of 1 changes nothing.
    if (tints.inkClass == 0 || (tints.inkClass == 2 && out.inkClass == 1))
        out.inkClass = tints.inkClass;
    // Among the kinds 3 ranks highest, then 1, then 2, whichever layer brings it.
    if (out.kind != 3) {
        if (tints.kind == 1 || tints.kind == 3)
            out.kind = tints.kind;
        else if (tints.kind == 2 && out.kind != 1)
            out.kind = 2;
    }
}

// True when no effective tint is lower than the other's; equal tints pass. For 5000, -1 against
// 4000, 2000 the answer is true with unsetPasses, which ignores the second ink, and false without
// it.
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

// The level is tested against the other layer's tints, on those inks that this layer paints. Where
// the other leaves an ink unpainted its direct partner is asked instead, one step down and no
// further.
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

// One ink is enough, provided it is both dense by nature and painted strongly. The colour limit is
// a fraction, so 0.95 would ask for a tint of 9500.
bool TrapInfo::isBlack(const TrapColor& table) const {
    for (int32_t i = 0; i < table.count() && size_t(i) < tints.tints.size(); ++i)
        if (table.inkDensity(i) >= table.BlackDensityLimit &&
            tints.tints[size_t(i)] >= table.BlackColorLimit * 10000)
            return true;
    return false;
}

// At least one transparent ink must have a tint above zero, and any other ink that is painted,
// even with 0, rules the layer out.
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
    // The step limit ends the walk even if the partners form a loop.
    for (int guard = 0; t && t->seeThrough && guard < 1000; ++guard) {
        if (t->seeThrough == layer)
            return true;
        t = t->seeThrough->trapInfo();
    }
    return false;
}

namespace {

// Whether the layer paints the same inks as its own tints (each set or unset alike), so that it
// cannot be seen through them.
bool paintsSameInks(const LayerTrapColor& own, const TrapInfo& li, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const bool a = size_t(i) < own.tints.size() && own.tints[size_t(i)] >= 0;
        const bool b = size_t(i) < li.tints.tints.size() && li.tints.tints[size_t(i)] >= 0;
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// The see-through partner is the highest layer under this one that holds its shape (relation 2
// or 3), unless a layer above that partner overlaps it partly (relation 1) in another colour: a
// partner lower down is always replaced by a higher one. So over layers in rising order the
// relations of filled outlines are asked from the top down, stopping at the first that holds the
// shape, and a layer whose box cannot hold it is asked only if it lies over the partner in
// another colour. Every other question is asked as the bottom-up search asks it, in its order:
// a shape question may leave a layer a cached shape (a stroke its filled outline) and with it
// another box, which later questions read; a filled outline's relation to another leaves
// nothing behind. False where the shape is no filled outline or the numbers do not rise (the
// caller's search decides then).
bool TrapInfo::seeThroughFromTop(TrapColor& table, Layer* layer, const std::vector<Layer*>& under,
                                 Layer** partner) {
    for (size_t k = 1; k < under.size(); ++k)
        if (trapNumberOf(under[k]) <= trapNumberOf(under[k - 1]))
            return false;
    const int32_t n = table.count();
    ObjRef<ObjMask> own;
    ObjGraphic* ownGraphic = nullptr;
    struct Asked {
        Layer* layer;
        ObjRef<ObjMask> shape;
        ObjGraphic* graphic;
        int relation;
    };
    std::vector<Asked> asked;
    for (Layer* l : under) {
        TrapInfo* li = l->trapInfo();
        if (!li || li->tints.inkClass == 1 || paintsSameInks(tints, *li, n))
            continue;
        // The layer's own shape is fetched only once there is a candidate. If it has none, the
        // search is decided with no partner, which is why the answer is true.
        if (!own) {
            own = ObjRef<ObjMask>::adopt(layer->getClipShape(ClipCache::Use));
            if (!own) {
                *partner = nullptr;
                return true;
            }
            if (!own->bounds())
                own->updateBounds();
            ownGraphic = dynamic_cast<ObjGraphic*>(own.get());
            if (!ownGraphic)
                return false;
        }
        ObjRef<ObjMask> theirs = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
        if (!theirs)
            continue;
        if (!theirs->bounds())
            theirs->updateBounds();
        auto* graphic = dynamic_cast<ObjGraphic*>(theirs.get());
        // A relation of -1 has not been asked yet. Only outlines may wait; other shapes answer at
        // once, while the walk still runs upwards.
        const int r = graphic ? -1 : theirs->relation(*own);
        asked.push_back({l, std::move(theirs), graphic, r});
    }
    *partner = nullptr;
    if (asked.empty())
        return true;
    const double ownArea = ownGraphic->closedArea();
    auto relationOf = [&](Asked& a) {
        if (a.relation < 0)
            a.relation = a.shape->relation(*own);
        return a.relation;
    };
    std::vector<Asked*> partly, unasked;
    for (size_t k = asked.size(); k-- > 0;) {
        Asked& a = asked[k];
        // A cheap test spares the full relation for outlines that cannot hold the shape. They may
        // still overlap it partly, so they are kept for a later check.
        if (a.relation < 0 && a.graphic->cannotHold(*ownGraphic, ownArea)) {
            unasked.push_back(&a);
            continue;
        }
        const int r = relationOf(a);
        if (r == 1) {
            partly.push_back(&a);
        } else if (r == 2 || r == 3) {
            // The highest holder decides alone. If 9 overlaps partly in red and 6 holds the shape
            // in blue, there is no partner; were both the same colour, it would be 6.
            for (Asked* q : partly)
                if (!a.layer->hasSameColor(q->layer))
                    return true;
            // The colour is compared first, so that the costly relation is computed only where it
            // can change the outcome.
            for (Asked* q : unasked)
                if (!a.layer->hasSameColor(q->layer) && relationOf(*q) == 1)
                    return true;
            *partner = a.layer;
            return true;
        }
    }
    return true;
}

// Layers of ink class 1, text, layers that paint every ink or only transparent ones, and layers
// with nothing below get no partner.
void TrapInfo::findSeeThrough(TrapColor& table, Layer* layer) {
    seeThrough = nullptr;
    const int32_t n = table.count();
    if (tints.inkClass == 1 || below.count() == 0 || layer->isText() || countInks(n, 0) == n ||
        paintsOnlyTransparentInks(table))
        return;
    const std::vector<Layer*> under = itemsOf<Layer>(&below);
    Layer* partner = nullptr;
    // A single layer numbered 0 is accepted without comparing shapes.
    if (under.size() == 1 && trapNumberOf(under[0]) == 0) {
        partner = under[0];
    } else if (layer->isStroke() && isBlack(table)) {
        partner = nullptr;
    } else if (!seeThroughFromTop(table, layer, under, &partner)) {
        int best = 0;
        int32_t bestNumber = -1;
        ObjRef<ObjMask> own;
        bool ownTaken = false;
        for (Layer* l : under) {
            TrapInfo* li = l->trapInfo();
            if (!li || li->tints.inkClass == 1)
                continue;
            // After the first overlap only higher layers matter, as a lower one cannot replace or
            // disturb the result.
            if (best != 0 && trapNumberOf(l) <= bestNumber)
                continue;
            bool sameInks = true;
            for (int32_t i = 0; i < n && sameInks; ++i) {
                const bool a = size_t(i) < tints.tints.size() && tints.tints[size_t(i)] >= 0;
                const bool b =
                    size_t(i) < li->tints.tints.size() && li->tints.tints[size_t(i)] >= 0;
                sameInks = a == b;
            }
            if (sameInks)
                continue;
            if (!ownTaken) {
                own = ObjRef<ObjMask>::adopt(layer->getClipShape(ClipCache::Use));
                ownTaken = true;
                if (!own)
                    break;
                if (!own->bounds())
                    own->updateBounds();
            }
            ObjRef<ObjMask> theirs = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
            if (!theirs)
                continue;
            if (!theirs->bounds())
                theirs->updateBounds();
            const int r = theirs->relation(*own);
            // A partial overlap in another colour cancels the partner found so far, while one in
            // the same colour leaves it. Either way the number rises, so only a still higher layer
            // can become partner.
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
    // This applies to every route above, and a rejected partner is not replaced by the next best
    // layer.
    if (partner && !partner->isColorLayer())
        partner = nullptr;
    seeThrough = partner;
}

// True when two boxes share an edge line within e, facing or flush, and also overlap along that
// line by at least e. Boxes that touch only at a corner fail: spans 0 to 10 and 10 to 20 do not
// overlap. If the vertical edges do not qualify, the horizontal ones are still tried.
bool edgesAbut(const ObjRect& a, const ObjRect& b, double e) {
    auto near = [e](double x, double y) { return x >= y - e && x <= y + e; };
    if ((near(a.x0, b.x1) || near(b.x0, a.x1) || near(a.x0, b.x0) || near(b.x1, a.x1)) &&
        a.y0 <= b.y1 - e && a.y1 >= b.y0 + e)
        return true;
    if (near(a.y0, b.y1) || near(b.y0, a.y1) || near(a.y0, b.y0) || near(b.y1, a.y1))
        return a.x0 <= b.x1 - e && a.x1 >= b.x0 + e;
    return false;
}
