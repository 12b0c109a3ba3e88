// A run whose content step stops at a damaged page: the pages it did not convert (the damaged
// one and those after it) keep everything as it was, helpers the run entered for them included
// (preserved Black and All separations, companion spaces of DeviceN with None colorants,
// overprint states, the overprint mode, the page group's knockout entry).
// Oracles: qpdf --json object trees of the pages (with stream data) before and after the run,
// qpdf --check / mutool / Ghostscript through checkAll.
#include <gtest/gtest.h>

#include <string>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

TEST(CMMUnconvertedPages, PagesAfterAFailedContentKeepWhatTheyHad) {
    struct Case {
        const char* label;
        const char* damage; // appended to the second page's content
        bool converts;
    };
    const Case cases[] = {
        {"a colour operator with too few operands", "1 0 rg\n", false},
        {"control: sound content", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        e.para.blackOvp = true;
        e.para.allCreate = true;
        e.para.cmykOPM = 3;
        CosDoc d = e.doc.cos();
        for (int p = 0; p < 3; ++p) {
            CosObj state = dict(d, true);
            CosDictPutKeyString(state, "Type", name(d, "ExtGState"));
            CosDictPutKeyString(state, "OP", CosNewBoolean(d, false, true));
            CosDictPutKeyString(state, "op", CosNewBoolean(d, false, true));
            resourcesWith(e.doc, p, "ExtGState", "GS0", state);
            resourcesWith(e.doc, p, "ColorSpace", "CS1",
                          spotSpace(d, {"None", "Spot"}, {{0, 0, 0, 0}, {0, 1, 0, 0}}));
            CosObj group = dict(d, true);
            CosDictPutKeyString(group, "S", name(d, "Transparency"));
            CosDictPutKeyString(group, "K", CosNewBoolean(d, false, true));
            CosDictPutKeyString(e.doc.page(p), "Group", group);
            setContents(e.doc, p,
                        std::string("/GS0 gs 1 0 0 rg 0 0 10 10 re f 0 0 0 1 k 10 0 10 10 re f "
                                    "/CS1 cs 0 1 sc 20 0 10 10 re f 0.2 0.3 0.4 rg ") +
                            (p == 1 ? c.damage : "") + "30 0 10 10 re f\n");
        }
        const fs::path before = e.dir / "before.pdf";
        e.doc.save(before);
        const bool ok = e.run(0, 2);
        const fs::path after = e.dir / "after.pdf";
        e.doc.save(after);
        // The damaged page stays damaged: the checkers say of it what they said before.
        EXPECT_EQ(checkAll(after), c.converts ? "" : checkAll(before));
        EXPECT_EQ(ok, c.converts) << messages(e.info);
        // The first page converted either way.
        EXPECT_NE(pageTree(after, 0), pageTree(before, 0));
        for (int p = 1; p < 3; ++p) {
            SCOPED_TRACE(p + 1);
            const std::string was = pageTree(before, p);
            ASSERT_EQ(was.rfind("{", 0), 0u) << was;
            if (c.converts) {
                EXPECT_NE(pageTree(after, p), was);
                continue;
            }
            EXPECT_TRUE(hasMessage(e.info, 1007, "Contents")) << messages(e.info);
            EXPECT_EQ(pageTree(after, p), was);
        }
    }
}
