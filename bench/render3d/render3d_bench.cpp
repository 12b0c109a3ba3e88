// The varnish 3D viewer over an A4 page of two process fields and two spot inks, shown in the
// host (a display and an EGL context are needed; without them the benchmarks skip):
// - frames per second of a 1000 x 800 view with 2048-pixel textures, orbiting 5 pixels a frame;
// - the same orbit through the viewer window's paint path (the model drawing into the page
//   view's device context);
// - one colour texture per ink set (a renderer with an empty cache each time);
// beside mutool draw of the same page at the texture's size. Peak memory (KiB) of the process,
// and of the peer's processes, is given as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "child_run.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "core/app_run.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "tools/varnish3d/view3d_data.h"
#include "tools/varnish3d/view3d_renderer.h"
#include "view/gev_screen_dc.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

constexpr int kViewWidth = 1000, kViewHeight = 800;

bool hostWindows() {
    static const bool ready = [] {
        if (!fphost::haveDisplay())
            return false;
        costest::bindHost();
        fphost::Views::reset(true);
        return fphost::Views::instance().hasUI();
    }();
    return ready;
}

long peakKiB(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// An A4 page: a red and a cyan field, a varnish and an embossing spot, shown in a host window;
// the model over it in a tool set folder of the run's own.
struct VarnishPage {
    VarnishPage() {
        costest::bindHost();
        CosDoc cos = doc.cos();
        CosObj page = doc.page(0);
        CosDictPutKeyString(page, "MediaBox", costest::numbers(cos, {0, 0, 595.28, 841.89}));
        CosObj spaces = costest::dict(cos);
        CosDictPutKeyString(spaces, "CS1",
                            costest::separationSpace(cos, "Gloss Varnish", {0, 0, 0, 0.3}));
        CosDictPutKeyString(spaces, "CS2", costest::separationSpace(cos, "Emboss", {0, 0.2, 0.6, 0}));
        CosObj resources = costest::dict(cos);
        CosDictPutKeyString(resources, "ColorSpace", spaces);
        CosDictPutKeyString(page, "Resources", resources);
        std::string content = "0 1 1 0 k 60 440 220 340 re f 1 0 0 0 k 315 440 220 340 re f\n"
                              "/CS1 cs 1 scn 60 60 300 360 re f /CS2 cs 1 scn 380 120 150 150 re f\n";
        for (int i = 0; i < 400; ++i)
            content += "0 0 0 1 k " + std::to_string(60 + i % 20 * 24) + " " +
                       std::to_string(20 + i / 20) + " 10 0.5 re f\n";
        CosDictPutKeyString(page, "Contents",
                            costest::stream(cos, content, costest::dict(cos)));
        file = dir.path() / "varnish.pdf";
        doc.save(file);
        toolSet = dir.path() / "toolset";
        fs::create_directories(toolSet / "config");
    }
    fptest::TempDir dir;
    costest::TestDoc doc{1};
    fs::path file, toolSet;
};

// The model over the page in a host window, closed at the end.
class Shown {
public:
    explicit Shown(VarnishPage& page) {
        view_ = AVDocOpenFromPDDoc(page.doc.pd(), nullptr);
        if (view_)
            model_ = std::make_unique<View3DData>(view_, FilePath(page.dir.path().c_str()),
                                                  FilePath(page.toolSet.c_str()));
    }
    ~Shown() {
        model_.reset();
        if (view_)
            AVDocClose(view_, true);
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    View3DData* model() const { return model_.get(); }

private:
    AVDoc view_ = nullptr;
    std::unique_ptr<View3DData> model_;
};

std::vector<int32_t> printingIds(const View3DData& m) {
    std::vector<int32_t> ids;
    for (int i = 0; i < m.GetInkCount(); ++i)
        if (m.GetInk(i)->getPurpose() == kKindPrinting)
            ids.push_back(m.GetInk(i)->getOrderKey());
    return ids;
}

class Counter final : public Folioprep3D::IRenderFrameTarget {
public:
    void PresentFrame(const uint8_t*, int32_t, int32_t, int32_t, int32_t) override { ++frames; }
    long frames = 0;
};

bool ready(benchmark::State& state) {
    if (!hostWindows()) {
        state.SkipWithError("no display");
        return false;
    }
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::MadeIfNone);
    if (manager->MaxTextureEdge() <= 0) {
        state.SkipWithError("no EGL rendering context");
        return false;
    }
    return true;
}

void BM_Varnish3DOrbitFrames(benchmark::State& state) {
    if (!ready(state))
        return;
    VarnishPage page;
    Shown shown(page);
    View3DData* m = shown.model();
    if (!m) {
        state.SkipWithError("the document did not open");
        return;
    }
    m->SetInkKind(m->GetInkTable()->indexOf("Emboss"), kKindEmbossing, 0);
    View3DRenderer textures(*m);
    Folioprep3D::IScene* scene = m->Scene();
    m->BuildLayers();
    scene->SetLayers(m->Layers(), &textures);
    Folioprep3D::IView* view = scene->CreateView();
    view->Init(kViewWidth, kViewHeight, View3DData::GetViewPixelFormat(1), 4);
    Counter target;
    view->Render(&target); // the textures are fetched with the first frame
    View3DPointer p{kViewWidth / 2, kViewHeight / 2, kViewWidth, kViewHeight};
    Folioprep3D::INavigation* orbit = view->BeginNavigation(Folioprep3D::kNavigateOrbit, &p);
    for (auto _ : state) {
        p.x = (p.x + 5) % kViewWidth;
        orbit->Move(Folioprep3D::kNavigateOrbit, &p);
        view->Render(&target);
    }
    view->EndNavigation(orbit);
    scene->ReleaseView(view);
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["texture_px"] = textures.TextureWidth();
    state.counters["peak_KiB"] = static_cast<double>(peakKiB(RUSAGE_SELF));
}
BENCHMARK(BM_Varnish3DOrbitFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The viewer window's paint path over the same orbit: the model draws into the 1000 x 800
// device context of a page view (read-back, PresentFrame and the view's bitmap), as
// VarnView::DrawContent does, after each move of the camera by the mouse handler's calls.
void BM_Varnish3DViewerPaintPath(benchmark::State& state) {
    if (!ready(state))
        return;
    VarnishPage page;
    Shown shown(page);
    View3DData* m = shown.model();
    if (!m) {
        state.SkipWithError("the document did not open");
        return;
    }
    m->SetInkKind(m->GetInkTable()->indexOf("Emboss"), kKindEmbossing, 0);
    m->ApplyLayers();
    GEVScreenDC dc;
    dc.ResizeBuffers(kViewWidth, kViewHeight);
    dc.SetClientRect(0, 0, kViewWidth, kViewHeight);
    dc.SelectLayer(2);
    m->Draw(dc); // the textures are fetched with the first frame
    int x = kViewWidth / 2;
    m->BeginNavigation(x, kViewHeight / 2, 0, 0);
    for (auto _ : state) {
        x = (x + 5) % kViewWidth;
        m->MoveNavigation(x, kViewHeight / 2, 0, 0);
        dc.SelectLayer(2);
        m->Draw(dc);
    }
    m->EndNavigation(x, kViewHeight / 2, 0, 0);
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_KiB"] = static_cast<double>(peakKiB(RUSAGE_SELF));
}
BENCHMARK(BM_Varnish3DViewerPaintPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Varnish3DTexturePerInkSet(benchmark::State& state) {
    if (!ready(state))
        return;
    VarnishPage page;
    Shown shown(page);
    View3DData* m = shown.model();
    if (!m) {
        state.SkipWithError("the document did not open");
        return;
    }
    const std::vector<int32_t> ids = printingIds(*m);
    int width = 0;
    for (auto _ : state) {
        View3DRenderer renderer(*m);
        View3DTexture t;
        if (renderer.GetColorTexture(ids, 0, &t) != 2) {
            state.SkipWithError("the texture was not drawn");
            return;
        }
        width = static_cast<int>(t.width);
    }
    state.counters["texture_px"] = width;
    state.counters["peak_KiB"] = static_cast<double>(peakKiB(RUSAGE_SELF));
}
BENCHMARK(BM_Varnish3DTexturePerInkSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: mutool drawing the same page at the texture's size (1440 x 2037).
void BM_MutoolDrawSamePage(benchmark::State& state) {
    VarnishPage page;
    const std::string out = (page.dir.path() / "page.ppm").string();
    long peak = 0;
    for (auto _ : state) {
        const fpbench::ChildRun r =
            fpbench::runMeasured({"mutool", "draw", "-q", "-w", "1440", "-h", "2037", "-c", "rgb",
                                  "-o", out, page.file.string(), "1"});
        if (r.exitCode != 0) {
            state.SkipWithError("mutool draw failed");
            return;
        }
        peak = std::max(peak, r.usage.ru_maxrss);
    }
    state.counters["peak_KiB"] = static_cast<double>(peak);
}
BENCHMARK(BM_MutoolDrawSamePage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
