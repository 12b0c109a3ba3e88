#include "jobticket/page_doc_tables.h"

#include <gtest/gtest.h>

#include "jdf/jdf_node.h"
#include "jdf/jdf_parser.h"

TEST(PageDocTable, GrowsWithUnsetEntriesBetween) {
    PageDocTable t;
    EXPECT_EQ(t.getDocument(0), -1);
    EXPECT_EQ(t.setEntry(5, 1, 2), 5);
    EXPECT_EQ(t.capacity(), 133);
    EXPECT_EQ(t.count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.getDocument(i), -1);
    EXPECT_EQ(t.setEntry(-1, 0, 0), -1);
    // Indexes at the cap are refused before anything is allocated.
    EXPECT_EQ(t.setEntry(PageDocTable::kMaxIndex, 0, 0), -1);
    EXPECT_EQ(t.setEntry(2000000000, 0, 0), -1);
    EXPECT_EQ(t.capacity(), 133);
    EXPECT_EQ(t.setEntry(PageDocTable::kMaxIndex - 1, 3, 0), PageDocTable::kMaxIndex - 1);
    t.reset();
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.getPageInDocument(0), -1);
}

TEST(PageDocTable, CountsPagesWithinDocumentsAndAnOpenEnd) {
    struct Case {
        std::vector<std::pair<int, int>> entries;  // document, page
        std::vector<std::pair<int, int>> expected; // index -> document, position
    } cases[] = {
        {{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}},
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {{{2, 4}, {2, -1}}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {{{3, -1}}, {{3, 0}, {-1, -1}}},
        {{{0, 0}, {1, -1}}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        PageDocTable t;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            t.setEntry(static_cast<int>(i), c.entries[i].first, c.entries[i].second);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.getDocument(static_cast<int>(i)), c.expected[i].first);
            EXPECT_EQ(t.getPageInDocument(static_cast<int>(i)), c.expected[i].second);
        }
    }
}

TEST(SheetSideList, KeepsEachTripleOnce) {
    SheetSideList list;
    EXPECT_EQ(list.add(nullptr, "A", "Front"), -1);
    EXPECT_EQ(list.add("S", "A", "Front"), 1);
    EXPECT_EQ(list.add("S", "A", "Front"), 1);
    EXPECT_EQ(list.add("S", "A", nullptr), 2);
    EXPECT_TRUE(list.contains("S", "A", ""));
    EXPECT_FALSE(list.contains("s", "A", ""));
    JDF::JDFDoc doc = JDF::JDFParser().ParseString(
        "<JDF><ResourcePool><RunList ID=\"R\" PartIDKeys=\"SignatureName SheetName Side\" "
        "SignatureName=\"S\"><RunList SheetName=\"B\"><RunList Side=\"Back\"/>"
        "<RunList Side=\"Odd\"/></RunList></RunList></ResourcePool></JDF>");
    JDF::JDFResource root(doc.GetJDFRoot().GetResourcePool().GetElement("RunList"));
    std::vector<JDF::JDFResource> leaves = root.GetLeaves();
    KvJDF_AddSheetSide(list, leaves[0], SheetSideEntry::Added);
    KvJDF_AddSheetSide(list, leaves[1], SheetSideEntry::Added);
    KvJDF_AddSheetSide(list, leaves[1], SheetSideEntry::Skipped);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.side(2), "Back");
    EXPECT_EQ(list.sheetName(3), "B");
    EXPECT_EQ(list.side(3), "???");
    list.clear();
    EXPECT_EQ(list.count(), 0);
}
