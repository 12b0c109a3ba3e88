// Transfer functions baked into the layers (colours, shadings, shading patterns, images,
// Indexed tables, forms) match Ghostscript's own application of them, the per-ink records
// answer what the ExtGState sets, and halftone groups give each object class its screen.
#include "pdf/layers/transfer_record.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/support/image_pages.h"
#include "pdf/layers/halftone_group.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using layerstest::runPass;
using Plates = contenttest::InkPlates;
using namespace costest;

namespace {

// f(x) = x^N on 0..1 (N 1 with c0/c1: a line).
CosObj powerFunction(CosDoc c, double n, double c0 = 0, double c1 = 1) {
    // A type 2 function gives C0 + x^N * (C1 - C0). With n 2 an input of 0.8 gives 0.64; with n 1,
    // c0 0.1 and c1 1 an input of 0.4 gives 0.1 + 0.4 * 0.9 = 0.46.
    CosObj f = dict(c);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    // The domain keeps x from going negative, which the square root (n 0.5) could not take.
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, {c0}));
    CosDictPutKeyString(f, "C1", numbers(c, {c1}));
    CosDictPutKeyString(f, "N", real(c, n));
    return f;
}

// Objects side by side (inline images among them) under a squaring transfer (G1) and a linear
// one (G2). Both leave no ink at no ink: Ghostscript transfers every plate, also those an
// object does not paint. The shading pattern P0 keeps its look (patterns paint with their own
// graphics state: Ghostscript applies no function of the ExtGState in force where they are
// used); P1 carries a square-root transfer in its own ExtGState, which Ghostscript applies;
// the uncoloured tiling pattern P2 takes its colour, and so the function, where it is used.
const char* const kTransferPage =
    "/G1 gs 0.2 0.5 0 0.1 k 10 10 80 80 re f 0.3 g 110 10 80 80 re f "
    "/CS0 cs 0.4 scn 210 10 80 80 re f "
    "q 410 10 80 180 re W n /Sh0 sh Q /Pattern cs /P0 scn 10 210 80 180 re f "
    "q 80 0 0 80 110 110 cm /Im0 Do Q q 80 0 0 80 210 110 cm /Im1 Do Q /Fm0 Do "
    "q 80 0 0 80 310 10 cm BI /W 2 /H 2 /BPC 8 /CS /CMYK /F /AHx ID "
    "20406080 a0c0e0ff 10305070 90b0d0f0 > EI Q "
    "/G2 gs 0.6 0.1 0.3 0 k 110 210 80 80 re f q 80 0 0 80 210 210 cm /Im2 Do Q "
    "q 80 0 0 80 310 210 cm /Im0 Do Q "
    "q 80 0 0 80 410 210 cm BI /W 8 /H 2 /BPC 1 /CS /G /F /AHx ID a53c > EI Q "
    "/G1 gs /Cs1 cs 0.5 0.2 0 0.1 /P2 scn 210 310 80 80 re f /Pattern cs /P1 scn 110 310 80 80 re "
    "f";

// Enters every resource name that kTransferPage uses. The baking test calls it for two separate
// pages, so the rendered original and the page that is changed start from equal resources.
void addTransferResources(ContentPage& page) {
    CosDoc c = page.cos();
    CosObj g1 = dict(c, true);
    // Inks are subtractive, so the function works on 1 - ink: cyan 0.2 under G1 becomes 1 - 0.8^2
    // = 0.36, and no ink stays 1 - 1^2 = 0.
    CosDictPutKeyString(g1, "TR", powerFunction(c, 2));
    CosObj g2 = dict(c, true);
    // G2 uses the TR2 key where G1 uses TR, so both spellings are covered. Cyan 0.6 becomes 1 -
    // (0.1 + 0.9 * 0.4) = 0.54.
    CosDictPutKeyString(g2, "TR2", powerFunction(c, 1, 0.1, 1));
    CosDictPutKeyString(page.category("ExtGState"), "G1", g1);
    CosDictPutKeyString(page.category("ExtGState"), "G2", g2);
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(c, "Spot1", {0, 0.5, 1, 0}));
    // Builds a horizontal axial shading that runs from no ink at x0 to c1 at x1. It has no Extend
    // entry, so nothing is painted beyond the axis; each use on the page spans exactly the same x
    // range, for example 410..490 for Sh0.
    auto axial = [&](double x0, double x1, std::initializer_list<double> c1) {
        CosObj sh = dict(c, true);
        CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
        CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceCMYK"));
        CosDictPutKeyString(sh, "Coords", numbers(c, {x0, 0, x1, 0}));
        CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(c, {0, 0, 0, 0}, c1));
        return sh;
    };
    CosDictPutKeyString(page.category("Shading"), "Sh0", axial(410, 490, {0.8, 0.4, 0, 0}));
    CosObj pattern = dict(c, true);
    CosDictPutKeyString(pattern, "PatternType", integer(c, 2));
    CosDictPutKeyString(pattern, "Shading", axial(10, 90, {0, 0.3, 0.6, 0.2}));
    // P0 has no ExtGState of its own and is used while G1 is in force, so a pass that baked G1
    // into it would change its plates.
    CosDictPutKeyString(page.category("Pattern"), "P0", pattern);
    CosObj own = dict(c, true);
    CosDictPutKeyString(own, "PatternType", integer(c, 2));
    CosDictPutKeyString(own, "Shading", axial(110, 190, {0.2, 0.7, 0, 0.4}));
    CosObj ownGs = dict(c);
    // The square root lightens where G1 darkens: cyan 0.2 at the far end becomes 1 - sqrt(0.8),
    // about 0.106. Taking G1's function for P1 by mistake therefore shows in the plates.
    CosDictPutKeyString(ownGs, "TR", powerFunction(c, 0.5));
    CosDictPutKeyString(own, "ExtGState", ownGs);
    CosDictPutKeyString(page.category("Pattern"), "P1", own);
    CosObj tileAttrs = dict(c);
    CosDictPutKeyString(tileAttrs, "PatternType", integer(c, 1));
    // PaintType 2 means the cell holds no colour operators; the colour comes from the operands of
    // scn, here 0.5 0.2 0 0.1, which G1 turns into 0.75 0.36 0 0.19.
    CosDictPutKeyString(tileAttrs, "PaintType", integer(c, 2));
    CosDictPutKeyString(tileAttrs, "TilingType", integer(c, 1));
    CosDictPutKeyString(tileAttrs, "BBox", numbers(c, {0, 0, 20, 20}));
    CosDictPutKeyString(tileAttrs, "XStep", integer(c, 20));
    CosDictPutKeyString(tileAttrs, "YStep", integer(c, 20));
    CosDictPutKeyString(tileAttrs, "Resources", dict(c));
    // The fill covers the left half of a 20 by 20 cell, so the pattern draws vertical stripes, 10
    // painted and 10 empty.
    CosDictPutKeyString(page.category("Pattern"), "P2", stream(c, "0 0 10 20 re f", tileAttrs));
    // The second element names the space of the four numbers written before /P2; a bare Pattern
    // space could not carry a colour for an uncoloured tile.
    CosObj uncoloured = CosNewArray(c, false, 2);
    CosArrayInsert(uncoloured, 0, name(c, "Pattern"));
    CosArrayInsert(uncoloured, 1, name(c, "DeviceCMYK"));
    CosDictPutKeyString(page.category("ColorSpace"), "Cs1", uncoloured);
    // Sixteen samples from 0 to 15 * 17 = 255 in equal steps, so the image checks the function
    // over its whole range.
    std::string ramp;
    for (int i = 0; i < 16; ++i)
        ramp += static_cast<char>(i * 17);
    // The page draws Im0 under G1 and again under G2, so one image has to come out with two
    // different looks; changing its samples once in place could not serve both uses.
    CosDictPutKeyString(page.category("XObject"), "Im0",
                        imageStream(c, name(c, "DeviceGray"), 4, 4, 8, ramp));
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayInsert(indexed, 0, name(c, "Indexed"));
    CosArrayInsert(indexed, 1, name(c, "DeviceCMYK"));
    // The highest index is 1, so the table needs two entries of four CMYK components, 8 bytes in
    // all.
    CosArrayInsert(indexed, 2, integer(c, 1));
    // The cast is needed for 200, which does not fit a signed char and would be refused as
    // narrowing inside braces.
    const char table[8] = {40, static_cast<char>(200), 0, 10, 0, 60, static_cast<char>(120), 0};
    CosArrayInsert(indexed, 3, CosNewString(c, false, table, 8));
    // The length is given because the samples start with a zero byte; without it the string would
    // end there and be empty.
    CosDictPutKeyString(page.category("XObject"), "Im1",
                        imageStream(c, indexed, 2, 2, 8, std::string("\0\1\1\0", 4)));
    // At one bit per sample each row of 8 fills one byte. Im2 is drawn under G2, where white stays
    // 1 and black rises to 0.1, so even a two-level image has to change.
    CosDictPutKeyString(page.category("XObject"), "Im2",
                        imageStream(c, name(c, "DeviceGray"), 8, 2, 1, std::string("\xA5\x3C", 2)));
    // The form sets its colour itself but no graphics state, so it inherits G1 from the page at
    // the Do: 0.1 0.6 0.3 0 has to come out as 0.19 0.84 0.51 0.
    page.addForm("Fm0", "0.1 0.6 0.3 0 k 310 110 80 80 re f");
}

} // namespace

// Ghostscript renders the page twice: once with the functions still in the ExtGState, once after
// the pass has worked them into the colours. Equal plates mean that the pass computed what
// Ghostscript applies.
TEST(PDFLayerTransfer, BakedTransferFunctionsGiveGhostscriptsPlates) {
    fptest::TempDir dir;
    ContentPage original(kTransferPage);
    addTransferResources(original);
    original.save(dir / "original.pdf");
    const Plates before = contenttest::inkPlates(dir / "original.pdf", 1, dir / "before");

    ContentPage page(kTransferPage);
    addTransferResources(page);
    // Starting at -1 shows a pass that never writes the count.
    int records = -1;
    ASSERT_TRUE(runPass(
        page, [&](PDFPage& m) { return m.applyTransfers(page.page(), nullptr, &records); }));
    // The page sets G1 twice, at its start and again before P2, and the repeated use adds no
    // record.
    EXPECT_EQ(records, 3); // G1, G2 and P1's own
    page.save(dir / "baked.pdf");
    EXPECT_EQ(qpdfCheck(dir / "baked.pdf"), "");
    const Plates after = contenttest::inkPlates(dir / "baked.pdf", 1, dir / "after");
    // Equal sizes, together with finding each earlier ink below, prove that the two sets of inks
    // are the same.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [ink, plate] : before) {
        ASSERT_TRUE(after.count(ink)) << ink;
        // Two empty plates would agree without proving anything, so each plate has to carry
        // visible ink first.
        EXPECT_GT(contenttest::largestInk(plate), 20) << ink;
        // A difference of 1 is allowed because baked values are rounded when they are stored.
        EXPECT_LE(contenttest::inkDifference(after.at(ink), plate), 1) << ink;
    }
    // Nothing is transferred twice: the page no longer sets a transfer function.
    std::string stored = streamData(page.contents());
    EXPECT_EQ(stored.find("/G1 gs"), std::string::npos) << stored;
    // P1's function went into a copy entered under a "tf" name; P1 itself, which other users
    // may draw, keeps it.
    EXPECT_NE(stored.find("/P1tf scn"), std::string::npos) << stored;
    CosObj patterns = page.category("Pattern");
    CosObj baked = CosDictGetKeyString(patterns, "P1tf");
    ASSERT_EQ(CosObjGetType(baked), CosDict);
    EXPECT_FALSE(CosDictKnownKeyString(CosDictGetKeyString(baked, "ExtGState"), "TR"));
    EXPECT_TRUE(CosDictKnownKeyString(
        CosDictGetKeyString(CosDictGetKeyString(patterns, "P1"), "ExtGState"), "TR"));
}

// The pass reports failure for a colour it does not transfer, and the content stream has to stay
// the same byte for byte instead of being left half converted.
TEST(PDFLayerTransfer, ALabColourStopsThePassAndThePageStays) {
    ContentPage page("/G1 gs /L cs 50 20 20 scn 0 0 10 10 re f");
    CosDoc c = page.cos();
    CosObj g1 = dict(c, true);
    CosDictPutKeyString(g1, "TR", powerFunction(c, 2));
    CosDictPutKeyString(page.category("ExtGState"), "G1", g1);
    CosObj lab = CosNewArray(c, false, 2);
    CosArrayInsert(lab, 0, name(c, "Lab"));
    CosObj params = dict(c);
    CosDictPutKeyString(params, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosArrayInsert(lab, 1, params);
    CosDictPutKeyString(page.category("ColorSpace"), "L", lab);
    // Copied before the pass runs, as the comparison at the end needs the untouched stream.
    const std::string before = streamData(page.contents());
    // The null last argument also shows that a caller may leave out the record count.
    EXPECT_FALSE(
        runPass(page, [&](PDFPage& m) { return m.applyTransfers(page.page(), nullptr, nullptr); }));
    EXPECT_EQ(streamData(page.contents()), before);
}

// Each case goes through two steps: mapComponents picks a function index for each component of the
// space, then apply runs those functions on the values. The expected numbers follow from the
// exponents, with 1 - f(1 - x) for inks and f(x) for gray.
TEST(TransferRecord, MapsColorantsToTheirFunctions) {
    TestDoc d;
    CosDoc c = d.cos();
    // Reads the dictionary as an ExtGState entered under the name G and hands back the parameters
    // a TransferRecord is built from.
    auto part = [&](CosObj gs) {
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), gs);
        return p;
    };
    CosObj single = dict(c);
    CosDictPutKeyString(single, "TR", powerFunction(c, 2));
    CosObj four = dict(c);
    CosObj array = CosNewArray(c, false, 4);
    // The exponents are 1, 2, 3 and 4, so equal inks of 0.5 give four different results, 0.5,
    // 0.75, 0.875 and 0.9375, and a mixed-up ink order is seen.
    for (int i = 0; i < 4; ++i)
        CosArrayInsert(array, i, powerFunction(c, i + 1.0));
    CosDictPutKeyString(four, "TR", array);
    // A type 5 screen: Magenta with its own transfer, a Default with one.
    CosObj withScreens = dict(c);
    CosDictPutKeyString(withScreens, "TR", powerFunction(c, 2));
    CosObj set = dict(c);
    CosDictPutKeyString(set, "HalftoneType", integer(c, 5));
    auto component = [&](CosObj f) {
        CosObj h = dict(c);
        CosDictPutKeyString(h, "HalftoneType", integer(c, 1));
        if (CosObjGetType(f) != CosNull)
            CosDictPutKeyString(h, "TransferFunction", f);
        return h;
    };
    // Magenta 0.5 gives 1 - 0.5^3 = 0.875, while the other process inks keep TR and give 1 - 0.5^2
    // = 0.75.
    CosDictPutKeyString(set, "Magenta", component(powerFunction(c, 3)));
    // Default serves the spot ink: 0.75 gives 1 - sqrt(0.25) = 0.5. The process inks without a
    // screen do not take it; 0.5 would then give about 0.293 instead of 0.75.
    CosDictPutKeyString(set, "Default", component(powerFunction(c, 0.5)));
    CosDictPutKeyString(withScreens, "HT", set);
    CosObj identity = dict(c);
    CosDictPutKeyString(identity, "TR", powerFunction(c, 1));

    struct Case {
        const char* name;
        CosObj gs;
        const char* space; // a device space name, or "Spot" / "Spot+Magenta"
        std::vector<double> in, out;
    };
    const std::vector<Case> cases = {
        {"one function for all process inks, subtractive",
         single,
         "DeviceCMYK",
         {0.2, 0.5, 0, 1},
         {0.36, 0.75, 0, 1}},
        {"gray is additive", single, "DeviceGray", {0.3}, {0.09}},
        {"four functions, one per process ink",
         four,
         "DeviceCMYK",
         {0.5, 0.5, 0.5, 0.5},
         {0.5, 0.75, 0.875, 0.9375}},
        {"Magenta's screen overrides TR for Magenta only",
         withScreens,
         "DeviceCMYK",
         {0.5, 0.5, 0.5, 0.5},
         {0.75, 0.875, 0.75, 0.75}},
        {"a spot without a screen uses Default's", withScreens, "Spot", {0.75}, {0.5}},
        {"a spot without screens uses the function for all", single, "Spot", {0.4}, {0.64}},
        {"a line from 0 to 1 is the identity",
         identity,
         "DeviceCMYK",
         {0.2, 0.3, 0.4, 0.5},
         {0.2, 0.3, 0.4, 0.5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TransferRecord r(part(k.gs));
        PDFCSpace space;
        // The conversion to std::string compares the text; two const char pointers would compare
        // addresses.
        if (std::string(k.space) == "Spot")
            space.read(ASAtomNull, contenttest::separationSpace(c, "Spot1", {0, 0, 1, 0}));
        else
            space.read(ASAtomNull, name(c, k.space));
        int indices[32];
        const int n = r.mapComponents(space, indices);
        // This has to stop the test on a mismatch, since n is the bound for reading k.in and k.out
        // below.
        ASSERT_EQ(n, static_cast<int>(k.in.size()));
        double out[32];
        ASSERT_TRUE(r.apply(n, indices, TransferRecord::isSubtractive(space), k.in.data(), out));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], k.out[i], 1e-6) << i;
        // Where the case expects unchanged values, the record must also say so itself, not just
        // compute them.
        if (k.in == k.out) {
            EXPECT_TRUE(r.isIdentityFor(n, indices));
        }
    }
    TransferRecordList list(0);
    // a and b are separate objects read from the same dictionary, so sharing one record shows that
    // the list compares functions and not addresses. Parameters without a transfer get no record
    // and leave the count at 1.
    PDFGSExtParams a = part(single), b = part(single), none = part(dict(c));
    EXPECT_EQ(list.findOrAdd(&a), list.findOrAdd(&b));
    EXPECT_EQ(list.findOrAdd(&none), nullptr);
    EXPECT_EQ(list.count(), 1);
}

// Two groups are asked for the screen of each parsed layer, then one of them is applied to the
// page. The content holds one object of each painting class and also text object and marked
// content operators, which must get no screen.
TEST(HalftoneGroup, GivesEachClassItsScreen) {
    ContentPage page("0 0 10 10 re f BT /F1 12 Tf (A) Tj ET /Sh0 sh /Im0 Do /MC0 BMC EMC");
    CosDoc c = page.cos();
    page.addHelvetica("F1");
    page.addGrayImage("Im0", 1, 1, std::string(1, '\0'));
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceGray"));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 10, 0}));
    CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(c, {0}, {1}));
    CosDictPutKeyString(page.category("Shading"), "Sh0", sh);
    PDFHalftone coarse(c, "Euclidean", "Round", nullptr, 45, 60, 0, 0);
    PDFHalftone fine(c, "Euclidean", "Round", nullptr, 15, 150, 0, 0);

    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    // Only the screen for all objects, then the same screen in two slots.
    HalftoneGroup all(&coarse, nullptr, nullptr, nullptr, nullptr, nullptr);
    all.prepare(page.resources(), HalftoneGroup::DefaultScreen::Left);
    // The second and fifth slots hold the fine screen. The loop below expects it for paths and
    // images, while text and shadings, whose slots are null, fall back to the first one.
    HalftoneGroup twice(&coarse, &fine, nullptr, nullptr, &fine, nullptr);
    twice.prepare(page.resources(), HalftoneGroup::DefaultScreen::Entered);
    // Counted after both prepare calls and before the first lookup: the entries are made by
    // prepare, and the same count after the loop shows that getExtGStateFor adds none.
    const int before = pdfDictSize(page.category("ExtGState"));
    for (PDFLayer* l = model.layers()->first; l; l = l->next) {
        SCOPED_TRACE(l->getKind());
        PDFExtGSObject* e = all.getExtGStateFor(l);
        const PDFLayer::Kind kind = l->getKind();
        if (kind != PDFLayer::kPath && kind != PDFLayer::kText && kind != PDFLayer::kShade &&
            kind != PDFLayer::kXIma) {
            // Layers such as the text object and marked content operators paint nothing, so they
            // get no ExtGState.
            EXPECT_EQ(e, nullptr);
            continue;
        }
        // Stops here on null, because the next check reads through e.
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(CosObjEqual(pdfDictGet(e->object(), "HT"), coarse.object()));
        PDFExtGSObject* t = twice.getExtGStateFor(l);
        ASSERT_NE(t, nullptr);
        const bool fineClass = l->getKind() == PDFLayer::kPath || l->getKind() == PDFLayer::kXIma;
        EXPECT_TRUE(CosObjEqual(pdfDictGet(t->object(), "HT"),
                                fineClass ? fine.object() : coarse.object()));
    }
    EXPECT_EQ(before, 3); // coarse (shared by both groups), fine once, the default
    EXPECT_EQ(pdfDictSize(page.category("ExtGState")), 3);

    // The page pass: every painting layer draws with its screen, the file stays sound.
    EXPECT_EQ(model.setHalftones(page.page(), twice, PDFPage::HalftoneLayers::All), 4);
    // The changed layers have to be written back before the page's stream can be checked; until
    // storeContents runs, the change is only in the model.
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 16);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(c, page.page(), buffer, output));
    const std::string stored = streamData(page.contents());
    // The painting layers want fine, coarse, coarse and fine in page order, so the stream has to
    // switch between two ExtGStates.
    EXPECT_NE(stored.find("/hs1 gs"), std::string::npos) << stored;
    EXPECT_NE(stored.find("/hs2 gs"), std::string::npos) << stored;
    fptest::TempDir dir;
    page.save(dir / "screens.pdf");
    EXPECT_EQ(qpdfCheck(dir / "screens.pdf"), "");
}
