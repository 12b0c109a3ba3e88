// The versioning document set over leaflets made by ReportLab: which files of a folder are the
// variants of the document the user started from, the page count and format checks, the inks by
// layer, the roles and the layouts of one-file sets, and version description files (".ptv") as
// tables of keys, the refused ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "tools/versioning/vers_engine.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

// A host, a message list, a temporary folder and an engine for one case. The engine keeps a
// pointer to info, so info must stay declared before it and is destroyed after it. The members are
// built before the constructor body binds the host, so no document may be opened while they are
// initialised.
struct EngineSetup {
    EngineSetup() { costest::bindHost(); }
    AnyInfo info;
    fptest::TempDir dir;
    VersEngine engine{&info, FilePath(dir.path().c_str())};
};

// Collected as a set, so the comparison does not depend on the order in which the engine lists the
// folder.
std::set<std::string> selectedNames(const VersEngine& e) {
    std::set<std::string> names;
    for (int j = 0; j < e.count(); ++j)
        if (e.isSelected(j))
            names.insert(e.name(j));
    return names;
}

// Writes one "code:text" line per message, with a null text as empty. Tests compare the whole
// string, so "56:V1\n" also proves that no other message was added.
std::string messageTexts(const AnyInfo& info) {
    std::string all;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        all += std::to_string(code) + ":" + (text ? text : "") + "\n";
    }
    return all;
}

} // namespace

TEST(VersEngine, TheVariantsOfTheStartingDocumentAreSelected) {
    // The name is split into a stem, a part that varies and a tail that must agree. For
    // "Leaflet_DE1.pdf" the tail holds the 1, so "Leaflet_EN2.pdf" is left out. For
    // "Leaflet_DE9.pdf" the 9 counts as varying, so "Leaflet_EN1.pdf" is taken too. The extension
    // matches in either case.
    const struct {
        const char* start;
        std::vector<std::string> files;
        int mode;
        std::set<std::string> selected;
    } cases[] = {
        {"Leaflet_DE.pdf",
         {"Leaflet_DE.pdf", "Leaflet_EN.pdf", "Leaflet_FR.PDF", "Other.pdf", "notes.txt", ".pdf"},
         0,
         {"Leaflet_DE.pdf", "Leaflet_EN.pdf", "Leaflet_FR.PDF"}},
        // A page number and "_p" belong to the tail.
        {"Leaflet_DE_p1.pdf",
         {"Leaflet_DE_p1.pdf", "Leaflet_EN_p1.pdf", "Leaflet_EN_p2.pdf"},
         0,
         {"Leaflet_DE_p1.pdf", "Leaflet_EN_p1.pdf"}},
        // Nothing left before the stem's separator: only the document itself.
        {"Job_p3.pdf", {"Job_p3.pdf", "Job_p4.pdf"}, 0, {"Job_p3.pdf"}},
        // 1 to 8 go to the tail, 9 and 0 stay in the stem's part.
        {"Leaflet_DE1.pdf",
         {"Leaflet_DE1.pdf", "Leaflet_EN1.pdf", "Leaflet_EN2.pdf"},
         0,
         {"Leaflet_DE1.pdf", "Leaflet_EN1.pdf"}},
        {"Leaflet_DE9.pdf",
         {"Leaflet_DE9.pdf", "Leaflet_EN1.pdf", "Leaflet_EN9.pdf"},
         0,
         {"Leaflet_DE9.pdf", "Leaflet_EN1.pdf", "Leaflet_EN9.pdf"}},
        // All versions in one file: the starting document alone.
        {"Leaflet_DE.pdf", {"Leaflet_DE.pdf", "Leaflet_EN.pdf"}, 2, {"Leaflet_DE.pdf"}},
        // Without a starting name every file of the folder.
        {"", {"a.pdf", "b.pdf"}, 0, {"a.pdf", "b.pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EngineSetup s;
        const fs::path folder = s.dir / "set";
        fs::create_directories(folder);
        // The files have no content, which shows that the scan decides by name alone and opens
        // nothing.
        for (const std::string& f : c.files)
            fptest::writeFile(folder / f, "");
        // The mode has to be set before the scan, since with all versions in one file the scan
        // selects only the starting document.
        s.engine.setMode(c.mode);
        EXPECT_TRUE(s.engine.scanFolder(folder.string(), c.start));
        EXPECT_EQ(s.engine.folder(), folder.string() + "/");
        EXPECT_EQ(selectedNames(s.engine), c.selected);
        // Without a starting name there is no particular document to expect as master. With one,
        // that document serves as master and as base until roles are assigned.
        if (*c.start) {
            EXPECT_EQ(s.engine.name(s.engine.masterIndex()), c.start);
            EXPECT_EQ(s.engine.baseIndex(), s.engine.masterIndex());
        }
    }
    EngineSetup s;
    fs::create_directories(s.dir / "empty");
    // A folder without any entry makes the scan fail instead of giving an empty set.
    EXPECT_FALSE(s.engine.scanFolder((s.dir / "empty").string(), ""));
}

TEST(VersEngine, PageCountsAndFormatsOfTheSelectedDocumentsMustAgree) {
    using verstest::LeafletSpec;
    // The two checks are independent: a third page breaks only the count, and 612 x 792 against
    // 595.276 x 841.89 breaks only the format. The extra 0.05 pt in the last row stays within the
    // tolerance of 0.1.
    const struct {
        const char* name;
        std::vector<LeafletSpec> extra; // besides EN and DE of two A4 pages
        bool counts, formats;
    } cases[] = {
        {"equal", {{"Leaflet_FR.pdf", "FR"}}, true, true},
        {"three pages", {{"Leaflet_FR.pdf", "FR", 3}}, false, true},
        {"letter", {{"Leaflet_FR.pdf", "FR", 2, 612, 792}}, true, false},
        // Within 0.1 pt the format is the same.
        {"a hair wider", {{"Leaflet_FR.pdf", "FR", 2, 595.276 + 0.05}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSetup s;
        const fs::path folder = s.dir / "set";
        std::vector<LeafletSpec> all = {{"Leaflet_EN.pdf", "EN"}, {"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true}};
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(verstest::makeLeaflets(folder, all));
        ASSERT_TRUE(s.engine.scanFolder(folder.string(), "Leaflet_DE.pdf"));
        EXPECT_EQ(s.engine.checkPageCounts(), c.counts);
        EXPECT_EQ(s.engine.checkPageFormats(), c.formats);
        // Disagreeing documents are reported through the return value alone. They are not an
        // error, so the message list must stay without one.
        EXPECT_EQ(s.info.errors(), 0) << messageTexts(s.info);
        // No openDocuments call came before: the checks open what they measure and leave it open,
        // also after a check that returned false.
        for (int j = 0; j < s.engine.count(); ++j)
            EXPECT_NE(s.engine.document(j), nullptr) << s.engine.name(j);
        double w = 0, h = 0;
        EXPECT_TRUE(s.engine.getTrimSize(s.engine.masterIndex(), &w, &h));
        EXPECT_NEAR(w, 595.276, 0.01);
        EXPECT_NEAR(h, 841.89, 0.01);
    }
}

// Layer 1 marks an ink that belongs to the versions, layer 0 one that belongs to the base.
// "Special Black 2" gets there by its name although it is light, "Deep Blue" by its dark values.
// "black" at 0.5 meets neither condition, and "Text Red" qualifies by name although it is far from
// black.
TEST(VersEngine, InksNamedForTextOrNearlyBlackAreVersionInks) {
    EngineSetup s;
    const fs::path folder = s.dir / "set";
    fs::create_directories(folder);
    ASSERT_TRUE(verstest::makeInkPage(folder / "Inks_EN.pdf", {{"Special Black 2", 0, 0, 0, 0.2},
                                                               {"Deep Blue", 1, 1, 0, 0.95},
                                                               {"black", 0, 0, 0, 0.5},
                                                               {"Gold", 0, 0.2, 0.8, 0},
                                                               {"", 1, 0, 0, 0}}));
    ASSERT_TRUE(verstest::makeInkPage(folder / "Inks_DE.pdf", {{"Text Red", 0, 1, 1, 0}}));
    ASSERT_TRUE(s.engine.scanFolder(folder.string(), "Inks_EN.pdf"));
    SColTable table(20);
    // Collects the inks of both files into one table: five from the EN page and "Text Red" from
    // the DE page make the six counted below, while the EN document's own table keeps its five.
    ASSERT_TRUE(s.engine.collectInks(&table)) << messageTexts(s.info);
    const struct {
        const char* ink;
        int layer;
    } expected[] = {{"Cyan", 0},      {"Special Black 2", 1}, {"Deep Blue", 1},
                    {"black", 0},     {"Gold", 0},            {"Text Red", 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.ink);
        SColor* ink = table.find(e.ink);
        // A missing ink ends the test here, since the next line dereferences the pointer.
        ASSERT_NE(ink, nullptr);
        EXPECT_EQ(ink->getLayer(), e.layer);
    }
    EXPECT_EQ(table.getCount(), 6);
    // The per-document tables are the documents' own.
    EXPECT_EQ(s.engine.inksOf(s.engine.masterIndex())->getCount(), 5);
}

TEST(VersEngine, RolesAndTheLayoutsOfOneFileSets) {
    using verstest::LeafletSpec;
    // The mode is a bit mask, 1 for a base file and 2 for all versions in one file. The members
    // ending in 2 hold what the engine is expected to make of the values set, as it corrects a
    // layout that the page counts contradict.
    const struct {
        const char* name;
        int mode;
        int pagesPerVersion;
        std::vector<LeafletSpec> files;
        const char* start;
        int mode2, pagesPerVersion2;
        const char* master;
        const char* base;
        const char* compared;
    } cases[] = {
        {"separate versions", 0, 1,
         {{"L_EN.pdf", "EN"}, {"L_DE.pdf", "DE"}, {"L_FR.pdf", "FR"}},
         "L_DE.pdf", 0, 1, "L_DE.pdf", "L_DE.pdf", "L_EN.pdf"},
        // The base is the shorter document; its pages are one version's.
        {"base and one file", 3, 1,
         {{"J_Base.pdf", "Base", 2}, {"J_All.pdf", "All", 6}},
         "", 3, 2, "J_All.pdf", "J_Base.pdf", ""},
        {"base and one file of as many pages", 3, 1,
         {{"J_Base.pdf", "Base", 6}, {"J_All.pdf", "All", 6}},
         "", 1, 1, nullptr, nullptr, nullptr},
        {"one file too short for two versions", 2, 2,
         {{"One.pdf", "All", 3}}, "One.pdf", 2, 1, "One.pdf", "One.pdf", ""},
        {"one file of one page", 2, 1, {{"One.pdf", "All", 1}}, "One.pdf", 0, 1, "One.pdf",
         "One.pdf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSetup s;
        const fs::path folder = s.dir / "set";
        ASSERT_TRUE(verstest::makeLeaflets(folder, c.files));
        s.engine.setMode(c.mode);
        // With a two-page base and a six-page file the setting of 1 becomes 2, which makes three
        // versions. Three pages cannot hold two versions of two pages, so there the setting drops
        // from 2 to 1.
        s.engine.setPagesPerVersion(c.pagesPerVersion);
        ASSERT_TRUE(s.engine.scanFolder(folder.string(), c.start));
        // The order is that of a real run: page counts, inks, dropping the unselected entries,
        // then roles. The roles are indices into the remaining entries, so dropping comes before
        // they are assigned.
        ASSERT_TRUE(s.engine.checkPageCounts());
        SColTable inks(20);
        ASSERT_TRUE(s.engine.collectInks(&inks));
        s.engine.dropUnselected();
        s.engine.assignRoles();
        // A layout that cannot hold loses its bit: equal page counts of base and file turn 3 into
        // 1, and a single page turns 2 into 0.
        EXPECT_EQ(s.engine.mode(), c.mode2);
        EXPECT_EQ(s.engine.pagesPerVersion(), c.pagesPerVersion2);
        // Rows without a master name test only the corrected layout, so the roles are not looked
        // at.
        if (!c.master)
            continue;
        EXPECT_EQ(s.engine.name(s.engine.masterIndex()), c.master);
        EXPECT_EQ(s.engine.name(s.engine.baseIndex()), c.base);
        EXPECT_EQ(s.engine.name(s.engine.comparedIndex()), c.compared);
        EXPECT_EQ(s.engine.displayType(), s.engine.hasBaseFile() ? 3 : 1);
    }
}

// The master is kept as an index. Removing the unselected entry 0 shifts the later entries down by
// one, so index 2 must become 1 to go on naming "L_EN.pdf".
TEST(VersEngine, DroppingAnEntryBeforeTheMasterMovesTheMasterDown) {
    EngineSetup s;
    const fs::path folder = s.dir / "set";
    fs::create_directories(folder);
    for (const char* f : {"A_x.pdf", "L_DE.pdf", "L_EN.pdf"})
        fptest::writeFile(folder / f, "");
    ASSERT_TRUE(s.engine.scanFolder(folder.string(), "L_EN.pdf"));
    ASSERT_EQ(s.engine.masterIndex(), 2);
    EXPECT_FALSE(s.engine.isSelected(0));
    s.engine.dropUnselected();
    EXPECT_EQ(s.engine.count(), 2);
    EXPECT_EQ(s.engine.masterIndex(), 1);
    EXPECT_EQ(s.engine.name(1), "L_EN.pdf");
}

TEST(VersEngine, AFileThatDoesNotOpenClosesTheSet) {
    EngineSetup s;
    const fs::path folder = s.dir / "set";
    ASSERT_TRUE(verstest::makeLeaflets(folder, {{"L_EN.pdf", "EN"}}));
    // The file starts like a PDF but has no document behind it. The scan still accepts it by name,
    // so the failure comes only on opening.
    fptest::writeFile(folder / "L_DE.pdf", "%PDF-1.4 not a document");
    ASSERT_TRUE(s.engine.scanFolder(folder.string(), "L_EN.pdf"));
    EXPECT_FALSE(s.engine.openDocuments(VersEngine::Entries::Selected, nullptr, nullptr));
    EXPECT_GT(s.info.errors(), 0);
    // One failure undoes the whole set: the valid EN document must be closed as well, so no entry
    // is left half open.
    for (int j = 0; j < s.engine.count(); ++j)
        EXPECT_EQ(s.engine.document(j), nullptr);
}

// Version description files: the keys of a job as a table.
namespace {

// The job's source files, made once for the program (nothing here writes them).
const fs::path& descriptionSources() {
    // Function statics are built on the first call and live until the program ends, so the
    // returned reference stays valid. If the leaflets could not be made, an empty path is
    // returned, which DescriptionSetup turns into ok = false.
    static fptest::TempDir dir;
    static const bool made = verstest::makeLeaflets(dir.path(), {{"en.pdf", "EN"},
                                                                  {"de.pdf", "DE"},
                                                                  {"base_a.pdf", "BaseA"},
                                                                  {"base_b.pdf", "BaseB"},
                                                                  {"Fran\xc3\xa7" "ais.pdf", "FR"}});
    static const fs::path none;
    return made ? dir.path() : none;
}

// The base class is constructed first, so the host is already bound when the initialiser of ok
// makes the source files. Tests must assert ok before using file() or job().
struct DescriptionSetup : EngineSetup {
    fs::path file(const char* name) const { return descriptionSources() / name; }
    // The job file with the four files listed (and more lines).
    fs::path job(const std::string& lines) const {
        // Writes the job into the temporary folder of this case. The keys refer to the files by
        // number from 1: en, de, base_a, base_b. The name is fixed, so a second call replaces the
        // first job.
        const fs::path ptv = dir / "job.pdf.ptv";
        fptest::writeFile(ptv, "NumFiles=4\nFile1=" + file("en.pdf").string() +
                                   "\nFile2=" + file("de.pdf").string() +
                                   "\nFile3=" + file("base_a.pdf").string() +
                                   "\nFile4=" + file("base_b.pdf").string() + "\n" + lines);
        return ptv;
    }
    bool ok = !descriptionSources().empty();
};

} // namespace

TEST(VersDescription, AJobNamesItsVersionsAndABaseTakenPageByPage) {
    DescriptionSetup s;
    ASSERT_TRUE(s.ok);
    const fs::path ptv = s.job("NumVersion=2\nNumBase=1\nNumPages=2\nNameV1=EN\nNameV2=DE\n"
                               "V1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n");
    // A base page key reads "file,page" with the file counted from 1 and the page from 0. B1_0=3,0
    // takes the first page of base_a, B1_1=4,1 the second page of base_b.
    ASSERT_TRUE(s.engine.readDescription(FilePath(ptv.c_str()))) << messageTexts(s.info);
    EXPECT_TRUE(s.engine.fromDescription());
    EXPECT_EQ(s.engine.mode(), 1);
    // The versions come first and the base last, so with two versions the base has index 2. The
    // first version is master and the second the one compared.
    ASSERT_EQ(s.engine.count(), 3);
    EXPECT_EQ(s.engine.name(0), "EN");
    EXPECT_EQ(s.engine.name(1), "DE");
    EXPECT_EQ(s.engine.name(2), "Base1");
    EXPECT_EQ(s.engine.masterIndex(), 0);
    EXPECT_EQ(s.engine.baseIndex(), 2);
    EXPECT_EQ(s.engine.comparedIndex(), 1);
    // The folder is that of the source files, not the temporary one that holds the description.
    EXPECT_EQ(s.engine.folder(), descriptionSources().string() + "/");
    const VersFile* base = s.engine.fileOf(2);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isComposite());
    EXPECT_EQ(base->sourceCount(), 2);
    EXPECT_EQ(base->sourcePageOf(1), 1);
    EXPECT_FALSE(s.engine.fileOf(0)->isComposite());
    // Opened, the base is assembled from its two files: page 1 of base_a, page 2 of base_b.
    ASSERT_TRUE(s.engine.openDocuments(VersEngine::Entries::Selected, nullptr, nullptr))
        << messageTexts(s.info);
    PDFTool* assembled = s.engine.document(2);
    ASSERT_NE(assembled, nullptr);
    EXPECT_EQ(assembled->numPages(), 2);
    const fs::path out = s.dir / "base.pdf";
    // An assembled document gets its own target before saving, so the result is written beside the
    // job and not over a source.
    assembled->setTargetPath(FilePath(out.c_str()));
    ASSERT_TRUE(assembled->save(PDFTool::Save::Full));
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const auto text = fptest::runProgram({"pdftotext", out.string(), "-"});
    // The leaflets print their pages counted from 1, so page index 1 of base_b shows up as "BaseB
    // 2".
    EXPECT_NE(text.out.find("BaseA 1"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("BaseB 2"), std::string::npos) << text.out;
    // The sources stay as they were.
    const auto source = fptest::runProgram({"pdftotext", s.file("base_a.pdf").string(), "-"});
    // "BaseA 2" is the page the assembled base leaves out. Finding it proves that the source was
    // not cut down to the page taken.
    EXPECT_NE(source.out.find("BaseA 2"), std::string::npos);
}

TEST(VersDescription, KeysAsATable) {
    // Count, mode, first name and lastComposite are compared only for accepted jobs and carry no
    // expectation in refused rows. A refused text names the key at fault, such as "B1_1" for page
    // 7 of a two-page file.
    const struct {
        const char* name;
        std::string lines;
        bool ok;
        int count, mode;
        const char* first;     // name of entry 0
        bool lastComposite;    // the last entry keeps a page map
        const char* refused;   // text of message 56, "" for none
    } cases[] = {
        {"no base", "NumVersion=2\nNumPages=2\nV1=1\nV2=2\n", true, 2, 0, "Version1", false, ""},
        {"base 0", "NumVersion=2\nNumBase=0\nNumPages=2\nNameV2=DE\nV1=1\nV2=2\n", true, 2, 0,
         "Version1", false, ""},
        // One file's pages in order: the map goes again.
        {"base of one file in order", "NumVersion=1\nNumBase=1\nNumPages=2\nV1=1\nB1_0=3,0\nB1_1=3,1\n",
         true, 2, 1, "Version1", false, ""},
        // A missing page key repeats the page before.
        {"a page key missing", "NumVersion=1\nNumBase=1\nNumPages=2\nV1=1\nB1_0=3,1\n", true, 2, 1,
         "Version1", true, ""},
        {"no pages", "NumVersion=1\nNumPages=0\nV1=1\n", false, 0, 0, nullptr, false, ""},
        {"no versions", "NumPages=2\nV1=1\n", false, 0, 0, nullptr, false, ""},
        {"a version count beyond the keys", "NumVersion=1000000000\nNumPages=2\nV1=1\n", false, 0,
         0, nullptr, false, ""},
        {"a file number beyond the files", "NumVersion=1\nNumPages=2\nV1=5\n", false, 0, 1,
         nullptr, false, "V1"},
        {"no first page key", "NumVersion=1\nNumBase=1\nNumPages=2\nV1=1\nB1_1=3,0\n", false, 0, 1,
         nullptr, false, "B1_0"},
        {"a page beyond its file", "NumVersion=1\nNumBase=1\nNumPages=2\nV1=1\nB1_0=3,0\nB1_1=3,7\n",
         false, 0, 1, nullptr, false, "B1_1"},
        {"a broken page key", "NumVersion=1\nNumBase=1\nNumPages=2\nV1=1\nB1_0=3\n", false, 0, 1,
         nullptr, false, "B1_0"},
        {"a page map longer than every file", "NumVersion=1\nNumBase=1\nNumPages=900000\nV1=1\nB1_0=3,0\n",
         false, 0, 1, nullptr, false, "NumPages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DescriptionSetup s;
        ASSERT_TRUE(s.ok);
        const fs::path ptv = s.job(c.lines);
        EXPECT_EQ(s.engine.readDescription(FilePath(ptv.c_str())), c.ok) << messageTexts(s.info);
        // The engine counts as built from a description only after a successful read, so a refused
        // job must leave this false.
        EXPECT_EQ(s.engine.fromDescription(), c.ok);
        if (c.ok) {
            EXPECT_EQ(s.engine.count(), c.count);
            EXPECT_EQ(s.engine.mode(), c.mode);
            EXPECT_EQ(s.engine.name(0), c.first);
            // The last entry is the base if the job has one, otherwise the last version. B1_0=3,0
            // with B1_1=3,1 is simply file 3 in order and needs no map, while B1_0=3,1 alone gives
            // pages 1 and 1 and keeps it.
            EXPECT_EQ(s.engine.fileOf(c.count - 1)->isComposite(), c.lastComposite);
            EXPECT_TRUE(s.engine.openDocuments(VersEngine::Entries::Selected, nullptr, nullptr))
                << messageTexts(s.info);
            // Holds for the repeated page as well: the document has as many pages as NumPages
            // says, even if both come from the same source page.
            EXPECT_EQ(s.engine.document(c.count - 1)->numPages(), 2);
        }
        if (*c.refused) {
            EXPECT_EQ(messageTexts(s.info), std::string("56:") + c.refused + "\n");
        }
    }
}

TEST(VersDescription, MissingFilesAndNamesBeyondAscii) {
    DescriptionSetup s;
    ASSERT_TRUE(s.ok);
    // A listed file that is not there: message 56 with its path.
    const fs::path missing = s.dir / "gone.pdf";
    fs::path ptv = s.dir / "a.ptv";
    fptest::writeFile(ptv, "NumVersion=1\nNumFiles=1\nNumPages=1\nFile1=" + missing.string() +
                               "\nV1=1\n");
    EXPECT_FALSE(s.engine.readDescription(FilePath(ptv.c_str())));
    EXPECT_EQ(messageTexts(s.info), "56:" + missing.string() + "\n");
    // UTF-8 names and paths arrive as they are.
    s.info.clear();
    // The message list was emptied just before, since messages add up and would otherwise show
    // those of the first job in the output of this one.
    ptv = s.dir / "b.ptv";
    // The literal is split after the escape because a hex escape takes in all hex digits that
    // follow, and the "a" of "ais" is one.
    fptest::writeFile(ptv, "NumVersion=1\nNumFiles=1\nNumPages=2\nFile1=" +
                               s.file("Fran\xc3\xa7" "ais.pdf").string() +
                               "\nNameV1=Fran\xc3\xa7" "ais\nV1=1\n");
    ASSERT_TRUE(s.engine.readDescription(FilePath(ptv.c_str()))) << messageTexts(s.info);
    EXPECT_EQ(s.engine.name(0), "Fran\xc3\xa7" "ais");
    ASSERT_TRUE(s.engine.openDocuments(VersEngine::Entries::Selected, nullptr, nullptr))
        << messageTexts(s.info);
    EXPECT_EQ(s.engine.document(0)->numPages(), 2);
    // Not a file at all.
    EXPECT_FALSE(s.engine.readDescription(FilePath((s.dir / "none.ptv").c_str())));
}

// A trim box another producer wrote past the media counts as readers show it, cut to the media:
// for the format check and size of a set and for the corners an overlay aligns.
TEST(VersEngine, FormatsAndOverlaysTakeTheTrimBoxesAReaderShows) {
    // One trim box for the first page of the EN leaflet, given as left, bottom, right, top,
    // together with the page's rotation in degrees.
    struct Case {
        const char* what;
        std::vector<double> trim; // of Leaflet_EN.pdf, page 1
        double rotate;
    };
    const Case cases[] = {
        {"a trim box past every edge", {-20, -30, 615.276, 861.89}, 0},
        {"a trim box past the left and bottom only", {-25, -15, 585, 830}, 0},
        {"a turned page with a trim box past the media", {-20, -30, 615.276, 861.89}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSetup s;
        const fs::path folder = s.dir / "set";
        ASSERT_TRUE(
            verstest::makeLeaflets(folder, {{"Leaflet_EN.pdf", "EN"}, {"Leaflet_DE.pdf", "DE"}}));
        // DE states the trim box EN shows, inside its media.
        const double media[4] = {0, 0, 595.276, 841.89};
        std::vector<double> cut(4);
        // Even positions are x values and odd ones y values, so i % 2 picks the lower media limit
        // and 2 + i % 2 the upper one. {-25, -15, 585, 830} becomes {0, 0, 585, 830}, and a box
        // past every edge becomes the whole media.
        for (size_t i = 0; i < 4; ++i)
            cut[i] = std::clamp(c.trim[i], media[i % 2], media[2 + i % 2]);
        std::map<std::string, std::vector<double>> enEntries{{"TrimBox", c.trim}},
            deEntries{{"TrimBox", cut}};
        if (c.rotate != 0)
            enEntries["Rotate"] = deEntries["Rotate"] = {c.rotate};
        fptest::writePageEntries(folder / "Leaflet_EN.pdf", 1, enEntries);
        fptest::writePageEntries(folder / "Leaflet_DE.pdf", 1, deEntries);
        // The expected values come from the boxes an independent reader reports for the written
        // files, not from the engine's own calculation.
        const auto en = fptest::readerPageBox(folder / "Leaflet_EN.pdf", 1, "TrimBox");
        const auto enSecond = fptest::readerPageBox(folder / "Leaflet_EN.pdf", 2, "TrimBox");
        const auto de = fptest::readerPageBox(folder / "Leaflet_DE.pdf", 1, "TrimBox");
        ASSERT_TRUE(s.engine.scanFolder(folder.string(), "Leaflet_DE.pdf"));
        // The engine measures its pages upright: a quarter turn swaps the trim box's sides.
        const bool turned = c.rotate != 0;
        // For the quarter turn the box of 595.276 x 841.89 is expected as 841.89 wide and 595.276
        // high.
        const double enW = turned ? en[3] - en[1] : en[2] - en[0];
        const double enH = turned ? en[2] - en[0] : en[3] - en[1];
        // Only page 1 carries the entries: page 2 stands as made.
        const bool sameSize = std::fabs(enW - (enSecond[2] - enSecond[0])) <= 0.1 &&
                              std::fabs(enH - (enSecond[3] - enSecond[1])) <= 0.1;
        int enIndex = -1;
        // The entry is found by name, so the test does not rely on the order of the folder
        // listing.
        for (int j = 0; j < s.engine.count(); ++j)
            if (s.engine.name(j) == "Leaflet_EN.pdf")
                enIndex = j;
        ASSERT_GE(enIndex, 0);
        EXPECT_TRUE(s.engine.checkPageFormats());
        double w = 0, h = 0;
        // The return value says whether all pages share the size, and the size of page 1 is filled
        // in either way. With the second box page 1 measures 585 x 830 while page 2 keeps 595.276
        // x 841.89, so false is expected along with valid numbers.
        EXPECT_EQ(s.engine.getTrimSize(enIndex, &w, &h), sameSize);
        EXPECT_NEAR(w, enW, 0.01);
        EXPECT_NEAR(h, enH, 0.01);
        // The top page's language text moves by what the shown trim corners differ by.
        PDFTool* under = s.engine.document(s.engine.masterIndex());
        PDFTool* top = s.engine.document(enIndex);
        ASSERT_TRUE(under && top);
        // Puts the first page of EN over the first page of DE. Page numbers count from 0 here,
        // while the reader helpers count from 1.
        std::unique_ptr<PDFTool> overlay =
            s.engine.overlayPages(under, 0, top, 0, VersEngine::Spots::Kept);
        ASSERT_NE(overlay, nullptr);
        const fs::path out = s.dir / "overlay.pdf";
        overlay->setTargetPath(FilePath(out.c_str()));
        ASSERT_TRUE(overlay->save(PDFTool::Save::Full));
        // The overlay is released once it is saved, before the reader opens the written file.
        overlay.reset();
        const auto before = fptest::readerWordBox(folder / "Leaflet_EN.pdf", 1, "EN");
        const auto after = fptest::readerWordBox(out, 1, "EN");
        // The word box is indexed below, so a word that was not found has to end the test here.
        ASSERT_EQ(before.size(), 4u);
        ASSERT_EQ(after.size(), 4u);
        // The shown corners agree, so the text should stay in place. Aligning by the box as
        // written would move it by 0 - (-20) = 20 and 0 - (-30) = 30 pt, far more than the
        // tolerance of 0.5.
        const double dx = de[0] - en[0], dy = de[1] - en[1];
        // pdftotext measures from the shown top left corner: a quarter turn swaps the axes.
        EXPECT_NEAR(after[0] - before[0], turned ? dy : dx, 0.5);
        // PDF counts y upwards and the reader downwards, so an upward shift of dy on an upright
        // page appears as -dy.
        EXPECT_NEAR(after[1] - before[1], turned ? dx : -dy, 0.5);
    }
}
