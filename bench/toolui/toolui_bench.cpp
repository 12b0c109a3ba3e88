// The message list of the tool panels: 5,000 long messages added to a list whose column holds
// about 60 characters, and the same list rewrapped after its column was widened to about 90,
// each timed per message; beside them Pango breaking the same texts at the same widths in the
// list's font, the work the toolkit's own text layout does for one wrapped label.
// The documents view's thumbnails: 200 pages put into the page-bitmap cache at a 250-pixel
// width (first pass: renders) and asked again (second pass: hits counted), and one page's
// cached render asked inside and outside its tolerances; beside mutool drawing the same pages
// at the same width (wall-clock times, since mutool runs in a process of its own).
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <wx/dcclient.h>
#include <wx/fontutil.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "bench_pages.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "toolkit_bench.h"
#include "toolui/cached_page.h"
#include "toolui/report_wx_list.h"
#include "view/cached_bitmap.h"
#include "view/gev_page_bitmap.h"

namespace {

// This is both the number of texts messages() makes and the items each iteration of the three
// message benchmarks reports, so their rates compare per message.
constexpr int kMessages = 5000;

// Messages as the preflight engines write them: a path, then words, 200 to 400 characters.
const std::vector<std::wstring>& messages() {
    // Built on the first call and shared after that. The benchmarks call it before their timing
    // loops, so making the texts is not timed.
    static const std::vector<std::wstring> all = [] {
        static const wchar_t* const words[] = {L"separation",
                                               L"overprint",
                                               L"Pantone 286 C",
                                               L"knockout",
                                               L"trapping",
                                               L"image",
                                               L"resolution",
                                               L"below",
                                               L"150 ppi",
                                               L"page",
                                               L"object",
                                               L"DeviceN",
                                               L"converted",
                                               L"to",
                                               L"CMYK",
                                               L"with",
                                               L"the",
                                               L"output",
                                               L"intent",
                                               L"profile",
                                               L"ISO Coated v2 (ECI)",
                                               L"total area coverage",
                                               L"exceeds",
                                               L"330%"};
        // The fixed seed gives the same texts on each run with the same standard library. The
        // distributions are not specified bit for bit, so another library may draw other texts.
        std::mt19937 rng(11);
        std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
        std::uniform_int_distribution<size_t> length(200, 400);
        std::vector<std::wstring> out;
        for (int i = 0; i < kMessages; ++i) {
            // The number runs from 4711 to 9710, so no two texts are equal.
            std::wstring text = L"/work/jobs/" + std::to_wstring(4711 + i) + L"/pages.pdf: ";
            const size_t n = length(rng);
            // Whole entries are added until the text has at least n characters, so it can run past
            // n: at 199 of 200, "total area coverage" and its space make it 219. Each text ends in
            // a space.
            while (text.size() < n) {
                text += words[pick(rng)];
                text += L' ';
            }
            out.push_back(text);
        }
        return out;
    }();
    return all;
}

// A frame with a one-column list and the ReportWxList that fills it. The two raw pointers belong
// to wx, where the frame owns its child list; only the ReportWxList is owned here.
struct ListWindow {
    wxFrame* frame;
    wxListCtrl* list;
    std::unique_ptr<ReportWxList> messages;
    ListWindow() {
        frame = new wxFrame(nullptr, wxID_ANY, "messages", wxDefaultPosition, wxSize(900, 500));
        list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(880, 480),
                              wxLC_REPORT | wxLC_NO_HEADER);
        // Column 0 must exist before setColumnChars() gives it a width.
        list->InsertColumn(0, wxEmptyString);
        messages = std::make_unique<ReportWxList>(list);
        setColumnChars(60);
    }
    ~ListWindow() {
        // The ReportWxList was given the list, so it goes before the frame takes the list with it.
        // Destroy() is used instead of delete because wx puts off deleting a top-level window
        // until pending events are handled.
        messages.reset();
        frame->Destroy();
    }
    // The mean width of the lower-case letters in the list's font, cut to whole pixels: 190 pixels
    // for the 26 letters give 7.
    int charWidth() const {
        wxClientDC dc(list);
        dc.SetFont(list->GetFont());
        return dc.GetTextExtent("abcdefghijklmnopqrstuvwxyz").x / 26;
    }
    // The 23 pixels come on top of the text's width, and BM_PangoWrapSameMessages takes the same
    // 23 off again, so change both together. With letters of 7 pixels, 60 characters give a column
    // of 443 and 90 give 653.
    void setColumnChars(int chars) { list->SetColumnWidth(0, chars * charWidth() + 23); }
};

void BM_MessageListAdd(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    const auto& texts = messages();
    for (auto _ : state) {
        // Each iteration fills a new, empty list; making the window is kept out of the time.
        state.PauseTiming();
        ListWindow window;
        state.ResumeTiming();
        for (const std::wstring& text : texts)
            window.messages->AddText(0, text.c_str(), ReportRepeat::Add);
        benchmark::DoNotOptimize(window.messages->GetRowCount());
        state.PauseTiming();
        state.counters["rows"] = window.messages->GetRowCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MessageListAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MessageListRewrap(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    const auto& texts = messages();
    ListWindow window;
    for (const std::wstring& text : texts)
        window.messages->AddText(0, text.c_str(), ReportRepeat::Add);
    // The column starts at 60 characters and the flag is flipped before use, so the first rewrap
    // is to 90 and each later one also meets a changed width.
    bool wide = false;
    for (auto _ : state) {
        state.PauseTiming();
        wide = !wide;
        window.setColumnChars(wide ? 90 : 60);
        state.ResumeTiming();
        window.messages->Rewrap();
        benchmark::DoNotOptimize(window.messages->GetRowCount());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
// An even count, so the mean covers two rewraps to 90 characters and two back to 60.
BENCHMARK(BM_MessageListRewrap)->Unit(benchmark::kMillisecond)->Iterations(4);

// The peer: Pango breaks each text at the column's width in the list's font.
void BM_PangoWrapSameMessages(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    ListWindow window;
    // The column's width without the 23 pixels setColumnChars() added, which leaves 60 mean letter
    // widths for Pango to break at.
    const int width = window.list->GetColumnWidth(0) - 23;
    // Nothing is drawn. The small surface is there only because a cairo context needs one, and the
    // layout is made from that context.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Pango copies the description, so the temporary wxFont it comes from may go at the end of
    // this statement.
    pango_layout_set_font_description(layout,
                                      window.list->GetFont().GetNativeFontInfo()->description);
    // Pango measures in units of 1/PANGO_SCALE, so 420 pixels are passed as 420 * 1024 = 430080.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // Breaks between words, and inside a word only where it does not fit on a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Converted before the loop, so that only Pango's work is timed.
    std::vector<std::string> utf8;
    for (const std::wstring& text : messages())
        utf8.push_back(wxString(text).utf8_string());
    long lines = 0;
    for (auto _ : state) {
        for (const std::string& text : utf8) {
            pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
            // Pango lays text out only when asked for a result. Without this call the loop would
            // set texts and break no lines.
            lines += pango_layout_get_line_count(layout);
        }
    }
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(state.iterations() * kMessages);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoWrapSameMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kThumbPages = 200;
constexpr int kThumbWidth = 250;

// One folder for the whole process, made at the first call; it takes the thumbnail document, the
// tool's working files and mutool's images.
fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

// 200 pages of process fills, a stroked grid, text and one shared RGB image.
const std::string& thumbsFile() {
    // The document is built and saved once, by whichever benchmark asks first; the others open the
    // same file.
    static const std::string path = [] {
        using namespace costest;
        TestDoc doc(kThumbPages);
        CosDoc c = doc.cos();
        CosObj image = fpbench::sampleRgbImage(c);
        CosObj font = dict(c);
        CosDictPutKeyString(font, "Type", name(c, "Font"));
        CosDictPutKeyString(font, "Subtype", name(c, "Type1"));
        CosDictPutKeyString(font, "BaseFont", name(c, "Helvetica"));
        for (int i = 0; i < kThumbPages; ++i) {
            CosObj res = dict(c);
            CosObj xobjects = dict(c);
            CosDictPutKeyString(xobjects, "Im0", image);
            CosDictPutKeyString(res, "XObject", xobjects);
            CosObj fonts = dict(c);
            CosDictPutKeyString(fonts, "F1", font);
            CosDictPutKeyString(res, "Font", fonts);
            // The third box is 100 + i wide, from 100 to 299, and the text carries the page
            // number, so no two pages have the same content.
            std::string content = "1 0 0 0 k 50 50 200 200 re f\n0 1 0 0 k 150 150 200 200 re f\n"
                                  "0 0 1 0 k 300 300 " +
                                  std::to_string(100 + i) + " 100 re f\nq 0.5 w 0 0 0 1 K\n";
            // Adds 21 horizontal lines at y = 36 to 756 and 21 vertical ones at x = 36 to 576 to a
            // single path, which is not painted until the S after the loop.
            for (int g = 0; g <= 20; ++g)
                content += "36 " + std::to_string(36 + g * 36) + " m 576 " +
                           std::to_string(36 + g * 36) + " l " + std::to_string(36 + g * 27) +
                           " 36 m " + std::to_string(36 + g * 27) + " 756 l\n";
            // S strokes the whole grid at once, and the first Q ends the q opened before the loop,
            // so the line width and stroke colour do not reach the image and text.
            content += "S Q q 200 0 0 200 350 520 cm /Im0 Do Q\n"
                       "BT /F1 24 Tf 72 720 Td (Page " +
                       std::to_string(i + 1) + " of the thumbnails) Tj ET\n";
            CosDictPutKeyString(doc.page(i), "Resources", res);
            CosDictPutKeyString(doc.page(i), "Contents", stream(c, content, dict(c)));
        }
        const auto file = benchFolder() / "thumbs.pdf";
        doc.save(file);
        std::printf("thumbnails: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

// The transform of a thumbnail: the page's width to the thumbnail width, y down.
BmpTransform thumbTransform() {
    // For a page of 612 by 792 points the scale is about 0.4085. The page's top edge, y = 792,
    // lands on 0 and its bottom edge, y = 0, on about 323.5.
    const double scale = double(kThumbWidth) / 612;
    BmpTransform t;
    t.a = scale;
    t.d = -scale;
    t.f = 792 * scale;
    return t;
}

// First pass: every page rendered into a fresh cache at the thumbnail width, as the documents
// view fills it.
void BM_ThumbnailsFirstPass(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    costest::bindHost();
    costest::TestDoc doc{std::filesystem::path(thumbsFile())};
    const BmpTransform t = thumbTransform();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Dropped outside the timing. If the bitmaps of the last iteration stayed, this pass would
        // time lookups instead of renders.
        CachedBitmap::ReleaseInstance();
        CachedBitmap::SetRenderer(RenderPageBitmap);
        state.ResumeTiming();
        made = 0;
        // The cache is asked for pages 1 to 200, while doc.page() and CachedPage::update() in this
        // file count from 0.
        for (int page = 1; page <= kThumbPages; ++page) {
            CachedBmpEntry e;
            made += CachedBitmap::Instance()->CreateCachedBmp(
                e, t, doc.pd(), page, 0xFFFFFFFF, nullptr, CachedBitmap::BmpOwner::Cache);
        }
        benchmark::DoNotOptimize(made);
    }
    state.counters["rendered"] = made;
    // The cache was filled with this document's handle, so it is released while doc is still open.
    CachedBitmap::ReleaseInstance();
    state.SetItemsProcessed(state.iterations() * kThumbPages);
}
BENCHMARK(BM_ThumbnailsFirstPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Second pass: the same requests answered from the filled cache (exact hits counted).
void BM_ThumbnailsSecondPass(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    costest::bindHost();
    costest::TestDoc doc{std::filesystem::path(thumbsFile())};
    const BmpTransform t = thumbTransform();
    CachedBitmap::ReleaseInstance();
    CachedBitmap::SetRenderer(RenderPageBitmap);
    // Fills the cache before the loop, with the same transform the lookups use, so the renders
    // stay out of the time.
    for (int page = 1; page <= kThumbPages; ++page) {
        CachedBmpEntry e;
        CachedBitmap::Instance()->CreateCachedBmp(e, t, doc.pd(), page, 0xFFFFFFFF, nullptr,
                                                  CachedBitmap::BmpOwner::Cache);
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int page = 1; page <= kThumbPages; ++page) {
            CachedBmpEntry e;
            // Only a result of 2 counts as a hit; the comparison adds 1 for it and 0 for any other
            // value, so 200 means every page was found exactly.
            hits += CachedBitmap::Instance()->FindCachedBmp(e, doc.pd(), page, t) == 2;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    CachedBitmap::ReleaseInstance();
    state.SetItemsProcessed(state.iterations() * kThumbPages);
}
BENCHMARK(BM_ThumbnailsSecondPass)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();

// One page's cached render asked again with a matrix moved inside its tolerances (argument 0:
// no render) or outside them (1: a render each time), at the thumbnail width.
void BM_CachedPageRequests(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    costest::bindHost();
    // The order of these locals matters: they are destroyed in reverse, so the cached page goes
    // before the tool, and the tool before the info and the document it was given.
    costest::TestDoc doc{std::filesystem::path(thumbsFile())};
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(benchFolder().path().c_str()), &info, nullptr, nullptr,
                 FilePath());
    const double zoom = double(kThumbWidth) / 612;
    // To 16.16 fixed point, rounded to nearest. The cast cuts towards zero, hence the half with
    // the sign of v: with +0.5, -1.0 would become -65535 instead of -65536.
    auto fx = [](double v) { return ASFixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
    const int width = kThumbWidth, height = int(792 * zoom + 0.5);
    // In the order left, top, right, bottom: the whole page, with y up.
    const ASFixedRect rect{0, fx(792), fx(612), 0};
    ASFixedMatrix matrix{fx(zoom), 0, 0, fx(zoom), 0, 0};
    // Inside: a hundredth of a pixel; outside: half a pixel.
    const ASFixed step = state.range(0) == 0 ? ASFixed(655) : ASFixed(32768);
    CachedPage page;
    // The first render is made here, at h = 0, and left out of the counters; the loop's requests
    // are then measured against an existing one.
    page.update(&tool, 0, width, height, rect, matrix, nullptr, CachedPage::PDFXInfo::Hidden,
                nullptr, nullptr, 0, 0, 0, 1);
    int renders = 0, requests = 0;
    for (auto _ : state) {
        // Switches between 0 and the step instead of adding it, so that the shift does not build
        // up: 200 additions of 655 would come to about two pixels and leave the tolerance.
        matrix.h = matrix.h == 0 ? step : 0;
        renders += page.update(&tool, 0, width, height, rect, matrix, nullptr,
                               CachedPage::PDFXInfo::Hidden, nullptr, nullptr, 0, 0, 0, 1);
        ++requests;
    }
    state.counters["renders"] = renders;
    state.counters["requests"] = requests;
}
BENCHMARK(BM_CachedPageRequests)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The peer: mutool draws the same pages at the same width into one image stream.
void BM_MutoolDrawSameThumbnails(benchmark::State& state) {
    // mutool puts the page number in place of %d, so the pages go to thumb1.pnm to thumb200.pnm,
    // and each iteration writes over them.
    const std::string out = (benchFolder() / "thumb%d.pnm").string();
    int exitCode = 0;
    std::string failure;
    for (auto _ : state) {
        auto r = fptest::runProgram({"mutool", "draw", "-q", "-w", std::to_string(kThumbWidth),
                                     "-o", out, thumbsFile(),
                                     "1-" + std::to_string(kThumbPages)});
        exitCode = r.exitCode;
        // Keeps the first line of the output for the message; when there is no line break, find()
        // gives npos and substr() takes it all.
        if (exitCode != 0)
            failure = r.out.substr(0, r.out.find('\n'));
        benchmark::DoNotOptimize(exitCode);
    }
    if (exitCode != 0)
        state.SkipWithError(("mutool draw failed: " + failure).c_str());
    state.SetItemsProcessed(state.iterations() * kThumbPages);
}
BENCHMARK(BM_MutoolDrawSameThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// Takes the place of BENCHMARK_MAIN(), because the toolkit must be running before a benchmark
// makes a window.
int main(int argc, char** argv) {
    return fpbench::runWithToolkit(argc, argv, "toolui_bench");
}
