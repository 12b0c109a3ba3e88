// ContMod: one trap of a layer: the layer it belongs to, the neighbour it traps against (none
// for a trap around the layer's own outline), its outline and clip outline, widths, flags, mitre
// limit and the colour decision of the pair.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "fpsdk/calls.h"
#include "trapping/trap_color.h"

class AnyInfo;
class Layer;
class LayerColor;
class ObjGraphic;
class ObjMask;
class ObjRect;
class Page;
class PDFContentBuf;
class PDFToken;
class TrapEnter;
class TrapParams;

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
        // The trap is written clip outline first (the lower layer's visible edge, or the
        // inked layers black text may spread over), then its outline.
        kClipFirst = 0x0400,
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
    // Reads a "/KRVS_Trap" mark's operands (tokens, count) into the widths, decision, flags and
    // mitre limit, with the two layer numbers (lower -1: none); false for anything that is no
    // complete mark, with mode 5 when the tag was no trap tag at all.
    bool readMark(int32_t version, int32_t inkCount, const PDFToken* tokens, int32_t top,
                  int64_t* upperNumber, int64_t* lowerNumber);
    // The "/KRVS_Trap" mark that opens the trap's painting; counts it in the context.
    bool writeMark(PDFContentBuf& buffer, TrapEnter& context);
    // Paints the outline in one colour (previews); above 100 percent the outline is stroked as
    // well, by the share beyond 100 of the trap width.
    bool writeInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour,
                       int32_t percent);
    // Whether the trap takes its upper layer's colour where it lies over the lower one (the
    // answer is kept in the flags until the outline is computed again).
    bool coversLower(int32_t inkCount);
    // Writes the trap: its mark, its painting and "EMC"; nothing for a trap without outline.
    bool write(PDFContentBuf& buffer, TrapEnter& context, bool all);

    // A form XObject that paints the trap's outline in the colour (the trap editor's
    // highlight), with a copy of the page's resources; the null object when it cannot be made.
    CosObj makeForm(Page& page, LayerColor& colour, TrapColor& table);
    // The form's painting: the trap in the colour where it shows (bitmap traps in two steps,
    // the layer's own colour over the part that is no trap); box: the trap's box.
    bool writeFormContent(PDFContentBuf& buffer, TrapEnter& out, const ObjRect& box,
                          LayerColor& colour, TrapColor& table);
    // The trap's widths, flags, mitre and outline from the pair and the parameter set: a band of
    // the width along the part of the edge where the two layers really meet, within the set's
    // zone. fontSize (points) and lineWidth (micrometres) are the upper object's, 0 when it is
    // no text or no stroke; layers painted after `limit` do not end the trap. flags is 0 when no
    // trap results; a failing geometry step adds warning 308 once.
    void computeShape(TrapColor* table, TrapParams& params, TrapDecision& scratch,
                      double fontSize, double lineWidth, Layer* limit, AnyInfo* info,
                      const char* tempFolder);
    // Steps of computeShape that the decision asks before a trap exists: the trap's widths
    // after the black, text and line scales (a width above 2 and below 16 raised to 16), and
    // whether the upper object is thinner than the trap (the font's stem, the line width).
    static void trapWidths(const TrapParams& params, const TrapDecision& decision,
                           double fontSize, double lineWidth, float* widthX, float* widthY);
    static bool isThinFor(Layer* upper, const TrapParams& params, float widthX, float widthY);
    static bool isThinFor(Layer* upper, double lineSplit, float widthX, float widthY);
    // Whether a choke of the widths would take the upper object whole or leave less than half
    // of it in its own colour (thin text, hairlines, narrow fills).
    static bool chokeTakesWhole(Layer* upper, const TrapParams& params, float widthX,
                                float widthY);
    static bool chokeTakesWhole(Layer* upper, double lineSplit, float widthX, float widthY);
    // The widths a choke of the decision gets in the upper object (trapWidths with its font
    // size and line width), and whether a choke of those widths floods it (widths of 2 or less
    // make no trap). The run and the editor's proposal spread such an object instead.
    static void chokeWidths(Layer* upper, const TrapParams& params, const TrapDecision& decision,
                            float* widthX, float* widthY);
    static bool chokeFloods(Layer* upper, const TrapParams& params, float widthX, float widthY);
    // Takes the new decision (may be null) and recomputes the outline when something that
    // shapes it changed; true when it recomputed.
    bool refresh(TrapColor* table, const TrapDecision* newDecision, TrapParams& params,
                 Layer* limit, AnyInfo* info, const char* tempFolder);
    // How the trap ends where it meets a third layer at (x, y): 0 the end stays, 1 clipped
    // choke, 2 mitred, 3 the kernel's default; the geometry kernel asks through a callback.
    int classifyEnd(TrapColor& table, TrapParams& params, TrapDecision& scratch, bool straight,
                    bool foreign, double x, double y, Layer* limit);
    // The tints the trap paints: the flat trap colour of mode 1, or for the other modes each
    // ink chosen from (1), mixed between, or left to (0) the two layers; -1 where the trap
    // leaves the ink alone.
    void paintTints(std::vector<int16_t>& out) const;

    Layer* upper = nullptr;
    Layer* lower = nullptr;
    ObjMask* shape = nullptr;
    ObjMask* clipShape = nullptr;
    float widthX = 100.0f;
    float widthY = 100.0f;
    uint16_t flags = kExists;
    uint16_t miterLimit = 1000;
    TrapDecision decision;

private:
    // A stroke trap (kStroke): its band kept to the trap's side by the object's own outline
    // (a choke) or by the clip outline, in the inks the decision takes from the upper layer.
    bool writeStroke(PDFContentBuf& buffer, TrapEnter& context);
};
