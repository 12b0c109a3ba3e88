// Cleanup of a description job over ReportLab leaflets: the version parts (the "Text Black"
// text only) replace the version pages in their source files, the base files stay as they were,
// the ".ptr" report is written line for line; two versions taken from one file both land, and a
// save that cannot succeed changes no file, writes no report and names the file it could not
// replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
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

// A description job in its own folder: the files given, the keys given, read, prepared and the
// version parts built with the fixed options of a set with a base file.
struct CleanupJob {
    CleanupJob(const std::vector<verstest::LeafletSpec>& leaflets, const std::string& keys) {
        costest::bindHost();
        made = verstest::makeLeaflets(dir.path(), leaflets);
        std::string text = keys;
        for (size_t f = 0; f < leaflets.size(); ++f)
            text += "File" + std::to_string(f + 1) + "=" + (dir / leaflets[f].file).string() + "\n";
        fptest::writeFile(ptv, text);
    }
    bool prepare() {
        return made && engine.readDescription(FilePath(ptv.c_str())) && engine.checkPageCounts() &&
               engine.collectInks(&inks) && (engine.dropUnselected(), engine.assignRoles() >= 0) &&
               engine.prepareAll(0, 1, &inks, VersionOptions(0, 0, 1.0, 1, 0, 0, 0), nullptr,
                                 nullptr, VersEngine::VersionParts::Kept);
    }
    std::vector<std::string> inksOf(const fs::path& file, int page) {
        doctest::ToolOnFile t(file);
        SColTable table(20);
        t.tool->getUsedColors(&table, page, page);
        return table.getNames(false);
    }
    fptest::TempDir dir;
    fs::path ptv = dir / "job.pdf.ptv";
    fs::path ptr = dir / "job.pdf.ptr";
    AnyInfo info;
    VersEngine engine{&info, FilePath(dir.path().c_str())};
    SColTable inks{20};
    bool made = false;
};

const std::vector<verstest::LeafletSpec> kCleanupFiles = {
    {"en.pdf", "EN"}, {"fr.pdf", "Fran\xc3\xa7" "ais"}, {"base_a.pdf", "BaseA"}, {"base_b.pdf", "BaseB"}};

} // namespace

TEST(VersCleanup, VersionPartsReplaceTheirPagesAndTheReportListsTheInks) {
    CleanupJob job(kCleanupFiles,
                   "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\nNameV1=EN\n"
                   "NameV2=Fran\xc3\xa7" "ais\nV1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n");
    ASSERT_TRUE(job.prepare()) << doctest::messages(job.info);
    ASSERT_TRUE(job.engine.canCleanUp());
    const std::string baseA = fptest::readFile(job.dir / "base_a.pdf");
    const std::string baseB = fptest::readFile(job.dir / "base_b.pdf");
    // A source kept for its group only stays so; the report is as readable as any file made.
    fs::permissions(job.dir / "en.pdf", fs::perms(0640));
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(job.engine.writeBackVersionParts(nullptr, nullptr)) << doctest::messages(job.info);
    ASSERT_TRUE(job.engine.writeCleanupReport(FilePath(job.ptr.c_str()), job.inks));
    ::umask(mask);
    auto modeAndKind = [](const fs::path& p) {
        return fptest::runProgram({"stat", "-c", "%a %F", p.string()}).out;
    };
    EXPECT_EQ(modeAndKind(job.dir / "en.pdf"), "640 regular file\n");
    EXPECT_EQ(modeAndKind(job.dir / "fr.pdf"), "644 regular file\n");
    EXPECT_EQ(modeAndKind(job.ptr), "644 regular file\n");
    for (const char* file : {"en.pdf", "fr.pdf"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(costest::qpdfCheck(job.dir / file), "");
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(job.inksOf(job.dir / file, page), std::vector<std::string>{"Text Black"});
    }
    const std::string text = fptest::runProgram({"pdftotext", (job.dir / "en.pdf").string(), "-"}).out;
    EXPECT_NE(text.find("EN 2"), std::string::npos) << text;
    EXPECT_EQ(fptest::readFile(job.dir / "base_a.pdf"), baseA);
    EXPECT_EQ(fptest::readFile(job.dir / "base_b.pdf"), baseB);
    EXPECT_EQ(fptest::readFile(job.ptr), "PDFTools=21.00.018\n"
                                         "Processing=Cleanup\n"
                                         "NumVersion=2\n"
                                         "NameV1=EN\n"
                                         "NameV2=Fran\xc3\xa7" "ais\n"
                                         "NumPages=2\n"
                                         "NumColors=4\n"
                                         "Color1=Cyan\n"
                                         "Color2=Magenta\n"
                                         "Color3=Yellow\n"
                                         "Color4=Text Black\n"
                                         "V1=4\n"
                                         "V2=4\n");
    // No temporary file is left in the folder.
    for (const auto& e : fs::directory_iterator(job.dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".fpvers-", 0), std::string::npos);
}

TEST(VersCleanup, TwoVersionsFromOneFileBothLand) {
    CleanupJob job({{"en.pdf", "EN"}, {"de.pdf", "DE"}, {"base_a.pdf", "BaseA"}},
                   "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\nNameV1=EN\nNameV2=DE\n"
                   "V1_0=4,0\nV1_1=4,1\nV2_0=4,2\nV2_1=4,3\nB1=3\n");
    ASSERT_TRUE(job.made);
    // File 4 holds both versions: EN's two pages, then DE's.
    const fs::path both = job.dir / "both.pdf";
    ASSERT_EQ(fptest::runProgram({"qpdf", "--empty", "--pages", (job.dir / "en.pdf").string(),
                                  (job.dir / "de.pdf").string(), "--", both.string()})
                  .exitCode,
              0);
    fptest::writeFile(job.ptv, fptest::readFile(job.ptv) + "File4=" + both.string() + "\n");
    ASSERT_TRUE(job.prepare()) << doctest::messages(job.info);
    ASSERT_TRUE(job.engine.writeBackVersionParts(nullptr, nullptr)) << doctest::messages(job.info);
    EXPECT_EQ(costest::qpdfCheck(both), "");
    const std::string text = fptest::runProgram({"pdftotext", both.string(), "-"}).out;
    for (const char* line : {"EN 1", "EN 2", "DE 1", "DE 2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(job.inksOf(both, page), std::vector<std::string>{"Text Black"}) << page;
}

TEST(VersCleanup, ASaveThatCannotSucceedChangesNoFile) {
    CleanupJob job(kCleanupFiles, "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\n"
                                  "V1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n");
    ASSERT_TRUE(job.prepare()) << doctest::messages(job.info);
    const std::string en = fptest::readFile(job.dir / "en.pdf");
    // The last source turned into a folder of its name after opening.
    fs::remove(job.dir / "fr.pdf");
    fs::create_directory(job.dir / "fr.pdf");
    EXPECT_FALSE(job.engine.writeBackVersionParts(nullptr, nullptr));
    EXPECT_TRUE(doctest::hasMessage(job.info, 57, (job.dir / "fr.pdf").string().c_str()))
        << doctest::messages(job.info);
    EXPECT_EQ(fptest::readFile(job.dir / "en.pdf"), en);
    EXPECT_FALSE(fs::exists(job.ptr));
    for (const auto& e : fs::directory_iterator(job.dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".fpvers-", 0), std::string::npos);
}

// The same job on a full disk (the file size limit at a few kilobytes): the write-back fails
// naming a source file it was to replace, never the working file beside it, and no file
// changes, no working file stays.
TEST(VersCleanup, AFullDiskNamesTheSourceNotItsWorkingFile) {
    CleanupJob job(kCleanupFiles, "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\n"
                                  "V1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n");
    ASSERT_TRUE(job.prepare()) << doctest::messages(job.info);
    const std::string en = fptest::readFile(job.dir / "en.pdf");
    const std::string fr = fptest::readFile(job.dir / "fr.pdf");
    bool written = true;
    {
        const fptest::FileSizeLimit full(2048);
        written = job.engine.writeBackVersionParts(nullptr, nullptr);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(doctest::hasMessage(job.info, 57, (job.dir / "en.pdf").string().c_str()) ||
                doctest::hasMessage(job.info, 57, (job.dir / "fr.pdf").string().c_str()))
        << doctest::messages(job.info);
    EXPECT_EQ(doctest::messages(job.info).find("fpvers"), std::string::npos)
        << doctest::messages(job.info);
    EXPECT_EQ(fptest::readFile(job.dir / "en.pdf"), en);
    EXPECT_EQ(fptest::readFile(job.dir / "fr.pdf"), fr);
    EXPECT_FALSE(fs::exists(job.ptr));
    for (const auto& e : fs::directory_iterator(job.dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".fpvers-", 0), std::string::npos);
}
