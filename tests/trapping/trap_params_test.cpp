// Trap set files as the user's files: the rules of their "TC_" and "TP_" keys refuse a value
// that does not fit, naming the key (or the JSON form's member), and a file cut short; short
// sets that are well formed load.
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

namespace {

constexpr const char* kMagenta = R"({"Name":"Magenta","ND":0.76,"CMYK":[0,1,0,0]})";
constexpr const char* kCyan = R"({"Name":"Cyan","ND":0.61,"CMYK":[1,0,0,0]})";

// A JSON set of two inks, the first as given, with more members of "Rules" and "Para".
std::string jsonSet(const std::string& first, const std::string& rules = "",
                    const std::string& para = R"("Width":254)") {
    return R"({"Trap":{"Rules":{"Inks":[)" + first + "," + kMagenta + "]" +
           (rules.empty() ? "" : "," + rules) + R"(},"Para":{)" + para + "}}}";
}

std::string cyanWith(const std::string& members) {
    return std::string(kCyan).insert(1, members + ",");
}

} // namespace

// The JSON form is judged by the key file's rules: each member the key it stands for would
// refuse is refused, named by its member; a member of another type than its reader takes, an
// ink type or ink set it does not know and a set without inks are refused too.
TEST(TrapParams, TheJSONFormIsRefusedWhereItsKeyFileWouldBe) {
    fptest::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        const char* fault; // empty: loads
    };
    const Case cases[] = {
        {"no rules", R"({"Trap":{}})", "key \"Rules/Inks\": a set holds at least one ink"},
        {"no inks", R"({"Trap":{"Rules":{"Inks":[]},"Para":{}}})", "key \"Rules/Inks\""},
        {"inks that are no list", R"({"Trap":{"Rules":{"Inks":{}}}})", "key \"Rules/Inks\""},
        {"rules that are no dictionary", R"({"Trap":{"Rules":[]}})", "key \"Rules\" is no"},
        {"parameters that are no dictionary",
         R"({"Trap":{"Rules":{"Inks":[)" + std::string(kCyan) + R"(]},"Para":5}})",
         "key \"Para\" is no"},
        {"a width beyond any number", jsonSet(kCyan, "", R"("Width":1e999)"),
         "key \"Para/Width\": \"inf\" is not a number from 17.6388 to 5291.6668"},
        {"a width too wide", jsonSet(kCyan, "", R"("Width":1e300)"), "key \"Para/Width\""},
        {"a width as text", jsonSet(kCyan, "", R"("Width":"254")"),
         "key \"Para/Width\": \"254\" is not a number"},
        {"a narrow width", jsonSet(kCyan, "", R"("WidthX":5,"WidthY":254)"), "key \"Para/WidthX\""},
        {"a miter below 1", jsonSet(kCyan, "", R"("Miter":0.5)"), "key \"Para/Miter\""},
        {"a negative font size", jsonSet(kCyan, "", R"("BlackFontSize":-1)"),
         "key \"Para/BlackFontSize\""},
        {"a negative limit", jsonSet(kCyan, "", R"("MaxObjectNumber":-1)"),
         "key \"Para/MaxObjectNumber\""},
        {"a limit beyond its field", jsonSet(kCyan, "", R"("MaxContentSize":1e20)"),
         "key \"Para/MaxContentSize\""},
        {"a severity that is not whole", jsonSet(kCyan, "", R"("CheckContentSize":1.5)"),
         "key \"Para/CheckContentSize\""},
        {"a number for a boolean", jsonSet(kCyan, "", R"("Cangle":1)"),
         "key \"Para/Cangle\": 1 is not a boolean"},
        {"a black limit above 1", jsonSet(kCyan, R"("BlackColorLimit":1.5)"),
         "key \"Rules/BlackColorLimit\""},
        {"an image placement no field holds", jsonSet(kCyan, R"("ImagePlacement":4)"),
         "key \"Rules/ImagePlacement\""},
        {"a density beyond any number", jsonSet(kCyan, R"("MaxCommonDensity":-1e999)"),
         "key \"Rules/MaxCommonDensity\": \"-inf\" is not a finite number"},
        {"a text for a boolean", jsonSet(kCyan, R"("Keepaway":"yes")"),
         "key \"Rules/Keepaway\": \"yes\" is not a boolean"},
        {"an unknown ink set", jsonSet(kCyan, R"("InkSet":"Pantone")"), "key \"Rules/InkSet\""},
        {"an ink value above 1", jsonSet(R"({"Name":"Cyan","ND":0.5,"CMYK":[2,0,0,0]})"),
         "key \"Rules/Inks/0\": \"0.5 0 2 0 0 0 0\" is not six numbers"},
        {"three values for CMYK", jsonSet(R"({"Name":"Cyan","ND":0.61,"CMYK":[1,0,0]})"),
         "key \"Rules/Inks/0/CMYK\""},
        {"a negative density", jsonSet(R"({"Name":"Cyan","ND":-1,"CMYK":[1,0,0,0]})"),
         "key \"Rules/Inks/0\""},
        {"an ink without its name", jsonSet(R"({"ND":0.61,"CMYK":[1,0,0,0]})"),
         "key \"Rules/Inks/0/Name\" is missing"},
        {"a name that is no text", jsonSet(R"({"Name":5,"ND":0.61,"CMYK":[1,0,0,0]})"),
         "key \"Rules/Inks/0/Name\": 5 is not a text"},
        {"an ink that is no dictionary", jsonSet("5"), "key \"Rules/Inks/0\" is no dictionary"},
        {"an unknown ink type", jsonSet(cyanWith(R"("Type":"Glossy")")),
         "key \"Rules/Inks/0/Type\""},
        {"an ink's step limit beyond any number", jsonSet(cyanWith(R"("SL":1e999)")),
         "key \"Rules/Inks/0/SL\""},
        {"a dictionary within that the reader would take",
         jsonSet(kCyan,
                 R"("Rules":{"Inks":[)" + std::string(kCyan) + R"(],"BlackColorLimit":1.5})"),
         "key \"Rules/BlackColorLimit\""},
        {"a well-formed set",
         jsonSet(cyanWith(R"("Type":"Opaque","Opacity":1,"SL":0.3)"),
                 R"("InkSet":"Euro","Keepaway":true)",
                 R"("Width":254,"MaxObjectNumber":20000,"Cangle":false)"),
         ""},
        {"a set without parameters", R"({"Trap":{"Rules":{"Inks":[)" + std::string(kCyan) + "]}}}",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "set.json";
        fptest::writeFile(file, c.text);
        std::unique_ptr<TrapColor> color;
        std::unique_ptr<TrapParams> params;
        std::string fault;
        EXPECT_EQ(loadTrapSet(file.c_str(), color, params, &fault), !*c.fault) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_EQ(color != nullptr, !*c.fault);
    }
    // A set the tool saves in the JSON form reads back whole.
    TrapColor table;
    TrapParams wide;
    wide.WidthX = wide.WidthY = 400;
    const fs::path saved = dir / "saved.json";
    ASSERT_TRUE(saveTrapSet(saved.c_str(), table, wide));
    std::unique_ptr<TrapColor> color;
    std::unique_ptr<TrapParams> params;
    std::string fault;
    ASSERT_TRUE(loadTrapSet(saved.c_str(), color, params, &fault)) << fault;
    EXPECT_EQ(color->count(), table.count());
    EXPECT_TRUE(params->isEqual(wide));
}
