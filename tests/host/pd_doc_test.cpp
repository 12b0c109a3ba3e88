// PDModel documents: open (repair, encryption, damage), save (full, incremental, versions,
// failures), flags, info and permissions. Judged with qpdf.
#include <cstring>
#include <sys/stat.h>

#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

using PDDocs = PdfFixture;

// A small PDF written by hand, so damage can be placed exactly.
std::string handMadePdf(const std::string& kids = "[3 0 R]", const std::string& extra = "") {
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids " + kids + " /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
        "<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    out += extra;
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

TEST_F(PDDocs, SavedNewDocumentPassesQpdfAndReopens) {
    fptest::TempDir t;
    PDDoc doc = makeDoc(3);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocNeedsSave);
    std::string path = (t / "new.pdf").string();
    saveAs(doc, path);
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocNeedsSave);
    PDDocClose(doc);
    ASSERT_TRUE(qpdfChecks(path));
    PDDoc back = open(path);
    EXPECT_EQ(PDDocGetNumPages(back), 3);
    ASFile f = PDDocGetFile(back);
    ASSERT_NE(f, nullptr);
    ASPathName p = ASFileAcquirePathName(f);
    EXPECT_EQ(pathText(p), path);
    ASFileSysReleasePath(nullptr, p);
    PDDocClose(back);
}

TEST_F(PDDocs, VersionsBelowOnePointThreeAreWrittenAsOnePointThree) {
    fptest::TempDir t;
    struct Case {
        ASInt16 major, minor;
        const char* header;
    } cases[] = {{1, 2, "%PDF-1.3"}, {1, 0, "%PDF-1.3"}, {1, 6, "%PDF-1.6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        PDDoc doc = makeDoc(1);
        std::string path = (t / "v.pdf").string();
        ASPathName p = newPathName(path);
        PDDocSaveParams params{sizeof params, PDSaveFull, p, nullptr, c.major, c.minor};
        PDDocSaveWithParams(doc, &params);
        ASFileSysReleasePath(nullptr, p);
        ASInt16 major = 0, minor = 0;
        PDDocGetVersion(doc, &major, &minor);
        PDDocClose(doc);
        EXPECT_EQ(fptest::readFile(path).substr(0, 8), c.header);
        EXPECT_EQ(major * 10 + minor, (c.header[5] - '0') * 10 + (c.header[7] - '0'));
    }
}

TEST_F(PDDocs, IncrementalSaveAppendsToTheOriginalBytes) {
    fptest::TempDir t;
    std::string path = (t / "inc.pdf").string();
    {
        PDDoc doc = makeDoc(2);
        saveAs(doc, path);
        PDDocClose(doc);
    }
    const std::string before = fptest::readFile(path);
    PDDoc doc = open(path);
    PDDocSetInfo(doc, "Title", "Changed", 7);
    PDDocSave(doc, PDSaveIncremental, nullptr, nullptr, nullptr, nullptr);
    const std::string after = fptest::readFile(path);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    ASSERT_TRUE(qpdfChecks(path));
    // A second save of the same session is written whole, and stays valid.
    PDDocSetInfo(doc, "Subject", "Again", 5);
    PDDocSave(doc, PDSaveIncremental, nullptr, nullptr, nullptr, nullptr);
    PDDocClose(doc);
    ASSERT_TRUE(qpdfChecks(path));
    PDDoc back = open(path);
    char text[32];
    PDDocGetInfo(back, "Title", text, sizeof text);
    EXPECT_STREQ(text, "Changed");
    PDDocGetInfo(back, "Subject", text, sizeof text);
    EXPECT_STREQ(text, "Again");
    PDDocClose(back);
}

TEST_F(PDDocs, FailedSaveLeavesTheOldFileWhole) {
    fptest::TempDir t;
    std::string path = (t / "keep.pdf").string();
    PDDoc doc = makeDoc(1);
    saveAs(doc, path);
    const std::string before = fptest::readFile(path);
    EXPECT_NE(errorOf([&] { saveAs(doc, (t / "missing" / "x.pdf").string()); }), 0);
    // A read-only folder: no temporary file can be made beside the target.
    if (::geteuid() != 0) {
        ::chmod(t.path().c_str(), 0555);
        EXPECT_NE(errorOf([&] { saveAs(doc, path); }), 0);
        ::chmod(t.path().c_str(), 0755);
    }
    EXPECT_EQ(fptest::readFile(path), before);
    for (auto& e : std::filesystem::directory_iterator(t.path()))
        EXPECT_EQ(e.path().filename().string().find(".fphost-save"), std::string::npos)
            << "no temporary file is left behind";
    PDDocClose(doc);
}

TEST_F(PDDocs, FlagsInfoAndTrapped) {
    PDDoc doc = PDDocCreate();
    PDDocClearFlags(doc, PDDocNeedsSave);
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocNeedsSave);
    PDDocSetFlags(doc, PDDocNeedsSave);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocNeedsSave);
    PDDocClearFlags(doc, PDDocNeedsSave);
    PDDocSetInfo(doc, "Author", "A. N. Other", 11);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocNeedsSave) << "an edit sets the flag";
    char text[8];
    EXPECT_EQ(PDDocGetInfo(doc, "Author", text, sizeof text), 11);
    EXPECT_STREQ(text, "A. N. O") << "cut to the buffer, length reported whole";
    EXPECT_EQ(PDDocGetInfo(doc, "Missing", text, sizeof text), 0);
    EXPECT_EQ(PDDocGetTrapped(doc), ASAtomNull);
    PDDocSetTrapped(doc, atom("True"));
    EXPECT_EQ(PDDocGetTrapped(doc), atom("True"));
    EXPECT_EQ(errorOf([&] { PDDocSetTrapped(doc, atom("Maybe")); }), genErrBadParm);
    PDDocClose(doc);
}

TEST_F(PDDocs, OpenErrorsAreClearHostErrors) {
    fptest::TempDir t;
    fptest::writeFile(t / "garbage.pdf", "this is not a PDF at all\n");
    fptest::writeFile(t / "empty.pdf", "");
    struct Case {
        std::string path;
        ASErrorCode code;
    } cases[] = {
        {(t / "none.pdf").string(), fileErrFNF},
        {(t / "garbage.pdf").string(), pdErrBadFile},
        {(t / "empty.pdf").string(), pdErrBadFile},
        {t.path().string(), pdErrBadFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf([&] { PDDocClose(open(c.path)); }), c.code);
    }
}

TEST_F(PDDocs, DamagedFilesOpenRepairedOrRefusedWithoutRepair) {
    fptest::TempDir t;
    std::string good = handMadePdf();
    // Offsets of the xref shifted: the file needs its xref rebuilt.
    std::string shifted = good;
    shifted.insert(9, "% padding that moves every object\n");
    // Truncated in the middle of the xref table.
    std::string truncated = good.substr(0, good.find("xref") + 20);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"shifted", shifted}, {"truncated", truncated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (t / (std::string(c.name) + ".pdf")).string();
        fptest::writeFile(path, c.bytes);
        PDDoc doc = open(path, true);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), 1);
        std::string out = (t / (std::string(c.name) + "-saved.pdf")).string();
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        EXPECT_EQ(errorOf([&] { PDDocClose(open(path, false)); }), pdErrNeedsRepair);
    }
}

TEST_F(PDDocs, PageTreeCycleNeitherHangsNorCrashes) {
    fptest::TempDir t;
    // The page tree's kids hold the tree itself.
    std::string path = (t / "cycle.pdf").string();
    fptest::writeFile(path, handMadePdf("[2 0 R 3 0 R]"));
    ASErrorCode code = errorOf([&] {
        PDDoc doc = open(path);
        ASInt32 n = PDDocGetNumPages(doc);
        for (ASInt32 i = 0; i < n && i < 10; ++i)
            PDPageRelease(PDDocAcquirePage(doc, i));
        PDDocClose(doc);
    });
    SUCCEED() << "host error " << code;
}

TEST_F(PDDocs, EncryptedFilesOpenPerTheirPermissions) {
    fptest::TempDir t;
    std::string plain = (t / "plain.pdf").string();
    PDDoc doc = makeDoc(1);
    saveAs(doc, plain);
    PDDocClose(doc);
    std::string noPrint = (t / "noprint.pdf").string();
    std::string locked = (t / "locked.pdf").string();
    ASSERT_EQ(fptest::runProgram({"qpdf", "--encrypt", "", "owner", "256", "--print=none",
                                  "--modify=none", "--", plain, noPrint})
                  .exitCode,
              0);
    ASSERT_EQ(fptest::runProgram({"qpdf", "--encrypt", "user", "owner", "256", "--", plain, locked})
                  .exitCode,
              0);
    PDDoc d = open(noPrint);
    EXPECT_TRUE(PDDocGetFlags(d) & PDDocIsEncrypted);
    EXPECT_EQ(PDDocPermRequest(d, PDPermReqObjDoc, PDPermReqOprPrint, nullptr), PDPermReqDenied);
    EXPECT_EQ(PDDocPermRequest(d, PDPermReqObjDoc, PDPermReqOprModify, nullptr), PDPermReqDenied);
    EXPECT_EQ(PDDocPermRequest(d, PDPermReqObjPage, PDPermReqOprSave, nullptr), PDPermReqGranted);
    EXPECT_EQ(PDDocPermRequest(d, 99, PDPermReqOprSave, nullptr), PDPermReqUnknownObject);
    EXPECT_EQ(PDDocPermRequest(d, PDPermReqObjDoc, 77, nullptr), PDPermReqUnknownOperation);
    EXPECT_EQ(PDDocGetNumPages(d), 1);
    PDDocClose(d);
    PDDoc p = open(plain);
    EXPECT_EQ(PDDocPermRequest(p, PDPermReqObjDoc, PDPermReqOprPrint, nullptr), PDPermReqGranted);
    PDDocClose(p);
    EXPECT_EQ(errorOf([&] { PDDocClose(open(locked)); }), pdErrNeedPassword);
}

TEST_F(PDDocs, GhostscriptFileOpensAndWalks) {
    fptest::TempDir t;
    std::string path = (t / "gs.pdf").string();
    ASSERT_TRUE(ghostscriptPdf("/Helvetica findfont 24 scalefont setfont\n"
                               "72 700 moveto (Page one) show showpage\n"
                               "72 700 moveto (Page two) show showpage\n",
                               path));
    PDDoc doc = open(path);
    EXPECT_EQ(PDDocGetNumPages(doc), 2);
    int count = 0;
    CosDocEnumIndirect(
        PDDocGetCosDoc(doc),
        [](CosObj obj, CosObj, void* n) -> ASBool {
            ++*static_cast<int*>(n);
            CosObjGetType(obj);
            return true;
        },
        &count);
    EXPECT_GT(count, 5);
    PDDocClose(doc);
}
