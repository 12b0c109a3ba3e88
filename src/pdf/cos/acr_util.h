// Conversions between the host's document, file and path objects and the system's paths and
// URL texts.
#pragma once

#include <string>

#include "fpsdk/calls.h"

class OSPath;

namespace ACRUtil {

// The file name (last path component) of the document's file; empty when there is none.
std::wstring AcquirePDDocName(PDDoc doc);
// The full display path of the document's file; the out path is left as it was without one.
void AcquirePDDocName(OSPath& out, PDDoc doc);
// A new path object of the default file system; the caller releases it.
ASPathName CreateASPathName(const std::wstring& path);
ASInt32 GetHostMajorVersion();
void GetURLFromASPathName(std::wstring& out, ASPathName path);
void GetURLFromPath(std::wstring& out, const std::wstring& path);
// The host's URL rewritten ("C|" to "C:", "://///" to "://") and percent-encoded as UTF-8:
// letters, digits and - . / : _ ~ pass; every other byte, "%" included, becomes %XX.
void EncodeHostURL(const char* hostUrl, std::wstring& out);
// The local path of a URL (fetched when it is not local), or the empty path.
void GetOSPathFromURL(OSPath& out, const std::wstring& url);
void GetOSPathFromASPathName(ASFileSys fileSys, ASPathName path, OSPath& out);
// The host's canonical form of a path: made a path object of the default file system, turned
// into the host's URL and back into a platform path. The file need not exist; a path the host
// refuses comes back as it was given.
void CanonicalOSPath(const std::wstring& path, std::wstring& out);

} // namespace ACRUtil
