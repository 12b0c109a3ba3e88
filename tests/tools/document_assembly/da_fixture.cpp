/*
 * Makes the sample PDFs of the document assembly tests and reads written PDFs back through outside
 * programs. The embedded Python scripts go through python(), the other tools straight through
 * fptest::runProgram, and the text they print is turned into strings, maps and numbers that a test
 * can compare. Sources has to be built before its paths can be opened, and its made flag tells
 * whether that worked. OwnUserData stands apart from this: it swaps the global ToolEnvironment for
 * as long as it lives.
 */
#include "da_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/preferences.h"
#include "support/reader_boxes.h"
#include "toolui/tool_environment.h"

namespace fs = std::filesystem;

namespace datest {

// The plug-in folder is read from the environment in force before it is replaced, so the new one
// finds the same installed files. Set hands back the environment it replaces, which is kept for
// the destructor.
OwnUserData::OwnUserData() {
    const std::string plugin = ToolEnvironment::Get()->PluginFolder();
    previous_ = ToolEnvironment::Set(new ToolEnvironment(plugin));
    // Read again from the test's folder at the next use.
    Preferences::Exit();
}

// Runs the constructor's steps backwards: the preferences are closed while the test's environment
// is still in force, then the earlier one is put back and the test's own, which Set returns, is
// deleted. The folder in user_ outlives this body, as members are destroyed after it.
OwnUserData::~OwnUserData() {
    Preferences::Exit();
    delete ToolEnvironment::Set(previous_);
}

namespace {

// Takes the target folder as its one argument. Each page of A.pdf has its own bar, so pages can be
// told apart without their text: page 1 has it at x 20 with height 60, page 7 at x 80 with height
// 180. The page boxes are inset by 5, 8 and 10 points, so one taken for another shows. A failing
// step, Ghostscript included, raises and ends the script with a non-zero exit code.
const char* kMakeSources = R"PY(
import sys, subprocess, pikepdf, cairo
from reportlab.pdfgen import canvas
out = sys.argv[1]
c = canvas.Canvas(out + '/A.pdf', pagesize=(300, 400))
for n in range(7):
    c.setFillColorRGB(0.2, 0.4, 0.1 * n)
    c.rect(20 + 10 * n, 50, 100, 60 + 20 * n, stroke=0, fill=1)
    c.setFillColorRGB(0, 0, 0)
    c.setFont('Helvetica', 20)
    c.drawString(40, 300, 'Apage%d' % (n + 1))
    c.showPage()
c.save()
p = pikepdf.open(out + '/A.pdf', allow_overwriting_input=True)
for page in p.pages:
    page.obj.CropBox = pikepdf.Array([5, 5, 295, 395])
    page.obj.BleedBox = pikepdf.Array([8, 8, 292, 392])
    page.obj.TrimBox = pikepdf.Array([10, 10, 290, 390])
p.save(out + '/A.pdf')
c = canvas.Canvas(out + '/R.pdf', pagesize=(200, 300))
c.setFont('Helvetica', 18)
c.drawString(30, 250, 'Rpage1')
c.rect(30, 30, 60, 120, stroke=1, fill=0)
c.showPage()
c.save()
p = pikepdf.open(out + '/R.pdf', allow_overwriting_input=True)
p.pages[0].obj.Rotate = 90
p.save(out + '/R.pdf')
ps = '<< /PageSize [420 595] >> setpagedevice\n'
for n in range(3):
    ps += '/Helvetica findfont 24 scalefont setfont 60 400 moveto (Gpage%d) show\n' % (n + 1)
    ps += '0.5 setgray 60 100 %d 80 rectfill 0 setgray showpage\n' % (100 + 40 * n)
open(out + '/G.ps', 'w').write(ps)
subprocess.check_call(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite',
                       '-sOutputFile=' + out + '/G.pdf', out + '/G.ps'])
for name in ('brochure.pdf', 'a.pdf'):
    s = cairo.PDFSurface(out + '/' + name, 250, 250)
    cr = cairo.Context(s)
    for n in range(2):
        cr.set_source_rgb(0, 0, 0.8)
        cr.rectangle(20, 20, 80 + 30 * n, 50)
        cr.fill()
        cr.select_font_face('DejaVu Sans')
        cr.set_font_size(20)
        cr.move_to(40, 200)
        cr.show_text('Cpage%d' % (n + 1))
        cr.show_page()
    s.finish()
print('ok')
)PY";

// Prints one line per page of tab-separated key=value fields, the form pageRecords() splits again.
// res() follows a reference such as "12 0 R" one step through qpdf's object table; text() drops
// the "u:" or "b:" that qpdf puts before strings. /Rotate is read from the page's own dictionary
// and counts as 0 when it is not there.
const char* kPageRecords = R"PY(
import sys, json, subprocess
j = json.loads(subprocess.check_output(['qpdf', '--json', '--json-key=pages',
                                        '--json-key=qpdf', sys.argv[1]]))
objs = j['qpdf'][1]
def res(v):
    if isinstance(v, str) and v.endswith(' R'):
        o = objs.get('obj:' + v, {})
        return o.get('value', o.get('stream', {}).get('dict'))
    return v
def text(v):
    v = res(v)
    if isinstance(v, str):
        return v[2:] if v.startswith('u:') or v.startswith('b:') else v
    return str(v)
for p in j['pages']:
    d = res(p['object'])
    rot = d.get('/Rotate', 0)
    line = ['rotate=%s' % rot]
    kt = res(d.get('/KRVS_Tools'))
    if isinstance(kt, dict):
        if '/DocMontage' in kt:
            line.append('montage=1')
        dp = res(kt.get('/DocPart'))
        if isinstance(dp, dict):
            for k in sorted(dp):
                line.append('%s=%s' % (k[1:], text(dp[k])))
    print('\t'.join(line))
)PY";

// Walks from the first page to /KRVS_Tools and on to /DocMontage by object number. Both must be
// indirect references of generation 0; otherwise the search finds nothing, the script raises and
// storedMontage() returns "".
const char* kStoredMontage = R"PY(
import sys, json, subprocess
j = json.loads(subprocess.check_output(['qpdf', '--json', '--json-key=pages', sys.argv[1]]))
page = j['pages'][0]['object'].split()[0]
shown = subprocess.check_output(['qpdf', '--show-object=' + page, sys.argv[1]]).decode()
import re
m = re.search(r'/KRVS_Tools (\d+) 0 R', shown)
tools = subprocess.check_output(['qpdf', '--show-object=' + m.group(1), sys.argv[1]]).decode()
m = re.search(r'/DocMontage (\d+) 0 R', tools)
data = subprocess.check_output(['qpdf', '--show-object=' + m.group(1), '--filtered-stream-data',
                                sys.argv[1]])
sys.stdout.buffer.write(data)
)PY";

// The form feed is in the set because pdftotext ends each page with one.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \n\r\t\f");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \n\r\t\f");
    return s.substr(a, b - a + 1);
}

} // namespace

fptest::RunResult python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

// The paths are already set by their member initializers when this body runs. A failure is
// recorded without stopping the test, so users check made first.
Sources::Sources() {
    const auto r = python(kMakeSources, {dir.path().string()});
    made = r.exitCode == 0 && fs::exists(a) && fs::exists(g) && fs::exists(brochure);
    EXPECT_TRUE(made) << r.out;
}

std::vector<PageRecord> pageRecords(const fs::path& pdf) {
    std::vector<PageRecord> out;
    const auto r = python(kPageRecords, {pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        PageRecord rec;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            // Splits at the first '=', so a value may hold more of them: "Title=a=b" gives "Title"
            // and "a=b".
            const size_t eq = field.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = field.substr(0, eq);
            const std::string value = field.substr(eq + 1);
            if (key == "rotate")
                rec.rotate = std::stoi(value);
            else if (key == "montage")
                rec.hasMontage = true;
            else
                rec.docPart[key] = value;
        }
        out.push_back(rec);
    }
    return out;
}

std::map<std::string, std::vector<double>> pageBoxes(const fs::path& pdf, int n) {
    std::map<std::string, std::vector<double>> out = fptest::readerPage(pdf, n).boxes;
    out.erase("ArtBox");
    return out;
}

std::string pageText(const fs::path& pdf, int n) {
    const auto r = fptest::runProgram(
        {"pdftotext", "-q", "-f", std::to_string(n), "-l", std::to_string(n), pdf.string(), "-"});
    return trimmed(r.out);
}

std::string pageTrace(const fs::path& pdf, int n) {
    const auto r = fptest::runProgram({"mutool", "trace", pdf.string(), std::to_string(n)});
    if (r.exitCode != 0)
        return "";
    std::istringstream lines(r.out);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        // These lines carry the file's name, the page's number and the like, which would make
        // equal drawings from two files differ.
        if (line.find("<document") != std::string::npos ||
            line.find("</document") != std::string::npos ||
            line.find("<page ") != std::string::npos || line.find("</page") != std::string::npos ||
            line.find("<set_default_colorspaces") != std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

std::string storedMontage(const fs::path& pdf) {
    const auto r = python(kStoredMontage, {pdf.string()});
    return r.exitCode == 0 ? r.out : "";
}

std::string qpdfCheck(const fs::path& pdf) {
    const auto r = fptest::runProgram({"qpdf", "--check", pdf.string()});
    // qpdf also exits non-zero for mere warnings, so those count as not accepted.
    return r.exitCode == 0 ? "" : r.out;
}

// fx and fy run from 0 to 1, from the top left corner. The image is written beside the PDF, so
// that folder must be writable. The result is empty when rendering fails.
std::vector<int> pixelAt(const fs::path& pdf, int n, double fx, double fy) {
    const fs::path stem = pdf.parent_path() / ("px_" + pdf.stem().string());
    const auto r =
        fptest::runProgram({"pdftoppm", "-r", "36", "-f", std::to_string(n), "-l",
                            std::to_string(n), "-singlefile", pdf.string(), stem.string()});
    if (r.exitCode != 0)
        return {};
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Skips the single white space byte after the header; the raw pixels start right behind it.
    in.get();
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Scaling by w - 1 keeps a fraction of 1 on the last column. A page of 300 x 400 pt gives 150
    // x 200 pixels, where (0.5, 0.5) is x 74, y 99 and byte (99 * 150 + 74) * 3 = 44772.
    const int x = static_cast<int>(fx * (w - 1));
    const int y = static_cast<int>(fy * (h - 1));
    const size_t at = (static_cast<size_t>(y) * w + x) * 3;
    return {data[at], data[at + 1], data[at + 2]};
}

std::string fonts(const fs::path& pdf) {
    return fptest::runProgram({"pdffonts", pdf.string()}).out;
}

} // namespace datest
