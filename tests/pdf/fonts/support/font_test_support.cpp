#include "pdf/fonts/support/font_test_support.h"

#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace fonttest {

void setPageText(TestDoc& doc, CosObj font, const std::string& content) {
    CosObj page = doc.page(0);
    CosObj res = CosNewDict(doc.cos(), false, 2);
    CosObj fonts = CosNewDict(doc.cos(), false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosDictPutKeyString(res, "Font", fonts);
    CosDictPutKeyString(page, "Resources", res);
    CosDictPutKeyString(page, "Contents", stream(doc.cos(), content, dict(doc.cos())));
}

std::array<int, 4> inkBox(const std::filesystem::path& pdf, int resolution, const char* renderer) {
    const std::filesystem::path out = pdf.parent_path() / (pdf.stem().string() + "-render.pgm");
    std::vector<std::string> argv;
    if (std::string(renderer) == "mutool")
        argv = {"mutool", "draw", "-q", "-r",         std::to_string(resolution),
                "-c",     "gray", "-o", out.string(), pdf.string(),
                "1"};
    else
        argv = {"pdftoppm",
                "-gray",
                "-r",
                std::to_string(resolution),
                "-f",
                "1",
                "-l",
                "1",
                "-singlefile",
                pdf.string(),
                (pdf.parent_path() / (pdf.stem().string() + "-render")).string()};
    std::array<int, 4> box{-1, -1, -1, -1};
    if (fptest::runProgram(argv).exitCode != 0)
        return box;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    in.get();
    std::string pixels(static_cast<size_t>(w) * static_cast<size_t>(h), '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (static_cast<unsigned char>(pixels[static_cast<size_t>(y) * w + x]) < 128) {
                if (box[0] < 0 || x < box[0])
                    box[0] = x;
                if (box[1] < 0 || y < box[1])
                    box[1] = y;
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    return box;
}

} // namespace fonttest
