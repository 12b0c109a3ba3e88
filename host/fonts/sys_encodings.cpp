// System encodings of Windows code pages 1250 to 1257 and the check of a font against one.
#include <cstring>
#include <iconv.h>
#include <set>
#include <string>

#include "fonts/sys_fonts.h"

#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

namespace {

std::set<PDSysEncoding>& liveEncodings() {
    static std::set<PDSysEncoding> live;
    return live;
}

// The character of one byte in the code page, 0 when it has none (iconv's own tables, never
// the process locale).
char16_t decodeByte(iconv_t cd, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || outLeft != 2)
        return 0;
    return static_cast<char16_t>((out[0] << 8) | out[1]);
}

} // namespace

_t_PDSysEncoding* checkSysEncoding(PDSysEncoding encoding) {
    if (!encoding || !liveEncodings().count(encoding))
        raise(genErrBadParm);
    return encoding;
}

PDSysEncoding PDSysEncodingCreateFromCodePage(ASInt32 codePage, ASInt16 wMode) {
    if (wMode != 0 || codePage < 1250 || codePage > 1257)
        raise(genErrBadParm);
    const std::string charset = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-16BE", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        raise(genErrBadParm);
    auto* enc = new _t_PDSysEncoding;
    enc->codePage = codePage;
    for (int b = 0; b < 256; ++b)
        enc->chars[b] =
            b < 128 ? static_cast<char16_t>(b) : decodeByte(cd, static_cast<unsigned char>(b));
    iconv_close(cd);
    liveEncodings().insert(enc);
    return enc;
}

void PDSysEncodingRelease(PDSysEncoding encoding) {
    if (!encoding || !liveEncodings().erase(encoding))
        return;
    delete encoding;
}

ASInt32 PDSysFontVerifySysEncoding(PDSysFont font, PDSysEncoding encoding) {
    _t_PDSysFont* f = checkSysFont(font);
    const _t_PDSysEncoding* enc = checkSysEncoding(encoding);
    if (sysFontInfo(f).attrs.flags & kPDFontSymbolic)
        return -1; // a symbol font keeps its own encoding
    FaceHolder h(*f);
    if (!h.face->charmap || h.face->charmap->encoding != FT_ENCODING_UNICODE)
        return -1;
    for (int b = 32; b < 256; ++b) {
        const char16_t u = enc->chars[b];
        // Spaces, the soft hyphen and controls need no glyph of their own.
        if (u == 0 || u == 0x20 || u == 0x7F || u == 0xA0 || u == 0xAD || (u >= 0x80 && u < 0xA0))
            continue;
        if (FT_Get_Char_Index(h.face, u) == 0)
            return -1;
    }
    return 0;
}

} // namespace fphost
