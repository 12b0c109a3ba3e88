// Writes CJKFonts.pdf, the font file of CJK text appending: pages 0, 1 and 2 hold a Type 0 font
// over the predefined UCS-2 CMap of Chinese, Japanese and Korean, page 3 a Unicode Type 0 font
// (UCS-2 codes) with an embedded DejaVu Sans. Each page shows a line in its font, so that the
// file can be checked by eye and by text extraction.
//
// Usage: fp_make_cjk_fonts OUTPUT.pdf [CJK.ttf]
// With a TrueType font of the CJK scripts, pages 0 to 2 hold it embedded as a Unicode Type 0
// font instead of the predefined CMaps' fonts.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/host.h"
#include "core/in_process_tables.h"
#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// Builds a four-page document, one font and one sample line to a page, and saves it under the name
// given. For each page main obtains a font dictionary, either from a predefined CMap or by
// embedding a TrueType file, then hangs it in the page's resources as F0, the name the content
// stream selects. In the embedded fonts the code is also the CID, so the glyph map, the widths and
// the text map are all indexed by the UCS-2 code. A font that cannot be made leaves its page empty
// and turns the exit status to 1, while the other pages are still written.
struct PageFont {
    const char* fontName;
    const char* cmap;
    // UCS-2 codes of the sample line.
    std::u16string sample;
};

// The false makes a direct object, stored inside its container; the helper for integers does the
// same.
CosObj name(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

CosObj integer(CosDoc doc, int v) {
    return CosNewInteger(doc, false, v);
}

CosObj flateStream(CosDoc doc, const std::string& bytes) {
    return pdfNewTextStream(doc, bytes, StreamPacking::Flate);
}

// A Type 0 font whose codes are UCS-2 values (Identity-H): the embedded TrueType program, a
// CIDToGIDMap from code to glyph, widths of the codes the font has, and a ToUnicode map.
CosObj makeUnicodeFont(CosDoc doc, const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // A file that is missing or cannot be read also ends up here, as an empty string. The caller
    // recognises failure by the null object.
    if (program.empty() || FT_Init_FreeType(&lib) != 0)
        return CosNewNull();
    // FreeType does not copy the memory it is given, so program must outlive the face.
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(program.data()),
                           static_cast<FT_Long>(program.size()), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return CosNewNull();
    }
    // PDF font measures are in thousandths of the em. With 2048 units per em an advance of 1024
    // becomes 500.
    const double scale = 1000.0 / face->units_per_EM;
    const char* postScriptName = FT_Get_Postscript_Name(face);
    const std::string fontName = postScriptName ? postScriptName : "DejaVuSans";
    // Two bytes for each of the 65536 codes. Codes the font lacks keep 0, the glyph for missing
    // characters.
    std::string map(2 * 65536, '\0');
    CosObj widths = CosNewArray(doc, false, 64);
    int w = 0;
    for (unsigned code = 0; code < 65536; ++code) {
        // Surrogates are halves of a pair and not characters, so they have no glyph of their own.
        if (code >= 0xD800 && code < 0xE000)
            continue;
        const FT_UInt gid = FT_Get_Char_Index(face, code);
        if (!gid)
            continue;
        // High byte first, as CIDToGIDMap requires: glyph 0x0123 for code 0x41 puts 01 at offset
        // 130 and 23 at 131.
        map[2 * code] = static_cast<char>(gid >> 8);
        map[2 * code + 1] = static_cast<char>(gid & 0xFF);
        // The glyph stays mapped when its measures cannot be loaded; it then gets the default
        // width DW.
        if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE) != 0)
            continue;
        // The width array alternates a code with an array of widths starting at that code, here
        // one each: 65 [684] 66 [686]. Hence w advances twice per code.
        CosArrayPut(widths, w++, integer(doc, static_cast<int>(code)));
        CosObj one = CosNewArray(doc, false, 1);
        // Adding 0.5 before the cast rounds to the nearest unit.
        CosArrayPut(one, 0, integer(doc, static_cast<int>(face->glyph->advance.x * scale + 0.5)));
        CosArrayPut(widths, w++, one);
    }
    CosObj descriptor = CosNewDict(doc, true, 10);
    pdfDictPut(descriptor, "Type", name(doc, "FontDescriptor"));
    pdfDictPut(descriptor, "FontName", name(doc, fontName.c_str()));
    pdfDictPut(descriptor, "Flags", integer(doc, 32));
    const double bbox[4] = {face->bbox.xMin * scale, face->bbox.yMin * scale,
                            face->bbox.xMax * scale, face->bbox.yMax * scale};
    pdfDictPut(descriptor, "FontBBox", pdfNewNumberArray(doc, 4, bbox, CosStorage::Direct));
    pdfDictPut(descriptor, "ItalicAngle", integer(doc, 0));
    pdfDictPut(descriptor, "Ascent", integer(doc, static_cast<int>(face->ascender * scale)));
    pdfDictPut(descriptor, "Descent", integer(doc, static_cast<int>(face->descender * scale)));
    pdfDictPut(descriptor, "CapHeight", integer(doc, 729));
    pdfDictPut(descriptor, "StemV", integer(doc, 80));
    CosObj fontFile = flateStream(doc, program);
    // Length1 is the size of the font program before compression, not of the Flate data.
    pdfDictPut(fontFile, "Length1", integer(doc, static_cast<int>(program.size())));
    pdfDictPut(descriptor, "FontFile2", fontFile);
    // Closed only now, because the descriptor above still reads the face's box, ascender and
    // descender.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    CosObj cid = CosNewDict(doc, true, 8);
    pdfDictPut(cid, "Type", name(doc, "Font"));
    pdfDictPut(cid, "Subtype", name(doc, "CIDFontType2"));
    pdfDictPut(cid, "BaseFont", name(doc, fontName.c_str()));
    CosObj info = CosNewDict(doc, false, 3);
    pdfDictPut(info, "Registry", CosNewString(doc, false, "Adobe", 5));
    pdfDictPut(info, "Ordering", CosNewString(doc, false, "Identity", 8));
    pdfDictPut(info, "Supplement", integer(doc, 0));
    pdfDictPut(cid, "CIDSystemInfo", info);
    pdfDictPut(cid, "FontDescriptor", descriptor);
    pdfDictPut(cid, "DW", integer(doc, 1000));
    pdfDictPut(cid, "W", widths);
    // Needed because codes are Unicode values while glyph numbers are the font's own order;
    // without it the viewer would take the code for the glyph number.
    pdfDictPut(cid, "CIDToGIDMap", flateStream(doc, map));

    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    int ranges = 0;
    std::string body;
    // One range per high byte, since a range may vary only in the last byte of its code. Leaving
    // out the 8 surrogate rows gives 248 ranges, written in blocks of 100, 100 and 48.
    for (unsigned hi = 0; hi < 256; ++hi) {
        if (hi >= 0xD8 && hi < 0xE0)
            continue;
        appendFormat(body, "<%02X00> <%02XFF> <%02X00>\n", hi, hi, hi);
        // A CMap block may hold at most 100 entries, so a full one is written out and the count
        // starts again.
        if (++ranges == 100) {
            cmap += "100 beginbfrange\n" + body + "endbfrange\n";
            body.clear();
            ranges = 0;
        }
    }
    if (ranges > 0) {
        appendFormat(cmap, "%d beginbfrange\n", ranges);
        cmap += body + "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    CosObj font = CosNewDict(doc, true, 6);
    pdfDictPut(font, "Type", name(doc, "Font"));
    pdfDictPut(font, "Subtype", name(doc, "Type0"));
    pdfDictPut(font, "BaseFont", name(doc, fontName.c_str()));
    // Identity-H reads two bytes per character and uses them unchanged as the CID, which is what
    // the widths and the glyph map above are built on.
    pdfDictPut(font, "Encoding", name(doc, "Identity-H"));
    CosObj kids = CosNewArray(doc, false, 1);
    CosArrayPut(kids, 0, cid);
    pdfDictPut(font, "DescendantFonts", kids);
    pdfDictPut(font, "ToUnicode", flateStream(doc, cmap));
    return font;
}

// Shows the sample as a hexadecimal string of two-byte codes.
std::string showText(const std::u16string& codes) {
    std::string hex;
    for (char16_t c : codes)
        appendFormat(hex, "%04X", static_cast<unsigned>(c));
    return "BT /F0 24 Tf 72 700 Td <" + hex + "> Tj ET\n";
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a failure while making the file with 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.pdf [CJK.ttf]\n", argv[0]);
        return 2;
    }
    // Comes before the first use of the document calls below.
    fphost::bindInProcessTables();
    const PageFont fonts[3] = {{"STSong-Light", "UniGB-UCS2-H", u"\u4e2d\u6587"},
                               {"KozMinPr6N-Regular", "UniJIS-UCS2-H", u"\u65e5\u672c\u8a9e"},
                               {"HYSMyeongJo-Medium", "UniKS-UCS2-H", u"\ud55c\uad6d\uc5b4"}};
    PDDoc doc = PDDocCreate();
    int status = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc);
    // Coordinates are 16.16 fixed point, hence the shift by 16: a page of 612 by 792 points, given
    // as left, top, right, bottom.
    const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
    for (int i = 0; i < 4; ++i) {
        // The page goes in after page i - 1; for the first page that is -1, meaning before all
        // others.
        PDPage page = PDDocCreatePage(doc, i - 1, box);
        CosObj pageObj = PDPageGetCosObj(page);
        CosObj fontObj;
        std::u16string sample;
        if (i < 3 && argc == 3) {
            fontObj = makeUnicodeFont(cos, argv[2]);
            sample = fonts[i].sample;
        } else if (i < 3) {
            PDFFont font(cos, fonts[i].fontName, fonts[i].cmap, nullptr, 0, -1);
            fontObj = font.object();
            sample = fonts[i].sample;
            // The character collection follows the CMap, whatever the font name suggests.
            static const char* const orderings[3] = {"GB1", "Japan1", "Korea1"};
            // Anything but a dictionary is left for the check below, which reports it.
            if (CosObjGetType(fontObj) == CosDict) {
                CosObj kid = CosArrayGet(pdfDictGet(fontObj, "DescendantFonts"), 0);
                CosObj info = CosNewDict(cos, false, 3);
                pdfDictPut(info, "Registry", CosNewString(cos, false, "Adobe", 5));
                pdfDictPut(info, "Ordering",
                           CosNewString(cos, false, orderings[i],
                                        std::char_traits<char>::length(orderings[i])));
                pdfDictPut(info, "Supplement", integer(cos, 2));
                pdfDictPut(kid, "CIDSystemInfo", info);
            }
        } else {
            fontObj = makeUnicodeFont(cos, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
            sample = u"Unicode \u00c4\u00d6\u00dc \u20ac";
        }
        if (CosObjGetType(fontObj) != CosDict) {
            std::fprintf(stderr, "font of page %d could not be made\n", i);
            // The loop goes on, so the file is still saved with the pages that worked.
            status = 1;
        } else {
            CosObj resources = CosNewDict(cos, true, 1);
            CosObj fontDict = CosNewDict(cos, false, 1);
            // The key must match the /F0 that showText writes.
            pdfDictPut(fontDict, "F0", fontObj);
            pdfDictPut(resources, "Font", fontDict);
            pdfDictPut(pageObj, "Resources", resources);
            pdfDictPut(pageObj, "Contents",
                       pdfNewTextStream(cos, showText(sample), StreamPacking::Plain));
        }
        PDPageRelease(page);
    }
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path = pdfPathFromCString(fs, argv[1]);
    PDDocSaveParams params{};
    params.size = sizeof params;
    // Collecting garbage leaves out objects that nothing in the document refers to.
    params.saveFlags = PDSaveFull | PDSaveCollectGarbage;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(doc, &params);
    ASFileSysReleasePath(fs, path);
    // An error raised by a host call between DURING and here jumps to this point, skipping the
    // rest, including the save if it was not yet reached. The document is closed either way.
    HANDLER
    std::fprintf(stderr, "host error %d\n", static_cast<int>(ERRORCODE));
    status = 1;
    END_HANDLER
    PDDocClose(doc);
    return status;
}
