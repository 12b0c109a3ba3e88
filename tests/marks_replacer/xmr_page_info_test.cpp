/*
 * Checks which separations and which of the four process colours belong to a placement index of a
 * partitioned page list. One XMR_PageInfo object answers all the cases in turn, moving forwards,
 * back and out of range, so state kept from an earlier index would show in a later answer. The
 * list has to be set before the first useful query, and reset returns the object to having none.
 */
#include "marks_replacer/xmr_page_info.h"

#include <gtest/gtest.h>

#include "marks_replacer/support/xmr_fixture.h"
#include "marks_replacer/xmr_jdf_util.h"
#include "support/test_support.h"

namespace {

// A page list in two partitions: pages 0-1 (page 1 without own separations, so it takes its
// partition's) and pages 2-4 (page 3 has no PageData), plus a partition with a malformed list.
const char* const kPageListTicket = R"({
  "resources": [{"tag": "PageList", "attrs": {"ID": "pl", "PartIDKeys": "PartVersion"},
    "children": [
      {"tag": "PageList", "attrs": {"PartVersion": "A", "KVX:PgPlIdx": "0 ~ 1"}, "children": [
        {"tag": "SeparationSpec", "attrs": {"Name": "Gold"}},
        {"tag": "PageData", "attrs": {"KVX:PgPlIdx": "0"}, "children": [
          {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}},
          {"tag": "SeparationSpec", "attrs": {"Name": "Black"}}]},
        {"tag": "PageData", "attrs": {"KVX:PgPlIdx": "1"}}]},
      {"tag": "PageList", "attrs": {"PartVersion": "B", "KVX:PgPlIdx": "2 ~ 4"}, "children": [
        {"tag": "PageData", "attrs": {"KVX:PgPlIdx": "2"}, "children": [
          {"tag": "SeparationSpec", "attrs": {"Name": "Magenta"}},
          {"tag": "SeparationSpec", "attrs": {"Name": "Yellow"}},
          {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}},
          {"tag": "SeparationSpec", "attrs": {"Name": "Black"}}]},
        {"tag": "PageData", "attrs": {"KVX:PgPlIdx": "4"}}]},
      {"tag": "PageList", "attrs": {"PartVersion": "C", "KVX:PgPlIdx": "five"}, "children": [
        {"tag": "PageData", "attrs": {"KVX:PgPlIdx": "5"}}]}]}],
  "links": [{"name": "PageList", "rRef": "pl", "usage": "Input"}]})";

} // namespace

TEST(XMR_PageInfo, SeparationsOfAPlacementIndex) {
    fptest::TempDir dir;
    JDF::JDFDoc doc =
        xmrtest::parseTicket(xmrtest::writeTicket(dir.path(), "pl.jdf", kPageListTicket));
    XMR_PageInfo info;
    JDF::vWString names;
    bool usage[4] = {true, true, true, true};
    // Without a page list the query fails and does not crash.
    EXPECT_FALSE(info.getColors(0, names)); // no page list yet
    info.setPageList(JDF::JDFResource(
        XMR_JDFUtil().getInputResource(doc.GetJDFRoot(), u"PageList")));
    // The flags stand in the order cyan, magenta, yellow, black: index 0 with Cyan and Black gives
    // {true, false, false, true}. Index 4 differs from index 3: it has a PageData, so it is found,
    // but neither it nor its partition names a separation, so the names are empty and the flags
    // all false.
    struct Case {
        int index;
        bool found;
        std::vector<std::string> names;
        std::array<bool, 4> cmyk;
    } cases[] = {
        {0, true, {"Cyan", "Black"}, {true, false, false, true}},
        {1, true, {"Gold"}, {false, false, false, false}}, // the partition's separations
        {2, true, {"Magenta", "Yellow", "Cyan", "Black"}, {true, true, true, true}},
        {0, true, {"Cyan", "Black"}, {true, false, false, true}}, // back to the first leaf
        {3, false, {}, {true, true, true, true}},  // in range, no PageData
        {4, true, {}, {false, false, false, false}},
        {5, false, {}, {true, true, true, true}},  // malformed range list
        {-1, false, {}, {true, true, true, true}},
        {9, false, {}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Both outputs start with wrong values. The names must be emptied even when the index is
        // not found, while the usage flags are then left alone, which is why the failing rows
        // expect four times true.
        names = {u"stale"};
        std::fill(usage, usage + 4, true);
        EXPECT_EQ(info.getColors(c.index, names), c.found);
        std::vector<std::string> got;
        for (const JDF::WString& n : names)
            got.push_back(n.getUTF8());
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(info.getCMYKUsage(c.index, usage), c.found);
        EXPECT_EQ((std::array<bool, 4>{usage[0], usage[1], usage[2], usage[3]}), c.cmyk);
        // The index is remembered for failed queries too, including -1 and 9.
        EXPECT_EQ(info.currentIndex(), c.index);
    }
    info.reset();
    // After a reset the index is -1, the same value that a query for -1 leaves behind.
    EXPECT_EQ(info.currentIndex(), -1);
    EXPECT_TRUE(info.pageList().isNull());
    EXPECT_FALSE(info.getPageData(0));
}
