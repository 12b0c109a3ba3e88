// The "PDSysFont" table: the fonts installed on the system (fontconfig and FreeType).
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Short attributes of a font. name is the PostScript name; type "TrueType", "Type1" (Type 1
// and bare or OpenType CFF) or "CIDFontType0"; charSet "Roman" for fonts covering Latin text,
// else "Symbol"; encoding the font's own: "WinAnsiEncoding" for Roman fonts, "FontSpecific"
// otherwise. flags are font-descriptor flags (kPDFontSymbolic ...).
struct PDSysFontAttrs {
    ASAtom name;
    ASAtom type;
    ASAtom charSet;
    ASAtom encoding;
    ASUns32 flags;
};

// Full attributes: the short ones and the metrics of a font descriptor, in 1/1000 em.
struct PDSysFontInfo {
    PDSysFontAttrs attrs;
    ASAtom family;
    ASAtom style;
    ASInt32 bbox[4]; // llx lly urx ury
    ASInt32 ascent;
    ASInt32 descent;
    ASInt32 capHeight;
    ASInt32 italicAngle;
    ASInt32 stemV;
    ASInt32 missingWidth;
    ASInt32 numGlyphs;
};

enum : ASUns32 {
    kPDFontFixedPitch = 0x1,
    kPDFontSerif = 0x2,
    kPDFontSymbolic = 0x4,
    kPDFontItalic = 0x40,
    kPDFontNonsymbolic = 0x20,
};

// Kinds for PDFindSysFont: any, or only fonts of the given type.
enum : ASUns32 {
    kPDSysFontMatchName = 0x0,
    kPDSysFontMatchNameAndType = 0x1,
};

using PDSysFontEnumProc = ASBool (*)(PDSysFont font, void* clientData);

// PDEnumSysFonts calls proc for every installed font (false stops). PDFindSysFont looks a font
// up by PostScript name (and type), null when there is none. PDSysFontVerifyEncoding is true
// when the font has a glyph for every character the encoding defines (WinAnsiEncoding,
// MacRomanEncoding, StandardEncoding, PDFDocEncoding; Identity-H and Identity-V need a Unicode
// character map).
#define FP_PDSYSFONT_ENTRIES(X)                                                                    \
    X(void, PDEnumSysFonts, (PDSysFontEnumProc proc, void* clientData), (proc, clientData))        \
    X(void, PDSysFontGetAttrs, (PDSysFont font, PDSysFontAttrs * attrs, ASUns32 attrsSize),        \
      (font, attrs, attrsSize))                                                                    \
    X(void, PDSysFontGetInfo, (PDSysFont font, PDSysFontInfo * info, ASUns32 infoSize),            \
      (font, info, infoSize))                                                                      \
    X(void, PDSysFontGetCIDSystemInfo,                                                             \
      (PDSysFont font, ASAtom * registry, ASAtom * ordering, ASInt32 * supplement),                \
      (font, registry, ordering, supplement))                                                      \
    X(PDSysFont, PDFindSysFont, (const PDSysFontAttrs* attrs, ASUns32 attrsSize, ASUns32 flags),   \
      (attrs, attrsSize, flags))                                                                   \
    X(ASBool, PDSysFontVerifyEncoding, (PDSysFont font, ASAtom encoding), (font, encoding))

struct PDSysFontHFTProcs {
    HFTHeader hdr;
    FP_PDSYSFONT_ENTRIES(FP_HFT_FIELD)
};
