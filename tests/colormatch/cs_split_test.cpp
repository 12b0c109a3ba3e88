/*
 * Runs CSSplit through its three ways of construction, from a colorant map with a plate mask, from
 * a space with repeated colorants and from a tint range with a CMYK look, and checks the space and
 * values that result. Small helpers build source spaces from ink names and looks, read colorant
 * names back and push tints through a split. Tables of cases drive convertValues and, in the later
 * tests, convertSamples, so tints and packed samples must follow the same mapping. In the first
 * test two splits share a PDFCSpaceSet, which shows the reuse of a target space. A null target
 * stands for a split that converts nothing.
 */
#include "colormatch/cs_split.h"

#include <gtest/gtest.h>

#include <vector>

#include "color/colorant_map.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;

namespace {

ASAtom A(const char* s) {
    return ASAtomFromString(s);
}

// The vector must hold four values, since the constructor gets a bare pointer and the count 4.
SColor ink(const char* name, std::vector<double> cmyk) {
    return SColor(name, 0, 4, cmyk.data(), -1);
}

// A Separation / DeviceN over DeviceCMYK of the colorants with the given looks.
PDFCSpace spotSpace(CosDoc doc, const std::vector<const char*>& names,
                    const std::vector<std::vector<double>>& looks) {
    std::vector<ASAtom> atoms;
    // makeDeviceN takes one array per process ink, so the looks are turned from rows into columns:
    // Cyan {1, 0, 0, 0} and Gold {0, 0.3, 0.9, 0.1} give c = {1, 0}, m = {0, 0.3}, y = {0, 0.9}, k
    // = {0, 0.1}. Each name needs a look of four values at the same index.
    std::vector<double> c, m, y, k;
    for (size_t i = 0; i < names.size(); ++i) {
        atoms.push_back(A(names[i]));
        c.push_back(looks[i][0]);
        m.push_back(looks[i][1]);
        y.push_back(looks[i][2]);
        k.push_back(looks[i][3]);
    }
    PDFCSpace s;
    s.makeDeviceN(doc, ASAtomNull, static_cast<int>(atoms.size()), atoms.data(), c.data(), m.data(),
                  y.data(), k.data());
    return s;
}

std::vector<std::string> colorantsOf(PDFCSpace& s) {
    // Room for 32 names, so the space may have at most 32 components.
    ASAtom names[32];
    EXPECT_TRUE(s.getColorants(names));
    std::vector<std::string> out;
    for (int i = 0; i < s.components(); ++i)
        out.push_back(ASAtomGetString(names[i]));
    return out;
}

// Converts in place, so the buffer must hold the wider of input and output: one Gold tint can grow
// to five values. The result is cut to the components of the last space in a chain, which
// therefore must exist.
std::vector<double> convert(CSSplit& split, std::vector<double> in) {
    double buf[32] = {};
    std::copy(in.begin(), in.end(), buf);
    split.convertValues(buf, buf);
    return {buf, buf + split.finalTarget()->components()};
}

} // namespace

TEST(CSSplit, MappingSplitsFollowTheColorantMap) {
    TestDoc doc;
    CosDoc c = doc.cos();
    struct Case {
        const char* label;
        int kind; // 0 Separation Gold, 1 DeviceCMYK, 2 DeviceGray
        // Bit i keeps process plate i: 5 = 1 + 4 keeps Cyan and Yellow, 15 keeps the four of them.
        int mask;
        const char* from;
        const char* to;
        std::vector<double> toLook;
        std::vector<double> in;
        std::vector<std::string> names;
        std::vector<double> out;
        // Expected only where the value goes through unchanged; a subset drops plates and gray is
        // inverted.
        bool plain;
    };
    // Gray counts light and a tint counts ink, so gray 0.25 becomes 1 - 0.25 = 0.75 of Onyx.
    const Case cases[] = {
        {"spot onto Cyan", 0, 15, "Gold", "Cyan", {1, 0, 0, 0}, {0.4}, {"Cyan"}, {0.4}, true},
        {"CMYK subset, Cyan onto a spot",
         1,
         5,
         "Cyan",
         "Teal",
         {0.8, 0, 0.3, 0},
         {0.1, 0.2, 0.3, 0.4},
         {"Teal", "Yellow"},
         {0.1, 0.3},
         false},
        {"gray onto a renamed black",
         2,
         15,
         "Black",
         "Onyx",
         {0, 0, 0, 1},
         {0.25},
         {"Onyx"},
         {0.75},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PDFCSpace source = k.kind == 0   ? spotSpace(c, {"Gold"}, {{0, 0.3, 0.9, 0.1}})
                           : k.kind == 1 ? PDFCSpace(PDFCSpace::kDeviceCMYK)
                                         : PDFCSpace(PDFCSpace::kDeviceGray);
        ColorantMap map;
        // The source ink is given a black look even for Gold, whose look in the source space is
        // different, so the mapping has to be found by name.
        map.add(ColorantMapEntry(ink(k.from, {0, 0, 0, 1}), ink(k.to, k.toLook), 1, nullptr, 0));
        // A fresh set for each case: a space found again below can only come from the first split
        // of the same case.
        PDFCSpaceSet set(4);
        auto split = ObjRef<CSSplit>::adopt(new CSSplit(c, source, k.mask, &map, A("sp1"), &set));
        ASSERT_TRUE(split->target());
        EXPECT_EQ(colorantsOf(*split->target()), k.names);
        const auto got = convert(*split, k.in);
        ASSERT_EQ(got.size(), k.out.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.out[i], 1e-9);
        EXPECT_EQ(split->isPlainCopy(false), k.plain);
        EXPECT_TRUE(split->isLinearMapping());
        // The target's first ink looks as the map's target ink.
        double v[32] = {1}, cmyk[4];
        split->target()->toCMYK(v, cmyk);
        for (int p = 0; p < 4; ++p)
            EXPECT_NEAR(cmyk[p], k.toLook[static_cast<size_t>(p)], 1e-4);
        // A second split of the same kind finds the space in the set.
        auto again = ObjRef<CSSplit>::adopt(new CSSplit(c, source, k.mask, &map, A("sp2"), &set));
        ASSERT_TRUE(again->target());
        // Compares the underlying Cos objects, not the wrappers. The second split was given
        // another atom, sp2, and must still end up with the first one's space.
        EXPECT_TRUE(CosObjEqual(again->target()->object(), split->target()->object()));
    }
    // Nothing mapped: no target, values pass.
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    ColorantMap empty;
    auto none = ObjRef<CSSplit>::adopt(new CSSplit(c, cmyk, 15, &empty, A("sp3"), nullptr));
    EXPECT_EQ(none->target(), nullptr);
}

TEST(CSSplit, MergingAndTintRangeSplits) {
    TestDoc doc;
    CosDoc c = doc.cos();
    PDFCSpace repeated =
        spotSpace(c, {"Cyan", "Spot", "Spot"}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}});
    auto merge = ObjRef<CSSplit>::adopt(new CSSplit(c, repeated, A("mg1"), nullptr));
    ASSERT_TRUE(merge->target());
    EXPECT_EQ(colorantsOf(*merge->target()), (std::vector<std::string>{"Cyan", "Spot"}));
    // Cyan is copied and the two Spot values fold into the larger, max(0.3, 0.7) = 0.7. No
    // arithmetic touches them, so exact comparison holds.
    EXPECT_EQ(convert(*merge, {0.2, 0.3, 0.7}), (std::vector<double>{0.2, 0.7}));
    // Taking a maximum is not a linear operation.
    EXPECT_FALSE(merge->isLinearMapping());

    PDFCSpace gold = spotSpace(c, {"Gold"}, {{0, 0.3, 0.9, 0.1}});
    const double look[4] = {0.1, 0.2, 0.4, 0.8};
    // Between the tints 0.2 and 0.8 the look is added on the process inks, scaled by the tint;
    // Gold itself passes through as the fifth colorant.
    auto range = ObjRef<CSSplit>::adopt(new CSSplit(c, gold, look, 0.2, 0.8, A("tr1"), nullptr));
    ASSERT_TRUE(range->target());
    EXPECT_EQ(colorantsOf(*range->target()),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Gold"}));
    struct Case {
        double tint;
        std::vector<double> out;
    };
    // Tint 0.5 gives 0.5 x {0.1, 0.2, 0.4, 0.8} plus Gold 0.5. At 0.9 the process inks stay empty.
    // 0.8005 lies just past the upper end and still counts as inside, so the bound has a small
    // tolerance.
    for (const Case& k : {Case{0.5, {0.05, 0.1, 0.2, 0.4, 0.5}}, Case{0.9, {0, 0, 0, 0, 0.9}},
                          Case{0.8005, {0.08005, 0.1601, 0.3202, 0.6404, 0.8005}}}) {
        SCOPED_TRACE(k.tint);
        const auto got = convert(*range, {k.tint});
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], k.out[i], 1e-9);
    }
    // Samples: a decode pair is used unless it is (0, 1); 4-bit samples are scaled to 8 bits.
    std::vector<uint8_t> out;
    const uint8_t eight[1] = {200};
    const double half[2] = {0, 0.5}, unit[2] = {0, 1};
    // The return value is the byte count, 1 pixel x 5 inks. The decode pair halves the sample, 200
    // x 0.5 = 100, and the tint 100 / 255 = 0.39 falls inside the range.
    ASSERT_EQ(range->convertSamples(eight, 8, 1, 1, half, out), 5u);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[1], 20); // 100 x 0.2, inside the range
    range->convertSamples(eight, 8, 1, 1, unit, out);
    EXPECT_EQ(out[4], 200);
    // Two samples, high nibble first: 15 x 17 = 255 and 7 x 17 = 119.
    const uint8_t four[1] = {0xF7};
    // With so narrow a range the first pixel gets the process inks and the second, at 119 / 255 =
    // 0.47, does not. The second pixel starts at index 5, so its Black is out[8] and its Gold
    // out[9].
    auto spotOnly = ObjRef<CSSplit>::adopt(new CSSplit(c, gold, look, 0.99, 1, A("tr2"), nullptr));
    ASSERT_EQ(spotOnly->convertSamples(four, 4, 2, 1, nullptr, out), 10u);
    EXPECT_EQ(out[4], 255);
    EXPECT_EQ(out[9], 119);
    EXPECT_EQ(out[3], 204); // 255 x 0.8
    EXPECT_EQ(out[8], 0);
}

// Chains, second target inks, gray and CMYK-subset sources through convertValues and
// convertSamples alike (samples of 1, 2, 4 and 8 bits), and the splits that build no target.
TEST(CSSplit, ChainsSecondInksAndSamplesOfEveryDepth) {
    TestDoc doc;
    CosDoc c = doc.cos();
    struct Case {
        const char* label;
        int kind; // 0 DeviceN [Cyan Gold], 1 Separation Gold, 2 DeviceGray, 3 DeviceCMYK
        int mask;
        const char* from;
        const char* to;
        // Scales the tint of the first target ink only; the second one gets the full tint in these
        // cases.
        double factor;
        const char* to2; // second target ink or null
        std::vector<std::string> names;
        std::vector<double> in;
        std::vector<double> out;
        int bits;
        std::vector<uint8_t> samples; // one row
        int width;
        // One byte for each target ink of each pixel, whatever the depth of the input.
        std::vector<uint8_t> written;
        bool chained;
        bool linear;
    };
    // Traces of the packed rows: 0xA0 starts with the bits 1, 0, 1, which are 255, 0, 255 and
    // invert to 0, 255, 0. 0x6C holds 1, 2, 3, 0, which times 85 gives 85, 170, 255, 0. Half of
    // 255 is 127.5 and rounds up to 128.
    const Case cases[] = {
        // Cyan printed as Gold: [Gold Gold] merges into Gold, the larger value wins.
        {"chain into a merge", 0, 15, "Cyan", "Gold", 1, nullptr, {"Gold"}, {0.2, 0.7}, {0.7}, 8,
         {200, 100, 30, 90}, 2, {200, 90}, true, false},
        // Half the tint on Cyan, all of it on Yellow: t = 102 -> 51 and 102.
        {"second target ink", 1, 15, "Gold", "Cyan", 0.5, "Yellow", {"Cyan", "Yellow"}, {0.4},
         {0.2, 0.4}, 8, {102, 255}, 2, {51, 102, 128, 255}, false, false},
        // Gray samples become black tints; 1-bit samples are 0 or 255 first.
        {"gray, 1 bit", 2, 15, "Black", "Onyx", 1, nullptr, {"Onyx"}, {0.25}, {0.75}, 1,
         {0xA0}, 3, {0, 255, 0}, false, true},
        // 2-bit samples scale by 255/3.
        {"spot, 2 bits", 1, 15, "Gold", "Cyan", 1, nullptr, {"Cyan"}, {0.4}, {0.4}, 2,
         {0x6C}, 4, {85, 170, 255, 0}, false, true},
        // Plates outside the mask give nothing.
        {"CMYK subset", 3, 5, "Cyan", "Teal", 1, nullptr, {"Teal", "Yellow"},
         {0.1, 0.2, 0.3, 0.4}, {0.1, 0.3}, 8, {10, 20, 30, 40}, 1, {10, 30}, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        PDFCSpace source =
            k.kind == 0   ? spotSpace(c, {"Cyan", "Gold"}, {{1, 0, 0, 0}, {0, 0.3, 0.9, 0.1}})
            : k.kind == 1 ? spotSpace(c, {"Gold"}, {{0, 0.3, 0.9, 0.1}})
            : k.kind == 2 ? PDFCSpace(PDFCSpace::kDeviceGray)
                          : PDFCSpace(PDFCSpace::kDeviceCMYK);
        ColorantMap map;
        // Built even when there is no second ink, and then not passed on. It is declared before
        // the map and the split, so the pointer stays valid as long as they live.
        const SColor second = ink(k.to2 ? k.to2 : "None", {0, 0, 1, 0});
        map.add(ColorantMapEntry(ink(k.from, {0, 0, 0, 1}), ink(k.to, {1, 0, 0, 0}), k.factor,
                                 k.to2 ? &second : nullptr, 1));
        PDFCSpaceSet set(4);
        auto split = ObjRef<CSSplit>::adopt(new CSSplit(c, source, k.mask, &map, A("sp1"), &set));
        // In a chain target() is the space of the first step, here [Gold Gold], and finalTarget()
        // that of the last, so names and values are checked against the latter.
        ASSERT_TRUE(split->finalTarget());
        EXPECT_EQ(split->next() != nullptr, k.chained);
        EXPECT_EQ(colorantsOf(*split->finalTarget()), k.names);
        const auto got = convert(*split, k.in);
        ASSERT_EQ(got.size(), k.out.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.out[i], 1e-9) << i;
        std::vector<uint8_t> out;
        EXPECT_EQ(split->convertSamples(k.samples.data(), k.bits, k.width, 1, nullptr, out),
                  k.written.size());
        EXPECT_EQ(out, k.written);
        EXPECT_EQ(split->isLinearMapping(), k.linear);
        // Only forbids a plain copy for chained splits and for two target inks; the other cases
        // are left open.
        EXPECT_FALSE(split->isPlainCopy(true) && (k.chained || k.to2));
    }

    // A spot mapped onto None: the target paints nothing and says it was mapped.
    PDFCSpace gold = spotSpace(c, {"Gold"}, {{0, 0.3, 0.9, 0.1}});
    ColorantMap dropping;
    dropping.add(ColorantMapEntry(ink("Gold", {0, 0, 0, 1}), ink("None", {0, 0, 0, 0}), 1,
                                  nullptr, 0));
    auto dropped = ObjRef<CSSplit>::adopt(new CSSplit(c, gold, 15, &dropping, A("sp2"), nullptr));
    ASSERT_TRUE(dropped->target());
    // Dropping an ink still builds a target, unlike an empty map, which leaves it null.
    EXPECT_TRUE(dropped->target()->isAllNone());
    EXPECT_TRUE(dropped->target()->hasMapped());

    // More than 32 target colorants: no target, values and samples pass through untouched.
    std::vector<const char*> many;
    std::vector<std::vector<double>> looks;
    std::vector<std::string> owned;
    for (int i = 0; i < 32; ++i)
        owned.push_back("Ink" + std::to_string(i));
    // A separate loop, because owned may move its strings while it grows and would leave earlier
    // c_str() pointers dangling.
    for (const std::string& s : owned) {
        many.push_back(s.c_str());
        looks.push_back({0, 0, 0, 1});
    }
    PDFCSpace wide = spotSpace(c, many, looks);
    ColorantMap twice;
    const SColor yellow = ink("Yellow", {0, 0, 1, 0});
    // Ink0 is replaced by two inks, so the target would need 32 - 1 + 2 = 33 colorants.
    twice.add(ColorantMapEntry(ink("Ink0", {0, 0, 0, 1}), ink("Cyan", {1, 0, 0, 0}), 1, &yellow,
                               1));
    auto tooWide = ObjRef<CSSplit>::adopt(new CSSplit(c, wide, 15, &twice, A("sp3"), nullptr));
    EXPECT_EQ(tooWide->target(), nullptr);
    double values[32] = {0.3, 0.6};
    tooWide->convertValues(values, values);
    EXPECT_DOUBLE_EQ(values[0], 0.3);
    EXPECT_DOUBLE_EQ(values[1], 0.6);
    std::vector<uint8_t> none;
    const uint8_t sample[32] = {};
    EXPECT_EQ(tooWide->convertSamples(sample, 8, 1, 1, nullptr, none), 0u);
}
