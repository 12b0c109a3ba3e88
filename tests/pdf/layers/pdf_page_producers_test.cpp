// Round trips of files written by other producers: every page parsed and stored unchanged
// passes qpdf --check, renders within one level in mutool and Ghostscript's separations, and a
// second round writes the same content.
#include "pdf/layers/pdf_page.h"

#include <gtest/gtest.h>

#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

namespace {

std::filesystem::path fixture(const char* name) {
    return fptest::sourceDir() / "tests/pdf/layers/fixtures" / name;
}

} // namespace

TEST(PDFPageProducers, GhostscriptCairoAndReportLabFilesRoundTrip) {
    fptest::TempDir dir;
    const auto gs = dir / "gs.pdf";
    ASSERT_EQ(
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + gs.string(), fixture("gs_pages.ps").string()})
            .exitCode,
        0);
    const auto cairo = dir / "cairo.pdf";
    ASSERT_EQ(fptest::runProgram({"pdftocairo", "-pdf", gs.string(), cairo.string()}).exitCode, 0);
    const auto rl = dir / "reportlab.pdf";
    const auto r = fptest::runProgram(
        {fptest::python3(), fixture("reportlab_pages.py").string(), rl.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const auto& file : {gs, cairo, rl}) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<std::string> refused = layerstest::checkRoundTrip(file, dir, true);
        // Refusals are reported per producer with operator and reason.
        for (const std::string& text : refused)
            std::printf("refused %s %s\n", file.filename().c_str(), text.c_str());
        EXPECT_TRUE(refused.empty());
    }
}
