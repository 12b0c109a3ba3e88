// The spot-colour engine on documents written byte for byte by the test (Separation and DeviceN
// inks, UTF-8 names, declared but unpainted inks, a damaged page, a PDF/VT of
// three records made by the record control): the rows (names, sources, used, plate, order) for
// key-file and JSON tables, the table forms read back (Python's json reads ours, names with
// control characters included), the row edits and the page-range rescan; the preview against
// the converted document (wide DeviceN spaces, the inks' overprint rules), "next" picks, and
// recipe inks on a six-colour press.
#include "settings/spot_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_col_match.h"
#include "trapping/layer_color.h"
#include "settings/pdfvt_data.h"
#include "settings/settings_fixture.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "infra/dbg_loggers.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::Settings;

namespace {

// A document object over the file with its own message list.
struct SpotDoc {
    explicit SpotDoc(const fs::path& file)
        : tool(FilePath(file.c_str()), FilePath(), FilePath(DBG::tempFolder().c_str()), &info,
               nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    PDFColMatch tool;
};

// "name:source:used:plate" per row.
std::string spotRows(const SpotHandler& h) {
    std::string out;
    for (int i = 0; i < h.rowCount(); ++i) {
        const SpotRow* r = h.row(i);
        out += std::string(i ? " " : "") + (r->color->getName() ? r->color->getName() : "?") +
               ":" + std::to_string(r->source) + ":" + (r->used ? "u" : "-") +
               (r->plate ? "p" : "-");
    }
    return out;
}

ObjRef<SpotHandler> spotEngine(SpotDoc& doc, const char* table, const SColTable* preset = nullptr) {
    const int32_t n = doc.tool.numPages();
    return ObjRef<SpotHandler>::adopt(
        new SpotHandler(&doc.tool, nullptr, table, 0, n - 1, preset, nullptr));
}

// Cyan and Gold painted on page 1, Silver declared there but painted on page 2 only, Spare
// declared and never painted.
std::string spotInkPages() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
              "Sp": ["Spare", [0.5, 0, 0, 0]]},
              "pages": [{"res": ["Au", "Ag", "Sp"], "paint": [["cmyk", [1, 0, 0, 0], [50, 50, 100, 100]],
                                                         ["Au", [1], [200, 50, 100, 100]]]},
                        {"res": ["Ag"], "paint": [["Ag", [0.5], [50, 300, 100, 100]]]}]})";
}

} // namespace

TEST(SpotHandler, RowsListDocumentInksWithTheirUseAndPlates) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    // Process rows first, then the plates, then the rest; Spare is declared but never painted.
    EXPECT_EQ(spotRows(*h), "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up "
                            "Silver:0:up Spare:0:--");
    EXPECT_EQ(h->plateCount(), 2);
    EXPECT_EQ(h->docRowCount(), 7);
    // The first page alone: Silver is declared there but painted on page 2 only.
    EXPECT_TRUE(h->setPages(0, 0));
    EXPECT_EQ(spotRows(*h), "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up "
                            "Silver:0:-- Spare:0:--");
    EXPECT_FALSE(h->setPages(0, 0));
    EXPECT_TRUE(h->setPages(1, 1));
    EXPECT_EQ(spotRows(*h), "Cyan:0:-- Magenta:0:-- Yellow:0:-- Black:0:-- Silver:0:up "
                            "Gold:0:-- Spare:0:--");
}

TEST(SpotHandler, TableFilesOfBothFormsGiveLocalRows) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SpotDoc doc(file);
    // A key-file table with Gold set to Process and an ink of its own aliased to Gold.
    SColTable table(5);
    const double gold[4] = {0, 0.25, 0.75, 0};
    auto ink = std::make_unique<SColor>("Gold", 0, 4, gold, -1);
    ink->setOutput(kOutputProcess);
    table.add(std::move(ink));
    auto brass = std::make_unique<SColor>("Brass", 0, 4, gold, -1);
    brass->setAlias("Gold");
    table.add(std::move(brass));
    struct Case {
        const char* name;
    } cases[] = {{"table.prefs"}, {"TABLE.JSON"}, {"x.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / c.name;
        ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
        ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
        // Gold comes from the table (Local, Process: no plate); Brass prints as Gold.
        EXPECT_EQ(spotRows(*h), "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Silver:0:up "
                                "Gold:1:u- Spare:0:-- Brass:3:--");
        bool ok = false;
        auto back = SpotHandler::readTableFile(path.c_str(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(back->isEqual(table));
    }
    // The five-character path ".json" is a key file; the JSON form reads in Python.
    EXPECT_FALSE(SpotHandler::isJSONPath(".json"));
    EXPECT_TRUE(SpotHandler::isJSONPath("a.Json"));
    const std::string names = settingstest::runPython(
        "import json,sys\nd=json.load(open(sys.argv[1]))\n"
        "print(' '.join(c['Name'] for c in d['ColorTable']['Colors']))",
        {(dir.path() / "x.json").string()});
    EXPECT_EQ(names, "Gold Brass\n");
    // A broken table is an empty one; the engine still lists the document's inks.
    const fs::path broken = dir.path() / "broken.json";
    std::ofstream(broken) << "{\"ColorTable\": {\"Colors\": [";
    bool ok = true;
    EXPECT_EQ(SpotHandler::readTableFile(broken.c_str(), &ok)->getCount(), 0);
    EXPECT_FALSE(ok);
    ObjRef<SpotHandler> h = spotEngine(doc, broken.c_str());
    EXPECT_EQ(h->rowCount(), 7);
}

TEST(SpotHandler, InkNamesWithControlCharactersSurviveBothTableForms) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const std::vector<std::string> names = {"Gold\x01Leaf", "Tab\there", "Two\nLines",
                                            "CR\rX",        "Tilde~05>", "Gr\xFCn\x1f"};
    SColTable table(8);
    const double v[4] = {0.1, 0.2, 0.3, 0.4};
    for (const std::string& n : names)
        table.add(std::make_unique<SColor>(n.c_str(), 0, 4, v, -1));
    for (const char* file : {"t.prefs", "t.json"}) {
        SCOPED_TRACE(file);
        const fs::path path = dir.path() / file;
        ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
        bool ok = false;
        auto back = SpotHandler::readTableFile(path.c_str(), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(back->getCount(), int(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::string(back->at(int(i))->getName()), names[i]) << i;
        EXPECT_TRUE(back->isEqual(table));
    }
    // Python's json reads the same names (the JSON form holds UTF-8).
    const std::string hex = settingstest::runPython(
        "import json,sys\nd=json.load(open(sys.argv[1]))\n"
        "print(' '.join(c['Name'].encode('cp1252').hex() for c in d['ColorTable']['Colors']))",
        {(dir.path() / "t.json").string()});
    std::string expected;
    for (const std::string& n : names) {
        expected += expected.empty() ? "" : " ";
        for (unsigned char c : n) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            expected += b;
        }
    }
    EXPECT_EQ(hex, expected + "\n");
}

TEST(SpotHandler, ARescanKeepsLocalInksWhoseAliasNamesNothing) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SpotDoc doc(file);
    SColTable table(5);
    const double v[4] = {0.1, 0.2, 0.3, 0.4};
    auto lost = std::make_unique<SColor>("Copper", 0, 4, v, -1);
    lost->setAlias("NoSuchInk");
    table.add(std::move(lost));
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
    const int row = h->findColor("Copper");
    ASSERT_GE(row, 0);
    EXPECT_EQ(h->row(row)->source, SpotRow::kLocal);
    EXPECT_EQ(h->rowColor(row)->getAlias(), nullptr);
    ASSERT_TRUE(h->rescan(SpotHandler::HeldPage::Dropped));
    ASSERT_TRUE(h->saveTable(nullptr));
    bool ok = false;
    EXPECT_TRUE(SpotHandler::readTableFile(path.c_str(), &ok)->contains("Copper"));
}

TEST(SpotHandler, AUtf8NameKeepsItsBytesAndOtherRulesGiveAliases) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "names.pdf";
    // "Grün" in UTF-8, a name with a trailing blank and one with a reserved character.
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {
        "Un": ["Gr\u00c3\u00bcn", [1, 0, 1, 0]], "Tr": ["Rose ", [0, 0.5, 0, 0]],
        "Rs": ["A/B", [0, 0, 0.5, 0]]},
        "pages": [{"res": ["Un", "Tr", "Rs"], "paint": [["Un", [1], [50, 50, 50, 50]],
                  ["Tr", [1], [150, 50, 50, 50]], ["Rs", [1], [250, 50, 50, 50]]]}]})"));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    // The UTF-8 name is the program's own narrow text: it keeps its bytes and its plate, and
    // no Windows-1252 row stands in for it. The blank is trimmed and the slash escaped into
    // aliases of rows of their own.
    const int g = h->findColor("Gr\xc3\xbcn");
    ASSERT_GE(g, 0);
    EXPECT_EQ(h->row(g)->source, SpotRow::kPDF);
    EXPECT_EQ(h->rowColor(g)->getAlias(), nullptr);
    EXPECT_TRUE(h->row(g)->plate);
    EXPECT_LT(h->findColor("Gr\xfcn"), 0);
    EXPECT_STREQ(h->rowColor(h->findColor("Rose "))->getAlias(), "Rose");
    EXPECT_GE(h->findColor("A2FB"), 0);
    // With the trim rule off the blank stays.
    h->setAliasTrim(false);
    EXPECT_EQ(h->rowColor(h->findColor("Rose "))->getAlias(), nullptr);
    EXPECT_LT(h->findColor("Rose"), 0);
}

TEST(SpotHandler, RowEditsFollowTheirRules) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    // New inks get unique names.
    const int a = h->newColor("NewColor", -1);
    const int b = h->newColor("NewColor", -1);
    EXPECT_STREQ(h->rowColor(a)->getName(), "NewColor");
    EXPECT_STREQ(h->rowColor(b)->getName(), "NewColor1");
    EXPECT_TRUE(h->row(b)->added);
    EXPECT_EQ(h->row(b)->source, SpotRow::kLocal);
    // An ink the document does not declare cannot become a PDF ink.
    EXPECT_EQ(h->setSource(a, SpotRow::kPDF), SpotRow::kLocal);
    // Used, declared or aliased inks stay; a new unused one goes.
    EXPECT_FALSE(h->canRemove(h->findColor("Gold")));
    EXPECT_TRUE(h->canRemove(b));
    EXPECT_TRUE(h->removeColor(b));
    EXPECT_LT(h->findColor("NewColor1"), 0);
    EXPECT_FALSE(h->spotTable().contains("NewColor1"));
    // Spare prints as Gold; Gold set to Ignore takes Spare with it.
    const int spare = h->findColor("Spare");
    ASSERT_TRUE(h->makeLocal(spare));
    h->rowColor(spare)->setAlias("Gold");
    h->colorChanged(spare);
    EXPECT_EQ(h->row(spare)->source, SpotRow::kAlias);
    const int gold = h->findColor("Gold");
    EXPECT_FALSE(h->canRemove(gold));
    ASSERT_TRUE(h->makeLocal(gold));
    h->rowColor(gold)->setOutput(kOutputIgnore);
    EXPECT_TRUE(h->colorChanged(gold));
    EXPECT_EQ(h->rowColor(spare)->getOutput(), kOutputIgnore);
    EXPECT_EQ(h->getPlateName(gold), nullptr);
    EXPECT_EQ(h->plateCount(), 1);
    // A deposit: the factor of the values laid under the ink.
    EXPECT_DOUBLE_EQ(h->getDepositFactor(gold), 1.0);
    h->setDeposit(gold, 0.5);
    EXPECT_NEAR(h->getDepositFactor(gold), 0.5, 1e-9);
    h->clearDeposit(gold);
    EXPECT_DOUBLE_EQ(h->getDepositFactor(gold), 1.0);
    // An ink of seven components set to Separate reads Process after a rebuild.
    const double seven[7] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    SColor wide("Wide", 0, 7, seven, -1);
    const int w = h->addColor(wide);
    EXPECT_EQ(h->rowColor(w)->getOutput(), kOutputProcess);
    h->rowColor(w)->setOutput(kOutputSeparate);
    h->refresh();
    EXPECT_EQ(h->rowColor(h->findColor("Wide"))->getOutput(), kOutputProcess);
}

TEST(SpotHandler, ADamagedPageGivesError200AndRowsFromWhatWasRead) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "damaged.pdf";
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]]},
        "pages": [{"res": ["Au"], "paint": [["Au", [1], [50, 50, 50, 50]]], "raw": "1 0 0 rg ] ] } ) BT"}]})"));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    EXPECT_FALSE(h->rescan(SpotHandler::HeldPage::Dropped));
    bool has200 = false;
    for (int i = 0; i < doc.info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        doc.info.getMessage(i, &severity, &code);
        has200 = has200 || (code == 200 && severity == kInfoError);
    }
    EXPECT_TRUE(has200);
    EXPECT_GE(h->findColor("Gold"), 0);
}


namespace {

// Gold, Silver, Copper and Brass squares, and a DeviceN [None Spot1 None] square.
std::string spotPickPage() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
              "Cu": ["Copper", [0, 0.5, 0.6, 0.2]], "Br": ["Brass", [0, 0.1, 0.5, 0.3]],
              "Dn": [["None", "Spot1", "None"], [[0, 0, 0, 0], [0, 0.7, 0, 0], [0, 0, 0, 0]]]},
              "pages": [{"res": ["Au", "Ag", "Cu", "Br", "Dn"],
                         "paint": [["Au", [1], [40, 400, 100, 100]],
                                   ["Ag", [0.5], [200, 400, 100, 100]],
                                   ["Cu", [1], [360, 400, 100, 100]],
                                   ["Br", [1], [40, 200, 100, 100]],
                                   ["Dn", [0, 0.6, 0], [200, 200, 100, 100]]]}]})";
}

// Kind and components of a colour, "kind:v1,v2,...".
std::string spotColourText(LayerColor* c) {
    double v[32] = {};
    c->GetComponents(v);
    std::string out = std::to_string(c->kind()) + ":";
    for (int i = 0; i < c->count(); ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%.2f", i ? "," : "", v[i]);
        out += b;
    }
    return out;
}

} // namespace

TEST(SpotHandler, ThePreviewGivesTheColourTheRunPaints) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "pick.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotPickPage()));
    SColTable table(5);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto s = std::make_unique<SColor>("Silver", 0, 4, silver, -1);
    s->setOutput(kOutputProcess);
    table.add(std::move(s));
    const double copper[4] = {0, 0.5, 0.6, 0.2};
    auto c = std::make_unique<SColor>("Copper", 0, 4, copper, -1);
    c->setOutput(kOutputIgnore);
    table.add(std::move(c));
    const double brass[4] = {0, 0.1, 0.5, 0.3};
    auto b = std::make_unique<SColor>("Brass", 0, 4, brass, -1);
    b->setAlias("Gold");
    table.add(std::move(b));
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
    PDDoc pd = doc.tool.getPDDoc();
    PDDocClearFlags(pd, PDDocNeedsSave);
    struct Case {
        double x, y;
        const char* picked;
        const char* mapped;
    } cases[] = {
        // Separate Gold stays; Process Silver in its table values at half tint; ignored Copper
        // prints nothing; Brass prints as Gold; the DeviceN of one real colorant, which nothing
        // maps, stays as it is (it paints Spot1's plate alone). Outside all objects: the paper.
        {90, 450, "8:1.00", "8:1.00"},
        {250, 450, "8:0.50", "0:0.10,0.00,0.00,0.20"},
        {410, 450, "8:1.00", "8:1.00"},
        {90, 250, "8:1.00", "8:1.00"},
        {250, 250, "9:0.00,0.60,0.00", "9:0.00,0.60,0.00"},
        {550, 700, "0:0.00,0.00,0.00,0.00", "0:0.00,0.00,0.00,0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + " " + std::to_string(k.y));
        bool overprint = false;
        LayerColor* picked = h->pickColor(0, k.x, k.y, &overprint, SpotHandler::PickFrom::Top);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(spotColourText(picked), k.picked);
        LayerColor* mapped = h->mapColor(picked, &overprint);
        EXPECT_EQ(spotColourText(mapped), k.mapped);
        ASSERT_NE(mapped, nullptr);
        ASSERT_TRUE(mapped->space().IsSeparationOrDeviceN() || mapped->kind() == 0);
        if (mapped->kind() == 8) {
            ASAtom names[32] = {};
            mapped->space().getColorants(names);
            const std::string expected = k.x == 410 ? "None" : k.x == 250 ? "Spot1" : "Gold";
            EXPECT_EQ(ASAtomGetString(names[0]), expected);
        }
        Object::Release(mapped);
        Object::Release(picked);
    }
    EXPECT_EQ(h->pickedLayer(), nullptr);
    // Picking changed nothing the host would save.
    EXPECT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    h->releasePage();
    EXPECT_EQ(h->workingPage(), nullptr);
}

TEST(SpotHandler, ARunWithoutAPressProfileSaysThatProcessInksStay) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    const int gold = h->findColor("Gold");
    ASSERT_TRUE(h->makeLocal(gold));
    h->rowColor(gold)->setOutput(kOutputProcess);
    h->colorChanged(gold);
    doc.info.clear();
    // No profile in this user's folders nor beside the plug-in: the run warns (52).
    h->Execute(nullptr, nullptr);
    bool warned = false;
    for (int i = 0; i < doc.info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        doc.info.getMessage(i, &severity, &code);
        warned = warned || (code == 52 && severity == kInfoWarning);
    }
    EXPECT_TRUE(warned);
}

namespace {

// Six pages in three records of two. The first record declares Gold and Silver and paints Cyan,
// Gold and Silver; the second paints all four process inks, Gold and Copper (as many inks as
// the first record declares, but not the same); the third only Yellow.
std::string spotRecordPages() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
              "Cu": ["Copper", [0, 0.5, 0.6, 0.2]]},
              "pages": [{"res": ["Au", "Ag"], "paint": [["cmyk", [1, 0, 0, 0], [50, 50, 100, 100]],
                                                       ["Au", [1], [200, 50, 100, 100]]]},
                        {"res": ["Ag"], "paint": [["Ag", [0.5], [50, 300, 100, 100]]]},
                        {"res": ["Au", "Cu"], "paint": [["cmyk", [1, 1, 1, 1], [50, 50, 100, 100]],
                                                       ["Au", [1], [200, 50, 100, 100]],
                                                       ["Cu", [1], [350, 50, 100, 100]]]},
                        {"res": ["Au"], "paint": [["Au", [1], [200, 50, 100, 100]]]},
                        {"res": [], "paint": [["cmyk", [0, 0, 1, 0], [50, 50, 100, 100]]]},
                        {"res": [], "paint": [["cmyk", [0, 0, 1, 0], [50, 50, 100, 100]]]}]})";
}

} // namespace

TEST(SpotHandler, APdfVtOfThreeRecordsListsTheInksOfItsFirstRecord) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path plain = dir.path() / "plain.pdf";
    ASSERT_TRUE(spottest::writePages(plain, spotRecordPages()));
    const fs::path file = dir.path() / "records.pdf";
    {
        settingstest::HostView view(plain);
        ToolRunContext run(GetStringTable());
        PDFVTData records;
        ASSERT_TRUE(records.AttachDocument(&run, view.view()));
        ASSERT_TRUE(records.MakeRecords(2));
        view.saveCopy(file);
        records.DetachDocument();
    }
    SpotDoc doc(file);
    std::unique_ptr<DPartNode> tree = doc.tool.readDPartTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->countRecords(), 3);
    // Silver to Process in the tables of both forms.
    SColTable table(5);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto ink = std::make_unique<SColor>("Silver", 0, 4, silver, -1);
    ink->setOutput(kOutputProcess);
    table.add(std::move(ink));
    const fs::path keys = dir.path() / "table.prefs";
    const fs::path json = dir.path() / "table.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, keys.c_str()));
    ASSERT_TRUE(SpotHandler::writeTableFile(table, json.c_str()));
    struct Range {
        int32_t first, last;
        const char* rows; // "S" stands for Silver's row, whose source and plate the table decides
        int plates;       // without a table; Silver in the table prints no plate of its own
    } ranges[] = {
        // The whole document is its first record; Copper of the second is no ink of the list.
        {0, 5, "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up S:u", 2},
        {0, 1, "Cyan:0:u- Magenta:0:-- Yellow:0:-- Black:0:-- Gold:0:up S:u", 2},
        // The second record: as many used inks as listed ones, yet Silver is not among them.
        {2, 3, "Cyan:0:u- Magenta:0:u- Yellow:0:u- Black:0:u- Gold:0:up S:-", 1},
        {4, 5, "Cyan:0:-- Magenta:0:-- Yellow:0:u- Black:0:-- Gold:0:-- S:-", 0},
        // Two records: every page counts.
        {0, 3, "Cyan:0:u- Magenta:0:u- Yellow:0:u- Black:0:u- Gold:0:up S:u", 2},
    };
    struct Form {
        const char* table;
        const char* silver; // Silver's row after "Silver:" and the used flag
    } forms[] = {{nullptr, "0:%c%c"}, {"table.prefs", "1:%c-"}, {"table.json", "1:%c-"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.table ? form.table : "no table");
        const std::string path = form.table ? (dir.path() / form.table).string() : "";
        const int32_t n = doc.tool.numPages();
        ObjRef<SpotHandler> h = ObjRef<SpotHandler>::adopt(new SpotHandler(
            &doc.tool, nullptr, form.table ? path.c_str() : nullptr, 0, n - 1, nullptr,
            tree.get()));
        for (const Range& r : ranges) {
            SCOPED_TRACE(std::to_string(r.first) + "-" + std::to_string(r.last));
            if (r.first != 0 || r.last != 5)
                h->setPages(r.first, r.last);
            std::string expected = r.rows;
            const bool used = expected.back() == 'u';
            char silverRow[16];
            std::snprintf(silverRow, sizeof silverRow, form.silver, used ? 'u' : '-',
                          used ? 'p' : '-');
            expected = expected.substr(0, expected.size() - 3) + "Silver:" + silverRow;
            EXPECT_EQ(spotRows(*h), expected);
            EXPECT_EQ(h->plateCount(), r.plates - (form.table && used ? 1 : 0));
            EXPECT_EQ(h->docRowCount(), 6);
        }
    }
}

namespace {

// Filled and stroked objects apart from each other: Gold, Silver (Process), Copper (Ignore),
// Brass (printed as Gold), a DeviceN of Gold and Silver, one of Copper and Gold, and strokes of
// Gold, Silver, CMYK and Brass. Rectangles as x, y, w, h; strokes are 4 pt wide.
struct SpotPaint {
    const char* key;
    std::vector<double> values;
    double x, y, w, h;
    bool stroke;
};
const std::vector<SpotPaint>& spotPaints() {
    static const std::vector<SpotPaint> paints = {
        {"Au", {1}, 40, 600, 100, 100, false},
        {"Ag", {0.5}, 200, 600, 100, 100, false},
        {"Cu", {1}, 360, 600, 100, 100, false},
        {"Br", {1}, 40, 420, 100, 100, false},
        {"GS", {0.4, 0.6}, 200, 420, 100, 100, false},
        {"CG", {0.5, 0.8}, 40, 80, 100, 100, false},
        {"Au", {0.7}, 380, 440, 60, 60, true},
        {"Ag", {1}, 60, 260, 60, 60, true},
        {"cmyk", {0.3, 0, 0.6, 0}, 220, 260, 60, 60, true},
        {"Br", {0.5}, 380, 260, 60, 60, true},
    };
    return paints;
}

std::string spotPreviewPage() {
    std::string paint;
    for (const SpotPaint& p : spotPaints()) {
        std::string values;
        for (double v : p.values)
            values += (values.empty() ? "" : ", ") + std::to_string(v);
        char rect[96];
        std::snprintf(rect, sizeof rect, "[%g, %g, %g, %g]", p.x, p.y, p.w, p.h);
        paint += std::string(paint.empty() ? "" : ", ") + "[\"" + p.key + "\", [" + values +
                 "], " + rect + (p.stroke ? ", \"stroke\"]" : "]");
    }
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
              "Cu": ["Copper", [0, 0.5, 0.6, 0.2]], "Br": ["Brass", [0, 0.1, 0.5, 0.3]],
              "GS": [["Gold", "Silver"], [[0, 0.2, 0.8, 0.1], [0, 0, 0, 0.3]]],
              "CG": [["Copper", "Gold"], [[0, 0.5, 0.6, 0.2], [0, 0.2, 0.8, 0.1]]]},
              "pages": [{"res": ["Au", "Ag", "Cu", "Br", "GS", "CG"], "paint": [)" +
           paint + "]}]}";
}

// The colour as "space|values|plates": the space as Separation:name, DeviceN:names or
// DeviceCMYK, its values, and the 8-bit amount of ink it puts on each named plate.
std::string spotPreviewText(LayerColor* c) {
    double v[32] = {};
    c->GetComponents(v);
    std::vector<std::string> names;
    if (c->kind() == PDFCSpace::kDeviceCMYK) {
        names = {"Cyan", "Magenta", "Yellow", "Black"};
    } else if (c->space().IsSeparationOrDeviceN()) {
        ASAtom atoms[32] = {};
        c->space().getColorants(atoms);
        for (int i = 0; i < c->count(); ++i)
            names.push_back(ASAtomGetString(atoms[i]));
    }
    std::string space = c->kind() == PDFCSpace::kDeviceCMYK ? "DeviceCMYK"
                        : c->kind() == PDFCSpace::kSeparation ? "Separation:"
                        : c->kind() == PDFCSpace::kDeviceN    ? "DeviceN:"
                                                              : "kind " + std::to_string(c->kind());
    std::string values, plates;
    for (int i = 0; i < c->count(); ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.3f", i ? " " : "", v[i]);
        values += b;
        if (c->space().IsSeparationOrDeviceN())
            space += (i ? "," : "") + names[size_t(i)];
        const int amount = int(std::lround(v[i] * 255));
        if (size_t(i) < names.size() && names[size_t(i)] != "None" && amount > 0)
            plates += (plates.empty() ? "" : " ") + names[size_t(i)] + "=" + std::to_string(amount);
    }
    return space + "|" + values + "|" + plates;
}

// The same for each point of the converted file: the last path of mutool trace under the point
// (a fill inside its box, a stroke within its half width of the outline), and tiffsep's plates
// at 72 dpi there. "paper" when no path is under it.
const char* const kSpotTraceAndPlates = R"(
import sys, glob, os, re, subprocess, tempfile
import numpy as np
from PIL import Image
import xml.etree.ElementTree as ET
pdf, points = sys.argv[1], [tuple(map(float, p.split(','))) for p in sys.argv[2].split()]
trace = subprocess.run(['mutool', 'trace', pdf], capture_output=True, text=True, check=True).stdout
paths = []
for el in ET.fromstring(trace).iter():
    if el.tag not in ('fill_path', 'stroke_path'):
        continue
    xs = [float(p.get('x')) for p in el if p.get('x') is not None]
    ys = [float(p.get('y')) for p in el if p.get('y') is not None]
    half = float(el.get('linewidth', 0)) / 2 if el.tag == 'stroke_path' else 0
    cs = el.get('colorspace')
    m = re.match(r'Separation\([^,]*,(.*)\)$', cs)
    if m:
        space = 'Separation:' + m.group(1)
    else:
        m = re.match(r'DeviceN\(\d+,[^,]*,(.*)\)$', cs)
        space = 'DeviceN:' + m.group(1) if m else cs
    values = [float(v) for v in el.get('color').split()]
    paths.append((el.tag == 'stroke_path', min(xs), min(ys), max(xs), max(ys), half, space, values))
d = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r72',
                '-sOutputFile=' + os.path.join(d, 'p.tif'), pdf], check=True)
plates = {}
for f in sorted(glob.glob(os.path.join(d, 'p(*).tif'))):
    ink = re.search(r'p\((.*)\)\.tif$', f).group(1)
    plates[ink] = 255 - np.asarray(Image.open(f).convert('L')).astype(int)
for x, y in points:
    hit = None
    for stroke, x0, y0, x1, y1, half, space, values in paths:
        inside = x0 - half <= x <= x1 + half and y0 - half <= y <= y1 + half
        if stroke:
            inside = inside and not (x0 + half < x < x1 - half and y0 + half < y < y1 - half)
        if inside:
            hit = (space, values)
    row, col = int(792 - y), int(x)
    inked = ' '.join('%s=%d' % (k, a[row, col]) for k, a in sorted(plates.items())
                     if a[row, col] > 0)
    if hit is None:
        print('paper||' + inked)
    else:
        print(hit[0] + '|' + ' '.join('%.3f' % v for v in hit[1]) + '|' + inked)
)";

// "name=amount" pairs of a plate list, for comparing within one 8-bit step.
std::vector<std::pair<std::string, int>> spotPlateAmounts(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    std::istringstream in(text);
    for (std::string item; in >> item;) {
        const size_t eq = item.rfind('=');
        out.emplace_back(item.substr(0, eq), std::stoi(item.substr(eq + 1)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// At random points of the filled and stroked objects, the preview's colour (pickColor, then
// mapColor) is the colour the converted document paints there: the same space, colorants and
// values in mutool trace, and the same inks on Ghostscript's tiffsep plates within one 8-bit
// step.
TEST(SpotHandler, ThePreviewAtRandomPointsIsWhatTheRunPaints) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "preview.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotPreviewPage()));
    SColTable table(5);
    const double silver[4] = {0.2, 0, 0, 0.4};
    auto s = std::make_unique<SColor>("Silver", 0, 4, silver, -1);
    s->setOutput(kOutputProcess);
    table.add(std::move(s));
    const double copper[4] = {0, 0.5, 0.6, 0.2};
    auto c = std::make_unique<SColor>("Copper", 0, 4, copper, -1);
    c->setOutput(kOutputIgnore);
    table.add(std::move(c));
    const double brass[4] = {0, 0.1, 0.5, 0.3};
    auto b = std::make_unique<SColor>("Brass", 0, 4, brass, -1);
    b->setAlias("Gold");
    table.add(std::move(b));
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    // Points: inside the fills, on the strokes' outlines (within a point of the line).
    std::mt19937 random(60);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<double, double>> points;
    for (const SpotPaint& p : spotPaints())
        for (int k = 0; k < 4; ++k) {
            if (!p.stroke) {
                points.emplace_back(p.x + 3 + unit(random) * (p.w - 6),
                                    p.y + 3 + unit(random) * (p.h - 6));
                continue;
            }
            const double along = unit(random), off = unit(random) * 2 - 1;
            switch (k) {
            case 0: points.emplace_back(p.x + along * p.w, p.y + off); break;
            case 1: points.emplace_back(p.x + along * p.w, p.y + p.h + off); break;
            case 2: points.emplace_back(p.x + off, p.y + along * p.h); break;
            default: points.emplace_back(p.x + p.w + off, p.y + along * p.h); break;
            }
        }
    std::vector<std::string> previews;
    const fs::path converted = dir.path() / "converted.pdf";
    {
        SpotDoc doc(file);
        ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
        for (const auto& [x, y] : points) {
            bool overprint = false;
            LayerColor* picked = h->pickColor(0, x, y, &overprint, SpotHandler::PickFrom::Top);
            ASSERT_NE(picked, nullptr);
            LayerColor* mapped = h->mapColor(picked, &overprint);
            ASSERT_NE(mapped, nullptr);
            previews.push_back(spotPreviewText(mapped));
            Object::Release(mapped);
            Object::Release(picked);
        }
        // The preview worked on copies: the document's spaces name their inks as before.
        const fs::path picked = dir.path() / "picked.pdf";
        doc.tool.setTargetPath(FilePath(picked.c_str()));
        ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
        const char* const names = R"(
import sys, pikepdf
page = pikepdf.open(sys.argv[1]).pages[0]
for k, cs in sorted(page.Resources.ColorSpace.items()):
    print(k, cs[1])
)";
        EXPECT_EQ(settingstest::runPython(names, {picked.string()}),
                  settingstest::runPython(names, {file.string()}));
        doc.info.clear();
        ASSERT_TRUE(h->Execute(nullptr, nullptr));
        doc.tool.setTargetPath(FilePath(converted.c_str()));
        ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
    }
    const auto check = fptest::runProgram({"qpdf", "--check", converted.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    std::string where;
    for (const auto& [x, y] : points)
        where += (where.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    const std::string painted =
        settingstest::runPython(kSpotTraceAndPlates, {converted.string(), where});
    std::istringstream lines(painted);
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(std::to_string(points[i].first) + " " + std::to_string(points[i].second) +
                     " preview " + previews[i]);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << painted;
        const size_t a = line.find('|'), b = line.rfind('|');
        const size_t pa = previews[i].find('|'), pb = previews[i].rfind('|');
        // mutool names the spaces as the preview does, with the same values; an ignored ink
        // paints nothing (the run may drop the object).
        const std::string space = previews[i].substr(0, pa);
        if (space == "Separation:None" && line.substr(0, a) == "paper") {
            EXPECT_EQ(line, "paper||");
            continue;
        }
        EXPECT_EQ(line.substr(0, a), space) << line;
        std::istringstream ours(previews[i].substr(pa + 1, pb - pa - 1)),
            theirs(line.substr(a + 1, b - a - 1));
        for (double u, t; ours >> u && theirs >> t;)
            EXPECT_NEAR(u, t, 0.002) << line;
        // tiffsep's plates carry the preview's inks.
        const auto plates = spotPlateAmounts(line.substr(b + 1));
        const auto expected = spotPlateAmounts(previews[i].substr(pb + 1));
        ASSERT_EQ(plates.size(), expected.size()) << line;
        for (size_t k = 0; k < plates.size(); ++k) {
            EXPECT_EQ(plates[k].first, expected[k].first) << line;
            EXPECT_NEAR(plates[k].second, expected[k].second, 1) << line;
        }
    }
}

// Process inks whose values are recipes of a six-colour press print those recipes on its
// plates: alone in a Separation, added up in a DeviceN of several, and beside a spot that keeps
// its plate (tiffsep of the converted document within one 8-bit step).
TEST(SpotHandler, RecipeInksAddUpOnTheSixColourPlates) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "recipes.pdf";
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {
        "Au": ["Gold", [0, 0.2, 0.8, 0.1]],
        "GS": [["Gold", "Silver"], [[0, 0.2, 0.8, 0.1], [0, 0, 0, 0.3]]],
        "GC": [["Gold", "Copper"], [[0, 0.2, 0.8, 0.1], [0, 0.5, 0.6, 0.2]]],
        "NS": [["None", "Silver", "Gold"], [[0, 0, 0, 0], [0, 0, 0, 0.3], [0, 0.2, 0.8, 0.1]]]},
        "pages": [{"res": ["Au", "GS", "GC", "NS"],
                   "paint": [["Au", [1], [40, 600, 100, 100]],
                             ["GS", [0.5, 0.4], [200, 600, 100, 100]],
                             ["GC", [0.6, 1], [360, 600, 100, 100]],
                             ["NS", [1, 1, 1], [40, 400, 100, 100]]]}]})"));
    const double gold[6] = {0.1, 0.5, 0.2, 0, 0.6, 0};
    const double silver[6] = {0, 0, 0.1, 0.3, 0, 0.4};
    SColTable table(5);
    for (const auto& [name, values] : {std::pair<const char*, const double*>{"Gold", gold},
                                       {"Silver", silver}}) {
        auto ink = std::make_unique<SColor>(name, 0, 4, gold, -1);
        ink->setCMYKOG(values);
        ink->setOutput(kOutputProcess);
        table.add(std::move(ink));
    }
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    const fs::path converted = dir.path() / "converted.pdf";
    {
        SpotDoc doc(file);
        ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
        ASSERT_EQ(h->rowColor(h->findColor("Silver"))->getComponentCount(), 6);
        h->outputProfile = FilePath((fptest::binaryDir() / "plug_ins/profiles/Multicolor" /
                                     "MC6_Ave-PT1_OG_300K98G50.icc").c_str());
        const fs::path containers = dir.path() / "containers";
        fs::create_directories(containers);
        h->spotContainer = FilePath((containers.string() + "/").c_str());
        h->intent = 1;
        ASSERT_TRUE(h->Execute(nullptr, nullptr)) << doc.info.count();
        doc.tool.setTargetPath(FilePath(converted.c_str()));
        ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
    }
    const auto check = fptest::runProgram({"qpdf", "--check", converted.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const std::string painted = settingstest::runPython(
        kSpotTraceAndPlates, {converted.string(), "90,650 250,650 410,650 90,450"});
    std::istringstream lines(painted);
    const char* const press[6] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    struct Case {
        const char* what;
        double gold, silver;
        int copper; // the Copper plate
    } cases[] = {{"Gold alone", 1, 0, 0},
                 {"Gold and Silver", 0.5, 0.4, 0},
                 {"Gold beside Copper", 0.6, 0, 255},
                 {"None, Silver and Gold", 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << painted;
        std::string expected;
        for (int k = 0; k < 6; ++k) {
            const int amount = int(std::lround(
                std::min(1.0, c.gold * gold[k] + c.silver * silver[k]) * 255));
            if (amount > 0)
                expected += std::string(expected.empty() ? "" : " ") + press[k] + "=" +
                            std::to_string(amount);
        }
        if (c.copper)
            expected += " Copper=" + std::to_string(c.copper);
        const auto plates = spotPlateAmounts(line.substr(line.rfind('|') + 1));
        const auto wanted = spotPlateAmounts(expected);
        ASSERT_EQ(plates.size(), wanted.size()) << line << " / " << expected;
        for (size_t k = 0; k < plates.size(); ++k) {
            EXPECT_EQ(plates[k].first, wanted[k].first) << line;
            EXPECT_NEAR(plates[k].second, wanted[k].second, 1) << line << " / " << expected;
        }
    }
}

// A DeviceN with two Process colorants keeps the others beside the four process colorants
// only while they make no more than 31: of 29 colorants (27 left over) a DeviceN of 31; of 30
// and 31 colorants (28 and 29 left over) DeviceCMYK, the whole space converted. The preview
// gives what mutool trace shows in the converted file.
TEST(SpotHandler, WideDeviceNSpacesKeepTheirSpotsOnlyWithinThirtyOneColorants) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "wide.pdf";
    auto space = [](int spots) {
        std::string names = "\"P1\", \"P2\"", cmyk = "[0.2, 0, 0, 0], [0, 0.3, 0, 0]";
        for (int i = 1; i <= spots; ++i) {
            names += ", \"S" + std::to_string(i) + "\"";
            cmyk += ", [0, 0, 0.01, 0]";
        }
        return "[[" + names + "], [" + cmyk + "]]";
    };
    auto tints = [](int spots) {
        std::string t = "1, 0.5";
        for (int i = 1; i <= spots; ++i)
            t += ", 0.25";
        return "[" + t + "]";
    };
    ASSERT_TRUE(spottest::writePages(
        file, "{\"spaces\": {\"D31\": " + space(29) + ", \"D30\": " + space(28) +
                  ", \"D29\": " + space(27) +
                  "}, \"pages\": [{\"res\": [\"D31\", \"D30\", \"D29\"], \"paint\": "
                  "[[\"D31\", " +
                  tints(29) + ", [50, 50, 100, 100]], [\"D30\", " + tints(28) +
                  ", [250, 50, 100, 100]], [\"D29\", " + tints(27) + ", [450, 50, 100, 100]]]}]}"));
    SColTable table(2);
    const double p1[4] = {0.2, 0, 0, 0}, p2[4] = {0, 0.3, 0, 0};
    for (auto [name, v] : {std::pair{"P1", p1}, std::pair{"P2", p2}}) {
        auto ink = std::make_unique<SColor>(name, 0, 4, v, -1);
        ink->setOutput(kOutputProcess);
        table.add(std::move(ink));
    }
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
    struct Case {
        double x, y;
        int kind, count;    // of the previewed colour
        const char* traced; // mutool trace's colour space of the converted file
    } cases[] = {{100, 100, 0, 4, "DeviceCMYK"},
                 {300, 100, 0, 4, "DeviceCMYK"},
                 {500, 100, 9, 31, "DeviceN(31,"}};
    std::vector<std::string> previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        bool overprint = false;
        LayerColor* picked = h->pickColor(0, c.x, c.y, &overprint, SpotHandler::PickFrom::Top);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->kind(), 9);
        LayerColor* mapped = h->mapColor(picked, &overprint);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(mapped->kind(), c.kind);
        EXPECT_EQ(mapped->count(), c.count);
        double v[32] = {};
        mapped->GetComponents(v);
        // The process plates: P1 at full tint on cyan, P2 at half on magenta.
        EXPECT_NEAR(v[0], 0.2, 0.002);
        EXPECT_NEAR(v[1], 0.15, 0.002);
        std::string text;
        for (int i = 0; i < mapped->count(); ++i) {
            char b[16];
            std::snprintf(b, sizeof b, "%s%.3f", i ? " " : "", v[i]);
            text += b;
        }
        if (c.count == 31) {
            ASAtom names[32] = {};
            mapped->space().getColorants(names);
            EXPECT_STREQ(ASAtomGetString(names[0]), "Cyan");
            EXPECT_STREQ(ASAtomGetString(names[3]), "Black");
            EXPECT_STREQ(ASAtomGetString(names[4]), "S1");
            EXPECT_STREQ(ASAtomGetString(names[30]), "S27");
            EXPECT_NEAR(v[4], 0.25, 0.002);
        }
        previews.push_back(text);
        Object::Release(mapped);
        Object::Release(picked);
    }
    h->releasePage();
    ASSERT_TRUE(h->Execute(nullptr, nullptr));
    const fs::path converted = dir.path() / "converted.pdf";
    doc.tool.setTargetPath(FilePath(converted.c_str()));
    ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", converted.string()}).exitCode, 0);
    // The fills of the converted file in painting order: space and values.
    const std::string traced = settingstest::runPython(R"(
import sys, subprocess
import xml.etree.ElementTree as ET
trace = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True, text=True).stdout
for el in ET.fromstring(trace).iter('fill_path'):
    print(el.get('colorspace') + '|' + ' '.join('%.3f' % float(v) for v in el.get('color').split()))
)",
                                                       {converted.string()});
    std::istringstream lines(traced);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].x);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << traced;
        EXPECT_EQ(line.rfind(cases[i].traced, 0), 0u) << line;
        EXPECT_EQ(line.substr(line.find('|') + 1), previews[i]) << line;
    }
}

// The ink's own overprint rule for a fill of one ink: a Knockout row previews with overprint
// off though the object was painted overprinting, an Overprint row with it on; the run
// paints the objects with the same overprint (mutool trace's op) and colour.
TEST(SpotHandler, TheInksOverprintRuleDecidesThePreviewAsTheRun) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "op.pdf";
    ASSERT_TRUE(spottest::writePages(
        file, R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
        "Cu": ["Copper", [0, 0.5, 0.6, 0.2]]},
        "pages": [{"res": ["Au", "Ag", "Cu"], "raw": "/OP1 gs /Au cs 1 scn 50 50 100 100 re f /OP0 gs /Ag cs 1 scn 200 50 100 100 re f /OP1 gs /Cu cs 1 scn 350 50 100 100 re f"}]})"));
    // The graphics states the content names.
    ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)
page = pdf.pages[0]
page.Resources.ExtGState = pikepdf.Dictionary(
    OP1=pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, OP=True, op=True, OPM=1),
    OP0=pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, OP=False, op=False))
pdf.save(sys.argv[1])
print('ok')
)",
                                      {file.string()}),
              "ok\n");
    SColTable table(3);
    const double v[4] = {0, 0.2, 0.8, 0.1};
    auto gold = std::make_unique<SColor>("Gold", 0, 4, v, -1);
    gold->setOverprint(1); // Knockout
    table.add(std::move(gold));
    auto silver = std::make_unique<SColor>("Silver", 0, 4, v, -1);
    silver->setOverprint(0); // Overprint
    table.add(std::move(silver));
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
    struct Case {
        double x;
        bool painted, previewed;
    } cases[] = {{100, true, false}, {250, false, true}, {400, true, true}};
    std::string previews;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        bool overprint = false;
        LayerColor* picked = h->pickColor(0, c.x, 100, &overprint, SpotHandler::PickFrom::Top);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(overprint, c.painted);
        LayerColor* mapped = h->mapColor(picked, &overprint);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(overprint, c.previewed);
        previews += std::string(overprint ? "1" : "0") + "\n";
        Object::Release(mapped);
        Object::Release(picked);
    }
    h->releasePage();
    ASSERT_TRUE(h->Execute(nullptr, nullptr));
    const fs::path converted = dir.path() / "converted.pdf";
    doc.tool.setTargetPath(FilePath(converted.c_str()));
    ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", converted.string()}).exitCode, 0);
    const std::string traced = settingstest::runPython(R"(
import sys, subprocess
import xml.etree.ElementTree as ET
trace = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True, text=True).stdout
for el in ET.fromstring(trace).iter('fill_path'):
    print(el.get('op'))
)",
                                                       {converted.string()});
    EXPECT_EQ(traced, previews);
}

// "Next" picks walk down through the objects under the point, from the one painted last; past
// the lowest the paper answers with no object picked, and the next "next" starts on top again.
TEST(SpotHandler, NextPicksWalkDownThroughTheObjectsUnderThePoint) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "stack.pdf";
    ASSERT_TRUE(spottest::writePages(
        file, R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]]},
        "pages": [{"res": ["Au", "Ag"], "paint": [["cmyk", [0.5, 0, 0, 0], [50, 50, 300, 300]],
                  ["Ag", [0.5], [100, 100, 200, 200]], ["Au", [1], [150, 150, 100, 100]]]}]})"));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, nullptr);
    const char* const expected[] = {
        "8:1.00", "8:0.50", "0:0.50,0.00,0.00,0.00", "0:0.00,0.00,0.00,0.00", "8:1.00", "8:0.50"};
    SpotHandler::PickFrom from = SpotHandler::PickFrom::Top;
    for (const char* want : expected) {
        SCOPED_TRACE(want);
        bool overprint = false;
        LayerColor* picked = h->pickColor(0, 200, 200, &overprint, from);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(spotColourText(picked), want);
        EXPECT_EQ(h->pickedLayer() == nullptr, std::string(want) == "0:0.00,0.00,0.00,0.00");
        Object::Release(picked);
        from = SpotHandler::PickFrom::BelowLast;
    }
    // A plain pick starts on top whatever was picked before.
    bool overprint = false;
    LayerColor* top = h->pickColor(0, 200, 200, &overprint, SpotHandler::PickFrom::Top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(spotColourText(top), "8:1.00");
    Object::Release(top);
    // Beside the objects: the paper, nothing picked.
    LayerColor* paper = h->pickColor(0, 500, 700, &overprint, SpotHandler::PickFrom::BelowLast);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(spotColourText(paper), "0:0.00,0.00,0.00,0.00");
    EXPECT_EQ(h->pickedLayer(), nullptr);
    Object::Release(paper);
}

// Aliases never chain: an ink aliased to an ink that is itself aliased loses its alias when
// the rows are built and prints on a plate of its own.
TEST(SpotHandler, AnAliasOntoAnAliasedInkIsDropped) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "inks.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotInkPages()));
    SColTable table(2);
    const double v[4] = {0, 0.3, 0.6, 0.2};
    auto brass = std::make_unique<SColor>("Brass", 0, 4, v, -1);
    brass->setAlias("Gold");
    table.add(std::move(brass));
    auto bronze = std::make_unique<SColor>("Bronze", 0, 4, v, -1);
    bronze->setAlias("Brass");
    table.add(std::move(bronze));
    const fs::path path = dir.path() / "t.json";
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
    SpotDoc doc(file);
    ObjRef<SpotHandler> h = spotEngine(doc, path.c_str());
    const int brassRow = h->findColor("Brass"), bronzeRow = h->findColor("Bronze");
    ASSERT_GE(brassRow, 0);
    ASSERT_GE(bronzeRow, 0);
    EXPECT_EQ(h->row(brassRow)->source, SpotRow::kAlias);
    EXPECT_STREQ(h->rowColor(brassRow)->getAlias(), "Gold");
    EXPECT_EQ(h->row(bronzeRow)->source, SpotRow::kLocal);
    EXPECT_EQ(h->rowColor(bronzeRow)->getAlias(), nullptr);
    EXPECT_STREQ(h->getPlateName(bronzeRow), "Bronze");
    EXPECT_EQ(h->getPlateName(brassRow), nullptr);
}

// A run that maps and converts nothing leaves the document's objects as it read them, in
// memory too, so that a later save for another reason writes nothing of it: a DeviceN image
// whose Gold a set with a colorant map (Black on Gold's plate, Black left out) redefines, alone
// and beside a Separation image with a soft mask and a Decode. Each run gives
// the document back not needing a save; saved whole after it, the document holds the objects
// the same document saved without a run holds (same_objects.py over qpdf --json).
namespace {

// Sets with a colorant map: Black printed on Gold's plate, and Black left out.
const std::pair<const char*, const char*> kBlackMappedSets[] = {
    {"black-on-gold", "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\nSCT_ALIAS0=Gold\n"
                      "SCT_VAL0=0 0 0 4 -1 0 0 0 1 0 0 0 0\n"},
    {"black-left-out", "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\n"
                       "SCT_VAL0=0 0 2 4 -1 0 0 0 1 0 0 0 0\n"},
};

} // namespace

TEST(SpotHandler, ARunThatConvertsNothingLeavesTheDocumentsObjectsAsTheyWere) {
    fptest::TempDir dir;
    const char* const make = R"(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
d = sys.argv[1]
def tint(cmyk):
    return Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=cmyk, N=1)
gold = Array([Name.Separation, Name.Gold, Name.DeviceCMYK, tint([0, 0.2, 0.8, 0.1])])
pdf = pikepdf.new()
calc = pdf.make_stream(b'{pop exch dup 0 mul exch dup 0.2 mul exch 0.8 mul 4 -1 roll 0.3 mul '
                       b'0.1 add}', FunctionType=4, Domain=[0, 1, 0, 1, 0, 1],
                       Range=[0, 1, 0, 1, 0, 1, 0, 1])
dn = Array([Name.DeviceN, Array([Name.Gold, Name('/None'), Name.Silver]), Name.DeviceCMYK, calc])
page = pdf.add_blank_page(page_size=(200, 200))
page.Resources = Dictionary(XObject=Dictionary(Im0=pdf.make_stream(
    bytes(range(0, 192, 4)), Type=Name.XObject, Subtype=Name.Image, Width=4, Height=4,
    BitsPerComponent=8, ColorSpace=dn)))
page.Contents = pdf.make_stream(b'q 80 0 0 80 10 10 cm /Im0 Do Q')
pdf.save(d + '/devicen_image.pdf')
# Beside it a Separation image with a soft mask and a Decode.
mask = pdf.make_stream(bytes([255, 128, 64, 0] * 4), Type=Name.XObject, Subtype=Name.Image,
                       Width=4, Height=4, BitsPerComponent=8, ColorSpace=Name.DeviceGray)
page.Resources.XObject.Im1 = pdf.make_stream(
    bytes(range(0, 256, 16)), Type=Name.XObject, Subtype=Name.Image, Width=4, Height=4,
    BitsPerComponent=8, ColorSpace=gold, Decode=[1, 0], SMask=mask)
page.Contents = pdf.make_stream(b'q 80 0 0 80 10 10 cm /Im0 Do Q q 80 0 0 80 110 110 cm /Im1 Do Q')
pdf.save(d + '/spot_images.pdf')
)";
    const auto made = fptest::runProgram({fptest::python3(), "-c", make, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const char* name : {"devicen_image", "spot_images"}) {
        const fs::path file = dir.path() / (std::string(name) + ".pdf");
        // The document as a whole save writes it without a run.
        const fs::path asRead = dir.path() / (std::string(name) + ".as-read.pdf");
        {
            SpotDoc doc(file);
            doc.tool.setTargetPath(FilePath(asRead.c_str()));
            ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
        }
        for (const auto& [setName, set] : kBlackMappedSets) {
            SCOPED_TRACE(std::string(name) + " " + setName);
            const fs::path table = dir.path() / setName;
            fptest::writeFile(table, set);
            const fs::path saved = dir.path() / (std::string(name) + "." + setName + ".pdf");
            bool needsSave = true;
            {
                SpotDoc doc(file);
                ObjRef<SpotHandler> h = spotEngine(doc, table.c_str());
                ASSERT_TRUE(h->Execute(nullptr, nullptr));
                needsSave = (PDDocGetFlags(doc.tool.getPDDoc()) & PDDocNeedsSave) != 0;
                doc.tool.setTargetPath(FilePath(saved.c_str()));
                ASSERT_TRUE(doc.tool.save(PDFTool::Save::Full));
            }
            EXPECT_FALSE(needsSave);
            EXPECT_EQ(fptest::sameObjects(asRead, saved), "same\n");
        }
    }
}

// Previews of a set over a page (the picked colour and the one the run paints there) add nothing
// to the document: its objects, saved after a dozen picks, are those it saves without them, and
// qpdf (through pikepdf, tests/support/unreached_objects.py) finds no object past the file's
// own that nothing reaches. A pick shows the same colour every time. The sets map the process
// plates (Black printed on Gold's plate, Black left out), whose splits the preview makes once.
TEST(SpotHandler, PreviewsOfASetLeaveTheDocumentsObjectsAsTheyWere) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path source = dir.path() / "pick.pdf";
    ASSERT_TRUE(spottest::writePages(source, R"({"spaces": {
              "Au": ["Gold", [0, 0.2, 0.8, 0.1]],
              "Kd": [["Black", "Gold"], [[0, 0, 0, 1], [0, 0.2, 0.8, 0.1]]],
              "Cd": [["Cyan", "Black", "Spot1"], [[1, 0, 0, 0], [0, 0, 0, 1], [0, 0.7, 0, 0]]]},
              "pages": [{"res": ["Au", "Kd", "Cd"],
                         "paint": [["cmyk", [0, 0, 0, 1], [40, 400, 100, 100]],
                                   ["cmyk", [0.3, 0.2, 0, 0.6], [200, 400, 100, 100]],
                                   ["Au", [0.5], [360, 400, 100, 100]],
                                   ["Kd", [0.8, 0.4], [40, 200, 100, 100]],
                                   ["Cd", [0.2, 0.9, 0.5], [200, 200, 100, 100]]]}]})"));
    const std::pair<double, double> points[] = {{90, 450}, {250, 450}, {410, 450},
                                                {90, 250}, {250, 250}};
    for (const auto& [setName, set] : kBlackMappedSets) {
        SCOPED_TRACE(setName);
        const fs::path table = dir.path() / setName;
        fptest::writeFile(table, set);
        const fs::path previewed = dir.path() / (std::string(setName) + ".previewed.pdf");
        const fs::path plain = dir.path() / (std::string(setName) + ".plain.pdf");
        std::vector<std::string> shown;
        for (const fs::path& file : {previewed, plain}) {
            fs::copy_file(source, file);
            SpotDoc doc(file);
            ObjRef<SpotHandler> h = spotEngine(doc, table.c_str());
            for (int round = 0; round < 3 && file == previewed; ++round)
                for (const auto& [x, y] : points) {
                    bool overprint = false;
                    LayerColor* picked =
                        h->pickColor(0, x, y, &overprint, SpotHandler::PickFrom::Top);
                    ASSERT_NE(picked, nullptr);
                    LayerColor* mapped = h->mapColor(picked, &overprint);
                    ASSERT_NE(mapped, nullptr);
                    ASAtom names[32] = {};
                    std::string text = spotColourText(mapped);
                    if (mapped->space().IsSeparationOrDeviceN() &&
                        mapped->space().getColorants(names))
                        for (int i = 0; i < mapped->space().components(); ++i)
                            text += std::string(" ") + ASAtomGetString(names[i]);
                    shown.push_back(text);
                    Object::Release(mapped);
                    Object::Release(picked);
                }
            h->releasePage();
            // A save for another reason appends every object made since the file was read.
            PDDocSetFlags(doc.tool.getPDDoc(), PDDocNeedsSave);
            ASSERT_TRUE(doc.tool.save(PDFTool::Save::Incremental));
        }
        const size_t n = std::size(points);
        ASSERT_EQ(shown.size(), 3 * n);
        for (size_t i = n; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], shown[i % n]) << i;
        // Black is mapped: the preview shows it on Gold's plate, or as no Black.
        EXPECT_EQ(shown[0].find("Black"), std::string::npos) << shown[0];
        const auto u = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/support/unreached_objects.py").string(),
             source.string(), previewed.string()});
        ASSERT_EQ(u.exitCode, 0) << u.out;
        EXPECT_EQ(u.out, "");
        EXPECT_EQ(fptest::sameObjects(plain, previewed), "same\n");
    }
}

// The preview of a spot laid onto a deposit makes the deposit's split once and keeps it for the
// picks after: a pick after the deposit, the set or the document changed shows what a handler
// made afresh for that state shows, never the split of the state before (the document before
// closed by then), and the document the picks were made on holds, saved after them, the objects
// its save without picks holds (qpdf --json through same_objects.py) and nothing unreached
// (unreached_objects.py).
TEST(SpotHandler, ADepositPreviewFollowsTheDepositTheSetAndTheDocument) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path source = dir.path() / "deposit.pdf";
    ASSERT_TRUE(spottest::writePages(source, R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]]},
              "pages": [{"res": ["Au"], "paint": [["Au", [0.5], [360, 400, 100, 100]]]}]})"));
    // Sets that lay Gold onto a deposit of their own.
    auto set = [&](const char* name, const char* deposit) {
        const fs::path table = dir.path() / name;
        fptest::writeFile(table, std::string("SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Gold\n"
                                             "SCT_VAL0=0 0 0 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                                             "SCT_CMYKBG0=") +
                                     deposit + "\n");
        return table;
    };
    const fs::path light = set("light", "0.2 0 0 0 0 1");
    const fs::path heavy = set("heavy", "0 0.6 0 0.3 0 1");
    auto shown = [](SpotHandler& h) {
        bool overprint = false;
        LayerColor* picked = h.pickColor(0, 410, 450, &overprint, SpotHandler::PickFrom::Top);
        if (!picked)
            return std::string("none");
        LayerColor* mapped = h.mapColor(picked, &overprint);
        std::string text = mapped ? spotColourText(mapped) : "unmapped";
        ASAtom names[32] = {};
        if (mapped && mapped->space().IsSeparationOrDeviceN() &&
            mapped->space().getColorants(names))
            for (int i = 0; i < mapped->space().components(); ++i)
                text += std::string(" ") + ASAtomGetString(names[i]);
        Object::Release(mapped);
        Object::Release(picked);
        return text;
    };
    // What a handler made for one state shows, on a copy of its own.
    int fresh = 0;
    auto afresh = [&](const fs::path& table, std::function<void(SpotHandler&)> state) {
        const fs::path file = dir.path() / ("fresh" + std::to_string(fresh++) + ".pdf");
        fs::copy_file(source, file);
        SpotDoc doc(file);
        ObjRef<SpotHandler> h = spotEngine(doc, table.c_str());
        state(*h);
        return shown(*h);
    };
    auto none = [](SpotHandler&) {};
    auto factor = [](double f) {
        return [f](SpotHandler& h) { h.setDeposit(h.findColor("Gold"), f); };
    };
    const fs::path picked = dir.path() / "picked.pdf";
    const fs::path plain = dir.path() / "plain.pdf";
    const fs::path other = dir.path() / "other.pdf";
    for (const fs::path& f : {picked, plain, other})
        fs::copy_file(source, f);
    std::vector<std::string> steps;
    {
        auto first = std::make_unique<SpotDoc>(picked);
        ObjRef<SpotHandler> h = spotEngine(*first, light.c_str());
        const std::string lightShown = shown(*h);
        EXPECT_EQ(lightShown, afresh(light, none));
        // The deposit: the ink's own values by a factor, another, the first again, cleared.
        h->setDeposit(h->findColor("Gold"), 1.0);
        const std::string own = shown(*h);
        EXPECT_NE(own, lightShown);
        EXPECT_EQ(own, afresh(light, factor(1.0)));
        h->setDeposit(h->findColor("Gold"), 0.5);
        const std::string half = shown(*h);
        EXPECT_NE(half, own);
        EXPECT_EQ(half, afresh(light, factor(0.5)));
        h->setDeposit(h->findColor("Gold"), 1.0);
        EXPECT_EQ(shown(*h), own);
        h->clearDeposit(h->findColor("Gold"));
        const std::string cleared = shown(*h);
        EXPECT_NE(cleared, own);
        EXPECT_EQ(cleared,
                  afresh(light, [](SpotHandler& x) { x.clearDeposit(x.findColor("Gold")); }));
        // Another set.
        h->loadTable(heavy.c_str(), nullptr);
        const std::string heavyShown = shown(*h);
        EXPECT_NE(heavyShown, lightShown);
        EXPECT_EQ(heavyShown, afresh(heavy, none));
        h->loadTable(light.c_str(), nullptr);
        EXPECT_EQ(shown(*h), lightShown);
        h->releasePage();
        // The document the picks were made on, saved for another reason.
        PDDocSetFlags(first->tool.getPDDoc(), PDDocNeedsSave);
        ASSERT_TRUE(first->tool.save(PDFTool::Save::Incremental));
        // Another document, the first closed: its Gold is the same ink of another object.
        SpotDoc second(other);
        h->setTool(&second.tool);
        first.reset();
        h->rescan(SpotHandler::HeldPage::Dropped);
        EXPECT_EQ(shown(*h), lightShown);
        h->loadTable(heavy.c_str(), nullptr);
        EXPECT_EQ(shown(*h), heavyShown);
        h->releasePage();
        h->setTool(nullptr);
    }
    {
        SpotDoc doc(plain);
        PDDocSetFlags(doc.tool.getPDDoc(), PDDocNeedsSave);
        ASSERT_TRUE(doc.tool.save(PDFTool::Save::Incremental));
    }
    const auto u = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/support/unreached_objects.py").string(),
         source.string(), picked.string()});
    ASSERT_EQ(u.exitCode, 0) << u.out;
    EXPECT_EQ(u.out, "");
    EXPECT_EQ(fptest::sameObjects(plain, picked), "same\n");
}
