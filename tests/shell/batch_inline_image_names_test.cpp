// Trapping, the coating and the colour conversion trapping begins with over inline images in the
// short names only an inline image's own dictionary may use: each command run over the abbreviated
// pages and over the same pages in full names (fphost batch, a fresh user folder and HOME), pikepdf
// reading every image XObject the abbreviated run wrote (full names only) and mutool draw finding
// the two results alike (numpy, tests/support/image_names.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pdf/content/support/abbreviated_images.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The content with every inline image dictionary in full names (an inline image may use them
// too): the abbreviated keys, device spaces, Indexed and filters spelled out.
std::string spelledOut(const std::string& content) {
    static const std::vector<std::pair<std::regex, std::string>> kNames = [] {
        const std::pair<const char*, const char*> names[] = {
            {"/I (true|false)", "/Interpolate $1"},
            {"/BPC\\b", "/BitsPerComponent"},
            {"/CS\\b", "/ColorSpace"},
            {"/W\\b", "/Width"},
            {"/H\\b", "/Height"},
            {"/IM\\b", "/ImageMask"},
            {"/DP\\b", "/DecodeParms"},
            {"/D\\b", "/Decode"},
            {"/F\\b", "/Filter"},
            {"/G\\b", "/DeviceGray"},
            {"/RGB\\b", "/DeviceRGB"},
            {"/CMYK\\b", "/DeviceCMYK"},
            {"/I\\b", "/Indexed"},
            {"/AHx\\b", "/ASCIIHexDecode"},
            {"/A85\\b", "/ASCII85Decode"},
            {"/LZW\\b", "/LZWDecode"},
            {"/Fl\\b", "/FlateDecode"},
            {"/RL\\b", "/RunLengthDecode"},
            {"/CCF\\b", "/CCITTFaxDecode"},
        };
        std::vector<std::pair<std::regex, std::string>> out;
        for (const auto& [from, to] : names)
            out.emplace_back(std::regex(from), to);
        return out;
    }();
    std::string text = content;
    for (size_t at = text.find("BI "); at != std::string::npos; at = text.find("BI ", at + 3)) {
        const size_t end = text.find(" ID ", at);
        if (end == std::string::npos)
            break;
        std::string dict = text.substr(at, end - at);
        for (const auto& [from, to] : kNames)
            dict = std::regex_replace(dict, from, to);
        text.replace(at, end - at, dict);
    }
    return text;
}

// The largest difference of two files' first pages as Ghostscript draws them (numpy).
const char* const kGhostscriptDifference = R"(
import subprocess, sys, numpy
from PIL import Image
def draw(pdf, png):
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=png16m', '-r72',
                    '-dFirstPage=1', '-dLastPage=1', '-sOutputFile=' + png, pdf], check=True)
    return numpy.asarray(Image.open(png).convert('RGB'), dtype=numpy.int16)
a, b = draw(sys.argv[1], sys.argv[3]), draw(sys.argv[2], sys.argv[4])
print(int(numpy.abs(a - b).max()) if a.shape == b.shape else -1)
)";

} // namespace

TEST(BatchInlineImages, TrappingAndTheCoatingWriteWhatTheSameImagesInFullNamesGive) {
    fptest::TempDir dir;
    // Process fills beside and under each image, so that trapping has edges to trap and the
    // coating objects to coat.
    const std::string under = "0 0 1 0 k 0 0 200 200 re f 0 1 0 0 k 40 40 120 120 re f ";
    std::vector<std::string> names;
    const std::vector<contenttest::AbbreviatedImage> images = contenttest::abbreviatedImages();
    for (size_t i = 0; i < images.size(); ++i) {
        const contenttest::AbbreviatedImage& c = images[i];
        const std::string name = "image" + std::to_string(i) + ".pdf";
        for (const char* folder : {"short", "full"}) {
            const bool full = folder[0] == 'f';
            // MuPDF draws no inline image whose Indexed array names its base in the resources:
            // the full pages draw the base in place.
            const std::string content =
                under +
                (full ? spelledOut(c.reference.empty() ? c.content : c.reference) : c.content);
            contenttest::ContentPage page(content);
            contenttest::addAbbreviatedResources(page.cos(), page.category("ColorSpace"));
            fs::create_directories(dir / folder);
            page.save(dir / folder / name);
        }
        names.push_back(name);
    }
    fptest::writeFile(dir / "none.txt", "");
    fptest::writeFile(dir / "coating.txt",
                      "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 96\n");
    const std::pair<const char*, const char*> commands[] = {
        {"KRVS_BATCH_CMM_21", "none.txt"},
        {"KRVS_BATCH_Trap_21", "none.txt"},
        {"KRVS_BATCH_Varnish_21", "coating.txt"}};
    for (const auto& [command, params] : commands) {
        SCOPED_TRACE(command);
        for (const char* folder : {"short", "full"}) {
            const fs::path home = dir / (std::string("home-") + command + folder);
            fs::create_directories(home / "user");
            std::vector<std::string> argv = {"env",
                                             "HOME=" + home.string(),
                                             "KV_STD_USERDATA=" + (home / "user").string(),
                                             (fptest::binaryDir() / "bin" / "fphost").string(),
                                             "batch",
                                             command,
                                             "--params",
                                             (dir / params).string(),
                                             "-o",
                                             (dir / command / folder).string()};
            for (const std::string& name : names)
                argv.push_back((dir / folder / name).string());
            const auto r = fptest::runProgram(argv);
            EXPECT_EQ(r.exitCode, 0) << r.out;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(images[i].name);
            const fs::path written = dir / command / "short" / names[i];
            const fs::path full = dir / command / "full" / names[i];
            ASSERT_TRUE(fs::exists(written) && fs::exists(full));
            const std::string fullSays = contenttest::imageNames(full);
            ASSERT_EQ(fullSays.rfind("images ", 0), 0u) << fullSays;
            const std::string count = fullSays.substr(0, fullSays.find(" abbreviated"));
            const std::string says = contenttest::imageNames(written, full);
            if (!images[i].reference.empty() && says == count + " abbreviated [] difference -1") {
                // Kept inline as the file had it, which MuPDF does not draw: Ghostscript does.
                const auto r = fptest::runProgram(
                    {fptest::python3(), "-c", kGhostscriptDifference, written.string(),
                     full.string(), (dir / "a.png").string(), (dir / "b.png").string()});
                EXPECT_EQ(r.out, "0\n");
            } else {
                EXPECT_EQ(says, count + " abbreviated [] difference 0");
            }
            EXPECT_EQ(costest::qpdfCheck(written), "");
        }
    }
}
