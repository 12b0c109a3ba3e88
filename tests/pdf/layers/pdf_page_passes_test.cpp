// The page passes change what they mean to and leave the rest, and other pages, rendering as
// before.
#include "pdf/layers/pdf_page.h"

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Parses the page, runs the pass, stores the page.
template <typename Pass>
void runPass(ContentPage& page, Pass pass) {
    // A failed ASSERT returns from this helper only. The calling test goes on with a page that was
    // not stored, so its own checks may then fail as well.
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    pass(model);
    // The reset stands between the pass and the store; the other storeContents calls in these
    // tests follow the same order.
    model.reset();
    // The 65536 bytes are ample for these short contents, so no directory is passed. The spill
    // file test below passes one, with a buffer of 1024.
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
}

// The page after the pass renders like a page written with the expected content.
void expectRendersLike(ContentPage& page, const std::string& expected, const char* name) {
    fptest::TempDir dir;
    const auto got = dir / (std::string(name) + "-got.pdf");
    page.save(got);
    EXPECT_EQ(costest::qpdfCheck(got), "");
    // The reference page gets no added resources, so the expected content should use only paths
    // and device colours, not fonts, XObjects or named states.
    ContentPage reference(expected);
    const auto want = dir / (std::string(name) + "-want.pdf");
    reference.save(want);
    // The threshold is zero: a rewritten page has to match the reference exactly, not just
    // closely.
    EXPECT_EQ(layerstest::renderDifference(got, want, 1, "rgb"), 0) << name;
}

// Counts plain substrings, not operators, and steps by one so overlapping matches count too.
// Callers add the newline to "q\n" to find the operator at the end of its line. An empty search
// text would give the length plus one.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(PDFPagePasses, RemoveMarkedSectionsEndsASectionAtItsOwnEMC) {
    // The inner /OC section has its own EMC ahead of the outer one. Stopping at the first EMC
    // would leave "Q EMC" behind, a restore without its save and an end without its beginning.
    ContentPage page("0 0 1 rg 10 10 100 100 re f /KRVS_Trap BMC q 1 0 0 rg 20 20 30 30 re f "
                     "/OC /oc1 BDC 0 1 0 rg 40 40 10 10 re f EMC Q EMC /Other BMC 0.5 g "
                     "200 200 50 50 re f EMC");
    int removed = 0;
    runPass(page, [&](PDFPage& m) {
        removed = m.removeMarkedSections("KRVS_Trap", PDFLayer::InnerLists::Cleaned);
    });
    // The colour settings 1 0 0 rg and 0 1 0 rg are not in the count; they disappear along with
    // the paths that used them.
    EXPECT_EQ(removed, 8); // BMC, q, path, BDC, path, EMC, Q, EMC
    const std::string stored = costest::streamData(page.contents());
    EXPECT_EQ(count(stored, "BDC"), 0);
    // The remaining BMC and EMC are the /Other pair, which has a different tag and must survive
    // whole.
    EXPECT_EQ(count(stored, "BMC"), 1);
    EXPECT_EQ(count(stored, "EMC"), 1);
    EXPECT_EQ(count(stored, "q\n"), count(stored, "Q\n"));
    expectRendersLike(page, "0 0 1 rg 10 10 100 100 re f 0.5 g 200 200 50 50 re f", "marked");
}

TEST(PDFPagePasses, RemoveOutsideAndPrependClipRect) {
    ContentPage page("0 0 1 rg 10 10 100 100 re f 1 0 0 rg 400 400 100 100 re f "
                     "0 1 0 rg 90 90 50 50 re f");
    int removed = 0;
    // Left, top, right, bottom in 16.16 fixed point, where 200 << 16 is 200.0. Swapping top and
    // bottom would describe a different, inverted box.
    const ASFixed box[4] = {0, 200 << 16, 200 << 16, 0};
    runPass(page,
            [&](PDFPage& m) { removed = m.removeOutside(box, PDFLayer::InnerLists::Cleaned); });
    // Only the square from 400 to 500 lies outside the box; the others end at 110 and 140 and
    // stay.
    EXPECT_EQ(removed, 1);
    expectRendersLike(page, "0 0 1 rg 10 10 100 100 re f 0 1 0 rg 90 90 50 50 re f", "outside");

    ContentPage clipped("q 0 0 1 rg 10 10 300 300 re f Q 0 1 0 rg 200 200 200 200 re f");
    const ASFixed clip[4] = {50 << 16, 250 << 16, 250 << 16, 50 << 16};
    // The clip must come ahead of the first q. Inside that group it would end at Q, and the green
    // square, which reaches 400, would no longer be cut at 250.
    runPass(clipped, [&](PDFPage& m) { m.prependClipRect(clip); });
    expectRendersLike(clipped,
                      "50 50 200 200 re W n q 0 0 1 rg 10 10 300 300 re f Q 0 1 0 rg 200 200 "
                      "200 200 re f",
                      "clip");
}

TEST(PDFPagePasses, RemoveEmptyGroupsAndCoveredObjects) {
    // A group with only a colour setting counts as empty, and so does one that holds just another
    // empty group. The stroked line keeps its group. The blue square, 310 to 330, lies wholly
    // under the opaque green one, 300 to 400.
    ContentPage page("q 1 0 0 rg Q q q 0 g Q Q q 0 0 m 100 100 l S Q BT ET 0 0 1 rg 310 310 20 "
                     "20 re f 0 1 0 rg 300 300 100 100 re f");
    bool any = false;
    int covered = 0;
    runPass(page, [&](PDFPage& m) {
        // Both passes work on the same parsed page, one after the other, with a single store
        // afterwards.
        any = m.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
        covered = m.removeCovered(PDFLayer::InnerLists::Cleaned);
    });
    EXPECT_TRUE(any);
    EXPECT_EQ(covered, 1);
    const std::string stored = costest::streamData(page.contents());
    // One q is left, that of the stroked line; the three others and the empty text object are
    // gone.
    EXPECT_EQ(count(stored, "q\n"), 1) << stored;
    EXPECT_EQ(count(stored, "BT"), 0) << stored;
    expectRendersLike(page, "q 0 0 m 100 100 l S Q 0 1 0 rg 300 300 100 100 re f", "groups");

    // A path under a transparent rectangle and an XObject of unknown extent stay.
    ContentPage kept("0 0 1 rg 10 10 50 50 re f /PS0 Do /GS0 gs 0 1 0 rg 0 0 200 200 re f");
    CosObj gs = CosNewDict(kept.cos(), false, 2);
    // At a fill opacity of 0.5 the green rectangle lets the blue one show through, so covering its
    // whole area is not enough to remove it.
    CosDictPutKeyString(gs, "ca", costest::real(kept.cos(), 0.5));
    CosDictPutKeyString(kept.category("ExtGState"), "GS0", gs);
    CosObj attrs = CosNewDict(kept.cos(), false, 2);
    // A PostScript XObject has no BBox, so nothing says where it paints and it cannot be judged
    // covered.
    CosDictPutKeyString(attrs, "Subtype", costest::name(kept.cos(), "PS"));
    CosDictPutKeyString(kept.category("XObject"), "PS0",
                        costest::stream(kept.cos(), "% nothing", attrs));
    // The variable still holds 1 from the earlier pass, so the 0 expected below has to come from
    // this call.
    runPass(kept, [&](PDFPage& m) { covered = m.removeCovered(PDFLayer::InnerLists::Cleaned); });
    EXPECT_EQ(covered, 0);
}

TEST(PDFPagePasses, PruningSharedResourcesLeavesOtherPagesAlone) {
    costest::TestDoc doc(2);
    CosDoc cd = doc.cos();
    // One resource dictionary serves both pages, while each page shows just one of its two forms.
    // Pruning in place for the first page would take Fm1 away from the second.
    CosObj resources = CosNewDict(cd, true, 2);
    CosObj xobjects = CosNewDict(cd, true, 2);
    CosDictPutKeyString(resources, "XObject", xobjects);
    const char* forms[2][2] = {{"Fm0", "1 0 0 rg 0 0 100 100 re f"},
                               {"Fm1", "0 0 1 rg 0 0 100 100 re f"}};
    for (auto& f : forms) {
        CosObj a = CosNewDict(cd, false, 4);
        CosDictPutKeyString(a, "Subtype", costest::name(cd, "Form"));
        CosDictPutKeyString(a, "BBox", costest::numbers(cd, {0, 0, 100, 100}));
        CosDictPut(xobjects, ASAtomFromString(f[0]), costest::stream(cd, f[1], a));
    }
    for (int p = 0; p < 2; ++p) {
        CosObj page = doc.page(p);
        CosDictPutKeyString(page, "Resources", resources);
        const std::string content = p == 0 ? "/Fm0 Do" : "/Fm1 Do";
        CosDictPutKeyString(page, "Contents",
                            costest::stream(cd, content, CosNewDict(cd, false, 1)));
    }
    fptest::TempDir dir;
    doc.save(dir / "before.pdf");
    PDPage page = PDDocAcquirePage(doc.pd(), 0);
    {
        // The inner block ends the model's life before the page it was set to is released.
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page));
        ASSERT_TRUE(model.parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")));
        // Nothing is stored here: the page's content stays as it is and only its resources change.
        EXPECT_TRUE(model.removeUnusedResources(page, {.deep = true}));
    }
    CosObj own = PDPageGetCosResources(page);
    // The page must now have a dictionary of its own, and the shared one must still hold Fm1, as
    // checked below.
    EXPECT_FALSE(CosObjEqual(own, resources));
    CosObj ownX = CosDictGetKeyString(own, "XObject");
    EXPECT_TRUE(CosDictKnownKeyString(ownX, "Fm0"));
    EXPECT_FALSE(CosDictKnownKeyString(ownX, "Fm1"));
    EXPECT_TRUE(CosDictKnownKeyString(xobjects, "Fm1"));
    PDPageRelease(page);
    doc.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    // Rendering counts pages from 1, whereas doc.page and PDDocAcquirePage count from 0.
    for (int p = 1; p <= 2; ++p)
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", p, "rgb"), 0);
}

// A form both pages show loses layers on the first page; pruning its resources then works on a
// copy written with the form's new stream: the second page still finds every colour space the
// form's old content names.
TEST(PDFPagePasses, PruningAnEditedSharedFormLeavesItsOtherUsersAlone) {
    costest::TestDoc doc(2);
    CosDoc cd = doc.cos();
    CosObj spaces = CosNewDict(cd, true, 2);
    CosDictPutKeyString(spaces, "CS0", costest::separationSpace(cd, "Spot1", {0, 0.5, 1, 0}));
    CosDictPutKeyString(spaces, "CS1", costest::separationSpace(cd, "Spot2", {1, 0, 0.5, 0}));
    CosObj formResources = CosNewDict(cd, true, 1);
    CosDictPutKeyString(formResources, "ColorSpace", spaces);
    CosObj a = CosNewDict(cd, false, 4);
    CosDictPutKeyString(a, "Subtype", costest::name(cd, "Form"));
    CosDictPutKeyString(a, "BBox", costest::numbers(cd, {0, 0, 100, 100}));
    CosDictPutKeyString(a, "Resources", formResources);
    // The two fills do not overlap, x 0 to 40 in Spot1 and 60 to 100 in Spot2, so dropping one
    // leaves the other's plate unchanged.
    CosObj form =
        costest::stream(cd, "/CS0 cs 1 scn 0 0 40 100 re f /CS1 cs 1 scn 60 0 40 100 re f", a);
    CosObj resources = CosNewDict(cd, true, 1);
    CosObj xobjects = CosNewDict(cd, true, 1);
    CosDictPutKeyString(xobjects, "Fm0", form);
    CosDictPutKeyString(resources, "XObject", xobjects);
    for (int p = 0; p < 2; ++p) {
        CosDictPutKeyString(doc.page(p), "Resources", resources);
        CosDictPutKeyString(
            doc.page(p), "Contents",
            costest::stream(cd, "q 1 0 0 1 50 50 cm /Fm0 Do Q", CosNewDict(cd, false, 1)));
    }
    fptest::TempDir dir;
    doc.save(dir / "before.pdf");
    PDPage page = PDDocAcquirePage(doc.pd(), 0);
    {
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page));
        ASSERT_TRUE(model.parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")));
        const ASAtom spot2 = ASAtomFromString("Spot2");
        // Only Spot2 is listed, so the Spot1 fill goes. The count must match the atoms behind
        // inks, here the single local one.
        EXPECT_EQ(model.keepOnlyColorants({.deep = true, .count = 1, .inks = &spot2}), 1);
        // Pruning has to follow the colorant pass, since CS0 becomes unused only once the Spot1
        // fill is gone. It also runs before the page is stored, when the edited form exists only
        // in the model.
        EXPECT_TRUE(model.removeUnusedResources(page, {.deep = true}));
        model.reset();
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(cd, page, buffer, output));
    }
    PDPageRelease(page);
    // The shown form and its resources are as they were.
    EXPECT_TRUE(CosDictKnownKeyString(spaces, "CS0"));
    // The form's dictionary must still point to the very same colour space dictionary, not to a
    // pruned replacement.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(formResources, "ColorSpace"), spaces));
    doc.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    EXPECT_EQ(layerstest::plateDifference(dir / "before.pdf", dir / "after.pdf", 2, dir), 0);
    const auto plates = contenttest::inkPlates(dir / "after.pdf", 1, dir / "first");
    // A plate missing altogether is as good as an empty one, so absence counts as 0 instead of
    // making at() throw.
    EXPECT_EQ(plates.count("Spot1") ? contenttest::largestInk(plates.at("Spot1")) : 0, 0);
    ASSERT_TRUE(plates.count("Spot2"));
    EXPECT_GT(contenttest::largestInk(plates.at("Spot2")), 200);
}

// A string longer than the emptied buffer goes through the spill file, never dropped.
TEST(PDFPagePasses, LongStringsGoThroughTheSpillFile) {
    // With its parentheses the string takes 6002 bytes, almost six times the 1024-byte buffer
    // below, so even an emptied buffer cannot hold it. The letter W needs no escaping, which lets
    // the stored text be searched for the same literal.
    const std::string word(6000, 'W');
    for (const char* op : {"Tj", "PS"}) {
        SCOPED_TRACE(op);
        const std::string content = std::string(op) == "Tj"
                                        ? "BT /F1 1 Tf 10 10 Td (" + word + ") Tj ET"
                                        : "(" + word + ") PS";
        ContentPage page(content);
        page.addHelvetica("F1");
        fptest::TempDir dir;
        // The directory is declared first and so outlives the model and the buffer, which are both
        // given its path.
        PDFPage model(dir.path().c_str(), 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
        model.reset();
        PDFContentBuf buffer(dir.path().c_str(), 1024);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
        const std::string stored = costest::streamData(page.contents());
        // The search includes both parentheses, so a string that was cut short or split into
        // pieces fails as surely as a missing one.
        EXPECT_NE(stored.find("(" + word + ")"), std::string::npos);
    }
}
