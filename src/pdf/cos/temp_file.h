// PDFTempFile: a scratch file that large image and form rewrites spill their data to. It is
// created exclusively in the caller's folder under a fixed prefix (never text from a PDF) and
// removed when the guard ends, on every path.
#pragma once

#include <string>

#include "fpsdk/calls.h"

class PDFTempFile {
public:
    // folder null or empty: the current folder. prefix: e.g. "XIRem_".
    PDFTempFile(const char* folder, const char* prefix);
    ~PDFTempFile();
    PDFTempFile(const PDFTempFile&) = delete;
    PDFTempFile& operator=(const PDFTempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // False on a short write.
    bool write(const char* bytes, size_t n);
    // Closes the file for writing; false when the close failed.
    bool finish();
    const std::string& path() const { return path_; }
    size_t written() const { return written_; }

private:
    std::string path_;
    int fd_ = -1;
    size_t written_ = 0;
};

// A new indirect stream over the whole file, encoded by the host through the dictionary's
// Filter, or taken as it is when the file holds data already so encoded. False (out untouched)
// when the file cannot be opened or the host fails.
enum class FileData : bool { Encoded, Decoded };
bool pdfStreamFromFile(CosDoc doc, const std::string& path, CosObj dict, ASInt64 length,
                       CosObj* out, FileData data = FileData::Decoded);
