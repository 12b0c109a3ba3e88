// The plug-in module is made of the tree's libraries; this unit gives it a source and the loader
// of its windows module, folioprep21_windows.so beside it (shell/plugin_windows.h).
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "infra/dbg_client.h"
#include "shell/plugin_windows.h"

namespace {

std::string windowsModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&windowsModulePath), &info) || !info.dli_fname)
        return "folioprep21_windows.so";
    return (std::filesystem::path(info.dli_fname).parent_path() / "folioprep21_windows.so")
        .string();
}

void loadWindowsModule() {
    const std::string path = windowsModulePath();
    // Every symbol bound now: a module that does not fit this plug-in fails here, not later.
    // It is never closed: the toolkit cannot be unloaded.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        const char* why = dlerror();
        const std::string message = "cannot load the windows module " + path + ": " +
                                    (why ? why : "unknown error");
        DBG_TRACE(DBG::LEVEL_ERROR, "loadWindowsModule", DBG::narrow(message));
        std::fprintf(stderr, "folioprep21: %s\n", message.c_str());
        return;
    }
    if (!FindPluginWindows())
        std::fprintf(stderr, "folioprep21: %s is not the plug-in's windows module\n",
                     path.c_str());
}

const bool gLoaderSet = (SetPluginWindowsLoader(&loadWindowsModule), true);

} // namespace
