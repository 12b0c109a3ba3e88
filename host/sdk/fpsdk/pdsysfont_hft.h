// The "PDSysFont" table: the fonts installed on the system (fontconfig and FreeType).
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Short attributes of a font. name is the PostScript name; type "TrueType", "Type1" (Type 1
// and bare or OpenType CFF) or "Type0" (CID-keyed fonts and fonts for Chinese, Japanese or
// Korean text, by their OS/2 code pages 932, 936, 949, 950); charSet "Roman" for fonts covering
// Latin text, else "Symbol"; encoding the font's own: "WinAnsiEncoding" for Roman fonts,
// "FontSpecific" otherwise. flags are font-descriptor flags (kPDFontSymbolic ...).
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

// Flags of PDEmbedSysFontForPDEFont: the system font of the font's BaseFont, and with
// kPDSysFontMatchFontType only one of the font's own type (Type1 or TrueType).
enum : ASUns32 {
    kPDSysFontMatchNameAndCharSet = 0x1,
    kPDSysFontMatchFontType = 0x2,
};

// A system encoding: a Windows code page's characters for simple fonts.
using PDSysEncoding = struct _t_PDSysEncoding*;

using PDSysFontEnumProc = ASBool (*)(PDSysFont font, void* clientData);

// PDEnumSysFonts calls proc for every installed font (false stops). PDFindSysFont looks a font
// up by PostScript name (and type), null when there is none. PDSysFontVerifyEncoding is true
// when the font has a glyph for every character the encoding defines (WinAnsiEncoding,
// MacRomanEncoding, StandardEncoding, PDFDocEncoding; Identity-H and Identity-V need a Unicode
// character map).
//
// PDSysFontGetCIDSystemInfo gives a Type0 font's collection (Adobe-Japan1, -GB1, -Korea1, -CNS1),
// other fonts Adobe-Identity-0. The font list is read again at every PDEnumSysFonts; handles
// handed out stay valid.
//
// PDSysEncodingCreateFromCodePage makes the encoding of Windows code page 1250 to 1257 (writing
// mode 0; others raise genErrBadParm), released with PDSysEncodingRelease.
// PDSysFontVerifySysEncoding answers 0 when the font has a glyph for every character of the
// encoding, a negative value when one is missing.
// PDEmbedSysFontForPDEFont finds the system font of a font's BaseFont and writes its program,
// Widths, FirstChar, LastChar, BaseFont and FontDescriptor into the font's dictionary
// (fontErrNotFound when there is none). A standard 14 name that no installed font carries takes
// its installed metric-compatible stand-in (URW base 35, then Liberation), whose name becomes
// the BaseFont.
// PDFontDescEmbedFontFile reads a font file, tells its kind by content and writes it into the
// descriptor: PFA or PFB as FontFile (Length1-3), TrueType as FontFile2, OpenType with CFF as
// FontFile3 /OpenType, bare CFF as FontFile3 /Type1C; answers the key's kind ("Type1",
// "TrueType", "OpenType", "Type1C"). A file of another kind, an empty one or one over 64 MB raises
// fontErrBadFont and writes nothing.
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
    X(ASBool, PDSysFontVerifyEncoding, (PDSysFont font, ASAtom encoding), (font, encoding))        \
    X(PDSysEncoding, PDSysEncodingCreateFromCodePage, (ASInt32 codePage, ASInt16 wMode),           \
      (codePage, wMode))                                                                           \
    X(void, PDSysEncodingRelease, (PDSysEncoding encoding), (encoding))                            \
    X(ASInt32, PDSysFontVerifySysEncoding, (PDSysFont font, PDSysEncoding encoding),               \
      (font, encoding))                                                                            \
    X(void, PDEmbedSysFontForPDEFont, (PDEFont font, ASUns32 flags, CosDoc doc),                   \
      (font, flags, doc))                                                                          \
    X(ASAtom, PDFontDescEmbedFontFile, (CosObj descriptor, ASPathName path, ASFileSys fileSys),    \
      (descriptor, path, fileSys))

struct PDSysFontHFTProcs {
    HFTHeader hdr;
    FP_PDSYSFONT_ENTRIES(FP_HFT_FIELD)
};
