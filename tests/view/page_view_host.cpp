/*
 * Builds a one-page document in memory, shows it in the host's page view, plays scripted input
 * into that view and reads its images back as bytes or single pixels. SetUp must finish first,
 * since the other methods work on the document and page view it leaves in pd_ and pv_. Images are
 * copied out of the view, so a test can hold one and compare it with a later state.
 */
#include "view/page_view_host.h"

#include <cstring>

#include "core/app_run.h"
#include "core/host.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace viewtest {

namespace {

// Later fills cover earlier ones. Coordinates are in points from the bottom left, so the second
// fill spans x 20 to 100 and y 20 to 80.
constexpr const char* kPageContent = "0.9 0.9 0.8 rg 0 0 300 200 re f\n"
                                     "0.2 0.4 0.8 rg 20 20 80 60 re f\n"
                                     "0.8 0.2 0.2 rg 180 110 90 70 re f\n";

// Made on first use and shared by the program's tests, so equal file names in two tests mean the
// same file.
fptest::TempDir& tempDir() {
    static fptest::TempDir dir;
    return dir;
}

} // namespace

// A skip or failed assertion leaves only this function: a derived SetUp must check before using
// pv_, and TearDown still runs.
void PageViewHost::SetUp() {
    if (!fphost::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // One host for the program: the tables the view code calls stay bound to it.
    costest::bindHost();
    fphost::Views::reset(true);
    // With a display given, windows that did not start fail the test: a skip would pass it.
    ASSERT_TRUE(fphost::Views::instance().hasUI()) << "the host's windows did not start";
    dir_ = tempDir().path();
    pd_ = PDDocCreate();
    // Left, top, right, bottom in 16.16 fixed point: a height of 200 becomes 13107200.
    const ASFixedRect box{0, pageHeight_ << 16, pageWidth_ << 16, 0};
    PDPage page = PDDocCreatePage(pd_, -1, box);
    CosDoc cos = PDDocGetCosDoc(pd_);
    CosObj stream = costest::stream(cos, kPageContent, costest::dict(cos));
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), stream);
    // Drops only the reference from creation; the document keeps the page.
    PDPageRelease(page);
    doc_ = AVDocOpenFromPDDoc(pd_, nullptr);
    ASSERT_NE(doc_, nullptr);
    pv_ = AVDocGetPageView(doc_);
    ASSERT_NE(pv_, nullptr);
    AVPageViewZoomTo(pv_, AVZoomNoVary, 1 << 16);
    GtkWidget* area = fphost::PageView::from(pv_).area();
    // A window smaller than most canvases here, so that zooming in can scroll.
    gtk_window_resize(GTK_WINDOW(doc_->window), 420, 320);
    // Mapping and resizing happen in the main loop, so coordinates are dependable only once all
    // three conditions hold together.
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(pv_, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.right - a.left < 420;
    }));
}

// The window closes before the document it shows is released. The null checks cover a SetUp that
// stopped early.
void PageViewHost::TearDown() {
    if (doc_)
        AVDocClose(doc_, true);
    if (pd_)
        PDDocRelease(pd_);
    doc_ = nullptr;
    pd_ = nullptr;
}

// The whole script is parsed and checked before anything is played, so a bad entry means no input
// reaches the view.
void PageViewHost::play(const std::string& script) {
    std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
    std::string error;
    ASSERT_TRUE(fphost::parseScript(script, parsed, error)) << error;
    std::vector<fphost::ScriptEvent> events;
    for (auto& [kind, e] : parsed) {
        ASSERT_EQ(kind, "event");
        events.push_back(e);
    }
    fphost::playEvents(pv_, events);
}

namespace {

std::vector<unsigned char> bytesOf(cairo_surface_t* s) {
    // Cairo requires a flush before pixel memory is read directly.
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return std::vector<unsigned char>(data, data + size_t(stride) * size_t(h));
}

uint32_t pixelOf(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    uint32_t v;
    // With a stride of 1200, point (10, 2) is at byte 2440. The point must lie inside the image.
    std::memcpy(&v, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
    return v & 0xFFFFFF;
}

} // namespace

std::string PageViewHost::difference(const std::vector<unsigned char>& a,
                                     const std::vector<unsigned char>& b) {
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    size_t count = 0, first = 0;
    // The fourth byte of each pixel is ignored. In rows of 300 pixels, index 605 means x 5, y 2.
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        if (std::memcmp(&a[i], &b[i], 3) != 0) {
            if (count++ == 0)
                first = i / 4;
        }
    }
    return count ? std::to_string(count) + " pixels, first at index " + std::to_string(first) : "";
}

std::vector<unsigned char> PageViewHost::shown() const {
    return bytesOf(fphost::PageView::from(pv_).shownImage());
}

std::vector<unsigned char> PageViewHost::pageImage() const {
    return bytesOf(fphost::PageView::from(pv_).pageImage());
}

uint32_t PageViewHost::pixel(int x, int y) const {
    return pixelOf(fphost::PageView::from(pv_).shownImage(), x, y);
}

uint32_t PageViewHost::pagePixel(int x, int y) const {
    return pixelOf(fphost::PageView::from(pv_).pageImage(), x, y);
}

std::string PageViewHost::saveAndDumpJson(const std::string& name) {
    const std::filesystem::path file = dir_ / name;
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    // Without collecting garbage the copy keeps the document's object numbers: tests compare
    // copies saved before and after an edit object by object.
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(pd_, &params);
    ASFileSysReleasePath(fs, path);
    fptest::RunResult r = fptest::runProgram({"qpdf", "--json", file.string()});
    // A failing exit code marks the test as failed, yet the output is still returned.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

CosObj PageViewHost::contents() const {
    PDPage page = AVPageViewGetPage(pv_);
    return CosDictGet(PDPageGetCosObj(page), ASAtomFromString("Contents"));
}

} // namespace viewtest
