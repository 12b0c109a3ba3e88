// The plug-in's folders, its global settings file and the application's text table.
#include "shell/shell_environment.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "infra/dbg_client.h"
#include "shell/language.h"

namespace {

// Finds the folders the plug-in works from and holds two process-wide objects, the settings and
// the text table, which the functions below create, hand out as raw pointers and drop. Both depend
// on the module's folder: while PluginFolder is empty, ReadSettingsFile and LoadStringTable return
// before creating anything, and AppText then answers "X". A caller must not keep a pointer from
// GlobalSettings past WriteSettingsFile, nor one from AppStringTable past a reload or unload.
ObjRef<ConfigFile> g_settings;
std::string g_settingsName;
std::unique_ptr<FPStringTable> g_table;

} // namespace

const std::string& PluginFolder() {
    // The lambda runs once, on the first call, so a failed lookup leaves the folder empty for the
    // rest of the process.
    static const std::string folder = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&PluginFolder), &info) || !info.dli_fname)
            return std::string();
        std::error_code ec;
        // Symbolic links are resolved, so the resources are looked for beside the real module
        // file, not beside a link to it.
        std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
        if (ec)
            return std::string();
        return p.parent_path().string() + "/";
    }();
    return folder;
}

std::string SettingsFolder() {
    std::string folder;
    if (const char* user = getenv("KV_STD_USERDATA"); user && *user) {
        folder = user;
    } else {
        if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg)
            folder = xdg;
        else if (const char* home = getenv("HOME"); home && *home)
            folder = std::string(home) + "/.config";
        else
            folder = "/tmp";
        folder += "/Korvantis/Folioprep";
    }
    // A failure lands in ec and is not reported; the path is returned all the same.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string ImageFile(const std::string& name) {
    return PluginFolder() + "FPImages21/" + name;
}

bool ReadSettingsFile(const char* name) {
    g_settingsName = name ? name : "";
    if (PluginFolder().empty())
        return false;
    if (!g_settings) {
        g_settings = ObjRef<ConfigFile>::adopt(new ConfigFile());
        std::string path = SettingsFolder() + "/" + g_settingsName;
        // A missing file is no failure here: the empty settings object stays in use and the
        // function still returns true.
        int r = g_settings->Read(path.c_str());
        DBG_TRACE(DBG::LEVEL_INFO, "ReadSettingsFile",
                  DBG::narrow(path) << (r == ConfigFile::kOk ? L" read" : L" not found"));
    }
    return true;
}

void WriteSettingsFile() {
    if (!g_settings)
        return;
    int r = g_settings->Write();
    if (r != ConfigFile::kOk)
        DBG_TRACE(DBG::LEVEL_ERROR, "WriteSettingsFile",
                  "cannot write " << DBG::narrow(g_settings->Path() ? g_settings->Path() : "")
                                  << ", result " << r);
    g_settings = ObjRef<ConfigFile>();
}

ConfigFile* GlobalSettings() {
    return g_settings.get();
}

int GetUIVersion() {
    const char* text = "21.00.018";
    if (g_settings)
        g_settings->GetString("UIVERSION", &text);
    // "21.00.018" gives 21 and, from offset 3, "00.018" gives 0, so the result is 2100; "21.05"
    // would give 2105. The offset relies on a two-digit major number.
    int major = atoi(text);
    int minor = strlen(text) > 3 ? atoi(text + 3) : 0;
    return major * 100 + minor;
}

void LoadStringTable(const char* code) {
    if (PluginFolder().empty())
        return;
    g_table = std::make_unique<FPStringTable>();
    std::string base = PluginFolder() + "Locale/Folioprep21.0_";
    std::string path = base + code + ".properties";
    if (!g_table->Load(path.c_str(), LanguageIndexOfCode(code)))
        g_table->Load((base + "ENU.properties").c_str(), 0);
}

void UnloadStringTable() {
    g_table.reset();
}

FPStringTable* AppStringTable() {
    return g_table.get();
}

std::string AppText(const char* key) {
    if (!g_table)
        return "X";
    return g_table->GetString(key);
}
