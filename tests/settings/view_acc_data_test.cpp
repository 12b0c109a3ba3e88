// The view acceleration's model: its keys in the global settings, the unit switch, and runs on
// ReportLab documents in the host whose images pikepdf reads back (the view alternates, their
// resolution, the removal) and whose timing stamps pdftotext reads.
#include "settings/view_acc_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/config_file.h"
#include "base/foreign_locale.h"
#include "graphics/document_resampler.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

// Page 1: a 600 x 600 RGB image over 200 x 200 points (216 per inch) and a 40 x 40 grey image
// over 400 x 400 points (7.2 per inch). Page 2: the big image again, over 300 x 300 points
// (144 per inch).
const char* const kVaccImages = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
big = Image.new('RGB', (600, 600))
big.putdata([(x % 256, y % 256, (x + y) % 256) for y in range(600) for x in range(600)])
small = Image.new('L', (40, 40))
small.putdata([(x * 6) % 256 for y in range(40) for x in range(40)])
c.drawImage(ImageReader(big), 50, 500, 200, 200)
c.drawImage(ImageReader(small), 100, 50, 400, 400)
c.showPage()
c.drawImage(ImageReader(big), 100, 100, 300, 300)
)";

// One line per image XObject of the file, in page order: "<width>x<height> <bits of the
// data's digest> alt <width>x<height>" or "... none".
const char* const kVaccListImages = R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
seen = set()
for page in pdf.pages:
    for name, x in sorted(page.images.items()):
        if x.objgen in seen:
            continue
        seen.add(x.objgen)
        digest = hashlib.md5(x.read_raw_bytes()).hexdigest()[:8]
        alt = x.get('/KRVS_ViewAlternate')
        tail = 'none' if alt is None else 'alt %dx%d' % (alt.Width, alt.Height)
        print('%dx%d %s %s' % (x.Width, x.Height, digest, tail))
)";

std::string vaccImagesOf(const fs::path& file) {
    return settingstest::runPython(kVaccListImages, {file.string()});
}

// A model bound to a view of the ReportLab file.
struct VaccBound {
    VaccBound() {
        installDocumentResampler();
        EXPECT_TRUE(settingstest::runReportLab(kVaccImages, file));
        view = std::make_unique<HostView>(file);
    }
    ~VaccBound() { model.DetachDocument(); }
    bool attach() { return model.AttachDocument(&run, view->view()); }
    std::string imagesNow(const char* name) {
        const fs::path copy = dir.path() / name;
        view->saveCopy(copy);
        return vaccImagesOf(copy);
    }
    Settings settings{"JPEGQ=90\n"};
    fptest::TempDir dir;
    fs::path file = dir.path() / "images.pdf";
    std::unique_ptr<HostView> view;
    ToolRunContext run{GetStringTable()};
    ViewAccData model;
};

} // namespace

TEST(ViewAccData, KeysReadWrittenAndReadBackEqualAlsoUnderAGermanLocale) {
    struct Case {
        const char* text;
        bool remove, create;
        double resolution, threshold;
        int unit;
    } cases[] = {
        {"JPEGQ=90\n", false, true, 72.0, 108.0, 0},
        {"VACC_REM=1\nVACC_CRE=0\nVACC_RES=50.5\nVACC_THR=75.25\nVACC_RUnit=1\n", true, false, 50.5,
         75.25, 1},
        // Any value other than 0 is on; a key that does not read keeps the default.
        {"VACC_REM=7\nVACC_CRE=-1\nVACC_RES=abc\n", true, true, 72.0, 108.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string written;
        {
            Settings settings(c.text);
            {
                ViewAccData model;
                EXPECT_EQ(model.removeAlternates, c.remove);
                EXPECT_EQ(model.createAlternates, c.create);
                EXPECT_EQ(model.resolution, c.resolution);
                EXPECT_EQ(model.threshold, c.threshold);
                EXPECT_EQ(model.resolutionUnit(), c.unit);
            }
            EXPECT_EQ(Settings::value("VACC_REM"), c.remove ? "1" : "0");
            EXPECT_EQ(Settings::value("VACC_CRE"), c.create ? "1" : "0");
            WriteSettings();
            written = fptest::readFile(settings.config() / "Folioprep21.prefs");
            ReadSettings("Folioprep21.prefs");
        }
        // What was written reads back into an equal model, also with a decimal comma locale.
        {
            fptest::ForeignLocale german;
            EXPECT_TRUE(german.active());
            Settings again(written);
            ViewAccData a;
            ViewAccData b;
            EXPECT_TRUE(a.IsEqual(b));
            EXPECT_EQ(a.resolution, c.resolution);
            EXPECT_EQ(a.threshold, c.threshold);
            EXPECT_EQ(a.removeAlternates, c.remove);
            EXPECT_EQ(a.resolutionUnit(), c.unit);
        }
    }
}

TEST(ViewAccData, TheResolutionUnitSwitchConvertsBothValues) {
    Settings settings("JPEGQ=90\n");
    ViewAccData model;
    struct Step {
        int unit;
        double resolution, threshold;
    } steps[] = {
        {0, 72.0, 108.0},                            // the same unit changes nothing
        {1, 28.346456692913385, 42.519685039370081}, // per centimetre
        {1, 28.346456692913385, 42.519685039370081}, // again: no second division
        {0, 72.0, 108.0},                            // back
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.unit);
        model.SetResolutionUnit(s.unit);
        EXPECT_EQ(model.resolutionUnit(), s.unit);
        EXPECT_DOUBLE_EQ(model.resolution, s.resolution);
        EXPECT_DOUBLE_EQ(model.threshold, s.threshold);
        EXPECT_DOUBLE_EQ(model.resolutionPerInch(), 72.0);
        EXPECT_DOUBLE_EQ(model.thresholdPerInch(), 108.0);
    }
    // A clone keeps per centimetre and compares equal; any setting changed makes it differ.
    model.SetResolutionUnit(1);
    std::unique_ptr<DialogData> clone(model.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->resolutionUnit(), 1);
    EXPECT_TRUE(model.IsEqual(*clone));
    EXPECT_EQ(clone->GetPDFTool(), nullptr);
    auto* copy = static_cast<ViewAccData*>(clone.get());
    copy->threshold += 1e-12;
    EXPECT_FALSE(model.IsEqual(*copy));
    copy->threshold = model.threshold;
    copy->removeAlternates = true;
    EXPECT_FALSE(model.IsEqual(*copy));
}

TEST(ViewAccData, ARunGivesTheLargeImagesAlternatesAtTheResolutionAndRemovalRestoresThem) {
    WINDOWTEST_NEED_HOST();
    VaccBound m;
    const std::string before = m.imagesNow("before.pdf");
    ASSERT_NE(before, "");
    ASSERT_TRUE(m.attach());
    ASSERT_NE(m.model.GetPDFTool(), nullptr);
    // Counted per placement: the big image is shown on both pages.
    int images = -1, alternates = -1;
    ViewAccData::CountImages(images, alternates);
    EXPECT_EQ(images, 3);
    EXPECT_EQ(alternates, 0);

    // 72 per inch: the big image, shown over 200 and over 300 points, gets the 300 pixels its
    // larger placement needs; the small one (7.2 per inch, below the threshold) none.
    m.model.Run(0);
    const std::string made = m.imagesNow("made.pdf");
    const std::string bigLine = before.substr(before.find("600x600 "), 16);
    EXPECT_NE(made.find(bigLine + " alt 300x300"), std::string::npos) << made << before;
    EXPECT_NE(made.find("40x40 "), std::string::npos) << made;
    EXPECT_NE(made.find(" none"), std::string::npos) << made;
    ViewAccData::CountImages(images, alternates);
    EXPECT_EQ(images, 3);
    EXPECT_EQ(alternates, 2);

    // Removing without creating restores the images as they were.
    m.model.removeAlternates = true;
    m.model.createAlternates = false;
    m.model.Run(0);
    EXPECT_EQ(m.imagesNow("removed.pdf"), before);
    ViewAccData::CountImages(images, alternates);
    EXPECT_EQ(alternates, 0);

    // Per centimetre: 28.346... per cm is 72 per inch, with the threshold set to 20 per cm
    // (50.8 per inch) the small image still stays without.
    m.model.createAlternates = true;
    m.model.removeAlternates = false;
    m.model.SetResolutionUnit(1);
    m.model.threshold = 20.0;
    m.model.Run(0);
    const std::string perCm = m.imagesNow("percm.pdf");
    EXPECT_NE(perCm.find("alt 300x300"), std::string::npos) << perCm;
    EXPECT_NE(perCm.find(" none"), std::string::npos) << perCm;
}

TEST(ViewAccData, EqualResolutionAndThresholdRunTheTimingModeOnlyWithModifierFlagOne) {
    WINDOWTEST_NEED_HOST();
    VaccBound m;
    ASSERT_TRUE(m.attach());
    m.model.resolution = 36.0;
    m.model.threshold = 36.0;
    // Without the flag: an ordinary proxy run, the contents stay.
    m.model.Run(4);
    const fs::path plain = m.dir.path() / "plain.pdf";
    m.view->saveCopy(plain);
    EXPECT_EQ(fptest::runProgram({"pdftotext", plain.string(), "-"}).out.find("seconds RGB"),
              std::string::npos);
    EXPECT_NE(vaccImagesOf(plain).find("alt 150x150"), std::string::npos);

    m.model.Run(1);
    const fs::path timed = m.dir.path() / "timed.pdf";
    m.view->saveCopy(timed);
    const std::string text = fptest::runProgram({"pdftotext", timed.string(), "-"}).out;
    size_t stamps = 0;
    for (size_t at = text.find(" seconds RGB (36.0 dpi) 215.9 x 279.4 mm"); at != std::string::npos;
         at = text.find(" seconds RGB (36.0 dpi)", at + 1))
        ++stamps;
    EXPECT_EQ(stamps, 2u) << text;
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", timed.string()}).exitCode, 0);
}

TEST(ViewAccData, WithoutADocumentNothingRunsAndNothingIsCounted) {
    WINDOWTEST_NEED_HOST();
    Settings settings("JPEGQ=90\n");
    ToolRunContext run(GetStringTable());
    ViewAccData model;
    EXPECT_FALSE(model.AttachDocument(&run, nullptr));
    EXPECT_EQ(model.GetPDFTool(), nullptr);
    model.Run(1); // no document object: nothing happens
    model.DetachDocument();
}

TEST(ViewAccData, WithNeitherRemoveNorCreateARunOnlyEndsTheLowResolutionView) {
    WINDOWTEST_NEED_HOST();
    VaccBound m;
    ASSERT_TRUE(m.attach());
    m.model.Run(0);
    PDFTool* tool = m.model.GetPDFTool();
    int32_t count = 0;
    ASSERT_TRUE(tool->setLowResView(0, tool->numPages() - 1, &count,
                                    PDFTool::AlternateUse::LowResView, PageViews::Kept));
    ASSERT_TRUE(tool->hasLowResView());
    m.model.removeAlternates = false;
    m.model.createAlternates = false;
    m.model.Run(0);
    EXPECT_FALSE(tool->hasLowResView());
    // The full images are back and keep their alternates.
    const std::string shown = m.imagesNow("shown.pdf");
    EXPECT_NE(shown.find("600x600 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("alt 300x300"), std::string::npos) << shown;
}
