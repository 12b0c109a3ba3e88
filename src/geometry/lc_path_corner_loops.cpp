// The small loops that an arc stroke outline forms at its marked inner corners.
#include <cmath>
#include <cstdlib>

#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

LC_CutPt* LC_Path::findArcCornerCut(int32_t e, int32_t k, int32_t from, int32_t to, int* side) {
    // The forward list search starts after point k - 1; at k = 0 the point before is the one
    // before the closing point, which the search of the generic walk reaches through k = N - 1.
    return findCornerCut(e, k == 0 ? _number - 1 : k, from, to, side);
}

int LC_Path::trimArcCornerLoops(int32_t from, int32_t to, double width) {
    const int32_t N = _number;
    if (!_table || N < 3)
        return 0;
    if (from == N - 1)
        from = 0;
    const int32_t E = to == 0 ? N - 1 : to;
    int32_t f = from;
    for (int32_t guard = 0; guard <= N && f != E; ++guard) {
        int32_t k = f;
        if (kindAt(f) == PT_MARKED) {
            const int32_t n = f + 1 >= N ? 1 : f + 1;
            if (kindAt(n) == PT_MARKED)
                k = n;
            int side = 0;
            LC_CutPt* p = findArcCornerCut(f, k, from, E, &side);
            if (p) {
                double v = width;
                if (std::llabs(int64_t(x[f]) - x[k]) > 2 || std::llabs(int64_t(y[f]) - y[k]) > 2)
                    v = std::hypot(double(x[f]) - x[k], double(y[f]) - y[k]);
                const double tol = 10 * v;
                auto near = [&](int32_t i) {
                    return std::fabs(x[i] - p->x) <= tol && std::fabs(y[i] - p->y) <= tol;
                };
                if (near(f) && near(k))
                    cutOffLoop(side, p, p, nullptr);
            }
        }
        if (k == E)
            break;
        f = k + 1 >= N ? 1 : k + 1;
    }
    return 0;
}
