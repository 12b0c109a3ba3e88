// PageGraphics: what the page operations of the document services ask of the graphic object
// model, which lies above them: glyph outlines of shown text, filled areas made from paths,
// their boolean combinations and inward or outward offsets, and their 1-bit rasterisation.
// The model registers its implementation at start-up (tests register their own); without one
// the operations that need it fail with a message instead of changing pages.
//
// Paths are the page model's: segment kinds of PDFParse (0 m, 1 l, 2 c, 3 y, 4 v, 5 h, 6 re)
// with their coordinates in points of the space named. Results that the model builds in the
// shared scratch buffer never pass its end: a path needing more than the buffer's limit fails.
// Host user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/pd_types.h"

class AnyInfo;
class PDFFont;
class PDFTextState;

struct PagePath {
    std::vector<ASInt32> kinds;
    std::vector<double> coords;
    bool empty() const { return kinds.empty(); }
};

// A filled area (nonzero rule once normalised), owned by the caller.
class PageArea {
public:
    virtual ~PageArea() = default;
    virtual bool isEmpty() const = 0;
    // x0 y0 x1 y1 in points; false when empty.
    virtual bool bounds(double out[4]) const = 0;
    // Square points, holes subtracted.
    virtual double area() const = 0;
    virtual int32_t contourCount() const = 0;
    virtual int32_t pointCount() const = 0;
    // The outline as a path; false (message into info when given) when it does not fit the
    // scratch buffer.
    virtual bool toPath(PagePath& out, AnyInfo* info) const = 0;
};

// A 1-bit mask: rows top first, (width + 7) / 8 bytes each, the most significant bit first,
// set bits painted. Pixel (i, j) of the rasterising grid covers [i, i + 1] x [j, j + 1] times
// 72 / resolution points; (x0, y0) is the grid pixel of the mask's lower left corner.
struct PageMaskBits {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    std::vector<uint8_t> rows;
};

// The glyph outlines of text shown with the fonts of one content run.
class TextOutliner {
public:
    virtual ~TextOutliner() = default;
    // Starts a new text with a string shown in the state (a layer's own text state: font,
    // size, matrices, spacing, render mode). Answers false when the font is unknown.
    virtual bool begin(const PDFTextState& state, const unsigned char* bytes, int length) = 0;
    // Adds a string shown after the others (clip render modes gather a whole text block).
    virtual bool append(const PDFTextState& state, const unsigned char* bytes, int length) = 0;
    // Maps the text by a matrix applied after its own (a layer's current transformation).
    virtual void transform(const double m[6]) = 0;
    // Every glyph of the text so far has an outline (spaces have empty ones).
    virtual bool hasAllGlyphs() = 0;
    // The filled glyph outline of the text so far (without stroke widening), in the text's
    // user space; null when a glyph is missing or no glyph has contours.
    virtual std::unique_ptr<PageArea> outline() = 0;
    // The font's program was loaded and gives glyph outlines.
    virtual bool hasOutlines(PDFFont* font) = 0;
};

class PageGraphics {
public:
    enum Combine : int { kUnion = 0, kIntersect = 1, kSubtract = 2 };
    enum class FillRule : bool { EvenOdd, NonZero };

    virtual ~PageGraphics() = default;

    // Text. fontFolder: where Type 1 files of fonts that are not embedded are found (null or
    // empty: the standard font folder); cmapFolder: predefined CMaps. Messages of fonts that
    // cannot be read go to info.
    virtual std::unique_ptr<TextOutliner> newTextOutliner(AnyInfo* info, const char* fontFolder,
                                                          const char* cmapFolder) = 0;

    // Areas. From a path under a matrix (null: identity), filled by the rule, normalised; null
    // when the path cannot be built (non-finite or huge coordinates) or normalising fails.
    virtual std::unique_ptr<PageArea> areaOfPath(const PagePath& path, const double* m,
                                                 FillRule rule) = 0;
    // A rectangle x0 y0 x1 y1 under a matrix (null: identity), e.g. an image's unit square.
    virtual std::unique_ptr<PageArea> areaOfRect(const double rect[4], const double* m) = 0;
    // area combined with other; 0 with the result (null when empty), else the model's code.
    virtual int combine(const PageArea& area, const PageArea& other, Combine op,
                        std::unique_ptr<PageArea>& out) = 0;
    enum class OffsetWay : bool { Shrink, Grow };
    enum class Corners : bool { Mitred, Round };
    // The area grown or shrunk by the distance in points, corners rounded or mitred;
    // 0 with the result (null when nothing is left), else the model's code.
    virtual int offset(const PageArea& area, double distance, OffsetWay way, Corners corners,
                       std::unique_ptr<PageArea>& out) = 0;
    // The pixels of the area at the resolution (pixels per inch) whose centres it covers;
    // 0 with the mask (empty when nothing is covered), else the model's code.
    virtual int rasterize(const PageArea& area, double resolution, PageMaskBits& out) = 0;
};

// Null unregisters. The registered object lives as long as the process (or the test).
void registerPageGraphics(PageGraphics* graphics);
PageGraphics* pageGraphics();
