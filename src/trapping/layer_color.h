// LayerColor: the colour one layer of the trapping page paints with: a colour space and its
// component values as small integers (PDF value × 10000; × 100 in Lab spaces; an Indexed
// colour's first component is the index itself).
#pragma once

#include <cstdint>

#include "pdf/cos/pdf_cspace.h"

class LayerColor {
public:
    static constexpr int kMaxComponents = 32;

    // From 16.16 fixed-point component values of the space.
    LayerColor(const PDFCSpace& space, const ASFixed* values);
    LayerColor(const LayerColor& other);
    LayerColor& operator=(const LayerColor&) = delete;

    PDFCSpace& space() { return space_; }
    int count() const { return count_; }
    int component(int i) const { return i >= 0 && i < count_ ? components_[i] : 0; }
    // Lab, or an ICC space over Lab: components are in hundredths.
    bool isLabLike() const { return labLike_; }

private:
    PDFCSpace space_;
    int16_t components_[kMaxComponents] = {};
    int count_ = 0;
    bool labLike_ = false;
};
