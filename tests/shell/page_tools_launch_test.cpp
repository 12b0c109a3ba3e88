// The page assembly and register control windows launched through the host's menu items
// ("KRVS:PageAssMenu21", "KRVS:RegCtrlMenu21", executed as the menu bar does) in the host with
// windows and the plug-in: each comes up for the document with its tool's title, a second
// execution raises the same window, closing the document closes both, and after unload
// nothing of them stays registered with the host.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <map>
#include <string>

#include "base/tool_factories.h"
#include "in_process_session.h"
#include "shell/window_tools.h"
#include "support/test_support.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/register_control/reg_ctrl_factory.h"
#include "toolui/base_frame.h"
#include "toolui/host_menus.h"
#include "view/qvx_properties.h"

using shelltest::pump;

using shelltest::runMenuItem;

TEST(PageToolsLaunch, TheMenuItemsOpenRaiseAndCloseBothWindowsWithTheirDocument) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "four.pdf").string();
    fptest::writeFile(pdf, shelltest::pdfOfPages(4));
    struct Tool {
        const char* key;
        WindowTool tool;
        const char* menu;
        const char* nameKey;
    } const tools[] = {{"pa", kToolPageAssembly, "KRVS:PageAssMenu21", "IDS_PANAME"},
                       {"sk", kToolRegisterControl, "KRVS:RegCtrlMenu21", "IDS_SKNAME"}};
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            // The plug-in module links the tools whole, so their factories register as it
            // loads; this program links only what it names.
            PAFactory::Instance();
            RegCtrlFactory::Instance();
            PDDoc pd = AVDocGetPDDoc(doc);
            for (const Tool& t : tools) {
                ToolFrameFactory* factory = GetToolFrameFactory(t.tool);
                out << t.key << ".factory=" << (factory != nullptr) << "\n";
                if (!factory)
                    continue;
                out << t.key << ".ran=" << runMenuItem(t.menu) << "\n";
                pump();
                auto* frame = dynamic_cast<BaseFrame*>(factory->FindFrameByPDDoc(pd));
                out << t.key << ".shown=" << (frame && frame->IsShown()) << "\n";
                out << t.key << ".title=" << (frame ? frame->GetTitle().utf8_string() : "") << "\n";
                out << t.key << ".pages=" << (frame ? frame->GetPageCount() : -1) << "\n";
                out << t.key
                    << ".name=" << QVXProperties::Instance().GetWxString(t.nameKey).utf8_string()
                    << "\n";
                runMenuItem(t.menu);
                pump();
                out << t.key << ".same=" << (factory->FindFrameByPDDoc(pd) == frame) << "\n";
            }
            AVDocClose(doc, true);
            pump();
            for (const Tool& t : tools) {
                ToolFrameFactory* factory = GetToolFrameFactory(t.tool);
                out << t.key << ".openAfterClose=" << (factory && factory->HasFrames()) << "\n";
            }
        });
    ASSERT_EQ(r["exit"], "0");
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.key);
        const std::string k = t.key;
        EXPECT_EQ(r[k + ".factory"], "1");
        EXPECT_EQ(r[k + ".ran"], "1");
        EXPECT_EQ(r[k + ".shown"], "1");
        EXPECT_EQ(r[k + ".pages"], "4");
        EXPECT_EQ(r[k + ".same"], "1");
        EXPECT_EQ(r[k + ".openAfterClose"], "0");
        EXPECT_NE(r[k + ".title"].find("Folioprep"), std::string::npos) << r[k + ".title"];
        // " - " and the tool's name end the title.
        ASSERT_FALSE(r[k + ".name"].empty());
        EXPECT_NE(r[k + ".title"].find(" - " + r[k + ".name"]), std::string::npos)
            << r[k + ".title"];
    }
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.notifications"], "0");
}
