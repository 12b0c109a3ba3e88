/*
 * Reads, builds, evaluates and transforms sampled functions: tables of output values on a regular
 * grid of input points. A table is parsed from a stream object, copied from ready samples and
 * written out as a stream, or filled by evaluating other functions on a grid. In each case the
 * shape (sizes, Encode, Decode, Range) is set first, then the samples, then the strides that
 * interpolation indexes with. Evaluation clips and encodes the inputs, blends neighbouring samples
 * into 0..1, then decodes and clips the outputs. Composing, extracting and mapping outputs leave
 * the source table alone and return a new one.
 */
#include "pdf/cos/pdf_func0.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"

namespace {

// Maps lo..hi onto 0..255, rounding to the nearest byte: 0.5 on 0..1 gives 0.5 * 255 + 0.5 = 128.
// An empty span (hi equal to lo) would divide by zero, so it gives 0.5, which truncates to byte 0.
ASUns8 toByte(double y, double lo, double hi) {
    const double v = hi != lo ? (y - lo) / (hi - lo) * 255 + 0.5 : 0.5;
    // Bytes are formed only inside the range; values beyond it saturate.
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<ASUns8>(static_cast<int>(v));
}

// The byte of a 16-bit sample: the nearest of 256 steps.
ASUns8 byteOfWide(uint64_t v) {
    // 65535 is 255 * 257, so one byte step is 257 wide values, and adding 128 rounds to the
    // nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
    return static_cast<ASUns8>((v + 128) / 257);
}

} // namespace

PDFFunc0::PDFFunc0(CosObj obj) : PDFFunc(obj) {
    // Both counts are capped at kMaxValues because evaluation works in fixed arrays of that
    // length. A Range is required, since it also serves as the default Decode.
    valid_ = valid_ && n_ > 0 && n_ <= kMaxValues && hasRange() && m_ >= 1 && m_ <= kMaxValues;
    if (!valid_)
        return;
    CosObj size = CosDictGetKeyString(obj, "Size");
    // Size needs exactly one entry per input; a bare integer is refused even for a function of one
    // input.
    if (CosObjGetType(size) != CosArray || CosArrayLength(size) != m_) {
        valid_ = false;
        return;
    }
    size_.assign(m_, 0);
    for (int i = 0; i < m_; ++i) {
        CosObj e = CosArrayGet(size, i);
        // An entry that is not an integer is read as 0, so the check below rejects it.
        const ASInt32 v = CosObjGetType(e) == CosInteger ? CosIntegerValue(e) : 0;
        // Sizes outside 1..32767 cannot describe a readable table.
        if (v < 1 || v > 32767) {
            valid_ = false;
            return;
        }
        size_[i] = static_cast<ASInt16>(v);
    }
    CosObj enc = CosDictGetKeyString(obj, "Encode");
    // An Encode of the wrong type or length does not invalidate the function; the default is used
    // instead. For a Size of 5 that is [0 4], the first and last sample index.
    if (CosObjGetType(enc) == CosArray && CosArrayLength(enc) == 2 * m_) {
        encode_ = readNumbers(enc);
    } else {
        encode_.assign(2 * m_, 0.0);
        for (int i = 0; i < m_; ++i)
            encode_[2 * i + 1] = size_[i] - 1;
    }
    // A Decode of the wrong type or length is likewise replaced, here by the Range.
    CosObj dec = CosDictGetKeyString(obj, "Decode");
    if (CosObjGetType(dec) == CosArray && CosArrayLength(dec) == 2 * n_)
        decode_ = readNumbers(dec);
    else
        decode_ = range_;
    // BitsPerSample has no default, so its absence is an error. Order may be absent and then stays
    // 1; interpolation treats any value other than 3 as linear.
    CosObj bps = CosDictGetKeyString(obj, "BitsPerSample");
    if (CosObjGetType(bps) != CosInteger) {
        valid_ = false;
        return;
    }
    bits_ = CosIntegerValue(bps);
    CosObj ord = CosDictGetKeyString(obj, "Order");
    if (CosObjGetType(ord) == CosInteger)
        order_ = CosIntegerValue(ord);
    // Strides are products of the sizes, so they are built only once the whole table has been
    // accepted.
    valid_ = readSamples();
    if (valid_)
        makeStrides();
}

// Unpacks the stream into samples_, and into wide_ for deep tables. A false result makes the whole
// function invalid, so partly filled vectors are not evaluated.
bool PDFFunc0::readSamples() {
    switch (bits_) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    // Sizes come from the file: the table is checked against a bound before it is sized, and
    // then read only as far as the stream really goes.
    long double points = 1;
    // The product is taken in floating point because many sizes of up to 32767 would overflow an
    // integer before the bound could be tested.
    for (ASInt16 s : size_)
        points *= s;
    const long double values = points * n_;
    // The bound counts output values, each of which takes one byte in samples_ whatever its depth
    // in the stream. Passing it also keeps the two integer conversions below in range.
    if (values > kMaxTableBytes)
        return false;
    points_ = static_cast<long>(points);
    const size_t count = static_cast<size_t>(values);
    // Samples are packed with no padding between them, and only the total is rounded up to whole
    // bytes: 3 values of 12 bits take 36 bits, so 5 bytes.
    const size_t bytes = (count * bits_ + 7) / 8;
    if (CosObjGetType(object_) != CosStream)
        return false;
    std::vector<char> raw;
    // A stream that is too short is refused here; the unpacking loop indexes raw without further
    // checks and relies on having exactly this many bytes.
    if (!pdfReadStreamData(object_, raw, bytes) || raw.size() != bytes)
        return false;
    samples_.resize(count);
    // Bytes lose up to half a step of 1/255 of the Decode span, which wide spans (Lab, tables
    // decoded beyond their Range) turn into visible steps: deeper tables keep 16 bits for
    // evaluation, within the same memory bound.
    if (bits_ > 8 && count * sizeof(ASUns16) <= static_cast<size_t>(kMaxTableBytes))
        wide_.resize(count);
    const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
    size_t bit = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t v = 0;
        // Depths of whole bytes stay byte-aligned and are read high byte first.
        if (bits_ % 8 == 0 && bit % 8 == 0) {
            for (int k = 0; k < bits_ / 8; ++k)
                v = (v << 8) | in[bit / 8 + k];
        } else {
            // Other depths are read bit by bit, highest bit first. The second 12-bit sample starts
            // at bit 12, which is bit 3 of byte 1, and runs on through byte 2.
            for (int k = 0; k < bits_; ++k) {
                const size_t b = bit + k;
                v = (v << 1) | ((in[b / 8] >> (7 - b % 8)) & 1u);
            }
        }
        bit += bits_;
        ASUns8 byte = 0;
        // Each depth is brought to 0..255 so that its largest value becomes 255: 3 * 85 for 2
        // bits, 15 * 17 for 4 bits, 4095 >> 4 for 12 bits. The divisors 65793 and 16843009 are the
        // largest 24-bit and 32-bit values divided by 255.
        switch (bits_) {
        case 1:
            byte = v ? 255 : 0;
            break;
        case 2:
            byte = static_cast<ASUns8>(v * 85);
            break;
        case 4:
            byte = static_cast<ASUns8>(v * 17);
            break;
        case 8:
            byte = static_cast<ASUns8>(v);
            break;
        case 12:
            byte = static_cast<ASUns8>(v >> 4);
            break;
        case 16:
            byte = byteOfWide(v);
            break;
        case 24:
            byte = static_cast<ASUns8>((v + 32896) / 65793);
            break;
        default:
            byte = static_cast<ASUns8>(v / 16843009u);
            break;
        }
        samples_[i] = byte;
        if (!wide_.empty()) {
            // The nearest of 65536 steps (v x 65535 stays below 2^48).
            const uint64_t top = (uint64_t(1) << bits_) - 1;
            // Adding top / 2 rounds to the nearest. For 12 bits top is 4095, so 2048 becomes (2048
            // * 65535 + 2047) / 4095 = 32776, and 4095 becomes 65535.
            wide_[i] = static_cast<ASUns16>(bits_ == 16 ? v : (v * 65535 + top / 2) / top);
        }
    }
    return true;
}

// The outputs of one point lie side by side and the first input varies fastest. With 3 outputs and
// sizes 4 and 5 the strides are 3 and 12. Strides already present are kept, so n_ and size_ must
// be final before the first call.
void PDFFunc0::makeStrides() {
    if (!strides_.empty())
        return;
    strides_.resize(m_);
    long s = n_;
    for (int i = 0; i < m_; ++i) {
        strides_[i] = s;
        s *= size_[i];
    }
}

// Shapes an empty 8-bit table with the same g + 1 samples along each input, (g + 1)^m points in
// all. sampleFrom then fills it.
int PDFFunc0::prepareGrid(int m, int n, const double* domain, const double* range) {
    const int g = pdfFuncGridSteps(m);
    m_ = m;
    n_ = n;
    size_.assign(m, static_cast<ASInt16>(g + 1));
    points_ = 1;
    for (int i = 0; i < m; ++i)
        points_ *= g + 1;
    bits_ = 8;
    order_ = 1;
    domain_.assign(domain, domain + 2 * m);
    range_.assign(2 * n, 0.0);
    for (int j = 0; j < n; ++j) {
        range_[2 * j] = range ? range[2 * j] : 0.0;
        range_[2 * j + 1] = range ? range[2 * j + 1] : 1.0;
    }
    encode_.assign(2 * m, 0.0);
    for (int i = 0; i < m; ++i)
        encode_[2 * i + 1] = g;
    // sampleFrom scales values by range_ when it stores them, so Decode must be the same pairs for
    // evaluation to undo that scaling.
    decode_ = range_;
    samples_.assign(static_cast<size_t>(n) * points_, 0);
    // evaluate reads one clipped input per dimension from here, so the vector needs m entries
    // before the table is used.
    clipped_.assign(m, 0.0);
    return g;
}

// Needs the shape from prepareGrid. With FirstOfEach there must be one function per output; with
// AllOfOne only the first is used and it must supply all n_ outputs.
void PDFFunc0::sampleFrom(const std::vector<PDFFunc*>& functions, SampledOutputs outputs) {
    const bool firstOutputEach = outputs == SampledOutputs::FirstOfEach;
    // prepareGrid gives every input the same size, so the first one stands for all.
    const int g = size_[0] - 1;
    std::vector<int> idx(m_, 0);
    double in[kMaxValues], out[kMaxValues];
    // idx holds the grid coordinates of point p and is advanced in step with it. On a domain of [0
    // 2] with g = 4, index 3 samples the input 1.5.
    for (long p = 0; p < points_; ++p) {
        for (int i = 0; i < m_; ++i)
            in[i] = domain_[2 * i] + idx[i] * (domain_[2 * i + 1] - domain_[2 * i]) / g;
        if (firstOutputEach) {
            for (int j = 0; j < n_; ++j) {
                // The result of evaluate is not checked, so clearing the buffer makes a function
                // that writes nothing yield zeros instead of the values of the previous call.
                std::memset(out, 0, sizeof out);
                functions[j]->evaluate(in, out);
                samples_[p * n_ + j] = toByte(out[0], range_[2 * j], range_[2 * j + 1]);
            }
        } else {
            std::memset(out, 0, sizeof out);
            functions[0]->evaluate(in, out);
            for (int j = 0; j < n_; ++j)
                samples_[p * n_ + j] = toByte(out[j], range_[2 * j], range_[2 * j + 1]);
        }
        // Counts like an odometer with the first input fastest, the order makeStrides assumes.
        // With g = 1 and two inputs the points are (0,0), (1,0), (0,1), (1,1).
        for (int i = 0; i < m_ && ++idx[i] > g; ++i)
            idx[i] = 0;
    }
}

// Sets everything but the samples and their depth. The caller's arrays are copied, and points must
// be the product of the sizes, because the constructors copy n * points samples by it.
void PDFFunc0::prepareTable(int m, int n, const double* domain, const double* range,
                            const double* encode, const double* decode, const ASInt16* size,
                            int order, long points) {
    setShape(m, n, domain, nullptr);
    range_.assign(2 * n, 0.0);
    for (int j = 0; j < n; ++j) {
        range_[2 * j] = range ? range[2 * j] : 0.0;
        range_[2 * j + 1] = range ? range[2 * j + 1] : 1.0;
    }
    size_.assign(size, size + m);
    order_ = order;
    points_ = points;
    if (encode) {
        encode_.assign(encode, encode + 2 * m);
    } else {
        encode_.assign(2 * m, 0.0);
        for (int i = 0; i < m; ++i)
            encode_[2 * i + 1] = size_[i] - 1;
    }
    decode_ = decode ? std::vector<double>(decode, decode + 2 * n) : range_;
    valid_ = m >= 1 && n >= 1 && n <= kMaxValues;
}

PDFFunc0::PDFFunc0(CosDoc doc, const double* domain, const double* range, int m, int n,
                   const double* encode, const double* decode, const ASInt16* size, int order,
                   const ASUns8* samples, long points, NumberForm form) {
    // writeStream reads the shape, depth, number form and samples from the members, so all of them
    // must be set before it runs. With a null doc it yields a null object, while the table in
    // memory can still be evaluated.
    prepareTable(m, n, domain, range, encode, decode, size, order, points);
    bits_ = 8;
    numberForm_ = form;
    samples_.assign(samples, samples + static_cast<size_t>(n) * points);
    object_ = writeStream(doc);
    makeStrides();
}

PDFFunc0::PDFFunc0(CosDoc doc, const double* domain, const double* range, int m, int n,
                   const double* encode, const double* decode, const ASInt16* size, int order,
                   const ASUns16* samples, long points) {
    prepareTable(m, n, domain, range, encode, decode, size, order, points);
    bits_ = 16;
    wide_.assign(samples, samples + static_cast<size_t>(n) * points);
    // The byte copy is derived from the wide values, so samples() and samples_ comparisons work
    // for deep tables too; 32768 becomes byte 128.
    samples_.resize(wide_.size());
    for (size_t i = 0; i < wide_.size(); ++i)
        samples_[i] = byteOfWide(wide_[i]);
    object_ = writeStream(doc);
    makeStrides();
}

PDFFunc0::PDFFunc0(PDFFunc* f, const double* range) {
    const int m = f->inputs(), n = f->outputs();
    std::vector<double> dom(2 * m);
    for (int i = 0; i < m; ++i) {
        dom[2 * i] = f->domainMin(i);
        dom[2 * i + 1] = f->domainMax(i);
    }
    // An explicit range wins over the function's own. If neither is there, range stays null and
    // prepareGrid uses [0 1] for each output.
    if (!range && f->hasRange() && static_cast<int>(f->range().size()) >= 2 * n)
        range = f->range().data();
    // The grid grows as a power of the number of inputs, so approximations stop at 8.
    if (m < 1 || m > 8 || n < 1 || n > kMaxValues) {
        valid_ = false;
        return;
    }
    // The source function is evaluated only during this constructor and no pointer to it is kept,
    // only its document.
    prepareGrid(m, n, dom.data(), range);
    sampleFrom({f}, SampledOutputs::AllOfOne);
    valid_ = true;
    doc_ = CosObjGetDoc(f->object());
    makeStrides();
}

PDFFunc0::PDFFunc0(PDFFunc** functions, int n, const double* range) {
    // Only the first entry is tested for null. The others must be valid pointers to functions of
    // the same number of inputs, as each is evaluated at points of the first one's domain.
    if (n < 1 || n > kMaxValues || !functions[0]) {
        valid_ = false;
        return;
    }
    PDFFunc* first = functions[0];
    const int m = first->inputs();
    if (m < 1 || m > 8) {
        valid_ = false;
        return;
    }
    std::vector<double> dom(2 * m);
    for (int i = 0; i < m; ++i) {
        dom[2 * i] = first->domainMin(i);
        dom[2 * i + 1] = first->domainMax(i);
    }
    std::vector<double> ranges(2 * n);
    for (int j = 0; j < n; ++j) {
        // Each output settles its range separately: the caller's pair, else the first Range pair
        // of its own function, else [0 1].
        const bool own = !range && functions[j]->hasRange();
        ranges[2 * j] = range ? range[2 * j] : (own ? functions[j]->range()[0] : 0.0);
        ranges[2 * j + 1] = range ? range[2 * j + 1] : (own ? functions[j]->range()[1] : 1.0);
    }
    prepareGrid(m, n, dom.data(), ranges.data());
    sampleFrom(std::vector<PDFFunc*>(functions, functions + n), SampledOutputs::FirstOfEach);
    valid_ = true;
    doc_ = CosObjGetDoc(first->object());
    makeStrides();
}

// Tells writeStream whether Encode may be left out. It may when each pair is [0, Size - 1] within
// 1e-6, because the parsing constructor fills in just that.
bool PDFFunc0::isDefaultEncode() const {
    for (int i = 0; i < m_; ++i)
        if (std::fabs(encode_[2 * i]) >= 1e-6 ||
            std::fabs(encode_[2 * i + 1] - (size_[i] - 1)) >= 1e-6)
            return false;
    return true;
}

// The same test for Decode, whose default on reading is the Range.
bool PDFFunc0::isDecodeRange() const {
    for (size_t i = 0; i < decode_.size() && i < range_.size(); ++i)
        if (std::fabs(decode_[i] - range_[i]) >= 1e-6)
            return false;
    return true;
}

CosObj PDFFunc0::writeStream(CosDoc doc) {
    if (!doc)
        return CosNewNull();
    CosObj dict = CosNewDict(doc, false, 8);
    writeCommon(doc, dict, 0);
    CosObj size = CosNewArray(doc, false, m_);
    for (int i = 0; i < m_; ++i)
        CosArrayPut(size, i, CosNewInteger(doc, false, size_[i]));
    CosDictPutKeyString(dict, "Size", size);
    CosDictPutKeyString(dict, "BitsPerSample", CosNewInteger(doc, false, bits_));
    // An absent Order is read back as 1, so only other values need to be written.
    if (order_ != 1)
        CosDictPutKeyString(dict, "Order", CosNewInteger(doc, false, order_));
    if (!isDefaultEncode())
        CosDictPutKeyString(
            dict, "Encode",
            pdfNewNumberArray(doc, 2 * m_, encode_.data(), CosStorage::Direct, numberForm_));
    if (!isDecodeRange())
        CosDictPutKeyString(
            dict, "Decode",
            pdfNewNumberArray(doc, 2 * n_, decode_.data(), CosStorage::Direct, numberForm_));
    // Built tables are 8 bits per sample, or 16 when they hold 16-bit values.
    std::vector<ASUns8> bigEndian;
    if (bits_ == 16) {
        // Sample streams hold the high byte first, as readSamples expects: 0x1234 is written as
        // 0x12, 0x34.
        bigEndian.resize(2 * wide_.size());
        for (size_t i = 0; i < wide_.size(); ++i) {
            bigEndian[2 * i] = static_cast<ASUns8>(wide_[i] >> 8);
            bigEndian[2 * i + 1] = static_cast<ASUns8>(wide_[i] & 0xff);
        }
    }
    const std::vector<ASUns8>& data = bits_ == 16 ? bigEndian : samples_;
    return pdfNewStreamFromBytes(doc, data.data(), data.size(), StreamBytes::Encoded, dict);
}

// Renderers interpolate a table multilinearly over the cell of the inputs (Order 1), and with
// cubic splines through the neighbouring samples (Order 3, Catmull-Rom: the tangent at a sample is
// half the difference of its neighbours, the end samples stand in for the missing neighbours; an
// input of two samples is linear). Inputs on a sample take no part in the cell. Work per
// evaluation stays bounded on tables of many inputs: beyond 2^kCornerBits corners the cubic falls
// back to the multilinear form, and that to the simplex (one corner per input).
void PDFFunc0::interpolate(const double* e, double* outputs) const {
    // The samples are summed in their stored units and scaled to 0..1 once at the end. Cubic
    // weights can be negative, so a result may leave 0..1 slightly; callers clip after decoding.
    if (wide_.empty()) {
        interpolateSamples(samples_.data(), e, outputs);
        for (int j = 0; j < n_; ++j)
            outputs[j] /= 255;
    } else {
        interpolateSamples(wide_.data(), e, outputs);
        for (int j = 0; j < n_; ++j)
            outputs[j] /= 65535;
    }
}

// Expects strides to be built and each e[i] to lie within 0..size - 1. An encoded input of 2.25 is
// split into sample 2 and fraction 0.25; base collects the offsets of the low samples, and the k
// inputs with a fraction are listed in moving, at and f.
template <typename Sample>
void PDFFunc0::interpolateSamples(const Sample* samples, const double* e, double* outputs) const {
    constexpr int kCornerBits = 10;
    long base = 0;
    int moving[kMaxValues];
    long at[kMaxValues];
    double f[kMaxValues];
    int k = 0;
    for (int i = 0; i < m_; ++i) {
        // Truncation equals rounding down here because encoded inputs are never negative.
        const long b = static_cast<long>(e[i]);
        base += strides_[i] * b;
        // An input on the last sample has no fraction, so it is left out and no step is taken past
        // the end of its row.
        if (e[i] - b > 0) {
            moving[k] = i;
            at[k] = b;
            f[k++] = e[i] - b;
        }
    }
    for (int j = 0; j < n_; ++j)
        outputs[j] = 0;
    // Corners whose outputs would run past this count of samples are skipped below.
    const long total = static_cast<long>(n_) * points_;
    // The cubic needs four samples per moving input, so 4^k corners: at most five moving inputs,
    // or 1024 corners.
    if (order_ == 3 && 2 * k <= kCornerBits) {
        double w[kMaxValues][4];
        for (int t = 0; t < k; ++t) {
            const double x = f[t], x2 = x * x, x3 = x2 * x;
            if (size_[moving[t]] == 2) {
                // The spline through two samples is their line.
                w[t][0] = w[t][3] = 0;
                w[t][1] = 1 - x;
                w[t][2] = x;
                continue;
            }
            // Weights of the samples at b - 1, b, b + 1 and b + 2. They sum to 1: halfway between
            // two samples they are -0.0625, 0.5625, 0.5625 and -0.0625.
            w[t][0] = 0.5 * (-x3 + 2 * x2 - x);
            w[t][1] = 0.5 * (3 * x3 - 5 * x2 + 2);
            w[t][2] = 0.5 * (-3 * x3 + 4 * x2 + x);
            w[t][3] = 0.5 * (x3 - x2);
        }
        // The corner number is read as base-4 digits, one per moving input. With two of them,
        // corner 6 takes digit 2 for the first and 1 for the second.
        for (long corner = 0; corner < (1L << (2 * k)); ++corner) {
            double weight = 1;
            long index = base;
            for (int t = 0; t < k; ++t) {
                const int d = static_cast<int>((corner >> (2 * t)) & 3);
                const long top = size_[moving[t]] - 1;
                // At the first cell the sample before it does not exist, so position -1 is clamped
                // to 0 and the end sample is used twice; the far end works alike.
                const long pos = std::clamp(at[t] - 1 + d, 0L, top);
                weight *= w[t][d];
                index += strides_[moving[t]] * (pos - at[t]);
            }
            // Inputs of only two samples have zero outer weights, so their corners drop out here.
            if (weight == 0 || index + n_ > total)
                continue;
            for (int j = 0; j < n_; ++j)
                outputs[j] += samples[index + j] * weight;
        }
        return;
    }
    if (k <= kCornerBits) {
        // Each bit of the corner number chooses the upper or lower sample of one moving input,
        // weighted by f or 1 - f, so the weights of all corners sum to 1.
        for (long corner = 0; corner < (1L << k); ++corner) {
            double weight = 1;
            long index = base;
            for (int t = 0; t < k; ++t) {
                const bool up = (corner >> t) & 1;
                weight *= up ? f[t] : 1 - f[t];
                index += up ? strides_[moving[t]] : 0;
            }
            if (weight == 0 || index + n_ > total)
                continue;
            for (int j = 0; j < n_; ++j)
                outputs[j] += samples[index + j] * weight;
        }
        return;
    }
    // Simplex: the inputs by decreasing fraction (comb sort), one corner per input on the way from
    // the cell's low corner to its high one.
    int order[kMaxValues];
    for (int t = 0; t < k; ++t)
        order[t] = t;
    // The gap shrinks by a quarter each pass, for 11 inputs through 8, 6, 4, 3, 2 and 1. Passes at
    // gap 1 repeat until nothing is swapped, which is what guarantees the order.
    int gap = k;
    bool swapped = true;
    while (gap > 1 || swapped) {
        gap = gap * 12 / 16;
        if (gap < 1)
            gap = 1;
        swapped = false;
        for (int t = 0; t + gap < k; ++t) {
            if (f[order[t + gap]] > f[order[t]]) {
                std::swap(order[t], order[t + gap]);
                swapped = true;
            }
        }
    }
    // Each corner is weighted by the drop from the previous fraction to the next. Fractions 0.7
    // and 0.2 give weights 0.3, 0.5 and 0.2, which sum to 1; without the sort some would be
    // negative.
    long index = base;
    double previous = 1;
    for (int s = 0; s < k; ++s) {
        const int t = order[s];
        if (index + n_ <= total)
            for (int j = 0; j < n_; ++j)
                outputs[j] += samples[index + j] * (previous - f[t]);
        index += strides_[moving[t]];
        previous = f[t];
    }
    if (index + n_ <= total)
        for (int j = 0; j < n_; ++j)
            outputs[j] += samples[index + j] * previous;
}

// The clipped and encoded inputs are kept in members, so overlapping calls on one object would
// overwrite each other's values.
bool PDFFunc0::evaluate(const double* inputs, double* outputs) {
    if (!valid_)
        return false;
    clipInputs(inputs);
    for (int i = 0; i < m_; ++i) {
        const double d0 = domain_[2 * i], d1 = domain_[2 * i + 1];
        double e = encode_[2 * i];
        // A domain of zero width would divide by zero, so such an input stays at the low end of
        // its Encode pair. Otherwise 0.3 on [0 1] with Encode [0 4] becomes 1.2.
        if (d1 != d0)
            e += (clipped_[i] - d0) * (encode_[2 * i + 1] - encode_[2 * i]) / (d1 - d0);
        const double top = size_[i] - 1;
        // Encode can point outside the table, and interpolation indexes straight from this value,
        // so it is held within the first and last sample.
        encoded_[i] = e < 0 ? 0 : (e > top ? top : e);
    }
    interpolate(encoded_, outputs);
    for (int j = 0; j < n_; ++j)
        outputs[j] = decode_[2 * j] + (decode_[2 * j + 1] - decode_[2 * j]) * outputs[j];
    clipOutputs(outputs);
    return true;
}

PDFFunc* PDFFunc0::compose(PDFFunc* other) {
    // This table's outputs become the inputs of other one for one, so the counts must match.
    if (!valid_ || !other || !other->isValid() || n_ != other->inputs())
        return nullptr;
    const int no = other->outputs();
    if (no < 1 || no > kMaxValues)
        return nullptr;
    std::vector<ASUns8> out(static_cast<size_t>(no) * points_);
    double in[kMaxValues], y[kMaxValues];
    for (long p = 0; p < points_; ++p) {
        for (int j = 0; j < n_; ++j)
            in[j] = sampleValue(static_cast<size_t>(p * n_ + j));
        std::memset(y, 0, sizeof y);
        // A failure at one point abandons the whole composition; no partly filled table is
        // returned.
        if (!other->evaluate(in, y))
            return nullptr;
        for (int j = 0; j < no; ++j) {
            const double v = y[j] < 0 ? 0 : (y[j] > 1 ? 1 : y[j]);
            out[p * no + j] = static_cast<ASUns8>(static_cast<int>(v * 255 + 0.5));
        }
    }
    const double* orange = other->hasRange() ? other->range().data() : nullptr;
    return new PDFFunc0(document(), domain_.data(), orange, m_, no, encode_.data(),
                        orange, size_.data(), order_, out.data(), points_);
}

PDFFunc* PDFFunc0::clone() {
    return new PDFFunc0(object_);
}

PDFFunc* PDFFunc0::extractOutput(int index) {
    if (!valid_ || index < 0 || index >= n_)
        return nullptr;
    // Points at the pair of the chosen output inside range_, which the new table copies. Without
    // such a pair it is null, which the constructor takes as [0 1].
    const double* range =
        static_cast<int>(range_.size()) >= 2 * index + 2 ? range_.data() + 2 * index : nullptr;
    const double* decode =
        static_cast<int>(decode_.size()) >= 2 * index + 2 ? decode_.data() + 2 * index : range;
    // One output of a deep table keeps the 16 bits its evaluation reads: its bytes alone are
    // off by up to half a step of 1/255 of the Decode span.
    if (!wide_.empty()) {
        std::vector<ASUns16> out(points_);
        // Outputs are interleaved, so one of them is every n_-th sample: output 1 of 3 is found at
        // 1, 4, 7 and so on.
        for (long p = 0; p < points_; ++p)
            out[p] = wide_[p * n_ + index];
        return new PDFFunc0(document(), domain_.data(), range, m_, 1, encode_.data(),
                            decode, size_.data(), order_, out.data(), points_);
    }
    std::vector<ASUns8> out(points_);
    for (long p = 0; p < points_; ++p)
        out[p] = samples_[p * n_ + index];
    return new PDFFunc0(document(), domain_.data(), range, m_, 1, encode_.data(), decode,
                        size_.data(), order_, out.data(), points_);
}

// Renderers interpolate a sample table in the table's own space. Mapping only the samples of a
// coarse table moves every colour between them: a 2 x 2 table of saturated RGB
// corners lands CIEDE2000 8 away on average once converted to CMYK. So an exact mapping first
// takes the table's colours on the sampling grid (inputs with more samples keep their own).
PDFFunc* PDFFunc0::mapResampled(int newCount, PDFMapProc proc, ASInt32 user,
                                const double* newRange) {
    // A null result from here is not an error: mapOutputs then maps the existing samples. The
    // strides are checked because interpolate indexes with them.
    if (m_ > 8 || static_cast<int>(strides_.size()) != m_)
        return nullptr;
    const int g = pdfFuncGridSteps(m_);
    std::vector<ASInt16> size(m_);
    bool coarse = false;
    long points = 1;
    for (int i = 0; i < m_; ++i) {
        coarse = coarse || size_[i] < g + 1;
        // Inputs are refined separately: those with fewer than g + 1 samples are raised to that
        // and the others keep their count, so a table never loses samples.
        size[i] = std::max<ASInt16>(size_[i], static_cast<ASInt16>(g + 1));
        points *= size[i];
        // The limit assumes the largest output count whatever newCount is, so the table built
        // below stays within kMaxTableBytes.
        if (points * kMaxValues > kMaxTableBytes)
            return nullptr;
    }
    // When each input already has enough samples, resampling would add nothing.
    if (!coarse)
        return nullptr;
    std::vector<ASUns8> out(static_cast<size_t>(newCount) * points);
    std::vector<int> idx(m_, 0);
    double e[kMaxValues], v[kMaxValues];
    for (long p = 0; p < points; ++p) {
        for (int i = 0; i < m_; ++i) {
            const double d0 = domain_[2 * i], d1 = domain_[2 * i + 1];
            // The new grid point is first turned into a domain value, then encoded as evaluate
            // does, but against the old table's sizes, because the old samples are what is read.
            const double x = d0 + idx[i] * (d1 - d0) / (size[i] - 1);
            e[i] = encode_[2 * i];
            if (d1 != d0)
                e[i] += (x - d0) * (encode_[2 * i + 1] - encode_[2 * i]) / (d1 - d0);
            const double top = size_[i] - 1;
            e[i] = e[i] < 0 ? 0 : (e[i] > top ? top : e[i]);
        }
        std::memset(v, 0, sizeof v);
        interpolate(e, v);
        for (int j = 0; j < n_; ++j)
            v[j] = decode_[2 * j] + (decode_[2 * j + 1] - decode_[2 * j]) * v[j];
        clipOutputs(v);
        // The same buffer is source and result, so proc must read its inputs before it overwrites
        // them. It has kMaxValues entries, enough for more outputs than inputs, such as 3 turned
        // into 4.
        proc(v, v, user);
        for (int j = 0; j < newCount; ++j)
            out[p * newCount + j] =
                newRange ? toByte(v[j], newRange[2 * j], newRange[2 * j + 1]) : toByte(v[j], 0, 1);
        for (int i = 0; i < m_ && ++idx[i] >= size[i]; ++i)
            idx[i] = 0;
    }
    // The old Encode was applied while sampling, so the new table takes the default for its own
    // sizes. The null Decode becomes newRange, or [0 1], the same span toByte scaled by.
    return new PDFFunc0(document(), domain_.data(), newRange, m_, newCount, nullptr,
                        nullptr, size.data(), order_, out.data(), points);
}

PDFFunc* PDFFunc0::mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                              Mapping mapping) {
    if (!valid_ || newCount < 1 || newCount > kMaxValues)
        return nullptr;
    // The finer table is tried first; if there is none, the mapping goes on with the samples as
    // they are.
    if (mapping == Mapping::Exact)
        if (PDFFunc* fine = mapResampled(newCount, proc, user, newRange))
            return fine;
    std::vector<ASUns8> out(static_cast<size_t>(newCount) * points_);
    double v[kMaxValues];
    for (long p = 0; p < points_; ++p) {
        // proc may look at more entries than the table has outputs; those read as 0, not as
        // leftovers of the previous point.
        std::memset(v, 0, sizeof v);
        for (int j = 0; j < n_; ++j)
            v[j] = decode_[2 * j] + sampleValue(static_cast<size_t>(p * n_ + j)) *
                                        (decode_[2 * j + 1] - decode_[2 * j]);
        proc(v, v, user);
        for (int j = 0; j < newCount; ++j)
            out[p * newCount + j] =
                newRange ? toByte(v[j], newRange[2 * j], newRange[2 * j + 1]) : toByte(v[j], 0, 1);
    }
    // The grid is unchanged here, so Encode and the sizes carry over. Decode is left null to
    // follow the new range, in which the bytes were scaled.
    return new PDFFunc0(document(), domain_.data(), newRange, m_, newCount,
                        encode_.data(), nullptr, size_.data(), order_, out.data(), points_);
}

bool PDFFunc0::isEqual(PDFFunc* other) {
    if (!baseEqual(other))
        return false;
    // The cast relies on baseEqual accepting only functions of this same type.
    auto* o = static_cast<PDFFunc0*>(other);
    // The vector lengths are compared before the loops below index both objects in step. Samples
    // must match exactly, while Encode and Decode may differ by up to 0.001.
    if (points_ != o->points_ || bits_ != o->bits_ || order_ != o->order_ ||
        decode_.size() != o->decode_.size() || encode_.size() != o->encode_.size() ||
        size_ != o->size_ || samples_ != o->samples_ || wide_ != o->wide_)
        return false;
    for (size_t i = 0; i < decode_.size(); ++i)
        if (std::fabs(decode_[i] - o->decode_[i]) > 0.001)
            return false;
    for (size_t i = 0; i < encode_.size(); ++i)
        if (std::fabs(encode_[i] - o->encode_[i]) > 0.001)
            return false;
    return true;
}
