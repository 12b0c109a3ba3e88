// PDF pages of the spot-colour tests written byte for byte: Separation and DeviceN inks under
// any name bytes, declared in a page's resources whether painted or not.
#pragma once

#include <filesystem>
#include <string>

namespace spottest {

// description (JSON): "spaces": {key: [name, [c, m, y, k]]} for a Separation, or {key: [[names...],
// [[c, m, y, k] per colorant]]} for a DeviceN (Type 4 tint transform, sums clipped to 1);
// "pages": [{"res": [keys], "paint": [[key or "cmyk", [values], [x, y, w, h]] or with a fourth
// element "stroke"; ["image", imageKey, [x, y, w, h]] draws an image], "images": [keys], "raw":
// text appended to the content}]; "images": {key: {"space": key, "w": n, "h": n, "data": hex}}
// are 8-bit images in a Separation space. Names are given as one character
// per byte (\u00XX). A page is 612 x 792.
bool writePages(const std::filesystem::path& out, const std::string& description);
// The description of `pages` pages that each paint a CMYK band and one square of each of
// `inks` Separation inks "Spot 1" ... "Spot n" (keys "S0" ...), for runs over many pages.
std::string manyInkPages(int pages, int inks);
// The press profile Process inks convert into, copied into the user's profile folder (the
// model and fphost find it there alike).
void installPressProfile();
// qpdf's JSON of a file after QDF renumbering, the /ID and dates masked, for comparing runs.
std::string qpdfJson(const std::filesystem::path& file);

} // namespace spottest
