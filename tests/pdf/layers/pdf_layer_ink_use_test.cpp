// The filter that keeps one ink: which layers put that ink on its plate. Colours count by the
// tint of that ink in their components (process and spot alike), shadings by the tints they
// reach, images by their samples; Ghostscript's plates judge the result.
#include "pdf/layers/pdf_layer.h"

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using contenttest::inkDifference;
using contenttest::largestInk;

namespace {

// Resources every case may use: Gold (Separation), Cyan and Gold (DeviceN), ICC CMYK (the press
// profile the build makes), All (registration), Helvetica, axial CMYK shadings (cyan and
// magenta, also as a pattern; cyan to black; one function per component), a cyan mesh, spot
// shadings (also as a pattern), a CMYK image painting only black, Gold images.
void addResources(ContentPage& page) {
    // The entries build on each other: the Gold space and the DeviceN array must exist before the
    // shadings and images that refer to them. Objects made with true as the second argument of
    // CosNewDict or CosNewArray are indirect, so several places can point at one object; those
    // made with false are direct.
    CosDoc doc = page.cos();
    CosObj spaces = page.category("ColorSpace");
    // At full tint the alternate has 0.3 magenta and 0.9 yellow. This is what the case keeping
    // Magenta relies on: a Gold fill must be removed there, because only the tint of the named ink
    // counts and not the CMYK values it is simulated with.
    CosDictPutKeyString(spaces, "Gold",
                        contenttest::separationSpace(doc, "Gold", {0, 0.3, 0.9, 0}));
    CosDictPutKeyString(spaces, "All", contenttest::separationSpace(doc, "All", {1, 1, 1, 1}));
    // A calculator function (type 4) needs both Domain and Range. Two pairs in Domain mean two
    // inputs, one for each ink, and four pairs in Range mean four outputs, one for each component
    // of the DeviceCMYK alternate.
    CosObj fnAttrs = CosNewDict(doc, false, 3);
    CosDictPutKeyString(fnAttrs, "FunctionType", costest::integer(doc, 4));
    CosDictPutKeyString(fnAttrs, "Domain", costest::numbers(doc, {0, 1, 0, 1}));
    CosDictPutKeyString(fnAttrs, "Range", costest::numbers(doc, {0, 1, 0, 1, 0, 1, 0, 1}));
    // The order here fixes the order of the operands in the content: in "0.7 0 sc" the 0.7 is Cyan
    // and the 0 is Gold.
    CosObj names = CosNewArray(doc, false, 2);
    CosArrayInsert(names, 0, costest::name(doc, "Cyan"));
    CosArrayInsert(names, 1, costest::name(doc, "Gold"));
    CosObj deviceN = CosNewArray(doc, true, 4); // shared by a shading below
    CosArrayInsert(deviceN, 0, costest::name(doc, "DeviceN"));
    CosArrayInsert(deviceN, 1, names);
    CosArrayInsert(deviceN, 2, costest::name(doc, "DeviceCMYK"));
    // The Gold tint is on top of the stack, so pop drops it and the Cyan tint stays as the first
    // output: 0.7 0 becomes 0.7 0 0 0. Gold alone (0 1) becomes 0 0 0 0, white in the alternate,
    // so a decision made from the alternate colour would wrongly remove it when Gold is kept.
    CosArrayInsert(deviceN, 3, costest::stream(doc, "{ pop 0 0 0 }", fnAttrs));
    CosDictPutKeyString(spaces, "CG", deviceN);
    CosObj iccAttrs = CosNewDict(doc, false, 1);
    // N must equal the number of components of the embedded profile, and it is also the number of
    // operands sc takes in this space.
    CosDictPutKeyString(iccAttrs, "N", costest::integer(doc, 4));
    const std::string profile =
        fptest::readFile(fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc");
    CosObj icc = CosNewArray(doc, false, 2);
    CosArrayInsert(icc, 0, costest::name(doc, "ICCBased"));
    CosArrayInsert(icc, 1, costest::stream(doc, profile, iccAttrs));
    CosDictPutKeyString(spaces, "ICC", icc);
    page.addHelvetica("F1");
    CosObj image = CosNewDict(doc, false, 6);
    CosDictPutKeyString(image, "Type", costest::name(doc, "XObject"));
    CosDictPutKeyString(image, "Subtype", costest::name(doc, "Image"));
    CosDictPutKeyString(image, "Width", costest::integer(doc, 2));
    CosDictPutKeyString(image, "Height", costest::integer(doc, 1));
    CosDictPutKeyString(image, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    CosDictPutKeyString(image, "BitsPerComponent", costest::integer(doc, 8));
    // The axis runs from x = 10 to x = 90, the same span as the 80 wide clip or rectangle the
    // cases paint through, so both end colours and everything between them show on the plates.
    // Each result is indirect, which lets a pattern share it.
    auto axial = [&](std::initializer_list<double> c0, std::initializer_list<double> c1) {
        CosObj sh = CosNewDict(doc, true, 4);
        CosDictPutKeyString(sh, "ShadingType", costest::integer(doc, 2));
        CosDictPutKeyString(sh, "ColorSpace", costest::name(doc, "DeviceCMYK"));
        CosDictPutKeyString(sh, "Coords", costest::numbers(doc, {10, 0, 90, 0}));
        CosDictPutKeyString(sh, "Function", contenttest::exponentialFunction(doc, c0, c1));
        return sh;
    };
    // Both inks start at zero and reach 0.8 and 0.4 only at the far end, so looking at the start
    // colour alone would miss them. Yellow and black are zero at both ends.
    CosObj cyanMagenta = axial({0, 0, 0, 0}, {0.8, 0.4, 0, 0});
    CosDictPutKeyString(page.category("Shading"), "CM", cyanMagenta);
    // Black is zero at the start and full at the end while cyan does the reverse: at the middle of
    // a linear blend each has a tint of 0.5.
    CosDictPutKeyString(page.category("Shading"), "CK", axial({1, 0, 0, 0}, {0, 0, 0, 1}));
    CosObj pattern = CosNewDict(doc, true, 2);
    CosDictPutKeyString(pattern, "PatternType", costest::integer(doc, 2));
    CosDictPutKeyString(pattern, "Shading", cyanMagenta);
    CosDictPutKeyString(page.category("Pattern"), "P", pattern);
    // The length 8 has to be given, since a string built from the bare literal would end at its
    // first zero byte. Two pixels of four bytes each hold black at 255 and at 128, with the other
    // three components zero.
    CosDictPutKeyString(page.category("XObject"), "Im",
                        costest::stream(doc, std::string("\0\0\0\xff\0\0\0\x80", 8), image));
    // A free-form triangle mesh in cyan alone.
    CosObj meshAttrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(meshAttrs, "ShadingType", costest::integer(doc, 4));
    CosDictPutKeyString(meshAttrs, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    CosDictPutKeyString(meshAttrs, "BitsPerCoordinate", costest::integer(doc, 8));
    CosDictPutKeyString(meshAttrs, "BitsPerComponent", costest::integer(doc, 8));
    CosDictPutKeyString(meshAttrs, "BitsPerFlag", costest::integer(doc, 8));
    // The first two pairs map the coordinate bytes 0 to 255 onto 0 to 100, the other four map the
    // colour bytes onto tints from 0 to 1. A coordinate byte of 0x5a (90) thus lands at about
    // 35.3, not at 90.
    CosDictPutKeyString(meshAttrs, "Decode",
                        costest::numbers(doc, {0, 100, 0, 100, 0, 1, 0, 1, 0, 1, 0, 1}));
    // Seven bytes for each vertex: flag, x, y, then C, M, Y, K. Flag 0 starts a new triangle, and
    // three vertices make the 21 bytes. Cyan is 255, 128 and 0 at the corners. The triangle spans
    // about 3.9 to 35.3 in x and in y, so it reaches into the clip at 10 10 that the cases set.
    const std::string mesh("\0\x0a\x0a\xff\0\0\0"
                           "\0\x5a\x0a\x80\0\0\0"
                           "\0\x32\x5a\0\0\0\0",
                           21);
    CosDictPutKeyString(page.category("Shading"), "Mesh", costest::stream(doc, mesh, meshAttrs));
    // An axial shading with one function per component: cyan rising, black up to half.
    CosObj fns = CosNewArray(doc, false, 4);
    const double highs[4] = {1, 0, 0, 0.5};
    // The position in the array selects the component, in the order C, M, Y, K. Each function has
    // a single output that rises from 0 to its entry in highs, so magenta and yellow stay at zero
    // over the whole axis.
    for (int i = 0; i < 4; ++i)
        CosArrayInsert(fns, i, contenttest::exponentialFunction(doc, {0}, {highs[i]}));
    CosObj split = CosNewDict(doc, true, 4);
    CosDictPutKeyString(split, "ShadingType", costest::integer(doc, 2));
    CosDictPutKeyString(split, "ColorSpace", costest::name(doc, "DeviceCMYK"));
    CosDictPutKeyString(split, "Coords", costest::numbers(doc, {10, 0, 90, 0}));
    CosDictPutKeyString(split, "Function", fns);
    CosDictPutKeyString(page.category("Shading"), "Split", split);
    // Spot shadings: Gold rising; Cyan and Gold with Cyan zero throughout (also as a pattern).
    CosObj gold = CosNewDict(doc, true, 4);
    CosDictPutKeyString(gold, "ShadingType", costest::integer(doc, 2));
    // The shading uses the space stored under Gold above, so its single component is the tint of
    // that ink and its function has one output.
    CosDictPutKeyString(gold, "ColorSpace", CosDictGetKeyString(spaces, "Gold"));
    CosDictPutKeyString(gold, "Coords", costest::numbers(doc, {10, 0, 90, 0}));
    CosDictPutKeyString(gold, "Function", contenttest::exponentialFunction(doc, {0}, {1}));
    CosDictPutKeyString(page.category("Shading"), "GoldSh", gold);
    CosObj goldOnly = CosNewDict(doc, true, 4);
    CosDictPutKeyString(goldOnly, "ShadingType", costest::integer(doc, 2));
    CosDictPutKeyString(goldOnly, "ColorSpace", deviceN);
    CosDictPutKeyString(goldOnly, "Coords", costest::numbers(doc, {10, 0, 90, 0}));
    // The outputs follow the DeviceN names: Cyan goes from 0 to 0, Gold from 0.2 to 1. The space
    // names Cyan, yet no point of the shading has any, so naming an ink is not enough to keep the
    // object.
    CosDictPutKeyString(goldOnly, "Function",
                        contenttest::exponentialFunction(doc, {0, 0.2}, {0, 1}));
    CosDictPutKeyString(page.category("Shading"), "CGsh", goldOnly);
    CosObj goldPattern = CosNewDict(doc, true, 2);
    CosDictPutKeyString(goldPattern, "PatternType", costest::integer(doc, 2));
    CosDictPutKeyString(goldPattern, "Shading", goldOnly);
    CosDictPutKeyString(page.category("Pattern"), "PG", goldPattern);
    // Gold images: blank, and with ink in one sample.
    auto goldImage = [&](const std::string& samples) {
        // A fresh dictionary for each call, as each image stream has its own. Width 2, height 1
        // and one component of 8 bits mean that samples must hold exactly two bytes.
        CosObj attrs = CosNewDict(doc, false, 6);
        CosDictPutKeyString(attrs, "Type", costest::name(doc, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Image"));
        CosDictPutKeyString(attrs, "Width", costest::integer(doc, 2));
        CosDictPutKeyString(attrs, "Height", costest::integer(doc, 1));
        CosDictPutKeyString(attrs, "ColorSpace", CosDictGetKeyString(spaces, "Gold"));
        CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(doc, 8));
        return costest::stream(doc, samples, attrs);
    };
    CosDictPutKeyString(page.category("XObject"), "GoldBlank",
                        goldImage(std::string("\0\0", 2)));
    // In a Separation space a sample of 0 is no ink. The second one, 0xc0, is a tint of 192/255,
    // about 0.75, and this one pixel is enough to keep the image.
    CosDictPutKeyString(page.category("XObject"), "GoldInk", goldImage(std::string("\0\xc0", 2)));
}

} // namespace

// Each case paints one object; keeping the ink keeps it or removes it (a zero tint of the ink,
// in any space of named inks, puts none on its plate). The kept ink's plate is
// the same before and after; a removed object leaves every plate blank.
TEST(PDFLayerInkUse, KeepingOneInkKeepsOnlyWhatPutsItOnItsPlate) {
    struct Case {
        const char* name;
        // For the inline image this is the pointer of cyanImage itself, and the loop recognises it
        // by that address. The string must therefore outlive the table and stay unchanged.
        const char* content;
        const char* ink;
        int option; // 1: the registration colour All counts
        bool kept;
    };
    // The samples hold zero bytes: the length comes from the literal, not from strlen.
    static const char kCyanImage[] = "q 40 0 0 40 10 10 cm BI /W 2 /H 1 /CS /CMYK "
                                     "/BPC 8 ID \xff\0\0\0\xff\0\0\0 EI Q";
    // sizeof works because kCyanImage is an array and not a pointer; the 1 taken off is the
    // terminating zero, which must not end up in the content.
    const std::string cyanImage(kCyanImage, sizeof kCyanImage - 1);
    // Much of the content comes twice, once with an ink it uses and once with one it does not. A
    // stroke colour counts only if the operator strokes: B does, f does not. Gray counts as its
    // complement in Black, so 0.3 g is a tint of 0.7 and 1 g is none. RGB names no inks and is
    // kept.
    const Case cases[] = {
        {"cyan fill, keeping Black", "1 0 0 0 k 10 10 50 50 re f", "Black", 0, false},
        {"cyan fill, keeping Cyan", "1 0 0 0 k 10 10 50 50 re f", "Cyan", 0, true},
        {"black tint, keeping Black", "0 0 0 0.4 k 10 10 50 50 re f", "Black", 0, true},
        {"black tint, keeping Cyan", "0 0 0 0.4 k 10 10 50 50 re f", "Cyan", 0, false},
        {"CMYK white, keeping Black", "0 0 0 0 k 10 10 50 50 re f", "Black", 0, false},
        {"yellow stroke, keeping Yellow", "0 0 1 0 K 4 w 10 10 50 50 re S", "Yellow", 0, true},
        {"yellow stroke, keeping Magenta", "0 0 1 0 K 4 w 10 10 50 50 re S", "Magenta", 0, false},
        {"cyan fill, black stroke, keeping Black", "1 0 0 0 k 0 0 0 1 K 4 w 10 10 50 50 re B",
         "Black", 0, true},
        {"cyan fill, black stroke, keeping Magenta", "1 0 0 0 k 0 0 0 1 K 4 w 10 10 50 50 re B",
         "Magenta", 0, false},
        {"black stroke never painted, keeping Black", "1 0 0 0 k 0 0 0 1 K 10 10 50 50 re f",
         "Black", 0, false},
        {"gray, keeping Black", "0.3 g 10 10 50 50 re f", "Black", 0, true},
        {"gray white, keeping Black", "1 g 10 10 50 50 re f", "Black", 0, false},
        {"gray, keeping Cyan", "0.3 g 10 10 50 50 re f", "Cyan", 0, false},
        {"ICC magenta, keeping Magenta", "/ICC cs 0 1 0 0 sc 10 10 50 50 re f", "Magenta", 0, true},
        {"ICC magenta, keeping Black", "/ICC cs 0 1 0 0 sc 10 10 50 50 re f", "Black", 0, false},
        {"magenta text, keeping Magenta", "BT /F1 40 Tf 0 1 0 0 k 10 10 Td (Ink) Tj ET", "Magenta",
         0, true},
        {"magenta text, keeping Cyan", "BT /F1 40 Tf 0 1 0 0 k 10 10 Td (Ink) Tj ET", "Cyan", 0,
         false},
        {"spot, keeping the spot", "/Gold cs 0.5 sc 10 10 50 50 re f", "Gold", 0, true},
        {"spot, keeping Magenta of its alternate", "/Gold cs 0.5 sc 10 10 50 50 re f", "Magenta", 0,
         false},
        {"spot at zero tint, keeping the spot", "/Gold cs 0 sc 10 10 50 50 re f", "Gold", 0,
         false},
        {"DeviceN with Cyan at zero tint, keeping Cyan", "/CG cs 0 1 sc 10 10 50 50 re f", "Cyan",
         0, false},
        {"DeviceN with Cyan at zero tint, keeping Gold", "/CG cs 0 1 sc 10 10 50 50 re f", "Gold",
         0, true},
        {"DeviceN with Gold at zero tint, keeping Cyan", "/CG cs 0.7 0 sc 10 10 50 50 re f",
         "Cyan", 0, true},
        {"DeviceN with Gold at zero tint, keeping Gold", "/CG cs 0.7 0 sc 10 10 50 50 re f",
         "Gold", 0, false},
        {"spot stroke at zero tint, keeping the spot",
         "/Gold CS 0 SC 4 w 10 10 50 50 re S", "Gold", 0, false},
        {"DeviceN, keeping Black", "/CG cs 1 1 sc 10 10 50 50 re f", "Black", 0, false},
        {"registration, keeping Black with All counted", "/All cs 1 sc 10 10 50 50 re f", "Black",
         1, true},
        {"registration, keeping Black", "/All cs 1 sc 10 10 50 50 re f", "Black", 0, false},
        {"registration at zero tint, keeping Black with All counted",
         "/All cs 0 sc 10 10 50 50 re f", "Black", 1, false},
        {"RGB, keeping Black (no components of inks)", "1 0 0 rg 10 10 50 50 re f", "Black", 0,
         true},
        {"black image, keeping Black", "q 40 0 0 40 10 10 cm /Im Do Q", "Black", 0, true},
        {"black image, keeping Cyan", "q 40 0 0 40 10 10 cm /Im Do Q", "Cyan", 0, false},
        {"cyan-magenta shading, keeping Black", "q 10 10 80 80 re W n /CM sh Q", "Black", 0, false},
        {"cyan-magenta shading, keeping Magenta", "q 10 10 80 80 re W n /CM sh Q", "Magenta", 0,
         true},
        {"cyan to black shading, keeping Black", "q 10 10 80 80 re W n /CK sh Q", "Black", 0, true},
        {"shading pattern fill, keeping Yellow", "/Pattern cs /P scn 10 10 80 80 re f", "Yellow", 0,
         false},
        {"shading pattern fill, keeping Cyan", "/Pattern cs /P scn 10 10 80 80 re f", "Cyan", 0,
         true},
        {"cyan mesh, keeping Cyan", "q 10 10 80 80 re W n /Mesh sh Q", "Cyan", 0, true},
        {"cyan mesh, keeping Magenta", "q 10 10 80 80 re W n /Mesh sh Q", "Magenta", 0, false},
        {"function per component, keeping Black", "q 10 10 80 80 re W n /Split sh Q", "Black", 0,
         true},
        {"function per component, keeping Yellow", "q 10 10 80 80 re W n /Split sh Q", "Yellow",
         0, false},
        {"spot shading, keeping the spot", "q 10 10 80 80 re W n /GoldSh sh Q", "Gold", 0, true},
        {"DeviceN shading without Cyan, keeping Cyan", "q 10 10 80 80 re W n /CGsh sh Q", "Cyan",
         0, false},
        {"DeviceN shading without Cyan, keeping Gold", "q 10 10 80 80 re W n /CGsh sh Q", "Gold",
         0, true},
        {"DeviceN shading pattern without Cyan, keeping Cyan",
         "/Pattern cs /PG scn 10 10 80 80 re f", "Cyan", 0, false},
        {"DeviceN shading pattern without Cyan, keeping Gold",
         "/Pattern cs /PG scn 10 10 80 80 re f", "Gold", 0, true},
        {"blank spot image, keeping the spot", "q 40 0 0 40 10 10 cm /GoldBlank Do Q", "Gold", 0,
         false},
        {"spot image, keeping the spot", "q 40 0 0 40 10 10 cm /GoldInk Do Q", "Gold", 0, true},
        {"cyan inline image, keeping Cyan", cyanImage.c_str(), "Cyan", 0, true},
        {"cyan inline image, keeping Yellow", cyanImage.c_str(), "Yellow", 0, false},
    };
    fptest::TempDir dir;
    // Plates of each content before the pass (cases share contents).
    std::map<std::string, contenttest::InkPlates> platesBefore;
    // Numbers the files of each case, so that the PDFs and plates of one case do not overwrite
    // those of another in the shared directory.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(index++);
        // The addresses are compared, not the text. Converting c.content of the inline image would
        // stop at the first zero sample, right after the first 0xff, and lose the rest of the
        // image with its EI and Q.
        const std::string content = c.content == cyanImage.c_str() ? cyanImage : c.content;
        ContentPage page(content);
        addResources(page);
        const auto before = dir / ("before" + tag + ".pdf");
        // This has to happen before the pass, which edits the same page in place; the page is
        // saved again afterwards for the comparison.
        page.save(before);
        const ASAtom ink = ASAtomFromString(c.ink);
        // Starts at a value that neither outcome expects, so a count that was not set cannot pass
        // for "nothing removed".
        int removed = -1;
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& m) {
            // The ink list is passed as a pointer and a count, so ink must live until the call
            // returns. Clips are kept, and the expected count stays at 1 for a removed shading
            // although its content also sets a clip path.
            removed = m.keepOnlyColorants({.deep = true,
                                           .count = 1,
                                           .inks = &ink,
                                           .countAll = c.option != 0,
                                           .keepClips = true});
            return true;
        }));
        // Content that fills and strokes with B is still one object: it is kept or removed as a
        // whole, so the cyan fill stays along with the black stroke when Black is kept.
        EXPECT_EQ(removed, c.kept ? 0 : 1);
        const auto after = dir / ("after" + tag + ".pdf");
        page.save(after);
        EXPECT_EQ(costest::qpdfCheck(after), "");
        // The plates before the pass depend only on the content, as the resources are the same for
        // each case, so content painted again under another ink reuses them. The plates afterwards
        // depend on the ink too and are made anew each time.
        if (!platesBefore.count(content))
            platesBefore[content] = contenttest::inkPlates(before, 1, dir / ("a" + tag));
        const contenttest::InkPlates& a = platesBefore[content];
        const auto b = contenttest::inkPlates(after, 1, dir / ("b" + tag));
        // Without plates the checks for a removed object would have nothing to compare and would
        // pass without proving anything.
        ASSERT_FALSE(a.empty());
        if (c.kept) {
            // at() throws for a missing plate, so both are checked first. Only the kept ink is
            // compared: a kept object may well have other inks, such as the cyan of the shading
            // kept for Magenta.
            ASSERT_TRUE(a.count(c.ink) && b.count(c.ink));
            EXPECT_LE(inkDifference(b.at(c.ink), a.at(c.ink)), 1);
        } else {
            // What was removed put no ink on the kept ink's plate (registration paint left out
            // by choice does).
            if (a.count(c.ink) && !std::strstr(c.content, "/All cs")) {
                EXPECT_EQ(largestInk(a.at(c.ink)), 0);
            }
            // This covers the other inks as well: the one object of the page is gone, so a plate
            // with ink left on it means that part of the object was still painted.
            for (const auto& [plate, pixels] : b)
                EXPECT_EQ(largestInk(pixels), 0) << plate;
        }
    }
}
