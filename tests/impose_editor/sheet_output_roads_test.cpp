// Output roads of the submit over PDFs made here: proof-colour outlines on the sheets (read by
// mutool trace), and a document the user may not change imposed turned as its pages ask (the
// word boxes pdftotext -bbox reads on the sheets).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/job_document.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

class SheetOutputRoads : public EditorEnvironment {
protected:
    std::string run(const std::vector<std::string>& args) {
        const fptest::RunResult r = fptest::runProgram(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }
};

// Every cut block of a surface gets a proof-colour outline, and every placed page another
// around its clip: on each sheet page the strokes in the proof ink are as many as the surface's
// cut blocks and content placements together. Without the option there are none.
TEST_F(SheetOutputRoads, ProofColourOutlinesCutBlocksAndPlacedPages) {
    const fs::path pdf = dir_.path() / "Proof.pdf";
    impotest::makeNumberedPdf(pdf, 8);
    const std::string paths =
        (fptest::sourceDir() / "tests/impose_editor/support/trace_paths.py").string();
    for (const bool proof : {true, false}) {
        SCOPED_TRACE(proof ? "proof colour" : "none");
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        auto content = impotest::openContent(job);
        SubmitChoices choices;
        choices.addProofColor = proof;
        const impotest::Submitted s = impotest::submitJob(
            job, *content, dir_.path() / (proof ? "proof" : "plain"), SubmitSettings{}, choices);
        ASSERT_TRUE(s.ok) << DBG::toNarrow(s.error);
        ASSERT_EQ(s.files.size(), 1u);
        std::map<int, int> inked;
        std::istringstream lines(run({fptest::python3(), paths, s.files[0].string()}));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            int page = 0;
            std::string space;
            in >> page >> space;
            if (space.find("ProofColor") != std::string::npos)
                ++inked[page];
        }
        std::map<int, int> expected;
        int page = 1;
        for (const ImpoSignatureRec& sig : s.result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back}) {
                    int n = static_cast<int>(surface->vCutBlocks.size());
                    for (const PlacedObjectRec& o : surface->vPlacedObjects)
                        if (!o.markFlag)
                            ++n;
                    if (proof && n > 0)
                        expected[page] = n;
                    ++page;
                }
        EXPECT_GT(page, 1);
        EXPECT_EQ(inked, expected);
    }
}

// A turned page of a document that may not be changed is not turned upright in the file; its
// turn goes to the engine, which places the page turned: on the sheet its line of text runs
// down the page, as it does for the same document the editor may change, and unlike the same
// page without the turn.
TEST_F(SheetOutputRoads, AProtectedDocumentIsImposedTurned) {
    const fs::path upright = dir_.path() / "upright.pdf", turned = dir_.path() / "turned.pdf",
                   locked = dir_.path() / "locked.pdf";
    const std::string make = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 30)
    c.drawCentredString(297, 420, "TURNEDLINE%d" % i)
    c.showPage()
c.save()
)";
    run({fptest::python3(), "-c", make, upright.string()});
    const std::string turn = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    p.Rotate = 90
pdf.save(sys.argv[2])
)";
    run({fptest::python3(), "-c", turn, upright.string(), turned.string()});
    run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", turned.string(),
         locked.string()});
    // pdftotext -bbox: each word's box, width and height.
    const std::string boxes = R"(
import subprocess, sys
from lxml import etree
out = subprocess.run(["pdftotext", "-bbox", sys.argv[1], "-"], check=True,
                     capture_output=True).stdout
for w in etree.fromstring(out, etree.XMLParser(recover=True)).iter("{*}word"):
    if w.text and w.text.startswith("TURNEDLINE"):
        print(w.text, float(w.get("xMax")) - float(w.get("xMin")),
              float(w.get("yMax")) - float(w.get("yMin")))
)";
    struct Case {
        const char* what;
        fs::path file;
        bool protectedDoc, runsDown;
    } cases[] = {
        {"upright", upright, false, false},
        {"turned, changeable", turned, false, true},
        {"turned, protected", locked, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        JobResStd job({OSPath(c.file.wstring()), 1, JobResStd::kHostDocument});
        auto content = impotest::openContent(job);
        ASSERT_EQ(content->GetNumDocuments(), 1u);
        EXPECT_EQ(content->GetDocument(0)->IsChangeable(), !c.protectedDoc);
        // The protected one is named once, the others not at all.
        EXPECT_EQ(alerts_.size(), c.protectedDoc ? 1u : 0u);
        const impotest::Submitted s =
            impotest::submitJob(job, *content, dir_.path() / (std::string("out-") + c.what));
        ASSERT_TRUE(s.ok) << DBG::toNarrow(s.error);
        ASSERT_EQ(s.files.size(), 1u);
        std::istringstream lines(run({fptest::python3(), "-c", boxes, s.files[0].string()}));
        int words = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string word;
            double width = 0, height = 0;
            in >> word >> width >> height;
            ++words;
            if (c.runsDown)
                EXPECT_GT(height, 3 * width) << word;
            else
                EXPECT_GT(width, 3 * height) << word;
        }
        EXPECT_EQ(words, 4);
        // The protected file itself is left as it was: its pages still carry the turn.
        if (c.protectedDoc) {
            const std::string rotations = run(
                {fptest::python3(), "-c",
                 "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
                 "print(*[int(p.Rotate) for p in pdf.pages])",
                 c.file.string()});
            EXPECT_EQ(rotations, "90 90 90 90\n");
        }
    }
}

} // namespace
