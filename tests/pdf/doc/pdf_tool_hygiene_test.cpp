/*
 * Checks the operations of PDFTool that clean up a page: resetting the graphics state, removing
 * screening, transparency, PostScript XObjects and marks, counting contents and images, and
 * separating shared resources. The tests put Cos objects into a page's resources, keep the
 * handles, run the tool and look at the same handles again. A handle that shows the change proves
 * an edit in place, while CosObjEqual tells whether an entry still points to the same object or to
 * a replacement. The order of setup and call therefore matters, as handles are taken before the
 * tool runs.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// tool is given doc.pd() and the address of info, so it is declared last: it is then built after
// them and destroyed before them.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj resources(int page) { return CosDictGetKeyString(doc.page(page), "Resources"); }
    // Returns the page's resource category and creates an empty one if it is missing, so a test
    // can add an entry in one step. It needs a page that has a Resources dictionary. Used in a
    // check, it yields an empty dictionary for a missing category, and the lookup in it then
    // fails.
    CosObj category(int page, const char* key) {
        CosObj d = CosDictGetKeyString(resources(page), key);
        if (CosObjGetType(d) != CosDict) {
            d = dict(doc.cos());
            CosDictPutKeyString(resources(page), key, d);
        }
        return d;
    }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

CosObj boolean(CosDoc c, bool v) {
    return CosNewBoolean(c, false, v);
}

std::vector<std::string> keys(CosObj d) {
    std::vector<std::string> out;
    for (const PDFEntry& e : pdfEntries(d))
        out.push_back(atomText(e.key));
    // The order of entries in a dictionary carries no meaning, so the names are sorted to compare
    // them with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// Makes an image of one pixel. A mask has one bit per pixel and no colour space, the other kind is
// 8-bit grey; the single data byte serves both, since a row of one bit is padded to a full byte.
CosObj image(CosDoc c, bool mask) {
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, 1));
    CosDictPutKeyString(attrs, "Height", integer(c, 1));
    CosDictPutKeyString(attrs, mask ? "ImageMask" : "ColorSpace",
                        mask ? boolean(c, true) : name(c, "DeviceGray"));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, mask ? 1 : 8));
    return stream(c, std::string(1, '\x80'), attrs);
}

} // namespace

TEST(PDFToolHygiene, ResetGraphicsStateUnderTheFirstFreeName) {
    struct Case {
        const char* name;
        std::vector<const char*> existing; // ExtGState keys already there
        bool fillOverprint;                // "op" true on the existing state
        const char* added;                 // key expected, or null
    };
    // New names are tried in the order ho1, ho2, ho3, so with the first two taken the third is
    // expected. Existing states without overprint do not stop the tool, but one with "op" true
    // does, and then nothing is added.
    const Case cases[] = {
        {"no states", {}, false, "ho1"},
        {"ho1 and ho2 taken", {"ho1", "ho2"}, false, "ho3"},
        {"overprint already set", {"GS0"}, true, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(1);
        CosDoc c = f.doc.cos();
        for (const char* key : k.existing) {
            CosObj gs = dict(c);
            CosDictPutKeyString(gs, "op", boolean(c, k.fillOverprint));
            CosDictPutKeyString(f.category(0, "ExtGState"), key, gs);
        }
        // The flag reports whether a state was added, so a null name in the table stands for
        // false.
        EXPECT_EQ(f.tool.addResetExtGState(0), k.added != nullptr);
        if (!k.added)
            continue;
        CosObj gs = CosDictGetKeyString(f.category(0, "ExtGState"), k.added);
        ASSERT_EQ(CosObjGetType(gs), CosDict);
        // OP is the overprint of strokes and op that of fills, and the reset state has to switch
        // on both.
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(gs, "OP")));
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(gs, "op")));
        EXPECT_EQ(atomText(CosDictGetKeyString(gs, "BM")), "Normal");
        EXPECT_EQ(atomText(CosDictGetKeyString(gs, "HT")), "Default");
    }
}

TEST(PDFToolHygiene, ScreeningRemoval) {
    struct Case {
        const char* name;
        bool keep;
        bool ownHalftone; // HT a halftone named "KRVS:..." (else the name /Custom)
        bool htStays;
    };
    // The halftone stays only if both hold: own screening is to be kept and the halftone is an own
    // one. The first two cases change one condition each against the rule, the third shows that
    // Removed spares no own halftone.
    const Case cases[] = {
        {"own halftone kept", true, true, true},
        {"other name removed with keep", true, false, false},
        {"own halftone removed without keep", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(1);
        CosDoc c = f.doc.cos();
        CosObj ht = name(c, "Custom");
        if (k.ownHalftone) {
            ht = dict(c);
            CosDictPutKeyString(ht, "HalftoneType", integer(c, 1));
            // The prefix "KRVS:" in the name marks the halftone as an own one. CosNewString takes
            // the length separately, here 7 characters.
            CosDictPutKeyString(ht, "HalftoneName", CosNewString(c, false, "KRVS:AM", 7));
        }
        CosObj gs = dict(c);
        CosDictPutKeyString(gs, "HT", ht);
        CosDictPutKeyString(gs, "HTP", numbers(c, {0, 0}));
        CosDictPutKeyString(f.category(0, "ExtGState"), "GS0", gs);
        // A halftone set to Default asks for no special screening, so this entry must survive in
        // every case.
        CosObj dflt = dict(c);
        CosDictPutKeyString(dflt, "HT", name(c, "Default"));
        CosDictPutKeyString(f.category(0, "ExtGState"), "GS1", dflt);
        CosObj tools = dict(c);
        CosDictPutKeyString(tools, "Screening", dict(c));
        CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", tools);
        f.tool.removeScreening(
            0, 0, k.keep ? PDFTool::OwnScreening::Kept : PDFTool::OwnScreening::Removed);
        EXPECT_EQ(CosDictKnownKeyString(gs, "HT"), k.htStays);
        // The halftone phase goes in all cases, also where the halftone itself is kept.
        EXPECT_FALSE(CosDictKnownKeyString(gs, "HTP"));
        EXPECT_TRUE(CosDictKnownKeyString(dflt, "HT"));
        // Screening is the sole entry of the tools dictionary here. Removing own screening takes
        // the whole dictionary off the page, while keeping it leaves the dictionary.
        EXPECT_EQ(CosDictKnownKeyString(f.doc.page(0), "KRVS_Tools"), k.keep);
    }
}

TEST(PDFToolHygiene, GroupsAndTransparency) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj group = dict(c);
    // An unusual value on purpose: it shows that setPageGroup adds to an existing group and does
    // not overwrite its S.
    CosDictPutKeyString(group, "S", name(c, "Luminosity"));
    CosDictPutKeyString(f.doc.page(0), "Group", group);
    ASSERT_TRUE(f.tool.setPageGroup(0, "DeviceCMYK", PDFXObject::GroupIsolation::Isolated,
                                    PDFXObject::GroupKnockout::NonKnockout));
    EXPECT_EQ(atomText(CosDictGetKeyString(group, "S")), "Luminosity");
    // There is no K for a group without knockout, which is also what a missing K means. The group
    // is read through the old handle, so it was completed in place.
    EXPECT_EQ(keys(group), (std::vector<std::string>{"CS", "I", "S", "Type"}));
    ASSERT_TRUE(f.tool.removePageGroupKey(0, "I"));
    EXPECT_EQ(keys(group), (std::vector<std::string>{"CS", "S", "Type"}));

    CosObj gs = dict(c);
    for (const char* k : {"ca", "CA"})
        CosDictPutKeyString(gs, k, real(c, 0.5));
    CosDictPutKeyString(gs, "BM", name(c, "Multiply"));
    // The line width has nothing to do with transparency, so it is the one key that has to remain.
    CosDictPutKeyString(gs, "LW", integer(c, 2));
    CosDictPutKeyString(f.category(0, "ExtGState"), "GS0", gs);
    CosObj formGroup = dict(c);
    CosDictPutKeyString(formGroup, "S", name(c, "Transparency"));
    CosObj formAttrs = dict(c);
    CosDictPutKeyString(formAttrs, "Group", formGroup);
    // The form is listed in the page's resources with a group of its own, to show that
    // removeTransparency goes beyond the page's group and graphics states.
    CosObj form = addForm(f.doc, 0, "Fm0", "0 0 1 1 re f\n", CosNewNull());
    CosDictPutKeyString(form, "Group", formGroup);
    ASSERT_TRUE(f.tool.removeTransparency(0));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "Group"));
    EXPECT_EQ(keys(gs), (std::vector<std::string>{"LW"}));
    EXPECT_FALSE(CosDictKnownKeyString(form, "Group"));
    // The page group is already gone at this point, and removing it once more still counts as
    // success.
    ASSERT_TRUE(f.tool.removePageGroup(0));
}

TEST(PDFToolHygiene, PostScriptXObjectsAndMarksAreReplacedByEmptyForms) {
    fptest::TempDir dir;
    Fixture f(2);
    CosDoc c = f.doc.cos();
    // Each call makes a new stream, so the nested PS1 and the shared PS0 are two different
    // objects.
    auto psXObject = [&] {
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(c, "PS"));
        return stream(c, "0 0 moveto\n", attrs);
    };
    CosObj ps = psXObject();
    CosObj inner = dict(c);
    CosObj innerXs = dict(c);
    CosDictPutKeyString(innerXs, "PS1", psXObject());
    CosDictPutKeyString(inner, "XObject", innerXs);
    // PS1 sits in the resources of the form, so the tool finds it only by going down into the
    // forms of a page.
    addForm(f.doc, 0, "Fm0", "/PS1 Do\n", inner);
    CosDictPutKeyString(f.category(0, "XObject"), "PS0", ps);
    CosDictPutKeyString(f.category(1, "XObject"), "PS0", ps);
    setContents(f.doc, 0, "/PS0 Do /Fm0 Do\n");
    setContents(f.doc, 1, "/PS0 Do\n");
    // The count is of entries, not of objects: PS0 on both pages is one stream but counts twice,
    // and PS1 in the form makes three.
    EXPECT_EQ(f.tool.removePostScriptXObjects(0, 1), 3);
    CosObj replaced = CosDictGetKeyString(f.category(0, "XObject"), "PS0");
    EXPECT_EQ(atomText(CosDictGetKeyString(replaced, "Subtype")), "Form");
    // Both places point to the same object, so one empty form replaces different PostScript
    // XObjects.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(innerXs, "PS1"), replaced));
    // A second run finds nothing, which shows that the replacements are not taken for PostScript
    // again.
    EXPECT_EQ(f.tool.removePostScriptXObjects(0, 1), 0);

    // A register mark goes, an inspection mark and a plain form stay.
    auto mark = [&](const char* key, const char* subType, bool inspection) {
        CosObj priv = dict(c);
        CosDictPutKeyString(priv, "MarkSubType", name(c, subType));
        CosDictPutKeyString(priv, "InspectionControl", boolean(c, inspection));
        CosObj info = dict(c);
        CosDictPutKeyString(info, "Private", priv);
        CosObj pi = dict(c);
        CosDictPutKeyString(pi, "KRVS_VendraMarkInfo", info);
        CosObj form = addForm(f.doc, 1, key, "0 0 1 1 re f\n", CosNewNull());
        CosDictPutKeyString(form, "PieceInfo", pi);
        return form;
    };
    CosObj reg = mark("Fm1", "RegisterMark", false);
    CosObj plain = addForm(f.doc, 1, "Fm2", "0 0 1 1 re f\n", CosNewNull());
    CosObj inspection = mark("Fm3", "RegisterMark", true);
    ASSERT_TRUE(f.tool.removeMarks(1));
    // The name Fm1 is looked up again because the entry is exchanged, while reg still refers to
    // the old form.
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(f.category(1, "XObject"), "Fm1"), reg));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.category(1, "XObject"), "Fm2"), plain));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.category(1, "XObject"), "Fm3"), inspection));
    f.doc.save(dir / "out.pdf");
    // An empty result means that no complaint was found in the saved file, so the exchanged
    // entries left a document that can still be read.
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(PDFToolHygiene, CountsOfContentsImagesAndReplacers) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    CosObj contents = CosNewArray(c, false, 3);
    CosArrayPut(contents, 0, stream(c, "0 0 1 1 re f\n", dict(c)));
    // A null entry between the streams must add nothing and must not end the count early.
    CosArrayPut(contents, 1, CosNewNull());
    CosArrayPut(contents, 2, stream(c, "q Q\n", dict(c)));
    CosDictPutKeyString(f.doc.page(0), "Contents", contents);
    // The two streams have 13 and 4 bytes, line ends included, which makes 17. They carry no
    // filter, so the encoded size is the same.
    EXPECT_EQ(f.tool.getContentsSize(0, StreamBytes::Decoded), 17);
    EXPECT_EQ(f.tool.getContentsSize(0, StreamBytes::Encoded), 17);

    CosObj im = image(c, false);
    // The array is empty and still counts: the key alone makes an alternate. Together with the
    // view alternate this image accounts for both.
    CosDictPutKeyString(im, "Alternates", CosNewArray(c, false, 0));
    CosDictPutKeyString(im, "KRVS_ViewAlternate", dict(c));
    CosDictPutKeyString(f.category(0, "XObject"), "Im0", im);
    CosDictPutKeyString(f.category(0, "XObject"), "Im1", image(c, true));
    CosDictPutKeyString(f.category(1, "XObject"), "Im0", image(c, false));
    int alternates = -1;
    // The pages list three image XObjects, but Im1 is a mask and is left out, so two remain.
    EXPECT_EQ(f.tool.countImages(0, 1, &alternates), 2);
    EXPECT_EQ(alternates, 2);
    // The count of alternates is optional, and null leaves it out.
    EXPECT_EQ(f.tool.countImages(1, 1, nullptr), 1);
    EXPECT_EQ(f.tool.countReplacerForms(0, 1), 0);
}

TEST(PDFToolHygiene, PuttingResourcesBack) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj gs = dict(c, true);
    CosObj states = f.category(0, "ExtGState");
    CosDictPutKeyString(states, "GS0", gs);
    // The set remembers which object each name of the category pointed to, so it has to be read
    // before the entry is changed.
    auto set = std::make_unique<PDFObjSet>(ASAtomFromString("ExtGState"), 2);
    set->readCategory(f.resources(0));
    ASSERT_EQ(set->count(), 1);
    // An empty set has nothing to put back, and the call must say so.
    EXPECT_FALSE(
        f.tool.restoreResources(0, std::make_unique<PDFObjSet>(ASAtomFromString("ExtGState"), 1)));
    CosDictPutKeyString(states, "GS0", dict(c, true));
    // Ownership of the set passes to the tool, so it is not to be used afterwards. GS0 must then
    // point to the first dictionary again, not to a copy of it.
    EXPECT_TRUE(f.tool.restoreResources(0, std::move(set)));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(states, "GS0"), gs));
}

TEST(PDFToolHygiene, OwnResourcesForPagesSharingThem) {
    Fixture f(3);
    CosDoc c = f.doc.cos();
    CosObj fonts = dict(c, true);
    CosObj shared = dict(c, true);
    CosDictPutKeyString(shared, "Font", fonts);
    for (int p = 0; p < 3; ++p)
        CosDictPutKeyString(f.doc.page(p), "Resources", shared);
    // The range covers pages 0 and 1, yet page 2 uses the same dictionary, so the tool has to look
    // at pages outside the range as well.
    ASSERT_TRUE(f.tool.makeResourcesUnique(0, 1));
    int usingShared = 0;
    std::vector<CosObj> fontDicts;
    for (int p = 0; p < 3; ++p) {
        if (CosObjEqual(f.resources(p), shared))
            ++usingShared;
        fontDicts.push_back(CosDictGetKeyString(f.resources(p), "Font"));
    }
    // One user may stay on the shared dictionary, since it is no longer shared once the other two
    // have left it.
    EXPECT_EQ(usingShared, 1);
    // The page still on the shared dictionary no longer shares its fonts with the other two.
    int onOriginalFonts = 0;
    for (CosObj d : fontDicts)
        onOriginalFonts += CosObjEqual(d, fonts) ? 1 : 0;
    EXPECT_EQ(onOriginalFonts, 2);
    // The Font entry inside the shared dictionary was exchanged, so the page still using it is not
    // among the two counted on the original fonts.
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(shared, "Font"), fonts));
    EXPECT_EQ(f.info.count(), 0);

    // With a single page there is nobody to share with, and that is a success, not a failure.
    Fixture one(1);
    EXPECT_TRUE(one.tool.makeResourcesUnique(0, 0));
}

// One page at a time, as each page rewrite asks: the page's shared resources are found on pages
// far from it too, and pages that share nothing are left as they are.
TEST(PDFToolHygiene, OwnResourcesForOnePage) {
    Fixture f(4);
    CosDoc c = f.doc.cos();
    CosObj fonts = dict(c, true);
    CosObj shared = dict(c, true);
    CosDictPutKeyString(shared, "Font", fonts);
    // Pages 0 and 3 share a whole Resources dictionary, while pages 1 and 2 share just one
    // category below dictionaries of their own. The two calls further down separate one kind of
    // sharing each.
    CosDictPutKeyString(f.doc.page(0), "Resources", shared);
    CosDictPutKeyString(f.doc.page(3), "Resources", shared);
    CosObj states = dict(c, true);
    CosDictPutKeyString(f.resources(1), "ExtGState", states);
    CosDictPutKeyString(f.resources(2), "ExtGState", states);
    const CosObj before1 = f.resources(1);

    ASSERT_TRUE(f.tool.makeResourcesUnique(0, 0));
    EXPECT_FALSE(CosObjEqual(f.resources(0), shared));
    EXPECT_TRUE(CosObjEqual(f.resources(3), shared));
    // A new Resources dictionary alone would not be enough: if both still pointed to the same
    // fonts, a change made for page 0 would reach page 3.
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(f.resources(0), "Font"),
                             CosDictGetKeyString(f.resources(3), "Font")));

    ASSERT_TRUE(f.tool.makeResourcesUnique(2, 2));
    // Page 2 was asked for, so page 2 gets the copy, and page 1 keeps both its dictionary and its
    // graphics states.
    EXPECT_TRUE(CosObjEqual(f.resources(1), before1));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.resources(1), "ExtGState"), states));
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(f.resources(2), "ExtGState"), states));

    // Nothing is shared any more: a second pass over each page changes nothing.
    std::vector<CosObj> resources;
    // Recorded after both separations, so the comparison below shows whether another pass makes
    // needless copies.
    for (int p = 0; p < 4; ++p)
        resources.push_back(f.resources(p));
    for (int p = 0; p < 4; ++p)
        ASSERT_TRUE(f.tool.makeResourcesUnique(p, p));
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(CosObjEqual(f.resources(p), resources[static_cast<size_t>(p)])) << p;
    EXPECT_EQ(f.info.count(), 0);
}
