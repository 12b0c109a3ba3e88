// What every kind of layer answers through the base: a page painting a filled path, an image
// XObject, a barcode mark form and a shading with "sh", parsed into the trapping page model; the
// questions asked of a Layer pointer (the replacer text, a new object and name, the image
// XObject, the colours' spread) get each kind's own answer, and the base's for the others.
#include "trapping/layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/support/cos_host.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

using namespace costest;

// Builds one page with four painting operations, parses it, and runs the same questions over the
// resulting layers from a table of expected answers. The setters come last for each layer because
// they can change what it holds, and both their return value and the state left behind are
// checked.
TEST(Layer, EveryKindAnswersTheBasesQuestionsForItself) {
    bindHost();
    TestDoc doc(1);
    CosDoc c = doc.cos();
    CosObj form = CosNewDict(c, false, 5);
    pdfDictPut(form, "Type", name(c, "XObject"));
    pdfDictPut(form, "Subtype", name(c, "Form"));
    pdfDictPut(form, "BBox", numbers(c, {0, 0, 100, 50}));
    {
        const char* replacer = "Sheet $[SheetNo] of $[Count]";
        CosObj tools = CosNewDict(c, false, 1);
        CosObj b = CosNewDict(c, false, 2);
        pdfDictPut(b, "Type", integer(c, 1));
        // The replacer entries go into the form dictionary before the barcode stream is made from
        // it.
        pdfDictPut(b, "Replacer", CosNewString(c, false, replacer, std::strlen(replacer)));
        pdfDictPut(tools, "Barcode", b);
        pdfDictPut(form, "KRVS_Tools", tools);
    }
    CosObj barcode = stream(c, "0 0 0 1 k 0 0 100 50 re f\n", form);
    // Nothing on the page refers to this stream. It exists only as a distinct object to offer to
    // setCosObject.
    CosObj other = stream(c, "0 0 0 1 k 0 0 10 10 re f\n", CosNewNull());
    CosObj imageDict = CosNewDict(c, false, 6);
    pdfDictPut(imageDict, "Type", name(c, "XObject"));
    pdfDictPut(imageDict, "Subtype", name(c, "Image"));
    pdfDictPut(imageDict, "Width", integer(c, 2));
    pdfDictPut(imageDict, "Height", integer(c, 2));
    pdfDictPut(imageDict, "ColorSpace", name(c, "DeviceGray"));
    pdfDictPut(imageDict, "BitsPerComponent", integer(c, 8));
    // Two by two samples of one 8-bit component need 2 * 2 * 1 = 4 bytes, the length given here.
    CosObj image = stream(c, std::string("\x10\x80\xc0\xff", 4), imageDict);
    CosObj xobjects = dict(c);
    pdfDictPut(xobjects, "Bc", barcode);
    pdfDictPut(xobjects, "Im", image);
    CosObj sh = dict(c, true);
    pdfDictPut(sh, "ShadingType", integer(c, 2));
    pdfDictPut(sh, "ColorSpace", name(c, "DeviceCMYK"));
    // The axis runs from x 400 to 500, the same span as the clip rectangle in the page content, so
    // the whole colour change falls inside the painted area.
    pdfDictPut(sh, "Coords", numbers(c, {400, 0, 500, 0}));
    pdfDictPut(sh, "Function", exponentialFunction(c, {0.2, 0, 0, 0}, {0.2, 0.7, 0, 0}));
    CosObj shadings = dict(c);
    pdfDictPut(shadings, "Sh1", sh);
    CosObj res = dict(c);
    pdfDictPut(res, "XObject", xobjects);
    pdfDictPut(res, "Shading", shadings);
    pdfDictPut(doc.page(0), "Resources", res);
    // The order of these operators fixes the layer order the test indexes by. Each q/Q pair keeps
    // its matrix or clip from reaching the next object; without it the form's 200-point shift
    // would also move the shading.
    pdfDictPut(doc.page(0), "Contents",
               stream(c,
                      "0 1 0 0 k 20 20 50 50 re f\n"
                      "q 60 0 0 60 100 20 cm /Im Do Q\n"
                      "q 1 0 0 1 200 20 cm /Bc Do Q\n"
                      "q 400 20 100 60 re W n /Sh1 sh Q\n",
                      CosNewNull()));
    // Declared before the page, which is given its address, so it is destroyed after the page
    // reference.
    AnyInfo info;
    Page::TrapOptions o;
    o.version = 400;
    ObjRef<Page> page =
        ObjRef<Page>::adopt(new Page(doc.pd(), 0, nullptr, &info, nullptr, nullptr, o));
    std::vector<Layer*> layers;
    // Walks only the root's direct children. The pointers are borrowed, so page has to stay in
    // scope while they are used.
    for (Layer* l = page->root()->first(); l; l = l->next())
        layers.push_back(l);
    // A fatal assertion, since the lines below index up to layers[3].
    ASSERT_EQ(layers.size(), 4u);
    Layer* path = layers[0];
    Layer* im = layers[1];
    Layer* bc = layers[2];
    Layer* shade = layers[3];
    ASSERT_TRUE(path->isColorLayer());
    ASSERT_TRUE(im->isImageLayer());
    ASSERT_TRUE(bc->isFormLayer());
    ASSERT_TRUE(shade->isShadeLayer());

    struct Case {
        const char* kind;
        Layer* layer;
        bool replacer;    // hasReplacer
        bool image;       // getXImage gives the painted image
        bool newObject;   // setCosObject and setResourceName are taken
        double variation; // colorVariation
    };
    const Case cases[] = {
        {"path", path, false, false, false, 0},
        {"image", im, false, true, false, 0},
        {"barcode form", bc, true, false, true, 0},
        // Magenta runs from 0 to 0.7 while cyan stays.
        {"shading", shade, false, false, false, 0.7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        Layer* l = k.layer;
        // The replacer is 28 characters long, so it fits with its terminator. The buffer's content
        // is compared only for the kind that has a replacer.
        char text[64] = "unchanged";
        EXPECT_EQ(l->hasReplacer(), k.replacer);
        EXPECT_EQ(l->hasReplacer(text, sizeof text), k.replacer);
        if (k.replacer) {
            EXPECT_STREQ(text, "Sheet $[SheetNo] of $[Count]");
        }
        PDFXImage* x = l->getXImage();
        EXPECT_EQ(x != nullptr, k.image);
        // The expectation above does not stop the test, so a null image must be guarded against
        // here.
        if (x) {
            EXPECT_TRUE(CosObjEqual(x->object(), image));
        }
        EXPECT_NEAR(l->colorVariation(), k.variation, 0.005);
        // Both values are read before the setters run, so that a refused change can be compared
        // with the earlier state.
        const CosObj before = l->getCosObject();
        const ASAtom beforeName = l->getResourceName();
        EXPECT_EQ(l->setCosObject(other), k.newObject);
        EXPECT_EQ(l->setResourceName(ASAtomFromString("Other")), k.newObject);
        if (k.newObject) {
            EXPECT_TRUE(CosObjEqual(l->getCosObject(), other));
            EXPECT_EQ(l->getResourceName(), ASAtomFromString("Other"));
        } else {
            // Returning false is not enough: a layer that refuses must also keep its object and
            // name as they were.
            EXPECT_TRUE(CosObjEqual(l->getCosObject(), before));
            EXPECT_EQ(l->getResourceName(), beforeName);
        }
    }
}
