// The parameter object's media, trim-size and step-and-repeat answers, and a standard ticket's
// mark files made absolute against the ticket's folder: tables of cases, trim boxes written by
// pikepdf and read back with pdfinfo.
#include "impose_editor/impo_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

class JobParameters : public EditorEnvironment {};

MediaSize media(const wchar_t* name, double w, double h, double inset) {
    MediaSize m;
    m.name = name;
    m.dimension[0] = w;
    m.dimension[1] = h;
    const double area[4] = {inset, inset, w - inset, h - inset};
    std::copy(area, area + 4, m.printableArea);
    return m;
}

void expectMedia(const MediaSize& got, const MediaSize& want) {
    EXPECT_EQ(got.name, want.name);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(got.dimension[i], want.dimension[i]) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.printableArea[i], want.printableArea[i]) << i;
}

// Three media with a cover mode go in and come back as given; the count field stays; fewer
// media give the first again; no media leave the outputs as passed; one medium for all is
// three equal ones without a cover.
TEST_F(JobParameters, MediaWithACoverMode) {
    JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
    ImpoParam params;
    params.Init(&job);
    ImpoMediaRec& rec = job.impoData.PrintLayout.Media;
    const int32_t count = rec.numMediaTypes;
    const MediaSize body = media(L"Body 70x100", 1984.25, 2834.65, 10),
                    insert = media(L"Insert A3", 841.89, 1190.55, 5),
                    cover = media(L"Cover Grüße", 1700.79, 1190.55, 0);
    struct Case {
        const char* name;
        std::vector<MediaSize> types;
        int32_t cover;
        std::vector<const MediaSize*> want; // first, second, third
    };
    const Case cases[] = {
        {"three with cover 3", {body, insert, cover}, 3, {&body, &insert, &cover}},
        {"three with cover 1", {cover, body, insert}, 1, {&cover, &body, &insert}},
        {"two", {body, insert}, 2, {&body, &insert, &body}},
        {"one", {insert}, 0, {&insert, &insert, &insert}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.types.size() == 3) {
            params.SetMediaData(c.types[0], c.types[1], c.types[2], c.cover);
            ASSERT_EQ(rec.theMConfigInfo.vMediaTypes.size(), 3u);
            for (const MediaTypeRec& t : rec.theMConfigInfo.vMediaTypes) {
                EXPECT_EQ(t.spareInt, -1);
                EXPECT_TRUE(t.Resource.identifier.empty() || t.Resource.identifier == L"-1");
            }
        } else {
            // Fewer media come only from a ticket.
            rec.theMConfigInfo.vMediaTypes.resize(c.types.size());
            for (size_t i = 0; i < c.types.size(); ++i) {
                MediaTypeRec& t = rec.theMConfigInfo.vMediaTypes[i];
                t.Resource.name = c.types[i].name;
                std::copy(c.types[i].dimension, c.types[i].dimension + 2, t.dimension);
                std::copy(c.types[i].printableArea, c.types[i].printableArea + 4, t.printableArea);
            }
            rec.theMAssign[3] = c.cover;
        }
        EXPECT_EQ(rec.theMAssign[3], c.cover);
        EXPECT_EQ(rec.numMediaTypes, count);
        MediaSize got[3];
        int32_t gotCover = -7;
        params.GetMediaData(got[0], got[1], got[2], gotCover);
        EXPECT_EQ(gotCover, c.cover);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectMedia(got[i], *c.want[i]);
        }
    }
    // Without media the outputs stay; the cover mode is still read.
    rec.theMConfigInfo.vMediaTypes.clear();
    rec.theMAssign[3] = 2;
    MediaSize kept[3] = {insert, insert, insert};
    int32_t keptCover = -7;
    params.GetMediaData(kept[0], kept[1], kept[2], keptCover);
    EXPECT_EQ(keptCover, 2);
    for (const MediaSize& m : kept)
        expectMedia(m, insert);
    // One medium for all: three equal ones, no cover.
    params.SetMedia(body);
    ASSERT_EQ(rec.theMConfigInfo.vMediaTypes.size(), 3u);
    EXPECT_EQ(rec.theMAssign[3], 0);
    MediaSize one[3];
    int32_t oneCover = -7;
    params.GetMediaData(one[0], one[1], one[2], oneCover);
    EXPECT_EQ(oneCover, 0);
    for (const MediaSize& m : one)
        expectMedia(m, body);
}

// The predominant trim size of the job's pages: the size most pages share (within 0.2 pt),
// the first of equal groups; with a bleed allowance, a page whose trim box is its bleed box
// counts its trim box shrunk by the allowance. The trim boxes are written by pikepdf and the
// expected sizes taken from what pdfinfo reads.
TEST_F(JobParameters, PredominantTrimSizeOfTheJobsPages) {
    struct Case {
        const char* name;
        // width, height and 1 when the bleed box is the trim box, per page
        std::vector<std::vector<double>> trims;
        double allowance;
        int predominant; // the page (0-based) whose trim size wins
        bool shrunk;     // that page's trim box shrunk by the allowance
    };
    const Case cases[] = {
        {"one size", {{500, 700, 0}, {500, 700, 0}, {500, 700, 0}}, 0, 0, false},
        {"most pages",
         {{400, 400, 0}, {500, 700, 0}, {500, 700, 0}, {400, 400, 0}, {500, 700, 0}},
         0,
         1,
         false},
        {"a tie takes the first",
         {{400, 400, 0}, {500, 700, 0}, {500, 700, 0}, {400, 400, 0}},
         0,
         0,
         false},
        {"within a fifth of a point",
         {{400, 400, 0}, {500, 700, 0}, {500.1, 700.15, 0}, {400, 400, 0}, {499.9, 700, 0}},
         0,
         1,
         false},
        {"beyond a fifth of a point",
         {{400, 400, 0}, {500, 700, 0}, {501, 700.5, 0}, {400, 400, 0}, {500.5, 699, 0}},
         0,
         0,
         false},
        {"no allowance",
         {{520, 720, 1}, {520, 720, 1}, {500, 700, 0}, {400, 400, 0}, {400, 400, 0}},
         0,
         0,
         false},
        {"an allowance shrinks trims that are the bleed",
         {{520, 720, 1}, {520, 720, 1}, {500, 700, 0}, {400, 400, 0}, {400, 400, 0}},
         10,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = dir_.path() / "trims.pdf";
        std::ostringstream sizes;
        for (const auto& t : c.trims)
            sizes << t[0] << "," << t[1] << "," << t[2] << ";";
        const std::string script = R"(
import sys, pikepdf
pdf = pikepdf.new()
for item in sys.argv[2].strip(";").split(";"):
    w, h, same = (float(v) for v in item.split(","))
    page = pdf.add_blank_page(page_size=(w + 40, h + 40))
    page.obj.TrimBox = pikepdf.Array([20, 20, 20 + w, 20 + h])
    b = 0 if same else 10
    page.obj.BleedBox = pikepdf.Array([20 - b, 20 - b, 20 + w + b, 20 + h + b])
pdf.save(sys.argv[1])
)";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string(), sizes.str()})
                      .exitCode,
                  0);
        // The trim boxes as pdfinfo reads them.
        std::vector<std::vector<double>> read;
        for (const fptest::ReaderPage& page : fptest::readerPages(pdf, 1, 99))
            if (const auto t = page.boxes.find("TrimBox"); t != page.boxes.end())
                read.push_back({t->second[2] - t->second[0], t->second[3] - t->second[1]});
        ASSERT_EQ(read.size(), c.trims.size());

        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        const std::unique_ptr<JobContent> content = impotest::openContent(job);
        ASSERT_EQ(job.pagesMetaData.vPages.size(), c.trims.size());
        ImpoParam params;
        params.Init(&job);
        double w = 0, h = 0;
        params.GetPredominantTrimSize(w, h, c.allowance);
        const double less = c.shrunk ? 2 * c.allowance : 0;
        EXPECT_NEAR(w, read[c.predominant][0] - less, 0.01);
        EXPECT_NEAR(h, read[c.predominant][1] - less, 0.01);
    }
    EXPECT_TRUE(alerts_.empty());
}

// The largest automatic step-and-repeat grid of the default sheet (50 by 35 cm) for signatures
// of two pages of each size side by side, with and without a gap between the copies: as many
// as fit whole, counted here from the sizes.
TEST_F(JobParameters, AutoRepeatGridOfTheSheet) {
    struct Case {
        const char* name;
        double pageW, pageH, gap;
    };
    const Case cases[] = {
        {"A4", 595.2756, 841.8898, 0},
        {"A5", 419.5276, 595.2756, 0},
        {"A6", 297.6378, 419.5276, 0},
        {"A7", 209.7638, 297.6378, 0},
        {"A7 with gap", 209.7638, 297.6378, 28.3465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
        ImpoLayoutParams& layout = job.impoData.PrintLayout;
        layout.vMasterPages[0].size[0] = c.pageW;
        layout.vMasterPages[0].size[1] = c.pageH;
        layout.stepDocsGutter[0] = layout.stepDocsGutter[1] = c.gap;
        // The spread area the imposition run leaves: the whole sheet.
        const double sheetW = 500 * 72 / 25.4, sheetH = 350 * 72 / 25.4;
        const double spread[4] = {0, 0, sheetW, sheetH};
        std::copy(spread, spread + 4, layout.spreadBox);
        ImpoParam params;
        params.Init(&job);
        int32_t columns = -1, rows = -1;
        params.CalculateAutoRepeatMaxGrid(columns, rows);
        const double sigW = 2 * c.pageW, sigH = c.pageH;
        EXPECT_EQ(columns, static_cast<int32_t>(std::floor((sheetW + c.gap) / (sigW + c.gap))));
        EXPECT_EQ(rows, static_cast<int32_t>(std::floor((sheetH + c.gap) / (sigH + c.gap))));
    }
}

// A standard ticket's referenced mark files are made absolute against the ticket's folder:
// a file URI of a place that is gone finds its file by the tail of its path under the folder
// (also by an escaped name), one of an existing file stays that file; each becomes its local
// path and the PDF marks naming the old text follow it. A file not found, a relative URI and
// marks of other files stay as they were.
TEST_F(JobParameters, MarkFilesAreMadeAbsoluteAgainstTheTicketsFolder) {
    const fs::path folder = dir_.path() / "tickets";
    const fs::path elsewhere = dir_.path() / "elsewhere" / "Pull Lay.pdf";
    fs::create_directories(folder / "marks");
    fs::create_directories(elsewhere.parent_path());
    for (const fs::path& f : {folder / "Cut.pdf", folder / "marks" / "Reg Marks.pdf", elsewhere})
        impotest::makeNumberedPdf(f, 1);
    struct Case {
        std::wstring uri;
        fs::path found; // empty: stays unresolved
    };
    // Where the ticket was written: its marks named there, now gone.
    const std::wstring old = L"file://" + (dir_.path() / "old" / "place").wstring();
    const std::vector<Case> cases = {
        {old + L"/Cut.pdf", folder / "Cut.pdf"},
        {old + L"/marks/Reg%20Marks.pdf", folder / "marks" / "Reg Marks.pdf"},
        {L"file://" + elsewhere.wstring(), elsewhere},
        {old + L"/Gone.pdf", {}},
        {L"Cut.pdf", {}}, // a relative URI is not searched
    };
    JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
    ImpoLayoutParams& layout = job.impoData.PrintLayout;
    for (const Case& c : cases) {
        ImpoFileRef ref;
        ref.Details.texts[0] = c.uri;
        layout.vReferencedFiles.push_back(ref);
        ImpoMarkRec mark;
        mark.file = c.uri;
        layout.Marks.vPDFMarks.push_back(mark);
    }
    ImpoMarkRec other;
    other.file = L"Other.pdf";
    layout.Marks.vPDFMarks.push_back(other);

    job.RelocateMarkFiles(folder.wstring());

    ASSERT_EQ(layout.vReferencedFiles.size(), cases.size());
    ASSERT_EQ(layout.Marks.vPDFMarks.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(DBG::toNarrow(cases[i].uri));
        const std::wstring want =
            cases[i].found.empty() ? cases[i].uri : fs::weakly_canonical(cases[i].found).wstring();
        const std::wstring got = layout.vReferencedFiles[i].Details.texts[0];
        if (cases[i].found.empty()) {
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(fs::weakly_canonical(fs::path(got)).wstring(), want) << DBG::toNarrow(got);
        }
        EXPECT_EQ(layout.Marks.vPDFMarks[i].file, got);
        if (!cases[i].found.empty())
            EXPECT_TRUE(fs::path(got).is_absolute());
    }
    EXPECT_EQ(layout.Marks.vPDFMarks.back().file, L"Other.pdf");
}

} // namespace
