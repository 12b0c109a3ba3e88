// Rendered page comparison: a page of this document against a page of another by the size of a
// page box, the colours used and the view images pixel by pixel, with the differing pixels kept
// as a stencil image for the versioning report.
#include "pdf/doc/pdf_tool.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Summed RGB differences up to this count as equal (rendering noise).
constexpr int kPixelThreshold = 6;

// Guards the pixel comparison, which reads three bytes per pixel. A null image, as loadViewImage
// returns on failure, counts as not comparable.
bool isRGBView(const PDFViewImage* image) {
    return image && image->components() == 3 && !image->pixels().empty();
}

} // namespace

std::unique_ptr<PDFViewImage> PDFTool::loadViewImage(int32_t n) {
    if (!doc_)
        return nullptr;
    return hostFrame(nullptr, [&] {
        PageHolder page(doc_, n);
        bool ok = false;
        // The constructor reports through ok, so an image that couldn't be read is thrown away and
        // callers have just null to test for.
        auto image = std::make_unique<PDFViewImage>(page.obj(), &ok, true);
        if (!ok)
            image.reset();
        return image;
    });
}

// An image without pixels gives null, so callers can tell it from one with data.
const uint8_t* PDFTool::getViewImageData(const PDFViewImage& image) {
    return image.pixels().empty() ? nullptr : image.pixels().data();
}

// Both pointers must be valid. The sizes are narrowed to 16 bits and so hold up to 32767;
// compareRenderedPage takes the full values from the image.
void PDFTool::getViewImageSize(const PDFViewImage& image, int16_t* width, int16_t* height) {
    *width = static_cast<int16_t>(image.width());
    *height = static_cast<int16_t>(image.height());
}

// Runs from cheap to costly: box sizes, colours used, then pixels. A size mismatch ends the
// comparison, since images of unequal pages can't be laid over each other, while a colour mismatch
// is noted and the pixels are still compared.
bool PDFTool::compareRenderedPage(int32_t n, PDFTool& other, int32_t m, const char* box,
                                  Mismatches mismatches, DifferenceImage difference) {
    if (!doc_ || !other.doc_)
        return false;
    const int severity = mismatches == Mismatches::Errors ? kInfoError : kInfoWarning;
    double a[4], b[4];
    getShownPageBox(n, box, a);
    other.getShownPageBox(m, box, b);
    // Compares width and height, not position, with 0.1 units allowed for rounding. Boxes from 0
    // to 595.28 and from 10 to 605.30 differ by 0.02 in width and pass.
    if (std::fabs((a[2] - a[0]) - (b[2] - b[0])) > 0.1 ||
        std::fabs((a[3] - a[1]) - (b[3] - b[1])) > 0.1) {
        addMessage(severity, 1800, box);
        return false;
    }
    SColTable inksN(20), inksM(20);
    bool colorsEqual = getUsedColors(&inksN, n, n) && other.getUsedColors(&inksM, m, m);
    if (colorsEqual) {
        // Both tables are sorted first, so the order in which the pages name their colours doesn't
        // count as a difference.
        inksN.sort();
        inksM.sort();
        colorsEqual = inksN.isEqual(inksM);
    }
    if (!colorsEqual)
        addMessage(kInfoWarning, 1801, nullptr);

    std::unique_ptr<PDFViewImage> viewN = loadViewImage(n);
    std::unique_ptr<PDFViewImage> viewM = other.loadViewImage(m);
    bool imagesEqual = false;
    int count = 0;
    int width = 0, height = 0;
    if (isRGBView(viewN.get()) && isRGBView(viewM.get()) && viewN->width() == viewM->width() &&
        viewN->height() == viewM->height()) {
        width = viewN->width();
        height = viewN->height();
        // One bit per pixel, with each row filled up to whole bytes: a width of 10 takes 2 bytes,
        // so 5 rows take 10.
        std::vector<uint8_t> mask(static_cast<size_t>(height) * ((width + 7) / 8));
        count = pixelDiffMask(width, height, 3, viewN->pixels().data(), viewM->pixels().data(),
                              mask.data(), kPixelThreshold);
        imagesEqual = count == 0;
        if (count > 0 && difference == DifferenceImage::Stored) {
            DURING
            PageHolder page(doc_, n);
            CosDoc cos = PDDocGetCosDoc(doc_);
            PDFXImage difference(cos, width, height, mask.data(), nullptr, 1, true, 0, 0);
            CosObj image = difference.object();
            if (CosObjGetType(image) == CosStream) {
                // The stencil carries what is needed to place and judge it later: the box of page
                // n it covers, the name of that box and the number of differing pixels.
                CosObj attrs = CosStreamDict(image);
                CosDictPutKeyString(attrs, "BBox",
                                    pdfNewNumberArray(cos, 4, a, CosStorage::Direct));
                CosDictPutKeyString(attrs, "NBox", CosNewName(cos, false, atom(box)));
                CosDictPutKeyString(attrs, "NPix", CosNewInteger(cos, false, count));
                // The version views make the dictionary; an image read from the page's own
                // thumbnail may come without it.
                CosObj tools =
                    pdfToolsRecordMade(cos, page.obj(), {.indirect = true, .sizeHint = 4});
                CosDictPutKeyString(tools, "Difference", image);
            }
            HANDLER
            reportPDFLibError(ERRORCODE);
            return false;
            END_HANDLER
        }
    }
    if (!imagesEqual) {
        // A count of 0 here means the images couldn't be compared, being absent, not RGB or
        // unequal in size, so the message goes out without figures. Otherwise 400 pixels of 1000
        // by 800 read as "0.050%  =  400".
        if (count > 0) {
            std::string text;
            appendFormat(text, "%.3lf%%  =  %d",
                         count * 100.0 / (static_cast<double>(width) * height), count);
            addMessage(severity, 1802, text.c_str());
        } else {
            addMessage(severity, 1802, nullptr);
        }
    }
    // A colour mismatch was reported as a mere warning whatever the severity asked for, yet it
    // still makes the result false.
    return imagesEqual && colorsEqual;
}
