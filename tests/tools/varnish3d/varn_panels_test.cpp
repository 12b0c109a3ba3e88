// The two editing pages of the varnish viewer's side panel over a model of a ReportLab page,
// each worked by simulated events: the layer page's visibility column, kind, material, order
// arrows, height slider and entry, display colour, substrate, background, lamination and
// reflection image, each changing the model and sending its message once; the material page's
// kinds, New, in-place rename, Remove, colour percentages and swatch, height and description,
// refused changes leaving the model and the rows as they were.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/varnish3d/dlg_vv_content.h"
#include "tools/varnish3d/dlg_vv_layer.h"
#include "tools/varnish3d/varn_factory.h"
#include "tools/varnish3d/view3d_data.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

// Process inks, a "Gloss Varnish" field, a foil, an embossing ink and a die line.
const char* const kPanelPage = R"(
from reportlab.lib.colors import CMYKColorSep
c.setFillColorCMYK(0, 1, 1, 0)
c.rect(72, 432, 216, 288, stroke=0, fill=1)
c.setFillColorCMYK(1, 0, 0, 0)
c.rect(324, 432, 216, 288, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0, 0, 0.3, spotName='Gloss Varnish'))
c.rect(72, 72, 288, 360, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0.2, 0.6, 0, spotName='Gold Foil'))
c.rect(380, 300, 120, 100, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0.2, 0.6, 0, spotName='Emboss'))
c.rect(360, 144, 144, 120, stroke=0, fill=1)
c.setStrokeColor(CMYKColorSep(1, 0, 1, 0, spotName='Dieline'))
c.setLineWidth(1)
c.rect(36, 36, 540, 720, stroke=1, fill=0)
)";

// The frame's side of the messages: what the pages announced, in order.
struct RecordingSink : GEVNotify {
    // Holds the message texts only, as the three integers of Event are dropped. A test can thus
    // tell which message came and how often, but not with which numbers.
    std::vector<std::wstring> events;
    void Event(const std::wstring& text, int, int, int) override { events.push_back(text); }
    // The messages since the last call.
    std::vector<std::wstring> take() {
        // Swapping empties the store, so each message is seen by one comparison only. A message
        // left unread by an earlier step would turn up in the next one, which is why steps that
        // merely prepare something call take() and drop the result.
        std::vector<std::wstring> out;
        out.swap(events);
        return out;
    }
};

using Messages = std::vector<std::wstring>;

// Gives each test a model of its own over a freshly made page, with the frame, the preferences
// folder and the message sink belonging to it. The order of building and taking down matters,
// because the pages hold plain pointers to the model, the context and the sink.
class VarnPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        // Closes preferences that may still be open before the folder is changed, so that this
        // test reads and writes in its own temporary directory.
        Preferences::Exit();
        Preferences::SetConfigFolder((dir.path() / "prefs").string());
        fs::create_directories(dir.path() / "prefs");
        fs::create_directories(dir.path() / "tmp");
        const fs::path file = dir.path() / "panels.pdf";
        // A failed assertion leaves SetUp at once and skips the test body, but TearDown still
        // runs. Members set further down are then still null, which TearDown allows for.
        ASSERT_TRUE(settingstest::runReportLab(kPanelPage, file));
        view = std::make_unique<settingstest::HostView>(file);
        toolSet = PrepareView3DToolSet((dir.path() / "user").string(),
                                       (fptest::binaryDir() / "plug_ins" / "Coating").string());
        FilePath temp, tools;
        temp.assignUtf8((dir.path() / "tmp").c_str());
        tools.assignUtf8(toolSet.c_str());
        // The model works on the view taken from HostView, so the view is created first and
        // released last.
        model = std::make_unique<View3DData>(view->view(), temp, tools);
        context = std::make_unique<ToolRunContext>(GetStringTable());
        frame = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(480, 760));
        sizer = new wxBoxSizer(wxVERTICAL);
        // From here on the frame owns the sizer. The member stays a plain pointer for make() and
        // must not be deleted.
        frame->SetSizer(sizer);
    }
    void TearDown() override {
        // Without a window host SetUp ends at its first line, so there are no windows, model or
        // preferences of this test to put back.
        if (!fptest::windowHostReady())
            return;
        // Both seams are static and would outlive the test. Some of the functions set below
        // capture local variables of a test body by reference, so they must not stay in place for
        // a later dialog.
        DlgVVBase::SetColourSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
        if (frame)
            frame->Destroy();
        // Destroy only queues the frame, so the pages are still alive at this point. The events
        // are pumped before the model is released because the pages point to it.
        fptest::pumpWindows();
        model.reset();
        view.reset();
        Preferences::Exit();
        Preferences::SetConfigFolder("");
    }
    template <class Panel>
    Panel* make() {
        // The frame owns the page as its child and deletes it with itself, so the returned pointer
        // is good until TearDown. The page is shown and its first events are handled before the
        // test goes on.
        auto* p = new Panel(frame, model.get(), context.get(), &sink);
        sizer->Add(p, 1, wxEXPAND);
        frame->Layout();
        frame->Show();
        fptest::pumpWindows();
        return p;
    }
    // Rows have to be looked up again after each change of kind or order, since the model may move
    // the ink. The tests take a negative result as an ink that was not found.
    int row(const char* ink) const { return model->GetInkTable()->indexOf(ink); }
    int kindOf(int r) const { return model->GetInk(r)->getPurpose(); }

    static void leftClick(wxGrid* grid, int r, int col, bool ctrl) {
        // The arguments are control, shift, alt and meta, so only the control key can be held
        // here. The click is sent as a finished grid event and does not depend on scrolling or on
        // where the cell lies on the screen.
        wxKeyboardState keys(ctrl, false, false, false);
        wxGridEvent e(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, r, col, 5, 5, true, keys);
        grid->GetEventHandler()->ProcessEvent(e);
    }
    // The focus leaves a control for another window of the program.
    static void leave(wxWindow* control, wxWindow* to) {
        // Only the event is sent; the real focus does not move. The window set on it is the one
        // that gains the focus, and a null stands for a focus that leaves the program, which the
        // pages treat differently.
        wxFocusEvent e(wxEVT_KILL_FOCUS, control->GetId());
        e.SetEventObject(control);
        e.SetWindow(to);
        control->GetEventHandler()->ProcessEvent(e);
    }
    static void moveSlider(wxSlider* slider, int value) {
        // Setting the value from code sends no event, so the one a user's drag would cause is
        // built by hand. It carries the value as well, so it makes no difference whether a handler
        // reads the event or the slider.
        slider->SetValue(value);
        wxCommandEvent e(wxEVT_SLIDER, slider->GetId());
        e.SetEventObject(slider);
        e.SetInt(value);
        slider->GetEventHandler()->ProcessEvent(e);
    }
    static void check(wxCheckBox* box, bool on) {
        // SetValue on a check box sends no event either, so the click has to be completed by hand
        // with the state in its integer.
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(on);
        box->GetEventHandler()->ProcessEvent(e);
    }
    static void choose(wxChoice* choice, const wxString& text) {
        // Looks the entry up by its text, so the tests do not depend on the order of the list. A
        // missing entry ends only this helper, not the calling test, whose later checks then fail
        // as well.
        const int n = choice->FindString(text);
        ASSERT_NE(n, wxNOT_FOUND) << text;
        fptest::pickChoice(choice, n);
    }

    // Members are destroyed in reverse order, so the directory declared first goes last, after
    // everything that may have files open in it.
    fptest::TempDir dir;
    std::string toolSet;
    std::unique_ptr<settingstest::HostView> view;
    std::unique_ptr<View3DData> model;
    std::unique_ptr<ToolRunContext> context;
    RecordingSink sink;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

// Each is a list of exactly one message. Comparing it with take() proves at once that the right
// message came, that it came once and that nothing else came with it.
const Messages kUpdate{L"UpdateLayers"}, kRefresh{L"RefreshLayers"}, kMaterial{L"UpdateMaterial"};

TEST_F(VarnPanelsTest, ContentPageShowsTheInksAndHidesAllPrintingInksTogether) {
    auto* p = make<DlgVVContent>();
    p->FillPanel();
    // A grid row and the model's ink index are the same number, which the tests rely on when they
    // click on the result of row().
    ASSERT_EQ(p->m_gridLayers->GetNumberRows(), model->GetInkCount());
    const int cyan = row("Cyan");
    ASSERT_GE(cyan, 0);
    EXPECT_EQ(p->m_gridLayers->GetCellValue(cyan, 0), "1");
    EXPECT_EQ(p->m_gridLayers->GetColSize(0), DlgVVContent::kColumn0Width);
    // The process ink: no arrows, kind and material locked.
    leftClick(p->m_gridLayers, cyan, 1, false);
    EXPECT_EQ(p->SelectedInk(), cyan);
    EXPECT_FALSE(p->m_buttonUp->IsEnabled());
    EXPECT_FALSE(p->m_buttonDown->IsEnabled());
    EXPECT_FALSE(p->m_choiceKind->IsEnabled());
    // Selecting a row changes the page only, so the viewer must not be told to draw again.
    EXPECT_TRUE(sink.take().empty());
    // The visibility column: every printing ink at once, announced once.
    leftClick(p->m_gridLayers, cyan, 0, false);
    // Only the row of Cyan was clicked, yet the rows of kind kKindPrinting must all follow, in the
    // model and in the grid. Inks of other kinds are not looked at here.
    for (int r = 0; r < model->GetInkCount(); ++r)
        if (kindOf(r) == kKindPrinting) {
            EXPECT_FALSE(model->IsInkLayer(r)) << r;
            EXPECT_EQ(p->m_gridLayers->GetCellValue(r, 0), "0") << r;
        }
    // Several inks changed with one click, but the list must hold a single message, not one for
    // each ink.
    EXPECT_EQ(sink.take(), kUpdate);
    leftClick(p->m_gridLayers, cyan, 0, false);
    EXPECT_TRUE(model->IsInkLayer(cyan));
    EXPECT_EQ(sink.take(), kUpdate);
    // Resizing column 0 snaps it back.
    p->m_gridLayers->SetColSize(0, 60);
    // Setting the width from code does not announce it, so the event that ends a user's drag is
    // sent separately. The page answers it by restoring kColumn0Width.
    wxGridSizeEvent size(p->m_gridLayers->GetId(), wxEVT_GRID_COL_SIZE, p->m_gridLayers, 0);
    p->m_gridLayers->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(p->m_gridLayers->GetColSize(0), DlgVVContent::kColumn0Width);
    // A control-click on the only selected row deselects it: height and choices off.
    leftClick(p->m_gridLayers, cyan, 1, true);
    EXPECT_EQ(p->SelectedInk(), -1);
    EXPECT_FALSE(p->m_lenHeight->IsEnabled());
    EXPECT_FALSE(p->m_choiceKind->IsEnabled());
    // The qualified call reads the plain text of the entry. It must be empty, not a zero length,
    // when no ink is selected.
    EXPECT_TRUE(p->m_lenHeight->wxTextCtrl::GetValue().IsEmpty());
}

TEST_F(VarnPanelsTest, ContentPageKindMaterialAndOrderGoThroughTheModel) {
    auto* p = make<DlgVVContent>();
    p->FillPanel();
    const int foil = row("Gold Foil");
    ASSERT_GE(foil, 0);
    leftClick(p->m_gridLayers, foil, 1, false);
    ASSERT_TRUE(p->m_choiceKind->IsEnabled());
    // Kind: the row selection follows the row the model returns.
    choose(p->m_choiceKind, p->GetCategoryName(kKindFoil));
    // The new kind can move the ink to another row, so the index taken before the change is no
    // longer used.
    const int now = row("Gold Foil");
    EXPECT_EQ(kindOf(now), kKindFoil);
    EXPECT_EQ(p->SelectedInk(), now);
    EXPECT_EQ(sink.take(), kUpdate);
    // Material: the second foil.
    ASSERT_GE(p->m_choiceMaterial->GetCount(), 2u);
    // Entries of the choice and materials of the kind share their index, so position 1 must give
    // the name the model holds for material 1 of the foils.
    fptest::pickChoice(p->m_choiceMaterial, 1);
    EXPECT_STREQ(model->GetInkMaterialName(now), model->GetMaterialName(kKindFoil, 1));
    EXPECT_EQ(sink.take(), kUpdate);
    EXPECT_EQ(p->m_gridLayers->GetCellValue(now, 2).IsEmpty(), true)
        << "the layer column draws through its renderer";

    // Order: a finishing ink passes the printing block in one step.
    const int varnish = row("Gloss Varnish");
    leftClick(p->m_gridLayers, varnish, 1, false);
    // Finds the top of the printing block. The loop's own condition ends it with the first hit,
    // and -1 remains if no ink is of that kind.
    int firstPrinting = -1;
    for (int r = 0; r < model->GetInkCount() && firstPrinting < 0; ++r)
        if (kindOf(r) == kKindPrinting)
            firstPrinting = r;
    ASSERT_GE(firstPrinting, 0);
    // If the varnish already stands above the printing inks, there is nothing for the top arrow to
    // prove and this step is left out.
    if (varnish > firstPrinting) {
        fptest::clickButton(p->m_buttonTop);
        EXPECT_EQ(row("Gloss Varnish"), 0);
        EXPECT_EQ(p->SelectedInk(), 0);
        EXPECT_EQ(sink.take(), kUpdate);
    }
    const int at = row("Gloss Varnish");
    // With the varnish in row 0 and four printing inks in rows 1 to 4, one click takes it to row 4
    // and the block to rows 0 to 3. The check asks only for a greater row, so it does not depend
    // on how many inks the page has.
    fptest::clickButton(p->m_buttonDown);
    EXPECT_GT(row("Gloss Varnish"), at);
    EXPECT_EQ(p->SelectedInk(), row("Gloss Varnish"));
    EXPECT_EQ(sink.take(), kUpdate);
    // The printing inks still stand together.
    int runs = 0;
    // Counts the rows where a printing ink starts a new group, that is in row 0 or below an ink of
    // another kind. Printing, printing, varnish, printing would give 2; an unbroken block gives 1.
    for (int r = 0; r < model->GetInkCount(); ++r)
        if (kindOf(r) == kKindPrinting && (r == 0 || kindOf(r - 1) != kKindPrinting))
            ++runs;
    EXPECT_EQ(runs, 1);

    // The kind menu: every item names its own kind's material, the last ones too.
    wxMenu* menu = p->KindMenu();
    ASSERT_NE(menu, nullptr);
    // The menu acts on the selected ink. The foil is selected once and not again inside the loop,
    // so each further step also shows that the selection has followed it to its new row.
    leftClick(p->m_gridLayers, row("Gold Foil"), 1, false);
    for (wxMenuItem* item : menu->GetMenuItems()) {
        wxMenu* sub = item->GetSubMenu();
        ASSERT_NE(sub, nullptr);
        // Finds the kind from the visible text of the item, so that the ids used by the menu are
        // not taken as proof of themselves.
        const int kind = p->FindCategory(item->GetItemLabelText().utf8_str().data());
        // Positions in the submenu are material indices, so a submenu of 5 items ends with
        // material 4. The last item is the one that would show an id range running over into the
        // next kind.
        const size_t last = sub->GetMenuItemCount() - 1;
        // Calls the handler directly with the item's id, since a menu popped up for real would
        // wait for a user.
        p->OnMenuId(sub->FindItemByPosition(last)->GetId());
        const int r = row("Gold Foil");
        EXPECT_EQ(kindOf(r), kind) << item->GetItemLabelText();
        EXPECT_STREQ(model->GetInkMaterialName(r), model->GetMaterialName(kind, int(last)));
        EXPECT_EQ(sink.take(), kUpdate);
    }
}

TEST_F(VarnPanelsTest, ContentPageHeightColourAndSceneSettings) {
    auto* p = make<DlgVVContent>();
    p->FillPanel();
    const int emboss = row("Emboss");
    ASSERT_GE(emboss, 0);
    leftClick(p->m_gridLayers, emboss, 1, false);
    // The ink may already have got this kind when the model was built. Only if not is it changed
    // here, and the message of that step is dropped so that it does not count for the slider
    // below.
    if (kindOf(emboss) != kKindEmbossing) {
        choose(p->m_choiceKind, p->GetCategoryName(kKindEmbossing));
        sink.take();
    }
    const int r = row("Emboss");
    ASSERT_TRUE(p->m_sliderHeight->IsEnabled());
    // The slider in hundredths of a millimetre.
    moveSlider(p->m_sliderHeight, 150);
    // 150 steps are 1.50 mm, which is the value the model must hold.
    EXPECT_NEAR(model->GetInkHeight(r, 0), 1.5, 1e-9);
    EXPECT_EQ(sink.take(), kRefresh);
    // The entry, left for another control; 1e-7 (nothing typed) changes nothing.
    QVXSystem::Instance().SetUnit(L"mm");
    p->m_lenHeight->ChangeValue("0.8");
    // ChangeValue counts as a change made by the program and leaves the field unmodified.
    // MarkDirty makes it look typed in, so that leaving it stores the value.
    p->m_lenHeight->MarkDirty();
    leave(p->m_lenHeight, p->m_choiceKind);
    EXPECT_NEAR(model->GetInkHeight(r, 0), 0.8, 1e-6);
    // The 0.8 mm typed into the entry must also move the slider, to step 80, so that both controls
    // show one height.
    EXPECT_EQ(p->m_sliderHeight->GetValue(), 80);
    EXPECT_EQ(sink.take(), kRefresh);
    // The entry is left once more, now with no window gaining the focus. This must not store or
    // announce anything.
    leave(p->m_lenHeight, nullptr);
    EXPECT_TRUE(sink.take().empty()) << "the focus went to no window of the program";

    // Unit: both choices switch and the lengths show in the new unit.
    choose(p->m_choiceHeightUnit, "pt");
    EXPECT_EQ(QVXSystem::Instance().GetUnit(), L"pt");
    EXPECT_EQ(p->m_choiceThicknessUnit->GetStringSelection(), "pt");
    // The unit belongs to a single object shared by the whole program, so without this line points
    // would stay in force for the tests that follow.
    QVXSystem::Instance().SetUnit(L"mm");

    // Substrate, background, lamination.
    if (p->m_choiceSubstrate->GetCount() > 1) {
        fptest::pickChoice(p->m_choiceSubstrate, 1);
        EXPECT_EQ(model->GetSubstrateIndex(), 1);
        EXPECT_EQ(sink.take(), kMaterial);
    }
    check(p->m_checkBackground, true);
    EXPECT_TRUE(model->IsBackgroundOn());
    EXPECT_TRUE(p->m_choiceBackground->IsEnabled());
    EXPECT_EQ(sink.take(), kUpdate);
    check(p->m_checkLamination, true);
    EXPECT_TRUE(model->IsLaminationOn());
    EXPECT_EQ(sink.take(), kUpdate);
    if (p->m_choiceLamination->GetCount() > 1) {
        fptest::pickChoice(p->m_choiceLamination, 1);
        EXPECT_EQ(model->GetLaminationIndex(), 1);
        EXPECT_EQ(sink.take(), kUpdate);
    }

    // A reflection image chosen in the file dialog joins the list.
    const fs::path jpeg = dir.path() / "Sky.jpg";
    // The script prints a word at its end because empty output is what is taken as failure here.
    // Without the image the file chosen below would not exist.
    ASSERT_FALSE(settingstest::runPython(
                     "import sys\nfrom PIL import Image\n"
                     "Image.new('RGB', (64, 32), (40, 90, 200)).save(sys.argv[1])\nprint('ok')\n",
                     {jpeg.string()})
                     .empty());
    const unsigned images = p->m_choiceReflection->GetCount();
    // Answers the file dialog in place of a user. The path is captured by reference, which holds
    // because the button below is clicked while this function still runs.
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths = {jpeg.wstring()};
        return a;
    });
    fptest::clickButton(p->m_buttonBrowse);
    EXPECT_EQ(p->m_choiceReflection->GetCount(), images + 1);
    EXPECT_NE(p->m_choiceReflection->FindString("Sky.jpg"), wxNOT_FOUND);
    EXPECT_EQ(sink.take(), kUpdate);

    // The display colour of a colour-editable ink through the colour dialog: the foil given a
    // material of an editable colour through the kind menu.
    int editable = -1;
    {
        const int foil = row("Gold Foil");
        leftClick(p->m_gridLayers, foil, 1, false);
        wxMenu* menu = p->KindMenu();
        ASSERT_NE(menu, nullptr);
        for (wxMenuItem* item : menu->GetMenuItems()) {
            const int kind = p->FindCategory(item->GetItemLabelText().utf8_str().data());
            wxMenu* sub = item->GetSubMenu();
            for (size_t i = 0; sub && editable < 0 && i < sub->GetMenuItemCount(); ++i)
                if (model->IsMaterialCustom(kind, int(i)) && model->MaterialHasColor(kind, int(i))) {
                    // Position i of the submenu is material i, the same pair the model was just
                    // asked about. Choosing it can move the foil, so its row is looked up again
                    // afterwards.
                    p->OnMenuId(sub->FindItemByPosition(i)->GetId());
                    editable = row("Gold Foil");
                }
            if (editable >= 0)
                break;
        }
        // Drops the message caused by giving the foil its new material, which is only preparation
        // for the colour dialog.
        sink.take();
    }
    ASSERT_GE(editable, 0) << "no material with an editable colour";
    ASSERT_TRUE(model->IsInkColorEditable(editable));
    leftClick(p->m_gridLayers, editable, 1, false);
    EXPECT_TRUE(p->m_buttonColour->IsShown());
    // The answer puts a new colour into the dialog and still cancels. The page must therefore go
    // by the dialog's result and not simply take over what its data holds.
    DlgVVBase::SetColourSeam([](wxColourDialog& d) {
        d.GetColourData().SetColour(wxColour(0, 128, 255));
        return wxID_CANCEL;
    });
    double before[3] = {0, 0, 0};
    model->GetInkDisplayColor(editable, before[0], before[1], before[2]);
    fptest::clickButton(p->m_buttonColour);
    double after[3] = {0, 0, 0};
    model->GetInkDisplayColor(editable, after[0], after[1], after[2]);
    // Compared exactly and without a tolerance: after Cancel the value must not even have been
    // written back through a rounding to bytes.
    EXPECT_EQ(after[0], before[0]) << "cancelled: nothing changes";
    EXPECT_TRUE(sink.take().empty());
    DlgVVBase::SetColourSeam([](wxColourDialog& d) {
        d.GetColourData().SetColour(wxColour(0, 128, 255));
        return wxID_OK;
    });
    fptest::clickButton(p->m_buttonColour);
    model->GetInkDisplayColor(editable, after[0], after[1], after[2]);
    // The model keeps components from 0 to 1, so the 128 of the dialog becomes 128 / 255, about
    // 0.502. One byte step is allowed for the conversion.
    EXPECT_NEAR(after[0], 0, 1.0 / 255);
    EXPECT_NEAR(after[1], 128 / 255.0, 1.0 / 255);
    EXPECT_NEAR(after[2], 1, 1.0 / 255);
    EXPECT_EQ(sink.take(), kRefresh);
}

TEST_F(VarnPanelsTest, MaterialPageNewRenameRemoveAndRefusals) {
    auto* p = make<DlgVVLayer>();
    p->FillKindList();
    const int kinds = p->m_listKinds->GetItemCount();
    ASSERT_GT(kinds, 0);
    for (int i = 0; i < kinds; ++i)
        EXPECT_NE(p->m_listKinds->GetItemText(i), p->GetCategoryName(kKindIgnore));
    // The list is filled a second time on purpose, as the page can be refilled while it is open.
    // The count must not grow.
    p->FillKindList();
    EXPECT_EQ(p->m_listKinds->GetItemCount(), kinds) << "refilled in place, no duplicates";
    EXPECT_NE(p->CurrentKind(), 0);

    // Embossing: the base material refuses removal and renaming.
    const long emboss = p->m_listKinds->FindItem(-1, p->GetCategoryName(kKindEmbossing));
    ASSERT_GE(emboss, 0);
    p->m_listKinds->SetItemState(emboss, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The materials list is filled when the page handles the selection of a kind, so the events
    // are pumped before anything is read from it.
    fptest::pumpWindows();
    ASSERT_EQ(p->CurrentKind(), kKindEmbossing);
    const int count = model->GetMaterialCount(kKindEmbossing);
    ASSERT_EQ(p->m_listMaterials->GetItemCount(), count);
    // The index in the model is also the row in the list, which lets the base material be selected
    // directly. It is found by name because its place depends on the tool set.
    const int base = model->FindMaterial(kKindEmbossing, "Emboss");
    ASSERT_GE(base, 0);
    p->m_listMaterials->SetItemState(base, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_FALSE(p->m_buttonRemove->IsEnabled());
    // Stands for a user who starts to edit the name. The page refuses by a veto, which is read
    // back from the event itself.
    wxListEvent begin(wxEVT_LIST_BEGIN_LABEL_EDIT, p->m_listMaterials->GetId());
    begin.SetEventObject(p->m_listMaterials);
    begin.m_itemIndex = base;
    p->m_listMaterials->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());

    // New: a copy appended, selected, its name open for editing.
    ASSERT_TRUE(p->m_buttonNew->IsEnabled());
    fptest::clickButton(p->m_buttonNew);
    ASSERT_EQ(model->GetMaterialCount(kKindEmbossing), count + 1);
    EXPECT_EQ(p->m_listMaterials->GetItemCount(), count + 1);
    // The copy is appended, so its index is the old count: with 3 materials at 0 to 2 it is number
    // 3. The steps below use count as the index of the copy for this reason.
    EXPECT_EQ(p->SelectedMaterial(), count);
    EXPECT_NE(p->m_listMaterials->GetEditControl(), nullptr);
    // The rename commits as the page is left.
    p->m_listMaterials->GetEditControl()->SetValue("My relief");
    p->m_listMaterials->GetEditControl()->MarkDirty();
    // Ends the open edit as leaving the page would, without Enter being pressed. The name must
    // reach both the model and the row.
    p->CommitLabelEdit();
    EXPECT_STREQ(model->GetMaterialName(kKindEmbossing, count), "My relief");
    EXPECT_EQ(p->m_listMaterials->GetItemText(count), "My relief");
    fptest::pumpWindows();
    // A name in use is refused: the row shows the model's name.
    wxListEvent end(wxEVT_LIST_END_LABEL_EDIT, p->m_listMaterials->GetId());
    end.SetEventObject(p->m_listMaterials);
    end.m_itemIndex = count;
    end.m_item.SetText("Deboss");
    p->m_listMaterials->GetEventHandler()->ProcessEvent(end);
    EXPECT_STREQ(model->GetMaterialName(kKindEmbossing, count), "My relief");
    EXPECT_EQ(p->m_listMaterials->GetItemText(count), "My relief");

    // Height: 3 mm is held to the 2 mm limit; the description is stored as it leaves.
    QVXSystem::Instance().SetUnit(L"mm");
    p->m_lenHeight->ChangeValue("3");
    p->m_lenHeight->MarkDirty();
    leave(p->m_lenHeight, p->m_textDescription);
    // The limit is applied as the value is stored, so the model holds 2.0 and not the 3 that was
    // typed.
    EXPECT_NEAR(model->GetMaterialHeight(kKindEmbossing, count, 0), 2.0, 1e-6);
    EXPECT_TRUE(sink.take().empty()) << "no ink uses the copy";
    p->m_textDescription->ChangeValue("Deep relief");
    leave(p->m_textDescription, nullptr);
    EXPECT_STRNE(model->GetMaterialDescription(kKindEmbossing, count), "Deep relief")
        << "left for a window outside the program: nothing stored";
    // The same text is left again, now for a control of the page, and this time it is stored. The
    // two calls differ only in the window that gains the focus.
    leave(p->m_textDescription, p->m_lenHeight);
    EXPECT_STREQ(model->GetMaterialDescription(kKindEmbossing, count), "Deep relief");

    // Remove: the copy goes, the rows follow.
    ASSERT_TRUE(p->m_buttonRemove->IsEnabled());
    fptest::clickButton(p->m_buttonRemove);
    // Back to the count from before New, so exactly one material has gone.
    EXPECT_EQ(model->GetMaterialCount(kKindEmbossing), count);
    EXPECT_EQ(p->m_listMaterials->GetItemCount(), count);
}

TEST_F(VarnPanelsTest, MaterialPageColourByPercentagesAndDialog) {
    auto* p = make<DlgVVLayer>();
    p->FillKindList();
    // A kind with a material of an editable colour.
    int kind = 0, index = -1;
    // Searches the kinds for the first material whose colour can be edited. The inner break leaves
    // one kind only; the test of index in the outer loop ends the search. Kinds that are not
    // supported are never asked for their materials.
    for (int g = 0; g < View3DData::kListCount && index < 0; ++g) {
        const int k = View3DData::KindOfList(g);
        for (int i = 0; model->IsKindSupported(k) && i < model->GetMaterialCount(k); ++i)
            if (model->IsMaterialCustom(k, i) && model->MaterialHasColor(k, i)) {
                kind = k;
                index = i;
                break;
            }
    }
    ASSERT_GE(index, 0);
    // The row is found by the kind's name, because the kind's number is not its place in the list.
    const long kindRow = p->m_listKinds->FindItem(-1, p->GetCategoryName(kind));
    p->m_listKinds->SetItemState(kindRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Selecting the kind fills the materials list. It has to be done before a material is
    // selected, or the selection would go to the rows of the previous kind.
    fptest::pumpWindows();
    p->m_listMaterials->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    ASSERT_TRUE(p->m_percentRed->IsEnabled());
    double r0 = 0, g0 = 0, b0 = 0;
    model->GetMaterialColor(kind, index, r0, g0, b0);
    // Typing previews on the swatch only; leaving for the page's next control stores it.
    p->m_percentRed->ChangeValue("");
    // Types real characters into the emptied field, so the page sees each key as it would from a
    // user. ChangeValue alone would not bring about the preview.
    fptest::typeInto(p->m_percentRed, "50");
    double r = 0, g = 0, b = 0;
    model->GetMaterialColor(kind, index, r, g, b);
    EXPECT_EQ(r, r0) << "a preview leaves the model";
    double preview[3] = {0, 0, 0};
    p->Colour().getRGB(preview);
    // The swatch holds the typed 50 percent as it is, 0.5, while the stored value below goes
    // through bytes.
    EXPECT_NEAR(preview[0], 0.5, 1e-9);
    leave(p->m_percentRed, p->m_percentGreen);
    model->GetMaterialColor(kind, index, r, g, b);
    // 50 percent of 255 is 127.5, cut to 127, so the model holds about 0.498 and not 0.5. The
    // other components must stay as they were.
    EXPECT_NEAR(r, 127 / 255.0, 1.0 / 255);
    EXPECT_NEAR(g, g0, 1e-9);
    const Messages sent = sink.take();
    // The viewer has to draw again only if an ink on the page uses this material. Which one the
    // search found depends on the tool set, so the model is asked for the expected answer.
    EXPECT_EQ(sent, model->IsMaterialUsed(kind, index) ? kRefresh : Messages{});

    // The colour dialog: Cancel changes nothing, OK stores the colour without a message.
    DlgVVBase::SetColourSeam([](wxColourDialog& d) {
        d.GetColourData().SetColour(wxColour(10, 20, 30));
        return wxID_CANCEL;
    });
    fptest::clickButton(p->m_buttonColour);
    double r1 = 0, g1 = 0, b1 = 0;
    model->GetMaterialColor(kind, index, r1, g1, b1);
    EXPECT_EQ(r1, r);
    DlgVVBase::SetColourSeam([](wxColourDialog& d) {
        d.GetColourData().SetColour(wxColour(10, 20, 30));
        return wxID_OK;
    });
    fptest::clickButton(p->m_buttonColour);
    model->GetMaterialColor(kind, index, r1, g1, b1);
    EXPECT_NEAR(r1, 10 / 255.0, 1.0 / 255);
    EXPECT_NEAR(g1, 20 / 255.0, 1.0 / 255);
    EXPECT_NEAR(b1, 30 / 255.0, 1.0 / 255);
    // Unlike leaving a percentage field, the dialog stores the colour without a message, whether
    // or not the material is in use.
    EXPECT_TRUE(sink.take().empty());
    // The fields follow the dialog: 20 / 255 is 7.84 percent. Only the first three characters are
    // compared, which leaves the number of decimals and the unit open.
    EXPECT_EQ(p->m_percentGreen->GetLineText(0).ToStdString().substr(0, 3), "7.8");
}

TEST_F(VarnPanelsTest, PanelBaseCategoriesDisplayNamesAndColourDialogSettings) {
    // "VVClrFull" missing: stored as 1, the dialog in full mode.
    auto* p = make<DlgVVLayer>();
    PREFInt full;
    // Reads the entry after the page was built, for the page is what writes the missing value. The
    // preferences folder is new for each test, so nothing from an earlier run can supply the 1.
    ASSERT_TRUE(full.Init(L"VVClrFull", Preferences::Instance()));
    EXPECT_EQ(full.Get(), 1);
    EXPECT_TRUE(p->ColourData().GetChooseFull());
    // 0 is the answer for a name that belongs to no kind, so it must not be taken for a real kind
    // by a caller.
    EXPECT_EQ(p->FindCategory("X"), 0);
    EXPECT_EQ(p->FindCategory(p->GetCategoryName(kKindFoil).utf8_str().data()), kKindFoil);
    EXPECT_EQ(p->FindCategory("no such kind"), 0);
    // A name without a display form of its own comes back unchanged, as a user's own material
    // must. A known one is shown in the program's spelling, while the model keeps the name it was
    // given.
    EXPECT_EQ(p->GetDisplayName("My foil 2"), "My foil 2");
    EXPECT_EQ(p->GetDisplayName("Colored flat foil"), "Coloured flat foil");
    // The dialog opens on the colour truncated to bytes.
    const double rgb[3] = {0.5, 0.25, 1.0};
    p->Colour().setRGB(rgb);
    wxColour opened;
    DlgVVBase::SetColourSeam([&](wxColourDialog& d) {
        // Only looks at what the dialog was opened with and cancels, so that the colour set above
        // is the single source of the result.
        opened = d.GetColourData().GetColour();
        return wxID_CANCEL;
    });
    EXPECT_FALSE(p->ChooseColour(p));
    // 0.5 gives 127.5 and 0.25 gives 63.75, cut to 127 and 63. Rounding would give 128 and 64, so
    // this check tells the two apart.
    EXPECT_EQ(opened, wxColour(127, 63, 255));
}

} // namespace
