// Tools working on layers from outside: a graphics state taken over at one layer, text moved in
// its text matrix, and layers replaced by visitors, judged by mutool renders against pages
// written directly with the expected content.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using layerstest::runPass;

namespace {

// The page after the change renders as the page written with the expected content.
void expectRendersAs(const char* content, const std::function<bool(PDFPage&)>& change,
                     const char* expected, std::string* stored = nullptr) {
    fptest::TempDir dir;
    ContentPage want(expected);
    want.addHelvetica("F1");
    want.save(dir / "expected.pdf");
    ContentPage page(content);
    page.addHelvetica("F1");
    ASSERT_TRUE(runPass(page, change));
    page.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    EXPECT_EQ(layerstest::renderDifference(dir / "expected.pdf", dir / "after.pdf", 1, "rgb"), 0);
    if (stored)
        *stored = costest::streamData(page.contents());
}

PDFLayer* nth(PDFPage& m, int n, PDFLayer::Kind kind) {
    for (PDFLayer* l = m.layers()->first; l; l = l->next)
        if (l->getKind() == kind && n-- == 0)
            return l;
    return nullptr;
}

std::vector<int> kinds(PDFPage& m) {
    std::vector<int> out;
    for (PDFLayer* l = m.layers()->first; l; l = l->next)
        out.push_back(l->getKind());
    return out;
}

PDFLayer* square(PDFLayer*, double, double, void*) {
    const ASInt32 k[1] = {6};
    const double c[4] = {100, 100, 10, 10};
    return new PDFPathLayer(k, 1, c, 4, 4, nullptr, PDFLayer::ClipFit::Bounds);
}

} // namespace

TEST(PDFLayerVisit, SetGraphicsStateChangesOneLayerOnly) {
    expectRendersAs(
        "0 g 10 10 50 50 re f 100 10 50 50 re f 4 w 200 10 m 250 60 l S",
        [](PDFPage& m) {
            PDFLayer* second = nth(m, 1, PDFLayer::kPath);
            if (!second)
                return false;
            PDFGState g;
            second->getGraphicsState(g);
            g.color.fillSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
            g.color.fill.edit()[0] = 65536;
            g.color.fill.edit()[1] = g.color.fill.edit()[2] = 0;
            g.line.width = 1;
            second->setGraphicsState(g, nullptr);
            return true;
        },
        "0 g 10 10 50 50 re f 1 0 0 rg 100 10 50 50 re f 0 g 4 w 200 10 m 250 60 l S");
}

TEST(PDFLayerVisit, SharedStatePartsChangeAtOneLayerOnly) {
    // Layers taking identical state parts share one copy (every q and Q layer carries the whole
    // state). A change at one layer copies the part first: the others keep their look.
    auto green = [](PDFGState& g) {
        g.color.fillSpace.setDeviceSpace(PDFCSpace::kDeviceRGB);
        g.color.fill.edit()[0] = g.color.fill.edit()[2] = 0;
        g.color.fill.edit()[1] = 65536;
    };
    struct Case {
        const char* name;
        const char* content;
        int changed;    // the layer changed
        int sharer;     // a later layer sharing its part before the change
        bool lineWidth; // else the fill colour
        const char* expected;
    };
    const Case cases[] = {
        {"colour met again",
         "1 0 0 rg 10 10 50 50 re f 0 0 1 rg 100 10 50 50 re f 1 0 0 rg "
         "200 10 50 50 re f",
         0, 2, false,
         "0 1 0 rg 10 10 50 50 re f 0 0 1 rg 100 10 50 50 re f 1 0 0 rg 200 10 50 50 re f"},
        {"width met again", "2 w 10 10 m 60 60 l S 4 w 100 10 m 150 60 l S 2 w 200 10 m 250 60 l S",
         0, 2, true, "8 w 10 10 m 60 60 l S 4 w 100 10 m 150 60 l S 2 w 200 10 m 250 60 l S"},
        // The q layer's change ends at the next layer; its Q and the second group keep blue.
        {"group state", "0 0 1 rg q 10 10 50 50 re f Q 100 10 50 50 re f q 200 10 50 50 re f Q", 0,
         2, false, "0 0 1 rg q 10 10 50 50 re f Q 100 10 50 50 re f q 200 10 50 50 re f Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRendersAs(
            c.content,
            [&c, &green](PDFPage& m) {
                std::vector<PDFLayer*> layers;
                for (PDFLayer* l = m.layers()->first; l; l = l->next)
                    layers.push_back(l);
                if (static_cast<int>(layers.size()) <= c.sharer)
                    return false;
                PDFLayer* changed = layers[c.changed];
                PDFLayer* sharer = layers[c.sharer];
                auto part = [&c](PDFLayer* l) -> const void* {
                    return c.lineWidth ? static_cast<const void*>(l->findLineState())
                                       : static_cast<const void*>(l->findColorState());
                };
                EXPECT_EQ(part(changed), part(sharer));
                PDFGState g;
                changed->getGraphicsState(g);
                if (c.lineWidth)
                    g.line.width = 8;
                else
                    green(g);
                changed->setGraphicsState(g, nullptr);
                EXPECT_NE(part(changed), part(sharer));
                return true;
            },
            c.expected);
    }
}

TEST(PDFLayerVisit, TextMovesInItsTextMatrix) {
    struct Case {
        const char* name;
        const char* content;
        const char* expected;
        const char* move; // the text position written: no cm is added
    };
    const Case cases[] = {
        {"plain", "BT /F1 20 Tf 100 100 Td (AB) Tj ET", "BT /F1 20 Tf 110 120 Td (AB) Tj ET",
         "110 120 Td"},
        {"under a scale", "q 2 0 0 2 0 0 cm BT /F1 10 Tf 50 50 Td (AB) Tj ET Q",
         "q 2 0 0 2 0 0 cm BT /F1 10 Tf 55 60 Td (AB) Tj ET Q", "55 60 Td"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stored;
        expectRendersAs(
            c.content,
            [](PDFPage& m) {
                static const double t[6] = {1, 0, 0, 1, 10, 20};
                PDFLayer* text = nth(m, 0, PDFLayer::kText);
                return text && text->transform(t, PDFLayer::Clip::Stays);
            },
            c.expected, &stored);
        EXPECT_NE(stored.find(c.move), std::string::npos) << stored;
    }
}

TEST(PDFLayerVisit, VisitorsReplaceLayers) {
    // The first string becomes a square outside the text object; the second keeps its place.
    expectRendersAs(
        "BT /F1 20 Tf 100 100 Td (A) Tj (B) Tj ET",
        [](PDFPage& m) {
            for (PDFLayer* l = m.layers()->first; l; l = l->next)
                l->selected = l->getKind() == PDFLayer::kText;
            nth(m, 1, PDFLayer::kText)->selected = false;
            const int n = m.layers()->visitText([](void*, PDFTextState&, const unsigned char*,
                                                   int) { return square(nullptr, 0, 0, nullptr); },
                                                nullptr);
            return n == 1;
        },
        "100 100 10 10 re f BT /F1 20 Tf 100 100 Td 3 Tr (A) Tj 0 Tr (B) Tj ET");

    // A replacement with its own matrix stands in q ... Q, unless it is the last layer.
    struct Case {
        const char* name;
        int index;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"middle", 0, {PDFLayer::kSave, PDFLayer::kPath, PDFLayer::kRestore, PDFLayer::kPath}},
        {"last", 1, {PDFLayer::kPath, PDFLayer::kPath}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page("0 g 10 10 50 50 re f 100 10 50 50 re f");
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        struct Target {
            PDFLayer* layer;
        } target{nth(model, c.index, PDFLayer::kPath)};
        const int n = model.layers()->visit(
            page.resources(), 2, 3,
            [](PDFLayer* l, double a, double b, void* data) -> PDFLayer* {
                if (l != static_cast<Target*>(data)->layer)
                    return nullptr;
                PDFLayer* r = square(l, a, b, nullptr);
                const double m[6] = {a, 0, 0, b, 0, 0};
                r->setMatrix(m, PDFLayer::OwnPart::IfGiven);
                return r;
            },
            &target);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(kinds(model), c.kinds);
    }
}
