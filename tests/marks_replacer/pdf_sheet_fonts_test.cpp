// The fonts of mark texts on created sheets: a mark page made by ReportLab whose Japanese line
// and variable line are set in a composite font the page only names (HeiseiMin-W3 over
// UniJIS-UCS2-H), and a static line in an embedded DejaVu Sans. With the font provider the sheet's
// every font is embedded (pdffonts), the texts read as before with the value filled in (pdftotext),
// and Ghostscript inks the Japanese glyphs; without one the font stays named; a provider that fails
// gives warning 211 with the font's name and the sheet as the page named it. The folder the
// mark pages read CMaps from when a sheet names none is the installed "Normalizer".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "marks_replacer/pdf_sheet.h"
#include "marks_replacer/ps_to_pdf.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMedia[4] = {0, 0, 600, 400};

std::string text(const fs::path& pdf) {
    const fptest::RunResult r =
        fptest::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

bool failingProvider(const char*, const char*, void*) {
    return false;
}

class MarkFonts : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        marks_ = dir_ / "marks.pdf";
        const std::string script =
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "from reportlab.pdfbase import pdfmetrics\n"
            "from reportlab.pdfbase.cidfonts import UnicodeCIDFont\n"
            "from reportlab.pdfbase.ttfonts import TTFont\n"
            "pdfmetrics.registerFont(UnicodeCIDFont('HeiseiMin-W3'))\n"
            "pdfmetrics.registerFont(TTFont('DejaVu', "
            "'/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(600, 400), initialFontName='DejaVu')\n"
            "c.setFont('HeiseiMin-W3', 20)\n"
            "c.drawString(40, 300, '\\u65e5\\u672c\\u8a9e\\u306e\\u30de\\u30fc\\u30af')\n"
            "c.drawString(40, 200, 'Product $[ProductName]')\n"
            "c.setFont('DejaVu', 14)\n"
            "c.drawString(40, 100, 'Static line')\n"
            "c.showPage()\n"
            "c.save()\n";
        const fptest::RunResult made =
            fptest::runProgram({fptest::python3(), "-c", script, marks_.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }

    // One sheet of the mark page with the product's name; the sheet file.
    fs::path sheet(const std::string& name, PSToPDFConverter provider, AnyInfo& info) {
        const fs::path out = dir_ / (name + ".pdf");
        PDFSheet sheet(FilePath(), FilePath(out.c_str()), FilePath(dir_.path().c_str()), &info,
                       FilePath(), 0);
        EXPECT_NE(sheet.getPDDoc(), nullptr);
        sheet.setup(nullptr, kMedia, 2, nullptr);
        sheet.setCJKFontOptions(provider, nullptr);
        sheet.addDynamicMark(DynamicMark(L"$[ProductName]", 0, L"Folder A", 0));
        sheet.addPlacedObject(PlacedPDF(FilePath(marks_.c_str()), 0, PlacedPDF::Kind::Mark,
                                        SheetSide::Front, nullptr, kMedia, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, 1));
        EXPECT_TRUE(sheet.createSheet({.placeMarks = true}));
        EXPECT_TRUE(sheet.save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out), "");
        return out;
    }

    fptest::TempDir dir_;
    fs::path marks_;
};

} // namespace

TEST_F(MarkFonts, TheProviderEmbedsTheNamedCompositeFont) {
    const auto before = fptest::pdffontsEmbedded(marks_);
    ASSERT_EQ(before.size(), 2u);
    AnyInfo info;
    const fs::path out = sheet("embedded", convertCJKFontJob, info);
    EXPECT_FALSE(info.hasErrors());
    const auto rows = fptest::pdffontsEmbedded(out);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [font, emb] : rows)
        EXPECT_EQ(emb, "yes") << font;
    const std::string t = text(out);
    EXPECT_NE(t.find("\u65e5\u672c\u8a9e\u306e\u30de\u30fc\u30af"), std::string::npos) << t;
    EXPECT_NE(t.find("Product Folder A"), std::string::npos) << t;
    EXPECT_EQ(t.find("$["), std::string::npos) << t;
    // Ghostscript draws the Japanese line with the embedded glyphs: ink in its band.
    const fs::path png = dir_ / "band.pgm";
    const fptest::RunResult drawn =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pgmraw",
                            "-r72", "-o", png.string(), out.string()});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
    const fptest::RunResult dark =
        fptest::runProgram({fptest::python3(), "-c",
                            "import sys, numpy\n"
                            "from PIL import Image\n"
                            "a = numpy.asarray(Image.open(sys.argv[1]))\n"
                            "print(int((a[80:110, 40:200] < 128).sum()))\n",
                            png.string()});
    ASSERT_EQ(dark.exitCode, 0) << dark.out;
    EXPECT_GT(std::stoi(dark.out), 50) << dark.out;
}

TEST_F(MarkFonts, WithoutAProviderOrWhenItFailsTheFontStaysNamed) {
    {
        AnyInfo info;
        const fs::path out = sheet("named", nullptr, info);
        EXPECT_EQ(info.count(), 0);
        const auto rows = fptest::pdffontsEmbedded(out);
        ASSERT_EQ(rows.size(), 2u);
        int named = 0;
        for (const auto& [font, emb] : rows)
            named += emb == "no" && font.find("HeiseiMin-W3") != std::string::npos;
        EXPECT_EQ(named, 1);
        EXPECT_NE(text(out).find("Product Folder A"), std::string::npos);
    }
    {
        AnyInfo info;
        const fs::path out = sheet("failed", failingProvider, info);
        EXPECT_FALSE(info.hasErrors());
        bool warned = false;
        for (int i = 0; i < info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            const char* m = info.getMessage(i, &severity, &code);
            warned = warned || (code == 211 && severity == kInfoWarning && m &&
                                std::string(m).find("HeiseiMin-W3") != std::string::npos);
        }
        EXPECT_TRUE(warned);
        int named = 0;
        for (const auto& [font, emb] : fptest::pdffontsEmbedded(out))
            named += emb == "no";
        EXPECT_EQ(named, 1);
        EXPECT_NE(text(out).find("Product Folder A"), std::string::npos);
    }
}

// A sheet without a resource folder of its own reads the installed "Normalizer" folder beside
// the module; the installation carries the Unicode CMaps of Japanese texts there.
TEST_F(MarkFonts, TheNormalizerFolderIsInstalled) {
    const fs::path installed = fptest::binaryDir() / "plug_ins" / "Normalizer";
    for (const char* cmap : {"UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V", "UniJIS-UCS2-H"}) {
        const fs::path f = installed / "Resource/CMap/Adobe-Japan1" / cmap;
        ASSERT_TRUE(fs::is_regular_file(f)) << f;
        EXPECT_NE(fptest::readFile(f).find("/CMapName /" + std::string(cmap) + " def"),
                  std::string::npos);
    }
    EXPECT_EQ(fs::path(PDFSheet::defaultResourceFolder()).filename(), "Normalizer");
}
