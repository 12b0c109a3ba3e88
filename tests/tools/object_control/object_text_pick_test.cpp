// A click on text selects the word under the pointer: 14-point lines 16 points apart, long and
// short words each shown on its own, by cairo (embedded DejaVu Sans) and ReportLab (Helvetica
// without a font program). Which word was taken is told by deleting the selection and asking
// pdftotext -bbox which word is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "obj_window_support.h"
#include "object_support.h"
#include "settings/layer_data.h"

namespace {

// Three lines of words, baselines 16 points apart on a 300 x 200 page (cairo's y downwards).
const char* const kCairoWords = R"(
c.select_font_face('DejaVu Sans')
c.set_font_size(14)
def words(y, ws):
    x = 20
    for w in ws:
        c.move_to(x, y)
        c.show_text(w)
        x += c.text_extents(w + '  ')[4]
words(60, ['Typesetting', 'of', 'a', 'proof'])
words(76, ['in', 'magenta', 'ink', 'I'])
words(92, ['Registration', 'at', 'it'])
)";

// The same lines by ReportLab, one drawString a word (y upwards).
const char* const kReportLabWords = R"(
c.setPageSize((300, 200))
c.setFont('Helvetica', 14)
def words(y, ws):
    x = 20
    for w in ws:
        c.drawString(x, y, w)
        x += c.stringWidth(w + '  ', 'Helvetica', 14)
words(140, ['Typesetting', 'of', 'a', 'proof'])
words(124, ['in', 'magenta', 'ink', 'I'])
words(108, ['Registration', 'at', 'it'])
c.showPage()
)";

// The same lines in cyan, magenta and yellow.
const char* const kColouredWords = R"(
c.setPageSize((300, 200))
c.setFont('Helvetica', 14)
def words(y, ws, cmyk):
    c.setFillColorCMYK(*cmyk)
    x = 20
    for w in ws:
        c.drawString(x, y, w)
        x += c.stringWidth(w + '  ', 'Helvetica', 14)
words(140, ['Typesetting', 'of', 'a', 'proof'], (1, 0, 0, 0))
words(124, ['in', 'magenta', 'ink', 'I'], (0, 1, 0, 0))
words(108, ['Registration', 'at', 'it'], (0, 0, 1, 0))
c.showPage()
)";

// Where in a word's pdftotext box the click goes, as fractions of its width and height.
struct Spot {
    const char* name;
    double fx, fy;
};
const Spot kSpots[] = {
    {"middle", 0.5, 0.5},        {"upper half", 0.5, 0.8},     {"lower part", 0.5, 0.2},
    {"near the left", 0.1, 0.5}, {"near the right", 0.9, 0.5},
};

void expectEachClickTakesItsWord(objtest::Maker maker, const char* script) {
    objtest::ObjSetup s(script, maker);
    const auto words = objwin::wordBoxes(s.file);
    ASSERT_EQ(words.size(), 11u);
    for (const auto& [word, b] : words) {
        for (const Spot& spot : kSpots) {
            SCOPED_TRACE(word + " " + spot.name);
            const double x = b[0] + spot.fx * (b[2] - b[0]);
            const double y = b[1] + spot.fy * (b[3] - b[1]);
            ASSERT_TRUE(s.clickAt(x, y));
            ASSERT_EQ(s.data->selectedCount(), 1);
            ASSERT_TRUE(s.data->DeleteSelection());
            const auto left = objwin::wordBoxes(s.saved("deleted.pdf"));
            EXPECT_EQ(left.size(), words.size() - 1);
            EXPECT_EQ(left.count(word), 0u);
            ASSERT_TRUE(s.data->Undo());
        }
    }
    // Undo brought every word back where it was.
    const auto after = objwin::wordBoxes(s.saved("restored.pdf"));
    ASSERT_EQ(after.size(), words.size());
    for (const auto& [word, b] : words)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(after.at(word)[i], b[i], 0.05) << word;
}

} // namespace

TEST(ObjectTextPicking, AClickTakesTheWordUnderIt) {
    WINDOWTEST_NEED_HOST();
    {
        SCOPED_TRACE("cairo");
        expectEachClickTakesItsWord(objtest::Maker::Cairo, kCairoWords);
    }
    {
        SCOPED_TRACE("ReportLab");
        expectEachClickTakesItsWord(objtest::Maker::ReportLab, kReportLabWords);
    }
}

TEST(ObjectTextPicking, AClickBesideTheWordsStillTakesANearOne) {
    WINDOWTEST_NEED_HOST();
    objtest::ObjSetup s(kReportLabWords, objtest::Maker::ReportLab);
    const auto words = objwin::wordBoxes(s.file);
    ASSERT_EQ(words.size(), 11u);
    // Just right of the last word of the first line, outside every glyph: the tolerance of the
    // click still reaches it.
    const std::vector<double>& proof = words.at("proof");
    ASSERT_TRUE(s.clickAt(proof[2] + 1, (proof[1] + proof[3]) / 2));
    ASSERT_EQ(s.data->selectedCount(), 1);
    ASSERT_TRUE(s.data->DeleteSelection());
    const auto left = objwin::wordBoxes(s.saved("deleted.pdf"));
    EXPECT_EQ(left.count("proof"), 0u);
    EXPECT_EQ(left.size(), words.size() - 1);
    // Far from any text nothing is taken.
    EXPECT_FALSE(s.clickAt(250, 30));
    EXPECT_EQ(s.data->selectedCount(), 0);
}

TEST(ObjectTextPicking, TheEyedropperTakesTheColourOfTheWordUnderIt) {
    WINDOWTEST_NEED_HOST();
    objtest::ObjSetup s(kColouredWords, objtest::Maker::ReportLab);
    const auto words = objwin::wordBoxes(s.file);
    ASSERT_EQ(words.size(), 11u);
    AVPageView pv = AVDocGetPageView(s.view->view());
    struct Case {
        const char* word;
        double fy;     // height in the word's box
        int component; // the ink at 100 %
    };
    // The top of a lower line and the foot of an upper one, where the font boxes of the lines
    // overlap.
    const Case cases[] = {
        {"magenta", 0.85, 1}, {"ink", 0.85, 1}, {"at", 0.85, 2},          {"of", 0.15, 0},
        {"proof", 0.15, 0},   {"I", 0.15, 1},   {"Registration", 0.5, 2}, {"a", 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::vector<double>& b = words.at(c.word);
        ASFixedPoint p{DoubleToFixed((b[0] + b[2]) / 2),
                       DoubleToFixed(b[1] + c.fy * (b[3] - b[1]))};
        AVDevCoord dx = 0, dy = 0;
        AVPageViewPointToDevice(pv, &p, &dx, &dy);
        ASSERT_TRUE(s.data->PickColor(dx, dy));
        double v[32];
        ASSERT_EQ(s.data->GetEditValues(v), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], i == c.component ? 1 : 0) << i;
    }
}
