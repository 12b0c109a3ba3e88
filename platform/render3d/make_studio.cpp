// Draws the shipped environment image at build time: a photo studio as an equirectangular
// picture (longitude across, the zenith on the top row), with soft boxes over a grey floor.
// Written as a JPEG with libjpeg. Usage: fp_make_studio OUT.jpg [WIDTH]
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Light arriving from the direction (unit vector, z up).
void studioLight(double x, double y, double z, double rgb[3])
{
    // Walls: a warm grey that darkens towards the floor.
    const double t = std::clamp(z * 0.5 + 0.5, 0.0, 1.0);
    for (int k = 0; k < 3; ++k)
        rgb[k] = 0.1 + 0.35 * t * t;
    rgb[2] += 0.04 * t;
    // A soft box overhead (it fades out some 20 degrees from the zenith, so that a sheet seen
    // from above shows its falloff) and two strip lights at the sides.
    const double overhead = std::exp(-((1 - z) * (1 - z)) / 0.004);
    const double angle = std::atan2(y, x);
    const double strip = std::exp(-(z - 0.45) * (z - 0.45) / 0.01) *
                         (std::exp(-std::pow(angle - 0.9, 2) / 0.02) +
                          std::exp(-std::pow(angle + 2.2, 2) / 0.02));
    for (int k = 0; k < 3; ++k)
        rgb[k] = std::min(1.0, rgb[k] + 0.9 * overhead + 0.8 * strip);
    // The floor: a darker grey below the horizon.
    if (z < 0)
        for (int k = 0; k < 3; ++k)
            rgb[k] *= 0.55;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int width = argc > 2 ? std::atoi(argv[2]) : 512;
    if (width < 16 || width > 4096)
        return 2;
    const int height = width / 2;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const double polar = (row + 0.5) / height * kPi; // 0 at the zenith
        for (int col = 0; col < width; ++col) {
            const double lon = ((col + 0.5) / width - 0.5) * 2 * kPi;
            const double x = std::sin(polar) * std::cos(lon), y = std::sin(polar) * std::sin(lon);
            double c[3];
            studioLight(x, y, std::cos(polar), c);
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<size_t>(row) * width + col) * 3 + k] =
                    static_cast<unsigned char>(std::lround(c[k] * 255));
        }
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
