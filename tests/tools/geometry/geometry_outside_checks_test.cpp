// Runs from the geometry tool's pages judged by independent readers of the saved document
// (and a Shift-apply over copies against the run on the open document):
// mutool trace for the proof colour's frames and grid lines, the trim and grid marks and the
// content's place; pdftotext -bbox for moved text and the dimensioning labels; Ghostscript's
// tiffsep for the plates (the proof colour removed, register marks on every plate); mutool
// poster for tiles; pdftoppm pixels for the bleed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/grid_data.h"
#include "settings/message_capture.h"
#include "views/view_state.h"
#include "tools/geometry/geo_window_support.h"
#include "tools/geometry/pnl_geom_bleed.h"
#include "tools/geometry/pnl_geom_content.h"
#include "tools/geometry/pnl_geom_format.h"
#include "tools/geometry/pnl_geom_marks.h"
#include "tools/geometry/pnl_geom_page_sizes.h"
#include "tools/geometry/pnl_geom_proof_color.h"
#include "tools/geometry/pnl_geom_split.h"

using namespace geowin;

namespace {

constexpr double kGeoMm = 72 / 25.4;

// One painted path of a page as mutool trace shows it, in the page's default user space.
struct TracedPath {
    bool stroke = false;
    std::string space; // "DeviceCMYK", "Separation(DeviceCMYK,Gold)", ...
    std::string colour;
    double width = 0;
    std::vector<std::pair<double, double>> points;
    // A straight segment of two points.
    bool segment() const { return points.size() == 2; }
    bool vertical(double x, double tol = 0.01) const {
        return segment() && std::fabs(points[0].first - x) < tol &&
               std::fabs(points[1].first - x) < tol;
    }
    bool horizontal(double y, double tol = 0.01) const {
        return segment() && std::fabs(points[0].second - y) < tol &&
               std::fabs(points[1].second - y) < tol;
    }
    double minX() const { return std::min(points[0].first, points.back().first); }
    double maxX() const { return std::max(points[0].first, points.back().first); }
    double minY() const { return std::min(points[0].second, points.back().second); }
    double maxY() const { return std::max(points[0].second, points.back().second); }
};

// The paths of page n (1-based), one per subpath: the points through each path's transform back into the
// page's user space (mutool's device space runs downwards from the MediaBox's top left).
std::vector<TracedPath> geoTrace(const fs::path& file, int n) {
    const std::string out = settingstest::runPython(
        "import sys, subprocess, xml.etree.ElementTree as ET\n"
        "xml = subprocess.run(['mutool', 'trace', sys.argv[1], sys.argv[2]],\n"
        "                     capture_output=True, text=True).stdout\n"
        "root = ET.fromstring(xml)\n"
        "page = root.find('page')\n"
        "mb = [float(v) for v in page.get('mediabox').split()]\n"
        "for e in page.iter():\n"
        "    if e.tag not in ('stroke_path', 'fill_path'):\n"
        "        continue\n"
        "    a, b, c, d, tx, ty = [float(v) for v in e.get('transform').split()]\n"
        "    subpaths = []\n"
        "    for p in e:\n"
        "        if p.tag in ('moveto', 'lineto'):\n"
        "            x, y = float(p.get('x')), float(p.get('y'))\n"
        "            dx, dy = a * x + c * y + tx, b * x + d * y + ty\n"
        "            if p.tag == 'moveto' or not subpaths:\n"
        "                subpaths.append([])\n"
        "            subpaths[-1].append('%.4f,%.4f' % (dx + mb[0], mb[3] - dy))\n"
        "    kind = 'S' if e.tag == 'stroke_path' else 'F'\n"
        "    colour = e.get('color', '').replace(' ', ':')\n"
        "    for pts in subpaths:\n"
        "        print(kind, e.get('colorspace', '-').replace(' ', '_'), colour or '-',\n"
        "              e.get('linewidth', '0'), ' '.join(pts))\n",
        {file.string(), std::to_string(n)});
    std::vector<TracedPath> paths;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        TracedPath p;
        std::string kind, point;
        in >> kind >> p.space >> p.colour >> p.width;
        p.stroke = kind == "S";
        while (in >> point) {
            const size_t comma = point.find(',');
            p.points.emplace_back(std::stod(point.substr(0, comma)),
                                  std::stod(point.substr(comma + 1)));
        }
        paths.push_back(p);
    }
    return paths;
}

std::string geoTraceText(const std::vector<TracedPath>& paths) {
    std::string out;
    for (const TracedPath& p : paths) {
        out += (p.stroke ? "S " : "F ") + p.space + " " + p.colour + " " +
               std::to_string(p.width);
        for (const auto& [x, y] : p.points)
            out += " " + std::to_string(x) + "," + std::to_string(y);
        out += "\n";
    }
    return out;
}

// A word of page n as pdftotext -bbox places it, in user space (y up from the page's bottom).
struct GeoWord {
    std::string text;
    double x0, y0, x1, y1;
};

std::vector<GeoWord> geoWords(const fs::path& file, int n) {
    const std::string out = settingstest::runPython(
        "import sys, subprocess, re\n"
        "html = subprocess.run(['pdftotext', '-bbox', '-f', sys.argv[2], '-l', sys.argv[2],\n"
        "                       sys.argv[1], '-'], capture_output=True, text=True).stdout\n"
        "h = float(re.search(r'<page width=\"[0-9.]+\" height=\"([0-9.]+)\"', html).group(1))\n"
        "for m in re.finditer(r'<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" '\n"
        "                     r'yMax=\"([0-9.]+)\">([^<]*)</word>', html):\n"
        "    x0, y0, x1, y1 = [float(v) for v in m.groups()[:4]]\n"
        "    print(m.group(5), x0, h - y1, x1, h - y0)\n",
        {file.string(), std::to_string(n)});
    std::vector<GeoWord> words;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        GeoWord w;
        in >> w.text >> w.x0 >> w.y0 >> w.x1 >> w.y1;
        words.push_back(w);
    }
    return words;
}

// Ghostscript's tiffsep plates of page 1 at 36 dpi (written afresh into `dir`): each plate's
// name and its count of inked pixels (tiffsep writes a plate as grey levels, 0 for full ink).
std::vector<std::pair<std::string, int>> geoPlates(const fs::path& file, const fs::path& dir) {
    const std::string out = settingstest::runPython(
        "import sys, subprocess, glob, os, re\n"
        "import numpy as np\n"
        "from PIL import Image\n"
        "base = os.path.join(sys.argv[2], 'sep')\n"
        "for old in glob.glob(base + '*.tif'):\n"
        "    os.remove(old)\n"
        "subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=tiffsep',\n"
        "                '-r36', '-dFirstPage=1', '-dLastPage=1', '-sOutputFile=' + base + '.tif',\n"
        "                sys.argv[1]], check=True)\n"
        "for f in sorted(glob.glob(base + '(*).tif')):\n"
        "    name = re.search(r'\\((.*)\\)\\.tif$', f).group(1)\n"
        "    a = np.asarray(Image.open(f).convert('L'))\n"
        "    print(name.replace(' ', '_'), int((a < 128).sum()))\n",
        {file.string(), dir.string()});
    std::vector<std::pair<std::string, int>> plates;
    std::istringstream lines(out);
    std::string name;
    int inked;
    while (lines >> name >> inked)
        plates.emplace_back(name, inked);
    return plates;
}

// The inked pixels of a plate within a rectangle (points) at 36 dpi; -1 without that plate.
int geoPlateInkIn(const fs::path& dir, const std::string& plate, double x0, double y0,
                  double x1, double y1, double pageHeight) {
    const std::string out = settingstest::runPython(
        "import sys, os\n"
        "import numpy as np\n"
        "from PIL import Image\n"
        "f = os.path.join(sys.argv[1], 'sep(' + sys.argv[2] + ').tif')\n"
        "if not os.path.exists(f):\n"
        "    print(-1); sys.exit(0)\n"
        "a = np.asarray(Image.open(f).convert('L'))\n"
        "s = 36 / 72.0\n"
        "x0, y0, x1, y1, h = [float(v) for v in sys.argv[3:8]]\n"
        "r0, r1 = int((h - y1) * s), int((h - y0) * s) + 1\n"
        "c0, c1 = int(x0 * s), int(x1 * s) + 1\n"
        "print(int((a[max(r0, 0):r1, max(c0, 0):c1] < 128).sum()))\n",
        {dir.string(), plate, std::to_string(x0), std::to_string(y0), std::to_string(x1),
         std::to_string(y1), std::to_string(pageHeight)});
    return out.empty() ? -2 : std::stoi(out);
}

// The page of a saved copy rendered by pdftoppm at 36 dpi, as an md5 of its pixels.
std::string geoRenderHash(const fs::path& file, const fs::path& dir, const std::string& name) {
    return settingstest::runPython(
        "import sys, subprocess, hashlib, glob, os\n"
        "base = os.path.join(sys.argv[2], sys.argv[3])\n"
        "subprocess.run(['pdftoppm', '-r', '36', '-f', '1', '-l', '1', '-png', sys.argv[1],\n"
        "                base], check=True)\n"
        "from PIL import Image\n"
        "im = Image.open(sorted(glob.glob(base + '*.png'))[0]).convert('RGB')\n"
        "print(hashlib.md5(im.tobytes()).hexdigest())\n",
        {file.string(), dir.string(), name});
}

// A grid set file of the grid model's folder: x distances in mm and the x order.
void geoWriteGridSet(const std::string& name, const std::string& keys) {
    GridData grid;
    const fs::path folder = grid.GetSettingsFolder();
    fs::create_directories(folder);
    fptest::writeFile(folder / name, keys);
}

fs::path geoSaved(GeoWinSetup& s, const char* name) {
    const fs::path file = s.dir.path() / name;
    s.view->saveCopy(file);
    return file;
}

} // namespace

// Proof colour: the TrimBox frame and the grid lines (order 2: 10 mm from the left, 20 mm from
// the right, the closing step on the 20 mm line) in the proof colour, the dimensioning labels
// beside them; Remove leaves no proof colour plate and the page as it was.
TEST_F(GeometryWindows, ProofColourFramesGridLinesLabelsAndRemoveByOutsideReaders) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))]",
                  "pdf.pages[0].obj.TrimBox = pikepdf.Array([50, 50, 545, 791])");
    geoWriteGridSet("Order2", "X1=10000\nX2=20000\nXORD=2\n");
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    const std::string before = geoRenderHash(geoSaved(s, "before.pdf"), s.dir.path(), "before");
    geoWinChoose(host.panel->m_unitChoice, 0); // mm
    auto* proof = host.show<PnlGeomProofColor>(DlgGeometry::kPageProofColor);
    ASSERT_NE(proof, nullptr);
    const int set = proof->m_auxLineSetChoice->FindString("Order2");
    ASSERT_NE(set, wxNOT_FOUND);
    geoWinChoose(proof->m_auxLineSetChoice, set);
    geoWinCheck(proof->m_trimBoxCheck, true);
    geoWinCheck(proof->m_bleedBoxCheck, false);
    geoWinCheck(proof->m_mediaBoxCheck, false);
    geoWinCheck(proof->m_auxLinesCheck, true);
    geoWinChoose(proof->m_referenceBoxChoice, 3);
    geoWinCheck(proof->m_fontCheck, true);
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path drawn = geoSaved(s, "proof.pdf");
    const std::vector<TracedPath> paths = geoTrace(drawn, 1);
    const std::string proofSpace = "Separation(DeviceCMYK,ProofColor)";
    bool frame = false;
    std::vector<double> verticals;
    for (const TracedPath& p : paths) {
        if (!p.stroke || p.space != proofSpace)
            continue;
        if (p.points.size() >= 4) {
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (const auto& [x, y] : p.points) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            frame = frame || (std::fabs(x0 - 50) < 0.01 && std::fabs(y0 - 50) < 0.01 &&
                              std::fabs(x1 - 545) < 0.01 && std::fabs(y1 - 791) < 0.01);
        } else if (p.segment() && std::fabs(p.points[0].first - p.points[1].first) < 0.01) {
            verticals.push_back(p.points[0].first);
        }
    }
    EXPECT_TRUE(frame) << geoTraceText(paths);
    const double left = 50 + 10 * kGeoMm, right = 545 - 20 * kGeoMm;
    auto has = [&](double x) {
        for (double v : verticals)
            if (std::fabs(v - x) < 0.01)
                return true;
        return false;
    };
    EXPECT_TRUE(has(left)) << geoTraceText(paths);
    EXPECT_TRUE(has(right)) << geoTraceText(paths);
    for (double v : verticals)
        EXPECT_TRUE(std::fabs(v - left) < 0.01 || std::fabs(v - right) < 0.01 ||
                    std::fabs(v - 50) < 0.01 || std::fabs(v - 545) < 0.01)
            << v;
    // The labels name the distances near their lines.
    const std::vector<GeoWord> words = geoWords(drawn, 1);
    std::string all;
    for (const GeoWord& w : words)
        all += w.text + " ";
    EXPECT_NE(all.find("10"), std::string::npos) << all;
    EXPECT_NE(all.find("20"), std::string::npos) << all;
    // The proof colour is a plate of its own.
    const std::vector<std::pair<std::string, int>> plates = geoPlates(drawn, s.dir.path());
    bool proofPlate = false;
    for (const auto& [name, inked] : plates)
        proofPlate = proofPlate || (name == "ProofColor" && inked > 0);
    EXPECT_TRUE(proofPlate);
    // Remove (the page's second button): no proof plate, the page as before.
    ASSERT_TRUE(host.panel->m_undoButton->IsEnabled());
    geoWinPress(host.panel->m_undoButton);
    const fs::path removed = geoSaved(s, "removed.pdf");
    for (const auto& [name, inked] : geoPlates(removed, s.dir.path()))
        EXPECT_FALSE(name == "ProofColor" && inked > 0) << name;
    EXPECT_EQ(geoRenderHash(removed, s.dir.path(), "removed"), before);

    EXPECT_TRUE(geotest::qpdfClean(removed));
}

// Marks: trim marks at their offset with their length and width, register marks in "All" on
// every plate, grid marks outside the TrimBox drawn white under the mark colour.
TEST_F(GeometryWindows, MarksByTraceAndOnEveryPlate) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))]");
    // A page painting in CMYK and in the spot ink "Gold", so that there are five plates.
    ASSERT_TRUE(settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColor, CMYKColorSep\n"
        "c.setPageSize((595.276, 841.89))\n"
        "c.setFillColor(CMYKColor(0.2, 0.4, 0.6, 0.1))\n"
        "c.rect(100, 100, 200, 200, stroke=0, fill=1)\n"
        "c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold'))\n"
        "c.rect(320, 100, 100, 100, stroke=0, fill=1)\n"
        "c.showPage()\n",
        s.dir.path() / "inks.pdf"));
    ASSERT_TRUE(geotest::editWithPikepdf(s.dir.path() / "inks.pdf",
                                         "pdf.pages[0].obj.TrimBox = "
                                         "pikepdf.Array([60, 60, 535, 781])"));
    settingstest::HostView view(s.dir.path() / "inks.pdf");
    ToolDocument::Follow(view.view());
    geoWriteGridSet("Thirds", "X1=50000\nRX=1\n");
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    geoWinChoose(host.panel->m_unitChoice, 2); // pt
    auto* marks = host.show<PnlGeomMarks>(DlgGeometry::kPageMarks);
    ASSERT_NE(marks, nullptr);
    geoWinCheck(marks->m_trimMarksCheck, true);
    geoWinCheck(marks->m_registerMarksCheck, true);
    geoWinCheck(marks->m_extendMediaBoxCheck, false);
    if (marks->m_offsetFromBleedBoxCheck->GetValue())
        geoWinCheck(marks->m_offsetFromBleedBoxCheck, false);
    geoWinType(marks->m_trimOffsetCtrl, "8");
    geoWinType(marks->m_trimLengthCtrl, "24");
    geoWinType(marks->m_trimLineWidthCtrl, "0.75");
    geoWinChoose(marks->m_trimColorChoice, 0); // "All"
    const int set = marks->m_auxLineSetChoice->FindString("Thirds");
    ASSERT_NE(set, wxNOT_FOUND);
    geoWinChoose(marks->m_auxLineSetChoice, set);
    geoWinCheck(marks->m_auxLinesCheck, true);
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path marked = s.dir.path() / "marked.pdf";
    view.saveCopy(marked);
    ToolDocument::Follow(s.view->view());
    const std::vector<TracedPath> paths = geoTrace(marked, 1);
    const std::string all = "Separation(DeviceCMYK,All)";
    // Each corner: a horizontal and a vertical mark from 8 to 32 pt outside the trim edge.
    int trimMarks = 0;
    for (const TracedPath& p : paths) {
        if (!p.stroke || p.space.find(",All)") == std::string::npos ||
            std::fabs(p.width - 0.75) > 0.001)
            continue;
        for (double y : {60.0, 781.0})
            if (p.horizontal(y) && ((std::fabs(p.minX() - 28) < 0.01 && std::fabs(p.maxX() - 52) < 0.01) ||
                                    (std::fabs(p.minX() - 543) < 0.01 && std::fabs(p.maxX() - 567) < 0.01)))
                ++trimMarks;
        for (double x : {60.0, 535.0})
            if (p.vertical(x) && ((std::fabs(p.minY() - 28) < 0.01 && std::fabs(p.maxY() - 52) < 0.01) ||
                                  (std::fabs(p.minY() - 789) < 0.01 && std::fabs(p.maxY() - 813) < 0.01)))
                ++trimMarks;
    }
    EXPECT_EQ(trimMarks, 8) << geoTraceText(paths);
    // Grid marks every 50 mm from the TrimBox's left: first white at twice the width, then in
    // the mark colour.
    const double gx = 60 + 50 * kGeoMm;
    bool white = false, coloured = false;
    for (const TracedPath& p : paths) {
        if (!p.stroke || p.points.empty() || std::fabs(p.points[0].first - gx) > 0.01)
            continue;
        if (p.space == "DeviceGray" && p.colour == "1" && std::fabs(p.width - 1.5) < 0.001)
            white = true;
        if (p.space == all && std::fabs(p.width - 0.75) < 0.001 && white)
            coloured = true;
    }
    EXPECT_TRUE(white) << geoTraceText(paths);
    EXPECT_TRUE(coloured) << geoTraceText(paths);
    // Every plate carries the marks, outside the TrimBox (the lower-left corner's marks).
    const std::vector<std::pair<std::string, int>> plates = geoPlates(marked, s.dir.path());
    std::vector<std::string> names;
    for (const auto& [name, inked] : plates)
        names.push_back(name);
    for (const char* plate : {"Cyan", "Magenta", "Yellow", "Black", "Gold"}) {
        SCOPED_TRACE(plate);
        EXPECT_NE(std::find(names.begin(), names.end(), plate), names.end());
        EXPECT_GT(geoPlateInkIn(s.dir.path(), plate, 20, 20, 58, 58, 841.89), 0);
        // The register mark beside the middle of the left edge.
        EXPECT_GT(geoPlateInkIn(s.dir.path(), plate, 0, 380, 58, 460, 841.89), 0);
    }
    EXPECT_TRUE(geotest::qpdfClean(marked));
}

// Content: offsets typed into the page move the page's boxes, so the square and the label
// stand that much further right and up in the page by mutool trace and pdftotext -bbox.
TEST_F(GeometryWindows, ContentOffsetsMoveTheContentByTraceAndTextBoxes) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))]");
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    const fs::path start = geoSaved(s, "start.pdf");
    auto squareOf = [](const std::vector<TracedPath>& paths) {
        for (const TracedPath& p : paths)
            if (!p.stroke && p.points.size() >= 4 &&
                std::fabs(p.points[2].first - p.points[0].first) > 1)
                return std::make_pair(p.points[0].first, p.points[0].second);
        return std::make_pair(-1.0, -1.0);
    };
    auto labelOf = [](const std::vector<GeoWord>& words) {
        for (const GeoWord& w : words)
            if (w.text == "Page")
                return std::make_pair(w.x0, w.y0);
        return std::make_pair(-1.0, -1.0);
    };
    const auto square0 = squareOf(geoTrace(start, 1));
    const auto label0 = labelOf(geoWords(start, 1));
    ASSERT_GE(square0.first, 0);
    ASSERT_GE(label0.first, 0);
    geoWinChoose(host.panel->m_unitChoice, 2);
    auto* content = host.show<PnlGeomContent>(DlgGeometry::kPageContent);
    ASSERT_NE(content, nullptr);
    const double ox = content->m_xOffsetCtrl->heldValue();
    const double oy = content->m_yOffsetCtrl->heldValue();
    geoWinType(content->m_xOffsetCtrl, wxString::Format("%.4f", ox + 40));
    geoWinType(content->m_yOffsetCtrl, wxString::Format("%.4f", oy - 25));
    const fs::path moved = geoSaved(s, "moved.pdf");
    const auto square1 = squareOf(geoTrace(moved, 1));
    const auto label1 = labelOf(geoWords(moved, 1));
    EXPECT_NEAR(square1.first - square0.first, 40, 0.01);
    EXPECT_NEAR(square1.second - square0.second, -25, 0.01);
    EXPECT_NEAR(label1.first - label0.first, 40, 0.05);
    EXPECT_NEAR(label1.second - label0.second, -25, 0.05);
    EXPECT_TRUE(geotest::qpdfClean(moved));
    // Undo takes back the last move (the y offset); the x offset stays.
    ASSERT_TRUE(host.panel->m_undoButton->IsEnabled());
    geoWinPress(host.panel->m_undoButton);
    const auto square2 = squareOf(geoTrace(geoSaved(s, "back.pdf"), 1));
    EXPECT_NEAR(square2.first, square0.first + 40, 0.01);
    EXPECT_NEAR(square2.second, square0.second, 0.01);
}

// Tiles: an A4 page cut into 2 x 2 tiles gives the boxes mutool poster gives the same page.
TEST_F(GeometryWindows, TilesEqualThoseOfMutoolPoster) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))]");
    const fs::path poster = s.dir.path() / "poster.pdf";
    ASSERT_EQ(fptest::runProgram({"mutool", "poster", "-x", "2", "-y", "2", s.file.string(),
                                  poster.string()})
                  .exitCode,
              0);
    ASSERT_EQ(geotest::pageCount(poster), 4);
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    geoWinChoose(host.panel->m_unitChoice, 2);
    auto* split = host.show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    geoWinChoose(split->m_modeChoice, 2); // tiles
    geoWinType(split->m_tileWidthCtrl, "297.638");
    geoWinType(split->m_tileHeightCtrl, "420.945");
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path tiles = geoSaved(s, "tiles.pdf");
    ASSERT_EQ(geotest::pageCount(tiles), 4);
    // Each tile's visible box (the CropBox, falling back to the MediaBox), in the page's own
    // space, compared as a set with poster's.
    auto boxes = [](const fs::path& f) {
        std::vector<std::vector<double>> out;
        for (int n = 0; n < 4; ++n) {
            std::vector<double> b = geoWinBox(f, n, "CropBox");
            for (double& v : b)
                v = std::round(v * 10) / 10;
            out.push_back(b);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(boxes(tiles), boxes(poster));
    EXPECT_TRUE(geotest::qpdfClean(tiles));
}

// Bleed: a page whose colour stops at the trim edge gets content into the bleed: the pixels
// beyond the edge carry the edge's colour, and the MediaBox grows by the bleed.
TEST_F(GeometryWindows, BleedFillsBeyondTheTrimEdgeInPixels) {
    GeoWinSetup s("[(595.276, 841.89, None)]");
    ASSERT_TRUE(settingstest::runReportLab(
        "c.setPageSize((595.276, 841.89))\n"
        "c.setFillColorRGB(0.9, 0.1, 0.1)\n"
        "c.rect(0, 0, 595.276, 841.89, stroke=0, fill=1)\n"
        "c.setFillColorRGB(0.1, 0.1, 0.9)\n"
        "c.rect(0, 400, 595.276, 100, stroke=0, fill=1)\n"
        "c.showPage()\n",
        s.dir.path() / "edge.pdf"));
    settingstest::HostView view(s.dir.path() / "edge.pdf");
    ToolDocument::Follow(view.view());
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    geoWinChoose(host.panel->m_unitChoice, 0); // mm
    auto* bleed = host.show<PnlGeomBleed>(DlgGeometry::kPageBleed);
    ASSERT_NE(bleed, nullptr);
    geoWinType(bleed->m_bleedLeftCtrl, "5");
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path bled = s.dir.path() / "bled.pdf";
    view.saveCopy(bled);

    ToolDocument::Follow(s.view->view());
    const std::vector<double> media = geoWinBox(bled, 0, "MediaBox");
    const std::vector<double> trim = geoWinBox(bled, 0, "TrimBox");
    ASSERT_EQ(media.size(), 4u);
    ASSERT_EQ(trim.size(), 4u);
    const double b = 5 * kGeoMm;
    EXPECT_NEAR(trim[0] - media[0], b, 0.01);
    EXPECT_NEAR(media[2] - trim[2], b, 0.01);
    EXPECT_NEAR(trim[1] - media[1], b, 0.01);
    EXPECT_NEAR(media[3] - trim[3], b, 0.01);
    // Pixels 2 mm beyond the left trim edge: red below and above the blue band, blue in it.
    const std::string out = settingstest::runPython(
        "import sys, subprocess, glob\n"
        "import numpy as np\n"
        "from PIL import Image\n"
        "subprocess.run(['pdftoppm', '-r', '72', '-png', '-f', '1', '-l', '1', sys.argv[1],\n"
        "                sys.argv[2]], check=True)\n"
        "a = np.asarray(Image.open(sorted(glob.glob(sys.argv[2] + '*.png'))[0]).convert('RGB'))\n"
        "mx0, my1, tx0, ty0 = [float(v) for v in sys.argv[3:7]]\n"
        "col = int(round(tx0 - mx0 - 2 * 72 / 25.4))\n"
        "def at(y):\n"
        "    return ' '.join(str(int(v)) for v in a[int(round(my1 - y)), col])\n"
        "print(at(ty0 + 200)); print(at(ty0 + 450)); print(at(ty0 - 2 * 72 / 25.4 + 0.5))\n",
        {bled.string(), (s.dir.path() / "bled").string(), std::to_string(media[0]),
         std::to_string(media[3]), std::to_string(trim[0]), std::to_string(trim[1])});
    std::istringstream in(out);
    int r, g, bl;
    ASSERT_TRUE(in >> r >> g >> bl) << out;
    EXPECT_GT(r, 200);
    EXPECT_LT(bl, 60);
    ASSERT_TRUE(in >> r >> g >> bl) << out;
    EXPECT_LT(r, 60);
    EXPECT_GT(bl, 200);
    ASSERT_TRUE(in >> r >> g >> bl) << out;
    EXPECT_GT(r, 200);
    EXPECT_TRUE(geotest::qpdfClean(bled));
}

// Apply with Shift runs the page over chosen files: each copy comes out as the open document
// does from the same page's Apply (page sizes and format, by the resolved qpdf --json).
TEST_F(GeometryWindows, AShiftApplyOverCopiesEqualsTheRunOnTheOpenDocument) {
    GeoWinSetup s;
    const fs::path copies[2] = {s.dir.path() / "copy1.pdf", s.dir.path() / "copy2.pdf"};
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        for (const fs::path& c : copies)
            a.paths.push_back(c.wstring());
        return a;
    });
    auto withShift = [&](bool on) {
        fphost::Views::instance().modifiers = on ? ASUns32(AV_SHIFT) : 0u;
    };
    struct Run {
        const char* what;
        std::function<void()> set;
    };
    auto* sizes = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    ASSERT_NE(sizes, nullptr);
    const Run runs[] = {
        {"page sizes",
         [&] {
             auto* p = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
             geoWinChoose(p->m_boxChoice, 3);
             p->OnReferencePoint(6);
             geoWinType(p->m_setXOffsetCtrl, "20");
             geoWinType(p->m_setYOffsetCtrl, "30");
             geoWinType(p->m_setWidthCtrl, "400");
             geoWinType(p->m_setHeightCtrl, "600");
         }},
        {"format",
         [&] {
             auto* f = host.show<PnlGeomFormat>(DlgGeometry::kPageFormat);
             for (wxCheckBox* c : {f->m_scaleContentCheck, f->m_fitPageCheck})
                 if (c->GetValue())
                     geoWinCheck(c, false);
             geoWinCheck(f->m_reorientCheck, true);
             geoWinChoose(f->m_reorientChoice, 0);
             geoWinCheck(f->m_scalePageCheck, true);
             geoWinType(f->m_pageWidthPercentCtrl, "50");
         }},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const fs::path start = geoSaved(s, "start.pdf");
        for (const fs::path& c : copies)
            fs::copy_file(start, c, fs::copy_options::overwrite_existing);
        r.set();
        ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
        withShift(true);
        geoWinPress(host.panel->m_applyButton);
        withShift(false);
        // The open document is untouched by the run over the files.
        EXPECT_EQ(geoWinJson(geoSaved(s, "untouched.pdf")), geoWinJson(start));
        r.set();
        geoWinPress(host.panel->m_applyButton);
        const std::string open = geoWinJson(geoSaved(s, "open.pdf"));
        EXPECT_NE(open, geoWinJson(start));
        for (const fs::path& c : copies)
            EXPECT_EQ(geoWinJson(c), open) << c;
        geoWinPress(host.panel->m_undoButton);
    }
}

// The grid lines the proof colour writes, by mutool trace, for the grid's rules: a non-positive
// distance still counts as a step, the alternating order, repetition past the box, and the
// mirrored side on the first (0-based even) or the second page.
TEST_F(GeometryWindows, GridLinesFollowOrdersRepeatAndMirrorByTrace) {
    GeoWinSetup s("[(595.276, 841.89, None)] * 2");
    struct GridCase {
        const char* name;
        const char* keys;
        std::vector<double> page1, page2; // line positions in mm from the TrimBox's left
    };
    const double w = 595.276 / kGeoMm;
    const GridCase cases[] = {
        {"StepOfZero", "X1=10000\nX3=10000\n", {10, 20}, {10, 20}},
        {"Alternating", "X1=10000\nX2=20000\nXORD=2\n", {10, w - 20}, {10, w - 20}},
        // The written lines stop at the box (a line beyond the page would show nowhere).
        {"Repeated", "X1=50000\nRX=1\n", {50, 100, 150, 200}, {50, 100, 150, 200}},
        {"MirrorFirst", "X1=10000\nXMIR=1\n", {w - 10}, {10}},
        {"MirrorSecond", "X1=10000\nXMIR=2\n", {10}, {w - 10}},
    };
    for (const GridCase& c : cases)
        geoWriteGridSet(c.name, c.keys);
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    geoWinChoose(host.panel->m_unitChoice, 0);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    auto* proof = host.show<PnlGeomProofColor>(DlgGeometry::kPageProofColor);
    ASSERT_NE(proof, nullptr);
    geoWinCheck(proof->m_trimBoxCheck, false);
    geoWinCheck(proof->m_bleedBoxCheck, false);
    geoWinCheck(proof->m_mediaBoxCheck, false);
    geoWinCheck(proof->m_fontCheck, false);
    geoWinChoose(proof->m_referenceBoxChoice, 3);
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int set = proof->m_auxLineSetChoice->FindString(c.name);
        ASSERT_NE(set, wxNOT_FOUND);
        geoWinChoose(proof->m_auxLineSetChoice, set);
        if (!proof->m_auxLinesCheck->GetValue())
            geoWinCheck(proof->m_auxLinesCheck, true);
        ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
        geoWinPress(host.panel->m_applyButton);
        const fs::path drawn = geoSaved(s, "grid.pdf");
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(page);
            const std::vector<TracedPath> paths = geoTrace(drawn, page);
            std::vector<double> lines;
            for (const TracedPath& p : paths)
                if (p.stroke && p.space.find("ProofColor") != std::string::npos && p.segment() &&
                    std::fabs(p.points[0].first - p.points[1].first) < 0.01) {
                    const double at = p.points[0].first / kGeoMm;
                    // The box's own edges are the grid's outline, not its lines.
                    if (at > 0.01 && at < w - 0.01 &&
                        std::find_if(lines.begin(), lines.end(), [&](double v) {
                            return std::fabs(v - at) < 0.01;
                        }) == lines.end())
                        lines.push_back(at);
                }
            std::sort(lines.begin(), lines.end());
            const std::vector<double>& expected = page == 1 ? c.page1 : c.page2;
            ASSERT_EQ(lines.size(), expected.size()) << geoTraceText(paths);
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_NEAR(lines[i], expected[i], 0.01) << i;
        }
        // Remove before the next case.
        geoWinPress(host.panel->m_undoButton);
    }
}

// Page sizes over a document of mixed sizes turned by 0 to 270 degrees, one with a CropBox off
// the origin and one whose MediaBox comes from the page tree: each page gets the TrimBox at the
// typed place (by pdfinfo -box), and Undo gives the document back (by the resolved qpdf --json);
// the main panel warns about the differing boxes.
TEST_F(GeometryWindows, PageSizesOnMixedTurnedAndInheritedPages) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300)), (612, 792, (50, 50, 150, 150)),"
                  " (419.528, 595.276, None), (841.89, 1190.551, None)]",
                  "pdf.pages[1].obj.Rotate = 90\n"
                  "pdf.pages[2].obj.Rotate = 180\n"
                  "pdf.pages[3].obj.Rotate = 270\n"
                  "pdf.pages[1].obj.CropBox = pikepdf.Array([20, 30, 600, 780])\n"
                  "pdf.Root.Pages.MediaBox = pikepdf.Array([0, 0, 841.89, 1190.551])\n"
                  "del pdf.pages[3].obj.MediaBox");
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    // The box warning counts the distinct sizes: four MediaBoxes and CropBoxes (turning the
    // pages upright writes a CropBox to each), no TrimBox.
    EXPECT_NE(
        captured.messages.text().find(std::to_string(kReportWarning) +
                                      " Sizes on the pages: MediaBox 4, CropBox 4, TrimBox 0."),
        std::string::npos)
        << captured.messages.text();
    // Binding the tool turns each page upright: no /Rotate, a landscape box where it was turned
    // by 90 or 270 degrees.
    const fs::path start = geoSaved(s, "start.pdf");
    const std::string before = geoWinJson(start);
    const double sizes[4][2] = {{595.276, 841.89}, {792, 612}, {419.528, 595.276},
                                {1190.551, 841.89}};
    for (int n = 0; n < 4; ++n) {
        const std::vector<double> media = geoWinBox(start, n, "MediaBox");
        ASSERT_EQ(media.size(), 4u);
        EXPECT_NEAR(media[2] - media[0], sizes[n][0], 0.01) << n;
        EXPECT_NEAR(media[3] - media[1], sizes[n][1], 0.01) << n;
    }
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    auto* sizesPage = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    ASSERT_NE(sizesPage, nullptr);
    geoWinChoose(sizesPage->m_boxChoice, 3);
    sizesPage->OnReferencePoint(6);
    geoWinType(sizesPage->m_setXOffsetCtrl, "20");
    geoWinType(sizesPage->m_setYOffsetCtrl, "30");
    geoWinType(sizesPage->m_setWidthCtrl, "200");
    geoWinType(sizesPage->m_setHeightCtrl, "300");
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path applied = geoSaved(s, "applied.pdf");
    // The place is taken from each page's visible corner: the CropBox's lower left (the
    // MediaBox's where the CropBox is the whole page).
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const std::vector<double> crop = geoWinBox(start, n, "CropBox");
        const std::vector<double> trim = geoWinBox(applied, n, "TrimBox");
        ASSERT_EQ(crop.size(), 4u);
        ASSERT_EQ(trim.size(), 4u);
        EXPECT_NEAR(trim[0] - crop[0], 20, 0.01);
        EXPECT_NEAR(trim[1] - crop[1], 30, 0.01);
        EXPECT_NEAR(trim[2] - trim[0], 200, 0.01);
        EXPECT_NEAR(trim[3] - trim[1], 300, 0.01);
    }
    EXPECT_TRUE(geotest::qpdfClean(applied));
    ASSERT_TRUE(host.panel->m_undoButton->IsEnabled());
    geoWinPress(host.panel->m_undoButton);
    EXPECT_EQ(geoWinJson(geoSaved(s, "undone.pdf")), before);
}

// A page whose contents cannot be read (a Flate stream of noise): the content and bleed runs
// report it and leave that page's contents as they were, byte for byte; the other pages run.
TEST_F(GeometryWindows, ADamagedPageIsReportedAndLeftAsItWas) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))] * 3",
                  "import zlib\n"
                  "noise = bytes((i * 37 + 11) % 251 for i in range(400))\n"
                  "pdf.pages[1].obj.Contents = pdf.make_stream(noise)\n"
                  "pdf.pages[1].obj.Contents.Filter = pikepdf.Name.FlateDecode");
    auto rawContents = [](const fs::path& f, int n) {
        return settingstest::runPython(
            "import sys, pikepdf, hashlib\n"
            "pdf = pikepdf.open(sys.argv[1])\n"
            "c = pdf.pages[int(sys.argv[2])].obj.Contents\n"
            "print(hashlib.md5(c.read_raw_bytes()).hexdigest())\n",
            {f.string(), std::to_string(n)});
    };
    settingstest::CapturedRun captured;
    GeoPageHost host(&captured.run);
    const fs::path start = geoSaved(s, "start.pdf");
    const std::string damaged = rawContents(start, 1);
    ASSERT_FALSE(damaged.empty());
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    auto* content = host.show<PnlGeomContent>(DlgGeometry::kPageContent);
    ASSERT_NE(content, nullptr);
    geoWinCheck(content->m_centerContentCheck, false);
    geoWinCheck(content->m_clipObjectsCheck, true);
    geoWinCheck(content->m_removeOutsideCheck, false);
    captured.messages.Clear();
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path clipped = geoSaved(s, "clipped.pdf");
    EXPECT_NE(captured.messages.text().find("2 "), std::string::npos) << captured.messages.text();
    EXPECT_EQ(rawContents(clipped, 1), damaged);
    EXPECT_NE(rawContents(clipped, 0), rawContents(start, 0));
    auto* bleed = host.show<PnlGeomBleed>(DlgGeometry::kPageBleed);
    ASSERT_NE(bleed, nullptr);
    geoWinType(bleed->m_bleedLeftCtrl, "5");
    captured.messages.Clear();
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    // The damaged page is named with an error.
    const std::string lines = captured.messages.text();
    EXPECT_NE(lines.find("2 The page content could not be read: Page 2"), std::string::npos)
        << lines;
    const fs::path bled = geoSaved(s, "bled.pdf");
    EXPECT_EQ(rawContents(bled, 1), damaged);
}
