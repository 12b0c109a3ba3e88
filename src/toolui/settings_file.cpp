// The tool set's settings file and the shared text buffer.
#include "toolui/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "base/config_file.h"
#include "base/key_set_check.h"
#include "base/language.h"
#include "base/object.h"
#include "base/text_convert.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "toolui/cff2_import.h"
#include "toolui/color_table_list.h"
#include "toolui/tool_environment.h"

namespace {

ObjRef<ConfigFile> g_settingsFile;
std::string g_settingsFileName;
// The file was there at reading but did not read: it is left alone at unload.
bool g_settingsFileUnread = false;
// What the user is told once about a damaged settings file ("" when nothing is to be told).
std::string g_settingsDamageNote;
char g_textBuffer[kTextBufferSize];

enum class SettingsRead { kRead, kUnreadable, kDamaged };

// A settings file is text whose every line holds a '=' and is ended: the writer ends each pair
// with LF, so a file cut short ends inside its last line, and a zero byte is no text at all.
// Either is damaged (what is wrong goes into fault); a file that does not open did not read.
SettingsRead settingsFileReads(const std::string& path, ConfigFile& settings,
                               std::string& fault) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return SettingsRead::kUnreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return SettingsRead::kUnreadable;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return SettingsRead::kUnreadable;
    if (bytes.find('\0') != std::string::npos) {
        fault = "a zero byte: it is not text";
        return SettingsRead::kDamaged;
    }
    return KeySetCheck::parse(bytes, settings, {}, &fault) ? SettingsRead::kRead
                                                           : SettingsRead::kDamaged;
}

// Moves a damaged settings file aside, beside it with ".damaged" added (an older one of that
// name is replaced), so the defaults are used and written back without losing its bytes. The
// note for the user says what became of it.
void keepDamagedAside(const std::string& path, const std::string& fault) {
    std::error_code ec;
    const std::string aside = path + ".damaged";
    std::filesystem::rename(path, aside, ec);
    g_settingsDamageNote =
        "The settings file " + path + " is damaged (" + fault + "). " +
        (ec ? "It could not be moved aside (" + ec.message() + ") and is left as it is."
            : "It was kept as " + aside + ".") +
        " The default settings are used.";
    if (ec)
        DBG_TRACE(DBG::LEVEL_ERROR, "ReadSettings",
                  DBG::narrow(path) << L" is damaged (" << DBG::narrow(fault)
                                    << L") and could not be moved aside: "
                                    << DBG::narrow(ec.message()) << L"; it is left as it is");
    else
        DBG_TRACE(DBG::LEVEL_ERROR, "ReadSettings",
                  DBG::narrow(path) << L" is damaged (" << DBG::narrow(fault) << L"); kept as "
                                    << DBG::narrow(aside) << L", the defaults are used");
}

} // namespace

char* GetTextBuffer() {
    return g_textBuffer;
}

char* CopyToTextBuffer(const char* text) {
    if (!text)
        text = "";
    // The text may already lie in the buffer (a path handed out before).
    if (text != g_textBuffer)
        snprintf(g_textBuffer, sizeof g_textBuffer, "%s", text);
    return g_textBuffer;
}

char* ConvertToTextBuffer(const char* utf8) {
    return CopyToTextBuffer(utf8 ? utf8ToAnsi(utf8).c_str() : nullptr);
}

char* ToUtf8TextBuffer(const char* ansi) {
    return CopyToTextBuffer(ansi ? ansiToUtf8(ansi).c_str() : nullptr);
}

std::string WithFolderSeparator(const std::string& path) {
    if (path.empty())
        return path;
    const char last = path.back();
    return last == '/' || last == ':' || last == '\\' ? path : path + "/";
}

bool IsExistingFolder(const char* path) {
    std::error_code ec;
    return path && *path && std::filesystem::is_directory(path, ec);
}

const char* GetSettingsFilePath() {
    const std::string& folder = ToolEnvironment::Get()->ConfigFolder();
    if (folder.empty())
        return CopyToTextBuffer("");
    return CopyToTextBuffer(
        (folder + (g_settingsFileName.empty() ? "Dummy.prefs" : g_settingsFileName)).c_str());
}

bool ReadSettings(const char* name) {
    g_settingsFileName = name ? name : "";
    ToolEnvironment* env = ToolEnvironment::Get();
    env->EnsureSubFolder("ColorTables");
    if (env->PluginFolder().empty())
        return false;
    if (g_settingsFile || g_settingsFileName.empty())
        return true;
    g_settingsFile = ObjRef<ConfigFile>::adopt(new ConfigFile());
    const std::string path = GetSettingsFilePath();
    std::error_code ec;
    std::string source = path;
    // Earlier releases kept the file at the root of the user-data folder: it is read from there
    // once and written to the configuration folder.
    const std::string old = env->UserDataFolder() + g_settingsFileName;
    if (!path.empty() && !std::filesystem::exists(path, ec) && old != path &&
        std::filesystem::is_regular_file(old, ec))
        source = old;
    const bool present = !path.empty() && std::filesystem::exists(source, ec);
    std::string fault;
    g_settingsDamageNote.clear();
    const SettingsRead read =
        present ? settingsFileReads(source, *g_settingsFile, fault) : SettingsRead::kRead;
    if (read == SettingsRead::kDamaged) {
        g_settingsFile->Clear();
        keepDamagedAside(source, fault);
        // Left in place, it must not be overwritten either.
        g_settingsFileUnread = std::filesystem::exists(source, ec);
    } else if (read == SettingsRead::kUnreadable) {
        g_settingsFileUnread = true;
        g_settingsFile->Clear();
        DBG_TRACE(DBG::LEVEL_ERROR, "ReadSettings",
                  DBG::narrow(source) << L" does not read; it is left as it is");
    } else {
        g_settingsFileUnread = false;
        DBG_TRACE(DBG::LEVEL_INFO, "ReadSettings",
                  DBG::narrow(source) << (present ? L" read" : L" not found"));
    }
    LoadCFF2Settings(g_settingsFile.get());
    return true;
}

void WriteSettings() {
    CloseMasterData();
    ReleaseColorTableList(ColorTableSettings::Written);
    // The import settings of a fresh installation alone do not make a settings file.
    const bool keys = g_settingsFile && (g_settingsFile->Count() > 0 || !CFF2SettingsAreDefault());
    SaveCFF2Settings(g_settingsFile.get());
    if (keys && !g_settingsFileUnread) {
        int r = g_settingsFile->Write(GetSettingsFilePath());
        if (r != ConfigFile::kOk)
            DBG_TRACE(DBG::LEVEL_ERROR, "WriteSettings",
                      "cannot write " << DBG::narrow(GetTextBuffer()) << ", result " << r);
    }
    g_settingsFile = ObjRef<ConfigFile>();
    g_settingsFileName.clear();
    g_settingsFileUnread = false;
}

std::string TakeSettingsDamageNote() {
    return std::exchange(g_settingsDamageNote, std::string());
}

ConfigFile* GlobalSettings() {
    return g_settingsFile.get();
}

int GetUIVersion() {
    int major = 21, minor = 0;
    const char* text = nullptr;
    if (g_settingsFile && g_settingsFile->GetString("UIVERSION", &text) == ConfigFile::kOk &&
        text) {
        int v = 0;
        if (sscanf(text, "%d", &v) == 1)
            major = v;
        if (strlen(text) > 3 && sscanf(text + 3, "%d", &v) == 1)
            minor = v;
    }
    return major * 100 + minor;
}

int GetJpegQuality() {
    int32_t quality = 90;
    if (!g_settingsFile || g_settingsFile->GetLong("JPEGQ", quality) != ConfigFile::kOk)
        return 90;
    return std::clamp<int32_t>(quality, 1, 100);
}

std::string GetICCProfileFolder(const char* key) {
    const std::string fallback = ToolEnvironment::Get()->ICCProfileFolder();
    if (!g_settingsFile)
        return fallback;
    const char* value = nullptr;
    if (!(key && g_settingsFile->GetString(key, &value) == ConfigFile::kOk) &&
        g_settingsFile->GetString("CMM_ICC", &value) != ConfigFile::kOk)
        return fallback;
    // A folder that is gone falls back to the installation's, not to another key.
    return IsExistingFolder(value) ? WithFolderSeparator(value) : fallback;
}

FileLookup ProfileLookup(const char* key) {
    return FileLookup(GetICCProfileFolder(key), ToolEnvironment::Get()->InstalledICCProfileFolder());
}

namespace {

bool isProfileName(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".icc" || ext == ".icm" || ext == ".pf";
}

// Whether a profile lies in the folder or below it; a large tree is looked into only so far.
bool holdsProfiles(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
    constexpr int kEntriesLookedAt = 2000;
    int seen = 0;
    for (std::filesystem::recursive_directory_iterator
             it(folder, std::filesystem::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end && seen < kEntriesLookedAt; it.increment(ec), ++seen)
        if (isProfileName(it->path()) && it->is_regular_file(ec))
            return true;
    return false;
}

} // namespace

std::string ProfileChooserFolder(const std::string& start, const char* key) {
    std::error_code ec;
    if (!start.empty() && std::filesystem::is_regular_file(start, ec))
        return std::filesystem::path(start).parent_path().string();
    if (holdsProfiles(start))
        return start;
    const FileLookup lookup = ProfileLookup(key);
    for (const std::string& folder : {lookup.userFolder(), lookup.installFolder()})
        if (holdsProfiles(folder))
            return folder;
    return start;
}

void SetICCProfileFolder(const char* path, const char* key) {
    if (!key)
        key = "CMM_ICC";
    if (!g_settingsFile || !IsExistingFolder(path))
        return;
    const std::string folder = WithFolderSeparator(path);
    if (folder == ToolEnvironment::Get()->ICCProfileFolder())
        g_settingsFile->Remove(key);
    else
        g_settingsFile->SetString(key, folder.c_str());
}

int GetHostLanguage() {
    char code[4] = {};
    GetHostLanguageCode(code);
    return LanguageIndexOfCode(code);
}
