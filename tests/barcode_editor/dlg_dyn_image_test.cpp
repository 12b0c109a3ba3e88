// The image page in the editor over ReportLab pages, with pictures made in the test's folder
// (one-page PDFs by ReportLab, JPEGs by Pillow): a folder of five pictures gives a record range
// of five and steps through them, a single file has none; the size fields follow the picture
// and keep its proportions on request; a cancelled folder dialog returns to the file source;
// the named events of each control; a picture placed from the page lands at the size set, as
// pdfimages lists it, in a file qpdf finds sound; the page in its own drawing.
#include "barcode_editor/dlg_dyn_image.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "barcode_editor/barcode_frame.h"
#include "barcode_editor/dlg_vdp_replace.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/pdf_forms_list.h"
#include "marks/vdp_mark_set.h"
#include "support/editor_session.h"
#include "support/window_check.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_file.h"
#include "view/gev_event_handler.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

// argv[1]: the folder; one-page PDFs "pic1.pdf" ... "pic5.pdf" of 100 x 50 pt, each with its
// number, and "photo.jpg" of 300 x 150 pixels.
const char* kPicturesScript = R"(
import sys, os
from reportlab.pdfgen import canvas
from PIL import Image
folder = sys.argv[1]
os.makedirs(os.path.join(folder, 'pictures'), exist_ok=True)
for i in range(1, 6):
    c = canvas.Canvas(os.path.join(folder, 'pictures', 'pic%d.pdf' % i), pagesize=(100, 50))
    c.setFillColorRGB(0, 0, 0)
    c.rect(5, 5, 90, 40, fill=1)
    c.setFillColorRGB(1, 1, 1)
    c.setFont('Helvetica', 20)
    c.drawString(40, 18, str(i))
    c.showPage()
    c.save()
img = Image.new('RGB', (300, 150), (200, 40, 40))
for x in range(0, 300, 20):
    for y in range(150):
        img.putpixel((x, y), (0, 0, 0))
img.save(os.path.join(folder, 'photo.jpg'), quality=90)
print('ok')
)";

class ImageRecorder : public GEVNotify {
public:
    void Event(const std::wstring& name, int, int, int flag) override {
        events.push_back(wxString(name).utf8_string() + "/" + std::to_string(flag));
    }
    std::vector<std::string> events;
};

void selectRadio(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, radio->GetId());
    e.SetEventObject(radio);
    e.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(e);
}

void enterLength(QVXLenCtrl* field, double points) {
    field->SelectAll();
    fptest::pasteInto(field, wxString::Format("%.3fpt", points));
    fptest::sendKillFocus(field);
}

void spin(wxSpinButton* button, wxEventType direction) {
    wxSpinEvent e(direction, button->GetId());
    e.SetEventObject(button);
    e.SetPosition(button->GetValue());
    button->GetEventHandler()->ProcessEvent(e);
}

// The next file or folder dialog is answered with the path, or cancelled when it is empty.
void answerWith(const std::filesystem::path& path) {
    DialogWxFile::SetAnswerSeam([path](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = path.empty() ? 0 : wxID_OK;
        if (!path.empty())
            a.paths.push_back(path.wstring());
        return a;
    });
}

// The editor over ReportLab pages with the pictures beside the document; its own image page,
// and a second image page over the same marks manager whose events go to a recorder.
struct ImageSession {
    ImageSession() {
        EXPECT_EQ(settingstest::runPython(kPicturesScript, {s.dir.path().string()}), "ok\n");
        s.frame->notebook()->SetSelection(2);
        page = static_cast<DlgDynImage*>(s.frame->GetPanel(2));
        host = new wxFrame(nullptr, wxID_ANY, "image");
        recorded = new DlgDynImage(host, s.frame->marksManager(), &recorder);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(recorded, 1, wxEXPAND);
        host->SetSizerAndFit(sizer);
        host->Show();
        fptest::pumpWindows();
        recorder.events.clear();
    }
    ~ImageSession() {
        DialogWxFile::SetAnswerSeam(nullptr);
        host->Destroy();
        fptest::pumpWindows();
    }
    std::filesystem::path pictures() const { return s.dir.path() / "pictures"; }
    betest::EditorSession s;
    DlgDynImage* page = nullptr;
    wxFrame* host = nullptr;
    DlgDynImage* recorded = nullptr;
    ImageRecorder recorder;
};

class DlgDynImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        QVXSystem::Instance().SetUnit(L"pt");
        QVXSystem::Instance().SetEditorFlag(false);
    }
    void TearDown() override { DialogWxFile::SetAnswerSeam(nullptr); }
};

} // namespace

TEST_F(DlgDynImageTest, AFolderOfFivePicturesGivesFiveRecordsAFileOne) {
    ImageSession i;
    DlgDynImage* d = i.recorded;
    // No folder yet: choosing the folder source asks for one.
    answerWith(i.pictures());
    selectRadio(d->m_radioFolder);
    ASSERT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceFolder);
    EXPECT_TRUE(d->m_radioFolder->GetValue());
    EXPECT_EQ(d->image()->GetImageCount(), 5);
    EXPECT_EQ(d->m_labelPreviewRange->GetLabel(), "1..5");
    for (wxWindow* w :
         {static_cast<wxWindow*>(d->m_labelPreview), static_cast<wxWindow*>(d->m_spinPreview),
          static_cast<wxWindow*>(d->m_previewRecord)})
        EXPECT_TRUE(w->IsEnabled());
    EXPECT_TRUE(d->m_pathFolder->IsEnabled());
    EXPECT_FALSE(d->m_buttonFile->IsEnabled());
    EXPECT_EQ(i.recorder.events,
              (std::vector<std::string>{"BarcodeDataChanged/91", "BarcodeDataChanged/93"}));
    EXPECT_NE(d->m_pathFile->GetValue().Find("pic1.pdf"), wxNOT_FOUND);
    // The picture's size in points.
    EXPECT_NEAR(d->GetSize().x * 72, 100, 0.01);
    EXPECT_NEAR(d->GetSize().y * 72, 50, 0.01);
    // Stepping the preview through the pictures; past the last it does nothing.
    i.recorder.events.clear();
    spin(d->m_spinPreview, wxEVT_SPIN_UP);
    EXPECT_EQ(d->image()->GetImageIndex(), 1);
    EXPECT_NE(d->m_pathFile->GetValue().Find("pic2.pdf"), wxNOT_FOUND);
    EXPECT_EQ(d->m_previewRecord->wxTextCtrl::GetValue(), "2");
    for (int n = 0; n < 6; ++n)
        spin(d->m_spinPreview, wxEVT_SPIN_UP);
    EXPECT_EQ(d->image()->GetImageIndex(), 4);
    spin(d->m_spinPreview, wxEVT_SPIN_DOWN);
    EXPECT_EQ(d->image()->GetImageIndex(), 3);
    // Without a record preview the page asks the frame for a new selection.
    ASSERT_GE(i.recorder.events.size(), 2u);
    EXPECT_EQ(i.recorder.events[0], "BarcodeDataChanged/94");
    const bool preview = i.s.frame->marksManager()->HasRecord();
    EXPECT_EQ(i.recorder.events[1], preview ? "UpdateBarcodePreview/0" : "SelectionChanges/0");
    // A typed record number selects that picture.
    d->m_previewRecord->SelectAll();
    fptest::pasteInto(d->m_previewRecord, "3");
    fptest::sendKillFocus(d->m_previewRecord);
    EXPECT_EQ(d->image()->GetImageIndex(), 2);
    EXPECT_EQ(d->m_spinPreview->GetValue(), 3);
    // One file: no records to step through.
    i.recorder.events.clear();
    selectRadio(d->m_radioFile);
    answerWith(i.s.dir.path() / "photo.jpg");
    fptest::clickButton(d->m_buttonFile);
    EXPECT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceFile);
    EXPECT_EQ(d->image()->GetImageCount(), 1);
    EXPECT_FALSE(d->m_spinPreview->IsEnabled());
    EXPECT_FALSE(d->m_previewRecord->IsEnabled());
    EXPECT_EQ(i.recorder.events,
              (std::vector<std::string>{"BarcodeDataChanged/93", "BarcodeDataChanged/92"}));
    EXPECT_NE(d->m_pathFile->GetValue().Find("photo.jpg"), wxNOT_FOUND);
    EXPECT_GT(d->GetSize().x, 0);
}

TEST_F(DlgDynImageTest, ACancelledFolderDialogReturnsToTheFileSource) {
    ImageSession i;
    DlgDynImage* d = i.recorded;
    answerWith({});
    selectRadio(d->m_radioFolder);
    EXPECT_TRUE(d->m_radioFile->GetValue());
    EXPECT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceFile);
    EXPECT_TRUE(d->m_buttonFile->IsEnabled());
    EXPECT_FALSE(d->m_pathFolder->IsEnabled());
    EXPECT_TRUE(i.recorder.events.empty());
    // A folder or file that is not there is refused; the path shows the previous one, in red.
    answerWith(i.pictures());
    selectRadio(d->m_radioFolder);
    d->m_pathFolder->SelectAll();
    fptest::pasteInto(d->m_pathFolder, (i.s.dir.path() / "no such folder").string());
    fptest::sendKillFocus(d->m_pathFolder);
    EXPECT_NE(d->m_pathFolder->GetValue().Find("pictures"), wxNOT_FOUND);
    EXPECT_EQ(d->image()->GetImageCount(), 5);
    selectRadio(d->m_radioFile);
    d->m_pathFile->SelectAll();
    fptest::pasteInto(d->m_pathFile, (i.s.dir.path() / "gone.jpg").string());
    fptest::sendKillFocus(d->m_pathFile);
    EXPECT_EQ(d->m_pathFile->GetValue().Find("gone.jpg"), wxNOT_FOUND);
}

TEST_F(DlgDynImageTest, SizesKeepTheirProportionsOnRequest) {
    ImageSession i;
    DlgDynImage* d = i.recorded;
    struct Case {
        bool proportional;
        GEVPoint before; // points
        QVXLenCtrl* DlgDynImage::*field;
        double entered;
        GEVPoint after;
    };
    const Case cases[] = {
        {true, {100, 50}, &DlgDynImage::m_width, 50, {50, 25}},
        {true, {100, 50}, &DlgDynImage::m_height, 100, {200, 100}},
        {false, {100, 50}, &DlgDynImage::m_width, 50, {50, 50}},
        // No size yet: there is no ratio, only the edited side changes.
        {true, {0, 0}, &DlgDynImage::m_width, 72, {72, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entered) + (c.proportional ? " proportional" : ""));
        if (d->m_checkProportional->GetValue() != c.proportional) {
            d->m_checkProportional->SetValue(c.proportional);
            wxCommandEvent e(wxEVT_CHECKBOX, 1096);
            e.SetEventObject(d->m_checkProportional);
            e.SetInt(c.proportional);
            d->m_checkProportional->GetEventHandler()->ProcessEvent(e);
        }
        ASSERT_EQ(d->proportional(), c.proportional);
        d->SetSize({c.before.x / 72, c.before.y / 72}, DlgBarCodeBase::Fields::Enabled);
        i.recorder.events.clear();
        enterLength(d->*c.field, c.entered);
        EXPECT_NEAR(d->GetSize().x * 72, c.after.x, 1e-6);
        EXPECT_NEAR(d->GetSize().y * 72, c.after.y, 1e-6);
        EXPECT_EQ(i.recorder.events, std::vector<std::string>{"DynImageSizeChanged/0"});
    }
    // Positions travel in inches.
    d->SetPosition({1, 1}, DlgBarCodeBase::Fields::Enabled);
    i.recorder.events.clear();
    enterLength(d->m_x, 144);
    EXPECT_NEAR(d->GetPosition().x, 2, 1e-9);
    EXPECT_EQ(i.recorder.events, std::vector<std::string>{"BarcodePositionChanged/0"});
    // Disabled, the fields show 0 and the position stays.
    d->SetPosition({3, 3}, DlgBarCodeBase::Fields::Disabled);
    EXPECT_FALSE(d->m_x->IsEnabled());
    EXPECT_NEAR(d->GetPosition().x, 2, 1e-9);
    // The proportional switch is stored with the page's settings.
    d->WritePreferences();
    PREFInt stored;
    ASSERT_TRUE(stored.Init(L"BCPropScale", Preferences::Instance()));
    EXPECT_EQ(stored.Get(), d->proportional() ? 1 : 0);
}

TEST_F(DlgDynImageTest, APicturePlacedFromThePageHasTheSizeSet) {
    ImageSession i;
    DlgDynImage* d = i.page;
    selectRadio(d->m_radioFile);
    answerWith(i.s.dir.path() / "photo.jpg");
    fptest::clickButton(d->m_buttonFile);
    ASSERT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceFile);
    i.s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(i.s.barcodes().size(), 1u);
    // The placed picture takes the size typed for it.
    enterLength(d->m_width, 144);
    ASSERT_NEAR(d->GetSize().x * 72, 144, 1e-6);
    const std::filesystem::path out = i.s.save("placed.pdf");
    EXPECT_EQ(betest::editorRun("qpdf --check '" + out.string() + "' >/dev/null; echo $?"), "0\n");
    // pdfimages: the 300 x 150 picture, drawn 144 pt wide, lists at 150 ppi.
    const std::string list = betest::editorRun("pdfimages -list '" + out.string() + "'");
    std::istringstream lines(list);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi,
            yppi;
        if (!(f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >>
              interp >> object >> id >> xppi >> yppi))
            continue;
        if (width == "300" && height == "150") {
            found = true;
            EXPECT_EQ(xppi, "150") << line;
            EXPECT_EQ(yppi, "150") << line;
        }
    }
    EXPECT_TRUE(found) << list;
}

TEST_F(DlgDynImageTest, AFieldOfTheDataFileNamesThePicturePerRecord) {
    ImageSession i;
    DlgDynImage* d = i.recorded;
    // Without records the field source is not offered.
    EXPECT_FALSE(d->m_radioPlaceholder->IsEnabled());
    // Three records: two pictures named by their file name (found in the picture folder), one
    // by its whole path.
    const std::filesystem::path csv = i.s.dir.path() / "cards.csv";
    fptest::writeFile(csv, "Name;Pic\nA;pic3.pdf\nB;pic1.pdf\nC;" +
                               (i.pictures() / "pic5.pdf").string() + "\n");
    VDPMarkSet* set = i.s.frame->marksManager()->markSet();
    ASSERT_TRUE(set->setSource(FilePath(csv.c_str()), 0, 0, nullptr));
    FilePath folder;
    folder.assignUtf8(i.pictures().string().c_str());
    ASSERT_TRUE(set->setImageFolder(folder));
    i.s.frame->Event(L"CSVChanged", 1, 0, 0);
    d->UpdateMarkList();
    d->UpdateControls();
    ASSERT_TRUE(d->m_radioPlaceholder->IsEnabled());
    EXPECT_EQ(d->m_choiceField->FindString("Pic"), 1);
    d->m_choiceField->SetSelection(1);
    i.recorder.events.clear();
    selectRadio(d->m_radioPlaceholder);
    EXPECT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceField);
    EXPECT_EQ(d->image()->GetFieldName(), "Pic");
    EXPECT_EQ(i.recorder.events.front(), "BarcodeDataChanged/90");
    EXPECT_TRUE(d->m_choiceField->IsEnabled());
    EXPECT_FALSE(d->m_buttonFile->IsEnabled());
    EXPECT_EQ(d->m_labelPreviewRange->GetLabel(), "1..3");
    const char* pictures[3] = {"pic3.pdf", "pic1.pdf", "pic5.pdf"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        if (r > 0)
            spin(d->m_spinPreview, wxEVT_SPIN_UP);
        EXPECT_EQ(d->image()->GetImageIndex(), r);
        EXPECT_NE(d->m_pathFile->GetValue().Find(pictures[r]), wxNOT_FOUND)
            << d->m_pathFile->GetValue();
    }
    // In device mode only the single file is offered.
    QVXSystem::Instance().SetEditorFlag(true);
    d->UpdateControls();
    EXPECT_FALSE(d->m_radioPlaceholder->IsEnabled());
    EXPECT_FALSE(d->m_radioFolder->IsEnabled());
    EXPECT_TRUE(d->m_radioFile->GetValue());
    EXPECT_FALSE(d->m_recordSlot->IsShown());
    QVXSystem::Instance().SetEditorFlag(false);
    d->UpdateControls();
    EXPECT_TRUE(d->m_recordSlot->IsShown());
}

namespace {

// argv[1]: the folder; three JPEGs of 300 x 150, 240 x 120 and 180 x 90 pixels.
const char* kRecordPhotosScript = R"(
import sys, os
from PIL import Image
for i, w in enumerate((300, 240, 180)):
    Image.new('RGB', (w, w // 2), (40 * i, 90, 160)).save(
        os.path.join(sys.argv[1], 'photo%d.jpg' % (i + 1)), quality=90)
print('ok')
)";

// The width and height of every image pdfimages lists in a file.
std::vector<std::pair<int, int>> listedImages(const std::filesystem::path& pdf) {
    std::vector<std::pair<int, int>> out;
    std::istringstream lines(betest::editorRun("pdfimages -list '" + pdf.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string page, num, type;
        int w = 0, h = 0;
        if (f >> page >> num >> type >> w >> h && type == "image")
            out.emplace_back(w, h);
    }
    return out;
}

} // namespace

TEST_F(DlgDynImageTest, ApplyWritesEachRecordWithThePictureItsFieldNames) {
    ImageSession i;
    ASSERT_EQ(settingstest::runPython(kRecordPhotosScript, {i.s.dir.path().string()}), "ok\n");
    const std::filesystem::path csv = i.s.dir.path() / "photos.csv";
    fptest::writeFile(csv, "Name;Photo\nA;photo2.jpg\nB;photo1.jpg\nC;photo3.jpg\n");
    VDPMarkSet* set = i.s.frame->marksManager()->markSet();
    ASSERT_TRUE(set->setSource(FilePath(csv.c_str()), 0, 0, nullptr));
    FilePath folder;
    folder.assignUtf8(i.s.dir.path().string().c_str());
    ASSERT_TRUE(set->setImageFolder(folder));
    i.s.frame->Event(L"CSVChanged", 1, 0, 0);
    DlgDynImage* d = i.page;
    d->UpdateMarkList();
    d->UpdateControls();
    const int photo = d->m_choiceField->FindString("Photo");
    ASSERT_NE(photo, wxNOT_FOUND);
    d->m_choiceField->SetSelection(photo);
    selectRadio(d->m_radioPlaceholder);
    ASSERT_EQ(d->image()->GetSource(), BarcodeDataImage::kSourceField);
    i.s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(i.s.barcodes().size(), 1u);
    auto* page = i.s.frame->replacePage();
    i.s.frame->notebook()->SetSelection(4);
    fptest::pumpWindows();
    page->SetManager(i.s.frame->marksManager(), DlgVDPReplace::CsvFile::Loaded);
    ASSERT_EQ(page->lastRecord(), 3);
    page->m_perFile->SelectAll();
    fptest::pasteInto(page->m_perFile, "1");
    fptest::sendKillFocus(page->m_perFile);
    fptest::clickButton(page->m_buttonApply);
    const std::pair<int, int> want[3] = {{240, 120}, {300, 150}, {180, 90}};
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const std::filesystem::path out = i.s.dir.path() / ("pages_r" + std::to_string(r) + ".pdf");
        ASSERT_TRUE(std::filesystem::exists(out));
        EXPECT_NE(
            betest::editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
            std::string::npos);
        EXPECT_EQ(listedImages(out), (std::vector<std::pair<int, int>>{want[r - 1]}));
    }
}

TEST_F(DlgDynImageTest, TheRecordSlotRowFollowsThePlacedMarks) {
    ImageSession i;
    DlgDynImage* d = i.page;
    selectRadio(d->m_radioFile);
    answerWith(i.s.dir.path() / "photo.jpg");
    fptest::clickButton(d->m_buttonFile);
    BarcodePDFManager* m = i.s.frame->marksManager();
    for (int n = 0; n < 2; ++n)
        i.s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(m->list()->count(), 2);
    // The field accepts one slot above the highest: the second mark climbs to slot 4 (the
    // highest slot 3), then the range reads 1..4 and the field accepts up to 5.
    m->list()->SelectAll(false);
    m->list()->select(1, PDFFormsList::SlotSelection::Selected);
    d->UpdateRecordAssignment();
    for (const char* slot : {"2", "3", "4"}) {
        d->m_recordSlot->SelectAll();
        fptest::pasteInto(d->m_recordSlot, slot);
        fptest::sendKillFocus(d->m_recordSlot);
    }
    EXPECT_EQ(m->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All), 3);
    EXPECT_EQ(d->m_labelRecordRange->GetLabel(), "1..4");
    d->m_recordSlot->SelectAll();
    fptest::pasteInto(d->m_recordSlot, "9");
    fptest::sendKillFocus(d->m_recordSlot);
    EXPECT_EQ(m->GetSelectedNUpSlot(), 4);
    // Both selected with different slots: the field is empty.
    m->list()->select(0, PDFFormsList::SlotSelection::Selected);
    d->UpdateRecordAssignment();
    EXPECT_TRUE(d->m_recordSlot->wxTextCtrl::GetValue().empty());
    // None selected: the page's own image's slot.
    m->list()->SelectAll(false);
    d->UpdateRecordAssignment();
    EXPECT_EQ(d->m_recordSlot->wxTextCtrl::GetValue(),
              wxString::Format("%d", d->image()->GetRecordId() + 1));
}

TEST_F(DlgDynImageTest, ThePageAtItsDefaultSizeShowsEveryControl) {
    fptest::WindowCheck check;
    check.name = "dlg_dyn_image";
    check.rejectPlaceholders = true;
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "image");
            auto* page = new DlgDynImage(f, nullptr, nullptr);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            f->SetSizerAndFit(sizer);
            return static_cast<wxWindow*>(f);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}
