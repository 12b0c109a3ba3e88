// Mark variables into sheet records: the placeholder lists, the empty-value rules and the
// values the dynamic marks file asks for, on a sheet document of the in-process host.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

// Gives each test a replacer with an empty sheet, and turns the sheet's mark records into strings
// so that a whole result can be compared at once. Settings made on mr_ last until the end of the
// test; only the records are cleared between steps.
class Marks : public testing::Test {
protected:
    void SetUp() override {
        // The host is bound before the sheet is constructed, as the sheet document lives in it.
        costest::bindHost();
        mr_.m_PDFSheet = std::make_unique<PDFSheet>(FilePath(), FilePath(),
                                                    FilePath(dir_.path().c_str()), &info_,
                                                    FilePath(), 0);
    }
    // The records as "name=value" (value "-" when there is none, list entries joined by "|"),
    // with their types.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        for (const auto& m : mr_.m_PDFSheet->dynamicMarks()) {
            std::string value = "-";
            // Keeps "no value" apart from "empty value": the first gives "$Sheet=-#4", the second
            // "$[Date]=#0".
            if (m->hasValue()) {
                value.clear();
                for (size_t i = 0; i < m->entries().size(); ++i)
                    value += (i ? "|" : "") + WString(m->entries()[i]).getUTF8();
            }
            out.push_back(WString(m->name()).getUTF8() + "=" + value + "#" +
                          std::to_string(m->type()));
        }
        return out;
    }
    // A variable element of a dynamic marks file with the attributes.
    JDF::KElement element(const std::string& attrs) {
        // Counts on across calls, so an element made later in the same test does not overwrite the
        // file of an earlier one.
        static int n = 0;
        const std::string path = (dir_ / ("dm" + std::to_string(++n) + ".xml")).string();
        fptest::writeFile(path, "<DynamicMarks><Xml_JobName " + attrs + "/></DynamicMarks>");
        EXPECT_EQ(mr_.setDynamicMarksXML(path.c_str()), 0);
        // The element comes from the root that the replacer has just loaded, so each call also
        // changes the replacer's current dynamic marks.
        return mr_.m_dynamicMarksRoot.GetElement(u"Xml_JobName");
    }
    // Loads a dynamic marks file of the body and runs addDynamicMarks.
    std::vector<std::string> dynamicMarks(const std::string& body,
                                          SheetSide side = SheetSide::Front) {
        // The file name is fixed and the file is rewritten on each call, so the marks of one call
        // do not reach the next.
        const std::string path = (dir_ / "DynamicMarks.xml").string();
        fptest::writeFile(path, "<DynamicMarks>" + body + "</DynamicMarks>");
        EXPECT_EQ(mr_.setDynamicMarksXML(path.c_str()), 0);
        // Leaves just the records of this call in the result.
        mr_.m_PDFSheet->clearDynamicMarks();
        mr_.addDynamicMarks(side);
        return records();
    }

    fptest::TempDir dir_;
    // Declared before mr_ on purpose: the sheet inside mr_ holds this address, and members are
    // destroyed in reverse order, so the sheet goes first.
    AnyInfo info_;
    MarksReplacer mr_;
};

using Records = std::vector<std::string>;

} // namespace

// Blanks separate the names except inside $[...], where a run of blanks shrinks to one. Text
// without a $ is dropped, and so is a bracket that never closes: "stray $[x] $[y" leaves only
// $[x].
TEST_F(Marks, PlaceholderListsGiveOneRecordPerName) {
    struct Case {
        const char* list;
        int type;
        // With type 19 the value is a list cut at the semicolons: "Cyan;x;Black;y" gives four
        // entries, and each name in the list receives all four.
        const char* value; // null: none
        Records records;
    } cases[] = {
        {"$[color all-c] $[jobname]", 0, "J", {"$[color all-c]=J#0", "$[jobname]=J#0"}},
        {"$Sheet $[Job Name Long]", 0, "J", {"$Sheet=J#0", "$[Job Name Long]=J#0"}},
        {"   $[a]    $[b]   ", 0, "v", {"$[a]=v#0", "$[b]=v#0"}},
        {"$[Job Name", 0, "v", {}},
        {"$[Job   Name]", 0, "v", {"$[Job Name]=v#0"}},
        {"$[a b] $[c]", 19, "Cyan;x;Black;y",
         {"$[a b]=Cyan|x|Black|y#19", "$[c]=Cyan|x|Black|y#19"}},
        {"$Sheet", 4, nullptr, {"$Sheet=-#4"}},
        {"stray $[x] $[y", 0, "v", {"$[x]=v#0"}},
        {"$[a\tb]", 0, "v", {"$[a\tb]=v#0"}}, // a tab separates nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        mr_.m_PDFSheet->clearDynamicMarks();
        const WString value = c.value ? WString(c.value) : WString();
        // The null pointer, not an empty string, is what asks for a record without a value.
        mr_.addMarks(WString(c.list), c.value ? &value : nullptr, 0, c.type);
        EXPECT_EQ(records(), c.records);
    }
}

// The rules in order: an ErrorMessage replaces the empty value; failing that, nothing is recorded
// if another marks replacer follows in a proof or output sequence; otherwise the empty value is
// recorded. Variable and Default are both worked through, so a name found in both gives two
// records.
TEST_F(Marks, EmptyValuesTakeTheErrorMessageOrWaitForTheNextMarksReplacer) {
    // Passed by address, so the mark does have a value, and that value is empty. A null pointer
    // would be a different case.
    const WString empty;
    struct Case {
        const char* label;
        std::string attrs;
        const char* sequence;
        const char* tool;
        Records records;
    } cases[] = {
        {"error message", R"(Variable="$[jobname]" ErrorMessage="no job")", "", "",
         {"$[jobname]=no job#0"}},
        {"a second marks replacer follows", R"(Variable="$[jobname]")", "ImpositionProof",
         "MarksReplacer", {}},
        {"output follows too", R"(Variable="$[jobname]")", "ImpositionOutput", "MarksReplacer",
         {}},
        {"no follower", R"(Variable="$[jobname]")", "ImpositionProof", "", {"$[jobname]=#0"}},
        {"case matters", R"(Variable="$[jobname]")", "ImpositionProof", "marksreplacer",
         {"$[jobname]=#0"}},
        {"default list only", R"(Variable="" Default="$[Date]")", "", "", {"$[Date]=#0"}},
        {"both lists", R"(Variable="$[a]" Default="$[a]")", "", "", {"$[a]=#0", "$[a]=#0"}},
        {"neither", R"(ErrorMessage="x")", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JDF::KElement e = element(c.attrs);
        mr_.m_sequenceType = c.sequence;
        // Compared with its case: "marksreplacer" does not count as a follower, and the empty
        // record is written.
        mr_.m_toolType = c.tool;
        mr_.m_PDFSheet->clearDynamicMarks();
        mr_.addKnownMark(e, 0, &empty, 0);
        EXPECT_EQ(records(), c.records);
    }
}

// The list and the value are traced once per call and not once per name, though three records come
// out.
TEST_F(Marks, VerboseTraceOncePerList) {
    jttest::TraceCapture trace;
    const WString value(u"v");
    mr_.addMarks(u"$[a] $[b] $[c]", &value, 0, 0);
    EXPECT_EQ(trace.count(L"Dynamic mark(s): $[a] $[b] $[c]", L"VERBOSE"), 1);
    EXPECT_EQ(trace.count(L"Replacer: v", L"VERBOSE"), 1);
    EXPECT_EQ(records().size(), 3u);
}

// Lengths are held in points and converted on output, resolutions are held in dpi, and the unit
// elements of the dynamic marks file choose how they are shown.
TEST_F(Marks, UnitsResolutionsRulingsAndPaper) {
    mr_.m_resolutionX = u"2540";
    mr_.m_resolutionY = u"2540";
    // In points: 700 / 72 * 25.4 = 246.9 and 1000 / 72 * 25.4 = 352.8, both rounded to one
    // decimal.
    mr_.m_paperFormat = {700, 1000};
    mr_.m_paperGrade = 3;
    const std::string vars = R"(<Xml_ResolutionX Variable="$rx"/><Xml_ResolutionY Variable="$ry"/>
        <Xml_PaperFormat Variable="$pf"/><Xml_PaperType Variable="$pt"/>)";
    // Without a unit element resolutions show in dpi. The paper size has no unit name then, but
    // the blank before it stays, hence "352.8 #0".
    EXPECT_EQ(dynamicMarks(vars), (Records{"$rx=2540.0dpi#0", "$ry=2540.0dpi#0",
                                           "$pf=246.9 * 352.8 #0",
                                           "$pt=3 (web glossy coated)#0"}));
    // In dpcm the resolution is divided by 2.54: 2540 / 2.54 = 1000.0.
    EXPECT_EQ(dynamicMarks(R"(<Xml_LengthUnit Variable="Inch"/><Xml_ResolutionUnit Variable="dpcm"/>)" +
                           vars),
              (Records{"$rx=1000.0dpcm#0", "$ry=1000.0dpcm#0", "$pf=246.9 * 352.8 Inch#0",
                       "$pt=3 (web glossy coated)#0"}));
    // In centimetres: 700 / 72 * 2.54 = 24.69, shown as 24.7, and 35.28 as 35.3.
    EXPECT_EQ(dynamicMarks(R"(<Xml_LengthUnit Variable="cm"/><Xml_PaperFormat Variable="$pf"/>)"),
              Records{"$pf=24.7 * 35.3 cm#0"});
    // The unit is kept in the record as well as in the text.
    EXPECT_EQ(mr_.m_PDFSheet->dynamicMarks().front()->unit(), DynamicMark::kCentimetres);
    // The centimetre figures do not follow from one factor. 150 and 85 fit 0.4 (150 * 0.4 = 60, 85
    // * 0.4 = 34), but 90 would give 36 and must give 35, so the first four rows need values of
    // their own. A ruling that is no number gives an empty text.
    struct Ruling {
        const char* ruling;
        const char* text;
    } rulings[] = {{"90", "90Lpi - 35Lpcm"},   {"133", "133Lpi - 52Lpcm"},
                   {"138", "138Lpi - 54Lpcm"}, {"165", "165Lpi - 64Lpcm"},
                   {"150", "150Lpi - 60Lpcm"}, {"85", "85Lpi - 34Lpcm"},
                   {"fine", ""},               {"", ""}};
    for (const Ruling& r : rulings) {
        SCOPED_TRACE(r.ruling);
        mr_.m_screenRuling = r.ruling;
        EXPECT_EQ(dynamicMarks(R"(<Xml_ScreenRuling Variable="$sr"/>)"),
                  Records{std::string("$sr=") + r.text + "#0"});
    }
    // Object screening takes over both marks: the ruling becomes a single blank, not an empty
    // string, and the system gets a fixed name.
    mr_.m_objectScreening = true;
    EXPECT_EQ(dynamicMarks(R"(<Xml_ScreenRuling Variable="$sr"/><Xml_ScreenSystem Variable="$ss"/>)"),
              (Records{"$sr= #0", "$ss=Object Screening#0"}));
    // Neither grade has a name, so the record is written with an empty value; compare grade 3
    // above.
    for (int grade : {0, 6}) {
        mr_.m_paperGrade = grade;
        EXPECT_EQ(dynamicMarks(R"(<Xml_PaperType Variable="$pt"/>)"), Records{"$pt=#0"});
    }
}

// One job feeds marks from several sources: the partitions of KVX:SheetInfo, the NodeInfo comment
// and members set by hand. It also shows that the records do not follow the order of the elements
// in the file.
TEST_F(Marks, SurfaceTextsPlatesVariantsAndTwoPressProfileRecords) {
    fptest::TempDir dir;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "KVX:SheetInfo", "attrs": {"ID": "si", "PartIDKeys": "SignatureName SheetName Side Separation"},
         "children": [{"tag": "KVX:SheetInfo", "attrs": {"SignatureName": "Sig1"}, "children": [
           {"tag": "KVX:SheetInfo", "attrs": {"SheetName": "S1", "VariantName": "V2"}, "children": [
             {"tag": "KVX:SheetInfo", "attrs": {"Side": "Front"}, "children": [
               {"tag": "KVX:SheetInfo", "attrs": {"Separation": "Cyan", "KVX:PlateNo": "3"}},
               {"tag": "KVX:SheetInfo", "attrs": {"Separation": "Magenta", "KVX:PlateNo": "4"}},
               {"tag": "KVX:SheetInfo", "attrs": {"Separation": "Black"}}]}]}]}]},
        {"tag": "NodeInfo", "attrs": {"ID": "ni", "PartIDKeys": "SignatureName"}, "children": [
          {"tag": "NodeInfo", "attrs": {"SignatureName": "Sig1"}, "children": [
            {"tag": "Comment", "text": "   "}]}]}],
      "links": [{"name": "KVX:SheetInfo", "rRef": "si", "usage": "Input"},
                {"name": "NodeInfo", "rRef": "ni", "usage": "Input"}]})", mr_);
    mr_.getParamsFromJDFNode();
    // Both names must match the partition keys in the job, as they lead to the variant and the
    // plates of this sheet.
    mr_.m_signatureName = u"Sig1";
    mr_.m_sheetName = u"S1";
    mr_.m_colorSpaceConversion = u"Press.icc";
    const std::string vars = R"(<Xml_Surface Variable="$side"/><Xml_PrintType Variable="$pt"/>
        <Xml_PrintWorkstyle Variable="$ws"/><Xml_SubmitComment Variable="$sc"/>
        <Xml_VariantName Variable="$v"/><Xml_PlateNumber Variable="$pn"/>
        <Xml_PlateCounter Variable="$pc"/><Xml_ICCPressProfile Variable="$icc"/>)";
    // Black has no KVX:PlateNo and is left out. The counter is the plate number plus one: Cyan 3
    // gives 4, Magenta 4 gives 5. The press profile comes twice, first with its value as type 0
    // and last without a value as type 22. $pt and $ws give no record here, and a comment of
    // blanks reads "No comment".
    EXPECT_EQ(dynamicMarks(vars, SheetSide::Front),
              (Records{"$icc=Press.icc#0", "$side=Front#0", "$sc=No comment#0", "$v=V2#20",
                       "$pn=Cyan|3|Magenta|4#19", "$pc=Cyan|4|Magenta|5#19", "$icc=-#22"}));
    // The back has no plates; a variant is the sheet's.
    EXPECT_EQ(dynamicMarks(vars, SheetSide::Back),
              (Records{"$icc=Press.icc#0", "$side=Back#0", "$sc=No comment#0", "$v=V2#20",
                       "$pn=#19", "$pc=#19", "$icc=-#22"}));
    // Without sheet information.
    MarksReplacer& mr = mr_;
    // With a null element there is no variant to find, and the value falls back to "0".
    mr.m_sheetInfo = JDF::KElement();
    // Together with the tool type below this is the setting in which empty values are held back
    // for the next marks replacer; $sc gives no record now.
    mr.m_sequenceType = u"ImpositionProof";
    mr.m_toolType = u"MarksReplacer";
    EXPECT_EQ(dynamicMarks(R"(<Xml_VariantName Variable="$v"/><Xml_SubmitComment Variable="$sc"/>)"),
              (Records{"$v=0#20"}));
}

TEST_F(Marks, OutputDateIsTheLocalTimeWithItsOffset) {
    // date(1) before and after: the hour may turn in between.
    const std::string before = fptest::runProgram({"date", "+D:%Y%m%d%H"}).out.substr(0, 12);
    const Records r = dynamicMarks(R"(<Xml_OutputDate Variable="$d"/>)");
    const std::string after = fptest::runProgram({"date", "+D:%Y%m%d%H"}).out.substr(0, 12);
    // An ASSERT, because r[0] is read right after it.
    ASSERT_EQ(r.size(), 1u);
    // "$d=D:YYYYMMDDHHmmSS+HH'mm'#39".
    const std::string hour = r[0].substr(3, 12);
    // The three characters of "$d=" are skipped and the next 12 are "D:" with date and hour. If
    // the hour turns while the test runs, one of the two readings still matches.
    EXPECT_TRUE(hour == before || hour == after) << r[0] << " " << before;
    const std::string z = fptest::runProgram({"date", "+%z"}).out.substr(0, 5);
    // The last 10 characters hold the offset and the type: "+0200" from date must appear as
    // "+02'00'#39".
    EXPECT_EQ(r[0].substr(r[0].size() - 10), z.substr(0, 3) + "'" + z.substr(3, 2) + "'#39");
    // Another zone: the offset follows TZ, summer time included.
    const char* saved = std::getenv("TZ");
    // Copied at once, since the pointer from getenv may no longer hold after the setenv below.
    const std::string savedTZ = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    const Records ny = dynamicMarks(R"(<Xml_OutputDate Variable="$d"/>)");
    // The expected offset is asked from date and not written down, so the test holds in winter
    // (-0500) and in summer (-0400).
    const std::string nyZone =
        fptest::runProgram({"env", "TZ=America/New_York", "date", "+%z"}).out.substr(0, 5);
    // TZ is put back before the checks, so that a failed ASSERT cannot leave the process in the
    // other zone. A variable that was not set before is removed again, not set to an empty string.
    if (saved)
        ::setenv("TZ", savedTZ.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(ny.size(), 1u);
    EXPECT_EQ(ny[0].substr(ny[0].size() - 10),
              nyZone.substr(0, 3) + "'" + nyZone.substr(3, 2) + "'#39");
}

// Two ways to have no marks: a file whose root is not DynamicMarks, and a DynamicMarks root
// without children.
TEST_F(Marks, NoDynamicMarksRootAddsNothing) {
    fptest::writeFile(dir_ / "m.xml", "<Marks/>");
    mr_.setDynamicMarksXML((dir_ / "m.xml").c_str());
    mr_.addDynamicMarks(SheetSide::Front);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(dynamicMarks("").empty());
}
