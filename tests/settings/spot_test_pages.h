// PDF pages of the spot-colour tests written byte for byte: Separation and DeviceN inks under
// any name bytes, declared in a page's resources whether painted or not.
#pragma once

#include <filesystem>
#include <string>

namespace spottest {

// spec (JSON): "spaces": {key: [name, [c, m, y, k]]} for a Separation, or {key: [[names...],
// [[c, m, y, k] per colorant]]} for a DeviceN (Type 4 tint transform, sums clipped to 1);
// "pages": [{"res": [keys], "paint": [[key or "cmyk", [values], [x, y, w, h]] or with a fourth
// element "stroke"], "raw": text appended to the content}]. Names are given as one character
// per byte (\u00XX). A page is 612 x 792.
bool writePages(const std::filesystem::path& out, const std::string& spec);

} // namespace spottest
