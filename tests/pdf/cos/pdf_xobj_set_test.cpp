#include "pdf/cos/pdf_xobj_set.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

CosObj xobject(CosDoc c, const char* subtype, bool resources) {
    CosObj attrs = CosNewDict(c, false, 3);
    CosDictPutKeyString(attrs, "Subtype", name(c, subtype));
    if (resources)
        CosDictPutKeyString(attrs, "Resources", CosNewDict(c, false, 0));
    return stream(c, "", attrs);
}

} // namespace

TEST(PDFXObjSet, FiltersAndFormRemoval) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj form = xobject(c, "Form", true), image = xobject(c, "Image", false);
    EXPECT_TRUE(xobjHasResources(form, 0));
    EXPECT_FALSE(xobjHasResources(image, 0));
    EXPECT_TRUE(xobjIsImage(image, 0));
    EXPECT_FALSE(xobjIsImage(form, 0));
    EXPECT_FALSE(xobjIsImage(integer(c, 1), 0));

    // Items 1 and 4 are forms; removal from 3 deletes only item 4.
    PDFXObjSet set(2);
    const char* kinds[] = {"Image", "Form", "Image", "Image", "Form"};
    for (int i = 0; i < 5; ++i)
        set.add(ASAtomFromString(("X" + std::to_string(i)).c_str()), xobject(c, kinds[i], false),
                PDFObjSet::Duplicates::Appended);
    ASSERT_EQ(set.count(), 5);
    EXPECT_TRUE(set.xobject(1)->isForm());
    set.removeFormsFrom(3);
    ASSERT_EQ(set.count(), 4);
    EXPECT_TRUE(set.at(1)->isForm());
    EXPECT_STREQ(ASAtomGetString(set.at(3)->name()), "X3");

    PDFXObjSet images(2);
    images.filter = xobjIsImage;
    for (int i = 0; i < 5; ++i)
        images.add(ASAtomFromString(("X" + std::to_string(i)).c_str()), xobject(c, kinds[i], false),
                   PDFObjSet::Duplicates::Appended);
    EXPECT_EQ(images.count(), 3);
}

TEST(PDFXObjSet, PatternSetReadsPatternsOfAPage) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj res = CosNewDict(c, false, 1);
    CosObj pats = CosNewDict(c, false, 1);
    CosObj p = CosNewDict(c, true, 2);
    CosDictPutKeyString(p, "PatternType", integer(c, 2));
    CosDictPutKeyString(pats, "P0", p);
    CosDictPutKeyString(res, "Pattern", pats);
    PDFPtrnSet set(4);
    ASSERT_TRUE(set.scanResources(res));
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.pattern(0)->getPatternType(), 2);
}
