// The press's exposing window and the imaging area of the editor's starting imposition: one
// description, and the sheets written from it hold the medium where the window places it and
// every page number and mark text inside their MediaBox (pdftotext -bbox, pdfinfo -box).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/imposer.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"
#include "toolui/vnqr_doc.h"

namespace {

namespace fs = std::filesystem;

// Checks the geometry of a four-page leaflet's imposition, first in the calculated records and
// then in the written PDF. Both tests build a standard job from a numbered PDF, change its layout,
// call UpdateJT, open the content, convert its pages into the job and only then calculate; a
// layout change made after that would miss the result. The first test uses the output run and
// passes its result to the Imposer, while the second stays with the sheet view's records and looks
// at back surfaces.
class PressWindow : public impotest::EditorEnvironment {};

TEST_F(PressWindow, DefaultsAgreeAndTheirSheetsHoldTheirContent) {
    const fs::path pdf = dir_.path() / "Leaflet.pdf";
    impotest::makeNumberedPdf(pdf, 4);
    // The listed words are single words, because the text of a page is compared word by word: the
    // end of the information line is therefore split at its space.
    struct Case {
        const char* what;
        bool infoLine;
        std::vector<std::string> words; // besides the page numbers, on every page
    };
    const Case cases[] = {
        {"content only", false, {}},
        {"with the information line", true, {"Leaflet", "(F4-1", "2x1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        const ImpoLayoutParams& L = job.impoData.PrintLayout;
        // The imaging area is x, y, width, height, whereas the media boxes and object rectangles
        // below are left, bottom, right, top; the two forms must not be mixed.
        const double* area = L.Media.ImagingArea.rect;
        // Compared exactly, not within a tolerance, since both describe the same window.
        EXPECT_EQ(L.ExposingWindow.x, area[0]);
        EXPECT_EQ(L.ExposingWindow.y, area[1]);
        EXPECT_EQ(L.ExposingWindow.width, area[2]);
        EXPECT_EQ(L.ExposingWindow.height, area[3]);
        EXPECT_EQ(L.ExposingWindow.sizeName, L.Media.ImagingArea.secondName);
        if (c.infoLine) {
            // Written through the job because L is a const view of the same layout; L sees the
            // change as well.
            job.impoData.PrintLayout.Marks.InfoText.infoTextMethod = L"InfoLine";
            job.UpdateJT();
        }
        JobContent content;
        content.Init(&job);
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        ImpoCalc calc;
        calc.ConvertPagesMetaData(pages, job);
        calc.UpdateResultData(job, {}, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                              ImpoCalc::kBothSides);
        const ImpoOutputRec result = *calc.GetResultData();

        // The medium sits in the window at the imaging area's height, centred across it (the
        // media group asks for that), and so do its pages; the objects lie on the surface.
        const MediaTypeRec& medium = L.Media.theMConfigInfo.vMediaTypes.front();
        // Half of the space left over lies on each side: a window 1000 wide and a medium 420 wide
        // put the medium's left edge at 290 and its right edge at 710.
        const double mediumX = (area[2] - medium.dimension[0]) / 2;
        int surfaces = 0;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                    ++surfaces;
                    // The centred position computed above holds only for this flag value, so
                    // another value stops the test before the comparisons mislead.
                    ASSERT_EQ(L.Media.flag, 1);
                    EXPECT_NEAR(s->mediaBox[0], mediumX, 0.01);
                    EXPECT_NEAR(s->mediaBox[1], area[1], 0.01);
                    EXPECT_NEAR(s->mediaBox[2], mediumX + medium.dimension[0], 0.01);
                    EXPECT_LE(s->mediaBox[3], area[3] + 0.01);
                    // Starts inside out, so that the first page replaces all four edges. Marks are
                    // left out, as they may lie off centre. Pages from 300 to 700 on a medium from
                    // 290 to 710 leave 10 on both sides and pass.
                    double pages[4] = {1e9, 1e9, -1e9, -1e9};
                    for (const PlacedObjectRec& o : s->vPlacedObjects)
                        if (!o.markFlag) {
                            pages[0] = std::min(pages[0], o.rect[0]);
                            pages[1] = std::min(pages[1], o.rect[1]);
                            pages[2] = std::max(pages[2], o.rect[2]);
                            pages[3] = std::max(pages[3], o.rect[3]);
                        }
                    EXPECT_NEAR(pages[0] - s->mediaBox[0], s->mediaBox[2] - pages[2], 0.01)
                        << "the pages off the medium's middle";
                    // The information line at its position on the medium.
                    const double* at = L.Marks.InfoText.position;
                    // The position counts from the medium's corner, so that corner is subtracted
                    // first. The loop says nothing if the line is absent; the word check on the
                    // written pages catches that.
                    for (const PlacedObjectRec& o : s->vPlacedObjects)
                        if (s == &sheet.Front && o.markFlag && o.Details.markKind == 4) {
                            EXPECT_NEAR(o.rect[0] - s->mediaBox[0], at[0], 0.01);
                            EXPECT_NEAR(o.rect[1] - s->mediaBox[1], at[1], 0.01);
                        }
                    // Marks are included here: the clip of each placed object has to stay within
                    // the surface.
                    for (const PlacedObjectRec& o : s->vPlacedObjects) {
                        EXPECT_GE(o.clipRect[0], s->surfaceRect[0] - 0.01);
                        EXPECT_GE(o.clipRect[1], s->surfaceRect[1] - 0.01);
                        EXPECT_LE(o.clipRect[2], s->surfaceRect[2] + 0.01);
                        EXPECT_LE(o.clipRect[3], s->surfaceRect[3] + 0.01);
                    }
                }
        // One sheet with a front and a back. An empty result would pass the loops above unchecked
        // and fails here.
        EXPECT_EQ(surfaces, 2);

        // The Imposer gets plain pointers, so this vector has to keep the documents alive until
        // Create returns.
        std::vector<std::unique_ptr<VNQRDoc>> owned;
        std::vector<VNQRDoc*> sources;
        for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
            owned.push_back(std::make_unique<VNQRDoc>(content.GetDocument(i)->GetPDDoc()));
            sources.push_back(owned.back().get());
        }
        // Mark documents follow the content documents, and the count given to Create covers only
        // the latter; another order would make that count point at the wrong documents.
        for (PDDoc mark : job.markDocs) {
            owned.push_back(std::make_unique<VNQRDoc>(mark));
            sources.push_back(owned.back().get());
        }
        Imposer imposer;
        // Both cases write into the same folder, so each needs its own file name.
        imposer.baseName = c.infoLine ? L"Leaflet-info" : L"Leaflet";
        imposer.outputFolder = OSPath((dir_.path() / "out").wstring());
        fs::create_directories(dir_.path() / "out");
        ASSERT_TRUE(imposer.Create(sources, int32_t(content.GetNumDocuments()), result, 28000, {},
                                   Imposer::Output::Files, -1))
            << DBG::toNarrow(imposer.GetErrorText());
        const fs::path file = imposer.GetWrittenFile().getPath();
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        const auto boxes = impotest::mediaBoxes(file);
        const auto words = impotest::wordsPerPage(file);
        ASSERT_EQ(boxes.size(), 2u);
        ASSERT_EQ(words.size(), 2u);
        // Output pages in order, front then back. On a folded four-page sheet the neighbours add
        // up to 5: 4 beside 1 outside, 2 beside 3 inside.
        const char* numbers[2][2] = {{"P4", "P1"}, {"P2", "P3"}};
        for (size_t p = 0; p < boxes.size(); ++p) {
            SCOPED_TRACE(p);
            // The words are compared with the page's size and not with its box corners, so their
            // positions count from the page's own corner.
            const double w = boxes[p][2] - boxes[p][0], h = boxes[p][3] - boxes[p][1];
            std::vector<std::string> expected(std::begin(numbers[p]), std::end(numbers[p]));
            expected.insert(expected.end(), c.words.begin(), c.words.end());
            for (const std::string& want : expected) {
                // One occurrence within the page is enough; the same word may appear elsewhere
                // too.
                bool inside = false;
                for (const impotest::Word& word : words[p])
                    inside = inside || (word.text == want && word.x > 0 && word.x < w &&
                                        word.y > 0 && word.y < h);
                EXPECT_TRUE(inside) << want << " on a page of " << w << " x " << h;
            }
        }
    }
}

// The editor's two-sided view: each back surface's frame, medium and cut blocks lie where its
// own objects are (the view draws the medium and the blocks in that frame, and clips the
// information line to it), for a job with folding sheets on the press sheet and for one
// without.
TEST_F(PressWindow, TheTwoSidedViewKeepsEachBackWithItsObjects) {
    const fs::path pdf = dir_.path() / "Leaflet.pdf";
    impotest::makeNumberedPdf(pdf, 4);
    for (const bool pressSheet : {true, false}) {
        SCOPED_TRACE(pressSheet ? "folding sheets on the press sheet" : "one signature");
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        ImpoLayoutParams& L = job.impoData.PrintLayout;
        L.Marks.markMode = 1;
        L.Marks.InfoText.infoTextMethod = L"InfoLine";
        // With both step counts at zero the job has no folding sheets on a press sheet. L is not
        // const here, so this writes into the job itself.
        if (!pressSheet)
            L.stepDocsX = L.stepDocsY = 0;
        job.UpdateJT();
        JobContent content;
        content.Init(&job);
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        ImpoCalc calc;
        calc.ConvertPagesMetaData(pages, job);
        calc.UpdateResultData(job, {}, 0, ImpoCalc::kSheetViewRun, ImpoCalc::kOutputSheets,
                              ImpoCalc::kBothSides);
        // A reference into the calculator, which therefore has to live as long as the checks
        // below.
        const ImpoOutputRec& result = *calc.GetResultData();
        int backs = 0;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets) {
                const ImpoSurfaceRec& B = sheet.Back;
                ++backs;
                const double* frame = B.surfaceRect;
                const double* media = B.mediaBox;
                // Mirroring a back without swapping its edges would turn 0 to 1000 into 1000 to 0,
                // and a clip to such a frame would leave nothing visible.
                EXPECT_LT(frame[0], frame[2]) << "the back's frame turned inside out";
                int placed = 0, infoLines = 0;
                for (const PlacedObjectRec& o : B.vPlacedObjects) {
                    if (o.markFlag && o.Details.markKind == 4) {
                        ++infoLines;
                        EXPECT_LT(o.clipRect[0], o.clipRect[2])
                            << "the information line clipped away";
                    }
                    if (o.markFlag)
                        continue;
                    ++placed;
                    // Only the horizontal edges are compared, for the medium, the frame and the
                    // blocks alike.
                    EXPECT_TRUE(o.rect[0] >= media[0] - 0.01 && o.rect[2] <= media[2] + 0.01)
                        << "a back page at " << o.rect[0] << " off its medium " << media[0] << " "
                        << media[2];
                    EXPECT_TRUE(o.rect[0] >= frame[0] - 0.01 && o.rect[2] <= frame[2] + 0.01)
                        << "a back page at " << o.rect[0] << " off its frame " << frame[0] << " "
                        << frame[2];
                    // A single block has to hold both edges. With blocks 0 to 500 and 500 to 1000,
                    // a page from 10 to 490 passes and one from 400 to 600 fails, although the
                    // blocks together cover it. A back without blocks fails for every page.
                    bool inBlock = false;
                    for (const ImpoRect& b : B.vCutBlocks)
                        inBlock = inBlock || (o.rect[0] >= b[0] - 0.01 && o.rect[2] <= b[2] + 0.01);
                    EXPECT_TRUE(inBlock) << "a back page at " << o.rect[0] << " in no cut block";
                }
                // The back carries two of the four pages; without this count a back with no pages
                // would pass.
                EXPECT_EQ(placed, 2);
                if (pressSheet) // the line is a mark of the press sheet
                    EXPECT_EQ(infoLines, 1);
            }
        // Both variants give a single sheet, and this also proves that the loops ran.
        EXPECT_EQ(backs, 1);
    }
}

} // namespace
