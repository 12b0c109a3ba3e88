// ContMod: one trap of a layer: the layer it belongs to, the neighbour it traps against (none
// for a trap around the layer's own outline), its outline and clip outline, widths, flags, mitre
// limit and the colour decision of the pair.
#pragma once

#include <cstdint>

#include "base/object.h"
#include "trapping/trap_color.h"

class Layer;
class ObjMask;
class ObjRect;
class PDFContentBuf;
class TrapEnter;

class ContMod : public Object {
public:
    // Flag bits.
    enum : uint16_t {
        kExists = 0x0001,
        kStroke = 0x0002,
        kNoCentreAngle = 0x0004,
        kMitered = 0x0008,
        kClippedChokes = 0x0010,
        kCentreLine = 0x0020,
        kBitmap = 0x0040,
        kBridged = 0x0080,
        kCoversNo = 0x0100,
        kCoversYes = 0x0200,
        kLowerEdge = 0x0400,
    };

    ContMod(const TrapDecision& decision, int32_t inkCount, Layer* upper, Layer* lower);
    ContMod(const ContMod& other, int32_t inkCount);
    ~ContMod() override;
    ContMod& operator=(const ContMod&) = delete;

    ObjMask* setShape(ObjMask* shape);
    ObjMask* setClipShape(ObjMask* shape);
    // The outline's box; without one the upper layer's box (no lower layer) or the overlap of
    // both layers' boxes; null when that is empty.
    ObjRect* getBBox();
    // The "/KRVS_Trap" mark that opens the trap's painting; counts it in the context.
    bool writeMark(PDFContentBuf& buffer, TrapEnter& context);
    // Writes the trap: its mark, its painting and "EMC"; nothing for a trap without outline.
    bool write(PDFContentBuf& buffer, TrapEnter& context, bool all);

    Layer* upper = nullptr;
    Layer* lower = nullptr;
    ObjMask* shape = nullptr;
    ObjMask* clipShape = nullptr;
    float widthX = 100.0f;
    float widthY = 100.0f;
    uint16_t flags = kExists;
    uint16_t miterLimit = 1000;
    TrapDecision decision;
};
