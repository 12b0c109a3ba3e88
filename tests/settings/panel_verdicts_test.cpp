// The panels' runs of trapping, spot colours, coating and optimising over the hostile and
// damaged files give each the verdict the batch commands give it (the driver and its oracles:
// panel_verdicts.h); so do the object editor and the separations page over the bound document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "base/object.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/document_resampler.h"
#include "pdf/doc/optimize_para.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/coating_data.h"
#include "settings/layer_data.h"
#include "settings/optimize_data.h"
#include "settings/panel_verdicts.h"
#include "settings/screen_handler.h"
#include "settings/screen_list_file.h"
#include "settings/screening_data.h"
#include "settings/separation_data.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/trap_data.h"
#include "settings/view_acc_data.h"
#include "support/hostile_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* damagedRunEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// The tools' own set-ups, as their tests make them: trapping without colour matching, a spot
// table of one ink, a coating table of one ink.
void writeTrapColourSet(const Settings& s) {
    CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
    ConfigFile file;
    para.writeConfig(file);
    fs::create_directories(s.config());
    ASSERT_EQ(file.Write((s.config() / TrapData::kColourSetFile).c_str()), ConfigFile::kOk);
}

void writeSpotSet(const Settings& s) {
    SColTable table(2);
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    table.add(std::make_unique<SColor>("Gold", 0, 4, gold, -1));
    const fs::path path = s.user() / SpotData::kSetFolder / "press.json";
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
}

void writeCoatingTable(const Settings& s) {
    fs::create_directories(s.user() / "ColorTables");
    SColTable table(1);
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    table.add(std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1));
    ConfigFile file;
    table.writeConfig(file);
    file.SetLong("InkTypeSet", 1);
    ASSERT_EQ(file.Write((s.user() / "ColorTables" / CoatingData::kInkFile).c_str()),
              ConfigFile::kOk);
}

// The installed screening catalogue and one set of its defaults ("Fine").
void writeScreeningSet(const Settings& s) {
    fs::create_directories(s.config());
    fs::copy_file(fptest::binaryDir() / "plug_ins" / "Config" / "ScreenList.xml",
                  s.config() / "ScreenList.xml", fs::copy_options::overwrite_existing);
    const fs::path folder = s.user() / "ScreeningSets";
    fs::create_directories(folder);
    ScreenListFile catalogue((s.config() / "ScreenList.xml").c_str());
    ASSERT_NE(catalogue.screenings(), nullptr);
    ScreenHandler handler(nullptr, folder.c_str(), catalogue.screenings(), nullptr);
    ASSERT_EQ(handler.newEntry(catalogue.screenings(), -1), 0);
    ASSERT_TRUE(handler.saveEntry(0, "Fine"));
}

// Every page of the bound document.
std::string allPages(DialogData& model) {
    return "1-" + std::to_string(model.GetNumPages());
}

} // namespace

TEST(PanelVerdicts, TrappingGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeTrapColourSet(settings);
    settingstest::expectPanelVerdicts(damagedRunEnglish(), [](ToolRunContext& run, AVDoc view,
                                                              const std::string& file,
                                                              std::string& said) {
        TrapData model;
        if (!model.AttachDocument(&run, view)) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model.SetPageRangeText(allPages(model).c_str());
        const bool ok =
            model.Run(file.empty() ? nullptr : file.c_str(), nullptr, nullptr, FileRange::AllPages);
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return ok;
    });
}

TEST(PanelVerdicts, SpotColoursGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeSpotSet(settings);
    settingstest::expectPanelVerdicts(damagedRunEnglish(), [](ToolRunContext& run, AVDoc view,
                                                              const std::string& file,
                                                              std::string& said) {
        SpotData model;
        if (!model.AttachDocument(&run, view) || !model.SelectSet(model.FindSet("press.json"))) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model.SetPageRangeText(allPages(model).c_str());
        const bool ok = model.Run(file.empty() ? nullptr : file.c_str(), nullptr, nullptr,
                                  FileRange::AllPages, SpotData::RunKind::Standard);
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return ok;
    });
}

TEST(PanelVerdicts, CoatingGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeCoatingTable(settings);
    settingstest::expectPanelVerdicts(
        damagedRunEnglish(),
        [](ToolRunContext& run, AVDoc view, const std::string& file, std::string& said) {
            CoatingData model;
            if (!model.AttachDocument(&run, view)) {
                said = settingstest::shownMessages(run);
                return false;
            }
            model.SetCoatingInk("Varnish");
            model.fullPage = false;
            model.graphic = true;
            model.text = true;
            model.SetPageRangeText(allPages(model).c_str());
            const int32_t made = model.CreateForms(file.empty() ? nullptr : file.c_str(), nullptr,
                                                   nullptr, FileRange::AllPages);
            said = settingstest::shownMessages(run);
            model.DetachDocument();
            return made > 0;
        });
}

// Optimising with the content step (the clean-up of invisible objects), which reads every page.
TEST(PanelVerdicts, OptimiseGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    Settings settings;
    settingstest::expectPanelVerdicts(
        damagedRunEnglish(),
        [](ToolRunContext& run, AVDoc view, const std::string& file, std::string& said) {
            OptimizeData model;
            if (!model.AttachDocument(&run, view)) {
                said = settingstest::shownMessages(run);
                return false;
            }
            OptimizePara* p = model.editParams();
            p->clearFlags();
            p->removeInvisible = true;
            model.SetPageRangeText(allPages(model).c_str());
            const bool ok = model.RunDocument(file.empty() ? nullptr : file.c_str(), nullptr,
                                              nullptr, FileRange::AllPages);
            said = settingstest::shownMessages(run);
            model.DetachDocument();
            return ok;
        });
}

namespace {

// The page a file's verdict names ("page N: ..."), 0-based; the first without one.
int verdictPage(const std::string& says) {
    return says.rfind("page ", 0) == 0 ? std::atoi(says.c_str() + 5) - 1 : 0;
}

// A copy of the bound document as qpdf reads it.
std::string boundState(const HostView& view, const fs::path& copy) {
    view.saveCopy(copy);
    return fptest::qpdfState(copy);
}

// An editor opened over the page each hostile file's verdict names (open: true when it took the
// page, said what the list showed before the editor let the document go): a page the batch commands refuse is not taken, the list says why as they do, and the
// document stays as it was; the pages they do are taken.
void expectEditorVerdicts(
    const std::function<bool(ToolRunContext& run, AVDoc view, int page, std::string& said)>&
        open) {
    fptest::TempDir dir;
    for (const fptest::DamagedPage& d : fptest::makeEveryHostilePage(dir.path())) {
        SCOPED_TRACE(d.file);
        HostView view(dir / d.file);
        ASSERT_NE(view.view(), nullptr);
        const std::string before = boundState(view, dir / "before.pdf");
        ToolRunContext run(damagedRunEnglish());
        fptest::MessageLines list;
        run.reportList = &list;
        std::string said;
        const bool taken = open(run, view.view(), verdictPage(d.says), said);
        if (d.says.empty()) {
            EXPECT_TRUE(taken) << said;
            continue;
        }
        EXPECT_FALSE(taken) << said;
        EXPECT_NE(said.find("The page content could not be read: " + d.says), std::string::npos)
            << said;
        EXPECT_TRUE(fptest::sameText(before, boundState(view, dir / "after.pdf")));
    }
}

} // namespace

// The object editor: a page taken has objects to select.
TEST(PanelVerdicts, TheObjectEditorGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    expectEditorVerdicts([](ToolRunContext& run, AVDoc view, int page, std::string& said) {
        LayerData model;
        model.AttachDocument(&run, view);
        model.SetCurrentPage(page);
        const bool selected = model.SelectAll() && model.selectedCount() > 0;
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return selected;
    });
}

// The trap editor: a page taken is opened for editing.
TEST(PanelVerdicts, TheTrapEditorGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeTrapColourSet(settings);
    expectEditorVerdicts([](ToolRunContext& run, AVDoc view, int page, std::string& said) {
        TrapData model;
        model.AttachDocument(&run, view);
        model.SetCurrentPage(page);
        const bool opened = model.StartTrapEditor();
        said = settingstest::shownMessages(run);
        model.StopTrapEditor(TrapData::EditorSwitches::Cleared);
        model.DetachDocument();
        return opened;
    });
}

// The separations page: Separate over every file, Composite over separated pages that draw the
// file's content (the plates of the separation run itself, doctest::makeGraftedPlates). A page
// the batch commands refuse is refused with their text and the document stays as it was.
TEST(PanelVerdicts, SeparationsGiveEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const std::vector<fptest::DamagedPage> pages = fptest::makeEveryHostilePage(dir.path());
    std::vector<std::string> onePage;
    // The plates take the page's content and resources, not its boxes; and pikepdf writes a
    // stream whose Length runs past an inner "endstream" with the data qpdf recovers of it (the
    // end of line before that "endstream" kept), which a verdict counts apart.
    for (const fptest::DamagedPage& d : pages)
        if (verdictPage(d.says) == 0 && std::string(d.file) != "cut90small.pdf" &&
            std::string(d.file) != "tint_length_past_inner_endstream.pdf" &&
            d.says.find("its MediaBox") == std::string::npos)
            onePage.push_back(d.file);
    ASSERT_EQ(doctest::makeGraftedPlates(dir.path(), onePage), "");
    struct Road {
        const char* name;
        bool plates;
        std::function<int(SeparationData&)> run;
    };
    const Road roads[] = {
        {"separate", false, [](SeparationData& m) { return m.Reseparate(); }},
        {"composite", true, [](SeparationData& m) { return m.MakeComposite(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const fptest::DamagedPage& d : pages) {
            if (road.plates && std::find(onePage.begin(), onePage.end(), d.file) == onePage.end())
                continue;
            SCOPED_TRACE(d.file);
            HostView view(road.plates ? doctest::graftedPlates(dir.path(), d.file) : dir / d.file);
            ASSERT_NE(view.view(), nullptr);
            const std::string before = boundState(view, dir / "before.pdf");
            ToolRunContext run(damagedRunEnglish());
            fptest::MessageLines list;
            run.reportList = &list;
            SeparationData model;
            model.AttachDocument(&run, view.view());
            const int made = road.run(model);
            const std::string said = list.all();
            model.DetachDocument();
            if (d.says.empty()) {
                EXPECT_GT(made, 0) << said;
                continue;
            }
            EXPECT_EQ(made, 0) << said;
            EXPECT_NE(said.find("The page content could not be read: " + d.says), std::string::npos)
                << said;
            EXPECT_TRUE(fptest::sameText(before, boundState(view, dir / "after.pdf")));
        }
    }
}

// Screening every page with one set: a refused file keeps no page screened and no page's
// screening record (the driver's qpdf --json of the document before and after).
TEST(PanelVerdicts, ScreeningGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeScreeningSet(settings);
    settingstest::expectPanelVerdicts(damagedRunEnglish(), [](ToolRunContext& run, AVDoc view,
                                                              const std::string& file,
                                                              std::string& said) {
        ObjRef<ScreeningData> model = ObjRef<ScreeningData>::adopt(new ScreeningData());
        if (!model->AttachDocument(&run, view) || !model->handler() ||
            model->handler()->findName("Fine") < 0) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model->setSetIndex(ScreeningData::kDefaultSet, model->handler()->findName("Fine"));
        model->SetPageRangeText(allPages(*model).c_str());
        const int screened = model->ApplyToDocument(file.empty() ? nullptr : file.c_str(), nullptr,
                                                    nullptr, FileRange::AllPages);
        said = settingstest::shownMessages(run);
        model->DetachDocument();
        return screened > 0;
    });
}

// The view alternates of every page (the run has no road over files): a refused file keeps
// every image as it was.
TEST(PanelVerdicts, ViewAccelerationGivesEveryHostileFileTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    installDocumentResampler();
    Settings settings;
    settingstest::expectPanelVerdicts(
        damagedRunEnglish(),
        [](ToolRunContext& run, AVDoc view, const std::string&, std::string& said) {
            ViewAccData model;
            if (!model.AttachDocument(&run, view)) {
                said = settingstest::shownMessages(run);
                return false;
            }
            model.resolution = 36;
            model.Run(0);
            said = settingstest::shownMessages(run);
            model.DetachDocument();
            return said.find("\n2 ") == std::string::npos && said.rfind("2 ", 0) != 0;
        },
        false);
}
