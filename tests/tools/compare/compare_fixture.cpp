/*
 * Makes two nearly equal PDFs for the comparison tests and helps those tests open them and turn
 * sRGB into Lab. Constructing the pair runs an embedded Python script that writes both files and
 * then their rotated copies into the pair's temporary directory; the exit code decides whether the
 * pair counts as made. Opening a document turns a host exception into null, which closing accepts.
 * The colour conversion goes through a text file and an external program.
 */
#include "compare_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "pdf/cos/cos_access.h"

namespace fs = std::filesystem;

namespace cmptest {

namespace {

// The shift of 14.173228 pt is 5 mm (5 * 72 / 25.4). The page index picks the art, so B, with
// three pages, lacks the blue page drawn at index 3. The rotated copies start from the saved files
// and so keep their art.
const char* kMakePair = R"PY(
import sys, pikepdf
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
out = sys.argv[1]
pa = [int(v) for v in sys.argv[2].split(',')]
pb = [int(v) for v in sys.argv[3].split(',')]
def doc(path, shift, patch, word, pages):
    c = canvas.Canvas(path, pagesize=(200, 200))
    for n in range(pages):
        c.setFillColorRGB(0.85, 0.85, 0.85)
        c.rect(0, 0, 200, 12, stroke=0, fill=1)
        if n == 0:
            c.setFillColorRGB(1, 0, 0)
            c.rect(40 + shift, 100, 40, 40, stroke=0, fill=1)
        elif n == 1:
            c.setFillColor(CMYKColor(0, 0.2, 1, 0))
            c.rect(20, 130, 50, 50, stroke=0, fill=1)
            c.setFillColor(CMYKColorSep(0, 0.9, 0.8, 0, spotName='PANTONE 185 C', density=1))
            c.rect(120, 130, 50, 50, stroke=0, fill=1)
            c.setFillColorRGB(patch[0] / 255.0, patch[1] / 255.0, patch[2] / 255.0)
            c.rect(60, 40, 80, 60, stroke=0, fill=1)
        elif n == 2:
            c.setFillColorRGB(0, 0, 0)
            c.setFont('Helvetica', 24)
            c.drawString(30, 100, 'Proof ' + word)
            c.setFillColor(CMYKColorSep(0, 0.9, 0.8, 0, spotName='PANTONE 185 C', density=1))
            c.rect(150, 150, 20, 20, stroke=0, fill=1)
        else:
            c.setFillColorRGB(0, 0, 1)
            c.rect(30, 30, 140, 140, stroke=0, fill=1)
        c.showPage()
    c.save()
doc(out + '/A.pdf', 0, pa, 'copy', 4)
doc(out + '/B.pdf', 14.173228, pb, 'cqpy', 3)
for name in ('A', 'B'):
    p = pikepdf.open(out + '/' + name + '.pdf')
    for page in p.pages:
        page.obj.Rotate = 90
    p.save(out + '/' + name + '_rot.pdf')
print('ok')
)PY";

} // namespace

fptest::RunResult runPython(const std::string& script, const std::vector<std::string>& args) {
    // With -c, Python puts "-c" into sys.argv[0], so the first entry of args arrives as
    // sys.argv[1].
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

ComparePair::ComparePair() {
    auto joined = [](const int* v) {
        return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
    };
    const auto r = runPython(kMakePair, {dir.path().string(), joined(patchA), joined(patchB)});
    made = r.exitCode == 0;
    // A fatal assertion cannot be used in a constructor, so the failure is recorded here and made
    // tells the test.
    EXPECT_TRUE(made) << r.out;
}

AVDoc openInHost(const fs::path& file) {
    AVDoc doc = nullptr;
    // A return from inside this block would leave the host's exception stack unbalanced, so the
    // result goes out through doc.
    DURING
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fs, file.string().c_str());
    doc = AVDocOpenFromFile(name, fs, nullptr);
    ASFileSysReleasePath(fs, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

void closeInHost(AVDoc doc) {
    if (doc)
        AVDocClose(doc, true);
}

std::vector<std::vector<double>> labOf(const std::vector<std::vector<int>>& rgb) {
    fptest::TempDir d;
    std::string in;
    for (const auto& c : rgb)
        in += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
              "\n";
    fptest::writeFile(d / "in.txt", in);
    const auto r = fptest::runProgram(
        {"/bin/sh", "-c",
         "transicc -i '*sRGB' -o '*Lab' -n < '" + (d / "in.txt").string() + "' 2>/dev/null"});
    std::vector<std::vector<double>> out;
    // Rows without exactly three numbers are dropped, so the result can be shorter than rgb;
    // compare the sizes before indexing.
    for (const auto& row : fptest::numberRows(r.out))
        if (row.size() == 3)
            out.push_back(row);
    return out;
}

} // namespace cmptest
