// The four batch commands that write pages (colour conversion, spot colours, coating, trapping)
// over pages whose resources are hostile (tests/support/hostile_pages.py): image data that end
// before their image's size in every form and filter, sizes, matrices and page boxes of 2^31 and
// beyond, ICC profiles of another component count than N, Indexed tables short of their
// entries, damaged stream-length objects and cut object streams.
// - One verdict per file: each command does or refuses the file alike, and a refusal names the
//   fault with one text. Short image data are read padded with 0 (as MuPDF draws them), so a
//   short image's result renders as the result of its twin whose data hold the zeros; where the
//   readers take a file apart (unfiltered inline data that end early, Indexed tables short of
//   their entries, sizes beyond what MuPDF draws, colour spaces of no known size) it is refused.
//   No result is more damaged than its input to mutool draw (its error lines) and qpdf --check.
// - Nothing of another file: an encrypted file run first in the same batch leaves none of its
//   page text in any later result.
// - Memory follows the data held, not the sizes a file claims: every command stays below 100 MB
//   (ru_maxrss) on a page whose image claims 2^31 columns or gigabytes of samples from a few
//   bytes, and gives the same verdict with its address space limited.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_pages.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Command {
    const char* name;
    bool coating; // takes the coating ink
};

const Command kCommands[] = {{"KRVS_BATCH_CMM_21", false},
                             {"KRVS_BATCH_Spot_21", false},
                             {"KRVS_BATCH_Varnish_21", true},
                             {"KRVS_BATCH_Trap_21", false}};

// The hostile pages and a fresh user folder.
struct Hostile {
    Hostile() {
        const auto made = fptest::makeHostileResources(dir.path());
        EXPECT_EQ(made.exitCode, 0) << made.out;
        fs::create_directories(user);
        fptest::writeFile(coating, "VarnishCName = Varnish\n");
    }
    fs::path file(const std::string& name) const { return dir.path() / name; }

    // argv of a command's run over the files into `out`; `before` goes in front (prlimit, a
    // measuring wrapper).
    std::vector<std::string> argv(const Command& c, const fs::path& out,
                                  const std::vector<fs::path>& files,
                                  const std::vector<std::string>& extra = {},
                                  const std::vector<std::string>& before = {}) const {
        std::vector<std::string> a = before;
        a.insert(a.end(), {"env", "KV_STD_USERDATA=" + user.string(),
                           (fptest::binaryDir() / "bin" / "fphost").string(), "batch", c.name});
        if (c.coating)
            a.insert(a.end(), {"--params", coating.string()});
        a.insert(a.end(), extra.begin(), extra.end());
        a.insert(a.end(), {"-o", out.string()});
        for (const fs::path& f : files)
            a.push_back(f.string());
        return a;
    }

    fptest::TempDir dir;
    fs::path user = dir.path() / "user";
    fs::path coating = dir.path() / "coating.txt";
};

// Per file given (a line each, in order): mutool draw's error lines and qpdf --check's exit
// code (0 sound, 3 warnings, 2 errors) of the file.
const char* const kDamage = R"(
import subprocess, sys
for f in sys.argv[1:]:
    m = subprocess.run(['mutool', 'draw', '-r', '20', '-F', 'pgm', '-o', '/dev/null', f],
                       capture_output=True, text=True)
    errors = sum(1 for l in (m.stdout + m.stderr).splitlines() if l.startswith('error'))
    q = subprocess.run(['qpdf', '--check', f], capture_output=True).returncode
    print(errors, q)
)";

std::vector<std::pair<int, int>> damageOf(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {fptest::python3(), "-c", kDamage};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::pair<int, int>> out;
    std::istringstream lines(r.out);
    for (int e = 0, q = 0; lines >> e >> q;)
        out.emplace_back(e, q);
    EXPECT_EQ(out.size(), files.size()) << r.out;
    out.resize(files.size(), {0, 0});
    return out;
}

// qpdf's exit code as an order of damage: sound, warnings, errors.
int qpdfRank(int code) {
    return code == 0 ? 0 : code == 3 ? 1 : 2;
}

// Prints "same" when the files render alike (mutool, 36 dpi), else where they differ.
const char* const kSameRendering = R"(
import subprocess, sys
a, b = (subprocess.run(['mutool', 'draw', '-q', '-r', '36', '-F', 'pam', '-o', '-', f],
                       capture_output=True).stdout for f in sys.argv[1:3])
print('same' if a == b and a else 'differ %d %d' % (len(a), len(b)))
)";

// Per file given, a line "FILE:N M": the numbers of its image objects (5 and 6) whose data
// decode (mutool show -b: every filter, images' too) to fewer bytes than their size.
const char* const kShortImages = R"(
import re, subprocess, sys
def entry(d, key, fallback):
    m = re.search(r'/' + key + r'\s+(/?\w+)', d)
    return m.group(1) if m else fallback
for f in sys.argv[1:]:
    short = []
    for n in (5, 6):
        d = subprocess.run(['mutool', 'show', f, str(n)], capture_output=True,
                           text=True, errors='replace').stdout.split('stream')[0]
        if '/Image' not in d:
            continue
        w, h = int(entry(d, 'Width', 0)), int(entry(d, 'Height', 0))
        if entry(d, 'ImageMask', 'false') == 'true':
            bits = 1
        else:
            bits = int(entry(d, 'BitsPerComponent', 8)) * {'/DeviceGray': 1, '/DeviceRGB': 3,
                                                           '/DeviceCMYK': 4}[
                entry(d, 'ColorSpace', '/DeviceGray')]
        data = subprocess.run(['mutool', 'show', '-b', f, str(n)], capture_output=True).stdout
        if len(data) < (w * bits + 7) // 8 * h:
            short.append(str(n))
    print(f + ':' + ' '.join(short))
)";

// A file of three pages whose images decode short where a run reads them and where it does not:
// a Separation image (10, which trapping converts page by page) placed on every page, pages 1
// and 2 sharing one resource dictionary; a sound RGB image (11) with a short soft mask (13); an
// RGB image short by its last row (12). Then, per object, its decoded bytes (mutool show -b)
// and the size its dictionary gives, a line each: "N HELD SIZE".
const char* const kSharedImages = R"(
import re, subprocess, sys, zlib
path = sys.argv[1]
def samples(n, k):
    return bytes((i * 37 + k * 101 + (i // 40) * 13) % 200 + 30 for i in range(n))
image = b'/Type /XObject /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 8 /Filter /FlateDecode'
sep = b' /ColorSpace [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] ' \
      b'/C0 [0 0 0 0] /C1 [0 0.6 1 0] /N 1 >>]'
fill = b'0 0 1 0 k 0 0 200 200 re f '
objs = {
    1: b'<< /Type /Catalog /Pages 2 0 R >>',
    2: b'<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>',
    3: b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 20 0 R /Contents 6 0 R >>',
    4: b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 20 0 R /Contents 7 0 R >>',
    5: b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] '
       b'/Resources << /XObject << /A 10 0 R /C 12 0 R >> >> /Contents 8 0 R >>',
    6: (b'', fill + b'q 100 0 0 100 10 10 cm /A Do Q q 80 0 0 80 110 110 cm /B Do Q'),
    7: (b'', fill + b'q 100 0 0 100 50 50 cm /A Do Q'),
    8: (b'', fill + b'q 100 0 0 100 10 10 cm /A Do Q q 50 0 0 50 120 120 cm /C Do Q'),
    10: (image + sep, zlib.compress(samples(1200, 1)[:700])),
    11: (image + b' /ColorSpace /DeviceRGB /SMask 13 0 R', zlib.compress(samples(3600, 2))),
    12: (image + b' /ColorSpace /DeviceRGB', zlib.compress(samples(3600, 3)[:3600 - 120])),
    13: (image + b' /ColorSpace /DeviceGray', zlib.compress(samples(1200, 4)[:600])),
    20: b'<< /XObject << /A 10 0 R /B 11 0 R >> >>',
}
out, offsets = b'%PDF-1.6\n', {}
for n in sorted(objs):
    offsets[n] = len(out)
    o = objs[n]
    if isinstance(o, tuple):
        out += b'%d 0 obj\n<< %s /Length %d >>\nstream\n' % (n, o[0], len(o[1])) + o[1]
        out += b'\nendstream\nendobj\n'
    else:
        out += b'%d 0 obj\n%s\nendobj\n' % (n, o)
size = max(objs) + 1
xref = len(out)
out += b'xref\n0 %d\n0000000000 65535 f \n' % size
for n in range(1, size):
    out += b'%010d 00000 n \n' % offsets[n] if n in offsets else b'0000000000 65535 f \n'
out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (size, xref)
open(path, 'wb').write(out)
for n in (10, 11, 12, 13):
    d = subprocess.run(['mutool', 'show', path, str(n)], capture_output=True, text=True,
                       errors='replace').stdout.split('stream')[0]
    w, h = (int(re.search(r'/' + k + r'\s+(\d+)', d).group(1)) for k in ('Width', 'Height'))
    n_comp = 3 if '/DeviceRGB' in d else 1
    held = len(subprocess.run(['mutool', 'show', '-b', path, str(n)], capture_output=True).stdout)
    print(n, held, w * h * n_comp)
)";

} // namespace

TEST(BatchHostileResources, EveryCommandGivesAFileOneVerdictAndNoResultMoreDamagedThanItsInput) {
    Hostile h;
    std::vector<fs::path> files;
    for (const fptest::DamagedPage& v : fptest::kResourcePages)
        files.push_back(h.file(v.file));
    const std::vector<std::pair<int, int>> input = damageOf(files);
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path out = h.dir.path() / c.name;
        const auto r = fptest::runProgram(h.argv(c, out, files));
        EXPECT_EQ(r.exitCode, 1) << r.out;
        std::vector<fs::path> written, read;
        for (size_t i = 0; i < std::size(fptest::kResourcePages); ++i) {
            const fptest::DamagedPage& v = fptest::kResourcePages[i];
            SCOPED_TRACE(v.file);
            const std::string file = files[i].string();
            if (!v.says.empty()) {
                EXPECT_NE(r.out.find(file + ": failed"), std::string::npos) << r.out;
                EXPECT_NE(
                    r.out.find(file + ": error: The page content could not be read: " + v.says),
                    std::string::npos)
                    << r.out;
                EXPECT_FALSE(fs::exists(out / v.file));
            } else {
                if (v.repaired)
                    EXPECT_NE(r.out.find(file + ": warning: repaired: "), std::string::npos)
                        << r.out;
                EXPECT_NE(r.out.find(file + ": done"), std::string::npos) << r.out;
                if (fs::exists(out / v.file)) {
                    written.push_back(out / v.file);
                    read.push_back(files[i]);
                }
            }
        }
        // What an outside reader finds wrong in a result was wrong in its input already.
        const std::vector<std::pair<int, int>> result = damageOf(written);
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(written[i].filename().string());
            const size_t at =
                static_cast<size_t>(std::find(files.begin(), files.end(), read[i]) - files.begin());
            EXPECT_LE(result[i].first, input[at].first);
            EXPECT_LE(qpdfRank(result[i].second), qpdfRank(input[at].second));
        }
    }
}

TEST(BatchHostileResources, ShortImagesReadPaddedWithZeroAndHoldNothingOfAnEarlierFile) {
    Hostile h;
    // An encrypted page whose text the run decrypts first (secret.pdf, its owner password
    // "owner"): none of it may turn up later.
    const fs::path password = h.file("password.txt");
    fptest::writeFile(password, "owner\n");
    std::vector<fs::path> files = {h.file("secret.pdf")};
    for (const char* name : fptest::kPaddedTwins) {
        files.push_back(h.file(std::string(name) + ".pdf"));
        files.push_back(h.file(std::string(name) + "_padded.pdf"));
    }
    // The images of each file whose data decode to less than their size (mutool show -b).
    std::vector<std::string> oracle = {fptest::python3(), "-c", kShortImages};
    for (size_t i = 1; i < files.size(); ++i)
        oracle.push_back(files[i].string());
    for (const char* more : {"cut_flate.pdf", "short_dct.pdf", "short_ccitt.pdf", "jbig2_short.pdf",
                             "jbig2_sound.pdf"})
        oracle.push_back(h.file(more).string());
    const auto counted = fptest::runProgram(oracle);
    ASSERT_EQ(counted.exitCode, 0) << counted.out;
    std::vector<std::pair<std::string, std::string>> shortImages;
    std::istringstream lines(counted.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        shortImages.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    EXPECT_EQ(shortImages.size(), oracle.size() - 3) << counted.out;
    const std::map<std::string, std::string> expected(shortImages.begin(), shortImages.end());
    // The oracle finds what the fixtures were made to be.
    for (const char* name : fptest::kPaddedTwins) {
        SCOPED_TRACE(name);
        if (std::string(name) != "short_inline_flate")
            EXPECT_NE(expected.at(h.file(std::string(name) + ".pdf").string()), "");
        EXPECT_EQ(expected.at(h.file(std::string(name) + "_padded.pdf").string()), "");
    }
    EXPECT_EQ(expected.at(h.file("short_ccitt.pdf").string()), "5");
    for (const char* more : {"cut_flate.pdf", "short_dct.pdf", "short_ccitt.pdf", "jbig2_short.pdf",
                             "jbig2_sound.pdf"})
        files.push_back(h.file(more));
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path out = h.dir.path() / c.name;
        const auto r =
            fptest::runProgram(h.argv(c, out, files, {"--password-file", password.string()}));
        ASSERT_EQ(r.exitCode, 0) << r.out;
        for (size_t i = 1; i < files.size(); ++i) {
            const fs::path result = out / files[i].filename();
            SCOPED_TRACE(result.filename().string());
            ASSERT_TRUE(fs::exists(result)) << r.out;
            const auto all = fptest::runProgram({"qpdf", "--qdf", "--decode-level=all",
                                                 "--object-streams=disable", result.string(), "-"});
            EXPECT_EQ(all.out.find("Payroll"), std::string::npos);
            EXPECT_EQ(all.out.find("4711 confidential"), std::string::npos);
        }
        // A short image reads as its twin whose data hold the zeros.
        for (const char* name : fptest::kPaddedTwins) {
            SCOPED_TRACE(name);
            const auto same =
                fptest::runProgram({fptest::python3(), "-c", kSameRendering,
                                    (out / (std::string(name) + ".pdf")).string(),
                                    (out / (std::string(name) + "_padded.pdf")).string()});
            EXPECT_EQ(same.out, "same\n");
        }
        // Every image whose data decode short (an outside reader's count) is said padded by
        // every run, whether it reads the image or leaves it as it is; their twins holding the
        // zeros are not, nor are images whose data hold their size.
        for (const auto& [name, objects] : shortImages) {
            SCOPED_TRACE(name);
            const std::string padded =
                name + ": warning: image data end before their image's size and are read padded "
                       "with 0: ";
            const size_t at = r.out.find(padded);
            if (objects.empty() || at == std::string::npos) {
                EXPECT_EQ(objects.empty(), at == std::string::npos) << r.out;
                continue;
            }
            const size_t from = at + padded.size();
            EXPECT_EQ(r.out.substr(from, r.out.find('\n', from) - from),
                      (objects.find(' ') == std::string::npos ? "object " : "objects ") + objects)
                << r.out;
        }
        // So is an inline image's data read short.
        EXPECT_NE(r.out.find("short_inline_flate.pdf: warning: repaired: inline image data "
                             "short of the image's size read padded with 0"),
                  std::string::npos)
            << r.out;
    }
}

TEST(BatchHostileResources, ImagesAreJudgedByTheFilesBytesWhereverARunReadsThem) {
    Hostile h;
    const fs::path file = h.file("shared_images.pdf");
    const auto made = fptest::runProgram({fptest::python3(), "-c", kSharedImages, file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The objects an outside reader decodes short, lowest first.
    std::string objects;
    int shortOnes = 0;
    std::istringstream lines(made.out);
    for (long n = 0, held = 0, size = 0; lines >> n >> held >> size;)
        if (held < size)
            objects += (shortOnes++ ? ", " : "") + std::to_string(n);
    ASSERT_EQ(shortOnes, 3) << made.out; // the image on every page, the soft mask, the last row
    const std::string padded =
        file.string() +
        ": warning: image data end before their image's size and are read padded "
        "with 0: objects " +
        objects + "\n";
    // The colour conversion and trapping read the images (trapping converts the Separation
    // image on each page, beside pages that still place the file's own); spot colours and
    // coating leave them unread: every one names the same objects, once.
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const auto r = fptest::runProgram(h.argv(c, h.dir.path() / c.name, {file}));
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const size_t at = r.out.find(padded);
        EXPECT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("read padded", at + padded.size()), std::string::npos) << r.out;
    }
}

TEST(BatchHostileResources, SizesFromTheFileDecideNoMemory) {
    Hostile h;
    // The child's peak resident memory (ru_maxrss, KiB) after its output.
    const char* const kPeak = R"(
import resource, subprocess, sys
r = subprocess.run(sys.argv[1:], capture_output=True, text=True)
sys.stdout.write(r.stdout + r.stderr)
print('exit', r.returncode, 'peak', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
)";
    const char* const kClaims[] = {
        "wide_gray.pdf",           "ccitt_columns.pdf",      "ccitt_columns_narrow.pdf",
        "samples_bomb.pdf",        "width_2_31_1.pdf",       "jpx_lying.pdf",
        "jbig2_lying.pdf",         "jbig2_flate_lying.pdf",  "jpx_a85_lying.pdf",
        "jbig2_globals_lying.pdf", "inline_jbig2_lying.pdf", "inline_jpx_lying.pdf",
        "jbig2_far_lying.pdf",     "jpx_far_lying.pdf"};
    std::vector<fs::path> files;
    for (const char* f : kClaims)
        files.push_back(h.file(f));
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path out = h.dir.path() / c.name;
        const auto r =
            fptest::runProgram(h.argv(c, out, files, {}, {fptest::python3(), "-c", kPeak}));
        const size_t at = r.out.rfind("exit ");
        ASSERT_NE(at, std::string::npos) << r.out;
        int code = -1;
        long peak = 0;
        std::istringstream(r.out.substr(at + 5)) >> code;
        std::istringstream(r.out.substr(r.out.rfind("peak ") + 5)) >> peak;
        EXPECT_EQ(code, 1) << r.out;
        for (const fs::path& f : files)
            EXPECT_NE(r.out.find(f.string() + ": error: The page content could not be read: "),
                      std::string::npos)
                << r.out;
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory takes its own
        EXPECT_LT(peak, 100 * 1024) << r.out;
        // Refused by name whatever memory is free: the same under a limit of the address space.
        const auto limited =
            fptest::runProgram(h.argv(c, h.dir.path() / (std::string(c.name) + "-limited"), files,
                                      {}, {"prlimit", "--as=1500000000"}));
        EXPECT_EQ(limited.exitCode, 1) << limited.out;
        for (const fs::path& f : files)
            EXPECT_NE(limited.out.find(f.string() + ": error: The page content could not be "
                                                    "read: "),
                      std::string::npos)
                << limited.out;
#else
        (void)peak;
#endif
    }
}
