// The spot-colour model bound with its engine: set selection and the option setters reach the
// engine as the model says, the page selection in the current-page mode, an empty selection,
// the conversion of one picked image or shading that changes only that object, leaves no
// temporary page and can be undone (pdfimages and qpdf judge the saved copies), and the
// table's conversion to an output profile against Little CMS's transicc.
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/ink_set_names.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer_color.h"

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
    LayerColor* picked = engine->pickColor(0, 250, 450, &overprint, SpotHandler::PickFrom::Top);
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

namespace {

// transicc's answers, one row of numbers per input line (values in percent or Lab).
std::vector<std::vector<double>> spotTransicc(const std::vector<std::string>& args,
                                              const std::string& input) {
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.txt";
    std::ofstream(in) << input;
    std::string command = "transicc -n";
    for (const std::string& a : args)
        command += " '" + a + "'";
    const auto r = fptest::runProgram({"sh", "-c", command + " < '" + in.string() + "'"});
    std::vector<std::vector<double>> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream values(line);
        std::vector<double> row;
        for (double v; values >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

struct SpotLabInk {
    const char* name;
    double lab[3];
};
const SpotLabInk kSpotLabInks[] = {
    {"Lab Red", {50, 60, 40}}, {"Lab Teal", {60, -30, -20}}, {"Lab Grey", {70, 0, 0}}};
const double kSpotPlum[4] = {0.4, 0.8, 0.1, 0.2};

// The local table of three Lab inks and one CMYK ink, written so the engine can load it. The
// process set of an earlier conversion goes first, or the CMYK ink would be added in its model.
void spotFillLabTable(SpotData& model) {
    SColTable* table = model.editLocalTable();
    while (table->getCount() > 0)
        table->removeAt(table->getCount() - 1);
    table->setProcessTable(nullptr);
    for (const SpotLabInk& ink : kSpotLabInks)
        table->add(std::make_unique<SColor>(ink.name, nullptr, ink.lab, 0, -1.0, nullptr, nullptr));
    table->add(std::make_unique<SColor>("Plum", 0, 4, kSpotPlum, -1.0));
    model.WriteSettings();
}

} // namespace

// The local table converted to the CMYK press and to the six-colour set: the Lab inks get the
// values transicc gives for their Lab on the target (relative colorimetric), the CMYK ink stays
// on the CMYK press and goes through the press's Lab onto the six-colour set; the engine's own
// table converts the same way. Within one 8-bit step.
TEST(SpotDataEngine, ATableConvertedToAProfileGivesTransiccValues) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    const fs::path multicolor = fs::path(GetICCProfileFolder()) / "Multicolor";
    fs::create_directories(multicolor);
    fs::copy_file(fptest::binaryDir() / "plug_ins/profiles/Multicolor" /
                      "MC6_Ave-PT1_OG_300K98G50.icc",
                  multicolor / "MC6_Ave-PT1_OG_300K98G50.icc");
    fptest::TempDir dir;
    const fs::path file = dir.path() / "two.pdf";
    ASSERT_TRUE(spottest::writePages(file, spotEnginePages()));
    SpotEngineSetup s(file);
    ASSERT_TRUE(s.attached) << s.list.all();
    SpotData& model = s.model;
    const std::string cmyk = GetDefaultCMYKProfilePath();
    const std::string six = GetMulticolor6ProfilePath();
    ASSERT_TRUE(fs::exists(cmyk)) << cmyk;
    ASSERT_TRUE(fs::exists(six)) << six;
    std::string labs;
    for (const SpotLabInk& ink : kSpotLabInks)
        labs += std::to_string(ink.lab[0]) + " " + std::to_string(ink.lab[1]) + " " +
                std::to_string(ink.lab[2]) + "\n";
    const std::string plum = std::to_string(kSpotPlum[0] * 100) + " " +
                             std::to_string(kSpotPlum[1] * 100) + " " +
                             std::to_string(kSpotPlum[2] * 100) + " " +
                             std::to_string(kSpotPlum[3] * 100) + "\n";
    const auto plumLab = spotTransicc({"-t1", "-i" + cmyk, "-o*Lab"}, plum);
    ASSERT_EQ(plumLab.size(), 1u);
    struct Case {
        int channels;
        std::string profile;
        std::vector<double> plum; // the CMYK ink's expected values, in percent
        bool byFile;              // the profile chosen as a file: its own inks
    } cases[] = {
        {4, cmyk, {40, 80, 10, 20}, false},
        {6, six, {}, false},
        {6, six, {}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.byFile ? " by file" : ""));
        spotFillLabTable(model);
        ASSERT_TRUE(model.SelectSet(SpotData::kNoSet));
        ASSERT_TRUE(model.SelectSet(SpotData::kLocalTable));
        ASSERT_EQ(model.engine()->spotTable().getCount(), 4);
        std::string input = labs;
        if (c.plum.empty())
            input += std::to_string(plumLab[0][0]) + " " + std::to_string(plumLab[0][1]) + " " +
                     std::to_string(plumLab[0][2]) + "\n";
        auto expected = spotTransicc({"-t1", "-i*Lab", "-o" + c.profile}, input);
        if (!c.plum.empty())
            expected.push_back(c.plum);
        ASSERT_EQ(expected.size(), 4u);
        ASSERT_TRUE(c.byFile ? model.ConvertTableToProfileFile(c.profile.c_str())
                             : model.ConvertTableToProfile(c.channels))
            << s.list.all();
        const SColTable* engineTable = &model.engine()->spotTable();
        for (const SColTable* table : {model.localTable(), engineTable}) {
            SCOPED_TRACE(table == model.localTable() ? "local table" : "engine's table");
            ASSERT_EQ(table->getCount(), 4);
            for (int i = 0; i < 4; ++i) {
                const SColor* ink = table->at(i);
                SCOPED_TRACE(ink->getName());
                EXPECT_FALSE(ink->IsLab());
                ASSERT_EQ(ink->getComponentCount(), c.channels);
                ASSERT_EQ(expected[size_t(i)].size(), size_t(c.channels));
                for (int k = 0; k < c.channels; ++k)
                    EXPECT_NEAR(ink->getComponent(k) * 100, expected[size_t(i)][size_t(k)],
                                100.0 / 255)
                        << "channel " << k;
            }
        }
    }
}

// A picked shading converts alone: the Silver shading (Silver prints as Process) becomes
// DeviceCMYK, the Gold shading and the page's contents stay, no page is added; undo restores
// the Silver shading (pikepdf and qpdf judge the saved copies).
TEST(SpotDataEngine, APickedShadingConvertsAloneAndUndoes) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    spottest::installPressProfile();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "shadings.pdf";
    ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.new()
def sep(name, cmyk):
    fn = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                              C1=cmyk, N=1))
    return pdf.make_indirect(pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                                            pikepdf.Name.DeviceCMYK, fn]))
def axial(space, x0, x1):
    ramp = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0.2], C1=[1],
                                                N=1))
    return pdf.make_indirect(pikepdf.Dictionary(ShadingType=2, ColorSpace=space,
                                                Coords=[x0, 0, x1, 0], Function=ramp,
                                                Extend=[True, True]))
silver, gold = sep('Silver', [0, 0, 0, 0.3]), sep('Gold', [0, 0.2, 0.8, 0.1])
page = pdf.add_blank_page(page_size=(612, 792))
page.Resources = pikepdf.Dictionary(
    ColorSpace=pikepdf.Dictionary(Ag=silver, Au=gold),
    Shading=pikepdf.Dictionary(Sh1=axial(silver, 100, 300), Sh2=axial(gold, 350, 550)))
page.Contents = pdf.make_stream(b'q 100 400 200 200 re W n /Sh1 sh Q '
                                b'q 350 400 200 200 re W n /Sh2 sh Q')
pdf.save(sys.argv[1])
print('ok')
)",
                                      {file.string()}),
              "ok\n");
    SpotEngineSetup s(file);
    ASSERT_TRUE(s.attached) << s.list.all();
    SpotData& model = s.model;
    SpotHandler* engine = model.engine();
    const int silver = engine->findColor("Silver");
    ASSERT_GE(silver, 0);
    ASSERT_TRUE(engine->makeLocal(silver));
    engine->rowColor(silver)->setOutput(kOutputProcess);
    engine->colorChanged(silver);
    bool overprint = false;
    LayerColor* picked = engine->pickColor(0, 200, 500, &overprint, SpotHandler::PickFrom::Top);
    ASSERT_NE(picked, nullptr);
    Object::Release(picked);
    ASSERT_TRUE(model.CanConvertPickedObject());
    ASSERT_TRUE(model.ConvertPickedObject()) << s.list.all();
    const fs::path after = dir.path() / "after.pdf";
    s.view.saveCopy(after);
    const char* const shadings = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
print(len(pdf.pages), page.Contents.read_bytes().decode())
for k, sh in sorted(page.Resources.Shading.items()):
    cs = sh.ColorSpace
    print(k, str(cs) if isinstance(cs, pikepdf.Name) else str(cs[0]) + ' ' + str(cs[1]))
)";
    EXPECT_EQ(settingstest::runPython(shadings, {after.string()}),
              "1 q 100 400 200 200 re W n /Sh1 sh Q q 350 400 200 200 re W n /Sh2 sh Q\n"
              "/Sh1 /DeviceCMYK\n/Sh2 /Separation /Gold\n");
    const auto check = fptest::runProgram({"qpdf", "--check", after.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    ASSERT_TRUE(model.CanUndoObjectChange());
    ASSERT_TRUE(model.UndoObjectChange());
    const fs::path undone = dir.path() / "undone.pdf";
    s.view.saveCopy(undone);
    EXPECT_EQ(settingstest::runPython(shadings, {undone.string()}),
              "1 q 100 400 200 200 re W n /Sh1 sh Q q 350 400 200 200 re W n /Sh2 sh Q\n"
              "/Sh1 /Separation /Silver\n/Sh2 /Separation /Gold\n");
}
