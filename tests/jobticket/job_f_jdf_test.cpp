// Tiling: the grid, the Tile resource, the tiling marks and the tile-number strips.
#include "jobticket/job_f_jdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "jdf/jdf_parser.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/reader_boxes.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

double mm(double v) {
    return v * 72 / 25.4;
}

struct TileTicket {
    fptest::TempDir dir;
    KvPDF_Base base;
    fs::path marks;

    TileTicket(double layoutW, double layoutH, const std::string& tileAttributes,
               const char* types = "LayoutPreparation Imposition Tiling DigitalPrinting") {
        costest::bindHost();
        marks = dir / "marks";
        fs::create_directory(marks);
        runImages({"marks", marks.string(), "20"});
        const std::string box = "0 0 " + WString::valueOf(mm(layoutW)).getUTF8() + " " +
                                WString::valueOf(mm(layoutH)).getUTF8();
        const std::string text = ticket(
            "<ResourcePool><Media ID=\"M\" Class=\"Consumable\" Dimension=\"" +
                WString::valueOf(mm(700)).getUTF8() + " " + WString::valueOf(mm(1000)).getUTF8() +
                "\"/><Tile ID=\"T\" Class=\"Parameter\" Status=\"Available\" " + tileAttributes +
                "/><Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName "
                "Side\"><Layout SignatureName=\"S\"><Layout SheetName=\"A\" SurfaceContentsBox=\"" +
                box + "\"><Layout Side=\"Front\" SurfaceContentsBox=\"" + box +
                "\"><ContentObject Ord=\"0\" ClipBox=\"" + box +
                "\" CTM=\"1 0 0 1 0 0\"/><MarkObject Ord=\"0\" ClipBox=\"0 0 10 10\" "
                "CTM=\"1 0 0 1 0 0\"/></Layout></Layout></Layout></Layout></ResourcePool>"
                "<ResourceLinkPool><LayoutLink rRef=\"L\" Usage=\"Input\"/><MediaLink rRef=\"M\" "
                "Usage=\"Input\"/><TileLink rRef=\"T\" Usage=\"Input\"/></ResourceLinkPool>",
            std::string("Type=\"Combined\" Types=\"") + types + "\"");
        const fs::path file = writeTicket(dir.path(), "job.jdf", text);
        EXPECT_EQ(base.openJT(OSPath(file.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        base.layout = JDF::JDFLayout(base.jdfDoc->GetJDFRoot().GetResourceByID("L"));
    }
    JDF::JDFResource tile() { return base.jdfDoc->GetJDFRoot().GetResourceByID("T"); }
    std::vector<JDF::JDFResource> tiles() { return tile().GetPartitions(); }
};

const std::string kCropMarks = "KVX:UseCropMarks=\"true\" KVX:OverlapSize=\"28.3464566929 "
                               "28.3464566929\"";

} // namespace

TEST(JobFJDF, TilesALayoutWithMarksAndNumberStrips) {
    TileTicket t(1200, 500, kCropMarks);
    JobFJDF tiler(t.base);
    TilingParams P;
    int32_t sizePolicy = 0;
    EXPECT_FALSE(
        tiler.SetParamsTiling(P, t.tile(), JDF::KElement(), sizePolicy, OSPath(t.marks.wstring())));
    EXPECT_EQ(sizePolicy, 1);
    EXPECT_TRUE(P.useCropMarks);
    // The overlap is raised to one and a half mark heights.
    EXPECT_EQ(P.overlap.x, static_cast<int32_t>(pointsToMicrometres(20) * 1.5));
    const int32_t ox = P.overlap.x;
    EXPECT_FALSE(tiler.TileTheLayout(P, t.tile(), 700000, 1000000, 1200000, 500000,
                                     OSPath(t.marks.wstring())));
    // 1200 mm in tiles of 700 mm less twice the overlap: two columns, one row.
    std::vector<JDF::JDFResource> tiles = t.tiles();
    ASSERT_EQ(tiles.size(), 2u);
    const int32_t H = 500000 + 2 * ox;
    JDF::JDFRectangle first(tiles[0].GetAttribute("ClipBox"));
    JDF::JDFRectangle second(tiles[1].GetAttribute("ClipBox"));
    EXPECT_NEAR(first.GetUrx(), micrometresToPoints(700000), 1e-9);
    EXPECT_NEAR(first.GetUry(), micrometresToPoints(H), 1e-9);
    // Neighbours share twice the overlap; together they cover the grown layout.
    EXPECT_NEAR(first.GetUrx() - second.GetLlx(), micrometresToPoints(2 * ox), 1e-9);
    JDF::JDFRectangle grown(
        t.base.layout.GetSignature(0).GetSheet(0).GetAttribute("SurfaceContentsBox"));
    EXPECT_GE(second.GetUrx() + 1e-9, grown.GetUrx());
    EXPECT_EQ(tiles[1].GetAttribute("CTM"),
              JDF::JDFMatrix(1, 0, 0, 1, -second.GetLlx(), -second.GetLly()).GetString());
    EXPECT_FALSE(tiles[0].GetElement("MediaRef").isNull());
    // Marks only on the inner edges: the left tile's right edge, the right tile's left edge.
    EXPECT_EQ(tiles[0].GetChildElements("MarkObject").size(), 1u + 3u);
    EXPECT_EQ(tiles[1].GetChildElements("MarkObject").size(), 1u + 3u);
    // The strips are PDFs that say which tile they belong to.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const fs::path strip = t.dir / ("TileID" + std::to_string(n) + ".pdf");
        ASSERT_TRUE(fs::exists(strip));
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", strip.string()}).exitCode, 0);
        const std::string text = fptest::runProgram({"pdftotext", strip.string(), "-"}).out;
        EXPECT_NE(text.find("Tile # " + std::to_string(n)), std::string::npos) << text;
        const int fs = std::min(12, static_cast<int>((ox / 2) * 72.0 / 25400 + 0.5));
        const int pw = static_cast<int>((700000 + 2 * ox) * 72.0 / 25400 + 0.5);
        EXPECT_EQ(fptest::readerPageBox(strip, 1, "MediaBox"),
                  (std::vector<double>{0, 0, double(pw), double(2 * fs)}));
    }
    // The marks run list lists each mark PDF once per tile.
    JDF::JDFRunList marks = tiler.GetCreateTileMarkRunList();
    ASSERT_FALSE(marks.isNull());
    EXPECT_EQ(marks.GetPartitions().size(), 2u);
    EXPECT_EQ(marks.GetLinks().at(0).GetAttribute("CombinedProcessIndex"), WString("2"));

    // The finished Tile resource applied: each surface gets one partition per tile.
    EXPECT_TRUE(t.base.tile_Layout());
    EXPECT_EQ(t.base.layout.GetSignature(0).GetSheet(0).GetSurface(0).GetPartitions().size(), 2u);
}

TEST(JobFJDF, AFailedTilingLeavesTheTicketAsItWas) {
    TileTicket t(1200, 500, kCropMarks);
    JobFJDF tiler(t.base);
    TilingParams P;
    P.useCropMarks = true;
    P.overlap = JobFPoint(10000, 10000);
    const std::string before = t.base.jdfDoc->Write2String();
    // The mark PDFs are not in that folder.
    EXPECT_TRUE(tiler.TileTheLayout(P, t.tile(), 700000, 1000000, 1200000, 500000,
                                    OSPath(t.dir.path().wstring())));
    EXPECT_EQ(t.base.jdfDoc->Write2String(), before);
    // An overlap of half the tile fails before anything changes.
    P.useCropMarks = false;
    P.overlap = JobFPoint(350000, 350000);
    EXPECT_TRUE(tiler.TileTheLayout(P, t.tile(), 700000, 1000000, 1200000, 500000, OSPath()));
    EXPECT_EQ(t.base.jdfDoc->Write2String(), before);
    // A layout that fits one tile is left as it is.
    P.overlap = JobFPoint(0, 0);
    EXPECT_FALSE(tiler.TileTheLayout(P, t.tile(), 2000000, 1000000, 1200000, 500000, OSPath()));
    EXPECT_EQ(t.base.jdfDoc->Write2String(), before);
}

TEST(JobFJDF, ATicketTiledOnceTilesAgain) {
    TileTicket t(1200, 500, "");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        JobFJDF tiler(t.base);
        TilingParams P;
        EXPECT_FALSE(tiler.TileTheLayout(P, t.tile(), 700000, 1000000, 1200000, 500000, OSPath()));
        EXPECT_EQ(t.tiles().size(), 2u);
        EXPECT_FALSE(tiler.GetCreateTileMarkRunList().isNull());
    }
    // No Tiling process: the layout is prepared but no tiles are made.
    TileTicket plain(1200, 500, "", "LayoutPreparation Imposition");
    JobFJDF tiler(plain.base);
    TilingParams P;
    TraceCapture trace;
    EXPECT_FALSE(tiler.TileTheLayout(P, plain.tile(), 700000, 1000000, 1200000, 500000, OSPath()));
    EXPECT_TRUE(plain.tiles().empty());
    EXPECT_TRUE(trace.has(L"No Tiling process in combined process list available!"));
}

TEST(JobFMark, PlacesAndSizesMarks) {
    costest::bindHost();
    fptest::TempDir dir;
    runImages({"marks", dir.path().string(), "20"});
    JobFMark m(OSPath((dir / "KRVS_TilingMarkTop.pdf").wstring()), 1);
    EXPECT_FALSE(m.Init(nullptr));
    EXPECT_EQ(m.GetBox().width(), pointsToMicrometres(20));
    m.SetRefPosition(10000, 10000);
    EXPECT_EQ(m.GetRefPosition().x, 10000 - (pointsToMicrometres(20) + 1) / 2);
    JobFMark copy(OSPath((dir / "KRVS_TilingMarkTop.pdf").wstring()), 1);
    EXPECT_FALSE(copy.Init(&m));
    EXPECT_EQ(copy.GetBox().height(), m.GetBox().height());
    JobFMark strip(OSPath((dir / "TileID100.pdf").wstring()), 0);
    EXPECT_FALSE(strip.InitTileIDMark(100, 100000, 30000));
    const std::string text =
        fptest::runProgram({"pdftotext", (dir / "TileID100.pdf").string(), "-"}).out;
    EXPECT_NE(text.find("Tile # 100"), std::string::npos);
    JobFMark tiny(OSPath((dir / "TileID7.pdf").wstring()), 0);
    EXPECT_TRUE(tiny.InitTileIDMark(7, 100000, 100)); // no room for a font
    EXPECT_TRUE(JobFMark(OSPath((dir / "missing.pdf").wstring()), 1).Init(nullptr));
}

// A mark drawn on a turned page stands as a reader shows it, however the turn is written: its
// size is the media's as pdfinfo reads it, width and height swapped for a quarter turn.
TEST(JobFMark, AMarkOnATurnedPageHasTheSizeAReaderShows) {
    costest::bindHost();
    fptest::TempDir dir;
    const int turns[] = {0, 90, 180, 270, -90, 450, 360, -180};
    for (int turn : turns) {
        SCOPED_TRACE(turn);
        const fs::path file = dir / ("mark" + std::to_string(turn + 1000) + ".pdf");
        {
            costest::TestDoc doc;
            CosObj page = doc.page(0);
            CosDictPutKeyString(page, "MediaBox", costest::numbers(doc.cos(), {0, 0, 40, 10}));
            CosDictPutKeyString(page, "Rotate", costest::integer(doc.cos(), turn));
            doc.save(file);
        }
        const fptest::ReaderPage info = fptest::readerPage(file, 1);
        const int rot = info.rotate;
        ASSERT_GE(rot, 0);
        ASSERT_EQ(info.boxes.count("MediaBox"), 1u);
        const std::vector<double>& media = info.boxes.at("MediaBox");
        const bool across = rot % 180 == 90;
        JobFMark m(OSPath(file.wstring()), 0);
        ASSERT_FALSE(m.Init(nullptr));
        EXPECT_EQ(m.GetBox().width(),
                  pointsToMicrometres(across ? media[3] - media[1] : media[2] - media[0]));
        EXPECT_EQ(m.GetBox().height(),
                  pointsToMicrometres(across ? media[2] - media[0] : media[3] - media[1]));
    }
}

// The strips of a ticket without a folder of its own go into a folder of their own in the
// temporary folder (only this user may enter it), under the names the system gives them: a
// "TileID1.pdf" planted in the shared folder (a link to someone else's file) is neither
// followed nor replaced, and the strips the ticket names say their tiles (pdftotext).
TEST(JobFJDF, TheStripsOfATicketWithoutAFolderMeetNoOtherRun) {
    TileTicket t(1200, 500, kCropMarks);
    const fs::path temp = OSPath::getTempPath().nativePath();
    fptest::writeFile(t.dir / "victim.txt", "victim");
    fs::remove(temp / "TileID1.pdf");
    fs::create_symlink(t.dir / "victim.txt", temp / "TileID1.pdf");
    KvPDF_Base bare;
    JDF::JDFDoc copy = JDF::JDFParser().ParseString(t.base.jdfDoc->Write2String());
    ASSERT_EQ(bare.setJDFDoc(&copy, OSPath()), 1);
    bare.layout = JDF::JDFLayout(copy.GetJDFRoot().GetResourceByID("L"));
    {
        JobFJDF tiler(bare);
        TilingParams P;
        int32_t sizePolicy = 0;
        JDF::JDFResource tile = copy.GetJDFRoot().GetResourceByID("T");
        EXPECT_FALSE(tiler.SetParamsTiling(P, tile, JDF::KElement(), sizePolicy,
                                           OSPath(t.marks.wstring())));
        EXPECT_FALSE(tiler.TileTheLayout(P, tile, 700000, 1000000, 1200000, 500000,
                                         OSPath(t.marks.wstring())));
    }
    EXPECT_TRUE(fs::is_symlink(temp / "TileID1.pdf"));
    EXPECT_EQ(fptest::readFile(t.dir / "victim.txt"), "victim");
    const std::string text = copy.Write2String();
    const std::regex named("\"(file:[^\"]*TileID([0-9]+)\\.pdf)\"");
    std::set<std::string> tiles;
    std::set<fs::path> folders;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), named);
         m != std::sregex_iterator(); ++m) {
        const fs::path strip = KvJDF_URL2Path(WString((*m)[1].str())).getUTF8();
        SCOPED_TRACE(strip.string());
        tiles.insert((*m)[2].str());
        folders.insert(strip.parent_path());
        EXPECT_EQ(strip.parent_path().parent_path(), temp.lexically_normal().parent_path());
        EXPECT_EQ(fs::status(strip.parent_path()).permissions() &
                      (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
        const std::string shown = fptest::runProgram({"pdftotext", strip.string(), "-"}).out;
        EXPECT_NE(shown.find("Tile # " + (*m)[2].str()), std::string::npos) << shown;
    }
    EXPECT_EQ(tiles, (std::set<std::string>{"1", "2"}));
    EXPECT_EQ(folders.size(), 1u);
    fs::remove(temp / "TileID1.pdf");
    for (const fs::path& folder : folders)
        fs::remove_all(folder);
}
