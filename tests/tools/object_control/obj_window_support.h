// Test support of the object-control tool's windows: a user-data folder of the test's own with a
// document made by cairo current in a host view whose page view is shown, the palette page in a
// dialog of its own, scripted input into the page view, and the outside readers of saved
// copies: the painted boxes from mutool trace, qpdf --json.
#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

class DlgObjectCtrl;
class FPStringTable;
class LayerData;

namespace objwin {

namespace fs = std::filesystem;

// The English texts of the installation.
FPStringTable* englishTable();

// One painted object of a trace: its kind (fill_path, stroke_path, fill_image, clip_path ...),
// its colour and its box in page points (y upwards, from the page's lower left).
struct Painted {
    std::string kind;
    std::string color;
    double box[4];
    int curves = 0;
};
// Every painting call of page 1 of the file, in the order of the trace.
std::vector<Painted> tracePainted(const fs::path& file);
// The word boxes of page 1 by pdftotext -bbox, in page points (y upwards; x0 y0 x1 y1).
std::map<std::string, std::vector<double>> wordBoxes(const fs::path& pdf);
// A box in page points (y upwards).
struct Box {
    double x0, y0, x1, y1;
};
// Renders both files at 72 dpi (a pixel per point) and counts the differing pixels outside and
// inside the boxes, each widened by the margin in pixels (anti-aliased and stroked edges).
std::pair<long, long> compareRenders(const fs::path& before, const fs::path& after,
                                     const std::vector<Box>& boxes, int margin = 3);
// The raw trace of page 1.
std::string traceText(const fs::path& file);
// The painted box of the first call of that colour; false when there is none.
bool boxOfColour(const std::vector<Painted>& painted, const std::string& color, double box[4]);

// The rows the panel and its tool data add to the message list.
class RecordedList : public ReportList {
public:
    int AddNarrowText(int level, const char* text, ReportRepeat) override {
        rows.emplace_back(level, text ? text : "");
        return int(rows.size());
    }
    int AddMessage(int level, const char* key, const char* argument) override {
        rows.emplace_back(level, std::string(key) + (argument ? std::string(": ") + argument : ""));
        return int(rows.size());
    }
    void Clear() override { rows.clear(); }
    std::string lastText() const { return rows.empty() ? "" : rows.back().second; }
    std::vector<std::pair<int, std::string>> rows;
};

// How a setup's script makes its document: a cairo drawing (`surface` is a 400 x 300 point PDF
// surface and `c` its context), or a Python program of its own (ReportLab, pikepdf ...) that
// writes the file named by sys.argv[1].
enum class Drawn { ByCairo, ByPython };

// A user-data folder over the program's plug-in folder (real texts and images) and a document
// made by the script, current in a host view (none with noDocument).
class ObjSetup {
public:
    explicit ObjSetup(const std::string& script, bool noDocument = false,
                      Drawn drawn = Drawn::ByCairo);
    ~ObjSetup();
    ObjSetup(const ObjSetup&) = delete;
    ObjSetup& operator=(const ObjSetup&) = delete;

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "objects.pdf";
    std::unique_ptr<settingstest::HostView> view;
    RecordedList list;
    ToolRunContext run;
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct ObjPageHost {
    explicit ObjPageHost(ToolRunContext* run);
    ~ObjPageHost();
    LayerData* data() const;
    wxDialog* dialog = nullptr;
    DlgObjectCtrl* panel = nullptr;
};

// The page view of the setup's document at zoom 1 in a window that shows the whole page, with
// the palette page entered on it.
class ObjectView : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::string script() const;
    virtual Drawn drawnBy() const { return Drawn::ByCairo; }

    // The device point of a page point.
    std::pair<int, int> device(double x, double y) const;
    void play(const std::string& script);
    std::string at(const char* verb, double x, double y, const char* mods = "") const;
    // Saves a copy of the document and answers its painted objects.
    std::vector<Painted> painted(const std::string& name);
    fs::path saved(const std::string& name);

    std::unique_ptr<ObjSetup> setup;
    std::unique_ptr<ObjPageHost> host;
    AVDoc doc = nullptr;
    AVPageView pv = nullptr;
};

// Four filled rectangles in red, green, blue and yellow (cairo's y downwards).
extern const char* const kFourRects;
// An RGB image (60 x 40 points at 40, 40 from the top left) and a red filled rectangle.
extern const char* const kImageAndPath;

} // namespace objwin
