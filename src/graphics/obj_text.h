// Text shown on a page: the runs of one or more strings that continue each other, with the
// interpreter's text state of the first run and a chain of further text objects. Geometric
// questions are answered from the glyph outlines of the fonts, falling back to glyph boxes or
// the bounds where glyphs are missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_text_str.h"
#include "graphics/obj_mask.h"
#include "pdf/content/pdf_text_state.h"

class ObjFont;
class ObjFontSet;
class ObjTextStr;
class PDFFont;
struct GlyphWalk;

// Index 0..23 of a square ECC 200 symbol size (10 to 144 modules); 11 (40 x 40) otherwise.
int dataMatrixSizeIndex(int size);

// A text as it stood before its placeholders were filled in: the bytes of every run of the
// chain in order, and the bounds (micrometres) of every object of the chain, null where an
// object has none.
struct ObjTextLayout {
    std::vector<std::string> runs;
    std::vector<ObjRef<ObjRect>> boxes;
};

class ObjText : public ObjMask {
public:
    // Whether a run looks up its codes' glyph outlines as it is made; without them its geometry
    // comes from the font's metrics alone.
    enum class Glyphs : bool { Skipped, Loaded };
    // Where appended bytes go: a new string of the chain's last object, or a new object chained
    // after it.
    enum class Append : bool { ToLastObject, NewObject };

    ObjText(ObjFontSet& fonts, const uint8_t* bytes, int32_t count, const PDFTextState& state,
            Glyphs glyphs);
    // Deep copy: strings, transform, bounds and the rest of the chain (not the outline).
    ObjText(const ObjText& other);
    ~ObjText() override;

    void appendText(ObjFontSet& fonts, const uint8_t* bytes, int32_t count,
                    const PDFTextState& state, Append append, Glyphs glyphs);
    // Bounding box of this object alone, in micrometres after the pending transform.
    ObjRect* textBounds() const;
    bool isChainTooLong() const;

    // ObjMask
    void transform(const ObjTrfm& t, EmptyItems empties) override;
    void updateBounds() override;
    bool isNear(ObjMask& other, double distance) override;
    // The text's bounds are its one box (isNear as ObjMask's, or a graphic's of one item).
    bool nearProbe(NearProbe& probe) override { return probeOfOneBox(probe); }
    bool isSmall(double w, double h) override { return false; }
    void walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) override;
    ObjMask* overlapShape(double margin) override;
    bool isText() const override { return true; }
    bool isType0Font() const override;
    bool isType1Font() const override;
    bool isType3Font() const override;
    bool isTrueTypeFont() const override;
    bool isMMType1Font() const override;
    bool isFilled() const override;
    bool isStroked() const override;
    bool textFlag() const override { return (textFlags & 4) != 0; }
    ObjMask* clone() const override { return new ObjText(*this); }
    bool containsPoint(double x, double y, double tolerance) override;
    double distanceTo(double x, double y) override;
    bool hasOutline() const override;
    double fontSize() const override;
    int32_t charCount() const override;
    ObjGraphic* toGraphic(OutlineJoin join) override;
    bool isSameGeometry(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool isThin(double w1, double w2) override;
    void prepareOutline() override;
    bool hasOverlappingGlyphs() override;
    bool canOutline() const override;

    // Output (text operators, or the cached outline).
    bool shouldOutline() const;
    bool writesNatively() const override;
    bool beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint,
                     double lineWidth) override;
    bool endOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint paint) override;
    bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                      PaintedOptions how) override;
    bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                   Paint paint) override;
    bool writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form) override;
    bool writeOutlinedWords(PDFContentBuf& buffer, ObjOutputContext& context) override;
    // The runs as invisible text (render mode 3) where they stand: the words of a painting
    // written as outlines.
    bool writeInvisibleRuns(PDFContentBuf& buffer, ObjOutputContext& context);
    bool isSameStyle(ObjMask& other) override;
    bool writeTextRuns(PDFContentBuf& buffer, ObjOutputContext& context);
    // Whether writeClip wrote the runs as clipping text (render mode 7) since the mark was last
    // cleared: its words are then in the content already.
    bool clipWrittenAsText() const { return _clipWrittenAsText; }
    void clearClipMark() { _clipWrittenAsText = false; }

    // Text-only operations.
    PDFFont* getFont() const { return state.font; }
    bool containsText(const char16_t* text, int32_t count);
    // Merges runs that continue each other and splits the chain into independent objects
    // appended to the list (retained); false for a single object.
    bool regroup(ObjList& out);
    bool isBarcodeFont() const;
    // Every run in a barcode font encoded; a single DataMatrix run is split into its rows
    // (one text object per row, a font size apart). The number of runs encoded.
    int32_t encodeBarcodes(bool c128Numeric);
    // Cuts the one run at its first control byte; the rest (after the control bytes) goes to
    // a copy one line down, split in turn. The number of objects added.
    int32_t splitLines();
    // Every run of this object and of the chain fills in the placeholder; aligned text
    // (textFlags bits 0-1: 2 right, else centred) moves its start by the growth so it stays
    // aligned. The number of replacements; -1 for an empty name (plus the chain's counts).
    int32_t replacePlaceholder(std::u16string_view name, std::u16string_view value,
                               int defaultNumber, ObjTextStr::SheetIdVariant variant);
    // The runs shown again from their bytes, over the whole chain: mode 0 re-applies the runs
    // whose glyphs went with changed bytes (a placeholder filled in), any other mode every run.
    // Their glyphs are collected anew, the cached outlines go and the bounds are measured
    // again. The number of runs re-applied.
    int32_t refreshText(int32_t mode);
    ObjTextLayout layout() const;
    // Lays the text out again after its placeholders were filled in (`before` from layout()):
    // changed runs in a barcode font become the font's codes (numeric Code 128 for a sheet
    // identification code), and each object of the chain that continues the line of the one
    // before it keeps its distance to that one along the line (angle in degrees), so longer
    // values push the rest of the line on instead of running into it. The number of objects
    // moved or runs encoded.
    int32_t layOutAgain(const ObjTextLayout& before, double angle, bool sheetIdCode);
    // Moves this object alone (not the chain) by (x, y) micrometres on the page, through its
    // text matrix; false when the text has no measurable bounds.
    bool moveOnPage(double x, double y);
    // The strings as PDF strings with the operator, when the fonts agree; -1 when the buffer
    // ran out.
    int32_t writeStrings(char* buffer, int32_t capacity, const char* op, PDFFont* font);
    bool anchorPoint(double* x, double* y);

    ObjList& strings() { return _strings; }
    ObjText* next() const { return _next; }
    ObjGraphic* cachedOutline() const { return _outline; }

    PDFTextState state;
    uint16_t textFlags = 0;

private:
    GlyphWalk startWalk() const;
    ObjTextStr* stringAt(int32_t i) const;
    // The union of the strings' bounds under the walk's matrix; null when none has bounds.
    ObjRect* unitedStringBounds(GlyphWalk& w) const;
    void allText(std::string& out) const;
    // The runs as one text object in the render mode, placed by a matrix and its inverse
    // rather than inside q ... Q, so that a clip they set stays in force.
    bool writeTextObject(PDFContentBuf& buffer, ObjOutputContext& context, int16_t mode);

    ObjList _strings;
    ObjGraphic* _outline = nullptr;
    ObjText* _next = nullptr;
    bool _clipWrittenAsText = false;
};
