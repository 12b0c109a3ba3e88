#include "color/s_col_table.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/config_file.h"
#include "base/key_set_check.h"
#include "color/s_color.h"

namespace {

std::string value(const ConfigFile& cfg, const char* key) {
    const char* v = nullptr;
    return cfg.GetString(key, &v) == ConfigFile::kOk ? v : "<missing>";
}

} // namespace

TEST(SColTableConfig, DefaultOptionsWriteNoOptionKeys) {
    SColTable t;
    ConfigFile cfg;
    t.writeConfig(cfg);
    for (const char* k : {"SCT_TOP", "SCT_AAL", "SCT_UGT", "SCT_ALO", "SCT_ABC", "SCT_ATR",
                          "SCT_AMW", "SCT_ASC", "SPC_NUM"})
        EXPECT_EQ(value(cfg, k), "<missing>") << k;
    EXPECT_EQ(value(cfg, "SCT_VERS"), "1");
    EXPECT_EQ(value(cfg, "SCT_NUM"), "0");
    bool ok = false;
    SColTable back(cfg, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back.AliasLocale && back.AliasBadChar && back.AliasTrim);
    EXPECT_FALSE(back.AutoAlias || back.UseTables || back.AliasMacWin || back.AliasASCII);
}

TEST(SColTableConfig, RoundTripsInksAndFormatsNumbers) {
    SColTable t;
    t.AutoAlias = true;
    t.AliasTrim = false;
    t.output = 1;
    t.addProcessColors();
    auto spot = std::make_unique<SColor>("Spot", 1, 4,
                                         std::vector<double>{0.1, 1, 0.12345, 100}.data(), 1.5);
    spot->setOverprint(0);
    spot->setAlias("Other");
    spot->setLayer(1);
    spot->setIntent(7);
    spot->setPurpose(147);
    spot->setScreening("Round");
    spot->setCalibration("Cal");
    const double bg[4] = {0, 0, 0, 0.25};
    spot->setCMYKBG(bg, 0, 1);
    auto create = new SColor(nullptr, 2, 4, std::vector<double>{1, 0, 0, 0}.data(), 0.7);
    spot->setCreateColor(create, SColor::Kept::Adopted);
    t.add(std::move(spot));
    const double lab[3] = {50, 10, -20};
    const double white[3] = {0.95, 1, 1.09};
    t.add(std::make_unique<SColor>("Lab", white, lab, 0, -1, nullptr, nullptr));
    std::vector<double> ten(10, 0.5);
    t.add(std::make_unique<SColor>("Ten", 0, 10, ten.data(), -1));

    ConfigFile cfg;
    t.writeConfig(cfg);
    EXPECT_EQ(value(cfg, "SCT_VAL4"), "1 0 0 4 1.5 0.1 1 0.123 100 0 0 0 0");
    EXPECT_EQ(value(cfg, "SCT_COL6_8"), "0.5000");
    EXPECT_EQ(value(cfg, "SCT_COL6_9"), "0.5000");
    EXPECT_EQ(value(cfg, "SCT_CREAT4"), "4 0 1 0 0 0");
    EXPECT_EQ(value(cfg, "SCT_CREAX4"), "2 2 0.7");
    EXPECT_EQ(value(cfg, "SCT_LAB5"), "0.95 1 1.09 -128 127 -128 127 0 0 0");
    EXPECT_EQ(value(cfg, "SCT_AAL"), "1");
    EXPECT_EQ(value(cfg, "SCT_ATR"), "0");
    // Ten plain components fix no process model.
    EXPECT_EQ(t.getProcessTable(), nullptr);
    EXPECT_EQ(value(cfg, "SPC_NUM"), "<missing>");

    bool ok = false;
    SColTable back(cfg, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back.getCount(), 7);
    const SColor& s = *back.at(4);
    EXPECT_STREQ(s.getAlias(), "Other");
    EXPECT_EQ(s.getPurpose(), 147);
    EXPECT_EQ(s.getIntent(), 7);
    EXPECT_EQ(s.getLayer(), 1);
    EXPECT_EQ(s.getOverprint(), 0);
    EXPECT_STREQ(s.getScreening(), "Round");
    EXPECT_NEAR(s.getComponent(2), 0.123, 1e-12);
    ASSERT_NE(s.getCreateColor(), nullptr);
    EXPECT_EQ(s.getCreateColor()->getType(), 2);
    EXPECT_EQ(s.getCreateColor()->getNeutralDensity(), 0.7);
    EXPECT_TRUE(back.at(5)->IsLab());
    EXPECT_EQ(back.at(5)->getLabParams()[0], 0.95);
    EXPECT_EQ(back.at(6)->getComponentCount(), 10);
    EXPECT_TRUE(back.AutoAlias);
    EXPECT_FALSE(back.AliasTrim);
    EXPECT_EQ(back.output, 1);
}

TEST(SColTableConfig, OutputCodesAndFaults) {
    SColTable t;
    auto ink = std::make_unique<SColor>("Spot", 0, 0, nullptr, -1);
    t.add(std::move(ink));
    // Output 4 without alias, as the JSON form can leave it.
    ConfigFile cfg;
    t.writeConfig(cfg);
    cfg.SetString("SCT_VAL0", "0 2 4 4 -1 1 0 1 0 0 0 0 0");
    bool ok = false;
    SColTable back(cfg, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.at(0)->getOutput(), 0);
    EXPECT_EQ(back.at(0)->getAlias(), nullptr);

    struct Case {
        const char* name;
        const char* key;
        const char* value; // null removes
        bool ok;
        int count;
    };
    const Case cases[] = {
        {"version 2", "SCT_VERS", "2", false, 0},
        {"missing name", "SCT_NAME1", nullptr, false, 1},
        {"missing values", "SCT_VAL1", nullptr, false, 1},
        {"broken values", "SCT_VAL1", "x", false, 1},
        {"too many components", "SCT_VAL1", "0 2 0 40 -1 0 0 0 0 0 0 0 0", false, 1},
        {"missing component nine", "SCT_COL1_9", nullptr, false, 1},
        {"bad optional number keeps", "SCT_CMYKBG1", "a b", true, 3},
    };
    SColTable three;
    three.add(std::make_unique<SColor>("A", 0, 0, nullptr, -1));
    std::vector<double> ten(10, 0.25);
    three.add(std::make_unique<SColor>("B", 0, 10, ten.data(), -1));
    three.add(std::make_unique<SColor>("C", 0, 0, nullptr, -1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFile keys;
        three.writeConfig(keys);
        if (c.value)
            keys.SetString(c.key, c.value);
        else
            keys.Remove(c.key);
        bool good = !c.ok;
        SColTable read(keys, &good);
        EXPECT_EQ(good, c.ok);
        EXPECT_EQ(read.getCount(), c.count);
        for (int i = 0; i < read.getCount(); ++i)
            EXPECT_GT(read.at(i)->getComponentCount(), 0);
    }
    // A count beyond the file's keys (a damaged table) sizes nothing by itself: the table ends
    // at the first missing ink, sized by the keys there are.
    ConfigFile huge;
    three.writeConfig(huge);
    huge.SetString("SCT_NUM", "2147483647");
    bool good = true;
    SColTable cut(huge, &good);
    EXPECT_FALSE(good);
    EXPECT_EQ(cut.getCount(), 3);
    EXPECT_LE(cut.getCapacity(), huge.Count());
    // So does a process-colour count (read as the coating tool reads its ink file).
    ConfigFile process;
    three.writeConfig(process);
    process.SetString("SPC_NUM", "2147483647");
    process.SetString("SPC_NAME0", "Cyan");
    process.SetString("SPC_CMYK0", "1 0 0 0");
    SColTable coating;
    EXPECT_TRUE(coating.readConfig(process));
    ASSERT_NE(coating.getProcessTable(), nullptr);
    EXPECT_EQ(coating.getProcessTable()->getCount(), 1);
    EXPECT_LE(coating.getProcessTable()->getCapacity(), process.Count());

    // A table without a process table leaves foreign SPC_ keys alone.
    ConfigFile keys;
    keys.SetString("SPC_NUM", "7");
    SColTable plain;
    plain.writeConfig(keys);
    EXPECT_EQ(value(keys, "SPC_NUM"), "7");
}

// Ink tables are the user's files: the key rules refuse a value that does not fit its key,
// naming the key, over a table the writer made; what the writer makes passes.
TEST(SColTableConfig, TheKeyRulesRefuseValuesTheFieldsCannotHold) {
    SColTable table(4);
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    table.add(std::make_unique<SColor>("Varnish", 0, 4, cmyk, -1));
    table.add(std::make_unique<SColor>("Gloss", 0, 4, cmyk, 0.5));
    ConfigFile written;
    table.writeConfig(written);
    std::vector<char> buffer(written.Count() * 512 + 1);
    int32_t length = static_cast<int32_t>(buffer.size() - 1);
    ASSERT_EQ(written.Format(buffer.data(), length), 0);
    const std::string text = "\n" + std::string(buffer.data(), size_t(length));
    struct Case {
        const char* key;
        const char* value; // null: taken out
        const char* fault; // empty: taken
    };
    const Case cases[] = {
        {"SCT_VAL0", nullptr, "key \"SCT_VAL0\" is missing"},
        {"SCT_VAL0", "0 2 0 4 -1 0.1 0 0.5 0 0 0 0 0", ""},
        {"SCT_VAL0", "0 2 0 4 nan 0.1 0 0.5 0 0 0 0 0", "key \"SCT_VAL0\""},
        {"SCT_VAL0", "0 2 0 99 -1 0.1 0 0.5 0 0 0 0 0", "key \"SCT_VAL0\""},
        {"SCT_VAL0", "0 2 9 4 -1 0.1 0 0.5 0 0 0 0 0", "key \"SCT_VAL0\""},
        {"SCT_VAL0", "0 2 0 4 -1 0.1 0 0.5", "key \"SCT_VAL0\""},
        {"SCT_VAL1", "x 2 0 4 -1 0.1 0 0.5 0 0 0 0 0", "key \"SCT_VAL1\""},
        {"SCT_NAME1", nullptr, "key \"SCT_NAME1\" is missing"},
        {"SCT_NUM", "-1", "key \"SCT_NUM\""},
        {"SCT_NUM", "99999999999", "key \"SCT_NUM\""},
        {"SCT_VERS", "2", "key \"SCT_VERS\""},
        {"SCT_TOP", "7", "key \"SCT_TOP\""},
        {"SCT_AAL", "5", "key \"SCT_AAL\""},
        {"SCT_RI0", "77", "key \"SCT_RI0\""},
        {"SCT_LAB0", "1 2 3", "key \"SCT_LAB0\""},
        {"SCT_CMYKBG1", "0 0 0 inf 0 0", "key \"SCT_CMYKBG1\""},
        {"SPC_NUM", "1", ""},
        {"SCT_VERS", nullptr, ""}, // a table without a version reads as version 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        std::string set = text;
        const size_t at = set.find("\n" + std::string(c.key) + "=");
        const std::string line = c.value ? "\n" + std::string(c.key) + "=" + c.value : "";
        if (at == std::string::npos)
            set += line.substr(line.empty() ? 0 : 1) + (line.empty() ? "" : "\n");
        else
            set.replace(at, set.find('\n', at + 1) - at, line);
        ConfigFile file;
        std::string fault;
        const bool ok = KeySetCheck::parse(set, file, {}, &fault) &&
                        KeySetCheck::check(file, SColTable::configRules(file), &fault);
        EXPECT_EQ(ok, !*c.fault) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}
