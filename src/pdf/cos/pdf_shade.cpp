/*
 * Reads the keys shared by all shading types from a Cos dictionary or stream into fields, answers
 * questions from those fields and writes them back. create picks the class by ShadingType, and the
 * constructor runs read, whose result becomes valid_. Colour questions such as isWhite and
 * isBlackOnly go through the virtual getAverageColor, and coversRect through hasExactExtent and
 * getDeviceBBox, so a subclass changes those answers by overriding the lower step. The fields are
 * a snapshot: after the object is changed from outside, setObject or read must run again.
 */
#include "pdf/cos/pdf_shade.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_shade_function.h"
#include "pdf/cos/pdf_shade_mesh.h"

namespace {

// Turns a number into 16.16 fixed, where 0.5 becomes 32768. Integers outside the range saturate
// before the multiplication, which would otherwise overflow: 40000 gives 0x7FFFFFFF. Reals stop at
// 32767 either way. Anything that is no number gives 0, so the components after it keep their
// index.
ASFixed backgroundFixed(CosObj v) {
    if (CosObjGetType(v) == CosInteger) {
        const ASInt32 i = CosIntegerValue(v);
        if (i < -32767)
            return static_cast<ASFixed>(0x80000000u);
        if (i > 32767)
            return 0x7FFFFFFF;
        return i * 65536;
    }
    if (CosObjGetType(v) == CosReal) {
        const double d = CosDoubleValue(v);
        if (d >= 32767)
            return 32767 * 65536;
        if (d <= -32767)
            return -32767 * 65536;
        return ASFloatToFixed(d);
    }
    return 0;
}

} // namespace

// Scaling leaves b and c at zero, a quarter turn leaves a and d there. The tolerance absorbs
// rounding, since a computed cosine of 90 degrees is rarely exactly 0.
bool isMatrixAxisParallel(const double* m) {
    auto tiny = [](double v) { return v > -1e-5 && v < 1e-5; };
    return (tiny(m[0]) && tiny(m[3])) || (tiny(m[1]) && tiny(m[2]));
}

PDFShade* PDFShade::create(ASAtom name, CosObj obj) {
    const CosType t = CosObjGetType(obj);
    if (t != CosDict && t != CosStream)
        return nullptr;
    CosObj st = pdfDictGet(obj, "ShadingType");
    if (CosObjGetType(st) != CosInteger)
        return nullptr;
    switch (CosIntegerValue(st)) {
    case 1:
        return new PDFShade1(name, obj);
    case 2:
        return new PDFShade2(name, obj);
    case 3:
        return new PDFShade3(name, obj);
    case 4:
    case 5:
    case 6:
    case 7:
        return new PDFShade47(name, obj);
    default: {
        auto* s = new PDFShade(name, obj);
        // read does not check the type's range and may have succeeded, so the flag is cleared here
        // explicitly.
        s->valid_ = false;
        return s;
    }
    }
}

PDFShade::PDFShade() = default;

// read is not virtual and fills just the common fields; a subclass has to read its own keys after
// this constructor.
PDFShade::PDFShade(ASAtom name, CosObj obj) : PDFResObj(name, obj) {
    valid_ = read();
}

PDFShade::~PDFShade() = default;

// Leaves valid_ alone: the caller of read sets it from the result.
void PDFShade::clearFields() {
    space_.reset();
    background_.clear();
    hasBackground_ = false;
    std::fill(bbox_, bbox_ + 4, 0.0);
    antiAlias_ = false;
    functions_.clear();
    type_ = -1;
}

bool PDFShade::read() {
    clearFields();
    const CosType t = CosObjGetType(object_);
    if (t != CosDict && t != CosStream)
        return false;
    CosObj st = pdfDictGet(object_, "ShadingType");
    if (CosObjGetType(st) != CosInteger)
        return false;
    type_ = CosIntegerValue(st);
    CosObj cs = pdfDictGet(object_, "ColorSpace");
    if (CosObjGetType(cs) == CosNull)
        return false;
    // A space given by name is kept as a name with a null object. write tests for that null to
    // decide whether to put the name or a copy of the object.
    if (CosObjGetType(cs) == CosName)
        space_ = std::make_unique<PDFCSpace>(CosNameValue(cs), CosNewNull());
    else
        space_ = std::make_unique<PDFCSpace>(ASAtomNull, cs);
    CosObj bg = pdfDictGet(object_, "Background");
    if (CosObjGetType(bg) == CosArray) {
        // Kept apart from the values, so an empty array still counts as a background; write then
        // fills it up with zeros.
        hasBackground_ = true;
        const ASTArraySize n = std::min<ASTArraySize>(CosArrayLength(bg), kMaxComponents);
        for (ASTArraySize i = 0; i < n; ++i)
            background_.push_back(backgroundFixed(CosArrayGet(bg, i)));
    }
    CosObj box = pdfDictGet(object_, "BBox");
    // An array of another length is ignored, and the box stays all zeros, which hasBBox takes as
    // no box.
    if (CosObjGetType(box) == CosArray && CosArrayLength(box) == 4)
        pdfGetNumberArray(box, bbox_);
    CosObj aa = pdfDictGet(object_, "AntiAlias");
    if (CosObjGetType(aa) == CosBoolean)
        antiAlias_ = CosBooleanValue(aa);
    CosObj fn = pdfDictGet(object_, "Function");
    // A missing Function leaves this true, so a shading without functions can be valid.
    bool complete = true;
    if (CosObjGetType(fn) == CosArray) {
        const ASTArraySize n = std::min<ASTArraySize>(CosArrayLength(fn), kMaxComponents);
        for (ASTArraySize i = 0; i < n; ++i) {
            // A null result is stored too, so function i stays at index i of the array; write puts
            // a null back in that place.
            functions_.emplace_back(PDFFunc::create(CosArrayGet(fn, i)));
            complete = complete && functions_.back();
        }
        complete = complete && CosArrayLength(fn) <= kMaxComponents;
    } else if (CosObjGetType(fn) != CosNull) {
        functions_.emplace_back(PDFFunc::create(fn));
        complete = functions_.back() != nullptr;
    }
    // Each function takes what the shading gives it: two coordinates for a function-based
    // shading, one parameter for the others. One that asks for more would read past them.
    const int inputs = type_ == 1 ? 2 : 1;
    for (const auto& f : functions_)
        complete = complete && (!f || f->inputs() == inputs);
    // A function that could not be built leaves no usable colour at its index.
    return complete;
}

void PDFShade::setObject(CosObj obj) {
    object_ = obj;
    valid_ = read();
}

// Puts the fields into object_, with the new values made in doc. Optional keys are written when
// set but not removed when unset, so an old entry stays; setBBox is the call that removes a box.
void PDFShade::write(CosDoc doc) {
    CosObj d = object_;
    pdfDictPut(d, "ShadingType", CosNewInteger(doc, false, type_));
    if (space_) {
        if (CosObjGetType(space_->object()) != CosNull)
            pdfDictPut(d, "ColorSpace", pdfCopyObject(doc, space_->object()));
        else
            pdfDictPut(d, "ColorSpace", CosNewName(doc, false, space_->name()));
    }
    if (hasBackground_) {
        // The array gets one entry per component of the colour space: three stored values in a
        // four-component space are followed by a 0, and surplus ones are dropped.
        const int n = components();
        CosObj a = CosNewArray(doc, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(a, i,
                        CosNewFixed(doc, false,
                                    i < static_cast<int>(background_.size()) ? background_[i] : 0));
        pdfDictPut(d, "Background", a);
    }
    if (hasBBox())
        pdfDictPut(d, "BBox", pdfNewNumberArray(doc, 4, bbox_, CosStorage::Direct));
    if (antiAlias_)
        pdfDictPut(d, "AntiAlias", CosNewBoolean(doc, false, true));
    // One function is written bare, several as an array. If the single function is null, the
    // Function entry is left untouched.
    if (functions_.size() == 1 && functions_[0]) {
        pdfDictPut(d, "Function", pdfCopyObject(doc, functions_[0]->object()));
    } else if (functions_.size() > 1) {
        CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(functions_.size()));
        for (size_t i = 0; i < functions_.size(); ++i)
            CosArrayPut(a, static_cast<ASTArraySize>(i),
                        functions_[i] ? pdfCopyObject(doc, functions_[i]->object()) : CosNewNull());
        pdfDictPut(d, "Function", a);
    }
}

// Joins the outputs of the functions into one colour, in order. With no functions, color is just
// clamped to the space, so the caller's values pass through.
void PDFShade::evalColor(const double* in, double* color) {
    // The shading gives its functions two coordinates (function-based) or one parameter: a
    // function of other inputs, in a file that says so, is left unevaluated like a broken one.
    const int given = type_ == 1 ? 2 : 1;
    int c = 0;
    double out[kMaxComponents];
    for (auto& f : functions_) {
        if (!f)
            continue;
        const int n = f->outputs();
        if (f->validFlag() && f->inputs() == given && f->evaluate(in, out)) {
            for (int i = 0; i < n && c + i < kMaxComponents; ++i)
                color[c + i] = out[i];
        } else {
            // A function that cannot be evaluated still takes up its places. With three one-output
            // functions and the second failing, color[1] is 0 and the third still lands in
            // color[2].
            for (int i = 0; i < n && c + i < kMaxComponents; ++i)
                color[c + i] = 0;
        }
        c += n;
    }
    if (space_)
        space_->clampValues(color);
}

// The first colour must come as Started, because callers such as colorVariation pass arrays that
// are not initialised. Component 0.4 starts the range at 0.4 to 0.4, and a following 0.7 widens it
// to 0.4 to 0.7.
void PDFShade::widenTintRange(const double* color, double* lowest, double* highest,
                              TintRange range) const {
    const bool first = range == TintRange::Started;
    const int n = std::min(components(), kMaxComponents);
    for (int i = 0; i < n; ++i) {
        lowest[i] = first ? color[i] : std::min(lowest[i], color[i]);
        highest[i] = first ? color[i] : std::max(highest[i], color[i]);
    }
}

// The widest component decides. In RGB, a red from 0.2 to 0.9 and a constant green and blue give
// 0.7. In Lab, an a that spreads over 51 within a Range of -128 to 127 gives 51 / 255 = 0.2.
double PDFShade::colorVariation() {
    double lowest[kMaxComponents], highest[kMaxComponents];
    const int n = std::min(components(), kMaxComponents);
    if (n <= 0 || !space_ || !getTintRange(lowest, highest))
        return 0;
    double widths[kMaxComponents];
    std::fill(widths, widths + n, 1.0);
    if (space_->isLab() && n == 3) {
        double range[4];
        space_->getRange(range);
        widths[0] = 100;
        widths[1] = range[1] - range[0];
        widths[2] = range[3] - range[2];
    }
    double most = 0;
    // A Range without width would divide by zero, so such a component is left out.
    for (int i = 0; i < n; ++i)
        if (widths[i] > 0)
            most = std::max(most, (highest[i] - lowest[i]) / widths[i]);
    return std::clamp(most, 0.0, 1.0);
}

// Asks the first function alone; read has already marked the shading invalid if a function
// disagrees with the count its type needs.
int PDFShade::getInputCount() {
    return !functions_.empty() && functions_[0] ? functions_[0]->inputs() : 0;
}

int PDFShade::getOutputCount() {
    int n = 0;
    for (auto& f : functions_)
        if (f)
            n += f->outputs();
    return n;
}

void PDFShade::getTypeName(char* text, size_t size) {
    static const char* const kNames[] = {"1 - Function-Based",
                                         "2 - Axial",
                                         "3 - Radial",
                                         "4 - Free-Form Gouraud Triangle Meshes",
                                         "5 - Lattice-Form Gouraud Triangle Meshes",
                                         "6 - Coons Patch Meshes",
                                         "7 - Tensor Product Patch Meshes"};
    if (!text || size == 0)
        return;
    // Types start at 1 and the table at 0. A shading whose type could not be read has -1 and takes
    // the other branch.
    if (type_ >= 1 && type_ <= 7)
        std::snprintf(text, size, "%s", kNames[type_ - 1]);
    else
        std::snprintf(text, size, "%d - Illegal Shading Type", type_);
}

// Gives zeros, for subclasses to replace. At least one value is written even without a colour
// space, so color must have room for one.
void PDFShade::getAverageColor(double* color) {
    std::fill(color, color + std::max(components(), 1), 0.0);
}

// The four corner values are not set here although the result is true, so a caller should give
// them values beforehand.
bool PDFShade::getAreaColor(double* color, double&, double&, double&, double&) {
    getAverageColor(color);
    return true;
}

bool PDFShade::commonEqual(PDFShade* other) {
    if (!other || type_ != other->type_ || antiAlias_ != other->antiAlias_ ||
        valid_ != other->valid_ || functions_.size() != other->functions_.size() ||
        hasBackground_ != other->hasBackground_)
        return false;
    // Compares presence, not pointers: both have a space or neither has. The next test may then
    // use the other space without a check.
    if (!space_ != !other->space_)
        return false;
    if (space_ && !space_->isEquivalent(*other->space_))
        return false;
    if (hasBackground_) {
        // Values not stored read as 0, as in write, so a background of one 0 equals one of three
        // zeros.
        auto at = [](const std::vector<ASFixed>& v, int i) {
            return i < static_cast<int>(v.size()) ? v[i] : 0;
        };
        for (int i = 0; i < components(); ++i)
            if (at(background_, i) != at(other->background_, i))
                return false;
    }
    for (int i = 0; i < 4; ++i)
        if (bbox_[i] != other->bbox_[i])
            return false;
    for (size_t i = 0; i < functions_.size(); ++i) {
        PDFFunc* a = functions_[i].get();
        PDFFunc* b = other->functions_[i].get();
        // Two functions that could not be built count as equal; one against a working function
        // does not.
        if (!a || !b) {
            if (a != b)
                return false;
            continue;
        }
        if (!a->isEqual(b))
            return false;
    }
    return true;
}

bool PDFShade::isEqual(PDFShade* other) {
    return commonEqual(other);
}

// Judges the average, so a faint tint in a small part can still pass. Ink spaces are white near 0
// and RGB or gray near 1: a CMYK average of 0.002 in each ink passes, an RGB one needs 0.997 or
// more. Other spaces, Lab among them, answer false.
bool PDFShade::isWhite() {
    if (!space_)
        return false;
    const int n = components();
    double c[kMaxComponents];
    getAverageColor(c);
    if (space_->isCMYK() || space_->IsSeparationOrDeviceN()) {
        for (int i = 0; i < n; ++i)
            if (c[i] > 0.003)
                return false;
        return true;
    }
    if (space_->isRGB() || space_->isGray()) {
        for (int i = 0; i < n; ++i)
            if (c[i] < 0.997)
                return false;
        return true;
    }
    return false;
}

// Tests cyan, magenta and yellow of the average but not black, so 0 0 0 0 passes just like 0 0 0
// 0.6. Without anyCMYK, the space must be DeviceCMYK itself.
bool PDFShade::isBlackOnly(bool anyCMYK) {
    if (!space_ || !space_->isCMYK())
        return false;
    if (!anyCMYK && space_->kind() != PDFCSpace::kDeviceCMYK)
        return false;
    double c[kMaxComponents];
    getAverageColor(c);
    return c[0] < 0.003 && c[1] < 0.003 && c[2] < 0.003;
}

bool PDFShade::isConvertible() {
    return valid_ && space_ && !space_->isLab();
}

// True when there are no functions at all; use hasSingleValidFunction where one has to exist.
bool PDFShade::hasValidFunctions() {
    for (auto& f : functions_)
        if (!f || !f->isValid())
            return false;
    return true;
}

bool PDFShade::hasSingleValidFunction() {
    return (type_ == 2 || type_ == 3) && space_ && functions_.size() == 1 && functions_[0] &&
           functions_[0]->isValid();
}

// Sets the number of rows a getColorRamp table needs. Without a single valid one-input function
// the answer is 2.
int PDFShade::getRampSize() {
    if (functions_.size() == 1 && functions_[0] && functions_[0]->inputs() == 1 &&
        functions_[0]->isValid())
        return functions_[0]->getStopCount();
    return 2;
}

bool PDFShade::usesColorants(const ASAtom* names, int count, PDFCSpace::AllColorant all) {
    return space_ && space_->usesAnyInk(names, count, all, CosNewNull());
}

// Reads the fields anew from the same Cos object, which both then share. Changes to the fields
// that were not written are therefore not carried over. The copy is marked invalid, as create does
// for a plain shading.
PDFShade* PDFShade::clone() {
    auto* s = new PDFShade(name_, object_);
    s->valid_ = false;
    return s;
}

// All zeros stands for no box, so a BBox of 0 0 0 0 in the document counts as absent.
bool PDFShade::hasBBox() const {
    return bbox_[0] != 0 || bbox_[1] != 0 || bbox_[2] != 0 || bbox_[3] != 0;
}

// Changes the dictionary at once, so no write is needed afterwards. Null or four zeros remove the
// key.
void PDFShade::setBBox(const double* box) {
    if (box)
        std::copy(box, box + 4, bbox_);
    else
        std::fill(bbox_, bbox_ + 4, 0.0);
    if (hasBBox())
        pdfDictPut(object_, "BBox",
                   pdfNewNumberArray(CosObjGetDoc(object_), 4, bbox_, CosStorage::Direct));
    else
        pdfDictRemove(object_, "BBox");
}

// Intersects with the clip, y growing upwards: top takes the smaller value, bottom the larger. A
// box from 0 to 10 against a clip from 20 to 30 gives left 20 and right 10, hence false. Boxes
// that merely touch give zero width and still true.
bool PDFShade::finishBox(ASFixedRect* box, const ASFixedRect& clip, const double r[4]) {
    int32_t f[4];
    DoubleRectToFixedRect(f, r);
    box->left = std::max(f[0], clip.left);
    box->top = std::min(f[1], clip.top);
    box->right = std::min(f[2], clip.right);
    box->bottom = std::max(f[3], clip.bottom);
    return !(box->right < box->left || box->top < box->bottom);
}

bool PDFShade::getDeviceBBox(ASFixedRect* box, const ASFixedRect& clip, const double* matrix) {
    // Without a box the shading is limited by the clip alone, so the clip is the answer.
    if (!hasBBox()) {
        *box = clip;
        return !(box->right < box->left || box->top < box->bottom);
    }
    // Works on a copy because TransformBBox changes its argument in place, and bbox_ must stay in
    // shading space.
    double r[4] = {bbox_[0], bbox_[1], bbox_[2], bbox_[3]};
    if (matrix)
        TransformBBox(r, matrix);
    return finishBox(box, clip, r);
}

// The cautious default: coversRect answers false until a subclass can vouch for its extent.
bool PDFShade::hasExactExtent(const ASFixedRect&, const double*) {
    return false;
}

bool PDFShade::coversRect(const ASFixedRect& rect, const ASFixedRect& clip, const double* matrix) {
    if (!hasExactExtent(clip, matrix))
        return false;
    ASFixedRect box;
    // A shading that paints nothing inside the clip hides nothing.
    if (!getDeviceBBox(&box, clip, matrix))
        return false;
    // The box is already cut to the clip, so a rect reaching outside the clip is not covered: with
    // the clip ending at 100, a rect ending at 120 fails.
    return box.left <= rect.left && box.right >= rect.right && box.bottom <= rect.bottom &&
           box.top >= rect.top;
}
