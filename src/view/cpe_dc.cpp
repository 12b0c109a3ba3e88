/*
 * Holds the editor's fixed drawing styles and looks them up by index, falling back to the default
 * style for an index out of range.
 */
#include "view/cpe_dc.h"

namespace {

// Adding 127 rounds to the nearest step: 255 gives exactly 65536, and 50 gives 12850.
constexpr int32_t fx(int v) {
    return static_cast<int32_t>((int64_t(v) * 65536 + 127) / 255);
}

const tPE_Style kGrey{1, 1, fx(165), fx(165), fx(165)};
const tPE_Style kSelected{1, 2, fx(50), fx(255), fx(255)};
const tPE_Style kDefault{1, 1, fx(165), fx(165), fx(165)};
const tPE_Style kTangent{3, 1, fx(255), fx(50), fx(255)};
const tPE_Style kUnused{1, 2, fx(50), fx(255), fx(255)};
// Index 0 and 5 are the same record.
const tPE_Style* const kStyles[6] = {&kGrey, &kSelected, &kDefault, &kTangent, &kUnused, &kGrey};

} // namespace

const tPE_Style* peStyle(int index) {
    return (index >= 0 && index < 6) ? kStyles[index] : kStyles[2];
}
