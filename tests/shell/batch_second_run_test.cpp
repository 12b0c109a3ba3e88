// A run that changes nothing writes the file as it read it. Files of eight producers
// (Ghostscript, cairo, ReportLab, pdfTeX, Pillow, img2pdf, qpdf, MuPDF) hold what such runs
// once rewrote: forms drawn several times, spots and DeviceN spaces beside process colorants,
// overprint, tiling and shading patterns, transparency groups, blend modes and soft masks, a
// 200-page file of mixed outlines, text in several render modes, images (a 1-bit fax-encoded
// scan among them), annotations, and each encryption qpdf writes (RC4 40 and 128, AES-128,
// AES-256), made by tests/support/producer_files.py. Pages of spot inks in every kind of object
// (fills, strokes, text, images, an Indexed image over a Separation, a stencil mask, forms,
// coloured and uncoloured patterns, axial shadings of one and several spots, with None and
// beside a process colorant, a mesh), black set before text, forms and text in the initial
// colours, tints of five decimals, a colour space no content names, pages that share one empty
// ExtGState as pgf writes them, spots over Lab and RGB, an NChannel DeviceN, the All and None
// colorants, an annotation, a soft mask and a group, and cairo, ReportLab, pdfTeX and LuaTeX
// pages of text, forms and images (inline ones among them), made by
// tests/support/spot_objects.py, hold more. A spot set that keeps every
// spot gives every file back as it was read, and every file another command wrote (converted,
// coated, trapped with its spots kept and mapped); each command's second run over its own output
// gives that output back, and a run over the files in place writes what it writes elsewhere. The
// oracle is sha256sum of the files read and written; qpdf --check reads every output and says
// which encryption it keeps, qpdf (through pikepdf) finds no free number in any output's
// cross-reference table, and Ghostscript's tiffsep shows the coating the first run adds over the
// plates it leaves as they were.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kPassword = "user";

// A script's files (made once per build folder, as one archive), a fresh user folder and the
// encrypted files' password file.
struct Producers {
    explicit Producers(const char* script = "producer_files.py") {
        files = shelltest::unpackedScriptFiles(script, dir.path());
        fs::create_directories(user);
        fptest::writeFile(password, std::string(kPassword) + "\n");
    }
    fptest::TempDir dir;
    fs::path user = dir.path() / "user";
    fs::path password = dir.path() / "password.txt";
    std::vector<fs::path> files;
};

bool encrypted(const fs::path& file) {
    return file.filename().string().rfind("qpdf_rc4", 0) == 0 ||
           file.filename().string().rfind("qpdf_aes", 0) == 0;
}

// sha256sum's digest of each file, by path.
std::map<std::string, std::string> digests(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {"sha256sum"};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::string> out;
    std::istringstream lines(r.out);
    for (std::string digest, path; lines >> digest >> path;)
        out[path] = digest;
    return out;
}

struct Command {
    const char* name;
    std::string params; // the parameters file's text
};

// Writes into `out`, or over the files themselves with an empty `out`.
fptest::RunResult batch(const Producers& m, const Command& c, const fs::path& out,
                        const std::vector<fs::path>& files, const fs::path& paramsAt = {}) {
    const fs::path params = (out.empty() ? paramsAt : out).string() + ".params";
    fs::create_directories(params.parent_path());
    fptest::writeFile(params, c.params);
    std::vector<std::string> argv = {"env",
                                     "KV_STD_USERDATA=" + m.user.string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(),
                                     "batch",
                                     c.name,
                                     "--params",
                                     params.string(),
                                     "--password-file",
                                     m.password.string()};
    if (out.empty()) {
        argv.push_back("--in-place");
    } else {
        argv.push_back("-o");
        argv.push_back(out.string());
    }
    for (const fs::path& f : files)
        argv.push_back(f.string());
    return fptest::runProgram(argv);
}

// Copies of the files in `folder`, each then written over itself by the command; the copies.
std::vector<fs::path> runInPlace(const Producers& m, const Command& c, const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> copies;
    for (const fs::path& f : m.files) {
        copies.push_back(folder / f.filename());
        fs::copy_file(f, copies.back());
    }
    const auto inPlace = batch(m, c, {}, copies, folder);
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.out;
    return copies;
}

std::vector<fs::path> outputsOf(const fs::path& out, const std::vector<fs::path>& files) {
    std::vector<fs::path> written;
    for (const fs::path& f : files)
        written.push_back(out / f.filename());
    return written;
}

// Each file reported "(unchanged)" and written as the one it was made from.
void expectGivenBack(const fptest::RunResult& r, const std::vector<fs::path>& read,
                     const std::vector<fs::path>& written) {
    const auto before = digests(read);
    const auto after = digests(written);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(read[i].filename().string());
        EXPECT_NE(
            r.out.find(read[i].string() + ": done -> " + written[i].string() + " (unchanged)"),
            std::string::npos)
            << r.out;
        EXPECT_EQ(after.at(written[i].string()), before.at(read[i].string()));
    }
}

// What qpdf says of a file's encryption (its method and revision), "" for none.
std::string encryptionOf(const fs::path& file) {
    const auto r = fptest::runProgram(
        {"qpdf", std::string("--password=") + kPassword, "--show-encryption", file.string()});
    std::string said;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("R = ", 0) == 0 || line.rfind("stream encryption method: ", 0) == 0 ||
            line.rfind("File is not encrypted", 0) == 0)
            said += line + "\n";
    return said;
}

// Each file whose cross-reference table lists a free number past 0 (an object the run made and
// dropped, or one of the input's left as deleted), as "name: /Size N, M objects"; qpdf's reading
// through pikepdf.
std::vector<std::string> freeEntries(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {fptest::python3(), "-c", R"(
import os, sys, warnings
import pikepdf
warnings.simplefilter('ignore')
for f in sys.argv[2:]:
    with pikepdf.open(f, password=sys.argv[1]) as pdf:
        size, live = int(pdf.trailer.Size), len(pdf.objects)
    if size != live + 1:
        print('%s: /Size %d, %d objects' % (os.path.basename(f), size, live))
)",
                                     kPassword};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> said;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    return said;
}

// The names of the files made in a folder while it is watched, as the kernel reports them.
class MadeFiles {
public:
    explicit MadeFiles(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        fs::create_directories(folder);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0);
    }
    ~MadeFiles() { ::close(fd_); }
    MadeFiles(const MadeFiles&) = delete;
    MadeFiles& operator=(const MadeFiles&) = delete;
    // The names made since the last call that begin with prefix.
    int count(const std::string& prefix) {
        int n = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                EXPECT_FALSE(e->mask & IN_Q_OVERFLOW);
                if (e->len > 0 && std::string(e->name).rfind(prefix, 0) == 0)
                    ++n;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return n;
    }

private:
    int fd_;
};

} // namespace

// The files of each script.
class BatchSecondRunFiles : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Scripts, BatchSecondRunFiles,
                         ::testing::Values("producer_files.py", "spot_objects.py"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return fs::path(info.param).stem().string();
                         });

// The installed "Default" set, an empty table: every spot keeps its own plate and nothing is
// to change.
TEST_P(BatchSecondRunFiles, ASpotSetThatKeepsEverySpotGivesEveryFileBackAsItWasRead) {
    const Producers m(GetParam());
    ASSERT_FALSE(m.files.empty());
    const fs::path out = m.dir.path() / "spot";
    const auto r = batch(m, {"KRVS_BATCH_Spot_21", "SpotSet = Default\n"}, out, m.files);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find(" converted. "), std::string::npos) << r.out;
    expectGivenBack(r, m.files, outputsOf(out, m.files));
}

// Settings under which a command reaches nothing of any file: a coating of no object kind, one
// of every kind whose tint range no object reaches, one of bitmaps in Cyan alone, the empty
// colour set, no spot table. Each file is given back as it was read, by its first run, by a run
// over that output and by a run over a copy in place. The coating run entered its ink's space in
// every page's resources though it made no form, and wrote every file; with no kind chosen it
// coated the fills of tiling patterns (whose tints no range could read) all the same; with a
// range no pixel of an image reaches it wrote each image's stencil of the pixels in the range,
// painting none. The empty colour set wrote a DeviceN with a None colorant anew as a Separation
// of its one real colorant (a fill, images), and noted the page as converted.
TEST_P(BatchSecondRunFiles, SettingsThatReachNothingGiveEveryFileBackAsItWasRead) {
    const Producers m(GetParam());
    ASSERT_FALSE(m.files.empty());
    const Command commands[] = {
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 0\n"},
        {"KRVS_BATCH_Varnish_21",
         "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 127\nVarnishColMin = 9990\n"},
        {"KRVS_BATCH_Varnish_21",
         "VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 64\nVarnishSepName = Cyan\n"},
        {"KRVS_BATCH_CMM_21", "ColMSet = none\n"},
        {"KRVS_BATCH_Spot_21", "SpotSet = none\n"},
    };
    int run = 0;
    for (const Command& c : commands) {
        SCOPED_TRACE(std::string(c.name) + " " + c.params);
        const fs::path base = m.dir.path() / ("nothing_" + std::to_string(++run));
        const auto first = batch(m, c, base / "once", m.files);
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const std::vector<fs::path> once = outputsOf(base / "once", m.files);
        expectGivenBack(first, m.files, once);
        const auto second = batch(m, c, base / "twice", once);
        ASSERT_EQ(second.exitCode, 0) << second.out;
        expectGivenBack(second, once, outputsOf(base / "twice", m.files));
        const std::vector<fs::path> copies = runInPlace(m, c, base / "placed");
        const auto read = digests(m.files);
        const auto byPlace = digests(copies);
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(byPlace.at(copies[i].string()), read.at(m.files[i].string()))
                << copies[i].filename();
    }
}

TEST_P(BatchSecondRunFiles, EveryCommandsSecondRunGivesItsOwnOutputBack) {
    const Producers m(GetParam());
    ASSERT_FALSE(m.files.empty());
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", "ColMSet = Standard EURO\n"},
        {"KRVS_BATCH_Spot_21", "SpotSet = Default\n"},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"},
        {"KRVS_BATCH_Trap_21", ""},
        {"KRVS_BATCH_Trap_21", "SpotMap = 0\n"},
    };
    int run = 0;
    for (const Command& c : commands) {
        SCOPED_TRACE(std::string(c.name) + " " + c.params);
        const fs::path base = m.dir.path() / (std::to_string(++run) + "_" + c.name);
        const auto first = batch(m, c, base / "once", m.files);
        ASSERT_EQ(first.exitCode, 0) << first.out;
        const std::vector<fs::path> once = outputsOf(base / "once", m.files);
        for (size_t i = 0; i < once.size(); ++i) {
            SCOPED_TRACE(once[i].filename().string());
            const auto check = fptest::runProgram(
                {"qpdf", std::string("--password=") + kPassword, "--check", once[i].string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            // The result keeps the file's encryption.
            if (encrypted(m.files[i])) {
                EXPECT_EQ(encryptionOf(once[i]), encryptionOf(m.files[i]));
            }
        }
        // What a run writes lists no deleted numbers: its scratch objects never reach the file,
        // and what it dropped from the input is numbered out.
        EXPECT_EQ(freeEntries(once), std::vector<std::string>{});
        // Written over the files themselves, the same bytes.
        const std::vector<fs::path> copies = runInPlace(m, c, base / "placed");
        const auto byOutput = digests(once);
        const auto byPlace = digests(copies);
        for (size_t i = 0; i < once.size(); ++i) {
            SCOPED_TRACE(once[i].filename().string());
            EXPECT_EQ(byPlace.at(copies[i].string()), byOutput.at(once[i].string()));
        }
        const auto second = batch(m, c, base / "twice", once);
        ASSERT_EQ(second.exitCode, 0) << second.out;
        expectGivenBack(second, once, outputsOf(base / "twice", m.files));
        // What the command wrote (converted, coated, trapped) holds no spot to change either.
        const auto spot =
            batch(m, {"KRVS_BATCH_Spot_21", "SpotSet = Default\n"}, base / "spot", once);
        ASSERT_EQ(spot.exitCode, 0) << spot.out;
        expectGivenBack(spot, once, outputsOf(base / "spot", m.files));
    }
}

// A set that leaves Black out (a colorant map without the Black plate): its second run over its
// own output gives that output back, with the plates Ghostscript's tiffsep (24 dpi) separates
// of the first. The first run once wrote a colour painted in Black alone as white where it
// painted nothing, which the second run took for a white to leave out and wrote as the kept
// black at tint 0 that overprints; left an image of process inks the map leaves alone (the
// space the map makes of CMYK, or the plate an image of black left out is painted on at tint
// 0) for the second run to convert again; and left in the resources the partial DeviceN of a
// shading's spot beside Cyan, with Black in it, whose split the shading paints in.
// The files of each script, the office ones (LibreOffice Writer and Draw, cairo, ReportLab and
// Ghostscript pages, each also linearized and in object streams) among them.
class BatchSecondRunSetFiles : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Scripts, BatchSecondRunSetFiles,
                         ::testing::Values("producer_files.py", "spot_objects.py",
                                           "office_files.py"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return fs::path(info.param).stem().string();
                         });

TEST_P(BatchSecondRunSetFiles, ASetLeavingBlackOutGivesItsOwnOutputBack) {
    const Producers m(GetParam());
    ASSERT_FALSE(m.files.empty());
    fs::create_directories(m.user / "SpotSets");
    fptest::writeFile(m.user / "SpotSets" / "BlackLeftOut",
                      "SCT_VERS=1\nSCT_NUM=1\nSCT_NAME0=Black\n"
                      "SCT_VAL0=0 0 2 4 -1 0 0 0 1 0 0 0 0\n");
    const Command c{"KRVS_BATCH_Spot_21", "SpotSet = BlackLeftOut\n"};
    const fs::path base = m.dir.path() / "black_left_out";
    const auto first = batch(m, c, base / "once", m.files);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const std::vector<fs::path> once = outputsOf(base / "once", m.files);
    const std::vector<fs::path> twice = outputsOf(base / "twice", m.files);
    const auto second = batch(m, c, base / "twice", once);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    expectGivenBack(second, once, twice);
    std::vector<std::string> argv = {fptest::python3(), "-c", R"(
import glob, os, subprocess, sys, tempfile
import numpy as np
from PIL import Image
password, pairs = sys.argv[1], sys.argv[2:]
def plates(f):
    d = tempfile.mkdtemp()
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sPDFPassword=' + password,
                    '-sDEVICE=tiffsep', '-r24', '-sOutputFile=' + d + '/p%d.tif', f], check=True)
    return {os.path.basename(t): np.asarray(Image.open(t).convert('L'))
            for t in glob.glob(d + '/p*(*).tif')}
for i in range(0, len(pairs), 2):
    a, b = plates(pairs[i]), plates(pairs[i + 1])
    same = a.keys() == b.keys() and all(np.array_equal(a[k], b[k]) for k in a)
    print(os.path.basename(pairs[i]) + (': same plates' if same else ': other plates'))
)",
                                     kPassword};
    for (size_t i = 0; i < once.size(); ++i) {
        argv.push_back(once[i].string());
        argv.push_back(twice[i].string());
    }
    const auto p = fptest::runProgram(argv);
    ASSERT_EQ(p.exitCode, 0) << p.out;
    for (const fs::path& f : m.files)
        EXPECT_NE(p.out.find(f.filename().string() + ": same plates"), std::string::npos) << p.out;
}

// A result is written once: the save numbers its objects as it writes them, so no second write
// renumbers a file whose input held numbers the output does not keep (indirect lengths, object
// and cross-reference streams, linearization records, replaced contents). The kernel's record
// of the output folder counts the save's working files; qpdf finds every result sound and
// listing no free number.
TEST_P(BatchSecondRunFiles, EveryChangedFileIsWrittenOnce) {
    const Producers m(GetParam());
    ASSERT_FALSE(m.files.empty());
    const Command commands[] = {
        {"KRVS_BATCH_CMM_21", "ColMSet = Standard EURO\n"},
        {"KRVS_BATCH_Trap_21", ""},
        {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"},
        {"KRVS_BATCH_Spot_21", "SpotSet = identity-set\n"},
    };
    fs::create_directories(m.user / "SpotSets");
    // Gold to process, PANTONE 151 C left out: the spot run changes the files holding them.
    fptest::writeFile(m.user / "SpotSets" / "identity-set",
                      "SCT_VERS=1\nSCT_NUM=2\n"
                      "SCT_NAME0=Gold\nSCT_VAL0=0 0 1 4 -1 0 0.2 0.8 0.1 0 0 0 0\n"
                      "SCT_NAME1=PANTONE 151 C\nSCT_VAL1=0 0 2 4 -1 0 0.6 1 0 0 0 0 0\n");
    int run = 0;
    for (const Command& c : commands) {
        SCOPED_TRACE(std::string(c.name) + " " + c.params);
        const fs::path out = m.dir.path() / (std::to_string(++run) + "_" + c.name);
        MadeFiles made(out);
        const auto r = batch(m, c, out, m.files);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        int saved = 0;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(": done -> ") != std::string::npos &&
                line.find(" (unchanged)") == std::string::npos)
                ++saved;
        EXPECT_GT(saved, 0) << r.out;
        EXPECT_EQ(made.count(".fphost-save-"), saved);
        EXPECT_EQ(freeEntries(outputsOf(out, m.files)), std::vector<std::string>{});
        for (const fs::path& f : outputsOf(out, m.files)) {
            const auto check = fptest::runProgram(
                {"qpdf", std::string("--password=") + kPassword, "--check", f.string()});
            EXPECT_EQ(check.exitCode, 0) << f << "\n" << check.out;
        }
    }
}

// The first coating run changes pixels: its plate is there, inked, and every other plate of the
// first page is as it was (the coating overprints). Ghostscript's tiffsep at 36 dpi. A page
// whose transparency group blends in RGB is left out: overprint keeps plates only where the
// blending space has them (README, what Folioprep does not do).
TEST(BatchSecondRun, TheFirstCoatingAddsItsPlateAndLeavesTheOthers) {
    const Producers m;
    ASSERT_FALSE(m.files.empty());
    const fs::path out = m.dir.path() / "coated";
    const auto r = batch(m, {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"}, out, m.files);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> argv = {fptest::python3(), "-c", R"(
import glob, os, subprocess, sys, tempfile
import numpy as np
from PIL import Image
import pikepdf
password, pairs = sys.argv[1], sys.argv[2:]
def rgbGroup(f):
    with pikepdf.open(f, password=password) as pdf:
        g = pdf.pages[0].obj.get('/Group')
        return g is not None and g.get('/CS') == pikepdf.Name('/DeviceRGB')
def plates(f):
    d = tempfile.mkdtemp()
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sPDFPassword=' + password,
                    '-dFirstPage=1', '-dLastPage=1', '-sDEVICE=tiffsep', '-r36',
                    '-sOutputFile=' + d + '/p.tif', f], check=True)
    out = {}
    for t in glob.glob(d + '/p(*).tif'):
        out[t[len(d) + 3:-5]] = 255 - np.asarray(Image.open(t).convert('L')).astype(int)
    return out
for i in range(0, len(pairs), 2):
    if rgbGroup(pairs[i]):
        print(os.path.basename(pairs[i]) + ': RGB group')
        continue
    before, after = plates(pairs[i]), plates(pairs[i + 1])
    said = []
    if 'Varnish' not in after or after['Varnish'].max() == 0:
        said.append('no Varnish ink')
    for ink, a in before.items():
        b = after.get(ink)
        if b is None or np.abs(a - b).max() > 2:
            said.append(ink + ' changed')
    print(os.path.basename(pairs[i]) + ': ' + (', '.join(said) or 'ok'))
)",
                                     kPassword};
    const std::vector<fs::path> coated = outputsOf(out, m.files);
    for (size_t i = 0; i < m.files.size(); ++i) {
        argv.push_back(m.files[i].string());
        argv.push_back(coated[i].string());
    }
    const auto p = fptest::runProgram(argv);
    ASSERT_EQ(p.exitCode, 0) << p.out;
    int judged = 0;
    for (const fs::path& f : m.files) {
        const std::string name = f.filename().string();
        if (p.out.find(name + ": RGB group") != std::string::npos)
            continue;
        ++judged;
        EXPECT_NE(p.out.find(name + ": ok"), std::string::npos) << p.out;
    }
    EXPECT_GE(judged, 20) << p.out;
}
