// PDFViewImage: a small picture standing in for a page or an image on screen (a page's
// thumbnail, a separated page's preview, the low-resolution look of a large image). At most
// MaxPix pixels per side, one byte per component, its own colour space (never Indexed); read
// from and written to a Flate stream in the PDF, made by point-sampling an image (or the image's
// view alternate), turned, resized and composed from other views.
#pragma once

#include <memory>
#include <vector>

#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"

class PDFViewImage {
public:
    static constexpr int kDefaultMaxPix = 100;

    // The page's KRVS_Tools ViewThumb, else (with tryViewImage) ViewImage, else its Thumb.
    PDFViewImage(CosObj page, bool* success, bool tryViewImage);
    // Reduced from a record and samples in memory, which hold samplesSize bytes (fewer than
    // the record's rows make no view).
    PDFViewImage(const ImageAttrs* record, const ASUns8* samples, size_t samplesSize, bool* success,
                 int maxPix);
    // The view of an image: from its view alternate where that fits, else from the image.
    PDFViewImage(const ImageAttrs* record, CosObj image, bool* success, int maxPix);
    PDFViewImage(const PDFViewImage& other);
    PDFViewImage(CosObj stream, bool* success);
    PDFViewImage& operator=(const PDFViewImage&) = delete;
    ~PDFViewImage();

    // samples null: read from the image's decoded stream, a row at a time. The view holds only
    // the rows and pixels it samples, whatever the image's sizes; running out of memory throws
    // std::bad_alloc (never a view quietly missing).
    bool build(const ImageAttrs* record, CosObj image, const ASUns8* samples, size_t samplesSize);
    bool read(CosObj stream);
    // A new indirect stream; the null object after a host error.
    CosObj write(CosDoc doc);
    bool matches(int imageWidth, int imageHeight, PDFCSpace& space);
    // Multiples of 90 degrees (taken modulo 360); other angles leave the view.
    void rotate(int angle);
    void resize(int width, int height);
    // cmyk: four values (0..1) per view.
    void composeRGB(int count, PDFViewImage* const* views, const double* cmyk);
    void composeChannels(int count, PDFViewImage* const* views, PDFCSpace& space);

    int width() const { return width_; }
    int height() const { return height_; }
    int maxPix() const { return maxPix_; }
    void setMaxPix(int maxPix) { maxPix_ = static_cast<ASInt16>(maxPix); }
    ASFixed maxDot() const { return maxDot_; }
    void setMaxDot(ASFixed maxDot) { maxDot_ = maxDot; }
    ASInt32 imaLen() const { return imaLen_; }
    void setImaLen(ASInt32 imaLen) { imaLen_ = imaLen; }
    PDFCSpace* colorSpace() const { return space_.get(); }
    int components() const { return space_ ? space_->components() : 0; }
    // width x height x components bytes, top row first; empty without pixels.
    const std::vector<ASUns8>& pixels() const { return pixels_; }
    // Empty: no background.
    const std::vector<ASUns8>& background() const { return background_; }
    void setBackground(const ASUns8* colour);

    // The view's size for an image of w x h pixels (false for sizes or MaxPix it cannot take).
    static bool viewSize(int w, int h, int maxPix, int* viewWidth, int* viewHeight);

private:
    void clear();
    void resetTo(const PDFViewImage& first, PDFCSpace& space);

    ASInt16 width_ = 0;
    ASInt16 height_ = 0;
    ASInt16 maxPix_ = kDefaultMaxPix;
    std::unique_ptr<PDFCSpace> space_;
    std::vector<ASUns8> pixels_;
    std::vector<ASUns8> background_;
    ASFixed maxDot_ = 0;
    ASInt32 imaLen_ = 0;
};
