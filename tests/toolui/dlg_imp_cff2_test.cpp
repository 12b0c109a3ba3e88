// The CFF2 import dialog over the module's import settings: the grid of line types, selection by
// clicks with and without Ctrl and Shift, new and removed line types, edited numbers, names and
// components, the width and its unit, and the window check.
#include "toolui/dlg_imp_cff2.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>

#include <string>

#include "base/config_file.h"
#include "color/s_color.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/cff2_import.h"
#include "toolui/kvfp_color_def.h"
#include "toolui/kvui_grid.h"
#include "toolui/kvui_number_ctrl.h"

namespace {

class DlgImpCFF2Test : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        LoadCFF2Settings(nullptr);
    }
    void TearDown() override {
        if (dialog)
            dialog->Destroy();
        fptest::pumpWindows();
        SaveCFF2Settings(nullptr);
        LoadCFF2Settings(nullptr);
    }
    DlgImpCFF2* open() {
        dialog = new DlgImpCFF2(GetAcrobatFrame());
        return dialog;
    }
    wxGrid* grid() { return dialog->m_gridMapping; }
    std::string cell(int row, int col) { return grid()->GetCellValue(row, col).utf8_string(); }
    // A left click on a cell, as the grid reports it.
    bool click(int row, bool ctrl = false, bool shift = false) {
        wxGridEvent event(grid()->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid(), row, 1, -1, -1,
                          true, wxKeyboardState(ctrl, shift, false, false));
        dialog->OnCellLeftClick(event);
        if (event.GetSkipped() && !ctrl && !shift) {
            grid()->ClearSelection();
            grid()->SelectRow(row);
        }
        return event.GetSkipped();
    }
    // The user types into a cell and leaves it.
    void edit(int row, int col, const char* text) {
        wxGridEvent event(grid()->GetId(), wxEVT_GRID_CELL_CHANGED, grid(), row, col);
        event.SetString(grid()->GetCellValue(row, col));
        grid()->SetCellValue(row, col, wxString::FromUTF8(text));
        dialog->OnCellChanged(event);
    }
    DlgImpCFF2* dialog = nullptr;
};

} // namespace

TEST_F(DlgImpCFF2Test, TheDefaultsShowFourBuiltInLineTypesThatStay) {
    open();
    ASSERT_EQ(grid()->GetNumberRows(), 4);
    const char* names[] = {"CFF2-Cutting", "CFF2-Creasing", "CFF2-Perforating",
                           "CFF2-CuttingCreasing"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, 1), std::to_string(row + 1));
        EXPECT_EQ(cell(row, 2), names[row]);
        EXPECT_TRUE(grid()->IsReadOnly(row, 0));
        EXPECT_TRUE(grid()->IsReadOnly(row, 1));
        EXPECT_FALSE(grid()->IsReadOnly(row, 2));
        wxGridCellRenderer* box = grid()->GetCellRenderer(row, 0);
        EXPECT_NE(dynamic_cast<MyColRenderer*>(box), nullptr);
        box->DecRef();
    }
    EXPECT_EQ(grid()->GetColSize(0), 20);
    EXPECT_FALSE(dialog->m_buttonDelete->IsEnabled());
    EXPECT_TRUE(dialog->m_radioAdoptCff2->GetValue());
    EXPECT_FALSE(dialog->m_valueLineWidth->IsEnabled());
    EXPECT_EQ(dialog->m_choiceUnit->GetSelection(), 2);
    click(2);
    EXPECT_EQ(dialog->currentIndex(), 3);
    EXPECT_FALSE(dialog->m_buttonDelete->IsEnabled());
    EXPECT_TRUE(dialog->colourDef()->rowEntries[0]->IsEnabled());
    EXPECT_EQ(dialog->m_percentComponent3->GetText(), "90.0");
    // The one line type's number is not moved into another's.
    edit(2, 1, "2");
    EXPECT_EQ(cell(2, 1), "3");
}

TEST_F(DlgImpCFF2Test, NewLineTypesAndRemovedOnes) {
    SetCFF2LineType(5, GetCFF2LineType(1));
    open();
    ASSERT_EQ(grid()->GetNumberRows(), 5);
    click(4); // line type 5
    EXPECT_TRUE(dialog->m_buttonDelete->IsEnabled());
    fptest::clickButton(dialog->m_buttonNew);
    ASSERT_EQ(grid()->GetNumberRows(), 6);
    EXPECT_EQ(cell(5, 1), "6");
    EXPECT_EQ(cell(5, 2), "CFF2-Color");
    EXPECT_FALSE(grid()->IsReadOnly(5, 1));
    EXPECT_EQ(dialog->selectedRows(), std::vector<int>{5});
    EXPECT_EQ(dialog->currentIndex(), 6);
    EXPECT_EQ(dialog->rowCount(), 6);
    EXPECT_NE(GetCFF2LineType(6), nullptr);
    // Rows 5 and 6 selected (a Shift click from the anchor) go together.
    click(4, false, true);
    EXPECT_EQ(dialog->selectedRows(), (std::vector<int>{4, 5}));
    fptest::clickButton(dialog->m_buttonDelete);
    EXPECT_EQ(grid()->GetNumberRows(), 4);
    EXPECT_EQ(GetCFF2LineType(5), nullptr);
    EXPECT_EQ(GetCFF2LineType(6), nullptr);
    EXPECT_FALSE(dialog->m_buttonDelete->IsEnabled());
    // A full table adds nothing.
    for (int i = 5; i < 100; ++i)
        SetCFF2LineType(i, GetCFF2LineType(1));
    fptest::clickButton(dialog->m_buttonNew);
    EXPECT_EQ(grid()->GetNumberRows(), 4);
}

TEST_F(DlgImpCFF2Test, SelectionByCtrlAndShiftClicks) {
    for (int i = 5; i <= 8; ++i)
        SetCFF2LineType(i, GetCFF2LineType(2));
    open();
    ASSERT_EQ(grid()->GetNumberRows(), 8);
    EXPECT_TRUE(click(4));
    EXPECT_EQ(dialog->anchorRow(), 4);
    // Shift: the range from the anchor, the grid's own handling vetoed.
    EXPECT_FALSE(click(6, false, true));
    EXPECT_EQ(dialog->selectedRows(), (std::vector<int>{4, 5, 6}));
    for (int row : {4, 5, 6})
        EXPECT_TRUE(grid()->IsInSelection(row, 0)) << row;
    EXPECT_FALSE(dialog->colourDef()->rowEntries[0]->IsEnabled()); // several rows: no colour
    EXPECT_TRUE(dialog->m_buttonDelete->IsEnabled());
    // Ctrl on a selected row takes it out; with two left the colour stays empty.
    click(5, true);
    grid()->DeselectRow(5);
    EXPECT_EQ(dialog->selectedRows(), (std::vector<int>{4, 6}));
    EXPECT_FALSE(dialog->colourDef()->rowEntries[0]->IsEnabled());
    click(6, true);
    grid()->DeselectRow(6);
    EXPECT_EQ(dialog->selectedRows(), std::vector<int>{4});
    EXPECT_EQ(dialog->currentIndex(), 5);
    EXPECT_TRUE(dialog->colourDef()->rowEntries[0]->IsEnabled());
    // A built-in row in the selection keeps Remove off.
    click(1, false, true);
    EXPECT_FALSE(dialog->m_buttonDelete->IsEnabled());
}

TEST_F(DlgImpCFF2Test, EditedNumbersNamesAndComponentsGoToTheTable) {
    SetCFF2LineType(5, GetCFF2LineType(1));
    SetCFF2LineType(6, GetCFF2LineType(1));
    open();
    click(4);
    edit(4, 1, "6"); // used: the old number comes back
    EXPECT_EQ(cell(4, 1), "5");
    EXPECT_NE(GetCFF2LineType(5), nullptr);
    edit(4, 1, "40"); // free: the line type moves
    EXPECT_EQ(cell(4, 1), "40");
    EXPECT_EQ(GetCFF2LineType(5), nullptr);
    ASSERT_NE(GetCFF2LineType(40), nullptr);
    EXPECT_EQ(dialog->currentIndex(), 40);
    edit(4, 1, "100"); // outside the table
    EXPECT_EQ(cell(4, 1), "40");
    edit(4, 2, "Scoring");
    EXPECT_STREQ(GetCFF2LineType(40)->getName(), "Scoring");
    EXPECT_EQ(dialog->selectedRows(), std::vector<int>{4});
    // 50 typed into M and the entry left: M is 0.5 and the row's box repainted in it.
    auto* magenta = dialog->m_percentComponent2;
    magenta->SetFocus();
    fptest::pumpWindows();
    magenta->SelectAll();
    fptest::typeInto(magenta, "50");
    fptest::sendKillFocus(magenta);
    double cmyk[4] = {0, 0, 0, 0};
    ASSERT_TRUE(GetCFF2LineType(40)->getCMYK(cmyk));
    EXPECT_DOUBLE_EQ(cmyk[1], 0.5);
    EXPECT_DOUBLE_EQ(cmyk[2], 1.0);
    auto* box = dynamic_cast<MyColRenderer*>(grid()->GetCellRenderer(4, 0));
    ASSERT_NE(box, nullptr);
    box->DecRef();
}

TEST_F(DlgImpCFF2Test, TheWidthConvertsBetweenUnitsAndIsStoredAtClosing) {
    CFF2Settings().fixedWidth = true;
    CFF2Settings().lengthUnit = 0;
    CFF2Settings().width = 5;
    open();
    EXPECT_TRUE(dialog->m_radioFixed->GetValue());
    EXPECT_TRUE(dialog->m_valueLineWidth->IsEnabled());
    EXPECT_EQ(dialog->m_choiceUnit->GetSelection(), 0);
    fptest::pickChoice(dialog->m_choiceUnit, 1); // mm to cm, through points
    EXPECT_NEAR(dialog->m_valueLineWidth->GetValue(), 0.5, 1e-9);
    fptest::pickChoice(dialog->m_choiceUnit, 3);
    EXPECT_NEAR(dialog->m_valueLineWidth->GetValue(), 5 / 25.4, 1e-4);
    // Nothing reaches the settings before the dialog closes.
    EXPECT_EQ(CFF2Settings().lengthUnit, 0);
    dialog->m_radioAdoptCff2->SetValue(true);
    wxCommandEvent radio(wxEVT_RADIOBUTTON, dialog->m_radioAdoptCff2->GetId());
    radio.SetEventObject(dialog->m_radioAdoptCff2);
    dialog->OnRadio(radio);
    EXPECT_FALSE(dialog->m_valueLineWidth->IsEnabled());
    dialog->StoreLineWidth();
    EXPECT_FALSE(CFF2Settings().fixedWidth);
    EXPECT_EQ(CFF2Settings().lengthUnit, 3);
    EXPECT_NEAR(CFF2Settings().width, 5 / 25.4, 1e-4);
}

TEST_F(DlgImpCFF2Test, WindowCheck) {
    for (int i = 5; i <= 12; ++i)
        SetCFF2LineType(i, GetCFF2LineType(3));
    fptest::WindowCheck check;
    check.name = "dlg_imp_cff2";
    const auto report = fptest::checkWindow([] { return new DlgImpCFF2(GetAcrobatFrame()); },
                                            check);
    EXPECT_TRUE(report.ok()) << report.text();
}
