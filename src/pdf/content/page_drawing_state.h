// The drawing state the page walk keeps from one operator to the next, and the operator
// classes it and the walk both judge by.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/content/page_contents_read.h"
#include "pdf/cos/pdf_token_list.h"

namespace page_ops {

template <size_t N>
inline bool isOneOf(const char* op, const char* const (&ops)[N]) {
    for (const char* o : ops)
        if (std::strcmp(op, o) == 0)
            return true;
    return false;
}

bool isPathConstruction(const char* op);

// What places or shows text, which only a text object gives a position to: readers draw it
// apart outside one (Ghostscript begins a line move there from the origin, poppler a form's
// text from the origin, and a Q brings the text position back in one and not in the others).
bool isTextPlacing(const char* op);

bool isPathPainting(const char* op);

bool isSegment(const char* op);

// What the interpreter takes inside a path begun in a text object without ending the path:
// the path's own operators, the colour, line and text parameters and marked content.
bool keepsTextPath(const char* op);

bool isTextShowing(const char* op);

// Whether showing the string operands moves the text matrix: any glyph or any number of a TJ.
bool showingAdvances(const PDFTokenList& list);

} // namespace page_ops

// What renderers keep of the path and the text object from one operator to the next, for the
// operators the interpreter takes in some of those states only, as it judges them.
struct PageContentsRead::DrawingState {
    // A path under construction (renderers' current point): begun inside the text object, or
    // open since before it; its segments draw; a clip set for it.
    bool current = false, pathInText = false, carried = false, draws = false, clip = false;
    // A path begun in a text object that a text operator left unpainted: renderers keep it
    // and paint it with the next path, or go on from its lone point.
    bool strayPoint = false, strayPath = false, strayClip = false;
    // The text render mode and leading by save level; the saves open where the text object
    // began; whether it has shown text that clips (render modes 4 to 7).
    struct Level {
        int mode = 0;
        double leading = 0;
        // The mode came with a pattern's cell or a Type 3 glyph from where it is drawn: MuPDF
        // draws a cell's text with it and a glyph's with none, poppler and Ghostscript the
        // other way round.
        bool handed = false;
        // The fill and stroke colours as set ("space|values", numbers as numbers; empty: the
        // initial ones), equal where the same: a Type 3 glyph in a stroking mode is drawn by
        // MuPDF in the one and by the others in the other, and a soft mask's group by MuPDF
        // with those of where it masks and by the others with those of its gs. A form not
        // drawn under a soft mask begins with stand-ins ("|..."): whether the two stood apart
        // and whether the fill was black.
        Colours colour;
    };
    std::vector<Level> levels{Level()};
    int textBase = 0;
    bool clipShown = false, shown = false;
    // Whether the text matrix and the line matrix moved since each save made inside the text
    // object; whether a Q brought one back that moved (renderers differ on which position
    // goes on: MuPDF keeps the current one, Ghostscript takes the saved one) and it has not
    // been set anew since; whether shown text moved the text matrix off the line matrix.
    struct Moved {
        bool text = false, line = false;
    };
    std::vector<Moved> moves;
    Moved unsettled;
    bool advanced = false;

    // False where the interpreter refuses op in this state ("not allowed here").
    bool take(const char* op, const PDFTokenList& list, bool inText, int compat, int open);
    // The fill or stroke colour a colour operator sets.
    void takeColour(const char* op, const PDFTokenList& list);
    // The text position the operator moves to or shows from, as the interpreter takes it.
    bool takePosition(const char* op, const PDFTokenList& list);
    void move(bool line) {
        for (Moved& m : moves) {
            m.text = true;
            m.line = m.line || line;
        }
    }

    // The paths left unpainted in a text object, as bits; what a form drawn here begins with.
    int strayBits() const {
        return (strayPoint ? 1 : 0) | (strayPath ? 2 : 0) | (strayClip ? 4 : 0);
    }
    void addStrays(int bits) {
        strayPoint = strayPoint || (bits & 1);
        strayPath = strayPath || (bits & 2);
        strayClip = strayClip || (bits & 4);
    }
    // Of the leading only what the judgement takes: whether a next line moves. What is drawn
    // where readers take the mode apart (handingDown) takes it as handed down. The colours
    // whole (wholeColours: under a soft mask) or as stand-ins.
    Inherited inherited(bool handingDown = false, bool wholeColours = false) const {
        const Level& l = levels.back();
        return {l.mode, l.leading != 0 ? 1.0 : 0.0, strayBits(), l.handed || handingDown,
                wholeColours ? l.colour : standIns(l.colour)};
    }
    static DrawingState from(const Inherited& in) {
        DrawingState s;
        s.levels.back().mode = std::get<0>(in);
        s.levels.back().leading = std::get<1>(in);
        s.addStrays(std::get<2>(in));
        s.levels.back().handed = std::get<3>(in);
        s.levels.back().colour = std::get<4>(in);
        return s;
    }
    // What a form judges of the colours it is drawn with, where they are not given whole.
    static Colours standIns(const Colours& colour) {
        const std::string black = blackAlike(colour[0]) ? " black" : "";
        if (colour[0] != colour[1])
            return {"|fill" + black, "|stroke"};
        return {"|inherited" + black, "|inherited" + black};
    }
    // A fill colour every reader paints as the black MuPDF gives a d0 glyph's image mask:
    // the initial one, grey 0, RGB 0 0 0 or CMYK 0 0 0 1 (black alone on the plates).
    static bool blackAlike(const std::string& colour) {
        static const char* const kBlack[] = {"",
                                             "DeviceGray| 0",
                                             "DeviceRGB| 0 0 0",
                                             "DeviceCMYK| 0 0 0 1",
                                             "/DeviceGray|",
                                             "/DeviceRGB|",
                                             "/DeviceCMYK|",
                                             "/DeviceGray| 0",
                                             "/DeviceRGB| 0 0 0",
                                             "/DeviceCMYK| 0 0 0 1"};
        if (colour.size() > 6 && colour[0] == '|' &&
            colour.compare(colour.size() - 6, 6, " black") == 0)
            return true;
        return std::find(std::begin(kBlack), std::end(kBlack), colour) != std::end(kBlack);
    }
};
