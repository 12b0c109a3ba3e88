/*
 * Runs Python text from a test's temporary folder and makes sample vectors that repeat exactly for
 * a given seed.
 */
#include "graphics/raster_oracle.h"

#include <random>

namespace rasteroracle {

fptest::RunResult runScript(const fptest::TempDir& dir, const std::string& script,
                            const std::vector<std::string>& args) {
    const auto file = dir / "oracle.py";
    fptest::writeFile(file, script);
    std::vector<std::string> argv{fptest::python3(), file.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(count);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng() & 0xFF);
    return v;
}

// Takes one draw per sample as randomBytes does, so for equal seeds each byte there is the low
// byte of the word here.
std::vector<uint16_t> randomWords(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(count);
    for (auto& w : v)
        w = static_cast<uint16_t>(rng() & 0xFFFF);
    return v;
}

} // namespace rasteroracle
