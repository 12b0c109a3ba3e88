// Opening the source files of a montage through the host.
#pragma once

#include "fpsdk/calls.h"

class AnyInfo;
class FilePath;

// Whether the path names an existing regular file: a FIFO or a device named by a stored
// montage would block the window, so only regular files are opened.
bool DAIsRegularFile(const FilePath& path);
// The file opened through the host (default file system, with repair), the caller holding the
// opening's reference; null, with message 53 and the path in info, when it is no regular file
// or the host refuses it.
PDDoc DAOpenHostFile(const FilePath& path, AnyInfo& info);
