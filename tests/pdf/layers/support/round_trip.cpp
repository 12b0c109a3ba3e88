/*
 * Takes PDF pages through the layer model and back, and measures whether the result still looks
 * the same. roundTrip and runPass follow one order: setPage, parseContents, reset, storeContents;
 * runPass lets the caller edit the model between parsing and reset. The difference functions
 * reduce two renderings to the largest difference of a single sample, with -1 when they cannot be
 * compared. checkRoundTrip joins these for a whole document: it rewrites the pages, saves the
 * file, compares it with the original and sends the saved file through a second round.
 */
#include "pdf/layers/support/round_trip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/layers/pdf_page.h"

namespace layerstest {

namespace {

// Samples lie pixel by pixel, one byte per channel. An image without data stands for a failed
// rendering.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> data;
};

// Reads the text header line by line up to ENDHDR; everything after that line is sample data.
// Header keys other than the size and depth are skipped.
Image readPam(const std::string& data) {
    Image img;
    std::istringstream in(data);
    std::string line;
    size_t headerEnd = 0;
    while (std::getline(in, line)) {
        // Taken after every line, so at ENDHDR it is the offset of the first sample. If the data
        // ends without a line break, tellg gives -1, which becomes a huge size_t; the check below
        // then leaves the image empty.
        headerEnd = static_cast<size_t>(in.tellg());
        std::istringstream l(line);
        std::string key;
        l >> key;
        if (key == "WIDTH")
            l >> img.width;
        else if (key == "HEIGHT")
            l >> img.height;
        else if (key == "DEPTH")
            l >> img.channels;
        else if (key == "ENDHDR")
            break;
    }
    if (headerEnd <= data.size())
        img.data.assign(data.begin() + static_cast<long>(headerEnd), data.end());
    return img;
}

// Returns -1 for images of different shape and also for two empty ones, so that two failed
// renderings do not pass as equal.
int maxDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.data.size() != b.data.size() || a.data.empty())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        worst = std::max(worst, std::abs(int(a.data[i]) - int(b.data[i])));
    return worst;
}

// page counts from 1. At 72 dpi one pixel is one point. The file is read into memory before the
// temporary directory goes out of scope.
Image render(const std::filesystem::path& pdf, int page, const char* colorspace) {
    fptest::TempDir dir;
    const auto out = dir / "page.pam";
    auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", colorspace, "-o",
                                 out.string(), pdf.string(), std::to_string(page)});
    return r.exitCode == 0 ? readPam(fptest::readFile(out)) : Image();
}

// Gives each plate its file name, so that plateDifference can tell whether two lists hold the same
// plates.
std::vector<std::pair<std::string, Image>> plates(const std::filesystem::path& pdf, int page,
                                                  const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, Image>> out;
    for (auto& [file, plate] : contenttest::tiffsepPlates(pdf, page, dir)) {
        Image img;
        img.width = plate.width;
        img.height = plate.height;
        img.channels = 1;
        img.data = std::move(plate.data);
        out.emplace_back(file, std::move(img));
    }
    return out;
}

} // namespace

// Returns an empty string on success and otherwise the reason. stored is written only after
// success, so on an error it keeps what the caller put there.
std::string roundTrip(PDDoc pd, PDPage page, std::string* stored) {
    PDFPage model(nullptr, 1, 1);
    if (!model.setPage(page))
        return std::string("setPage: ") + model.errorText();
    if (!model.parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")))
        return model.errorText();
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 20);
    PDFGStateStack output(20);
    if (!model.storeContents(PDDocGetCosDoc(pd), page, buffer, output))
        return "store failed";
    // Contents is looked up again, since storing may have put another object in its place.
    if (stored)
        *stored = costest::streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    return "";
}

int renderDifference(const std::filesystem::path& a, const std::filesystem::path& b, int page,
                     const char* colorspace) {
    return maxDifference(render(a, page, colorspace), render(b, page, colorspace));
}

int plateDifference(const std::filesystem::path& a, const std::filesystem::path& b, int page,
                    const fptest::TempDir& dir) {
    // Each input and page gets a directory of its own, so the plates of one run cannot mix with
    // those of another.
    const auto pa = plates(a, page, dir / ("plates-a-" + std::to_string(page)));
    const auto pb = plates(b, page, dir / ("plates-b-" + std::to_string(page)));
    if (pa.size() != pb.size() || pa.empty())
        return -1;
    int worst = 0;
    // Plates are compared by position, so both lists need the same names in the same order. One
    // plate that cannot be compared makes the whole result -1.
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i].first != pb[i].first)
            return -1;
        const int d = maxDifference(pa[i].second, pb[i].second);
        if (d < 0)
            return -1;
        worst = std::max(worst, d);
    }
    return worst;
}

// Returns the pages the model refused, with their reasons, and leaves it to the caller to judge
// them. The other findings are reported as gtest failures on the way.
std::vector<std::string> checkRoundTrip(const std::filesystem::path& original,
                                        const fptest::TempDir& dir, bool withPlates) {
    std::vector<std::string> refused;
    costest::TestDoc doc(original);
    const int pages = PDDocGetNumPages(doc.pd());
    // A refused page leaves its entry empty, and the second round below passes over it.
    std::vector<std::string> first(static_cast<size_t>(pages));
    std::vector<std::string> before(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        PDPage page = PDDocAcquirePage(doc.pd(), p);
        CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
        // Contents may also be an array of streams; the byte comparison is made only for a single
        // stream.
        const bool single = CosObjGetType(contents) == CosStream;
        if (single)
            before[p] = costest::streamData(contents);
        const std::string error = roundTrip(doc.pd(), page, &first[p]);
        if (!error.empty()) {
            refused.push_back("page " + std::to_string(p + 1) + ": " + error);
            // A refused page is never stored: its content stays byte-equal.
            if (single) {
                EXPECT_EQ(
                    costest::streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")),
                    before[p]);
            }
        }
        PDPageRelease(page);
    }
    const auto stored = dir / (original.stem().string() + "-stored.pdf");
    doc.save(stored);
    if (const char* keep = std::getenv("FP_KEEP_ROUND_TRIPS")) { // for a look at failures
        std::filesystem::copy_file(stored, std::filesystem::path(keep) / stored.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(original, std::filesystem::path(keep) / original.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(costest::qpdfCheck(stored), "");
    // The renderers count pages from 1, while PDDocAcquirePage and the vectors count from 0.
    // Refused pages are compared as well and must look unchanged.
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        for (const char* cs : {"rgb", "cmyk"}) {
            const int d = renderDifference(original, stored, p, cs);
            // The lower bound is needed because -1, not comparable, would pass the upper one.
            EXPECT_GE(d, 0) << cs;
            EXPECT_LE(d, 1) << cs;
        }
        if (withPlates) {
            const int d = plateDifference(original, stored, p, dir);
            EXPECT_GE(d, 0) << "plates";
            EXPECT_LE(d, 1) << "plates";
        }
    }
    // A second round changes no operator.
    costest::TestDoc again(stored);
    for (int p = 0; p < pages; ++p) {
        PDPage page = PDDocAcquirePage(again.pd(), p);
        std::string second;
        const std::string error = roundTrip(again.pd(), page, &second);
        if (error.empty() && !first[p].empty()) {
            EXPECT_EQ(second, first[p]) << "page " << p + 1;
        }
        PDPageRelease(page);
    }
    return refused;
}

} // namespace layerstest

namespace layerstest {

// Parses the page, lets pass edit the model and stores the result in the same page. The layers are
// gone when this returns, so pass must copy whatever the test needs later.
bool runPass(contenttest::ContentPage& page, const std::function<bool(PDFPage&)>& pass) {
    PDFPage model(nullptr, 1, 1);
    EXPECT_TRUE(model.setPage(page.page()));
    EXPECT_TRUE(model.parseContents(page.contents())) << model.errorText();
    // A pass that returns false leaves the page's content unwritten, and the caller sees the same
    // false as for a failed store.
    if (!pass(model))
        return false;
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    return model.storeContents(page.cos(), page.page(), buffer, output);
}

} // namespace layerstest
