#include "pdf/cos/pdf_obj_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

CosObj resourcesOf(TestDoc& d, int page) {
    CosObj p = d.page(page);
    CosObj res = CosDictGetKeyString(p, "Resources");
    if (CosObjGetType(res) != CosDict) {
        res = CosNewDict(d.cos(), false, 2);
        CosDictPutKeyString(p, "Resources", res);
    }
    return res;
}

CosObj category(TestDoc& d, CosObj res, const char* cat) {
    CosObj c = CosDictGetKeyString(res, cat);
    if (CosObjGetType(c) != CosDict) {
        c = CosNewDict(d.cos(), false, 2);
        CosDictPutKeyString(res, cat, c);
    }
    return c;
}

std::vector<std::string> names(const PDFObjSet& set) {
    std::vector<std::string> out;
    for (int i = 0; i < set.count(); ++i)
        out.push_back(ASAtomGetString(set.at(i)->name()));
    return out;
}

CosObj form(TestDoc& d) {
    CosObj attrs = CosNewDict(d.cos(), false, 3);
    CosDictPutKeyString(attrs, "Subtype", name(d.cos(), "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d.cos(), {0, 0, 1, 1}));
    return stream(d.cos(), "", attrs);
}

struct PageHold {
    PDPage p;
    PageHold(PDDoc doc, int n) : p(PDDocAcquirePage(doc, n)) {}
    ~PageHold() { PDPageRelease(p); }
};

} // namespace

TEST(PDFObjSet, PagesAndParentsAreRecordedOnce) {
    TestDoc d(2);
    CosObj cs = CosNewArray(d.cos(), true, 2);
    CosArrayPut(cs, 0, name(d.cos(), "ICCBased"));
    CosObj res0 = resourcesOf(d, 0), res1 = resourcesOf(d, 1);
    CosDictPutKeyString(category(d, res0, "ColorSpace"), "CS0", cs);
    CosDictPutKeyString(category(d, res1, "ColorSpace"), "CS0", cs);
    PDFObjSet set(ASAtomFromString("ColorSpace"), 1);
    for (int pass = 0; pass < 2; ++pass) {
        PageHold p0(d.pd(), 0);
        ASSERT_TRUE(set.readPage(p0.p, {.recordUse = true}));
    }
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0)->pages().size(), 1u);
    EXPECT_EQ(set.at(0)->parents().size(), 1u);
    {
        PageHold p1(d.pd(), 1);
        ASSERT_TRUE(set.readPage(p1.p, {.recordUse = true}));
    }
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0)->pages(), (std::vector<ASInt32>{0, 1}));
    EXPECT_EQ(set.at(0)->parents().size(), 2u);
    // The same object under another name is another item.
    CosDictPutKeyString(category(d, res1, "ColorSpace"), "CS9", cs);
    {
        PageHold p1(d.pd(), 1);
        set.readPage(p1.p, {.recordUse = true});
    }
    EXPECT_EQ(set.count(), 2);
}

TEST(PDFObjSet, NestedResourcesComeFirstAndCyclesAreScannedOnce) {
    TestDoc d(2);
    CosObj fm = form(d);
    CosObj fres = CosNewDict(d.cos(), false, 1);
    CosObj fxo = CosNewDict(d.cos(), false, 2);
    CosObj imgAttrs = CosNewDict(d.cos(), false, 1);
    CosDictPutKeyString(imgAttrs, "Subtype", name(d.cos(), "Image"));
    CosObj img = stream(d.cos(), "x", imgAttrs);
    CosDictPutKeyString(fxo, "Im1", img);
    CosDictPutKeyString(fxo, "Self", fm); // the form paints itself
    CosDictPutKeyString(fres, "XObject", fxo);
    CosDictPutKeyString(fm, "Resources", fres);
    CosDictPutKeyString(category(d, resourcesOf(d, 0), "XObject"), "Fm1", fm);
    CosDictPutKeyString(category(d, resourcesOf(d, 1), "XObject"), "Fm1", fm);

    PDFObjSet set(ASAtomFromString("XObject"), 20);
    {
        PageHold p0(d.pd(), 0);
        ASSERT_TRUE(set.readPage(p0.p, {.recordUse = true}));
    }
    EXPECT_EQ(names(set), (std::vector<std::string>{"Im1", "Self", "Fm1"}));

    // With record-use off the visited set spans pages: the shared form is scanned once.
    PDFObjSet shared(ASAtomFromString("XObject"), 20);
    shared.filter = [](CosObj obj, ASInt32) {
        return CosNameValue(CosDictGetKeyString(obj, "Subtype")) == ASAtomFromString("Image");
    };
    for (int n = 0; n < 2; ++n) {
        PageHold p(d.pd(), n);
        shared.readPage(p.p, {});
    }
    EXPECT_EQ(shared.count(), 1);
}

TEST(PDFObjSet, NamesSortingRemovalAndWriting) {
    TestDoc d;
    PDFObjSet set(ASAtomFromString("ColorSpace"), 2);
    for (const char* n : {"Spot1", "Black", "Cyan", "Gray", "Magenta"})
        set.add(ASAtomFromString(n), CosNewName(d.cos(), false, ASAtomFromString(n)),
                PDFObjSet::Duplicates::Appended);
    set.sortByInkName();
    EXPECT_EQ(names(set), (std::vector<std::string>{"Cyan", "Magenta", "Black", "Gray", "Spot1"}));
    EXPECT_EQ(set.removeAt(-1), 5);
    EXPECT_EQ(set.removeAt(5), 5);
    EXPECT_TRUE(set.removeByName(ASAtomFromString("Gray")));
    EXPECT_FALSE(set.removeByName(ASAtomFromString("Gray")));
    set.add(ASAtomFromString("Copy"), CosNewName(d.cos(), false, ASAtomFromString("Cyan")),
            PDFObjSet::Duplicates::Appended);
    EXPECT_EQ(set.removeDuplicates(), 1);

    PDFObjSet fm(ASAtomFromString("XObject"), 4);
    fm.add(ASAtomFromString("Fm1"), CosNewNull(), PDFObjSet::Duplicates::Appended);
    fm.add(ASAtomFromString("Fm3"), CosNewNull(), PDFObjSet::Duplicates::Appended);
    EXPECT_STREQ(ASAtomGetString(fm.uniqueName("Fm", 1)), "Fm2");

    PDFObjSet xo(ASAtomFromString("XObject"), 4);
    for (int i = 0; i < 3; ++i)
        xo.add(ASAtomFromString(("X" + std::to_string(i)).c_str()), form(d),
               PDFObjSet::Duplicates::Appended);
    CosObj res = CosNewDict(d.cos(), false, 1);
    xo.writeToResources(res, "OX");
    EXPECT_EQ(names(xo), (std::vector<std::string>{"OX1", "OX2", "OX3"}));
    CosObj cat = CosDictGetKeyString(res, "XObject");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(cat, "OX2"), xo.at(1)->object()));

    PDFObjSet other(ASAtomFromString("XObject"), 1);
    other.takeItems(xo);
    EXPECT_EQ(other.count(), 3);
    EXPECT_EQ(xo.count(), 0);
}

TEST(PDFObjSet, ReadingLeavesTheDocumentUnchanged) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP();
    fptest::TempDir dir;
    {
        TestDoc d(2);
        CosObj fm = form(d);
        CosDictPutKeyString(category(d, resourcesOf(d, 0), "XObject"), "Fm1", fm);
        d.save(dir / "a.pdf");
    }
    TestDoc d(dir / "a.pdf");
    PDFObjSet set(ASAtomFromString("XObject"), 4);
    for (int n = 0; n < 2; ++n) {
        PageHold p(d.pd(), n);
        set.readPage(p.p, {.saveResources = true, .recordUse = true});
    }
    EXPECT_EQ(PDDocGetFlags(d.pd()) & PDDocIsModified, 0);
}

TEST(PDFResObj, EntersRenamesAndReplaces) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj dict = CosNewDict(c, false, 4);
    CosObj a = numbers(c, {1, 2}), b = numbers(c, {3, 4});
    PDFResObj ra(ASAtomFromString("CS0"), a);
    ra.enterInResources(dict, nullptr);
    EXPECT_STREQ(ASAtomGetString(ra.name()), "CS0");
    ra.enterInResources(dict, nullptr); // equal entry: unchanged
    EXPECT_EQ(pdfDictSize(dict), 1);
    PDFResObj rb(ASAtomFromString("CS0"), b);
    rb.enterInResources(dict, nullptr);
    EXPECT_STREQ(ASAtomGetString(rb.name()), "CS01");
    PDFResObj rc(ASAtomNull, numbers(c, {5}));
    rc.enterInResources(dict, "tf");
    EXPECT_STREQ(ASAtomGetString(rc.name()), "ROtf");
    PDFResObj rd(ASAtomNull, numbers(c, {6}));
    rd.enterInResources(dict, "tf");
    EXPECT_STREQ(ASAtomGetString(rd.name()), "ROtf1");

    CosObj parent = CosNewDict(c, false, 2);
    CosDictPutKeyString(parent, "Fm12x1", integer(c, 1));
    PDFResObj fm(ASAtomFromString("Fm12"), CosNewDict(c, true, 1));
    fm.addParent(parent);
    fm.addParent(parent);
    EXPECT_EQ(fm.parents().size(), 1u);
    fm.renameInParents();
    EXPECT_STREQ(ASAtomGetString(fm.name()), "Fm12x2");
    fm.renameInParents();
    EXPECT_STREQ(ASAtomGetString(fm.name()), "Fm12x3");

    CosObj replacement = CosNewDict(c, true, 1);
    fm.replaceInParents(replacement);
    EXPECT_TRUE(CosObjEqual(CosDictGet(parent, fm.name()), replacement));

    PDFResObj none(ASAtomFromString("Q"), CosNewDict(c, true, 1));
    none.renameInParents();
    EXPECT_STREQ(ASAtomGetString(none.name()), "Qx1");

    EXPECT_TRUE(ra.isSame(ASAtomFromString("CS0"), CosNewNull()));
    EXPECT_FALSE(ra.isSame(ASAtomFromString("Other"), CosNewNull()));
}

TEST(PDFResObj, MatricesCopiesAndTheSharedCache) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj f = CosNewDict(c, true, 2);
    CosDictPutKeyString(f, "Matrix", numbers(c, {1, 2, 3, 4, 5}));
    PDFResObj r(ASAtomFromString("Fm1"), f);
    double m[6];
    EXPECT_FALSE(r.getMatrix(m));
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 0);
    CosDictPutKeyString(f, "Matrix", numbers(c, {2, 0, 0, 2, 10, 20}));
    r.concatMatrix(1, 0, 0, 1, 5, 5);
    ASSERT_TRUE(r.getMatrix(m));
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[4], 15);
    EXPECT_EQ(m[5], 25);

    TestDoc other;
    PDFResObj real(ASAtomNull, CosNewDouble(c, false, 0.1));
    CosObj copy = real.copyTo(other.cos());
    EXPECT_EQ(CosFixedValue(copy), pdfFixedValue(real.object()));

    CosObj g1 = CosNewDict(c, true, 1), g2 = CosNewDict(c, true, 1);
    CosDictPutKeyString(g1, "CA", real.object());
    CosDictPutKeyString(g2, "CA", real.object());
    PDFResObj s1(ASAtomNull, g1), s2(ASAtomNull, g2);
    EXPECT_FALSE(s1.shareCached(d.pd(), "GS", PDFResObj::OwnObject::Destroyed));
    EXPECT_TRUE(s2.shareCached(d.pd(), "GS", PDFResObj::OwnObject::Destroyed));
    EXPECT_TRUE(CosObjEqual(s2.object(), g1));
    PDFResObj direct(ASAtomNull, CosNewDict(c, false, 1));
    EXPECT_FALSE(direct.shareCached(d.pd(), "XX", PDFResObj::OwnObject::Kept));
    CosObj cache = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(d.page(0), "KRVS_Tools"), "Cache"), "XX");
    EXPECT_EQ(CosArrayLength(cache), 0);
}

TEST(PDFResObj, RemovesOptionalContentThroughNestedForms) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj outer = form(d), inner = form(d);
    CosDictPutKeyString(inner, "OC", CosNewDict(c, true, 1));
    CosObj ires = CosNewDict(c, false, 1), ixo = CosNewDict(c, false, 1);
    CosDictPutKeyString(ixo, "Me", outer); // a cycle back to the outer form
    CosDictPutKeyString(ires, "XObject", ixo);
    CosDictPutKeyString(inner, "Resources", ires);
    CosObj ores = CosNewDict(c, false, 2), oxo = CosNewDict(c, false, 1);
    CosDictPutKeyString(oxo, "In", inner);
    CosDictPutKeyString(ores, "XObject", oxo);
    CosDictPutKeyString(ores, "Properties", CosNewDict(c, false, 1));
    CosDictPutKeyString(outer, "Resources", ores);
    CosDictPutKeyString(outer, "OC", CosNewDict(c, true, 1));
    PDFResObj r(ASAtomNull, outer);
    EXPECT_EQ(r.removeOptionalContent(), 3);
    EXPECT_FALSE(CosDictKnownKeyString(inner, "OC"));

    // A form's ExtGState cleans its soft mask's group too.
    CosObj group = form(d), masked = form(d);
    CosDictPutKeyString(group, "OC", CosNewDict(c, true, 1));
    CosObj smask = CosNewDict(c, false, 2), gs = CosNewDict(c, true, 1);
    CosDictPutKeyString(smask, "G", group);
    CosDictPutKeyString(gs, "SMask", smask);
    CosObj mres = CosNewDict(c, false, 1), states = CosNewDict(c, false, 1);
    CosDictPutKeyString(states, "GS0", gs);
    CosDictPutKeyString(mres, "ExtGState", states);
    CosDictPutKeyString(masked, "Resources", mres);
    PDFResObj m(ASAtomNull, masked);
    EXPECT_EQ(m.removeOptionalContent(), 1);
    EXPECT_FALSE(CosDictKnownKeyString(group, "OC"));
    PDFResObj ocg(c, "Layer");
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(ocg.object(), "Type")), ASAtomFromString("OCG"));
}
