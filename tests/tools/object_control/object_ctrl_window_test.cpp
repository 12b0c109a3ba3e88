// The object-control tool's palette page and its rectangle corner dialog in the in-process host
// (under Xvfb): the generated layouts' controls and tab order as tables, the window check of both
// (default size, texts a third longer; images under <build>/window_images), the corner dialog's
// controls against the stored corner settings, and the toolbar's enabling and tool tips by
// selection.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "base/config_file.h"
#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_obj_rect.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"
#include "views/view_state.h"

using namespace objwin;

namespace {

// One expected child window. The class is looked up by its wx class name, an id of -1 means the id
// is not compared, and an empty label means the label is not compared.
struct Control {
    const char* cls;
    int id;
    const char* label;
};

// Compares the direct children of a window with the table, position by position. wx keeps children
// in the order they were created unless they are moved, and keyboard tabbing follows that order,
// so a match here also fixes the tab order.
void expectControls(wxWindow* window, const std::vector<Control>& expected) {
    std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
    // The equal count keeps expected[i] within range in the loop below. ASSERT leaves this helper
    // alone, so the calling test goes on with its next statement.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(children[i]->IsKindOf(wxClassInfo::FindClass(expected[i].cls)))
            << children[i]->GetClassInfo()->GetClassName();
        if (expected[i].id != -1) {
            EXPECT_EQ(children[i]->GetId(), expected[i].id);
        }
        if (*expected[i].label) {
            EXPECT_EQ(children[i]->GetLabel().utf8_string(), expected[i].label);
        }
    }
}

// The host check sits in SetUp, so the tests of this fixture need not repeat it in their bodies.
class ObjectCtrlWindows : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

} // namespace

// Builds the bare layout classes, not the dialogs derived from them, so the labels are the
// layout's own texts: the first one reads "Eckenform?" here, while DlgObjRect shows "Line join" in
// the next test.
TEST_F(ObjectCtrlWindows, TheLayoutsHoldTheirControlsInTabOrder) {
    {
        RCObjectMain layout(GetAcrobatFrame());
        // The notebook comes first, then one bitmap button for each id from 3847 to 3861, which
        // makes 1 + 15 = 16 children.
        std::vector<Control> expected = {{"wxAuiNotebook", -1, ""}};
        for (int id = 3847; id <= 3861; ++id)
            expected.push_back({"wxBitmapButton", id, ""});
        expectControls(&layout, expected);
        // The table above checks ids by position; this ties the member to its id, the last but one
        // of the range.
        EXPECT_EQ(layout.m_colourSwatchButton->GetId(), 3860);
    }
    {
        RCObjRect layout(GetAcrobatFrame());
        // The two entries carry -1 because their ids are left unchecked; their place between the
        // radio buttons and the unit texts is what counts.
        expectControls(&layout, {
                                    {"wxStaticText", -1, "Eckenform?"},
                                    {"wxRadioButton", 3862, "Eckig?"},
                                    {"wxRadioButton", 3863, "Rund, feste Groesse?"},
                                    {"wxTextCtrl", -1, ""},
                                    {"wxStaticText", -1, "mm?"},
                                    {"wxRadioButton", 3864, "Rund, relative Groesse?"},
                                    {"wxTextCtrl", -1, ""},
                                    {"wxStaticText", -1, "%"},
                                    {"wxButton", wxID_OK, "OK?"},
                                    {"wxButton", wxID_CANCEL, "Cancel?"},
                                });
    }
}

// In the bare layout the radius entry is followed by the unit text and the relative radio button.
// The finished dialog has OK directly behind the radius instead, so this test looks at DlgObjRect
// and not at RCObjRect.
TEST_F(ObjectCtrlWindows, TheCornerDialogTabsFromTheRadiusToOK) {
    ObjSetup s("", true);
    LayerData data;
    DlgObjRect dialog(GetAcrobatFrame(), &data);
    std::vector<wxWindow*> order(dialog.GetChildren().begin(), dialog.GetChildren().end());
    auto index = [&](wxWindow* w) {
        // A window that is not a direct child gives order.size(), one past the last valid
        // position.
        return std::find(order.begin(), order.end(), w) - order.begin();
    };
    EXPECT_EQ(index(dialog.m_radiusCtrl), index(dialog.m_roundFixedRadio) + 1);
    EXPECT_EQ(index(dialog.m_okButton), index(dialog.m_radiusCtrl) + 1);
    EXPECT_EQ(dialog.m_cornerLabel->GetLabel(), "Line join");
    EXPECT_EQ(dialog.GetTitle(), "Settings");
}

TEST_F(ObjectCtrlWindows, ThePalettePageAndTheCornerDialogPassTheWindowCheck) {
    ObjSetup s(kFourRects);
    {
        fptest::WindowCheck check;
        check.name = "dlg_object_ctrl";
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                // The host serves here to build the dialog. The dialog pointer is copied out
                // first, then both members are cleared, and the host is deleted last, so that the
                // returned window outlives it.
                auto* host = new ObjPageHost(&s.run);
                wxWindow* dialog = host->dialog;
                host->dialog = nullptr; // the check destroys it
                host->panel = nullptr;
                delete host;
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        // The lower bound is the notebook plus its 15 toolbar buttons; what stands on the
        // notebook's pages may add to it.
        EXPECT_GE(report.controls, 16);
    }
    {
        // Declared outside the lambda because the dialog is given its address and must find it
        // alive for as long as the check runs.
        LayerData data;
        fptest::WindowCheck check;
        check.name = "dlg_obj_rect";
        check.resize = false;
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* { return new DlgObjRect(GetAcrobatFrame(), &data); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
        // Exactly the ten children that the layout table lists for the corner dialog.
        EXPECT_EQ(report.controls, 10);
    }
}

// Each case stores settings, opens the dialog, compares what it shows, acts as the user would and
// then reads the stored keys back. The settings must be in place before the dialog is built, since
// the shown values are compared before it runs.
TEST_F(ObjectCtrlWindows, TheCornerDialogShowsAndStoresTheCornerSettings) {
    struct Case {
        const char* name;
        // As the rows show, 0 is mm, 1 is cm, 2 is pt and 3 is inch. The radius is stored in mm
        // whatever the unit.
        int unit;
        int form;        // stored before
        double radiusMm; // stored before
        double relative; // stored before
        // Shown: which radio, which entries enabled, the texts.
        int radio; // 0 angular, 1 fixed, 2 relative
        const char* radiusShown;
        const char* relativeShown;
        const char* unitLabel;
        // Typed and chosen, then OK (or Cancel with cancel set).
        int choose;
        // A null text leaves that entry untouched.
        const char* typedRadius;
        const char* typedRelative;
        bool cancel;
        // Stored afterwards.
        const char* formKey;
        // "<missing>" stands for a key that is absent from the settings.
        const char* radiusKey;
        const char* relativeKey;
    };
    // The shown radius is the stored one converted: 10 mm in points is 10 / 25.4 * 72 = 28.35, and
    // 5 mm in cm is 0.50. The relative radius is a fraction shown in percent, so 0.2 appears as
    // 20.0. OK stores the value of the chosen form, which leaves the other key missing.
    const Case cases[] = {
        // Inch and 25.4 mm show 1.00; confirming 2 stores 50.8 mm.
        {"inch", 3, 1, 25.4, 0.1, 1, "1.00", "10.0", "inch", 1, "2", nullptr, false, "1", "50.8000",
         "<missing>"},
        // 0.5 % is stored as the least relative radius, 0.01.
        {"least relative", 0, 2, 5, 0.2, 2, "5.00", "20.0", "mm", 2, nullptr, "0.5", false, "2",
         "<missing>", "0.0100"},
        // OK with the angular form removes the stored form.
        {"angular", 1, 2, 5, 0.1, 2, "0.50", "10.0", "cm", 0, nullptr, nullptr, false, "<missing>",
         "<missing>", "<missing>"},
        // Cancel stores nothing.
        {"cancel", 2, 1, 10, 0.1, 1, "28.35", "10.0", "pt", 2, nullptr, "30", true, "1",
         "<missing>", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new setup and new layer data for each case, so that one row does not build on the
        // objects of the row before.
        ObjSetup s("", true);
        LayerData data;
        data.SetLengthUnit(c.unit);
        data.SetCornerMode(c.form);
        // Both radius keys are cleared first so that a row with default values really starts
        // without them.
        GlobalSettings()->Remove("RtRdAbs");
        GlobalSettings()->Remove("RtRdRel");
        // 5 mm is the default and is left unset, so the "5.00" of the second case and the "0.50"
        // cm of the third test what the dialog shows without a stored key.
        if (c.radiusMm != 5)
            GlobalSettings()->SetString("RtRdAbs", std::to_string(c.radiusMm).c_str());
        // The same holds for 0.1, which appears as "10.0". The exact comparison works because both
        // sides come from the same literal.
        if (c.relative != 0.1)
            GlobalSettings()->SetString("RtRdRel", std::to_string(c.relative).c_str());
        DlgObjRect dialog(GetAcrobatFrame(), &data);
        wxRadioButton* radios[3] = {dialog.m_angularRadio, dialog.m_roundFixedRadio,
                                    dialog.m_roundRelRadio};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radios[i]->GetValue(), i == c.radio) << i;
        // An entry is enabled just when its own radio button is chosen; the angular form would
        // leave both disabled.
        EXPECT_EQ(dialog.m_radiusCtrl->IsEnabled(), c.radio == 1);
        EXPECT_EQ(dialog.m_relativeCtrl->IsEnabled(), c.radio == 2);
        EXPECT_EQ(dialog.m_radiusCtrl->GetText(), c.radiusShown);
        EXPECT_EQ(dialog.m_relativeCtrl->GetText(), c.relativeShown);
        EXPECT_EQ(dialog.m_unitLabel->GetLabel(), c.unitLabel);
        // Imitates typing. ChangeValue sends no text event, so the entry is marked as modified by
        // hand, and a kill-focus event then stands in for the user leaving the field.
        auto type = [](KVUIDbleCtrl* entry, const char* text) {
            entry->ChangeValue(text);
            entry->MarkDirty();
            wxFocusEvent lost(wxEVT_KILL_FOCUS, entry->GetId());
            lost.SetEventObject(entry);
            entry->GetEventHandler()->ProcessEvent(lost);
        };
        // Set inside the queued lambda and compared after the dialog closes. It stays false if the
        // lambda never runs, so the test fails in that case too.
        bool enabledAsPicked = false;
        // The user acts once the dialog runs its modal loop.
        dialog.CallAfter([&] {
            // Picking a radio button enables its entry alone.
            radios[c.choose]->SetValue(true);
            // SetValue on a radio button sends no event, so the dialog would not hear of the
            // choice without this one.
            wxCommandEvent pick(wxEVT_RADIOBUTTON, radios[c.choose]->GetId());
            pick.SetEventObject(radios[c.choose]);
            dialog.GetEventHandler()->ProcessEvent(pick);
            // Both entries are compared, so choosing the angular form (0) requires both to be
            // disabled.
            enabledAsPicked = dialog.m_radiusCtrl->IsEnabled() == (c.choose == 1) &&
                              dialog.m_relativeCtrl->IsEnabled() == (c.choose == 2);
            if (c.typedRadius)
                type(dialog.m_radiusCtrl, c.typedRadius);
            if (c.typedRelative)
                type(dialog.m_relativeCtrl, c.typedRelative);
            // The radius keys written for the start are removed just before the button is pressed,
            // so whatever is found later was stored by the dialog. This is why the cancel case
            // expects its 10 mm radius to be missing. RtRdTyp is left in place: Cancel must keep
            // its "1", and OK with the angular form must remove it.
            GlobalSettings()->Remove("RtRdAbs");
            GlobalSettings()->Remove("RtRdRel");
            wxCommandEvent press(wxEVT_BUTTON, c.cancel ? wxID_CANCEL : wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(press);
        });
        // Blocks until the queued lambda presses OK or Cancel. The lambda captures locals by
        // reference, which are still alive because it runs inside this call.
        EXPECT_EQ(dialog.ShowModal(), c.cancel ? wxID_CANCEL : wxID_OK);
        EXPECT_TRUE(enabledAsPicked);
        EXPECT_EQ(settingstest::Settings::value("RtRdTyp"), c.formKey);
        EXPECT_EQ(settingstest::Settings::value("RtRdAbs"), c.radiusKey);
        EXPECT_EQ(settingstest::Settings::value("RtRdRel"), c.relativeKey);
    }
}

TEST_F(ObjectCtrlWindows, WithoutADocumentEveryButtonIsDisabled) {
    ObjSetup s("", true);
    ObjPageHost host(&s.run);
    // The toolbar ids are consecutive, so running from the first to the last reaches each button;
    // a button added outside this range would go unchecked.
    for (int id = DlgObjectCtrl::kUndoId; id <= DlgObjectCtrl::kCreateFileId; ++id) {
        wxWindow* button = host.panel->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->IsEnabled()) << id;
    }
    // Select all stays enabled in the Edit menu and finds no page: nothing happens.
    EXPECT_TRUE(DlgObjectCtrl::CanSelectAll(host.panel));
    // The command is called directly although there is no page, so it must cope with that and
    // leave the selection empty.
    DlgObjectCtrl::CmdSelectAll(host.panel);
    EXPECT_EQ(host.data()->selectedCount(), 0);
    EXPECT_EQ(host.panel->GetWindow(), host.panel);
}

class ObjectCtrlToolbar : public ObjectView {
protected:
    std::string script() const override { return kImageAndPath; }
};

// The rows run on one page in turn, so each click also has to replace the selection left by the
// row before: after the image, the path row expects one selected object and not two.
TEST_F(ObjectCtrlToolbar, ButtonsAndTipsFollowTheSelection) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    const std::string clip = "Clipping path: ";
    struct Case {
        const char* name;
        double x, y; // click (page points), or none with x < 0
        bool path, selectColour, selectType, createFile;
        std::string pathTip, rectTip, ellipseTip;
    };
    // With an image selected the path, rectangle and ellipse tips gain the "Clipping path: "
    // prefix, and the path button offers to create a path where it otherwise offers to edit one.
    // Selecting by colour is refused for the image but allowed for the path.
    const Case cases[] = {
        {"nothing", 390, 10, false, false, false, false, "Edit path",
         "Create rectangle (Shift or Alt: corner settings)", "Create ellipse"},
        {"one image", 70, 240, true, false, true, true, clip + "Create path",
         clip + "Create rectangle (Shift or Alt: corner settings)", clip + "Create ellipse"},
        {"one path", 240, 215, true, true, true, true, "Edit path",
         "Create rectangle (Shift or Alt: corner settings)", "Create ellipse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(at("click", c.x, c.y));
        // The condition as a whole picks 1 or 0: a row that enables the path or the file button
        // has one object selected, the empty spot has none.
        EXPECT_EQ(data->selectedCount(), c.path || c.createFile ? 1 : 0);
        EXPECT_EQ(p->m_pathButton->IsEnabled(), c.path);
        EXPECT_EQ(p->m_selectColourButton->IsEnabled(), c.selectColour);
        EXPECT_EQ(p->m_selectTypeButton->IsEnabled(), c.selectType);
        EXPECT_EQ(p->m_createFileButton->IsEnabled(), c.createFile);
        EXPECT_TRUE(p->m_rectButton->IsEnabled());
        EXPECT_TRUE(p->m_selectAllButton->IsEnabled());
        EXPECT_EQ(p->m_pathButton->GetToolTipText().utf8_string(), c.pathTip);
        EXPECT_EQ(p->m_rectButton->GetToolTipText().utf8_string(), c.rectTip);
        EXPECT_EQ(p->m_ellipseButton->GetToolTipText().utf8_string(), c.ellipseTip);
    }
    // A rounded form stored by the corner dialog shows at the next update.
    data->SetCornerMode(1);
    // Setting the corner mode on the data does not by itself count as an update of the panel, so
    // the tip is read after an explicit one.
    p->UpdateControls(ControlsUpdate::Full);
    EXPECT_EQ(p->m_rectButton->GetToolTipText().utf8_string(),
              "Create rounded rectangle (Shift or Alt: corner settings)");
    // Back to the angular form, so that the rounded setting does not carry over into what follows.
    data->SetCornerMode(0);
    // An armed mode disables the whole toolbar.
    fptest::clickButton(p->m_ellipseButton);
    EXPECT_TRUE(p->m_ellipseMode);
    // The last row left the path selected; arming the ellipse mode has to drop it.
    EXPECT_EQ(data->selectedCount(), 0);
    for (int id = DlgObjectCtrl::kUndoId; id <= DlgObjectCtrl::kCreateFileId; ++id)
        EXPECT_FALSE(p->FindWindow(id)->IsEnabled()) << id;
    EXPECT_EQ(setup->list.lastText(), "IDS_OBJ_ELLI_CREA_MSG");
}

namespace {

// Two lines in a sans face of 14 points and one line in a serif face of 20 points.
const char* const kTexts = R"(
c.select_font_face('DejaVu Sans')
c.set_font_size(14)
c.move_to(40, 60)
c.show_text('First line')
c.move_to(40, 80)
c.show_text('Second line')
c.select_font_face('DejaVu Serif')
c.set_font_size(20)
c.move_to(40, 200)
c.show_text('Serif text')
)";

class ObjectCtrlTextButtons : public ObjectView {
protected:
    std::string script() const override { return kTexts; }
};

} // namespace

// The steps build on one another: each button widens or keeps the selection that the step before
// left, so their order matters. The click at y 244 lies 4 points above the baseline, inside the
// letters; the baseline is 300 - 60 = 240.
TEST_F(ObjectCtrlTextButtons, TheTextButtonsSelectByFontAndSize) {
    DlgObjectCtrl* p = host->panel;
    LayerData* data = host->data();
    // The first line (baseline at 240 points from the bottom).
    play(at("click", 50, 244));
    ASSERT_EQ(data->selectedCount(), 1);
    EXPECT_TRUE(p->m_textBlockButton->IsEnabled());
    EXPECT_TRUE(p->m_textLineButton->IsEnabled());
    EXPECT_TRUE(p->m_fontNameButton->IsEnabled());
    EXPECT_TRUE(p->m_fontSizeButton->IsEnabled());
    // Same font: the sans lines, not the serif one.
    fptest::clickButton(p->m_fontNameButton);
    // Kept as the reference for the next two steps. At least the two sans lines must be in it, and
    // the exact number is left open.
    const int sans = data->selectedCount();
    EXPECT_GE(sans, 2);
    // This bit is clear while the selected text shares one font and is set below once the serif
    // line joins.
    EXPECT_EQ(data->summaryMasks().text & 0x1, 0);
    // Same size keeps them (all 14 points).
    fptest::clickButton(p->m_fontSizeButton);
    EXPECT_EQ(data->selectedCount(), sans);
    // Everything: two fonts and two sizes, so neither button may run.
    DlgObjectCtrl::CmdSelectAll(p);
    // Strictly more than before, because the 20 point serif line is now selected as well.
    EXPECT_GT(data->selectedCount(), sans);
    EXPECT_NE(data->summaryMasks().text & 0x1, 0);
    EXPECT_NE(data->summaryMasks().text & 0x80, 0);
    EXPECT_FALSE(p->m_fontNameButton->IsEnabled());
    EXPECT_FALSE(p->m_fontSizeButton->IsEnabled());
    // The text block button was enabled for the single line and is refused for this mixed
    // selection.
    EXPECT_FALSE(p->m_textBlockButton->IsEnabled());
}
