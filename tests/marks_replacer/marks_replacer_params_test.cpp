// The job parameters of the ticket: ancestors, language and delivery date, the reading order
// and the simple readers. Tickets are written by lxml; dates are checked against date(1) in
// locales that localedef makes for the test.
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "jdf/exception.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

// The ancestors run from the outermost to the innermost, and the gaps are deliberate: an empty
// FileName outside and an empty ProjectID inside, an ancestor without a Type, and a last product
// without a DescriptiveName. The Delivery contact stands before the customer's, so taking simply
// the first contact would give the wrong name.
const char* const kAncestorJob = R"json({
  "attrs": {"KVX:ToolType": "MarksReplacer"},
  "elements": [{"tag": "AncestorPool", "children": [
    {"tag": "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Outer (A)",
      "FileName": "", "ProjectID": "P-1"}, "children": [
      {"tag": "NodeInfo", "attrs": {"LastEnd": "2026-12-24T18:30:00+01:00"}},
      {"tag": "CustomerInfo", "attrs": {"CustomerJobName": "Cust job", "CustomerID": "C7",
        "CustomerOrderID": "O-9"}, "children": [
        {"tag": "Contact", "attrs": {"ContactTypes": "Delivery", "DescriptiveName": "Not me"}},
        {"tag": "Contact", "attrs": {"ContactTypes": "Billing Customer",
          "DescriptiveName": "Contact nick"}, "children": [
          {"tag": "Company", "attrs": {"OrganizationName": "Druckerei Muster GmbH"}}]}]}]},
    {"tag": "Ancestor", "attrs": {"Type": "ProcessGroup", "DescriptiveName": "Template 1",
      "KVX:SequenceType": "ImpositionProof"}},
    {"tag": "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Inner B",
      "FileName": "b.pdf", "ProjectID": ""}},
    {"tag": "Ancestor", "attrs": {"DescriptiveName": "no type"}},
    {"tag": "Ancestor", "attrs": {"Type": "Product", "FileName": "c.pdf"}}]}]})json";

} // namespace

// The outer product names the job and the inner one the product. The unnamed last product does not
// clear the product name, nor does the empty inner ProjectID replace "P-1". "Billing Customer"
// shows that a contact counts when Customer is one of several types.
TEST(MarksReplacerParams, AncestorsGiveTheJobProductAndCustomerTexts) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), kAncestorJob, mr);
    mr.getParamsFromJDFNode();
    EXPECT_EQ(mr.m_jobName, "Outer (A)");
    EXPECT_EQ(mr.m_productName, "Inner B");
    EXPECT_EQ(mr.m_subProductName, "Inner B");
    EXPECT_EQ(mr.m_productFileName, "b.pdf"); // the first non-empty one
    EXPECT_EQ(mr.m_projectID, "P-1");
    EXPECT_EQ(mr.m_sequenceTemplate, "Template 1");
    EXPECT_EQ(mr.m_sequenceType, "ImpositionProof");
    EXPECT_EQ(mr.m_customerJobName, "Cust job");
    EXPECT_EQ(mr.m_customerID, "C7");
    EXPECT_EQ(mr.m_customerOrderID, "O-9");
    EXPECT_EQ(mr.m_customerName, "Druckerei Muster GmbH");
    EXPECT_EQ(mr.m_customerNickName, "Contact nick");
    EXPECT_EQ(mr.m_toolType, "MarksReplacer");
    // The fallback is the product name, not the job name, although both are known here.
    EXPECT_EQ(mr.m_jobID, "Inner B"); // no JobID on the node
    // This ancestor has LastEnd and no End, so a filled date shows that LastEnd is read too. Its
    // text depends on the locale and is compared in the delivery date test.
    EXPECT_FALSE(mr.m_deliveryDate.empty());
}

// A single product gives both the job name and the product name, and the sub-product stays empty,
// unlike with two named products.
TEST(MarksReplacerParams, SingleProductAndNoAncestorPool) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc one = xmrtest::loadJob(dir.path(), R"({"elements": [{"tag": "AncestorPool",
        "children": [{"tag": "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Solo"},
        "children": [{"tag": "CustomerInfo", "children": [{"tag": "Contact",
        "attrs": {"ContactTypes": "Customer", "DescriptiveName": "Nick"}}]}]}]}]})", mr);
    mr.getParamsFromJDFNode();
    EXPECT_EQ(mr.m_jobName, "Solo");
    EXPECT_EQ(mr.m_productName, "Solo");
    EXPECT_TRUE(mr.m_subProductName.empty());
    EXPECT_EQ(mr.m_customerNickName, "Nick");
    EXPECT_EQ(mr.m_customerName, "Nick"); // falls back on the nick name
    EXPECT_TRUE(mr.m_deliveryDate.empty());

    // A new object, so that nothing read from the first job can stand in for a value this ticket
    // lacks.
    MarksReplacer bare;
    JDF::JDFDoc none = xmrtest::loadJob(dir.path(), R"({"attrs": {"JobID": "J-42"}})", bare);
    bare.getParamsFromJDFNode();
    EXPECT_EQ(bare.m_jobID, "J-42");
    EXPECT_TRUE(bare.m_jobName.empty() && bare.m_productName.empty() &&
                bare.m_sequenceType.empty() && bare.m_toolType.empty());
    // The policy has this value although the ticket says nothing about it.
    EXPECT_EQ(bare.m_transparencyPolicy, "OK");
    MarksReplacer noID;
    JDF::JDFDoc empty = xmrtest::loadJob(dir.path(), "{}", noID);
    noID.getParamsFromJDFNode();
    // With neither a JobID nor a product name to fall back on, the id stays empty.
    EXPECT_TRUE(noID.m_jobID.empty());
}

// The two mappings are chained: "de" gives "deu", and "deu" gives "de_DE.UTF-8". Codes must match
// exactly, so "DE" and "en-US" give an empty name, and the empty name gives the C.UTF-8 locale.
TEST(MarksReplacerParams, LanguageCodesMapToLanguageNamesAndLocales) {
    struct Case {
        const char* code;
        const char* name;
        const char* locale;
    } cases[] = {{"de", "deu", "de_DE.UTF-8"}, {"en", "enu", "en_US.UTF-8"},
                 {"fr", "fra", "fr_FR.UTF-8"}, {"es", "esp", "es_ES.UTF-8"},
                 {"it", "ita", "it_IT.UTF-8"}, {"ja", "jpn", "ja_JP.UTF-8"},
                 {"zh", "cht", "zh_TW.UTF-8"}, {"ko", "kor", "ko_KR.UTF-8"},
                 {"pt", "ptg", "pt_PT.UTF-8"}, {"en-US", "", "C.UTF-8"},
                 {"DE", "", "C.UTF-8"},         {"", "", "C.UTF-8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MarksReplacer::getLocaleID(WString(c.code)), c.name);
        EXPECT_EQ(MarksReplacer::localeNameFor(WString(c.name)), c.locale);
    }
}

namespace {

// Compiles the locales into a folder of the test and points glibc at it while it lives.
class TestLocales {
public:
    // Each name needs the form source.charset: the part before the dot is localedef's input, while
    // the folder keeps the full name, which is what glibc looks up under LOCPATH. With
    // --no-archive the result is a folder of its own and the system's locale archive is left
    // alone.
    explicit TestLocales(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string source = name.substr(0, name.find('.'));
            fptest::runProgram({"localedef", "--no-archive", "-i", source, "-f", "UTF-8",
                                (dir_.path() / name).string()});
            // The compiled file decides, not the exit status, because localedef also returns
            // non-zero when it wrote the locale but had warnings. One missing locale keeps ok_
            // false for good.
            ok_ = ok_ && std::filesystem::exists(dir_.path() / name / "LC_TIME");
        }
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
    }
    // The body runs before dir_ is destroyed, so LOCPATH no longer names the folder when it is
    // deleted.
    ~TestLocales() { ::unsetenv("LOCPATH"); }
    bool ok() const { return ok_; }
    // date(1)'s "%x" of the instant in a locale of the folder.
    std::string dateText(long long epoch, const std::string& locale) const {
        // LC_ALL overrides any LANG or LC_TIME the child inherits, and "@" makes date read the
        // number as seconds since the epoch.
        const fptest::RunResult r = fptest::runProgram(
            {"env", "LOCPATH=" + dir_.path().string(), "LC_ALL=" + locale, "date", "-d",
             "@" + std::to_string(epoch), "+%x"});
        std::string out = r.out;
        // date ends its output with a newline, which the delivery date does not have.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

private:
    fptest::TempDir dir_;
    bool ok_ = true;
};

// The date and the language come from different places: End sits on the NodeInfo inside the
// ancestor, NaturalLang on a NodeInfo resource linked to the job. A naturalLang of "-" leaves the
// attribute out, "" writes it empty, and without linkNodeInfo the argument has no effect.
std::string deliveryJob(const std::string& end, const std::string& naturalLang,
                        bool linkNodeInfo) {
    // The outermost brace stays open until the return, so that the resources and links can be
    // appended as further keys.
    std::string json = R"({"elements": [{"tag": "AncestorPool", "children": [
        {"tag": "Ancestor", "attrs": {"Type": "Product", "DescriptiveName": "Job"},
         "children": [{"tag": "NodeInfo", "attrs": {"End": ")" + end + R"("}}]}]}])";
    if (linkNodeInfo) {
        json += R"(, "resources": [{"tag": "NodeInfo", "attrs": {"ID": "ni")" +
                (naturalLang == "-" ? std::string() : R"(, "NaturalLang": ")" + naturalLang + "\"") +
                R"(}}], "links": [{"name": "NodeInfo", "rRef": "ni", "usage": "Input"}])";
    }
    return json + "}";
}

} // namespace

// The locales must exist and LOCPATH must be set before any job is read, since the reader formats
// the date while it reads the parameters.
TEST(MarksReplacerParams, DeliveryDateIsTheShortDateOfTheJobsLanguage) {
    TestLocales locales({"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"});
    ASSERT_TRUE(locales.ok());
    // 24 December 2026, 17:30 UTC.
    const long long epoch = 1798133400;
    // The rows all give the same instant, so only the language can change the text: 18:30 at
    // +01:00 and 12:30 at -05:00 are both 17:30 UTC, and the fraction .250 does not alter the
    // date. A linked NodeInfo without a language means German, whereas no linked NodeInfo at all
    // means the C locale.
    struct Case {
        const char* label;
        std::string end;
        const char* naturalLang; // "-": no NaturalLang attribute
        bool linked;
        const char* locale;
    } cases[] = {
        {"French", "2026-12-24T18:30:00+01:00", "fr", true, "fr_FR.UTF-8"},
        {"English", "2026-12-24T17:30:00Z", "en", true, "en_US.UTF-8"},
        {"no NaturalLang means German", "2026-12-24T12:30:00-05:00", "-", true, "de_DE.UTF-8"},
        {"empty NaturalLang means German", "2026-12-24T17:30:00.250Z", "", true, "de_DE.UTF-8"},
        {"region suffix is no language", "2026-12-24T17:30:00Z", "en-US", true, "C"},
        {"no NodeInfo linked", "2026-12-24T17:30:00Z", "-", false, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fptest::TempDir dir;
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), deliveryJob(c.end, c.naturalLang, c.linked), mr);
        mr.getParamsFromJDFNode();
        const std::string expected = locales.dateText(epoch, c.locale);
        // Without this check, a failed date run would match a delivery date that was wrongly left
        // empty.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(mr.m_deliveryDate.getUTF8(), expected);
    }
    // The process's own locale is never touched.
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
}

TEST(MarksReplacerParams, MalformedDeliveryDateIsDroppedWithAWarning) {
    // In turn: another date layout, a day its month does not have, an hour out of range, an
    // incomplete zone offset, text after a valid date, and no text.
    for (const char* end : {"24.12.2026", "2026-02-31T10:00:00Z", "2026-12-24T25:00:00Z",
                            "2026-12-24T10:00:00+1", "2026-12-24T10:00:00Zjunk", ""}) {
        SCOPED_TRACE(end);
        fptest::TempDir dir;
        MarksReplacer mr;
        // The capture must be in place before the parameters are read, or the warning would be
        // missed.
        jttest::TraceCapture trace;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), deliveryJob(end, "de", true), mr);
        mr.getParamsFromJDFNode();
        EXPECT_TRUE(mr.m_deliveryDate.empty());
        EXPECT_EQ(mr.m_jobName, "Job"); // the rest is still read
        EXPECT_EQ(mr.m_naturalLang, "de");
        // An empty End counts as no date given, so it is dropped without a warning; each of the
        // other values warns exactly once.
        EXPECT_EQ(trace.count(L"bad delivery date read, it will be ignored in marks replacement",
                              L"WARNING"),
                  std::string(end).empty() ? 0 : 1);
    }
}

// The first read fills the members from linked resources; the second uses the same object with an
// empty ticket, to show which members outlive a job and which are cleared.
TEST(MarksReplacerParams, SimpleReadersTakeTheFirstLinkedResource) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({
      "resources": [
        {"tag": "ColorantControl", "attrs": {"ID": "cc1"}},
        {"tag": "ColorantControl", "attrs": {"ID": "cc2"}},
        {"tag": "KVX:SheetInfo", "attrs": {"ID": "si"}},
        {"tag": "StrippingParams", "attrs": {"ID": "sp"}},
        {"tag": "FoldingParams", "attrs": {"ID": "fp"}},
        {"tag": "BoxFoldingParams", "attrs": {"ID": "bf"}},
        {"tag": "ShapeCuttingParams", "attrs": {"ID": "sc"}},
        {"tag": "KVX:VersionTable", "attrs": {"ID": "vt"}},
        {"tag": "PageList", "attrs": {"ID": "pl"}},
        {"tag": "ApprovalParams", "attrs": {"ID": "ap"}},
        {"tag": "TrappingDetails", "attrs": {"ID": "td", "KVX:TrappingRetrap": "true"}},
        {"tag": "ConventionalPrintingParams", "attrs": {"ID": "cp"}},
        {"tag": "KVX:MessagingParams", "attrs": {"ID": "mp"}},
        {"tag": "KVX:CDMSParams", "attrs": {"ID": "cd"}},
        {"tag": "NodeInfo", "attrs": {"ID": "ni", "NaturalLang": "fr"}}],
      "links": [
        {"name": "ColorantControl", "rRef": "cc2", "usage": "Output"},
        {"name": "ColorantControl", "rRef": "cc1", "usage": "Input"},
        {"name": "KVX:SheetInfo", "rRef": "si", "usage": "Input"},
        {"name": "StrippingParams", "rRef": "sp", "usage": "Input"},
        {"name": "FoldingParams", "rRef": "fp", "usage": "Input"},
        {"name": "BoxFoldingParams", "rRef": "bf", "usage": "Input"},
        {"name": "ShapeCuttingParams", "rRef": "sc", "usage": "Input"},
        {"name": "KVX:VersionTable", "rRef": "vt", "usage": "Input"},
        {"name": "PageList", "rRef": "pl", "usage": "Input"},
        {"name": "ApprovalParams", "rRef": "ap", "usage": "Input"},
        {"name": "TrappingDetails", "rRef": "td", "usage": "Input"},
        {"name": "ConventionalPrintingParams", "rRef": "cp", "usage": "Input"},
        {"name": "KVX:MessagingParams", "rRef": "mp", "usage": "Input"},
        {"name": "KVX:CDMSParams", "rRef": "cd", "usage": "Input"},
        {"name": "NodeInfo", "rRef": "ni", "usage": "Input"}]})", mr);
    mr.getParamsFromJDFNode();
    // Comparing ids shows which resource was chosen, as most of these resources carry nothing
    // else.
    const auto id = [](const JDF::KElement& e) { return e.GetAttribute(u"ID").getUTF8(); };
    EXPECT_EQ(id(mr.m_colorantControl), "cc2"); // link order, input and output alike
    EXPECT_EQ(id(mr.m_sheetInfo), "si");
    EXPECT_EQ(id(mr.m_strippingParams), "sp");
    EXPECT_EQ(id(mr.m_foldingParams), "fp");
    EXPECT_EQ(id(mr.m_boxFoldingParams), "bf");
    EXPECT_EQ(id(mr.m_shapeCuttingParams), "sc");
    EXPECT_EQ(id(mr.m_versionTable), "vt");
    EXPECT_EQ(id(mr.m_pageInfo.pageList()), "pl");
    EXPECT_EQ(id(mr.m_approvalParams), "ap");
    EXPECT_EQ(id(mr.m_conventionalPrintingParams), "cp");
    EXPECT_EQ(id(mr.m_messagingParams), "mp");
    EXPECT_EQ(id(mr.m_nodeInfo), "ni");
    // These two resources end up as flags: the retrap flag follows the attribute's value, while
    // the CDMS flag is set although its resource has only an ID, so being linked is enough.
    EXPECT_TRUE(mr.m_trappingRetrap);
    EXPECT_TRUE(mr.m_cdmsRequested);
    EXPECT_EQ(mr.m_naturalLang, "fr");

    // A second job without these resources: the kept members stay, the reset ones are empty,
    // and the page list and version table are emptied by their readers.
    const JDF::KElement keptControl = mr.m_colorantControl;
    // The first document is still in scope, so the element kept from it can be compared after the
    // second read.
    JDF::JDFDoc other = xmrtest::loadJob(dir.path(), "{}", mr);
    mr.getParamsFromJDFNode();
    EXPECT_TRUE(mr.m_colorantControl == keptControl);
    EXPECT_TRUE(mr.m_sheetInfo.isNull() && mr.m_versionTable.isNull() &&
                mr.m_pageInfo.pageList().isNull() && mr.m_nodeInfo.isNull());
    EXPECT_FALSE(mr.m_trappingRetrap || mr.m_cdmsRequested);
    // Without a linked NodeInfo the language is empty and not German, which agrees with the C
    // locale in the delivery date test.
    EXPECT_TRUE(mr.m_naturalLang.empty());
}

// Two values are no numbers ("thin", "a b") and two are a lone number where a pair is wanted
// ("595", "2400"). Each must leave getParamsFromJDFNode as the JDF exception type, so that callers
// need to handle only that for a bad ticket value.
TEST(MarksReplacerParams, MalformedNumbersLeaveTheReaderAsJDFExceptions) {
    fptest::TempDir dir;
    struct Case {
        const char* label;
        const char* resource;
    } cases[] = {
        {"line width", R"({"tag": "KVX:ImposerParams", "attrs": {"ID": "r",
                          "KVX:PageClipLineWidth": "thin"}})"},
        {"page size", R"({"tag": "KVX:ImposerParams", "attrs": {"ID": "r",
                         "KVX:PageSize": "595"}})"},
        {"resolution", R"({"tag": "RenderingParams", "attrs": {"ID": "r"}, "children": [
                          {"tag": "ObjectResolution", "attrs": {"Resolution": "2400"}}]})"},
        {"paper", R"({"tag": "Media", "attrs": {"ID": "r", "MediaType": "Paper",
                     "Dimension": "a b"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = c.resource;
        // Cuts the tag out of the resource text to name its link. The search stops at the first
        // colon, space and quote, and 3 skips them: in {"tag": "Media" they start at 6, so the
        // name starts at 9. The tag must therefore be the first key, written with one space; the
        // colon in "KVX:" does not match.
        const size_t start = text.find(": \"") + 3;
        const std::string tag = text.substr(start, text.find('"', start) - start);
        // A new object for each case, so that a read broken off by an exception leaves nothing
        // behind for the next one.
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(
            dir.path(),
            std::string(R"({"resources": [)") + c.resource + R"(], "links": [{"name": ")" +
                tag + R"(", "rRef": "r", "usage": "Input"}]})",
            mr);
        EXPECT_THROW(mr.getParamsFromJDFNode(), JDF::IllegalArgumentException);
    }
}
