// Opening a file for a run that changes what it opens.
#pragma once

#include <string>

#include "fpsdk/calls.h"

// Opens the PDF file at path as PDDocOpen does. The host hands back the open document when the
// file is open already (the user's document, with its unsaved changes), and a run that changes
// pages or saves must not touch that one: such a file is opened from a private copy of its bytes
// on disk instead. copyFolder names the folder of that copy ("" when there is none); remove it
// with removePrivateCopy after the document is closed. Raises the host's errors; a copy that
// could not be made raises fileErrIO.
// A damaged file is refused or repaired as PDDocOpen's repair flag says.
enum class DamagedFile : bool { Refused, Repaired };
PDDoc openPrivateDocument(const char* path, DamagedFile damaged, std::string& copyFolder);
// Removes the folder of a private copy and clears the name; nothing when it is empty.
void removePrivateCopy(std::string& copyFolder);
