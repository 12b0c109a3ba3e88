// The four batch commands that write pages (colour conversion, spot colours, coating, trapping)
// over files whose page content is damaged: ReportLab pages, uncompressed by qpdf and then
// edited (a number of 1e40, an unknown operator, a bracket closing nothing, a string cut off at
// the end, the text of a form drawn on the second page) or compressed and their Flate data
// garbled or cut short. Every command refuses such a file with the page and what stopped the
// read (message 200, one text for every command), writes nothing for it and leaves it as it
// was; the good file beside them is done and passes qpdf --check; the run ends with exit code 1.
// Content that renderers draw without complaint although it breaks the rules (a path inside a
// text object, painted or not, an ET that closes nothing, a hidden layer that opens the text
// object its visible part shows in, a save and restore around each glyph inside a text object
// as cairo writes them, a path still open where a text object begins), and a hidden string that
// moves the visible text after it, is read as they draw it by the trapping and spot colour
// commands (the open path with a warning that names the page, by every command): the written page
// renders as the input does (mutool at 150 dpi, numpy), trapping adding only its trap. Refused: a
// path left in a text object that a later operator paints, text shown from a position that a Q
// inside the text object changed, a Q of a state saved before the text object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// good.pdf and its damaged copies in the folder.
const char* const kMakeFiles = R"(
import json, re, subprocess, sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
d = sys.argv[1]
c = canvas.Canvas(d + '/made.pdf', pagesize=(400, 400), pageCompression=0)
c.beginForm('Label')
c.setFillColor(CMYKColor(0, 0, 0, 1))
c.setFont('Helvetica', 18)
c.drawString(20, 200, 'Form text')
c.endForm()
for page in range(2):
    c.setFillColor(CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1))
    c.rect(20, 20, 100, 100, fill=1, stroke=0)
    c.setFillColor(CMYKColor(0.5, 0, 0, 0))
    c.rect(150, 20, 100, 100, fill=1, stroke=0)
    c.setFont('Helvetica', 24)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.drawString(20, 300, 'Hello world')
    if page == 1:
        c.doForm('Label')
    c.showPage()
c.save()
subprocess.run(['qpdf', '--qdf', '--stream-data=uncompress', d + '/made.pdf', d + '/qdf.pdf'],
               check=True)
qdf = open(d + '/qdf.pdf', 'rb').read()
def edited(name, old, new):
    at = qdf.index(old)
    open(d + '/edit.pdf', 'wb').write(qdf[:at] + new + qdf[at + len(old):])
    fixed = subprocess.run(['fix-qdf', d + '/edit.pdf'], capture_output=True, check=True).stdout
    open(d + '/' + name, 'wb').write(fixed)
edited('number.pdf', b'20 20 100 100 re', b'20 20 1e40 100 re')
edited('unknown.pdf', b'.5 0 0 0 k', b'.5 0 0 0 k foo')
edited('bracket.pdf', b'.5 0 0 0 k', b'.5 0 0 0 k ]')
edited('cutstring.pdf', b'(Hello world) Tj T* ET', b'(Hello wor')
edited('form.pdf', b'(Form text) Tj', b'(Form text) Tj @@')
subprocess.run(['qpdf', '--qdf', '--stream-data=uncompress', d + '/made.pdf', d + '/good.pdf'],
               check=True)
subprocess.run(['qpdf', '--object-streams=disable', '--compress-streams=y', d + '/made.pdf',
                d + '/flate.pdf'], check=True)
j = json.loads(subprocess.run(['qpdf', '--json', d + '/flate.pdf'], capture_output=True,
                              check=True).stdout)
num = int(j['pages'][0]['contents'][0].split()[0])
f = open(d + '/flate.pdf', 'rb').read()
o = re.search(rb'\n%d 0 obj' % num, f).start()
s = f.index(b'stream', f.index(b'>>', o)) + 6
while f[s:s + 1] in b'\r\n':
    s += 1
e = f.index(b'endstream', s)
open(d + '/garbled.pdf', 'wb').write(f[:s + 6] + bytes(x ^ 0x5a for x in f[s + 6:s + 20]) +
                                     f[s + 20:])
half = (e - s) // 2
open(d + '/cutshort.pdf', 'wb').write(f[:s + half] + b' ' * (e - s - half) + f[e:])
)";

struct Damage {
    const char* file;
    const char* says; // the page and what stopped the read
};

const Damage kDamages[] = {
    {"number.pdf", "page 1: a number beyond the range of PDF: 1e40"},
    {"unknown.pdf", "page 1: foo (unknown operator)"},
    {"bracket.pdf", "page 1: ] (a stray token)"},
    {"cutstring.pdf", "page 1: a string is not closed before the content ends"},
    {"form.pdf", "page 2: @@ (a stray token)"},
    {"garbled.pdf", "page 1: A stream's data is damaged"},
    {"cutshort.pdf", "page 1: A stream's data is damaged"},
};

} // namespace

TEST(BatchDamagedContent, EveryCommandRefusesADamagedPageWithItsDamageAndWritesNothing) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kMakeFiles, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    fptest::writeFile(dir.path() / "coating.txt", "VarnishCName = Varnish\n");
    std::vector<std::string> files = {(dir.path() / "good.pdf").string()};
    std::vector<std::string> before;
    for (const Damage& d : kDamages) {
        files.push_back((dir.path() / d.file).string());
        before.push_back(fptest::readFile(dir.path() / d.file));
    }
    struct Command {
        const char* name;
        std::vector<std::string> params;
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", {}},
        {"KRVS_BATCH_Spot_21", {}},
        {"KRVS_BATCH_Varnish_21", {"--params", (dir.path() / "coating.txt").string()}},
        {"KRVS_BATCH_Trap_21", {}},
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
        EXPECT_NE(r.out.find("good.pdf: done"), std::string::npos) << r.out;
        const auto check = fptest::runProgram({"qpdf", "--check", (out / "good.pdf").string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        for (size_t i = 0; i < std::size(kDamages); ++i) {
            const Damage& d = kDamages[i];
            SCOPED_TRACE(d.file);
            const std::string file = (dir.path() / d.file).string();
            const std::string says =
                file + ": error: The page content could not be read: " + std::string(d.says);
            EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out / d.file));
            EXPECT_EQ(fptest::readFile(file), before[i]);
        }
    }
}

namespace {

// Pages written by hand: cyan beside magenta (their trap lies on the edge at x 120) and black
// text whose text object holds something renderers draw without complaint, or draw in
// different ways.
const char* const kMakeOddPages = R"(
import sys
d = sys.argv[1]
def write(name, content, layered=False):
    res = b'/Font << /F1 5 0 R >>'
    cat = b''
    objs = [None, b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>', None, None,
            b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>']
    if layered:
        objs.append(b'<< /Type /OCG /Name (Hidden) >>')
        res += b' /Properties << /oc1 6 0 R >>'
        cat = b' /OCProperties << /OCGs [6 0 R] /D << /Order [6 0 R] /OFF [6 0 R] >> >>'
    objs[0] = b'<< /Type /Catalog /Pages 2 0 R' + cat + b' >>'
    objs[2] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << ' + res +
               b' >> /Contents 4 0 R >>')
    objs[3] = b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream'
    out = b'%PDF-1.5\n'
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offsets:
        out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1,
                                                                             xref)
    open(d + '/' + name, 'wb').write(out)
art = b'1 0 0 0 k 20 20 100 100 re f 0 1 0 0 k 120 20 100 100 re f\n'
text = b'BT /F1 24 Tf 0 0 0 1 k 20 150 Td (Ab) Tj '
write('painted.pdf', art + text + b'0 0 1 0 k 250 20 100 100 re f 0 0 0 1 k (Cd) Tj '
      b'0 -20 Td (Ef) Tj ET')
write('unpainted.pdf', art + text + b'250 20 m 350 20 l 350 120 l 250 120 l 10 0 Td (Cd) Tj ET')
write('clipped.pdf', art + b'BT /F1 24 Tf 20 150 Td 250 20 100 100 re W n (Ab) Tj ET '
      b'0 0 1 0 k 200 0 200 200 re f')
write('strayet.pdf', art + b'ET ' + text + b'(Cd) Tj ET ET')
write('layered.pdf', art + b'/OC /oc1 BDC 0.5 0 0 0 k 300 20 50 50 re f '
      b'BT /F1 24 Tf 0 0 0 1 k 20 150 Td EMC (Cd) Tj ET', True)
# The hidden string moves the visible one; mutool draws a hidden string still pending in its
# text object when the section ends, so the section's colour change sends it off inside.
write('hiddentext.pdf', art + b'BT /F1 24 Tf 0 0 0 1 k 20 150 Td /OC /oc1 BDC '
      b'[(Hid) -250 (den)] TJ 0 0 0 0.8 k EMC (Cd) Tj ET', True)
write('paintedlater.pdf', art + text + b'250 20 m 350 20 l (Cd) Tj ET 250 30 m 350 30 l S')
glyph = b'q %d 0 m 0 0 0 1 k 24 0 0 24 %d 150 Tm /F1 1 Tf 0 Tr [(%s)] TJ Q '
write('saved.pdf', art + b'BT ' + glyph % (0, 20, b'A') + glyph % (16, 36, b'b') +
      b'q 0 0 1 0 k Q 1 0 0 1 60 150 Tm /F1 24 Tf (Cd) Tj ET 0 0 1 0 k 250 20 100 100 re f')
write('movedinsave.pdf', art + text + b'q 1 0 0 1 200 150 Tm (Cd) Tj Q (Ef) Tj ET')
write('outersave.pdf', art + b'q BT /F1 24 Tf 20 150 Td (Ab) Tj Q (Cd) Tj ET')
# A path still open where a text object begins (as PStill writes it), painted after the text
# object, inside it, or never. (Trapping writes a path of lines again a thousandth of a point
# off: the painted ones are rectangles, which it writes as they stand.)
opened = b'250 20 100 100 re '
write('openafter.pdf', art + opened + text + b'ET 0 0 1 0 k f')
write('openinside.pdf', art + opened + text + b'0 0 1 0 k f (Cd) Tj ET')
write('opennever.pdf', art + b'250 20 m 350 20 l 350 120 l ' + text + b'ET')
)";

// Prints the box (in points, left bottom right top) of the pixels where the two files' mutool
// renderings at 150 dpi differ, or "same".
const char* const kCompare = R"(
import subprocess, sys, numpy as np
def render(pdf, pam):
    subprocess.run(['mutool', 'draw', '-q', '-r', '150', '-c', 'rgb', '-o', pam, pdf], check=True)
    data = open(pam, 'rb').read()
    head, _, body = data.partition(b'ENDHDR\n')
    fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    w, h = int(fields[b'WIDTH']), int(fields[b'HEIGHT'])
    return np.frombuffer(body, np.uint8)[:w * h * 3].reshape(h, w, 3).astype(int)
a = render(sys.argv[1], sys.argv[3] + '/a.pam')
b = render(sys.argv[2], sys.argv[3] + '/b.pam')
if a.shape != b.shape:
    print('sizes', a.shape, b.shape)
    sys.exit()
ys, xs = np.nonzero(np.abs(a - b).max(axis=2) > 0)
if len(xs) == 0:
    print('same')
else:
    s = 72 / 150
    print('%.1f %.1f %.1f %.1f' % (xs.min() * s, (a.shape[0] - ys.max() - 1) * s,
                                   (xs.max() + 1) * s, (a.shape[0] - ys.min()) * s))
)";

// Each file's warning of a path left open at BT names the page.
void expectOpenPathsSaid(const std::string& out, const std::vector<const char*>& files) {
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const size_t at = out.find(std::string(f) + ": warning: A path still open where a text "
                                                    "object begins stays open for the next "
                                                    "painting operator");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find(": page 1: m ... BT"), std::string::npos) << line;
    }
}

} // namespace

TEST(BatchDamagedContent, ContentRenderersDrawIsWrittenAsTheyDrawIt) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kMakeOddPages, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    const char* const good[] = {"painted.pdf",    "unpainted.pdf",  "clipped.pdf", "strayet.pdf",
                                "layered.pdf",    "hiddentext.pdf", "saved.pdf",   "openafter.pdf",
                                "openinside.pdf", "opennever.pdf"};
    // Said in a warning that names the page.
    const std::vector<const char*> opened = {"openafter.pdf", "openinside.pdf", "opennever.pdf"};
    // Read by renderers in different ways: refused with the operator.
    struct Refused {
        const char* file;
        const char* says;
    };
    const Refused refused[] = {{"paintedlater.pdf", "S (not allowed here)"},
                               {"movedinsave.pdf", "(Ef) Tj (not allowed here)"},
                               {"outersave.pdf", "Q (not allowed here)"}};
    std::vector<std::string> files;
    for (const Refused& f : refused)
        files.push_back((dir.path() / f.file).string());
    for (const char* f : good)
        files.push_back((dir.path() / f).string());
    struct Command {
        const char* name;
        bool traps; // the output differs from the input by its trap on the edge at x 120
    };
    for (const Command& c : {Command{"KRVS_BATCH_Trap_21", true}, {"KRVS_BATCH_Spot_21", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir.path() / c.name;
        const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
        std::vector<std::string> argv = {
            "env", "KV_STD_USERDATA=" + user.string(), fphost, "batch", c.name, "-o", out.string()};
        argv.insert(argv.end(), files.begin(), files.end());
        const auto r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        for (const Refused& f : refused) {
            SCOPED_TRACE(f.file);
            // Its error line: every command names the page once, after the same words.
            const size_t at = r.out.find(std::string(f.file) + ": error: ");
            ASSERT_NE(at, std::string::npos) << r.out;
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_EQ(
                line.find(std::string(f.file) + ": error: The page content could not be read: "),
                0u)
                << line;
            EXPECT_NE(line.find(std::string(": ") + f.says), std::string::npos) << line;
            EXPECT_FALSE(fs::exists(out / f.file));
        }
        expectOpenPathsSaid(r.out, opened);
        for (const char* f : good) {
            SCOPED_TRACE(f);
            EXPECT_NE(r.out.find(std::string(f) + ": done"), std::string::npos) << r.out;
            const fs::path written = out / f;
            ASSERT_TRUE(fs::exists(written)) << r.out;
            const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            const fs::path scratch = dir.path() / "render";
            fs::create_directories(scratch);
            const auto diff =
                fptest::runProgram({fptest::python3(), "-c", kCompare, (dir.path() / f).string(),
                                    written.string(), scratch.string()});
            ASSERT_EQ(diff.exitCode, 0) << diff.out;
            // The last line: mutool's warnings may come before it.
            const size_t end = diff.out.find_last_not_of('\n');
            const size_t begin = diff.out.rfind('\n', end);
            const std::string said =
                diff.out.substr(begin == std::string::npos ? 0 : begin + 1, end - begin);
            if (!c.traps) {
                EXPECT_EQ(said, "same") << diff.out;
                continue;
            }
            // Only the trap differs: a band on the shared edge, as high as the two fills.
            double box[4] = {};
            ASSERT_EQ(
                std::sscanf(said.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4)
                << diff.out;
            EXPECT_GE(box[0], 118.0) << diff.out;
            EXPECT_LE(box[2], 122.0) << diff.out;
            EXPECT_GE(box[1], 18.0) << diff.out;
            EXPECT_LE(box[3], 122.0) << diff.out;
        }
    }
}

// The colour and coating commands read a path left open at BT as the other two do: the page is
// done, with the warning that names it, and the output passes qpdf --check.
TEST(BatchDamagedContent, APathOpenAtATextObjectIsReadByTheColourAndCoatingCommands) {
    fptest::TempDir dir;
    const auto made = fptest::runProgram({fptest::python3(), "-c", kMakeOddPages, dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path user = dir.path() / "user";
    fs::create_directories(user);
    const fs::path params = dir.path() / "coating.params";
    fptest::writeFile(params, "VarnishCName = Varnish\n");
    const std::vector<const char*> opened = {"openafter.pdf", "openinside.pdf", "opennever.pdf"};
    for (const char* command : {"KRVS_BATCH_CMM_21", "KRVS_BATCH_Varnish_21"}) {
        SCOPED_TRACE(command);
        const fs::path out = dir.path() / command;
        const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
        std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(), fphost, "batch",
                                         command};
        if (std::string(command) == "KRVS_BATCH_Varnish_21")
            argv.insert(argv.end(), {"--params", params.string()});
        argv.insert(argv.end(), {"-o", out.string()});
        for (const char* f : opened)
            argv.push_back((dir.path() / f).string());
        const auto r = fptest::runProgram(argv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        expectOpenPathsSaid(r.out, opened);
        for (const char* f : opened) {
            SCOPED_TRACE(f);
            EXPECT_NE(r.out.find(std::string(f) + ": done"), std::string::npos) << r.out;
            const auto check = fptest::runProgram({"qpdf", "--check", (out / f).string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
        }
    }
}
