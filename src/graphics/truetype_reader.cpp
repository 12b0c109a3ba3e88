/*
 * Reads an sfnt font program held in memory: the constructor locates the tables and character
 * maps, and glyph outlines are decoded on request into arrays that the reader owns. The table
 * directory must be read first, since every later step works from the offsets it stores. Character
 * lookups turn a code into a glyph number, with 0 for no glyph. loadGlyph goes through parseGlyph,
 * which calls itself for the components of composites, so all parts of an outline are appended to
 * the same point and contour arrays. The program bytes are not copied and must outlive the reader.
 */
#include "graphics/truetype_reader.h"

#include <cmath>
#include <cstring>

#include "graphics/cff_reader.h"

namespace {

// Component flags of a composite glyph. The three scale flags are tested in the order plain scale,
// x and y scale, two by two, and the first one set decides how many bytes follow.
enum : uint32_t {
    ARG_1_AND_2_ARE_WORDS = 0x0001,
    ARGS_ARE_XY_VALUES = 0x0002,
    WE_HAVE_A_SCALE = 0x0008,
    MORE_COMPONENTS = 0x0020,
    WE_HAVE_AN_X_AND_Y_SCALE = 0x0040,
    WE_HAVE_A_TWO_BY_TWO = 0x0080,
    USE_MY_METRICS = 0x0200,
};

// Point flags of a simple glyph. X_SAME and Y_SAME have two meanings: with the SHORT flag they
// give the sign of the one-byte delta (set is positive), without it they say that the coordinate
// repeats and takes no bytes.
enum : uint8_t {
    ON_CURVE = 0x01,
    X_SHORT = 0x02,
    Y_SHORT = 0x04,
    REPEAT = 0x08,
    X_SAME = 0x10,
    Y_SAME = 0x20,
};

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; mirrored outlines therefore
// round symmetrically.
int32_t roundToInt32(double v) {
    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

// Signed 2.14 fixed point, from -2 to just under 2: bytes 60 00 (hex) give 24576 / 16384 = 1.5,
// and C0 00 gives -1. There is no bounds check, so the caller must have made sure of two bytes.
double readF2Dot14(const uint8_t* bytes) {
    return double(int16_t(uint16_t(bytes[0] << 8 | bytes[1]))) / 16384.0;
}

// Big-endian read. Out of range gives 0, which looks like a stored 0, so callers that must tell
// them apart test in() first.
uint32_t TrueTypeReader::u16(int64_t pos) const {
    return in(pos, 2) ? uint32_t(_program[pos] << 8 | _program[pos + 1]) : 0;
}

uint32_t TrueTypeReader::u32(int64_t pos) const {
    return in(pos, 4) ? (uint32_t(_program[pos]) << 24 | uint32_t(_program[pos + 1]) << 16 |
                         uint32_t(_program[pos + 2]) << 8 | _program[pos + 3])
                      : 0;
}

// ok stays false on each early return and is set only by the last statement. A null program gets
// size 0 and is refused by the first size test.
TrueTypeReader::TrueTypeReader(const uint8_t* program, int64_t size, bool* ok)
    : _program(program), _size(program ? size : 0) {
    *ok = false;
    if (_size < 12)
        return;
    // The version tag, not the presence of a CFF table, decides which outline tables are required.
    const bool cffProgram = readTableDirectory();
    bool good = cffProgram ? _cff != nullptr : (_glyf >= 0 && _loca >= 0);
    if (!good || _maxp < 0 || _head < 0 || !in(_maxp, 6) || !in(_head, 54))
        return;
    numGlyphs = u16(_maxp + 4);
    // A 6-byte maxp holds the glyph count but no outline limits, so the limits are read only when
    // the table reaches past them.
    if (in(_maxp, 14)) {
        maxPoints = u16(_maxp + 6);
        maxContours = u16(_maxp + 8);
        maxCompositePoints = u16(_maxp + 10);
        maxCompositeContours = u16(_maxp + 12);
    }
    numberOfHMetrics = _hhea >= 0 && in(_hhea, 36) ? u16(_hhea + 34) : 0;
    unitsPerEm = u16(_head + 18);
    shortLoca = u16(_head + 50) == 0;
    if (unitsPerEm == 0 && !cffProgram)
        return;
    // The arrays get their full size here, simple and composite limits added together, and parsing
    // does not grow them. A glyph that needs more points or contours than this is refused by the
    // parse functions.
    x.assign(size_t(maxPoints) + maxCompositePoints, 0);
    y.assign(x.size(), 0);
    offCurve.assign(x.size(), 0);
    contourEnds.assign(size_t(maxContours) + maxCompositeContours, 0);
    *ok = _cmap >= 0 ? readCmap() : true;
}

TrueTypeReader::~TrueTypeReader() = default;

// Stores the start of each known table, and its length where later code checks against it. If a
// tag occurs twice, the later valid record wins. Returns whether the version tag announces a CFF
// program.
bool TrueTypeReader::readTableDirectory() {
    const uint32_t tag = u32(0);
    const bool cffTag = tag == 0x4F54544F /* OTTO */ || tag == 0x74797031 /* typ1 */;
    const uint32_t numTables = u16(4);
    for (uint32_t i = 0; i < numTables; ++i) {
        const int64_t rec = 12 + int64_t(i) * 16;
        if (!in(rec, 16))
            break;
        const int64_t offset = u32(rec + 8);
        const int64_t length = u32(rec + 12);
        // A table that does not lie wholly in the program is passed over.
        if (!in(offset, length))
            continue;
        char name[5];
        std::memcpy(name, _program + rec, 4);
        name[4] = 0;
        struct Entry {
            const char* tag;
            int64_t* start;
            int64_t* length;
        };
        const Entry entries[] = {{"maxp", &_maxp, nullptr},      {"loca", &_loca, &_locaLength},
                                 {"glyf", &_glyf, &_glyfLength}, {"head", &_head, nullptr},
                                 {"cmap", &_cmap, &_cmapLength}, {"hhea", &_hhea, nullptr},
                                 {"hmtx", &_hmtx, &_hmtxLength}, {"vhea", &_vhea, nullptr},
                                 {"vmtx", &_vmtx, nullptr},      {"name", &_name, nullptr},
                                 {"post", &_post, nullptr},      {"OS/2", &_os2, nullptr}};
        for (const Entry& e : entries) {
            if (std::strcmp(name, e.tag) == 0) {
                *e.start = offset;
                if (e.length)
                    *e.length = length;
            }
        }
        // A CFF table that fails to parse leaves _cff null, which the constructor takes as a
        // missing outline table.
        if (std::strcmp(name, "CFF ") == 0) {
            bool good = false;
            _cff = std::make_unique<CFFReader>(_program + offset, length, &good);
            if (!good)
                _cff.reset();
        }
    }
    // Tables that need a minimum size are dropped when shorter.
    if (_maxp >= 0 && !in(_maxp, 6))
        _maxp = -1;
    if (_hhea >= 0 && !in(_hhea, 36))
        _hhea = -1;
    return cffTag;
}

// Reads a format 4 subtable. The out argument is written only after all checks have passed, so a
// failed read leaves an earlier map intact.
bool TrueTypeReader::readSegments(int64_t pos, Segments& out) const {
    if (!in(pos, 14))
        return false;
    const uint32_t segX2 = u16(pos + 6);
    if (segX2 < 2 || (segX2 & 1))
        return false;
    const uint32_t n = segX2 / 2;
    // Four parallel arrays follow the 14-byte header, with a 2-byte pad after the first. With
    // segX2 = 8 there are 4 segments: ends at pos + 14, starts at pos + 24, deltas at pos + 32,
    // ranges at pos + 40. As ranges comes last, checking it covers the others.
    const int64_t ends = pos + 14, starts = ends + segX2 + 2, deltas = starts + segX2,
                  ranges = deltas + segX2;
    if (!in(ranges, segX2))
        return false;
    out.segCount = n;
    out.ends.resize(n);
    out.starts.resize(n);
    out.deltas.resize(n);
    out.rangeOffsets.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        out.ends[i] = uint16_t(u16(ends + 2 * i));
        out.starts[i] = uint16_t(u16(starts + 2 * i));
        out.deltas[i] = uint16_t(u16(deltas + 2 * i));
        out.rangeOffsets[i] = uint16_t(u16(ranges + 2 * i));
    }
    // Kept because a range offset counts from the position of its own entry in the file, which the
    // copied array no longer shows.
    out.rangeOffsetPos = ranges;
    return true;
}

// Picks the subtables by platform and format. A font without any records is accepted; unreadable
// subtables are passed over.
bool TrueTypeReader::readCmap() {
    if (!in(_cmap, 4))
        return false;
    const uint32_t records = u16(_cmap + 2);
    if (records == 0)
        return true;
    for (uint32_t i = 0; i < records; ++i) {
        const int64_t rec = _cmap + 4 + int64_t(i) * 8;
        if (!in(rec, 8))
            break;
        const uint32_t platform = u16(rec), encoding = u16(rec + 2);
        const int64_t sub = _cmap + int64_t(u32(rec + 4));
        if (!in(sub, 2))
            continue;
        const uint32_t format = u16(sub);
        // Format 0 is a 6-byte header and 256 one-byte glyph numbers. The first complete table
        // found is kept.
        auto byteTable = [&](std::vector<uint8_t>& table) {
            if (table.empty() && in(sub + 6, 256))
                table.assign(_program + sub + 6, _program + sub + 6 + 256);
        };
        // A Windows segment map replaces whatever _unicode holds, while a platform 0 map is taken
        // only when none is there yet. The Windows map thus wins in either record order.
        if (platform == 3 && (encoding == 0 || encoding == 1)) {
            if (format == 4) {
                Segments s;
                if (readSegments(sub, s))
                    _unicode = std::move(s);
            } else if (format == 0) {
                byteTable(_winBytes);
            }
        } else if (platform == 0) {
            if (format == 4 && !_unicode.valid())
                readSegments(sub, _unicode);
        } else if (platform == 1 && encoding == 0) {
            if (format == 4 && !_mac.valid()) {
                readSegments(sub, _mac);
            } else if (format == 6 && _trimmed.empty() && in(sub, 10)) {
                const uint32_t count = u16(sub + 8);
                if (count > 0 && in(sub + 10, int64_t(count) * 2)) {
                    _trimmedFirst = u16(sub + 6);
                    _trimmed.resize(count);
                    for (uint32_t k = 0; k < count; ++k)
                        _trimmed[k] = uint16_t(u16(sub + 10 + 2 * k));
                }
            } else if (format == 0) {
                byteTable(_macBytes);
            }
        }
    }
    return hasAnyTables();
}

bool TrueTypeReader::hasMacTables() const {
    return !_macBytes.empty() || !_trimmed.empty() || _mac.valid();
}

// The first segment whose end reaches the code decides, which relies on ends in ascending order. A
// code below that segment's start lies in a gap and has no glyph.
uint32_t TrueTypeReader::segmentLookup(const Segments& s, uint32_t code) const {
    for (uint32_t i = 0; i < s.segCount; ++i) {
        if (s.ends[i] < code)
            continue;
        if (code < s.starts[i])
            return 0;
        // Without a range offset the delta is added modulo 65536: code 65 with delta 0xFFE3 gives
        // 0x10024, masked to 36.
        const uint32_t r = s.rangeOffsets[i];
        if (r == 0)
            return (code + s.deltas[i]) & 0xFFFF;
        // The offset is relative to entry i itself. With 4 segments, i = 1 and r = 6, the
        // segment's first code reads at ranges + 2 + 6, the first word after the 4 entries.
        const int64_t addr =
            s.rangeOffsetPos + 2 * int64_t(i) + r + 2 * int64_t(code - s.starts[i]);
        if (!in(addr, 2))
            return 0;
        // A stored 0 means no glyph and must not have the delta added, or it would turn into a
        // real glyph number.
        const uint32_t g = u16(addr);
        return g == 0 ? 0 : (g + s.deltas[i]) & 0xFFFF;
    }
    return 0;
}

uint32_t TrueTypeReader::winByteGlyph(uint32_t code) const {
    return code < 256 && !_winBytes.empty() ? _winBytes[code] : 0;
}

// Tries the byte table, then the trimmed table, then the segments. For codes below 256 the trimmed
// table is consulted only when there is no byte table; a 0 entry falls through to the segments.
uint32_t TrueTypeReader::macGlyph(uint32_t code) const {
    if (code < 256 && !_macBytes.empty() && _macBytes[code] != 0)
        return _macBytes[code];
    if ((_macBytes.empty() || code >= 256) && !_trimmed.empty() && code >= _trimmedFirst &&
        code - _trimmedFirst < _trimmed.size() && _trimmed[code - _trimmedFirst] != 0)
        return _trimmed[code - _trimmedFirst];
    return _mac.valid() ? segmentLookup(_mac, code) : 0;
}

uint32_t TrueTypeReader::unicodeGlyph(uint32_t code) const {
    return _unicode.valid() ? segmentLookup(_unicode, code) : 0;
}

bool TrueTypeReader::isEmbeddable() const {
    if (_os2 < 0 || !in(_os2, 10))
        return true;
    // Bit 0x0002 forbids embedding unless 0x0004 or 0x0008 grants a milder right: 0x0002 alone
    // gives false, 0x0006 gives true. A font without a readable OS/2 table counts as embeddable.
    const uint32_t fsType = u16(_os2 + 8);
    return !((fsType & 0x0002) && !(fsType & 0x000C));
}

// Returns a pointer into the program, or null when the glyph has no usable loca entry. An empty
// glyph gives a non-null pointer with length 0, so callers must look at the length as well.
const uint8_t* TrueTypeReader::glyphData(uint32_t glyph, int64_t* length) const {
    *length = 0;
    if (glyph >= numGlyphs || _loca < 0 || _glyf < 0)
        return nullptr;
    const int64_t step = shortLoca ? 2 : 4;
    // A glyph's end is the start of the next one, so entries glyph and glyph + 1 must both exist.
    if (int64_t(glyph + 2) * step > _locaLength)
        return nullptr;
    const int64_t pos = _loca + int64_t(glyph) * step;
    // Short entries store half the byte offset: a stored 50 means byte 100.
    const int64_t a = shortLoca ? int64_t(u16(pos)) * 2 : int64_t(u32(pos));
    const int64_t b = shortLoca ? int64_t(u16(pos + 2)) * 2 : int64_t(u32(pos + 4));
    if (a > _glyfLength)
        return nullptr;
    *length = b > a && b <= _glyfLength ? b - a : 0;
    return _program + _glyf + a;
}

bool TrueTypeReader::isEmptyGlyph(uint32_t glyph) const {
    int64_t length = 0;
    return !glyphData(glyph, &length) || length <= 0;
}

// Overwrites advance and leftSideBearing only where hmtx covers the glyph; otherwise the values
// set by the caller stand. Missing data is not an error.
bool TrueTypeReader::readMetrics(uint32_t glyph) {
    if (_hmtx < 0 || numberOfHMetrics == 0)
        return true;
    if (glyph < numberOfHMetrics) {
        if (int64_t(glyph + 1) * 4 > _hmtxLength)
            return true;
        advance = int32_t(u16(_hmtx + 4 * int64_t(glyph)));
        leftSideBearing = int16_t(u16(_hmtx + 4 * int64_t(glyph) + 2));
        return true;
    }
    // Glyphs past the last full record share its advance and have only a bearing, stored after the
    // 4-byte records. With 3 records, glyph 5 reads at 2 * (5 + 3) = 16, which is 3 * 4 + 2 * 2.
    if (int64_t(numberOfHMetrics) * 4 <= _hmtxLength)
        advance = int32_t(u16(_hmtx + 4 * int64_t(numberOfHMetrics - 1)));
    const int64_t lsb = 2 * (int64_t(glyph) + numberOfHMetrics);
    if (lsb + 2 <= _hmtxLength)
        leftSideBearing = int16_t(u16(_hmtx + lsb));
    return true;
}

// Returns the contour count, 0 for an empty glyph or -1 on failure. The outline is in x, y,
// offCurve and contourEnds until the next load overwrites it.
int32_t TrueTypeReader::loadGlyph(uint32_t glyph) {
    return parseGlyph(glyph, 0, Alignment::ToSideBearing, Metrics::Read);
}

namespace {

// Whether count bytes at off lie within a glyph's data of length bytes.
bool inGlyph(int64_t length, int64_t off, int64_t count) {
    return off >= 0 && count >= 0 && off + count <= length;
}

} // namespace

// The outline of a simple glyph of n contours (its data g at base, length bytes) after k
// contours, whose points start at first: flags with their repeat counts, then the x and the y
// coordinates. The new total, or -1.
int32_t TrueTypeReader::parseSimpleGlyph(const uint8_t* g, int64_t base, int64_t length, int32_t k,
                                         int32_t n, uint32_t first) {
    // The checked bytes cover the n contour ends and the instruction length behind them, so both
    // can be read below without further tests.
    if (size_t(k) + size_t(n) > contourEnds.size() || !inGlyph(length, 10, 2 * int64_t(n) + 2))
        return -1;
    uint32_t prev = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t e = u16(base + 10 + 2 * i);
        if (i > 0 && e <= prev)
            return -1; // contour ends must increase
        prev = e;
    }
    // The ends are point numbers in rising order, so the last one gives the count: ends 3 and 7
    // mean 8 points.
    const uint32_t points = prev + 1;
    if (size_t(first) + points > x.size())
        return -1;
    const int64_t instructions = u16(base + 10 + 2 * int64_t(n));
    int64_t p = 12 + 2 * int64_t(n) + instructions;
    // Flags with their repeat counts; then the sizes of the x coordinates.
    std::vector<uint8_t>& flags = _flagWork;
    flags.resize(points);
    for (uint32_t i = 0; i < points;) {
        if (!inGlyph(length, p, 1))
            return -1;
        const uint8_t f = g[p++];
        flags[i++] = f;
        // The next byte tells how many further points have the same flag: flag 0x09 followed by 3
        // fills four entries. A repeat running past the last point is cut off there.
        if (f & REPEAT) {
            if (!inGlyph(length, p, 1))
                return -1;
            for (uint32_t r = g[p++]; r > 0 && i < points; --r)
                flags[i++] = f;
        }
    }
    // All x deltas are stored before all y deltas, so the size of the x block must be summed from
    // the flags to find where y begins.
    int64_t xBytes = 0;
    for (uint32_t i = 0; i < points; ++i)
        xBytes += (flags[i] & X_SHORT) ? 1 : (flags[i] & X_SAME) ? 0 : 2;
    int64_t px = p, py = p + xBytes;
    // Coordinates are stored as deltas from the previous point. The running position starts at the
    // origin and carries on across contours.
    int32_t vx = 0, vy = 0;
    for (uint32_t i = 0; i < points; ++i) {
        const uint8_t f = flags[i];
        if (f & X_SHORT) {
            if (!inGlyph(length, px, 1))
                return -1;
            vx += (f & X_SAME) ? g[px] : -int32_t(g[px]);
            px += 1;
        } else if (!(f & X_SAME)) {
            if (!inGlyph(length, px, 2))
                return -1;
            vx += int16_t(u16(base + px));
            px += 2;
        }
        if (f & Y_SHORT) {
            if (!inGlyph(length, py, 1))
                return -1;
            vy += (f & Y_SAME) ? g[py] : -int32_t(g[py]);
            py += 1;
        } else if (!(f & Y_SAME)) {
            if (!inGlyph(length, py, 2))
                return -1;
            vy += int16_t(u16(base + py));
            py += 2;
        }
        x[first + i] = vx;
        y[first + i] = vy;
        offCurve[first + i] = (f & ON_CURVE) ? 0 : 1;
    }
    // Ends in the file count from this glyph's own first point; adding first makes them indices
    // into the shared arrays. With first = 8, a stored end of 3 becomes 11.
    for (int32_t i = 0; i < n; ++i)
        contourEnds[size_t(k + i)] = uint16_t(u16(base + 10 + 2 * i) + first);
    return k + n;
}

// The components of a composite glyph after k contours, each parsed into the arrays and moved
// by its offset or by its matched points, scaled where it says so. The new total, or -1.
int32_t TrueTypeReader::parseCompositeGlyph(const uint8_t* g, int64_t base, int64_t length,
                                            int32_t k, bool withMetrics, int depth) {
    int32_t total = k;
    int64_t p = 10;
    uint32_t flags = 0;
    do {
        if (!inGlyph(length, p, 4))
            return -1;
        flags = u16(base + p);
        const uint32_t component = u16(base + p + 2);
        p += 4;
        int32_t arg1 = 0, arg2 = 0;
        // Offsets are signed, point numbers are not: the byte FF is -1 as an offset but 255 as a
        // point number.
        const bool xy = flags & ARGS_ARE_XY_VALUES;
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            if (!inGlyph(length, p, 4))
                return -1;
            arg1 = xy ? int16_t(u16(base + p)) : int32_t(u16(base + p));
            arg2 = xy ? int16_t(u16(base + p + 2)) : int32_t(u16(base + p + 2));
            p += 4;
        } else {
            if (!inGlyph(length, p, 2))
                return -1;
            arg1 = xy ? int8_t(g[p]) : int32_t(g[p]);
            arg2 = xy ? int8_t(g[p + 1]) : int32_t(g[p + 1]);
            p += 2;
        }
        double m[4] = {1, 0, 0, 1}; // xscale, scale01, scale10, yscale
        bool transformed = true;
        if (flags & WE_HAVE_A_SCALE) {
            if (!inGlyph(length, p, 2))
                return -1;
            m[0] = m[3] = readF2Dot14(g + p);
            p += 2;
        } else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            if (!inGlyph(length, p, 4))
                return -1;
            m[0] = readF2Dot14(g + p);
            m[3] = readF2Dot14(g + p + 2);
            p += 4;
        } else if (flags & WE_HAVE_A_TWO_BY_TWO) {
            if (!inGlyph(length, p, 8))
                return -1;
            for (int i = 0; i < 4; ++i)
                m[i] = readF2Dot14(g + p + 2 * i);
            p += 8;
        } else {
            transformed = false;
        }
        // The component's points begin right after the last contour so far, the same start that
        // parseGlyph works out for itself.
        const uint32_t compFirst = total == 0 ? 0 : uint32_t(contourEnds[size_t(total) - 1]) + 1;
        // A nested composite's USE_MY_METRICS speaks for that composite, not for the glyph.
        const Metrics own =
            withMetrics && (flags & USE_MY_METRICS) != 0 ? Metrics::Read : Metrics::Skipped;
        // The component is parsed as stored because the shift to the side bearing applies once, to
        // the whole outline, in the outermost call.
        const int32_t after = parseGlyph(component, total, Alignment::AsStored, own, depth + 1);
        if (after < 0)
            return -1;
        // An empty component has nothing to move. The continue goes to the loop condition, so the
        // following components are still read.
        if (after == total)
            continue;
        const uint32_t compLast = contourEnds[size_t(after) - 1];
        // Scaling comes before the move, so the offset itself is not scaled and matched points are
        // compared in their scaled positions. Both old coordinates are saved first because each
        // new one depends on both.
        if (transformed) {
            for (uint32_t i = compFirst; i <= compLast; ++i) {
                const double ox = x[i], oy = y[i];
                x[i] = roundToInt32(ox * m[0] + oy * m[2]);
                y[i] = roundToInt32(ox * m[1] + oy * m[3]);
            }
        }
        int32_t dx = 0, dy = 0;
        if (xy) {
            dx = arg1;
            dy = arg2;
        } else if (uint32_t(arg1) < compFirst && arg2 < 0x8000 &&
                   compFirst + uint32_t(arg2) <= compLast) {
            // Moves the component so that its point arg2 lands on the already placed point arg1:
            // with these at (30, 10) and (100, 50) the shift is (70, 40). Point numbers out of
            // range leave the component where it is.
            dx = x[uint32_t(arg1)] - x[compFirst + uint32_t(arg2)];
            dy = y[uint32_t(arg1)] - y[compFirst + uint32_t(arg2)];
        }
        if (dx != 0 || dy != 0) {
            for (uint32_t i = compFirst; i <= compLast; ++i) {
                x[i] += dx;
                y[i] += dy;
            }
        }
        total = after;
    } while (flags & MORE_COMPONENTS);
    return total;
}

// Appends a glyph after the first k contours and returns the new total, or -1. Depth 0 is the
// outermost glyph. After a failure the arrays may hold part of an outline.
int32_t TrueTypeReader::parseGlyph(uint32_t glyph, int32_t k, Alignment alignment, Metrics metrics,
                                   int depth) {
    const bool align = alignment == Alignment::ToSideBearing;
    const bool withMetrics = metrics == Metrics::Read;
    // The budget is shared by the whole tree of components, so only the outermost call may refill
    // it.
    if (depth == 0)
        _componentsLeft = MAX_COMPONENTS;
    // Nesting and the total number of component parses are bounded, so that cycles and
    // fan-outs of composites end.
    if (depth > MAX_COMPOSITE_DEPTH || --_componentsLeft < 0 || k < 0 ||
        size_t(k) > contourEnds.size())
        return -1;
    const uint32_t first = k == 0 ? 0 : uint32_t(contourEnds[size_t(k) - 1]) + 1;
    int64_t length = 0;
    const uint8_t* g = glyphData(glyph, &length);
    // u16 takes positions in the program while inGlyph takes offsets in the glyph; base converts
    // between them.
    const int64_t base = g ? g - _program : 0;
    // A negative count marks a composite. Data shorter than the 10-byte header is treated as an
    // empty glyph.
    int32_t n = length >= 10 ? int16_t(u16(base)) : 0;
    if (withMetrics) {
        // The bounding box supplies fallback metrics, which readMetrics then replaces where hmtx
        // has values; the reverse order would discard the real metrics.
        if (n != 0) {
            xMin = int16_t(u16(base + 2));
            yMin = int16_t(u16(base + 4));
            xMax = int16_t(u16(base + 6));
            yMax = int16_t(u16(base + 8));
            leftSideBearing = xMin;
            advance = xMax - xMin;
        }
        readMetrics(glyph);
    }
    if (n == 0)
        return k;
    const int32_t total = n > 0 ? parseSimpleGlyph(g, base, length, k, n, first)
                                : parseCompositeGlyph(g, base, length, k, withMetrics, depth);
    if (total < 0)
        return -1;
    // Shifts the outline so that its left edge lies at the side bearing: with xMin 20 and bearing
    // 50, each x grows by 30. The box moves along, so xMax - xMin is unchanged.
    if (align && total > 0 && leftSideBearing != xMin) {
        const int32_t d = leftSideBearing - xMin;
        const uint32_t last = contourEnds[size_t(total) - 1];
        for (uint32_t i = first; i <= last; ++i)
            x[i] += d;
        xMax += d;
        xMin = leftSideBearing;
    }
    return total;
}
