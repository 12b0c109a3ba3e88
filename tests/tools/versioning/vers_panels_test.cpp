// The versioning window's two panels in the in-process host with windows (Xvfb), over ReportLab
// leaflets (EN, FR, and DE whose orange box on page 2 moved): the selection panel's type
// buttons, keys and Space toggles as a table of steps with the events they send, stepping to
// the differing page after a compare, the side list's clicks and cursor keys; the parameter
// panel's ink layers through the cell editor and the layer popup, the Ctrl+C copy of the
// message list, Combine from the panel against the model's run headless (mutool trace and
// qpdf --json equal, dates masked), and the write-back question answered Yes when the
// write-back fails.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/tool_factories.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/av_types.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/versioning/dlg_version.h"
#include "tools/versioning/vers_dlg_para.h"
#include "tools/versioning/vers_dlg_report.h"
#include "tools/versioning/vers_dlg_selection.h"
#include "tools/versioning/vers_docs_view.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/vers_factory.h"
#include "tools/versioning/vers_frame.h"
#include "tools/versioning/vers_view.h"
#include "tools/versioning/version_data.h"
#include "tools/versioning/version_report_prefs.h"
#include "toolui/doc_container.h"
#include "toolui/go_node.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "toolui/version_report_service.h"
#include "versioning_fixture.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// The string events a panel sends.
struct PanelEvents : GEVNotify {
    // Keeps the name and the first number in sending order. The other two arguments are dropped,
    // so a test that needs them must extend the pair first.
    void Event(const std::wstring& name, int a, int, int) override { events.emplace_back(name, a); }
    // The names come back in the order they were sent and with repeats, so comparing this list
    // with an expected one checks order and count as well as content.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const auto& e : events)
            out.push_back(e.first);
        return out;
    }
    std::vector<std::pair<std::wstring, int>> events;
};

// Keys held as the host reports them.
struct HeldKeys {
    // Overwrites the host's one shared modifier word, and the destructor sets it to 0 rather than
    // to its former value. A holder nested inside another would therefore end the outer one's keys
    // too, so keep each in a block of its own around the input it is meant for.
    explicit HeldKeys(unsigned keys) { fphost::Views::instance().modifiers = keys; }
    ~HeldKeys() { fphost::Views::instance().modifiers = 0; }
};

// Each test gets a fresh temporary folder with its own leaflets, while the window factory, the
// modifier keys and the dialog answer seam are shared by the whole process. TearDown therefore has
// to put those back, whatever state the test body stopped in.
class VersPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        costest::bindHost();
        // An assertion failing here is fatal, so GoogleTest does not enter the test body. DE is
        // the one spec with its fields written out, and its last field sets it apart from EN and
        // FR; the compare results further down rest on that one difference.
        ASSERT_TRUE(
            verstest::makeLeaflets(folder_, {{"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true},
                                             {"Leaflet_EN.pdf", "EN"},
                                             {"Leaflet_FR.pdf", "FR"}}));
        // Registered before a test reaches Continue in the start dialog, because openFrame expects
        // that button to leave a VersFrame in the factory.
        SetVersionFrameOpener(&OpenVersionFrame);
    }
    // GoogleTest runs this even when SetUp stopped early, hence the host check first: without a
    // window host there is nothing to pump or destroy. The order below matters: shared state, then
    // the test's own panel, then the windows that hold the models.
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        fphost::Views::instance().modifiers = 0;
        // Some answer functions capture locals of the test body by reference, and those are gone
        // by now. The seam is emptied before Exit, so that a question raised while the windows go
        // cannot call into them.
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        // A panel of this test's own goes before the window whose model it points to.
        if (host_) {
            // Destroy on a wxWidgets frame only queues the deletion. The pump lets it happen here,
            // while the model the panel points to still exists.
            host_->Destroy();
            fptest::pumpWindows();
        }
        VersFactory::Instance()->Exit();
        fptest::pumpWindows();
    }
    // Through the start dialog: every leaflet selected, Continue (fileType 1: with a base file).
    VersFrame* openFrame(int fileType = 0, const fs::path& folder = fs::path()) {
        // Every failure in this function ends in a null pointer, so callers assert on the result
        // before they use it.
        auto* m = new VersionData();
        // The settings come first and the test's own values after them, so the file type and
        // folder given here stand whatever InitSettings puts into those fields.
        m->InitSettings();
        m->fileType = fileType;
        // An empty folder argument stands for the fixture's three leaflets. The slash is appended
        // here, so callers pass the path without one.
        m->documentFolder = (folder.empty() ? folder_ : folder).string() + "/";
        ShowVersionDialog(m);
        DlgVersion* d = GetVersionDialog();
        if (!d || !fptest::showAndSettle(d))
            return nullptr;
        // Rows are selected by setting their state, not by clicks. EnableControls is then called
        // directly, so the dialog's controls match the selection before Continue is pressed.
        for (long r = 0; r < d->m_listFiles->GetItemCount(); ++r)
            d->m_listFiles->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        d->EnableControls();
        fptest::clickButton(d->m_buttonContinue);
        fptest::pumpWindows();
        // Exactly one window is accepted. A test that opens a second one has to close the first
        // and pump before it calls this again, or it gets null although the new window opened.
        const std::vector<VersFrame*> frames = VersFactory::Instance()->Frames();
        if (frames.size() != 1 || !fptest::showAndSettle(frames[0]))
            return nullptr;
        return frames[0];
    }
    // A panel of the window's model with its events recorded, in a window of its own.
    VersDlgSelection* ownSelection(VersionData* model) {
        // Use this once per test: host_ has room for one window, and a second call would lose the
        // first one's pointer, leaving TearDown unable to destroy it. The panel is a child of the
        // frame and is deleted with it.
        host_ = new wxFrame(nullptr, wxID_ANY, "selection");
        auto* panel = new VersDlgSelection(host_, model, &events_);
        host_->Fit();
        fptest::showAndSettle(host_);
        return panel;
    }
    // Must stay declared before folder_, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    fptest::TempDir dir_;
    fs::path folder_ = dir_ / "set";
    verstest::ToolImages images_;
    PanelEvents events_;
    wxFrame* host_ = nullptr;
};

// qpdf --json of the file with the dates and the file identifier masked.
std::string maskedJson(const fs::path& file) {
    // Masks by key and by value: anything under /ID, and strings that begin with D: and a digit,
    // with or without the u: prefix, so that u:D:1 becomes DATE while a text such as DE stays. The
    // keys are sorted on output, so their order in a dictionary makes no difference. If qpdf
    // yields no JSON, json.loads raises before the print.
    const char* script = R"PY(
import json, re, subprocess, sys
data = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, text=True).stdout)
def mask(v):
    if isinstance(v, dict):
        return {k: ('ID' if k == '/ID' else mask(x)) for k, x in v.items()}
    if isinstance(v, list):
        return [mask(x) for x in v]
    if isinstance(v, str) and re.match(r'^(u:)?D:\d', v):
        return 'DATE'
    return v
print(json.dumps(mask(data), sort_keys=True))
)PY";
    return verstest::python(script, {file.string()}).out;
}

// mutool trace of the file without its first line, which names the file.
std::string trace(const fs::path& file) {
    // Output without a line break gives an empty string. Callers check for that before comparing,
    // since two failed traces would otherwise count as equal.
    const std::string out = fptest::runProgram({"mutool", "trace", file.string()}).out;
    const size_t line = out.find('\n');
    return line == std::string::npos ? std::string() : out.substr(line + 1);
}

} // namespace

// The steps run in sequence on one panel and build on each other: the version inks hidden by the
// fourth step stay hidden until Space is pressed again in type 1. Inserting or moving a step
// changes what the later rows must expect.
TEST_F(VersPanelsTest, SelectionTypeButtonsKeysAndSpaceSendWhatTheViewNeeds) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersionData* model = f->Data();
    VersDlgSelection* s = ownSelection(model);
    // The table starts from type 1. If the panel began in type 4, the first step would send no
    // event, as its repeat in the second step shows.
    ASSERT_EQ(s->CurrentType(), 1);
    enum Kind { kButton, kKey };
    // The value is a control id for kButton and a key code for kKey: 49, 50, 56 and 57 are the
    // characters 1, 2, 8 and 9. The fields from type onwards are the state expected after the
    // step, not input.
    const struct {
        const char* name;
        Kind kind;
        int value;
        unsigned held;
        int type;
        std::vector<std::wstring> events;
        bool hide, zero;
        int highlight;
    } steps[] = {
        {"button of type 4", kButton, 203, 0, 4, {L"UpdatePage"}, false, false, 0},
        {"the same button again", kButton, 203, 0, 4, {}, false, false, 0},
        {"digit 2", kKey, 50, 0, 2, {L"UpdatePage"}, false, false, 0},
        {"space hides the version inks", kKey, 16, 0, 2, {L"UpdatePage"}, true, false, 0},
        {"Shift+space highlights 0 %", kKey, 16, AV_SHIFT, 2, {L"UpdatePage"}, true, true, 0},
        {"keypad 5", kKey, 329, 0, 5, {L"UpdatePage"}, true, true, 0},
        {"space in type 5 does nothing", kKey, 16, 0, 5, {}, true, true, 0},
        {"button of type 8", kButton, 207, 0, 8, {L"UpdatePage"}, true, true, 0},
        {"type 8 again without Shift", kButton, 207, 0, 8, {}, true, true, 0},
        {"Shift steps the highlight colour",
         kButton,
         207,
         AV_SHIFT,
         8,
         {L"UpdatePage"},
         true,
         true,
         1},
        {"and again", kKey, 56, AV_SHIFT, 8, {L"UpdatePage"}, true, true, 2},
        {"digit 1", kKey, 49, 0, 1, {L"UpdatePage"}, true, true, 2},
        {"space shows the version inks again", kKey, 16, 0, 1, {L"UpdatePage"}, false, true, 2},
        {"a key of no type", kKey, 57, 0, 1, {}, false, true, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so the expected list holds what this step alone sends; an empty
        // list means that the input had no effect on the view.
        events_.events.clear();
        // Lives to the end of the loop pass, so the keys are still held while the button or key
        // handler runs and are released before the next step.
        HeldKeys held(step.held);
        // The button ids follow the types at a distance of 199: id 203 is type 203 - 199 = 4 and
        // id 207 is type 8.
        if (step.kind == kButton)
            fptest::clickButton(s->TypeButton(step.value - 199));
        else
            s->OnViewKey(step.value);
        EXPECT_EQ(s->CurrentType(), step.type);
        EXPECT_EQ(model->GetDisplayType(), step.type);
        EXPECT_EQ(events_.names(), step.events);
        // The check box and the engine are compared separately, because the option has to reach
        // both. In type 5 the box keeps its earlier value although Space does nothing there.
        EXPECT_EQ(s->m_hideColours->GetValue(), step.hide);
        EXPECT_EQ(model->engine()->hideVersionInks(), step.hide);
        EXPECT_EQ(model->engine()->highlight(), step.zero);
        // The index moves when type 8 is chosen again with Shift held, here from 0 to 1 to 2, and
        // it also decides the picture below: index 2 gives 2 * (7 + 2) + 1 = 19, while type 4 has
        // 2 * (4 - 1) + 1 = 7.
        EXPECT_EQ(model->highlightColourIndex, step.highlight);
        // The type's button shows its selected picture: for type 8 the highlight colour's.
        EXPECT_EQ(s->ImageIndexOf(step.type, VersDlgSelection::ButtonImage::Selected),
                  step.type == 8 ? 2 * (7 + step.highlight) + 1 : 2 * (step.type - 1) + 1);
        // The options of the base parts' types 7 and 8 are off.
        EXPECT_EQ(s->m_hideColours->IsEnabled(), step.type < 7);
    }
    // Through the window: the page view's keys reach the window's own panel.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    // The character code serves as the key code, as 50 does for the digit 2 in the table. The
    // checks that follow read the window's own panel and the model, not the recorded panel s.
    key.m_keyCode = '6';
    f->HandleKey(key);
    EXPECT_EQ(f->Selection()->CurrentType(), 6);
    EXPECT_EQ(model->GetDisplayType(), 6);
}

TEST_F(VersPanelsTest, SelectionStepsToTheDifferingPageAndTheSideListPicksTheComparedVersion) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersionData* model = f->Data();
    VersDlgSelection* s = ownSelection(model);
    // Before a compare nothing to step to.
    for (int id = 210; id <= 213; ++id)
        EXPECT_FALSE(s->NavigationButton(id)->IsEnabled()) << id;
    // The master is DE (its page 2 moved the box): two compared versions in the list.
    ASSERT_EQ(model->GetSideChoiceCount(), 2);
    // With two compared versions the choice is a grid. The plain name label takes its place for a
    // set made of one file, which a later test covers.
    ASSERT_TRUE(s->m_sideGrid->IsShown());
    EXPECT_FALSE(s->m_sideName->IsShown());
    // Its rows and never fewer than four.
    EXPECT_GE(s->m_sideGrid->GetMinSize().y,
              s->m_sideGrid->GetColLabelSize() + 4 * s->m_sideGrid->GetDefaultRowSize());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(s->m_sideGrid->GetCellValue(row, 0).ToStdString(), model->GetSideChoiceText(row));
    ASSERT_TRUE(model->Compare());
    // The compare ran on the model directly, so this panel has to be told to look again. Until
    // then its navigation buttons still show the state before the compare.
    s->EnableControls();
    // The view stands on page index 0 and the one difference is at index 1. First, next and last
    // (210, 212 and 213) have a target, while previous (211) has none.
    EXPECT_TRUE(s->NavigationButton(210)->IsEnabled());
    EXPECT_TRUE(s->NavigationButton(213)->IsEnabled());
    EXPECT_TRUE(s->NavigationButton(212)->IsEnabled()) << "page 2 lies ahead";
    EXPECT_FALSE(s->NavigationButton(211)->IsEnabled());
    events_.events.clear();
    fptest::clickButton(s->NavigationButton(212));
    // Page numbers in the model count from 0, so 1 is the leaflet's page 2.
    EXPECT_EQ(model->GetCurrentPage(), 1);
    EXPECT_EQ(events_.names(), std::vector<std::wstring>{L"SelectActualPage"});
    EXPECT_FALSE(s->NavigationButton(212)->IsEnabled()) << "no difference after page 2";
    events_.events.clear();
    fptest::clickButton(s->NavigationButton(210));
    EXPECT_EQ(model->GetCurrentPage(), 1) << "page 2 is also the first";

    // A side row picks the compared version; Ctrl or Shift clicks change nothing.
    const int before = model->GetComparedRow();
    // With two rows numbered 0 and 1, subtracting from 1 gives the one not chosen, whichever the
    // model started with.
    const int other = 1 - before;
    // Sends the grid event itself with the modifier keys stored in it, so neither a pointer
    // position nor the host's shared modifier word takes part.
    auto click = [&](int row, bool ctrl, bool shift) {
        wxKeyboardState keys(ctrl, shift, false, false);
        wxGridEvent e(s->m_sideGrid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, s->m_sideGrid, row, 0, -1,
                      -1, true, keys);
        s->m_sideGrid->GetEventHandler()->ProcessEvent(e);
    };
    events_.events.clear();
    click(other, true, false);
    click(other, false, true);
    EXPECT_EQ(model->GetComparedRow(), before);
    EXPECT_TRUE(events_.events.empty());
    click(other, false, false);
    EXPECT_EQ(model->GetComparedRow(), other);
    // The compare state is announced before the page update, and the comparison fixes this order.
    EXPECT_EQ(events_.names(), (std::vector<std::wstring>{L"ShowCompareState", L"UpdatePage"}));
    // Cursor keys move the choice one row and stop at the ends.
    const int up = other == 0 ? WXK_DOWN : WXK_UP;
    // The direction was picked to lead back to the starting row. With other at 1 the first Up goes
    // from 1 to 0 and the second has nowhere to go; with other at 0 Down does the same towards 1.
    fptest::sendKey(s->m_sideGrid->GetGridWindow(), up);
    EXPECT_EQ(model->GetComparedRow(), before);
    fptest::sendKey(s->m_sideGrid->GetGridWindow(), up);
    EXPECT_EQ(model->GetComparedRow(), before) << "the end of the list";
}

TEST_F(VersPanelsTest, InkLayersChangeThroughTheCellEditorAndTheLayerPopup) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersDlgPara* p = f->Parameters();
    // This is the model's own table, not a copy made by the test, so changes made through the
    // panel can be read from it directly.
    SColTable* inks = f->Data()->inks();
    ASSERT_NE(inks, nullptr);
    int spot = -1, cyan = -1;
    for (int i = 0; i < inks->getCount(); ++i) {
        const std::string name = inks->at(i)->getName();
        // Both indexes stay at -1 when no ink has the name, and the assertions after the loop stop
        // the test before such a value is used as a row.
        spot = name == "Text Black" ? i : spot;
        cyan = name == "Cyan" ? i : cyan;
    }
    ASSERT_GE(spot, 0);
    ASSERT_GE(cyan, 0);
    // Ink i is row i of the grid. The rest of the test uses spot and cyan both as table index and
    // as row number and depends on this.
    ASSERT_EQ(p->m_inkGrid->GetNumberRows(), inks->getCount());
    // InkLayer counts the panel's choices: 0 for base, 1 for version, 2 for version put out as
    // black. The table stores less: choice 2 is layer 1 plus the alias Black, as the checks after
    // the popup show.
    EXPECT_EQ(p->InkLayer(spot), 1) << "the language text is the version's";
    EXPECT_EQ(p->InkLayer(cyan), 0);
    EXPECT_EQ(p->m_inkGrid->GetCellValue(spot, 1).ToStdWstring(), p->LayerNames()[1]);
    // The same layer again changes nothing.
    EXPECT_FALSE(p->SetInkLayer(spot, 1));
    // The cell editor's text: the spot ink becomes a base ink, its parts are dropped.
    f->Data()->engine()->prepareAll(2, 2, inks, f->Data()->Options(), nullptr, nullptr,
                                    VersEngine::VersionParts::Kept);
    // The parts must exist at this point, or the later check that they were dropped would pass
    // without anything having happened.
    ASSERT_NE(f->Data()->engine()->versionPart(0), nullptr);
    // Setting a cell's value from code sends no change event in wxGrid. The event is therefore
    // built by hand below, as if the cell editor had just closed on the new text.
    p->m_inkGrid->SetCellValue(spot, 1, wxString(p->LayerNames()[0]));
    wxGridEvent changed(p->m_inkGrid->GetId(), wxEVT_GRID_CELL_CHANGED, p->m_inkGrid, spot, 1);
    p->m_inkGrid->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(inks->at(spot)->getLayer(), 0);
    EXPECT_EQ(f->Data()->engine()->versionPart(0), nullptr) << "the parts go with the layer";

    // The popup over two selected rows, one a process ink: the black entry is off.
    wxMenu* shown = nullptr;
    // Takes the place of opening the menu, which would wait for a user. The pointer is read after
    // the right click has returned, so the menu has to outlive the handler.
    p->showPopup = [&](wxMenu& menu, const wxPoint&) { shown = &menu; };
    auto leftClick = [&](int row, bool shift) {
        wxKeyboardState keys(false, shift, false, false);
        wxGridEvent e(p->m_inkGrid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, p->m_inkGrid, row, 0, -1,
                      -1, true, keys);
        p->m_inkGrid->GetEventHandler()->ProcessEvent(e);
    };
    auto rightClick = [&](int row) {
        wxGridEvent e(p->m_inkGrid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, p->m_inkGrid, row, 0, 5,
                      5);
        p->m_inkGrid->GetEventHandler()->ProcessEvent(e);
    };
    leftClick(cyan, false);
    leftClick(spot, true);
    // The order of the two inks in the table is not fixed here, so the range is taken from the
    // smaller to the larger row. With cyan at 0 and spot at 4 it would be rows 0 to 4.
    const int low = std::min(cyan, spot), high = std::max(cyan, spot);
    std::vector<int> range;
    for (int r = low; r <= high; ++r)
        range.push_back(r);
    EXPECT_EQ(p->SelectedRows(), range) << "Shift selects the rows between";
    // The right click lands inside the selection and must leave it as it is: the process ink among
    // the selected rows is what turns the black entry off.
    rightClick(spot);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetMenuItemCount(), 3u);
    EXPECT_FALSE(shown->IsEnabled(VersDlgPara::kLayerMenuBase + 2));
    // The spot ink alone: black is offered, and choosing it puts the ink out as black.
    leftClick(spot, false);
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{spot});
    // Reset so that the menu from the first right click cannot satisfy the next assertion.
    shown = nullptr;
    rightClick(spot);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsEnabled(VersDlgPara::kLayerMenuBase + 2));
    // The ids of the entries are the base plus the layer choice, so + 2 picks black. The event
    // goes to the panel because the recorded menu was never opened and cannot send one.
    wxCommandEvent pick(wxEVT_MENU, VersDlgPara::kLayerMenuBase + 2);
    p->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(p->InkLayer(spot), 2);
    EXPECT_EQ(inks->at(spot)->getLayer(), 1);
    EXPECT_STREQ(inks->at(spot)->getAlias(), "Black");
    EXPECT_EQ(p->m_inkGrid->GetCellValue(spot, 1).ToStdWstring(), p->LayerNames()[2]);
    // A process ink is never put out as black.
    EXPECT_FALSE(p->SetInkLayer(cyan, 2));
    // Cursor keys move the selection one row; above the first row nothing moves.
    leftClick(0, false);
    // The key goes to the grid's inner window, which is the part of a wxGrid that has the cells
    // and takes their keyboard input.
    fptest::sendKey(p->m_inkGrid->GetGridWindow(), WXK_UP);
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{0});
    fptest::sendKey(p->m_inkGrid->GetGridWindow(), WXK_DOWN);
    EXPECT_EQ(p->SelectedRows(), std::vector<int>{1});
    // The panel's list of rows and the grid's visible selection are two separate records, and
    // moving by key has to keep them equal.
    EXPECT_TRUE(p->m_inkGrid->IsInSelection(1, 0));
}

TEST_F(VersPanelsTest, CtrlCCopiesTheSelectedMessagesAsLines) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersDlgPara* p = f->Parameters();
    ReportWxList* list = p->MessageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(f->Data()->runContext()->reportList, list) << "the runs report into the panel";
    // Opening the window may have left messages in the list. Emptying it makes the rows 0, 1 and 2
    // those added below.
    list->Clear();
    list->AddText(1, L"First message", ReportRepeat::Add);
    list->AddText(2, L"Second message", ReportRepeat::Add);
    list->AddText(0, L"Third message", ReportRepeat::Add);
    wxListCtrl* ctrl = p->m_messageListCtrl;
    ASSERT_EQ(ctrl->GetItemCount(), 3);
    ctrl->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The third message stays unselected, so the copied text also shows that the rest of the list
    // is left out.
    ctrl->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // A wxListEvent has no room for modifier keys. The panel has to get Ctrl from the host, which
    // is why the copying calls sit inside a HeldKeys block.
    auto press = [&](int code) {
        wxListEvent e(wxEVT_LIST_KEY_DOWN, ctrl->GetId());
        e.SetEventObject(ctrl);
        e.m_code = code;
        ctrl->GetEventHandler()->ProcessEvent(e);
    };
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here. The known
        // text makes a missing copy distinguishable from an empty clipboard.
        wxTheClipboard->SetData(new wxTextDataObject("before"));
        wxTheClipboard->Close();
    }
    press('C');
    // Reads the clipboard anew on each call. If it cannot be opened the result is empty, which
    // matches none of the expected texts.
    auto clipboard = [] {
        wxTextDataObject text;
        if (wxTheClipboard->Open()) {
            wxTheClipboard->GetData(text);
            wxTheClipboard->Close();
        }
        return text.GetText().ToStdWstring();
    };
    EXPECT_EQ(clipboard(), L"before") << "C without Ctrl copies nothing";
    {
        HeldKeys ctrlHeld(AV_CONTROL);
        press('C');
    }
    // Each message ends with a line break, the last one included, and the rows come in list order.
    EXPECT_EQ(clipboard(), L"First message\nSecond message\n");
    EXPECT_EQ(p->SelectedMessageText(), L"First message\nSecond message\n");
    {
        HeldKeys ctrlHeld(AV_CONTROL);
        press('A');
    }
    EXPECT_EQ(ctrl->GetSelectedItemCount(), 3);
}

TEST_F(VersPanelsTest, CombineFromThePanelWritesWhatTheModelWritesHeadless) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersDlgPara* p = f->Parameters();
    ASSERT_TRUE(p->m_combineButton->IsEnabled());
    // Setting a check box from code sends no event, so the click that follows is what lets the
    // panel act on it.
    p->m_useSubfolder->SetValue(true);
    fptest::clickButton(p->m_useSubfolder);
    p->m_subfolder->SetValue("Panel");
    // The entry is taken over when it loses the focus; without this the model would still have the
    // old subfolder when Combine runs.
    fptest::sendKillFocus(p->m_subfolder);
    EXPECT_EQ(f->Data()->subfolder, "Panel");
    fptest::clickButton(p->m_combineButton);
    fptest::pumpWindows();

    // Declared before the model that is attached to it, so it is destroyed after it.
    ToolRunContext run(nullptr);
    VersionData headless;
    headless.InitSettings();
    headless.CopySettings(*f->Data());
    // Set after CopySettings, which would otherwise bring back the window's values. The subfolder
    // of its own keeps the two sets of output side by side instead of one overwriting the other.
    headless.documentFolder = folder_.string();
    headless.subfolder = "Model";
    ASSERT_TRUE(headless.AttachDocument(&run, nullptr));
    ASSERT_TRUE(headless.PrepareDocuments()) << doctest::messages(*run.info());
    // The master is looked up by name, because an index in the window's engine need not mean the
    // same file in an engine that was filled separately.
    for (int j = 0; j < headless.engine()->count(); ++j)
        if (headless.engine()->name(j) ==
            f->Data()->engine()->name(f->Data()->engine()->masterIndex()))
            headless.SetMaster(j);
    ASSERT_TRUE(headless.Combine()) << doctest::messages(*run.info());
    for (const char* lang : {"DE", "EN", "FR"}) {
        SCOPED_TRACE(lang);
        const std::string name = std::string("Leaflet_") + lang + ".Vers.pdf";
        const fs::path panel = folder_ / "Panel" / name, model = folder_ / "Model" / name;
        ASSERT_TRUE(fs::exists(panel));
        ASSERT_TRUE(fs::exists(model));
        EXPECT_EQ(costest::qpdfCheck(panel), "");
        const std::string t = trace(panel);
        EXPECT_FALSE(t.empty());
        // Compared as a plain condition, so a failure prints the short message and not two
        // complete traces.
        EXPECT_TRUE(t == trace(model)) << "the painting calls differ";
        const std::string j = maskedJson(panel);
        EXPECT_FALSE(j.empty());
        EXPECT_TRUE(j == maskedJson(model)) << "the objects differ";
    }
    headless.DetachDocument();
}

TEST_F(VersPanelsTest, YesToTheWriteBackQuestionKeepsTheWindowWhenTheWriteBackFails) {
    // A description job with a base file: EN and FR take their pages from their own files,
    // the base from two files.
    const std::vector<verstest::LeafletSpec> files = {
        {"en.pdf", "EN"}, {"fr.pdf", "FR"}, {"base_a.pdf", "BaseA"}, {"base_b.pdf", "BaseB"}};
    ASSERT_TRUE(verstest::makeLeaflets(dir_.path(), files));
    std::string keys =
        "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\nV1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n";
    // The files are numbered from 1 in the job while the vector counts from 0: files[0] becomes
    // File1. The entries B1_0=3,0 and B1_1=4,1 thus refer to base_a.pdf and base_b.pdf.
    for (size_t i = 0; i < files.size(); ++i)
        keys += "File" + std::to_string(i + 1) + "=" + (dir_ / files[i].file).string() + "\n";
    const fs::path ptv = dir_ / "job.pdf.ptv", ptr = dir_ / "job.pdf.ptr";
    fptest::writeFile(ptv, keys);
    const std::string path = ptv.string();
    const std::wstring wide(path.begin(), path.end());
    // A description job is opened by the handler for its extension and reaches its window without
    // the start dialog that openFrame goes through.
    SidecarOpener open = GetSidecarOpener(".ptv");
    ASSERT_NE(open, nullptr);
    open(nullptr, wide.c_str());
    fptest::pumpWindows();
    ASSERT_EQ(VersFactory::Instance()->Frames().size(), 1u);
    VersFrame* f = VersFactory::Instance()->Frames()[0];
    VersionData* model = f->Data();
    // The job's base entry makes this the same kind of set as openFrame(1) produces.
    ASSERT_EQ(model->fileType, 1);
    // The version parts built: a write-back is possible, so closing asks.
    ASSERT_TRUE(model->engine()->prepareAll(0, 1, model->inks(), model->Options(), nullptr, nullptr,
                                            VersEngine::VersionParts::Kept));
    ASSERT_TRUE(model->CanCleanUp());
    EXPECT_EQ(f->Parameters()->m_splitButton->GetLabel(),
              wxString(QVXDlgUtil().GetText("IDS_STAT_CLEAN")));
    EXPECT_FALSE(f->Parameters()->m_layerChoice->IsShown());
    // Keeps the bytes in the order of files, so before[0] belongs to en.pdf. The comparison after
    // the failed attempt relies on equal indexes.
    std::vector<std::string> before;
    for (const auto& file : files)
        before.push_back(fptest::readFile(dir_ / file.file));
    // The last source turns into a folder of its name: every save fails.
    fs::remove(dir_ / "fr.pdf");
    // The file has to be removed first, since a folder cannot be created where a file of that name
    // exists.
    fs::create_directory(dir_ / "fr.pdf");
    int asked = 0;
    // Answers in place of the dialog, which would otherwise wait for a user, and counts the
    // questions so that an extra or missing one is noticed.
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        ++asked;
        return int(wxID_YES);
    });
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    // One question for one attempt to close: the failure must not lead to a second one.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(VersFactory::Instance()->Frames().size(), 1u) << "a failed write-back is a Cancel";
    EXPECT_EQ(f->Data(), model);
    EXPECT_FALSE(fs::exists(ptr));
    for (size_t i = 0; i + 1 < files.size() + 0; ++i)
        if (files[i].file != "fr.pdf")
            EXPECT_EQ(fptest::readFile(dir_ / files[i].file), before[i]) << files[i].file;
    EXPECT_TRUE(fs::exists(ptv)) << "the job stays until its window closes";
    // No: the window closes without writing.
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
        // The counter runs on from the first attempt, so 2 afterwards means that closing again
        // asked once more.
        ++asked;
        return int(wxID_NO);
    });
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
    EXPECT_FALSE(fs::exists(ptr));
    EXPECT_EQ(fptest::readFile(dir_ / "en.pdf"), before[0]);
}

TEST_F(VersPanelsTest, MasterAndBaseChoicesReplaceTheWindowsDocumentAndSplitAppliesTheSettings) {
    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersEngine* engine = f->Data()->engine();
    VersDlgSelection* s = f->Selection();
    ASSERT_TRUE(s->m_masterChoice->IsShown());
    ASSERT_EQ(s->m_masterChoice->GetCount(), 3u);
    EXPECT_FALSE(s->m_baseChoice->IsShown()) << "no base file";
    // The master becomes EN: the window shows EN's pages, the side list the two others.
    const int en = s->m_masterChoice->FindString("Leaflet_EN.pdf");
    ASSERT_GE(en, 0);
    // Kept to show that the window really changes its document, and does not just relabel the old
    // one.
    PDDoc before = f->GetPDDoc();
    fptest::pickChoice(s->m_masterChoice, en);
    fptest::pumpWindows();
    EXPECT_EQ(engine->name(engine->masterIndex()), "Leaflet_EN.pdf");
    ASSERT_NE(f->GetPDDoc(), before);
    // The position in the container also serves as the Doc property of the thumbnails' node, so
    // the lookup below needs it to be 0 or more.
    const int shown = f->DocumentsView()->Container()->Find(f->GetPDDoc());
    ASSERT_GE(shown, 0);
    ASSERT_NE(f->DocumentsView()->Root(), nullptr);
    EXPECT_NE(f->DocumentsView()->Root()->FindByKindAndProp(L"DocNode", L"Doc", shown), nullptr)
        << "the new master's thumbnails";
    EXPECT_TRUE(f->GetTitle().EndsWith("Leaflet_EN.pdf")) << f->GetTitle();
    // The base file's name is derived from the master's, Leaflet_EN.pdf giving
    // Leaflet_EN.Base.pdf, and so has to follow a change of master in the model and in the panel's
    // entry.
    EXPECT_EQ(f->Data()->baseFileName, "Leaflet_EN.Base.pdf");
    EXPECT_EQ(f->Parameters()->m_baseName->GetValue(), "Leaflet_EN.Base.pdf");
    for (int row = 0; row < s->m_sideGrid->GetNumberRows(); ++row)
        EXPECT_NE(s->m_sideGrid->GetCellValue(row, 0), "Leaflet_EN.pdf") << row;

    // Split: the views first take the parts built with the settings, then the files.
    VersDlgPara* p = f->Parameters();
    // Checked before the click, so that the same flag found set afterwards must come from the
    // split.
    EXPECT_FALSE(engine->applySettings());
    p->m_subfolder->SetValue("SplitOut");
    fptest::sendKillFocus(p->m_subfolder);
    fptest::clickButton(p->m_splitButton);
    fptest::pumpWindows();
    EXPECT_TRUE(engine->applySettings()) << "SetPreview reached the selection panel";
    const fs::path base = folder_ / "SplitOut" / "Leaflet_EN.Base.pdf";
    ASSERT_TRUE(fs::exists(base));
    EXPECT_EQ(costest::qpdfCheck(base), "");
    for (const char* lang : {"DE", "EN", "FR"}) {
        const fs::path version =
            folder_ / "SplitOut" / (std::string("Leaflet_") + lang + ".Vers.pdf");
        ASSERT_TRUE(fs::exists(version)) << lang;
        EXPECT_EQ(costest::qpdfCheck(version), "") << lang;
        // The dash sends the extracted text to standard output. Each leaflet has its language code
        // and page number as text, so DE 1 in the output shows that page 1 kept its version text.
        const std::string text = fptest::runProgram({"pdftotext", version.string(), "-"}).out;
        EXPECT_NE(text.find(std::string(lang) + " 1"), std::string::npos) << text;
    }
    // Closed and pumped away because openFrame accepts just one window in the factory. The
    // pointers taken from this window are assigned anew after the next one opens.
    f->CloseFrame();
    fptest::pumpWindows();

    // With a base file: choosing the master as the base swaps the two roles, and the window
    // shows the new master.
    f = openFrame(1);
    ASSERT_NE(f, nullptr);
    engine = f->Data()->engine();
    s = f->Selection();
    ASSERT_TRUE(s->m_baseChoice->IsShown());
    ASSERT_EQ(s->m_baseChoice->GetCount(), 3u);
    // In the base choice the position equals the engine's file index, which is why oldMaster can
    // be picked directly below.
    EXPECT_EQ(s->m_baseChoice->GetSelection(), engine->baseIndex());
    // The list of masters leaves out the base, so its positions differ from the engine's indexes.
    // The last check of this test therefore compares the chosen text and not a number.
    EXPECT_EQ(s->m_masterChoice->GetCount(), 2u) << "the base is no master";
    EXPECT_EQ(f->Parameters()->m_splitButton->GetLabel(),
              wxString(QVXDlgUtil().GetText("IDS_STAT_CLEAN")));
    const int oldBase = engine->baseIndex(), oldMaster = engine->masterIndex();
    before = f->GetPDDoc();
    fptest::pickChoice(s->m_baseChoice, oldMaster);
    fptest::pumpWindows();
    EXPECT_EQ(engine->baseIndex(), oldMaster);
    EXPECT_EQ(engine->masterIndex(), oldBase);
    ASSERT_NE(f->GetPDDoc(), before);
    EXPECT_GE(f->DocumentsView()->Container()->Find(f->GetPDDoc()), 0);
    EXPECT_EQ(s->m_masterChoice->GetString(s->m_masterChoice->GetSelection()).ToStdString(),
              engine->name(oldBase));
}

TEST_F(VersPanelsTest, ADescriptionJobWritesOnlyIntoANamedSubfolder) {
    const fs::path ptv = dir_ / "job.pdf.ptv";
    fptest::writeFile(ptv, "NumVersion=2\nNumFiles=2\nNumPages=2\nFile1=" +
                               (folder_ / "Leaflet_EN.pdf").string() + "\nFile2=" +
                               (folder_ / "Leaflet_DE.pdf").string() + "\nV1=1\nV2=2\n");
    const std::string path = ptv.string();
    const std::wstring wide(path.begin(), path.end());
    GetSidecarOpener(".ptv")(nullptr, wide.c_str());
    fptest::pumpWindows();
    ASSERT_EQ(VersFactory::Instance()->Frames().size(), 1u);
    VersFrame* f = VersFactory::Instance()->Frames()[0];
    VersDlgPara* p = f->Parameters();
    EXPECT_FALSE(p->m_baseName->IsEnabled());
    EXPECT_FALSE(p->m_versionExt->IsEnabled());
    EXPECT_FALSE(f->Selection()->m_masterChoice->IsEnabled());
    // Writing needs both the tick and a name. The first case has a name without the tick, the
    // second a tick without the name, and each must leave Combine and Split disabled.
    const struct {
        bool subfolder;
        const char* name;
        bool enabled;
    } cases[] = {{false, "Out", false}, {true, "", false}, {true, "Out", true}, {false, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.subfolder ? " ticked" : ""));
        // The event is sent only for a real change, as a user's click would do. The first case may
        // find the box ticked or not, depending on the settings.
        if (p->m_useSubfolder->GetValue() != c.subfolder) {
            p->m_useSubfolder->SetValue(c.subfolder);
            wxCommandEvent tick(wxEVT_CHECKBOX, p->m_useSubfolder->GetId());
            tick.SetInt(c.subfolder ? 1 : 0);
            tick.SetEventObject(p->m_useSubfolder);
            p->m_useSubfolder->GetEventHandler()->ProcessEvent(tick);
        }
        p->m_subfolder->SetValue(c.name);
        // The buttons are examined after the entry has lost the focus, the moment at which the
        // panel takes over the new name.
        fptest::sendKillFocus(p->m_subfolder);
        EXPECT_EQ(p->m_combineButton->IsEnabled(), c.enabled);
        EXPECT_EQ(p->m_splitButton->IsEnabled(), c.enabled);
    }
}

TEST(VersDlgPara, TheMessagePaneStartsBelowSevenTenthsOfATallPanel) {
    const struct {
        int height, sash;
    } cases[] = {{800, 560}, {770, 539}, {769, 476}, {700, 470}, {300, 430}};
    // From 770 up the sash lies at seven tenths: 800 gives 560 and 770 gives 539. The smaller
    // heights fit 400 + height / 10, rounded down: 769 gives 476, 700 gives 470 and 300 gives 430,
    // which is more than the panel's own height.
    for (const auto& c : cases)
        EXPECT_EQ(VersDlgPara::InitialSash(c.height), c.sash) << c.height;
}

TEST_F(VersPanelsTest, CompareThenReportsWithShiftWriteTheReportsAndAskToMinimiseTheWindow) {
    // A user-data folder and settings file of the test's own, the installation's report texts
    // and the report tool's files in its configuration folder.
    fptest::UserData user;
    fptest::OwnEnvironment own{(fptest::sourceDir() / "resources").string() + "/"};
    fs::create_directories(user.path() / "Config");
    // Overwriting is allowed, since copy_file would otherwise fail on a file that the folder
    // already has.
    for (const char* file : {"CJKFonts.pdf", "Icons.pdf", "Report.pdf"})
        fs::copy_file(fptest::binaryDir() / "resources" / file,
                      fs::path(ToolEnvironment::Get()->ConfigFolder()) / file,
                      fs::copy_options::overwrite_existing);
    ASSERT_TRUE(ReadSettings("Folioprep21.prefs") && GlobalSettings());
    const fs::path reports = dir_ / "reports";
    fs::create_directories(reports);
    // Directs the reports into the test's temporary folder. This is set before the window opens
    // and well before the first report is written.
    SetVersionReportDirectory(reports.string().c_str());
    SetVersionReportBackgroundPDF(
        (fs::path(ToolEnvironment::Get()->ConfigFolder()) / "Report.pdf").string().c_str());
    ASSERT_TRUE(HasVersionReportWriter());

    VersFrame* f = openFrame();
    ASSERT_NE(f, nullptr);
    VersDlgPara* p = f->Parameters();
    EXPECT_TRUE(p->m_compareButton->IsEnabled());
    // The report depends on compare results, so the two buttons change places: before the run only
    // Compare can be pressed, after it only Report.
    EXPECT_FALSE(p->m_reportButton->IsEnabled()) << "nothing compared yet";
    fptest::clickButton(p->m_compareButton);
    fptest::pumpWindows();
    ASSERT_TRUE(f->Data()->HasAnyCompareResult());
    EXPECT_FALSE(p->m_compareButton->IsEnabled()) << "compared already";
    EXPECT_TRUE(p->m_reportButton->IsEnabled());
    // The master DE differs from both on page 2: the thumbnails carry the states.
    EXPECT_EQ(f->Data()->GetPageState(0), 1);
    // Pages count from 0: the first page is equal in the three leaflets and has state 1, the
    // second has state 2 for a difference.
    EXPECT_EQ(f->Data()->GetPageState(1), 2);
    EXPECT_TRUE(f->Selection()->NavigationButton(VersDlgSelection::kFirstButton)->IsEnabled());
    // The run's messages reach the panel's list.
    EXPECT_GT(p->m_messageListCtrl->GetItemCount(), 0);
    // The reports from a panel of the window's model whose events are recorded: Shift skips
    // the settings dialog.
    host_ = new wxFrame(nullptr, wxID_ANY, "parameters");
    // Shares the model and with it the compare results, which is why its report button is enabled
    // at once. Its events go to the recorder, so the request to minimise does not reach the real
    // window.
    auto* panel = new VersDlgPara(host_, f->Data(), &events_);
    host_->Fit();
    ASSERT_TRUE(fptest::showAndSettle(host_));
    ASSERT_TRUE(panel->m_reportButton->IsEnabled());
    {
        // The block ends right after the click, so Shift is no longer held when the later clicks
        // are to bring up the settings dialog.
        HeldKeys shift(AV_SHIFT);
        fptest::clickButton(panel->m_reportButton);
    }
    fptest::pumpWindows();
    for (const char* lang : {"EN", "FR"}) {
        const fs::path report = reports / (std::string("Leaflet_") + lang + "_rep.pdf");
        ASSERT_TRUE(fs::exists(report)) << report;
        EXPECT_EQ(costest::qpdfCheck(report), "");
    }
    EXPECT_FALSE(fs::exists(reports / "Leaflet_DE_rep.pdf")) << "the master has no report";
    EXPECT_EQ(events_.names(), (std::vector<std::wstring>{L"Iconize", L"UpdatePage"}));
    // Without Shift the settings dialog asks first: Cancel writes nothing, OK the reports.
    for (const int answer : {5101, 5100}) {
        SCOPED_TRACE(answer);
        // Removes the reports of the previous pass; otherwise the Cancel pass would find the files
        // written with Shift.
        for (const auto& e : fs::directory_iterator(reports))
            fs::remove(e.path());
        events_.events.clear();
        bool asked = false;
        // Queued before the click, because the click does not return while the modal dialog is
        // open. The dialog's own event loop runs the queued call, which finds the dialog and
        // presses the button whose id is the answer: 5101 is Cancel and 5100 is OK.
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<VersDlgReport*>(w); d && d->IsModal()) {
                    asked = true;
                    fptest::clickButton(d->FindWindow(answer));
                }
        });
        fptest::clickButton(panel->m_reportButton);
        fptest::pumpWindows();
        EXPECT_TRUE(asked);
        EXPECT_EQ(fs::exists(reports / "Leaflet_EN_rep.pdf"), answer == 5100);
        // The page update is sent after either answer, while Iconize goes out only when reports
        // are written.
        EXPECT_EQ(events_.names(), answer == 5100
                                       ? (std::vector<std::wstring>{L"Iconize", L"UpdatePage"})
                                       : std::vector<std::wstring>{L"UpdatePage"});
    }
    // The panel goes before the window that owns its model.
    host_->Destroy();
    // Tells TearDown that the frame is gone; it would otherwise call Destroy on a dangling
    // pointer.
    host_ = nullptr;
    fptest::pumpWindows();
    f->CloseFrame();
    fptest::pumpWindows();
}

TEST_F(VersPanelsTest, PagesPerVersionOfAOneFileSetAreCorrectedByTheModel) {
    // Four versions of two pages in one file.
    const fs::path one = dir_ / "one";
    ASSERT_TRUE(verstest::makeLeaflets(one, {{"All.pdf", "All", 8}}));
    VersFrame* f = openFrame(2, one);
    ASSERT_NE(f, nullptr);
    VersionData* model = f->Data();
    VersDlgSelection* s = f->Selection();
    ASSERT_TRUE(s->m_masterCount->IsShown());
    EXPECT_FALSE(s->m_masterChoice->IsShown());
    EXPECT_TRUE(s->m_masterName->IsShown());
    EXPECT_FALSE(s->m_sideGrid->IsShown());
    EXPECT_TRUE(s->m_sideName->IsShown());
    // The file opens with one page per version, so page index 1 belongs to the second version.
    EXPECT_EQ(s->m_masterCount->GetValue(), 1);
    EXPECT_EQ(model->GetCurrentPage(), 1) << "the second version";
    // The file has 8 pages. 3 does not divide 8 and 1 is stored; 9 is more than the file holds and
    // 4 is stored, which still leaves two versions. The expected page is 2 * stored - 1 counted
    // from 0, the last page of the second version: for 2 that is index 3, page 4 of the pages 3 -
    // 4.
    const struct {
        const char* typed;
        int stored;
        int page;
        const char* master;
        const char* side;
    } steps[] = {
        {"3", 1, 1, "Version 1  (Page 1)", "Version 2  (Page 2)"},
        {"2", 2, 3, "Version 1  (Pages 1 - 2)", "Version 2  (Pages 3 - 4)"},
        {"9", 4, 7, "Version 1  (Pages 1 - 4)", "Version 2  (Pages 5 - 8)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        events_.events.clear();
        // Emptied first so that the typed digit is the whole entry and is not added to the
        // previous number.
        s->m_masterCount->ChangeValue(wxString());
        fptest::typeInto(s->m_masterCount, step.typed);
        fptest::sendKillFocus(s->m_masterCount);
        EXPECT_EQ(model->GetPagesPerVersion(), step.stored);
        EXPECT_EQ(s->m_masterCount->GetValue(), step.stored) << "the entry shows the model's";
        EXPECT_EQ(model->GetCurrentPage(), step.page);
        EXPECT_EQ(s->m_masterName->GetLabel(), step.master);
        EXPECT_EQ(s->m_sideName->GetLabel(), step.side);
    }
}

TEST_F(VersPanelsTest, YesToTheWriteBackQuestionWritesTheVersionPartsBackAndTheReport) {
    const std::vector<verstest::LeafletSpec> files = {
        {"en.pdf", "EN"}, {"fr.pdf", "FR"}, {"base_a.pdf", "BaseA"}, {"base_b.pdf", "BaseB"}};
    ASSERT_TRUE(verstest::makeLeaflets(dir_.path(), files));
    std::string keys =
        "NumVersion=2\nNumBase=1\nNumFiles=4\nNumPages=2\nV1=1\nV2=2\nB1_0=3,0\nB1_1=4,1\n";
    for (size_t i = 0; i < files.size(); ++i)
        keys += "File" + std::to_string(i + 1) + "=" + (dir_ / files[i].file).string() + "\n";
    const fs::path ptv = dir_ / "job.pdf.ptv", ptr = dir_ / "job.pdf.ptr";
    fptest::writeFile(ptv, keys);
    const std::string path = ptv.string();
    const std::wstring wide(path.begin(), path.end());
    GetSidecarOpener(".ptv")(nullptr, wide.c_str());
    fptest::pumpWindows();
    ASSERT_EQ(VersFactory::Instance()->Frames().size(), 1u);
    VersFrame* f = VersFactory::Instance()->Frames()[0];
    VersionData* model = f->Data();
    ASSERT_TRUE(model->engine()->prepareAll(0, 1, model->inks(), model->Options(), nullptr, nullptr,
                                            VersEngine::VersionParts::Kept));
    ASSERT_TRUE(model->CanCleanUp());
    // Read before closing, so the comparison at the end shows that not a byte of this base file
    // changed.
    const std::string baseA = fptest::readFile(dir_ / "base_a.pdf");
    // Set just before the close event. Unlike the test of the failing write-back it does not
    // count: the closed window and the written report show that the answer was taken.
    KVFPMessageDlg::SetAnswerSeam([](KVFPMessageDlg&) { return int(wxID_YES); });
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_TRUE(VersFactory::Instance()->Frames().empty());
    // The version files hold their version parts (the language text only), the base files
    // are untouched, the report is written and the job file is gone with its window.
    for (const char* file : {"en.pdf", "fr.pdf"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(costest::qpdfCheck(dir_ / file), "");
        doctest::ToolOnFile t(dir_ / file);
        SColTable used(20);
        // Covers the first to the last page, so an ink left over on any page of the file would
        // appear in the list.
        t.tool->getUsedColors(&used, 0, t.tool->numPages() - 1);
        EXPECT_EQ(used.getNames(false), std::vector<std::string>{"Text Black"});
    }
    // The text of the second page is looked for, so a write-back that kept the first page alone
    // would fail here.
    EXPECT_NE(fptest::runProgram({"pdftotext", (dir_ / "en.pdf").string(), "-"}).out.find("EN 2"),
              std::string::npos);
    EXPECT_EQ(fptest::readFile(dir_ / "base_a.pdf"), baseA);
    ASSERT_TRUE(fs::exists(ptr));
    EXPECT_NE(fptest::readFile(ptr).find("Processing=Cleanup\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(ptv));
}
