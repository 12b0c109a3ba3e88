// PDFGSExtParams: the part of a graphics state set through ExtGState dictionaries: the last
// value object of every entry, the four values the tools test directly (SA, OP, op, OPM), the
// soft-mask matrix and the dictionaries applied so far. Kept in this layer so that ExtGState
// resources and the content interpreter above share one record; the interpreter's editing
// operations join it there.
#pragma once

#include "fpsdk/calls.h"

class PDFGSExtParams {
public:
    // Entry slots of objects(), in the record's order.
    enum Entry {
        kSA,
        kOP,
        kop,
        kOPM,
        kBG,
        kUCR,
        kTR,
        kHT,
        kHTP,
        kSM,
        kca,
        kCA,
        kSMask,
        kAIS,
        kBM,
        kTK,
        kLW,
        kLC,
        kLJ,
        kML,
        kD,
        kRI,
        kFont,
        kFL,
        kEntryCount
    };
    // Bits of the unset mask.
    enum : ASUns16 {
        kUnsetFillOverprint = 1,
        kUnsetStrokeOverprint = 2,
        kUnsetca = 4,
        kUnsetCA = 8,
        kUnsetOPM = 16,
        kUnsetBM = 32,
        kUnsetSMask = 64,
    };
    static constexpr int kMaxApplied = 20;

    PDFGSExtParams() { reset(); }
    void reset();
    // Merges one dictionary into the record; ctm (six doubles) or null is the state's current
    // matrix, kept when SMask is set to a dictionary.
    void apply(ASAtom name, CosObj dict, const double* ctm);
    // The ExtGState reading of one dictionary with no enclosing state.
    void read(ASAtom name, CosObj dict) { apply(name, dict, nullptr); }

    bool hasOwnOPM() const;
    bool hasOwnFillOverprint() const;
    bool hasOverprint(bool fill) const;
    bool getOverprint(bool fill) const;
    bool isOverprintMode1() const;
    double getAlpha(bool fill) const;
    ASAtom getBlendMode() const;
    bool hasBlendMode() const;
    bool hasSoftMask() const;
    bool isTransparent(bool includeBlend) const;
    // With a dictionary applied: the mode value and the last applied dictionary's OPM.
    void setOverprintMode(CosDoc doc, int mode);

    CosObj object(Entry e) const { return objects_[e]; }
    int appliedCount() const { return appliedCount_; }
    CosObj applied(int i) const { return appliedDicts_[i]; }
    ASAtom appliedName(int i) const { return appliedNames_[i]; }
    ASUns16 unsetMask() const { return unsetMask_; }
    const double* softMaskMatrix() const { return smaskMatrix_; }

    ASBool strokeAdjust = 0;
    ASBool strokeOverprint = 0;
    ASBool fillOverprint = 0;
    ASInt16 overprintMode = 0;

private:
    double smaskMatrix_[6];
    int appliedCount_ = 0;
    ASAtom appliedNames_[kMaxApplied];
    CosObj appliedDicts_[kMaxApplied];
    CosObj objects_[kEntryCount];
    ASUns16 unsetMask_ = 0;
};
