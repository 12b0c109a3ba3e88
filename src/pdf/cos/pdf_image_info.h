// PDFImageInfo: one image in its placement on a page (pixel size, depth, colour space, the
// image object and the placing matrix), with its compression method, ratio, filter text and
// effective resolution. A plain record owned by whoever creates it.
#pragma once

#include <cstddef>

#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"

class PDFImageInfo {
public:
    // Compression methods.
    enum : int { kOther = 0, kFlate = 1, kDCT = 2, kNone = 3, kCCITT = 4, kJPX = 5 };

    PDFImageInfo();
    ~PDFImageInfo();
    PDFImageInfo(const PDFImageInfo&) = delete;
    PDFImageInfo& operator=(const PDFImageInfo&) = delete;

    // maskSpace: the fill colour space in force, used for an image mask.
    void set(const ImageAttrs& attrs, CosObj image, PDFCSpace* maskSpace, const double matrix[6]);
    int getCompression();
    bool canCompress(int method);
    // Stored length over unpacked size; below 1 the filter saves space.
    double getCompressionRatio();
    int getFilterName(char* buffer, size_t size);
    // Pixels per inch along the placed x and y sides.
    void getResolution(double* x, double* y);

    int width = 0;
    int height = 0;
    int bits = 0;
    PDFCSpace colorSpace;
    CosObj image;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
};

double* copyMatrix(double* destination, const double* source);
