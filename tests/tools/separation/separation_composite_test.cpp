// The separation tool's panel on composite pages that cairo drew, their colours made spot and
// process inks by pikepdf: Separate gives one page per ink with the page labels "set - name"
// (pikepdf reads them), each page printing on its own plate only (tiffsep); Composite then gives
// one page per set again whose tiffsep plates equal those of the page that was separated.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>
#include <string>

#include "settings/separation_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/separation/dlg_separation.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// argv[1]: output. Page 1: Gold, Silver and Black squares; page 2: Gold and Cyan squares. cairo
// paints RGB; each colour then becomes its ink in the content.
const char* const kCairoComposite = R"(
import sys, cairo, pikepdf
out = sys.argv[1]
s = cairo.PDFSurface(out, 288, 216)
c = cairo.Context(s)
for page in ([(1, 0, 0), (0, 1, 0), (0, 0, 0)], [(1, 0, 0), (0, 0, 1)]):
    for i, rgb in enumerate(page):
        c.set_source_rgb(*rgb)
        c.rectangle(20 + 80 * i, 60, 60, 60)
        c.fill()
    c.show_page()
s.finish()
pdf = pikepdf.open(out, allow_overwriting_input=True)
def separation(name, cmyk):
    fn = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                              C1=cmyk, N=1))
    return pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                          pikepdf.Name.DeviceCMYK, fn])
inks = {'1 0 0 rg': b'/Gold cs 1 scn', '0 1 0 rg': b'/Silver cs 1 scn',
        '0 0 0 rg': b'0 0 0 1 k', '0 0 1 rg': b'1 0 0 0 k'}
for page in pdf.pages:
    data = page.Contents.read_bytes()
    for rgb, ink in inks.items():
        data = data.replace(rgb.encode(), ink)
    page.Contents = pdf.make_stream(data)
    page.Resources.ColorSpace = pikepdf.Dictionary(Gold=separation('Gold', [0, 0.2, 0.8, 0.1]),
                                                   Silver=separation('Silver', [0, 0, 0, 0.3]))
pdf.save(out)
)";

// Per page: "label|colorant/set size|inked plates" (the plates with ink by tiffsep at 36 dpi,
// each as "name=ink at the squares' centres"); "-" for a part that is not there.
const char* const kPagePlates = R"(
import sys, os, glob, subprocess, tempfile
import numpy as np
import pikepdf
from PIL import Image
pdf = pikepdf.open(sys.argv[1])
d = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r36',
                '-sOutputFile=' + os.path.join(d, 'p%d.tif'), sys.argv[1]], check=True)
for n, page in enumerate(pdf.pages):
    label = page.label if page.label else '-'
    info = page.obj.get('/SeparationInfo')
    sep = '-' if info is None else '%s/%d' % (str(info.DeviceColorant)[1:], len(info.Pages))
    plates = []
    for f in sorted(glob.glob(os.path.join(d, 'p%d(*).tif' % (n + 1)))):
        a = 255 - np.asarray(Image.open(f)).astype(int)
        if a.sum() == 0:
            continue
        h = a.shape[0]
        ink = f[f.index('(') + 1:f.rindex(')')]
        plates.append(ink + '=' + ','.join(str(a[45, 25 + 40 * i]) for i in range(3)))
    print('%s|%s|%s' % (label, sep, ' '.join(plates)))
)";

class SepCompositeSetup {
public:
    SepCompositeSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_EQ(settingstest::runPython(kCairoComposite, {file.string()}), "");
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Separations", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgSeparation(&run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~SepCompositeSetup() {
        panel->ShowTool(false);
        dialog->Destroy();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // The document as the host would save it now, page by page.
    std::string pages(const char* name) {
        const fs::path out = dir.path() / name;
        view->saveCopy(out);
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", out.string()}).exitCode, 0) << name;
        return settingstest::runPython(kPagePlates, {out.string()});
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "composite.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    wxDialog* dialog = nullptr;
    DlgSeparation* panel = nullptr;
};

} // namespace

// Separate: set 1 (Black, Gold, Silver) and set 2 (Cyan, Gold), labelled "set - ink", each page
// a separation of its set with ink on its own plate only, where its square was; Composite: the
// two pages with the plates they had before.
TEST(SeparationComposite, SeparateLabelsThePlatesAndCompositeGivesThePagesBack) {
    WINDOWTEST_NEED_HOST();
    SepCompositeSetup s;
    const std::string before = s.pages("before.pdf");
    EXPECT_EQ(before, "1|-|Black=0,0,255 Gold=255,0,0 Silver=0,255,0\n"
                      "2|-|Cyan=0,255,0 Gold=255,0,0\n");
    ASSERT_TRUE(s.panel->m_btnReseparate->IsEnabled());
    EXPECT_FALSE(s.panel->m_btnComposite->IsEnabled());
    fptest::clickButton(s.panel->m_btnReseparate);
    EXPECT_EQ(s.pages("separated.pdf"), "1 - Black|Black/3|Black=0,0,255\n"
                                        "1 - Gold|Gold/3|Gold=255,0,0\n"
                                        "1 - Silver|Silver/3|Silver=0,255,0\n"
                                        "2 - Cyan|Cyan/2|Cyan=0,255,0\n"
                                        "2 - Gold|Gold/2|Gold=255,0,0\n");
    ASSERT_TRUE(s.panel->m_btnComposite->IsEnabled());
    fptest::clickButton(s.panel->m_btnComposite);
    EXPECT_EQ(s.pages("composite.pdf"), before);
}
