/*
 * Checks what MarksReplacer reads from the colour-related resources of a job: rendering,
 * screening, calibration, profiles, downsampling and separations. Most tests describe their
 * resources as JSON fragments in Res, and linkedJob wraps them into one job. xmrtest::loadJob
 * gives that job to a MarksReplacer, a get method runs, and the public members it filled are
 * compared. The replacer keeps its members from one call to the next, which the screening test
 * relies on; the tests that loop over cases build a new one for each pass. The separation test
 * needs no links, as it hands elements to static methods.
 */
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

using JDF::WString;

namespace {

// A resource of a job: its tag, the body of its attribute object (after its ID) and the
// body of its children array.
struct Res {
    // attrs and children are pasted into the JSON unchanged, so they bring their own quotes and
    // inner commas but no comma at either end. Both may be empty.
    std::string tag, attrs, children;
};

// A job with the resources, each linked once as an input, in the given order.
std::string linkedJob(const std::vector<Res>& resources) {
    std::string res, links;
    int n = 0;
    for (const Res& r : resources) {
        // Counting up before use gives the ids r1, r2 and so on, and makes n > 1 true from the
        // second resource, which then gets a comma in front. Resources that share a tag still have
        // different ids, so each link points at its own one.
        const std::string id = "r" + std::to_string(++n);
        res += std::string(n > 1 ? "," : "") + R"({"tag": ")" + r.tag + R"(", "attrs": {"ID": ")" +
               id + "\"" + (r.attrs.empty() ? "" : ", ") + r.attrs + R"(}, "children": [)" +
               r.children + "]}";
        links += std::string(n > 1 ? "," : "") + R"({"name": ")" + r.tag + R"(", "rRef": ")" +
                 id + R"(", "usage": "Input"})";
    }
    return R"({"resources": [)" + res + R"(], "links": [)" + links + "]}";
}

// An empty entry after a filled one still adds a bar: {"Black", ""} would give "Black|". An
// expected "Black" therefore also shows that no empty name follows it.
std::string joined(const JDF::vWString& list) {
    std::string out;
    for (const WString& s : list)
        out += (out.empty() ? "" : "|") + s.getUTF8();
    return out;
}

} // namespace

TEST(MarksReplacerColorParams, RenderingInterpreterNames) {
    fptest::TempDir dir;
    // Known renderer names are translated and others pass through unchanged. The match is
    // case-sensitive, so "camelot" is returned as it came while "Camelot" becomes "Adobe CPSI
    // Classic".
    struct Case {
        const char* renderer;
        const char* interpreter;
    } cases[] = {{"Camelot", "Adobe CPSI Classic"},
                 {"Monza", "Adobe PDF PrintEngine"},
                 {"Adobe PDF PrintEngine", "Adobe PDF PrintEngine"},
                 {"camelot", "camelot"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(
            dir.path(),
            linkedJob({{"RenderingParams",
                        std::string(R"("KVX:RendererType": ")") + c.renderer + "\"",
                        R"({"tag": "ObjectResolution", "attrs": {"Resolution": "2400 1200.5"}})"}}),
            mr);
        mr.getRenderingParams();
        EXPECT_EQ(mr.m_interpreter, c.interpreter);
        // The resolution pair is split at the blank and kept as text, so 1200.5 is not rounded.
        EXPECT_EQ(mr.m_resolutionX, "2400");
        EXPECT_EQ(mr.m_resolutionY, "1200.5");
    }
}

TEST(MarksReplacerColorParams, ScreeningOfTheRootOrOfASignaturePartition) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), linkedJob({{"ScreeningParams",
        R"("PartIDKeys": "SignatureName SheetName", "KVX:ObjectScreeningPolicy": "")",
        R"({"tag": "ScreenSelector", "attrs": {"Frequency": "150.0", "SpotFunction": "Round"}},
          {"tag": "ScreenSelector", "attrs": {"ScreeningFamily": "AM", "SpotFunction": "Ellipse"}},
          {"tag": "ScreeningParams", "attrs": {"SignatureName": "Sig1",
            "KVX:ObjectScreeningPolicy": "Ignore"}, "children": [
            {"tag": "ScreenSelector", "attrs": {"Frequency": "60"}},
            {"tag": "ScreeningParams", "attrs": {"SheetName": "S2"}, "children": [
              {"tag": "ScreenSelector", "attrs": {"Frequency": "175", "ScreeningFamily": "FM"}}
            ]}]})"}}), mr);
    // Empty names ask for the root. The values are gathered over both of its selectors: the ruling
    // exists only in the first, the family only in the second, and "150.0" loses its zero
    // fraction.
    mr.getScreeningParams(WString(), WString());
    EXPECT_TRUE(mr.m_screeningPartitioned);
    EXPECT_TRUE(mr.m_objectScreening); // present and empty is not "Ignore"
    EXPECT_EQ(mr.m_screenRuling, "150");
    EXPECT_EQ(mr.m_dotShape, "Ellipse"); // the last selector that carries it
    EXPECT_EQ(mr.m_screenSystem, "AM");

    // The order of these calls matters because they share one replacer. The selector of Sig1
    // carries just a Frequency, so the ruling changes from 150 to 60 while the dot shape is still
    // the one the root call left behind.
    mr.getScreeningParams(u"Sig1", WString());
    EXPECT_FALSE(mr.m_objectScreening);
    EXPECT_EQ(mr.m_screenRuling, "60");
    EXPECT_EQ(mr.m_dotShape, "Ellipse"); // not emptied first
    mr.getScreeningParams(u"Sig1", u"S2");
    // The S2 partition has its own selector, which wins over the one of Sig1: 175 instead of 60.
    EXPECT_EQ(mr.m_screenRuling, "175");
    EXPECT_EQ(mr.m_screenSystem, "FM");
    EXPECT_FALSE(mr.m_objectScreening); // inherited from the signature partition
    mr.getScreeningParams(u"Sig9", WString()); // no such partition: the root
    EXPECT_EQ(mr.m_screenRuling, "150");
}

TEST(MarksReplacerColorParams, CalibrationPolicies) {
    fptest::TempDir dir;
    // MatchElseUseDefault yields the default curve for the process calibration but not for the
    // linearization. Plain Match yields none, and "usedefault" shows that the policy is compared
    // with its case.
    struct Case {
        const char* processPolicy;
        const char* linearizationPolicy;
        bool processCurve, linearizationCurve;
    } cases[] = {{"UseDefault", "UseDefault", true, true},
                 {"MatchElseUseDefault", "MatchElseUseDefault", true, false},
                 {"Match", "usedefault", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processPolicy);
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), linkedJob({{"TransferFunctionControl", "",
            std::string(R"({"tag": "KVX:ProcessCalibration", "attrs": {
                "KVX:ProcessCalibrationPolicy": ")") + c.processPolicy +
                R"(", "KVX:ProcessCalibrationDefaultRecord": "Curve P",
                "KVX:ProcessCalibrationGroup": "Group P"}},
              {"tag": "KVX:Linearization", "attrs": {"KVX:LinearizationPolicy": ")" +
                c.linearizationPolicy + R"(", "KVX:LinearizationDefaultRecord": "Curve L",
                "KVX:LinearizationGroup": "Group L"}})"}}), mr);
        mr.getTransferFunctionControl();
        EXPECT_EQ(mr.m_processCalCurve, c.processCurve ? "Curve P" : "");
        EXPECT_EQ(mr.m_linearizationCurve, c.linearizationCurve ? "Curve L" : "");
        // The groups are expected in every case, because the policy decides about the curve alone.
        EXPECT_EQ(mr.m_processCalGroup, "Group P");
        EXPECT_EQ(mr.m_linearizationGroup, "Group L");
    }
}

TEST(MarksReplacerColorParams, ProfilesPurposesAndDownsampling) {
    fptest::TempDir dir;
    MarksReplacer mr;
    // The profile URLs are resolved through this callback, so it has to be set before the
    // parameters are read. The expected names keep just the last part of the path.
    mr.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), linkedJob({
        {"ColorSpaceConversionParams", "", R"(
            {"tag": "FileSpec", "attrs": {"ResourceUsage": "SourceProfile",
             "URL": "file:///p/src.icc"}},
            {"tag": "FileSpec", "attrs": {"ResourceUsage": "FinalTargetDevice",
             "URL": "file:///profiles/ISOcoated_v2.icc"}})"},
        {"ColorSpaceConversionParams", "", R"(
            {"tag": "FileSpec", "attrs": {"ResourceUsage": "FinalTargetDevice"}},
            {"tag": "FileSpec", "attrs": {"ResourceUsage": "FinalTargetDevice",
             "URL": "file:///p/never.icc"}})"},
        {"ColorSpaceConversionParams", R"("KVX:Note": "no profile")", ""},
        {"ColorSpaceConversionParams", "", R"(
            {"tag": "FileSpec", "attrs": {"ResourceUsage": "FinalTargetDevice",
             "URL": "file:///p/PSO Uncoated.icc"}})"},
        {"KVX:SequenceParams", R"("OutputColorPurposes": " Proof\tPrint\nPlate  ")", ""},
        {"InterpretingParams", R"("KVX:RemoveProofColor": "TRUE")", ""},
        {"ProofingParams", "", R"({"tag": "FileSpec",
            "attrs": {"ResourceUsage": "Other", "URL": "file:///p/x.icc"}})"},
        {"Media", R"("MediaType": "Paper")", ""},
        {"Media", R"("KVX:CPPColorProfile": "Proofer.icc")", ""},
        {"ImageCompressionParams", "", R"({"tag": "ImageCompression",
            "attrs": {"DownsampleImages": "true", "ImageResolution": "300",
                      "ImageDownsampleThreshold": "1.5"}})"}}), mr);
    mr.getParamsFromJDFNode();
    // Each resource adds at most one name. The second adds none: its first FinalTargetDevice entry
    // has no URL, and the later one with never.icc is not tried instead. The third has no profile,
    // and neither leaves an empty place between the commas.
    EXPECT_EQ(mr.m_colorSpaceConversion, "ISOcoated_v2.icc,PSO Uncoated.icc");
    // The \t and \n stand in a raw string, so they are JSON escapes that become a real tab and
    // line break. Any run of white space separates two purposes, and blanks at the ends add no
    // empty entry.
    EXPECT_EQ(joined(mr.m_sequenceParams), "Proof|Print|Plate");
    EXPECT_TRUE(mr.m_interpretingRemoveProofColor);
    // The ProofingParams entry has the usage "Other", so it is passed over and the colour profile
    // of the Media steps in.
    EXPECT_EQ(mr.m_proofingText, "Proofer.icc"); // from the second Media
    EXPECT_EQ(mr.m_imageResolution, 300);
    // The threshold is stored as a resolution, not as a factor: 300 * 1.5 = 450.
    EXPECT_EQ(mr.m_imageDownsampleThreshold, 450);
}

TEST(MarksReplacerColorParams, ProoferProfileAndFailedMappings) {
    fptest::TempDir dir;
    for (bool callback : {true, false}) {
        SCOPED_TRACE(callback);
        MarksReplacer mr;
        if (callback)
            mr.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), linkedJob({
            {"ColorSpaceConversionParams", "", R"({"tag": "FileSpec",
              "attrs": {"ResourceUsage": "FinalTargetDevice", "URL": "file:///a/press.icc"}})"},
            {"ProofingParams", "", R"({"tag": "FileSpec",
              "attrs": {"ResourceUsage": "ProoferProfile", "URL": "file:///b/proof.icc"}})"},
            {"Media", R"("KVX:CPPColorProfile": "Media.icc")", ""},
            {"InterpretingParams", "", ""},
            {"ImageCompressionParams", "", R"({"tag": "ImageCompression",
              "attrs": {"DownsampleImages": "false", "ImageResolution": "300",
                        "ImageDownsampleThreshold": "1.5"}})"}}), mr);
        jttest::TraceCapture trace;
        mr.getParamsFromJDFNode();
        EXPECT_EQ(mr.m_colorSpaceConversion, callback ? "press.icc" : "");
        // A usable ProoferProfile goes before the Media profile. Without the callback its URL
        // can't be resolved, and the Media name is the fallback.
        EXPECT_EQ(mr.m_proofingText, callback ? "proof.icc" : "Media.icc");
        // One error for each URL that can't be mapped, press.icc and proof.icc. Media.icc is a
        // plain attribute and needs no mapping.
        EXPECT_EQ(trace.count(L"No URL2Path mapping!", L"ERROR"), callback ? 0 : 2);
        EXPECT_FALSE(mr.m_interpretingRemoveProofColor);
        // DownsampleImages is "false", so both values stay 0 although the job gives 300 and 1.5.
        EXPECT_EQ(mr.m_imageResolution, 0);
        EXPECT_EQ(mr.m_imageDownsampleThreshold, 0);
    }
}

TEST(MarksReplacerColorParams, SeparationsOfARunListElement) {
    fptest::TempDir dir;
    MarksReplacer mr;
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"resources": [
        {"tag": "RunList", "attrs": {"ID": "rl"}, "children": [
          {"tag": "KVX:FilePageCommon", "children": [
            {"tag": "SeparationSpec", "attrs": {"Name": "Black"}},
            {"tag": "SeparationSpec", "attrs": {"Name": ""}}]},
          {"tag": "KVX:FilePage", "attrs": {"Page": "3"}, "children": [
            {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}}]},
          {"tag": "KVX:FilePage", "attrs": {"Page": "5"}}]},
        {"tag": "RunList", "attrs": {"ID": "bare"}}]})", mr);
    // Nothing is linked in this job, so the two run lists are fetched from the pool by their
    // index.
    const JDF::KElement pool = doc.GetJDFRoot().GetResourcePool();
    const JDF::KElement rl = pool.GetElement(u"RunList", WString(), 0);
    const JDF::KElement bare = pool.GetElement(u"RunList", WString(), 1);
    JDF::vWString common, seps;
    ASSERT_TRUE(MarksReplacer::getCommonSeps(rl, common));
    EXPECT_EQ(joined(common), "Black");
    // The common separations come first, then those of the page, with duplicates kept. Page 4 has
    // no FilePage and page 5 has one without separations; both give the common ones and still
    // count as success.
    struct Case {
        int page;
        bool result;
        const char* seps;
    } cases[] = {{3, true, "Black|Cyan|Cyan"}, {4, true, "Black"}, {5, true, "Black"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(MarksReplacer::getPageSeps(rl, c.page, common, seps), c.result);
        EXPECT_EQ(joined(seps), c.seps);
    }
    // seps still holds "Black" from the last case, so the empty result shows that the method
    // clears the list.
    EXPECT_TRUE(MarksReplacer::getSpecialSeps(rl, 5, seps));
    EXPECT_TRUE(seps.empty());
    EXPECT_FALSE(MarksReplacer::getCommonSeps(bare, common));
    EXPECT_FALSE(MarksReplacer::getPageSeps(bare, 3, common, seps));
    EXPECT_TRUE(seps.empty());
    // Each flag starts as the opposite of what is expected, so all four must be written. "yellow"
    // in lower case does not count as the process ink.
    bool c = false, m = true, y = true, k = false;
    MarksReplacer::getCMYKUsage({u"Cyan", u"Black", u"yellow"}, c, m, y, k);
    EXPECT_TRUE(c && !m && !y && k);
}
