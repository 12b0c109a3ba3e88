// Entries of the "PDSysFont" table: enumerating, describing and finding system fonts.
#include "fonts/sys_fonts.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_CID_H

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/fz_engine.h"

namespace fphost {

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            throw ASHostError(genErrNoMemory);
        return l;
    }();
    return lib;
}

std::string fcString(FcPattern* p, const char* key) {
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, key, 0, &v) == FcResultMatch && v)
        return reinterpret_cast<const char*>(v);
    return {};
}

std::vector<std::unique_ptr<_t_PDSysFont>> listFonts() {
    std::vector<std::unique_ptr<_t_PDSysFont>> out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* set = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE,
                                        FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, set);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* f = fonts->fonts[i];
        auto font = std::make_unique<_t_PDSysFont>();
        font->file = fcString(f, FC_FILE);
        font->psName = fcString(f, FC_POSTSCRIPT_NAME);
        font->family = fcString(f, FC_FAMILY);
        font->style = fcString(f, FC_STYLE);
        font->format = fcString(f, FC_FONTFORMAT);
        int index = 0;
        if (FcPatternGetInteger(f, FC_INDEX, 0, &index) == FcResultMatch)
            font->index = index;
        bool usable = font->format == "TrueType" || font->format == "CFF" ||
                      font->format == "Type 1" || font->format == "CID Type 1";
        if (!font->file.empty() && !font->psName.empty() && usable)
            out.push_back(std::move(font));
    }
    // A stable order: by PostScript name, then file.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a->psName != b->psName ? a->psName < b->psName : a->file < b->file;
    });
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return out;
}

int scaled(long v, FT_Face face) {
    return face->units_per_EM ? static_cast<int>(v * 1000 / face->units_per_EM)
                              : static_cast<int>(v);
}

bool covers(FT_Face face, const char* text) {
    for (const char* p = text; *p; ++p)
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(*p)) == 0)
            return false;
    return true;
}

} // namespace

namespace {

std::vector<std::unique_ptr<_t_PDSysFont>>& fontList() {
    static std::vector<std::unique_ptr<_t_PDSysFont>> fonts = listFonts();
    return fonts;
}

} // namespace

const std::vector<std::unique_ptr<_t_PDSysFont>>& systemFonts() {
    return fontList();
}

void refreshSystemFonts() {
    auto& fonts = fontList();
    std::vector<std::unique_ptr<_t_PDSysFont>> now = listFonts();
    auto same = [](const _t_PDSysFont& a, const _t_PDSysFont& b) {
        return a.file == b.file && a.index == b.index && a.psName == b.psName;
    };
    for (auto& f : fonts) {
        f->present = false;
        for (const auto& n : now)
            if (same(*f, *n))
                f->present = true;
    }
    for (auto& n : now) {
        bool known = false;
        for (const auto& f : fonts)
            known = known || same(*f, *n);
        if (!known)
            fonts.push_back(std::move(n));
    }
    std::stable_sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
        return a->psName != b->psName ? a->psName < b->psName : a->file < b->file;
    });
}

_t_PDSysFont* checkSysFont(PDSysFont font) {
    for (auto& f : systemFonts())
        if (f.get() == font)
            return font;
    raise(genErrBadParm);
}

bool isLoadableFont(const std::string& data) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), 0, &face) != 0)
        return false;
    FT_Done_Face(face);
    return true;
}

bool isTrueTypeProgram(const _t_PDSysFont& font) {
    return font.format == "TrueType";
}

FaceHolder::FaceHolder(const _t_PDSysFont& font) {
    if (FT_New_Face(library(), font.file.c_str(), font.index, &face) != 0)
        raise(fontErrBadFont);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
}

FaceHolder::~FaceHolder() {
    if (face)
        FT_Done_Face(face);
}

bool encodingNames(const char* encoding, const char* names[256]) {
    for (int i = 0; i < 256; ++i)
        names[i] = nullptr;
    if (!std::strcmp(encoding, "WinAnsiEncoding") || !std::strcmp(encoding, "PDFDocEncoding")) {
        for (int i = 0; i < 256; ++i)
            names[i] = fz_glyph_name_from_win_ansi[i];
        return true;
    }
    if (!std::strcmp(encoding, "MacRomanEncoding") || !std::strcmp(encoding, "StandardEncoding")) {
        pdf_load_encoding(names, encoding);
        return true;
    }
    return false;
}

FT_UInt glyphForName(FT_Face face, const char* name, FontCodes codes, int code) {
    if (codes == FontCodes::Symbolic) {
        // Symbol fonts map codes directly, often through the 0xF000 page of a (3,0) cmap.
        FT_UInt g = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        return g ? g : FT_Get_Char_Index(face, 0xF000u | static_cast<FT_ULong>(code));
    }
    if (!name || !*name || !std::strcmp(name, ".notdef"))
        return 0;
    if (FT_HAS_GLYPH_NAMES(face)) {
        FT_UInt g = FT_Get_Name_Index(face, name);
        if (g)
            return g;
    }
    int u = fz_unicode_from_glyph_name(name);
    return u > 0 ? FT_Get_Char_Index(face, static_cast<FT_ULong>(u)) : 0;
}

const PDSysFontInfo& sysFontInfo(_t_PDSysFont* font) {
    if (font->infoLoaded)
        return font->info;
    FaceHolder h(*font);
    FT_Face face = h.face;
    PDSysFontInfo& info = font->info;
    const char* format = FT_Get_Font_Format(face);
    FT_Bool cidKeyed = 0;
    FT_Get_CID_Is_Internally_CID_Keyed(face, &cidKeyed);
    auto* os2cp = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    font->cidKeyed = cidKeyed != 0;
    font->ordering.clear();
    if (cidKeyed) {
        const char* reg = nullptr;
        const char* ord = nullptr;
        FT_Int sup = 0;
        if (FT_Get_CID_Registry_Ordering_Supplement(face, &reg, &ord, &sup) == 0 && ord &&
            std::strcmp(ord, "Identity") != 0)
            font->ordering = ord;
    }
    // Fonts for Chinese, Japanese and Korean text by their OS/2 code pages.
    if (font->ordering.empty() && os2cp && os2cp->version != 0xFFFF) {
        const FT_ULong pages = os2cp->ulCodePageRange1;
        if (pages & (1ul << 17))
            font->ordering = "Japan1";
        else if (pages & (1ul << 18))
            font->ordering = "GB1";
        else if (pages & (1ul << 19))
            font->ordering = "Korea1";
        else if (pages & (1ul << 20))
            font->ordering = "CNS1";
    }
    std::string type = !font->ordering.empty() || cidKeyed          ? "Type0"
                       : format && !std::strcmp(format, "TrueType") ? "TrueType"
                                                                    : "Type1";
    bool roman = face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE &&
                 covers(face, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    info.attrs.name = ASAtomFromString(font->psName.c_str());
    info.attrs.type = ASAtomFromString(type.c_str());
    info.attrs.charSet = ASAtomFromString(roman ? "Roman" : "Symbol");
    info.attrs.encoding = ASAtomFromString(roman ? "WinAnsiEncoding" : "FontSpecific");
    bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    info.attrs.flags = (roman ? kPDFontNonsymbolic : kPDFontSymbolic) |
                       (FT_IS_FIXED_WIDTH(face) ? ASUns32{kPDFontFixedPitch} : 0u) |
                       (italic ? ASUns32{kPDFontItalic} : 0u);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (os2 && os2->version != 0xFFFF && ((os2->sFamilyClass >> 8) & 0xFF) >= 1 &&
        ((os2->sFamilyClass >> 8) & 0xFF) <= 7)
        info.attrs.flags |= kPDFontSerif;
    info.family = ASAtomFromString(font->family.c_str());
    info.style = ASAtomFromString(font->style.c_str());
    info.bbox[0] = scaled(face->bbox.xMin, face);
    info.bbox[1] = scaled(face->bbox.yMin, face);
    info.bbox[2] = scaled(face->bbox.xMax, face);
    info.bbox[3] = scaled(face->bbox.yMax, face);
    info.ascent = scaled(face->ascender, face);
    info.descent = scaled(face->descender, face);
    info.capHeight =
        os2 && os2->version >= 2 && os2->sCapHeight ? scaled(os2->sCapHeight, face) : info.ascent;
    info.italicAngle = post ? static_cast<ASInt32>(post->italicAngle >> 16) : (italic ? -12 : 0);
    info.stemV = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 140 : 80;
    info.missingWidth = 0;
    info.numGlyphs = static_cast<ASInt32>(face->num_glyphs);
    font->infoLoaded = true;
    return info;
}

void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData) {
    if (!proc)
        raise(genErrBadParm);
    // Fonts installed or removed while the host runs show in the next enumeration.
    refreshSystemFonts();
    std::vector<_t_PDSysFont*> fonts;
    for (auto& f : systemFonts())
        if (f->present)
            fonts.push_back(f.get());
    for (_t_PDSysFont* f : fonts)
        if (!proc(f, clientData))
            return;
}

void PDSysFontGetAttrs(PDSysFont font, PDSysFontAttrs* attrs, ASUns32 attrsSize) {
    const PDSysFontInfo& info = sysFontInfo(checkSysFont(font));
    if (!attrs)
        raise(genErrBadParm);
    std::memcpy(attrs, &info.attrs, std::min<size_t>(attrsSize, sizeof(PDSysFontAttrs)));
}

void PDSysFontGetInfo(PDSysFont font, PDSysFontInfo* out, ASUns32 infoSize) {
    const PDSysFontInfo& info = sysFontInfo(checkSysFont(font));
    if (!out)
        raise(genErrBadParm);
    std::memcpy(out, &info, std::min<size_t>(infoSize, sizeof(PDSysFontInfo)));
}

void PDSysFontGetCIDSystemInfo(PDSysFont font, ASAtom* registry, ASAtom* ordering,
                               ASInt32* supplement) {
    _t_PDSysFont* f = checkSysFont(font);
    sysFontInfo(f);
    if (!f->ordering.empty() && !f->cidKeyed) {
        if (registry)
            *registry = ASAtomFromString("Adobe");
        if (ordering)
            *ordering = ASAtomFromString(f->ordering.c_str());
        if (supplement)
            *supplement = 0;
        return;
    }
    FaceHolder h(*f);
    const char* reg = nullptr;
    const char* ord = nullptr;
    FT_Int sup = 0;
    // Fonts that carry no collection of their own are used with Adobe-Identity-0.
    if (FT_Get_CID_Registry_Ordering_Supplement(h.face, &reg, &ord, &sup) != 0 || !reg || !ord) {
        reg = "Adobe";
        ord = "Identity";
        sup = 0;
    }
    if (registry)
        *registry = ASAtomFromString(reg);
    if (ordering)
        *ordering = ASAtomFromString(ord);
    if (supplement)
        *supplement = sup;
}

PDSysFont PDFindSysFont(const PDSysFontAttrs* attrs, ASUns32 attrsSize, ASUns32 flags) {
    if (!attrs || attrsSize < sizeof(ASAtom) * 2)
        raise(genErrBadParm);
    const char* name = ASAtomGetString(attrs->name);
    for (auto& f : systemFonts()) {
        if (!f->present || f->psName != name)
            continue;
        if ((flags & kPDSysFontMatchNameAndType) && sysFontInfo(f.get()).attrs.type != attrs->type)
            continue;
        return f.get();
    }
    return nullptr;
}

ASBool PDSysFontVerifyEncoding(PDSysFont font, ASAtom encoding) {
    _t_PDSysFont* f = checkSysFont(font);
    const char* enc = ASAtomGetString(encoding);
    FaceHolder h(*f);
    if (!std::strcmp(enc, "Identity-H") || !std::strcmp(enc, "Identity-V"))
        return h.face->charmap && h.face->charmap->encoding == FT_ENCODING_UNICODE;
    const char* names[256];
    if (!encodingNames(enc, names))
        raise(genErrBadParm);
    bool symbolic = (sysFontInfo(f).attrs.flags & kPDFontSymbolic) != 0;
    if (symbolic)
        return false; // a symbol font has its own encoding, not a text one
    for (int code = 32; code < 256; ++code) {
        const char* n = names[code];
        if (!n || !std::strcmp(n, ".notdef") || !std::strcmp(n, "space") || code == 127)
            continue;
        if (glyphForName(h.face, n, FontCodes::Named, code) == 0)
            return false;
    }
    return true;
}

} // namespace fphost
