// The page tree of large files: opening does not load its nodes; the path to a page is checked
// when the page is reached, and a fault found there repairs the tree then. Page order and
// counts are judged against qpdf, which reads the tree from its Kids and ignores Counts.
#include <algorithm>
#include <functional>
#include <iomanip>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "pdf/cos_doc.h"
#include "pdf_test_support.h"
#include "support/reader_boxes.h"

using namespace fphost;
using namespace fphost_test;

namespace {

using PageTree = PdfFixture;

std::string ref(int num) {
    return std::to_string(num) + " 0 R";
}

// A file written node by node: object 1 the catalog, 2 the root (which holds the MediaBox the
// pages inherit), 3 a content stream the pages share, then what the test adds. Nodes are
// written from their kids when the file is made; a node's Count is its pages unless set.
struct TreeFile {
    struct Node {
        int parent = 0; // 0 for the root
        std::vector<std::string> kids;
        std::string count; // empty: the pages below
        std::string extra;
    };
    std::vector<std::string> objs{"<< /Type /Catalog /Pages 2 0 R >>", "", kSquare};
    std::map<int, Node> nodes{{2, Node{0, {}, "", " /MediaBox [0 0 200 100]"}}};

    int add(const std::string& body) {
        objs.push_back(body);
        return static_cast<int>(objs.size());
    }
    int addPage(int parent) {
        int num = add("<< /Type /Page /Parent " + ref(parent) + " /Contents 3 0 R >>");
        nodes[parent].kids.push_back(ref(num));
        return num;
    }
    int addNode(int parent) {
        int num = add("");
        nodes[num].parent = parent;
        nodes[parent].kids.push_back(ref(num));
        return num;
    }
    Node& node(int num) { return nodes.at(num); }

    int pagesBelow(int num, int depth = 0) const {
        int n = 0;
        for (const std::string& k : nodes.at(num).kids) {
            int kid = std::atoi(k.c_str());
            auto it = nodes.find(kid);
            n += it == nodes.end() ? 1 : (depth < 8 ? pagesBelow(kid, depth + 1) : 0);
        }
        return n;
    }
    // The pages in order as written, each node entered once (a loop back is no page).
    void pageOrder(int num, std::vector<int>& out, std::vector<int>& entered) const {
        entered.push_back(num);
        for (const std::string& k : nodes.at(num).kids) {
            int kid = std::atoi(k.c_str());
            if (!nodes.count(kid))
                out.push_back(kid);
            else if (std::find(entered.begin(), entered.end(), kid) == entered.end())
                pageOrder(kid, out, entered);
        }
    }
    std::string bytes() {
        for (auto& [num, n] : nodes) {
            std::string kids;
            for (const std::string& k : n.kids)
                kids += k + " ";
            objs[static_cast<size_t>(num) - 1] =
                "<< /Type /Pages" + (n.parent ? " /Parent " + ref(n.parent) : std::string()) +
                " /Kids [" + kids + "] /Count " +
                (n.count.empty() ? std::to_string(pagesBelow(num)) : n.count) + n.extra + " >>";
        }
        return pdfOfObjects(objs);
    }
};

// Pages flat under the root.
TreeFile flat(int pages) {
    TreeFile f;
    for (int i = 0; i < pages; ++i)
        f.addPage(2);
    return f;
}

// `groups` nodes of `per` pages each under the root.
TreeFile balanced(int groups, int per) {
    TreeFile f;
    for (int g = 0; g < groups; ++g) {
        int node = f.addNode(2);
        for (int i = 0; i < per; ++i)
            f.addPage(node);
    }
    return f;
}

// The node of group g of balanced(groups, 30).
int groupNode(int g) {
    return 4 + g * 31;
}

// Root kid `at` of a flat tree becomes a node holding that page and `extra` pages more; the
// root's Count stays what it was.
void nestKid(TreeFile& f, int at, int extra) {
    const std::string stated = std::to_string(f.node(2).kids.size());
    const int page = std::atoi(f.node(2).kids[static_cast<size_t>(at)].c_str());
    const int node = f.addNode(2);
    f.node(2).kids.pop_back();
    f.node(2).kids[static_cast<size_t>(at)] = ref(node);
    f.objs[static_cast<size_t>(page) - 1] =
        "<< /Type /Page /Parent " + ref(node) + " /Contents 3 0 R >>";
    f.node(node).kids.push_back(ref(page));
    for (int i = 0; i < extra; ++i)
        f.addPage(node);
    f.node(2).count = stated;
}

// The page objects in order as qpdf finds them.
std::vector<int> qpdfPages(const std::string& path) {
    auto r = fptest::runProgram({"qpdf", "--show-pages", path});
    std::vector<int> pages;
    std::regex line(R"(^page \d+: (\d+) 0 R)");
    std::smatch m;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (std::regex_search(l, m, line))
            pages.push_back(std::stoi(m[1]));
    return pages;
}

int objNum(CosObj obj) {
    return CosObjGetID(obj);
}

// Every page is reached in order, knows its number, is a page and inherits the root's box.
std::vector<int> pagesOf(PDDoc doc) {
    std::vector<int> nums;
    for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i) {
        PDPage p = PDDocAcquirePage(doc, i);
        CosObj obj = PDPageGetCosObj(p);
        nums.push_back(objNum(obj));
        EXPECT_EQ(PDPageGetNumber(p), i);
        EXPECT_EQ(CosNameValue(CosDictGetKeyString(obj, "Type")), atom("Page"));
        ASFixedRect box;
        PDPageGetMediaBox(p, &box);
        EXPECT_EQ(box.right, 200 << 16) << "page " << i;
        EXPECT_EQ(box.top, 100 << 16) << "page " << i;
        EXPECT_EQ(PDPageGetRotate(p), 0) << "page " << i;
        PDPageRelease(p);
    }
    return nums;
}

} // namespace

TEST_F(PageTree, LargeSoundTreesOpenWithoutLoadingTheirNodes) {
    fptest::TempDir t;
    std::vector<std::pair<const char*, TreeFile>> cases;
    cases.emplace_back("flat", flat(100));
    cases.emplace_back("balanced", balanced(4, 30));
    {
        // Three levels, as producers that balance their trees write them.
        TreeFile f;
        for (int a = 0; a < 5; ++a) {
            int na = f.addNode(2);
            for (int b = 0; b < 5; ++b) {
                int nb = f.addNode(na);
                for (int c = 0; c < 4; ++c)
                    f.addPage(nb);
            }
        }
        cases.emplace_back("three levels", f);
    }
    for (auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        const std::string path = (t / "sound.pdf").string();
        fptest::writeFile(path, file.bytes());
        const std::vector<int> expected = qpdfPages(path);
        ASSERT_EQ(static_cast<int>(expected.size()), file.pagesBelow(2));
        PDDoc doc = open(path, Repair::Off);
        EXPECT_FALSE(doc->pageTreeWhole) << "open walked the whole tree";
        EXPECT_EQ(PDDocGetNumPages(doc), static_cast<ASInt32>(expected.size()));
        // A page far in, then all of them.
        PDPage last = PDDocAcquirePage(doc, PDDocGetNumPages(doc) - 1);
        EXPECT_EQ(objNum(PDPageGetCosObj(last)), expected.back());
        PDPageRelease(last);
        EXPECT_FALSE(doc->pageTreeWhole);
        EXPECT_EQ(pagesOf(doc), expected);
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
        PDDocClose(doc);
    }
    // A small tree costs little and is walked whole at open.
    const std::string path = (t / "small.pdf").string();
    TreeFile small = flat(10);
    fptest::writeFile(path, small.bytes());
    PDDoc doc = open(path, Repair::Off);
    EXPECT_TRUE(doc->pageTreeWhole);
    EXPECT_EQ(pagesOf(doc), qpdfPages(path));
    PDDocClose(doc);
}

TEST_F(PageTree, FaultsOnTheWayToAPageRepairTheTreeThen) {
    fptest::TempDir t;
    struct Case {
        const char* name;
        std::function<TreeFile()> make;
        int reach;       // the page whose path holds the fault
        int pagesBefore; // as the root's Count states it
        int pagesAfter;
        bool qpdfReads = true; // qpdf refuses trees with loops
        int notAPage = 0;      // a kid qpdf keeps as a page (warning it cannot be one)
    };
    const Case cases[] = {
        {"a kid is a node the Counts above leave out",
         [] {
             TreeFile f = flat(100);
             nestKid(f, 50, 2);
             return f;
         },
         99, 100, 102},
        {"a node's Count promises more than it holds",
         [] {
             TreeFile f = balanced(4, 30);
             f.node(groupNode(2)).kids.pop_back();
             f.node(groupNode(2)).count = "30";
             f.node(2).count = "120";
             return f;
         },
         89, 120, 119},
        {"a node lists the root",
         [] {
             TreeFile f = balanced(4, 30);
             f.node(groupNode(2)).kids.push_back("2 0 R");
             f.node(groupNode(2)).count = "31";
             f.node(2).count = "121";
             return f;
         },
         90, 121, 120, false},
        {"a node lists itself",
         [] {
             TreeFile f = balanced(4, 30);
             TreeFile::Node& third = f.node(groupNode(2));
             third.kids.insert(third.kids.begin() + 10, ref(groupNode(2)));
             third.count = "31";
             f.node(2).count = "121";
             return f;
         },
         75, 121, 120, false},
        {"a page without Type",
         [] {
             TreeFile f = flat(100);
             f.objs[4 + 80 - 1] = "<< /Parent 2 0 R /Contents 3 0 R >>";
             return f;
         },
         80, 100, 100},
        {"a page whose Parent is a node outside the tree",
         [] {
             TreeFile f = flat(100);
             int decoy =
                 f.add("<< /Type /Pages /Kids [] /Count 0 /MediaBox [0 0 500 500] /Rotate 90 >>");
             f.objs[4 + 60 - 1] = "<< /Type /Page /Parent " + ref(decoy) + " /Contents 3 0 R >>";
             return f;
         },
         60, 100, 100},
        {"a kid that is null",
         [] {
             TreeFile f = flat(100);
             f.node(2).kids[30] = ref(f.add("null"));
             return f;
         },
         40, 100, 99, true, 104},
        {"a kid that is a stream",
         [] {
             TreeFile f = flat(100);
             f.node(2).kids[40] = "3 0 R";
             return f;
         },
         45, 100, 99, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (t / "damaged.pdf").string();
        TreeFile f = c.make();
        fptest::writeFile(path, f.bytes());
        std::vector<int> expected = qpdfPages(path);
        if (c.notAPage) {
            auto it = std::find(expected.begin(), expected.end(), c.notAPage);
            ASSERT_NE(it, expected.end());
            expected.erase(it);
        }
        if (!c.qpdfReads) {
            EXPECT_TRUE(expected.empty());
            std::vector<int> entered;
            f.pageOrder(2, expected, entered);
        }
        ASSERT_EQ(static_cast<int>(expected.size()), c.pagesAfter) << "the oracle disagrees";
        PDDoc doc = open(path, Repair::Off);
        EXPECT_FALSE(doc->pageTreeWhole);
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), c.pagesBefore);
        // The pages before the damage are found as they stand.
        PDPage first = PDDocAcquirePage(doc, 0);
        EXPECT_EQ(objNum(PDPageGetCosObj(first)), expected.front());
        PDPageRelease(first);
        EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired);
        PDPage p = PDDocAcquirePage(doc, c.reach);
        PDPageRelease(p);
        EXPECT_TRUE(doc->pageTreeWhole);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), c.pagesAfter);
        EXPECT_EQ(pagesOf(doc), expected);
        // What is saved is sound, and opens as it was left.
        const std::string out = (t / "repaired.pdf").string();
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        PDDoc again = open(out, Repair::Off);
        EXPECT_FALSE(PDDocGetFlags(again) & PDDocWasRepaired);
        EXPECT_EQ(pagesOf(again).size(), expected.size());
        PDDocClose(again);
    }
}

// Faults that show without loading nodes: the tree is walked and repaired at open, so a file
// opened without repair is refused.
TEST_F(PageTree, FaultsSeenAtOpenRepairTheTreeThere) {
    fptest::TempDir t;
    struct Case {
        const char* name;
        std::function<void(TreeFile&)> damage;
        int pages;
    } cases[] = {
        {"root Count beyond its kids", [](TreeFile& f) { f.node(2).count = "150"; }, 100},
        {"root Count below its kids", [](TreeFile& f) { f.node(2).count = "90"; }, 100},
        {"root Count beyond the file's objects", [](TreeFile& f) { f.node(2).count = "99999"; },
         100},
        {"root lists itself", [](TreeFile& f) { f.node(2).kids[7] = "2 0 R"; }, 99},
        {"a kid listed twice", [](TreeFile& f) { f.node(2).kids[9] = f.node(2).kids[8]; }, 99},
        {"a kid that is no reference", [](TreeFile& f) { f.node(2).kids[3] = "42"; }, 99},
        {"a direct page",
         [](TreeFile& f) { f.node(2).kids[5] = "<< /Type /Page /Contents 3 0 R >>"; }, 100},
        {"root with a Parent", [](TreeFile& f) { f.node(2).extra += " /Parent 2 0 R"; }, 100},
        {"a root kid's Count off",
         [](TreeFile& f) {
             TreeFile b = balanced(4, 30);
             b.node(groupNode(2)).count = "29";
             f = b;
         },
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFile f = flat(100);
        c.damage(f);
        const std::string path = (t / "damaged.pdf").string();
        fptest::writeFile(path, f.bytes());
        EXPECT_EQ(errorOf([&] { PDDocClose(open(path, Repair::Off)); }), pdErrNeedsRepair);
        PDDoc doc = open(path);
        EXPECT_TRUE(doc->pageTreeWhole);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), c.pages);
        EXPECT_EQ(pagesOf(doc).size(), static_cast<size_t>(c.pages));
        PDDocClose(doc);
    }
}

// Page numbers asked of objects, edits and saves reach damage no lookup has passed yet.
TEST_F(PageTree, NumbersEditsAndSavesOfAnUncheckedTreeRepairItFirst) {
    fptest::TempDir t;
    TreeFile f = flat(100);
    f.objs[4 + 80 - 1] = "<< /Parent 2 0 R /Contents 3 0 R >>"; // no Type
    nestKid(f, 50, 1); // a page the root's Count leaves out
    const std::string path = (t / "damaged.pdf").string();
    fptest::writeFile(path, f.bytes());
    const std::vector<int> expected = qpdfPages(path);
    ASSERT_EQ(expected.size(), 101u);
    {
        PDDoc doc = open(path);
        ASSERT_FALSE(doc->pageTreeWhole);
        CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
        CosObj page80 =
            CosArrayGet(CosDictGetKeyString(CosDictGetKeyString(root, "Pages"), "Kids"), 80);
        EXPECT_EQ(PDDocGetPageObjNumber(doc, page80), 81) << "after the node's extra page";
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_EQ(PDDocGetNumPages(doc), 101);
        PDDocClose(doc);
    }
    {
        PDDoc doc = open(path);
        PDDocDeletePages(doc, 0, 0);
        EXPECT_EQ(PDDocGetNumPages(doc), 100);
        EXPECT_EQ(pagesOf(doc), std::vector<int>(expected.begin() + 1, expected.end()));
        PDDocClose(doc);
    }
    for (PDSaveFlags flags : {PDSaveFull, PDSaveIncremental}) {
        SCOPED_TRACE(flags);
        PDDoc doc = open(path);
        const std::string out = (t / "saved.pdf").string();
        saveAs(doc, out, flags);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        PDDoc again = open(out, Repair::Off);
        EXPECT_EQ(pagesOf(again), expected);
        PDDocClose(again);
    }
}

namespace {

// The page objects in order as the engine's own lookup finds them (Counts skip nodes).
std::vector<int> enginePages(PDDoc doc) {
    fz_context* ctx = fzContext();
    std::vector<int> nums;
    for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i)
        nums.push_back(pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc->cos->pdf, i)));
    return nums;
}

std::vector<int> acquiredPages(PDDoc doc) {
    std::vector<int> nums;
    for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i) {
        PDPage p = PDDocAcquirePage(doc, i);
        nums.push_back(objNum(PDPageGetCosObj(p)));
        PDPageRelease(p);
    }
    return nums;
}

} // namespace

// Pages taken one after another come from one pass over a whole tree; every edit, through the
// page calls or through Cos calls on the tree's own objects, is seen by the next lookup, and a
// tree the engine reads by its Counts (Counts that disagree with the kids, a node listed twice)
// gives the engine's pages.
TEST_F(PageTree, LookupsFollowEveryEditOfAWholeTree) {
    fptest::TempDir t;
    const std::string path = (t / "flat.pdf").string();
    fptest::writeFile(path, flat(40).bytes());
    PDDoc doc = open(path);
    ASSERT_TRUE(doc->pageTreeWhole);
    const std::vector<int> original = pagesOf(doc);
    ASSERT_EQ(original, qpdfPages(path));

    CosDoc cd = PDDocGetCosDoc(doc);
    CosObj root = CosDictGetKeyString(CosDocGetRoot(cd), "Pages");
    CosObj kids = CosDictGetKeyString(root, "Kids");
    auto swapKids = [&](int a, int b) {
        CosObj ka = CosArrayGet(kids, a);
        CosObj kb = CosArrayGet(kids, b);
        CosArrayPut(kids, a, kb);
        CosArrayPut(kids, b, ka);
    };
    struct Step {
        const char* what;
        std::function<void()> edit;
    } steps[] = {
        {"two kids swapped through Cos calls", [&] { swapKids(0, 39); }},
        {"pages 5 to 9 moved into a new node",
         [&] {
             CosObj node = CosNewDict(cd, true, 4);
             CosDictPutKeyString(node, "Type", CosNewName(cd, false, atom("Pages")));
             CosDictPutKeyString(node, "Parent", root);
             CosObj inner = CosNewArray(cd, false, 5);
             for (int i = 0; i < 5; ++i) {
                 CosObj page = CosArrayGet(kids, 5);
                 CosArrayRemoveNth(kids, 5);
                 CosDictPutKeyString(page, "Parent", node);
                 CosArrayPut(inner, i, page);
             }
             CosDictPutKeyString(node, "Kids", inner);
             CosDictPutKeyString(node, "Count", CosNewInteger(cd, false, 5));
             CosArrayInsert(kids, 5, node);
         }},
        {"a page moved", [&] { PDDocMovePage(doc, 30, 2); }},
        {"pages deleted", [&] { PDDocDeletePages(doc, 10, 12); }},
        {"a page created",
         [&] {
             PDPageRelease(PDDocCreatePage(doc, 3, ASFixedRect{0, 100 << 16, 200 << 16, 0}));
         }},
        {"a kid added without its Count",
         [&] { CosArrayInsert(kids, 0, CosArrayGet(kids, CosArrayLength(kids) - 1)); }},
        {"the Count mended",
         [&] {
             CosArrayRemoveNth(kids, 0);
             CosDictPutKeyString(root, "Count", CosNewInteger(cd, false, PDDocGetNumPages(doc)));
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        acquiredPages(doc); // the pages as they were, mapped before the edit
        s.edit();
        EXPECT_EQ(acquiredPages(doc), enginePages(doc));
    }
    std::vector<int> last = acquiredPages(doc);
    const std::string out = (t / "edited.pdf").string();
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    PDDoc again = open(out, Repair::Off);
    EXPECT_EQ(acquiredPages(again).size(), last.size());
    EXPECT_EQ(acquiredPages(again), qpdfPages(out));
    PDDocClose(again);
}

namespace {

// The engine's own number of the page object `num`, -1 when it cannot place it.
int engineNumber(PDDoc doc, int num) {
    fz_context* ctx = fzContext();
    pdf_obj* ref = nullptr;
    int n = -1;
    fz_var(ref);
    fz_try(ctx) {
        ref = pdf_new_indirect(ctx, doc->cos->pdf, num, 0);
        n = pdf_lookup_page_number(ctx, doc->cos->pdf, ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx) {
        n = -1;
    }
    return n;
}

// Every page's number as the host gives it against the engine's (-1 where either refuses).
void expectEngineNumbers(PDDoc doc) {
    for (ASInt32 i = 0, n = PDDocGetNumPages(doc); i < n; ++i) {
        PDPage p = PDDocAcquirePage(doc, i);
        const int num = objNum(PDPageGetCosObj(p));
        ASInt32 host = -1;
        errorOf([&] { host = PDPageGetNumber(p); });
        EXPECT_EQ(host, engineNumber(doc, num)) << "page " << i << " (object " << num << ")";
        PDPageRelease(p);
    }
}

} // namespace

// Edits that leave the page tree alone (contents, resources, boxes, new objects, the catalog's
// other entries) keep the page map; pages and their numbers still come from it.
TEST_F(PageTree, EditsBesideTheTreeKeepItsMap) {
    fptest::TempDir t;
    const std::string path = (t / "flat.pdf").string();
    fptest::writeFile(path, flat(40).bytes());
    PDDoc doc = open(path);
    ASSERT_TRUE(doc->pageTreeWhole);
    CosDoc cd = PDDocGetCosDoc(doc);
    PDPage page = PDDocAcquirePage(doc, 7);
    CosObj obj = PDPageGetCosObj(page);
    struct Step {
        const char* what;
        std::function<void()> edit;
    } steps[] = {
        {"contents replaced",
         [&] { CosDictPutKeyString(obj, "Contents", newStream(cd, "0 g\n", CosNewNull())); }},
        {"resources of its own",
         [&] {
             CosObj res = CosNewDict(cd, false, 2);
             CosDictPutKeyString(obj, "Resources", res);
             CosObj fonts = CosNewDict(cd, false, 1);
             CosDictPutKeyString(res, "Font", fonts);
             CosDictPutKeyString(fonts, "Type", CosNewName(cd, false, atom("Font")));
         }},
        {"a box edited in place",
         [&] {
             CosObj box = CosNewArray(cd, false, 4);
             for (int i = 0; i < 4; ++i)
                 CosArrayPut(box, i, CosNewInteger(cd, false, i == 2 ? 100 : i * 10));
             CosDictPutKeyString(obj, "TrimBox", box);
             CosArrayPut(CosDictGetKeyString(obj, "TrimBox"), 3, CosNewInteger(cd, false, 90));
             CosArrayRemoveNth(CosDictGetKeyString(obj, "TrimBox"), 3);
         }},
        {"new objects typed and thrown away",
         [&] {
             CosObj x = CosNewDict(cd, true, 2);
             CosDictPutKeyString(x, "Type", CosNewName(cd, false, atom("Pages")));
             CosDictPutKeyString(x, "Kids", CosNewArray(cd, false, 1));
             CosArrayInsert(CosDictGetKeyString(x, "Kids"), 0, obj);
             CosObjDestroy(x);
         }},
        {"the catalog's other entries",
         [&] {
             CosDictPutKeyString(CosDocGetRoot(cd), "PageMode",
                                 CosNewName(cd, false, atom("UseNone")));
         }},
        {"contents announced", [&] { PDPageNotifyContentsDidChange(page); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        acquiredPages(doc);
        const uint64_t mapped = doc->pageMapEdits;
        s.edit();
        EXPECT_EQ(doc->pageMapEdits, doc->cos->treeEdits);
        EXPECT_EQ(acquiredPages(doc), enginePages(doc));
        EXPECT_EQ(doc->pageMapEdits, mapped); // not taken again
        EXPECT_EQ(PDPageGetNumber(page), 7);
    }
    PDPageRelease(page);
    PDDocClose(doc);
}

// Every Cos edit of the tree's own objects, read from a file (its nodes' Kids arrays direct
// objects of the nodes) or made here, is seen by the next lookup and the next page number, and
// numbers agree with the engine's also where it counts differently from the kids (a node
// without Type, a page listed twice, a Parent that names another node).
TEST_F(PageTree, CosEditsOfTheTreeReachLookupsAndNumbers) {
    fptest::TempDir t;
    const std::string path = (t / "nodes.pdf").string();
    fptest::writeFile(path, balanced(4, 30).bytes());
    PDDoc doc = open(path);
    checkWholePageTree(doc);
    ASSERT_EQ(acquiredPages(doc), qpdfPages(path));
    CosDoc cd = PDDocGetCosDoc(doc);
    CosObj root = CosDictGetKeyString(CosDocGetRoot(cd), "Pages");
    auto node = [&](int g) { return CosArrayGet(CosDictGetKeyString(root, "Kids"), g); };
    auto setCount = [&](CosObj n, int count) {
        CosDictPutKeyString(n, "Count", CosNewInteger(cd, false, count));
    };
    PDPage held = nullptr;
    struct Step {
        const char* what;
        std::function<void()> edit;
        bool pagesReadable = true;
    } steps[] = {
        {"kids of a node read from the file swapped",
         [&] {
             CosObj kids = CosDictGetKeyString(node(1), "Kids");
             CosObj a = CosArrayGet(kids, 0);
             CosArrayPut(kids, 0, CosArrayGet(kids, 29));
             CosArrayPut(kids, 29, a);
         }},
        {"a node's Kids array kept in another dictionary too, edited through there",
         [&] {
             CosObj keep = CosNewDict(cd, true, 1);
             CosDictPutKeyString(keep, "Kids", CosDictGetKeyString(node(1), "Kids"));
             CosObj kids = CosDictGetKeyString(keep, "Kids");
             CosObj a = CosArrayGet(kids, 1);
             CosArrayPut(kids, 1, CosArrayGet(kids, 2));
             CosArrayPut(kids, 2, a);
         }},
        {"a node's kids moved into an indirect array, reversed",
         [&] {
             CosObj old = CosDictGetKeyString(node(2), "Kids");
             CosObj kids = CosNewArray(cd, true, 30);
             for (int i = 0; i < 30; ++i)
                 CosArrayPut(kids, i, CosArrayGet(old, 29 - i));
             CosDictPutKeyString(node(2), "Kids", kids);
         }},
        {"the indirect array edited",
         [&] {
             CosObj kids = CosDictGetKeyString(node(2), "Kids");
             CosObj last = CosArrayGet(kids, 29);
             CosArrayRemoveNth(kids, 29);
             CosArrayInsert(kids, 3, last);
         }},
        {"a page destroyed while still listed (its number refused, as by the engine)",
         [&] {
             held = PDDocAcquirePage(doc, 4);
             CosObjDestroy(PDPageGetCosObj(held));
         },
         false},
        {"its entry taken out, Counts mended",
         [&] {
             CosArrayRemoveNth(CosDictGetKeyString(node(0), "Kids"), 4);
             setCount(node(0), 29);
             setCount(root, 119);
         }},
        {"a node without Type", [&] { CosDictRemoveKeyString(node(0), "Type"); }},
        {"the Type back",
         [&] { CosDictPutKeyString(node(0), "Type", CosNewName(cd, false, atom("Pages"))); }},
        {"a page listed twice, Counts mended",
         [&] {
             CosObj kids = CosDictGetKeyString(node(3), "Kids");
             CosArrayInsert(kids, 0, CosArrayGet(kids, 10));
             setCount(node(3), 31);
             setCount(root, 120);
         }},
        {"a Parent naming another node",
         [&] {
             CosDictPutKeyString(CosArrayGet(CosDictGetKeyString(node(1), "Kids"), 5), "Parent",
                                 node(2));
         }},
        {"a Count that disagrees with the kids (the root's agreeing)",
         [&] {
             setCount(node(1), 7);
             setCount(root, 97);
         }},
        {"a new root over the nodes in reverse order, the faults mended",
         [&] {
             setCount(node(1), 30);
             CosDictPutKeyString(CosArrayGet(CosDictGetKeyString(node(1), "Kids"), 5), "Parent",
                                 node(1));
             CosArrayRemoveNth(CosDictGetKeyString(node(3), "Kids"), 0);
             setCount(node(3), 30);
             setCount(root, 119);
             CosObj fresh = CosNewDict(cd, true, 4);
             CosDictPutKeyString(fresh, "Type", CosNewName(cd, false, atom("Pages")));
             CosDictPutKeyString(fresh, "MediaBox", CosDictGetKeyString(root, "MediaBox"));
             CosObj kids = CosNewArray(cd, false, 4);
             for (int g = 0; g < 4; ++g) {
                 CosObj n = node(3 - g);
                 CosDictPutKeyString(n, "Parent", fresh);
                 CosArrayPut(kids, g, n);
             }
             CosDictPutKeyString(fresh, "Kids", kids);
             CosDictPutKeyString(fresh, "Count", CosDictGetKeyString(root, "Count"));
             CosDictPutKeyString(CosDocGetRoot(cd), "Pages", fresh);
             root = fresh;
         }},
    };
    bool readable = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (readable) {
            acquiredPages(doc); // the pages as they were, mapped before the edit
            expectEngineNumbers(doc);
        } else {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(errorOf([&] { PDPageGetNumber(held); }), pdErrNotAPage);
            EXPECT_EQ(engineNumber(doc, held->num), -1);
        }
        s.edit();
        EXPECT_NE(doc->pageMapEdits, doc->cos->treeEdits);
        readable = s.pagesReadable;
        if (readable) {
            EXPECT_EQ(acquiredPages(doc), enginePages(doc));
            expectEngineNumbers(doc);
        }
    }
    PDPageRelease(held);
    const std::string out = (t / "edited.pdf").string();
    std::vector<int> last = acquiredPages(doc);
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(last, qpdfPages(out));
}

namespace {

// An edit through the page calls, with what it means for the page order: `expect` changes the
// expected object numbers as the edit should change the tree (pages a call brings in from
// another document are read from the engine after the edit).
struct PageEdit {
    const char* what;
    std::function<void(PDDoc)> edit;
    std::function<void(PDDoc, std::vector<int>&)> expect;
};

PageEdit created(int afterPage) {
    return {"page created", [=](PDDoc d) {
                PDPageRelease(PDDocCreatePage(d, afterPage, ASFixedRect{0, 100 << 16, 200 << 16, 0}));
            },
            [=](PDDoc d, std::vector<int>& pages) {
                const int at = afterPage + 1;
                pages.insert(pages.begin() + at, enginePages(d)[static_cast<size_t>(at)]);
            }};
}

PageEdit inserted(PDDoc* source, int afterPage, int from, int count) {
    return {"pages inserted from another document",
            [=](PDDoc d) { PDDocInsertPages(d, afterPage, *source, from, count, 0); },
            [=](PDDoc d, std::vector<int>& pages) {
                const std::vector<int> now = enginePages(d);
                pages.insert(pages.begin() + afterPage + 1, now.begin() + afterPage + 1,
                             now.begin() + afterPage + 1 + count);
            }};
}

PageEdit deleted(int first, int last) {
    return {"pages deleted", [=](PDDoc d) { PDDocDeletePages(d, first, last); },
            [=](PDDoc, std::vector<int>& pages) {
                pages.erase(pages.begin() + first, pages.begin() + last + 1);
            }};
}

PageEdit moved(int moveAfterPage, int pageToMove) {
    return {"page moved", [=](PDDoc d) { PDDocMovePage(d, moveAfterPage, pageToMove); },
            [=](PDDoc, std::vector<int>& pages) {
                const int page = pages[static_cast<size_t>(pageToMove)];
                pages.erase(pages.begin() + pageToMove);
                const int at = moveAfterPage < pageToMove ? moveAfterPage + 1 : moveAfterPage;
                pages.insert(pages.begin() + at, page);
            }};
}

} // namespace

// Pages inserted, created, deleted and moved through the page calls are entered into the page
// map as they are made (a run adding pages one by one would otherwise walk the whole tree per
// page): after every edit the map is current, equal to one taken afresh, and gives the engine's
// pages and numbers; the saved file lists the pages in the expected order for mutool. A tree
// whose pages are not all placed by their Parents is mapped afresh instead, with the same result.
TEST_F(PageTree, PageEditsEnterTheMapInPlace) {
    fptest::TempDir t;
    const std::string sourcePath = (t / "source.pdf").string();
    fptest::writeFile(sourcePath, flat(6).bytes());
    PDDoc source = open(sourcePath);
    std::vector<PageEdit> appends;
    for (int i = 0; i < 60; ++i)
        appends.push_back(created(39 + i));
    struct Case {
        const char* what;
        TreeFile file;
        std::vector<PageEdit> edits;
        bool extended = true;
    } cases[] = {
        {"flat: start, middle, end",
         flat(40),
         {created(-1), created(17), created(41), inserted(&source, -1, 0, 3),
          inserted(&source, 20, 1, 4), inserted(&source, 48, 0, 6), deleted(0, 0),
          deleted(10, 14), deleted(47, 48), moved(30, 2), moved(0, 35), moved(45, 0),
          moved(-1, 46), moved(20, 21), created(23)}},
        {"flat: pages added one by one, as a copy run adds them", flat(40), appends},
        {"flat: all but one deleted, then built up again",
         flat(12),
         {deleted(0, 10), created(-1), created(1), inserted(&source, 0, 2, 2), moved(3, 0)}},
        {"nodes: edits at node borders",
         balanced(4, 30),
         {created(29), created(30), created(-1), created(121), inserted(&source, 60, 0, 6),
          deleted(31, 61), created(31), deleted(0, 0), moved(90, 1), moved(0, 60),
          inserted(&source, 50, 3, 3)}},
        {"nodes: one emptied, pages put back beside it",
         balanced(3, 30),
         {deleted(30, 59), created(29), created(30), inserted(&source, 29, 0, 2), moved(30, 5)}},
        {"a page without Type: mapped afresh",
         flat(20),
         {created(-1), created(5), inserted(&source, 20, 0, 2), deleted(3, 4), moved(10, 1)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (t / "tree.pdf").string();
        TreeFile f = c.file;
        fptest::writeFile(path, f.bytes());
        PDDoc doc = open(path);
        checkWholePageTree(doc); // larger trees are checked on the way to their pages
        std::vector<int> expected = qpdfPages(path);
        // Without its Type the first page is still a page to the engine, but its number is
        // no longer the map's to give.
        CosObj first = CosNewNull();
        if (!c.extended) {
            PDPage p = PDDocAcquirePage(doc, 0);
            first = PDPageGetCosObj(p);
            PDPageRelease(p);
            CosDictRemoveKeyString(first, "Type");
        }
        ASSERT_EQ(acquiredPages(doc), expected);
        ASSERT_EQ(doc->pageMap.numbered(), c.extended);
        int step = 0;
        for (const PageEdit& e : c.edits) {
            SCOPED_TRACE(std::string(e.what) + ", step " + std::to_string(++step));
            e.edit(doc);
            EXPECT_EQ(doc->pageMapEdits == doc->cos->treeEdits, c.extended);
            e.expect(doc, expected);
            EXPECT_EQ(acquiredPages(doc), expected);
            EXPECT_EQ(enginePages(doc), expected);
            expectEngineNumbers(doc);
            const auto map = doc->pageMap.pages();
            const auto numbers = doc->pageMap.numbers();
            const auto objects = doc->pageMapObjects;
            const auto containers = doc->pageMapContainers;
            doc->pageMapEdits = ~uint64_t{0}; // taken afresh by the next lookup
            EXPECT_EQ(acquiredPages(doc), expected);
            EXPECT_EQ(doc->pageMap.pages(), map);
            EXPECT_EQ(doc->pageMap.numbers(), numbers);
            // Objects of pages deleted may stay noted; none of the tree may be missing.
            for (int num : doc->pageMapObjects)
                EXPECT_TRUE(objects.count(num)) << "object " << num;
            for (const pdf_obj* o : doc->pageMapContainers)
                EXPECT_TRUE(containers.count(o));
        }
        if (!c.extended)
            CosDictPutKeyString(first, "Type", CosNewName(PDDocGetCosDoc(doc), false, atom("Page")));
        // Each page names itself, so that the order survives renumbering on saving.
        fz_context* ctx = fzContext();
        for (int num : expected) {
            pdf_obj* page = pdf_new_indirect(ctx, doc->cos->pdf, num, 0);
            pdf_dict_puts_drop(ctx, page, "FPOrder", pdf_new_int(ctx, num));
            pdf_drop_obj(ctx, page);
        }
        const std::string out = (t / "edited.pdf").string();
        saveAs(doc, out);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        auto r = fptest::runProgram({"mutool", "show", out, "pages/*/FPOrder"});
        std::istringstream in(r.out);
        std::vector<int> listed;
        for (int n; in >> n;)
            listed.push_back(n);
        EXPECT_EQ(listed, expected);
    }
    PDDocClose(source);
}

// The page map's order in blocks of four, against a plain list, through inserts and deletions
// at the ends, in the middle and across blocks, one page or many at a time (as the page calls
// and a run over a long document make them): every page, every page's number, a page listed
// twice and a page taken out.
TEST(PageOrderBlocks, NumbersFollowInsertsAndDeletions) {
    PageOrder order(4);
    std::vector<PageOrder::Page> expected;
    for (int i = 0; i < 10; ++i)
        expected.emplace_back(100 + i, 0);
    order.assign(expected, true);
    int next = 500;
    auto made = [&](int k) {
        std::vector<PageOrder::Page> pages;
        for (int i = 0; i < k; ++i)
            pages.emplace_back(next++, 1);
        return pages;
    };
    auto check = [&](const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(order.size(), expected.size());
        ASSERT_EQ(order.pages(), expected);
        std::map<int, int> listings;
        for (const auto& p : expected)
            ++listings[p.first];
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(order.at(i), expected[i]) << "page " << i;
            const bool once = listings[expected[i].first] == 1;
            EXPECT_EQ(order.listedOnce(i), once) << "page " << i;
            EXPECT_EQ(order.numberOf(expected[i].first), once ? int(i) : -1) << "page " << i;
        }
    };
    check("assigned");
    // Start, end, middle; more pages than a block holds; then deletions across blocks.
    std::mt19937 random(159);
    for (int step = 0; step < 400; ++step) {
        const bool insert = expected.size() < 6 || (random() % 5 < 3 && expected.size() < 80);
        if (insert) {
            const size_t at = random() % (expected.size() + 1);
            const auto pages = made(1 + int(random() % (step % 7 == 0 ? 11 : 2)));
            order.insert(at, pages);
            expected.insert(expected.begin() + long(at), pages.begin(), pages.end());
            check("insert " + std::to_string(pages.size()) + " at " + std::to_string(at));
        } else {
            const size_t first = random() % expected.size();
            const size_t last = std::min(expected.size() - 1, first + random() % 9);
            order.erase(first, last);
            expected.erase(expected.begin() + long(first), expected.begin() + long(last) + 1);
            check("erase " + std::to_string(first) + ".." + std::to_string(last));
        }
    }
    // Everything taken out, then built up again.
    order.erase(0, expected.size() - 1);
    expected.clear();
    check("emptied");
    const auto pages = made(9);
    order.insert(0, pages);
    expected = pages;
    check("built again");
    // A page inserted a second time is listed twice: it has no number of its own.
    order.insert(3, {expected[6]});
    expected.insert(expected.begin() + 3, expected[6]);
    check("listed twice");
    EXPECT_FALSE(order.lists(9999));
    EXPECT_EQ(order.numberOf(9999), -1);
    // Without numbers the order stays; no page has a number.
    order.assign(expected, false);
    EXPECT_EQ(order.pages(), expected);
    EXPECT_FALSE(order.numbered());
    EXPECT_EQ(order.numberOf(expected[0].first), -1);
}

namespace {

// A node as the engine reads it: each kid a page (its number, "?" when its Parent is another
// node) or a node of its own, then the node's Count.
std::string treeShape(fz_context* ctx, pdf_obj* node) {
    std::string s = "[";
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids))))
            s += treeShape(ctx, kid);
        else
            s += (pdf_to_num(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent))) == pdf_to_num(ctx, node)
                      ? std::to_string(pdf_to_num(ctx, kid))
                      : std::string("?")) +
                 " ";
    }
    return s + "]" + std::to_string(pdf_dict_get_int(ctx, node, PDF_NAME(Count)));
}

std::string treeShape(PDDoc doc) {
    fz_context* ctx = fzContext();
    return treeShape(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc->cos->pdf), "Root/Pages"));
}

} // namespace

// Pages created after the last page one at a time go where the engine's own insertion puts them
// (the last page's node, right after it, every Count up to the root one more), in flat trees and
// in nodes, also where the last page sits in a node of its own below the root: the tree equals
// the one the engine builds from the same file with the same calls, and the saved file holds the
// pages in that order with their boxes for qpdf and pdfinfo.
TEST_F(PageTree, PagesAppendedOneByOneGoWhereTheEngineInsertsThem) {
    fptest::TempDir t;
    TreeFile lastNested = flat(10);
    nestKid(lastNested, 9, 3);
    lastNested.node(2).count.clear();
    TreeFile deep; // the last pages two nodes below the root
    const int upper = deep.addNode(2);
    deep.addPage(upper);
    const int lower = deep.addNode(upper);
    for (int i = 0; i < 3; ++i)
        deep.addPage(lower);
    const struct {
        const char* what;
        TreeFile file;
    } cases[] = {{"flat", flat(3)},
                 {"nodes", balanced(3, 30)},
                 {"the last page in a node of its own", lastNested},
                 {"the last page two nodes down", deep}};
    constexpr int kAdded = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (t / "tree.pdf").string();
        TreeFile f = c.file;
        fptest::writeFile(path, f.bytes());
        const std::string enginePath = (t / "engine.pdf").string();
        fptest::writeFile(enginePath, f.bytes());
        const int before = static_cast<int>(qpdfPages(path).size());
        PDDoc doc = open(path);
        PDDoc engine = open(enginePath);
        for (PDDoc d : {doc, engine}) {
            checkWholePageTree(d);
            acquiredPages(d);
        }
        fz_context* ctx = fzContext();
        const fz_rect box{0, 0, 300, 150};
        for (int i = 0; i < kAdded; ++i) {
            PDPageRelease(PDDocCreatePage(doc, PDDocGetNumPages(doc) - 1,
                                          ASFixedRect{0, 150 << 16, 300 << 16, 0}));
            pdf_document* pdf = engine->cos->pdf;
            pdf_obj* res = pdf_new_dict(ctx, pdf, 1);
            fz_buffer* contents = fz_new_buffer(ctx, 1);
            pdf_obj* page = pdf_add_page(ctx, pdf, box, 0, res, contents);
            pdf_dict_put_drop(ctx, page, PDF_NAME(MediaBox), pdf_new_rect(ctx, pdf, box));
            pdf_insert_page(ctx, pdf, pdf_count_pages(ctx, pdf), page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, contents);
        }
        EXPECT_EQ(treeShape(doc), treeShape(engine));
        const std::vector<int> pages = acquiredPages(doc);
        EXPECT_EQ(pages, enginePages(doc));
        const std::string out = (t / "appended.pdf").string();
        saveAs(doc, out);
        PDDocClose(doc);
        PDDocClose(engine);
        EXPECT_TRUE(qpdfChecks(out));
        EXPECT_EQ(fptest::runProgram({"qpdf", "--show-npages", out}).out,
                  std::to_string(before + kAdded) + "\n");
        const std::vector<fptest::ReaderPage> read = fptest::readerPages(out, 1, before + kAdded);
        ASSERT_EQ(read.size(), static_cast<size_t>(before + kAdded));
        for (int p : {before + 1, before + kAdded}) {
            const auto media = read[static_cast<size_t>(p - 1)].boxes.find("MediaBox");
            ASSERT_NE(media, read[static_cast<size_t>(p - 1)].boxes.end()) << "page " << p;
            EXPECT_EQ(media->second[2] - media->second[0], 300) << "page " << p;
            EXPECT_EQ(media->second[3] - media->second[1], 150) << "page " << p;
        }
    }
}
