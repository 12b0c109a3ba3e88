// The trap run of the document tool on real pages: the run's checks and messages, the trap
// record written and read back, retrapping, removal of unchanged and changed pages, refused
// sets, limits, and the information note.
#include "trapping/pdf_trap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

const char* const kAbutting = "0.5 0 0 0 k 20 20 80 60 re f 0 1 0 0 k 100 20 80 60 re f\n";

bool hasCode(const AnyInfo& info, uint16_t code, int* severity = nullptr) {
    for (int i = 0; i < info.count(); ++i) {
        int s = 0;
        uint16_t c = 0;
        info.getMessage(i, &s, &c);
        if (c == code) {
            if (severity)
                *severity = s;
            return true;
        }
    }
    return false;
}

// A document of one 200 x 100 point page of the content, and a trap tool over it.
struct TrapDoc {
    fptest::TempDir work;
    TestDoc doc{1};
    AnyInfo info;
    std::unique_ptr<PDFTrap> tool;

    explicit TrapDoc(const std::string& content) {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(doc.page(0), "Resources", dict(cos));
        pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
        tool = std::make_unique<PDFTrap>(doc.pd(), FilePath(work.path().c_str()), &info, nullptr,
                                         nullptr, FilePath());
    }
    CosObj tools() const { return pdfDictGet(doc.page(0), "KRVS_Tools"); }
    CosObj record() const {
        CosObj t = tools();
        return CosObjGetType(t) == CosDict ? pdfDictGet(t, "TrapInfo") : CosNewNull();
    }
    std::string contents() const {
        CosObj c = pdfDictGet(doc.page(0), "Contents");
        if (CosObjGetType(c) == CosStream)
            return streamData(c);
        std::string all;
        for (int i = 0; CosObjGetType(c) == CosArray && i < CosArrayLength(c); ++i)
            all += streamData(CosArrayGet(c, i));
        return all;
    }
};

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(PDFTrapRun, TrapsAPageAndRecordsItsSet) {
    TrapDoc d(kAbutting);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   "Standard"))
        << messagesOf(d.info);
    EXPECT_TRUE(hasCode(d.info, 1100));
    EXPECT_TRUE(hasCode(d.info, 1102));
    const std::string trapped = d.contents();
    EXPECT_EQ(countOf(trapped, "/KRVS_Trap"), 1) << trapped;
    // The record.
    CosObj r = d.record();
    ASSERT_EQ(CosObjGetType(r), CosDict);
    EXPECT_EQ(CosIntegerValue(pdfDictGet(r, "TV")), 400);
    EXPECT_EQ(nameList(pdfDictGet(r, "TO")),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    CosObj set = pdfDictGet(pdfDictGet(r, "TP"), "TrapSet");
    ASSERT_EQ(CosObjGetType(set), CosDict);
    // 100 µm is 0.28346 pt, stored as the 16.16 number 18577.
    EXPECT_EQ(pdfFixedValue(pdfDictGet(set, "TW")), 18577);
    EXPECT_EQ(CosObjGetType(pdfDictGet(set, "OPBSW")), CosNull);
    EXPECT_EQ(CosObjGetType(pdfDictGet(set, "TWDS")), CosNull);
    EXPECT_EQ(CosObjGetType(pdfDictGet(d.tools(), "CD")), CosDict);
    EXPECT_EQ(CosIntegerValue(pdfDictGet(r, "NL")), 2);
    // The document is trapped; the note names the set, its lines end in "\r".
    EXPECT_EQ(d.tool->getTrapped(), 1);
    CosObj annots = pdfDictGet(d.doc.page(0), "Annots");
    ASSERT_EQ(CosObjGetType(annots), CosArray);
    ASSERT_EQ(CosArrayLength(annots), 1);
    const std::string note = d.tool->trapInfoNoteText("Standard");
    EXPECT_EQ(note.rfind("Page is trapped with Standard 21.00.018\r", 0), 0u);
    EXPECT_NE(note.find("Width: 0.100 mm  =  0.283 pt\r"), std::string::npos);
    EXPECT_NE(note.find("Printorder: Cyan / Magenta / Yellow / Black / \r"), std::string::npos);
    EXPECT_EQ(note.find('\n'), std::string::npos);

    // Read back: the same set, the width to 16.16 precision.
    int32_t version = 0, layers = 0;
    ASSERT_TRUE(d.tool->readTrapInfo(0, &version, &layers));
    EXPECT_EQ(version, 400);
    EXPECT_EQ(layers, 2);
    ASSERT_EQ(d.tool->setCount(), 1);
    EXPECT_NEAR(d.tool->trapParams(0)->WidthX, 99.9993, 0.0005);
    EXPECT_TRUE(d.tool->trapParams(0)->isEqual(params));
    EXPECT_TRUE(d.tool->trapColor(0)->isEqual(table));

    // Retrapping takes the old traps out first (warning 306) and gives the same page.
    AnyInfo again;
    PDFTrap second(d.doc.pd(), FilePath(d.work.path().c_str()), &again, nullptr, nullptr,
                   FilePath());
    ASSERT_TRUE(
        second.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, ""))
        << messagesOf(again);
    EXPECT_TRUE(hasCode(again, 306));
    EXPECT_EQ(d.contents(), trapped);
    // The removal took the note along, and a run without a set name attaches none.
    CosObj after = pdfDictGet(d.doc.page(0), "Annots");
    EXPECT_TRUE(CosObjGetType(after) != CosArray || CosArrayLength(after) == 0);

    // Untrapping the unchanged page gives its contents back, byte for byte.
    ASSERT_TRUE(d.tool->removeTraps(0, PDFTrap::Removal::Quiet)) << messagesOf(d.info);
    EXPECT_EQ(d.contents(), kAbutting);
    EXPECT_EQ(CosObjGetType(d.record()), CosNull);
    EXPECT_EQ(CosObjGetType(pdfDictGet(d.tools(), "TO")), CosArray);
    EXPECT_EQ(d.tool->getTrapped(), 0);
    CosObj left = pdfDictGet(d.doc.page(0), "Annots");
    EXPECT_TRUE(CosObjGetType(left) != CosArray || CosArrayLength(left) == 0);
    EXPECT_EQ(qpdfCheck([&] {
                  const fs::path f = d.work / "untrapped.pdf";
                  d.doc.save(f);
                  return f;
              }()),
              "");
}

TEST(PDFTrapRun, AChangedPageKeepsTheChangeAndLosesItsTraps) {
    TrapDoc d(kAbutting);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   nullptr));
    // Someone paints on the trapped page.
    CosObj c = pdfDictGet(d.doc.page(0), "Contents");
    CosObj both = CosNewArray(d.doc.cos(), false, 2);
    CosArrayPut(both, 0, c);
    CosArrayPut(both, 1, stream(d.doc.cos(), "0 0 1 0 k 150 85 20 10 re f\n", CosNewNull()));
    pdfDictPut(d.doc.page(0), "Contents", both);
    AnyInfo info;
    PDFTrap other(d.doc.pd(), FilePath(d.work.path().c_str()), &info, nullptr, nullptr,
                  FilePath());
    ASSERT_TRUE(other.removeTraps(0, PDFTrap::Removal::Interactive)) << messagesOf(info);
    EXPECT_TRUE(hasCode(info, 310));
    EXPECT_TRUE(hasCode(info, 313));
    const std::string now = d.contents();
    EXPECT_EQ(countOf(now, "/KRVS_Trap"), 0) << now;
    EXPECT_NE(now.find("0 0 1 0 k"), std::string::npos) << now;
    EXPECT_EQ(CosObjGetType(d.record()), CosNull);
}

// Shapes above a junction whose outlines are made while the band along it is (a figure of
// lecturer-doc's, its coordinates shifted): a half disc with a stroked leg and a stroked eye
// inside one clip, a darker half disc over it inside another. The trap asks the clip shapes of the
// layers above each junction it refines, and a shape met for the first time (a stroke's outline,
// a fill cut by its clip) was made in the scratch block where the band's own sets lay; the run
// died reading a zeroed set. The page traps; qpdf finds the file sound, mutool draws it, and the
// plates (tiffsep) gain the spread's band inside the figure's clips, and nothing else to speak of.
TEST(PDFTrapRun, ShapesAboveAJunctionAreMadeWhileItsBandIs) {
    if (!fptest::haveProgram("mutool") || !fptest::haveProgram("gs"))
        GTEST_SKIP() << "mutool or gs missing";
    const char* const figure =
        "q 4.56 16.06 m 24.85 16.06 l 24.85 21.32 l 4.56 21.32 l h W n\n"
        ".2 1 .4 0 k 16.48 18.12 m 22.24 18.12 l 22.24 19.71 20.95 20.99 19.36 20.99 c\n"
        "17.77 20.99 16.48 19.71 16.48 18.12 c f*\n"
        ".2 1 .4 0 K 0.29 w 0 j 10 M 16.48 18.12 m 16.48 17.48 15.97 16.97 15.33 16.97 c\n"
        "14.7 16.97 14.18 17.48 14.18 18.12 c S\n"
        "0 0 1 0 K 0.29 w 0 j 10 M 19.93 19.56 m 21.08 19.56 l S\n"
        "Q\n"
        "q 4.96 16.36 m 23.43 16.36 l 23.43 20.82 l 4.96 20.82 l h W n\n"
        ".2 1 .4 .7 k 16.48 18.12 m 21.22 18.12 l 21.22 19.43 20.16 20.49 18.85 20.49 c\n"
        "17.54 20.49 16.48 19.43 16.48 18.12 c f*\n"
        "Q\n";
    TrapDoc d(figure);
    const fs::path made = d.work / "made.pdf", trapped = d.work / "trapped.pdf";
    d.doc.save(made);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   "Standard"))
        << messagesOf(d.info);
    EXPECT_GT(countOf(d.contents(), "/KRVS_Trap"), 0) << d.contents();
    d.doc.save(trapped);
    EXPECT_EQ(qpdfCheck(trapped), "");
    const auto drawn = fptest::runProgram(
        {"mutool", "draw", "-o", (d.work / "page.png").string(), "-r", "300", trapped.string()});
    EXPECT_EQ(drawn.exitCode, 0) << drawn.out;
    EXPECT_EQ(drawn.out.find("error"), std::string::npos) << drawn.out;

    const auto bands = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
         made.string(), trapped.string(), (d.work / "plates").string(), "1200"});
    ASSERT_EQ(bands.exitCode, 0) << bands.out;
    struct Plate {
        double added = 0, removed = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, row = 0, col = 0;
    };
    std::map<std::string, Plate> plates;
    std::istringstream lines(bands.out);
    std::string ink;
    Plate p;
    while (lines >> ink >> p.added >> p.removed >> p.x0 >> p.y0 >> p.x1 >> p.y1 >> p.row >> p.col)
        plates[ink] = p;
    // The spread adds yellow to the magenta of the half disc, one trap width wide.
    ASSERT_EQ(plates.count("Yellow"), 1u) << bands.out;
    const Plate& yellow = plates["Yellow"];
    const double width = params.WidthX * 1200 / 25400;
    EXPECT_NEAR(yellow.row, width, 1.5) << bands.out;
    EXPECT_NEAR(yellow.col, width, 1.5) << bands.out;
    // Elsewhere only the pixels along the figure's edges that the page's rewrite turns (its
    // strokes become filled outlines, its numbers three decimals): far fewer than the band's.
    const double grow = std::max(params.WidthX, params.WidthY) * 72 / 25400 + 2 * 72.0 / 1200;
    for (const auto& [name, q] : plates) {
        SCOPED_TRACE(name);
        EXPECT_LT(q.removed, yellow.added / 10) << bands.out;
        if (name != "Yellow")
            EXPECT_LT(q.added, yellow.added / 10) << bands.out;
        if (q.added == 0)
            continue;
        EXPECT_GE(q.x0, 4.56 - grow);
        EXPECT_GE(q.y0, 16.06 - grow);
        EXPECT_LE(q.x1, 24.85 + grow);
        EXPECT_LE(q.y1, 21.32 + grow);
    }
}

TEST(PDFTrapRun, RefusedSetsAndLimitsLeaveThePageAsItWas) {
    struct Case {
        const char* what;
        void (*change)(TrapParams&);
        uint16_t code;
        bool result;
    } cases[] = {
        {"zero width", [](TrapParams& p) { p.WidthX = 0; }, 320, false},
        {"NaN height", [](TrapParams& p) { p.WidthY = std::nan(""); }, 320, false},
        {"infinite resolution", [](TrapParams& p) { p.Reso = INFINITY; }, 320, false},
        {"content size warning",
         [](TrapParams& p) {
             p.CheckContentSize = 1;
             p.MaxContentSize = 10;
         },
         327, true},
        {"content size error",
         [](TrapParams& p) {
             p.CheckContentSize = 2;
             p.MaxContentSize = 10;
         },
         327, false},
        {"object number warning",
         [](TrapParams& p) {
             p.CheckObjectNumber = 1;
             p.MaxObjectNumber = 1;
         },
         328, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrapDoc d(kAbutting);
        TrapColor table;
        TrapParams params;
        c.change(params);
        EXPECT_EQ(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked,
                                     PageViews::Kept, "S"),
                  c.result)
            << messagesOf(d.info);
        EXPECT_TRUE(hasCode(d.info, c.code)) << messagesOf(d.info);
        EXPECT_EQ(d.contents(), kAbutting);
        EXPECT_EQ(CosObjGetType(d.record()), CosNull);
        EXPECT_EQ(CosObjGetType(pdfDictGet(d.doc.page(0), "Annots")), CosNull);
    }
    {
        SCOPED_TRACE("a second set of other inks");
        TrapDoc d(kAbutting);
        TrapColor table;
        TrapInk gold;
        gold.name = "Gold";
        gold.neutralDensity = 0.9;
        TrapColor other(1, &gold);
        TrapParams params;
        TrapColor* cs[] = {&table, &other};
        TrapParams* ps[] = {&params, &params};
        EXPECT_FALSE(
            d.tool->run(cs, ps, 2, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr));
        EXPECT_TRUE(hasCode(d.info, 314));
        EXPECT_EQ(d.contents(), kAbutting);
    }
}

TEST(PDFTrapRun, RecordsOfSeveralSetsZonesAndOtherVersions) {
    TrapDoc d(kAbutting);
    TrapColor a, b;
    TrapParams p, q;
    q.WidthX = q.WidthY = 200;
    const double k = 25400.0 / 72;
    ObjRef<ObjGraphic> zone =
        ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(0, 0, 200 * k, 50 * k)));
    zone->updateBounds();
    q.setZone(zone.get());
    TrapColor* cs[] = {&a, &b};
    TrapParams* ps[] = {&p, &q};
    ASSERT_TRUE(d.tool->run(cs, ps, 2, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr))
        << messagesOf(d.info);
    CosObj r = d.record();
    ASSERT_EQ(CosObjGetType(r), CosDict);
    CosObj tp = pdfDictGet(r, "TP");
    EXPECT_EQ(CosObjGetType(pdfDictGet(tp, "TrapSet")), CosDict);
    EXPECT_EQ(CosObjGetType(pdfDictGet(tp, "TrapSet1")), CosDict);
    CosObj tr = pdfDictGet(r, "TR");
    ASSERT_EQ(CosArrayLength(tr), 2);
    EXPECT_EQ(atomText(pdfDictGet(CosArrayGet(tr, 1), "TP")), "TrapSet1");
    EXPECT_EQ(CosObjGetType(pdfDictGet(CosArrayGet(tr, 0), "TZ")), CosNull);
    EXPECT_EQ(CosObjGetType(pdfDictGet(CosArrayGet(tr, 1), "TZ")), CosArray);
    int32_t version = 0, layers = 0;
    ASSERT_TRUE(d.tool->readTrapInfo(0, &version, &layers));
    ASSERT_EQ(d.tool->setCount(), 2);
    EXPECT_NEAR(d.tool->trapParams(1)->WidthX, 200, 0.01);
    ASSERT_TRUE(d.tool->trapParams(1)->zone());
    EXPECT_FALSE(d.tool->trapParams(0)->zone());

    // A newer record is read with warning 316 naming its version; an older one without "TR"
    // holds one set read from "TP" itself.
    pdfDictPut(r, "TV", integer(d.doc.cos(), 401));
    pdfDictPut(r, "Version", CosNewString(d.doc.cos(), false, "22.00.001", 9));
    AnyInfo info;
    PDFTrap reader(d.doc.pd(), FilePath(d.work.path().c_str()), &info, nullptr, nullptr,
                   FilePath());
    ASSERT_TRUE(reader.readTrapInfo(0, &version, &layers));
    EXPECT_EQ(version, 401);
    ASSERT_TRUE(hasCode(info, 316));
    EXPECT_STREQ(info.getMessage(info.count() - 1, nullptr, nullptr), "22.00.001");
    pdfDictPut(r, "TP", pdfDictGet(tp, "TrapSet1"));
    pdfDictRemove(r, "TR");
    ASSERT_TRUE(reader.readTrapInfo(0, &version, &layers));
    ASSERT_EQ(reader.setCount(), 1);
    EXPECT_NEAR(reader.trapParams(0)->WidthX, 200, 0.01);
    EXPECT_FALSE(reader.trapParams(0)->zone());
    // A broken record is no record.
    pdfDictPut(r, "TO", integer(d.doc.cos(), 3));
    EXPECT_FALSE(reader.readTrapInfo(0, &version, &layers));
    EXPECT_EQ(reader.setCount(), 0);
}

TEST(PDFTrapRun, ColourDataOfInksWithoutEntries) {
    bindHost();
    TestDoc doc(1);
    CosObj order = CosNewArray(doc.cos(), false, 2);
    CosArrayPut(order, 0, name(doc.cos(), "Cyan"));
    CosArrayPut(order, 1, name(doc.cos(), "Gold"));
    CosObj cd = dict(doc.cos());
    std::vector<TrapInk> inks;
    ASSERT_EQ(readTrapColorData(order, cd, inks), 2);
    EXPECT_EQ(inks[1].name, "Gold");
    EXPECT_EQ(inks[1].type, 0);
    EXPECT_DOUBLE_EQ(inks[1].neutralDensity, 0.5);
    EXPECT_EQ(std::vector<double>(inks[1].cmyk, inks[1].cmyk + 4),
              (std::vector<double>{1, 0, 1, 0}));
}

namespace {

// Every trap entry of the page model: upper and lower numbers, direction, mode, widths and
// tints.
std::vector<std::string> trapEntries(Page& page) {
    std::vector<std::string> out;
    for (Layer* l = page.root()->firstLeaf(); l; l = l->nextLeaf()) {
        TrapInfo* t = l->trapInfo();
        if (!t || !t->traps)
            continue;
        for (ContMod* e : itemsOf<ContMod>(&t->traps->traps())) {
            if (e->flags == 0)
                continue;
            std::string s = std::to_string(trapNumberOf(e->upper)) + " " +
                            std::to_string(e->lower ? trapNumberOf(e->lower) : -1) + " " +
                            std::to_string(e->decision.direction) + " " +
                            std::to_string(e->decision.mode) + " " +
                            std::to_string(std::lround(e->widthX)) + " " +
                            std::to_string(std::lround(e->widthY));
            for (int16_t v : e->decision.tints)
                s += " " + std::to_string(v);
            out.push_back(s);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The outlines' boxes (micrometres) of the entries, in the order of trapEntries' lines.
std::vector<ObjRect> trapBoxes(Page& page) {
    std::vector<std::pair<std::string, ObjRect>> all;
    for (Layer* l = page.root()->firstLeaf(); l; l = l->nextLeaf()) {
        TrapInfo* t = l->trapInfo();
        if (!t || !t->traps)
            continue;
        for (ContMod* e : itemsOf<ContMod>(&t->traps->traps())) {
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(e->flags ? e->getBBox() : nullptr);
            if (b)
                all.emplace_back(std::to_string(trapNumberOf(e->upper)) + " " +
                                     std::to_string(b->x0),
                                 *b);
        }
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ObjRect> out;
    for (auto& p : all)
        out.push_back(p.second);
    return out;
}

ObjRef<Page> readBack(PDDoc doc, AnyInfo& info, TrapColor& table, TrapParams& params,
                      int32_t layers) {
    Page::TrapOptions o;
    o.version = 400;
    o.readTraps = true;
    ObjRef<Page> page = ObjRef<Page>::adopt(new Page(doc, 0, nullptr, &info, nullptr, nullptr, o));
    if (page->root())
        page->createTraps(table, params, Page::TrapOwners::AsParsed,
                          layers < 0 ? page->root()->leafCount() : layers,
                          Page::PageTransparency::None);
    return page;
}

} // namespace

// A trapped page opened again yields every trap from its marks, as the run made them: pairs
// of flats, a stroke, a spot and text.
TEST(TrapReadBack, ReopeningRebuildsEveryTrapFromItsMarks) {
    const char* contents[] = {
        kAbutting,
        "0 0 1 0 k 20 20 160 60 re f 1 0 0 0 K 4 w 40 30 m 160 30 l S\n",
        "0.3 0 0 0 k 20 20 160 60 re f 0.6 0.4 0.4 1 k 60 30 80 40 re f\n",
        "1 0 0 0 k 40 10 120 40 re f 0 1 0 0 k 40 50 120 40 re f 0 0 1 0 k 90 30 20 40 re f\n",
    };
    for (const char* c : contents) {
        SCOPED_TRACE(c);
        TrapDoc d(c);
        TrapColor table;
        TrapParams params;
        // The run's own entries, from its page model.
        ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked,
                                       PageViews::Kept, nullptr))
            << messagesOf(d.info);
        ASSERT_TRUE(d.tool->pageModel());
        const std::vector<std::string> made = trapEntries(*d.tool->pageModel());
        ASSERT_FALSE(made.empty());
        const int32_t layers = CosIntegerValue(pdfDictGet(d.record(), "NL"));
        AnyInfo info;
        ObjRef<Page> again = readBack(d.doc.pd(), info, table, params, layers);
        ASSERT_TRUE(again->root());
        EXPECT_FALSE(hasCode(info, 1107)) << messagesOf(info);
        EXPECT_TRUE(hasCode(info, 1106)) << messagesOf(info);
        EXPECT_EQ(trapEntries(*again), made);
        // Outlines come back as written: to the thousandth of a point, on the micrometre grid.
        const std::vector<ObjRect> before = trapBoxes(*d.tool->pageModel());
        const std::vector<ObjRect> after = trapBoxes(*again);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x0, before[i].x0, 2);
            EXPECT_NEAR(after[i].y0, before[i].y0, 2);
            EXPECT_NEAR(after[i].x1, before[i].x1, 2);
            EXPECT_NEAR(after[i].y1, before[i].y1, 2);
        }
    }
}

// Marks from a hostile page: each broken mark counts as lost (1107) and stays plain content; a
// good mark beside them still reads.
// Squares inside larger ones, drawn by ReportLab: a yellow square on cyan spreads, a magenta
// square on yellow is choked, each by a stroke of the trap width along the inner square's outline
// kept to its side. mutool sees the spread painted as a stroke of both widths and the choke
// clipped; the plates (tiffsep) gain a ring of one width outside the yellow square and inside the
// magenta one. Opened again, every trap comes back as a stroke trap (the spread as a stroke of
// its path), and the page written again from what was read gives the same plates.
TEST(TrapReadBack, StrokeTrapsAroundObjectsInsideOthers) {
    if (!fptest::haveProgram("mutool") || !fptest::haveProgram("gs"))
        GTEST_SKIP() << "mutool or gs missing";
    bindHost();
    fptest::TempDir work;
    struct Case {
        const char* label;
        const char* draw; // ReportLab calls on canvas c
        double x0, y0, x1, y1; // the inner square, points
        bool outside;          // the ring lies outside the square
    };
    const Case cases[] = {
        {"yellow square on cyan: spread",
         "c.setFillColor(CMYKColor(1,0,0,0)); c.rect(10,10,180,80,stroke=0,fill=1)\n"
         "c.setFillColor(CMYKColor(0,0,1,0)); c.rect(70,30,40,40,stroke=0,fill=1)\n",
         70, 30, 110, 70, true},
        {"magenta square on yellow: choke",
         "c.setFillColor(CMYKColor(0,0,1,0)); c.rect(10,10,180,80,stroke=0,fill=1)\n"
         "c.setFillColor(CMYKColor(0,1,0,0)); c.rect(70,30,40,40,stroke=0,fill=1)\n",
         70, 30, 110, 70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path made = work / "made.pdf", trapped = work / "trapped.pdf",
                       again = work / "again.pdf";
        const std::string script = std::string("import sys\n"
                                               "from reportlab.lib.colors import CMYKColor\n"
                                               "from reportlab.pdfgen import canvas\n"
                                               "c = canvas.Canvas(sys.argv[1], pagesize=(200, 100))\n") +
                                   c.draw + "c.showPage(); c.save()\n";
        const auto r = fptest::runProgram({fptest::python3(), "-c", script, made.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        TestDoc doc(made);
        AnyInfo info;
        PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
        TrapColor table;
        TrapParams params;
        ASSERT_TRUE(tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked,
                                    PageViews::Kept, nullptr))
            << messagesOf(info);
        doc.save(trapped);
        EXPECT_EQ(qpdfCheck(trapped), "");
        const auto trace =
            fptest::runProgram({"mutool", "trace", trapped.string()});
        ASSERT_EQ(trace.exitCode, 0) << trace.out;
        const double w = (params.WidthX + params.WidthY) * 72 / 25400;
        if (c.outside) {
            // The spread is stroked, as wide as both widths.
            const size_t at = trace.out.find("<stroke_path linewidth=\"");
            ASSERT_NE(at, std::string::npos) << trace.out;
            EXPECT_NEAR(std::stod(trace.out.substr(at + 24)), w, 0.01);
        } else {
            EXPECT_NE(trace.out.find("<clip_path"), std::string::npos) << trace.out;
        }
        // The ring on the plate of the lighter ink, one width wide, on the trap's side.
        const auto bands = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
             made.string(), trapped.string(), (work / "plates").string(), "1200"});
        ASSERT_EQ(bands.exitCode, 0) << bands.out;
        const size_t line = bands.out.find("Yellow ");
        ASSERT_NE(line, std::string::npos) << bands.out;
        std::istringstream in(bands.out.substr(line + 7));
        double added = 0, removed = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, row = 0, col = 0;
        in >> added >> removed >> x0 >> y0 >> x1 >> y1 >> row >> col;
        const double px = 72.0 / 1200, one = params.WidthX * 1200 / 25400;
        EXPECT_GT(added, 0);
        EXPECT_EQ(removed, 0);
        EXPECT_NEAR(row, one, 1.0);
        EXPECT_NEAR(col, one, 1.0);
        const double grow = c.outside ? one * px : 0;
        EXPECT_NEAR(x0, c.x0 - grow, 2 * px);
        EXPECT_NEAR(y0, c.y0 - grow, 2 * px);
        EXPECT_NEAR(x1, c.x1 + grow, 2 * px);
        EXPECT_NEAR(y1, c.y1 + grow, 2 * px);
        for (const char* other : {"Cyan ", "Magenta ", "Black "}) {
            const size_t o = bands.out.find(other);
            if (o == std::string::npos)
                continue;
            std::istringstream oi(bands.out.substr(o + std::strlen(other)));
            double a = -1, b = -1;
            oi >> a >> b;
            EXPECT_EQ(a, 0) << other;
            EXPECT_EQ(b, 0) << other;
        }
        // Read back, and written again from what was read.
        const int32_t layers = CosIntegerValue(
            pdfDictGet(pdfDictGet(pdfDictGet(doc.page(0), "KRVS_Tools"), "TrapInfo"), "NL"));
        AnyInfo readInfo;
        ObjRef<Page> back = readBack(doc.pd(), readInfo, table, params, layers);
        ASSERT_TRUE(back->root());
        EXPECT_FALSE(hasCode(readInfo, 1107)) << messagesOf(readInfo);
        int strokes = 0, stroked = 0;
        for (Layer* l = back->root()->firstLeaf(); l; l = l->nextLeaf())
            if (l->trapInfo() && l->trapInfo()->traps)
                for (ContMod* e : itemsOf<ContMod>(&l->trapInfo()->traps->traps())) {
                    strokes += (e->flags & ContMod::kStroke) ? 1 : 0;
                    stroked += e->shape && e->shape->isStroke() ? 1 : 0;
                }
        EXPECT_EQ(strokes, 1);
        EXPECT_EQ(stroked, c.outside ? 1 : 0);
        ASSERT_TRUE(back->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                                   Page::TrapOutput::Included))
            << messagesOf(readInfo);
        doc.save(again);
        const auto same = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
             trapped.string(), again.string(), (work / "plates2").string(), "1200"});
        ASSERT_EQ(same.exitCode, 0) << same.out;
        std::istringstream lines(same.out);
        std::string ink;
        double a = 0, b = 0, rest = 0;
        while (lines >> ink >> a >> b) {
            EXPECT_EQ(a, 0) << ink << " gains ink when written from what was read";
            EXPECT_EQ(b, 0) << ink << " loses ink when written from what was read";
            for (int k = 0; k < 6; ++k)
                lines >> rest;
        }
    }
}

namespace {

// A 300 x 200 point page: magenta text on yellow (a choke), yellow text on cyan (a spread), a
// magenta image mask on yellow (400 x 300 pixels, every pixel painted) and black text half over
// a cyan tint and half over paper, the text in the standard Helvetica.
fs::path makeMixedTrapPage(const fs::path& dir) {
    const fs::path file = dir / "mixed.pdf";
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 300, 200}));
    CosObj font = dict(cos, true);
    pdfDictPut(font, "Type", name(cos, "Font"));
    pdfDictPut(font, "Subtype", name(cos, "Type1"));
    pdfDictPut(font, "BaseFont", name(cos, "Helvetica"));
    CosObj fonts = dict(cos);
    pdfDictPut(fonts, "F1", font);
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Image"));
    pdfDictPut(attrs, "Width", integer(cos, 400));
    pdfDictPut(attrs, "Height", integer(cos, 300));
    pdfDictPut(attrs, "BitsPerComponent", integer(cos, 1));
    pdfDictPut(attrs, "ImageMask", CosNewBoolean(cos, false, true));
    CosObj xobjects = dict(cos);
    pdfDictPut(xobjects, "Mk0", stream(cos, std::string(50 * 300, '\0'), attrs));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "Font", fonts);
    pdfDictPut(resources, "XObject", xobjects);
    pdfDictPut(doc.page(0), "Resources", resources);
    pdfDictPut(doc.page(0), "Contents",
               stream(cos,
                      "0 0 1 0 k 10 110 135 80 re f 0 1 0 0 k BT /F1 30 Tf 20.013 140 Td (Mag) Tj "
                      "ET 1 0 0 0 k 155 110 135 80 re f 0 0 1 0 k BT /F1 30 Tf 165.013 140 Td "
                      "(Yel) Tj ET 0 0 1 0 k 10 10 135 80 re f 0 1 0 0 k q 80 0 0 60 30 20 cm "
                      "/Mk0 Do Q 0.4 0 0 0 k 155 10 55 80 re f 0 g BT /F1 20 Tf 165.013 40 Td "
                      "(type package) Tj ET\n",
                      CosNewNull()));
    doc.save(file);
    return file;
}

// Reads the page's traps back (no mark may be broken), writes the page again from what was read
// into `again`, and compares the trap sections of both files (pikepdf: every point within 10 um)
// and their plates (tiffsep, 1200 dpi).
void expectWrittenAgainAsBefore(TestDoc& doc, const fs::path& trapped, const fs::path& again,
                                const fs::path& work, TrapColor& table, TrapParams& params,
                                int32_t layers, const std::vector<std::string>& made) {
    AnyInfo readInfo;
    ObjRef<Page> back = readBack(doc.pd(), readInfo, table, params, layers);
    ASSERT_TRUE(back->root());
    EXPECT_FALSE(hasCode(readInfo, 1107)) << messagesOf(readInfo);
    EXPECT_EQ(trapEntries(*back), made);
    ASSERT_TRUE(back->writePDF(table, Page::TrapPlacement::WithLayers, PageViews::Kept,
                               Page::TrapOutput::Included))
        << messagesOf(readInfo);
    doc.save(again);
    EXPECT_EQ(qpdfCheck(again), "");
    const auto sections = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_sections.py").string(),
         trapped.string(), again.string(), std::to_string(10 * 72 / 25400.0)});
    ASSERT_EQ(sections.exitCode, 0) << sections.out;
    EXPECT_EQ(sections.out.find("differs"), std::string::npos) << sections.out;
    std::istringstream counts(sections.out);
    std::string word;
    size_t first = 0, second = 1;
    counts >> word >> first >> second;
    EXPECT_EQ(first, made.size()) << sections.out;
    EXPECT_EQ(second, first) << sections.out;
    const auto same = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_bands.py").string(),
         trapped.string(), again.string(), (work / "plates").string(), "1200"});
    ASSERT_EQ(same.exitCode, 0) << same.out;
    std::istringstream lines(same.out);
    std::string ink;
    double a = 0, b = 0, rest = 0;
    while (lines >> ink >> a >> b) {
        EXPECT_EQ(a, 0) << ink << " gains ink when written from what was read";
        EXPECT_EQ(b, 0) << ink << " loses ink when written from what was read";
        for (int k = 0; k < 6; ++k)
            lines >> rest;
    }
}

} // namespace

// The traps that are written other than as a filled band, read back from a trapped page and
// written again from what was read: text stroked as text (the spread of light text, painted as
// its glyphs in stroke mode; the choke of dark text, its glyphs painted inside the stroke's
// outline, as a choked stroke is painted), and an image mask's choked mask. Nothing is
// lost (every trap comes back, no mark is broken), the outlines come back within 10 um of the
// run's (their boxes, and every point of the trap sections pikepdf reads from the page written
// again), and the plates (tiffsep, 1200 dpi) are those of the first writing.
TEST(TrapReadBack, TextAndMaskTrapsComeBackAsWritten) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "gs missing";
    bindHost();
    fptest::TempDir work;
    const fs::path source = makeMixedTrapPage(work.path());
    const fs::path trapped = work / "trapped.pdf", again = work / "again.pdf";
    TestDoc doc(source);
    AnyInfo info;
    PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
    TrapColor table;
    TrapParams params;
    params.BitmapGra = false;
    ASSERT_TRUE(
        tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr))
        << messagesOf(info);
    ASSERT_TRUE(tool.pageModel());
    const std::vector<std::string> made = trapEntries(*tool.pageModel());
    int bitmaps = 0, textStrokes = 0;
    for (Layer* l = tool.pageModel()->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            for (ContMod* e : itemsOf<ContMod>(&l->trapInfo()->traps->traps())) {
                bitmaps += (e->flags & ContMod::kBitmap) ? 1 : 0;
                textStrokes += (e->flags & ContMod::kStroke) && e->shape && e->shape->isStroke() &&
                                       e->upper->isText()
                                   ? 1
                                   : 0;
            }
    EXPECT_EQ(textStrokes, 3) << "the two pairs of text and the black text";
    EXPECT_EQ(bitmaps, 1);
    doc.save(trapped);
    EXPECT_EQ(qpdfCheck(trapped), "");
    const auto kinds = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/trapping/trap_sections.py").string(),
         trapped.string(), trapped.string(), "0"});
    ASSERT_EQ(kinds.exitCode, 0) << kinds.out;
    EXPECT_NE(kinds.out.find("text-stroke"), std::string::npos) << "a spread stroked as text\n"
                                                                << kinds.out;
    EXPECT_NE(kinds.out.find("image"), std::string::npos) << kinds.out;
    // The outlines as the model reads them: boxes within 10 um.
    const int32_t layers = CosIntegerValue(
        pdfDictGet(pdfDictGet(pdfDictGet(doc.page(0), "KRVS_Tools"), "TrapInfo"), "NL"));
    {
        AnyInfo readInfo;
        ObjRef<Page> back = readBack(doc.pd(), readInfo, table, params, layers);
        ASSERT_TRUE(back->root());
        const std::vector<ObjRect> before = trapBoxes(*tool.pageModel()), after = trapBoxes(*back);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(after[i].x0, before[i].x0, 10);
            EXPECT_NEAR(after[i].y0, before[i].y0, 10);
            EXPECT_NEAR(after[i].x1, before[i].x1, 10);
            EXPECT_NEAR(after[i].y1, before[i].y1, 10);
        }
    }
    expectWrittenAgainAsBefore(doc, trapped, again, work.path(), table, params, layers, made);
}

// A trap whose clip outline is written before its outline (flag 0x0400: a stroke trap held to
// the lower layer's edge), as a trapped page holds it: the first clip comes back as the trap's
// clip outline and the stroke after it as its outline, and the page written again from what was
// read paints the same (sections within 10 um, the same plates).
TEST(TrapReadBack, AClipFirstTrapComesBackWithItsClipOutline) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "gs missing";
    bindHost();
    fptest::TempDir work;
    const fs::path trapped = work / "trapped.pdf", again = work / "again.pdf";
    {
        TrapDoc d("1 0 0 0 k 10 10 180 80 re f\n"
                  "q /KRVS_Trap << /W 0.250 /D 1 /M 1 /T 1 /B 0 /S [ 1 0 1 0 ] /Z 1027 >> BDC\n"
                  "40 20 60 60 re W n 0.5 w 1 0 1 0 K 60 30 80 40 re S EMC Q\n"
                  "0 0 1 0 k 60 30 80 40 re f\n");
        d.doc.save(trapped);
    }
    TestDoc doc(trapped);
    TrapColor table;
    TrapParams params;
    AnyInfo info;
    ObjRef<Page> back = readBack(doc.pd(), info, table, params, -1);
    ASSERT_TRUE(back->root());
    EXPECT_FALSE(hasCode(info, 1107)) << messagesOf(info);
    const std::vector<std::string> made = trapEntries(*back);
    ASSERT_EQ(made.size(), 1u) << messagesOf(info);
    ContMod* trap = nullptr;
    for (Layer* l = back->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps && l->trapInfo()->traps->count() > 0)
            trap = l->trapInfo()->traps->at(0);
    ASSERT_NE(trap, nullptr);
    EXPECT_TRUE(trap->flags & ContMod::kClipFirst);
    ASSERT_NE(trap->clipShape, nullptr);
    ASSERT_NE(trap->shape, nullptr);
    EXPECT_TRUE(trap->shape->isStroke());
    // The clip's box (40 20 100 80 pt), the stroke's path (60 30 140 70 pt) and width.
    ObjRef<ObjRect> clip = ObjRef<ObjRect>::adopt(trap->clipShape->getBounds());
    ASSERT_TRUE(clip);
    const double um = 25400 / 72.0;
    EXPECT_NEAR(clip->x0, 40 * um, 10);
    EXPECT_NEAR(clip->y0, 20 * um, 10);
    EXPECT_NEAR(clip->x1, 100 * um, 10);
    EXPECT_NEAR(clip->y1, 80 * um, 10);
    auto* line = static_cast<ObjStroke*>(trap->shape);
    EXPECT_NEAR(line->width(), 0.5, 0.01);
    ObjRef<ObjRect> path = ObjRef<ObjRect>::adopt(line->stroked()->getBounds());
    ASSERT_TRUE(path);
    EXPECT_NEAR(path->x0, 60 * um, 10);
    EXPECT_NEAR(path->y0, 30 * um, 10);
    EXPECT_NEAR(path->x1, 140 * um, 10);
    EXPECT_NEAR(path->y1, 70 * um, 10);
    expectWrittenAgainAsBefore(doc, trapped, again, work.path(), table, params, -1, made);
}

TEST(TrapReadBack, BrokenMarksAreCountedAndStayPlainContent) {
    const std::string good = "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /B 0 /S [ 0.5 1 0 0 ] >> BDC\n"
                             "0.5 1 0 0 k 100 20 0.283 60 re f EMC\n";
    struct Case {
        const char* what;
        const char* mark;
        int lost;
    } cases[] = {
        {"a good mark", "", 0},
        {"two values for one ink",
         "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /B 0 /S [ 0.5 1 0 0 1 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"an upper layer beyond the page",
         "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 99 /B 0 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"a negative upper layer",
         "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T -3 /B 0 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"a huge lower layer",
         "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /B 2147483647 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"/WX without its value",
         "/KRVS_Trap << /WX /WY 0.2 /D 0 /M 1 /T 1 /B 0 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"/WX without /WY",
         "/KRVS_Trap << /WX 0.2 /D 0 /M 1 /T 1 /B 0 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"no /B", "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"a direction of 7",
         "/KRVS_Trap << /W 0.283 /D 7 /M 1 /T 1 /B 0 /S [ 1 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"a tint of 40",
         "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /B 0 /S [ 40 1 0 0 ] >> BDC 100 30 1 1 re f EMC\n", 1},
        {"no /S array", "/KRVS_Trap << /W 0.283 /D 0 /M 1 /T 1 /B 0 >> BDC 100 30 1 1 re f EMC\n", 1},
        {"a layer section of a huge run",
         "/KRVS_Lay << /N 1 /R 2147483647 >> BDC 0 0 1 0 k 150 85 1 1 re f EMC\n", 0},
        {"another producer's tag", "/KRVS_Other << /W 1 >> BDC EMC\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = std::string(kAbutting) + good + c.mark;
        TrapDoc d(content);
        TrapColor table;
        TrapParams params;
        AnyInfo info;
        ObjRef<Page> page = readBack(d.doc.pd(), info, table, params, -1);
        ASSERT_TRUE(page->root());
        int severity = -1;
        EXPECT_EQ(hasCode(info, 1107, &severity), c.lost > 0) << messagesOf(info);
        if (c.lost > 0) {
            EXPECT_EQ(severity, 1);
            EXPECT_STREQ(info.getMessage(0, nullptr, nullptr), "1");
        }
        const std::vector<std::string> traps = trapEntries(*page);
        ASSERT_EQ(traps.size(), 1u) << messagesOf(info);
        EXPECT_EQ(traps[0].rfind("1 0 0 1 100 100 5000 10000 0 0", 0), 0u) << traps[0];
        // The page itself is untouched.
        EXPECT_EQ(d.contents(), content);
    }
}

// Editing a trapped page: it opens with its traps read from their marks, saves them back with a
// fresh record, and saved without any trap it loses the record and the trap keys; a page left
// with a preview gets its real contents back when editing begins.
TEST(PDFTrapEdit, OpenSaveAndRemoveEveryTrap) {
    TrapDoc d(kAbutting);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   nullptr));
    const std::string trapped = d.contents();
    // A preview left behind: the real contents wait under "TrapSave".
    CosObj real = pdfDictGet(d.doc.page(0), "Contents");
    pdfDictPut(d.tools(), "TrapSave", real);
    pdfDictPut(d.doc.page(0), "Contents", stream(d.doc.cos(), "1 0 0 rg 0 0 9 9 re f\n", CosNewNull()));

    AnyInfo info;
    PDFTrap editor(d.doc.pd(), FilePath(d.work.path().c_str()), &info, nullptr, nullptr,
                   FilePath());
    int handle = 0;
    ASSERT_TRUE(editor.beginTrapEdit(&handle, &table, &params, 0, PDFTrap::FontCheck::Checked))
        << messagesOf(info);
    EXPECT_EQ(d.contents(), trapped);
    EXPECT_EQ(CosObjGetType(pdfDictGet(d.tools(), "TrapSave")), CosNull);
    ASSERT_TRUE(editor.pageModel());
    EXPECT_EQ(trapEntries(*editor.pageModel()).size(), 1u);
    EXPECT_EQ(editor.editor, &handle);

    // Saved as it is: the same traps, a record again.
    ASSERT_TRUE(editor.saveEditedTraps(PageViews::Kept)) << messagesOf(info);
    EXPECT_EQ(countOf(d.contents(), "/KRVS_Trap"), 1);
    EXPECT_EQ(CosObjGetType(d.record()), CosDict);

    // The editor takes every trap away: saved, the page keeps no trap key.
    for (Layer* l = editor.pageModel()->root()->firstLeaf(); l; l = l->nextLeaf())
        if (l->trapInfo() && l->trapInfo()->traps)
            l->trapInfo()->traps->clear();
    ASSERT_TRUE(editor.saveEditedTraps(PageViews::Kept)) << messagesOf(info);
    EXPECT_EQ(countOf(d.contents(), "/KRVS_Trap"), 0) << d.contents();
    for (const char* key : {"TrapInfo", "SaveContents", "TrapMagicNumber", "SaveResource"})
        EXPECT_EQ(CosObjGetType(pdfDictGet(d.tools(), key)), CosNull) << key;
    editor.endTrapEdit();
    EXPECT_EQ(editor.editor, nullptr);
    EXPECT_FALSE(editor.pageModel());
    EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
    const fs::path f = d.work / "edited.pdf";
    d.doc.save(f);
    EXPECT_EQ(qpdfCheck(f), "");
}

TEST(PDFTrapEdit, ASetOfOtherInksIsRefused) {
    TrapDoc d(kAbutting);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   nullptr));
    ASSERT_TRUE(d.tool->beginTrapEdit(nullptr, &table, &params, 0, PDFTrap::FontCheck::Checked));
    TrapInk gold;
    gold.name = "Gold";
    gold.neutralDensity = 0.9;
    TrapColor other(1, &gold);
    EXPECT_FALSE(d.tool->setTrapEditSet(other, params));
    EXPECT_TRUE(hasCode(d.info, 314));
    TrapParams wide;
    wide.WidthX = wide.WidthY = 300;
    EXPECT_TRUE(d.tool->setTrapEditSet(table, wide));
    ASSERT_EQ(d.tool->setCount(), 1);
    EXPECT_DOUBLE_EQ(d.tool->trapParams(0)->WidthX, 300);
    d.tool->endTrapEdit();
}

// The preview paints the traps in the highlight colour over the page, keeps the real contents
// under "TrapSave" meanwhile and puts them back when it ends; neither leaves the document
// marked modified.
TEST(PDFTrapEdit, APreviewShowsTheTrapsAndEndsWithTheRealContents) {
    TrapDoc d(kAbutting);
    TrapColor table;
    TrapParams params;
    ASSERT_TRUE(d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                                   nullptr));
    const fs::path trappedFile = d.work / "trapped.pdf";
    d.doc.save(trappedFile);
    TestDoc doc(trappedFile);
    AnyInfo info;
    PDFTrap editor(doc.pd(), FilePath(d.work.path().c_str()), &info, nullptr, nullptr,
                   FilePath());
    ASSERT_TRUE(editor.beginTrapEdit(nullptr, &table, &params, 0, PDFTrap::FontCheck::Checked))
        << messagesOf(info);
    CosObj real = pdfDictGet(doc.page(0), "Contents");
    const std::string realText = streamData(real);
    EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
    const double red[3] = {1, 0, 0};
    editor.showTrapPreview(&table, &params, {.traps = true, .trapHighlight = true, .rgb = red});
    EXPECT_TRUE(editor.isPreviewShown());
    EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
    const std::string preview = streamData(pdfDictGet(doc.page(0), "Contents"));
    EXPECT_NE(preview.find("1 0 0 rg"), std::string::npos) << preview;
    EXPECT_EQ(streamData(pdfDictGet(pdfDictGet(doc.page(0), "KRVS_Tools"), "TrapSave")), realText);
    // A save writes the real contents, never the preview, and shows the preview again after.
    const fs::path savedFile = d.work / "saved.pdf";
    doc.save(savedFile);
    EXPECT_TRUE(editor.isPreviewShown());
    EXPECT_EQ(streamData(pdfDictGet(doc.page(0), "Contents")), preview);
    EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
    // The preview as drawn (put into a copy of the saved page): the page's calls, then one red
    // fill per trap.
    const fs::path previewFile = d.work / "preview.pdf";
    {
        TestDoc saved(savedFile);
        EXPECT_EQ(streamData(pdfDictGet(saved.page(0), "Contents")), realText);
        EXPECT_EQ(CosObjGetType(pdfDictGet(pdfDictGet(saved.page(0), "KRVS_Tools"), "TrapSave")),
                  CosNull);
        pdfDictPut(saved.page(0), "Contents", stream(saved.cos(), preview, CosNewNull()));
        saved.save(previewFile);
    }
    const auto script = fptest::sourceDir() / "tests/trapping/trace_calls.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), previewFile.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(countOf(r.out, "fill DeviceRGB 3 1 0 0"), 1) << r.out;
    EXPECT_EQ(qpdfCheck(previewFile), "");
    // Ended: the real contents, no "TrapSave".
    editor.showTrapPreview(nullptr, nullptr, {});
    EXPECT_FALSE(editor.isPreviewShown());
    EXPECT_EQ(streamData(pdfDictGet(doc.page(0), "Contents")), realText);
    EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
    // Ending the edit during a preview puts the real contents back too.
    editor.showTrapPreview(&table, &params,
                           {.traps = true, .trapHighlight = true, .rgb = red, .percent = 150});
    EXPECT_TRUE(editor.isPreviewShown());
    editor.endTrapEdit();
    EXPECT_EQ(streamData(pdfDictGet(doc.page(0), "Contents")), realText);
    EXPECT_EQ(CosObjGetType(pdfDictGet(pdfDictGet(doc.page(0), "KRVS_Tools"), "TrapSave")),
              CosNull);
    EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
}

// The trap editor's preview and the page it saves carry the words of text in every render mode
// as the batch command's result does: text that paints nothing (invisible, clip-only) is written
// invisibly once, outlined text is followed by its words. The pages are tests/shell/
// text_modes.py's (eight render modes in four kinds of font, a Type 3 font in the four modes
// readers draw alike); pdftotext reads the preview (put into a copy of the saved file) and the
// saved file. The pages of Type 3 text readers draw apart (type3.pdf) are refused, with the
// batch command's text, and stay as they were; its pages in modes 0 and 3 are trapped.
TEST(PDFTrapEdit, ThePreviewAndTheSavedEditKeepTheWordsOfEveryRenderMode) {
    bindHost();
    fptest::TempDir dir;
    const fs::path script = fptest::sourceDir() / "tests" / "shell" / "text_modes.py";
    const fs::path in = dir.path() / "in", saved = dir.path() / "saved",
                   previews = dir.path() / "preview";
    for (const fs::path& p : {in, saved, previews})
        fs::create_directories(p);
    const auto made = fptest::runProgram({fptest::python3(), script.string(), "make", in.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    {
        TestDoc doc(in / "type3.pdf");
        TrapColor table;
        TrapParams params;
        for (int32_t page = 0; page < 8; ++page) {
            SCOPED_TRACE(page);
            AnyInfo info;
            PDFTrap tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                         FilePath());
            const std::string before = streamData(pdfDictGet(doc.page(page), "Contents"));
            const bool alike = page == 0 || page == 3;
            EXPECT_EQ(tool.runWithSet(&table, &params, page, PDFTrap::FontCheck::Checked,
                                      PageViews::Kept, nullptr),
                      alike);
            if (alike)
                continue;
            const std::string why = page == 1 || page == 2
                                        ? ", its glyph /A taking fill and stroke colours set apart"
                                        : "";
            EXPECT_NE(messagesOf(info).find("page " + std::to_string(page + 1) + ": (AB BA) Tj " +
                                            "(Type 3 text in render mode " +
                                            std::to_string(page) + why +
                                            ", which readers take apart)"),
                      std::string::npos)
                << messagesOf(info);
            EXPECT_EQ(streamData(pdfDictGet(doc.page(page), "Contents")), before);
        }
    }
    for (const char* name : {"helv.pdf", "big.pdf", "ttf.pdf", "cid.pdf", "type3_alike.pdf"}) {
        SCOPED_TRACE(name);
        TestDoc doc(in / name);
        AnyInfo info;
        PDFTrap tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        TrapColor table;
        TrapParams params;
        std::vector<std::string> shown;
        const int32_t pages = PDDocGetNumPages(doc.pd());
        for (int32_t page = 0; page < pages; ++page) {
            ASSERT_TRUE(tool.runWithSet(&table, &params, page, PDFTrap::FontCheck::Checked,
                                        PageViews::Kept, nullptr))
                << page << messagesOf(info);
            ASSERT_TRUE(
                tool.beginTrapEdit(nullptr, &table, &params, page, PDFTrap::FontCheck::Checked))
                << page << messagesOf(info);
            tool.showTrapPreview(&table, &params, {.traps = true});
            ASSERT_TRUE(tool.isPreviewShown()) << page;
            shown.push_back(streamData(pdfDictGet(doc.page(page), "Contents")));
            tool.showTrapPreview(nullptr, nullptr, {});
            ASSERT_TRUE(tool.saveEditedTraps(PageViews::Kept)) << page << messagesOf(info);
            tool.endTrapEdit();
        }
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        doc.save(saved / name);
        TestDoc copy(saved / name);
        for (int32_t page = 0; page < pages; ++page)
            pdfDictPut(copy.page(page), "Contents", stream(copy.cos(), shown[page], CosNewNull()));
        copy.save(previews / name);
        EXPECT_EQ(qpdfCheck(previews / name), "");
    }
    for (const fs::path& out : {saved, previews}) {
        const auto checked =
            fptest::runProgram({fptest::python3(), script.string(), "words", in.string(), out.string()});
        ASSERT_EQ(checked.exitCode, 0) << checked.out;
        EXPECT_EQ(checked.out, "") << out.filename();
    }
}

// A PDF 1.7 page naming a colour space of a family the model does not know gets warning 206;
// the same page with known families does not.
TEST(PDFTrapRun, UnknownColourSpacesOfNewerVersionsAreWarnedOf) {
    for (const bool unknown : {true, false}) {
        SCOPED_TRACE(unknown ? "unknown family" : "known families");
        fptest::TempDir work;
        const fs::path plain = work / "plain.pdf", newer = work / "newer.pdf";
        {
            bindHost();
            TestDoc doc(1);
            CosDoc cos = doc.cos();
            pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
            CosObj spaces = dict(cos);
            CosObj odd = CosNewArray(cos, false, 2);
            CosArrayPut(odd, 0, name(cos, unknown ? "NChannelX" : "DeviceN"));
            CosArrayPut(odd, 1, name(cos, "Gold"));
            pdfDictPut(spaces, "CS9", odd);
            pdfDictPut(spaces, "CS8", name(cos, "DeviceCMYK"));
            CosObj resources = dict(cos);
            pdfDictPut(resources, "ColorSpace", spaces);
            pdfDictPut(doc.page(0), "Resources", resources);
            pdfDictPut(doc.page(0), "Contents", stream(cos, kAbutting, CosNewNull()));
            doc.save(plain);
        }
        ASSERT_EQ(fptest::runProgram({"qpdf", "--min-version=1.7", plain.string(), newer.string()})
                      .exitCode,
                  0);
        TestDoc doc(newer);
        AnyInfo info;
        PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());
        EXPECT_TRUE(tool.usesUnknownColorSpace(0, 0) == unknown);
        TrapColor table;
        TrapParams params;
        tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept, nullptr);
        int severity = -1;
        EXPECT_EQ(hasCode(info, 206, &severity), unknown) << messagesOf(info);
        if (unknown) {
            EXPECT_EQ(severity, 1);
            EXPECT_NE(messagesOf(info).find("PDF 1.7"), std::string::npos);
        }
    }
}

// A page that paints a smooth shading needs PostScript Level 3: without DeviceN output (the
// table's UDN off) the run warns of it (220); with DeviceN, or without the shading, it does not.
TEST(PDFTrapRun, APageBeyondLevel2IsWarnedOfWithoutDeviceN) {
    struct Case {
        const char* name;
        bool shading, deviceN, warned;
    };
    const Case cases[] = {
        {"shading, no DeviceN", true, false, true},
        {"shading, DeviceN", true, true, false},
        {"flats, no DeviceN", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrapDoc d(c.shading ? "q 20 20 80 60 re W n /Sh0 sh Q 0 1 0 0 k 100 20 80 60 re f\n"
                            : kAbutting);
        CosDoc cos = d.doc.cos();
        CosObj shading = dict(cos, true);
        pdfDictPut(shading, "ShadingType", integer(cos, 2));
        pdfDictPut(shading, "ColorSpace", name(cos, "DeviceCMYK"));
        pdfDictPut(shading, "Coords", numbers(cos, {20, 0, 100, 0}));
        pdfDictPut(shading, "Function", exponentialFunction(cos, {0.2, 0, 0, 0}, {0.6, 0, 0, 0}));
        CosObj shadings = dict(cos);
        pdfDictPut(shadings, "Sh0", shading);
        pdfDictPut(pdfDictGet(d.doc.page(0), "Resources"), "Shading", shadings);
        TrapColor table;
        table.udnFlag = c.deviceN;
        TrapParams params;
        d.tool->runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                           nullptr);
        EXPECT_EQ(hasCode(d.info, 220), c.warned) << messagesOf(d.info);
    }
}

namespace {

CosObj ticketArray(CosDoc cos, std::initializer_list<CosObj> items) {
    CosObj a = CosNewArray(cos, false, ASTArraySize(items.size()));
    for (CosObj o : items)
        CosArrayPut(a, CosArrayLength(a), o);
    return a;
}

CosObj ticketDict(CosDoc cos, std::initializer_list<std::pair<const char*, CosObj>> entries) {
    CosObj d = dict(cos);
    for (const auto& [k, v] : entries)
        pdfDictPut(d, k, v);
    return d;
}

} // namespace

// Trap sets from the document's job ticket: the job's regions for a page no page entry names,
// the page entry's own regions, ink order, types and densities for the pages it names; rule
// values, ink limits and zones; the tickets that give no sets.
TEST(PDFTrapTicket, TheMostSpecificInstructionsMakeThePagesSets) {
    bindHost();
    fptest::TempDir work;
    TestDoc doc(2);
    CosDoc cos = doc.cos();
    for (int p = 0; p < 2; ++p) {
        pdfDictPut(doc.page(p), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        pdfDictPut(doc.page(p), "Resources", dict(cos));
        pdfDictPut(doc.page(p), "Contents", stream(cos, kAbutting, CosNewNull()));
    }
    auto yes = [&](bool b) { return CosNewBoolean(cos, false, b); };
    CosObj rules = ticketDict(
        cos, {{"Narrow", ticketDict(cos, {{"TW", real(cos, 0.5)},
                                          {"BCL", real(cos, 0.9)},
                                          {"CZD", ticketDict(cos, {{"Magenta",
                                                                    ticketDict(cos, {{"SL", real(cos, 0.4)},
                                                                                     {"TCS", real(cos, 0.8)}})}})}})},
              {"Wide", ticketDict(cos, {{"TW", integer(cos, 2)},
                                        {"ITP", name(cos, "Choke")},
                                        {"ITO", yes(false)}})}});
    CosObj jobRegions = ticketArray(
        cos, {ticketDict(cos, {{"TP", name(cos, "Narrow")},
                               {"TZ", ticketArray(cos, {numbers(cos, {0, 0, 100, 0, 100, 100, 0, 100})})}})});
    CosObj pageEntry = ticketDict(
        cos,
        {{"W", numbers(cos, {1, -1})},
         {"TR", ticketArray(cos, {ticketDict(cos, {{"TP", name(cos, "Wide")}}),
                                  ticketDict(cos, {{"TP", name(cos, "Narrow")}})})},
         {"T", ticketDict(cos, {{"D", ticketDict(cos, {{"TO", ticketArray(cos, {name(cos, "Magenta"),
                                                                                 name(cos, "Cyan")})},
                                                       {"CD", ticketDict(cos, {{"Magenta",
                                                                                ticketDict(cos, {{"CT", name(cos, "Opaque")},
                                                                                                 {"ND", real(cos, 1.2)}})}})}})}})}});
    CosObj content = ticketDict(
        cos, {{"TSS", name(cos, "Contents")},
              {"TP", rules},
              {"TR", jobRegions},
              {"D", ticketArray(cos, {ticketDict(cos, {{"P", ticketArray(cos, {pageEntry})}})})}});
    CosObj catalog = CosDocGetRoot(cos);
    pdfDictPut(catalog, "JT", ticketDict(cos, {{"Cn", ticketArray(cos, {content})}}));
    AnyInfo info;
    PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr, FilePath());

    bool trap = false;
    ASSERT_TRUE(tool.readJobTicketTrapSets(trap, 0)) << messagesOf(info);
    EXPECT_TRUE(trap);
    ASSERT_EQ(tool.setCount(), 1);
    EXPECT_NEAR(tool.trapParams(0)->WidthX, 0.5 * 25400 / 72, 0.01);
    EXPECT_NEAR(tool.trapParams(0)->WidthY, 0.5 * 25400 / 72, 0.01);
    EXPECT_DOUBLE_EQ(tool.trapParams(0)->FontSize, 0);
    EXPECT_NEAR(tool.trapColor(0)->BlackColorLimit, 0.9, 1e-6);
    const int32_t magenta = tool.trapColor(0)->indexOf("Magenta");
    const int32_t cyan = tool.trapColor(0)->indexOf("Cyan");
    ASSERT_GE(magenta, 0);
    ASSERT_GE(cyan, 0);
    EXPECT_NEAR(tool.trapColor(0)->stepLimitOf(magenta), 0.4, 1e-6);
    EXPECT_NEAR(tool.trapColor(0)->colorScaleOf(magenta), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ(tool.trapColor(0)->stepLimitOf(cyan), 0.25);
    ASSERT_NE(tool.trapParams(0)->zone(), nullptr);

    ASSERT_TRUE(tool.readJobTicketTrapSets(trap, 1)) << messagesOf(info);
    EXPECT_TRUE(trap);
    ASSERT_EQ(tool.setCount(), 2);
    EXPECT_NEAR(tool.trapParams(0)->WidthX, 2 * 25400.0 / 72, 0.01);
    EXPECT_EQ(tool.trapColor(0)->ImagePlacement, 1);
    EXPECT_EQ(tool.trapColor(0)->ImageToObject, 0);
    EXPECT_EQ(tool.trapParams(0)->zone(), nullptr) << "the page's regions have no outlines";
    EXPECT_NEAR(tool.trapParams(1)->WidthX, 0.5 * 25400 / 72, 0.01);
    EXPECT_STREQ(tool.trapColor(0)->inkName(0), "Magenta");
    EXPECT_STREQ(tool.trapColor(0)->inkName(1), "Cyan");
    EXPECT_EQ(tool.trapColor(0)->inkType(0), 2);
    EXPECT_NEAR(tool.trapColor(0)->inkDensity(0), 1.2, 1e-6);
    EXPECT_FALSE(info.hasErrors()) << messagesOf(info);

    // Tickets that give no sets: the answer and the trap flag.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool read;
        bool trap;
    };
    const Case cases[] = {
        {"no trapping", [&] { pdfDictPut(content, "TSS", name(cos, "None")); }, false, false},
        {"the layout", [&] { pdfDictPut(content, "TSS", name(cos, "Layout")); }, false, true},
        {"a rule turned off",
         [&] { pdfDictPut(pdfDictGet(rules, "Narrow"), "E", yes(false)); }, true, false},
        {"no rule sets", [&] { pdfDictRemove(content, "TP"); }, false, true},
        {"a region without rule",
         [&] { CosArrayPut(jobRegions, 0, ticketDict(cos, {{"TZ", numbers(cos, {})}})); }, false,
         true},
        {"no ticket", [&] { pdfDictRemove(catalog, "JT"); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        trap = !c.trap;
        EXPECT_EQ(tool.readJobTicketTrapSets(trap, 0), c.read);
        EXPECT_EQ(trap, c.trap);
        EXPECT_EQ(tool.setCount(), 0);
        pdfDictPut(content, "TSS", name(cos, "Contents"));
    }
}
