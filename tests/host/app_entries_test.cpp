// Application entries without windows: language, version, named values, special folders,
// notifications, idle procedures, and "no UI" from window calls on a host without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glib.h>

#include "view_test_support.h"

using namespace fphost;

namespace {

struct HeadlessHost : ::testing::Test {
    void SetUp() override {
        HostConfig c;
        c.headless = true;
        c.uiLanguage = "DEU";
        c.appVersionMajor = 22;
        c.appVersionMinor = 3;
        Host::reset(c);
        Views::reset(false);
    }
    void TearDown() override { Views::reset(false); }
    template <typename Proc>
    ASCallback callback(Proc p) {
        return Host::instance().createCallback(nullptr, reinterpret_cast<HFTEntry>(p));
    }
};

std::vector<std::string> gCalls;

void recordA(void* data) {
    gCalls.push_back(std::string("A ") + static_cast<const char*>(data));
}
void recordB(void* data) {
    gCalls.push_back(std::string("B ") + static_cast<const char*>(data));
}

TEST_F(HeadlessHost, LanguageAndVersionComeFromTheConfiguration) {
    char lang[8];
    std::memset(lang, 'x', sizeof lang);
    AVAppGetLanguage(lang);
    EXPECT_STREQ(lang, "DEU");
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    EXPECT_EQ(major, 22);
    EXPECT_EQ(minor, 3);
    EXPECT_TRUE(AVAppIsHeadless());
}

TEST_F(HeadlessHost, NamedValuesAnswerTheDefaultUntilSet) {
    struct Case {
        const char* name;
        ASInt32 value;
    } cases[] = {{"KRVSDisableView", 3}, {"KRVS:ViewAlternate", 1}, {"KRVSTB21IsHidden", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AVAppGetNamedValue(c.name, -7), -7);
        AVAppSetNamedValue(c.name, c.value);
        EXPECT_EQ(AVAppGetNamedValue(c.name, -7), c.value);
    }
    AVAppSetNamedValue("KRVSDisableView", 0);
    EXPECT_EQ(AVAppGetNamedValue("KRVSDisableView", 5), 0);
    EXPECT_THROW(AVAppSetNamedValue("", 1), ASHostError);
}

TEST_F(HeadlessHost, SpecialFoldersAreFoundOrMadeOnRequest) {
    fptest::TempDir root;
    setenv("FPHOST_APP_ROOT", root.path().c_str(), 1);
    ASPathName path = nullptr;
    try {
        AVAcquireSpecialFolderPathName(kAVSCApp, kAVSFPlugIns, false, nullptr, &path);
        ADD_FAILURE() << "a missing folder was given";
    } catch (const ASHostError& e) {
        EXPECT_EQ(e.code(), fileErrFNF);
    }
    ASFileSys fs = nullptr;
    EXPECT_EQ(AVAcquireSpecialFolderPathName(kAVSCApp, kAVSFPlugIns, true, &fs, &path), 0);
    EXPECT_EQ(pathText(path), (root.path() / "plug_ins").string());
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "plug_ins"));
    EXPECT_NE(fs, nullptr);
    EXPECT_THROW(AVAcquireSpecialFolderPathName(5, kAVSFPlugIns, false, nullptr, &path),
                 ASHostError);
    unsetenv("FPHOST_APP_ROOT");
}

TEST_F(HeadlessHost, NotificationsReachHandlersInRegistrationOrderUntilUnregistered) {
    gCalls.clear();
    auto a = callback(&recordA);
    auto b = callback(&recordB);
    char one[] = "one", two[] = "two";
    AVAppRegisterNotification(AVAppWillQuitNSEL, nullptr, a, one);
    AVAppRegisterNotification(AVAppWillQuitNSEL, nullptr, b, two);
    AVAppRegisterNotification(AVAppDidInitializeNSEL, nullptr, a, two);
    Notifications::instance().notify(AVAppWillQuitNSEL);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A one", "B two"}));
    gCalls.clear();
    // Unregistering needs the same client data: a mismatch leaves the handler.
    AVAppUnregisterNotification(AVAppWillQuitNSEL, nullptr, a, two);
    AVAppUnregisterNotification(AVAppWillQuitNSEL, nullptr, b, two);
    Notifications::instance().notify(AVAppWillQuitNSEL);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A one"}));
    EXPECT_THROW(AVAppRegisterNotification(AVAppWillQuitNSEL, nullptr, nullptr, nullptr),
                 ASHostError);
}

struct IdleRecord {
    int calls = 0;
    // The main loop's time of each run (microseconds): the time a timeout's period counts from.
    std::vector<gint64> at;
    ASCallback self = nullptr;
    bool oneShot = false;
};

void idleRecord(void* data) {
    auto r = static_cast<IdleRecord*>(data);
    ++r->calls;
    r->at.push_back(g_source_get_time(g_main_current_source()));
    if (r->oneShot)
        AVAppUnregisterIdleProc(r->self, data);
}

// When the main loop runs the idle procedure registered with `clientData` next (its time).
gint64 nextRun(void* clientData) {
    for (const auto& rec : Views::instance().idleProcs)
        if (rec->clientData == clientData && !rec->removed)
            return g_source_get_ready_time(g_main_context_find_source_by_id(nullptr, rec->source));
    return -1;
}

TEST_F(HeadlessHost, IdleProceduresRunAtTheirPeriodAndNeverAfterUnregistering) {
    IdleRecord fast, slow, control;
    auto cb = callback(&idleRecord);
    fast.self = slow.self = control.self = cb;
    AVAppRegisterIdleProc(cb, &fast, 1);
    AVAppRegisterIdleProc(cb, &slow, 6); // 100 ms
    AVAppRegisterIdleProc(cb, &control, 1);
    ASSERT_TRUE(iterateUntil([&] { return slow.calls >= 3; }));
    // The next run is due one period after the last on the main loop's clock, and a run never
    // comes before it is due, however late the loop gets to it: so on that clock (not on the
    // wall clock, where a busy machine may run a late timeout just before a punctual one) two
    // runs are at least a period apart. A run every tick would be 16 ms apart.
    EXPECT_EQ(nextRun(&fast) - fast.at.back(), 16 * 1000);
    EXPECT_EQ(nextRun(&slow) - slow.at.back(), 100 * 1000);
    for (size_t i = 1; i < slow.at.size(); ++i)
        EXPECT_GE(slow.at[i] - slow.at[i - 1], 100 * 1000);
    EXPECT_GE(fast.calls, slow.calls);
    AVAppUnregisterIdleProc(cb, &fast);
    int frozen = fast.calls;
    int from = control.calls;
    ASSERT_TRUE(iterateUntil([&] { return control.calls >= from + 10; }));
    EXPECT_EQ(fast.calls, frozen);
    AVAppUnregisterIdleProc(cb, &control);
    AVAppUnregisterIdleProc(cb, &slow);
}

TEST_F(HeadlessHost, AnIdleProcedureThatUnregistersItselfRunsOnce) {
    IdleRecord once, control;
    auto cb = callback(&idleRecord);
    once.self = control.self = cb;
    once.oneShot = true;
    AVAppRegisterIdleProc(cb, &once, 0);
    AVAppRegisterIdleProc(cb, &control, 1);
    ASSERT_TRUE(iterateUntil([&] { return control.calls >= 5; }));
    EXPECT_EQ(once.calls, 1);
    AVAppUnregisterIdleProc(cb, &control);
    // Unregistering what is not registered is harmless.
    AVAppUnregisterIdleProc(cb, &control);
}

TEST_F(HeadlessHost, WindowCallsAnswerNoUIAndTheRestWorks) {
    int dummy = 0;
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"window from native", [&] { AVWindowNewFromPlatformThing(0, 0, nullptr, &dummy); }},
        {"begin modal", [&] { AVAppBeginModal(reinterpret_cast<AVWindow>(&dummy)); }},
        {"end modal", [&] { AVAppEndModal(); }},
        {"register modeless", [&] { WinAppRegisterModelessDialog(&dummy); }},
        {"set cursor", [&] { AVSysSetCursor(AVSysGetStandardCursor(ARROW_CURSOR)); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const ASHostError& e) {
            EXPECT_EQ(e.code(), genErrNoUI);
        }
    }
    EXPECT_EQ(WinAppGetMainWindow(), nullptr);
    EXPECT_EQ(AVAppGetMainWindow(), nullptr);
    EXPECT_FALSE(AVAppIsModal());
    // Menus, toolbars and tools are there for the plug-in's set-up.
    EXPECT_NE(AVAppGetMenubar(), nullptr);
    EXPECT_NE(AVAppGetToolBar(), nullptr);
    EXPECT_NE(AVAppGetToolByName(Host::instance().atomFromString("Hand")), nullptr);
}

} // namespace

namespace {

// Named values outlive the host in the settings file, written whole each time.
TEST_F(HeadlessHost, NamedValuesPersistInTheSettingsFile) {
    fptest::TempDir dir;
    std::string file = (dir / "config" / "settings").string();
    auto start = [&] {
        HostConfig c;
        c.headless = true;
        c.settingsFile = file;
        Host::reset(c);
        Views::reset(false);
    };
    start();
    EXPECT_EQ(AVAppGetNamedValue("KRVSTB21IsHidden", -1), -1);
    AVAppSetNamedValue("KRVSTB21IsHidden", 1);
    AVAppSetNamedValue("KRVSDisableView", -3);
    EXPECT_EQ(fptest::readFile(file), "KRVSDisableView=-3\nKRVSTB21IsHidden=1\n");
    EXPECT_THROW(AVAppSetNamedValue("a=b", 1), ASHostError);
    start();
    EXPECT_EQ(AVAppGetNamedValue("KRVSTB21IsHidden", -1), 1);
    EXPECT_EQ(AVAppGetNamedValue("KRVSDisableView", 0), -3);
    // Nothing but the settings file is left in its folder.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "config"))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    // A damaged line is skipped; the others are read.
    fptest::writeFile(file, "broken\nKRVSDisableView=2\n=5\nX=notanumber\n");
    start();
    EXPECT_EQ(AVAppGetNamedValue("KRVSDisableView", 0), 2);
    EXPECT_EQ(AVAppGetNamedValue("X", 9), 9);
}

// Headless: progress goes to standard error once per percent, nothing cancels, notes are text.
TEST_F(HeadlessHost, ProgressAndNotesGoToStandardErrorHeadless) {
    void* data = reinterpret_cast<void*>(1);
    ASProgressMonitor mon = AVAppGetDocProgressMonitor(&data);
    ASSERT_NE(mon, nullptr);
    ::testing::internal::CaptureStderr();
    mon->beginOperation(data);
    mon->setDuration(1000, data);
    for (int i = 0; i <= 1000; ++i)
        mon->setCurrValue(i, data);
    mon->endOperation(data);
    AVAlertNote("The document was saved.");
    std::string err = ::testing::internal::GetCapturedStderr();
    int lines = 0;
    for (char c : err)
        lines += c == '\n';
    EXPECT_EQ(lines, 102); // 0% to 100%, and the note
    EXPECT_NE(err.find("progress: 0%\nprogress: 1%\n"), std::string::npos);
    EXPECT_NE(err.find("progress: 100%\nThe document was saved.\n"), std::string::npos);
    EXPECT_EQ(mon->getDuration(data), 1000);
    // Headless no note is on the screen to answer; its text is kept all the same.
    EXPECT_EQ(Views::instance().alertsShown, std::vector<std::string>{"The document was saved."});
    EXPECT_EQ(openAlertText(), "");
    EXPECT_FALSE(answerOpenAlert());
    ASCancelProc cancel = AVAppGetCancelProc(&data);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel(data));
}

// The entries whose effect the host leaves open note their calls and do nothing else.
TEST_F(HeadlessHost, TracingEntriesOnlyNoteTheirCalls) {
    AVDocReleaseToHost(nullptr, false);
    AVDocPrepareForTool(nullptr);
    AVDocDidBindTool(nullptr);
    EXPECT_EQ(Views::instance().tracedCalls,
              (std::vector<std::string>{"AVDocReleaseToHost", "AVDocPrepareForTool",
                                        "AVDocDidBindTool"}));
}

std::vector<std::string> gSaves;
void willSave(PDDoc, void*) {
    gSaves.push_back("will-save");
}
void didSave(PDDoc, ASErrorCode error, void*) {
    gSaves.push_back("did-save " + std::to_string(error != 0));
}
void monBegin(void*) {
    gSaves.push_back("begin");
}
void monEnd(void*) {
    gSaves.push_back("end");
}
void monDuration(ASInt32 d, void*) {
    gSaves.push_back("duration " + std::to_string(d));
}
void monValue(ASInt32 v, void*) {
    if (gSaves.back().rfind("value", 0) != 0)
        gSaves.push_back("value");
    (void)v;
}

// Every save is framed by the will-save and did-save notifications (a failed one too) and
// reports to the monitor it is given.
TEST_F(HeadlessHost, SavesAreFramedByNotificationsAndReportProgress) {
    fptest::TempDir dir;
    std::string path = (dir / "s.pdf").string();
    fphost_test::writeTestPdf(path, 2);
    Notifications& n = Notifications::instance();
    n.add(PDDocWillSaveNSEL, nullptr, reinterpret_cast<HFTEntry>(&willSave), nullptr);
    n.add(PDDocDidSaveNSEL, nullptr, reinterpret_cast<HFTEntry>(&didSave), nullptr);
    PDDoc doc = PDDocOpen(newPathName(path), nullptr, nullptr, true);
    ASProgressMonitorRec mon{sizeof mon, &monBegin, &monEnd, &monDuration,
                             &monValue,  nullptr,   nullptr};
    gSaves.clear();
    PDDocSave(doc, PDSaveFull, newPathName((dir / "out.pdf").string()), nullptr, &mon, nullptr);
    EXPECT_EQ(gSaves, (std::vector<std::string>{"will-save", "begin", "duration 100", "value",
                                                "end", "did-save 0"}));
    gSaves.clear();
    EXPECT_THROW(PDDocSave(doc, PDSaveFull, newPathName((dir / "no" / "x.pdf").string()), nullptr,
                           nullptr, nullptr),
                 ASHostError);
    EXPECT_EQ(gSaves, (std::vector<std::string>{"will-save", "did-save 1"}));
    PDDocClose(doc);
    auto check = fptest::runProgram({"qpdf", "--check", (dir / "out.pdf").string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

} // namespace
