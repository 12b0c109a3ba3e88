// Selecting layers by position and rectangle, and moving them: a moved selection renders like
// content written at the new place.
#include "pdf/layers/pdf_layer.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

constexpr ASFixed pt(double v) {
    return static_cast<ASFixed>(v * 65536);
}

void store(PDFPage& model, ContentPage& page) {
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
}

void expectRendersLike(ContentPage& page, ContentPage& reference, const char* name) {
    fptest::TempDir dir;
    page.save(dir / "got.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "got.pdf"), "");
    reference.save(dir / "want.pdf");
    EXPECT_EQ(layerstest::renderDifference(dir / "got.pdf", dir / "want.pdf", 1, "rgb"), 0)
        << name << "\n"
        << costest::streamData(page.contents());
}

void expectRendersLike(ContentPage& page, const std::string& expected, const char* name) {
    ContentPage reference(expected);
    expectRendersLike(page, reference, name);
}

// Parses the page into the model and selects the layer at the point; false when nothing is hit.
bool parseAndSelectAt(PDFPage& model, ContentPage& page, double x, double y) {
    if (!model.setPage(page.page()) || !model.parseContents(page.contents()))
        return false;
    const ASFixed point[2] = {pt(x), pt(y)};
    bool hit = false;
    model.layers()->selectAt(point, &hit, nullptr, nullptr, 0, PDFLayer::ClipLayers::Skipped);
    return hit;
}

// A layer picked at a point and moved by (100, 0) or brought to the front: the stored page
// draws as `expected` does.
struct SelectionChange {
    const char* name;
    std::string content;
    double x, y;  // where to pick
    bool toFront; // brought to the front instead of moved by (100, 0)
    std::string expected;
};

void expectChangeRendersLike(const SelectionChange& c, bool withHelvetica) {
    ContentPage page(c.content);
    if (withHelvetica)
        page.addHelvetica("F1");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(parseAndSelectAt(model, page, c.x, c.y));
    if (c.toFront) {
        EXPECT_TRUE(
            model.layers()->reorderSelected(PDFLayer::Toward::Front, PDFLayer::Reorder::AtOnce));
    } else {
        const double m[6] = {1, 0, 0, 1, 100, 0};
        EXPECT_EQ(model.layers()->transformSelected(m, PDFLayer::Clip::Follows), 1);
    }
    store(model, page);
    ContentPage reference(c.expected);
    if (withHelvetica)
        reference.addHelvetica("F1");
    expectRendersLike(page, reference, c.name);
}

// The colour of the layer hit at each point (fill components of RGB, "" when nothing is hit).
struct ColourAt {
    double x, y;
    const char* colour;
};
void expectColoursAt(PDFLayerList& list, std::initializer_list<ColourAt> cases) {
    for (const ColourAt& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const ASFixed point[2] = {pt(c.x), pt(c.y)};
        PDFCSpace space;
        ASFixed v[32] = {};
        PDFLayer* hit = list.getColorAt(space, v, point, nullptr, nullptr, 0);
        const std::string colour = !hit                             ? ""
                                   : v[0] == 65536 && v[2] == 65536 ? "magenta"
                                   : v[2] == 65536                  ? "blue"
                                   : v[0] == 65536                  ? "red"
                                   : v[1] == 65536                  ? "green"
                                                                    : "?";
        EXPECT_EQ(colour, c.colour);
    }
}

// Blue under red, a green square clipped to a small rectangle.
const char* const kPage = "0 0 1 rg 100 100 200 200 re f 1 0 0 rg 150 150 200 200 re f "
                          "q 400 400 50 50 re W n 0 1 0 rg 380 380 100 100 re f Q";

} // namespace

TEST(PDFLayerSelection, HitTestsFindTheTopmostLayer) {
    ContentPage page(kPage);
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents()));
    PDFLayerList& list = *model.layers();
    expectColoursAt(list, {
                              {120, 120, "blue"},
                              {200, 200, "red"},
                              {340, 340, "red"},
                              {420, 420, "green"},
                              {390, 390, ""}, // the green square is clipped away there
                              {50, 50, ""},
                          });
    // A rectangle selects what lies inside it (clipped boxes count as clipped).
    const ASFixed rect[4] = {pt(90), pt(360), pt(360), pt(90)};
    list.selectInRect(rect, PDFLayer::ClipLayers::Skipped);
    int selected = 0;
    for (PDFLayer* l = list.first; l; l = l->next)
        selected += l->selected;
    EXPECT_EQ(selected, 2);
    const ASFixed small[4] = {pt(90), pt(310), pt(310), pt(90)};
    list.deselectInRect(small, PDFLayer::ClipLayers::Skipped);
    EXPECT_TRUE(list.hasSelection()); // the red square is not inside the small rectangle
}

TEST(PDFLayerSelection, MovedSelectionRendersAtItsNewPlace) {
    struct Case {
        const char* name;
        double x, y; // where to pick
        double dx, dy;
        const char* expected;
    };
    const Case cases[] = {
        {"path", 120, 120, 0, 300,
         "0 0 1 rg 100 400 200 200 re f 1 0 0 rg 150 150 200 200 re f "
         "q 400 400 50 50 re W n 0 1 0 rg 380 380 100 100 re f Q"},
        // The clip follows the clipped square.
        {"clipped", 420, 420, -300, 0,
         "0 0 1 rg 100 100 200 200 re f 1 0 0 rg 150 150 200 200 re f "
         "q 100 400 50 50 re W n 0 1 0 rg 80 380 100 100 re f Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(kPage);
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(parseAndSelectAt(model, page, c.x, c.y));
        const double m[6] = {1, 0, 0, 1, c.dx, c.dy};
        EXPECT_EQ(model.layers()->transformSelected(m, PDFLayer::Clip::Follows), 1);
        store(model, page);
        expectRendersLike(page, c.expected, c.name);
    }
}

// Layers under one clip hold one copy of its box: moving the whole list moves each layer's box
// once, however many layers hold it.
TEST(PDFLayerSelection, MovingAListMovesTheClipBoxItsLayersShareOnce) {
    ContentPage page("q 400 400 50 50 re W n 0 1 0 rg 380 380 100 100 re f "
                     "1 0 1 rg 410 410 100 100 re f 0 0 1 rg 390 430 10 10 re f Q");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents()));
    PDFLayerList& list = *model.layers();
    const double m[6] = {1, 0, 0, 1, -300, 0};
    list.transformOwnParts(m, nullptr);
    expectColoursAt(list, {
                              {105, 405, "green"},
                              {120, 420, "magenta"},
                              {145, 445, "magenta"},
                              {95, 435, ""}, // the blue square is clipped away
                              {160, 420, ""},
                              {420, 420, ""},
                          });
    store(model, page);
    expectRendersLike(page,
                      "q 100 400 50 50 re W n 0 1 0 rg 80 380 100 100 re f "
                      "1 0 1 rg 110 410 100 100 re f 0 0 1 rg 90 430 10 10 re f Q",
                      "the list moved");
}

TEST(PDFLayerSelection, InsideAnOpenFormOnlyTheSelectedLayerMoves) {
    ContentPage page("q 1 0 0 1 100 100 cm /Fm0 Do Q /Fm0 Do");
    page.addForm("Fm0", "1 0 0 rg 0 0 40 40 re f 0 0 1 rg 50 0 40 40 re f");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(parseAndSelectAt(model, page, 170, 120)); // the blue square of the first use
    const double m[6] = {1, 0, 0, 1, 0, 200};
    model.layers()->transformSelected(m, PDFLayer::Clip::Stays);
    store(model, page);
    expectRendersLike(page,
                      "1 0 0 rg 100 100 40 40 re f 0 0 1 rg 150 300 40 40 re f "
                      "1 0 0 rg 0 0 40 40 re f 0 0 1 rg 50 0 40 40 re f",
                      "form");
}

// A layer moved from under a clip it shares takes its own copy of the clip along, and the
// layers that stay keep the clip where it was, whichever of them moves and however the clip
// and the layers are nested; a layer brought to the front keeps every clip that cut it.
TEST(PDFLayerSelection, ALayerMovedFromUnderASharedClipTakesItsOwnCopy) {
    using Case = SelectionChange;
    // Three fills under one clip, each reaching past it: red on the left edge, green and blue
    // on the right edge.
    const char* const red = "1 0 0 rg 80 120 60 40 re f ";
    const char* const green = "0 1 0 rg 260 180 80 40 re f ";
    const char* const blue = "0 0 1 rg 240 240 80 40 re f ";
    const std::string clip = "100 100 200 200 re W n ";
    const std::string moved = "q 200 100 200 200 re W n ";
    const std::string movedRed = moved + "1 0 0 rg 180 120 60 40 re f Q ";
    const std::string movedGreen = moved + "0 1 0 rg 360 180 80 40 re f Q ";
    const std::string movedBlue = moved + "0 0 1 rg 340 240 80 40 re f Q ";
    const std::string shared = "q " + clip + red + green + blue + "Q";
    const std::string middle = "q " + clip + red + "Q " + movedGreen + "q " + clip + blue + "Q";
    const std::string scaled = "q 2 0 0 2 0 0 cm 50 50 100 100 re W n 1 0 0 rg 40 60 30 20 re f "
                               "0 1 0 rg 130 90 40 20 re f 0 0 1 rg 120 120 40 20 re f Q";
    const Case cases[] = {
        {"the middle one", shared, 280, 200, false, middle},
        {"the first one", shared, 120, 140, false, movedRed + "q " + clip + green + blue + "Q"},
        {"the last one", shared, 260, 260, false, "q " + clip + red + green + "Q " + movedBlue},
        {"the clip in a scaled space", scaled, 280, 200, false, middle},
        {"the clip outside the layer's own group",
         "q " + clip + "q " + red + green + "Q " + blue + "Q", 280, 200, false, middle},
        {"a clip of the page's own level", clip + red + green + blue, 280, 200, false, middle},
        {"brought to the front", shared, 280, 200, true,
         "q " + clip + red + blue + "Q q " + clip + green + "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChangeRendersLike(c, false);
    }
}

// A text under a clip it shares takes its own copy in a text object of its own; the strings
// beside it stay where they draw.
TEST(PDFLayerSelection, ATextMovedFromUnderASharedClipTakesItsOwnCopy) {
    using Case = SelectionChange;
    const std::string clip = "100 100 200 200 re W n ";
    const std::string red = "1 0 0 rg 80 120 60 40 re f ";
    const std::string blue = "0 0 1 rg 240 240 80 40 re f ";
    // Helvetica's A and B advance 0.667 em each: CD starts 64.032 pt after AB.
    const Case cases[] = {
        {"a text between fills",
         "q " + clip + red + "BT /F1 48 Tf 0 1 0 rg 250 180 Td (AB) Tj ET " + blue + "Q", 270, 195,
         false,
         "q " + clip + red +
             "Q q 200 100 200 200 re W n BT /F1 48 Tf 0 1 0 rg 350 180 Td (AB) Tj "
             "ET Q q " +
             clip + blue + "Q"},
        {"the second string of a text object",
         "q " + clip + "BT /F1 48 Tf 0 1 0 rg 150 180 Td (AB) Tj 0 0 1 rg (CD) Tj ET " + red + "Q",
         250, 195, false,
         "q " + clip +
             "BT /F1 48 Tf 0 1 0 rg 150 180 Td (AB) Tj ET Q q 200 100 200 200 re W n BT "
             "/F1 48 Tf 0 0 1 rg 314.032 180 Td (CD) Tj ET Q q " +
             clip + red + "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChangeRendersLike(c, true);
    }
}

// A text used as a clip, shared with other objects, is copied with the object that moves (its
// strings in one text object of their own) and stays where it was for the others.
TEST(PDFLayerSelection, AnObjectMovedFromUnderASharedTextClipTakesItsOwnCopy) {
    using Case = SelectionChange;
    // Helvetica's A and B at 120 pt cover about 100..260 x 100..186; the fills reach past them.
    const std::string text = "BT /F1 120 Tf 7 Tr 100 100 Td (AB) Tj ET ";
    const std::string movedText = "BT /F1 120 Tf 7 Tr 200 100 Td (AB) Tj ET ";
    const std::string twoStrings = "BT /F1 120 Tf 7 Tr 100 100 Td (A) Tj (B) Tj ET ";
    const std::string band = "0 0 400 150 re W n ";
    const std::string red = "1 0 0 rg 90 90 100 110 re f ";
    const std::string movedRed = "1 0 0 rg 190 90 100 110 re f ";
    const std::string blue = "0 0 1 rg 170 90 100 110 re f ";
    const std::string movedBlue = "0 0 1 rg 270 90 100 110 re f ";
    const std::string green = "BT /F1 48 Tf 0 Tr 0 1 0 rg 120 120 Td (X) Tj ET ";
    const std::string movedGreen = "BT /F1 48 Tf 0 Tr 0 1 0 rg 220 120 Td (X) Tj ET ";
    const Case cases[] = {
        {"the first of two fills", "q " + text + red + blue + "Q", 120, 140, false,
         "q " + movedText + movedRed + "Q q " + text + blue + "Q"},
        {"the last of two fills", "q " + text + red + blue + "Q", 250, 140, false,
         "q " + text + red + "Q q " + movedText + movedBlue + "Q"},
        {"a text clip of two strings", "q " + twoStrings + red + blue + "Q", 120, 140, false,
         "q " + movedText + movedRed + "Q q " + text + blue + "Q"},
        {"a text clip under a path clip", "q " + band + text + red + blue + "Q", 250, 140, false,
         "q " + band + text + red + "Q q 100 0 400 150 re W n " + movedText + movedBlue + "Q"},
        {"a text between fills", "q " + text + red + green + blue + "Q", 135, 135, false,
         "q " + text + red + "Q q " + movedText + movedGreen + "Q q " + text + blue + "Q"},
        {"brought to the front", "q " + text + red + blue + "Q", 120, 140, true,
         "q " + text + blue + "Q q " + text + red + "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectChangeRendersLike(c, true);
    }
}
