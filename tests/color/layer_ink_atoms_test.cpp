#include "color/layer_ink_atoms.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "pdf/cos/support/cos_host.h"

namespace {

// The table as the key file gives it back, so the layer flags come from "SCT_LAY%d".
std::vector<std::string> layerNames(const std::vector<std::pair<const char*, int>>& inks) {
    SColTable written;
    for (const auto& [name, layer] : inks) {
        const int at = written.addUnique(name, 0);
        written.at(at)->setLayer(layer);
    }
    ConfigFile cfg;
    EXPECT_TRUE(written.writeConfig(cfg));
    bool ok = false;
    SColTable table(cfg, &ok);
    EXPECT_TRUE(ok);
    LayerInkAtoms rec(table);
    EXPECT_EQ(CosObjGetType(rec.obj), CosNull);
    EXPECT_EQ(rec.count, static_cast<int32_t>(rec.atoms.size()));
    EXPECT_GE(rec.atoms.capacity(), static_cast<size_t>(table.getCount()));
    std::vector<std::string> names;
    for (ASAtom a : rec.atoms)
        names.emplace_back(ASAtomGetString(a));
    return names;
}

} // namespace

TEST(LayerInkAtoms, TakesTheInksFlaggedOneInTableOrder) {
    costest::bindHost();
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> inks;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty table", {}, {}},
        {"no layer inks", {{"Cyan", 0}, {"PANTONE 123 C", 0}}, {}},
        {"flag 1 only, order kept",
         {{"Varnish", 1}, {"Cyan", 0}, {"Die", 2}, {"White", 1}, {"Black", 0}},
         {"Varnish", "White"}},
        {"every ink a layer", {{"Text DE", 1}, {"Text FR", 1}}, {"Text DE", "Text FR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layerNames(c.inks), c.expected);
    }
}
