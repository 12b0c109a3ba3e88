// Screens and transfer functions of an ExtGState part: the questions, the removals (which
// never change a dictionary other users share) and moving a transfer function into a type 5
// halftone.
#include "pdf/cos/gs_ext_params.h"

#include <functional>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

CosObj screen(CosDoc c, int type) {
    CosObj h = dict(c);
    CosDictPutKeyString(h, "Type", name(c, "Halftone"));
    CosDictPutKeyString(h, "HalftoneType", integer(c, type));
    return h;
}

CosObj squareFunction(CosDoc c) {
    CosObj f = dict(c);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "N", integer(c, 2));
    return f;
}

} // namespace

TEST(PDFGSExtParams, AnswersScreenAndTransferQuestions) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* name;
        std::function<void(CosObj)> fill;
        bool halftone, anyHalftone, transfer, transferWithHalftone, neutral;
    };
    const Case cases[] = {
        {"nothing", [](CosObj) {}, false, false, false, false, true},
        {"type 1 screen", [&](CosObj g) { CosDictPutKeyString(g, "HT", screen(c, 1)); }, false,
         true, false, false, true},
        {"type 6 screen", [&](CosObj g) { CosDictPutKeyString(g, "HT", screen(c, 6)); }, true, true,
         false, false, false},
        {"HT Default", [&](CosObj g) { CosDictPutKeyString(g, "HT", name(c, "Default")); }, false,
         false, false, false, true},
        {"TR Identity", [&](CosObj g) { CosDictPutKeyString(g, "TR", name(c, "Identity")); }, false,
         false, false, false, true},
        {"TR2 function", [&](CosObj g) { CosDictPutKeyString(g, "TR2", squareFunction(c)); }, false,
         false, true, true, false},
        {"screen carrying a transfer function",
         [&](CosObj g) {
             CosObj h = screen(c, 1);
             CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
             CosDictPutKeyString(g, "HT", h);
         },
         false, true, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CosObj g = dict(c);
        k.fill(g);
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), g);
        EXPECT_EQ(p.hasHalftone(false), k.halftone);
        EXPECT_EQ(p.hasHalftone(true), k.anyHalftone);
        EXPECT_EQ(p.hasTransfer(false), k.transfer);
        EXPECT_EQ(p.hasTransfer(true), k.transferWithHalftone);
        EXPECT_EQ(p.isNeutral(), k.neutral);
    }
}

TEST(PDFGSExtParams, RemovesTransferAndScreensFromCopiesOnly) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj shared = dict(c, true);
    CosDictPutKeyString(shared, "TR", squareFunction(c));
    CosObj h = screen(c, 1);
    CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
    CosDictPutKeyString(shared, "HT", h);
    PDFGSExtParams p;
    p.read(ASAtomFromString("G1"), shared);
    p.removeTransfer(c, true);
    EXPECT_FALSE(p.hasTransfer(true));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "TR"));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "HT"));
    EXPECT_FALSE(CosDictKnownKeyString(p.applied(0), "TR"));
    EXPECT_FALSE(CosDictKnownKeyString(p.applied(0), "HT"));
    EXPECT_EQ(p.appliedName(0), ASAtomNull); // the writer names the copy

    PDFGSExtParams q;
    q.read(ASAtomFromString("G1"), shared);
    q.removeHalftone(c);
    EXPECT_FALSE(q.hasHalftone(true));
    EXPECT_TRUE(q.hasTransfer(false));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "HT"));
}

TEST(PDFGSExtParams, MovesTheTransferFunctionIntoATypeFiveHalftone) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* name;
        bool withTransfer;
        int screenType; // 0: none
        bool screenHasTransfer;
        bool moved;
    };
    const Case cases[] = {
        {"no transfer function", false, 1, false, false},
        {"no screen: a 60 line screen at 45 degrees", true, 0, false, true},
        {"type 1 screen", true, 1, false, true},
        {"type 5 screen", true, 5, false, false},
        {"screen with its own transfer function", true, 1, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CosObj g = dict(c, true);
        if (k.withTransfer)
            CosDictPutKeyString(g, "TR", squareFunction(c));
        if (k.screenType) {
            CosObj h = screen(c, k.screenType);
            CosDictPutKeyString(h, "Frequency", integer(c, 133));
            if (k.screenHasTransfer)
                CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
            CosDictPutKeyString(g, "HT", h);
        }
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), g);
        CosObj target = g;
        ASSERT_EQ(p.moveTransferIntoHalftone(c, CosNewNull(), &target), k.moved);
        if (!k.moved) {
            EXPECT_TRUE(CosObjEqual(target, g));
            continue;
        }
        EXPECT_FALSE(CosObjEqual(target, g)); // an indirect dictionary is copied first
        CosObj set = CosDictGetKeyString(target, "HT");
        EXPECT_EQ(pdfGetInt(pdfDictGet(set, "HalftoneType")), 5);
        char text[32] = {};
        EXPECT_EQ(pdfGetText(pdfDictGet(set, "HalftoneName"), text, sizeof text), 12);
        EXPECT_STREQ(text, "KRVSTransfer");
        CosObj def = pdfDictGet(set, "Default");
        EXPECT_EQ(pdfGetInt(pdfDictGet(def, "HalftoneType")), 1);
        EXPECT_EQ(CosObjGetType(pdfDictGet(def, "TransferFunction")), CosDict);
        EXPECT_NEAR(pdfGetNumber(pdfDictGet(def, "Frequency")), k.screenType ? 133 : 60, 1e-6);
        if (!k.screenType) {
            EXPECT_NEAR(pdfGetNumber(pdfDictGet(def, "Angle")), 45, 1e-6);
        }
    }
}
