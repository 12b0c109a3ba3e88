// The host's own way into documents (its command line, its windows): open a PDF file into a
// PDDoc. The document is closed with PDDocClose (fphost::PDDocClose in host code).
#pragma once

#include <string>

#include "fpsdk/pd_types.h"

namespace fphost {

// Opens path; a damaged file is repaired when allowRepair. Raises a host error (fileErrFNF,
// pdErrBadFile, pdErrNeedPassword, pdErrNeedsRepair ...) when it cannot be opened.
PDDoc openDocument(const std::string& path, bool allowRepair = true);

} // namespace fphost
