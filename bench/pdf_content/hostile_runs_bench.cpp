// Bounded work on hostile content: the four batch commands (`fphost batch`, as a user runs them)
// beside `mutool draw` of the same file in the same run, on a page drawing a Flate bomb (an RGB
// image of 18,919 x 18,919 pixels, 1.07 GB of samples in 1 MB of Flate data), on a page whose
// content is a Flate bomb (1 GB of blanks and a fill in 1 MB), on a page nesting 200,000
// saves (q) and on pages of one text line of 8,000 and 32,000 glyphs over a fill (the time
// trapping such a line takes is to grow with its glyphs, not their square). Reported per run: wall
// time, the child's processor time and its peak memory (each child's own, by wait4). The commands
// convert the image bomb (the colour conversion; the others have nothing to do with an RGB image),
// refuse the content bomb with the page's walk once its data pass 64 MB, and refuse the nesting at
// the interpreter's 10,000 saves with the walk, mutool drawing all of them. And a sound page of
// 16 Flate images of 2,000 x 2,000 grey pixels (64 MB of samples), each decoded once a run (so
// that every command says alike which run short: by the run that reads it, else by the page's
// walk counting its length): beside
// `mutool clean` (a copy, decoding nothing) and `mutool clean -d` (every stream decoded).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A one-page PDF of the objects (1-based; streams as {dictionary entries, data}).
struct Obj {
    std::string text;
    std::string data;
    bool stream = false;
};

void writePdf(const fs::path& file, const std::vector<Obj>& objs) {
    std::string out = "%PDF-1.6\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n";
        if (objs[i].stream)
            out += "<< " + objs[i].text + " /Length " + std::to_string(objs[i].data.size()) +
                   " >>\nstream\n" + objs[i].data + "\nendstream";
        else
            out += objs[i].text;
        out += "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    fptest::writeFile(file, out);
}

std::vector<Obj> onePage(const std::string& resources, const std::string& content) {
    return {{"<< /Type /Catalog /Pages 2 0 R >>", "", false},
            {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", false},
            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources +
                 " >> /Contents 4 0 R >>",
             "", false},
            {"", content, true}};
}

// Flate data of rows x copies of one row and the tail, compressed as it goes.
std::string deflateRows(const std::string& row, int rows, const std::string& tail = "") {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    std::vector<unsigned char> buffer(1 << 20);
    for (int r = 0; r <= rows; ++r) {
        const bool last = r == rows;
        const std::string& in = last ? tail : row;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

struct Files {
    fptest::TempDir dir;
    fs::path bomb = dir / "bomb.pdf";
    fs::path saves = dir / "saves.pdf";
    fs::path content = dir / "content.pdf";
    fs::path line8k = dir / "line8k.pdf";
    fs::path line32k = dir / "line32k.pdf";
    fs::path images = dir / "images.pdf";
    fs::path user = dir / "user";
    fs::path coating = dir / "coating.txt";
    Files() {
        constexpr int kSide = 18919; // 3 x 18,919^2 bytes: 1.07 GB
        std::string row;
        for (int i = 0; i < kSide; ++i)
            row += "\xc8\x1e\x1e";
        std::vector<Obj> bombObjs =
            onePage("/XObject << /Im 5 0 R >>", "q 180 0 0 180 10 10 cm /Im Do Q");
        bombObjs.push_back({"/Type /XObject /Subtype /Image /Width " + std::to_string(kSide) +
                                " /Height " + std::to_string(kSide) +
                                " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode",
                            deflateRows(row, kSide), true});
        writePdf(bomb, bombObjs);
        std::string nested;
        for (int i = 0; i < 200000; ++i)
            nested += "q ";
        nested += "0 0 1 0 k 10 10 80 80 re f ";
        for (int i = 0; i < 200000; ++i)
            nested += "Q ";
        writePdf(saves, onePage("", nested));
        std::vector<Obj> contentObjs = onePage("", "");
        contentObjs.back() = {
            "/Filter /FlateDecode",
            deflateRows(std::string(1 << 20, ' '), 1024, "0 0 1 0 k 10 10 80 80 re f"), true};
        writePdf(content, contentObjs);
        for (const auto& [file, glyphs] : {std::pair{line8k, 8000}, std::pair{line32k, 32000}}) {
            std::string line;
            for (int i = 0; i < glyphs / 2; ++i)
                line += "Ag";
            writePdf(file, onePage("/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                                   "/Helvetica >> >>",
                                   "0 0 1 0 k 0 0 200 200 re f 1 0 0 0 k BT /F1 2 Tf 10 100 Td (" +
                                       line + ") Tj ET"));
        }
        constexpr int kImages = 16, kImageSide = 2000;
        std::string xobjects, draws;
        std::vector<Obj> imageObjs = onePage("", "");
        for (int i = 0; i < kImages; ++i) {
            // Rows of a ramp that moves from row to row and image to image.
            std::string rows;
            rows.reserve(size_t(kImageSide) * kImageSide);
            for (int y = 0; y < kImageSide; ++y)
                for (int x = 0; x < kImageSide; ++x)
                    rows += char((x * 7 + y * 3 + i * 11 + (x * y >> 9)) & 0xFF);
            const int num = int(imageObjs.size()) + 1;
            xobjects += "/Im" + std::to_string(i) + " " + std::to_string(num) + " 0 R ";
            draws += "q 40 0 0 40 " + std::to_string(10 + (i % 4) * 45) + " " +
                     std::to_string(10 + (i / 4) * 45) + " cm /Im" + std::to_string(i) + " Do Q ";
            imageObjs.push_back({"/Type /XObject /Subtype /Image /Width " +
                                     std::to_string(kImageSide) + " /Height " +
                                     std::to_string(kImageSide) +
                                     " /BitsPerComponent 8 /ColorSpace /DeviceGray "
                                     "/Filter /FlateDecode",
                                 deflateRows(rows, 1), true});
        }
        imageObjs[2].text = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << "
                            "/XObject << " +
                            xobjects + ">> >> /Contents 4 0 R >>";
        imageObjs[3] = {"", draws, true};
        writePdf(images, imageObjs);
        fs::create_directories(user);
        fptest::writeFile(coating, "VarnishCName = Varnish\n");
    }
};

Files& files() {
    static Files f;
    return f;
}

void timed(benchmark::State& state, const std::vector<std::string>& argv) {
    fpbench::runChildEachIteration(state, argv, {}, "the program did not run", [] { return true; });
}

// The hostile files, by the name the figures give them.
struct Hostile {
    const char* name;
    fs::path Files::*file;
};
const Hostile kFiles[] = {{"FlateBomb", &Files::bomb},
                          {"ContentBomb", &Files::content},
                          {"NestedSaves", &Files::saves},
                          {"TextLine8k", &Files::line8k},
                          {"TextLine32k", &Files::line32k},
                          {"FlateImages", &Files::images}};

void batchCommand(benchmark::State& state, const char* command, const Hostile& h) {
    Files& f = files();
    const fs::path out = f.dir / (std::string(command) + "-" + h.name);
    std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + f.user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                     command};
    if (std::string(command) == "KRVS_BATCH_Varnish_21")
        argv.insert(argv.end(), {"--params", f.coating.string()});
    argv.insert(argv.end(), {"-o", out.string(), (f.*h.file).string()});
    timed(state, argv);
}

void mutoolDraw(benchmark::State& state, const Hostile& h) {
    Files& f = files();
    timed(state,
          {"mutool", "draw", "-q", "-o", (f.dir / "page.png").string(), (f.*h.file).string()});
}

void mutoolClean(benchmark::State& state, bool decoded) {
    Files& f = files();
    std::vector<std::string> argv = {"mutool", "clean"};
    if (decoded)
        argv.push_back("-d");
    argv.insert(argv.end(), {f.images.string(), (f.dir / "clean.pdf").string()});
    timed(state, argv);
}

const char* const kCommands[] = {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Trap_21", "KRVS_BATCH_Spot_21",
                                 "KRVS_BATCH_Varnish_21"};

int registerAll() {
    for (const Hostile& h : kFiles) {
        benchmark::RegisterBenchmark((std::string("MutoolDraw/") + h.name).c_str(),
                                     [&h](benchmark::State& s) { mutoolDraw(s, h); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        for (const char* c : kCommands)
            benchmark::RegisterBenchmark((std::string(c) + "/" + h.name).c_str(),
                                         [c, &h](benchmark::State& s) { batchCommand(s, c, h); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
    }
    for (const bool decoded : {false, true})
        benchmark::RegisterBenchmark(decoded ? "MutoolCleanDecoded/FlateImages"
                                             : "MutoolClean/FlateImages",
                                     [decoded](benchmark::State& s) { mutoolClean(s, decoded); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    return 0;
}

const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
