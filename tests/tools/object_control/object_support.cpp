// Fixtures of the object-control tool's page tests.
#include "object_support.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "graphics/obj_page_graphics.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"

namespace fs = std::filesystem;

namespace objtest {

// Tests pick objects by coordinates that follow from these numbers: (175, 45) is the centre of the
// square, 150 + 50 / 2 and 20 + 50 / 2. Moving or resizing a shape here changes what such a click
// hits.
const char* const kPage = R"(
c.setPageSize((300, 200))
c.saveState()
c.setFillColorCMYK(0.1, 0.2, 0.3, 0.4)
c.setStrokeColorCMYK(0, 1, 0, 0)
c.setLineWidth(2)
c.rect(20, 20, 100, 33, stroke=1, fill=1)
c.restoreState()
c.saveState()
c.setFillGray(0.25)
c.rect(150, 20, 50, 50, stroke=0, fill=1)
c.restoreState()
c.saveState()
c.setFont('Helvetica', 12)
c.drawString(150, 150, 'Hello')
c.restoreState()
c.showPage()
)";

namespace {

// Loaded once, on the first call, and then shared by each later fixture. It is not deleted, so a
// run context can keep the bare pointer.
FPStringTable* englishTable() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

} // namespace

// The plug-in folder is read from the current environment before own_ is constructed. Members are
// built in declaration order, so user_ already exists by then.
ObjSetup::ObjSetup(const char* script, Maker maker)
    : own_(ToolEnvironment::Get()->PluginFolder()) {
    installPageGraphics();
    LoadStringTable("ENU");
    fs::create_directories(user_.path() / "Config");
    ReadSettings("Folioprep21.prefs");
    if (maker == Maker::Cairo) {
        // The script is pasted in at top level, so its lines must start unindented. "made" is
        // printed only after finish(), so a script that raises fails the comparison.
        EXPECT_EQ(settingstest::runPython("import sys, cairo\n"
                                          "surface = cairo.PDFSurface(sys.argv[1], 300, 200)\n"
                                          "c = cairo.Context(surface)\n" +
                                              std::string(script) +
                                              "\nsurface.finish()\nprint('made')\n",
                                          {file.string()}),
                  "made\n");
    } else {
        EXPECT_TRUE(settingstest::runReportLab(script, file));
    }
    view = std::make_unique<settingstest::HostView>(file);
    ToolDocument::Follow(view->view());
    run = std::make_unique<ToolRunContext>(englishTable());
    run->reportList = &list;
    data = std::make_unique<LayerData>();
    // gtest's ASSERT macros cannot be used in a constructor, so a failure here is recorded and
    // construction goes on.
    EXPECT_TRUE(data->AttachDocument(run.get(), view->view()));
    EXPECT_NE(data->page(), nullptr);
    data->SetLengthUnit(kUnitPoint);
}

// Teardown runs against the order of construction: the data lets go of the document while the view
// and run context still exist, and the view goes last. Settings are written in the body because
// user_ and own_ are destroyed only after it.
ObjSetup::~ObjSetup() {
    if (data)
        data->DetachDocument();
    data.reset();
    ToolDocument::Follow(nullptr);
    view.reset();
    WriteSettings();
}

bool ObjSetup::clickAt(double x, double y) {
    AVPageView pv = AVDocGetPageView(view->view());
    // Selection works in device coordinates, so the page point goes through fixed point and the
    // view's current mapping first.
    ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
    AVDevCoord dx = 0, dy = 0;
    AVPageViewPointToDevice(pv, &p, &dx, &dy);
    return data->SelectAtPoint(dx, dy);
}

// "page.pdf" is taken: in this folder it is the file the view was opened from.
fs::path ObjSetup::saved(const std::string& name) {
    const fs::path out = dir.path() / name;
    view->saveCopy(out);
    return out;
}

std::string ObjSetup::trace(const std::string& name) {
    const fptest::RunResult r = fptest::runProgram({"mutool", "trace", saved(name).string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.exitCode == 0 ? r.out : std::string();
}

// The sizer starts empty and the caller adds the page; the caller also ends the dialog with
// Destroy().
wxDialog* pageDialog(const char* title) {
    auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, title, wxDefaultPosition,
                                wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog->SetSizer(new wxBoxSizer(wxVERTICAL));
    return dialog;
}

void expectControls(wxWindow* window, const std::vector<Control>& expected) {
    std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
    // Stops before the loop indexes past the shorter list; it leaves only this function, and the
    // calling test continues.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(children[i]->IsKindOf(wxClassInfo::FindClass(expected[i].cls)))
            << children[i]->GetClassInfo()->GetClassName();
        // Automatically assigned wx ids are negative and vary, so any negative id counts as -1 in
        // the table.
        EXPECT_EQ(children[i]->GetId() < 0 ? -1 : children[i]->GetId(), expected[i].id);
        // An empty label in the table skips the text check; the pointer itself must not be null.
        if (*expected[i].label)
            EXPECT_EQ(children[i]->GetLabel().utf8_string(), expected[i].label);
    }
}

void enter(wxTextCtrl* entry, const char* text) {
    entry->SetFocus();
    // With the old text selected, the paste replaces it instead of adding to it.
    entry->SelectAll();
    fptest::pasteInto(entry, wxString::FromUTF8(text));
    // Set before the focus loss, so that a handler asking IsModified() sees an edited entry.
    entry->MarkDirty();
    fptest::sendKillFocus(entry);
}

void toggle(wxCheckBox* box, bool on) {
    box->SetValue(on);
    // SetValue() sends no event, so the click's event is built by hand and handled before toggle
    // returns.
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

} // namespace objtest
