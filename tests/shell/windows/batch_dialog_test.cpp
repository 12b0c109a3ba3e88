// The batch commands' dialog callbacks over a dialog that stands for a tool's batch dialog, in
// the in-process host with windows: the dialog is made on the host's frame with the command's
// parameter record, runs inside the host's modal state, is gone when the callback returns, and
// only OK confirms.
#include "shell/batch_dialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <stdexcept>
#include <string>

#include "fpsdk/calls.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "tools/colour_management/dlg_cmm_batch.h"
#include "toolui/acrobat_frame.h"
#include "toolui/batch_dialog.h"

namespace {

// How the scripted user ends the dialog, and what the dialog saw.
struct BatchDialogScript {
    int button = wxID_CANCEL; // the button clicked; 0: the window's close box
    // When set, actAsScripted closes the window and never looks at button, so the 0 in button is
    // only a placeholder.
    bool closeBox = false;
    // The maker tests throwInMaker first, so a script with both flags set throws.
    bool makeNone = false;
    bool throwInMaker = false;
    // Filled only once a shown dialog acts its script; an empty text therefore means that no
    // dialog ran.
    std::string seenText;
    bool parentIsFrame = false;
    bool hostModal = false;
    bool destroyed = false;
};
// The maker receives just a parent and the parameter record, so the script reaches it and the
// dialog through this pointer. A test has to set it before it calls a batch callback, because the
// maker and actAsScripted use it unchecked.
BatchDialogScript* g_batchScript = nullptr;

// Edits the parameter text (a std::string) in a field; OK writes it back.
class ScriptedBatchDialog : public wxDialog {
public:
    // The dialog keeps the params pointer without owning it; the string has to outlive the dialog
    // because OK writes through it.
    ScriptedBatchDialog(wxWindow* parent, std::string* params)
        : wxDialog(parent, wxID_ANY, "Batch"), params_(params) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        field_ = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(*params));
        sizer->Add(field_, 0, wxEXPAND | wxALL, 5);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
        SetSizerAndFit(sizer);
        // Button clicks travel up from the button to the dialog and arrive here first. The text is
        // copied back for OK alone, and Skip then lets wxDialog's own handling end the modal loop;
        // without it the callback would not return.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            if (e.GetId() == wxID_OK)
                *params_ = field_->GetValue().utf8_string();
            e.Skip();
        });
        // This event comes while the dialog is being shown, before its modal loop runs. CallAfter
        // queues the script so that it acts inside that loop, where the host's modal state can be
        // observed and a click can end the dialog.
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
            e.Skip();
            CallAfter([this] { actAsScripted(); });
        });
    }
    // Records real destruction, which a merely hidden dialog would not give. The check covers a
    // dialog deleted while no script is set.
    ~ScriptedBatchDialog() override {
        if (g_batchScript)
            g_batchScript->destroyed = true;
    }

private:
    // Takes its observations first, then edits the field and ends the dialog. With "Set A" as the
    // parameter, seenText is "Set A" and the field holds "Set A edited".
    void actAsScripted() {
        BatchDialogScript& s = *g_batchScript;
        s.seenText = field_->GetValue().utf8_string();
        s.parentIsFrame = GetParent() == GetAcrobatFrame();
        s.hostModal = AVAppIsModal();
        // The edit is made whichever way the dialog ends, so unchanged parameters after Cancel
        // show that the edit was dropped and not that there was none.
        field_->ChangeValue(wxString::FromUTF8(s.seenText + " edited"));
        // Closing a wxDialog counts as a cancel, so the button handler above does not write the
        // parameters back.
        if (s.closeBox) {
            Close();
            return;
        }
        // If the dialog has no button with this id, the event goes to the dialog itself and still
        // reaches the bound handler.
        wxWindow* button = FindWindow(s.button);
        wxCommandEvent click(wxEVT_BUTTON, s.button);
        click.SetEventObject(button);
        (button ? button : this)->GetEventHandler()->ProcessEvent(click);
    }
    std::string* params_;
    wxTextCtrl* field_;
};

// The record arrives untyped, and the cast is right only because the tests pass a std::string. The
// new dialog is handed to the caller, and the tests expect it to be destroyed by the time the
// callback returns.
wxDialog* makeScriptedBatchDialog(wxWindow* parent, void* params) {
    if (g_batchScript->throwInMaker)
        throw std::runtime_error("the dialog's resources are missing");
    if (g_batchScript->makeNone)
        return nullptr;
    return new ScriptedBatchDialog(parent, static_cast<std::string*>(params));
}

} // namespace

// A row's kind has to be the one its callback serves, or the callback finds no scripted maker.
// Taken together, the rows run four callbacks through the same dialog and cover OK, Cancel and the
// close box.
TEST(BatchDialogs, OnlyOkConfirmsAndTheDialogIsGoneAfterwards) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* what;
        bool (*callback)(void*, int32_t);
        BatchDialogKind kind;
        BatchDialogScript script;
        bool answer;
        const char* paramsAfter;
    };
    auto script = [](int button, bool closeBox = false) {
        BatchDialogScript s;
        s.button = button;
        s.closeBox = closeBox;
        return s;
    };
    const Case cases[] = {
        {"Cancel answers false and keeps the parameters", &ShowCmmBatchDialog,
         BatchDialogKind::ColourManagement, script(wxID_CANCEL), false, "Set A"},
        {"OK answers true with the edited parameters", &ShowCmmBatchDialog,
         BatchDialogKind::ColourManagement, script(wxID_OK), true, "Set A edited"},
        {"the close box is no confirmation", &ShowTrapBatchDialog, BatchDialogKind::Trapping,
         script(0, true), false, "Set A"},
        {"the spot-colour dialog confirmed", &ShowSpotBatchDialog, BatchDialogKind::SpotColours,
         script(wxID_OK), true, "Set A edited"},
        {"the coating dialog cancelled", &ShowCoatingBatchDialog, BatchDialogKind::Coating,
         script(wxID_CANCEL), false, "Set A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since the table is const and the dialog writes what it saw into the script.
        BatchDialogScript s = c.script;
        g_batchScript = &s;
        RegisterBatchDialogMaker(c.kind, &makeScriptedBatchDialog);
        std::string params = "Set A";
        // The call blocks until the scripted dialog has ended, so the script's observations can be
        // read straight afterwards.
        EXPECT_EQ(c.callback(&params, 0), c.answer);
        EXPECT_EQ(params, c.paramsAfter);
        EXPECT_EQ(s.seenText, "Set A");
        EXPECT_TRUE(s.parentIsFrame);
        EXPECT_TRUE(s.hostModal);
        // hostModal was read while the dialog ran; together the two checks show that the modal
        // state was entered and left again.
        EXPECT_FALSE(AVAppIsModal());
        EXPECT_TRUE(s.destroyed);
        RegisterBatchDialogMaker(c.kind, nullptr);
        // The pointer refers to this pass's local script and must be cleared before that goes out
        // of scope.
        g_batchScript = nullptr;
    }
}

// None of these rows may get as far as a running dialog. The answer has to be false, the
// parameters unchanged and the host not modal, even when the maker throws.
TEST(BatchDialogs, AFailureAnswersFalseWithoutADialogLeft) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* what;
        bool registered;
        bool makeNone;
        bool throwInMaker;
        bool withParams;
    };
    const Case cases[] = {
        {"no dialog registered for the command", false, false, false, true},
        {"the maker makes no dialog", true, true, false, true},
        {"the maker throws", true, false, true, true},
        {"no parameter record", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchDialogScript s;
        // OK is scripted on purpose: a dialog that came up by mistake would answer true and leave
        // "Set B edited", which the checks below would catch.
        s.button = wxID_OK;
        s.makeNone = c.makeNone;
        s.throwInMaker = c.throwInMaker;
        g_batchScript = &s;
        RegisterBatchDialogMaker(BatchDialogKind::Trapping,
                                 c.registered ? &makeScriptedBatchDialog : nullptr);
        std::string params = "Set B";
        // In the row without a record the maker is registered, and the scripted dialog would
        // dereference the null pointer, so the callback has to answer before making it.
        EXPECT_FALSE(ShowTrapBatchDialog(c.withParams ? &params : nullptr, 0));
        EXPECT_EQ(params, "Set B");
        EXPECT_FALSE(AVAppIsModal());
        EXPECT_TRUE(s.seenText.empty());
        RegisterBatchDialogMaker(BatchDialogKind::Trapping, nullptr);
        g_batchScript = nullptr;
    }
}

// The colour-management tool's own dialog through the command's callback: the user's Cancel
// answers false and leaves the set name, OK answers true.
TEST(BatchDialogs, TheColourManagementDialogAnswersThroughTheCallback) {
    WINDOWTEST_NEED_HOST();
    settingstest::Settings settings;
    // As the batch wrapper registers it at start-up.
    RegisterBatchDialogMaker(BatchDialogKind::ColourManagement, &MakeCmmBatchDialog);
    for (const int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button);
        // Stays empty if no modal dialog is found, and then the check for "frame" fails.
        std::string shownOn;
        // The user clicks the button of the modal dialog the callback shows.
        wxTheApp->CallAfter([&] {
            // Queued before the callback is called, this runs in the modal loop that the callback
            // starts. It searches the top-level windows because the test gets no pointer to the
            // dialog.
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(w);
                if (!dialog || !dialog->IsModal())
                    continue;
                shownOn = dialog->GetParent() == GetAcrobatFrame() ? "frame" : "other";
                if (wxWindow* b = dialog->FindWindow(button)) {
                    wxCommandEvent click(wxEVT_BUTTON, button);
                    click.SetEventObject(b);
                    b->GetEventHandler()->ProcessEvent(click);
                }
            }
        });
        // Only Cancel is held to leaving this name alone; for OK the test checks the answer and
        // not the name written.
        std::string name = "No such set";
        EXPECT_EQ(ShowCmmBatchDialog(&name, 0), button == wxID_OK);
        EXPECT_EQ(shownOn, "frame");
        if (button == wxID_CANCEL)
            EXPECT_EQ(name, "No such set");
        EXPECT_FALSE(AVAppIsModal());
    }
    RegisterBatchDialogMaker(BatchDialogKind::ColourManagement, nullptr);
}
