/*
 * Hands out a PDF document that the caller can change without touching one the user has open. The
 * file is first opened in place, and the reference count decides: at most one reference keeps that
 * document, more closes it again and opens a copy in a new temporary folder. A failure after the
 * folder exists removes the folder and clears copyFolder before the error goes on.
 */
#include "pdf/doc/pdf_tool_private_open.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "infra/os_path.h"
#include "pdf/cos/cos_access.h"

namespace {

PDDoc openPath(const std::string& path, bool repair) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, path.c_str());
    PDDoc doc = nullptr;
    try {
        doc = PDDocOpen(name, fs, nullptr, repair);
    } catch (...) {
        // The open can raise, so the path name is released here as well as after success.
        ASFileSysReleasePath(fs, name);
        throw;
    }
    ASFileSysReleasePath(fs, name);
    return doc;
}

} // namespace

PDDoc openPrivateDocument(const char* path, DamagedFile damaged, std::string& copyFolder) {
    const bool repair = damaged == DamagedFile::Repaired;
    copyFolder.clear();
    const std::string source(path ? path : "");
    PDDoc doc = openPath(source, repair);
    // One reference is ours alone: nobody else has the file open.
    if (PDDocGetRefCount(doc) <= 1)
        return doc;
    PDDocClose(doc);

    namespace fs = std::filesystem;
    std::string folder = OSPath::getTempPath().nativePath();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // mkdtemp replaces the six X in place, so folder holds the real name only after that call.
    folder += "fp-private-XXXXXX";
    if (!::mkdtemp(folder.data()))
        ASRaise(fileErrIO);
    copyFolder = folder;
    // The copy keeps the file's name, so messages and names taken from the document match.
    const fs::path copy = fs::path(folder) / fs::path(source).filename();
    std::error_code ec;
    if (!fs::copy_file(source, copy, ec) || ec) {
        removePrivateCopy(copyFolder);
        ASRaise(fileErrIO);
    }
    try {
        doc = openPath(copy.string(), repair);
    } catch (...) {
        removePrivateCopy(copyFolder);
        throw;
    }
    return doc;
}

void removePrivateCopy(std::string& copyFolder) {
    if (copyFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(copyFolder, ec);
    copyFolder.clear();
}
