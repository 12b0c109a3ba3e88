// The raster image files a proof label or colour bar may be given as: TIFF (read with libtiff)
// and Scitex CT (read by the small reader here). Both come out as 8-bit samples of one
// colour model with the image's physical size; bad or hostile files give false and a reason,
// never a crash, and no image larger than kMaxSampleBytes is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RasterImage {
    int width = 0;
    int height = 0;
    // 1 gray (0 black), 3 RGB, 4 CMYK (0 no ink).
    int components = 0;
    // Pixels per inch in x and y.
    double xResolution = 72;
    double yResolution = 72;
    // Rows top first, components interleaved, no padding.
    std::vector<uint8_t> samples;

    double widthPoints() const { return width * 72.0 / xResolution; }
    double heightPoints() const { return height * 72.0 / yResolution; }
};

constexpr std::size_t kMaxSampleBytes = std::size_t{256} << 20;

// The first image of a TIFF file. A resolution tag missing or not positive counts as 72 ppi.
bool readTiffImage(const std::string& path, RasterImage& image, std::string& reason);
// A Scitex CT continuous-tone file: 1 separation gray, 3 RGB, 4 CMYK (ink stored as 255 minus
// the amount); sizes in millimetres (unit byte 0) or inches.
bool readScitexCTImage(const std::string& path, RasterImage& image, std::string& reason);
