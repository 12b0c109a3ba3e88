// Embedding named CJK fonts: an installed TrueType face of the collection's language, subset to
// the glyphs of the shown codes with their glyph ids kept (so one CIDToGIDMap serves), written as
// a CIDFontType2 under Identity-H.
#include "pdf/fonts/cjk_subset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/fonts/pdf_font.h"

namespace {

const char* languageOfOrdering(const std::string& ordering) {
    if (ordering == "Japan1")
        return "ja";
    if (ordering == "GB1")
        return "zh-cn";
    if (ordering == "Korea1")
        return "ko";
    if (ordering == "CNS1")
        return "zh-tw";
    return nullptr;
}

struct HbDeleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
template <class T> using HbPtr = std::unique_ptr<T, HbDeleter>;

CosObj cjkName(CosDoc doc, const std::string& text) {
    return CosNewName(doc, false, ASAtomFromString(text.c_str()));
}

CosObj cjkInteger(CosDoc doc, long v) {
    return CosNewInteger(doc, false, static_cast<ASInt32>(v));
}

// A Flate stream of the bytes with the extra entries of attrs.
CosObj cjkFlateStream(CosDoc doc, const void* bytes, size_t length, CosObj attrs) {
    pdfDictPut(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    return pdfNewStreamFromBytes(doc, bytes, length, true, attrs);
}

// The face's PostScript name made safe as a PDF name (no blanks or delimiters).
std::string postScriptName(hb_face_t* face) {
    char buffer[128];
    unsigned length = sizeof buffer;
    std::string name;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length,
                            buffer) > 0)
        name.assign(buffer, length);
    std::string safe;
    for (unsigned char c : name)
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            safe.push_back(static_cast<char>(c));
    return safe.empty() ? std::string("CJKFont") : safe;
}

// Six capitals from the codes, so that the same text gives the same tag.
std::string subsetTag(const std::vector<uint16_t>& codes) {
    uint32_t h = 2166136261u;
    for (uint16_t c : codes) {
        h = (h ^ (c & 0xFF)) * 16777619u;
        h = (h ^ (c >> 8)) * 16777619u;
    }
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag.push_back(static_cast<char>('A' + h % 26));
        h /= 26;
        if (i == 2)
            h ^= h * 2654435761u;
    }
    return tag;
}

int16_t readInt16(const char* p) {
    return static_cast<int16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                static_cast<unsigned char>(p[1]));
}

std::string toUnicodeCMap(const std::vector<uint16_t>& codes) {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t i = 0; i < codes.size(); i += 100) {
        const size_t n = std::min<size_t>(100, codes.size() - i);
        char line[32];
        std::snprintf(line, sizeof line, "%u beginbfchar\n", static_cast<unsigned>(n));
        cmap += line;
        for (size_t k = i; k < i + n; ++k) {
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", codes[k], codes[k]);
            cmap += line;
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

} // namespace

bool findCJKFace(const std::string& ordering, std::string& file, int& faceIndex) {
    const char* lang = languageOfOrdering(ordering);
    if (!lang || !FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    bool found = false;
    // A face made for the language before one that serves several (a Chinese face covers
    // Japanese too, with the Chinese forms of the characters); fontconfig's order within.
    static const char* const kCJKLanguages[] = {"ja", "zh-cn", "ko", "zh-tw"};
    int bestOthers = 5;
    // Only glyf outlines go into FontFile2; a CFF face would need another font kind.
    for (int i = 0; fonts && i < fonts->nfont && bestOthers > 0; ++i) {
        FcPattern* f = fonts->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* path = nullptr;
        FcLangSet* has = nullptr;
        FcBool variable = FcFalse;
        int index = 0;
        if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 ||
            FcPatternGetString(f, FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetLangSet(f, FC_LANG, 0, &has) != FcResultMatch ||
            FcLangSetHasLang(has, reinterpret_cast<const FcChar8*>(lang)) != FcLangEqual)
            continue;
        if (FcPatternGetBool(f, FC_VARIABLE, 0, &variable) == FcResultMatch && variable)
            continue;
        int others = 0;
        for (const char* other : kCJKLanguages)
            if (std::strcmp(other, lang) != 0 &&
                FcLangSetHasLang(has, reinterpret_cast<const FcChar8*>(other)) == FcLangEqual)
                ++others;
        if (others >= bestOthers)
            continue;
        FcPatternGetInteger(f, FC_INDEX, 0, &index);
        file = reinterpret_cast<const char*>(path);
        faceIndex = index & 0xFFFF;
        bestOthers = others;
        found = true;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    return found;
}

bool embedCJKSubset(PDFFont& font, const std::vector<uint16_t>& shown, const std::string& face,
                    int faceIndex) {
    if (!font.valid || font.embedded || !font.isType0() || !font.hasPredefinedCMap() ||
        font.encodingName == ASAtomNull)
        return false;
    const std::string_view cmapName = ASAtomGetString(font.encodingName);
    if (cmapName.find("UCS2") == std::string_view::npos)
        return false;
    const bool vertical = cmapName.size() > 2 && cmapName.substr(cmapName.size() - 2) == "-V";
    std::string ordering;
    if (font.getOrdering(ordering) <= 0)
        return false;
    std::string file = face;
    int index = faceIndex;
    if (file.empty() && !findCJKFace(ordering, file, index))
        return false;

    std::vector<uint16_t> codes;
    for (uint16_t c : shown)
        if (c < 0xD800 || c >= 0xE000)
            codes.push_back(c);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.empty())
        return false;

    HbPtr<hb_blob_t> blob(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!blob)
        return false;
    HbPtr<hb_face_t> hbFace(hb_face_create(blob.get(), static_cast<unsigned>(index)));
    HbPtr<hb_font_t> hbFont(hb_font_create(hbFace.get()));
    HbPtr<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input || hb_face_get_glyph_count(hbFace.get()) == 0)
        return false;
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    std::vector<uint16_t> gids(codes.size(), 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        hb_codepoint_t gid = 0;
        if (hb_font_get_nominal_glyph(hbFont.get(), codes[i], &gid) && gid <= 0xFFFF) {
            gids[i] = static_cast<uint16_t>(gid);
            hb_set_add(glyphs, gid);
        }
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    HbPtr<hb_face_t> subset(hb_subset_or_fail(hbFace.get(), input.get()));
    if (!subset)
        return false;
    HbPtr<hb_blob_t> glyf(hb_face_reference_table(subset.get(), HB_TAG('g', 'l', 'y', 'f')));
    HbPtr<hb_blob_t> head(hb_face_reference_table(subset.get(), HB_TAG('h', 'e', 'a', 'd')));
    HbPtr<hb_blob_t> program(hb_face_reference_blob(subset.get()));
    unsigned headLength = 0, programLength = 0;
    const char* headData = hb_blob_get_data(head.get(), &headLength);
    const char* programData = hb_blob_get_data(program.get(), &programLength);
    if (hb_blob_get_length(glyf.get()) == 0 || headLength < 54 || programLength == 0)
        return false;

    const double scale = 1000.0 / std::max(1u, hb_face_get_upem(hbFace.get()));
    hb_font_extents_t extents{};
    hb_font_get_h_extents(hbFont.get(), &extents);
    hb_position_t capHeight = 0;
    if (!hb_ot_metrics_get_position(hbFont.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
        capHeight = extents.ascender;
    const double bbox[4] = {readInt16(headData + 36) * scale, readInt16(headData + 38) * scale,
                            readInt16(headData + 40) * scale, readInt16(headData + 42) * scale};
    const std::string baseName = subsetTag(codes) + "+" + postScriptName(hbFace.get());

    // The widths the text was laid out with, read before the font changes.
    std::vector<double> widths(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        widths[i] = font.getCodeWidth(codes[i]);

    bool ok = pdfTry([&] {
        CosObj type0 = font.object();
        CosDoc doc = CosObjGetDoc(type0);
        CosObj attrs = CosNewDict(doc, false, 3);
        pdfDictPut(attrs, "Length1", cjkInteger(doc, programLength));
        CosObj fontFile = cjkFlateStream(doc, programData, programLength, attrs);

        CosObj descriptor = CosNewDict(doc, true, 12);
        pdfDictPut(descriptor, "Type", cjkName(doc, "FontDescriptor"));
        pdfDictPut(descriptor, "FontName", cjkName(doc, baseName));
        pdfDictPut(descriptor, "Flags", cjkInteger(doc, 4));
        pdfDictPut(descriptor, "FontBBox", pdfNewNumberArray(doc, 4, bbox, false));
        pdfDictPut(descriptor, "ItalicAngle", cjkInteger(doc, 0));
        pdfDictPut(descriptor, "Ascent", cjkInteger(doc, std::lround(extents.ascender * scale)));
        pdfDictPut(descriptor, "Descent", cjkInteger(doc, std::lround(extents.descender * scale)));
        pdfDictPut(descriptor, "CapHeight", cjkInteger(doc, std::lround(capHeight * scale)));
        pdfDictPut(descriptor, "StemV", cjkInteger(doc, 80));
        pdfDictPut(descriptor, "FontFile2", fontFile);

        // Runs of consecutive codes share one width list.
        CosObj w = CosNewArray(doc, false, 16);
        int entries = 0;
        for (size_t i = 0; i < codes.size();) {
            size_t j = i + 1;
            while (j < codes.size() && codes[j] == codes[j - 1] + 1)
                ++j;
            CosArrayPut(w, entries++, cjkInteger(doc, codes[i]));
            CosArrayPut(w, entries++,
                        pdfNewNumberArray(doc, static_cast<int>(j - i), widths.data() + i, false));
            i = j;
        }
        std::string map(2 * (static_cast<size_t>(codes.back()) + 1), '\0');
        for (size_t i = 0; i < codes.size(); ++i) {
            map[2 * codes[i]] = static_cast<char>(gids[i] >> 8);
            map[2 * codes[i] + 1] = static_cast<char>(gids[i] & 0xFF);
        }

        CosObj cid = CosNewDict(doc, true, 8);
        pdfDictPut(cid, "Type", cjkName(doc, "Font"));
        pdfDictPut(cid, "Subtype", cjkName(doc, "CIDFontType2"));
        pdfDictPut(cid, "BaseFont", cjkName(doc, baseName));
        CosObj info = CosNewDict(doc, false, 3);
        pdfDictPut(info, "Registry", CosNewString(doc, false, "Adobe", 5));
        pdfDictPut(info, "Ordering", CosNewString(doc, false, "Identity", 8));
        pdfDictPut(info, "Supplement", cjkInteger(doc, 0));
        pdfDictPut(cid, "CIDSystemInfo", info);
        pdfDictPut(cid, "FontDescriptor", descriptor);
        pdfDictPut(cid, "DW", cjkInteger(doc, 1000));
        pdfDictPut(cid, "W", w);
        pdfDictPut(cid, "CIDToGIDMap",
                   cjkFlateStream(doc, map.data(), map.size(), CosNewDict(doc, false, 1)));

        const std::string unicode = toUnicodeCMap(codes);
        CosObj kids = CosNewArray(doc, false, 1);
        CosArrayPut(kids, 0, cid);
        pdfDictPut(type0, "BaseFont", cjkName(doc, baseName));
        pdfDictPut(type0, "Encoding", cjkName(doc, vertical ? "Identity-V" : "Identity-H"));
        pdfDictPut(type0, "DescendantFonts", kids);
        pdfDictPut(type0, "ToUnicode", cjkFlateStream(doc, unicode.data(), unicode.size(),
                                                      CosNewDict(doc, false, 1)));
    });
    if (ok)
        font.read(font.name(), font.object());
    return ok && font.valid;
}
