// The window roads that rename an ink page by page over a long document, run headless as the
// coating and page-geometry panels run them: removing the coating from every page, making a
// coating of a spot from that spot itself ("Gold" coated from "Gold"), and taking a proof colour
// off every page. 250, 1,000, 4,000 and 10,000 pages, each with resources of its own, a Gold fill
// and a form of its own in Gold, so that the time per page shows whether a run grows with the
// pages or with their square. Beside `mutool clean` of the same file in the same run (its
// processor time by wait4); the road's own is the process's processor time over the call, the
// document opened before it. Reported: cpu_s and per_page_ms of the road, mutool_s and ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "child_run.h"
#include "coating/varnish_handler.h"
#include "color/s_color.h"
#include "fuzz/support/small_pdf.h"
#include "pages_road.h"
#include "pages_road.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/trfm_tool.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string ref(int n) {
    return std::to_string(n) + " 0 R";
}

// n pages in a tree of ten kids a node, each with resources of its own naming the shared Gold
// space, a CMYK and a Gold fill and a form of its own that paints in Gold.
void writePages(const fs::path& file, int n) {
    std::vector<std::string> objects(2); // the catalog and the root, written last
    auto add = [&](const std::string& text) {
        objects.push_back(text);
        return int(objects.size());
    };
    auto stream = [&](const std::string& entries, const std::string& data) {
        return add("<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                   data + "\nendstream");
    };
    const int gold = add("[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 "
                         "[0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>]");
    std::vector<int> pages;
    for (int i = 0; i < n; ++i) {
        const int form = stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << "
                                "/ColorSpace << /CS0 " +
                                    ref(gold) + " >> >>",
                                "/CS0 cs 0.5 scn 0 0 100 " + std::to_string(20 + i % 50) + " re f");
        const int res = add("<< /ColorSpace << /CS0 " + ref(gold) + " >> /XObject << /Fm0 " +
                            ref(form) + " >> >>");
        const int contents = stream("", "0 1 0 0 k 50 50 200 100 re f /CS0 cs 1 scn 100 300 150 "
                                        "150 re f q 1 0 0 1 300 400 cm /Fm0 Do Q");
        pages.push_back(add("<< /Type /Page /Parent PARENT /MediaBox [0 0 595 842] /Resources " +
                            ref(res) + " /Contents " + ref(contents) + " >>"));
    }
    std::vector<int> level = pages;
    std::map<int, int> parentOf, countOf;
    while (level.size() > 10) {
        std::vector<int> up;
        for (size_t j = 0; j < level.size(); j += 10) {
            const size_t end = std::min(level.size(), j + 10);
            std::string kids;
            int count = 0;
            for (size_t k = j; k < end; ++k) {
                kids += ref(level[k]) + " ";
                count += countOf.count(level[k]) ? countOf[level[k]] : 1;
            }
            const int node = add("<< /Type /Pages /Parent PARENT /Kids [" + kids + "] /Count " +
                                 std::to_string(count) + " >>");
            countOf[node] = count;
            for (size_t k = j; k < end; ++k)
                parentOf[level[k]] = node;
            up.push_back(node);
        }
        level = up;
    }
    std::string kids;
    for (int k : level) {
        kids += ref(k) + " ";
        parentOf[k] = 2;
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    for (const auto& [child, parent] : parentOf) {
        std::string& text = objects[size_t(child - 1)];
        text.replace(text.find("PARENT"), 6, ref(parent));
    }
    fptest::writeFile(file, fuzzfiles::pdfFile(objects));
}

std::unique_ptr<SColor> varnishInk() {
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    return std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1);
}

std::unique_ptr<SColor> goldInk() {
    const double cmyk[4] = {0, 0.2, 0.8, 0.1};
    return std::make_unique<SColor>("Gold", kColorNormal, 4, cmyk, -1);
}

struct Files {
    fptest::TempDir dir;
    std::map<int, fs::path> plain, coated;

    const fs::path& document(int n) {
        auto it = plain.find(n);
        if (it != plain.end())
            return it->second;
        const fs::path file = dir / ("pages" + std::to_string(n) + ".pdf");
        writePages(file, n);
        return plain[n] = file;
    }
    // The document with a coating on every page, as the coating panel's Apply leaves it.
    const fs::path& coatedDocument(int n) {
        auto it = coated.find(n);
        if (it != coated.end())
            return it->second;
        costest::bindHost();
        doctest::ToolOnFile doc(document(n));
        auto ink = varnishInk();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        VarnishHandler::CoatingParams p;
        p.ink = ink.get();
        p.kinds = 1 | 4 | 32;
        h->createCoatingRange(PageRange(n, 0), p, nullptr, nullptr,
                              VarnishHandler::Existing::Removed, nullptr);
        const fs::path file = dir / ("coated" + std::to_string(n) + ".pdf");
        doctest::saveCopy(*doc.tool, file);
        return coated[n] = file;
    }
};

Files& files() {
    static Files* f = new Files();
    return *f;
}

enum class Road { RemoveCoating, CoatFromItself, RemoveProofColour };

void runRoad(benchmark::State& state, Road road) {
    const int n = int(state.range(0));
    costest::bindHost();
    const fs::path& input =
        road == Road::RemoveCoating ? files().coatedDocument(n) : files().document(n);
    const fs::path cleaned = files().dir / ("mutool-" + input.filename().string());
    std::vector<double> ours, peers;
    for (auto _ : state) {
        state.PauseTiming();
        doctest::ToolOnFile doc(input);
        PDFTool& tool = *doc.tool;
        const double start = fpbench::processCpuSeconds();
        int32_t done = 0;
        if (road == Road::RemoveCoating) {
            auto ink = varnishInk();
            ObjRef<VarnishHandler> h =
                ObjRef<VarnishHandler>::adopt(new VarnishHandler(&tool, 0, nullptr));
            done = h->removeCoatingRange(PageRange(n, 0), ink.get(), nullptr, nullptr, nullptr);
        } else if (road == Road::CoatFromItself) {
            auto ink = goldInk();
            ObjRef<VarnishHandler> h =
                ObjRef<VarnishHandler>::adopt(new VarnishHandler(&tool, 0, nullptr));
            done =
                h->createCoatingFromInkRange(PageRange(n, 0), ink.get(), "CropBox", "Gold", nullptr,
                                             nullptr, VarnishHandler::InkTints::Copied, nullptr);
        } else {
            TrfmTool trfm;
            done = trfm.removeProofColour(&tool, PageRange(n, 0), "Gold");
        }
        ours.push_back(fpbench::processCpuSeconds() - start);
        rusage u{};
        fpbench::runChild({"mutool", "clean", input.string(), cleaned.string()}, &u);
        peers.push_back(fpbench::cpuSeconds(u));
        state.ResumeTiming();
        if (done <= 0 || doc.info.hasErrors()) {
            std::string said;
            for (int i = 0; i < doc.info.count(); ++i) {
                int severity = 0;
                uint16_t code = 0;
                const char* text = doc.info.getMessage(i, &severity, &code);
                said += " " + std::to_string(code) + (text ? std::string(":") + text : "");
            }
            state.SkipWithError(("the road did nothing or reported an error:" + said).c_str());
            break;
        }
    }
    fpbench::reportPagesRoad(state, ours, peers, n);
}

void BM_RemoveCoating(benchmark::State& state) {
    runRoad(state, Road::RemoveCoating);
}
void BM_CoatFromItself(benchmark::State& state) {
    runRoad(state, Road::CoatFromItself);
}
void BM_RemoveProofColour(benchmark::State& state) {
    runRoad(state, Road::RemoveProofColour);
}

} // namespace

// The sizes of every road.
void pageCounts(benchmark::internal::Benchmark* b) {
    for (int n : {250, 1000, 4000, 10000})
        b->Arg(n);
    b->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RemoveCoating)->Apply(pageCounts);
BENCHMARK(BM_CoatFromItself)->Apply(pageCounts);
BENCHMARK(BM_RemoveProofColour)->Apply(pageCounts);

BENCHMARK_MAIN();
