// The job resources: the editor's defaults, component parameter files, page lists, content
// resolution with the missing-file question, mark documents and the page count of a
// placeholder.
#include "impose_editor/job_res.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/settings.h"
#include "imposition/impo_data_sets.h"
#include "jobticket/page_distribution.h"
#include "jobticket/support/trace_capture.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

class JobResources : public EditorEnvironment {};

TEST_F(JobResources, DefaultsAreTheEditorsStartingImposition) {
    JobRes job;
    const ImpoDataRec& impo = job.impoData;
    const ImpoLayoutParams& layout = impo.PrintLayout;
    EXPECT_EQ(impo.impoMethod, 1);
    EXPECT_EQ(impo.optionsFlags, 0);
    EXPECT_EQ(impo.templateCreationPages, 4);
    ASSERT_EQ(layout.Media.theMConfigInfo.vMediaTypes.size(), 3u);
    for (const MediaTypeRec& m : layout.Media.theMConfigInfo.vMediaTypes) {
        EXPECT_EQ(m.Resource.name, L"35x50");
        EXPECT_NEAR(m.dimension[0], 500 * 72 / 25.4, 1e-3);
        EXPECT_NEAR(m.dimension[1], 350 * 72 / 25.4, 1e-3);
        EXPECT_EQ(m.spareInt, -1);
    }
    EXPECT_EQ(layout.Media.theMAssign[0], 1);
    EXPECT_EQ(layout.Media.theMAssign[1], 2);
    EXPECT_EQ(layout.Media.theMAssign[3], 0);
    EXPECT_EQ(layout.Media.ImagingArea.secondName, L"QP 74");
    EXPECT_NEAR(layout.Media.ImagingArea.rect[3], 459 * 72 / 25.4, 1e-3);
    EXPECT_EQ(layout.spreadType, 2);
    EXPECT_EQ(layout.FoldingSchema.name, L"F4-1 2x1");
    ASSERT_EQ(layout.FoldingSchema.pages.size(), 4u);
    const int32_t index[4] = {3, 0, 1, 2};
    for (int page = 1; page <= 4; ++page)
        EXPECT_EQ(layout.FoldingSchema.pages.at(page).index, index[page - 1]) << page;
    ASSERT_EQ(layout.vMasterPages.size(), 1u);
    EXPECT_EQ(layout.vMasterPages[0].name, L"Default");
    EXPECT_NEAR(layout.vMasterPages[0].size[0], 210 * 72 / 25.4, 1e-3);
    EXPECT_EQ(layout.vMasterPages[0].sizeName, L"FromPDF");
    EXPECT_EQ(layout.vMasterPages[0].pagePositionMode, 5);
    EXPECT_TRUE(layout.Marks.vPDFMarks.empty());
    EXPECT_TRUE(layout.vReferencedFiles.empty());
    EXPECT_EQ(layout.MarksRef.name, L"Markfiles");
    EXPECT_EQ(layout.MarksRef.identifier, L"-1");
    EXPECT_EQ(layout.markDocumentDirectory, OSPath::getTempPath());
    EXPECT_EQ(layout.Marks.markMode, 3);
    EXPECT_EQ(layout.Marks.registerMarkMode, 2);
    EXPECT_EQ(layout.Marks.PullLay.offset, 144.0);
    ASSERT_EQ(layout.Marks.InfoText.Content.vLines.size(), 2u);
    EXPECT_EQ(layout.Marks.InfoText.Content.vLines[0], L"<<KVX Job Information Line from System>>");
    // The line at the foot of the sheet, the strip at its top: where they stand without a code.
    EXPECT_EQ(layout.Marks.InfoText.positionCode, L"LL");
    EXPECT_EQ(layout.Marks.ColorBar.positionCode, L"UR");
    EXPECT_EQ(layout.Marks.ColorBar.Bar.name, L"ZUD_DensityStrip");
    EXPECT_EQ(layout.Marks.ColorBar.flags[0], 1);
    EXPECT_EQ(impo.Template.Data.templateType, L"FromT");
    EXPECT_EQ(impo.Template.creepMode, L"off");
    EXPECT_EQ(job.jobData.printRangeMode, 0);
    EXPECT_EQ(job.jobData.printRangeSurfaces, 2);
    EXPECT_TRUE(job.jobData.vDocuments.empty());
    EXPECT_TRUE(alerts_.empty());

    // Register marks, pull lay, signature margins, creep and the information text's formats:
    // the editor's values over the engine's unset ones, which the rest keep.
    const RIRI::ImpoDataIn engine;
    const ImpoMarksParams& unset = engine.params().PrintLayout.Marks;
    const ImpoMarksParams& marks = layout.Marks;
    EXPECT_EQ(marks.registerMarkValues[0], 14);
    EXPECT_EQ(marks.registerMarkValues[1], 14);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(marks.registerMarkValues[i], unset.registerMarkValues[i]) << i;
    EXPECT_TRUE(marks.registerMarkPlacement.empty());
    EXPECT_EQ(marks.registerMarkScale, 1.0);
    EXPECT_TRUE(marks.PullLay.type.empty());
    EXPECT_EQ(marks.PullLay.sides, 1);
    EXPECT_EQ(marks.PullLay.frontPosition, 1);
    EXPECT_EQ(marks.PullLay.backPosition, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layout.signatureMargin[i], 0.0) << i;
    EXPECT_EQ(layout.signatureMarginMode, L"center");
    EXPECT_EQ(layout.spareText, L"default");
    EXPECT_EQ(layout.pageDistributionType, PageDistribution::kSaddleStitched);
    EXPECT_EQ(layout.pageDistributionMode, 1);
    EXPECT_EQ(layout.creepMode, L"off");
    EXPECT_EQ(layout.creepValue, 0);
    EXPECT_EQ(layout.masterPageSizeGiven, 1);
    EXPECT_EQ(layout.signatureBleed, 0);
    EXPECT_TRUE(layout.signatureBleedMode.empty());
    EXPECT_EQ(impo.Template.creepValue, 0);
    const TextMarkParams& info = marks.InfoText;
    EXPECT_EQ(info.Content.vLines[1],
              L"<<JobName>> <<InstanceNo>><<SheetNo>><<Surface>> <<Date>> <<Time>> <<JobComment>>");
    EXPECT_EQ(info.Content.dateFormat, L"MM/DD/YY");
    EXPECT_EQ(info.Content.timeFormat, L"HH:MM");
    EXPECT_EQ(info.Content.numberFormat, L"IMPLICIT");
    EXPECT_EQ(info.Content.frontSuffix, L"IMPLICIT");
    EXPECT_EQ(info.Content.backSuffix, L"IMPLICIT");
    EXPECT_TRUE(info.Content.jobCommentText.empty());
    EXPECT_TRUE(info.infoTextMethod.empty());
    const double infoAt[4] = {36, 19, 36, 19};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info.position[i], infoAt[i]) << i;
    EXPECT_EQ(info.rotation, 0);
    EXPECT_EQ(marks.ColorBar.position[0], 36);
    EXPECT_EQ(marks.ColorBar.position[1], 19);
    EXPECT_EQ(marks.ColorBar.Bar.scale, 1.0);
    EXPECT_TRUE(marks.ColorBar.Bar.vRects.empty());
    const ImpoMasterPage& master = layout.vMasterPages[0];
    EXPECT_NEAR(master.size[1], 297 * 72 / 25.4, 1e-3);
    EXPECT_EQ(master.swapLeftRightForEvenPages, 1);
    EXPECT_EQ(master.swapTopBottomForEvenPages, 0);
    EXPECT_EQ(master.bleed, 0);
    EXPECT_EQ(layout.stepRepeatX, 1);
    EXPECT_EQ(layout.stepRepeatY, 1);
    EXPECT_EQ(layout.backOnFront, 0);

    // A reset takes the documents with it.
    job.jobData.vDocuments.resize(2);
    job.setDefault();
    EXPECT_TRUE(job.jobData.vDocuments.empty());
}

TEST_F(JobResources, ColourBarFollowsTheFirstOfTheSettings) {
    fptest::writeFile(base_ / "TOXSettings21.xml",
                      "<IVSettings Version=\"103\"><COLORBARS>"
                      "<ELEM Name=\"Slim\" Width=\"5\" Height=\"5\" Repeat=\"0\"/>"
                      "<ELEM Name=\"ZUD_DensityStrip\" Width=\"1\" Height=\"1\" Repeat=\"1\"/>"
                      "</COLORBARS></IVSettings>");
    JobRes job;
    EXPECT_EQ(job.impoData.PrintLayout.Marks.ColorBar.Bar.name, L"Slim");
    EXPECT_EQ(job.impoData.PrintLayout.Marks.ColorBar.flags[0], 0);
}

TEST_F(JobResources, ParameterFileLines) {
    struct Case {
        std::string line;
        std::wstring key, value;
        bool present;
    } cases[] = {
        {"KEY=", L"KEY", L"", true},
        {"WHOLE LINE", L"WHOLE LINE", L"", true},
        {"A=b=c", L"A", L"b=c", true},
        {"=word", L"word", L"", true},
        {"=word=text here", L"word", L"text here", true},
        {"==", L"", L"", true},
        {"#COMMENT=1", L"#COMMENT", L"", false},
        {"CR=value\r", L"CR", L"value", true},
        {"UTF=Grüße", L"UTF", L"Grüße", true},
        {"GRÖSSE_ÄÜ=1", L"GRÖSSE_ÄÜ", L"1", true},
        {"名前=値", L"名前", L"値", true},
        {"SPACE = padded ", L"SPACE ", L" padded ", true},
        {"LONG=" + std::string(5000, 'x'), L"LONG", std::wstring(5000, L'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path file = dir_.path() / "p.prd";
        fptest::writeFile(file, "\n" + c.line + "\nAFTER=1\n");
        auto map = JobRes::ReadParameterFile(OSPath(file.wstring()));
        ASSERT_TRUE(map);
        auto it = map->find(c.key);
        EXPECT_EQ(it != map->end(), c.present);
        if (it != map->end())
            EXPECT_EQ(it->second, c.value);
        EXPECT_EQ(map->count(L"AFTER"), 1u);
        EXPECT_EQ(map->size(), c.present ? 2u : 1u);
    }
}

TEST_F(JobResources, ParameterFileKeepsTheFirstOfTwoKeysAndReportsAMissingFile) {
    const fs::path file = dir_.path() / "dup.prd";
    fptest::writeFile(file, "JOBNAME=first\nJOBNAME=second\n");
    jttest::TraceCapture trace;
    auto map = JobRes::ReadParameterFile(OSPath(file.wstring()));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at(L"JOBNAME"), L"first");
    EXPECT_EQ(trace.count(L"Duplicate key 'JOBNAME' ignored.", L"ERROR"), 1);
    EXPECT_FALSE(JobRes::ReadParameterFile(OSPath((dir_.path() / "none.prd").wstring())));
    EXPECT_TRUE(trace.has(L"Could not open component parameter file "));
    EXPECT_TRUE(trace.has(L", state: 1"));
}

TEST_F(JobResources, SelectedPagesAndPageLists) {
    JobRes job;
    struct Case {
        int32_t mode;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        int32_t pages;
        std::vector<int32_t> selected;
    } cases[] = {
        {3, {{1, 2}, {4, -1}}, 5, {0, 1, 3, 4}},
        {3, {{5, 3}}, 5, {}},
        {0, {{1, 2}}, 5, {}},
        {3, {{2, 2}, {1, 1}}, 3, {1, 0}},
    };
    for (const Case& c : cases) {
        job.jobData.printRangeMode = c.mode;
        job.jobData.vPrintRanges = c.ranges;
        std::vector<int32_t> out = {99};
        job.GetSelectedPages(out, c.pages);
        std::vector<int32_t> expected = c.selected;
        if (c.mode == 3)
            expected.insert(expected.begin(), 99); // not emptied first
        EXPECT_EQ(out, expected);
    }

    // Page ranges of content documents into page lists.
    const fs::path pdf = dir_.path() / "c.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    struct Lists {
        std::vector<std::pair<int32_t, int32_t>> ranges;
        std::vector<int32_t> pages;
    } lists[] = {
        {{{2, 4}, {7, -1}}, {2, 3, 4, -1}},
        {{{5, 3}}, {}},
        {{{0, -1}}, {-1}},
        {{{1, 1}, {3, 3}}, {1, 3}},
    };
    for (const Lists& l : lists) {
        ImpoDocumentRec doc;
        doc.url = pdf.wstring();
        doc.pageRanges = l.ranges;
        doc.version = L"v2";
        job.jobData.vDocuments = {doc};
        std::vector<ContentDocRec> out;
        job.GetContentDocuments(out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].path, pdf.wstring());
        EXPECT_EQ(out[0].version, L"v2");
        EXPECT_EQ(out[0].pages, l.pages);
    }
    EXPECT_TRUE(asked_.empty());
}

// Content documents over files made here: found ones, an empty URL, and missing ones with the
// user's answers.
TEST_F(JobResources, ContentDocumentsAndTheMissingFileQuestion) {
    const fs::path a = dir_.path() / "docs" / "a.pdf";
    const fs::path located = dir_.path() / "elsewhere" / "b.pdf";
    fs::create_directories(a.parent_path());
    fs::create_directories(located.parent_path());
    impotest::makeNumberedPdf(a, 2);
    impotest::makeNumberedPdf(located, 2);
    auto entry = [](const std::wstring& url) {
        ImpoDocumentRec d;
        d.url = url;
        d.pageRanges = {{1, -1}};
        return d;
    };
    // Names no other file has: a missing file is looked for by its name in the temporary folder.
    const std::wstring missing1 = L"file:///nowhere/never-made-b.pdf";
    const std::wstring missing2 = L"file:///nowhere/c%20d.pdf";
    struct Case {
        const char* what;
        std::vector<std::wstring> urls;
        std::deque<MissingAnswer> answers;
        std::vector<std::wstring> paths; // "" = a.pdf, "L" = the located file
        size_t asked;
        size_t kept;
    } cases[] = {
        {"empty URL passed over", {L"", a.wstring()}, {}, {L""}, 0, 2},
        {"located first, second placeholder",
         {missing1, missing2},
         {{1005, (dir_.path() / "nofile.pdf").string()}, {1005, located.string()}},
         {L"L", L"Undef"},
         2,
         2},
        {"cancelled one stays a placeholder, later ones resolve",
         {a.wstring(), missing2, a.wstring()},
         {{1006, ""}},
         {L"", L"Undef", L""},
         1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobRes job;
        for (const std::wstring& u : c.urls)
            job.jobData.vDocuments.push_back(entry(u));
        asked_.clear();
        answers_ = c.answers;
        std::vector<ContentDocRec> out;
        job.GetContentDocuments(out);
        ASSERT_EQ(out.size(), c.paths.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const std::wstring want = c.paths[i] == L""    ? a.wstring()
                                      : c.paths[i] == L"L" ? located.wstring()
                                                           : c.paths[i];
            EXPECT_EQ(out[i].path, want) << i;
        }
        EXPECT_EQ(asked_.size(), c.asked);
        EXPECT_EQ(job.jobData.vDocuments.size(), c.kept);
    }
    // The question shows the decoded name.
    EXPECT_EQ(asked_.back(), L"file:///nowhere/c d.pdf");
}

TEST_F(JobResources, PdfMarksAreResolvedOrAskedFor) {
    const fs::path mark = dir_.path() / "marks" / "logo.pdf";
    fs::create_directories(mark.parent_path());
    impotest::makeNumberedPdf(mark, 1);
    JobRes job;
    ImpoMarkRec text;
    text.Text.vLines = {L"Hello"};
    ImpoMarkRec found;
    found.file = mark.wstring();
    ImpoMarkRec lost;
    lost.file = L"file:///gone/logo.pdf";
    lost.PieceInfo.vRects.resize(2);
    ImpoMarkRec unnamed;
    job.impoData.PrintLayout.Marks.vPDFMarks = {text, found, lost, unnamed};
    answers_ = {{1005, mark.string()}, {1006, ""}};
    job.CheckPDFMarks();
    const auto& marks = job.impoData.PrintLayout.Marks.vPDFMarks;
    EXPECT_TRUE(marks[0].file.empty());
    EXPECT_EQ(marks[1].file, mark.wstring());
    EXPECT_EQ(marks[2].file, mark.wstring());
    EXPECT_TRUE(marks[2].PieceInfo.vRects.empty());
    EXPECT_TRUE(marks[3].file.empty());
    EXPECT_EQ(asked_, (std::vector<std::wstring>{L"file:///gone/logo.pdf", L""}));
}

TEST_F(JobResources, TemplateMarkDocumentsOpenAndAPlaceholderHasItsPageCount) {
    const fs::path one = dir_.path() / "m1.pdf";
    const fs::path two = dir_.path() / "m2.pdf";
    impotest::makeNumberedPdf(one, 1);
    impotest::makeNumberedPdf(two, 3);
    JobRes job;
    job.impoData.impoMethod = 2;
    ImpoFileRef missing, a, b;
    missing.Details.texts[0] = L"file:///gone/m.pdf";
    a.Details.texts[0] = one.wstring();
    b.Details.texts[0] = two.wstring();
    job.impoData.Template.Data.vFiles = {missing, a, b};
    answers_ = {{1005, one.string()}};
    job.UpdMarkDocVec();
    // The located file opens, and the other files are still opened after it.
    EXPECT_EQ(job.markDocs.size(), 3u);
    job.CloseMarkDocs();
    EXPECT_TRUE(job.markDocs.empty());

    struct Case {
        int32_t method, maxOrd, creationPages, pages;
    } cases[] = {{2, 7, 4, 8}, {1, 0, 4, 4}, {1, 0, 16, 16}, {0, 0, 4, 2}};
    for (const Case& c : cases) {
        job.impoData.impoMethod = c.method;
        job.impoData.Template.Data.maxOrd = c.maxOrd;
        job.impoData.templateCreationPages = c.creationPages;
        EXPECT_EQ(job.GetNumPagesWithoutDocument(), c.pages);
    }
}

} // namespace
