// The spot-colour tool's windows in the in-process host (Xvfb): the batch dialog and the
// colour-table editor pass the window check at their default sizes (also with texts a third
// longer); the batch dialog preselects and writes the command's set name as the batch command
// expects; the editor edits, hands over and saves tables through simulated events.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/listctrl.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/spot_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "tools/spot/dlg_spot_batch.h"
#include "tools/spot/dlg_spot_cff2.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "settings/settings_fixture.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"
#include "tools/spot/pdf_batch_spot.h"
#include "tools/spot/rc_spot_batch.h"
#include "tools/spot/spot_batch_registration.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_table_dialog.h"
#include "toolui/color_table_list.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the test's own over the program's plug-in folder with the sets given.
class SpotWinSetup {
public:
    explicit SpotWinSetup(std::initializer_list<const char*> sets)
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fs::create_directories(user_.path() / SpotData::kSetFolder);
        for (const char* s : sets)
            fptest::writeFile(user_.path() / SpotData::kSetFolder / s, "SCT_NUM=0\n");
        ReadSettings("Folioprep21.prefs");
    }
    ~SpotWinSetup() { WriteSettings(); }

private:
    fptest::UserData user_;
    fptest::OwnEnvironment own_;
};

} // namespace

TEST(SpotWindows, TheBatchDialogPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    SpotWinSetup s({"Press", "Standard EURO"});
    std::string name = "Press";
    fptest::WindowCheck check;
    check.name = "dlg_spot_batch";
    check.resize = false;
    const auto report =
        fptest::checkWindow([&] { return new DlgSpotBatch(GetAcrobatFrame(), &name); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 4);
}

TEST(SpotWindows, TheBatchLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCSpotBatch layout(GetAcrobatFrame());
    const wxWindowList& children = layout.GetChildren();
    ASSERT_EQ(children.GetCount(), 4u);
    auto it = children.begin();
    EXPECT_EQ(*it++, static_cast<wxWindow*>(layout.m_lblHeading));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(layout.m_choiceSets));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(layout.m_btnOK));
    EXPECT_EQ(*it++, static_cast<wxWindow*>(layout.m_btnCancel));
    EXPECT_EQ(layout.m_btnOK->GetId(), 5100);
    EXPECT_EQ(layout.m_btnCancel->GetId(), 5101);
    EXPECT_EQ(layout.GetDefaultItem(), layout.m_btnOK);
}

TEST(SpotWindows, TheBatchDialogPreselectsAndWritesTheSetName) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        std::initializer_list<const char*> sets;
        const char* stored;
        bool ok;
        const char* shown;
        const char* after;
    };
    const Case cases[] = {
        // A name differing only in case selects that set; Cancel keeps the name it had.
        {{"Press", "Standard EURO"}, "press", true, "Press", "Press"},
        {{"Press", "Standard EURO"}, "press", false, "Press", "press"},
        // No stored name: the default set, written before the dialog shows, also on Cancel.
        {{"Press", "Standard EURO"}, "", false, "Standard EURO", "Standard EURO"},
        // No default set: the first set.
        {{"Alpha", "Beta"}, "", false, "Alpha", "Alpha"},
        // No set at all: no selection, and OK leaves the name.
        {{}, "kept", true, "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.ok ? " OK" : " Cancel"));
        SpotWinSetup s(c.sets);
        std::string name = c.stored;
        auto* dialog = new DlgSpotBatch(GetAcrobatFrame(), &name);
        EXPECT_EQ(dialog->m_choiceSets->GetStringSelection().utf8_string(), c.shown);
        EXPECT_EQ(dialog->model()->GetCurrentSetName(), c.shown);
        dialog->CallAfter(
            [&] { fptest::clickButton(c.ok ? dialog->m_btnOK : dialog->m_btnCancel); });
        const int result = dialog->ShowModal();
        EXPECT_EQ(result, c.ok ? 5100 : 5101);
        EXPECT_EQ(name, c.after);
        dialog->Destroy();
        fptest::pumpWindows();
    }
}

namespace {

// A user table of the pool with the given colour names (CMYK 0.1 0.2 0.3 0.4).
void spotWinTable(const fs::path& pool, const char* file, const char* name,
                  std::initializer_list<const char*> colours) {
    fs::create_directories(pool);
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"") +
                      name + "\">\n";
    for (const char* c : colours)
        xml += std::string("<Color Name=\"") + c + "\" CMYK=\"0.1 0.2 0.3 0.4\"/>\n";
    xml += "</ColorTable>\n";
    fptest::writeFile(pool / file, xml);
}

// The editor's list: the names in row order.
std::string spotWinNames(DlgSpotCTable& d) {
    std::string out;
    for (int i = 0; i < d.m_listColors->GetItemCount(); ++i)
        out += (i ? " " : "") + d.m_listColors->GetItemText(i).utf8_string();
    return out;
}

void spotWinSelect(DlgSpotCTable& d, std::initializer_list<int> rows) {
    DialogWxBasic::DeselectListItems(d.m_listColors, -1);
    for (int r : rows)
        d.m_listColors->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    d.UpdateControls();
}

int spotWinEntry(const char* fileName) {
    ColorBookList* list = GetColorTableList();
    for (int i = 0; list && i < list->count(); ++i)
        if (MatchesTableFileName(fileName, list->at(i)->fileName().c_str()))
            return i;
    return -1;
}

// Settings with a pool of the test's own holding the tables.
class SpotEditorSetup : public SpotWinSetup {
public:
    SpotEditorSetup() : SpotWinSetup({}) {
        ReleaseColorTableList(ColorTableSettings::Discarded);
        pool = fs::path(GetColorPoolFolder());
        spotWinTable(pool, "Brand", "Brand", {"Red 1", "Blue 2", "Green 3", "Grey 4", "Rose 12"});
        spotWinTable(pool, "Other", "Other", {"Gold"});
        ReleaseColorTableList(ColorTableSettings::Discarded);
    }
    ~SpotEditorSetup() { ReleaseColorTableList(ColorTableSettings::Discarded); }
    fs::path pool;
    SpotData model;
};

} // namespace

TEST(SpotWindows, TheEditorPassesTheWindowCheckInItsModes) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    const int brand = spotWinEntry("Brand");
    ASSERT_GE(brand, 0);
    SColTable caller(8);
    struct Case {
        const char* name;
        int mode;
        bool withModel;
    } cases[] = {{"dlg_spot_ctable_edit", 0, true},
                 {"dlg_spot_ctable_new", 1, true},
                 {"dlg_spot_ctable_pick", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::WindowCheck check;
        check.name = c.name;
        check.headings = true;
        check.cellTexts = true;
        const auto report = fptest::checkWindow(
            [&] {
                return new DlgSpotCTable(GetAcrobatFrame(), c.withModel ? &s.model : nullptr,
                                         c.mode, brand, &caller);
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 15);
    }
}

TEST(SpotWindows, TheEditorEditsTheTableItShows) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    const int brand = spotWinEntry("Brand");
    ASSERT_GE(brand, 0);
    auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableEdit, brand, nullptr);
    ASSERT_TRUE(d->editable());
    EXPECT_EQ(spotWinNames(*d), "Red 1 Blue 2 Green 3 Grey 4 Rose 12");
    EXPECT_EQ(d->m_listColors->GetColumnCount(), 5);
    EXPECT_FALSE(d->m_btnCopy->IsEnabled());
    // New without a selection, twice: NewColor and NewColor1.
    fptest::clickButton(d->m_btnNew);
    spotWinSelect(*d, {});
    fptest::clickButton(d->m_btnNew);
    EXPECT_EQ(spotWinNames(*d), "Red 1 Blue 2 Green 3 Grey 4 Rose 12 NewColor NewColor1");
    // Removing rows 2, 3 and 5 removes exactly those.
    spotWinSelect(*d, {1, 2, 4});
    EXPECT_TRUE(d->m_btnRemove->IsEnabled());
    fptest::clickButton(d->m_btnRemove);
    EXPECT_EQ(spotWinNames(*d), "Red 1 Grey 4 NewColor NewColor1");
    // Names: "cyan" is stored as "Cyan"; another colour's name is refused.
    spotWinSelect(*d, {2});
    d->m_textName->SetSelection(-1, -1);
    fptest::typeInto(d->m_textName, "cyan");
    fptest::sendKillFocus(d->m_textName);
    EXPECT_STREQ(d->table()->at(2)->getName(), "Cyan");
    spotWinSelect(*d, {3});
    d->m_textName->SetSelection(-1, -1);
    fptest::typeInto(d->m_textName, "Red 1");
    fptest::sendKillFocus(d->m_textName);
    EXPECT_STREQ(d->table()->at(3)->getName(), "NewColor1");
    EXPECT_EQ(d->m_textName->GetValue(), "NewColor1");
    // Value 2 (magenta) to 40: 0.4 in CMYK; in Lab it is the a value as typed.
    spotWinSelect(*d, {0});
    fptest::pickChoice(d->m_choiceModel, 0);
    d->SetColorValue(0, DlgSpotCTable::kFirstValue + 1, 40);
    EXPECT_NEAR(d->table()->at(0)->getComponent(1), 0.4, 1e-9);
    EXPECT_EQ(d->table()->at(0)->getLabValue()[0], -1000);
    fptest::pickChoice(d->m_choiceModel, 1);
    d->SetColorValue(0, DlgSpotCTable::kFirstValue + 1, 40);
    EXPECT_TRUE(d->table()->at(0)->IsLab());
    EXPECT_NEAR(d->table()->at(0)->getComponent(1), 40, 1e-9);
    // Types of several rows: equal type shows, differing overprint shows nothing.
    spotWinSelect(*d, {0, 1});
    fptest::pickChoice(d->m_choiceType, 4);
    EXPECT_EQ(d->table()->at(1)->getType(), kColorDieline);
    d->table()->at(0)->setOverprint(0);
    d->table()->at(1)->setOverprint(1);
    d->UpdateControls();
    EXPECT_EQ(d->m_choiceType->GetSelection(), 4);
    EXPECT_EQ(d->m_choiceOverprint->GetSelection(), wxNOT_FOUND);
    // Search: letters with case; a digit only after a blank.
    EXPECT_EQ(d->SearchColor("Grey"), 1);
    EXPECT_EQ(d->SearchColor("grey"), -1);
    EXPECT_EQ(d->SearchColor("4"), 1);
    // Save writes the pool file, which xmllint accepts and which reads back with the colours.
    fptest::clickButton(d->m_btnSave);
    EXPECT_TRUE(d->saved);
    const auto lint = fptest::runProgram({"xmllint", "--noout", (s.pool / "Brand.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    int status = -1;
    ColorBookFile back((s.pool / "Brand.xml").c_str(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back.colorCount(), 4);
    // The close box ends with Cancel outside the export mode.
    int result = 0;
    d->CallAfter([&] { d->Close(); });
    result = d->ShowModal();
    EXPECT_EQ(result, kColorTableCancelled);
    d->Destroy();
    fptest::pumpWindows();
}

TEST(SpotWindows, TheEditorHandsColoursToItsCaller) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    const int brand = spotWinEntry("Brand");
    ASSERT_GE(brand, 0);
    {
        // Import: Copy twice gives the caller the colours twice.
        SColTable caller(8);
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableImport, brand, &caller);
        spotWinSelect(*d, {0, 1});
        fptest::clickButton(d->m_btnCopy);
        fptest::clickButton(d->m_btnCopy);
        EXPECT_EQ(caller.getCount(), 4);
        d->Destroy();
    }
    {
        // Pick: one row only; Copy ends with 3593 and the caller has the colour. No model:
        // nothing can be saved.
        SColTable caller(1);
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), nullptr, kColorTablePick, brand, &caller);
        EXPECT_FALSE(d->editable());
        EXPECT_EQ(d->m_listColors->GetColumnCount(), 4);
        spotWinSelect(*d, {2});
        d->CallAfter([&] { fptest::clickButton(d->m_btnCopy); });
        EXPECT_EQ(d->ShowModal(), kColorTableCopied);
        ASSERT_EQ(caller.getCount(), 1);
        EXPECT_STREQ(caller.at(0)->getName(), "Green 3");
        d->Destroy();
    }
    {
        // Export: the caller's Gold replaces nothing in Brand and goes to the end; a colour
        // named like one of the table replaces it. After Insert the close box gives 3593.
        SColTable caller(4);
        const double v[4] = {0, 0, 1, 0};
        caller.add(std::make_unique<SColor>("Blue 2", 0, 4, v, -1));
        caller.add(std::make_unique<SColor>("Gold", 0, 4, v, -1));
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableExport, brand, &caller);
        EXPECT_EQ(d->m_choiceTable->GetStringSelection(), "Brand");
        EXPECT_TRUE(d->m_btnCopy->IsEnabled());
        fptest::clickButton(d->m_btnCopy);
        EXPECT_EQ(spotWinNames(*d), "Red 1 Green 3 Grey 4 Rose 12 Blue 2 Gold");
        EXPECT_EQ(caller.getCount(), 0);
        EXPECT_FALSE(d->m_btnCopy->IsEnabled());
        d->CallAfter([&] { d->Close(); });
        EXPECT_EQ(d->ShowModal(), kColorTableCopied);
        d->Destroy();
    }
    fptest::pumpWindows();
}

// A fresh user's pool holds no table: Import's table choice says so (and where one comes from)
// instead of standing empty, and nothing is taken for a table by that line.
TEST(SpotWindows, ImportWithoutTablesSaysWhereATableComesFrom) {
    WINDOWTEST_NEED_HOST();
    SpotWinSetup s({});
    ReleaseColorTableList(ColorTableSettings::Discarded);
    const fs::path pool(GetColorPoolFolder());
    ASSERT_EQ(GetColorTableList()->count(), 0);
    SpotData model;
    SColTable caller(8);
    auto* d = new DlgSpotCTable(GetAcrobatFrame(), &model, kColorTableImport, -1, &caller);
    ASSERT_EQ(d->m_choiceTable->GetCount(), 1u);
    const wxString said = d->m_choiceTable->GetStringSelection();
    EXPECT_NE(said.Find("New..."), wxNOT_FOUND) << said.utf8_string();
    EXPECT_FALSE(d->m_choiceTable->IsEnabled());
    EXPECT_EQ(d->tableIndex(), -1);
    EXPECT_TRUE(d->SaveTable());
    EXPECT_FALSE(fs::exists(pool / (said.utf8_string() + ".xml")));
    EXPECT_EQ(GetColorTableList()->count(), 0);
    d->Destroy();
    ReleaseColorTableList(ColorTableSettings::Discarded);
    fptest::pumpWindows();
}

TEST(SpotWindows, TheEditorSavesNewTablesUnderPlainNamesOnly) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    // Through the hook the other tools use.
    EXPECT_TRUE(HasColorTableDialog());
    // A new table named by a path outside the pool, or like an existing table, is refused, and
    // the alert says why.
    const struct {
        const char* name;
        const char* says;
    } refused[] = {
        {"../escaped",
         "a table's name is one plain file name, without a slash, backslash or colon"},
        {"a:b", "a table's name is one plain file name"},
        {"Other", "A colour table of that name exists already."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::string said;
        KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& dialog) {
            said = dialog.GetMessage().utf8_string();
            return 5100;
        });
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
        fptest::typeInto(d->m_textNewName, c.name);
        fptest::clickButton(d->m_btnNew);
        EXPECT_FALSE(d->SaveTable());
        EXPECT_FALSE(d->saved);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        d->Destroy();
        KVFPMessageDlg::SetAnswerSeam(nullptr);
    }
    EXPECT_FALSE(fs::exists(s.pool.parent_path() / "escaped.xml"));
    EXPECT_EQ(fptest::readFile(s.pool / "Other").find("NewColor"), std::string::npos);
    // A fresh name is saved and appended to the list.
    const int before = GetColorTableList()->count();
    auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
    fptest::typeInto(d->m_textNewName, "Fresh");
    fptest::clickButton(d->m_btnNew);
    EXPECT_TRUE(d->SaveTable());
    EXPECT_TRUE(fs::exists(s.pool / "Fresh.xml"));
    EXPECT_EQ(GetColorTableList()->count(), before + 1);
    d->Destroy();
    // So is a table saved before any colour is in it, as a fresh user makes the first one; it
    // was refused with "(4)" after it was written.
    bool alerted = false;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        alerted = true;
        return 5100;
    });
    auto* empty = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
    fptest::typeInto(empty->m_textNewName, "Empty");
    EXPECT_TRUE(empty->SaveTable());
    EXPECT_TRUE(empty->saved);
    EXPECT_FALSE(alerted);
    KVFPMessageDlg::SetAnswerSeam(nullptr);
    EXPECT_TRUE(fs::exists(s.pool / "Empty.xml"));
    EXPECT_EQ(GetColorTableList()->count(), before + 2);
    EXPECT_EQ(GetColorTableList()->at(before + 1)->getName(), "Empty");
    empty->Destroy();
    fptest::pumpWindows();
}

namespace {

// Every file under the folder with its contents, for "no file changed".
std::map<std::string, std::string> spotWinFiles(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out[fs::relative(e.path(), folder).string()] = fptest::readFile(e.path());
    return out;
}

} // namespace

namespace {

// transicc's rows of numbers, one per input line.
std::vector<std::vector<double>> spotWinTransicc(const std::vector<std::string>& args,
                                                 const std::string& input) {
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.txt";
    fptest::writeFile(in, input);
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

} // namespace

// The editor's table converted to the six-colour set (choice) and to a CMYK profile chosen as a
// file: its Lab colours get the values transicc gives for their Lab on that profile (relative
// colorimetric), its CMYK colour goes through the press's Lab onto the six-colour set and stays
// on a CMYK profile. Within one 8-bit step.
TEST(SpotWindows, TheEditorConvertsItsTableAsTransiccDoes) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    spottest::installPressProfile();
    const fs::path multicolor = fs::path(GetICCProfileFolder()) / "Multicolor";
    fs::create_directories(multicolor);
    fs::copy_file(fptest::binaryDir() / "plug_ins/profiles/Multicolor" /
                      "MC6_Ave-PT1_OG_300K98G50.icc",
                  multicolor / "MC6_Ave-PT1_OG_300K98G50.icc",
                  fs::copy_options::overwrite_existing);
    const std::string cmyk = GetDefaultCMYKProfilePath();
    const std::string six = GetMulticolor6ProfilePath();
    const int brand = spotWinEntry("Brand");
    ASSERT_GE(brand, 0);
    const double labs[2][3] = {{50, 60, 40}, {60, -30, -20}};
    // Brand's third colour is C 10 M 20 Y 30 K 40.
    const auto viaLab = spotWinTransicc({"-t1", "-i" + cmyk, "-o*Lab"}, "10 20 30 40\n");
    ASSERT_EQ(viaLab.size(), 1u);
    struct Case {
        const char* what;
        bool byFile;
        std::string profile;
        int channels;
    } cases[] = {{"six-colour set", false, six, 6}, {"CMYK profile file", true, cmyk, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableEdit, brand, nullptr);
        for (int i = 0; i < 2; ++i)
            d->table()->at(i)->setLab(labs[i]);
        std::string input;
        for (const auto& lab : labs)
            input += std::to_string(lab[0]) + " " + std::to_string(lab[1]) + " " +
                     std::to_string(lab[2]) + "\n";
        if (c.channels == 6)
            input += std::to_string(viaLab[0][0]) + " " + std::to_string(viaLab[0][1]) + " " +
                     std::to_string(viaLab[0][2]) + "\n";
        auto expected = spotWinTransicc({"-t1", "-i*Lab", "-o" + c.profile}, input);
        if (c.channels == 4)
            expected.push_back({10, 20, 30, 40});
        ASSERT_EQ(expected.size(), 3u);
        if (c.byFile) {
            DialogWxFile::SetAnswerSeam([&](wxDialog&) {
                DialogWxFile::Answer a;
                a.result = wxID_OK;
                a.paths.push_back(wxString::FromUTF8(c.profile).ToStdWstring());
                return a;
            });
            fptest::clickButton(d->m_btnProfile);
            DialogWxFile::SetAnswerSeam(nullptr);
        } else {
            fptest::pickChoice(d->m_choiceProcess, 1);
        }
        for (int i = 0; i < 3; ++i) {
            const SColor* ink = d->table()->at(i);
            SCOPED_TRACE(ink->getName());
            EXPECT_FALSE(ink->IsLab());
            ASSERT_EQ(ink->getComponentCount(), c.channels);
            ASSERT_EQ(expected[size_t(i)].size(), size_t(c.channels));
            for (int k = 0; k < c.channels; ++k)
                EXPECT_NEAR(ink->getComponent(k) * 100, expected[size_t(i)][size_t(k)],
                            100.0 / 255)
                    << "channel " << k;
        }
        d->Destroy();
    }
    fptest::pumpWindows();
}

TEST(SpotWindows, HostileTableNamesAndAnOccupiedInvalidTargetChangeNoFile) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    // A pool file whose Name attribute leads out of the pool, and a file in the way of a new
    // table that is no colour table, with its ".invalid" place already taken.
    fptest::writeFile(s.pool / "evil.xml",
                      "<?xml version=\"1.0\"?>\n<ColorTable Name=\"../escaped\">\n"
                      "<Color Name=\"Gold\" CMYK=\"0 0.2 0.8 0.1\"/>\n</ColorTable>\n");
    fptest::writeFile(s.pool / "Junk", "no colour table\n");
    fptest::writeFile(s.pool / "Junk.invalid", "set aside before\n");
    ReleaseColorTableList(ColorTableSettings::Discarded);
    const fs::path root = s.pool.parent_path();
    const auto before = spotWinFiles(root);
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& m) {
        messages.push_back(m.GetMessage().utf8_string());
        return 5100;
    });
    // Typed names that are no plain file name of the pool.
    for (const char* name : {"a/b", "a\\b", "..", ".", "C:x", "/tmp/abs", "sub/../x"}) {
        SCOPED_TRACE(name);
        messages.clear();
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
        d->m_textNewName->ChangeValue(wxString::FromUTF8(name));
        fptest::clickButton(d->m_btnNew);
        EXPECT_FALSE(d->SaveTable());
        EXPECT_FALSE(d->saved);
        d->Destroy();
        EXPECT_EQ(spotWinFiles(root), before);
    }
    // The table named "../escaped" by its file is edited but not saved anywhere.
    const int evil = spotWinEntry("evil");
    ASSERT_GE(evil, 0);
    EXPECT_EQ(GetColorTableList()->at(evil)->getName(), "../escaped");
    {
        messages.clear();
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableEdit, evil, nullptr);
        fptest::clickButton(d->m_btnNew);
        EXPECT_FALSE(d->SaveTable());
        d->Destroy();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("../escaped"), std::string::npos) << messages[0];
        EXPECT_EQ(spotWinFiles(root), before);
    }
    // "Junk": the table is written as Junk.xml, but the file read back is the one in the way,
    // which cannot go aside: both it and the earlier ".invalid" stay as they were.
    {
        messages.clear();
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
        d->m_textNewName->ChangeValue("Junk");
        fptest::clickButton(d->m_btnNew);
        EXPECT_FALSE(d->SaveTable());
        d->Destroy();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Junk (3)"), std::string::npos) << messages[0];
        auto after = spotWinFiles(root);
        const std::string written = fs::relative(s.pool / "Junk.xml", root).string();
        EXPECT_EQ(after.erase(written), 1u);
        EXPECT_EQ(after, before);
    }
    // With the place free the file in the way goes aside and the next save reads the table.
    fs::remove(s.pool / "Junk.invalid");
    {
        auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableNew, -1, nullptr);
        d->m_textNewName->ChangeValue("Junk");
        fptest::clickButton(d->m_btnNew);
        EXPECT_FALSE(d->SaveTable());
        EXPECT_FALSE(fs::exists(s.pool / "Junk"));
        EXPECT_EQ(fptest::readFile(s.pool / "Junk.invalid"), "no colour table\n");
        EXPECT_TRUE(d->SaveTable());
        EXPECT_TRUE(d->saved);
        d->Destroy();
    }
    KVFPMessageDlg::SetAnswerSeam(nullptr);
    fptest::pumpWindows();
}

TEST(SpotWindows, InkNamesWithMarkupCharactersSaveAsXmlThatReadsBack) {
    WINDOWTEST_NEED_HOST();
    SpotEditorSetup s;
    const int brand = spotWinEntry("Brand");
    ASSERT_GE(brand, 0);
    auto* d = new DlgSpotCTable(GetAcrobatFrame(), &s.model, kColorTableEdit, brand, nullptr);
    const char* const names[] = {"A&B", "<Gold>", "Say \"Hi\"", "It's", "x]]>y", "&amp;"};
    for (size_t i = 0; i < std::size(names); ++i) {
        spotWinSelect(*d, {int(i)});
        d->m_textName->SetSelection(-1, -1);
        fptest::typeInto(d->m_textName, names[i]);
        fptest::sendKillFocus(d->m_textName);
        if (i + 1 >= size_t(d->m_listColors->GetItemCount())) {
            spotWinSelect(*d, {});
            fptest::clickButton(d->m_btnNew);
        }
    }
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(d->table()->at(int(i))->getName(), names[i]);
    fptest::clickButton(d->m_btnSave);
    EXPECT_TRUE(d->saved);
    d->Destroy();
    fptest::pumpWindows();
    const fs::path file = s.pool / "Brand.xml";
    const auto lint = fptest::runProgram({"xmllint", "--noout", file.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    // An XML reader of its own and the pool's reader give the names back.
    const std::string python = settingstest::runPython(
        "import sys\nfrom lxml import etree\n"
        "print('|'.join(c.get('Name') for c in etree.parse(sys.argv[1]).getroot()))",
        {file.string()});
    std::string expected;
    for (const char* n : names)
        expected += (expected.empty() ? "" : "|") + std::string(n);
    EXPECT_EQ(python.substr(0, expected.size()), expected) << python;
    int status = -1;
    ColorBookFile back(file.c_str(), &status);
    ASSERT_EQ(status, 0);
    auto table = back.makeTable({.decodeNames = true});
    ASSERT_GE(table->getCount(), int(std::size(names)));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(table->at(int(i))->getName(), names[i]);
}

namespace {

// The in-process host's document of a die-line page and the model bound to it.
class SpotCff2Setup : public SpotWinSetup {
public:
    explicit SpotCff2Setup(const fs::path& file)
        : SpotWinSetup({}), run(GetStringTable()), view(file) {
        run.reportList = &list;
        attached = model.AttachDocument(&run, view.view());
    }
    ~SpotCff2Setup() { model.DetachDocument(); }
    ToolRunContext run;
    fptest::MessageLines list;
    settingstest::HostView view;
    SpotData model;
    bool attached = false;
};

} // namespace

TEST(SpotWindows, TheCFF2DialogTypesAndExportsTheChosenInks) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "die.pdf";
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {"Dl": ["Die", [0, 1, 0, 0]],
        "Au": ["Gold", [0, 0.2, 0.8, 0.1]]},
        "pages": [{"res": ["Dl", "Au"], "paint": [["Au", [1], [50, 50, 100, 100]],
                  ["Dl", [1], [100, 200, 200, 100], "stroke"]]}]})"));
    SpotCff2Setup s(file);
    ASSERT_TRUE(s.attached) << s.list.all();
    // The CFF2 table remembers Die as a dimension line.
    SColor remembered("Die", 0, 0, nullptr, -1);
    remembered.setPurpose(144);
    s.model.LearnCFF2Colour(remembered);
    SpotHandler* engine = s.model.engine();
    const int die = engine->findColor("Die"), gold = engine->findColor("Gold");
    ASSERT_GE(die, 0);
    ASSERT_GE(gold, 0);
    std::vector<int> rows{std::max(die, gold), std::min(die, gold)};
    {
        fptest::WindowCheck check;
        check.name = "dlg_spot_cff2";
        check.resize = false;
        std::vector<int> copy = rows;
        const auto report = fptest::checkWindow(
            [&] { return new DlgSpotCFF2(GetAcrobatFrame(), &s.model, copy); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
        // The marks went with the dialog.
        EXPECT_FALSE(engine->row(die)->added);
    }
    auto* d = new DlgSpotCFF2(GetAcrobatFrame(), &s.model, rows);
    // The rows arrive sorted; the remembered type and the default type.
    EXPECT_LT(rows[0], rows[1]);
    const int dieRow = die < gold ? 0 : 1;
    EXPECT_EQ(d->m_gridInks->GetCellValue(dieRow, 1), DlgSpotCFF2::TypeText(144));
    EXPECT_EQ(d->m_gridInks->GetCellValue(1 - dieRow, 1), DlgSpotCFF2::TypeText(101));
    EXPECT_TRUE(d->m_gridInks->GetCellValue(dieRow, 1).StartsWith("44 - "));
    EXPECT_EQ(engine->rowColor(gold)->getType(), kColorDieline);
    EXPECT_TRUE(engine->row(die)->added);
    // Gold becomes a creasing line; Save As answers a file.
    d->m_gridInks->SetCellValue(1 - dieRow, 1, DlgSpotCFF2::TypeText(102));
    const fs::path out = dir.path() / "die.cf2";
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(out.wstring());
        return a;
    });
    d->CallAfter([&] { fptest::clickButton(d->m_btnOK); });
    EXPECT_EQ(d->ShowModal(), 5100);
    DialogWxFile::SetAnswerSeam(nullptr);
    d->Destroy();
    fptest::pumpWindows();
    EXPECT_TRUE(fs::exists(out)) << s.list.all();
    EXPECT_EQ(engine->rowColor(gold)->getPurpose(), 102);
    EXPECT_FALSE(engine->row(die)->added);
    EXPECT_FALSE(engine->row(gold)->added);
    EXPECT_EQ(fs::path(settingstest::Settings::value("CFF2_FOLDER")).parent_path(), dir.path());
    // The close box ends like Cancel and clears the marks too.
    auto* c = new DlgSpotCFF2(GetAcrobatFrame(), &s.model, rows);
    c->CallAfter([&] { c->Close(); });
    EXPECT_EQ(c->ShowModal(), 5101);
    c->Destroy();
    fptest::pumpWindows();
    EXPECT_FALSE(engine->row(die)->added);
}

TEST(SpotWindows, TheBatchCommandIsRegisteredOnceAndDescribesItsSet) {
    WINDOWTEST_NEED_HOST();
    SpotWinSetup s({"Press"});
    ReleaseSpotBatch();
    PDFBatchSpot* first = RegisterSpotBatch(nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RegisterSpotBatch(nullptr, 0), first);
    EXPECT_EQ(fs::path(first->setFolder()).filename(), "");
    EXPECT_EQ(fs::path(first->setFolder()).parent_path().filename(), SpotData::kSetFolder);
    // Names that are no plain file names of the set folder name no file.
    EXPECT_EQ(first->setFile("Press"), first->setFolder() + "Press");
    for (const char* bad : {"../Press", "a/b", "a\\b", "C:x", "..", ""})
        EXPECT_EQ(first->setFile(bad), "") << bad;
    ReleaseSpotBatch();
    EXPECT_EQ(SpotBatchCommand(), nullptr);
    EXPECT_NE(RegisterSpotBatch(nullptr, 0), nullptr);
    ReleaseSpotBatch();
    // The description: the set after the local-set text, nothing for none.
    const std::vector<std::string> lines = DescribeSpotBatchLines("Press");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], AppText("IDS_STAT_LOCAL_SET") + ": Press");
    EXPECT_EQ(DescribeSpotBatchLines("")[0], AppText("IDS_STAT_LOCAL_SET") + ": ");
}
