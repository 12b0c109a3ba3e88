#include "trapping/layer_color.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounded half away from zero, so negative Lab values keep their size (-20 stays -2000).
int16_t clampStored(double v) {
    return static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
}

} // namespace

LayerColor::LayerColor(const PDFCSpace& space, const ASFixed* values) : space_(space) {
    labLike_ = space_.isLab();
    count_ = std::clamp(space_.components(), 0, kMaxComponents);
    const double scale = labLike_ ? 100 : 10000;
    for (int i = 0; i < count_; ++i) {
        if (space_.kind() == PDFCSpace::kIndexed && i == 0)
            components_[i] = clampStored((int64_t(values[i]) + 0x8000) >> 16);
        else
            components_[i] = clampStored(values[i] / 65536.0 * scale);
    }
}

LayerColor::LayerColor(const LayerColor& other)
    : space_(other.space_), count_(other.count_), labLike_(other.labLike_) {
    std::copy(other.components_, other.components_ + kMaxComponents, components_);
}
