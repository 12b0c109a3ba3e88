// Page pieces the benchmarks' generated documents share.
#pragma once

#include <string>

#include "pdf/cos/support/cos_host.h"

namespace fpbench {

// A 128 x 128 RGB image XObject of gradients and a checker pattern, for pages to share.
inline CosObj sampleRgbImage(CosDoc c) {
    using namespace costest;
    std::string samples;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            samples += static_cast<char>(x * 2);
            samples += static_cast<char>(y * 2);
            samples += static_cast<char>((x ^ y) * 2);
        }
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, 128));
    CosDictPutKeyString(attrs, "Height", integer(c, 128));
    CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    return stream(c, samples, attrs);
}

} // namespace fpbench
