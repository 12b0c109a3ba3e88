// The colour definition widget and the colour edit dialogs driven through the toolkit's events:
// the rows each colour model shows (labels on their component's colour, values, ranges), rows
// added for multi-ink colours, swatches in the colour's own RGB, the name rule of the change
// dialog, reserved names, live component edits, types, the model switch, and the add dialog's
// choice; both dialogs pass the window check at their sizes and with longer texts.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <memory>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_dialogs.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_number_ctrl.h"

namespace {

using ColourEdit = DialogChangeColor::ColourEdit;
using TypeChoice = DialogChangeColor::TypeChoice;

// Cuts the fraction instead of rounding, so 0.5 becomes 127 and not 128. The tests compare colours
// for equality, so this has to agree exactly with how the widget makes its colours.
uint32_t rgb255(const double rgb[3]) {
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return (c(rgb[0]) << 16) | (c(rgb[1]) << 8) | c(rgb[2]);
}

uint32_t colourRgb(const SColor& colour) {
    double rgb[3] = {0, 0, 0};
    colour.getRGB(rgb);
    return rgb255(rgb);
}

uint32_t wxRgb(const wxColour& c) {
    return (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | c.Blue();
}

// The centre pixel of a static bitmap's bitmap.
uint32_t swatchPixel(wxStaticBitmap* swatch) {
    // An unusable image gives 0xFFFFFFFF, which no 24-bit colour can equal, so the comparison
    // fails instead of matching by chance.
    const wxImage image = swatch->GetBitmap().ConvertToImage();
    if (!image.IsOk())
        return 0xFFFFFFFFu;
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    return (uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

// Components are fractions from 0 to 1, which the entries show as percentages.
std::unique_ptr<SColor> cmykInk(const char* name, double c, double m, double y, double k) {
    const double v[4] = {c, m, y, k};
    return std::make_unique<SColor>(name, 0, 4, v, -1);
}

// Built without components first; setLab then supplies the values, which are in Lab's own units
// and not fractions.
std::unique_ptr<SColor> labInk(const char* name, double l, double a, double b) {
    auto ink = std::make_unique<SColor>(name, 0, 0, nullptr, -1);
    const double lab[3] = {l, a, b};
    ink->setLab(lab);
    return ink;
}

// A panel with n rows of label and entry in a vertical sizer; rows from `labelled` on have no
// label (the widget adds them).
struct RowsPanel {
    // Only the first `labelled` rows get controls; the others are null pointers in both lists,
    // which still have n elements as Create is told.
    RowsPanel(wxWindow* parent, int n, int labelled) {
        panel = new wxPanel(parent);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* rows = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < n; ++i) {
            labels.push_back(i < labelled ? new wxStaticText(panel, wxID_ANY, "") : nullptr);
            // The entries' ids run on from 2000, which lets FindRow turn the id of an event's
            // control back into a row.
            entries.push_back(i < labelled ? new KVUIPercentCtrl(panel, 2000 + i) : nullptr);
            if (i < labelled) {
                auto* row = new wxBoxSizer(wxVERTICAL);
                row->Add(labels.back(), 0, wxALL, 2);
                row->Add(entries.back(), 0, wxALL, 2);
                rows->Add(row, 0);
            }
        }
        sizer->Add(rows, 0, wxEXPAND);
        // The order of the models matters: the tests read the selection as 0 for CMYK, 1 for Lab,
        // 2 for RGB and 3 for Multi.
        model = new wxChoice(panel, wxID_ANY);
        for (const char* m : {"CMYK", "Lab", "RGB", "Multi"})
            model->Append(m);
        swatch = new wxStaticBitmap(panel, wxID_ANY, wxNullBitmap);
        sizer->Add(model);
        sizer->Add(swatch);
        panel->SetSizer(sizer);
        def.Create(n, labels.data(), entries.data(), nullptr, model, swatch);
    }
    // The windows belong to the frame and go with it in TearDown. The struct is a local of the
    // test and is gone by then, so it must not delete them.
    wxPanel* panel;
    std::vector<wxStaticText*> labels;
    std::vector<KVUIPercentCtrl*> entries;
    wxChoice* model;
    wxStaticBitmap* swatch;
    KVFPColorDef def;
};

class ColorDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ =
            new wxFrame(GetAcrobatFrame(), wxID_ANY, "colours", wxPoint(60, 60), wxSize(600, 300));
    }
    void TearDown() override {
        // A test's answer function captures locals of that test by reference, so it must not stay
        // installed once the test is over.
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        // The frame is still null if SetUp returned before creating it.
        if (frame_)
            frame_->Destroy();
        // Destroy on a frame only marks it for deletion; pumping the events lets the deletion
        // happen before the next test.
        fptest::pumpWindows();
    }
    // Runs the dialog modally; `steps` act on it from inside the modal loop.
    static int runModal(wxDialog* dialog, std::function<void()> steps) {
        // Queued before the dialog opens, because ShowModalDialog does not return until the dialog
        // ends; the modal loop then runs the steps. They have to close the dialog themselves, or
        // the test would hang.
        wxTheApp->CallAfter([steps = std::move(steps)] { steps(); });
        return ShowModalDialog(dialog);
    }
    wxFrame* frame_ = nullptr;
};

TEST_F(ColorDialogsTest, EachModelShowsItsRowsValuesAndRanges) {
    RowsPanel rows(frame_, 4, 4);
    KVFPColorDef& def = rows.def;
    ASSERT_TRUE(fptest::showAndSettle(frame_));

    auto cmyk = cmykInk("Process", 0.1, 0.2, 0.3, 0.4);
    def.SetColor(cmyk.get(), -1, nullptr);
    const char* inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    const char* values[4] = {"10.0", "20.0", "30.0", "40.0"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows.labels[i]->GetLabel(), inks[i]);
        EXPECT_TRUE(rows.labels[i]->IsShown());
        EXPECT_EQ(rows.entries[i]->GetText(), values[i]);
        double rgb[3];
        // The expected label colour is asked of the colour itself, channel by channel, so the test
        // keeps no colour table of its own.
        cmyk->getChannelRGB(i, rgb);
        EXPECT_EQ(wxRgb(rows.labels[i]->GetBackgroundColour()), rgb255(rgb)) << inks[i];
    }
    EXPECT_EQ(rows.labels[3]->GetForegroundColour(), *wxWHITE) << "readable on black ink";
    EXPECT_EQ(rows.labels[2]->GetForegroundColour(), *wxBLACK);
    EXPECT_EQ(rows.model->GetSelection(), 0);
    EXPECT_EQ(swatchPixel(rows.swatch), colourRgb(*cmyk));
    // Id 2002 belongs to the third entry, 2000 + 2; an id that no entry has gives -1.
    EXPECT_EQ(def.FindRow(2002), 2);
    EXPECT_EQ(def.FindRow(4711), -1);

    // Lab: three rows, the fourth hidden, a and b from -128 to 127.
    auto lab = labInk("Lab ink", 52.5, -30, 64);
    def.SetColor(lab.get(), -1, nullptr);
    EXPECT_EQ(rows.model->GetSelection(), 1);
    EXPECT_EQ(rows.labels[0]->GetLabel(), "L");
    EXPECT_EQ(rows.labels[2]->GetLabel(), "b");
    // Lab values are shown as they are, where a CMYK component of 0.2 is shown as 20.0.
    EXPECT_EQ(rows.entries[0]->GetText(), "52.5");
    EXPECT_EQ(rows.entries[1]->GetText(), "-30.0");
    EXPECT_FALSE(rows.labels[3]->IsShown());
    EXPECT_FALSE(rows.entries[3]->IsShown());
    EXPECT_EQ(rows.entries[1]->minValue(), -128);
    EXPECT_EQ(rows.entries[2]->maxValue(), 127);
    EXPECT_EQ(rows.entries[0]->maxValue(), 100);
    EXPECT_EQ(swatchPixel(rows.swatch), colourRgb(*lab));

    // Back to CMYK: 0 to 100 again and the fourth row back.
    def.SetColor(cmyk.get(), -1, nullptr);
    // The ranges belong to the entries and outlast a change of colour, so going back from Lab has
    // to set them again; otherwise magenta would still accept -128.
    EXPECT_EQ(rows.entries[1]->minValue(), 0);
    EXPECT_EQ(rows.entries[2]->maxValue(), 100);
    EXPECT_TRUE(rows.labels[3]->IsShown());

    // RGB components on their primaries; a model given leaves the choice as it is.
    const double rgbValues[3] = {1, 0.5, 0};
    SColor orange("Orange RGB", 0, 3, rgbValues, -1);
    // With -1 the model follows from the colour, and the choice is set to match.
    def.SetColor(&orange, -1, nullptr);
    EXPECT_EQ(rows.model->GetSelection(), 2);
    EXPECT_EQ(rows.labels[1]->GetLabel(), "Green");
    EXPECT_EQ(wxRgb(rows.labels[0]->GetBackgroundColour()), 0xFF0000u);
    EXPECT_EQ(rows.entries[1]->GetText(), "50.0");
    // Model 0 shows the RGB colour as CMYK, with four rows, while the choice stays on RGB.
    def.SetColor(&orange, 0, nullptr);
    EXPECT_EQ(rows.model->GetSelection(), 2);
    EXPECT_EQ(rows.labels[3]->GetLabel(), "Black");
    EXPECT_EQ(def.shownComponents(), 4);

    // No colour: every row hidden; with hideRowsWithoutColour off they stay, empty and white.
    def.SetColor(nullptr, -1, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rows.labels[i]->IsShown());
    EXPECT_EQ(rows.model->GetSelection(), wxNOT_FOUND);
    // Without a colour the swatch is plain light grey.
    EXPECT_EQ(swatchPixel(rows.swatch), wxRgb(*wxLIGHT_GREY));
    // A colour is set again first, so that the rows are visible when the switch is tried; the call
    // before had hidden them.
    def.SetColor(cmyk.get(), -1, nullptr);
    def.hideRowsWithoutColour = false;
    def.SetColor(nullptr, -1, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rows.labels[i]->IsShown());
        EXPECT_EQ(rows.entries[i]->GetText(), "");
        EXPECT_EQ(wxRgb(rows.labels[i]->GetBackgroundColour()), 0xFFFFFFu);
    }

    // Process values without a colour.
    const double process[4] = {0, 0.5, 1, 0};
    // Takes four CMYK fractions; labels, entries and swatch come out as for an ink with the same
    // values.
    def.SetValues(process);
    EXPECT_EQ(rows.entries[2]->GetText(), "100.0");
    EXPECT_EQ(rows.labels[1]->GetLabel(), "Magenta");
    EXPECT_EQ(swatchPixel(rows.swatch), colourRgb(*cmykInk("x", 0, 0.5, 1, 0)));

    def.Enable(false);
    EXPECT_FALSE(rows.entries[0]->IsEnabled());
    EXPECT_FALSE(rows.model->IsEnabled());
    def.Enable(true);
    EXPECT_TRUE(rows.labels[3]->IsEnabled());
}

TEST_F(ColorDialogsTest, AMultiInkColourGetsRowsAddedForItsInks) {
    // Room for eight rows, but only the first four have controls; the widget has to create the
    // rest when a colour needs them.
    RowsPanel rows(frame_, 8, 4);
    KVFPColorDef& def = rows.def;
    std::vector<std::string> heard;
    // The row is found from the id of the entry in the event, so added entries need ids that
    // FindRow knows. Skip lets the control handle the focus change as well.
    def.focusHandler = [&](wxFocusEvent& e) {
        heard.push_back(std::to_string(def.FindRow(e.GetId())));
        e.Skip();
    };
    ASSERT_TRUE(fptest::showAndSettle(frame_));

    auto table = std::make_shared<SColTable>(10, nullptr);
    const char* names[6] = {"Cyan", "Magenta", "Yellow", "Black", "Pantone 286 C", "Warm Red"};
    table->add(cmykInk(names[0], 1, 0, 0, 0));
    table->add(cmykInk(names[1], 0, 1, 0, 0));
    table->add(cmykInk(names[2], 0, 0, 1, 0));
    table->add(cmykInk(names[3], 0, 0, 0, 1));
    table->add(cmykInk(names[4], 1, 0.7, 0, 0.1));
    table->add(cmykInk(names[5], 0, 0.8, 0.9, 0));
    // One component for each ink of the table, in the table's order: 0.6 belongs to Pantone 286 C
    // and 0.3 to Warm Red.
    const double v[6] = {0.1, 0, 0, 0.2, 0.6, 0.3};
    SColor multi("Hexachrome mix", 0, v, table.get(), -1);
    ASSERT_NE(multi.getColorants(), nullptr);

    def.SetColor(&multi, -1, nullptr);
    EXPECT_EQ(rows.model->GetSelection(), 3);
    EXPECT_EQ(def.shownComponents(), 6);
    ASSERT_NE(def.rowLabels[4], nullptr);
    ASSERT_NE(def.rowLabels[5], nullptr);
    EXPECT_EQ(def.rowLabels[4]->GetLabel(), "Pantone 286 C");
    EXPECT_EQ(def.rowEntries[4]->GetText(), "60.0");
    EXPECT_EQ(def.rowEntries[5]->GetText(), "30.0");
    EXPECT_EQ(def.rowLabels[6], nullptr) << "only the rows the colour needs";
    double inkRgb[3];
    table->at(4)->getRGB(inkRgb);
    EXPECT_EQ(wxRgb(def.rowLabels[4]->GetBackgroundColour()), rgb255(inkRgb));
    // The two new rows fill slots that Create already counted, so the count stays at 8.
    EXPECT_EQ(def.rowCount, 8);
    EXPECT_EQ(def.rowLabels[4]->GetParent(), rows.panel);

    // An added entry reports its focus loss to the owner's handler.
    fptest::sendKillFocus(def.rowEntries[5]);
    EXPECT_EQ(heard, std::vector<std::string>{"5"});

    // Rows are added up to sixteen, no further.
    int added = 0;
    // Six rows have controls at this point, so ten more reach the limit of sixteen. The empty
    // slots 6 and 7 are filled first, which is why it is ten and not eight, although the count was
    // already 8.
    while (def.AddRow() >= 0)
        ++added;
    EXPECT_EQ(added, 10);
    EXPECT_EQ(def.rowCount, KVFPColorDef::kMaxRows);
    EXPECT_EQ(def.AddRow(), -1);
}

TEST_F(ColorDialogsTest, TheNameRuleKeepsOtherInksNamesAndEmptyNamesFromOK) {
    SColTable table(10, nullptr);
    table.add(cmykInk("Gold", 0, 0.2, 0.8, 0.1));
    table.add(cmykInk("Silver", 0, 0, 0, 0.3));
    // A separate object with the same name as the table's ink, so the dialog can tell its own ink
    // only by name.
    auto gold = cmykInk("Gold", 0, 0.2, 0.8, 0.1);

    DialogChangeColor edit(frame_, *gold, ColourEdit::Existing, &table, TypeChoice::Hidden);
    wxTextCtrl* name = edit.m_textName;
    EXPECT_EQ(name->GetValue(), "Gold");
    EXPECT_EQ(edit.GetTitle(), "Edit Colour");
    EXPECT_TRUE(edit.m_buttonOK->IsEnabled());
    name->SelectAll();
    // Typing replaces the selected text, so the name checked is "Silver" and not "GoldSilver".
    fptest::typeInto(name, "Silver");
    EXPECT_FALSE(edit.m_buttonOK->IsEnabled());
    name->SelectAll();
    fptest::typeInto(name, "Gold");
    EXPECT_TRUE(edit.m_buttonOK->IsEnabled()) << "the ink keeps its own name";
    name->SelectAll();
    // A backspace on the selected text deletes all of it and leaves the name empty.
    fptest::typeInto(name, "\b");
    EXPECT_FALSE(edit.m_buttonOK->IsEnabled()) << "empty";
    fptest::pasteInto(name, "Silver");
    EXPECT_FALSE(edit.m_buttonOK->IsEnabled()) << "a pasted name is checked too";
    fptest::pasteInto(name, "Bronze");
    EXPECT_TRUE(edit.m_buttonOK->IsEnabled());

    DialogChangeColor create(frame_, *gold, ColourEdit::New, &table, TypeChoice::Hidden);
    EXPECT_EQ(create.GetTitle(), "New Colour");
    // Only an existing ink may keep its name. Here the dialog starts with a copy of Gold, so OK
    // stays off until the name is changed.
    EXPECT_FALSE(create.m_buttonOK->IsEnabled()) << "a new ink may not take 'Gold'";
    long from = 0, to = 0;
    create.m_textName->GetSelection(&from, &to);
    EXPECT_EQ(to - from, 4) << "the whole name is selected";
    // Typed over the selected "Gold", so the name becomes "Gold 2".
    fptest::typeInto(create.m_textName, "Gold 2");
    EXPECT_TRUE(create.m_buttonOK->IsEnabled());

    // Without a table any name but the empty one will do.
    DialogChangeColor free(frame_, *gold, ColourEdit::New, nullptr, TypeChoice::Hidden);
    EXPECT_TRUE(free.m_buttonOK->IsEnabled());
    EXPECT_TRUE(free.NameAllowed("Silver"));
    EXPECT_FALSE(free.NameAllowed(""));
}

TEST_F(ColorDialogsTest, ReservedNamesKeepTheDialogOpenWithAMessage) {
    struct Case {
        const char* name;
        bool reserved;
    };
    // The comparison minds upper and lower case: "none" is reserved and "NONE" is not, and the
    // same goes for "Cyan" and "cyan".
    const Case cases[] = {{"none", true},  {"All", true},   {"Cyan", true},
                          {"NONE", false}, {"cyan", false}, {"Reflex Blue", false}};
    auto ink = cmykInk("Spot", 0.5, 0, 0, 0);
    for (const Case& c : cases) {
        DialogChangeColor dialog(frame_, *ink, ColourEdit::Existing, nullptr, TypeChoice::Hidden);
        std::vector<std::string> messages;
        // Answers the message at once instead of showing it, so no second modal dialog waits for a
        // click while the steps run.
        KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
            messages.push_back(d.GetMessage().utf8_string());
            return kResultOK;
        });
        bool openAfter = false;
        const int result = runModal(&dialog, [&] {
            fptest::pasteInto(dialog.m_textName, c.name);
            fptest::clickButton(dialog.m_buttonOK);
            openAfter = dialog.IsModal();
            // A refused name leaves the dialog open, and Cancel is then the only step that ends
            // the modal loop. That is why a reserved name gives the cancel result.
            if (openAfter)
                fptest::clickButton(dialog.m_buttonCancel);
        });
        EXPECT_EQ(openAfter, c.reserved) << c.name;
        EXPECT_EQ(result, c.reserved ? kResultCancel : kResultOK) << c.name;
        EXPECT_EQ(messages.size(), c.reserved ? 1u : 0u) << c.name;
        if (c.reserved) {
            EXPECT_EQ(messages[0], "This name is reserved for the process inks; choose another "
                                   "name.");
        }
        // The work colour takes the name even if OK refused it and the dialog was then cancelled,
        // so a caller has to go by the result before using the colour.
        EXPECT_STREQ(dialog.workColour().getName(), c.name);
    }
    // Every run has to end the host's modal state again, cancelled or not.
    EXPECT_FALSE(AVAppIsModal());
}

TEST_F(ColorDialogsTest, ComponentEditsChangeTheColourAndItsSwatchAtOnce) {
    auto ink = cmykInk("Spot", 0.1, 0.2, 0.3, 0.4);
    DialogChangeColor dialog(frame_, *ink, ColourEdit::Existing, nullptr, TypeChoice::Shown);
    ASSERT_TRUE(fptest::showAndSettle(&dialog));
    KVUIPercentCtrl* magenta = dialog.m_percentComponent2;
    EXPECT_EQ(magenta->GetText(), "20.0");

    magenta->SelectAll();
    // typeInto answers how many characters were refused, so 0 means that the digit was taken. The
    // entry is in percent: 5 is stored as 0.05.
    EXPECT_EQ(fptest::typeInto(magenta, "5"), 0);
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(1), 0.05);
    EXPECT_EQ(swatchPixel(dialog.m_bitmapAlternate), colourRgb(dialog.workColour()));
    EXPECT_EQ(fptest::typeInto(magenta, "x"), 1) << "the entry refuses a letter";
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(1), 0.05);
    // The refused letter left the text as it was, so this 0 goes after the 5 and makes 50, stored
    // as 0.5.
    EXPECT_EQ(fptest::typeInto(magenta, "0"), 0);
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(1), 0.5);

    // Leaving a modified entry takes its value.
    fptest::pasteInto(dialog.m_percentComponent4, "75");
    fptest::sendKillFocus(dialog.m_percentComponent4);
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(3), 0.75);
    EXPECT_EQ(swatchPixel(dialog.m_bitmapAlternate), colourRgb(dialog.workColour()));

    // Types: die line stores 5.
    fptest::pickChoice(dialog.m_choiceType, 4);
    EXPECT_EQ(dialog.workColour().getType(), 5);
    fptest::pickChoice(dialog.m_choiceType, 1);
    EXPECT_EQ(dialog.workColour().getType(), 1);

    // The model choice converts the colour and shows it again: Lab edits are unscaled.
    fptest::pickChoice(dialog.m_choiceAlternate, 1);
    // Once the colour is Lab, an entry's number goes in as typed: 12 is stored as 12 and not as
    // 0.12.
    ASSERT_TRUE(dialog.workColour().IsLab());
    EXPECT_FALSE(dialog.m_percentComponent4->IsShown());
    EXPECT_EQ(dialog.m_labelComponent1->GetLabel(), "L");
    KVUIPercentCtrl* a = dialog.m_percentComponent2;
    a->SelectAll();
    fptest::typeInto(a, "12");
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(1), 12);
    const double* params = dialog.workColour().getLabParams();
    ASSERT_NE(params, nullptr);

    fptest::pickChoice(dialog.m_choiceAlternate, 2);
    ASSERT_TRUE(dialog.workColour().IsRGB());
    EXPECT_EQ(dialog.m_labelComponent3->GetLabel(), "Blue");
    dialog.m_percentComponent1->SelectAll();
    // In RGB the entries are percentages again, so 100 is stored as 1.0.
    fptest::typeInto(dialog.m_percentComponent1, "100");
    EXPECT_DOUBLE_EQ(dialog.workColour().getComponent(0), 1.0);
    EXPECT_EQ(swatchPixel(dialog.m_bitmapAlternate), colourRgb(dialog.workColour()));
    // The dialog is a local shown without a modal loop, so it is taken off the screen before it is
    // destroyed at the end of the test.
    dialog.Hide();
}

TEST_F(ColorDialogsTest, TypesOpenPlacesAndCloseAsTheyShould) {
    auto opacity = cmykInk("Varnish", 0, 0, 0, 0.1);
    opacity->setType(4);
    DialogChangeColor typed(frame_, *opacity, ColourEdit::Existing, nullptr, TypeChoice::Shown);
    // Type 4 has no entry of its own in the choice, so the dialog falls back to the first one.
    EXPECT_EQ(typed.m_choiceType->GetSelection(), 0) << "type 4 shows as Normal";
    EXPECT_TRUE(typed.m_choiceType->IsShown());
    EXPECT_EQ(typed.m_choiceType->GetString(4), "Die line");
    EXPECT_EQ(typed.GetPosition(), frame_->GetPosition() + wxPoint(200, 50));

    auto dieLine = cmykInk("Cut", 0, 1, 0, 0);
    dieLine->setType(5);
    DialogChangeColor die(frame_, *dieLine, ColourEdit::Existing, nullptr, TypeChoice::Shown);
    EXPECT_EQ(die.m_choiceType->GetSelection(), 4);

    // The same colour as in the dialog before, so the difference in height below can only come
    // from the hidden type row.
    DialogChangeColor untyped(frame_, *dieLine, ColourEdit::Existing, nullptr, TypeChoice::Hidden);
    EXPECT_FALSE(untyped.m_choiceType->IsShown());
    EXPECT_FALSE(untyped.m_labelType->IsShown());
    EXPECT_LT(untyped.GetSize().y, die.GetSize().y);

    // The close box cancels.
    bool modalInside = false;
    const int result = runModal(&untyped, [&] {
        // The host is asked from inside the loop, because its modal state exists only between
        // opening and closing the dialog.
        modalInside = AVAppIsModal();
        untyped.Close();
    });
    EXPECT_EQ(result, kResultCancel);
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(AVAppIsModal());
}

TEST_F(ColorDialogsTest, TheAddDialogChoosesAnInkOfTheTable) {
    SColTable table(10, nullptr);
    table.add(cmykInk("Pantone 286 C", 1, 0.7, 0, 0.1));
    table.add(cmykInk("Warm Red", 0, 0.8, 0.9, 0));
    // The name is UTF-8, two bytes for the third letter; the hex escape ends before the n, which
    // is not a hex digit. The choice has to decode it, or the comparison with FromUTF8 fails.
    table.add(cmykInk("Gr\xC3\xBCn", 0.8, 0, 1, 0));
    DialogAddColor dialog(frame_, table);
    EXPECT_EQ(dialog.GetTitle(), "Add Colour");
    ASSERT_EQ(dialog.m_choiceColor->GetCount(), 3u);
    EXPECT_EQ(dialog.m_choiceColor->GetString(2), wxString::FromUTF8("Gr\xC3\xBCn"));
    EXPECT_EQ(dialog.m_choiceColor->GetSelection(), 0);
    // The first ink is chosen from the start, so OK without a pick still gives a colour. The
    // pointer is the table's own ink and not a copy, so the table has to outlive the dialog.
    EXPECT_EQ(dialog.chosenColour(), table.at(0));
    EXPECT_EQ(swatchPixel(dialog.m_bitmapColor), colourRgb(*table.at(0)));

    const int result = runModal(&dialog, [&] {
        fptest::pickChoice(dialog.m_choiceColor, 2);
        fptest::clickButton(dialog.m_buttonOK);
    });
    EXPECT_EQ(result, kResultOK);
    // The choice is still readable after the modal loop has ended, since the dialog itself lives
    // on as a local of the test.
    EXPECT_EQ(dialog.chosenColour(), table.at(2));
    EXPECT_EQ(swatchPixel(dialog.m_bitmapColor), colourRgb(*table.at(2)));
}

TEST_F(ColorDialogsTest, BothDialogsShowEveryControlWhole) {
    SColTable table(10, nullptr);
    table.add(cmykInk("Pantone 286 C", 1, 0.7, 0, 0.1));
    table.add(cmykInk("Reflex Blue", 1, 0.9, 0, 0.05));
    auto ink = cmykInk("Pantone 286 C", 1, 0.7, 0, 0.1);
    auto lab = labInk("Lab reference", 62, 18.5, -40);

    // Only the name is set, so the three checks otherwise run with the same default settings.
    auto named = [](const char* name) {
        fptest::WindowCheck check;
        check.name = name;
        return check;
    };
    // The check is given a function that creates the dialog on each call, not a finished dialog;
    // the test keeps no pointer and deletes none.
    const fptest::WindowCheckReport change = fptest::checkWindow(
        [&] {
            return new DialogChangeColor(frame_, *ink, ColourEdit::Existing, &table,
                                         TypeChoice::Shown);
        },
        named("dlg_change_color"));
    EXPECT_TRUE(change.ok()) << change.text();
    // The other end of the layout: a Lab colour needs only three component rows, and the type row
    // is hidden.
    const fptest::WindowCheckReport changeLab = fptest::checkWindow(
        [&] {
            return new DialogChangeColor(frame_, *lab, ColourEdit::New, &table, TypeChoice::Hidden);
        },
        named("dlg_change_color_lab"));
    EXPECT_TRUE(changeLab.ok()) << changeLab.text();
    const fptest::WindowCheckReport add = fptest::checkWindow(
        [&] { return new DialogAddColor(frame_, table); }, named("dlg_add_color"));
    EXPECT_TRUE(add.ok()) << add.text();
}

} // namespace
