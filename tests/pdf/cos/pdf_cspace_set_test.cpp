/*
 * Checks how PDFCSpaceSet gathers colour spaces and edits them as a group. Spaces enter the set
 * through scanResources, which walks a resource dictionary, or directly through add; a space
 * reached twice through one indirect object stays one entry that knows its parents. Sorting,
 * searching and renaming then work on those entries, and a rename either edits the shared array or
 * puts a copy into its parents. The helpers build small arrays, functions and images for the
 * tests.
 */
#include "pdf/cos/pdf_cspace_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// The list order becomes the array index order. Pass indirect as true when several holders must
// refer to one and the same object, as the sharing tests need.
CosObj arr(CosDoc c, std::initializer_list<CosObj> items, bool indirect = false) {
    CosObj a = CosNewArray(c, indirect, static_cast<ASTArraySize>(items.size()));
    int i = 0;
    for (CosObj o : items)
        CosArrayPut(a, i++, o);
    return a;
}

// A linear function from no ink to full black, so tint 0.5 gives {0, 0, 0, 0.5}.
CosObj tint(CosDoc c) {
    CosObj f = CosNewDict(c, false, 4);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C1", numbers(c, {0, 0, 0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, {0, 0, 0, 0}));
    CosDictPutKeyString(f, "N", integer(c, 1));
    return f;
}

// Carries just the keys that matter for finding a space in an image; it is not meant to be drawn.
CosObj image(CosDoc c, CosObj cs) {
    CosObj d = CosNewDict(c, false, 3);
    CosDictPutKeyString(d, "Subtype", name(c, "Image"));
    CosDictPutKeyString(d, "ColorSpace", cs);
    return stream(c, "x", d);
}

} // namespace

TEST(PDFCSpaceSet, CollectsSpacesEmbeddedInImages) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj icc = CosNewDict(c, false, 1);
    CosDictPutKeyString(icc, "N", integer(c, 3));
    CosObj iccArr = arr(c, {name(c, "ICCBased"), stream(c, "p", icc)}, true);
    CosObj res = CosNewDict(c, false, 1), xo = CosNewDict(c, false, 3);
    // Both images refer to the same indirect array, which must give one entry with two parents
    // rather than two entries.
    CosObj im1 = image(c, iccArr), im2 = image(c, iccArr);
    CosObj sep = arr(c, {name(c, "Separation"), name(c, "Gold"), name(c, "DeviceCMYK"), tint(c)});
    // The Separation hangs on a second image nested under this key, so finding it shows that the
    // scan follows the alternate image as well.
    CosDictPutKeyString(im2, "KRVS_ViewAlternate", image(c, sep));
    CosDictPutKeyString(xo, "Im1", im1);
    CosDictPutKeyString(xo, "Im2", im2);
    CosDictPutKeyString(xo, "Im3", image(c, name(c, "DeviceCMYK")));
    CosDictPutKeyString(res, "XObject", xo);
    PDFCSpaceSet set(4);
    set.nameEmbeddedSpaces = true;
    ASSERT_TRUE(set.scanResources(res));
    // The ICCBased and Separation spaces make two. The plain DeviceCMYK name of Im3 is not
    // collected by the scan, although add accepts such names in the tests below.
    ASSERT_EQ(set.count(), 2);
    // With nameEmbeddedSpaces set, a space found in an image takes the key it was stored under as
    // its name.
    EXPECT_EQ(set.at(0)->name(), A("ColorSpace"));
    EXPECT_EQ(set.at(0)->parents().size(), 2u);
    EXPECT_EQ(set.space(1)->kind(), PDFCSpace::kSeparation);
}

TEST(PDFCSpaceSet, SortsByKind) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj icc = CosNewDict(c, false, 1);
    CosDictPutKeyString(icc, "N", integer(c, 3));
    CosObj lab = CosNewDict(c, false, 1);
    CosDictPutKeyString(lab, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    PDFCSpaceSet set(2);
    const CosObj spaces[] = {
        arr(c, {name(c, "DeviceN"), arr(c, {name(c, "A"), name(c, "B"), name(c, "C")}),
                name(c, "DeviceCMYK"), tint(c)}),
        arr(c, {name(c, "Separation"), name(c, "S"), name(c, "DeviceCMYK"), tint(c)}),
        arr(c, {name(c, "Lab"), lab}),
        arr(c, {name(c, "ICCBased"), stream(c, "p", icc)}),
        name(c, "DeviceGray"),
        name(c, "DeviceCMYK"),
        name(c, "Pattern"),
        arr(c, {name(c, "Indexed"), name(c, "DeviceRGB"), integer(c, 0),
                CosNewString(c, false, "abc", 3)}),
    };
    for (CosObj s : spaces)
        set.add(ASAtomNull, s, PDFObjSet::Duplicates::Appended);
    set.sortByKind();
    std::vector<ASInt32> kinds;
    for (int i = 0; i < set.count(); ++i)
        kinds.push_back(set.space(i)->kind());
    // The expected kinds are not in ascending order: 10 comes before 5, and the list ends 9, 7, 6.
    // Sorting therefore follows a ranking of its own, and replacing it with a plain comparison of
    // kind values would break this.
    EXPECT_EQ(kinds, (std::vector<ASInt32>{0, 2, 10, 5, 8, 9, 7, 6}));
}

TEST(PDFCSpaceSet, RenamesColorantsAndBlackOnly) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpaceSet set(4);
    CosObj pantone =
        arr(c, {name(c, "Separation"), name(c, "PANTONE 123"), name(c, "DeviceRGB"), tint(c)});
    CosObj three =
        arr(c, {name(c, "DeviceN"), arr(c, {name(c, "Gold"), name(c, "Silver"), name(c, "Black")}),
                name(c, "DeviceCMYK"), tint(c)});
    set.add(ASAtomNull, pantone, PDFObjSet::Duplicates::Appended);
    set.add(ASAtomNull, three, PDFObjSet::Duplicates::Appended);
    // The two arrays pair up by index: from[0] becomes to[0] and from[1] becomes to[1].
    const ASAtom from[2] = {A("PANTONE 123"), A("Silver")};
    const ASAtom to[2] = {A("Black"), A("KRVSNoneKO")};
    // Edited changes the arrays in place, so the pantone and three handles show the new values.
    // Each space matches one of the renames, giving a count of 2.
    EXPECT_EQ(set.renameColorants(c, 2, from, to, PDFCSpaceSet::SharedSpaces::Edited), 2);
    EXPECT_EQ(CosNameValue(CosArrayGet(pantone, 1)), A("Black"));
    // Renaming to Black does more than swap the name: the DeviceRGB alternate gives way to
    // DeviceCMYK, with a tint transform that reaches full black.
    EXPECT_EQ(CosNameValue(CosArrayGet(pantone, 2)), A("DeviceCMYK"));
    CosObj f = CosArrayGet(pantone, 3);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(f, "FunctionType")), 2);
    double c1[4];
    pdfGetNumberArray(CosDictGetKeyString(f, "C1"), c1);
    EXPECT_EQ(c1[3], 1);
    // KRVSNoneKO is not written as a colorant name. The array gets None, and a Mapped entry on the
    // tint transform records the mapping.
    EXPECT_EQ(CosNameValue(CosArrayGet(CosArrayGet(three, 1), 1)), A("None"));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(CosArrayGet(three, 3), "Mapped")), 2);

    PDFCSpaceSet blacks(2);
    blacks.add(ASAtomNull, name(c, "DeviceGray"), PDFObjSet::Duplicates::Appended);
    blacks.add(ASAtomNull,
               arr(c, {name(c, "Separation"), name(c, "Black"), name(c, "DeviceCMYK"), tint(c)}),
               PDFObjSet::Duplicates::Appended);
    // DeviceGray and a Black Separation both count as black; adding one Cyan space is enough to
    // turn the answer to false.
    EXPECT_TRUE(blacks.isBlackOnly());
    blacks.add(ASAtomNull,
               arr(c, {name(c, "Separation"), name(c, "Cyan"), name(c, "DeviceCMYK"), tint(c)}),
               PDFObjSet::Duplicates::Appended);
    EXPECT_FALSE(blacks.isBlackOnly());
    const ASAtom cyan[1] = {A("Cyan")};
    ASSERT_NE(blacks.findByColorants(1, cyan), nullptr);
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    // The lookup compares by value: gray was built on its own and still finds the entry, and the
    // pointer returned is the set's own space.
    EXPECT_EQ(blacks.findEqual(gray), blacks.space(0));
}

TEST(PDFCSpaceSet, UnsharingClonesASharedSpaceOnce) {
    TestDoc d;
    CosDoc c = d.cos();
    // Must be indirect, so that both CS0 entries refer to one object and the set can recognise it
    // as shared.
    CosObj shared =
        arr(c, {name(c, "Separation"), name(c, "Gold"), name(c, "DeviceCMYK"), tint(c)}, true);
    CosObj r1 = CosNewDict(c, false, 1), r2 = CosNewDict(c, false, 1);
    CosObj cs1 = CosNewDict(c, false, 1), cs2 = CosNewDict(c, false, 1);
    CosDictPutKeyString(cs1, "CS0", shared);
    CosDictPutKeyString(cs2, "CS0", shared);
    CosDictPutKeyString(r1, "ColorSpace", cs1);
    CosDictPutKeyString(r2, "ColorSpace", cs2);
    PDFCSpaceSet set(2);
    // Both dictionaries are scanned before the rename, so that the single entry knows each place
    // that has to be redirected.
    set.scanResources(r1);
    set.scanResources(r2);
    ASSERT_EQ(set.count(), 1);
    const ASAtom from[1] = {A("Gold")}, to[1] = {A("Silver")};
    // Copied clones the space once and stores that clone in both parents. The two CS0 entries thus
    // stay shared with each other, while the original array keeps Gold for holders outside the
    // set.
    EXPECT_EQ(set.renameColorants(c, 1, from, to, PDFCSpaceSet::SharedSpaces::Copied), 1);
    CosObj a = CosDictGetKeyString(cs1, "CS0"), b = CosDictGetKeyString(cs2, "CS0");
    EXPECT_TRUE(CosObjEqual(a, b));
    EXPECT_FALSE(CosObjEqual(a, shared));
    EXPECT_EQ(CosNameValue(CosArrayGet(shared, 1)), A("Gold"));
    EXPECT_EQ(CosNameValue(CosArrayGet(a, 1)), A("Silver"));
}
