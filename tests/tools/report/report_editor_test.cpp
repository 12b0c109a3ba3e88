// The report tool's profile editor in the in-process host (under Xvfb): the dialog and its pages
// pass the window check (default size, texts a third longer); the description, document and
// PDF/X pages write what their controls show into the model's profile (a table of control,
// input and stored value; Shift and a severity sets every like choice); Save As outside the
// profile folder is refused, Cancel from the report page reloads the set, an entry typed and
// not confirmed is stored by a save, and a reserved or embedded profile cannot be saved under
// its own name. Saved profiles pass xmllint.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "settings/page_box_format_list.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "tools/report/base_rep_para.h"
#include "tools/report/dlg_report_para.h"
#include "tools/report/pnl_rep_para_colors.h"
#include "tools/report/pnl_rep_para_content.h"
#include "tools/report/pnl_rep_para_fonts.h"
#include "tools/report/pnl_rep_para_general.h"
#include "tools/report/pnl_rep_para_images.h"
#include "tools/report/pnl_rep_para_pages.h"
#include "tools/report/pnl_rep_report.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/tool_run_context.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder with the set "Press.hpp" current, a document bound to the model.
struct EditorSetup {
    EditorSetup() {
        fs::create_directories(install.sets());
        PreflightProfile profile;
        profile.resetChecks();
        profile.item(kGroupDocument, Check::PDFMin)->severity = kSevWarning;
        const int32_t v11[2] = {1, 1};
        profile.item(kGroupDocument, Check::PDFMin)->setInts(2, v11);
        profile.item(kGroupDocument, Check::DocPrint)->severity = 1;
        profile.item(kGroupPDFX, Check::XTrapped)->severity = 2;
        profile.item(kGroupPDFX, Check::XTrapped)->action = 3;
        profile.item(kGroupPDFX, Check::XVersion)->setInt(3, 0, 1);
        EXPECT_TRUE(profile.writeXML(FilePath((install.sets() / "Press.hpp").c_str()),
                                     FilePath((install.config() / "PfProfile.xml").c_str())));
        // What the panels show, set in the model (the exchange form keeps no legacy codes).
        restore = [profile](PreflightProfile& p) {
            for (int g : {kGroupDocument, kGroupPDFX})
                for (int i = 0; i < p.group(g).count(); ++i)
                    p.item(g, i)->assign(*profile.item(g, i));
        };
        EXPECT_EQ(reporttest::python("import sys\n"
                                     "from reportlab.pdfgen import canvas\n"
                                     "c = canvas.Canvas(sys.argv[1])\n"
                                     "c.drawString(100, 700, 'job')\n"
                                     "c.save()\n",
                                     {(dir / "job.pdf").string()})
                      .exitCode,
                  0);
        view = std::make_unique<settingstest::HostView>(dir / "job.pdf");
        run.reportList = &list;
        model = ObjRef<ReportData>::adopt(new ReportData());
        EXPECT_TRUE(model->AttachDocument(&run, view->view()));
        EXPECT_EQ(model->GetCurrentSetName(), "Press.hpp");
        restore(model->editProfile());
    }
    ~EditorSetup() {
        model->DetachDocument();
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
    }
    CheckItem* item(int group, int check) { return model->editProfile().item(group, check); }

    reporttest::ModelInstall install;
    fptest::TempDir dir;
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{reporttest::englishUiTable()};
    reporttest::RecordingList list;
    ObjRef<ReportData> model;
    std::function<void(PreflightProfile&)> restore;
};

template <typename Page>
Page* editorShow(DlgReportPara* dialog, int n) {
    dialog->m_bookParameters->SetSelection(static_cast<size_t>(n));
    fptest::pumpWindows();
    auto* page = dynamic_cast<Page*>(dialog->m_bookParameters->GetPage(static_cast<size_t>(n)));
    if (page)
        page->EnterPage();
    return page;
}

// The page notebook of a check group's kind, shown and entered.
PnlRepParaPageNB* editorBook(DlgReportPara* dialog, int kind) {
    for (size_t i = 0; i < dialog->m_bookParameters->GetPageCount(); ++i)
        if (auto* b = dynamic_cast<PnlRepParaPageNB*>(dialog->m_bookParameters->GetPage(i));
            b && b->kind() == kind)
            return editorShow<PnlRepParaPageNB>(dialog, static_cast<int>(i));
    return nullptr;
}

void editorPick(wxBitmapComboBox* combo, int entry) {
    combo->SetSelection(entry);
    wxCommandEvent e(wxEVT_COMBOBOX, combo->GetId());
    e.SetEventObject(combo);
    e.SetInt(entry);
    combo->GetEventHandler()->ProcessEvent(e);
}

void editorTick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Types into an entry and leaves it, as the keyboard does.
void editorType(wxTextCtrl* entry, const char* text) {
    entry->SetFocus();
    entry->SelectAll();
    fptest::typeInto(entry, text);
    fptest::sendKillFocus(entry);
}

DialogWxFile::Answer editorSaveTo(const fs::path& file) {
    DialogWxFile::Answer a;
    a.result = wxID_OK;
    a.paths.push_back(file.wstring());
    return a;
}

} // namespace

TEST(ReportEditor, TheDialogWithItsPagesPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    const char* const names[] = {"dlg_report_para_descr", "dlg_report_para_doc",
                                 "dlg_report_para_pdfx"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(names[n]);
        fptest::WindowCheck check;
        check.name = names[n];
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
                dialog->m_bookParameters->SetSelection(static_cast<size_t>(n));
                dialog->EnterPage();
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 5);
    }
}

// GTK draws a bitmap combo box given less than its own least width cut at its left edge (picture
// and border gone), and the toolkit's best size understates that width once the entries are in.
TEST(ReportEditor, SeverityChoicesGetTheWidthGtkDrawsThemIn) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    dialog->Show();
    auto* doc = editorShow<PnlRepParaDoc>(dialog, 1);
    ASSERT_NE(doc, nullptr);
    dialog->Layout();
    fptest::pumpWindows();
    int combos = 0;
    for (wxWindow* w : doc->GetChildren()) {
        auto* combo = dynamic_cast<wxBitmapComboBox*>(w);
        if (!combo)
            continue;
        ++combos;
        auto* widget = static_cast<GtkWidget*>(combo->GetHandle());
        int requestWidth = -1, requestHeight = -1;
        gtk_widget_get_size_request(widget, &requestWidth, &requestHeight);
        gtk_widget_set_size_request(widget, -1, -1);
        int least = 0;
        gtk_widget_get_preferred_width(widget, &least, nullptr);
        gtk_widget_set_size_request(widget, requestWidth, requestHeight);
        EXPECT_GE(combo->GetSize().x, least) << combo->GetStringSelection();
        EXPECT_GE(combo->GetPosition().x, 0);
    }
    EXPECT_EQ(combos, 11);
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, TheDocumentAndPDFXPagesWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    EXPECT_EQ(dialog->GetTitle(), "Settings:  Press.hpp");
    // Document page.
    auto* doc = editorShow<PnlRepParaDoc>(dialog, 1);
    ASSERT_NE(doc, nullptr);
    using namespace Check;
    // A stored 1.1 matches no entry; the stored legacy severity 1 shows as ignore and stays.
    EXPECT_EQ(doc->m_choicePdfMin->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(doc->m_choicePdfMin->GetCount(), 7u);
    EXPECT_EQ(doc->m_comboPrint->GetSelection(), 0);
    EXPECT_EQ(s.item(kGroupDocument, DocPrint)->severity, 1);
    // No records value shows 1000 and stores nothing until edited.
    EXPECT_EQ(doc->m_valuePdfvtRecords->GetValue(), 1000);
    EXPECT_EQ(s.item(kGroupDocument, PDFVTSize)->count(), 0);
    fptest::pickChoice(doc->m_choicePdfMin, 6);
    EXPECT_EQ(s.item(kGroupDocument, PDFMin)->getInt(0), 2);
    EXPECT_EQ(s.item(kGroupDocument, PDFMin)->getInt(1), 0);
    fptest::pickChoice(doc->m_choicePdfMax, 3);
    EXPECT_EQ(s.item(kGroupDocument, PDFMax)->getInt(0), 1);
    EXPECT_EQ(s.item(kGroupDocument, PDFMax)->getInt(1), 5);
    struct Typed {
        wxTextCtrl* entry;
        const char* text;
        int check;
        int value;          // for number fields
        const char* stored; // for text fields
    } typed[] = {
        {doc->m_valuePdfvtRecords, "50", PDFVTSize, 50, nullptr},
        {doc->m_valueFileSize, "9000", DocSize, 4000, nullptr}, // clamped
        {doc->m_textCreatorPosList, "Distiller, InDesign", ProducerIs, 0, "Distiller, InDesign"},
        {doc->m_textCreatorNegList, "Word", ProducerNot, 0, "Word"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        // The fields of inactive checks are off; the user types into an active one.
        t.entry->Enable(true);
        editorType(t.entry, t.text);
        if (t.stored)
            EXPECT_EQ(s.item(kGroupDocument, t.check)->text(), t.stored);
        else
            EXPECT_EQ(s.item(kGroupDocument, t.check)->getInt(0), t.value);
    }
    // Severities: a choice sets its own check; with Shift every choice of four entries takes
    // the entry.
    editorPick(doc->m_comboPdfMin, 2);
    EXPECT_EQ(s.item(kGroupDocument, PDFMin)->severity, 3);
    editorPick(doc->m_comboSave, 3);
    EXPECT_EQ(s.item(kGroupDocument, DocSave)->severity, 4);
    EXPECT_EQ(s.item(kGroupDocument, DocPrint)->severity, 1);
    doc->m_comboChanges->Delete(3); // a shortened choice keeps its state
    fphost::Views::instance().modifiers = AV_SHIFT;
    editorPick(doc->m_comboSave, 3);
    fphost::Views::instance().modifiers = 0;
    for (int check : {PDFMin, PDFMax, DocSave, DocPrint, PDFVTBad, PDFVTSize, DocSize,
                      ProducerUnknown, ProducerIs, ProducerNot})
        EXPECT_EQ(s.item(kGroupDocument, check)->severity, 4) << check;
    EXPECT_EQ(s.item(kGroupDocument, DocChanges)->severity, 0);
    EXPECT_TRUE(doc->m_textCreatorNegList->IsEnabled());
    editorPick(doc->m_comboCreatorNegList, 0);
    EXPECT_FALSE(doc->m_textCreatorNegList->IsEnabled());
    // PDF/X page.
    auto* pdfx = editorShow<PnlRepParaPDFX>(dialog, 2);
    ASSERT_NE(pdfx, nullptr);
    // A stored version 3 shows PDF/X-3; choosing it stores 1.
    EXPECT_EQ(pdfx->m_choiceVersion->GetSelection(), 0);
    fptest::pickChoice(pdfx->m_choiceVersion, 0);
    EXPECT_EQ(s.item(kGroupPDFX, XVersion)->getInt(0), 1);
    fptest::pickChoice(pdfx->m_choiceVersion, 2);
    EXPECT_EQ(s.item(kGroupPDFX, XVersion)->getInt(0), 4);
    // Trapped at information: box and value off although the fix is on; warning enables both.
    EXPECT_TRUE(pdfx->m_checkSetTrapped->GetValue());
    EXPECT_FALSE(pdfx->m_checkSetTrapped->IsEnabled());
    EXPECT_FALSE(pdfx->m_choiceTrapped->IsEnabled());
    editorPick(pdfx->m_comboTrapped, 2);
    EXPECT_TRUE(pdfx->m_checkSetTrapped->IsEnabled());
    EXPECT_TRUE(pdfx->m_choiceTrapped->IsEnabled());
    editorTick(pdfx->m_checkSetTrapped, false);
    EXPECT_EQ(s.item(kGroupPDFX, XTrapped)->action, 0);
    EXPECT_FALSE(pdfx->m_choiceTrapped->IsEnabled());
    editorTick(pdfx->m_checkSetTrapped, true);
    fptest::pickChoice(pdfx->m_choiceTrapped, 1);
    EXPECT_EQ(s.item(kGroupPDFX, XTrapped)->action, 3);
    EXPECT_EQ(s.item(kGroupPDFX, XTrapped)->getInt(0), 1);
    // Browsing twice for output-intent profiles lists both descriptions.
    const char* const profiles[] = {"/usr/share/color/icc/colord/AdobeRGB1998.icc",
                                    "/usr/share/color/icc/colord/AppleRGB.icc"};
    for (const char* p : profiles) {
        DialogWxFile::SetAnswerSeam([&](wxDialog&) { return editorSaveTo(p); });
        fptest::clickButton(pdfx->m_buttonBrowseIntent);
    }
    EXPECT_EQ(s.item(kGroupPDFX, XOINot)->text(), "Compatible with Adobe RGB (1998), Apple RGB");
    // The description page.
    auto* descr = editorShow<PnlRepParaDescr>(dialog, 0);
    ASSERT_NE(descr, nullptr);
    editorType(descr->m_textDescription, "Offset press");
    EXPECT_EQ(s.model->editProfile().description(), u"Offset press");
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, SavingRefusesOtherFoldersAndCancelReloads) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    std::vector<std::string> shown;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        shown.push_back(d.GetMessage().utf8_string());
        return kResultOK;
    });
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    EXPECT_TRUE(dialog->m_buttonSaveClose->IsEnabled());
    struct SaveAs {
        fs::path file;
        bool accepted;
    } cases[] = {{s.dir / "Elsewhere.hpp", false},
                 {s.install.sets() / "sub" / "Deeper.hpp", false},
                 {s.install.sets() / ".." / "PreflightSets" / "Copy.hpp", true}};
    fs::create_directories(s.install.sets() / "sub");
    for (const SaveAs& c : cases) {
        SCOPED_TRACE(c.file.string());
        shown.clear();
        dialog->SetReturnCode(0);
        DialogWxFile::SetAnswerSeam([&](wxDialog&) { return editorSaveTo(c.file); });
        fptest::clickButton(dialog->m_buttonSaveAs);
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(dialog->GetReturnCode(), DlgReportPara::kSavedAs);
        } else {
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"Sets can only be saved in their own folder."}));
            EXPECT_EQ(dialog->GetReturnCode(), 0);
        }
    }
    EXPECT_EQ(s.model->GetCurrentSetName(), "Copy.hpp");
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", (s.install.sets() / "Copy.hpp").string()})
                  .exitCode,
              0);
    // A cancelled file dialog leaves the editor open.
    dialog->SetReturnCode(0);
    DialogWxFile::SetAnswerSeam([](wxDialog&) { return DialogWxFile::Answer{}; });
    fptest::clickButton(dialog->m_buttonSaveAs);
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    // An entry typed and not confirmed is written by Save and Close.
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    auto* doc = editorShow<PnlRepParaDoc>(dialog, 1);
    editorPick(doc->m_comboCreatorPosList, 2);
    ASSERT_TRUE(doc->m_textCreatorPosList->IsEnabled());
    doc->m_textCreatorPosList->SetFocus();
    fptest::pumpWindows();
    fptest::typeInto(doc->m_textCreatorPosList, "Quark");
    fptest::clickButton(dialog->m_buttonSaveClose);
    EXPECT_EQ(dialog->GetReturnCode(), DlgReportPara::kSaved);
    PreflightProfile read;
    ASSERT_TRUE(read.readXML(FilePath((s.install.sets() / "Copy.hpp").c_str())));
    EXPECT_EQ(read.item(kGroupDocument, Check::ProducerIs)->text(), "Quark");
    // The close box is Cancel.
    dialog->SetReturnCode(0);
    dialog->Close();
    EXPECT_EQ(dialog->GetReturnCode(), DlgReportPara::kCancelled);
    dialog->Destroy();
    fptest::pumpWindows();
    // A reserved profile cannot be saved under its name.
    fs::copy_file(s.install.sets() / "Copy.hpp", s.install.sets() / "PDFX-4.hpp");
    s.model->LoadSetNames();
    ASSERT_TRUE(s.model->SelectSetByName("PDFX-4.hpp"));
    auto* reserved = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    reserved->EnterPage();
    EXPECT_FALSE(reserved->m_buttonSaveClose->IsEnabled());
    EXPECT_TRUE(reserved->m_buttonSaveAs->IsEnabled());
    reserved->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, TheReportPagesEditButtonRunsTheEditorAndCancelDiscards) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    auto* host = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Preflight");
    auto* book = new wxAuiNotebook(host, wxID_ANY);
    auto* page = new PnlRepReport(book, s.model.get(), book);
    book->AddPage(page, "Report");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND);
    host->SetSizerAndFit(sizer);
    page->EnterPage();
    ASSERT_TRUE(page->m_buttonEdit->IsEnabled());
    struct Run {
        int button;
        int result;
        const char* producer; // the set's producer list afterwards
    } runs[] = {{DlgReportPara::kCancelled, DlgReportPara::kCancelled, ""},
                {DlgReportPara::kSaved, DlgReportPara::kSaved, "Scribus"}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.button);
        // Once the editor runs modally, it is edited and left by its button.
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* editor = dynamic_cast<DlgReportPara*>(w)) {
                    s.model->editProfile()
                        .item(kGroupDocument, Check::ProducerIs)
                        ->setText("Scribus");
                    wxWindow* button = editor->FindWindow(r.button);
                    fptest::clickButton(button);
                }
        });
        EXPECT_EQ(page->EditProfile(), r.result);
        EXPECT_EQ(s.model->editProfile().item(kGroupDocument, Check::ProducerIs)->text(),
                  r.producer);
    }
    host->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, ChecksPanelHelpersByTable) {
    // Severity entries and codes, both ways.
    const int severities[] = {0, 1, 2, 3, 4, 7};
    const int entries[] = {0, 0, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(BaseRepPara::EntryOfSeverity(severities[i]), entries[i]) << severities[i];
    const int stored[] = {4, 0, 2, 3, 4};
    for (int e = -1; e < 4; ++e)
        EXPECT_EQ(BaseRepPara::SeverityOfEntry(e), stored[e + 1]) << e;
    // Widening by resolution.
    EXPECT_EQ(BaseRepPara::WidenedWidth(100, 96), 100);
    EXPECT_EQ(BaseRepPara::WidenedWidth(100, 120), 112);
    EXPECT_EQ(BaseRepPara::WidenedWidth(100, 144), 127);
    EXPECT_EQ(BaseRepPara::WidenedWidth(100, 100), 100);
    // Ranges.
    struct Range {
        double in[2];
        double out[2];
    } ranges[] = {{{5, 0}, {2, 5}}, {{0.5, 0}, {0.5, 2}}, {{-3, -1}, {1, 3}}, {{4, 1}, {1, 4}}};
    for (Range& r : ranges) {
        double pair[2] = {r.in[0], r.in[1]};
        ASSERT_TRUE(BaseRepPara::NormaliseRange(true, pair));
        EXPECT_DOUBLE_EQ(pair[0], r.out[0]);
        EXPECT_DOUBLE_EQ(pair[1], r.out[1]);
    }
}

TEST(ReportEditor, RangesShowAndReadInTheirEntries) {
    WINDOWTEST_NEED_HOST();
    auto* frame = new wxDialog(GetAcrobatFrame(), wxID_ANY, "ranges");
    auto* entry = new KVUIDbleCtrl(frame, wxID_ANY);
    struct Case {
        const char* typed;
        double low, high;
    } cases[] = {{"5", 2, 5}, {"0.5 - 0", 0.5, 2}, {"3-1", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        entry->ChangeValue(c.typed);
        double pair[2];
        ASSERT_TRUE(BaseRepPara::ParseRange(entry, pair));
        EXPECT_DOUBLE_EQ(pair[0], c.low);
        EXPECT_DOUBLE_EQ(pair[1], c.high);
    }
    BaseRepPara::ShowRange(entry, 1.5, 3, 2);
    EXPECT_EQ(entry->GetText(), "1.50 - 3.00");
    BaseRepPara::ShowRange(entry, 1.5, 0, 1);
    EXPECT_EQ(entry->GetText(), "1.5");
    frame->Destroy();
}

TEST(ReportEditor, ThePagesPanelsWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    using namespace Check;
    // A size 0.05 pt off A4, fewer than five values; a stored orientation angle of 180; a
    // media/crop fix of 2; rotation at warning with the apply fix.
    CheckItem* size = s.item(kGroupPage, PTrimSize);
    size->severity = kSevWarning;
    size->action = 3;
    const double a4[2] = {595.33, 841.89};
    size->setReals(2, a4);
    CheckItem* orientation = s.item(kGroupPage, POrientation);
    orientation->severity = kSevWarning;
    const int32_t turned[2] = {1, 180};
    orientation->setInts(2, turned);
    CheckItem* media = s.item(kGroupPage, PMediaCrop);
    media->severity = kSevError;
    media->action = 2;
    CheckItem* rotate = s.item(kGroupPage, PRotate);
    rotate->severity = kSevWarning;
    rotate->action = 2;
    ASSERT_NE(s.model->pageFormats(), nullptr);
    ASSERT_GT(s.model->pageFormats()->count, 0);
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    auto* book = editorShow<PnlRepParaPageNB>(dialog, 3);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(dialog->m_bookParameters->GetPageText(3), "Pages");
    auto* trim = dynamic_cast<PnlRepParaPages1*>(book->m_bookChecks->GetPage(0));
    ASSERT_NE(trim, nullptr);
    trim->EnterPage();
    EXPECT_EQ(trim->m_choiceTrimFormat->GetStringSelection(), "Din A4");
    // Fewer than five values: centred, so the offsets stay off although the fix is on.
    EXPECT_TRUE(trim->m_checkTrimSizeCenter->GetValue());
    EXPECT_TRUE(trim->m_checkTrimSizeSet->IsEnabled());
    EXPECT_FALSE(trim->m_valueTrimSizeLeft->IsEnabled());
    editorTick(trim->m_checkTrimSizeCenter, false);
    EXPECT_EQ(size->getInt(4), 0);
    EXPECT_TRUE(trim->m_valueTrimSizeLeft->IsEnabled());
    // A typed width that matches no entry: the custom entry; the custom entry picked by hand
    // gives the remembered one back; a named entry replaces width and height.
    s.model->SetLengthUnit(2); // pt
    trim->UnitsChanged();
    editorType(trim->m_valueTrimSizeWidth, "500");
    EXPECT_DOUBLE_EQ(size->getReal(0), 500);
    EXPECT_EQ(trim->m_choiceTrimFormat->GetSelection(), 0);
    const int letter = trim->m_choiceTrimFormat->FindString("US-LETTER");
    ASSERT_GT(letter, 0);
    fptest::pickChoice(trim->m_choiceTrimFormat, letter);
    EXPECT_NEAR(size->getReal(0), 612, 0.01);
    EXPECT_NEAR(size->getReal(1), 792, 0.01);
    fptest::pickChoice(trim->m_choiceTrimFormat, 0);
    EXPECT_EQ(trim->m_choiceTrimFormat->GetSelection(), letter);
    // The dialog's unit rewrites the fields; the stored points stay.
    fptest::pickChoice(dialog->m_choiceUnit, 0); // mm
    EXPECT_EQ(s.model->lengthUnit(), 0);
    EXPECT_EQ(trim->m_labelPrecisionUnit->GetLabel(), "mm");
    EXPECT_NEAR(std::stod(trim->m_valueTrimSizeWidth->GetText().ToStdString()), 215.9, 1e-3);
    EXPECT_NEAR(size->getReal(0), 612, 0.01);
    editorType(trim->m_valuePrecision, "0.5");
    EXPECT_NEAR(s.model->editProfile().getMediaCropPrecision(0.1), 0.5 * 72 / 25.4, 1e-3);
    // The other page.
    book->m_bookChecks->SetSelection(1);
    fptest::pumpWindows();
    auto* other = dynamic_cast<PnlRepParaPages2*>(book->m_bookChecks->GetPage(1));
    ASSERT_NE(other, nullptr);
    other->EnterPage();
    // Rotation: remove ticked while apply is ticked leaves remove alone; clearing stores 0.
    EXPECT_TRUE(other->m_checkRotateApply->GetValue());
    editorTick(other->m_checkRotateRemove, true);
    EXPECT_EQ(rotate->action, 1);
    EXPECT_FALSE(other->m_checkRotateApply->GetValue());
    editorTick(other->m_checkRotateRemove, false);
    EXPECT_EQ(rotate->action, 0);
    // Orientation: 180 shows as 270 and is never stored again.
    EXPECT_EQ(other->m_choiceOrientationRotate->GetSelection(), 1);
    fptest::pickChoice(other->m_choiceOrientation, 2);
    EXPECT_EQ(orientation->getInt(0), 2);
    EXPECT_EQ(orientation->getInt(1), 270);
    EXPECT_FALSE(other->m_choiceOrientationRotate->IsEnabled()); // no fix yet
    editorTick(other->m_checkOrientationChange, true);
    EXPECT_TRUE(other->m_choiceOrientationRotate->IsEnabled());
    EXPECT_EQ(orientation->action, 3);
    // Media and crop box: a stored 2 shows ticked with the first direction.
    EXPECT_TRUE(other->m_checkMediaCrop->GetValue());
    EXPECT_EQ(other->m_choiceMediaCrop->GetSelection(), 0);
    fptest::pickChoice(other->m_choiceMediaCrop, 1);
    EXPECT_EQ(media->action, 1);
    fptest::pickChoice(other->m_choiceMediaCrop, 0);
    EXPECT_EQ(media->action, 3);
    // At information the fix boxes go off and take their choices with them.
    editorPick(other->m_comboMediaCrop, 1);
    EXPECT_FALSE(other->m_checkMediaCrop->IsEnabled());
    EXPECT_FALSE(other->m_choiceMediaCrop->IsEnabled());
    // Page count.
    editorPick(other->m_comboPageCount, 2);
    ASSERT_TRUE(other->m_valuePageCount->IsEnabled());
    fptest::pickChoice(other->m_choicePageCount, 3);
    editorType(other->m_valuePageCount, "16");
    EXPECT_EQ(s.item(kGroupPage, PNumber)->getInt(0), 16);
    EXPECT_EQ(s.item(kGroupPage, PNumber)->getInt(1), 3);
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, ThePageNotebooksPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    struct Tab {
        const char* name;
        int tab, inner;
    } tabs[] = {{"dlg_report_para_pages1", 3, 0},      {"dlg_report_para_pages2", 3, 1},
                {"dlg_report_para_images1", 4, 0},     {"dlg_report_para_images2", 4, 1},
                {"dlg_report_para_fonts1", 5, 0},      {"dlg_report_para_font_char", 5, 1},
                {"dlg_report_para_fonts2", 5, 2},      {"dlg_report_para_colors1", 6, 0},
                {"dlg_report_para_color_space", 6, 1}, {"dlg_report_para_colors2", 6, 2},
                {"dlg_report_para_colors3", 6, 3},     {"dlg_report_para_colors4", 6, 4},
                {"dlg_report_para_content1", 7, 0},    {"dlg_report_para_content2", 7, 1},
                {"dlg_report_para_content3", 7, 2}};
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.name);
        fptest::WindowCheck check;
        check.name = t.name;
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
                dialog->m_bookParameters->SetSelection(static_cast<size_t>(t.tab));
                auto* book = dynamic_cast<PnlRepParaPageNB*>(
                    dialog->m_bookParameters->GetPage(static_cast<size_t>(t.tab)));
                book->m_bookChecks->SetSelection(static_cast<size_t>(t.inner));
                dialog->EnterPage();
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 10);
    }
}

TEST(ReportEditor, TheImagesPanelsWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    using namespace Check;
    // Colour thresholds as an older profile holds them: E above W and H below it; an E row
    // at warning.
    const double stored[3] = {320, 350, 280};
    for (int i = 0; i < 3; ++i)
        s.item(kGroupImage, IColW + i)->setReal(stored[i], 0, 1);
    for (int check = IGrayW; check <= IBmpH; ++check)
        s.item(kGroupImage, check)->truncate(0); // no values: the display defaults
    s.item(kGroupImage, IColW)->severity = kSevWarning;
    s.item(kGroupImage, IColH)->severity = kSevWarning;
    s.item(kGroupImage, IGrayE)->severity = kSevWarning;
    s.item(kGroupImage, IBmpE)->severity = kSevError;
    s.item(kGroupImage, IBmpW)->severity = kSevInfo;
    s.item(kGroupImage, IOPI)->severity = kSevInfo;
    s.item(kGroupImage, IOPI)->action = 1;
    s.model->SetResolutionUnit(0);
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    auto* book = editorShow<PnlRepParaPageNB>(dialog, 4);
    ASSERT_NE(book, nullptr);
    auto* res = dynamic_cast<PnlRepParaImages1*>(book->m_bookChecks->GetPage(0));
    ASSERT_NE(res, nullptr);
    res->EnterPage();
    // Defaults where nothing is stored; the E choices offer ignore and error only.
    EXPECT_DOUBLE_EQ(res->m_valueGrayResLow->heldValue(), 250);
    EXPECT_DOUBLE_EQ(res->m_valueBitmapResHigh->heldValue(), 600);
    EXPECT_DOUBLE_EQ(res->m_valueGrayResLow2->maxValue(), 249);
    EXPECT_DOUBLE_EQ(res->m_valueBitmapResLow2->maxValue(), 599);
    for (wxBitmapComboBox* e :
         {res->m_comboColorResLow2, res->m_comboGrayResLow2, res->m_comboBitmapResLow2})
        EXPECT_EQ(e->GetCount(), 2u);
    EXPECT_EQ(res->m_comboGrayResLow2->GetSelection(), 0); // an older warning shows as ignore
    EXPECT_EQ(s.item(kGroupImage, IGrayE)->severity, kSevWarning);
    EXPECT_EQ(res->m_comboBitmapResLow2->GetSelection(), 1);
    // 300 in the colour W field pushes E to 299 and H to 301, each stored.
    editorType(res->m_valueColorResLow, "300");
    EXPECT_DOUBLE_EQ(s.item(kGroupImage, IColW)->getReal(0), 300);
    EXPECT_DOUBLE_EQ(s.item(kGroupImage, IColE)->getReal(0), 299);
    EXPECT_DOUBLE_EQ(s.item(kGroupImage, IColH)->getReal(0), 301);
    // Lines per centimetre: 300 dpi shows as 118.1; typed back it stores 299.974.
    fptest::pickChoice(res->m_choiceResUnit, 1);
    EXPECT_EQ(s.model->resolutionUnit(), 1);
    EXPECT_EQ(res->m_valueColorResLow->GetText(), "118.1");
    EXPECT_EQ(res->m_labelColorResHighUnit->GetLabel(), "lcm");
    EXPECT_DOUBLE_EQ(s.item(kGroupImage, IColW)->getReal(0), 300);
    editorType(res->m_valueColorResLow, "118.1");
    EXPECT_NEAR(s.item(kGroupImage, IColW)->getReal(0), 299.974, 1e-9);
    fptest::pickChoice(res->m_choiceResUnit, 0);
    // W at error resets E and turns its choice off; back at warning E is offered (at ignore).
    editorPick(res->m_comboColorResLow2, 1);
    EXPECT_EQ(s.item(kGroupImage, IColE)->severity, 4);
    editorPick(res->m_comboColorResLow, 3);
    EXPECT_EQ(s.item(kGroupImage, IColE)->severity, 0);
    EXPECT_FALSE(res->m_comboColorResLow2->IsEnabled());
    editorPick(res->m_comboColorResLow, 2);
    EXPECT_TRUE(res->m_comboColorResLow2->IsEnabled());
    EXPECT_EQ(res->m_comboColorResLow2->GetSelection(), 0);
    // Shift and ignore: every W and H check and the three E checks to ignore.
    fphost::Views::instance().modifiers = AV_SHIFT;
    editorPick(res->m_comboColorResHigh, 0);
    fphost::Views::instance().modifiers = 0;
    for (int check = IColW; check <= IBmpH; ++check)
        EXPECT_EQ(s.item(kGroupImage, check)->severity, 0) << check;
    // The other image checks: the OPI box is off at information; its fix stores 1.
    book->m_bookChecks->SetSelection(1);
    fptest::pumpWindows();
    auto* other = dynamic_cast<PnlRepParaImages2*>(book->m_bookChecks->GetPage(1));
    ASSERT_NE(other, nullptr);
    other->EnterPage();
    EXPECT_TRUE(other->m_checkRemoveOpi->GetValue());
    EXPECT_FALSE(other->m_checkRemoveOpi->IsEnabled());
    editorPick(other->m_comboOpi, 2);
    EXPECT_TRUE(other->m_checkRemoveOpi->IsEnabled());
    struct Box {
        wxCheckBox* box;
        int check, action;
    } boxes[] = {{other->m_checkRemoveAlternate, IAlt, 1},
                 {other->m_checkChangeDefaultAlternate, IPrint, 3},
                 {other->m_checkConvertIndexed, IIndex, 3}};
    for (const Box& b : boxes) {
        editorTick(b.box, true);
        EXPECT_EQ(s.item(kGroupImage, b.check)->action, b.action) << b.check;
        editorTick(b.box, false);
        EXPECT_EQ(s.item(kGroupImage, b.check)->action, 0) << b.check;
    }
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, TheFontsPanelsWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    using namespace Check;
    s.item(kGroupFont, FEmbed)->severity = kSevInfo;
    s.item(kGroupFont, FStemW)->truncate(0);
    CheckItem* seps = s.item(kGroupFont, FNSeps);
    seps->severity = kSevIgnore;
    seps->truncate(0);
    seps->setInt(3, 0, 1); // a count only
    seps->setInt(1, 1, 2); // and SizeOn
    s.item(kGroupFont, FNameIs)->setText("Arial, Times");
    s.model->SetLengthUnit(2);
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    auto* book = editorShow<PnlRepParaPageNB>(dialog, 5);
    ASSERT_NE(book, nullptr);
    auto* general = dynamic_cast<PnlRepParaFonts1*>(book->m_bookChecks->GetPage(0));
    ASSERT_NE(general, nullptr);
    general->EnterPage();
    // Embed at information: its box is off until the severity is a warning.
    EXPECT_FALSE(general->m_checkEmbedFont->IsEnabled());
    editorPick(general->m_comboNotEmbedded, 2);
    EXPECT_TRUE(general->m_checkEmbedFont->IsEnabled());
    editorTick(general->m_checkEmbedFont, true);
    EXPECT_EQ(s.item(kGroupFont, FEmbed)->action, 3);
    // No stem width: 0.216 pt; the dialog's unit changes field and label at once.
    EXPECT_NEAR(general->m_valueStemWidth->GetValue(), 0.216, 1e-9);
    EXPECT_TRUE(general->m_labelStemWidth->GetLabel().Contains("(pt)"));
    fptest::pickChoice(dialog->m_choiceUnit, 3); // inch
    EXPECT_TRUE(general->m_labelStemWidth->GetLabel().Contains("(inch)"));
    EXPECT_NEAR(std::stod(general->m_valueStemWidth->GetText().ToStdString()), 0.003, 1e-4);
    fptest::pickChoice(dialog->m_choiceUnit, 2);
    // Separations at ignore with SizeOn: the whole row is off; at warning the size field comes
    // back, the percentage field not (AreaOn clear).
    EXPECT_TRUE(general->m_checkAndBelow->GetValue());
    EXPECT_FALSE(general->m_valueAndBelow->IsEnabled());
    editorPick(general->m_comboColoredSeparations, 2);
    EXPECT_TRUE(general->m_valueAndBelow->IsEnabled());
    EXPECT_FALSE(general->m_valueDotArea->IsEnabled());
    EXPECT_TRUE(general->m_valueColoredSeparations->IsEnabled());
    // A count of 40 stores and shows 32, and the size field's value beside it.
    editorType(general->m_valueColoredSeparations, "40");
    EXPECT_EQ(seps->getInt(0), 32);
    EXPECT_EQ(general->m_valueColoredSeparations->GetValue(), 32);
    EXPECT_GE(seps->count(), 3);
    editorTick(general->m_checkDotArea, true);
    EXPECT_TRUE(general->m_valueDotArea->IsEnabled());
    editorType(general->m_valueDotArea, "250");
    EXPECT_DOUBLE_EQ(seps->getReal(4), 2.5);
    editorTick(general->m_checkIsBlack, true);
    EXPECT_EQ(seps->getInt(5), 1);
    editorPick(general->m_comboSmallSize, 3);
    editorType(general->m_valueSmallSize, "5.25");
    EXPECT_DOUBLE_EQ(s.item(kGroupFont, FSmall)->getReal(0), 5.25);
    // The glyph checks and the font types.
    book->m_bookChecks->SetSelection(1);
    fptest::pumpWindows();
    auto* glyphs = dynamic_cast<PnlRepParaFontChar*>(book->m_bookChecks->GetPage(1));
    ASSERT_NE(glyphs, nullptr);
    glyphs->EnterPage();
    fphost::Views::instance().modifiers = AV_SHIFT;
    editorPick(glyphs->m_comboBadGlyph, 3);
    fphost::Views::instance().modifiers = 0;
    for (int check : {FWidthZero, FNotdef, FMultiGlyph, FBadGlyph, FEmpty})
        EXPECT_EQ(s.item(kGroupFont, check)->severity, 4) << check;
    book->m_bookChecks->SetSelection(2);
    fptest::pumpWindows();
    auto* types = dynamic_cast<PnlRepParaFonts2*>(book->m_bookChecks->GetPage(2));
    ASSERT_NE(types, nullptr);
    types->EnterPage();
    EXPECT_EQ(types->m_textNameContains->GetValue(), "Arial, Times");
    editorPick(types->m_comboNameContains, 2);
    ASSERT_TRUE(types->m_textNameContains->IsEnabled());
    editorType(types->m_textNameContains, "Helvetica");
    EXPECT_EQ(s.item(kGroupFont, FNameIs)->text(), "Helvetica");
    editorTick(types->m_checkConvertToGraphic, true);
    EXPECT_EQ(s.item(kGroupFont, FNameIs)->action, 3);
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, TheContentPanelsWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    using namespace Check;
    s.item(kGroupContent, OBlend)->truncate(0);
    s.item(kGroupContent, OBlend)->severity = kSevInfo;
    CheckItem* annot = s.item(kGroupContent, OAnnot);
    annot->severity = kSevWarning;
    annot->setInt(5, 0, 1);
    s.item(kGroupContent, OFlatness)->severity = kSevWarning;
    s.item(kGroupContent, OSmoothness)->severity = kSevWarning;
    CheckItem* hair = s.item(kGroupContent, OHairline);
    hair->severity = kSevWarning;
    CheckItem* zero = s.item(kGroupContent, OZeroline);
    zero->severity = kSevWarning;
    zero->truncate(0);
    CheckItem* bleed = s.item(kGroupContent, OBleed);
    bleed->severity = kSevIgnore;
    bleed->action = 3;
    const int32_t bleedValues[2] = {0, 0};
    bleed->setInts(2, bleedValues);
    s.item(kGroupContent, ONumObj)->setInt(0, 0, 1);
    s.item(kGroupContent, ONumObj)->severity = kSevWarning;
    s.model->SetLengthUnit(2);
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    PnlRepParaPageNB* book = editorBook(dialog, 4);
    ASSERT_NE(book, nullptr);
    auto* functions = dynamic_cast<PnlRepParaContent1*>(book->m_bookChecks->GetPage(0));
    ASSERT_NE(functions, nullptr);
    functions->EnterPage();
    // Blending without values: multiply ticked, enabled at information, off at ignore.
    EXPECT_TRUE(functions->m_checkBlendingMultiply->GetValue());
    EXPECT_TRUE(functions->m_checkBlendingMultiply->IsEnabled());
    editorPick(functions->m_comboBlending, 0);
    EXPECT_FALSE(functions->m_checkBlendingMultiply->IsEnabled());
    // Annotation kinds 5: forms and markups; stamps added stores 7.
    EXPECT_TRUE(functions->m_checkAnnotForms->GetValue());
    EXPECT_TRUE(functions->m_checkAnnotMarkups->GetValue());
    editorTick(functions->m_checkAnnotStamps, true);
    EXPECT_EQ(annot->getInt(0), 7);
    editorTick(functions->m_checkAnnotationRemove, true);
    EXPECT_EQ(annot->action, 1);
    editorPick(functions->m_comboTransfer, 3);
    fptest::pickChoice(functions->m_choiceTransfer, 2);
    EXPECT_EQ(s.item(kGroupContent, OTransfer)->action, 2);
    // Line art, bleed and halftones.
    book->m_bookChecks->SetSelection(1);
    fptest::pumpWindows();
    auto* lineArt = dynamic_cast<PnlRepParaContent2*>(book->m_bookChecks->GetPage(1));
    ASSERT_NE(lineArt, nullptr);
    lineArt->EnterPage();
    struct Range {
        wxTextCtrl* field;
        const char* typed;
        const char* shown;
        int check;
        double low, high;
    } ranges[] = {{lineArt->m_valueFlatness, "0.5", "0.5 - 2.0", OFlatness, 0.5, 2},
                  {lineArt->m_valueFlatness, "3-1", "1.0 - 3.0", OFlatness, 1, 3},
                  {lineArt->m_valueSmoothness, "5", "2.0 - 5.0", OSmoothness, 0.02, 0.05}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.typed);
        editorType(r.field, r.typed);
        EXPECT_EQ(r.field->GetValue(), r.shown);
        EXPECT_NEAR(s.item(kGroupContent, r.check)->getReal(0), r.low, 1e-4);
        EXPECT_NEAR(s.item(kGroupContent, r.check)->getReal(1), r.high, 1e-4);
    }
    // No zero-width value: the default the check uses; a line width of 0.1 pt pushes it to
    // 0.099 pt, stored.
    EXPECT_NEAR(lineArt->m_valueZeroLine->GetValue(), 0.215, 1e-9);
    editorType(lineArt->m_valueHairline, "0.1");
    EXPECT_NEAR(hair->getReal(0), 0.1, 1e-4);
    EXPECT_NEAR(zero->getReal(0), 0.099, 1e-4);
    EXPECT_NEAR(lineArt->m_valueZeroLine->heldValue(), 0.099, 1e-4);
    // The rows have texts of their own.
    EXPECT_NE(lineArt->m_labelZeroLine->GetLabel(), lineArt->m_labelHairline->GetLabel());
    // Bleed at ignore with complete ticked: scale images stays on; a tolerance entry keeps
    // value 1.
    EXPECT_TRUE(lineArt->m_checkBleed->GetValue());
    EXPECT_FALSE(lineArt->m_checkScaleImage->GetValue());
    editorPick(lineArt->m_comboBleed, 2);
    EXPECT_TRUE(lineArt->m_checkScaleImage->IsEnabled());
    editorType(lineArt->m_valueBleedTolerance, "5");
    EXPECT_NEAR(bleed->getReal(0), 5, 1e-4);
    EXPECT_EQ(bleed->getInt(1), 0);
    editorPick(lineArt->m_comboPdfxHalftone, 3);
    editorTick(lineArt->m_checkPdfxHalftone, true);
    EXPECT_EQ(s.item(kGroupContent, OPDFXHT)->action, 1);
    // Complexity: 0 shows 5000; 200000 stores 100000.
    book->m_bookChecks->SetSelection(2);
    fptest::pumpWindows();
    auto* complexity = dynamic_cast<PnlRepParaContent3*>(book->m_bookChecks->GetPage(2));
    ASSERT_NE(complexity, nullptr);
    complexity->EnterPage();
    EXPECT_EQ(complexity->m_valueNumObjects->GetValue(), 5000);
    editorType(complexity->m_valueNumObjects, "200000");
    EXPECT_EQ(s.item(kGroupContent, ONumObj)->getInt(0), 100000);
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ReportEditor, TheColoursPanelsWriteTheProfile) {
    WINDOWTEST_NEED_HOST();
    EditorSetup s;
    using namespace Check;
    CheckItem* all = s.item(kGroupColor, CAll);
    all->severity = kSevWarning;
    all->action = 2;
    CheckItem* dot = s.item(kGroupColor, CDotArea);
    dot->severity = kSevWarning;
    dot->truncate(0);
    dot->setReal(3.4, 0, 1); // exactly one value
    s.item(kGroupColor, CGrayCol)->severity = kSevWarning;
    CheckItem* number = s.item(kGroupColor, CSpotNumber);
    number->severity = kSevWarning;
    number->truncate(0);
    s.item(kGroupColor, CNameNot)->severity = kSevWarning;
    s.model->SetLengthUnit(0);
    auto* dialog = new DlgReportPara(GetAcrobatFrame(), s.model.get());
    dialog->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(dialog));
    PnlRepParaPageNB* book = editorBook(dialog, 3);
    ASSERT_NE(book, nullptr);
    auto* general = dynamic_cast<PnlRepParaColors1*>(book->m_bookChecks->GetPage(0));
    ASSERT_NE(general, nullptr);
    general->EnterPage();
    // Action 2 shows all to CMYK with its tip; all to K stores 3.
    EXPECT_EQ(general->m_choiceAll->GetSelection(), 3);
    EXPECT_EQ(general->m_choiceAll->GetToolTipText(), "Paint them in CMYK");
    fptest::pickChoice(general->m_choiceAll, 2);
    EXPECT_EQ(all->action, 3);
    // Ignore turns the choice off, but not the gray box.
    editorPick(general->m_comboAll, 0);
    EXPECT_FALSE(general->m_choiceAll->IsEnabled());
    editorPick(general->m_comboGray, 0);
    EXPECT_TRUE(general->grayBox()->IsEnabled());
    // One dot-area value: images clear, pixels off; ticking stores 20, clearing drops it.
    EXPECT_NEAR(general->m_valueDotArea->heldValue(), 340, 1e-6);
    EXPECT_FALSE(general->m_checkImages->GetValue());
    EXPECT_FALSE(general->m_valueMinImageArea->IsEnabled());
    editorTick(general->m_checkImages, true);
    EXPECT_EQ(dot->count(), 2);
    EXPECT_DOUBLE_EQ(dot->getReal(1), 20);
    EXPECT_TRUE(general->m_valueMinImageArea->IsEnabled());
    editorTick(general->m_checkImages, false);
    EXPECT_EQ(dot->count(), 1);
    // Separations: no values show not equal, 0 and all three kinds; a count alone stores five
    // values.
    book->m_bookChecks->SetSelection(2);
    fptest::pumpWindows();
    auto* seps = dynamic_cast<PnlRepParaColors2*>(book->m_bookChecks->GetPage(2));
    ASSERT_NE(seps, nullptr);
    seps->EnterPage();
    EXPECT_EQ(seps->m_choiceColorCount->GetSelection(), 0);
    EXPECT_EQ(seps->m_valueColorCount->GetValue(), 0);
    EXPECT_TRUE(seps->m_checkColorCountNormal->GetValue());
    EXPECT_TRUE(seps->m_checkColorCountDieLine->GetValue());
    editorType(seps->m_valueColorCount, "6");
    EXPECT_EQ(number->count(), 5);
    EXPECT_EQ(number->getInt(0), 6);
    EXPECT_EQ(number->getInt(4), 0);
    // The trim margin: 10 pt shown in mm; above 99 mm it is clamped; the unit follows the
    // dialog at once.
    EXPECT_NEAR(seps->m_valueTolerance->GetValue(), 10, 1e-3);
    EXPECT_EQ(seps->m_labelToleranceUnit->GetLabel(), "mm");
    editorType(seps->m_valueTolerance, "150");
    EXPECT_NEAR(s.model->editProfile().getTrimExtra(10), 280.62992125984255, 1e-3);
    fptest::pickChoice(dialog->m_choiceUnit, 2);
    EXPECT_EQ(seps->m_labelToleranceUnit->GetLabel(), "pt");
    EXPECT_NEAR(std::stod(seps->m_valueTolerance->GetText().ToStdString()), 280.63, 0.01);
    // Names: a character outside the code page comes back as "?".
    book->m_bookChecks->SetSelection(3);
    fptest::pumpWindows();
    auto* names = dynamic_cast<PnlRepParaColors3*>(book->m_bookChecks->GetPage(3));
    ASSERT_NE(names, nullptr);
    names->EnterPage();
    ASSERT_TRUE(names->m_textSpotNameNot->IsEnabled());
    editorType(names->m_textSpotNameNot, "Gold, Blau\u0416");
    EXPECT_EQ(s.item(kGroupColor, CNameNot)->text(), "Gold, Blau?");
    // Overprinting: the images box stores value 0.
    book->m_bookChecks->SetSelection(4);
    fptest::pumpWindows();
    auto* overprint = dynamic_cast<PnlRepParaColors4*>(book->m_bookChecks->GetPage(4));
    ASSERT_NE(overprint, nullptr);
    overprint->EnterPage();
    editorPick(overprint->m_comboOverprintWhite, 2);
    editorTick(overprint->m_checkOverprintWhiteImages, true);
    EXPECT_EQ(s.item(kGroupColor, COPCMYK)->getInt(0), 1);
    dialog->Destroy();
    fptest::pumpWindows();
}
