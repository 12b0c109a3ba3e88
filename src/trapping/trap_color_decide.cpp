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
    DensityMemo& m = densityMemo_[(h ^ (h >> 16)) & (densityMemo_.size() - 1)];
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
    if (slStep_.size() != n) {
        slStep_.resize(n);
        slRatio_.resize(n);
        needable_.resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
        slStep_[i] = (SL_[i] + 0.005) * 10000;
        slRatio_[i] = SL_[i] + 1.005;
        const int32_t type = inks_[i].type;
        needable_[i] = type != TRAP_INK_TRANSPARENT && type != TRAP_INK_OPAQUE_IGNORE;
    }
    scaling_ = scalingMode();
}

void TrapColor::holdSide(const LayerTrapColor& c) {
    // A new stamp for the kept sides whenever what they depend on in the table has changed
    // (unique over all tables of the run, so that no side kept for another table is taken).
    static std::atomic<uint64_t> stamps{0};
    std::vector<double>& r = sideRules_;
    const size_t size = 5 + 3 * size_t(count_);
    bool same = sideStamp_ != 0 && r.size() == size && r[0] == count_ &&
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
        sideStamp_ = ++stamps;
    }
    prepareRules();
    if (count_ > 0 && int32_t(c.tints.size()) >= count_)
        prepareSide(c.tints.data(), held_);
}

bool TrapColor::decideTrap(const LayerTrapColor& A, const LayerTrapColor& B, TrapDecision& result,
                           bool flatNeighbour, bool changedInksOnly) {
    const int32_t n = count_;
    if (n <= 0 || int32_t(A.tints.size()) < n || int32_t(B.tints.size()) < n)
        return false;
    prepareRules();
    prepareSide(A.tints.data(), sideA_);
    prepareSide(B.tints.data(), sideB_);
    return decideWith(viewOf(sideA_), viewOf(sideB_), A, B, result, flatNeighbour, changedInksOnly);
}

bool TrapColor::decideTrapHeld(const LayerTrapColor& A, const LayerTrapColor& B, KeptSide* kept,
                               TrapDecision& result, bool flatNeighbour, bool changedInksOnly) {
    const int32_t n = count_;
    if (n <= 0 || int32_t(A.tints.size()) < n || int32_t(B.tints.size()) < n)
        return false;
    const int16_t* b = B.tints.data();
    SideView sb;
    if (kept && n <= kKeptInks && sideStamp_ != 0) {
        if (kept->stamp != sideStamp_ || !std::equal(b, b + n, kept->from)) {
            prepareSide(b, kept->w, kept->dens, kept->mark, kept->marked, kept->kind, kept->unset);
            std::copy(b, b + n, kept->from);
            kept->stamp = sideStamp_;
        }
        sb = {kept->w, kept->dens, kept->mark, kept->marked, kept->kind, kept->unset};
    } else {
        prepareSide(b, sideB_);
        sb = viewOf(sideB_);
    }
    return decideWith(viewOf(held_), sb, A, B, result, flatNeighbour, changedInksOnly);
}

bool TrapColor::decideWith(const SideView& sa, const SideView& sb, const LayerTrapColor& A,
                           const LayerTrapColor& B, TrapDecision& result, bool flatNeighbour,
                           bool changedInksOnly) {
    // Both callers have seen that A and B hold a tint for each of the table's inks.
    const int32_t n = count_;
    const int16_t* a = A.tints.data();
    const int16_t* b = B.tints.data();
    const bool imageA = A.kind == 1, imageB = B.kind == 1;

    // 1. Pairs that are never trapped.
    if (A.kind == 3 || B.kind == 3 || A.inkClass == 1 || B.inkClass == 1 ||
        MaxCommonDensity <= 0.002)
        return false;
    if (ImageToObject == 0 && (imageA || imageB))
        return false;
    if (imageA && imageB && !(ImageToObject & 8))
        return false;
    if ((imageA && B.kind == 2) || (imageB && A.kind == 2))
        if (!(ImageToObject & 4))
            return false;
    if ((imageA && B.kind == 0) || (imageB && A.kind == 0))
        if (!(ImageToObject & 3))
            return false;
    if (A.kind == 2 && B.kind == 2) {
        bool allPass = true;
        for (int32_t i = 0; i < n && allPass; ++i)
            allPass = (a[i] > 0 && b[i] > 0) || (a[i] <= 1000 && b[i] <= 1000);
        if (allPass)
            return false;
    }
    auto anyInk = [n](const int16_t* t) {
        for (int32_t i = 0; i < n; ++i)
            if (t[i] > 0)
                return true;
        return false;
    };
    if ((A.inkClass == 2 && anyInk(b)) || (B.inkClass == 2 && anyInk(a)))
        return false;

    // 2. Working tints: an ink A leaves alone shows B's. Each colour's own working tints,
    // densities and marked inks (3., opaque or dark, the highest index first) are worked out
    // on their own (sa, sb), A's held across a layer's neighbours, B's kept in their records.
    const int16_t* wB = sb.w;
    const double* densB = sb.dens;
    const uint8_t* mB = sb.mark;
    int32_t markedB = sb.marked;
    const uint8_t kindB = sb.kind;
    const int16_t* wA = sa.w;
    const double* densA = sa.dens;
    const uint8_t* mA = sa.mark;
    int32_t markedA = sa.marked;
    uint8_t kindA = sa.kind;
    if (sa.unset) {
        int16_t* w = workA_.data();
        double* dens = densA_.data();
        uint8_t* marks = markA_.data();
        markedA = -1;
        kindA = kNoMark;
        for (int32_t i = n - 1; i >= 0; --i) {
            const bool shows = sa.w[i] == -1;
            w[i] = shows ? wB[i] : sa.w[i];
            dens[i] = shows ? densB[i] : sa.dens[i];
            marks[i] = shows ? mB[i] : sa.mark[i];
            if (marks[i] != kNoMark && markedA < 0) {
                markedA = i;
                kindA = marks[i];
            }
        }
        wA = w;
        densA = dens;
        mA = marks;
    }
    // 4.
    result.blackTrap = kindA == kDarkMark || kindB == kDarkMark;
    // 5. Of two marks at different inks the lower one yields.
    if (markedA >= 0 && markedB >= 0 && markedA != markedB) {
        if (markedA < markedB)
            markedA = -1;
        else
            markedB = -1;
    }
    // 6. An opaque ink hides nothing that the other colour prints after it.
    auto opaqueCheck = [&](int32_t& marked, uint8_t kind, const double* otherDens) {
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
    };
    opaqueCheck(markedA, kindA, densB);
    opaqueCheck(markedB, kindB, densA);
    const bool opaqueA = markedA >= 0 && kindA == kOpaqueMark;
    const bool opaqueB = markedB >= 0 && kindB == kOpaqueMark;

    // 7.
    if (markedA >= 0 && markedB >= 0)
        return false;
    if ((ImageToObject & 3) != 3) {
        if (imageA) {
            if (markedB >= 0 ? !(ImageToObject & 1) : !((ImageToObject & 2) || B.kind != 0))
                return false;
        } else if (imageB) {
            if (markedA >= 0 ? !(ImageToObject & 1) : !((ImageToObject & 2) || A.kind != 0))
                return false;
        }
    }

    // 8. Inks that need a trap. The scratch arrays and the table's per-ink values through
    // local pointers: a store to one of them would have the members read again at each ink.
    int16_t* const highs = high_.data();
    int16_t* const lows = low_.data();
    int16_t* const steps = step_.data();
    uint8_t* const needs = need_.data();
    const TrapInk* const inks = inks_.data();
    const double* const slStep = slStep_.data();
    const double* const slRatio = slRatio_.data();
    const uint8_t* const needable = needable_.data();
    const double* const TWS = TWS_.data();
    const double* const TCS = TCS_.data();
    const bool marked = markedA >= 0 || markedB >= 0;
    double common = 0;
    int16_t bestHigh = -1;
    bool anyNeeded = false, veto = false, vetoSeen = false;
    // The table's limits as locals: the loop's stores would have them read again each ink.
    const double stepAbsolute = (StepLimitAbsolute + 0.005) * 10000;
    const double vetoTint = (OpaqueColorLimit - 0.01) * 10000;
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
            veto = anyInk(wA[i] < wB[i] ? wA : wB);
        }
    }
    if (!anyNeeded || veto || !(marked || common < MaxCommonDensity))
        return false;

    // 9. Trap tints and direction.
    result.tints.resize(size_t(n));
    int16_t* t = result.tints.data();
    std::fill_n(t, n, int16_t(-1));
    result.mode = A.kind == 0 && B.kind == 0                               ? 1
                  : !marked && !Keepaway && flatNeighbour && scaling_ != 0 ? 2
                                                                           : 0;
    auto either = [&](int32_t i) { return wA[i] > 0 || wB[i] > 0; };
    auto redundant = [&]() {
        const bool both = result.direction == 2 || (ImagePlacement != 2 && (imageA || imageB));
        const bool checkA = both || result.direction == 0;
        const bool checkB = both || result.direction == 1;
        bool allA = true, allB = true;
        for (int32_t i = 0; i < n; ++i) {
            if (!needs[i] || a[i] < 0)
                continue;
            allA = allA && t[i] == wA[i];
            allB = allB && t[i] == wB[i];
        }
        return (checkA && allA) || (checkB && allB);
    };
    bool richBlack = false;
    if (markedA >= 0 && !Keepaway) {
        result.direction = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (mA[i] != kNoMark || (isTransparentInk(i) && either(i))) {
                t[i] = wA[i];
                if (mA[i] != kNoMark && wA[i] > wB[i])
                    needs[i] = 1;
            } else {
                t[i] = opaqueA && i > markedA ? highs[i] : wB[i];
            }
            if (!needs[i] && t[i] <= 500 && result.mode != 1)
                t[i] = -1;
        }
        if (!changedInksOnly && redundant())
            return false;
    } else if (markedB >= 0 && !Keepaway) {
        result.direction = 1;
        for (int32_t i = 0; i < n; ++i) {
            if (mB[i] != kNoMark || (changedInksOnly && wB[i] == -1) ||
                (isTransparentInk(i) && either(i))) {
                t[i] = wB[i];
                if (mB[i] != kNoMark && wB[i] > wA[i])
                    needs[i] = 1;
            } else {
                t[i] = opaqueB && i > markedB ? highs[i] : wA[i];
            }
            if (!needs[i] && t[i] <= 500)
                t[i] = -1;
        }
        if (!changedInksOnly && redundant())
            return false;
    } else {
        double sA = 0, sB = 0;
        for (int32_t i = 0; i < n; ++i) {
            sA += densA[i];
            sB += densB[i];
        }
        // Rich black against (almost) no ink: the light colour gets full black.
        const bool darkA = sA >= BlackDensityLimit && A.kind == 0;
        const bool darkB = sB >= BlackDensityLimit;
        if (darkA != darkB && !Keepaway && (darkA ? sB : sA) <= 0.01) {
            const int16_t* dark = darkA ? wA : wB;
            const int32_t c = indexOf("Cyan"), m = indexOf("Magenta"), k = indexOf("Black");
            if (c >= 0 && m >= 0 && k >= 0 && dark[c] >= 8000 && dark[m] >= 8000 &&
                dark[k] >= 8000) {
                result.mode = 1;
                result.blackTrap = true;
                result.direction = darkA ? 0 : 1;
                const int16_t* light = darkA ? b : a;
                std::copy(light, light + n, t);
                t[k] = 10000;
                richBlack = true;
            }
        }
        if (!richBlack) {
            if ((imageA || imageB) && ImagePlacement != 2) {
                if (ImagePlacement == 0)
                    result.direction = 2;
                else
                    result.direction = (imageA && ImagePlacement == 1) ||
                                               (!imageA && ImagePlacement != 1)
                                           ? 0
                                           : 1;
            } else if (sA == sB) {
                result.direction = 2;
            } else if (sA > sB) {
                result.direction = sB >= SlidingLimit * sA - 0.005 ? 2 : Keepaway ? 1 : 0;
            } else {
                result.direction = sA >= SlidingLimit * sB - 0.005 ? 2 : Keepaway ? 0 : 1;
            }
            for (int32_t i = 0; i < n; ++i) {
                if (isTransparentInk(i) && either(i))
                    t[i] = result.direction == 1 ? wB[i] : wA[i];
                else
                    t[i] = Keepaway ? lows[i] : highs[i];
                if (!needs[i] && t[i] <= 500 && !Keepaway &&
                    (result.direction == 1 || result.mode != 1))
                    t[i] = -1;
            }
            const bool spreadWhite = SpreadWhite && sA <= 0.01;
            if (spreadWhite) {
                int32_t best = -1;
                for (int32_t i = 0; i < n; ++i)
                    if (!isTransparentInk(i) && needs[i] && t[i] > 0 &&
                        (best < 0 || densB[i] > densB[best]))
                        best = i;
                for (int32_t i = 0; i < n; ++i)
                    if (i != best && !isTransparentInk(i) && needs[i] && t[i] > 0)
                        t[i] = wA[i];
            }
            if (redundant())
                return false;
            if (result.mode != 0 && !Keepaway && !spreadWhite) {
                const int32_t scaling = scaling_;
                for (int32_t i = 0; i < n; ++i) {
                    if (!needs[i])
                        continue;
                    bool reduce = scaling == 2;
                    if (scaling == 1)
                        reduce = result.direction == 2 ||
                                 (result.direction == 1 && t[i] == wA[i]) ||
                                 (result.direction == 0 && t[i] == wB[i]);
                    if (reduce)
                        t[i] = int16_t(t[i] - std::trunc((1 - TCS[i]) * steps[i] + 0.5));
                }
            }
        }
    }

    // 10. Finishing by mode.
    switch (result.mode) {
    case 0:
        for (int32_t i = 0; i < n; ++i) {
            if (needs[i]) {
                t[i] = t[i] == wA[i] ? 10000 : changedInksOnly ? -1 : 0;
            } else if (a[i] < 0 || t[i] == -1) {
                t[i] = -1;
            } else if (result.blackTrap) {
                t[i] = 10001;
            } else if (changedInksOnly && result.direction == 1) {
                t[i] = -1;
            } else if (imageA && imageB) {
                t[i] = 10001;
            } else if (imageA) {
                t[i] = 0;
            } else if (imageB) {
                t[i] = 10000;
            } else {
                t[i] = 10001;
            }
        }
        break;
    case 1:
        if (Keepaway)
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
                const int32_t d = wA[i] - wB[i];
                const double x =
                    d == 0 ? 10000 : std::trunc((t[i] - wB[i]) * 10000.0 / d + 0.5);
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

bool TrapColor::moveTrapToNeighbour(const LayerTrapColor& b, TrapDecision& result) const {
    if (result.direction != 0)
        return false;
    result.direction = 1;
    if (result.mode != 1)
        return true; // selection codes and blend positions do not depend on the side
    const size_t n = std::min({result.tints.size(), b.tints.size(), need_.size()});
    for (size_t i = 0; i < n; ++i)
        if (result.tints[i] != -1 && !need_[i])
            result.tints[i] = b.tints[i] < 0 ? int16_t(-1) : b.tints[i];
    return true;
}
