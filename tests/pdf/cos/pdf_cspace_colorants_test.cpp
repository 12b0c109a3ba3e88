/*
 * Checks what PDFCSpace answers about colorants: which inks a space uses, how its process and None
 * colorants are arranged, and whether two spaces can be merged. The helpers assemble small DeviceN
 * and Separation arrays in a fresh document, a PDFCSpace is wrapped around the array, and its
 * queries are compared with fixed answers. The last test runs one table of spaces three times:
 * directly, through an Indexed space, and through an Indexed space over that one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// Builds [/DeviceN names /DeviceCMYK <<>>], keeping the names in the order given, since several
// queries depend on position. The fourth element is an empty dictionary in the place of the tint
// transform, so these spaces serve questions about names and not conversions of colour.
CosObj deviceN(CosDoc c, std::initializer_list<const char*> names) {
    CosObj n = CosNewArray(c, false, static_cast<ASTArraySize>(names.size()));
    int i = 0;
    for (const char* t : names)
        CosArrayPut(n, i++, name(c, t));
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "DeviceN"));
    CosArrayPut(a, 1, n);
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, CosNewDict(c, false, 1));
    return a;
}

CosObj separation(CosDoc c, const char* colorant) {
    CosObj a = CosNewArray(c, false, 4);
    CosArrayPut(a, 0, name(c, "Separation"));
    CosArrayPut(a, 1, name(c, colorant));
    CosArrayPut(a, 2, name(c, "DeviceCMYK"));
    CosArrayPut(a, 3, CosNewDict(c, false, 1));
    return a;
}

} // namespace

TEST(PDFCSpaceColorants, BlackOnlyProcessAndInspection) {
    TestDoc d;
    CosDoc c = d.cos();
    // None colorants do not count against black-only: Black between two Nones still qualifies,
    // while Black with Cyan does not.
    PDFCSpace nbn(ASAtomNull, deviceN(c, {"None", "Black", "None"}));
    EXPECT_TRUE(nbn.isBlackOnly());
    PDFCSpace bc(ASAtomNull, deviceN(c, {"Black", "Cyan"}));
    EXPECT_FALSE(bc.isBlackOnly());
    EXPECT_TRUE(bc.isProcess());
    // Tints are 16.16 fixed point in the order of the space's colorants, here Cyan then Black. The
    // limit 62259 / 65536 is about 0.95, which full black passes; 6554 / 65536 is about 0.1 cyan,
    // enough to spoil the answer.
    const ASFixed blackFull[2] = {0, fixedOne}, cyanToo[2] = {6554, fixedOne};
    PDFCSpace cb(ASAtomNull, deviceN(c, {"Cyan", "Black"}));
    EXPECT_TRUE(cb.isBlackValue(blackFull, 62259));
    EXPECT_FALSE(cb.isBlackValue(cyanToo, 62259));
    // Text before "InspL_" does not matter, but the bare six characters with nothing after them
    // are not enough.
    PDFCSpace insp(ASAtomNull, separation(c, "XInspL_1"));
    EXPECT_TRUE(insp.isInspectionColor());
    PDFCSpace short6(ASAtomNull, separation(c, "InspL_"));
    EXPECT_FALSE(short6.isInspectionColor());
    // Three equal names answer 3, not the 2 that repeat the first one.
    PDFCSpace gold3(ASAtomNull, deviceN(c, {"Gold", "Gold", "Gold"}));
    EXPECT_EQ(gold3.countDuplicateColorants(), 3);
    PDFCSpace kcmy(ASAtomNull, deviceN(c, {"Black", "Cyan", "Magenta", "Yellow"}));
    int idx[4];
    // The indices come back in the order cyan, magenta, yellow, black, whatever the order in the
    // space: Cyan sits at 1, Magenta at 2, Yellow at 3 and Black at 0.
    ASSERT_TRUE(kcmy.getProcessIndices(idx, PDFCSpace::ProcessColorants::All));
    EXPECT_EQ(std::vector<int>(idx, idx + 4), (std::vector<int>{1, 2, 3, 0}));
    // Full colour needs the four process colorants in any order, whereas isDeviceNCMYK also
    // depends on their order.
    EXPECT_TRUE(kcmy.isFullColor());
    EXPECT_FALSE(kcmy.isDeviceNCMYK());
    PDFCSpace cmykog(ASAtomNull,
                     deviceN(c, {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}));
    EXPECT_TRUE(cmykog.isCMYKOG());
    PDFCSpace mk(ASAtomNull, deviceN(c, {"Magenta", "Black"}));
    // The mask has to match exactly. Magenta is 2 and Black is 8, so 8 alone fails because of the
    // extra Magenta.
    EXPECT_TRUE(mk.isProcessSet(2 | 8));
    EXPECT_FALSE(mk.isProcessSet(8));
    ASInt16 flags[8];
    PDFCSpace mixed(ASAtomNull, deviceN(c, {"None", "Gold", "None"}));
    EXPECT_TRUE(mixed.hasMisplacedNone(flags, PDFCSpace::MixedNone::Allowed));
    // Leading Nones stop at the first real colorant, so this is 1 although the space holds 2. The
    // index of Gold counts the None before it.
    EXPECT_EQ(mixed.countLeadingNone(), 1);
    EXPECT_EQ(mixed.countNoneColorants(), 2);
    EXPECT_EQ(mixed.colorantIndex(A("Gold")), 1);
}

TEST(PDFCSpaceColorants, InksAndMerging) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj labDict = CosNewDict(c, false, 1);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosObj labArr = CosNewArray(c, false, 2);
    CosArrayPut(labArr, 0, name(c, "Lab"));
    CosArrayPut(labArr, 1, labDict);
    PDFCSpace lab(ASAtomNull, labArr);
    // "CMYK" is asked of spaces that name no colorants at all: Lab says no, DeviceRGB says yes.
    EXPECT_FALSE(lab.usesColorant("CMYK"));
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    EXPECT_TRUE(rgb.usesColorant("CMYK"));
    PDFCSpace pattern(ASAtomNull, name(c, "Pattern"));
    // A bare Pattern has no underlying space to consult, and the answer for an ink is then yes.
    EXPECT_TRUE(pattern.usesInk(A("Cyan"), PDFCSpace::AllColorant::Ignored, CosNewNull()));
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    PDFCSpace black(ASAtomNull, separation(c, "Black"));
    PDFCSpace gold(ASAtomNull, separation(c, "Gold"));
    // Gray counts as Black, so it does not merge with a Black separation even with room for 4
    // colorants. With Gold the result has two, which fits a limit of 2 but not of 1.
    EXPECT_FALSE(gray.canMerge(black, 4, PDFCSpace::IndexedSpaces::AsTheyAre));
    EXPECT_TRUE(gray.canMerge(gold, 2, PDFCSpace::IndexedSpaces::AsTheyAre));
    EXPECT_FALSE(gray.canMerge(gold, 1, PDFCSpace::IndexedSpaces::AsTheyAre));
    PDFCSpace all(ASAtomNull, separation(c, "All"));
    EXPECT_TRUE(all.isAllSeparation());
    EXPECT_TRUE(all.usesInk(A("Gold"), PDFCSpace::AllColorant::Matches, CosNewNull()));
    EXPECT_FALSE(all.usesInk(A("Gold"), PDFCSpace::AllColorant::Ignored, CosNewNull()));
    PDFCSpace merged(ASAtomNull, deviceN(c, {"Gold", "Black"}));
    // Order matters: the colorants of the first argument have to come before those of the second.
    EXPECT_TRUE(merged.isMergeOf(gold, black));
    EXPECT_FALSE(merged.isMergeOf(black, gold));
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    // Black is already part of DeviceCMYK, so merging it in changes nothing; its zero-based place
    // there is 3.
    EXPECT_TRUE(cmyk.isMergeOf(cmyk, black));
    EXPECT_EQ(cmyk.indexOfColorantOf(black), 3);
    const ASAtom plates[2] = {A("Gold"), A("Spot")};
    EXPECT_TRUE(gold.usesAnyInk(plates, 2, PDFCSpace::AllColorant::Ignored, CosNewNull()));
    EXPECT_FALSE(gray.usesAnyInk(plates, 2, PDFCSpace::AllColorant::Ignored, CosNewNull()));
}

// Each query of a DeviceN or Separation space, and of an Indexed space over it, which answers as
// its base does (isDeviceNCMYK asks about the space itself). An Indexed space over an Indexed
// space has no usable base and answers no.
TEST(PDFCSpaceColorants, IndexedSpacesAnswerAsTheirBase) {
    TestDoc d;
    CosDoc c = d.cos();
    // The highest index is 0, so the table has one entry and the lookup string needs exactly comps
    // bytes, such as 4 for a CMYK base.
    auto indexed = [&](CosObj base, int comps) {
        CosObj a = CosNewArray(c, false, 4);
        CosArrayPut(a, 0, name(c, "Indexed"));
        CosArrayPut(a, 1, base);
        CosArrayPut(a, 2, integer(c, 0));
        const std::string lookup(comps, '\x80');
        CosArrayPut(a, 3, CosNewString(c, false, lookup.data(), lookup.size()));
        return a;
    };
    // The defaulted comparison checks all nine answers at once, and Answers{} means no to
    // everything with a count of 0. The initializers in ask and in the table are positional, so
    // they must follow the order of these members.
    struct Answers {
        bool deviceNCMYK, og, ogb, full, blackOnly, allNone, singleGold, usesGold;
        int nones;
        bool operator==(const Answers&) const = default;
    };
    auto ask = [](PDFCSpace& s) {
        return Answers{s.isDeviceNCMYK(),
                       s.isCMYKOG(),
                       s.isCMYKOGB(),
                       s.isFullColor(),
                       s.isBlackOnly(),
                       s.isAllNone(),
                       s.isSingleColorant("Gold"),
                       s.usesColorant("Gold"),
                       s.countNoneColorants()};
    };
    struct Case {
        const char* what;
        CosObj space;
        // Has to equal the number of colorants in space, because it sizes the lookup string.
        int comps;
        Answers expect;
    } cases[] = {
        {"CMYK",
         deviceN(c, {"Cyan", "Magenta", "Yellow", "Black"}),
         4,
         {true, false, false, true, false, false, false, false, 0}},
        {"CMYKOG",
         deviceN(c, {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}),
         6,
         {false, true, false, true, false, false, false, false, 0}},
        {"CMYKOGB",
         deviceN(c, {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue"}),
         7,
         {false, false, true, true, false, false, false, false, 0}},
        {"CMYKOG in another order",
         deviceN(c, {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green"}),
         6,
         {false, false, false, true, false, false, false, false, 0}},
        {"CMY, a spot, orange and green",
         deviceN(c, {"Cyan", "Magenta", "Yellow", "Gold", "Orange", "Green"}),
         6,
         {false, false, false, false, false, false, false, true, 0}},
        {"black between nones",
         deviceN(c, {"None", "Black", "None"}),
         3,
         {false, false, false, false, true, false, false, false, 2}},
        {"nones only",
         deviceN(c, {"None", "None"}),
         2,
         {false, false, false, false, false, true, false, false, 2}},
        {"gold",
         separation(c, "Gold"),
         1,
         {false, false, false, false, false, false, true, true, 0}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        PDFCSpace base(ASAtomNull, cs.space);
        EXPECT_TRUE(ask(base) == cs.expect);
        PDFCSpace viaIndex(ASAtomNull, indexed(cs.space, cs.comps));
        ASSERT_EQ(viaIndex.kind(), PDFCSpace::kIndexed);
        Answers fromBase = cs.expect;
        fromBase.deviceNCMYK = false;
        EXPECT_TRUE(ask(viaIndex) == fromBase);
        // The outer table has one byte per entry because its base, an Indexed space, has a single
        // component.
        PDFCSpace nested(ASAtomNull, indexed(indexed(cs.space, cs.comps), 1));
        EXPECT_TRUE(ask(nested) == (Answers{}));
    }
}
