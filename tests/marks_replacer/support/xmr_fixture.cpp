/*
 * Builds the inputs of the marks replacer tests and checks them as they are made. Tickets and PDF
 * pages come from one Python script, called with a "write" or "pages" command; xmllint or qpdf
 * then checks the file on each call, so a bad input fails where it is built and not later in the
 * code under test. loadJob chains writing, parsing and handing the root node to a replacer. The
 * barcode helpers work on a finished PDF: the generator's symbol page is turned into a form on
 * page 0 and then dropped.
 */
#include "marks_replacer/support/xmr_fixture.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/mark_color.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "support/test_support.h"

namespace xmrtest {

std::filesystem::path writeTicket(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& json) {
    const std::filesystem::path out = dir / name;
    // Cases that write the same ticket share lxml's run (a Python start costs more than a case).
    const fptest::RunResult r = fptest::runProgramOnce(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(), "write",
         out.string(), json},
        out);
    EXPECT_EQ(r.exitCode, 0) << r.out << json;
    const fptest::RunResult lint =
        fptest::runProgram({"xmllint", "--noout", "--nonet", out.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    return out;
}

JDF::JDFDoc parseTicket(const std::filesystem::path& file) {
    JDF::JDFDoc doc;
    EXPECT_TRUE(doc.Parse(JDF::WString(file.string()))) << file;
    return doc;
}

JDF::JDFDoc loadJob(const std::filesystem::path& dir, const std::string& json,
                    MarksReplacer& replacer) {
    // Counts over the whole test process, so successive loads get job1.jdf, job2.jdf and so on,
    // and two jobs in one folder never share a file.
    static int counter = 0;
    JDF::JDFDoc doc =
        parseTicket(writeTicket(dir, "job" + std::to_string(++counter) + ".jdf", json));
    replacer.m_node = doc.GetJDFRoot();
    replacer.resetParams();
    return doc;
}

std::filesystem::path writePages(const std::filesystem::path& file, int n) {
    const fptest::RunResult r = fptest::runProgramOnce(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_tickets.py").string(), "pages",
         file.string(), std::to_string(n)},
        file);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    return file;
}

bool fileUrlToPath(const JDF::WString& url, JDF::WString& path, void*) {
    if (!url.startsWith(u"file://"))
        return false;
    path = url.substr(7);
    return true;
}

void placeQrCode(const std::filesystem::path& from, const std::filesystem::path& to,
                 const char* content, double x, double y, const char* barInk) {
    placeBarcode(from, to, 32, content, x, y, 2.0, barInk);
}

void placeBarcode(const std::filesystem::path& from, const std::filesystem::path& to, int type,
                  const char* content, double x, double y, double module, const char* barInk) {
    AnyInfo info;
    PDFTool tool(FilePath(from.c_str()), &info);
    ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
    EXPECT_TRUE(qr->SetContent(content));
    qr->SetModuleWidth(module);
    // Without an ink name the barcode keeps its own bar colour.
    if (barInk) {
        const double all[4] = {1, 1, 1, 1};
        qr->SetBarColor(MarkColor(barInk, all, 1.0), BarcodeData::Overprint::Off);
    }
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(qr.get()));
    // A failed ASSERT returns from here, so no target file is written; it also requires the
    // function to return void.
    ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    // The symbol is taken from the last page: with a one-page source it is page index 1.
    const int32_t drawn = tool.numPages() - 1;
    {
        // The block ends the page holders and the form before the symbol page they were made from
        // is deleted.
        PageHolder symbol(tool.getPDDoc(), drawn);
        PageHolder page(tool.getPDDoc(), 0);
        PDFXObject form(tool.getCosDoc(), symbol.get(), to.parent_path().c_str(), nullptr);
        // Unit scale without rotation; x and y are the shift.
        const double at[6] = {1, 0, 0, 1, x, y};
        EXPECT_TRUE(PDFTool::placeXObject(
            tool.getCosDoc(), page.get(), PDPageGetCosResources(page.get()), form, nullptr, at,
            nullptr, nullptr, nullptr, nullptr, PDFTool::Stacking::OnTop));
    }
    tool.deletePages(drawn, drawn);
    tool.setTargetPath(FilePath(to.c_str()));
    EXPECT_TRUE(tool.save(PDFTool::Save::Full));
    EXPECT_FALSE(info.hasErrors());
}

} // namespace xmrtest
