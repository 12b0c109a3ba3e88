// The object editor's undo and redo as the user sees them, in an in-process host under Xvfb: the
// page view's own drawing after each step equals the PDF layer's rendering of the page.
#include "pdf/doc/page_edit_history.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>

#include "base/any_info.h"
#include "in_process_session.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "views/gtk/page_view.h"

namespace {

// One 200 x 200 page: a blue and a red square, each its own layer.
std::string twoSquares() {
    const std::string content = "0 0 1 rg 20 20 70 70 re f 1 0 0 rg 110 110 70 70 re f\n";
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>endobj\n"
           "4 0 obj<</Length " +
           std::to_string(content.size()) + ">>stream\n" + content +
           "endstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

struct ViewCheck {
    int differing = 0; // pixels where the view and the PDF layer disagree
    int red = 0;       // strongly red pixels in the view
};

// The view's own drawing of the page (never the screen: another window may lie over it) against
// what the PDF layer renders for the page now.
ViewCheck checkView(AVPageView pv) {
    ViewCheck out;
    AVPageViewDrawNow(pv);
    shelltest::pump();
    GtkWidget* area = fphost::PageView::from(pv).area();
    ASFixedRect box{0, 200 * fixedOne, 200 * fixedOne, 0};
    AVDevRect dr;
    AVPageViewRectToDevice(pv, &box, &dr);
    const int w = dr.right - dr.left, h = dr.bottom - dr.top;
    const int aw = gtk_widget_get_allocated_width(area), ah = gtk_widget_get_allocated_height(area);
    if (w <= 0 || h <= 0 || aw < dr.right || ah < dr.bottom)
        return {-1, -1};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, aw, ah);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    GdkPixbuf* shot = gdk_pixbuf_get_from_surface(surface, dr.left, dr.top, w, h);
    cairo_surface_destroy(surface);
    if (!shot)
        return {-1, -1};
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> ref(static_cast<size_t>(stride) * h, 0xFF);
    ASRealMatrix m{1, 0, 0, 1, 0, 0};
    ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
    PDPageDrawContentsToMemory(AVPageViewGetPage(pv), CosNewNull(), ASAtomFromString("DeviceRGB"),
                               0, 0, 8, nullptr, 4, nullptr, &m, &dest, &dest,
                               reinterpret_cast<char*>(ref.data()),
                               static_cast<ASInt32>(ref.size()), nullptr);
    const int ps = gdk_pixbuf_get_rowstride(shot), nc = gdk_pixbuf_get_n_channels(shot);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* p = px + y * ps + x * nc;
            for (int c = 0; c < 3; ++c)
                out.differing +=
                    std::abs(p[c] - ref[static_cast<size_t>(y) * stride + x * 3 + c]) > 2;
            out.red += p[0] > 200 && p[1] < 50 && p[2] < 50;
        }
    g_object_unref(shot);
    return out;
}

void report(std::ostream& out, const char* step, const ViewCheck& c) {
    out << step << ".differing=" << c.differing << "\n" << step << ".red=" << c.red << "\n";
}

} // namespace

TEST(PageEditHistoryView, TheViewShowsEachUndoneAndRedoneState) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string pdf = (user / "squares.pdf").string();
    std::ofstream(pdf, std::ios::binary) << twoSquares();
    auto r = shelltest::runInProcessSession(
        user.path().string(), pdf, [&](std::ostream& out, AVDoc doc) {
            out << "doc=" << (doc != nullptr) << "\n";
            if (!doc)
                return;
            AVPageView pv = AVDocGetPageView(doc);
            report(out, "start", checkView(pv));
            AnyInfo info;
            PDFTool tool(AVDocGetPDDoc(doc), FilePath(user.path().c_str()), &info, nullptr, nullptr,
                         FilePath());
            {
                PageEditHistory history(&tool, 0, 5, nullptr, 0);
                out << "model=" << (history.pageModel() != nullptr) << "\n";
                if (!history.pageModel())
                    return;
                PDFLayerList& layers = *history.pageModel()->layers();
                out << "pushed=" << history.pushState(nullptr) << "\n";
                layers.remove(layers.first->next); // the red square
                out << "stored="
                    << history.storeContents(pv, nullptr, PageEditHistory::FinishedLayers::All)
                    << "\n";
                report(out, "edit", checkView(pv));
                out << "undo=" << history.undo(pv) << "\n";
                report(out, "undo", checkView(pv));
                out << "redo=" << history.redo(pv) << "\n";
                report(out, "redo", checkView(pv));
            }
            AVDocClose(doc, true);
        });
    EXPECT_EQ(r["exit"], "0");
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["model"], "1");
    EXPECT_EQ(r["pushed"], "1");
    EXPECT_EQ(r["stored"], "1");
    EXPECT_EQ(r["undo"], "1");
    EXPECT_EQ(r["redo"], "1");
    for (const char* step : {"start", "edit", "undo", "redo"})
        EXPECT_EQ(r[std::string(step) + ".differing"], "0") << step;
    EXPECT_GT(std::stoi(r["start.red"]), 1000);
    EXPECT_EQ(r["edit.red"], "0");
    EXPECT_GT(std::stoi(r["undo.red"]), 1000);
    EXPECT_EQ(r["redo.red"], "0");
}
