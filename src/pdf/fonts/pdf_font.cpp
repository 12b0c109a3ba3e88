#include "pdf/fonts/pdf_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/font_names.h"
#include "pdf/fonts/pdf_cmap.h"

using namespace cosnames;

using fontnames::copyText;
using fontnames::hasSubsetTag;

namespace {

bool nameIs(CosObj obj, const char* text) {
    return CosObjGetType(obj) == CosName && atomIs(CosNameValue(obj), text);
}

bool isNumber(CosObj obj) {
    CosType t = CosObjGetType(obj);
    return t == CosInteger || t == CosReal;
}

} // namespace

PDFFont::PDFFont(ASAtom name, CosObj dict) : PDFResObj(name, dict) {
    init();
    initFontEncodings();
    read(name, dict);
}

PDFFont::PDFFont(const PDFFont& other) : PDFResObj(other.name(), other.object()) {
    init();
    std::copy(other.widths, other.widths + 256, widths);
    std::copy(other.fontBBox, other.fontBBox + 4, fontBBox);
    defaultWidth = other.defaultWidth;
    defaultVertical[0] = other.defaultVertical[0];
    defaultVertical[1] = other.defaultVertical[1];
    wArray = other.wArray;
    w2Array = other.w2Array;
    descendant = other.descendant;
    encodingObject = other.encodingObject;
    privateInfo = other.privateInfo;
    cmap = other.cmap;
    if (other.baseName)
        baseName = copyText(other.baseName.get());
    if (other.glyphNames) {
        glyphNames = std::make_unique<std::unique_ptr<char[]>[]>(256);
        for (int i = 0; i < 256; ++i)
            if (other.glyphNames[i])
                glyphNames[i] = copyText(other.glyphNames[i].get());
    }
    cidToGidMap = other.cidToGidMap;
    if (other.unicodeToCode) {
        unicodeToCode = std::make_unique<uint16_t[]>(65536);
        std::copy(other.unicodeToCode.get(), other.unicodeToCode.get() + 65536,
                  unicodeToCode.get());
    }
    if (other.codeToUnicodeMap) {
        codeToUnicodeMap = std::make_unique<uint16_t[]>(65536);
        std::copy(other.codeToUnicodeMap.get(), other.codeToUnicodeMap.get() + 65536,
                  codeToUnicodeMap.get());
    }
    encodingName = other.encodingName;
    subtype = other.subtype;
    embedded = other.embedded;
    horizontal = other.horizontal;
    valid = other.valid;
}

PDFFont::~PDFFont() = default;

void PDFFont::init() {
    std::fill(widths, widths + 256, 0.0);
    std::fill(fontBBox, fontBBox + 4, 0.0);
    valid = false;
    encodingName = ASAtomNull;
    subtype = ASAtomNull;
    embedded = false;
    baseName.reset();
    glyphNames.reset();
    descendant = encodingObject = wArray = w2Array = privateInfo = CosNewNull();
    defaultWidth = 1000 * fixedOne;
    defaultVertical[0] = 880 * fixedOne;
    defaultVertical[1] = -1000 * fixedOne;
    horizontal = true;
    cmap = nullptr;
    cidToGidMap.clear();
    unicodeToCode.reset();
    codeToUnicodeMap.reset();
}

void PDFFont::read(ASAtom name, CosObj dict) {
    name_ = name;
    object_ = dict;
    valid = true;
    baseName.reset();
    bool ok = pdfTry([&] {
        CosObj base = pdfDictGet(dict, "BaseFont");
        if (CosObjGetType(base) == CosName)
            baseName = copyText(ASAtomGetString(CosNameValue(base)));
        CosObj sub = pdfDictGet(dict, "Subtype");
        if (CosObjGetType(sub) == CosName) {
            subtype = CosNameValue(sub);
            valid = true;
        } else {
            subtype = ASAtomNull;
            valid = false;
        }
        privateInfo = pdfDictGet(dict, "VendraInfo");
        if (CosObjGetType(privateInfo) != CosNull)
            readPrivateEncoding();
        if (valid && isType0()) {
            CosObj kids = pdfDictGet(dict, "DescendantFonts");
            CosObj first = CosObjGetType(kids) == CosArray && CosArrayLength(kids) > 0
                               ? CosArrayGet(kids, 0)
                               : CosNewNull();
            if (CosObjGetType(first) != CosDict) {
                valid = false;
                return;
            }
            descendant = first;
            wArray = pdfDictGet(first, "W");
            w2Array = pdfDictGet(first, "W2");
            CosObj dw = pdfDictGet(first, "DW");
            if (isNumber(dw))
                defaultWidth = pdfFixedValue(dw);
            CosObj dw2 = pdfDictGet(first, "DW2");
            if (CosObjGetType(dw2) == CosArray) {
                defaultVertical[0] = pdfFixedValue(CosArrayGet(dw2, 0));
                defaultVertical[1] = pdfFixedValue(CosArrayGet(dw2, 1));
                horizontal = false;
            }
            CosObj map = pdfDictGet(first, "CIDToGIDMap");
            if (CosObjGetType(map) == CosStream) {
                std::vector<char> data;
                // A map larger than any CID range is damage, not data to hold.
                if (!pdfReadStreamData(map, data, kMaxCIDToGIDMapBytes + 1) ||
                    data.size() > kMaxCIDToGIDMapBytes) {
                    valid = false;
                    return;
                }
                cidToGidMap.assign(data.begin(), data.end());
            }
        }
        if (valid)
            detectFontFile();
        if (valid)
            readEncoding();
        if (valid)
            readWidths();
        if (valid)
            readFontBBox();
    });
    if (!ok)
        valid = false;
}

CosObj PDFFont::descriptorDict() const {
    CosObj owner = CosObjGetType(descendant) == CosDict ? descendant : object_;
    CosObj d = pdfDictGet(owner, "FontDescriptor");
    return CosObjGetType(d) == CosDict ? d : CosNewNull();
}

bool PDFFont::isSubtype(const char* name) const {
    return atomIs(subtype, name);
}

bool PDFFont::encodingIs(const char* name) const {
    return atomIs(encodingName, name);
}

void PDFFont::detectFontFile() {
    embedded = isType3();
    if (embedded)
        return;
    CosObj desc = descriptorDict();
    if (CosObjGetType(desc) != CosDict)
        return;
    for (const char* key : {"FontFile3", "FontFile", "FontFile2"}) {
        CosObj file = pdfDictGet(desc, key);
        if (CosObjGetType(file) == CosNull)
            continue;
        bool counts = false;
        if (CosObjGetType(file) == CosStream) {
            CosObj len = pdfDictGet(file, "Length");
            counts = CosObjGetType(len) == CosInteger && CosIntegerValue(len) >= 30;
        }
        if (!counts) {
            pdfDictRemove(desc, key); // empty or broken program entries are dropped
            continue;
        }
        embedded = true;
        auto setSub = [&](const char* s) {
            subtype = ASAtomFromString(s);
            CosDictPutKeyString(object_, "Subtype",
                                CosNewName(CosObjGetDoc(object_), false, subtype));
        };
        if (!std::strcmp(key, "FontFile3")) {
            if (isSubtype("TrueType") && nameIs(pdfDictGet(file, "Subtype"), "Type1C"))
                setSub("Type1");
        } else if (!std::strcmp(key, "FontFile")) {
            if (isSubtype("TrueType"))
                setSub("Type1");
        } else if (isSubtype("Type1")) {
            setSub("TrueType");
        }
        return;
    }
}

void PDFFont::readEncoding() {
    encodingName = ASAtomNull;
    glyphNames.reset();
    CosObj enc = pdfDictGet(object_, "Encoding");
    switch (CosObjGetType(enc)) {
    case CosName: {
        encodingName = CosNameValue(enc);
        if (isType0()) {
            std::string_view n = ASAtomGetString(encodingName);
            if (n == "H" || (n.size() >= 2 && n.substr(n.size() - 2) == "-H"))
                horizontal = true;
            else if (n == "V" || (n.size() >= 2 && n.substr(n.size() - 2) == "-V"))
                horizontal = false;
        }
        break;
    }
    case CosStream:
        if (isType0())
            encodingObject = enc;
        break;
    case CosDict: {
        CosObj diffs = pdfDictGet(enc, "Differences");
        CosObj baseEnc = pdfDictGet(enc, "BaseEncoding");
        if (CosObjGetType(diffs) != CosArray) {
            if (CosObjGetType(baseEnc) == CosName)
                encodingName = CosNameValue(baseEnc);
            break;
        }
        glyphNames = std::make_unique<std::unique_ptr<char[]>[]>(256);
        encodingName = ASAtomFromString("CustomEncoding");
        if (CosObjGetType(baseEnc) == CosName) {
            FontEncodings& fe = initFontEncodings();
            const char* const* table = nullptr;
            if (nameIs(baseEnc, "WinAnsiEncoding")) {
                if (!fe.winAnsiNames)
                    fe.buildWinAnsiEncoding();
                table = fe.winAnsiNames;
            } else if (nameIs(baseEnc, "MacRomanEncoding")) {
                if (!fe.macRomanNames)
                    fe.buildMacRomanEncoding();
                table = fe.macRomanNames;
            } else if (nameIs(baseEnc, "MacExpertEncoding")) {
                if (!fe.macExpertNames)
                    fe.buildMacExpertEncoding();
                table = fe.macExpertNames;
            } else {
                valid = false;
                break;
            }
            for (int i = 0; i < 256; ++i)
                if (table[i])
                    glyphNames[i] = copyText(table[i]);
        }
        long code = 0;
        const ASTArraySize n = CosArrayLength(diffs);
        for (ASTArraySize i = 0; i < n && valid; ++i) {
            CosObj e = CosArrayGet(diffs, i);
            if (CosObjGetType(e) == CosInteger) {
                code = CosIntegerValue(e);
            } else if (CosObjGetType(e) == CosName && code >= 0 && code <= 255) {
                glyphNames[code] = copyText(ASAtomGetString(CosNameValue(e)));
                ++code;
            } else {
                valid = false;
            }
        }
        break;
    }
    default:
        break;
    }
}

void PDFFont::readFontBBox() {
    std::fill(fontBBox, fontBBox + 4, 0.0);
    CosObj box = pdfDictGet(object_, "FontBBox");
    CosObj owner = CosObjGetType(descendant) == CosDict && isType0() ? descendant : object_;
    CosObj desc = pdfDictGet(owner, "FontDescriptor");
    if (CosObjGetType(desc) == CosDict) {
        if (isType0()) {
            CosObj cidSet = pdfDictGet(desc, "CIDSet");
            if (CosObjGetType(cidSet) != CosNull && CosObjGetType(cidSet) != CosStream)
                pdfDictRemove(desc, "CIDSet");
        }
        box = pdfDictGet(desc, "FontBBox");
    }
    auto normalise = [&] {
        if (fontBBox[0] > fontBBox[2])
            std::swap(fontBBox[0], fontBBox[2]);
        if (fontBBox[1] > fontBBox[3])
            std::swap(fontBBox[1], fontBBox[3]);
    };
    if (CosObjGetType(box) == CosArray && CosArrayLength(box) == 4) {
        for (int i = 0; i < 4; ++i)
            fontBBox[i] = pdfRealValue(CosArrayGet(box, static_cast<ASTArraySize>(i)));
        normalise();
    }
    if (isType3()) {
        double m[6];
        getFontMatrix(m);
        double sx = m[0] != 0 ? m[0] * 1000 : 1, sy = m[3] != 0 ? m[3] * 1000 : 1;
        fontBBox[0] *= sx;
        fontBBox[2] *= sx;
        fontBBox[1] *= sy;
        fontBBox[3] *= sy;
        normalise();
    }
    if (fontBBox[0] + 10 > fontBBox[2] || fontBBox[1] + 10 > fontBBox[3]) {
        if (isStandardFont()) {
            int b[4]; // left, top, right, bottom
            initFontEncodings().getStandardFontBBox(baseName.get(), b);
            fontBBox[0] = b[0], fontBBox[1] = b[3], fontBBox[2] = b[2], fontBBox[3] = b[1];
        } else if (isSymbolic()) {
            fontBBox[0] = -300, fontBBox[1] = -300, fontBBox[2] = 2400, fontBBox[3] = 1200;
        } else {
            fontBBox[0] = -250, fontBBox[1] = -250, fontBBox[2] = 1250, fontBBox[3] = 1000;
        }
    }
}

void PDFFont::readPrivateEncoding() {
    if (CosObjGetType(privateInfo) != CosDict)
        return;
    CosObj stream = pdfDictGet(privateInfo, "FontEncoding");
    if (CosObjGetType(stream) != CosStream)
        return;
    std::vector<char> data;
    if (!pdfReadStreamData(stream, data, 131073) || data.size() != 131072) {
        unicodeToCode.reset();
        return;
    }
    if (!unicodeToCode)
        unicodeToCode = std::make_unique<uint16_t[]>(65536);
    for (size_t u = 0; u < 65536; ++u)
        unicodeToCode[u] = static_cast<uint16_t>((static_cast<unsigned char>(data[2 * u]) << 8) |
                                                 static_cast<unsigned char>(data[2 * u + 1]));
    codeToUnicodeMap = std::make_unique<uint16_t[]>(65536);
    for (size_t u = 0; u < 65536; ++u)
        codeToUnicodeMap[unicodeToCode[u]] = static_cast<uint16_t>(u);
}

// ---- kinds ----

bool PDFFont::isType0() const {
    if (subtype != type0Subtype_) {
        type0_ = isSubtype("Type0");
        type0Subtype_ = subtype;
    }
    return type0_;
}

bool PDFFont::isType3() const {
    return isSubtype("Type3");
}

bool PDFFont::isTrueTypeBased() const {
    if (isSubtype("TrueType"))
        return true;
    bool answer = false;
    pdfTry([&] {
        answer = isType0() && CosObjGetType(descendant) == CosDict &&
                 nameIs(pdfDictGet(descendant, "Subtype"), "CIDFontType2");
    });
    return answer;
}

bool PDFFont::isType1Based() const {
    if (isSubtype("Type1"))
        return true;
    bool answer = false;
    pdfTry([&] {
        answer = isType0() && CosObjGetType(descendant) == CosDict &&
                 nameIs(pdfDictGet(descendant, "Subtype"), "CIDFontType0");
    });
    return answer;
}

bool PDFFont::isIdentityEncoded() const {
    return isType0() && (encodingIs("Identity-H") || encodingIs("Identity-V"));
}

bool PDFFont::hasPredefinedCMap() const {
    return isType0() && !encodingIs("Identity-H") && !encodingIs("Identity-V");
}

bool PDFFont::needsCMap() const {
    if (!isType0())
        return false;
    if (encodingName == ASAtomNull)
        return CosObjGetType(encodingObject) == CosStream;
    return !encodingIs("Identity-H") && !encodingIs("Identity-V");
}

bool PDFFont::hasIdentityCodes() const {
    if (encodingIs("Identity-H") || encodingIs("Identity-V"))
        return true;
    return encodingName == ASAtomNull && !glyphNames && CosObjGetType(encodingObject) == CosNull;
}

bool PDFFont::isWinAnsi() const {
    return encodingIs("WinAnsiEncoding");
}

bool PDFFont::isStandardFont() const {
    return getStandardFontIndex() != 0;
}

int PDFFont::getStandardFontIndex() const {
    if (!baseName || !(isSubtype("Type1") || isSubtype("TrueType")))
        return 0;
    return fontnames::standardFontIndex(baseName.get());
}

bool PDFFont::isSubset() const {
    if (!embedded)
        return false;
    if (baseName && !isType3() && hasSubsetTag(baseName.get()))
        return true;
    bool answer = false;
    if (isType0() && CosObjGetType(descendant) == CosDict) {
        pdfTry([&] {
            CosObj base = pdfDictGet(descendant, "BaseFont");
            answer =
                CosObjGetType(base) == CosName && hasSubsetTag(ASAtomGetString(CosNameValue(base)));
        });
    }
    return answer;
}

bool PDFFont::isOpenType() const {
    if (!embedded || isType3())
        return false;
    bool answer = false;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj file = pdfDictGet(desc, "FontFile3");
        answer =
            CosObjGetType(file) == CosStream && nameIs(pdfDictGet(file, "Subtype"), "OpenType");
    });
    return answer;
}

bool PDFFont::isSymbolic() const {
    return (getFlags() & 4) != 0;
}

bool PDFFont::isBold() const {
    if (!baseName)
        return false;
    std::string_view n = baseName.get();
    for (std::string_view suffix : {"BoldOblique", "BoldItalic", "Bold", "Black"})
        if (n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix)
            return true;
    return getStemV() > 119 || fontBBox[2] - fontBBox[0] > 1500 || fontBBox[3] - fontBBox[1] > 1500;
}

bool PDFFont::isGB1() const {
    std::string o;
    return getOrdering(o) && o == "GB1";
}

bool PDFFont::isJapan1() const {
    std::string o;
    return getOrdering(o) && o == "Japan1";
}

bool PDFFont::isKorea1() const {
    std::string o;
    return getOrdering(o) && o == "Korea1";
}

bool PDFFont::isCNS1() const {
    std::string o;
    return getOrdering(o) && o == "CNS1";
}

bool PDFFont::isBarcodeFont() const {
    if (!baseName || !(isSubtype("Type1") || isSubtype("TrueType")))
        return false;
    std::string_view n = baseName.get();
    for (std::string_view w : {"Automation", "automation", "Barcode", "barcode"})
        if (n.find(w) != std::string_view::npos)
            return true;
    return false;
}

bool PDFFont::isIDAutomationFont() const {
    if (!baseName || !(isSubtype("Type1") || isSubtype("TrueType")))
        return false;
    return std::string_view(baseName.get()).substr(0, 12) == "IDAutomation";
}

bool PDFFont::isMMType1() const {
    return isSubtype("MMType1");
}

bool PDFFont::isMarkedEmbedded() const {
    bool answer = false;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj mark = pdfDictGet(desc, "KRVSEmbed");
        answer = CosObjGetType(mark) == CosBoolean && CosBooleanValue(mark);
    });
    return answer;
}

bool PDFFont::hasWidths() const {
    bool answer = false;
    pdfTry([&] {
        answer = pdfDictKnown(object_, "Widths") && pdfDictKnown(object_, "FirstChar") &&
                 pdfDictKnown(object_, "LastChar");
    });
    return answer;
}

// ---- descriptor values ----

int PDFFont::getFlags() const {
    int flags = 0;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj f = pdfDictGet(desc, "Flags");
        if (CosObjGetType(f) == CosInteger)
            flags = CosIntegerValue(f);
    });
    return flags;
}

int PDFFont::getStemV() const {
    int v = 0;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj f = pdfDictGet(desc, "StemV");
        if (CosObjGetType(f) == CosInteger)
            v = CosIntegerValue(f);
    });
    if (v == 0 && isStandardFont()) {
        int stemH = 0;
        initFontEncodings().getStandardStems(baseName.get(), &v, &stemH);
    }
    return v;
}

int PDFFont::getCapHeight() const {
    int v = 0;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj f = pdfDictGet(desc, "CapHeight");
        if (CosObjGetType(f) == CosInteger)
            v = CosIntegerValue(f);
    });
    if (v == 0 && isStandardFont()) {
        int ascent = 0, descent = 0;
        initFontEncodings().getStandardVerticalMetrics(baseName.get(), &ascent, &descent, &v);
    }
    return v;
}

void PDFFont::getAscentDescent(double* ascent, double* descent) const {
    double a = 0, d = 0;
    if (!isType3()) {
        pdfTry([&] {
            CosObj desc = descriptorDict();
            if (CosObjGetType(desc) != CosDict)
                return;
            CosObj fa = pdfDictGet(desc, "Ascent");
            CosObj fd = pdfDictGet(desc, "Descent");
            const auto number = [](CosObj o) {
                return CosObjGetType(o) == CosInteger || CosObjGetType(o) == CosReal;
            };
            if (number(fa) && number(fd)) {
                a = pdfRealValue(fa);
                d = pdfRealValue(fd);
            }
        });
        if (a == 0 && d == 0 && isStandardFont()) {
            int sa = 0, sd = 0, cap = 0;
            initFontEncodings().getStandardVerticalMetrics(baseName.get(), &sa, &sd, &cap);
            a = sa;
            d = sd;
        }
        // Producers write descents as positive numbers too.
        if (d > 0)
            d = -d;
    }
    if (!std::isfinite(a) || !std::isfinite(d) || a <= 0 || a - d < 10) {
        a = fontBBox[3];
        d = fontBBox[1];
    }
    *ascent = a;
    *descent = d;
}

bool PDFFont::getFontFamily(std::string& family) const {
    bool found = false;
    pdfTry([&] {
        CosObj desc = descriptorDict();
        if (CosObjGetType(desc) != CosDict)
            return;
        CosObj f = pdfDictGet(desc, "FontFamily");
        if (CosObjGetType(f) == CosString) {
            ASTArraySize len = 0;
            const char* s = CosStringValue(f, &len);
            family.assign(s, len);
            found = true;
        }
    });
    if (!found)
        family = baseName ? baseName.get() : "";
    return found;
}

void PDFFont::getFontMatrix(double m[6]) const {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m);
    pdfTry([&] {
        CosObj a = pdfDictGet(object_, "FontMatrix");
        if (CosObjGetType(a) == CosArray && CosArrayLength(a) == 6)
            for (int i = 0; i < 6; ++i)
                m[i] = pdfRealValue(CosArrayGet(a, static_cast<ASTArraySize>(i)));
    });
}

int PDFFont::getOrdering(std::string& ordering) const {
    ordering.clear();
    if (!isType0() || CosObjGetType(descendant) != CosDict)
        return 0;
    pdfTry([&] {
        CosObj info = pdfDictGet(descendant, "CIDSystemInfo");
        if (CosObjGetType(info) != CosDict)
            return;
        CosObj o = pdfDictGet(info, "Ordering");
        if (CosObjGetType(o) == CosString) {
            ASTArraySize len = 0;
            const char* s = CosStringValue(o, &len);
            ordering.assign(s, len);
        } else if (CosObjGetType(o) == CosName) {
            ordering = ASAtomGetString(CosNameValue(o));
        }
    });
    return static_cast<int>(ordering.size());
}

// ---- comparisons ----

bool PDFFont::isSameFont(const PDFFont& other, FontIdentity identity) const {
    if (&other == this)
        return true;
    if (name_ == other.name_ && CosObjEqual(object_, other.object_))
        return true;
    if (identity == FontIdentity::SameObject)
        return false;
    if (encodingName != other.encodingName || subtype != other.subtype ||
        embedded != other.embedded || !baseName || !other.baseName ||
        std::strcmp(baseName.get(), other.baseName.get()) != 0)
        return false;
    bool equal = false;
    pdfTry([&] { equal = pdfObjEqual(object_, other.object_); });
    return equal;
}

bool PDFFont::isEquivalent(const PDFFont& other) const {
    if (&other == this || CosObjEqual(object_, other.object_))
        return true;
    if (subtype != other.subtype || embedded != other.embedded)
        return false;
    if (!baseName && !other.baseName)
        return true;
    if (!baseName || !other.baseName)
        return false;
    std::string_view a = baseName.get(), b = other.baseName.get();
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    return a.size() >= 8 && a[6] == '+' && b[6] == '+' && a.substr(7) == b.substr(7);
}

bool PDFFont::matches(const PDFFont& other) const {
    if (subtype != other.subtype || embedded != other.embedded)
        return false;
    const bool subset = embedded && isSubset();
    if (embedded && subset != other.isSubset())
        return false;
    if (!baseName != !other.baseName)
        return false;
    if (baseName) {
        std::string_view a = baseName.get(), b = other.baseName.get();
        if (subset && other.isSubset()) {
            if (a.substr(std::min<size_t>(6, a.size())) != b.substr(std::min<size_t>(6, b.size())))
                return false;
        } else if (a != b) {
            return false;
        }
    }
    if (encodingName == other.encodingName)
        return true;
    auto loose = [](const PDFFont& f) {
        return f.encodingName == ASAtomNull || f.encodingIs("CustomEncoding");
    };
    return loose(*this) && loose(other);
}

bool PDFFont::covers(const PDFFont& other, const char* name) const {
    if (!name || !baseName || std::strcmp(baseName.get(), name) != 0)
        return false;
    auto simple = [](const PDFFont& f) { return f.isSubtype("TrueType") || f.isSubtype("Type1"); };
    if (!simple(*this) || !simple(other) || encodingName != other.encodingName)
        return false;
    bool answer = false;
    pdfTry([&] {
        if (encodingName == ASAtomNull || encodingIs("CustomEncoding"))
            if (!pdfObjEqual(pdfDictGet(object_, "Encoding"),
                             pdfDictGet(other.object_, "Encoding")))
                return;
        CosObj first = pdfDictGet(object_, "FirstChar"), last = pdfDictGet(object_, "LastChar");
        CosObj oFirst = pdfDictGet(other.object_, "FirstChar");
        CosObj oLast = pdfDictGet(other.object_, "LastChar");
        auto intOr0 = [](CosObj o) {
            return CosObjGetType(o) == CosInteger ? CosIntegerValue(o) : 0;
        };
        answer = CosObjGetType(first) == CosInteger && CosObjGetType(last) == CosInteger &&
                 CosIntegerValue(first) <= intOr0(oFirst) && CosIntegerValue(last) >= intOr0(oLast);
    });
    return answer;
}

// ---- CMap ----

int PDFFont::loadCMap(const char* folder) {
    int result = 2;
    PDFCMap* loaded = nullptr;
    if (encodingName == ASAtomNull)
        loaded = loadEmbeddedCMap(folder, encodingObject, baseName.get(), &result);
    else
        loaded = loadPredefinedCMap(folder, ASAtomGetString(encodingName), &result);
    cmap = loaded;
    if (loaded && result == 0)
        horizontal = loaded->writingMode() == 0;
    return result;
}
