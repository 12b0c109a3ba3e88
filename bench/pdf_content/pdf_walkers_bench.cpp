// The page walkers, image coverage and the separation writer on generated files, each beside
// the outside program that does the nearest work on the same file: the information and process
// colour walkers over a 1,000-page document and image coverage of a 300-megapixel CMYK image
// beside `gs -sDEVICE=inkcov`; the separation writer on the 500,000-operator page beside
// `mutool clean -s`. Wall time; peak_rss_mb is the process's high-water mark so far.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/content/cmyk_parse.h"
#include "pdf/content/image_coverage.h"
#include "pdf/content/info_parse.h"
#include "pdf/content/pdf_sep_writer.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "peak_memory.h"

namespace {

// Runs the program once per iteration, so the time covers process start, reading the input file
// and exit as well as the work itself. Callers build argv first, which also generates the input
// file before the loop starts, so generation is not timed.
void outsideProgram(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0)
            state.SkipWithError(r.out.c_str());
    }
}

// Builds a direct dictionary, which is written inside whatever object holds it. Values that are
// indirect objects are stored as references, so one font or image can sit in several dictionaries.
CosObj dict(CosDoc doc, std::initializer_list<std::pair<const char*, CosObj>> entries) {
    CosObj d = CosNewDict(doc, false, static_cast<ASInt32>(entries.size()));
    for (const auto& [key, value] : entries)
        CosDictPutKeyString(d, key, value);
    return d;
}

// One-shot zlib compression. compressBound gives the worst-case length, so the buffer cannot be
// too small. size goes in as capacity and comes back as the length written, which is why the
// string is trimmed afterwards.
std::string deflate(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
    out.resize(size);
    return out;
}

// ---- 1,000 pages: CMYK, gray, RGB and spot paint, text, an image and a form per page ----

struct Document {
    // The walkers read this open document in memory, while the outside program reads the copy
    // saved at file.
    std::unique_ptr<costest::TestDoc> doc;
    std::unique_ptr<fptest::TempDir> dir;
    std::filesystem::path file;
    // Sum of the page content lengths only; the image and the form streams are not counted.
    size_t contentBytes = 0;
};

// Cycles the fill through CMYK, gray, spot and RGB, then fills a rectangle and strokes a line.
// Only fill colours are set, so strokes keep the default black. With n = 0 and i = 14, x is 518 %
// 500 = 18, y is 742 % 700 = 42 and the case is 2, giving "/CS0 cs 0.7 scn 18 42 30 20 re f 18 42
// m 58 51 l S". The page number shifts x, so neighbouring pages differ.
std::string pageContent(int n) {
    std::string s;
    for (int i = 0; i < 60; ++i) {
        const int x = (i * 37 + n) % 500, y = (i * 53) % 700;
        switch (i % 4) {
        case 0:
            s += "0.1 0.2 0.3 0.4 k ";
            break;
        case 1:
            s += "0.5 g ";
            break;
        case 2:
            s += "/CS0 cs 0.7 scn ";
            break;
        default:
            s += "0.2 0.4 0.6 rg ";
            break;
        }
        s += std::to_string(x) + " " + std::to_string(y) + " 30 20 re f " + std::to_string(x) +
             " " + std::to_string(y) + " m " + std::to_string(x + 40) + " " +
             std::to_string(y + 9) + " l S\n";
    }
    // The -250 is in thousandths of the font size and is subtracted from the position, so it opens
    // a gap of 2.5 units at size 10.
    s += "BT /F1 10 Tf 40 760 Td [(Page) -250 (" + std::to_string(n) + ")] TJ ET\n";
    // Each q/Q pair confines its cm; without them the image's scaling would also apply to the
    // form. Im0 and Fm0 must match the XObject names in the page resources.
    s += "q 120 0 0 80 300 500 cm /Im0 Do Q q 1 0 0 1 50 50 cm /Fm0 Do Q\n";
    return s;
}

// The local static builds the document on the first call, and the four benchmarks of this section
// share it. Each makes that call before its timed loop.
const Document& thousandPages() {
    static const Document d = [] {
        Document d;
        d.doc = std::make_unique<costest::TestDoc>(1000);
        d.dir = std::make_unique<fptest::TempDir>();
        CosDoc cd = d.doc->cos();
        std::string samples;
        // Four bytes per pixel in C, M, Y, K order, with K rising by one per row. Pixel 100 is
        // 100, 300 % 256 = 44, 700 % 256 = 188 and 100 / 64 = 1.
        for (int i = 0; i < 64 * 64; ++i)
            samples += {static_cast<char>(i % 256), static_cast<char>((i * 3) % 256),
                        static_cast<char>((i * 7) % 256), static_cast<char>(i / 64)};
        // The samples are compressed here and the dictionary declares the matching filter, so the
        // two must change together. Decoded, the stream must hold 64 * 64 * 4 = 16,384 bytes.
        CosObj image = costest::stream(cd, deflate(samples),
                                       dict(cd, {{"Subtype", costest::name(cd, "Image")},
                                                 {"Width", costest::integer(cd, 64)},
                                                 {"Height", costest::integer(cd, 64)},
                                                 {"BitsPerComponent", costest::integer(cd, 8)},
                                                 {"ColorSpace", costest::name(cd, "DeviceCMYK")},
                                                 {"Filter", costest::name(cd, "FlateDecode")}}));
        CosObj form = costest::stream(cd, "0 0 0 1 K 2 w 0 0 m 20 20 l S",
                                      dict(cd, {{"Subtype", costest::name(cd, "Form")},
                                                {"BBox", costest::numbers(cd, {0, 0, 20, 20})}}));
        // Helvetica is one of the standard 14 fonts, so the dictionary can do without widths or an
        // embedded font program.
        CosObj font = CosNewDict(cd, true, 3);
        CosDictPutKeyString(font, "Type", costest::name(cd, "Font"));
        CosDictPutKeyString(font, "Subtype", costest::name(cd, "Type1"));
        CosDictPutKeyString(font, "BaseFont", costest::name(cd, "Helvetica"));
        // An exponential function with N = 1 is a straight line from C0 to C1. The tint of 0.7
        // used on the pages becomes 0.07 cyan and 0.63 magenta.
        CosObj tint = CosNewDict(cd, false, 5);
        CosDictPutKeyString(tint, "FunctionType", costest::integer(cd, 2));
        CosDictPutKeyString(tint, "Domain", costest::numbers(cd, {0, 1}));
        CosDictPutKeyString(tint, "C0", costest::numbers(cd, {0, 0, 0, 0}));
        CosDictPutKeyString(tint, "C1", costest::numbers(cd, {0.1, 0.9, 0, 0}));
        CosDictPutKeyString(tint, "N", costest::integer(cd, 1));
        // The order is fixed by the PDF format: family, colorant name, alternate space, tint
        // transform. The CMYK walker benchmark watches for this same colorant name.
        CosObj sep = CosNewArray(cd, true, 4);
        CosArrayInsert(sep, 0, costest::name(cd, "Separation"));
        CosArrayInsert(sep, 1, costest::name(cd, "Spot1"));
        CosArrayInsert(sep, 2, costest::name(cd, "DeviceCMYK"));
        CosArrayInsert(sep, 3, tint);
        // Indirect, so all 1,000 pages refer to a single resource dictionary instead of each
        // holding a copy.
        CosObj res = CosNewDict(cd, true, 4);
        CosDictPutKeyString(res, "Font", dict(cd, {{"F1", font}}));
        CosDictPutKeyString(res, "XObject", dict(cd, {{"Im0", image}, {"Fm0", form}}));
        CosDictPutKeyString(res, "ColorSpace", dict(cd, {{"CS0", sep}}));
        for (int n = 0; n < 1000; ++n) {
            CosObj page = d.doc->page(n);
            const std::string content = pageContent(n);
            d.contentBytes += content.size();
            CosDictPutKeyString(page, "Resources", res);
            CosDictPutKeyString(page, "Contents",
                                costest::stream(cd, content, CosNewDict(cd, false, 1)));
        }
        d.file = *d.dir / "pages.pdf";
        d.doc->save(d.file);
        return d;
    }();
    return d;
}

// One iteration walks all 1,000 pages, and acquiring and releasing each page is part of the
// measured time. walk takes the page and its Contents object and returns false on failure.
template <class Walk>
void everyPage(benchmark::State& state, Walk walk) {
    const Document& d = thousandPages();
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            PDPage page = PDDocAcquirePage(d.doc->pd(), n);
            CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
            if (!walk(page, contents))
                state.SkipWithError("walk failed");
            // Reached after a failed walk too, because SkipWithError does not leave the scope, so
            // each acquire keeps its matching release.
            PDPageRelease(page);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.contentBytes));
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
}

// A fresh walker per page means no walker state carries over from one page to the next. setPage
// comes first, and if it fails the content is not parsed.
void BM_InfoParse_1000Pages(benchmark::State& s) {
    everyPage(s, [](PDPage page, CosObj contents) {
        InfoParse walker(false);
        return walker.setPage(page) && walker.parseContents(contents);
    });
}

// Differs from the plain run only in the constructor flag, so the gap between the two times is the
// cost of that flag.
void BM_InfoParse_Coverage_1000Pages(benchmark::State& s) {
    everyPage(s, [](PDPage page, CosObj contents) {
        InfoParse walker(true);
        return walker.setPage(page) && walker.parseContents(contents);
    });
}

void BM_CMYKParse_1000Pages(benchmark::State& s) {
    // Made once, outside the timed loop. The array outlives every walker that is handed it, and
    // the count passed along must match its length.
    const ASAtom watched[1] = {ASAtomFromString("Spot1")};
    everyPage(s, [&](PDPage page, CosObj contents) {
        CMYKParse walker(watched, 1, false);
        walker.watchOverprint = true;
        return walker.setPage(page) && walker.parseContents(contents);
    });
}

// -dNOPAUSE and -dBATCH keep gs from waiting for a key after each page and from staying at its
// prompt at the end, either of which would stall the benchmark.
void BM_GsInkcov_1000Pages(benchmark::State& s) {
    outsideProgram(s, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=inkcov",
                       "-sOutputFile=/dev/null", thousandPages().file.string()});
}

// ---- One CMYK image of 20,000 x 15,000 pixels ----

struct BigImage {
    std::unique_ptr<costest::TestDoc> doc;
    std::unique_ptr<fptest::TempDir> dir;
    std::filesystem::path file;
    // Belongs to doc, so it is usable only while doc is open.
    CosObj image;
    ImageAttrs attrs;
};

// The decoded image is 20,000 * 15,000 * 4 = 1.2 billion bytes, so it is compressed row by row.
// Only one 80,000-byte row and a 1 MiB output chunk are held besides the compressed result.
const BigImage& bigImage() {
    static const BigImage b = [] {
        BigImage b;
        b.doc = std::make_unique<costest::TestDoc>(1);
        b.dir = std::make_unique<fptest::TempDir>();
        CosDoc cd = b.doc->cos();
        const int w = 20000, h = 15000;
        // Rows repeat within the deflate window, so the stream stays small.
        std::string row(static_cast<size_t>(w) * 4, '\0');
        // Zeroed allocator fields make zlib use its default allocator, and they must be set before
        // deflateInit. Level 1 is the fastest, which matters with this much input.
        z_stream z{};
        deflateInit(&z, 1);
        std::string out;
        std::vector<unsigned char> chunk(1 << 20);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For x = 300, y = 10 the bytes at 1200 to 1203 are 44, 10, 1 + 10 = 11 and 70.
                row[4 * x] = static_cast<char>(x % 256);
                row[4 * x + 1] = static_cast<char>(y % 256);
                row[4 * x + 2] = static_cast<char>((x / 256 + y) % 256);
                row[4 * x + 3] = static_cast<char>((y * 7) % 200);
            }
            z.next_in = reinterpret_cast<Bytef*>(row.data());
            z.avail_in = static_cast<uInt>(row.size());
            // A completely filled chunk may mean more output is pending, so the loop repeats until
            // deflate leaves room to spare. By then the whole row has been consumed and its buffer
            // can be overwritten.
            do {
                z.next_out = chunk.data();
                z.avail_out = static_cast<uInt>(chunk.size());
                // This is zlib's function, not the string helper above, which hides it from
                // ordinary lookup; it is found through the global type of its z_stream argument.
                // Z_FINISH on the last row alone writes the end of the stream and its checksum.
                deflate(&z, y == h - 1 ? Z_FINISH : Z_NO_FLUSH);
                out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        b.image = costest::stream(cd, out,
                                  dict(cd, {{"Subtype", costest::name(cd, "Image")},
                                            {"Width", costest::integer(cd, w)},
                                            {"Height", costest::integer(cd, h)},
                                            {"BitsPerComponent", costest::integer(cd, 8)},
                                            {"ColorSpace", costest::name(cd, "DeviceCMYK")},
                                            {"Filter", costest::name(cd, "FlateDecode")}}));
        CosObj page = b.doc->page(0);
        CosObj res = CosNewDict(cd, true, 1);
        CosDictPutKeyString(res, "XObject", dict(cd, {{"Im0", b.image}}));
        CosDictPutKeyString(page, "Resources", res);
        // 20,000 pixels over 600 units, at 72 units per inch, is 2400 pixels per inch; 15,000 over
        // 450 gives the same, so pixels are square.
        CosDictPutKeyString(
            page, "Contents",
            costest::stream(cd, "q 600 0 0 450 6 170 cm /Im0 Do Q", CosNewDict(cd, false, 1)));
        pdfInitImageAttrs(&b.attrs);
        pdfReadImageAttrs(b.image, res, res, ImageDict::XObject, &b.attrs);
        b.file = *b.dir / "image.pdf";
        b.doc->save(b.file);
        return b;
    }();
    return b;
}

// Measures the image object directly, without walking the page that draws it. A new ImageCoverage
// is made per iteration, and the counter reports the last result.
void BM_ImageCoverage_300MP(benchmark::State& state) {
    const BigImage& b = bigImage();
    PDFCSpace space(PDFCSpace::kDeviceCMYK);
    double result = 0;
    for (auto _ : state) {
        ImageCoverage coverage(b.attrs, space, ASAtomFromString("Im0"), b.image);
        result = coverage.measure(0, nullptr);
    }
    // Throughput is counted in decoded bytes, not the far smaller compressed length. Two
    // iterations already make 2.4 billion, beyond a 32-bit int.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 20000LL * 15000 * 4));
    state.counters["coverage"] = result;
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
}

void BM_GsInkcov_300MP(benchmark::State& s) {
    outsideProgram(s, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=inkcov",
                       "-sOutputFile=/dev/null", bigImage().file.string()});
}

// ---- The separation writer on the 500,000-operator page (with colour operators) ----

struct HeavyPage {
    std::unique_ptr<costest::TestDoc> doc;
    std::unique_ptr<fptest::TempDir> dir;
    std::filesystem::path file;
    // Length of the content before compression, so throughput reflects the operators parsed.
    size_t bytes = 0;
};

// 125,000 short paths of four operators each (m, l, l, S) make the 500,000; colour operators come
// on top. For i = 1234, x is 234 and y is 2, giving "234 2 m 244.5 5 l 236 9 l S".
const HeavyPage& heavyPage() {
    static const HeavyPage p = [] {
        HeavyPage p;
        p.doc = std::make_unique<costest::TestDoc>(1);
        p.dir = std::make_unique<fptest::TempDir>();
        CosDoc cd = p.doc->cos();
        std::string s;
        // A path line is at most 34 characters, so the text stays well under 10 MiB and the string
        // never has to grow.
        s.reserve(10 << 20);
        for (int i = 0; i < 500000 / 4; ++i) {
            const int x = i % 500, y = (i / 500) % 700;
            // Every eighth path sets a stroke colour, alternating gray and CMYK: i = 0 writes G, i
            // = 8 writes K, i = 16 writes G again. That adds 15,625 operators.
            if (i % 8 == 0)
                s += i % 16 ? "0.1 0.2 0.3 0.4 K\n" : "0.5 G\n";
            s += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 10) +
                 ".5 " + std::to_string(y + 3) + " l " + std::to_string(x + 2) + " " +
                 std::to_string(y + 7) + " l S\n";
        }
        p.bytes = s.size();
        CosObj page = p.doc->page(0);
        // Empty is enough, as the content uses only path and device colour operators, which name
        // no resources.
        CosDictPutKeyString(page, "Resources", CosNewDict(cd, true, 1));
        CosDictPutKeyString(
            page, "Contents",
            costest::stream(cd, deflate(s),
                            dict(cd, {{"Filter", costest::name(cd, "FlateDecode")}})));
        p.file = *p.dir / "heavy.pdf";
        p.doc->save(p.file);
        return p;
    }();
    return p;
}

// The colour space is built before the loop and is not timed. With separation false the writer
// gets a null target instead; the rest of the run is identical.
void sepWriter(benchmark::State& state, bool separation) {
    const HeavyPage& p = heavyPage();
    CosDoc cd = p.doc->cos();
    CosObj tint = CosNewDict(cd, false, 5);
    CosDictPutKeyString(tint, "FunctionType", costest::integer(cd, 2));
    CosDictPutKeyString(tint, "Domain", costest::numbers(cd, {0, 1}));
    CosDictPutKeyString(tint, "C0", costest::numbers(cd, {0, 0, 0, 0}));
    CosDictPutKeyString(tint, "C1", costest::numbers(cd, {0, 0, 1, 0}));
    CosDictPutKeyString(tint, "N", costest::integer(cd, 1));
    CosObj sep = CosNewArray(cd, true, 4);
    CosArrayInsert(sep, 0, costest::name(cd, "Separation"));
    CosArrayInsert(sep, 1, costest::name(cd, "Spot9"));
    CosArrayInsert(sep, 2, costest::name(cd, "DeviceCMYK"));
    CosArrayInsert(sep, 3, tint);
    // Declared outside the loop because the writers are given its address; it has to outlive each
    // of them.
    PDFCSpace target(ASAtomFromString("Sep0"), sep);
    for (auto _ : state) {
        PDFSepWriter writer(p.dir->path().c_str(), separation ? &target : nullptr);
        PDPage page = PDDocAcquirePage(p.doc->pd(), 0);
        // Anything but a stream counts as failure, and the message is read while the writer that
        // holds it still exists.
        if (CosObjGetType(writer.makePageForm(page)) != CosStream)
            state.SkipWithError(writer.errorText());
        PDPageRelease(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
}

void BM_SepWriter_Separation_500k(benchmark::State& s) {
    sepWriter(s, true);
}
void BM_SepWriter_Gray_500k(benchmark::State& s) {
    sepWriter(s, false);
}
// The -s option makes mutool rewrite the content streams rather than just copy them. The output
// goes beside the input under one fixed name, so each iteration writes to the same path.
void BM_MutoolClean_500k(benchmark::State& s) {
    const HeavyPage& p = heavyPage();
    outsideProgram(s, {"mutool", "clean", "-s", p.file.string(), (*p.dir / "clean.pdf").string()});
}

// Real time is needed for a fair comparison, since the CPU time of a child process is not counted
// as this process's own. Benchmarks run in registration order by default, so a later peak_rss_mb
// includes earlier peaks; run one alone with --benchmark_filter to get its own figure.
BENCHMARK(BM_InfoParse_1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfoParse_Coverage_1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CMYKParse_1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count replaces the library's habit of repeating until a minimum time is reached, which
// bounds how often the slow cases run.
BENCHMARK(BM_GsInkcov_1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ImageCoverage_300MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_GsInkcov_300MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SepWriter_Separation_500k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SepWriter_Gray_500k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolClean_500k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
