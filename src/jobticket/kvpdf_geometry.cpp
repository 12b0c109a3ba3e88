/*
 * Maps, cuts and unites rectangles held in the caller's arrays and builds numbered default names.
 * Nothing is kept between calls, so a caller gathering many rectangles carries the box and its
 * empty flag itself.
 */
#include "jobticket/kvpdf_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_base.h"
#include "pdf/doc/page_upright.h"

// Both corners are computed before r is overwritten, as each result needs the old values. With m =
// 0 1 -1 0 100 0, the rectangle 10 20 30 60 becomes 80 10 40 30 as mapped and 40 10 80 30
// normalised.
void _transRect(double r[4], const double m[6], RectOrder order) {
    DBG_TRACE_SCOPE("_transRect");
    const double x1 = m[0] * r[0] + m[2] * r[1] + m[4];
    const double y1 = m[1] * r[0] + m[3] * r[1] + m[5];
    const double x2 = m[0] * r[2] + m[2] * r[3] + m[4];
    const double y2 = m[1] * r[2] + m[3] * r[3] + m[5];
    if (order == RectOrder::Normalised) {
        r[0] = std::min(x1, x2);
        r[1] = std::min(y1, y2);
        r[2] = std::max(x1, x2);
        r[3] = std::max(y1, y2);
    } else {
        r[0] = x1;
        r[1] = y1;
        r[2] = x2;
        r[3] = y2;
    }
}

// The limits go through locals, so o may be the same array as a or b. Rectangles that share only
// an edge count as empty.
bool intersectRect(double o[4], const double a[4], const double b[4]) {
    const double llx = b[0] > a[0] ? b[0] : a[0];
    const double lly = b[1] > a[1] ? b[1] : a[1];
    const double urx = b[2] < a[2] ? b[2] : a[2];
    const double ury = b[3] < a[3] ? b[3] : a[3];
    o[0] = llx;
    o[1] = lly;
    o[2] = urx;
    o[3] = ury;
    return llx < urx && lly < ury;
}

void uniteRect(double box[4], const double r[4]) {
    box[0] = std::min(box[0], r[0]);
    box[1] = std::min(box[1], r[1]);
    box[2] = std::max(box[2], r[2]);
    box[3] = std::max(box[3], r[3]);
}

void uniteRect(double box[4], const double r[4], bool& empty) {
    if (empty) {
        std::copy(r, r + 4, box);
        empty = false;
        return;
    }
    uniteRect(box, r);
}

void KvPDF_Base::concatCTM(double m[6], const double n[6]) {
    DBG_TRACE_SCOPE("KvPDF_Base::concatCTM");
    PageConcatMatrix(m, n, m);
}

std::wstring makeIndexedName(const wchar_t* prefix, int index, int count) {
    // The guard keeps log10 away from zero and negative counts. A count of 1200 gives 3 + 1 = 4
    // digits, so index 6 becomes 0007.
    const int digits = count >= 1 ? static_cast<int>(std::log10(count)) + 1 : 0;
    const int width = std::max(3, digits);
    wchar_t number[32];
    // Widening before the addition keeps the largest int index from overflowing.
    std::swprintf(number, std::size(number), L"%0*lld", width, static_cast<long long>(index) + 1);
    return std::wstring(prefix ? prefix : L"") + number;
}

std::wstring makeSheetName(int index, int count) {
    return makeIndexedName(L"FB", index, count);
}

std::wstring makeSignatureName(int index, int count) {
    return makeIndexedName(L"SIG", index, count);
}
