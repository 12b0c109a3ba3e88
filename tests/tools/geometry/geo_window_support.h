// Test support of the geometry tool's windows: a user-data folder and a document current in a
// host view, the palette page in a dialog of its own, simulated entry, check box, choice and
// button events, and the outside readers of saved copies (qpdf --json, pdfinfo -box).
#pragma once

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/geometry_data.h"
#include "settings/geometry_fixture.h"
#include "settings/settings_fixture.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "tools/geometry/dlg_geometry.h"

namespace geowin {

namespace fs = std::filesystem;


// A user-data folder of the test's own over the program's plug-in folder (real texts and
// images), a document of three A4 pages with a black square each (changed by pikepdf lines
// when given), current in a host view.
class GeoWinSetup {
public:
    explicit GeoWinSetup(const std::string& pages =
                             "[(595.276, 841.89, (100, 100, 300, 300))] * 3",
                         const std::string& edit = "")
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_TRUE(geotest::makePages(file, pages));
        if (!edit.empty()) {
            EXPECT_TRUE(geotest::editWithPikepdf(file, edit));
        }
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        run.reportList = nullptr;
    }
    ~GeoWinSetup() {
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // The document closed and another one opened and made current, as a user opening a file.
    void reopen(const fs::path& other) {
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
        view = std::make_unique<settingstest::HostView>(other);
        ToolDocument::Follow(view->view());
    }
    fs::path user() const { return user_.path(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "pages.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{nullptr};
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct GeoPageHost {
    explicit GeoPageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Geometry", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgGeometry(run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~GeoPageHost() {
        if (panel)
            panel->ShowTool(false);
        if (dialog)
            dialog->Destroy();
        fptest::pumpWindows();
    }
    // Makes page n current (the notebook's own page change leaves and enters).
    template <typename Page> Page* show(int n) {
        panel->m_notebook->SetSelection(static_cast<size_t>(n));
        fptest::pumpWindows();
        return dynamic_cast<Page*>(panel->Page(n));
    }
    GeometryData* model() const { return panel->GetData(); }
    wxDialog* dialog = nullptr;
    DlgGeometry* panel = nullptr;
};

// A typed entry: the text, then the focus loss its layout connects.
inline void geoWinType(wxTextCtrl* entry, const wxString& text) {
    entry->ChangeValue(text);
    entry->MarkDirty();
    wxFocusEvent lost(wxEVT_KILL_FOCUS, entry->GetId());
    lost.SetEventObject(entry);
    entry->GetEventHandler()->ProcessEvent(lost);
}

inline void geoWinCheck(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(e);
}

inline void geoWinChoose(wxChoice* choice, int n) {
    choice->SetSelection(n);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetInt(n);
    e.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(e);
}

inline void geoWinPress(wxButton* button) {
    wxCommandEvent e(wxEVT_BUTTON, button->GetId());
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
}

// qpdf --json of the pages with every reference resolved (object numbers left out, inherited
// keys taken from the page tree, streams by their decoded data), so equal documents compare
// equal and any change of a page's boxes, rotation, resources or contents shows.
inline std::string geoWinJson(const fs::path& file) {
    return settingstest::runPython(
        "import sys, json, subprocess\n"
        "out = subprocess.run(['qpdf', '--json', '--json-key=pages', '--json-key=qpdf',\n"
        "                      '--json-stream-data=inline', sys.argv[1]],\n"
        "                     capture_output=True, text=True).stdout\n"
        "d = json.loads(out)\n"
        "objs = d['qpdf'][1]\n"
        "def get(ref):\n"
        "    o = objs.get('obj:' + ref, {})\n"
        "    return o.get('value', o)\n"
        "def res(v, seen):\n"
        "    if isinstance(v, str) and v.endswith(' 0 R'):\n"
        "        return 'loop' if v in seen else res(get(v), seen | {v})\n"
        "    if isinstance(v, dict) and 'stream' in v:\n"
        "        s = v['stream']\n"
        "        keep = {k: x for k, x in s['dict'].items()\n"
        "                if k not in ('/Length', '/Filter', '/DecodeParms')}\n"
        "        return {'dict': res(keep, seen), 'data': s.get('data')}\n"
        "    if isinstance(v, dict):\n"
        "        return {k: res(x, seen) for k, x in v.items() if k != '/Parent'}\n"
        "    if isinstance(v, list):\n"
        "        return [res(x, seen) for x in v]\n"
        "    return v\n"
        "pages = []\n"
        "for p in d['pages']:\n"
        "    page = get(p['object'])\n"
        "    full = dict(page)\n"
        "    up = page.get('/Parent')\n"
        "    while up:\n"
        "        node = get(up)\n"
        "        for k in ('/MediaBox', '/CropBox', '/Rotate', '/Resources'):\n"
        "            if k in node and k not in full:\n"
        "                full[k] = node[k]\n"
        "        up = node.get('/Parent')\n"
        "    pages.append(res(full, frozenset()))\n"
        "print(json.dumps(pages, sort_keys=True, indent=1))\n",
        {file.string()});
}

// A box of page n (0-based) of a saved file as pdfinfo -box reads it (points); empty without.
inline std::vector<double> geoWinBox(const fs::path& file, int n, const char* box) {
    const fptest::ReaderPage page = fptest::readerPage(file, n + 1);
    const auto found = page.boxes.find(box);
    return found == page.boxes.end() ? std::vector<double>() : found->second;
}

class GeometryWindows : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
    void TearDown() override {
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
    }
};


} // namespace geowin
