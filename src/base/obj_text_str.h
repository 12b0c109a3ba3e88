// Shown text of a text object: its bytes with the font that shows them; placeholders of text
// variables, the sheet identification code and the barcode-font encodings.
#pragma once

#include "base/obj_string.h"

#include <cstdint>
#include <string_view>
#include <vector>

class ObjFont;
class ObjGraphic;
class ObjRect;
class ObjTrfm;

// Placeholder markers: "$[" name [":" format] "]" unless a mark's settings say otherwise.
struct PlaceholderMarks {
    char start[2] = {'$', '['};
    char separator = ':';
    char end = ']';
};

// The text parameters a glyph walk runs with: the text matrix M (a b c d e f), shared from run
// to run and advanced by the walk, the font size s, horizontal scaling Th (Tz / 100), rise,
// character and word spacing.
struct GlyphWalk {
    double m[6] = {1, 0, 0, 1, 0, 0};
    double size = 1;
    double hscale = 1;
    double rise = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
};

// Segment callbacks of an outline walk: the same types as the graphic objects' walkOutline.
using TextLineFn = void (*)(double* x0, double* y0, double* x1, double* y1, void* data);
using TextCurveFn = void (*)(double* x0, double* y0, double* x1, double* y1, double* x2, double* y2,
                             double* x3, double* y3, void* data);

class ObjTextStr : public ObjString {
public:
    ObjTextStr() = default;
    explicit ObjTextStr(std::string_view bytes) : ObjString(bytes) {}
    // `font` (an object of the graphic object model) is retained while the string holds it.
    ObjTextStr(std::string_view bytes, Object* font, int64_t textState)
        : ObjString(bytes), font(ObjRef<Object>::retain(font)), textState(textState) {}

    // The character codes of the text: one byte each, or two (composite-font text, high byte
    // first).
    enum class CharCodes : bool { OneByte, TwoByte };
    // Finds `pattern` (its first patLen bytes). For a placeholder pattern ("$[Name]") a
    // match may carry a format part ("$[Name:fmt]"); patLen then grows by that part. Returns
    // the byte position, or -1 with patLen set to 0.
    int32_t findPlaceholder(const char* pattern, int32_t& patLen, CharCodes twoByte,
                            const PlaceholderMarks* marks = nullptr) const;
    // Replaces every exact occurrence of the pattern bytes; returns the number replaced.
    int32_t replaceAll(const char* pattern, int32_t patLen, const char* repl, int32_t replLen,
                       CharCodes twoByte);

    // Sheet identification code of the text's value: five or six digits ("%05d"/"%06d"),
    // or the detail form "m - firstNumber - flag". The flag is the placeholder's third number (set
    // when not 0); the hashed variant hashes a text that is no number and takes its own moduli.
    enum class SheetIdFlag : bool { Off, On };
    enum class SheetIdDigits : bool { Five, Six };
    enum class SheetIdVariant : bool { Plain, Hashed };
    static SheetIdFlag sheetIdFlagOf(int third) {
        return third != 0 ? SheetIdFlag::On : SheetIdFlag::Off;
    }
    void makeSheetIdCode(int firstNumber, int sheet, int addend, SheetIdFlag flag,
                         SheetIdDigits digits, SheetIdVariant variant);
    void makeSheetIdDetails(int firstNumber, int sheet, int addend, SheetIdFlag flag,
                            SheetIdDigits digits, SheetIdVariant variant);

    // Barcode fonts: replace the text by the characters the font draws as the symbol.
    // Code set B takes the text's characters, set C its digits in pairs.
    enum class Code128Set : bool { B, C };
    bool makeCode128(Code128Set numeric);
    // Even digit counts get a leading 0 so the symbol still reads as the same number.
    bool makeInterleaved2of5(bool firstVariant);
    // Mode 0 Base 256, 1 C40, 2 Text, 3 ASCII (other values keep the last mode); sizeIndex
    // 0 for the smallest fitting size, else the preferred size.
    bool makeDataMatrix(int mode, int sizeIndex);

    // --- glyph runs of text objects (defined with the graphic object model) ---
    // A run of a font object (retained): its glyphs are collected when the font's outlines
    // are available and loadGlyphs is set.
    ObjTextStr(ObjFont* font, const char* data, int32_t count, double adjustment, bool loadGlyphs);
    ObjTextStr(const ObjTextStr& other);
    ObjFont* objFont() const;
    // Bytes appended; glyph arrays concatenated when both have one, else this one's dropped.
    void appendString(const ObjTextStr& other);
    bool hasAllGlyphs() const;
    void releaseGlyphs();
    // The glyphs of the run's codes collected (again) from its font; false when the font has
    // no outlines to give, which leaves the run without glyphs.
    bool collectGlyphs();
    int32_t glyphCount() const { return int32_t(glyphs.size()); }
    // Bounding box in text space (before the micrometre scale); null when nothing was found.
    ObjRect* bounds(GlyphWalk& walk) const;
    // The outlines of the run's glyphs (pending transform applied), one piece a glyph with items,
    // added to pieces; false when a code has no glyph.
    bool glyphOutlines(std::vector<ObjRef<ObjGraphic>>& pieces, GlyphWalk& walk,
                       const ObjTrfm* pending) const;
    bool containsPoint(double x, double y, GlyphWalk& walk, bool exact) const;
    double distanceTo(double x, double y, GlyphWalk& walk) const;
    void walkPath(TextLineFn line, TextCurveFn curve, void* data, GlyphWalk& walk,
                  const ObjTrfm* t) const;
    bool isSame(const ObjTextStr& other) const;
    // Advances the walk's matrix over the run without looking at glyphs.
    void advance(GlyphWalk& walk) const;
    int32_t glyphPointCount() const;
    // Human-readable text of a barcode font of the supported family turned into the font's
    // codes; dataMatrix is set for a DataMatrix font. The glyphs go with changed bytes.
    bool encodeBarcode(bool* dataMatrix, bool c128Numeric);
    // Fills in the placeholder `name` with `value` in the font's encoding: the sheet
    // identification code "$[DRUV]", its details "$[DRUVDetailsC128]" / "$[DRUVDetailsI25]"
    // (a second number of -2 stands for defaultNumber), or a text variable "$[Name]" with an
    // optional format part. The number of replacements; the glyphs go with changed bytes.
    int32_t replacePlaceholder(std::u16string_view name, std::u16string_view value,
                               int defaultNumber, SheetIdVariant variant);
    int32_t glyphItemCount() const;

    ObjRef<Object> font;
    int64_t textState = 0;
    double adjustment = 0;
    // One entry per code (ObjChar, retained), null where the program has no glyph; empty
    // without glyphs. hasGlyphs tells an array of no entries from no array.
    std::vector<ObjRef<Object>> glyphs;
    bool hasGlyphs = false;

private:
    int sheetIdBase(int sheet, int addend, SheetIdDigits digits, SheetIdVariant variant) const;
};
