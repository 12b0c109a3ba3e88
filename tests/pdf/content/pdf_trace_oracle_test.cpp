// The interpreter's matrix, colour space and colour at every painted path, string and image
// agree with `mutool trace` (1e-4), and string origins within 0.01 pt.
#include "pdf/content/pdf_parse.h"

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Both sides are brought to this one form, so they can be compared field by field. x and y stay 0
// for paths and images.
struct Event {
    std::string kind; // fill_path, stroke_path, fill_text, fill_image
    double m[6] = {};
    std::string space;
    std::vector<double> color;
    double x = 0, y = 0; // the first glyph's origin of a string
};

// Records an event at each painting callback. Each override reads the state before it calls
// PDFParse, so that a string is recorded at its starting origin and not where its glyphs have
// moved the text matrix.
class TracingParse : public PDFParse {
public:
    std::vector<Event> events;
    // The flip in make and XImage is right only for a page of this height; for another height the
    // last matrix entry would be off by the difference.
    double pageHeight = 792;

    Event make(const char* kind, bool fill) {
        Event e;
        e.kind = kind;
        // After "2 0 0 2 10 10 cm" the matrix [2 0 0 2 10 10] becomes [2 0 0 -2 10 782], as 792 -
        // 10 = 782.
        const double* c = state().matrix;
        // mutool's transform is the matrix followed by its flip to a top-down device.
        const double flipped[6] = {c[0], -c[1], c[2], -c[3], c[4], pageHeight - c[5]};
        std::copy(flipped, flipped + 6, e.m);
        PDFColorState& col = state().color;
        PDFCSpace& space = fill ? col.fillSpace : col.strokeSpace;
        const ASFixed* v = fill ? col.fill : col.stroke;
        // A space that is not a device space gets an empty name, which has to equal the colorspace
        // text that mutool gives.
        e.space = space.isDevice() ? ASAtomGetString(space.name()) : "";
        // The current space decides how many values count: one after g, three after rg, four after
        // k. ASFixed holds 16 fraction bits, hence the division by 65536.
        for (int i = 0; i < space.components(); ++i)
            e.color.push_back(v[i] / 65536.0);
        return e;
    }
    bool endPath(ASInt32 flags) override {
        // A path that is both filled and stroked, as by B, gives two events with the fill first. A
        // path ended by n has none of these flags and gives no event.
        if (flags & (kFillNonZero | kFillEvenOdd))
            events.push_back(make("fill_path", true));
        if (flags & kStroke)
            events.push_back(make("stroke_path", false));
        return PDFParse::endPath(flags);
    }
    bool show(const unsigned char* bytes, int length) override {
        Event e = make("fill_text", true);
        const PDFTextState& t = state().text;
        // The rise shifts the origin along the second row of the text matrix. With 2 Ts and "1 0
        // 0.2 1 100 600 Tm" the origin is x = 100 + 2 * 0.2 = 100.4 and y = 600 + 2 * 1 = 602. It
        // is left in text space coordinates before the page matrix, so no flip is applied.
        e.x = t.textMatrix[4] + t.rise * t.textMatrix[2];
        e.y = t.textMatrix[5] + t.rise * t.textMatrix[3];
        events.push_back(e);
        return PDFParse::show(bytes, length);
    }
    bool XImage(const char* name, CosObj image) override {
        // Only the kind of this event is kept: the matrix is replaced below, and the colour and
        // space are cleared because mutoolEvents skips them for images too.
        Event e = make("fill_image", true);
        // Image samples run top-down: mutool's transform starts with [1 0 0 -1 0 1].
        const double* c = state().matrix;
        // This is [1 0 0 -1 0 1] multiplied by the current matrix. For "120.5 0 0 60.25 200 100
        // cm" it gives [120.5 0 0 -60.25 200 160.25], and the flip then gives [120.5 0 0 60.25 200
        // 631.75].
        const double m[6] = {c[0], c[1], -c[2], -c[3], c[2] + c[4], c[3] + c[5]};
        const double flipped[6] = {m[0], -m[1], m[2], -m[3], m[4], pageHeight - m[5]};
        std::copy(flipped, flipped + 6, e.m);
        e.color.clear();
        e.space.clear();
        events.push_back(e);
        return PDFParse::XImage(name, image);
    }
};

// Reading stops at the first text that is not a number, and an empty text gives an empty list.
std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

std::vector<Event> mutoolEvents(const std::string& trace) {
    std::vector<Event> out;
    // Only opening tags match, since the name must directly follow the "<". They are met in the
    // order of the trace, which is the painting order that the comparison by index relies on.
    const std::regex tag("<(fill_path|stroke_path|fill_text|fill_image)([^>]*)>");
    const std::regex attr("(\\w+)=\"([^\"]*)\"");
    const std::regex glyph("<g [^>]*x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), tag);
         it != std::sregex_iterator(); ++it) {
        Event e;
        e.kind = (*it)[1];
        const std::string attrs = (*it)[2];
        for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr);
             a != std::sregex_iterator(); ++a) {
            const std::string key = (*a)[1], value = (*a)[2];
            if (key == "transform") {
                const auto m = numbersOf(value);
                // Entries that a shorter transform does not supply stay 0.
                for (size_t i = 0; i < 6 && i < m.size(); ++i)
                    e.m[i] = m[i];
            } else if (key == "colorspace" && e.kind != "fill_image") {
                e.space = value;
            } else if (key == "color" && e.kind != "fill_image") {
                e.color = numbersOf(value);
            }
        }
        if (e.kind != "fill_text") {
            out.push_back(e);
            continue;
        }
        // One event per span (a shown string), with its first glyph's origin.
        const size_t start = static_cast<size_t>(it->position());
        // The body ends at the closing tag of this element, so spans of later text elements are
        // not counted here as well.
        const size_t end = trace.find("</fill_text>", start);
        const std::string body = trace.substr(start, end - start);
        // All spans of one fill_text share its transform and colour, so the same event is pushed
        // again with only the origin changed.
        for (size_t span = body.find("<span"); span != std::string::npos;
             span = body.find("<span", span + 1)) {
            std::smatch g;
            // Cutting the text at the span makes the first glyph found the first one of this span,
            // not of the whole element.
            const std::string rest = body.substr(span);
            if (std::regex_search(rest, g, glyph)) {
                e.x = std::stod(g[1]);
                e.y = std::stod(g[2]);
            }
            out.push_back(e);
        }
    }
    return out;
}

// Our events of the page beside mutool's trace of it, one by one.
void expectEventsOfMutool(ContentPage& page, const char* name) {
    fptest::TempDir dir;
    const auto file = dir / name;
    page.save(file);
    const auto r = fptest::runProgram({"mutool", "trace", file.string()});
    // A failed ASSERT returns from this helper only, so a caller that loops over cases still goes
    // on to the next one.
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<Event> theirs = mutoolEvents(r.out);
    TracingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    ASSERT_TRUE(parse.parseContents(page.contents())) << parse.errorText();
    const std::vector<Event>& ours = parse.events;
    // Later checks index both lists, so the sizes must agree first. A missing or additional event
    // would also shift every pair after it.
    ASSERT_EQ(ours.size(), theirs.size()) << r.out;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + ours[i].kind);
        EXPECT_EQ(ours[i].kind, theirs[i].kind);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(ours[i].m[k], theirs[i].m[k], 1e-4) << k;
        EXPECT_EQ(ours[i].space, theirs[i].space);
        ASSERT_EQ(ours[i].color.size(), theirs[i].color.size());
        // The colours come from ASFixed and are slightly off: 0.2 is held as 13107 / 65536 =
        // 0.199997, well inside the tolerance.
        for (size_t k = 0; k < ours[i].color.size(); ++k)
            EXPECT_NEAR(ours[i].color[k], theirs[i].color[k], 1e-4);
        if (ours[i].kind == "fill_text") {
            EXPECT_NEAR(ours[i].x, theirs[i].x, 0.01);
            EXPECT_NEAR(ours[i].y, theirs[i].y, 0.01);
        }
    }
}

} // namespace

// Content that renderers draw although a text object holds a path, a save or a restore, or an
// ET closes nothing: what is painted, where and in which colour, as mutool draws it.
TEST(PDFTraceOracle, PathsInTextObjectsAndStrayEndsAgreeWithMutool) {
    struct Case {
        const char* name;
        const char* content;
    };
    // (Font sizes change between strings: mutool joins the strings of one run in one span.)
    const Case cases[] = {
        {"painted path", "BT /F1 12 Tf 72 700 Td (Ab) Tj 0 0 1 rg 100 100 50 50 re f "
                         "3 w 10 10 m 40 10 l S /F1 11 Tf (Cd) Tj 0 -20 Td /F1 10 Tf (Ef) Tj ET"},
        {"unpainted path", "BT /F1 12 Tf 72 700 Td (Ab) Tj 100 100 m 200 100 l 0 -20 Td /F1 11 Tf "
                           "(Cd) Tj "
                           "ET 5 5 m n 0.5 g 10 10 20 20 re f"},
        {"path ended by n", "BT /F1 12 Tf 72 700 Td 100 100 m 200 100 l n (Ab) Tj ET "
                            "10 10 20 20 re f"},
        {"stray ET", "ET 0 1 0 rg 10 10 20 20 re f BT /F1 12 Tf 72 700 Td (Ab) Tj ET ET "
                     "BT /F1 9 Tf 72 600 Td (Cd) Tj ET"},
        {"saves in a text object",
         "BT /F1 12 Tf 72 700 Td (Ab) Tj q 1 0 0 rg /F1 11 Tf (Cd) Tj Q 0 -20 Td (Ef) Tj "
         "q 0 0 1 rg 2 0 0 2 72 600 Tm (Gh) Tj Q 1 0 0 1 72 560 Tm /F1 9 Tf (Ij) Tj ET "
         "0.5 g 10 10 20 20 re f"},
        {"a save per glyph with a lone point",
         "BT q 0 0 m 0 0 0 rg 12 0 0 -12 72 700 Tm /F1 1 Tf 0 Tr [(A)] TJ Q "
         "q 8 0 m 1 0 0 rg 12 0 0 -12 80 700 Tm /F1 1 Tf 0 Tr [(B)] TJ Q ET "
         "0 0 1 rg 100 100 m 200 100 l 200 200 l f 1 w 10 10 m 50 50 l S"},
        // A path still open where a text object begins stays open through it.
        {"path open at BT, painted after ET",
         "0 0 1 rg 10 10 m 190 10 l 190 100 l BT /F1 12 Tf 72 700 Td (Ab) Tj ET f"},
        {"path open at BT, painted in the text object",
         "0 0 1 rg 10 10 m 190 10 l 190 100 l BT /F1 12 Tf 72 700 Td (Ab) Tj 1 0 0 rg f "
         "/F1 11 Tf (Cd) Tj ET"},
        {"path open at BT, extended after ET",
         "1 w 10 10 m 190 10 l BT /F1 12 Tf 72 700 Td (Ab) Tj ET 0 1 0 RG 10 120 m 100 120 l S"},
        {"path open at BT, extended in the text object",
         "10 10 m 190 10 l BT /F1 12 Tf 72 700 Td (Ab) Tj 0 0 1 rg 10 120 m 100 120 l "
         "/F1 11 Tf (Cd) Tj 100 190 l ET b"},
        {"path open at BT, never painted",
         "0 0 1 rg 10 10 m 190 10 l 190 100 l BT /F1 12 Tf 72 700 Td (Ab) Tj ET"},
        {"path open at two text objects",
         "10 10 m 190 10 l BT /F1 12 Tf 72 700 Td (Ab) Tj ET 190 100 l "
         "BT /F1 11 Tf 72 600 Td (Cd) Tj ET 0.5 g f 0 0 1 rg 20 20 30 30 re f"},
    };
    // Each case has its own page, and the helper makes a new parser for it, so an unfinished path
    // or an unbalanced text object cannot affect the next case. A case that paints nothing with
    // its path, such as "path open at BT, never painted", fails on the event count if one side
    // draws it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        expectEventsOfMutool(page, "odd.pdf");
    }
}

TEST(PDFTraceOracle, MatricesColoursAndOriginsAgreeWithMutool) {
    // The content gives nine events: a fill, a stroke, a fill and a stroke from B, three strings,
    // an image and a last fill. The string "lo" has its line at 700 - 20 = 680 and a rise of 2, so
    // its origin is (72, 682). The last fill follows a cm outside any q, so its flipped matrix is
    // [1 0 0 -1 -33.3 779.3].
    ContentPage page(
        "q 2 0 0 2 10 10 cm 0.2 0.4 0.6 rg 0 0 10 10 re f 0 0 1 RG 1 w 0 0 m 5 5 l S Q "
        "q 0.7071 0.7071 -0.7071 0.7071 300 300 cm 0.1 0.2 0.3 0.4 k 0 0 50 20 re B Q "
        "BT /F1 12 Tf 72 700 Td 0.25 g (Hi) Tj 2 Ts 0 -20 Td /F1 11 Tf (lo) Tj 1 0 0.2 1 100 600 "
        "Tm "
        "(sk) Tj ET q 120.5 0 0 60.25 200 100 cm /Im0 Do Q 0.5 0 0 rg 1 0 0 1 -33.3 12.7 cm "
        "400 400 m 450 420 l 430 470 l h f");
    page.addHelvetica("F1");
    // Two gray samples of one byte each, for an image two pixels wide and one high.
    page.addGrayImage("Im0", 2, 1, std::string("\x20\xe0", 2));
    expectEventsOfMutool(page, "trace.pdf");
}

// Word spacing goes to the one-byte code 32 only: a simple font's space takes it, a two-byte
// code 0x0020 of a Type0 font does not. The string after each agrees with mutool.
TEST(PDFTraceOracle, WordSpacingGoesToTheOneByteSpaceOnly) {
    // The size changes from 12 to 11 before the second string of each font, which keeps mutool
    // from joining the two in one span. The origin of that second string shows how far the first
    // one advanced.
    ContentPage page("BT /F1 12 Tf 20 Tw 72 500 Td ( A) Tj /F1 11 Tf (A) Tj ET "
                     "BT /F2 12 Tf 20 Tw 72 400 Td <00200041> Tj /F2 11 Tf <0041> Tj ET");
    page.addHelvetica("F1");
    CosDoc doc = page.cos();
    CosObj info = CosNewDict(doc, false, 3);
    CosDictPutKeyString(info, "Registry", CosNewString(doc, false, "Adobe", 5));
    CosDictPutKeyString(info, "Ordering", CosNewString(doc, false, "Identity", 8));
    CosDictPutKeyString(info, "Supplement", costest::integer(doc, 0));
    CosObj cid = CosNewDict(doc, true, 5);
    CosDictPutKeyString(cid, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(cid, "Subtype", costest::name(doc, "CIDFontType2"));
    CosDictPutKeyString(cid, "BaseFont", costest::name(doc, "Helvetica"));
    CosDictPutKeyString(cid, "CIDSystemInfo", info);
    // There is no W array, so this default width holds for every code, and the advance checked at
    // the end depends on it.
    CosDictPutKeyString(cid, "DW", costest::integer(doc, 600));
    CosDictPutKeyString(cid, "CIDToGIDMap", costest::name(doc, "Identity"));
    // Without a descriptor mutool falls back to a one-byte font.
    CosObj descriptor = CosNewDict(doc, true, 8);
    CosDictPutKeyString(descriptor, "Type", costest::name(doc, "FontDescriptor"));
    CosDictPutKeyString(descriptor, "FontName", costest::name(doc, "Helvetica"));
    CosDictPutKeyString(descriptor, "Flags", costest::integer(doc, 32));
    CosDictPutKeyString(descriptor, "FontBBox", costest::numbers(doc, {0, -200, 1000, 900}));
    CosDictPutKeyString(descriptor, "ItalicAngle", costest::integer(doc, 0));
    CosDictPutKeyString(descriptor, "Ascent", costest::integer(doc, 900));
    CosDictPutKeyString(descriptor, "Descent", costest::integer(doc, -200));
    CosDictPutKeyString(descriptor, "CapHeight", costest::integer(doc, 700));
    CosDictPutKeyString(descriptor, "StemV", costest::integer(doc, 80));
    CosDictPutKeyString(cid, "FontDescriptor", descriptor);
    CosObj descendants = CosNewArray(doc, false, 1);
    CosArrayPut(descendants, 0, cid);
    CosObj type0 = CosNewDict(doc, true, 5);
    CosDictPutKeyString(type0, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(type0, "Subtype", costest::name(doc, "Type0"));
    CosDictPutKeyString(type0, "BaseFont", costest::name(doc, "Helvetica"));
    // Identity-H takes two bytes per code, so <00200041> is the two codes 0x0020 and 0x0041, and
    // the first contains the byte 32 without being a one-byte space.
    CosDictPutKeyString(type0, "Encoding", costest::name(doc, "Identity-H"));
    CosDictPutKeyString(type0, "DescendantFonts", descendants);
    // The font must be in the page's resources before the page is saved and parsed, since both
    // sides look up F2 there.
    CosDictPutKeyString(page.category("Font"), "F2", type0);
    fptest::TempDir dir;
    const auto file = dir / "spacing.pdf";
    page.save(file);
    const auto r = fptest::runProgram({"mutool", "trace", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<Event> theirs = mutoolEvents(r.out);

    TracingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    ASSERT_TRUE(parse.parseContents(page.contents())) << parse.errorText();
    const std::vector<Event>& ours = parse.events;
    // Events 0 and 1 are the strings of the simple font, 2 and 3 those of the Type0 font. The
    // index arithmetic at the end needs exactly these four.
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u) << r.out;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ours[i].x, theirs[i].x, 0.01);
        EXPECT_NEAR(ours[i].y, theirs[i].y, 0.01);
    }
    // Helvetica: space 278, A 667 (1/1000) at 12 pt, plus the word spacing; the Type0 codes
    // advance 600 each without it.
    EXPECT_NEAR(ours[1].x - ours[0].x, (278 + 667) * 0.012 + 20, 0.01);
    // The expected distance is 14.4. Had the code 0x0020 taken the word spacing, it would be 34.4.
    // The simple font's distance above is 11.34 + 20 = 31.34.
    EXPECT_NEAR(ours[3].x - ours[2].x, 2 * 600 * 0.012, 0.01);
}
