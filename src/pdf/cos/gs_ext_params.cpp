/*
 * Keeps the merged result of the extended graphics state dictionaries applied so far, and answers
 * from it what painting needs to know about overprint, transparency, halftone and transfer. State
 * lives twice: objects_ holds the winning value of each entry, with a few decoded fields beside
 * it, while appliedDicts_ and appliedNames_ list the dictionaries that produced them. New values
 * come in through apply, which the named lookup and the overprint and transparency setters also
 * end in. The remove methods change both sides, giving the state its own copy of a dictionary
 * where needed; resetForGroup and makeOpaque touch objects_ alone. A state must go through reset
 * before its first apply.
 */
#include "pdf/cos/gs_ext_params.h"

#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_names.h"

namespace {

// Where fallback is set and both keys are present, name wins: a dictionary with TR2 and TR gives
// the value of TR2. A null fallback means there is no second key to try.
struct Key {
    const char* name;
    const char* fallback; // read when the first key is absent
};

// Keys of the entries after OPM, in slot order.
const Key kKeys[] = {{"BG2", "BG"},      {"UCR2", "UCR"},  {"TR2", "TR"},     {"HT", nullptr},
                     {"HTP", nullptr},   {"SM", nullptr},  {"ca", nullptr},   {"CA", nullptr},
                     {"SMask", nullptr}, {"AIS", nullptr}, {"BM", nullptr},   {"TK", nullptr},
                     {"LW", nullptr},    {"LC", nullptr},  {"LJ", nullptr},   {"ML", nullptr},
                     {"D", nullptr},     {"RI", nullptr},  {"Font", nullptr}, {"FL", nullptr}};

bool isNull(CosObj o) {
    return CosObjGetType(o) == CosNull;
}

// The host's null handle, which an entry keeps until a dictionary sets it, reads as null
// without a call into the host (a handle of another value may still read as null: it is asked).
ASUns64 nullHandleId() {
    // The id is fetched from the host on the first call and reused afterwards, which is what makes
    // the tests against it cheap enough for hot paths.
    static const ASUns64 none = CosNewNull().id;
    return none;
}

inline bool isNullHandle(CosObj o) {
    return o.id == nullHandleId();
}

} // namespace

// The identity matrix, zero fields and null entries together mean "nothing set". The unused slots
// of the applied list are cleared as well, because isIdentical compares those arrays in full, not
// just up to appliedCount_.
void PDFGSExtParams::reset() {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(smaskMatrix_, identity, sizeof identity);
    strokeAdjust = strokeOverprint = fillOverprint = 0;
    overprintMode = 0;
    appliedCount_ = 0;
    for (int i = 0; i < kMaxApplied; ++i) {
        appliedNames_[i] = ASAtomNull;
        appliedDicts_[i] = CosNewNull();
    }
    // Null here is a rule of its own: null in objects_ stands for "no dictionary has set this",
    // and the getters answer with their defaults for it.
    for (auto& o : objects_)
        o = CosNewNull();
    unsetMask_ = 0;
}

// Merges dict over the current state. An entry that is absent, null or, for SA, OP, op and OPM, of
// the wrong type leaves the earlier value standing. Anything but a dictionary or stream is
// ignored, so the state is then unchanged.
void PDFGSExtParams::apply(ASAtom name, CosObj dict, const double* ctm) {
    const CosType t = CosObjGetType(dict);
    if (t != CosDict && t != CosStream)
        return;
    // Stays true only if dict supplies a value for each entry the state already has. Example: with
    // ca and LW set, a dictionary with ca alone leaves LW to an earlier one, so complete turns
    // false and the earlier dictionaries are not all dropped.
    bool complete = true;
    auto absent = [&](Entry e) {
        if (!isNull(objects_[e]))
            complete = false;
    };
    CosObj sa = CosDictGetKeyString(dict, "SA");
    if (CosObjGetType(sa) == CosBoolean) {
        strokeAdjust = CosBooleanValue(sa);
        objects_[kSA] = sa;
    } else {
        absent(kSA);
    }
    // OP must be read before op. It sets both sides, and op then corrects the fill side: OP true
    // with op false ends as stroke on, fill off. In the other order OP would overwrite the fill
    // value.
    CosObj op = CosDictGetKeyString(dict, "OP");
    if (CosObjGetType(op) == CosBoolean) {
        strokeOverprint = fillOverprint = CosBooleanValue(op);
        objects_[kOP] = op;
        // An op left by an earlier dictionary would hide the new OP from getOverprint, which
        // prefers op for fills, so it is replaced too. An op never set stays null, and fills keep
        // falling back to OP.
        if (!isNull(objects_[kop]))
            objects_[kop] = op;
        unsetMask_ &= ~(kUnsetFillOverprint | kUnsetStrokeOverprint);
    } else {
        absent(kOP);
    }
    CosObj fillOp = CosDictGetKeyString(dict, "op");
    if (CosObjGetType(fillOp) == CosBoolean) {
        fillOverprint = CosBooleanValue(fillOp);
        objects_[kop] = fillOp;
        unsetMask_ &= ~kUnsetFillOverprint;
    } else {
        absent(kop);
    }
    CosObj opm = CosDictGetKeyString(dict, "OPM");
    if (CosObjGetType(opm) == CosInteger) {
        overprintMode = static_cast<ASInt16>(CosIntegerValue(opm));
        objects_[kOPM] = opm;
        unsetMask_ &= ~kUnsetOPM;
    } else {
        absent(kOPM);
    }
    for (int i = 0; i < static_cast<int>(sizeof kKeys / sizeof kKeys[0]); ++i) {
        // The index into kKeys is turned directly into a slot, so the table must keep the order of
        // the Entry values from kBG on. A key inserted in one place only would shift the values
        // after it into wrong slots.
        const Entry e = static_cast<Entry>(kBG + i);
        CosObj v = CosDictGetKeyString(dict, kKeys[i].name);
        if (isNull(v) && kKeys[i].fallback)
            v = CosDictGetKeyString(dict, kKeys[i].fallback);
        if (isNull(v)) {
            absent(e);
            continue;
        }
        objects_[e] = v;
        switch (e) {
        case kca:
            unsetMask_ &= ~kUnsetca;
            break;
        case kCA:
            unsetMask_ &= ~kUnsetCA;
            break;
        case kBM:
            unsetMask_ &= ~kUnsetBM;
            break;
        // The matrix in force when the mask was set is remembered with it, since later changes of
        // the matrix must not move the mask. Only a dictionary mask takes it: for a name such as
        // None, or when ctm is null, the earlier matrix stays.
        case kSMask:
            unsetMask_ &= ~kUnsetSMask;
            if (CosObjGetType(v) == CosDict && ctm)
                std::memcpy(smaskMatrix_, ctm, sizeof smaskMatrix_);
            break;
        default:
            break;
        }
    }
    // Dropping the list is possible because the new dictionary alone now reproduces the merged
    // values.
    if (complete)
        appliedCount_ = 0;
    // Dictionaries whose every entry the new one overrides no longer matter.
    int kept = 0;
    // Compacts the list in place, keeping the order of application. kept never runs ahead of i, so
    // no slot is overwritten before it has been read. Applying the same dictionary twice drops the
    // first mention, and the dictionary moves to the end.
    for (int i = 0; i < appliedCount_; ++i) {
        CosObj old = appliedDicts_[i];
        if (CosObjEqual(old, dict) || pdfDictKeysSubset(old, dict))
            continue;
        appliedNames_[kept] = appliedNames_[i];
        appliedDicts_[kept] = old;
        ++kept;
    }
    appliedCount_ = kept;
    const int slot = appliedCount_ < kMaxApplied ? appliedCount_++ : kMaxApplied - 1;
    appliedNames_[slot] = name;
    appliedDicts_[slot] = dict;
}

// True when the state has an integer OPM whose unset bit is clear. The bit lets a value remain in
// objects_ and still count as not set; apply clears it when a dictionary brings a new value.
bool PDFGSExtParams::hasOwnOPM() const {
    return CosObjGetType(objects_[kOPM]) == CosInteger && !(unsetMask_ & kUnsetOPM);
}

bool PDFGSExtParams::hasOwnFillOverprint() const {
    return CosObjGetType(objects_[kop]) == CosBoolean && !(unsetMask_ & kUnsetFillOverprint);
}

// Tells whether overprint was stated at all, on or off; getOverprint gives the value. For fills
// either op or OP counts, as OP covers both sides when op is missing.
bool PDFGSExtParams::hasOverprint(PaintSide side) const {
    if (side == PaintSide::Fill)
        return CosObjGetType(objects_[kop]) == CosBoolean ||
               CosObjGetType(objects_[kOP]) == CosBoolean;
    return CosObjGetType(objects_[kOP]) == CosBoolean;
}

// Reads the objects, not the decoded fields; overprintMatches compares the two. With neither entry
// set the answer is false.
bool PDFGSExtParams::getOverprint(PaintSide side) const {
    if (side == PaintSide::Fill && CosObjGetType(objects_[kop]) == CosBoolean)
        return CosBooleanValue(objects_[kop]);
    if (CosObjGetType(objects_[kOP]) == CosBoolean)
        return CosBooleanValue(objects_[kOP]);
    return false;
}

// Goes by the stored OPM object alone, so a state whose OPM was never set answers false whatever
// overprintMode holds.
bool PDFGSExtParams::isOverprintMode1() const {
    return CosObjGetType(objects_[kOPM]) == CosInteger && CosIntegerValue(objects_[kOPM]) == 1;
}

// An entry that is unset or not a number reads as 1.0, fully opaque.
double PDFGSExtParams::getAlpha(PaintSide side) const {
    CosObj a = objects_[side == PaintSide::Fill ? kca : kCA];
    const CosType t = CosObjGetType(a);
    return t == CosInteger || t == CosReal ? pdfRealValue(a) : 1.0;
}

// ASAtomNull means no blend mode was set. Of an array the first element counts if it is a name; an
// array without one, or a value of another type, is reported as Complex.
ASAtom PDFGSExtParams::getBlendMode() const {
    CosObj bm = objects_[kBM];
    switch (CosObjGetType(bm)) {
    case CosNull:
        return ASAtomNull;
    case CosName:
        return CosNameValue(bm);
    case CosArray:
        if (CosArrayLength(bm) > 0 && CosObjGetType(CosArrayGet(bm, 0)) == CosName)
            return CosNameValue(CosArrayGet(bm, 0));
        return ASAtomFromString("Complex");
    default:
        return ASAtomFromString("Complex");
    }
}

// True only for a mode that changes the result: Normal and Compatible count as none. The handle
// test first spares the host calls for states that never set BM.
bool PDFGSExtParams::hasBlendMode() const {
    CosObj bm = objects_[kBM];
    if (isNullHandle(bm))
        return false;
    if (CosObjGetType(bm) == CosArray && CosArrayLength(bm) > 0)
        bm = CosArrayGet(bm, 0);
    if (CosObjGetType(bm) != CosName)
        return false;
    const ASAtom a = CosNameValue(bm);
    return a != ASAtomFromString("Normal") && a != ASAtomFromString("Compatible");
}

bool PDFGSExtParams::hasSoftMask() const {
    if (isNullHandle(objects_[kSMask]))
        return false;
    const CosType t = CosObjGetType(objects_[kSMask]);
    return t == CosDict || t == CosStream;
}

// True for a soft mask, for a fill or stroke alpha below 1 and, when blend modes are counted, for
// a blend mode other than Normal or Compatible. An alpha of 1 or an SMask of None is set but does
// not make the state transparent.
bool PDFGSExtParams::isTransparent(BlendModes blendModes) const {
    const bool includeBlend = blendModes == BlendModes::Counted;
    // Most states set none of the four; a crowded page asks this of every pair of neighbours.
    const ASUns64 none = nullHandleId();
    // Comparing ids only proves that nothing was set. An entry with another id may still be
    // harmless or read as null, so such states go on to the full tests below.
    if (objects_[kSMask].id == none && objects_[kca].id == none && objects_[kCA].id == none &&
        (!includeBlend || objects_[kBM].id == none))
        return false;
    if (hasSoftMask())
        return true;
    for (Entry e : {kca, kCA}) {
        CosObj a = objects_[e];
        const CosType t = CosObjGetType(a);
        // Reals are compared as fixed-point numbers with fixedOne and integers directly: 0.5 and 0
        // are transparent, 1.0 and 1 are not.
        if ((t == CosReal && pdfFixedValue(a) < fixedOne) ||
            (t == CosInteger && CosIntegerValue(a) < 1))
            return true;
    }
    return includeBlend && hasBlendMode();
}

void PDFGSExtParams::setOverprintMode(CosDoc doc, int mode) {
    if (appliedCount_ < 1)
        return;
    overprintMode = mode != 0 ? 1 : 0;
    CosObj v = CosNewInteger(doc, false, overprintMode);
    CosDictPutKeyString(appliedDicts_[appliedCount_ - 1], "OPM", v);
    objects_[kOPM] = v;
}

// Finds a named state and applies it. The resources of the current level win over those of the
// page; false means neither has a dictionary of that name, and the state is then unchanged. The
// name may come with or without its leading slash.
bool PDFGSExtParams::applyNamed(const char* name, CosObj pageResources, CosObj levelResources,
                                const double* ctm, bool copyIntoForm) {
    if (*name == '/')
        ++name;
    const ASAtom key = ASAtomFromString(name);
    auto lookup = [key](CosObj resources) {
        if (CosObjGetType(resources) != CosDict)
            return CosNewNull();
        CosObj gs = CosDictGetKeyString(resources, "ExtGState");
        return CosObjGetType(gs) == CosDict ? CosDictGet(gs, key) : CosNewNull();
    };
    CosObj dict = lookup(levelResources);
    if (CosObjGetType(dict) == CosDict) {
        apply(key, dict, ctm);
        return true;
    }
    dict = lookup(pageResources);
    if (CosObjGetType(dict) != CosDict)
        return false;
    // The name was found only in the page's resources, so the form gets a copy under the same name
    // and can resolve it on its own. Nothing is copied when both levels are the same object. The
    // state itself still refers to the page's dictionary, not to the copy.
    if (copyIntoForm && CosObjGetType(levelResources) == CosDict &&
        !CosObjEqual(levelResources, pageResources)) {
        CosDoc doc = CosObjGetDoc(levelResources);
        CosObj gs = pdfDictGetOrNewDict(doc, levelResources, ASAtomFromString("ExtGState"),
                                        {.sizeHint = 4});
        CosDictPut(gs, key, pdfCopyObject(doc, dict));
    }
    apply(key, dict, ctm);
    return true;
}

// Compares what the states mean for painting, not how they were built: the applied dictionaries
// may differ, but a state with none never equals a state with some. SA and overprint are compared
// through their decoded fields, so an absent entry and an explicit false can match.
bool PDFGSExtParams::isEqual(const PDFGSExtParams& other, Ignored ignored) const {
    if ((appliedCount_ == 0) != (other.appliedCount_ == 0))
        return false;
    if (!ignored.ignoreSA && strokeAdjust != other.strokeAdjust)
        return false;
    if (!ignored.ignoreOverprint &&
        (fillOverprint != other.fillOverprint || strokeOverprint != other.strokeOverprint))
        return false;
    if (overprintMode != other.overprintMode)
        return false;
    if (!CosObjEqual(objects_[kOPM], other.objects_[kOPM]))
        return false;
    for (int e = kBG; e < kEntryCount; ++e)
        if (!CosObjEqual(objects_[e], other.objects_[e]))
            return false;
    // The tolerance absorbs rounding from matrix multiplication: 1.0 and 1.00005 match, 1.0 and
    // 1.001 do not.
    for (int i = 0; i < 6; ++i)
        if (std::fabs(smaskMatrix_[i] - other.smaskMatrix_[i]) > 0.0001)
            return false;
    return true;
}

// A bitwise comparison without host calls, stricter than isEqual. Slots past appliedCount_ take
// part, so two states with the same meaning may still differ here; only a true answer is
// conclusive.
bool PDFGSExtParams::isIdentical(const PDFGSExtParams& o) const {
    return strokeAdjust == o.strokeAdjust && strokeOverprint == o.strokeOverprint &&
           fillOverprint == o.fillOverprint && overprintMode == o.overprintMode &&
           std::memcmp(smaskMatrix_, o.smaskMatrix_, sizeof smaskMatrix_) == 0 &&
           appliedCount_ == o.appliedCount_ &&
           std::memcmp(appliedNames_, o.appliedNames_, sizeof appliedNames_) == 0 &&
           std::memcmp(appliedDicts_, o.appliedDicts_, sizeof appliedDicts_) == 0 &&
           std::memcmp(objects_, o.objects_, sizeof objects_) == 0 && unsetMask_ == o.unsetMask_;
}

// Tells whether applying this state after other would leave none of other's entries showing
// through. The values need not agree, only be present.
bool PDFGSExtParams::setsAllOf(const PDFGSExtParams& other) const {
    for (int e = 0; e < kEntryCount; ++e)
        if (!isNull(other.objects_[e]) && isNull(objects_[e]))
            return false;
    // The overprint mode can be nonzero in the field without an OPM object, so the field is
    // checked too: without an OPM of its own this state would not replace that mode.
    return !(isNull(objects_[kOPM]) && other.overprintMode != 0);
}

// Puts the default dictionary in front, so the dictionaries already applied still override it. The
// merged values in objects_ are not touched, and with a full list nothing happens.
void PDFGSExtParams::prependDefault(CosDoc doc) {
    if (appliedCount_ >= kMaxApplied)
        return;
    CosObj dict = makeDefaultExtGState(doc, Overprint::Off);
    // Runs from the top down: each slot is copied upwards before it is overwritten. Going upwards
    // would spread the first dictionary over the whole list.
    for (int i = appliedCount_; i > 0; --i) {
        appliedNames_[i] = appliedNames_[i - 1];
        appliedDicts_[i] = appliedDicts_[i - 1];
    }
    appliedNames_[0] = ASAtomNull;
    appliedDicts_[0] = dict;
    ++appliedCount_;
}

// Gives the four transparency entries explicit neutral values instead of null, so they count as
// set while isTransparent answers false. The applied dictionaries keep their own entries.
void PDFGSExtParams::resetForGroup(CosDoc doc) {
    objects_[kSMask] = CosNewName(doc, false, ASAtomFromString("None"));
    objects_[kca] = CosNewInteger(doc, false, 1);
    objects_[kCA] = CosNewInteger(doc, false, 1);
    objects_[kBM] = CosNewName(doc, false, ASAtomFromString("Normal"));
}

// Takes the four keys out of the applied dictionaries as well as out of objects_; otherwise a
// dictionary in the list would still carry the transparency the merged values no longer show.
void PDFGSExtParams::removeTransparency(CosDoc doc) {
    static const char* const keys[] = {"SMask", "ca", "CA", "BM"};
    for (int i = 0; i < appliedCount_; ++i) {
        CosObj d = appliedDicts_[i];
        bool has = false;
        for (const char* k : keys)
            has = has || CosDictKnownKeyString(d, k);
        if (!has)
            continue;
        // A shared dictionary: this state gets its own copy, so other pages and states keep
        // their transparency.
        d = ownApplied(doc, i, OwnCopy::WhenIndirect);
        for (const char* k : keys)
            CosDictRemoveKeyString(d, k);
    }
    objects_[kSMask] = objects_[kca] = objects_[kCA] = objects_[kBM] = CosNewNull();
}

namespace {

bool isHalftoneObject(CosObj o) {
    const CosType t = CosObjGetType(o);
    return t == CosDict || t == CosStream;
}

} // namespace

// Any reports a dictionary halftone of whatever type; the other kind lets types 1 and 5 pass as
// false. A missing or non-integer HalftoneType counts as a halftone, as do streams and a set HTP.
// The name Default does not.
bool PDFGSExtParams::hasHalftone(HalftoneKinds kinds) const {
    const bool anyType = kinds == HalftoneKinds::Any;
    if (!isNull(objects_[kHTP]))
        return true;
    CosObj ht = objects_[kHT];
    switch (CosObjGetType(ht)) {
    case CosStream:
        return true;
    case CosDict: {
        if (anyType)
            return true;
        CosObj type = CosDictGet(ht, ASAtomFromString("HalftoneType"));
        if (CosObjGetType(type) != CosInteger)
            return true;
        const ASInt32 v = CosIntegerValue(type);
        return v != 1 && v != 5;
    }
    case CosName:
        return CosNameValue(ht) != ASAtomFromString("Default");
    case CosNull:
        return false;
    default:
        return true;
    }
}

// Default and Identity as TR change nothing and do not count by themselves, but the halftone may
// still bring a transfer function of its own, which is why those names fall through to the test
// below.
bool PDFGSExtParams::hasTransfer(HalftoneTransfer halftone) const {
    const bool withHalftone = halftone == HalftoneTransfer::Counted;
    CosObj tr = objects_[kTR];
    if (CosObjGetType(tr) == CosName) {
        const ASAtom n = CosNameValue(tr);
        if (n != ASAtomFromString("Default") && n != ASAtomFromString("Identity"))
            return true;
    } else if (!isNull(tr)) {
        return true;
    }
    if (!withHalftone || !isHalftoneObject(objects_[kHT]))
        return false;
    PDFHalftone ht(ASAtomNull, objects_[kHT]);
    return ht.hasTransferFunction();
}

bool PDFGSExtParams::isNeutral() const {
    return !isTransparent(BlendModes::Counted) && !hasTransfer(HalftoneTransfer::Counted) &&
           !hasHalftone(HalftoneKinds::Unrewritable);
}

// Returns the dictionary of slot i for editing. When a copy is made it also replaces the slot, so
// edits through the result reach this state and not other users of the original. Callers must work
// on the returned object: one fetched from the slot earlier may be the shared original. Without a
// doc no copy is made.
CosObj PDFGSExtParams::ownApplied(CosDoc doc, int i, OwnCopy copy) {
    const bool always = copy == OwnCopy::Always;
    CosObj d = appliedDicts_[i];
    if ((always || CosObjIsIndirect(d)) && doc) {
        // The writer enters the copy under a name of its own.
        d = pdfCopyDict(doc, d);
        appliedDicts_[i] = d;
        appliedNames_[i] = ASAtomNull;
    }
    return d;
}

void PDFGSExtParams::removeHalftone(CosDoc doc) {
    if (isNull(objects_[kHT]) && isNull(objects_[kHTP]))
        return;
    for (int i = 0; i < appliedCount_; ++i) {
        // Dictionaries without either key keep their name and object, so only those that really
        // change need a new name when written.
        if (!CosDictKnownKeyString(appliedDicts_[i], "HT") &&
            !CosDictKnownKeyString(appliedDicts_[i], "HTP"))
            continue;
        CosObj d = ownApplied(doc, i, OwnCopy::Always);
        CosDictRemoveKeyString(d, "HT");
        CosDictRemoveKeyString(d, "HTP");
    }
    objects_[kHT] = objects_[kHTP] = CosNewNull();
}

// Drops TR and TR2 and, if halftones are counted, also an HT that contains a transfer function. A
// halftone without one is kept, both in the dictionaries and in objects_.
void PDFGSExtParams::removeTransfer(CosDoc doc, HalftoneTransfer halftone) {
    const bool withHalftone = halftone == HalftoneTransfer::Counted;
    const bool tr = !isNull(objects_[kTR]);
    if (!tr && !(withHalftone && !isNull(objects_[kHT])))
        return;
    for (int i = 0; i < appliedCount_; ++i) {
        CosObj d = appliedDicts_[i];
        const bool hasTr =
            tr && (CosDictKnownKeyString(d, "TR") || CosDictKnownKeyString(d, "TR2"));
        bool dropHt = false;
        if (withHalftone) {
            CosObj ht = CosDictGet(d, ASAtomFromString("HT"));
            // Judged for each dictionary on its own HT, because an earlier one may hold a halftone
            // that a later one has since overridden in objects_.
            dropHt = isHalftoneObject(ht) && PDFHalftone(ASAtomNull, ht).hasTransferFunction();
        }
        if (!hasTr && !dropHt)
            continue;
        d = ownApplied(doc, i, OwnCopy::Always);
        if (hasTr) {
            CosDictRemoveKeyString(d, "TR");
            CosDictRemoveKeyString(d, "TR2");
        }
        if (dropHt)
            CosDictRemoveKeyString(d, "HT");
    }
    objects_[kTR] = CosNewNull();
    if (withHalftone && isHalftoneObject(objects_[kHT]) &&
        PDFHalftone(ASAtomNull, objects_[kHT]).hasTransferFunction())
        objects_[kHT] = CosNewNull();
}

// Replaces only the values that would make painting transparent: an alpha of 0.5 becomes 1, a mask
// becomes None, Multiply becomes Normal. Entries that are null stay null, so nothing becomes set
// that was not set before.
void PDFGSExtParams::makeOpaque(CosDoc doc) {
    CosObj sm = objects_[kSMask];
    const CosType t = CosObjGetType(sm);
    if (t == CosDict || t == CosStream ||
        (t == CosName && CosNameValue(sm) != ASAtomFromString("None")))
        objects_[kSMask] = CosNewName(doc, false, ASAtomFromString("None"));
    for (Entry e : {kca, kCA}) {
        const CosType at = CosObjGetType(objects_[e]);
        if ((at == CosInteger || at == CosReal) && pdfGetNumber(objects_[e]) < 1.0)
            objects_[e] = CosNewInteger(doc, false, 1);
    }
    CosObj bm = objects_[kBM];
    if (!isNull(bm) &&
        !(CosObjGetType(bm) == CosName && CosNameValue(bm) == ASAtomFromString("Normal")))
        objects_[kBM] = CosNewName(doc, false, ASAtomFromString("Normal"));
}

// Expresses the transfer function as part of a halftone: the screen in use, or fallback, or a
// plain one made here, is wrapped with it in a type 5 set. False means nothing was changed. On
// success *extGState may point to a new copy, so the caller must go on with that handle.
bool PDFGSExtParams::moveTransferIntoHalftone(CosDoc doc, CosObj fallback, CosObj* extGState) {
    CosObj tr = objects_[kTR];
    if (isNull(tr) || !extGState)
        return false;
    CosObj source = isHalftoneObject(objects_[kHT]) ? objects_[kHT]
                    : isHalftoneObject(fallback)    ? fallback
                                                    : CosNewNull();
    CosObj screen;
    if (!isNull(source)) {
        CosObj type = CosDictGet(source, ASAtomFromString("HalftoneType"));
        // A type 5 set holds several halftones, and a screen with its own TransferFunction already
        // has that place taken, so neither can simply receive the function. The test stands before
        // the first copy, so refusing leaves no new objects.
        if ((CosObjGetType(type) == CosInteger && CosIntegerValue(type) == 5) ||
            CosDictKnownKeyString(source, "TransferFunction"))
            return false;
        screen = pdfCopyObject(doc, source);
    } else {
        screen = CosNewDict(doc, false, 5);
        auto name = [doc](const char* n) { return CosNewName(doc, false, ASAtomFromString(n)); };
        CosDictPutKeyString(screen, "Type", name("Halftone"));
        CosDictPutKeyString(screen, "HalftoneType", CosNewInteger(doc, false, 1));
        // Angle and frequency are 16.16 fixed-point numbers: 45 << 16 is 45.0 and 60 << 16 is
        // 60.0.
        CosDictPutKeyString(screen, "Angle", CosNewFixed(doc, false, 45 << 16));
        CosDictPutKeyString(screen, "Frequency", CosNewFixed(doc, false, 60 << 16));
        CosDictPutKeyString(screen, "SpotFunction", name("SimpleDot"));
    }
    CosDictPutKeyString(screen, "TransferFunction",
                        CosObjGetType(tr) == CosName
                            ? CosNewName(doc, false, ASAtomFromString("Identity"))
                            : pdfCopyObject(doc, tr));
    CosObj set = CosNewDict(doc, true, 4);
    CosDictPutKeyString(set, "Type", CosNewName(doc, false, ASAtomFromString("Halftone")));
    CosDictPutKeyString(set, "HalftoneType", CosNewInteger(doc, false, 5));
    CosDictPutKeyString(set, "Default", screen);
    CosDictPutKeyString(set, "HalftoneName", CosNewString(doc, false, "KRVSTransfer", 12));
    // An indirect dictionary may be used elsewhere, so HT goes into a copy; a direct one is
    // changed in place.
    if (CosObjIsIndirect(*extGState))
        *extGState = pdfCopyDict(doc, *extGState);
    CosDictPutKeyString(*extGState, "HT", set);
    objects_[kHT] = set;
    return true;
}

// Each entry gets an explicit value, so applying the result overrides whatever earlier
// dictionaries said about these keys. TR2 is used rather than TR because it is the key read first.
CosObj makeDefaultExtGState(CosDoc doc, Overprint op, CosStorage storage) {
    const bool overprint = op == Overprint::On;
    CosObj d = CosNewDict(doc, storage == CosStorage::Indirect, 10);
    auto name = [doc](const char* n) { return CosNewName(doc, false, ASAtomFromString(n)); };
    CosDictPutKeyString(d, "Type", name("ExtGState"));
    CosDictPutKeyString(d, "OP", CosNewBoolean(doc, false, overprint));
    CosDictPutKeyString(d, "op", CosNewBoolean(doc, false, overprint));
    CosDictPutKeyString(d, "OPM", CosNewInteger(doc, false, 0));
    CosDictPutKeyString(d, "HT", name("Default"));
    CosDictPutKeyString(d, "TR2", name("Default"));
    CosDictPutKeyString(d, "ca", CosNewInteger(doc, false, 1));
    CosDictPutKeyString(d, "CA", CosNewInteger(doc, false, 1));
    CosDictPutKeyString(d, "SMask", name("None"));
    CosDictPutKeyString(d, "BM", name("Normal"));
    return d;
}

bool PDFGSExtParams::softMaskHasFonts() const {
    CosObj sm = objects_[kSMask];
    if (CosObjGetType(sm) != CosDict)
        return false;
    CosObj g = CosDictGetKeyString(sm, "G");
    if (CosObjGetType(g) != CosStream)
        return false;
    CosObj res = CosDictGetKeyString(CosStreamDict(g), "Resources");
    return CosObjGetType(res) == CosDict && CosDictKnownKeyString(res, "Font");
}

// True when the state says exactly the given overprint and stroke adjustment and nothing else. The
// entries must be present with the right type: an OP that was never set does not match a wanted
// false. Ignored groups are skipped altogether, and from BG on each entry must be null.
bool PDFGSExtParams::isOnly(OnlyValues values, Ignored ignored) const {
    const bool fillOp = values.fillOp, strokeOp = values.strokeOp, sa = values.sa;
    const int opm = values.opm;
    if (!ignored.ignoreSA &&
        (CosObjGetType(objects_[kSA]) != CosBoolean || (strokeAdjust != 0) != sa))
        return false;
    if (!ignored.ignoreOverprint) {
        if (CosObjGetType(objects_[kOP]) != CosBoolean ||
            CosObjGetType(objects_[kop]) != CosBoolean ||
            CosObjGetType(objects_[kOPM]) != CosInteger)
            return false;
        if (CosBooleanValue(objects_[kop]) != fillOp ||
            CosBooleanValue(objects_[kOP]) != strokeOp || CosIntegerValue(objects_[kOPM]) != opm)
            return false;
    }
    // Written for every layer with traps: the entries never set answer without the host.
    for (int e = kBG; e < kEntryCount; ++e)
        if (!isNullHandle(objects_[e]) && !isNull(objects_[e]))
            return false;
    return true;
}

bool PDFGSExtParams::overprintMatches(bool fill) const {
    return (fill ? fillOverprint : strokeOverprint) ==
           getOverprint(fill ? PaintSide::Fill : PaintSide::Stroke);
}

// The objects are compared first; if they differ the numbers decide, so 1 and 1.0 match, and so do
// an unset alpha and an explicit 1.
bool PDFGSExtParams::alphasEqual() const {
    if (CosObjEqual(objects_[kca], objects_[kCA]))
        return true;
    return getAlpha(PaintSide::Fill) == getAlpha(PaintSide::Stroke);
}

// Moves the mask's group to the colour space named space with n components and converts the
// backdrop colour BC to fit. True means something was changed. Masks that are not dictionaries, or
// whose group is missing, are left alone.
bool PDFGSExtParams::convertSoftMaskGroup(CosDoc doc, ASAtom space, int n) {
    CosObj sm = objects_[kSMask];
    if (CosObjGetType(sm) != CosDict)
        return false;
    CosObj g = CosDictGetKeyString(sm, "G");
    if (CosObjGetType(g) != CosStream)
        return false;
    CosObj group = CosDictGetKeyString(CosStreamDict(g), "Group");
    if (CosObjGetType(group) != CosDict)
        return false;
    CosObj bc = CosDictGetKeyString(sm, "BC");
    const int m = CosObjGetType(bc) == CosArray ? CosArrayLength(bc) : 0;
    CosObj cs = CosDictGetKeyString(group, "CS");
    const ASAtom current = CosObjGetType(cs) == CosName ? CosNameValue(cs) : ASAtomNull;
    const bool bcDiffers = CosObjGetType(bc) == CosArray && m != n;
    // A DeviceGray group with at most one backdrop component is kept as it is, whatever space was
    // asked for.
    if (m <= 1 && current == ASAtomFromString("DeviceGray"))
        return false;
    if ((current == ASAtomNull || current == space) && !bcDiffers)
        return false;
    if (current != ASAtomNull && current != space) {
        // The Group dictionary may be shared with other forms, so CS is changed in a copy that
        // then replaces it in this stream.
        CosObj copy = pdfCopyDict(doc, group);
        CosDictPutKeyString(copy, "CS", CosNewName(doc, false, space));
        CosDictPutKeyString(CosStreamDict(g), "Group", copy);
    }
    if (bcDiffers) {
        auto known = [](int k) { return k == 1 || k == 3 || k == 4; };
        // Only 1, 3 and 4 components can be converted, and in and out hold four values. With
        // another count, such as an empty BC, the entry is removed instead, which leaves the
        // backdrop at its default.
        if (!known(m) || !known(n)) {
            CosDictRemoveKeyString(sm, "BC");
            return true;
        }
        double in[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
        for (int i = 0; i < m; ++i)
            in[i] = pdfGetNumber(CosArrayGet(bc, i));
        if (n == 4 && m == 1) {
            // Gray becomes black ink alone, and the scale turns round: gray 0.25 gives K 0.75, and
            // white 1.0 gives no ink.
            out[3] = 1.0 - in[0];
        } else if (n == 4) {
            rgbToCmyk(in, out);
        } else if (n == 3 && m == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else if (n == 3) {
            cmykToRgb(in, out);
        } else {
            // Here n is 1. m cannot be 1 as well, because the counts are known to differ, so it is
            // 3 or 4.
            out[0] = m == 3 ? rgbToGray(in) : cmykToGray(in);
        }
        CosObj a = CosNewArray(doc, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayInsert(a, i, CosNewFixed(doc, false, DoubleToFixed(out[i])));
        CosDictPutKeyString(sm, "BC", a);
    }
    return true;
}

// Goes through apply with a small dictionary, so the fields, objects_ and the applied list change
// together. If the decoded fields already agree nothing is added, even when the entries were never
// set explicitly.
void PDFGSExtParams::setOverprint(CosDoc doc, Overprint fill, Overprint stroke, OverprintMode opm) {
    const bool fillOp = fill == Overprint::On, strokeOp = stroke == Overprint::On,
               opm1 = opm == OverprintMode::One;
    if ((fillOverprint != 0) == fillOp && (strokeOverprint != 0) == strokeOp &&
        (overprintMode == 1) == opm1)
        return;
    CosObj d = CosNewDict(doc, true, 4);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    CosDictPutKeyString(d, "OP", CosNewBoolean(doc, false, strokeOp));
    CosDictPutKeyString(d, "op", CosNewBoolean(doc, false, fillOp));
    CosDictPutKeyString(d, "OPM", CosNewInteger(doc, false, opm1 ? 1 : 0));
    apply(ASAtomNull, d, nullptr);
}

// A negative blendMode, or one without a name, leaves BM out, and any smask but None leaves SMask
// out; the values already in the state then stay in force. Passing no matrix to apply is enough,
// since the mask written here is a name and never a dictionary.
void PDFGSExtParams::setTransparency(CosDoc doc, ASFixed ca, ASFixed CA, int blendMode,
                                     SoftMaskKey smask) {
    // Direct: a state nothing writes out leaves no object behind; one written goes into the
    // resources it is named in.
    CosObj d = CosNewDict(doc, false, 5);
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    // CosNewFixed saturates at the fixed range.
    CosDictPutKeyString(d, "ca", CosNewFixed(doc, false, ca));
    CosDictPutKeyString(d, "CA", CosNewFixed(doc, false, CA));
    const char* bm = blendMode >= 0 ? blendModeName(blendMode) : nullptr;
    if (bm && *bm)
        CosDictPutKeyString(d, "BM", CosNewName(doc, false, ASAtomFromString(bm)));
    if (smask == SoftMaskKey::None)
        CosDictPutKeyString(d, "SMask", CosNewName(doc, false, ASAtomFromString("None")));
    apply(ASAtomNull, d, nullptr);
}

// Makes the state's overprint mode explicit through a named resource and returns the name to use.
// ASAtomNull means there is nothing to write: OPM already says so, or resources is not a
// dictionary.
ASAtom PDFGSExtParams::useOverprintModeState(CosObj resources) {
    const int mode = overprintMode != 0 ? 1 : 0;
    if (CosObjGetType(objects_[kOPM]) == CosInteger && CosIntegerValue(objects_[kOPM]) == mode &&
        !(unsetMask_ & kUnsetOPM))
        return ASAtomNull;
    if (CosObjGetType(resources) != CosDict)
        return ASAtomNull;
    CosDoc doc = CosObjGetDoc(resources);
    CosObj dict =
        pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ExtGState"), {.sizeHint = 2});
    const ASAtom key = ASAtomFromString(mode ? "KVX1" : "KVX0");
    CosObj gs = CosDictGet(dict, key);
    // An entry from an earlier call under the same name is reused, so a resource dictionary gets
    // at most one state for each mode.
    if (CosObjGetType(gs) != CosDict) {
        gs = CosNewDict(doc, true, 2);
        CosDictPutKeyString(gs, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
        CosDictPutKeyString(gs, "OPM", CosNewInteger(doc, false, mode));
        CosDictPut(dict, key, gs);
    }
    // After this OPM holds the mode and its unset bit is clear, so a second call returns
    // ASAtomNull until the state changes again.
    apply(key, gs, nullptr);
    return key;
}

// Returns the name of a default state in resources and adds one only if no equal entry exists. GD1
// is tried first, as the cheap and likely hit, before all entries are searched by value. If GD1 is
// taken by something else, a free name is made.
ASAtom addDefaultExtGStateResource(CosDoc doc, CosObj resources) {
    // Compared as a direct dictionary: a match then leaves nothing behind in the object table.
    CosObj probe = makeDefaultExtGState(doc, Overprint::Off, CosStorage::Direct);
    CosObj dict =
        pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ExtGState"), {.sizeHint = 2});
    const ASAtom gd1 = ASAtomFromString("GD1");
    CosObj existing = CosDictGet(dict, gd1);
    if (CosObjGetType(existing) != CosNull && pdfObjEqual(existing, probe))
        return gd1;
    if (ASAtom key = pdfDictKeyOfValue(dict, probe, nullptr); key != ASAtomNull)
        return key;
    int counter = 1;
    const ASAtom key = pdfUniqueKey(dict, "GD", counter);
    CosDictPut(dict, key, makeDefaultExtGState(doc, Overprint::Off));
    return key;
}
