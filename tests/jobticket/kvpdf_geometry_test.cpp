// Rectangles, matrices, micrometres and default names.
#include "jobticket/kvpdf_geometry.h"

#include <gtest/gtest.h>

#include "jobticket/job_f_rect.h"
#include "jobticket/kvpdf_base.h"

// The number printed is the zero-based index plus one, so index 9 gives 10 and index -1 gives 000.
// The second argument sets the width by its own count of digits, with three as the least: 1500
// pads to four digits (FB0010), 99999 to five (X00005). A longer number is not cut, as FB1000
// shows.
TEST(KvPDF_Geometry, NamesSheetsAndSignatures) {
    struct Case {
        std::wstring name;
        const wchar_t* expected;
    } cases[] = {
        {makeSheetName(0, 0), L"FB001"},        {makeSheetName(9, 1500), L"FB0010"},
        {makeSignatureName(99, 12), L"SIG100"}, {makeSheetName(999, 5), L"FB1000"},
        {makeSheetName(-1, 0), L"FB000"},       {makeIndexedName(L"X", 4, 99999), L"X00005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, c.expected);
}

TEST(KvPDF_Geometry, MapsIntersectsAndConcatenates) {
    double r[4] = {0, 0, 10, 20};
    // A quarter turn: x' = -y and y' = x, so the corner (10, 20) lands on (-20, 10). AsMapped
    // keeps the corners in their old places and leaves x running from 0 down to -20; Normalised
    // sorts them so that the lower left comes first.
    const double turn[6] = {0, 1, -1, 0, 0, 0};
    _transRect(r, turn, RectOrder::AsMapped);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, -20, 10}));
    double n[4] = {0, 0, 10, 20};
    _transRect(n, turn, RectOrder::Normalised);
    EXPECT_EQ(std::vector<double>(n, n + 4), (std::vector<double>{-20, 0, 0, 10}));

    // The result is the larger lower left and the smaller upper right even without overlap, hence
    // the inverted {20, 20, 10, 10}. Rectangles that share just an edge count as empty.
    struct Case {
        double a[4], b[4], o[4];
        bool nonEmpty;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, false},
        {{0, 0, 10, 10}, {5, 5, 30, 30}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false},
    };
    for (const Case& c : cases) {
        double o[4];
        EXPECT_EQ(intersectRect(o, c.a, c.b), c.nonEmpty);
        EXPECT_EQ(std::vector<double>(o, o + 4), std::vector<double>(c.o, c.o + 4));
    }
    // The order of the product matters: m applies first and the scale after it, so the shift of 10
    // becomes 20. The other way round it would stay 10.
    double m[6] = {1, 0, 0, 1, 10, 0};
    const double scale[6] = {2, 0, 0, 2, 0, 0};
    KvPDF_Base::concatCTM(m, scale);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{2, 0, 0, 2, 20, 0}));
}

// One point is 25400 / 72 = 352.78 micrometres. Rounding acts like adding 0.5 and cutting toward
// zero, which is why 1 gives 353 but -1 gives -352. Values beyond 32 bits stop at the limits of
// int32.
TEST(JobFRect, ConvertsBetweenPointsAndMicrometres) {
    JobFRect a4 = toJobFRect(JDF::JDFRectangle(0, 0, 595.276, 841.89));
    EXPECT_EQ(a4.upperRight.x, 210000);
    EXPECT_EQ(a4.upperRight.y, 297000);
    EXPECT_EQ(pointsToMicrometres(-1), -352);
    EXPECT_EQ(pointsToMicrometres(72), 25400);
    EXPECT_EQ(pointsToMicrometres(1), 353);
    EXPECT_EQ(pointsToMicrometres(1e300), INT32_MAX);
    EXPECT_EQ(pointsToMicrometres(-1e300), INT32_MIN);
    JDF::JDFRectangle back = toJDFRectangle(a4);
    // Whole micrometres lose up to half a unit, so the way back may differ by that half, here
    // expressed in points.
    EXPECT_NEAR(back.GetUrx(), 595.276, 0.5 * 72 / 25400);
    EXPECT_EQ(JDF::WString::valueOf(back.GetUry()), JDF::WString("841.8897637795276"));

    // The rectangle is 300 wide and 100 high; the lower left stays, so the new upper right is (100
    // + 100, 200 + 300).
    JobFRect r(JobFPoint(100, 200), JobFPoint(400, 300));
    JobFPoint ur = r.swapWidthHeight();
    EXPECT_EQ(ur.x, 200);
    EXPECT_EQ(ur.y, 500);
    EXPECT_TRUE(JobFRect(JobFPoint(5, 0), JobFPoint(5, 100)).isEmpty());
    EXPECT_FALSE(JobFRect(JobFPoint(0, 0), JobFPoint(1, 1)).isEmpty());
    // The right edge lies left of the left one: the width is 0 and not -50, while the height is
    // still 300.
    JobFRect odd(JobFPoint(100, 200), JobFPoint(50, 500));
    EXPECT_EQ(odd.width(), 0);
    EXPECT_EQ(odd.height(), 300);
    EXPECT_EQ(JobFRect().width(), 0);
    // add() changes the point itself and also returns the result.
    JobFPoint p(100, 100);
    JobFPoint sum = p.add(JobFPoint(-10, 5));
    EXPECT_EQ(p.x, 90);
    EXPECT_EQ(sum.y, 105);
    p.offset(JobFPoint(1, 1));
    EXPECT_EQ(p.x, 91);
    JobFRect u(JobFPoint(0, 0), JobFPoint(10, 10));
    u.unite(JobFRect(JobFPoint(-5, 2), JobFPoint(3, 20)));
    EXPECT_EQ(u.lowerLeft.x, -5);
    EXPECT_EQ(u.upperRight.y, 20);
    JDF::JDFXYPair swapped = swapXYPair(JDF::JDFXYPair(1, 2));
    EXPECT_EQ(swapped.GetX(), 2);
}
