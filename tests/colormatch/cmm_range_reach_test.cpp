// Colour spaces a page outside the range shares with pages of the range: the colour-space step
// completes alternates (an ICC profile stream without one, a Separation whose alternate is an
// ICC space standing for Lab) in the range's copy, so the outside page keeps every object it
// reaches; pages of the range that shared a space share its one copy, and a run over every page
// copies nothing.
// Oracles: qpdf --json object trees of the pages with stream data, qpdf --check / mutool /
// Ghostscript through checkAll.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"

#include "colormatch/cmm_test_support.h"
#include "pdf/cos/pdf_func.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

const std::string kLabProfile = std::string(kGsIcc) + "lab.icc";

CosObj profileStream(CosDoc d, const std::string& file, bool lab) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, 3));
    if (lab)
        CosDictPutKeyString(attrs, "Range", numbers(d, {0, 100, -128, 127, -128, 127}));
    return stream(d, fptest::readFile(file), attrs);
}

CosObj iccArray(CosDoc d, CosObj profile, bool indirect) {
    CosObj a = CosNewArray(d, indirect, 2);
    CosArrayPut(a, 0, name(d, "ICCBased"));
    CosArrayPut(a, 1, profile);
    return a;
}

// A Separation "Gold" whose alternate is an ICC space over the Lab profile.
CosObj goldOverLab(CosDoc d, CosObj profile) {
    CosObj gold = CosNewArray(d, true, 4);
    CosArrayPut(gold, 0, name(d, "Separation"));
    CosArrayPut(gold, 1, name(d, "Gold"));
    CosArrayPut(gold, 2, iccArray(d, profile, false));
    CosArrayPut(gold, 3, exponentialFunction(d, {100, 0, 0}, {70, 10, 60}));
    return gold;
}

CosObj formOver(CosDoc d, const std::string& content, CosObj space) {
    CosObj spaces = dict(d);
    CosDictPutKeyString(spaces, "CS0", space);
    CosObj res = dict(d);
    CosDictPutKeyString(res, "ColorSpace", spaces);
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 612, 792}));
    CosDictPutKeyString(attrs, "Resources", res);
    return stream(d, content, attrs);
}

// Distinct profile streams (streams with /N) the pages of the file reach.
int profileStreams(const fs::path& file) {
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json=2',sys.argv[1]],"
         "capture_output=True,check=True).stdout)\n"
         "objs=j['qpdf'][1]\n"
         "seen=set()\n"
         "def walk(v):\n"
         "  if isinstance(v,str) and v.endswith(' R'):\n"
         "    if v in seen: return\n"
         "    seen.add(v)\n"
         "    walk(objs.get('obj:'+v,{}))\n"
         "  elif isinstance(v,dict):\n"
         "    for k,x in v.items():\n"
         "      if k!='/Parent': walk(x)\n"
         "  elif isinstance(v,list):\n"
         "    for x in v: walk(x)\n"
         "for p in j['pages']: walk(p['object'])\n"
         "print(sum(1 for v in seen if '/N' in objs.get('obj:'+v,{}).get('stream',{})"
         ".get('dict',{})))\n",
         file.string()});
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

enum class Space { kRgbProfile, kLabProfile, kGoldOverLab };

struct Shared {
    const char* label;
    Space space;
    bool inForm;   // the space is in a form all three pages draw
    bool indirect; // the ICC array itself is shared, not only its profile stream
};

const Shared kShared[] = {
    {"RGB profile without alternate, shared array", Space::kRgbProfile, false, true},
    {"RGB profile without alternate, shared stream", Space::kRgbProfile, false, false},
    {"Lab profile", Space::kLabProfile, false, true},
    {"Separation over an ICC Lab space", Space::kGoldOverLab, false, true},
    {"RGB profile in a shared form", Space::kRgbProfile, true, true},
    {"Lab profile in a shared form", Space::kLabProfile, true, false},
    {"Separation over an ICC Lab space in a shared form", Space::kGoldOverLab, true, true},
};

struct Built {
    CosObj profile;
    CosObj space;
};

// Whether the run completed the document's own objects (not a copy): the profile stream got an
// alternate, the Separation the Lab space for its ICC alternate.
bool completedInPlace(const Built& b, Space kind) {
    if (kind == Space::kGoldOverLab)
        return atomText(CosArrayGet(CosArrayGet(b.space, 2), 0)) == "Lab";
    return CosDictKnownKeyString(CosStreamDict(b.profile), "Alternate");
}

// Three pages painting through one shared space (each page its own ColorSpace dictionary, or
// one form on every page).
Built build(Engine& e, const Shared& c) {
    CosDoc d = e.doc.cos();
    const bool lab = c.space != Space::kRgbProfile;
    CosObj profile = profileStream(d, lab ? kLabProfile : std::string(kSRGB), lab);
    CosObj space =
        c.space == Space::kGoldOverLab ? goldOverLab(d, profile) : iccArray(d, profile, c.indirect);
    const std::string paint = c.space == Space::kGoldOverLab ? "/CS0 cs 0.8 sc 0 0 100 100 re f\n"
                              : lab ? "/CS0 cs 60 20 -30 sc 0 0 100 100 re f\n"
                                    : "/CS0 cs 0.2 0.6 0.4 sc 0 0 100 100 re f\n";
    CosObj form = c.inForm ? formOver(d, paint, space) : CosNewNull();
    for (int p = 0; p < 3; ++p) {
        if (c.inForm) {
            resourcesWith(e.doc, p, "XObject", "Fm0", form);
            setContents(e.doc, p, "/Fm0 Do\n");
            continue;
        }
        // Pages holding a direct array each share only its profile stream.
        resourcesWith(e.doc, p, "ColorSpace", "CS0",
                      c.indirect || c.space == Space::kGoldOverLab ? space
                                                                   : iccArray(d, profile, false));
        setContents(e.doc, p, paint);
    }
    return {profile, space};
}

} // namespace

TEST(CMMRangeReach, APageOutsideTheRangeKeepsTheSpacesItShares) {
    for (const Shared& c : kShared) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        const Built b = build(e, c);
        const fs::path before = e.dir / "before.pdf";
        e.doc.save(before);
        const std::string outside = pageTree(before, 2);
        ASSERT_EQ(outside.rfind("{", 0), 0u) << outside;
        ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
        const fs::path after = e.dir / "after.pdf";
        e.doc.save(after);
        EXPECT_EQ(checkAll(after), "");
        EXPECT_TRUE(pageTree(after, 2) == outside) << "the outside page changed";
        // A shared form whose content needs nothing (a spot that stays) stays the form the
        // outside page draws too: its space is not completed in a copy of its own.
        const bool untouched = c.inForm && c.space == Space::kGoldOverLab;
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(pageTree(after, p) == pageTree(before, p), untouched) << "page " << p + 1;
        EXPECT_FALSE(completedInPlace(b, c.space));
        // The two pages of the range that shared the profile share its one copy.
        EXPECT_LE(profileStreams(after), 2);
    }
}

TEST(CMMRangeReach, ARunOverEveryPageCopiesNoSharedSpace) {
    for (const Shared& c : kShared) {
        SCOPED_TRACE(c.label);
        Engine e(3);
        const Built b = build(e, c);
        const fs::path before = e.dir / "before.pdf";
        e.doc.save(before);
        ASSERT_EQ(profileStreams(before), 1);
        ASSERT_TRUE(e.run(0, 2)) << messages(e.info);
        const fs::path after = e.dir / "after.pdf";
        e.doc.save(after);
        EXPECT_EQ(checkAll(after), "");
        // The document's own objects were completed: nothing was copied for them.
        EXPECT_TRUE(completedInPlace(b, c.space));
        EXPECT_LE(profileStreams(after), 1);
    }
}

// Page by page, as the trap run converts before trapping, with the record of what the other pages
// reach kept between the runs: each run leaves the pages outside it as they were, and the file
// ends as the same runs leave it that read every other page each time.
TEST(CMMRangeReach, PageByPageWithTheRecordKeptLeavesThePagesOutsideAlone) {
    for (const Shared& c : kShared) {
        SCOPED_TRACE(c.label);
        std::string ends[2];
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(kept ? "record kept" : "record per run");
            Engine e(3);
            PageReach reach;
            if (kept)
                e.reach = &reach;
            build(e, c);
            for (int p = 0; p < 3; ++p) {
                const fs::path before = e.dir / ("before" + std::to_string(p) + ".pdf");
                e.doc.save(before);
                ASSERT_TRUE(e.run(p, p)) << messages(e.info);
                const fs::path after = e.dir / ("after" + std::to_string(p) + ".pdf");
                e.doc.save(after);
                EXPECT_EQ(checkAll(after), "");
                for (int q = 0; q < 3; ++q)
                    if (q != p)
                        EXPECT_TRUE(pageTree(after, q) == pageTree(before, q))
                            << "page " << q + 1 << " changed by the run of page " << p + 1;
            }
            const fs::path end = e.dir / "end.pdf";
            e.doc.save(end);
            for (int q = 0; q < 3; ++q)
                ends[kept ? 1 : 0] += pageTree(end, q);
        }
        EXPECT_TRUE(ends[0] == ends[1]) << "the kept record changed the result";
    }
}

// The ink table redefines a document spot of the same name: the pages of the range paint the
// ink's definition, the page outside the range keeps the document's Separation.
TEST(CMMRangeReach, AnInkOfTheTableRedefinesTheRangesCopyOfASharedSpot) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every page in the range" : "page 3 outside");
        Engine e(3);
        CosDoc d = e.doc.cos();
        SColTable inks(2);
        auto ink = goldInk();
        ASSERT_TRUE(ink->makeColorSpace(d));
        inks.add(std::move(ink));
        // The document says Gold is a plain cyan.
        CosObj gold = spotSpace(d, {"Gold"}, {{1, 0, 0, 0}});
        for (int p = 0; p < 3; ++p) {
            resourcesWith(e.doc, p, "ColorSpace", "CS0", gold);
            setContents(e.doc, p, "/CS0 cs 1 scn 36 36 144 144 re f\n");
        }
        const fs::path before = e.dir / "before.pdf";
        e.doc.save(before);
        const std::string outside = pageTree(before, 2);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        e.flags.assign(32, 0);
        ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, all ? 2 : 1, &inks,
                                      CMMPage::InkDefinitions::Table, e.flags.data(),
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        const fs::path after = e.dir / "after.pdf";
        e.doc.save(after);
        EXPECT_EQ(checkAll(after), "");
        // The document's Separation itself changes only when no page outside reaches it.
        std::unique_ptr<PDFFunc> f(PDFFunc::create(CosArrayGet(gold, 3)));
        double one = 1, cmyk[4] = {};
        ASSERT_TRUE(f && f->evaluate(&one, cmyk));
        EXPECT_EQ(cmyk[0] == 1, !all);
        if (!all) {
            EXPECT_TRUE(pageTree(after, 2) == outside) << "the outside page changed";
        }
        // Every page of the range paints Gold's plate with the ink's definition.
        for (int p = 0; p < (all ? 3 : 2); ++p) {
            SCOPED_TRACE(p + 1);
            CosObj spaces =
                CosDictGetKeyString(CosDictGetKeyString(e.doc.page(p), "Resources"), "ColorSpace");
            CosObj held = CosDictGetKeyString(spaces, "CS0");
            ASSERT_EQ(CosObjGetType(held), CosArray);
            EXPECT_EQ(CosObjEqual(held, gold), all);
            std::unique_ptr<PDFFunc> g(PDFFunc::create(CosArrayGet(held, 3)));
            ASSERT_TRUE(g && g->evaluate(&one, cmyk));
            EXPECT_NEAR(cmyk[1], 0.3, 1e-4);
            EXPECT_NEAR(cmyk[2], 0.9, 1e-4);
        }
    }
}
