/*
 * Renders a PDF page either through the host's API or through the mutool program and brings both
 * results into the same packed pixel form, so that compare can put a number on how far apart they
 * are. For the document itself, a full save is turned by qpdf and a small Python script into
 * sorted JSON text, and two such texts taken before and after some work show whether its objects
 * changed. FailingHostRender swaps the host's function table for a patched copy, whose call
 * counter and raise switch are state of this whole file.
 */
#include "toolui/support/render_oracles.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace rendertest {

namespace {

fs::path makePages() {
    static fptest::TempDir dir; // lives to the program's end, then goes
    const fs::path script = fptest::sourceDir() / "tests/toolui/support/render_pages.py";
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), script.string(), dir.path().string()});
    // The failure is recorded without stopping, since gtest's fatal assertions need a function
    // returning void; the folder is returned all the same.
    if (r.exitCode != 0)
        ADD_FAILURE_AT(__FILE__, __LINE__);
    return dir.path();
}

// Drops the trailer's /ID from qpdf's JSON, as each save writes a new one, and its /Size: an
// object made and dropped again during a render (a placeholder of hidden marks) leaves a free
// number behind, and the objects themselves are all listed.
const char* kStateScript = R"(import json, sys
j = json.load(open(sys.argv[1]))
for part in j["qpdf"]:
    t = part.get("trailer") if isinstance(part, dict) else None
    if t and "value" in t:
        t["value"].pop("/ID", None)
        t["value"].pop("/Size", None)
print(json.dumps(j, sort_keys=True))
)";

// The replacement is a plain function without an object behind it, so its counter and switch live
// here; each FailingHostRender sets both anew.
int gFailingCalls = 0;
bool gRaise = false;
PDModelHFTProcs gFailingTable;

ASInt32 failingDraw(PDPage, CosObj, ASAtom, ASInt32, ASInt32, ASInt32, ASCab, ASInt32, void*,
                    const ASRealMatrix*, const ASRealRect*, const ASRealRect*, char*, ASInt32,
                    ASCancelProc) {
    // Counted before the raise, because ASRaise does not come back; the return below is reached
    // only when gRaise is false.
    ++gFailingCalls;
    if (gRaise)
        ASRaise(0x40000000 | (2 << 16) | 7);
    return kPDDrawError;
}

} // namespace

const fs::path& pageFolder() {
    // Built on the first call, so Python starts only in a run that asks for a page, and later
    // calls reuse the folder.
    static const fs::path folder = makePages();
    return folder;
}

fs::path pageFile(const char* name) {
    return pageFolder() / name;
}

// A host error raised while opening ends in the handler and becomes null. The result is returned
// after END_HANDLER because a plain return between DURING and HANDLER would leave the host's error
// frame in place.
PDDoc openDocument(const fs::path& file) {
    PDDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    doc = PDDocOpen(path, fsys, nullptr, true);
    ASFileSysReleasePath(fsys, path);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

Picture Picture::turnedClockwise() const {
    Picture out;
    out.width = height;
    out.height = width;
    out.pixels.resize(pixels.size());
    // The pixel at (x, y) lands in row x, column height - 1 - y. In a picture 3 wide and 2 high,
    // the top left pixel goes to index 1, the top right of the new 2 by 3 picture, and (2, 1) goes
    // to index 2 * 2 + 0 = 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.pixels[size_t(x) * size_t(out.width) + size_t(height - 1 - y)] = at(x, y);
    return out;
}

void cropBox(PDDoc doc, int pageIndex, double box[4]) {
    PDPage page = PDDocAcquirePage(doc, pageIndex);
    ASFixedRect r{};
    PDPageGetCropBox(page, &r);
    PDPageRelease(page);
    // ASFixed holds 16 bits of fraction, so 40108032 / 65536 gives 612 points. The smaller of
    // bottom and top goes into box[1], whichever way up the rectangle is.
    box[0] = r.left / 65536.0;
    box[1] = std::min(r.bottom, r.top) / 65536.0;
    box[2] = r.right / 65536.0;
    box[3] = std::max(r.bottom, r.top) / 65536.0;
}

Picture hostRender(PDDoc doc, int pageIndex, double zoom) {
    double box[4];
    cropBox(doc, pageIndex, box);
    Picture out;
    // Adding 0.5 before the cut rounds to the nearest pixel: 595.28 points at zoom 2 are 1190.56,
    // which gives 1191.
    out.width = int((box[2] - box[0]) * zoom + 0.5);
    out.height = int((box[3] - box[1]) * zoom + 0.5);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16. The
    // buffer starts as 0xFF so that places the page does not paint stay white.
    const size_t stride = (size_t(out.width) * 3 + 3) / 4 * 4;
    std::vector<char> buffer(stride * size_t(out.height), char(0xFF));
    // Scales by zoom and moves the crop box's lower left corner to the origin: with box[0] = 10
    // and zoom 2, x = 10 becomes 20 - 20 = 0.
    const ASRealMatrix m{float(zoom),          0, 0, float(zoom), float(-box[0] * zoom),
                         float(-box[1] * zoom)};
    const ASRealRect dest{0, float(out.height), float(out.width), 0};
    ASCab options = ASCabNew();
    ASCabPutBool(options, "SmoothText", true);
    ASCabPutBool(options, "SmoothLineArt", true);
    ASCabPutBool(options, "SmoothImage", true);
    PDPage page = PDDocAcquirePage(doc, pageIndex);
    const ASInt32 r = PDPageDrawContentsToMemory(page, CosNewNull(), ASAtomFromString("DeviceRGB"),
                                                 0, 0, 8, options, 4, nullptr, &m, &dest, &dest,
                                                 buffer.data(), ASInt32(buffer.size()), nullptr);
    // Page and options are given back before the result is looked at, so the failing return below
    // needs no cleanup of its own.
    PDPageRelease(page);
    ASCabDestroy(options);
    if (r <= 0)
        return Picture();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Rows are found by stride, not by width * 3, which skips the padding at each row's
            // end.
            const auto* p = reinterpret_cast<const uint8_t*>(buffer.data() + size_t(y) * stride +
                                                             size_t(x) * 3);
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    return out;
}

Picture mutoolRender(const fs::path& file, int page, double zoom) {
    fptest::TempDir dir;
    const fs::path png = dir / "page.png";
    std::ostringstream dpi;
    dpi << 72.0 * zoom;
    const fptest::RunResult r =
        fptest::runProgram({"mutool", "draw", "-q", "-r", dpi.str(), "-o", png.string(),
                            file.string(), std::to_string(page)});
    Picture out;
    wxImage image;
    // wxImage can read the file only if a PNG handler has been registered beforehand. Without one,
    // or when mutool fails, the picture stays empty.
    if (r.exitCode != 0 || !image.LoadFile(png.string(), wxBITMAP_TYPE_PNG))
        return out;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const unsigned char* d = image.GetData();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    // wxImage keeps its RGB bytes without row padding, so one running index covers the whole
    // picture.
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = (uint32_t(d[3 * i]) << 16) | (uint32_t(d[3 * i + 1]) << 8) | d[3 * i + 2];
    return out;
}

std::string Difference::text() const {
    std::ostringstream s;
    s << "mean " << mean << ", far " << farShare * 100 << "%";
    return s.str();
}

Difference compare(const Picture& a, const Picture& b, int limit) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        // Real values stay within 255 for the mean and 1 for the share, so 1e9 exceeds any
        // sensible tolerance. Two empty pictures end here too, so two failed renders never pass as
        // equal.
        d.mean = d.farShare = 1e9;
        return d;
    }
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        for (int shift : {16, 8, 0}) {
            const int delta =
                std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
            sum += delta;
            worst = std::max(worst, delta);
        }
        // A pixel counts once, by its worst channel, and only above the limit. One pixel with
        // differences 10, 0 and 2 at limit 8 gives a mean of 12 / 3 = 4 and a share of 1.
        far += worst > limit;
    }
    d.mean = sum / (3.0 * double(a.pixels.size()));
    d.farShare = double(far) / double(a.pixels.size());
    return d;
}

::testing::AssertionResult sameState(const std::string& before, const std::string& after) {
    if (before == after)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    // Shows up to 80 characters before the difference without letting the unsigned value wrap
    // below 0: at 200 starts at 120, at 30 starts at 0. As from never exceeds either length,
    // substr cannot throw.
    const size_t from = at > 80 ? at - 80 : 0;
    return ::testing::AssertionFailure()
           << "the document changed at " << at << ": before ..." << before.substr(from, 200)
           << "... after ..." << after.substr(from, 200) << "...";
}

bool needsSave(PDDoc doc) {
    return (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
}

std::string documentState(PDDoc doc, const fs::path& folder) {
    // The names are fixed, so a second call with the same folder overwrites the first one's files;
    // compare the returned texts, not the files.
    const fs::path pdf = folder / "state.pdf", json = folder / "state.json",
                   script = folder / "state.py";
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), pdf.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    // Collected: objects a render made and dropped again are no change of the document.
    params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
    params.newPath = path;
    params.fileSys = fsys;
    PDDocSaveWithParams(doc, &params);
    ASFileSysReleasePath(fsys, path);
    fptest::writeFile(script, kStateScript);
    // Inline stream data brings page contents into the comparison, and decoding them keeps mere
    // differences of compression out of it. qpdf exits with 3 on warnings, so these count as
    // failure here too.
    const fptest::RunResult q =
        fptest::runProgram({"qpdf", "--json=2", "--json-stream-data=inline",
                            "--decode-level=generalized", pdf.string(), json.string()});
    if (q.exitCode != 0)
        return "qpdf failed: " + q.out;
    const fptest::RunResult s =
        fptest::runProgram({fptest::python3(), script.string(), json.string()});
    return s.exitCode == 0 ? s.out : "state failed: " + s.out;
}

FailingHostRender::FailingHostRender(bool raise) : saved_(gPDModelHFT) {
    // The whole table is copied and one entry replaced, so other calls through it still reach the
    // host. The pointer is switched last, once the copy, switch and counter are ready.
    gFailingTable = *hftProcs<PDModelHFTProcs>(gPDModelHFT);
    gFailingTable.PDPageDrawContentsToMemory = failingDraw;
    gRaise = raise;
    gFailingCalls = 0;
    gPDModelHFT = reinterpret_cast<HFT>(&gFailingTable);
}

// Puts back the table found at construction, so objects whose lives overlap must end in reverse
// order, as nested scopes do.
FailingHostRender::~FailingHostRender() {
    gPDModelHFT = saved_;
}

// The count outlives the object and can be read until the next FailingHostRender resets it.
int FailingHostRender::calls() {
    return gFailingCalls;
}

} // namespace rendertest
