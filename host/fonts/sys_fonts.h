// The system's fonts as the host sees them: found through fontconfig, read with FreeType.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fpsdk/pdsysfont_hft.h"

struct _t_PDSysFont {
    std::string file;
    int index = 0;
    std::string psName;
    std::string family;
    std::string style;
    std::string format; // fontconfig's: "TrueType", "CFF", "Type 1", "CID Type 1"
    bool infoLoaded = false;
    bool present = true;   // false once the font is gone from the system's list
    bool cidKeyed = false; // a CID-keyed program
    std::string ordering;  // the CID collection of a Type0 font ("Japan1" ...), else empty
    PDSysFontInfo info{};
};

struct _t_PDSysEncoding {
    int codePage = 0;
    char16_t chars[256] = {}; // the character of each byte, 0 where the code page has none
};

namespace fphost {

// Every font listed so far (handles stay valid; fonts gone from the system are not present).
const std::vector<std::unique_ptr<_t_PDSysFont>>& systemFonts();
// Reads the system's font list again: new fonts join, fonts gone are marked not present.
void refreshSystemFonts();

// Raises genErrBadParm for a handle that is not one of systemFonts().
_t_PDSysFont* checkSysFont(PDSysFont font);

// The face of a font, opened by the caller's holder; raises fontErrBadFont when it cannot.
struct FaceHolder {
    FT_Face face = nullptr;
    explicit FaceHolder(const _t_PDSysFont& font);
    ~FaceHolder();
    FaceHolder(const FaceHolder&) = delete;
    FaceHolder& operator=(const FaceHolder&) = delete;
};

// The font's attributes and metrics, loaded on first use.
const PDSysFontInfo& sysFontInfo(_t_PDSysFont* font);

// The glyph of a character named by a glyph name (encodings name their characters), 0 if none.
// A symbolic font maps the code directly instead.
enum class FontCodes : bool { Named, Symbolic };
FT_UInt glyphForName(FT_Face face, const char* name, FontCodes codes, int code);

// The font program of the face as one sfnt: the file itself, or for a font of a TrueType or
// OpenType collection its own tables under a header of their own. Raises fontErrBadFont.
std::string sfntOfFace(FT_Face face, const std::string& file);

// Raises genErrBadParm for a handle that is not a live system encoding.
_t_PDSysEncoding* checkSysEncoding(PDSysEncoding encoding);

// The font's program as fontconfig names its format: "TrueType", "CFF", "Type 1".
bool isTrueTypeProgram(const _t_PDSysFont& font);

// Whether FreeType reads the bytes as a font program.
bool isLoadableFont(const std::string& data);

// Glyph names of a named simple encoding (null entries for unused codes); false if unknown.
bool encodingNames(const char* encoding, const char* names[256]);

} // namespace fphost
