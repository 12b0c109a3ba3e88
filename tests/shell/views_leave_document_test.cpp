// Every view opened on a document leaves it as it was: each window tool (launched as its menu
// command does) and each palette tool (by its menu item) over pages a view must show upright
// (tests/support/turned_pages.py: /Rotate 90 and 270, a MediaBox off the origin, a page as
// drawn), with the host's page view on each page while the tool is open, then closed: the
// document has no unsaved mark and a saved copy holds the input's objects (same_objects.py,
// qpdf).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/tool_factories.h"
#include "fpsdk/calls.h"
#include "in_process_session.h"
#include "shell/window_tools.h"
#include "support/test_support.h"
#include "tools/compare/cmp_factory.h"
#include "tools/document_assembly/da_factory.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/register_control/reg_ctrl_factory.h"
#include "tools/versioning/vers_factory.h"

using shelltest::pump;

namespace {

namespace fs = std::filesystem;

using fptest::sameObjects;
using fptest::supportScript;

void saveDocumentCopy(PDDoc doc, const fs::path& file) {
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
    params.newPath = path;
    params.fileSys = fsys;
    PDDocSaveWithParams(doc, &params);
    ASFileSysReleasePath(fsys, path);
}

struct ViewTool {
    const char* key;
    int window; // a WindowTool, or -1 for a palette tool opened by its menu item
    const char* menu;
};

const ViewTool kViewTools[] = {
    {"page-assembly", kToolPageAssembly, nullptr},
    {"barcode-editor", kToolBarcodeEditor, nullptr},
    {"compare", kToolCompare, nullptr},
    {"register-control", kToolRegisterControl, nullptr},
    {"versioning", kToolVersioning, nullptr},
    {"varnish-3d", kToolVarnish3D, nullptr},
    {"document-assembly", kToolDocAssembly, nullptr},
    {"report", -1, "KRVS:ReportMenu21"},
    {"geometry", -1, "KRVS:GeometryMenu21"},
    {"separation", -1, "KRVS:SeparationMenu21"},
    {"colour-management", -1, "KRVS:CMMMenu21"},
    {"spot", -1, "KRVS:SpotMenu21"},
    {"coating", -1, "KRVS:CoatingMenu21"},
    {"trapping", -1, "KRVS:TrapMenu21"},
    {"screening", -1, "KRVS:ScreeningMenu21"},
    {"object-editor", -1, "KRVS:ObjectCtrlMenu21"},
    {"optimise", -1, "KRVS:OptimizerMenu21"},
};

} // namespace

TEST(ViewsLeaveTheDocument, EveryToolOpenedOnTurnedPagesAndClosedChangesNothing) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const fs::path pdf = user / "turned.pdf";
    const auto made = fptest::runProgram(
        {fptest::python3(), supportScript("turned_pages.py").string(), pdf.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf.string(), [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            // The plug-in module links the tools whole; this program links what it names.
            PAFactory::Instance();
            RegCtrlFactory::Instance();
            CMPFactory::Instance();
            VersFactory::Instance();
            DAFactory::Instance();
            PDDoc pd = AVDocGetPDDoc(doc);
            for (const ViewTool& t : kViewTools) {
                const std::string k = t.key;
                bool opened = true;
                for (int page = 0; page < 4; ++page) {
                    AVPageViewGoTo(AVDocGetPageView(doc), page);
                    pump();
                    if (t.window >= 0) {
                        ToolFrameFactory* factory =
                            GetToolFrameFactory(static_cast<WindowTool>(t.window));
                        opened = opened && factory != nullptr;
                        LaunchWindowTool(static_cast<WindowTool>(t.window), doc);
                    } else {
                        opened = shelltest::runMenuItem(t.menu) && opened;
                    }
                    pump();
                }
                CloseOtherToolFrames(pd);
                pump();
                out << k << ".opened=" << opened << "\n";
                out << k << ".unsaved=" << ((PDDocGetFlags(pd) & PDDocNeedsSave) != 0) << "\n";
                const fs::path saved = user / ("viewed-" + k + ".pdf");
                saveDocumentCopy(pd, saved);
                out << k << ".saved=" << saved.string() << "\n";
            }
            AVDocClose(doc, true);
            pump();
        });
    ASSERT_EQ(r["exit"], "0");
    for (const ViewTool& t : kViewTools) {
        SCOPED_TRACE(t.key);
        const std::string k = t.key;
        EXPECT_EQ(r[k + ".opened"], "1");
        EXPECT_EQ(r[k + ".unsaved"], "0");
        ASSERT_FALSE(r[k + ".saved"].empty());
        EXPECT_EQ(sameObjects(pdf, r[k + ".saved"]), "same\n");
    }
}
