// Test support of the image operations: images placed one pixel per point on pages of their
// size, saved, and compared plate by plate through Ghostscript's separations.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

namespace costest {

// An image stream of the space over the samples as they are (no filter). extra: a dictionary
// whose entries are added, or an array taken as Decode.
CosObj imageStream(CosDoc doc, CosObj space, int w, int h, int bpc, const std::string& data,
                   CosObj extra = CosNewNull());

// The colorant names of an image's ColorSpace (a name counts as its own list).
std::vector<std::string> colorantsOf(CosObj image);

// Replaces page 0's content and resources of the document with the image stream drawn over a
// page of the image's size (its Width x Height points).
void placeImage(CosDoc doc, CosObj page, CosObj image);

// Ghostscript's plates of two saved files: for every ink on both its largest difference (0..255);
// inks on one file only are listed under "only-first <ink>" / "only-second <ink>" with -1.
// renames ("Spot1=Black,...") name the first file's plates as the second file's are named.
std::map<std::string, int> plateDifferences(const std::filesystem::path& first,
                                            const std::filesystem::path& second,
                                            const std::filesystem::path& work,
                                            const std::string& renames = "");

// A separation or DeviceN space over DeviceCMYK for the colorant names (spot colorants get a
// mid CMYK tint, process names their own).
CosObj deviceNSpace(CosDoc doc, const std::vector<std::string>& names);

} // namespace costest
