// Which printing plates a PDF page inks, as Ghostscript's tiffsep separates it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace jttest {

// Renders page (1-based; the first page for anything lower)
// into folder and tells for each plate tiffsep wrote (process plates and spots by name) whether
// its pixels differ anywhere.
std::map<std::string, bool> inkedPlates(const std::filesystem::path& pdf,
                                        const std::filesystem::path& folder, int page = 1);

} // namespace jttest
