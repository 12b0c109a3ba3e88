// The four batch commands over long documents, as a user runs them (`fphost batch`, a process
// each), beside `mutool clean` of the same file in the same run: 250, 1,000, 4,000 and 10,000
// pages, so that the time per page shows whether a run grows with the pages or with their
// square. Each benchmark runs its command and mutool in turn (three pairs unless told
// otherwise) and reports the medians of each child's processor time by wait4: cpu_s and
// mutool_s, per_page_ms (the command's processor time a page) and ratio (the command over
// mutool, pair by pair). Memory is not reported: a spawned child's high-water mark starts at
// this program's own size, which the generated documents make larger than small runs.
//
// Two layouts of the same pages: "own", every page with resources of its own (an indirect
// dictionary, as Ghostscript and pdfTeX write them) in a tree of ten kids a node; "shared", one
// Resources dictionary for every page in one flat node (as LibreOffice writes them). A page
// paints process and spot fills that overlap (so the trapping has traps to make), grey, RGB and
// a transparent fill, a stroke, text in a font not embedded, a CMYK and an RGB image, a shading,
// a form of its own and a form every page shares. "Retrap" runs the trapping again with
// `Retrap = 1` over the trapping's own output, so every page's traps are taken off and made anew.
// "sheets" is an imposed document for the trapping alone: each page a sheet placing two pages as
// forms (cyan and magenta fills that overlap, a text) beside a mark, named in its
// "KRVS_Tools" "Sheet" entries as an imposition program writes them, in the same tree, so that
// the trapping goes through each sheet's placed pages; "flatsheets" the same sheets every one
// under the root, as one flat Kids array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_run.h"
#include "fuzz/support/small_pdf.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

enum class Layout { Own, Shared, Sheets, FlatSheets };

bool isSheets(Layout layout) {
    return layout == Layout::Sheets || layout == Layout::FlatSheets;
}

// Objects numbered from 1, the catalog first; a stream's dictionary entries and data.
class PdfWriter {
public:
    int add(const std::string& text) {
        objects_.push_back(text);
        return int(objects_.size());
    }
    int addStream(const std::string& entries, const std::string& data) {
        return add("<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                   data + "\nendstream");
    }
    int reserve() { return add(""); }
    void set(int number, const std::string& text) { objects_[size_t(number - 1)] = text; }
    void replace(int number, const std::string& from, const std::string& to) {
        std::string& text = objects_[size_t(number - 1)];
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }

    // The file of the objects; the first is the catalog.
    void write(const fs::path& file) const {
        fptest::writeFile(file, fuzzfiles::pdfFile(objects_));
    }

private:
    std::vector<std::string> objects_;
};

std::string ref(int n) {
    return std::to_string(n) + " 0 R";
}

std::string refs(const std::vector<int>& numbers, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += (i > from ? " " : "") + ref(numbers[i]);
    return out;
}

void writeDocument(const fs::path& file, int pages, Layout layout) {
    PdfWriter w;
    const int catalog = w.reserve();
    const int root = w.reserve();
    const int font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int spot = w.add("[/Separation /PANTONE#20485#20C /DeviceCMYK << /FunctionType 2 "
                           "/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.95 1 0] /N 1 >>]");
    const int state = w.add("<< /Type /ExtGState /CA 0.8 /ca 0.8 >>");
    const int shading =
        w.add("<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 100 0] /Function << "
              "/FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> >>");
    const std::string cmykSamples(
        "\x00\x00\x00\xff\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00", 16);
    const int cmykImage = w.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                      "/BitsPerComponent 8 /ColorSpace /DeviceCMYK",
                                      cmykSamples);
    const int logo = w.addStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << "
                                 "/ColorSpace << /CS0 " +
                                     ref(spot) + " >> >>",
                                 "/CS0 cs 1 scn 0 0 100 100 re f");
    const std::string rgbSamples("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xc8\xc8\xc8", 12);
    auto resources = [&](int rgbImage, int form) {
        return "<< /Font << /F1 " + ref(font) + " >> /ColorSpace << /CS0 " + ref(spot) +
               " >> /ExtGState << /G0 " + ref(state) + " >> /Shading << /Sh0 " + ref(shading) +
               " >> /XObject << /Im0 " + ref(cmykImage) + " /Im1 " + ref(rgbImage) + " /Fm0 " +
               ref(logo) + " /Fm1 " + ref(form) + " >> >>";
    };
    auto formOf = [&](int page) {
        return w.addStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font "
                           "<< /F1 " +
                               ref(font) + " >> >>",
                           "0.2 0.4 0.6 rg 0 0 200 50 re f BT /F1 12 Tf 0 0 0 1 k 10 60 Td (form " +
                               std::to_string(page) + ") Tj ET");
    };
    auto imageOf = [&] {
        return w.addStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceRGB",
                           rgbSamples);
    };
    int sharedResources = 0;
    if (layout == Layout::Shared)
        sharedResources = w.add(resources(imageOf(), formOf(0)));
    std::vector<int> kids;
    // A sheet's placed page: overlapping process fills to trap and a text, in a form of its own.
    auto placedOf = [&](int sheet, int slot) {
        const std::string y = std::to_string(20 + 10 * ((2 * sheet + slot) % 7));
        return w.addStream("/Type /XObject /Subtype /Form /BBox [0 0 280 400] /Resources << /Font "
                           "<< /F1 " +
                               ref(font) + " >> >>",
                           "0.5 0 0 0 k 20 " + y +
                               " 120 90 re f 0 1 0 0 k 100 60 120 90 re f 0 0 1 0 k 40 200 200 "
                               "150 re f 0 0 0 1 k 60 250 100 60 re f BT /F1 18 Tf 0 0 0 1 k 30 "
                               "370 Td (Page " +
                               std::to_string(2 * sheet + slot + 1) + ") Tj ET");
    };
    for (int i = 0; isSheets(layout) && i < pages; ++i) {
        const int res = w.add("<< /Font << /F1 " + ref(font) + " >> /XObject << /P0 " +
                              ref(placedOf(i, 0)) + " /P1 " + ref(placedOf(i, 1)) + " >> >>");
        const int contents = w.addStream(
            "", "q 1 0 0 1 20 20 cm /P0 Do Q q 1 0 0 1 310 20 cm /P1 Do Q 0 0 0 1 k 20 430 560 2 "
                "re f BT /F1 10 Tf 20 440 Td (Sheet " +
                    std::to_string(i + 1) + ") Tj ET");
        const std::string entries = "<< /XObject /P0 /Mark false /Order " + std::to_string(2 * i) +
                                    " /LayID 0 >> << /XObject /P1 /Mark false /Order " +
                                    std::to_string(2 * i + 1) + " /LayID 0 >>";
        kids.push_back(w.add("<< /Type /Page /Parent PARENT /MediaBox [0 0 610 460] /Resources " +
                             ref(res) + " /Contents " + ref(contents) + " /KRVS_Tools << /Sheet [" +
                             entries + "] >> >>"));
    }
    for (int i = 0; !isSheets(layout) && i < pages; ++i) {
        const int res =
            layout == Layout::Shared ? sharedResources : w.add(resources(imageOf(), formOf(i + 1)));
        const int contents = w.addStream(
            "", "q 0 0 0 1 k 50 50 200 100 re f 1 0 0 0 k 300 50 100 100 re f 0.5 g 420 50 50 50 "
                "re f 0 0 1 0 k 100 160 150 100 re f 0 1 0 0 k 150 190 60 40 re f /CS0 cs 0.6 scn "
                "50 300 150 150 re f /G0 gs 0 1 0 rg 250 300 100 100 re f Q BT /F1 24 Tf 0 0 0 1 k "
                "72 700 Td (Page " +
                    std::to_string(i + 1) +
                    ") Tj ET q 0 1 0 0 K 2 w 60 600 m 500 600 l S Q q 100 0 0 100 400 400 cm /Im0 "
                    "Do Q q 50 0 0 50 400 520 cm /Im1 Do Q q 1 0 0 1 50 480 cm /Fm0 Do Q q 1 0 0 1 "
                    "200 480 cm /Fm1 Do Q q 450 200 100 80 re W n 1 0 0 1 450 200 cm /Sh0 sh Q");
        kids.push_back(w.add("<< /Type /Page /Parent PARENT /MediaBox [0 0 595 842] /Resources " +
                             ref(res) + " /Contents " + ref(contents) + " >>"));
    }
    // The tree: ten kids a node ("own", "sheets") or every page under the root ("shared",
    // "flatsheets").
    const size_t fan =
        layout == Layout::Shared || layout == Layout::FlatSheets ? kids.size() : 10;
    std::map<int, int> parentOf;
    std::map<int, int> countOf;
    std::vector<int> level = kids;
    while (level.size() > fan) {
        std::vector<int> up;
        for (size_t j = 0; j < level.size(); j += fan) {
            const size_t end = std::min(level.size(), j + fan);
            int count = 0;
            for (size_t k = j; k < end; ++k)
                count += countOf.count(level[k]) ? countOf[level[k]] : 1;
            const int node = w.reserve();
            w.set(node, "<< /Type /Pages /Parent PARENT /Kids [" + refs(level, j, end) +
                            "] /Count " + std::to_string(count) + " >>");
            countOf[node] = count;
            for (size_t k = j; k < end; ++k)
                parentOf[level[k]] = node;
            up.push_back(node);
        }
        level = up;
    }
    for (int n : level)
        parentOf[n] = root;
    w.set(root, "<< /Type /Pages /Kids [" + refs(level, 0, level.size()) + "] /Count " +
                    std::to_string(pages) + " >>");
    w.set(catalog, "<< /Type /Catalog /Pages " + ref(root) + " >>");
    // Parents are known once the tree stands.
    for (const auto& [child, parent] : parentOf)
        w.replace(child, "PARENT", ref(parent));
    w.write(file);
}

std::string layoutName(Layout layout) {
    return layout == Layout::Own      ? "own"
           : layout == Layout::Shared ? "shared"
           : layout == Layout::Sheets ? "sheets"
                                      : "flatsheets";
}

struct Files {
    fptest::TempDir dir;
    fs::path user = dir / "user";
    fs::path coating = dir / "coating.txt";
    fs::path retrap = dir / "retrap.txt";
    std::map<std::pair<int, Layout>, fs::path> documents;
    std::map<std::pair<int, Layout>, fs::path> trappedDocuments;

    Files() {
        fs::create_directories(user);
        fptest::writeFile(coating, "VarnishCName = Varnish\n");
        fptest::writeFile(retrap, "Retrap = 1\n");
    }
    const fs::path& document(int pages, Layout layout) {
        auto key = std::make_pair(pages, layout);
        auto it = documents.find(key);
        if (it != documents.end())
            return it->second;
        const fs::path file = dir / (layoutName(layout) + std::to_string(pages) + ".pdf");
        writeDocument(file, pages, layout);
        return documents[key] = file;
    }
    // The document as the trapping leaves it (empty when the run failed).
    const fs::path& trapped(int pages, Layout layout);
};

Files& files() {
    static Files f;
    return f;
}

// Runs argv; the child's own processor time (s) from wait4, false when it failed.
bool runChild(const std::vector<std::string>& argv, double* cpu) {
    rusage u{};
    const bool ran = fpbench::runChild(argv, &u);
    *cpu = fpbench::cpuSeconds(u);
    return ran;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A run of the benchmarks: the batch command, over the generated documents or the trapping's
// output of them.
struct Run {
    const char* name;
    const char* command;
    bool retrap;
};

std::vector<std::string> commandLine(const Run& run, const fs::path& input, const fs::path& out) {
    Files& f = files();
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + f.user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     run.command};
    if (std::string(run.command) == "KRVS_BATCH_Varnish_21")
        argv.insert(argv.end(), {"--params", f.coating.string()});
    if (run.retrap)
        argv.insert(argv.end(), {"--params", f.retrap.string()});
    argv.insert(argv.end(), {"-o", out.string(), input.string()});
    return argv;
}

const fs::path& Files::trapped(int pages, Layout layout) {
    auto key = std::make_pair(pages, layout);
    auto it = trappedDocuments.find(key);
    if (it != trappedDocuments.end())
        return it->second;
    const fs::path& input = document(pages, layout);
    const fs::path out = dir / ("trapped-" + input.stem().string());
    double cpu = 0;
    fs::path made;
    if (runChild(commandLine({"trap", "KRVS_BATCH_Trap_21", false}, input, out), &cpu))
        made = out / input.filename();
    return trappedDocuments[key] = made;
}

void runBeside(benchmark::State& state, const Run& run, int pages, Layout layout) {
    Files& f = files();
    const fs::path& input = run.retrap ? f.trapped(pages, layout) : f.document(pages, layout);
    if (input.empty()) {
        state.SkipWithError("the trapped input could not be made");
        return;
    }
    const fs::path out = f.dir / (std::string(run.name) + "-" + input.stem().string());
    const fs::path cleaned = f.dir / ("mutool-" + input.filename().string());
    // The first start of the plug-in sets up the user folder: not part of any figure.
    static bool started = false;
    double cpu = 0;
    if (!started) {
        runChild(commandLine(run, input, out), &cpu);
        started = true;
    }
    std::vector<double> times, peers, ratios;
    for (auto _ : state) {
        double peerCpu = 0;
        fs::remove_all(out);
        if (!runChild(commandLine(run, input, out), &cpu) ||
            !runChild({"mutool", "clean", input.string(), cleaned.string()}, &peerCpu)) {
            state.SkipWithError("a run failed");
            return;
        }
        times.push_back(cpu);
        peers.push_back(peerCpu);
        ratios.push_back(peerCpu > 0 ? cpu / peerCpu : 0);
    }
    state.counters["pages"] = pages;
    state.counters["cpu_s"] = median(times);
    state.counters["mutool_s"] = median(peers);
    state.counters["per_page_ms"] = median(times) * 1000.0 / pages;
    state.counters["ratio"] = median(ratios);
}

const Run kRuns[] = {{"KRVS_BATCH_CMM_21", "KRVS_BATCH_CMM_21", false},
                     {"KRVS_BATCH_Trap_21", "KRVS_BATCH_Trap_21", false},
                     {"KRVS_BATCH_Spot_21", "KRVS_BATCH_Spot_21", false},
                     {"KRVS_BATCH_Varnish_21", "KRVS_BATCH_Varnish_21", false},
                     {"KRVS_BATCH_Trap_21_Retrap", "KRVS_BATCH_Trap_21", true}};
const int kPages[] = {250, 1000, 4000, 10000};

int registerAll() {
    for (Layout layout : {Layout::Own, Layout::Shared, Layout::Sheets, Layout::FlatSheets})
        for (const Run& run : kRuns)
            for (int pages : kPages) {
                // The imposed sheets are the trapping's: the other commands see flat pages.
                if (isSheets(layout) && std::string(run.name) != "KRVS_BATCH_Trap_21")
                    continue;
                const std::string name =
                    std::string(run.name) + "/" + layoutName(layout) + "/" + std::to_string(pages);
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [&run, pages, layout](benchmark::State& s) { runBeside(s, run, pages, layout); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(3);
            }
    return 0;
}

const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
