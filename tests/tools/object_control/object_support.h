// Fixtures of the object-control tool's page tests: a user-data folder over the program's own
// plug-in folder (real texts and images), a one-page document made by ReportLab shown in a host
// view, the tool data bound to it, and a dialog that holds one page as the main panel's notebook
// would.
#pragma once

#include <wx/dialog.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "settings/layer_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

class wxCheckBox;
class wxTextCtrl;

namespace objtest {

// 300 x 200 points: a CMYK filled and stroked rectangle of 100 x 33 at (20, 20) with a line
// width of 2, a gray (0.25) square of 50 at (150, 20), and "Hello" in Helvetica 12 at (150,
// 150); each object in a q ... Q block of its own.
extern const char* const kPage;

// The program that draws the page: ReportLab (`c` a canvas of 300 x 200 points) or cairo (`c`
// a context on a PDF surface of 300 x 200 points, y downwards).
enum class Maker { ReportLab, Cairo };

class ObjSetup {
public:
    explicit ObjSetup(const char* script = kPage, Maker maker = Maker::ReportLab);
    ~ObjSetup();
    // Selects the topmost object at a page point (PDF units, y upwards).
    bool clickAt(double x, double y);
    // The document saved and traced by mutool; "" when that failed.
    std::string trace(const std::string& name);
    std::filesystem::path saved(const std::string& name);

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    std::filesystem::path file = dir.path() / "page.pdf";
    std::unique_ptr<settingstest::HostView> view;
    fptest::MessageLines list;
    std::unique_ptr<ToolRunContext> run;
    std::unique_ptr<LayerData> data;
};

// A resizable dialog over the host frame that holds the page in a sizer.
wxDialog* pageDialog(const char* title);

struct Control {
    const char* cls;
    int id;
    const char* label;
};
// The window's children in creation (tab) order against the table.
void expectControls(wxWindow* window, const std::vector<Control>& expected);

// Typing into an entry and leaving it.
void enter(wxTextCtrl* entry, const char* text);
void toggle(wxCheckBox* box, bool on);

} // namespace objtest
