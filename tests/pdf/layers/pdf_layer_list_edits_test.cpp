// List edits that reach into forms: duplicating, moving and removing the selection, the boxes of
// the layers using given inks, the count of white objects and the lists and forms holding a
// layer, judged by the renders and traces of mutool.
#include "pdf/layers/pdf_layer_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/layers/pdf_com_layer.h"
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
        ASSERT_TRUE(list.getColorantBBox(box, page.resources(), &magenta, 1, {.clipped = true}));
        // Open: the magenta rectangle alone; closed (its layers not parsed): the form's box.
        const double magentaBox[4] = {100, 200, open ? 140.0 : 200.0, open ? 220.0 : 300.0};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], magentaBox[i], 0.01) << i;
        // Cyan: the page's rectangle, and a closed form as a whole.
        ASSERT_TRUE(list.getColorantBBox(box, page.resources(), &cyan, 1, {.clipped = true}));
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
    if (l->getKind() != PDFLayer::kPath || !l->getBBox(b, {}))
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
        int nth = -1;                   // only the nth layer with that identity (-1: each)
    };
    const char* const run = "BT /F1 20 Tf 300 10 Td (A) Tj (B) Tj (C) Tj ET "
                            "0 1 0 0 k 10 100 50 50 re f";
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
         "0 1 0 0 k 295 5 20 30 re f BT 0 g /F1 20 Tf 300 10 Td (A) Tj (B) Tj ET",
         "P295",
         true,
         true,
         {"T", "P295", "T"},
         false},
        {"the middle string of a run to the front",
         run,
         "T",
         true,
         false,
         {"T", "T", "P10", "T"},
         true,
         1},
        {"the first string of a run to the back",
         run,
         "T",
         false,
         false,
         {"T", "T", "T", "P10"},
         true,
         0},
        {"the last string of a run to the back past a path",
         "0 1 0 0 k 10 100 50 50 re f BT /F1 20 Tf 300 10 Td (A) Tj (B) Tj (C) Tj ET",
         "T",
         false,
         false,
         {"T", "P10", "T", "T"},
         true,
         2},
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
            int k = 0;
            for (PDFLayer* l = list.first; l; l = l->next)
                l->selected = idOf(l) == c.selected && (c.nth < 0 || k++ == c.nth);
            const bool moved = list.reorderSelected(
                c.toFront ? PDFLayer::Toward::Front : PDFLayer::Toward::Back,
                c.stepwise ? PDFLayer::Reorder::Stepwise : PDFLayer::Reorder::AtOnce);
            order = drawingOrder(list);
            return moved;
        }));
        EXPECT_EQ(order, c.order);
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        // Text drawn in another order still stands where it stood.
        EXPECT_EQ(tracedGlyphs(dir / "after.pdf"), tracedGlyphs(dir / "before.pdf"));
        const int difference =
            layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb");
        if (c.sameRender)
            EXPECT_EQ(difference, 0);
        else
            EXPECT_GT(difference, 0);
    }
}

namespace {

// The nth layer (forms' inner layers included, in content order) whose identity is id; its
// form, when it lies in one, comes back in form.
PDFLayer* findById(PDFLayerList& list, const std::string& id, int& nth, PDFLayer** form) {
    for (PDFLayer* l = list.first; l; l = l->next) {
        if (idOf(l) == id && nth-- == 0)
            return l;
        if (PDFLayerList* inner = l->innerList()) {
            if (PDFLayer* found = findById(*inner, id, nth, form)) {
                if (!*form)
                    *form = l;
                return found;
            }
        }
    }
    return nullptr;
}

// The glyphs of a trace whose character is one of the given ones.
std::vector<std::string> glyphsOf(const std::vector<std::string>& glyphs,
                                  const std::string& chars) {
    std::vector<std::string> kept;
    for (const std::string& g : glyphs)
        if (!g.empty() && chars.find(g[0]) != std::string::npos)
            kept.push_back(g);
    return kept;
}

} // namespace

// Removing the selection: what is left draws as a page made without the removed objects would
// (mutool draw), text left in a text object keeps its place (mutool trace), and a form goes only
// when nothing is left in it.
TEST(PDFLayerListEdits, RemovingTheSelectionLeavesTheRestAsItWas) {
    struct Case {
        const char* name;
        const char* content;
        const char* form; // the content of Fm0 ("" for none)
        const char* selected;
        int nth;       // which of the layers with that identity
        bool formOnly; // select the form alone, nothing inside it
        bool cleanUp;
        int removed;
        const char* reference; // the page made without the removed objects
        const char* glyphs;    // the characters left ("" when the page has no text)
        std::vector<std::string> absent, present; // in the stored page content
    };
    const Case cases[] = {
        {"a path whose colour the next one inherits",
         "1 0 0 0 k 0 0 20 20 re f 100 0 20 20 re f 0 1 0 0 k 5 5 20 20 re f",
         "",
         "P0",
         0,
         false,
         false,
         1,
         "1 0 0 0 k 100 0 20 20 re f 0 1 0 0 k 5 5 20 20 re f",
         "",
         {},
         {}},
        {"a path under a clip another one still needs",
         "q 0 0 50 50 re W n 1 0 0 0 k 0 0 100 100 re f 0 1 0 0 k 10 10 100 100 re f Q",
         "",
         "P0",
         0,
         false,
         true,
         1,
         "q 0 0 50 50 re W n 0 1 0 0 k 10 10 100 100 re f Q",
         "",
         {},
         {"W"}},
        {"the first of two strings",
         "BT /F1 20 Tf 10 10 Td (A) Tj (B) Tj ET",
         "",
         "T",
         0,
         false,
         true,
         1,
         "",
         "B",
         {"(A)"},
         {"BT"}},
        {"the second of two strings",
         "BT /F1 20 Tf 10 10 Td (A) Tj (B) Tj ET",
         "",
         "T",
         1,
         false,
         true,
         1,
         "",
         "A",
         {"(B)"},
         {"BT"}},
        {"a whole text object, cleaned up",
         "q BT /F1 20 Tf 10 10 Td (A) Tj ET Q 0 1 0 0 k 10 10 50 50 re f",
         "",
         "T",
         0,
         false,
         true,
         1,
         "0 1 0 0 k 10 10 50 50 re f",
         "",
         {"BT", "q"},
         {}},
        {"a whole text object, not cleaned up",
         "q BT /F1 20 Tf 10 10 Td (A) Tj ET Q 0 1 0 0 k 10 10 50 50 re f",
         "",
         "T",
         0,
         false,
         false,
         1,
         "0 1 0 0 k 10 10 50 50 re f",
         "",
         {"(A)"},
         {"BT", "q"}},
        {"inside a form",
         "q 1 0 0 1 20 30 cm /Fm0 Do Q 1 0 0 0 k 200 200 10 10 re f",
         "0 1 0 0 k 0 0 40 40 re f 0 0 1 0 k 50 0 40 40 re f",
         "P70",
         0,
         false,
         true,
         1,
         "q 1 0 0 1 20 30 cm 0 1 0 0 k 0 0 40 40 re f Q 1 0 0 0 k 200 200 10 10 re f",
         "",
         {},
         {"Do"}},
        {"the only object of a form: the form goes too",
         "q 1 0 0 1 20 30 cm /Fm0 Do Q 1 0 0 0 k 200 200 10 10 re f",
         "0 1 0 0 k 0 0 40 40 re f",
         "P20",
         0,
         false,
         true,
         2,
         "1 0 0 0 k 200 200 10 10 re f",
         "",
         {"Do", "q"},
         {}},
        {"a selected form with nothing selected inside",
         "q 1 0 0 1 20 30 cm /Fm0 Do Q 1 0 0 0 k 200 200 10 10 re f",
         "0 1 0 0 k 0 0 40 40 re f",
         "",
         0,
         true,
         true,
         0,
         "q 1 0 0 1 20 30 cm /Fm0 Do Q 1 0 0 0 k 200 200 10 10 re f",
         "",
         {},
         {"Do"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        page.addHelvetica("F1");
        if (*c.form)
            page.addForm("Fm0", c.form);
        ContentPage reference(c.reference);
        reference.addHelvetica("F1");
        if (*c.form)
            reference.addForm("Fm0", c.form);
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        reference.save(dir / "reference.pdf");
        int removed = -1;
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
            PDFLayerList& list = *m.layers();
            if (c.formOnly) {
                PDFFormLayer* form = firstForm(list);
                EXPECT_NE(form, nullptr);
                if (form)
                    form->selected = true;
            } else {
                int nth = c.nth;
                PDFLayer* form = nullptr;
                PDFLayer* l = findById(list, c.selected, nth, &form);
                EXPECT_NE(l, nullptr);
                if (!l)
                    return false;
                l->selected = true;
                if (form)
                    form->selected = true;
            }
            const int before = list.count;
            removed = list.removeSelected(c.cleanUp);
            EXPECT_EQ(list.hasSelection(), false);
            EXPECT_LE(list.count, before);
            return true;
        }));
        EXPECT_EQ(removed, c.removed);
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        if (*c.glyphs) {
            const std::vector<std::string> left =
                glyphsOf(tracedGlyphs(dir / "before.pdf"), c.glyphs);
            EXPECT_EQ(left.size(), std::string(c.glyphs).size());
            EXPECT_EQ(tracedGlyphs(dir / "after.pdf"), left);
        } else {
            EXPECT_EQ(tracedGlyphs(dir / "after.pdf"), std::vector<std::string>());
            EXPECT_EQ(
                layerstest::renderDifference(dir / "reference.pdf", dir / "after.pdf", 1, "rgb"),
                0);
        }
        const std::string stored = costest::streamData(page.contents());
        for (const std::string& token : c.absent)
            EXPECT_EQ(stored.find(token), std::string::npos) << token << " in " << stored;
        for (const std::string& token : c.present)
            EXPECT_NE(stored.find(token), std::string::npos) << token << " not in " << stored;
    }
}

// The tail of a text object: from a layer up to and including the next ET, what follows stays.
TEST(PDFLayerListEdits, RemovingATextObjectTailStopsAfterItsEnd) {
    const char* content = "BT /F1 20 Tf 10 10 Td (A) Tj ET BT /F1 20 Tf 10 40 Td (B) Tj (C) Tj ET "
                          "0 1 0 0 k 10 100 50 50 re f";
    struct Case {
        const char* name;
        int from;           // index of the first layer removed
        int nextKind;       // the kind of the layer returned (-1: none)
        const char* glyphs; // the characters left
        bool path;          // the path is left
    };
    const Case cases[] = {
        {"a whole text object", 0, PDFLayer::kBeginText, "BC", true},
        {"the middle object", 3, PDFLayer::kPath, "A", true},
        {"past the last ET: up to the end", 8, -1, "ABC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(content);
        page.addHelvetica("F1");
        fptest::TempDir dir;
        page.save(dir / "before.pdf");
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
            PDFLayerList& list = *m.layers();
            std::vector<PDFLayer::Kind> kinds;
            for (PDFLayer* l = list.first; l; l = l->next)
                kinds.push_back(l->getKind());
            // BT T ET BT T T ET path
            EXPECT_EQ(kinds.size(), 8u);
            PDFLayer* from = list.first;
            for (int i = 0; i < c.from && from; ++i)
                from = from->next;
            if (c.from == 8) {
                from = list.last; // the path
                EXPECT_EQ(from->getKind(), PDFLayer::kPath);
            }
            PDFLayer* after = list.removeTextObject(from);
            EXPECT_EQ(after ? static_cast<int>(after->getKind()) : -1, c.nextKind);
            int n = 0;
            for (PDFLayer* l = list.first; l; l = l->next)
                ++n;
            EXPECT_EQ(n, list.count);
            return true;
        }));
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        const std::vector<std::string> left = glyphsOf(tracedGlyphs(dir / "before.pdf"), c.glyphs);
        EXPECT_EQ(left.size(), std::string(c.glyphs).size());
        EXPECT_EQ(tracedGlyphs(dir / "after.pdf"), left);
        const std::string stored = costest::streamData(page.contents());
        EXPECT_EQ(stored.find(" re") != std::string::npos, c.path) << stored;
    }
}

// Which list holds a layer and which form holds that list, through nested forms; the counter
// tells how many objects come before the layer.
TEST(PDFLayerListEdits, OwnersAndContainerFormsOfNestedLayers) {
    // Page: P0, Fm0 (P20, Fm1 (P40, T)), q, P300, Q; Fm2 is empty.
    ContentPage page("0 1 0 0 k 0 0 10 10 re f q 1 0 0 1 20 0 cm /Fm0 Do Q /Fm2 Do "
                     "q 1 0 0 0 k 300 0 10 10 re f Q");
    page.addHelvetica("F1");
    page.addForm("Fm0", "0 0 0 1 k 0 0 10 10 re f q 1 0 0 1 20 0 cm /Fm1 Do Q");
    page.addForm("Fm1", "0 0 1 0 k 0 0 10 10 re f BT /F1 12 Tf 0 20 Td (A) Tj ET");
    page.addForm("Fm2", "");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents()));
    PDFLayerList& list = *model.layers();
    PDFFormLayer* fm0 = firstForm(list);
    ASSERT_NE(fm0, nullptr);
    PDFFormLayer* fm1 = firstForm(*fm0->innerList());
    ASSERT_NE(fm1, nullptr);
    auto find = [&](const char* id) {
        int nth = 0;
        PDFLayer* form = nullptr;
        return findById(list, id, nth, &form);
    };
    PDFLayer* text = nullptr;
    for (PDFLayer* l = fm1->innerList()->first; l; l = l->next)
        if (l->getKind() == PDFLayer::kText)
            text = l;
    ASSERT_NE(text, nullptr);
    struct Case {
        const char* name;
        PDFLayer* layer;
        PDFLayerList* owner;
        PDFLayer* container;
        int counter; // objects before the layer
    };
    PDFSaveLayer stray;
    const Case cases[] = {
        {"on the page", find("P0"), &list, nullptr, 0},
        {"in a form", find("P20"), fm0->innerList(), fm0, 1},
        {"the form itself", fm1, fm0->innerList(), fm0, 2},
        {"in a nested form", find("P40"), fm1->innerList(), fm1, 2},
        {"text in a nested form", text, fm1->innerList(), fm1, 3},
        // P0, P20, P40 and T; the empty form Fm2 draws nothing.
        {"after the forms", find("P300"), &list, nullptr, 4},
        {"in no list", &stray, nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.layer, nullptr);
        EXPECT_EQ(list.findOwner(c.layer), c.owner);
        int counter = 0;
        EXPECT_EQ(list.findContainerForm(nullptr, c.layer, counter), c.container);
        if (c.counter >= 0)
            EXPECT_EQ(counter, c.counter);
    }
    EXPECT_EQ(list.findOwner(nullptr), nullptr);

    // Forms left closed count as one object each when they draw: P0 and Fm0 come before P300.
    PDFPage closed(nullptr, 0, 1);
    ASSERT_TRUE(closed.setPage(page.page()));
    ASSERT_TRUE(closed.parseContents(page.contents()));
    PDFLayerList& outer = *closed.layers();
    PDFLayer* p300 = outer.last;
    while (p300 && idOf(p300) != "P300")
        p300 = p300->previous;
    ASSERT_NE(p300, nullptr);
    int counter = 0;
    EXPECT_EQ(outer.findContainerForm(nullptr, p300, counter), nullptr);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(outer.findOwner(p300), &outer);
}
