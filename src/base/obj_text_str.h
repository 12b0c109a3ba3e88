// Shown text of a text object: its bytes with the font that shows them; placeholders of text
// variables, the sheet identification code and the barcode-font encodings.
#pragma once

#include "base/obj_string.h"

#include <cstdint>

// Placeholder markers: "$[" name [":" format] "]" unless a mark's settings say otherwise.
struct PlaceholderMarks {
    char start[2] = {'$', '['};
    char separator = ':';
    char end = ']';
};

class ObjTextStr : public ObjString {
public:
    ObjTextStr() = default;
    explicit ObjTextStr(std::string_view bytes) : ObjString(bytes) {}
    // `font` (an object of the graphic object model) is retained while the string holds it.
    ObjTextStr(std::string_view bytes, Object* font, int64_t textState)
        : ObjString(bytes), font(ObjRef<Object>::retain(font)), textState(textState) {}

    // Finds `pattern` (its first patLen bytes). For a placeholder pattern ("$[Name]") a
    // match may carry a format part ("$[Name:fmt]"); patLen then grows by that part. Returns
    // the byte position, or -1 with patLen set to 0. twoByte: composite-font text, two bytes
    // per character, high byte first.
    int32_t findPlaceholder(const char* pattern, int32_t& patLen, bool twoByte,
                            const PlaceholderMarks* marks = nullptr) const;
    // Replaces every exact occurrence of the pattern bytes; returns the number replaced.
    int32_t replaceAll(const char* pattern, int32_t patLen, const char* repl, int32_t replLen,
                       bool twoByte);

    // Sheet identification code of the text's value: five or six digits ("%05d"/"%06d"),
    // or the detail form "m - a - flag".
    void makeSheetIdCode(int a, int sheet, int addend, bool flag, bool sixDigits, bool hashMode);
    void makeSheetIdDetails(int a, int sheet, int addend, bool flag, bool sixDigits, bool hashMode);

    // Barcode fonts: replace the text by the characters the font draws as the symbol.
    bool makeCode128(bool numeric);
    // Even digit counts get a leading 0 so the symbol still reads as the same number.
    bool makeInterleaved2of5(bool firstVariant);
    // Mode 0 Base 256, 1 C40, 2 Text, 3 ASCII (other values keep the last mode); sizeIndex
    // 0 for the smallest fitting size, else the preferred size.
    bool makeDataMatrix(int mode, int sizeIndex);

    ObjRef<Object> font;
    int64_t textState = 0;

private:
    int sheetIdBase(int sheet, int addend, bool sixDigits, bool hashMode) const;
};
