// Ghostscript's separations of a page: the tiffsep device's plates, read from its uncompressed
// 8-bit TIFF files.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace contenttest {

struct Plate {
    int width = 0, height = 0;
    // Tiffsep values: 255 is no ink.
    std::vector<unsigned char> data;
};

// Every plate file of a page ("p(Cyan).tif", ...) sorted by file name; the composite is left out.
std::vector<std::pair<std::string, Plate>> tiffsepPlates(const std::filesystem::path& pdf, int page,
                                                         const std::filesystem::path& dir,
                                                         int resolution = 36);

// The plates by ink name ("Cyan", "Spot1", ...) as ink amounts (0 no ink, 255 full).
std::map<std::string, std::vector<unsigned char>> inkPlates(const std::filesystem::path& pdf,
                                                            int page,
                                                            const std::filesystem::path& dir,
                                                            int resolution = 36);

using InkPlates = std::map<std::string, std::vector<unsigned char>>;

// The largest ink of a plate.
int largestInk(const std::vector<unsigned char>& plate);
// The largest difference of two plates (256 when they cannot be compared).
int inkDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
// The named plates added pixel by pixel (capped at 255; a missing plate adds nothing).
std::vector<unsigned char> sumPlates(const InkPlates& plates,
                                     std::initializer_list<const char*> inks);

} // namespace contenttest
