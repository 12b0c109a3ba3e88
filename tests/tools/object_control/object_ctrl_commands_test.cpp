// The object-control panel's commands by their results on cairo pages in the host's page view:
// Ungroup splits a text line into words and a path into its sub-paths, the text-line and
// text-block buttons take a line and a paragraph (pdftotext -bbox and mutool trace), Paste puts
// the copied objects where they were on a page like theirs and centres them on a page of
// another size, and an engaged panel has the framework make its host tool the active tool of a
// document that becomes active.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/acrobat_events.h"
#include "views/view_state.h"

using namespace objwin;

namespace {

// Three lines of words two blanks apart, each word shown on its own (cairo joins a line's words
// into one TJ of a string each), 16 points apart, a word far below, and one string of three
// words: 400 x 300 points, cairo's y downwards.
const char* const kParagraph = R"(
c.select_font_face('DejaVu Sans')
c.set_font_size(14)
def words(y, ws):
    x = 40
    for w in ws:
        c.move_to(x, y)
        c.show_text(w)
        x += c.text_extents(w + '  ')[4]
words(60, ['Alpha', 'Beta', 'Gamma', 'Kappa', 'Omega'])
words(76, ['Delta', 'Epsilon'])
words(92, ['Zeta'])
c.move_to(40, 260)
c.show_text('Far')
c.move_to(220, 200)
c.show_text('One two three')
)";

// The strings the content of page 1 shows (pikepdf: the string operands of Tj, TJ, ' and ").
int shownStrings(const fs::path& pdf) {
    const std::string out = settingstest::runPython(R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
n = 0
for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
    o = str(op)
    if o in ('Tj', "'", '"'):
        n += 1
    elif o == 'TJ':
        n += sum(1 for v in operands[0] if isinstance(v, pikepdf.String))
print(n)
)py",
                                                    {pdf.string()});
    return out.empty() ? -1 : std::stoi(out);
}

class ObjectCtrlTextCommands : public ObjectView {
protected:
    std::string script() const override { return kParagraph; }
    void clickWord(const std::vector<double>& b) {
        play(at("click", (b[0] + b[2]) / 2, (b[1] + b[3]) / 2));
    }
    // The selection's box holds the centres of exactly these words of the page (its box is
    // the font's box around each glyph, so it reaches beyond pdftotext's word boxes, yet not
    // to the middle of a word beside or below).
    void expectSelectionHolds(const std::map<std::string, std::vector<double>>& words,
                              const std::vector<const char*>& held) {
        const double* s = host->data()->selectionBox();
        for (const auto& [w, b] : words) {
            const double x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2;
            const bool inside = x >= s[0] && x <= s[2] && y >= s[1] && y <= s[3];
            bool wanted = false;
            for (const char* h : held)
                wanted = wanted || w == h;
            EXPECT_EQ(inside, wanted) << w;
        }
    }
};

} // namespace

TEST_F(ObjectCtrlTextCommands, TheLineAndBlockButtonsTakeALineAndAParagraph) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    auto words = wordBoxes(saved("original.pdf"));
    ASSERT_EQ(words.size(), 12u);
    struct Case {
        const char* clicked;
        int button; // 0 the line button, 1 the block button
        int count;
        std::vector<const char*> held; // the words the selection then holds
    };
    const Case cases[] = {
        {"Alpha", 0, 5, {"Alpha", "Beta", "Gamma", "Kappa", "Omega"}},
        {"Gamma", 0, 5, {"Alpha", "Beta", "Gamma", "Kappa", "Omega"}}, // both ways
        {"Omega", 0, 5, {"Alpha", "Beta", "Gamma", "Kappa", "Omega"}}, // backwards
        {"Epsilon", 0, 2, {"Delta", "Epsilon"}},
        {"Zeta", 0, 1, {"Zeta"}},
        // The three lines, not the far word nor the string to the right.
        {"Beta", 1, 8, {"Alpha", "Beta", "Gamma", "Kappa", "Omega", "Delta", "Epsilon", "Zeta"}},
        {"Zeta", 1, 8, {"Alpha", "Beta", "Gamma", "Kappa", "Omega", "Delta", "Epsilon", "Zeta"}},
        {"Far", 1, 1, {"Far"}},
        {"Far", 0, 1, {"Far"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clicked) + (c.button ? " block" : " line"));
        clickWord(words[c.clicked]);
        ASSERT_EQ(data->selectedCount(), 1);
        expectSelectionHolds(words, {c.clicked});
        wxBitmapButton* button = c.button ? p->m_textBlockButton : p->m_textLineButton;
        ASSERT_TRUE(button->IsEnabled());
        fptest::clickButton(button);
        EXPECT_EQ(data->selectedCount(), c.count);
        expectSelectionHolds(words, c.held);
    }
    // Nothing on the page changed.
    EXPECT_FALSE(DlgObjectCtrl::CanUndo(p));
}

TEST_F(ObjectCtrlTextCommands, UngroupSplitsAStringIntoWords) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    const fs::path original = saved("original.pdf");
    const auto words = wordBoxes(original);
    const int strings = shownStrings(original);
    ASSERT_EQ(strings, 10);
    // One string: a click on "two" takes all three words.
    clickWord(words.at("two"));
    ASSERT_EQ(data->selectedCount(), 1);
    expectSelectionHolds(words, {"One", "two", "three"});
    ASSERT_TRUE(DlgObjectCtrl::CanUngroup(p));
    DlgObjectCtrl::CmdUngroup(p);
    const fs::path split = saved("split.pdf");
    EXPECT_EQ(shownStrings(split), strings + 2);
    // The same words in the same places.
    const auto after = wordBoxes(split);
    ASSERT_EQ(after.size(), words.size());
    for (const auto& [w, b] : words)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(after.at(w)[i], b[i], 0.05) << w << " side " << i;
    // "two" is an object of its own now: a click on it takes it alone, and deleting it leaves
    // the words beside it.
    clickWord(words.at("two"));
    ASSERT_EQ(data->selectedCount(), 1);
    DlgObjectCtrl::CmdDelete(p);
    const auto left = wordBoxes(saved("deleted.pdf"));
    EXPECT_EQ(left.count("two"), 0u);
    EXPECT_EQ(left.count("One"), 1u);
    EXPECT_EQ(left.count("three"), 1u);
    EXPECT_EQ(left.size(), words.size() - 1);
    DlgObjectCtrl::CmdUndo(p);
    DlgObjectCtrl::CmdUndo(p);
    EXPECT_EQ(shownStrings(saved("undone.pdf")), strings);
}

namespace {

// One red path of two rectangles, and a blue rectangle.
const char* const kTwoPartPath = R"(
c.set_source_rgb(1, 0, 0)
c.rectangle(40, 40, 60, 40)
c.rectangle(150, 60, 50, 30)
c.fill()
c.set_source_rgb(0, 0, 1)
c.rectangle(230, 200, 40, 40)
c.fill()
)";

class ObjectCtrlPathCommands : public ObjectView {
protected:
    std::string script() const override { return kTwoPartPath; }
};

} // namespace

TEST_F(ObjectCtrlPathCommands, UngroupSplitsAPathIntoItsSubPaths) {
    DlgObjectCtrl* p = host->panel;
    std::vector<Painted> before = painted("before.pdf");
    ASSERT_EQ(before.size(), 2u);
    // The red path: one box over both rectangles.
    const double whole[4] = {40, 210, 200, 260};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(before[0].box[i], whole[i], 0.01) << i;
    play(at("click", 70, 240));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    ASSERT_TRUE(DlgObjectCtrl::CanUngroup(p));
    DlgObjectCtrl::CmdUngroup(p);
    const std::vector<Painted> after = painted("after.pdf");
    ASSERT_EQ(after.size(), 3u);
    const double left[4] = {40, 220, 100, 260};
    const double right[4] = {150, 210, 200, 240};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after[0].box[i], left[i], 0.01) << i;
        EXPECT_NEAR(after[1].box[i], right[i], 0.01) << i;
        EXPECT_NEAR(after[2].box[i], before[1].box[i], 0.01) << i;
    }
    EXPECT_EQ(after[0].color, "1,0,0");
    EXPECT_EQ(after[1].color, "1,0,0");
    // Each part is an object of its own now.
    play(at("click", 175, 225));
    EXPECT_EQ(host->data()->selectedCount(), 1);
    const double* s = host->data()->selectionBox();
    EXPECT_NEAR(s[0], 150, 0.5);
    EXPECT_NEAR(s[2], 200, 0.5);
    DlgObjectCtrl::CmdUndo(p);
    EXPECT_EQ(painted("undone.pdf").size(), 2u);
}

namespace {

// Page 1: the four rectangles (400 x 300); page 2: 300 x 200 with one black square.
const char* const kTwoPages = R"(
for (x, y, w, h, col) in [(40, 40, 60, 40, (1, 0, 0)), (150, 60, 40, 80, (0, 1, 0)),
                          (230, 30, 80, 30, (0, 0, 1)), (60, 180, 50, 70, (1, 1, 0))]:
    c.set_source_rgb(*col)
    c.rectangle(x, y, w, h)
    c.fill()
c.show_page()
surface.set_size(300, 200)
c.set_source_rgb(0, 0, 0)
c.rectangle(10, 10, 20, 20)
c.fill()
)";

class ObjectCtrlPaste : public ObjectView {
protected:
    std::string script() const override { return kTwoPages; }
    // The painted objects of page n of a saved copy.
    std::vector<Painted> paintedOnPage(const std::string& name, int n) {
        const fs::path all = saved(name);
        const fs::path one = setup->dir.path() / ("page_" + name);
        const fptest::RunResult r = fptest::runProgram(
            {"qpdf", all.string(), "--pages", ".", std::to_string(n), "--", one.string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return tracePainted(one);
    }
};

} // namespace

TEST_F(ObjectCtrlPaste, PasteKeepsThePlaceOnALikePageAndCentresOnAnother) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    // The green rectangle: 150..190 wide, 160..240 high in page points.
    play(at("click", 170, 200));
    ASSERT_EQ(data->selectedCount(), 1);
    DlgObjectCtrl::CmdCopy(p);
    ASSERT_TRUE(DlgObjectCtrl::CanPaste(p));

    // The same page: the copy lies on the original, painted last and selected.
    DlgObjectCtrl::CmdPaste(p);
    std::vector<Painted> now = paintedOnPage("same.pdf", 1);
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(now.back().color, "0,1,0");
    const double green[4] = {150, 160, 190, 240};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(now.back().box[i], green[i], 0.01) << i;
    EXPECT_EQ(data->selectedCount(), 1);
    DlgObjectCtrl::CmdUndo(p);
    EXPECT_EQ(paintedOnPage("undone.pdf", 1).size(), 4u);

    // Page 2 is smaller: the copy's centre goes to its centre (150, 100).
    AVPageViewGoTo(pv, 1);
    ASSERT_TRUE(fphost::iterateUntil([&] { return data->GetCurrentPage() == 1; }));
    ASSERT_TRUE(DlgObjectCtrl::CanPaste(p));
    DlgObjectCtrl::CmdPaste(p);
    now = paintedOnPage("other.pdf", 2);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].color, "0,0,0");
    EXPECT_EQ(now[1].color, "0,1,0");
    const double centred[4] = {130, 60, 170, 140};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(now[1].box[i], centred[i], 0.01) << i;
    // Page 1 kept its four.
    EXPECT_EQ(paintedOnPage("other.pdf", 1).size(), 4u);
}

namespace {

class ObjectCtrlEngaged : public ObjectView {};

} // namespace

// The panel's answer to the framework's tool-active question is whether it is engaged (tool
// data and its click handler): after a viewing tool took the mouse, the palette's tool made
// active again enters the panel anew, and it takes clicks again.
TEST_F(ObjectCtrlEngaged, ThePanelIsActiveWhileItHasToolDataAndTakesClicks) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    EXPECT_TRUE(p->IsToolEngaged());
    EXPECT_TRUE(p->IsToolActive());
    // A viewing tool: the tool data stays bound, clicks are not the panel's.
    p->OnOtherToolSelected(false);
    EXPECT_FALSE(p->IsToolActive());
    EXPECT_EQ(data->documentView(), doc);
    play(at("click", 170, 200));
    EXPECT_EQ(data->selectedCount(), 0);
    // The palette's tool again (as the palette passes its activation on).
    p->OnToolActivated();
    EXPECT_TRUE(p->IsToolActive());
    play(at("click", 170, 200));
    EXPECT_EQ(data->selectedCount(), 1);
    // Once more while engaged: nothing is entered twice, the selection stays.
    p->OnToolActivated();
    EXPECT_EQ(data->selectedCount(), 1);

    // Another document made active (as the palette passes it on): the panel follows it and
    // stays engaged.
    const fs::path second = setup->dir.path() / "second.pdf";
    fs::copy_file(setup->file, second);
    auto other = std::make_unique<settingstest::HostView>(second);
    p->OnDocActivated(other->view());
    EXPECT_EQ(CurrentDocument(), other->view());
    EXPECT_EQ(data->documentView(), other->view());
    EXPECT_TRUE(p->IsToolActive());
    // Left: not active.
    p->ShowTool(false);
    EXPECT_FALSE(p->IsToolActive());
    host.reset();
    other.reset();
}
