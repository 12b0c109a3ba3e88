// The documents panel's container in the in-process host: adding documents and paths with their
// uses and flags, opening files on the first request (PDF and CFF2 die-line files written here,
// a damaged PDF that gives no document and the trace), giving back uses, and that a document
// open in a host view is never closed by the container.
#include "toolui/doc_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "infra/trace_recorder.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace {

// A file of `pages` pages of the given widths, written by the host.
std::string writePdf(const fptest::TempDir& dir, const std::string& name,
                     const std::vector<int>& widths) {
    PDDoc doc = PDDocCreate();
    for (int w : widths)
        PDPageRelease(PDDocCreatePage(doc, PDDocGetNumPages(doc) - 1,
                                      ASFixedRect{0, 400 << 16, w << 16, 0}));
    const std::string path = (dir / name).string();
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName p = ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    PDDocSave(doc, PDSaveFull, p, fs, nullptr, nullptr);
    ASFileSysReleasePath(fs, p);
    PDDocClose(doc);
    return path;
}

const char kDieLines[] = "$BOF\nV2\nORDER\nEND\nMAIN,Box\nUM\nLL,0,0\nUR,100,100\n"
                         "L,1,1,0,10,10,90,10\nL,1,2,0,10,20,90,20\nEND\n$EOF\n";

class DocContainerTest : public ::testing::Test {
protected:
    fptest::TempDir dir_;
};

TEST_F(DocContainerTest, AddingCountsUsesAndSetsFlags) {
    PDDoc a = PDDocCreate();
    PDDoc b = PDDocCreate();
    const ASInt32 refs = PDDocGetRefCount(a);
    {
        DocContainer c;
        EXPECT_EQ(c.Add(nullptr, HostView::Open), -1);
        EXPECT_EQ(c.Count(), 0);
        EXPECT_EQ(c.Add(a, HostView::Closed, "/x/first.pdf"), 0);
        EXPECT_EQ(PDDocGetRefCount(a), refs + 1) << "the container holds a reference of its own";
        // The same document again: one more use, the open flag set, no index.
        EXPECT_EQ(c.Add(a, HostView::Open), -1);
        EXPECT_EQ(c.Find(a), 0);
        EXPECT_EQ(c.entries[0].uses, 2);
        EXPECT_TRUE(c.GetOpenFlag(0));
        // A second call without the flag keeps it set.
        EXPECT_EQ(c.Add(a, HostView::Closed), -1);
        EXPECT_TRUE(c.GetOpenFlag(0));
        EXPECT_EQ(c.Add(b, HostView::Open, "/y/second.PDF"), 1);
        EXPECT_EQ(c.Find(b), 1);
        EXPECT_EQ(c.Find(nullptr), -1);
        EXPECT_EQ(c.GetPath(1), L"/y/second.PDF");
        EXPECT_EQ(c.GetDirectory(1), L"/y");
        EXPECT_EQ(c.GetBaseName(1), L"second");
        c.SetOpenFlag(b, false);
        EXPECT_FALSE(c.GetOpenFlag(1));
    }
    EXPECT_EQ(PDDocGetRefCount(a), refs) << "CloseAll gives the reference back";
    PDDocClose(a);
    PDDocClose(b);
}

TEST_F(DocContainerTest, PathsAreMatchedExactlyAndFavouritesCountOnce) {
    struct Step {
        const wchar_t* path;
        ListedAs favorite;
        int index;
        int uses;     // of that entry afterwards
        bool isFavorite;
    };
    const Step steps[] = {
        {L"/a/one.pdf", ListedAs::Document, 0, 1, false},
        {L"/a/one.pdf", ListedAs::Document, 0, 1, false}, // listed already: nothing counted
        {L"/a/One.pdf", ListedAs::Document, 1, 1, false}, // case matters
        {L"/a/one.pdf", ListedAs::Favorite, 0, 2, true},  // becomes a favourite: one use more
        {L"/a/one.pdf", ListedAs::Favorite, 0, 2, true},  // a favourite already
        {L"/b/two.pdf", ListedAs::Favorite, 2, 1, true},
    };
    DocContainer c;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "path " << s.path << " favourite " << (s.favorite == ListedAs::Favorite));
        EXPECT_EQ(c.AddPath(OSPath(s.path), s.favorite), s.index);
        EXPECT_EQ(c.entries[s.index].uses, s.uses);
        EXPECT_EQ(c.GetFavoriteFlag(s.index), s.isFavorite);
        EXPECT_EQ(c.entries[s.index].document, nullptr) << "nothing opens before it is asked for";
    }
    EXPECT_EQ(c.Count(), 3);
}

TEST_F(DocContainerTest, FilesOpenOnTheFirstRequestAndReleasingKeepsIndices) {
    const std::string p0 = writePdf(dir_, "a.pdf", {200});
    const std::string p1 = writePdf(dir_, "b.pdf", {300, 300});
    const std::string p2 = writePdf(dir_, "c.pdf", {400});
    DocContainer c;
    for (const std::string& p : {p0, p1, p2})
        c.AddPath(OSPath(std::wstring(p.begin(), p.end())), ListedAs::Document);
    PDDoc d0 = c.GetPDDoc(0);
    ASSERT_NE(d0, nullptr);
    EXPECT_EQ(c.GetPDDoc(0), d0) << "opened once";
    EXPECT_EQ(PDDocGetNumPages(c.GetPDDoc(1)), 2);
    // The only use of entry 0 of three: its path goes, its document closes, the list keeps
    // three entries so that the other indices stay right.
    c.Release(0);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetPath(0), L"");
    EXPECT_EQ(c.entries[0].document, nullptr);
    EXPECT_EQ(c.entries[0].uses, 0);
    // The last entry goes once its only use is given back.
    c.Release(2);
    EXPECT_EQ(c.Count(), 2);
    // A tree node drawn after its entry went still holds the old index: no document for it.
    EXPECT_EQ(c.GetPDDoc(2), nullptr);
    EXPECT_EQ(c.GetPDDoc(-1), nullptr);
    // One of two uses of the last entry (listed and a favourite): kept with path and document.
    c.AddPath(c.GetPath(1), ListedAs::Favorite);
    PDDoc d1 = c.GetPDDoc(1);
    c.Release(1);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.entries[1].uses, 1);
    EXPECT_EQ(c.entries[1].document, d1);
    EXPECT_FALSE(c.GetPath(1).empty());
    c.CloseAll();
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(DocContainerTest, ADocumentOfAHostViewStaysOpenAfterTheContainerGivesItBack) {
    if (!fptest::windowHostReady())
        GTEST_SKIP() << "no display";
    PDDoc pd = PDDocCreate();
    PDPageRelease(PDDocCreatePage(pd, -1, ASFixedRect{0, 200 << 16, 300 << 16, 0}));
    AVDoc view = AVDocOpenFromPDDoc(pd, nullptr);
    fptest::pumpWindows();
    const ASInt32 refs = PDDocGetRefCount(pd);
    {
        DocContainer c;
        ASSERT_EQ(c.Add(pd, HostView::Open, "/shown.pdf"), 0);
        EXPECT_EQ(c.GetPDDoc(0), pd);
        // The last use of an entry that Add made: only the container's reference goes.
        c.Release(0);
        EXPECT_EQ(c.Count(), 0);
        EXPECT_EQ(PDDocGetRefCount(pd), refs);
        EXPECT_EQ(AVDocFromPDDoc(pd), view) << "the host view still shows the document";
        EXPECT_EQ(PDDocGetNumPages(pd), 1);
        c.Add(pd, HostView::Open);
    }
    EXPECT_EQ(PDDocGetRefCount(pd), refs) << "the destructor gives the reference back too";
    AVDocClose(view, true);
    PDDocRelease(pd);
    fptest::pumpWindows();
}

TEST_F(DocContainerTest, FilesThatCannotBeOpenedGiveNoDocumentAndTheTrace) {
    const std::string good = writePdf(dir_, "good.pdf", {300});
    std::string bytes = fptest::readFile(good);
    // Damaged: the cross-reference table and the objects are cut away.
    fptest::writeFile(dir_ / "damaged.pdf", bytes.substr(0, bytes.size() / 3));
    fptest::writeFile(dir_ / "garbage.pdf", "this is not a PDF file at all");
    fptest::writeFile(dir_ / "capitals.CF2", kDieLines);
    fptest::writeFile(dir_ / "nobof.cf2", "MAIN,X\nUM\nL,1,1,0,0,0,10,10\nEND\n$EOF\n");
    const char* names[] = {"damaged.pdf", "garbage.pdf", "missing.pdf", "capitals.CF2",
                           "nobof.cf2"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fptest::TraceRecorder trace;
        DocContainer c;
        const std::string path = (dir_ / name).string();
        const std::wstring wide(path.begin(), path.end());
        c.AddPath(OSPath(wide), ListedAs::Document);
        EXPECT_EQ(c.GetPDDoc(0), nullptr);
        EXPECT_EQ(trace.count(L"Cannot open " + wide), 1u);
        EXPECT_EQ(trace.count(L"DocContainer::GetPDDoc"), 1u);
        // The entry stays without a document: a later request tries again.
        EXPECT_EQ(c.GetPDDoc(0), nullptr);
        EXPECT_EQ(trace.count(L"Cannot open " + wide), 2u);
        EXPECT_EQ(c.Count(), 1);
    }
}

TEST_F(DocContainerTest, DieLineFilesConvertWithTheImportSettings) {
    fptest::writeFile(dir_ / "box.cf2", kDieLines);
    fptest::writeFile(dir_ / "box.cff", kDieLines);
    for (const char* name : {"box.cf2", "box.cff"}) {
        SCOPED_TRACE(name);
        DocContainer c;
        const std::string path = (dir_ / name).string();
        c.AddPath(OSPath(std::wstring(path.begin(), path.end())), ListedAs::Document);
        PDDoc doc = c.GetPDDoc(0);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(PDDocGetNumPages(doc), 1);
        // The layers of the first two line types of the table.
        const std::string out = (dir_ / (std::string(name) + ".pdf")).string();
        ASFileSys fs = ASGetDefaultFileSys();
        ASPathName p =
            ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), out.c_str(), nullptr);
        PDDocSave(doc, PDSaveFull | PDSaveCollectGarbage, p, fs, nullptr, nullptr);
        ASFileSysReleasePath(fs, p);
        if (fptest::haveProgram("qpdf")) {
            EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out}).exitCode, 0);
            const std::string json = fptest::runProgram({"qpdf", "--json", out}).out;
            EXPECT_NE(json.find("Tovanex CFF2 - Cutting"), std::string::npos);
            EXPECT_NE(json.find("Tovanex CFF2 - Creasing"), std::string::npos);
        }
    }
}

TEST_F(DocContainerTest, ClosingAllReleasesOnlyWhatWasOpened) {
    DocContainer c;
    c.AddPath(OSPath(L"/nowhere/fav1.pdf"), ListedAs::Favorite);
    c.AddPath(OSPath(L"/nowhere/fav2.pdf"), ListedAs::Favorite);
    c.CloseAll();
    EXPECT_EQ(c.Count(), 0);
}

} // namespace
