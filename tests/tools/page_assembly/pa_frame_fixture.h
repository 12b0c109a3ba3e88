// The page assembly window's test fixture: the destination and source documents made in the
// set-up (pa_docs.py), opened in the in-process host under Xvfb, the plug-in's pictures, the
// frame launched by its factory, and pikepdf's reading of the placed forms (pa_read.py).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/os_path.h"
#include "marks/barcode_pdf_manager.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/page_assembly/pa_dest_view.h"
#include "tools/page_assembly/pa_factory.h"
#include "tools/page_assembly/pa_frame.h"
#include "tools/page_assembly/pa_objects.h"
#include "toolui/docs_view.h"
#include "toolui/go_node.h"
#include "toolui/tool_environment.h"
#include "view/qvx_system.h"

namespace patest {

namespace fs = std::filesystem;

inline fs::path paFrameScript(const char* name) {
    return fptest::sourceDir() / "tests" / "tools" / "page_assembly" / name;
}

inline AVDoc paFrameOpen(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.string().c_str(), nullptr);
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

// How the view draws its destination page beside mutool's drawing of `pdf`'s first page (the
// destination saved as it now is): the share of differing pixels (fptest::shareDifferingFromRender)
// of the window's own drawn image, written to window_images/<image>.png.
inline double destinationDiffers(PAFrame* f, const fs::path& pdf, const std::string& image) {
    PADestView* view = f->View();
    GoPADestPage* page = view->DestPage();
    if (!page)
        return -1;
    view->RedrawAll();
    fptest::pumpWindows();
    const fptest::WindowImage img = fptest::drawWindow(f);
    img.writePng(fptest::windowImageFile(image));
    // The page's crop box: through the page's matrix into view inches, then into pixels.
    const GEVRect own = page->pageBounds();
    GEVPoint a, b;
    page->get_Matrix().TransformPoint({own.x, own.y}, a);
    page->get_Matrix().TransformPoint({own.x + own.width, own.y + own.height}, b);
    GEVRect device;
    view->get_DC().PageToDeviceRect(
        {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)}, device);
    const fptest::WindowRect at = fptest::rectInTopLevel(view);
    const fptest::WindowRect shown{
        at.x + int(std::lround(device.x)), at.y + int(std::lround(device.y)),
        int(std::lround(std::abs(device.width))), int(std::lround(std::abs(device.height)))};
    return fptest::shareDifferingFromRender(img, shown, pdf.string(), 1,
                                            72.0 * view->get_DC().get_Zoom());
}

class PAFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        const auto r = fptest::runProgram(
            {fptest::python3(), paFrameScript("pa_docs.py").string(), dir_.path().string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        Preferences::Exit();
        Preferences::SetConfigFolder((dir_ / "config").string());
        fs::create_directories(dir_ / "config");
        savedImages_ = QVXSystem::Instance().GetImagePath();
        const std::string plugin = ToolEnvironment::Get()->PluginFolder();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(std::wstring(plugin.begin(), plugin.end())), L"FPImages21"));
        source_ = paFrameOpen(dir_ / "source.pdf");
        dest_ = paFrameOpen(dir_ / "dest.pdf");
        ASSERT_NE(source_, nullptr);
        ASSERT_NE(dest_, nullptr);
        fptest::pumpWindows();
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        for (PAFrame* f : PAFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
        std::vector<AVDoc> all;
        static ASCallback collect = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
            static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
            return true;
        });
        AVAppEnumDocs(collect, &all);
        for (AVDoc d : all)
            AVDocClose(d, true);
        fptest::pumpWindows();
        Preferences::Exit();
        Preferences::SetConfigFolder("");
        QVXSystem::Instance().SetImagePath(savedImages_);
    }
    PAFrame* launch() {
        PAFrame* f = PAFactory::Instance()->CreateFrame();
        EXPECT_NE(f, nullptr);
        if (f) {
            f->ShowFrame();
            EXPECT_TRUE(fptest::showAndSettle(f));
            fptest::pumpWindows();
        }
        return f;
    }
    // The source's first page selected in the tree and added: the placed object.
    GEVGraficObject* placeFirstSourcePage(PAFrame* f) {
        const int index = f->Container().Find(AVDocGetPDDoc(source_));
        EXPECT_GE(index, 0);
        GONode* docNode =
            f->Docs()->Root()->FindByKindAndProps(L"DocNode", L"Doc", index, L"Doc", index);
        EXPECT_NE(docNode, nullptr);
        if (!docNode)
            return nullptr;
        if (!docNode->expanded)
            docNode->ToggleExpanded(f->Docs()->Context());
        f->Docs()->SelectPage(AVDocGetPDDoc(source_), 0, DocsView::PageScroll::Scrolled);
        f->OnAddObject();
        auto objects = f->View()->FormObjects();
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? nullptr : objects[0];
    }
    // pikepdf's matrix of the one form the destination's first page draws (a saved copy).
    std::vector<double> savedMatrix(PAFrame* f, const std::string& name) {
        const fs::path file = dir_ / name;
        doctest::saveCopy(*f->Manager()->tool(), file);
        const auto r = fptest::runProgram({fptest::python3(), paFrameScript("pa_read.py").string(),
                                           "matrices", file.string(), "1"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const auto rows = fptest::numberRows(r.out);
        EXPECT_EQ(rows.size(), 1u);
        if (rows.size() != 1 || rows[0].size() < 6)
            return {};
        return {rows[0].begin(), rows[0].begin() + 6};
    }
    fptest::TempDir dir_;
    AVDoc source_ = nullptr, dest_ = nullptr;
    OSPath savedImages_;
};

} // namespace patest
