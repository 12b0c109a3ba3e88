// CSSplit: rewrites the colours of one colour space into the space whose colorants a colour
// table wants printed: mapped colorants become their target inks, process plates outside a
// selection are dropped, repeated and "None" colorants of a DeviceN merge away, and a spot can
// be split into CMYK plus itself inside a tint range. A split may hand its result on to a
// second split (its chain).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/object.h"
#include "pdf/cos/pdf_cspace.h"

class ColorantMap;
class ColorantMapEntry;
class MadeSpaces;
class PDFCSpaceSet;

class CSSplit : public Object {
public:
    // Mapping split of a DeviceCMYK (plates of mask: 1 C, 2 M, 4 Y, 8 K), DeviceGray,
    // Separation or DeviceN space through the colorant map. New spaces are named name; set (may
    // be null) is searched for an equal space first and receives a new one; then made (may be
    // null: the document's spaces made by earlier runs), which also keeps the new one.
    CSSplit(CosDoc doc, PDFCSpace& space, int mask, const ColorantMap* map, ASAtom name,
            PDFCSpaceSet* set, MadeSpaces* made = nullptr);
    // Merging split of a DeviceN with repeated or "None" colorants.
    CSSplit(CosDoc doc, PDFCSpace& space, ASAtom name, PDFCSpaceSet* set,
            MadeSpaces* made = nullptr);
    // Tint-range split of a one-component space: tints in low..high also paint cmyk x tint.
    CSSplit(CosDoc doc, PDFCSpace& space, const double cmyk[4], double lowTint, double highTint,
            ASAtom name, PDFCSpaceSet* set, MadeSpaces* made = nullptr);
    ~CSSplit() override;
    CSSplit(const CSSplit&) = delete;
    CSSplit& operator=(const CSSplit&) = delete;

    // One colour of the source (one value per component) into the final target's components;
    // in and out may be the same array (of at least 32 values).
    void convertValues(const double* in, double* out) const;
    // Image rows (1..16 bits, decode: a pair per source component or null) into 8-bit samples
    // of the final target; answers the bytes written (0 without a target).
    size_t convertSamples(const uint8_t* samples, int bits, int width, int rows,
                          const double* decode, std::vector<uint8_t>& out) const;
    // Only colorant names change (gray sources only with allowGray).
    bool isPlainCopy(bool allowGray) const;
    bool isLinearMapping() const;

    PDFCSpace& source() { return source_; }
    int mask() const { return mask_; }
    // This split's own target, or null.
    PDFCSpace* target() const { return target_.get(); }
    // The space the whole chain writes (this split's target when there is no chain).
    PDFCSpace* finalTarget() const;
    CSSplit* next() const { return next_.get(); }
    // The tint range (low, high) of a tint-range split.
    bool tintRange(double* low, double* high) const;
    // The document's objects this split and its chain made anew (spaces and their tint
    // functions), not those it found in the document.
    void madeObjects(std::vector<CosObj>& out) const;

private:
    enum class Kind { kMapping, kMerging, kTintRange };
    void buildTarget(CosDoc doc, const std::vector<ASAtom>& names,
                     const std::vector<std::array<double, 4>>& looks, ASAtom name,
                     PDFCSpaceSet* set, MadeSpaces* made);
    void convertOwn(const double* in, double* out) const;
    void convertOwnSamples(const uint8_t* pixel, uint8_t* out) const;

    Kind kind_;
    PDFCSpace source_;
    std::unique_ptr<PDFCSpace> target_;
    // Per source component: the map's entry (owned by the map) or null.
    std::vector<const ColorantMapEntry*> entries_;
    int mask_ = 15;
    // Merging: the target component of each source component (-1 none).
    std::vector<int> mergeInto_;
    ObjRef<CSSplit> next_;
    std::optional<std::array<double, 6>> tintRange_;
    std::vector<CosObj> madeObjects_;
};
