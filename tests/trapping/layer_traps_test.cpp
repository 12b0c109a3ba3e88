// The per-layer trap decision over a whole page: the entries each layer of a page of abutting
// process and spot colours gets from a trap run, against a Python transcription of the walk and
// the pair decision fed with mutool trace's colours and outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/support/table_json.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

TrapInk processOrSpotInk(const char* name, double nd) {
    TrapInk e;
    e.name = name;
    e.neutralDensity = nd;
    return e;
}

// Each leaf's entries as "partner mode side black tints...", joined by ", "; "-" for none.
std::vector<std::string> entryLines(Page& page) {
    std::vector<std::string> out;
    for (Layer* l = page.root()->firstLeaf(); l; l = l->nextLeaf()) {
        std::string line;
        TrapInfo* t = l->trapInfo();
        if (t && t->traps)
            for (ContMod* e : itemsOf<ContMod>(&t->traps->traps())) {
                line += line.empty() ? "" : ", ";
                line += std::to_string(e->lower ? trapNumberOf(e->lower) : -1) + " " +
                        std::to_string(e->decision.mode) + " " +
                        std::to_string(e->decision.direction) + " " +
                        std::to_string(int(e->decision.blackTrap));
                for (int16_t v : e->decision.tints)
                    line += " " + std::to_string(v);
            }
        out.push_back(line.empty() ? "-" : line);
    }
    return out;
}

} // namespace

TEST(TrapLayerDecision, AbuttingColoursMatchATranscriptionOfTheWalk) {
    bindHost();
    fptest::TempDir work;
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    CosObj page0 = doc.page(0);
    pdfDictPut(page0, "MediaBox", numbers(cos, {0, 0, 400, 300}));
    pdfDictPut(page0, "TrimBox", numbers(cos, {0, 0, 400, 300}));
    CosObj spaces = dict(cos);
    pdfDictPut(spaces, "CS0", separationSpace(cos, "Gold", {0, 0.2, 0.8, 0.1}));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "ColorSpace", spaces);
    pdfDictPut(page0, "Resources", resources);
    // Layers by number: 0 the white ground; 1 cyan beside 2 magenta (no common ink); 3 a cyan
    // tint under 4 rich black; 5 white beside the tint; 6 yellow under 7, a magenta frame
    // stroked across its edge; 8 the spot beside cyan and white; 9 and 10 a quarter point apart
    // (related, but farther than the decision's reach); 11 of 10's colour beside it; 12 a
    // magenta square too small to trap, beside 13; 14 hidden under 15; 16 rich black under 17,
    // a spot tint over its corner.
    const std::string content =
        "0 0 0 0 k 0 0 400 300 re f\n"
        "1 0 0 0 k 20 20 60 60 re f\n"
        "0 1 0 0 k 80 20 60 60 re f\n"
        "0.3 0 0 0 k 160 20 80 80 re f\n"
        "0.6 0.4 0.4 1 k 180 40 30 30 re f\n"
        "0 0 0 0 k 240 20 40 40 re f\n"
        "0 0 1 0 k 300 20 60 100 re f\n"
        "0 1 0 0 K 4 w 290 60 80 40 re S\n"
        "/CS0 cs 0.8 scn 20 80 60 60 re f\n"
        "0 0.5 0.5 0 k 100 200 50 50 re f\n"
        "0.5 0 0.5 0 k 150.25 200 50 50 re f\n"
        "0.5 0 0.5 0 k 200.25 200 50 50 re f\n"
        "0 0.6 0 0 k 300 200 0.5 0.5 re f\n"
        "0.2 0.7 0 0.1 k 300.5 200 30 30 re f\n"
        "0 1 1 0 k 340 240 10 10 re f\n"
        "0.2 0.2 0.2 0 k 335 235 30 30 re f\n"
        "0.7 0.5 0.5 1 k 20 160 60 60 re f\n"
        "/CS0 cs 0.4 scn 70 210 40 40 re f\n";
    pdfDictPut(page0, "Contents", stream(cos, content, CosNewNull()));
    const auto file = work.path() / "abutting.pdf";
    doc.save(file);

    const TrapInk inks[] = {processOrSpotInk("Cyan", 0.61), processOrSpotInk("Magenta", 0.76),
                            processOrSpotInk("Yellow", 0.16), processOrSpotInk("Black", 1.7),
                            processOrSpotInk("Gold", 0.9)};
    TrapColor table(5, inks);
    TrapParams params;

    TestDoc saved(file);
    AnyInfo info;
    ObjRef<Page> page = ObjRef<Page>::adopt(
        new Page(saved.pd(), 0, &info, nullptr, nullptr, true, false, true, false, 2));
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    TrapColor* tables[] = {&table};
    TrapParams* sets[] = {&params};
    page->autoTrap(tables, sets, 1);
    ASSERT_FALSE(info.hasErrors()) << messagesOf(info);
    const std::vector<std::string> mine = entryLines(*page);
    ASSERT_EQ(mine.size(), 18u);

    std::ostringstream settings;
    settings.precision(17);
    settings << "{\"wx\": " << params.WidthX << ", \"wy\": " << params.WidthY
             << ", \"inks\": [\"Cyan\", \"Magenta\", \"Yellow\", \"Black\", \"Gold\"], \"table\": "
             << trapTableJSON(table, false) << "}";
    const auto settingsFile = work.path() / "settings.json";
    std::ofstream(settingsFile) << settings.str();
    const auto script = fptest::sourceDir() / "tests/trapping/layer_traps.py";
    const auto run = fptest::runProgram(
        {fptest::python3(), script.string(), file.string(), settingsFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    std::vector<std::string> theirs;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        theirs.push_back(line);
    ASSERT_EQ(theirs.size(), mine.size()) << run.out;
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(mine[i], theirs[i]) << "layer " << i;
    // The pairs the page is built for, so that the comparison is not one of empty lists.
    auto partners = [&](size_t layer) {
        std::vector<int> found;
        std::istringstream s(mine[layer]);
        for (std::string entry; std::getline(s, entry, ',');)
            if (entry != "-")
                found.push_back(std::stoi(entry));
        return found;
    };
    const struct {
        const char* what;
        size_t layer;
        std::vector<int> partners;
    } expected[] = {
        {"cyan on white: paper is not trapped", 1, {}},
        {"magenta beside cyan, no common ink", 2, {1}},
        {"rich black on a cyan tint", 4, {3}},
        {"white beside the tint", 5, {}},
        {"a stroke across yellow", 7, {6}},
        {"the spot beside cyan and at magenta's corner", 8, {1, 2}},
        {"a quarter point apart: related, beyond the reach", 10, {}},
        {"the same colour", 11, {}},
        {"too small to trap", 12, {}},
        {"a small partner gets no entry", 13, {}},
        {"hidden", 14, {}},
        {"rich black on white", 16, {0}},
        {"a spot tint over the corners of rich black and a red", 17, {9, 16}},
    };
    for (const auto& c : expected)
        EXPECT_EQ(partners(c.layer), c.partners) << c.what;
}
