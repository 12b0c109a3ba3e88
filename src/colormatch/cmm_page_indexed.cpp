// Indexed colour spaces: the base and the lookup of a resource, an image's or a shading's
// space are converted together, whole lookups at a time; neutral lookups become gray, lookups
// over spots go through the spots' own rules, and a page of one process plate keeps that
// plate's ink as a gray lookup.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The largest valid lookup: 256 entries of 32 components.
constexpr int kMaxLookup = 8192;

CosObj deviceObject(CosDoc doc, PDFCSpace& space) {
    if (space.isDevice())
        return CosNewName(doc, false,
                          atom(space.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                               : space.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                       : "DeviceGray"));
    return space.object();
}

// A new lookup stored as the old one was: a string stays a string; a stream lookup becomes a
// Flate stream when long (Ghostscript hangs on ASCII85-encoded lookup streams).
CosObj newLookup(CosDoc doc, const std::vector<ASUns8>& bytes, bool asString) {
    if (asString)
        return CosNewString(doc, false, reinterpret_cast<const char*>(bytes.data()),
                            static_cast<ASTArraySize>(bytes.size()));
    CosObj attrs = CosNewNull();
    if (bytes.size() > 64) {
        attrs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, atom("FlateDecode")));
    }
    return pdfNewStreamFromBytes(doc, bytes.data(), bytes.size(), StreamBytes::Decoded, attrs);
}

bool lookupIsString(PDFCSpace& indexed) {
    return CosObjGetType(CosArrayGet(indexed.object(), 3)) == CosString;
}

// A lookup longer than the largest valid one: the file's numbers cannot be trusted, so the
// table is refused rather than cut.
bool lookupTooLong(PDFCSpace& indexed) {
    CosObj lookup = CosArrayGet(indexed.object(), 3);
    if (CosObjGetType(lookup) == CosString) {
        ASTArraySize length = 0;
        CosStringValue(lookup, &length);
        return length > kMaxLookup;
    }
    std::vector<char> data;
    return CosObjGetType(lookup) == CosStream && pdfReadStreamData(lookup, data, kMaxLookup + 1) &&
           data.size() > size_t(kMaxLookup);
}

// The array copied into the document with element i replaced.
void putElement(CosDoc doc, PDFCSpace& indexed, int i, CosObj value) {
    CosObj copy = pdfCopyArray(doc, indexed.object());
    CosArrayPut(copy, i, value);
    indexed.read(indexed.name(), copy);
}

// None paints nothing: a Separation/DeviceN base drops its None colorants and each lookup
// entry their bytes (all None keeps the first). The indices, and so the content and the image
// samples, stay as they are.
bool dropNoneColorants(CosDoc doc, PDFCSpace& indexed) {
    PDFCSpace base;
    if (!indexed.getAlternate(base) || !base.IsSeparationOrDeviceN() || base.components() < 2 ||
        base.components() > PDFCSpace::kMaxComponents || base.countNoneColorants() == 0)
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!base.getColorants(names))
        return false;
    const ASAtom none = atom("None");
    ASInt16 flags[PDFCSpace::kMaxComponents] = {};
    int flagged = 0;
    for (int i = 0; i < base.components(); ++i)
        if (names[i] == none) {
            flags[i] = 1;
            ++flagged;
        }
    if (flagged == base.components()) {
        flags[0] = 0;
        --flagged;
    }
    return flagged > 0 && indexed.removeColorants(doc, flags);
}

// Lab lookups hold L on 0..100 and a, b on their ranges, as bytes; other lookups 0..1.
void lookupRanges(PDFCSpace& source, double ranges[8]) {
    for (int c = 0; c < 4; ++c)
        ranges[2 * c] = 0, ranges[2 * c + 1] = 1;
    if (!source.isLab())
        return;
    double white[3], black[3], r[4];
    ranges[1] = 100;
    if (source.kind() == PDFCSpace::kLab && source.getLabParams(white, black, r)) {
        ranges[2] = r[0], ranges[3] = r[1], ranges[4] = r[2], ranges[5] = r[3];
    } else {
        ranges[2] = ranges[4] = -128;
        ranges[3] = ranges[5] = 127;
    }
}

// A page of one process plate keeps that plate's ink: the CMYK lookup as the plate's gray.
std::vector<ASUns8> plateLookupAsGray(const std::vector<ASUns8>& cmyk, int hival, int plate) {
    std::vector<ASUns8> gray(static_cast<size_t>(hival + 1));
    for (int e = 0; e <= hival; ++e)
        gray[static_cast<size_t>(e)] =
            static_cast<ASUns8>(255 - cmyk[static_cast<size_t>(4 * e + plate)]);
    return gray;
}

} // namespace

// The lookup of one Indexed space on its way through convertIndexed: the copy being rewritten
// (the family spelt out) and its base, the space's name, the lookup's last index, whether the
// lookup was a string, and whether the copy has changed.
struct CMMPage::IndexedLookup {
    PDFCSpace work;
    PDFCSpace base;
    int hival = 0;
    bool wasString = false;
    ASAtom name = ASAtomNull;
    bool rewritten = false;
};

bool CMMPage::convertIndexed(PDFCSpace& space, int intent, bool image, bool* changed, int plate,
                             bool blended) {
    *changed = false;
    if (space.kind() != PDFCSpace::kIndexed || CosObjGetType(space.object()) != CosArray ||
        CosArrayLength(space.object()) != 4)
        return true;
    PDFCSpace base;
    if (!space.getAlternate(base) || base.kind() == PDFCSpace::kUnset)
        return true;
    const int hival = space.getHival();
    if (hival < 0 || hival > 255 || base.components() <= 0 ||
        int64_t(hival + 1) * base.components() > kMaxLookup || lookupTooLong(space)) {
        addError(kInfoError, 201, "Indexed");
        return false;
    }
    IndexedLookup lookup;
    lookup.name = space.name();
    lookup.hival = hival;
    lookup.wasString = lookupIsString(space);
    // The copy spells the family out: an inline image's "I" becomes an image XObject's.
    lookup.work.CopyFrom(space);
    CosObj copy = pdfCopyArray(cos_, space.object());
    CosArrayPut(copy, 0, CosNewName(cos_, false, atom("Indexed")));
    lookup.work.read(space.name(), copy);
    lookup.base.CopyFrom(base);

    takeProcessLookupAsCMYK(lookup);
    takeIgnoredLookupBase(lookup);
    bool done = false;
    if (lookup.base.IsSeparationOrDeviceN()) {
        if (!convertIndexedSeparation(lookup.work, intent, image, &done))
            return false;
        if (dropNoneColorants(cos_, lookup.work))
            done = true;
    } else {
        neutralLookupToGray(lookup, blended);
        if (!convertLookupColours(lookup, intent, image, plate))
            return false;
        if (dropNoneColorants(cos_, lookup.work)) {
            lookup.work.getAlternate(lookup.base);
            lookup.rewritten = true;
        }
        grayLookupOnBlack(lookup, plate);
    }
    if (done || lookup.rewritten) {
        space.read(space.name(), lookup.work.object());
        *changed = true;
    }
    return true;
}

// Lookups over process colorants are read by the image profiles as CMYK (or, black alone, as
// gray) rather than through their tint transforms.
void CMMPage::takeProcessLookupAsCMYK(IndexedLookup& lookup) {
    if (!lookup.base.IsSeparationOrDeviceN())
        return;
    const bool cmykSlot =
        para_->profileUse[CmmPara::kCMYKImage] && para_->profileNameOf(CmmPara::kCMYKImage);
    const bool graySlot =
        para_->profileUse[CmmPara::kGrayImage] && para_->profileNameOf(CmmPara::kGrayImage);
    const bool blackOnly = lookup.base.isBlackOnly();
    bool rewritten = false;
    if (cmykSlot && ((para_->grayImaUseCMYK && blackOnly) || para_->partCMM))
        rewritten = lookup.work.processIndexedToCMYK(
            cos_, blackOnly ? PDFCSpace::BlackOnly::Converted : PDFCSpace::BlackOnly::Kept);
    else if (graySlot)
        rewritten = lookup.work.blackIndexedToGray(cos_);
    if (rewritten) {
        lookup.work.getAlternate(lookup.base);
        lookup.rewritten = true;
    }
}

// The set's ignore options read a calibrated or ICC base as the device space.
void CMMPage::takeIgnoredLookupBase(IndexedLookup& lookup) {
    if (lookup.base.isDevice())
        return;
    PDFCSpace replaced(lookup.base);
    if (replaceByDeviceSpace(replaced)) {
        putElement(cos_, lookup.work, 1, deviceObject(cos_, replaced));
        lookup.work.getAlternate(lookup.base);
        lookup.rewritten = true;
    }
}

// Neutral lookups become gray lookups.
void CMMPage::neutralLookupToGray(IndexedLookup& lookup, bool blended) {
    PDFCSpace& base = lookup.base;
    if ((apply_ && base.isRGB() && !blended && para_->toGrayRGB && rgbLookupToGray(lookup.work)) ||
        (apply_ && base.isCMYK() &&
         (para_->toGrayCMYK || (target_ && target_->kind() == PDFCSpace::kDeviceGray)) &&
         cmykLookupToGray(lookup.work))) {
        lookup.work.getAlternate(base);
        lookup.rewritten = true;
    }
}

bool CMMPage::convertLookupEntries(PDFCSpace& source, int t, bool throughCMYK,
                                   const std::vector<ASUns8>& lookup, int hival,
                                   PDFCSpace& converted, std::vector<ASUns8>& result) {
    const int m = source.components();
    const int out = converted.components();
    double ranges[8];
    lookupRanges(source, ranges);
    for (int e = 0; e <= hival; ++e) {
        double in[PDFCSpace::kMaxComponents] = {};
        for (int c = 0; c < m; ++c) {
            const double unit = lookup[static_cast<size_t>(e * m + c)] / 255.0;
            in[c] = c < 4 ? ranges[2 * c] + unit * (ranges[2 * c + 1] - ranges[2 * c]) : unit;
        }
        if (throughCMYK && m == 1) {
            in[3] = 1 - in[0];
            in[0] = 0;
        }
        double res[PDFCSpace::kMaxComponents] = {};
        if (!convertColor(t, in, res))
            return false;
        for (int c = 0; c < out; ++c) {
            double v = res[c];
            if (converted.isLab())
                v = c == 0 ? v / 100 : (v + 128) / 255;
            result[static_cast<size_t>(e * out + c)] =
                static_cast<ASUns8>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
        }
    }
    return true;
}

bool CMMPage::convertLookupColours(IndexedLookup& lookup, int intent, bool image, int plate) {
    PDFCSpace& work = lookup.work;
    const int hival = lookup.hival;
    PDFCSpace source(lookup.base);
    if (PDFCSpace* def = getDefaultSpace(source))
        source.CopyFrom(*def);

    int t = -1;
    bool throughCMYK = false;
    if (target_ && apply_ && (plate < 0 || !source.isGray()))
        t = findTransform(source, intent, image, kCreate, &throughCMYK, kCMYKToCMYK);
    CSSplit* split = nullptr;
    if (!splits_.empty() && plate < 0)
        split = findSplit(t >= 0 ? *target_ : source, 15, nullptr);
    if (split && t < 0 && split->isPlainCopy(false)) {
        putElement(cos_, work, 1, deviceObject(cos_, *split->finalTarget()));
        work.getAlternate(lookup.base);
        lookup.rewritten = true;
        return true;
    }
    if (t < 0 && !split)
        return true;

    const int m = source.components();
    std::vector<ASUns8> entries(kMaxLookup);
    const int length = work.getLookup(entries.data());
    if (m <= 0 || int64_t(hival + 1) * m > kMaxLookup || length < (hival + 1) * m) {
        addError(kInfoError, 201, "Indexed");
        return false;
    }
    PDFCSpace& converted = t >= 0 ? *target_ : source;
    std::vector<ASUns8> result(static_cast<size_t>(hival + 1) * converted.components());
    if (t >= 0) {
        if (!convertLookupEntries(source, t, throughCMYK, entries, hival, converted, result))
            return false;
    } else {
        std::copy_n(entries.begin(), result.size(), result.begin());
    }
    PDFCSpace* resultSpace = &converted;
    if (split) {
        std::vector<uint8_t> parted;
        if (split->convertSamples(result.data(), 8, hival + 1, 1, nullptr, parted) <= 0)
            return false;
        result = std::move(parted);
        resultSpace = split->finalTarget();
    }
    CosObj newBase = deviceObject(cos_, *resultSpace);
    if (plate >= 0 && plate < 4 && resultSpace->kind() == PDFCSpace::kDeviceCMYK) {
        result = plateLookupAsGray(result, hival, plate);
        newBase = CosNewName(cos_, false, atom("DeviceGray"));
    }
    CosObj array = pdfCopyArray(cos_, work.object());
    CosArrayPut(array, 1, newBase);
    CosArrayPut(array, 3, newLookup(cos_, result, lookup.wasString));
    work.read(lookup.name, array);
    work.getAlternate(lookup.base);
    lookup.rewritten = true;
    return true;
}

// Gray that nothing converted paints the Black plate alone on printing targets: the base
// becomes a Black separation, the lookup inverted.
void CMMPage::grayLookupOnBlack(IndexedLookup& lookup, int plate) {
    PDFCSpace& work = lookup.work;
    const int hival = lookup.hival;
    if (!para_->ovpGray || keepGray_ || plate >= 0 ||
        lookup.base.kind() != PDFCSpace::kDeviceGray || !target_ || target_->isGray() ||
        target_->isRGB() || target_->isLab())
        return;
    std::vector<ASUns8> entries(kMaxLookup);
    const int length = work.getLookup(entries.data());
    if (length < hival + 1)
        return;
    std::vector<ASUns8> inverted(static_cast<size_t>(hival + 1));
    for (int e = 0; e <= hival; ++e)
        inverted[static_cast<size_t>(e)] = static_cast<ASUns8>(255 - entries[e]);
    PDFCSpace black;
    black.makeProcess(cos_, ASAtomNull, 8, nullptr, CosStorage::Indirect);
    if (CosObjGetType(black.object()) != CosArray)
        return;
    CosObj array = pdfCopyArray(cos_, work.object());
    CosArrayPut(array, 1, black.object());
    CosArrayPut(array, 3, newLookup(cos_, inverted, false));
    work.read(lookup.name, array);
    lookup.rewritten = true;
}

bool CMMPage::convertIndexedSeparation(PDFCSpace& indexed, int intent, bool image, bool* changed) {
    *changed = false;
    PDFCSpace base;
    if (!indexed.getAlternate(base) || !base.IsSeparationOrDeviceN())
        return true;
    ColorantPlan plan;
    // Without a usable tint transform planColorants reports 217 and the lookup stays.
    if (!planColorants(base, intent, image, plan) || plan.mode == 0)
        return true;
    const int hival = indexed.getHival();
    const int m = base.components();
    std::vector<ASUns8> lookup(kMaxLookup);
    if (hival < 0 || hival > 255 || int64_t(hival + 1) * m > kMaxLookup ||
        indexed.getLookup(lookup.data()) != (hival + 1) * m)
        return true;
    std::vector<uint8_t> result;
    if (!convertSeparationSamples(plan, 8, hival + 1, 1, nullptr, lookup.data(), result))
        return true;
    PDFCSpace& output = plan.output(target_ ? *target_ : plan.space);
    if (result.size() != static_cast<size_t>(hival + 1) * output.components())
        return true;
    CosObj array = pdfCopyArray(cos_, indexed.object());
    CosArrayPut(array, 1, deviceObject(cos_, output));
    CosArrayPut(array, 3, newLookup(cos_, result, lookupIsString(indexed)));
    indexed.read(indexed.name(), array);
    *changed = true;
    return true;
}

// A CMYK lookup without cyan, magenta and yellow is a gray lookup of 255 - K.
bool CMMPage::cmykLookupToGray(PDFCSpace& indexed) {
    const int hival = indexed.getHival();
    std::vector<ASUns8> lookup(kMaxLookup);
    const int length = std::min(indexed.getLookup(lookup.data()), 1024);
    if (hival < 0 || hival > 255 || length < 4 * (hival + 1))
        return false;
    std::vector<ASUns8> gray(static_cast<size_t>(hival + 1));
    for (int e = 0; e <= hival; ++e) {
        const ASUns8* c = &lookup[static_cast<size_t>(4 * e)];
        if (c[0] || c[1] || c[2])
            return false;
        gray[static_cast<size_t>(e)] = static_cast<ASUns8>(255 - c[3]);
    }
    CosObj array = pdfCopyArray(cos_, indexed.object());
    CosArrayPut(array, 1, CosNewName(cos_, false, atom("DeviceGray")));
    CosArrayPut(array, 3, newLookup(cos_, gray, lookupIsString(indexed)));
    indexed.read(indexed.name(), array);
    return true;
}

// An RGB lookup whose entries have green and blue within the set's delta of red is a gray
// lookup of red.
bool CMMPage::rgbLookupToGray(PDFCSpace& indexed) {
    const int hival = indexed.getHival();
    std::vector<ASUns8> lookup(kMaxLookup);
    const int length = std::min(indexed.getLookup(lookup.data()), 1024);
    if (hival < 0 || hival > 255 || length < 3 * (hival + 1))
        return false;
    const int d = static_cast<int>(std::lround(para_->rgbDelta / 10000.0 * 255));
    std::vector<ASUns8> gray(static_cast<size_t>(hival + 1));
    for (int e = 0; e <= hival; ++e) {
        const ASUns8* c = &lookup[static_cast<size_t>(3 * e)];
        if (std::abs(c[1] - c[0]) > d || std::abs(c[2] - c[0]) > d)
            return false;
        gray[static_cast<size_t>(e)] = c[0];
    }
    CosObj array = pdfCopyArray(cos_, indexed.object());
    CosArrayPut(array, 1, CosNewName(cos_, false, atom("DeviceGray")));
    CosArrayPut(array, 3, newLookup(cos_, gray, lookupIsString(indexed)));
    indexed.read(indexed.name(), array);
    return true;
}
