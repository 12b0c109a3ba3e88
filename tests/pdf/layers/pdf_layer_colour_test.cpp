// Colours of the layers: the state output never draws with a stale resource, and the ink
// passes (keeping and separating inks) leave the plates Ghostscript's tiffsep device predicts.
#include "pdf/layers/pdf_layer.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using contenttest::inkDifference;
using contenttest::largestInk;
using layerstest::runPass;
using Plates = contenttest::InkPlates;

namespace {

// Objects side by side (none overlaps another): a spot rectangle, CMYK fill and stroke, gray,
// text, an axial CMYK shading, a shading-pattern fill, a form and a coloured tiling pattern.
const char* const kInkPage =
    "/CS0 cs 1 sc 10 10 80 80 re f 0.5 0.2 0 0 k 110 10 80 80 re f 0.3 g 210 10 80 80 re f "
    "0 0.6 0.4 0.1 K 4 w 20 120 260 60 re S BT /F1 30 Tf 0.7 0 0 0.3 k 20 220 Td (Ink) Tj ET "
    "q 310 10 80 180 re W n /Sh0 sh Q /Pattern cs /P0 scn 410 10 80 180 re f "
    "q 1 0 0 1 10 300 cm /Fm0 Do Q /Pattern cs /P1 scn 110 300 80 80 re f";

// A coloured tiling pattern of the content with its resources (null: none of its own).
CosObj tilingPattern(CosDoc doc, const std::string& content, CosObj resources, double step) {
    CosObj tile = CosNewDict(doc, false, 8);
    CosDictPutKeyString(tile, "Type", costest::name(doc, "Pattern"));
    CosDictPutKeyString(tile, "PatternType", costest::integer(doc, 1));
    CosDictPutKeyString(tile, "PaintType", costest::integer(doc, 1));
    CosDictPutKeyString(tile, "TilingType", costest::integer(doc, 1));
    // The box and both steps are the same length, so neighbouring cells meet edge to edge. A box
    // larger than the step would make cells overlap, and a smaller one would leave unpainted
    // strips.
    CosDictPutKeyString(tile, "BBox", costest::numbers(doc, {0, 0, step, step}));
    CosDictPutKeyString(tile, "XStep", costest::real(doc, step));
    CosDictPutKeyString(tile, "YStep", costest::real(doc, step));
    // A null object is not a dictionary, so the pattern then gets no Resources key at all rather
    // than an empty entry.
    if (CosObjGetType(resources) == CosDict)
        CosDictPutKeyString(tile, "Resources", resources);
    return costest::stream(doc, content, tile);
}

// A resource dictionary with one entry in one category.
CosObj resourcesWith(CosDoc doc, const char* category, const char* name, CosObj value) {
    // Both dictionaries are direct (the false argument), so each call gives a fresh pair that
    // becomes part of the object it is put into. Nothing is shared between two callers.
    CosObj entries = CosNewDict(doc, false, 1);
    CosDictPutKeyString(entries, name, value);
    CosObj resources = CosNewDict(doc, false, 1);
    CosDictPutKeyString(resources, category, entries);
    return resources;
}

// The cell of the page's tiling pattern: magenta, yellow and the spot side by side.
const char* const kCell = "0 1 0 0 k 0 0 10 10 re f 0 0 1 0 k 10 10 10 10 re f "
                          "/CS0 cs 0.6 sc 10 0 10 10 re f";

// The pattern carries its own CS0 and asks nothing of the page's resources. That lets the tests
// put it in a page, a form or another pattern's cell without further setup. Each call builds a new
// object.
CosObj spotCellPattern(CosDoc doc) {
    return tilingPattern(doc, kCell,
                         resourcesWith(doc, "ColorSpace", "CS0",
                                       contenttest::separationSpace(doc, "Spot1", {0, 0.5, 1, 0})),
                         20);
}

// Enters every resource that kInkPage names. The untouched reference page and the page of each
// case both go through here, and comparing their plates relies on the two starting out the same.
void addInkResources(ContentPage& page) {
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(doc, "Spot1", {0, 0.5, 1, 0}));
    page.addHelvetica("F1");
    // Builds a horizontal axial shading that goes from no ink at x0 to the colour c1 at x1. There
    // is no Extend entry, so nothing is painted beyond the two ends. The callers pass the left and
    // right edges of the object it fills, for example 310 and 390 for the clipped strip.
    auto axial = [&](double x0, double x1, std::initializer_list<double> c1) {
        CosObj sh = CosNewDict(doc, true, 5);
        CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
        CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceCMYK"));
        CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {x0, 0, x1, 0}));
        CosDictPutKeyString(sh, "Function",
                            contenttest::exponentialFunction(doc, {0, 0, 0, 0}, c1));
        return sh;
    };
    CosDictPutKeyString(page.category("Shading"), "Sh0", axial(310, 390, {0.8, 0.4, 0, 0}));
    // The pattern has no Matrix, so its shading coordinates are those of the page: 410 to 490 is
    // the width of the rectangle that P0 fills.
    CosObj pattern = CosNewDict(doc, true, 3);
    CosDictPutKeyString(pattern, "PatternType", costest::integer(doc, 2));
    CosDictPutKeyString(pattern, "Shading", axial(410, 490, {0, 0.3, 0.6, 0.2}));
    CosDictPutKeyString(page.category("Pattern"), "P0", pattern);
    // A form painting the spot and black.
    page.addForm("Fm0", "/CS0 cs 0.8 sc 0 0 40 80 re f 0 0 0 1 k 40 0 40 80 re f");
    // A coloured tiling pattern whose cell paints magenta, yellow and the spot.
    CosDictPutKeyString(page.category("Pattern"), "P1", spotCellPattern(doc));
}

} // namespace

// Each mend of the state output: a small page whose resources change between parsing and
// storing, or whose names need escapes.
TEST(PDFLayerStateOutput, NeverDrawsWithAStaleResource) {
    // One row of the table. The content is parsed with the resources set up in the loop, the
    // change is applied to the page, and the stored content must then contain the written text. A
    // null change leaves the page as parsed.
    struct Case {
        const char* name;
        const char* content;
        // Changes the page between parsing and storing.
        void (*change)(ContentPage&);
        // Only the removed pattern is expected to stop the storing. The other three rows can still
        // be written, two under a fresh resource name and one under its own name.
        bool stores;
        const char* written; // expected in the stored content ("" when not stored)
    };
    const Case cases[] = {
        {"colour space rebound", "/CS0 cs 1 sc 10 10 80 80 re f",
         [](ContentPage& p) {
             // The parsed rectangle still holds the Spot1 space. Writing /CS0 now would paint it
             // in Spot2, which has a cyan alternate, so the content has to name a new entry for
             // the old space.
             CosDictPutKeyString(p.category("ColorSpace"), "CS0",
                                 contenttest::separationSpace(p.cos(), "Spot2", {1, 0, 0, 0}));
         },
         true, "/cx1 cs"},
        {"ExtGState rebound", "/GS0 gs 0 0 1 rg 10 10 80 80 re f",
         [](ContentPage& p) {
             // The layer was parsed with ca 0.5 and GS0 now says 1.0. Reusing the name would turn
             // the half transparent blue square opaque, and the render comparison at the end of
             // the loop would show it.
             CosObj gs = CosNewDict(p.cos(), false, 1);
             CosDictPutKeyString(gs, "ca", costest::real(p.cos(), 1.0));
             CosDictPutKeyString(p.category("ExtGState"), "GS0", gs);
         },
         true, "/gx1 gs"},
        {"pattern gone", "/Pattern cs /P0 scn 10 10 80 80 re f",
         [](ContentPage& p) { CosDictRemoveKeyString(p.category("Pattern"), "P0"); }, false, ""},
        {"name with delimiters", "/I#28x#29 cs 1 sc 10 10 80 80 re f", nullptr, true,
         "/I#28x#29 cs 1 sc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a page of its own with the full set of resources, whether or not its
        // content uses them all, because the change and the storing both alter the page.
        ContentPage page(c.content);
        CosDoc doc = page.cos();
        CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                            contenttest::separationSpace(doc, "Spot1", {0, 0.5, 1, 0}));
        CosObj gs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(gs, "ca", costest::real(doc, 0.5));
        CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
        // A two-entry palette: index 0 is red and index 1 is blue. The content "1 sc" therefore
        // paints blue.
        CosObj indexed = CosNewArray(doc, false, 4);
        CosArrayInsert(indexed, 0, costest::name(doc, "Indexed"));
        CosArrayInsert(indexed, 1, costest::name(doc, "DeviceRGB"));
        CosArrayInsert(indexed, 2, costest::integer(doc, 1));
        // The length is given because the palette has zero bytes in it: two entries of three
        // components make 6.
        CosArrayInsert(indexed, 3, CosNewString(doc, false, "\xff\x00\x00\x00\x00\xff", 6));
        // The key is the plain name with its parentheses. In content these are delimiters, so the
        // name has to be written as I#28x#29. If the output wrote them bare, a reader would take
        // "(x)" for a string operand.
        CosDictPutKeyString(page.category("ColorSpace"), "I(x)", indexed);
        CosObj pattern = CosNewDict(doc, true, 3);
        CosDictPutKeyString(pattern, "PatternType", costest::integer(doc, 2));
        CosObj sh = CosNewDict(doc, false, 4);
        CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
        CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceGray"));
        CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {0, 0, 100, 0}));
        CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(doc, {0}, {1}));
        CosDictPutKeyString(pattern, "Shading", sh);
        CosDictPutKeyString(page.category("Pattern"), "P0", pattern);

        fptest::TempDir dir;
        // The reference file has to be written before the pass runs, since the pass works on this
        // same page object.
        page.save(dir / "before.pdf");
        const std::string before = costest::streamData(page.contents());
        // The callback does the change and answers true, so the pass itself never asks to stop. A
        // false result in these cases comes from the work around the callback.
        const bool stored = runPass(page, [&](PDFPage&) {
            if (c.change)
                c.change(page);
            return true;
        });
        EXPECT_EQ(stored, c.stores);
        const std::string after = costest::streamData(page.contents());
        // A refused store must leave the page's content byte for byte as it was. There is no new
        // look to compare, so the file checks are skipped.
        if (!c.stores) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_NE(after.find(c.written), std::string::npos) << after;
        page.save(dir / "after.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
        // The look must match the page as it was before the change of resources, not after it.
        // This catches an output that has the expected name but binds it to the wrong object.
        EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 1, "rgb"), 0);
    }
}

// Calls removeColorants directly, without parsing the page. With overprint on and mode zero, a
// CMYK colour whose cyan is 0 would still clear the cyan beneath it. A DeviceN space that doesn't
// name Cyan leaves that plate alone, so the colour has to change its space and not just its
// number.
TEST(PDFLayerColour, RemovingCyanFromAnOverprintedCMYKColourLeavesADeviceN) {
    ContentPage page("0.5 0.2 0 0 k 10 10 80 80 re f");
    CosDoc doc = page.cos();
    // "cs" is taken by another space: the reduced space goes under csv1.
    CosDictPutKeyString(page.category("ColorSpace"), "cs",
                        contenttest::separationSpace(doc, "Other", {1, 0, 0, 0}));
    const ASAtom cyan = ASAtomFromString("Cyan");
    PDFCSpace none, kept;
    const ASAtom noneName = ASAtomFromString("None");
    const double zero[1] = {0};
    // Both spaces have the single colorant None with an all-zero alternate, so a colour moved into
    // either one puts down no ink.
    none.makeDeviceN(doc, ASAtomNull, 1, &noneName, zero, zero, zero, zero);
    kept.makeDeviceN(doc, ASAtomNull, 1, &noneName, zero, zero, zero, zero);
    // The fields are filled by position, so their order matters. The struct holds pointers to the
    // ink list and to the two spaces, which therefore have to outlive it. The ink pointer and the
    // count belong together and are changed as a pair further down.
    PDFColorConversion cv{doc,  page.resources(), nullptr, &cyan, 1, &none, &kept, false, 0, 0,
                          false};
    PDFCSpace space(PDFCSpace::kDeviceCMYK);
    // Fixed-point numbers with 65536 as 1.0, matching the page's "0.5 0.2 0 0 k": 0.5 is 32768 and
    // 0.2 is 13107.
    ASFixed values[32] = {32768, 13107, 0, 0};
    ASAtom noPattern = ASAtomNull;
    // The space and the values are rewritten in place. The four components lose the first one and
    // the rest move down a slot, so magenta's 13107 goes from values[1] to values[0] and yellow's
    // 0 follows it.
    ASSERT_TRUE(PDFLayer::removeColorants(cv, space, values, noPattern, Overprint::On,
                                          OverprintMode::Zero));
    EXPECT_EQ(space.kind(), PDFCSpace::kDeviceN);
    ASSERT_EQ(space.components(), 3);
    ASAtom names[32];
    ASSERT_TRUE(space.getColorants(names));
    EXPECT_EQ(std::string(ASAtomGetString(names[0])), "Magenta");
    EXPECT_EQ(values[0], 13107);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(std::string(ASAtomGetString(space.name())), "csv1");

    // An RGB colour cannot lose only some process inks; with all four it becomes the target.
    const ASAtom cm[2] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta")};
    const ASAtom cmyk[4] = {cm[0], cm[1], ASAtomFromString("Yellow"), ASAtomFromString("Black")};
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    // Full red, with 65536 standing for 1.0.
    ASFixed rgbValues[32] = {65536, 0, 0};
    cv.inks = cm;
    cv.count = 2;
    // The same space and values go into the next call, so this refusal must leave them fit for a
    // second attempt with all four inks.
    EXPECT_FALSE(PDFLayer::removeColorants(cv, rgb, rgbValues, noPattern, Overprint::Off,
                                           OverprintMode::Zero));
    cv.inks = cmyk;
    cv.count = 4;
    EXPECT_TRUE(PDFLayer::removeColorants(cv, rgb, rgbValues, noPattern, Overprint::Off,
                                          OverprintMode::Zero));
    // Nothing of the RGB colour is carried over. It takes on the kept space, whose one component
    // is 0.
    EXPECT_TRUE(rgb.isEqual(kept));
    EXPECT_EQ(rgbValues[0], 0);
}

// Keeping and separating inks, judged by Ghostscript's plates of the page before and after.
TEST(PDFLayerColour, InkPassesLeaveThePlatesTiffsepPredicts) {
    fptest::TempDir dir;
    ContentPage original(kInkPage);
    addInkResources(original);
    // No pass touches this page. Its plates are what every case below is measured against.
    original.save(dir / "original.pdf");
    const Plates before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "before");
    ASSERT_TRUE(before.count("Spot1") && before.count("Cyan")) << before.size();
    // An ink that was faint or missing from the start would pass the check for an empty plate
    // without proving anything, so each plate must first show a clear amount.
    for (const auto& [ink, plate] : before)
        EXPECT_GT(largestInk(plate), 20) << ink; // every ink of the page is on its plate

    // The atoms are made after the first page exists, because creating the page is what starts the
    // host.
    const ASAtom spot1 = ASAtomFromString("Spot1"), magenta = ASAtomFromString("Magenta");
    struct Case {
        const char* name;
        // Runs the pass; the plates that keep the original's ink and those left empty.
        std::function<bool(PDFPage&, ContentPage&)> pass;
        // An ink in neither list isn't checked. The case for Magenta leaves out Cyan, Yellow and
        // Black, because objects that paint magenta can carry those inks too and their plates may
        // change partly.
        std::vector<std::string> kept, empty;
    };
    // This order is the index for the keep flags and for the rows of the alternates, so the three
    // must be changed together.
    const ASAtom inks[5] = {ASAtomFromString("Cyan"), magenta, ASAtomFromString("Yellow"),
                            ASAtomFromString("Black"), spot1};
    // Four numbers (cyan, magenta, yellow, black) for each of the five inks, 20 in all. The last
    // row, 0 0.5 1 0, equals the alternate given to Spot1 in the page's resources.
    static const double alternates[20] = {1, 0, 0, 0, 0, 1, 0, 0,   0, 0,
                                          1, 0, 0, 0, 0, 1, 0, 0.5, 1, 0};
    // Makes a pass out of five keep flags, 1 for an ink that stays and 0 for one that goes: {0, 1,
    // 1, 1, 1} removes Cyan.
    auto separate = [&](std::initializer_list<ASInt16> keep) {
        // The flags are copied into a vector that the returned lambda owns. The list's own storage
        // ends with the statement that builds the table, while the pass runs later. The inks can
        // be captured by reference because they live as long as the test.
        std::vector<ASInt16> flags(keep);
        return [flags, &inks](PDFPage& m, ContentPage& p) {
            return m.separateInks(p.cos(), p.page(), nullptr, inks, flags.data(), alternates, 5,
                                  PDFPage::Knockout::Off, 0.0, 0, PDFPage::KeptSpace::KeptInks,
                                  PDFLayerList::Coverage::Ignored, 0);
        };
    };
    const std::vector<Case> cases = {
        {"keep only Spot1",
         [&](PDFPage& m, ContentPage&) {
             // The call answers with a number, and one that isn't above zero counts as a failed
             // pass. Deep matters here because Spot1 is also painted inside the form and the
             // pattern cell.
             return m.keepOnlyColorants({.deep = true, .count = 1, .inks = &spot1}) > 0;
         },
         {"Spot1"},
         {"Cyan", "Magenta", "Yellow", "Black"}},
        {"keep only what paints Magenta",
         [&](PDFPage& m, ContentPage&) {
             // Clips kept: the shading stays within its clip.
             return m.keepOnlyColorants(
                        {.deep = true, .count = 1, .inks = &magenta, .keepClips = true}) > 0;
         },
         {"Magenta"},
         {"Spot1"}},
        {"separate: remove Cyan",
         separate({0, 1, 1, 1, 1}),
         {"Magenta", "Yellow", "Black", "Spot1"},
         {"Cyan"}},
        {"separate: keep only Spot1",
         separate({0, 0, 0, 0, 1}),
         {"Spot1"},
         {"Cyan", "Magenta", "Yellow", "Black"}},
        {"separate: remove Spot1 and Black",
         separate({1, 1, 1, 0, 0}),
         {"Cyan", "Magenta", "Yellow"},
         {"Spot1", "Black"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass rewrites the page and its resources, so each case starts again from a fresh
        // one.
        ContentPage page(kInkPage);
        addInkResources(page);
        ASSERT_TRUE(runPass(page, [&](PDFPage& m) { return c.pass(m, page); }));
        // Every case overwrites this one file. The plates go to a directory named after the case,
        // so those of an earlier case can't be taken for the new ones.
        const auto file = dir / "after.pdf";
        page.save(file);
        EXPECT_EQ(costest::qpdfCheck(file), "");
        const Plates after =
            contenttest::inkPlates(file, 1, dir / ("after-" + std::string(c.name)));
        for (const std::string& ink : c.kept) {
            ASSERT_TRUE(after.count(ink)) << ink;
            // One level of difference is allowed for rounding when the numbers are written again.
            EXPECT_LE(inkDifference(after.at(ink), before.at(ink)), 1) << ink;
        }
        for (const std::string& ink : c.empty) {
            // A removed ink may have no plate at all, which counts as empty just like a plate of
            // zeros.
            const int left = after.count(ink) ? largestInk(after.at(ink)) : 0;
            EXPECT_EQ(left, 0) << ink;
        }
    }
}

// Fm1 in the resources: the content, drawing with the pattern P1 of its own resources.
void addCellPatternForm(CosDoc d, CosObj r, const char* content,
                        std::initializer_list<double> bbox) {
    // The bounding box clips what the form draws, so the caller must pass one that covers the
    // rectangle in the content.
    CosObj attrs = CosNewDict(d, false, 4);
    CosDictPutKeyString(attrs, "Subtype", costest::name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", costest::numbers(d, bbox));
    // P1 is entered in the form's resources and not in the page's. A pass that looked up the name
    // on the page would miss it.
    CosDictPutKeyString(attrs, "Resources", resourcesWith(d, "Pattern", "P1", spotCellPattern(d)));
    CosObj xobjects = CosNewDict(d, false, 1);
    CosDictPutKeyString(xobjects, "Fm1", costest::stream(d, content, attrs));
    // This sets a whole new XObject category, so any that the resources already had would be lost.
    // The callers pass resources without one.
    CosDictPutKeyString(r, "XObject", xobjects);
}

// A changed tiling pattern cell is written into a new pattern under a fresh name, wherever the
// pattern is defined (the page, a form, another pattern's cell), and so is a shading pattern
// whose shading loses inks or that is set to overprint: the plates of the page are those of the
// kept ink, also when the forms are flattened afterwards (they carry the changed cells), and
// the second page, which shares the resources, keeps its look.
TEST(PDFLayerColour, ChangedPatternCellsTakeFreshNamesOtherUsersKeepTheirs) {
    // One way of reaching a pattern: the content both pages draw and the function that fills the
    // resources they share.
    struct Case {
        const char* name;
        const char* content;
        // Enters what the content draws into the shared resources.
        void (*define)(CosDoc, CosObj resources);
    };
    const Case cases[] = {
        {"on the page", "/Pattern cs /P1 scn 110 300 80 80 re f",
         [](CosDoc d, CosObj r) {
             CosObj patterns = CosNewDict(d, false, 1);
             CosDictPutKeyString(patterns, "P1", spotCellPattern(d));
             CosDictPutKeyString(r, "Pattern", patterns);
         }},
        {"inside a form", "q 1 0 0 1 110 300 cm /Fm1 Do Q",
         [](CosDoc d, CosObj r) {
             // The pattern is anchored to the form's space, which the content moves by 110 and
             // 300. With cells of 20 units, 110 is five and a half cells, so a flattening that
             // anchored the pattern to the page instead would shift it by half a cell and show on
             // the Spot1 plate.
             addCellPatternForm(d, r, "/Pattern cs /P1 scn 0 0 80 80 re f", {0, 0, 100, 100});
         }},
        {"inside a form drawn where it stands", "/Fm1 Do",
         [](CosDoc d, CosObj r) {
             // Here the form is drawn without a matrix, so its space and the page's agree and the
             // same rectangle is given in page coordinates.
             addCellPatternForm(d, r, "/Pattern cs /P1 scn 110 300 80 80 re f",
                                {100, 290, 200, 390});
         }},
        {"a shading pattern beside a spot",
         "/Pattern cs /P0 scn 110 300 80 80 re f "
         "/CS0 cs 0.6 scn 200 300 40 40 re f",
         [](CosDoc d, CosObj r) {
             // The shading has magenta and yellow but no spot. When only Spot1 is kept, the plates
             // must lose all of it, while the plain rectangle beside it stays at 0.6.
             CosObj sh = CosNewDict(d, true, 4);
             CosDictPutKeyString(sh, "ShadingType", costest::integer(d, 2));
             CosDictPutKeyString(sh, "ColorSpace", costest::name(d, "DeviceCMYK"));
             CosDictPutKeyString(sh, "Coords", costest::numbers(d, {110, 0, 190, 0}));
             CosDictPutKeyString(
                 sh, "Function",
                 contenttest::exponentialFunction(d, {0, 0.4, 0.2, 0}, {0, 1, 1, 0}));
             CosObj pattern = CosNewDict(d, true, 2);
             CosDictPutKeyString(pattern, "PatternType", costest::integer(d, 2));
             CosDictPutKeyString(pattern, "Shading", sh);
             CosObj patterns = CosNewDict(d, false, 1);
             CosDictPutKeyString(patterns, "P0", pattern);
             CosDictPutKeyString(r, "Pattern", patterns);
             // The outer dictionary from the helper is thrown away here. Only its ColorSpace
             // category is wanted, because the Pattern category has already been entered.
             CosDictPutKeyString(r, "ColorSpace",
                                 CosDictGetKeyString(resourcesWith(d, "ColorSpace", "CS0",
                                                                   contenttest::separationSpace(
                                                                       d, "Spot1", {0, 0.5, 1, 0})),
                                                     "ColorSpace"));
         }},
        {"inside another pattern", "/Pattern cs /P2 scn 110 300 80 80 re f",
         [](CosDoc d, CosObj r) {
             // Two levels deep: the 40-unit cell of P2 is filled with P1, whose cell is 20 units.
             // P1 is named only in P2's resources, so a new P1 also needs a new P2 to refer to it.
             CosObj patterns = CosNewDict(d, false, 1);
             CosDictPutKeyString(
                 patterns, "P2",
                 tilingPattern(d, "/Pattern cs /P1 scn 0 0 40 40 re f",
                               resourcesWith(d, "Pattern", "P1", spotCellPattern(d)), 40));
             CosDictPutKeyString(r, "Pattern", patterns);
         }},
    };
    // Atoms once a document has started the host.
    ASAtom spot1 = ASAtomNull, inks[5] = {};
    // Only the last ink, Spot1, is kept. The order follows the names array in the loop below.
    static const ASInt16 keep[5] = {0, 0, 0, 0, 1};
    static const double alternates[20] = {1, 0, 0, 0, 0, 1, 0, 0,   0, 0,
                                          1, 0, 0, 0, 0, 1, 0, 0.5, 1, 0};
    // A named operation on the parsed page. Its answer of false fails the combination before
    // anything is stored.
    struct Pass {
        const char* name;
        std::function<bool(PDFPage&, CosDoc, PDPage)> run;
    };
    const Pass passes[] = {
        {"keep only Spot1",
         [&](PDFPage& m, CosDoc, PDPage) {
             return m.keepOnlyColorants({.deep = true, .count = 1, .inks = &spot1}) > 0;
         }},
        {"separate: keep only Spot1",
         [&](PDFPage& m, CosDoc d, PDPage p) {
             return m.separateInks(d, p, nullptr, inks, keep, alternates, 5, PDFPage::Knockout::Off,
                                   0.0, 0, PDFPage::KeptSpace::KeptInks,
                                   PDFLayerList::Coverage::Ignored, 0);
         }},
        {"keep only Spot1, then flatten the forms",
         [&](PDFPage& m, CosDoc, PDPage p) {
             // The flattening comes second on purpose: the forms must already hold the changed
             // cells when their content is moved to the page.
             if (m.keepOnlyColorants({.deep = true, .count = 1, .inks = &spot1}) <= 0)
                 return false;
             m.flattenForms(p);
             // Nothing of a form is left to draw the old cells.
             for (PDFLayer* l = m.layers()->first; l; l = l->next)
                 if (l->getKind() == PDFLayer::kForm)
                     return false;
             return true;
         }},
    };
    // Five ways to reach a pattern times three passes make 15 combinations, each on a new document
    // so that fresh names and changed resources don't carry over.
    for (const Case& c : cases) {
        for (const Pass& pass : passes) {
            SCOPED_TRACE(std::string(c.name) + ", " + pass.name);
            costest::TestDoc doc(2);
            CosDoc cd = doc.cos();
            // The passes above captured these variables by reference while they were still null,
            // so they have to be filled before a pass runs. They are set again for each new
            // document.
            spot1 = ASAtomFromString("Spot1");
            const char* names[5] = {"Cyan", "Magenta", "Yellow", "Black", "Spot1"};
            for (int i = 0; i < 5; ++i)
                inks[i] = ASAtomFromString(names[i]);
            // The dictionary is indirect, so both pages point to one object. A pass that changed
            // it or its patterns in place would alter the second page as well.
            CosObj resources = CosNewDict(cd, true, 2);
            c.define(cd, resources);
            for (int p = 0; p < 2; ++p) {
                CosDictPutKeyString(doc.page(p), "Resources", resources);
                CosDictPutKeyString(doc.page(p), "Contents",
                                    costest::stream(cd, c.content, CosNewDict(cd, false, 1)));
            }
            fptest::TempDir dir;
            doc.save(dir / "before.pdf");
            const Plates before = contenttest::inkPlates(dir / "before.pdf", 1, dir / "b");
            ASSERT_TRUE(before.count("Spot1") && before.count("Magenta"));
            // The magenta has to be strong beforehand, or finding none afterwards would prove
            // little.
            ASSERT_GT(largestInk(before.at("Magenta")), 200);
            // Page numbers count from 0 here, but from 1 in the plate and render helpers. The
            // acquired page is released below, after the model is done with it.
            PDPage page = PDDocAcquirePage(doc.pd(), 0);
            {
                // The block ends the model's life, and that of its layers, before the page is
                // released.
                PDFPage model(nullptr, 1, 1);
                // The order of the calls matters: the page is set before its contents are parsed,
                // the pass works on the layers made by the parsing, and the result is stored last.
                ASSERT_TRUE(model.setPage(page));
                CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
                ASSERT_TRUE(model.parseContents(contents)) << model.errorText();
                ASSERT_TRUE(pass.run(model, cd, page));
                model.reset();
                PDFContentBuf buffer(nullptr, 1 << 16);
                PDFGStateStack output(20);
                ASSERT_TRUE(model.storeContents(cd, page, buffer, output));
            }
            PDPageRelease(page);
            doc.save(dir / "after.pdf");
            EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
            const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "a");
            for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
                EXPECT_EQ(after.count(ink) ? largestInk(after.at(ink)) : 0, 0) << ink;
            ASSERT_TRUE(after.count("Spot1"));
            // Spot1 is the only ink kept, so its plate must match the original to within one level
            // of rounding.
            EXPECT_LE(inkDifference(after.at("Spot1"), before.at("Spot1")), 1);
            // The page sharing the resources draws the old patterns.
            EXPECT_EQ(layerstest::plateDifference(dir / "before.pdf", dir / "after.pdf", 2, dir),
                      0);
        }
    }
}

// An RGB object cannot lose single process inks: the pass stops and the page is not stored.
TEST(PDFLayerColour, SeparatingProcessInksFromRGBFails) {
    // Red in RGB has no component that stands for cyan alone, so there is nothing to take out and
    // no way to honour the flags {0, 1}.
    ContentPage page("1 0 0 rg 10 10 80 80 re f");
    const std::string before = costest::streamData(page.contents());
    const ASAtom inks[2] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta")};
    const ASInt16 keep[2] = {0, 1};
    // One row of four for each of the two inks, Cyan and Magenta.
    const double alternates[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_FALSE(runPass(page, [&](PDFPage& m) {
        return m.separateInks(page.cos(), page.page(), nullptr, inks, keep, alternates, 2,
                              PDFPage::Knockout::Off, 0.0, 0, PDFPage::KeptSpace::KeptInks,
                              PDFLayerList::Coverage::Ignored, 0);
    }));
    // The content must be unchanged to the byte, which a look at the rendering alone would not
    // prove.
    EXPECT_EQ(costest::streamData(page.contents()), before);
}

// Separating with the coverage flag strips the transparency of the page's ExtGStates: a
// dictionary other pages share is copied first, so they keep their look (the transparent
// object itself is left out of the selection and goes).
TEST(PDFLayerColour, CoverageSeparationStripsTransparencyOnThisPageOnly) {
    costest::TestDoc doc(2);
    CosDoc cd = doc.cos();
    // The state, the category that lists it and the resources are all indirect objects reached
    // from both pages. Removing a key from any of them in place would change the second page too.
    CosObj gs = CosNewDict(cd, true, 3);
    CosDictPutKeyString(gs, "ca", costest::real(cd, 0.5));
    CosDictPutKeyString(gs, "CA", costest::real(cd, 0.5));
    CosDictPutKeyString(gs, "BM", costest::name(cd, "Multiply"));
    CosObj gsDict = CosNewDict(cd, true, 1);
    CosDictPutKeyString(gsDict, "GS0", gs);
    CosObj resources = CosNewDict(cd, true, 1);
    CosDictPutKeyString(resources, "ExtGState", gsDict);
    for (int p = 0; p < 2; ++p) {
        CosObj page = doc.page(p);
        CosDictPutKeyString(page, "Resources", resources);
        // Three objects: a magenta square drawn through GS0, an opaque cyan square and an opaque
        // magenta square. The q and Q keep GS0 away from the last two.
        CosDictPutKeyString(
            page, "Contents",
            costest::stream(cd,
                            "q /GS0 gs 0 1 0 0 k 100 100 50 50 re f Q 1 0 0 0 k 10 10 80 80 re f "
                            "0 1 0 0 k 50 50 80 80 re f",
                            CosNewDict(cd, false, 1)));
    }
    fptest::TempDir dir;
    doc.save(dir / "before.pdf");
    PDPage page = PDDocAcquirePage(doc.pd(), 0);
    {
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page));
        CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
        ASSERT_TRUE(model.parseContents(contents)) << model.errorText();
        const ASAtom inks[4] = {ASAtomFromString("Cyan"), ASAtomFromString("Magenta"),
                                ASAtomFromString("Yellow"), ASAtomFromString("Black")};
        // Magenta, at index 1, is the ink to remove. The other three stay.
        const ASInt16 keep[4] = {1, 0, 1, 1};
        const double alternates[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_TRUE(model.separateInks(cd, page, nullptr, inks, keep, alternates, 4,
                                       PDFPage::Knockout::Off, 0.0, 0, PDFPage::KeptSpace::KeptInks,
                                       PDFLayerList::Coverage::Tracked, 0));
        model.reset();
        PDFContentBuf buffer(nullptr, 1 << 16);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(cd, page, buffer, output));
    }
    // The other page's dictionary keeps its transparency; this page's entry has none.
    for (const char* key : {"ca", "CA", "BM"})
        EXPECT_TRUE(CosDictKnownKeyString(gs, key)) << key;
    // Read after the storing and before the page is released. The page must now have an ExtGState
    // category that is a different object from the shared one.
    CosObj own = CosDictGetKeyString(PDPageGetCosResources(page), "ExtGState");
    EXPECT_FALSE(CosObjEqual(own, gsDict));
    // The entry keeps its name GS0 in the page's own copy, so only its content differs between the
    // two pages.
    CosObj stripped = CosDictGetKeyString(own, "GS0");
    ASSERT_EQ(CosObjGetType(stripped), CosDict);
    for (const char* key : {"SMask", "ca", "CA", "BM"})
        EXPECT_FALSE(CosDictKnownKeyString(stripped, key)) << key;
    // The old dictionary is not entered again under a fresh name.
    const std::string stored =
        costest::streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    // Fresh names for graphics states begin with "gx", as in the gx1 of the state output test, so
    // finding none means no second state was entered for this page.
    EXPECT_EQ(stored.find("gx"), std::string::npos) << stored;
    PDPageRelease(page);
    doc.save(dir / "after.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "after.pdf"), "");
    // The second page still draws through the shared GS0 with its Multiply blend and must render
    // exactly as before.
    EXPECT_EQ(layerstest::renderDifference(dir / "before.pdf", dir / "after.pdf", 2, "rgb"), 0);
    // Magenta is gone from the first page, Cyan stays.
    const Plates after = contenttest::inkPlates(dir / "after.pdf", 1, dir / "plates");
    EXPECT_EQ(after.count("Magenta") ? largestInk(after.at("Magenta")) : 0, 0);
    ASSERT_TRUE(after.count("Cyan"));
    // An empty page would also have no magenta. The strong cyan shows that the separation left the
    // other ink in place.
    EXPECT_GT(largestInk(after.at("Cyan")), 200);
}
