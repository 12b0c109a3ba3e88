// Symbols drawn as images and read back by decoders nobody here wrote (zbarimg, ZXingReader,
// dmtxread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fptest {

// A grey image as binary PGM.
void writePgm(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& px);
// Element widths in modules (alternating bar, space, starting with a bar) as a 1-D symbol.
void writeLinear(const std::filesystem::path& p, const std::vector<int>& widths);

// The first line of zbarimg's raw output (extra: its options).
std::string zbar(const std::filesystem::path& p, const char* extra = "");
// ZXingReader's text of one format, as raw bytes.
std::string zxing(const std::filesystem::path& p, const char* format);
// dmtxread's text of the first symbol, without the final line feed; extra: its options.
std::string dmtx(const std::filesystem::path& p, const char* extra = "");

bool haveDecoders();

} // namespace fptest
