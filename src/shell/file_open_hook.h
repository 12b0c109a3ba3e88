// The host's open-from-file entry, replaced so that imposition jobs (".prd" beside the file),
// compare result files (".ptc") and version descriptions (".ptv") open in the plug-in's windows and every
// other file goes on to the entry the replacement displaced.
#pragma once

#include <string>

#include "fpsdk/calls.h"

enum class SidecarKind { None, Job, CompareResult, Versioning };

struct Sidecar {
    SidecarKind kind = SidecarKind::None;
    std::string path;
};

// The sidecar of a file: its folder, base name and ".prd" when that exists (a file or folder);
// else its full name and ".ptc", else ".ptv", when that exists.
Sidecar FindSidecar(const std::string& filePath);

void InstallFileOpenHook();
void RemoveFileOpenHook();

AVDoc OpenFromFileWithParamsProc(ASPathName path, ASFileSys fileSys, ASText tempTitle,
                                 AVDocOpenParams params);
