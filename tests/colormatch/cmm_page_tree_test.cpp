// A page tree whose Parent chain loops: where the run has to climb it (a page without
// resources of its own), the run stops with a message before it changes anything; where the
// resources are found below the loop, the pages convert.
#include <gtest/gtest.h>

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
        EXPECT_TRUE(hasMessage(e.info, 3, "CMMPage::CMMContents")) << msgs;
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(e.doc.page(p), "Contents"), contents[p]));
            EXPECT_EQ(contentText(e.doc.page(p)), text);
            EXPECT_FALSE(CosDictKnownKeyString(e.doc.page(p), "Resources"));
        }
        EXPECT_FALSE(CosDictKnownKeyString(root, "Resources"));
    }
}
