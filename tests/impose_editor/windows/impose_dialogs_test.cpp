// The imposition editor's dialogs in the in-process host: each checked in its own drawing at
// its default size (also with texts a third longer), the missing-file question answered on its
// own buttons (Retry 1005 with the located file, Cancel 1006), the missing-files list located
// by the user (answered through the editor's file chooser and by typing a folder) and the job
// resources resolving from it, the view-mode dialog and the parameter tab telling the frame,
// and the submit dialog's settings, page-list check and kept choices.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/preferences.h"
#include "impose_editor/dlg_missing_file.h"
#include "impose_editor/dlg_missing_files.h"
#include "impose_editor/dlg_submit.h"
#include "impose_editor/dlg_tab_impo_param.h"
#include "impose_editor/dlg_view_mode.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "infra/uri_resolver.h"
#include "support/test_support.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the frame that a dialog reports to. It keeps the messages in the order they came,
// so a test can read the latest one and count how many a change sent.
struct Recorder : GEVNotify {
    struct Message {
        std::wstring text;
        int flag1, flag2, value;
    };
    void Event(const std::wstring& m, int a, int b, int v) override {
        messages.push_back({m, a, b, v});
    }
    std::vector<Message> messages;
};

// Setting a wxWidgets radio button from code sends no event, so the event a click would send is
// built and handed to the button's handler. ProcessEvent runs the handlers before it returns, so a
// caller can check the effect on the next line.
void pickRadio(wxRadioButton* b) {
    b->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, b->GetId());
    e.SetEventObject(b);
    e.SetInt(1);
    b->GetEventHandler()->ProcessEvent(e);
}

// The value goes into both the slider and the event, so a handler that reads either of them sees
// the same number.
void moveSlider(wxSlider* s, int value) {
    s->SetValue(value);
    wxCommandEvent e(wxEVT_SLIDER, s->GetId());
    e.SetEventObject(s);
    e.SetInt(value);
    s->GetEventHandler()->ProcessEvent(e);
}

// A spin control's event is a wxSpinEvent, which carries its number as a position and not as a
// command event's int. The control holds its value within its own range while the event carries
// the number as given, so pass a value that lies in the range.
void spinTo(wxSpinCtrl* s, int value) {
    s->SetValue(value);
    wxSpinEvent e(wxEVT_SPINCTRL, s->GetId());
    e.SetEventObject(s);
    e.SetPosition(value);
    s->GetEventHandler()->ProcessEvent(e);
}

// Flips whatever state the box is in, so the result depends on the state before the call. The
// event's number is read after the flip and therefore carries the new state.
void toggleCheck(wxCheckBox* c) {
    c->SetValue(!c->GetValue());
    wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
    e.SetEventObject(c);
    e.SetInt(c->GetValue());
    c->GetEventHandler()->ProcessEvent(e);
}

// What the job's resolver makes of a URI, empty when it does not find it.
std::wstring resolved(JobRes& job, const std::wstring& uri) {
    JDF::WString local;
    // A job without a resolver counts as "not found"; the test for it comes first, so resolve is
    // never called through an empty pointer.
    if (!job.uriResolver || !job.uriResolver->resolve(JDF::WString(uri), local))
        return {};
    return local.getWide();
}

// Makes the missing parent folders, then writes one PDF header line, replacing a file of the same
// name. The stream is a temporary that closes at the end of its statement, so the file is complete
// when the function returns. The content is no whole PDF: it serves lookups by name, not reading.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "%PDF-1.4\n";
}

// Fixture for the dialog tests. Error messages are gathered in alerts_ instead of being shown, and
// every choice question is answered with 2, so no box waits for a user. A test that expects no
// trouble checks that alerts_ is still empty at its end.
class ImposeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        // Loaded as at start-up, before a check's longer texts move the base folder.
        ASSERT_NE(Settings::Instance(), nullptr);
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
    }
    // The sinks, chooser and prompts are static and outlast the test, while what they capture
    // (this fixture, a test's local variables) does not, so they are emptied here. The factory
    // goes before the settings, as in EditorFolders. Events are pumped last, so that windows
    // waiting for deletion go while the folders still exist.
    void TearDown() override {
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        ImpoAlert::SetFileChooser({});
        DlgMissingFiles::SetPrompt({});
        Job::SetSubmitPrompt({});
        fptest::pumpWindows();
    }
    // Opens a frame on a new layout that has no ticket path. The frame is a window on the heap: it
    // goes through closeJob, not through delete.
    Job* openJob() {
        auto* res = new JobResStd({OSPath(), 1, JobResStd::kNewLayout});
        auto* job =
            new Job(GetAcrobatFrame(), nullptr, res, L"Job", wxPoint(60, 60), wxSize(1000, 800));
        job->Open();
        return job;
    }
    // The modified mark is cleared first, so that closing has no unsaved change to ask about.
    // wxWidgets deletes a closed frame later, from the event loop, hence the wait until it has
    // left the list of top-level windows.
    void closeJob(Job* job) {
        job->GetJobRes()->modified = 0;
        job->Close(true);
        fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job) == nullptr; });
    }

    // Built before SetUp and destroyed after TearDown, so the temporary folders and the
    // preferences in them hold for the whole test.
    impotest::EditorFolders dir_;
    std::vector<std::wstring> alerts_;
};

TEST_F(ImposeDialogs, EveryDialogShowsEveryControl) {
    const fs::path marks = dir_.path() / "marks";
    struct Case {
        const char* name;
        // A function and not a finished window, so that the check makes the window itself. What
        // the functions capture by reference, such as files and settings, must live until the loop
        // below has ended.
        std::function<wxWindow*()> make;
        bool resize;
    };
    // One name of each form the list can get: a file URI with an escaped space, a full path and a
    // bare file name. The marks folder is never created here, so all three stay missing.
    std::vector<std::wstring> names = {L"file:///jobs/marks/Cut%20Marks.pdf",
                                       (marks / "Colour bar.pdf").wstring(), L"Register.pdf"};
    DlgMissingFiles files(nullptr, names);
    files.SetFolder(marks.wstring());
    SubmitSettings settings;
    settings.outputFolder = OSPath(dir_.path().wstring());
    // Kind 2 is the "some pages" choice, so the dialog is drawn with its page range in use and
    // text in it.
    settings.printRangeKind = 2;
    settings.printRange = L"1-4, 7";
    const Case cases[] = {
        {"impose_dlg_missing_files",
         [&] {
             return static_cast<wxWindow*>(new DlgMissingFilesWindow(GetAcrobatFrame(), files));
         },
         true},
        {"impose_dlg_missing_file",
         [&] {
             return static_cast<wxWindow*>(new DlgMissingFile(
                 GetAcrobatFrame(), (marks / "Cut Marks for the cover.pdf").wstring()));
         },
         false},
        {"impose_dlg_view_mode",
         [] {
             return static_cast<wxWindow*>(new DlgViewMode(GetAcrobatFrame(), nullptr, nullptr));
         },
         false},
        {"impose_dlg_submit",
         [&] {
             return static_cast<wxWindow*>(new DlgSubmit(GetAcrobatFrame(), nullptr, settings));
         },
         false},
        // The frame with the parameter tab's job page in front.
        {"impose_job_frame_param_job_page",
         [&] {
             Job* job = openJob();
             // Notebook pages count from 0, so this is the second page.
             job->GetParamTab()->m_notebook->SetSelection(1);
             return static_cast<wxWindow*>(job);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::WindowCheck check;
        check.name = c.name;
        check.resize = c.resize;
        check.mayDrawNothing = {"sheetview"};
        const fptest::WindowCheckReport report = fptest::checkWindow(c.make, check);
        EXPECT_TRUE(report.ok()) << report.text();
        // Guards against a check that passes because it found next to nothing: a window with four
        // controls or fewer fails.
        EXPECT_GT(report.controls, 4);
    }
    // The list is not cleared between the cases, so a message from any of the five windows fails
    // here.
    EXPECT_TRUE(alerts_.empty()) << testing::PrintToString(alerts_);
}

TEST_F(ImposeDialogs, MissingFilesAreLocatedOneByOneOrFoundInAFolder) {
    const fs::path folder = dir_.path() / "found";
    // Bar.pdf is put outside the folder on purpose: the folder can answer for names 0 and 2 only,
    // and name 1 has to be located by hand.
    touch(folder / "Cut Marks.pdf");
    touch(folder / "Register.pdf");
    touch(dir_.path() / "elsewhere" / "Bar.pdf");
    const std::vector<std::wstring> names = {L"file:///old/marks/Cut%20Marks.pdf",
                                             L"/old/marks/Bar.pdf", L"Register.pdf"};
    DlgMissingFiles files(nullptr, names);
    // The name is the last part of the path with its escapes decoded: "Cut%20Marks.pdf" gives "Cut
    // Marks.pdf". The folder search depends on this, as the file on disk has the plain space.
    EXPECT_EQ(DlgMissingFiles::FileNameOf(names[0]), L"Cut Marks.pdf");
    EXPECT_EQ(DlgMissingFiles::FileNameOf(names[1]), L"Bar.pdf");
    EXPECT_FALSE(files.GetUseFolder());
    EXPECT_FALSE(files.AllResolved());
    // A path where no file exists is refused, and name 1 stays open for the steps below.
    EXPECT_FALSE(files.Locate(1, (dir_.path() / "nothing.pdf").wstring()));

    // The window works on the caller's object, so what the user does in it is read back through
    // files. That object has to outlive the window.
    auto* dlg = new DlgMissingFilesWindow(GetAcrobatFrame(), files);
    ASSERT_TRUE(fptest::showAndSettle(dlg));
    EXPECT_EQ(dlg->m_fileList->GetItemCount(), 3);
    EXPECT_EQ(dlg->m_fileList->GetItemText(0).ToStdWstring(), L"Cut Marks.pdf");
    EXPECT_FALSE(dlg->m_buttonOK->IsEnabled());

    // The user locates the second file; the chooser starts in the folder and shows its name.
    std::wstring askedTitle;
    // Replaces the system's file dialog: returning true means that a file was picked, and path
    // carries it back.
    ImpoAlert::SetFileChooser([&](wxWindow*, const std::wstring& title, const std::wstring&,
                                  const std::wstring&, std::wstring& path) {
        askedTitle = title;
        path = (dir_.path() / "elsewhere" / "Bar.pdf").wstring();
        return true;
    });
    // The row is selected first because the locate button works on the selected name; rows count
    // from 0.
    dlg->m_fileList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::clickButton(dlg->m_locateButton);
    EXPECT_NE(askedTitle.find(L"Bar.pdf"), std::wstring::npos);
    EXPECT_EQ(files.GetResolved(1), (dir_.path() / "elsewhere" / "Bar.pdf").wstring());
    // The second argument is the column, also counted from 0: the second column shows where the
    // file was found.
    EXPECT_EQ(dlg->m_fileList->GetItemText(1, 1).ToStdWstring(), files.GetResolved(1));
    EXPECT_FALSE(dlg->m_buttonOK->IsEnabled());

    // The others are found by name in the folder typed and switched on.
    dlg->m_folderText->Clear();
    fptest::typeInto(dlg->m_folderText, folder.wstring());
    // A folder that is typed but not switched on finds nothing: names 0 and 2 are still missing,
    // so OK stays disabled.
    EXPECT_FALSE(dlg->m_buttonOK->IsEnabled());
    toggleCheck(dlg->m_useFolder);
    EXPECT_TRUE(files.GetUseFolder());
    EXPECT_EQ(files.GetFolder(), folder.wstring());
    EXPECT_EQ(files.GetResolved(0), (folder / "Cut Marks.pdf").wstring());
    EXPECT_EQ(files.GetResolved(2), (folder / "Register.pdf").wstring());
    EXPECT_TRUE(files.AllResolved());
    EXPECT_TRUE(dlg->m_buttonOK->IsEnabled());
    fptest::pumpWindows();
    const fptest::WindowImage image = fptest::drawWindow(dlg);
    image.writePng(fptest::windowImageFile("impose_dlg_missing_files_found"));
    // Destroy only marks the window for deletion; pumping lets it go while files, which it refers
    // to, is still in scope.
    dlg->Destroy();
    fptest::pumpWindows();
}

// The missing-file question as the editor asks it: the missing name shown, a file located by
// browsing (the editor's chooser) or typed, then Retry (1005) gives that file and its folder;
// Cancel (1006) and Escape give nothing.
TEST_F(ImposeDialogs, MissingFileQuestionRetriesWithTheLocatedFileOrCancels) {
    const fs::path located = dir_.path() / "found" / "Cut Marks.pdf";
    touch(located);
    const std::wstring name = L"/old/marks/Cut Marks.pdf";
    std::wstring chooserFolder;
    ImpoAlert::SetFileChooser([&](wxWindow*, const std::wstring&, const std::wstring& folder,
                                  const std::wstring&, std::wstring& path) {
        chooserFolder = folder;
        path = located.wstring();
        return true;
    });
    // Two ways to give the file, which must both end in Retry, and two ways to give up, which must
    // both end in Cancel.
    enum class Act { Browse, Type, Cancel, Escape };
    struct Case {
        const char* name;
        Act act;
        int answer;
    };
    const Case cases[] = {{"browse, retry", Act::Browse, ImpoAlert::kRetry},
                          {"type, retry", Act::Type, ImpoAlert::kRetry},
                          {"cancel", Act::Cancel, ImpoAlert::kCancel},
                          {"escape", Act::Escape, ImpoAlert::kCancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring shown;
        bool answered = false;
        // Acts once the question runs modally: as the user does, on its controls.
        std::function<void()> act = [&] {
            // The function is run from the event queue and may come before the dialog is modal. It
            // then queues itself again and looks once more on the next round. It refers to local
            // variables, which stay valid because AskMissingFile does not return while the
            // question is open.
            DlgMissingFile* dlg = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<DlgMissingFile*>(w); d && d->IsModal())
                    dlg = d;
            if (!dlg) {
                wxTheApp->CallAfter(act);
                return;
            }
            answered = true;
            // Read before any button is pressed, since Retry and Cancel both end the dialog.
            shown = dlg->m_pathField->GetValue().ToStdWstring();
            switch (c.act) {
            case Act::Browse:
                // The chooser set above answers at once, so the file is in place when Retry is
                // clicked right after it.
                fptest::clickButton(dlg->m_browseButton);
                fptest::clickButton(dlg->m_retryButton);
                break;
            case Act::Type:
                fptest::typeInto(dlg->m_entryField, located.wstring());
                fptest::clickButton(dlg->m_retryButton);
                break;
            case Act::Cancel:
                fptest::clickButton(dlg->m_cancelButton);
                break;
            case Act::Escape: {
                // The key as the dialog first sees it.
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                escape.SetEventObject(dlg);
                dlg->ProcessWindowEvent(escape);
                break;
            }
            }
        };
        // Has to be queued before the question is asked: AskMissingFile blocks in its own event
        // loop, and that loop is what runs the queued function.
        wxTheApp->CallAfter(act);
        std::wstring file, folder;
        EXPECT_EQ(ImpoAlert::AskMissingFile(name, file, folder), c.answer);
        // Shows that the dialog really came up, so an answer given without asking does not pass.
        EXPECT_TRUE(answered);
        EXPECT_EQ(shown, name);
        if (c.answer == ImpoAlert::kRetry) {
            EXPECT_EQ(file, located.wstring());
            EXPECT_EQ(folder, located.parent_path().wstring());
        } else {
            EXPECT_TRUE(file.empty());
            EXPECT_TRUE(folder.empty());
        }
    }
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(ImposeDialogs, JobResourcesResolveFromTheMissingFilesAnswer) {
    const fs::path folder = dir_.path() / "nkb";
    touch(folder / "Sheet Marks.pdf");
    touch(dir_.path() / "one" / "Strip.pdf");
    const std::vector<std::wstring> names = {L"file:///gone/Sheet%20Marks.pdf",
                                             L"file:///gone/Strip.pdf"};
    {
        // Gives the search path a known value, so that a refused answer (still "before") can be
        // told from an accepted one (the new folder). The block ends this binding before the job
        // is made.
        PREFString stored;
        stored.Init(L"ZTNKBSearchPath", Preferences::Instance());
        stored.Set((dir_.path() / "before").wstring());
    }
    JobResStd job({OSPath(), 1, JobResStd::kNewLayout});
    struct Case {
        const char* what;
        bool confirm;
        bool locateBoth; // else the folder answers for the first
        bool answer;
    };
    // The accepted case has to come last. All cases share one job and one stored path, and
    // acceptance stores a new folder, while each case expects the prompt to start from "before".
    const Case cases[] = {
        {"cancelled", false, true, false},
        {"confirmed with one still missing", true, false, false},
        {"confirmed and all found", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring startFolder;
        // Stands in for the missing-files window: it fills the answers in, and its return value is
        // the user's OK (true) or Cancel (false).
        DlgMissingFiles::SetPrompt([&](DlgMissingFiles& f) {
            startFolder = f.GetFolder();
            EXPECT_EQ(f.GetNames(), names);
            EXPECT_TRUE(f.Locate(1, (dir_.path() / "one" / "Strip.pdf").wstring()));
            // Strip.pdf has been located by hand in every case. With locateBoth the folder is
            // switched on too and finds Sheet Marks.pdf; without it the first name stays missing.
            if (c.locateBoth) {
                f.SetFolder(folder.wstring());
                f.SetUseFolder(true);
            }
            return c.confirm;
        });
        // The answer is true only when the user confirmed and no name is left open: cancelling
        // with both found gives false, and so does confirming with one found.
        EXPECT_EQ(job.ResolveMissingNKBFiles(names), c.answer);
        EXPECT_EQ(startFolder, (dir_.path() / "before").wstring());
        PREFString stored;
        stored.Init(L"ZTNKBSearchPath", Preferences::Instance());
        // A refused answer leaves nothing behind: the stored path is unchanged, and even the file
        // that was located does not resolve.
        if (!c.answer) {
            EXPECT_EQ(stored.Get(), (dir_.path() / "before").wstring());
            EXPECT_TRUE(resolved(job, names[1]).empty());
        }
    }
    // Compares the files themselves and not the spelling of their paths. fs::canonical throws for
    // a path that does not exist, so a name that was not resolved fails here too.
    EXPECT_EQ(fs::canonical(fs::path(resolved(job, names[0]))),
              fs::canonical(folder / "Sheet Marks.pdf"));
    EXPECT_EQ(fs::canonical(fs::path(resolved(job, names[1]))),
              fs::canonical(dir_.path() / "one" / "Strip.pdf"));
    PREFString stored;
    stored.Init(L"ZTNKBSearchPath", Preferences::Instance());
    // The stored path is the folder that was searched, not the folder of the file located by hand.
    EXPECT_EQ(stored.Get(), folder.wstring());
}

TEST_F(ImposeDialogs, ViewModeDialogTellsTheSidesAndTheTransparency) {
    Recorder notify;
    auto* dlg = new DlgViewMode(GetAcrobatFrame(), &notify, nullptr);
    EXPECT_EQ(dlg->GetSideOption(), 3);
    struct Case {
        wxRadioButton* button;
        int side;
    };
    // Sides are numbered 1 for front, 2 for back and 3 for both, which is also the value a new
    // dialog starts with.
    const Case cases[] = {{dlg->m_sideFront, 1}, {dlg->m_sideBack, 2}, {dlg->m_sideBoth, 3}};
    for (const Case& c : cases) {
        pickRadio(c.button);
        EXPECT_EQ(dlg->GetSideOption(), c.side);
        // An assertion that stops the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(notify.messages.empty());
        EXPECT_EQ(notify.messages.back().text, L"ParamsModified");
        EXPECT_EQ(notify.messages.back().flag1, 0);
        EXPECT_EQ(notify.messages.back().flag2, 0);
    }
    moveSlider(dlg->m_transparency, 120);
    EXPECT_EQ(notify.messages.back().text, L"TransparencyDidChange");
    EXPECT_EQ(notify.messages.back().value, 120);
    // Three radio buttons and one slider move make four messages, so each change is told exactly
    // once.
    EXPECT_EQ(notify.messages.size(), 4u);
    dlg->Destroy();

    // In a frame the tool shows it, a second time raises it.
    Job* job = openJob();
    ASSERT_TRUE(fptest::showAndSettle(job));
    wxCommandEvent tool(wxEVT_TOOL, Job::kViewMode);
    job->ProcessWindowEvent(tool);
    EXPECT_TRUE(fptest::waitForWindows([&] { return job->GetViewModeDialog()->IsShown(); }));
    job->ProcessWindowEvent(tool);
    EXPECT_TRUE(job->GetViewModeDialog()->IsShown());
    // Its transparency reaches the sheet view.
    moveSlider(job->GetViewModeDialog()->m_transparency, 200);
    // The slider's handler runs within moveSlider, so the view has the new value without waiting
    // for events.
    EXPECT_EQ(job->GetSheetView()->GetTransparency(), 200);
    closeJob(job);
}

TEST_F(ImposeDialogs, ParameterTabEditsTheJobAndTheViewFollows) {
    Job* job = openJob();
    ASSERT_TRUE(fptest::showAndSettle(job));
    DlgTabImpoParam* tab = job->GetParamTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->IsShown());
    EXPECT_EQ(tab->m_schemeValue->GetLabel().ToStdWstring(), L"F4-1 2x1");
    EXPECT_EQ(tab->m_sheetValue->GetLabel().ToStdWstring(), L"500.0 x 350.0 mm");
    // The new layout has one sheet, and its front and back count as two surfaces.
    EXPECT_EQ(job->GetSheetView()->GetSurfaceCount(), 2);

    // One side only: the view shows the front surfaces alone, then the back ones.
    pickRadio(tab->m_sideFront);
    EXPECT_EQ(job->SideOption(), 1);
    const int fronts = job->GetSheetView()->GetSurfaceCount();
    EXPECT_EQ(fronts, 1);
    pickRadio(tab->m_sideBack);
    ASSERT_EQ(job->GetSheetView()->GetSurfaceCount(), 1);
    // The back's pages lie on its surface.
    {
        // Looked up while only the back is shown. The page must lie within the surface's left and
        // right edges; 0.01 allows for rounding in the coordinates.
        const GEVRect surface =
            job->GetSheetView()->FindObject(L"Surface", L"Side", 2)->GetBounds();
        GEVGraficObject* page = job->GetSheetView()->FindObject(L"PlacedPage", L"PlacedOrd", 2);
        ASSERT_NE(page, nullptr);
        const GEVRect b = page->GetBounds();
        EXPECT_GE(b.x, surface.x - 0.01);
        EXPECT_LE(b.x + b.width, surface.x + surface.width + 0.01);
        fptest::pumpWindows();
        const fptest::WindowImage image = fptest::drawWindow(job);
        image.writePng(fptest::windowImageFile("impose_job_frame_back_only"));
    }
    pickRadio(tab->m_sideBoth);
    EXPECT_EQ(job->GetSheetView()->GetSurfaceCount(), 2);

    // The number up goes into the layout and re-imposes (two A4 spreads do not fit the
    // 50 cm sheet, so the engine keeps one).
    job->GetJobRes()->modified = 0;
    spinTo(tab->m_numberUpX, 2);
    EXPECT_EQ(job->GetJobRes()->impoData.PrintLayout.numberUpX, 2);
    EXPECT_TRUE(job->GetJobRes()->modified);
    EXPECT_EQ(job->GetSheetView()->GetSurfaceCount(), 2);

    // The information line follows its check box, and the unit choice the sheet's size.
    const bool info = tab->m_infoText->GetValue();
    toggleCheck(tab->m_infoText);
    // The box has just been flipped, so the method must be empty exactly when the text was on
    // before. This holds whichever state the test starts from.
    EXPECT_EQ(job->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod.empty(), info);
    // The unit belongs to the one QVXSystem object and not to the job, so it is kept here and put
    // back below; otherwise later tests would read sizes in centimetres.
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    wxChoice* units = dynamic_cast<wxChoice*>(job->FindWindow(Job::kUnitChoice));
    ASSERT_NE(units, nullptr);
    // The same sheet in the other unit: 500.0 x 350.0 mm becomes 50.00 x 35.00 cm, with two
    // decimals instead of one.
    fptest::pickChoice(units, 1);
    EXPECT_EQ(tab->m_sheetValue->GetLabel().ToStdWstring(), L"50.00 x 35.00 cm");
    QVXSystem::Instance().SetUnit(unit);

    // The tool hides and shows the tab.
    wxCommandEvent toggle(wxEVT_TOOL, Job::kToggleParameters);
    job->ProcessWindowEvent(toggle);
    EXPECT_FALSE(tab->IsShown());
    EXPECT_FALSE(job->IsParamTabShown());
    job->ProcessWindowEvent(toggle);
    EXPECT_TRUE(tab->IsShown());
    EXPECT_TRUE(alerts_.empty());
    closeJob(job);
}

TEST_F(ImposeDialogs, SubmitDialogGivesItsSettingsAndKeepsItsChoices) {
    SubmitSettings in;
    in.outputFolder = OSPath(dir_.path().wstring());
    in.printRangeKind = 2;
    in.printRange = L"1-4";
    in.surfaces = 1;
    ImpoOutputRec result;
    // Sheets are counted over all signatures: 2 in the first and 1 in the second give the 3 that
    // the dialog's text names.
    result.PrintLayout.vSignatures.resize(2);
    result.PrintLayout.vSignatures[0].vSheets.resize(2);
    result.PrintLayout.vSignatures[1].vSheets.resize(1);
    {
        auto* dlg = new DlgSubmit(GetAcrobatFrame(), &result, in);
        EXPECT_EQ(dlg->m_sheetCount->GetLabel().ToStdWstring(), L"The imposition has 3 sheets.");
        EXPECT_EQ(dlg->m_folderText->GetValue().ToStdWstring(), dir_.path().wstring());
        EXPECT_TRUE(dlg->m_somePages->GetValue());
        EXPECT_EQ(dlg->m_surfaces->GetSelection(), 1);
        EXPECT_TRUE(dlg->m_oneFile->GetValue());
        EXPECT_FALSE(dlg->m_inHost->GetValue());

        // Invalid page lists keep the dialog open with the message.
        struct Case {
            const wchar_t* text;
            bool accepted;
        };
        // A range with two dashes and a letter are refused; blanks around a comma are allowed. The
        // order matters: the last text, "5", stays in the field and is the range expected from
        // GetSettings below.
        const Case cases[] = {
            {L"1-2-3", false}, {L"a", false}, {L"1-4, 7 ,9-12", true}, {L"5", true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
            alerts_.clear();
            // ChangeValue sets the text without sending a text event, so it is Accept itself that
            // finds the bad list.
            dlg->m_rangeText->ChangeValue(c.text);
            EXPECT_EQ(dlg->Accept(), c.accepted);
            EXPECT_EQ(alerts_.size(), c.accepted ? 0u : 1u);
        }
        fptest::pickChoice(dlg->m_marksColour, 1);
        fptest::pickChoice(dlg->m_outputMode, 2);
        fptest::pickChoice(dlg->m_surfaces, 2);
        // SetValue sends no event for a check box, so these two choices reach the dialog only
        // because it reads its controls.
        dlg->m_oneFile->SetValue(false);
        dlg->m_inHost->SetValue(true);
        // Accept also keeps the choices for later dialogs, which the second dialog below relies
        // on.
        ASSERT_TRUE(dlg->Accept());
        const SubmitSettings out = dlg->GetSettings();
        EXPECT_EQ(out.printRangeKind, 2);
        EXPECT_EQ(out.printRange, L"5");
        EXPECT_EQ(out.marksColour, 1);
        EXPECT_EQ(out.outputMode, 2);
        EXPECT_EQ(out.surfaces, 2);
        EXPECT_EQ(out.outputFolder.getPath(), dir_.path().wstring());
        const SubmitChoices choices = dlg->GetChoices();
        EXPECT_FALSE(choices.oneFile);
        EXPECT_TRUE(choices.inHost);
        EXPECT_FALSE(choices.addProofColor);
        // All pages clears the range.
        pickRadio(dlg->m_allPages);
        EXPECT_FALSE(dlg->m_rangeText->IsEnabled());
        // Read without another Accept: the settings follow the controls as they stand, and "all
        // pages" is kind 0 with an empty range, although "5" was accepted before.
        EXPECT_EQ(dlg->GetSettings().printRangeKind, 0);
        EXPECT_TRUE(dlg->GetSettings().printRange.empty());
        dlg->Destroy();
    }
    // The next dialog starts from the kept choices.
    auto* again = new DlgSubmit(GetAcrobatFrame(), &result, in);
    // The settings passed in are the same as for the first dialog, so the changed values can only
    // come from what that dialog kept.
    EXPECT_FALSE(again->m_oneFile->GetValue());
    EXPECT_TRUE(again->m_inHost->GetValue());
    EXPECT_EQ(again->m_marksColour->GetSelection(), 1);
    again->Destroy();
    fptest::pumpWindows();
}

} // namespace
