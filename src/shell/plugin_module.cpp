// The plug-in module is made of the tree's libraries; this unit gives it a source and the loaders
// of its windows module, folioprep21_windows.so beside it (shell/plugin_windows.h), and of its
// XML module, folioprep21_xml.so (base/xml_part.h).
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/xml_part.h"
#include "infra/dbg_client.h"
#include "shell/plugin_windows.h"

namespace {

// A module beside this one.
std::string modulePath(const char* name) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&modulePath), &info) || !info.dli_fname)
        return name;
    return (std::filesystem::path(info.dli_fname).parent_path() / name).string();
}

// Every symbol bound now: a module that does not fit this plug-in fails here, not later. It is
// never closed: the toolkit cannot be unloaded, and the XML library's state lives until exit.
bool openModule(const std::string& path, const char* what, const char* caller) {
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return true;
    const char* why = dlerror();
    const std::string message =
        std::string("cannot load the ") + what + " " + path + ": " + (why ? why : "unknown error");
    DBG_TRACE(DBG::LEVEL_ERROR, caller, DBG::narrow(message));
    std::fprintf(stderr, "folioprep21: %s\n", message.c_str());
    return false;
}

void loadWindowsModule() {
    const std::string path = modulePath("folioprep21_windows.so");
    if (!openModule(path, "windows module", "loadWindowsModule"))
        return;
    if (!FindPluginWindows())
        std::fprintf(stderr, "folioprep21: %s is not the plug-in's windows module\n",
                     path.c_str());
    // Its windows read and write XML: the XML module came with it and starts now.
    try {
        GetXmlPart();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "loadWindowsModule", L"the XML library did not start");
    }
}

void loadXmlModule() {
    const std::string path = modulePath("folioprep21_xml.so");
    if (!openModule(path, "XML module", "loadXmlModule"))
        return;
    if (!FindXmlPart())
        std::fprintf(stderr, "folioprep21: %s is not the plug-in's XML module\n", path.c_str());
}

const bool gLoaderSet = (SetPluginWindowsLoader(&loadWindowsModule), true);
const bool gXmlLoaderSet = (SetXmlPartLoader(&loadXmlModule), true);

} // namespace
