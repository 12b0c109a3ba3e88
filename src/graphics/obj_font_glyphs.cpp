// Glyph selection of the font object: codes, glyph names, charstring lookup, the TrueType
// character-map decision and the CIDToGIDMap, and the string checks of the preflight report.
#include <cstring>

#include "graphics/cff_reader.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/obj_font.h"
#include "graphics/truetype_reader.h"
#include "pdf/cos/cos_access.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// The process-wide name buffer of glyphName: ".notdef" or a CFF string.
char gNameBuffer[260];

const char* bufferName(const char* text, size_t length) {
    // At most 255 bytes are kept, leaving room for the terminator. The next call overwrites the
    // result, so a caller must finish with a name before asking for another.
    length = std::min<size_t>(length, 255);
    std::memcpy(gNameBuffer, text, length);
    gNameBuffer[length] = 0;
    return gNameBuffer;
}

bool encodingIs(const PDFFont& f, const char* name) {
    return f.encodingName != ASAtomNull && std::strcmp(ASAtomGetString(f.encodingName), name) == 0;
}

} // namespace

uint32_t ObjFont::codeAt(const uint8_t* bytes, int32_t count) const {
    if (!bytes || count <= 0)
        return 0;
    // A CMap takes precedence even for one-byte and two-byte codes; the plain byte reading below
    // is for fonts without one.
    if (_font && _font->cmap)
        return _font->cmap->mapCode(bytes, count);
    if (count == 1)
        return bytes[0];
    // The high byte comes first: 0x01 0x41 gives 0x0141, which is 321.
    if (count == 2)
        return uint32_t(bytes[0]) << 8 | bytes[1];
    return 0;
}

int32_t ObjFont::codeLength(const uint8_t* bytes, int32_t left) const {
    if (!_font || !_font->isType0())
        return 1;
    // The lower bound of 1 keeps anyCode moving forward, and the upper bound keeps a code cut off
    // at the end of the string inside it.
    if (_font->cmap)
        return std::max(1, std::min(left, _font->cmap->getCodeLength(bytes, size_t(left))));
    // Without a CMap codes have two bytes; a single byte left at the end forms a code of its own.
    return std::min(left, 2);
}

// Names are sought in a fixed order: the PDF font's own, the program's custom encoding, the
// predefined encoding, then .notdef. The result is never null, so callers can pass it straight to
// strcmp. It may lie in the shared buffer and is valid only until the next call.
const char* ObjFont::glyphName(uint32_t code) const {
    if (code < 256) {
        if (const char* name = _font ? _font->getGlyphName(uint16_t(code)) : nullptr; name && *name)
            return name;
        if (!_codeNames.empty() && !_codeNames[code].empty())
            return _codeNames[code].c_str();
    }
    FontEncodings& enc = initFontEncodings();
    if (_cff && _cff->encodingOffset != 0) {
        if (_cff->encodingOffset == 1) {
            // The encoding tables are built on first need, so they must be checked before they are
            // indexed.
            if (!enc.expertNames)
                enc.buildExpertEncoding();
            if (code < 256 && enc.expertNames[code] && *enc.expertNames[code])
                return enc.expertNames[code];
        } else if (_cff->codeToSid.empty()) {
            const char* text = nullptr;
            int32_t length = 0;
            // With no code table the code itself is taken as the glyph index, and the charset
            // supplies that glyph's name.
            if (_cff->sidString(_cff->sidOfGlyph(code), &text, &length) && length > 0)
                return bufferName(text, size_t(length));
        }
        // A bare CFF program with an Expert or custom encoding ends here and does not borrow names
        // from the standard encoding, which could pick the wrong glyph.
        return bufferName(".notdef", 7);
    }
    if (code < 256) {
        if (!enc.standardNames)
            enc.buildStandardEncoding();
        if (enc.standardNames[code] && *enc.standardNames[code])
            return enc.standardNames[code];
    }
    return bufferName(".notdef", 7);
}

uint32_t ObjFont::cidToGid(uint32_t cid) const {
    // The map holds two bytes per CID, high byte first, so CID 3 is read from bytes 6 and 7. The
    // test is on the second byte, so half an entry is not used. A CID beyond the map stands for
    // itself.
    if (_font && 2 * size_t(cid) + 1 < _font->cidToGidMap.size())
        return uint32_t(_font->cidToGidMap[2 * size_t(cid)]) << 8 |
               _font->cidToGidMap[2 * size_t(cid) + 1];
    return cid;
}

// Works out up to two candidates for a simple font, R from the byte-code tables and T from the
// Unicode table, and chooses between them. Type0 fonts skip all this, as their codes go straight
// through the CIDToGIDMap.
uint32_t ObjFont::trueTypeGlyph(uint32_t code) const {
    if (!_trueType || !_font)
        return 0;
    if (_font->isType0())
        return cidToGid(code);
    const TrueTypeReader& r = *_trueType;
    FontEncodings& enc = initFontEncodings();
    const bool symbolic = _font->isSymbolic();
    const bool winAnsi = encodingIs(*_font, "WinAnsiEncoding");
    const bool macRoman = encodingIs(*_font, "MacRomanEncoding");
    const bool custom = encodingIs(*_font, "CustomEncoding");
    const bool noEncoding = _font->encodingName == ASAtomNull;
    const bool macTables = r.hasMacTables();
    const bool noTables = !r.hasAnyTables();
    const char* pdfName = code < 256 ? _font->getGlyphName(uint16_t(code)) : nullptr;
    // 1. The Macintosh candidate.
    uint32_t R = 0;
    bool space = false;
    bool answered = false;
    if (macTables && (macRoman || symbolic || noEncoding)) {
        R = r.macGlyph(code);
        // Symbolic fonts often place their glyphs from 0xF000 upwards, so code 0x41 is tried again
        // as 0xF041.
        if (R == 0 && symbolic)
            R = r.macGlyph((code + 0xF000) & 0xFFFF);
        // For a symbolic font a hit is not final: it still has to be weighed against the Unicode
        // candidate in step 4.
        answered = R != 0 && !symbolic;
    } else if (r.hasWinByteTable() && winAnsi) {
        R = r.winByteGlyph(code);
        answered = R != 0;
    } else if (macTables && winAnsi) {
        const int mac = enc.winAnsiToMacRoman(uint16_t(code));
        if (mac != 0)
            R = r.macGlyph(uint32_t(mac));
        // Remembers that the code means a space, for which step 4 prefers an empty glyph.
        space = code == 32;
    } else if (macTables && custom && pdfName) {
        const int mac = enc.macRomanCode(pdfName, std::strlen(pdfName));
        if (mac != 0)
            R = r.macGlyph(uint32_t(mac));
        space = mac == 32;
    }
    // 2. Without a Unicode table the Macintosh answer stands.
    if (!r.hasUnicodeTable() || answered)
        return R != 0 ? R : noTables ? code : 0;
    // 3. The Unicode candidate.
    uint32_t V = 0;
    // Symbolic fonts have no dependable character meaning, so the code is looked up directly.
    if (symbolic)
        V = code;
    else if (winAnsi)
        V = enc.codeToUnicode(uint16_t(code));
    else if (macRoman)
        V = enc.macRomanToUnicode(uint16_t(code));
    else if (custom && pdfName)
        V = enc.unicodeOfGlyphName(pdfName, std::strlen(pdfName));
    // With no candidate from either side the code itself serves as the Unicode value. Code 0 is
    // left out, as 0 means no value here.
    if (V == 0 && R == 0 && code != 0)
        V = code;
    uint32_t T = V != 0 ? r.unicodeGlyph(V) : 0;
    if (T == 0 && symbolic && V != 0)
        T = r.unicodeGlyph((V + 0xF000) & 0xFFFF);
    // 4. Both candidates: the empty one for spaces, else the Unicode one unless it is empty.
    if (R != 0) {
        if (T == 0 || T == R)
            return R;
        const bool emptyR = r.isEmptyGlyph(R), emptyT = r.isEmptyGlyph(T);
        // For a space, R wins only if it is empty and T has an outline. For other characters the
        // next return reverses this: R wins only if T is empty and R is not. In the remaining
        // cases T is taken.
        if (space)
            return emptyR && !emptyT ? R : T;
        return emptyT && !emptyR ? R : T;
    }
    // 5. Only the Unicode candidate, or a name to look up again.
    if (T != 0)
        return T;
    // Reached only with R and T both 0, so V can be 0 just for code 0; other codes were given a
    // value above.
    if (V == 0)
        return noTables ? code : 0;
    const char* name = pdfName;
    size_t length = 0;
    // The PDF's own name is preferred; otherwise a name is derived backwards from the Unicode
    // value.
    if (!name || !*name)
        name = enc.findGlyphNameOfUnicode(uint16_t(V), &length);
    else
        length = std::strlen(name);
    if (!name || length == 0)
        return noTables ? code : 0;
    if (macTables) {
        const int c = enc.macRomanCode(name, length);
        if (c != 0 && r.macGlyph(uint32_t(c)) != 0)
            return r.macGlyph(uint32_t(c));
    }
    // The WinAnsi code is used as a Unicode value. If it equals V it is skipped, because that
    // lookup has already failed.
    const int w = enc.winAnsiCode(name, length);
    if (w != 0 && uint32_t(w) != V && r.unicodeGlyph(uint32_t(w)) != 0)
        return r.unicodeGlyph(uint32_t(w));
    return noTables ? code : 0;
}

// Builds the glyph on first use and answers from the cache afterwards, so the shape asked for in
// the first successful call is the one later calls get. loadOutlines has to run first: it clears
// _outlinesOk for a null font, which keeps the code below from using it.
ObjChar* ObjFont::getChar(const uint8_t* bytes, int32_t count, ObjChar::Outline shape) {
    const uint32_t code = codeAt(bytes, count);
    if (code >= _cache.size())
        return nullptr; // a code outside the glyph cache has no glyph
    // A null entry also stands for a build that failed, so such a code is tried again on the next
    // call.
    if (!_outlinesOk || _cache[code])
        return _cache[code];
    const double width = _font->getCodeWidth(uint16_t(code));
    ObjChar* glyph = nullptr;
    bool ok = false;
    if (_store) {
        const uint8_t* data = nullptr;
        int32_t length = 0;
        if (_font->isType0()) {
            // CFF glyphs inside a TrueType wrapper are keyed by glyph index, which the CIDToGIDMap
            // supplies; a bare CFF program is searched by the code itself.
            const uint32_t key = _trueType ? cidToGid(code) : code;
            length = _store->findByCode(key, &data, nullptr);
            // Falls back to entry 0, the .notdef glyph, unless that was the one just sought.
            if (length == 0 && key != 0)
                length = _store->findByCode(0, &data, nullptr);
        } else {
            const char* name = glyphName(code);
            length = _store->findByName(name, int32_t(std::strlen(name)), &data, nullptr);
            if (length == 0 && std::strcmp(name, ".notdef") != 0)
                length = _store->findByName(".notdef", 7, &data, nullptr);
        }
        if (length > 0) {
            glyph = new ObjChar(code, width, data, length, *_store, &ok, shape);
        } else {
            // With not even .notdef found, a blank glyph carrying the PDF's width keeps the
            // following text in place.
            glyph = new ObjChar(width);
            ok = true;
        }
    } else if (_trueType) {
        glyph = new ObjChar(trueTypeGlyph(code), width, *_trueType, &ok, shape);
    } else if (_font->isType3()) {
        pdfTry([&] {
            CosObj procs = pdfDictGet(_font->object(), "CharProcs");
            // Without a CharProcs dictionary the glyph stays null, whereas a single missing
            // procedure gives a blank glyph with its width.
            if (CosObjGetType(procs) != CosDict)
                return;
            CosObj proc = pdfDictGet(procs, glyphName(code));
            if (CosObjGetType(proc) == CosStream) {
                glyph = new ObjChar(_font->object(), proc, width, &ok, shape);
            } else {
                glyph = new ObjChar(width);
                ok = true;
            }
        });
    }
    if (glyph && !ok) {
        Object::Release(glyph);
        glyph = nullptr;
    }
    // The cache takes over the reference from new and the destructor releases it; callers only
    // borrow the pointer.
    _cache[code] = glyph;
    return glyph;
}

// Walks the string code by code and stops at the first one the test accepts. A null or empty
// string gives false. The step is codeLength, which is at least 1, so the loop ends.
template <class F>
bool ObjFont::anyCode(const uint8_t* bytes, int32_t length, F&& test) {
    for (int32_t i = 0; bytes && i < length;) {
        const int32_t n = codeLength(bytes + i, length - i);
        if (test(bytes + i, n))
            return true;
        i += n;
    }
    return false;
}

bool ObjFont::hasMissingGlyph(const uint8_t* bytes, int32_t length) {
    if (!_font)
        return false;
    const bool type0 = _font->isType0();
    if (_store) {
        return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
            const uint8_t* data = nullptr;
            if (!type0) {
                const char* name = glyphName(b[0]);
                // A code that resolves to .notdef counts as missing even if the program can draw
                // .notdef.
                return std::strcmp(name, ".notdef") == 0 ||
                       _store->findByName(name, int32_t(std::strlen(name)), &data, nullptr) == 0;
            }
            uint32_t key = codeAt(b, n);
            if (!_font->cmap && _trueType)
                key = cidToGid(key);
            // Key 0 is the .notdef entry, so it is missing whether or not the store has data for
            // it.
            return key == 0 || _store->findByCode(key, &data, nullptr) == 0;
        });
    }
    if (_trueType) {
        return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
            const uint32_t code = codeAt(b, n);
            // In a simple font a space without a glyph is tolerated, since nothing would be drawn
            // for it.
            if (!type0)
                return code != 32 && trueTypeGlyph(code) == 0;
            return code == 0 || trueTypeGlyph(code) == 0;
        });
    }
    if (_font->isType3()) {
        bool missing = false;
        pdfTry([&] {
            CosObj procs = pdfDictGet(_font->object(), "CharProcs");
            if (CosObjGetType(procs) != CosDict) {
                // Without a CharProcs dictionary no code can have a procedure, so one byte of text
                // is enough to report a missing glyph.
                missing = length > 0;
                return;
            }
            missing = anyCode(bytes, length, [&](const uint8_t* b, int32_t) {
                const char* name = glyphName(b[0]);
                return std::strcmp(name, ".notdef") == 0 ||
                       CosObjGetType(pdfDictGet(procs, name)) != CosStream;
            });
        });
        return missing;
    }
    return false;
}

bool ObjFont::hasEmptyNonSpaceGlyph(const uint8_t* bytes, int32_t length) {
    if (!_font || !(isKind("Type1") || isKind("TrueType")) || _font->isSymbolic())
        return false;
    return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
        ObjChar* g = getChar(b, n, ObjChar::Outline::AsDrawn);
        // A glyph that could not be built is not counted as empty; hasMissingGlyph covers absent
        // ones.
        if (!g || g->outline())
            return false;
        const char* name = glyphName(b[0]);
        // The ordinary space and the no-break space, U+00A0, are meant to be blank and are let
        // through by name.
        return std::strcmp(name, "space") != 0 && std::strcmp(name, "uni00A0") != 0;
    });
}

bool ObjFont::hasBadGlyph(const uint8_t* bytes, int32_t length) {
    if (!_font || !(isKind("Type1") || isKind("TrueType") || isKind("Type0")))
        return false;
    return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
        ObjChar* g = getChar(b, n, ObjChar::Outline::AsDrawn);
        // Only a glyph that was built can be bad; a null one passes.
        return g && !g->orientationOk;
    });
}

bool ObjFont::hasMultipleGlyph(const uint8_t* bytes, int32_t length) {
    if (!_store || !_font)
        return false;
    const bool type0 = _font->isType0();
    return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
        const uint8_t* data = nullptr;
        // The store lookup sets this flag when its key occurs more than once; the data it finds is
        // not used here.
        bool dup = false;
        if (!type0) {
            const char* name = glyphName(b[0]);
            _store->findByName(name, int32_t(std::strlen(name)), &data, &dup);
        } else {
            uint32_t key = codeAt(b, n);
            if (!_font->cmap && _trueType)
                key = cidToGid(key);
            _store->findByCode(key, &data, &dup);
        }
        return dup;
    });
}

bool ObjFont::hasBitmapGlyph(const uint8_t* bytes, int32_t length) {
    if (!_font || !_font->isType3())
        return false;
    return anyCode(bytes, length, [&](const uint8_t* b, int32_t n) {
        ObjChar* g = getChar(b, n, ObjChar::Outline::AsDrawn);
        // Unlike the checks above, a code whose glyph cannot be built answers true here.
        return !g || g->hasImage;
    });
}
