/*
 * Checks how PDFTool reads the orders and sheet entries in the KRVS_Tools dictionary of a page and
 * acts on them: it counts, sorts, adds blank backs and looks for content or transparency. The
 * setters write SheetOrder or Sheet into small documents that were never really imposed, the tool
 * runs on the same document, and the result is read back from it. Where pages may move,
 * markWidths() has to run before the operation, so that widths() can tell afterwards which page
 * stands where.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sheet_item.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;

namespace {

// The order of the members matters: the tool is built from doc and the address of info, so both
// must be constructed before it and destroyed after it.
struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

// Fetches the KRVS_Tools dictionary of the page and creates it when it is missing, so setting one
// key keeps those already there.
CosObj tools(TestDoc& doc, int page) {
    CosObj t = CosDictGetKeyString(doc.page(page), "KRVS_Tools");
    if (CosObjGetType(t) != CosDict) {
        t = dict(doc.cos());
        CosDictPutKeyString(doc.page(page), "KRVS_Tools", t);
    }
    return t;
}

// One value is stored as a plain integer and several as an array, the two forms getSheetOrder()
// has to read. In an array the third number is the flag, which may be left out.
void setOrder(TestDoc& doc, int page, std::initializer_list<double> order) {
    CosObj value = order.size() == 1 ? integer(doc.cos(), static_cast<int>(*order.begin()))
                                     : numbers(doc.cos(), order);
    CosDictPutKeyString(tools(doc, page), "SheetOrder", value);
}

// A "Sheet" entry: a placed page (order >= 0) or a mark (order < 0, front flag given).
CosObj entry(CosDoc c, int order, int fold = 0, int fid = -1, int front = -1) {
    // A fold of 0 and a fid or front of -1 leave their keys out, so a test can tell a missing key
    // from a false one. Mark becomes true only for a negative order with a front flag: entry(c,
    // -2) has a negative order but Mark false.
    CosObj e = dict(c);
    CosDictPutKeyString(e, "Mark", CosNewBoolean(c, false, order < 0 && front >= 0));
    CosDictPutKeyString(e, "Order", integer(c, order));
    if (fold)
        CosDictPutKeyString(e, "FoldID", integer(c, fold));
    if (fid >= 0)
        CosDictPutKeyString(e, "FID", integer(c, fid));
    if (front >= 0)
        CosDictPutKeyString(e, "Front", CosNewBoolean(c, false, front != 0));
    return e;
}

void setSheet(TestDoc& doc, int page, const std::vector<CosObj>& entries) {
    CosObj a = CosNewArray(doc.cos(), false, static_cast<ASInt32>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), entries[i]);
    CosDictPutKeyString(tools(doc, page), "Sheet", a);
}

// The first MediaBox x1 of each page identifies it (pages are made 100 + 10 i wide).
std::vector<int> widths(PDFTool& tool) {
    // Read after an operation, the list gives the old positions: 120 is the page that stood at
    // index 2 when the widths were set.
    std::vector<int> out;
    for (int32_t i = 0; i < tool.numPages(); ++i) {
        double box[4];
        tool.getPageBox(i, "MediaBox", box);
        out.push_back(static_cast<int>(box[2]));
    }
    return out;
}

// Numbers the pages by their present place, so page 3 becomes 130 wide. Calling it again after
// pages have moved would wipe out the trace.
void markWidths(Fixture& f) {
    for (int32_t i = 0; i < f.tool.numPages(); ++i) {
        const double box[4] = {0, 0, 100.0 + 10 * i, 200};
        ASSERT_TRUE(f.tool.setPageBox(i, "MediaBox", box));
    }
}

// With the flag set or missing the odd order comes first, with the flag clear the even one: 3, 2,
// 0 reads as 2 and 3, while 2, 3 reads as 3 and 2. Equal orders and a plain integer give the same
// number twice.
TEST(SheetOrder, ReadsOrdersAndSwapsPairsByTheirFlag) {
    struct Case {
        const char* label;
        std::initializer_list<double> order; // empty: no KRVS_Tools
        bool ok;
        int32_t first, second;
    };
    const Case cases[] = {
        {"[3 2 0]: odd first, flag clear: swapped", {3, 2, 0}, true, 2, 3},
        {"[3 2 1]: odd first, flag set: kept", {3, 2, 1}, true, 3, 2},
        {"[2 3]: flag missing counts as set, even first: swapped", {2, 3}, true, 3, 2},
        {"[4 4 0]: single order", {4, 4, 0}, true, 4, 4},
        {"integer 7", {7}, true, 7, 7},
        {"no KRVS_Tools", {}, false, 5, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Fixture f(6);
        if (k.order.size() > 0)
            setOrder(f.doc, 5, k.order);
        int32_t a = -1, b = -1;
        EXPECT_EQ(f.tool.getSheetOrder(5, &a, &b), k.ok);
        EXPECT_EQ(a, k.first);
        EXPECT_EQ(b, k.second);
    }
    Fixture f(1);
    // A SheetOrder of the wrong type makes the call return false, and the order falls back to the
    // page number: 0 here, and 5 in the case without KRVS_Tools.
    CosDictPutKeyString(tools(f.doc, 0), "SheetOrder", name(f.doc.cos(), "X"));
    int32_t a = -1, b = -1;
    EXPECT_FALSE(f.tool.getSheetOrder(0, &a, &b));
    EXPECT_EQ(a, 0);
}

// On page 0 the orders 4 and 9 are counted, the entries -1 and -2 only as negative, and the mark's
// Front makes it a back. On page 1 FID 2 selects fold 2, so 3 and 7 count and order 5 of fold 1 is
// left out; without a Front key the side is a front.
TEST(SheetOrder, SheetInfoCountsThePagesOfItsFold) {
    Fixture f(3);
    CosDoc c = f.doc.cos();
    setSheet(f.doc, 0, {entry(c, -1, 0, -1, 0), entry(c, 4), entry(c, 9), entry(c, -2)});
    setSheet(f.doc, 1, {entry(c, 3, 2, 2), entry(c, 5, 1), entry(c, 7, 2)});
    setSheet(f.doc, 2, {entry(c, 1), integer(c, 3)});
    int32_t count, negative, lowest, highest, fold;
    bool front;
    ASSERT_TRUE(f.tool.getSheetInfo(0, &count, &negative, &lowest, &highest, &front, &fold));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(negative, 2);
    EXPECT_EQ(lowest, 4);
    EXPECT_EQ(highest, 9);
    EXPECT_FALSE(front);
    EXPECT_EQ(fold, 0);
    ASSERT_TRUE(f.tool.getSheetInfo(1, &count, &negative, &lowest, &highest, &front, &fold));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lowest, 3);
    EXPECT_EQ(highest, 7);
    EXPECT_TRUE(front);
    EXPECT_EQ(fold, 2);
    // A single array element that is not a dictionary makes the whole call fail, although the
    // entry before it is sound.
    EXPECT_FALSE(f.tool.getSheetInfo(2, &count, &lowest, &highest, &front));
}

// Order 1 is the back of 0, but 2 has no 3 after it, so a blank goes in at index 3 and the count
// rises to 5. Order 4 is the last page and gets no blank.
TEST(SheetOrder, BlankBacksFollowFrontsWithoutTheirBack) {
    Fixture f(4);
    const std::initializer_list<double> orders[] = {{0}, {1}, {2}, {4}};
    for (int i = 0; i < 4; ++i)
        setOrder(f.doc, i, orders[i]);
    const double trim[4] = {10, 10, 90, 190};
    markWidths(f);
    // The TrimBox is set only on the front that lacks its back. Finding it on the new page shows
    // that the blank takes its boxes from that front; it takes no KRVS_Tools.
    ASSERT_TRUE(f.tool.setPageBox(2, "TrimBox", trim));
    ASSERT_TRUE(f.tool.insertBlankBacks());
    ASSERT_EQ(f.tool.numPages(), 5);
    EXPECT_EQ(widths(f.tool), (std::vector<int>{100, 110, 120, 120, 130}));
    double box[4];
    EXPECT_TRUE(f.tool.getPageBox(3, "TrimBox", box));
    EXPECT_EQ(box[2], 90);
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(3), "KRVS_Tools"));

    // Pairs of spreads: [2 3] is the back of [0 1]; a page without order stops the run.
    Fixture g(4);
    setOrder(g.doc, 0, {0, 1, 1});
    setOrder(g.doc, 1, {2, 3, 1});
    setOrder(g.doc, 2, {4, 5, 1});
    EXPECT_FALSE(g.tool.insertBlankBacks());
    EXPECT_EQ(g.tool.numPages(), 4);
}

// The pairs 0, 1 and 2, 3 go ahead of the single order 1, although 1 is lower than 2. The old
// positions thus come out as 2, 0, 1.
TEST(SheetOrder, PagesSortByOrderPairsFirst) {
    Fixture f(3);
    markWidths(f);
    setOrder(f.doc, 0, {2, 3});
    setOrder(f.doc, 1, {1});
    setOrder(f.doc, 2, {0, 1});
    CosDictPutKeyString(f.doc.page(0), "Rotate", integer(f.doc.cos(), 90));
    ASSERT_TRUE(f.tool.sortPagesBySheetOrder());
    EXPECT_EQ(widths(f.tool), (std::vector<int>{120, 100, 110}));
    // The rotation went with its page, not stayed on the place.
    EXPECT_EQ(f.tool.getPageRotate(0), 0);
    EXPECT_EQ(f.tool.getPageRotate(1), 90);

    // One page without order: nothing moves.
    Fixture g(3);
    markWidths(g);
    setOrder(g.doc, 0, {2});
    setOrder(g.doc, 2, {0});
    EXPECT_FALSE(g.tool.sortPagesBySheetOrder());
    EXPECT_EQ(widths(g.tool), (std::vector<int>{100, 110, 120}));
}

// The lowest order decides first. Sheets 2 and 3 both start at 0, so the one without a fold
// precedes fold 2. Sheets 0 and 1 both start at 8, so the front precedes the back, even though its
// highest order is 11 against 9.
TEST(SheetOrder, SheetsSortByLowestOrderFoldAndSide) {
    Fixture f(4);
    markWidths(f);
    CosDoc c = f.doc.cos();
    setSheet(f.doc, 0, {entry(c, -1, 0, -1, 0), entry(c, 8), entry(c, 9)});  // back of 8
    setSheet(f.doc, 1, {entry(c, -1, 0, -1, 1), entry(c, 8), entry(c, 11)}); // front of 8
    setSheet(f.doc, 2, {entry(c, 0), entry(c, 3)});
    setSheet(f.doc, 3, {entry(c, 0, 2, 2), entry(c, 1, 2)}); // fold 2 from 0
    ASSERT_TRUE(f.tool.sortSheetPages());
    EXPECT_EQ(widths(f.tool), (std::vector<int>{120, 130, 110, 100}));
}

// A side has content when one of its placed pages names a form that paints and the colorant list,
// if there is one, holds a name other than ProofColor. An empty list therefore means no content
// despite a painting form, while a missing list does not decide anything.
TEST(SheetOrder, SheetSideContent) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants; // "-" : no colorant list
        const char* formContent;            // null: entry names no form
        bool mark;
        bool expected;
    };
    const Case cases[] = {
        {"only ProofColor", {"ProofColor"}, "0 g 0 0 10 10 re f\n", false, false},
        {"no colorants", {}, "0 g 0 0 10 10 re f\n", false, false},
        {"one real colorant, painting form", {"Cyan"}, "0 g 0 0 10 10 re f\n", false, true},
        {"form that paints nothing", {"-"}, "q 1 0 0 1 5 5 cm Q\n", false, false},
        {"painting form of a mark only", {"-"}, "0 g 0 0 10 10 re f\n", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Fixture f(1);
        CosDoc c = f.doc.cos();
        setContents(f.doc, 0, "/Fm0 Do\n");
        // Testing empty() first protects the access to element 0. An empty vector still writes an
        // empty list, and only "-" leaves the list out.
        if (k.colorants.empty() || k.colorants[0][0] != '-') {
            CosObj names = CosNewArray(c, false, 2);
            for (size_t i = 0; i < k.colorants.size(); ++i)
                CosArrayPut(names, static_cast<ASTArraySize>(i), name(c, k.colorants[i]));
            CosObj priv = dict(c), colorant = dict(c), piece = dict(c);
            CosDictPutKeyString(priv, "KRVS_ColorantNames", names);
            CosDictPutKeyString(colorant, "Private", priv);
            CosDictPutKeyString(piece, "KRVS_COLORANT", colorant);
            CosDictPutKeyString(f.doc.page(0), "PieceInfo", piece);
        }
        addForm(f.doc, 0, "Fm0", k.formContent, CosNewNull());
        CosObj e = entry(c, 0);
        // entry() has set Mark to false for order 0; this overwrites it, so a mark can be tested
        // with an order that otherwise means a page.
        CosDictPutKeyString(e, "Mark", CosNewBoolean(c, false, k.mark));
        CosDictPutKeyString(e, "XObject", name(c, "Fm0"));
        setSheet(f.doc, 0, {e});
        EXPECT_EQ(f.tool.sheetSideHasContent(0), k.expected) << messages(f.info);
    }
    Fixture f(1);
    setContents(f.doc, 0, "0 g 0 0 10 10 re f\n");
    EXPECT_TRUE(f.tool.sheetSideHasContent(0)); // contents, no sheet data
    CosDictRemoveKeyString(f.doc.page(0), "Contents");
    EXPECT_FALSE(f.tool.sheetSideHasContent(0));
}

// The form "See" paints with an opacity of 0.5 on layer 1, and "Solid" is opaque on layer 3.
// Starting from layer 0 or 1 finds the transparency, starting from 2 does not, so the starting
// layer itself is included.
TEST(SheetOrder, TransparencyOfFormsFromALayerOn) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "ca", real(c, 0.5));
    CosObj states = dict(c);
    CosDictPutKeyString(states, "GS0", gs);
    CosObj res = dict(c);
    CosDictPutKeyString(res, "ExtGState", states);
    addForm(f.doc, 0, "See", "/GS0 gs 0 g 0 0 10 10 re f\n", res);
    addForm(f.doc, 0, "Solid", "0 g 0 0 10 10 re f\n", CosNewNull());
    CosObj a = entry(c, 0), b = entry(c, 1);
    CosDictPutKeyString(a, "XObject", name(c, "See"));
    CosDictPutKeyString(a, "LayID", integer(c, 1));
    CosDictPutKeyString(b, "XObject", name(c, "Solid"));
    CosDictPutKeyString(b, "LayID", integer(c, 3));
    setSheet(f.doc, 0, {a, b});
    EXPECT_TRUE(f.tool.sheetHasTransparency(0, 0));
    EXPECT_TRUE(f.tool.sheetHasTransparency(0, 1));
    EXPECT_FALSE(f.tool.sheetHasTransparency(0, 2));
}

// The two orders of a pair may be given either way round: 3, 2 equals 2, 3. Against 2, 5 the lower
// orders tie at 2, and 3 before 5 decides.
TEST(SheetOrder, CompareOrders) {
    EXPECT_LT(compareSheetOrders(4, 5, 1, 1), 0); // a pair before a single order
    EXPECT_GT(compareSheetOrders(1, 1, 4, 5), 0);
    EXPECT_LT(compareSheetOrders(3, 2, 2, 5), 0); // by the lower, then the higher
    EXPECT_EQ(compareSheetOrders(3, 2, 2, 3), 0);
}

} // namespace
