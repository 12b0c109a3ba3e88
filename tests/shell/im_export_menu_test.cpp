// The parameter-set import and export dialog from its host menu item: a typed exchange folder
// taken without leaving the entry, Export and then Import of the user's set folders (diff -r
// judges), the dialog open until Cancel, and its choices stored for the next start.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <filesystem>
#include <string>

#include "base/config_file.h"
#include "core/host.h"
#include "in_process_session.h"
#include "base/tool_factories.h"
#include "settings/im_ex_data.h"
#include "shell/dlg_im_export.h"
#include "shell/dlg_tool_main.h"
#include "shell/main_menu.h"
#include "support/test_support.h"
#include "toolui/acrobat_frame.h"
#include "toolui/test_panel.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// Seeds six set folders in a temporary user folder, then runs two in-process sessions on it: the
// first drives the dialog, the second reads back what the first stored. Inside a session the
// callback writes key=value lines to its stream, and the checks look those keys up after the
// session has ended. The menu item does not return while its dialog is modal, so the steps on the
// dialog are queued with CallAfter before the item is executed. The Cancel press at the end of
// those steps is what lets the session go on.
void imExWrite(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    fptest::writeFile(file, text);
}

// The files under a folder, as find counts them.
std::string imExFileCount(const fs::path& folder) {
    // The folder is passed as $1, after a "sh" that fills $0, so spaces or quotes in the path are
    // not read as shell syntax.
    auto r = fptest::runProgram({"sh", "-c", "find \"$1\" -type f | wc -l", "sh", folder.string()});
    std::string count = r.out;
    // wc ends its output with a newline, so "10\n" becomes "10" and can be compared with the
    // dialog's text. Empty output stays empty.
    while (!count.empty() && (count.back() == '\n' || count.back() == ' '))
        count.pop_back();
    return count;
}

// diff exits with 0 only when names and contents agree. Differences give 1 and trouble such as an
// absent folder gives 2, so both count as not equal.
bool imExSameTree(const fs::path& a, const fs::path& b) {
    auto r = fptest::runProgram({"diff", "-r", a.string(), b.string()});
    return r.exitCode == 0;
}

// The menu item creates the dialog itself and hands back no pointer, so it is looked up among the
// toolkit's top-level windows.
DlgImExport* findImExportDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<DlgImExport*>(w))
            return d;
    return nullptr;
}

// The handlers run before this returns, so results can be read on the next line. Unlike a real
// click, it does not move the focus out of the entry.
void pressButton(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// A name the host does not know does nothing here.
void executeHostItem(const char* name) {
    AVMenuItem item =
        fphost::Views::instance().findMenuItem(fphost::Host::instance().atomFromString(name));
    if (item)
        fphost::runExecute(item->execute);
}

const char* const kImExFolders[] = {"PreflightSets", "ColorSets",  "SpotSets",
                                    "ColorTables",   "ICCProfiles", "TrappingSets"};

} // namespace

TEST(ImExportMenu, ExportThenImportThroughTheDialogLeavesTheSetsEqual) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, exchange;
    for (const char* f : kImExFolders) {
        // Each folder gets one file at its top and one a level down, so a copy has to descend. The
        // folder's name is in the contents, so files that land in the wrong folder show up in the
        // diff.
        imExWrite(user / f / (std::string(f) + ".json"), std::string("{\"set\": \"") + f + "\"}\n");
        imExWrite(user / f / "sub" / "inner.txt", std::string("inner ") + f + "\n");
    }
    const fs::path removed = user / "SpotSets" / "SpotSets.json";
    auto r = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& out,
                                                                         AVDoc) {
        // A palette with a panel of its own, which hears whether the import enters it again.
        RegisterPalettePanelFactory(1, tooltest::makeTestPanel);
        // The number 1 travels in the pointer argument and is the one the panel factory was
        // registered with, so registration comes first.
        OpenToolPalette(reinterpret_cast<void*>(intptr_t(1)));
        shelltest::pump();
        out << "palette=" << (GetToolPalette() != nullptr) << "\n";
        // Runs inside the dialog's modal loop.
        wxTheApp->CallAfter([&] {
            DlgImExport* d = findImExportDialog();
            out << "found=" << (d != nullptr) << "\n";
            if (!d)
                return;
            out << "title=" << d->GetTitle().utf8_string() << "\n";
            out << "modal=" << d->IsModal() << "\n";
            // Typed, not left: the button takes the folder over first.
            d->m_pathBackup->SetFocus();
            // ChangeValue sends no text event and leaves the control marked as unmodified, so
            // MarkDirty has to follow it to look like typing.
            d->m_pathBackup->ChangeValue(wxString::FromUTF8(exchange.path().string()));
            d->m_pathBackup->MarkDirty();
            // Trapping sets stay home.
            d->m_checkTrapSets->SetValue(false);
            // SetValue sends no event either, so the dialog's handler is given one by hand, with 0
            // for unticked.
            wxCommandEvent tick(wxEVT_CHECKBOX, d->m_checkTrapSets->GetId());
            tick.SetInt(0);
            d->m_checkTrapSets->ProcessWindowEvent(tick);
            out << "saidBefore=" << d->m_labelResult->GetLabel().utf8_string() << "\n";
            pressButton(d->m_buttonExport);
            out << "export=" << d->lastRunOk() << "\n";
            out << "exportSaid=" << d->m_labelResult->GetLabel().utf8_string() << "\n";
            // Counted between export and import, so it is the export's own result that both
            // messages are compared with.
            out << "exportedFiles=" << imExFileCount(exchange.path() / "Folioprep") << "\n";
            out << "folder=" << d->model().exchangeFolder() << "\n";
            // Gives the first import something to restore; with the file still there the trees
            // would match even if the import did nothing.
            fs::remove(removed);
            // Called to empty the log: an "enter" from opening the palette would otherwise pass
            // for one caused by the import.
            tooltest::takePanelLog();
            pressButton(d->m_buttonImport);
            out << "import=" << d->lastRunOk() << "\n";
            out << "importSaid=" << d->m_labelResult->GetLabel().utf8_string() << "\n";
            // The palette's panel is entered again, so that it reads its sets anew.
            const std::string log = tooltest::takePanelLog();
            out << "reentered=" << (log.find("enter") != std::string::npos) << "\n";
            // A second import with no file missing shows that the dialog can still be used after a
            // run.
            pressButton(d->m_buttonImport);
            out << "import2=" << d->lastRunOk() << " runs=" << d->runs() << "\n";
            out << "open=" << d->IsModal() << "\n";
            pressButton(d->m_buttonCancel);
        });
        executeHostItem("KRVS:ImExport21");
        // A closed dialog may stay in the toolkit's list until idle time, so a hidden one counts
        // as closed too.
        out << "closed=" << (findImExportDialog() == nullptr || !findImExportDialog()->IsShown())
            << "\n";
        shelltest::pump();
    });
    EXPECT_EQ(r["found"], "1");
    EXPECT_EQ(r["title"], "Tovanex 2021 - Import/Export Parameter Sets");
    EXPECT_EQ(r["modal"], "1");
    EXPECT_EQ(r["export"], "1");
    // Nothing said before a copy; after each, what it did, how many files and where.
    EXPECT_EQ(r["saidBefore"], "");
    // The seeded folders that stay ticked hold ten files, but the test only asks for a nonzero
    // count that agrees with both messages.
    const std::string exported = r["exportedFiles"];
    ASSERT_FALSE(exported.empty());
    EXPECT_NE(exported, "0");
    EXPECT_EQ(r["exportSaid"],
              exported + " files exported to " + (exchange.path() / "Folioprep").string() + "/.");
    EXPECT_EQ(r["importSaid"], exported + " files imported from " +
                                   (exchange.path() / "Folioprep").string() + "/.");
    // The folder was typed without a final slash; the model, and the stored setting below, carry
    // one.
    EXPECT_EQ(r["folder"], exchange.path().string() + "/");
    EXPECT_EQ(r["import"], "1");
    EXPECT_EQ(r["palette"], "1");
    EXPECT_EQ(r["reentered"], "1");
    // One export and two imports make three runs.
    EXPECT_EQ(r["import2"], "1 runs=3");
    EXPECT_EQ(r["open"], "1");
    EXPECT_EQ(r["closed"], "1");
    const fs::path out = exchange.path() / "Folioprep";
    for (const char* f : kImExFolders) {
        SCOPED_TRACE(f);
        if (std::string(f) == "TrappingSets") {
            // An unticked set must not even leave an empty folder.
            EXPECT_FALSE(fs::exists(out / f));
            continue;
        }
        // Compared after both imports, so a fault in either direction shows up here.
        EXPECT_TRUE(imExSameTree(user / f, out / f));
    }
    EXPECT_TRUE(fs::exists(removed)); // brought back by the import
    // The choices are there at the next start.
    ConfigFile settings;
    ASSERT_EQ(settings.Read((user.path() / "Config" / "Folioprep21.prefs").c_str()),
              ConfigFile::kOk);
    const char* path = nullptr;
    ASSERT_EQ(settings.GetString("IMEX_Path", &path), ConfigFile::kOk);
    EXPECT_EQ(std::string(path), exchange.path().string() + "/");
    auto again = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& o,
                                                                             AVDoc) {
        // The dialog is only constructed, never shown, so its constructor alone has to bring the
        // stored choices back.
        DlgImExport d(GetAcrobatFrame());
        o << "trap=" << d.m_checkTrapSets->GetValue() << "\n";
        o << "report=" << d.m_checkPdfReport->GetValue() << "\n";
        o << "replace=" << d.m_choiceReplace->GetSelection() << "\n";
        o << "path=" << d.m_pathBackup->GetValue().utf8_string() << "\n";
    });
    EXPECT_EQ(again["trap"], "0");
    // The test never touched this choice or the next one, so these are the values the dialog had
    // by itself.
    EXPECT_EQ(again["report"], "1");
    EXPECT_EQ(again["replace"], "1");
    EXPECT_EQ(again["path"], exchange.path().string());
}
