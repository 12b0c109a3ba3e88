// Colour transforms through index cards: a 100-megapixel CMYK image (FOGRA39 to sRGB, relative
// colorimetric; compare with `tificc -i FOGRA39_coated.icc -o sRGB.icc -t 1` on the same
// pixels), a 16-bit RGB image through the raster road, single colours per second, and lookups
// in a colour book.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
#include "color/color_book_list.h"
#include "support/test_support.h"

namespace {

std::string pressProfile() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";

void BM_CmykImageThroughACard(benchmark::State& state) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    int card = hdl.addCard(0, 4, 1, 3, 1, pressProfile().c_str(), {}, kSRGB, {}, 0, nullptr, {});
    if (card < 0) {
        state.SkipWithError("no card");
        return;
    }
    hdl.card(card)->prepareFastTransform();
    const int64_t pixels = state.range(0);
    const int width = 10000, strip = 100; // converted in strips of a million pixels
    std::vector<uint8_t> in(size_t(width) * strip * 4), out(size_t(width) * strip * 3);
    std::mt19937 random(7);
    for (auto& b : in)
        b = uint8_t(random());
    for (auto _ : state) {
        for (int64_t done = 0; done < pixels; done += int64_t(width) * strip)
            hdl.card(card)->transformBuffer(width, strip, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_CmykImageThroughACard)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1200 x 900 16-bit RGB image to FOGRA39 through the raster road (the card's fast transform),
// in blocks of 29 lines as a conversion run on eight threads hands them: a gradient whose
// colours hardly repeat (0) and a picture of 50 colours (1).
void BM_Rgb16ImageThroughTheRaster(benchmark::State& state) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    int card = hdl.addCard(1, 3, 0, 4, 1, kSRGB, {}, pressProfile().c_str(), {}, 0, nullptr, {});
    if (card < 0) {
        state.SkipWithError("no card");
        return;
    }
    const int width = 1200, height = 900, block = 29;
    std::vector<uint8_t> image(size_t(width) * height * 6);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t o = (size_t(y) * width + size_t(x)) * 6;
            const uint32_t few = uint32_t(random() % 50) * 1297;
            const uint32_t v[3] = {state.range(0) ? few : uint32_t(x * 65535 / width),
                                   state.range(0) ? few * 3 : uint32_t(y * 65535 / height),
                                   state.range(0) ? few * 7 : uint32_t(((x ^ y) * 97) & 65535)};
            for (int k = 0; k < 3; ++k) {
                image[o + 2 * size_t(k)] = uint8_t(v[k] >> 8 & 255);
                image[o + 2 * size_t(k) + 1] = uint8_t(v[k] & 255);
            }
        }
    std::vector<uint8_t> work(size_t(width) * block * 6), out(size_t(width) * block * 4);
    for (auto _ : state) {
        if (hdl.prepareRaster(card, nullptr, 16, width, block,
                              CMM_Hdl::RasterTransform::MadeFast) != 0) {
            state.SkipWithError("not prepared");
            return;
        }
        for (int y = 0; y < height; y += block) {
            const int lines = std::min(block, height - y);
            std::copy_n(image.begin() + ptrdiff_t(y) * width * 6, size_t(lines) * width * 6,
                        work.begin());
            std::vector<uint8_t> unpacked;
            hdl.transformRasterLines(card, work.data(), out.data(), lines, unpacked);
        }
        benchmark::DoNotOptimize(out.data());
        hdl.releaseRaster();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_Rgb16ImageThroughTheRaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SingleColours(benchmark::State& state) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    int card = hdl.addCard(0, 4, 5, 3, 1, pressProfile().c_str(), {}, nullptr, {}, 0, nullptr, {});
    if (card < 0) {
        state.SkipWithError("no card");
        return;
    }
    double in[4] = {0.1, 0.5, 0.7, 0.2}, out[3];
    for (auto _ : state) {
        in[0] = in[0] > 0.9 ? 0 : in[0] + 0.001;
        hdl.transformColor(card, in, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleColours);

// 1,000 lookups by name in a colour book of 5,000 entries (names spread over the book; one in
// ten absent, so that every lookup of those scans the whole book).
void BM_ColourBookLookups(benchmark::State& state) {
    fptest::TempDir dir;
    std::string text = "<ColorBook Name=\"PANTONE Bench coated\" Prefix=\"PANTONE\">\n";
    for (int i = 0; i < 5000; ++i)
        text += "<Color Name=\"" + std::to_string(10000 + i) + " C\" Lab=\"50 10 " +
                std::to_string(i % 100) + "\" CMYK=\"0.1 0.2 0.3 0.4\"/>\n";
    text += "</ColorBook>\n";
    const std::string path = (dir / "bench.xml").string();
    fptest::writeFile(path, text);
    ColorBookList books(1, false, false);
    int status = 0;
    books.add(std::make_unique<ColorBookFile>(path.c_str(), &status), ColorBookList::Use::Enabled);
    std::vector<SColor> probes(1000);
    std::mt19937 random(11);
    for (auto& p : probes)
        p.setName(("PANTONE " + std::to_string(10000 + int(random() % 5500)) + " C").c_str());
    for (auto _ : state) {
        int found = 0;
        for (const SColor& p : probes)
            found += books.findColor(p, ColorBookFile::NameCase::Ignored) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(probes.size()));
}
BENCHMARK(BM_ColourBookLookups)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
