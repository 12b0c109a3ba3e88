#include "core/app_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

#include "batch/batch_commands.h"
#include "core/ending_signals.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "pdf/pd_open.h"
#include "views/view_state.h"
#include "views/window_kit.h"

namespace fphost {

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string languageOfLocale() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale)
        return "ENU";
    // language[_territory][.codeset][@modifier]
    std::string text(locale);
    const std::string language = text.substr(0, text.find_first_of("_.@"));
    const size_t under = text.find('_');
    const std::string territory = under == std::string::npos ? "" : text.substr(under + 1, 2);
    struct Code {
        const char* language;
        const char* territory; // null: any
        const char* code;
    };
    static const Code kCodes[] = {
        {"de", nullptr, "DEU"}, {"fr", nullptr, "FRA"}, {"es", nullptr, "ESP"},
        {"it", nullptr, "ITA"}, {"ja", nullptr, "JPN"}, {"ko", nullptr, "KOR"},
        {"zh", "TW", "CHT"},    {"zh", "HK", "CHT"},    {"zh", nullptr, "CHS"},
        {"pt", nullptr, "PTB"}, {"ru", nullptr, "RUS"}, {"ro", nullptr, "ROM"},
        {"hu", nullptr, "HUN"}, {"nl", nullptr, "NLD"}, {"sv", nullptr, "SVE"},
        {"da", nullptr, "DAN"}, {"fi", nullptr, "SUO"}, {"nb", nullptr, "NOR"},
        {"no", nullptr, "NOR"}, {"cs", nullptr, "CSY"}, {"pl", nullptr, "PLK"},
        {"tr", nullptr, "TRK"},
    };
    for (const Code& c : kCodes)
        if (language == c.language && (!c.territory || territory == c.territory))
            return c.code;
    return "ENU";
}

namespace {

// The version each table was finally bound at: the last request the host granted per name.
std::map<std::string, unsigned> boundTables(const Host& host) {
    std::map<std::string, unsigned> bound;
    for (const TableRequest& r : host.tableRequests())
        if (r.granted)
            bound[r.name] = r.version;
    return bound;
}

// What the host put into its menus, toolbars and tools itself, taken before plug-ins load, so
// the report can tell what the plug-ins added.
struct HostOwn {
    std::set<const void*> entries; // menus, menu items and toolbar buttons
    std::set<AVTool> tools;
};

HostOwn takeHostOwn(const Views& v) {
    HostOwn own;
    for (AVMenu m : v.allMenus()) {
        own.entries.insert(m);
        for (AVMenuItem i : m->items)
            own.entries.insert(i);
    }
    for (AVToolBar b : v.toolbars)
        for (AVToolButton t : b->buttons)
            own.entries.insert(t);
    own.tools.insert(v.tools.begin(), v.tools.end());
    return own;
}

// Lists the menus, menu items, toolbar buttons, tools and batch-sequence commands that the
// plug-ins registered.
void reportRegistrations(FILE* out, const Views& v, const HostOwn& own) {
    const Host& host = Host::instance();
    auto atom = [&](ASAtom a) {
        const char* s = host.atomString(a);
        return std::string(s ? s : "?");
    };
    std::vector<std::string> lines;
    for (AVMenu m : v.allMenus()) {
        if (!own.entries.count(m))
            lines.push_back("menu           " + atom(m->name) + " \"" + m->title + "\"");
        for (AVMenuItem i : m->items)
            if (!own.entries.count(i))
                lines.push_back("menu item      " + atom(i->name) + " \"" + i->title + "\" in " +
                                atom(m->name));
    }
    for (AVToolBar b : v.toolbars)
        for (AVToolButton t : b->buttons)
            if (!own.entries.count(t) && !t->separator)
                lines.push_back("toolbar button " + atom(t->name) + " on " + b->name);
    for (AVTool t : v.tools)
        if (!own.tools.count(t))
            lines.push_back("tool           " + (t->GetType ? atom(t->GetType(t)) : "?"));
    for (const std::string& name : BatchCommands::instance().globalNames())
        lines.push_back("batch command  " + name);
    std::fprintf(out, "commands registered: %zu\n", lines.size());
    for (const std::string& l : lines)
        std::fprintf(out, "  %s\n", l.c_str());
}

// The password in the first line of path (its line end not counted); false when the file
// cannot be read.
bool readPasswordFile(const std::string& path, std::string& password) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    password.clear();
    for (int c; (c = std::fgetc(f)) != EOF && c != '\n';)
        password.push_back(static_cast<char>(c));
    std::fclose(f);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// Where the host's own opens take passwords from: the password file (tried once per file), or
// the dialog in window mode; headless without a file, encrypted files needing one are refused.
bool setUpPasswords(const RunOptions& options, bool windows) {
    if (!options.passwordFile.empty()) {
        // Wiped when the run ends and the source goes.
        std::shared_ptr<std::string> kept(new std::string, [](std::string* s) {
            explicit_bzero(s->data(), s->size());
            delete s;
        });
        if (!readPasswordFile(options.passwordFile, *kept))
            return false;
        // One try per file and use: a second answer would be the same refused password.
        setPasswordSource(
            [kept](const std::string&, PasswordUse, int refused, std::string& password) {
                if (refused > 0)
                    return false;
                password = *kept;
                return true;
            });
    } else if (windows) {
        setPasswordSource(&askPasswordInDialog);
    } else {
        setPasswordSource(nullptr);
    }
    return true;
}

} // namespace

int runHost(const RunOptions& options) {
    installEndingSignals();
    HostConfig config;
    config.headless = options.headless || options.batch || !haveDisplay();
    config.settingsFile = std::string(g_get_user_config_dir()) + "/fphost/settings";
    config.uiLanguage = options.language.empty() ? languageOfLocale() : options.language;
    config.appVersionMajor = options.appVersionMajor;
    config.appVersionMinor = options.appVersionMinor;
    Host::reset(config);
    Views::reset(!config.headless);
    Host& host = Host::instance();
    Views& views = Views::instance();
    if (!config.headless && !views.hasUI())
        config.headless = true; // the display could not be opened

    if (!setUpPasswords(options, views.hasUI())) {
        const std::string why = "cannot read the password file " + options.passwordFile;
        if (options.batch)
            return refuse(stderr, why);
        std::fprintf(stderr, "fphost: %s\n", why.c_str());
        return 2;
    }
    FILE* report = options.batch ? stderr : stdout;
    const bool verbose = options.verbose && !options.batch;
    if (verbose) {
        std::printf("fphost: %s mode\n", views.hasUI() ? "window" : "headless");
        std::printf("  application version %d.%d, language %s\n", config.appVersionMajor,
                    config.appVersionMinor, config.uiLanguage.c_str());
    }
    std::vector<PlugIn> plugins;
    int exitCode = 0;
    const HostOwn own = takeHostOwn(views);
    for (const std::string& path : options.pluginPaths) {
        PlugIn p = PlugIn::load(path, views.mainWindow);
        if (p.state() != PlugIn::State::Running) {
            std::fprintf(stderr, "fphost: %s: %s\n", path.c_str(), p.message().c_str());
            exitCode = 1; // the host goes on without it
            continue;
        }
        if (!options.batch)
            std::printf("plug-in loaded: %s\n", path.c_str());
        if (verbose) {
            std::printf("  extension: %s\n", p.extensionName().c_str());
            std::printf("  handshake version: 0x%X\n", p.handshakeVersion());
            std::printf("  init: %s\n", p.initOk() ? "done" : "failed");
        }
        plugins.push_back(std::move(p));
    }
    auto bound = boundTables(host);
    if (!plugins.empty() && verbose) {
        std::printf("tables bound: %zu\n", bound.size());
        for (auto& [name, version] : bound)
            std::printf("  %-15s 0x%X\n", name.c_str(), version);
    }
    // The host's own initialisation is done: plug-ins build their menus now.
    Notifications::instance().notify(AVAppDidInitializeNSEL);
    if (!plugins.empty() && verbose)
        reportRegistrations(stdout, views, own);

    if (options.batch) {
        BatchOptions bo = options.batchOptions;
        bo.progressBar = isatty(STDOUT_FILENO);
        int rc = runBatchSequence(bo, stdout, stderr);
        setPasswordSource(nullptr);
        drainMainContext();
        requestQuit();
        for (PlugIn& p : plugins)
            p.unload();
        return rc;
    }

    for (const std::string& f : options.files) {
        try {
            AVDoc d = openDocumentThroughTable(f);
            if (d && d->pdDoc) {
                const int pages = PDDocGetNumPages(d->pdDoc);
                std::fprintf(report, "document opened: %s (%d %s)\n", f.c_str(), pages,
                             pages == 1 ? "page" : "pages");
                for (const std::string& note : repairNotes(d->pdDoc))
                    std::fprintf(report, "  repaired: %s\n", note.c_str());
            } else
                std::fprintf(report, "document handed to a plug-in: %s\n", f.c_str());
        } catch (const ASHostError& e) {
            std::fprintf(stderr, "fphost: cannot open %s: %s\n", f.c_str(),
                         describeError(e.code()).c_str());
            exitCode = 1;
        }
    }

    if (!options.scriptFile.empty()) {
        std::string error = "scripted input needs a display";
        if (!views.hasUI() || !windowKit().playScriptFile(options.scriptFile, error)) {
            std::fprintf(stderr, "fphost: script %s: %s\n", options.scriptFile.c_str(),
                         error.c_str());
            exitCode = 1;
        }
    }

    if (views.hasUI() && !options.exitAfterScript) {
        // The report is out before the windows run, also when stdout is a pipe or a file.
        std::fflush(stdout);
        views.loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(views.loop);
        g_main_loop_unref(views.loop);
        views.loop = nullptr;
    } else {
        drainMainContext();
    }
    requestQuit();
    for (PlugIn& p : plugins)
        p.unload();
    setPasswordSource(nullptr);
    return exitCode;
}

} // namespace fphost
