// The preview job on layouts of 50 and 500 surfaces (one sheet side each) that share one
// content file of 8 pages and one mark page with job texts, beside qpdf laying the same mark
// page over as many pages (--overlay, its peak and processor time by wait4, to 10,000 pages).
// Counters: time per surface, the process's peak memory (run one size per process,
// --benchmark_filter=/500$, to read it per size), and the forms the sheet file holds per source
// page (pages of the content file are listed in the sheet record, the mark page is drawn on every
// sheet with that sheet's values).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "child_run.h"
#include "colormatch/cmm_page.h"
#include "jdf/jdf_doc.h"
#include "marks_replacer/marks_replacer.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

double benchPeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

bool benchRun(const std::vector<std::string>& args) {
    const fptest::RunResult r = fptest::runProgram(args);
    if (r.exitCode != 0)
        std::fprintf(stderr, "%s failed: %s\n", args[1].c_str(), r.out.c_str());
    return r.exitCode == 0;
}

const fs::path& benchContent() {
    static const fs::path file = [] {
        const fs::path f = benchFolder() / "content.pdf";
        benchRun({fptest::python3(),
                  (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(),
                  "pages", f.string(), "8"});
        return f;
    }();
    return file;
}

// The mark page; with embeddedFont, a third text is drawn in an embedded TrueType font, which
// every placement of the mark gives a fresh subset tag.
const fs::path& benchMarks(bool embeddedFont = false) {
    static std::map<bool, fs::path> made;
    if (auto it = made.find(embeddedFont); it != made.end())
        return it->second;
    const fs::path file = [embeddedFont] {
        const fs::path f = benchFolder() / (embeddedFont ? "marks-embedded.pdf" : "marks.pdf");
        const std::string embedded =
            embeddedFont ? R"(,{"text":"Plate 1","x":40,"y":920,"font":"barcode"})" : "";
        const std::string font =
            embeddedFont ? R"(,"barcode_font":"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")"
                         : "";
        benchRun({fptest::python3(),
                  (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
                  f.string(),
                  R"({"pages":[{"size":[1400,1000],"trim":[20,20,1380,980],"texts":[)"
                  R"({"text":"Job $[JobName] $[Side]","x":40,"y":960},)"
                  R"({"text":"Sheet $[SheetName]","x":40,"y":940})" +
                      embedded + R"(],"rects":[{"rect":[0,0,20,20],"ink":"C"}]}])" + font + "}"});
        const fs::path vars = benchFolder() / "DynamicMarks.xml";
        fptest::writeFile(vars, R"(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)"
                                R"(<Xml_Surface Variable="$[Side]"/>)"
                                R"(<Xml_SheetName Variable="$[SheetName]"/></DynamicMarks>)");
        return f;
    }();
    return made.emplace(embeddedFont, file).first->second;
}

// A ticket of n sheets of one front surface each: 8 content pages and the mark page; with
// mappedInk, its colorant control prints Gold on Black, so each sheet's inks are mapped.
const fs::path& benchTicket(int n, bool embeddedFont = false, bool mappedInk = false) {
    static std::map<std::tuple<int, bool, bool>, fs::path> made;
    if (auto it = made.find({n, embeddedFont, mappedInk}); it != made.end())
        return it->second;
    std::string objects;
    for (int p = 0; p < 8; ++p) {
        const int x = 50 + (p % 4) * 330;
        const int y = p < 4 ? 520 : 50;
        objects += R"({"tag": "ContentObject", "attrs": {"Ord": ")" + std::to_string(p) +
                   R"(", "CTM": "0.5 0 0 0.5 )" + std::to_string(x) + " " + std::to_string(y) +
                   R"(", "ClipBox": ")" + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(x + 300) + " " + std::to_string(y + 421) + R"("}},)";
    }
    objects += R"({"tag": "MarkObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 0 0",
        "ClipBox": "0 0 1400 1000"}})";
    std::string sheets;
    for (int i = 0; i < n; ++i)
        sheets += std::string(i ? "," : "") + R"({"tag": "Sheet", "attrs": {"Name": "S)" +
                  std::to_string(i + 1) + R"(", "SurfaceContentsBox": "0 0 1400 1000"},
                  "children": [{"tag": "Surface", "attrs": {"Side": "Front"}, "children": [)" +
                  objects + "]}]}";
    const std::string colorants =
        mappedInk ? R"({"tag": "ColorantControl", "attrs": {"ID": "cc"}, "children": [
          {"tag": "ColorPool", "children": [
            {"tag": "Color", "attrs": {"Name": "Black", "CMYK": "0 0 0 1"}},
            {"tag": "Color", "attrs": {"Name": "Gold", "CMYK": "0 0.2 1 0"}}]},
          {"tag": "ColorantAlias", "attrs": {"ReplacementColorantName": "Black"}, "children": [
            {"tag": "SeparationSpec", "attrs": {"Name": "Gold"}}]}]},)"
                  : "";
    const std::string colorantLink =
        mappedInk ? R"(, {"name": "ColorantControl", "rRef": "cc", "usage": "Input"})" : "";
    const std::string json = R"({"elements": [{"tag": "AncestorPool", "children": [{"tag":
        "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Bench"}}]}],
        "resources": [)" + colorants + R"(
        {"tag": "RunList", "attrs": {"ID": "rd", "PartIDKeys": "Run"}, "children": [
          {"tag": "RunList", "attrs": {"Run": "r1", "Pages": "0 ~ 7"}, "children": [
            {"tag": "LayoutElement", "children": [{"tag": "FileSpec", "attrs": {"URL": "file://)" +
                             benchContent().string() + R"("}}]}]}]},
        {"tag": "RunList", "attrs": {"ID": "rm", "PartIDKeys": "Run"}, "children": [
          {"tag": "RunList", "attrs": {"Run": "m1"}, "children": [
            {"tag": "LayoutElement", "children": [{"tag": "FileSpec", "attrs": {"URL": "file://)" +
                             benchMarks(embeddedFont).string() + R"("}}]}]}]},
        {"tag": "Layout", "attrs": {"ID": "lay"}, "children": [{"tag": "Signature",
          "attrs": {"Name": "Sig"}, "children": [)" +
                             sheets + R"(]}]}],
        "links": [
        {"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"},
        {"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"},
        {"name": "Layout", "rRef": "lay", "usage": "Input"})" + colorantLink + "]}";
    const std::string stem =
        "t" + std::to_string(n) + (embeddedFont ? "e" : "") + (mappedInk ? "m" : "");
    const fs::path file = benchFolder() / (stem + ".jdf");
    const fs::path description = benchFolder() / (stem + ".json");
    fptest::writeFile(description, json);
    benchRun({fptest::python3(),
              (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(),
              "write", file.string(), "@" + description.string()});
    return made.emplace(std::make_tuple(n, embeddedFont, mappedInk), file).first->second;
}

bool benchUrlToPath(const JDF::WString& url, JDF::WString& path, void*) {
    if (!url.startsWith(u"file://"))
        return false;
    path = url.substr(7);
    return true;
}

// Form XObjects of the file, and the pages.
std::pair<int, int> benchForms(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf,sys\n"
         "pdf=pikepdf.open(sys.argv[1])\n"
         "forms=sum(1 for o in pdf.objects if isinstance(o,pikepdf.Stream) and "
         "o.get('/Subtype')=='/Form')\n"
         "print(forms, len(pdf.pages))\n",
         file.string()});
    int forms = 0, pages = 0;
    std::sscanf(r.out.c_str(), "%d %d", &forms, &pages);
    return {forms, pages};
}

void previewJob(benchmark::State& state, bool embeddedFont, bool mappedInk = false) {
    costest::bindHost();
    registerColorMatchEngine();
    const int n = static_cast<int>(state.range(0));
    const fs::path& ticket = benchTicket(n, embeddedFont, mappedInk);
    const fs::path out = benchFolder() / ("preview" + std::to_string(n) +
                                          (embeddedFont ? "e" : "") + (mappedInk ? "m" : "") +
                                          ".pdf");
    for (auto _ : state) {
        JDF::JDFDoc doc;
        if (!doc.Parse(JDF::WString(ticket.string()))) {
            state.SkipWithError("the ticket does not parse");
            return;
        }
        MarksReplacer mr;
        mr.m_tempDir = benchFolder().path().string();
        mr.setURL2PathCallback(benchUrlToPath, nullptr);
        mr.setDynamicMarksXML((benchFolder() / "DynamicMarks.xml").string().c_str());
        if (mr.doMarksReplacingForPreview(doc.GetJDFRoot(), out.string().c_str(),
                                          MarksReplacer::HighResImages::Kept, 1, 1, nullptr) != 0) {
            state.SkipWithError("the preview job failed");
            return;
        }
    }
    const auto [forms, pages] = benchForms(out);
    state.counters["surfaces"] = n;
    state.counters["s_per_surface"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
    state.counters["forms_per_sheet"] = pages > 0 ? double(forms) / pages : 0;
    state.counters["peak_MiB"] = benchPeakMiB();
    state.counters["output_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

void BM_PreviewJob(benchmark::State& state) {
    previewJob(state, false);
}

// The same with a mark text in an embedded font: each placed mark's font takes a fresh tag,
// checked against the names of the fonts already on the sheets.
void BM_PreviewJobEmbeddedMarkFont(benchmark::State& state) {
    previewJob(state, true);
}

// The same with Gold mapped to Black: each sheet's inks are mapped as the sheet is made, asking
// what the sheet shares with those made before it; 250 to 10,000 surfaces show whether the time
// per surface grows with the sheets. The file is kept for mutool clean beside it (whole
// processes, one size each: --benchmark_filter=BM_PreviewJobMappedInk/N$).
void BM_PreviewJobMappedInk(benchmark::State& state) {
    previewJob(state, false, true);
}

// qpdf lays the mark page over n blank pages of the sheet size.
void BM_QpdfOverlay(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path blank = benchFolder() / ("blank" + std::to_string(n) + ".pdf");
    benchRun({fptest::python3(), "-c",
              "import pikepdf,sys\n"
              "pdf=pikepdf.new()\n"
              "for i in range(int(sys.argv[2])): pdf.add_blank_page(page_size=(1400,1000))\n"
              "pdf.save(sys.argv[1])\n",
              blank.string(), std::to_string(n)});
    const fs::path out = benchFolder() / ("overlay" + std::to_string(n) + ".pdf");
    // Its own peak and processor time by wait4, beside the preview job's peak.
    double peak = 0, cpu = 0;
    for (auto _ : state) {
        const fpbench::ChildRun r =
            fpbench::runMeasured({"qpdf", blank.string(), "--overlay", benchMarks().string(),
                                  "--repeat=1", "--", out.string()});
        if (!r.exited || (r.exitCode != 0 && r.exitCode != 3)) {
            state.SkipWithError("qpdf failed");
            return;
        }
        peak = std::max(peak, fpbench::peakMiB(r.usage));
        cpu = fpbench::cpuSeconds(r.usage);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_s"] = cpu;
    state.counters["surfaces"] = n;
    state.counters["s_per_surface"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PreviewJob)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PreviewJobEmbeddedMarkFont)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PreviewJobMappedInk)->Arg(250)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QpdfOverlay)
    ->Arg(50)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
