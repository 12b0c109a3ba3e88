// The batch commands on the road a shop walks in its first week, over files of independent
// producers made here (tests/support/office_files.py): LibreOffice Writer and Draw (one file
// whose two pages and transparency group share one Resources object, its TrueType text over
// filled frames), cairo, ReportLab (a Separation spot beside a photo) and Ghostscript, each also
// with object streams and linearized by qpdf. Every command fphost lists runs with its minimal
// parameters and an empty user folder. The oracles are independent tools: sha256sum (the inputs
// stay as they were; a second run over the outputs says "(unchanged)" and writes them byte for
// byte), qpdf --check (every output), pdftotext (every output still reads as its input's words,
// trapped text written as outlines too).
// A run whose results cannot be written (the file size limit of the process at a few
// kilobytes) fails every file, saying why, and leaves no file, whole or half, behind.
#include <gtest/gtest.h>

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

// The producers' files, made once per build folder as one archive, and a fresh user folder.
struct OfficeFiles {
    OfficeFiles() {
        files = shelltest::unpackedScriptFiles("office_files.py", dir.path());
        fs::create_directories(user);
    }
    fptest::TempDir dir;
    fs::path user = dir.path() / "user";
    std::vector<fs::path> files;
};

struct Command {
    const char* name;
    const char* params; // the minimal parameters file
};

const Command kCommands[] = {
    {"KRVS_BATCH_CMM_21", "ColMSet = Standard EURO\n"},
    {"KRVS_BATCH_Spot_21", "SpotSet = Default\n"},
    {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n"},
    {"KRVS_BATCH_Trap_21", ""},
};

// fphost batch over the files, its results placed as `where` says ("-o" and a folder, or
// "--in-place"), under the umask 022; `limit`: the file size limit in kilobytes (0: none), its
// signal ignored so that a write past it fails as a full disk does.
fptest::RunResult batchPlaced(const OfficeFiles& m, const Command& c, const fs::path& params,
                              const std::vector<std::string>& where,
                              const std::vector<fs::path>& files, int limit = 0) {
    fptest::writeFile(params, c.params);
    std::vector<std::string> argv = {
        "bash",
        "-c",
        "umask 022; " + (limit
                             ? "trap '' XFSZ; ulimit -f " + std::to_string(limit) + "; exec \"$@\""
                             : std::string("exec \"$@\"")),
        "batch",
        "env",
        "KV_STD_USERDATA=" + m.user.string(),
        (fptest::binaryDir() / "bin" / "fphost").string(),
        "batch",
        c.name,
        "--params",
        params.string()};
    argv.insert(argv.end(), where.begin(), where.end());
    for (const fs::path& f : files)
        argv.push_back(f.string());
    return fptest::runProgram(argv);
}

// fphost batch over the files into the folder.
fptest::RunResult batch(const OfficeFiles& m, const Command& c, const fs::path& out,
                        const std::vector<fs::path>& files, int limit = 0) {
    fs::create_directories(out.parent_path());
    return batchPlaced(m, c, out.string() + ".params", {"-o", out.string()}, files, limit);
}

// "644 regular file": the mode and kind stat gives, a link not followed.
std::string modeAndKind(const fs::path& file) {
    std::string out = fptest::runProgram({"stat", "-c", "%a %F", file.string()}).out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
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

// The words pdftotext reads, sorted: where a command moves no text, the same before and after.
std::vector<std::string> words(const fs::path& file) {
    const auto r = fptest::runProgram({"pdftotext", file.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string w; in >> w;)
        out.push_back(w);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> under(const fs::path& folder, const std::vector<fs::path>& files) {
    std::vector<fs::path> out;
    for (const fs::path& f : files)
        out.push_back(folder / f.filename());
    return out;
}

} // namespace

TEST(BatchUserRoad, EveryCommandOverEveryProducersFileAndAgainOverItsOutput) {
    const OfficeFiles m;
    ASSERT_EQ(m.files.size(), 18u);
    const auto inputs = digests(m.files);
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path base = m.dir.path() / c.name;
        const auto first = batch(m, c, base / "once", m.files);
        ASSERT_EQ(first.exitCode, 0) << first.out;
        EXPECT_EQ(digests(m.files), inputs) << "an input was changed";
        const std::vector<fs::path> once = under(base / "once", m.files);
        for (size_t i = 0; i < once.size(); ++i) {
            SCOPED_TRACE(once[i].filename().string());
            const auto check = fptest::runProgram({"qpdf", "--check", once[i].string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            EXPECT_EQ(modeAndKind(once[i]), "644 regular file");
            const std::vector<std::string> read = words(m.files[i]);
            EXPECT_FALSE(read.empty());
            EXPECT_EQ(words(once[i]), read);
        }
        const auto second = batch(m, c, base / "twice", once);
        ASSERT_EQ(second.exitCode, 0) << second.out;
        const std::vector<fs::path> twice = under(base / "twice", m.files);
        const auto before = digests(once), after = digests(twice);
        for (size_t i = 0; i < once.size(); ++i) {
            SCOPED_TRACE(once[i].filename().string());
            EXPECT_NE(second.out.find(once[i].string() + ": done -> " + twice[i].string() +
                                      " (unchanged)\n"),
                      std::string::npos)
                << second.out;
            EXPECT_EQ(after.at(twice[i].string()), before.at(once[i].string()));
            // A result copied as read is as readable as one saved, not the 0600 of a
            // temporary file.
            EXPECT_EQ(modeAndKind(twice[i]), "644 regular file");
        }
    }
}

// Both roads of writing a result fail: a file the command changed (saved) and one it left as it
// was (copied as read, as the spot set "Default" leaves every file). Each says why on its line:
// the file would pass the system's size limit.
TEST(BatchUserRoad, AResultThatCannotBeWrittenFailsSayingWhyAndLeavesNothing) {
    const OfficeFiles m;
    ASSERT_FALSE(m.files.empty());
    const auto inputs = digests(m.files);
    std::string roads; // "s" a result saved, "c" one copied as read
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path out = m.dir.path() / c.name;
        fs::create_directories(out);
        const auto r = batch(m, c, out, m.files, 2);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        for (const fs::path& f : m.files) {
            SCOPED_TRACE(f.filename().string());
            const std::string target = (out / f.filename()).string();
            const bool saved = r.out.find(f.string() + ": failed: cannot save " + target +
                                          ": The file would be larger than the system "
                                          "allows.") != std::string::npos;
            const bool copied =
                r.out.find(f.string() + ": failed: cannot write " + target +
                           ": File too large; nothing was written for it\n") != std::string::npos;
            EXPECT_TRUE(saved || copied) << r.out;
            // The spot set changes none of these files.
            if (std::string(c.name) == "KRVS_BATCH_Spot_21")
                EXPECT_TRUE(copied) << r.out;
            roads += saved ? "s" : copied ? "c" : "";
        }
        EXPECT_NE(r.out.find("0 of " + std::to_string(m.files.size()) + " files done, " +
                             std::to_string(m.files.size()) + " failed"),
                  std::string::npos)
            << r.out;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out))
            left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_EQ(digests(m.files), inputs) << "an input was changed";
    }
    EXPECT_NE(roads.find('s'), std::string::npos);
    EXPECT_NE(roads.find('c'), std::string::npos);
}

// A symbolic link where a result goes is replaced by the result, never written through: one left
// in the output folder naming another file (a text file, a name not there yet), and the links
// of a folder of links run over in place. What the links name keeps its bytes and its mode; the
// spot set "Default" changes nothing, so in place it writes nothing and its links stay. Oracles:
// stat (links not followed), readlink, sha256sum, qpdf --check.
TEST(BatchUserRoad, ALinkWhereAResultGoesIsReplacedAndWhatItNamesStays) {
    const OfficeFiles m;
    ASSERT_GE(m.files.size(), 3u);
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const fs::path base = m.dir.path() / c.name, shared = base / "shared", job = base / "job",
                       out = base / "out", other = base / "other.txt";
        fs::create_directories(shared);
        fs::create_directories(job);
        fs::create_directories(out);
        fptest::writeFile(other, "not a result\n");
        fs::permissions(other, fs::perms(0600));
        fs::create_symlink("../other.txt", out / m.files[0].filename());
        fs::create_symlink(base / "absent.pdf", out / m.files[1].filename());
        const auto byO =
            batchPlaced(m, c, base / "params", {"-o", out.string()}, {m.files[0], m.files[1]});
        ASSERT_EQ(byO.exitCode, 0) << byO.out;
        for (size_t i = 0; i < 2; ++i) {
            const fs::path result = out / m.files[i].filename();
            SCOPED_TRACE(result.string());
            EXPECT_EQ(modeAndKind(result), "644 regular file");
            const auto check = fptest::runProgram({"qpdf", "--check", result.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
        }
        EXPECT_EQ(fptest::readFile(other), "not a result\n");
        EXPECT_EQ(modeAndKind(other), "600 regular file");
        EXPECT_FALSE(fs::exists(base / "absent.pdf"));

        std::vector<fs::path> real, links;
        for (size_t i = 0; i < 3; ++i) {
            const std::string name = m.files[i].filename().string();
            real.push_back(shared / name);
            fs::copy_file(m.files[i], real.back());
            fs::permissions(real.back(), fs::perms(0640));
            links.push_back(job / name);
            fs::create_symlink("../shared/" + name, links.back());
        }
        const auto before = digests(real);
        const auto inPlace = batchPlaced(m, c, base / "params", {"--in-place"}, links);
        ASSERT_EQ(inPlace.exitCode, 0) << inPlace.out;
        EXPECT_EQ(digests(real), before) << "a file a link names was written";
        const bool changes = std::string(c.name) != "KRVS_BATCH_Spot_21";
        for (size_t i = 0; i < real.size(); ++i) {
            SCOPED_TRACE(links[i].string());
            EXPECT_EQ(modeAndKind(real[i]), "640 regular file");
            if (!changes) {
                EXPECT_EQ(fptest::runProgram({"readlink", links[i].string()}).out,
                          "../shared/" + real[i].filename().string() + "\n");
                continue;
            }
            EXPECT_EQ(modeAndKind(links[i]), "644 regular file");
            const auto check = fptest::runProgram({"qpdf", "--check", links[i].string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(job), fs::directory_iterator()), 3)
            << "nothing is left beside the results";
    }
}
