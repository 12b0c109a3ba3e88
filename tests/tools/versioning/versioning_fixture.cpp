/*
 * Makes PDF test documents by running Python scripts, and swaps the shared image path for the life
 * of an object. Both generators turn their structs into text arguments, pass them through python()
 * and judge success by an exit code of zero. The scripts read those arguments by position, so the
 * order here and in the script must change together. The image path belongs to the QVXSystem
 * singleton, so nested ToolImages objects must end in reverse order to bring back the first path.
 */
#include "versioning_fixture.h"

#include "toolui/tool_environment.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace verstest {

// The old path is saved in the initialiser list, before the body replaces it.
ToolImages::ToolImages() : saved_(QVXSystem::Instance().GetImagePath().getPath()) {
    const std::string plugin = ToolEnvironment::Get()->PluginFolder();
    QVXSystem::Instance().SetImagePath(OSPath(std::wstring(plugin.begin(), plugin.end()), L"FPImages21"));
}

ToolImages::~ToolImages() {
    QVXSystem::Instance().SetImagePath(OSPath(saved_));
}

// With -c, sys.argv[0] is "-c" itself, so the first element of args is sys.argv[1] in the script.
fptest::RunResult python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {fptest::python3(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

namespace {

// The box moves only where p is 1, so moved has no effect on a leaflet of one page. Overprint is
// set anew for each page because showPage resets the graphics state. With overprint mask 1, the
// zero C, M and Y of the black text leave the blue box beneath it intact.
const char* const kLeafletScript = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
path, language, pages, width, height, moved = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6] == '1'
process = sys.argv[7] == '1'
c = canvas.Canvas(path, pagesize=(width, height))
text = CMYKColor(0, 0, 0, 1) if process else CMYKColorSep(0, 0, 0, 1, spotName='Text Black', density=1)
for p in range(pages):
    c.setFillColor(CMYKColor(0.8, 0.1, 0, 0))
    c.rect(50, 500, 300, 200, fill=1, stroke=0)
    dx = 40 if moved and p == 1 else 0
    c.setFillColor(CMYKColor(0, 0.6, 0.9, 0))
    c.rect(100 + dx, 100, 200, 150, fill=1, stroke=0)
    if process:
        c.setFillColor(CMYKColorSep(0, 0.3, 0.9, 0, spotName='Gold', density=0.8))
        c.rect(380, 300, 150, 150, fill=1, stroke=0)
    c.setFillColor(text)
    if process:
        # Black text overprints, so one base serves every language.
        c.setFillOverprint(True)
        c.setOverprintMask(1)
    c.setFont('Helvetica', 24)
    c.drawString(60, 760, '%s %d' % (language, p + 1))
    if process:
        c.setFont('Helvetica-Bold', 48)
        c.drawString(70, 580, '%s %s' % (language, language))
        c.setFillOverprint(False)
        c.setOverprintMask(0)
    c.showPage()
c.save()
)PY";

// Arguments come in fives: name, C, M, Y, K. Boxes are 15 wide at steps of 20, so the third group
// (i = 10) starts at x = 50; nine boxes fit the 200-point page.
const char* const kInkScript = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
c = canvas.Canvas(sys.argv[1], pagesize=(200, 200))
rest = sys.argv[2:]
for i in range(0, len(rest), 5):
    name = rest[i]
    cmyk = [float(v) for v in rest[i + 1:i + 5]]
    colour = CMYKColorSep(*cmyk, spotName=name, density=1) if name else CMYKColor(*cmyk)
    c.setFillColor(colour)
    c.rect(10 + (i // 5) * 20, 10, 15, 15, fill=1, stroke=0)
c.showPage()
c.save()
)PY";

} // namespace

// Stops at the first leaflet that fails; those already written stay in the folder.
bool makeLeaflets(const fs::path& folder, const std::vector<LeafletSpec>& leaflets) {
    fs::create_directories(folder);
    for (const LeafletSpec& l : leaflets)
        if (python(kLeafletScript, {(folder / l.file).string(), l.language,
                                    std::to_string(l.pages), std::to_string(l.width),
                                    std::to_string(l.height), l.moved ? "1" : "0",
                                    l.processText ? "1" : "0"})
                .exitCode != 0)
            return false;
    return true;
}

// An empty name is still passed as an argument, since dropping it would shift every later group of
// five.
bool makeInkPage(const fs::path& file, const std::vector<SpotBox>& boxes) {
    std::vector<std::string> args = {file.string()};
    for (const SpotBox& b : boxes)
        for (const std::string& v : {b.name, std::to_string(b.c), std::to_string(b.m),
                                     std::to_string(b.y), std::to_string(b.k)})
            args.push_back(v);
    return python(kInkScript, args).exitCode == 0;
}

} // namespace verstest
