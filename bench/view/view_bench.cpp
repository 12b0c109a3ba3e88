// The view framework's drawing and the polygon editor kernel.
//
// Drawing (needs a display, as the toolkit does): a full repaint of a 1920 x 1080 view showing
// 10,000 rectangles, and one frame of dragging 100 of them (the content layer copied to the
// overlay, the dragged objects drawn moved), beside plain Cairo filling and stroking the same
// rectangles into an image of the same size.
//
// Kernel: hit tests, vertex inserts and undo steps on closed outlines of 5,000 and 50,000
// points traced by potrace (as polygons) from a bitmap of a disc with 650 lobes: the traced
// outline's shape at evenly spread positions along it; without potrace, a wobbly circle.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "toolkit_bench.h"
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
            list.AddGraficObject(o, GEVGoList::Stacking::OnTop);
            if (i++ < kDragged)
                dragged.push_back(o);
        }
    }
};

const GEVRect kAll{0, 0, kWidth / 72.0, kHeight / 72.0};

void BM_ViewFullRepaint(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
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
    if (!fpbench::haveToolkit(state))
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
std::vector<tPE_Point> wobblyCircle(int n) {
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

// The longest ring of potrace's polygons (GeoJSON, corners only) of a 2,400-pixel bitmap of a
// disc whose edge has 650 lobes (about 10,000 points), 50 units to the pixel; empty without
// potrace.
std::vector<tPE_Point> tracedRing() {
    if (!fptest::haveProgram("potrace"))
        return {};
    constexpr int kSize = 2400;
    fptest::TempDir dir;
    const auto pbm = dir.path() / "lobes.pbm";
    {
        std::ofstream out(pbm, std::ios::binary);
        out << "P4\n" << kSize << " " << kSize << "\n";
        std::vector<unsigned char> row((kSize + 7) / 8);
        for (int y = 0; y < kSize; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < kSize; ++x) {
                const double dx = x - kSize / 2.0, dy = y - kSize / 2.0;
                const double r = 0.4 * kSize * (1 + 0.1 * std::sin(650 * std::atan2(dy, dx)));
                if (dx * dx + dy * dy < r * r)
                    row[size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
    }
    const std::string json =
        fptest::runProgram({"potrace", "-b", "geojson", "-a", "0", "-n", "-o", "-", pbm.string()})
            .out;
    // A ring is a run of [x, y] pairs that opens with "[[" and ends where a pair is followed
    // by "]" instead of ",".
    std::vector<tPE_Point> longest, ring;
    const char* text = json.c_str();
    for (const char* at = std::strstr(text, "[["); at; at = std::strstr(at, "[[")) {
        ring.clear();
        const char* p = at + 1;
        for (;;) {
            char* next = nullptr;
            const double x = std::strtod(p + 1, &next);
            if (*next != ',')
                break;
            const double y = std::strtod(next + 1, &next);
            ring.push_back(tPE_Point{{x * 50, y * 50}, 0});
            p = next + 1; // past the pair's "]"
            while (*p == ' ' || *p == '\n' || *p == '\r')
                ++p;
            if (*p != ',')
                break;
            ++p;
            while (*p == ' ' || *p == '\n' || *p == '\r')
                ++p;
            if (*p != '[')
                break;
        }
        if (ring.size() > longest.size())
            longest = ring;
        at = p;
    }
    if (longest.size() > 1)
        longest.pop_back(); // GeoJSON closes a ring by repeating its first point
    return longest;
}

const std::vector<tPE_Point>& traced() {
    static const std::vector<tPE_Point> ring = tracedRing();
    return ring;
}

// n vertices at evenly spread positions along the traced ring (between its points where n is
// larger than the ring); the wobbly circle when no ring is at hand.
std::vector<tPE_Point> outline(int n) {
    const std::vector<tPE_Point>& ring = traced();
    if (ring.size() < 3)
        return wobblyCircle(n);
    std::vector<tPE_Point> pts;
    pts.reserve(size_t(n));
    const double m = double(ring.size());
    for (int i = 0; i < n; ++i) {
        const double t = i * m / n;
        const size_t k = size_t(t);
        const double f = t - double(k);
        const tPE_Point& a = ring[k];
        const tPE_Point& b = ring[(k + 1) % ring.size()];
        pts.push_back(tPE_Point{{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}, 0});
    }
    return pts;
}

struct Editor {
    Identity conv;
    cPE_Kernel kernel{&conv, 10};
    std::vector<tPE_Point> pts;
    explicit Editor(int n) : pts(outline(n)) {
        kernel.AddPolygon(n, pts.data(), cPE_Polygon::Outline::Closed);
        kernel.tolerance = 5;
    }
    // A point 2 units off the middle of a random edge of the outline as it was built.
    tGT_Point nearEdge(std::mt19937& rng) const {
        const size_t i = std::uniform_int_distribution<size_t>(0, pts.size() - 1)(rng);
        const tPE_Point& a = pts[i];
        const tPE_Point& b = pts[(i + 1) % pts.size()];
        return {(a.x + b.x) / 2 + 2, (a.y + b.y) / 2};
    }
};

void BM_KernelHitTest(benchmark::State& state) {
    Editor e(int(state.range(0)));
    std::mt19937 rng(3);
    for (auto _ : state) {
        const tGT_Point p = e.nearEdge(rng);
        benchmark::DoNotOptimize(e.kernel.NearestPoint(p));
        benchmark::DoNotOptimize(e.kernel.NearestEdge(p));
    }
}
BENCHMARK(BM_KernelHitTest)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_KernelInsertVertex(benchmark::State& state) {
    Editor e(int(state.range(0)));
    std::mt19937 rng(5);
    int64_t inserted = 0;
    for (auto _ : state) {
        const bool done = e.kernel.InsertVertexAt(e.nearEdge(rng));
        inserted += done ? 1 : 0;
        benchmark::DoNotOptimize(done);
    }
    state.counters["inserted"] = double(inserted) / double(state.iterations());
    state.counters["traced"] = double(traced().size());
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

} // namespace

int main(int argc, char** argv) {
    return fpbench::runWithToolkit(argc, argv, "view_bench");
}
