/*
 * Tests operations that walk from a form through its resources into nested forms: looking for
 * colorants, copying for colorants, duplicating a whole tree and looking for transparency. The
 * helpers build small trees of forms, resource dictionaries and Separation spaces, one of them
 * with a cycle. Whether something was changed in place or copied is judged by comparing object
 * identity before and after a call. The copy-on-write steps depend on their order, because they
 * work on the same outer form and one of them alters it.
 */
#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// Builds a new indirect array on each call with the four parts of a Separation space: family,
// colorant name, alternate space and tint function. Two calls with the same ink give equal content
// but different objects, so a match has to come from the colorant name.
CosObj separation(CosDoc c, const char* ink) {
    CosObj sep = CosNewArray(c, true, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, ink));
    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
    CosObj tint = CosNewDict(c, false, 4);
    CosDictPutKeyString(tint, "FunctionType", integer(c, 2));
    CosDictPutKeyString(tint, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(tint, "C1", numbers(c, {0, 0.2, 0.8, 0.1}));
    CosDictPutKeyString(tint, "N", integer(c, 1));
    CosArrayPut(sep, 3, tint);
    return sep;
}

// A null object for the resources leaves the key out altogether, which is a different case from an
// empty resource dictionary; the duplication test below uses both.
CosObj form(CosDoc c, CosObj resources) {
    CosObj a = CosNewDict(c, false, 3);
    CosDictPutKeyString(a, "Subtype", name(c, "Form"));
    CosDictPutKeyString(a, "BBox", numbers(c, {0, 0, 10, 10}));
    if (CosObjGetType(resources) != CosNull)
        CosDictPutKeyString(a, "Resources", resources);
    return stream(c, "q Q", a);
}

// Resources with a ColorSpace entry and optionally a nested XObject.
CosObj resources(CosDoc c, CosObj space, const char* xname, CosObj xobject) {
    // The dictionary is indirect, so forms refer to it and a test can tell a replaced dictionary
    // from the old one by its identity.
    CosObj r = CosNewDict(c, true, 2);
    if (CosObjGetType(space) != CosNull) {
        CosObj cs = CosNewDict(c, false, 1);
        CosDictPutKeyString(cs, "CS0", space);
        CosDictPutKeyString(r, "ColorSpace", cs);
    }
    // With a null name the last argument is ignored, so callers may pass a null object there.
    if (xname) {
        CosObj xo = CosNewDict(c, false, 1);
        CosDictPutKeyString(xo, xname, xobject);
        CosDictPutKeyString(r, "XObject", xo);
    }
    return r;
}

} // namespace

TEST(PDFXObjectTree, ColorantTestAndCopyOnWrite) {
    TestDoc d;
    CosDoc c = d.cos();
    const ASAtom gold = A("Gold");
    // Gold occurs only in the resources of the inner form. The outer form has no colour space of
    // its own, so finding the colorant from there proves that the walk goes down into nested
    // forms.
    CosObj inner = form(c, resources(c, separation(c, "Gold"), nullptr, CosNewNull()));
    CosObj outerRes = resources(c, CosNewNull(), "In", inner);
    CosObj outer = form(c, outerRes);
    // The inner form reaches the outer one again: the walks end.
    CosDictPutKeyString(
        CosDictGetKeyString(CosDictGetKeyString(CosStreamDict(inner), "Resources"), "ColorSpace"),
        "Loop", CosNewNull());
    CosObj innerXo = CosNewDict(c, false, 1);
    // This closes the circle outer, In, Back, outer. A walk that did not remember the forms it has
    // visited would never return.
    CosDictPutKeyString(innerXo, "Back", outer);
    CosDictPutKeyString(CosDictGetKeyString(CosStreamDict(inner), "Resources"), "XObject", innerXo);

    PDFXObject x(A("Out"), outer);
    EXPECT_TRUE(x.usesColorants(&gold, 1));
    const ASAtom silver = A("Silver");
    // The negative answer is the harder one: with no match to stop at, the walk has to cover the
    // whole cycle before it can say no.
    EXPECT_FALSE(x.usesColorants(&silver, 1));

    // An image whose ColorSpace is a Separation of the colorant uses it.
    CosObj imgAttrs = CosNewDict(c, false, 2);
    CosDictPutKeyString(imgAttrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(imgAttrs, "ColorSpace", separation(c, "Gold"));
    EXPECT_TRUE(PDFXObject(A("Im"), stream(c, "", imgAttrs)).usesColorants(&gold, 1));

    // Not using the colorant: null, untouched, even when shared.
    CosObj shared = CosNewDict(c, false, 2);
    // Shared forms are listed under an atom made from the object's id, with the form itself as the
    // value.
    CosDictPut(shared, pdfObjIdAtom(outer), outer);
    CosObj out;
    EXPECT_EQ(CosObjGetType(x.copyForColorants(&out, &silver, 1, shared)), CosNull);

    // Not shared: the same stream with new resources.
    CosObj empty = CosNewDict(c, false, 0);
    // The outer form is changed in place here: the returned object is the same stream, but its
    // Resources entry is replaced. That is why outerRes was kept above for the comparison.
    ASSERT_TRUE(CosObjEqual(x.copyForColorants(&out, &gold, 1, empty), outer));
    CosObj newRes = CosDictGetKeyString(CosStreamDict(outer), "Resources");
    EXPECT_FALSE(CosObjEqual(newRes, outerRes));
    EXPECT_TRUE(CosObjIsIndirect(newRes));

    // Shared: a copy.
    CosObj again;
    PDFXObject y(A("Out"), outer);
    // The outer form already has its new resources from the step before, and Gold is still found
    // through them. Because the form is listed as shared, the result must now be another stream.
    y.copyForColorants(&again, &gold, 1, shared);
    EXPECT_EQ(CosObjGetType(again), CosStream);
    EXPECT_FALSE(CosObjEqual(again, outer));
}

TEST(PDFXObjectTree, DuplicateTreeAndTransparency) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFXObject bare(A("B"), form(c, CosNewNull()));
    CosObj out;
    // A form without resources has nothing nested to duplicate, and the answer is null instead of
    // a plain copy of the stream.
    EXPECT_EQ(CosObjGetType(bare.duplicateTree(&out)), CosNull);

    CosObj inner = form(c, resources(c, CosNewNull(), nullptr, CosNewNull()));
    CosObj outer = form(c, resources(c, CosNewNull(), "In", inner));
    PDFXObject x(A("O"), outer);
    // The copy must be new at three levels: the stream, its resource dictionary and the nested
    // form. If one of them were still shared, a later change to the copy would show up in the
    // original.
    ASSERT_EQ(CosObjGetType(x.duplicateTree(&out)), CosStream);
    EXPECT_FALSE(CosObjEqual(out, outer));
    CosObj copyRes = CosDictGetKeyString(CosStreamDict(out), "Resources");
    CosObj origRes = CosDictGetKeyString(CosStreamDict(outer), "Resources");
    EXPECT_FALSE(CosObjEqual(copyRes, origRes));
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(copyRes, "XObject"), "In"),
                             CosDictGetKeyString(CosDictGetKeyString(origRes, "XObject"), "In")));

    // ca 0.5 in an ExtGState counts only with the deep flag.
    CosObj gs = CosNewDict(c, true, 1);
    CosDictPutKeyString(gs, "ca", real(c, 0.5));
    CosObj res = CosNewDict(c, false, 1);
    CosObj cat = CosNewDict(c, false, 1);
    CosDictPutKeyString(cat, "GS0", gs);
    CosDictPutKeyString(res, "ExtGState", cat);
    PDFXObject t(A("T"), form(c, res));
    // The alpha of 0.5 sits in the graphics state dictionary of the resources, where the OwnMask
    // scan does not look. The Resources scan reaches it, and a value below 1 makes the form
    // transparent.
    EXPECT_FALSE(t.usesTransparency(PDFXObject::TransparencyScan::OwnMask));
    EXPECT_TRUE(t.usesTransparency(PDFXObject::TransparencyScan::Resources));
    // The mask goes into the form's own dictionary, so the shallow scan is enough. Its presence
    // decides, as the dictionary is empty.
    CosDictPutKeyString(CosStreamDict(bare.object()), "SMask", CosNewDict(c, false, 0));
    EXPECT_TRUE(bare.usesTransparency(PDFXObject::TransparencyScan::OwnMask));
}
