// Waiting on and draining the host's main context: a wait ends although no event comes, its
// bounds count only iterations that ran something, and no drain is held by a source that stays
// ready (an idle that repeats, as a toolkit's idle handler may); the views' own sources go with
// the views.
#include <gtest/gtest.h>

#include "core/host.h"
#include "core/host_entries.h"
#include "view_test_support.h"
#include "views/view_state.h"

using namespace fphost;

using fphost_test::RepeatingIdle;

namespace {

struct MainContext : ::testing::Test {
    void SetUp() override {
        HostConfig c;
        c.headless = true;
        Host::reset(c);
        Views::reset(false);
        drainMainContext();
        ASSERT_FALSE(g_main_context_pending(nullptr)) << "a source outside the test is ready";
    }
    void TearDown() override { Views::reset(false); }
};

// Nothing is ready and nothing will be: the condition changes without an event.
TEST_F(MainContext, AWaitEndsWhenItsConditionChangesWithoutAnEvent) {
    int asked = 0;
    EXPECT_TRUE(iterateUntil([&] { return ++asked >= 3; }));
    EXPECT_EQ(asked, 3);
}

// The wake-ups behind such a wait are no work: a caller allowing one iteration still sees a
// condition that needs several wake-ups.
TEST_F(MainContext, WakeUpsDoNotUseUpTheIterationLimit) {
    int asked = 0;
    EXPECT_TRUE(iterateUntil([&] { return ++asked >= 4; }, 1));
}

TEST_F(MainContext, AWaitGivesUpAfterItsIterationsOfWork) {
    RepeatingIdle idle;
    EXPECT_FALSE(iterateUntil([] { return false; }, 50));
    EXPECT_EQ(idle.runs, 50);
}

TEST_F(MainContext, AWaitForWhatNeverHoldsGivesUpAfterItsTime) {
    EXPECT_FALSE(iterateUntil([] { return false; }, 100000, 100));
}

TEST_F(MainContext, ADrainStopsAtItsBoundWhenASourceStaysReady) {
    RepeatingIdle idle;
    drainMainContext(25);
    EXPECT_EQ(idle.runs, 25);
    drainMainContext();
    EXPECT_EQ(idle.runs, 25 + 1000);
}

TEST_F(MainContext, ADrainRunsWhatIsReadyAndStops) {
    int once = 0;
    g_idle_add(
        [](gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return G_SOURCE_REMOVE;
        },
        &once);
    drainMainContext();
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST_F(MainContext, ResettingTheViewsReturnsWhileAnIdleRepeats) {
    RepeatingIdle idle;
    Views::reset(false);
    Views::reset(false);
    EXPECT_GT(idle.runs, 0); // the reset let the toolkit run
}

// With windows: the cancel check and the progress bar give the toolkit its turn and return.
TEST_F(MainContext, CancelChecksAndProgressStepsReturnWhileAnIdleRepeats) {
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Views::reset(true);
    ASSERT_TRUE(Views::instance().hasUI());
    ASSERT_NE(Views::instance().progress.bar, nullptr);
    RepeatingIdle idle;
    void* data = nullptr;
    ASCancelProc cancel = AVAppGetCancelProc(&data);
    ASProgressMonitor mon = AVAppGetDocProgressMonitor(&data);
    mon->beginOperation(data);
    mon->setDuration(10, data);
    for (int i = 1; i <= 10; ++i) {
        mon->setCurrValue(i, data);
        EXPECT_FALSE(cancel(data));
    }
    mon->endOperation(data);
    EXPECT_GT(idle.runs, 0);
    EXPECT_DOUBLE_EQ(
        gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(Views::instance().progress.bar)), 1.0);
}

// The toolbar buttons' refresh belongs to the views with windows: one source, which goes with
// them at the next reset.
TEST_F(MainContext, TheToolbarRefreshLivesAndEndsWithTheViews) {
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Views::reset(true);
    ASSERT_TRUE(Views::instance().hasUI());
    const unsigned first = Views::instance().toolbarRefresh;
    ASSERT_NE(first, 0u);
    EXPECT_NE(g_main_context_find_source_by_id(nullptr, first), nullptr);
    Views::instance().syncToolbars(); // rebuilt widgets keep the one source
    EXPECT_EQ(Views::instance().toolbarRefresh, first);
    Views::reset(true);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, first), nullptr);
    const unsigned second = Views::instance().toolbarRefresh;
    ASSERT_NE(second, 0u);
    EXPECT_NE(g_main_context_find_source_by_id(nullptr, second), nullptr);
    Views::reset(false);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, second), nullptr);
    EXPECT_EQ(Views::instance().toolbarRefresh, 0u);
}

} // namespace
