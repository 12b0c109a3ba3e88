// The partners of a trap: which layers near a trap pair lie between or over the two and must
// cut the trap's outline, whether the upper layer stands clear of them (the trap can then run
// around the upper layer's own outline), and the admission test between two layers. The walks
// go over the layers' relation lists, which the relation builder's sweep keeps to the layers
// whose boxes come within trapping distance, so every test starts from a near neighbour.
#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

namespace {

// What the partner walks hand to forEachItemFetchingAhead: the layer's own lines four places
// ahead, its trap record and painting state (and, for a walk that reads boxes, what the kind
// points to) two places ahead.
void fetchPartner(const Layer* k, int ahead) {
    if (ahead == 4) {
        k->prefetchSelf();
        return;
    }
    // The walk between a pair reads the record's first 64 bytes (number, tints, mark) and the
    // painting state: inline, since it runs for every layer under every upper one.
    if (const TrapInfo* t = k->trapInfo()) {
        __builtin_prefetch(t);
        __builtin_prefetch(reinterpret_cast<const char*>(t) + 63);
    }
    __builtin_prefetch(k->gstate());
}

void fetchPartnerWithBox(const Layer* k, int ahead) {
    if (ahead == 4)
        k->prefetchSelf();
    else
        k->prefetchTrapRecords(0);
}

bool partnerBoxesWithin(const ObjRect& a, const ObjRect& b, double d) {
    return a.x0 <= b.x1 + d && b.x0 <= a.x1 + d && a.y0 <= b.y1 + d && b.y0 <= a.y1 + d;
}

// The box step of NearStep: Layer::boxInto, as isNearLayer reads it.
void takeNearBox(Layer* l, TrapInfo& r) {
    ObjRect b;
    if (!l->boxInto(b)) {
        r.nearStep = NearStep::kNoBox;
        return;
    }
    r.nearStep = NearStep::kBox;
    NearProbe& o = r.nearOutline;
    o.x0 = b.x0, o.y0 = b.y0, o.x1 = b.x1, o.y1 = b.y1;
}

// The outline step: getClipShape(ClipCache::Use), as isNearLayer reads it once the boxes lie near.
void takeNearShape(Layer* l, TrapInfo& r) {
    ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
    if (!s) {
        r.nearStep = NearStep::kNoShape;
        return;
    }
    NearProbe p;
    NearProbe& o = r.nearOutline;
    if (s->nearProbe(p) && p.x0 == o.x0 && p.y0 == o.y0 && p.x1 == o.x1 && p.y1 == o.y1) {
        o = p;
        r.nearStep = NearStep::kProbed;
    } else {
        r.nearStep = NearStep::kOther;
    }
}

// k->isNearLayer(to, d) from the two layers' records, each step taken when isNearLayer would
// first read it: 1 or 0, or -1 when an outline has no probe.
int nearFromOutlines(Layer* k, TrapInfo& a, Layer* to, TrapInfo& b, double d) {
    NearProbe& p = a.nearOutline;
    NearProbe& q = b.nearOutline;
    // Most questions find both probes taken and reached for the distance.
    if (a.nearStep == NearStep::kProbed && b.nearStep == NearStep::kProbed && p.reach == d &&
        q.reach == d)
        return p.x0 <= q.x1 + d && q.x0 <= p.x1 + d && p.y0 <= q.y1 + d && q.y0 <= p.y1 + d &&
               ObjMask::probesNear(p, q, d);
    if (a.nearStep == NearStep::kUnknown)
        takeNearBox(k, a);
    if (a.nearStep == NearStep::kNoBox)
        return 0;
    if (b.nearStep == NearStep::kUnknown)
        takeNearBox(to, b);
    if (b.nearStep == NearStep::kNoBox)
        return 0;
    if (!(p.x0 <= q.x1 + d && q.x0 <= p.x1 + d && p.y0 <= q.y1 + d && q.y0 <= p.y1 + d))
        return 0;
    if (a.nearStep == NearStep::kBox)
        takeNearShape(k, a);
    if (b.nearStep == NearStep::kBox)
        takeNearShape(to, b);
    if (a.nearStep == NearStep::kNoShape || b.nearStep == NearStep::kNoShape)
        return 1; // the boxes are all there is to go by
    if (a.nearStep == NearStep::kProbed && b.nearStep == NearStep::kProbed) {
        if (p.reach != d)
            ObjMask::reachProbe(p, d);
        if (q.reach != d)
            ObjMask::reachProbe(q, d);
        return ObjMask::probesNear(p, q, d) ? 1 : 0;
    }
    return -1;
}

// nearRemembered past the records' probes: from the rest of the records' steps, or from the
// table of answers (forgotten when the distance changes).
[[gnu::noinline]] bool nearRememberedRest(Layer* k, TrapInfo* ki, Layer* to, TrapInfo* t,
                                          double d) {
    if (!t || !t->nearKept)
        return k->isNearLayer(to, d);
    if (ki && ki->nearKept) {
        const int near = nearFromOutlines(k, *ki, to, *t, d);
        if (near >= 0)
            return near != 0;
    }
    if (t->nearDistance != d) {
        t->nearLayers.clear();
        t->nearDistance = d;
    }
    return t->nearLayers.ask(k, [&] { return k->isNearLayer(to, d); });
}

// k->isNearLayer(to, d), remembered on to's record: from the two layers' records when both
// keep near answers and both outlines have probes, else from a table of answers. The walks ask
// a million times at 10,000 fills, nearly all of them of two probes with boxes reached for the
// distance: that case is inline in the walks, its tests made side by side without a branch
// between them (nearFromOutlines' bounds test, probesNear's and the lanes), the rest out of
// line.
[[gnu::always_inline]] inline bool nearRemembered(Layer* k, Layer* to, double d) {
    TrapInfo* t = to->trapInfo();
    TrapInfo* ki = k->trapInfo();
    if (t && ki) {
        const NearProbe& p = ki->nearOutline;
        const NearProbe& q = t->nearOutline;
        if (t->nearKept & ki->nearKept & (ki->nearStep == NearStep::kProbed) &
            (t->nearStep == NearStep::kProbed) & (p.reach == d) & (q.reach == d) & p.reached &
            q.reached & p.hasBox & q.hasBox) {
#if defined(__SSE2__)
            // (x0, y0) and (x1, y1) of each, the same sums and comparisons as one by one:
            // p.x0 <= q.x1 + d, q.x0 <= p.x1 + d, q.x0 - d <= p.x1, and the same in y.
            const __m128d dd = _mm_set1_pd(d);
            const __m128d pLow = _mm_loadu_pd(&p.x0), pHigh = _mm_loadu_pd(&p.x1);
            const __m128d qLow = _mm_loadu_pd(&q.x0), qHigh = _mm_loadu_pd(&q.x1);
            const __m128d held = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(pLow, _mm_add_pd(qHigh, dd)),
                                                       _mm_cmple_pd(qLow, _mm_add_pd(pHigh, dd))),
                                            _mm_cmple_pd(_mm_sub_pd(qLow, dd), pHigh));
            return (_mm_movemask_pd(held) == 3) & ObjMask::reachedLanesMeet(p, q);
#else
            return (p.x0 <= q.x1 + d) & (q.x0 <= p.x1 + d) & (p.y0 <= q.y1 + d) &
                   (q.y0 <= p.y1 + d) & (p.x1 >= q.x0 - d) & (p.y1 >= q.y0 - d) &
                   ObjMask::reachedLanesMeet(p, q);
#endif
        }
    }
    return nearRememberedRest(k, ki, to, t, d);
}

} // namespace

bool TrapInfo::sharesInk(const TrapInfo& other, int32_t n, int16_t threshold) const {
    for (int32_t i = 0; i < n; ++i) {
        const int16_t a = size_t(i) < tints.tints.size() ? tints.tints[size_t(i)] : int16_t(-1);
        const int16_t b =
            size_t(i) < other.tints.tints.size() ? other.tints.tints[size_t(i)] : int16_t(-1);
        if (a > threshold && b > threshold)
            return true;
    }
    return false;
}

bool TrapInfo::coversInks(const TrapInfo& other, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) {
        const int16_t a = size_t(i) < tints.tints.size() ? tints.tints[size_t(i)] : int16_t(-1);
        const int16_t b =
            size_t(i) < other.tints.tints.size() ? other.tints.tints[size_t(i)] : int16_t(-1);
        if (b >= 0 && a < 0)
            return false;
    }
    return true;
}

bool Layer::isNearLayer(Layer* other, double d) {
    if (!other)
        return false;
    ObjRect a, b;
    if (!boxInto(a) || !other->boxInto(b) || !partnerBoxesWithin(a, b, d))
        return false;
    ObjRef<ObjMask> sa = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> sb = ObjRef<ObjMask>::adopt(other->getClipShape(ClipCache::Use));
    if (!sa || !sb)
        return true; // the boxes are all there is to go by
    return sa->isNear(*sb, d);
}

bool Layer::holdsImageXObject() {
    if (isXImage())
        return true;
    Layer* first = isBlendLayer() ? firstLeaf() : nullptr;
    return first && first != this && first->isXImage();
}

bool Layer::clipsHaveOutlines() {
    // Asked for every layer a search reads: the list is walked in place.
    if (!clipList_)
        return true;
    PtrList& l = clipList_->ptrList();
    for (PtrNode* n = l.first; n != l.sentinel(); n = n->next)
        if (!static_cast<ObjMask*>(static_cast<Object*>(n->item))->hasOutline())
            return false;
    return true;
}

bool Layer::hasTransparentGState() {
    return gstate_ && gstate_->extGState.isTransparent(BlendModes::Counted);
}

bool Layer::hasComplexClip(int32_t parts, int32_t points) {
    if (!clipList_)
        return false;
    PtrList& l = clipList_->ptrList();
    for (PtrNode* n = l.first; n != l.sentinel(); n = n->next)
        if (static_cast<ObjMask*>(static_cast<Object*>(n->item))->exceedsLimits(parts, points))
            return true;
    return false;
}

bool Layer::sharesBorder(Layer* other, double distance, double length) {
    if (!other)
        return false;
    ObjRef<ObjMask> a = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    ObjRef<ObjMask> b = ObjRef<ObjMask>::adopt(other->getClipShape(ClipCache::Use));
    ObjRef<ObjRect> ab = ObjRef<ObjRect>::adopt(boundsOf(a.get()));
    ObjRef<ObjRect> bb = ObjRef<ObjRect>::adopt(boundsOf(b.get()));
    if (!ab || !bb)
        return false;
    // Where the outlines can run together: the boxes' meeting band, grown by the distance.
    ObjRect band(std::max(ab->x0, bb->x0) - distance, std::max(ab->y0, bb->y0) - distance,
                 std::min(ab->x1, bb->x1) + distance, std::min(ab->y1, bb->y1) + distance);
    if (band.x1 < band.x0 || band.y1 < band.y0)
        return false;
    if (std::max(band.x1 - band.x0, band.y1 - band.y0) < length)
        return false;
    return a->isNear(*b, distance + 0.5);
}

bool Layer::canTrapAgainst(TrapColor& table, Layer* other) {
    if (!trapInfo_ || trapInfo_->tints.inkClass != 0 || !other)
        return false;
    if (root() == other->root())
        return true;
    if (isText() && !isType3Text() && !isClippedText()) {
        const double size = fontSize();
        if (size != 0 && size <= 14.5)
            return false;
    }
    // A single ink left over what lies below, with no layer below carrying the rest of its
    // colour, has no edge of its own to trap.
    if (!trapInfo_->seeThrough && trapInfo_->countInks(table.count(), 0) <= 1)
        return false;
    return canTrapWith(other) &&
           !isTransparent({.stroke = isStroke(), .upwards = true, .checkBlend = isColorLayer()});
}

namespace {

// What both partner walks start from: the two layers' records, the ink count, and the margins
// (the trap widths, after the black scale when it widens) with the larger one as the distance.
struct PartnerWalk {
    TrapInfo* ui = nullptr;
    TrapInfo* li = nullptr;
    int32_t n = 0;
    double mx = 0, my = 0, d = 0;

    PartnerWalk(Layer* upper, Layer* lower, const TrapColor& table, const TrapParams& params)
        : ui(upper->trapInfo()), li(lower ? lower->trapInfo() : nullptr), n(table.count()),
          mx(params.WidthX), my(params.WidthY) {
        if (params.BlackScale > 1) {
            mx *= params.BlackScale;
            my *= params.BlackScale;
        }
        d = std::max(mx, my);
    }
    bool ready() const { return ui && li; }
};

} // namespace

bool Layer::markPartners(Layer* L, TrapColor& table, TrapParams& params, Layer* limit,
                         TopInk topInk) {
    // The two walks mark layers of either side of this one in painting order, so their
    // order does not matter.
    if (!markPartnersOver(L, table, params, limit))
        return false;
    bool transparent = false;
    markPartnersBetween(L, table, params, topInk, &transparent);
    return transparent;
}

bool Layer::markPartnersBetween(Layer* L, TrapColor& table, TrapParams& params, TopInk topInk,
                                bool* transparent) {
    const bool keepTop = topInk == TopInk::Shared;
    const PartnerWalk w(this, L, table, params);
    if (!w.ready())
        return false;
    TrapInfo* ui = w.ui;
    TrapInfo* li = w.li;
    const int32_t n = w.n;
    const bool dark = int32_t(ui->tints.tints.size()) >= n && table.hasDarkInk(ui->tints.tints.data());
    // Between the two: painted after the lower layer, under this one, near both.
    const uint64_t walk = TrapInfo::currentMarkWalk();
    // While this leaf's traps are shaped its lists and the outlines stay as they are: whether
    // a layer under it lies near it is the same for each of its lower partners, so it is
    // asked once a leaf (by the layer's place in the list) instead of once a pair.
    int8_t* nearThis = nullptr;
    if (ui->overKept) {
        TrapInfo::OverWalk& o = ui->over();
        const size_t below = size_t(ui->below.count());
        if (o.nearBelowDistance != w.d || o.nearBelow.size() != below) {
            o.nearBelow.assign(below, -1);
            o.nearBelowDistance = w.d;
        }
        nearThis = o.nearBelow.data();
        if (!transparent && markBetweenKept(L, table, w.d, n, dark, keepTop, walk))
            return true;
    }
    size_t at = 0;
    forEachItemFetchingAhead<Layer>(
        &ui->below, [](const Layer* k, int a) { fetchPartner(k, a); },
        [&](Layer* k) {
            const size_t place = at++;
            TrapInfo* ki = k->trapInfo();
            if (!ki)
                return;
            bool m = k != L && ki->number > li->number;
            if (m && nearThis) {
                int8_t& near = nearThis[place];
                if (near < 0)
                    near = nearRemembered(k, this, w.d) ? 1 : 0;
                m = near == 1;
            } else if (m) {
                m = nearRemembered(k, this, w.d);
            }
            m = m && nearRemembered(k, L, w.d);
            if (m && !dark && ki->countInks(n, 0) == 1 && !ki->sharesInk(*li, n, -1))
                m = keepTop ? ki->sharesInk(*ui, n, -1) : !ui->coversInks(*ki, n);
            ki->setMarkedIn(m, walk);
            if (transparent && !*transparent)
                *transparent = k->hasTransparentGState();
        });
    return true;
}

namespace {

// The bits of OverWalk::belowInks.
enum BelowInks : uint8_t {
    kInksKnown = 1,
    kOneInk = 2,
    kInkWithLeaf = 4,
    kLeafCoversInks = 8,
};

} // namespace

bool Layer::markBetweenKept(Layer* L, TrapColor& table, double distance, int32_t n, bool dark,
                            bool keepTop, uint64_t walk) {
    // The walk of markPartnersBetween over the leaf's `below` list read once: the layers at or
    // under the lower one are never marked, and a layer this walk does not mark reads as
    // unmarked whether it is written or not (no other step of the walk marks a layer under the
    // leaf), so in a list of rising numbers the walk starts past the lower layer. The tests are
    // plain questions: the ink test goes before the near answer of the lower layer (a table on
    // a crowded page), with what of it reads neither the lower layer nor the direction kept
    // for the leaf.
    TrapInfo* ui = trapInfo_;
    TrapInfo* li = L->trapInfo();
    TrapInfo::OverWalk& o = ui->over();
    const size_t below = size_t(ui->below.count());
    if (o.belowState == 0 || o.belowLayers.size() != below) {
        o.belowLayers.clear();
        o.belowInfos.clear();
        o.belowNumbers.clear();
        o.belowLayers.reserve(below);
        o.belowInfos.reserve(below);
        o.belowNumbers.reserve(below);
        bool rising = true;
        forEachItemOf<Layer>(&ui->below, [&](Layer* k) {
            TrapInfo* ki = k->trapInfo();
            rising = rising && ki && (o.belowNumbers.empty() || o.belowNumbers.back() < ki->number);
            o.belowLayers.push_back(k);
            o.belowInfos.push_back(ki);
            o.belowNumbers.push_back(ki ? ki->number : 0);
        });
        o.belowState = rising && o.belowLayers.size() == below ? 1 : 2;
    }
    if (o.belowState != 1)
        return false;
    if (o.belowInkCount != n || o.belowInks.size() != below) {
        o.belowInks.assign(below, 0);
        o.belowInkCount = n;
    }
    int8_t* const nearThis = o.nearBelow.data();
    uint8_t* const inks = o.belowInks.data();
    const size_t start = size_t(
        std::upper_bound(o.belowNumbers.begin(), o.belowNumbers.end(), li->number) -
        o.belowNumbers.begin());
    for (size_t place = start; place < below; ++place) {
        // The records and layers a few places on start coming from memory while this one is
        // read, as the list walk fetched them.
        if (place + 4 < below)
            o.belowLayers[place + 4]->prefetchSelf();
        if (place + 2 < below) {
            fetchPartner(o.belowLayers[place + 2], 2);
            // The lower layer's table of near answers, where the ones a record cannot give
            // are read: a wait on memory for each layer here on a crowded page.
            if (li->nearKept && li->nearDistance == distance)
                li->nearLayers.prefetch(o.belowLayers[place + 2]);
        }
        Layer* k = o.belowLayers[place];
        TrapInfo* ki = o.belowInfos[place];
        int8_t& near = nearThis[place];
        if (near < 0)
            near = nearRemembered(k, this, distance) ? 1 : 0;
        bool m = near == 1;
        if (m && !dark) {
            uint8_t& b = inks[place];
            if (b == 0)
                b = uint8_t(kInksKnown | (ki->countInks(n, 0) == 1 ? kOneInk : 0) |
                            (ki->sharesInk(*ui, n, -1) ? kInkWithLeaf : 0) |
                            (ui->coversInks(*ki, n) ? kLeafCoversInks : 0));
            const bool allowed = keepTop ? (b & kInkWithLeaf) != 0 : (b & kLeafCoversInks) == 0;
            if ((b & kOneInk) && !allowed && !ki->sharesInk(*li, n, -1))
                m = false;
        }
        m = m && nearRemembered(k, L, distance);
        ki->setMarkedIn(m, walk);
    }
    return true;
}

bool Layer::markPartnersOver(Layer* L, TrapColor& table, TrapParams& params, Layer* limit) {
    const PartnerWalk w(this, L, table, params);
    if (!w.ready())
        return false;
    // No layer over the lower one is marked yet (nor any other).
    TrapInfo::startMarkWalk();
    ObjRef<ObjRect> lb = ObjRef<ObjRect>::adopt(L->getBBox());
    if (w.ui->above.count() == 0 || !lb)
        return true;
    if (w.ui->overKept)
        return markPartnersOverKept(L, table, w.mx, w.my, w.d, w.n, *lb, limit);
    // Over this layer: what covers the trap's area near both.
    const bool complex = hasComplexClip(100, 1000);
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    const int32_t last = limit ? trapNumberOf(limit) : INT32_MAX;
    forEachItemOf<Layer>(&w.ui->above, [&](Layer* k) {
        TrapInfo* ki = k->trapInfo();
        if (!ki)
            return;
        ki->setMarked(false);
        if (ki->number > last)
            return;
        // The boxes first: the admission asks more.
        ObjRect kbox;
        if (!k->boxInto(kbox))
            return;
        const ObjRect* kb = &kbox;
        const ObjRect grown(kb->x0 - w.mx, kb->y0 - w.my, kb->x1 + w.mx, kb->y1 + w.my);
        if (!lb->overlapsBy(grown, 0, 0) || !k->canTrapAgainst(table, this))
            return;
        if ((own && own->containsRect(grown, 0.001)) || !nearRemembered(k, this, w.d))
            return;
        if (!nearRemembered(k, L, w.d))
            return;
        bool m;
        if (k->root() == root()) {
            m = true;
        } else if (!ki->sharesInk(*w.li, w.n, -1) && !ki->sharesInk(*w.ui, w.n, -1)) {
            m = false;
        } else if (k->holdsImageXObject()) {
            m = true;
        } else if (complex) {
            m = lb->EqualsWithin(*kb, w.d) || k->isRectangle() || sharesBorder(k, 5, 100);
        } else {
            m = !k->hasComplexClip(100, 1000) || lb->EqualsWithin(*kb, w.d) ||
                sharesBorder(k, 5, 100);
        }
        ki->setMarked(m);
    });
    return true;
}

bool Layer::markPartnersOverKept(Layer* L, TrapColor& table, double mx, double my, double distance,
                                 int32_t n, const ObjRect& lb, Layer* limit) {
    // The walk of markPartnersOver with what does not depend on the lower layer learnt once
    // for this leaf: the same tests, so the same marks.
    TrapInfo* ui = trapInfo_;
    TrapInfo::OverWalk& o = ui->over();
    if (!o.known || o.table != &table || o.mx != mx || o.my != my) {
        o = TrapInfo::OverWalk();
        o.table = &table;
        o.mx = mx;
        o.my = my;
        o.known = true;
        o.entries.reserve(size_t(ui->above.count()));
        forEachItemFetchingAhead<Layer>(
            &ui->above, [](const Layer* k, int a) { fetchPartnerWithBox(k, a); },
            [&](Layer* k) {
                TrapInfo* ki = k->trapInfo();
                ObjRect kb;
                if (ki && k->boxInto(kb))
                    o.entries.push_back({k, ki, kb.x0, kb.y0, kb.x1, kb.y1, int8_t(-1), 0});
            });
        o.grown.reserve(4 * o.entries.size());
        for (const TrapInfo::OverEntry& e : o.entries) {
            const ObjRect g = rectOf(e.x0 - mx, e.y0 - my, e.x1 + mx, e.y1 + my);
            o.grown.insert(o.grown.end(), {g.x0, g.y0, g.x1, g.y1});
        }
    }
    o.marked.clear();
    o.markedWalk = TrapInfo::currentMarkWalk();
    ObjRef<ObjMask> own;
    bool ownTaken = false;
    const int32_t last = limit ? trapNumberOf(limit) : INT32_MAX;
    // The entries whose boxes reach the lower layer first, from the entries alone; then those
    // in order, each one's record fetched a few entries before it is written (on a crowded
    // page each record is a wait on memory, and waits started together overlap).
    std::vector<int32_t>& reach = o.marked;
    // The test is lb.overlapsBy(grown, 0, 0) of each entry's grown box, without a branch an
    // entry: every index is written, and the next one overwrites it unless the box reaches.
    const size_t count = o.entries.size();
    reach.resize(count);
    {
        const double* g = o.grown.data();
        const double lx0 = lb.x0, ly0 = lb.y0, lx1 = lb.x1, ly1 = lb.y1;
        size_t hits = 0;
        for (size_t i = 0; i < count; ++i, g += 4) {
            reach[hits] = int32_t(i);
            hits += size_t((lx0 <= g[2]) & (lx1 >= g[0]) & (ly0 <= g[3]) & (ly1 >= g[1]));
        }
        reach.resize(hits);
    }
    const size_t reached = reach.size();
    size_t kept = 0;
    for (size_t r = 0; r < reached; ++r) {
        constexpr size_t ahead = 4;
        if (r + ahead < reached) {
            const TrapInfo::OverEntry& a = o.entries[size_t(reach[r + ahead])];
            __builtin_prefetch(a.info, 1);
            // Not yet admitted: the admission reads the layer and the rest of its record.
            if (a.admitted < 0) {
                __builtin_prefetch(reinterpret_cast<const char*>(a.info) + 63);
                __builtin_prefetch(&a.info->seeThrough);
                a.layer->prefetchSelf();
            }
        }
        // The admission counts the layer's inks and may read the leaf's table of near
        // answers: the ink values once the record has come, and the answer's slot.
        if (r + 2 < reached) {
            const TrapInfo::OverEntry& b = o.entries[size_t(reach[r + 2])];
            if (b.admitted < 0) {
                __builtin_prefetch(b.info->tints.tints.data());
                if (ui->nearKept && ui->nearDistance == distance)
                    ui->nearLayers.prefetch(b.layer);
            }
        }
        const int32_t at = reach[r];
        TrapInfo::OverEntry& e = o.entries[size_t(at)];
        // The layer's record is read only when there is a limit.
        if (limit && e.info->number > last)
            continue;
        if (e.admitted < 0)
            admitOverEntry(size_t(at), table, distance, own, ownTaken);
        if (e.admitted == 0)
            continue;
        // Whether it lies near the lower layer, and what the mark then is, are asked when
        // a search reads the mark: most searches end before they read the lower ones. The
        // marked entries take the front of the list, in order.
        e.info->setMarkPendingIn(at, o.markedWalk);
        reach[kept++] = at;
    }
    reach.resize(kept);
    o.upper = this;
    o.lower = L;
    o.lx0 = lb.x0, o.ly0 = lb.y0, o.lx1 = lb.x1, o.ly1 = lb.y1;
    o.d = distance;
    o.n = n;
    ui->leaveMarksPending();
    return true;
}

void Layer::admitOverEntry(size_t at, TrapColor& table, double distance, ObjRef<ObjMask>& own,
                           bool& ownTaken) {
    TrapInfo::OverWalk& o = trapInfo_->over();
    TrapInfo::OverEntry& e = o.entries[at];
    const double* g = &o.grown[4 * at];
    const ObjRect grown = rectOf(g[0], g[1], g[2], g[3]);
    if (!ownTaken) {
        own = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
        ownTaken = true;
    }
    e.admitted = e.layer->canTrapAgainst(table, this) &&
                         !(own && own->containsRect(grown, 0.001)) &&
                         nearRemembered(e.layer, this, distance)
                     ? 1
                     : 0;
}

int Layer::overEntryMark(Layer* L, TrapColor& table, TrapParams& params, Layer* limit,
                         const ObjRect& lb, size_t at) {
    const PartnerWalk w(this, L, table, params);
    if (!w.ready() || !w.ui->overKept)
        return -1;
    TrapInfo::OverWalk& o = w.ui->over();
    if (!o.known || o.table != &table || o.mx != w.mx || o.my != w.my || at >= o.entries.size())
        return -1;
    TrapInfo::OverEntry& e = o.entries[at];
    // The walk's tests in its order: the limit, the reach, the admission, then the mark.
    if (limit && e.info->number > trapNumberOf(limit))
        return 0;
    const double* g = &o.grown[4 * at];
    if (!((lb.x0 <= g[2]) & (lb.x1 >= g[0]) & (lb.y0 <= g[3]) & (lb.y1 >= g[1])))
        return 0;
    if (e.admitted < 0) {
        ObjRef<ObjMask> own;
        bool ownTaken = false;
        admitOverEntry(at, table, w.d, own, ownTaken);
    }
    if (e.admitted == 0)
        return 0;
    return overMarkFor(at, L, lb, w.d, w.n) ? 1 : 0;
}

bool Layer::decideOverMark(size_t entry) {
    const TrapInfo::OverWalk& o = trapInfo_->over();
    return overMarkFor(entry, o.lower, rectOf(o.lx0, o.ly0, o.lx1, o.ly1), o.d, o.n);
}

namespace {

// The bits of OverEntry::ownPart.
enum OwnPart : uint8_t {
    kOwnKnown = 1,
    // The layer belongs to the leaf's own root: marked wherever it lies near the lower layer.
    kSameRoot = 2,
    // It shares an ink with the leaf.
    kInkWithUpper = 4,
    // An image, or an outline simple enough (a rectangle over a complex leaf): marked once it
    // shares an ink with either side.
    kMarkedByKind = 8,
    kBorderKnown = 16,
    kSharesBorder = 32,
};

} // namespace

bool Layer::overMarkFor(size_t entry, Layer* L, const ObjRect& lb, double distance, int32_t n) {
    TrapInfo* ui = trapInfo_;
    TrapInfo::OverWalk& o = ui->over();
    TrapInfo::OverEntry& e = o.entries[entry];
    Layer* k = e.layer;
    TrapInfo* li = L ? L->trapInfo() : nullptr;
    if (!li)
        return false;
    // The mark is: near the lower layer, and of the leaf's root or sharing an ink with one of
    // the two sides, and an image, a simple outline, a box equal to the lower one's or a border
    // shared with the leaf. Every test is a plain question, so their order leaves the answer:
    // what does not depend on the lower layer is asked once for the leaf, and the near answer
    // (a table on a crowded page, each question a wait on memory) only once the inks allow it.
    if (!(e.ownPart & kOwnKnown)) {
        uint8_t own = kOwnKnown;
        if (k->root() == root()) {
            own |= kSameRoot;
        } else {
            if (e.info->sharesInk(*ui, n, -1))
                own |= kInkWithUpper;
            if (o.complex < 0)
                o.complex = hasComplexClip(100, 1000) ? 1 : 0;
            if (k->holdsImageXObject() ||
                (o.complex == 1 ? k->isRectangle() : !k->hasComplexClip(100, 1000)))
                own |= kMarkedByKind;
        }
        e.ownPart = own;
    }
    const uint8_t own = e.ownPart;
    if (!(own & (kSameRoot | kInkWithUpper)) && !e.info->sharesInk(*li, n, -1))
        return false;
    if (!nearRemembered(k, L, distance))
        return false;
    if (own & (kSameRoot | kMarkedByKind))
        return true;
    if (lb.EqualsWithin(rectOf(e.x0, e.y0, e.x1, e.y1), distance))
        return true;
    if (!(own & kBorderKnown))
        e.ownPart = uint8_t(own | kBorderKnown | (sharesBorder(k, 5, 100) ? kSharesBorder : 0));
    return (e.ownPart & kSharesBorder) != 0;
}

bool Layer::isClearOf(Layer* L, double distance, OutlineCheck outline) {
    const bool checkOutline = outline == OutlineCheck::Checked;
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    TrapInfo* li = L ? L->trapInfo() : nullptr;
    if (!box || !li)
        return false;
    ObjRef<ObjGraphic> around;
    const uint64_t walk = TrapInfo::currentMarkWalk();
    for (Layer* k : itemsOf<Layer>(&li->above)) {
        TrapInfo* ki = k->trapInfo();
        // The mark after the boxes: reading it may decide it. A layer the pair's walks left
        // unmarked is passed by its record alone.
        if (k == this || !ki || !ki->mayBeMarkedIn(walk) || ki->tints.inkClass == 1)
            continue;
        ObjRect kb;
        if (!k->boxInto(kb) || !partnerBoxesWithin(*box, kb, distance) || !ki->isMarkedIn(walk) ||
            !k->isNearLayer(this, distance))
            continue;
        if (!checkOutline)
            return false;
        if (!around) {
            around = ObjRef<ObjGraphic>::adopt(
                new ObjGraphic(ObjRect(box->x0 - distance, box->y0 - distance,
                                       box->x1 + distance, box->y1 + distance)));
            around->updateBounds();
        }
        ObjRef<ObjMask> ks = ObjRef<ObjMask>::adopt(k->getClipShape(ClipCache::Use));
        if (ks && ks->isNear(*around, 0))
            return false;
    }
    return true;
}

namespace {

// The soft mask of the layer's graphics state: a dictionary, or the null object.
CosObj layerSoftMaskDict(Layer* l) {
    if (!l || !l->gstate())
        return CosNewNull();
    CosObj sm = l->gstate()->extGState.object(PDFGSExtParams::kSMask);
    return CosObjGetType(sm) == CosDict ? sm : CosNewNull();
}

} // namespace

ObjMask* Layer::softMaskedShape(ObjMask* shape) {
    if (!shape || engineVersion() < 400)
        return shape;
    bool masked = false;
    // The group first: a state without one needs no question to the host about its entry.
    for (Layer* l = this; l && !masked; l = l->parent())
        masked = l->gstate() && l->gstate()->softMaskGroup() &&
                 CosObjGetType(layerSoftMaskDict(l)) == CosDict;
    return masked ? applySoftMasks(shape, 0.05) : shape;
}

ObjMask* Layer::applySoftMasks(ObjMask* shape, double threshold) {
    CosObj s = layerSoftMaskDict(this);
    CosObj p = layerSoftMaskDict(parent_);
    LayerGroup* group = gstate_ ? gstate_->softMaskGroup() : nullptr;
    if (shape && group && CosObjGetType(s) == CosDict &&
        (CosObjGetType(p) != CosDict || !pdfObjEqual(s, p))) {
        CosObj tr = dictGet(s, "TR");
        std::unique_ptr<PDFFunc> f(pdfIsDictOrStream(tr) ? PDFFunc::create(tr) : nullptr);
        ObjRef<ObjRect> seed;
        if (pdfNameIs(dictGet(s, "S"), "Luminosity")) {
            double backdrop = 1;
            softMaskBackdropGray(s, &backdrop);
            double out[PDFFunc::kMaxValues];
            if (f && f->inputs() == 1 && f->outputs() == 1 && f->evaluate(&backdrop, out))
                backdrop = out[0];
            // Where the mask group paints nothing its backdrop lets the layer show.
            if (backdrop >= threshold)
                seed = ObjRef<ObjRect>::adopt(boundsOf(shape));
        }
        bool light = false;
        ObjRef<ObjMask> region =
            ObjRef<ObjMask>::adopt(group->lightShape(&light, threshold, tr, seed.get()));
        ObjRef<ObjGraphic> a =
            ObjRef<ObjGraphic>::adopt(region ? shape->toGraphic(OutlineJoin::Unite) : nullptr);
        ObjRef<ObjGraphic> b =
            ObjRef<ObjGraphic>::adopt(region ? region->toGraphic(OutlineJoin::Unite) : nullptr);
        ObjGraphic* cut = nullptr;
        if (a && b && a->booleanOp(*b, ObjGraphic::kIntersect, &cut) == 0 && cut) {
            cut->updateBounds();
            Object::Release(shape);
            shape = cut;
        } else {
            Object::Release(cut);
        }
    }
    if (parent_ && shape)
        shape = parent_->applySoftMasks(shape, threshold);
    return shape;
}
