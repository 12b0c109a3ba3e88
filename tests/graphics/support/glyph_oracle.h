// Unscaled glyph outlines of a font program by FreeType and fontTools (glyph_oracle.py), and
// the comparison of a glyph outline with them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ObjChar;
class ObjGraphic;

namespace graphicstest {

struct OracleGlyph {
    int gid = 0;
    std::string name;
    double advance = 0;
    bool hasOutline = false;
    double box[4] = {0, 0, 0, 0};
    double ftArea = 0, toolsArea = 0; // signed sums of the contours; toolsArea NaN when unknown
};

std::vector<OracleGlyph> runGlyphOracle(const std::filesystem::path& font, int first, int count);

// Signed area of the outline's contours (curves by fine subdivision).
double contourArea(ObjGraphic& g);

// Advance within a unit, bounds within one font unit, area within the flatness of the curve
// conversion; scale = outline units per font unit. edgeWidth: a glyph of advance 0 takes the
// right edge of its outline (charstring glyphs).
void expectSameGlyph(const ObjChar& ours, const OracleGlyph& g, double scale, bool compareArea,
                     bool edgeWidth);

} // namespace graphicstest
