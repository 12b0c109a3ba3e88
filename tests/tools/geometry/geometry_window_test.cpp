// The geometry tool's windows in the in-process host (under Xvfb): the palette page with each of
// its seven pages, the page-box set editor and the grid-set editor pass the window check (images
// under <build>/window_images); simulated events drive the model through every page (clamps,
// copies between entries, reference points, reserved names, the enable rules of Apply and Undo);
// Apply from the panel writes boxes that pdfinfo reads back, Undo returns qpdf --json to the
// state before, and a Shift-apply over a copy equals the run on the open document; opened over
// pages it marked and walked, the marks page leaves the document as it was.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/geometry_data.h"
#include "settings/geometry_fixture.h"
#include "settings/grid_data.h"
#include "settings/message_capture.h"
#include "settings/page_box_set.h"
#include "settings/settings_fixture.h"
#include "settings/split_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/geometry/geo_window_support.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "tools/geometry/dlg_geom_aux_line.h"
#include "tools/geometry/dlg_geom_para_edit.h"
#include "tools/geometry/dlg_geometry.h"
#include "tools/geometry/pnl_geom_bleed.h"
#include "tools/geometry/pnl_geom_content.h"
#include "tools/geometry/pnl_geom_format.h"
#include "tools/geometry/pnl_geom_marks.h"
#include "tools/geometry/pnl_geom_page_sizes.h"
#include "tools/geometry/pnl_geom_proof_color.h"
#include "tools/geometry/pnl_geom_split.h"

namespace fs = std::filesystem;

using namespace geowin;

TEST_F(GeometryWindows, ThePalettePageWithEachOfItsPagesPassesTheWindowCheck) {
    GeoWinSetup s;
    const char* const names[DlgGeometry::kPageCount] = {
        "dlg_geometry_page_sizes", "dlg_geometry_proof_color", "dlg_geometry_format",
        "dlg_geometry_split",      "dlg_geometry_content",     "dlg_geometry_marks",
        "dlg_geometry_bleed"};
    for (int page = 0; page < DlgGeometry::kPageCount; ++page) {
        SCOPED_TRACE(page);
        fptest::WindowCheck check;
        check.name = names[page];
        // The swatches are coloured labels without text.
        check.mayDrawNothing = {"staticText", "staticBitmap"};
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* host = new GeoPageHost(&s.run);
                host->show<PnlGeomCommon>(page);
                // The check destroys the dialog, and with it the panel, which detaches its
                // model.
                wxWindow* dialog = host->dialog;
                host->dialog = nullptr;
                host->panel = nullptr;
                delete host;
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 8);
    }
}

TEST_F(GeometryWindows, TheSetEditorsPassTheWindowCheckWithValuesInTheirFields) {
    GeoWinSetup s;
    ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    model->boxSet()->setFormat(PageBoxSet::FormatSize::Fixed, 210, 297,
                               PageBoxSet::FormatPlace::AtOffsets, 12.5, 7.25, 0);
    {
        fptest::WindowCheck check;
        check.name = "dlg_geom_para_edit";
        check.mayDrawNothing = {"staticBitmap"};
        const auto report = fptest::checkWindow(
            [&] { return new DlgGeomParaEdit(GetAcrobatFrame(), model.get(), "Poster"); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
    GridData* grid = model->EnsureGrid();
    for (int i = 0; i < 12; ++i) {
        grid->xDistances[i] = 999.9 - i;
        grid->yDistances[i] = 10.5 * (i + 1);
    }
    fptest::WindowCheck check;
    check.name = "dlg_geom_aux_line";
    const auto report =
        fptest::checkWindow([&] { return new DlgGeomAuxLine(GetAcrobatFrame(), grid); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    // Every field shows its value whole: at least as high as a text entry of the toolkit and
    // wide enough for "999.9".
    DlgGeomAuxLine dialog(GetAcrobatFrame(), grid);
    wxTextCtrl probe(&dialog, wxID_ANY, "999.9");
    for (size_t i = 0; i < dialog.xFields.size(); ++i) {
        KVUIDbleCtrl* f = dialog.xFields[i];
        EXPECT_NEAR(f->GetValue(), 999.9 - static_cast<double>(i), 1e-9);
        EXPECT_GE(f->GetSize().y, probe.GetBestSize().y);
        EXPECT_GE(f->GetSize().x, f->GetTextExtent("999.9").x);
    }
    model->DetachDocument();
}

TEST_F(GeometryWindows, ThePageSizesEntriesClampCopyAndFollowTheReferencePoint) {
    GeoWinSetup s;
    GeoPageHost host(&s.run);
    auto* sizes = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    ASSERT_NE(sizes, nullptr);
    GeometryData* model = host.model();
    ASSERT_TRUE(model->documentView());
    geoWinChoose(host.panel->m_unitChoice, 2); // points
    EXPECT_EQ(model->lengthUnit(), 2);
    geoWinChoose(sizes->m_boxChoice, 3); // TrimBox
    // Width 0 gives 3 pt; an offset of 20000 pt gives 14400 pt; the source becomes customer.
    geoWinType(sizes->m_setWidthCtrl, "0");
    EXPECT_DOUBLE_EQ(sizes->m_setWidthCtrl->heldValue(), 3);
    EXPECT_NEAR(model->editedBox[2] - model->editedBox[0], 3, 1e-9);
    geoWinType(sizes->m_setXOffsetCtrl, "20000");
    EXPECT_DOUBLE_EQ(sizes->m_setXOffsetCtrl->heldValue(), 14400);
    EXPECT_EQ(model->currentSet(), GeometryData::kSetCustom);
    EXPECT_EQ(sizes->m_boxSetChoice->GetSelection(), 0);
    // The bottom-right reference point keeps the right edge when the width changes.
    geoWinType(sizes->m_setXOffsetCtrl, "20");
    geoWinType(sizes->m_setWidthCtrl, "300");
    sizes->OnReferencePoint(8);
    const double right = model->editedBox[2];
    geoWinType(sizes->m_setWidthCtrl, "200");
    EXPECT_NEAR(model->editedBox[2], right, 1e-9);
    EXPECT_NEAR(model->editedBox[0], right - 200, 1e-9);
    sizes->OnReferencePoint(6);
    // A left bleed fills its group; a bottom one the top; right and top stand alone.
    geoWinCheck(sizes->m_bleedAdjustCheck, true);
    EXPECT_TRUE(sizes->m_bleedLeftCtrl->IsEnabled());
    geoWinType(sizes->m_bleedLeftCtrl, "5");
    for (KVUIDbleCtrl* e : {sizes->m_bleedRightCtrl, sizes->m_bleedBottomCtrl,
                            sizes->m_bleedTopCtrl})
        EXPECT_DOUBLE_EQ(e->heldValue(), 5);
    geoWinType(sizes->m_bleedBottomCtrl, "7");
    EXPECT_DOUBLE_EQ(sizes->m_bleedTopCtrl->heldValue(), 7);
    EXPECT_DOUBLE_EQ(sizes->m_bleedLeftCtrl->heldValue(), 5);
    geoWinType(sizes->m_bleedRightCtrl, "9");
    EXPECT_DOUBLE_EQ(sizes->m_bleedLeftCtrl->heldValue(), 5);
    EXPECT_DOUBLE_EQ(sizes->m_bleedTopCtrl->heldValue(), 7);
    EXPECT_TRUE(model->boxSet()->AdjBT);
    EXPECT_NEAR(model->boxSet()->bleedOffsets[0], 5, 1e-9); // left
    EXPECT_NEAR(model->boxSet()->bleedOffsets[1], 7, 1e-9); // bottom
    EXPECT_NEAR(model->boxSet()->bleedOffsets[2], 9, 1e-9); // right
    geoWinType(sizes->m_mediaLeftCtrl, "-4");
    EXPECT_DOUBLE_EQ(sizes->m_mediaLeftCtrl->heldValue(), 0);
    // Automatic while the box kind is not the TrimBox shows the document's box.
    geoWinChoose(sizes->m_boxChoice, 0);
    geoWinChoose(sizes->m_boxSetChoice, 2);
    EXPECT_EQ(sizes->m_boxSetChoice->GetSelection(), 3);
    // Delete pages: possible for the current page of three, not for all three.
    geoWinChoose(host.panel->m_pageRangeChoice, 0);
    sizes->PrepareMenu();
    EXPECT_TRUE(sizes->Menu()->IsEnabled(PnlGeomPageSizes::kCmdDeletePages));
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    sizes->PrepareMenu();
    EXPECT_FALSE(sizes->Menu()->IsEnabled(PnlGeomPageSizes::kCmdDeletePages));
}

TEST_F(GeometryWindows, TheFormatBleedMarksAndContentEntriesClamp) {
    GeoWinSetup s;
    GeoPageHost host(&s.run);
    GeometryData* model = host.model();
    geoWinChoose(host.panel->m_unitChoice, 0); // mm
    auto* format = host.show<PnlGeomFormat>(DlgGeometry::kPageFormat);
    ASSERT_NE(format, nullptr);
    for (wxCheckBox* c : {format->m_reorientCheck, format->m_scaleContentCheck,
                          format->m_scalePageCheck, format->m_fitPageCheck})
        if (c->GetValue())
            geoWinCheck(c, false);
    EXPECT_FALSE(format->CanApply());
    EXPECT_FALSE(host.panel->m_applyButton->IsEnabled());
    geoWinCheck(format->m_scalePageCheck, true);
    EXPECT_EQ(model->scaleMode, 0);
    EXPECT_TRUE(format->m_pageWidthPercentCtrl->IsEnabled());
    EXPECT_FALSE(format->m_contentWidthPercentCtrl->IsEnabled());
    EXPECT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinType(format->m_pageWidthPercentCtrl, "50");
    EXPECT_DOUBLE_EQ(model->pageScaleX, 0.5);
    EXPECT_DOUBLE_EQ(model->pageScaleY, 0.5);
    EXPECT_NEAR(format->m_pageHeightPercentCtrl->heldValue(), 50, 1e-9);
    geoWinType(format->m_pageHeightPercentCtrl, "80");
    EXPECT_DOUBLE_EQ(model->pageScaleX, 0.5);
    EXPECT_DOUBLE_EQ(model->pageScaleY, 0.8);
    // Unticking the ticked kind leaves none: kind 3.
    geoWinCheck(format->m_scalePageCheck, false);
    EXPECT_EQ(model->scaleMode, 3);
    EXPECT_FALSE(format->CanApply());

    auto* bleed = host.show<PnlGeomBleed>(DlgGeometry::kPageBleed);
    ASSERT_NE(bleed, nullptr);
    EXPECT_EQ(host.panel->m_applyButton->GetLabel(),
              wxString::FromUTF8(AppText("IDS_PDFR_GENUI_COMPLETE")));
    geoWinType(bleed->m_bleedLeftCtrl, "12");
    for (double v : {model->bleedLeft, model->bleedRight, model->bleedBottom, model->bleedTop})
        EXPECT_DOUBLE_EQ(v, 10);
    geoWinType(bleed->m_bleedBottomCtrl, "-1");
    EXPECT_DOUBLE_EQ(model->bleedBottom, 0);
    EXPECT_DOUBLE_EQ(model->bleedTop, 0);
    EXPECT_DOUBLE_EQ(model->bleedLeft, 10);
    geoWinType(bleed->m_bleedLeftCtrl, "0");
    EXPECT_FALSE(bleed->CanApply());
    EXPECT_FALSE(host.panel->m_applyButton->IsEnabled());

    auto* marks = host.show<PnlGeomMarks>(DlgGeometry::kPageMarks);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(host.panel->m_applyButton->GetLabel(),
              wxString::FromUTF8(AppText("IDS_BUTT_APPLY")));
    if (!marks->m_trimMarksCheck->GetValue())
        geoWinCheck(marks->m_trimMarksCheck, true);
    geoWinType(marks->m_trimLengthCtrl, "0.1");
    EXPECT_DOUBLE_EQ(model->trimMarkLength, 0.5 * 0.35277777777777775);
    geoWinType(marks->m_trimLineWidthCtrl, "10");
    EXPECT_NEAR(model->trimMarkWidth, 7.055555555555555, 1e-12);
    geoWinType(marks->m_regOffsetCtrl, "-1");
    EXPECT_DOUBLE_EQ(model->regMarkOffset, 0);
    // The first colour item is always the registration colour.
    geoWinChoose(marks->m_trimColorChoice, 0);
    EXPECT_STREQ(model->markColor()->getName(), "All");

    auto* content = host.show<PnlGeomContent>(DlgGeometry::kPageContent);
    ASSERT_NE(content, nullptr);
    geoWinChoose(host.panel->m_unitChoice, 2);
    // An offset inside the page: the entry and the model agree.
    geoWinType(content->m_xOffsetCtrl, "50");
    EXPECT_NEAR(content->m_xOffsetCtrl->heldValue(), 50, 1e-6);
    EXPECT_NEAR(model->contentBox[0] - model->pageBoxes[model->contentAnchorBox][0], 50, 1e-6);
    // 2000 pt is clamped to 1440: the boxes move so that the content's left edge (where it
    // stands in the page) lies 1440 pt right of the centre box's left edge.
    const double contentLeft = model->contentBox[0];
    geoWinType(content->m_xOffsetCtrl, "2000");
    EXPECT_NEAR(model->pageBoxes[model->contentAnchorBox][0], contentLeft - 1440, 1e-6);
    for (wxCheckBox* c : {content->m_centerContentCheck, content->m_clipObjectsCheck,
                          content->m_removeOutsideCheck})
        geoWinCheck(c, false);
    EXPECT_FALSE(host.panel->m_applyButton->IsEnabled());
}

TEST_F(GeometryWindows, TheSplitPageShowsItsColumnsAndRoundsTheSection) {
    GeoWinSetup s;
    GeoPageHost host(&s.run);
    GeometryData* model = host.model();
    auto* split = host.show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(host.panel->m_undoButton->GetLabel(),
              wxString::FromUTF8(AppText("IDS_GeoProofColorTitle")));
    geoWinChoose(split->m_modeChoice, 0);
    geoWinChoose(split->m_partCountChoice, 5); // 7 portions
    EXPECT_EQ(model->GetSplitCount(), 7);
    const wxString page = wxString::FromUTF8(AppText("IDS_STAT_PAGE"));
    EXPECT_EQ(split->m_part1Label->GetLabel(), page + " 1/6");
    EXPECT_EQ(split->m_part2Label->GetLabel(), page + " 2/7");
    EXPECT_TRUE(split->m_partSize6Ctrl->IsEnabled());
    EXPECT_TRUE(split->m_partSize7Ctrl->IsEnabled());
    EXPECT_TRUE(split->m_partSize8Ctrl->IsShown());
    EXPECT_FALSE(split->m_partSize8Ctrl->IsEnabled());
    EXPECT_EQ(split->m_splitSetChoice->GetSelection(), 1); // automatic
    geoWinType(split->m_partSize1Ctrl, "50");
    EXPECT_EQ(split->m_splitSetChoice->GetSelection(), 0); // custom
    geoWinChoose(split->m_partCountChoice, 2); // 4 portions
    EXPECT_EQ(split->m_part1Label->GetLabel(), page + " 1");
    EXPECT_FALSE(split->m_partSize5Ctrl->IsEnabled());
    EXPECT_FALSE(split->m_partSize6Ctrl->IsShown());
    // Combine: the section pages round up to a multiple of 4.
    geoWinChoose(split->m_modeChoice, 1);
    EXPECT_EQ(host.panel->m_pageRangeChoice->GetSelection(), 1);
    geoWinType(split->m_paginationCtrl, "5");
    EXPECT_EQ(model->sectionPages, 8);
    geoWinType(split->m_paginationCtrl, "1008");
    EXPECT_EQ(model->sectionPages, 1008);
    // Tiles to split: vertical again, so the portion column reads the width caption.
    geoWinChoose(split->m_modeChoice, 2);
    geoWinChoose(split->m_modeChoice, 0);
    EXPECT_TRUE(model->splitAcross);
    EXPECT_EQ(split->m_partSizeLabel->GetLabel(),
              wxString::FromUTF8(AppText("IDS_STAT_WIDTH")));
}

TEST_F(GeometryWindows, TheGridEditorChangesTheGridLiveAndFollowsItsUnit) {
    GeoWinSetup s;
    ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    GridData* grid = model->EnsureGrid();
    grid->ClearDistances();
    grid->xDistances[0] = 10;
    {
        DlgGeomAuxLine dialog(GetAcrobatFrame(), grid);
        EXPECT_TRUE(dialog.m_buttonReset->IsEnabled());
        geoWinType(dialog.xFields[1], "20");
        EXPECT_DOUBLE_EQ(grid->xDistances[1], 20);
        EXPECT_EQ(grid->GetXCount(), 2);
        geoWinType(dialog.xFields[1], "0");
        EXPECT_TRUE(dialog.xFields[1]->GetValue() == 0 && dialog.xFields[1]->GetText().empty());
        EXPECT_EQ(grid->GetXCount(), 1);
        geoWinType(dialog.xFields[0], "0");
        EXPECT_EQ(grid->GetXCount(), 0);
        EXPECT_FALSE(dialog.m_buttonReset->IsEnabled());
        EXPECT_FALSE(dialog.m_buttonSaveAs->IsEnabled());
        EXPECT_FALSE(dialog.m_choiceSequenceX->IsEnabled());
        EXPECT_TRUE(dialog.m_choiceMirrorX->IsEnabled());
        // The alternating order gives the second field the from-right text.
        geoWinType(dialog.xFields[0], "15");
        geoWinChoose(dialog.m_choiceSequenceX, 2);
        EXPECT_EQ(grid->xOrder, 2);
        EXPECT_EQ(dialog.xFields[1]->GetToolTipText(),
                  wxString::FromUTF8(AppText("IDS_GeoAuxFromRightText1Tip")));
        // Reset keeps the orders.
        geoWinPress(dialog.m_buttonReset);
        EXPECT_EQ(grid->GetXCount(), 0);
        EXPECT_EQ(grid->xOrder, 2);
    }
    grid->SetLengthUnit(3);
    DlgGeomAuxLine inches(GetAcrobatFrame(), grid);
    geoWinType(inches.xFields[0], "100");
    EXPECT_DOUBLE_EQ(grid->xDistances[0], 39.37007874015748);
    model->DetachDocument();
}

TEST_F(GeometryWindows, TheSetEditorRefusesReservedNamesAndInvalidValues) {
    GeoWinSetup s;
    ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    struct NameCase {
        const char* name;
        bool reserved;
    };
    for (const NameCase& c : {NameCase{"din a4", true}, NameCase{"DIN A8", true},
                              NameCase{"DIN A9", false}, NameCase{"DIN A10", false},
                              NameCase{"DIN A4 ", false}, NameCase{"us-letter", true},
                              NameCase{"US-LEGAL", true}, NameCase{"Poster", false}})
        EXPECT_EQ(model->IsFactorySet(c.name), c.reserved) << c.name;
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return wxID_OK;
    });
    DlgGeomParaEdit reserved(GetAcrobatFrame(), model.get(), "DIN A4");
    EXPECT_FALSE(reserved.m_saveCloseButton->IsEnabled());
    DlgGeomParaEdit dialog(GetAcrobatFrame(), model.get(), "Poster");
    geoWinCheck(dialog.m_fixedSizeCheck, false);
    geoWinCheck(dialog.m_fixedMarginCheck, false);
    const bool fixedBefore = model->boxSet()->FS;
    const double widthBefore = model->boxSet()->W;
    EXPECT_FALSE(dialog.TakeOverValues());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], AppText("IDS_InvalParas"));
    EXPECT_EQ(model->boxSet()->FS, fixedBefore);
    EXPECT_EQ(model->boxSet()->W, widthBefore);
    geoWinCheck(dialog.m_fixedSizeCheck, true);
    geoWinType(dialog.m_widthCtrl, "0");
    EXPECT_FALSE(dialog.TakeOverValues());
    geoWinType(dialog.m_widthCtrl, "100");
    geoWinType(dialog.m_heightCtrl, "200");
    geoWinCheck(dialog.m_fixedMarginCheck, true);
    geoWinType(dialog.m_xOffsetCtrl, "0");
    geoWinType(dialog.m_yOffsetCtrl, "0");
    EXPECT_TRUE(dialog.TakeOverValues());
    geoWinType(dialog.m_yOffsetCtrl, "-1");
    EXPECT_FALSE(dialog.TakeOverValues());
    model->DetachDocument();
}

TEST_F(GeometryWindows, ApplyFromThePanelSetsTheBoxesAndUndoPutsThemBack) {
    GeoWinSetup s;
    const fs::path start = s.dir.path() / "before.pdf";
    s.view->saveCopy(start);
    const std::string before = geoWinJson(start);
    GeoPageHost host(&s.run);
    auto* sizes = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    ASSERT_NE(sizes, nullptr);
    GeometryData* model = host.model();
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);
    geoWinChoose(sizes->m_boxChoice, 3);
    sizes->OnReferencePoint(6);
    geoWinType(sizes->m_setXOffsetCtrl, "20");
    geoWinType(sizes->m_setYOffsetCtrl, "30");
    geoWinType(sizes->m_setWidthCtrl, "400");
    geoWinType(sizes->m_setHeightCtrl, "600");
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path applied = s.dir.path() / "applied.pdf";
    s.view->saveCopy(applied);
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> trim = geoWinBox(applied, n, "TrimBox");
        ASSERT_EQ(trim.size(), 4u) << n;
        EXPECT_NEAR(trim[0], 20, 0.01);
        EXPECT_NEAR(trim[1], 30, 0.01);
        EXPECT_NEAR(trim[2], 420, 0.01);
        EXPECT_NEAR(trim[3], 630, 0.01);
    }
    EXPECT_TRUE(geotest::qpdfClean(applied));
    ASSERT_TRUE(host.panel->m_undoButton->IsEnabled());
    geoWinPress(host.panel->m_undoButton);
    const fs::path undone = s.dir.path() / "undone.pdf";
    s.view->saveCopy(undone);
    EXPECT_EQ(geoWinJson(undone), before);
    EXPECT_TRUE(model->documentView());
}

// Faults mended in the runs the panels start: a proof colour named like an ink of the page is
// refused (its removal would take the ink's graphics), and a content run that only removes the
// objects outside a box reports its page count.
TEST_F(GeometryWindows, AProofColourNamedLikeAPageInkIsRefusedAndRemovingOutsideReports) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))] * 2");
    // A second document whose square is painted in the spot ink "Gold".
    const fs::path gold = s.dir.path() / "gold.pdf";
    ASSERT_TRUE(geotest::makePages(gold, "[(595.276, 841.89, (100, 100, 300, 300))] * 2",
                                   "colors.CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold')"));
    settingstest::HostView view(gold);
    settingstest::CapturedRun captured;
    ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
    ASSERT_TRUE(model->AttachDocument(&captured.run, view.view()));
    const fs::path start = s.dir.path() / "gold_before.pdf";
    view.saveCopy(start);
    const std::string before = geoWinJson(start);
    model->SetPageInterval(0, 1);
    model->SelectMode(GeometryData::kModeProofColor);
    for (bool& on : model->proofDraw)
        on = false;
    model->proofDraw[3] = true;
    model->SetProofColor("Gold", nullptr);
    bool onBound = false;
    model->Apply(nullptr, &onBound, FileRange::SelectionKept);
    const fs::path refused = s.dir.path() / "refused.pdf";
    view.saveCopy(refused);
    EXPECT_EQ(geoWinJson(refused), before);
    EXPECT_NE(captured.messages.text().find("Gold"), std::string::npos)
        << captured.messages.text();
    // Under its own name the proof colour is drawn.
    model->SetProofColor("ProofColor", nullptr);
    model->Apply(nullptr, &onBound, FileRange::SelectionKept);
    const fs::path drawn = s.dir.path() / "drawn.pdf";
    view.saveCopy(drawn);
    EXPECT_NE(geoWinJson(drawn), before);
    model->LeaveMode();
    // Remove outside alone: the result text carries the count.
    model->SelectMode(GeometryData::kModeContent);
    model->center = model->clip = false;
    model->opti = true;
    captured.messages.Clear();
    model->Apply(nullptr, &onBound, FileRange::SelectionKept);
    const std::wstring clip = captured.table.Lookup("IDS_GeoApplyClip");
    const std::string expected = checkedFormat(std::string(clip.begin(), clip.end()).c_str(), {2});
    EXPECT_NE(captured.messages.text().find(expected), std::string::npos)
        << captured.messages.text();
    model->DetachDocument();
}

// Apply from the panel on the other pages, judged by the saved document: a split in two doubles
// the pages, a rotation by 90 degrees turns A4 into landscape, trim marks grow the MediaBox, and
// earlier "All" marks stay when the marks are drawn in a document ink.
TEST_F(GeometryWindows, ApplyFromTheSplitFormatAndMarksPages) {
    GeoWinSetup s;
    GeoPageHost host(&s.run);
    GeometryData* model = host.model();
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(host.panel->m_pageRangeChoice, 1);

    auto* format = host.show<PnlGeomFormat>(DlgGeometry::kPageFormat);
    ASSERT_NE(format, nullptr);
    for (wxCheckBox* c : {format->m_scaleContentCheck, format->m_scalePageCheck,
                          format->m_fitPageCheck})
        if (c->GetValue())
            geoWinCheck(c, false);
    geoWinCheck(format->m_reorientCheck, true);
    geoWinChoose(format->m_reorientChoice, 0);
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path turned = s.dir.path() / "turned.pdf";
    s.view->saveCopy(turned);
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> media = geoWinBox(turned, n, "MediaBox");
        ASSERT_EQ(media.size(), 4u);
        EXPECT_NEAR(media[2] - media[0], 841.89, 0.01) << n;
        EXPECT_NEAR(media[3] - media[1], 595.28, 0.01) << n;
    }
    EXPECT_TRUE(geotest::qpdfClean(turned));
    geoWinPress(host.panel->m_undoButton);

    auto* marks = host.show<PnlGeomMarks>(DlgGeometry::kPageMarks);
    ASSERT_NE(marks, nullptr);
    if (!marks->m_trimMarksCheck->GetValue())
        geoWinCheck(marks->m_trimMarksCheck, true);
    if (marks->m_registerMarksCheck->GetValue())
        geoWinCheck(marks->m_registerMarksCheck, false);
    if (!marks->m_extendMediaBoxCheck->GetValue())
        geoWinCheck(marks->m_extendMediaBoxCheck, true);
    geoWinType(marks->m_trimOffsetCtrl, "8");
    geoWinType(marks->m_trimLengthCtrl, "24");
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path marked = s.dir.path() / "marked.pdf";
    s.view->saveCopy(marked);
    const std::vector<double> media = geoWinBox(marked, 0, "MediaBox");
    const std::vector<double> trim = geoWinBox(marked, 0, "TrimBox");
    ASSERT_EQ(media.size(), 4u);
    ASSERT_EQ(trim.size(), 4u);
    // The marks reach 8 + 24 pt beyond the trim edge, so the MediaBox holds them.
    EXPECT_LE(media[0], trim[0] - 32 + 0.01);
    EXPECT_GE(media[2], trim[2] + 32 - 0.01);
    EXPECT_TRUE(geotest::qpdfClean(marked));
    geoWinPress(host.panel->m_undoButton);

    auto* split = host.show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    geoWinChoose(split->m_modeChoice, 0);
    geoWinChoose(split->m_directionChoice, 1);
    geoWinChoose(split->m_partCountChoice, 0);
    EXPECT_EQ(model->GetSplitCount(), 2);
    ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
    geoWinPress(host.panel->m_applyButton);
    const fs::path halves = s.dir.path() / "halves.pdf";
    s.view->saveCopy(halves);
    EXPECT_EQ(geotest::pageCount(halves), 6);
    const std::vector<double> half = geoWinBox(halves, 0, "TrimBox");
    ASSERT_EQ(half.size(), 4u);
    EXPECT_NEAR(half[2] - half[0], 595.276 / 2, 0.01);
    EXPECT_TRUE(geotest::qpdfClean(halves));
}

// A new user: an empty user folder over the installation the build makes. The format page
// lists the page-box sets the installation ships, and fitting A5 pages to the installed
// "Din A4" gives A4 pages as pdfinfo reads them.
TEST_F(GeometryWindows, ANewUserFitsThePagesToAnInstalledFormat) {
    fptest::UserData fresh;
    fptest::OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
    LoadStringTable("ENU");
    ReadSettings("Folioprep21.prefs");
    ASSERT_TRUE(fs::exists(fresh.path() / "PageBoxSets" / "Din A4"));
    fptest::TempDir dir;
    const fs::path file = dir.path() / "a5.pdf";
    ASSERT_TRUE(geotest::makePages(file, "[(419.528, 595.276, (50, 50, 200, 200))] * 2"));
    {
        settingstest::HostView view(file);
        ToolDocument::Follow(view.view());
        ToolRunContext run{nullptr};
        GeoPageHost host(&run);
        geoWinChoose(host.panel->m_pageRangeChoice, 1);
        auto* format = host.show<PnlGeomFormat>(DlgGeometry::kPageFormat);
        ASSERT_NE(format, nullptr);
        for (wxCheckBox* c : {format->m_scaleContentCheck, format->m_scalePageCheck})
            if (c->GetValue())
                geoWinCheck(c, false);
        if (!format->m_fitPageCheck->GetValue())
            geoWinCheck(format->m_fitPageCheck, true);
        const int a4 = format->m_fitSizeChoice->FindString("Din A4");
        ASSERT_GT(a4, 0);
        geoWinChoose(format->m_fitSizeChoice, a4);
        ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
        geoWinPress(host.panel->m_applyButton);
        view.saveCopy(dir.path() / "fitted.pdf");
        ToolDocument::Follow(nullptr);
    }
    WriteSettings();
    const fs::path fitted = dir.path() / "fitted.pdf";
    for (int n = 0; n < 2; ++n) {
        const std::vector<double> media = geoWinBox(fitted, n, "MediaBox");
        ASSERT_EQ(media.size(), 4u) << n;
        EXPECT_NEAR(media[2] - media[0], 595.28, 0.01) << n;
        EXPECT_NEAR(media[3] - media[1], 841.89, 0.01) << n;
    }
    EXPECT_TRUE(geotest::qpdfClean(fitted));
}

// Opened over pages it marked, shown on its marks page and followed through the pages by the
// host, then closed, the palette page leaves the document as it was: no unsaved mark, and a
// saved copy holds the marked file's objects under qpdf --json.
TEST_F(GeometryWindows, OpenedOverItsMarksWalkingThePagesAndClosingChangesNothing) {
    GeoWinSetup s;
    const fs::path marked = s.dir.path() / "marked.pdf";
    {
        GeoPageHost host(&s.run);
        geoWinChoose(host.panel->m_pageRangeChoice, 1);
        auto* marks = host.show<PnlGeomMarks>(DlgGeometry::kPageMarks);
        ASSERT_NE(marks, nullptr);
        if (!marks->m_trimMarksCheck->GetValue())
            geoWinCheck(marks->m_trimMarksCheck, true);
        if (marks->m_registerMarksCheck->GetValue())
            geoWinCheck(marks->m_registerMarksCheck, false);
        if (!marks->m_extendMediaBoxCheck->GetValue())
            geoWinCheck(marks->m_extendMediaBoxCheck, true);
        ASSERT_TRUE(host.panel->m_applyButton->IsEnabled());
        geoWinPress(host.panel->m_applyButton);
        s.view->saveCopy(marked);
    }
    const std::vector<double> media = geoWinBox(marked, 2, "MediaBox");
    const std::vector<double> trim = geoWinBox(marked, 2, "TrimBox");
    ASSERT_EQ(media.size(), 4u);
    ASSERT_EQ(trim.size(), 4u);
    ASSERT_LT(media[0], trim[0]);
    const fs::path again = s.dir.path() / "again.pdf";
    fs::copy_file(marked, again);
    s.reopen(again);
    PDDoc doc = s.view->pd();
    {
        GeoPageHost host(&s.run);
        ASSERT_NE(host.show<PnlGeomMarks>(DlgGeometry::kPageMarks), nullptr);
        for (int page : {1, 2, 1, 0}) {
            SCOPED_TRACE(page);
            AVPageViewGoTo(AVDocGetPageView(s.view->view()), page);
            fptest::pumpWindows();
            EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
        }
        ASSERT_NE(host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes), nullptr);
    }
    EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);
    const fs::path walked = s.dir.path() / "walked.pdf";
    s.view->saveCopy(walked);
    EXPECT_EQ(fptest::sameObjects(marked, walked), "same\n");
}

// Save as in the page-box set editor ends it only once the set file was written: another folder,
// a reserved name, invalid values and a failed write keep it open with their message.
TEST_F(GeometryWindows, SaveAsEndsTheSetEditorOnlyWhenTheSetWasWritten) {
    GeoWinSetup s;
    ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    const fs::path folder = model->GetSettingsFolder();
    fs::create_directories(folder);
    fs::create_directories(folder / "Blocked"); // a folder where the set file would go
    fs::create_directories(s.dir.path() / "Other");
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return wxID_OK;
    });
    fs::path answer;
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(answer.wstring());
        return a;
    });
    model->SetLengthUnit(2); // points
    DlgGeomParaEdit dialog(GetAcrobatFrame(), model.get(), "Poster");
    geoWinCheck(dialog.m_fixedSizeCheck, true);
    geoWinType(dialog.m_widthCtrl, "100");
    geoWinType(dialog.m_heightCtrl, "200");
    struct SaveCase {
        const char* what;
        fs::path path;
        const char* message; // key of the message shown, null for none
        bool written;
    };
    const SaveCase cases[] = {
        {"another folder", s.dir.path() / "Other" / "Poster", "IDS_PARA_WrongDir", false},
        {"a reserved name", folder / "din a4", "IDS_GEOReservedName", false},
        {"a write that fails", folder / "Blocked", nullptr, false},
        {"a set of its own", folder / "Poster", nullptr, true},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        answer = c.path;
        EXPECT_EQ(dialog.SaveAs(), c.written);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], AppText(c.message));
        } else if (!c.written) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("Blocked"), std::string::npos) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    const std::string set = fptest::readFile(folder / "Poster");
    EXPECT_NE(set.find("VER=2"), std::string::npos) << set;
    EXPECT_NE(set.find("FS=1"), std::string::npos) << set;
    EXPECT_NE(set.find("W=1000000"), std::string::npos) << set; // 100 pt x 10000
    // Invalid values refuse too, with their own message, and write nothing.
    geoWinCheck(dialog.m_fixedSizeCheck, false);
    geoWinCheck(dialog.m_fixedMarginCheck, false);
    messages.clear();
    answer = folder / "Empty";
    EXPECT_FALSE(dialog.SaveAs());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], AppText("IDS_InvalParas"));
    EXPECT_FALSE(fs::exists(folder / "Empty"));
    model->DetachDocument();
}

// The marks' "remove earlier graphics" acts only in the registration colour "All": with a
// document ink as the mark colour an earlier "All" mark outside the TrimBox stays.
TEST_F(GeometryWindows, EarlierAllMarksGoOnlyWhenTheMarkColourIsAll) {
    GeoWinSetup s("[(595.276, 841.89, (100, 100, 300, 300))]");
    const fs::path marked = s.dir.path() / "old_marks.pdf";
    ASSERT_TRUE(settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColorSep\n"
        "c.setPageSize((595.276, 841.89))\n"
        "c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold'))\n"
        "c.rect(100, 100, 200, 200, stroke=0, fill=1)\n"
        "c.setStrokeColor(CMYKColorSep(1, 1, 1, 1, spotName='All'))\n"
        "c.line(5, 400, 25, 400)\n"
        "c.showPage()\n",
        marked));
    ASSERT_TRUE(geotest::editWithPikepdf(
        marked, "pdf.pages[0].obj.TrimBox = pikepdf.Array([50, 50, 545, 791])"));
    for (bool inAll : {false, true}) {
        SCOPED_TRACE(inAll);
        const fs::path copy = s.dir.path() / (inAll ? "in_all.pdf" : "in_gold.pdf");
        fs::copy_file(marked, copy);
        settingstest::HostView view(copy);
        ObjRef<GeometryData> model = ObjRef<GeometryData>::adopt(new GeometryData());
        ASSERT_TRUE(model->AttachDocument(&s.run, view.view()));
        model->SelectMode(GeometryData::kModeMarks);
        model->useTrimMarks = !inAll; // the marks themselves in "Gold"; none in "All"
        model->useRegMarks = false;
        model->useGrid = false;
        model->marksReplace = true;
        model->SetMarkColor(inAll ? "All" : "Gold");
        bool onBound = false;
        model->Apply(nullptr, &onBound, FileRange::SelectionKept);
        const fs::path saved = s.dir.path() / (inAll ? "in_all_saved.pdf" : "in_gold_saved.pdf");
        view.saveCopy(saved);
        model->DetachDocument();
        // The old mark's pixels (a 20 pt line at y 400, left of the TrimBox) in a 72 dpi render.
        const std::string dark = settingstest::runPython(
            "import sys, subprocess\n"
            "from PIL import Image\n"
            "subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', sys.argv[1],\n"
            "                sys.argv[2]], check=True)\n"
            "import glob\n"
            "im = Image.open(sorted(glob.glob(sys.argv[2] + '*.png'))[0]).convert('L')\n"
            "h = im.size[1]\n"
            "print(min(im.getpixel((x, y)) for x in range(8, 23) for y in range(h - 402, h - 398)))\n",
            {saved.string(), (s.dir.path() / (inAll ? "all" : "gold")).string()});
        ASSERT_FALSE(dark.empty());
        EXPECT_EQ(std::stoi(dark) < 128, !inAll) << dark;
    }
}

// The drag cursors 801 to 805 are images of the plug-in, 32 x 32 with the hot spot in the middle.
TEST_F(GeometryWindows, TheDragCursorsAreImagesOfThePlugIn) {
    GeoWinSetup s;
    for (int id = 801; id <= 805; ++id) {
        SCOPED_TRACE(id);
        EXPECT_NE(LoadToolCursor(id), nullptr);
        const wxImage image(wxString::FromUTF8(ToolEnvironment::Get()->GetImageName(id)));
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), wxSize(32, 32));
        EXPECT_GT(image.GetAlpha(16, 16), 0); // the glyph crosses its hot spot
    }
}
