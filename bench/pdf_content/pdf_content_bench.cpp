// The content interpreter alone and the page model with storeContents on generated pages:
// 500,000 path operators, 100,000 TJ strings, a form used 1,000 times and a 50 MB stream; and
// on content-heavy pages written by other producers in the set-up (Ghostscript's pdfwrite,
// cairo through pdftocairo, ReportLab). Reports MB of content per second and the peak resident
// size so far; `mutool clean -s` and `qpdf --coalesce-contents` run on the same pages saved to
// a file (wall time, and their CPU time as child_cpu_ms, comparable with ours on a busy machine).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/layers/pdf_page.h"
#include "peak_memory.h"
#include "support/test_support.h"
#include "tools/tool_bench_peak.h"

namespace {

// Writes one short open stroke per line, four operators each (m, l, l, S), so operators / 4 lines
// come out and a remainder is dropped: 500,000 gives 125,000 lines. The start point runs over a
// grid 500 wide and 700 high and then begins again. For i = 501, x and y are both 1 and the line
// is "1 1 m 11.5 4 l 3 8 l S".
std::string paths(int operators) {
    std::string s;
    // 16 bytes an operator is 64 a line. The longest line, at x = 499 and y = 699, has 34 bytes,
    // so the string does not grow while it is filled.
    s.reserve(static_cast<size_t>(operators) * 16);
    for (int i = 0; i < operators / 4; ++i) {
        const int x = i % 500, y = (i / 500) % 700;
        s += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 10) + ".5 " +
             std::to_string(y + 3) + " l " + std::to_string(x + 2) + " " + std::to_string(y + 7) +
             " l S\n";
    }
    return s;
}

std::string texts(int strings) {
    std::string s = "BT /F1 9 Tf 20 780 Td\n";
    for (int i = 0; i < strings; ++i)
        s += "[(Word) -" + std::to_string(i % 300) + " (text)] TJ" +
             (i % 40 == 39 ? " 0 -10 Td\n" : "\n");
    return s + "ET\n";
}

// Each use stands in its own q and Q, so its cm does not add to the one before: use 999 lands at
// 499 499 whatever came earlier. /Fm0 is the form makePage puts into Resources, and its content is
// stored there once however often it is drawn.
std::string forms(int uses) {
    std::string s;
    for (int i = 0; i < uses; ++i)
        s += "q 1 0 0 1 " + std::to_string(i % 500) + " " + std::to_string(i / 2) +
             " cm /Fm0 Do Q\n";
    return s;
}

// A generated page with the document it lives in. The document is owned here, the acquired page is
// not released by a destructor: whoever holds a Page calls PDPageRelease before it goes out of
// scope and takes the document with it.
struct Page {
    std::unique_ptr<costest::TestDoc> doc;
    PDPage page = nullptr;
    // Length of the content before anything is stored, the base of the MB per second.
    size_t bytes = 0;
};

// Builds a page whose Resources serve all the generators alike: paths needs none of them, texts
// needs F1, forms needs Fm0. A generator that uses another name needs it added here. The page
// comes back acquired.
Page makePage(const std::string& content) {
    Page p;
    p.doc = std::make_unique<costest::TestDoc>(1);
    CosDoc cd = p.doc->cos();
    p.page = PDDocAcquirePage(p.doc->pd(), 0);
    CosObj pageObj = PDPageGetCosObj(p.page);
    CosObj res = CosNewDict(cd, true, 2);
    CosObj font = CosNewDict(cd, true, 3);
    CosDictPutKeyString(font, "Type", costest::name(cd, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(cd, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(cd, "Helvetica"));
    CosObj fonts = CosNewDict(cd, false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(res, "Font", fonts);
    CosObj fa = CosNewDict(cd, false, 3);
    CosDictPutKeyString(fa, "Subtype", costest::name(cd, "Form"));
    CosDictPutKeyString(fa, "BBox", costest::numbers(cd, {0, 0, 20, 20}));
    CosObj xo = CosNewDict(cd, false, 1);
    // The form fills a square and strokes a diagonal, so a use of it runs more than an empty
    // stream would.
    CosDictPutKeyString(xo, "Fm0",
                        costest::stream(cd, "0 0 1 rg 0 0 10 10 re f 0 0 m 20 20 l S", fa));
    CosDictPutKeyString(res, "XObject", xo);
    CosDictPutKeyString(pageObj, "Resources", res);
    CosDictPutKeyString(pageObj, "Contents",
                        costest::stream(cd, content, CosNewDict(cd, false, 1)));
    p.bytes = content.size();
    return p;
}

// The page saved once per content, for the outside programs.
const std::filesystem::path& savedPage(const std::string& key, const std::string& content) {
    // Both statics last until the program ends, so the saved files stay for later benchmarks.
    // References to a std::map's values survive later insertions, which is why callers can keep
    // the returned path.
    static fptest::TempDir dir;
    static std::map<std::string, std::filesystem::path> files;
    // Only the key is looked up; on a hit the content is not compared. A key must therefore stand
    // for one content throughout the program: "paths" (500,000 operators) and "paths100k"
    // (400,000) may not share one.
    auto it = files.find(key);
    if (it != files.end())
        return it->second;
    Page p = makePage(content);
    const auto file = dir / (key + ".pdf");
    p.doc->save(file);
    // The page is released while p.doc is still alive; the document goes with p on return.
    PDPageRelease(p.page);
    return files.emplace(key, file).first->second;
}

// User and system time of the children that have ended and been waited for, summed since this
// process began. It only grows, so callers take a reading before and after their loop and use the
// difference. 1 s and 250,000 us give 1,250 ms.
double childrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs one outside program on a saved file, once per iteration, writing beside the input so that
// the input stays as it was. The bytes are those of the decoded content, not of the file, so the
// rates stand beside those of the interpreter and the model.
void outsideOnFile(benchmark::State& state, const std::filesystem::path& in, size_t bytes,
                   bool qpdf) {
    const std::string out = in.string() + (qpdf ? ".qpdf.pdf" : ".mutool.pdf");
    const std::vector<std::string> argv =
        qpdf ? std::vector<std::string>{"qpdf", "--coalesce-contents", in.string(), out}
             : std::vector<std::string>{"mutool", "clean", "-s", in.string(), out};
    const double cpu = childrenCpuMs();
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        // qpdf ends with 3 when it wrote its output but had warnings, so that counts as a run; for
        // mutool anything but 0 is an error.
        if (r.exitCode != 0 && !(qpdf && r.exitCode == 3))
            state.SkipWithError(r.out.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // The CPU time is a mean per iteration. The max keeps the divisor at 1 when no iteration was
    // counted.
    state.counters["child_cpu_ms"] =
        (childrenCpuMs() - cpu) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void outside(benchmark::State& state, const std::string& key, const std::string& content,
             bool qpdf) {
    // savedPage is called as an argument, so making and saving the page falls outside the timed
    // loop.
    outsideOnFile(state, savedPage(key, content), content.size(), qpdf);
}

// Times the page model on a generated page: parsing alone with store false, parsing and writing
// the content back with store true. The page is built before the loop, while the model, buffer and
// state stack are new in each iteration, so their construction is timed and nothing in them
// carries over.
void run(benchmark::State& state, const std::string& content, bool store) {
    Page p = makePage(content);
    // Fetched once, before storeContents can put something else under the key; this handle is what
    // each iteration parses and what is put back.
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(p.page), "Contents");
    for (auto _ : state) {
        PDFPage model(nullptr, 1, 0);
        model.setPage(p.page);
        if (!model.parseContents(contents))
            state.SkipWithError(model.errorText());
        if (store) {
            model.reset();
            PDFContentBuf buffer(nullptr, 6 << 20);
            PDFGStateStack output(20);
            // Storing replaces Contents; the benchmark keeps parsing the original.
            CosObj original = contents;
            model.storeContents(p.doc->cos(), p.page, buffer, output);
            CosDictPutKeyString(PDPageGetCosObj(p.page), "Contents", original);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
    PDPageRelease(p.page);
}

// The same page and loop as run, but with the bare PDFParse instead of PDFPage. The gap between
// the two at store false is the price of building the model.
void interpreterOnly(benchmark::State& state, const std::string& content) {
    Page p = makePage(content);
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(p.page), "Contents");
    for (auto _ : state) {
        PDFParse walker;
        walker.setPage(p.page);
        if (!walker.parseContents(contents))
            state.SkipWithError(walker.errorText());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
    PDPageRelease(p.page);
}

// The strings are built at the first call and kept, so the benchmarks sharing a page read the same
// bytes. The callers pass them as arguments, which puts the building before the timed loop.
const std::string& pathsPage() {
    static const std::string c = paths(500000);
    return c;
}
const std::string& textPage() {
    static const std::string c = texts(100000);
    return c;
}
// Repeats a block of 10,000 strokes until at least 52,428,800 bytes are there, overshooting by
// less than one block. The block ends after a painted path and a newline and changes no graphics
// state, so copies can be joined without a separator.
const std::string& bigPage() {
    static const std::string c = [] {
        std::string one = paths(40000);
        std::string all;
        while (all.size() < (50u << 20))
            all += one;
        return all;
    }();
    return c;
}

// ---- Other producers' pages ----

// 50,000 short strokes and 20,000 words on one page, as each producer writes them.
const char* const kProducerPs = R"(%!PS
0.4 setlinewidth
0 1 49999 { /i exch def
  i 250 mod 2.4 mul 6 add i 250 idiv 3.9 mul 6 add moveto 1.5 2 rlineto stroke } for
/Helvetica findfont 6 scalefont setfont
0 1 19999 { /i exch def
  i 50 mod 12 mul 6 add i 50 idiv 1.95 mul 4 add moveto (word) show } for
showpage
)";

// The same geometry as the PostScript above: strokes 250 to a row in 200 rows, words 50 to a row
// in 400 rows. The last stroke starts at x = 603.6, y = 782.1, inside the 612 x 792 page.
// invariant=1 keeps the time of making out of the file, so repeated runs write the same bytes.
const char* const kProducerPy = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792), invariant=1)
c.setLineWidth(0.4)
for i in range(50000):
    x, y = 6 + (i % 250) * 2.4, 6 + (i // 250) * 3.9
    c.line(x, y, x + 1.5, y + 2)
c.setFont("Helvetica", 6)
for i in range(20000):
    c.drawString(6 + (i % 50) * 12, 4 + (i // 50) * 1.95, "word")
c.showPage()
c.save()
)";

// The index is the benchmarks' argument, the label and the file's stem, and producerFile branches
// on it: 0 and 1 need Ghostscript, anything else takes the Python road. Order and branches have to
// change together.
const char* const kProducers[] = {"gs", "cairo", "reportlab"};

// The producer's file, made once; empty when the producer failed.
const std::filesystem::path& producerFile(int which) {
    // A failure is remembered too, as an empty path, so a producer that is not installed is tried
    // once and its other benchmarks skip at once.
    static fptest::TempDir dir;
    static std::map<int, std::filesystem::path> files;
    auto it = files.find(which);
    if (it != files.end())
        return it->second;
    const auto gs = dir / "gs.pdf";
    // For which = 0 this is the same path as gs, so Ghostscript's output is already the result.
    // cairo's file is made from that output, whichever of the two is asked for first.
    const auto file = dir / (std::string(kProducers[which]) + ".pdf");
    bool ok = false;
    if (which == 0 || which == 1) {
        if (!std::filesystem::exists(gs)) {
            // The stream is a temporary, closed at the end of the statement, so the script is
            // complete on disk before the program reads it.
            std::ofstream(dir / "page.ps") << kProducerPs;
            fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                "-sOutputFile=" + gs.string(), (dir / "page.ps").string()});
        }
        ok = std::filesystem::exists(gs);
        if (ok && which == 1)
            ok = fptest::runProgram({"pdftocairo", "-pdf", gs.string(), file.string()}).exitCode ==
                 0;
    } else {
        std::ofstream(dir / "page.py") << kProducerPy;
        ok = fptest::runProgram({fptest::python3(), (dir / "page.py").string(), file.string()})
                 .exitCode == 0;
    }
    return files.emplace(which, ok ? file : std::filesystem::path()).first->second;
}

// The page's content bytes (decoded, all streams of Contents).
size_t contentBytes(CosObj contents) {
    size_t n = 0;
    // Contents may be one stream or an array of them. For an array the lengths are summed without
    // the white space that separates the parts when they are read as one.
    if (CosObjGetType(contents) == CosArray) {
        for (int i = 0; i < CosArrayLength(contents); ++i)
            n += costest::streamData(CosArrayGet(contents, i)).size();
        return n;
    }
    return costest::streamData(contents).size();
}

// The content bytes of the producer's page (for the outside programs' rates).
size_t producerContentBytes(const std::filesystem::path& file) {
    costest::TestDoc doc(file);
    PDPage page = PDDocAcquirePage(doc.pd(), 0);
    const size_t n = contentBytes(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    PDPageRelease(page);
    return n;
}

// The counterpart of interpreterOnly and run for a page read from a file. The file is made, opened
// and measured before the loop, so neither the producer nor the opening is timed.
void producer(benchmark::State& state, bool store) {
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kProducers[which]);
    const auto& file = producerFile(which);
    if (file.empty()) {
        state.SkipWithError("the producer wrote no file");
        return;
    }
    costest::TestDoc doc(file);
    PDPage page = PDDocAcquirePage(doc.pd(), 0);
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    const size_t bytes = contentBytes(contents);
    for (auto _ : state) {
        if (!store) {
            PDFParse walker;
            walker.setPage(page);
            if (!walker.parseContents(contents))
                state.SkipWithError(walker.errorText());
            // Without store an iteration ends here: only the bare interpreter has run and the page
            // is untouched.
            continue;
        }
        PDFPage model(nullptr, 1, 0);
        model.setPage(page);
        if (!model.parseContents(contents))
            state.SkipWithError(model.errorText());
        {
            model.reset();
            PDFContentBuf buffer(nullptr, 6 << 20);
            PDFGStateStack output(20);
            model.storeContents(doc.cos(), page, buffer, output);
            // Puts the producer's own Contents, a stream or an array, back on the page, so the
            // next iteration stores over the same start.
            CosDictPutKeyString(PDPageGetCosObj(page), "Contents", contents);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["content_kb"] = static_cast<double>(bytes) / 1024;
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
    PDPageRelease(page);
}

void BM_Producer_Interpret(benchmark::State& s) {
    producer(s, false);
}
void BM_Producer_Store(benchmark::State& s) {
    producer(s, true);
}
void BM_Producer_MutoolClean(benchmark::State& s) {
    s.SetLabel(kProducers[s.range(0)]);
    const auto& file = producerFile(static_cast<int>(s.range(0)));
    if (file.empty())
        s.SkipWithError("the producer wrote no file");
    else
        outsideOnFile(s, file, producerContentBytes(file), false);
}
void BM_Producer_QpdfCoalesce(benchmark::State& s) {
    s.SetLabel(kProducers[s.range(0)]);
    const auto& file = producerFile(static_cast<int>(s.range(0)));
    if (file.empty())
        s.SkipWithError("the producer wrote no file");
    else
        outsideOnFile(s, file, producerContentBytes(file), true);
}

void BM_Paths_MutoolClean(benchmark::State& s) {
    outside(s, "paths", pathsPage(), false);
}
void BM_Paths_QpdfCoalesce(benchmark::State& s) {
    outside(s, "paths", pathsPage(), true);
}
void BM_TJ_MutoolClean(benchmark::State& s) {
    outside(s, "tj", textPage(), false);
}
void BM_TJ_QpdfCoalesce(benchmark::State& s) {
    outside(s, "tj", textPage(), true);
}
void BM_50MB_Store(benchmark::State& s) {
    run(s, bigPage(), true);
}
void BM_50MB_MutoolClean(benchmark::State& s) {
    outside(s, "big", bigPage(), false);
}
void BM_50MB_QpdfCoalesce(benchmark::State& s) {
    outside(s, "big", bigPage(), true);
}

// The whole round trip of a page of 100,000 stroked paths, as `mutool clean -s -z` makes it:
// the file opened, its content read into the page model and written again (Flate), the file
// saved; beside it mutool on the same file. out_kb compares the packed sizes. The paths come
// in one colour, or each in its own (a colour state for every layer).
const std::string& paths100k() {
    static const std::string c = paths(400000);
    return c;
}

// Puts an RG before each line of paths(400000). It has to precede the m, as a colour operator may
// not stand between a path's construction and its painting.
const std::string& colouredPaths100k() {
    static const std::string c = [] {
        std::string s;
        char colour[64];
        std::istringstream lines(paths(400000));
        int i = 0;
        for (std::string line; std::getline(lines, line); ++i) {
            std::snprintf(colour, sizeof colour, "%.3f %.3f %.3f RG ", (i % 97) / 96.0,
                          (i % 89) / 88.0, (i % 83) / 82.0);
            s += colour + line + "\n";
        }
        return s;
    }();
    return c;
}

// Unlike run, opening and saving are inside the loop. Each iteration reads the saved file afresh
// and writes to another name, so the replaced Contents need not be put back.
void roundTrip(benchmark::State& state, const std::string& key, const std::string& content) {
    const auto& in = savedPage(key, content);
    const auto out = in.string() + ".ours.pdf";
    // The round trip's own peak: the generated page and its saving are done before the reset.
    fpbench::resetPeakMemory();
    const double before = fpbench::peakMemoryMiB();
    for (auto _ : state) {
        costest::TestDoc doc(in);
        PDPage page = PDDocAcquirePage(doc.pd(), 0);
        PDFPage model(nullptr, 1, 0);
        model.setPage(page);
        if (!model.parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")))
            state.SkipWithError(model.errorText());
        model.reset();
        PDFContentBuf buffer(nullptr, 6 << 20);
        PDFGStateStack output(20);
        model.storeContents(doc.cos(), page, buffer, output);
        // Released before the save, and in any case before doc is destroyed at the end of the
        // iteration.
        PDPageRelease(page);
        doc.save(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
    // The size of the file the last iteration wrote; each one overwrites it.
    state.counters["out_kb"] = static_cast<double>(std::filesystem::file_size(out)) / 1024;
    state.counters["peak_MiB"] = fpbench::peakMemoryMiB();
    // The peak less the level just after the reset, which still holds the cached content strings
    // and whatever else earlier benchmarks keep.
    state.counters["grew_MiB"] = fpbench::peakMemoryMiB() - before;
}

// The peer of roundTrip on the same saved file, found by the same key. -z makes mutool compress
// its streams, without which out_kb would not compare with our Flate output.
void mutoolCleanZ(benchmark::State& state, const std::string& key, const std::string& content) {
    const auto& in = savedPage(key, content);
    const auto out = in.string() + ".mutool-z.pdf";
    const double cpu = childrenCpuMs();
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        if (fpbench::runPeerWithPeak({"mutool", "clean", "-s", "-z", in.string(), out}, peak,
                                     said) != 0)
            state.SkipWithError(said.c_str());
    }
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
    state.counters["child_cpu_ms"] =
        (childrenCpuMs() - cpu) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["out_kb"] = static_cast<double>(std::filesystem::file_size(out)) / 1024;
}

void BM_Paths100k_RoundTrip(benchmark::State& state) {
    roundTrip(state, "paths100k", paths100k());
}
void BM_Paths100k_MutoolCleanZ(benchmark::State& state) {
    mutoolCleanZ(state, "paths100k", paths100k());
}
void BM_Paths100kColours_RoundTrip(benchmark::State& state) {
    roundTrip(state, "colouredpaths100k", colouredPaths100k());
}
void BM_Paths100kColours_MutoolCleanZ(benchmark::State& state) {
    mutoolCleanZ(state, "colouredpaths100k", colouredPaths100k());
}

void BM_Paths_Interpret(benchmark::State& s) {
    interpreterOnly(s, pathsPage());
}
void BM_Paths_Model(benchmark::State& s) {
    run(s, pathsPage(), false);
}
void BM_Paths_Store(benchmark::State& s) {
    run(s, pathsPage(), true);
}
void BM_TJ_Interpret(benchmark::State& s) {
    interpreterOnly(s, textPage());
}
void BM_TJ_Store(benchmark::State& s) {
    run(s, textPage(), true);
}
void BM_Form1000_Store(benchmark::State& s) {
    static const std::string c = forms(1000);
    run(s, c, true);
}
void BM_50MB_Interpret(benchmark::State& s) {
    interpreterOnly(s, bigPage());
}

// Wall time for both sides of the round trip: mutool works in a child, whose time is missing from
// this process's CPU time.
BENCHMARK(BM_Paths100k_RoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Paths100k_MutoolCleanZ)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Paths100kColours_RoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_Paths100kColours_MutoolCleanZ)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// These run in this process and give no count, so the library repeats them until the timing is
// steady.
BENCHMARK(BM_Paths_Interpret)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paths_Model)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paths_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TJ_Interpret)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TJ_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form1000_Store)->Unit(benchmark::kMillisecond);
// One iteration, as a single pass already covers more than 50 MB. This one is rated by CPU time,
// the store below by wall time.
BENCHMARK(BM_50MB_Interpret)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_50MB_Store)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Paths_MutoolClean)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Paths_QpdfCoalesce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TJ_MutoolClean)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TJ_QpdfCoalesce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_50MB_MutoolClean)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_50MB_QpdfCoalesce)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The range 0 to 2 indexes kProducers without a check, so it must follow that array's length, here
// and in the three registrations below.
BENCHMARK(BM_Producer_Interpret)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Producer_Store)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Producer_MutoolClean)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Producer_QpdfCoalesce)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
