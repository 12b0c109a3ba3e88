// LayerColor: the flat colour one layer of the trapping page paints with: a colour space, up to
// 32 components as small integers (PDF value × 10000; × 100 in Lab-like spaces; an Indexed
// colour's first component is the index itself; a negative component, -1, leaves the ink below
// alone), a rendering intent and, for pattern colours, the pattern's resource name. Shared by
// reference count between the layers, the trap writer and the tools that build flat colours.
#pragma once

#include <cstdint>

#include "base/object.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/pdf_cspace.h"

class ObjOutputContext;
class PDFContentBuf;
class TrapColor;

// The coverages of one ink (stored values, PDF value x 10000) that a colour puts, or the colours
// an object paints, from the lowest to the highest.
struct TintSpan {
    static constexpr int32_t kEvery = 0x3FFFFFFF;
    // Some colour uses the ink; the tints of some colour could not be read.
    bool uses = false;
    bool unread = false;
    int32_t low = 0, high = 0;
    // A range from below 1 up to at least this holds every tint the colours can take.
    int32_t full = 0;
    void add(const TintSpan& other);
    // Whether some tint of the span lies between lo and hi (stored values).
    bool meets(int32_t lo, int32_t hi) const {
        return uses && ((lo < 1 && hi >= full) || (low <= hi && high >= lo));
    }
};

class LayerColor : public Object, public ObjLayerColor {
public:
    static constexpr int kMaxComponents = 32;

    // A Pattern colour (no components).
    LayerColor(ASAtom pattern, ASAtom intent);
    // Device colours from fractions 0..1 (a negative fraction leaves the ink unset).
    LayerColor(double gray, ASAtom intent);
    LayerColor(double r, double g, double b, ASAtom intent);
    LayerColor(double c, double m, double y, double k, ASAtom intent);
    LayerColor(const LayerColor& other);
    // From 16.16 values of the space; an Indexed colour is resolved to its base colour through
    // the resources.
    LayerColor(PDFCSpace& space, const ASFixed* values, ASAtom pattern, ASAtom intent,
               CosObj resources);
    ~LayerColor() override;
    LayerColor& operator=(const LayerColor&) = delete;

    void getFixedValues(ASFixed* out) const;
    // Components as fractions (Lab-like × 0.01, others × 0.0001).
    void GetComponents(double* out) const;
    void setComponents(const int16_t* values);
    void setFromSpace(PDFCSpace& space, const ASFixed* values);

    // Whether the colour puts between minimum and maximum (fractions) of the ink ("CMYK": the
    // process inks together; none, "" or "All": every ink).
    bool isCoverageInRange(const char* ink, double minimum, double maximum);
    // What isCoverageInRange measures: the coverage of the ink (a span of one tint; every tint
    // where the space gives no measure), not used when the colour leaves the ink out.
    TintSpan coverage(const char* ink);
    // Bits 1 C, 2 M, 4 Y, 8 K of the positive CMYK components (15 for other spaces); the
    // components 0 or below become -1.
    int32_t cmykPresenceMask();
    void setZeroCMYK(bool unset);
    bool isTrapBlack(const TrapColor& table, int32_t* ink, int32_t* component);
    // Where a black at the limit must stand alone: in a Separation or DeviceN (no other colorant
    // above 0; any C, M and Y in DeviceCMYK), or in DeviceCMYK (C, M and Y at most 0; any other
    // colorant of a Separation or DeviceN). The two readings are the callers': the image layers'
    // and the colour layers' trap comparison.
    enum class BlackAlone : bool { InSeparations, InCMYK };
    bool isBlackAtLeast(int16_t limit, BlackAlone alone);
    bool isShadingPattern(CosObj resources) const;
    // What isSameColor lets pass: components both 0 or below count as equal (zeroIsUnset; else
    // both below 0), process colours of other spaces compared on C, M, Y and K (viaCMYK), and
    // the black component left out (ignoreBlack).
    struct Likeness {
        bool zeroIsUnset = false;
        bool viaCMYK = false;
        bool ignoreBlack = false;
    };
    bool isSameColor(LayerColor& other, Likeness like);
    bool isNear(LayerColor& other, int16_t tolerance);
    void convertToCMYK();
    void resolveIndexed(CosObj resources);
    void mergeInto(PDFCSpace& target, LayerColor& other, bool unsetFill, bool dropTinyCMYK);
    // One value per ink of the context's ink list (-1 or 0 where the colour leaves the ink out).
    void getInkValues(bool unsetFill, const ObjOutputContext& inks, int16_t* out,
                      const int16_t* tints, const int16_t* additions) const;
    void getInkValues(bool unsetFill, const TrapColor& inks, int16_t* out) const;

    // Brings the output state to this colour (rendering intent, overprint, overprint mode, the
    // fill or stroke colour), writing only what differs. overprint and overprintModeOne are the
    // layer's own settings for that side. False when the buffer cannot take the text or the
    // colour's kind cannot be written.
    bool writeColor(PDFContentBuf& buffer, ObjOutputContext& context, PaintSide side,
                    int32_t overprint, int32_t overprintModeOne) override;

    PDFCSpace& space() { return space_; }
    const PDFCSpace& space() const { return space_; }
    ASInt32 kind() const { return space_.kind(); }
    int32_t count() const { return space_.components(); }
    int16_t component(int32_t i) const {
        return i >= 0 && i < count() && i < kMaxComponents ? components_[i] : 0;
    }
    const int16_t* components() const { return components_; }
    bool isLabLike() const { return labLike_; }
    ASAtom renderingIntent() const { return intent_; }
    ASAtom patternName() const { return pattern_; }
    void setPatternName(ASAtom pattern) { pattern_ = pattern; }
    void setIntent(ASAtom intent) { intent_ = intent; }

private:
    void setDevice(ASInt32 kind, int32_t count);
    void storeFixed(const ASFixed* values);

    PDFCSpace space_;
    int16_t components_[kMaxComponents] = {};
    ASAtom intent_ = ASAtomNull;
    ASAtom pattern_ = ASAtomNull;
    bool labLike_ = false;
};
