/*
 * Checks that the PDFCSpace rewriting methods turn one colour space array into another with the
 * right base, colorant names, tint transform and lookup bytes, and that they return false in the
 * cases they decline. The helpers build Separation, DeviceN and Indexed arrays in a test document;
 * a test wraps such an array in a PDFCSpace, calls a rewriting method and reads the outcome back
 * through object(). Each test makes its own document, so no Cos object is shared between tests.
 * One test also compares Ghostscript renderings of an image with and without the rewrite.
 */
#include "pdf/cos/pdf_cspace.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// Widens the bytes to int so that a table compares directly with a list of numbers and a failure
// prints numbers rather than characters. The tests call it on tables that a rewrite has produced,
// which are streams, while indexed() below stores its table as a string.
std::vector<int> tableOf(CosObj lookup) {
    std::vector<int> v;
    for (unsigned char ch : streamData(lookup))
        v.push_back(ch);
    return v;
}

// Builds a type 2 function from no ink at tint 0 to c1 at tint 1. With N equal to 1 it is linear,
// so {0, 0.3, 1, 0} at tint 0.5 gives {0, 0.15, 0.5, 0}. c1 needs four values to match C0 and the
// DeviceCMYK alternate.
CosObj exponential(CosDoc c, std::initializer_list<double> c1) {
    CosObj f = CosNewDict(c, true, 5);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, {0, 0, 0, 0}));
    CosDictPutKeyString(f, "C1", numbers(c, c1));
    CosDictPutKeyString(f, "N", integer(c, 1));
    return f;
}

// The element order is fixed by the PDF format: family, colorant name, alternate space, tint
// transform. Tests rely on it when they read or overwrite elements 1, 2 and 3 by index.
CosObj separation(CosDoc c, const char* colorant, std::initializer_list<double> cmyk) {
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Separation"));
    CosArrayPut(a, 1, name(c, colorant));
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, exponential(c, cmyk));
    return a;
}

// A DeviceN over DeviceCMYK whose colorants are built by PDFCSpace::makeDeviceN.
CosObj deviceN(CosDoc c, std::vector<const char*> names, std::vector<std::array<double, 4>> cmyk) {
    const int n = static_cast<int>(names.size());
    std::vector<ASAtom> atoms;
    std::vector<double> cc, m, y, k;
    // Turns one CMYK row per colorant into four parallel planes, the layout makeDeviceN takes. The
    // loop runs over names, so cmyk must have at least as many rows.
    for (int i = 0; i < n; ++i) {
        atoms.push_back(A(names[i]));
        cc.push_back(cmyk[i][0]);
        m.push_back(cmyk[i][1]);
        y.push_back(cmyk[i][2]);
        k.push_back(cmyk[i][3]);
    }
    PDFCSpace s;
    s.makeDeviceN(c, ASAtomNull, n, atoms.data(), cc.data(), m.data(), y.data(), k.data());
    return s.object();
}

// hival is the highest valid index, not the entry count, so a full table holds (hival + 1) times
// the number of base components: hival 1 over two colorants needs 4 bytes. The length is not
// checked here, which lets a test pass a table of the wrong size on purpose.
CosObj indexed(CosDoc c, CosObj base, int hival, const std::vector<int>& table) {
    std::string bytes(table.begin(), table.end());
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Indexed"));
    CosArrayPut(a, 1, base);
    CosArrayPut(a, 2, integer(c, hival));
    CosArrayPut(a, 3,
                CosNewString(c, false, bytes.data(), static_cast<ASTArraySize>(bytes.size())));
    return a;
}

} // namespace

TEST(PDFCSpaceRewrite, BlackIndexedBecomesGray) {
    TestDoc d;
    CosDoc c = d.cos();
    // Black ink counts up to dark and DeviceGray counts up to light, so each byte b becomes 255 -
    // b: 0, 128, 255 turn into 255, 127, 0.
    CosObj original = indexed(c, separation(c, "Black", {0, 0, 0, 1}), 2, {0, 128, 255});
    PDFCSpace s(A("I"), original);
    ASSERT_TRUE(s.blackIndexedToGray(c));
    // The rewrite has to leave the array it read alone, since other objects may still refer to it;
    // the new space is therefore a different object.
    EXPECT_FALSE(CosObjEqual(s.object(), original));
    EXPECT_EQ(atomText(CosArrayGet(s.object(), 1)), "DeviceGray");
    EXPECT_EQ(tableOf(CosArrayGet(s.object(), 3)), (std::vector<int>{255, 127, 0}));
    // The space read before stays as it was.
    EXPECT_EQ(nameList(CosArrayGet(CosArrayGet(original, 1), 1)),
              (std::vector<std::string>{"Black"}));

    // Black at position 1 of a DeviceN after a None.
    CosObj dn = deviceN(c, {"None", "Black"}, {{0, 0, 0, 0}, {0, 0, 0, 1}});
    // Entries are pairs (None, Black): (9, 10) and (9, 200). The None byte is dropped and the
    // Black byte inverted, giving 245 and 55, so the table shrinks to one byte per entry.
    PDFCSpace n(A("I"), indexed(c, dn, 1, {9, 10, 9, 200}));
    ASSERT_TRUE(n.blackIndexedToGray(c));
    EXPECT_EQ(tableOf(CosArrayGet(n.object(), 3)), (std::vector<int>{245, 55}));

    // Without a Black colorant in the base there is nothing to turn into gray, whether the base is
    // another ink or already DeviceGray.
    PDFCSpace cyan(A("I"), indexed(c, separation(c, "Cyan", {1, 0, 0, 0}), 0, {3}));
    EXPECT_FALSE(cyan.blackIndexedToGray(c));
    PDFCSpace plain(A("I"), indexed(c, name(c, "DeviceGray"), 0, {3}));
    EXPECT_FALSE(plain.blackIndexedToGray(c));
}

TEST(PDFCSpaceRewrite, ProcessIndexedBecomesCmyk) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj mk = deviceN(c, {"Magenta", "Black"}, {{0, 1, 0, 0}, {0, 0, 0, 1}});
    // Each pair (Magenta, Black) spreads into four bytes in C, M, Y, K order with zero for the
    // missing inks, so (10, 20) becomes 0, 10, 0, 20.
    PDFCSpace s(A("I"), indexed(c, mk, 1, {10, 20, 30, 40}));
    ASSERT_TRUE(s.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Kept));
    EXPECT_EQ(atomText(CosArrayGet(s.object(), 1)), "DeviceCMYK");
    EXPECT_EQ(tableOf(CosArrayGet(s.object(), 3)), (std::vector<int>{0, 10, 0, 20, 0, 30, 0, 40}));

    CosObj black = separation(c, "Black", {0, 0, 0, 1});
    PDFCSpace k(A("I"), indexed(c, black, 1, {7, 9}));
    // A base of Black alone is declined under Kept and rewritten under Converted. Both calls use
    // the same object, so this also shows that the declined call leaves it usable.
    EXPECT_FALSE(k.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Kept));
    ASSERT_TRUE(k.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Converted));
    EXPECT_EQ(tableOf(CosArrayGet(k.object(), 3)), (std::vector<int>{0, 0, 0, 7, 0, 0, 0, 9}));

    // Gold is not one of the four process inks, so no CMYK byte position matches it and the space
    // is declined even though its alternate is DeviceCMYK.
    CosObj gold = separation(c, "Gold", {0, 0.3, 1, 0});
    PDFCSpace g(A("I"), indexed(c, gold, 0, {7}));
    EXPECT_FALSE(g.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Converted));
}

TEST(PDFCSpaceRewrite, RemapsLookupTables) {
    TestDoc d;
    CosDoc c = d.cos();
    // Three entries of two components: (0, 100), (255, 50), (200, 10). Positions 0, 2 and 4 belong
    // to the first colorant, positions 1, 3 and 5 to the second.
    const std::vector<int> table = {0, 100, 255, 50, 200, 10};
    struct Case {
        const char* what;
        // One minimum and maximum pair per component in 16.16 fixed point, on the 0 to 255 scale
        // of the table bytes. An empty vector is passed on as a null pointer, meaning no decode.
        std::vector<ASFixed> decode;
        bool curve;
        bool invert;
        std::vector<int> expect;
    };
    // A decode of 255 to 0 maps b to 255 - b, so 200 becomes 55. A direct curve gives half[b], so
    // 100 becomes 50. An inverted curve gives 255 - half[255 - b]: for 100 that is 255 - half[155]
    // = 255 - 77 = 178.
    const Case cases[] = {
        {"decode 255 0 inverts the first component",
         {255 << 16, 0, 0, 255 << 16},
         false,
         false,
         {255, 100, 0, 50, 55, 10}},
        {"decode 0 255 leaves", {0, 255 << 16, 0, 255 << 16}, false, false, table},
        {"curve on the second component", {}, true, false, {0, 50, 255, 25, 200, 5}},
        {"inverted curve", {}, true, true, {0, 178, 255, 153, 200, 133}},
    };
    // Halves its input: b -> b / 2.
    ASUns8 half[256];
    for (int i = 0; i < 256; ++i)
        half[i] = static_cast<ASUns8>(i / 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CosObj rgbLike = deviceN(c, {"Gold", "Silver"}, {{0, 0.3, 1, 0}, {0, 0, 0, 0.4}});
        CosObj original = indexed(c, rgbLike, 2, table);
        PDFCSpace s(A("I"), original);
        // One curve per component; the null entry leaves the first component as it is, which is
        // why positions 0, 2 and 4 keep their bytes in the curve cases.
        const ASUns8* curves[2] = {nullptr, half};
        ASSERT_TRUE(s.remapLookup(c, k.curve ? curves : nullptr,
                                  k.invert ? PDFCSpace::CurveSense::Inverted
                                           : PDFCSpace::CurveSense::Direct,
                                  k.decode.empty() ? nullptr : k.decode.data()));
        // Holds for the identity decode too: the call succeeds and yields a new object even when
        // the bytes come out the same.
        EXPECT_FALSE(CosObjEqual(s.object(), original));
        CosObj lookup = CosArrayGet(s.object(), 3);
        EXPECT_EQ(CosObjGetType(lookup), CosStream);
        // With no Filter entry the stream holds the table bytes uncompressed.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(lookup, "Filter")), CosNull);
        EXPECT_EQ(tableOf(lookup), k.expect);
    }
    // A device space has no lookup table to remap.
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    EXPECT_FALSE(gray.remapLookup(c, nullptr, PDFCSpace::CurveSense::Direct, nullptr));
}

TEST(PDFCSpaceRewrite, RemovesColorants) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    // A nonzero flag marks a colorant for removal, so these flags keep Cyan and drop the other
    // three.
    const ASInt16 keepCyan[4] = {0, 1, 1, 1};
    ASSERT_TRUE(cmyk.removeColorants(c, keepCyan));
    // One colorant left means a Separation instead of a DeviceN. Its tint transform is built from
    // the process ink, hence full cyan at tint 1.
    ASSERT_EQ(cmyk.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(atomText(CosArrayGet(cmyk.object(), 1)), "Cyan");
    CosObj f = CosArrayGet(cmyk.object(), 3);
    std::vector<double> c1(4);
    pdfGetNumberArray(CosDictGetKeyString(f, "C1"), c1.data());
    EXPECT_EQ(c1, (std::vector<double>{1, 0, 0, 0}));
    PDFCSpace all(PDFCSpace::kDeviceCMYK);
    // Removing the last colorant would leave no space at all, so the call fails and the kind stays
    // DeviceCMYK.
    const ASInt16 every[4] = {1, 1, 1, 1};
    EXPECT_FALSE(all.removeColorants(c, every));
    EXPECT_EQ(all.kind(), PDFCSpace::kDeviceCMYK);

    PDFCSpace dn(A("D"), deviceN(c, {"Gold", "Silver", "Cyan"},
                                 {{0, 0.3, 1, 0}, {0, 0, 0, 0.4}, {1, 0, 0, 0}}));
    const ASInt16 dropSilver[3] = {0, 1, 0};
    ASSERT_TRUE(dn.removeColorants(c, dropSilver));
    // The resource name survives the rewrite, so content that selects the space by name can still
    // find it.
    EXPECT_EQ(dn.name(), A("D"));
    ASSERT_EQ(dn.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(nameList(CosArrayGet(dn.object(), 1)), (std::vector<std::string>{"Gold", "Cyan"}));

    // An Indexed space over the DeviceN: the base loses the colorant and the table compacts.
    CosObj base = deviceN(c, {"Gold", "Silver"}, {{0, 0.3, 1, 0}, {0, 0, 0, 0.4}});
    // The pairs are (1, 2) and (3, 4). Dropping the first component leaves 2 and 4, so base and
    // table change together; otherwise the entries would be read with the wrong stride.
    PDFCSpace idx(A("I"), indexed(c, base, 1, {1, 2, 3, 4}));
    const ASInt16 dropFirst[2] = {1, 0};
    ASSERT_TRUE(idx.removeColorants(c, dropFirst));
    PDFCSpace newBase;
    ASSERT_TRUE(idx.getAlternate(newBase));
    EXPECT_EQ(newBase.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(nameList(CosArrayGet(newBase.object(), 1)), (std::vector<std::string>{"Silver"}));
    EXPECT_EQ(tableOf(CosArrayGet(idx.object(), 3)), (std::vector<int>{2, 4}));

    // The sole colorant of a Separation cannot be removed.
    PDFCSpace sep(A("S"), separation(c, "Gold", {0, 0.3, 1, 0}));
    const ASInt16 one[1] = {1};
    EXPECT_FALSE(sep.removeColorants(c, one));
}

TEST(PDFCSpaceRewrite, RemovesNoneAndRepeatedColorants) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace s(A("D"), deviceN(c, {"Gold", "None", "Gold", "Silver"},
                                {{0, 0.3, 1, 0}, {0, 0, 0, 0}, {0, 0.3, 1, 0}, {0, 0, 0, 0.4}}));
    // None goes away and the second Gold is merged into the first, with the order of the survivors
    // kept. A second call finds nothing more to remove and returns false.
    ASSERT_TRUE(s.removeRedundantColorants(c));
    ASSERT_EQ(s.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(nameList(CosArrayGet(s.object(), 1)), (std::vector<std::string>{"Gold", "Silver"}));
    EXPECT_EQ(atomText(CosArrayGet(s.object(), 2)), "DeviceCMYK");
    EXPECT_FALSE(s.removeRedundantColorants(c));

    // With nothing but None colorants, one of them is kept, so the result is still a valid
    // one-colorant space.
    PDFCSpace nones(A("N"), deviceN(c, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}));
    ASSERT_TRUE(nones.removeRedundantColorants(c));
    ASSERT_EQ(nones.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(nameList(CosArrayGet(nones.object(), 1)), (std::vector<std::string>{"None"}));

    PDFCSpace mixed(A("M"), deviceN(c, {"None", "Black"}, {{0, 0, 0, 0}, {0, 0, 0, 1}}));
    ASSERT_TRUE(mixed.removeNoneColorants(c));
    EXPECT_EQ(mixed.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(nameList(CosArrayGet(mixed.object(), 1)), (std::vector<std::string>{"Black"}));
    PDFCSpace clean(A("C"), deviceN(c, {"Gold", "Black"}, {{0, 0.3, 1, 0}, {0, 0, 0, 1}}));
    EXPECT_FALSE(clean.removeNoneColorants(c));
}

TEST(PDFCSpaceRewrite, ReplacesOneColorant) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace r(A("R"), separation(c, "Gold", {0, 0.5, 0.5, 0}));
    PDFCSpace sep(A("S"), separation(c, "Gold", {0, 0.3, 1, 0}));
    // The source contributes its alternate and tint transform. pdfObjEqual compares the functions
    // by content, so the test does not depend on whether the object is copied or shared.
    ASSERT_TRUE(sep.replaceColorant(c, 0, r));
    EXPECT_TRUE(pdfObjEqual(CosArrayGet(sep.object(), 3), CosArrayGet(r.object(), 3)));
    // The same definition again changes nothing.
    EXPECT_FALSE(sep.replaceColorant(c, 0, r));

    // A different alternate with an equal tint transform: only the alternate changes.
    CosObj rgbAlt = separation(c, "Gold", {0, 0.5, 0.5, 0});
    CosArrayPut(rgbAlt, 2, name(c, "DeviceRGB"));
    PDFCSpace r2(A("R2"), rgbAlt);
    // False here does not mean untouched: the alternate has become DeviceRGB although the tint
    // transform was equal. A caller must not skip saving the space on the strength of this return
    // value.
    EXPECT_FALSE(sep.replaceColorant(c, 0, r2));
    EXPECT_EQ(atomText(CosArrayGet(sep.object(), 2)), "DeviceRGB");

    CosObj arr = deviceN(c, {"Cyan", "Gold"}, {{1, 0, 0, 0}, {0, 0.3, 1, 0}});
    CosObj colorants = CosNewDict(c, false, 1);
    CosObj goldSep = separation(c, "Gold", {0, 0.3, 1, 0});
    CosDictPutKeyString(colorants, "Gold", goldSep);
    CosObj attrs = CosNewDict(c, false, 1);
    CosDictPutKeyString(attrs, "Colorants", colorants);
    // Element 4 is the optional attributes dictionary of a DeviceN; its Colorants entry maps a
    // colorant name to a Separation for that ink.
    CosArrayPut(arr, 4, attrs);
    PDFCSpace dn(A("D"), arr);
    ASSERT_TRUE(dn.replaceColorant(c, 1, r));
    std::vector<double> gold(4);
    // The Colorants entry now carries the new definition.
    pdfGetNumberArray(CosDictGetKeyString(CosArrayGet(goldSep, 3), "C1"), gold.data());
    EXPECT_EQ(gold, (std::vector<double>{0, 0.5, 0.5, 0}));
    // Index 2 is past the two colorants, and below a source with two colorants is declined because
    // it does not define a single ink.
    EXPECT_FALSE(dn.replaceColorant(c, 2, r));
    PDFCSpace two(A("T"), deviceN(c, {"A", "B"}, {{1, 0, 0, 0}, {0, 1, 0, 0}}));
    EXPECT_FALSE(sep.replaceColorant(c, 0, two));
}

TEST(PDFCSpaceRewrite, UnwrapsIccLabAlternate) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace lab;
    lab.makeCIEBased(c, PDFCSpace::kLab, nullptr, nullptr);
    CosObj iccDict = CosNewDict(c, false, 2);
    CosDictPutKeyString(iccDict, "N", integer(c, 3));
    CosDictPutKeyString(iccDict, "Alternate", lab.object());
    CosObj icc = CosNewArray(c, false, 2);
    CosArrayPut(icc, 0, name(c, "ICCBased"));
    CosArrayPut(icc, 1, stream(c, std::string(128, '\0'), iccDict));
    CosObj sepArr = separation(c, "Gold", {0, 0.3, 1, 0});
    // The alternate is now an ICCBased space whose own Alternate is Lab. The rewrite puts that Lab
    // space directly into element 2, after which a second call has nothing to unwrap.
    CosArrayPut(sepArr, 2, icc);
    PDFCSpace s(A("S"), sepArr);
    ASSERT_TRUE(s.replaceICCLabAlternate(c));
    EXPECT_TRUE(pdfObjEqual(CosArrayGet(s.object(), 2), lab.object()));
    EXPECT_FALSE(s.replaceICCLabAlternate(c));
}

// A rewritten Indexed image renders the same before and after in Ghostscript.
TEST(PDFCSpaceRewrite, RewrittenIndexedImageRendersTheSame) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    fptest::TempDir tmp;
    // Builds the same one-page file from a fresh document each time, so the rewrite is the sole
    // intended difference between the two PDFs.
    auto build = [&](bool rewrite, const std::filesystem::path& file) {
        TestDoc d;
        CosDoc c = d.cos();
        CosObj page = d.page(0);
        CosObj base = deviceN(c, {"Magenta", "Black"}, {{0, 1, 0, 0}, {0, 0, 0, 1}});
        // Four entries of (Magenta, Black): no ink, full magenta, full black, and a mix of 128 and
        // 64.
        PDFCSpace s(A("I"), indexed(c, base, 3, {0, 0, 255, 0, 0, 255, 128, 64}));
        if (rewrite) {
            EXPECT_TRUE(s.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Kept));
        }
        CosObj attrs = CosNewDict(c, false, 6);
        CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
        CosDictPutKeyString(attrs, "Width", integer(c, 4));
        CosDictPutKeyString(attrs, "Height", integer(c, 1));
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
        CosDictPutKeyString(attrs, "ColorSpace", s.object());
        // The explicit length is needed because the first sample is a zero byte, which would end a
        // C string. The four samples use each table entry once.
        CosObj image = stream(c, std::string("\x00\x01\x02\x03", 4), attrs);
        CosObj xo = CosNewDict(c, false, 1);
        CosDictPutKeyString(xo, "Im", image);
        CosObj res = CosNewDict(c, false, 1);
        CosDictPutKeyString(res, "XObject", xo);
        CosDictPutKeyString(page, "Resources", res);
        CosDictPutKeyString(page, "MediaBox", numbers(c, {0, 0, 40, 10}));
        CosDictPutKeyString(page, "Contents",
                            stream(c, "q 40 0 0 10 0 0 cm /Im Do Q", CosNewDict(c, false, 1)));
        d.save(file);
    };
    const auto before = tmp / "before.pdf", after = tmp / "after.pdf";
    build(false, before);
    build(true, after);
    EXPECT_EQ(qpdfCheck(after), "");
    auto render = [&](const std::filesystem::path& f) {
        const auto out = f.string() + ".raw";
        // At 72 dpi one point is one pixel, so the 40 by 10 page gives 40 by 10 pixels, with four
        // 8-bit components each.
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bitcmyk",
                            "-dGrayValues=256", "-r72", "-sOutputFile=" + out, f.string()});
        return fptest::readFile(out);
    };
    const std::string a = render(before), b = render(after);
    ASSERT_EQ(a.size(), 40u * 10 * 4);
    ASSERT_EQ(a.size(), b.size());
    // Each sample covers 10 pixels, so x = 5, 15, 25, 35 in row 5 lies well inside a sample, away
    // from its edges. A difference of up to 2 levels absorbs rounding in the two colour paths.
    for (int x = 5; x < 40; x += 10)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(static_cast<unsigned char>(a[(5 * 40 + x) * 4 + j]),
                        static_cast<unsigned char>(b[(5 * 40 + x) * 4 + j]), 2)
                << x << " " << j;
}

TEST(PDFCSpaceRewrite, MalformedIndexedSpacesStayUnchanged) {
    TestDoc d;
    CosDoc c = d.cos();
    // No lookup element.
    CosObj shortArr = CosNewArray(c, false, 3);
    CosArrayPut(shortArr, 0, name(c, "Indexed"));
    CosArrayPut(shortArr, 1, separation(c, "Black", {0, 0, 0, 1}));
    CosArrayPut(shortArr, 2, integer(c, 1));
    const ASFixed decode[2] = {255 << 16, 0};
    const ASInt16 flags[1] = {1};
    // Each rewrite must detect the missing fourth element and return false without replacing or
    // extending the array.
    PDFCSpace s(A("I"), shortArr);
    EXPECT_FALSE(s.blackIndexedToGray(c));
    EXPECT_FALSE(s.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Converted));
    EXPECT_FALSE(s.remapLookup(c, nullptr, PDFCSpace::CurveSense::Direct, decode));
    EXPECT_FALSE(s.removeColorants(c, flags));
    EXPECT_TRUE(CosObjEqual(s.object(), shortArr));
    EXPECT_EQ(CosArrayLength(shortArr), 3);

    // A table far longer than 256 entries is bounded.
    std::vector<int> big(3000, 7);
    // An 8-bit index reaches at most 256 entries, so output is sized from hival and not from the
    // 3000 bytes given: 256 bytes for gray, and 256 times 4 = 1024 for CMYK.
    PDFCSpace k(A("I"), indexed(c, separation(c, "Black", {0, 0, 0, 1}), 255, big));
    ASSERT_TRUE(k.blackIndexedToGray(c));
    EXPECT_EQ(streamData(CosArrayGet(k.object(), 3)).size(), 256u);
    PDFCSpace m(A("I"), indexed(c, separation(c, "Magenta", {0, 1, 0, 0}), 255, big));
    ASSERT_TRUE(m.processIndexedToCMYK(c, PDFCSpace::BlackOnly::Kept));
    EXPECT_EQ(streamData(CosArrayGet(m.object(), 3)).size(), 1024u);

    // A DeviceN whose names are not names reads no colorants to rebuild from.
    CosObj odd = deviceN(c, {"Gold", "Silver"}, {{0, 0.3, 1, 0}, {0, 0, 0, 0.4}});
    // Puts an integer where the first colorant name belongs. makeSeparation then fails and leaves
    // its target unset rather than half built.
    CosArrayPut(CosArrayGet(odd, 1), 0, integer(c, 5));
    PDFCSpace dn(A("D"), odd);
    PDFCSpace sep;
    EXPECT_FALSE(sep.makeSeparation(c, A("X"), dn, 0, CosStorage::Indirect));
    EXPECT_EQ(sep.kind(), PDFCSpace::kUnset);
}
