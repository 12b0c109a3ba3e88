// The sheet colour table of a side, from lxml-written ColorantControls.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "color/s_color.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

namespace {

// extra is more attribute JSON without a leading comma, for example a ColorType. All pool colours
// share one CMYK value, so differences in the results come from names, extra attributes and the
// surrounding elements.
std::string poolColor(const std::string& name, const std::string& extra = "") {
    return R"({"tag": "Color", "attrs": {"Name": ")" + name + R"(", "CMYK": "0 0.2 1 0")" +
           (extra.empty() ? "" : ", " + extra) + "}}";
}

// Builds any element that holds a list of SeparationSpec names: ColorantOrder, ColorantAlias or
// ColorantParams. The names keep their order, and attrs carries what the tag needs besides, such
// as the ReplacementColorantName of an alias.
std::string separations(const std::string& tag, const std::vector<std::string>& names,
                        const std::string& attrs = "") {
    std::string out = R"({"tag": ")" + tag + R"(", "attrs": {)" + attrs + R"(}, "children": [)";
    for (size_t i = 0; i < names.size(); ++i)
        out += std::string(i ? "," : "") + R"({"tag": "SeparationSpec", "attrs": {"Name": ")" +
               names[i] + R"("}})";
    return out + "]}";
}

// A job whose ColorantControl has a pool of colours plus further children; links may carry
// Part children (JSON array body).
std::string colorJob(const std::vector<std::string>& colors,
                     const std::vector<std::string>& children = {},
                     const std::string& linkParts = "", const std::string& extra = "") {
    std::string pool = R"({"tag": "ColorPool", "children": [)";
    for (size_t i = 0; i < colors.size(); ++i)
        pool += (i ? "," : "") + colors[i];
    pool += "]}";
    std::string kids = pool;
    for (const std::string& c : children)
        kids += "," + c;
    // linkParts is inserted right after its key, so it has to bring its own square brackets. extra
    // follows the ColorantControl directly and would need a leading comma.
    return R"({"resources": [{"tag": "ColorantControl", "attrs": {"ID": "cc"}, "children": [)" +
           kids + "]}" + extra + R"(], "links": [{"name": "ColorantControl", "rRef": "cc",
           "usage": "Input")" + (linkParts.empty() ? "" : R"(, "parts": )" + linkParts) + "}]}";
}

// A copy of what the tests compare. For output, 0 is an ink that stays separate, 1 one converted
// to process colours and 2 an ignored one. For type, the tests show 0 for normal, 1 for
// transparent, 2 for opaque and 5 for a die line.
struct Ink {
    std::string name;
    int output;
    int type;
    std::string alias;
};

// The values are copied out, so the list does not depend on the table, which the next run sets up
// again. An ink without an alias has a null pointer there, which must not reach std::string and
// becomes an empty text.
std::vector<Ink> inksOf(const SColTable& table) {
    std::vector<Ink> out;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* c = table.at(i);
        out.push_back({c->getName(), c->getOutput(), c->getType(),
                       c->getAlias() ? c->getAlias() : ""});
    }
    return out;
}

// Writes each ink as name:output/type, with >alias if it prints on another one, and a blank after
// it. "Lack:0/0>Gold " is a separate normal ink that prints on Gold. The blank also follows the
// last ink, so expected texts end with one.
std::string describe(const std::vector<Ink>& inks) {
    std::string out;
    for (const Ink& i : inks)
        out += i.name + ":" + std::to_string(i.output) + "/" + std::to_string(i.type) +
               (i.alias.empty() ? "" : ">" + i.alias) + " ";
    return out;
}

class ColorTable : public testing::Test {
protected:
    // Does a whole pass: load, read the parameters, choose the sheet, set up the table of one
    // side. The replacer is the same for all runs of a test, so after a second run m_colorTable
    // describes that one only.
    std::string run(const std::string& json, SheetSide side = SheetSide::Front,
                    void (*setUp)(MarksReplacer&) = nullptr) {
        doc_ = xmrtest::loadJob(dir_.path(), json, mr_);
        mr_.getParamsFromJDFNode();
        mr_.m_signatureName = u"Sig1";
        mr_.m_sheetName = u"S1";
        // Called after the parameters are read, because reading fills members such as
        // m_sequenceParams and would replace what a test has set. It is a plain function pointer,
        // so a lambda passed here can't capture anything.
        if (setUp)
            setUp(mr_);
        mr_.setupColorTable(side);
        return describe(inksOf(mr_.m_colorTable));
    }
    // Members are destroyed in reverse order, so the directory outlasts the document that was
    // loaded from it.
    fptest::TempDir dir_;
    MarksReplacer mr_;
    JDF::JDFDoc doc_;
};

} // namespace

// Without a ColorantOrder no ink stays separate: the four process inks are ignored and the spots
// converted. NoValues has no colour value and Bad has two numbers instead of four, so neither gets
// into the table.
TEST_F(ColorTable, PoolColoursAreProcessAndTheProcessInksIgnored) {
    jttest::TraceCapture trace;
    EXPECT_EQ(run(colorJob({poolColor("Cyan"), poolColor("Magenta"), poolColor("Yellow"),
                            poolColor("Black"), poolColor("Gold", R"("KVX:OverPrint": "KnockOut")"),
                            R"({"tag": "Color", "attrs": {"Name": "NoValues"}})",
                            R"({"tag": "Color", "attrs": {"Name": "Bad", "CMYK": "1 2"}})",
                            R"({"tag": "Color", "attrs": {"Name": "Lab spot", "Lab": "50 10 -20",
                                "ColorType": "Opaque", "KVX:Purpose": "Coating"}})"})),
              "Cyan:2/1 Magenta:2/1 Yellow:2/1 Black:2/1 Gold:1/0 Lab spot:1/2 ");
    EXPECT_EQ(trace.count(L"Cyan will be ignored! (InkType = Transparent, ColorPurpose = 0)",
                          L"INFO"),
              1);
    EXPECT_EQ(trace.count(L"Gold will be converted to process colors!", L"INFO"), 1);
    // Overprint is 1 for "KnockOut" and 2 for Cyan, which has no such attribute.
    EXPECT_EQ(mr_.m_colorTable.find("Gold")->getOverprint(), 1);
    EXPECT_EQ(mr_.m_colorTable.find("Cyan")->getOverprint(), 2);
    EXPECT_EQ(mr_.m_colorTable.find("Lab spot")->getPurpose(), 2);
    EXPECT_TRUE(mr_.m_colorTable.find("Lab spot")->IsLab());
}

// The inks of the ColorantOrder lead the table and stay separate; Missing is not in the pool and
// is dropped. The rest follow in pool order. Gold and Silver are named in ColorantParams and end
// as 2/1, not as the 1/0 Gold has in the test above. One alias element can cover several names:
// Lack and NewInk both print on Gold, and NewInk gets an entry though the pool lacks it. Silver
// has an unknown target and Magenta the dummy one, so neither gets an alias.
TEST_F(ColorTable, OrderAliasesAndDeviceColorants) {
    EXPECT_EQ(run(colorJob(
                  {poolColor("Cyan"), poolColor("Magenta"), poolColor("Yellow"), poolColor("Black"),
                   poolColor("Gold"), poolColor("Silver"), poolColor("Lack")},
                  {separations("ColorantOrder", {"Black", "Cyan", "Missing"}),
                   separations("ColorantAlias", {"Lack", "NewInk"},
                               R"("ReplacementColorantName": "Gold")"),
                   separations("ColorantAlias", {"Silver"},
                               R"("ReplacementColorantName": "NotThere")"),
                   separations("ColorantAlias", {"Magenta"},
                               R"("ReplacementColorantName": "KVX_DummyAliasColor")"),
                   separations("ColorantParams", {"Gold", "Silver", "Yellow"})})),
              "Black:0/0 Cyan:0/0 Magenta:2/1 Yellow:2/1 Gold:2/1 Silver:2/1 Lack:0/0>Gold "
              "NewInk:0/0>Gold ");
}

TEST_F(ColorTable, SheetSeparationsOfTheColorantControlLinkParts) {
    // Just the parts that match signature, sheet and side count. The third names Gold for the
    // front of S2; if it applied to S1 too, Gold would be separate in the first run.
    const std::string parts = R"([
        {"SignatureName": "Sig1", "SheetName": "S1", "Side": "Front", "Separation": "Varnish"},
        {"SignatureName": "Sig1", "SheetName": "S1", "Side": "Back", "Separation": "Gold"},
        {"SignatureName": "Sig1", "SheetName": "S2", "Side": "Front", "Separation": "Gold"}])";
    const std::string json = colorJob(
        {poolColor("Black"), poolColor("Gold"), poolColor("Varnish"), poolColor("B"),
         poolColor("Lack"), poolColor("Yellow")},
        {separations("ColorantOrder", {"Black", "Gold", "B"}),
         separations("ColorantAlias", {"Lack"}, R"("ReplacementColorantName": "Varnish")")},
        parts);
    // Front: only Varnish (and what prints on it, and the short plate name B) stays separate.
    EXPECT_EQ(run(json, SheetSide::Front),
              "Black:2/0 Gold:2/0 B:0/0 Varnish:0/0 Lack:0/0>Varnish Yellow:2/1 ");
    // Black is ignored here because the sheet does not list it, and it keeps the normal type.
    // Process inks outside the order, like Yellow, turn transparent instead.
    EXPECT_EQ(mr_.m_colorTable.find("Black")->getType(), kColorNormal);
    // Back: Gold. Lack is ignored, and an ignored ink prints on nothing (its alias goes).
    EXPECT_EQ(run(json, SheetSide::Back),
              "Black:2/0 Gold:0/0 B:0/0 Varnish:1/0 Lack:2/0 Yellow:2/1 ");
}

TEST_F(ColorTable, ColourOutputModes) {
    const std::string json = colorJob(
        {poolColor("Black"), poolColor("Die", R"("ColorType": "DieLine")"),
         poolColor("Clear", R"("ColorType": "Transparent")"), poolColor("Gold"),
         poolColor("Plate InspL_1")},
        {separations("ColorantOrder", {"Black", "Die", "Clear", "Gold", "Plate InspL_1"})});
    // All five inks are in the order, so mode 0 keeps them all. Mode 1 drops the die line, 2 the
    // transparent ink and 3 both. Mode 4 keeps the die line alone, and mode 5 keeps just the ink
    // with InspL in its name. The type stays the same even when an ink is dropped.
    struct Case {
        int mode;
        const char* table;
    } cases[] = {{0, "Black:0/0 Die:0/5 Clear:0/1 Gold:0/0 Plate InspL_1:0/0 "},
                 {1, "Black:0/0 Die:2/5 Clear:0/1 Gold:0/0 Plate InspL_1:0/0 "},
                 {2, "Black:0/0 Die:0/5 Clear:2/1 Gold:0/0 Plate InspL_1:0/0 "},
                 {3, "Black:0/0 Die:2/5 Clear:2/1 Gold:0/0 Plate InspL_1:0/0 "},
                 {4, "Black:2/0 Die:0/5 Clear:2/1 Gold:2/0 Plate InspL_1:2/0 "},
                 {5, "Black:2/0 Die:2/5 Clear:2/1 Gold:2/0 Plate InspL_1:0/0 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Static, so that the lambda can use it without a capture. The value is assigned in a
        // separate statement because a static initialiser runs once and would leave every pass at
        // mode 0.
        static int mode;
        mode = c.mode;
        EXPECT_EQ(run(json, SheetSide::Front, [](MarksReplacer& m) { m.m_colorOutput = mode; }),
                  c.table);
    }
}

TEST_F(ColorTable, ProofColourFlagsAndPurposes) {
    const std::string json = colorJob(
        {poolColor("Black"), poolColor("ProofColor"),
         poolColor("Gold", R"("KVX:Purpose": "Printing")"),
         poolColor("Lack", R"("KVX:Purpose": "Coating")")},
        {separations("ColorantOrder", {"Black", "ProofColor", "Gold", "Lack"}),
         separations("ColorantAlias", {"Gold"}, R"("ReplacementColorantName": "Black")")});
    // Purposes: Coating is not among the output purposes.
    EXPECT_EQ(
        run(json, SheetSide::Front, [](MarksReplacer& m) { m.m_sequenceParams = {u"Printing"}; }),
        "Black:0/0 ProofColor:0/0 Gold:0/0>Black Lack:2/1 ");
    // Lack loses its purpose as well: "Coating" gives 2 in the pool test, but 0 once the ink is
    // dropped for it.
    EXPECT_EQ(mr_.m_colorTable.find("Lack")->getPurpose(), 0);
    // Proof colour to K: every other separate ink prints on Black.
    EXPECT_EQ(run(json, SheetSide::Front,
                  [](MarksReplacer& m) {
                      // Needed again, since each run reads the parameters anew and the job names
                      // no purposes. Without it Lack would stay separate, and then ProofColor
                      // could not move to Black, as the next run shows.
                      m.m_sequenceParams = {u"Printing"};
                      m.m_proofColorToK = true;
                      m.m_removeProofColor = false;
                  }),
              "Black:0/0 ProofColor:0/0>Black Gold:0/0>Black Lack:2/1 ");
    // A second separate spot keeps ProofColor on its own plate.
    EXPECT_EQ(run(json, SheetSide::Front, [](MarksReplacer& m) { m.m_proofColorToK = true; }),
              "Black:0/0 ProofColor:0/0 Gold:0/0>Black Lack:0/0 ");
    EXPECT_EQ(run(json, SheetSide::Front,
                  [](MarksReplacer& m) {
                      // Removal takes ProofColor out (output 2) even with Lack as a second
                      // separate spot. The knockout flag shows in its overprint, which becomes 1
                      // like that of a "KnockOut" colour.
                      m.m_removeProofColor = true;
                      m.m_knockoutProofColor = true;
                  }),
              "Black:0/0 ProofColor:2/0 Gold:0/0>Black Lack:0/0 ");
    EXPECT_EQ(mr_.m_colorTable.find("ProofColor")->getOverprint(), 1);
}

TEST_F(ColorTable, PartitionedControlPicksTheSidesPartition) {
    // The partitions are nested in the order of PartIDKeys: signature, then sheet, then side. The
    // root and the Back partition have a ColorPool; the two levels between have none.
    const std::string json = R"({"resources": [{"tag": "ColorantControl", "attrs": {"ID": "cc",
        "PartIDKeys": "SignatureName SheetName Side"}, "children": [
        {"tag": "ColorPool", "children": [)" + poolColor("Black") + "," + poolColor("Gold") +
                             R"(]},
        {"tag": "ColorantControl", "attrs": {"SignatureName": "Sig1"}, "children": [
          {"tag": "ColorantControl", "attrs": {"SheetName": "S1"}, "children": [
            {"tag": "ColorantControl", "attrs": {"Side": "Back"}, "children": [
              {"tag": "ColorPool", "attrs": {"KVX:AutoMarks": "true"}, "children": [)" +
                             poolColor("Black") + "," + poolColor("Silver") + R"(]}]}]}]}]}],
        "links": [{"name": "ColorantControl", "rRef": "cc", "usage": "Input"}]})";
    // The front has no partition of its own: the sheet's (which inherits the root's pool).
    EXPECT_EQ(run(json, SheetSide::Front), "Black:2/1 Gold:1/0 ");
    // KVX:AutoMarks is set on the pool of the back alone, so the front must not see it.
    EXPECT_FALSE(mr_.m_autoMarks);
    // The pool of the partition replaces the inherited one instead of adding to it: Silver is
    // there and Gold is gone.
    EXPECT_EQ(run(json, SheetSide::Back), "Black:2/1 Silver:1/0 ");
    EXPECT_TRUE(mr_.m_autoMarks);
}
