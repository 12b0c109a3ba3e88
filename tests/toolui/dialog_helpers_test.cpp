// The shared window helpers (message boxes in the host's modal state, display scale, ellipsized
// labels, window rectangles placed on a display, the text after a key, key handlers passing keys
// on), the path entries, and the model-bound helpers (parameter-set choices, deleting a set,
// page-range controls, choosing the files of a run).
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "views/view_state.h"

namespace {

// A model with a set folder of the test's own under a user-data folder of its own.
class SetModel : public DialogData {
public:
    const char* GetSetFolderName() const override { return "HelperSets"; }
};

class HelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ =
            new wxFrame(GetAcrobatFrame(), wxID_ANY, "helpers", wxPoint(60, 60), wxSize(500, 300));
        panel_ = new wxPanel(frame_);
    }
    void TearDown() override {
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
        if (frame_)
            frame_->Destroy();
        fptest::pumpWindows();
    }
    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

} // namespace

TEST_F(HelpersTest, MessageBoxesRunInTheHostsModalStateOnce) {
    std::vector<std::string> seen;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        seen.push_back(d.GetMessage().utf8_string() + "|" + d.GetCaption().utf8_string() + "|" +
                       (AVAppIsModal() ? "modal" : "not modal"));
        return kResultYes;
    });
    EXPECT_EQ(DialogWxBasic::ShowMessageDlg(frame_, "Delete?", kStyleYesNoQuestion), kResultYes);
    EXPECT_EQ(DialogWxBasic::ShowMessageDlgId(frame_, "IDS_STAT_HELP", wxOK), kResultYes);
    EXPECT_FALSE(AVAppIsModal());
    EXPECT_EQ(seen, (std::vector<std::string>{"Delete?|Folioprep|modal", "Help|Folioprep|modal"}));
    EXPECT_EQ(kStyleYesNoQuestion, wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(kStyleYesNoCancelQuestion, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // Over a dialog that runs modally the host's modal state is not entered again.
    auto* modal = new wxDialog(GetAcrobatFrame(), wxID_ANY, "modal");
    size_t depth = 0;
    wxTheApp->CallAfter([&] {
        AVWindow outer = AcrobatBeginModal(modal->GetHandle());
        KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
            depth = fphost::Views::instance().modalStack.size();
            return kResultOK;
        });
        DialogWxBasic::ShowMessageDlg(modal, "Inner", wxOK);
        AcrobatEndModal(outer);
        modal->EndModal(wxID_OK);
    });
    modal->ShowModal();
    EXPECT_EQ(depth, 1u);
    EXPECT_FALSE(AVAppIsModal());
    modal->Destroy();
}

TEST_F(HelpersTest, SizesLabelsAndTheTextAfterAKey) {
    EXPECT_EQ(DialogWxBasic::DisplayScaleOf(96), 1.0);
    EXPECT_EQ(DialogWxBasic::DisplayScaleOf(100), 1.0);
    EXPECT_DOUBLE_EQ(DialogWxBasic::DisplayScaleOf(144), 1.35);

    auto* label = new wxStaticText(panel_, wxID_ANY, "", wxDefaultPosition, wxSize(400, -1),
                                   wxST_NO_AUTORESIZE);
    DialogWxBasic::SetEllipsizedLabel(label, "A label that fits", 4,
                                      DialogWxBasic::LabelTip::FullText);
    EXPECT_EQ(label->GetLabel(), "A label that fits");
    EXPECT_EQ(label->GetToolTipText(), "");
    label->SetSize(30, -1);
    DialogWxBasic::SetEllipsizedLabel(label, "A rather long label of the tool", 4,
                                      DialogWxBasic::LabelTip::FullText);
    EXPECT_EQ(label->GetLabel(), "A rat...");
    EXPECT_EQ(label->GetToolTipText(), "A rather long label of the tool");

    auto* entry = new wxTextCtrl(panel_, wxID_ANY, "abcd");
    struct Case {
        int from, to;
        int key;
        const char* result;
    };
    const Case cases[] = {
        {0, 0, 8, "abcd"},  {2, 2, 8, "acd"},  {1, 3, 8, "ad"},      {4, 4, 127, "abcd"},
        {1, 1, 127, "acd"}, {1, 3, 127, "ad"}, {2, 2, 'x', "abxcd"}, {0, 4, 'z', "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        entry->SetSelection(c.from, c.to);
        EXPECT_EQ(DialogWxBasic::PreviewTextAfterKey(c.key, entry), c.result);
    }
    int values[] = {5, -2, 9, 0};
    qsort(values, 4, sizeof(int), DialogWxBasic::CompareInts);
    EXPECT_EQ(values[0], -2);
    EXPECT_EQ(values[3], 9);
}

TEST_F(HelpersTest, StoredWindowRectanglesArePlacedOnADisplay) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect whole = wxDisplay(0u).GetGeometry();
    struct Case {
        const char* name;
        wxPoint pos;
        wxSize size;
        bool maximised;
        wxPoint expectedPos;
        wxSize expectedSize;
    };
    const Case cases[] = {
        {"inside stays", {100, 100}, {300, 200}, false, {100, 100}, {300, 200}},
        {"below the bottom moves up",
         {100, area.GetBottom() - 50},
         {300, 200},
         false,
         {100, area.GetBottom() + 1 - 200},
         {300, 200}},
        {"beyond the right edge moves left",
         {area.GetRight() - 100, 50},
         {300, 200},
         false,
         {area.GetRight() + 1 - 300, 50},
         {300, 200}},
        {"wider than the area is cut",
         {area.x, 0},
         {area.width + 400, 100},
         false,
         {area.x, 0},
         {area.width, 100}},
        {"on a display that is gone: centred",
         {area.width * 5, area.height * 5},
         {400, 300},
         false,
         {whole.width / 2 - 200, whole.height / 2 - 150},
         {400, 300}},
        {"maximised",
         {area.x - 8, area.y - 8},
         {area.width + 16, area.height + 16},
         true,
         {area.x - 8, area.y - 8},
         {area.width + 16, area.height + 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxPoint pos = c.pos;
        wxSize size = c.size;
        EXPECT_EQ(DialogWxBasic::FitWindowRectToDisplay(pos, size), c.maximised);
        EXPECT_EQ(pos, c.expectedPos);
        EXPECT_EQ(size, c.expectedSize);
    }
}

TEST_F(HelpersTest, KeysOfChildWindowsReachTheToolWindow) {
    auto* inner = new wxPanel(panel_);
    auto* entry = new wxTextCtrl(inner, wxID_ANY);
    int reached = 0;
    panel_->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        ++reached;
        e.Skip();
    });
    fptest::sendKey(entry, 'A');
    EXPECT_EQ(reached, 0); // key events do not travel up by themselves
    DialogWxBasic::PushTBEvtHandlers(panel_);
    fptest::sendKey(entry, 'A');
    EXPECT_EQ(reached, 1);
    DialogWxBasic::PopTBEvtHandlers(panel_);
    fptest::sendKey(entry, 'A');
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(entry->GetEventHandler(), entry);
}

TEST_F(HelpersTest, PathEntriesAndPathToolTips) {
    auto* path = new KVUITextPathCtrl(panel_, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1));
    int changes = 0;
    path->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++changes; });
    const std::string gruen = "/data/Gr\xC3\xBCn \xE8\x89\xB2/job.pdf";
    KVUITextPathCtrl::SetPath(path, gruen.c_str(), TextBuffer::Copied);
    EXPECT_EQ(changes, 0);
    EXPECT_STREQ(GetTextBuffer(), gruen.c_str());
    EXPECT_EQ(KVUITextPathCtrl::GetPath(path, TextBuffer::Untouched), gruen);
    KVUITextPathCtrl::SetFolder(path, "/data/", TextBuffer::Untouched);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(path->GetValue(), "/data");
    KVUITextPathCtrl::SetFolder(path, "/data//", TextBuffer::Untouched);
    EXPECT_EQ(path->GetValue(), "/data/");
    KVUITextPathCtrl::SetFolder(path, "", TextBuffer::Untouched);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(path->GetValue(), "");
    KVUITextPathCtrl::SetPath(path, static_cast<const char*>(nullptr), TextBuffer::Untouched);
    EXPECT_EQ(path->GetValue(), "");

    auto* label = new wxStaticText(panel_, wxID_ANY, "file", wxDefaultPosition, wxSize(600, -1),
                                   wxST_NO_AUTORESIZE);
    SetPathToolTip(label, "/a/b.pdf", TextBuffer::Untouched);
    EXPECT_EQ(label->GetToolTipText(), "");
    label->SetSize(20, -1);
    SetPathToolTip(label, "/a/b.pdf", TextBuffer::Untouched);
    EXPECT_EQ(label->GetToolTipText(), "/a/b.pdf");
    EXPECT_EQ(label->GetLabel(), "file");
    SetPathToolTip(label, "", TextBuffer::Untouched);
    EXPECT_EQ(label->GetToolTipText(), "");
}

TEST_F(HelpersTest, ParameterSetChoicesAndDeletingASet) {
    fptest::TempDir user;
    setenv("KV_STD_USERDATA", user.path().c_str(), 1);
    ToolEnvironment* previous =
        ToolEnvironment::Set(new ToolEnvironment(ToolEnvironment::Get()->PluginFolder()));
    std::filesystem::create_directories(user / "HelperSets");
    for (const char* name : {"gold.json", "Alpha.json", "cyan.json"})
        fptest::writeFile(user / "HelperSets" / name, "{}");
    SetModel model;
    model.LoadSetNames();
    EXPECT_EQ(model.setNames(), (std::vector<std::string>{"Alpha.json", "cyan.json", "gold.json"}));
    model.SelectSet(2);
    auto* choice = new wxChoice(panel_, wxID_ANY);
    choice->Append("first entry");
    DialogWxBasic::FillParameterSetChoice(choice, &model, {.suffix = ".json", .clearFirst = false});
    EXPECT_EQ(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetString(1), "Alpha");
    EXPECT_EQ(choice->GetSelection(), 3);
    DialogWxBasic::FillParameterSetChoice(choice, &model, {.suffix = ".json", .clearFirst = true});
    EXPECT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetSelection(), 2);

    // Deleting asks with the set's name (the language text's "%s"), then deletes the file, the
    // entry and selects the neighbouring set.
    std::string asked;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        asked = d.GetMessage().utf8_string();
        return kResultYes;
    });
    EXPECT_EQ(DialogWxBasic::DeleteParameterSet(choice, &model, 2, 0), 1);
    EXPECT_EQ(asked, "Delete the parameter set \"gold\"?");
    EXPECT_FALSE(std::filesystem::exists(user / "HelperSets" / "gold.json"));
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(model.GetCurrentSetName(), "cyan.json");
    EXPECT_EQ(choice->GetSelection(), 1);
    // A name taken from outside that leaves the set folder is not deleted; the message list
    // says so.
    fptest::writeFile(user / "outside.json", "{}");
    // Selecting such a name is refused; one that reached the list all the same is not deleted.
    EXPECT_FALSE(model.SelectSetByName("../outside.json"));
    EXPECT_EQ(model.GetCurrentSetName(), "cyan.json");
    model.SelectSet(model.AddSetName("../outside.json"));
    auto* list = new wxListCtrl(panel_, wxID_ANY, wxDefaultPosition, wxSize(400, 100),
                                wxLC_REPORT | wxLC_NO_HEADER);
    list->InsertColumn(0, wxEmptyString);
    list->SetColumnWidth(0, 380);
    ReportWxList messages(list);
    ToolRunContext run(GetStringTable());
    run.reportList = &messages;
    model.AttachDocument(&run, nullptr);
    choice->Append("../outside");
    choice->SetSelection(2);
    EXPECT_EQ(DialogWxBasic::DeleteParameterSet(choice, &model, 2, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(user / "outside.json"));
    ASSERT_EQ(messages.GetRowCount(), 1);
    EXPECT_EQ(messages.GetRowText(0), L"The parameter set could not be deleted.");
    // No answer "Yes": nothing happens.
    KVFPMessageDlg::SetAnswerSeam([](KVFPMessageDlg&) { return kResultNo; });
    EXPECT_EQ(DialogWxBasic::DeleteParameterSet(choice, &model, 1, 0), 0);
    EXPECT_EQ(choice->GetCount(), 3u);
    delete ToolEnvironment::Set(previous);
    unsetenv("KV_STD_USERDATA");
}

TEST_F(HelpersTest, ChoosingTheFilesOfARunOverSeveralFiles) {
    PDDoc pd = PDDocCreate();
    for (int i = 0; i < 4; ++i)
        PDPageRelease(PDDocCreatePage(pd, i - 1, ASFixedRect{0, 200 << 16, 300 << 16, 0}));
    AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
    DialogData model;
    ToolRunContext run(GetStringTable());
    model.AttachDocument(&run, doc);
    model.InitPageRange(model.GetNumPages());
    int questions = 0;
    int answer = kResultYes;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        ++questions;
        return answer;
    });
    wxString title;
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        title = dynamic_cast<wxFileDialog&>(d).GetMessage();
        return DialogWxFile::Answer{wxID_OK, {L"/in/a.pdf", L"/in/b.pdf"}};
    });
    char** paths = nullptr;
    int count = 0;
    // As a caller may hold it from an earlier run: only a Yes keeps the range.
    FileRange forAll = FileRange::SelectionKept;
    const wxString fallback = "Files";
    // The whole document selected: no question, every page of each file.
    EXPECT_TRUE(DialogWxBasic::ChooseInputFiles(frame_, &model, &paths, &count, nullptr, &forAll,
                                                &fallback, nullptr, 4));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(forAll, FileRange::AllPages);
    EXPECT_EQ(title, "Files");
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(paths[0], "/in/a.pdf");
    for (int i = 0; i < count; ++i)
        delete[] paths[i];
    delete[] paths;
    // Part of the document: asked; Yes uses the range for all, Cancel chooses nothing.
    model.SetPageRangeText("2-3");
    EXPECT_TRUE(DialogWxBasic::ChooseInputFiles(frame_, &model, &paths, &count, "IDS_STAT_HELP",
                                                &forAll, nullptr, nullptr, 4));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(forAll, FileRange::SelectionKept);
    EXPECT_EQ(title, "Help");
    for (int i = 0; i < count; ++i)
        delete[] paths[i];
    delete[] paths;
    // No takes every page of every file.
    answer = kResultNo;
    EXPECT_TRUE(DialogWxBasic::ChooseInputFiles(frame_, &model, &paths, &count, nullptr, &forAll,
                                                nullptr, nullptr, 4));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(forAll, FileRange::AllPages);
    for (int i = 0; i < count; ++i)
        delete[] paths[i];
    delete[] paths;
    answer = kResultCancel;
    EXPECT_FALSE(DialogWxBasic::ChooseInputFiles(frame_, &model, &paths, &count, nullptr, &forAll,
                                                 nullptr, nullptr, 4));
    model.DetachDocument();
    AVDocClose(doc, true);
    PDDocRelease(pd);
}

namespace {

// A model that sets its share of the host's view switches directly.
class ViewBlockingData : public DialogData {
public:
    void block(int value) { setDisableView(value); }
};

int disabledViews() {
    return AVAppGetNamedValue("KRVSDisableView", -1);
}

} // namespace

TEST_F(HelpersTest, TheViewSwitchesStayBlockedWhileAnyModelIsBound) {
    PDDoc pd = PDDocCreate();
    PDPageRelease(PDDocCreatePage(pd, -1, ASFixedRect{0, 200 << 16, 300 << 16, 0}));
    AVDoc doc = AVDocOpenFromPDDoc(pd, nullptr);
    ToolRunContext run(GetStringTable());
    {
        DialogData first, second;
        first.AttachDocument(&run, doc);
        EXPECT_EQ(disabledViews(), 3);
        second.AttachDocument(&run, doc);
        first.DetachDocument();
        EXPECT_EQ(disabledViews(), 3) << "the second model is still bound";
        second.DetachDocument();
        EXPECT_EQ(disabledViews(), 0);
        first.AttachDocument(&run, doc);
        EXPECT_EQ(disabledViews(), 3);
    }
    EXPECT_EQ(disabledViews(), 0) << "a model destroyed while bound takes its value away";

    // The value is the union of the models' own values.
    auto alternate = std::make_unique<ViewBlockingData>();
    ViewBlockingData wireframe;
    alternate->block(1);
    wireframe.block(2);
    EXPECT_EQ(disabledViews(), 3);
    wireframe.block(0);
    EXPECT_EQ(disabledViews(), 1);
    wireframe.block(2);
    alternate.reset();
    EXPECT_EQ(disabledViews(), 2);
    wireframe.block(0);
    EXPECT_EQ(disabledViews(), 0);
    AVDocClose(doc, true);
    PDDocRelease(pd);
}
