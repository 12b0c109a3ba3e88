// The view framework's drawing and the polygon editor kernel.
//
// Drawing (needs a display, as the toolkit does): a full repaint of a 1920 x 1080 view showing
// 10,000 rectangles, and one frame of dragging 100 of them (the content layer copied to the
// overlay, the dragged objects drawn moved), beside plain Cairo filling and stroking the same
// rectangles into an image of the same size.
//
// Kernel: hit tests, vertex inserts and undo steps on closed outlines of 5,000 and 50,000
// points such as tracing yields (a wobbly circle, one vertex per point).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "view/cpe_dc.h"
#include "view/cpe_kernel.h"
#include "view/gev_go_list.h"
#include "view/gev_screen_dc.h"
#include "view/gev_shapes.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kObjects = 10000, kDragged = 100;

struct Box {
    double x, y, w, h; // inches (the view's page unit at zoom 1: 72 pixels each)
};

std::vector<Box> boxes() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, kWidth / 72.0 - 0.5), y(0, kHeight / 72.0 - 0.5);
    std::uniform_real_distribution<double> size(0.05, 0.5);
    std::vector<Box> out;
    for (int i = 0; i < kObjects; ++i)
        out.push_back({x(rng), y(rng), size(rng), size(rng)});
    return out;
}

bool g_toolkit = false;

struct View {
    GEVScreenDC dc;
    GEVGoList list;
    std::vector<GEVGraficObject*> dragged;
    View() {
        dc.ResizeBuffers(kWidth, kHeight);
        dc.SetBackground({255, 255, 255, 255});
        const GEVFillStyle fill{1, {40, 90, 200, 255}};
        const GEVLineStyle line{1, 1, {0, 0, 0, 255}};
        int i = 0;
        for (const Box& b : boxes()) {
            auto* o = new GORect(dc, fill, line, GEVRect{b.x, b.y, b.w, b.h}, 0);
            list.AddGraficObject(o, true);
            if (i++ < kDragged)
                dragged.push_back(o);
        }
    }
};

const GEVRect kAll{0, 0, kWidth / 72.0, kHeight / 72.0};

bool haveToolkit(benchmark::State& state) {
    if (!g_toolkit)
        state.SkipWithError("no display");
    return g_toolkit;
}

void BM_ViewFullRepaint(benchmark::State& state) {
    if (!haveToolkit(state))
        return;
    View v;
    for (auto _ : state) {
        v.dc.SelectLayer(2);
        v.list.Draw(v.dc, kAll);
        v.dc.CopyContentToOverlay();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ViewFullRepaint)->Unit(benchmark::kMillisecond);

void BM_ViewDragFrame(benchmark::State& state) {
    if (!haveToolkit(state))
        return;
    View v;
    v.dc.SelectLayer(2);
    v.list.Draw(v.dc, kAll);
    GEVMatrix move;
    for (auto _ : state) {
        move.e += 0.01;
        v.dc.CopyContentToOverlay();
        v.dc.SelectLayer(1);
        for (GEVGraficObject* o : v.dragged)
            o->DrawPivotTransformed(v.dc, kAll, move);
    }
}
BENCHMARK(BM_ViewDragFrame)->Unit(benchmark::kMillisecond);

void BM_CairoSameRectangles(benchmark::State& state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    const std::vector<Box> all = boxes();
    for (auto _ : state) {
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        for (const Box& b : all) {
            cairo_rectangle(cr, b.x * 72, b.y * 72, b.w * 72, b.h * 72);
            cairo_set_source_rgb(cr, 40 / 255.0, 90 / 255.0, 200 / 255.0);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(s);
    }
    cairo_surface_destroy(s);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CairoSameRectangles)->Unit(benchmark::kMillisecond);

// ---- Kernel ----

struct Identity : cPE_CoordTrans {
    void DeviceToModel(const tGT_Point& d, tGT_Point& m) override { m = d; }
    void ModelToDevice(const tGT_Point& m, tGT_Point& d) override { d = m; }
};

// A closed outline of n vertices around a circle of radius 100,000 with a seeded wobble.
std::vector<tPE_Point> outline(int n) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> wobble(-40, 40);
    std::vector<tPE_Point> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts[size_t(i)].x = 100000 * std::cos(a) + wobble(rng);
        pts[size_t(i)].y = 100000 * std::sin(a) + wobble(rng);
    }
    return pts;
}

struct Editor {
    Identity conv;
    cPE_Kernel kernel{&conv, 10};
    explicit Editor(int n) {
        const std::vector<tPE_Point> pts = outline(n);
        kernel.AddPolygon(n, pts.data(), true);
        kernel.tolerance = 5;
    }
};

void BM_KernelHitTest(benchmark::State& state) {
    Editor e(int(state.range(0)));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (auto _ : state) {
        const double a = angle(rng);
        const tGT_Point p{100000 * std::cos(a), 100000 * std::sin(a)};
        benchmark::DoNotOptimize(e.kernel.NearestPoint(p));
        benchmark::DoNotOptimize(e.kernel.NearestEdge(p));
    }
}
BENCHMARK(BM_KernelHitTest)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_KernelInsertVertex(benchmark::State& state) {
    Editor e(int(state.range(0)));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (auto _ : state) {
        const double a = angle(rng);
        benchmark::DoNotOptimize(
            e.kernel.InsertVertexAt({100000 * std::cos(a), 100000 * std::sin(a)}));
    }
}
BENCHMARK(BM_KernelInsertVertex)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_KernelUndoStep(benchmark::State& state) {
    Editor e(int(state.range(0)));
    e.kernel.SelectPolygon(e.kernel.Polygons()[0]);
    for (auto _ : state) {
        state.PauseTiming();
        e.kernel.SaveUndo(2);
        e.kernel.MoveSelectionBy(1, 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(e.kernel.Undo());
    }
}
BENCHMARK(BM_KernelUndoStep)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        wxApp::SetInstance(new BenchApp());
        int wxArgc = 1;
        char name[] = "view_bench";
        char* wxArgv[] = {name, nullptr};
        g_toolkit = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_toolkit) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return 0;
}
