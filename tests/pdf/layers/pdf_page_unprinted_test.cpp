// Removing what prints nothing (white over paper, objects without the wanted inks) and masking
// unprinted image samples, judged by mutool renders; and which layers paint opaque.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/image_pages.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using layerstest::runPass;
using namespace costest;

namespace {

// A white square first, black with white on it, a lone white square, white text over nothing
// and a CMYK image whose first pixel puts no ink down.
const char* const kPage = "1 g 10 10 50 50 re f 0 g 100 100 50 50 re f 1 g 110 110 10 10 re f "
                          "1 g 300 300 20 20 re f BT /F1 20 Tf 1 g 200 200 Td (W) Tj ET "
                          "q 40 0 0 40 400 100 cm /ImC Do Q";

void addResources(ContentPage& page) {
    CosDoc c = page.cos();
    page.addHelvetica("F1");
    const char samples[8] = {0, 0, 0, 0, 10, 80, 0, 40};
    CosDictPutKeyString(page.category("XObject"), "ImC",
                        imageStream(c, name(c, "DeviceCMYK"), 2, 1, 8, std::string(samples, 8)));
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(c, "Spot1", {0, 0.5, 1, 0}));
}

} // namespace

TEST(PDFPageUnprinted, RemovesWhatPrintsNothingAndRendersAsBefore) {
    fptest::TempDir dir;
    ContentPage original(kPage);
    addResources(original);
    original.save(dir / "before.pdf");
    struct Case {
        const char* name;
        bool text;
        int removed;
        std::vector<const char*> kept, gone;
    };
    const Case cases[] = {
        {"text left alone",
         false,
         2,
         {"110 110 10 10 re", "(W)", "Do"},
         {"10 10 50 50", "300 300"}},
        {"text too", true, 3, {"110 110 10 10 re", "Do"}, {"10 10 50 50", "300 300", "(W)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(kPage);
        addResources(page);
        int removed = -1;
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) {
            removed = m.removeUnprinted(nullptr, 0,
                                        c.text ? PDFLayerList::UnprintedText::Included
                                               : PDFLayerList::UnprintedText::Left);
            return true;
        }));
        EXPECT_EQ(removed, c.removed);
        const std::string stored = streamData(page.contents());
        for (const char* text : c.kept)
            EXPECT_NE(stored.find(text), std::string::npos) << text << "\n" << stored;
        for (const char* text : c.gone)
            EXPECT_EQ(stored.find(text), std::string::npos) << text << "\n" << stored;
        // The image is drawn from a copy whose colour key leaves its inkless pixel unpainted.
        EXPECT_NE(stored.find("/ImCmw"), std::string::npos) << stored;
        CosObj copy = CosDictGetKeyString(page.category("XObject"), "ImCmw");
        ASSERT_EQ(CosObjGetType(pdfDictGet(copy, "Mask")), CosArray);
        EXPECT_EQ(
            CosObjGetType(pdfDictGet(CosDictGetKeyString(page.category("XObject"), "ImC"), "Mask")),
            CosNull);
        const auto file = dir / "after.pdf";
        page.save(file);
        EXPECT_EQ(qpdfCheck(file), "");
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", file, 1, "rgb"), 0);
    }
    // With inks: overprinting layers that paint none of them go (a knockout clears the inks'
    // plates, so it counts as printing there).
    ContentPage inks("/OP gs 0 0 0 1 k 10 10 50 50 re f /N gs /CS0 cs 1 sc 100 100 50 50 re f "
                     "/OP gs 0 0 0 1 k 300 300 20 20 re f /N gs 0 0 0 1 k 400 400 20 20 re f");
    addResources(inks);
    CosObj op = CosNewDict(inks.cos(), false, 1);
    CosDictPutKeyString(op, "op", CosNewBoolean(inks.cos(), false, true));
    CosDictPutKeyString(inks.category("ExtGState"), "OP", op);
    CosObj knockout = CosNewDict(inks.cos(), false, 1);
    CosDictPutKeyString(knockout, "op", CosNewBoolean(inks.cos(), false, false));
    CosDictPutKeyString(inks.category("ExtGState"), "N", knockout);
    const ASAtom spot = ASAtomFromString("Spot1");
    int removed = -1;
    ASSERT_TRUE(runPass(inks, [&](PDFPage& m) {
        removed = m.removeUnprinted(&spot, 1, PDFLayerList::UnprintedText::Left);
        return true;
    }));
    EXPECT_EQ(removed, 2);
    const std::string stored = streamData(inks.contents());
    EXPECT_NE(stored.find("100 100 50 50 re"), std::string::npos) << stored;
    EXPECT_NE(stored.find("400 400 20 20 re"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("300 300 20 20 re"), std::string::npos) << stored;
}

TEST(PDFPageUnprinted, WhichLayersKnockOut) {
    const char* content = "0 g 0 0 10 10 re f /OP gs 0 0 10 10 re f /OS gs 2 w 0 0 10 10 re S "
                          "/N gs q 10 0 0 10 0 0 cm /ImC Do Q q 10 0 0 10 0 0 cm /ImS Do Q "
                          "/Fm0 Do /Fm1 Do /Sh0 sh /OP gs /Sh0 sh";
    ContentPage page(content);
    CosDoc c = page.cos();
    addResources(page);
    auto gs = [&](const char* key, bool value) {
        CosObj d = CosNewDict(c, false, 1);
        CosDictPutKeyString(d, key, CosNewBoolean(c, false, value));
        return d;
    };
    CosDictPutKeyString(page.category("ExtGState"), "OP", gs("op", true));
    CosDictPutKeyString(page.category("ExtGState"), "OS", gs("OP", true));
    CosObj none = CosNewDict(c, false, 2);
    CosDictPutKeyString(none, "OP", CosNewBoolean(c, false, false));
    CosDictPutKeyString(none, "op", CosNewBoolean(c, false, false));
    CosDictPutKeyString(page.category("ExtGState"), "N", none);
    CosObj smask = imageStream(c, name(c, "DeviceGray"), 1, 1, 8, std::string(1, '\x80'));
    CosObj extra = CosNewDict(c, false, 1);
    CosDictPutKeyString(extra, "SMask", smask);
    CosDictPutKeyString(
        page.category("XObject"), "ImS",
        imageStream(c, name(c, "DeviceGray"), 1, 1, 8, std::string(1, '\0'), extra));
    page.addForm("Fm0", "0 g 0 0 10 10 re f");
    CosObj resources = CosNewDict(c, false, 1);
    CosObj states = CosNewDict(c, false, 1);
    CosDictPutKeyString(states, "OP", gs("op", true));
    CosDictPutKeyString(resources, "ExtGState", states);
    page.addForm("Fm1", "/OP gs 0 g 0 0 10 10 re f", resources);
    CosObj sh = CosNewDict(c, false, 4);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceGray"));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 10, 0}));
    CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(c, {0}, {1}));
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh);

    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    std::vector<bool> answers;
    for (PDFLayer* l = model.layers()->first; l; l = l->next)
        if (l->isPainted())
            answers.push_back(l->knocksOut());
    // fill, overprinted fill, stroke under OP, image, image with SMask, form, form with an
    // overprinted fill, shading, overprinted shading.
    EXPECT_EQ(answers,
              std::vector<bool>({true, false, false, true, false, true, false, true, false}));
}
