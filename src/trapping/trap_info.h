// TrapInfo: the record through which a trap run sees one layer: its paint number, its trap
// colour (one tint per ink), the layers within trapping distance painted before (below) and
// after (above) it, the layer below whose colour shows through the inks it leaves unset, and its
// trap entries. The relation lists hold their layers retained; the layer group detaches every
// TrapInfo before it releases its layers.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/mem_pool.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/object.h"
#include "graphics/obj_mask.h"
#include "trapping/trap_color.h"

class AnyInfo;
class Layer;
class LayerGroup;
class ObjRect;
class TrapList;
class TrapParams;

// Answers remembered per layer (whether it lies near the owner): open addressing over the
// layers' addresses. A trap run of a crowded page asks millions of times, and a node per
// answer cost more than the asking.
class NearAnswers {
public:
    // The answer for k: remembered, or compute() remembered.
    template <class Compute>
    bool ask(const Layer* k, Compute compute) {
        const uint64_t key = keyOf(k);
        if (!isWide_) {
            if (used_ == 0)
                high_ = key >> 32;
            if ((key >> 32) == high_) {
                uint32_t& s = narrowSlot(uint32_t(key));
                if (s != 0)
                    return (s & kYes) != 0;
                const bool yes = compute();
                s = uint32_t(key) | uint32_t(kTaken | (yes ? kYes : 0));
                ++used_;
                return yes;
            }
            widen();
        }
        uint64_t& s = wideSlot(key);
        if (s != 0)
            return (s & kYes) != 0;
        const bool yes = compute();
        s = key | kTaken | (yes ? kYes : 0);
        ++used_;
        return yes;
    }
    void clear();
    // Starts reading the slot where k's answer would be, for a question soon to come: on a
    // crowded page each table is a wait on memory, and waits started together overlap.
    void prefetch(const Layer* k) const {
        const uint64_t key = keyOf(k);
        if (isWide_) {
            if (!wideSlots_.empty())
                __builtin_prefetch(&wideSlots_[indexOf(key, wideSlots_.size() - 1)]);
        } else if (!narrowSlots_.empty() && (key >> 32) == high_) {
            __builtin_prefetch(&narrowSlots_[indexOf(uint32_t(key), narrowSlots_.size() - 1)]);
        }
    }

private:
    static size_t indexOf(uint64_t key, size_t mask) {
        const uint64_t h = key * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29)) & mask;
    }
    // Key and answer in one word (a layer's address has its low bits clear): a question reads
    // one place in memory. While every key shares its upper half of the address (the layers of
    // a page mostly come from one stretch of the heap), a slot holds only the lower half: the
    // tables of a crowded page's layers take half the room, and a walk over one leaf's pairs
    // touches fewer lines of each lower layer's table. A key from elsewhere widens the table.
    static constexpr uint64_t kTaken = 1, kYes = 2, kFlags = 3;
    static uint64_t keyOf(const Layer* k) { return uint64_t(reinterpret_cast<uintptr_t>(k)); }
    // The slot of the key, or the empty one where it would go (the table grown first if need
    // be).
    uint32_t& narrowSlot(uint32_t key);
    uint64_t& wideSlot(uint64_t key);
    void widen();
    std::vector<uint32_t> narrowSlots_;
    std::vector<uint64_t> wideSlots_;
    uint64_t high_ = 0;
    size_t used_ = 0;
    bool isWide_ = false;
};

// How much of what Layer::isNearLayer reads of one layer its record holds (TrapInfo::nearOutline),
// each step taken the first time a near answer needs it while the record keeps near answers
// (nearKept: the outlines stay as they are meanwhile): its box, then whether it has an outline
// and the outline's probe. Two layers with probes are answered from their records, which the
// walks asking read anyway, instead of from a table the size of the page's pairs.
enum class NearStep : int8_t { kUnknown, kNoBox, kBox, kNoShape, kProbed, kOther };

class TrapInfo : public Object {
public:
    // The layer fills the tints (setTrapColors); its answer goes to filled.
    TrapInfo(TrapColor& table, TrapParams* params, Layer* layer, int32_t number, bool* filled);
    TrapInfo(const TrapInfo& other, int32_t inkCount);
    ~TrapInfo() override;
    TrapInfo& operator=(const TrapInfo&) = delete;

    void addAbove(Layer* layer);
    void addBelow(Layer* layer);
    void sortRelations();
    // Removals of the layer from the `above` lists of lower layers go to lateAbove when given
    // (dropLateAbove applies them): those layers were pruned already and nobody reads their
    // lists until the pass ends, and one walk of each list beats a search per removal.
    void pruneRelations(Layer* layer,
                        std::vector<std::pair<TrapInfo*, Layer*>>* lateAbove = nullptr);
    static void dropLateAbove(std::vector<std::pair<TrapInfo*, Layer*>>& lateAbove);
    void findSeeThrough(TrapColor& table, Layer* layer);
    bool seeThroughFromTop(TrapColor& table, Layer* layer, const std::vector<Layer*>& under,
                           Layer** partner);

    int32_t countInks(int32_t n, int32_t level) const;
    int32_t countEffectiveInks(TrapColor& table, int32_t level) const;
    void effectiveTints(TrapColor& table, LayerTrapColor& out) const;
    void overlayOwn(TrapColor& table, LayerTrapColor& out) const;
    bool dominates(TrapColor& table, const TrapInfo& other, bool unsetPasses) const;
    bool paintsInkAbove(int32_t n, const TrapInfo& other, int32_t level) const;
    bool isBlack(const TrapColor& table) const;
    bool paintsOnlyTransparentInks(const TrapColor& table) const;
    bool inSeeThroughChain(Layer* layer) const;

    // The trap decision of the layer X against its related layers below; true when X has new
    // entries.
    bool computeTraps(TrapColor& table, TrapDecision& decision, TrapParams& params, Layer* x,
                      ObjList* keptMasks, AnyInfo* info);
    void mixTrapTints(TrapColor& table, TrapDecision& decision, const LayerTrapColor& effX,
                      const LayerTrapColor& effL, const LayerTrapColor& ownL) const;
    static bool hasBridgingMask(ObjList* keptMasks, TrapParams& params, Layer* x, Layer* l,
                                const ObjRect& boxX, const ObjRect& boxL);
    static bool strokeNeedsOutlineTrap(Layer* x, double wx, double wy);

    // Some ink painted by both (tints above the threshold on each).
    bool sharesInk(const TrapInfo& other, int32_t n, int16_t threshold) const;
    // Every ink the other paints is painted here too.
    bool coversInks(const TrapInfo& other, int32_t n) const;

    int32_t number = 0;
    LayerTrapColor tints;
    // Something of the layer may still show (cleared by the visible-shape searches).
    bool visible = true;
    // Near answers are kept for this layer (nearLayers, nearOutline), and how far nearOutline
    // is taken: beside the number and the mark, which the walks that ask read anyway.
    bool nearKept = false;
    NearStep nearStep = NearStep::kUnknown;

private:
    // The mark's state beside the number, the colour and the flags: the searches, partner
    // walks and pair decisions read all of them for every layer they pass, and on a crowded
    // page each line of a record is a wait on memory.
    mutable bool marked_ = false;
    mutable int32_t pending_ = -1;
    uint64_t markWalk_ = 0;

public:
    // The layer's box (from NearStep::kBox on; the probe's bounds are the box) and its
    // outline's probe (kProbed), next to the mark: the mark decisions ask the near answers of
    // the layer whose mark they decide (prefetchMark reads both).
    NearProbe nearOutline;
    // What every pair decision reads besides the tints, right after (the decisions fetch it
    // ahead): the layer below whose colour shows through the inks this one leaves unset, and
    // whether the layer may take part in traps (0: not); the pair flag goes with the record's
    // copies.
    Layer* seeThrough = nullptr;
    uint8_t trappable = 1;
    uint8_t pairFlag = 1;

    // Scratch of one trap's shape: the layer lies between or over the pair near the trap. A
    // mark counts only within the walk that set it: a new walk (startMarkWalk) clears every
    // mark without visiting the layers, which on a crowded page lie all over memory.
    bool isMarked() const { return isMarkedIn(currentMarkWalk()); }
    void setMarked(bool m) { setMarkedIn(m, currentMarkWalk()); }
    // The same within the given walk, the current one: a walk over many layers reads the
    // walk's number once (a read of thread storage is a call into the loader here) instead of
    // once a layer. No walk starts while another one's marks are read or written.
    bool isMarkedIn(uint64_t walk) const {
        if (markWalk_ != walk)
            return false;
        if (pending_ >= 0)
            settleMark();
        return marked_;
    }
    void setMarkedIn(bool m, uint64_t walk) {
        marked_ = m;
        pending_ = -1;
        markWalk_ = walk;
    }
    // Whether isMarked() can answer yes, told without deciding a pending mark and from this
    // record alone: a walk over many layers asks it before it reads a layer (most layers near
    // a pair are not marked in its walk).
    bool mayBeMarkedIn(uint64_t walk) const {
        return markWalk_ == walk && (pending_ >= 0 || marked_);
    }
    // The mark is decided when first read (most marks over a leaf are never read): by the
    // walk over the leaf that is being shaped, whose over list holds this layer at entry.
    void setMarkPendingIn(int32_t entry, uint64_t walk) {
        marked_ = false;
        pending_ = entry;
        markWalk_ = walk;
    }
    static void startMarkWalk();
    static uint64_t currentMarkWalk();

private:
    // The nodes of the two relation lists, freed with the record (a crowded page's records
    // hold millions of them). Declared before the lists, which must go first.
    GrowingPool relationNodes_;

public:
    ObjList below{&relationNodes_};
    ObjList above{&relationNodes_};
    // Empties both lists and makes room for `nodes` of them in one block (nodes taken beyond
    // that come from further blocks).
    void reserveRelations(int32_t nodes);
    // Which layers lie near this one at nearDistance, learnt while this layer's traps are
    // shaped or while a trap run walks the group (nearKept; the outlines stay as they are
    // meanwhile), forgotten when done.
    NearAnswers nearLayers;
    double nearDistance = -1;
    void forgetNear() {
        nearKept = false;
        nearLayers.clear();
        nearStep = NearStep::kUnknown;
        nearDistance = -1;
        cutKept = KeptCut();
    }
    // What the partner walks of one leaf learn of the layers over it while its traps are
    // shaped (overKept; the outlines and lists stay as they are meanwhile): each such layer's
    // box and whether the tests that do not read the lower layer admit it (-1 while not
    // asked), so that a leaf with many lower partners reads its `above` list once; and the
    // layers the last walk over it marked, in the list's order, for the search that follows.
    struct OverEntry {
        Layer* layer;
        TrapInfo* info;
        double x0, y0, x1, y1;
        int8_t admitted;
        // The tests of the layer's mark that read neither the lower layer nor its box, taken
        // when a mark of the entry is first decided (Layer::overMarkFor): the same for every
        // lower partner of the leaf, and a crowded page decides millions of marks.
        uint8_t ownPart = 0;
    };
    struct OverWalk {
        std::vector<OverEntry> entries;
        // Each entry's box grown by the margins (mx, my), four numbers an entry in the entries'
        // order: the reach test of every walk over this leaf reads them in one pass.
        std::vector<double> grown;
        // Indices into entries: the search that follows reads each layer's box from there.
        std::vector<int32_t> marked;
        uint64_t markedWalk = 0;
        // The pair of the last walk, for the marks it left to decide.
        Layer* upper = nullptr;
        Layer* lower = nullptr;
        double lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
        double d = 0;
        int32_t n = 0;
        const TrapColor* table = nullptr;
        double mx = 0, my = 0;
        bool known = false;
        int8_t complex = -1;
        // Whether a curved cut holds a rectangle (the cut's containsRect(r, 0)), as the
        // visible-shape searches of this leaf's pairs asked it: the same cut and rectangle come
        // back in other pairs of the leaf. Each cut is held, so no other outline takes its
        // address while the answers are kept.
        struct HoldAnswer {
            ObjRef<ObjMask> cut;
            double r[4];
            bool holds;
        };
        std::vector<HoldAnswer> holds;
        // Areas near earlier partners that layers over this leaf were found to hide, with
        // those layers' entries: a later pair's area that such areas hold is hidden too when
        // every one of those layers over it is marked for that pair (its search would cut
        // each, or a cut holding it). Most pairs of a crowded page end there.
        struct HiddenArea {
            double x0, y0, x1, y1;
            std::vector<int32_t> by;
        };
        std::vector<HiddenArea> hidden;
        // How often a hidden area was asked whether its layers hide all of the leaf.
        int8_t wholeAsked = 0;
        // The leaf's outline's bounds, as its searches read them (ownState: -1 not read, 0 no
        // outline, 1 read).
        double ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
        int8_t ownState = -1;
        // Whether each layer of the leaf's `below` list (by its place there) lies near the
        // leaf at nearBelowDistance, as the walks between its pairs ask it (-1 not asked).
        std::vector<int8_t> nearBelow;
        double nearBelowDistance = -1;
        // The leaf's `below` list as the walks between its pairs read it, once a leaf: its
        // layers, their records and numbers by place (belowState 1 when the numbers rise
        // strictly and every layer has a record, 2 when the walk must read the list itself,
        // 0 not read), and each layer's part of the ink test that reads neither the lower
        // layer nor the pair's direction (0 not asked), for belowInkCount inks.
        std::vector<Layer*> belowLayers;
        std::vector<TrapInfo*> belowInfos;
        std::vector<int32_t> belowNumbers;
        std::vector<uint8_t> belowInks;
        int32_t belowInkCount = -1;
        int8_t belowState = 0;
    };
    // The walk's record, made when first asked: it lives while the leaf's traps are shaped
    // (forgetOver ends it), and a crowded page's records do not each carry one.
    OverWalk& over() {
        if (!over_)
            over_ = std::make_unique<OverWalk>();
        return *over_;
    }
    // Starts reading what deciding the mark of the walk's entry will read (its record and
    // layer, and the lower layer's near answer for it), a few layers before a search reads it.
    void prefetchMark(const OverEntry& e) const;
    bool overKept = false;
    void forgetOver();

private:
    std::unique_ptr<OverWalk> over_;

public:
    // This leaf's last walk decides the marks it left pending.
    void leaveMarksPending();
    // The walk over this leaf when it recorded the layers over it that the current mark walk
    // marked (over.marked, in the `above` list's order); null otherwise.
    const OverWalk* overMarkedNow() const {
        return overKept && over_ && over_->known && over_->markedWalk == currentMarkWalk()
                   ? over_.get()
                   : nullptr;
    }
    // A box inside the layer's own outline (empty when none was found), looked for once per
    // outline bounds (innerOf).
    ObjRect innerBox;
    ObjRect innerOf;
    bool innerKnown = false;
    TrapList* traps = nullptr;
    // The cut this layer makes in the visible-shape searches of the layers under it: its
    // outline, held, with its one item's box and whether that item is a rectangle. Made the
    // first time a search cuts it while the near answers are kept (nearKept: the outlines stay
    // as they are meanwhile) and forgotten with them: a layer over many pairs is cut by each.
    struct KeptCut {
        ObjRef<ObjMask> cut;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // -1 not made yet; 0 the layer gives no cut; 1 made.
        int8_t state = -1;
        bool single = false, known = false, rectangle = false;
    };
    KeptCut cutKept;
    // This layer's own part of the pair decisions of the layers above it (TrapColor::KeptSide).
    TrapColor::KeptSide keptSide;

private:
    void settleMark() const;
};

// The layer's TrapInfo number; 0 without one (or without a layer).
int32_t trapNumberOf(const Layer* l);
// Orders two layers by their TrapInfo numbers.
int compareLayerNumbers(const Layer* a, const Layer* b);
bool edgesAbut(const ObjRect& a, const ObjRect& b, double e);
