/*
 * Works out which colorants a rewritten space needs, finds or makes that space, then converts
 * colour values and image samples into it. The constructors gather colorant names with their
 * full-tint CMYK looks and hand them to buildTarget; where nothing needs rewriting they stop early
 * and target_ stays null. In a mapping split, conversion must walk the source components in the
 * order the constructor did, since that order decides the target component. convertOwn works on
 * doubles and convertOwnSamples on bytes by parallel rules, so a change to one belongs in the
 * other. Results then pass through next_ when there is a chain.
 */
#include "colormatch/cs_split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "color/colorant_map.h"
#include "color/s_color.h"
#include "pdf/cos/made_spaces.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Clamps to 0..1 and rounds to the nearest byte, halves up: 0.5 gives floor(127.5 + 0.5) = 128 and
// -0.2 gives 0. The result can therefore index a curve without a range check.
int toByte(double v) {
    return static_cast<int>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5));
}

// The target's colours of one source component through a map entry: one value, or two with a
// second target ink.
int mapTint(const ColorantMapEntry* e, double tint, double* out) {
    if (!e) {
        out[0] = tint;
        return 1;
    }
    // Curves are read by byte, so 0.5 reads entry 128. A linear entry with one ink returns the
    // tint at full precision instead; one with two inks reads both curves, linear or not.
    const int t = toByte(tint);
    if (e->target2) {
        out[0] = e->curve[static_cast<size_t>(t)] / 255.0;
        out[1] = e->curve2[static_cast<size_t>(t)] / 255.0;
        return 2;
    }
    out[0] = e->isLinear() ? tint : e->curve[static_cast<size_t>(t)] / 255.0;
    return 1;
}

} // namespace

CSSplit::CSSplit(CosDoc doc, PDFCSpace& space, int mask, const ColorantMap* map, ASAtom name,
                 PDFCSpaceSet* set, MadeSpaces* made)
    : kind_(Kind::kMapping), source_(space), mask_(mask) {
    static const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    std::vector<ASAtom> sourceNames;
    std::vector<std::array<double, 4>> sourceLooks;
    std::vector<bool> kept;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        // Dropped plates get a slot too, so that an index is both the component number and the
        // mask bit. Mask 13 (1 + 4 + 8) keeps Cyan, Yellow and Black.
        for (int p = 0; p < 4; ++p) {
            std::array<double, 4> look{};
            look[static_cast<size_t>(p)] = 1;
            sourceNames.push_back(atom(kProcess[p]));
            sourceLooks.push_back(look);
            kept.push_back((mask & (1 << p)) != 0);
        }
        break;
    // Gray counts as a single Black ink whatever the mask. Its values run the other way, so
    // conversion turns gray g into tint 1 - g.
    case PDFCSpace::kDeviceGray:
        sourceNames.push_back(atom("Black"));
        sourceLooks.push_back({0, 0, 0, 1});
        kept.push_back(true);
        break;
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!space.getColorants(names))
            return;
        // A colorant's look is the CMYK the space gives for it alone at full tint, with the other
        // components at 0.
        for (int i = 0; i < n; ++i) {
            double v[PDFCSpace::kMaxComponents] = {};
            v[i] = 1;
            std::array<double, 4> look{};
            space.toCMYK(v, look.data());
            sourceNames.push_back(names[i]);
            sourceLooks.push_back(look);
            kept.push_back(true);
        }
        break;
    }
    default:
        return;
    }
    // One entry per source component; null for a kept one means its tint passes unchanged. The
    // pointers lead into the map and are read at each conversion, so the map must outlive the
    // split.
    entries_.assign(sourceNames.size(), nullptr);
    std::vector<ASAtom> targetNames;
    std::vector<std::array<double, 4>> targetLooks;
    bool mapped = false;
    for (size_t i = 0; i < sourceNames.size(); ++i) {
        if (!kept[i])
            continue;
        const ColorantMapEntry* e = map ? map->find(ASAtomGetString(sourceNames[i])) : nullptr;
        entries_[i] = e;
        if (!e || !e->target) {
            entries_[i] = nullptr;
            targetNames.push_back(sourceNames[i]);
            targetLooks.push_back(sourceLooks[i]);
            continue;
        }
        mapped = true;
        // A second ink comes directly after the first, the order in which mapTint and
        // convertOwnSamples write the two values.
        for (const SColor* ink : {e->target.get(), e->target2.get()}) {
            if (!ink)
                continue;
            std::array<double, 4> look{};
            ink->getCMYK(look.data());
            targetNames.push_back(atom(ink->getName() ? ink->getName() : "None"));
            targetLooks.push_back(look);
        }
    }
    // Dropping plates alone builds nothing: without a mapped colorant target_ stays null even for
    // a mask below 15. The upper limit matches the fixed arrays of kMaxComponents values used in
    // conversion.
    if (!mapped || targetNames.empty() || targetNames.size() > static_cast<size_t>(PDFCSpace::kMaxComponents))
        return;
    buildTarget(doc, targetNames, targetLooks, name, set, made);
    if (!target_)
        return;
    if (target_->isAllNone())
        target_->setMappedFlag(true);
    // Mapping can produce repeats: Cyan mapped to Black gives Black, Magenta, Yellow, Black, which
    // the chained merging split reduces to three colorants. The chain is kept only if it has a
    // target, so a non-null next_ implies a final target; when all names are None there is none.
    if (target_->kind() == PDFCSpace::kDeviceN &&
        (target_->countDuplicateColorants() > 0 || target_->countNoneColorants() > 0)) {
        auto chain = ObjRef<CSSplit>::adopt(new CSSplit(doc, *target_, name, set, made));
        if (chain->target())
            next_ = chain;
    }
}

CSSplit::CSSplit(CosDoc doc, PDFCSpace& space, ASAtom name, PDFCSpaceSet* set, MadeSpaces* made)
    : kind_(Kind::kMerging), source_(space) {
    if (space.kind() != PDFCSpace::kDeviceN || space.components() < 2)
        return;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    const ASAtom none = atom("None");
    std::vector<ASAtom> targetNames;
    std::vector<std::array<double, 4>> targetLooks;
    // Names A, None, B, A give 0, -1, 1, 0 and the target A, B. A repeated colorant keeps the look
    // of its first appearance.
    mergeInto_.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        if (names[i] == none || names[i] == ASAtomNull)
            continue;
        auto found = std::find(targetNames.begin(), targetNames.end(), names[i]);
        if (found != targetNames.end()) {
            mergeInto_[static_cast<size_t>(i)] = static_cast<int>(found - targetNames.begin());
            continue;
        }
        double v[PDFCSpace::kMaxComponents] = {};
        v[i] = 1;
        std::array<double, 4> look{};
        space.toCMYK(v, look.data());
        mergeInto_[static_cast<size_t>(i)] = static_cast<int>(targetNames.size());
        targetNames.push_back(names[i]);
        targetLooks.push_back(look);
    }
    // As many names as components means nothing was repeated or None; no names at all means there
    // is nothing to paint. Either way there is no target.
    if (targetNames.size() == static_cast<size_t>(n) || targetNames.empty())
        return;
    buildTarget(doc, targetNames, targetLooks, name, set, made);
}

CSSplit::CSSplit(CosDoc doc, PDFCSpace& space, const double cmyk[4], double lowTint,
                 double highTint, ASAtom name, PDFCSpaceSet* set, MadeSpaces* made)
    : kind_(Kind::kTintRange), source_(space) {
    if (!space.IsSeparationOrDeviceN() || space.components() != 1)
        return;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return;
    // Elements 0 to 3 are the CMYK, 4 the low and 5 the high tint; both conversions index them so.
    tintRange_ = std::array<double, 6>{cmyk[0], cmyk[1], cmyk[2], cmyk[3], lowTint, highTint};
    // The spot must stay last: conversion writes the process tints to components 0 to 3 and the
    // spot's own tint to 4.
    std::vector<ASAtom> targetNames = {atom("Cyan"), atom("Magenta"), atom("Yellow"), atom("Black"),
                                       names[0]};
    std::vector<std::array<double, 4>> looks = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {}};
    double v[PDFCSpace::kMaxComponents] = {1};
    space.toCMYK(v, looks[4].data());
    buildTarget(doc, targetNames, looks, name, set, made);
}

CSSplit::~CSSplit() = default;

void CSSplit::buildTarget(CosDoc doc, const std::vector<ASAtom>& names,
                          const std::vector<std::array<double, 4>>& looks, ASAtom name,
                          PDFCSpaceSet* set, MadeSpaces* made) {
    const int n = static_cast<int>(names.size());
    // The set is searched by names alone, so a match is taken whatever its looks. The split gets
    // its own copy and records nothing in madeObjects_.
    if (set)
        if (PDFCSpace* found = set->findByColorants(n, names.data())) {
            target_ = std::make_unique<PDFCSpace>(*found);
            return;
        }
    // The colorants and their looks are all the new space is made of: an earlier run's equal
    // space is named again.
    std::string key;
    // The key stays empty when made is null or belongs to another document, which is also what
    // keeps the add further down from running.
    if (made && made->doc() == doc) {
        char look[160];
        for (size_t i = 0; i < names.size(); ++i) {
            key += ASAtomGetString(names[i]);
            // 17 significant digits tell any two different doubles apart, so looks that differ
            // even slightly get different keys.
            std::snprintf(look, sizeof look, "\n%.17g %.17g %.17g %.17g\n", looks[i][0],
                          looks[i][1], looks[i][2], looks[i][3]);
            key += look;
        }
        const CosObj there = made->find(key);
        // An object that is no longer a usable Separation or DeviceN array is passed over, and a
        // new space is built and stored under the same key.
        if (CosObjGetType(there) == CosArray) {
            auto reused = std::make_unique<PDFCSpace>(name, there);
            if (reused->IsSeparationOrDeviceN()) {
                if (set)
                    set->add(name, there, PDFObjSet::Duplicates::Appended);
                target_ = std::move(reused);
                return;
            }
        }
    }
    std::vector<double> c, m, y, k;
    for (const auto& l : looks) {
        c.push_back(l[0]);
        m.push_back(l[1]);
        y.push_back(l[2]);
        k.push_back(l[3]);
    }
    auto fresh = std::make_unique<PDFCSpace>();
    fresh->makeDeviceN(doc, name, n, names.data(), c.data(), m.data(), y.data(), k.data());
    // On failure target_ stays null and neither set nor made has received anything.
    if (!fresh->IsSeparationOrDeviceN())
        return;
    fresh->setName(name);
    // Kept as made: a later step may give the space another tint function in place.
    const CosObj space = fresh->object();
    if (CosObjIsIndirect(space))
        madeObjects_.push_back(space);
    // Element 3 of a Separation or DeviceN array is the tint transform, after the family, the
    // names and the alternate space. Direct objects are not listed, having no object number of
    // their own.
    if (CosArrayLength(space) > 3)
        if (const CosObj tint = CosArrayGet(space, 3); CosObjIsIndirect(tint))
            madeObjects_.push_back(tint);
    if (set)
        set->add(name, fresh->object(), PDFObjSet::Duplicates::Appended);
    if (!key.empty())
        made->add(key, fresh->object());
    target_ = std::move(fresh);
}

// Appends to out without clearing it, the chain's objects before this split's own.
void CSSplit::madeObjects(std::vector<CosObj>& out) const {
    if (next_)
        next_->madeObjects(out);
    out.insert(out.end(), madeObjects_.begin(), madeObjects_.end());
}

PDFCSpace* CSSplit::finalTarget() const {
    return next_ ? next_->finalTarget() : target_.get();
}

bool CSSplit::tintRange(double* low, double* high) const {
    if (!tintRange_)
        return false;
    *low = (*tintRange_)[4];
    *high = (*tintRange_)[5];
    return true;
}

// Builds the colour in a local array before writing out, which is what lets in and out be the same
// array. Without a target the values pass through, gray still inverted to a Black tint.
void CSSplit::convertOwn(const double* in, double* out) const {
    double result[PDFCSpace::kMaxComponents] = {};
    const int n = std::min(source_.components(), PDFCSpace::kMaxComponents);
    if (kind_ == Kind::kTintRange && target_) {
        const double v = in[0];
        // The margin of 0.001 absorbs rounding at the ends of the range and is less than one byte
        // step (about 0.0039). With CMYK 0, 0.5, 1, 0 and range 0.2..0.6, tint 0.4 gives 0, 0.2,
        // 0.4, 0, 0.4, while 0.8 gives 0, 0, 0, 0, 0.8.
        const bool inside = v >= (*tintRange_)[4] - 0.001 && v <= (*tintRange_)[5] + 0.001;
        for (int p = 0; p < 4; ++p)
            result[p] = inside ? v * (*tintRange_)[static_cast<size_t>(p)] : 0;
        result[4] = v;
    } else if (kind_ == Kind::kMerging && target_) {
        for (int i = 0; i < n; ++i) {
            const int t = mergeInto_[static_cast<size_t>(i)];
            // Repeats of a colorant combine by the larger tint, not the sum: 0.3 and 0.7 give 0.7,
            // so the result stays in range.
            if (t >= 0)
                result[t] = std::max(result[t], in[i]);
        }
    } else if (kind_ == Kind::kMapping && target_) {
        const bool gray = source_.kind() == PDFCSpace::kDeviceGray;
        const bool cmyk = source_.kind() == PDFCSpace::kDeviceCMYK;
        int j = 0;
        for (size_t i = 0; i < entries_.size() && j < PDFCSpace::kMaxComponents - 1; ++i) {
            // The same mask test as in the constructor. A dropped plate does not advance j, so
            // later plates move down: with mask 13 and one ink each, Yellow lands in component 1.
            if (cmyk && !(mask_ & (1 << i)))
                continue;
            const double tint = gray ? 1 - in[i] : in[i];
            j += mapTint(entries_[i], tint, result + j);
        }
    } else {
        const bool gray = source_.kind() == PDFCSpace::kDeviceGray;
        for (int i = 0; i < n; ++i)
            result[i] = gray ? 1 - in[i] : in[i];
    }
    const int m = target_ ? target_->components() : n;
    std::copy(result, result + std::min(m, PDFCSpace::kMaxComponents), out);
}

void CSSplit::convertValues(const double* in, double* out) const {
    double work[PDFCSpace::kMaxComponents] = {};
    convertOwn(in, work);
    // The next split takes this one's output as its source colour and may work in place, since
    // each call collects its result in its own array first.
    if (next_)
        next_->convertValues(work, work);
    const PDFCSpace* last = finalTarget();
    const int m = last ? std::min(last->components(), PDFCSpace::kMaxComponents) : source_.components();
    std::copy(work, work + m, out);
}

// One pixel of source bytes into target bytes. It needs a target, which convertSamples checks
// beforehand, and out must not overlap pixel, as it is written while pixel is still being read.
void CSSplit::convertOwnSamples(const uint8_t* pixel, uint8_t* out) const {
    const int n = std::min(source_.components(), PDFCSpace::kMaxComponents);
    if (kind_ == Kind::kTintRange) {
        const double f = pixel[0] / 255.0;
        const bool inside = f >= (*tintRange_)[4] - 0.001 && f <= (*tintRange_)[5] + 0.001;
        for (int p = 0; p < 4; ++p)
            out[p] = inside ? static_cast<uint8_t>(
                                  std::floor(f * 255 * (*tintRange_)[static_cast<size_t>(p)] + 0.5))
                            : 0;
        out[4] = pixel[0];
        return;
    }
    if (kind_ == Kind::kMerging) {
        std::fill(out, out + target_->components(), 0);
        for (int i = 0; i < n; ++i) {
            const int t = mergeInto_[static_cast<size_t>(i)];
            if (t >= 0)
                out[t] = std::max(out[t], pixel[i]);
        }
        return;
    }
    const bool gray = source_.kind() == PDFCSpace::kDeviceGray;
    const bool cmyk = source_.kind() == PDFCSpace::kDeviceCMYK;
    int j = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (cmyk && !(mask_ & (1 << i)))
            continue;
        const uint8_t t = gray ? static_cast<uint8_t>(255 - pixel[i]) : pixel[i];
        const ColorantMapEntry* e = entries_[i];
        if (!e) {
            out[j++] = t;
        } else if (e->target2) {
            out[j++] = e->curve[t];
            out[j++] = e->curve2[t];
        } else {
            out[j++] = e->isLinear() ? t : e->curve[t];
        }
    }
}

// Unpacks each pixel to one byte per component, converts it, and hands the finished rows to the
// chain. Samples of 16 bits are thus reduced to 8 before any curve is read. Without a target, or
// for an empty size, out is left untouched.
size_t CSSplit::convertSamples(const uint8_t* samples, int bits, int width, int rows,
                               const double* decode, std::vector<uint8_t>& out) const {
    if (!target_ || width <= 0 || rows <= 0)
        return 0;
    const int n = std::min(source_.components(), PDFCSpace::kMaxComponents);
    const int m = target_->components();
    bool useDecode = decode != nullptr;
    if (useDecode) {
        // A decode of 0 1 for each component is the identity and is skipped.
        bool plain = true;
        for (int c = 0; c < n; ++c)
            plain = plain && decode[2 * c] == 0 && decode[2 * c + 1] == 1;
        useDecode = !plain;
    }
    const uint32_t maxValue = bits == 16 ? 65535u : (1u << bits) - 1;
    // Rows start on a byte boundary: 3 pixels of 4 one-bit components are 12 bits and take 2
    // bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * n * bits + 7) / 8;
    std::vector<uint8_t> own(static_cast<size_t>(width) * rows * m);
    uint8_t pixel[PDFCSpace::kMaxComponents];
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = samples + y * rowBytes;
        size_t bit = 0;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < n; ++c, bit += bits) {
                uint32_t s;
                // Samples of 16 bits have the high byte first; smaller ones are packed from the
                // high bits down. At 2 bits, byte 0x1B at bit 4 is shifted right by 8 - 2 - 4 = 2
                // and masked to 2, which becomes 2/3 and then byte 170.
                if (bits == 8)
                    s = row[bit / 8];
                else if (bits == 16)
                    s = (uint32_t(row[bit / 8]) << 8) | row[bit / 8 + 1];
                else
                    s = (row[bit / 8] >> (8 - bits - bit % 8)) & maxValue;
                double unit = static_cast<double>(s) / maxValue;
                // A pair of 1 0 inverts the sample. Results outside 0..1 are clamped by toByte.
                if (useDecode)
                    unit = decode[2 * c] + unit * (decode[2 * c + 1] - decode[2 * c]);
                pixel[c] = static_cast<uint8_t>(toByte(unit));
            }
            convertOwnSamples(pixel, own.data() + (static_cast<size_t>(y) * width + x) * m);
        }
    }
    // The decode is already applied and the rows are now plain bytes, so the chain gets 8 bits and
    // no decode.
    if (next_)
        return next_->convertSamples(own.data(), 8, width, rows, nullptr, out);
    out = std::move(own);
    return out.size();
}

bool CSSplit::isPlainCopy(bool allowGray) const {
    if (!target_ || entries_.empty() || next_ || kind_ != Kind::kMapping ||
        target_->components() != source_.components())
        return false;
    // The converters here invert gray, so its samples are not a straight copy; allowGray is for a
    // caller that accepts this.
    if (source_.kind() == PDFCSpace::kDeviceGray && !allowGray)
        return false;
    // Equal component counts are not enough: dropping Cyan and splitting Magenta in two also gives
    // four out of four.
    for (const ColorantMapEntry* e : entries_)
        if (e && (!e->isLinear() || e->target2))
            return false;
    return true;
}

// Looser than isPlainCopy: plates may be dropped and an entry may have two inks, as long as each
// entry is linear.
bool CSSplit::isLinearMapping() const {
    if (kind_ != Kind::kMapping || next_)
        return false;
    // A mapping split that changes nothing counts as linear, whereas isPlainCopy answers false
    // without a target.
    if (!target_ || entries_.empty() || source_.components() == 0)
        return true;
    for (const ColorantMapEntry* e : entries_)
        if (e && !e->isLinear())
            return false;
    return true;
}
