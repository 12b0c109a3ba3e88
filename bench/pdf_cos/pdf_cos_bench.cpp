// Resource sets over a generated 1,000-page document, sampled- and calculator-function
// evaluation, calculator-function construction, and spot-to-process and channel removal of a
// generated DeviceN image (side x side, Magenta and a spot; peak memory as a counter).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "child_run.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_func4.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/image_pages.h"
#include "support/test_support.h"

namespace {

constexpr int kPages = 1000;
constexpr int kSharedByAll = 10;

// kPages pages; `resources` indirect ExtGState dictionaries: kSharedByAll listed on every page,
// the rest spread over the pages, each listed by two neighbouring pages.
std::unique_ptr<costest::TestDoc> makeDocument(int resources) {
    auto d = std::make_unique<costest::TestDoc>(kPages);
    CosDoc c = d->cos();
    std::vector<CosObj> pool(resources);
    for (int i = 0; i < resources; ++i) {
        pool[i] = CosNewDict(c, true, 1);
        CosDictPutKeyString(pool[i], "CA", CosNewDouble(c, false, (i % 100) / 100.0));
    }
    // Resource r (past the shared ones) belongs to page (r - shared) mod kPages and is also
    // listed by the page after it.
    std::vector<std::vector<int>> byPage(kPages);
    for (int r = kSharedByAll; r < resources; ++r) {
        const int p = (r - kSharedByAll) % kPages;
        byPage[p].push_back(r);
        byPage[(p + 1) % kPages].push_back(r);
    }
    for (int p = 0; p < kPages; ++p) {
        CosObj res = CosNewDict(c, false, 1);
        CosObj gs = CosNewDict(c, false, static_cast<int>(byPage[p].size()) + kSharedByAll);
        for (int i = 0; i < kSharedByAll; ++i)
            CosDictPutKeyString(gs, ("S" + std::to_string(i)).c_str(), pool[i]);
        for (int r : byPage[p])
            CosDictPutKeyString(gs, ("G" + std::to_string(r)).c_str(), pool[r]);
        CosDictPutKeyString(res, "ExtGState", gs);
        CosDictPutKeyString(d->page(p), "Resources", res);
    }
    return d;
}

void BM_ResourceSetOverDocument(benchmark::State& state) {
    const int resources = static_cast<int>(state.range(0));
    auto doc = makeDocument(resources);
    std::vector<PDPage> pages(kPages);
    for (int p = 0; p < kPages; ++p)
        pages[p] = PDDocAcquirePage(doc->pd(), p);
    int items = 0;
    for (auto _ : state) {
        PDFObjSet set(ASAtomFromString("ExtGState"), 20);
        for (PDPage page : pages)
            set.readPage(page, {.recordUse = true});
        items = set.count();
        benchmark::DoNotOptimize(items);
    }
    for (PDPage page : pages)
        PDPageRelease(page);
    state.counters["items"] = items;
    state.counters["per_resource"] = benchmark::Counter(
        static_cast<double>(resources),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResourceSetOverDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A million evaluations of `f` over its m inputs per iteration, timed per sample.
void evaluateSamples(benchmark::State& state, PDFFunc0& f, int m) {
    constexpr int kSamples = 1000000;
    double in[8], out[32];
    for (auto _ : state) {
        for (int s = 0; s < kSamples; ++s) {
            for (int i = 0; i < m; ++i)
                in[i] = ((s * (i + 7)) % 1000) / 999.0;
            f.evaluate(in, out);
        }
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["per_sample"] = benchmark::Counter(
        kSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SampledFunctionEvaluation(benchmark::State& state) {
    costest::TestDoc doc;
    const int m = static_cast<int>(state.range(0));
    const int g = m == 1 ? 256 : 16;
    std::vector<ASInt16> size(m, static_cast<ASInt16>(g));
    long points = 1;
    for (int i = 0; i < m; ++i)
        points *= g;
    std::vector<ASUns8> samples(points * 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<ASUns8>((i * 2654435761u) >> 24);
    PDFFunc0 f(doc.cos(), nullptr, nullptr, m, 4, nullptr, nullptr, size.data(), 1, samples.data(),
               points);
    evaluateSamples(state, f, m);
}
BENCHMARK(BM_SampledFunctionEvaluation)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The same tables with 16-bit samples, read from their stream as a file's tables are.
void BM_SampledFunctionEvaluation16(benchmark::State& state) {
    costest::TestDoc doc;
    CosDoc c = doc.cos();
    const int m = static_cast<int>(state.range(0));
    const int g = m == 1 ? 256 : 16;
    long points = 1;
    for (int i = 0; i < m; ++i)
        points *= g;
    std::string data(static_cast<size_t>(points) * 4 * 2, '\0');
    for (size_t i = 0; i < data.size() / 2; ++i) {
        const unsigned v = static_cast<unsigned>((i * 2654435761u) >> 16);
        data[2 * i] = static_cast<char>(v >> 8);
        data[2 * i + 1] = static_cast<char>(v);
    }
    std::vector<double> domain;
    for (int i = 0; i < m; ++i)
        domain.insert(domain.end(), {0, 1});
    const std::vector<ASInt16> size(m, static_cast<ASInt16>(g));
    CosObj d = CosNewDict(c, false, 6);
    CosDictPutKeyString(d, "FunctionType", costest::integer(c, 0));
    CosDictPutKeyString(d, "Domain",
                        pdfNewNumberArray(c, 2 * m, domain.data(), CosStorage::Direct));
    CosDictPutKeyString(d, "Range", costest::numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    CosDictPutKeyString(d, "Size", pdfNewIntArray(c, m, size.data(), CosStorage::Direct));
    CosDictPutKeyString(d, "BitsPerSample", costest::integer(c, 16));
    PDFFunc0 f(costest::stream(c, data, d));
    if (!f.isValid()) {
        state.SkipWithError("table not read");
        return;
    }
    evaluateSamples(state, f, m);
}
BENCHMARK(BM_SampledFunctionEvaluation16)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Tint transforms as Ghostscript writes them: a Separation and a two-ink DeviceN to CMYK, and a
// program with a conditional. Every sample is a new point, so the last-value memory never answers.
void BM_CalculatorEvaluation(benchmark::State& state) {
    static const char* const programs[] = {
        "{dup 0.1 mul exch dup 0.3 mul exch dup 0.9 mul exch 0.05 mul }",
        "{2 copy 0.5 mul add 2 index 0.2 mul 2 index 0.6 mul 4 index 4 index mul 6 4 roll pop pop "
        "}",
        "{dup 0.5 gt {1 exch sub }{2 mul } ifelse dup 0.7 mul exch dup sqrt exch 0.25 mul 0 4 1 "
        "roll }",
    };
    const int which = static_cast<int>(state.range(0));
    const int m = which == 1 ? 2 : 1;
    costest::TestDoc doc;
    CosDoc c = doc.cos();
    CosObj attrs = CosNewDict(c, false, 4);
    CosDictPutKeyString(attrs, "FunctionType", CosNewInteger(c, false, 4));
    CosObj domain = CosNewArray(c, false, 2 * m);
    for (int i = 0; i < 2 * m; ++i)
        CosArrayPut(domain, i, CosNewInteger(c, false, i % 2));
    CosObj range = CosNewArray(c, false, 8);
    for (int i = 0; i < 8; ++i)
        CosArrayPut(range, i, CosNewInteger(c, false, i % 2));
    CosDictPutKeyString(attrs, "Domain", domain);
    CosDictPutKeyString(attrs, "Range", range);
    const std::string program = programs[which];
    PDFFunc4 f(costest::stream(c, program, attrs));
    constexpr int kSamples = 1000000;
    double in[2], out[32];
    for (auto _ : state) {
        for (int s = 0; s < kSamples; ++s) {
            in[0] = (s % 1000) / 999.0;
            in[1] = ((s * 7) % 1000) / 999.0;
            f.evaluate(in, out);
        }
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["per_sample"] = benchmark::Counter(
        kSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalculatorEvaluation)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Building a calculator function: reading the program, compiling it and the run at zero. The
// argument is the program size in bytes, a conditional tint transform repeated to reach it.
void BM_CalculatorConstruction(benchmark::State& state) {
    costest::TestDoc doc;
    CosDoc c = doc.cos();
    CosObj attrs = CosNewDict(c, false, 4);
    CosDictPutKeyString(attrs, "FunctionType", CosNewInteger(c, false, 4));
    CosObj domain = CosNewArray(c, false, 2);
    CosArrayPut(domain, 0, CosNewInteger(c, false, 0));
    CosArrayPut(domain, 1, CosNewInteger(c, false, 1));
    CosObj range = CosNewArray(c, false, 2);
    CosArrayPut(range, 0, CosNewInteger(c, false, 0));
    CosArrayPut(range, 1, CosNewInteger(c, false, 1));
    CosDictPutKeyString(attrs, "Domain", domain);
    CosDictPutKeyString(attrs, "Range", range);
    std::string program = "{ ";
    do
        program += "dup 0.5 gt { 1 exch sub } { 2 mul } ifelse ";
    while (program.size() < static_cast<size_t>(state.range(0)));
    program += "}";
    CosObj obj = costest::stream(c, program, attrs);
    for (auto _ : state) {
        PDFFunc4 f(obj);
        benchmark::DoNotOptimize(f.validFlag());
    }
}
BENCHMARK(BM_CalculatorConstruction)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A side x side 8-bit DeviceN image of Magenta and Black (or Spot1 and Black), rows generated
// into a Flate stream by the host.
CosObj deviceNImage(CosDoc c, int side, bool spot) {
    const ASAtom names[2] = {ASAtomFromString(spot ? "Spot1" : "Magenta"),
                             ASAtomFromString("Black")};
    const double cc[2] = {0.2, 0}, m[2] = {spot ? 0.7 : 1, 0}, y[2] = {0.1, 0}, k[2] = {0, 1};
    PDFCSpace space;
    space.makeDeviceN(c, ASAtomNull, 2, names, cc, m, y, k);
    std::vector<char> data(static_cast<size_t>(side) * side * 2);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 4099) & 0xff);
    CosObj d = CosNewDict(c, false, 8);
    auto nameObj = [c](const char* t) { return CosNewName(c, false, ASAtomFromString(t)); };
    CosDictPutKeyString(d, "Type", nameObj("XObject"));
    CosDictPutKeyString(d, "Subtype", nameObj("Image"));
    CosDictPutKeyString(d, "Width", CosNewInteger(c, false, side));
    CosDictPutKeyString(d, "Height", CosNewInteger(c, false, side));
    CosDictPutKeyString(d, "BitsPerComponent", CosNewInteger(c, false, 8));
    CosDictPutKeyString(d, "ColorSpace", space.object());
    CosDictPutKeyString(d, "Filter", nameObj("FlateDecode"));
    ASStm mem = ASMemStmRdOpen(data.data(), data.size());
    CosObj s =
        CosNewStream(c, true, mem, 0, true, d, CosNewNull(), static_cast<ASInt64>(data.size()));
    ASStmClose(mem);
    return s;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_ImageSpotToProcess(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    costest::TestDoc doc;
    CosObj image = deviceNImage(doc.cos(), side, false);
    for (auto _ : state) {
        PDFXImage img(ASAtomNull, image, nullptr);
        if (!img.convertToProcess(nullptr, PDFCSpace::BlackOnly::Kept))
            state.SkipWithError("conversion failed");
    }
    state.SetItemsProcessed(state.iterations() * side * static_cast<int64_t>(side));
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_ImageRemoveChannel(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    costest::TestDoc doc;
    CosObj image = deviceNImage(doc.cos(), side, true);
    const ASInt16 drop[2] = {1, 0};
    for (auto _ : state) {
        // A fresh copy each round: the first result would otherwise be reused from KRVS_Ext.
        state.PauseTiming();
        CosObj copy = pdfCloneObject(doc.cos(), image);
        state.ResumeTiming();
        PDFXImage img(ASAtomNull, copy, nullptr);
        if (!img.removeChannels(drop, "/tmp"))
            state.SkipWithError("removal failed");
    }
    state.SetItemsProcessed(state.iterations() * side * static_cast<int64_t>(side));
    state.counters["peak_MB"] = peakMegabytes();
}

// Beside the spot-to-process conversion: Ghostscript converting the same image, placed on a
// page of its size and saved, to CMYK (pdfwrite, ColorConversionStrategy CMYK, DeviceN not
// preserved). Ghostscript reads and writes the whole file; the times are wall times (the work
// is the child's) and the peak is that of the Ghostscript process.
void BM_GhostscriptToCMYK(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    if (!fptest::haveProgram("gs")) {
        state.SkipWithError("needs gs");
        return;
    }
    fptest::TempDir dir;
    const auto in = dir / "devicen.pdf", out = dir / "cmyk.pdf";
    {
        costest::TestDoc doc;
        costest::placeImage(doc.cos(), doc.page(0), deviceNImage(doc.cos(), side, false));
        doc.save(in);
    }
    double peak = 0;
    for (auto _ : state) {
        const fpbench::ChildRun r = fpbench::runMeasured(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
             "-sColorConversionStrategy=CMYK", "-sProcessColorModel=DeviceCMYK",
             // DeviceN spaces of process colorants are otherwise kept as they are.
             "-dPreserveDeviceN=false", "-dPreserveSeparation=false",
             "-sOutputFile=" + out.string(), in.string()});
        if (r.exitCode != 0) {
            state.SkipWithError("gs failed");
            break;
        }
        peak = std::max(peak, fpbench::peakMiB(r.usage));
    }
    state.SetItemsProcessed(state.iterations() * side * static_cast<int64_t>(side));
    state.counters["gs_peak_MB"] = peak;
}

} // namespace

// 20,000 x 20,000 is the size of a large poster plate: run it alone (--benchmark_filter=/20000).
BENCHMARK(BM_ImageSpotToProcess)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostscriptToCMYK)
    ->Arg(2000)
    ->Arg(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageRemoveChannel)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
