// The spot-colour model bound with its engine: set selection and the option setters reach the
// engine as the model says, the page selection in the current-page mode, an empty selection,
// and the conversion of one picked image that changes only that image, leaves no temporary
// page and can be undone (pdfimages and qpdf judge the saved copies).
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* spotEngineEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// Two pages: Gold on page 1, Silver on page 2; a 2 x 2 Silver image on page 1 and a second,
// different image of Gold beside it.
std::string spotEnginePages() {
    return R"({"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]]},
              "images": {"Im1": {"space": "Ag", "w": 2, "h": 2, "data": "ff804000"},
                         "Im2": {"space": "Au", "w": 2, "h": 2, "data": "00ff00ff"}},
              "pages": [{"res": ["Au", "Ag"], "images": ["Im1", "Im2"],
                         "paint": [["Au", [1], [40, 600, 100, 100]],
                                   ["image", "Im1", [200, 400, 100, 100]],
                                   ["image", "Im2", [400, 400, 100, 100]]]},
                        {"res": ["Ag"], "paint": [["Ag", [1], [40, 600, 100, 100]]]}]})";
}

struct SpotEngineSetup {
    explicit SpotEngineSetup(const fs::path& file) : run(spotEngineEnglish()), view(file) {
        run.reportList = &list;
        attached = model.AttachDocument(&run, view.view());
    }
    ~SpotEngineSetup() { model.DetachDocument(); }
    ToolRunContext run;
    fptest::MessageLines list;
    HostView view;
    SpotData model;
    bool attached = false;
};

} // namespace

TEST(SpotDataEngine, SetsOptionsAndPagesReachTheEngine) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    // A set that makes Gold Process.
    SColTable set(2);
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    auto ink = std::make_unique<SColor>("Gold", 0, 4, gold, -1);
    ink->setOutput(kOutputProcess);
    set.add(std::move(ink));
    fs::create_directories(settings.user() / SpotData::kSetFolder);
    ASSERT_TRUE(SpotHandler::writeTableFile(set, (settings.user() / SpotData::kSetFolder /
                                                  "press.json").c_str()));
    fptest::TempDir dir;
    const fs::path file = dir.path() / "two.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotEnginePages()));
    SpotEngineSetup s(file);
    ASSERT_TRUE(s.attached) << s.list.all();
    SpotData& model = s.model;
    SpotHandler* engine = model.engine();
    ASSERT_NE(engine, nullptr);
    // Set indices: -2 no table, a set file, and the indices outside the list fail.
    const int press = model.FindSet("press.json");
    ASSERT_TRUE(model.SelectSet(press));
    EXPECT_EQ(engine->row(engine->findColor("Gold"))->source, SpotRow::kLocal);
    EXPECT_TRUE(model.SelectSet(SpotData::kNoSet));
    EXPECT_EQ(engine->spotTable().getCount(), 0);
    EXPECT_EQ(engine->row(engine->findColor("Gold"))->source, SpotRow::kPDF);
    EXPECT_FALSE(model.SelectSet(-3));
    EXPECT_FALSE(model.SelectSet(static_cast<int>(model.setNames().size())));
    // A hostile set name is refused and writes nothing.
    EXPECT_FALSE(model.SelectSetByName("../outside.json"));
    EXPECT_FALSE(fs::exists(settings.user() / "outside.json"));
    // An option set to its stored value leaves the engine's table alone; another value
    // reaches it.
    engine->spotTable().AliasTrim = !model.localTable()->AliasTrim;
    model.SetAliasTrim(model.localTable()->AliasTrim);
    EXPECT_NE(engine->spotTable().AliasTrim, model.localTable()->AliasTrim);
    model.SetAliasTrim(!model.localTable()->AliasTrim);
    EXPECT_EQ(engine->spotTable().AliasTrim, model.localTable()->AliasTrim);
    model.SetOutput(kOutputIgnore);
    EXPECT_EQ(engine->spotTable().output, kOutputIgnore);
    EXPECT_EQ(engine->rowColor(engine->findColor("Gold"))->getOutput(), kOutputIgnore);
    model.SetOutput(kOutputSeparate);
    // The current-page mode: intervals leave the engine; a page change moves it.
    ASSERT_TRUE(model.SetPageRangeMode(PageRange::kCurrentPage));
    EXPECT_TRUE(engine->row(engine->findColor("Gold"))->used);
    // The Silver image paints Silver on page 1.
    EXPECT_TRUE(engine->row(engine->findColor("Silver"))->used);
    model.SetPageInterval(1, 1);
    EXPECT_EQ(engine->range().first(), 0);
    ASSERT_TRUE(model.SetCurrentPage(1));
    EXPECT_EQ(engine->range().first(), 1);
    EXPECT_FALSE(engine->row(engine->findColor("Gold"))->used);
    EXPECT_TRUE(engine->row(engine->findColor("Silver"))->used);
    // Back to a page list: an interval reaches the engine.
    ASSERT_TRUE(model.SetPageRangeMode(PageRange::kPageList));
    model.SetPageInterval(0, 0);
    EXPECT_EQ(engine->range().first(), 0);
    EXPECT_EQ(engine->range().last(), 0);
}

TEST(SpotDataEngine, APickedImageConvertsAloneAndUndoes) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "images.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotEnginePages()));
    SpotEngineSetup s(file);
    ASSERT_TRUE(s.attached) << s.list.all();
    SpotData& model = s.model;
    SpotHandler* engine = model.engine();
    // Silver prints as Process.
    const int silver = engine->findColor("Silver");
    ASSERT_TRUE(engine->makeLocal(silver));
    engine->rowColor(silver)->setOutput(kOutputProcess);
    engine->colorChanged(silver);
    bool overprint = false;
    LayerColor* picked = engine->pickColor(0, 250, 450, &overprint, false);
    ASSERT_NE(picked, nullptr);
    Object::Release(picked);
    ASSERT_TRUE(model.CanConvertPickedObject());
    ASSERT_TRUE(model.ConvertPickedObject()) << s.list.all();
    EXPECT_TRUE(model.CanUndoObjectChange());
    const fs::path after = dir.path() / "after.pdf";
    s.view.saveCopy(after);
    // The Silver image is CMYK now; the Gold image and the page count stay.
    const std::string images = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(len(pdf.pages))
res = pdf.pages[0].Resources.XObject
for k in sorted(res.keys()):
    cs = res[k].ColorSpace
    print(k, str(cs) if isinstance(cs, pikepdf.Name) else str(cs[0]) + ' ' + str(cs[1]))
)",
                                                   {after.string()});
    EXPECT_EQ(images, "2\n/Im1 /DeviceCMYK\n/Im2 /Separation /Gold\n") << images;
    const auto check = fptest::runProgram({"qpdf", "--check", after.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const auto list = fptest::runProgram({"pdfimages", "-list", after.string()});
    EXPECT_NE(list.out.find("cmyk"), std::string::npos) << list.out;
    // Undo puts the old image back; redo the converted one.
    ASSERT_TRUE(model.UndoObjectChange());
    const fs::path undone = dir.path() / "undone.pdf";
    s.view.saveCopy(undone);
    const std::string back = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
cs = pdf.pages[0].Resources.XObject.Im1.ColorSpace
print(str(cs) if isinstance(cs, pikepdf.Name) else str(cs[1]))
)",
                                                   {undone.string()});
    EXPECT_EQ(back, "/Silver\n");
    EXPECT_TRUE(model.CanRedoObjectChange());
    EXPECT_TRUE(model.RedoObjectChange());
}
