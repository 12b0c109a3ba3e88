/*
 * Turns JPEG bytes into an image XObject by copying them unchanged into a stream whose dictionary
 * is filled from the header, and can wrap that image in a form. placeJPEG runs the whole path:
 * bytes from the cache or the disk, conversion, then a form at the size found on the way. Host
 * errors raised while the PDF objects are built become a message and a null result.
 */
#include "pdf/doc/jpeg_converter.h"

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/qmnr_jpeg_reader.h"

namespace {

constexpr const char* kHostError = "JPEGConverter: PDF Library Exception";

void addError(PDFTool& tool, int code, const char* text) {
    if (AnyInfo* info = tool.getInfo())
        info->addMessage(kInfoError, uint16_t(code), text, kInfoMergeEqual);
}

} // namespace

JPEGConverter::JPEGConverter() = default;
JPEGConverter::~JPEGConverter() = default;

// A second call keeps the entries already collected.
void JPEGConverter::enableCache() {
    if (!cache_)
        cache_ = std::make_unique<std::map<std::string, Entry>>();
}

std::unique_ptr<PDFXImage> JPEGConverter::loadImage(const FilePath& file, PDFTool& tool,
                                                    double defaultResolution, double& w,
                                                    double& h) {
    if (cache_) {
        auto hit = cache_->find(file.narrow());
        if (hit != cache_->end()) {
            // The stored bytes are converted again because the new image must belong to this
            // tool's document. The size found now goes into cw and ch and is dropped: the caller
            // gets the size of the first load, even with another defaultResolution.
            double cw = 0, ch = 0;
            std::unique_ptr<PDFXImage> image =
                convert(reinterpret_cast<const unsigned char*>(hit->second.bytes.data()),
                        hit->second.bytes.size(), tool, defaultResolution, cw, ch);
            if (image) {
                w = hit->second.w;
                h = hit->second.h;
            }
            return image;
        }
    }
    size_t length = 0;
    std::unique_ptr<char[]> bytes = file.readAll(length);
    if (!bytes || length == 0) {
        if (AnyInfo* info = tool.getInfo())
            info->addMessageW(kInfoError, 53, file.wide().c_str(), kInfoMergeEqual);
        return nullptr;
    }
    std::unique_ptr<PDFXImage> image = convert(reinterpret_cast<const unsigned char*>(bytes.get()),
                                               length, tool, defaultResolution, w, h);
    // Only bytes that converted are kept, so a file that failed is read from disk again at the
    // next call.
    if (cache_ && image)
        (*cache_)[file.narrow()] = Entry{std::string(bytes.get(), length), w, h};
    return image;
}

std::unique_ptr<PDFXImage> JPEGConverter::convert(const unsigned char* bytes, size_t length,
                                                  PDFTool& tool, double defaultResolution,
                                                  double& w, double& h) {
    AnyInfo* info = tool.getInfo();
    // The message list may already hold errors from earlier work, so a bad header is recognised by
    // a rise in the count, not by the count itself. Without a message list only the width and
    // height tests remain.
    const int errorsBefore = info ? info->errors() : 0;
    QMNRJPEGReader header(bytes, length, info);
    if ((info && info->errors() > errorsBefore) || header.width <= 0 || header.height <= 0 ||
        !tool.getPDDoc())
        return nullptr;
    double rx = header.xResolution, ry = header.yResolution;
    // One missing resolution replaces both, so the default is never mixed with a header value. The
    // size in points follows from it: 600 pixels at 300 per inch give 600 / 300 * 72 = 144.
    if (!(rx > 0 && ry > 0))
        rx = ry = defaultResolution;
    w = header.width / rx * 72;
    h = header.height / ry * 72;
    std::unique_ptr<PDFXImage> image;
    DURING
    CosDoc doc = tool.getCosDoc();
    CosObj dict = CosNewDict(doc, false, 8);
    pdfDictPut(dict, "Type", CosNewName(doc, false, atom("XObject")));
    pdfDictPut(dict, "Subtype", CosNewName(doc, false, atom("Image")));
    pdfDictPut(dict, "Width", CosNewInteger(doc, false, header.width));
    pdfDictPut(dict, "Height", CosNewInteger(doc, false, header.height));
    pdfDictPut(dict, "BitsPerComponent",
               CosNewInteger(doc, false, ASInt32(header.bitsPerComponent)));
    // Any component count other than 1 or 3 is treated as CMYK, here and in the Decode test below;
    // the two must agree.
    const char* space = header.components == 1   ? "DeviceGray"
                        : header.components == 3 ? "DeviceRGB"
                                                 : "DeviceCMYK";
    pdfDictPut(dict, "ColorSpace", CosNewName(doc, false, atom(space)));
    if (header.components != 1 && header.components != 3) {
        // CMYK JPEGs are stored inverted (the Adobe convention).
        const double decode[8] = {1, 0, 1, 0, 1, 0, 1, 0};
        pdfDictPut(dict, "Decode", pdfNewNumberArray(doc, 8, decode, CosStorage::Direct));
    }
    pdfDictPut(dict, "Filter", CosNewName(doc, false, atom("DCTDecode")));
    // The bytes are already DCT compressed, so they are passed as encoded data that matches the
    // Filter entry; compressing them again would make the stream unreadable under that filter.
    CosObj stream = pdfNewStreamFromBytes(doc, bytes, length, StreamBytes::Encoded, dict);
    image = std::make_unique<PDFXImage>(ASAtomNull, stream, nullptr);
    HANDLER
    addError(tool, 204, kHostError);
    return nullptr;
    END_HANDLER
    return image;
}

std::unique_ptr<PDFXObject> JPEGConverter::makeForm(PDFXImage& image, PDFTool& tool, double w,
                                                    double h) {
    std::unique_ptr<PDFXObject> form;
    DURING
    CosDoc doc = tool.getCosDoc();
    CosObj resources = CosNewDict(doc, false, 1);
    CosObj xobjects = CosNewDict(doc, false, 1);
    pdfDictPut(xobjects, "Jp1", image.object());
    pdfDictPut(resources, "XObject", xobjects);
    std::string content;
    // An image is drawn in a unit square, so the matrix scales it to the form's box: 144 by 72
    // points writes "144.000 0 0 72.000 0 0 cm". The name after it must equal the key put into the
    // XObject resources above.
    appendFormat(content, "%.3lf 0 0 %.3lf 0 0 cm\n/Jp1 Do\n", w, h);
    const double box[4] = {0, 0, w, h};
    form = std::make_unique<PDFXObject>(doc, content.data(), ASInt64(content.size()), resources,
                                        box, nullptr, nullptr);
    HANDLER
    addError(tool, 204, kHostError);
    return nullptr;
    END_HANDLER
    return form;
}

std::unique_ptr<PDFXObject> JPEGConverter::placeJPEG(const FilePath& file, PDFTool& tool,
                                                     double defaultResolution) {
    double w = 0, h = 0;
    std::unique_ptr<PDFXImage> image = loadImage(file, tool, defaultResolution, w, h);
    return image ? makeForm(*image, tool, w, h) : nullptr;
}
