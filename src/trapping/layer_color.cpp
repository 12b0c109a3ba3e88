/*
 * Stores one flat colour as 16-bit component values beside their colour space, and measures its
 * ink coverage, tests it for black, compares it with other colours and converts it to DeviceCMYK
 * or to a list of ink values. The constructors and setFromSpace fill space_, labLike_ and
 * components_; the other methods read these together, so whatever changes the space must also
 * renew the flag and the values. Gray and RGB hold light while CMYK and Separation hold ink, hence
 * the recurring 10000 - value. Two operations have side effects: cmykPresenceMask rewrites
 * components, and resolveIndexed may add an entry to the resources.
 */
#include "trapping/layer_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/trap_color.h"

namespace {

// A fraction as a stored component: × scale, rounded half away from zero, so that negative Lab
// values keep their size (-20 stays -2000); held within 16 bits.
int16_t storeFraction(double x, double scale) {
    const double v = x * scale;
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    // The clamp comes before the cast because a double outside the range of int16_t has no defined
    // conversion: 4.0 at scale 10000 gives 40000 and is held at 32767.
    return int16_t(std::clamp(r, -32768.0, 32767.0));
}

// Any negative fraction collapses to the single unset marker instead of being scaled: -0.5 gives
// -1, not -5000, while 0.25 gives 2500. Fractions above 1 are not cut to 10000.
int16_t storeDeviceFraction(double x) {
    return x < 0 ? int16_t(-1) : storeFraction(x, 10000);
}

// Atoms are interned strings, so comparing the atoms compares the names.
bool isProcessName(ASAtom a) {
    for (const char* n : {"Cyan", "Magenta", "Yellow", "Black"})
        if (a == ASAtomFromString(n))
            return true;
    return false;
}

} // namespace

LayerColor::LayerColor(ASAtom pattern, ASAtom intent) : intent_(intent), pattern_(pattern) {
    space_.setDeviceSpace(PDFCSpace::kPattern);
}

LayerColor::LayerColor(double gray, ASAtom intent) : intent_(intent) {
    setDevice(PDFCSpace::kDeviceGray, 1);
    components_[0] = storeDeviceFraction(gray);
}

LayerColor::LayerColor(double r, double g, double b, ASAtom intent) : intent_(intent) {
    setDevice(PDFCSpace::kDeviceRGB, 3);
    components_[0] = storeDeviceFraction(r);
    components_[1] = storeDeviceFraction(g);
    components_[2] = storeDeviceFraction(b);
}

LayerColor::LayerColor(double c, double m, double y, double k, ASAtom intent) : intent_(intent) {
    setDevice(PDFCSpace::kDeviceCMYK, 4);
    components_[0] = storeDeviceFraction(c);
    components_[1] = storeDeviceFraction(m);
    components_[2] = storeDeviceFraction(y);
    components_[3] = storeDeviceFraction(k);
}

// The bases are default constructed, not copied, so the new colour does not take over the state
// that other holds in them, such as its sharing. All 32 slots are copied, not just the first
// count().
LayerColor::LayerColor(const LayerColor& other)
    : Object(), ObjLayerColor(), space_(other.space_), intent_(other.intent_),
      pattern_(other.pattern_), labLike_(other.labLike_) {
    std::copy(other.components_, other.components_ + kMaxComponents, components_);
}

LayerColor::LayerColor(PDFCSpace& space, const ASFixed* values, ASAtom pattern, ASAtom intent,
                       CosObj resources)
    : intent_(intent), pattern_(pattern) {
    // The space and the raw index have to be in place before resolveIndexed runs, as it reads
    // both. With null values the index is 0, so the first palette entry is taken.
    setFromSpace(space, values);
    if (space_.kind() == PDFCSpace::kIndexed)
        resolveIndexed(resources);
}

LayerColor::~LayerColor() = default;

// Leaves components_ as it is: a caller that switches an existing colour must write the new values
// itself. The flag is cleared because the colour may have been Lab-like before.
void LayerColor::setDevice(ASInt32 kind, int32_t) {
    space_.setDeviceSpace(kind);
    labLike_ = false;
}

// Converts 16.16 values to stored ones using labLike_, which must already match space_: 0x8000
// (0.5) becomes 5000 in an ordinary space and 50 in a Lab-like one.
void LayerColor::storeFixed(const ASFixed* values) {
    const int32_t n = std::min(count(), kMaxComponents);
    const double scale = labLike_ ? 100 : 10000;
    for (int32_t i = 0; i < n; ++i) {
        // An index is a whole number and is not scaled. Adding 0x8000 before the shift rounds it
        // to the nearest entry, so 2.5 becomes 3, and the 64-bit sum cannot overflow for large
        // values.
        if (space_.kind() == PDFCSpace::kIndexed && i == 0)
            components_[i] = int16_t(std::clamp<int64_t>((int64_t(values[i]) + 0x8000) >> 16,
                                                         -32768, 32767));
        else
            components_[i] = storeFraction(values[i] / 65536.0, scale);
    }
}

void LayerColor::setFromSpace(PDFCSpace& space, const ASFixed* values) {
    space_.CopyFrom(space);
    // components_ has room for 32 values, so a wider space is cut down here to keep count() within
    // the array.
    if (space_.components() > kMaxComponents)
        space_.setComponents(kMaxComponents);
    // Must precede storeFixed, which picks its scale from this flag.
    labLike_ = space_.isLab();
    // Clears values left from an earlier space; they also stay at 0 when no values are passed.
    std::fill(components_, components_ + kMaxComponents, int16_t(0));
    if (values)
        storeFixed(values);
}

// The reverse of storeFixed for scaled components: 2500 in an ordinary space is 0.25 and comes out
// as 16384. The caller provides room for count() values.
void LayerColor::getFixedValues(ASFixed* out) const {
    const int32_t n = std::min(count(), kMaxComponents);
    for (int32_t i = 0; i < n; ++i) {
        const double x = components_[i] * (labLike_ ? 0.01 : 0.0001);
        if (x < -32767)
            out[i] = -2147418112;
        else if (x > 32767)
            out[i] = 2147418112;
        else
            out[i] = ASFixed(x >= 0 ? x * 65536 + 0.5 : x * 65536 - 0.5);
    }
}

void LayerColor::GetComponents(double* out) const {
    const int32_t n = std::min(count(), kMaxComponents);
    for (int32_t i = 0; i < n; ++i)
        out[i] = components_[i] * (labLike_ ? 0.01 : 0.0001);
}

// Takes values already in stored form, without scaling or clamping. The array must hold at least
// count() entries, and slots past that keep their old contents.
void LayerColor::setComponents(const int16_t* values) {
    std::copy(values, values + std::min(count(), kMaxComponents), components_);
}

void TintSpan::add(const TintSpan& other) {
    // Carried over before the early return, so an unreadable tint is remembered even when the
    // other span does not use the ink.
    unread = unread || other.unread;
    if (!other.uses)
        return;
    // The first used span replaces the default zeros instead of being merged with them; otherwise
    // a single tint of 4000 would widen to 0..4000.
    low = uses ? std::min(low, other.low) : other.low;
    high = uses ? std::max(high, other.high) : other.high;
    full = uses ? std::max(full, other.full) : other.full;
    uses = true;
}

bool LayerColor::isCoverageInRange(const char* ink, double minimum, double maximum) {
    // Fractions become stored units, rounded to nearest: 0.05 to 0.5 asks whether the span meets
    // 500..5000.
    return coverage(ink).meets(int32_t(minimum * 10000 + 0.5), int32_t(maximum * 10000 + 0.5));
}

// Works through three cases in turn: one named ink, the process inks together, then all inks. In
// the last two the tints are summed, so full is n * 10000 and the sum can exceed 10000.
TintSpan LayerColor::coverage(const char* ink) {
    const int32_t n = count();
    TintSpan out;
    // Sets a span of a single tint in out. The cases without an exact measure call it first and
    // then raise only out.high.
    auto one = [&](int32_t v, int32_t full) {
        out.uses = true;
        out.low = out.high = v;
        out.full = full;
        return out;
    };
    const bool named = ink && *ink && std::strcmp(ink, "All") != 0 && std::strcmp(ink, "CMYK") != 0;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (named) {
        if (!space_.getColorants(names))
            return out;
        const ASAtom want = ASAtomFromString(ink);
        int32_t at = -1;
        for (int32_t i = 0; i < n && at < 0; ++i)
            if (names[i] == want)
                at = i;
        if (at < 0)
            return out;
        // Gray stores lightness, so its ink is the complement: a gray of 2000 covers 8000.
        return one(space_.isGray() ? 10000 - components_[0] : components_[at], 10000);
    }
    if (ink && std::strcmp(ink, "CMYK") == 0) {
        if (!space_.usesColorant("CMYK"))
            return out;
        int32_t v = 0;
        if (space_.isCMYK()) {
            // Unset components are negative and count as no ink, so a -1 does not reduce the sum.
            for (int32_t i = 0; i < n; ++i)
                v += std::max<int32_t>(0, components_[i]);
        } else if (space_.IsSeparationOrDeviceN()) {
            // Spot colorants are left out of the sum here, but full still counts every component.
            // DeviceN with Cyan 3000 and a spot at 9000 gives 3000 of 20000.
            if (space_.getColorants(names))
                for (int32_t i = 0; i < n; ++i)
                    if (isProcessName(names[i]))
                        v += std::max<int32_t>(0, components_[i]);
        } else {
            // Treats the remaining spaces as light: RGB (10000, 5000, 0) gives 0 + 5000 + 10000 =
            // 15000.
            for (int32_t i = 0; i < n; ++i)
                v += 10000 - components_[i];
        }
        return one(v, n * 10000);
    }
    const ASInt32 k = kind();
    if (space_.isCMYK() || space_.IsSeparationOrDeviceN()) {
        int32_t v = 0;
        // Unlike the "CMYK" case, spot colorants count here as well.
        for (int32_t i = 0; i < n; ++i)
            v += std::max<int32_t>(0, components_[i]);
        return one(v, n * 10000);
    }
    if (space_.isRGB() || space_.isGray() || k == PDFCSpace::kDeviceRGB ||
        k == PDFCSpace::kDeviceGray) {
        int32_t v = 0;
        for (int32_t i = 0; i < n; ++i)
            v += 10000 - components_[i];
        return one(v, n * 10000);
    }
    // No measure of the space: every tint, or for Lab-like colours none on white and some
    // elsewhere.
    if (!labLike_) {
        // The span runs from -kEvery to kEvery, so it meets any ordinary range, including one that
        // asks for exactly 0.
        one(-TintSpan::kEvery, n * 10000);
        out.high = TintSpan::kEvery;
        return out;
    }
    // In Lab-like spaces the scale is 100, so 10000 is L = 100; with a and b at 0 this is white.
    const bool white = components_[0] == 10000 && components_[1] == 0 && components_[2] == 0;
    if (white)
        return one(0, n * 10000);
    // The lowest tint is 1, not 0, so a range of 0..0 does not match a colour that is not white.
    one(1, n * 10000);
    out.high = TintSpan::kEvery;
    return out;
}

// Not a plain query, as it normalises the colour while it builds the mask: (5000, 0, -1, 200)
// returns 1 + 8 = 9 and leaves (5000, -1, -1, 200).
int32_t LayerColor::cmykPresenceMask() {
    if (kind() != PDFCSpace::kDeviceCMYK)
        return 15;
    int32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (components_[i] <= 0)
            components_[i] = -1;
        else
            mask |= 1 << i;
    }
    return mask;
}

// Turns every component at or below 0 into one marker, either -1 (leave the ink below) or 0 (paint
// none of it). The earlier difference between 0 and -1 is lost, so a second call cannot restore
// it.
void LayerColor::setZeroCMYK(bool unset) {
    if (kind() != PDFCSpace::kDeviceCMYK)
        return;
    for (int32_t i = 0; i < 4; ++i)
        if (components_[i] <= 0)
            components_[i] = unset ? -1 : 0;
}

bool LayerColor::isTrapBlack(const TrapColor& table, int32_t* ink, int32_t* component) {
    // Allows half a percent below the limit: a limit of 1.0 accepts components from 9950 up.
    const double x = table.BlackColorLimit * 10000 - 50;
    *ink = -1;
    *component = 0;
    const ASInt32 k = kind();
    // C, M and Y are not looked at, so a rich black qualifies too.
    if (k == PDFCSpace::kDeviceCMYK && components_[3] >= x) {
        *ink = table.indexOf("Black");
        *component = 3;
    } else if (k == PDFCSpace::kDeviceGray && 10000 - components_[0] >= x) {
        *ink = table.indexOf("Black");
    } else if (space_.IsSeparationOrDeviceN() && count() == 1 && components_[0] >= x) {
        // A single-colorant space can count as black under any name; whether it does is settled by
        // the density of that ink in the table.
        ASAtom names[PDFCSpace::kMaxComponents];
        if (space_.getColorants(names) && names[0] != ASAtomNull)
            *ink = table.indexOf(ASAtomGetString(names[0]));
    } else {
        return false;
    }
    // The index is tested first because the ink may not be in the table, and -1 must not reach
    // inkDensity. ink and component may already be set when this returns false.
    return *ink >= 0 && table.inkDensity(*ink) >= table.BlackDensityLimit;
}

bool LayerColor::isBlackAtLeast(int16_t limit, BlackAlone alone) {
    switch (kind()) {
    case PDFCSpace::kDeviceGray:
        return 10000 - components_[0] >= limit;
    case PDFCSpace::kDeviceRGB:
        // RGB counts as black only when it is neutral, with all three components exactly equal;
        // the first then stands for all of them.
        return components_[0] == components_[1] && components_[1] == components_[2] &&
               10000 - components_[0] >= limit;
    case PDFCSpace::kDeviceCMYK:
        if (alone == BlackAlone::InCMYK &&
            (components_[0] > 0 || components_[1] > 0 || components_[2] > 0))
            return false;
        return components_[3] >= limit;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!space_.getColorants(names))
            return false;
        const ASAtom black = ASAtomFromString("Black");
        bool found = false, others = false;
        // For a limit of 9500, Black at 10000 beside a spot at 200 passes with InCMYK but fails
        // with InSeparations. Colorants at 0 or -1 do not count as others.
        for (int32_t i = 0; i < count(); ++i) {
            if (names[i] == black)
                found = found || components_[i] >= limit;
            else if (components_[i] > 0)
                others = true;
        }
        return found && (alone == BlackAlone::InCMYK || !others);
    }
    default:
        return false;
    }
}

bool LayerColor::isShadingPattern(CosObj resources) const {
    if (kind() != PDFCSpace::kPattern || pattern_ == ASAtomNull)
        return false;
    if (CosObjGetType(resources) != CosDict)
        return false;
    CosObj patterns = dictGet(resources, "Pattern");
    if (CosObjGetType(patterns) != CosDict)
        return false;
    CosObj p = CosDictGet(patterns, pattern_);
    if (!pdfIsDictOrStream(p))
        return false;
    // In PDF, PatternType 2 is a shading pattern and 1 is a tiling pattern.
    return pdfGetInt(dictGet(p, "PatternType")) == 2;
}

namespace {

// The colour's C, M, Y, K (for process-only spaces); false for other spaces.
bool projectCMYK(LayerColor& c, int32_t out[4]) {
    // Cleared first, so inks that the colour does not name come out as 0, not as unset.
    out[0] = out[1] = out[2] = out[3] = 0;
    PDFCSpace& s = c.space();
    if (!s.isProcess())
        return false;
    switch (c.kind()) {
    case PDFCSpace::kDeviceCMYK:
        for (int32_t i = 0; i < 4; ++i)
            out[i] = c.component(i);
        return true;
    case PDFCSpace::kDeviceGray:
        // Gray maps to black ink alone: 3000 gives K 7000.
        out[3] = 10000 - c.component(0);
        return true;
    default: {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!s.getColorants(names))
            return false;
        const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int32_t i = 0; i < c.count(); ++i)
            for (int32_t p = 0; p < 4; ++p)
                if (names[i] == ASAtomFromString(process[p]))
                    out[p] = c.component(i);
        return true;
    }
    }
}

// With zeroIsUnset, 0 equals -1; without it they differ, since 0 paints over an ink and -1 leaves
// it, though two different negative values still match.
bool componentEqual(int32_t a, int32_t b, bool zeroIsUnset) {
    return a == b || (zeroIsUnset ? a <= 0 && b <= 0 : a < 0 && b < 0);
}

} // namespace

// First decides whether the two spaces can be compared component by component, and uses the CMYK
// projection only if they cannot. Once the spaces match, a differing component is final, and
// viaCMYK gives no second chance.
bool LayerColor::isSameColor(LayerColor& other, Likeness like) {
    if (pattern_ != other.pattern_ || intent_ != other.intent_)
        return false;
    bool match = false;
    if (kind() == other.kind() && count() == other.count()) {
        const ASInt32 k = kind();
        if (k == PDFCSpace::kDeviceCMYK || k == PDFCSpace::kDeviceRGB ||
            k == PDFCSpace::kDeviceGray) {
            match = true;
        } else if (pdfObjEqual(space_.object(), other.space_.object())) {
            match = true;
        } else if (space_.IsSeparationOrDeviceN()) {
            ASAtom a[PDFCSpace::kMaxComponents], b[PDFCSpace::kMaxComponents];
            // Spaces with different objects still match if they list the same colorants in the
            // same order, because the positions then mean the same inks.
            match = space_.getColorants(a) && other.space_.getColorants(b) &&
                    std::equal(a, a + count(), b);
        }
    }
    if (match) {
        int32_t black = -1;
        if (kind() == PDFCSpace::kDeviceCMYK) {
            black = 3;
        } else if (kind() == PDFCSpace::kDeviceGray) {
            // Gray's only component is its black, so with ignoreBlack any two DeviceGray colours
            // of equal pattern and intent are the same.
            black = 0;
        } else if (space_.IsSeparationOrDeviceN()) {
            ASAtom names[PDFCSpace::kMaxComponents];
            if (space_.getColorants(names))
                for (int32_t i = 0; i < count() && black < 0; ++i)
                    if (names[i] == ASAtomFromString("Black"))
                        black = i;
        }
        for (int32_t i = 0; i < count(); ++i) {
            if (i == black && like.ignoreBlack)
                continue;
            if (!componentEqual(components_[i], other.components_[i], like.zeroIsUnset))
                return false;
        }
        return true;
    }
    if (!like.viaCMYK)
        return false;
    int32_t a[4], b[4];
    // Lets DeviceGray 0 equal DeviceCMYK (0, 0, 0, 10000), as both project to K 10000. If either
    // colour has no projection, they are different.
    if (!projectCMYK(*this, a) || !projectCMYK(other, b))
        return false;
    // K is last in the projection, so ending at 3 leaves it out.
    for (int32_t i = 0; i < (like.ignoreBlack ? 3 : 4); ++i)
        if (!componentEqual(a[i], b[i], like.zeroIsUnset))
            return false;
    return true;
}

bool LayerColor::isNear(LayerColor& other, int16_t tolerance) {
    if (pattern_ != other.pattern_ || intent_ != other.intent_)
        return false;
    // Neighbouring palette indexes say nothing about how close their colours are, and a pattern
    // has no components to compare.
    if (kind() == PDFCSpace::kIndexed || kind() == PDFCSpace::kPattern)
        return false;
    if (!space_.isEqual(other.space_))
        return false;
    for (int32_t i = 0; i < count(); ++i) {
        // Widened to 32 bits so that b + tolerance cannot overflow. The bounds are inclusive: 5000
        // and 5050 are near at a tolerance of 50, and with a tolerance of 1 or more 0 is also near
        // -1.
        const int32_t a = components_[i], b = other.components_[i];
        if (!((b - tolerance <= a && a <= b + tolerance) || (a < 0 && b < 0)))
            return false;
    }
    return true;
}

void LayerColor::convertToCMYK() {
    // Results are gathered here because every case reads the old space and components, which are
    // overwritten only after the switch.
    int16_t out[4] = {0, 0, 0, 0};
    switch (kind()) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kPattern:
        return;
    case PDFCSpace::kDeviceRGB:
        // A plain complement with no black generation: (10000, 5000, 0) becomes C 0, M 5000, Y
        // 10000, K 0.
        for (int32_t i = 0; i < 3; ++i)
            out[i] = int16_t(10000 - components_[i]);
        break;
    case PDFCSpace::kDeviceGray:
        out[3] = int16_t(10000 - components_[0]);
        break;
    default: {
        double v[kMaxComponents], cmyk[4];
        GetComponents(v);
        space_.toCMYK(v, cmyk);
        for (int32_t i = 0; i < 4; ++i)
            out[i] = int16_t(std::clamp(cmyk[i] * 10000 + 0.5, -32768.0, 32767.0));
        break;
    }
    }
    setDevice(PDFCSpace::kDeviceCMYK, 4);
    std::fill(components_, components_ + kMaxComponents, int16_t(0));
    std::copy(out, out + 4, components_);
}

// Looks up the palette entry for the stored index and turns the colour into one of the base space.
// If the table or the base cannot be read, the colour stays Indexed.
void LayerColor::resolveIndexed(CosObj resources) {
    if (kind() != PDFCSpace::kIndexed)
        return;
    // Room for 256 entries of 32 components, the largest index range PDF allows times
    // kMaxComponents.
    ASUns8 table[8192];
    const int length = space_.getLookup(table);
    PDFCSpace base;
    if (!space_.getAlternate(base) || length <= 0 || base.kind() == PDFCSpace::kUnset)
        return;
    const int32_t n = std::min(base.components(), kMaxComponents);
    // Entries lie one after another, n bytes each: index 3 with an RGB base starts at byte 9.
    const int64_t at = int64_t(components_[0]) * n;
    int16_t out[kMaxComponents] = {};
    const bool lab = base.isLab();
    auto byte = [&](int64_t i) -> double {
        // An index outside the table, negative or too high, reads as 0 instead of running past the
        // data.
        return i >= 0 && i < length ? table[i] / 255.0 : 0.0;
    };
    if (lab) {
        double range[4];
        base.getRange(range);
        // L spans 0..100 at scale 100, so a byte of 255 gives 10000, the same figure as a full
        // tint elsewhere.
        out[0] = int16_t(byte(at) * 10000 + 0.5);
        if (n > 1)
            out[1] = storeFraction(range[0] + byte(at + 1) * (range[1] - range[0]), 100);
        if (n > 2)
            out[2] = storeFraction(range[2] + byte(at + 2) * (range[3] - range[2]), 100);
    } else {
        for (int32_t i = 0; i < n; ++i)
            out[i] = int16_t(byte(at + i) * 10000 + 0.5);
    }
    ASAtom name = base.name();
    // A base that is not a device space has to be reachable by a resource name before content can
    // select it. An equal space already in the resources is reused; otherwise a copy is added
    // under a new key, which changes the document.
    if (!base.isDevice() && CosObjGetType(resources) == CosDict) {
        PDFCSpaceSet spaces(20);
        spaces.readColorSpaces(resources);
        if (PDFCSpace* same = spaces.findEqual(base)) {
            name = same->name();
        } else {
            CosDoc doc = CosObjGetDoc(resources);
            CosObj dict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ColorSpace"),
                                              {.sizeHint = 4});
            int counter = 1;
            name = pdfUniqueKey(dict, "csi", counter);
            CosDictPut(dict, name, pdfCopyObject(doc, base.object()));
        }
    }
    space_.CopyFrom(base);
    space_.setName(name);
    labLike_ = lab;
    std::fill(components_, components_ + kMaxComponents, int16_t(0));
    std::copy(out, out + n, components_);
}

// Rewrites this colour in the target space, with the values of other laid over its own. Target
// colorants named by neither keep the fill value, and colorants the target lacks are dropped.
void LayerColor::mergeInto(PDFCSpace& target, LayerColor& other, bool unsetFill,
                           bool dropTinyCMYK) {
    const int32_t n = std::min(target.components(), kMaxComponents);
    int16_t result[kMaxComponents];
    std::fill(result, result + kMaxComponents, int16_t(unsetFill ? -1 : 0));
    ASAtom targetNames[PDFCSpace::kMaxComponents];
    const bool targetNamed = target.getColorants(targetNames);
    // Copies the values of a colour into result by colorant name.
    auto take = [&](LayerColor& c, bool skipUnset, bool dropTiny) {
        // Gray is rewritten as CMYK below so that its black can be found by name; working on a
        // copy leaves the caller's colour unchanged.
        LayerColor copy(c);
        if (copy.kind() == PDFCSpace::kDeviceGray) {
            const int16_t g = copy.components_[0];
            copy.setDevice(PDFCSpace::kDeviceCMYK, 4);
            std::fill(copy.components_, copy.components_ + kMaxComponents, int16_t(0));
            copy.components_[3] = int16_t(g < 0 ? -1 : 10000 - g);
        }
        auto keep = [&](int16_t v) {
            // A skipped value leaves what is already in result. With dropTiny, CMYK values up to
            // 19 (under 0.2 percent) do not replace an earlier tint.
            return !(skipUnset && v == -1) &&
                   !(dropTiny && copy.kind() == PDFCSpace::kDeviceCMYK && v <= 19);
        };
        // In the same space the positions already agree, so values are copied directly and no
        // colorant names are needed.
        if (c.space_.isEqual(target)) {
            for (int32_t i = 0; i < n; ++i)
                if (keep(c.components_[i]))
                    result[i] = c.components_[i];
            return;
        }
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!targetNamed || !copy.space_.getColorants(names))
            return;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < copy.count(); ++j)
                if (names[j] == targetNames[i] && keep(copy.components_[j]))
                    result[i] = copy.components_[j];
    };
    // The order decides who wins: own values go in first, unset ones included, then other
    // overwrites them except where it is -1. (5000, 0, 0, 0) under (-1, 3000, -1, -1) gives (5000,
    // 3000, 0, 0).
    take(*this, false, false);
    take(other, true, dropTinyCMYK);
    const ASAtom name = target.name();
    // Only now may the space change, since take read the old one together with its components.
    space_.CopyFrom(target);
    space_.setName(name);
    labLike_ = space_.isLab();
    std::fill(components_, components_ + kMaxComponents, int16_t(0));
    std::copy(result, result + n, components_);
}

namespace {

// Positions of the colour's components in an ink list, through a name lookup.
template <class Lookup>
void inkValuesOf(const LayerColor& c, bool unsetFill, int32_t n, const int32_t process[4],
                 Lookup lookup, int16_t* out) {
    std::fill(out, out + n, int16_t(unsetFill ? -1 : 0));
    switch (c.kind()) {
    case PDFCSpace::kDeviceCMYK:
        // A process ink missing from the list has a negative position and is passed over.
        for (int32_t p = 0; p < 4; ++p)
            if (process[p] >= 0 && process[p] < n)
                out[process[p]] = c.component(p);
        break;
    case PDFCSpace::kDeviceGray: {
        // Gray sets C, M and Y to 0 even with unsetFill, so it clears these inks instead of
        // leaving them as they were below.
        for (int32_t p = 0; p < 3; ++p)
            if (process[p] >= 0 && process[p] < n)
                out[process[p]] = 0;
        const int16_t g = c.component(0);
        if (process[3] >= 0 && process[3] < n)
            out[process[3]] = int16_t(g < 0 ? -1 : 10000 - g);
        break;
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        // The colorants are read from a copy of the space, as the colour is passed as const.
        PDFCSpace space(c.space());
        if (!space.getColorants(names))
            break;
        for (int32_t j = 0; j < c.count(); ++j) {
            if (names[j] == ASAtomNull)
                continue;
            const int32_t at = lookup(ASAtomGetString(names[j]));
            if (at >= 0 && at < n)
                out[at] = c.component(j);
        }
        break;
    }
    // Other kinds, such as DeviceRGB or Pattern, name no inks here, so every entry keeps the fill.
    default:
        break;
    }
}

} // namespace

void LayerColor::getInkValues(bool unsetFill, const ObjOutputContext& inks, int16_t* out,
                              const int16_t* tints, const int16_t* additions) const {
    const int32_t n = inks.inkCount();
    int32_t process[4];
    inks.processPositions(process);
    inkValuesOf(
        *this, unsetFill, n, process,
        [&](const char* name) {
            // Searches from the end, so if a name occurs twice in the list the last one receives
            // the value.
            for (int32_t i = n - 1; i >= 0; --i)
                if (std::strcmp(inks.inkName(i), name) == 0)
                    return i;
            return int32_t(-1);
        },
        out);
    for (int32_t i = 0; i < n; ++i) {
        // Tints are factors with 10000 as full, rounded to nearest: 5000 at a tint of 5000 gives
        // 2500. Values of 0 and -1 are left alone so that the unset marker survives.
        if (tints && out[i] > 0)
            out[i] = int16_t((int32_t(tints[i]) * out[i] + 5000) / 10000);
        // Applied after the tints, so additions are not scaled. A positive one counts an unset ink
        // as 0 and stops at 10000: -1 plus 3000 gives 3000. A negative one marks an ink without a
        // tint as unset.
        if (additions) {
            if (additions[i] > 0)
                out[i] = int16_t(std::min<int32_t>(10000, additions[i] + std::max<int16_t>(out[i], 0)));
            else if (additions[i] < 0 && out[i] <= 0)
                out[i] = -1;
        }
    }
}

void LayerColor::getInkValues(bool unsetFill, const TrapColor& inks, int16_t* out) const {
    const int32_t process[4] = {inks.indexOf("Cyan"), inks.indexOf("Magenta"),
                                inks.indexOf("Yellow"), inks.indexOf("Black")};
    inkValuesOf(
        *this, unsetFill, inks.count(), process,
        [&](const char* name) { return inks.indexOf(name); }, out);
}
