// Whether a point lies on the glyphs of a text layer: each glyph's cell runs from its origin to
// its advance and from the font's descent to its ascent, through the text state and the
// current matrix. Checked against the word box pdftotext -bbox gives for the same page: points
// just inside each edge hit, points just outside miss, and a tolerance reaches them.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "pdf/content/support/content_page.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_text_layer.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// The box of the only word of the saved page by pdftotext -bbox, in page space (y upwards).
bool wordBox(const std::filesystem::path& pdf, double box[4]) {
    const auto r = fptest::runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    std::smatch page, word;
    const std::regex pageRe(R"re(<page width="[0-9.]+" height="([0-9.]+)")re");
    const std::regex wordRe(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)")re");
    if (!std::regex_search(r.out, page, pageRe) || !std::regex_search(r.out, word, wordRe))
        return false;
    const double h = std::stod(page[1]);
    box[0] = std::stod(word[1]);
    box[1] = h - std::stod(word[4]);
    box[2] = std::stod(word[3]);
    box[3] = h - std::stod(word[2]);
    return true;
}

} // namespace

TEST(PDFTextLayerPick, TheGlyphCellsAreTheWordBoxOfPdftotext) {
    struct Case {
        const char* name;
        const char* content;
        double expected[4]; // the cells' box by Helvetica's metrics (x0 y0 x1 y1)
    };
    // "Hi" in Helvetica 20: advances 722 + 222, ascent 718, descent -207 (its font metrics).
    const Case cases[] = {
        {"plain", "BT /F1 20 Tf 100 100 Td (Hi) Tj ET", {100, 95.86, 118.88, 114.36}},
        {"scaled 200 %", "BT /F1 20 Tf 200 Tz 100 100 Td (Hi) Tj ET", {100, 95.86, 137.76, 114.36}},
        {"raised", "BT /F1 20 Tf 10 Ts 100 100 Td (Hi) Tj ET", {100, 105.86, 118.88, 124.36}},
        {"character spacing",
         "BT /F1 20 Tf 5 Tc 100 100 Td (Hi) Tj ET",
         {100, 95.86, 123.88, 114.36}},
        {"turned a quarter",
         "q 0 1 -1 0 300 0 cm BT /F1 20 Tf 100 100 Td (Hi) Tj ET Q",
         {185.64, 100, 204.14, 118.88}},
        {"in a text matrix",
         "BT /F1 10 Tf 2 0 0 2 100 100 Tm (Hi) Tj ET",
         {100, 95.86, 118.88, 114.36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        fptest::TempDir dir;
        page.save(dir / "word.pdf");
        double word[4];
        ASSERT_TRUE(wordBox(dir / "word.pdf", word));
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        PDFTextLayer* text = nullptr;
        for (PDFLayer* l = model.layers()->first; l; l = l->next)
            if (l->getKind() == PDFLayer::kText)
                text = static_cast<PDFTextLayer*>(l);
        ASSERT_NE(text, nullptr);
        const double midX = (c.expected[0] + c.expected[2]) / 2;
        const double midY = (c.expected[1] + c.expected[3]) / 2;
        // Only the last glyph's trailing spacing differs from pdftotext's box: it ends at the
        // last glyph's advance, character spacing included or not.
        const bool spaced = std::string(c.name) == "character spacing";
        for (int i = 0; i < 4; ++i) {
            if (!(spaced && i == 2)) {
                EXPECT_NEAR(word[i], c.expected[i], 0.06) << "pdftotext side " << i;
            }
        }
        struct Probe {
            double x, y;
        };
        const double in = 0.25, out = 0.5;
        const Probe inside[] = {{c.expected[0] + in, midY},
                                {c.expected[2] - in, midY},
                                {midX, c.expected[1] + in},
                                {midX, c.expected[3] - in},
                                {midX, midY}};
        const Probe outside[] = {{c.expected[0] - out, midY},
                                 {c.expected[2] + out, midY},
                                 {midX, c.expected[1] - out},
                                 {midX, c.expected[3] + out}};
        for (const Probe& p : inside)
            EXPECT_TRUE(text->glyphsNearPoint(p.x, p.y, 0)) << p.x << " " << p.y;
        for (const Probe& p : outside) {
            EXPECT_FALSE(text->glyphsNearPoint(p.x, p.y, 0)) << p.x << " " << p.y;
            EXPECT_TRUE(text->glyphsNearPoint(p.x, p.y, 1)) << p.x << " " << p.y;
        }
        // The layer's own box is the font box around the glyphs and holds points no glyph
        // covers.
        double box[4];
        ASSERT_TRUE(text->getBBox(box, {}));
        EXPECT_LT(box[0], c.expected[0] - out);
        EXPECT_GT(box[3], c.expected[3] + out);
    }
}
