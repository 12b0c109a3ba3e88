/*
 * Finds the tangents at the points of a curve run by solving a spline system over its chords, then
 * turns them so that neighbouring spans suit biarcs better. tangentSpline drives this:
 * splineTangentSolve handles closed and open runs, adjustTangents corrects the tangents, and
 * computeChords restores the chord fields. The records themselves are the working memory, with
 * weight, chord, ux and uy holding intermediate values, so the order of the steps matters. The
 * weights of the two records before the last also carry a corner's tangent from one step to the
 * next.
 */
#include "geometry/tangent_spline.h"

#include <cmath>

#include "geometry/lc_path.h"

namespace {

void setChord(CurveRecord& p, const CurveRecord& q) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    p.chord = d;
    if (d > 0) {
        p.ux = dx / d;
        p.uy = dy / d;
    } else {
        // Coinciding points have no direction; a fixed unit vector avoids a division by zero.
        p.ux = 1;
        p.uy = 0;
    }
}

double chordWeight(double chord) {
    // The weight is the inverse chord, except that very short chords count as 1 and cannot swamp
    // the system: 0.2 gives 5, but 0.05 gives 1.
    return chord > 0.1 ? 1.0 / chord : 1.0;
}

// Normalises in place; a zero vector stays zero.
void normalise(double* x, double* y) {
    const double d = std::sqrt(*x * *x + *y * *y);
    if (d > 0) {
        *x /= d;
        *y /= d;
    }
}

bool isCorner(int32_t kind) {
    return kind == PT_CORNER || kind == PT_MARKED;
}

// One pass of the biarc adjustment over the spans of a run. pos(j) is the j-th point along
// the pass, tan(j) the tangent read there, set(j, ...) where the result goes; cornerEnd(j, ...)
// supplies the stored end tangent of a corner that follows a curve (forward pass only).
template <typename Pos, typename Tan, typename Set, typename CornerEnd>
void biarcPass(int32_t n, Pos pos, Tan tan, Set set, CornerEnd cornerEnd) {
    if (n < 1)
        return;
    double px, py, qx, qy;
    auto chordDir = [&](int32_t j, double* ux, double* uy) {
        pos(j, &px, &py);
        pos(j + 1, &qx, &qy);
        const double dx = qx - px, dy = qy - py;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) {
            *ux = dx / d;
            *uy = dy / d;
        } else {
            *ux = 1;
            *uy = 0;
        }
    };
    double ux, uy, t0x, t0y, ex, ey, wx, wy;
    double ps1 = 0, ps2 = 0, s1 = 0, s2 = 0, c1 = 0, c2 = 0;
    chordDir(0, &ux, &uy);
    tan(0, &t0x, &t0y);
    tan(1, &ex, &ey);
    // v is the verdict on the span before point q and f the one on the span after it; ps1, ps2 and
    // s1, s2 are the matching sines.
    int v = biarcTest(ux, uy, t0x, t0y, ex, ey, &ps1, &ps2, &c1, &c2);
    wx = ex;
    wy = ey;
    for (int32_t q = 1; q < n; ++q) {
        // The tangent at q + 1 is read before anything is written there, because the backward pass
        // stores its results in the same fields it reads.
        if (!cornerEnd(q + 1, &wx, &wy))
            tan(q + 1, &wx, &wy);
        chordDir(q, &ux, &uy);
        int f = biarcTest(ux, uy, ex, ey, wx, wy, &s1, &s2, &c1, &c2);
        if (v != 0) {
            if (f == 0) {
                set(q, ux, uy);
                set(q + 1, ux, uy);
                // The next span must start from the chord direction just stored at q + 1, not from
                // the tangent read earlier.
                wx = ux;
                wy = uy;
            } else if ((v > 0) == (f > 0) && rotateForBiarc(v, ps1, ps2, s1, s2, &ex, &ey)) {
                // Turning the tangent changes this span's sines, which the next step needs as ps1
                // and ps2, and may change its verdict.
                f = biarcTest(ux, uy, ex, ey, wx, wy, &s1, &s2, &c1, &c2);
                set(q, ex, ey);
            }
        }
        ps1 = s1;
        ps2 = s2;
        ex = wx;
        ey = wy;
        v = f;
    }
    set(n, wx, wy);
}

} // namespace

// Tells whether a span bends one way only. s1 and s2 start as the signed sines from the chord to
// the two tangents; equal signs mean an S shape and give 0. Chord (1, 0) with tangents (0.8, 0.6)
// and (0.8, -0.6) gives -1 and both sines 0.6. After a result of 0 the sines may still be signed
// and the cosines unwritten.
int biarcTest(double ux, double uy, double t1x, double t1y, double t2x, double t2y, double* s1,
              double* s2, double* c1, double* c2) {
    *s1 = ux * t1y - uy * t1x;
    *s2 = ux * t2y - uy * t2x;
    int sign;
    if (*s1 > 0) {
        if (*s2 > 0)
            return 0;
        *s2 = -*s2;
        sign = -1;
    } else {
        if (*s2 < 0)
            return 0;
        *s1 = -*s1;
        sign = 1;
    }
    // A tangent within about 0.09 degrees of the chord's line counts as straight.
    if (*s1 < 0.0015 || *s2 < 0.0015)
        return 0;
    *c1 = ux * t1x + uy * t1y;
    *c2 = ux * t2x + uy * t2y;
    // Rejects tangents more than about 84 degrees off the chord, including those that point
    // backwards.
    if (*c1 < 0.1 || *c2 < 0.1)
        return 0;
    return sign;
}

// Turns the tangent shared by two spans that bend the same way, to even out the sines within each:
// p1 and p2 belong to the span before, c1 and c2 to the one after. With sign 1 and sines 0.8, 0.3,
// 0.4 and 0.3, X is 0.07, Y 0.35 and g 0.294; h, about 0.206, exceeds X * f = 0.049, so g becomes
// 0.07.
bool rotateForBiarc(int sign, double p1, double p2, double c1, double c2, double* tx, double* ty) {
    const double f = 0.7 * sign;
    const double X = (c1 - c2) * f;
    const double Y = (p1 - p2) * f;
    double g = 0.7 * (X + Y);
    const double h = g * f;
    if (h >= 0) {
        // Tiny corrections are refused, and the caller then keeps its tangent and verdict.
        if (h < 0.01)
            return false;
        if (h > X * f)
            g = X;
    } else {
        if (h > -0.01)
            return false;
        if (h < Y * f)
            g = Y;
    }
    // g is the sine of the turn and l its cosine, so the tangent keeps its length.
    const double l = std::sqrt(std::fmax(0.0, 1 - g * g));
    const double nx = *tx * l - *ty * g;
    const double ny = *ty * l + *tx * g;
    *tx = nx;
    *ty = ny;
    return true;
}

void computeChords(CurveRecord* rec, int32_t first, int32_t last, int32_t contourFirst,
                   int32_t contourLast) {
    // The chord arriving from before the run is needed too, since splineTangentSolve takes the
    // first tangent from it.
    if (rec[first].kind == PT_CURVE_END && first > contourFirst)
        setChord(rec[first - 1], rec[first]);
    for (int32_t i = first; i < last; ++i)
        setChord(rec[i], rec[i + 1]);
    if (rec[last].kind == PT_CURVE_END) {
        // Testing contourLast first avoids reading a record past the contour. The wrap skips
        // contourFirst, because where the closing record repeats that point the chord to it would
        // have no length.
        if (last == contourLast || rec[last + 1].kind < PT_CORNER)
            setChord(rec[last], rec[contourFirst + 1]);
        else
            setChord(rec[last], rec[last + 1]);
    }
}

int splineTangentSolve(CurveRecord* rec, int32_t first, int32_t last, int32_t contourFirst,
                       int32_t contourLast) {
    if (last <= first)
        return 0;
    CurveRecord& F = rec[first];
    CurveRecord& L = rec[last];
    // The periodic system needs an exact repeat of the first point and a smooth last record; every
    // other run is solved as open.
    if (L.x == F.x && L.y == F.y && L.kind == PT_CURVE) {
        closedSplineTangents(first, last, rec);
        // The periodic solve used the chord fields as scratch.
        computeChords(rec, first, last, contourFirst, contourLast);
    } else {
        computeChords(rec, first, last, contourFirst, contourLast);
        int32_t d;
        if (F.kind == PT_CURVE) {
            // A weight of 0 pins this tangent: the next row takes F.tx as known, and d keeps the
            // back substitution away from it.
            F.weight = 0;
            d = first + 1;
        } else if (F.kind == PT_CURVE_END) {
            F.weight = 0;
            if (first > contourFirst) {
                F.tx = rec[first - 1].ux;
                F.ty = rec[first - 1].uy;
            }
            d = first + 1;
        } else {
            // A free end follows 2 t(0) + t(1) = 3 u(0), hence the weight of one half and the
            // factor 1.5.
            F.weight = 0.5;
            F.tx = 1.5 * F.ux;
            F.ty = 1.5 * F.uy;
            d = first;
        }
        // Forward sweep: after it, t_i = rhs_i - weight_i * t_(i+1).
        int32_t end = last;
        for (int32_t i = first; i <= last - 1; ++i) {
            CurveRecord& p = rec[i];
            if (i > first) {
                const CurveRecord& q = rec[i - 1];
                const double mi = chordWeight(p.chord), mq = chordWeight(q.chord);
                // The row is mq t(i-1) + 2 (mi + mq) t(i) + mi t(i+1) = 3 (mi u(i) + mq u(i-1)),
                // with t(i-1) replaced from the row before. With both chords 10 and a previous
                // weight of 0.5, k is 1 / 0.35 and the new weight about 0.286.
                const double k = 1.0 / (2 * (mi + mq) - q.weight * mq);
                p.weight = mi * k;
                p.tx = (3 * mi * p.ux + 3 * mq * q.ux - q.tx * mq) * k;
                p.ty = (3 * mi * p.uy + 3 * mq * q.uy - q.ty * mq) * k;
            }
            if (i != last - 1)
                continue;
            // The end tangent is known here, namely the chord leaving the record, so it moves to
            // the right-hand side. If i is below d, the start is pinned as well and nothing is
            // left to solve.
            if (L.kind == PT_CURVE_END) {
                L.tx = L.ux;
                L.ty = L.uy;
                if (i >= d) {
                    p.tx -= p.weight * L.tx;
                    p.ty -= p.weight * L.ty;
                }
                end = i;
            } else if (L.kind == PT_CURVE && last != contourLast &&
                       rec[last + 1].kind >= PT_CORNER) {
                // Here the last record keeps the tangent it held before the call, and the solution
                // adapts to it.
                if (i >= d) {
                    p.tx -= p.weight * L.tx;
                    p.ty -= p.weight * L.ty;
                }
                end = i;
            } else {
                // A free end follows t(last-1) + 2 t(last) = 3 u; putting in the swept form of
                // t(last-1) leaves 2 - weight as the divisor.
                const double den = 2 - p.weight;
                L.tx = (3 * p.ux - p.tx) / den;
                L.ty = (3 * p.uy - p.ty) / den;
                end = last;
            }
        }
        // Back substitution.
        if (end >= d) {
            // The equations hold for the raw tangents, so each raw value is saved for the next row
            // before its record is normalised.
            double rawX = rec[end].tx, rawY = rec[end].ty;
            normalise(&rec[end].tx, &rec[end].ty);
            for (int32_t i = end - 1; i >= d; --i) {
                CurveRecord& q = rec[i];
                q.tx -= q.weight * rawX;
                q.ty -= q.weight * rawY;
                rawX = q.tx;
                rawY = q.ty;
                normalise(&q.tx, &q.ty);
            }
        }
    }
    if (isCorner(L.kind) && last - 2 >= first) {
        // The sweep no longer needs these weights, so they hand the corner's tangent to the
        // forward pass of adjustTangents. With fewer than two spans the slots would lie before the
        // run.
        rec[last - 2].weight = L.tx;
        rec[last - 1].weight = L.ty;
    }
    return 0;
}

int tangentSpline(CurveRecord* rec, int32_t first, int32_t last, int32_t contourFirst,
                  int32_t contourLast) {
    if (last <= first)
        return 0;
    splineTangentSolve(rec, first, last, contourFirst, contourLast);
    const CurveRecord& F = rec[first];
    CurveRecord& L = rec[last];
    adjustTangents(rec, first, last);
    // adjustTangents leaves tangents in ux and uy, so the chord directions must be rebuilt.
    computeChords(rec, first, last, contourFirst, contourLast);
    if (isCorner(L.kind) && (last == contourLast || rec[last + 1].kind < PT_CORNER) && L.x == F.x &&
        L.y == F.y) {
        L.tx = rec[contourFirst].tx;
        L.ty = rec[contourFirst].ty;
    }
    return 0;
}

void adjustTangents(CurveRecord* rec, int32_t first, int32_t last) {
    const int32_t n = last - first;
    if (n < 1)
        return;
    for (int32_t i = first; i <= last; ++i) {
        // The forward pass writes only some of the points, so the others need their unadjusted
        // tangent here beforehand.
        rec[i].ux = rec[i].tx;
        rec[i].uy = rec[i].ty;
    }
    // The forward pass walks the points from first, the backward one from last.
    auto pointAt = [&](int32_t i, double* px, double* py) {
        *px = rec[i].x;
        *py = rec[i].y;
    };
    // Both passes read the tangents in place, the backward one after they are reversed.
    auto tangentAt = [&](int32_t j, double* tx, double* ty) {
        *tx = rec[first + j].tx;
        *ty = rec[first + j].ty;
    };
    // Forward pass: results into (ux, uy).
    biarcPass(
        n, [&](int32_t j, double* px, double* py) { pointAt(first + j, px, py); }, tangentAt,
        [&](int32_t j, double vx, double vy) {
            rec[first + j].ux = vx;
            rec[first + j].uy = vy;
        },
        [&](int32_t j, double* wx, double* wy) {
            const int32_t q = first + j;
            if (!isCorner(rec[q].kind) || q - 2 < first)
                return false;
            *wx = rec[q - 2].weight;
            *wy = rec[q - 1].weight;
            return true;
        });
    // Reverse and negate the tangents for the backward pass.
    for (int32_t i = 0; i <= n / 2; ++i) {
        // Stopping at n / 2 exchanges each pair once; going further would undo the reversal.
        CurveRecord& p = rec[first + i];
        CurveRecord& q = rec[last - i];
        if (&p == &q) {
            p.tx = -p.tx;
            p.ty = -p.ty;
        } else {
            const double ax = p.tx, ay = p.ty;
            p.tx = -q.tx;
            p.ty = -q.ty;
            q.tx = -ax;
            q.ty = -ay;
        }
    }
    biarcPass(
        n, [&](int32_t j, double* px, double* py) { pointAt(last - j, px, py); }, tangentAt,
        [&](int32_t j, double vx, double vy) {
            rec[first + j].tx = vx;
            rec[first + j].ty = vy;
        },
        [](int32_t, double*, double*) { return false; });
    for (int32_t i = 0; i <= n; ++i) {
        // The backward result for point i sits at last - i and points the other way, so
        // subtracting it adds the two directions. Results (1, 0) forward and (0, -1) backward give
        // (0.707, 0.707).
        CurveRecord& p = rec[first + i];
        const CurveRecord& q = rec[last - i];
        double dx = p.ux - q.tx, dy = p.uy - q.ty;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) {
            dx /= d;
            dy /= d;
        } else {
            // The two passes cancelled out, so a fixed direction stands in.
            dx = 0;
            dy = 1;
        }
        p.ux = dx;
        p.uy = dy;
    }
    for (int32_t i = first; i <= last; ++i) {
        rec[i].tx = rec[i].ux;
        rec[i].ty = rec[i].uy;
    }
    if (rec[last].kind != PT_CURVE && last - 2 >= first) {
        // Replaces the end tangent kept in these slots with the adjusted one.
        rec[last - 2].weight = rec[last].tx;
        rec[last - 1].weight = rec[last].ty;
    }
}

// Solves the periodic system, where the last record repeats the first and the row of each point
// involves both neighbours around the loop. For a unit square from (0, 0) through (1, 0), (1, 1)
// and (0, 1), the first right-hand side is (3, -3); the neighbouring tangents cancel, leaving
// (0.75, -0.75), or (0.707, -0.707) at unit length.
void closedSplineTangents(int32_t first, int32_t last, CurveRecord* rec) {
    const int32_t n = last - first; // unknowns: the tangents of records first..last-1
    if (n < 1)
        return;
    CurveRecord* p = rec + first;
    for (int32_t k = 0; k < n; ++k)
        setChord(p[k], p[k + 1]);
    if (n < 2) {
        p[0].tx = p[n].tx = 1;
        p[0].ty = p[n].ty = 0;
        return;
    }
    // Right-hand sides 3 (w(k-1) u(k-1) + w(k) u(k)) into the tangent fields, the weights into
    // the chord fields; the chord directions are free afterwards.
    const double wLast = chordWeight(p[n - 1].chord);
    double prevW = wLast, prevUx = p[n - 1].ux, prevUy = p[n - 1].uy;
    for (int32_t k = 0; k < n; ++k) {
        const double w = chordWeight(p[k].chord);
        const double ux = p[k].ux, uy = p[k].uy;
        p[k].tx = 3 * (prevW * prevUx + w * ux);
        p[k].ty = 3 * (prevW * prevUy + w * uy);
        p[k].chord = w;
        prevW = w;
        prevUx = ux;
        prevUy = uy;
    }
    // Wrapping the index lets row 0 find the weight of the closing span at -1.
    auto wt = [&](int32_t k) { return p[(k + n) % n].chord; };
    // Forward elimination of rows 0..n-2 carrying the column of the last tangent:
    // T_k + g_k T_(k+1) + h_k T_(n-1) = z_k, with g in weight, h in ux, z in the tangent.
    for (int32_t k = 0; k <= n - 2; ++k) {
        const double a = wt(k - 1), b = 2 * (wt(k - 1) + wt(k)), c = wt(k);
        if (k == 0) {
            p[0].weight = c / b;
            p[0].ux = a / b;
            p[0].tx /= b;
            p[0].ty /= b;
        } else {
            // Putting the previous row into this one changes the diagonal and passes on the column
            // of the last tangent, which changes sign each time.
            const double den = b - a * p[k - 1].weight;
            p[k].weight = c / den;
            p[k].ux = -a * p[k - 1].ux / den;
            p[k].tx = (p[k].tx - a * p[k - 1].tx) / den;
            p[k].ty = (p[k].ty - a * p[k - 1].ty) / den;
        }
    }
    // The last unknown of the elimination multiplies T_(n-1) twice.
    p[n - 2].ux += p[n - 2].weight;
    // Its share has just moved into ux; leaving it here would count it twice.
    p[n - 2].weight = 0;
    // Back substitution as T_k = P_k + Q_k T_(n-1): P in the tangent, Q in uy.
    p[n - 2].uy = -p[n - 2].ux;
    // Runs downwards because each row needs the finished P and Q of the row after it.
    for (int32_t k = n - 3; k >= 0; --k) {
        p[k].tx -= p[k].weight * p[k + 1].tx;
        p[k].ty -= p[k].weight * p[k + 1].ty;
        p[k].uy = -p[k].weight * p[k + 1].uy - p[k].ux;
    }
    const double a = wt(n - 2), b = 2 * (wt(n - 2) + wt(n - 1)), c = wt(n - 1);
    // The last row refers to both T_(n-2) and T_0; with their P and Q forms put in, only T_(n-1)
    // remains unknown.
    const double den = b + a * p[n - 2].uy + c * p[0].uy;
    double lx = p[n - 1].tx - a * p[n - 2].tx - c * p[0].tx;
    double ly = p[n - 1].ty - a * p[n - 2].ty - c * p[0].ty;
    if (den != 0) {
        lx /= den;
        ly /= den;
    }
    // lx and ly stay unnormalised until every other tangent has been formed from them.
    for (int32_t k = 0; k <= n - 2; ++k) {
        p[k].tx += p[k].uy * lx;
        p[k].ty += p[k].uy * ly;
        normalise(&p[k].tx, &p[k].ty);
    }
    p[n - 1].tx = lx;
    p[n - 1].ty = ly;
    normalise(&p[n - 1].tx, &p[n - 1].ty);
    // The closing record is the same point as the first and was no unknown, so it takes the
    // finished tangent.
    p[n].tx = p[0].tx;
    p[n].ty = p[0].ty;
}
