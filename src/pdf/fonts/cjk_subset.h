// Embedding for Type 0 fonts that a document only names: Chinese, Japanese and Korean fonts
// over a predefined UCS-2 CMap, whose glyphs a viewer otherwise takes from whatever it has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PDFFont;

// An installed TrueType face for a character collection ("Japan1", "GB1", "Korea1", "CNS1"),
// found through fontconfig by the collection's language. False when there is none.
bool findCJKFace(const std::string& ordering, std::string& file, int& faceIndex);

// Turns a Type 0 font over a predefined UCS-2 CMap ("UniJIS-UCS2-H" and its kin) into one over
// Identity-H with an embedded subset of the face's glyphs for the given codes. The codes shown
// on the pages stay as they are: under the UCS-2 CMaps a code is its UCS-2 value, and the new
// CIDToGIDMap maps that value to the face's glyph. Every code keeps the width it had, so text
// laid out with the old font keeps its place. face empty: the face of findCJKFace.
// False, the font untouched, when the font is not such a font, no face is found, or the face
// cannot be subset.
bool embedCJKSubset(PDFFont& font, const std::vector<uint16_t>& codes,
                    const std::string& face = std::string(), int faceIndex = 0);
