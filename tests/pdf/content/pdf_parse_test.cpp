#include "pdf/content/pdf_parse.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/page_contents_read.h"
#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_pattern.h"
#include "support/hostile_pages.h"

using contenttest::ContentPage;
using contenttest::RecordingParse;

namespace {

struct ParseResult {
    bool ok;
    int code;
    std::string text;
};

// A page the page's walk refuses before the interpreter reads it (what a cell, soft mask or
// glyph draws) is refused at setPage with the walk's text.
ParseResult run(ContentPage& page, RecordingParse& parse) {
    if (!parse.setPage(page.page()))
        return {false, parse.errorCode(), parse.errorText()};
    const bool ok = parse.parseContents(page.contents());
    return {ok, parse.errorCode(), parse.errorText()};
}

struct Case {
    const char* name;
    const char* content;
    bool ok;
    int code;
    const char* text; // expected error text, or null
};

const Case kCases[] = {
    // Operands that do not fit: the last of too many read, missing numbers as 0, an operator
    // missing an operand of another kind passed over.
    {"k with three operands", "1 0 0 k 0 0 5 5 re f", true, 0, nullptr},
    {"rg with four operands", "0 0 1 0 rg 0 0 5 5 re f", true, 0, nullptr},
    {"re with five operands", "9 0 0 5 5 re f 1 0 0 1 0 0 9 cm", true, 0, nullptr},
    {"Tf with three operands", "BT 7 /F1 9 Tf (a) Tj ET", true, 0, nullptr},
    {"operators of no operands with some", "7 q 0 0 5 5 re (x) f 1 2 Q", true, 0, nullptr},
    {"re with three operands", "0 0 5 re b", true, 0, nullptr},
    {"Do without its name", "Do gs 0 g", true, 0, nullptr},
    {"too many, the last of the wrong kind", "0 0 1 /X rg", false, 10,
     "0 1 /X rg (operand count or type)"},
    {"unknown operator", "1 2 foo", false, 10, "1 2 foo (unknown operator)"},
    {"unknown operator in BX/EX", "BX 1 2 foo EX 0 g", true, 0, nullptr},
    {"q in a text object", "BT q ET", true, 0, nullptr},
    {"BT in a text object", "BT BT ET", false, 10, "BT (not allowed here)"},
    {"q in a text object in BX/EX", "BX BT q ET EX", true, 0, nullptr},
    {"cm in a text object", "BT 1 0 0 1 5 5 cm ET", true, 0, nullptr},
    {"true is an operand", "true 1 d0", false, 10, "true 1 d0 (operand count or type)"},
    {"l without a path, passed over as renderers pass it", "10 10 l", true, 0, nullptr},
    {"l without a path in a text object", "BT 10 10 l ET", false, 10, "10 10 l (not allowed here)"},
    {"f without a path", "f S n h", true, 0, nullptr},
    {"Q without q", "Q Q 0 g", true, 0, nullptr},
    {"ri Disabled", "/Disabled ri", true, 0, nullptr},
    {"missing colour space", "/CS9 cs", false, 5, "ColorSpace Resource /CS9 missing"},
    {"missing ExtGState", "/GS9 gs", false, 6, "GraphicState Resource /GS9 missing"},
    {"missing shading", "/Sh9 sh", false, 4, "Shading Resource /Sh9 missing"},
    {"missing XObject", "/Im9 Do", false, 2, "XObject Resource /Im9 missing"},
    {"Do of a number", "5 Do", false, 2, "XObject Resource  missing"},
    {"text without a font", "BT (abc) Tj ET", false, 3, "No font defined for text command"},
    {"dash", "[3 2] 1 d [] 0 d", true, 0, nullptr},
    // Its last two operands hold no array: passed over, as a d missing its array.
    {"dash without brackets", "3 2 1 d", true, 0, nullptr},
    {"font size without the font's name among four numbers", "1 0 0 9 Tf", true, 0, nullptr},
    {"dash after a stray number", "7 [3 2] 1 d", true, 0, nullptr},
    {"too many dash values", "[1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1] 0 d", false, 10, nullptr},
    {"too many colour components of a pattern",
     "/Pattern cs 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 /P1 scn", false,
     10, nullptr},
    {"more values than the space has", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 sc",
     true, 0, nullptr},
    {"fewer values than the space has", "/DeviceRGB cs 0 1 sc", true, 0, nullptr},
    {"numbers beyond 16.16", "40000 -50000 m 1e3 0 l S", true, 0, nullptr},
    {"marked content", "/Tag BMC /Tag <</MCID 0>> BDC EMC EMC /P MP /P /Name DP", true, 0, nullptr},
    {"PS", "(a) (b) PS", true, 0, nullptr},
    // MuPDF, poppler and Ghostscript pass the glyph operators and PS over in a text object as
    // outside a glyph's procedure.
    {"d0 in a text object", "BT /F1 9 Tf (a) Tj 0 0 d0 (b) Tj ET", true, 0, nullptr},
    {"d1 in a text object", "BT /F1 9 Tf 0 0 0 0 5 5 d1 (b) Tj ET", true, 0, nullptr},
    {"PS in a text object", "BT /F1 9 Tf (a) Tj (x) PS (b) Tj ET", true, 0, nullptr},
    {"d0 and d1 after other operators of a page", "0 g 0 0 5 5 re f 0 0 d0 0 0 0 0 5 5 d1", true, 0,
     nullptr},
    {"d0 ending a path begun in a text object", "BT 0 0 m 5 5 l 0 0 d0 ET 1 1 m 2 2 l S", false, 10,
     "S (not allowed here)"},
    {"PS of a number", "1 PS", false, 10, "1 PS (operand count or type)"},
    // Operands of another kind than the operator takes, which readers draw apart (poppler
    // passes over a real render mode or cap that MuPDF and Ghostscript read as an integer).
    {"a real render mode", "BT 1.5 Tr ET", false, 10, "1.5 Tr (operand count or type)"},
    {"a real line cap", "1.5 J", false, 10, "1.5 J (operand count or type)"},
    {"a real line join", "0.5 j", false, 10, "0.5 j (operand count or type)"},
    {"a name as a coordinate", "/x 10 m", false, 10, "/x 10 m (operand count or type)"},
    {"a string as a width", "(1) w", false, 10, "(1) w (operand count or type)"},
    {"a number as a graphics state", "1 gs", false, 10, "1 gs (operand count or type)"},
    {"a number as a colour space", "1 cs", false, 10, "1 cs (operand count or type)"},
    {"a number as a shading", "1 sh", false, 10, "1 sh (operand count or type)"},
    {"a string as a font", "BT (F1) 9 Tf ET", false, 10, "(F1) 9 Tf (operand count or type)"},
    {"a name as a font size", "BT /F1 /x Tf ET", false, 10, "/F1 /x Tf (operand count or type)"},
    {"a number shown", "BT /F1 9 Tf 1 Tj ET", false, 10, "1 Tj (operand count or type)"},
    {"a name shown on the next line", "BT /F1 9 Tf /a ' ET", false, 10,
     "/a ' (operand count or type)"},
    {"a name among the strings of TJ", "BT /F1 9 Tf [(a) /x] TJ ET", false, 10,
     "[ (a) /x ] TJ (operand count or type)"},
    {"a string as the spacing of \"", "BT /F1 9 Tf (1) 2 (a) \" ET", false, 10,
     "(1) 2 (a) \" (operand count or type)"},
    {"TJ outside a text object", "[(a)] TJ", false, 10, "[ (a) ] TJ (not allowed here)"},
    {"ET without a text object", "ET 0 g BT ET ET", true, 0, nullptr},
    {"ET ending no text object inside a path", "0 0 m ET 5 5 l S", true, 0, nullptr},
    {"path painted in a text object", "BT 0 0 m 5 5 l S 0 0 5 5 re W f ET", true, 0, nullptr},
    {"clip in a text object after its text", "BT /F1 9 Tf (a) Tj 0 0 5 5 re W f ET", false, 10,
     "W (not allowed here)"},
    {"path left unpainted in a text object", "BT 0 0 m 5 5 l 1 0 0 1 5 5 Tm ET", true, 0, nullptr},
    {"path ended by n in a text object", "BT 0 0 5 5 re n ET 0 0 m 5 5 l S", true, 0, nullptr},
    {"unpainted path ended by n later", "BT 0 0 m 5 5 l ET 1 1 m n 0 0 m 5 5 l S", true, 0,
     nullptr},
    {"unpainted path painted later", "BT 0 0 m 5 5 l ET 1 1 m 2 2 l S", false, 10,
     "S (not allowed here)"},
    {"unpainted path painted by f alone", "BT 0 0 m 5 5 l ET f", false, 10, "f (not allowed here)"},
    {"unpainted clip ended later", "BT 0 0 5 5 re W ET 1 1 m n", false, 10, "n (not allowed here)"},
    {"l in a text object", "BT 10 10 l ET", false, 10, "10 10 l (not allowed here)"},
    {"saves in a text object", "BT /F1 9 Tf q 1 0 0 rg Q (a) Tj q q Q 0 -9 Td (b) Tj Q ET", true, 0,
     nullptr},
    {"save in a text object restored after it", "BT q ET Q 0 g", true, 0, nullptr},
    {"Q of a save before the text object", "q BT Q ET", false, 10, "Q (not allowed here)"},
    {"Q of a save in an earlier text object", "BT q ET BT Q ET", false, 10, "Q (not allowed here)"},
    {"text placed after Q from a changed matrix", "BT /F1 9 Tf q 1 0 0 1 5 5 Tm Q (a) Tj ET", false,
     10, "(a) Tj (not allowed here)"},
    {"text advanced inside a save, shown after it", "BT /F1 9 Tf q (a) Tj Q [(b)] TJ ET", false, 10,
     "[ (b) ] TJ (not allowed here)"},
    {"line moved inside a save, moved after it", "BT q 5 5 Td Q 1 1 Td ET", false, 10,
     "1 1 Td (not allowed here)"},
    {"line moved inside a save, next line after it", "BT /F1 9 Tf q 5 5 Td Q (a) ' ET", false, 10,
     "(a) ' (not allowed here)"},
    {"text advanced inside a save, line moved after it",
     "BT /F1 9 Tf q (a) Tj Q 0 -9 Td (b) Tj T* (c) Tj ET", true, 0, nullptr},
    {"matrix set after Q", "BT /F1 9 Tf q 1 0 0 1 5 5 Tm (a) Tj Q 1 0 0 1 9 5 Tm (b) Tj ET", true,
     0, nullptr},
    {"changed matrix not used before ET", "BT q 5 5 Td Q ET BT /F1 9 Tf (a) Tj ET", true, 0,
     nullptr},
    {"q after clipping text", "BT /F1 9 Tf 7 Tr (a) Tj q Q ET", false, 10, "q (not allowed here)"},
    {"Q after clipping text", "BT /F1 9 Tf q 7 Tr (a) Tj Q ET", false, 10, "Q (not allowed here)"},
    {"lone points left in text objects, paths painted later",
     "BT /F1 9 Tf q 0 0 m 5 0 m 0 Tr Q q 9 0 m (a) Tj Q ET 1 1 m 2 2 l S 1 1 5 5 re f", true, 0,
     nullptr},
    {"lone point closed later", "BT 0 0 m 1 0 0 1 5 5 Tm ET h 1 1 m 2 2 l S", false, 10,
     "S (not allowed here)"},
};

} // namespace

TEST(PDFParse, OperatorTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        RecordingParse parse;
        const ParseResult r = run(page, parse);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.code, c.code) << r.text;
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        // What the interpreter takes in one state of the path and the text object and refuses
        // in another, the page's walk (which every run makes before it starts) judges alike.
        // So does it an operand of another kind than the operator takes.
        if (c.ok || (c.text && (std::strstr(c.text, "(not allowed here)") ||
                                std::strstr(c.text, "(operand count or type)")))) {
            PageContentsRead walk;
            EXPECT_EQ(walk.readPage(page.pageObj()), c.ok) << walk.reason();
            EXPECT_EQ(walk.reason(), c.ok ? "" : c.text);
        }
    }
}

// Text placed or shown outside a text object, and a text object begun inside one, which readers
// draw apart: the interpreter and the page's walk (which every run makes before it starts)
// refuse them with one text; what both pass, both pass.
TEST(PDFParse, TextOutsideATextObjectIsRefusedAlikeByThePagesWalk) {
    struct TextCase {
        const char* name;
        std::string content;
        std::string says; // empty: read whole
    };
    const TextCase cases[] = {
        {"Td after a text object", "BT ET 1 1 Td", "1 1 Td (not allowed here)"},
        {"TD", "2 2 TD", "2 2 TD (not allowed here)"},
        {"Tm", "1 0 0 1 5 5 Tm", "1 0 0 1 5 5 Tm (not allowed here)"},
        {"T*", "T*", "T* (not allowed here)"},
        {"Tj", "/F1 9 Tf (a) Tj", "(a) Tj (not allowed here)"},
        {"TJ", "/F1 9 Tf [(a) 5 (b)] TJ", "[ (a) 5 (b) ] TJ (not allowed here)"},
        {"'", "(a) '", "(a) ' (not allowed here)"},
        {"\"", "1 2 (a) \"", "1 2 (a) \" (not allowed here)"},
        {"with a path open", "0 0 m (a) Tj", "(a) Tj (not allowed here)"},
        {"too many operands, the last read", "1 2 3 Td", "2 3 Td (not allowed here)"},
        {"a string too long to cite", "1 2 (" + std::string(300, 'x') + ") \"",
         "1 2 ... \" (not allowed here)"},
        {"BT inside a text object", "BT BT ET ET", "BT (not allowed here)"},
        {"in a text object after a save", "BT /F1 9 Tf q (a) Tj Q ET BT ET", ""},
        {"ET ending none", "ET ET 0 g BT ET ET", ""},
        {"one short a number, taken as 0", "5 Td", "5 0 Td (not allowed here)"},
        {"one short its string, passed over", "Tj", ""},
        {"inside BX/EX", "BX (a) Tj EX", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        RecordingParse parse;
        const ParseResult r = run(page, parse);
        EXPECT_EQ(r.ok, c.says.empty());
        EXPECT_EQ(r.text, c.says);
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.says.empty());
        EXPECT_EQ(walk.reason(), c.says);
    }
}

// Operators the interpreter takes in some states of the path and the text object only: where
// MuPDF, poppler and Ghostscript draw them alike (a form or image inside a text object, painting
// or closing with no path, a segment with no current point outside a text object) both read
// them; where the readers draw them apart (a segment or clip with no path inside a text object,
// what is drawn inside one after text that clips or with a path open since before it, the short
// device names as a colour space) the interpreter and the page's walk refuse them with one text.
TEST(PDFParse, OperatorsOutOfTheirStateAreJudgedAlikeByThePagesWalk) {
    using fptest::type3Text;
    const std::string kMaskGlyph = ", its glyph /a painting an image mask in no colour of its own";
    struct StateCase {
        const char* name;
        std::string content;
        std::string says; // empty: read whole
    };
    const std::string image = "BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI";
    const StateCase cases[] = {
        {"a form inside a text object before its text", "BT /F1 9 Tf 5 5 Td /Fm Do (b) Tj ET", ""},
        {"a form with its own text inside one", "BT /F1 9 Tf 5 5 Td /Ft Do (b) Tj ET BT ET", ""},
        {"an image inside a text object", "BT /F1 9 Tf (a) Tj /Im Do (b) Tj ET", ""},
        {"an inline image inside a text object", "BT /F1 9 Tf (a) Tj " + image + " (b) Tj ET", ""},
        {"painting with no path inside a text object", "BT /F1 9 Tf f S b* n (a) Tj ET", ""},
        {"closing with no path", "h BT h ET h", ""},
        {"segments with no current point",
         "10 10 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y 0 0 5 5 re f 9 9 l S", ""},
        {"a path open over a text object", "0 0 m BT ET 5 5 l f", ""},
        {"inside BX/EX", "BX BT 10 10 l W n ET EX", ""},
        {"a colour space named G by a resource", "/G cs 1 sc", ""},
        {"a segment with no path inside a text object", "BT 10 10 l ET",
         "10 10 l (not allowed here)"},
        {"a curve with no path inside a text object", "BT 1 2 3 4 5 6 c ET",
         "1 2 3 4 5 6 c (not allowed here)"},
        {"a clip with no path inside a text object", "BT W n ET", "W (not allowed here)"},
        {"a clip inside a text object before its text", "BT 0 0 5 5 re W* n /F1 9 Tf (a) Tj ET",
         ""},
        {"a clip of a path open since before one", "0 0 5 5 re BT W n ET", ""},
        {"a clip inside a text object after its text", "BT /F1 9 Tf (a) Tj 0 0 5 5 re W* n ET",
         "W* (not allowed here)"},
        {"a clip of a path open since before one, after its text",
         "0 0 5 5 re BT /F1 9 Tf (a) Tj W n ET", "W (not allowed here)"},
        {"a form after text shown in a text object", "BT /F1 9 Tf 5 5 Td (a) Tj /Fm Do ET",
         "/Fm Do (not allowed here)"},
        {"a form after text that clips", "BT /F1 9 Tf 7 Tr (a) Tj /Fm Do ET",
         "/Fm Do (not allowed here)"},
        {"an inline image with a path open since before", "0 0 m BT " + image + " ET",
         "BI (not allowed here)"},
        {"a save after text that clips", "BT /F1 9 Tf 5 Tr (a) Tj q Q ET", "q (not allowed here)"},
        {"a restore of a save from before the text object", "q BT Q ET Q", "Q (not allowed here)"},
        {"a path painted after text that clips", "BT /F1 9 Tf 7 Tr (a) Tj 0 0 5 5 re f ET",
         "f (not allowed here)"},
        {"a segment after a lone point left in a text object",
         "BT 5 5 m /F1 9 Tf (a) Tj ET 10 10 l f", "10 10 l (not allowed here)"},
        {"a path painted after one left in a text object",
         "BT 0 0 5 5 re /F1 9 Tf (a) Tj ET 0 0 9 9 re f", "f (not allowed here)"},
        {"an empty string shown inside a save", "BT /F1 9 Tf q () Tj [] TJ Q (b) Tj ET", ""},
        {"a next line of no leading inside a save", "BT /F1 9 Tf q T* Q 0 -9 Td (b) Tj ET", ""},
        {"a zero move inside a save after shown text", "BT /F1 9 Tf (a) Tj q 0 0 Td Q (b) Tj ET",
         "(b) Tj (not allowed here)"},
        {"a next line of a leading inside a save", "BT /F1 9 Tf 9 TL q T* Q 0 -9 Td ET",
         "0 -9 Td (not allowed here)"},
        {"a leading set by TD inside a save", "BT /F1 9 Tf q 0 -9 TD Q (a) ' ET",
         "(a) ' (not allowed here)"},
        {"the short gray name as a fill space", "/G cs 0.5 sc", "ColorSpace Resource /G missing"},
        {"the short RGB name as a stroke space", "/RGB CS", "ColorSpace Resource /RGB missing"},
        {"the short CMYK name", "/CMYK cs", "ColorSpace Resource /CMYK missing"},
        // A form begins with the text render mode and leading it is drawn with, and with a
        // path left unpainted in a text object, which renderers paint in it or after it.
        {"a form under clipping text, an image in its own text object", "7 Tr /Fc Do",
         "BI (not allowed here)"},
        {"the same form under filling text", "0 Tr /Fc Do 1 Tr /Fc Do", ""},
        {"the same form drawn again under clipping text", "/Fc Do 4 Tr /Fc Do",
         "BI (not allowed here)"},
        {"a form moving a line by a leading it inherits inside a save", "9 TL /Fl Do",
         "(a) ' (not allowed here)"},
        {"the same form with no leading", "0 TL /Fl Do", ""},
        {"a form painting a path left in a text object", "BT 0 0 m 5 5 l /F1 9 Tf (a) Tj ET /Fm Do",
         "f (not allowed here)"},
        {"a form ending such a path, a path painted after it",
         "BT 0 0 m 5 5 l /F1 9 Tf (a) Tj ET /Fn Do 0 0 9 9 re f", "f (not allowed here)"},
        {"a form leaving such a path, a path painted after it", "/Fs Do 0 0 9 9 re f",
         "f (not allowed here)"},
        {"a form leaving such a path, ended after it", "/Fs Do 0 0 9 9 re n /Fs Do /Fn Do", ""},
        // A soft mask is drawn with the mode and leading of its gs and of what it masks, a
        // pattern's cell with those of where it paints (by MuPDF; by the others with none), a
        // Type 3 glyph with those of its text (by poppler and Ghostscript; by MuPDF with none);
        // a form paints with the pattern and soft mask it is drawn with. Where the readers draw
        // such text apart, the interpreter refuses what the walk refuses.
        {"a soft mask under clipping text, an image in its group's text object",
         "7 Tr /Gc gs 0 0 5 5 re f", "BI (not allowed here)"},
        {"a soft mask set before clipping text", "/Gc gs 7 Tr 0 0 5 5 re f",
         "(c) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"a soft mask set and painted under the invisible mode", "3 Tr /Gc gs 0 0 5 5 re f", ""},
        {"a soft mask set under the invisible mode, painted in mode 0",
         "3 Tr /Gc gs 0 Tr 0 0 5 5 re f",
         "(c) Tj (in render mode 0 where it is drawn, which readers take apart)"},
        {"a soft mask moving a line by the leading of its gs inside a save",
         "9 TL /Gl gs 0 0 5 5 re f", "(a) ' (not allowed here)"},
        {"a soft mask under filling text", "/Gc gs 0 0 5 5 re f", ""},
        {"a glyph moving a line by its text's leading inside a save",
         "BT /Tl 9 Tf 9 TL 5 5 Td (a) Tj ET", "(a) ' (not allowed here)"},
        {"text of a glyph in the stroking mode of its text", "BT /Ts 9 Tf 1 Tr 5 5 Td (a) Tj ET",
         "(c) Tj (in render mode 1 where it is drawn, which readers take apart)"},
        {"text of a glyph in a mode of its own", "BT /To 9 Tf 1 Tr 5 5 Td (a) Tj ET", ""},
        {"text of a cell under the invisible mode", "3 Tr /Pattern cs /Pt scn 0 0 5 5 re f",
         "(c) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"text of a cell painted in mode 0", "3 Tr 0 Tr /Pattern cs /Pt scn 0 0 5 5 re f", ""},
        {"a form painting with the pattern it is drawn with, in a mode of its own",
         "/Pattern cs /Pt scn /Fp Do",
         "(c) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"a form painting under the soft mask it is drawn with, in a clipping mode",
         "/Gc gs /Fk Do", "(c) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"a form painting under the soft mask it is drawn with, in mode 0", "/Gc gs /Fz Do", ""},
        // Type 3 text in a mode other than 0, drawn apart: MuPDF clips by its glyphs in modes
        // 4 to 7, where poppler does not and Ghostscript paints them; in modes 1 and 2 it paints
        // a glyph taking the current colour in the stroke colour, the others in the fill colour
        // (alike where the two are the same); in mode 1 it paints a glyph of its own colours in
        // the stroke colour too, in mode 3 a d0 glyph of none, which the others leave unpainted.
        {"Type 3 text stroked, its colours apart", "1 0 0 rg 0 0 1 RG BT /T1 9 Tf 1 Tr (a) Tj ET",
         "(a) Tj " + type3Text(1, ", its glyph /a taking fill and stroke colours set apart")},
        {"Type 3 text filled and stroked, its colours apart",
         "0 g 1 G BT /T1 9 Tf 2 Tr (a) ' ET",
         "(a) ' " + type3Text(2, ", its glyph /a taking fill and stroke colours set apart")},
        {"Type 3 text stroked in one colour", "1 0 0 rg 1 0 0 RG BT /T1 9 Tf 1 Tr (a) Tj ET", ""},
        {"Type 3 text filled and stroked in one colour", "0.5 g 0.5 G BT /T1 9 Tf 2 Tr [(a)] TJ ET",
         ""},
        {"Type 3 text stroked, its colours apart only inside a save",
         "q 1 G Q BT /T1 9 Tf 1 Tr (a) Tj ET", ""},
        {"Type 3 text stroked by a pattern", "/Pattern CS /Pt SCN 0 g BT /T1 9 Tf 1 Tr (a) Tj ET",
         "(a) Tj " + type3Text(1, ", its glyph /a taking fill and stroke colours set apart")},
        {"Type 3 text in a form drawn with its colours apart", "1 0 0 rg 0 0 1 RG /Fq Do",
         "(a) Tj " + type3Text(2, ", its glyph /a taking fill and stroke colours set apart")},
        {"Type 3 text in a form drawn in one colour", "1 0 0 rg 1 0 0 RG /Fq Do", ""},
        {"Type 3 text stroked, its glyph of its own colours", "BT /T0 9 Tf 1 Tr (a) Tj ET",
         "(a) Tj " + type3Text(1, ", its glyph /a of colours of its own")},
        {"Type 3 text filled and stroked, its glyph of its own colours",
         "1 0 0 rg 0 0 1 RG BT /T0 9 Tf 2 Tr (a) Tj ET", ""},
        {"Type 3 text stroked, a d0 glyph of no colour, its colours apart",
         "1 0 0 rg 0 0 1 RG BT /Tn 9 Tf 1 Tr (a) Tj ET", ""},
        {"Type 3 text invisible, a d0 glyph of no colour", "BT /Tn 9 Tf 3 Tr (a) Tj ET",
         "(a) Tj " + type3Text(3, ", its glyph /a of no colour of its own")},
        {"Type 3 text invisible, a d0 glyph of its own colours", "BT /T0 9 Tf 3 Tr (a) Tj ET", ""},
        {"Type 3 text invisible, a d1 glyph", "BT /T1 9 Tf 3 Tr (a) Tj ET", ""},
        {"Type 3 text filling and clipping", "BT /T1 9 Tf 4 Tr (a) Tj ET", "(a) Tj " + type3Text(4, "")},
        {"Type 3 text clipping", "BT /T0 9 Tf 7 Tr (a) Tj ET", "(a) Tj " + type3Text(7, "")},
        {"Type 3 text set to clip, shown in mode 0", "BT /T1 9 Tf 7 Tr 0 Tr (a) Tj ET", ""},
        // MuPDF paints the image mask of a d0 glyph that sets no colour before it black, the
        // others in the fill colour; a glyph of its own colour, or a d1 glyph, all alike.
        {"Type 3 text of a d0 glyph painting an image mask, in red",
         "1 0 0 rg BT /Tm 9 Tf (a) Tj ET", "(a) Tj " + type3Text(0, kMaskGlyph)},
        {"the same filled and stroked", "1 0 0 rg 1 0 0 RG BT /Tm 9 Tf 2 Tr (a) Tj ET",
         "(a) Tj " + type3Text(2, kMaskGlyph)},
        {"the same in CMYK black", "0 0 0 1 k BT /Tm 9 Tf (a) Tj ET", ""},
        {"the same in CMYK cyan", "1 0 0 0 k BT /Tm 9 Tf (a) Tj ET",
         "(a) Tj " + type3Text(0, kMaskGlyph)},
        {"the same of an inline image mask", "0 0 1 rg BT /Ti 9 Tf (a) Tj ET",
         "(a) Tj " + type3Text(0, kMaskGlyph)},
        {"the same in the initial colour", "BT /Tm 9 Tf (a) Tj ET", ""},
        {"the same in grey black", "0.5 g 0 g BT /Ti 9 Tf (a) Tj ET", ""},
        {"the same in RGB black", "0 0 0 rg BT /Tm 9 Tf (a) Tj ET", ""},
        {"the same invisible", "1 0 0 rg BT /Tm 9 Tf 3 Tr (a) Tj ET", ""},
        {"a d0 glyph setting its colour before its image mask", "1 0 0 rg BT /Tk 9 Tf (a) Tj ET",
         ""},
        {"a d1 glyph painting an image mask", "1 0 0 rg BT /Td 9 Tf (a) Tj ET", ""},
        {"a form of such text drawn in black", "0 g /Fy Do", ""},
        {"the same form drawn in black, then in red", "0 g /Fy Do 1 0 0 rg /Fy Do",
         "(a) Tj " + type3Text(0, kMaskGlyph)},
        // In a soft mask's group such text is painted in the colour the group takes from
        // where it is drawn (by MuPDF: of where it masks; by the others: of its gs).
        {"such text in a soft mask's group, its colour red alike", "1 0 0 rg /Gt gs 0 0 5 5 re f",
         "(a) Tj " + type3Text(0, kMaskGlyph)},
        {"such text in a soft mask's group, its colour black alike", "0 g /Gt gs 0 0 5 5 re f", ""},
        // A page's streams go on from each other: the colours, the font, the pattern and the
        // soft mask one sets the next paints with.
        {"Type 3 text whose font and colours the stream before set",
         "1 0 0 rg 0 0 1 RG /T1 9 Tf%%\nBT 1 Tr (a) Tj ET",
         "(a) Tj " + type3Text(1, ", its glyph /a taking fill and stroke colours set apart")},
        {"Type 3 text of an image mask glyph, its colour set in the stream before",
         "1 0 0 rg%%\nBT /Tm 9 Tf (a) Tj ET", "(a) Tj " + type3Text(0, kMaskGlyph)},
        {"the same, black set again inside a save the stream before closed",
         "q 1 0 0 rg%%\nQ BT /Tm 9 Tf (a) Tj ET", ""},
        {"a pattern set in the stream before, painted under the invisible mode",
         "/Pattern cs /Pt scn%%\n3 Tr 0 0 5 5 re f",
         "(c) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"a soft mask set in the stream before, painted in another colour",
         "0 g /Gf gs%%\n1 0 0 rg 0 0 5 5 re f",
         "f (with the fill colour of where its soft mask is drawn, which readers take apart)"},
        {"a colour set in the stream before a soft mask's gs, painted in it",
         "1 0 0 rg%%\n/Gf gs 0 0 5 5 re f", ""},
        // A form drawn outside a soft mask is read once for the colours it is drawn with: what
        // it sets under a mask of its own is judged alike wherever it is drawn.
        {"a form setting a soft mask and a colour, drawn in two colours",
         "0 g /Fg Do 1 0 0 rg /Fg Do",
         "f (with the fill colour of where its soft mask is drawn, which readers take apart)"},
        {"a form painting under a soft mask of its own in the colour of its gs",
         "0 g /Fh Do 1 0 0 rg /Fh Do", ""},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        // "%%" ends one of the page's streams, the next begins on the next line.
        std::vector<std::string> streams;
        for (size_t at = 0, next = 0; at != std::string::npos; at = next) {
            next = c.content.find("%%\n", at);
            streams.push_back(c.content.substr(at, next - at));
            if (next != std::string::npos)
                next += 3;
        }
        page.setContents(streams);
        page.addHelvetica("F1");
        page.addForm("Fm", "0 g 0 0 5 5 re f");
        page.addForm("Ft", "BT /F1 9 Tf 1 1 Td (c) Tj ET 0 0 5 5 re f");
        page.addGrayImage("Im", 1, 1, "\x80");
        page.addForm("Fc", "BT /F1 9 Tf 5 5 Td (c) Tj " + image + " ET");
        page.addForm("Fl", "BT /F1 9 Tf 5 50 Td q T* Q (a) ' ET");
        page.addForm("Fn", "0 0 9 9 re n");
        page.addForm("Fs", "BT 0 0 m 5 5 l /F1 9 Tf (a) Tj ET");
        page.addForm("Fp", "3 Tr 0 0 5 5 re f");
        page.addForm("Fk", "7 Tr 0 0 5 5 re f");
        page.addForm("Fz", "0 Tr 0 0 5 5 re f");
        page.addSoftMask("Gc", "1 g BT /F1 9 Tf 5 5 Td (c) Tj " + image + " ET");
        page.addSoftMask("Gl", "1 g BT /F1 9 Tf 5 50 Td q T* Q (a) ' ET");
        page.addType3("Tl", "1000 0 d0 BT /F1 9 Tf 5 50 Td q T* Q (a) ' ET");
        page.addType3("Ts", "1000 0 0 0 1000 1000 d1 BT /F1 9 Tf (c) Tj ET");
        page.addType3("To", "1000 0 0 0 1000 1000 d1 BT 0 Tr /F1 9 Tf (c) Tj ET");
        page.addTilingPattern("Pt", "0 g BT /F1 9 Tf 5 5 Td (c) Tj ET");
        page.addType3("T1", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
        page.addType3("T0", "1000 0 d0 0 1 0 rg 0 0 1000 1000 re f");
        page.addType3("Tn", "1000 0 d0 0 0 1000 1000 re f");
        page.addForm("Fq", "BT /T1 9 Tf 2 Tr 5 5 Td (a) Tj ET");
        page.addImageMask("M");
        page.addType3("Tm", "1000 0 d0 q 1000 0 0 1000 0 0 cm /M Do Q");
        page.addType3("Ti", "1000 0 d0 1000 0 0 1000 0 0 cm BI /W 1 /H 1 /IM true ID " +
                                std::string(1, '\0') + " EI");
        page.addType3("Tk", "1000 0 d0 0 1 0 rg 1000 0 0 1000 0 0 cm /M Do");
        page.addType3("Td", "1000 0 0 0 1000 1000 d1 1000 0 0 1000 0 0 cm /M Do");
        page.addForm("Fy", "BT /Tm 9 Tf 5 5 Td (a) Tj ET");
        page.addSoftMask("Gf", "0 0 5 5 re f");
        page.addSoftMask("Gt", "BT /Tm 9 Tf 5 5 Td (a) Tj ET");
        page.addForm("Fg", "/Gf gs 0 g 0 0 5 5 re f");
        page.addForm("Fh", "/Gf gs 0 0 5 5 re f");
        if (std::string(c.name).find("by a resource") != std::string::npos)
            CosDictPut(page.category("ColorSpace"), ASAtomFromString("G"),
                       CosNewName(page.cos(), false, ASAtomFromString("DeviceGray")));
        RecordingParse parse;
        const ParseResult r = run(page, parse);
        EXPECT_EQ(r.ok, c.says.empty());
        EXPECT_EQ(r.text, c.says);
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.says.empty());
        EXPECT_EQ(walk.reason(), c.says);
    }
}

// A path painted inside a text object reaches endPath outside it, and the text object goes on
// at the text position it had; an unpainted one reaches nothing.
TEST(PDFParse, PathsInsideTextObjectsArePaintedBetweenItsParts) {
    struct SplitParse : RecordingParse {
        bool beginText() override {
            events.push_back("BT");
            return RecordingParse::beginText();
        }
        bool endText() override {
            events.push_back("ET");
            return RecordingParse::endText();
        }
    };
    ContentPage page("BT 1 0 0 1 30 40 Tm 0 0 m 5 5 l 10 10 20 20 re f 0 -10 Td "
                     "1 1 m 2 2 l 0 -10 Td ET");
    SplitParse parse;
    ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
    const std::vector<std::string> expected = {"BT", "ET", "path 4 k0 k1 k6 0 0 5 5 10 10 20 20",
                                               "BT", "ET"};
    EXPECT_EQ(parse.events, expected);
    EXPECT_EQ(parse.state().text.lineMatrix[4], 30);
    EXPECT_EQ(parse.state().text.lineMatrix[5], 20);
    EXPECT_EQ(parse.mode(), PDFParse::kPageMode);
}

// A q or Q inside a text object saves or restores the graphics state between two parts of it,
// the text object going on at the position it had (the text matrices are no part of the saved
// state); the text parameters come back with Q.
TEST(PDFParse, SavesInsideTextObjectsSplitItKeepingThePosition) {
    struct SplitParse : RecordingParse {
        bool beginText() override {
            events.push_back("BT");
            return RecordingParse::beginText();
        }
        bool endText() override {
            events.push_back("ET");
            return RecordingParse::endText();
        }
        bool saveState() override {
            events.push_back("q");
            return RecordingParse::saveState();
        }
        bool restoreState() override {
            events.push_back("Q");
            return RecordingParse::restoreState();
        }
    };
    ContentPage page("BT /F1 12 Tf 1 0 0 1 30 40 Tm q 0 0 m 1 0 0 rg /F1 7 Tf "
                     "1 0 0 1 50 60 Tm 0 -10 Td Q ");
    page.addHelvetica("F1");
    SplitParse parse;
    ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
    const std::vector<std::string> expected = {"BT", "ET", "q", "BT", "ET", "Q", "BT"};
    EXPECT_EQ(parse.events, expected);
    EXPECT_EQ(parse.mode(), PDFParse::kTextMode);
    const PDFTextState& t = parse.state().text;
    EXPECT_EQ(t.textMatrix[4], 50);
    EXPECT_EQ(t.textMatrix[5], 50);
    EXPECT_EQ(t.lineMatrix[5], 50);
    EXPECT_EQ(t.fontSize, 12);
    EXPECT_EQ(parse.state().color.fill[0], 0);
    EXPECT_EQ(parse.stateStack().depth, 0);
}

TEST(PDFParse, PathsReachEndPathWithTheirSegmentsAndPendingClip) {
    ContentPage page("10 20 m 30 40 l 1 2 3 4 5 6 c 7 8 9 10 v 1 1 2 2 y h S "
                     "0 0 100 50 re W n 1 1 m 2 2 l W* f* 40000 0 m 1 1 l b");
    RecordingParse parse;
    ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
    ASSERT_EQ(parse.events.size(), 4u);
    EXPECT_EQ(parse.events[0], "path 2 k0 k1 k2 k4 k3 k5 10 20 30 40 1 2 3 4 5 6 7 8 9 10 1 1 2 2");
    EXPECT_EQ(parse.events[1], "path 16 k6 0 0 100 50");
    EXPECT_EQ(parse.events[2], "path 40 k0 k1 1 1 2 2");
    EXPECT_EQ(parse.events[3], "path 6 k0 k1 k5 40000 0 1 1");
    RecordingParse skipping;
    skipping.skipPathSegments = skipping.skipRectangles = true;
    ASSERT_TRUE(run(page, skipping).ok);
    EXPECT_EQ(skipping.events[0], "path 2");
    EXPECT_EQ(skipping.events[1], "path 16");
}

TEST(PDFParse, ColourOperatorsSetSpacesAndClampValues) {
    ContentPage page("");
    CosDoc doc = page.cos();
    CosObj cs = page.category("ColorSpace");
    CosObj indexed = CosNewArray(doc, false, 4);
    CosArrayInsert(indexed, 0, costest::name(doc, "Indexed"));
    CosArrayInsert(indexed, 1, costest::name(doc, "DeviceRGB"));
    CosArrayInsert(indexed, 2, costest::integer(doc, 255));
    CosArrayInsert(indexed, 3, CosNewString(doc, false, std::string(768, '\0').data(), 768));
    CosDictPutKeyString(cs, "CS0", indexed);
    CosObj lab = CosNewArray(doc, false, 2);
    CosArrayInsert(lab, 0, costest::name(doc, "Lab"));
    CosObj labDict = CosNewDict(doc, false, 1);
    CosDictPutKeyString(labDict, "WhitePoint", page.numbers("0.9505 1 1.089"));
    CosArrayInsert(lab, 1, labDict);
    CosDictPutKeyString(cs, "CS1", lab);
    CosObj pattern = CosNewArray(doc, false, 2);
    CosArrayInsert(pattern, 0, costest::name(doc, "Pattern"));
    CosArrayInsert(pattern, 1, costest::name(doc, "DeviceRGB"));
    CosDictPutKeyString(cs, "CS2", pattern);
    struct ColourCase {
        const char* content;
        bool fill;
        ASInt32 kind;
        int components;
        ASFixed first;
        const char* pattern;
    };
    const ColourCase cases[] = {
        {"/CS0 cs 300 sc", true, PDFCSpace::kIndexed, 1, 255 << 16, nullptr},
        {"/CS0 cs 0.5 sc", true, PDFCSpace::kIndexed, 1, 0x8000, nullptr},
        {"/CS1 CS -200 0 0 SC", false, PDFCSpace::kLab, 3, -128 << 16, nullptr},
        {"1.5 0 0 rg", true, PDFCSpace::kDeviceRGB, 3, 1 << 16, nullptr},
        {"0.5 G", false, PDFCSpace::kDeviceGray, 1, 0x8000, nullptr},
        {"0 0.5 0 1 k", true, PDFCSpace::kDeviceCMYK, 4, 0, nullptr},
        {"/Pattern cs /P1 scn", true, PDFCSpace::kPattern, 0, 0, "P1"},
        {"/CS2 cs 0.2 0.3 0.4 /P1 scn", true, PDFCSpace::kPattern, 3, 0x3333, "P1"},
        {"/Pattern cs /P9 scn", true, PDFCSpace::kPattern, 0, 0, "P9"}, // not in the resources
    };
    CosObj p1 = CosNewDict(doc, true, 2);
    CosDictPutKeyString(p1, "PatternType", costest::integer(doc, 2));
    CosDictPutKeyString(p1, "Shading", CosNewDict(doc, false, 1));
    CosDictPutKeyString(page.category("Pattern"), "P1", p1);
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.content);
        CosObj attrs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(page.pageObj(), "Contents", costest::stream(doc, c.content, attrs));
        RecordingParse parse;
        ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
        const PDFColorState& col = parse.state().color;
        const PDFCSpace& space = c.fill ? col.fillSpace : col.strokeSpace;
        EXPECT_EQ(space.kind(), c.kind);
        EXPECT_EQ(space.components(), c.components);
        EXPECT_EQ((c.fill ? col.fill : col.stroke)[0], c.first);
        if (c.pattern) {
            EXPECT_STREQ(ASAtomGetString(col.fillPattern), c.pattern);
        }
        EXPECT_EQ(col.unsetMask & (c.fill ? 1 : 2), 0);
        // The colour's pattern object, only where the resources name it.
        const std::unique_ptr<PDFPattern> pattern = parse.getPattern(c.fill);
        const bool named = c.pattern && std::string(c.pattern) == "P1";
        ASSERT_EQ(pattern != nullptr, named);
        if (pattern) {
            EXPECT_EQ(pattern->getPatternType(), 2);
            EXPECT_TRUE(CosObjEqual(pattern->object(), p1));
        }
        EXPECT_EQ(parse.getPattern(!c.fill), nullptr);
    }
}

TEST(PDFParse, SaveStackMatrixAndLimits) {
    std::string nested;
    for (int i = 0; i < 21; ++i)
        nested += "q " + std::to_string(i) + " w ";
    nested += "1 0 0 1 10 20 cm 2 0 0 2 0 0 cm";
    ContentPage page(nested);
    RecordingParse parse;
    ASSERT_TRUE(run(page, parse).ok);
    EXPECT_EQ(parse.stateStack().depth, 21);
    EXPECT_GE(parse.stateStack().capacity(), 22);
    EXPECT_EQ(parse.stateStack().at(1).line.width, 1);
    EXPECT_EQ(parse.stateStack().at(21).line.width, 19);
    const double expected[6] = {2, 0, 0, 2, 10, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(parse.state().matrix[i], expected[i]);
    // A million saves stop at the depth limit with a code and text: the page's walk refuses
    // the page at setPage already, and the interpreter's own stack stops there too.
    std::string deep;
    deep.reserve(2000000);
    for (int i = 0; i < 1000000; ++i)
        deep += "q\n";
    ContentPage deepPage(deep);
    RecordingParse deepParse;
    EXPECT_FALSE(deepParse.setPage(deepPage.page()));
    EXPECT_EQ(deepParse.errorCode(), 10);
    EXPECT_STREQ(deepParse.errorText(), "q (limit reached)");
    deepPage.setContent("");
    ASSERT_TRUE(deepParse.setPage(deepPage.page()));
    deepPage.setContent(deep);
    const ParseResult r{deepParse.parseContents(deepPage.contents()), deepParse.errorCode(),
                        deepParse.errorText()};
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(r.text, "q (limit reached)");
}

TEST(PDFParse, FormsNestUpTo39LevelsAndTheirUsesAreLimited) {
    // Form k draws form k+1; 45 levels fail at the 40th. The page's walk refuses such a page
    // at setPage already: the page is set while its content is plain, to reach the
    // interpreter's own bound.
    ContentPage page("0 0 1 1 re f");
    CosObj xobjects = page.category("XObject");
    for (int k = 44; k >= 0; --k) {
        const std::string content = k == 44 ? "0 0 1 1 re f" : "/F" + std::to_string(k + 1) + " Do";
        CosObj res = CosNewDict(page.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xobjects);
        page.addForm(("F" + std::to_string(k)).c_str(), content, res);
    }
    RecordingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    page.setContent("/F0 Do");
    ParseResult r{parse.parseContents(page.contents()), parse.errorCode(), parse.errorText()};
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.text, "Number of nested Form XObjects is exceeding the limit of 40");
    EXPECT_EQ(parse.formLevel(), 0);
    EXPECT_EQ(parse.stateStack().depth, 0);

    // 30 levels each drawing its child twice: 2^30 uses are cut by the entry limit.
    ContentPage twice("/G0 Do");
    CosObj xo2 = twice.category("XObject");
    for (int k = 29; k >= 0; --k) {
        const std::string child = "/G" + std::to_string(k + 1) + " Do ";
        const std::string content = k == 29 ? "0 0 1 1 re f" : child + child;
        CosObj res = CosNewDict(twice.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xo2);
        twice.addForm(("G" + std::to_string(k)).c_str(), content, res);
    }
    RecordingParse bomb;
    bomb.limits.maxFormEntries = 5000;
    r = run(twice, bomb);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.text, "Number of Form XObjects drawn is exceeding the limit of 5000");
}

TEST(PDFParse, FormsClipToTheirBoxUnlessItIsHuge) {
    ContentPage page("/Fm1 Do /Fm2 Do");
    page.addForm("Fm1", "0 g", CosNewNull(), "10 20 0 0");
    page.addForm("Fm2", "0 g", CosNewNull(), "0 0 40000 10");
    RecordingParse parse;
    ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
    ASSERT_EQ(parse.events.size(), 3u);
    EXPECT_EQ(parse.events[0], "form /Fm1");
    EXPECT_EQ(parse.events[1], "path 16 k6 0 0 10 20");
    EXPECT_EQ(parse.events[2], "form /Fm2");
}

TEST(PDFParse, ContentsArraysAndPostScriptStreams) {
    ContentPage page("");
    CosDoc doc = page.cos();
    CosObj attrs = CosNewDict(doc, false, 1);
    CosObj a = CosNewArray(doc, false, 3);
    CosArrayInsert(a, 0, costest::stream(doc, "0 0 m", attrs));
    CosArrayInsert(a, 1, CosNewNull());
    CosArrayInsert(a, 2, costest::stream(doc, " 5 5 l S", CosNewDict(doc, false, 1)));
    RecordingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    EXPECT_TRUE(parse.parseContents(a));
    ASSERT_EQ(parse.events.size(), 1u);
    EXPECT_EQ(parse.events[0], "path 2 k0 k1 0 0 5 5");
    CosArrayInsert(a, 1, costest::integer(doc, 3));
    EXPECT_FALSE(parse.parseContents(a));
    CosObj ps = costest::stream(doc, "this is not content {", CosNewDict(doc, false, 1));
    CosDictPutKeyString(CosStreamDict(ps), "Subtype2", costest::name(doc, "PS"));
    EXPECT_TRUE(parse.parseContents(ps));
    EXPECT_FALSE(parse.parseContents(costest::integer(doc, 1)));
}

TEST(PDFParse, InlineImagesStringsAndHexStrings) {
    ContentPage page("BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI "
                     "BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 01020304> EI "
                     "BI /W 4 /H 4 /BPC 8 /CS /G ID \x01\x02 EI");
    // Every walker, the one that takes short images as far as they go too, is refused the page
    // at setPage, as every run refuses it: the third image's data end before its size, and
    // where it ends is each reader's own guess.
    for (bool tolerant : {false, true}) {
        SCOPED_TRACE(tolerant);
        RecordingParse parse;
        parse.tolerateShortInlineImages = tolerant;
        EXPECT_FALSE(parse.setPage(page.page()));
        EXPECT_EQ(parse.errorCode(), 2);
        EXPECT_EQ(std::string(parse.errorText()),
                  "BI (the image's data end after 2 of its 16 bytes, and readers go on from "
                  "different places)");
    }
    // The two sound images read.
    ContentPage sound("BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI "
                      "BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 01020304> EI ");
    RecordingParse parse;
    EXPECT_TRUE(run(sound, parse).ok);
    ASSERT_EQ(parse.events.size(), 2u);
    EXPECT_EQ(parse.events[0], "inline 4");
    EXPECT_EQ(parse.events[1], "inline 4");
    // Hexadecimal strings keep their kind through the operand list.
    ContentPage marks("/Tag <</Name <4142>>> BDC (lit) <4344> 2 /Nm PS EMC");
    RecordingParse markParse;
    run(marks, markParse);
    EXPECT_EQ(markParse.errorCode(), 10);
    EXPECT_NE(std::string(markParse.errorText()).find("(lit) <4344> 2 /Nm PS"), std::string::npos);
}

// A bare token that opens or closes nothing is refused as the page's walk names it: read as an
// operand, it hid an inline image of neither depth nor colour space from the walk's judgement
// (the walk ends its reading at the damage), and the page was stored as an image XObject that
// no reading takes.
TEST(PDFParse, AStrayTokenIsRefusedAsThePagesWalkNamesIt) {
    struct Stray {
        const char* content;
        const char* says;
    } cases[] = {
        {"~ q BI /W 4 /H 2 ID 01234567 EI Q", "~ (a stray token)"},
        {"0 0 1 rg ~ 0 0 10 10 re f", "~ (a stray token)"},
        {"q { 0 0 10 10 re f } Q", "{ (a stray token)"},
    };
    for (const Stray& c : cases) {
        SCOPED_TRACE(c.content);
        ContentPage page(c.content);
        PageContentsRead walk;
        EXPECT_FALSE(walk.readPage(page.pageObj()));
        EXPECT_EQ(walk.reason(), c.says);
        RecordingParse parse;
        const ParseResult r = run(page, parse);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, 10);
        EXPECT_EQ(r.text, c.says);
    }
    // Arrays and dictionaries among the operands read as ever.
    ContentPage sound("[2 1] 0 d /Tag << /A [1 2] >> BDC 0 0 m 10 10 l S EMC");
    RecordingParse parse;
    EXPECT_TRUE(run(sound, parse).ok) << parse.errorText();
}

TEST(PDFParse, TruncatedAndDamagedStreamsStopCleanly) {
    const char* contents[] = {"0 0 m 10 10 l S (unterminated", "q 1 0 0 1 0 0 cm Q <ab", "[1 2",
                              "BI /W 100 /H 100 /BPC 8 /CS /G ID \x01\x02"};
    for (const char* c : contents) {
        SCOPED_TRACE(c);
        ContentPage page(c);
        RecordingParse parse;
        const ParseResult r = run(page, parse);
        if (!r.ok) {
            EXPECT_NE(r.code, 0);
        }
    }
}

// NUL is a blank to the host's lexer: content padded with NUL reads as the same content padded
// with spaces, numbers beyond 16.16, exact reals and hexadecimal strings after the padding too.
TEST(PDFParse, NulPaddedContentReadsAsBlankPadded) {
    using namespace std::string_literals;
    const std::string contents[] = {
        "0 0 m\0\0 40000 0 l\0 0 -50000 l S"s,
        "\0\0\0 40000 -50000 m 10 10 l S\0\0"s,
        "0 0 m\0\0 0.0123456\0\0 0.987654321 l S"s,
        "0 0 m 1 1 l\0\0 40000.5\0\0 2 l S % comment\0\0"s,
        "/Tag BMC\0\0<4344> 2 /Nm PS EMC"s,
        "0 0 m\0\0 40000 0 l S\0\0 $"s,
    };
    for (const std::string& nul : contents) {
        std::string blank = nul;
        std::replace(blank.begin(), blank.end(), '\0', ' ');
        SCOPED_TRACE(blank);
        ContentPage padded(nul), spaced(blank);
        RecordingParse withNul, withBlanks;
        const ParseResult a = run(padded, withNul);
        const ParseResult b = run(spaced, withBlanks);
        EXPECT_EQ(a.ok, b.ok);
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(withNul.events, withBlanks.events);
        EXPECT_FALSE(withBlanks.events.empty());
    }
}

TEST(PDFParse, AStreamBeyondTheMemoryLimitStops) {
    ContentPage page("");
    CosDoc doc = page.cos();
    // 8 MB of blanks compress to a few kilobytes: a small Flate bomb.
    const std::string blanks(8 << 20, ' ');
    ASStm stm = ASMemStmRdOpen(blanks.data(), blanks.size());
    CosObj attrs = CosNewDict(doc, false, 1);
    CosDictPutKeyString(attrs, "Filter", costest::name(doc, "FlateDecode"));
    CosObj bomb = CosNewStream(doc, true, stm, 0, true, attrs, CosNewNull(), -1);
    ASStmClose(stm);
    CosDictPutKeyString(page.pageObj(), "Contents", bomb);
    RecordingParse parse;
    parse.limits.maxStreamBytes = 1 << 20;
    const ParseResult r = run(page, parse);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 11);
    EXPECT_EQ(r.text, "Out of memory (limit reached)");
    RecordingParse unlimited;
    EXPECT_TRUE(run(page, unlimited).ok);
}

namespace {

// Records the colour space each sh hands over.
class ShadingSpaces : public RecordingParse {
public:
    bool shading(PDFResObj* shade) override {
        kinds.push_back(shadingSpace().kind());
        return RecordingParse::shading(shade);
    }
    std::vector<ASInt32> kinds;
};

} // namespace

TEST(PDFParse, ShadingsTakeTheDefaultSpaceOfTheirFamily) {
    ContentPage page("/Sh0 sh /Sh1 sh");
    CosDoc doc = page.cos();
    CosObj calRGB = CosNewArray(doc, false, 2);
    CosArrayInsert(calRGB, 0, costest::name(doc, "CalRGB"));
    CosObj white = CosNewDict(doc, false, 1);
    CosDictPutKeyString(white, "WhitePoint", page.numbers("0.9505 1 1.089"));
    CosArrayInsert(calRGB, 1, white);
    CosDictPutKeyString(page.category("ColorSpace"), "DefaultRGB", calRGB);
    int i = 0;
    for (const char* space : {"DeviceRGB", "DeviceCMYK"}) {
        CosObj sh = CosNewDict(doc, true, 4);
        CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
        CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, space));
        CosDictPutKeyString(sh, "Coords", page.numbers("0 0 100 0"));
        CosDictPutKeyString(page.category("Shading"), ("Sh" + std::to_string(i++)).c_str(), sh);
    }
    for (bool defaults : {false, true}) {
        SCOPED_TRACE(defaults);
        ShadingSpaces parse;
        parse.useDefaultColorSpaces = defaults;
        ASSERT_TRUE(run(page, parse).ok) << parse.errorText();
        const std::vector<ASInt32> expected = {
            defaults ? PDFCSpace::kCalRGB : PDFCSpace::kDeviceRGB, PDFCSpace::kDeviceCMYK};
        EXPECT_EQ(parse.kinds, expected);
    }
}
