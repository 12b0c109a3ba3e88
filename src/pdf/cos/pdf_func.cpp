/*
 * Evaluates PDF functions and derives new ones from them by composing, extracting an output or
 * mapping outputs. create chooses the class by FunctionType; the base constructor reads Domain and
 * Range, and PDFFunc2 then refines the output count and validity. The base methods sample through
 * the virtual evaluate, while PDFFunc2 mostly works directly on C0, C1 and its exponent.
 * Evaluation uses the member clipped_ as scratch space, so one object must not be evaluated by two
 * threads at once.
 */
#include "pdf/cos/pdf_func.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/pdf_func3.h"
#include "pdf/cos/pdf_func4.h"

namespace {

bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// A value of 0..1 as a byte; values beyond saturate.
ASUns8 unitToByte(double y) {
    // The added half makes the cast round to nearest: 0.5 gives 128, and 1.0 gives 255.5, which
    // saturates to 255. The tests come before the cast because converting a double outside the int
    // range is undefined.
    const double v = y * 255 + 0.5;
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<ASUns8>(static_cast<int>(v));
}

} // namespace

std::vector<double> PDFFunc::readNumbers(CosObj array) {
    std::vector<double> v(CosArrayLength(array));
    if (!v.empty())
        pdfGetNumberArray(array, v.data());
    return v;
}

// The steps shrink as m grows because a grid has (steps + 1)^m points: 51 for one input, 31 * 31 =
// 961 for two, 4^7 = 16384 for seven. Entry 0 of the table is never used.
int pdfFuncGridSteps(int m) {
    static const int steps[] = {2, 50, 30, 10, 7, 5, 4, 3};
    return m >= 1 && m <= 7 ? steps[m] : 2;
}

PDFFunc::PDFFunc() : object_(CosNewNull()) {}

PDFFunc::PDFFunc(CosObj obj) : object_(obj) {
    const CosType t = CosObjGetType(obj);
    CosObj domain = CosNewNull(), range = CosNewNull();
    if (t == CosDict || t == CosStream) {
        domain = CosDictGetKeyString(obj, "Domain");
        range = CosDictGetKeyString(obj, "Range");
    }
    if (CosObjGetType(domain) == CosArray) {
        domain_ = readNumbers(domain);
        // An odd last number is dropped: a Domain of five numbers gives two inputs and keeps four
        // numbers.
        m_ = static_cast<int>(domain_.size() / 2);
        domain_.resize(2 * m_);
        valid_ = true;
    } else {
        valid_ = false;
        m_ = 0;
    }
    if (CosObjGetType(range) == CosArray) {
        range_ = readNumbers(range);
        n_ = static_cast<int>(range_.size() / 2);
        range_.resize(2 * n_);
    }
    // Callers hold kMaxValues values; a longer Domain or Range makes an invalid function that
    // still never reads or writes more than that.
    if (m_ > kMaxValues || n_ > kMaxValues) {
        valid_ = false;
        m_ = std::min(m_, kMaxValues);
        n_ = std::min(n_, kMaxValues);
        domain_.resize(2 * m_);
        range_.resize(2 * n_);
    }
    // One slot exists even without inputs, so clipped_[0] can always be addressed.
    clipped_.assign(m_ > 0 ? m_ : 1, 0.0);
}

PDFFunc::~PDFFunc() = default;

// Sets neither valid_ nor object_; the builder does that. Without a range hasRange() is false and
// clipOutputs changes nothing.
void PDFFunc::setShape(int m, int n, const double* domain, const double* range) {
    m_ = m;
    n_ = n;
    domain_.assign(2 * m, 0.0);
    for (int i = 0; i < m; ++i) {
        domain_[2 * i] = domain ? domain[2 * i] : 0.0;
        domain_[2 * i + 1] = domain ? domain[2 * i + 1] : 1.0;
    }
    if (range)
        range_.assign(range, range + 2 * n);
    else
        range_.clear();
    clipped_.assign(m > 0 ? m : 1, 0.0);
}

double PDFFunc::domainMin(int i) const {
    return 2 * i + 1 < static_cast<int>(domain_.size()) ? domain_[2 * i] : 0.0;
}

double PDFFunc::domainMax(int i) const {
    return 2 * i + 1 < static_cast<int>(domain_.size()) ? domain_[2 * i + 1] : 1.0;
}

// An unknown integer type yields a plain PDFFunc, whose isValid() is false and whose evaluate
// fails. Callers therefore have to expect both null and an invalid object.
PDFFunc* PDFFunc::create(CosObj obj) {
    const CosType t = CosObjGetType(obj);
    if (t != CosDict && t != CosStream)
        return nullptr;
    CosObj type = CosDictGetKeyString(obj, "FunctionType");
    if (CosObjGetType(type) != CosInteger)
        return nullptr;
    switch (CosIntegerValue(type)) {
    case 0:
        return new PDFFunc0(obj);
    case 2:
        return new PDFFunc2(obj);
    case 3:
        return new PDFFunc3(obj);
    case 4:
        return new PDFFunc4(obj);
    default:
        return new PDFFunc(obj);
    }
}

PDFFunc* PDFFunc::createFromStops(CosDoc doc, int outputs, int stops, const PDFColorStop* table) {
    if (stops < 2 || outputs < 1 || outputs > kMaxValues)
        return nullptr;
    // Each row begins with its position, so + 1 points at the outputs. With two stops the
    // positions are not read and the domain is [0 1].
    if (stops == 2)
        return new PDFFunc2(doc, nullptr, nullptr, table[0] + 1, table[1] + 1, outputs, 1.0);
    return new PDFFunc3(doc, outputs, stops, table);
}

// Leaves the caller's array alone and writes to clipped_. It relies on domain_ holding 2 * m_
// numbers and clipped_ at least m_.
void PDFFunc::clipInputs(const double* inputs) {
    for (int i = 0; i < m_; ++i) {
        double x = inputs[i];
        if (x < domain_[2 * i])
            x = domain_[2 * i];
        if (x > domain_[2 * i + 1])
            x = domain_[2 * i + 1];
        clipped_[i] = x;
    }
}

void PDFFunc::clipOutputs(double* outputs) {
    // Range can have fewer pairs than there are outputs, since PDFFunc2 takes its count from C0.
    // With four outputs and three pairs the fourth stays unclipped.
    const int pairs = static_cast<int>(range_.size() / 2);
    const int n = n_ < pairs ? n_ : pairs;
    for (int j = 0; j < n; ++j) {
        if (outputs[j] < range_[2 * j])
            outputs[j] = range_[2 * j];
        if (outputs[j] > range_[2 * j + 1])
            outputs[j] = range_[2 * j + 1];
    }
}

// Reports failure but still leaves defined outputs: 0 moved into Range, so a Range of [0.2 1]
// gives 0.2.
bool PDFFunc::evaluate(const double*, double* outputs) {
    for (int j = 0; j < n_; ++j)
        outputs[j] = 0;
    clipOutputs(outputs);
    return false;
}

// Samples both functions in turn over a grid on this domain and stores the results as bytes in a
// new sampled function. Results outside 0..1 saturate, which is why the new Range is [0 1] for
// each output.
PDFFunc* PDFFunc::compose(PDFFunc* other) {
    if (!valid_ || !other || !other->isValid() || n_ != other->inputs() || m_ < 1 || m_ > 8)
        return nullptr;
    // Without an object there is no document to write the new function into.
    if (CosObjGetType(object_) == CosNull)
        return nullptr;
    const int g = pdfFuncGridSteps(m_);
    const int no = other->outputs();
    if (no < 1 || no > kMaxValues)
        return nullptr;
    long points = 1;
    for (int i = 0; i < m_; ++i)
        points *= g + 1;
    std::vector<ASUns8> samples(static_cast<size_t>(points) * no);
    std::vector<int> idx(m_, 0);
    double in[kMaxValues], mid[kMaxValues];
    for (long p = 0; p < points; ++p) {
        for (int i = 0; i < m_; ++i)
            in[i] = domainMin(i) + idx[i] * (domainMax(i) - domainMin(i)) / g;
        std::memset(mid, 0, sizeof mid);
        evaluate(in, mid);
        // mid is input and output at once, so an evaluate has to take over its inputs before it
        // writes, as PDFFunc2 does through clipped_.
        other->evaluate(mid, mid);
        for (int j = 0; j < no; ++j)
            samples[p * no + j] = unitToByte(mid[j]);
        // Counts like an odometer with input 0 fastest, the order in which sampled functions store
        // their data. With two inputs and g = 30, the point (30, 0) is followed by (0, 1).
        for (int i = 0; i < m_ && ++idx[i] > g; ++i)
            idx[i] = 0;
    }
    std::vector<double> range(2 * no);
    for (int j = 0; j < no; ++j) {
        range[2 * j] = 0;
        range[2 * j + 1] = 1;
    }
    std::vector<ASInt16> size(m_, static_cast<ASInt16>(g + 1));
    return new PDFFunc0(CosObjGetDoc(object_), domain_.data(), range.data(), m_, no, nullptr,
                        nullptr, size.data(), 1, samples.data(), points);
}

// Parses the same Cos object again, so nothing is written to the document and both functions refer
// to one dictionary.
PDFFunc* PDFFunc::clone() {
    return new PDFFunc(object_);
}

// A sampled approximation that lives only for this call does the extraction; its result is a
// separate object.
PDFFunc* PDFFunc::extractOutput(int index) {
    if (!valid_)
        return nullptr;
    PDFFunc0 approx(this, hasRange() ? range_.data() : nullptr);
    return approx.isValid() ? approx.extractOutput(index) : nullptr;
}

// The mapping argument has no effect here, because the temporary sampled function is always mapped
// as Approximate.
PDFFunc* PDFFunc::mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                             Mapping) {
    if (!valid_)
        return nullptr;
    PDFFunc0 approx(this, hasRange() ? range_.data() : nullptr);
    return approx.isValid()
               ? approx.mapOutputs(newCount, proc, user, newRange, Mapping::Approximate)
               : nullptr;
}

// The sizes are compared before the loops so that the indexes stay inside both vectors. Equal
// function types are what lets PDFFunc2::isEqual cast its argument.
bool PDFFunc::baseEqual(PDFFunc* other) {
    if (!other || getFunctionType() != other->getFunctionType() || valid_ != other->valid_ ||
        m_ != other->m_ || n_ != other->n_ || hasDomain() != other->hasDomain() ||
        hasRange() != other->hasRange() || domain_.size() != other->domain_.size() ||
        range_.size() != other->range_.size())
        return false;
    for (size_t i = 0; i < domain_.size(); ++i)
        if (!near(domain_[i], other->domain_[i], 0.001))
            return false;
    for (size_t i = 0; i < range_.size(); ++i)
        if (!near(range_[i], other->range_[i], 0.001))
            return false;
    return true;
}

bool PDFFunc::isEqual(PDFFunc* other) {
    return baseEqual(other);
}

bool PDFFunc::isLinear(double* first, double* last) {
    if (!valid_ || m_ != 1 || n_ != 1)
        return false;
    const double x0 = hasDomain() ? domain_[0] : 0, x1 = hasDomain() ? domain_[1] : 1;
    // One hundredth of the Range width, so a Range of [0 100] tolerates a deviation of 1.
    const double tol = hasRange() ? (range_[1] - range_[0]) / 100 : 0.01;
    const double step = (x1 - x0) / 10;
    double y0[kMaxValues], y1[kMaxValues], y[kMaxValues];
    double in = x0;
    if (!evaluate(&in, y0))
        return false;
    in = x1;
    if (!evaluate(&in, y1))
        return false;
    // Both end values are handed out before the inner points are tested, so they are set even when
    // the answer turns out false.
    if (first)
        *first = y0[0];
    if (last)
        *last = y1[0];
    // Compares nine inner points with the straight line between the ends. For y = x^2 on [0 1] the
    // first point already fails: 0.01 against 0.1. A bend lying wholly between two points goes
    // unseen.
    for (int i = 1; i <= 9; ++i) {
        in = x0 + i * step;
        if (!evaluate(&in, y))
            return false;
        if (!near(y[0], y0[0] + i * (y1[0] - y0[0]) / 10, tol))
            return false;
    }
    return true;
}

// Compares ten further points with the value at the start of the domain. This form does not fill
// in the parameter; PDFFunc2 does.
bool PDFFunc::isConstant(double*) {
    if (!valid_ || m_ != 1 || n_ != 1)
        return false;
    const double x0 = hasDomain() ? domain_[0] : 0, x1 = hasDomain() ? domain_[1] : 1;
    const double tol = hasRange() ? (range_[1] - range_[0]) / 100 : 0.01;
    const double step = (x1 - x0) / 10;
    double y0[kMaxValues], y[kMaxValues];
    double in = x0;
    if (!evaluate(&in, y0))
        return false;
    for (int i = 1; i <= 10; ++i) {
        in = x0 + i * step;
        if (!evaluate(&in, y) || !near(y[0], y0[0], tol))
            return false;
    }
    return true;
}

bool PDFFunc::makeTable256(ASUns8 table[256]) {
    if (!valid_ || m_ != 1 || n_ != 1)
        return false;
    double x = 0;
    bool ok = true;
    for (int i = 0; i < 256; ++i) {
        double y[kMaxValues];
        double in = x;
        ok = evaluate(&in, y);
        table[i] = unitToByte(y[0]);
        // On failure the entry just computed is stored and the later ones keep what the caller had
        // in them.
        if (!ok)
            break;
        // This is 1/255, so the 256 entries cover inputs 0 to 1 with both ends included.
        x += 0.00392156862745098;
    }
    return ok;
}

int PDFFunc::getStopCount() {
    return 26;
}

// The table needs room for getStopCount() rows, so ask for that first. Inputs run over x0..x1 and
// written positions over t0..t1 independently: with 26 stops, x 0..1 and t 0.5..1, row 5 has input
// 0.2 and position 0.6.
int PDFFunc::sampleStops(PDFColorStop* table, double x0, double x1, double t0, double t1) {
    const int count = getStopCount();
    // Keeps the divisor at 1 or more when there is a single stop.
    const int span = count > 1 ? count - 1 : 1;
    for (int i = 0; i < count; ++i) {
        table[i][0] = t0 + i * (t1 - t0) / span;
        double x = x0 + i * (x1 - x0) / span;
        double out[kMaxValues] = {};
        evaluate(&x, out);
        // Columns beyond the function's outputs are not written.
        std::memcpy(table[i] + 1, out, sizeof(double) * (std::min(n_, kMaxValues)));
    }
    return count;
}

// Domain, Range and numberForm_ must be set before this call, since the arrays are written from
// the members.
void PDFFunc::writeCommon(CosDoc doc, CosObj dict, int type) {
    CosDictPutKeyString(dict, "FunctionType", CosNewInteger(doc, false, type));
    CosDictPutKeyString(
        dict, "Domain",
        pdfNewNumberArray(doc, 2 * m_, domain_.data(), CosStorage::Direct, numberForm_));
    if (hasRange())
        CosDictPutKeyString(dict, "Range",
                            pdfNewNumberArray(doc, static_cast<int>(range_.size()), range_.data(),
                                              CosStorage::Direct, numberForm_));
}

// ---- PDFFunc2 -------------------------------------------------------------------------------

PDFFunc2::PDFFunc2(CosObj obj) : PDFFunc(obj) {
    // The length of C0 sets the number of outputs, replacing the count taken from Range. The
    // defaults are C0 [0] and C1 [1], so a function with three values in C0 and no C1 is invalid.
    valid_ = valid_ && m_ == 1;
    if (valid_) {
        CosObj c0 = CosDictGetKeyString(obj, "C0");
        if (CosObjGetType(c0) == CosArray) {
            c0_ = readNumbers(c0);
            n_ = static_cast<int>(c0_.size());
        } else {
            c0_ = {0.0};
            n_ = 1;
        }
    }
    if (valid_) {
        CosObj c1 = CosDictGetKeyString(obj, "C1");
        if (CosObjGetType(c1) == CosArray) {
            c1_ = readNumbers(c1);
            valid_ = static_cast<int>(c1_.size()) == n_;
        } else {
            valid_ = n_ == 1;
            if (valid_)
                c1_ = {1.0};
        }
    }
    // An oversized function is already invalid, but n_ is still cut because the base evaluate
    // writes n_ zeros into the caller's array.
    if (n_ > kMaxValues) {
        valid_ = false;
        n_ = kMaxValues;
    }
    valid_ = valid_ && n_ >= 1;
    // A real N arrives as 16.16 fixed point, so 147456 is 2.25. A missing N leaves the exponent at
    // 1, which makes the function linear.
    CosObj e = CosDictGetKeyString(obj, "N");
    if (CosObjGetType(e) == CosInteger)
        exponent_ = CosIntegerValue(e);
    else if (CosObjGetType(e) == CosReal)
        exponent_ = pdfFixedValue(e) / 65536.0;
}

// c0 and c1 must each point at n values, which are copied. The members are filled first because
// writeCommon and the arrays below take their numbers from them.
PDFFunc2::PDFFunc2(CosDoc doc, const double* domain, const double* range, const double* c0,
                   const double* c1, int n, double exponent, CosStorage storage, NumberForm form) {
    setShape(1, n, domain, range);
    valid_ = true;
    numberForm_ = form;
    c0_.assign(c0, c0 + n);
    c1_.assign(c1, c1 + n);
    exponent_ = exponent;
    CosObj dict = CosNewDict(doc, storage == CosStorage::Indirect, 6);
    writeCommon(doc, dict, 2);
    CosDictPutKeyString(dict, "C0",
                        pdfNewNumberArray(doc, n, c0_.data(), CosStorage::Direct, form));
    CosDictPutKeyString(dict, "C1",
                        pdfNewNumberArray(doc, n, c1_.data(), CosStorage::Direct, form));
    if (form == NumberForm::AsGiven) {
        CosDictPutKeyString(dict, "N", pdfNewNumber(doc, exponent, form));
        object_ = dict;
        return;
    }
    // A 16.16 number has a signed 16-bit whole part, so larger exponents are held at 32767.0 or
    // -32767.0. The half is added away from zero to round to nearest: 1.8 gives 117964.8 and is
    // written as 117965. exponent_ keeps the value given.
    ASFixed f;
    if (exponent > 32767)
        f = 0x7FFF0000;
    else if (exponent < -32767)
        f = static_cast<ASFixed>(0x80010000u);
    else
        f = static_cast<ASFixed>(exponent >= 0 ? exponent * 65536 + 0.5 : exponent * 65536 - 0.5);
    CosDictPutKeyString(dict, "N", CosNewFixed(doc, false, f));
    object_ = dict;
}

bool PDFFunc2::evaluate(const double* inputs, double* outputs) {
    if (!valid_) {
        // Without C0 and C1 there is nothing to interpolate.
        return PDFFunc::evaluate(inputs, outputs);
    }
    // The input is copied to clipped_ before any output is written, so inputs and outputs may be
    // the same array.
    clipInputs(inputs);
    const double x = clipped_[0];
    // An exponent within 0.001 of 1 skips pow. With C0 0, C1 1 and N 2, an input of 0.5 gives
    // 0.25.
    const double t = linear() ? x : std::pow(x, exponent_);
    for (int j = 0; j < n_; ++j)
        outputs[j] = c0_[j] + t * (c1_[j] - c0_[j]);
    clipOutputs(outputs);
    return true;
}

// Sends only C0 and C1 through other and keeps this domain and exponent. The result equals
// other(this(x)) throughout where other is linear between those two values.
PDFFunc* PDFFunc2::compose(PDFFunc* other) {
    if (!valid_ || !other || !other->isValid() || n_ != other->inputs())
        return nullptr;
    const int no = other->outputs();
    if (no < 1 || no > kMaxValues)
        return nullptr;
    double a[kMaxValues] = {}, b[kMaxValues] = {};
    if (!other->evaluate(c0_.data(), a) || !other->evaluate(c1_.data(), b))
        return nullptr;
    return new PDFFunc2(CosObjGetDoc(object_), domain_.data(),
                        other->hasRange() ? other->range().data() : nullptr, a, b, no, exponent_);
}

PDFFunc* PDFFunc2::clone() {
    return new PDFFunc2(object_);
}

PDFFunc* PDFFunc2::extractOutput(int index) {
    if (!valid_ || index < 0 || index >= n_)
        return nullptr;
    // The Range pair goes along only when it exists for this output; index 3 needs eight numbers.
    const double* range =
        static_cast<int>(range_.size()) >= 2 * index + 2 ? range_.data() + 2 * index : nullptr;
    return new PDFFunc2(CosObjGetDoc(object_), domain_.data(), range, &c0_[index], &c1_[index], 1,
                        exponent_);
}

PDFFunc* PDFFunc2::mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                              Mapping mapping) {
    if (!valid_ || newCount < 1 || newCount > kMaxValues)
        return nullptr;
    // Exact goes through the sampled form first; if that yields null, the end values are mapped as
    // for Approximate.
    if (mapping == Mapping::Exact) {
        if (PDFFunc* sampled = PDFFunc::mapOutputs(newCount, proc, user, newRange, Mapping::Exact))
            return sampled;
    }
    // The callback works in place and may write more values than it reads, for example one input
    // to four outputs, so it gets zero-filled buffers of full size instead of c0_ and c1_.
    double a[kMaxValues] = {}, b[kMaxValues] = {};
    std::memcpy(a, c0_.data(), sizeof(double) * n_);
    std::memcpy(b, c1_.data(), sizeof(double) * n_);
    proc(a, a, user);
    proc(b, b, user);
    return new PDFFunc2(CosObjGetDoc(object_), domain_.data(), newRange, a, b, newCount, exponent_);
}

bool PDFFunc2::isEqual(PDFFunc* other) {
    if (!baseEqual(other))
        return false;
    // The cast relies on baseEqual having found the same function type.
    auto* o = static_cast<PDFFunc2*>(other);
    if (!near(exponent_, o->exponent_, 0.001) || c0_.size() != o->c0_.size() ||
        c1_.size() != o->c1_.size())
        return false;
    for (size_t i = 0; i < c0_.size(); ++i)
        if (!near(c0_[i], o->c0_[i], 0.001))
            return false;
    for (size_t i = 0; i < c1_.size(); ++i)
        if (!near(c1_[i], o->c1_[i], 0.001))
            return false;
    return true;
}

// first and last receive C0 and C1, the unclipped values at x = 0 and x = 1, even when the answer
// is false.
bool PDFFunc2::isLinear(double* first, double* last) {
    if (first)
        *first = c0_.empty() ? 0 : c0_[0];
    if (last)
        *last = c1_.empty() ? 0 : c1_[0];
    return valid_ && m_ == 1 && n_ == 1 && linear();
}

bool PDFFunc2::isConstant(double* value) {
    if (value)
        *value = c1_.empty() ? 0 : c1_[0];
    // valid_ and n_ are tested first so that c0_[0] and c1_[0] exist. The exponent does not
    // matter, since equal ends leave nothing to interpolate.
    return valid_ && m_ == 1 && n_ == 1 && near(c0_[0], c1_[0], 0.01);
}

int PDFFunc2::getStopCount() {
    // Two stops describe a straight line fully; other exponents are sampled in 25 equal intervals.
    return linear() ? 2 : 26;
}
