// Trap set key files as the user's files: the rules of their "TC_" and "TP_" keys refuse a value
// that does not fit, naming the key, and a file cut short; short sets that are well formed load.
#include "trapping/trap_params.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "trapping/trap_color.h"

namespace fs = std::filesystem;

namespace {

// A set as the tool writes it, with a blank first line so that every key follows a line end.
std::string writtenSet(const fptest::TempDir& dir) {
    TrapColor table;
    TrapParams params;
    const fs::path file = dir / "written";
    EXPECT_TRUE(saveTrapSet(file.c_str(), table, params));
    return "\n" + fptest::readFile(file);
}

// The text with KEY's line set to KEY=VALUE (appended when missing), or taken out for null.
std::string changed(std::string text, const std::string& key, const char* value) {
    const size_t at = text.find("\n" + key + "=");
    const std::string line = value ? "\n" + key + "=" + value : std::string();
    if (at == std::string::npos)
        return text + line.substr(line.empty() ? 0 : 1) + (line.empty() ? "" : "\n");
    const size_t end = text.find('\n', at + 1);
    return text.replace(at, end - at, line);
}

} // namespace

TEST(TrapParams, TheKeyRulesRefuseValuesTheFieldsCannotHold) {
    fptest::TempDir dir;
    const std::string set = writtenSet(dir);
    struct Case {
        const char* key;
        const char* value; // null: taken out
        const char* fault; // empty: loads
    };
    const Case cases[] = {
        {"TP_WX", "nan", "key \"TP_WX\": \"nan\" is not a number from 17.6388 to 5291.6668"},
        {"TP_WX", "1e300", "key \"TP_WX\""},
        {"TP_WX", "5", "key \"TP_WX\""},
        {"TP_WX", "400", ""},
        {"TP_WY", "inf", "key \"TP_WY\""},
        {"TP_MIT", "0.5", "key \"TP_MIT\""},
        {"TP_BFS", "-1", "key \"TP_BFS\""},
        {"TP_FSC", "11", "key \"TP_FSC\""},
        {"TP_LSP", "150", "key \"TP_LSP\""},
        {"TP_CAN", "2", "key \"TP_CAN\""},
        {"TP_ECS", "7", "key \"TP_ECS\""},
        {"TP_MCS", "99999999999999999999", "key \"TP_MCS\""},
        {"TP_MON", "-1", "key \"TP_MON\""},
        {"TP_OPSW", "x", "key \"TP_OPSW\""},
        {"TP_VERS", "2", "key \"TP_VERS\""},
        {"TP_VERS", nullptr, "key \"TP_VERS\" is missing"},
        {"TC_VERS", nullptr, "key \"TC_VERS\" is missing"},
        {"TC_NUM", "0", "key \"TC_NUM\""},
        {"TC_NUM", "4000000000", "key \"TC_NUM\""},
        {"TC_NUM", "99", "\" is missing"}, // inks the file does not hold
        {"TC_BCL", "1.5", "key \"TC_BCL\""},
        {"TC_ITP", "4", "key \"TC_ITP\""},
        {"TC_ISET", "-1", "key \"TC_ISET\""},
        {"TC_MCD", "nan", "key \"TC_MCD\": \"nan\" is not a finite number"},
        {"TC_IDV0", "0.610 0.000 1.000 0.000 0.000 0.000 0", ""},
        {"TC_IDV0", "0.610 0.000 1.000 0.000 0.000", "key \"TC_IDV0\""},
        {"TC_IDV0", "0.610 0.000 2.000 0.000 0.000 0.000 0", "key \"TC_IDV0\""},
        {"TC_IDV0", "nan 0.000 1.000 0.000 0.000 0.000 0", "key \"TC_IDV0\""},
        {"TC_IDV0", "0.610 0.000 1.000 0.000 0.000 0.000 9", "key \"TC_IDV0\""},
        {"TC_IDV0", "0.610 0.000 1.000 0.000 0.000 0.000 0 7", "key \"TC_IDV0\""},
        {"TC_SL1", "nan", "key \"TC_SL1\""},
        {"TP_LW", nullptr, ""}, // optional keys may go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        const fs::path file = dir / "set";
        fptest::writeFile(file, changed(set, c.key, c.value));
        std::unique_ptr<TrapColor> color;
        std::unique_ptr<TrapParams> params;
        std::string fault;
        EXPECT_EQ(loadTrapSet(file.c_str(), color, params, &fault), !*c.fault) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_EQ(color != nullptr, !*c.fault);
    }
    // Cut inside a line, the set is refused; cut at a line end it is a short set.
    const fs::path file = dir / "cut";
    std::unique_ptr<TrapColor> color;
    std::unique_ptr<TrapParams> params;
    std::string fault;
    fptest::writeFile(file, set.substr(0, set.size() - 3));
    EXPECT_FALSE(loadTrapSet(file.c_str(), color, params, &fault));
    EXPECT_NE(fault.find("cut short"), std::string::npos) << fault;
    fault.clear();
    fptest::writeFile(file, "TC_VERS=1\nTC_NUM=1\nTC_IDN0=Cyan\n"
                            "TC_IDV0=0.610 0.000 1.000 0.000 0.000 0.000 0\nTP_VERS=1\n");
    ASSERT_TRUE(loadTrapSet(file.c_str(), color, params, &fault)) << fault;
    EXPECT_EQ(color->count(), 1);
    EXPECT_DOUBLE_EQ(params->WidthX, 100);
}
