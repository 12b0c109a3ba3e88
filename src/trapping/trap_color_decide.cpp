// The pair decision of the trap colour table: whether an edge between two colours is trapped,
// with which inks, on which side and in which form. Pure arithmetic on the two tint arrays and
// the table's rules; the scratch arrays of the table hold the working values.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "color/neutral_density.h"
#include "trapping/trap_color.h"

namespace {

enum Mark : uint8_t { kNoMark = 0, kOpaqueMark = 1, kDarkMark = 2 };

} // namespace

double TrapColor::pairDensityOf(int32_t i, int16_t tint) {
    if (tint <= 0 || isTransparentInk(i))
        return 0;
    const double d = inks_[size_t(i)].neutralDensity;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const uint32_t h = (uint32_t(uint16_t(tint)) * 0x9E3779B1u) ^ uint32_t(bits >> 32) ^ uint32_t(bits);
    DensityMemo& m = worked_.densityMemo[(h ^ (h >> 16)) & (worked_.densityMemo.size() - 1)];
    if (m.used && m.tint == tint && m.density == bits)
        return m.value;
    m.used = true;
    m.tint = tint;
    m.density = bits;
    m.value = inkNeutralDensity(tint / 10000.0, d);
    return m.value;
}

bool TrapColor::hasDarkInk(const int16_t* tints) const {
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (inks_[size_t(i)].neutralDensity >= BlackDensityLimit &&
            tints[i] >= BlackColorLimit * 10000)
            return true;
    return false;
}

bool TrapColor::hasOpaqueInk(const int16_t* tints) const {
    if (allNormal_)
        return false;
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (isOpaqueInk(i) && inks_[size_t(i)].opacity >= OpaqueOpacityLimit - 0.01 &&
            tints[i] >= (OpaqueColorLimit - 0.01) * 10000)
            return true;
    return false;
}

bool TrapColor::hasOpaqueIgnoreInk(const int16_t* tints) const {
    if (allNormal_)
        return false;
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (inks_[size_t(i)].type == TRAP_INK_OPAQUE_IGNORE &&
            inks_[size_t(i)].opacity >= OpaqueOpacityLimit - 0.01 &&
            tints[i] >= (OpaqueColorLimit - 0.01) * 10000)
            return true;
    return false;
}

int32_t TrapColor::scalingMode() const {
    if (WeightScaling < 0.99)
        return 2;
    for (double tcs : TCS_)
        if (tcs < 0.99)
            return 1;
    return 0;
}

void TrapColor::prepareSide(const int16_t* t, int16_t* ws, double* dens, uint8_t* marks,
                            int32_t& marked, uint8_t& kind, bool& unset) {
    const int32_t n = count_;
    unset = false;
    marked = -1;
    kind = kNoMark;
    const double opaqueOpacity = OpaqueOpacityLimit - 0.01;
    const double opaqueTint = (OpaqueColorLimit - 0.01) * 10000;
    const double darkDensity = BlackDensityLimit;
    const double darkTint = BlackColorLimit * 10000;
    for (int32_t i = n - 1; i >= 0; --i) {
        const int16_t w = t[i] < 0 ? int16_t(-1) : t[i];
        ws[i] = w;
        unset = unset || w == -1;
        dens[i] = pairDensityOf(i, w);
        const TrapInk& e = inks_[size_t(i)];
        uint8_t m = kNoMark;
        if (e.opacity >= opaqueOpacity && w >= opaqueTint)
            m = kOpaqueMark;
        else if (e.neutralDensity >= darkDensity && w >= darkTint)
            m = kDarkMark;
        marks[i] = m;
        if (m != kNoMark && marked < 0) {
            marked = i;
            kind = m;
        }
    }
}

void TrapColor::prepareSide(const int16_t* t, PairSide& s) {
    const size_t n = size_t(count_);
    if (s.w.size() != n) {
        s.w.resize(n);
        s.dens.resize(n);
        s.mark.resize(n);
    }
    prepareSide(t, s.w.data(), s.dens.data(), s.mark.data(), s.marked, s.kind, s.unset);
}

void TrapColor::prepareRules() {
    const size_t n = size_t(count_);
    if (worked_.slStep.size() != n) {
        worked_.slStep.resize(n);
        worked_.slRatio.resize(n);
        worked_.needable.resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
        worked_.slStep[i] = (SL_[i] + 0.005) * 10000;
        worked_.slRatio[i] = SL_[i] + 1.005;
        const int32_t type = inks_[i].type;
        worked_.needable[i] = type != TRAP_INK_TRANSPARENT && type != TRAP_INK_OPAQUE_IGNORE;
    }
    worked_.scaling = scalingMode();
}

void TrapColor::holdSide(const LayerTrapColor& c) {
    // A new stamp for the kept sides whenever what they depend on in the table has changed
    // (unique over all tables of the run, so that no side kept for another table is taken).
    static std::atomic<uint64_t> stamps{0};
    std::vector<double>& r = worked_.sideRules;
    const size_t size = 5 + 3 * size_t(count_);
    bool same = worked_.sideStamp != 0 && r.size() == size && r[0] == count_ &&
                r[1] == OpaqueOpacityLimit && r[2] == OpaqueColorLimit &&
                r[3] == BlackDensityLimit && r[4] == BlackColorLimit;
    for (int32_t i = 0; i < count_ && same; ++i) {
        const TrapInk& e = inks_[size_t(i)];
        same = r[5 + 3 * size_t(i)] == e.neutralDensity && r[6 + 3 * size_t(i)] == e.opacity &&
               r[7 + 3 * size_t(i)] == e.type;
    }
    if (!same) {
        r.assign(size, 0);
        r[0] = count_;
        r[1] = OpaqueOpacityLimit;
        r[2] = OpaqueColorLimit;
        r[3] = BlackDensityLimit;
        r[4] = BlackColorLimit;
        for (int32_t i = 0; i < count_; ++i) {
            const TrapInk& e = inks_[size_t(i)];
            r[5 + 3 * size_t(i)] = e.neutralDensity;
            r[6 + 3 * size_t(i)] = e.opacity;
            r[7 + 3 * size_t(i)] = e.type;
        }
        worked_.sideStamp = ++stamps;
    }
    prepareRules();
    if (count_ > 0 && int32_t(c.tints.size()) >= count_)
        prepareSide(c.tints.data(), worked_.held);
}

bool TrapColor::decideTrap(const LayerTrapColor& A, const LayerTrapColor& B, TrapDecision& result,
                           PairTests tests) {
    const int32_t n = count_;
    if (n <= 0 || int32_t(A.tints.size()) < n || int32_t(B.tints.size()) < n)
        return false;
    prepareRules();
    prepareSide(A.tints.data(), worked_.sideA);
    prepareSide(B.tints.data(), worked_.sideB);
    return decideWith(viewOf(worked_.sideA), viewOf(worked_.sideB), A, B, result,
                      tests.flatNeighbour, tests.changedInksOnly);
}

bool TrapColor::decideTrapHeld(const LayerTrapColor& A, const LayerTrapColor& B, KeptSide* kept,
                               TrapDecision& result, PairTests tests) {
    const int32_t n = count_;
    if (n <= 0 || int32_t(A.tints.size()) < n || int32_t(B.tints.size()) < n)
        return false;
    const int16_t* b = B.tints.data();
    SideView sb;
    if (kept && n <= kKeptInks && worked_.sideStamp != 0) {
        if (kept->stamp != worked_.sideStamp || !std::equal(b, b + n, kept->from)) {
            prepareSide(b, kept->w, kept->dens, kept->mark, kept->marked, kept->kind, kept->unset);
            std::copy(b, b + n, kept->from);
            kept->stamp = worked_.sideStamp;
        }
        sb = {kept->w, kept->dens, kept->mark, kept->marked, kept->kind, kept->unset};
    } else {
        prepareSide(b, worked_.sideB);
        sb = viewOf(worked_.sideB);
    }
    return decideWith(viewOf(worked_.held), sb, A, B, result, tests.flatNeighbour,
                      tests.changedInksOnly);
}

namespace {

// The working values of one pair decision, through plain pointers: the two colours' own tints,
// their working tints, densities and marks, and the table's scratch arrays. The steps below
// keep them in locals where they store, since a store through one pointer would have the
// others read again at each ink.
struct PairWork {
    int32_t n;
    const int16_t* a;
    const int16_t* b;
    bool imageA, imageB;
    const int16_t* wA;
    const int16_t* wB;
    const double* densA;
    const double* densB;
    const uint8_t* mA;
    const uint8_t* mB;
    int32_t markedA, markedB;
    uint8_t kindA, kindB;
    bool opaqueA = false, opaqueB = false, marked = false;
    int16_t* highs;
    int16_t* lows;
    int16_t* steps;
    uint8_t* needs;
    int16_t* t = nullptr;
};

// The table's per-ink values that decide which inks need a trap.
struct NeedRules {
    const TrapInk* inks;
    const double* slStep;
    const double* slRatio;
    const uint8_t* needable;
    const double* TWS;
};

bool anyInk(const int16_t* t, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (t[i] > 0)
            return true;
    return false;
}

// 1. Pairs that are never trapped: by kind, by ink class and by what the table allows of
// images.
bool passesPairCheck(const TrapColor& table, const LayerTrapColor& A, const LayerTrapColor& B,
                     int32_t n) {
    const int16_t* a = A.tints.data();
    const int16_t* b = B.tints.data();
    const bool imageA = A.kind == 1, imageB = B.kind == 1;
    const int32_t imageToObject = table.ImageToObject;
    if (A.kind == 3 || B.kind == 3 || A.inkClass == 1 || B.inkClass == 1 ||
        table.MaxCommonDensity <= 0.002)
        return false;
    if (imageToObject == 0 && (imageA || imageB))
        return false;
    if (imageA && imageB && !(imageToObject & 8))
        return false;
    if ((imageA && B.kind == 2) || (imageB && A.kind == 2))
        if (!(imageToObject & 4))
            return false;
    if ((imageA && B.kind == 0) || (imageB && A.kind == 0))
        if (!(imageToObject & 3))
            return false;
    if (A.kind == 2 && B.kind == 2) {
        bool allPass = true;
        for (int32_t i = 0; i < n && allPass; ++i)
            allPass = (a[i] > 0 && b[i] > 0) || (a[i] <= 1000 && b[i] <= 1000);
        if (allPass)
            return false;
    }
    return !((A.inkClass == 2 && anyInk(b, n)) || (B.inkClass == 2 && anyInk(a, n)));
}

// 2. and 3. An ink A leaves alone shows B's working tint, density and mark; A's marked ink is
// then the first marked one met, from the last ink to the first. Written into the scratch
// arrays given.
void showThrough(PairWork& w, int16_t* ws, double* dens, uint8_t* marks) {
    const int32_t n = w.n;
    int32_t marked = -1;
    uint8_t kind = kNoMark;
    for (int32_t i = n - 1; i >= 0; --i) {
        const bool shows = w.wA[i] == -1;
        ws[i] = shows ? w.wB[i] : w.wA[i];
        dens[i] = shows ? w.densB[i] : w.densA[i];
        marks[i] = shows ? w.mB[i] : w.mA[i];
        if (marks[i] != kNoMark && marked < 0) {
            marked = i;
            kind = marks[i];
        }
    }
    w.wA = ws;
    w.densA = dens;
    w.mA = marks;
    w.markedA = marked;
    w.kindA = kind;
}

// 6. An opaque ink hides nothing that the other colour prints after it.
void dropHiddenOpaqueMark(int32_t& marked, uint8_t kind, const double* otherDens, int32_t n) {
    if (marked < 0 || kind != kOpaqueMark)
        return;
    if (marked == 0) {
        marked = -1;
        return;
    }
    if (marked == n - 1)
        return;
    double after = 0;
    for (int32_t i = marked + 1; i < n; ++i)
        after += otherDens[i];
    if (after > otherDens[marked])
        marked = -1;
}

// 4. to 7. The black trap, which of two marks stays, the opaque check and the mark check.
bool settleMarks(const TrapColor& table, const LayerTrapColor& A, const LayerTrapColor& B,
                 PairWork& w, TrapDecision& result) {
    // 4.
    result.blackTrap = w.kindA == kDarkMark || w.kindB == kDarkMark;
    // 5. Of two marks at different inks the lower one yields.
    if (w.markedA >= 0 && w.markedB >= 0 && w.markedA != w.markedB) {
        if (w.markedA < w.markedB)
            w.markedA = -1;
        else
            w.markedB = -1;
    }
    // 6.
    dropHiddenOpaqueMark(w.markedA, w.kindA, w.densB, w.n);
    dropHiddenOpaqueMark(w.markedB, w.kindB, w.densA, w.n);
    w.opaqueA = w.markedA >= 0 && w.kindA == kOpaqueMark;
    w.opaqueB = w.markedB >= 0 && w.kindB == kOpaqueMark;

    // 7.
    if (w.markedA >= 0 && w.markedB >= 0)
        return false;
    const int32_t imageToObject = table.ImageToObject;
    if ((imageToObject & 3) != 3) {
        if (w.imageA) {
            if (w.markedB >= 0 ? !(imageToObject & 1) : !((imageToObject & 2) || B.kind != 0))
                return false;
        } else if (w.imageB) {
            if (w.markedA >= 0 ? !(imageToObject & 1) : !((imageToObject & 2) || A.kind != 0))
                return false;
        }
    }
    w.marked = w.markedA >= 0 || w.markedB >= 0;
    return true;
}

// 8. Inks that need a trap, the pair's high, low and step tints, the width scale, the veto of
// an opaque-ignore ink and the common density. The scratch arrays and the table's per-ink
// values through local pointers: a store to one of them would have the members read again at
// each ink.
bool findNeededInks(const TrapColor& table, const NeedRules& rules, const PairWork& w,
                    TrapDecision& result) {
    const int32_t n = w.n;
    const int16_t* const wA = w.wA;
    const int16_t* const wB = w.wB;
    const double* const densA = w.densA;
    const double* const densB = w.densB;
    int16_t* const highs = w.highs;
    int16_t* const lows = w.lows;
    int16_t* const steps = w.steps;
    uint8_t* const needs = w.needs;
    const TrapInk* const inks = rules.inks;
    const double* const slStep = rules.slStep;
    const double* const slRatio = rules.slRatio;
    const uint8_t* const needable = rules.needable;
    const double* const TWS = rules.TWS;
    const bool marked = w.marked;
    double common = 0;
    int16_t bestHigh = -1;
    bool anyNeeded = false, veto = false, vetoSeen = false;
    // The table's limits as locals: the loop's stores would have them read again each ink.
    const double stepAbsolute = (table.StepLimitAbsolute + 0.005) * 10000;
    const double vetoTint = (table.OpaqueColorLimit - 0.01) * 10000;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t hi = std::max(wA[i], wB[i]);
        const int16_t lo = std::min(wA[i], wB[i]);
        highs[i] = hi;
        lows[i] = lo;
        steps[i] = int16_t(hi - lo);
        common += wA[i] < wB[i] ? densA[i] : densB[i];
        if (hi >= 0 && hi >= bestHigh) {
            bestHigh = hi;
            result.widthScale = float(TWS[i]);
        }
        const int32_t type = inks[i].type;
        const int32_t step = hi - lo;
        bool need = false;
        if (needable[i] && wA[i] != -1)
            need = ((step > stepAbsolute || step > slStep[i]) && hi > slRatio[i] * lo) ||
                   (marked && wB[i] == -1);
        needs[i] = need;
        anyNeeded = anyNeeded || need;
        if (!vetoSeen && type == TRAP_INK_OPAQUE_IGNORE && hi >= vetoTint) {
            vetoSeen = true;
            veto = anyInk(wA[i] < wB[i] ? wA : wB, n);
        }
    }
    return anyNeeded && !veto && (marked || common < table.MaxCommonDensity);
}

bool eitherInks(const PairWork& w, int32_t i) {
    return w.wA[i] > 0 || w.wB[i] > 0;
}

// 9.6 Redundancy: the trap's needed inks repeat the working tints of the side it lies on.
bool isRedundant(const TrapColor& table, const PairWork& w, int32_t direction) {
    const bool both = direction == 2 || (table.ImagePlacement != 2 && (w.imageA || w.imageB));
    const bool checkA = both || direction == 0;
    const bool checkB = both || direction == 1;
    bool allA = true, allB = true;
    for (int32_t i = 0; i < w.n; ++i) {
        if (!w.needs[i] || w.a[i] < 0)
            continue;
        allA = allA && w.t[i] == w.wA[i];
        allB = allB && w.t[i] == w.wB[i];
    }
    return (checkA && allA) || (checkB && allB);
}

// 9.2 A marked: the trap lies on A's side with A's marked inks.
void tintsOfMarkedA(const TrapColor& table, PairWork& w, int32_t mode) {
    int16_t* const t = w.t;
    uint8_t* const needs = w.needs;
    for (int32_t i = 0; i < w.n; ++i) {
        if (w.mA[i] != kNoMark || (table.isTransparentInk(i) && eitherInks(w, i))) {
            t[i] = w.wA[i];
            if (w.mA[i] != kNoMark && w.wA[i] > w.wB[i])
                needs[i] = 1;
        } else {
            t[i] = w.opaqueA && i > w.markedA ? w.highs[i] : w.wB[i];
        }
        if (!needs[i] && t[i] <= 500 && mode != 1)
            t[i] = -1;
    }
}

// 9.3 B marked: the trap lies on B's side with B's marked inks.
void tintsOfMarkedB(const TrapColor& table, PairWork& w, bool changedInksOnly) {
    int16_t* const t = w.t;
    uint8_t* const needs = w.needs;
    for (int32_t i = 0; i < w.n; ++i) {
        if (w.mB[i] != kNoMark || (changedInksOnly && w.wB[i] == -1) ||
            (table.isTransparentInk(i) && eitherInks(w, i))) {
            t[i] = w.wB[i];
            if (w.mB[i] != kNoMark && w.wB[i] > w.wA[i])
                needs[i] = 1;
        } else {
            t[i] = w.opaqueB && i > w.markedB ? w.highs[i] : w.wA[i];
        }
        if (!needs[i] && t[i] <= 500)
            t[i] = -1;
    }
}

// 9.4 Rich black against (almost) no ink: the light colour gets full black. sA and sB are the
// colours' density sums. True when the rule made the trap.
bool takeRichBlack(const TrapColor& table, const PairWork& w, const LayerTrapColor& A, double sA,
                   double sB, TrapDecision& result) {
    const double blackDensity = table.BlackDensityLimit;
    const bool darkA = sA >= blackDensity && A.kind == 0;
    const bool darkB = sB >= blackDensity;
    if (darkA == darkB || table.Keepaway || !((darkA ? sB : sA) <= 0.01))
        return false;
    const int16_t* dark = darkA ? w.wA : w.wB;
    const int32_t c = table.indexOf("Cyan"), m = table.indexOf("Magenta"),
                  k = table.indexOf("Black");
    if (!(c >= 0 && m >= 0 && k >= 0 && dark[c] >= 8000 && dark[m] >= 8000 && dark[k] >= 8000))
        return false;
    result.mode = 1;
    result.blackTrap = true;
    result.direction = darkA ? 0 : 1;
    const int16_t* light = darkA ? w.b : w.a;
    std::copy(light, light + w.n, w.t);
    w.t[k] = 10000;
    return true;
}

// 9.5 Without a marked ink: the direction by images or by the density sums, the high (low with
// keep-away) tints, spread white; then the redundancy check and 9.7, the reduction by scale.
// False when the trap is redundant.
bool tintsByDensity(const TrapColor& table, PairWork& w, double sA, double sB, int32_t scaling,
                    const double* TCS, TrapDecision& result) {
    const int32_t n = w.n;
    int16_t* const t = w.t;
    const uint8_t* const needs = w.needs;
    const bool keepaway = table.Keepaway;
    const int32_t placement = table.ImagePlacement;
    if ((w.imageA || w.imageB) && placement != 2) {
        if (placement == 0)
            result.direction = 2;
        else
            result.direction =
                (w.imageA && placement == 1) || (!w.imageA && placement != 1) ? 0 : 1;
    } else if (sA == sB) {
        result.direction = 2;
    } else if (sA > sB) {
        result.direction = sB >= table.SlidingLimit * sA - 0.005 ? 2 : keepaway ? 1 : 0;
    } else {
        result.direction = sA >= table.SlidingLimit * sB - 0.005 ? 2 : keepaway ? 0 : 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (table.isTransparentInk(i) && eitherInks(w, i))
            t[i] = result.direction == 1 ? w.wB[i] : w.wA[i];
        else
            t[i] = keepaway ? w.lows[i] : w.highs[i];
        if (!needs[i] && t[i] <= 500 && !keepaway && (result.direction == 1 || result.mode != 1))
            t[i] = -1;
    }
    const bool spreadWhite = table.SpreadWhite && sA <= 0.01;
    if (spreadWhite) {
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
            if (!table.isTransparentInk(i) && needs[i] && t[i] > 0 &&
                (best < 0 || w.densB[i] > w.densB[best]))
                best = i;
        for (int32_t i = 0; i < n; ++i)
            if (i != best && !table.isTransparentInk(i) && needs[i] && t[i] > 0)
                t[i] = w.wA[i];
    }
    if (isRedundant(table, w, result.direction))
        return false;
    if (result.mode != 0 && !keepaway && !spreadWhite) {
        for (int32_t i = 0; i < n; ++i) {
            if (!needs[i])
                continue;
            bool reduce = scaling == 2;
            if (scaling == 1)
                reduce = result.direction == 2 || (result.direction == 1 && t[i] == w.wA[i]) ||
                         (result.direction == 0 && t[i] == w.wB[i]);
            if (reduce)
                t[i] = int16_t(t[i] - std::trunc((1 - TCS[i]) * w.steps[i] + 0.5));
        }
    }
    return true;
}

// 10. Finishing by mode: selection codes, the flat colour or blend positions. True when an ink
// keeps a tint.
bool finishByMode(const TrapColor& table, const PairWork& w, TrapDecision& result,
                  bool changedInksOnly) {
    const int32_t n = w.n;
    int16_t* const t = w.t;
    const int16_t* const a = w.a;
    const int16_t* const b = w.b;
    const uint8_t* const needs = w.needs;
    switch (result.mode) {
    case 0:
        for (int32_t i = 0; i < n; ++i) {
            if (needs[i]) {
                t[i] = t[i] == w.wA[i] ? 10000 : changedInksOnly ? -1 : 0;
            } else if (a[i] < 0 || t[i] == -1) {
                t[i] = -1;
            } else if (result.blackTrap) {
                t[i] = 10001;
            } else if (changedInksOnly && result.direction == 1) {
                t[i] = -1;
            } else if (w.imageA && w.imageB) {
                t[i] = 10001;
            } else if (w.imageA) {
                t[i] = 0;
            } else if (w.imageB) {
                t[i] = 10000;
            } else {
                t[i] = 10001;
            }
        }
        break;
    case 1:
        if (table.Keepaway)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            if (t[i] == -1)
                continue;
            if (!needs[i])
                t[i] = changedInksOnly ? -1 : result.direction == 1 ? b[i] : a[i];
            else if (changedInksOnly && t[i] == b[i])
                t[i] = -1;
        }
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i) {
            if (!needs[i] && t[i] != -1) {
                if (changedInksOnly)
                    t[i] = -1;
                else if (a[i] >= 0 && b[i] >= 0)
                    t[i] = a[i] >= b[i] ? 10000 : 0;
                else if (a[i] >= 0)
                    t[i] = 10000;
                else
                    t[i] = -1;
                continue;
            }
            if (changedInksOnly && t[i] == b[i] && result.direction == 1) {
                t[i] = -1;
                continue;
            }
            if (t[i] >= 0) {
                const int32_t d = w.wA[i] - w.wB[i];
                const double x =
                    d == 0 ? 10000 : std::trunc((t[i] - w.wB[i]) * 10000.0 / d + 0.5);
                t[i] = int16_t(std::clamp(x, 0.0, 10000.0));
            }
        }
        break;
    default:
        return false;
    }
    for (int32_t i = 0; i < n; ++i)
        if (t[i] != -1)
            return true;
    return false;
}

} // namespace

bool TrapColor::decideWith(const SideView& sa, const SideView& sb, const LayerTrapColor& A,
                           const LayerTrapColor& B, TrapDecision& result, bool flatNeighbour,
                           bool changedInksOnly) {
    // Both callers have seen that A and B hold a tint for each of the table's inks.
    const int32_t n = count_;
    if (!passesPairCheck(*this, A, B, n))
        return false;

    // 2. and 3. Each colour's own working tints, densities and marked inks (opaque or dark, the
    // highest index first) are worked out on their own (sa, sb), A's held across a layer's
    // neighbours, B's kept in their records; where A leaves an ink alone it shows B's.
    PairWork w{.n = n,
               .a = A.tints.data(),
               .b = B.tints.data(),
               .imageA = A.kind == 1,
               .imageB = B.kind == 1,
               .wA = sa.w,
               .wB = sb.w,
               .densA = sa.dens,
               .densB = sb.dens,
               .mA = sa.mark,
               .mB = sb.mark,
               .markedA = sa.marked,
               .markedB = sb.marked,
               .kindA = sa.kind,
               .kindB = sb.kind,
               .highs = worked_.high.data(),
               .lows = worked_.low.data(),
               .steps = worked_.step.data(),
               .needs = worked_.need.data()};
    if (sa.unset)
        showThrough(w, worked_.workA.data(), worked_.densA.data(), worked_.markA.data());
    if (!settleMarks(*this, A, B, w, result))
        return false;
    const NeedRules rules{inks_.data(), worked_.slStep.data(), worked_.slRatio.data(),
                          worked_.needable.data(), TWS_.data()};
    if (!findNeededInks(*this, rules, w, result))
        return false;

    // 9. Trap tints and direction.
    result.tints.resize(size_t(n));
    w.t = result.tints.data();
    std::fill_n(w.t, n, int16_t(-1));
    result.mode = A.kind == 0 && B.kind == 0                                   ? 1
                  : !w.marked && !Keepaway && flatNeighbour && worked_.scaling != 0 ? 2
                                                                               : 0;
    if (w.markedA >= 0 && !Keepaway) {
        result.direction = 0;
        tintsOfMarkedA(*this, w, result.mode);
        if (!changedInksOnly && isRedundant(*this, w, result.direction))
            return false;
    } else if (w.markedB >= 0 && !Keepaway) {
        result.direction = 1;
        tintsOfMarkedB(*this, w, changedInksOnly);
        if (!changedInksOnly && isRedundant(*this, w, result.direction))
            return false;
    } else {
        double sA = 0, sB = 0;
        for (int32_t i = 0; i < n; ++i) {
            sA += w.densA[i];
            sB += w.densB[i];
        }
        if (!takeRichBlack(*this, w, A, sA, sB, result) &&
            !tintsByDensity(*this, w, sA, sB, worked_.scaling, TCS_.data(), result))
            return false;
    }
    return finishByMode(*this, w, result, changedInksOnly);
}

bool TrapColor::moveTrapToNeighbour(const LayerTrapColor& b, TrapDecision& result) const {
    if (result.direction != 0)
        return false;
    result.direction = 1;
    if (result.mode != 1)
        return true; // selection codes and blend positions do not depend on the side
    const size_t n = std::min({result.tints.size(), b.tints.size(), worked_.need.size()});
    for (size_t i = 0; i < n; ++i)
        if (result.tints[i] != -1 && !worked_.need[i])
            result.tints[i] = b.tints[i] < 0 ? int16_t(-1) : b.tints[i];
    return true;
}
