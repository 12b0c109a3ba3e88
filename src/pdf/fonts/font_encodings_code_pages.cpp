// The Windows code-page tables of FontEncodings: byte to UTF-16 and back, per code-page index.
#include "pdf/fonts/font_encodings.h"

#include "pdf/fonts/font_tables_data.h"

namespace {

// Row of kCodePageHigh for an index, -1 for indexes without tables.
int rowOf(int index) {
    if (index == 0)
        return 0;
    if (index >= 7 && index <= 15)
        return index - 6;
    return -1;
}

} // namespace

void FontEncodings::loadCodePage(int index) {
    int row = rowOf(index);
    if (row < 0 || (toUnicode[index] && fromUnicode[index]))
        return;
    auto to = std::make_unique<uint16_t[]>(256);
    auto from = std::make_unique<uint8_t[]>(65536);
    for (int b = 0; b < 128; ++b) {
        to[b] = static_cast<uint16_t>(b);
        from[b] = static_cast<uint8_t>(b);
    }
    for (int b = 128; b < 256; ++b) {
        uint16_t u = fontdata::kCodePageHigh[row * 128 + (b - 128)];
        to[b] = u;
        from[u] = static_cast<uint8_t>(b);
    }
    toUnicode[index] = std::move(to);
    fromUnicode[index] = std::move(from);
}

int FontEncodings::codePageToUnicode(int index, const unsigned char* bytes, int count,
                                     uint16_t* out) {
    if (rowOf(index) < 0 || count < 0)
        return 0;
    loadCodePage(index);
    const uint16_t* table = toUnicode[index].get();
    for (int i = 0; i < count; ++i)
        out[i] = table[bytes[i]];
    out[count] = 0;
    return count;
}

int FontEncodings::unicodeToCodePage(int index, const uint16_t* text, int count,
                                     unsigned char* out) {
    if (rowOf(index) < 0 || count < 0)
        return 0;
    loadCodePage(index);
    const uint8_t* table = fromUnicode[index].get();
    for (int i = 0; i < count; ++i) {
        uint8_t b = table[text[i]];
        out[i] = b ? b : '?';
    }
    out[count] = 0;
    return count;
}
