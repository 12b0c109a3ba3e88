// The ink lists' process plates on a page of every colour family, as the tools' press prints
// them (makeListPress over the installed profiles, a new user's folder), against the plates
// Ghostscript's tiffsep inks printing to the same profiles (tests/support/colour_families.py).
#include "settings/list_press.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/press_cmyk.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// The process inks of the table, as "Cyan Magenta ..." in that order.
std::string processInks(const SColTable& inks) {
    std::string out;
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
        if (inks.contains(ink))
            out += (out.empty() ? "" : " ") + std::string(ink);
    return out;
}

} // namespace

// A grey of any kind goes onto the black plate, as Separate puts it: tiffsep converts a CalGray
// through its CIE colour into all four inks, the one family where the lists differ from it.
TEST(ListPress, ProcessPlatesOfEveryColourFamilyAreThoseTiffsepInks) {
    fptest::UserData user;
    fptest::OwnEnvironment installed((fptest::binaryDir() / "plug_ins").string());
    const std::string press = ToolEnvironment::Get()->PressCMYKProfile();
    const std::string rgb = ToolEnvironment::Get()->PressRGBProfile();
    ASSERT_EQ(fs::path(press).filename(), "FOGRA39_coated.icc");
    ASSERT_EQ(fs::path(rgb).filename(), "sRGB.icc");
    const fptest::ColourFamilyPages families;
    ASSERT_GT(families.pages().size(), 10u) << families.why();
    std::unique_ptr<PressCMYK> listPress = makeListPress(families.folder().path().c_str());
    for (const auto& page : families.pages()) {
        SCOPED_TRACE(page.name);
        doctest::ToolOnFile doc(page.file);
        doc.tool->setPressConversion(listPress.get());
        SColTable used(20);
        ASSERT_TRUE(doc.tool->getUsedColors(&used, 0, 0)) << doctest::messages(doc.info);
        EXPECT_EQ(processInks(used), page.plates);
        doc.tool->setPressConversion(nullptr);
    }
}
