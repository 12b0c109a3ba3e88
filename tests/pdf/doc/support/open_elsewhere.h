// Test support for runs over a file that the user also has open in the host: the user's
// document held open as the host's window holds it, and a comparison of PDF files that leaves
// out what differs from one save to the next.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "fpsdk/calls.h"

namespace doctest {

// The document of a file opened as the host opens the user's files. With an unsaved change (an
// entry in its catalog, the document marked for saving) a run that takes this document instead
// of the file carries the change into what it writes.
class UserDocument {
public:
    explicit UserDocument(const std::filesystem::path& file, bool unsavedChange = false);
    ~UserDocument();
    UserDocument(const UserDocument&) = delete;
    UserDocument& operator=(const UserDocument&) = delete;

    PDDoc pd() const { return doc_; }
    int pages() const;
    bool needsSave() const;
    // Masked qpdf --json of a full save of the document to file (a copy: the document stays on
    // its own file).
    std::string savedJson(const std::filesystem::path& file) const;

private:
    PDDoc doc_ = nullptr;
};

// qpdf --json of the file with the objects resolved from the trailer (object numbers do not
// count), stream data decoded, and the file's identifier and dates (also in XMP) masked; a
// text starting "failed:" when qpdf or Python failed.
std::string maskedJson(const std::filesystem::path& file);

// The private copies of the file in the temporary folder (their folders' names). Only copies
// under the file's own name count: tests running side by side make copies of their own files.
std::set<std::string> privateCopies(const std::filesystem::path& of);

// A file name of this test process's own ("job-<pid>.pdf" for "job"), so that its private copies
// are told apart from those of tests running beside it.
std::string ownFileName(const std::string& stem);

} // namespace doctest
