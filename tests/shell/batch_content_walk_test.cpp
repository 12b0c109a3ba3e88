// The four batch commands that read page content (colour conversion, trapping, spot colours,
// coating) over hand-made hostile files: a form that paints itself, A paints B paints A, a
// tiling pattern whose cell paints with itself, a Type 3 glyph that shows itself, a soft mask
// that sets itself, an annotation appearance that draws itself, fifty nested forms. Every
// command refuses each such file with exit code 1 and one text, naming the page and the cycle;
// none writes anything for it and each input stays as it was. Thirty-nine nested forms, and
// shared resources that name the form that uses them, are done by every command, and what they
// write passes qpdf --check and draws in mutool without a complaint.
// Damaged content gets one verdict from every command too: arrays nested 10,000 deep, a form
// whose colour space resource is missing, garbled Flate data of a page, a form's Flate data cut
// short, a file of object streams cut at 90 % (a page's content lost) are refused with exit
// code 1 naming the page and the damage (mutool reports an error on each); a file whose
// cross-reference offset is wrong and one cut at 90 % whose content survives are repaired, said
// as such, and done, and what is written passes qpdf --check and draws in mutool without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kMakeHostile = R"(
import sys
d = sys.argv[1]
def pdf(name, objs):
    out = b'%PDF-1.6\n'
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        if isinstance(o, tuple):
            o = (b'<< ' + o[0] + b' /Length %d >>\nstream\n' % len(o[1]) + o[1] +
                 b'\nendstream')
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offsets:
        out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1,
                                                                             xref)
    open(d + '/' + name, 'wb').write(out)
cat = b'<< /Type /Catalog /Pages 2 0 R >>'
pages = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
def page(res, extra=b''):
    return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << ' + res +
            b' >> /Contents 4 0 R' + extra + b' >>')
art = b'0 0 1 0 k 10 10 80 80 re f '
form = b'/Type /XObject /Subtype /Form /BBox [0 0 200 200]'
pdf('self.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                 (form + b' /Resources << /XObject << /Fx 5 0 R >> >>',
                  b'1 0 0 0 k 100 100 50 50 re f /Fx Do')])
pdf('abba.pdf', [cat, pages, page(b'/XObject << /A 5 0 R >>'), (b'', art + b'/A Do'),
                 (form + b' /Resources << /XObject << /B 6 0 R >> >>',
                  b'1 0 0 0 k 100 100 50 50 re f /B Do'),
                 (form + b' /Resources << /XObject << /A 5 0 R >> >>',
                  b'0 1 0 0 k 120 120 10 10 re f /A Do')])
pat = (b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20'
       b' /YStep 20')
pdf('pattern.pdf', [cat, pages, page(b'/Pattern << /P1 5 0 R >>'),
                    (b'', art + b'/Pattern cs /P1 scn 100 100 80 80 re f'),
                    (pat + b' /Resources << /Pattern << /P1 5 0 R >> >>',
                     b'1 0 0 0 k 0 0 10 10 re f /Pattern cs /P1 scn 10 10 10 10 re f')])
t3 = (b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0'
      b' 0] /CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >>'
      b' /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /Font << /T3 5 0 R >> >> >>')
pdf('type3.pdf', [cat, pages, page(b'/Font << /T3 5 0 R >>'),
                  (b'', art + b'BT /T3 50 Tf 100 100 Td (a) Tj ET'), t3,
                  (b'', b'1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /T3 1 Tf (a) Tj ET')])
pdf('smask.pdf', [cat, pages, page(b'/ExtGState << /G1 5 0 R >>'), (b'', b'/G1 gs ' + art),
                  b'<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>',
                  (form + b' /Group << /S /Transparency /CS /DeviceGray >>'
                   b' /Resources << /ExtGState << /G1 5 0 R >> >>', b'/G1 gs 1 g 0 0 200 200 re f')])
pdf('annot.pdf', [cat, pages, page(b'', b' /Annots [6 0 R]'), (b'', art),
                  (form + b' /Resources << /XObject << /Ap 5 0 R >> >>',
                   b'1 0 0 0 k 100 100 50 50 re f /Ap Do'),
                  b'<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /F 4 /AP << /N 5 0 R >> >>'])
def chain(name, n):
    objs = [cat, pages, page(b'/XObject << /F0 5 0 R >>'), (b'', art + b'/F0 Do')]
    for i in range(n):
        last = i + 1 == n
        res = b'' if last else b' /Resources << /XObject << /F%d %d 0 R >> >>' % (i + 1, 6 + i)
        body = b'0.9 0 0 0.9 5 5 cm 1 0 0 0 k 0 0 100 100 re f' + (b'' if last else
                                                                  b' /F%d Do' % (i + 1))
        objs.append((form + res, body))
    pdf(name, objs)
chain('deep50.pdf', 50)
chain('deep39.pdf', 39)
pdf('shared.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R /Fy 6 0 R >>'),
                   (b'', art + b'/Fx Do'),
                   (form + b' /Resources << /XObject << /Fx 5 0 R /Fy 6 0 R >> >>',
                    b'1 0 0 0 k 100 100 50 50 re f /Fy Do'),
                   (form, b'0 1 0 0 k 120 120 10 10 re f')])
)";

const std::string kTooDeep = "Number of nested Form XObjects is exceeding the limit of 40";

struct Hostile {
    const char* file;
    std::string says; // after "page 1: "; empty: the file is done
};

const Hostile kHostile[] = {
    {"self.pdf", kTooDeep + " (/Fx draws itself)"},
    {"abba.pdf", kTooDeep + " (/A draws itself through /B)"},
    {"pattern.pdf", kTooDeep + " (/P1 draws itself)"},
    {"type3.pdf", kTooDeep + " (the glyph /a of /T3 draws itself)"},
    {"smask.pdf", kTooDeep + " (the soft mask of /G1 draws itself)"},
    {"annot.pdf", kTooDeep + " (the appearance of annotation 1 draws itself)"},
    {"deep50.pdf", kTooDeep},
    {"deep39.pdf", ""},
    {"shared.pdf", ""},
};

const char* const kMakeDamaged = R"(
import subprocess, sys, zlib
from reportlab.pdfgen import canvas
d = sys.argv[1]
def pdf(name, objs, startxref=None):
    out = b'%PDF-1.6\n'
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        if isinstance(o, tuple):
            o = (b'<< ' + o[0] + b' /Length %d >>\nstream\n' % len(o[1]) + o[1] +
                 b'\nendstream')
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offsets:
        out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (
        len(objs) + 1, xref if startxref is None else startxref)
    open(d + '/' + name, 'wb').write(out)
cat = b'<< /Type /Catalog /Pages 2 0 R >>'
pages = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
def page(res):
    return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << ' + res +
            b' >> /Contents 4 0 R >>')
art = b'0 0 1 0 k 10 10 80 80 re f '
font = b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'
form = b'/Type /XObject /Subtype /Form /BBox [0 0 200 200]'
n = 10000
pdf('arrays.pdf', [cat, pages, page(b'/Font << /F1 5 0 R >>'),
                   (b'', art + b'BT /F1 12 Tf 20 150 Td ' + b'[' * n + b'(x)' + b']' * n +
                    b' TJ ET'), font])
pdf('missingcs.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                      (form + b' /Resources << >>', b'/CS0 cs 1 scn 100 100 50 50 re f')])
z = zlib.compress(art * 200)
pdf('flate.pdf', [cat, pages, page(b''), (b'/Filter /FlateDecode',
                  z[:20] + bytes(x ^ 0x5a for x in z[20:40]) + z[40:])])
zf = zlib.compress(b'1 0 0 0 k 100 100 50 50 re f ' * 300)
pdf('formflate.pdf', [cat, pages, page(b'/XObject << /Fx 5 0 R >>'), (b'', art + b'/Fx Do'),
                      (form + b' /Filter /FlateDecode', zf[:len(zf) // 2])])
pdf('xref.pdf', [cat, pages, page(b'/Font << /F1 5 0 R >>'),
                 (b'', art + b'BT /F1 24 Tf 20 150 Td (Hello) Tj ET'), font], startxref=17)
def cut(name, pages):
    c = canvas.Canvas(d + '/made.pdf', pagesize=(200, 200))
    for i in range(pages):
        c.setFillColorCMYK(0.5, 0, 0, 0)
        c.rect(10, 10, 80, 80, fill=1, stroke=0)
        c.setFont('Helvetica', 20)
        c.drawString(20, 150, 'Page %d' % (i + 1))
        c.showPage()
    c.save()
    subprocess.run(['qpdf', '--object-streams=generate', d + '/made.pdf', d + '/objstm.pdf'],
                   check=True)
    data = open(d + '/objstm.pdf', 'rb').read()
    open(d + '/' + name, 'wb').write(data[:len(data) * 9 // 10])
cut('cut90.pdf', 150)
cut('cut90small.pdf', 2)
)";

// An error or warning line of mutool's, other than its build's lack of colour management.
bool complaint(const std::string& said) {
    size_t at = 0;
    while (at < said.size()) {
        const size_t end = std::min(said.find('\n', at), said.size());
        const std::string line = said.substr(at, end - at);
        if ((line.find("error: ") != std::string::npos ||
             line.find("warning: ") != std::string::npos) &&
            line.find("ICC support") == std::string::npos)
            return true;
        at = end + 1;
    }
    return false;
}

struct Damaged {
    const char* file;
    std::string says; // the page and the damage; empty: repaired and done
};

const Damaged kDamaged[] = {
    {"arrays.pdf", "page 1: [ (an array inside an array)"},
    {"missingcs.pdf", "page 1: ColorSpace Resource /CS0 missing"},
    {"flate.pdf", "page 1: A stream's data is damaged"},
    {"formflate.pdf", "page 1: A stream's data is damaged"},
    {"cut90.pdf", "page 136: A stream's data is damaged"},
    {"xref.pdf", ""},
    {"cut90small.pdf", ""},
};

} // namespace

TEST(BatchContentWalk, EveryCommandRefusesCyclesAndDeepNestingWithOneText) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kMakeHostile, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    fptest::writeFile(dir.path() / "coating.txt", "VarnishCName = Varnish\n");
    std::vector<std::string> files, before;
    for (const Hostile& h : kHostile) {
        files.push_back((dir.path() / h.file).string());
        before.push_back(fptest::readFile(dir.path() / h.file));
    }
    struct Command {
        const char* name;
        std::vector<std::string> params;
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", {}},
        {"KRVS_BATCH_Trap_21", {}},
        {"KRVS_BATCH_Spot_21", {}},
        {"KRVS_BATCH_Varnish_21", {"--params", (dir.path() / "coating.txt").string()}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir.path() / c.name;
        std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                         (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                         c.name};
        argv.insert(argv.end(), c.params.begin(), c.params.end());
        argv.insert(argv.end(), {"-o", out.string()});
        argv.insert(argv.end(), files.begin(), files.end());
        const auto r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        for (size_t i = 0; i < std::size(kHostile); ++i) {
            const Hostile& h = kHostile[i];
            SCOPED_TRACE(h.file);
            const std::string file = (dir.path() / h.file).string();
            EXPECT_EQ(fptest::readFile(file), before[i]);
            if (h.says.empty()) {
                EXPECT_NE(r.out.find(file + ": done"), std::string::npos) << r.out;
                const fs::path written = out / h.file;
                ASSERT_TRUE(fs::exists(written)) << r.out;
                const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
                EXPECT_EQ(check.exitCode, 0) << check.out;
                const auto draw = fptest::runProgram(
                    {"mutool", "draw", "-q", "-o", (dir / "page.png").string(), written.string()});
                EXPECT_EQ(draw.exitCode, 0) << draw.out;
                EXPECT_EQ(draw.out.find("error"), std::string::npos) << draw.out;
                continue;
            }
            // The commands place the page number differently (trapping before its own text).
            const size_t at = r.out.find(file + ": error: ");
            ASSERT_NE(at, std::string::npos) << r.out;
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_NE(line.find("The page content could not be read: page 1: " + h.says),
                      std::string::npos)
                << line;
            EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out / h.file));
        }
    }
}

TEST(BatchContentWalk, EveryCommandGivesDamagedContentOneVerdict) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kMakeDamaged, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    fptest::writeFile(dir.path() / "coating.txt", "VarnishCName = Varnish\n");
    std::vector<std::string> files, before;
    for (const Damaged& d : kDamaged) {
        files.push_back((dir.path() / d.file).string());
        before.push_back(fptest::readFile(dir.path() / d.file));
        if (d.says.empty())
            continue;
        // An independent reader finds the damage too (an error, or a warning other than its
        // build's lack of colour management).
        const auto draw = fptest::runProgram(
            {"mutool", "draw", "-o", (dir / "input.png").string(), files.back()});
        EXPECT_TRUE(complaint(draw.out)) << d.file << ": " << draw.out;
    }
    struct Command {
        const char* name;
        std::vector<std::string> params;
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", {}},
        {"KRVS_BATCH_Trap_21", {}},
        {"KRVS_BATCH_Spot_21", {}},
        {"KRVS_BATCH_Varnish_21", {"--params", (dir.path() / "coating.txt").string()}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir.path() / c.name;
        std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                         (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                                         c.name};
        argv.insert(argv.end(), c.params.begin(), c.params.end());
        argv.insert(argv.end(), {"-o", out.string()});
        argv.insert(argv.end(), files.begin(), files.end());
        const auto r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        for (size_t i = 0; i < std::size(kDamaged); ++i) {
            const Damaged& d = kDamaged[i];
            SCOPED_TRACE(d.file);
            const std::string file = (dir.path() / d.file).string();
            EXPECT_EQ(fptest::readFile(file), before[i]);
            if (d.says.empty()) {
                EXPECT_NE(r.out.find(file + ": warning: repaired: "), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(file + ": done"), std::string::npos) << r.out;
                const fs::path written = out / d.file;
                ASSERT_TRUE(fs::exists(written)) << r.out;
                const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
                EXPECT_EQ(check.exitCode, 0) << check.out;
                const auto draw = fptest::runProgram(
                    {"mutool", "draw", "-o", (dir / "page.png").string(), written.string()});
                EXPECT_EQ(draw.exitCode, 0) << draw.out;
                EXPECT_FALSE(complaint(draw.out)) << draw.out;
                continue;
            }
            const size_t at = r.out.find(file + ": error: ");
            ASSERT_NE(at, std::string::npos) << r.out;
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_NE(line.find("The page content could not be read: " + d.says), std::string::npos)
                << line;
            EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out / d.file));
        }
    }
}
