/*
 * Checks that a path leads to a regular file and opens it as a PDF document, turning host
 * exceptions into a null result plus an error message.
 */
#include "tools/document_assembly/da_host_file.h"

#include <sys/stat.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/cos/cos_access.h"

bool DAIsRegularFile(const FilePath& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.osPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

PDDoc DAOpenHostFile(const FilePath& path, AnyInfo& info) {
    PDDoc doc = nullptr;
    if (DAIsRegularFile(path)) {
        ASFileSys fs = ASGetDefaultFileSys();
        ASPathName name = nullptr;
        DURING
        name = pdfPathFromCString(fs, path.osPath().c_str());
        doc = PDDocOpen(name, fs, nullptr, true);
        HANDLER
        doc = nullptr;
        END_HANDLER
        if (name) {
            // Guarded separately, so a failure while giving the path back does not lose a document
            // that is already open.
            DURING
            ASFileSysReleasePath(fs, name);
            HANDLER
            END_HANDLER
        }
    }
    if (!doc)
        info.addMessageW(kInfoError, 53, path.wide().c_str(), kInfoMergeEqual);
    return doc;
}
