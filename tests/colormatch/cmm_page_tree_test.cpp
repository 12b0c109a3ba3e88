// A page tree whose Parent chain loops: where the run has to climb it (a page without
// resources of its own), the run stops with a message before it changes anything; where the
// resources are found below the loop, the pages convert.
// Oracle: qpdf --json of the saved file before and after the run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

TEST(CMMPageTree, ALoopingParentChainStopsTheRunBeforeAnythingChanges) {
    enum class Held { Nowhere, OnThePages, OnTheRoot };
    struct Case {
        const char* label;
        Held resources;
        int first, last;
        bool converts;
    };
    const Case cases[] = {
        {"no resources, a page outside the range", Held::Nowhere, 0, 0, false},
        {"no resources, every page in the range", Held::Nowhere, 0, 1, false},
        {"no resources, the second page alone", Held::Nowhere, 1, 1, false},
        {"own resources", Held::OnThePages, 0, 0, true},
        {"resources on the root, below the loop", Held::OnTheRoot, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(2);
        CosDoc d = e.doc.cos();
        const char* text = "1 0 0 rg 0 0 10 10 re f\n";
        CosObj root = CosDictGetKeyString(e.doc.page(0), "Parent");
        ASSERT_EQ(CosObjGetType(root), CosDict);
        for (int p = 0; p < 2; ++p) {
            setContents(e.doc, p, text);
            CosDictRemoveKeyString(e.doc.page(p), "Resources");
            if (c.resources == Held::OnThePages)
                CosDictPutKeyString(e.doc.page(p), "Resources", dict(d, true));
        }
        CosDictRemoveKeyString(root, "Resources");
        if (c.resources == Held::OnTheRoot)
            CosDictPutKeyString(root, "Resources", dict(d, true));
        CosObj above = dict(d, true);
        CosDictPutKeyString(above, "Type", name(d, "Pages"));
        CosDictPutKeyString(above, "Parent", root);
        CosDictPutKeyString(root, "Parent", above);
        std::vector<CosObj> contents;
        for (int p = 0; p < 2; ++p)
            contents.push_back(CosDictGetKeyString(e.doc.page(p), "Contents"));
        const bool ok = e.run(c.first, c.last);
        std::string msgs = messages(e.info);
        if (c.converts) {
            EXPECT_TRUE(ok) << msgs;
            EXPECT_EQ(colours(contentText(e.doc.page(c.first)), "k").size(), 1u);
            EXPECT_EQ(contentText(e.doc.page(1)), text);
            continue;
        }
        EXPECT_FALSE(ok) << msgs;
        EXPECT_TRUE(e.info.hasErrors()) << msgs;
        EXPECT_TRUE(hasMessage(e.info, 3, "CMMPage::separateRangeResources")) << msgs;
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(e.doc.page(p), "Contents"), contents[p]));
            EXPECT_EQ(contentText(e.doc.page(p)), text);
            EXPECT_FALSE(CosDictKnownKeyString(e.doc.page(p), "Resources"));
        }
        EXPECT_FALSE(CosDictKnownKeyString(root, "Resources"));
    }
}

namespace {

// Puts a Pages node above the root whose Parent is the root again.
void loopAboveTheRoot(TestDoc& doc) {
    CosDoc d = doc.cos();
    CosObj root = CosDictGetKeyString(doc.page(0), "Parent");
    ASSERT_EQ(CosObjGetType(root), CosDict);
    CosDictRemoveKeyString(root, "Resources");
    CosObj above = dict(d, true);
    CosDictPutKeyString(above, "Type", name(d, "Pages"));
    CosDictPutKeyString(above, "Parent", root);
    CosDictPutKeyString(root, "Parent", above);
}

std::string jsonOf(Engine& e, const char* file) {
    const fs::path path = e.dir / file;
    e.doc.save(path);
    return std::regex_replace(qpdfJson(path), std::regex("\"/Size\": [0-9]+"), "");
}

} // namespace

// Pages of the range before the one whose resources cannot be read share theirs with a page
// outside the range: every page is read before anything is copied or converted, so the run
// stops with the document unchanged.
TEST(CMMPageTree, APageWhoseResourcesCannotBeReadLeavesTheWholeDocumentAsItWas) {
    struct Case {
        const char* label;
        int unreadable;
        int first, last;
    };
    const Case cases[] = {
        {"the last page of the range, the first shares with a page outside", 1, 0, 1},
        {"the first page of the range, the second shares with a page outside", 0, 0, 1},
        {"every page in the range", 1, 0, 2},
        {"a page outside the range", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        CosDoc d = e.doc.cos();
        CosObj shared = dict(d, true);
        CosObj spaces = dict(d, true);
        CosDictPutKeyString(spaces, "CS0", name(d, "DeviceRGB"));
        CosDictPutKeyString(shared, "ColorSpace", spaces);
        for (int p = 0; p < 3; ++p) {
            setContents(e.doc, p, "1 0 0 rg 0 0 10 10 re f /CS0 cs 0 0 1 sc 10 10 10 10 re f\n");
            CosDictRemoveKeyString(e.doc.page(p), "Resources");
            if (p != c.unreadable)
                CosDictPutKeyString(e.doc.page(p), "Resources", shared);
        }
        loopAboveTheRoot(e.doc);
        const std::string before = jsonOf(e, "before.pdf");
        ASSERT_FALSE(before.empty());
        EXPECT_FALSE(e.run(c.first, c.last)) << messages(e.info);
        EXPECT_TRUE(hasMessage(e.info, 3, "CMMPage::separateRangeResources")) << messages(e.info);
        EXPECT_EQ(jsonOf(e, "after.pdf"), before);
    }
}
