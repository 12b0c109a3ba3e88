/*
 * Checks the MarksReplacer methods that fetch single facts for a sheet: assembly IDs with section
 * numbers, paper data, product name, folding sheet ID, submit comment, plate counter and PDF date
 * text. Each job is JSON that xmrtest::loadJob loads into a replacer, after which one method is
 * called and its members, output argument or return value are compared. Several output variables
 * start with stale content or are used again, so that a method which finds nothing is seen to
 * clear them. The plate counter and the date need no job at all.
 */
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

// The bar depends on the index, so empty entries stay visible: "1|2|" is a list of three whose
// last entry is empty.
std::string joined(const JDF::vWString& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? "|" : "") + list[i].getUTF8();
    return out;
}

std::string assemblyJob(const std::string& sections) {
    return R"({"resources": [{"tag": "Assembly", "attrs": {"ID": "as"}, "children": [)" +
           sections + R"(]}], "links": [{"name": "Assembly", "rRef": "as", "usage": "Input"}]})";
}

} // namespace

TEST(MarksReplacerHelpers, AssemblySectionsGiveIDsAndTheirSectionNumbers) {
    fptest::TempDir dir;
    // An ID and its number are paired by position within their section. In the first case A2 comes
    // again with number 5, but the first pair (A2, 2) stays. A3 is second in a list with one
    // number, so its number is empty. In the second case nested sections are read after their
    // parent.
    struct Case {
        const char* label;
        std::string sections;
        const char* ids;
        const char* numbers;
        size_t numberCount;
    } cases[] = {
        {"duplicates and short lists",
         R"({"tag": "AssemblySection", "attrs": {"AssemblyIDs": "A1 A2", "KVX:SectionNo": "1 2"}},
            {"tag": "AssemblySection", "attrs": {"AssemblyIDs": "A2 A3", "KVX:SectionNo": "5"}})",
         "A1|A2|A3", "1|2|", 3},
        {"no section numbers",
         R"({"tag": "AssemblySection", "attrs": {"AssemblyIDs": "A1"}, "children": [
              {"tag": "AssemblySection", "attrs": {"AssemblyIDs": "B1 B2"}}]})",
         "A1|B1|B2", "", 0},
        {"no sections", R"({"tag": "Other"})", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarksReplacer mr;
        mr.m_assemblyIDs = {u"stale"};
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), assemblyJob(c.sections), mr);
        // Set again after loading, so it is getAssemblyResource that has to remove the old ID,
        // also when the Assembly has no sections.
        mr.m_assemblyIDs = {u"stale"};
        mr.getAssemblyResource();
        EXPECT_EQ(joined(mr.m_assemblyIDs), c.ids);
        EXPECT_EQ(joined(mr.m_sectionNumbers), c.numbers);
        // The joined text is empty for no entries as well as for a single empty one, so the size
        // is checked too. If no section has numbers, the list stays empty and is not padded to the
        // three IDs.
        EXPECT_EQ(mr.m_sectionNumbers.size(), c.numberCount);
        EXPECT_FALSE(mr.m_assembly.isNull());
    }
}

TEST(MarksReplacerHelpers, FirstPaperMediaGivesThePaperTexts) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "Media", "attrs": {"ID": "plate", "MediaType": "Plate", "Brand": "Plate"}},
        {"tag": "Media", "attrs": {"ID": "p1", "MediaType": "Paper", "Brand": "Galaxi Supermat",
          "Weight": "115", "Thickness": "115", "Grade": "1", "Dimension": "2551.18 1814.17"}},
        {"tag": "Media", "attrs": {"ID": "p2", "MediaType": "Paper", "Brand": "Second"}}],
      "links": [{"name": "Media", "rRef": "plate", "usage": "Input"},
                {"name": "Media", "rRef": "p1", "usage": "Input"},
                {"name": "Media", "rRef": "p2", "usage": "Input"}]})", mr);
    // The linked Media are searched in order for the first of type Paper, so the plate is skipped
    // and the second paper is not used.
    mr.getPaperMedia();
    EXPECT_EQ(mr.m_paperName, "Galaxi Supermat");
    EXPECT_EQ(mr.m_paperGrammage.getUTF8(), "115 g/m\u00b2");
    // The thickness is divided by 1000 and written with four decimals: 115 gives 0.1150 mm.
    EXPECT_EQ(mr.m_paperThickness, "0.1150 mm");
    EXPECT_EQ(mr.m_paperGrade, 1);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces and the template list.
    EXPECT_EQ(mr.m_paperFormat, (std::array<double, 2>{2551.18, 1814.17}));
    EXPECT_EQ(mr.m_paperMedia.GetAttribute(u"ID"), "p1");

    MarksReplacer plateOnly;
    JDF::JDFDoc plates = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "Media", "attrs": {"ID": "plate", "MediaType": "Plate", "Brand": "Plate"}}],
      "links": [{"name": "Media", "rRef": "plate", "usage": "Input"}]})", plateOnly);
    plateOnly.getPaperMedia();
    EXPECT_TRUE(plateOnly.m_paperName.empty() && plateOnly.m_paperThickness.empty());
    EXPECT_TRUE(plateOnly.m_paperMedia.isNull());

    MarksReplacer bare;
    JDF::JDFDoc b = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "Media", "attrs": {"ID": "p", "MediaType": "Paper"}}],
      "links": [{"name": "Media", "rRef": "p", "usage": "Input"}]})", bare);
    bare.getPaperMedia();
    // A paper without values is different from no paper at all: the texts are built from zeros
    // here, while they stay empty for the job with just a plate.
    EXPECT_EQ(bare.m_paperGrammage.getUTF8(), "0 g/m\u00b2");
    EXPECT_EQ(bare.m_paperThickness, "0.0000 mm");
    EXPECT_EQ(bare.m_paperFormat, (std::array<double, 2>{0, 0}));
}

TEST(MarksReplacerHelpers, LayoutPartProductNameAndFoldingSheetID) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "Layout", "attrs": {"ID": "lo", "PartIDKeys": "SignatureName SheetName"},
         "children": [{"tag": "Layout", "attrs": {"SignatureName": "Sig1"}, "children": [
           {"tag": "Layout", "attrs": {"SheetName": "S1", "KVX:Product": "prodA"}},
           {"tag": "Layout", "attrs": {"SheetName": "S2"}}]}]},
        {"tag": "KVX:VersionTable", "attrs": {"ID": "vt"}, "children": [
          {"tag": "KVX:Version", "children": [
            {"tag": "Product", "attrs": {"rRef": "prodB", "Name": "Flyer B"}},
            {"tag": "Product", "attrs": {"rRef": "prodA", "Name": "Brochure A"}}]}]},
        {"tag": "FoldingParams", "attrs": {"ID": "fo", "PartIDKeys": "SignatureName"},
         "children": [
           {"tag": "FoldingParams", "attrs": {"SignatureName": "Sig1", "AssemblyIDs": "F1 F2"}},
           {"tag": "FoldingParams", "attrs": {"SignatureName": "Sig2"}}]},
        {"tag": "BoxFoldingParams", "attrs": {"ID": "bo"}, "children": [
           {"tag": "RunList", "attrs": {"AssemblyIDs": "R1"}},
           {"tag": "RunList"},
           {"tag": "RunList", "attrs": {"AssemblyIDs": "R2"}}]},
        {"tag": "ShapeCuttingParams", "attrs": {"ID": "sc"}}],
      "links": [{"name": "Layout", "rRef": "lo", "usage": "Input"},
                {"name": "KVX:VersionTable", "rRef": "vt", "usage": "Input"},
                {"name": "FoldingParams", "rRef": "fo", "usage": "Input"},
                {"name": "BoxFoldingParams", "rRef": "bo", "usage": "Input"},
                {"name": "ShapeCuttingParams", "rRef": "sc", "usage": "Input"}]})", mr);
    mr.getParamsFromJDFNode();
    WString out;
    // The layout part of the sheet gives a product reference, prodA, and the Product with that
    // rRef in the version table gives the name. prodB stands first there, so taking the first
    // entry would fail.
    EXPECT_EQ(mr.getLayoutPartProductName(out, u"Sig1", u"S1"), "Brochure A");
    EXPECT_EQ(out, "Brochure A");
    // S2 has no product reference, so the result is empty although out still held the name from
    // the call before.
    EXPECT_EQ(mr.getLayoutPartProductName(out, u"Sig1", u"S2"), "");
    mr.m_signatureName = u"Sig1";
    mr.m_sheetName = u"S1";
    // Empty arguments stand for the current signature and sheet of the replacer, so these members
    // must be set before such a call.
    EXPECT_EQ(mr.getLayoutPartProductName(out, WString(), WString()), "Brochure A");

    WString id;
    EXPECT_TRUE(mr.getFoldingSheetID(mr.m_foldingParams, id));
    EXPECT_EQ(id, "F1 F2");
    // The partition is chosen by the current signature. Sig2 has no AssemblyIDs, so the method
    // fails and also empties id, which held "F1 F2".
    mr.m_signatureName = u"Sig2";
    EXPECT_FALSE(mr.getFoldingSheetID(mr.m_foldingParams, id));
    EXPECT_TRUE(id.empty());
    EXPECT_TRUE(mr.getFoldingSheetID(mr.m_boxFoldingParams, id));
    // Here the IDs come from the RunList children. Each one is added with a blank before it, hence
    // the leading blank, and the RunList without IDs adds nothing.
    EXPECT_EQ(id, " R1 R2");
    // With neither IDs nor run lists the method returns false, and it does the same for a null
    // element.
    EXPECT_FALSE(mr.getFoldingSheetID(mr.m_shapeCuttingParams, id));
    EXPECT_FALSE(mr.getFoldingSheetID(JDF::KElement(), id));
}

TEST(MarksReplacerHelpers, SubmitCommentSearchesMISDetailsThenCommentThenChildren) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "NodeInfo", "attrs": {"ID": "a"}, "children": [
          {"tag": "MISDetails", "children": [{"tag": "Comment", "text": "from MIS"}]},
          {"tag": "Comment", "text": "own"}]},
        {"tag": "NodeInfo", "attrs": {"ID": "b"}, "children": [
          {"tag": "MISDetails"}, {"tag": "Comment", "text": "own"}]},
        {"tag": "NodeInfo", "attrs": {"ID": "c"}, "children": [
          {"tag": "NodeInfo", "children": [{"tag": "Comment", "text": ""}]},
          {"tag": "NodeInfo", "children": [{"tag": "Comment", "text": "child"}]}]},
        {"tag": "NodeInfo", "attrs": {"ID": "d"}}]})", mr);
    const JDF::KElement pool = doc.GetJDFRoot().GetResourcePool();
    // The index picks the NodeInfo. Index 0 has both comments, and the one in MISDetails wins.
    // Index 1 has an empty MISDetails and falls back to its own. Index 2 has just children, where
    // the empty comment is passed over for the next one. Index 3 has none.
    struct Case {
        int index;
        const char* comment;
    } cases[] = {{0, "from MIS"}, {1, "own"}, {2, "child"}, {3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts filled, so the last case shows that out is emptied when no comment is found.
        WString out = u"stale";
        EXPECT_EQ(MarksReplacer::getSubmitComment(out, pool.GetElement(u"NodeInfo", WString(),
                                                                         c.index)),
                  c.comment);
        EXPECT_EQ(out, c.comment);
    }
}

TEST(MarksReplacerHelpers, PlateCounterAndPDFDates) {
    // The counter is one more than the number at the end: 12 gives 13, 7 gives 8, and "09" is read
    // as decimal 9 and gives 10. The count matters too, since "PL12" gives 3 when it is 3. A text
    // that is empty or ends in no digit gives 0, and so does "PL-1".
    struct Plate {
        const char* number;
        int count;
        int counter;
    } plates[] = {{"PL12", 12, 13}, {"PL12", 3, 3}, {"", 12, 0}, {"PLX", 3, 0},
                  {"7", 12, 8},     {"PL-1", 12, 0}, {"09", 10, 10}};
    for (const Plate& p : plates) {
        SCOPED_TRACE(std::string(p.number) + "/" + std::to_string(p.count));
        EXPECT_EQ(MarksReplacer::getPlateCounter(WString(p.number), p.count), p.counter);
    }
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean a December in 2026. The
    // other fields have one digit to show the padding with zeros.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 9;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 3;
    // The offset is in seconds west of UTC, while the text shows the distance east, so the sign
    // flips: 18000 becomes -05'00'. For -19800 the hours are 19800 / 3600 = 5, and the remaining
    // 1800 seconds make 30 minutes. Zero is written with a plus.
    struct Offset {
        long west;
        const char* text;
    } offsets[] = {{-3600, "D:20261209070503+01'00'"},
                   {18000, "D:20261209070503-05'00'"},
                   {0, "D:20261209070503+00'00'"},
                   {-19800, "D:20261209070503+05'30'"}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE(o.west);
        WString out;
        EXPECT_EQ(MarksReplacer::getDateTimeStr(out, t, o.west), o.text);
        EXPECT_EQ(out, o.text);
    }
}
