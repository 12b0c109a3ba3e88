#include "geometry/offset_work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/lc_path.h"

namespace {

bool near10(const LC_Path& w, int32_t i, int32_t j) {
    return std::llabs(int64_t(w.x[i]) - w.x[j]) <= 10 && std::llabs(int64_t(w.y[i]) - w.y[j]) <= 10;
}

// Height of Q over the longest side of the triangle L, Q, N: how thick the sliver is that
// cutting Q off the way L -> Q -> N takes away.
double sliverHeight(const LC_Path& w, int32_t l, int32_t q, int32_t n) {
    const double ax = double(w.x[q]) - w.x[l], ay = double(w.y[q]) - w.y[l];
    const double bx = double(w.x[n]) - w.x[l], by = double(w.y[n]) - w.y[l];
    const double cx = double(w.x[n]) - w.x[q], cy = double(w.y[n]) - w.y[q];
    const double longest =
        std::sqrt(std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy}));
    return longest > 1e-9 ? std::fabs(ax * by - ay * bx) / longest : 0.0;
}

} // namespace

double offsetSliverWidth(const LC_Path& w, int32_t i) {
    const int32_t N = w._number;
    if (N < 3 || i < 0 || i >= N)
        return 0;
    const bool closed = w.isClosed();
    const bool bezier = w.isBezierPath();
    auto prevIdx = [&](int32_t j) { return j > 0 ? j - 1 : (closed ? N - 2 : -1); };
    auto nextIdx = [&](int32_t j) { return j < N - 1 ? j + 1 : (closed ? 1 : -1); };
    auto control = [&](int32_t j) { return bezier && w.kindAt(j) == PT_CURVE; };
    int32_t v = i;
    while (bezier && v > 0 && control(v))
        --v;
    if (closed && v == N - 1)
        v = 0;
    auto prevAnchor = [&](int32_t j) {
        int32_t k = prevIdx(j);
        for (int32_t guard = 0; k >= 0 && control(k) && guard < N; ++guard)
            k = prevIdx(k);
        return k;
    };
    auto nextAnchor = [&](int32_t j) {
        int32_t k = nextIdx(j);
        for (int32_t guard = 0; k >= 0 && control(k) && guard < N; ++guard)
            k = nextIdx(k);
        return k;
    };
    int32_t l = prevAnchor(v), n = nextAnchor(v);
    if (l < 0 || n < 0)
        return 0;
    // The removal looks past neighbours lying on the vertex; so does the measure.
    for (int32_t guard = 0; guard < N && near10(w, v, l); ++guard) {
        const int32_t k = prevAnchor(l);
        if (k < 0 || k == v || k == n)
            break;
        l = k;
    }
    for (int32_t guard = 0; closed && guard < N && near10(w, v, n); ++guard) {
        const int32_t k = nextAnchor(n);
        if (k < 0 || k == v || k == l)
            break;
        n = k;
    }
    double width = 0;
    int32_t q = nextIdx(l);
    for (int32_t guard = 0; q >= 0 && q != n && guard < N; ++guard) {
        width = std::max(width, sliverHeight(w, l, q, n));
        q = nextIdx(q);
    }
    return width;
}

bool tidyOffsetAt(LC_Path* w, int32_t i, int32_t tol, bool anisotropic) {
    if (anisotropic && offsetSliverWidth(*w, i) > kOffsetSliverWidth)
        return false;
    return w->simplifyAt(i, tol, nullptr, false);
}

void tidyOffsetTail(LC_Path* w, int32_t tol, bool anisotropic) {
    while (w->_number > 2 && tidyOffsetAt(w, w->_number - 2, tol, anisotropic)) {
    }
}

bool tidyOffsetClosing(LC_Path* w, int32_t tol, bool anisotropic) {
    if (!anisotropic)
        return w->simplifyClosing(tol, nullptr, false);
    bool result = false;
    while (w->_number > 2 && tidyOffsetAt(w, 0, tol, true)) {
        result = true;
        while (w->_number > 2 && tidyOffsetAt(w, 0, tol, true)) {
        }
        while (w->_number > 2 && tidyOffsetAt(w, 1, tol, true)) {
        }
        while (w->_number > 2 && tidyOffsetAt(w, w->_number - 2, tol, true)) {
        }
    }
    return result;
}
