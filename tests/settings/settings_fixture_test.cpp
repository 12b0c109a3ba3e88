// The host view of the settings tests: a view closed unsaved gives its file back to the next
// open as the file is, with its own changes gone.
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "support/window_check.h"

TEST(HostView, TheNextOpenOfTheFileAfterAClosedViewReadsTheFileNotTheViewsChanges) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const std::filesystem::path file = dir.path() / "pages.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(file, 3));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        settingstest::HostView view(file);
        ASSERT_NE(view.pd(), nullptr);
        EXPECT_EQ(PDDocGetNumPages(view.pd()), 3);
        PDDocDeletePages(view.pd(), 0, 1);
        EXPECT_EQ(PDDocGetNumPages(view.pd()), 1);
    }
}
