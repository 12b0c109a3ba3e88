#include "pdf/cos/pdf_image_info.h"

#include <cmath>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"

double* copyMatrix(double* destination, const double* source) {
    std::memcpy(destination, source, 6 * sizeof(double));
    return destination;
}

PDFImageInfo::PDFImageInfo() : colorSpace(PDFCSpace::kDeviceGray), image(CosNewNull()) {}

PDFImageInfo::~PDFImageInfo() = default;

void PDFImageInfo::set(const ImageAttrs& attrs, CosObj obj, PDFCSpace* maskSpace,
                       const double m[6]) {
    width = attrs.width;
    height = attrs.height;
    bits = attrs.imageMask ? 0 : attrs.bits;
    if (attrs.imageMask) {
        if (maskSpace)
            colorSpace.CopyFrom(*maskSpace);
    } else {
        colorSpace.read(attrs.colorSpaceAtom, attrs.colorSpace);
    }
    image = obj;
    copyMatrix(matrix, m);
}

int PDFImageInfo::getCompression() {
    if (CosObjGetType(image) != CosStream)
        return kNone;
    CosObj f = pdfDictGet(image, "Filter");
    if (CosObjGetType(f) == CosArray && CosArrayLength(f) == 1)
        f = CosArrayGet(f, 0);
    if (CosObjGetType(f) == CosNull)
        return kNone;
    if (CosObjGetType(f) != CosName)
        return kOther;
    const char* n = ASAtomGetString(CosNameValue(f));
    if (std::strcmp(n, "FlateDecode") == 0)
        return kFlate;
    if (std::strcmp(n, "DCTDecode") == 0)
        return kDCT;
    if (std::strcmp(n, "JPXDecode") == 0)
        return kJPX;
    if (std::strcmp(n, "CCITTFaxDecode") == 0)
        return kCCITT;
    return kOther;
}

bool PDFImageInfo::canCompress(int method) {
    if (CosObjGetType(image) != CosStream)
        return false;
    if (method == kFlate || method == kNone)
        return true;
    if (bits <= 1)
        return method == kCCITT;
    if (bits != 8 || (method != kDCT && method != kJPX))
        return false;
    return colorSpace.isCMYK() || colorSpace.isRGB() || colorSpace.isGray();
}

double PDFImageInfo::getCompressionRatio() {
    if (CosObjGetType(image) != CosStream)
        return 1.0;
    const long long rowBits =
        bits == 0 ? width : static_cast<long long>(bits) * colorSpace.components() * width;
    const long long rowBytes = (rowBits + 7) / 8;
    return static_cast<double>(CosStreamLength(image)) / static_cast<double>(rowBytes) /
           static_cast<double>(height);
}

int PDFImageInfo::getFilterName(char* buffer, size_t size) {
    if (buffer && size > 0)
        buffer[0] = 0;
    if (CosObjGetType(image) != CosStream || !buffer || size == 0)
        return 0;
    return pdfFilterText(pdfDictGet(image, "Filter"), buffer, size);
}

void PDFImageInfo::getResolution(double* x, double* y) {
    *x = width / std::hypot(matrix[0], matrix[1]) * 72;
    *y = height / std::hypot(matrix[2], matrix[3]) * 72;
}
