// Functions judged by Ghostscript: a function becomes the tint transform of an 8-bit image whose
// samples run over its input domain, and Ghostscript's gray rendering of the page gives the
// function's value at every sample. One input is probed by a ramp of 256 samples (256 x 1), two
// inputs by a 16 x 16 grid in steps of 17 levels (256 pixels), three by an 8 x 8 x 8 grid of
// levels k x 255 / 7 laid out 64 x 8 (the first input fastest, the third down the rows).
#pragma once

#include <filesystem>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/support/cos_host.h"

class PDFFunc;

namespace costest {

// Makes page 0 of the document show the probe image of a function of `inputs` inputs (1 to 3),
// through a Separation (one input) or DeviceN (two or three inputs) space with a DeviceGray
// alternate.
void writeProbePage(TestDoc& doc, CosObj function, int inputs);

// Ghostscript's 8-bit gray pixels of a saved probe page of `inputs` inputs, rows top down; empty
// when Ghostscript fails.
std::vector<int> renderProbe(const std::filesystem::path& pdf, int inputs);

// Ghostscript's 8-bit gray pixels (72 dpi) of page 1 of a saved file of w x h points, rows top
// down; empty when Ghostscript fails.
std::vector<int> renderGray(const std::filesystem::path& pdf, int w, int h);

// The tint transform of the probe image of page 0, as the document holds it.
CosObj probeFunction(TestDoc& doc);

// Expects the function, evaluated at every sample, to agree with the pixels within one gray
// level; returns the largest difference seen.
int expectMatchesProbe(PDFFunc& f, int inputs, const std::vector<int>& px);

} // namespace costest
