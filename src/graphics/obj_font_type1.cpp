// The font object's program readers: finding the embedded program, and the Type 1 reader
// (clear text with /FontMatrix and /Encoding, the eexec-encrypted private part with /Subrs,
// /lenIV and /CharStrings) for embedded programs and Type 1 files (PFA, PFB, hexadecimal).
#include "graphics/obj_font.h"

#include <cctype>
#include <cstring>

#include "base/c_locale.h"
#include "base/obj_trfm.h"
#include "graphics/font_store.h"
#include "infra/hex_digit.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// NUL counts as white space here, as it does in PostScript, so padding bytes between tokens are
// passed over.
bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}
// Brackets and slashes are token bytes too, so "/a/b" or "[/a" comes back from tokenAt as one
// token, and a caller that needs the parts cuts it itself.
bool isTokenByte(uint8_t c) {
    return c > 32 && c < 128;
}
bool isHex(uint8_t c) {
    return hexDigitValue(c) >= 0;
}

// Position after the white space from pos.
int64_t skipSpace(const uint8_t* b, int64_t length, int64_t pos) {
    while (pos < length && isSpace(b[pos]))
        ++pos;
    return pos;
}

// The token at or after pos: its start and end (start == end when none).
void tokenAt(const uint8_t* b, int64_t length, int64_t pos, int64_t* start, int64_t* end) {
    while (pos < length && !isTokenByte(b[pos]))
        ++pos;
    *start = pos;
    // A token is cut at 255 bytes; the rest of a longer run is read as the next token.
    while (pos < length && isTokenByte(b[pos]) && pos - *start < 255)
        ++pos;
    *end = pos;
}

// The whole token has to match: "dup/A" is not "dup".
bool tokenIs(const uint8_t* b, int64_t start, int64_t end, const char* text) {
    const int64_t n = int64_t(std::strlen(text));
    return end - start == n && std::memcmp(b + start, text, size_t(n)) == 0;
}

// A miss returns length, not -1. Callers rely on this: pos + find(b + pos, length - pos, ...) is
// exactly length when the text is absent, so one range check covers both a miss and a match too
// near the end.
int64_t find(const uint8_t* b, int64_t length, const char* text,
             ObjFont::Search search = ObjFont::Search::Forward) {
    return ObjFont::findText(reinterpret_cast<const char*>(b), length, text,
                             int64_t(std::strlen(text)), search);
}

// A signed decimal number after the first digit or sign at or after pos; lenIV may be -1.
int64_t readSigned(const uint8_t* b, int64_t length, int64_t pos, int64_t* end) {
    while (pos < length && !std::isdigit(b[pos]) && b[pos] != '-')
        ++pos;
    bool negative = false;
    // The sign has to be taken here because readNumber skips everything that is not a digit. For "
    // -1 def" the scan stops at '-', readNumber reads 1 and the result is -1.
    if (pos < length && b[pos] == '-') {
        negative = true;
        ++pos;
    }
    const int64_t v =
        ObjFont::readNumber(reinterpret_cast<const char*>(b + pos), length - pos, end);
    *end += pos;
    return negative ? -v : v;
}

// The header may stand at the start or behind the six-byte segment header of a PFB file, which
// begins with 0x80.
bool hasType1Header(const uint8_t* data, int64_t size) {
    auto starts = [&](int64_t at) {
        for (const char* h : {"%!FontType1", "%!PS-AdobeFont"}) {
            const int64_t n = int64_t(std::strlen(h));
            if (size - at >= n && std::memcmp(data + at, h, size_t(n)) == 0)
                return true;
        }
        return false;
    };
    return starts(0) || (size > 6 && data[0] == 0x80 && starts(6));
}

} // namespace

// --- text helpers ---

int64_t ObjFont::findText(const char* buffer, int64_t length, const char* text, int64_t textLength,
                          Search search) {
    const bool forward = search == Search::Forward;
    // An empty search text counts as not found, like a text longer than the buffer.
    if (textLength <= 0 || length < textLength)
        return length;
    if (forward) {
        for (int64_t i = 0; i + textLength <= length; ++i)
            if (std::memcmp(buffer + i, text, size_t(textLength)) == 0)
                return i;
    } else {
        for (int64_t i = length - textLength; i >= 0; --i)
            if (std::memcmp(buffer + i, text, size_t(textLength)) == 0)
                return i;
    }
    return length;
}

// Skips to the first digit and reads decimal digits from there; a sign before them is ignored.
// Without a digit the result is 0 and end is length. end is relative to buffer, so callers add
// their own offset.
int64_t ObjFont::readNumber(const char* buffer, int64_t length, int64_t* end) {
    int64_t i = 0;
    while (i < length && !std::isdigit(uint8_t(buffer[i])))
        ++i;
    if (i == length) {
        *end = length;
        return 0;
    }
    int64_t v = 0;
    while (i < length && std::isdigit(uint8_t(buffer[i]))) {
        // Numbers beyond any program's size are held at a bound rather than overflowing.
        if (v < 1000000000)
            v = v * 10 + (buffer[i] - '0');
        // Digits beyond the bound are still consumed, so end lands after the whole number. The
        // largest result is 9,999,999,999, which fits 64 bits but not 32.
        ++i;
    }
    *end = i;
    return v;
}

// Returns the position after the token, relative to buffer; text is empty when no token is left.
int64_t ObjFont::readToken(const char* buffer, int64_t length, std::string* text) {
    int64_t start = 0, end = 0;
    tokenAt(reinterpret_cast<const uint8_t*>(buffer), length, 0, &start, &end);
    text->assign(buffer + start, size_t(end - start));
    return end;
}

// Decodes in place, which works because two digits are read for each byte written, so out stays
// behind i. Bytes that are not digits are skipped and a last unpaired digit is dropped: "4A 6b 7"
// gives 4A 6B and returns 2.
int64_t ObjFont::hexToBinary(uint8_t* buffer, int64_t length) {
    int64_t out = 0;
    int high = -1;
    for (int64_t i = 0; i < length; ++i) {
        const uint8_t c = buffer[i];
        if (!isHex(c))
            continue;
        const int v = hexDigitValue(c);
        if (high < 0) {
            high = v;
        } else {
            buffer[out++] = uint8_t(high << 4 | v);
            high = -1;
        }
    }
    return out;
}

// The key moves on with the cipher byte, not the plain one, so bytes must be passed in order from
// the first. The 16-bit cast is the cipher's modulus. With key 55665 (hex D971) a cipher byte D9
// gives plain 0.
uint8_t ObjFont::decryptByte(uint8_t cipher, uint16_t* key) {
    const uint8_t plain = uint8_t(cipher ^ (*key >> 8));
    *key = uint16_t((cipher + *key) * 52845u + 22719u);
    return plain;
}

// Covers the four lead bytes as well: they carry no text, but the key has to pass through them.
// readEexec steps over them afterwards.
void ObjFont::decryptEexec(uint8_t* buffer, int64_t length) {
    uint16_t key = 55665;
    for (int64_t i = 0; i < length; ++i)
        buffer[i] = decryptByte(buffer[i], &key);
}

// Each call starts from the same key, so charstrings can be decrypted one by one in any order. The
// work is done in place, so a second call on the same bytes would scramble them.
void ObjFont::decryptCharstring(uint8_t* buffer, int64_t length) {
    uint16_t key = 4330;
    for (int64_t i = 0; i < length; ++i)
        buffer[i] = decryptByte(buffer[i], &key);
}

namespace {

// What a glyph or a subroutine entry holds once its length is read.
struct Charstring {
    // Points into the buffer given to takeCharstring and owns nothing; it holds only while that
    // buffer keeps its place.
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
};

// The charstring of byteLength bytes that follows the length ending at pos and its RD token:
// decrypted in place (lenIV -1: stored clear), the bytes after lenIV's handed out, pos moved
// past it and its ND token. False where the program ends first.
bool takeCharstring(uint8_t* data, int64_t length, int64_t& pos, int64_t byteLength, int32_t lenIV,
                    Charstring& out) {
    if (length - pos <= byteLength + 4)
        return false;
    int64_t ts = 0, te = 0;
    // The token's spelling is not checked, since a font may name this operator as it likes,
    // commonly RD or -|.
    tokenAt(data, length, skipSpace(data, length, pos), &ts, &te);
    // Exactly one separator follows the token. Skipping more white space would swallow binary
    // bytes that happen to have the value of a blank.
    pos = te + 1;
    // Checked again because the token and its separator have used up some of the room tested
    // above.
    if (byteLength >= length - pos)
        return false;
    if (lenIV >= 0) {
        // An entry shorter than its own lead bytes would give a negative count.
        if (byteLength < lenIV)
            return false;
        ObjFont::decryptCharstring(data + pos, byteLength);
        // With a length of 24 and lenIV 4, all 24 bytes are decrypted and the last 20 are handed
        // out.
        out = {data + pos + lenIV, int32_t(byteLength - lenIV)};
    } else {
        out = {data + pos, int32_t(byteLength)};
    }
    pos += byteLength;
    tokenAt(data, length, skipSpace(data, length, pos), &ts, &te);
    pos = te;
    return true;
}

} // namespace

// --- finding the program ---

bool ObjFont::readEmbedded() {
    // Set only from a reader's result, so every early return below leaves the answer false.
    bool good = false;
    pdfTry([&] {
        CosObj dict = _font->object();
        // A composite font keeps its descriptor in the descendant font's dictionary, not in its
        // own.
        if (_font->isType0())
            dict = _font->descendant;
        if (CosObjGetType(dict) != CosDict)
            return;
        CosObj descriptor = pdfDictGet(dict, "FontDescriptor");
        if (CosObjGetType(descriptor) != CosDict)
            return;
        enum { TYPE1, TRUETYPE, CFF } kind;
        // The keys are tried in the order FontFile, FontFile3, FontFile2, and the first one that
        // holds a stream decides the kind.
        CosObj stream = pdfDictGet(descriptor, "FontFile");
        int64_t length1 = 0, length2 = 0;
        if (CosObjGetType(stream) == CosStream) {
            kind = TYPE1;
            CosObj sd = CosStreamDict(stream);
            CosObj l1 = pdfDictGet(sd, "Length1"), l2 = pdfDictGet(sd, "Length2"),
                   l3 = pdfDictGet(sd, "Length3");
            // All three lengths have to be integers, though only the first two are used: they tell
            // where the clear text ends and how long the encrypted part is.
            if (CosObjGetType(l1) != CosInteger || CosObjGetType(l2) != CosInteger ||
                CosObjGetType(l3) != CosInteger)
                return;
            length1 = pdfGetInt(l1);
            length2 = pdfGetInt(l2);
        } else if (stream = pdfDictGet(descriptor, "FontFile3");
                   CosObjGetType(stream) == CosStream) {
            // Under FontFile3 the subtype picks the reader: bare CFF data goes to the CFF reader,
            // an OpenType wrapper to the TrueType one, and other subtypes are refused.
            CosObj sub = pdfDictGet(CosStreamDict(stream), "Subtype");
            if (CosObjGetType(sub) != CosName)
                return;
            if (pdfNameIs(sub, "Type1C") || pdfNameIs(sub, "CIDFontType0C"))
                kind = CFF;
            else if (pdfNameIs(sub, "OpenType"))
                kind = TRUETYPE;
            else
                return;
        } else if (stream = pdfDictGet(descriptor, "FontFile2");
                   CosObjGetType(stream) == CosStream) {
            kind = TRUETYPE;
        } else {
            return;
        }
        // The program must be smaller than the scratch buffer the font model keeps.
        const size_t limit = size_t(std::max<int64_t>(contentBufferSize(), CONTENT_BUFFER_STEP));
        std::vector<char> data;
        if (!pdfReadStreamData(stream, data, limit) || data.size() < 30 || data.size() >= limit)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        const int64_t size = int64_t(data.size());
        if (kind == TYPE1)
            good = readType1Program(bytes, size, length1, length2);
        else if (kind == TRUETYPE)
            good = readTrueTypeProgram(bytes, size);
        else
            good = readCFFProgram(bytes, size);
    });
    return good;
}

// --- Type 1 ---

bool ObjFont::readType1Program(const uint8_t* data, int64_t size, int64_t clearLength,
                               int64_t encryptedLength) {
    if (!data || !hasType1Header(data, size))
        return false;
    // The second length is compared with what the first leaves over, so no sum of two large
    // lengths is formed.
    if (clearLength < 0 || encryptedLength < 0 || clearLength > size ||
        encryptedLength > size - clearLength)
        return false;
    const char* text = reinterpret_cast<const char*>(data);
    if (!readFontMatrix(text, clearLength) || !readEncoding(text, clearLength))
        return false;
    // The encrypted part is copied because readEexec decodes its input in place, while data is
    // read-only here.
    std::vector<uint8_t> part(data + clearLength, data + clearLength + encryptedLength);
    return readEexec(part.data(), int64_t(part.size()));
}

// Reads from the file's current position to its end; the file is not closed here.
bool ObjFont::readType1File(FILE* file) {
    if (!file)
        return false;
    const int64_t limit = std::max<int64_t>(contentBufferSize(), CONTENT_BUFFER_STEP);
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (int64_t(data.size()) >= limit)
            return false;
    }
    const int64_t size = int64_t(data.size());
    const uint8_t* b = data.data();
    if (!hasType1Header(b, size) || size < 520)
        return false;
    const int64_t eexec = find(b, size, "eexec");
    // Also catches a missing "eexec", for which find returns size. At least 520 bytes have to
    // follow, room for the trailer of 512 zeros.
    if (eexec >= size - 520)
        return false;
    const int64_t start = skipSpace(b, size, eexec + 5);
    // Searched from the end because the closing "cleartomark" belongs to the trailer, behind the
    // encrypted data.
    const int64_t clear = find(b, size, "cleartomark", ObjFont::Search::Backward);
    if (clear >= size || clear <= start)
        return false;
    // Walks back over the trailer until 512 zeros are counted, passing over line ends and other
    // bytes between them. end is then the first of those zeros, which is where the encrypted part
    // stops.
    int64_t zeros = 0, end = clear;
    for (int64_t i = clear - 1; i >= start && zeros < 512; --i) {
        if (b[i] == '0') {
            ++zeros;
            end = i;
        }
    }
    if (zeros < 512)
        return false;
    const char* text = reinterpret_cast<const char*>(b);
    if (!readFontMatrix(text, eexec) || !readEncoding(text, eexec))
        return false;
    return readEexec(data.data() + start, end - start);
}

bool ObjFont::readFontMatrix(const char* text, int64_t length) {
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    // These values stand when the program has no /FontMatrix: a thousand glyph units to one text
    // unit.
    double m[6] = {0.001, 0, 0, 0.001, 0, 0};
    const int64_t at = find(b, length, "/FontMatrix");
    if (at < length) {
        const int64_t open = at + find(b + at, length - at, "[");
        // Six one-digit numbers with five blanks between them already take 11 characters.
        if (open >= length || length - open - 1 <= 11)
            return false;
        // The number parser needs a terminated string, so up to 255 characters after the bracket
        // are copied and closed with a zero.
        char buf[256];
        const size_t copy = size_t(std::min<int64_t>(length - open - 1, 255));
        std::memcpy(buf, text + open + 1, copy);
        buf[copy] = 0;
        char* p = buf;
        for (double& v : m) {
            char* end = nullptr;
            v = strtodC(p, &end);
            if (end == p)
                return false;
            p = end;
        }
    }
    // Reached only after all six numbers are read, so a refused program leaves the earlier matrix
    // in place.
    Object::Release(_fontMatrix);
    // The program lists a b c d tx ty; the constructor is given the x row (a, c, tx) first and
    // then the y row (b, d, ty).
    _fontMatrix = new ObjTrfm(m[0], m[2], m[4], m[1], m[3], m[5]);
    return true;
}

bool ObjFont::readEncoding(const char* text, int64_t length) {
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    const int64_t at = find(b, length, "/Encoding");
    if (at >= length)
        return false;
    const int64_t value = skipSpace(b, length, at + 10);
    if (length - value <= 20)
        return false;
    if (length - value >= 16 && std::memcmp(b + value, "StandardEncoding", 16) == 0) {
        // The standard encoding is expressed by an empty table, not by 256 names.
        _codeNames.clear();
        return true;
    }
    std::vector<std::string> names(256);
    const int64_t array = value + find(b + value, length - value, "array");
    if (array < length - 20) {
        int64_t pos = array + 6;
        // The usual form first fills the array in a loop ending in "for". When that word comes
        // before the first "dup", reading starts behind it; otherwise it starts right after
        // "array".
        const int64_t firstDup = pos + find(b + pos, length - pos, "dup");
        const int64_t loop = pos + find(b + pos, length - pos, "for");
        if (loop < firstDup)
            pos = loop + 4;
        for (;;) {
            int64_t s = 0, e = 0;
            tokenAt(b, length, pos, &s, &e);
            // The first token other than "dup", such as "readonly" or "def", ends the list.
            if (!tokenIs(b, s, e, "dup"))
                break;
            int64_t numberEnd = 0;
            const int64_t code = readNumber(text + e, length - e, &numberEnd);
            numberEnd += e;
            int64_t ns = 0, ne = 0;
            tokenAt(b, length, numberEnd, &ns, &ne);
            if (code > 255 || ns < 5 || length - ne <= 5 || ne - ns < 2 || b[ns] != '/')
                return false;
            // The first name given for a code wins: "dup 65 /A put dup 65 /B put" keeps A.
            if (names[size_t(code)].empty())
                names[size_t(code)].assign(text + ns + 1, size_t(ne - ns - 1));
            int64_t ps = 0, pe = 0;
            tokenAt(b, length, skipSpace(b, length, ne), &ps, &pe);
            pos = pe;
        }
    } else {
        // Without "array" the value has to be a literal list of names, numbered from code 0 in the
        // order they stand.
        const int64_t open = value + find(b + value, length - value, "[");
        if (open >= length - 10)
            return false;
        int64_t pos = open + 1;
        size_t code = 0;
        for (;;) {
            int64_t s = 0, e = 0;
            tokenAt(b, length, pos, &s, &e);
            if (s >= e)
                return false;
            if (b[s] == ']')
                break;
            // Names written together ("/a/b") are separate tokens.
            int64_t cut = s + 1;
            while (cut < e && b[cut] != '/' && b[cut] != ']')
                ++cut;
            // The closing bracket was tested before this, so a list of exactly 256 names passes
            // and a 257th is refused.
            if (b[s] != '/' || code >= 256)
                return false;
            names[code++].assign(text + s + 1, size_t(cut - s - 1));
            // Reading goes on at the cut, not at the token's end: "/a/b]" gives a, then b, then
            // the bracket.
            pos = cut;
        }
    }
    if (names[0].empty())
        names[0] = ".notdef";
    // The table is replaced only when the whole array was read; a refusal leaves the old one.
    _codeNames = std::move(names);
    return true;
}

bool ObjFont::readEexec(uint8_t* data, int64_t length) {
    if (length < 5)
        return false;
    bool headerSkipped = false;
    // Four hexadecimal digits at the start mark the hexadecimal form; the Type 1 format keeps
    // binary data from beginning that way.
    if (isHex(data[0]) && isHex(data[1]) && isHex(data[2]) && isHex(data[3])) {
        length = hexToBinary(data, length);
    } else if (data[0] == 0x80) {
        data += 6;
        length -= 6;
        headerSkipped = true;
    }
    for (int attempt = 0; attempt < 2 && length >= 5; ++attempt) {
        // A fresh copy for each attempt, since decryption overwrites it. The charstrings handed to
        // the store point into _program, so it must not be resized or reassigned after a
        // successful read.
        _program.assign(data, data + length);
        _program.resize(size_t(length) + 8, 0);
        decryptEexec(_program.data(), length);
        if (readPrivate(_program.data() + 4, length - 4))
            return true;
        // readPrivate creates _store once it finds /Private. A store therefore means the
        // decryption was right and the fault lies further on, where reading again from another
        // offset would not help.
        if (!headerSkipped || _store)
            break;
        // Not a segment header after all: read again with its six bytes.
        data -= 6;
        length += 6;
        headerSkipped = false;
    }
    _program.clear();
    return false;
}

bool ObjFont::readPrivate(uint8_t* data, int64_t length) {
    const char* text = reinterpret_cast<const char*>(data);
    const int64_t priv = find(data, length, "/Private");
    if (priv >= length)
        return false;
    if (!_store)
        _store = new FontStore();
    const int64_t from = priv + 9;
    if (from >= length)
        return false;
    const int64_t chars = from + find(data + from, length - from, "/CharStrings");
    if (chars >= length - 30)
        return false;
    int32_t lenIV = 4;
    // Has to run before the glyphs: it sets lenIV, which their charstrings need too. Its range
    // ends at /CharStrings, so glyph data is not searched.
    if (!readSubrs(data + from, chars - from, &lenIV))
        return false;
    int64_t pos = 0;
    const int64_t count = readNumber(text + chars + 13, length - chars - 13, &pos);
    pos += chars + 13;
    // Every entry takes more than a few bytes: a count beyond the program is refused.
    if (count < 1 || count > length || length - pos <= 20)
        return false;
    const int64_t begin = pos + find(data + pos, length - pos, "begin");
    if (begin >= length - 5)
        return false;
    _store->initGlyphs(int32_t(count), FontStore::GlyphKeys::ByName);
    pos = begin + 5;
    for (int64_t k = 0; k < count; ++k) {
        pos = skipSpace(data, length, pos);
        if (length - pos < 3)
            return false;
        int64_t s = 0, e = 0;
        tokenAt(data, length, pos, &s, &e);
        // The count is an upper bound; a dictionary that ends earlier is accepted with the glyphs
        // read so far.
        if (tokenIs(data, s, e, "end"))
            return true;
        if (length - e < 7 || e - s < 1)
            return false;
        const char* name = text + s + (data[s] == '/' ? 1 : 0);
        const int32_t nameLength = int32_t(e - s - (data[s] == '/' ? 1 : 0));
        int64_t numberEnd = 0;
        // Only the low 16 bits are kept, so the length stays within 0 to 65535 and the 32-bit
        // counts hold it.
        const int64_t L = readNumber(text + e, length - e, &numberEnd) & 0xFFFF;
        pos = numberEnd + e;
        Charstring glyph;
        if (!takeCharstring(data, length, pos, L, lenIV, glyph))
            return false;
        _store->addNamed(name, nameLength, glyph.bytes, glyph.count);
    }
    return true;
}

bool ObjFont::readSubrs(uint8_t* data, int64_t length, int32_t* lenIVOut) {
    const char* text = reinterpret_cast<const char*>(data);
    int32_t lenIV = 4;
    const int64_t subrs = find(data, length, "/Subrs");
    const int64_t lenIVAt = find(data, length, "/lenIV");
    auto readLenIV = [&] {
        int64_t end = 0;
        const int64_t v = readSigned(data, length, lenIVAt + 6, &end);
        // -1: the charstrings are not encrypted; other values beyond a charstring are refused
        // later.
        lenIV = v < 0 ? -1 : int32_t(std::min<int64_t>(v, 65535));
    };
    // A program without subroutines is valid. /lenIV may then stand anywhere in the range.
    if (subrs >= length - 10) {
        if (lenIVAt < length)
            readLenIV();
        *lenIVOut = lenIV;
        return true;
    }
    // Accepted only ahead of /Subrs. A later match, which could be chance bytes inside the binary
    // entries, is ignored and 4 stands.
    if (lenIVAt < subrs)
        readLenIV();
    *lenIVOut = lenIV;
    int64_t pos = 0;
    const int64_t count = readNumber(text + subrs + 7, length - subrs - 7, &pos);
    pos += subrs + 7;
    if (pos >= length)
        return false;
    if (count == 0)
        return true;
    if (count > length)
        return false;
    _store->initSubrs(int32_t(count));
    const int64_t array = pos + find(data + pos, length - pos, "array");
    if (array >= length - 5)
        return false;
    pos = array + 5;
    for (int64_t k = 0; k < count; ++k) {
        if (length - pos < 7)
            return false;
        // Searching for the next "dup" passes over whatever closes the previous entry, such as the
        // second word of "noaccess put". When none is left, the subroutines read so far are
        // enough.
        const int64_t dup = pos + find(data + pos, length - pos, "dup");
        if (dup >= length)
            return true;
        pos = dup + 3;
        int64_t end = 0;
        const int64_t index = readNumber(text + pos, length - pos, &end);
        pos += end;
        const int64_t L = readNumber(text + pos, length - pos, &end) & 0xFFFF;
        pos += end;
        Charstring subr;
        if (!takeCharstring(data, length, pos, L, lenIV, subr))
            return false;
        // Entries carry their own index, so they may come in any order. The clamp keeps an index
        // above the 32-bit range from wrapping to a small or negative one.
        _store->setSubr(int32_t(std::min<int64_t>(index, INT32_MAX)), subr.bytes, subr.count);
    }
    return true;
}
