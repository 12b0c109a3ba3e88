// PDFShade: a shading resource (a Shading resource entry or the Shading of a shading pattern)
// with the keys common to all seven types, its colour evaluation and the colour, area and
// comparison questions the engines ask of it. Colours are answered by sampling the functions
// or mesh colours, never by rendering. PDFShade1/2/3 (types 1-3) and PDFShade47 (meshes) add
// their own keys. Rectangles on the device are the host's fixed rectangles; matrices are six
// doubles a b c d e f. Nothing here opens a host exception frame.
#pragma once

#include <memory>
#include <vector>

#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFShade : public PDFResObj {
public:
    static constexpr int kMaxComponents = 32;

    // Null when ShadingType is no integer; types outside 1..7 give an invalid plain shading.
    // The caller owns the result; name ASAtomNull for a pattern's Shading.
    static PDFShade* create(ASAtom name, CosObj obj);

    PDFShade(ASAtom name, CosObj obj);
    ~PDFShade() override;

    virtual void write(CosDoc doc);
    // Takes the object and reads the common keys again (a subclass's own keys are not re-read).
    virtual void setObject(CosObj obj);
    virtual void getAverageColor(double* color);
    virtual bool getAreaColor(double* color, double& x0, double& y0, double& x1, double& y1);
    virtual bool isWhite();
    virtual bool isConvertible();
    virtual double getMaxCoverage() { return 0.0; }
    // The smallest and largest value of each component over the colours the shading paints
    // (functions sampled finely, mesh colours at every vertex); false when unknown (invalid
    // shading, no colour space).
    virtual bool getTintRange(double* lowest, double* highest) { return false; }
    // How far the colours the shading paints spread: the largest difference between the
    // highest and lowest value of one component, as a share of that component's range (Lab's
    // L over 100, a and b over their Range, every other space over 1); 0 when the shading
    // paints one colour or its colours are unknown.
    double colorVariation();
    virtual bool hasValidFunctions();
    virtual PDFShade* clone();
    virtual bool isEqual(PDFShade* other);
    virtual bool getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* matrix);
    virtual bool hasExactExtent(const ASFixedRect& clip, const double* matrix);
    virtual bool coversRect(const ASFixedRect& rect, const ASFixedRect& clip, const double* matrix);
    virtual bool isBlackOnly(bool anyCMYK);
    // At least 41 characters and the terminator.
    virtual void getTypeName(char* text, size_t size);
    virtual bool hasSingleValidFunction();
    virtual int getRampSize();
    virtual bool usesColorants(const ASAtom* names, int count, PDFCSpace::AllColorant all);
    virtual bool isFunctionShading() { return true; }

    // Colour transformations. New shadings belong to the caller (null when not possible);
    // they are written into this shading's document.
    virtual PDFShade* extractColorant(PDFCSpace& space) { return nullptr; }
    // target null: this shading's own space.
    virtual PDFShade* convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                              PDFFunc::Mapping mapping) {
        return nullptr;
    }
    PDFShade* removeColorants(const ASInt16* flags);
    PDFShade* makeBlank(PDFCSpace& target);
    PDFShade* mapColorants(PDFCSpace& target);
    // In place: a space of the same component count.
    bool setColorSpace(PDFCSpace& space);
    // A one-colorant shading moved between DeviceGray and a Separation/DeviceN space (tints
    // inverted); from DeviceGray alone or any gray source.
    using GraySpaces = PDFCSpace::GraySpaces;
    virtual bool convertGrayTint(PDFCSpace& target, GraySpaces sources);
    bool simplifyFunctions();
    bool syncFunctions();
    // Rows of t and colour; the table holds getRampSize() rows. Returns the row count.
    int getColorRamp(PDFColorStop* table);
    bool setColorRamp(int n, const PDFColorStop* table);
    // Removes inner rows that lie within 0.01 of the line through their neighbours.
    static int reduceRamp(int n, PDFColorStop* table);
    void copyForColorants(CosObj* out, const ASAtom* names, int count, CosObj dict);
    int getColorantIndex(PDFCSpace& space);

    bool read();
    // in: 2 values (type 1), 1 value (types 2, 3, and t of meshes); color: room for 32.
    void evalColor(const double* in, double* color);
    int getInputCount();
    int getOutputCount();
    void setBBox(const double* box);
    bool hasBBox() const;

    int components() const { return space_ ? space_->components() : 0; }
    PDFCSpace* colorSpace() const { return space_.get(); }
    int shadingType() const { return type_; }
    bool isValid() const { return valid_; }
    int functionCount() const { return static_cast<int>(functions_.size()); }
    PDFFunc* function(int i) const { return functions_[i].get(); }
    const double* bbox() const { return bbox_; }
    bool antiAlias() const { return antiAlias_; }
    const std::vector<ASFixed>& background() const { return background_; }
    bool hasBackground() const { return hasBackground_; }

protected:
    // For the copying operations, which fill the fields themselves.
    PDFShade();
    // Shared by the subclasses' comparisons.
    bool commonEqual(PDFShade* other);
    // The answer for a box already intersected with the clip.
    static bool finishBox(ASFixedRect* box, const ASFixedRect& clip, const double r[4]);
    void clearFields();
    // Widens the per-component range by one colour, or starts the range there.
    enum class TintRange : bool { Widened, Started };
    static TintRange tintRangeAt(bool first) {
        return first ? TintRange::Started : TintRange::Widened;
    }
    void widenTintRange(const double* color, double* lowest, double* highest,
                        TintRange range) const;
    PDFShade* copyConverted(PDFShade* fresh, PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                            PDFFunc::Mapping mapping);
    PDFShade* copyForColorant(PDFShade* fresh, PDFCSpace& space);
    // Common part of the copies: type, anti-alias, BBox and the colour space's fields.
    void copyCommon(PDFShade* fresh, PDFCSpace& space);
    // Writes a new dictionary (indirect below type 4) as the copy's object.
    PDFShade* finishCopy(PDFShade* fresh);

    std::unique_ptr<PDFCSpace> space_;
    std::vector<ASFixed> background_;
    bool hasBackground_ = false;
    double bbox_[4] = {0, 0, 0, 0};
    bool antiAlias_ = false;
    std::vector<std::unique_ptr<PDFFunc>> functions_;
    int type_ = -1;
    bool valid_ = true;
};

// Mapping callbacks of the colour transformations.
void invertTint(const double* in, double* out, ASInt32 user);
// user: PDFMapUser of the target PDFCSpace.
void blankColor(const double* in, double* out, ASInt32 user);

// True when a and d, or b and c, both lie strictly within +-1e-5.
bool isMatrixAxisParallel(const double* m);
