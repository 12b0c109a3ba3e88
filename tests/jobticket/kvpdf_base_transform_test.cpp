// The layout transforms checked against the maps they imply, computed apart with numpy and
// shapely (tickets.py check), plus the edge cases of each transform.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jdf/jdf_parser.h"
#include "jobticket/job_f_rect.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// What one surface is expected to go through. A point maps to x' = m0 x + m2 y + m4 and y' = m1 x
// + m3 y + m5; clipBox is in the coordinates after that map. m has no default, so a test must fill
// all six entries before calling check().
struct SurfaceMap {
    double m[6];
    bool clip = false;
    double clipBox[4] = {0, 0, 0, 0};
    bool inside = true;
};

// Generates a ticket, opens it and saves a copy before the test changes anything. A test works out
// its maps from surfaces() first, then runs one transform, then calls check(), which compares the
// saved copy with the result. Boxes read after the transform would already be the changed ones.
class TransformCase {
public:
    TransformCase(const std::vector<std::string>& generator, int seed) {
        file_ = dir_ / "t.jdf";
        std::vector<std::string> args{"layout", file_.string(), "--seed", std::to_string(seed)};
        args.insert(args.end(), generator.begin(), generator.end());
        runTickets(args);
        EXPECT_EQ(base.openJT(OSPath(file_.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        // Opening the ticket resolves its links but the layout is set by hand here, from the root
        // of the LayoutLink.
        for (const JDF::KElement& link : *base.resolvedLinks)
            if (link.GetNodeName() == "LayoutLink")
                base.layout = JDF::JDFLayout(JDF::JDFResourceLink(link).GetLinkRoot());
        before_ = dir_ / "before.jdf";
        // Both copies go through the same writer, so differences in formatting between the
        // generator and the writer don't reach the comparison.
        EXPECT_TRUE(base.jdfDoc->Write2File(WString(before_.string())));
    }

    // The order of this list is the order in which check() expects its maps.
    std::vector<JDF::JDFSurface> surfaces() const { return frontAndBackSurfaces(base.layout); }

    static void box(const JDF::JDFResource& s, double b[4]) {
        // The inherited value is read because the box may stand on a parent partition and not on
        // the surface.
        JDF::JDFRectangle r(s.GetInheritedAttribute("SurfaceContentsBox"));
        for (int i = 0; i < 4; ++i)
            b[i] = r[static_cast<std::size_t>(i)];
    }

    // Runs the checker with one map per surface; the problems it found.
    std::string check(const std::vector<SurfaceMap>& maps, double tol, bool xmr = true) {
        const fs::path after = dir_ / "after.jdf";
        EXPECT_TRUE(base.jdfDoc->Write2File(WString(after.string())));
        EXPECT_EQ(xmllintProblems(after), "");
        std::ostringstream json;
        // 17 significant digits bring a double back unchanged. The stream's default of 6 would add
        // errors far above the 1e-9 tolerance used by most tests.
        json.precision(17);
        json << "{\"tol\": " << tol << ", \"xmr\": " << (xmr ? "true" : "false")
             << ", \"surfaces\": [";
        for (std::size_t i = 0; i < maps.size(); ++i) {
            const SurfaceMap& m = maps[i];
            json << (i ? "," : "") << "{\"m\": [";
            for (int k = 0; k < 6; ++k)
                json << (k ? "," : "") << m.m[k];
            json << "], \"inside\": " << (m.inside ? "true" : "false");
            // Without a clip the key is left out altogether.
            if (m.clip)
                json << ", \"clip\": [" << m.clipBox[0] << "," << m.clipBox[1] << ","
                     << m.clipBox[2] << "," << m.clipBox[3] << "]";
            json << "}";
        }
        json << "]}";
        fptest::writeFile(dir_ / "maps.json", json.str());
        return runTickets(
            {"check", before_.string(), after.string(), (dir_ / "maps.json").string()});
    }

    KvPDF_Base base;

private:
    fptest::TempDir dir_;
    fs::path file_;
    fs::path before_;
};

const std::vector<std::string> kTicket = {"--sheets", "6", "--objects", "4", "--marks", "2"};

} // namespace

TEST(KvPDF_Base, RotationTurnsObjectsInsideTheirContentsBox) {
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        // The angle also serves as the seed, so each turn is tried on a different ticket.
        TransformCase t(kTicket, angle);
        std::vector<SurfaceMap> maps;
        std::vector<double> widths;
        for (const JDF::JDFSurface& s : t.surfaces()) {
            double b[4];
            TransformCase::box(s, b);
            // The layout turns on the micrometre grid.
            JobFRect r = toJobFRect(JDF::JDFRectangle(b[0], b[1], b[2], b[3]));
            const double W = micrometresToPoints(r.width()), H = micrometresToPoints(r.height());
            SurfaceMap m;
            // Rows for 90, 180 and 270 degrees, picked by angle / 90 - 1. Each offset brings the
            // turned box back to the origin: in a box 300 wide and 200 high, 90 degrees takes the
            // point 10 20 to 200 - 20 = 180 and 10.
            const double turns[3][6] = {
                {0, 1, -1, 0, H, 0}, {-1, 0, 0, -1, W, H}, {0, -1, 1, 0, 0, W}};
            std::copy(turns[angle / 90 - 1], turns[angle / 90 - 1] + 6, m.m);
            maps.push_back(m);
        }
        EXPECT_EQ(t.base.rotate_Layout(angle, ""), 1);
        // One micrometre is about 0.00283 points, so the tolerance just covers one step of the
        // grid.
        EXPECT_EQ(t.check(maps, 0.003), "");
    }
}

TEST(KvPDF_Base, ScalingMapsObjectsBoxesAndMedia) {
    std::vector<std::string> withMedia = kTicket;
    withMedia.push_back("--sheet-media");
    TransformCase t(withMedia, 11);
    // Powers of two keep repeated scaling exact. Six sheets give 1/64 and 1/4096, and the Media
    // size can be compared as text.
    double s[6] = {0.5, 0, 0, 0.25, 0, 0};
    LayoutModificationParams params;
    std::vector<SurfaceMap> maps(t.surfaces().size());
    for (SurfaceMap& m : maps)
        std::copy(s, s + 6, m.m);
    EXPECT_TRUE(t.base.transform_Layout(s, s, params));
    EXPECT_EQ(t.check(maps, 1e-9), "");
    // Every sheet refers to the one Media: each scales it once more.
    EXPECT_EQ(t.base.jdfDoc->GetJDFRoot().GetResourceByID("M1").GetAttribute("Dimension"),
              WString::valueOf(1040 / 64.0) + " " + WString::valueOf(740 / 4096.0));
}

// The box grows only at its right and upper edges, while the objects move by the full shift. With
// a box of 0 0 500 400, an edge at 500 moves to 530 and is cut at 515, and one at 0 moves down to
// -20 and is cut at 0.
TEST(KvPDF_Base, ShiftsGrowTheBoxesAndCutObjectsToThem) {
    TransformCase t(kTicket, 12);
    double front[6] = {1, 0, 0, 1, 30, -20};
    LayoutModificationParams params;
    std::vector<SurfaceMap> maps;
    for (const JDF::JDFSurface& s : t.surfaces()) {
        SurfaceMap m;
        std::copy(front, front + 6, m.m);
        m.clip = true;
        TransformCase::box(s, m.clipBox);
        m.clipBox[2] += 15;
        m.clipBox[3] += 5;
        maps.push_back(m);
    }
    EXPECT_TRUE(t.base.shiftAndResizeSCB_Layout(front, front, 15, 5, params));
    EXPECT_EQ(t.check(maps, 1e-9), "");
}

// Two different maps in one call: a mix-up of front and back would put objects off by 10 and 5
// points.
TEST(KvPDF_Base, ImageShiftsMoveFrontsAndBacksApart) {
    TransformCase t(kTicket, 13);
    const double front[6] = {1, 0, 0, 1, 7, 9};
    const double back[6] = {1, 0, 0, 1, -3, 4};
    LayoutModificationParams params;
    std::vector<SurfaceMap> maps;
    for (const JDF::JDFSurface& s : t.surfaces()) {
        SurfaceMap m;
        std::copy(s.GetSide() == "Front" ? front : back,
                  (s.GetSide() == "Front" ? front : back) + 6, m.m);
        m.inside = false; // the boxes follow the larger shift only
        maps.push_back(m);
    }
    EXPECT_TRUE(t.base.shiftAndHandleSides_Layout(front, back, params));
    EXPECT_EQ(t.check(maps, 1e-9), "");
}

TEST(KvPDF_Base, ClippingToACallersRectangle) {
    TransformCase t(kTicket, 14);
    LayoutModificationParams params;
    const double area[4] = {100, 50, 600, 500};
    std::vector<SurfaceMap> maps(t.surfaces().size());
    for (SurfaceMap& m : maps) {
        // A caller's rectangle cuts the objects where they are. Nothing moves to the origin, so
        // the expected map is the identity.
        const double id[6] = {1, 0, 0, 1, 0, 0};
        std::copy(id, id + 6, m.m);
        m.clip = true;
        std::copy(area, area + 4, m.clipBox);
        m.inside = false;
    }
    EXPECT_TRUE(t.base.clip_Layout(params, area));
    EXPECT_EQ(t.check(maps, 1e-9), "");
}

// The expected map is worked out again from each surface's own box. An area of 1000 by 500, scaled
// proportionally, gets min(0.8, 0.9) = 0.8; that leaves 0 across and 50 upwards, of which Middle
// takes 25.
TEST(KvPDF_Base, FittingToAPageSizeScalesAndAligns) {
    struct Case {
        bool proportional, doCenter;
        const wchar_t* ax;
        const wchar_t* ay;
    } cases[] = {{false, false, L"Left", L"Bottom"},
                 {true, false, L"Center", L"Middle"},
                 {true, true, L"Right", L"Top"},
                 {true, false, L"center", L"Top"}};
    int seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(seed);
        TransformCase t(kTicket, seed++);
        LayoutModificationParams p;
        p.pageSizeX = 800;
        p.pageSizeY = 450;
        p.pageSizeProportional = c.proportional;
        p.pageSizeDoCenter = c.doCenter;
        p.adjustmentX = c.ax;
        p.adjustmentY = c.ay;
        // One offset per side and axis, so that a value applied to the wrong side or axis shows
        // up.
        p.offsetFrontX = 3;
        p.offsetBackY = -4;
        std::vector<SurfaceMap> maps;
        for (const JDF::JDFSurface& s : t.surfaces()) {
            double b[4];
            TransformCase::box(s, b);
            const double aw = b[2] - b[0], ah = b[3] - b[1];
            // Centring switches scaling off, even when proportional is set. The free space can
            // then be negative, and Right or Top push the area below zero.
            double sx = c.doCenter ? 1 : 800 / aw, sy = c.doCenter ? 1 : 450 / ah;
            if (c.proportional && !c.doCenter)
                sx = sy = std::min(sx, sy);
            const double fx = 800 - sx * aw, fy = 450 - sy * ah;
            // The names are compared with case: "center" in the last case matches nothing and is
            // treated like Left.
            const double ax = std::wstring(c.ax) == L"Center"  ? fx / 2
                              : std::wstring(c.ax) == L"Right" ? fx
                                                               : 0;
            const double ay = std::wstring(c.ay) == L"Middle" ? fy / 2
                              : std::wstring(c.ay) == L"Top"  ? fy
                                                              : 0;
            const bool front = s.GetSide() == "Front";
            SurfaceMap m;
            const double mm[6] = {sx, 0, 0, sy, ax + (front ? 3 : 0), ay + (front ? 0 : -4)};
            std::copy(mm, mm + 6, m.m);
            m.clip = true;
            double page[4];
            std::copy(b, b + 4, page);
            // The mapped box, starting from the surface's own lower left corner, which need not be
            // 0 0.
            for (int k : {0, 2})
                page[k] = page[k] * sx + mm[4];
            for (int k : {1, 3})
                page[k] = page[k] * sy + mm[5];
            // What reaches beyond the page is cut, measured from the mapped corner: an unscaled
            // width of 1000 keeps its first 800.
            page[2] = std::min(page[2], page[0] + 800);
            page[3] = std::min(page[3], page[1] + 450);
            std::copy(page, page + 4, m.clipBox);
            m.inside = false;
            maps.push_back(m);
        }
        EXPECT_TRUE(t.base.adjust_Layout2PageSize(p));
        EXPECT_EQ(t.check(maps, 1e-9), "");
    }
}
