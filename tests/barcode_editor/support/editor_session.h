// The barcode editor in the in-process host over ReportLab pages made in the test's own folder:
// the language table, the preferences in the test's user data, the installed pictures, one
// document window and its editor frame at 1500 x 1100, closed again with the document.
#pragma once

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barcode_editor/barcode_frame.h"
#include "barcode_editor/barcode_tool.h"
#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bc_position.h"
#include "barcode_editor/dlg_dyn_bar_code.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/go_barcode.h"
#include "base/fp_string_table.h"
#include "base/preferences.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/base_frame_layout.h"
#include "toolui/tool_environment.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace betest {

// Pages of 400 x 300 pt whose CropBox starts at (30, 20); the third page is turned by 90.
inline const char* const kEditorPagesScript = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
for i in range(3):
    c.setCropBox((30, 20, 370, 280))
    c.setTrimBox((40, 30, 360, 270))
    if i == 2:
        c.setPageRotation(90)
    c.setFont('Helvetica', 10)
    c.drawString(320, 262, 'page %d' % (i + 1))
    c.showPage()
c.save()
print('ok')
)";

// Pages of 400 x 300 pt: argv[2] of them, CropBox at (10, 5), TrimBox from (25, 15), argv[3]
// points wide and argv[4] points high.
inline const char* const kEditorBoxedPagesScript = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
w, h = float(sys.argv[3]), float(sys.argv[4])
for i in range(int(sys.argv[2])):
    c.setCropBox((10, 5, 390, 295))
    c.setTrimBox((25, 15, 25 + w, 15 + h))
    c.setFont('Helvetica', 10)
    c.drawString(330, 280, 'page %d' % (i + 1))
    c.showPage()
c.save()
print('ok')
)";

inline std::string editorRun(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Selects rows of the mark page's list and shows the first, as a click on the list does.
inline void selectMarkRows(DlgMark* page, std::initializer_list<int> rows) {
    wxListCtrl* list = page->m_listMarks;
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (int r : rows)
        list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    page->CollectSelection();
    VDPMarkSet* set = page->markSet();
    if (VDPMark* m =
            set ? set->at(page->selection().empty() ? -1 : page->selection().front()) : nullptr) {
        page->ShowMark(*m);
        page->ShowKindRows(m->getType());
    }
    page->UpdateControlStates();
}

struct EditorSession {
    // `before` runs once the preferences are in place, before the editor opens.
    // script: a ReportLab script of its own that writes the pages into argv[1].
    explicit EditorSession(const std::function<void()>& before = {},
                           const std::vector<std::string>& pages = {},
                           const char* script = nullptr) {
        texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        SetStringTable(&texts);
        QVXProperties::Instance().Load(L"ENU");
        Preferences::SetConfigFolder(settings.user().string());
        // The installed pictures of the tool bar and the panels.
        const std::filesystem::path images = fptest::binaryDir() / "plug_ins" / "FPImages21";
        std::error_code ec;
        std::filesystem::create_directory_symlink(
            images, std::filesystem::path(ToolEnvironment::Get()->PluginFolder()) / "FPImages21",
            ec);
        QVXSystem::Instance().SetImagePath(OSPath(images.wstring()));
        // ReportLab draws each set of pages once per build folder (its start costs a fifth of
        // a case); the session opens a copy of its own.
        if (script)
            EXPECT_TRUE(settingstest::runPythonOnce(script, file));
        else if (pages.empty())
            EXPECT_TRUE(settingstest::runPythonOnce(kEditorPagesScript, file));
        else
            EXPECT_TRUE(settingstest::runPythonOnce(kEditorBoxedPagesScript, file,
                                                    {pages[0], pages[1], pages[2]}));
        open(file, before);
    }
    // Closes the editor and the document and opens the editor again over another file (a
    // copy saved earlier), as a user opening a new document would.
    void reopen(const std::filesystem::path& other) {
        close();
        file = other;
        open(file, {});
    }
    ~EditorSession() {
        close();
        SetStringTable(nullptr);
    }
    // The editor and the document closed.
    void close() {
        if (view && Barcode::Instance()->FindFrame(view->pd()))
            frame->CloseFrame();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
    }
    void open(const std::filesystem::path& pdf, const std::function<void()>& before) {
        view = std::make_unique<settingstest::HostView>(pdf);
        AVDocBringToFront(view->view());
        ToolDocument::Follow(view->view());
        if (before)
            before();
        frame = Barcode::Instance()->CreateFrame();
        frame->ShowFrame();
        EXPECT_TRUE(fptest::resizeAndSettle(frame, 1500, 1100));
        frame->InitAfterOpen();
    }
    DlgDynBarCode* panel() { return static_cast<DlgDynBarCode*>(frame->GetPanel(1)); }
    void chooseType(int type) {
        frame->notebook()->SetSelection(1);
        DlgDynBarCode* p = panel();
        const int index = DlgBarCodeBase::TypeIndex(type);
        const int category = index >= DlgBarCodeBase::GroupIndex(2)   ? 2
                             : index >= DlgBarCodeBase::GroupIndex(1) ? 1
                                                                      : 0;
        if (category != p->category())
            fptest::clickButton(p->FindWindow(1000 + category));
        fptest::pickChoice(p->m_choiceType, index - DlgBarCodeBase::GroupIndex(category));
    }
    void enterContent(const std::string& content) {
        DlgDynBarCode* p = panel();
        wxTextCtrl* field = p->m_contentMultiline->IsShown() ? p->m_contentMultiline : p->m_content;
        field->SelectAll();
        fptest::pasteInto(field, wxString::FromUTF8(content));
        fptest::sendKillFocus(field);
    }
    void enterLength(QVXLenCtrl* field, double points) {
        field->SelectAll();
        char text[64];
        std::snprintf(text, sizeof text, "%.3fpt", points);
        fptest::pasteInto(field, text);
        fptest::sendKillFocus(field);
    }
    // A barcode of the type and content added at (x, y) points through the position page.
    void place(int type, const std::string& content, double x, double y);
    void command(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame->ToolBar());
        frame->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<GOBarcode*> barcodes() {
        std::vector<GOBarcode*> out;
        for (GEVGraficObject* o : frame->view()->Objects())
            if (o->get_Name() == L"Barcode")
                out.push_back(static_cast<GOBarcode*>(o));
        return out;
    }
    std::filesystem::path save(const std::string& name) {
        const std::filesystem::path out = dir.path() / name;
        view->saveCopy(out);
        return out;
    }

    fptest::TempDir dir;
    settingstest::Settings settings;
    FPStringTable texts;
    std::filesystem::path file = dir.path() / "pages.pdf";
    std::unique_ptr<settingstest::HostView> view;
    BarcodeFrame* frame = nullptr;
};

inline void EditorSession::place(int type, const std::string& content, double x, double y) {
    DlgBCPosition* pos = panel()->positionPage();
    chooseType(type);
    enterContent(content);
    enterLength(pos->m_x, x);
    enterLength(pos->m_y, y);
    command(BaseFrameLayout::kAdd);
}

} // namespace betest
