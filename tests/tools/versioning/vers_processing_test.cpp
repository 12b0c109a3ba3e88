// Versioning processing over ReportLab leaflets (shared CMYK art, language text in the spot ink
// "Text Black"): base and version parts judged by their inks, pdftotext and Ghostscript's
// tiffsep plates; the compare of the base parts (only the moved box of DE page 2 differs; the
// pages of three versions in one file); combine and split judged by qpdf --check, pdftotext and
// renders beside the sources; output paths that would replace a source are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"
#include "support/test_support.h"
#include "tools/versioning/vers_engine.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

// Version mode 0 (the version part holds the version inks only), no overprint, tolerance 1.
VersionOptions procOptions() {
    return VersionOptions(0, 0, 1.0, 0, 0, 0, 0);
}

// The largest gray difference of two renders of the page (1000 when their sizes differ).
int procRenderDiff(const fs::path& a, const fs::path& b, int page) {
    const doctest::Gray x = doctest::renderGray(a, page, 36);
    const doctest::Gray y = doctest::renderGray(b, page, 36);
    if (x.pixels.empty() || x.pixels.size() != y.pixels.size())
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < x.pixels.size(); ++i)
        worst = std::max(worst, std::abs(x.pixels[i] - y.pixels[i]));
    return worst;
}

std::string procText(const fs::path& file) {
    return fptest::runProgram({"pdftotext", "-layout", file.string(), "-"}).out;
}

std::vector<std::string> procInkNames(PDFTool& tool) {
    SColTable table(20);
    tool.getUsedColors(&table, 0, tool.numPages() - 1);
    return table.getNames(false);
}

bool procHas(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

// A folder of leaflets prepared as the settings model prepares a set: opened, checked, inks
// collected, roles assigned.
struct ProcSetup {
    explicit ProcSetup(const std::vector<verstest::LeafletSpec>& leaflets, const char* start,
                       int mode = 0, int pagesPerVersion = 1) {
        costest::bindHost();
        made = verstest::makeLeaflets(folder, leaflets);
        engine.setMode(mode);
        engine.setPagesPerVersion(pagesPerVersion);
        prepared = made && engine.scanFolder(folder.string(), start) && engine.checkPageCounts() &&
                   engine.checkPageFormats() && engine.collectInks(&inks);
        engine.dropUnselected();
        engine.assignRoles();
    }
    fptest::TempDir dir;
    fs::path folder = dir / "set";
    AnyInfo info;
    VersEngine engine{&info, FilePath(dir.path().c_str())};
    SColTable inks{20};
    bool made = false, prepared = false;
};

const std::vector<verstest::LeafletSpec> kProcLeaflets = {
    {"Leaflet_EN.pdf", "EN"},
    {"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true},
    {"Leaflet_FR.pdf", "FR"}};

int procIndex(const VersEngine& e, const std::string& name) {
    for (int j = 0; j < e.count(); ++j)
        if (e.name(j) == name)
            return j;
    return -1;
}

} // namespace

TEST(VersProcessing, BaseAndVersionPartsKeepTheirLayersInks) {
    ProcSetup s(kProcLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    ASSERT_EQ(s.inks.find("Text Black")->getLayer(), 1);
    ASSERT_TRUE(s.engine.prepareAll(3, 1, &s.inks, procOptions(), nullptr, nullptr,
                                    VersEngine::VersionParts::Kept))
        << doctest::messages(s.info);
    const int en = procIndex(s.engine, "Leaflet_EN.pdf");
    PDFTool* base = s.engine.basePart(en);
    PDFTool* version = s.engine.versionPart(en);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_NE(base, s.engine.document(en));
    const std::vector<std::string> baseInks = procInkNames(*base);
    const std::vector<std::string> versionInks = procInkNames(*version);
    EXPECT_FALSE(procHas(baseInks, "Text Black"));
    EXPECT_TRUE(procHas(baseInks, "Cyan"));
    EXPECT_EQ(versionInks, std::vector<std::string>{"Text Black"});
    // Saved, the parts pass qpdf; the version part holds the text, and tiffsep finds the version
    // ink only on the version part's plates (the base part's text paints no plate).
    const fs::path basePdf = s.dir / "base.pdf", versionPdf = s.dir / "version.pdf";
    doctest::saveCopy(*base, basePdf);
    doctest::saveCopy(*version, versionPdf);
    EXPECT_EQ(costest::qpdfCheck(basePdf), "");
    EXPECT_EQ(costest::qpdfCheck(versionPdf), "");
    EXPECT_NE(procText(versionPdf).find("EN 1"), std::string::npos);
    const auto basePlates = doctest::readTiffsepPlates(basePdf, s.dir / "base_plates");
    const auto versionPlates = doctest::readTiffsepPlates(versionPdf, s.dir / "version_plates");
    ASSERT_EQ(basePlates.size(), 2u);
    ASSERT_EQ(versionPlates.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        auto text = basePlates[p].find("Text Black");
        EXPECT_TRUE(text == basePlates[p].end() || doctest::blank(text->second));
        EXPECT_FALSE(doctest::blank(basePlates[p].at("Cyan")));
        EXPECT_FALSE(doctest::blank(versionPlates[p].at("Text Black")));
        for (const char* process : {"Cyan", "Magenta", "Yellow"}) {
            auto plate = versionPlates[p].find(process);
            EXPECT_TRUE(plate == versionPlates[p].end() || doctest::blank(plate->second)) << process;
        }
    }
    // Unchanged inks and options keep the parts; a changed layer rebuilds them.
    EXPECT_TRUE(s.engine.prepareAll(3, 1, &s.inks, procOptions(), nullptr, nullptr,
                                    VersEngine::VersionParts::Kept));
    EXPECT_EQ(s.engine.basePart(en), base);
    s.inks.find("Text Black")->setLayer(0);
    EXPECT_TRUE(s.engine.prepareAll(3, 1, &s.inks, procOptions(), nullptr, nullptr,
                                    VersEngine::VersionParts::Kept));
    EXPECT_TRUE(procHas(procInkNames(*s.engine.basePart(en)), "Text Black"));
}

TEST(VersProcessing, OnlyTheMovedBoxOfTheSecondPageDiffers) {
    ProcSetup s(kProcLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    const int de = procIndex(s.engine, "Leaflet_DE.pdf");
    const int fr = procIndex(s.engine, "Leaflet_FR.pdf");
    const int differing = s.engine.compare(&s.inks, procOptions(), 36, "TrimBox",
                                           VersEngine::CompareInputs{}, nullptr, nullptr);
    EXPECT_EQ(differing, 1) << doctest::messages(s.info);
    EXPECT_TRUE(s.engine.hasCompareResults());
    EXPECT_EQ(s.engine.getDiffPageList(de), "2");
    EXPECT_EQ(s.engine.getDiffPageList(fr), "-");
    EXPECT_EQ(s.engine.countDiffPages(de), 1);
    // Navigation follows the compared version.
    s.engine.setCompared(de);
    EXPECT_EQ(s.engine.firstDiffPage(), 1);
    EXPECT_EQ(s.engine.lastDiffPage(), 1);
    EXPECT_EQ(s.engine.nextDiffPage(1), -1);
    EXPECT_EQ(s.engine.previousDiffPage(1), -1);
    EXPECT_EQ(s.engine.nextDiffPage(0), 1);
    s.engine.setCompared(fr);
    EXPECT_EQ(s.engine.firstDiffPage(), -1);
    // Freed, the base parts carry no view images any more.
    s.engine.freeCompareResults();
    EXPECT_FALSE(s.engine.hasCompareResults());
    EXPECT_EQ(s.engine.getDiffPageList(de), "-");
}

TEST(VersProcessing, ThreeVersionsInOneFileCompareWithTheFirst) {
    // Six pages: EN 1, EN 2, then two versions; the third version's second page has the box
    // moved (the leaflet script moves it on its page 2 only, so the DE pages come from a
    // second leaflet appended by qpdf).
    costest::bindHost();
    fptest::TempDir dir;
    ASSERT_TRUE(verstest::makeLeaflets(dir.path(), {{"a.pdf", "EN"},
                                                    {"b.pdf", "FR"},
                                                    {"c.pdf", "DE", 2, 595.276, 841.89, true}}));
    fs::create_directories(dir / "set");
    ASSERT_EQ(fptest::runProgram({"qpdf", "--empty", "--pages", (dir / "a.pdf").string(),
                                  (dir / "b.pdf").string(), (dir / "c.pdf").string(), "--",
                                  (dir / "set" / "All.pdf").string()})
                  .exitCode,
              0);
    AnyInfo info;
    VersEngine engine(&info, FilePath(dir.path().c_str()));
    engine.setMode(VersEngine::kOneFile);
    engine.setPagesPerVersion(2);
    ASSERT_TRUE(engine.scanFolder((dir / "set").string(), "All.pdf"));
    SColTable inks(20);
    ASSERT_TRUE(engine.collectInks(&inks));
    engine.assignRoles();
    ASSERT_EQ(engine.mode(), 2);
    ASSERT_EQ(engine.pagesPerVersion(), 2);
    EXPECT_EQ(engine.compare(&inks, procOptions(), 36, "TrimBox", VersEngine::CompareInputs{},
                             nullptr, nullptr),
              1)
        << doctest::messages(info);
    EXPECT_EQ(engine.getDiffPageList(0), "6");
    EXPECT_EQ(engine.firstDiffPage(), 5);
    EXPECT_EQ(engine.previousDiffPage(5), -1);
}

TEST(VersProcessing, CombineWritesEachVersionOverTheBaseAndSplitTakesThemApart) {
    ProcSetup s(kProcLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    fs::create_directories(s.folder / "Version");
    ASSERT_TRUE(s.engine.combine(".Vers", &s.inks, procOptions(), nullptr, nullptr, "Version",
                                 VersEngine::WrittenFiles::Closed))
        << doctest::messages(s.info);
    for (const char* lang : {"EN", "DE", "FR"}) {
        SCOPED_TRACE(lang);
        const fs::path out = s.folder / "Version" / (std::string("Leaflet_") + lang + ".Vers.pdf");
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(costest::qpdfCheck(out), "");
        // Each combined page renders like the version file it came from, but for DE's page 2:
        // its box is base content, and the base is the master's.
        const fs::path source = s.folder / (std::string("Leaflet_") + lang + ".pdf");
        for (int page = 1; page <= 2; ++page) {
            const int worst = procRenderDiff(out, source, page);
            if (std::string(lang) == "DE" && page == 2)
                EXPECT_GT(worst, 100);
            else
                EXPECT_LE(worst, 2) << "page " << page;
        }
    }
    // Nothing else is left beside the outputs (no temporary file).
    int files = 0;
    for (const auto& e : fs::directory_iterator(s.folder / "Version"))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);

    // Split: the master's base part and one version file per language; the base with each
    // version file over it renders like that version's combined file.
    fs::create_directories(s.folder / "Split");
    ASSERT_TRUE(s.engine.split("Leaflet_EN.Base.pdf", ".Vers", &s.inks, procOptions(), nullptr,
                               nullptr, "Split", VersEngine::WrittenFiles::Closed))
        << doctest::messages(s.info);
    const fs::path base = s.folder / "Split" / "Leaflet_EN.Base.pdf";
    ASSERT_TRUE(fs::exists(base));
    EXPECT_EQ(costest::qpdfCheck(base), "");
    for (const char* lang : {"EN", "DE", "FR"}) {
        SCOPED_TRACE(lang);
        const fs::path version = s.folder / "Split" / (std::string("Leaflet_") + lang + ".Vers.pdf");
        ASSERT_TRUE(fs::exists(version));
        EXPECT_EQ(costest::qpdfCheck(version), "");
        const fs::path over = s.dir / (std::string("over_") + lang + ".pdf");
        ASSERT_EQ(fptest::runProgram({"qpdf", base.string(), "--overlay", version.string(), "--",
                                      over.string()})
                      .exitCode,
                  0);
        const fs::path combined = s.folder / "Version" / (std::string("Leaflet_") + lang + ".Vers.pdf");
        for (int page = 1; page <= 2; ++page)
            EXPECT_LE(procRenderDiff(over, combined, page), 2) << "page " << page;
    }
}

// A plate of the map, or none when tiffsep made no plate of that ink.
const std::vector<unsigned char>* procPlate(const doctest::SepPlates& plates, const std::string& ink) {
    auto it = plates.find(ink);
    return it == plates.end() ? nullptr : &it->second;
}

bool procBlank(const doctest::SepPlates& plates, const std::string& ink) {
    const std::vector<unsigned char>* plate = procPlate(plates, ink);
    return !plate || doctest::blank(*plate);
}

// A language pair of which only the Black plate differs (CMYK art, a Gold box, the text in
// process Black overprinting, partly over the art), split in each version mode: the base file carries every
// plate but Black as the language files do, each version file its Black plate alone, and the
// version file over the base gives the language file's plates again (tiffsep).
TEST(VersProcessing, SplitOfAProcessPairWritesOnlyTheVersionInksIntoTheVersionFiles) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("version mode " + std::to_string(mode));
        ProcSetup s({{"Leaflet_EN.pdf", "EN", 1, 595.276, 841.89, false, true},
                     {"Leaflet_DE.pdf", "DE", 1, 595.276, 841.89, false, true}},
                    "Leaflet_EN.pdf");
        ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
        ASSERT_NE(s.inks.find("Black"), nullptr);
        ASSERT_NE(s.inks.find("Gold"), nullptr);
        ASSERT_EQ(s.inks.find("Black")->getLayer(), 1);
        ASSERT_EQ(s.inks.find("Gold")->getLayer(), 0);
        fs::create_directories(s.folder / "Split");
        ASSERT_TRUE(s.engine.split("Leaflet_EN.Base.pdf", ".Vers", &s.inks,
                                   VersionOptions(static_cast<uint8_t>(mode), 0, 1.0, 0, 0, 0, 0),
                                   nullptr, nullptr, "Split", VersEngine::WrittenFiles::Closed))
            << doctest::messages(s.info);
        const fs::path base = s.folder / "Split" / "Leaflet_EN.Base.pdf";
        ASSERT_EQ(costest::qpdfCheck(base), "");
        const doctest::SepPlates basePlates =
            doctest::readTiffsepPlates(base, s.dir / "base", 36).at(0);
        for (const char* lang : {"EN", "DE"}) {
            SCOPED_TRACE(lang);
            const fs::path source = s.folder / (std::string("Leaflet_") + lang + ".pdf");
            const fs::path version =
                s.folder / "Split" / (std::string("Leaflet_") + lang + ".Vers.pdf");
            ASSERT_EQ(costest::qpdfCheck(version), "");
            const fs::path over = s.dir / (std::string("over_") + lang + ".pdf");
            ASSERT_EQ(fptest::runProgram({"qpdf", base.string(), "--overlay", version.string(),
                                          "--", over.string()})
                          .exitCode,
                      0);
            const auto original = doctest::readTiffsepPlates(source, s.dir / lang, 36).at(0);
            const auto versionPlates =
                doctest::readTiffsepPlates(version, s.dir / (std::string("v") + lang), 36).at(0);
            const auto together =
                doctest::readTiffsepPlates(over, s.dir / (std::string("o") + lang), 36).at(0);
            for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black", "Gold"}) {
                SCOPED_TRACE(ink);
                ASSERT_FALSE(procBlank(original, ink));
                const bool versionInk = std::string(ink) == "Black";
                const doctest::SepPlates& holder = versionInk ? versionPlates : basePlates;
                const doctest::SepPlates& other = versionInk ? basePlates : versionPlates;
                ASSERT_NE(procPlate(holder, ink), nullptr);
                EXPECT_LE(doctest::maxDiff(*procPlate(holder, ink), original.at(ink)), 2);
                EXPECT_TRUE(procBlank(other, ink));
                ASSERT_NE(procPlate(together, ink), nullptr);
                EXPECT_LE(doctest::maxDiff(*procPlate(together, ink), original.at(ink)), 2);
            }
        }
    }
}

TEST(VersProcessing, OutputsThatWouldReplaceASourceAreRefused) {
    ProcSetup s(kProcLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    std::vector<std::string> before;
    for (const auto& l : kProcLeaflets)
        before.push_back(fptest::readFile(s.folder / l.file));
    // No suffix: the combined file would be the first version file itself (the folder lists
    // Leaflet_DE.pdf first).
    EXPECT_FALSE(s.engine.combine("", &s.inks, procOptions(), nullptr, nullptr, "",
                                  VersEngine::WrittenFiles::Closed));
    EXPECT_TRUE(doctest::hasMessage(s.info, 57, (s.folder / "Leaflet_DE.pdf").string().c_str()))
        << doctest::messages(s.info);
    for (size_t i = 0; i < kProcLeaflets.size(); ++i)
        EXPECT_EQ(fptest::readFile(s.folder / kProcLeaflets[i].file), before[i]);
    // A path beyond the limit.
    s.info.clear();
    EXPECT_FALSE(s.engine.combine(std::string(300, 'x'), &s.inks, procOptions(), nullptr, nullptr,
                                  "", VersEngine::WrittenFiles::Closed));
    EXPECT_EQ(doctest::codes(s.info), std::vector<int>{57});
}

// Combine into a folder where no output can be written whole (the file size limit at a few
// kilobytes, as a full disk): the run fails, the failure names an output as the user knows it,
// never the working file it was written into nor a part parked in the temporary folder, and
// nothing is left in the folder.
TEST(VersProcessing, AnOutputThatCannotBeWrittenIsNamedAndLeavesNothing) {
    ProcSetup s(kProcLeaflets, "Leaflet_EN.pdf");
    ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
    fs::create_directories(s.folder / "Version");
    std::vector<std::string> before;
    for (const auto& l : kProcLeaflets)
        before.push_back(fptest::readFile(s.folder / l.file));
    bool combined = true;
    {
        const fptest::FileSizeLimit full(2048);
        combined = s.engine.combine(".Vers", &s.inks, procOptions(), nullptr, nullptr, "Version",
                                    VersEngine::WrittenFiles::Closed);
    }
    EXPECT_FALSE(combined);
    bool named = false;
    for (int i = 0; i < s.info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const std::string text =
            s.info.getMessage(i, &severity, &code) ? s.info.getMessage(i, &severity, &code) : "";
        EXPECT_EQ(text.find("fpvers"), std::string::npos) << doctest::messages(s.info);
        named = named ||
                (code == 57 && text.rfind((s.folder / "Version" / "Leaflet_").string(), 0) == 0 &&
                 text.size() > 9 && text.compare(text.size() - 9, 9, ".Vers.pdf") == 0);
    }
    EXPECT_TRUE(named) << doctest::messages(s.info);
    EXPECT_TRUE(fs::is_empty(s.folder / "Version"));
    for (size_t i = 0; i < kProcLeaflets.size(); ++i)
        EXPECT_EQ(fptest::readFile(s.folder / kProcLeaflets[i].file), before[i]);
}

TEST(VersProcessing, IsPdfFileName) {
    EXPECT_TRUE(IsPdfFileName("a.pdf"));
    EXPECT_TRUE(IsPdfFileName("A.PDF"));
    EXPECT_FALSE(IsPdfFileName(".pd"));
    EXPECT_FALSE(IsPdfFileName("a.pdfx"));
}

// A split's base file holds nothing painted only with version inks, for text in a spot ink over
// white and for text in process Black overprinting the art, in each version mode, with the
// version option of overprint on and off: pdftotext of the base reads none of a version's
// words (the version files do), tiffsep finds no version plate on the base, and the base's
// other plates are those of the language file.
TEST(VersProcessing, TheBaseOfASplitHoldsNoObjectOfTheVersionInks) {
    struct Case {
        bool processText;
        int mode, overprint;
    };
    const Case cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, 0},
                          {true, 0, 1},  {true, 1, 0},  {true, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.processText ? "process" : "spot") + " text, version mode " +
                     std::to_string(c.mode) + ", overprint " + std::to_string(c.overprint));
        ProcSetup s({{"Leaflet_EN.pdf", "EN", 1, 595.276, 841.89, false, c.processText},
                     {"Leaflet_DE.pdf", "DE", 1, 595.276, 841.89, false, c.processText}},
                    "Leaflet_EN.pdf");
        const char* const versionInk = c.processText ? "Black" : "Text Black";
        ASSERT_TRUE(s.prepared) << doctest::messages(s.info);
        ASSERT_EQ(s.inks.find(versionInk)->getLayer(), 1);
        fs::create_directories(s.folder / "Split");
        const VersionOptions options(static_cast<uint8_t>(c.mode),
                                     static_cast<int8_t>(c.overprint), 1.0, 0, 0, 0, 0);
        ASSERT_TRUE(s.engine.split("Leaflet_EN.Base.pdf", ".Vers", &s.inks, options, nullptr,
                                   nullptr, "Split", VersEngine::WrittenFiles::Closed))
            << doctest::messages(s.info);
        const fs::path base = s.folder / "Split" / "Leaflet_EN.Base.pdf";
        ASSERT_EQ(costest::qpdfCheck(base), "");
        const std::string baseText = procText(base);
        for (const char* lang : {"EN", "DE"}) {
            SCOPED_TRACE(lang);
            EXPECT_EQ(baseText.find(lang), std::string::npos) << baseText;
            const fs::path version =
                s.folder / "Split" / (std::string("Leaflet_") + lang + ".Vers.pdf");
            EXPECT_NE(procText(version).find(std::string(lang) + " 1"), std::string::npos);
        }
        const auto basePlates = doctest::readTiffsepPlates(base, s.dir / "base", 36).at(0);
        EXPECT_TRUE(procBlank(basePlates, versionInk));
        const auto original =
            doctest::readTiffsepPlates(s.folder / "Leaflet_EN.pdf", s.dir / "en", 36).at(0);
        for (const char* ink : {"Cyan", "Magenta", "Yellow"}) {
            SCOPED_TRACE(ink);
            ASSERT_NE(procPlate(basePlates, ink), nullptr);
            EXPECT_LE(doctest::maxDiff(*procPlate(basePlates, ink), original.at(ink)), 2);
        }
    }
}
