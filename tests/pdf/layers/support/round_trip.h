// Round trips of whole files through the page model: every page parsed, stored and saved, then
// judged by qpdf --check, by mutool renders (RGB and CMYK, each channel within one level), by
// Ghostscript separations (tiffsep plates within one level) and by a second round that must
// write the same content.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "support/test_support.h"

class PDFPage;
namespace contenttest {
class ContentPage;
}

namespace layerstest {

// Parses the page into a model, runs the pass and stores the page; the store's answer (false
// and nothing stored when the pass answers false).
bool runPass(contenttest::ContentPage& page, const std::function<bool(PDFPage&)>& pass);

// Parses the page into a model and stores it back; "" or the refusal's text.
std::string roundTrip(PDDoc pd, PDPage page, std::string* stored = nullptr);

// Every page of the file round-tripped; returns the refused pages' texts. withPlates adds the
// Ghostscript separation comparison.
std::vector<std::string> checkRoundTrip(const std::filesystem::path& original,
                                        const fptest::TempDir& dir, bool withPlates);

// Largest channel difference of two renders by mutool (-1 when they cannot be compared).
int renderDifference(const std::filesystem::path& a, const std::filesystem::path& b, int page,
                     const char* colorspace);

// Largest difference over the tiffsep plates of a page (-1 when they cannot be compared).
int plateDifference(const std::filesystem::path& a, const std::filesystem::path& b, int page,
                    const fptest::TempDir& dir);

} // namespace layerstest
