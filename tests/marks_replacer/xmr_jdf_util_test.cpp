/*
 * Checks how linked resources are looked up in a job node and how a ColorantControl's lists decide
 * what happens to a colour name. Tickets are described as JSON, written and parsed through the
 * fixture, and the parsed document stays in scope while its elements are used. The colorant tests
 * build their tickets from small JSON pieces, find the control through its input link and then ask
 * for process colour and target. Both parts use tables of cases, so a new rule is usually one more
 * row.
 */
#include "marks_replacer/xmr_jdf_util.h"

#include <gtest/gtest.h>

#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

using JDF::KElement;
using JDF::WString;

namespace {

// A node with two ColorantControls (input and output), a RunList linked twice (Document and
// Marks process usages) and a KVX extension resource.
const char* const kLinkedTicket = R"({
  "resources": [
    {"tag": "ColorantControl", "attrs": {"ID": "ccIn"}},
    {"tag": "ColorantControl", "attrs": {"ID": "ccOut"}},
    {"tag": "RunList", "attrs": {"ID": "rlDoc"}},
    {"tag": "RunList", "attrs": {"ID": "rlMarks"}},
    {"tag": "KVX:ImposerParams", "attrs": {"ID": "imp"}}
  ],
  "links": [
    {"name": "ColorantControl", "rRef": "ccOut", "usage": "Output"},
    {"name": "RunList", "rRef": "rlMarks", "usage": "Input", "processUsage": "Marks"},
    {"name": "ColorantControl", "rRef": "ccIn", "usage": "Input"},
    {"name": "RunList", "rRef": "rlDoc", "usage": "Input", "processUsage": "Document"},
    {"name": "KVX:ImposerParams", "rRef": "imp", "usage": "Input"},
    {"name": "Media", "rRef": "missing", "usage": "Input"}
  ]})";

// Keeps the order of the elements, so one comparison checks which resources were found and in
// which sequence.
std::vector<std::string> idsOf(const std::vector<KElement>& elements) {
    std::vector<std::string> ids;
    for (const KElement& e : elements)
        ids.push_back(e.GetAttribute(u"ID").getUTF8());
    return ids;
}

} // namespace

// The links stand in another order than the resources: ccOut is linked before ccIn but defined
// after it. The expected {"ccOut", "ccIn"} therefore shows that the link pool sets the order, not
// the resource pool.
TEST(XMR_JDFUtil, FindsLinkedResourcesByNameUsageAndProcessUsageInPoolOrder) {
    fptest::TempDir dir;
    JDF::JDFDoc doc = xmrtest::parseTicket(xmrtest::writeTicket(dir.path(), "j.jdf",
                                                                kLinkedTicket));
    const JDF::JDFNode node = doc.GetJDFRoot();
    const XMR_JDFUtil util;
    // An empty usage or process usage filters nothing: RunList with "Input" and no process usage
    // finds both run lists, and adding "Document" leaves rlDoc alone.
    struct Case {
        const char* name;
        const char* usage;
        const char* processUsage;
        std::vector<std::string> ids;
    } cases[] = {
        {"ColorantControl", "", "", {"ccOut", "ccIn"}},
        {"ColorantControl", "Input", "", {"ccIn"}},
        {"ColorantControl", "Output", "", {"ccOut"}},
        {"RunList", "Input", "", {"rlMarks", "rlDoc"}},
        {"RunList", "Input", "Document", {"rlDoc"}},
        {"RunList", "", "Marks", {"rlMarks"}},
        {"RunList", "Output", "", {}},
        {"KVX:ImposerParams", "Input", "", {"imp"}},
        // A link whose resource is missing names nothing.
        {"Media", "", "", {}},
        {"Layout", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.usage + "/" + c.processUsage);
        EXPECT_EQ(idsOf(util.getLinkedResources(node, c.name, c.usage, c.processUsage)), c.ids);
    }
    EXPECT_EQ(idsOf(util.getInputResources(node, u"ColorantControl")),
              std::vector<std::string>{"ccIn"});
    // The single form takes the first match, here rlMarks because its link precedes that of rlDoc,
    // and gives a null element when nothing matches.
    EXPECT_EQ(util.getInputResource(node, u"RunList").GetAttribute(u"ID"), "rlMarks");
    EXPECT_TRUE(util.getInputResource(node, u"Layout").isNull());
}

// A resource that exists but is not linked does not count as an input, and a null node gives an
// empty list as well.
TEST(XMR_JDFUtil, NodeWithoutLinkPoolOrNullNodeHasNoResources) {
    fptest::TempDir dir;
    JDF::JDFDoc doc = xmrtest::parseTicket(xmrtest::writeTicket(
        dir.path(), "j.jdf", R"({"resources": [{"tag": "RunList", "attrs": {"ID": "r"}}]})"));
    const XMR_JDFUtil util;
    EXPECT_TRUE(util.getInputResources(doc.GetJDFRoot(), u"RunList").empty());
    EXPECT_TRUE(util.getInputResources(JDF::JDFNode(), u"RunList").empty());
}

namespace {

// Gives the JSON of one element with a SeparationSpec child per name. Names and extraAttrs go in
// unescaped, so extraAttrs has to be ready-made "key": "value" text and a name must not hold a
// quote. An empty name is written as Name="" and not left out.
std::string separations(const std::string& tag, const std::vector<std::string>& names,
                        const std::string& extraAttrs = "") {
    std::string out = R"({"tag": ")" + tag + R"(", "attrs": {)" + extraAttrs + R"(}, "children": [)";
    for (size_t i = 0; i < names.size(); ++i)
        out += std::string(i ? "," : "") + R"({"tag": "SeparationSpec", "attrs": {"Name": ")" +
               names[i] + R"("}})";
    return out + "]}";
}

// A ticket whose only resource is a ColorantControl with the given children.
JDF::JDFDoc colorantTicket(const fptest::TempDir& dir, const std::vector<std::string>& children) {
    // The children are finished JSON objects, so they need just commas between them; an empty
    // vector gives a control without children.
    std::string kids;
    for (size_t i = 0; i < children.size(); ++i)
        kids += (i ? "," : "") + children[i];
    const std::string json = R"({"resources": [{"tag": "ColorantControl", "attrs": {"ID": "cc"},
        "children": [)" + kids + R"(]}], "links": [{"name": "ColorantControl", "rRef": "cc",
        "usage": "Input"}]})";
    // The file name is fixed, so a test that needs two tickets has to pass two folders.
    return xmrtest::parseTicket(xmrtest::writeTicket(dir.path(), "cc.jdf", json));
}

// Goes through the ticket's input link. The element belongs to the caller's document, which has to
// stay in scope while it is used.
KElement colorantControlOf(const JDF::JDFDoc& doc) {
    return XMR_JDFUtil().getInputResource(doc.GetJDFRoot(), u"ColorantControl");
}

} // namespace

TEST(XMR_ColorantControl, AbsentControlKnowsOnlyTheFourProcessNames) {
    // The braces matter: with parentheses, cc(KElement()) would declare a function and not an
    // object.
    const XMR_ColorantControl cc{KElement()};
    EXPECT_TRUE(cc.colorantOrder.empty() && cc.colorantParams.empty() && cc.aliasMap.empty() &&
                cc.deviceNSeparations.empty());
    // "Ignore" is the answer for a process colour that is not listed for output, "Process" the one
    // for a name the control knows nothing about. The comparison is exact, so "black" counts as
    // unknown.
    struct Case {
        const char* name;
        bool process;
        const char* target;
    } cases[] = {{"Cyan", true, "Ignore"},     {"Magenta", true, "Ignore"},
                 {"Yellow", true, "Ignore"},   {"Black", true, "Ignore"},
                 {"black", false, "Process"},  {"PANTONE 185 C", false, "Process"},
                 {"", false, "Process"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cc.isProcessColor(c.name), c.process);
        EXPECT_EQ(cc.getTarget(c.name), c.target);
    }
}

// The names overlap on purpose, so that each rule has to beat a later one. An alias gives its
// replacement name, ColorantOrder gives "Output", a process colour or a ColorantParams entry gives
// "Ignore", and what is left gives "Process".
TEST(XMR_ColorantControl, TargetsFollowAliasOrderProcessAndParamsInThatOrder) {
    fptest::TempDir dir;
    JDF::JDFDoc doc = colorantTicket(
        dir, {separations("ColorantOrder", {"Cyan", "Magenta", "Gold", "Orange", "Varnish"}),
              separations("ColorantParams", {"Gold", "Silver", "Orange"}),
              separations("ColorantAlias", {"Varnish", "Lack"},
                          R"("ReplacementColorantName": "Coating")"),
              separations("ColorantAlias", {"Lack", "Goldfarbe", ""},
                          R"("ReplacementColorantName": "Gold")"),
              separations("ColorantAlias", {"Silver"}, R"("ReplacementColorantName": "")"),
              separations("DeviceNSpace", {"Cyan", "Magenta", "Yellow", "Black", "Orange"}),
              separations("DeviceNSpace", {"Green"})});
    const XMR_ColorantControl cc(colorantControlOf(doc));
    EXPECT_EQ(cc.colorantOrder.size(), 5u);
    EXPECT_EQ(cc.colorantParams.size(), 3u);
    // The first alias of a name wins; an empty replacement or name adds nothing.
    ASSERT_EQ(cc.aliasMap.size(), 3u);
    // Six alias names are offered: Varnish, Lack, Lack again, Goldfarbe, an empty one, and Silver
    // with an empty replacement. The second Lack and the last two empty cases are dropped, which
    // leaves three in ticket order. The size is asserted first because the indexes below depend on
    // it.
    EXPECT_EQ(cc.aliasMap[0].first, "Varnish");
    EXPECT_EQ(cc.aliasMap[1].first, "Lack");
    EXPECT_EQ(cc.aliasMap[1].second, "Coating");
    EXPECT_EQ(cc.aliasMap[2].first, "Goldfarbe");
    // Only the first DeviceNSpace counts.
    EXPECT_EQ(cc.deviceNSeparations.size(), 5u);
    // An alias is followed one step only: Goldfarbe gives "Gold", not the "Output" that Gold
    // itself would give. The process flag and the target are separate answers, as Cyan and Orange
    // are process colours and still go to output.
    struct Case {
        const char* name;
        bool process;
        const char* target;
    } cases[] = {
        {"Varnish", false, "Coating"}, // alias wins over ColorantOrder
        {"Lack", false, "Coating"},
        {"Goldfarbe", false, "Gold"},
        {"Cyan", true, "Output"},      // listed for output
        {"Gold", false, "Output"},     // order before params
        {"Orange", true, "Output"},    // a DeviceN process colour, but listed for output
        {"Yellow", true, "Ignore"},    // process colour not in the order
        {"Silver", false, "Ignore"},   // in params only
        {"Green", false, "Process"},   // second DeviceNSpace is not read
        {"Spot 1", false, "Process"},
        {"cyan", false, "Process"},    // exact comparisons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cc.isProcessColor(c.name), c.process);
        EXPECT_EQ(cc.getTarget(c.name), c.target);
    }
}

TEST(XMR_ColorantControl, DeviceNOrangeIsProcessAndIgnoredUnlessOrdered) {
    fptest::TempDir dir;
    JDF::JDFDoc doc = colorantTicket(
        dir, {separations("DeviceNSpace", {"Cyan", "Magenta", "Yellow", "Black", "Orange"})});
    XMR_ColorantControl cc(colorantControlOf(doc));
    EXPECT_TRUE(cc.isProcessColor(u"Orange"));
    EXPECT_EQ(cc.getTarget(u"Orange"), "Ignore");
    // With a DeviceN list the four names are process colours only when listed.
    EXPECT_TRUE(cc.isProcessColor(u"Black"));
    // Loading a null element clears the DeviceN list, and process colours are again the four
    // standard names. Orange thus changes from "Ignore" to "Process".
    cc.setColorantControl(KElement());
    EXPECT_TRUE(cc.deviceNSeparations.empty());
    EXPECT_FALSE(cc.isProcessColor(u"Orange"));
    EXPECT_EQ(cc.getTarget(u"Orange"), "Process");
}

// The second ticket has just ColorantParams, so a list left over from the first would show up in
// the targets.
TEST(XMR_ColorantControl, ReloadReplacesEveryListAndResetEmptiesThem) {
    fptest::TempDir dir;
    JDF::JDFDoc a = colorantTicket(dir, {separations("ColorantOrder", {"Gold"}),
                                         separations("ColorantAlias", {"X"},
                                                     R"("ReplacementColorantName": "Gold")")});
    XMR_ColorantControl cc(colorantControlOf(a));
    EXPECT_EQ(cc.getTarget(u"X"), "Gold");
    // A second folder, because both tickets are written under the same file name.
    fptest::TempDir dir2;
    JDF::JDFDoc b = colorantTicket(dir2, {separations("ColorantParams", {"Gold"})});
    cc.setColorantControl(colorantControlOf(b));
    EXPECT_TRUE(cc.colorantOrder.empty());
    EXPECT_TRUE(cc.aliasMap.empty());
    // Gold was in the order of the first ticket and is only in the params of the second. With the
    // old order still loaded the answer would be "Output".
    EXPECT_EQ(cc.getTarget(u"Gold"), "Ignore");
    EXPECT_EQ(cc.getTarget(u"X"), "Process");
    // colorantParams is the one list the second ticket filled, so it is the one that shows the
    // reset.
    cc.reset();
    EXPECT_TRUE(cc.colorantParams.empty());
}
