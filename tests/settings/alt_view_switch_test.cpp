// The alternate and wire-frame view switch on a ReportLab document whose images carry view
// alternates (added with pikepdf): pdfimages and qpdf --json judge the saved copies, and the
// modified flag stays as it was.
#include "settings/alt_view_switch.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;
using settingstest::HostView;

namespace {

// Three pages with a 64 x 64 image each (and a line of text); every image gets a 4 x 4 view
// alternate.
bool makeAlternatePages(const fs::path& file) {
    const fs::path plain = file.parent_path() / "plain.pdf";
    if (!settingstest::runReportLab(R"(
from PIL import Image
from reportlab.lib.utils import ImageReader
for i, colour in enumerate([(255, 0, 0), (0, 160, 0), (0, 0, 255)]):
    c.drawImage(ImageReader(Image.new('RGB', (64, 64), colour)), 100, 300, 300, 300)
    c.drawString(100, 200, 'Page %d' % (i + 1))
    c.showPage()
)",
                                    plain))
        return false;
    return !settingstest::runPython(R"(
import sys, zlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    for name, image in page.images.items():
        small = pikepdf.Stream(pdf, zlib.compress(bytes([128]) * 48))
        small.Type = pikepdf.Name.XObject
        small.Subtype = pikepdf.Name.Image
        small.Width = 4
        small.Height = 4
        small.ColorSpace = pikepdf.Name.DeviceRGB
        small.BitsPerComponent = 8
        small.Filter = pikepdf.Name.FlateDecode
        image.KRVS_ViewAlternate = pdf.make_indirect(small)
pdf.save(sys.argv[2])
print('ok')
)",
                                    {plain.string(), file.string()})
                .empty();
}

// pdfimages -list rows without their object numbers: page, size and kind of every image drawn.
std::string imagesOf(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    std::istringstream lines(r.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2)
            continue; // the heading
        std::istringstream words(line);
        std::string page, num, type, width, height;
        words >> page >> num >> type >> width >> height;
        out += page + ":" + type + ":" + width + "x" + height + "\n";
    }
    return out;
}

// qpdf --json of the file with object numbers, the file identifier (new at every save) and the
// cross-reference size (free entries the save keeps) masked.
std::string jsonOf(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"qpdf", "--json", file.string()});
    const std::string numbers =
        std::regex_replace(r.out, std::regex("[0-9]+ 0 R"), "N 0 R");
    const std::string ids = std::regex_replace(numbers, std::regex("\"b:[0-9a-f]+\""), "\"ID\"");
    return std::regex_replace(ids, std::regex("\"/Size\": [0-9]+"), "\"/Size\": N");
}

// Equal texts; else the lines that differ, in diff's form.
std::string differences(const std::string& a, const std::string& b) {
    if (a == b)
        return "";
    fptest::TempDir dir;
    fptest::writeFile(dir / "a", a);
    fptest::writeFile(dir / "b", b);
    const fptest::RunResult r =
        fptest::runProgram({"diff", (dir / "a").string(), (dir / "b").string()});
    return r.out.empty() ? "differ" : r.out;
}

bool needsSave(PDDoc doc) {
    return (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
}

bool isWirePage(PDDoc doc, int n) {
    AnyInfo info;
    PDFTool tool(doc, FilePath(), &info, nullptr, nullptr, FilePath());
    return tool.isWireFramePage(n);
}

} // namespace

TEST(AltViewSwitch, SwitchesAreOffAtStartAndOnlyADocumentInThatStateIsActive) {
    WINDOWTEST_NEED_HOST();
    AltViewSwitch::setViewAlternateMarked(false);
    AltViewSwitch views;
    EXPECT_FALSE(AltViewSwitch::isViewWireframeMarked());
    EXPECT_FALSE(AltViewSwitch::isViewAlternateMarked());
    EXPECT_FALSE(AltViewSwitch::isAnyActive(nullptr));
    AltViewSwitch::setViewAlternateMarked(true);
    EXPECT_TRUE(AltViewSwitch::isViewAlternateMarked());
    // Without a view the switch alone decides.
    EXPECT_TRUE(AltViewSwitch::isAlternateActive(nullptr));
    EXPECT_FALSE(AltViewSwitch::isWireframeActive(nullptr));
    fptest::TempDir dir;
    const fs::path file = dir.path() / "alternates.pdf";
    ASSERT_TRUE(makeAlternatePages(file));
    HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    // A document not yet switched is not active, whatever the switch says.
    EXPECT_FALSE(AltViewSwitch::isAlternateActive(view.view()));
    ASSERT_TRUE(views.apply(view.pd(), 0, PageViews::Kept));
    EXPECT_TRUE(AltViewSwitch::isAlternateActive(view.view()));
    EXPECT_TRUE(AltViewSwitch::isAnyActive(view.view()));
    ASSERT_TRUE(views.restoreNormal(view.pd(), PageViews::Kept));
    EXPECT_FALSE(AltViewSwitch::isAlternateActive(view.view()));
    AltViewSwitch::setViewAlternateMarked(false);
    EXPECT_FALSE(AltViewSwitch::isAlternateActive(nullptr));
}

TEST(AltViewSwitch, AlternateThenWireFrameThenNormalLeavesTheDocumentAsItWas) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "alternates.pdf";
    ASSERT_TRUE(makeAlternatePages(file));
    HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    PDDoc doc = view.pd();
    const fs::path original = dir.path() / "original.pdf";
    view.saveCopy(original);
    const std::string images = imagesOf(original);
    EXPECT_EQ(images, "1:image:64x64\n2:image:64x64\n3:image:64x64\n");
    ASSERT_FALSE(needsSave(doc));

    AltViewSwitch views;
    AltViewSwitch::setViewAlternateMarked(true);
    ASSERT_TRUE(views.apply(doc, 0, PageViews::Redrawn));
    EXPECT_TRUE(AltViewSwitch::hasLowResPages(doc));
    EXPECT_FALSE(needsSave(doc));
    const fs::path low = dir.path() / "low.pdf";
    view.saveCopy(low);
    EXPECT_EQ(imagesOf(low), "1:image:4x4\n2:image:4x4\n3:image:4x4\n");
    // Switched on again: the low-resolution pages are not built anew.
    ASSERT_TRUE(views.apply(doc, 0, PageViews::Redrawn));
    const fs::path again = dir.path() / "again.pdf";
    view.saveCopy(again);
    EXPECT_EQ(differences(jsonOf(again), jsonOf(low)), "");

    // The wire frame: the full images come back and only the shown page becomes a wire frame;
    // the next page shown becomes one as well.
    AltViewSwitch::setViewWireframeMarked(true);
    ASSERT_TRUE(views.apply(doc, 1, PageViews::Redrawn));
    EXPECT_FALSE(AltViewSwitch::hasLowResPages(doc));
    EXPECT_TRUE(AltViewSwitch::hasWireDoc(doc));
    EXPECT_TRUE(AltViewSwitch::isWireframeActive(view.view()));
    EXPECT_FALSE(isWirePage(doc, 0));
    EXPECT_TRUE(isWirePage(doc, 1));
    ASSERT_TRUE(views.apply(doc, 2, PageViews::Redrawn));
    EXPECT_TRUE(isWirePage(doc, 2));
    EXPECT_FALSE(needsSave(doc));
    const fs::path wire = dir.path() / "wire.pdf";
    view.saveCopy(wire);
    EXPECT_EQ(imagesOf(wire), "1:image:64x64\n");

    // Back to normal: the document is what it was, and still has no unsaved changes.
    ASSERT_TRUE(views.restoreNormal(doc, PageViews::Redrawn));
    EXPECT_FALSE(AltViewSwitch::hasWireDoc(doc));
    EXPECT_FALSE(needsSave(doc));
    const fs::path normal = dir.path() / "normal.pdf";
    view.saveCopy(normal);
    EXPECT_EQ(imagesOf(normal), images);
    EXPECT_EQ(differences(jsonOf(normal), jsonOf(original)), "");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", normal.string()}).exitCode, 0);
    AltViewSwitch::setViewWireframeMarked(false);
    AltViewSwitch::setViewAlternateMarked(false);
}

TEST(AltViewSwitch, BothSwitchesOffUndoTheViewAndUnsavedChangesStayUnsaved) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "alternates.pdf";
    ASSERT_TRUE(makeAlternatePages(file));
    HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    PDDoc doc = view.pd();
    PDDocSetFlags(doc, PDDocNeedsSave);
    AltViewSwitch views;
    AltViewSwitch::setViewAlternateMarked(true);
    ASSERT_TRUE(views.apply(doc, 0, PageViews::Kept));
    EXPECT_TRUE(needsSave(doc));
    AltViewSwitch::setViewAlternateMarked(false);
    ASSERT_TRUE(views.apply(doc, 0, PageViews::Kept));
    EXPECT_FALSE(AltViewSwitch::hasLowResPages(doc));
    EXPECT_TRUE(needsSave(doc));
    // Nothing to undo: still true.
    EXPECT_TRUE(views.apply(doc, 0, PageViews::Kept));
    EXPECT_FALSE(views.apply(nullptr, 0, PageViews::Kept));
}
