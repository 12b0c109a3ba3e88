// The imposition editor's deferred work through the shell's hooks, in an in-process host under
// Xvfb: a job opened from the menu is shown later only when it is still open, repeated page
// changes schedule one update, and unload leaves no idle procedure behind.
#include "shell/imposition_hooks.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/tool_factories.h"
#include "core/host.h"
#include "core/notifications.h"
#include "in_process_session.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace {

// Registers an editor that counts calls and hands out job handles, then checks which calls the
// shell makes back to it from idle time. A menu item adds a handle to the jobs list at once, while
// ShowJob comes later and only if IsJobOpen still finds that handle. Emptying the list between the
// two therefore plays a job closed early. The stages share one editor and its counters are not
// reset, so each reported number includes the stages before it.
class FakeEditor : public ImpositionEditorHooks {
public:
    void OnPDDocDidClose(_t_PDDoc*) override {}
    void OnAllDocsWillClose() override {}
    void OnPageViewChanged(_t_AVPageView*, int) override {}
    // Answers true for any document, so no page change is dropped for want of a job.
    bool HasJobFor(_t_PDDoc*) override { return true; }
    void OnPagesDidChange(_t_PDDoc*) override { ++pagesChanged; }
    void* OnOpenFromFile(wxWindow*, const wchar_t*) override { return open(); }
    void* OnOpenNewJob(wxWindow*, _t_AVDoc*, int) override { return open(); }
    void* OnOpenJT(wxWindow*) override { return open(); }
    bool IsJobOpen(void* job) override {
        return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
    }
    void ShowJob(void*) override { ++shown; }
    void Exit() override { jobs.clear(); }

    // A handle is just the address of a slot and its content is not used. With the list empty the
    // job gets slots[0], so a job opened after clear() has the same handle as the one that closed.
    void* open() {
        jobs.push_back(&slots[jobs.size() % 8]);
        return jobs.back();
    }
    int slots[8] = {};
    std::vector<void*> jobs;
    int pagesChanged = 0;
    int shown = 0;
};

// Procedures flagged as removed can still be in the host's list, so they are skipped.
size_t pendingIdle() {
    size_t n = 0;
    for (auto& p : fphost::Views::instance().idleProcs)
        n += p->removed ? 0 : 1;
    return n;
}

// Runs the loop until the host has no idle procedure left (each is due within a second).
bool drainIdle() {
    // The clock counts microseconds, hence the factor. TRUE lets each iteration sleep until
    // something is due, and the limit is checked between iterations; running out of time gives
    // false.
    gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (pendingIdle() > 0 && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, TRUE);
    return pendingIdle() == 0;
}

void execute(const char* name) {
    AVMenuItem item =
        fphost::Views::instance().findMenuItem(fphost::Host::instance().atomFromString(name));
    if (item)
        fphost::runExecute(item->execute);
}

} // namespace

TEST(ImpositionHooks, DeferredWorkChecksTheJobAndNeverOutlivesThePlugin) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    std::string pdf = (user / "one.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(1));
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            // Static, because the shell keeps the registered pointer and the plug-in is unloaded
            // only after this callback has returned.
            static FakeEditor editor;
            RegisterImpositionEditorHooks(&editor);
            out << "doc=" << (doc != nullptr) << "\n";
            if (!doc)
                return;
            // Procedures may already be waiting at this point, so only the increase is reported.
            size_t base = pendingIdle();
            PDDoc pd = AVDocGetPDDoc(doc);
            // Three notifications arrive before the loop runs; they must add one procedure and
            // lead to one OnPagesDidChange call.
            for (int i = 0; i < 3; ++i)
                fphost::Notifications::instance().notify(PDDocDidChangePagesNSEL, pd,
                                                         PDOperation(1), ASInt32(0), ASInt32(0),
                                                         ASInt32(0));
            out << "pagesScheduled=" << pendingIdle() - base << "\n";
            out << "pagesDrained=" << drainIdle() << "\n";
            out << "pagesChanged=" << editor.pagesChanged << "\n";

            // A job that closed before its deferred show is not shown.
            execute("KRVS:NewLayout21");
            // The drain above left none waiting, so this count needs no base.
            out << "jobScheduled=" << pendingIdle() << "\n";
            // Must come after the show is scheduled and before the loop runs it.
            editor.jobs.clear();
            out << "jobDrained=" << drainIdle() << "\n";
            out << "shownClosed=" << editor.shown << "\n";
            // The same item with the job left open: shown goes from 0 to 1, which proves that the
            // 0 before came from the closed job.
            execute("KRVS:NewLayout21");
            drainIdle();
            out << "shownOpen=" << editor.shown << "\n";

            // Pending at unload: taken away with the plug-in.
            execute("KRVS:OpenLayout21");
            // Nothing is drained after this, so the job's show and this page update, two
            // procedures, are still waiting when the session ends.
            fphost::Notifications::instance().notify(PDDocDidChangePagesNSEL, pd, PDOperation(0),
                                                     ASInt32(0), ASInt32(0), ASInt32(0));
            out << "pendingAtUnload=" << pendingIdle() << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["running"], "1");
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["pagesScheduled"], "1");
    EXPECT_EQ(r["pagesDrained"], "1");
    EXPECT_EQ(r["pagesChanged"], "1");
    EXPECT_EQ(r["jobScheduled"], "1");
    EXPECT_EQ(r["jobDrained"], "1");
    EXPECT_EQ(r["shownClosed"], "0");
    EXPECT_EQ(r["shownOpen"], "1");
    EXPECT_EQ(r["pendingAtUnload"], "2");
    // The callback writes no "after" keys; the session reports them itself, once the plug-in is
    // gone.
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}
