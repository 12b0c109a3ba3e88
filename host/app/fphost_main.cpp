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
#include "batch/batch_run.h"
#include "core/app_run.h"
#include "core/host.h"
#include "core/plugin_loader.h"

namespace {

// What the command line asks for, as its options set it.
struct CommandLine {
    // The one part of this struct that outlives parsing: main hands it to runHost. Batch settings
    // sit inside it, in opts.batchOptions.
    fphost::RunOptions opts;
    // Empty means that main falls back to defaultPluginPath.
    std::string pluginPath;
    // Wins over pluginPath: with both options given, main adds no plug-in path at all.
    bool noPlugin = false;
    // The general help only. In batch mode a --help that follows the command's name sets
    // opts.batchOptions.help instead, and main then goes on to runHost.
    bool help = false;
    bool version = false;
};

// Where an option is taken: by the host, or by `fphost batch` only.
enum class OptionScope { Host, Batch };

// fphost's options, the one table: what the command line is parsed by, what `fphost --help`
// prints and the man page's OPTIONS. `take` sets what the option asks for from its value (null
// for an option without one) and answers what is wrong with the value, empty when nothing is.
struct Option {
    // The separator must be exactly a comma and one space, because findOption splits on it and
    // optionColumn prints the string as it stands.
    const char* names; // its spellings, ", " between two
    // Besides being printed, this decides the parsing: when it is not null, parseCommandLine takes
    // the next word as the value and names this text in its refusal if there is none.
    const char* value; // the value's name; null for an option without one
    // Batch options are refused outside batch mode, while Host options are taken in both modes.
    OptionScope scope;
    // Written without a final full stop, since manHead adds one. printOptions breaks it at spaces,
    // so it needs no line breaks of its own.
    const char* text;
    // A plain function pointer, so an entry can be a named function or a lambda without captures,
    // and the table can stay constexpr.
    std::string (*take)(CommandLine&, const char* value);
};

// Checks the form only: three letters in either case, stored as typed. ENU and enu both pass,
// while EN and EN1 are refused and leave the language unset.
std::string takeLanguage(CommandLine& c, const char* value) {
    const std::string code = value;
    if (code.size() != 3 ||
        !std::all_of(code.begin(), code.end(), [](unsigned char ch) { return std::isalpha(ch); }))
        return "--language wants a three-letter code such as ENU";
    c.opts.language = code;
    return {};
}

// The trailing %c is there to catch leftovers. "21.0" fills two fields and passes; "21" fills one
// and "21.0b" or "21.0.1" fills three, so all of these are refused. Each number must lie in 0 to
// 32767, and nothing is stored unless both do.
std::string takeAppVersion(CommandLine& c, const char* value) {
    int major = 0, minor = 0;
    char extra = 0;
    if (std::sscanf(value, "%d.%d%c", &major, &minor, &extra) != 2 || major < 0 || major > 32767 ||
        minor < 0 || minor > 32767)
        return std::string("--app-version wants MAJOR.MINOR, not ") + value;
    c.opts.appVersionMajor = major;
    c.opts.appVersionMinor = minor;
    return {};
}

// The order here is the order in the help and the man page, within each scope. The lambdas return
// std::string() rather than {} because their return type is deduced and has to match the pointer
// type of take.
constexpr Option kOptions[] = {
    {"--plugin", "PATH", OptionScope::Host,
     "load this plug-in module instead of plug_ins/folioprep21.so",
     [](CommandLine& c, const char* v) {
         c.pluginPath = v;
         return std::string();
     }},
    {"--no-plugin", nullptr, OptionScope::Host, "run without any plug-in",
     [](CommandLine& c, const char*) {
         c.noPlugin = true;
         return std::string();
     }},
    {"--headless", nullptr, OptionScope::Host,
     "no windows, even when a display is available; report what was done and exit",
     [](CommandLine& c, const char*) {
         c.opts.headless = true;
         return std::string();
     }},
    {"--verbose", nullptr, OptionScope::Host,
     "headless: report the plug-in's tables, handshake and registrations as well",
     [](CommandLine& c, const char*) {
         c.opts.verbose = true;
         return std::string();
     }},
    {"--language", "CODE", OptionScope::Host,
     "user-interface language as a host code such as ENU or DEU (default: the locale's, by "
     "LC_ALL, LC_MESSAGES or LANG)",
     takeLanguage},
    {"--app-version", "MAJOR.MINOR", OptionScope::Host,
     "the application version the host reports (default 21.0)", takeAppVersion},
    {"--script", "FILE", OptionScope::Host,
     "play the clicks, drags and keys of FILE into the page view",
     [](CommandLine& c, const char* v) {
         c.opts.scriptFile = v;
         return std::string();
     }},
    {"--exit-after-script", nullptr, OptionScope::Host, "end the run when the script has played",
     [](CommandLine& c, const char*) {
         c.opts.exitAfterScript = true;
         return std::string();
     }},
    {"--password-file", "FILE", OptionScope::Host,
     "open encrypted files with the password in the first line of FILE (in window mode the "
     "host asks in a dialog)",
     [](CommandLine& c, const char* v) {
         c.opts.passwordFile = v;
         return std::string();
     }},
    {"--version", nullptr, OptionScope::Host, "print the version and exit",
     [](CommandLine& c, const char*) {
         c.version = true;
         return std::string();
     }},
    {"-h, --help", nullptr, OptionScope::Host, "show this help",
     [](CommandLine& c, const char*) {
         c.help = true;
         return std::string();
     }},
    {"--params", "FILE", OptionScope::Batch,
     "the command's parameters, one \"key = value\" line each (\"#\" starts a comment line); "
     "fphost batch COMMAND --help lists the keys",
     [](CommandLine& c, const char* v) {
         // Only the path is kept at this point; parsing does not open the file.
         c.opts.batchOptions.paramsFile = v;
         return std::string();
     }},
    {"-o", "OUTDIR", OptionScope::Batch, "save the results into OUTDIR (made when missing)",
     [](CommandLine& c, const char* v) {
         c.opts.batchOptions.outDir = v;
         return std::string();
     }},
    {"--in-place", nullptr, OptionScope::Batch,
     "replace each input with its result, once the result is saved whole",
     [](CommandLine& c, const char*) {
         // The clash with -o is checked after the whole command line is read, since the two may
         // come in either order.
         c.opts.batchOptions.inPlace = true;
         return std::string();
     }},
    {"--list", nullptr, OptionScope::Batch, "list the registered commands, each with what it does",
     [](CommandLine& c, const char*) {
         // Also changes how later words are read: once this is set, parseCommandLine no longer
         // takes a word as the command.
         c.opts.batchOptions.list = true;
         return std::string();
     }},
    {"--reference", "FORMAT", OptionScope::Batch,
     "print a reference made from the commands' key tables: man (the man page), keys COMMAND, "
     "exit-codes or folders (Markdown tables)",
     [](CommandLine& c, const char* v) {
         // The format is not checked here. Its value matters to parseCommandLine, though: only
         // after "keys" does a following word still count as the command.
         c.opts.batchOptions.reference = v;
         return std::string();
     }},
};

// The option's spelling as help shows it: "--plugin PATH", "-h, --help".
std::string optionColumn(const Option& o) {
    return std::string(o.names) + (o.value ? std::string(" ") + o.value : std::string());
}

// The option `arg` spells, or null.
const Option* findOption(const std::string& arg) {
    // The match is exact, with no abbreviations and no "--plugin=PATH" form. For "-h, --help" the
    // first pass compares "-h" (positions 0 to 2), then the search resumes at 4 and compares
    // "--help". The pointer returned is into the static table, so callers may keep it and compare
    // options by address.
    for (const Option& o : kOptions) {
        const std::string names = o.names;
        for (size_t at = 0; at < names.size();) {
            size_t end = names.find(", ", at);
            if (end == std::string::npos)
                end = names.size();
            if (names.compare(at, end - at, arg) == 0)
                return &o;
            at = end + 2;
        }
    }
    return nullptr;
}

// The first two entries have fixed places: refuseCommandLine prints entry 0 for a host run and
// entry 1 for a batch run. Add new forms after them.
constexpr const char* kSynopsis[] = {
    "fphost [options] [FILE.pdf ...]",
    "fphost batch [options] COMMAND [--params FILE] [-o OUTDIR | --in-place] IN.pdf...",
    "fphost batch [options] COMMAND --help",
    "fphost batch [options] --list",
    "fphost batch [options] --reference FORMAT [COMMAND]",
};

// Shared by the --help text and the man page's DESCRIPTION.
constexpr const char* kDescription =
    "Runs the PDF host with the Folioprep plug-in and opens the files given.";
constexpr const char* kBatchDescription =
    "batch runs the registered batch-sequence command COMMAND over the files, headless, and "
    "saves each result. Results go into OUTDIR, else beside each input as NAME-COMMAND.pdf; a "
    "result never replaces an input (unless --in-place) nor another result: such a run is "
    "refused before anything is written.";

// The options of one scope, each with its text in words wrapped at 79 columns, from column 28 on.
void printOptions(FILE* out, OptionScope scope) {
    constexpr size_t kColumn = 28, kWidth = 79;
    for (const Option& o : kOptions) {
        if (o.scope != scope)
            continue;
        // The name column is padded to 28. "  --plugin PATH" is 15 characters long and gets 13
        // spaces; a name reaching 28 or more would put its text on the next line, so that the two
        // never run together.
        std::string line = "  " + optionColumn(o);
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
        // Counts the columns filled on the current line. Equal to kColumn, it means that no word
        // stands there yet, so no space goes before the next one and no wrap is made.
        size_t used = kColumn;
        std::string word;
        // The loop has no end condition because the terminating null must also pass through the
        // code below: it closes the last word, and only then does the loop stop.
        for (const char* c = o.text;; ++c) {
            if (*c && *c != ' ') {
                word += *c;
                continue;
            }
            // The 1 is the space before the word. With 70 columns used, a word of 8 letters ends
            // at 79 and stays, while one of 9 would reach 80 and moves down. A word too long for a
            // whole line is left unbroken on a line of its own.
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

// Takes the stream from its caller. The seven spaces before the later synopsis lines are as wide
// as "usage: ", which keeps the forms aligned.
void usage(FILE* out) {
    for (size_t i = 0; i < std::size(kSynopsis); ++i)
        std::fprintf(out, "%s%s\n", i == 0 ? "usage: " : "       ", kSynopsis[i]);
    std::fprintf(out, "\n%s\n\noptions:\n", kDescription);
    printOptions(out, OptionScope::Host);
    std::fprintf(out, "\nbatch: runs a batch command over files headless (fphost batch --list "
                      "names the\ncommands, fphost batch COMMAND --help gives its keys and exit "
                      "codes).\n");
    printOptions(out, OptionScope::Batch);
}

// The man page up to its batch commands' section, which the commands' key tables give.
std::string manHead() {
    using fphost::manEscape;
    // FP_VERSION is joined to the literals around it by the preprocessor's rules, so it has to be
    // a string literal. This heading is raw roff markup; the texts taken from the tables go
    // through manEscape instead.
    std::string page =
        ".TH FPHOST 1 \"\" \"Folioprep " FP_VERSION "\" \"User Commands\"\n"
        ".SH NAME\nfphost \\- the PDF host of the Folioprep prepress plug-in, and its "
        "batch commands\n.SH SYNOPSIS\n";
    // The .br before each form keeps it on its own line, as roff would otherwise fill them into
    // one paragraph.
    for (const char* line : kSynopsis)
        page += ".br\n" + manEscape(line) + "\n";
    page += ".SH DESCRIPTION\n" + manEscape(kDescription) + "\n.PP\n" +
            manEscape(kBatchDescription) + "\n.SH OPTIONS\n";
    // One pass over the table for each scope, so the table's entries need not be grouped: host
    // options stand directly under OPTIONS and batch options under their own subsection.
    for (OptionScope scope : {OptionScope::Host, OptionScope::Batch}) {
        if (scope == OptionScope::Batch)
            page += ".SS batch\n";
        for (const Option& o : kOptions)
            if (o.scope == scope)
                page += ".TP\n.B " + manEscape(optionColumn(o)) + "\n" + manEscape(o.text) + ".\n";
    }
    return page;
}

// Every folder a run reads or writes, the one table of the man page's ENVIRONMENT and FILES and
// of `fphost batch --reference folders`.
enum class FolderScope { Environment, File };
// One row serves two formats. As for the options, text has no final full stop because manTail adds
// one; foldersMarkdown puts it in a table cell, where a line break or a vertical bar would break
// the row.
struct FolderDoc {
    FolderScope scope;
    const char* name;
    const char* text;
};
constexpr FolderDoc kFolders[] = {
    {FolderScope::Environment, "KV_STD_USERDATA",
     "the user's data folder: each tool's sets, the ink tables, profiles and settings "
     "(Config/Folioprep21.prefs, the master-data logon Config/mds-logon), the tools' logs "
     "(Logs); made and filled from the installation at the first start. Without it "
     "$XDG_CONFIG_HOME/Korvantis/Folioprep, else ~/.config/Korvantis/Folioprep"},
    {FolderScope::Environment, "XDG_CONFIG_HOME",
     "the base of the user's data folder when KV_STD_USERDATA is not set; an absolute path only "
     "(a relative one is ignored, as the XDG rules say)"},
    {FolderScope::Environment, "KV_STD_LOGFILES",
     "the crash folder, whose _Exceptions (made at the start) takes a fault's records. Without "
     "it the data folder's Logs when KV_STD_USERDATA is set, else "
     "$XDG_DATA_HOME/Korvantis/LogFiles, else ~/.local/share/Korvantis/LogFiles"},
    {FolderScope::Environment, "XDG_DATA_HOME",
     "the base of the crash folder when neither KV_STD_LOGFILES nor KV_STD_USERDATA is set, and "
     "of mdserver's data folder; an absolute path only"},
    {FolderScope::Environment, "DEBUGTRACE_EXCEPTION_HANDLER",
     "OFF (in any case): no crash handler, and no crash folder is made"},
    {FolderScope::Environment, "TMPDIR",
     "temporary files, which a run removes (else /tmp); trace files, when tracing is on and "
     "names no folder"},
    {FolderScope::Environment, "XDG_RUNTIME_DIR",
     "the trace viewer's pipe DebugA1, else a folder of the user's own in TMPDIR "
     "(folioprep-runtime-UID)"},
    {FolderScope::Environment, "XDG_CACHE_HOME",
     "the caches of the libraries the host runs on (fontconfig's font lists; Mesa's shaders for "
     "the 3D preview), else ~/.cache"},
    {FolderScope::Environment, "DISPLAY, WAYLAND_DISPLAY",
     "without a display the host runs headless"},
    {FolderScope::Environment, "LC_ALL, LC_MESSAGES, LANG",
     "the windows' language, unless --language names one"},
    {FolderScope::File, "plug_ins/",
     "beside the program's folder (build/plug_ins/): the plug-in and its installation, the "
     "shipped sets, tables and press profiles, which the windows and the batch commands take "
     "where the user's folder lacks them; only read"},
    {FolderScope::File, "$XDG_CONFIG_HOME/fphost/settings",
     "the host's settings: the named values the plug-in keeps through the host (window places "
     "among them), else ~/.config/fphost/settings"},
    {FolderScope::File, "OUTDIR",
     "a batch run's results (-o), else each beside its input as NAME-COMMAND.pdf; each is "
     "written as a temporary file of that folder and renamed once whole"},
    {FolderScope::File, "build/",
     "where ./run.sh and ./test.sh build: bin/fphost, lib/ (the host's window module and "
     "MuPDF's fonts), plug_ins/, mdserver/mdserver, share/man/man1/ (./run.sh --debug: "
     "build-debug/, ./test.sh --sanitize: build-asan/); "
     "the tests keep their settings in build/test_config"},
    {FolderScope::File, "mdserver's data folder",
     "the master-data server's store (masterdata.sqlite, its owner's only): --data DIR, else "
     "$KV_STD_USERDATA/mdserver, else $XDG_DATA_HOME/Folioprep/mdserver, else "
     "~/.local/share/Folioprep/mdserver; see mdserver(1)"},
};

// The man page after its exit status.
std::string manTail() {
    using fphost::manEscape;
    std::string page;
    for (FolderScope scope : {FolderScope::Environment, FolderScope::File}) {
        // The heading follows from the scope, so a third FolderScope value would need its own
        // branch here and in foldersMarkdown, and a place in both loops.
        page += scope == FolderScope::Environment ? ".SH ENVIRONMENT\n" : ".SH FILES\n";
        for (const FolderDoc& f : kFolders)
            if (f.scope == scope)
                page += ".TP\n.B " + manEscape(f.name) + "\n" + manEscape(f.text) + ".\n";
    }
    return page + ".SH SEE ALSO\n.BR mdserver (1)\n";
}

// The same as Markdown tables, for the reference page.
std::string foldersMarkdown() {
    std::string out;
    for (FolderScope scope : {FolderScope::Environment, FolderScope::File}) {
        // The second heading starts with an empty line, which ends the first table. Without it
        // Markdown would read the new heading as one more row.
        out += scope == FolderScope::Environment
                   ? "| variable | what it sets |\n|---|---|\n"
                   : "\n| file or folder | what it holds |\n|---|---|\n";
        for (const FolderDoc& f : kFolders)
            if (f.scope == scope)
                out += std::string("| `") + f.name + "` | " + f.text + " |\n";
    }
    return out;
}

// Finds the plug-in from the program's real location, not the working folder: for
// build/bin/fphost, two steps up give build, and the result is build/plug_ins/folioprep21.so. If
// the link cannot be read, argv[0] made absolute stands in. Whether the module exists is not
// checked here.
std::string defaultPluginPath(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0);
    return (exe.parent_path().parent_path() / "plug_ins" / "folioprep21.so").string();
}

// A command line that cannot run: what is wrong with it and the usage line of its mode; exit 2.
// A batch run's refusal reads as every refusal of a batch run does.
int refuseCommandLine(bool batch, const std::string& why) {
    if (batch)
        fphost::refuse(stderr, why);
    else
        std::fprintf(stderr, "fphost: %s\n", why.c_str());
    // Indexes kSynopsis by mode, then returns the exit status for main to pass on, so that every
    // refusal of the command line ends with 2.
    std::fprintf(stderr, "usage: %s\nfphost --help lists the options\n", kSynopsis[batch ? 1 : 0]);
    return 2;
}

// The words of the command line read by the option table into `c`; what is wrong with them,
// empty when nothing is. An option is given once; its value is the next word, which an option
// cannot be.
std::string parseCommandLine(int argc, char** argv, CommandLine& c) {
    // On an error the struct is left partly filled. The caller may still rely on opts.batch, which
    // is settled before the first possible refusal and picks the form of the message.
    fphost::RunOptions& opts = c.opts;
    fphost::BatchOptions& batch = opts.batchOptions;
    int first = 1;
    // The word "batch" switches the mode only as the very first argument. In "fphost --headless
    // batch" it is taken as the name of a file to open.
    if (argc > 1 && std::strcmp(argv[1], "batch") == 0) {
        opts.batch = true;
        first = 2;
    }
    // Holds table entries rather than spellings, so "-h --help" counts as the same option given
    // twice.
    std::vector<const Option*> given;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" is not an option and falls through to the commands and files. "--" has no
        // special meaning and is refused as unknown.
        if (a.size() > 1 && a[0] == '-') {
            const Option* o = findOption(a);
            if (!o)
                return "unknown option " + a;
            if (o->scope == OptionScope::Batch && !opts.batch)
                return a + " is an option of fphost batch";
            // A command's help: --help after the command's name.
            if (opts.batch && std::string(o->names) == "-h, --help" && !batch.command.empty()) {
                // Skips the check for repeated options and leaves c.help unset, so main does not
                // print the general usage. Before the command's name, the same word gives the
                // general help.
                batch.help = true;
                continue;
            }
            if (std::find(given.begin(), given.end(), o) != given.end())
                return a + " is given twice: give it once";
            given.push_back(o);
            const char* value = nullptr;
            // A next word that starts with "-" is refused as a value unless it is "-" alone:
            // "--params --list" answers "--params wants FILE" instead of taking --list as a file
            // name.
            if (o->value) {
                if (i + 1 >= argc || (argv[i + 1][0] == '-' && argv[i + 1][1] != 0))
                    return a + " wants " + o->value;
                // Steps over the value, so that the loop does not read it again as a command or
                // file.
                value = argv[++i];
            }
            if (std::string why = o->take(c, value); !why.empty())
                return why;
        } else if (opts.batch && batch.command.empty() && !batch.list &&
                   (batch.reference.empty() || batch.reference == "keys")) {
            // Reached once at most, by the first plain word. The options before that word count:
            // in "batch --reference keys NAME", NAME is the command, but after "--list" or
            // "--reference man" it would go to the files.
            batch.command = a;
        } else if (opts.batch) {
            batch.files.push_back(a);
        } else {
            opts.files.push_back(a);
        }
    }
    if (batch.inPlace && !batch.outDir.empty())
        return "-o and --in-place exclude each other";
    // Help, version, the list and the references need no command, so they are let through. This
    // has to wait until the loop is done, as any of them may come last.
    if (opts.batch && !c.help && !c.version && !batch.list && batch.reference.empty() &&
        batch.command.empty())
        return "no COMMAND given (fphost batch --list names them)";
    return {};
}

} // namespace

int main(int argc, char** argv) {
    CommandLine c;
    // Parsing errors come before everything else, so an unknown option is refused even when --help
    // is given too.
    if (const std::string why = parseCommandLine(argc, argv, c); !why.empty())
        return refuseCommandLine(c.opts.batch, why);
    // Help and version are answered here, before any plug-in path is worked out or the host is
    // started. With both given, help is printed.
    if (c.help) {
        usage(stdout);
        return 0;
    }
    if (c.version) {
        std::printf("fphost %s (Folioprep %s), MuPDF %s\n", FP_VERSION, FP_VERSION, FZ_VERSION);
        return 0;
    }
    fphost::RunOptions& opts = c.opts;
    if (!opts.batchOptions.reference.empty()) {
        // The option and folder tables are local to this source, so the texts made from them are
        // handed over as finished strings. They are built only when a reference is asked for.
        opts.batchOptions.manHead = manHead();
        opts.batchOptions.manTail = manTail();
        opts.batchOptions.foldersMarkdown = foldersMarkdown();
    }
    // With --no-plugin the list of paths stays empty; otherwise exactly one path is added, the
    // given one or the default.
    if (!c.noPlugin)
        opts.pluginPaths.push_back(c.pluginPath.empty() ? defaultPluginPath(argv[0])
                                                        : c.pluginPath);
    return fphost::runHost(opts);
}
