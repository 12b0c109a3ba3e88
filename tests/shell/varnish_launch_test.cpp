// The varnish 3D viewer launched as the host's menu command does (LaunchWindowTool) in the
// host with windows and the plug-in: the viewer comes up for the document, a second launch
// for it raises the same window, closing the document closes the viewer, and after unload
// nothing of it stays registered with the host.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <map>
#include <string>

#include "base/tool_factories.h"
#include "in_process_session.h"
#include "shell/window_tools.h"
#include "support/test_support.h"
#include "toolui/base_frame.h"

using shelltest::pump;

TEST(VarnishLaunch, TheMenuCommandOpensRaisesAndClosesTheViewerWithItsDocument) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "three.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(3));
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            ToolFrameFactory* factory = GetToolFrameFactory(kToolVarnish3D);
            out << "factory=" << (factory != nullptr) << "\n";
            if (!doc || !factory)
                return;
            PDDoc pd = AVDocGetPDDoc(doc);
            LaunchWindowTool(kToolVarnish3D, doc);
            pump();
            auto* frame = dynamic_cast<BaseFrame*>(factory->FindFrameByPDDoc(pd));
            out << "shown=" << (frame && frame->IsShown()) << "\n";
            out << "pages=" << (frame ? frame->GetPageCount() : -1) << "\n";
            out << "title=" << (frame ? frame->GetTitle().utf8_string() : std::string()) << "\n";
            // The same document again: the open window, raised, no second one.
            LaunchWindowTool(kToolVarnish3D, doc);
            pump();
            out << "same=" << (factory->FindFrameByPDDoc(pd) == frame) << "\n";
            // Closing the document closes the viewer.
            AVDocClose(doc, true);
            pump();
            out << "openAfterClose=" << factory->HasFrames() << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["factory"], "1");
    EXPECT_EQ(r["shown"], "1");
    EXPECT_EQ(r["pages"], "3");
    EXPECT_NE(r["title"].find("three.pdf"), std::string::npos) << r["title"];
    EXPECT_EQ(r["same"], "1");
    EXPECT_EQ(r["openAfterClose"], "0");
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}
