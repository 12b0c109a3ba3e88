// The scratch folder of the fuzz targets, and the editor's folders inside it.
#pragma once

#include <filesystem>
#include <system_error>

#include "../support/scratch_files.h"
#include "view/qvx_system.h"

namespace fuzzeditor {

using fuzzfiles::checkFileHandles;
using fuzzfiles::clearFolder;
using fuzzfiles::scratchDir;
using fuzzfiles::WorkingFolder;
using fuzzfiles::writeBytes;

// The plug-in's folder and the configuration folder inside the scratch folder, so that nothing
// of the user's settings is read or written: the editor's catalogues are absent there (the
// settings target writes its own).
inline void useScratchFolders() {
    std::error_code ec;
    std::filesystem::create_directories(scratchDir() / "base", ec);
    std::filesystem::create_directories(scratchDir() / "config", ec);
    setenv("KV_STD_USERDATA", (scratchDir() / "config").c_str(), 1);
    QVXSystem::Instance().SetBasePath(OSPath((scratchDir() / "base").wstring()));
}

} // namespace fuzzeditor
