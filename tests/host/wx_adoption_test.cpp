// A wxWidgets frame made by a plug-in over the host's adopted main window shows and receives
// events while the host runs its GLib loop (under Xvfb).
#include <gtest/gtest.h>

#include "view_test_support.h"

using namespace fphost;

namespace {

#ifdef FP_WX_TEST_PLUGIN_IN_BUILD
TEST(WxAdoption, APlugInsFrameOverTheMainWindowShowsAndGetsEvents) {
    if (!fphost_test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    HostConfig config;
    Host::reset(config);
    Views::reset(true);
    ASSERT_TRUE(Views::instance().hasUI());
    // The main window is realised and shown before plug-ins load, so it has its GdkWindow.
    iterateUntil([] { return gtk_widget_get_mapped(Views::instance().mainWindow); });
    PlugIn p = PlugIn::load(fphost_test::wxTestPlugin(), Views::instance().mainWindow);
    ASSERT_EQ(p.state(), PlugIn::State::Running) << p.message();
    ASSERT_TRUE(p.initOk()) << p.message();
    void* m = dlopen(fphost_test::wxTestPlugin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(m, nullptr);
    auto fn = [&](const char* name) { return dlsym(m, name); };
    auto frame = reinterpret_cast<void* (*)()>(fn("fpWxFrameWidget"));
    auto button = reinterpret_cast<void* (*)()>(fn("fpWxButtonWidget"));
    auto adopted = reinterpret_cast<bool (*)()>(fn("fpWxAdoptedHost"));
    auto clicks = reinterpret_cast<int (*)()>(fn("fpWxClicks"));
    auto callAfters = reinterpret_cast<int (*)()>(fn("fpWxCallAfters"));
    auto ticks = reinterpret_cast<int (*)()>(fn("fpWxTicks"));
    auto mainIsHosts = reinterpret_cast<bool (*)()>(fn("fpWxMainWindowIsHosts"));
    auto container = reinterpret_cast<void* (*)()>(fn("fpWxContainerWindow"));
    ASSERT_TRUE(frame && button && adopted && clicks && callAfters && ticks && mainIsHosts &&
                container);

    EXPECT_TRUE(adopted());
    EXPECT_TRUE(mainIsHosts());
    // The toolkit's container sits inside the host's window but hidden: the menus stay visible.
    auto containerWindow = static_cast<GdkWindow*>(container());
    ASSERT_NE(containerWindow, nullptr);
    EXPECT_EQ(gdk_window_get_parent(containerWindow),
              gtk_widget_get_window(Views::instance().mainWindow));
    EXPECT_FALSE(gdk_window_is_visible(containerWindow));
    auto frameWidget = static_cast<GtkWidget*>(frame());
    ASSERT_NE(frameWidget, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(frameWidget); }));
    // The toolkit's timer runs on the host's loop.
    ASSERT_TRUE(iterateUntil([&] { return ticks() >= 3; }));
    // A click on the frame's button reaches its wx handler; its deferred call follows.
    gtk_button_clicked(GTK_BUTTON(button()));
    EXPECT_EQ(clicks(), 1);
    ASSERT_TRUE(iterateUntil([&] { return callAfters() == 1; }));
    p.unload();
    Views::reset(false);
}
#endif

} // namespace
