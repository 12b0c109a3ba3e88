/*
 * Checks the PDFCSpace constructors and make methods that write new colour spaces: process
 * subsets, DeviceN and Separation spaces, merges, and ICC, Pattern, Indexed and NChannel parts.
 * Most tests build a space in a fresh document, then read its array back and compare names,
 * function entries and tint samples or code. Two tests compare the trailer of saved copies to see
 * whether a working space has added objects to the document. The last one paints built spaces on a
 * page, saves it, and compares the pixels of two renderers with the expected CMYK bytes.
 */
#include "pdf/cos/pdf_cspace.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_func0.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

std::vector<double> numbersOf(CosObj arr) {
    // The vector gets its full length first, because pdfGetNumberArray writes into the caller's
    // buffer.
    std::vector<double> v(CosArrayLength(arr));
    pdfGetNumberArray(arr, v.data());
    return v;
}

// [/Separation /name /DeviceCMYK {C0 0, C1 cmyk}]
CosObj spot(CosDoc c, const char* colorant, std::initializer_list<double> cmyk) {
    // An exponential function with N = 1 and C0 = 0 is linear: tint t gives t times cmyk. With {0,
    // 0.3, 1, 0}, a tint of 0.5 gives 0, 0.15, 0.5, 0. The function is an indirect object, the
    // array around it a direct one.
    CosObj f = CosNewDict(c, true, 5);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, {0, 0, 0, 0}));
    CosDictPutKeyString(f, "C1", numbers(c, cmyk));
    CosDictPutKeyString(f, "N", integer(c, 1));
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Separation"));
    CosArrayPut(a, 1, name(c, colorant));
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, f);
    return a;
}

// A two-colorant DeviceN over DeviceCMYK with a sampled 2 x 2 tint: Cyan at (1, 0) and
// Gold = 0.5 magenta + 1 yellow at (0, 1).
CosObj cyanGold(CosDoc c) {
    CosObj attrs = CosNewDict(c, false, 6);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 0));
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1, 0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    CosDictPutKeyString(attrs, "Size", numbers(c, {2, 2}));
    CosDictPutKeyString(attrs, "BitsPerSample", integer(c, 8));
    // One CMYK quadruple per grid point, the first input varying fastest: (0, 0), (1, 0), (0, 1),
    // (1, 1). Gold's magenta is the byte 128, so it decodes to 128 / 255 = 0.502 and not exactly
    // 0.5.
    const unsigned char s[16] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 128, 255, 0, 255, 128, 255, 0};
    CosObj f = stream(c, std::string(reinterpret_cast<const char*>(s), 16), attrs);
    CosObj names = CosNewArray(c, false, 2);
    CosArrayPut(names, 0, name(c, "Cyan"));
    CosArrayPut(names, 1, name(c, "Gold"));
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "DeviceN"));
    CosArrayPut(a, 1, names);
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, f);
    return a;
}

// Last w x h x 4 bytes of a rendering: the CMYK pixels.
std::vector<int> cmykPixels(const std::string& data, int w, int h) {
    // Counting back from the end skips a header of any length, as long as nothing follows the
    // pixels. Data that is too short gives an empty vector, which the caller has to test before it
    // indexes.
    const size_t need = static_cast<size_t>(w) * h * 4;
    std::vector<int> px;
    if (data.size() < need)
        return px;
    for (size_t i = data.size() - need; i < data.size(); ++i)
        px.push_back(static_cast<unsigned char>(data[i]));
    return px;
}

} // namespace

TEST(PDFCSpaceMake, ProcessSubsets) {
    TestDoc d;
    CosDoc c = d.cos();
    // All four process colorants without names of their own need no array: the space is plain
    // DeviceCMYK and its object is null.
    PDFCSpace all(c, A("CS0"), 15, nullptr);
    EXPECT_EQ(all.kind(), PDFCSpace::kDeviceCMYK);
    EXPECT_EQ(all.components(), 4);
    EXPECT_EQ(CosObjGetType(all.object()), CosNull);

    const ASAtom four[4] = {A("Cyan"), A("Magenta"), A("Yellow"), A("Black")};
    // Passing names forces a DeviceN even for the full set. Its four tints already are the four
    // CMYK results, so the calculator code is empty.
    PDFCSpace named(c, A("CS1"), 15, four);
    ASSERT_EQ(named.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(streamData(CosArrayGet(named.object(), 3)), "{ }");

    // A single bit gives a Separation with an exponential function rather than a DeviceN with
    // calculator code.
    PDFCSpace black(c, A("CS2"), 8, nullptr);
    ASSERT_EQ(black.kind(), PDFCSpace::kSeparation);
    EXPECT_TRUE(CosObjIsIndirect(black.object()));
    EXPECT_EQ(atomText(CosArrayGet(black.object(), 1)), "Black");
    EXPECT_EQ(atomText(CosArrayGet(black.object(), 2)), "DeviceCMYK");
    CosObj f = CosArrayGet(black.object(), 3);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(f, "FunctionType")), 2);
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "Domain")), (std::vector<double>{0, 1}));
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "C0")), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "C1")), (std::vector<double>{0, 0, 0, 1}));
    // The exponent is checked by type: it has to be written as an integer, not a real.
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(f, "N")), CosInteger);

    struct Case {
        // Bits select the colorants: 1 cyan, 2 magenta, 4 yellow, 8 black. They appear in that
        // order in the names array.
        int mask;
        const char* code;
        std::vector<std::string> names;
    };
    // The code has to fill the absent channels with 0 and leave C M Y K on the stack. For mask 5
    // the stack goes from c y to c y 0 0, and rolling the top three by one gives c 0 y 0. For mask
    // 10, m k becomes m 0 k, then m 0 k 0, and rolling all four by one gives 0 m 0 k.
    const Case cases[] = {
        {3, "{ 0 0 }", {"Cyan", "Magenta"}},
        {5, "{ 0 0 3 1 roll }", {"Cyan", "Yellow"}},
        {10, "{ 0 exch 0 4 1 roll }", {"Magenta", "Black"}},
        {14, "{ 0 4 1 roll }", {"Magenta", "Yellow", "Black"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mask);
        PDFCSpace s(c, A("X"), k.mask, nullptr);
        ASSERT_EQ(s.kind(), PDFCSpace::kDeviceN);
        EXPECT_EQ(s.components(), static_cast<int>(k.names.size()));
        EXPECT_EQ(nameList(CosArrayGet(s.object(), 1)), k.names);
        EXPECT_EQ(streamData(CosArrayGet(s.object(), 3)), k.code);
    }
    // An empty mask builds nothing and leaves the kind unset.
    PDFCSpace none(c, A("X"), 0, nullptr);
    EXPECT_EQ(none.kind(), PDFCSpace::kUnset);
}

TEST(PDFCSpaceMake, CalculatorTintCode) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace s;
    // Each array holds one ink's share for the two colorants at full tint: the first colorant is
    // cyan 1 with black 0.2, the second magenta 0.5 with black 1.
    const double cc[2] = {1, 0}, m[2] = {0, 0.5}, y[2] = {0, 0}, k[2] = {0.2, 1};
    CosObj f = s.makeCalculatorTint(c, 2, cc, m, y, k);
    // With tints a b the code pushes a, 0.5b, 0 and 0.2a + b above them; "6 4 roll" then moves
    // these four below a b, which the two pops remove. The index operands grow because each pushed
    // result puts the tints one place deeper. A share of 1 gets no mul. For a = b = 0.5 the result
    // is 0.5, 0.25, 0, 0.6.
    EXPECT_EQ(streamData(f),
              "{ 1 index 1 index 0.500 mul 0 4 index 0.200 mul 4 index add 6 4 roll pop pop }");
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(f, "FunctionType")), 4);
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "Domain")), (std::vector<double>{0, 1, 0, 1}));
    // The code is stored without a filter.
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(f, "Filter")), CosNull);
    // Contributions of 0.005 and below count as none.
    const double tiny[3] = {0.004, 0.004, 0.004}, one[3] = {1, 1, 1};
    // Only magenta remains, as the plain sum of the three tints. Seven values are then on the
    // stack, three tints and four results, hence "7 4 roll" and three pops.
    EXPECT_EQ(streamData(s.makeCalculatorTint(c, 3, tiny, one, tiny, tiny)),
              "{ 0 3 index 3 index add 2 index add 0 0 7 4 roll pop pop pop }");
}

TEST(PDFCSpaceMake, DeviceNFromCmykValues) {
    TestDoc d;
    CosDoc c = d.cos();
    const ASAtom gold[1] = {A("Gold")};
    const double c1[1] = {0}, m1[1] = {0.3}, y1[1] = {1}, k1[1] = {0.1};
    PDFCSpace sep;
    // A count of one makes a Separation, not a DeviceN with a single name.
    sep.makeDeviceN(c, A("CS"), 1, gold, c1, m1, y1, k1);
    ASSERT_EQ(sep.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(atomText(CosArrayGet(sep.object(), 1)), "Gold");
    // Full tint has to give back the values passed in, which exercises the written function and
    // not just its entries.
    double one = 1, cmyk[4];
    sep.toCMYK(&one, cmyk);
    EXPECT_NEAR(cmyk[1], 0.3, 1e-4);
    EXPECT_NEAR(cmyk[2], 1, 1e-4);
    EXPECT_NEAR(cmyk[3], 0.1, 1e-4);

    const ASAtom two[2] = {A("Gold"), A("Silver")};
    const double c2[2] = {0, 0}, m2[2] = {0.3, 0}, y2[2] = {1, 0}, k2[2] = {0, 0.4};
    PDFCSpace dn;
    dn.makeDeviceN(c, A("CS"), 2, two, c2, m2, y2, k2);
    ASSERT_EQ(dn.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(dn.components(), 2);
    EXPECT_EQ(nameList(CosArrayGet(dn.object(), 1)), (std::vector<std::string>{"Gold", "Silver"}));
    // The names array sits directly inside the space's array, not as an object of its own.
    EXPECT_FALSE(CosObjIsIndirect(CosArrayGet(dn.object(), 1)));
    PDFCSpace bad;
    // A count of 33 has to be turned down before the arrays are read, since all of them are null
    // here.
    bad.makeDeviceN(c, A("CS"), 33, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bad.kind(), PDFCSpace::kUnset);
}

TEST(PDFCSpaceMake, SeparationsOfOneColorant) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace src(A("CS"), cyanGold(c));
    ASSERT_EQ(src.kind(), PDFCSpace::kDeviceN);
    PDFCSpace gold;
    // The index counts from 0 in the source's names, so 1 is Gold. Its C1 is the source's colour
    // at tints (0, 1).
    EXPECT_TRUE(gold.makeSeparation(c, A("G"), src, 1, CosStorage::Indirect));
    ASSERT_EQ(gold.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(gold.name(), A("G"));
    EXPECT_EQ(atomText(CosArrayGet(gold.object(), 1)), "Gold");
    EXPECT_EQ(atomText(CosArrayGet(gold.object(), 2)), "DeviceCMYK");
    CosObj f = CosArrayGet(gold.object(), 3);
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "C0")), (std::vector<double>{0, 0, 0, 0}));
    const auto c1 = numbersOf(CosDictGetKeyString(f, "C1"));
    ASSERT_EQ(c1.size(), 4u);
    // The tolerance is tight enough to tell the sampled 0.502 from a rounded 0.5.
    EXPECT_NEAR(c1[1], 128 / 255.0, 1e-3);
    EXPECT_NEAR(c1[2], 1, 1e-3);

    // The constructor form, for a process colorant: C1 is compared exactly and has to be pure
    // cyan.
    PDFCSpace cyan(c, A("C"), src, 0);
    ASSERT_EQ(cyan.kind(), PDFCSpace::kSeparation);
    EXPECT_EQ(atomText(CosArrayGet(cyan.object(), 1)), "Cyan");
    EXPECT_EQ(numbersOf(CosDictGetKeyString(CosArrayGet(cyan.object(), 3), "C1")),
              (std::vector<double>{1, 0, 0, 0}));

    // An unusable tint transform stands in with half tint and answers inexact.
    CosObj broken = cyanGold(c);
    // An integer is not a function, so the tint cannot be evaluated, but the names can still be
    // read and a Separation is still made.
    CosArrayPut(broken, 3, integer(c, 7));
    PDFCSpace b(A("CS"), broken);
    PDFCSpace half;
    EXPECT_FALSE(half.makeSeparation(c, A("H"), b, 1, CosStorage::Indirect));
    EXPECT_EQ(numbersOf(CosDictGetKeyString(CosArrayGet(half.object(), 3), "C1")),
              (std::vector<double>{0.5, 0.5, 0.5, 0.5}));

    // A one-colorant space is copied as it stands.
    PDFCSpace silver(A("S"), spot(c, "Silver", {0, 0, 0, 0.4}));
    PDFCSpace copy(c, A("S2"), silver, 0);
    ASSERT_EQ(copy.kind(), PDFCSpace::kSeparation);
    EXPECT_TRUE(pdfObjEqual(CosArrayGet(copy.object(), 3), CosArrayGet(silver.object(), 3)));

    // NChannel attributes carrying the colorant's own Separation are used as they are.
    CosObj withAttrs = cyanGold(c);
    CosObj colorants = CosNewDict(c, false, 1);
    // The values differ on purpose from the sampled tint, 0.25 magenta against about 0.5, so the
    // two sources of a Gold colour cannot be confused.
    CosObj goldSep = spot(c, "Gold", {0, 0.25, 0.75, 0});
    CosDictPutKeyString(colorants, "Gold", goldSep);
    CosObj attrs = CosNewDict(c, false, 1);
    CosDictPutKeyString(attrs, "Colorants", colorants);
    // Index 4 is one past the four elements so far and adds the optional attributes dictionary of
    // a DeviceN.
    CosArrayPut(withAttrs, 4, attrs);
    PDFCSpace nch(A("N"), withAttrs);
    PDFCSpace fromAttrs(c, A("GA"), nch, 1);
    EXPECT_TRUE(CosObjEqual(fromAttrs.object(), goldSep));
}

// A working Separation (to read a DeviceN's inks, or compare) gives the written one's colour, and
// the document's object table as an outside reader sees it (the trailer's /Size of a saved copy)
// stays as it was: a run that fails after reading inks leaves the document as it was.
TEST(PDFCSpaceMake, WorkingSeparationsStayOutOfTheDocumentsObjects) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj broken = cyanGold(c);
    CosArrayPut(broken, 3, integer(c, 7));
    // A DeviceN with one name is legal and stays a DeviceN when read, as the kind check in the
    // loop confirms; it is not turned into a Separation on the way in.
    CosObj one = CosNewArray(c, false, 4);
    CosArrayPut(one, 0, name(c, "DeviceN"));
    CosObj silver = CosNewArray(c, false, 1);
    CosArrayPut(silver, 0, name(c, "Silver"));
    CosArrayPut(one, 1, silver);
    CosArrayPut(one, 2, name(c, "DeviceCMYK"));
    CosArrayPut(one, 3, exponentialFunction(c, {0, 0, 0, 0}, {0, 0, 0, 0.4}));
    struct Case {
        const char* what;
        CosObj space;
        int colorant;
    };
    const Case cases[] = {
        {"a spot colorant read off the tint transform", cyanGold(c), 1},
        {"a process colorant", cyanGold(c), 0},
        {"a tint transform that cannot be evaluated", broken, 1},
        {"a DeviceN of one colorant", one, 0},
    };
    fptest::TempDir dir;
    // Saves a copy of the document under the given name and yields its trailer as text, so two
    // states of the object table can be compared as strings.
    auto size = [&](const char* file) { return savedTrailer(d, dir / file); };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PDFCSpace source(A("CS"), k.space);
        ASSERT_EQ(source.kind(), PDFCSpace::kDeviceN);
        // Taken anew in each round, because the written Separation of the round before has already
        // enlarged the document.
        const std::string before = size("before.pdf");
        ASSERT_NE(before.find("/Size"), std::string::npos) << before;
        PDFCSpace working, written;
        // False is a valid answer here, for the broken transform. What matters is that the direct
        // and the indirect form agree on it.
        const bool exact = working.makeSeparation(c, A("W"), source, k.colorant,
                                                  CosStorage::Direct);
        ASSERT_EQ(working.kind(), PDFCSpace::kSeparation);
        // Has to come before the indirect Separation is made, which does add to the object table.
        EXPECT_EQ(size("working.pdf"), before);
        EXPECT_EQ(written.makeSeparation(c, A("W"), source, k.colorant, CosStorage::Indirect),
                  exact);
        // The counter-check: writing the Separation does change the trailer, so the equality above
        // would notice an added object.
        EXPECT_NE(size("written.pdf"), before);
        const double full = 1;
        double a[4], b[4];
        working.toCMYK(&full, a);
        written.toCMYK(&full, b);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(a[i], b[i]) << i;
    }
}

// A working process subset of several colorants (trapping's merge of a CMYK colour that
// overprints in mode 1 reads one) paints as the written one, and its calculator tint transform,
// a stream, stays out of the document's object table as an outside reader sees it.
TEST(PDFCSpaceMake, WorkingProcessSubsetsStayOutOfTheDocumentsObjects) {
    TestDoc d;
    CosDoc c = d.cos();
    fptest::TempDir dir;
    auto trailer = [&](const char* file) { return savedTrailer(d, dir / file); };
    // These are all the masks with two or three bits set, the ones that make a DeviceN with
    // calculator code. A single bit makes a Separation, and 15 without names is plain DeviceCMYK.
    for (int mask : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14}) {
        SCOPED_TRACE(mask);
        const std::string before = trailer("before.pdf");
        ASSERT_NE(before.find("/Size"), std::string::npos) << before;
        PDFCSpace working, again, written;
        working.makeProcess(c, ASAtomNull, mask, nullptr, CosStorage::Direct);
        // A second working space of the same mask, made before either is evaluated, has to give
        // the same colour as the first.
        again.makeProcess(c, ASAtomNull, mask, nullptr, CosStorage::Direct);
        ASSERT_EQ(working.kind(), PDFCSpace::kDeviceN);
        EXPECT_EQ(trailer("working.pdf"), before);
        written.makeProcess(c, ASAtomNull, mask, nullptr, CosStorage::Indirect);
        ASSERT_EQ(written.components(), working.components());
        ASSERT_EQ(again.components(), working.components());
        EXPECT_EQ(nameList(CosArrayGet(working.object(), 1)),
                  nameList(CosArrayGet(written.object(), 1)));
        // Four values cover every mask; the spaces have two or three components.
        double values[4] = {0.2, 0.45, 0.7, 0.9};
        double a[4], b[4], e[4];
        working.toCMYK(values, a);
        written.toCMYK(values, b);
        again.toCMYK(values, e);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(a[i], b[i]) << i;
            EXPECT_DOUBLE_EQ(a[i], e[i]) << i;
        }
        // Merged with a spot, as the trapping does, into a space that is written.
        PDFCSpace gold(A("G"), spot(c, "Gold", {0, 0.3, 1, 0}));
        PDFCSpace fromWorking, fromWritten;
        // Two or three process colorants and Gold make at most four, few enough for a sampled
        // transform. Comparing the whole arrays therefore covers the samples computed from the
        // working tint as well as the names.
        fromWorking.makeMerged(c, A("M"), working, gold);
        fromWritten.makeMerged(c, A("M"), written, gold);
        EXPECT_TRUE(pdfObjEqual(fromWorking.object(), fromWritten.object()));
    }
}

TEST(PDFCSpaceMake, MergesTwoSpaces) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    PDFCSpace cyan(A("C"), spot(c, "Cyan", {1, 0, 0, 0}));
    // DeviceCMYK already contains Cyan, so the merge stays DeviceCMYK and no DeviceN is built.
    PDFCSpace m1(c, A("M"), cmyk, cyan);
    EXPECT_EQ(m1.kind(), PDFCSpace::kDeviceCMYK);

    PDFCSpace gold(A("G"), spot(c, "Gold", {0, 0.3, 1, 0}));
    PDFCSpace silver(A("S"), spot(c, "Silver", {0, 0, 0, 0.4}));
    PDFCSpace gs(c, A("GS"), gold, silver);
    ASSERT_EQ(gs.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(gs.name(), A("GS"));
    EXPECT_EQ(nameList(CosArrayGet(gs.object(), 1)), (std::vector<std::string>{"Gold", "Silver"}));
    CosObj f = CosArrayGet(gs.object(), 3);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(f, "FunctionType")), 0);
    // Five steps per colorant put the grid at tints 0, 0.25, 0.5, 0.75 and 1. That makes 25 points
    // of 4 bytes, or 100 bytes.
    EXPECT_EQ(numbersOf(CosDictGetKeyString(f, "Size")), (std::vector<double>{5, 5}));
    const std::string samples = streamData(f);
    // Stops the test here if the size is wrong, because the checks below index straight into the
    // string. Gold varies fastest: point 4 is Gold 1 with Silver 0, and point 24 = 4 + 4 * 5 is
    // both at 1.
    ASSERT_EQ(samples.size(), 100u);
    // Gold alone at full tint, and both at full tint overprinted.
    EXPECT_EQ(static_cast<unsigned char>(samples[4 * 4 + 1]), 77); // 0.3 magenta
    EXPECT_EQ(static_cast<unsigned char>(samples[4 * 4 + 2]), 255);
    EXPECT_EQ(static_cast<unsigned char>(samples[24 * 4 + 2]), 255);
    // Silver's 0.4 black is 102 of 255. It is a lower bound: the overprint may come out darker,
    // but not lighter.
    EXPECT_GE(static_cast<unsigned char>(samples[24 * 4 + 3]), 102);
    // Reads the written function back through PDFFunc, so the dictionary has to be usable and not
    // merely hold the right entries.
    std::unique_ptr<PDFFunc> read(PDFFunc::create(f));
    ASSERT_TRUE(read && read->isValid());
    EXPECT_TRUE(gs.isMergeOf(gold, silver));

    PDFCSpace gray(PDFCSpace::kDeviceGray);
    // Gray enters the merge as the colorant Black, and the alternate space becomes DeviceCMYK
    // although one side was DeviceGray.
    PDFCSpace bg(c, A("BG"), gray, gold);
    ASSERT_EQ(bg.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(nameList(CosArrayGet(bg.object(), 1)), (std::vector<std::string>{"Black", "Gold"}));
    EXPECT_EQ(atomText(CosArrayGet(bg.object(), 2)), "DeviceCMYK");

    // Unset sides give the other side.
    PDFCSpace unset(PDFCSpace::kUnset);
    PDFCSpace only(c, A("O"), unset, silver);
    EXPECT_TRUE(CosObjEqual(only.object(), silver.object()));

    // More than five colorants in all take a calculator transform.
    const ASAtom four[4] = {A("Cyan"), A("Magenta"), A("Yellow"), A("Black")};
    PDFCSpace dn(c, A("P"), 15, four);
    // Four process colorants and two spots make six. A grid of five steps for each would already
    // take 5^6 = 15625 points.
    PDFCSpace wide(c, A("W"), dn, gs);
    ASSERT_EQ(wide.kind(), PDFCSpace::kDeviceN);
    EXPECT_EQ(wide.components(), 6);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(CosArrayGet(wide.object(), 3), "FunctionType")),
              4);
}

TEST(PDFCSpaceMake, IccPatternIndexedAndNChannelParts) {
    TestDoc d;
    CosDoc c = d.cos();
    const std::filesystem::path profile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    PDFCSpace icc;
    // A profile that cannot be opened answers false, and the space then reads as DeviceGray.
    EXPECT_FALSE(
        icc.makeICCBased(c, "/nonexistent/profile.icc", 0, A("I"), PDFCSpace::SpaceArray::New));
    EXPECT_EQ(icc.kind(), PDFCSpace::kDeviceGray);
    // This part depends on a profile installed with Ghostscript; on a machine without it the rest
    // of the test still runs.
    if (std::filesystem::exists(profile)) {
        ASSERT_TRUE(icc.makeICCBased(c, profile.c_str(), 0, A("I"), PDFCSpace::SpaceArray::New));
        EXPECT_EQ(icc.kind(), PDFCSpace::kICCBased);
        EXPECT_EQ(icc.components(), 4);
        EXPECT_FALSE(CosObjIsIndirect(icc.object()));
        CosObj s = CosArrayGet(icc.object(), 1);
        EXPECT_EQ(atomText(CosDictGetKeyString(s, "Filter")), "FlateDecode");
        // The stream is stored compressed, and decoding it has to give the profile file byte for
        // byte.
        EXPECT_EQ(streamData(s), fptest::readFile(profile));
        CosObj before = icc.object();
        // Reused keeps the array object, so whoever holds it sees the change, while the component
        // count goes from 4 to 1 with the changed third argument.
        ASSERT_TRUE(icc.makeICCBased(c, profile.c_str(), 2, A("I"), PDFCSpace::SpaceArray::Reused));
        EXPECT_TRUE(CosObjEqual(icc.object(), before));
        EXPECT_EQ(icc.components(), 1);
    }

    PDFCSpace pattern(PDFCSpace::kPattern);
    PDFCSpace silver(A("S"), spot(c, "Silver", {0, 0, 0, 0.4}));
    pattern.makePattern(c, silver);
    EXPECT_EQ(pattern.components(), 1);
    EXPECT_EQ(atomText(CosArrayGet(pattern.object(), 0)), "Pattern");
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    // A second call on the same object replaces the underlying space of the first. A device space
    // is written as its bare name.
    pattern.makePattern(c, rgb);
    EXPECT_EQ(atomText(CosArrayGet(pattern.object(), 1)), "DeviceRGB");

    CosObj idx = CosNewArray(c, false, 4);
    CosArrayPut(idx, 0, name(c, "Indexed"));
    CosArrayPut(idx, 1, name(c, "DeviceGray"));
    CosArrayPut(idx, 2, integer(c, 63));
    CosArrayPut(idx, 3, CosNewString(c, false, "", 0));
    PDFCSpace indexed(A("X"), idx);
    // The change is made in the array that idx refers to, so it can be read through idx without
    // asking the space for its object again.
    indexed.setBase(c, silver);
    EXPECT_TRUE(pdfObjEqual(CosArrayGet(idx, 1), silver.object()));
    std::vector<ASUns8> bytes(65, 9);
    // The lookup string becomes a stream in both calls. At 64 bytes it is left plain, and from 65
    // on it is compressed, so the two sizes pin the limit from both sides.
    indexed.setLookup(c, bytes.data(), 64);
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(CosArrayGet(idx, 3), "Filter")), CosNull);
    EXPECT_EQ(streamData(CosArrayGet(idx, 3)).size(), 64u);
    indexed.setLookup(c, bytes.data(), 65);
    EXPECT_EQ(atomText(CosDictGetKeyString(CosArrayGet(idx, 3), "Filter")), "FlateDecode");
    EXPECT_EQ(streamData(CosArrayGet(idx, 3)), std::string(65, '\x09'));

    const ASAtom two[2] = {A("Gold"), A("Silver")};
    const double z[2] = {0, 0}, one[2] = {1, 1};
    PDFCSpace dn;
    dn.makeDeviceN(c, A("D"), 2, two, z, one, one, z);
    PDFCSpace proc;
    ASAtom comps[32];
    // Without a process entry the answer is false, yet the outputs are still filled in with
    // DeviceCMYK and its four names, so a caller can use them either way.
    EXPECT_FALSE(dn.getNChannelProcess(&proc, comps));
    EXPECT_EQ(proc.kind(), PDFCSpace::kDeviceCMYK);
    EXPECT_EQ(comps[3], A("Black"));
    PDFCSpace lab;
    lab.makeCIEBased(c, PDFCSpace::kLab, nullptr, nullptr);
    // With null names the component names come from the space itself, here L and b at places 0 and
    // 2.
    ASSERT_TRUE(dn.setNChannelProcess(c, &lab, nullptr));
    EXPECT_TRUE(dn.getNChannelProcess(&proc, comps));
    EXPECT_EQ(proc.kind(), PDFCSpace::kLab);
    EXPECT_EQ(comps[0], A("L"));
    EXPECT_EQ(comps[2], A("b"));
    // A null space takes the process entry out again, and the query goes back to false.
    ASSERT_TRUE(dn.setNChannelProcess(c, nullptr, nullptr));
    EXPECT_FALSE(dn.getNChannelProcess(&proc, comps));
    // A Separation cannot take an NChannel process, so the call is refused.
    EXPECT_FALSE(silver.setNChannelProcess(c, &lab, nullptr));
}

// Built spaces painted on a page render as their tint transforms say in Ghostscript and MuPDF,
// and the file passes qpdf --check.
TEST(PDFCSpaceMake, BuiltSpacesRenderInGhostscriptAndMupdf) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("mutool") ||
        !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs, mutool and qpdf";
    fptest::TempDir tmp;
    const auto file = tmp / "built.pdf";
    struct Patch {
        const char* key;
        std::string tints;
        // Expected C, M, Y, K bytes from 0 to 255. A negative value means that the colour is not
        // compared.
        int expect[4];
    };
    std::vector<Patch> patches;
    {
        // The document lives only inside this block; what follows works from the saved file and
        // the patch list, which is why patches is declared outside.
        TestDoc d;
        CosDoc c = d.cos();
        CosObj page = d.page(0);
        CosObj spaces = CosNewDict(c, false, 4);
        PDFCSpace black(c, A("K"), 8, nullptr);
        CosDictPutKeyString(spaces, "K", black.object());
        patches.push_back({"K", "1", {0, 0, 0, 255}});
        PDFCSpace mk(c, A("MK"), 10, nullptr);
        CosDictPutKeyString(spaces, "MK", mk.object());
        // The tints are magenta 0.4 and black 0.8, so 0.4 * 255 = 102 and 0.8 * 255 = 204, with
        // cyan and yellow at 0.
        patches.push_back({"MK", "0.4 0.8", {0, 102, 0, 204}});
        const ASAtom two[2] = {A("Gold"), A("Silver")};
        const double cc[2] = {0, 0.1}, m[2] = {0.2, 0}, y[2] = {1, 0}, k[2] = {0, 0.4};
        PDFCSpace dn;
        dn.makeDeviceN(c, A("GS"), 2, two, cc, m, y, k);
        CosDictPutKeyString(spaces, "GS", dn.object());
        // Gold 1 and Silver 0.5 add up to cyan 0.1 * 0.5 = 0.05, magenta 0.2, yellow 1 and black
        // 0.4 * 0.5 = 0.2. Times 255 that is 13, 51, 255 and 51.
        patches.push_back({"GS", "1 0.5", {13, 51, 255, 51}});
        // Colorant names differ from the DeviceN above: renderers keep one definition per name.
        PDFCSpace copper(A("G"), spot(c, "Copper", {0, 0.3, 1, 0}));
        PDFCSpace tin(A("S"), spot(c, "Tin", {0, 0, 0, 0.4}));
        PDFCSpace merged(c, A("GM"), copper, tin);
        CosDictPutKeyString(spaces, "GM", merged.object());
        // The expected colour is read from the last grid point, both tints at 1, so this patch
        // tests how renderers read the table and not how the overprint was computed.
        const std::string samples = streamData(CosArrayGet(merged.object(), 3));
        Patch p{"GM", "1 1", {}};
        for (int j = 0; j < 4; ++j)
            p.expect[j] = static_cast<unsigned char>(samples[24 * 4 + j]);
        patches.push_back(p);
        // An Indexed table long enough to be compressed, entry 16 = 10 20 30 40.
        CosObj idx = CosNewArray(c, false, 4);
        CosArrayPut(idx, 0, name(c, "Indexed"));
        CosArrayPut(idx, 1, name(c, "DeviceCMYK"));
        CosArrayPut(idx, 2, integer(c, 16));
        CosArrayPut(idx, 3, CosNewString(c, false, "", 0));
        PDFCSpace indexed(A("IX"), idx);
        // Highest index 16 means 17 entries of 4 bytes, 68 in all, which is above the 64 bytes
        // that stay uncompressed. Entry 16 takes bytes 64 to 67.
        std::vector<ASUns8> table(17 * 4, 0);
        for (int j = 0; j < 4; ++j)
            table[16 * 4 + j] = static_cast<ASUns8>(10 * (j + 1));
        indexed.setLookup(c, table.data(), static_cast<int>(table.size()));
        CosDictPutKeyString(spaces, "IX", idx);
        patches.push_back({"IX", "16", {10, 20, 30, 40}});
        // Spaces whose colours go through colour management: they must render, values aside.
        PDFCSpace lab;
        lab.makeCIEBased(c, PDFCSpace::kLab, nullptr, nullptr);
        CosDictPutKeyString(spaces, "LB", lab.object());
        patches.push_back({"LB", "50 0 0", {-1, -1, -1, -1}});
        PDFCSpace icc;
        // Without the profile this patch is simply left out, so the page size and the loops below
        // go by patches.size() and not by a fixed number.
        if (icc.makeICCBased(c, "/usr/share/color/icc/ghostscript/default_cmyk.icc", 0, A("IC"),
                             PDFCSpace::SpaceArray::New)) {
            CosDictPutKeyString(spaces, "IC", icc.object());
            patches.push_back({"IC", "0 0 0 1", {-1, -1, -1, -1}});
        }
        CosObj res = CosNewDict(c, false, 1);
        CosDictPutKeyString(res, "ColorSpace", spaces);
        CosDictPutKeyString(page, "Resources", res);
        // One square of 10 x 10 units per patch, side by side. The list has to be complete by now,
        // because its length sets the page width.
        CosDictPutKeyString(page, "MediaBox",
                            numbers(c, {0, 0, 10.0 * static_cast<double>(patches.size()), 10}));
        std::string content;
        // Produces one line per patch, for example "/K cs 1 scn 0 0 10 10 re f" for the first.
        for (size_t i = 0; i < patches.size(); ++i)
            content += "/" + std::string(patches[i].key) + " cs " + patches[i].tints + " scn " +
                       std::to_string(i * 10) + " 0 10 10 re f\n";
        CosDictPutKeyString(page, "Contents", stream(c, content, CosNewDict(c, false, 1)));
        d.save(file);
    }
    EXPECT_EQ(qpdfCheck(file), "");
    // At 72 dpi one unit of the page is one pixel, so the image has the size of the MediaBox.
    const int w = 10 * static_cast<int>(patches.size()), h = 10;
    const auto gsOut = tmp / "gs.raw";
    // 256 gray values give one byte per ink, the four bytes per pixel that cmykPixels counts on.
    const auto gs = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                        "-sDEVICE=bitcmyk", "-dGrayValues=256", "-r72",
                                        "-sOutputFile=" + gsOut.string(), file.string()});
    ASSERT_EQ(gs.exitCode, 0);
    EXPECT_EQ(gs.out, "");
    const auto muOut = tmp / "mu.pam";
    const auto mu = fptest::runProgram(
        {"mutool", "draw", "-q", "-c", "cmyk", "-r", "72", "-o", muOut.string(), file.string()});
    ASSERT_EQ(mu.exitCode, 0);
    // A zero exit code alone is not taken as proof; the output must not mention an error either.
    EXPECT_EQ(mu.out.find("error"), std::string::npos) << mu.out;
    const auto gsPx = cmykPixels(fptest::readFile(gsOut), w, h);
    const auto muPx = cmykPixels(fptest::readFile(muOut), w, h);
    // An empty vector means a rendering shorter than the page; stopping here keeps the loop below
    // from indexing past the end.
    ASSERT_FALSE(gsPx.empty());
    ASSERT_FALSE(muPx.empty());
    for (size_t i = 0; i < patches.size(); ++i) {
        SCOPED_TRACE(patches[i].key);
        // The middle of the patch, away from its edges: row 5, column i * 10 + 5, four bytes per
        // pixel. With seven patches w is 70, and patch 2 is at (350 + 25) * 4 = 1500.
        const size_t at = (5 * static_cast<size_t>(w) + i * 10 + 5) * 4;
        // The loop ends at the first negative value, so a colour-managed patch compares nothing.
        // The tolerance of 3 leaves room for rounding in the renderers.
        for (int j = 0; j < 4 && patches[i].expect[j] >= 0; ++j) {
            EXPECT_NEAR(gsPx[at + j], patches[i].expect[j], 3) << "gs channel " << j;
            EXPECT_NEAR(muPx[at + j], patches[i].expect[j], 3) << "mutool channel " << j;
        }
    }
}
