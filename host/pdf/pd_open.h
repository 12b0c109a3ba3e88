// The host's own way into documents (its command line, its windows): open a PDF file into a
// PDDoc. The document is closed with PDDocClose (fphost::PDDocClose in host code).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/pd_types.h"

namespace fphost {

// Opens path; a damaged file is repaired when allowRepair. Raises a host error (fileErrFNF,
// pdErrBadFile, pdErrDamaged, pdErrNeedPassword, pdErrNeedsRepair ...) when it cannot be opened.
// An encrypted file calls authProc, or the password source when authProc is null.
PDDoc openDocument(const std::string& path, bool allowRepair = true, PDAuthProc authProc = nullptr);

// The open document read from or last saved to path (links resolved), or null. `PDDocOpen`
// hands it back instead of opening the file again.
PDDoc openDocumentOf(const std::string& path);

// How many documents are open now (opened, created and not yet closed), for a caller that
// checks it closed what it opened.
std::size_t openDocumentCount();

// What a password is asked for: to open the file, or (its owner password) to lift the
// restrictions of its permissions when a change or print is requested.
enum class PasswordUse { Open, Permissions };

// The host's own way of getting a password for `path`, used by opens without an authProc and
// by permission requests that the file's permissions refuse (asked once per document): called
// with how many passwords it gave were refused so far; true with the password in `password`,
// or false to give up. The host wipes the text after trying it. Empty: encrypted files that
// need a password are refused (pdErrNeedPassword; pdErrBadPassword once one was refused), and
// restricted files keep their restrictions.
using PasswordSource = std::function<bool(const std::string& path, PasswordUse use, int refused,
                                          std::string& password)>;
void setPasswordSource(PasswordSource source);

// Whether a request was refused by the document's permissions, and whether a password was
// tried for it and refused: for the report of a command that failed.
struct PermissionState {
    bool encrypted = false;
    bool refused = false;
    bool passwordRefused = false;
};
PermissionState permissionState(PDDoc doc);

// What was repaired in the document or lost from it so far, one line each (empty for a sound
// document), for the host's report and the batch log.
std::vector<std::string> repairNotes(PDDoc doc);

} // namespace fphost
