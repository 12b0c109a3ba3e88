// The layout modification pipeline on generated tickets: when it leaves a layout alone, what a
// typical run does to the sheets (checked apart with numpy and shapely), the booklet attempt,
// tiling and malformed tickets.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"
#include "pdf/cos/support/cos_host.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Attributes the parameter reader records on the Layout whenever it runs.
const std::vector<std::string> kReaderMarks = {"//*/@KVX:EffectiveRotation",
                                               "//*/@KVX:ScaleToFitMedia"};

class Pipeline {
public:
    explicit Pipeline(std::vector<std::string> generator, int seed = 1) {
        costest::bindHost();
        file_ = dir_ / "t.jdf";
        std::vector<std::string> args{"layout", file_.string(), "--seed", std::to_string(seed)};
        args.insert(args.end(), generator.begin(), generator.end());
        runTickets(args);
        EXPECT_EQ(base.openJT(OSPath(file_.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        JDF::JDFNode root = base.jdfDoc->GetJDFRoot();
        base.layout = JDF::JDFLayout(root.GetResourceByID("L1"));
        base.layoutPreparationParams = root.GetResourceByID("LPP1");
    }

    int run(LayoutModificationParams& params) {
        return base.modify_Layout(OSPath(dir_.path().wstring()), params, ImpoLayoutParams(), 0,
                                  KvPDF_Base::ProcessColors::Added);
    }

    // Saves the ticket; xmllint must pass it.
    fs::path save(const std::string& name) {
        const fs::path out = dir_ / name;
        EXPECT_EQ(base.jdfDoc->Write2File(WString(out.string())), 1);
        EXPECT_EQ(xmllintProblems(out), "");
        return out;
    }

    std::vector<JDF::JDFSurface> surfaces() const { return frontAndBackSurfaces(base.layout); }

    static JDF::JDFRectangle box(const JDF::JDFResource& r) {
        return JDF::JDFRectangle(r.GetInheritedAttribute("SurfaceContentsBox"));
    }

    // tickets.py check of the saved ticket against the one generated, one map per surface:
    // a matrix and, when clip is given, the box the objects were cut to.
    std::string check(const fs::path& after, const std::vector<std::vector<double>>& maps,
                      const std::vector<std::vector<double>>& clips = {}) {
        std::ostringstream json;
        json.precision(17);
        json << "{\"tol\": 1e-6, \"xmr\": true, \"surfaces\": [";
        for (std::size_t i = 0; i < maps.size(); ++i) {
            json << (i ? "," : "") << "{\"m\": [";
            for (std::size_t k = 0; k < 6; ++k)
                json << (k ? "," : "") << maps[i][k];
            json << "], \"inside\": true";
            if (i < clips.size() && !clips[i].empty())
                json << ", \"clip\": [" << clips[i][0] << "," << clips[i][1] << "," << clips[i][2]
                     << "," << clips[i][3] << "]";
            json << "}";
        }
        json << "]}";
        fptest::writeFile(dir_ / "maps.json", json.str());
        return runTickets({"check", file_.string(), after.string(), (dir_ / "maps.json").string()});
    }

    const fs::path& file() const { return file_; }
    const fs::path& dir() const { return dir_.path(); }

    KvPDF_Base base;

private:
    fptest::TempDir dir_;
    fs::path file_;
};

// The same and the original places of the marks that a run records.
const std::vector<std::string> kRunMarks = {
    "//*/@KVX:EffectiveRotation", "//*/@KVX:ScaleToFitMedia", "//*/@KVX:XMR_CTM",
    "//*/@KVX:XMR_ClipBox", "//*/@KVX:XMR_MarksContentsBox"};

// The canonical form of the ticket as it is in memory, without the listed attributes.
std::string memoryForm(Pipeline& p, const std::string& name,
                       const std::vector<std::string>& dropped = kReaderMarks) {
    return canonicalForm(p.save(name), dropped);
}

} // namespace

TEST(KvPDF_Base, PipelineLeavesALayoutAloneWhenNothingAsksForAChange) {
    struct Case {
        const char* name;
        std::vector<std::string> generator;
        bool applied;
        const wchar_t* message;
    } cases[] = {
        {"page print",
         {"--sequence-type", "PagePrint"},
         false,
         L"Check, if Layout Modifications are necessary for SequenceType: 'PagePrint'"},
        // Centring does not count for a page printer.
        {"page printer centring",
         {"--tool-type", "PagePrinter", "--image-shift-center"},
         false,
         L"ToolType: 'PagePrinter'..."},
        {"page print clipped",
         {"--sequence-type", "PagePrint", "--clip-source", "Paper"},
         true,
         L"Must apply Layout Modifications due to format adjustment settings"},
        {"page print reduced",
         {"--sequence-type", "PagePrint", "--fit-policy", "ReduceToFit"},
         true,
         L"Must apply Layout Modifications due to format adjustment settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline p(c.generator);
        const std::string before = canonicalForm(p.file(), kReaderMarks);
        LayoutModificationParams params;
        TraceCapture trace;
        EXPECT_EQ(p.run(params), 1);
        EXPECT_TRUE(trace.has(c.message)) << trace.all();
        EXPECT_EQ(trace.has(L"Skipping Layout Modification step"), !c.applied);
        EXPECT_EQ(params.layoutChanged, c.applied);
        if (!c.applied)
            EXPECT_EQ(memoryForm(p, "after.jdf"), before);
    }
}

TEST(KvPDF_Base, PipelineReducesALargeLayoutToItsMedia) {
    // Landscape and portrait sheets, each larger than the media both ways: each sheet is
    // scaled by its own fit.
    Pipeline p({"--sheets", "5", "--sheet-media", "--media-size", "500", "400", "--fit-policy",
                "ReduceToFit", "--rotate", "Rotate0"},
               3);
    std::vector<std::vector<double>> maps;
    for (const JDF::JDFSurface& s : p.surfaces()) {
        const JDF::JDFRectangle b = Pipeline::box(s);
        ASSERT_TRUE(b.Width() > 500 && b.Height() > 400);
        const double scale = std::min(500 / b.Width(), 400 / b.Height());
        maps.push_back({scale, 0, 0, scale, 0, 0});
    }
    LayoutModificationParams params;
    EXPECT_EQ(p.run(params), 1);
    EXPECT_TRUE(params.layoutChanged);
    EXPECT_EQ(params.sizePolicy, 2);
    const fs::path after = p.save("after.jdf");
    EXPECT_EQ(p.check(after, maps), "");
    JDF::JDFRectangle last;
    for (const JDF::JDFSignature& sig : p.base.layout.GetSignatureVector())
        for (const JDF::JDFSheet& sheet : sig.GetSheetVector()) {
            last = Pipeline::box(sheet);
            EXPECT_LE(last.Width(), 500 + 1e-9);
            EXPECT_LE(last.Height(), 400 + 1e-9);
        }
    // The sheets refer to one media: it takes the size of the last sheet.
    JDF::JDFXYPair d(p.base.jdfDoc->GetJDFRoot().GetResourceByID("M1").GetAttribute("Dimension"));
    EXPECT_NEAR(d.GetX(), last.Width(), 1e-9);
    EXPECT_NEAR(d.GetY(), last.Height(), 1e-9);
    const std::string text = fptest::readFile(after);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST(KvPDF_Base, PipelineClipsALargeLayoutToTheLargestPage) {
    Pipeline p({"--sheets", "4", "--media-size", "500", "400", "--fit-policy", "ClipToMaxPage",
                "--rotate", "Rotate0"},
               4);
    std::vector<std::vector<double>> clips;
    for (const JDF::JDFSurface& s : p.surfaces()) {
        const JDF::JDFRectangle b = Pipeline::box(s);
        clips.push_back({0, 0, 500, 400});
        ASSERT_TRUE(b.Width() > 500 || b.Height() > 400);
    }
    LayoutModificationParams params;
    EXPECT_EQ(p.run(params), 1);
    EXPECT_EQ(params.sizePolicy, 3);
    for (const JDF::JDFSurface& s : p.surfaces())
        EXPECT_EQ(Pipeline::box(s).GetString(), WString("0 0 500 400"));
    const std::vector<std::vector<double>> maps(clips.size(), {1, 0, 0, 1, 0, 0});
    EXPECT_EQ(p.check(p.save("after.jdf"), maps, clips), "");
}

TEST(KvPDF_Base, PipelineSidesSettings) {
    struct Case {
        const char* sides;
        bool warned;
    } cases[] = {{"TwoSidedFlipY", false}, {"OneSidedFront", false}, {"Bogus", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        // A layout that fits and is not turned: no step changes a sheet.
        Pipeline p({"--sides", c.sides, "--rotate", "Rotate0"});
        LayoutModificationParams params;
        TraceCapture trace;
        EXPECT_EQ(p.run(params), 1);
        EXPECT_EQ(trace.count(L"Unsupported 'Sides' attribute found: Bogus", L"WARNING"),
                  c.warned ? 1 : 0);
        const std::vector<std::vector<double>> maps(p.surfaces().size(), {1, 0, 0, 1, 0, 0});
        EXPECT_EQ(p.check(p.save("after.jdf"), maps), "");
    }
}

TEST(KvPDF_Base, PipelineBookletAttemptFailsAndLeavesTheTicket) {
    // 1000 wide on a media 1000 wide less twice a printer margin of 5.
    Pipeline p({"--media-size", "1000", "1400", "--rotate", "Rotate0", "--printer-margin", "5"});
    const std::string before = canonicalForm(p.file(), kReaderMarks);
    LayoutModificationParams params;
    params.sizePolicy = 4;
    params.outputFileName = L"/tmp/booklet.pdf";
    TraceCapture trace;
    EXPECT_EQ(p.run(params), 0);
    EXPECT_TRUE(params.outputFileName.empty());
    EXPECT_TRUE(trace.has(L"Layout does nor fit to material -> Creating a Booklet..."));
    EXPECT_EQ(trace.count(L"****** AutoImpose PDF FAILED! *******", L"ERROR"), 1);
    EXPECT_EQ(trace.count(L"Failed to create the Booklet PDF from Layout file: /tmp/booklet.pdf",
                          L"ERROR"),
              1);
    EXPECT_EQ(memoryForm(p, "after.jdf"), before);
}

TEST(KvPDF_Base, PipelineTilesALayoutLargerThanItsMedia) {
    // Sheets up to 1000 x 1000 on a media of 600 x 800 with an overlap of 20 on each edge:
    // tiles of 560 x 760, two across and two down, on every surface.
    Pipeline p({"--sheets", "3", "--media-size", "600", "800", "--rotate", "Rotate0", "--tiling",
                "--overlap", "20"},
               5);
    double maxW = 0, maxH = 0;
    for (const JDF::JDFSurface& s : p.surfaces()) {
        maxW = std::max(maxW, Pipeline::box(s).Width());
        maxH = std::max(maxH, Pipeline::box(s).Height());
    }
    const std::size_t tiles =
        static_cast<std::size_t>(std::ceil(maxW / 560) * std::ceil(maxH / 760));
    ASSERT_GT(tiles, 1u);
    LayoutModificationParams params;
    TraceCapture trace;
    EXPECT_EQ(p.run(params), 1);
    EXPECT_FALSE(trace.has(L"Tiling the Layout failed.")) << trace.all();
    EXPECT_EQ(p.base.jdfDoc->GetJDFRoot().GetResourceByID("T1").GetPartitions().size(), tiles);
    for (const JDF::JDFSurface& s : p.surfaces())
        EXPECT_EQ(s.GetPartitions().size(), tiles);
    p.save("after.jdf");
}

TEST(KvPDF_Base, PipelineTilingWithAnOverlapThatLeavesNoRoom) {
    struct Case {
        const char* overlap;
        const wchar_t* message;
        const wchar_t* level;
    } cases[] = {
        // Half the media or more: one tile.
        {"300.5", L"The tile overlap leaves no room on the media", L"WARNING"},
        // A sliver of a micrometre per tile: refused rather than a third of a million tiles.
        {"300", L"more than 10000; the tile overlap leaves too little of each tile", L"ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlap);
        Pipeline p({"--sheets", "1", "--media-size", "600", "800", "--rotate", "Rotate0",
                    "--tiling", "--overlap", c.overlap});
        const std::string before = canonicalForm(p.file(), kRunMarks);
        LayoutModificationParams params;
        TraceCapture trace;
        EXPECT_EQ(p.run(params), 1);
        EXPECT_EQ(trace.count(c.message, c.level), 1) << trace.all();
        EXPECT_TRUE(p.base.jdfDoc->GetJDFRoot().GetResourceByID("T1").GetPartitions().empty());
        EXPECT_EQ(memoryForm(p, "after.jdf", kRunMarks), before);
    }
}

TEST(KvPDF_Base, PipelineOnAMalformedOrMissingLayout) {
    // A number that is none ends the run with the ticket document's exception.
    Pipeline bad({"--page-size", "500 abc"});
    const auto before = fs::last_write_time(bad.file());
    const std::string text = fptest::readFile(bad.file());
    LayoutModificationParams params;
    try {
        bad.run(params);
        ADD_FAILURE() << "no exception";
    } catch (const RIRI::UPException& e) {
        EXPECT_EQ(e.kind(), RIRI::UPException::JDF_ERROR);
        EXPECT_NE(std::string(e.what()).find("The job ticket's Layout cannot be modified"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(fs::last_write_time(bad.file()), before);
    EXPECT_EQ(fptest::readFile(bad.file()), text);

    // Without a Layout there is nothing to change.
    Pipeline none({"--clip-source", "Paper"});
    none.base.layout = JDF::JDFLayout();
    const std::string unchanged = canonicalForm(none.file(), kReaderMarks);
    LayoutModificationParams p2;
    EXPECT_EQ(none.run(p2), 1);
    EXPECT_EQ(memoryForm(none, "after.jdf"), unchanged);
}
