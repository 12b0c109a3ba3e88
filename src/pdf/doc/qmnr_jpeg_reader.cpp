#include "pdf/doc/qmnr_jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "base/any_info.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Warnings (a block that ends early, a corrupt marker) are not printed; errors end the reading.
void quiet(j_common_ptr) {}

// The decompression object and its error manager live in the caller's frame, so that nothing the
// jump leaves behind is a local of the frame that called setjmp.
struct Reading {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
};

struct Header {
    long width;
    long height;
    int components;
    int precision;
    int densityUnit;
    unsigned xDensity;
    unsigned yDensity;
};

enum ReadResult { kRead, kLibraryError, kNoImage };

// Only C calls and plain locals live in this frame: the error exit jumps back into it.
ReadResult readHeader(Reading* r, const unsigned char* data, size_t length, Header* header,
                      char* message) {
    jpeg_decompress_struct& cinfo = r->cinfo;
    ErrorManager& err = r->err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = QMNRJPEGReader::errorExit;
    err.pub.output_message = quiet;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return kLibraryError;
    }
    jpeg_create_decompress(&cinfo);
    // The memory source ends a short block with an end-of-image marker, as the file source does.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    const int rc = jpeg_read_header(&cinfo, TRUE);
    header->width = static_cast<long>(cinfo.image_width);
    header->height = static_cast<long>(cinfo.image_height);
    header->components = cinfo.num_components;
    header->precision = cinfo.data_precision;
    header->densityUnit = cinfo.saw_JFIF_marker ? cinfo.density_unit : 0;
    header->xDensity = cinfo.X_density;
    header->yDensity = cinfo.Y_density;
    jpeg_destroy_decompress(&cinfo);
    return rc == JPEG_HEADER_OK ? kRead : kNoImage;
}

} // namespace

void QMNRJPEGReader::errorExit(jpeg_common_struct* cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

QMNRJPEGReader::QMNRJPEGReader(const unsigned char* data, size_t length, AnyInfo* info) {
    Header h{};
    char message[JMSG_LENGTH_MAX] = {};
    auto reading = std::make_unique<Reading>();
    std::memset(reading.get(), 0, sizeof(Reading));
    // No block reads as an empty one; libjpeg's own message says so.
    static const unsigned char kEmpty = 0;
    const ReadResult result =
        readHeader(reading.get(), data ? data : &kEmpty, data ? length : 0, &h, message);
    auto error = [info](uint16_t code, const char* text) {
        if (info)
            info->addMessage(kInfoError, code, text, kInfoAddNew);
    };
    if (result == kLibraryError) {
        error(kErrorHeader, message[0] ? message : "QMNRJPEGReader: JPEG header reading exception");
        return;
    }
    if (result != kRead) {
        error(kErrorHeader, "QMNRJPEGReader: unknown header read failure");
        return;
    }
    if (h.components != 1 && h.components != 3 && h.components != 4) {
        error(kErrorColour, "JPEG: color is not Gray/RGB/CMYK");
        return;
    }
    if (h.width <= 0 || h.height <= 0) {
        error(kErrorZeroSize, "QMNRJPEGReader: JPEG width/height is zero");
        return;
    }
    width = static_cast<int32_t>(h.width);
    height = static_cast<int32_t>(h.height);
    components = static_cast<uint32_t>(h.components);
    bitsPerComponent = static_cast<uint32_t>(h.precision);
    if (h.densityUnit == 1 || h.densityUnit == 2) {
        const double scale = h.densityUnit == 2 ? 2.54 : 1.0;
        xResolution = h.xDensity * scale;
        yResolution = h.yDensity * scale;
    }
}
