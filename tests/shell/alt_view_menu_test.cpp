// The view switches from their host menu items and toolbar buttons on a ReportLab document of
// large images: alternate images made by the settings command, both views switched on and off
// with their marks and icons (icons only on hosts from 0xC0000), a save while a view is on
// writing the real images (pdfimages judges), tool changes, and the switches blocked while a
// tool model is bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/host.h"
#include "in_process_session.h"
#include "pdf/cos/cos_access.h"
#include "settings/alt_view_switch.h"
#include "shell/wrap_alternate.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// Two pages, each a 600 x 600 pixel image drawn 100 points wide (432 pixels per inch).
bool makeLargeImagePages(const fs::path& file) {
    const std::string script = R"(
import sys
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
c = canvas.Canvas(sys.argv[1], pagesize=(300, 300))
for colour in [(200, 30, 30), (30, 30, 200)]:
    img = Image.new('RGB', (600, 600), colour)
    for x in range(0, 600, 7):
        for y in range(0, 600, 5):
            img.putpixel((x, y), (x % 256, y % 256, 90))
    c.drawImage(ImageReader(img), 100, 100, 100, 100)
    c.drawString(20, 20, 'large image')
    c.showPage()
c.save()
)";
    auto r = fptest::runProgram({fptest::python3(), "-c", script, file.string()});
    return r.exitCode == 0 && fs::exists(file);
}

std::string imageList(const fs::path& file) {
    auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    std::istringstream lines(r.out);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        if (row < 2)
            continue;
        std::istringstream words(line);
        std::string page, num, type, width, height, colour, comp, bpc, enc;
        words >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;
        out += page + ":" + type + ":" + width + "x" + height + ":" + colour + "\n";
    }
    return out;
}

AVMenuItem hostItem(const char* name) {
    return fphost::Views::instance().findMenuItem(fphost::Host::instance().atomFromString(name));
}

void runHostItem(const char* name) {
    if (AVMenuItem item = hostItem(name))
        fphost::runExecute(item->execute);
}

bool itemMarked(const char* name) {
    AVMenuItem item = hostItem(name);
    return item && fphost::askMarked(item->marked);
}

AVToolButton hostButton(const char* name) {
    const ASAtom atom = fphost::Host::instance().atomFromString(name);
    for (AVToolBar bar : fphost::Views::instance().toolbars)
        for (AVToolButton b : bar->buttons)
            if (b->name == atom)
                return b;
    return nullptr;
}

ASAtom inkToolType(AVTool) {
    return ASAtomFromString("Ink");
}
void inkToolNothing(AVTool, ASBool) {}
_t_AVTool g_inkTool{sizeof(_t_AVTool), &inkToolNothing, nullptr, nullptr, nullptr, nullptr,
                    &inkToolType,      nullptr,         nullptr, nullptr};

} // namespace

TEST(AltViewMenu, ViewsSwitchFromItemsAndButtonsAndASaveWritesTheRealImages) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    const fs::path source = dir / "large.pdf";
    ASSERT_TRUE(makeLargeImagePages(source));
    const fs::path saved = dir / "saved.pdf";
    auto r = shelltest::runInProcessSession(user.path().string(), source.string(),
                                            [&](std::ostream& out, AVDoc doc) {
        out << "doc=" << (doc != nullptr) << "\n";
        if (!doc)
            return;
        PDDoc pd = AVDocGetPDDoc(doc);
        out << "wrap=" << (GetWrapAlternate() != nullptr) << "\n";
        auto state = [&](const char* key) {
            out << key << "=" << AltViewSwitch::hasLowResPages(pd) << AltViewSwitch::hasWireDoc(pd)
                << itemMarked("KRVS:ViewAccelaration21") << itemMarked("KRVS:Wireframe21")
                << "\n";
        };
        state("start");
        AVToolButton accel = hostButton("KRVS:ViewAccelaration21");
        AVToolButton wire = hostButton("KRVS:Wireframe21");
        AVIcon accelIcon = accel ? accel->icon : nullptr;
        AVIcon wireIcon = wire ? wire->icon : nullptr;
        // Shift and Ctrl: the settings run with the stored values, without the dialog.
        fphost::Views::instance().modifiers = AV_SHIFT | AV_CONTROL;
        runHostItem("KRVS:ViewAccMenu21");
        fphost::Views::instance().modifiers = 0;
        state("settings");
        out << "accelIcon=" << (accel && accel->icon != accelIcon) << "\n";
        // A save while the alternate view is on writes the document's own images.
        ASPathName path = pdfPathFromCString(ASGetDefaultFileSys(), saved.string().c_str());
        PDDocSave(pd, PDSaveFull | PDSaveCopy, path, ASGetDefaultFileSys(), nullptr, nullptr);
        ASFileSysReleasePath(ASGetDefaultFileSys(), path);
        state("saved");
        runHostItem("KRVS:ViewAccelaration21");
        state("toggled");
        // The hand tool keeps the view, an annotation tool takes it back.
        AVAppSetActiveTool(AVAppGetToolByName(ASAtomFromString("Hand")), true);
        state("hand");
        AVAppRegisterTool(&g_inkTool);
        AVAppSetActiveTool(&g_inkTool, true);
        state("ink");
        AVAppSetActiveTool(AVAppGetToolByName(ASAtomFromString("Hand")), true);
        // Blocked while a tool model is bound.
        AVAppSetNamedValue("KRVSDisableView", 3);
        runHostItem("KRVS:ViewAccelaration21");
        runHostItem("KRVS:Wireframe21");
        state("blocked");
        AVAppSetNamedValue("KRVSDisableView", 0);
        // The wire frame from its button, on and off again.
        if (wire)
            fphost::runExecute(wire->execute);
        state("wire");
        out << "wireIcon=" << (wire && wire->icon != wireIcon) << "\n";
        if (wire)
            fphost::runExecute(wire->execute);
        state("wireOff");
        // The acceleration's button without a modifier toggles it.
        if (accel)
            fphost::runExecute(accel->execute);
        state("button");
        if (accel)
            fphost::runExecute(accel->execute);
        state("buttonOff");
        // A host before 0xC0000 has no icons for the switched states: the marks follow the
        // switches, the buttons keep the icons they have.
        const ASVersion version = gAcroViewVersion;
        gAcroViewVersion = 0xB0000;
        AVIcon wireBefore = wire ? wire->icon : nullptr;
        AVIcon accelBefore = accel ? accel->icon : nullptr;
        if (wire)
            fphost::runExecute(wire->execute);
        state("oldWire");
        out << "oldWireIcon=" << (wire && wire->icon == wireBefore) << "\n";
        if (wire)
            fphost::runExecute(wire->execute);
        if (accel)
            fphost::runExecute(accel->execute);
        state("oldAccel");
        out << "oldAccelIcon=" << (accel && accel->icon == accelBefore) << "\n";
        if (accel)
            fphost::runExecute(accel->execute);
        state("oldOff");
        gAcroViewVersion = version;
    });
    ASSERT_EQ(r["doc"], "1");
    EXPECT_EQ(r["wrap"], "1");
    // Low-resolution images, wire frame, acceleration mark, wire-frame mark.
    EXPECT_EQ(r["start"], "0000");
    EXPECT_EQ(r["settings"], "1010");
    EXPECT_EQ(r["accelIcon"], "1");
    EXPECT_EQ(r["saved"], "0000");
    EXPECT_EQ(r["toggled"], "1010");
    EXPECT_EQ(r["hand"], "1010");
    EXPECT_EQ(r["ink"], "0000");
    EXPECT_EQ(r["blocked"], "0000");
    EXPECT_EQ(r["wire"], "0101");
    EXPECT_EQ(r["wireIcon"], "1");
    EXPECT_EQ(r["wireOff"], "0000");
    EXPECT_EQ(r["button"], "1010");
    EXPECT_EQ(r["buttonOff"], "0000");
    EXPECT_EQ(r["oldWire"], "0101");
    EXPECT_EQ(r["oldWireIcon"], "1");
    EXPECT_EQ(r["oldAccel"], "1010");
    EXPECT_EQ(r["oldAccelIcon"], "1");
    EXPECT_EQ(r["oldOff"], "0000");
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(imageList(saved), imageList(source));
    EXPECT_NE(imageList(source), "");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
}
