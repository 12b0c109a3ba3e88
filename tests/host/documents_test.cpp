// Documents with the test plug-in loaded, headless: opens go through the replaced entry, the
// notifications of opening, changing and closing arrive in the host's order, conversions.
#include <cstring>
#include <gtest/gtest.h>

#include "view_test_support.h"

using namespace fphost;
using fphost_test::PluginHost;

namespace {

struct HeadlessDocuments : PluginHost {
    void SetUp() override { startHost(false); }
};

TEST_F(HeadlessDocuments, ThePlugInBuildsItsMenusWhenTheHostIsInitialised) {
    auto lines = test_.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "menus built"), lines.end());
    AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), "FPTest:Item");
    ASSERT_NE(item, nullptr);
    test_.clearLog();
    AVMenuItemExecute(item);
    AVToolButton b = AVToolBarGetButtonByName(AVAppGetToolBarByName("FPTest:Bar"),
                                              ASAtomFromString("FPTest:Button"));
    ASSERT_NE(b, nullptr);
    AVToolButtonExecute(b);
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{"menu-exec item", "button-exec"}));
}

TEST_F(HeadlessDocuments, NotificationsArriveInTheHostsOrderForOpenChangeAndClose) {
    std::string path = (dir_ / "three.pdf").string();
    fphost_test::writeTestPdf(path, 3);
    test_.clearLog();
    AVDoc doc = openDocumentThroughTable(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(AVDocIsExternal(doc)); // no window without a display
    EXPECT_EQ(AVDocGetPageView(doc), nullptr);
    PDDoc pd = AVDocGetPDDoc(doc);
    EXPECT_EQ(PDDocGetNumPages(pd), 3);
    PDDocDeletePages(pd, 1, 1);
    PDPage page = PDDocAcquirePage(pd, 0);
    PDPageNotifyContentsDidChange(page);
    PDPageRelease(page);
    EXPECT_EQ(AVAppGetNumDocs(), 1);
    EXPECT_TRUE(AVDocClose(doc, true));
    EXPECT_EQ(AVAppGetNumDocs(), 0);
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{
                                 "open three.pdf",
                                 "n4 doc-opened 0",
                                 "n24 pages-changed 1 1 1 0",
                                 "n34 contents-changed",
                                 "n7 doc-will-close",
                                 "n6 doc-closing",
                                 "n59 pd-will-close",
                                 "n77 pd-did-close",
                                 "n8 doc-released",
                             }));
    // A closed document is no longer a document.
    EXPECT_THROW(AVDocGetPDDoc(doc), ASHostError);
}

TEST_F(HeadlessDocuments, TheReplacementSeesEveryOpenAndMayTakeTheFileItself) {
    std::string pdf = (dir_ / "one.pdf").string();
    fphost_test::writeTestPdf(pdf, 1);
    test_.clearLog();
    AVDoc d = AVDocOpenFromFile(newPathName(pdf), nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    AVDocClose(d, true);
    // The plug-in answers ".skip" files itself: the host opens nothing.
    EXPECT_EQ(openDocumentThroughTable((dir_ / "job.skip").string()), nullptr);
    auto opens = test_.linesStarting("open ");
    EXPECT_EQ(opens, (std::vector<std::string>{"open one.pdf", "open job.skip"}));
    EXPECT_EQ(AVAppGetNumDocs(), 0);
    // A file that is not a PDF: the host's error reaches the caller; no document is left.
    fptest::writeFile(dir_ / "bad.pdf", "not a pdf at all");
    EXPECT_THROW(openDocumentThroughTable((dir_ / "bad.pdf").string()), ASHostError);
    EXPECT_EQ(AVAppGetNumDocs(), 0);
}

// A conversion handler for ".tst" files: makes a one-page document; fails on empty files.
AVConversionStatus convertTst(ASUns32, ASPathName path, ASFileSys, PDDoc* out, void*) {
    std::string text = fptest::readFile(pathText(path));
    if (text.empty())
        return kAVConversionFailed;
    PDDoc doc = PDDocCreate();
    ASFixedRect box{0, 100 << 16, 200 << 16, 0};
    PDPage p = PDDocCreatePage(doc, -1, box);
    PDPageRelease(p);
    *out = doc;
    return kAVConversionSuccess;
}

TEST_F(HeadlessDocuments, FilesOfARegisteredConversionOpenThroughIt) {
    AVConversionToPDFHandlerRec h{};
    h.size = sizeof h;
    h.convFilter.numFileDescs = 2;
    std::strcpy(h.convFilter.fileDescs[0].extension, "tst");
    std::strcpy(h.convFilter.fileDescs[1].extension, "cff");
    h.canDoSync = true;
    h.priority = 1;
    h.convert = Host::instance().createCallback(nullptr, reinterpret_cast<HFTEntry>(&convertTst));
    AVAppRegisterToPDFHandler(&h);
    fptest::writeFile(dir_ / "die.TST", "$BOF MAIN $EOF");
    AVDoc d = openDocumentThroughTable((dir_ / "die.TST").string());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(d)), 1);
    AVDocClose(d, true);
    fptest::writeFile(dir_ / "empty.cff", "");
    EXPECT_THROW(openDocumentThroughTable((dir_ / "empty.cff").string()), ASHostError);
    PDDoc none = reinterpret_cast<PDDoc>(1);
    EXPECT_EQ(AVConversionConvertToPDF(0, newPathName((dir_ / "x.pdf").string()), nullptr, &none),
              kAVConversionFailed);
    EXPECT_EQ(none, nullptr);
    h.convFilter.numFileDescs = 0;
    EXPECT_THROW(AVAppRegisterToPDFHandler(&h), ASHostError);
}

TEST_F(HeadlessDocuments, ToolsActivateInTurnAndTheChangeIsNotified) {
    AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand"));
    AVTool select = AVAppGetToolByName(ASAtomFromString("Select"));
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(select, nullptr);
    ASSERT_NE(AVAppGetToolByName(ASAtomFromString("Zoom")), nullptr);
    EXPECT_EQ(AVAppGetActiveTool(), hand);
    test_.clearLog();
    test_.activateTool();
    AVTool mine = AVAppGetActiveTool();
    EXPECT_EQ(AVAppGetToolByName(ASAtomFromString("FPTest:Tool")), mine);
    EXPECT_EQ(AVAppGetLastActiveTool(), hand);
    AVAppSetActiveTool(select, false);
    EXPECT_EQ(AVAppGetLastActiveTool(), mine);
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{"tool-activate", "n117 tool FPTest:Tool",
                                                       "tool-deactivate", "n117 tool Select"}));
    EXPECT_STREQ(ASAtomGetString(AVToolGetType(select)), "Select");
    EXPECT_FALSE(AVToolIsPersistent(select));
    _t_AVTool stranger{};
    stranger.size = sizeof stranger;
    EXPECT_THROW(AVAppSetActiveTool(&stranger, false), ASHostError);
}

TEST_F(HeadlessDocuments, QuitTellsThePlugInAndClosesItsDocuments) {
    std::string path = (dir_ / "q.pdf").string();
    fphost_test::writeTestPdf(path, 1);
    openDocumentThroughTable(path);
    test_.clearLog();
    requestQuit();
    auto lines = test_.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "n1 will-quit");
    EXPECT_EQ(lines[1], "n74 all-internal-docs-will-close");
    EXPECT_EQ(lines.back(), "n8 doc-released");
    EXPECT_EQ(AVAppGetNumDocs(), 0);
}

// The plug-in's idle procedure runs on the host's loop through the tables, until it is
// unregistered, or once when it unregisters itself at its first run.
TEST_F(HeadlessDocuments, ThePlugInsIdleProceduresRunOnTheLoopUntilUnregistered) {
    int control = 0;
    guint source = g_timeout_add(
        kTickMs, [](gpointer n) -> gboolean { return ++*static_cast<int*>(n), TRUE; }, &control);
    auto loopRuns = [&](int times) {
        int until = control + times;
        return iterateUntil([&] { return control >= until; });
    };
    test_.startIdle(1, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return test_.idleCount() >= 3; }));
    test_.stopIdle(nullptr);
    int frozen = test_.idleCount();
    ASSERT_TRUE(loopRuns(10));
    EXPECT_EQ(test_.idleCount(), frozen);
    static int oneShot = 0;
    test_.startIdle(0, &oneShot);
    ASSERT_TRUE(loopRuns(10));
    EXPECT_EQ(test_.idleCount(), frozen + 1);
    g_source_remove(source);
}

} // namespace

namespace {

// References: the document closes when the last one goes, in the host's notification order.
TEST_F(HeadlessDocuments, ADocumentClosesWhenItsLastReferenceGoes) {
    std::string path = (dir_ / "refs.pdf").string();
    fphost_test::writeTestPdf(path, 1);
    PDDoc pd = PDDocOpen(newPathName(path), nullptr, nullptr, true);
    EXPECT_EQ(PDDocGetRefCount(pd), 1);
    EXPECT_EQ(PDDocAcquire(pd), pd);
    EXPECT_EQ(PDDocGetRefCount(pd), 2);
    test_.clearLog();
    PDDocClose(pd);
    EXPECT_TRUE(test_.lines().empty());
    AVDoc d = AVDocOpenFromPDDoc(pd, nullptr); // headless: a view document without a window
    EXPECT_EQ(PDDocGetRefCount(pd), 2);
    EXPECT_EQ(AVDocGetAVWindow(d), nullptr);
    EXPECT_EQ(AVDocFromPDDoc(pd), d);
    PDDocRelease(pd);
    EXPECT_EQ(PDDocGetNumPages(pd), 1);
    test_.clearLog();
    AVDocClose(d, true);
    EXPECT_EQ(test_.lines(),
              (std::vector<std::string>{"n7 doc-will-close", "n6 doc-closing", "n59 pd-will-close",
                                        "n77 pd-did-close", "n8 doc-released"}));
    EXPECT_TRUE(AVDocIsDead(d));
    EXPECT_TRUE(AVDocIsDead(nullptr));
    EXPECT_THROW(PDDocRelease(pd), ASHostError);
}

// A view document's tool is the application's while it is active.
TEST_F(HeadlessDocuments, ADocumentsActiveToolIsSetThroughIt) {
    std::string path = (dir_ / "tool.pdf").string();
    fphost_test::writeTestPdf(path, 1);
    AVDoc d = openDocumentThroughTable(path);
    AVTool zoom = AVAppGetToolByName(ASAtomFromString("Zoom"));
    AVDocSetActiveTool(d, zoom, true);
    EXPECT_EQ(AVDocGetActiveTool(d), zoom);
    AVDocClose(d, true);
    EXPECT_THROW(AVDocSetActiveTool(d, zoom, true), ASHostError);
}

} // namespace

namespace {

ASInt32 kindTwo() {
    return 2;
}
ASInt32 kindEleven() {
    return 11;
}

// Handler records are kept by the kind they serve; a record too small is refused.
TEST_F(HeadlessDocuments, SelectionServerRecordsAreKeptByTheirKind) {
    Host& host = Host::instance();
    AVDocSelectionServerRec two{}, eleven{}, again{};
    two.size = eleven.size = again.size = sizeof(AVDocSelectionServerRec);
    two.GetType = host.createCallback(nullptr, reinterpret_cast<HFTEntry>(&kindTwo));
    eleven.GetType = host.createCallback(nullptr, reinterpret_cast<HFTEntry>(&kindEleven));
    again.GetType = two.GetType;
    EXPECT_TRUE(AVDocRegisterSelectionServer(&two));
    EXPECT_TRUE(AVDocRegisterSelectionServer(&eleven));
    EXPECT_EQ(AVDocGetSelectionServerByType(2), &two);
    EXPECT_EQ(AVDocGetSelectionServerByType(11), &eleven);
    EXPECT_EQ(AVDocGetSelectionServerByType(3), nullptr);
    EXPECT_TRUE(AVDocRegisterSelectionServer(&again));
    EXPECT_EQ(AVDocGetSelectionServerByType(2), &again);
    AVDocSelectionServerRec small{};
    small.size = 40;
    small.GetType = two.GetType;
    EXPECT_THROW(AVDocRegisterSelectionServer(&small), ASHostError);
}

} // namespace
