// The colour layer's text operations on a ReportLab page of mark texts: one text object showing
// two runs apart ("Sheet $[SheetNo]" and "of 12"), read as the sheet tools read pages. Split by
// its outlines, the text becomes two layers, and the page written from them shows the same words
// in the same places (pdftotext -bbox); the placeholder is found in its layer and filled in
// there, and the page written then shows the value (pdftotext).
#include "trapping/color_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

fs::path markTexts(const fs::path& dir) {
    const fs::path pdf = dir / "texts.pdf";
    const std::string script = "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pagesize=(300, 100))\n"
                               "t = c.beginText()\n"
                               "t.setFont('Helvetica', 12)\n"
                               "t.setTextOrigin(20, 50)\n"
                               "t.textOut('Sheet $[SheetNo]')\n"
                               "t.moveCursor(160, 0)\n"
                               "t.textOut('of 12')\n"
                               "c.drawText(t)\n"
                               "c.showPage(); c.save()\n";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return pdf;
}

// pdftotext -bbox words as "word x0 y0 x1 y1" rounded to a tenth of a point.
std::vector<std::string> words(const fs::path& pdf) {
    const auto r = fptest::runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = r.out.find("<word ", at)) != std::string::npos) {
        const size_t end = r.out.find("</word>", at);
        const std::string w = r.out.substr(at, end - at);
        auto attr = [&](const char* k) {
            const size_t p = w.find(std::string(k) + "=\"");
            return std::to_string(std::lround(std::stod(w.substr(p + std::strlen(k) + 2)) * 10));
        };
        out.push_back(w.substr(w.find('>') + 1) + " " + attr("xMin") + " " + attr("yMin") + " " +
                      attr("xMax") + " " + attr("yMax"));
        at = end;
    }
    return out;
}

std::vector<ColorLayer*> textLayers(Page& page) {
    std::vector<ColorLayer*> out;
    for (Layer* l = page.root()->first(); l; l = l->next())
        if (l->isColorLayer() && l->isText())
            out.push_back(static_cast<ColorLayer*>(l));
    return out;
}

} // namespace

TEST(ColorLayer, TextSplitsByItsOutlinesAndFillsItsPlaceholders) {
    if (!fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext missing";
    bindHost();
    fptest::TempDir work;
    const fs::path source = markTexts(work.path());
    const std::vector<std::string> before = words(source);
    ASSERT_EQ(before.size(), 4u);
    TestDoc doc(source);
    AnyInfo info;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Loaded,
                 Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    std::vector<ColorLayer*> texts = textLayers(*page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0]->isOnPaperOnlyText());
    ASSERT_TRUE(texts[0]->splitByOutlines(*page->root()));
    texts = textLayers(*page);
    ASSERT_EQ(texts.size(), 2u);
    // A single piece does not split again.
    EXPECT_FALSE(texts[1]->splitByOutlines(*page->root()));
    EXPECT_EQ(textLayers(*page).size(), 2u);
    ASSERT_TRUE(page->writeContents(PageViews::Kept)) << messagesOf(info);
    const fs::path split = work / "split.pdf";
    doc.save(split);
    EXPECT_EQ(qpdfCheck(split), "");
    EXPECT_EQ(words(split), before);

    // The placeholder is the first piece's, filled in there.
    const std::u16string field = u"$[SheetNo]";
    EXPECT_TRUE(texts[0]->containsPlaceholder(field.data(), int32_t(field.size())));
    EXPECT_FALSE(texts[1]->containsPlaceholder(field.data(), int32_t(field.size())));
    const std::u16string name = u"$[SheetNo]", value = u"7";
    EXPECT_EQ(texts[0]->replacePlaceholder(name.data(), int32_t(name.size()), value.data(),
                                           int32_t(value.size()), 1,
                                           ObjTextStr::SheetIdVariant::Plain),
              1);
    EXPECT_FALSE(texts[0]->containsPlaceholder(field.data(), int32_t(field.size())));
    const std::u16string seven = u"7";
    EXPECT_TRUE(texts[0]->containsPlaceholder(seven.data(), int32_t(seven.size())));
    // The page written now shows the value.
    ASSERT_TRUE(page->writeContents(PageViews::Kept)) << messagesOf(info);
    const fs::path filled = work / "filled.pdf";
    doc.save(filled);
    EXPECT_EQ(qpdfCheck(filled), "");
    const auto text = fptest::runProgram({"pdftotext", filled.string(), "-"});
    EXPECT_NE(text.out.find("Sheet 7"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("$[SheetNo]"), std::string::npos) << text.out;
}

// Filling in a placeholder changes the text's bytes; re-applying its strings gives the layer
// the shape of the text it now shows: its box ends where pdftotext puts the end of the value
// on the page written from it, not at the end of the placeholder's glyphs, and a point on the
// placeholder's last glyph is no longer in the text.
TEST(ColorLayer, RefreshedTextTakesTheShapeOfItsFilledInStrings) {
    if (!fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext missing";
    bindHost();
    fptest::TempDir work;
    const fs::path source = markTexts(work.path());
    TestDoc doc(source);
    AnyInfo info;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept, ObjText::Glyphs::Loaded,
                 Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    ASSERT_TRUE(textLayers(*page)[0]->splitByOutlines(*page->root()));
    ColorLayer* sheet = textLayers(*page)[0];
    const double um = 25400.0 / 72;
    ObjRef<ObjRect> before = ObjRef<ObjRect>::adopt(sheet->getBBox());
    ASSERT_TRUE(before);
    // The stem of the placeholder's last glyph, "]", which ends the run.
    const double lastGlyphX = before->x1 - 0.4 * um, midY = (before->y0 + before->y1) / 2;
    ASSERT_TRUE(sheet->hitTest(lastGlyphX, midY, 0.5 * um));
    EXPECT_EQ(sheet->refreshText(0), 0) << "nothing changed yet";
    const std::u16string name = u"$[SheetNo]", value = u"7";
    ASSERT_EQ(sheet->replacePlaceholder(name.data(), int32_t(name.size()), value.data(),
                                        int32_t(value.size()), 1,
                                        ObjTextStr::SheetIdVariant::Plain),
              1);
    EXPECT_GE(sheet->refreshText(0), 1);
    ObjRef<ObjRect> after = ObjRef<ObjRect>::adopt(sheet->getBBox());
    ASSERT_TRUE(after);
    EXPECT_FALSE(sheet->hitTest(lastGlyphX, midY, 0.5 * um));

    ASSERT_TRUE(page->writeContents(PageViews::Kept)) << messagesOf(info);
    const fs::path filled = work / "filled.pdf";
    doc.save(filled);
    double end = -1;
    for (const std::string& w : words(filled)) {
        std::istringstream in(w);
        std::string word;
        double x0, y0, x1, y1;
        in >> word >> x0 >> y0 >> x1 >> y1;
        if (word == "7")
            end = x1 / 10;
    }
    ASSERT_GT(end, 0) << "the value is not on the page";
    EXPECT_NEAR(after->x1 / um, end, 1.0);
    EXPECT_LT(after->x1, before->x1 - 20 * um);
    // A second refresh has nothing left to re-apply; every run can be re-applied on request.
    EXPECT_EQ(sheet->refreshText(0), 0);
    EXPECT_GE(sheet->refreshText(1), 1);
}
