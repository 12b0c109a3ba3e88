// PDModel documents: open (repair, encryption, damage), save (full, incremental, versions,
// failures), flags, info and permissions. Judged with qpdf.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/notifications.h"
#include "pdf/cos_doc.h"
#include "pdf/pd_open.h"
#include "pdf/pd_render.h"
#include "pdf/stream_length_repair.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

using PDDocs = PdfFixture;

std::string handMadePdf(const std::string& kids = "[3 0 R]", const std::string& extra = "") {
    return pdfOfObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids " + kids + " /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
            kSquare,
        },
        extra);
}

// Every indirect object and its direct entries, and every stream's data in bounded pieces.
int walkDocument(PDDoc doc) {
    struct Walk {
        int objects = 0;
        static ASBool entry(CosObj key, CosObj value, void* data) {
            auto& w = *static_cast<Walk*>(data);
            w.visit(key);
            w.visit(value);
            return w.objects < 100000;
        }
        void visit(CosObj obj) {
            ++objects;
            CosType t = CosObjGetType(obj);
            if ((t == CosDict || t == CosArray) && !CosObjIsIndirect(obj))
                CosObjEnum(obj, &entry, this);
        }
    } w;
    CosDocEnumIndirect(
        PDDocGetCosDoc(doc),
        [](CosObj obj, CosObj, void* data) -> ASBool {
            auto& w = *static_cast<Walk*>(data);
            ++w.objects;
            try {
                CosType t = CosObjGetType(obj);
                if (t == CosDict || t == CosArray)
                    CosObjEnum(obj, &Walk::entry, &w);
                if (t == CosStream)
                    streamData(obj);
            } catch (const ASHostError&) {
                // undecodable data is reported per stream; the walk goes on
            }
            return true;
        },
        &w);
    return w.objects;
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

// One document per file: a second open of the same file (by any name of it) hands back the
// open document with one more reference, so a change made through one is seen by the other;
// the file opens anew once the last reference has gone.
TEST_F(PDDocs, OpeningAnOpenFileHandsBackThatDocument) {
    fptest::TempDir t;
    PDDoc made = makeDoc(2);
    const std::string path = (t / "shared.pdf").string();
    saveAs(made, path);
    PDDocClose(made);
    std::filesystem::create_symlink(path, t / "link.pdf");

    PDDoc first = open(path);
    ASSERT_EQ(PDDocGetRefCount(first), 1);
    const std::string names[] = {path, (t / "." / "shared.pdf").string(), (t / "link.pdf").string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        PDDoc again = open(name);
        EXPECT_EQ(again, first);
        EXPECT_EQ(PDDocGetRefCount(first), 2);
        PDDocClose(again);
        EXPECT_EQ(PDDocGetRefCount(first), 1);
    }
    PDDoc second = open(path);
    ASSERT_EQ(second, first);
    PDDocDeletePages(first, 0, 0);
    EXPECT_EQ(PDDocGetNumPages(second), 1);
    EXPECT_EQ(openDocumentOf(path), first);
    PDDocClose(second);
    PDDocClose(first);
    EXPECT_EQ(openDocumentOf(path), nullptr);

    // Closed, the file is read again: the deletion was never saved.
    PDDoc fresh = open(path);
    EXPECT_EQ(PDDocGetNumPages(fresh), 2);
    EXPECT_EQ(PDDocGetRefCount(fresh), 1);
    // Another file is another document.
    PDDoc other = makeDoc(1);
    const std::string otherPath = (t / "other.pdf").string();
    saveAs(other, otherPath);
    EXPECT_EQ(openDocumentOf(otherPath), other); // saved there, the new document is that file's
    PDDocClose(other);
    PDDoc otherOpened = open(otherPath);
    EXPECT_NE(otherOpened, fresh);
    PDDocClose(otherOpened);
    PDDocClose(fresh);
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
        PDDocSaveParams params{sizeof params, PDSaveFull, p,       nullptr,
                               c.major,       c.minor,    nullptr, nullptr};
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

// A document opened through a symbolic link (one left in a folder, naming a file elsewhere):
// Save, whole or appended, replaces the link with the saved file and leaves the file the link
// named as it was. Oracles: stat, readlink, qpdf --check and pdfinfo.
TEST_F(PDDocs, ASaveThroughALinkReplacesTheLinkAndLeavesTheFileItNamed) {
    for (const PDSaveFlags flags : {PDSaveFull, PDSaveIncremental}) {
        SCOPED_TRACE(flags == PDSaveFull ? "whole" : "incremental");
        fptest::TempDir t;
        std::filesystem::create_directories(t / "shared");
        std::filesystem::create_directories(t / "job");
        const std::string real = (t / "shared" / "brochure.pdf").string();
        const std::string link = (t / "job" / "brochure.pdf").string();
        {
            PDDoc made = makeDoc(2);
            saveAs(made, real);
            PDDocClose(made);
        }
        ::chmod(real.c_str(), 0640);
        const std::string before = fptest::readFile(real);
        std::filesystem::create_symlink("../shared/brochure.pdf", link);
        PDDoc doc = open(link);
        PDDocSetInfo(doc, "Title", "Through the link", 16);
        PDDocSave(doc, flags, nullptr, nullptr, nullptr, nullptr);
        PDDocClose(doc);
        EXPECT_EQ(fptest::runProgram({"stat", "-c", "%F", link}).out, "regular file\n");
        EXPECT_TRUE(qpdfChecks(link));
        EXPECT_NE(fptest::runProgram({"pdfinfo", link}).out.find("Through the link"),
                  std::string::npos);
        EXPECT_EQ(fptest::readFile(real), before);
        EXPECT_EQ(fptest::runProgram({"stat", "-c", "%a %F", real}).out, "640 regular file\n");
        for (auto& e : std::filesystem::directory_iterator(t / "job"))
            EXPECT_EQ(e.path().filename().string(), "brochure.pdf") << "no file beside it";
    }
}

// A save the system refuses part way (here a file size limit, as a full disk would) says why,
// on each road a save writes: the whole file by the engine, the kept bytes of an incremental
// save, and the increment after them. The old file stays whole and no temporary file is left.
TEST_F(PDDocs, ASaveTheSystemRefusesSaysWhyAndLeavesTheOldFile) {
    struct Case {
        const char* name;
        PDSaveFlags flags;
        long limitPastTheOldFile; // the size limit, from the old file's size
    };
    const Case cases[] = {
        {"whole", PDSaveFull, -400},
        {"kept bytes of an increment", PDSaveIncremental, -400},
        {"the increment", PDSaveIncremental, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir t;
        const std::string path = (t / "old.pdf").string();
        {
            PDDoc made = makeDoc(3);
            saveAs(made, path);
            PDDocClose(made);
        }
        const std::string before = fptest::readFile(path);
        PDDoc doc = open(path);
        PDDocSetInfo(doc, "Title", "Changed", 7);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = static_cast<rlim_t>(static_cast<long>(before.size()) +
                                                     c.limitPastTheOldFile);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
            const ASErrorCode code = errorOf([&] {
                PDDocSave(doc, c.flags, nullptr, nullptr, nullptr, nullptr);
            });
            std::_Exit(code == fileErrTooLarge ? 0 : code == 0 ? 2 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: saved, 3: another error";
        EXPECT_EQ(fptest::readFile(path), before);
        for (auto& e : std::filesystem::directory_iterator(t.path()))
            EXPECT_EQ(e.path().filename().string(), "old.pdf") << "no temporary file is left";
        PDDocClose(doc);
    }
    char text[256];
    EXPECT_STREQ(ASGetErrorString(fileErrTooLarge, text, sizeof text),
                 "The file would be larger than the system allows.");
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
        PDDoc doc = open(path, Repair::Allowed);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), 1);
        std::string out = (t / (std::string(c.name) + "-saved.pdf")).string();
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        EXPECT_EQ(errorOf([&] { PDDocClose(open(path, Repair::Off)); }), pdErrNeedsRepair);
    }
}

TEST_F(PDDocs, PageTreeCycleIsCutAtOpen) {
    fptest::TempDir t;
    // The page tree's kids hold the tree itself.
    std::string path = (t / "cycle.pdf").string();
    fptest::writeFile(path, handMadePdf("[2 0 R 3 0 R]"));
    PDDoc doc = open(path);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
    ASSERT_EQ(PDDocGetNumPages(doc), 1);
    PDPage page = PDDocAcquirePage(doc, 0);
    CosObj pages = CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(doc)), "Pages");
    CosObj kids = CosDictGetKeyString(pages, "Kids");
    ASSERT_EQ(CosArrayLength(kids), 1) << "the kid that was the tree itself is cut";
    EXPECT_TRUE(CosObjEqual(CosArrayGet(kids, 0), PDPageGetCosObj(page)));
    PDPageRelease(page);
    std::string out = (t / "cut.pdf").string();
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(errorOf([&] { PDDocClose(open(path, Repair::Off)); }), pdErrNeedsRepair);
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

TEST_F(PDDocs, DamagedStructuresOpenRepairedOrFailClearly) {
    fptest::TempDir t;
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                             "/Resources << /XObject << /X1 5 0 R >> >> >>";
    // A form that draws itself through its own resources.
    const std::string selfForm = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources "
                                 "<< /XObject << /X1 5 0 R >> >> /Length 7 >>\nstream\n/X1 Do\n"
                                 "endstream";
    const std::string drawsForm = "<< /Length 33 >>\nstream\n0 0 1 rg 10 10 50 50 re f /X1 Do\n"
                                  "endstream";
    std::string good = handMadePdf();
    std::string startxrefPastEnd =
        good.substr(0, good.rfind("startxref")) + "startxref\n999999\n%%EOF\n";
    std::string offsetsWrong = good;
    // Every in-use entry of the xref table points into the header.
    for (size_t at = offsetsWrong.find(" 00000 n", offsetsWrong.find("xref\n"));
         at != std::string::npos; at = offsetsWrong.find(" 00000 n", at + 1))
        offsetsWrong.replace(at - 10, 10, "0000000002");
    struct Case {
        const char* name;
        std::string bytes;
        bool opens; // false: may also fail, with a clear host error
        int pages = 1;
        bool repaired = false; // known damaged at open
    } cases[] = {
        {"length too long",
         pdfOfObjects({catalog, pages, page,
                       "<< /Length 500 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
                       "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 "
                       ">>\nstream\n\nendstream"}),
         true, 1, true},
        {"length too short",
         pdfOfObjects({catalog, pages, page,
                       "<< /Length 5 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
                       "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 "
                       ">>\nstream\n\nendstream"}),
         true, 1, true},
        {"length refers to nothing",
         pdfOfObjects({catalog, pages, page,
                       "<< /Length 99 0 R >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
                       "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 "
                       ">>\nstream\n\nendstream"}),
         true, 1, true},
        {"truncated inside a stream", good.substr(0, good.find("50 re f")), true, 1, true},
        {"startxref past the end", startxrefPastEnd, true, 1, true},
        {"xref offsets wrong", offsetsWrong, true, 1, true},
        {"form draws itself", pdfOfObjects({catalog, pages, page, drawsForm, selfForm}), true},
        {"parent of the tree is itself",
         pdfOfObjects({catalog, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", kSquare}),
         true, 1, true},
        {"kids hold an ancestor",
         pdfOfObjects({catalog, "<< /Type /Pages /Kids [6 0 R] /Count 2 >>",
                       "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                       kSquare, "<< /Length 0 >>\nstream\n\nendstream",
                       "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 2 >>"}),
         true, 1, true},
        {"a direct node in the tree",
         pdfOfObjects({catalog,
                       "<< /Type /Pages /Kids [<< /Type /Pages /Kids [3 0 R] /Count 1 >>] "
                       "/Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                       kSquare}),
         true, 1, true},
        {"resources refer to themselves",
         pdfOfObjects({catalog, pages,
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                       "/Resources 5 0 R >>",
                       kSquare, "<< /XObject 5 0 R /Font << /F1 5 0 R >> >>"}),
         true},
        {"no objects at all", "%PDF-1.4\n%%EOF\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (t / "damaged.pdf").string();
        fptest::writeFile(path, c.bytes);
        PDDoc doc = nullptr;
        ASErrorCode code = errorOf([&] { doc = open(path); });
        if (!doc) {
            EXPECT_FALSE(c.opens) << "host error " << code;
            EXPECT_NE(code, 0);
            continue;
        }
        EXPECT_GT(walkDocument(doc), 3);
        if (c.repaired) {
            EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        }
        ASInt32 n = PDDocGetNumPages(doc);
        EXPECT_EQ(n, c.pages);
        if (std::string(c.name).rfind("length", 0) == 0) {
            // The stream ends where "endstream" stands, whatever its Length said.
            PDPage p = PDDocAcquirePage(doc, 0);
            EXPECT_EQ(streamData(CosDictGetKeyString(PDPageGetCosObj(p), "Contents")),
                      "0 0 1 rg 10 10 50 50 re f");
            PDPageRelease(p);
        }
        for (ASInt32 i = 0; i < n; ++i) {
            ASErrorCode pageCode = errorOf([&] {
                PDPage p = PDDocAcquirePage(doc, i);
                ASFixedRect box;
                PDPageGetMediaBox(p, &box);
                PDPageGetCosResources(p);
                PageRenderRequest req;
                req.width = 200;
                req.height = 100;
                req.stride = 600;
                std::vector<unsigned char> rgb(600 * 100, 255);
                int rc = renderPage(p, req, rgb.data());
                EXPECT_TRUE(rc == 0 || rc == kPDDrawError) << rc;
                PDPageRelease(p);
            });
            EXPECT_TRUE(pageCode == 0 || c.opens == false) << "host error " << pageCode;
        }
        // What the layer writes from a repaired file is sound.
        std::string out = (t / "repaired.pdf").string();
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
    }
}

// A stream whose Length runs over the next object, in a file where nothing reads it: opening
// reads no stream, and the file saved whole or as an increment holds the stream as it ends, not
// the next object's bytes.
TEST_F(PDDocs, WrongLengthOfAStreamNeverReadIsMendedWhenSaved) {
    fptest::TempDir t;
    const std::string data = "private data of the producer";
    const std::string bytes = pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /FPData 5 0 R /FPNext 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
        kSquare,
        "<< /Length 300 >>\nstream\n" + data + "\nendstream",
        "<< /Kind /Follower >>",
    });
    struct Case {
        const char* name;
        PDSaveFlags flags;
    } cases[] = {{"whole", PDSaveFull}, {"increment", PDSaveIncremental}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (t / (std::string(c.name) + ".pdf")).string();
        fptest::writeFile(path, bytes);
        PDDoc doc = open(path, Repair::Off);
        EXPECT_EQ(PDDocGetNumPages(doc), 1);
        fz_stream* file = doc->cos->pdf->file;
        EXPECT_EQ(streamLengthsChecked(file), 0) << "opening reads no stream";
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
        PDDocSetInfo(doc, "Title", "Edited", 6);
        const std::string out = (t / (std::string(c.name) + "-saved.pdf")).string();
        saveAs(doc, out, c.flags);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired) << "found when saved";
        PDDocClose(doc);

        EXPECT_TRUE(qpdfChecks(out));
        EXPECT_EQ(fptest::readFile(out).find("/Length 300"), std::string::npos)
            << "the damaged object is not kept, not even below an increment";
        PDDoc back = open(out, Repair::Off);
        EXPECT_FALSE(PDDocGetFlags(back) & PDDocWasRepaired);
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(back));
        CosObj stream = CosDictGetKeyString(root, "FPData");
        EXPECT_EQ(streamData(stream, cosOpenRaw), data);
        EXPECT_EQ(CosStreamLength(stream), static_cast<ASInt64>(data.size()));
        EXPECT_EQ(CosNameValue(CosDictGetKeyString(CosDictGetKeyString(root, "FPNext"), "Kind")),
                  atom("Follower"));
        EXPECT_FALSE(PDDocGetFlags(back) & PDDocWasRepaired);
        PDDocClose(back);
    }
}

// qpdf, taking page 1 of two whose link points at page 2, keeps the link and writes the page it
// no longer holds as a null object in an object stream, which the engine reads as an object the
// stream lacks: its writer stopped there, and the page could not be saved at all. Written whole
// or as an increment, it saves, passes qpdf and opens unrepaired (a null is no damage).
TEST_F(PDDocs, AnObjectStreamHoldingANullObjectSaves) {
    fptest::TempDir t;
    const std::string two = (t / "two.pdf").string(), one = (t / "one.pdf").string();
    fptest::writeFile(two,
                      pdfOfObjects({
                          "<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                          "/Annots [5 0 R] >>",
                          kSquare,
                          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [6 0 R /Fit] >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                      }));
    ASSERT_EQ(fptest::runProgram(
                  {"qpdf", "--object-streams=generate", two, "--pages", ".", "1", "--", one})
                  .exitCode,
              0);
    ASSERT_NE(fptest::runProgram({"mutool", "show", one, "trailer"}).out.find("/XRef"),
              std::string::npos)
        << "the fixture has object streams";
    struct Case {
        const char* name;
        PDSaveFlags flags;
    } cases[] = {{"whole", PDSaveFull}, {"increment", PDSaveIncremental}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDDoc doc = open(one, Repair::Off);
        ASSERT_EQ(PDDocGetNumPages(doc), 1);
        PDDocSetInfo(doc, "Title", "Edited", 6);
        const std::string out = (t / (std::string(c.name) + ".pdf")).string();
        EXPECT_EQ(errorOf([&] { saveAs(doc, out, c.flags); }), 0);
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        PDDoc back = open(out, Repair::Off);
        EXPECT_EQ(PDDocGetNumPages(back), 1);
        EXPECT_FALSE(PDDocGetFlags(back) & PDDocWasRepaired);
        char text[32];
        PDDocGetInfo(back, "Title", text, sizeof text);
        EXPECT_STREQ(text, "Edited");
        PDDocClose(back);
    }
}

// Reading a stream (drawn by the engine or read through the layer) measures it where it ends,
// sets its Length, and tells the document's flags; a sound file is saved as an increment.
TEST_F(PDDocs, WrongLengthIsFoundWhenTheStreamIsRead) {
    fptest::TempDir t;
    const std::string path = (t / "long.pdf").string();
    fptest::writeFile(
        path, pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                            "/Contents 4 0 R >>",
                            "<< /Length 90 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
                            "<< /Kind /Follower >>"}));
    PDDoc doc = open(path);
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
    PDPage page = PDDocAcquirePage(doc, 0);
    // Drawing reads the content inside the engine: the check is made there too.
    PageRenderRequest req;
    req.width = 200;
    req.height = 100;
    req.stride = 600;
    std::vector<unsigned char> rgb(600 * 100, 255);
    EXPECT_EQ(renderPage(page, req, rgb.data()), 0);
    EXPECT_EQ(rgb[50 * 600 + 30 * 3 + 2], 255) << "the blue square is drawn";
    EXPECT_EQ(rgb[50 * 600 + 30 * 3], 0);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
    PDDocClearFlags(doc, PDDocWasRepaired);
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    // The end of line before "endstream" is not data.
    EXPECT_EQ(CosStreamLength(contents), 25);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(CosStreamDict(contents), "Length")), 25);
    EXPECT_EQ(streamData(contents, cosOpenRaw), "0 0 1 rg 10 10 50 50 re f");
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired) << "cleared stays cleared";
    PDPageRelease(page);
    PDDocClose(doc);

    // A sound file: the increment follows the original bytes unchanged.
    const std::string sound = (t / "sound.pdf").string();
    const std::string original = handMadePdf();
    fptest::writeFile(sound, original);
    PDDoc s = open(sound, Repair::Off);
    PDDocSetInfo(s, "Title", "Edited", 6);
    const std::string out = (t / "sound-saved.pdf").string();
    saveAs(s, out, PDSaveIncremental);
    EXPECT_FALSE(PDDocGetFlags(s) & PDDocWasRepaired);
    PDDocClose(s);
    std::string saved = fptest::readFile(out);
    EXPECT_GT(saved.size(), original.size());
    EXPECT_EQ(saved.compare(0, original.size(), original), 0);
    EXPECT_TRUE(qpdfChecks(out));
}

// An edit that changes no page (document info, a private catalog entry), saved whole and as an
// increment: the files pass qpdf and draw pixel for pixel as before in three renderers.
TEST_F(PDDocs, SavedFilesDrawAsBeforeInMutoolPdftoppmAndGhostscript) {
    fptest::TempDir t;
    const std::string source = (t / "source.pdf").string();
    ASSERT_TRUE(ghostscriptPdf(
        "<< /PageSize [300 200] >> setpagedevice\n"
        "/Times-Roman findfont 28 scalefont setfont 20 150 moveto (Before and after) show\n"
        "0 0.6 0.2 setrgbcolor 20 20 moveto 150 120 lineto 280 20 lineto closepath fill\n"
        "/px 192 string def 0 1 191 { px exch dup 5 mul 256 mod put } for\n"
        "gsave 200 60 translate 80 80 scale 8 8 8 [8 0 0 8 0 0] { px } false 3 colorimage\n"
        "grestore showpage\n"
        "0 0 1 0 setcmykcolor 30 30 240 140 rectfill\n"
        "/Helvetica-Bold findfont 20 scalefont setfont 0 setgray 40 90 moveto (Page two) show\n"
        "showpage\n",
        source));
    const std::string full = (t / "full.pdf").string();
    const std::string increment = (t / "increment.pdf").string();
    for (const std::string& out : {full, increment}) {
        std::filesystem::copy_file(source, out, std::filesystem::copy_options::overwrite_existing);
        PDDoc doc = open(out);
        PDDocSetInfo(doc, "Title", "Edited", 6);
        CosDoc cd = PDDocGetCosDoc(doc);
        CosDictPutKeyString(CosDocGetRoot(cd), "FPTestMark", CosNewInteger(cd, false, 7));
        saveAs(doc, out, out == full ? PDSaveFull : PDSaveIncremental);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
    }
    EXPECT_GT(std::filesystem::file_size(increment), std::filesystem::file_size(source));
    struct Renderer {
        const char* name;
        std::vector<std::string> (*argv)(const std::string& pdf, int page, const std::string& out);
    } renderers[] = {
        {"mutool",
         [](const std::string& pdf, int page, const std::string& out) {
             return std::vector<std::string>{"mutool",
                                             "draw",
                                             "-q",
                                             "-r",
                                             "50",
                                             "-c",
                                             "rgb",
                                             "-o",
                                             out,
                                             pdf,
                                             std::to_string(page)};
         }},
        {"pdftoppm",
         [](const std::string& pdf, int page, const std::string& out) {
             // pdftoppm adds ".ppm" to the name it is given.
             return std::vector<std::string>{"pdftoppm",
                                             "-r",
                                             "50",
                                             "-f",
                                             std::to_string(page),
                                             "-l",
                                             std::to_string(page),
                                             "-singlefile",
                                             pdf,
                                             out.substr(0, out.size() - 4)};
         }},
        {"gs",
         [](const std::string& pdf, int page, const std::string& out) {
             return std::vector<std::string>{"gs",
                                             "-q",
                                             "-dNOPAUSE",
                                             "-dBATCH",
                                             "-dSAFER",
                                             "-sDEVICE=ppmraw",
                                             "-r50",
                                             "-dFirstPage=" + std::to_string(page),
                                             "-dLastPage=" + std::to_string(page),
                                             "-o",
                                             out,
                                             pdf};
         }},
    };
    auto draw = [&](const Renderer& r, const std::string& pdf, int page) {
        const std::string out = (t / "page.ppm").string();
        std::filesystem::remove(out);
        auto run = fptest::runProgram(r.argv(pdf, page, out));
        EXPECT_EQ(run.exitCode, 0) << run.out;
        int w = 0, h = 0, n = 0;
        std::string pixels;
        EXPECT_TRUE(readPnm(out, w, h, n, pixels));
        return std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(n) + ":" + pixels;
    };
    for (const Renderer& r : renderers) {
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(std::string(r.name) + " page " + std::to_string(page));
            const std::string before = draw(r, source, page);
            EXPECT_GT(before.size(), 300u * 50 / 72 * 200 * 50 / 72);
            EXPECT_TRUE(draw(r, full, page) == before) << "whole save";
            EXPECT_TRUE(draw(r, increment, page) == before) << "incremental save";
        }
    }
}

namespace {

// What the authorisation callback of the password tests hands out, and what it saw.
struct AuthScript {
    std::vector<std::string> passwords; // given in turn; past the end the callback gives up
    size_t calls = 0;
    std::vector<PDPerms> granted;
};
AuthScript gAuth;

ASBool scriptedAuth(PDDoc doc) {
    const size_t turn = gAuth.calls++;
    if (turn >= gAuth.passwords.size())
        return false;
    std::string password = gAuth.passwords[turn];
    gAuth.granted.push_back(PDDocAuthorize(doc, pdPermAll, password.data()));
    return true;
}

} // namespace

// Files encrypted by qpdf (RC4 128 and AES 256) open with the right password from the
// callback or the host's password source, after wrong ones, keep their permission bits (the
// owner password lifts them), and are refused once the callback gives up: as missing when no
// password was tried, as wrong when one was.
TEST_F(PDDocs, EncryptedFilesOpenWithThePasswordTheCallbackGives) {
    fptest::TempDir t;
    std::string plain = (t / "plain.pdf").string();
    PDDoc made = makeDoc(2);
    saveAs(made, plain);
    PDDocClose(made);
    struct Encryption {
        const char* name;
        std::vector<std::string> args;
    } encryptions[] = {
        {"RC4 128", {"128", "--use-aes=n"}},
        {"AES 256", {"256"}},
    };
    struct Case {
        const char* name;
        std::vector<std::string> passwords;
        ASErrorCode code;
        size_t calls;
        bool print; // the user's permission, kept
    } cases[] = {
        {"user password", {"user pw"}, 0, 1, false},
        {"owner password", {"owner pw"}, 0, 1, true},
        {"wrong, then right", {"guess", "user pw"}, 0, 2, false},
        {"wrong, then cancel", {"guess"}, pdErrBadPassword, 2, false},
        {"cancel at once", {}, pdErrNeedPassword, 1, false},
    };
    for (const Encryption& e : encryptions) {
        std::string locked = (t / "locked.pdf").string();
        std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "user pw",
                                         "owner pw"};
        argv.insert(argv.end(), e.args.begin(), e.args.end());
        for (const char* a : {"--print=none", "--", plain.c_str(), locked.c_str()})
            argv.push_back(a);
        ASSERT_EQ(fptest::runProgram(argv).exitCode, 0) << e.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ": " + c.name);
            gAuth = AuthScript{c.passwords, 0, {}};
            PDDoc doc = nullptr;
            ASPathName p = newPathName(locked);
            ASErrorCode code = errorOf([&] { doc = PDDocOpen(p, nullptr, &scriptedAuth, true); });
            delete p;
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(gAuth.calls, c.calls);
            if (!doc)
                continue;
            EXPECT_EQ(gAuth.granted.back() & pdPermOpen, pdPermOpen);
            EXPECT_TRUE(PDDocGetFlags(doc) & PDDocIsEncrypted);
            EXPECT_EQ(PDDocGetNumPages(doc), 2);
            EXPECT_EQ(PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprPrint, nullptr),
                      c.print ? PDPermReqGranted : PDPermReqDenied);
            // The page content decrypts: the page draws its blue square.
            PDPage page = PDDocAcquirePage(doc, 0);
            EXPECT_NE(
                streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")).find("re f"),
                std::string::npos);
            PDPageRelease(page);
            PDDocClose(doc);
        }
        // The host's own source (its password file, its dialog) is asked when no callback is
        // given; without one the file is refused.
        int asked = 0;
        setPasswordSource(
            [&](const std::string& path, PasswordUse, int refused, std::string& password) {
                EXPECT_EQ(path, locked);
                ++asked;
                password = refused == 0 ? "wrong" : "user pw";
                return refused < 2;
            });
        PDDoc doc = open(locked);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(PDDocGetNumPages(doc), 2);
        PDDocClose(doc);
        setPasswordSource(nullptr);
        EXPECT_EQ(errorOf([&] { PDDocClose(open(locked)); }), pdErrNeedPassword);
    }
}

// A file whose permissions restrict changes opens without a password; a change requested of it
// asks the host's source once for the owner password. The owner password allows everything
// (printing too) and the saved file keeps its encryption; a wrong one is refused, asked no
// more, and the file still reads (its key stays the one it opened with).
TEST_F(PDDocs, TheOwnerPasswordLiftsRestrictionsAndAWrongOneChangesNothing) {
    fptest::TempDir t;
    const std::string plain = (t / "plain.pdf").string();
    PDDoc made = makeDoc(1);
    saveAs(made, plain);
    PDDocClose(made);
    struct Encryption {
        const char* name;
        std::vector<std::string> args;
        const char* shown; // what qpdf --show-encryption says of its revision
    } encryptions[] = {
        {"RC4 128", {"128", "--use-aes=n"}, "R = 3"},
        {"AES 256", {"256"}, "R = 6"},
    };
    for (const Encryption& e : encryptions) {
        for (const char* user : {"", "user pw"}) {
            SCOPED_TRACE(std::string(e.name) + (*user ? ", user password" : ", owner only"));
            const std::string locked = (t / "locked.pdf").string();
            std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", user,
                                             "owner pw"};
            argv.insert(argv.end(), e.args.begin(), e.args.end());
            for (const char* a :
                 {"--modify=none", "--print=none", "--", plain.c_str(), locked.c_str()})
                argv.push_back(a);
            ASSERT_EQ(fptest::runProgram(argv).exitCode, 0);
            struct Try {
                const char* permissionsPassword;
                PDPermReqStatus modify;
            } tries[] = {{"wrong", PDPermReqDenied}, {"owner pw", PDPermReqGranted}};
            for (const Try& k : tries) {
                SCOPED_TRACE(k.permissionsPassword);
                int opens = 0, permissions = 0;
                setPasswordSource(
                    [&](const std::string&, PasswordUse use, int refused, std::string& password) {
                        if (use == PasswordUse::Open) {
                            ++opens;
                            password = user;
                            return refused == 0;
                        }
                        ++permissions;
                        password = k.permissionsPassword;
                        return true;
                    });
                PDDoc doc = open(locked);
                EXPECT_EQ(opens, *user ? 1 : 0);
                EXPECT_EQ(permissions, 0);
                EXPECT_EQ(PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprModify, nullptr),
                          k.modify);
                EXPECT_EQ(PDDocPermRequest(doc, PDPermReqObjPage, PDPermReqOprModify, nullptr),
                          k.modify);
                EXPECT_EQ(PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprPrint, nullptr),
                          k.modify);
                EXPECT_EQ(permissions, 1);
                PDPage page = PDDocAcquirePage(doc, 0);
                EXPECT_NE(
                    streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")).find("re f"),
                    std::string::npos);
                PDPageRelease(page);
                if (k.modify == PDPermReqGranted) {
                    const std::string saved = (t / "saved.pdf").string();
                    saveAs(doc, saved);
                    const auto shown = fptest::runProgram(
                        {"qpdf", "--password=owner pw", "--show-encryption", saved});
                    EXPECT_NE(shown.out.find(e.shown), std::string::npos) << shown.out;
                    EXPECT_NE(shown.out.find("modify anything: not allowed"), std::string::npos)
                        << shown.out;
                    EXPECT_EQ(fptest::runProgram({"qpdf", "--password=owner pw", "--check", saved})
                                  .exitCode,
                              0);
                }
                PDDocClose(doc);
                setPasswordSource(nullptr);
            }
        }
    }
}

// A document saved twice, from two openings of one file, is written as the same bytes: the
// file identifier the save writes anew and the initialisation vectors of an encrypted file
// do not come from the clock. Files with an identifier and encrypted with AES and RC4, saved
// whole and appended to; qpdf reads every result.
TEST_F(PDDocs, OneDocumentSavedTwiceIsTheSameBytes) {
    fptest::TempDir t;
    const std::string plain = (t / "plain.pdf").string();
    PDDoc made = makeDoc(2);
    saveAs(made, plain);
    PDDocClose(made);
    const std::string withId = (t / "with-id.pdf").string();
    ASSERT_EQ(fptest::runProgram({"qpdf", "--deterministic-id", plain, withId}).exitCode, 0);
    struct Case {
        const char* name;
        std::vector<std::string> encrypt; // qpdf's --encrypt arguments; empty: none
        PDSaveFlags flags;
    } cases[] = {
        {"an identifier, saved whole", {}, PDSaveFull},
        {"an identifier, appended to", {}, PDSaveIncremental},
        {"AES 256", {"", "owner pw", "256"}, PDSaveFull},
        {"RC4 128", {"", "owner pw", "128", "--use-aes=n"}, PDSaveFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = withId;
        if (!c.encrypt.empty()) {
            input = (t / "locked.pdf").string();
            std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt"};
            argv.insert(argv.end(), c.encrypt.begin(), c.encrypt.end());
            for (const std::string& a : {std::string("--"), withId, input})
                argv.push_back(a);
            ASSERT_EQ(fptest::runProgram(argv).exitCode, 0);
        }
        std::string saved[2];
        for (int i = 0; i < 2; ++i) {
            const std::string copy = (t / ("copy" + std::to_string(i) + ".pdf")).string();
            std::filesystem::copy_file(input, copy,
                                       std::filesystem::copy_options::overwrite_existing);
            PDDoc doc = open(copy);
            // A change, so that the save writes objects of its own.
            PDDocSetInfo(doc, "Title", "Seen twice", 10);
            saveAs(doc, copy, c.flags);
            PDDocClose(doc);
            EXPECT_TRUE(qpdfChecks(copy));
            saved[i] = fptest::readFile(copy);
        }
        EXPECT_EQ(saved[0].size(), saved[1].size());
        EXPECT_TRUE(saved[0] == saved[1]);
    }
}

// A save for a document that is closed next numbers the objects as it writes them: what the
// input held and the result does not keep (Ghostscript's indirect lengths, qpdf's object and
// cross-reference streams and linearization records, the content stream a change replaced)
// leaves no free number, in one write. The file is the one the two writes gave (qpdf's QDF
// form, decrypted, identifiers made fixed); pikepdf counts the objects against /Size; the
// document is not saved a second time, its handles naming other objects since.
TEST_F(PDDocs, ALastWriteNumbersTheObjectsAsTheyAreWritten) {
    fptest::TempDir t;
    const std::string gs = (t / "gs.pdf").string();
    ASSERT_TRUE(ghostscriptPdf("<< /PageSize [200 100] >> setpagedevice 0 0 1 setrgbcolor "
                               "10 10 50 50 rectfill showpage",
                               gs));
    struct Case {
        const char* name;
        std::vector<std::string> qpdf; // qpdf's arguments before the files; empty: as written
    } cases[] = {
        {"indirect lengths", {}},
        {"object streams", {"--object-streams=generate"}},
        {"linearized", {"--linearize"}},
        {"AES 256", {"--encrypt", "", "owner pw", "256", "--"}},
        {"RC4 128",
         {"--allow-weak-crypto", "--encrypt", "", "owner pw", "128", "--use-aes=n", "--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = gs;
        if (!c.qpdf.empty()) {
            input = (t / "input.pdf").string();
            std::vector<std::string> argv = {"qpdf"};
            argv.insert(argv.end(), c.qpdf.begin(), c.qpdf.end());
            argv.push_back(gs);
            argv.push_back(input);
            ASSERT_EQ(fptest::runProgram(argv).exitCode, 0);
        }
        std::string written[2];
        for (int last = 0; last < 2; ++last) {
            const std::string out = (t / (std::to_string(last) + ".pdf")).string();
            PDDoc doc = open(input);
            PDPage page = PDDocAcquirePage(doc, 0);
            setContents(page, "1 0 0 rg 20 20 40 40 re f\n");
            PDPageRelease(page);
            saveAs(doc, out, PDSaveFull | PDSaveCollectGarbage | (last ? PDSaveLastWrite : 0));
            if (last) {
                EXPECT_EQ(errorOf([&] { saveAs(doc, out, PDSaveFull | PDSaveCollectGarbage); }),
                          pdErrSaveFailed);
            }
            PDDocClose(doc);
            EXPECT_TRUE(qpdfChecks(out));
            const auto counted =
                fptest::runProgram({fptest::python3(), "-c",
                                    "import sys, pikepdf\n"
                                    "with pikepdf.open(sys.argv[1]) as p:\n"
                                    "    print(int(p.trailer.Size) - len(p.objects) - 1)\n",
                                    out});
            EXPECT_EQ(counted.out, "0\n");
            const std::string qdf = out + ".qdf";
            ASSERT_EQ(fptest::runProgram({"qpdf", "--qdf", "--static-id", "--decrypt", out, qdf})
                          .exitCode,
                      0);
            written[last] = fptest::readFile(qdf);
        }
        EXPECT_FALSE(written[0].empty());
        EXPECT_TRUE(written[0] == written[1]);
    }
}

// A listener of the save or of the close that follows holds a page and a dictionary taken
// before a save that renumbers: after it both name other objects, so reading either is refused
// (never another object read as the one held), while the document read afresh is still right
// and the page still names its document.
struct HeldOverSave {
    PDDoc doc = nullptr;
    CosObj dict{};
    PDPage page = nullptr;
    std::vector<std::string> heard;
};

void readWhatWasHeld(HeldOverSave& h, const char* when) {
    const ASErrorCode dictRead = errorOf([&] { (void)CosDictGetKeyString(h.dict, "FPMark"); });
    const ASErrorCode pageRead =
        errorOf([&] { (void)CosDictGetKeyString(PDPageGetCosObj(h.page), "FPMark"); });
    PDPage fresh = PDDocAcquirePage(h.doc, 2);
    const CosObj mark = CosDictGetKeyString(PDPageGetCosObj(fresh), "FPMark");
    PDPageRelease(fresh);
    h.heard.push_back(std::string(when) + " " + std::to_string(dictRead == cosErrInvalidObj) +
                      std::to_string(pageRead == cosErrInvalidObj) +
                      std::to_string(CosObjGetType(mark) == CosBoolean && CosBooleanValue(mark)) +
                      std::to_string(PDPageGetDoc(h.page) == h.doc));
}

void heldDidSave(PDDoc doc, ASInt32, void* data) {
    auto& h = *static_cast<HeldOverSave*>(data);
    if (doc == h.doc)
        readWhatWasHeld(h, "did-save");
}

void heldWillClose(PDDoc doc, void* data) {
    auto& h = *static_cast<HeldOverSave*>(data);
    if (doc != h.doc)
        return;
    readWhatWasHeld(h, "will-close");
    PDPageRelease(h.page);
}

TEST_F(PDDocs, WhatAListenerHeldOverALastWriteIsRefusedNotReadAsAnotherObject) {
    fptest::TempDir t;
    const std::string in = (t / "in.pdf").string();
    PDDoc made = makeDoc(3);
    PDPage marked = PDDocAcquirePage(made, 2);
    CosDictPutKeyString(PDPageGetCosObj(marked), "FPMark",
                        CosNewBoolean(PDDocGetCosDoc(made), false, true));
    PDPageRelease(marked);
    saveAs(made, in);
    PDDocClose(made);
    HeldOverSave h;
    h.doc = open(in);
    // The first page's content replaced: the numbers after it move in the renumbered write.
    PDPage first = PDDocAcquirePage(h.doc, 0);
    setContents(first, "1 0 0 rg 20 20 40 40 re f\n");
    PDPageRelease(first);
    h.page = PDDocAcquirePage(h.doc, 2);
    h.dict = PDPageGetCosObj(h.page);
    Notifications& n = Notifications::instance();
    n.add(PDDocDidSaveNSEL, nullptr, reinterpret_cast<HFTEntry>(&heldDidSave), &h);
    n.add(PDDocWillCloseNSEL, nullptr, reinterpret_cast<HFTEntry>(&heldWillClose), &h);
    saveAs(h.doc, (t / "out.pdf").string(), PDSaveFull | PDSaveCollectGarbage | PDSaveLastWrite);
    PDDocClose(h.doc); // the close listener lets the page go
    n.remove(PDDocDidSaveNSEL, nullptr, reinterpret_cast<HFTEntry>(&heldDidSave), &h);
    n.remove(PDDocWillCloseNSEL, nullptr, reinterpret_cast<HFTEntry>(&heldWillClose), &h);
    EXPECT_EQ(h.heard, (std::vector<std::string>{"did-save 1111", "will-close 1111"}));
    EXPECT_TRUE(qpdfChecks((t / "out.pdf").string()));
}

// A direct dictionary a document built in memory holds in two places (the catalog and a page)
// names its object in both after such a save: the renumbering meets it twice and rewrites it
// once. pikepdf follows both.
TEST_F(PDDocs, ALastWriteRenumbersAValueHeldTwiceOnce) {
    fptest::TempDir t;
    const std::string in = (t / "in.pdf").string();
    PDDoc made = makeDoc(3);
    saveAs(made, in);
    PDDocClose(made);
    PDDoc doc = open(in);
    CosDoc cos = PDDocGetCosDoc(doc);
    // A page's content replaced first: the numbers move.
    PDPage first = PDDocAcquirePage(doc, 0);
    setContents(first, "1 0 0 rg 20 20 40 40 re f\n");
    PDPageRelease(first);
    CosObj marked = CosNewDict(cos, true, 1);
    CosDictPutKeyString(marked, "Marker", CosNewBoolean(cos, false, true));
    CosObj shared = CosNewDict(cos, false, 1);
    CosDictPutKeyString(shared, "X", marked);
    CosDictPutKeyString(CosDocGetRoot(cos), "FPShared", shared);
    PDPage last = PDDocAcquirePage(doc, 2);
    CosDictPutKeyString(PDPageGetCosObj(last), "FPShared", shared);
    PDPageRelease(last);
    const std::string out = (t / "out.pdf").string();
    saveAs(doc, out, PDSaveFull | PDSaveCollectGarbage | PDSaveLastWrite);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    const auto read = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "with pikepdf.open(sys.argv[1]) as p:\n"
         "    print(p.Root.FPShared.X.get('/Marker'), p.pages[2].obj.FPShared.X.get('/Marker'),\n"
         "          int(p.trailer.Size) - len(p.objects) - 1)\n",
         out});
    EXPECT_EQ(read.out, "True True 0\n");
}

// An empty name ("/") before a number, reference, boolean or null is printed by the engine with
// no blank after it, joining the two into another name. An object the save prints, written whole
// or appended as the windows' File > Save does, never goes out so: the save fails and the file is
// left as it was. Appended, an object the edit did not touch keeps its bytes, blank and all, and
// saves. qpdf checks and shows what was written.
TEST_F(PDDocs, AnEmptyNameIsNeverPrintedIntoTheValueAfterItWhenAppended) {
    struct Case {
        const char* name;
        const char* extra;  // the page's /Extra entry
        bool pageEdited;    // the edit changes the page that holds it (else only the catalog)
        PDSaveFlags flags;
        bool saved;
    };
    const Case cases[] = {
        {"reference, page edited, appended", "[/Separation /Varnish /DeviceCMYK / 5 0 R]", true,
         PDSaveIncremental, false},
        {"number, page edited, appended", "[/ 5]", true, PDSaveIncremental, false},
        {"true, page edited, appended", "[/ true]", true, PDSaveIncremental, false},
        {"null, page edited, appended", "[/ null]", true, PDSaveIncremental, false},
        {"key before a number, page edited, appended", "<< / 5 >>", true, PDSaveIncremental,
         false},
        {"reference, page edited, appended as a copy", "[/DeviceCMYK / 5 0 R]", true,
         PDSaveIncremental | PDSaveCopy, false},
        {"reference, page edited, whole", "[/DeviceCMYK / 5 0 R]", true, PDSaveFull, false},
        {"reference, page kept, appended", "[/Separation /Varnish /DeviceCMYK / 5 0 R]", false,
         PDSaveIncremental, true},
        {"before a name, page edited, appended", "[/ /Name]", true, PDSaveIncremental, true},
    };
    auto blankless = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(), [](char ch) { return ch == ' '; }), t.end());
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir t;
        const std::string in = (t / "in.pdf").string(), out = (t / "out.pdf").string();
        const std::string original = pdfOfObjects({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                        "/Extra ") +
                c.extra + " >>",
            kSquare,
            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
        });
        fptest::writeFile(in, original);
        ASSERT_TRUE(qpdfChecks(in));
        PDDoc doc = open(in, Repair::Off);
        CosDoc cd = PDDocGetCosDoc(doc);
        PDPage page = PDDocAcquirePage(doc, 0);
        CosObj edited = c.pageEdited ? PDPageGetCosObj(page) : CosDocGetRoot(cd);
        CosDictPutKeyString(edited, "FPMark", CosNewInteger(cd, false, 7));
        PDPageRelease(page);
        const ASErrorCode error = errorOf([&] { saveAs(doc, out, c.flags); });
        PDDocClose(doc);
        EXPECT_EQ(fptest::readFile(in), original) << "the file read is never touched";
        if (!c.saved) {
            EXPECT_EQ(error, pdErrSaveFailed);
            EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written";
            continue;
        }
        ASSERT_EQ(error, 0);
        EXPECT_TRUE(qpdfChecks(out));
        auto shown = fptest::runProgram({"qpdf", "--show-object=3", out});
        EXPECT_NE(blankless(shown.out).find(blankless(std::string("/Extra ") + c.extra)),
                  std::string::npos)
            << shown.out;
    }
}
