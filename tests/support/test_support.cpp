/*
 * Runs outside programs for the tests and hands back what they print and how they end, and builds
 * the folders, PDF files and lookups that tests compare against. A program that runs to its end
 * goes through runProgram, or through runProgramOnce when the file it makes may be kept under the
 * build folder and copied out again later. BackgroundRun holds a program that stays alive while a
 * test watches it. Scripts, fixtures and the plug-in are found through sourceDir and binaryDir,
 * which take an environment variable first and otherwise search upward from the running
 * executable.
 */
#include "support/test_support.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fptest {

namespace fs = std::filesystem;

// With FP_TEST_KEEP set, folders are numbered within the process (fptest-1, fptest-2) and one left
// by an earlier run is used again, since create_directories accepts a folder that exists.
TempDir::TempDir() {
    if (const char* keep = std::getenv("FP_TEST_KEEP"); keep && *keep) {
        static int made = 0;
        path_ = fs::path(keep) / ("fptest-" + std::to_string(++made));
        fs::create_directories(path_);
        owner_ = -1; // no process removes it
        return;
    }
    std::string tmpl = (fs::temp_directory_path() / "fptest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this buffer, so path_ may be taken from it
    // only afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    owner_ = getpid();
}

TempDir::~TempDir() {
    // A forked child that runs this destructor has another process id and leaves the folder to its
    // maker; the -1 of a kept folder matches no process.
    if (getpid() != owner_)
        return;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// The type is matched anywhere in a row, so "CID" finds both "CID TrueType" and "CID Type 0C", and
// a font name holding the text counts as well.
std::vector<std::string> pdffontsRowsOfType(const std::string& file, const std::string& type) {
    std::vector<std::string> rows;
    std::istringstream listed(runProgram({"pdffonts", file}).out);
    for (std::string row; std::getline(listed, row);)
        if (row.find(type) != std::string::npos)
            rows.push_back(row);
    return rows;
}

// Standard output and error share one pipe, so r.out holds both in the order written. An empty
// argv, or a pipe or fork that fails, gives back the RunResult as it was default-built.
RunResult runProgram(const std::vector<std::string>& argv) {
    RunResult r;
    if (argv.empty())
        return r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips the exit handlers and the stdio buffers the
        // child inherited from the test process.
        _exit(127);
    }
    // The parent's write end must go first: while it is open, read never reports the end of the
    // output.
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // Drained before waitpid, because a child that fills the pipe blocks until someone reads and
    // would never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program that exits with 3 gives 3; one ended by a signal gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string python3() {
    // An absolute path also serves BackgroundRun, whose execv does not search PATH.
    return "/usr/bin/python3";
}

// Gives the families found in a fixed order, each followed by a space: "DeviceRGB DeviceCMYK " for
// both, an empty string for neither. A tracer that fails gives "trace failed: " and its output,
// which equals none of these.
std::string pageColourFamilies(const std::filesystem::path& pdf) {
    const std::filesystem::path tracer =
        sourceDir() / "tests/tools/colour_management/trace_colours.py";
    const RunResult r = runProgram({python3(), tracer.string(), "--page-only", pdf.string()});
    std::string out;
    for (const char* family : {"DeviceRGB", "DeviceCMYK"})
        if (r.exitCode == 0 &&
            r.out.find(std::string("family ") + family + "\n") != std::string::npos)
            out += std::string(family) + " ";
    return r.exitCode == 0 ? out : "trace failed: " + r.out;
}

BackgroundRun::BackgroundRun(const std::vector<std::string>& argv,
                             const std::filesystem::path& output)
    : output_(output) {
    // A failed fork leaves -1 here, which the other methods take as a program that has ended.
    pid_ = fork();
    if (pid_ == 0) {
        const std::string out = output.string();
        if (!std::freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
}

BackgroundRun::~BackgroundRun() {
    // Once ended() has reaped the program pid_ is -1, so no signal goes to a process id the system
    // may have given to another process. The waitpid after the kill leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string BackgroundRun::output() const {
    return readFile(output_);
}

// Asks `done` before looking for the program's end, so a condition that already holds counts even
// when the program is gone. False means that the program ended or a minute passed first.
bool BackgroundRun::waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The program's end wakes the wait at once (its pidfd turns readable). What `done` asks is
    // another process's state (a window mapped, a file written) that sends no event here, so
    // it is asked again whenever the wait has slept a poll's span without the program ending.
    const int ends = pid_ > 0 ? pidfd_open(pid_, 0) : -1;
    bool met = false;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            met = true;
            break;
        }
        if (ended())
            break;
        pollfd end = {ends, POLLIN, 0};
        // Without a pidfd, poll watches nothing and is a plain sleep of 20 ms.
        poll(ends >= 0 ? &end : nullptr, ends >= 0 ? 1 : 0, 20);
    }
    if (ends >= 0)
        close(ends);
    return met;
}

// Waits up to a minute with a condition that never holds, so only the program's end cuts it short.
// Gives -1 while it still runs, 0 after an ordinary exit, else the signal's number, 9 for SIGKILL.
int BackgroundRun::endingSignal() {
    waitFor([] { return false; });
    if (pid_ > 0)
        return -1;
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

bool BackgroundRun::ended() {
    if (pid_ <= 0)
        return true;
    // With WNOHANG the call returns 0 while the program runs. The status can be collected only
    // once, so status_ keeps it and pid_ is set to -1 to stop a second wait.
    if (waitpid(pid_, &status_, WNOHANG) != pid_)
        return false;
    pid_ = -1;
    return true;
}

// Keeps the output file and printed text of a successful run under a key made from the arguments
// and the contents of the files they name. Use it only for programs whose result depends on
// nothing else: a changed module or environment variable does not change the key.
RunResult runProgramOnce(const std::vector<std::string>& argv, const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A producer that changes a file already there reads it too: run as it is.
    if (fs::exists(out, ec))
        return runProgram(argv);
    uint64_t key = 14695981039346656037ull; // FNV-1a
    auto mix = [&key](const std::string& text) {
        for (unsigned char ch : text)
            key = (key ^ ch) * 1099511628211ull;
        key = (key ^ 0xffu) * 1099511628211ull; // ends each part: ("ab", "c") != ("a", "bc")
    };
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // The output path becomes a fixed mark, so runs that write into different temporary
        // folders share one entry. Only an argument that is the whole path is replaced; "--out="
        // before the path would be hashed as it stands.
        if (arg == out.string()) {
            mix("<out>");
            continue;
        }
        // The argument's text counts besides the contents, so the same input under another path
        // gets another entry.
        mix(arg);
        // The program itself by its name (an installed tool); its arguments by their contents.
        if (i > 0 && !arg.empty() && fs::is_regular_file(arg, ec))
            mix(readFile(arg));
    }
    // At most 4 + 16 + 8 characters and the closing null, 29 in all. An output "a.pdf" gives
    // "run-", 16 hex digits and ".pdf".
    char name[48];
    std::snprintf(name, sizeof name, "run-%016llx%s", static_cast<unsigned long long>(key),
                  out.extension().string().substr(0, 8).c_str());
    const fs::path cached = binaryDir() / "test_fixtures" / name;
    // The file last: a copy is taken only once both are there.
    const fs::path said = cached.string() + ".out";
    if (fs::exists(cached, ec) &&
        fs::copy_file(cached, out, fs::copy_options::overwrite_existing, ec))
        return RunResult{0, readFile(said)};
    RunResult r = runProgram(argv);
    // A failed run, or one that left no regular file, is not kept and runs again next time.
    if (r.exitCode != 0 || !fs::is_regular_file(out, ec))
        return r;
    // Written beside and renamed: a case running beside this one reads them whole or not at all.
    fs::create_directories(cached.parent_path(), ec);
    // The process id keeps two processes that fill the same entry from writing into one partial
    // file.
    const std::string partial = "." + std::to_string(getpid());
    writeFile(said.string() + partial, r.out);
    fs::rename(said.string() + partial, said, ec);
    // The file is published only if the text beside it was; trouble in storing either leaves the
    // result of the run unchanged.
    if (!ec &&
        fs::copy_file(out, cached.string() + partial, fs::copy_options::overwrite_existing, ec))
        fs::rename(cached.string() + partial, cached, ec);
    return r;
}

// A sole argument that names nothing existing is taken as the output file, and the run may then
// come from the stored ones. If it was no path at all, such as "3", the script still runs and
// nothing is stored, as no such file appears. Other argument lists run each time.
RunResult runPythonScript(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{python3(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::error_code ec;
    if (args.size() == 1 && !args[0].empty() && !std::filesystem::exists(args[0], ec))
        return runProgramOnce(argv, args[0]);
    return runProgram(argv);
}

// Page numbers go on across the runs: {2, 3} is passed as "2,3" and gives pages P1 to P5, with
// outline entries, if asked for, at P1 and P3. reportlab's invariant=1 keeps the time of writing
// out of the file, so equal arguments give equal bytes.
RunResult writeNumberedRunsPdf(const std::filesystem::path& file, const std::vector<int>& runs,
                               bool outlines) {
    std::string lengths;
    for (const int n : runs)
        lengths += (lengths.empty() ? "" : ",") + std::to_string(n);
    return runProgramOnce(
        {python3(), "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "outlines = sys.argv[3] == '1'\n"
         "w, h = 595.2756, 841.8898\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(w, h), invariant=1)\n"
         "n = 0\n"
         "for r, per in enumerate(map(int, sys.argv[2].split(',')), 1):\n"
         "    for p in range(per):\n"
         "        n += 1\n"
         "        if p == 0 and outlines:\n"
         "            c.bookmarkPage('r%d' % r)\n"
         "            c.addOutlineEntry('vPDF Record %d' % r, 'r%d' % r, level=0)\n"
         "        c.setFont('Helvetica', 24)\n"
         "        c.drawCentredString(w / 2, h / 2, 'P%d' % n)\n"
         "        c.showPage()\n"
         "c.save()\n",
         file.string(), lengths, outlines ? "1" : "0"},
        file);
}

namespace {

// The build folder is the nearest folder above the running program that holds CMakeCache.txt,
// and the source folder is the one that cache names. They are found at run time, not compiled
// in, so that the objects of two clones are alike and a fresh clone hits the compiler cache.
const fs::path& buildFolderOfThisProgram() {
    // Searched once per process; if the search throws, the static stays unset and the next call
    // searches again.
    static const fs::path found = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            for (fs::path d = exe.parent_path(); !d.empty(); d = d.parent_path()) {
                if (fs::exists(d / "CMakeCache.txt", ec))
                    return d;
                // The root is its own parent, so without this stop the loop would never end.
                if (d == d.root_path())
                    break;
            }
        }
        throw std::runtime_error("no CMakeCache.txt above " + exe.string() +
                                 "; set FP_BINARY_DIR and FP_SOURCE_DIR");
    }();
    return found;
}

// Reads the cache above the running program, not the one in FP_BINARY_DIR: setting that variable
// alone does not move the source folder.
const fs::path& sourceFolderOfThisBuild() {
    static const fs::path found = [] {
        const fs::path cache = buildFolderOfThisProgram() / "CMakeCache.txt";
        std::ifstream in(cache);
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key, 0) == 0)
                return fs::path(line.substr(key.size()));
        throw std::runtime_error(cache.string() + " names no source folder; set FP_SOURCE_DIR");
    }();
    return found;
}

} // namespace

fs::path sourceDir() {
    const char* s = std::getenv("FP_SOURCE_DIR");
    return s ? fs::path(s) : sourceFolderOfThisBuild();
}

fs::path binaryDir() {
    const char* s = std::getenv("FP_BINARY_DIR");
    return s ? fs::path(s) : buildFolderOfThisProgram();
}

std::string builtFile(const char* inBuild) {
    return (binaryDir() / inBuild).string();
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content; the folder must already exist.
void writeFile(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::string withKeyValue(const std::string& keyFile, const std::string& key,
                         const std::string& value) {
    // The newline put in front lets the first line match like the others, and keeps key "b" from
    // matching inside "ab=". It is taken off again by substr(1).
    std::string text = "\n" + keyFile;
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        throw std::invalid_argument("the key file has no line of " + key);
    const size_t end = text.find('\n', at + 1);
    // The range replaced starts at the newline before the key and stops short of the next one.
    // Setting b to 3 in "a=1\nb=2" finds at = 4 and no end, and gives "a=1\nb=3". Only the first
    // line of the key changes.
    return text
        .replace(at, end == std::string::npos ? std::string::npos : end - at,
                 "\n" + key + "=" + value)
        .substr(1);
}

// A script that fails gives an empty string, so a test comparing two files must also check that
// the result is not empty, or two failures would look equal.
std::string qpdfPages(const fs::path& file, bool drawn, const std::string& withoutToolsKeys) {
    std::vector<std::string> argv = {
        python3(), (sourceDir() / "tests/support/qpdf_pages.py").string(), file.string()};
    if (drawn)
        argv.push_back("--drawn");
    if (!withoutToolsKeys.empty())
        argv.push_back("--without-tools-keys=" + withoutToolsKeys);
    const RunResult r = runProgram(argv);
    return r.exitCode == 0 ? r.out : std::string();
}

fs::path supportScript(const std::string& name) {
    return sourceDir() / "tests" / "support" / name;
}

// The exit code is dropped, but runProgram collects standard error too, so a script's error
// message shows up in the text returned.
std::string sameObjects(const fs::path& a, const fs::path& b) {
    return runProgram(
               {python3(), supportScript("same_objects.py").string(), a.string(), b.string()})
        .out;
}

// The script's "make" run prints the names of the PDFs it wrote, split here at white space, and a
// "plates" run for each gives the expected plates. The list is all or nothing: pages_ is set only
// after every run succeeded, otherwise it stays unset and why_ holds the failing run's output.
ColourFamilyPages::ColourFamilyPages() {
    const std::string profiles = (binaryDir() / "plug_ins" / "profiles").string();
    const std::string press = profiles + "/FOGRA39_coated.icc", rgb = profiles + "/sRGB.icc";
    const std::string script = supportScript("colour_families.py").string();
    const std::string folder = folder_.path().string();
    const RunResult made = runProgram({python3(), script, "make", folder, press});
    std::vector<ColourFamilyPage> pages;
    std::istringstream names(made.exitCode == 0 ? made.out : std::string());
    why_ = made.exitCode == 0 ? std::string() : made.out;
    for (std::string name; names >> name;) {
        const fs::path file = folder_ / (name + ".pdf");
        const RunResult oracle =
            runProgram({python3(), script, "plates", file.string(), press, rgb, folder});
        if (oracle.exitCode != 0) {
            why_ = oracle.out;
            return;
        }
        // The expected plates are the first line of the script's output, except for "calgray",
        // where "Black" is set here.
        pages.push_back(
            {name, file,
             name == "calgray" ? "Black" : oracle.out.substr(0, oracle.out.find('\n'))});
    }
    pages_ = std::move(pages);
}

std::map<std::string, std::string> pdffontsEmbedded(const fs::path& file) {
    const RunResult r = runProgram({"pdffonts", file.string()});
    std::map<std::string, std::string> out;
    std::istringstream lines(r.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        // The first two lines are the column heads and the dashes below them.
        if (++row <= 2)
            continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        // name type [type...] encoding emb sub uni object ID
        if (w.size() >= 7)
            out[w[0]] = w[w.size() - 5];
    }
    return out;
}

// Each line is read up to its first word that is no number: "1 2 x 3" gives {1, 2}. Lines that
// start with other text give no row, so row indexes need not match line numbers.
std::vector<std::vector<double>> numberRows(const std::string& text) {
    std::vector<std::vector<double>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> v;
        double d;
        while (fields >> d)
            v.push_back(d);
        if (!v.empty())
            out.push_back(v);
    }
    return out;
}

// Builds a plug-in folder in `dir` that holds the given files and links to the rest of the built
// one, and returns the plug-in's path there.
std::filesystem::path pluginWith(const std::filesystem::path& dir,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    const fs::path built = binaryDir() / "plug_ins";
    const fs::path plug = dir / "plug_ins";
    std::set<std::string> own = {"folioprep21.so"};
    for (const auto& [path, text] : files) {
        // The first part of the path is what the test owns: "profiles/a.icc" claims all of
        // "profiles", so the built folder of that name is not linked and its other files are
        // absent.
        own.insert(fs::path(path).begin()->string());
        fs::create_directories((plug / path).parent_path());
        std::ofstream(plug / path) << text;
    }
    std::error_code ec;
    // A hard link has a path of its own in the new folder, where a symbolic link would resolve
    // back to the built one. It cannot cross file systems, hence the copy.
    fs::create_hard_link(built / "folioprep21.so", plug / "folioprep21.so", ec);
    if (ec)
        fs::copy_file(built / "folioprep21.so", plug / "folioprep21.so");
    for (const auto& entry : fs::directory_iterator(built))
        if (!own.count(entry.path().filename().string()))
            fs::create_symlink(entry.path(), plug / entry.path().filename());
    return plug / "folioprep21.so";
}

// Writing past the limit raises SIGXFSZ, which ends a process by default; ignored, it lets the
// write fail with an error instead. Both settings hold for the whole process and pass to programs
// started meanwhile.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    soft_ = limit.rlim_cur;
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again
    // in the destructor.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("the file size limit cannot be set");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = soft_;
    // The limit goes back before the handler, so the signal is not deadly again while the low
    // limit still holds.
    setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, handler_);
}

} // namespace fptest
