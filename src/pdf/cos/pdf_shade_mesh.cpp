#include "pdf/cos/pdf_shade_mesh.h"

#include <algorithm>
#include <cmath>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_shade_function.h"
#include "pdf/cos/stream_data.h"

namespace {

// Big-endian bit fields over a byte block; reading past the end fails instead of reading.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}
    bool read(int n, uint32_t& out) {
        if (n < 0 || n > 32 || pos_ + static_cast<size_t>(n) > bits_)
            return false;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        out = static_cast<uint32_t>(v);
        return true;
    }
    void align() { pos_ = (pos_ + 7) & ~static_cast<size_t>(7); }
    bool atEnd() const { return pos_ >= bits_; }
    size_t bitsLeft() const { return bits_ - pos_; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void write(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ == 0)
                out_.push_back(0);
            if ((v >> i) & 1)
                out_.back() = static_cast<uint8_t>(out_.back() | (0x80 >> bit_));
            bit_ = (bit_ + 1) & 7;
        }
    }
    void align() { bit_ = 0; }

private:
    std::vector<uint8_t>& out_;
    int bit_ = 0;
};

bool isInt(CosObj obj) {
    return CosObjGetType(obj) == CosInteger;
}

} // namespace

PDFShade47::PDFShade47() = default;

PDFShade47::PDFShade47(ASAtom name, CosObj obj) : PDFShade(name, obj) {
    const bool own = valid_ && readMesh();
    valid_ = valid_ && own && meshValid();
}

bool PDFShade47::meshValid() {
    if (bitsPerComponent != 8 && bitsPerComponent != 16)
        return false;
    if ((type_ == 6 || type_ == 7) && bitsPerFlag != 8)
        return false;
    if (bitsPerCoordinate < 1 || bitsPerCoordinate > 32)
        return false;
    if (bitsPerFlag < 0 || bitsPerFlag > 32)
        return false;
    if (type_ == 5 && verticesPerRow < 2)
        return false;
    // Colour values index the Decode array and the 32-entry colour vectors.
    const int nc = colorValues();
    if (nc < 1 || nc > kMaxComponents || static_cast<int>(decode.size()) != 4 + 2 * nc)
        return false;
    if (!functions_.empty() && getOutputCount() != components())
        return false;
    return true;
}

int PDFShade47::colorValues() const {
    return functions_.empty() ? components() : 1;
}

bool PDFShade47::readMesh() {
    CosObj bpc = pdfDictGet(object_, "BitsPerCoordinate");
    CosObj bpk = pdfDictGet(object_, "BitsPerComponent");
    CosObj bpf = pdfDictGet(object_, "BitsPerFlag");
    if (!isInt(bpc) || !isInt(bpk) || (type_ != 5 && !isInt(bpf)))
        return false;
    bitsPerCoordinate = CosIntegerValue(bpc);
    bitsPerComponent = CosIntegerValue(bpk);
    bitsPerFlag = type_ == 5 ? 0 : CosIntegerValue(bpf);
    CosObj d = pdfDictGet(object_, "Decode");
    const int want = functions_.empty() ? 2 * components() + 4 : 6;
    if (CosObjGetType(d) != CosArray || static_cast<int>(CosArrayLength(d)) != want)
        return false;
    decode.assign(want, 0.0);
    pdfGetNumberArray(d, decode.data());
    if (type_ == 5) {
        CosObj v = pdfDictGet(object_, "VerticesPerRow");
        if (!isInt(v))
            return false;
        verticesPerRow = CosIntegerValue(v);
    }
    if (CosObjGetType(object_) != CosStream)
        return false;
    std::vector<char> bytes;
    // A stream that cannot be read fully keeps what was read.
    pdfReadStreamData(object_, bytes);
    data.assign(bytes.begin(), bytes.end());
    return true;
}

bool PDFShade47::walk(const std::function<bool(const MeshRecord&)>& visit) const {
    if (!valid_)
        return false;
    BitReader in(data.data(), data.size());
    const int nc = colorValues();
    const bool patches = type_ == 6 || type_ == 7;
    MeshRecord r;
    while (!in.atEnd()) {
        if (!in.read(bitsPerFlag, r.flag))
            break;
        if (patches) {
            const bool full = r.flag == 0;
            r.points = type_ == 6 ? (full ? 12 : 8) : (full ? 16 : 12);
            r.colors = full ? 4 : 2;
        } else {
            r.points = 1;
            r.colors = 1;
        }
        bool ok = true;
        for (int p = 0; ok && p < r.points; ++p)
            ok = in.read(bitsPerCoordinate, r.x[p]) && in.read(bitsPerCoordinate, r.y[p]);
        for (int c = 0; ok && c < r.colors; ++c)
            for (int k = 0; ok && k < nc; ++k)
                ok = in.read(bitsPerComponent, r.color[c][k]);
        // A record cut short is no record.
        if (!ok)
            break;
        in.align();
        if (!visit(r))
            break;
    }
    return true;
}

void PDFShade47::decodeColor(const uint32_t* raw, double* color) {
    const double maxValue = bitsPerComponent == 16 ? 65535.0 : 255.0;
    if (!functions_.empty()) {
        const double t = decode[4] + raw[0] * (decode[5] - decode[4]) / maxValue;
        evalColor(&t, color);
        return;
    }
    for (int k = 0; k < components(); ++k)
        color[k] = decode[4 + 2 * k] + raw[k] * (decode[5 + 2 * k] - decode[4 + 2 * k]) / maxValue;
}

void PDFShade47::getAverageColor(double* color) {
    const int n = std::max(components(), 1);
    std::fill(color, color + n, 0.0);
    double sum[kMaxComponents] = {}, c[kMaxComponents];
    long count = 0;
    walk([&](const MeshRecord& r) {
        for (int i = 0; i < r.colors; ++i) {
            decodeColor(r.color[i], c);
            for (int k = 0; k < components(); ++k)
                sum[k] += c[k];
            ++count;
        }
        return true;
    });
    if (count == 0)
        return;
    for (int k = 0; k < components(); ++k)
        color[k] = sum[k] / count;
}

double PDFShade47::getMaxCoverage() {
    if (!valid_)
        return 0;
    InkSum ink(space_.get());
    double best = 0, c[kMaxComponents];
    walk([&](const MeshRecord& r) {
        for (int i = 0; i < r.colors; ++i) {
            decodeColor(r.color[i], c);
            best = std::max(best, ink(c));
        }
        return true;
    });
    return best;
}

int PDFShade47::getPoints(std::vector<int32_t>& xs, std::vector<int32_t>& ys) {
    xs.clear();
    ys.clear();
    walk([&](const MeshRecord& r) {
        for (int p = 0; p < r.points; ++p) {
            xs.push_back(static_cast<int32_t>(r.x[p]));
            ys.push_back(static_cast<int32_t>(r.y[p]));
        }
        return true;
    });
    return static_cast<int>(xs.size());
}

PDFShade* PDFShade47::clone() {
    return new PDFShade47(name_, object_);
}

bool PDFShade47::isEqual(PDFShade* other) {
    auto* o = dynamic_cast<PDFShade47*>(other);
    if (!o || !commonEqual(other))
        return false;
    if (bitsPerCoordinate != o->bitsPerCoordinate || bitsPerComponent != o->bitsPerComponent ||
        bitsPerFlag != o->bitsPerFlag || decode.size() != o->decode.size() ||
        verticesPerRow != o->verticesPerRow || data.size() != o->data.size())
        return false;
    for (size_t i = 0; i < decode.size(); ++i)
        if (std::fabs(decode[i] - o->decode[i]) > 0.001)
            return false;
    return data == o->data;
}

void PDFShade47::write(CosDoc doc) {
    CosObj attrs = CosObjGetType(object_) == CosStream ? pdfCopyDict(doc, CosStreamDict(object_))
                                                       : CosNewDict(doc, false, 12);
    CosObj old = object_;
    object_ = attrs;
    PDFShade::write(doc);
    object_ = old;
    for (const char* key : {"Length", "Filter", "DecodeParms"})
        CosDictRemoveKeyString(attrs, key);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    CosDictPutKeyString(attrs, "BitsPerCoordinate", CosNewInteger(doc, false, bitsPerCoordinate));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(doc, false, bitsPerComponent));
    if (type_ != 5)
        CosDictPutKeyString(attrs, "BitsPerFlag", CosNewInteger(doc, false, bitsPerFlag));
    else
        CosDictRemoveKeyString(attrs, "BitsPerFlag");
    CosDictPutKeyString(
        attrs, "Decode",
        pdfNewNumberArray(doc, static_cast<int>(decode.size()), decode.data(), false));
    if (type_ == 5)
        CosDictPutKeyString(attrs, "VerticesPerRow", CosNewInteger(doc, false, verticesPerRow));
    else
        CosDictRemoveKeyString(attrs, "VerticesPerRow");
    ASStm stm = ASMemStmRdOpen(reinterpret_cast<const char*>(data.data()), data.size());
    object_ =
        pdfNewStreamFrom(doc, stm, true, attrs, CosNewNull(), static_cast<ASInt64>(data.size()));
}

PDFShade47* PDFShade47::emptyCopy() const {
    auto* fresh = new PDFShade47();
    fresh->bitsPerCoordinate = bitsPerCoordinate;
    fresh->bitsPerComponent = bitsPerComponent;
    fresh->bitsPerFlag = bitsPerFlag;
    fresh->verticesPerRow = verticesPerRow;
    return fresh;
}

bool PDFShade47::repack(PDFShade47* fresh, int bits, int values,
                        const std::function<void(const uint32_t* raw, uint32_t* out)>& colour) {
    fresh->data.clear();
    fresh->data.reserve(data.size());
    BitWriter out(fresh->data);
    uint32_t converted[kMaxComponents];
    return walk([&](const MeshRecord& r) {
        out.write(bitsPerFlag, r.flag);
        for (int p = 0; p < r.points; ++p) {
            out.write(bitsPerCoordinate, r.x[p]);
            out.write(bitsPerCoordinate, r.y[p]);
        }
        for (int c = 0; c < r.colors; ++c) {
            colour(r.color[c], converted);
            for (int k = 0; k < values; ++k)
                out.write(bits, converted[k]);
        }
        out.align();
        return true;
    });
}

PDFShade* PDFShade47::extractColorant(PDFCSpace& space) {
    if (!valid_)
        return nullptr;
    std::unique_ptr<PDFShade47> fresh(emptyCopy());
    if (!functions_.empty()) {
        fresh->decode = decode;
        fresh->data = data;
    } else {
        const int k = std::min(getColorantIndex(space), components() - 1);
        fresh->decode.assign(decode.begin(), decode.begin() + 4);
        fresh->decode.push_back(decode[4 + 2 * k]);
        fresh->decode.push_back(decode[5 + 2 * k]);
        repack(fresh.get(), bitsPerComponent, 1,
               [&](const uint32_t* raw, uint32_t* out) { out[0] = raw[k]; });
    }
    return copyForColorant(fresh.release(), space);
}

PDFShade* PDFShade47::convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user, bool exact) {
    if (!valid_ || !space_)
        return nullptr;
    PDFCSpace& to = target ? *target : *space_;
    const int nTo = to.components();
    if (nTo < 1 || nTo > kMaxComponents)
        return nullptr;
    std::unique_ptr<PDFShade47> fresh(emptyCopy());
    if (!functions_.empty()) {
        fresh->decode = decode;
        fresh->data = data;
    } else {
        fresh->bitsPerComponent = 8;
        fresh->decode.assign(decode.begin(), decode.begin() + 4);
        double labRange[4] = {-100, 100, -100, 100};
        const bool lab = to.kind() == PDFCSpace::kLab;
        if (lab)
            to.getRange(labRange);
        for (int k = 0; k < nTo; ++k) {
            double lo = 0, hi = 1;
            if (lab && k == 0)
                hi = 100;
            else if (lab)
                lo = labRange[2 * (k - 1)], hi = labRange[2 * k - 1];
            fresh->decode.push_back(lo);
            fresh->decode.push_back(hi);
        }
        double in[kMaxComponents], out[kMaxComponents];
        repack(fresh.get(), 8, nTo, [&](const uint32_t* raw, uint32_t* bytes) {
            decodeColor(raw, in);
            std::fill(out, out + kMaxComponents, 0.0);
            proc(in, out, user);
            for (int k = 0; k < nTo; ++k) {
                const double lo = fresh->decode[4 + 2 * k], hi = fresh->decode[5 + 2 * k];
                double v = lab && hi != lo ? (out[k] - lo) / (hi - lo) : out[k];
                // Values outside the range are clamped rather than wrapped into a byte.
                v = std::clamp(v, 0.0, 1.0);
                bytes[k] = static_cast<uint32_t>(v * 255 + 0.5);
            }
        });
    }
    return copyConverted(fresh.release(), target, proc, user, exact);
}

bool PDFShade47::convertGrayTint(PDFCSpace& target, bool anyGray) {
    if (!valid_ || !space_)
        return valid_;
    const bool toGray = target.kind() == PDFCSpace::kDeviceGray &&
                        space_->IsSeparationOrDeviceN() && space_->components() == 1;
    const bool fromGray = target.IsSeparationOrDeviceN() && target.components() == 1 &&
                          space_->isGray() && (anyGray || space_->kind() == PDFCSpace::kDeviceGray);
    if (!toGray && !fromGray)
        return valid_;
    PDFShade::convertGrayTint(target, anyGray);
    if (functions_.empty() && decode.size() == 6) {
        decode[4] = 1 - decode[4];
        decode[5] = 1 - decode[5];
        CosObj d = pdfDictGet(object_, "Decode");
        if (CosObjGetType(d) == CosArray && CosArrayLength(d) == 6) {
            CosDoc doc = CosObjGetDoc(object_);
            CosArrayPut(d, 4, pdfNewNumber(doc, decode[4]));
            CosArrayPut(d, 5, pdfNewNumber(doc, decode[5]));
        }
    }
    return valid_;
}
