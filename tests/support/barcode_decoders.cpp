/*
 * Draws symbols as binary PGM images and reads them back by running command-line decoders. The
 * linear symbol is rasterised into one pixel row, repeated downwards and passed to the PGM writer;
 * each decoder function builds a command, runs it and hands back its standard output, trimmed to
 * suit that tool.
 */
#include "support/barcode_decoders.h"

#include <fstream>

#include "support/test_support.h"

namespace fptest {

namespace {

std::string firstLine(const std::string& s) {
    size_t e = s.find('\n');
    return e == std::string::npos ? s : s.substr(0, e);
}

} // namespace

void writePgm(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& px) {
    std::ofstream f(p, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
}

void writeLinear(const std::filesystem::path& p, const std::vector<int>& widths) {
    const int unit = 3, quiet = 12, height = 80;
    int modules = 2 * quiet;
    for (int w : widths)
        modules += w;
    // Widths {2, 1, 1} make 24 + 4 = 28 modules, so 84 pixels: bar at columns 36 to 41, space at
    // 42 to 44, bar at 45 to 47.
    const int width = modules * unit;
    std::vector<uint8_t> row(size_t(width), 255);
    int x = quiet * unit;
    for (size_t k = 0; k < widths.size(); ++k) {
        for (int i = 0; i < widths[k] * unit; ++i, ++x)
            if (k % 2 == 0)
                row[size_t(x)] = 0;
    }
    std::vector<uint8_t> px;
    for (int y = 0; y < height; ++y)
        px.insert(px.end(), row.begin(), row.end());
    writePgm(p, width, height, px);
}

// zbarimg's own diagnostics (it may complain about D-Bus) go to stderr and are dropped.
std::string zbar(const std::filesystem::path& p, const char* extra) {
    // The shell does the redirection and splits extra into separate options.
    auto r = runProgram(
        {"sh", "-c",
         std::string("zbarimg --raw -q ") + extra + " '" + p.string() + "' 2>/dev/null"});
    return firstLine(r.out);
}

std::string zxing(const std::filesystem::path& p, const char* format) {
    return runProgram({"ZXingReader", "-format", format, "-bytes", p.string()}).out;
}

std::string dmtx(const std::filesystem::path& p, const char* extra) {
    std::vector<std::string> argv{"dmtxread", "-N1"};
    // Here extra becomes a single argument; null or empty adds none, since an empty argument would
    // still be passed on.
    if (extra && *extra)
        argv.push_back(extra);
    argv.push_back(p.string());
    std::string out = runProgram(argv).out;
    if (!out.empty() && out.back() == '\n')
        out.pop_back(); // dmtxread ends its output with a line feed
    return out;
}

bool haveDecoders() {
    return haveProgram("zbarimg") && haveProgram("ZXingReader") && haveProgram("dmtxread");
}

} // namespace fptest
