// PDFGSExtParams: the part of a graphics state set through ExtGState dictionaries: the last
// value object of every entry, the four values the tools test directly (SA, OP, op, OPM), the
// soft-mask matrix and the dictionaries applied so far. Kept in this layer so that ExtGState
// resources and the content interpreter above share one record; the interpreter's editing
// operations join it there.
#pragma once

#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/paint_side.h"

// Whether a blend mode other than Normal makes a state transparent, beside a soft mask and a
// constant alpha below 1.
enum class BlendModes : bool { Ignored, Counted };
// Whether a halftone dictionary of type 1 or 5 counts as a screen, or only the screens the tools
// cannot rewrite do.
enum class HalftoneKinds : bool { Unrewritable, Any };
// Whether a transfer function carried by the halftone counts beside the state's own (a removal
// of the transfer then takes such a halftone too).
enum class HalftoneTransfer : bool { Ignored, Counted };
// The overprint mode an ExtGState's OPM states: 0 or 1 (nonzero).
enum class OverprintMode : bool { Zero, One };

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

    // The gs operator: the name (with or without "/") is looked up in the level resources'
    // ExtGState dictionary, then in the page's. With copyIntoForm set, a dictionary found only
    // in the page resources is first copied under the same name into the level resources (so a
    // form written on its own stays complete); walkers that only read pass false and never
    // change the document. ctm as for apply. False when the name is found in neither.
    bool applyNamed(const char* name, CosObj pageResources, CosObj levelResources,
                    const double* ctm, bool copyIntoForm);
    // What isEqual leaves out of the comparison: the stroke adjustment (SA), the fill and
    // stroke overprint values.
    struct Ignored {
        bool ignoreSA = false;
        bool ignoreOverprint = false;
    };
    // Equal applied state: see the comparison of the content layers (host object identity of
    // the entries BG..FL and OPM; SA and the overprint values unless ignored; soft-mask matrix
    // within 1e-4).
    bool isEqual(const PDFGSExtParams& other, Ignored ignored) const;
    // Every entry, applied dictionary and value bit for bit the same.
    bool isIdentical(const PDFGSExtParams& other) const;
    // False when other sets an entry this part does not set.
    bool setsAllOf(const PDFGSExtParams& other) const;
    // The values isOnly asks of op, OP, OPM and SA.
    struct OnlyValues {
        bool fillOp = false;
        bool strokeOp = false;
        int opm = 0;
        bool sa = false;
    };
    // Sets nothing but SA (with the value, unless ignored) and OP, op and OPM (all three set,
    // with the values, unless ignored).
    bool isOnly(OnlyValues values, Ignored ignored) const;
    // The stored overprint value equals getOverprint.
    bool overprintMatches(bool fill) const;
    // ca and CA are one object or have equal values (1 when unset).
    bool alphasEqual() const;
    // A default ExtGState dictionary (makeDefaultExtGState, overprint off) in front of the applied
    // list, so that what later entries introduce ends here; nothing when 20 are applied.
    void prependDefault(CosDoc doc);
    // Every entry counts as possibly not in force (the start of a separately written form).
    void markUnset() { unsetMask_ = 0x7F; }
    // The start of a transparency group: no soft mask, alpha 1, blend mode Normal.
    void resetForGroup(CosDoc doc);
    // Removes SMask, ca, CA and BM from every applied dictionary; a dictionary that is an
    // indirect object is first replaced by a copy in the document, so other users keep theirs.
    void removeTransparency(CosDoc doc);

    bool hasOwnOPM() const;
    bool hasOwnFillOverprint() const;
    bool hasOverprint(PaintSide side) const;
    bool getOverprint(PaintSide side) const;
    bool isOverprintMode1() const;
    double getAlpha(PaintSide side) const;
    ASAtom getBlendMode() const;
    bool hasBlendMode() const;
    bool hasSoftMask() const;
    // SMask is a dictionary whose group G has Resources with a Font entry.
    bool softMaskHasFonts() const;
    bool isTransparent(BlendModes blendModes) const;
    // With a dictionary applied: the mode value and the last applied dictionary's OPM.
    void setOverprintMode(CosDoc doc, int mode);

    // Screens and transfer functions.
    bool hasHalftone(HalftoneKinds kinds) const;
    // A transfer function other than Default and Identity.
    bool hasTransfer(HalftoneTransfer halftone) const;
    // Neither transparent nor carrying transfer functions or unusual screens.
    bool isNeutral() const;
    // The edits below change copies of the applied dictionaries, which the writer enters under
    // names of their own, so other users keep theirs.
    void removeHalftone(CosDoc doc);
    void removeTransfer(CosDoc doc, HalftoneTransfer halftone);
    // Only the stored objects change: no soft mask, alpha 1, blend mode Normal.
    void makeOpaque(CosDoc doc);
    // Puts the transfer function into a type 5 halftone ("KRVSTransfer") whose Default is the
    // state's halftone (else the fallback, else a 60 line 45 degree screen) and makes it the
    // HT of extGState (a copy when indirect; the caller enters the new one). False when there
    // is no transfer function or the halftone is type 5 or has a transfer function already.
    bool moveTransferIntoHalftone(CosDoc doc, CosObj fallback, CosObj* extGState);
    // Gives the soft mask's group the colour space (a device space name with n components),
    // converting its backdrop colour BC; false when nothing changes.
    bool convertSoftMaskGroup(CosDoc doc, ASAtom space, int n);

    // New indirect dictionaries applied without a name. setOverprint makes none when op, OP
    // and OPM already hold the given values.
    void setOverprint(CosDoc doc, Overprint fillOp, Overprint strokeOp, OverprintMode opm);
    // Alphas as 16.16 numbers; blendMode a number of blendModeName (negative: no BM); SMask
    // /None written or no SMask key.
    enum class SoftMaskKey : bool { Omitted, None };
    void setTransparency(CosDoc doc, ASFixed ca, ASFixed CA, int blendMode, SoftMaskKey smask);
    // Makes the stored overprint mode available as the resource "KVX0"/"KVX1" of the
    // resources' ExtGState dictionary and applies it (nothing when OPM is already in force);
    // the resource name, or ASAtomNull when nothing was applied. The caller writes the gs.
    ASAtom useOverprintModeState(CosObj resources);

    CosObj object(Entry e) const { return objects_[e]; }
    int appliedCount() const { return appliedCount_; }
    CosObj applied(int i) const { return appliedDicts_[i]; }
    ASAtom appliedName(int i) const { return appliedNames_[i]; }
    // The writer names a dictionary applied without a name when it enters it in the resources.
    void setAppliedName(int i, ASAtom name) { appliedNames_[i] = name; }
    // The entry now stands for dict under name (a copy of it in another document).
    void setApplied(int i, ASAtom name, CosObj dict) {
        appliedNames_[i] = name;
        appliedDicts_[i] = dict;
    }
    ASUns16 unsetMask() const { return unsetMask_; }
    const double* softMaskMatrix() const { return smaskMatrix_; }
    void setSoftMaskMatrix(const double m[6]) {
        for (int i = 0; i < 6; ++i)
            smaskMatrix_[i] = m[i];
    }

    ASBool strokeAdjust = 0;
    ASBool strokeOverprint = 0;
    ASBool fillOverprint = 0;
    ASInt16 overprintMode = 0;

private:
    // Applied dictionary i, replaced by a copy first when it is indirect, or always (a direct
    // one may sit in resources other pages share).
    enum class OwnCopy : bool { WhenIndirect, Always };
    CosObj ownApplied(CosDoc doc, int i, OwnCopy copy);

    double smaskMatrix_[6];
    int appliedCount_ = 0;
    ASAtom appliedNames_[kMaxApplied];
    CosObj appliedDicts_[kMaxApplied];
    CosObj objects_[kEntryCount];
    ASUns16 unsetMask_ = 0;
};

// A new ExtGState dictionary that resets what the tools change: OP and op (as asked), OPM 0, HT
// and TR2 Default, ca and CA 1, SMask None, BM Normal; indirect unless built only to compare.
CosObj makeDefaultExtGState(CosDoc doc, Overprint overprint,
                            CosStorage storage = CosStorage::Indirect);
// Enters a default ExtGState (overprint off) in the resources - GD1 or any equal entry when
// one exists, else the first free "GD<n>" - and returns its name.
ASAtom addDefaultExtGStateResource(CosDoc doc, CosObj resources);
