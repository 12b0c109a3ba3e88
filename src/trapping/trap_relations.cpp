// The layer relation table of a trap run: which layers lie within trapping distance of which
// (the TrapInfo records' `below` and `above` lists), pruned of layers that others hide.
#include "trapping/layer_group.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/engine_version.h"
#include "graphics/obj_mask.h"
#include "trapping/layer.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

namespace {

struct Member {
    Layer* layer;
    ObjRect box;
};

// A stable counting sort of items by their keys (each below m): start receives where each
// key's items begin (and their end at m), out the items' values in key order.
template <class Item, class Key, class Value, class Out>
void placeByKey(const std::vector<Item>& items, size_t m, Key key, Value value,
                std::vector<int32_t>& start, std::vector<Out>& out) {
    start.assign(m + 1, 0);
    for (const Item& item : items)
        ++start[size_t(key(item)) + 1];
    for (size_t i = 0; i < m; ++i)
        start[i + 1] += start[i];
    std::vector<int32_t> at(start.begin(), start.end() - 1);
    out.resize(items.size());
    for (const Item& item : items)
        out[size_t(at[size_t(key(item))]++)] = value(item);
}

// A fresh run's relations, members in painting order with rising numbers. The lists come out
// as TrapInfo::pruneRelations, run over the leaves in order with its removals from lower
// layers' `above` lists applied at the end, leaves them, but each pair is decided on the
// members' indices first and only the pairs that stay get a node: on a crowded page most
// pairs would be made, and many pruned again, one heap node each. What the pruning reads of a
// member that no shape question can change (its number, whether it is an opaque fill, its box
// while it has no cached shape) is read once.
class OrderedRelations {
public:
    // Takes the pairs (lower index, upper index), each once, and lets them go when it has
    // grouped them.
    OrderedRelations(const std::vector<Member>& members,
                     std::vector<std::pair<int32_t, int32_t>>&& pairs)
        : members_(members), m_(members.size()) {
        // Each member's partners in index order, by counting sorts: the pairs by their lower
        // members; from them, stably, each upper member's lowers; from those, taken by rising
        // upper members, each lower member's uppers.
        using Pair = std::pair<int32_t, int32_t>;
        std::vector<Pair> byLower;
        placeByKey(pairs, m_, [](const Pair& pr) { return pr.first; },
                   [](const Pair& pr) { return pr; }, aboveStart_, byLower);
        pairs = {};
        placeByKey(byLower, m_, [](const Pair& pr) { return pr.second; },
                   [](const Pair& pr) { return pr.first; }, belowStart_, belowOf_);
        byLower = {};
        std::vector<int32_t> at(aboveStart_.begin(), aboveStart_.end() - 1);
        aboveOf_.resize(belowOf_.size());
        for (size_t u = 0; u < m_; ++u)
            for (int32_t k = belowStart_[u]; k < belowStart_[u + 1]; ++k)
                aboveOf_[size_t(at[size_t(belowOf_[size_t(k)])]++)] = int32_t(u);
        aboveDropped_.assign(aboveOf_.size(), 0);
        aboveCleared_.assign(m_, 0);
        detached_.assign(m_, 0);
        shaped_.assign(m_, 0);
        refs_.assign(m_, 0);
        facts_.resize(m_);
        for (size_t i = 0; i < m_; ++i) {
            Layer* l = members_[i].layer;
            Facts& f = facts_[i];
            f.number = l->trapInfo()->number;
            f.opaqueFill = l->isFill() && l->isOpaque();
            f.hasBox = f.opaqueFill && l->boxInto(f.box);
        }
    }

    // The first leaf is never pruned; as the first member it has no `below` list, and its
    // record is made ready for the `above` list alone.
    void keepFirst() {
        if (m_ > 0)
            members_[0].layer->trapInfo()->reserveRelations(count(aboveStart_, 0));
    }

    // Prunes member i as pruneRelations would, and makes its `below` list (no later pruning
    // changes it: a removal from `below` comes only from a lower layer's pruning).
    void prune(size_t i) {
        under_.clear();
        for (int32_t k = belowStart_[i]; k < belowStart_[i + 1]; ++k)
            if (!detached_[size_t(belowOf_[size_t(k)])])
                under_.push_back(belowOf_[size_t(k)]);
        // A member given a cached shape since it was gathered has its box from that shape.
        ObjRect box = members_[i].box;
        if (shaped_[i] && !members_[i].layer->boxInto(box)) {
            detach(i);
            return;
        }
        const ObjRect grown(box.x0 - 0.001, box.y0 - 0.001, box.x1 + 0.001, box.y1 + 0.001);
        bool hiddenWhole = false;
        for (int32_t k = aboveStart_[i]; k < aboveStart_[i + 1] && !hiddenWhole; ++k)
            hiddenWhole = hides(size_t(aboveOf_[size_t(k)]), grown);
        if (hiddenWhole) {
            detach(i);
            return;
        }
        const ObjRect grown20(box.x0 - 20, box.y0 - 20, box.x1 + 20, box.y1 + 20);
        int32_t limit = 0;
        bool covered = false;
        for (auto it = under_.rbegin(); it != under_.rend() && !covered; ++it) {
            const size_t c = size_t(*it);
            if (facts_[c].number <= 0)
                continue;
            if (hides(c, grown20)) {
                covered = true;
                limit = facts_[c].number;
            }
        }
        size_t kept = under_.size();
        if (covered) {
            kept = 0;
            for (int32_t l : under_) {
                if (facts_[size_t(l)].number >= limit)
                    under_[kept++] = l;
                else
                    dropAbove(size_t(l), int32_t(i));
            }
            under_.resize(kept);
        }
        TrapInfo* t = members_[i].layer->trapInfo();
        t->reserveRelations(int32_t(kept) + count(aboveStart_, i));
        PtrList& list = t->below.ptrList();
        for (int32_t l : under_) {
            list.append(static_cast<Object*>(members_[size_t(l)].layer));
            ++refs_[size_t(l)];
        }
    }

    // The shape questions of findSeeThrough may give these layers cached shapes, and with
    // them other boxes.
    void seenThrough(size_t i) {
        shaped_[i] = 1;
        for (int32_t l : under_)
            shaped_[size_t(l)] = 1;
    }

    // Gives each layer the references of the nodes made for it (the lists hold their layers
    // retained), also when a shape question threw on the way.
    ~OrderedRelations() {
        for (size_t j = 0; j < m_; ++j)
            for (int32_t r = refs_[j]; r > 0; --r)
                members_[j].layer->Retain();
    }
    OrderedRelations(const OrderedRelations&) = delete;
    OrderedRelations& operator=(const OrderedRelations&) = delete;

    // Makes every member's `above` list.
    void finish() {
        for (size_t j = 0; j < m_; ++j) {
            if (aboveCleared_[j])
                continue;
            PtrList& list = members_[j].layer->trapInfo()->above.ptrList();
            for (int32_t k = aboveStart_[j]; k < aboveStart_[j + 1]; ++k) {
                if (aboveDropped_[size_t(k)])
                    continue;
                const size_t a = size_t(aboveOf_[size_t(k)]);
                list.append(static_cast<Object*>(members_[a].layer));
                ++refs_[a];
            }
        }
    }

private:
    struct Facts {
        int32_t number = 0;
        bool opaqueFill = false;
        bool hasBox = false;
        ObjRect box;
    };

    static int32_t count(const std::vector<int32_t>& start, size_t i) {
        return start[i + 1] - start[i];
    }

    // An opaque fill whose box and shape hold the rectangle (the box answers most members
    // without their shapes).
    bool hides(size_t c, const ObjRect& r) {
        const Facts& f = facts_[c];
        if (!f.opaqueFill)
            return false;
        Layer* l = members_[c].layer;
        ObjRect b;
        const bool hasBox = shaped_[c] ? l->boxInto(b) : f.hasBox;
        if (!shaped_[c])
            b = f.box;
        if (!hasBox || b.x0 > r.x0 || b.y0 > r.y0 || b.x1 < r.x1 || b.y1 < r.y1)
            return false;
        ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(l->getClipShape(ClipCache::Use));
        shaped_[c] = 1;
        return shape && shape->containsRect(r, 0);
    }

    // Member i leaves the `below` lists of the layers above it and the `above` lists of those
    // below it, and keeps no list of its own.
    void detach(size_t i) {
        detached_[i] = 1;
        aboveCleared_[i] = 1;
        for (int32_t b : under_)
            dropAbove(size_t(b), int32_t(i));
        members_[i].layer->trapInfo()->reserveRelations(0);
    }

    // Member `upper` leaves the lower member's `above` list.
    void dropAbove(size_t lower, int32_t upper) {
        const auto from = aboveOf_.begin() + aboveStart_[lower];
        const auto to = aboveOf_.begin() + aboveStart_[lower + 1];
        const auto at = std::lower_bound(from, to, upper);
        if (at != to && *at == upper)
            aboveDropped_[size_t(at - aboveOf_.begin())] = 1;
    }

    const std::vector<Member>& members_;
    const size_t m_;
    std::vector<int32_t> aboveStart_, aboveOf_, belowStart_, belowOf_;
    std::vector<uint8_t> aboveDropped_, aboveCleared_, detached_, shaped_;
    std::vector<int32_t> refs_;
    std::vector<Facts> facts_;
    std::vector<int32_t> under_;
};

struct Event {
    int64_t at;
    bool end;
    int32_t index;
};

// The pairs (lower index, upper index) of the sweep over the events, each once and in no
// particular order. The members the sweep is within lie in strips across it, each in those its
// box crosses grown by the trap distance: an ending member is held against the members of the
// strips its box crosses, and a pair is taken in the first strip both lie in. The same pairs as
// holding it against every member the sweep is within; false (nothing taken) when a box is not
// finite.
bool sweepInStrips(const std::vector<Member>& members, const std::vector<Event>& events,
                   bool alongX, double wx, double wy,
                   std::vector<std::pair<int32_t, int32_t>>& pairs) {
    const double wp = alongX ? wy : wx;
    double from = 0, to = 0, span = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const ObjRect& b = members[i].box;
        if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) ||
            !std::isfinite(b.y1))
            return false;
        const double lo = (alongX ? b.y0 : b.x0) - wp, hi = (alongX ? b.y1 : b.x1) + wp;
        from = i == 0 ? lo : std::min(from, lo);
        to = i == 0 ? hi : std::max(to, hi);
        span += hi - lo;
    }
    if (members.empty())
        return true;
    // Strips about as wide as a member's reach: most members lie in one or two.
    const double reach = std::max(1.0, span / double(members.size()));
    const int32_t strips = int32_t(std::clamp((to - from) / reach, 1.0, 4096.0));
    const double size = std::max((to - from) / strips, 1e-9);
    auto stripOf = [&](double v) {
        return std::clamp(int32_t(std::clamp((v - from) / size, -1.0, double(strips))), 0,
                          strips - 1);
    };
    struct Active {
        int32_t index;
        int32_t firstStrip;
        double x0, y0, x1, y1;
    };
    std::vector<std::vector<Active>> active(static_cast<size_t>(strips));
    for (const Event& e : events) {
        const ObjRect& box = members[size_t(e.index)].box;
        const double lo = alongX ? box.y0 : box.x0, hi = alongX ? box.y1 : box.x1;
        const int32_t g0 = stripOf(lo - wp), g1 = stripOf(hi + wp);
        if (!e.end) {
            for (int32_t g = g0; g <= g1; ++g)
                active[size_t(g)].push_back({e.index, g0, box.x0, box.y0, box.x1, box.y1});
            continue;
        }
        for (int32_t g = g0; g <= g1; ++g) {
            std::vector<Active>& strip = active[size_t(g)];
            for (size_t k = 0; k < strip.size(); ++k)
                if (strip[k].index == e.index) {
                    strip[k] = strip.back();
                    strip.pop_back();
                    break;
                }
        }
        const int32_t s0 = stripOf(lo), s1 = stripOf(hi);
        for (int32_t g = s0; g <= s1; ++g)
            for (const Active& b : active[size_t(g)])
                if (std::max(b.firstStrip, s0) == g && b.x1 + wx >= box.x0 &&
                    box.x1 >= b.x0 - wx && b.y1 + wy >= box.y0 && box.y1 >= b.y0 - wy)
                    pairs.emplace_back(std::min(b.index, e.index), std::max(b.index, e.index));
    }
    return true;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The leaves that take part in the relations, each with its box, clip applied (leaves of a
// clear ink only as image masks the set admits, and only near the page): members. leaves gets
// every leaf, memberAt each leaf's member index (-1 for none); every leaf's lists are cleared.
void gatherMembers(Layer* first, bool admitMasks, const ObjRect& pageBox,
                   std::vector<Member>& members, std::vector<Layer*>& leaves,
                   std::vector<int32_t>& memberAt) {
    const ObjRect grownPage(pageBox.x0 - 2000, pageBox.y0 - 2000, pageBox.x1 + 2000,
                            pageBox.y1 + 2000);
    for (Layer* l = first; l; l = l->nextLeaf()) {
        leaves.push_back(l);
        memberAt.push_back(-1);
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
        memberAt.back() = int32_t(members.size());
        members.push_back({l, *b});
    }
}

// Each member's start and end along the sweep, widened by the trap distance d, in order (at
// one place the ends first).
std::vector<Event> sweepEvents(const std::vector<Member>& members, bool alongX, double d) {
    std::vector<Event> events;
    events.reserve(members.size() * 2);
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
    return events;
}

bool inPaintingOrder(const std::vector<Member>& members) {
    for (size_t i = 1; i < members.size(); ++i)
        if (!(trapNumberOf(members[i - 1].layer) < trapNumberOf(members[i].layer)))
            return false;
    return true;
}

// The sweep where the strips cannot be used: an ending member is held against every member
// the sweep is within. In painting order the pairs are gathered; otherwise each goes into its
// lists as found.
void sweepAll(const std::vector<Member>& members, const std::vector<Event>& events, bool ordered,
              double wx, double wy, Pairs& pairs) {
    // The members the sweep is within, with their boxes beside them (read for every end).
    struct Active {
        int32_t index;
        double x0, y0, x1, y1;
    };
    std::vector<Active> active;
    for (const Event& e : events) {
        if (!e.end) {
            const ObjRect& b = members[size_t(e.index)].box;
            active.push_back({e.index, b.x0, b.y0, b.x1, b.y1});
            continue;
        }
        const ObjRect& box = members[size_t(e.index)].box;
        for (size_t k = 0; k < active.size();) {
            const Active& b = active[k];
            const int32_t other = b.index;
            if (other == e.index) {
                // In number order the pairs' order does not matter (OrderedRelations sorts
                // them): the last entry takes the place. Otherwise the lists take the pairs
                // in the order found.
                if (ordered) {
                    active[k] = active.back();
                    active.pop_back();
                } else {
                    active.erase(active.begin() + ptrdiff_t(k));
                }
                continue;
            }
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
}

// No leaf outside the members shares a member's record. A record shared with another leaf is
// pruned for each of its leaves: then the lists are made and pruned one leaf after the other.
bool recordsOwnedByMembers(const std::vector<Member>& members, const std::vector<Layer*>& leaves,
                           const std::vector<int32_t>& memberAt) {
    for (size_t i = 0; i < leaves.size(); ++i) {
        const TrapInfo* t = leaves[i]->trapInfo();
        if (!t || memberAt[i] >= 0)
            continue;
        const auto at = std::lower_bound(members.begin(), members.end(), t->number,
                                         [](const Member& a, int32_t n) {
                                             return a.layer->trapInfo()->number < n;
                                         });
        if (!(at == members.end() || at->layer->trapInfo() != t))
            return false;
    }
    return true;
}

// The pairs decided on the members' indices, leaf by leaf, and only those that stay listed.
void relateOnIndices(const std::vector<Member>& members, Pairs&& pairs,
                     const std::vector<Layer*>& leaves, const std::vector<int32_t>& memberAt,
                     TrapColor& table) {
    OrderedRelations relations(members, std::move(pairs));
    if (!leaves.empty() && memberAt[0] == 0)
        relations.keepFirst();
    for (size_t i = 1; i < leaves.size(); ++i)
        if (TrapInfo* t = leaves[i]->trapInfo()) {
            const int32_t m = memberAt[i];
            if (m >= 0)
                relations.prune(size_t(m));
            t->findSeeThrough(table, leaves[i]);
            if (m >= 0)
                relations.seenThrough(size_t(m));
        }
    relations.finish();
}

// Each member's partners in index order, by counting: a lower member's uppers for its `above`
// list, an upper member's lowers for its `below` list.
void listPartnersInOrder(const std::vector<Member>& members, const Pairs& pairs) {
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
            ObjList& list = side == 0 ? members[i].layer->trapInfo()->above
                                      : members[i].layer->trapInfo()->below;
            for (auto it = from; it != to; ++it)
                list.Add(members[size_t(*it)].layer);
        }
    }
}

// Each leaf's lists pruned of the layers others hide, one leaf after the other.
void pruneLeafByLeaf(const std::vector<Layer*>& leaves, TrapColor& table) {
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

} // namespace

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
    std::vector<Member> members;
    std::vector<Layer*> leaves;
    std::vector<int32_t> memberAt;
    gatherMembers(firstLeaf(), admitMasks, pageBox, members, leaves, memberAt);
    const std::vector<Event> events = sweepEvents(members, alongX, alongX ? wx : wy);
    // Members in painting order with rising numbers (what a fresh run gives): the pairs are
    // gathered and decided on the members' indices (OrderedRelations). Otherwise each pair
    // goes into its lists as found, and the lists are sorted and pruned.
    const bool ordered = inPaintingOrder(members);
    Pairs pairs;
    const bool swept = ordered && sweepInStrips(members, events, alongX, wx, wy, pairs);
    if (!swept)
        sweepAll(members, events, ordered, wx, wy, pairs);
    if (ordered && recordsOwnedByMembers(members, leaves, memberAt)) {
        relateOnIndices(members, std::move(pairs), leaves, memberAt, table);
        return;
    }
    if (ordered) {
        listPartnersInOrder(members, pairs);
    } else {
        for (Layer* l : leaves)
            if (l->trapInfo())
                l->trapInfo()->sortRelations();
    }
    pruneLeafByLeaf(leaves, table);
}
