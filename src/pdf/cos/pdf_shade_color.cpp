// The colour transformations of shadings: converted, extracted, reduced and blank copies,
// in-place colour-space changes, function simplification and colour ramps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_map_user.h"
#include "pdf/cos/pdf_shade.h"

namespace {

// Tells mapByColorantName which source component feeds which target component. The arrays are
// matched by position, so from[i] names component i of the incoming colour. The mapping proc gets
// it through PDFMapUser, since its own user argument is only a 32-bit number.
struct NameMapping {
    ASAtom from[32];
    ASAtom to[32];
    int fromCount = 0;
    int toCount = 0;
    bool invert = false;
    bool all = false;
};

// A nonzero flag at position i means that source component i is left out of the result.
struct DropFlags {
    int count = 0;
    ASInt16 flags[32] = {};
};

// Works from a private copy of the input because copyConverted passes the same buffer as in and
// out for the background. Target colorants with no source of the same name stay 0. If two sources
// share a name, the later one overwrites the earlier.
void mapByColorantName(const double* in, double* out, ASInt32 user) {
    const auto* m = static_cast<const NameMapping*>(PDFMapUser::get(user));
    if (!m)
        return;
    double src[32];
    std::copy(in, in + m->fromCount, src);
    // The tint of a lone "All" colorant goes to every target component, without inversion.
    if (m->all) {
        for (int i = 0; i < m->toCount; ++i)
            out[i] = src[0];
        return;
    }
    std::fill(out, out + m->toCount, 0.0);
    for (int i = 0; i < m->fromCount; ++i)
        for (int j = 0; j < m->toCount; ++j)
            if (m->from[i] == m->to[j]) {
                // Gray counts light while a tint counts ink, so gray 0.2 becomes tint 0.8.
                out[j] = m->invert ? 1 - src[i] : src[i];
                break;
            }
}

// Closes the gaps left by dropped components and keeps the order of the rest: with flags 0, 1, 0
// the colour 0.2, 0.5, 0.9 becomes 0.2, 0.9. The input is copied first, so in and out may be one
// buffer.
void dropFlaggedComponents(const double* in, double* out, ASInt32 user) {
    const auto* d = static_cast<const DropFlags*>(PDFMapUser::get(user));
    if (!d)
        return;
    double src[32];
    std::copy(in, in + d->count, src);
    int k = 0;
    for (int i = 0; i < d->count; ++i)
        if (!d->flags[i])
            out[k++] = src[i];
}

// Component ranges of a space as 8-bit default Decode pairs.
void spaceRanges(PDFCSpace& space, double* ranges) {
    // The decode values are 16.16 fixed point, hence the division by 65536 below. The caller's
    // array must have room for two doubles per component, up to kMaxComponents.
    ASFixed decode[2 * PDFCSpace::kMaxComponents];
    space.getDefaultDecode(decode, 8);
    const int n = std::min(std::max(space.components(), 1), PDFCSpace::kMaxComponents);
    for (int i = 0; i < 2 * n; ++i)
        ranges[i] = decode[i] / 65536.0;
}

// A DeviceN space with a single colorant counts the same as a Separation here.
bool isOneColorant(PDFCSpace& s) {
    return s.IsSeparationOrDeviceN() && s.components() == 1;
}

} // namespace

// Needs no user data, which is why convertGrayTint can pass 0 for it.
void invertTint(const double* in, double* out, ASInt32) {
    out[0] = 1 - in[0];
}

// Ignores the input colour, so a function mapped through it becomes constant. The user value must
// stand for the target space, not the source, because both the value and the number of outputs
// come from it.
void blankColor(const double*, double* out, ASInt32 user) {
    auto* target = static_cast<PDFCSpace*>(PDFMapUser::get(user));
    if (!target)
        return;
    const double v = target->isGray() ? 1 : 0;
    std::fill(out, out + std::min(target->components(), PDFCSpace::kMaxComponents), v);
}

// The copy gets its own space object built from the given one, so the shading being copied is left
// alone. Functions and background are not handled here, as they depend on the kind of copy.
void PDFShade::copyCommon(PDFShade* fresh, PDFCSpace& space) {
    fresh->type_ = type_;
    fresh->antiAlias_ = antiAlias_;
    fresh->space_ = std::make_unique<PDFCSpace>(space);
    std::copy(bbox_, bbox_ + 4, fresh->bbox_);
}

// The dictionary must be in place before write runs, because write puts its entries into object_.
// Shadings of types 1 to 3 are plain dictionaries and may be indirect; from type 4 on a shading is
// a stream, whose dictionary has to be direct.
PDFShade* PDFShade::finishCopy(PDFShade* fresh) {
    CosDoc doc = CosObjGetDoc(object_);
    fresh->object_ = CosNewDict(doc, type_ < 4, 10);
    fresh->write(doc);
    return fresh;
}

// Takes ownership of freshIn and deletes it on failure, where the result is null. A null target
// keeps the current space and only runs the colours through proc. The caller has already filled in
// the geometry; on success it owns the returned shading.
PDFShade* PDFShade::copyConverted(PDFShade* freshIn, PDFCSpace* target, PDFMapProc proc,
                                  ASInt32 user, PDFFunc::Mapping mapping) {
    std::unique_ptr<PDFShade> fresh(freshIn);
    if (!space_)
        return nullptr;
    PDFCSpace& to = target ? *target : *space_;
    const int nTo = to.components();
    if (nTo < 1 || nTo > kMaxComponents)
        return nullptr;
    copyCommon(fresh.get(), to);
    if (!functions_.empty()) {
        double toRange[2 * kMaxComponents], fromRange[2 * kMaxComponents];
        spaceRanges(to, toRange);
        spaceRanges(*space_, fromRange);
        PDFFunc* mapped = nullptr;
        if (functions_.size() == 1) {
            if (functions_[0])
                mapped = functions_[0]->mapOutputs(nTo, proc, user, toRange, mapping);
        } else {
            // One function per component cannot be mapped alone, since proc needs the whole colour
            // at once. The parts are therefore joined into one sampled function first, and the
            // result is mapped approximately whatever mapping the caller asked for. A single null
            // part makes the copy fail.
            std::vector<PDFFunc*> parts;
            for (auto& f : functions_)
                parts.push_back(f.get());
            if (std::find(parts.begin(), parts.end(), nullptr) == parts.end()) {
                PDFFunc0 joined(parts.data(), static_cast<int>(parts.size()), fromRange);
                if (joined.isValid())
                    mapped =
                        joined.mapOutputs(nTo, proc, user, toRange, PDFFunc::Mapping::Approximate);
            }
        }
        if (!mapped)
            return nullptr;
        fresh->functions_.emplace_back(mapped);
    }
    if (hasBackground_) {
        // The buffer is kMaxComponents wide and zeroed, so a background shorter than the component
        // count reads as 0 and proc has room for a target with more components than the source.
        // The same buffer serves as input and output, so a proc must not write a result before it
        // has read what it needs.
        double bg[kMaxComponents] = {};
        for (int i = 0; i < components() && i < static_cast<int>(background_.size()); ++i)
            bg[i] = background_[i] / 65536.0;
        proc(bg, bg, user);
        fresh->hasBackground_ = true;
        for (int i = 0; i < nTo; ++i)
            fresh->background_.push_back(DoubleToFixed(bg[i]));
    }
    return finishCopy(fresh.release());
}

// Falls back to 0 both when the space is not a single colorant and when the colorant is not found,
// so a caller cannot tell these cases from a real match at index 0.
int PDFShade::getColorantIndex(PDFCSpace& space) {
    if (!space_ || !isOneColorant(space))
        return 0;
    const int k = space_->indexOfColorantOf(space);
    return k < 0 ? 0 : k;
}

// Takes ownership of freshIn, as copyConverted does, but picks one existing component instead of
// computing new colours.
PDFShade* PDFShade::copyForColorant(PDFShade* freshIn, PDFCSpace& space) {
    std::unique_ptr<PDFShade> fresh(freshIn);
    copyCommon(fresh.get(), space);
    const int k = getColorantIndex(space);
    if (!functions_.empty()) {
        PDFFunc* f = nullptr;
        // A single function yields the whole colour, so output k is cut out of it. With one
        // function per component, the function at k is already the wanted one and is cloned; an
        // index past the end or a null entry makes the copy fail.
        if (functions_.size() == 1) {
            if (functions_[0])
                f = functions_[0]->extractOutput(k);
        } else if (k < static_cast<int>(functions_.size()) && functions_[k]) {
            f = functions_[k]->clone();
        }
        if (!f)
            return nullptr;
        fresh->functions_.emplace_back(f);
    }
    if (hasBackground_) {
        fresh->hasBackground_ = true;
        fresh->background_.push_back(k < static_cast<int>(background_.size()) ? background_[k] : 0);
    }
    return finishCopy(fresh.release());
}

// Flags must hold at least one entry per component, up to kMaxComponents. The colorants are
// removed from a copy of the space, so this shading stays as it was even when the removal fails.
PDFShade* PDFShade::removeColorants(const ASInt16* flags) {
    if (!space_)
        return nullptr;
    PDFCSpace reduced(*space_);
    if (!reduced.removeColorants(CosObjGetDoc(object_), flags))
        return nullptr;
    DropFlags d;
    d.count = std::min(components(), kMaxComponents);
    std::copy(flags, flags + d.count, d.flags);
    // The slot holds a pointer to a local, so both have to live until convert has returned.
    PDFMapUser slot(&d);
    return convert(&reduced, dropFlaggedComponents, slot.value(), PDFFunc::Mapping::Approximate);
}

PDFShade* PDFShade::makeBlank(PDFCSpace& target) {
    PDFMapUser slot(&target);
    return convert(&target, blankColor, slot.value(), PDFFunc::Mapping::Approximate);
}

// Matches components by colorant name; the result is null if either space cannot name its
// colorants.
PDFShade* PDFShade::mapColorants(PDFCSpace& target) {
    if (!space_)
        return nullptr;
    NameMapping m;
    if (!space_->getColorants(m.from) || !target.getColorants(m.to))
        return nullptr;
    m.fromCount = std::min(components(), kMaxComponents);
    m.toCount = std::min(target.components(), kMaxComponents);
    // Only DeviceGray is inverted on the way to inks; other sources pass their values on
    // unchanged.
    m.invert = space_->kind() == PDFCSpace::kDeviceGray;
    m.all = m.fromCount == 1 && m.from[0] == ASAtomFromString("All");
    PDFMapUser slot(&m);
    return convert(&target, mapByColorantName, slot.value(), PDFFunc::Mapping::Approximate);
}

// Swaps the space without touching functions or background, which is why both spaces must have the
// same number of components.
bool PDFShade::setColorSpace(PDFCSpace& space) {
    if (!space_ || space_->components() != space.components())
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    space_->CopyFrom(space);
    // A space without a Cos object of its own is written as a plain name; otherwise its object is
    // copied into this shading's document.
    CosObj value = CosObjGetType(space.object()) != CosNull ? pdfCopyObject(doc, space.object())
                                                            : CosNewName(doc, false, space.name());
    pdfDictPut(object_, "ColorSpace", value);
    if (!space.isDevice())
        space_->setObject(value);
    return true;
}

// Switches in place between DeviceGray and a single colorant, inverting the colours so that they
// look alike: gray 1 and tint 0 both leave the paper bare. The result is valid_, not a sign that
// something changed; a pair of spaces that does not fit leaves the shading untouched.
bool PDFShade::convertGrayTint(PDFCSpace& target, GraySpaces sources) {
    const bool anyGray = sources == GraySpaces::Any;
    if (!valid_ || !space_)
        return valid_;
    const bool toGray = target.kind() == PDFCSpace::kDeviceGray && isOneColorant(*space_);
    // Gray spaces other than DeviceGray are accepted as a source only when the caller asks for any
    // gray.
    const bool fromGray = isOneColorant(target) && space_->isGray() &&
                          (anyGray || space_->kind() == PDFCSpace::kDeviceGray);
    if (!toGray && !fromGray)
        return valid_;
    CosDoc doc = CosObjGetDoc(object_);
    space_->CopyFrom(target);
    if (target.kind() == PDFCSpace::kDeviceGray)
        pdfDictPut(object_, "ColorSpace", CosNewName(doc, false, ASAtomFromString("DeviceGray")));
    else
        pdfDictPut(object_, "ColorSpace", pdfCopyObject(doc, target.object()));
    if (hasBackground_ && !background_.empty()) {
        // In 16.16 fixed point 65536 is 1.0, so 0.25, stored as 16384, becomes 49152, or 0.75. The
        // member and the array in the dictionary are changed together to stay in step.
        background_[0] = 65536 - background_[0];
        CosObj bg = pdfDictGet(object_, "Background");
        if (CosObjGetType(bg) == CosArray && CosArrayLength(bg) > 0)
            CosArrayPut(bg, 0, CosNewFixed(doc, false, background_[0]));
    }
    if (functions_.size() == 1 && functions_[0]) {
        static const double range[2] = {0, 1};
        PDFFunc* inverted =
            functions_[0]->mapOutputs(1, invertTint, 0, range, PDFFunc::Mapping::Approximate);
        if (inverted) {
            functions_[0].reset(inverted);
            CosObj f = inverted->object();
            // A dictionary may only refer to objects of its own document, so a function built
            // elsewhere is copied over first.
            if (CosObjGetDoc(f) != doc)
                f = pdfCopyObject(doc, f);
            pdfDictPut(object_, "Function", f);
        }
    }
    return valid_;
}

// Rebuilds those function members whose Cos object is no longer the one in the dictionary, and
// tells whether it rebuilt any. An array of another length than functions_ is left alone.
bool PDFShade::syncFunctions() {
    bool rebuilt = false;
    CosObj fn = pdfDictGet(object_, "Function");
    if (CosObjGetType(fn) == CosArray &&
        static_cast<size_t>(CosArrayLength(fn)) == functions_.size()) {
        for (size_t i = 0; i < functions_.size(); ++i) {
            CosObj e = CosArrayGet(fn, static_cast<ASTArraySize>(i));
            if (!functions_[i] || !CosObjEqual(functions_[i]->object(), e)) {
                functions_[i].reset(PDFFunc::create(e));
                rebuilt = true;
            }
        }
    } else if (CosObjGetType(fn) != CosArray && CosObjGetType(fn) != CosNull &&
               functions_.size() == 1) {
        if (!functions_[0] || !CosObjEqual(functions_[0]->object(), fn)) {
            functions_[0].reset(PDFFunc::create(fn));
            rebuilt = true;
        }
    }
    return rebuilt;
}

// Sampling is tried only when syncFunctions found nothing to rebuild; after a rebuild the members
// are just written back. False means that nothing was replaced or rebuilt.
bool PDFShade::simplifyFunctions() {
    if (!syncFunctions()) {
        if (!valid_)
            return false;
        bool replaced = false;
        if (type_ == 2 || type_ == 3)
            for (auto& f : functions_) {
                // Only valid functions with too many parts are sampled, and the old one is kept if
                // the sampled one turns out invalid.
                if (!f || !f->validFlag() || !f->hasTooManyParts())
                    continue;
                auto sampled = std::make_unique<PDFFunc0>(f.get(), nullptr);
                if (sampled->isValid()) {
                    f = std::move(sampled);
                    replaced = true;
                }
            }
        if (!replaced)
            return false;
    }
    if (functions_.size() == 1 && functions_[0]) {
        pdfDictPut(object_, "Function", functions_[0]->object());
    } else {
        CosObj fn = pdfDictGet(object_, "Function");
        if (CosObjGetType(fn) == CosArray)
            for (size_t i = 0; i < functions_.size() && i < static_cast<size_t>(CosArrayLength(fn));
                 ++i)
                if (functions_[i] && !CosObjEqual(CosArrayGet(fn, static_cast<ASTArraySize>(i)),
                                                  functions_[i]->object()))
                    CosArrayPut(fn, static_cast<ASTArraySize>(i), functions_[i]->object());
    }
    return true;
}

// Drops inner stops that lie on the straight line between their neighbours and returns the new
// count. Column 0 is the position, columns 1 to 32 the colour. Stops at 0, 0.5 and 1 with values
// 0, 0.5 and 1 shrink to two, since the middle one equals the interpolated 0.5. The first and last
// stops stay.
int PDFShade::reduceRamp(int n, PDFColorStop* table) {
    int j = 1;
    while (j < n - 1) {
        const double* a = table[j - 1];
        const double* b = table[j + 1];
        const double* r = table[j];
        const double span = b[0] - a[0];
        // Neighbours at the same position would divide by zero, so the left one serves as the
        // reference there.
        const double s = span != 0 ? (r[0] - a[0]) / span : 0;
        bool onLine = true;
        for (int k = 1; k <= 32 && onLine; ++k)
            onLine = std::fabs(r[k] - (a[k] + s * (b[k] - a[k]))) <= 0.01;
        if (onLine) {
            for (int i = j; i < n - 1; ++i)
                std::memcpy(table[i], table[i + 1], sizeof(PDFColorStop));
            // The index stays put after a removal, because the next stop has moved into this row
            // and must be tested against its new neighbours.
            --n;
        } else {
            ++j;
        }
    }
    return n;
}

// The table needs room for at least two rows. Without a single one-input function the ramp is
// flat: the average colour at positions 0 and 1.
int PDFShade::getColorRamp(PDFColorStop* table) {
    if (functions_.size() == 1 && functions_[0] && functions_[0]->inputs() == 1) {
        double d[2] = {0, 1};
        CosObj dom = pdfDictGet(object_, "Domain");
        if (CosObjGetType(dom) == CosArray && CosArrayLength(dom) == 2)
            pdfGetNumberArray(dom, d);
        const int n = functions_[0]->sampleStops(table, d[0], d[1], 0, 1);
        return n > 2 ? reduceRamp(n, table) : n;
    }
    double mean[kMaxComponents] = {};
    getAverageColor(mean);
    for (int row = 0; row < 2; ++row) {
        std::fill(table[row], table[row] + 33, 0.0);
        table[row][0] = row;
        std::copy(mean, mean + std::min(components(), kMaxComponents), table[row] + 1);
    }
    return 2;
}

// The new function is built before the old ones are cleared, so a failure leaves the shading as it
// was.
bool PDFShade::setColorRamp(int n, const PDFColorStop* table) {
    if (!space_)
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    PDFFunc* f = PDFFunc::createFromStops(doc, components(), n, table);
    if (!f)
        return false;
    functions_.clear();
    functions_.emplace_back(f);
    pdfDictPut(object_, "Function", f->object());
    // Without the entry, readers of the dictionary use the PDF default of 0 to 1.
    pdfDictRemove(object_, "Domain");
    return true;
}

// Leaves a null object in out unless the shading is indirect, its id has a non-null entry in dict,
// and it uses one of the names. The "All" colorant does not count as a use.
void PDFShade::copyForColorants(CosObj* out, const ASAtom* names, int count, CosObj dict) {
    *out = CosNewNull();
    if (!CosObjIsIndirect(object_))
        return;
    const ASAtom id = pdfObjIdAtom(object_);
    if (CosObjGetType(dict) != CosDict || CosObjGetType(CosDictGet(dict, id)) == CosNull)
        return;
    if (!usesColorants(names, count, PDFCSpace::AllColorant::Ignored))
        return;
    CosDoc doc = CosObjGetDoc(object_);
    *out = CosObjGetType(object_) == CosStream ? pdfCopyStream(doc, object_)
                                               : pdfCopyDict(doc, object_);
}
