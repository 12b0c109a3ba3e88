#include "graphics/report_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_log.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/fonts/pdf_font.h"
#include "raster_oracle.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The installed fonts that stand in for the report languages' system fonts.
struct LanguageFont {
    int language;
    int kind;          // code page kind of the system font
    const char* name;  // installed font
    const char* text;  // a message in the language's code page
    const char* codec; // Python's name of that code page
};
const LanguageFont kFonts[] = {
    {9, 8, "LiberationSans", "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0", "cp1251"},
    {10, 15, "Loma", "\xca\xc7\xd1\xca\xb4\xd5", "cp874"},
};

// Width of codes 128..255 in the font dictionary against FreeType's advance of the embedded
// program's glyph of the code: the glyph of its name in the Differences, else of its character
// in the language's code page through the program's Unicode map (codes without a glyph are
// left out): "checked maxdiff".
const char* const kWidthOracle = R"(
import sys, pikepdf, freetype, io
pdf = pikepdf.open(sys.argv[1])
codec = sys.argv[2]
for page in pdf.pages:
    for key, font in page.Resources.Font.items():
        if font.Subtype != '/TrueType':
            continue
        face = freetype.Face(io.BytesIO(font.FontDescriptor.FontFile2.read_bytes()))
        face.select_charmap(freetype.FT_ENCODING_UNICODE)
        names, code = {}, 0
        for item in font.Encoding.Differences:
            if isinstance(item, int):
                code = item
            else:
                names[code] = str(item)[1:]
                code += 1
        first = int(font.FirstChar)
        checked, worst = 0, 0
        for code in range(128, int(font.LastChar) + 1):
            index = face.get_name_index(names[code].encode()) if code in names else 0
            try:
                if index == 0:
                    index = face.get_char_index(ord(bytes([code]).decode(codec)))
            except UnicodeDecodeError:
                continue
            if index == 0:
                continue
            face.load_glyph(index, freetype.FT_LOAD_NO_SCALE)
            expected = face.glyph.advance.x * 1000.0 / face.units_per_EM
            worst = max(worst, abs(float(font.Widths[code - first]) - expected))
            checked += 1
        print(checked, round(worst, 3))
        sys.exit(0)
print(0, 0)
)";

std::time_t fixedClock() {
    return 1797325200; // 16 December 2026, 09:00 UTC
}

} // namespace

TEST(ReportFont, LanguageFontsOfALogTakeTheWidthsOfTheirGlyphs) {
    // A Russian and a Thai processing log written with the preparer registered: the widths of
    // the code page's letters are those of the embedded glyphs (FreeType), the text reads
    // back and the file passes qpdf.
    costest::bindHost();
    setenv("TZ", "UTC", 1);
    tzset();
    setReportClock(fixedClock);
    installReportFontPreparer();
    const fs::path fonts = fptest::binaryDir() / "resources/CJKFonts.pdf";
    for (const LanguageFont& f : kFonts) {
        SCOPED_TRACE(f.language);
        fptest::TempDir dir;
        fs::create_directories(dir / "logs");
        PDFLog log(FilePath(dir.path().c_str()), FilePath((dir / "logs").c_str()), "Color Tool",
                   "2.1", 30, true, f.language, nullptr, false, fonts.c_str());
        ASSERT_TRUE(log.isUsable());
        ASSERT_TRUE(log.writeStart(nullptr, "run"));
        ASSERT_TRUE(log.writeMessage(0, f.text, BatchLog::Unstarted::Skipped));
        ASSERT_TRUE(log.writeEnd(BatchLog::LogPage::Closed, nullptr));
        const std::string file = log.filePath();
        EXPECT_EQ(costest::qpdfCheck(file), "");
        EXPECT_NE(fptest::runProgram({"pdffonts", file}).out.find(f.name), std::string::npos);
        const auto widths = rasteroracle::runScript(dir, kWidthOracle, {file, f.codec});
        ASSERT_EQ(widths.exitCode, 0) << widths.out;
        int checked = 0;
        double worst = 1e9;
        ASSERT_EQ(std::sscanf(widths.out.c_str(), "%d %lf", &checked, &worst), 2) << widths.out;
        EXPECT_GE(checked, 40) << widths.out;
        EXPECT_LE(worst, 1.0) << widths.out;
    }
    setReportClock(nullptr);
    setReportFontPreparer(nullptr);
}

TEST(ReportFont, WidthsComeFromTheProgramAndABrokenProgramIsRefused) {
    costest::bindHost();
    for (const LanguageFont& f : kFonts) {
        SCOPED_TRACE(f.language);
        costest::TestDoc doc;
        PDFFont font(doc.cos(), f.name, f.kind, true);
        ASSERT_TRUE(font.valid);
        ASSERT_TRUE(font.embedded);
        double host[256];
        for (int c = 0; c < 256; ++c)
            host[c] = font.widths[c];
        // Widths lost: the preparer takes them again from the glyphs, codes 128..255 only.
        int16_t zero[256] = {};
        font.writeWidths(zero, 0, 255);
        ASSERT_TRUE(prepareReportFont(font));
        int differ = 0, set = 0;
        for (int c = 128; c < 256; ++c) {
            differ += std::abs(font.widths[c] - host[c]) > 1.0;
            set += font.widths[c] > 0;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GE(set, 60);
        EXPECT_EQ(font.widths[65], 0); // below 128 nothing is touched
        // A program that does not parse: the font is refused, so the writer falls back.
        CosObj descriptor = pdfDictGet(font.object(), "FontDescriptor");
        ASSERT_EQ(CosObjGetType(descriptor), CosDict);
        CosObj garbage =
            costest::stream(doc.cos(), std::string(4000, '\x5a'), costest::dict(doc.cos()));
        pdfDictPut(descriptor, "FontFile2", garbage);
        PDFFont broken(ASAtomNull, font.object());
        EXPECT_FALSE(prepareReportFont(broken));
    }
}
