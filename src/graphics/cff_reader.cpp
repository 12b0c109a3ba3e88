/*
 * Reads a CFF font program in place: its INDEX tables, DICTs, charset, encoding and Font DICT
 * selection. The constructor follows the fixed order of the leading tables, where each one's byte
 * size gives the start of the next, then uses the offsets found in the Top DICT for the rest. What
 * it collects serves the later lookups from glyph to string, from CID to Font DICT and from there
 * to subroutines. No font data is copied by the INDEX code, so the program bytes must outlive the
 * reader and any pointer it hands out.
 */
#include "graphics/cff_reader.h"

#include <algorithm>
#include <cstring>

#include "base/c_locale.h"
#include "pdf/fonts/font_encodings.h"

namespace {

// String ids below this number name strings fixed by the CFF format; higher ones count into the
// font's own String INDEX.
constexpr uint32_t STANDARD_STRINGS = 391;

// Big-endian, at most four bytes: 01 2C gives 300. There is no bounds check here, so the caller
// has to make sure that n bytes are available.
uint32_t readBig(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

// --- INDEX ---

bool CFFIndex::init(const uint8_t* program, int64_t size, int64_t pos) {
    // Cleared first, so a failed init leaves an INDEX whose entries all read as empty.
    _valid = false;
    _program = program;
    _pos = pos;
    if (pos < 0 || pos + 2 > size)
        return false;
    _count = readBig(program + pos, 2);
    // An empty INDEX is nothing but its two count bytes, with no offset size after them.
    if (_count == 0) {
        _byteSize = 2;
        _valid = true;
        return true;
    }
    if (pos + 3 > size)
        return false;
    _offSize = program[pos + 2];
    if (_offSize < 1 || _offSize > 4)
        return false;
    const int64_t offsets = pos + 3;
    // There is one offset more than there are entries, since the end of an entry is the start of
    // the next.
    if (offsets + int64_t(_count + 1) * _offSize > size)
        return false;
    // Offsets count from the byte before the data, hence the - 1. At position 4, with 2 entries
    // and one-byte offsets, the offsets lie at 7 to 9 and the base is 9, so offset 1 leads to byte
    // 10, the first of the data.
    _dataBase = offsets + int64_t(_count + 1) * _offSize - 1;
    // Offsets start at 1 and never decrease; the last one bounds the data.
    uint32_t prev = 1;
    if (offsetAt(0) != 1)
        return false;
    // The order is checked once here so that entry can subtract neighbouring offsets without
    // getting a negative length.
    for (uint32_t i = 1; i <= _count; ++i) {
        const uint32_t o = offsetAt(i);
        if (o < prev)
            return false;
        prev = o;
    }
    if (_dataBase + int64_t(prev) > size)
        return false;
    // The last offset points just past the data. In the example above a last offset of 6 means 5
    // data bytes and a size of 9 + 6 - 4 = 11. The constructor uses this to find the next table.
    _byteSize = _dataBase + int64_t(prev) - pos;
    _valid = true;
    return true;
}

// i may equal the count, which reads the closing offset.
uint32_t CFFIndex::offsetAt(uint32_t i) const {
    return readBig(_program + _pos + 3 + int64_t(i) * _offSize, _offSize);
}

// Returns the length. On a bad index it is 0 and *data is left as it was; an entry that is present
// but empty also gives 0, so a caller who must tell them apart has to compare with the count.
int32_t CFFIndex::entry(uint32_t i, const uint8_t** data) const {
    if (!_valid || i >= _count)
        return 0;
    const uint32_t a = offsetAt(i);
    const uint32_t b = offsetAt(i + 1);
    *data = _program + _dataBase + a;
    return int32_t(b - a);
}

// --- DICT ---

bool CFFDictReader::readOperand(CFFOperand& out) {
    // The caller has checked that at least one byte is left.
    const uint8_t b0 = _data[_pos];
    auto need = [&](int n) { return _pos + n <= _length; };
    // The operand slots are used again for each operator, so an old real value must not linger.
    // The integer branches below set just the number and rely on the fresh default for the type.
    out = CFFOperand();
    // A real number is packed as two decimal characters per byte, high half first, until a half
    // byte of 15. The bytes 1E E2 A2 5F spell -2.25.
    if (b0 == 30) {
        static const char* const nibbleText[16] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                   "8", "9", ".", "E", "E-", "",  "-", ""};
        char text[256];
        size_t n = 0;
        ++_pos;
        bool end = false;
        while (!end) {
            if (!need(1))
                return false;
            const uint8_t b = _data[_pos++];
            for (int k = 0; k < 2 && !end; ++k) {
                const int nib = k == 0 ? b >> 4 : b & 15;
                if (nib == 15) {
                    end = true;
                    break;
                }
                const char* t = nibbleText[nib];
                const size_t tl = std::strlen(t);
                // Longer texts than a number needs are refused rather than cut.
                if (n + tl >= sizeof(text))
                    return false;
                std::memcpy(text + n, t, tl);
                n += tl;
            }
        }
        text[n] = 0;
        out.isInteger = false;
        // A number whose first half byte is already the end mark has no text and counts as 0.
        out.real = n ? strtodC(text, nullptr) : 0.0;
        return true;
    }
    if (b0 == 28) {
        if (!need(3))
            return false;
        // The cast to 16 bits brings in the sign: FF FE is -2 and not 65534.
        out.integer = int16_t(readBig(_data + _pos + 1, 2));
        _pos += 3;
        return true;
    }
    if (b0 == 29) {
        if (!need(5))
            return false;
        out.integer = int32_t(readBig(_data + _pos + 1, 4));
        _pos += 5;
        return true;
    }
    if (b0 >= 32 && b0 <= 246) {
        // One byte covers -107 to 107, with 139 standing for 0.
        out.integer = int32_t(b0) - 139;
        _pos += 1;
        return true;
    }
    if (b0 >= 247 && b0 <= 254) {
        if (!need(2))
            return false;
        const int32_t w = _data[_pos + 1];
        // Two bytes continue where one byte stops: 247 0 is 108 and 250 255 is 1131, while 251 0
        // is -108 and 254 255 is -1131.
        out.integer = b0 <= 250 ? (b0 - 247) * 256 + w + 108 : -(b0 - 251) * 256 - w - 108;
        _pos += 2;
        return true;
    }
    return false; // reserved bytes decode nothing
}

// Operands come before their operator, so they are gathered until an operator byte turns up. They
// stay readable until the next call overwrites them. False means the end of the data or an operand
// that could not be read, without a distinction.
bool CFFDictReader::next(int* op, int* operandCount) {
    int n = 0;
    while (_pos < _length) {
        const uint8_t b = _data[_pos];
        if (b < 28 || b == 31) {
            // Byte 12 introduces a two-byte operator, reported as 1200 plus the second byte: 12 7
            // becomes 1207. That keeps these apart from the one-byte operators, which stay below
            // 32.
            if (b == 12) {
                if (_pos + 1 >= _length)
                    return false;
                *op = 1200 + _data[_pos + 1];
                _pos += 2;
            } else {
                *op = b;
                _pos += 1;
            }
            *operandCount = n;
            return true;
        }
        // The count is tested before the read, as operand n would otherwise land behind the array.
        if (n == MAX_OPERANDS || !readOperand(_operands[n]))
            return false;
        ++n;
    }
    return false;
}

// --- reader ---

CFFReader::CFFReader(const uint8_t* program, int64_t size, bool* ok)
    : _program(program), _size(size) {
    *ok = false;
    if (!program || size < 8)
        return;
    // The third header byte is the header's own length, and the Name INDEX begins right after it.
    const int64_t header = program[2];
    if (header >= size - 4 || header < 4)
        return;
    // One name and one Top DICT are required, so a set of several fonts is refused.
    if (!_names.init(program, size, header) || _names.count() != 1)
        return;
    const int64_t topPos = header + _names.byteSize();
    if (topPos >= size - 4 || !_topDicts.init(program, size, topPos) || _topDicts.count() != 1)
        return;
    const int64_t stringPos = topPos + _topDicts.byteSize();
    if (stringPos >= size - 4 || !_strings.init(program, size, stringPos))
        return;
    const int64_t globalPos = stringPos + _strings.byteSize();
    // Where fewer than about four bytes remain there is no Global Subr INDEX to read, and the font
    // is accepted without one.
    if (globalPos < size - 4 && !_globalSubrs.init(program, size, globalPos))
        return;
    const uint8_t* top = nullptr;
    const int32_t topLength = _topDicts.entry(0, &top);
    // Has to come before everything below, as it fills in the offsets of the remaining tables.
    if (!readDict(top, topLength, 0, -1))
        return;
    if (_fdArray.valid()) {
        // Sized before the Font DICTs are read, because readDict stores subroutines only for an
        // index that already has a slot.
        _fdSubrs.resize(_fdArray.count());
        for (uint32_t i = 0; i < _fdArray.count(); ++i) {
            const uint8_t* fd = nullptr;
            const int32_t fdLength = _fdArray.entry(i, &fd);
            if (fdLength > 0)
                readDict(fd, fdLength, 0, int32_t(i)); // a broken Font DICT only loses its subrs
        }
    }
    // The number of charstrings is the number of glyphs, and the charset has no length of its own,
    // so this must be known before readCharset.
    if (!_charStrings.valid() || _charStrings.count() == 0)
        return;
    // The Top DICT merely recorded where the Private DICT lies. Its own offset is passed as the
    // base, since its subroutine offset counts from there.
    if (_privateSize > 0) {
        if (!slice(_privateOffset, _privateSize) ||
            !readDict(program + _privateOffset, int32_t(_privateSize), _privateOffset, -1))
            return;
    }
    // 0 and 1 select predefined encodings and are not positions in the program.
    if (encodingOffset > 1 && (encodingOffset >= size || !readEncoding()))
        return;
    // 0, 1 and 2 are the predefined charsets; glyphToSid then stays empty, which the lookups take
    // as the sign to use the fixed tables.
    if (charsetOffset > 2 && (charsetOffset >= size || !readCharset()))
        return;
    // Comes last because it joins the codes from the encoding with the string ids from the
    // charset.
    if (encodingOffset > 1)
        buildCodeToSid();
    *ok = true;
}

CFFReader::~CFFReader() = default;

// Handles Top, Private and Font DICTs alike. fd is -1 for the font's own DICTs and otherwise the
// index of the Font DICT, which decides where subroutines and matrices go. base is the position
// that a subroutine offset counts from.
bool CFFReader::readDict(const uint8_t* data, int32_t length, int64_t base, int32_t fd) {
    CFFDictReader dict(data, length);
    int op = 0, n = 0;
    // Demands the exact number of operands, all of them integers.
    auto integers = [&](int count) {
        if (n != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!dict.operand(i).isInteger)
                return false;
        return true;
    };
    // Without a further operator the walk ends; trailing operands are ignored.
    while (dict.next(&op, &n)) {
        switch (op) {
        case 13:
            // A malformed unique id is skipped, whereas bad offsets in the other cases make the
            // DICT fail.
            if (integers(1))
                uniqueId = dict.operand(0).integer;
            break;
        case 15:
            if (!integers(1))
                return false;
            charsetOffset = dict.operand(0).integer;
            break;
        case 16:
            if (!integers(1))
                return false;
            encodingOffset = dict.operand(0).integer;
            break;
        case 17:
            if (!integers(1) || !_charStrings.init(_program, _size, dict.operand(0).integer))
                return false;
            break;
        case 18: {
            if (!integers(2))
                return false;
            const int64_t sz = dict.operand(0).integer, off = dict.operand(1).integer;
            // The font's own Private DICT is left to the constructor. That of a Font DICT is read
            // at once, with the same fd, so that its subroutines reach the right slot.
            if (fd < 0) {
                _privateSize = sz;
                _privateOffset = off;
            } else if (sz > 0 && slice(off, sz)) {
                readDict(_program + off, int32_t(sz), off, fd);
            }
            break;
        }
        case 19: {
            if (!integers(1))
                return false;
            // With a Private DICT at 5000 and an operand of 120 the subroutines lie at 5120.
            const int64_t pos = base + int64_t(dict.operand(0).integer);
            // Read into a local first, so a bad INDEX does not replace one that is already stored.
            CFFIndex subrs;
            if (!subrs.init(_program, _size, pos))
                return false;
            if (fd < 0)
                _subrs = subrs;
            else if (size_t(fd) < _fdSubrs.size())
                _fdSubrs[size_t(fd)] = subrs;
            break;
        }
        case 1206:
            if (!integers(1))
                return false;
            charstringType = dict.operand(0).integer;
            break;
        case 1207: {
            if (n != 6)
                return false;
            double m[6];
            for (int i = 0; i < 6; ++i)
                m[i] = dict.operand(i).value();
            // The first matrix met is taken as it is, and so is one from the font's own DICTs.
            // After exactly one earlier matrix, that of Font DICT 0 is multiplied with it; those
            // of further Font DICTs have no effect then.
            if (_matrixCount == 0 || fd < 0) {
                std::copy(m, m + 6, fontMatrix);
            } else if (_matrixCount == 1 && fd == 0) {
                // The Font DICT's matrix first, then the top-level one.
                const double* t = fontMatrix;
                // Computed aside because t points at fontMatrix itself. A Font DICT scale of 0.001
                // and a top-level scale of 1 give 0.001.
                const double r[6] = {
                    m[0] * t[0] + m[1] * t[2],        m[0] * t[1] + m[1] * t[3],
                    m[2] * t[0] + m[3] * t[2],        m[2] * t[1] + m[3] * t[3],
                    m[4] * t[0] + m[5] * t[2] + t[4], m[4] * t[1] + m[5] * t[3] + t[5]};
                std::copy(r, r + 6, fontMatrix);
            }
            ++_matrixCount;
            break;
        }
        case 1230:
            cidKeyed = true;
            break;
        case 1236:
            if (!integers(1) || !_fdArray.init(_program, _size, dict.operand(0).integer))
                return false;
            break;
        case 1237:
            // The offset is checked here so that fdOfGlyph can read the format byte without a
            // check of its own.
            if (!integers(1) || dict.operand(0).integer < 0 || dict.operand(0).integer >= _size)
                return false;
            _fdSelect = dict.operand(0).integer;
            break;
        default:
            break;
        }
    }
    return true;
}

// Fills glyphToSid; in a CID-keyed font the same numbers are CIDs. It returns false if the table
// ends before all glyphs are covered.
bool CFFReader::readCharset() {
    const uint32_t glyphs = _charStrings.count();
    glyphToSid.assign(size_t(glyphs) + 1, 0);
    int64_t p = charsetOffset;
    auto need = [&](int64_t n) { return p + n <= _size; };
    if (!need(1))
        return false;
    const uint8_t format = _program[p++];
    // Glyph 0 is not listed in the table and keeps the 0 it was given above.
    uint32_t g = 1;
    if (format == 0) {
        for (; g < glyphs; ++g) {
            if (!need(2))
                return false;
            glyphToSid[g] = uint16_t(readBig(_program + p, 2));
            p += 2;
        }
        return true;
    }
    if (format != 1 && format != 2)
        return false;
    // The two range formats differ only in the width of the count that follows the first id.
    const int leftBytes = format == 1 ? 1 : 2;
    while (g < glyphs) {
        if (!need(2 + leftBytes))
            return false;
        const uint32_t first = readBig(_program + p, 2);
        const uint32_t left = readBig(_program + p + 2, leftBytes);
        p += 2 + leftBytes;
        // The count excludes the first glyph: first 34 with 2 left gives 34, 35 and 36. A range
        // that runs past the last glyph is cut off.
        for (uint32_t k = 0; k <= left && g < glyphs; ++k, ++g)
            glyphToSid[g] = uint16_t(first + k);
    }
    return true;
}

bool CFFReader::readEncoding() {
    glyphToCode.assign(512, 0);
    int64_t p = encodingOffset;
    auto need = [&](int64_t n) { return p + n <= _size; };
    if (!need(2))
        return false;
    const uint8_t formatByte = _program[p++];
    // The low seven bits are the format; the top bit announces a supplement after the main table.
    const int format = formatByte & 0x7f;
    if (format == 0) {
        const uint32_t n = _program[p++];
        if (!need(n))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (i + 1 < 512)
                glyphToCode[i + 1] = _program[p + i];
        // Moves past the codes so that a supplement is read from the right place.
        p += n;
    } else if (format == 1) {
        const uint32_t ranges = _program[p++];
        uint32_t g = 1;
        for (uint32_t r = 0; r < ranges; ++r) {
            if (!need(2))
                return false;
            const uint32_t first = _program[p], left = _program[p + 1];
            p += 2;
            // As in the charset, the count leaves out the first code. g keeps counting beyond 512
            // without storing, because 255 ranges of 256 codes could go far past the table.
            for (uint32_t k = 0; k <= left; ++k, ++g)
                if (g < 512)
                    glyphToCode[g] = uint8_t(first + k);
        }
    } else {
        return false;
    }
    // The supplement gives further codes to glyphs, as three bytes each: the code and a two-byte
    // string id. These go straight to codeToSid, since they name no glyph index.
    if (formatByte & 0x80) {
        if (!need(1))
            return false;
        const uint32_t n = _program[p++];
        if (!need(int64_t(n) * 3))
            return false;
        codeToSid.assign(512, 0);
        for (uint32_t i = 0; i < n; ++i, p += 3)
            codeToSid[_program[p]] = int16_t(readBig(_program + p + 1, 2));
    }
    return true;
}

// Expects glyphToCode as readEncoding leaves it, 512 entries long, which is why the loop is held
// to 512 glyphs.
void CFFReader::buildCodeToSid() {
    // If a supplement has filled the table already, its entries are kept, except where a glyph
    // below has the same code.
    if (codeToSid.empty())
        codeToSid.assign(512, 0);
    FontEncodings& enc = initFontEncodings();
    const uint32_t n = std::min<uint32_t>(_charStrings.count(), 512);
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t sid = 0;
        if (charsetOffset == 0) {
            // In this charset the string id equals the glyph index, up to 228.
            sid = i <= 228 ? uint16_t(i) : 0;
        } else if (charsetOffset == 1 || charsetOffset == 2) {
            // The expert tables are built on first use and then kept in the shared encodings
            // object.
            if (charsetOffset == 1 && !enc.expertCharset)
                enc.buildExpertCharset();
            if (charsetOffset == 2 && !enc.expertSubsetCharset)
                enc.buildExpertSubsetCharset();
            const uint16_t* t = charsetOffset == 1 ? enc.expertCharset : enc.expertSubsetCharset;
            sid = i < 256 ? t[i] : 0;
        } else {
            sid = i < glyphToSid.size() ? glyphToSid[i] : 0;
        }
        codeToSid[glyphToCode[i]] = int16_t(sid);
    }
}

// Looks in the charset read from the font if there is one, else in the predefined charset. A glyph
// outside the table gives 0, the id of .notdef.
uint32_t CFFReader::sidOfGlyph(uint32_t glyph) const {
    if (!glyphToSid.empty())
        return glyph < _charStrings.count() ? glyphToSid[glyph] : 0;
    if (charsetOffset == 0)
        return glyph < 229 ? glyph : 0;
    if ((charsetOffset == 1 || charsetOffset == 2) && glyph < 256) {
        FontEncodings& enc = initFontEncodings();
        if (charsetOffset == 1 && !enc.expertCharset)
            enc.buildExpertCharset();
        if (charsetOffset == 2 && !enc.expertSubsetCharset)
            enc.buildExpertSubsetCharset();
        return (charsetOffset == 1 ? enc.expertCharset : enc.expertSubsetCharset)[glyph];
    }
    return 0;
}

// A standard string is zero-terminated, but one from the font points into the program bytes and is
// not, so callers must go by the length.
bool CFFReader::sidString(uint32_t sid, const char** text, int32_t* length) const {
    if (sid < STANDARD_STRINGS) {
        FontEncodings& enc = initFontEncodings();
        if (!enc.standardStrings)
            enc.buildStandardStrings();
        *text = enc.standardStrings[sid];
        *length = int32_t(std::strlen(*text));
        return true;
    }
    const uint8_t* data = nullptr;
    // The font's own strings follow the standard ones: id 391 is entry 0 and id 393 is entry 2.
    const int32_t n = _strings.entry(sid - STANDARD_STRINGS, &data);
    // A length of 0 can be an empty string, so whether the id exists is judged by the count.
    if (sid - STANDARD_STRINGS >= _strings.count())
        return false;
    *text = reinterpret_cast<const char*>(data);
    *length = n;
    return true;
}

// Takes a CID, turns it into a glyph index and looks that up in the FDSelect table. Whatever
// cannot be resolved falls back to Font DICT 0.
int32_t CFFReader::fdOfGlyph(uint32_t cid) const {
    uint32_t glyph = cid;
    // No search is needed if the font has no charset of its own or if the CID stands at its own
    // index, as it does in fonts where the two numberings agree.
    if (!glyphToSid.empty() && !(cid < glyphToSid.size() && glyphToSid[cid] == cid)) {
        if (_cidToGlyph.empty()) {
            _cidToGlyph.assign(65536, -1);
            // Runs downwards so that the lowest glyph is written last and wins: if glyphs 3 and 9
            // both carry CID 40, the result is 3. The same order lets glyph 0 replace the spare
            // entry at the end of glyphToSid, which also holds 0.
            for (size_t g = glyphToSid.size(); g-- > 0;)
                _cidToGlyph[glyphToSid[g]] = int32_t(g);
        }
        const int32_t g = cid < 65536 ? _cidToGlyph[cid] : -1;
        if (g < 0)
            return 0;
        glyph = uint32_t(g);
    }
    if (_fdSelect < 0)
        return 0;
    int64_t p = _fdSelect;
    int32_t fd = 0;
    const uint8_t format = _program[p++];
    // Format 0 has one byte for each glyph; format 3 has ranges.
    if (format == 0) {
        if (p + glyph < _size)
            fd = _program[p + glyph];
    } else if (format == 3) {
        if (p + 2 > _size)
            return 0;
        const uint32_t ranges = readBig(_program + p, 2);
        p += 2;
        // A record is three bytes, but its range ends at the first glyph of the next record, so
        // five bytes are read while the step is three. With records (0, 1) and (100, 2), glyph 99
        // gets 1 and glyph 100 gets 2. The last range is closed by a final glyph number after the
        // records.
        for (uint32_t r = 0; r < ranges && p + 5 <= _size; ++r, p += 3) {
            const uint32_t first = readBig(_program + p, 2);
            const uint32_t next = readBig(_program + p + 3, 2);
            if (glyph >= first && glyph < next) {
                fd = _program[p + 2];
                break;
            }
        }
    }
    // An index without a slot in _fdSubrs is replaced by 0. The slot itself may still be missing
    // or empty, which fdSubrCount answers with 0.
    return fd < int32_t(_fdSubrs.size()) ? fd : 0;
}

int32_t CFFReader::fdSubrCount(int32_t fd) const {
    if (fd < 0 || size_t(fd) >= _fdSubrs.size() || !_fdSubrs[size_t(fd)].valid())
        return 0;
    return int32_t(_fdSubrs[size_t(fd)].count());
}

// The index is taken as it stands, with no subroutine bias added. A negative one is refused before
// the cast to unsigned, and a bad fd is caught because its count is 0.
int32_t CFFReader::fdSubr(int32_t fd, int32_t index, const uint8_t** data) const {
    if (index < 0 || index >= fdSubrCount(fd))
        return 0;
    return _fdSubrs[size_t(fd)].entry(uint32_t(index), data);
}
