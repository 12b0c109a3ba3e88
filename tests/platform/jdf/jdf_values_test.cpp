// The readings of JDF values beside the number lists: "INF", the two booleans, enumerations,
// number ranges, CMYK and Lab; and the child elements a partition inherits.
#include "jdf/jdf_values.h"

#include "jdf/exception.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_parser.h"

#include <gtest/gtest.h>

#include <limits>

using namespace JDF;

TEST(JDFValues, NumbersAndIntegersTakeInfAndNothingElse) {
    EXPECT_EQ(JDFToDouble(WString("INF")), std::numeric_limits<double>::max());
    EXPECT_EQ(JDFToDouble(WString(" -INF ")), std::numeric_limits<double>::lowest());
    EXPECT_EQ(JDFToDouble(WString("12.5")), 12.5);
    EXPECT_EQ(JDFToInteger(WString("INF")), std::numeric_limits<int>::max());
    EXPECT_EQ(JDFToInteger(WString("-INF")), std::numeric_limits<int>::min());
    EXPECT_EQ(JDFToInteger(WString("-17")), -17);
    for (const char* bad : {"", "inf", "Infinity", "nan", "1e400", "12pt", "INF INF"})
        EXPECT_THROW(JDFToDouble(WString(bad)), IllegalArgumentException) << bad;
    for (const char* bad : {"", "1.5", "2147483648", "-2147483649", "0x10", "inf", "7 8"})
        EXPECT_THROW(JDFToInteger(WString(bad)), IllegalArgumentException) << bad;
}

TEST(JDFValues, TheJdfBooleanIsLenientTheStrictOneIsNot) {
    struct Case {
        const char* text;
        bool lenient;
        int strict; // 1 true, 0 false, -1 throws
    } cases[] = {
        {"true", true, 1}, {"false", false, 0}, {" true ", true, -1}, {"TRUE", false, -1},
        {"1", false, -1},  {"yes", false, -1},  {"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JDFToBoolean(WString(c.text)), c.lenient);
        if (c.strict < 0)
            EXPECT_THROW(JDFToStrictBoolean(WString(c.text)), IllegalArgumentException);
        else
            EXPECT_EQ(JDFToStrictBoolean(WString(c.text)), c.strict == 1);
    }
}

TEST(JDFValues, AnUnlistedEnumerationValueIsUnknownAtPositionZero) {
    const JDFEnumeration mirror{"None", "FeedDirection", "MediaWidth", "Both"};
    EXPECT_EQ(mirror.GetEnum(WString("None")), 1);
    EXPECT_EQ(mirror.GetEnum(WString("Both")), 4);
    EXPECT_EQ(mirror.GetEnum(WString("both")), 0);
    EXPECT_EQ(mirror.GetEnum(WString("")), 0);
    EXPECT_EQ(mirror.GetName(2), WString("FeedDirection"));
    EXPECT_EQ(mirror.GetName(0), WString("Unknown"));
    EXPECT_EQ(mirror.GetName(9), WString("Unknown"));
}

TEST(JDFValues, NumberRangesAndColours) {
    const JDFNumberRange single(WString("150"));
    EXPECT_EQ(single.GetLeft(), 150);
    EXPECT_EQ(single.GetRight(), 150);
    const JDFNumberRange open(WString(" 0 ~ INF"));
    EXPECT_EQ(open.GetLeft(), 0);
    EXPECT_EQ(open.GetRight(), std::numeric_limits<double>::max());
    EXPECT_TRUE(open.InRange(1e300));
    for (const char* bad : {"", "1 ~", "~ 2", "1 ~ 2 ~ 3", "a ~ b", "1 2"})
        EXPECT_THROW(JDFNumberRange(WString(bad)), IllegalArgumentException) << bad;

    const JDFCMYKColor cmyk(WString("0 0.5 1 0.25"));
    EXPECT_EQ(cmyk.GetM(), 0.5);
    EXPECT_EQ(cmyk.GetK(), 0.25);
    const JDFLabColor lab(WString("50 -20 30"));
    EXPECT_EQ(lab.GetA(), -20);
    EXPECT_THROW(JDFCMYKColor(WString("0 0 1")), IllegalArgumentException);
    EXPECT_THROW(JDFLabColor(WString("50 -20 30 1")), IllegalArgumentException);
    EXPECT_THROW(JDFLabColor(WString("50 x 30")), IllegalArgumentException);
}

TEST(JDFResource, ChildElementsComeFromTheNearestPartitionThatHasSome) {
    JDFDoc doc = JDFParser().ParseString(
        "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n1\" Type=\"Product\">"
        "<ResourcePool><ScreeningParams ID=\"S\" Class=\"Parameter\" "
        "PartIDKeys=\"SignatureName SheetName\" PartUsage=\"Implicit\">"
        "<ScreenSelector Angle=\"1\"/><ScreenSelector Angle=\"2\"/>"
        "<ScreeningParams SignatureName=\"A\"><ScreeningParams SheetName=\"1\">"
        "<ScreenSelector Angle=\"3\"/></ScreeningParams>"
        "<ScreeningParams SheetName=\"2\"/></ScreeningParams>"
        "</ScreeningParams></ResourcePool></JDF>");
    const JDFResource root(doc.GetJDFRoot().GetResourcePool().GetChildElements().at(0));
    struct Case {
        const char* sheet;
        std::vector<const char*> angles;
    } cases[] = {{"1", {"3"}}, {"2", {"1", "2"}}, {"9", {"1", "2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        JDFAttributeMap map;
        map.put("SignatureName", "A");
        map.put("SheetName", c.sheet);
        const JDFResource p = root.GetPartition(map, JDFResource::PartUsage_Implicit);
        ASSERT_FALSE(p.isNull());
        const std::vector<KElement> got = p.GetInheritedElements("ScreenSelector");
        ASSERT_EQ(got.size(), c.angles.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].GetAttribute("Angle"), WString(c.angles[i]));
        EXPECT_TRUE(p.HasInheritedElement("ScreenSelector"));
        EXPECT_FALSE(p.HasInheritedElement("TrappingParams"));
    }
    EXPECT_TRUE(root.GetInheritedElements("Nothing").empty());
}
