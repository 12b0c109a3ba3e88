// A run whose content step stops at a damaged page: the pages it did not convert (the damaged
// one and those after it) keep everything as it was, helpers the run entered for them included
// (preserved Black and All separations, companion spaces of DeviceN with None colorants,
// overprint states, the overprint mode, the page group's knockout entry).
// Oracles: qpdf --json object trees of the pages (with stream data) before and after the run,
// qpdf --check / mutool / Ghostscript through checkAll.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"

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
        {"a colour operator with a string among its operands", "1 0 (x) rg\n", false},
        // Read with the missing number as 0, and the page converts.
        {"a colour operator with too few operands", "1 0 rg\n", true},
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
            // Refused by the page's walk, which judges operand kinds as the interpreter does.
            EXPECT_TRUE(hasMessage(e.info, 200, "page 2: 1 0 (x) rg (operand count or type)"))
                << messages(e.info);
            EXPECT_EQ(pageTree(after, p), was);
        }
    }
}

namespace {

CosObj profileSpace(CosDoc d, const std::string& file, bool lab, bool withAlternate) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, 3));
    if (lab)
        CosDictPutKeyString(attrs, "Range", numbers(d, {0, 100, -128, 127, -128, 127}));
    if (withAlternate)
        CosDictPutKeyString(attrs, "Alternate", name(d, "DeviceRGB"));
    CosObj a = CosNewArray(d, true, 2);
    CosArrayPut(a, 0, name(d, "ICCBased"));
    CosArrayPut(a, 1, stream(d, fptest::readFile(file), attrs));
    return a;
}

CosObj indexedRGB(CosDoc d) {
    CosObj a = CosNewArray(d, true, 4);
    CosArrayPut(a, 0, name(d, "Indexed"));
    CosArrayPut(a, 1, name(d, "DeviceRGB"));
    CosArrayPut(a, 2, integer(d, 1));
    CosArrayPut(a, 3, CosNewString(d, false, "\xff\x00\x00\x20\x80\x40", 6));
    return a;
}

} // namespace

// The colour-space step's own conversions (an ignored profile become its device space, an
// Indexed lookup converted, a spot the ink table redefines, a profile given its alternate, and
// the ink table's trap data) are taken back on the pages the content step did not convert, as
// the helpers are.
TEST(CMMUnconvertedPages, ColourSpaceConversionsOfPagesNotConvertedGoBack) {
    struct Space {
        const char* label;
        const char* paint; // content painting through /CS<i>
    };
    const Space spaces[] = {
        {"ignored RGB profile", "/CS0 cs 0.2 0.6 0.4 sc 0 0 10 10 re f "},
        {"Indexed RGB lookup", "/CS1 cs 1 sc 10 0 10 10 re f "},
        {"spot the ink table redefines", "/CS2 cs 0.8 scn 20 0 10 10 re f "},
        {"Lab profile without alternate", "/CS3 cs 60 20 -30 sc 30 0 10 10 re f "},
    };
    const std::string lab = std::string(kGsIcc) + "lab.icc";
    // Each space alone (-1: all four), on a damaged second page and on sound content.
    for (int only = -1; only < 4; ++only)
        for (const bool damaged : {true, false}) {
            SCOPED_TRACE(only < 0 ? "all four" : spaces[only].label);
            SCOPED_TRACE(damaged ? "second page damaged" : "control: sound content");
            Engine e(3);
            e.para.ignoreRGB = true;
            CosDoc d = e.doc.cos();
            SColTable inks(2);
            auto ink = goldInk();
            ASSERT_TRUE(ink->makeColorSpace(d));
            inks.add(std::move(ink));
            // The ink table only where the spot is: its trap data would change the pages too.
            SColTable* table = only < 0 || only == 2 ? &inks : nullptr;
            // Every page its own objects: nothing of pages 2 and 3 is held by the converted
            // first page.
            for (int p = 0; p < 3; ++p) {
                const CosObj objects[4] = {profileSpace(d, kSRGB, false, true), indexedRGB(d),
                                           spotSpace(d, {"Gold"}, {{1, 0, 0, 0}}),
                                           profileSpace(d, lab, true, false)};
                std::string content;
                for (int i = 0; i < 4; ++i) {
                    if (only >= 0 && i != only)
                        continue;
                    const std::string key = "CS" + std::to_string(i);
                    resourcesWith(e.doc, p, "ColorSpace", key.c_str(), objects[i]);
                    content += spaces[i].paint;
                }
                setContents(e.doc, p,
                            content + "0.2 0.3 0.4 rg " +
                                (p == 1 && damaged ? "1 0 (x) rg\n" : "") + "40 0 10 10 re f\n");
            }
            const fs::path before = e.dir / "before.pdf";
            e.doc.save(before);
            CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
            e.flags.assign(32, 0);
            const bool ok =
                page.convertPages(&e.para, &e.images, 0, 2, table, CMMPage::InkDefinitions::Table,
                                  e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr);
            const fs::path after = e.dir / "after.pdf";
            e.doc.save(after);
            EXPECT_EQ(checkAll(after), damaged ? checkAll(before) : "");
            EXPECT_EQ(ok, !damaged) << messages(e.info);
            EXPECT_FALSE(pageTree(after, 0) == pageTree(before, 0));
            for (int p = 1; p < 3; ++p) {
                SCOPED_TRACE(p + 1);
                const std::string was = pageTree(before, p);
                ASSERT_EQ(was.rfind("{", 0), 0u) << was;
                if (!damaged) {
                    EXPECT_FALSE(pageTree(after, p) == was);
                    continue;
                }
                // Refused by the page's walk, which judges operand kinds as the interpreter does.
                EXPECT_TRUE(hasMessage(e.info, 200, "page 2: 1 0 (x) rg (operand count or type)"))
                    << messages(e.info);
                EXPECT_TRUE(pageTree(after, p) == was) << "page " << p + 1 << " changed";
            }
        }
}
