// PDFFont: new font dictionaries, widths, encodings, names, embedded programs and merging.
// Writers run in the caller's host exception frame unless said otherwise.
#include "pdf/fonts/pdf_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/font_names.h"
#include "pdf/fonts/pdf_cmap.h"

using fontnames::copyText;
using fontnames::hasSubsetTag;
using fontnames::isStandardName;

namespace {

CosObj newName(CosDoc doc, std::string_view text) {
    return CosNewName(doc, false, ASAtomFromString(std::string(text).c_str()));
}

CosObj newInt(CosDoc doc, int v) {
    return CosNewInteger(doc, false, v);
}

// Removes a subset tag from a name entry of a dictionary; true when it had one.
void untagName(CosObj dict, const char* key) {
    CosObj n = pdfDictGet(dict, key);
    if (CosObjGetType(n) != CosName)
        return;
    std::string_view text = ASAtomGetString(CosNameValue(n));
    if (hasSubsetTag(text))
        pdfDictPut(dict, key, newName(CosObjGetDoc(dict), text.substr(7)));
}

// The embedded program of the descriptor (FontFile3, FontFile2, FontFile, the first present)
// with every occurrence of the old name overwritten by the new one, when both have the same
// length (offsets inside the program stay valid); a changed program goes in as a new stream
// with the old one's filters.
void renameInProgram(CosDoc doc, CosObj desc, const std::string& oldName,
                     const std::string& wanted) {
    for (const char* key : {"FontFile3", "FontFile2", "FontFile"}) {
        CosObj file = pdfDictGet(desc, key);
        if (CosObjGetType(file) != CosStream)
            continue;
        if (oldName.size() == wanted.size()) {
            std::vector<char> data;
            if (pdfReadStreamData(file, data, kMaxFontFileBytes + 1) &&
                data.size() <= kMaxFontFileBytes) {
                int replaced = 0;
                const size_t n = oldName.size();
                for (size_t at = 0; data.size() > n && at < data.size() - n;) {
                    if (std::memcmp(data.data() + at, oldName.data(), n) == 0) {
                        std::memcpy(data.data() + at, wanted.data(), n);
                        ++replaced;
                        at += n;
                    } else {
                        ++at;
                    }
                }
                if (replaced) {
                    CosObj attrs = pdfCloneObject(doc, CosStreamDict(file));
                    pdfDictRemove(attrs, "Length");
                    CosObj fresh;
                    bool made = pdfTry([&] {
                        fresh = pdfNewStreamFromBytes(doc, data.data(), data.size(),
                                                      StreamBytes::Decoded, attrs);
                    });
                    if (made)
                        pdfDictPut(desc, key, fresh);
                }
            }
        }
        break;
    }
}

} // namespace

PDFFont::PDFFont(CosDoc doc, const char* fontName, const char* encodingName, const int16_t* w,
                 int first, int last)
    : PDFResObj() {
    init();
    initFontEncodings();
    const std::string font = fontName ? fontName : "";
    const std::string enc = encodingName ? encodingName : "";
    bool ok = pdfTry([&] {
        CosObj dict = CosNewDict(doc, true, 8);
        object_ = dict;
        pdfDictPut(dict, "Type", newName(doc, "Font"));
        pdfDictPut(dict, "Encoding", newName(doc, enc));
        if (enc != "MacRomanEncoding" && enc != "WinAnsiEncoding") {
            pdfDictPut(dict, "Subtype", newName(doc, "Type0"));
            pdfDictPut(dict, "BaseFont", newName(doc, font + "-" + enc));
            makeType0Descendant(doc, dict, font.c_str());
        } else {
            pdfDictPut(dict, "Subtype", newName(doc, "Type1"));
            pdfDictPut(dict, "BaseFont", newName(doc, !w && font == "Arial" ? "Helvetica" : font));
        }
        read(ASAtomNull, dict);
        if (w && last >= first) {
            CosObj desc;
            makeStandardDescriptor(&desc);
            pdfDictPut(dict, "FontDescriptor", desc);
            writeWidths(w, first, last);
        }
    });
    if (!ok)
        valid = false;
}

bool PDFFont::makeType0Descendant(CosDoc doc, CosObj dict, const char* fontName) {
    const std::string_view font = fontName ? fontName : "";
    CosObj kid = CosNewDict(doc, false, 9);
    descendant = kid;
    CosObj kids = CosNewArray(doc, false, 1);
    CosArrayPut(kids, 0, kid);
    pdfDictPut(dict, "DescendantFonts", kids);
    pdfDictPut(kid, "BaseFont", newName(doc, font));
    pdfDictPut(kid, "Type", newName(doc, "Font"));
    pdfDictPut(kid, "Subtype", newName(doc, "CIDFontType0"));
    const int16_t w[3] = {1, 632, 500};
    pdfDictPut(kid, "W", pdfNewIntArray(doc, 3, w, CosStorage::Indirect));
    pdfDictPut(kid, "DW", newInt(doc, 1000));
    const char* ordering =
        font.find("Song") != std::string_view::npos || font.find("Heiti") != std::string_view::npos
            ? "GB1"
        : font.find("Myung") != std::string_view::npos ? "Korea1"
                                                       : "Japan1";
    CosObj info = CosNewDict(doc, false, 3);
    pdfDictPut(
        info, "Ordering",
        CosNewString(doc, false, ordering, static_cast<ASTArraySize>(std::strlen(ordering))));
    pdfDictPut(info, "Registry", CosNewString(doc, false, "Adobe", 5));
    pdfDictPut(info, "Supplement", newInt(doc, 2));
    pdfDictPut(kid, "CIDSystemInfo", info);
    CosObj desc = CosNewDict(doc, false, 11);
    const std::pair<const char*, int> values[] = {
        {"Ascent", 752},    {"CapHeight", 737}, {"Descent", -271}, {"Flags", 4},
        {"ItalicAngle", 0}, {"StemH", 72},      {"StemV", 99},     {"XHeight", 553}};
    for (const auto& [key, v] : values)
        pdfDictPut(desc, key, newInt(doc, v));
    pdfDictPut(desc, "Type", newName(doc, "FontDescriptor"));
    pdfDictPut(desc, "FontName", newName(doc, font));
    const int16_t box[4] = {-174, -268, 1001, 944};
    pdfDictPut(desc, "FontBBox", pdfNewIntArray(doc, 4, box, CosStorage::Indirect));
    pdfDictPut(kid, "FontDescriptor", desc);
    return true;
}

void PDFFont::makeStandardDescriptor(CosObj* out) {
    CosDoc doc = CosObjGetDoc(object_);
    FontEncodings& fe = initFontEncodings();
    const char* name = baseName ? baseName.get() : "";
    CosObj d = CosNewDict(doc, true, 10);
    pdfDictPut(d, "Type", newName(doc, "FontDescriptor"));
    int ascent = 0, descent = 0, capHeight = 0;
    fe.getStandardVerticalMetrics(name, &ascent, &descent, &capHeight);
    pdfDictPut(d, "Ascent", newInt(doc, ascent));
    pdfDictPut(d, "Descent", newInt(doc, descent));
    pdfDictPut(d, "CapHeight", newInt(doc, capHeight));
    int b[4]; // left, top, right, bottom
    fe.getStandardFontBBox(name, b);
    const int16_t box[4] = {static_cast<int16_t>(b[0]), static_cast<int16_t>(b[3]),
                            static_cast<int16_t>(b[2]), static_cast<int16_t>(b[1])};
    pdfDictPut(d, "FontBBox", pdfNewIntArray(doc, 4, box, CosStorage::Direct));
    pdfDictPut(d, "Flags", newInt(doc, fe.getStandardFlags(name)));
    pdfDictPut(d, "ItalicAngle", newInt(doc, fe.getStandardItalicAngle(name)));
    int stemV = 0, stemH = 0;
    fe.getStandardStems(name, &stemV, &stemH);
    pdfDictPut(d, "StemV", newInt(doc, stemV));
    pdfDictPut(d, "FontName", newName(doc, name));
    *out = d;
}

namespace {

// FirstChar, LastChar and Widths from numbers, and the cache for the codes 0 to 255.
template <typename Number>
void putWidths(CosObj font, double cache[256], const Number* w, int first, int last, CosObj array) {
    CosDoc doc = CosObjGetDoc(font);
    pdfDictPut(font, "FirstChar", newInt(doc, first));
    pdfDictPut(font, "LastChar", newInt(doc, last));
    pdfDictPut(font, "Widths", array);
    for (int c = std::max(first, 0); c <= std::min(last, 255); ++c)
        cache[c] = w[c - first];
}

} // namespace

void PDFFont::writeWidths(const int16_t* w, int first, int last) {
    if (!w || last < first)
        return;
    putWidths(object_, widths, w, first, last,
              pdfNewIntArray(CosObjGetDoc(object_), last - first + 1, w, CosStorage::Direct));
}

void PDFFont::writeRealWidths(const double* w, int first, int last) {
    if (!w || last < first)
        return;
    putWidths(object_, widths, w, first, last,
              pdfNewNumberArray(CosObjGetDoc(object_), last - first + 1, w, CosStorage::Direct));
}

bool PDFFont::writeStandardWidths() {
    CosDoc doc = CosObjGetDoc(object_);
    if (isStandardFont() && std::strcmp(baseName.get(), "Symbol") != 0 &&
        std::strcmp(baseName.get(), "ZapfDingbats") != 0) {
        CosObj fc = pdfDictGet(object_, "FirstChar"), lc = pdfDictGet(object_, "LastChar");
        const int first = CosObjGetType(fc) == CosInteger ? CosIntegerValue(fc) : 0;
        const int last = CosObjGetType(lc) == CosInteger ? CosIntegerValue(lc) : 255;
        if (embedded && (first != 0 || last != 255))
            return false;
        int16_t w[256];
        FontEncodings& fe = initFontEncodings();
        if (isWinAnsi())
            fe.getStandardWidths(baseName.get(), w);
        else if (hasMacRomanEuro())
            fe.getStandardMacRomanWidths(baseName.get(), w);
        else
            return false;
        for (int i = 0; i < 256; ++i)
            widths[i] = w[i];
        pdfDictPut(object_, "Widths", pdfNewIntArray(doc, 256, w, CosStorage::Indirect));
        pdfDictPut(object_, "FirstChar", newInt(doc, 0));
        pdfDictPut(object_, "LastChar", newInt(doc, 255));
        return true;
    }
    if (isJapan1() && encodingIs("Identity-H") && CosObjGetType(descendant) == CosDict) {
        const int16_t w[3] = {1, 632, 500};
        pdfDictPut(descendant, "W", pdfNewIntArray(doc, 3, w, CosStorage::Indirect));
    }
    return false;
}

bool PDFFont::setEncoding(const char* name, const uint16_t* values) {
    CosDoc doc = CosObjGetDoc(object_);
    if (!values) {
        pdfDictPut(object_, "Encoding", newName(doc, name ? name : ""));
        readEncoding();
        return true;
    }
    if (!isSubtype("Type1") && !isSubtype("TrueType"))
        return false;
    FontEncodings& fe = initFontEncodings();
    CosObj enc = CosNewDict(doc, true, 3);
    pdfDictPut(enc, "BaseEncoding", newName(doc, name ? name : ""));
    CosObj diffs = CosNewArray(doc, false, 16);
    auto leftToBase = [&](int code) {
        const uint16_t v = values[code];
        return isControlCode(v) || (v == code && v < 128);
    };
    for (int code = 0; code < 256;) {
        if (leftToBase(code)) {
            ++code;
            continue;
        }
        CosArrayPut(diffs, CosArrayLength(diffs), newInt(doc, code));
        while (code < 256 && !leftToBase(code)) {
            CosArrayPut(diffs, CosArrayLength(diffs),
                        newName(doc, fe.glyphNameOfUnicode(values[code])));
            ++code;
        }
    }
    if (CosArrayLength(diffs) > 0)
        pdfDictPut(enc, "Differences", diffs);
    pdfDictPut(object_, "Encoding", enc);
    readEncoding();
    return true;
}

bool PDFFont::useCJKCMap(bool horiz) {
    const int index = isJapan1() ? 2 : isGB1() ? 1 : isKorea1() ? 3 : isCNS1() ? 5 : 0;
    const std::string cmapName = makeCJKEncodingName(index, horiz, JapaneseCMap::FixedWidth);
    horizontal = horiz;
    if (!hasIdentityCodes())
        return true;
    if (index == 0)
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    encodingName = ASAtomFromString(cmapName.c_str());
    pdfDictPut(object_, "Encoding", newName(doc, cmapName));
    std::string base = baseName ? baseName.get() : "";
    if (base.size() > 11 && base.compare(base.size() - 11, 10, "-Identity-") == 0)
        base.resize(base.size() - 10);
    base += cmapName;
    baseName = copyText(base);
    pdfDictPut(object_, "BaseFont", newName(doc, base));
    if (index != 2 && index != 1)
        return true;
    const int16_t japan[3] = {1, 632, 500};
    const int16_t gb[6] = {814, 907, 500, 7716, 7716, 500};
    CosObj w = index == 2 ? pdfNewIntArray(doc, 3, japan, CosStorage::Direct)
                          : pdfNewIntArray(doc, 6, gb, CosStorage::Direct);
    if (CosObjGetType(descendant) == CosDict)
        pdfDictPut(descendant, "W", w);
    wArray = w;
    readWidths();
    return true;
}

void PDFFont::setSubtype(ASAtom atom) {
    subtype = atom;
    pdfDictPut(object_, "Subtype", CosNewName(CosObjGetDoc(object_), false, atom));
}

bool PDFFont::renameFont(const char* newName_, TrueTypeToType1 toType1) {
    const bool forceType1 = toType1 == TrueTypeToType1::Always;
    if (!newName_ || !(isSubtype("Type1") || isSubtype("TrueType")) || !baseName ||
        std::strcmp(baseName.get(), newName_) == 0)
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    const std::string oldName = baseName.get(), wanted = newName_;
    CosObj desc = pdfDictGet(object_, "FontDescriptor");
    if (CosObjGetType(desc) == CosDict) {
        if (pdfDictKnown(desc, "FontName"))
            pdfDictPut(desc, "FontName", newName(doc, wanted));
        renameInProgram(doc, desc, oldName, wanted);
    }
    baseName = copyText(wanted);
    pdfDictPut(object_, "BaseFont", newName(doc, wanted));
    if (!embedded && isSubtype("TrueType") && (forceType1 || isStandardName(wanted)))
        setSubtype(ASAtomFromString("Type1"));
    return true;
}

bool PDFFont::addSubsetTag(const char* tag) {
    if (!baseName || !tag || std::strlen(tag) < 6)
        return false;
    if (isStandardFont() && !hasWidths())
        writeStandardWidths();
    if (!hasWidths())
        return false;
    std::string_view name = baseName.get();
    if (hasSubsetTag(name))
        name = name.substr(7);
    const std::string tagged = std::string(tag, 6) + "+" + std::string(name);
    return renameFont(tagged.c_str(), TrueTypeToType1::StandardNames);
}

bool PDFFont::addCIDSubsetTag(const char* tag) {
    if (!isType0() || !baseName || !tag || std::strlen(tag) < 6 ||
        CosObjGetType(descendant) != CosDict)
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    auto tagged = [tag](std::string_view name) {
        if (hasSubsetTag(name))
            name = name.substr(7);
        return std::string(tag, 6) + "+" + std::string(name);
    };
    const std::string top = tagged(baseName.get());
    CosObj base = pdfDictGet(descendant, "BaseFont");
    const bool named = CosObjGetType(base) == CosName;
    const std::string oldCID = named ? ASAtomGetString(CosNameValue(base)) : std::string();
    const std::string newCID = named ? tagged(oldCID) : std::string();
    if (top == baseName.get() && newCID == oldCID)
        return false;
    // The CIDFont's names and program first: the Type 0 name follows them, so the three never
    // disagree once the call returned.
    CosObj desc = pdfDictGet(descendant, "FontDescriptor");
    if (CosObjGetType(desc) == CosDict) {
        CosObj fontName = pdfDictGet(desc, "FontName");
        if (CosObjGetType(fontName) == CosName) {
            const std::string old = ASAtomGetString(CosNameValue(fontName));
            const std::string fresh = tagged(old);
            if (fresh != old) {
                pdfDictPut(desc, "FontName", newName(doc, fresh));
                renameInProgram(doc, desc, old, fresh);
            }
        }
    }
    if (named)
        pdfDictPut(descendant, "BaseFont", newName(doc, newCID));
    baseName = copyText(top);
    pdfDictPut(object_, "BaseFont", newName(doc, top));
    return true;
}

bool PDFFont::embedFontFile(const char* path) {
    if (!valid || embedded || !baseName || isType0() || !path)
        return false;
    bool added = false;
    CosObj dictDesc;
    bool answer = false;
    bool ok = pdfTry([&] {
        CosObj desc = pdfDictGet(object_, "FontDescriptor");
        if (CosObjGetType(desc) != CosDict && isStandardFont()) {
            makeStandardDescriptor(&desc);
            pdfDictPut(object_, "FontDescriptor", desc);
            added = true;
        }
        if (isStandardFont() && !hasWidths())
            writeStandardWidths();
        if (CosObjGetType(desc) != CosDict)
            return;
        if (pdfDictKnown(desc, "FontFile") || pdfDictKnown(desc, "FontFile2")) {
            embedded = true;
            return;
        }
        dictDesc = desc;
        ASFileSys fs = ASGetDefaultFileSys();
        ASPathName p = pdfPathFromCString(fs, path);
        if (!p)
            return;
        ASAtom kind = ASAtomNull;
        ASErrorCode error = 0;
        bool embeddedOk = pdfTry([&] { kind = PDFontDescEmbedFontFile(desc, p, fs); }, &error);
        ASFileSysReleasePath(fs, p);
        if (!embeddedOk || kind == ASAtomNull)
            return;
        const bool trueType = std::strcmp(ASAtomGetString(kind), "TrueType") == 0;
        if (trueType != isTrueTypeBased())
            setSubtype(ASAtomFromString(trueType ? "TrueType" : "Type1"));
        embedded = true;
        answer = true;
    });
    if ((!ok || !answer) && added)
        pdfTry([&] { pdfDictRemove(object_, "FontDescriptor"); });
    return ok && answer;
}

bool PDFFont::embedFromFolders(const char* const* folders, int n) {
    if (!valid || embedded || !baseName || !isSubtype("Type1") || !folders)
        return false;
    const std::string name = baseName.get();
    // A name from the document never chooses a path: it is matched against the listing.
    if (!isSafeResourceName(name.c_str(), name.size()))
        return false;
    for (int i = 0; i < n; ++i) {
        if (!folders[i])
            continue;
        const std::string file = findResourceFile(folders[i], name);
        if (!file.empty() && embedFontFile(file.c_str()))
            return true;
    }
    return false;
}

bool PDFFont::setType1Lengths(CosObj stream, size_t n) {
    std::vector<char> data;
    if (!pdfReadStreamData(stream, data, n) || data.size() < n)
        return false;
    const std::string_view text(data.data(), n);
    size_t length1 = text.find("eexec");
    if (length1 == std::string_view::npos)
        return false;
    length1 += 5;
    while (length1 < n && (text[length1] == ' ' || text[length1] == '\t' || text[length1] == '\r' ||
                           text[length1] == '\n'))
        ++length1;
    // The last "cleartomark" starting after Length1, searched from the last 11 bytes back.
    size_t mark = std::string_view::npos;
    for (size_t at = n >= 11 ? n - 11 : 0;; --at) {
        if (at <= length1)
            break;
        if (text.compare(at, 11, "cleartomark") == 0) {
            mark = at;
            break;
        }
        if (at == 0)
            break;
    }
    if (mark == std::string_view::npos)
        return false;
    int zeros = 0;
    size_t at = mark;
    while (at > length1 && zeros < 512) {
        --at;
        if (text[at] == '0')
            ++zeros;
    }
    if (zeros < 512 || at == 0)
        return false;
    // The trailer keeps the line end before the zeros.
    const size_t trailer = at - 1;
    if (trailer <= length1)
        return false;
    CosDoc doc = CosObjGetDoc(stream);
    pdfDictPut(stream, "Length1", newInt(doc, static_cast<int>(length1)));
    pdfDictPut(stream, "Length2", newInt(doc, static_cast<int>(trailer - length1)));
    pdfDictPut(stream, "Length3", newInt(doc, static_cast<int>(n - trailer)));
    return true;
}

bool PDFFont::unembed() {
    CosObj owner = CosObjGetType(descendant) == CosDict ? descendant : object_;
    CosObj desc = pdfDictGet(owner, "FontDescriptor");
    if (CosObjGetType(desc) != CosDict)
        return false;
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
        pdfDictRemove(desc, key);
    untagName(object_, "BaseFont");
    untagName(desc, "FontName");
    if (CosObjGetType(descendant) == CosDict)
        untagName(descendant, "BaseFont");
    if (baseName && hasSubsetTag(baseName.get()))
        baseName = copyText(std::string_view(baseName.get()).substr(7));
    const bool was = embedded;
    embedded = false;
    return was;
}

void PDFFont::markEmbedded(bool flag) {
    CosObj desc = pdfDictGet(object_, "FontDescriptor");
    if (CosObjGetType(desc) != CosDict) {
        CosObj kids = pdfDictGet(object_, "DescendantFonts");
        if (CosObjGetType(kids) == CosArray && CosArrayLength(kids) > 0) {
            CosObj kid = CosArrayGet(kids, 0);
            if (CosObjGetType(kid) == CosDict)
                desc = pdfDictGet(kid, "FontDescriptor");
        }
    }
    if (CosObjGetType(desc) != CosDict)
        return;
    if (flag || pdfDictKnown(desc, "KRVSEmbed"))
        pdfDictPut(desc, "KRVSEmbed", CosNewBoolean(CosObjGetDoc(desc), false, flag));
}

bool PDFFont::takeOverEmbedding(const PDFFont& other) {
    if (!valid || !other.valid || CosObjEqual(object_, other.object_) || !baseName ||
        !other.baseName || !*baseName.get() || std::strcmp(baseName.get(), other.baseName.get()))
        return false;
    if (subtype != other.subtype || !(isSubtype("Type1") || isSubtype("TrueType")))
        return false;
    bool ok = pdfTry([&] {
        CosDoc doc = CosObjGetDoc(object_);
        // Widths only where both fonts code the same known encoding; other codes would
        // measure wrong.
        if (!hasWidths() && other.hasWidths() && encodingName != ASAtomNull &&
            encodingName == other.encodingName) {
            for (const char* key : {"FirstChar", "LastChar", "Widths"})
                pdfDictPut(object_, key, pdfCopyObject(doc, pdfDictGet(other.object_, key)));
            readWidths();
        }
        CosObj theirs = pdfDictGet(other.object_, "FontDescriptor");
        if (CosObjGetType(theirs) != CosDict)
            return;
        CosObj mine = pdfDictGet(object_, "FontDescriptor");
        if (CosObjGetType(mine) == CosDict)
            pdfMergeDict(doc, mine, theirs, ASAtomNull, ExistingKeys::Kept);
        else
            pdfDictPut(object_, "FontDescriptor", pdfCopyObject(doc, theirs));
        readFontBBox();
        detectFontFile();
    });
    return ok && embedded;
}

bool PDFFont::mergeFrom(PDFFont& other) {
    if (CosObjEqual(object_, other.object_) || subtype != other.subtype || !baseName ||
        !other.baseName || std::strcmp(baseName.get(), other.baseName.get()) != 0 ||
        !(isSubtype("Type1") || isSubtype("TrueType")))
        return false;
    CosDoc doc = CosObjGetDoc(object_);
    if (encodingName == other.encodingName && encodingName != ASAtomNull &&
        !encodingIs("CustomEncoding")) {
        CosObj fc = pdfDictGet(object_, "FirstChar"), lc = pdfDictGet(object_, "LastChar");
        if (CosObjGetType(fc) != CosInteger || CosObjGetType(lc) != CosInteger) {
            fc = newInt(doc, 0);
            lc = newInt(doc, 255);
            pdfDictPut(object_, "FirstChar", fc);
            pdfDictPut(object_, "LastChar", lc);
        }
        const int first = CosIntegerValue(fc), last = CosIntegerValue(lc);
        CosObj w = pdfDictGet(object_, "Widths");
        const bool fresh = CosObjGetType(w) != CosArray;
        if (fresh) {
            w = CosNewArray(doc, true, static_cast<ASTArraySize>(std::max(last - first + 1, 0)));
            pdfDictPut(object_, "Widths", w);
        }
        for (int c = first; c <= last; ++c) {
            bool taken = false;
            if (c >= 0 && c < 256 && widths[c] == 0 && other.widths[c] > 0) {
                widths[c] = other.widths[c];
                taken = true;
            }
            if (!fresh && static_cast<ASTArraySize>(c - first) >= CosArrayLength(w))
                continue;
            if (fresh || taken) {
                const double v = c >= 0 && c < 256 ? widths[c] : 0;
                CosArrayPut(w, static_cast<ASTArraySize>(c - first),
                            newInt(doc, static_cast<int>(std::floor(v + 0.5))));
            }
        }
    }
    CosObj otherDesc = pdfDictGet(other.object_, "FontDescriptor");
    if (CosObjGetType(otherDesc) == CosDict) {
        CosObj desc = pdfDictGet(object_, "FontDescriptor");
        if (CosObjGetType(desc) == CosDict)
            pdfMergeDict(doc, desc, otherDesc, ASAtomNull, ExistingKeys::Kept);
        else
            pdfDictPut(object_, "FontDescriptor", pdfCopyObject(doc, otherDesc));
    }
    embedded = embedded || other.embedded;
    return true;
}
