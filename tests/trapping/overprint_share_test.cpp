// An overprinting layer's colour beside a partner whose box meets its own in a strip a few
// micrometres wide: the colour is composed from the layers below over that strip, so a layer
// that lies under nearly all of it counts. Ghostscript's tiffsep plates of the trapped page show
// that the trap carries the inks truly seen beside it, the magenta under the overprinting cyan
// among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// Four Bezier quarters about (cx, cy), filled.
std::string disc(double cx, double cy, double r) {
    const double k = 0.5523 * r;
    std::ostringstream s;
    s << cx + r << " " << cy << " m " << cx + r << " " << cy + k << " " << cx + k << " " << cy + r
      << " " << cx << " " << cy + r << " c " << cx - k << " " << cy + r << " " << cx - r << " "
      << cy + k << " " << cx - r << " " << cy << " c " << cx - r << " " << cy - k << " " << cx - k
      << " " << cy - r << " " << cx << " " << cy - r << " c " << cx + k << " " << cy - r << " "
      << cx + r << " " << cy - k << " " << cx + r << " " << cy << " c h f\n";
    return s.str();
}

// The 300 x 300 point page of the content with /Op (overprint in mode 1), trapped 100 µm wide.
struct SharePage {
    fptest::TempDir work;
    fs::path source = work / "source.pdf", trapped = work / "trapped.pdf";
    AnyInfo info;

    explicit SharePage(const std::string& content) {
        {
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 300, 300}));
            CosObj op = dict(cos);
            pdfDictPut(op, "Type", name(cos, "ExtGState"));
            pdfDictPut(op, "OP", CosNewBoolean(cos, false, true));
            pdfDictPut(op, "op", CosNewBoolean(cos, false, true));
            pdfDictPut(op, "OPM", integer(cos, 1));
            CosObj states = dict(cos);
            pdfDictPut(states, "Op", op);
            CosObj resources = dict(cos);
            pdfDictPut(resources, "ExtGState", states);
            pdfDictPut(doc.page(0), "Resources", resources);
            pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
            doc.save(source);
        }
        bindHost();
        TestDoc doc(source);
        Page::TrapOptions o;
        o.version = 400;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        TrapColor table;
        TrapParams params;
        params.WidthX = params.WidthY = 100;
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        bool written = false;
        EXPECT_TRUE(page->autoTrapSets(tables, sets, 1, &written, PageViews::Kept))
            << messagesOf(info);
        EXPECT_TRUE(written);
        doc.save(trapped);
    }

    // The plates' ink amounts (1/10000) at each point (x y in points), by point and ink.
    std::map<std::string, int> platesAt(const std::vector<std::pair<double, double>>& points) {
        std::vector<std::string> argv = {fptest::python3(),
                                          (fptest::sourceDir() / "tests/trapping/plate_values.py")
                                              .string(),
                                          trapped.string(), (work / "plates").string(), "1200"};
        for (auto [x, y] : points) {
            argv.push_back(std::to_string(x));
            argv.push_back(std::to_string(y));
        }
        const auto r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::map<std::string, int> out;
        std::istringstream in(r.out);
        double px, py;
        std::string ink;
        int amount;
        while (in >> px >> py >> ink >> amount) {
            std::ostringstream key;
            key << px << " " << py << " " << ink;
            out[key.str()] = amount;
        }
        return out;
    }
};

} // namespace

// A magenta disc under an overprinting 80 % cyan box; a black box above overlaps the cyan one
// by 0.02 pt (7 µm), so the cyan's colour beside it is composed over a strip that narrow. The
// disc lies under all of the strip but 0.4 of its 60 points. The cyan, the lighter, spreads into
// the black, and the band it paints there must carry the magenta seen beside the edge: before,
// the disc's share of the strip came out 0 and the band held cyan and black only.
TEST(OverprintShare, ATrapBesideANarrowOverlapCarriesTheInksUnderTheOverprint) {
    std::string content = "0 1 0 0 k " + disc(170, 150, 42.286);
    content += "q /Op gs 0.8 0 0 0 k 100 100 100 100 re f Q\n";
    content += "0 0 0 1 k 199.98 120 60 60 re f\n";
    SharePage page(content);
    // Beside the edge on the cyan's side, in the band (100 µm = 0.283 pt into the black), and
    // beyond it; at three heights along the edge.
    std::vector<std::pair<double, double>> points;
    for (double y : {125.0, 150.0, 175.0})
        for (double x : {199.6, 200.1, 200.6})
            points.push_back({x, y});
    auto plates = page.platesAt(points);
    auto at = [&](double x, double y, const char* ink) {
        std::ostringstream key;
        key << x << " " << y << " " << ink;
        return plates.count(key.str()) ? plates[key.str()] : -1;
    };
    for (double y : {125.0, 150.0, 175.0}) {
        SCOPED_TRACE(testing::Message() << "y " << y);
        // What the page shows beside the edge: the cyan over the disc's magenta.
        EXPECT_NEAR(at(199.6, y, "Cyan"), 8000, 60);
        EXPECT_EQ(at(199.6, y, "Magenta"), 10000);
        EXPECT_EQ(at(199.6, y, "Black"), 0);
        // The band: the black with the cyan and the magenta spread into it.
        EXPECT_NEAR(at(200.1, y, "Cyan"), 8000, 60);
        EXPECT_EQ(at(200.1, y, "Magenta"), 10000);
        EXPECT_EQ(at(200.1, y, "Black"), 10000);
        // Beyond the band the black is alone.
        EXPECT_EQ(at(200.6, y, "Cyan"), 0);
        EXPECT_EQ(at(200.6, y, "Magenta"), 0);
        EXPECT_EQ(at(200.6, y, "Black"), 10000);
    }
}
