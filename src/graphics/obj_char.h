// The outline of one glyph, in hundredths of glyph-space units, built once per font and code
// from a Type 1 or Type 2 charstring of a FontStore, a TrueType glyph, a Type 3 glyph procedure
// or nothing (an empty glyph that only carries a width).
#pragma once

#include <cstdint>

#include "base/mem_pool.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "graphics/obj_graphic.h"

class FontStore;
class LC_BPath;
class ObjGraphic;
class TrueTypeReader;
class CosObjRef;

class ObjChar : public Object {
public:
    // A built outline is either normalised or kept as drawn; a charstring or TrueType glyph kept
    // as drawn has its orientation checked (orientationOk).
    enum class Outline : bool { AsDrawn, Normalised };

    // Empty glyph: width = PDF width x 100, no outline.
    explicit ObjChar(double pdfWidth);
    // From a charstring of the store.
    ObjChar(uint32_t code, double pdfWidth, const uint8_t* charstring, int32_t length,
            const FontStore& store, bool* ok, Outline shape);
    // From a TrueType glyph of the reader.
    ObjChar(uint32_t glyph, double pdfWidth, TrueTypeReader& reader, bool* ok, Outline shape);
    // From a Type 3 glyph procedure run with the font's resources.
    ObjChar(CosObj fontDict, CosObj procedure, double pdfWidth, bool* ok, Outline shape);
    ~ObjChar() override;
    ObjChar(const ObjChar&) = delete;
    ObjChar& operator=(const ObjChar&) = delete;

    ObjGraphic* outline() const { return _outline; }
    // Takes over one reference of the graphic (null allowed).
    void setOutline(ObjGraphic* g);

    double sideBearingX = 0;
    double sideBearingY = 0;
    double width = 0;
    double widthY = 0;
    bool orientationOk = true;
    bool hasImage = false;

    // Subroutines nest at most this deep (the Type 2 limit), accents this deep.
    static constexpr int MAX_SUBR_DEPTH = 10;
    static constexpr int MAX_ACCENT_DEPTH = 2;

private:
    struct Run;
    struct Charstring;
    bool buildFromCharstring(uint32_t code, const uint8_t* data, int32_t length,
                             const FontStore& store, Outline shape, int accentDepth);
    // A local subroutine of a Type 1 charstring, or any other run (the glyph's own charstring,
    // a global or Type 2 subroutine).
    enum class Subroutine : bool { Other, LocalType1 };
    bool runCharstring(Run& run, const uint8_t* data, int32_t length, Subroutine subroutine,
                       int depth);
    bool moveTo(Run& run, bool newContour);
    bool closeContour(Run& run);
    bool buildAccented(Run& run, int32_t adx, int32_t ady, int32_t bchar, int32_t achar);
    bool finishOutline(Outline shape, ObjGraphic::Orientation outer);
    bool addQuadratic(LC_BPath& path, double x0, double y0, double cx, double cy, double ex,
                      double ey, int depth);
    void appendContour(LC_BPath& path);

    ObjGraphic* _outline = nullptr;
};

// True when every outer contour (odd rank) has the expected orientation and every hole the
// other: positive signed areas for counter-clockwise outer contours.
bool checkOrientation(ObjGraphic& outline, ObjGraphic::Orientation outer);
