/*
 * Splits composite pages into one page per ink and turns pages into base or version pages, then
 * compares results with the input, in several tests plate by plate. makeComposite writes most of
 * the input files, ToolOnFile opens them, and a PDFToolX made from that tool works on the same
 * document. Page counts, labels and version dictionaries are read in memory; a saved copy then
 * goes through checkAll, and plates of input and output are matched by ink name. Page indexes
 * count from 0 in the tool, whereas renderGray counts from 1.
 */
#include "pdf/doc/pdf_tool_x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Overlapping areas of the four process inks and of spot inks; what lies on top knocks out.
const char* const kProcess = "1 0 0 0 k 50 50 200 200 re f\n"
                             "0 1 0 0 k 150 150 200 200 re f\n"
                             "0 0 1 0 k 300 300 100 100 re f\n"
                             "0 0 0 1 k 60 450 100 100 re f\n";

// Amounts of the four process inks between 0 and 1. The first spot ink of a page takes kGold, and
// any further one takes kBlue.
const double kGold[4] = {0, 0.3, 0.9, 0.1};
const double kBlue[4] = {1, 0.6, 0, 0};

// Pages painting the process inks and the given spot inks (each a square of its own).
void makeComposite(const fs::path& file, int pages, const std::vector<std::string>& spots) {
    TestDoc doc(pages);
    for (int i = 0; i < pages; ++i) {
        std::string content = kProcess;
        for (size_t s = 0; s < spots.size(); ++s) {
            const std::string key = "CS" + std::to_string(s);
            addSeparationSpace(doc, i, key.c_str(), spots[s].c_str(), s == 0 ? kGold : kBlue);
            // Spot squares are 80 wide and 150 apart: the first covers x 100 to 180 and lies on
            // the cyan area, the second covers x 250 to 330 and reaches into the magenta one.
            // Painted later, they cut holes in the process plates, which the separation has to
            // reproduce.
            content +=
                "/" + key + " cs 0.8 scn " + std::to_string(100 + 150 * s) + " 120 80 80 re f\n";
        }
        // Page i differs from the others by a black bar of its own length.
        content += "0 0 0 1 k 400 600 " + std::to_string(40 + 30 * i) + " 20 re f\n";
        setContents(doc, i, content);
    }
    doc.save(file);
}

std::string label(PDFTool& tool, int n) {
    std::wstring text;
    tool.getPageLabelText(n, text, 128);
    return std::string(text.begin(), text.end());
}

CosObj versionDict(PDFTool& tool, int n) {
    PageHolder page(tool.getPDDoc(), n);
    return dictGet(dictGet(page.obj(), "KRVS_Tools"), "Version");
}

// A missing key or an object of another type gives an empty list instead of a failure, so an
// absent VInks and an empty one look the same to the callers.
std::vector<std::string> nameTexts(CosObj array) {
    std::vector<std::string> out;
    for (int i = 0; CosObjGetType(array) == CosArray && i < CosArrayLength(array); ++i)
        out.push_back(atomText(CosArrayGet(array, i)));
    return out;
}

} // namespace

TEST(PDFToolXSeparations, EachInkBecomesAPageLikeItsPlate) {
    fptest::TempDir dir;
    makeComposite(dir / "in.pdf", 2, {"Gold"});
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    const int made = tool.CompDocToSeps(nullptr, nullptr);
    EXPECT_EQ(made, 10) << messages(open.info);
    ASSERT_EQ(tool.numPages(), 10);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    const std::vector<std::string> inks = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(tool.isSeparatedPage(p));
        char plate[256] = "";
        EXPECT_TRUE(tool.getPageSeparation(p, plate, nullptr));
        // The plates of one composite stay together, process inks first: index 7 is composite 7 /
        // 5 + 1 = 2 and ink 7 % 5 = 2, hence "2 - Yellow".
        EXPECT_EQ(plate, inks[p % 5]);
        EXPECT_EQ(label(tool, p), std::to_string(p / 5 + 1) + " - " + inks[p % 5]);
    }
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    const std::string json = qpdfJson(dir / "out.pdf");
    for (const char* l : {"1 - Cyan", "1 - Gold", "2 - Magenta", "2 - Black"})
        EXPECT_NE(json.find(std::string("\"/P\": \"u:") + l + "\""), std::string::npos) << l;

    const std::vector<SepPlates> originals = readTiffsepPlates(dir / "in.pdf", dir / "a");
    const std::vector<SepPlates> pages = readTiffsepPlates(dir / "out.pdf", dir / "b");
    ASSERT_EQ(originals.size(), 2u);
    ASSERT_EQ(pages.size(), 10u);
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        const SepPlates& original = originals[p / 5];
        const SepPlates& page = pages[p];
        const std::string& ink = inks[p % 5];
        ASSERT_TRUE(original.count(ink) && page.count(ink));
        EXPECT_LT(meanDiff(page.at(ink), original.at(ink)), 1.0) << ink;
        // The page must also carry nothing but its own ink; a knockout painted in a wrong colour
        // would show up on one of the other plates.
        for (const auto& [name, pixels] : page) {
            if (name != ink) {
                EXPECT_TRUE(blank(pixels)) << name << " on the " << ink << " page";
            }
        }
    }
}

TEST(PDFToolXSeparations, KeptCompositesShareTheirNumber) {
    fptest::TempDir dir;
    makeComposite(dir / "in.pdf", 2, {"Gold"});
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    // The returned number counts the separated pages alone: 10, though the document ends with 12.
    // Composite 1 is index 0 with its plates at 1 to 5, composite 2 is index 6 with its plates at
    // 7 to 11.
    EXPECT_EQ(tool.CompDocToSeps(nullptr, nullptr, PDFToolX::CompositePages::Kept), 10)
        << messages(open.info);
    ASSERT_EQ(tool.numPages(), 12);
    EXPECT_EQ(label(tool, 0), "1");
    EXPECT_EQ(label(tool, 1), "1 - Cyan");
    EXPECT_EQ(label(tool, 6), "2");
    EXPECT_EQ(label(tool, 11), "2 - Gold");
    EXPECT_FALSE(tool.isSeparatedPage(0));
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    // The composite pages still render as before.
    EXPECT_EQ(renderGray(dir / "out.pdf", 7, 18).pixels, renderGray(dir / "in.pdf", 2, 18).pixels);

    // A document already separated keeps its pages; only the labels are written.
    ToolOnFile again(dir / "out.pdf");
    PDFToolX second(*again.tool);
    second.deletePages(0, 0);
    // The second composite stood at index 6; removing index 0 has moved it to 5.
    second.deletePages(5, 5);
    EXPECT_EQ(second.CompDocToSeps(nullptr, nullptr), 0);
    EXPECT_EQ(second.numPages(), 10);
    EXPECT_EQ(label(second, 9), "2 - Gold");
}

// A page without ink stays composite and shares its number with the set after it; a
// Separation shading shared by two pages is copied before the first is separated, so the second
// keeps its plate; the progress runs forward to the span's end.
TEST(PDFToolXSeparations, InklessPagesAndSharedShadings) {
    fptest::TempDir dir;
    {
        TestDoc doc(3);
        setContents(doc, 0, "");
        CosDoc c = doc.cos();
        // A type 2 function with N = 1 and the default end values 0 and 1 is a linear ramp, so the
        // shading runs from no Gold to full Gold between x = 100 and x = 300.
        CosObj fn = dict(c);
        CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
        CosObj domain = CosNewArray(c, false, 2);
        CosArrayInsert(domain, 0, integer(c, 0));
        CosArrayInsert(domain, 1, integer(c, 1));
        CosDictPutKeyString(fn, "Domain", domain);
        CosDictPutKeyString(fn, "N", integer(c, 1));
        // The shading is made as an indirect object, so both pages refer to one and the same
        // dictionary. A direct one would not put the copying to the test.
        CosObj shading = CosNewDict(c, true, 4);
        CosDictPutKeyString(shading, "ShadingType", integer(c, 2));
        CosObj coords = CosNewArray(c, false, 4);
        for (int v : {100, 0, 300, 0})
            CosArrayInsert(coords, CosArrayLength(coords), integer(c, v));
        CosDictPutKeyString(shading, "Coords", coords);
        CosDictPutKeyString(shading, "Function", fn);
        for (int p = 1; p < 3; ++p) {
            CosObj space = addSeparationSpace(doc, p, "CS0", "Gold", kGold);
            // The second pass overwrites ColorSpace in the shared dictionary, so both pages end up
            // with the space made for the last one; it names the same ink and colour.
            CosDictPutKeyString(shading, "ColorSpace", space);
            CosDictPutKeyString(pageCategory(doc, p, "Shading"), "Sh1", shading);
            setContents(doc, p,
                        "1 0 0 0 k 50 400 100 100 re f\nq 100 100 200 200 re W n /Sh1 sh Q\n");
        }
        doc.save(dir / "in.pdf");
    }
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    std::vector<int32_t> values;
    AnyProgress progress(
        nullptr, nullptr, nullptr,
        [](int32_t v, void* d) { static_cast<std::vector<int32_t>*>(d)->push_back(v); }, &values,
        1000);
    // The empty page yields nothing, the other two yield Cyan and Gold each: 4 new pages plus the
    // page that stays make 5.
    EXPECT_EQ(tool.CompDocToSeps(&progress, nullptr), 4) << messages(open.info);
    ASSERT_EQ(tool.numPages(), 5);
    EXPECT_FALSE(tool.isSeparatedPage(0));
    EXPECT_EQ(label(tool, 0), "1");
    EXPECT_EQ(label(tool, 1), "1 - Cyan");
    EXPECT_EQ(label(tool, 2), "1 - Gold");
    EXPECT_EQ(label(tool, 4), "2 - Gold");
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 1000);
    EXPECT_EQ(progress.spanEnd, 1000) << "the span is given back";
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    const std::vector<SepPlates> originals = readTiffsepPlates(dir / "in.pdf", dir / "a");
    const std::vector<SepPlates> pages = readTiffsepPlates(dir / "out.pdf", dir / "b");
    ASSERT_EQ(originals.size(), 3u);
    ASSERT_EQ(pages.size(), 5u);
    // Gold plates sit at indexes 2 and 4 and come from input pages 1 and 2. Index 4 is the one
    // that would lose its ramp if separating the first page changed the shared shading.
    for (int p : {2, 4}) {
        SCOPED_TRACE(p);
        const SepPlates& original = originals[p == 2 ? 1 : 2];
        ASSERT_TRUE(original.count("Gold") && pages[p].count("Gold"));
        EXPECT_FALSE(blank(original.at("Gold")));
        EXPECT_LT(meanDiff(pages[p].at("Gold"), original.at("Gold")), 1.0);
    }
}

// An abort stops the run after the current page: the pages done stay separated, the others
// composite, and no labels are written.
TEST(PDFToolXSeparations, AnAbortStopsAfterThePage) {
    fptest::TempDir dir;
    makeComposite(dir / "in.pdf", 2, {"Gold"});
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    // The callback asks for the stop at every query, yet the first page still yields its five
    // plates. They replace one composite while the other stays, which makes 6 pages.
    AnyAbort abort([](void*) -> uint16_t { return 1; }, nullptr);
    EXPECT_EQ(tool.CompDocToSeps(nullptr, &abort), 5);
    ASSERT_EQ(tool.numPages(), 6);
    EXPECT_TRUE(tool.isSeparatedPage(4));
    EXPECT_FALSE(tool.isSeparatedPage(5));
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    EXPECT_EQ(qpdfJson(dir / "out.pdf").find("/PageLabels"), std::string::npos);
}

TEST(PDFToolXVersion, RecordsWhatEachPageBecame) {
    // The name and the order may be left out: a null or empty versionName must give no VName, and
    // a negative order no Ord.
    struct Case {
        const char* name;
        bool base;
        int mode;
        int order;
        const char* versionName;
        int wantText;
    };
    // Text DE is on none of the pages. Mode 1 still records VText 1, while mode 2 records 0.
    const Case cases[] = {
        {"version, ordered", false, 1, 0, "Deutsch", 1},
        {"base", true, 0, -1, "", 0},
        {"text mode 2 without the version ink on the page", false, 2, 5, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fptest::TempDir dir;
        makeComposite(dir / "in.pdf", 3, {"Gold"});
        ToolOnFile open(dir / "in.pdf");
        PDFToolX tool(*open.tool);
        SColTable table;
        table.addProcessColors();
        table.add(std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0));
        auto text = std::make_unique<SColor>("Text DE", 0, 0, nullptr, -1.0);
        // The layer marks this ink as the version's own: such inks are listed in VInks when the
        // page uses them, the others in BInks. It is set before the move, after which text no
        // longer holds the colour.
        text->setLayer(1);
        table.add(std::move(text));
        VersionOptions options(k.mode, 0, 1.0, 0, 0, 0, 0);
        ASSERT_TRUE(
            tool.makeVersion(0, 2, options, table,
                             k.base ? PDFToolX::VersionRole::Base : PDFToolX::VersionRole::Version,
                             k.versionName, k.order, nullptr, nullptr))
            << messages(open.info);
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            CosObj v = versionDict(tool, p);
            ASSERT_EQ(CosObjGetType(v), CosDict);
            EXPECT_EQ(CosIntegerValue(dictGet(v, "Pos")), k.base ? 0 : 1);
            EXPECT_EQ(CosIntegerValue(dictGet(v, "VText")), k.wantText);
            if (k.order < 0) {
                EXPECT_FALSE(dictKnown(v, "Ord"));
            } else {
                // Ord counts up over the range: with order 5 the three pages get 5, 6 and 7.
                EXPECT_EQ(CosIntegerValue(dictGet(v, "Ord")), k.order + p);
            }
            EXPECT_EQ(dictKnown(v, "VName"), k.versionName && *k.versionName);
            EXPECT_FALSE(dictKnown(v, "VOvp"));
            EXPECT_EQ(nameTexts(dictGet(v, "BInks")),
                      (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Gold"}));
            EXPECT_TRUE(nameTexts(dictGet(v, "VInks")).empty()) << "Text DE is not on the page";
        }
        // Starts with the wrong value, so a call that leaves base untouched fails the comparison.
        bool base = !k.base;
        EXPECT_TRUE(tool.hasVersionInfo(1, &base));
        EXPECT_EQ(base, k.base);
        saveCopy(tool, dir / "out.pdf");
        EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    }
}

// A version page in the text mode carries its own text plate alone: the process plates stay
// blank (they are the base page's), and the other version's text leaves.
TEST(PDFToolXVersion, VersionPagesKeepOnlyTheirOwnText) {
    fptest::TempDir dir;
    makeComposite(dir / "in.pdf", 1, {"Text DE", "Text FR"});
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    SColTable table;
    table.addProcessColors();
    auto de = std::make_unique<SColor>("Text DE", 0, 0, nullptr, -1.0);
    de->setLayer(1);
    table.add(std::move(de));
    VersionOptions options(1, 0, 1.0);
    ASSERT_TRUE(tool.makeVersion(0, 0, options, table, PDFToolX::VersionRole::Version, "DE", -1,
                                 nullptr, nullptr))
        << messages(open.info);
    CosObj v = versionDict(tool, 0);
    EXPECT_EQ(nameTexts(dictGet(v, "VInks")), (std::vector<std::string>{"Text DE"}));
    saveCopy(tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    const SepPlates before = readTiffsepPlates(dir / "in.pdf", dir / "a").at(0);
    const SepPlates after = readTiffsepPlates(dir / "out.pdf", dir / "b").at(0);
    ASSERT_TRUE(before.count("Text DE") && after.count("Text DE"));
    EXPECT_LT(meanDiff(after.at("Text DE"), before.at("Text DE")), 1.0);
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
        SCOPED_TRACE(ink);
        ASSERT_TRUE(before.count(ink) && after.count(ink));
        // The input plate must hold something, or a blank result would prove nothing.
        EXPECT_FALSE(blank(before.at(ink)));
        EXPECT_TRUE(blank(after.at(ink)));
    }
    ASSERT_TRUE(before.count("Text FR"));
    EXPECT_TRUE(!after.count("Text FR") || blank(after.at("Text FR")))
        << "the other version's text plate leaves";
}
