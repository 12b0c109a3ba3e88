// The four batch commands that write pages (colour conversion, spot colours, coating, trapping)
// over files whose page content is damaged: ReportLab pages, uncompressed by qpdf and then
// edited (a number of 1e40, an unknown operator, a bracket closing nothing, a string cut off at
// the end, the text of a form drawn on the second page) or compressed and their Flate data
// garbled or cut short. Every command refuses such a file with the page and what stopped the
// read (message 200; data that cannot be decoded, the colour conversion as its content rewrite
// reports them), writes nothing for it and leaves it as it was; the good file beside them
// is done and passes qpdf --check; the run ends with exit code 1.
#include <gtest/gtest.h>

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
    // Data that cannot be decoded: the colour conversion (and the trapping run, which converts
    // first) reports them as its content rewrite does, the page's content kept.
    bool data = false;
};

const Damage kDamages[] = {
    {"number.pdf", "page 1: a number beyond the range of PDF: 1e40"},
    {"unknown.pdf", "page 1: foo (unknown operator)"},
    {"bracket.pdf", "page 1: ] (a stray token)"},
    {"cutstring.pdf", "page 1: a string is not closed before the content ends"},
    {"form.pdf", "page 2: @@ (a stray token)"},
    {"garbled.pdf", "page 1: A stream's data is damaged", true},
    {"cutshort.pdf", "page 1: A stream's data is damaged", true},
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
        bool rewritesContent; // reports undecodable data as its content rewrite does
    };
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", {}, true},
        {"KRVS_BATCH_Spot_21", {}, false},
        {"KRVS_BATCH_Varnish_21", {"--params", (dir.path() / "coating.txt").string()}, false},
        {"KRVS_BATCH_Trap_21", {}, true},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir.path() / c.name;
        std::vector<std::string> argv = {"env", "KV_STD_USERDATA=" + user.string(),
                                         (fptest::binaryDir() / "bin" / "fphost").string(),
                                         "batch", c.name};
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
            EXPECT_NE(r.out.find(file + ": error: "), std::string::npos) << r.out;
            const std::string says = d.data && c.rewritesContent
                                         ? "An object could not be converted: Contents"
                                         : "The page content could not be read: " +
                                               std::string(d.says);
            EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out / d.file));
            EXPECT_EQ(fptest::readFile(file), before[i]);
        }
    }
}
