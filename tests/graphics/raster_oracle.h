// Python oracles of the raster tests: raw sample files in a temporary folder, a script run
// with Debian's interpreter, its numbers read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace rasteroracle {

// Writes the bytes of a vector to a file.
template <typename T>
void writeRaw(const std::filesystem::path& p, const std::vector<T>& data) {
    fptest::writeFile(
        p, std::string(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T)));
}

// Runs a Python script (the text) with the arguments; the whole output is returned and a
// failed run is reported through the exit code.
fptest::RunResult runScript(const fptest::TempDir& dir, const std::string& script,
                            const std::vector<std::string>& args = {});

// Seeded samples of the given count, 8 or 16 bits.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed);
std::vector<uint16_t> randomWords(size_t count, uint32_t seed);

} // namespace rasteroracle
