// Reader of TrueType and OpenType programs: the table directory, maxp, head, hhea and hmtx
// limits and metrics, glyph data through loca and glyf (simple and composite glyphs into point
// arrays sized once from maxp), the character maps of cmap and the embedding flags of OS/2.
// An OpenType program with a CFF table gets a CFF reader instead of glyf outlines.
//
// Every offset, length and count read from the program is checked against the program and the
// arrays it sizes; glyphs that do not fit are refused. The program is not owned.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CFFReader;

class TrueTypeReader {
public:
    TrueTypeReader(const uint8_t* program, int64_t size, bool* ok);
    ~TrueTypeReader();
    TrueTypeReader(const TrueTypeReader&) = delete;
    TrueTypeReader& operator=(const TrueTypeReader&) = delete;

    // True when the version tag is "OTTO" or "typ1".
    bool readTableDirectory();
    bool readCmap();

    // Start and length of a glyph's data; null for a glyph without data.
    const uint8_t* glyphData(uint32_t glyph, int64_t* length) const;
    bool isEmptyGlyph(uint32_t glyph) const;
    // Whether a parsed glyph's points are shifted so that xMin is the left side bearing, and
    // whether the glyph's box and hmtx metrics are read into xMin..advance.
    enum class Alignment : bool { AsStored, ToSideBearing };
    enum class Metrics : bool { Skipped, Read };
    // Parses a glyph into the arrays after `contours` contours; the new total, or -1 when the
    // glyph is refused (beyond the arrays, nested too deep, malformed).
    int32_t parseGlyph(uint32_t glyph, int32_t contours, Alignment alignment, Metrics metrics,
                       int depth = 0);
    // Parses with metrics and alignment from the first contour: the contour count or -1.
    int32_t loadGlyph(uint32_t glyph);

    uint32_t macGlyph(uint32_t code) const;
    uint32_t unicodeGlyph(uint32_t code) const;
    uint32_t winByteGlyph(uint32_t code) const;
    bool hasMacTables() const;
    bool hasAnyTables() const { return hasMacTables() || _unicode.valid() || !_winBytes.empty(); }
    bool hasUnicodeTable() const { return _unicode.valid(); }
    bool hasWinByteTable() const { return !_winBytes.empty(); }
    bool isEmbeddable() const;
    CFFReader* cff() const { return _cff.get(); }
    bool hasCmap() const { return _cmap >= 0; }

    // Arrays of the last parsed glyph.
    std::vector<int32_t> x, y;
    std::vector<uint8_t> offCurve;
    std::vector<uint16_t> contourEnds;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0, leftSideBearing = 0, advance = 0;

    uint32_t numGlyphs = 0, maxPoints = 0, maxContours = 0, maxCompositePoints = 0,
             maxCompositeContours = 0, numberOfHMetrics = 0, unitsPerEm = 0;
    bool shortLoca = true;

    // Composite glyphs nest at most this deep.
    static constexpr int MAX_COMPOSITE_DEPTH = 16;
    static constexpr int MAX_COMPONENTS = 4096;

private:
    struct Segments {
        uint32_t segCount = 0;
        std::vector<uint16_t> ends, starts, deltas, rangeOffsets;
        int64_t rangeOffsetPos = 0; // position of the range-offset array in the program
        bool valid() const { return segCount > 0; }
    };
    bool readSegments(int64_t pos, Segments& out) const;
    uint32_t segmentLookup(const Segments& s, uint32_t code) const;
    bool readMetrics(uint32_t glyph);
    // The steps of parseGlyph.
    int32_t parseSimpleGlyph(const uint8_t* g, int64_t base, int64_t length, int32_t k, int32_t n,
                             uint32_t first);
    int32_t parseCompositeGlyph(const uint8_t* g, int64_t base, int64_t length, int32_t k,
                                bool withMetrics, int depth);
    bool in(int64_t pos, int64_t n) const {
        return pos >= 0 && n >= 0 && pos <= _size && n <= _size - pos;
    }
    uint32_t u16(int64_t pos) const;
    uint32_t u32(int64_t pos) const;

    const uint8_t* _program;
    int64_t _size;
    int64_t _glyf = -1, _loca = -1, _maxp = -1, _head = -1, _cmap = -1, _hhea = -1, _hmtx = -1,
            _vhea = -1, _vmtx = -1, _name = -1, _post = -1, _os2 = -1;
    int64_t _glyfLength = 0, _locaLength = 0, _hmtxLength = 0, _cmapLength = 0;
    std::vector<uint8_t> _winBytes, _macBytes;
    uint32_t _trimmedFirst = 0;
    std::vector<uint16_t> _trimmed;
    Segments _unicode, _mac;
    std::unique_ptr<CFFReader> _cff;
    std::vector<uint8_t> _flagWork;
    int _componentsLeft = 0;
};

// Value of a signed 2.14 fixed-point number.
double readF2Dot14(const uint8_t* bytes);
