// The tool set's settings file and the shared text buffer.
#include "toolui/settings_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config_file.h"
#include "base/object.h"
#include "infra/dbg_client.h"
#include "toolui/tool_environment.h"

namespace {

ObjRef<ConfigFile> g_settingsFile;
std::string g_settingsFileName;
char g_textBuffer[kTextBufferSize];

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

const char* GetSettingsFilePath() {
    const std::string& folder = ToolEnvironment::Get()->UserDataFolder();
    if (folder.empty())
        return CopyToTextBuffer("");
    return CopyToTextBuffer(
        (folder + (g_settingsFileName.empty() ? "Dummy.prefs" : g_settingsFileName)).c_str());
}

bool ReadSettings(const char* name) {
    g_settingsFileName = name ? name : "";
    ToolEnvironment* env = ToolEnvironment::Get();
    if (env->PluginFolder().empty())
        return false;
    if (g_settingsFile || g_settingsFileName.empty())
        return true;
    g_settingsFile = ObjRef<ConfigFile>::adopt(new ConfigFile());
    const std::string path = GetSettingsFilePath();
    int r = g_settingsFile->Read(path.c_str());
    DBG_TRACE(DBG::LEVEL_INFO, "ReadSettings",
              DBG::narrow(path) << (r == ConfigFile::kOk ? L" read" : L" not found"));
    return true;
}

void WriteSettings() {
    if (g_settingsFile && g_settingsFile->Count() > 0) {
        int r = g_settingsFile->Write(GetSettingsFilePath());
        if (r != ConfigFile::kOk)
            DBG_TRACE(DBG::LEVEL_ERROR, "WriteSettings",
                      "cannot write " << DBG::narrow(GetTextBuffer()) << ", result " << r);
    }
    g_settingsFile = ObjRef<ConfigFile>();
    g_settingsFileName.clear();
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
