// The host's PDF layer against plain MuPDF and the command-line tools on the same files: open,
// walk every object and save a generated 2,000-page document (qpdf in out), open alone that
// document and a 20,000-page file, open the large file and reach its first or its last page,
// draw a dense page at 300 dpi (mutool draw), and start fphost on a one-page file (headless, and
// with a window when there is a display) beside mutool. The tools' times include starting the
// process; "cpu_ms" is the started program's CPU time. The counter "ratio" of the open, walk and
// save is the host's time over plain MuPDF's, both measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "child_run.h"
#include "pages_road.h"
#include "support/test_support.h"

using namespace fphost;

namespace {

constexpr int kPages = 2000;

ASAtom A(const char* s) {
    return ASAtomFromString(s);
}

PDDoc openDoc(const std::string& path) {
    ASPathName pn = newPathName(path);
    PDDoc doc = PDDocOpen(pn, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, pn);
    return doc;
}

void saveDoc(PDDoc doc, const std::string& path) {
    ASPathName pn = newPathName(path);
    PDDocSave(doc, PDSaveFull, pn, nullptr, nullptr, nullptr);
    ASFileSysReleasePath(nullptr, pn);
}

// Reaching a page: the host finds it in the tree and reads its (inherited) media box.
void readMediaBox(PDDoc doc, ASInt32 index) {
    PDPage page = PDDocAcquirePage(doc, index);
    ASFixedRect box;
    PDPageGetMediaBox(page, &box);
    PDPageRelease(page);
}

CosObj stream(CosDoc doc, const std::string& data) {
    CosObj attrs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, A("FlateDecode")));
    ASStm s = ASMemStmRdOpen(data.data(), data.size());
    CosObj out = CosNewStream(doc, true, s, 0, true, attrs, CosNewNull(), -1);
    ASStmClose(s);
    return out;
}

// Text, paths and an image on every page; the font and the image are shared, each page has its
// own content stream, resources and a link annotation.
std::string pageContent(int page) {
    std::string ops = "q 0.2 0.3 0.5 rg\n";
    char line[160];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(line, sizeof line, "%d %d %d %d re f\n", 40 + i * 40,
                      60 + (page * 7 + i) % 50, 30, 20 + i * 3);
        ops += line;
    }
    ops += "Q BT /F1 11 Tf 72 720 Td 14 TL\n";
    for (int i = 0; i < 20; ++i) {
        std::snprintf(line, sizeof line, "(Page %d, line %d: the quick brown fox jumps) '\n",
                      page + 1, i + 1);
        ops += line;
    }
    ops += "ET q 100 0 0 80 400 500 cm /Im1 Do Q\n";
    return ops;
}

std::string makeBigDocument(const fptest::TempDir& dir) {
    PDDoc doc = PDDocCreate();
    CosDoc cd = PDDocGetCosDoc(doc);
    CosObj font = CosNewDict(cd, true, 4);
    CosDictPutKeyString(font, "Type", CosNewName(cd, false, A("Font")));
    CosDictPutKeyString(font, "Subtype", CosNewName(cd, false, A("Type1")));
    CosDictPutKeyString(font, "BaseFont", CosNewName(cd, false, A("Helvetica")));
    CosDictPutKeyString(font, "Encoding", CosNewName(cd, false, A("WinAnsiEncoding")));
    std::string pixels(64 * 64 * 3, '\0');
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 7) & 0xFF);
    CosObj image = stream(cd, pixels);
    CosObj idict = CosStreamDict(image);
    CosDictPutKeyString(idict, "Type", CosNewName(cd, false, A("XObject")));
    CosDictPutKeyString(idict, "Subtype", CosNewName(cd, false, A("Image")));
    CosDictPutKeyString(idict, "Width", CosNewInteger(cd, false, 64));
    CosDictPutKeyString(idict, "Height", CosNewInteger(cd, false, 64));
    CosDictPutKeyString(idict, "BitsPerComponent", CosNewInteger(cd, false, 8));
    CosDictPutKeyString(idict, "ColorSpace", CosNewName(cd, false, A("DeviceRGB")));
    for (int p = 0; p < kPages; ++p) {
        PDPage page = PDDocCreatePage(doc, p - 1, ASFixedRect{0, 792 << 16, 612 << 16, 0});
        CosObj pageObj = PDPageGetCosObj(page);
        CosDictPutKeyString(pageObj, "Contents", stream(cd, pageContent(p)));
        CosObj res = PDPageGetCosResources(page);
        CosObj fonts = CosNewDict(cd, false, 1);
        CosDictPutKeyString(fonts, "F1", font);
        CosDictPutKeyString(res, "Font", fonts);
        CosObj xobjects = CosNewDict(cd, false, 1);
        CosDictPutKeyString(xobjects, "Im1", image);
        CosDictPutKeyString(res, "XObject", xobjects);
        CosObj annot = CosNewDict(cd, true, 4);
        CosDictPutKeyString(annot, "Type", CosNewName(cd, false, A("Annot")));
        CosDictPutKeyString(annot, "Subtype", CosNewName(cd, false, A("Link")));
        CosObj rect = CosNewArray(cd, false, 4);
        for (int v : {72, 700, 200, 716})
            CosArrayPut(rect, CosArrayLength(rect), CosNewInteger(cd, false, v));
        CosDictPutKeyString(annot, "Rect", rect);
        CosObj annots = CosNewArray(cd, false, 1);
        CosArrayPut(annots, 0, annot);
        CosDictPutKeyString(pageObj, "Annots", annots);
        PDPageRelease(page);
    }
    std::string path = (dir / "big.pdf").string();
    saveDoc(doc, path);
    PDDocClose(doc);
    return path;
}

// One dense page: many filled and stroked paths in several colours, and two columns of text.
std::string makeDensePage(const fptest::TempDir& dir) {
    PDDoc doc = PDDocCreate();
    CosDoc cd = PDDocGetCosDoc(doc);
    PDPage page = PDDocCreatePage(doc, -1, ASFixedRect{0, 792 << 16, 612 << 16, 0});
    std::string ops;
    char line[200];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(line, sizeof line,
                      "%.2f %.2f %.2f rg %.2f %.2f %.2f RG %d w %d %d m %d %d l %d %d l h B\n",
                      (i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0, (i % 5) / 5.0, 0.2, 0.4,
                      1 + i % 3, (i * 37) % 600, (i * 53) % 780, (i * 37 + 40) % 600,
                      (i * 53 + 25) % 780, (i * 37 + 10) % 600, (i * 53 + 60) % 780);
        ops += line;
    }
    ops += "0 g BT /F1 8 Tf 36 760 Td 9.5 TL\n";
    for (int i = 0; i < 78; ++i)
        ops += "(Dense page text: prepress, trapping, separations, overprint, imposition.) '\n";
    ops += "ET\n";
    CosDictPutKeyString(PDPageGetCosObj(page), "Contents", stream(cd, ops));
    CosObj font = CosNewDict(cd, true, 3);
    CosDictPutKeyString(font, "Type", CosNewName(cd, false, A("Font")));
    CosDictPutKeyString(font, "Subtype", CosNewName(cd, false, A("Type1")));
    CosDictPutKeyString(font, "BaseFont", CosNewName(cd, false, A("Times-Roman")));
    CosObj fonts = CosNewDict(cd, false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(PDPageGetCosResources(page), "Font", fonts);
    PDPageRelease(page);
    std::string path = (dir / "dense.pdf").string();
    saveDoc(doc, path);
    PDDocClose(doc);
    return path;
}

// Ten copies of the big document's pages in one file (20,000 pages), written by qpdf.
std::string makeLargeFile(const fptest::TempDir& dir, const std::string& big) {
    std::string path = (dir / "large.pdf").string();
    std::vector<std::string> args{"qpdf", "--empty", "--pages"};
    for (int i = 0; i < 10; ++i)
        args.push_back(big);
    args.insert(args.end(), {"--", path});
    if (fptest::runProgram(args).exitCode != 0)
        return std::string();
    return path;
}

// One page of the big document, for the start-up of the programs.
std::string makeSmallFile(const fptest::TempDir& dir, const std::string& big) {
    std::string path = (dir / "small.pdf").string();
    if (fptest::runProgram({"qpdf", "--empty", "--pages", big, "1", "--", path}).exitCode != 0)
        return std::string();
    return path;
}

struct Files {
    fptest::TempDir dir;
    std::string big;
    std::string dense;
    std::string large;
    std::string small;
    Files()
        : big(makeBigDocument(dir)), dense(makeDensePage(dir)), large(makeLargeFile(dir, big)),
          small(makeSmallFile(dir, big)) {}
};

Files& files() {
    static Files f;
    return f;
}

// --- the host ---

struct Walk {
    long objects = 0;
};

void walkDirect(CosObj obj, Walk& w);

ASBool walkEntry(CosObj a, CosObj b, void* data) {
    auto& w = *static_cast<Walk*>(data);
    walkDirect(a, w);
    walkDirect(b, w);
    return true;
}

void walkDirect(CosObj obj, Walk& w) {
    ++w.objects;
    CosType t = CosObjGetType(obj);
    if ((t == CosDict || t == CosArray) && !CosObjIsIndirect(obj))
        CosObjEnum(obj, &walkEntry, &w);
}

// The last mean time per run of each side, for the ratio the later one reports.
double gHostWalkSave = 0;
double gMupdfWalkSave = 0;

void reportRatio(benchmark::State& state) {
    if (gHostWalkSave > 0 && gMupdfWalkSave > 0)
        state.counters["ratio"] = gHostWalkSave / gMupdfWalkSave;
}

double secondsPerRun(const std::chrono::steady_clock::time_point& start, int64_t runs) {
    return runs > 0
               ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(runs)
               : 0;
}

void BM_HostOpenWalkSave(benchmark::State& state) {
    const std::string in = files().big;
    const std::string out = (files().dir / "host-out.pdf").string();
    long objects = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        PDDoc doc = openDoc(in);
        Walk w;
        CosDocEnumIndirect(
            PDDocGetCosDoc(doc),
            [](CosObj obj, CosObj, void* data) -> ASBool {
                auto& w = *static_cast<Walk*>(data);
                ++w.objects;
                CosType t = CosObjGetType(obj);
                if (t == CosDict || t == CosArray)
                    CosObjEnum(obj, &walkEntry, &w);
                else if (t == CosStream)
                    CosObjEnum(CosStreamDict(obj), &walkEntry, &w);
                return true;
            },
            &w);
        for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i)
            readMediaBox(doc, i);
        saveDoc(doc, out);
        PDDocClose(doc);
        objects = w.objects;
    }
    gHostWalkSave = secondsPerRun(start, state.iterations());
    state.counters["objects"] = static_cast<double>(objects);
    reportRatio(state);
}
BENCHMARK(BM_HostOpenWalkSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a file and doing `use` with the open document, each iteration; the document closes
// after.
template <class Use>
void hostOpen(benchmark::State& state, const std::string& in, Use use) {
    if (in.empty()) {
        state.SkipWithError("no file");
        return;
    }
    for (auto _ : state) {
        PDDoc doc = openDoc(in);
        use(doc);
        PDDocClose(doc);
    }
}

void countPages(PDDoc doc) {
    benchmark::DoNotOptimize(PDDocGetNumPages(doc));
}

// Opening alone (and counting the pages) of the big document and of a large file.
void BM_HostOpenBig(benchmark::State& state) {
    hostOpen(state, files().big, countPages);
}
BENCHMARK(BM_HostOpenBig)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostOpenLarge(benchmark::State& state) {
    hostOpen(state, files().large, countPages);
}
BENCHMARK(BM_HostOpenLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the large file and reaching its first or its last page: the path to the last page of
// a flat tree passes every node.
void BM_HostOpenLargeFirstPage(benchmark::State& state) {
    hostOpen(state, files().large, [](PDDoc doc) { readMediaBox(doc, 0); });
}
BENCHMARK(BM_HostOpenLargeFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostOpenLargeLastPage(benchmark::State& state) {
    hostOpen(state, files().large, [](PDDoc doc) { readMediaBox(doc, PDDocGetNumPages(doc) - 1); });
}
BENCHMARK(BM_HostOpenLargeLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- plain MuPDF, the same work ---

// The same for MuPDF: `use` runs inside the fz_try block, so it may make only C calls.
template <class Use>
void mupdfOpen(benchmark::State& state, const std::string& in, Use use) {
    if (in.empty()) {
        state.SkipWithError("no file");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    for (auto _ : state) {
        fz_try(ctx) {
            pdf_document* doc = pdf_open_document(ctx, in.c_str());
            use(ctx, doc);
            pdf_drop_document(ctx, doc);
        }
        fz_catch(ctx) {
            state.SkipWithError(fz_caught_message(ctx));
            break;
        }
    }
    fz_drop_context(ctx);
}

void mupdfCountPages(fz_context* ctx, pdf_document* doc) {
    benchmark::DoNotOptimize(pdf_count_pages(ctx, doc));
}

void mupdfReadMediaBox(fz_context* ctx, pdf_document* doc, int index) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    benchmark::DoNotOptimize(pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
}

void BM_MupdfOpenBig(benchmark::State& state) {
    mupdfOpen(state, files().big, mupdfCountPages);
}
BENCHMARK(BM_MupdfOpenBig)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MupdfOpenLarge(benchmark::State& state) {
    mupdfOpen(state, files().large, mupdfCountPages);
}
BENCHMARK(BM_MupdfOpenLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MupdfOpenLargeFirstPage(benchmark::State& state) {
    mupdfOpen(state, files().large,
              [](fz_context* ctx, pdf_document* doc) { mupdfReadMediaBox(ctx, doc, 0); });
}
BENCHMARK(BM_MupdfOpenLargeFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MupdfOpenLargeLastPage(benchmark::State& state) {
    mupdfOpen(state, files().large, [](fz_context* ctx, pdf_document* doc) {
        mupdfReadMediaBox(ctx, doc, pdf_count_pages(ctx, doc) - 1);
    });
}
BENCHMARK(BM_MupdfOpenLargeLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void mupdfWalk(fz_context* ctx, pdf_obj* obj, long& count) {
    ++count;
    if (pdf_is_indirect(ctx, obj))
        return;
    if (pdf_is_dict(ctx, obj)) {
        for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i) {
            mupdfWalk(ctx, pdf_dict_get_key(ctx, obj, i), count);
            mupdfWalk(ctx, pdf_dict_get_val(ctx, obj, i), count);
        }
    } else if (pdf_is_array(ctx, obj)) {
        for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
            mupdfWalk(ctx, pdf_array_get(ctx, obj, i), count);
    }
}

void BM_MupdfOpenWalkSave(benchmark::State& state) {
    const std::string in = files().big;
    const std::string out = (files().dir / "mupdf-out.pdf").string();
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    long objects = 0;
    fz_var(objects);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        long count = 0;
        fz_try(ctx) {
            pdf_document* doc = pdf_open_document(ctx, in.c_str());
            for (int num = 1, n = pdf_xref_len(ctx, doc); num < n; ++num) {
                pdf_obj* obj = pdf_load_object(ctx, doc, num);
                mupdfWalk(ctx, obj, count);
                pdf_drop_obj(ctx, obj);
            }
            for (int i = 0, n = pdf_count_pages(ctx, doc); i < n; ++i)
                mupdfReadMediaBox(ctx, doc, i);
            pdf_write_options opts = pdf_default_write_options;
            opts.do_garbage = 1;
            pdf_save_document(ctx, doc, out.c_str(), &opts);
            pdf_drop_document(ctx, doc);
        }
        fz_catch(ctx) {
            state.SkipWithError(fz_caught_message(ctx));
            break;
        }
        objects = count;
    }
    gMupdfWalkSave = secondsPerRun(start, state.iterations());
    fz_drop_context(ctx);
    state.counters["objects"] = static_cast<double>(objects);
    reportRatio(state);
}
BENCHMARK(BM_MupdfOpenWalkSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpdfRewrite(benchmark::State& state) {
    const std::string in = files().big;
    const std::string out = (files().dir / "qpdf-out.pdf").string();
    for (auto _ : state) {
        auto r = fptest::runProgram({"qpdf", in, out});
        if (r.exitCode != 0) {
            state.SkipWithError("qpdf failed");
            break;
        }
    }
}
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- drawing at 300 dpi ---

constexpr int kWidth = 612 * 300 / 72;
constexpr int kHeight = 792 * 300 / 72;

void BM_HostDraw300(benchmark::State& state) {
    PDDoc doc = openDoc(files().dense);
    PDPage page = PDDocAcquirePage(doc, 0);
    // Rows padded to 4 bytes, as asked below.
    const size_t stride = (static_cast<size_t>(kWidth) * 3 + 3) / 4 * 4;
    std::vector<char> buffer(stride * kHeight);
    ASCab options = ASCabNew();
    ASCabPutBool(options, "SmoothText", true);
    ASCabPutBool(options, "SmoothLineArt", true);
    const float s = 300.0f / 72;
    ASRealMatrix m{s, 0, 0, s, 0, 0};
    ASRealRect dest{0, static_cast<float>(kHeight), static_cast<float>(kWidth), 0};
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), '\xff');
        ASInt32 rc = PDPageDrawContentsToMemory(
            page, CosNewNull(), A("DeviceRGB"), 0, 0, 8, options, 4, nullptr, &m, &dest, &dest,
            buffer.data(), static_cast<ASInt32>(buffer.size()), nullptr);
        if (rc <= 0) { // the bytes drawn, or a failure code
            state.SkipWithError("drawing failed");
            break;
        }
    }
    ASCabDestroy(options);
    PDPageRelease(page);
    PDDocClose(doc);
}
BENCHMARK(BM_HostDraw300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MupdfDraw300(benchmark::State& state) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    fz_document* doc = fz_open_document(ctx, files().dense.c_str());
    fz_page* page = fz_load_page(ctx, doc, 0);
    for (auto _ : state) {
        fz_pixmap* pix = nullptr;
        fz_var(pix);
        fz_try(ctx) {
            pix = fz_new_pixmap_from_page(ctx, page, fz_scale(300.0f / 72, 300.0f / 72),
                                          fz_device_rgb(ctx), 0);
        }
        fz_catch(ctx) {
            state.SkipWithError(fz_caught_message(ctx));
            break;
        }
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}
BENCHMARK(BM_MupdfDraw300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolDraw300(benchmark::State& state) {
    const std::string out = (files().dir / "mutool.pnm").string();
    for (auto _ : state) {
        auto r = fptest::runProgram(
            {"mutool", "draw", "-q", "-r", "300", "-c", "rgb", "-o", out, files().dense, "1"});
        if (r.exitCode != 0) {
            state.SkipWithError("mutool failed");
            break;
        }
    }
}
BENCHMARK(BM_MutoolDraw300)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the pages of a long flat tree drawn one after another and thumbnailed ---

// A flat tree (one Kids array, as qpdf writes it) of n pages of 200 x 200 points, each a CMYK
// and an RGB square and its number in Helvetica, made by pikepdf.
std::string flatDocument(int n) {
    static std::map<int, std::string> made;
    auto& path = made[n];
    if (!path.empty())
        return path;
    const std::string out = (files().dir / ("flat" + std::to_string(n) + ".pdf")).string();
    auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.new()\n"
         "font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font,\n"
         "    Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))\n"
         "for i in range(int(sys.argv[2])):\n"
         "    ops = b'0.6 0.1 0.2 0.05 k 10 10 100 100 re f 1 0 0 rg 50 50 60 60 re f '\n"
         "    ops += b'BT /F1 24 Tf 20 150 Td (Page %d) Tj ET' % (i + 1)\n"
         "    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 200],\n"
         "        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),\n"
         "        Contents=pdf.make_stream(ops))\n"
         "    pdf.pages.append(pikepdf.Page(page))\n"
         "pdf.save(sys.argv[1])\n",
         out, std::to_string(n)});
    if (r.exitCode == 0)
        path = out;
    return path;
}

enum class PagesDrawn { Paged, Thumbnailed };

// Every page drawn by number at 72 dpi, as the page view pages through a document, or every
// page's thumbnail made in one call, as the documents view asks: the process's processor time
// over the pass, beside `mutool draw` of the same pages at the same size (its own by wait4).
void drawnLong(benchmark::State& state, PagesDrawn how) {
    const int n = int(state.range(0));
    const std::string path = flatDocument(n);
    if (path.empty()) {
        state.SkipWithError("pikepdf failed");
        return;
    }
    constexpr int kSide = 200;
    std::vector<char> buffer(kSide * kSide * 3);
    ASRealMatrix m{1, 0, 0, 1, 0, 0};
    ASRealRect dest{0, kSide, kSide, 0};
    std::vector<double> ours, peers;
    for (auto _ : state) {
        state.PauseTiming();
        PDDoc doc = openDoc(path);
        const double start = fpbench::processCpuSeconds();
        bool ok = true;
        if (how == PagesDrawn::Thumbnailed) {
            PDDocCreateThumbs(doc, 0, n - 1, A("DeviceRGB"), 8, 0, nullptr, nullptr, nullptr);
        } else {
            for (int i = 0; i < n && ok; ++i) {
                PDPage page = PDDocAcquirePage(doc, i);
                ok = PDPageDrawContentsToMemory(page, CosNewNull(), A("DeviceRGB"), 0, 0, 8,
                                                nullptr, 1, nullptr, &m, &dest, &dest,
                                                buffer.data(),
                                                static_cast<ASInt32>(buffer.size()), nullptr) > 0;
                PDPageRelease(page);
            }
        }
        ours.push_back(fpbench::processCpuSeconds() - start);
        PDDocClose(doc);
        if (!ok) {
            state.SkipWithError("drawing failed");
            return;
        }
        rusage u{};
        const std::vector<std::string> size =
            how == PagesDrawn::Thumbnailed ? std::vector<std::string>{"-w", "106", "-h", "106"}
                                           : std::vector<std::string>{"-r", "72"};
        std::vector<std::string> argv = {"mutool", "draw", "-q"};
        argv.insert(argv.end(), size.begin(), size.end());
        for (const char* a : {"-c", "rgb", "-F", "pnm", "-o", "/dev/null"})
            argv.emplace_back(a);
        argv.push_back(path);
        argv.push_back("1-" + std::to_string(n));
        fpbench::runChild(argv, &u);
        peers.push_back(fpbench::cpuSeconds(u));
        state.ResumeTiming();
    }
    fpbench::reportPagesRoad(state, ours, peers, n);
}

void BM_HostPagingLong(benchmark::State& state) {
    drawnLong(state, PagesDrawn::Paged);
}
BENCHMARK(BM_HostPagingLong)->Apply(fpbench::longDocumentSizes);

void BM_HostThumbsLong(benchmark::State& state) {
    drawnLong(state, PagesDrawn::Thumbnailed);
}
BENCHMARK(BM_HostThumbsLong)->Apply(fpbench::longDocumentSizes);

// --- starting the programs on a one-page file ---

// CPU time of the children waited for so far, in milliseconds.
double childCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A program run on the small file, its start-up and exit included. Beside the wall time, the
// counter "cpu_ms" gives the program's own CPU time per run, which a loaded machine disturbs
// far less.
void runOnSmallFile(benchmark::State& state, std::vector<std::string> args) {
    if (files().small.empty()) {
        state.SkipWithError("no file");
        return;
    }
    args.push_back(files().small);
    const double before = childCpuMs();
    for (auto _ : state) {
        if (fptest::runProgram(args).exitCode != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    state.counters["cpu_ms"] =
        benchmark::Counter((childCpuMs() - before) / static_cast<double>(state.iterations()));
}

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}

// Headless fphost loads no window toolkit.
void BM_FphostStartHeadless(benchmark::State& state) {
    runOnSmallFile(state, {fphostPath(), "--headless", "--no-plugin"});
}
BENCHMARK(BM_FphostStartHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FphostStartHeadlessWithPlugIn(benchmark::State& state) {
    runOnSmallFile(state, {fphostPath(), "--headless"});
}
BENCHMARK(BM_FphostStartHeadlessWithPlugIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// With a display: the window module and GTK load, the document opens in a window, and the run
// ends once the (empty) script has played.
void BM_FphostStartWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display");
        return;
    }
    runOnSmallFile(state,
                   {fphostPath(), "--no-plugin", "--exit-after-script", "--script", "/dev/null"});
}
BENCHMARK(BM_FphostStartWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// mutool's own start-up and the file's open, for the comparison.
void BM_MutoolInfo(benchmark::State& state) {
    runOnSmallFile(state, {"mutool", "info"});
}
BENCHMARK(BM_MutoolInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
