// Colour transforms through index cards: a 100-megapixel CMYK image (FOGRA39 to sRGB, relative
// colorimetric; compare with `tificc -i FOGRA39_coated.icc -o sRGB.icc -t 1` on the same
// pixels) and single colours per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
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

} // namespace

BENCHMARK_MAIN();
