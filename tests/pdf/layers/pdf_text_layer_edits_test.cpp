// The text layer's edits and TJ runs: render modes, splitting into words and characters,
// strings of one line written back as one TJ array, and a font size change that keeps the rest
// of the baseline in place (judged by mutool trace).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_text_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Helvetica with WinAnsiEncoding as F1; a Type0 Identity-H font as F2 (no program: the
// interpreter only needs its codes).
void addFonts(ContentPage& page) {
    CosDoc doc = page.cos();
    CosObj font = CosNewDict(doc, true, 4);
    CosDictPutKeyString(font, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(doc, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(doc, "Helvetica"));
    CosDictPutKeyString(font, "Encoding", costest::name(doc, "WinAnsiEncoding"));
    CosDictPutKeyString(page.category("Font"), "F1", font);
    // The CIDFont is only reachable through F2: it goes into DescendantFonts below, while F2
    // itself is the Type0 font on the page. Fonts are created as indirect objects (true), the
    // small inner dictionaries and the array as direct ones (false).
    CosObj cid = CosNewDict(doc, true, 5);
    CosDictPutKeyString(cid, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(cid, "Subtype", costest::name(doc, "CIDFontType2"));
    CosDictPutKeyString(cid, "BaseFont", costest::name(doc, "Helvetica"));
    CosObj info = CosNewDict(doc, false, 3);
    CosDictPutKeyString(info, "Registry", CosNewString(doc, false, "Adobe", 5));
    CosDictPutKeyString(info, "Ordering", CosNewString(doc, false, "Identity", 8));
    CosDictPutKeyString(info, "Supplement", costest::integer(doc, 0));
    CosDictPutKeyString(cid, "CIDSystemInfo", info);
    CosObj type0 = CosNewDict(doc, true, 5);
    CosDictPutKeyString(type0, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(type0, "Subtype", costest::name(doc, "Type0"));
    CosDictPutKeyString(type0, "BaseFont", costest::name(doc, "Helvetica"));
    // With Identity-H each character code takes two bytes, so <00410042> is two characters and not
    // four. The Type0 cases in the tests rely on this.
    CosDictPutKeyString(type0, "Encoding", costest::name(doc, "Identity-H"));
    CosObj kids = CosNewArray(doc, false, 1);
    CosArrayInsert(kids, 0, cid);
    CosDictPutKeyString(type0, "DescendantFonts", kids);
    CosDictPutKeyString(page.category("Font"), "F2", type0);
}

// Walks the model's layer list and returns the text layers in list order. The pointers belong to
// the model, so they must not be used after it is gone, and a caller that splits a layer has to
// call this again to see the pieces.
std::vector<PDFTextLayer*> texts(PDFPage& model) {
    std::vector<PDFTextLayer*> out;
    for (PDFLayer* l = model.layers()->first; l; l = l->next)
        if (l->getKind() == PDFLayer::kText)
            out.push_back(static_cast<PDFTextLayer*>(l));
    return out;
}

std::string stored(ContentPage& page) {
    return costest::streamData(page.contents());
}

// One glyph as it lands on the page. adv is a fraction of the font size, so the distance to the
// end of the glyph is adv * size: an advance of 0.722 at size 12 covers 8.66 points.
struct Glyph {
    std::string unicode;
    double x, y, adv, size;
};

// The glyphs of mutool trace (page space), with their advance in points.
std::vector<Glyph> traceGlyphs(const std::filesystem::path& pdf) {
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // failed run the callers still get a vector and notice the missing glyphs by their counts.
    const auto r = fptest::runProgram({"mutool", "trace", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Glyph> out;
    // Takes only the first number of the span's trm matrix, the horizontal scale, as the size.
    const std::regex span(R"re(trm="([-0-9.]+) )re");
    const std::regex glyph(
        R"re(<g unicode="([^"]*)".* x="([-0-9.]+)" y="([-0-9.]+)" adv="([-0-9.]+)")re");
    // The size stands on the span's line and the glyphs on the lines after it, so it is carried
    // over until the next span replaces it.
    double size = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, span))
            size = std::stod(m[1]);
        else if (std::regex_search(line, m, glyph))
            out.push_back({m[1], std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), size});
    }
    return out;
}

} // namespace

TEST(PDFTextLayerEdits, RenderModeRemovals) {
    struct Case {
        int mode;
        const char* removal; // fill, stroke, clip
        int result;
    };
    // Removing a paint keeps the other paints and the clip: 2 (fill and stroke) without stroke is
    // 0, 6 (fill, stroke, clip) without stroke is 4 and without clip is 2. Mode 0 has nothing left
    // without its fill and becomes 3, invisible. Modes 7 and 5 have no fill, so removing it must
    // change nothing.
    const Case cases[] = {{2, "stroke", 0}, {6, "stroke", 4}, {7, "fill", 7},
                          {0, "fill", 3},   {6, "clip", 2},   {5, "fill", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.removal);
        // One Tr serves both strings, so a change that leaked from the first layer's state into
        // the second would show in the last check.
        ContentPage page("BT /F1 12 Tf " + std::to_string(c.mode) +
                         " Tr 10 10 Td (a) Tj (b) Tj ET");
        addFonts(page);
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        auto t = texts(model);
        ASSERT_EQ(t.size(), 2u);
        const std::string r = c.removal;
        if (r == "fill")
            t[0]->removeFill();
        else if (r == "stroke")
            t[0]->removeStroke();
        else
            t[0]->removeClip();
        EXPECT_EQ(t[0]->findTextState()->renderMode, c.result);
        // The next string keeps its mode.
        EXPECT_EQ(t[1]->findTextState()->renderMode, c.mode);
    }
}

TEST(PDFTextLayerEdits, StringsOfOneLineComeBackAsOneTJ) {
    struct Case {
        const char* name;
        const char* content;
        bool recolour; // the second string gets another fill colour
        // Text that must occur in the stored content; the rest of the stream is not compared.
        const char* expected;
    };
    // At size 12 the number -250 moves the next string 250 / 1000 * 12 = 3 points to the right.
    // The small text matrix gives the same 3 points, since 1200 * 0.01 is 12 again, and the number
    // must come back as -250 there too. A colour operator cannot stand inside a TJ array, so the
    // recoloured (CD) needs a Tj of its own.
    const Case cases[] = {
        {"TJ with a number", "BT /F1 12 Tf 10 10 Td [(AB) -250 (CD)] TJ ET", false,
         "[(AB)-250(CD)] TJ"},
        {"another colour", "BT /F1 12 Tf 10 10 Td [(AB) -250 (CD)] TJ ET", true, "(CD) Tj"},
        {"small text matrix", "BT /F1 1200 Tf 0.01 0 0 0.01 10 10 Tm [(AB) -250 (CD)] TJ ET", false,
         "[(AB)-250(CD)] TJ"},
        {"Type0 string", "BT /F2 12 Tf 10 10 Td [<00410042> -100 <0043>] TJ ET", false,
         "[<00410042>-100<0043>] TJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        addFonts(page);
        fptest::TempDir dir;
        // Has to be saved before the pass, which rewrites the content of this same page.
        page.save(dir / "before.pdf");
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
            auto t = texts(model);
            // Each string of the TJ array is a layer of its own. With another count the pass
            // returns false, nothing is stored and the ASSERT stops the test.
            if (t.size() != 2)
                return false;
            if (c.recolour) {
                PDFColorState colour;
                colour.fillSpace.setDeviceSpace(PDFCSpace::kDeviceCMYK);
                colour.fill.edit()[0] = 0x10000;
                colour.unsetMask = 0;
                t[1]->setColorState(&colour, PDFLayer::OwnPart::Forced);
            }
            return true;
        }));
        const std::string text = stored(page);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // A recoloured string is meant to look different, so only the unchanged cases are compared
        // with the page before.
        if (!c.recolour) {
            page.save(dir / "after.pdf");
            EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
            EXPECT_LE(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"),
                      1);
        }
    }
}

TEST(PDFTextLayerEdits, SplittingIntoWordsAndCharacters) {
    {
        ContentPage page("BT /F1 12 Tf 10 10 Td (Hello big world) Tj ET");
        addFonts(page);
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        // The bytes are copied out while the pass runs, because the layers live in a model that
        // ends with runPass.
        std::vector<std::string> pieces;
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
            auto t = texts(model);
            if (t.size() != 1 || !t[0]->canSplit() || !t[0]->split(*model.layers()))
                return false;
            for (PDFTextLayer* l : texts(model))
                pieces.emplace_back(reinterpret_cast<const char*>(l->bytes()), l->length());
            return true;
        }));
        // A blank stays at the end of the word before it, so the pieces joined together give the
        // original string again.
        EXPECT_EQ(pieces, (std::vector<std::string>{"Hello ", "big ", "world"}));
        page.save(dir / "after.pdf");
        EXPECT_LE(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 1);
    }
    {
        // Six bytes are three codes, so the split must give three layers of two bytes each;
        // cutting by bytes would tear the codes apart.
        ContentPage page("BT /F2 12 Tf 10 10 Td <000100020003> Tj ET");
        addFonts(page);
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
            auto t = texts(model);
            if (t.size() != 1 || !t[0]->split(*model.layers()))
                return false;
            auto after = texts(model);
            return after.size() == 3 && after[2]->length() == 2 && after[0]->length() == 2;
        }));
    }
}

// The first word grows: the rest of its baseline moves by the change of its advance, the gap
// after it stays; the next line stays where it was.
TEST(PDFTextLayerEdits, FontSizeKeepsTheLine) {
    // Three strings share the baseline at y 700. The later Td counts from the start of that line,
    // not from the end of "world", so "next" begins at 100, 680.
    ContentPage page("BT /F1 12 Tf 100 700 Td (Hello ) Tj (big ) Tj (world) Tj "
                     "0 -20 Td (next) Tj ET");
    addFonts(page);
    fptest::TempDir dir;
    page.save(dir / "before.pdf");
    ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
        auto t = texts(model);
        return t.size() == 4 && t[0]->setFontSize(24, nullptr);
    }));
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    const auto before = traceGlyphs(dir / "before.pdf");
    const auto after = traceGlyphs(dir / "after.pdf");
    ASSERT_EQ(before.size(), after.size());
    // Blanks count as glyphs: "Hello " 6, "big " 4, "world" 5 and "next" 4. The indices used below
    // depend on these lengths.
    ASSERT_EQ(before.size(), 19u);
    // The distance from the end of glyph i's advance to the origin of the next glyph. It reads g[i
    // + 1], so i must not be the last glyph.
    auto gapAfter = [](const std::vector<Glyph>& g, size_t i) {
        return g[i + 1].x - (g[i].x + g[i].adv * g[i].size);
    };
    // "Hello " ends at glyph 5; "big " at 9.
    EXPECT_NEAR(gapAfter(after, 5), gapAfter(before, 5), 0.01);
    EXPECT_NEAR(gapAfter(after, 9), gapAfter(before, 9), 0.01);
    EXPECT_NEAR(after[6].y, before[6].y, 0.01);
    EXPECT_NEAR(after[5].size, 24, 1e-3);
    // "Hello " is 2.556 times the font size wide in Helvetica, 30.7 points at 12 and twice that at
    // 24, so "big " moves right by about 30.7 points; 10 is a loose lower bound.
    EXPECT_GT(after[6].x, before[6].x + 10);
    // "next" on the line below stays.
    for (size_t i = 15; i < 19; ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 0.01);
        EXPECT_NEAR(after[i].y, before[i].y, 0.01);
    }
}

// Each string's box lies over the glyphs mutool traces for it, whatever strings, TJ
// adjustments, spacing and line moves came before it in the text object: from the first glyph's
// origin to the last one's advance, widened at most by the font's box (Helvetica: 0.166 of the
// size to the left, one size from the last origin to the right).
TEST(PDFTextLayerEdits, BoxesLieOverTheGlyphsMutoolTraces) {
    // The cases place a string after plain strings, after a TJ number (-500 at size 20 is 10
    // points), after character and word spacing, after T* and ' with a leading of 24, after a
    // change of horizontal scaling under a scaled matrix, and in a second text object. No string
    // may be empty, because the loop below takes the first and last glyph of each.
    const char* const cases[] = {
        "BT /F1 20 Tf 10 10 Td (A) Tj (B) Tj (CD) Tj ET",
        "BT /F1 20 Tf 10 40 Td [(A) -500 (B)] TJ (C) Tj ET",
        "BT /F1 20 Tf 3 Tc 10 Tw 10 70 Td (A B) Tj (C) Tj ET",
        "BT /F1 20 Tf 24 TL 10 150 Td (A) Tj T* (B) Tj (C) ' (D) Tj ET",
        "BT /F1 10 Tf 2 0 0 2 200 10 Tm (A) Tj (B) Tj 50 Tz (C) Tj (D) Tj ET",
        "BT /F1 20 Tf 200 100 Td (A) Tj ET BT /F1 20 Tf 200 130 Td (B) Tj (C) Tj ET",
    };
    // Every case runs twice: with F1, which names its encoding, and with F3, the font addHelvetica
    // adds.
    for (const bool encoded : {true, false}) {
        for (const char* content : cases) {
            SCOPED_TRACE(std::string(encoded ? "WinAnsi: " : "built-in encoding: ") + content);
            std::string text = content;
            if (!encoded)
                text = std::regex_replace(text, std::regex("/F1 "), "/F3 ");
            ContentPage page(text);
            addFonts(page);
            page.addHelvetica("F3");
            fptest::TempDir dir;
            page.save(dir / "page.pdf");
            const std::vector<Glyph> glyphs = traceGlyphs(dir / "page.pdf");
            PDFPage model(nullptr, 1, 1);
            ASSERT_TRUE(model.setPage(page.page()));
            ASSERT_TRUE(model.parseContents(page.contents()));
            // Index of the first glyph that no layer has claimed yet. The match works only because
            // the layers come in the order in which mutool traces the strings.
            size_t at = 0;
            for (PDFTextLayer* t : texts(model)) {
                // One glyph per byte (Helvetica), blanks included.
                const size_t n = static_cast<size_t>(t->length());
                ASSERT_LE(at + n, glyphs.size());
                const Glyph& first = glyphs[at];
                const Glyph& last = glyphs[at + n - 1];
                at += n;
                SCOPED_TRACE(first.unicode + "..." + last.unicode);
                double box[4];
                ASSERT_TRUE(t->getBBox(box, {}));
                EXPECT_LE(box[0], first.x + 0.01);
                // At size 20 the box may begin at most 0.166 * 20 = 3.32 points left of the first
                // origin.
                EXPECT_GE(box[0], first.x - 0.166 * first.size - 0.01);
                EXPECT_GE(box[2], last.x + last.adv * last.size - 0.01);
                EXPECT_LE(box[2], last.x + last.size + 0.01);
                // Vertically the box has to hold the baseline and reach at least half the size
                // above it, 10 points at size 20.
                EXPECT_LE(box[1], first.y);
                EXPECT_GE(box[3], first.y + 0.5 * first.size);
            }
            // No glyph may be left over, which would mean a string without a layer.
            EXPECT_EQ(at, glyphs.size());
        }
    }
}
