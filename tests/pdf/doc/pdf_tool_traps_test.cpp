/*
 * Checks how PDFTool recognises and removes traps and how it keeps the Trapped entry of the
 * document's Info dictionary. The helpers write the page records the tool reads, mainly the
 * KRVS_Tools dictionary with the kept contents, the stored length and the inks used. Each test
 * then calls the tool and reads the page or the Info dictionary back. Where a PageReach is
 * attached, changed pages are reported to it before Trapped is updated, and it is detached again
 * before it goes out of scope.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    // The order of these members matters: the tool is built from info and doc, so both must be
    // constructed before it and destroyed after it.
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// 50 bytes: a fill of 27, the same as the kept contents below, and a stroke of 23 that stands for
// the trap.
const std::string kTrapped = "0 0 0 1 k 0 0 100 100 re f\n0.5 w 0 0 100 100 re S\n";

// Own traps on page p: SaveContents and SaveResource kept, the trapped contents (pieces
// streams) and the magic number as the decoded length plus `offset`.
CosObj trapPage(TestDoc& doc, int p, int offset, int pieces = 1, bool trapSave = true) {
    CosDoc c = doc.cos();
    CosObj tools = dict(c);
    CosObj trapInfo = dict(c);
    CosObj cd = dict(c);
    CosDictPutKeyString(cd, "Gold", dict(c));
    CosDictPutKeyString(trapInfo, "CD", cd);
    CosDictPutKeyString(trapInfo, "TO", numbers(c, {1, 2}));
    CosDictPutKeyString(tools, "TrapInfo", trapInfo);
    CosDictPutKeyString(tools, "SaveContents", stream(c, "0 0 0 1 k 0 0 100 100 re f\n", dict(c)));
    CosObj savedRes = dict(c);
    CosDictPutKeyString(savedRes, "ProcSet", name(c, "PDF"));
    CosDictPutKeyString(tools, "SaveResource", savedRes);
    CosDictPutKeyString(tools, "Other", integer(c, 7));
    CosDictPutKeyString(tools, "Thumbs", integer(c, 1));
    CosObj contents = CosNewArray(c, false, pieces);
    for (int i = 0; i < pieces; ++i)
        CosArrayPut(contents, i, stream(c, kTrapped, dict(c)));
    // A single piece is used as the stream itself, several as an array. TrapSave and the page's
    // Contents refer to the same object, as the page shows its trapped contents.
    CosObj trapped = pieces == 1 ? CosArrayGet(contents, 0) : contents;
    if (trapSave)
        CosDictPutKeyString(tools, "TrapSave", trapped);
    CosDictPutKeyString(doc.page(p), "Contents", trapped);
    // With three pieces and an offset of 4 the stored number is 50 * 3 + 4 = 154, against 150
    // bytes really there.
    CosDictPutKeyString(tools, "TrapMagicNumber",
                        integer(c, static_cast<int>(kTrapped.size()) * pieces + offset));
    // This replaces a KRVS_Tools the page already has, including its ColorMatch. To have both
    // records on a page, call setUsedCMYK after this function.
    CosDictPutKeyString(doc.page(p), "KRVS_Tools", tools);
    return tools;
}

// The name is stored as the annotation's NM, which annotNames reads back. Untrapping goes by it:
// "KRVS:Trap1" is removed and "Other" stays.
void note(TestDoc& doc, int p, const char* name) {
    const double rect[4] = {0, 0, 20, 20}, color[3] = {1, 0, 0};
    pdfAddNoteAnnot(PDDocAcquirePage(doc.pd(), p), 0, name, "t", 1, "c", 1, rect, 0, nullptr,
                    nullptr, color, 1, NoteBorder::Solid, NotePrint::Off);
}

// Names come in array order; a page without an Annots array gives an empty list.
std::vector<std::string> annotNames(CosObj page) {
    std::vector<std::string> out;
    CosObj annots = CosDictGetKeyString(page, "Annots");
    if (CosObjGetType(annots) != CosArray)
        return out;
    for (int i = 0; i < CosArrayLength(annots); ++i)
        out.push_back(stringValue(CosDictGetKeyString(CosArrayGet(annots, i), "NM")));
    return out;
}

void setUsedCMYK(TestDoc& doc, int page, std::vector<bool> used) {
    CosDoc c = doc.cos();
    CosObj a = CosNewArray(c, false, 4);
    for (size_t i = 0; i < used.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), CosNewBoolean(c, false, used[i]));
    CosObj cm = dict(c);
    CosDictPutKeyString(cm, "UsedCMYK", a);
    // An existing KRVS_Tools is extended, not replaced, so trap records written earlier survive.
    CosObj tools = CosDictGetKeyString(doc.page(page), "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict) {
        tools = dict(c);
        CosDictPutKeyString(doc.page(page), "KRVS_Tools", tools);
    }
    CosDictPutKeyString(tools, "ColorMatch", cm);
}

// Plays a host that reports another application version for the scope.
struct HostVersion {
    HostVersion(int major, int minor) {
        // The configuration belongs to the one Host instance that all tests share. The destructor
        // puts the old version back even when a failed ASSERT leaves the test early.
        auto& c = const_cast<fphost::HostConfig&>(fphost::Host::instance().config());
        saved = {c.appVersionMajor, c.appVersionMinor};
        c.appVersionMajor = major;
        c.appVersionMinor = minor;
    }
    ~HostVersion() {
        auto& c = const_cast<fphost::HostConfig&>(fphost::Host::instance().config());
        c.appVersionMajor = saved.first;
        c.appVersionMinor = saved.second;
    }
    std::pair<int, int> saved;
};

// A removed Trapped key reads as an empty string, which is how the tests below express Unknown.
std::string trappedOf(TestDoc& doc) {
    return atomText(CosDictGetKeyString(CosDocGetInfoDict(doc.cos()), "Trapped"));
}

} // namespace

TEST(PDFToolTraps, KeptContentsMustMatchTheTrappedLength) {
    struct Case {
        const char* name;
        int offset;
        int pieces;
        bool trapSave;
        bool good;
    };
    // The stored length may be off by one byte per stream, in either direction. One stream of 50
    // bytes passes with 49 or 51 and fails with 52; three streams pass with 153 and fail with 154.
    const Case cases[] = {
        {"one more byte", 1, 1, true, true},
        {"two more bytes, one stream", 2, 1, true, false},
        {"one less byte", -1, 1, true, true},
        {"three streams, three bytes", 3, 3, true, true},
        {"three streams, four bytes", 4, 3, true, false},
        {"no TrapSave: the page's contents", 0, 1, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(1);
        trapPage(f.doc, 0, k.offset, k.pieces, k.trapSave);
        // Only this answer depends on the length. A page whose check fails still counts as trapped
        // and as having saved contents.
        EXPECT_EQ(f.tool.checkTrapData(0), k.good);
        EXPECT_TRUE(f.tool.hasSavedTrapContents(0));
        EXPECT_TRUE(f.tool.isPageTrapped(0));
    }
}

TEST(PDFToolTraps, UntrappingOwnTrapsRestoresThePage) {
    fptest::TempDir dir;
    Fixture f(1);
    // An offset of 1 is within the tolerance for one stream, so the untrapping goes ahead.
    CosObj tools = trapPage(f.doc, 0, 1);
    note(f.doc, 0, "KRVS:Trap1");
    note(f.doc, 0, "Other");
    ASSERT_TRUE(f.tool.untrapPage(0, PDFTool::Thumbnails::Removed, PageViews::Redrawn));
    EXPECT_EQ(contentText(f.doc.page(0)), "0 0 0 1 k 0 0 100 100 re f\n");
    EXPECT_TRUE(CosDictKnownKeyString(CosDictGetKeyString(f.doc.page(0), "Resources"), "ProcSet"));
    std::vector<std::string> keys;
    for (const PDFEntry& e : pdfEntries(tools))
        keys.push_back(atomText(e.key));
    // Sorting makes the comparison independent of the order in which the dictionary lists its
    // keys.
    std::sort(keys.begin(), keys.end());
    // CD and TO have moved up from TrapInfo into KRVS_Tools, and the unrelated key Other is
    // untouched. The saved contents and resources, the stored length, TrapInfo itself and Thumbs
    // are gone.
    EXPECT_EQ(keys, (std::vector<std::string>{"CD", "Other", "TO"}));
    EXPECT_EQ(annotNames(f.doc.page(0)), std::vector<std::string>{"Other"});
    // One page, no longer trapped.
    EXPECT_EQ(trappedOf(f.doc), "False");
    EXPECT_EQ(f.tool.getTrapped(), 0);
    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(PDFToolTraps, AFailedUntrapChangesNothing) {
    fptest::TempDir dir;
    Fixture f(2);
    // Five bytes off is too much for a single stream, so untrapPage has to refuse the page.
    trapPage(f.doc, 0, 5);
    note(f.doc, 0, "KRVS:Trap1");
    // Starting from True makes a wrong update visible in the Info dictionary as well as on the
    // page.
    ASSERT_TRUE(f.tool.setTrapped(1));
    f.doc.save(dir / "before.pdf");
    EXPECT_FALSE(f.tool.untrapPage(0, PDFTool::Thumbnails::Removed, PageViews::Redrawn));
    f.doc.save(dir / "after.pdf");
    const std::string before = qpdfJson(dir / "before.pdf");
    // Two empty outputs would compare equal, so a failed conversion must stop the test here.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(qpdfJson(dir / "after.pdf"), before);
    EXPECT_EQ(trappedOf(f.doc), "True");
}

TEST(PDFToolTraps, TrapNetAnnotationsAndForeignTraps) {
    Fixture f(2);
    CosDoc c = f.doc.cos();
    // The note comes first because it creates the Annots array that the TrapNet annotation is
    // inserted into.
    note(f.doc, 0, "Keep");
    CosObj trapNet = dict(c, true);
    CosDictPutKeyString(trapNet, "Type", name(c, "Annot"));
    CosDictPutKeyString(trapNet, "Subtype", name(c, "TrapNet"));
    CosDictPutKeyString(trapNet, "Rect", numbers(c, {0, 0, 1, 1}));
    CosArrayInsert(CosDictGetKeyString(f.doc.page(0), "Annots"), 1, trapNet);
    EXPECT_TRUE(f.tool.hasTrapNetAnnot(0));
    // The page has no KRVS_Tools; the TrapNet annotation alone is enough to untrap. The ordinary
    // note must outlive it.
    ASSERT_TRUE(f.tool.untrapPage(0, PDFTool::Thumbnails::Kept, PageViews::Kept));
    EXPECT_EQ(annotNames(f.doc.page(0)), std::vector<std::string>{"Keep"});

    // These traps are recognised by their marked content: the part from BMC to EMC has to go and
    // the fill before it has to stay.
    setContents(f.doc, 1, "0 0 0 1 k 0 0 50 50 re f\n/DIRA_trap BMC 0.5 w 0 0 50 50 re S EMC\n");
    CosObj dira = dict(c);
    CosDictPutKeyString(dira, "HasTraps", CosNewBoolean(c, false, true));
    CosDictPutKeyString(dira, "TrapInfo", dict(c));
    CosDictPutKeyString(f.doc.page(1), "DIRA_Tools", dira);
    // Cleared so that the codes compared at the end come from this second untrapping alone.
    f.info.clear();
    ASSERT_TRUE(f.tool.untrapPage(1, PDFTool::Thumbnails::Kept, PageViews::Kept))
        << messages(f.info);
    EXPECT_EQ(contentText(f.doc.page(1)).find("DIRA_trap"), std::string::npos);
    EXPECT_NE(contentText(f.doc.page(1)).find("re"), std::string::npos);
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "DIRA_Tools"));
    EXPECT_EQ(codes(f.info), std::vector<int>{326});
}

TEST(PDFToolTraps, TrappedFollowsThePages) {
    struct Case {
        const char* name;
        bool trapFirst;      // page 0 trapped by the program
        bool multiInk;       // the untrapped page prints more than one ink
        const char* trapped; // "" when removed (Unknown)
    };
    // A page of one ink has nothing to trap and doesn't count against True. A two-ink page without
    // traps gives False when no page is trapped, and Unknown when another one is.
    const Case cases[] = {
        {"trapped and untrapped two-ink pages", true, true, ""},
        {"untrapped pages of one ink", false, false, "True"},
        {"untrapped two-ink pages only", false, true, "False"},
    };
    // Each case runs without and with a PageReach, and the result must be the same both ways.
    for (const Case& k : cases)
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (kept ? ", the pages' record kept" : ""));
            Fixture f(3);
            PageReach reach;
            if (kept)
                f.tool.setPageReach(&reach);
            for (int p = 0; p < 3; ++p)
                setUsedCMYK(f.doc, p, {false, false, false, true});
            if (k.multiInk)
                setUsedCMYK(f.doc, 2, {true, false, false, true});
            if (k.trapFirst)
                trapPage(f.doc, 0, 0);
            // Sets a known starting value, so that False or a missing key can only come from the
            // update below.
            ASSERT_TRUE(f.tool.setTrapped(1));
            f.tool.updateTrapped(PDFTool::TrappedFrom::Pages, PDFTool::PagesState::Untrapped);
            EXPECT_EQ(trappedOf(f.doc), k.trapped);
            // The reach is declared after the fixture and so destroyed before the tool, which must
            // not be left pointing at it.
            f.tool.setPageReach(nullptr);
        }
}

// A run that keeps its record of the pages asks after each page it traps: the pages it said
// changed are read again, the others answer from the record. Each step's "Trapped" is the one
// read from every page afresh.
TEST(PDFToolTraps, TrappedFollowsTheChangedPagesOfARun) {
    Fixture f(4);
    PageReach reach;
    f.tool.setPageReach(&reach);
    for (int p = 0; p < 4; ++p)
        setUsedCMYK(f.doc, p, {true, false, false, true});
    // Reports the page first and updates afterwards; in the other order the answer could still
    // rest on the old record of that page. The first call passes -1, which is no page's index.
    auto update = [&](int changed) {
        reach.pageChanged(changed);
        f.tool.updateTrapped(PDFTool::TrappedFrom::Pages, PDFTool::PagesState::Trapped);
        return trappedOf(f.doc);
    };
    EXPECT_EQ(update(-1), "False");
    trapPage(f.doc, 0, 0);
    // One page of four is trapped and the others still have two inks, so the key is removed.
    EXPECT_EQ(update(0), "");
    for (int p = 1; p < 4; ++p)
        trapPage(f.doc, p, 0);
    // Pages 1 and 2 said changed before, page 3 with the question.
    reach.pageChanged(1);
    reach.pageChanged(2);
    EXPECT_EQ(update(3), "True");
    // Page 2 given one ink and its traps taken off: neither trapped nor to trap.
    CosDictRemoveKeyString(f.doc.page(2), "KRVS_Tools");
    // Removing KRVS_Tools took the ink record away too, so it has to be written anew.
    setUsedCMYK(f.doc, 2, {false, false, false, true});
    EXPECT_EQ(update(2), "True");
    CosDictRemoveKeyString(f.doc.page(1), "KRVS_Tools");
    // Page 1 now has neither traps nor an ink record. It isn't taken for a one-ink page, so next
    // to the trapped pages 0 and 3 the answer is Unknown.
    EXPECT_EQ(update(1), "");
    f.tool.setPageReach(nullptr);
}

TEST(PDFToolTraps, OldAndNewHostsWriteTrapped) {
    for (auto [major, minor] : {std::pair{8, 100}, std::pair{21, 0}}) {
        SCOPED_TRACE(major);
        // Declared before the fixture, so the tool is built, used and destroyed under the
        // pretended version.
        HostVersion host(major, minor);
        Fixture f(1);
        EXPECT_TRUE(pdfSetTrapped(f.doc.pd(), "True"));
        EXPECT_EQ(trappedOf(f.doc), "True");
        EXPECT_EQ(f.tool.getTrapped(), 1);
        EXPECT_TRUE(f.tool.setTrapped(0));
        EXPECT_EQ(f.tool.getTrapped(), 0);
        // Unknown always removes the key.
        EXPECT_TRUE(f.tool.setTrapped(5));
        EXPECT_FALSE(CosDictKnownKeyString(CosDocGetInfoDict(f.doc.cos()), "Trapped"));
        // getTrapped answers 1 for True, 0 for False and 2 when the key is absent. The 5 passed to
        // setTrapped above was taken as Unknown.
        EXPECT_EQ(f.tool.getTrapped(), 2);
    }
}
