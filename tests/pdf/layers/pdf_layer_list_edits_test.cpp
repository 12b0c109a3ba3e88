// List edits that reach into forms: duplicating the selection, the boxes of the layers using
// given inks and the count of white objects, judged by the renders and traces of mutool.
#include "pdf/layers/pdf_layer_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using layerstest::runPass;

namespace {

// The glyphs mutool traces on the first page ("A 10 10" per glyph), sorted.
std::vector<std::string> tracedGlyphs(const std::filesystem::path& pdf) {
    const auto r = fptest::runProgram({"mutool", "trace", pdf.string(), "1"});
    std::vector<std::string> glyphs;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<g ") == std::string::npos)
            continue;
        auto attr = [&](const char* key) {
            const std::string k = std::string(" ") + key + "=\"";
            const size_t at = line.find(k);
            if (at == std::string::npos)
                return std::string();
            const size_t from = at + k.size();
            return line.substr(from, line.find('"', from) - from);
        };
        glyphs.push_back(attr("unicode") + " " + attr("x") + " " + attr("y"));
    }
    std::sort(glyphs.begin(), glyphs.end());
    return glyphs;
}

bool selectFirstOf(PDFLayerList& list, PDFLayer::Kind kind) {
    for (PDFLayer* l = list.first; l; l = l->next)
        if (l->getKind() == kind) {
            l->selected = true;
            return true;
        }
    return false;
}

PDFFormLayer* firstForm(PDFLayerList& list) {
    for (PDFLayer* l = list.first; l; l = l->next)
        if (l->getKind() == PDFLayer::kForm)
            return static_cast<PDFFormLayer*>(l);
    return nullptr;
}

} // namespace

// A duplicate lies on its source: the page renders as before, and text after a duplicated
// string starts where it did (mutool trace: the duplicated glyph twice, the others unmoved).
TEST(PDFLayerListEdits, DuplicatesLieOnTheirSourcesAlsoInsideForms) {
    struct Case {
        const char* name;
        const char* content;
        const char* form; // the content of Fm0 ("" for none)
        PDFLayer::Kind kind;
        int fills; // "re f" in the stored page and form
        // A glyph drawn twice darkens its anti-aliased edges: text is judged by the trace.
        bool sameRender;
    };
    const Case cases[] = {
        {"path", "0 1 0 0 k 10 10 50 50 re f 1 0 0 0 k 100 10 50 50 re f", "", PDFLayer::kPath, 3,
         true},
        {"text", "BT /F1 20 Tf 10 10 Td (A) Tj (B) Tj ET", "", PDFLayer::kText, 0, false},
        {"inside a form", "q 1 0 0 1 20 30 cm /Fm0 Do Q",
         "0 1 0 0 k 0 0 40 40 re f 0 0 1 0 k 50 0 40 40 re f", PDFLayer::kPath, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        if (*c.form)
            page.addForm("Fm0", c.form);
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
            PDFLayerList* list = m.layers();
            if (PDFFormLayer* form = firstForm(*list)) {
                EXPECT_TRUE(selectFirstOf(*form->innerList(), c.kind));
                form->selected = true;
            } else {
                EXPECT_TRUE(selectFirstOf(*list, c.kind));
            }
            return list->duplicateSelected();
        }));
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        if (c.sameRender)
            EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"),
                      0);
        std::vector<std::string> glyphs = tracedGlyphs(dir / "before.pdf");
        if (!glyphs.empty()) {
            glyphs.push_back(glyphs.front()); // "A" sorts first and is drawn twice
            std::sort(glyphs.begin(), glyphs.end());
        }
        EXPECT_EQ(tracedGlyphs(dir / "after.pdf"), glyphs);
        std::string stored = costest::streamData(page.contents());
        CosObj xobjects = page.category("XObject");
        for (const PDFEntry& e : pdfEntries(xobjects))
            if (CosNameValue(e.key) != ASAtomFromString("Fm0"))
                stored += costest::streamData(e.value);
        int fills = 0;
        for (size_t at = stored.find("re\nf"); at != std::string::npos;
             at = stored.find("re\nf", at + 1))
            ++fills;
        if (c.fills)
            EXPECT_EQ(fills, c.fills) << stored;
    }
}

// Boxes of the layers using an ink and white objects, through an open and a closed form.
TEST(PDFLayerListEdits, InkBoxesAndWhiteObjectsReachIntoForms) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open form" : "closed form");
        ContentPage page("1 0 0 0 k 300 300 10 10 re f q 1 0 0 1 100 200 cm /Fm0 Do Q");
        page.addForm("Fm0", "0 1 0 0 k 0 0 40 20 re f 0 0 0 0 k 50 0 10 10 re f");
        PDFPage model(nullptr, open ? 1 : 0, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        PDFLayerList& list = *model.layers();
        const ASAtom cyan = ASAtomFromString("Cyan"), magenta = ASAtomFromString("Magenta");
        double box[4] = {};
        ASSERT_TRUE(list.getColorantBBox(box, page.resources(), &magenta, 1, true, false));
        // Open: the magenta rectangle alone; closed (its layers not parsed): the form's box.
        const double magentaBox[4] = {100, 200, open ? 140.0 : 200.0, open ? 220.0 : 300.0};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], magentaBox[i], 0.01) << i;
        // Cyan: the page's rectangle, and a closed form as a whole.
        ASSERT_TRUE(list.getColorantBBox(box, page.resources(), &cyan, 1, true, false));
        const double cyanBox[4] = {open ? 300.0 : 100.0, open ? 300.0 : 200.0, 310, 310};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], cyanBox[i], 0.01) << i;
        PDFFormLayer* form = firstForm(list);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->isWhiteFor(page.resources(), &cyan, 1, nullptr), open);
        EXPECT_EQ(list.countWhiteObjects(page.resources(), &cyan, 1, nullptr), open ? 1 : 0);
    }
}

namespace {

// A drawing layer's identity in the pages below: "P" and the x0 of a path, "T" for text.
std::string idOf(PDFLayer* l) {
    double b[4];
    if (!l->isPainted() || l->isClip())
        return "";
    if (l->getKind() == PDFLayer::kText)
        return "T";
    if (l->getKind() != PDFLayer::kPath || !l->getBBox(b, false, false))
        return "";
    return "P" + std::to_string(static_cast<int>(std::lround(b[0])));
}

std::vector<std::string> drawingOrder(PDFLayerList& list) {
    std::vector<std::string> order;
    for (PDFLayer* l = list.first; l; l = l->next)
        if (std::string id = idOf(l); !id.empty())
            order.push_back(id);
    return order;
}

} // namespace

// Moving the selection forward or back: all at once, or stepwise past what it does not
// overlap; clips and text objects go with a moved layer, so nothing but the order changes.
TEST(PDFLayerListEdits, ReorderingMovesOnlyTheOrder) {
    struct Case {
        const char* name;
        const char* content;
        const char* selected; // the layer to select
        bool toFront, stepwise;
        std::vector<std::string> order; // the drawing layers afterwards
        bool sameRender;                // nothing moved over or under another object
    };
    // P0 and P100 apart, P5 over P0, P200 apart.
    const char* const four = "1 0 0 0 k 0 0 20 20 re f 0 1 0 0 k 100 0 20 20 re f "
                             "0 0 1 0 k 5 5 20 20 re f 0 0 0 1 k 200 0 20 20 re f";
    const Case cases[] = {
        {"to front at once", four, "P0", true, false, {"P100", "P5", "P200", "P0"}, false},
        {"to front stepwise stops after the first overlap",
         four,
         "P0",
         true,
         true,
         {"P100", "P5", "P0", "P200"},
         false},
        {"to back stepwise: nothing overlapped",
         four,
         "P200",
         false,
         true,
         {"P200", "P0", "P100", "P5"},
         true},
        {"to back at once", four, "P5", false, false, {"P5", "P0", "P100", "P200"}, false},
        {"out from under a clip",
         "q 0 0 50 50 re W n 1 0 0 0 k 0 0 100 100 re f Q 0 1 0 0 k 200 200 50 50 re f",
         "P0",
         true,
         false,
         {"P200", "P0"},
         true},
        {"text past a path",
         "BT /F1 20 Tf 300 10 Td (A) Tj ET 0 1 0 0 k 10 10 50 50 re f",
         "T",
         true,
         false,
         {"P10", "T"},
         true},
        {"a path into a run of text it overlaps",
         "0 1 0 0 k 295 5 20 30 re f BT /F1 20 Tf 300 10 Td (A) Tj (B) Tj ET",
         "P295",
         true,
         true,
         {"T", "P295", "T"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        std::vector<std::string> order;
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
            PDFLayerList& list = *m.layers();
            for (PDFLayer* l = list.first; l; l = l->next)
                l->selected = idOf(l) == c.selected;
            const bool moved = list.reorderSelected(c.toFront, c.stepwise);
            order = drawingOrder(list);
            return moved;
        }));
        EXPECT_EQ(order, c.order);
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        const int difference =
            layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb");
        if (c.sameRender)
            EXPECT_EQ(difference, 0);
        else
            EXPECT_GT(difference, 0);
    }
}
