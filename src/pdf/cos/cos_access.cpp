#include "pdf/cos/cos_access.h"

#include "base/c_locale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct EnumCollect {
    std::vector<CosObj>* keys;
};

ASBool collectKey(CosObj key, CosObj, void* data) {
    static_cast<EnumCollect*>(data)->keys->push_back(key);
    return true;
}

ASBool collectEntry(CosObj key, CosObj value, void* data) {
    static_cast<std::vector<PDFEntry>*>(data)->push_back({key, value});
    return true;
}

std::vector<CosObj> dictKeyObjects(CosObj dict) {
    std::vector<CosObj> keys;
    EnumCollect c{&keys};
    CosObjEnum(dict, collectKey, &c);
    return keys;
}

bool needsEscape(unsigned char c) {
    return c < 0x21 || c > 0x7E || std::strchr("(){}[]<>/%#", c) != nullptr;
}

} // namespace

CosObj pdfDictGet(CosObj dict, const char* key) {
    return CosDictGetKeyString(dict, key);
}

bool pdfDictKnown(CosObj dict, const char* key) {
    return CosDictKnownKeyString(dict, key) != 0;
}

void pdfDictPut(CosObj dict, const char* key, CosObj value) {
    CosDictPutKeyString(dict, key, value);
}

void pdfDictRemove(CosObj dict, const char* key) {
    CosDictRemoveKeyString(dict, key);
}

void pdfLetGo(CosObj value) {
    if (CosObjGetType(value) != CosNull && !CosObjIsIndirect(value))
        CosObjDestroy(value); // the handle only: the containers keep the object
}

void pdfDictPutLettingGo(CosObj dict, const char* key, CosObj value) {
    CosDictPutKeyString(dict, key, value);
    pdfLetGo(value);
}

void pdfArrayPutLettingGo(CosObj array, ASTArraySize index, CosObj value) {
    CosArrayPut(array, index, value);
    pdfLetGo(value);
}

double pdfRealValue(CosObj obj) {
    switch (CosObjGetType(obj)) {
    case CosInteger:
        return static_cast<double>(CosInteger64Value(obj));
    case CosReal:
        return CosDoubleValue(obj);
    default:
        return 0;
    }
}

double pdfGetNumber(CosObj obj) {
    return pdfRealValue(obj);
}

ASInt32 pdfGetInt(CosObj obj) {
    switch (CosObjGetType(obj)) {
    case CosInteger:
        return CosIntegerValue(obj);
    case CosReal:
        return (CosFixedValue(obj) + 32768) >> 16;
    default:
        return 0;
    }
}

ASFixed pdfFixedValue(CosObj obj) {
    DURING
    return CosFixedValue(obj);
    HANDLER
    END_HANDLER
    const double v = CosObjGetType(obj) == CosReal ? CosDoubleValue(obj)
                                                   : static_cast<double>(CosInteger64Value(obj));
    if (v < -32767)
        return static_cast<ASFixed>(0x80010000u);
    if (v > 32767)
        return 0x7FFF0000;
    return static_cast<ASFixed>(v * 65536);
}

CosObj pdfNewNumber(CosDoc doc, double value) {
    // The largest magnitude a 64-bit integer holds exactly as a double (2^63 - 1024): beyond it
    // the conversion would be undefined, so larger values and infinities clamp there; NaN is 0.
    constexpr double kInteger64Limit = 9223372036854774784.0;
    if (value == 0 || std::isnan(value))
        return CosNewInteger(doc, false, 0);
    if (value < -32767.5)
        return CosNewInteger64(doc, false,
                               static_cast<ASInt64>(std::max(value - 0.5, -kInteger64Limit)));
    if (value > 32767.5)
        return CosNewInteger64(doc, false,
                               static_cast<ASInt64>(std::min(value + 0.5, kInteger64Limit)));
    if (value >= -0.001 && value <= 0.001)
        return CosNewFloat(doc, false, static_cast<float>(value));
    const double f = value * 65536;
    return CosNewFixed(doc, false, static_cast<ASFixed>(f < 0 ? f - 0.5 : f + 0.5));
}

bool pdfDecimalOfFixed(double value, double* decimal) {
    *decimal = value;
    if (!std::isfinite(value) || std::fabs(value) > 32767)
        return false;
    const double near = std::round(value * 10000) / 10000;
    // Half a step, and a little for the rounding of the two doubles compared.
    if (std::fabs(near - value) > 0.5 / 65536 + 1e-12)
        return false;
    *decimal = near;
    return true;
}

double pdfFixedAsGiven(double value) {
    double decimal;
    pdfDecimalOfFixed(value, &decimal);
    return decimal;
}

CosObj pdfNewNumber(CosDoc doc, double value, NumberForm form) {
    if (form == NumberForm::Read) {
        double decimal;
        if (!pdfDecimalOfFixed(value, &decimal))
            return pdfNewNumber(doc, value);
        value = decimal;
    } else if (form == NumberForm::Fixed) {
        return pdfNewNumber(doc, value);
    }
    // Integers a double holds exactly, and within a 64-bit integer; the rest as reals (the
    // host's real keeps single precision and clamps beyond its range).
    constexpr double kExactInteger = 9007199254740992.0; // 2^53
    if (std::isnan(value))
        return CosNewInteger(doc, false, 0);
    if (std::fabs(value) <= kExactInteger && value == std::trunc(value))
        return CosNewInteger64(doc, false, static_cast<ASInt64>(value));
    return CosNewDouble(doc, false, value);
}

CosObj pdfNewNumberArray(CosDoc doc, int count, const double* values, CosStorage storage,
                         NumberForm form) {
    CosObj array = CosNewArray(doc, storage == CosStorage::Indirect, count);
    for (int i = 0; i < count; ++i)
        CosArrayPut(array, i, pdfNewNumber(doc, values[i], form));
    return array;
}

CosObj pdfNewIntArray(CosDoc doc, int count, const ASInt16* values, CosStorage storage) {
    CosObj array = CosNewArray(doc, storage == CosStorage::Indirect, count);
    for (int i = 0; i < count; ++i)
        CosArrayPut(array, i, CosNewInteger(doc, false, values[i]));
    return array;
}

int pdfGetNumberArray(CosObj array, double* out) {
    const int n = CosArrayLength(array);
    for (int i = 0; i < n; ++i)
        out[i] = pdfRealValue(CosArrayGet(array, i));
    return n;
}

int pdfGetNumberRange(CosObj array, int first, int last, double* out) {
    for (int i = first; i <= last; ++i)
        out[i - first] = pdfRealValue(CosArrayGet(array, i));
    return last - first + 1;
}

namespace {

// The entry under key when it is of that type, else the one make answers, put there.
template <typename Make>
CosObj dictGetOrPut(CosObj dict, ASAtom key, CosType type, Make&& make) {
    CosObj v = CosDictGet(dict, key);
    if (CosObjGetType(v) == type)
        return v;
    v = make();
    CosDictPut(dict, key, v);
    return v;
}

} // namespace

CosObj pdfDictGetOrNewArray(CosDoc doc, CosObj dict, ASAtom key, PDFNewObj made) {
    return dictGetOrPut(dict, key, CosArray,
                        [&] { return CosNewArray(doc, made.indirect, made.sizeHint); });
}

CosObj pdfDictGetOrNewDict(CosDoc doc, CosObj dict, ASAtom key, PDFNewObj made) {
    return dictGetOrPut(dict, key, CosDict,
                        [&] { return CosNewDict(doc, made.indirect, made.sizeHint); });
}

int pdfDictSize(CosObj dict) {
    return static_cast<int>(dictKeyObjects(dict).size());
}

std::vector<PDFEntry> pdfEntries(CosObj obj) {
    std::vector<PDFEntry> out;
    CosObjEnum(obj, collectEntry, &out);
    return out;
}

int pdfDictKeys(CosObj dict, ASAtom* keys) {
    const auto objs = dictKeyObjects(dict);
    for (size_t i = 0; i < objs.size(); ++i)
        keys[i] = CosNameValue(objs[i]);
    return static_cast<int>(objs.size());
}

int pdfDictRemoveKeysIf(CosObj dict, const std::function<bool(ASAtom)>& predicate) {
    // One walk of the entries, taken before any goes.
    const auto objs = dictKeyObjects(dict);
    const int size = static_cast<int>(objs.size());
    std::vector<ASAtom> keys(objs.size());
    for (size_t i = 0; i < objs.size(); ++i)
        keys[i] = CosNameValue(objs[i]);
    int removed = 0;
    for (ASAtom k : keys) {
        if (predicate(k)) {
            CosDictRemove(dict, k);
            ++removed;
        }
    }
    return size - removed;
}

namespace {

struct SubsetCtx {
    CosObj other;
    bool all = true;
};

ASBool subsetProc(CosObj key, CosObj, void* data) {
    auto* c = static_cast<SubsetCtx*>(data);
    if (!CosDictKnown(c->other, CosNameValue(key))) {
        c->all = false;
        return false;
    }
    return true;
}

} // namespace

bool pdfDictKeysSubset(CosObj first, CosObj second) {
    if (CosObjGetType(first) != CosDict || CosObjGetType(second) != CosDict)
        return false;
    SubsetCtx c{second};
    CosObjEnum(first, subsetProc, &c);
    return c.all;
}

bool pdfArrayContains(CosObj array, CosObj obj) {
    const int n = CosArrayLength(array);
    for (int i = 0; i < n; ++i)
        if (CosObjEqual(CosArrayGet(array, i), obj))
            return true;
    return false;
}

int pdfArrayRemoveAll(CosObj array, CosObj obj) {
    int removed = 0;
    for (int i = CosArrayLength(array); i-- > 0;) {
        if (CosObjEqual(CosArrayGet(array, i), obj)) {
            CosArrayRemoveNth(array, i);
            ++removed;
        }
    }
    return removed;
}

int pdfArrayReplaceNames(CosDoc doc, CosObj array, int count, const ASAtom* from,
                         const ASAtom* to) {
    if (CosObjGetType(array) != CosArray)
        return 0;
    int replaced = 0;
    const int n = CosArrayLength(array);
    for (int i = 0; i < n; ++i) {
        CosObj e = CosArrayGet(array, i);
        if (CosObjGetType(e) != CosName)
            continue;
        const ASAtom a = CosNameValue(e);
        for (int j = 0; j < count; ++j) {
            if (a == from[j]) {
                CosArrayPut(array, i, CosNewName(doc, false, to[j]));
                ++replaced;
                break;
            }
        }
    }
    return replaced;
}

void pdfAppendNameSyntax(std::string& out, const char* text, size_t length) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (needsEscape(c)) {
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string pdfNameSyntax(const char* text) {
    std::string out;
    if (text)
        pdfAppendNameSyntax(out, text, std::strlen(text));
    return out;
}

const char* pdfNameString(ASAtom atom) {
    const char* text = atom == ASAtomNull ? nullptr : ASAtomGetString(atom);
    if (!text)
        return nullptr;
    // Shared like the host's own atom texts; a long name is written whole, never cut.
    static std::string buffer;
    if (buffer.capacity() < 512)
        buffer.reserve(512);
    buffer.clear();
    pdfAppendNameSyntax(buffer, text, std::strlen(text));
    return buffer.c_str();
}

int pdfGetText(CosObj obj, char* buffer, size_t size) {
    if (size == 0)
        return 0;
    buffer[0] = 0;
    const char* data = nullptr;
    size_t len = 0;
    switch (CosObjGetType(obj)) {
    case CosString: {
        ASTArraySize n = 0;
        data = CosStringValue(obj, &n);
        len = n > 0 ? static_cast<size_t>(n) : 0;
        break;
    }
    case CosName:
        data = ASAtomGetString(CosNameValue(obj));
        len = data ? std::strlen(data) : 0;
        break;
    default:
        return 0;
    }
    if (len > size - 1)
        len = size - 1;
    if (len)
        std::memcpy(buffer, data, len);
    buffer[len] = 0;
    return static_cast<int>(len);
}

ASAtom pdfUniqueKey(CosObj dict, const char* prefix, int& counter) {
    char key[128];
    for (;;) {
        const int n = counter++;
        std::snprintf(key, sizeof key, "%s%d", prefix, n);
        if (!CosDictKnownKeyString(dict, key))
            return ASAtomFromString(key);
    }
}

namespace {

// The span the host's lexer took for a number it refused, read again from the caller's copy
// of the text: blanks and comments before it, its regular characters, one blank after it.
// Within [text, end) NUL is a blank; without end, text ends at its first NUL.
struct NumberSpan {
    double value = 0;
    bool number = false;
    int length = 0;
};

// Past the blanks (NUL among them) and comments at text, within [text, end), or up to the first
// NUL without end.
inline bool isTokenBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

const char* skipTokenBlanks(const char* text, const char* end) {
    auto more = [&](const char* q) { return end ? q < end : *q != 0; };
    const char* p = text;
    for (;;) {
        while (more(p) && isTokenBlank(*p))
            ++p;
        if (!more(p) || *p != '%')
            return p;
        while (more(p) && *p != '\r' && *p != '\n')
            ++p;
    }
}

NumberSpan refusedNumber(const char* text, const char* end) {
    auto more = [&](const char* q) { return end ? q < end : *q != 0; };
    auto blank = [&](const char* q) {
        const char c = *q;
        return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0;
    };
    auto regular = [&](const char* q) { return !blank(q) && !std::strchr("()<>[]{}/%", *q); };
    const char* p = skipTokenBlanks(text, end);
    const char* start = p;
    while (more(p) && regular(p))
        ++p;
    NumberSpan span;
    // The number as the host reads it: signs, then digits with at most one point.
    const char* q = start;
    bool negative = false;
    for (; q < p && (*q == '+' || *q == '-'); ++q)
        negative = *q == '-' ? !negative : negative;
    std::string digits;
    bool point = false;
    for (; q < p; ++q) {
        if (*q >= '0' && *q <= '9')
            digits += *q;
        else if (*q == '.' && !point)
            point = true, digits += *q;
        else
            break;
    }
    const bool startsNumber = start < p && ((*start >= '0' && *start <= '9') || *start == '+' ||
                                            *start == '-' || *start == '.');
    if (startsNumber && !digits.empty() && digits != ".") {
        if (digits.size() > 64)
            digits.resize(64);
        span.value = strtodC(digits.c_str(), nullptr);
        if (negative)
            span.value = -span.value;
        span.number = true;
    }
    if (more(p) && blank(p))
        ++p;
    span.length = static_cast<int>(p - text);
    return span;
}

// A number written with an exponent ("1e40", "-2.5E-3"): PDF has no such form and the host's
// lexer reads only the digits before the "e", but PostScript (and the calculator functions
// written in it) mean the number the whole text writes. Answers whether the regular characters
// of the token at text, after blanks and comments, are exactly that form; value gets it.
bool exponentFormNumber(const char* text, const char* end, double* value) {
    auto more = [&](const char* q) { return end ? q < end : *q != 0; };
    const char* p = skipTokenBlanks(text, end);
    const char* start = p;
    auto digits = [&](const char*& q) {
        const char* from = q;
        while (more(q) && *q >= '0' && *q <= '9')
            ++q;
        return q > from;
    };
    if (more(p) && (*p == '+' || *p == '-'))
        ++p;
    bool mantissa = digits(p);
    if (more(p) && *p == '.') {
        ++p;
        mantissa = digits(p) || mantissa;
    }
    if (!mantissa || !more(p) || (*p != 'e' && *p != 'E'))
        return false;
    ++p;
    if (more(p) && (*p == '+' || *p == '-'))
        ++p;
    if (!digits(p))
        return false;
    // The token must end here: a blank, a delimiter or the end of the text.
    if (more(p) && !(*p == 0 || std::strchr(" \t\r\n\f()<>[]{}/%", *p)))
        return false;
    const std::string number(start, p);
    *value = strtodC(number.c_str(), nullptr);
    return std::isfinite(*value);
}

// The double rounded half away from zero, within the 32-bit range.
ASInt32 tokenRoundedInt(double v) {
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    if (!(r > -2147483648.0))
        return INT32_MIN;
    return r < 2147483647.0 ? static_cast<ASInt32>(r) : INT32_MAX;
}

// A number the token reader read again from the text: kind integer with the double in the text
// bytes, as the token list expects.
void setTokenRereadNumber(PDFLexToken* token, double v) {
    token->kind = kPDFLexInteger;
    token->value = tokenRoundedInt(v);
    std::memcpy(token->text, &v, sizeof v);
    token->length = 8;
}

} // namespace

int pdfReadToken(ASStm source, ASInt32 mode, CosLexDataProc proc, void* clientData,
                 PDFLexToken* token, char* text, const char* textEnd) {
    ASInt32 consumed = 0;
    DURING
    consumed = CosLexReadToken(source, mode, proc, clientData, token);
    HANDLER
    if (ERRORCODE != cosSynErrNumberRange) {
        // The source itself failed (data of a damaged stream): no token can follow. Without
        // the caller's copy of the text the caller's frame gets the error, so its parse ends
        // with the host's message instead of asking the failing stream again and again.
        if (!text)
            RERAISE();
        token->kind = kPDFLexNone;
        return -1;
    }
    if (!text) {
        // The host consumed the number; without the text its value is lost.
        token->kind = kPDFLexInteger;
        token->value = 32767;
        token->length = 0;
        return 8;
    }
    const NumberSpan span = refusedNumber(text, textEnd);
    const double v = span.value;
    if (!span.number || !(v < -32767 || v > 32767)) {
        token->kind = kPDFLexNone;
        return -1;
    }
    double exponent = 0;
    setTokenRereadNumber(token, exponentFormNumber(text, textEnd, &exponent) ? exponent : v);
    return span.length;
    END_HANDLER
    if (token->kind == kPDFLexNone || consumed <= 0) {
        token->kind = kPDFLexNone;
        return -1;
    }
    double exponent = 0;
    if (text && (token->kind == kPDFLexInteger || token->kind == kPDFLexReal) &&
        exponentFormNumber(text, textEnd, &exponent)) {
        setTokenRereadNumber(token, exponent);
        return consumed;
    }
    switch (token->kind) {
    case kPDFLexReal: {
        double d = token->value / 65536.0;
        if (text && consumed >= 8 && token->value > -10 * 65536 && token->value < 10 * 65536) {
            const char saved = text[consumed];
            text[consumed] = 0;
            // The host took blanks (NUL among them) and comments before the number.
            char* start = text;
            for (;;) {
                while (start < text + consumed && isTokenBlank(*start))
                    ++start;
                if (start == text + consumed || *start != '%')
                    break;
                while (start < text + consumed && *start != '\r' && *start != '\n')
                    ++start;
            }
            char* end = nullptr;
            const double parsed = strtodC(start, &end);
            if (end != start)
                d = parsed;
            text[consumed] = saved;
        }
        std::memcpy(token->text, &d, sizeof d);
        token->length = 8;
        break;
    }
    case kPDFLexName:
        // A keyword's value is already the atom of its text; names get none.
        if (token->length < 1 || token->text[0] == '/')
            token->value = static_cast<ASInt32>(ASAtomNull);
        break;
    case kPDFLexInteger:
        token->length = 0;
        break;
    default:
        break;
    }
    return consumed;
}

ASPathName pdfPathFromCString(ASFileSys fileSys, const char* path) {
    return ASFileSysCreatePathName(fileSys, ASAtomFromString("Cstring"), path, nullptr);
}

int pdfHostPathForm(const char16_t* path, int length, char16_t* out) {
    if (length < 1) {
        out[0] = 0;
        return 0;
    }
    int o = 0;
    if (path[0] != u'.')
        out[o++] = u'/';
    bool pendingSep = false;
    for (int i = 0; i < length; ++i) {
        const char16_t c = path[i];
        if (c == u'/' || c == u'\\' || c == u':') {
            pendingSep = true;
            continue;
        }
        if (pendingSep && o > 0 && out[o - 1] != u'/')
            out[o++] = u'/';
        pendingSep = false;
        out[o++] = c;
    }
    out[o] = 0;
    return o;
}

ASPathName pdfPathFromWString(ASFileSys fileSys, const char16_t* path) {
    size_t len = 0;
    while (path[len])
        ++len;
    constexpr size_t kMax = 384;
    // The rewritten form adds at most one unit: a leading slash.
    if (len + 2 > kMax)
        return nullptr;
    char16_t form[kMax];
    pdfHostPathForm(path, static_cast<int>(len), form);
    ASText text = ASTextFromUnicode(reinterpret_cast<const ASUns16*>(form), kUTF16HostEndian);
    ASPathName result = nullptr;
    DURING
    result = ASFileSysCreatePathName(fileSys, ASAtomFromString("DIPathWithASText"), text, nullptr);
    HANDLER
    ASTextDestroy(text);
    RERAISE();
    END_HANDLER
    ASTextDestroy(text);
    return result;
}

bool pdfPathToString(ASFileSys fileSys, ASPathName path, char* buffer, size_t size) {
    if (size)
        buffer[0] = 0;
    char* text = ASFileSysDisplayStringFromPath(fileSys, path);
    if (!text)
        return false;
    const size_t len = std::strlen(text);
    const bool ok = len >= 2 && len < size;
    if (ok)
        std::memcpy(buffer, text, len + 1);
    ASfree(text);
    return ok;
}

bool pdfPathToText(ASFileSys fileSys, ASPathName path, char16_t* buffer, size_t size) {
    if (size)
        buffer[0] = 0;
    ASText text = ASTextNew();
    bool ok = false;
    if (ASFileSysDisplayASTextFromPath(fileSys, path, text) == 0) {
        ASUns16* units = ASTextGetUnicodeCopy(text, kUTF16HostEndian);
        if (units) {
            size_t n = 0;
            while (units[n])
                ++n;
            if (n < size) {
                std::memcpy(buffer, units, (n + 1) * sizeof(char16_t));
                ok = true;
            }
            ASfree(units);
        }
    }
    ASTextDestroy(text);
    return ok;
}

ASStm pdfOpenRawStream(CosObj stream) {
    DURING
    return CosStreamOpenStm(stream, cosOpenRaw);
    HANDLER
    if (CosDictKnownKeyString(CosStreamDict(stream), "Filter"))
        RERAISE();
    END_HANDLER
    return CosStreamOpenStm(stream, cosOpenFiltered);
}

bool pdfIsDictOrStream(CosObj obj) {
    const CosType t = CosObjGetType(obj);
    return t == CosDict || t == CosStream;
}

bool pdfNameIs(CosObj obj, const char* text) {
    return CosObjGetType(obj) == CosName &&
           std::strcmp(ASAtomGetString(CosNameValue(obj)), text) == 0;
}
