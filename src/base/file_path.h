// File paths of the PDF and tool code, held as wide text and as the narrow text the OS sees
// (UTF-8), with the file helpers that work on them. Both separators are accepted; paths built
// here use '/'.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class FilePath {
public:
    FilePath() = default;
    // Narrow OS text (UTF-8).
    explicit FilePath(const char* narrow) { set(narrow); }
    explicit FilePath(const wchar_t* wide) { set(wide); }
    FilePath(const FilePath&) = default;
    FilePath& operator=(const FilePath&) = default;

    void reset();
    void set(const char* narrow, ptrdiff_t length = -1); // length < 0: up to the NUL
    void set(const wchar_t* wide, ptrdiff_t length = -1);
    bool assignUtf8(const char* utf8);
    // Text in the ANSI code page.
    void setAnsi(const char* ansi);
    void assign(const FilePath& o) { *this = o; }

    // Joins without inserting a separator; a doubled separator at the joint is dropped.
    void append(const FilePath& o);
    void appendUtf8(const char* utf8) { append(FilePath(utf8)); }
    void appendAnsi(const char* ansi);
    // A narrow C text is ANSI text, as everywhere the tools hand a path component in.
    void append(const char* ansi) { appendAnsi(ansi); }
    void appendWide(const wchar_t* wide) { append(FilePath(wide)); }
    // Appends '/' unless the path is empty or already ends with a separator.
    bool addSeparator();

    FilePath getFileName() const;
    FilePath getDirectory() const;
    // Cuts the extension; the index of its '.', or -1 when there is none.
    int removeExtension();
    // Case-insensitive (A-Z) test of the text after the last '.'.
    bool hasExtension(const char* ext) const;

    bool exists() const;
    // "rb" or "wb"; null when the file cannot be opened. For writing, a symbolic link at the
    // path is replaced by the new file, never written through: what is written here (exports,
    // reports) may go into folders where anyone left a link naming another file.
    FileHandle open(bool forReading) const;
    // The whole file plus a NUL; null (length 0) when it cannot be read completely.
    std::unique_ptr<char[]> readAll(size_t& length) const;
    // Copies in 64 KiB blocks; a failed copy removes the partial target.
    bool copyTo(const FilePath& target) const;
    // Retries once a second, at most `tries` times in all.
    bool remove(int tries = 1) const;
    bool rename(const FilePath& target, int tries = 1) const;

    std::string getUtf8() const { return narrow_; }
    // The path in UNC form when it lies on a share; the share table is empty on Linux, so an
    // existing file keeps its own path. Empty when the file does not exist.
    std::string getUNCPath() const;
    // At most about `maxLength` units: "..." and the tail from a folder boundary.
    std::wstring abbreviate(size_t maxLength) const;

    bool empty() const { return wide_.empty(); }
    const std::wstring& wide() const { return wide_; }
    const std::string& narrow() const { return narrow_; }
    // The narrow path with every '\' turned into '/', as handed to the OS.
    std::string osPath() const;

private:
    std::wstring wide_;
    std::string narrow_;
};

// Folder for temporary files: $TMPDIR, else $TEMP or $TMP, else /tmp (when accessible), else
// ".".
std::string getTempDir();
