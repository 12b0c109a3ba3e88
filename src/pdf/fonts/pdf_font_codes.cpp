// PDFFont: code widths, vertical metrics, text widths, Unicode to codes and back, and the
// encoding family of a font.
#include "pdf/fonts/pdf_font.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string_view>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_cmap.h"

using namespace cosnames;

namespace {

// The byte encoding of a predefined CMap's codes, for iconv; null when it has none we convert.
const char* charsetOfCMap(std::string_view cmap) {
    struct Map {
        const char* prefix;
        const char* charset;
    };
    static const Map kMaps[] = {
        {"90ms-RKSJ", "CP932"},       {"90msp-RKSJ", "CP932"},     {"83pv-RKSJ", "CP932"},
        {"90pv-RKSJ", "CP932"},       {"78-RKSJ", "CP932"},        {"Add-RKSJ", "CP932"},
        {"Ext-RKSJ", "CP932"},        {"GBK-EUC", "GBK"},          {"GBpc-EUC", "GBK"},
        {"GBKp-EUC", "GBK"},          {"GBK2K", "GB18030"},        {"KSCms-UHC", "CP949"},
        {"KSCpc-EUC", "CP949"},       {"KSC-EUC", "EUC-KR"},       {"ETenms-B5", "CP950"},
        {"ETen-B5", "CP950"},         {"B5pc", "CP950"},           {"HKscs-B5", "BIG5-HKSCS"},
        {"GB-EUC", "GB2312"},         {"EUC-", "EUC-JP"},          {"UniJIS-UCS2", "UTF-16BE"},
        {"UniGB-UCS2", "UTF-16BE"},   {"UniCNS-UCS2", "UTF-16BE"}, {"UniKS-UCS2", "UTF-16BE"},
        {"UniJIS-UTF16", "UTF-16BE"}, {"UniGB-UTF16", "UTF-16BE"}, {"UniCNS-UTF16", "UTF-16BE"},
        {"UniKS-UTF16", "UTF-16BE"},  {"UniJIS-UTF8", "UTF-8"},    {"UniGB-UTF8", "UTF-8"},
        {"UniCNS-UTF8", "UTF-8"},     {"UniKS-UTF8", "UTF-8"}};
    // Names are matched by prefix, so the -H and -V variants and longer names such as
    // "UniJIS-UCS2-HW-H" share one row. No prefix in the table begins another ("90ms-RKSJ" does
    // not match "90msp-RKSJ-H"), so the order of the rows does not matter; a new row that breaks
    // this would have to stand before the shorter one.
    for (const Map& m : kMaps)
        if (cmap.substr(0, std::strlen(m.prefix)) == m.prefix)
            return m.charset;
    return nullptr;
}

// Converts with iconv; false when a character does not convert or the output is too small.
bool convert(const char* to, const char* from, const char* in, size_t inBytes, char* out,
             size_t outBytes, size_t* written) {
    // iconv_open reports failure with the value -1 cast to iconv_t, not with null. This return
    // leaves *written untouched, which is why both callers start it at 0.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // iconv takes a non-const input pointer, though it only advances the pointer and does not
    // change the bytes.
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = outBytes;
    size_t r = iconv(cd, &src, &inBytes, &dst, &left);
    // Only -1 is an error. A positive result counts characters converted in a non-reversible way,
    // and those are accepted.
    bool ok = r != static_cast<size_t>(-1);
    if (ok) {
        // The call with null input flushes what a stateful encoding still holds and writes its
        // closing shift sequence. It needs output room too, so it can fail like the first call.
        r = iconv(cd, nullptr, nullptr, &dst, &left);
        ok = r != static_cast<size_t>(-1);
    }
    iconv_close(cd);
    *written = outBytes - left;
    return ok;
}

} // namespace

// Fills widths[] for codes 0 to 255 from the first source that applies: W and DW for a Type 0
// font, the Widths array for a simple font, else built-in metrics. Subtype, base name, encoding,
// glyph names, defaultWidth and wArray are used here, so they must be set before the call.
void PDFFont::readWidths() {
    FontEncodings& fe = initFontEncodings();
    if (isType0()) {
        // ASFixed is 16.16 fixed point: a default width of 1000 is stored as 65536000, and
        // dividing by 65536 gives 1000 back.
        const double dw = defaultWidth / 65536.0;
        std::fill(widths, widths + 256, dw);
        // Every entry is visited, because any of them may touch the first 256 CIDs, so both
        // callbacks return true throughout; getCodeWidth, which wants one CID, returns false once
        // it has found it. CIDs of 256 and above are left to getCodeWidth.
        forEachCIDWidthEntry(
            wArray, OddWidthEntry::Broken,
            [&](long first, CosObj list) {
                // The list form gives consecutive CIDs their own widths: with first 250 and ten
                // widths, k runs from 0 to 5 and fills 250 to 255, and the rest is dropped. The
                // bounds check keeps a negative first from writing in front of the array.
                const ASTArraySize m = CosArrayLength(list);
                for (ASTArraySize k = 0; k < m && first + static_cast<long>(k) < 256; ++k)
                    if (first + static_cast<long>(k) >= 0)
                        widths[first + k] = pdfRealValue(CosArrayGet(list, k));
                return true;
            },
            [&](long first, long last, const CosObj* width) {
                const double w = width ? pdfRealValue(*width) : 0;
                // The range is clipped to the array before the loop, so an entry for 200 to 5000
                // writes only 200 to 255.
                for (long code = std::max(first, 0L); code <= std::min(last, 255L); ++code)
                    widths[code] = w;
                return true;
            },
            [&] { valid = false; });
        return;
    }
    CosObj desc = pdfDictGet(object_, "FontDescriptor");
    double d = 0;
    if (CosObjGetType(desc) == CosDict)
        d = pdfRealValue(pdfDictGet(desc, "MissingWidth"));
    // MissingWidth, or 0 without a descriptor, goes in first, so that codes outside FirstChar to
    // LastChar keep it when the Widths array is copied over.
    std::fill(widths, widths + 256, d);
    CosObj w = pdfDictGet(object_, "Widths");
    CosObj first = pdfDictGet(object_, "FirstChar"), last = pdfDictGet(object_, "LastChar");
    if (CosObjGetType(w) == CosArray && CosObjGetType(first) == CosInteger &&
        CosObjGetType(last) == CosInteger) {
        // Type 3 widths are in the font's own glyph space, so they are brought to thousandths with
        // the matrix's horizontal scale. With m[0] = 0.01 the scale is 10, and a width of 50
        // becomes 500; with the usual 0.001 the scale is 1. A zero m[0] leaves the widths as they
        // are.
        double scale = 1;
        if (isType3()) {
            double m[6];
            getFontMatrix(m);
            scale = m[0] != 0 ? m[0] * 1000 : 1;
        }
        const long f = CosIntegerValue(first), l = CosIntegerValue(last);
        const long n = static_cast<long>(CosArrayLength(w));
        // Codes are clipped to 0 to 255, but the index still counts from FirstChar: with FirstChar
        // 32, code 65 takes element 33. Where the array is shorter than the range claims, the code
        // gets 0, not MissingWidth.
        for (long code = std::max(f, 0L); code <= std::min(l, 255L); ++code) {
            const long i = code - f;
            widths[code] =
                (i < n ? pdfRealValue(CosArrayGet(w, static_cast<ASTArraySize>(i))) : 0) * scale;
        }
        return;
    }
    // Without a usable Widths array only a standard font stays valid. Other fonts are marked
    // invalid, yet still get Courier's metrics, so widths[] is filled in either case.
    valid = isStandardFont();
    const char* metrics = isStandardFont() ? baseName.get() : "Courier";
    int16_t table[256];
    // Symbol and ZapfDingbats have their own built-in encodings. Without Differences they take
    // their own width tables below, whatever encoding name the font carries.
    const bool symbolic = !std::strcmp(metrics, "Symbol") || !std::strcmp(metrics, "ZapfDingbats");
    const char* names[256] = {};
    if (glyphNames)
        for (int i = 0; i < 256; ++i)
            names[i] = glyphNames[i].get();
    // Glyph names from Differences come before any encoding name, since they may move glyphs to
    // other codes. In the built-in case names holds only null pointers when it is passed on.
    if (glyphNames || (!symbolic && !encodingIs("MacRomanEncoding") &&
                       !encodingIs("MacExpertEncoding") && !encodingIs("WinAnsiEncoding"))) {
        // Named glyphs, and a font in its built-in encoding (no Encoding, StandardEncoding or
        // a name that is none of the three tables): widths by glyph name from the metrics.
        fe.getStandardWidthsByNames(metrics, names, table);
    } else if (!std::strcmp(metrics, "Symbol"))
        getSymbolWidths(table);
    else if (!std::strcmp(metrics, "ZapfDingbats"))
        getZapfDingbatsWidths(table);
    else if (encodingIs("MacRomanEncoding"))
        fe.getStandardMacRomanWidths(metrics, table);
    else if (encodingIs("MacExpertEncoding"))
        fe.getStandardMacExpertWidths(metrics, table);
    else
        fe.getStandardWidths(metrics, table);
    for (int i = 0; i < 256; ++i)
        widths[i] = table[i];
}

// Codes below 256 come straight from widths[]. Higher ones walk the W array on each call, so
// measuring long CJK text costs one walk per character. A CID that no entry covers, or a host
// error before a width is found, gives the default width.
double PDFFont::getCodeWidth(uint16_t code) const {
    if (code < 256)
        return widths[code];
    ASFixed w = defaultWidth;
    pdfTry([&] {
        forEachCIDWidthEntry(
            wArray, OddWidthEntry::Broken,
            [&](long first, CosObj list) {
                const long m = static_cast<long>(CosArrayLength(list));
                // The list covers first to first + m - 1: with first 300 and five widths, code 302
                // takes element 2 and code 305 is left to later entries.
                if (first <= code && code < first + m) {
                    w = pdfFixedValue(CosArrayGet(list, static_cast<ASTArraySize>(code - first)));
                    return false;
                }
                return true;
            },
            [&](long first, long last, const CosObj* width) {
                if (first <= code && code <= last) {
                    if (width)
                        w = pdfFixedValue(*width);
                    return false;
                }
                return true;
            },
            [] {});
    });
    return w / 65536.0;
}

// Looks the CID up in W2 and falls back to the DW2 defaults. The position vector is written only
// when both vx and vy are given.
double PDFFont::getVerticalMetrics(uint16_t cid, double* vx, double* vy) const {
    double w1y = defaultVertical[1] / 65536.0;
    // The default origin for vertical writing lies at half the glyph's horizontal width, at the
    // height given by the first DW2 number; the second DW2 number is the default advance w1y.
    if (vx && vy) {
        *vx = getCodeWidth(cid) * 0.5;
        *vy = defaultVertical[0] / 65536.0;
    }
    pdfTry([&] {
        if (CosObjGetType(w2Array) != CosArray)
            return;
        const ASTArraySize n = CosArrayLength(w2Array);
        for (ASTArraySize i = 0; i < n;) {
            const long c = pdfGetInt(CosArrayGet(w2Array, i));
            // The entries are taken to be in ascending order, so a start above the CID ends the
            // search and the defaults stand.
            if (cid < c)
                return;
            CosObj next = i + 1 < n ? CosArrayGet(w2Array, i + 1) : CosNewNull();
            // An integer in second place marks the range form, "first last w1y vx vy": five
            // elements sharing one set of metrics. An array there marks the list form, "first [w1y
            // vx vy ...]", which takes two elements.
            if (CosObjGetType(next) == CosInteger) {
                if (cid <= CosIntegerValue(next)) {
                    w1y = pdfRealValue(CosArrayGet(w2Array, i + 2));
                    if (vx && vy) {
                        *vx = pdfRealValue(CosArrayGet(w2Array, i + 3));
                        *vy = pdfRealValue(CosArrayGet(w2Array, i + 4));
                    }
                    return;
                }
                i += 5;
            } else if (CosObjGetType(next) == CosArray) {
                // Each CID uses three numbers of the list. For "100 [a b c d e f]" there are two
                // triples, so CID 101 reads from index 3 (d, e, f) and CID 102 moves on to the
                // next entry.
                const long triples = static_cast<long>(CosArrayLength(next)) / 3;
                if (cid < c + triples) {
                    const ASTArraySize at = static_cast<ASTArraySize>(3 * (cid - c));
                    w1y = pdfRealValue(CosArrayGet(next, at));
                    if (vx && vy) {
                        *vx = pdfRealValue(CosArrayGet(next, at + 1));
                        *vy = pdfRealValue(CosArrayGet(next, at + 2));
                    }
                    return;
                }
                i += 2;
            } else {
                i += 2;
            }
        }
    });
    return w1y;
}

// For a Type 0 font the units are looked up as CIDs just as they stand, with no conversion from
// Unicode. Other fonts go through encodeUnicode, so text that cannot be encoded measures 0.
double PDFFont::measureText(const char16_t* text, int count) {
    if (count <= 0)
        return 0;
    double sum = 0;
    if (isType0()) {
        for (int i = 0; i < count; ++i)
            sum += getCodeWidth(static_cast<uint16_t>(text[i]));
        return sum;
    }
    // One byte per unit plus the terminator is enough here, because encodeUnicode writes more than
    // that only for Type 0 fonts, which have returned above.
    std::vector<char> buffer(static_cast<size_t>(count) + 1);
    const int n = encodeUnicode(text, count, buffer.data());
    for (int i = 0; i < n; ++i)
        sum += widths[static_cast<unsigned char>(buffer[i])];
    return sum;
}

// Simple fonts get one byte per unit, found by glyph name. Type 0 fonts use, in this order, the
// private Unicode table, the charset behind a predefined CMap, or a Unicode CMap for Japanese
// identity fonts. A return of 0 means nothing was encoded. Two-byte results may contain zero
// bytes, so callers must use the returned count and not the terminator.
int PDFFont::encodeUnicode(const char16_t* text, int count, char* out) {
    out[0] = 0;
    if (count <= 0)
        return 0;
    FontEncodings& fe = initFontEncodings();
    if (isSubtype("Type1") || isSubtype("TrueType")) {
        if (isSymbolic())
            return 0;
        enum { WinAnsi, MacRoman, MacExpert, Custom, Standard } kind;
        // The three named tables are tested before glyphNames, and a font with no encoding name at
        // all counts as Standard. Any other name without glyph names cannot be encoded.
        if (encodingIs("WinAnsiEncoding"))
            kind = WinAnsi;
        else if (encodingIs("MacRomanEncoding"))
            kind = MacRoman;
        else if (encodingIs("MacExpertEncoding"))
            kind = MacExpert;
        else if (glyphNames)
            kind = Custom;
        else if (encodingName == ASAtomNull)
            kind = Standard;
        else
            return 0;
        const char* table[256];
        if (kind == Custom)
            for (int i = 0; i < 256; ++i)
                table[i] = glyphNames[i].get();
        for (int i = 0; i < count; ++i) {
            const uint16_t u = text[i];
            // Printable ASCII is taken as its own code for these three kinds: "A" (65) becomes 65
            // with no lookup. MacExpert and custom encodings may put anything at those codes, so
            // they always go through the glyph name.
            const bool ascii = u >= 32 && u <= 126;
            int code;
            if (ascii && (kind == WinAnsi || kind == MacRoman || kind == Standard)) {
                code = u;
            } else {
                size_t len = 0;
                const char* name = fe.findGlyphNameOfUnicode(u, &len);
                // A character with no known glyph name becomes a space. One that has a name but no
                // code in this encoding gives 0, which rejects the whole string below.
                if (!name) {
                    code = 32;
                } else {
                    switch (kind) {
                    case WinAnsi:
                        code = fe.winAnsiCode(name, len);
                        break;
                    case MacRoman:
                        code = fe.macRomanCode(name, len);
                        break;
                    case MacExpert:
                        code = fe.macExpertCode(name, len);
                        break;
                    case Custom:
                        code = fe.codeOfGlyphName(name, len, table);
                        break;
                    default:
                        code = fe.standardCode(name, len);
                        break;
                    }
                }
            }
            if (code == 0) {
                out[0] = 0;
                return 0;
            }
            out[i] = static_cast<char>(code);
        }
        out[count] = 0;
        return count;
    }
    if (!isType0())
        return 0;
    // The table is indexed by the whole 16-bit unit, so it must hold 65536 entries. Codes go out
    // high byte first; an unmapped unit becomes the bytes 0 and "?" and does not fail the string.
    if (unicodeToCode) {
        for (int i = 0; i < count; ++i) {
            const uint16_t c = unicodeToCode[static_cast<uint16_t>(text[i])];
            out[2 * i] = static_cast<char>(c >> 8);
            out[2 * i + 1] = static_cast<char>(c ? c & 0xFF : '?');
        }
        out[2 * count] = 0;
        return 2 * count;
    }
    if (encodingName != ASAtomNull && !encodingIs("Identity-H") && !encodingIs("Identity-V")) {
        // The code page the CMap's name implies, never the process locale.
        const char* charset = charsetOfCMap(ASAtomGetString(encodingName));
        if (!charset)
            return 0;
        std::vector<char> be;
        // The units are laid out high byte first to match the UTF-16BE given to iconv. A zero unit
        // ends the text early.
        for (int i = 0; i < count && text[i]; ++i) {
            be.push_back(static_cast<char>(text[i] >> 8));
            be.push_back(static_cast<char>(text[i] & 0xFF));
        }
        size_t written = 0;
        if (!convert(charset, "UTF-16BE", be.data(), be.size(), out, 4 * static_cast<size_t>(count),
                     &written)) {
            out[0] = 0;
            return 0;
        }
        out[written] = 0;
        return static_cast<int>(written);
    }
    // With an identity encoding the codes are the CIDs themselves, so a CMap from Unicode to
    // Japan1 CIDs supplies them. Vertical fonts try the V CMap first and fall back to the H one;
    // CID 0 means no glyph and rejects the whole string.
    if ((encodingIs("Identity-H") || encodingIs("Identity-V")) && isJapan1()) {
        PDFCMap* uni = nullptr;
        if (encodingIs("Identity-V"))
            uni = fe.findCMap("UniJIS-UCS2-HW-V");
        if (!uni)
            uni = fe.findCMap("UniJIS-UCS2-HW-H");
        if (!uni)
            return 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t b[2] = {static_cast<uint8_t>(text[i] >> 8),
                                  static_cast<uint8_t>(text[i] & 0xFF)};
            const uint16_t cid = uni->mapCode(b, 2);
            if (!cid) {
                out[0] = 0;
                return 0;
            }
            out[2 * i] = static_cast<char>(cid >> 8);
            out[2 * i + 1] = static_cast<char>(cid & 0xFF);
        }
        out[2 * count] = 0;
        return 2 * count;
    }
    return 0;
}

// The reverse of encodeUnicode, with a similar order of cases but no path for Japanese identity
// fonts, which return 0 unless they have a private table.
int PDFFont::decodeToUnicode(const unsigned char* codes, int count, char16_t* out) {
    out[0] = 0;
    if (count <= 0)
        return 0;
    FontEncodings& fe = initFontEncodings();
    if (isSubtype("Type1") || isSubtype("TrueType")) {
        for (int i = 0; i < count; ++i) {
            const uint16_t c = codes[i];
            uint16_t u;
            if (encodingIs("WinAnsiEncoding")) {
                u = fe.codeToUnicode(c);
            } else if (encodingIs("MacRomanEncoding")) {
                u = fe.macRomanToUnicode(c);
            } else {
                const char* name = getGlyphName(c);
                // A code without a glyph name decodes to a space, so a simple font gives one unit
                // for each code. Fonts in their built-in encoding have no names in getGlyphName
                // and decode to spaces throughout.
                u = name ? fe.unicodeOfGlyphName(name, std::strlen(name)) : 32;
            }
            out[i] = static_cast<char16_t>(u);
        }
        out[count] = 0;
        return count;
    }
    if (!isType0())
        return 0;
    if (codeToUnicodeMap) {
        int pairs = 0;
        // Two bytes make one code, high byte first, and a missing last byte counts as 0: five
        // bytes give three units.
        for (int i = 0; i < count; i += 2) {
            const uint16_t code =
                static_cast<uint16_t>((codes[i] << 8) | (i + 1 < count ? codes[i + 1] : 0));
            out[pairs++] = static_cast<char16_t>(codeToUnicodeMap[code]);
        }
        out[pairs] = 0;
        return pairs;
    }
    if (encodingName != ASAtomNull && !encodingIs("Identity-H") && !encodingIs("Identity-V")) {
        const char* charset = charsetOfCMap(ASAtomGetString(encodingName));
        if (!charset)
            return 0;
        size_t n = 0;
        while (n < static_cast<size_t>(count) && codes[n])
            ++n;
        std::vector<char> be(2 * (static_cast<size_t>(count) + 1));
        size_t written = 0;
        // The output limit of 2 * count bytes is count units, which is what the caller's buffer
        // holds beside the terminator. A longer result makes the conversion fail instead of
        // overrunning.
        if (!convert("UTF-16BE", charset, reinterpret_cast<const char*>(codes), n, be.data(),
                     2 * static_cast<size_t>(count), &written))
            return 0;
        const int units = static_cast<int>(written / 2);
        for (int i = 0; i < units; ++i)
            out[i] = static_cast<char16_t>((static_cast<unsigned char>(be[2 * i]) << 8) |
                                           static_cast<unsigned char>(be[2 * i + 1]));
        out[units] = 0;
        return units;
    }
    return 0;
}

const char* PDFFont::getGlyphName(uint16_t code) const {
    if (code >= 256)
        return nullptr;
    // Names from Differences win over the named encoding. The shared tables are built on first
    // use, and the pointer returned belongs to the font or to those tables, so the caller must not
    // free it.
    if (glyphNames)
        return glyphNames[code].get();
    FontEncodings& fe = initFontEncodings();
    if (encodingIs("WinAnsiEncoding")) {
        if (!fe.winAnsiNames)
            fe.buildWinAnsiEncoding();
        return fe.winAnsiNames[code];
    }
    if (encodingIs("MacRomanEncoding")) {
        if (!fe.macRomanNames)
            fe.buildMacRomanEncoding();
        return fe.macRomanNames[code];
    }
    if (encodingIs("MacExpertEncoding")) {
        if (!fe.macExpertNames)
            fe.buildMacExpertEncoding();
        return fe.macExpertNames[code];
    }
    return nullptr;
}

bool PDFFont::hasMacRomanEuro() const {
    if (encodingIs("MacRomanEncoding"))
        return true;
    // Besides plain MacRomanEncoding, this accepts it with one change, the Euro at code 219. A
    // Differences array of exactly two elements, a code and a name, proves that nothing else
    // differs.
    if (!glyphNames || !glyphNames[219] || std::strcmp(glyphNames[219].get(), "Euro") != 0)
        return false;
    bool answer = false;
    pdfTry([&] {
        CosObj enc = pdfDictGet(object_, "Encoding");
        if (CosObjGetType(enc) != CosDict)
            return;
        CosObj base = pdfDictGet(enc, "BaseEncoding");
        CosObj diffs = pdfDictGet(enc, "Differences");
        answer = CosObjGetType(base) == CosName && atomIs(CosNameValue(base), "MacRomanEncoding") &&
                 CosObjGetType(diffs) == CosArray && CosArrayLength(diffs) == 2;
    });
    return answer;
}

// Returns a code-page index, or -1 when the encoding belongs to no known family. Results are not
// limited to the kCodePage constants: custom encodings can give 7 to 15.
int PDFFont::getCJKEncoding() const {
    if (encodingName == ASAtomNull && !glyphNames)
        return kCodePageSymbol;
    if (encodingIs("WinAnsiEncoding") || hasMacRomanEuro())
        return kCodePageWestern;
    auto any = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (encodingIs(n))
                return true;
        return false;
    };
    if (any({"GBpc-EUC-H", "GBpc-EUC-V", "GBK-EUC-H", "GBK-EUC-V"}))
        return kCodePageSimplifiedChinese;
    if (any({"83pv-RKSJ-H", "83pv-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V"}))
        return kCodePageJapanese;
    if (any({"KSCpc-EUC-H", "KSCpc-EUC-V", "KSCms-UHC-H", "KSCms-UHC-V"}))
        return kCodePageKorean;
    if (any({"B5pc-H", "B5pc-V", "ETenms-B5-H", "ETenms-B5-V"}))
        return kCodePageTraditionalChinese;
    if (unicodeToCode && baseName && std::strstr(baseName.get(), "ArialUnicode"))
        return kCodePageUnicode;
    if (!(encodingIs("CustomEncoding") && glyphNames))
        return -1;
    FontEncodings& fe = initFontEncodings();
    // A custom encoding is recognized by its upper half: bytes 128 to 255 are converted with each
    // code page, and every resulting character's glyph name must equal the font's own name at that
    // code. Control codes are skipped, and the first index that fits is returned.
    for (int index = 7; index <= 15; ++index) {
        unsigned char bytes[128];
        uint16_t uni[129];
        for (int b = 0; b < 128; ++b)
            bytes[b] = static_cast<unsigned char>(128 + b);
        fe.codePageToUnicode(index, bytes, 128, uni);
        bool match = true;
        for (int code = 255; code >= 128 && match; --code) {
            const uint16_t u = uni[code - 128];
            if (isControlCode(u))
                continue;
            const char* own = glyphNames[code].get();
            match = own && std::strcmp(own, fe.glyphNameOfUnicode(u)) == 0;
        }
        if (match)
            return index;
    }
    return -1;
}

bool PDFFont::canEncodeUnicode() const {
    bool privateDict = false;
    pdfTry([&] { privateDict = CosObjGetType(privateInfo) == CosDict; });
    // Private data or an ArialUnicode name settles the answer before the subset test at the end,
    // so such a font is accepted even when it is a subset.
    if (unicodeToCode || privateDict || (baseName && std::strstr(baseName.get(), "ArialUnicode")))
        return true;
    if (isSubtype("Type1") || isSubtype("TrueType")) {
        if (encodingName != ASAtomNull && !encodingIs("WinAnsiEncoding") &&
            !encodingIs("MacRomanEncoding") && !encodingIs("MacExpertEncoding") && !glyphNames)
            return false;
    } else if (isType0()) {
        const bool identity = encodingIs("Identity-H") || encodingIs("Identity-V");
        // An identity encoding qualifies only for Japan1, and only once the shared encoding tables
        // exist, since encodeUnicode needs their CMaps. Any other named CMap passes here without a
        // check that charsetOfCMap knows it.
        const bool ok =
            (isJapan1() && identity && gFontEncodings) || (encodingName != ASAtomNull && !identity);
        if (!ok)
            return false;
    } else {
        return false;
    }
    // A subset may lack the glyphs for new text, so a known encoding alone is not enough.
    return !isSubset();
}

std::string makeCJKEncodingName(int index, bool horizontal, JapaneseCMap japanese) {
    const char* base = nullptr;
    switch (index) {
    case 1:
        base = "GBK-EUC";
        break;
    case 2:
        base = japanese == JapaneseCMap::FixedWidth ? "90ms-RKSJ" : "90msp-RKSJ";
        break;
    case 3:
        base = "KSCms-UHC";
        break;
    case 4:
        base = "Identity";
        break;
    case 5:
        base = "ETenms-B5";
        break;
    // Index 6 (symbol) has no encoding name, and index 0 or any unlisted index gives
    // WinAnsiEncoding. Both return at once, because the writing-mode suffix belongs only to CMap
    // names: index 3 with horizontal false gives "KSCms-UHC-V".
    case 6:
        return "";
    default:
        return "WinAnsiEncoding";
    }
    return std::string(base) + (horizontal ? "-H" : "-V");
}
