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
    PDSysFontInfo info{};
};

namespace fphost {

// Every installed font, listed once per process.
const std::vector<std::unique_ptr<_t_PDSysFont>>& systemFonts();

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
FT_UInt glyphForName(FT_Face face, const char* name, bool symbolic, int code);

// The font program of the face as one sfnt: the file itself, or for a font of a TrueType or
// OpenType collection its own tables under a header of their own. Raises fontErrBadFont.
std::string sfntOfFace(FT_Face face, const std::string& file);

// Glyph names of a named simple encoding (null entries for unused codes); false if unknown.
bool encodingNames(const char* encoding, const char* names[256]);

} // namespace fphost
