// Dashes of Bezier contours, judged on an independent flattening of the original contour (the
// cubics evaluated from their Bernstein form, positions found by projection) and against
// ghostscript's own dashing of the same curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bezier_fixture.h"
#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"
#include "support/test_support.h"

namespace {

using geo_oracle::kC;
using geo_oracle::kE;
using geo_oracle::KindPt;
using geo_oracle::kL;
using geo_oracle::kS;
using geo_oracle::makeBezier;
using geo_oracle::PoolHolder;

// A piece may end up to 8 units past or short of its length (whole segments within 8 are
// taken, shorter remainders are not cut), curves are cut within 4 of the length, and points
// are rounded.
constexpr double kLengthTol = 14;
// Curved dashes follow the curve within rounding; a curve remainder that the kernel deems flat
// (control points within about 5.5 units of the chord) is replaced by its chord.
constexpr double kCurvedTol = 2;
constexpr double kStraightTol = 6.5;

// A polyline with the running length at every point.
struct Poly {
    std::vector<double> x, y, s;
    double length() const { return s.empty() ? 0 : s.back(); }
    void push(double px, double py) {
        s.push_back(x.empty() ? 0 : s.back() + std::hypot(px - x.back(), py - y.back()));
        x.push_back(px);
        y.push_back(py);
    }
};

// Curves sampled 512 times from their Bernstein form, straight segments as they are.
Poly sample(const LC_Path& p) {
    Poly o;
    if (p._number < 1)
        return o;
    o.push(p.x[0], p.y[0]);
    for (int32_t i = 0; i + 1 < p._number;) {
        if (i + 3 < p._number && p.typ[i + 1] == PT_CURVE) {
            for (int k = 1; k <= 512; ++k) {
                const double t = k / 512.0, u = 1 - t;
                const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                o.push(b0 * p.x[i] + b1 * p.x[i + 1] + b2 * p.x[i + 2] + b3 * p.x[i + 3],
                       b0 * p.y[i] + b1 * p.y[i + 1] + b2 * p.y[i + 2] + b3 * p.y[i + 3]);
            }
            i += 3;
        } else {
            o.push(p.x[i + 1], p.y[i + 1]);
            i += 1;
        }
    }
    return o;
}

struct Foot {
    double dist = 1e300, s = 0;
};

// The nearest point of the polyline's stretch sLo..sHi.
Foot project(const Poly& o, double px, double py, double sLo, double sHi) {
    Foot best;
    const size_t first = size_t(std::max<std::ptrdiff_t>(
        0, std::lower_bound(o.s.begin(), o.s.end(), sLo) - o.s.begin() - 1));
    for (size_t k = first; k + 1 < o.x.size() && o.s[k] <= sHi; ++k) {
        const double ax = o.x[k], ay = o.y[k], dx = o.x[k + 1] - ax, dy = o.y[k + 1] - ay;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0;
        const double ex = px - ax - t * dx, ey = py - ay - t * dy;
        const double d2 = ex * ex + ey * ey;
        if (d2 < best.dist)
            best = {d2, o.s[k] + t * (o.s[k + 1] - o.s[k])};
    }
    best.dist = std::sqrt(best.dist);
    return best;
}

// Where a piece lies on the original: its start and end positions, its own length and how
// far it strays from the original.
struct Placed {
    double s0 = 0, s1 = 0, length = 0, stray = 0;
    bool curved = false;
};

Placed place(const Poly& orig, const LC_Path& piece, double from) {
    const Poly d = sample(piece);
    Placed r;
    r.length = d.length();
    for (int32_t i = 1; i < piece._number; ++i)
        r.curved = r.curved || piece.typ[i] == PT_CURVE;
    const Foot a = project(orig, d.x.front(), d.y.front(), from - 20, orig.length());
    // The end is looked for about one piece length further on, so that a piece running round a
    // whole closed contour ends at the end, not at the start.
    const Foot b = project(orig, d.x.back(), d.y.back(), a.s + r.length - 60, a.s + r.length + 60);
    r.s0 = a.s;
    r.s1 = b.s;
    r.stray = std::max(a.dist, b.dist);
    // Every sample is looked for near where its own running length puts it.
    for (size_t k = 0; k < d.x.size(); ++k) {
        const double at = a.s + d.s[k];
        r.stray = std::max(r.stray, project(orig, d.x[k], d.y[k], at - 60, at + 60).dist);
    }
    return r;
}

struct Entry {
    double length;
    bool drawn;
};

// The pattern laid along the contour as a PDF dash array is: the phase is the distance into
// the pattern at which the contour starts.
std::vector<Entry> pattern(const std::vector<double>& lengths, double phase, double total) {
    std::vector<Entry> out;
    size_t k = 0;
    bool drawn = true;
    while (phase >= lengths[k]) {
        phase -= lengths[k];
        drawn = !drawn;
        k = (k + 1) % lengths.size();
    }
    double pos = lengths[k] - phase;
    out.push_back({pos, drawn});
    while (pos < total + 2 * kLengthTol || out.size() < 3) {
        k = (k + 1) % lengths.size();
        drawn = !drawn;
        out.push_back({lengths[k], drawn});
        pos += lengths[k];
    }
    // One more entry, the gap or dash after the end.
    k = (k + 1) % lengths.size();
    out.push_back({lengths[k], !drawn});
    return out;
}

// Judges the dashes of one contour against the pattern.
void judgeDashes(const Poly& orig, const std::vector<LC_Path*>& dashes,
                 const std::vector<Entry>& pat) {
    std::vector<Placed> placed;
    double from = 0;
    for (LC_Path* d : dashes) {
        placed.push_back(place(orig, *d, from));
        from = placed.back().s1;
    }
    const double total = orig.length();
    ASSERT_FALSE(placed.empty());
    size_t j = 0;
    if (!pat[0].drawn) {
        EXPECT_NEAR(placed[0].s0, pat[0].length, kLengthTol) << "leading gap";
        j = 1;
    } else {
        EXPECT_LE(placed[0].s0, 1.0);
    }
    double sum = placed[0].s0;
    for (size_t k = 0; k < placed.size(); ++k, j += 2) {
        SCOPED_TRACE("dash " + std::to_string(k));
        const Placed& p = placed[k];
        EXPECT_LE(p.stray, p.curved ? kCurvedTol : kStraightTol);
        // The dash follows the curve: its own length is the stretch it covers.
        EXPECT_NEAR(p.length, p.s1 - p.s0, 2.0);
        sum += p.length;
        ASSERT_LT(j + 1, pat.size());
        EXPECT_TRUE(pat[j].drawn);
        const bool last = k + 1 == placed.size();
        if (!last) {
            EXPECT_NEAR(p.length, pat[j].length, kLengthTol);
            const double gap = placed[k + 1].s0 - p.s1;
            EXPECT_NEAR(gap, pat[j + 1].length, kLengthTol) << "gap after";
            sum += gap;
        } else {
            // The last dash is whole or ends with the contour; no room is left for another.
            EXPECT_LE(p.length, pat[j].length + kLengthTol);
            if (p.length < pat[j].length - kLengthTol) {
                EXPECT_GE(p.s1, total - kLengthTol);
            }
            const double trailing = total - p.s1;
            EXPECT_LE(trailing, pat[j + 1].length + kLengthTol);
            sum += trailing;
        }
    }
    // Dashes and gaps add up to the contour.
    EXPECT_NEAR(sum, total, 1.0 + 0.5 * double(placed.size()));
}

const std::vector<KindPt> kOpenS{{0, 0, kS},     {4000, 6000, kC},  {8000, -6000, kC},
                                 {12000, 0, kE}, {14000, 3000, kC}, {18000, 3000, kC},
                                 {20000, 0, kE}};
const std::vector<KindPt> kLineCurveLine{{0, 0, kS},       {3000, 0, kL},    {5000, 0, kC},
                                         {6000, 1000, kC}, {6000, 3000, kE}, {6000, 8000, kL}};
// A closed drop: two curves and a straight side.
const std::vector<KindPt> kDrop{{0, 0, kS},        {6000, 0, kL},    {9000, 0, kC},
                                {10000, 4000, kC}, {6000, 6000, kE}, {2000, 8000, kC},
                                {-3000, 4000, kC}, {0, 0, kE}};

// A closed contour of one curve that loops back to its start.
const std::vector<KindPt> kLoop{{0, 0, kS}, {9000, 9000, kC}, {-9000, 9000, kC}, {0, 0, kE}};

enum Shape { OPEN_S, LINE_CURVE_LINE, DROP, CIRCLE, LOOP };

LC_BPath* makeShape(PoolHolder& ph, Shape shape) {
    switch (shape) {
    case OPEN_S:
        return makeBezier(ph.get(), kOpenS);
    case LINE_CURVE_LINE:
        return makeBezier(ph.get(), kLineCurveLine);
    case DROP:
        return makeBezier(ph.get(), kDrop);
    case LOOP:
        return makeBezier(ph.get(), kLoop);
    case CIRCLE:
        break;
    }
    // Four curves of radius 10,000, counter-clockwise from the top.
    return ph.ellipse(15000, 15000, 20000, 20000, true);
}

double curveLength(const std::vector<KindPt>& pts, size_t from, size_t to) {
    PoolHolder ph(1 << 16);
    LC_BPath* p = makeBezier(
        ph.get(), std::vector<KindPt>(pts.begin() + long(from), pts.begin() + long(to) + 1));
    return sample(*p).length();
}

} // namespace

TEST(LC_BPathDash, DashesLieOnTheCurveWithTheirLengths) {
    struct Case {
        const char* name;
        Shape shape;
        double phase;
        std::vector<double> lengths;
        std::vector<double> raised; // the lengths after dashing: below 10 raised, empty: same
        bool heap;                  // pieces from the heap (a set without pool)
    };
    // Line, then a curve whose independent length is taken so that a dash ends at its end.
    const double toCurveEnd = 3000 + curveLength(kLineCurveLine, 1, 4);
    const std::vector<Case> cases{
        {"open S", OPEN_S, 0, {600, 300}, {}, false},
        {"open S, phase inside a gap", OPEN_S, 1000, {600, 300}, {}, false},
        {"open S, heap pieces", OPEN_S, 0, {900, 450}, {}, true},
        {"line curve line", LINE_CURVE_LINE, 50, {700, 250}, {}, false},
        {"piece ends at the curve end", LINE_CURVE_LINE, 0, {toCurveEnd, 500}, {}, false},
        {"closed drop", DROP, 0, {500, 500}, {}, false},
        {"circle of four curves", CIRCLE, 0, {1000, 400}, {}, false},
        {"loop of one curve", LOOP, 0, {300, 200}, {}, false},
        {"circle, phase, three lengths", CIRCLE, 2345, {800, 300, 200}, {}, false},
        {"lengths below 10 (next entries pay)",
         CIRCLE,
         0,
         {4, 300, 6, 200},
         {10, 294, 10, 196},
         false},
        {"last length below 10 (previous pays)", OPEN_S, 0, {300, 5}, {295, 10}, false},
        {"longer than the contour", OPEN_S, 0, {1e6, 50}, {}, false},
        {"longer than the closed contour", CIRCLE, 0, {1e6, 50}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolHolder ph;
        LC_BPath* contour = makeShape(ph, c.shape);
        const Poly orig = sample(*contour);
        std::vector<double> lengths = c.lengths;
        LC_PathSet heapSet(nullptr);
        LC_PathSet* set = c.heap ? &heapSet : ph.newSet();
        ASSERT_EQ(contour->dash(c.phase, lengths.data(), int32_t(lengths.size()), *set), 0);
        EXPECT_EQ(contour->_number, 1) << "the contour is consumed";
        if (!c.raised.empty()) {
            EXPECT_EQ(lengths, c.raised);
        }
        const std::vector<LC_Path*> dashes = geo_fixture::items(*set);
        for (LC_Path* d : dashes) {
            EXPECT_TRUE(d->isBezierPath());
            EXPECT_GE(d->_number, 2);
            EXPECT_EQ(d->typ[0], PT_START);
        }
        judgeDashes(orig, dashes, pattern(lengths, c.phase, orig.length()));
        if (c.lengths[0] >= 1e6) {
            // One dash: the contour itself, point for point.
            ASSERT_EQ(dashes.size(), 1u);
            LC_BPath* whole = makeShape(ph, c.shape);
            ASSERT_EQ(dashes[0]->_number, whole->_number);
            for (int32_t i = 0; i < whole->_number; ++i) {
                EXPECT_EQ(dashes[0]->x[i], whole->x[i]);
                EXPECT_EQ(dashes[0]->y[i], whole->y[i]);
                EXPECT_EQ(dashes[0]->typ[i], whole->typ[i]);
            }
        }
        if (c.lengths[0] == toCurveEnd) {
            // The first dash takes the line and the whole curve, ending on its end point.
            ASSERT_FALSE(dashes.empty());
            const LC_Path* d = dashes[0];
            ASSERT_EQ(d->_number, 5);
            EXPECT_EQ(d->x[4], 6000);
            EXPECT_EQ(d->y[4], 3000);
            EXPECT_EQ(d->typ[4], PT_CURVE_END);
        }
        if (c.heap)
            heapSet.clear(true);
    }
}

TEST(LC_BPathDash, LeadingPiecesPartitionTheContour) {
    // Every piece kept: consecutive pieces meet, and their lengths add up to the contour.
    const double cuts[] = {10, 37, 250, 1300, 4000};
    for (Shape shape : {OPEN_S, LINE_CURVE_LINE, DROP, CIRCLE, LOOP}) {
        SCOPED_TRACE(int(shape));
        PoolHolder ph;
        LC_BPath* contour = makeShape(ph, shape);
        const Poly orig = sample(*contour);
        LC_PathSet* set = ph.newSet();
        int k = 0;
        while (contour->_number > 1 && k < 10000) {
            ASSERT_EQ(contour->cutLeadingPiece(cuts[k % 5], LC_Path::LeadingPiece::Kept, *set), 0);
            ++k;
        }
        ASSERT_EQ(contour->_number, 1);
        double sum = 0;
        const LC_Path* previous = nullptr;
        for (LC_Path* p : geo_fixture::items(*set)) {
            sum += sample(*p).length();
            if (previous) {
                // Pieces share their junction, but for a curve rest of at most 3 units that is
                // dropped.
                EXPECT_LE(std::abs(previous->x[previous->_number - 1] - p->x[0]), 3);
                EXPECT_LE(std::abs(previous->y[previous->_number - 1] - p->y[0]), 3);
            }
            previous = p;
        }
        EXPECT_NEAR(sum, orig.length(), 1.0 + 0.3 * double(set->count));
    }
}

TEST(LC_BPathDash, TinyPiecesBecomeTheirChords) {
    // A circle of diameter 200 in dashes of 40: every piece fits a 49-unit box and becomes a
    // straight piece between two points of the curve.
    PoolHolder ph;
    LC_BPath* contour = ph.ellipse(0, 0, 200, 200, true);
    const Poly orig = sample(*contour);
    LC_PathSet* set = ph.newSet();
    double lengths[2] = {40, 40};
    ASSERT_EQ(contour->dash(0, lengths, 2, *set), 0);
    EXPECT_GE(set->count, 7);
    for (LC_Path* d : geo_fixture::items(*set)) {
        ASSERT_EQ(d->_number, 2);
        EXPECT_EQ(d->typ[1], PT_CORNER) << "a chord has no curve end";
        for (int i = 0; i < 2; ++i) {
            EXPECT_LE(project(orig, d->x[i], d->y[i], 0, orig.length()).dist, 1.0);
        }
        EXPECT_NEAR(std::hypot(double(d->x[1]) - d->x[0], double(d->y[1]) - d->y[0]), 39.3,
                    kLengthTol);
    }
}

TEST(LC_BPathDash, ShortRemainderOnACurveStillMovesTheStart) {
    // A remainder below 8 on a first piece that would be a single point is raised to 8.
    PoolHolder ph;
    LC_BPath* contour = makeBezier(ph.get(), kOpenS);
    LC_PathSet* set = ph.newSet();
    ASSERT_EQ(contour->cutLeadingPiece(3, LC_Path::LeadingPiece::Kept, *set), 0);
    ASSERT_EQ(set->count, 1);
    const LC_Path* piece = static_cast<LC_Path*>(set->first->item);
    ASSERT_EQ(piece->_number, 2);
    const double moved = std::hypot(double(contour->x[0]), double(contour->y[0]));
    EXPECT_GE(moved, 4);
    EXPECT_LE(moved, 12);
    EXPECT_EQ(piece->x[1], contour->x[0]);
    EXPECT_EQ(piece->y[1], contour->y[0]);
}

TEST(LC_BPathDash, ExhaustedPoolFailsWithoutCorruption) {
    // The pieces go to a set whose pool runs out somewhere: every size ends with 0 or 1, the
    // pieces made are whole dashes, and the contour left is an untouched stretch of the
    // original that starts at or after the last dash.
    int failures = 0, successes = 0;
    for (int32_t bytes = 64; bytes <= 6000; bytes += 24) {
        SCOPED_TRACE(bytes);
        PoolHolder big;
        LC_BPath* contour = big.ellipse(15000, 15000, 20000, 20000, true);
        const Poly orig = sample(*contour);
        PoolHolder small(bytes);
        LC_PathSet* set = small.newSet();
        if (!set)
            continue;
        double lengths[2] = {3000, 2000};
        const int code = contour->dash(0, lengths, 2, *set);
        EXPECT_LE(small.get()->used, small.get()->capacity);
        double from = 0;
        for (LC_Path* d : geo_fixture::items(*set)) {
            ASSERT_GE(d->_number, 2);
            const Placed p = place(orig, *d, from);
            EXPECT_LE(p.stray, p.curved ? kCurvedTol : kStraightTol);
            // The last dash of the circle (about 62,800 units) is cut short by its end.
            if (p.s1 < orig.length() - kLengthTol) {
                EXPECT_NEAR(p.length, 3000, kLengthTol);
            }
            from = p.s1;
        }
        if (code == 0) {
            ++successes;
            EXPECT_EQ(contour->_number, 1);
            continue;
        }
        ASSERT_EQ(code, 1);
        ++failures;
        ASSERT_GE(contour->_number, 2);
        const Placed rest = place(orig, *contour, from);
        // The failed call left the contour as it was: it starts after the last gap.
        EXPECT_NEAR(rest.s0, set->count > 0 ? from + 2000 : 0.0, kLengthTol);
        EXPECT_LE(rest.stray, rest.curved ? kCurvedTol : kStraightTol);
        EXPECT_NEAR(rest.s1, orig.length(), 2.0);
        EXPECT_NEAR(rest.length, orig.length() - rest.s0, 2.0);
    }
    EXPECT_GT(failures, 10);
    EXPECT_GT(successes, 10);
}

TEST(LC_BPathDash, PathSetDashesBezierAndStraightContours) {
    // A set of an open curve, a circle and a straight polygon gives the pieces that each
    // contour gives alone.
    PoolHolder ph;
    LC_PathSet* s = ph.newSet();
    s->append(makeBezier(ph.get(), kOpenS));
    s->append(ph.ellipse(15000, 15000, 20000, 20000, true));
    s->append(ph.polygon({{0, 0}, {5000, 0}, {5000, 5000}}));
    double lengths[2] = {700, 300};
    LC_PathSet* out = nullptr;
    ASSERT_EQ(s->dash(0, lengths, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    int32_t alone = 0;
    for (int shape = 0; shape < 3; ++shape) {
        PoolHolder one;
        LC_Path* c = shape == 0   ? static_cast<LC_Path*>(makeBezier(one.get(), kOpenS))
                     : shape == 1 ? one.ellipse(15000, 15000, 20000, 20000, true)
                                  : one.polygon({{0, 0}, {5000, 0}, {5000, 5000}});
        LC_PathSet* set = one.newSet();
        ASSERT_EQ(c->dash(0, lengths, 2, *set), 0);
        alone += set->count;
    }
    EXPECT_EQ(out->count, alone);
    EXPECT_GT(alone, 60);
}

namespace {

// A PDF of one page per content stream, 600 x 600 points.
std::string pdfOfPages(const std::vector<std::string>& contents) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (size_t i = 0; i < contents.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(contents.size()) + " >>");
    for (size_t i = 0; i < contents.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents " +
                          std::to_string(4 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" +
                          contents[i] + "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The contour as PDF path operators (no closing operator: the dashes start at point 0).
std::string pathOperators(const LC_Path& p) {
    std::ostringstream os;
    os << p.x[0] << ' ' << p.y[0] << " m\n";
    for (int32_t i = 0; i + 1 < p._number;) {
        if (i + 3 < p._number && p.typ[i + 1] == PT_CURVE) {
            for (int k = 1; k <= 3; ++k)
                os << p.x[i + k] << ' ' << p.y[i + k] << ' ';
            os << "c\n";
            i += 3;
        } else {
            os << p.x[i + 1] << ' ' << p.y[i + 1] << " l\n";
            i += 1;
        }
    }
    return os.str();
}

// Black pixels of a raw PBM, one flag per pixel; the header may carry comment lines.
std::vector<uint8_t> readPbm(const std::string& data) {
    size_t pos = 0;
    auto token = [&]() {
        for (;;) {
            while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            if (pos < data.size() && data[pos] == '#') {
                pos = data.find('\n', pos);
                if (pos == std::string::npos)
                    pos = data.size();
                continue;
            }
            break;
        }
        const size_t from = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        return data.substr(from, pos - from);
    };
    const std::string magic = token();
    const int w = std::atoi(token().c_str());
    const int h = std::atoi(token().c_str());
    const size_t start = pos + 1; // one white-space character ends the header
    const size_t rowBytes = size_t(w + 7) / 8;
    std::vector<uint8_t> bits;
    EXPECT_EQ(magic, "P4");
    EXPECT_GE(data.size(), start + rowBytes * size_t(h));
    if (magic != "P4" || w <= 0 || h <= 0 || data.size() < start + rowBytes * size_t(h))
        return bits;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            bits.push_back(
                (uint8_t(data[start + size_t(r) * rowBytes + size_t(c / 8)]) >> (7 - c % 8)) & 1);
    return bits;
}

} // namespace

TEST(LC_BPathDash, CoverageMatchesGhostscriptDashingOfTheSameCurve) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "ghostscript is not installed";
    // Contour units are 1/50 point; strokes 8 points wide with butt caps at 144 dpi. Each page
    // pair is ghostscript's dashing of the curve and our dashes stroked whole; a third page
    // dashes the curve half a period later, which must differ a lot.
    struct Case {
        const char* name;
        Shape shape;
        const char* place; // translation in points
        double phase;
        std::vector<double> lengths;
    };
    const std::vector<Case> cases{
        {"circle", CIRCLE, "0 0", 0, {1500, 1000}},
        {"circle, phase, three lengths", CIRCLE, "0 0", 2345, {1300, 700, 900}},
        {"open S", OPEN_S, "100 300", 0, {1200, 800}},
        {"line curve line", LINE_CURVE_LINE, "200 100", 450, {900, 600}},
        {"closed drop", DROP, "200 200", 0, {1000, 700}},
        {"loop of one curve", LOOP, "300 150", 600, {900, 600}},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolHolder ph;
        LC_BPath* contour = makeShape(ph, c.shape);
        const std::string curve = pathOperators(*contour);
        std::vector<double> lengths = c.lengths;
        LC_PathSet* set = ph.newSet();
        ASSERT_EQ(contour->dash(c.phase, lengths.data(), int32_t(lengths.size()), *set), 0);
        std::string ours;
        for (LC_Path* d : geo_fixture::items(*set))
            ours += pathOperators(*d);
        std::ostringstream array;
        double period = 0;
        for (double l : c.lengths) {
            array << l << ' ';
            period += l;
        }
        const std::string head =
            std::string("q 0.02 0 0 0.02 ") + c.place + " cm 400 w 0 J 0 j 0.05 i\n";
        const std::string pages[3] = {
            head + "[" + array.str() + "] " + std::to_string(c.phase) + " d\n" + curve + "S Q",
            head + "[] 0 d\n" + ours + "S Q",
            head + "[" + array.str() + "] " + std::to_string(c.phase + period / 2) + " d\n" +
                curve + "S Q"};
        fptest::writeFile(dir / "dash.pdf", pdfOfPages({pages[0], pages[1], pages[2]}));
        const auto run = fptest::runProgram(
            {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw", "-r144",
             "-sOutputFile=" + (dir / "page%d.pbm").string(), (dir / "dash.pdf").string()});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const auto theirs = readPbm(fptest::readFile(dir / "page1.pbm"));
        const auto mine = readPbm(fptest::readFile(dir / "page2.pbm"));
        const auto shifted = readPbm(fptest::readFile(dir / "page3.pbm"));
        ASSERT_EQ(theirs.size(), mine.size());
        ASSERT_EQ(theirs.size(), shifted.size());
        size_t black = 0, differ = 0, differShifted = 0;
        for (size_t k = 0; k < theirs.size(); ++k) {
            black += theirs[k];
            differ += theirs[k] != mine[k];
            differShifted += theirs[k] != shifted[k];
        }
        ASSERT_GT(black, 4000u);
        // Measured: 1.5 to 2 % of the inked pixels differ (dash ends within a few units,
        // ghostscript's own flattening), against about 100 % for the shifted pattern.
        EXPECT_LT(double(differ) / double(black), 0.03);
        EXPECT_GT(double(differShifted) / double(black), 0.5);
    }
}

TEST(LC_BPathDash, SetWithoutPoolDashesIntoHeapPieces) {
    // Heap contours in a set without pool: the dashes and their set come from the heap and
    // belong to the caller.
    LC_PathSet source(nullptr);
    auto open = geo_fixture::heapBezier(kOpenS, 0, geo_fixture::Fill::Add);
    bool ok = false;
    auto circle = std::make_unique<LC_BPath>(15000, 15000, 20000, 20000, &ok, nullptr);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(source.append(open.get()));
    ASSERT_TRUE(source.append(circle.get()));
    double lengths[2] = {700, 300};
    LC_PathSet* out = nullptr;
    ASSERT_EQ(source.dash(0, lengths, 2, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->pool, nullptr);
    EXPECT_GT(out->count, 80);
    for (LC_Path* d : geo_fixture::items(*out)) {
        EXPECT_EQ(d->_mem, nullptr);
        EXPECT_GE(d->_number, 2);
    }
    out->clear(true);
    delete out;
}
