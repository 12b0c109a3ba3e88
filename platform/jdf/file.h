// JDF::File: a path in the file system, with the queries and operations the layer's callers
// use. Both separators are accepted on input; the path is kept with "/" and without repeated
// or trailing separators (a leading "//" of a UNC form stays).
#pragma once

#include "jdf/wstring.h"

namespace JDF {

class File {
public:
    File() = default;
    explicit File(const WString& path);
    // parent joined with child; a leading separator of child does not make it absolute.
    File(const WString& parent, const WString& child);
    File(const File& parent, const WString& child) : File(parent.getPath(), child) {}

    const WString& getPath() const { return path_; }
    // The last name of the path.
    WString getName() const;
    // The path without its last name; empty when there is none.
    WString getParent() const;
    bool isAbsolute() const;
    // Absolute form: relative paths are taken from the working folder; not normalised.
    WString getAbsolutePath() const;
    File getAbsoluteFile() const { return File(getAbsolutePath()); }

    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;
    bool canWrite() const;
    long long length() const;
    // One level; false when it exists already or cannot be made.
    bool mkdir() const;
    bool mkdirs() const;
    // Deletes a file or an empty folder; false for anything else or on failure.
    bool remove() const;
    bool renameTo(const File& dest) const;

    // $TMPDIR when set and not empty, else /tmp.
    static File getTempDir();
    // Creates a new empty file exclusively (O_EXCL, mode 0600) named prefix + a decimal number +
    // suffix in dir (the temp folder when dir is empty). The number starts at the millisecond
    // clock and is raised by one until the name is free. Throws IOException when it cannot.
    static File createTempFile(const WString& prefix, const WString& suffix = ".tmp",
                               const WString& dir = WString());

    friend bool operator==(const File& a, const File& b) { return a.path_ == b.path_; }

private:
    WString path_;
};

} // namespace JDF
