// What the readers' fuzz targets share: the input written as the user's file in the scratch
// folder, and a JSON form saved as the tools save theirs (the writer's bound, then the text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "../support/scratch_files.h"
#include "base/json_object.h"

namespace fuzzreaders {

// The folder for one input, emptied first.
inline std::filesystem::path freshFolder(const char* name) {
    const std::filesystem::path dir = fuzzfiles::scratchDir() / name;
    fuzzfiles::clearFolder(dir);
    return dir;
}

inline std::filesystem::path writeInput(const std::filesystem::path& file, const uint8_t* data,
                                        size_t size) {
    fuzzfiles::writeBytes(file, data, size);
    return file;
}

// False when the writer gives no text (the caller then has nothing to read back).
inline bool writeJSON(const JSONObject& root, const std::filesystem::path& file) {
    const int64_t room = root.getMaxTextLength() + 64;
    std::string out(static_cast<size_t>(room), '\0');
    const int64_t n = root.write(out.data(), room, JSONLayout::LineBreaks);
    if (n <= 0)
        return false;
    fuzzfiles::writeBytes(file, reinterpret_cast<const uint8_t*>(out.data()),
                          static_cast<size_t>(n));
    return true;
}

} // namespace fuzzreaders
