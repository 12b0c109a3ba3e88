/*
 * Checks that temporary changes PDFTool makes to a page can be taken back in full. Contents and
 * resources go on a stack kept in the page under KRVSCR, resource categories are parked beside the
 * live ones, and the overprint simulation notes the old opacity in the graphics state it alters.
 * The tests save, change the page as a caller would, restore, and then compare by object identity
 * as well as by text, since an equal copy is not the original object. Where a file is needed,
 * saveCopy and checkAll show that the result is still sound.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    // Members are built in the order of declaration. The tool takes doc.pd() and the address of
    // info, so both must stand before it, and it is destroyed before them.
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

CosObj resourcesWithXObject(CosDoc c, const char* key, CosObj value) {
    CosObj x = dict(c);
    CosDictPutKeyString(x, key, value);
    CosObj res = dict(c, true);
    CosDictPutKeyString(res, "XObject", x);
    return res;
}

} // namespace

TEST(PDFToolPageChanges, SavedContentsAndResourcesComeBackInOrder) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj page = f.doc.page(0);
    setContents(f.doc, 0, "first\n");
    CosObj firstContents = CosDictGetKeyString(page, "Contents");
    CosObj firstRes = resourcesWithXObject(c, "Im0", stream(c, "a", dict(c)));
    CosDictPutKeyString(page, "Resources", firstRes);
    ASSERT_TRUE(f.tool.saveContentsAndResources(0, PDFTool::PageResources::Saved));
    // The page goes on with a copy of its resources; the stack holds the original.
    CosObj working = CosDictGetKeyString(page, "Resources");
    EXPECT_FALSE(CosObjEqual(working, firstRes));
    // Each save adds two entries, so the length is 2 after the first and 4 after the second.
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(page, "KRVSCR")), 2);
    setContents(f.doc, 0, "second\n");
    ASSERT_TRUE(f.tool.saveContentsAndResources(0, PDFTool::PageResources::Saved));
    setContents(f.doc, 0, "third\n");
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(page, "KRVSCR")), 4);
    // The last level comes off first: the page returns to its state at the second save, whose
    // resources were the working copy and not firstRes.
    ASSERT_TRUE(f.tool.restoreContentsAndResources(0, PageViews::Kept));
    EXPECT_EQ(contentText(page), "second\n");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page, "Resources"), working));
    ASSERT_TRUE(f.tool.restoreContentsAndResources(0, PageViews::Redrawn));
    EXPECT_EQ(contentText(page), "first\n");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page, "Contents"), firstContents));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page, "Resources"), firstRes));
    EXPECT_FALSE(CosDictKnownKeyString(page, "KRVSCR"));
    // Nothing left to restore: false and no change.
    EXPECT_FALSE(f.tool.restoreContentsAndResources(0, PageViews::Kept));
    EXPECT_EQ(contentText(page), "first\n");
    // An empty stack is reported by the return value alone, without a message.
    EXPECT_EQ(f.info.count(), 0);
}

TEST(PDFToolPageChanges, ContentsArraysAndMissingContents) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    CosObj page = f.doc.page(0);
    CosObj a = stream(c, "a\n", dict(c)), b = stream(c, "b\n", dict(c));
    CosObj array = CosNewArray(c, false, 2);
    CosArrayPut(array, 0, a);
    CosArrayPut(array, 1, b);
    CosDictPutKeyString(page, "Contents", array);
    ASSERT_TRUE(f.tool.saveContentsAndResources(0, PDFTool::PageResources::Left));
    // The page's array may change; the saved one holds the same streams.
    CosArrayRemoveNth(array, 1);
    ASSERT_TRUE(f.tool.restoreContentsAndResources(0, PageViews::Kept));
    // contentText puts a | between streams, so this shows that both are back, although the page's
    // own array had lost its second entry.
    EXPECT_EQ(contentText(page), "a\n|b\n");
    // A page without Contents stays without.
    CosObj other = f.doc.page(1);
    CosDictRemoveKeyString(other, "Contents");
    ASSERT_TRUE(f.tool.saveContentsAndResources(1, PDFTool::PageResources::Left));
    setContents(f.doc, 1, "added\n");
    // The save has to record that there was no Contents entry; the restore then removes the added
    // stream instead of leaving it on the page.
    ASSERT_TRUE(f.tool.restoreContentsAndResources(1, PageViews::Kept));
    EXPECT_FALSE(CosDictKnownKeyString(other, "Contents"));
}

TEST(PDFToolPageChanges, ParkedCategoriesOfPagesAndFormsReturn) {
    fptest::TempDir dir;
    const fs::path source = dir / "forms.pdf";
    {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj inner = stream(c, "inner", dict(c));
        CosObj formAttrs = dict(c);
        CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
        CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 10, 10}));
        CosDictPutKeyString(formAttrs, "Resources", resourcesWithXObject(c, "Im2", inner));
        CosObj form = stream(c, "/Im2 Do\n", formAttrs);
        CosObj res = resourcesWithXObject(c, "Fm0", form);
        CosDictPutKeyString(CosDictGetKeyString(res, "XObject"), "Im0", stream(c, "x", dict(c)));
        CosDictPutKeyString(doc.page(0), "Resources", res);
        // Stand-in streams, not drawn.
        setContents(doc, 0, "q Q\n");
        doc.save(source);
    }
    ToolOnFile t(source);
    PageHolder page(t.tool->getPDDoc(), 0);
    CosObj res = CosDictGetKeyString(page.obj(), "Resources");
    CosObj x = CosDictGetKeyString(res, "XObject");
    // These handles are taken before anything is parked, so that the restored entries can be
    // compared with the original objects.
    CosObj im0 = CosDictGetKeyString(x, "Im0");
    CosObj form = CosDictGetKeyString(x, "Fm0");
    CosObj formX = CosDictGetKeyString(CosDictGetKeyString(form, "Resources"), "XObject");
    CosObj im2 = CosDictGetKeyString(formX, "Im2");
    ASSERT_TRUE(
        t.tool->parkResourceCategories(0, 0, PDFTool::FormResources::Included, {.xobject = true}));
    EXPECT_TRUE(CosDictKnownKeyString(res, "HX"));
    EXPECT_FALSE(CosDictKnownKeyString(res, "HF"));
    // The categories in place are changed, as the placeholders would.
    CosDictPutKeyString(x, "Im0", stream(t.tool->getCosDoc(), "p", dict(t.tool->getCosDoc())));
    // One entry is replaced on the page and one removed in the form, so the restore has to cope
    // with both kinds of change and at both levels.
    CosDictRemoveKeyString(formX, "Im2");
    ASSERT_TRUE(
        t.tool->restoreResourceCategories(0, 0, PDFTool::FormResources::Included, PageViews::Kept));
    // Read again from res, since the restored category need not be the dictionary x refers to.
    CosObj backX = CosDictGetKeyString(res, "XObject");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(backX, "Im0"), im0));
    EXPECT_FALSE(CosDictKnownKeyString(res, "HX"));
    CosObj backFormX = CosDictGetKeyString(CosDictGetKeyString(form, "Resources"), "XObject");
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(backFormX, "Im2"), im2));
    const fs::path out = dir / "out.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
}

TEST(PDFToolPageChanges, SavingLeavesACleanDocumentClean) {
    fptest::TempDir dir;
    const fs::path source = dir / "plain.pdf";
    makePdf(source, 1);
    ToolOnFile t(source);
    // The bit is clear at the start, so finding it set later could only come from the calls in
    // between.
    ASSERT_EQ(PDDocGetFlags(t.tool->getPDDoc()) & PDDocNeedsSave, 0);
    ASSERT_TRUE(t.tool->saveContentsAndResources(0, PDFTool::PageResources::Saved));
    EXPECT_EQ(PDDocGetFlags(t.tool->getPDDoc()) & PDDocNeedsSave, 0);
    ASSERT_TRUE(t.tool->restoreContentsAndResources(0, PageViews::Kept));
    EXPECT_EQ(PDDocGetFlags(t.tool->getPDDoc()) & PDDocNeedsSave, 0);
    // A document saved with its backup on the stack is sound.
    ASSERT_TRUE(t.tool->saveContentsAndResources(0, PDFTool::PageResources::Saved));
    const fs::path out = dir / "out.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
}

TEST(PDFToolPageChanges, OverprintSimulationAndBack) {
    struct Case {
        const char* what;
        const char* entries; // op, OP, ca of the state under test: 1 true, 0 false, - none
        bool otherTransparent;
        const char* caAfter;    // "-" none, else the value
        const char* savedAfter; // KRVSBM: "-" none, "true", or the value
    };
    // The simulation lowers ca where op is true, or OP is true and op is missing, and keeps the
    // old value in KRVSBM: the number if there was one, true if ca was absent. Row two goes from
    // ca 1 to 0.5 and saves 1. With op false a missing ca is written as 1 and still noted. Beside
    // another transparent state, one that already has a ca is left alone, so row six keeps 1 and
    // saves nothing.
    const Case cases[] = {
        {"op true", "1--", false, "0.5", "true"},
        {"OP true, ca 1", "-11", false, "0.5", "1"},
        {"op false", "0--", false, "1", "true"},
        {"no overprint keys", "--1", false, "1", "-"},
        {"beside transparency, no ca", "1--", true, "0.5", "true"},
        {"beside transparency, with ca", "-11", true, "1", "-"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f(1);
        CosDoc c = f.doc.cos();
        CosObj state = dict(c);
        if (k.entries[0] != '-')
            CosDictPutKeyString(state, "op", CosNewBoolean(c, false, k.entries[0] == '1'));
        if (k.entries[1] != '-')
            CosDictPutKeyString(state, "OP", CosNewBoolean(c, false, k.entries[1] == '1'));
        if (k.entries[2] != '-')
            CosDictPutKeyString(state, "ca", integer(c, 1));
        CosObj states = dict(c);
        CosDictPutKeyString(states, "GS0", state);
        if (k.otherTransparent) {
            CosObj glass = dict(c);
            CosDictPutKeyString(glass, "ca", real(c, 0.3));
            CosDictPutKeyString(states, "GS1", glass);
        }
        CosObj res = dict(c);
        CosDictPutKeyString(res, "ExtGState", states);
        CosDictPutKeyString(f.doc.page(0), "Resources", res);
        // Keeps a boolean true apart from a number 1, as the two mean different things in KRVSBM:
        // no earlier ca, or an earlier ca of 1.
        auto text = [](CosObj v) -> std::string {
            if (CosObjGetType(v) == CosNull)
                return "-";
            if (CosObjGetType(v) == CosBoolean)
                return CosBooleanValue(v) ? "true" : "false";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", pdfGetNumber(v));
            return buf;
        };
        const std::string caBefore = text(CosDictGetKeyString(state, "ca"));
        ASSERT_TRUE(f.tool.simulateOverprint(0, 0.5));
        EXPECT_EQ(text(CosDictGetKeyString(state, "ca")), k.caAfter);
        EXPECT_EQ(text(CosDictGetKeyString(state, "KRVSBM")), k.savedAfter);
        // Applying again changes nothing; undoing puts the state back.
        ASSERT_TRUE(f.tool.simulateOverprint(0, 0.5));
        // The second run finds KRVSBM already set and must not save 0.5 as the original value, or
        // the undo below would bring back the wrong opacity.
        EXPECT_EQ(text(CosDictGetKeyString(state, "ca")), k.caAfter);
        // An opacity of 1 is the undo call. Where ca was absent before, it has to be removed
        // again, not set to 1.
        ASSERT_TRUE(f.tool.simulateOverprint(0, 1));
        EXPECT_EQ(text(CosDictGetKeyString(state, "ca")), caBefore);
        EXPECT_FALSE(CosDictKnownKeyString(state, "KRVSBM"));
    }
}
