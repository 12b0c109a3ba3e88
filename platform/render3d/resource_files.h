// The library's resource folder: key-value files of materials, substrates and templates, and
// the environment images (JPEG). README.md describes the formats.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render3d/folioprep3d.h"

namespace Folioprep3D {

// One block of "key=value" lines; blocks are separated by blank lines, "#" starts a comment.
using ResourceBlock = std::vector<std::pair<std::string, std::string>>;

// The value of the key, or the fallback.
const std::string& blockValue(const ResourceBlock& block, const char* key,
                              const std::string& fallback = std::string());
// Blocks of the file in order; none when it does not open.
std::vector<ResourceBlock> readResourceBlocks(const std::string& path);
// Writes beside the file and renames over it: a failed write leaves the old file.
bool writeResourceBlocks(const std::string& path, const std::vector<ResourceBlock>& blocks,
                         const char* heading);

using MaterialGroups = std::map<int32_t, std::vector<View3DMaterial>>;
// Materials by group; false when the file has none.
bool readMaterialFile(const std::string& path, MaterialGroups& groups);
bool writeMaterialFile(const std::string& path, const MaterialGroups& groups);
bool readSubstrateFile(const std::string& path, std::vector<View3DSubstrateGroup>& groups);
bool readTemplateFile(const std::string& path, std::vector<View3DTemplate>& templates);

// File names of the JPEG images of a folder, sorted; none without the folder.
std::vector<std::string> listImages(const std::string& folder);

// An image of 8-bit RGB rows, top row first.
struct EnvImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
// Reads a baseline or progressive JPEG (grey or colour); false for anything else.
bool loadJpeg(const std::string& path, EnvImage& image);

} // namespace Folioprep3D
