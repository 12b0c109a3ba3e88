/*
 * Checks how MarksReplacer turns the KVX:ImposerParams resource of a job into its own members. A
 * table of cases drives each test: a row gives the attributes or children, imposerJob wraps them
 * into a JSON job, xmrtest::loadJob loads that into a new MarksReplacer, and getKVXImposerParams
 * or getParamsFromJDFNode then fills the members that are compared. The load has to come before
 * the read, and a new replacer per row keeps the values of one row out of the next, so that
 * defaults can be tested too. The OPC header test also collects audit messages and trace lines,
 * because a failed lookup shows up there and not in a member.
 */
#include "marks_replacer/marks_replacer.h"

#include <gtest/gtest.h>

#include "jobticket/support/trace_capture.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "support/test_support.h"

namespace {

// A job whose KVX:ImposerParams carries the attributes (a JSON object body) and children.
std::string imposerJob(const std::string& attrs, const std::string& children = "",
                       const std::string& sequenceType = "") {
    // The text is pasted together unescaped, so attrs must be the inside of a JSON object without
    // braces or outer commas, and children the inside of an array. Quotes in a value would have to
    // be escaped by the caller.
    std::string json = "{";
    // An empty sequence type leaves the AncestorPool out altogether; it does not write an empty
    // KVX:SequenceType.
    if (!sequenceType.empty())
        json += R"("elements": [{"tag": "AncestorPool", "children": [{"tag": "Ancestor",
            "attrs": {"Type": "ProcessGroup", "KVX:SequenceType": ")" + sequenceType +
                R"("}}]}], )";
    // The separator comes only with a non-empty attrs, since a comma after the ID with nothing
    // behind it would break the JSON. The rRef of the link must stay equal to the ID "ip".
    return json + R"("resources": [{"tag": "KVX:ImposerParams", "attrs": {"ID": "ip")" +
           (attrs.empty() ? "" : ", " + attrs) + R"(}, "children": [)" + children +
           R"(]}], "links": [{"name": "KVX:ImposerParams", "rRef": "ip", "usage": "Input"}]})";
}

} // namespace

// The attributes do not share one notion of true, so the rows pin down the accepted spelling
// attribute by attribute, along with the defaults that stay when a value is absent, empty or not
// understood.
TEST(MarksReplacerImposer, FlagsBooleansAndNumbers) {
    fptest::TempDir dir;
    struct Case {
        const char* label;
        std::string attrs;
        // A plain function pointer: the lambdas in the rows must stay without captures to convert
        // to it, and see nothing but the replacer passed in.
        void (*check)(const MarksReplacer&);
    } cases[] = {
        {"True is no flag but a JDF boolean",
         R"("KVX:DrawPageClips": "True", "KVX:DrawTrimBox": "True", "KVX:DrawMediaBox": "yes")",
         [](const MarksReplacer& m) {
             // The same text "True" leaves this one off and switches m_drawTrimBox on, while "yes"
             // switches on neither kind.
             EXPECT_FALSE(m.m_drawPageClips);
             EXPECT_TRUE(m.m_drawTrimBox);
             EXPECT_FALSE(m.m_drawMediaBox);
         }},
        {"dash follows the line width", R"("KVX:PageClipLineWidth": "0.5")",
         [](const MarksReplacer& m) {
             EXPECT_EQ(m.m_pageClipLineWidth, 0.5);
             // Only the width is given, and the dash becomes ten times as long: 0.5 * 10 = 5.
             EXPECT_EQ(m.m_pageClipDashed, 5);
         }},
        {"no dash", R"("KVX:PageClipDashed": "false", "KVX:PageClipLineWidth": "")",
         [](const MarksReplacer& m) {
             // An empty width counts as no width, so the default 0.2 stays. The dash would then be
             // 2, but "false" sets it to 0.
             EXPECT_EQ(m.m_pageClipLineWidth, 0.2);
             EXPECT_EQ(m.m_pageClipDashed, 0);
         }},
        {"flags", R"("KVX:DrawPageClips": "true", "KVX:RemoveProofColor": "true",
                     "KVX:AutoMarks": "true", "KVX:ClipToPaperBox": "true",
                     "KVX:RemovePS": "true", "KVX:RemoveHighResolutionImages": "true",
                     "KVX:KnockoutProofColor": "true", "KVX:ProofColorToK": "true",
                     "KVX:PDFWriteSeparated": "true", "KVX:MakeSeparations": "TRUE",
                     "KVX:ColorMarkVerbosity": "Summary", "KVX:MarksDotArea": "12.5",
                     "KVX:FilenameForPreview": "preview.pdf")",
         [](const MarksReplacer& m) {
             // KVX:MakeSeparations is written "TRUE" in this row and still counts as set, unlike
             // the "True" of KVX:DrawPageClips above.
             EXPECT_TRUE(m.m_drawPageClips && m.m_removeProofColor && m.m_autoMarks &&
                         m.m_clipToPaperBox && m.m_removePS && m.m_removeHighResImages &&
                         m.m_knockoutProofColor && m.m_proofColorToK && m.m_makeSeparations &&
                         m.m_colorMarkSummary);
             EXPECT_EQ(m.m_pdfWriteSeparated, 1);
             EXPECT_EQ(m.m_marksDotArea, 12.5);
             EXPECT_EQ(m.m_filenameForPreview, "preview.pdf");
             EXPECT_TRUE(m.useProofColorMark());
         }},
        {"nothing set", R"("KVX:ColorMarkVerbosity": "summary", "KVX:AutoMarks": "yes")",
         [](const MarksReplacer& m) {
             // "Summary" in the row above sets the flag, "summary" does not: this value is
             // compared with its case.
             EXPECT_FALSE(m.m_colorMarkSummary || m.m_autoMarks);
             // A dot area that was not given reads as -1, which keeps it apart from a real 0.
             EXPECT_EQ(m.m_marksDotArea, -1);
             // Ten times the default line width: 0.2 * 10 = 2.0.
             EXPECT_EQ(m.m_pageClipDashed, 2.0);
             EXPECT_EQ(m.m_pageSize, (std::array<double, 2>{-1, -1}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), imposerJob(c.attrs), mr);
        mr.getKVXImposerParams();
        c.check(mr);
    }
}

// Each known name maps to one number from 1 to 5; a name that is not known, including "dieline" in
// the wrong case, gives 0 just as "All" does.
TEST(MarksReplacerImposer, ColorOutputValues) {
    fptest::TempDir dir;
    struct Case {
        const char* value;
        // Null leaves KVX:InspectionLevel out of the job, "" writes it with an empty value.
        const char* level;
        int output;
        const char* inspection;
    } cases[] = {{"AllButDieLine", "", 1, ""},
                 {"AllButTransparent", "", 2, ""},
                 {"AllButDieLineTransparent", "", 3, ""},
                 {"DieLine", "", 4, ""},
                 {"InspectionLevel", "Level 2", 5, "Level 2"},
                 {"InspectionLevel", nullptr, 5, ""},
                 {"All", "Level 2", 0, ""},
                 {"dieline", "", 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MarksReplacer mr;
        std::string attrs = std::string(R"("KVX:ColorOutput": ")") + c.value + "\"";
        if (c.level)
            attrs += std::string(R"(, "KVX:InspectionLevel": ")") + c.level + "\"";
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), imposerJob(attrs), mr);
        // Seeded so that the rows expecting "" prove that the call resets the level; with an
        // untouched member they would pass without any reset. The "All" row carries "Level 2" and
        // still ends empty, as the level counts only for "InspectionLevel".
        mr.m_inspectionLevel = u"stale";
        mr.getKVXImposerParams();
        EXPECT_EQ(mr.m_colorOutput, c.output);
        EXPECT_EQ(mr.m_inspectionLevel, c.inspection);
    }
}

// Two conditions stack up here: a mode counts only with a page size, and the adjustments and
// offsets count only with a mode. The first two rows break one condition each, the last two meet
// both.
TEST(MarksReplacerImposer, PageSizeAdjustmentsNeedProportionalOrCentredMode) {
    fptest::TempDir dir;
    struct Case {
        const char* label;
        std::string attrs;
        // {-1, -1} stands for no page size.
        std::array<double, 2> size;
        bool proportional, centred;
        const char* adjustX;
        std::array<double, 2> offsetFront, offsetBack;
    } cases[] = {
        {"proportional without size is ignored",
         R"("KVX:PageSizeProportional": "true", "KVX:AdjustmentX": "Left")", {-1, -1}, false,
         false, "", {0, 0}, {0, 0}},
        {"size alone ignores the adjustments",
         R"("KVX:PageSize": "595.276 841.89", "KVX:AdjustmentX": "Left",
            "KVX:OffsetFront": "1 2")",
         {595.276, 841.89}, false, false, "", {0, 0}, {0, 0}},
        {"centred", R"("KVX:PageSize": " 100  200 ", "KVX:PageSizeDoCenter": "true",
                       "KVX:AdjustmentX": "Right", "KVX:AdjustmentY": "Top",
                       "KVX:OffsetFront": "1.5 -2", "KVX:OffsetBack": "3 4")",
         {100, 200}, false, true, "Right", {1.5, -2}, {3, 4}},
        {"proportional", R"("KVX:PageSize": "100 200 300", "KVX:PageSizeProportional": "true",
                            "KVX:AdjustmentX": "Center")",
         {100, 200}, true, false, "Center", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarksReplacer mr;
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), imposerJob(c.attrs), mr);
        mr.getKVXImposerParams();
        // Extra blanks and extra numbers do no harm: " 100  200 " and "100 200 300" both give
        // {100, 200}.
        EXPECT_EQ(mr.m_pageSize, c.size);
        EXPECT_EQ(mr.m_pageSizeProportional, c.proportional);
        EXPECT_EQ(mr.m_pageSizeDoCenter, c.centred);
        EXPECT_EQ(mr.m_adjustmentX, c.adjustX);
        // The row with a size alone carries the offset "1 2" and must still show {0, 0}; the
        // centred row takes "1.5 -2" as it is.
        EXPECT_EQ(mr.m_offsetFront, c.offsetFront);
        EXPECT_EQ(mr.m_offsetBack, c.offsetBack);
    }
}

// An explicit attribute wins over the default, so "OK" on a BookletProof stays "OK". These cases
// run getParamsFromJDFNode because the sequence type sits in the AncestorPool, outside the imposer
// parameters.
TEST(MarksReplacerImposer, TransparencyPolicyDefaultsFollowTheSequenceType) {
    fptest::TempDir dir;
    struct Case {
        const char* sequence;
        const char* attribute; // null: absent
        const char* policy;
    } cases[] = {{"BookletProof", nullptr, "Error"},     {"BookletProof", "OK", "OK"},
                 {"ImposePDF", nullptr, "Warning"},      {"SendImposedPDF", nullptr, "Warning"},
                 {"SendBookletPDF", nullptr, "Warning"}, {"ImpositionProof", nullptr, "OK"},
                 {"", "Error", "Error"},                 {"", nullptr, "OK"}};
    for (const Case& c : cases) {
        // An absent attribute shows as "-", for example "BookletProof/-", which keeps apart rows
        // that share a sequence type.
        SCOPED_TRACE(std::string(c.sequence) + "/" + (c.attribute ? c.attribute : "-"));
        MarksReplacer mr;
        const std::string attrs =
            c.attribute ? std::string(R"("KVX:TransparencyPolicy": ")") + c.attribute + "\""
                        : std::string();
        JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), imposerJob(attrs, "", c.sequence), mr);
        mr.getParamsFromJDFNode();
        EXPECT_EQ(mr.m_transparencyPolicy, c.policy);
    }
    // Without imposer parameters the policy stays "OK" even for a booklet proof.
    MarksReplacer mr;
    // Written out by hand, since imposerJob puts a KVX:ImposerParams into every job it builds.
    JDF::JDFDoc doc = xmrtest::loadJob(dir.path(), R"({"elements": [{"tag": "AncestorPool",
        "children": [{"tag": "Ancestor", "attrs": {"Type": "ProcessGroup",
        "KVX:SequenceType": "BookletProof"}}]}]})", mr);
    mr.getParamsFromJDFNode();
    EXPECT_EQ(mr.m_transparencyPolicy, "OK");
}

namespace {

// What recordAudit has collected. The parameters of successive messages run together in one list,
// so comparing params as a whole makes sense only when a single message is expected.
struct AuditLog {
    std::vector<std::pair<std::string, int>> messages;
    std::vector<std::string> params;
};

void recordAudit(const char*, int, std::int64_t, const JDF::WString& id, int type,
                 const std::vector<JDF::WString>& params, void* data) {
    // Holds only as long as m_auditData points to an AuditLog; the two members must be set as a
    // pair.
    auto* log = static_cast<AuditLog*>(data);
    log->messages.emplace_back(id.getUTF8(), type);
    for (const JDF::WString& p : params)
        log->params.push_back(p.getUTF8());
}

} // namespace

// Three outcomes are kept apart: a path that resolves, a path that maps but is no file (an audit
// message), and a URL that cannot be mapped (an error trace and no audit). A FileSpec with another
// ResourceUsage causes none of them.
TEST(MarksReplacerImposer, OPCHeaderFileIsALocalFileOrReported) {
    fptest::TempDir dir;
    const std::string header = (dir / "header.opc").string();
    fptest::writeFile(header, "OPC header");
    // The folder exists on disk, so a mere test for existence would wrongly accept it.
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* label;
        std::string url;
        std::string usage;
        bool callback;
        std::string resolved;
        int audits;
        int noMapping;
    } cases[] = {
        {"existing file", "file://" + header, "OPCHeader", true, header, 0, 0},
        {"missing file", "file://" + (dir / "none.opc").string(), "OPCHeader", true, "", 1, 0},
        {"a folder is no file", "file://" + (dir / "folder").string(), "OPCHeader", true, "", 1,
         0},
        {"no mapping", "http://example.invalid/header.opc", "OPCHeader", true, "", 0, 1},
        {"no callback", "file://" + header, "OPCHeader", false, "", 0, 1},
        {"other usage", "file://" + header, "Preview", true, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarksReplacer mr;
        AuditLog log;
        mr.m_auditCB = recordAudit;
        mr.m_auditData = &log;
        if (c.callback)
            mr.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        JDF::JDFDoc doc = xmrtest::loadJob(
            dir.path(),
            imposerJob("", R"({"tag": "FileSpec", "attrs": {"ResourceUsage": ")" + c.usage +
                               R"(", "URL": ")" + c.url + R"("}})"),
            mr);
        // Starts after the load, so that only lines traced by the call below are counted.
        jttest::TraceCapture trace;
        mr.getKVXImposerParams();
        EXPECT_EQ(mr.m_resolvedPath.getUTF8(), c.resolved);
        EXPECT_EQ(static_cast<int>(log.messages.size()), c.audits);
        // Without this guard messages[0] would read from an empty vector in the rows that expect
        // no audit.
        if (c.audits) {
            EXPECT_EQ(log.messages[0].first, "KVXCommon.Error.InFile.NotFound");
            EXPECT_EQ(log.messages[0].second, 3);
            EXPECT_EQ(log.params, std::vector<std::string>{c.url.substr(7)});
        }
        EXPECT_EQ(trace.count(L"No URL2Path mapping!", L"ERROR"), c.noMapping);
    }
}
