/*
 * Renders one page with Ghostscript's tiffsep device and turns the plate files it writes into ink
 * amounts that can be compared pixel by pixel. tiffsepPlates() runs the program and reads the
 * files through readTiff(); inkPlates() inverts them and keys them by ink name; the remaining
 * functions measure or add such plates. Files are picked up by listing the output directory, so
 * each call needs a directory without other files, or older plates would be read along.
 */
#include "pdf/content/support/ink_plates.h"

#include <algorithm>
#include <cstdlib>

#include "support/test_support.h"

namespace contenttest {

namespace {

// An uncompressed 8-bit TIFF (the tiffsep plates): its strips joined.
Plate readTiff(const std::string& d) {
    Plate img;
    // A leading 'I' marks little-endian order, the one order the readers below handle. Other data
    // gives an empty plate.
    if (d.size() < 8 || d[0] != 'I')
        return img;
    // Reads past the end give 0.
    auto u16 = [&d](size_t o) {
        return o + 2 <= d.size() ? unsigned(uint8_t(d[o])) | unsigned(uint8_t(d[o + 1])) << 8 : 0u;
    };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    const size_t ifd = u32(4);
    const unsigned n = u16(ifd);
    std::vector<unsigned> offsets, counts;
    auto values = [&](size_t entry, std::vector<unsigned>& out) {
        const unsigned type = u16(entry + 2), count = u32(entry + 4);
        const size_t size = type == 3 ? 2 : 4;
        // Values that fit in four bytes stand in the entry itself, others at the offset it holds:
        // two 16-bit values (type 3) are read in place, three take 6 bytes and are read elsewhere.
        const size_t at = count * size <= 4 ? entry + 8 : u32(entry + 8);
        for (unsigned i = 0; i < count; ++i)
            out.push_back(size == 2 ? u16(at + i * 2) : u32(at + i * 4));
    };
    for (unsigned i = 0; i < n; ++i) {
        // Entries are 12 bytes each and follow the 2-byte entry count, so entry 1 starts at ifd +
        // 14.
        const size_t e = ifd + 2 + 12 * i;
        const unsigned tag = u16(e);
        std::vector<unsigned> v;
        values(e, v);
        if (tag == 256 && !v.empty())
            img.width = int(v[0]);
        else if (tag == 257 && !v.empty())
            img.height = int(v[0]);
        else if (tag == 273)
            offsets = v;
        else if (tag == 279)
            counts = v;
    }
    // Offset i belongs to count i; a strip lacking either is not read.
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        if (offsets[i] + counts[i] <= d.size())
            img.data.insert(img.data.end(), d.begin() + offsets[i],
                            d.begin() + offsets[i] + counts[i]);
    return img;
}

} // namespace

std::vector<std::pair<std::string, Plate>> tiffsepPlates(const std::filesystem::path& pdf, int page,
                                                         const std::filesystem::path& dir,
                                                         int resolution) {
    std::filesystem::create_directories(dir);
    const auto base = dir / "p.tif";
    // At 36 dpi a 612 by 792 point page gives plates of 306 by 396 pixels.
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                        "-sCompression=none", "-r" + std::to_string(resolution),
                        "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
                        "-sOutputFile=" + base.string(), pdf.string()});
    std::vector<std::pair<std::string, Plate>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != "p.tif") // the composite is not a plate
            out.emplace_back(e.path().filename().string(), readTiff(fptest::readFile(e.path())));
    // Directory listing has no fixed order.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::map<std::string, std::vector<unsigned char>> inkPlates(const std::filesystem::path& pdf,
                                                            int page,
                                                            const std::filesystem::path& dir,
                                                            int resolution) {
    std::map<std::string, std::vector<unsigned char>> out;
    for (auto& [file, image] : tiffsepPlates(pdf, page, dir, resolution)) {
        // The ink name runs from the first '(' to the last ')', so parentheses inside it are kept:
        // "p(Cyan).tif" gives "Cyan". Files without such a pair are passed over.
        const size_t open = file.find('('), close = file.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::vector<unsigned char> ink(image.data.size());
        for (size_t i = 0; i < ink.size(); ++i)
            ink[i] = static_cast<unsigned char>(255 - image.data[i]);
        out[file.substr(open + 1, close - open - 1)] = std::move(ink);
    }
    return out;
}

int largestInk(const std::vector<unsigned char>& plate) {
    int m = 0;
    for (unsigned char v : plate)
        m = std::max(m, int(v));
    return m;
}

int inkDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // 256 lies above any real difference of two bytes, so plates of unequal size, or two empty
    // ones, cannot pass for equal.
    if (a.size() != b.size() || a.empty())
        return 256;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

std::vector<unsigned char> sumPlates(const InkPlates& plates,
                                     std::initializer_list<const char*> inks) {
    std::vector<unsigned char> out;
    for (const char* ink : inks) {
        auto it = plates.find(ink);
        if (it == plates.end())
            continue;
        // The first plate found sets the size of the sum. If none is found the result stays empty.
        if (out.empty())
            out.assign(it->second.size(), 0);
        // The sum is capped as an int before it is narrowed: 200 + 100 gives 255, where a plain
        // cast would wrap to 44.
        for (size_t i = 0; i < out.size() && i < it->second.size(); ++i)
            out[i] = static_cast<unsigned char>(std::min(255, out[i] + it->second[i]));
    }
    return out;
}

} // namespace contenttest
