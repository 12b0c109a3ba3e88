#include "jdf/jdf_node.h"

#include "jdf/exception.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_parser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace JDF;

TEST(JDFNode, AddsResourcesWithLinksAndFindsThem) {
    JDFDoc doc(JDFDoc::kJDF);
    JDFNode root = doc.GetJDFRoot();
    ASSERT_FALSE(root.isNull());
    root.SetType("Product");
    JDFNode imposition = root.AddJDFNode("Imposition");
    JDFResource layout = imposition.AddResource("Layout", "Parameter", "Input");
    JDFResource surface = imposition.AddResource("RunList", "Parameter", "Output");
    EXPECT_NE(layout.GetID(), surface.GetID());
    EXPECT_NE(layout.GetID(), imposition.GetID());
    EXPECT_EQ(layout.GetResourceClass(), WString("Parameter"));
    EXPECT_THROW(imposition.AddResource("X", "Parameter", "Sideways"), IllegalArgumentException);

    ASSERT_EQ(root.GetChildJDFNodes().size(), 1u);
    std::vector<JDFResourceLink> links = imposition.GetResourceLinks("Layout");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].GetUsage(), WString("Input"));
    EXPECT_EQ(links[0].GetLinkedResourceName(), WString("Layout"));
    EXPECT_EQ(links[0].GetTarget(), layout);
    EXPECT_EQ(imposition.GetResourceLinks().size(), 2u);

    // Written and read back, the structure is the same; xmllint reads it.
    fptest::TempDir dir;
    WString path((dir / "job.jdf").string());
    doc.Write2File(path);
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", path.getUTF8()}).exitCode, 0);
    JDFDoc back = JDFParser().ParseFile(path);
    JDFNode node = back.GetJDFRoot().GetChildJDFNodes().at(0);
    EXPECT_EQ(node.GetType(), WString("Imposition"));
    EXPECT_EQ(node.GetResourceLinks("RunList").at(0).GetTarget().GetID(), surface.GetID());
}

TEST(JDFResource, FindsResourcesOfAncestorsAndPartitions) {
    JDFDoc doc = JDFParser().ParseString(
        "<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n1\" Type=\"Product\">"
        "<ResourcePool><Layout ID=\"L1\" Class=\"Parameter\" PartIDKeys=\"SheetName Side\">"
        "<Layout SheetName=\"S1\"><Layout Side=\"Front\"/></Layout><Layout SheetName=\"S2\"/>"
        "</Layout></ResourcePool>"
        "<JDF ID=\"n2\" Type=\"Imposition\"><ResourceLinkPool>"
        "<LayoutLink rRef=\"L1\" Usage=\"Input\"/><MediaLink rRef=\"missing\" Usage=\"Input\"/>"
        "</ResourceLinkPool></JDF></JDF>");
    JDFNode child = doc.GetJDFRoot().GetChildJDFNodes().at(0);
    JDFResource layout = child.GetResourceLinks("Layout").at(0).GetTarget();
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(layout.GetID(), WString("L1"));
    std::vector<WString> keys = layout.GetPartIDKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], WString("Side"));
    EXPECT_EQ(layout.GetPartitions().size(), 2u);
    EXPECT_TRUE(child.GetResourceLinks("Media").at(0).GetTarget().isNull());
    EXPECT_TRUE(child.GetResourcePool().isNull());
    EXPECT_TRUE(JDFDoc(JDFDoc::kJMF).GetJDFRoot().isNull());
}
