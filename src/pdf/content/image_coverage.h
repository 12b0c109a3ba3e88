// ImageCoverage: the ink coverage of one image from its samples - the largest total ink of a
// pixel in full colorants (CMYK 100 % each gives 4.0) and the number of pixels whose ink
// reaches a threshold. Image XObjects are read 64 rows at a time.
#pragma once

#include <memory>
#include <vector>

#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"

class ImageCoverage {
public:
    // An image XObject (name ASAtomNull when it has none).
    ImageCoverage(const ImageAttrs& attrs, const PDFCSpace& space, ASAtom name, CosObj image);
    // An inline image with its decoded data (attrs.length bytes are used).
    ImageCoverage(const ImageAttrs& attrs, const PDFCSpace& space, const unsigned char* data);
    ImageCoverage(const ImageCoverage&) = delete;
    ImageCoverage& operator=(const ImageCoverage&) = delete;

    // The coverage; counter (may be null) receives the pixels at or above the threshold (a
    // fraction of 1.0).
    double measure(double threshold, ASInt32* counter);

private:
    void init(const PDFCSpace& space);
    // One block of unpacked rows of 8-bit or 16-bit samples: the block's coverage, the count
    // added to counter.
    enum class SampleDepth : bool { Eight, Sixteen };
    double measureBlock(const unsigned char* samples, int rows, SampleDepth depth, ASInt32 T,
                        ASInt32& counter) const;

    ImageAttrs attrs_;
    std::unique_ptr<PDFCSpace> space_;
    std::vector<unsigned char> inline_;
    CosObj image_;
    ASAtom name_ = ASAtomNull;
    bool indexed_ = false;
    std::vector<unsigned char> lookup_;
    int lookupLength_ = 0;
    // Per component: counted (not "None").
    std::vector<bool> counted_;
    // Per component 256-entry tables (Decode, depths below 8, Indexed index mapping); empty
    // when the samples are used as they are.
    std::vector<std::vector<unsigned char>> tables_;
    int n_ = 1;
};
