/*
 * Builds small documents in memory and checks how optional content groups are registered in the
 * catalog's OCProperties, how membership dictionaries match on and off flags, and how a form
 * XObject is tied to its group. The tests act through free functions or a PDFXObject, then read
 * the Cos objects back to see what changed. Each test makes its own TestDoc, and later steps in a
 * test build on the state left by earlier ones. The cross-document test also saves its result so
 * that qpdf can read the structure independently.
 */
#include "pdf/cos/pdf_optional_content.h"

#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// OCGs sits directly in OCProperties, while the other keys asked for here sit one level down in
// the default configuration D: "ON" is read from Root, OCProperties, D, ON.
CosObj ocProps(CosDoc c, const char* key) {
    CosObj p = CosDictGetKeyString(CosDocGetRoot(c), "OCProperties");
    if (std::string(key) == "OCGs")
        return CosDictGetKeyString(p, "OCGs");
    return CosDictGetKeyString(CosDictGetKeyString(p, "D"), key);
}

// A null resources argument leaves the key out altogether, which gives a form without Resources.
// The content is empty because the tests look only at the dictionary.
CosObj formWith(CosDoc c, CosObj resources) {
    CosObj a = CosNewDict(c, false, 3);
    CosDictPutKeyString(a, "Subtype", name(c, "Form"));
    CosDictPutKeyString(a, "BBox", numbers(c, {0, 0, 10, 10}));
    if (CosObjGetType(resources) != CosNull)
        CosDictPutKeyString(a, "Resources", resources);
    return stream(c, "", a);
}

} // namespace

TEST(OptionalContent, GroupsAreFoundByTheirWholeName) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj r1 = CosNewDict(c, false, 1), r2 = CosNewDict(c, false, 1);
    ASSERT_TRUE(pdfFindOrMakeOCG(c, r1, A("Cutting"), A("Cutting"), A("oc1")));
    // The same name with a different resource dictionary has to reuse the group: the arrays stay
    // at length 1 and both oc1 entries refer to one object.
    ASSERT_TRUE(pdfFindOrMakeOCG(c, r2, A("Cutting"), A("Cutting"), A("oc1")));
    for (const char* k : {"OCGs", "ON", "Order"})
        EXPECT_EQ(CosArrayLength(ocProps(c, k)), 1) << k;
    CosObj g = CosArrayGet(ocProps(c, "OCGs"), 0);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(r1, "Properties"), "oc1"), g));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(CosDictGetKeyString(r2, "Properties"), "oc1"), g));
    CosObj meta = CosDictGetKeyString(g, "GTS_Metadata");
    EXPECT_EQ(atomText(CosDictGetKeyString(meta, "GTS_ProcStepsGroup")), "Structural");
    EXPECT_EQ(atomText(CosDictGetKeyString(meta, "GTS_ProcStepsType")), "Cutting");

    // "Cut" is a prefix of the existing "Cutting" and "Cuttings" extends it, so a prefix match in
    // either direction would leave the count unchanged. A null type stands for a call that passes
    // ASAtomNull.
    struct Case {
        const char* name;
        const char* type;
        bool meta;
    } cases[] = {
        {"Cut", "ColorControl", false}, {"Cuttings", "Unknown", false}, {"X", nullptr, false}};
    // Starts at 1 for "Cutting". A new group is expected at the end of the array, so the first
    // case looks for length 2 and index 1.
    int groups = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(pdfFindOrMakeOCG(c, r1, A(k.name), k.type ? A(k.type) : ASAtomNull, A("oc2")));
        ++groups;
        ASSERT_EQ(CosArrayLength(ocProps(c, "OCGs")), groups);
        CosObj ng = CosArrayGet(ocProps(c, "OCGs"), groups - 1);
        EXPECT_EQ(CosDictKnownKeyString(ng, "GTS_Metadata") != 0, k.meta);
    }
}

TEST(OptionalContent, MembershipPoliciesMatchTheirFlags) {
    TestDoc d;
    CosDoc c = d.cos();
    // Each entry besides Type is optional. VE is an empty array, so the VE case can turn only on
    // its presence.
    auto ocmd = [&](const char* p, bool ve, bool groups) {
        CosObj m = CosNewDict(c, false, 3);
        CosDictPutKeyString(m, "Type", name(c, "OCMD"));
        if (p)
            CosDictPutKeyString(m, "P", name(c, p));
        if (ve)
            CosDictPutKeyString(m, "VE", CosNewArray(c, false, 0));
        if (groups)
            CosDictPutKeyString(m, "OCGs", CosNewDict(c, true, 1));
        return m;
    };
    // The on and off members hold the expected answer when just that flag is asked for. A missing
    // P behaves like AnyOn, VE matches either flag, and a dictionary with neither VE nor OCGs
    // matches none.
    struct Case {
        const char* what;
        CosObj m;
        bool on, off;
    } cases[] = {
        {"AllOff", ocmd("AllOff", false, true), false, true},
        {"no P", ocmd(nullptr, false, true), true, false},
        {"AnyOn", ocmd("AnyOn", false, true), true, false},
        {"VE", ocmd(nullptr, true, false), true, true},
        {"no OCGs", ocmd("AnyOn", false, false), false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(pdfIsMatchingOCMD(k.m, {.on = true}), k.on);
        EXPECT_EQ(pdfIsMatchingOCMD(k.m, {.off = true}), k.off);
    }
    // Through nested forms, and a form that reaches itself ends the walk.
    CosObj innerRes = CosNewDict(c, false, 1);
    CosObj props = CosNewDict(c, false, 1);
    CosDictPutKeyString(props, "mc0", ocmd("AllOff", false, true));
    // innerRes is still empty here because the loop needs the form to exist first. The later puts
    // must reach the dictionary that the form already holds.
    CosObj inner = formWith(c, innerRes);
    CosObj outerRes = CosNewDict(c, false, 1);
    CosObj xo = CosNewDict(c, false, 2);
    CosDictPutKeyString(xo, "Inner", inner);
    CosDictPutKeyString(outerRes, "XObject", xo);
    CosObj innerXo = CosNewDict(c, false, 1);
    CosDictPutKeyString(innerXo, "Self", inner);
    CosDictPutKeyString(innerRes, "XObject", innerXo);
    // Nothing can match yet, so this call has to come back from the loop with false. Adding
    // Properties two levels down then turns the same query true.
    EXPECT_FALSE(pdfHasMatchingOCMD(outerRes, {.off = true}));
    CosDictPutKeyString(innerRes, "Properties", props);
    EXPECT_TRUE(pdfHasMatchingOCMD(outerRes, {.off = true}));
    EXPECT_FALSE(pdfHasMatchingOCMD(outerRes, {.on = true}));
    PDFXObject form(A("Inner"), inner);
    EXPECT_TRUE(form.hasMatchingOCMD({.off = true}));
}

TEST(OptionalContent, FormsOfAnotherDocumentRegisterEachGroupOnce) {
    fptest::TempDir dir;
    TestDoc src;
    CosDoc s = src.cos();
    // Two separate objects that share the name "L": merging groups by name would give one entry
    // instead of the two expected below.
    CosObj g1 = CosNewDict(s, true, 2), g2 = CosNewDict(s, true, 2);
    for (CosObj g : {g1, g2}) {
        CosDictPutKeyString(g, "Type", name(s, "OCG"));
        CosDictPutKeyString(g, "Name", CosNewString(s, false, "L", 1));
    }
    CosObj ocmd = CosNewDict(s, false, 2);
    CosDictPutKeyString(ocmd, "Type", name(s, "OCMD"));
    CosObj both = CosNewArray(s, false, 2);
    CosArrayPut(both, 0, g1);
    CosArrayPut(both, 1, g2);
    CosDictPutKeyString(ocmd, "OCGs", both);
    CosObj innerRes = CosNewDict(s, false, 1);
    CosObj props = CosNewDict(s, false, 1);
    CosDictPutKeyString(props, "oc0", ocmd);
    CosDictPutKeyString(innerRes, "Properties", props);
    CosObj inner = formWith(s, innerRes);
    CosDictPutKeyString(CosStreamDict(inner), "OC", g1);
    CosObj outerRes = CosNewDict(s, false, 1);
    CosObj xo = CosNewDict(s, false, 2);
    // The same inner form under two names, so its groups are reached more than once in a single
    // registration.
    CosDictPutKeyString(xo, "A", inner);
    CosDictPutKeyString(xo, "B", inner);
    CosDictPutKeyString(outerRes, "XObject", xo);
    CosObj outer = formWith(s, outerRes);
    CosDictPutKeyString(CosStreamDict(outer), "OC", g2);

    TestDoc target;
    CosDoc t = target.cos();
    pdfBeginCopyCache(t);
    CosObj copied = pdfCopyObject(t, outer);
    pdfEndCopyCache();
    // The second pass repeats the registration through a new wrapper on the same object, and the
    // counts must stay at two rather than grow to four.
    for (int pass = 0; pass < 2; ++pass) {
        PDFXObject placed(A("Fm0"), copied);
        ASSERT_TRUE(placed.registerOptionalContent(t, CosDocGetRoot(t)));
    }
    for (const char* k : {"OCGs", "ON", "Order"})
        EXPECT_EQ(CosArrayLength(ocProps(t, k)), 2) << k;
    // Place the form so the file shows it, and let qpdf read the structure.
    CosObj res = CosNewDict(t, false, 1);
    CosObj pxo = CosNewDict(t, false, 1);
    CosDictPutKeyString(pxo, "Fm0", copied);
    CosDictPutKeyString(res, "XObject", pxo);
    CosDictPutKeyString(target.page(0), "Resources", res);
    CosDictPutKeyString(target.page(0), "Contents",
                        stream(t, "/Fm0 Do\n", CosNewDict(t, false, 0)));
    target.save(dir / "oc.pdf");
    EXPECT_EQ(qpdfCheck(dir / "oc.pdf"), "");
    if (fptest::haveProgram("qpdf")) {
        const auto r = fptest::runProgram({"qpdf", "--json=2", (dir / "oc.pdf").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // The script follows indirect references in qpdf's JSON and compares each array with its
        // set, so a repeated reference fails as well as a wrong length. A failed assert never
        // reaches the final print.
        const auto py = fptest::runProgram(
            {fptest::python3(), "-c",
             "import json,sys\n"
             "objs=json.loads(sys.argv[1])['qpdf'][1]\n"
             "def val(x):\n"
             "    return objs['obj:'+x]['value'] if isinstance(x,str) and x.endswith(' R') else x\n"
             "root=val(objs['trailer']['value']['/Root'])\n"
             "p=val(root['/OCProperties']); d=val(p['/D'])\n"
             "for a in (val(p['/OCGs']), val(d['/ON']), val(d['/Order'])):\n"
             "    assert len(a)==len(set(a))==2, a\n"
             "print('ok')\n",
             r.out});
        EXPECT_EQ(py.out, "ok\n");
    }
}

TEST(OptionalContent, AttachDetachAndTestTheFormsGroup) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj res = CosNewDict(c, false, 1);
    CosObj props = CosNewDict(c, false, 1);
    CosDictPutKeyString(props, "ocb", CosNewDict(c, true, 1));
    CosDictPutKeyString(res, "Properties", props);
    PDFXObject f(A("F"), formWith(c, res));
    CosObj g = CosNewDict(c, true, 1);
    EXPECT_TRUE(f.attachOptionalContent(g));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(props, "ocb"), g));
    EXPECT_TRUE(f.usesOptionalContent(g));
    // With OC set by hand the form names g in two places, and detaching takes two calls: the first
    // must leave ocb alone, the second replaces it.
    CosDictPutKeyString(CosStreamDict(f.object()), "OC", g);
    EXPECT_TRUE(f.detachOptionalContent()); // removes OC only
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(f.object()), "OC"));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(props, "ocb"), g));
    EXPECT_TRUE(f.detachOptionalContent()); // a fresh "Tovanex VDP" group under ocb
    CosObj fresh = CosDictGetKeyString(props, "ocb");
    EXPECT_FALSE(CosObjEqual(fresh, g));
    ASTArraySize n = 0;
    EXPECT_EQ(std::string(CosStringValue(CosDictGetKeyString(fresh, "Name"), &n), 11),
              "Tovanex VDP");
    // Without Resources or OC there is nothing to detach, so the answer is false. Attaching must
    // still work on such a form.
    PDFXObject plain(A("P"), formWith(c, CosNewNull()));
    EXPECT_FALSE(plain.detachOptionalContent());
    plain.attachOptionalContent(g);
    EXPECT_TRUE(plain.usesOptionalContent(g));
}
