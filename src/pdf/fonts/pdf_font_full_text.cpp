// Whether the text of a font can be read back and edited as characters.
#include <cstring>

#include "pdf/fonts/pdf_font.h"

bool PDFFont::isFullTextFont() const {
    // Fonts with private text data, and the Unicode fonts that hold every character.
    if (CosObjGetType(privateInfo) == CosDict)
        return true;
    if (baseName && std::strstr(baseName.get(), "ArialUnicode"))
        return true;
    const char* encoding = encodingName != ASAtomNull ? ASAtomGetString(encodingName) : nullptr;
    if (isType0()) {
        const bool identity = !encoding || std::strcmp(encoding, "Identity-H") == 0 ||
                              std::strcmp(encoding, "Identity-V") == 0;
        if (identity && !codeToUnicodeMap && !unicodeToCode)
            return false;
    } else if (isType1Based() || isTrueTypeBased()) {
        const bool known = !encoding || std::strcmp(encoding, "WinAnsiEncoding") == 0 ||
                           std::strcmp(encoding, "MacRomanEncoding") == 0 ||
                           std::strcmp(encoding, "MacExpertEncoding") == 0 || glyphNames != nullptr;
        if (!known)
            return false;
    } else {
        return false;
    }
    // A subset lacks the glyphs of characters it never showed.
    return !isSubset();
}
