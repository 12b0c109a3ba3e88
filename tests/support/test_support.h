// Helpers shared by the test executables: temporary folders, running programs, paths.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fptest {

// A fresh folder under the system temp folder, removed with its contents on destruction.
// With FP_TEST_KEEP set, the folders are FP_TEST_KEEP/fptest-1, -2, ... in the order made, and
// stay: tests/identity compares what the same test of two builds wrote.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    // A forked child (a host session, a runProgram child before exec) leaves the folder to the
    // process that made it, so a folder kept for the whole program can be a static.
    int owner_;
};

struct RunResult {
    int exitCode = -1; // -1 when the program could not be started or was killed
    std::string out;   // stdout and stderr together
};

// Runs argv[0] with arguments, no shell involved; output captured.
RunResult runProgram(const std::vector<std::string>& argv);
// The rows of pdffonts' list of the file's fonts whose type is `type` ("CID TrueType").
std::vector<std::string> pdffontsRowsOfType(const std::string& file, const std::string& type);

// The process's file size limit at `bytes` while the object lives, with the signal of a write
// past it ignored: such a write fails as it does on a full disk (EFBIG), and the test goes on.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long soft_ = 0;
    void (*handler_)(int) = nullptr;
};

// A program run in the background (argv, no shell), its standard output and error going to
// `output`; killed when the object goes, should it still run.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string>& argv, const std::filesystem::path& output);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    int pid() const { return pid_; }
    std::string output() const;
    // Polls `done` while the program runs; false when it ended first, or when a minute passed
    // (a guard against a hang, never a measure).
    bool waitFor(const std::function<bool()>& done);
    // The signal that ended the program once it ended; 0 when it exited, -1 when it still ran
    // a minute later.
    int endingSignal();

private:
    bool ended();
    int pid_ = -1;
    int status_ = 0;
    std::filesystem::path output_;
};

// Runs a fixture's producer (argv, no shell) that writes `out`, one of its arguments, once per
// build folder; the other times `out` is a copy of the file it wrote. The key is the arguments
// other than `out` and the contents of those that name files (the script, its inputs), so the
// producer must write the same file whenever it runs on them (what the case reads of it). A run
// that fails or writes nothing is not kept; a copy answers exit code 0 and the first run's output.
RunResult runProgramOnce(const std::vector<std::string>& argv, const std::filesystem::path& out);

// Debian's Python running the script (-c) with the arguments. A script given one path that is
// not there yet can only be writing it: a fixture, made once per build folder through
// runProgramOnce (the cases drawing the same page share it, and a program's 144-dpi run makes
// the same ones again). Such a script must draw the same file whenever it runs.
RunResult runPythonScript(const std::string& script, const std::vector<std::string>& args);

// Which of DeviceRGB and DeviceCMYK the pages' own content paints with, as mutool trace reads it
// (tests/tools/colour_management/trace_colours.py --page-only: a run's note left out), each
// followed by a blank: "DeviceRGB DeviceCMYK ", "DeviceCMYK ", ...
std::string pageColourFamilies(const std::filesystem::path& pdf);

// True when the program is on PATH.
bool haveProgram(const std::string& name);

// Debian's interpreter, whose modules come from python3-* packages.
std::string python3();

// Source and build roots: FP_SOURCE_DIR / FP_BINARY_DIR when set, else the build folder that
// holds the running program and the source folder its CMake cache names.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// A file the build made, by its path below the build folder. The build passes such paths
// relative ($<PATH:RELATIVE_PATH,...>), so that no object holds the clone's own path.
std::string builtFile(const char* inBuild);

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& data);

// A key file's text with the value of KEY's line replaced (the first line "KEY=..."); throws
// std::invalid_argument when no line holds the key, so a case never tests an unchanged file.
std::string withKeyValue(const std::string& keyFile, const std::string& key,
                         const std::string& value);

// Each page as qpdf --json reads it (tests/support/qpdf_pages.py), one line a page: its
// dictionary with references followed, its content as one text or, with drawn, as mutool draws
// it; empty when qpdf cannot read the file. withoutToolsKeys ("/CD,/TO")
// leaves those keys out of each page's "KRVS_Tools" record, and the record when it empties.
std::string qpdfPages(const std::filesystem::path& file, bool drawn = false,
                      const std::string& withoutToolsKeys = {});

// A script or file of tests/support, by its name.
std::filesystem::path supportScript(const std::string& name);

// Whether the two files hold the same objects as qpdf --json reads them (tests/support/
// same_objects.py: numbering, the /ID and a save's dates aside): "same\n", else the first road
// where they differ.
std::string sameObjects(const std::filesystem::path& a, const std::filesystem::path& b);

// One page of each colour family, written into a folder of its own by
// tests/support/colour_families.py, and the process plates Ghostscript's tiffsep inks on it
// printing to the build's installed press profiles (FOGRA39 coated, sRGB), as "Cyan Magenta ..."
// in that order: what the ink lists answer, but for CalGray, which tiffsep converts into all four
// inks and the lists put on Black (plates says Black there). No pages, with the script's output
// in why(), when a step fails.
struct ColourFamilyPage {
    std::string name;
    std::filesystem::path file;
    std::string plates;
};
class ColourFamilyPages {
public:
    ColourFamilyPages();
    const std::vector<ColourFamilyPage>& pages() const { return pages_; }
    const std::string& why() const { return why_; }
    // The folder of the pages, where a test may write files of its own.
    const TempDir& folder() const { return folder_; }

private:
    TempDir folder_;
    std::vector<ColourFamilyPage> pages_;
    std::string why_;
};

// The "emb" column of pdffonts per font name.
std::map<std::string, std::string> pdffontsEmbedded(const std::filesystem::path& file);

// A4 pages drawn by ReportLab, numbered "P1", "P2", ... on through runs of the lengths given;
// with outlines each run starts with a top-level bookmark "vPDF Record N", as the records of a
// variable-data job are marked.
RunResult writeNumberedRunsPdf(const std::filesystem::path& file, const std::vector<int>& runs,
                               bool outlines);

// The numbers of each non-empty line of a tool's output, one row per line.
std::vector<std::vector<double>> numberRows(const std::string& text);

// A plug-in folder of its own in dir: the built module (linked, else copied), the files given
// (path in the folder, text) and the rest of the built plug-in folder. A folder that holds a
// given file holds only the files given. Answers the module's path, for fphost's --plugin.
std::filesystem::path pluginWith(const std::filesystem::path& dir,
                                 const std::vector<std::pair<std::string, std::string>>& files);

} // namespace fptest
