/*
 * Keeps the graphics state of PDF content: a matrix with line, colour, text and ExtGState
 * parameters, saved and restored on a stack whose slot 0 is the current state and whose slots 1 to
 * depth are the saves. A line state can also stand for what a content buffer already holds, so
 * that write() puts out the differences and then takes over the new values. The unset masks mark
 * parameters whose value is not known. Colour values stay inside their object while they fit and
 * move to a heap block when they do not.
 */
#include "pdf/content/pdf_gstate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/obj_trfm.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_names.h"

namespace {

// 1.0 in 16.16 fixed point, so the default miter limit of 10 is held as 655360.
constexpr ASFixed kFixedOne = 0x10000;

} // namespace

// ---- PDFLineState ----

void PDFLineState::reset() {
    width = 1;
    dashPhase = 0;
    std::memset(dash, 0, sizeof dash);
    flatness = kFixedOne;
    miterLimit = 10 * kFixedOne;
    dashCount = 0;
    cap = join = 0;
    unsetMask = 0;
}

// Takes the ExtGState form, an array of the dash array and the phase, as in [[3 2] 0]. Any other
// shape leaves the present dash untouched, since both type checks come before the first
// assignment.
void PDFLineState::setDashFromArray(CosObj dashEntry) {
    if (CosObjGetType(dashEntry) != CosArray || CosArrayLength(dashEntry) != 2)
        return;
    CosObj entries = CosArrayGet(dashEntry, 0);
    if (CosObjGetType(entries) != CosArray)
        return;
    dashPhase = pdfRealValue(CosArrayGet(dashEntry, 1));
    const int n = CosArrayLength(entries);
    // A longer array keeps its first 20 values: the dash array has no more room.
    dashCount = static_cast<ASInt16>(n < kMaxDash ? n : kMaxDash);
    for (int i = 0; i < dashCount; ++i)
        dash[i] = pdfRealValue(CosArrayGet(entries, i));
}

// The count is brought into 0 to kMaxDash before the loop, so entries needs to hold only that many
// values. Entries past the new count keep their old contents, which isIdentical() sees and
// hasDash() does not.
void PDFLineState::setDash(double phase, int count, const double* entries) {
    dashPhase = phase;
    dashCount = static_cast<ASInt16>(count < 0 ? 0 : (count > kMaxDash ? kMaxDash : count));
    for (int i = 0; i < dashCount; ++i)
        dash[i] = entries[i];
}

bool PDFLineState::hasDash(double phase, int count, const double* entries) const {
    // The count must be compared before the loop: a count equal to dashCount keeps the index
    // inside dash.
    if (phase != dashPhase || count != dashCount)
        return false;
    for (int i = 0; i < count; ++i)
        if (dash[i] != entries[i])
            return false;
    return true;
}

// Compares the stored bytes of the doubles, the whole dash array included. Two states with the
// same visible dash differ here if old entries remain past dashCount, and 0.0 differs from -0.0;
// isEqual() treats both pairs as the same.
bool PDFLineState::isIdentical(const PDFLineState& o) const {
    return std::memcmp(&width, &o.width, sizeof width) == 0 &&
           std::memcmp(&dashPhase, &o.dashPhase, sizeof dashPhase) == 0 &&
           std::memcmp(dash, o.dash, sizeof dash) == 0 && flatness == o.flatness &&
           miterLimit == o.miterLimit && dashCount == o.dashCount && cap == o.cap &&
           join == o.join && unsetMask == o.unsetMask;
}

bool PDFLineState::isEqual(const PDFLineState& o) const {
    return flatness == o.flatness && width == o.width && miterLimit == o.miterLimit &&
           cap == o.cap && join == o.join && unsetMask == o.unsetMask &&
           hasDash(o.dashPhase, o.dashCount, o.dash);
}

// The unset mask is not looked at, so a state marked unset still counts as default when its values
// are the default ones.
bool PDFLineState::isDefault() const {
    return flatness == kFixedOne && dashPhase == 0 && dashCount == 0 && cap == 0 && join == 0 &&
           width == 1 && miterLimit == 10 * kFixedOne;
}

// Brings negative lengths to 0 and a cap or join outside 0 to 2 to 0, and tells whether anything
// changed. Miter limit and flatness are left as they are.
bool PDFLineState::repair() {
    bool changed = false;
    auto zeroIfNegative = [&](double& v) {
        if (v < 0) {
            v = 0;
            changed = true;
        }
    };
    zeroIfNegative(width);
    zeroIfNegative(dashPhase);
    for (int i = 0; i < dashCount; ++i)
        zeroIfNegative(dash[i]);
    if (cap < 0 || cap > 2) {
        cap = 0;
        changed = true;
    }
    if (join < 0 || join > 2) {
        join = 0;
        changed = true;
    }
    return changed;
}

// This object is what the buffer is known to hold, l is what is wanted. A parameter is written if
// l has it set and it either differs or is unset here; it is then stored and its unset bit
// cleared, so a second call with the same l writes nothing. A null l only asks for the room.
bool PDFLineState::write(PDFContentBuf& buf, const PDFLineState* l) {
    if (!buf.ensureRoom(500))
        return false;
    if (!l)
        return true;
    // Once a write fails, ok keeps the later ones from being tried, and the caller learns of it by
    // the false returned at the end.
    bool ok = true;
    char text[32];
    if (!(l->unsetMask & kUnsetWidth) && (l->width != width || (unsetMask & kUnsetWidth))) {
        ok = ok && buf.putDouble(l->width, 5) && buf.Write(" w\n");
        width = l->width;
        unsetMask &= ~kUnsetWidth;
    }
    if (!(l->unsetMask & kUnsetMiter) &&
        (l->miterLimit != miterLimit || (unsetMask & kUnsetMiter))) {
        ok = ok && buf.putFixed(l->miterLimit, 3) && buf.Write(" M\n");
        miterLimit = l->miterLimit;
        unsetMask &= ~kUnsetMiter;
    }
    if (!(l->unsetMask & kUnsetCap) && (l->cap != cap || (unsetMask & kUnsetCap))) {
        std::snprintf(text, sizeof text, "%d J\n", l->cap);
        ok = ok && buf.Write(text);
        cap = l->cap;
        unsetMask &= ~kUnsetCap;
    }
    if (!(l->unsetMask & kUnsetJoin) && (l->join != join || (unsetMask & kUnsetJoin))) {
        std::snprintf(text, sizeof text, "%d j\n", l->join);
        ok = ok && buf.Write(text);
        join = l->join;
        unsetMask &= ~kUnsetJoin;
    }
    if (!(l->unsetMask & kUnsetDash) &&
        (!hasDash(l->dashPhase, l->dashCount, l->dash) || (unsetMask & kUnsetDash))) {
        // No entries means a solid line, written with phase 0 whatever phase l has. setDash()
        // below still stores l's own phase: with an empty dash and phase 5, the next comparison
        // finds 5 on both sides and does not write the dash again.
        if (l->dashCount > 0)
            ok = ok && buf.Write("[") && buf.putDoubles(l->dash, l->dashCount, 4) &&
                 buf.Write("]") && buf.putDouble(l->dashPhase, 4) && buf.Write(" d\n");
        else
            ok = ok && buf.Write("[]0 d\n");
        setDash(l->dashPhase, l->dashCount, l->dash);
        unsetMask &= ~kUnsetDash;
    }
    if (!(l->unsetMask & kUnsetFlatness) &&
        (l->flatness != flatness || (unsetMask & kUnsetFlatness))) {
        ok = ok && buf.putFixed(l->flatness, 2) && buf.Write(" i\n");
        flatness = l->flatness;
        unsetMask &= ~kUnsetFlatness;
    }
    return ok;
}

// ---- PDFColorValues ----

void PDFColorValues::setBlock(ASFixed* values) {
    // The pointer lies over the first slots and the marker in the last one, so the pointer must
    // fit in kSlots - 1 slots or the marker would overwrite part of it.
    static_assert(sizeof values <= sizeof(ASFixed) * (kSlots - 1));
    std::memcpy(slots_, &values, sizeof values);
    slots_[kSlots - 1] = kInBlock;
}

// Copies o into an object that holds no block of its own: the slots are overwritten without
// freeing anything, so a caller that may hold one has to deal with it first, as the copy
// assignment does.
void PDFColorValues::take(const PDFColorValues& o) {
    const ASFixed* from = o.block();
    if (!from) {
        std::memcpy(slots_, o.slots_, sizeof slots_);
        return;
    }
    // Trailing zeros need no room, as values past the slots read as 0. A block with only its first
    // two values non-zero gives used = 2 and is copied back into the slots.
    int used = kMax;
    while (used > 0 && from[used - 1] == 0)
        --used;
    // A fourth value that happens to equal the marker would make the slots look like a pointer, so
    // such values go to a block even though their number fits.
    if (used < kSlots || (used == kSlots && from[kSlots - 1] != kInBlock)) {
        std::memset(slots_, 0, sizeof slots_);
        std::memcpy(slots_, from, sizeof(ASFixed) * static_cast<size_t>(used));
        return;
    }
    auto* b = new ASFixed[kMax];
    std::memcpy(b, from, sizeof(ASFixed) * kMax);
    setBlock(b);
}

// The block changes hands by its pointer, and the source is zeroed so that the two objects do not
// both own it.
PDFColorValues::PDFColorValues(PDFColorValues&& o) noexcept {
    std::memcpy(slots_, o.slots_, sizeof slots_);
    std::memset(o.slots_, 0, sizeof o.slots_);
}

PDFColorValues& PDFColorValues::operator=(const PDFColorValues& o) {
    if (this == &o)
        return *this;
    // A block already held stays: a working state written again and again keeps its room.
    if (ASFixed* b = block()) {
        o.copyTo(b, kMax);
        return *this;
    }
    take(o);
    return *this;
}

PDFColorValues& PDFColorValues::operator=(PDFColorValues&& o) noexcept {
    if (this != &o) {
        // Our own block has to go before the slots holding its pointer are overwritten. With the
        // values in the slots this deletes null, which does nothing.
        delete[] block();
        std::memcpy(slots_, o.slots_, sizeof slots_);
        std::memset(o.slots_, 0, sizeof o.slots_);
    }
    return *this;
}

// Gives a writable array of kMax values, moving the slots into a zeroed block on first use. The
// values must be copied out before setBlock() puts the pointer over them. The pointer belongs to
// this object and must not be deleted by the caller.
ASFixed* PDFColorValues::edit() {
    if (ASFixed* b = block())
        return b;
    auto* b = new ASFixed[kMax]();
    std::memcpy(b, slots_, sizeof slots_);
    setBlock(b);
    return b;
}

std::array<ASFixed, PDFColorValues::kMax> PDFColorValues::values() const {
    std::array<ASFixed, kMax> out;
    copyTo(out.data(), kMax);
    return out;
}

// The count is clamped to 0 to kMax, and out must have room for that many. Places past the slots
// are filled with 0, so the result does not depend on where the values are kept.
void PDFColorValues::copyTo(ASFixed* out, int count) const {
    count = std::clamp(count, 0, kMax);
    if (const ASFixed* b = block()) {
        std::memcpy(out, b, sizeof(ASFixed) * static_cast<size_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = i < kSlots ? slots_[i] : 0;
}

// Replaces all the values: those past count become 0, unlike setFirst(), which keeps them. A block
// already held is reused even for a single value.
void PDFColorValues::assign(const ASFixed* v, int count) {
    count = std::clamp(count, 0, kMax);
    if (ASFixed* b = block()) {
        std::memcpy(b, v, sizeof(ASFixed) * static_cast<size_t>(count));
        std::memset(b + count, 0, sizeof(ASFixed) * static_cast<size_t>(kMax - count));
        return;
    }
    if (count < kSlots || (count == kSlots && v[kSlots - 1] != kInBlock)) {
        std::memset(slots_, 0, sizeof slots_);
        std::memcpy(slots_, v, sizeof(ASFixed) * static_cast<size_t>(count));
        return;
    }
    // Here count is at least kSlots, so every old slot value edit() carries over is overwritten,
    // and the rest of the new block is already 0.
    ASFixed* b = edit();
    std::memcpy(b, v, sizeof(ASFixed) * static_cast<size_t>(count));
}

void PDFColorValues::setFirst(const ASFixed* v, int count) {
    count = std::clamp(count, 0, kMax);
    // With count below kSlots the last slot is not touched, and with count equal to it the new
    // value is checked, so the marker cannot appear by accident.
    if (!block() && (count < kSlots || (count == kSlots && v[kSlots - 1] != kInBlock))) {
        std::memcpy(slots_, v, sizeof(ASFixed) * static_cast<size_t>(count));
        return;
    }
    std::memcpy(edit(), v, sizeof(ASFixed) * static_cast<size_t>(count));
}

void PDFColorValues::clear() {
    if (ASFixed* b = block())
        std::memset(b, 0, sizeof(ASFixed) * kMax);
    else
        std::memset(slots_, 0, sizeof slots_);
}

bool PDFColorValues::operator==(const PDFColorValues& o) const {
    return sameFirst(o, kMax);
}

bool PDFColorValues::sameFirst(const PDFColorValues& o, int count) const {
    count = std::clamp(count, 0, kMax);
    const ASFixed* a = block();
    const ASFixed* b = o.block();
    if (a && b)
        return std::memcmp(a, b, sizeof(ASFixed) * static_cast<size_t>(count)) == 0;
    // Past the slots both sides are 0, so comparing at most kSlots values settles any larger count
    // too.
    if (!a && !b)
        return std::memcmp(slots_, o.slots_, sizeof(ASFixed) * std::min<size_t>(count, kSlots)) ==
               0;
    // One side in its block, the other in the object: values past the object's four are 0.
    const ASFixed* wide = a ? a : b;
    const ASFixed* narrow = a ? o.slots_ : slots_;
    for (int i = 0; i < count; ++i)
        if (wide[i] != (i < kSlots ? narrow[i] : 0))
            return false;
    return true;
}

// ---- PDFColorState ----

namespace {

// Turns an Indexed colour into the colour its table entry stands for in the base space. Any other
// space is left alone and counts as success. On failure space and values are unchanged, since
// everything is looked up into locals first.
bool resolveOne(CosDoc doc, CosObj resources, PDFCSpace& space, ASFixed* values, int& counter) {
    if (space.kind() != PDFCSpace::kIndexed)
        return true;
    PDFCSpace base;
    const double v = values[0] / 65536.0;
    // The fixed-point value is rounded to the nearest entry and a negative one becomes 0: 0x28000
    // is 2.5 and gives index 3.
    const int index = static_cast<int>(std::lround(std::max(0.0, v)));
    ASFixed entry[PDFCSpace::kMaxComponents];
    if (!space.getAlternate(base) || base.kind() == PDFCSpace::kUnset ||
        base.components() > PDFCSpace::kMaxComponents || !space.getIndexedColor(index, entry))
        return false;
    for (int i = 0; i < base.components(); ++i)
        values[i] = entry[i];
    // A base space that is not a device space has to be named in the resources. A key already
    // there for the same object is reused; otherwise a copy goes in under a new key, and base is
    // read again so that it carries that key and object.
    if (!base.isDevice() && CosObjGetType(resources) == CosDict) {
        CosObj dict =
            pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ColorSpace"), {.sizeHint = 2});
        if (CosObjGetType(dict) == CosDict) {
            CosObj found;
            ASAtom key = pdfDictKeyOfValue(dict, base.object(), &found);
            if (key == ASAtomNull) {
                found = pdfCopyObject(doc, base.object());
                key = pdfUniqueKey(dict, "csi", counter);
                CosDictPut(dict, key, found);
            }
            base.read(key, found);
        }
    }
    space.CopyFrom(base);
    return true;
}

} // namespace

bool PDFColorState::resolveIndexed(CosDoc doc, CosObj resources) {
    // One counter serves both colours, so the search for a free key goes on from the fill to the
    // stroke. If the stroke fails, the fill stays resolved; if the fill fails, the stroke is not
    // tried.
    int counter = 1;
    return resolveOne(doc, resources, fillSpace, fill, counter) &&
           resolveOne(doc, resources, strokeSpace, stroke, counter);
}

void PDFColorState::reset() {
    fillSpace.setDeviceSpace(PDFCSpace::kDeviceGray);
    strokeSpace.setDeviceSpace(PDFCSpace::kDeviceGray);
    fill.clear();
    stroke.clear();
    fillPattern = strokePattern = ASAtomNull;
    // The atom is looked up once, on the first reset, and kept for later ones.
    static const ASAtom relative = ASAtomFromString("RelativeColorimetric");
    intent = relative;
    intentNumber = 1;
    unsetMask = 0;
}

void PDFColorState::copy(const PDFColorState& o) {
    copyFill(o);
    copyStroke(o);
    intent = o.intent;
    intentNumber = o.intentNumber;
    unsetMask = o.unsetMask;
}

void PDFColorState::copyFill(const PDFColorState& o) {
    fillSpace.CopyFrom(o.fillSpace);
    fill = o.fill;
    fillPattern = o.fillPattern;
}

void PDFColorState::copyStroke(const PDFColorState& o) {
    strokeSpace.CopyFrom(o.strokeSpace);
    stroke = o.stroke;
    strokePattern = o.strokePattern;
}

// Name and number describe the same intent and have to change together.
void PDFColorState::setIntent(ASAtom a) {
    intent = a;
    intentNumber = pdfIntentFromAtom(a);
}

namespace {

bool sameSpace(const PDFCSpace& a, const PDFCSpace& b) {
    if (a.kind() != b.kind() || a.components() != b.components())
        return false;
    // Device spaces are settled by kind and number of components; for the others the resource name
    // and the object must agree as well.
    if (a.isDevice())
        return true;
    return a.name() == b.name() && CosObjEqual(a.object(), b.object());
}

bool sameValues(const PDFColorValues& a, const PDFColorValues& b, int n) {
    return a.sameFirst(b, n);
}

} // namespace

// Only the values the space uses are compared, so leftovers past its components do not make two
// fills differ.
bool PDFColorState::isEqualFill(const PDFColorState& o) const {
    return sameSpace(fillSpace, o.fillSpace) && fillPattern == o.fillPattern &&
           sameValues(fill, o.fill, fillSpace.components());
}

bool PDFColorState::isEqualStroke(const PDFColorState& o) const {
    return sameSpace(strokeSpace, o.strokeSpace) && strokePattern == o.strokePattern &&
           sameValues(stroke, o.stroke, strokeSpace.components());
}

namespace {

// Stricter than sameSpace(): the name counts for device spaces too, and the objects must have the
// same id.
bool identicalSpace(const PDFCSpace& a, const PDFCSpace& b) {
    return a.kind() == b.kind() && a.components() == b.components() && a.name() == b.name() &&
           a.object().id == b.object().id;
}

} // namespace

bool PDFColorState::isIdentical(const PDFColorState& o) const {
    return identicalSpace(fillSpace, o.fillSpace) && identicalSpace(strokeSpace, o.strokeSpace) &&
           fill == o.fill && stroke == o.stroke && fillPattern == o.fillPattern &&
           strokePattern == o.strokePattern && intent == o.intent &&
           intentNumber == o.intentNumber && unsetMask == o.unsetMask;
}

bool PDFColorState::isEqual(const PDFColorState& o) const {
    return isEqualFill(o) && isEqualStroke(o) && intent == o.intent && unsetMask == o.unsetMask;
}

// ---- PDFGState ----

void PDFGState::reset() {
    std::memcpy(matrix, kIdentityMatrix, sizeof matrix);
    line.reset();
    color.reset();
    text.reset();
    ext.reset();
}

void PDFGState::copy(const PDFGState& o) {
    std::memcpy(matrix, o.matrix, sizeof matrix);
    line = o.line;
    color.copy(o.color);
    text = o.text;
    ext = o.ext;
}

// Puts m in front of the current matrix, so m applies to coordinates first: under a scale of 2, a
// shift by 10 ends up as 20 in matrix[4]. The products go to r first because c is the matrix
// itself and its old values are needed throughout.
void PDFGState::concat(const double m[6]) {
    const double* c = matrix;
    const double r[6] = {m[0] * c[0] + m[1] * c[2],        m[0] * c[1] + m[1] * c[3],
                         m[2] * c[0] + m[3] * c[2],        m[2] * c[1] + m[3] * c[3],
                         m[4] * c[0] + m[5] * c[2] + c[4], m[4] * c[1] + m[5] * c[3] + c[5]};
    std::memcpy(matrix, r, sizeof matrix);
}

// Carries the ExtGState entries that have a counterpart in the line and colour state over to it.
// An entry of another type than expected leaves the parameter alone. Cap and join are not checked
// for range here; PDFLineState::repair() does that.
void PDFGState::takeExtGStateValues() {
    CosObj v = ext.object(PDFGSExtParams::kLW);
    if (CosObjGetType(v) == CosInteger || CosObjGetType(v) == CosReal)
        line.width = pdfRealValue(v);
    v = ext.object(PDFGSExtParams::kLC);
    if (CosObjGetType(v) == CosInteger)
        line.cap = static_cast<ASInt16>(CosIntegerValue(v));
    v = ext.object(PDFGSExtParams::kLJ);
    if (CosObjGetType(v) == CosInteger)
        line.join = static_cast<ASInt16>(CosIntegerValue(v));
    v = ext.object(PDFGSExtParams::kML);
    if (CosObjGetType(v) == CosInteger || CosObjGetType(v) == CosReal)
        line.miterLimit = pdfFixedValue(v);
    v = ext.object(PDFGSExtParams::kFL);
    if (CosObjGetType(v) == CosInteger || CosObjGetType(v) == CosReal)
        line.flatness = pdfFixedValue(v);
    v = ext.object(PDFGSExtParams::kD);
    if (CosObjGetType(v) != CosNull)
        line.setDashFromArray(v);
    v = ext.object(PDFGSExtParams::kRI);
    if (CosObjGetType(v) == CosName)
        color.setIntent(CosNameValue(v));
}

// For a line state this works both ways in write(): on the state already written it makes the next
// set parameter go out even if equal, on the wanted state it keeps all of them back. The matrix
// has no such mark.
void PDFGState::markUnset() {
    line.unsetMask = PDFLineState::kUnsetAll;
    color.unsetMask = PDFColorState::kUnsetAll;
    text.unsetMask = PDFTextState::kUnsetAll;
    ext.markUnset();
}

// ---- PDFGStateStack ----

PDFGStateStack::PDFGStateStack(int capacity, int limitDepth)
    : limit(limitDepth), capacity_(capacity > 10 ? capacity : 10),
      states_(new PDFGState[capacity_]) {}

bool PDFGStateStack::push() {
    // A limit of 0 or less means none. With a limit of 2 the third push is refused and nothing
    // changes.
    if (limit > 0 && depth >= limit)
        return false;
    // The slot after depth must exist before it is filled: with capacity 10 and depth 9 the last
    // index is in use, so the stack grows to 20 first. From 1000 on it grows by half.
    if (depth + 1 >= capacity_)
        grow(capacity_ < 1000 ? 10 : capacity_ / 2);
    ++depth;
    states_[depth].copy(states_[0]);
    return true;
}

void PDFGStateStack::pop() {
    if (depth <= 0)
        return;
    // The current state is overwritten by the last save. Without a save pop() does nothing, so an
    // unmatched restore keeps the current state.
    states_[0].copy(states_[depth]);
    --depth;
}

void PDFGStateStack::grow(int n) {
    std::unique_ptr<PDFGState[]> bigger(new PDFGState[capacity_ + n]);
    // Slot 0 is copied along with the saves. The old array is freed afterwards, so pointers and
    // references to any state, the current one included, do not outlive a push that grows.
    for (int i = 0; i <= depth && i < capacity_; ++i)
        bigger[i].copy(states_[i]);
    states_ = std::move(bigger);
    capacity_ += n;
}

bool PDFColorState::isFillSameAsStroke() const {
    // The spaces are judged by PDFCSpace::isEqual() here, not by sameSpace(), and only the
    // components in use are compared after that.
    PDFCSpace f(fillSpace), s(strokeSpace);
    if (!f.isEqual(s) || fillPattern != strokePattern)
        return false;
    const int n = std::min(fillSpace.components(), kMaxComponents);
    for (int i = 0; i < n; ++i)
        if (fill[i] != stroke[i])
            return false;
    return true;
}
