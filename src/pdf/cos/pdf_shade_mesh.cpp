/*
 * Loads Gouraud and patch mesh shadings (types 4 to 7) from a stream, answers questions about
 * their colours, converts them to other colour spaces and writes them back. The constructor stores
 * and checks the parameters and decoded bytes; walk then turns the bytes into records for the
 * colour queries, repack and the subdivision code. Conversion replaces the corner colours or, for
 * an exact mapping, first cuts triangles and patches where the converted colour bends between
 * corners. New bytes go into a shading from emptyCopy, whose bit widths and Decode array must
 * match what was written before copyConverted or copyForColorant receives it.
 */
#include "pdf/cos/pdf_shade_mesh.h"

#include <algorithm>
#include <array>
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
    // Takes n bits, most significant first: from the byte 0xA5, two reads of 4 bits give 10 and 5.
    // The length is checked before pos_ moves, so a failed read consumes nothing. n = 0 succeeds
    // with the value 0, which is how type 5 records, having no flag bits, come out with flag 0.
    bool read(int n, uint32_t& out) {
        if (n < 0 || n > 32 || pos_ + static_cast<size_t>(n) > bits_)
            return false;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        out = static_cast<uint32_t>(v);
        return true;
    }
    // Moves up to the next byte boundary or stays on it: 13 becomes 16, and 16 stays 16.
    void align() { pos_ = (pos_ + 7) & ~static_cast<size_t>(7); }
    bool atEnd() const { return pos_ >= bits_; }
    size_t bitsLeft() const { return bits_ - pos_; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

// The counterpart of BitReader: appends bits, most significant first, to a vector that belongs to
// the caller and must outlive the writer.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // On a new byte, write(3, 5) leaves 0xA0. bit_ is the place of the next bit in the last byte;
    // at 0 there is no open byte, so a zero byte is appended first. Bits of v above the lowest n
    // are dropped.
    void write(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ == 0)
                out_.push_back(0);
            if ((v >> i) & 1)
                out_.back() = static_cast<uint8_t>(out_.back() | (0x80 >> bit_));
            bit_ = (bit_ + 1) & 7;
        }
    }
    // The unfilled bits of the last byte stay zero, and the next write opens a new byte.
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

// readMesh uses the colour space and functions of the base class, so it runs only if the base left
// valid_ true, and meshValid judges what readMesh stored, so it comes last. A failure leaves
// valid_ false, and walk then visits nothing.
PDFShade47::PDFShade47(ASAtom name, CosObj obj) : PDFShade(name, obj) {
    const bool own = valid_ && readMesh();
    valid_ = valid_ && own && meshValid();
}

// Holds the limits that the other methods count on: decodeColor knows two component sizes,
// BitReader takes at most 32 bits at a time, and the lattice code divides by verticesPerRow and
// needs at least one cell in a row.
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

// The raw values stored for one colour: the parameter t alone if there are functions, otherwise
// one for each component.
int PDFShade47::colorValues() const {
    return functions_.empty() ? components() : 1;
}

// Returns false if a required entry is missing or has the wrong type. Some fields may be set by
// then, so the result has to reach valid_.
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
    // Four numbers bound x and y, and a pair follows for each stored value: 4 + 2 = 6 with
    // functions, 2 * 4 + 4 = 12 for four direct components.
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

// Hands the records to visit in stream order until visit returns false. The result is false only
// for an invalid mesh; a stop by visit, a short last record or an empty stream still gives true.
// Coordinates and colours are raw stream integers, not yet mapped through Decode.
bool PDFShade47::walk(const std::function<bool(const MeshRecord&)>& visit) const {
    if (!valid_)
        return false;
    BitReader in(data.data(), data.size());
    const int nc = colorValues();
    const bool patches = type_ == 6 || type_ == 7;
    // One record is reused for the whole walk, so entries past points and colors keep older
    // values, and a visitor has to copy what it wants to keep.
    MeshRecord r;
    while (!in.atEnd()) {
        if (!in.read(bitsPerFlag, r.flag))
            break;
        if (patches) {
            const bool full = r.flag == 0;
            // A patch with a nonzero flag takes 4 points and 2 colours from the patch before it,
            // so the stream holds 12 - 4 = 8 points for type 6 or 16 - 4 = 12 for type 7, and 2
            // colours.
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
        // Records start on byte boundaries: 2 flag bits, two 12-bit coordinates and one 8-bit
        // value make 34 bits, so 6 more are skipped to reach 40.
        in.align();
        if (!visit(r))
            break;
    }
    return true;
}

// Maps raw values linearly onto their Decode pairs: with 8 bits and a pair of 0 and 1, raw 51
// gives 51 / 255 = 0.2. In a function mesh the single raw value becomes t and the functions supply
// the colour. color needs room for components() values.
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

// The plain mean of the stored corner colours, with no weighting by area; a patch that shares an
// edge counts just its two new colours. An invalid or empty mesh gives zeros, and at least one
// entry is written even if the space reports no components.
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

// Takes the largest ink total among the stored corner colours; a mesh without a record gives 0.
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

// Returns false if no record was read. Direct colours inside the mesh are blends of corner
// colours, so the corners bound them. With functions that does not hold, so the span of t at the
// corners is kept in t0 and t1 and sampled after the walk.
bool PDFShade47::getTintRange(double* lowest, double* highest) {
    if (!valid_ || !space_)
        return false;
    double c[kMaxComponents];
    bool first = true;
    const double maxValue = bitsPerComponent == 16 ? 65535.0 : 255.0;
    double t0 = 0, t1 = 0;
    walk([&](const MeshRecord& r) {
        for (int i = 0; i < r.colors; ++i) {
            decodeColor(r.color[i], c);
            if (!functions_.empty() && decode.size() >= 6) {
                const double t = decode[4] + r.color[i][0] * (decode[5] - decode[4]) / maxValue;
                t0 = first ? t : std::min(t0, t);
                t1 = first ? t : std::max(t1, t);
            }
            widenTintRange(c, lowest, highest, tintRangeAt(first));
            first = false;
        }
        return true;
    });
    if (first)
        return false;
    // A function can peak between the corner values of t: with corners at 0 and 1 and an extreme
    // at 0.5, step 128 finds it. The walk has covered both ends, so i runs from 1 to 255, and
    // equal ends leave nothing to sample.
    if (!functions_.empty() && t1 > t0)
        for (int i = 1; i < 256; ++i) {
            const double t = t0 + i * (t1 - t0) / 256;
            evalColor(&t, c);
            widenTintRange(c, lowest, highest, TintRange::Widened);
        }
    return true;
}

// Points that a patch takes over from its predecessor are not repeated, and the values are raw,
// not user space coordinates.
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

// Reads the mesh again from object_, so a change made to the fields alone does not reach the
// clone.
PDFShade* PDFShade47::clone() {
    return new PDFShade47(name_, object_);
}

// Decode values may differ by up to 0.001, but the mesh bytes must match exactly. The sizes are
// compared first because one counter indexes both Decode arrays.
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

// Builds a new stream in doc from the decoded bytes and makes it object_. Entries of an old stream
// dictionary are carried over first and the mesh entries are then set from the fields, so changed
// fields win.
void PDFShade47::write(CosDoc doc) {
    CosObj attrs = CosObjGetType(object_) == CosStream ? pdfCopyDict(doc, CosStreamDict(object_))
                                                       : CosNewDict(doc, false, 12);
    // The base class write runs with object_ set to the new dictionary instead of the old stream;
    // object_ is put back before the new stream is made.
    CosObj old = object_;
    object_ = attrs;
    PDFShade::write(doc);
    object_ = old;
    // These entries describe the old encoded bytes, while data is decoded. Leftover DecodeParms,
    // for instance, would make a reader apply parameters that the new bytes were not encoded with.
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
        pdfNewNumberArray(doc, static_cast<int>(decode.size()), decode.data(), CosStorage::Direct));
    if (type_ == 5)
        CosDictPutKeyString(attrs, "VerticesPerRow", CosNewInteger(doc, false, verticesPerRow));
    else
        CosDictRemoveKeyString(attrs, "VerticesPerRow");
    object_ = pdfNewStreamFromBytes(doc, data.data(), data.size(), StreamBytes::Decoded, attrs);
}

// Leaves decode and data empty: the caller has to supply both, and to change a width here if it
// writes a different one.
PDFShade47* PDFShade47::emptyCopy() const {
    auto* fresh = new PDFShade47();
    fresh->bitsPerCoordinate = bitsPerCoordinate;
    fresh->bitsPerComponent = bitsPerComponent;
    fresh->bitsPerFlag = bitsPerFlag;
    fresh->verticesPerRow = verticesPerRow;
    return fresh;
}

// Copies flags and coordinates unchanged and replaces each colour by what the callback puts in
// out, values numbers of the given bit width. The flag and coordinate widths are those of this
// mesh, so fresh must still have the same ones. A short last record is dropped, since walk does
// not visit it.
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

// Makes a one-component mesh for one colorant. Direct colours keep raw value k and its Decode
// pair, so nothing is rounded again: k = 2 takes decode[8] and decode[9]. With functions the bytes
// hold t, so they and Decode carry over as they are.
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

namespace {

// A mesh corner: coordinates in units of the 32-bit raw scale, colour decoded.
struct Corner {
    double x = 0, y = 0;
    std::vector<double> colour;
};

// The midpoint in position and colour; both corners must have the same number of colour values.
Corner between(const Corner& a, const Corner& b) {
    Corner m;
    m.x = (a.x + b.x) / 2;
    m.y = (a.y + b.y) / 2;
    m.colour.resize(a.colour.size());
    for (size_t k = 0; k < a.colour.size(); ++k)
        m.colour[k] = (a.colour[k] + b.colour[k]) / 2;
    return m;
}

// Converted colours within this of the straight line between converted corners need no split
// (about one 8-bit step of the result).
constexpr double kTolerance = 1.0 / 255;
// Each level cuts a piece into four, so depth 4 makes 4^4 = 256 pieces of one triangle.
constexpr int kMaxDepth = 4;
// Beyond this many triangles the mesh keeps its own triangles.
constexpr size_t kMaxTriangles = 1 << 18;

using Triangle = std::array<size_t, 3>;

// A lattice's cells, each as two triangles, v corners a row.
std::vector<Triangle> latticeTriangles(size_t count, size_t v) {
    // An incomplete last row is left out: with v = 3, 7 corners make 2 rows and 2 cells. The first
    // cell gives {0, 1, 3} and {1, 4, 3}, cut along the diagonal that latticePoint also uses. The
    // test i + 1 < rows works for rows = 0 too, where rows - 1 would wrap round.
    std::vector<Triangle> triangles;
    const size_t rows = count / v;
    for (size_t i = 0; i + 1 < rows; ++i)
        for (size_t j = 0; j + 1 < v; ++j) {
            const size_t a = i * v + j;
            triangles.push_back({a, a + 1, a + v});
            triangles.push_back({a + 1, a + v + 1, a + v});
        }
    return triangles;
}

// A free-form mesh's triangles by their edge flags (0 a new triangle, 1 and 2 one sharing an
// edge of the one before); an unknown flag or a short last triangle ends the mesh.
std::vector<Triangle> freeFormTriangles(const std::vector<uint32_t>& flags, size_t count) {
    // Flags 0, 0, 0, 1, 2 give {0, 1, 2}, {1, 2, 3} and {1, 3, 4}. A new triangle takes three
    // records, and the flags of its second and third are not looked at. A nonzero flag on the
    // first record counts as 0, as there is no edge to share yet.
    std::vector<Triangle> triangles;
    size_t i = 0;
    Triangle prev{};
    bool have = false;
    while (i < count) {
        const uint32_t f = flags[i];
        if (f == 0 || !have) {
            if (i + 3 > count)
                break;
            prev = {i, i + 1, i + 2};
            i += 3;
        } else if (f == 1) {
            prev = {prev[1], prev[2], i++};
        } else if (f == 2) {
            prev = {prev[0], prev[2], i++};
        } else {
            break;
        }
        have = true;
        triangles.push_back(prev);
    }
    return triangles;
}

// The conversion of corner colours, and how often a triangle is split for the converted
// colours to follow the straight line between its converted corners.
class MeshConversion {
public:
    // decode is the target's Decode array and is held by reference, so it must stay alive as long
    // as this object is used.
    MeshConversion(PDFMapProc proc, ASInt32 user, int nTo, const std::vector<double>& decode)
        : proc_(proc), user_(user), nTo_(nTo), decode_(decode) {}

    // proc gets a full-length input with zeros past the corner's own components, and the output is
    // cleared first so that no value of an earlier call remains.
    void convert(const Corner& c, std::vector<double>& to) const {
        double in[PDFShade::kMaxComponents] = {};
        std::copy(c.colour.begin(), c.colour.end(), in);
        std::fill(to.begin(), to.end(), 0.0);
        proc_(in, to.data(), user_);
    }
    // The split depth the triangle needs, up to allowed.
    int depthOf(const Corner& a, const Corner& b, const Corner& c, int allowed) {
        // Works level by level: if one piece bends, the whole level is cut into four and tested
        // again, so a triangle has the same depth throughout. At depth 2 the level holds 16
        // pieces.
        int depth = 0;
        std::vector<std::array<Corner, 3>> level = {{a, b, c}};
        while (depth < allowed) {
            bool any = false;
            std::vector<std::array<Corner, 3>> next;
            for (const auto& t : level) {
                // The || skips further tests once a bend is found, but the children are still
                // collected for the next level.
                any = any || bends(t[0], t[1], t[2]);
                const Corner ab = between(t[0], t[1]), bc = between(t[1], t[2]),
                             ca2 = between(t[2], t[0]);
                next.push_back({t[0], ab, ca2});
                next.push_back({ab, t[1], bc});
                next.push_back({ca2, bc, t[2]});
                next.push_back({ab, bc, ca2});
            }
            if (!any)
                break;
            ++depth;
            level = std::move(next);
        }
        return depth;
    }

private:
    // Whether a converted edge midpoint lies off the straight line beyond the tolerance.
    bool bends(const Corner& a, const Corner& b, const Corner& c) {
        convert(a, ca_);
        convert(b, cb_);
        convert(c, cc_);
        const std::vector<double>* ends[3][2] = {{&ca_, &cb_}, {&cb_, &cc_}, {&cc_, &ca_}};
        const Corner* pts[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
        for (int e = 0; e < 3; ++e) {
            convert(between(*pts[e][0], *pts[e][1]), mid_);
            for (int k = 0; k < nTo_; ++k) {
                const double span = decode_[5 + 2 * k] - decode_[4 + 2 * k];
                const double straight = ((*ends[e][0])[k] + (*ends[e][1])[k]) / 2;
                if (std::fabs(mid_[k] - straight) > kTolerance * std::fabs(span))
                    return true;
            }
        }
        return false;
    }

    PDFMapProc proc_;
    ASInt32 user_;
    int nTo_;
    const std::vector<double>& decode_;
    std::vector<double> mid_ = std::vector<double>(PDFShade::kMaxComponents);
    std::vector<double> ca_ = std::vector<double>(PDFShade::kMaxComponents);
    std::vector<double> cb_ = std::vector<double>(PDFShade::kMaxComponents);
    std::vector<double> cc_ = std::vector<double>(PDFShade::kMaxComponents);
};

// The corner at (u, t) of cell (i, j) of a lattice of v corners a row, on the cell's own
// triangles.
Corner latticePoint(const std::vector<Corner>& corners, size_t v, size_t i, size_t j, double u,
                    double t, int n) {
    const Corner& c00 = corners[i * v + j];
    const Corner& c01 = corners[i * v + j + 1];
    const Corner& c10 = corners[(i + 1) * v + j];
    const Corner& c11 = corners[(i + 1) * v + j + 1];
    Corner p;
    p.colour.resize(static_cast<size_t>(n));
    // Corner a gets the weight 1 - wb - wc. For u = 0.75 and t = 0.5 the point lies past the
    // diagonal, so c11 serves as a, and the weights are 0.25 for c11, 0.25 for c10 and 0.5 for
    // c01.
    auto mix = [&](double a, double b, double c, double wb, double wc) {
        return a + wb * (b - a) + wc * (c - a);
    };
    if (u + t <= 1) {
        p.x = mix(c00.x, c01.x, c10.x, u, t);
        p.y = mix(c00.y, c01.y, c10.y, u, t);
        for (int k = 0; k < n; ++k)
            p.colour[k] = mix(c00.colour[k], c01.colour[k], c10.colour[k], u, t);
    } else {
        p.x = mix(c11.x, c10.x, c01.x, 1 - u, 1 - t);
        p.y = mix(c11.y, c10.y, c01.y, 1 - u, 1 - t);
        for (int k = 0; k < n; ++k)
            p.colour[k] = mix(c11.colour[k], c10.colour[k], c01.colour[k], 1 - u, 1 - t);
    }
    return p;
}

} // namespace

// Writes a finer mesh of type 4 or 5 with converted corners into fresh, whose Decode must already
// hold the target's colour ranges. False tells convert to fall back on the stored corners alone.
bool PDFShade47::subdivideConverted(PDFShade47* fresh, int nTo, PDFMapProc proc, ASInt32 user,
                                    const std::function<uint32_t(int k, double v)>& byte) {
    const int n = components();
    if (n < 1 || n > kMaxComponents || bitsPerCoordinate < 1 || bitsPerCoordinate > 32)
        return false;
    // Raw coordinates onto the 32-bit scale of the same Decode range.
    const double scale = 4294967295.0 / (std::ldexp(1.0, bitsPerCoordinate) - 1);
    std::vector<Corner> corners;
    walk([&](const MeshRecord& r) {
        Corner c;
        c.x = r.x[0] * scale;
        c.y = r.y[0] * scale;
        c.colour.resize(static_cast<size_t>(n));
        decodeColor(r.color[0], c.colour.data());
        corners.push_back(std::move(c));
        // One corner past the limit is let in before the walk stops, so the check below can tell
        // an oversized mesh from one that just fits.
        return corners.size() <= kMaxTriangles;
    });
    if (corners.size() > kMaxTriangles)
        return false;
    // The triangles the mesh paints.
    std::vector<Triangle> triangles;
    if (type_ == 5) {
        triangles = latticeTriangles(corners.size(), static_cast<size_t>(verticesPerRow));
    } else {
        std::vector<uint32_t> flags;
        walk([&](const MeshRecord& r) {
            flags.push_back(r.flag);
            // freeFormTriangles indexes flags by corner number, so there must be one flag for each
            // corner.
            return flags.size() < corners.size();
        });
        triangles = freeFormTriangles(flags, corners.size());
    }
    MeshConversion conversion(proc, user, nTo, fresh->decode);
    // The split depth each triangle needs, within what the size of the mesh allows.
    int allowed = 0;
    // Each level multiplies the count by 4: 1000 triangles allow depth 4 (256000 pieces against a
    // limit of 262144), 1100 only depth 3.
    while (allowed < kMaxDepth && triangles.size() << (2 * (allowed + 1)) <= kMaxTriangles)
        ++allowed;
    int deepest = 0;
    std::vector<int> depths;
    for (const auto& t : triangles) {
        depths.push_back(conversion.depthOf(corners[t[0]], corners[t[1]], corners[t[2]], allowed));
        deepest = std::max(deepest, depths.back());
    }
    // Nothing bends, or there is no triangle, and fresh is still unchanged. Past this point at
    // least one triangle exists, so a lattice has at least two rows and rows - 2 below cannot wrap
    // round.
    if (deepest == 0)
        return false;
    fresh->bitsPerCoordinate = 32;
    fresh->data.clear();
    BitWriter w(fresh->data);
    std::vector<double> converted(kMaxComponents);
    auto emit = [&](const Corner& c, uint32_t flag, int flagBits) {
        if (flagBits > 0)
            w.write(flagBits, flag);
        // Rounding can step past the ends of the scale, so the value is clamped before the cast to
        // 32 bits.
        w.write(32, static_cast<uint32_t>(std::clamp(std::round(c.x), 0.0, 4294967295.0)));
        w.write(32, static_cast<uint32_t>(std::clamp(std::round(c.y), 0.0, 4294967295.0)));
        conversion.convert(c, converted);
        for (int k = 0; k < nTo; ++k)
            w.write(8, byte(k, converted[k]));
        w.align();
    };
    if (type_ == 5) {
        // A lattice is refined as a whole: every cell in 2^depth steps along both sides, each
        // new corner on the cell's own triangles.
        const size_t steps = size_t(1) << deepest;
        const size_t v = static_cast<size_t>(verticesPerRow);
        const size_t rows = corners.size() / v;
        // Neighbouring cells share their border corners: v = 3 with 4 steps gives 2 * 4 + 1 = 9
        // corners a row, not 10.
        const size_t newV = (v - 1) * steps + 1, newRows = (rows - 1) * steps + 1;
        if (newV * newRows > kMaxTriangles)
            return false;
        for (size_t r = 0; r < newRows; ++r)
            for (size_t col = 0; col < newV; ++col) {
                // The last column and row belong to the cell before them: with v = 3 and 4 steps,
                // col 8 gives j = 1 and u = (8 - 4) / 4 = 1, where 8 / 4 = 2 would name a cell
                // that does not exist.
                const size_t i = std::min(r / steps, rows - 2), j = std::min(col / steps, v - 2);
                const double u = double(col - j * steps) / steps, t = double(r - i * steps) / steps;
                emit(latticePoint(corners, v, i, j, u, t, n), 0, 0);
            }
        fresh->verticesPerRow = static_cast<int>(newV);
        return true;
    }
    // Free-form triangles: each piece as a triangle of its own (flag 0).
    size_t pieces = 0;
    for (size_t ti = 0; ti < triangles.size(); ++ti)
        pieces += size_t(1) << (2 * depths[ti]);
    if (pieces > kMaxTriangles)
        return false;
    // A std::function, so that the lambda can call itself. It cuts as depthOf does, three pieces
    // at the corners and one in the middle; the two must stay alike for the measured depth to fit
    // the pieces written.
    std::function<void(const Corner&, const Corner&, const Corner&, int)> split =
        [&](const Corner& a, const Corner& b, const Corner& c, int depth) {
            if (depth == 0) {
                emit(a, 0, bitsPerFlag);
                emit(b, 0, bitsPerFlag);
                emit(c, 0, bitsPerFlag);
                return;
            }
            const Corner ab = between(a, b), bc = between(b, c), ca2 = between(c, a);
            split(a, ab, ca2, depth - 1);
            split(ab, b, bc, depth - 1);
            split(ca2, bc, c, depth - 1);
            split(ab, bc, ca2, depth - 1);
        };
    for (size_t ti = 0; ti < triangles.size(); ++ti) {
        const auto& t = triangles[ti];
        split(corners[t[0]], corners[t[1]], corners[t[2]], depths[ti]);
    }
    return true;
}

namespace {

// A tensor-product patch in user space: p[i][j] weighs B_i(u) B_j(v); colours at (u, v) =
// (0, 0), (0, 1), (1, 1), (1, 0).
struct Patch {
    double x[4][4] = {}, y[4][4] = {};
    std::vector<double> c[4];
};

// The order in which a patch record lists its points (row, column of p).
constexpr int kSeq[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                             {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};

// The weights follow the corner order of Patch: (0.5, 0) gives the mean of c[0] and c[3], and
// (0.5, 0.5) the mean of the four. The four colours must have equal length.
std::vector<double> bilinear(const Patch& p, double u, double v) {
    std::vector<double> out(p.c[0].size());
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = (1 - u) * (1 - v) * p.c[0][k] + (1 - u) * v * p.c[1][k] + u * v * p.c[2][k] +
                 u * (1 - v) * p.c[3][k];
    return out;
}

// De Casteljau at 1/2 of four control values: the first and second halves.
void halve(const double* a, double* lo, double* hi) {
    // The values 0, 0, 0, 8 give 0, 0, 0, 1 and 1, 2, 4, 8; both halves contain the middle value,
    // so the pieces join there.
    const double ab = (a[0] + a[1]) / 2, bc = (a[1] + a[2]) / 2, cd = (a[2] + a[3]) / 2;
    const double abc = (ab + bc) / 2, bcd = (bc + cd) / 2, m = (abc + bcd) / 2;
    lo[0] = a[0], lo[1] = ab, lo[2] = abc, lo[3] = m;
    hi[0] = m, hi[1] = bcd, hi[2] = cd, hi[3] = a[3];
}

// The four quarters of a patch, exactly: (u half, v half) = (0,0), (0,1), (1,0), (1,1).
std::array<Patch, 4> quarters(const Patch& p) {
    std::array<Patch, 4> q;
    for (int coord = 0; coord < 2; ++coord) {
        const double(&src)[4][4] = coord ? p.y : p.x;
        double vLo[4][4], vHi[4][4];
        // A row of p runs along v, so halving the rows splits v, and halving the columns of each
        // result splits u. The piece goes to index 2 * (u half) + (v half), which the colour loop
        // below relies on.
        for (int i = 0; i < 4; ++i)
            halve(src[i], vLo[i], vHi[i]);
        for (int half = 0; half < 2; ++half) {
            const double(&g)[4][4] = half ? vHi : vLo;
            for (int j = 0; j < 4; ++j) {
                const double col[4] = {g[0][j], g[1][j], g[2][j], g[3][j]};
                double uLo[4], uHi[4];
                halve(col, uLo, uHi);
                for (int i = 0; i < 4; ++i) {
                    (coord ? q[half].y : q[half].x)[i][j] = uLo[i];
                    (coord ? q[2 + half].y : q[2 + half].x)[i][j] = uHi[i];
                }
            }
        }
    }
    // A bilinear blend restricted to a quarter is the bilinear blend of that quarter's corner
    // colours, so cutting changes no colour inside the patch.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            Patch& t = q[2 * a + b];
            const double u0 = a * 0.5, v0 = b * 0.5;
            t.c[0] = bilinear(p, u0, v0);
            t.c[1] = bilinear(p, u0, v0 + 0.5);
            t.c[2] = bilinear(p, u0 + 0.5, v0 + 0.5);
            t.c[3] = bilinear(p, u0 + 0.5, v0);
        }
    return q;
}

// The patches as the mesh paints them, shared edges resolved, Coons patches in tensor form;
// false for a mesh whose first patch would share an edge or whose flag is unknown, or with more
// patches than a mesh may hold.
bool readPatches(PDFShade47& mesh, std::vector<Patch>& patches) {
    const int n = mesh.components();
    const int type = mesh.shadingType();
    const std::vector<double>& decode = mesh.decode;
    // The largest raw coordinate, which ux and uy map to the upper end of the Decode pair: 65535
    // for 16 bits.
    const double maxRaw = std::ldexp(1.0, mesh.bitsPerCoordinate) - 1;
    auto ux = [&](uint32_t r) { return decode[0] + r * (decode[1] - decode[0]) / maxRaw; };
    auto uy = [&](uint32_t r) { return decode[2] + r * (decode[3] - decode[2]) / maxRaw; };
    bool broken = false;
    mesh.walk([&](const MeshRecord& r) {
        Patch p;
        int first = 0;
        if (r.flag != 0) {
            if (patches.empty() || r.flag > 3) {
                broken = true;
                return false;
            }
            const Patch& prev = patches.back();
            // kEdge holds places in kSeq. Flag 1 takes points 3 to 6 of the previous patch, its v
            // = 1 side from (0, 3) to (3, 3), as points 0 to 3 of the new one, and the previous
            // colours 1 and 2 become colours 0 and 1. prev refers into patches, so it must be read
            // before the new patch is pushed.
            static const int kEdge[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
            static const int kColours[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
            for (int e = 0; e < 4; ++e) {
                const auto [i, j] = kSeq[kEdge[r.flag][e]];
                p.x[kSeq[e][0]][kSeq[e][1]] = prev.x[i][j];
                p.y[kSeq[e][0]][kSeq[e][1]] = prev.y[i][j];
            }
            p.c[0] = prev.c[kColours[r.flag][0]];
            p.c[1] = prev.c[kColours[r.flag][1]];
            first = 4;
        }
        // If the first four points came from the neighbour, the stored ones go on at place 4: 8
        // points fill places 4 to 11 of a Coons patch, 12 points fill 4 to 15 of a tensor patch.
        for (int k = 0; k < r.points; ++k) {
            const auto [i, j] = kSeq[first + k];
            p.x[i][j] = ux(r.x[k]);
            p.y[i][j] = uy(r.y[k]);
        }
        for (int k = 0; k < r.colors; ++k) {
            // Two stored colours go to c[2] and c[3], after the two shared ones; four fill c[0] to
            // c[3].
            std::vector<double>& c = p.c[4 - r.colors + k];
            c.resize(static_cast<size_t>(n));
            mesh.decodeColor(r.color[k], c.data());
        }
        // A Coons patch stores its 12 boundary points; these formulas derive the four inner points
        // of the tensor patch with the same surface. The weights add up to 9, so shifting the
        // boundary shifts the inner points equally. With q[i][j] = j, q[1][1] is (6 - 6 + 12 - 3)
        // / 9 = 1, as on an even grid.
        if (type == 6)
            for (auto* g : {&p.x, &p.y}) {
                auto& q = *g;
                q[1][1] = (-4 * q[0][0] + 6 * (q[0][1] + q[1][0]) - 2 * (q[0][3] + q[3][0]) +
                           3 * (q[3][1] + q[1][3]) - q[3][3]) / 9;
                q[1][2] = (-4 * q[0][3] + 6 * (q[0][2] + q[1][3]) - 2 * (q[0][0] + q[3][3]) +
                           3 * (q[3][2] + q[1][0]) - q[3][0]) / 9;
                q[2][2] = (-4 * q[3][3] + 6 * (q[3][2] + q[2][3]) - 2 * (q[3][0] + q[0][3]) +
                           3 * (q[2][0] + q[0][2]) - q[0][0]) / 9;
                q[2][1] = (-4 * q[3][0] + 6 * (q[3][1] + q[2][0]) - 2 * (q[3][3] + q[0][0]) +
                           3 * (q[2][3] + q[0][1]) - q[0][3]) / 9;
            }
        patches.push_back(std::move(p));
        return patches.size() <= kMaxTriangles;
    });
    return !broken && !patches.empty() && patches.size() <= kMaxTriangles;
}

// The colour conversion of the patches' colours, and whether it bends inside a patch: the
// converted colour leaves the bilinear blend of the converted corners (the patch blends its
// corner colours bilinearly) by more than the tolerance of the target's range.
class PatchColours {
public:
    // target is held by reference, and bends reads its Decode from index 4 on, so the colour pairs
    // must be set before bends is called, while the x and y pairs may still change.
    PatchColours(PDFMapProc proc, ASInt32 user, const PDFShade47& target, int nTo)
        : proc_(proc), user_(user), target_(target), nTo_(nTo) {
        for (auto& c : corner_)
            c.resize(PDFShade::kMaxComponents);
    }

    void convert(const std::vector<double>& colour, std::vector<double>& to) const {
        double in[PDFShade::kMaxComponents] = {};
        std::copy(colour.begin(), colour.end(), in);
        std::fill(to.begin(), to.end(), 0.0);
        proc_(in, to.data(), user_);
    }

    // Tests the four edge midpoints and the centre. At the centre each corner weighs 0.25:
    // converted corners 0, 0, 1, 1 blend to 0.5, and a converted centre of 0.52 is off by 0.02,
    // above 1/255 of a span of 1, so the patch is split.
    bool bends(const Patch& p) {
        for (int k = 0; k < 4; ++k)
            convert(p.c[k], corner_[k]);
        static const double kAt[5][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0.5}};
        for (const auto& at : kAt) {
            const double u = at[0], v = at[1];
            convert(bilinear(p, u, v), mid_);
            for (int k = 0; k < nTo_; ++k) {
                const double span = target_.decode[5 + 2 * k] - target_.decode[4 + 2 * k];
                const double blend = (1 - u) * (1 - v) * corner_[0][k] +
                                     (1 - u) * v * corner_[1][k] + u * v * corner_[2][k] +
                                     u * (1 - v) * corner_[3][k];
                if (std::fabs(mid_[k] - blend) > kTolerance * std::fabs(span))
                    return true;
            }
        }
        return false;
    }

private:
    PDFMapProc proc_;
    ASInt32 user_;
    const PDFShade47& target_;
    int nTo_;
    std::vector<double> mid_ = std::vector<double>(PDFShade::kMaxComponents);
    std::vector<double> corner_[4];
};

// The patches split into exact quarters while the conversion bends inside them, as deep as the
// mesh's limit on pieces allows; split tells whether any was.
std::vector<Patch> refinedPatches(const std::vector<Patch>& patches, PatchColours& colours,
                                  bool& split) {
    // 10000 patches allow depth 2: 16 pieces each make 160000, while 64 each would make 640000. A
    // patch yields at most 4^allowed pieces, which keeps the total within the limit.
    int allowed = 0;
    while (allowed < kMaxDepth && patches.size() << (2 * (allowed + 1)) <= kMaxTriangles)
        ++allowed;
    std::vector<Patch> pieces;
    split = false;
    // Unlike depthOf, this decides piece by piece: a quarter that no longer bends is kept as it is
    // while its neighbour may be cut again.
    std::function<void(const Patch&, int)> refine = [&](const Patch& p, int depth) {
        if (depth < allowed && colours.bends(p)) {
            split = true;
            for (const Patch& q : quarters(p))
                refine(q, depth + 1);
            return;
        }
        pieces.push_back(p);
    };
    for (const Patch& p : patches)
        refine(p, 0);
    return pieces;
}

// Sub-patch points stay within their patch's control points, but the tensor form of a Coons
// patch may reach beyond the Decode range: the new range (x0, x1, y0, y1) holds every point.
void pieceBounds(const std::vector<Patch>& pieces, double box[4]) {
    // pieces must not be empty; readPatches fails for a mesh without patches, so its caller gets
    // here with at least one.
    box[0] = box[1] = pieces[0].x[0][0];
    box[2] = box[3] = pieces[0].y[0][0];
    for (const Patch& p : pieces)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                box[0] = std::min(box[0], p.x[i][j]), box[1] = std::max(box[1], p.x[i][j]);
                box[2] = std::min(box[2], p.y[i][j]), box[3] = std::max(box[3], p.y[i][j]);
            }
    // A range without width would make writeTensorPatches divide by zero, so it is widened by 1.
    if (box[1] <= box[0])
        box[1] = box[0] + 1;
    if (box[3] <= box[2])
        box[3] = box[2] + 1;
}

// The pieces as tensor patches with 32-bit coordinates over the box and converted colours.
void writeTensorPatches(PDFShade47& fresh, const std::vector<Patch>& pieces, const double box[4],
                        const PatchColours& colours, int nTo,
                        const std::function<uint32_t(int k, double v)>& byte) {
    fresh.data.clear();
    BitWriter w(fresh.data);
    std::vector<double> converted(PDFShade::kMaxComponents);
    auto coord = [&](double v, double lo, double hi) {
        // In a box from 0 to 100, the value 25 becomes 0.25 * 4294967295, rounded to 1073741824.
        return static_cast<uint32_t>(
            std::clamp(std::round((v - lo) / (hi - lo) * 4294967295.0), 0.0, 4294967295.0));
    };
    for (const Patch& p : pieces) {
        // Flag 0 makes each piece complete, with its own 16 points and 4 colours, so no piece
        // relies on the one before it.
        w.write(fresh.bitsPerFlag, 0);
        for (const auto& ij : kSeq) {
            w.write(32, coord(p.x[ij[0]][ij[1]], box[0], box[1]));
            w.write(32, coord(p.y[ij[0]][ij[1]], box[2], box[3]));
        }
        for (const auto& c : p.c) {
            colours.convert(c, converted);
            for (int k = 0; k < nTo; ++k)
                w.write(8, byte(k, converted[k]));
        }
        w.align();
    }
}

// Patch meshes (types 6 and 7) with direct colours converted through proc: patches whose
// converted colour leaves the bilinear blend of their converted corners are split into exact
// quarters until it stays within tolerance, written as tensor patches (type 7) with 32-bit
// coordinates over a Decode range holding every point. False to convert the corners alone.
bool subdividePatches(PDFShade47& mesh, PDFShade47* fresh, int nTo, PDFMapProc proc, ASInt32 user,
                      const std::function<uint32_t(int k, double v)>& byte) {
    const int n = mesh.components();
    const int type = mesh.shadingType();
    const int bitsPerCoordinate = mesh.bitsPerCoordinate;
    constexpr int kMaxComponents = PDFShade::kMaxComponents;
    if ((type != 6 && type != 7) || n < 1 || n > kMaxComponents || bitsPerCoordinate < 1 ||
        bitsPerCoordinate > 32 || mesh.decode.size() < 4)
        return false;
    std::vector<Patch> patches;
    if (!readPatches(mesh, patches))
        return false;
    PatchColours colours(proc, user, *fresh, nTo);
    bool split = false;
    const std::vector<Patch> pieces = refinedPatches(patches, colours, split);
    if (!split || pieces.size() > kMaxTriangles)
        return false;
    double box[4];
    pieceBounds(pieces, box);
    // fresh is untouched up to here, so a false result leaves it ready for repack. Just the first
    // four Decode entries are replaced; the colour pairs behind them were set by convert and must
    // stay.
    std::copy(box, box + 4, fresh->decode.begin());
    fresh->bitsPerCoordinate = 32;
    fresh->bitsPerFlag = std::max(mesh.bitsPerFlag, 2);
    writeTensorPatches(*fresh, pieces, box, colours, nTo, byte);
    return true;
}

} // namespace

// Returns null for an invalid mesh, a missing space or an unsupported component count. A null
// target means that the mesh's own space describes the result. Direct colours are stored again
// with 8 bits, after subdivision if the mapping is Exact and the conversion bends.
PDFShade* PDFShade47::convert(PDFCSpace* target, PDFMapProc proc, ASInt32 user,
                              PDFFunc::Mapping mapping) {
    const bool exact = mapping == PDFFunc::Mapping::Exact;
    if (!valid_ || !space_)
        return nullptr;
    PDFCSpace& to = target ? *target : *space_;
    const int nTo = to.components();
    if (nTo < 1 || nTo > kMaxComponents)
        return nullptr;
    std::unique_ptr<PDFShade47> fresh(emptyCopy());
    if (!functions_.empty()) {
        // The bytes hold t rather than colours, so they and Decode stay as they are, and proc is
        // passed on to copyConverted.
        fresh->decode = decode;
        fresh->data = data;
    } else {
        fresh->bitsPerComponent = 8;
        fresh->decode.assign(decode.begin(), decode.begin() + 4);
        double labRange[4] = {-100, 100, -100, 100};
        const bool lab = to.kind() == PDFCSpace::kLab;
        if (lab)
            to.getRange(labRange);
        // Lab needs pairs in its own units, 0 to 100 for k = 0 and the space's ranges after that:
        // k = 2 takes labRange[2] and labRange[3]. Other spaces use 0 to 1.
        for (int k = 0; k < nTo; ++k) {
            double lo = 0, hi = 1;
            if (lab && k == 0)
                hi = 100;
            else if (lab)
                lo = labRange[2 * (k - 1)], hi = labRange[2 * k - 1];
            fresh->decode.push_back(lo);
            fresh->decode.push_back(hi);
        }
        // Lab values are first scaled to 0 to 1: 0 within -100 to 100 gives 0.5, and 0.5 * 255 +
        // 0.5 is stored as 128. The added 0.5 makes the cast round to nearest.
        auto byte = [&](int k, double value) {
            const double lo = fresh->decode[4 + 2 * k], hi = fresh->decode[5 + 2 * k];
            double v = lab && hi != lo ? (value - lo) / (hi - lo) : value;
            return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
        };
        if (exact && (type_ == 4 || type_ == 5) &&
            subdivideConverted(fresh.get(), nTo, proc, user, byte))
            return copyConverted(fresh.release(), target, proc, user, mapping);
        if (exact && (type_ == 6 || type_ == 7) &&
            subdividePatches(*this, fresh.get(), nTo, proc, user, byte)) {
            // Split Coons patches are tensor patches.
            auto* made = static_cast<PDFShade47*>(
                copyConverted(fresh.release(), target, proc, user, mapping));
            // The pieces hold 16 points, which walk reads only for type 7; as type 6 the records
            // would be read out of step. The field and the dictionary entry change together so
            // that they agree.
            if (made && type_ == 6) {
                made->type_ = 7;
                pdfDictPut(made->object(), "ShadingType",
                           CosNewInteger(CosObjGetDoc(made->object()), false, 7));
            }
            return made;
        }
        double in[kMaxComponents], out[kMaxComponents];
        // No corner is added on this path, so between corners the colour is blended in the target
        // space.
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
    return copyConverted(fresh.release(), target, proc, user, mapping);
}

// Switches a mesh between DeviceGray and a one-component Separation or DeviceN space, or from a
// further gray space if sources is Any. The result is valid_ and does not tell whether a switch
// took place.
bool PDFShade47::convertGrayTint(PDFCSpace& target, GraySpaces sources) {
    const bool anyGray = sources == GraySpaces::Any;
    if (!valid_ || !space_)
        return valid_;
    const bool toGray = target.kind() == PDFCSpace::kDeviceGray &&
                        space_->IsSeparationOrDeviceN() && space_->components() == 1;
    const bool fromGray = target.IsSeparationOrDeviceN() && target.components() == 1 &&
                          space_->isGray() && (anyGray || space_->kind() == PDFCSpace::kDeviceGray);
    if (!toGray && !fromGray)
        return valid_;
    PDFShade::convertGrayTint(target, sources);
    // Gray 1 and tint 0 both mean no ink, so replacing each end x by 1 - x inverts the colours
    // without touching the mesh bytes: 0 to 1 becomes 1 to 0, and raw 51 decodes to 0.8 instead of
    // 0.2. With functions these entries are the range of t and must not be inverted.
    if (functions_.empty() && decode.size() == 6) {
        decode[4] = 1 - decode[4];
        decode[5] = 1 - decode[5];
        // The array in the object has to change along with the field, because clone reads Decode
        // from there.
        CosObj d = pdfDictGet(object_, "Decode");
        if (CosObjGetType(d) == CosArray && CosArrayLength(d) == 6) {
            CosDoc doc = CosObjGetDoc(object_);
            CosArrayPut(d, 4, pdfNewNumber(doc, decode[4]));
            CosArrayPut(d, 5, pdfNewNumber(doc, decode[5]));
        }
    }
    return valid_;
}
