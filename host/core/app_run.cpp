#include "core/app_run.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/host.h"
#include "core/plugin_loader.h"

namespace fphost {

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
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

} // namespace

int runHost(const RunOptions& options) {
    HostConfig config;
    config.headless = options.headless || !haveDisplay();
    config.uiLanguage = options.language;
    Host::reset(config);
    Host& host = Host::instance();

    std::printf("fphost: %s mode\n", config.headless ? "headless" : "window");
    std::vector<PlugIn> plugins;
    int exitCode = 0;
    for (const std::string& path : options.pluginPaths) {
        PlugIn p = PlugIn::load(path, nullptr);
        if (p.state() != PlugIn::State::Running) {
            std::fprintf(stderr, "fphost: %s: %s\n", path.c_str(), p.message().c_str());
            exitCode = 1; // the host goes on without it
            continue;
        }
        std::printf("plug-in loaded: %s\n", path.c_str());
        std::printf("  extension: %s\n", p.extensionName().c_str());
        std::printf("  handshake version: 0x%X\n", p.handshakeVersion());
        std::printf("  init: %s\n", p.initOk() ? "done" : "failed");
        plugins.push_back(std::move(p));
    }
    auto bound = boundTables(host);
    if (!plugins.empty()) {
        std::printf("tables bound: %zu\n", bound.size());
        for (auto& [name, version] : bound)
            std::printf("  %-15s 0x%X\n", name.c_str(), version);
    }
    for (const std::string& f : options.files)
        std::printf("document not opened (no PDF engine in this host yet): %s\n", f.c_str());

    for (PlugIn& p : plugins)
        p.unload();
    return exitCode;
}

} // namespace fphost
