/*
 * Spills data to a uniquely named file and turns such a file into a document stream. Bytes go
 * through the descriptor until finish() closes it. The path stays good for reading until the
 * object ends and removes the file.
 */
#include "pdf/cos/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "pdf/cos/cos_access.h"

PDFTempFile::PDFTempFile(const char* folder, const char* prefix) {
    std::string dir = folder && *folder ? folder : ".";
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    path_ = dir + (prefix ? prefix : "") + "XXXXXX.tmp";
    // The 4 is the length of ".tmp", which follows the six X that mkstemps replaces.
    fd_ = mkstemps(path_.data(), 4);
    if (fd_ < 0)
        path_.clear();
}

PDFTempFile::~PDFTempFile() {
    if (fd_ >= 0)
        close(fd_);
    if (!path_.empty())
        unlink(path_.c_str());
}

bool PDFTempFile::write(const char* bytes, size_t n) {
    if (fd_ < 0)
        return false;
    while (n > 0) {
        // A write may take fewer bytes than asked: of 100 with 60 taken, the next round writes the
        // other 40.
        const ssize_t w = ::write(fd_, bytes, n);
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<size_t>(w);
        written_ += static_cast<size_t>(w);
    }
    return true;
}

bool PDFTempFile::finish() {
    if (fd_ < 0)
        return false;
    const int rc = close(fd_);
    // Cleared even when the close failed, so the destructor does not close the number again.
    fd_ = -1;
    return rc == 0;
}

bool pdfStreamFromFile(CosDoc doc, const std::string& path, CosObj dict, ASInt64 length,
                       CosObj* out, FileData data) {
    const bool decoded = data == FileData::Decoded;
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName p = pdfPathFromCString(fs, path.c_str());
    if (!p)
        return false;
    ASFile file = nullptr;
    bool ok = false;
    if (ASFileSysOpenFile(fs, p, ASFILE_READ, &file) == 0 && file) {
        ASStm stm = ASFileStmRdOpen(file, 65536);
        // A host exception is caught here so that stream, file and path are still released below.
        DURING
        *out = CosNewStream(doc, true, stm, 0, decoded, dict, CosNewNull(), length);
        ok = true;
        HANDLER
        ok = false;
        END_HANDLER
        ASStmClose(stm);
        ASFileClose(file);
    }
    ASFileSysReleasePath(fs, p);
    return ok;
}
