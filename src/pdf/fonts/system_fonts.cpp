// System fonts: the lists of the font dialogs, the installed-font test, the font constructor
// from a system font and the embedding of installed programs into existing fonts.
#include "pdf/fonts/system_fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"

using namespace cosnames;

namespace {

bool isSimpleType(ASAtom type) {
    return atomIs(type, "TrueType") || atomIs(type, "Type1");
}

struct Collector {
    int index;
    PDSysEncoding encoding;
    std::vector<SystemFontEntry> entries;
};

ASBool countSystemFont(PDSysFont, void* counter) {
    ++*static_cast<int*>(counter);
    return true;
}

ASBool collectSystemFont(PDSysFont font, void* data) {
    auto* c = static_cast<Collector*>(data);
    pdfTry([&] {
        PDSysFontAttrs attrs{};
        PDSysFontGetAttrs(font, &attrs, sizeof attrs);
        SystemFontEntry e;
        e.name = attrs.name;
        e.type = attrs.type;
        e.charSet = attrs.charSet;
        e.encoding = attrs.encoding;
        e.flag = attrs.flags == 0 ? 1 : 0;
        bool keep = false;
        const int i = c->index;
        if (i == 0) {
            keep = atomIs(attrs.charSet, "Roman") && isSimpleType(attrs.type);
        } else if (i == 1 || i == 2 || i == 3 || i == 5) {
            if (atomIs(attrs.type, "Type0")) {
                ASAtom registry = ASAtomNull, ordering = ASAtomNull;
                ASInt32 supplement = 0;
                PDSysFontGetCIDSystemInfo(font, &registry, &ordering, &supplement);
                const char* wanted = i == 1   ? "GB1"
                                     : i == 2 ? "Japan1"
                                     : i == 3 ? "Korea1"
                                              : "CNS1";
                keep = atomIs(ordering, wanted);
            }
        } else if (c->encoding) {
            keep = isSimpleType(attrs.type) && PDSysFontVerifySysEncoding(font, c->encoding) >= 0;
        } else if (i < 0) {
            keep = true;
        } else if (isSimpleType(attrs.type)) {
            PDSysFontInfo info{};
            PDSysFontGetInfo(font, &info, sizeof info);
            const bool symbolic = (info.attrs.flags & kPDFontSymbolic) != 0;
            keep = i == 6 ? symbolic : !symbolic;
        }
        if (keep)
            c->entries.push_back(e);
    });
    return true;
}

struct NameSearch {
    const char* name;
    PDSysFont found = nullptr;
};

ASBool findSystemFontByName(PDSysFont font, void* data) {
    auto* s = static_cast<NameSearch*>(data);
    PDSysFontAttrs attrs{};
    if (!pdfTry([&] { PDSysFontGetAttrs(font, &attrs, sizeof attrs); }))
        return true;
    if (attrs.name != ASAtomNull && std::strcmp(ASAtomGetString(attrs.name), s->name) == 0) {
        s->found = font;
        return false;
    }
    return true;
}

// Names equal when compared with blanks, commas and hyphens skipped on both sides.
bool namesMatch(const char* a, const char* b) {
    auto skip = [](const char*& p) {
        while (*p == ' ' || *p == ',' || *p == '-')
            ++p;
    };
    for (;;) {
        if (!*a && !*b)
            return true;
        skip(a);
        skip(b);
        if (!*a || !*b)
            return false; // trailing separators on one side
        if (*a != *b)
            return false;
        ++a;
        ++b;
    }
}

struct MatchSearch {
    const char* name;
    bool found = false;
};

ASBool matchSystemFontName(PDSysFont font, void* data) {
    auto* s = static_cast<MatchSearch*>(data);
    PDSysFontAttrs attrs{};
    if (!pdfTry([&] { PDSysFontGetAttrs(font, &attrs, sizeof attrs); }))
        return true;
    if (attrs.name != ASAtomNull && namesMatch(ASAtomGetString(attrs.name), s->name)) {
        s->found = true;
        return false;
    }
    return true;
}

bool compareSystemFontNames(const SystemFontEntry& a, const SystemFontEntry& b) {
    const char* x = a.name == ASAtomNull ? "" : ASAtomGetString(a.name);
    const char* y = b.name == ASAtomNull ? "" : ASAtomGetString(b.name);
    return std::strcmp(x, y) < 0;
}

// Releases a host font on every way out.
struct HostFont {
    PDEFont font = nullptr;
    ~HostFont() {
        if (font)
            pdfTry([&] { PDERelease(reinterpret_cast<PDEObject>(font)); });
    }
};

} // namespace

PDSysEncoding createCodePageEncoding(int codePage) {
    static const int kPages[] = {1250, 1251, 1253, 1254, 1255, 1256, 1257};
    if (codePage < 7 || codePage > 13)
        return nullptr;
    PDSysEncoding enc = nullptr;
    pdfTry([&] { enc = PDSysEncodingCreateFromCodePage(kPages[codePage - 7], 0); });
    return enc;
}

std::vector<SystemFontEntry> enumSystemFonts(int codePage) {
    Collector c{codePage, createCodePageEncoding(codePage), {}};
    int count = 0;
    pdfTry([&] { PDEnumSysFonts(countSystemFont, &count); });
    if (count > 0) {
        c.entries.reserve(static_cast<size_t>(count) + 10);
        pdfTry([&] { PDEnumSysFonts(collectSystemFont, &c); });
        std::sort(c.entries.begin(), c.entries.end(), compareSystemFontNames);
    }
    if (c.encoding)
        pdfTry([&] { PDSysEncodingRelease(c.encoding); });
    return c.entries;
}

bool systemFontExists(const char* name) {
    if (!name)
        return false;
    MatchSearch s{name};
    pdfTry([&] { PDEnumSysFonts(matchSystemFontName, &s); });
    return s.found;
}

PDFFont::PDFFont(CosDoc doc, const char* systemFontName, int codePage, bool horiz) : PDFResObj() {
    init();
    FontEncodings& fe = initFontEncodings();
    bool ok = pdfTry([&] {
        NameSearch search{systemFontName ? systemFontName : ""};
        PDEnumSysFonts(findSystemFontByName, &search);
        valid = search.found != nullptr;
        if (!valid)
            return;
        const bool cjk = codePage >= 1 && codePage <= 5;
        std::string encoding =
            cjk ? makeCJKEncodingName(codePage, horiz, JapaneseCMap::Proportional)
                : "WinAnsiEncoding";
        const bool embed = codePage == 0 || codePage >= 6;
        HostFont host;
        // The host embeds the program; a font it cannot embed is still made.
        if (embed && codePage < 7)
            pdfTry([&] {
                host.font = PDEFontCreateFromSysFontInDoc(
                    search.found, doc, ASAtomFromString(encoding.c_str()), kPDEFontEmbed);
            });
        if (!host.font)
            host.font = PDEFontCreateFromSysFontInDoc(search.found, doc,
                                                      ASAtomFromString(encoding.c_str()), 0);
        object_ = PDEFontGetCosObj(host.font);
        subtype = CosNameValue(pdfDictGet(object_, "Subtype"));
        horizontal = horiz;
        const std::string name = makeCJKEncodingName(codePage, horiz, JapaneseCMap::Proportional);
        if (codePage >= 7) {
            uint16_t values[257];
            unsigned char bytes[256];
            for (int b = 0; b < 256; ++b)
                bytes[b] = static_cast<unsigned char>(b);
            fe.codePageToUnicode(codePage, bytes, 256, values);
            setEncoding(name.c_str(), values);
            // Widths and program follow the code page's glyphs.
            pdfTry(
                [&] { PDEmbedSysFontForPDEFont(host.font, kPDSysFontMatchNameAndCharSet, doc); });
        } else if (cjk) {
            setEncoding(name.c_str(), nullptr);
        }
        read(ASAtomNull, object_);
    });
    if (!ok)
        valid = false;
}

bool PDFFont::embedSystemFont(StandardFonts standard, SystemMatch match, ProgramWidths widths) {
    const bool embedStandard = standard == StandardFonts::Embedded;
    const bool matchType = match == SystemMatch::ByNameAndType;
    const bool takeWidths = widths == ProgramWidths::Always;
    if (!embedded && isStandardFont() && isSubtype("TrueType"))
        pdfTry([&] { setSubtype(ASAtomFromString("Type1")); });
    bool answer = false;
    HostFont host;
    bool ok = pdfTry([&] {
        if (embedded || (!embedStandard && isStandardFont()) ||
            !(isSubtype("Type1") || isSubtype("TrueType")))
            return;
        CosDoc doc = CosObjGetDoc(object_);
        CosObj copy = pdfCloneObject(doc, object_);
        host.font = PDEFontCreateFromCosObj(&copy);
        if (!host.font)
            return;
        valid = true;
        PDEmbedSysFontForPDEFont(host.font,
                                 matchType ? kPDSysFontMatchNameAndCharSet | kPDSysFontMatchFontType
                                           : kPDSysFontMatchNameAndCharSet,
                                 doc);
        CosObj hostDict = PDEFontGetCosObj(host.font);
        if (CosObjGetType(hostDict) != CosDict)
            return;
        CosObj sub = pdfDictGet(hostDict, "Subtype");
        if (CosObjGetType(sub) != CosName)
            return;
        if (CosNameValue(sub) != subtype) {
            if (matchType)
                return;
            setSubtype(CosNameValue(sub));
        }
        if (takeWidths || !hasWidths()) {
            CosObj w = pdfDictGet(hostDict, "Widths");
            CosObj fc = pdfDictGet(hostDict, "FirstChar"), lc = pdfDictGet(hostDict, "LastChar");
            if (CosObjGetType(w) == CosArray)
                pdfDictPut(object_, "Widths", pdfCopyObject(doc, w));
            if (CosObjGetType(fc) == CosInteger)
                pdfDictPut(object_, "FirstChar", pdfCopyObject(doc, fc));
            if (CosObjGetType(lc) == CosInteger)
                pdfDictPut(object_, "LastChar", pdfCopyObject(doc, lc));
            readWidths();
        }
        if (isStandardFont() && !hasWidths())
            writeStandardWidths();
        CosObj base = pdfDictGet(hostDict, "BaseFont");
        if (CosObjGetType(base) == CosName &&
            (!baseName || std::strcmp(ASAtomGetString(CosNameValue(base)), baseName.get()) != 0)) {
            const char* text = ASAtomGetString(CosNameValue(base));
            baseName = std::make_unique<char[]>(std::strlen(text) + 1);
            std::memcpy(baseName.get(), text, std::strlen(text) + 1);
            pdfDictPut(object_, "BaseFont", CosNewName(doc, false, CosNameValue(base)));
        }
        CosObj desc = pdfDictGet(hostDict, "FontDescriptor");
        if (CosObjGetType(desc) == CosDict) {
            pdfDictPut(object_, "FontDescriptor", pdfCopyObject(doc, desc));
            readFontBBox();
            detectFontFile();
        }
        answer = embedded;
    });
    return ok && answer;
}

int PDFFontSet::completeWidths(CosDoc, int mode, PDFFontSet* target) {
    int counted = 0;
    for (int i = 0; i < count(); ++i) {
        PDFFont* f = font(i);
        if (counted > 0) {
            if (f->embedded)
                continue;
            pdfTry([&] { f->detectFontFile(); });
        }
        if (!f->embedded && f->embedSystemFont(mode != 0 ? PDFFont::StandardFonts::Embedded
                                                         : PDFFont::StandardFonts::Skipped,
                                               PDFFont::SystemMatch::ByNameAndType,
                                               PDFFont::ProgramWidths::WhenMissing)) {
            ++counted;
            if (target)
                target->addFont(f, PDFFontSet::FontEntry::Copied);
        }
    }
    return counted;
}
