#include "pdf/content/page_drawing_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace page_ops {

bool isPathConstruction(const char* op) {
    static const char* const kOps[] = {"m", "l", "c", "v", "y", "h", "re"};
    return isOneOf(op, kOps);
}

// What places or shows text, which only a text object gives a position to: readers draw it
// apart outside one (Ghostscript begins a line move there from the origin, poppler a form's
// text from the origin, and a Q brings the text position back in one and not in the others).
bool isTextPlacing(const char* op) {
    static const char* const kOps[] = {"Td", "TD", "Tm", "T*", "Tj", "TJ", "'", "\""};
    return isOneOf(op, kOps);
}

bool isPathPainting(const char* op) {
    static const char* const kOps[] = {"f", "F", "f*", "S", "s", "B", "B*", "b", "b*", "n"};
    return isOneOf(op, kOps);
}

bool isSegment(const char* op) {
    static const char* const kOps[] = {"l", "c", "v", "y"};
    return isOneOf(op, kOps);
}

// What the interpreter takes inside a path begun in a text object without ending the path:
// the path's own operators, the colour, line and text parameters and marked content.
bool keepsTextPath(const char* op) {
    static const char* const kOps[] = {
        "m",   "l",  "c",  "v",  "y",  "h",   "re",  "W",   "W*", "f",   "F",  "f*", "S",  "s",
        "B",   "B*", "b",  "b*", "n",  "k",   "g",   "rg",  "sc", "scn", "K",  "G",  "RG", "SC",
        "SCN", "cs", "CS", "ri", "sh", "j",   "J",   "w",   "M",  "i",   "d",  "gs", "Tf", "Tc",
        "Tw",  "TL", "Ts", "Tz", "Tr", "BMC", "BDC", "EMC", "MP", "DP",  "BX", "EX"};
    return isOneOf(op, kOps);
}

bool isTextShowing(const char* op) {
    static const char* const kOps[] = {"Tj", "TJ", "'", "\""};
    return isOneOf(op, kOps);
}

// Whether showing the string operands moves the text matrix: any glyph or any number of a TJ.
bool showingAdvances(const PDFTokenList& list) {
    for (int i = 0; i + 1 < list.count; ++i) {
        const PDFToken& t = list.at(i);
        if ((t.isString() && !t.text.empty()) || (t.isNumber() && t.getDouble() != 0))
            return true;
    }
    return false;
}
} // namespace page_ops

using namespace page_ops;

bool PageContentsRead::DrawingState::takePosition(const char* op, const PDFTokenList& list) {
    const auto is = [op](const char* o) { return std::strcmp(op, o) == 0; };
    const bool lineMove = is("Td") || is("TD") || is("T*") || is("'") || is("\"");
    if (lineMove ? unsettled.line : (is("Tj") || is("TJ")) && unsettled.text)
        return false;
    if (lineMove) {
        unsettled.text = false;
        bool moves = advanced;
        if ((is("Td") || is("TD")) && list.count == 3) {
            const double x = list.at(0).getDouble(), y = list.at(1).getDouble();
            if (x != 0 || y != 0) {
                move(true);
                moves = false;
            }
            if (is("TD"))
                levels.back().leading = -y;
        } else if (!is("Td") && !is("TD") && levels.back().leading != 0) {
            move(true);
            moves = false;
        }
        if (moves)
            move(false);
        advanced = false;
    }
    if (is("Tm")) {
        move(true);
        unsettled = Moved();
        advanced = false;
    }
    if ((is("Tj") || is("TJ") || is("'") || is("\"")) && showingAdvances(list)) {
        move(false);
        advanced = true;
    }
    return true;
}

bool PageContentsRead::DrawingState::take(const char* op, const PDFTokenList& list, bool inText,
                                          int compat, int open) {
    const auto is = [op](const char* o) { return std::strcmp(op, o) == 0; };
    const bool painting = isPathPainting(op), setsClip = is("W") || is("W*");
    if (inText && pathInText && !keepsTextPath(op)) {
        pathInText = false;
        if (!carried) {
            (draws || clip ? strayPath : strayPoint) = true;
            strayClip = strayClip || clip;
            current = clip = false;
        }
    }
    // Segments with no current point renderers pass over, except inside a text object
    // (Ghostscript ends the stream there) or after a lone point they go on from.
    if (isSegment(op) && !current && (inText ? compat == 0 : strayPoint || strayPath))
        return false;
    // A clip inside a text object with no path, or after text shown in it (MuPDF clips the
    // text shown before it too, Ghostscript only what follows).
    if (setsClip && inText && (shown || (!current && compat == 0)))
        return false;
    // A clip of text shown, or a path open since before the text object, ends elsewhere in
    // each renderer than what is drawn inside the text object.
    if ((is("Do") || is("BI")) && inText && (clipShown || carried))
        return false;
    if (inText && clipShown && (is("q") || is("Q")))
        return false;
    if (inText && is("Q") && open <= textBase)
        return false;
    if (inText && !takePosition(op, list))
        return false;
    if (painting) {
        if (strayPath && !(is("n") && !strayClip && !clip))
            return false;
        if (inText && (pathInText || carried) && clipShown && !(is("n") && !clip))
            return false;
        strayPath = strayPath && !is("n");
        strayPoint = current = pathInText = carried = draws = clip = false;
        return true;
    }
    if (is("m") || is("re")) {
        if (!current)
            draws = false;
        current = true;
    }
    if (is("h") && !current)
        strayPath = strayPath || strayPoint;
    if (current && (isPathConstruction(op) || setsClip)) {
        draws = draws || (!is("m") && !setsClip);
        pathInText = pathInText || inText;
    }
    if (setsClip)
        clip = true;
    if (is("BT") || is("ET")) {
        if (is("BT"))
            carried = current;
        textBase = open;
        clipShown = shown = advanced = false;
        moves.clear();
        unsettled = Moved();
    } else if (is("q")) {
        levels.push_back(levels.back());
        if (inText)
            moves.push_back(Moved());
    } else if (is("Q")) {
        if (levels.size() > 1)
            levels.pop_back();
        if (inText && !moves.empty()) {
            unsettled.text = unsettled.text || moves.back().text;
            unsettled.line = unsettled.line || moves.back().line;
            moves.pop_back();
        }
    } else if (is("Tr") && list.count == 2 && list.at(0).kind == PDFToken::kInteger) {
        // An integer, as the interpreter takes it: a real (a number too long for an integer is
        // read as one) sets no mode.
        levels.back().mode = list.at(0).value;
        levels.back().handed = false;
    } else if (is("TL") && list.count == 2 && list.at(0).isNumber()) {
        levels.back().leading = list.at(0).getDouble();
    } else if (inText && isTextShowing(op)) {
        shown = true;
        clipShown = clipShown || levels.back().mode >= 4;
    } else {
        takeColour(op, list);
    }
    return true;
}

void PageContentsRead::DrawingState::takeColour(const char* op, const PDFTokenList& list) {
    static const char* const kDevice[][3] = {
        {"g", "G", "DeviceGray"}, {"rg", "RG", "DeviceRGB"}, {"k", "K", "DeviceCMYK"}};
    static const char* const kSet[][2] = {{"cs", "CS"}, {"sc", "SC"}, {"scn", "SCN"}};
    int side = -1;
    std::string space;
    bool named = false; // cs and CS: the space alone
    for (const auto& d : kDevice)
        for (int i = 0; i < 2; ++i)
            if (!std::strcmp(op, d[i])) {
                side = i;
                space = d[2];
            }
    for (size_t k = 0; k < 3 && side < 0; ++k)
        for (int i = 0; i < 2; ++i)
            if (!std::strcmp(op, kSet[k][i])) {
                side = i;
                named = k == 0;
            }
    if (side < 0)
        return;
    std::string& colour = levels.back().colour[static_cast<size_t>(side)];
    if (space.empty() && !named)
        space = colour.substr(0, colour.find('|'));
    std::string values;
    for (int i = 0; i + 1 < list.count; ++i) {
        const PDFToken& t = list.at(i);
        if (t.isNumber()) {
            char number[32];
            std::snprintf(number, sizeof number, " %.6g", t.getDouble());
            values += number;
        } else if (named) {
            space = t.text;
        } else {
            // A pattern: taken for apart from any other colour.
            values += " " + t.text + (side == 0 ? " fill" : " stroke");
        }
    }
    colour = space + "|" + values;
}
