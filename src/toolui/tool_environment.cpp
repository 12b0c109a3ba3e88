// The tool environment's folders, the image names by id and the text table of the host's
// language.
#include "toolui/tool_environment.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/code_page.h"
#include "base/file_sys.h"
#include "base/fp_string_table.h"
#include "base/language.h"
#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "toolui/image_names.h"

namespace {

ToolEnvironment* g_toolEnvironment = nullptr;
std::unique_ptr<FPStringTable> g_stringTable;

// A folder below `parent` (which ends with "/"), created when missing; empty when it cannot be
// made.
std::string toolEnvSubFolder(const std::string& parent, const char* name) {
    if (parent.empty())
        return std::string();
    std::string out;
    if (!FileSys::makePath(parent.substr(0, parent.size() - 1), name, FileSys::PathEnd::Separator,
                           FileSys::MissingFolder::Created, out))
        return std::string();
    return out;
}

// A name of this process beside a file or folder it writes: runs that start at once over one
// fresh user folder each write their own copy, and the copy that lands first is whole.
std::string toolEnvPartName(const std::filesystem::path& target) {
    return target.string() + ".part-" + std::to_string(getpid());
}

// The sets the plug-in ships in a folder become the user's own when the user has no such folder
// yet; once it exists, sets the user deleted stay deleted. The folder is copied under a name of
// this process and then put in place whole, so a run beside it never finds it half full.
void toolEnvInstallSets(const std::string& pluginFolder, const std::string& userFolder,
                        const char* name) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::path(userFolder) / name;
    if (pluginFolder.empty() || userFolder.empty() ||
        !std::filesystem::is_directory(std::filesystem::path(pluginFolder) / name, ec) ||
        std::filesystem::exists(target, ec))
        return;
    const std::string part = toolEnvPartName(std::filesystem::path(userFolder) / ".install");
    std::filesystem::create_directories(part, ec);
    if (!ec) {
        FileSys::copyTree(pluginFolder, part + "/", name, nullptr, FileSys::Transfer::Copy);
        // Another run's copy that landed first stays.
        std::filesystem::rename(std::filesystem::path(part) / name, target, ec);
    }
    std::filesystem::remove_all(part, ec);
}

// The files the plug-in ships for the configuration folder (the logo document, sample
// configurations) are copied there when the user has none of that name; the user's own copies
// are never replaced.
void toolEnvInstallConfigFiles(const std::string& pluginFolder, const std::string& configFolder) {
    std::error_code ec;
    if (pluginFolder.empty() || configFolder.empty())
        return;
    const std::filesystem::path shipped = std::filesystem::path(pluginFolder) / "Config";
    if (!std::filesystem::is_directory(shipped, ec))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(shipped, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::filesystem::path target =
            std::filesystem::path(configFolder) / entry.path().filename();
        if (std::filesystem::exists(target, ec))
            continue;
        // Copied whole under a name of this process first: an interrupted copy leaves no half
        // file, and runs starting beside each other never write into one another's copy.
        const std::filesystem::path part = toolEnvPartName(target);
        if (std::filesystem::copy_file(entry.path(), part,
                                       std::filesystem::copy_options::overwrite_existing, ec))
            std::filesystem::rename(part, target, ec);
        if (ec)
            std::filesystem::remove(part, ec);
    }
}

std::string toolEnvWithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The folder of the program that runs (fphost), with a trailing "/".
std::string toolEnvProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::string();
    return toolEnvWithSlash(exe.parent_path().string());
}

// The folder of the module that holds this code (the plug-in, or a test program).
std::string toolEnvModuleFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&toolEnvModuleFolder), &info) || !info.dli_fname)
        return std::string();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    if (ec)
        return std::string();
    return toolEnvWithSlash(p.parent_path().string());
}

// $KV_STD_USERDATA, else "<XDG config home>/Korvantis/Folioprep/", created when missing.
std::string toolEnvUserDataFolder() {
    std::error_code ec;
    if (const char* user = getenv("KV_STD_USERDATA"); user && *user) {
        std::filesystem::create_directories(user, ec);
        return std::filesystem::is_directory(user, ec) ? toolEnvWithSlash(user) : std::string();
    }
    const std::string base = XdgConfigHome();
    std::filesystem::create_directories(base, ec);
    std::string folder = toolEnvSubFolder(toolEnvWithSlash(base), "Korvantis");
    return toolEnvSubFolder(folder, "Folioprep");
}

} // namespace

ToolEnvironment* ToolEnvironment::Get() {
    if (!g_toolEnvironment)
        g_toolEnvironment = new ToolEnvironment();
    return g_toolEnvironment;
}

ToolEnvironment* ToolEnvironment::Set(ToolEnvironment* env) {
    ToolEnvironment* previous = g_toolEnvironment;
    g_toolEnvironment = env;
    return previous;
}

ToolEnvironment::ToolEnvironment() {
    FindFolders(toolEnvModuleFolder());
}

ToolEnvironment::ToolEnvironment(std::string pluginFolder) {
    FindFolders(toolEnvWithSlash(std::move(pluginFolder)));
}

ToolEnvironment::~ToolEnvironment() = default;

void ToolEnvironment::FindFolders(std::string pluginFolder) {
    hostFolder_ = toolEnvProgramFolder();
    pluginFolder_ = std::move(pluginFolder);
    userDataFolder_ = toolEnvUserDataFolder();
    if (userDataFolder_.empty())
        return;
    settingsRoot_ = userDataFolder_;
    configFolder_ = toolEnvSubFolder(userDataFolder_, "Config");
    if (!configFolder_.empty()) {
        iconDocument_ = configFolder_ + "Icons.pdf";
        toolEnvInstallConfigFiles(pluginFolder_, configFolder_);
    }
    if (profileFlag) {
        iccFolder_ = toolEnvSubFolder(userDataFolder_, "ICCProfiles");
        if (!iccFolder_.empty()) {
            defaultRgb_ = FileSys::findFile(iccFolder_, "rgb", "ECI_RGB.icc");
            defaultCmyk_ = FileSys::findFile(iccFolder_, "cmyk", "ISOcoatedsb.icc");
        }
    }
    logFolder_ = toolEnvSubFolder(userDataFolder_, "Logs");
    toolEnvInstallSets(pluginFolder_, userDataFolder_, "PageBoxSets");
    toolEnvInstallSets(pluginFolder_, userDataFolder_, "PreflightSets");
}

void ToolEnvironment::EnsureSubFolder(const char* name) {
    if (!onDemandFolder_.empty() || userDataFolder_.empty() || !name || !*name)
        return;
    onDemandFolder_ = toolEnvSubFolder(userDataFolder_, name);
}

const char* ToolEnvironment::GetImageName(int imageId) {
    imageName_ = pluginFolder_ + "FPImages21/" + ImageFileName(imageId);
    return imageName_.c_str();
}

int ToolEnvironment::Access(const char* path, int mode) {
    if (!path)
        return -1;
    return access(path, mode == 0 ? F_OK : (mode & 2 ? W_OK : 0) | (mode & 4 ? R_OK : 0)) == 0 ? 0
                                                                                               : -1;
}

int ToolEnvironment::AccessW(const wchar_t* path, int mode) {
    if (!path)
        return -1;
    std::string narrow;
    StringAssignWide(narrow, path);
    return Access(narrow.c_str(), mode);
}

const char* ImageFileName(int imageId) {
    for (const ImageName& e : kImageNames)
        if (e.id == imageId)
            return e.file;
    return "";
}

std::string ImageFile(const std::string& name) {
    return ToolEnvironment::Get()->PluginFolder() + "FPImages21/" + name;
}

void LoadStringTable(const char* languageCode) {
    ToolEnvironment* env = ToolEnvironment::Get();
    if (env->PluginFolder().empty())
        return;
    const std::string code = languageCode && *languageCode ? languageCode : "ENU";
    g_stringTable = std::make_unique<FPStringTable>();
    const std::string base = env->PluginFolder() + "Locale/Folioprep21.0_";
    if (!g_stringTable->Load((base + code + ".properties").c_str(),
                             LanguageIndexOfCode(code.c_str())))
        if (!g_stringTable->Load((base + "ENU.properties").c_str(), 0))
            DBG_TRACE(DBG::LEVEL_ERROR, "LoadStringTable",
                      "no language table in " << DBG::narrow(base));
}

void UnloadStringTable() {
    g_stringTable.reset();
    delete ToolEnvironment::Set(nullptr);
}

FPStringTable* GetStringTable() {
    return g_stringTable.get();
}

FPStringTable* SetStringTable(FPStringTable* table) {
    FPStringTable* previous = g_stringTable.release();
    g_stringTable.reset(table);
    return previous;
}

std::string AppText(const char* key) {
    if (!g_stringTable || !key)
        return "X";
    return g_stringTable->GetString(key);
}

void GetHostLanguageCode(char buffer[4]) {
    buffer[0] = 0;
    AVAppGetLanguage(buffer);
    buffer[3] = 0;
    MapLanguageCode(buffer);
}

namespace {

std::string toolEnvProfile(const std::string& userFolder, const std::string& own,
                           const std::string& installedFolder, const char* installed) {
    std::error_code ec;
    if (!own.empty() && std::filesystem::is_regular_file(userFolder + own, ec))
        return userFolder + own;
    const std::string shipped = installedFolder + installed;
    return !installedFolder.empty() && std::filesystem::is_regular_file(shipped, ec)
               ? shipped
               : std::string();
}

} // namespace

std::string ToolEnvironment::PressCMYKProfile() const {
    return toolEnvProfile(iccFolder_, defaultCmyk_, InstalledICCProfileFolder(),
                          "FOGRA39_coated.icc");
}

std::string ToolEnvironment::PressRGBProfile() const {
    return toolEnvProfile(iccFolder_, defaultRgb_, InstalledICCProfileFolder(), "sRGB.icc");
}
