// Embedding for Type 0 fonts that a document only names: Chinese, Japanese and Korean fonts over
// a predefined CMap, whose glyphs a viewer otherwise takes from whatever it has.
#pragma once

#include <string>

class PDFFont;

// Embeds into a named Type 0 font over a predefined CMap a subset of an installed TrueType face
// (the host's system fonts; faces of the font's collection first) holding the glyphs of the
// codes shown (bytes in the CMap's encoding). The CMap, and so the codes on the pages, stay;
// every CID keeps the width the font gave it, so text laid out with the named font keeps its
// place. Of the faces the one that misses fewest codes wins, and among those the one whose
// advances differ from those widths at fewest characters.
// False, the font untouched, when the font is not such a font or no face can be subset.
bool embedCJKSubset(PDFFont& font, const std::string& shownCodes);
