#include "pdf/cos/pdf_ximage.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

TEST(PDFXImage, PrintingAlternateIsTheFirstQualifyingEntry) {
    TestDoc d;
    CosDoc c = d.cos();
    auto image = [&] {
        CosObj a = CosNewDict(c, false, 1);
        CosDictPutKeyString(a, "Subtype", name(c, "Image"));
        return stream(c, "x", a);
    };
    CosObj img = image(), alt1 = image(), alt2 = image();
    CosObj xobjects = CosNewDict(c, false, 1);
    CosDictPutKeyString(xobjects, "Im1", img);
    const ASAtom key = ASAtomFromString("Im1");
    EXPECT_TRUE(CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, true), img));

    auto entry = [&](CosObj printing, CosObj alt) {
        CosObj e = CosNewDict(c, false, 2);
        if (CosObjGetType(printing) != CosNull)
            CosDictPutKeyString(e, "DefaultForPrinting", printing);
        CosDictPutKeyString(e, "Image", alt);
        return e;
    };
    CosObj alts = CosNewArray(c, false, 4);
    CosArrayPut(alts, 0, entry(CosNewBoolean(c, false, false), alt1));
    CosArrayPut(alts, 1, entry(integer(c, 1), alt1));
    CosArrayPut(alts, 2, entry(CosNewBoolean(c, false, true), CosNewDict(c, false, 0)));
    CosArrayPut(alts, 3, entry(CosNewBoolean(c, false, true), alt2));
    CosDictPutKeyString(img, "Alternates", alts);
    EXPECT_TRUE(CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, false), alt2));
    EXPECT_TRUE(CosObjEqual(CosDictGet(xobjects, key), img));
    EXPECT_TRUE(CosObjEqual(pdfUsePrintingAlternate(key, img, xobjects, true), alt2));
    EXPECT_TRUE(CosObjEqual(CosDictGet(xobjects, key), alt2));
}
