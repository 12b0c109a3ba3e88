// fphost: the PDF host stand-in. Loads the plug-in, opens documents and runs the user interface
// (or, headless, reports what it did and exits).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <mupdf/fitz/version.h>

#include "batch/batch_keys.h"
#include "core/app_run.h"
#include "core/host.h"
#include "core/plugin_loader.h"

namespace {

// fphost's options: what `fphost --help` prints and the man page's OPTIONS.
struct OptionDoc {
    const char* option;
    const char* text;
};
constexpr OptionDoc kOptions[] = {
    {"--plugin PATH", "load this plug-in module instead of plug_ins/folioprep21.so"},
    {"--no-plugin", "run without any plug-in"},
    {"--headless", "no windows, even when a display is available; report what was done and exit"},
    {"--verbose", "headless: report the plug-in's tables, handshake and registrations as well"},
    {"--language CODE", "user-interface language as a host code such as ENU or DEU (default: the "
                        "locale's, by LC_ALL, LC_MESSAGES or LANG)"},
    {"--app-version MAJOR.MINOR", "the application version the host reports (default 21.0)"},
    {"--script FILE", "play the clicks, drags and keys of FILE into the page view"},
    {"--exit-after-script", "end the run when the script has played"},
    {"--password-file FILE", "open encrypted files with the password in the first line of FILE "
                             "(in window mode the host asks in a dialog)"},
    {"--version", "print the version and exit"},
    {"-h, --help", "show this help"},
};
constexpr OptionDoc kBatchOptions[] = {
    {"--params FILE", "the command's parameters, one \"key = value\" line each (\"#\" starts a "
                      "comment line); fphost batch COMMAND --help lists the keys"},
    {"-o OUTDIR", "save the results into OUTDIR (made when missing)"},
    {"--in-place", "replace each input with its result, once the result is saved whole"},
    {"--list", "list the registered commands, each with what it does"},
    {"--reference FORMAT", "print a reference made from the commands' key tables: man (the "
                           "man page), keys COMMAND or exit-codes (Markdown tables)"},
};

constexpr const char* kSynopsis[] = {
    "fphost [options] [FILE.pdf ...]",
    "fphost batch [options] COMMAND [--params FILE] [-o OUTDIR | --in-place] IN.pdf...",
    "fphost batch [options] COMMAND --help",
    "fphost batch [options] --list",
    "fphost batch [options] --reference FORMAT [COMMAND]",
};

constexpr const char* kDescription =
    "Runs the PDF host with the Folioprep plug-in and opens the files given.";
constexpr const char* kBatchDescription =
    "batch runs the registered batch-sequence command COMMAND over the files, headless, and "
    "saves each result. Results go into OUTDIR, else beside each input as NAME-COMMAND.pdf; a "
    "result never replaces an input (unless --in-place) nor another result: such a run is "
    "refused before anything is written.";

// Each option with its text in words wrapped at 79 columns, from column 28 on.
void printOptions(FILE* out, const OptionDoc* options, size_t count) {
    constexpr size_t kColumn = 28, kWidth = 79;
    for (size_t i = 0; i < count; ++i) {
        std::string line = std::string("  ") + options[i].option;
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
        size_t used = kColumn;
        std::string word;
        for (const char* c = options[i].text;; ++c) {
            if (*c && *c != ' ') {
                word += *c;
                continue;
            }
            if (used > kColumn && used + 1 + word.size() > kWidth) {
                line += "\n" + std::string(kColumn, ' ');
                used = kColumn;
            }
            line += (used > kColumn ? " " : "") + word;
            used += (used > kColumn ? 1 : 0) + word.size();
            word.clear();
            if (!*c)
                break;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

void usage(FILE* out) {
    for (size_t i = 0; i < std::size(kSynopsis); ++i)
        std::fprintf(out, "%s%s\n", i == 0 ? "usage: " : "       ", kSynopsis[i]);
    std::fprintf(out, "\n%s\n\noptions:\n", kDescription);
    printOptions(out, kOptions, std::size(kOptions));
    std::fprintf(out, "\nbatch: runs a batch command over files headless (fphost batch --list "
                      "names the\ncommands, fphost batch COMMAND --help gives its keys and exit "
                      "codes).\n");
    printOptions(out, kBatchOptions, std::size(kBatchOptions));
}

// The man page up to its batch commands' section, which the commands' key tables give.
std::string manHead() {
    using fphost::manEscape;
    std::string page =
        ".TH FPHOST 1 \"\" \"Folioprep " FP_VERSION "\" \"User Commands\"\n"
        ".SH NAME\nfphost \\- the PDF host of the Folioprep prepress plug-in, and its "
        "batch commands\n.SH SYNOPSIS\n";
    for (const char* line : kSynopsis)
        page += ".br\n" + manEscape(line) + "\n";
    page += ".SH DESCRIPTION\n" + manEscape(kDescription) + "\n.PP\n" +
            manEscape(kBatchDescription) + "\n.SH OPTIONS\n";
    for (const OptionDoc& o : kOptions)
        page += ".TP\n.B " + manEscape(o.option) + "\n" + manEscape(o.text) + ".\n";
    page += ".SS batch\n";
    for (const OptionDoc& o : kBatchOptions)
        page += ".TP\n.B " + manEscape(o.option) + "\n" + manEscape(o.text) + ".\n";
    return page;
}

// The man page after its exit status.
std::string manTail() {
    return ".SH ENVIRONMENT\n"
           ".TP\n.B KV_STD_USERDATA\n"
           "the user's data folder of the plug-in (sets, ink tables, profiles, settings); "
           "without it \\fB$XDG_CONFIG_HOME/Korvantis/Folioprep\\fR, else "
           "\\fB~/.config/Korvantis/Folioprep\\fR.\n"
           ".TP\n.B DISPLAY\nwithout a display the host runs headless.\n"
           ".SH FILES\n"
           ".TP\n.B plug_ins/\nbeside the program's folder: the plug-in and its installation "
           "(the sets, tables and profiles a user's folder lacks are taken from there).\n"
           ".SH SEE ALSO\n.BR mdserver (1)\n";
}

std::string defaultPluginPath(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0);
    return (exe.parent_path().parent_path() / "plug_ins" / "folioprep21.so").string();
}

} // namespace

int main(int argc, char** argv) {
    fphost::RunOptions opts;
    std::string pluginPath;
    bool noPlugin = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "batch") == 0) {
        opts.batch = true;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (opts.batch && a == "--list") {
            opts.batchOptions.list = true;
        } else if (opts.batch && a == "--reference" && i + 1 < argc) {
            opts.batchOptions.reference = argv[++i];
            opts.batchOptions.manHead = manHead();
            opts.batchOptions.manTail = manTail();
        } else if (opts.batch && (a == "-h" || a == "--help") &&
                   !opts.batchOptions.command.empty()) {
            opts.batchOptions.help = true;
        } else if (a == "--version") {
            std::printf("fphost %s (Folioprep %s), MuPDF %s\n", FP_VERSION, FP_VERSION, FZ_VERSION);
            return 0;
        } else if (a == "--verbose") {
            opts.verbose = true;
        } else if (opts.batch && a == "--params" && i + 1 < argc) {
            opts.batchOptions.paramsFile = argv[++i];
        } else if (opts.batch && a == "-o" && i + 1 < argc) {
            opts.batchOptions.outDir = argv[++i];
        } else if (opts.batch && a == "--in-place") {
            opts.batchOptions.inPlace = true;
        } else if (a == "--password-file" && i + 1 < argc) {
            opts.passwordFile = argv[++i];
        } else if (a == "--script" && i + 1 < argc) {
            opts.scriptFile = argv[++i];
        } else if (a == "--exit-after-script") {
            opts.exitAfterScript = true;
        } else if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--plugin" && i + 1 < argc) {
            pluginPath = argv[++i];
        } else if (a == "--no-plugin") {
            noPlugin = true;
        } else if (a == "--headless") {
            opts.headless = true;
        } else if (a == "--language" && i + 1 < argc) {
            opts.language = argv[++i];
            if (opts.language.size() != 3 ||
                !std::all_of(opts.language.begin(), opts.language.end(),
                             [](unsigned char c) { return std::isalpha(c); })) {
                std::fprintf(stderr, "fphost: --language wants a three-letter code such as ENU\n");
                return 2;
            }
        } else if (a == "--app-version" && i + 1 < argc) {
            int major = 0, minor = 0;
            char extra = 0;
            if (std::sscanf(argv[++i], "%d.%d%c", &major, &minor, &extra) != 2 || major < 0 ||
                major > 32767 || minor < 0 || minor > 32767) {
                std::fprintf(stderr, "fphost: --app-version wants MAJOR.MINOR, not %s\n", argv[i]);
                return 2;
            }
            opts.appVersionMajor = major;
            opts.appVersionMinor = minor;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "fphost: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else if (opts.batch && opts.batchOptions.command.empty() && !opts.batchOptions.list &&
                   (opts.batchOptions.reference.empty() || opts.batchOptions.reference == "keys")) {
            opts.batchOptions.command = a;
        } else if (opts.batch) {
            opts.batchOptions.files.push_back(a);
        } else {
            opts.files.push_back(a);
        }
    }
    if (opts.batchOptions.inPlace && !opts.batchOptions.outDir.empty()) {
        std::fprintf(stderr, "fphost batch: -o and --in-place exclude each other\n");
        return 2;
    }
    if (opts.batch && !opts.batchOptions.list && opts.batchOptions.reference.empty() &&
        opts.batchOptions.command.empty()) {
        usage(stderr);
        return 2;
    }
    if (!noPlugin)
        opts.pluginPaths.push_back(pluginPath.empty() ? defaultPluginPath(argv[0]) : pluginPath);
    return fphost::runHost(opts);
}
