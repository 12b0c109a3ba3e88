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

#include "core/app_run.h"
#include "core/host.h"
#include "core/plugin_loader.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: fphost [options] [FILE.pdf ...]\n"
                 "       fphost batch [options] COMMAND [--params FILE] [-o OUTDIR | --in-place]\n"
                 "                    IN.pdf...\n"
                 "       fphost batch [options] --list\n"
                 "\n"
                 "Runs the PDF host with the Folioprep plug-in and opens the files given.\n"
                 "\n"
                 "options:\n"
                 "  --plugin PATH   load this plug-in module instead of plug_ins/folioprep21.so\n"
                 "  --no-plugin     run without any plug-in\n"
                 "  --headless      no windows, even when a display is available; report what\n"
                 "                  was done and exit\n"
                 "  --language CODE user-interface language as a host code such as ENU or DEU\n"
                 "                  (default: the locale's, by LC_ALL, LC_MESSAGES or LANG)\n"
                 "  --app-version MAJOR.MINOR  the application version the host reports\n"
                 "                  (default 21.0)\n"
                 "  --script FILE   play the clicks, drags and keys of FILE into the page view\n"
                 "  --exit-after-script  end the run when the script has played\n"
                 "  --password-file FILE  open encrypted files with the password in the first\n"
                 "                  line of FILE (in window mode the host asks in a dialog)\n"
                 "\n"
                 "batch: runs the registered batch-sequence command COMMAND over the files,\n"
                 "headless, saves each result and exits non-zero when a file failed. Results go\n"
                 "into OUTDIR, else beside each input as NAME-COMMAND.pdf; --in-place replaces\n"
                 "the inputs (each only once its result is saved whole). --params FILE gives\n"
                 "its parameters as \"key = value\" lines; --list lists the registered commands.\n"
                 "  -h, --help      show this help\n");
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
        } else if (opts.batch && opts.batchOptions.command.empty() && !opts.batchOptions.list) {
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
    if (opts.batch && !opts.batchOptions.list && opts.batchOptions.command.empty()) {
        usage(stderr);
        return 2;
    }
    if (!noPlugin)
        opts.pluginPaths.push_back(pluginPath.empty() ? defaultPluginPath(argv[0]) : pluginPath);
    return fphost::runHost(opts);
}
