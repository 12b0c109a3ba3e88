// Where the plug-in's files are: the host program's folder, the plug-in's folder (the
// installation's "Locale" texts and "FPImages21" images beside the module), the user-data folder
// shared by all tools with its "Config", "ICCProfiles" and "Logs" folders, and the image files of
// the user interface by image id. Also the loading of the user-interface text table.
//
// Every path is UTF-8; every folder path ends with "/". User-interface thread only.
#pragma once

#include <string>

class FPStringTable;

class ToolEnvironment {
public:
    // The environment, created (and its folders found) on first use.
    static ToolEnvironment* Get();
    // Replaces the environment pointer and returns the previous one, which is not deleted.
    static ToolEnvironment* Set(ToolEnvironment* env);

    ToolEnvironment();
    // An environment whose plug-in folder is given (tools and tests that keep their installation
    // elsewhere); the other folders are found as usual.
    explicit ToolEnvironment(std::string pluginFolder);
    ~ToolEnvironment();
    ToolEnvironment(const ToolEnvironment&) = delete;
    ToolEnvironment& operator=(const ToolEnvironment&) = delete;

    // Empty when not found (no folder could be made there).
    const std::string& HostFolder() const { return hostFolder_; }
    const std::string& PluginFolder() const { return pluginFolder_; }
    const std::string& UserDataFolder() const { return userDataFolder_; }
    const std::string& SettingsRoot() const { return settingsRoot_; }
    const std::string& ConfigFolder() const { return configFolder_; }
    const std::string& ICCProfileFolder() const { return iccFolder_; }
    // The profiles shipped with the plug-in ("<plug-in folder>profiles/"); empty without a
    // plug-in folder.
    std::string InstalledICCProfileFolder() const {
        return pluginFolder_.empty() ? std::string() : pluginFolder_ + "profiles/";
    }
    const std::string& LogFolder() const { return logFolder_; }
    const std::string& IconDocument() const { return iconDocument_; }
    // Relative to the ICC profile folder ("rgb/ECI_RGB.icc", or the sub-folder's first profile);
    // empty when the sub-folder is missing or holds no file.
    const std::string& DefaultRGBProfile() const { return defaultRgb_; }
    const std::string& DefaultCMYKProfile() const { return defaultCmyk_; }
    // The profiles a tool takes the press to print with where no set names one: the user's
    // default CMYK (RGB) profile, else the one installed with the plug-in, FOGRA39 coated (sRGB),
    // the profiles of "Standard EURO"; empty when neither file is there.
    std::string PressCMYKProfile() const;
    std::string PressRGBProfile() const;
    // The folder EnsureSubFolder made; empty until then.
    const std::string& OnDemandFolder() const { return onDemandFolder_; }

    // Once: user-data folder + name + "/", created when missing ("ColorTables" for the colour
    // pool). Later calls keep the first folder.
    void EnsureSubFolder(const char* name);

    // "<plug-in folder>FPImages21/<file of the id>"; the image folder alone for an id without a
    // file. The text lives in one buffer that the next call overwrites.
    const char* GetImageName(int imageId);

    // The C runtime's access test: mode 0 exists, 2 write, 4 read; 0 yes, -1 no.
    static int Access(const char* path, int mode);
    static int AccessW(const wchar_t* path, int mode);
    // The separator of the paths this environment makes. The message list breaks long paths
    // after either separator.
    static char PathSeparator() { return '/'; }

    // Whether FindFolders looks for the default ICC profiles (on by default).
    bool profileFlag = true;

private:
    void FindFolders(std::string pluginFolder);

    std::string hostFolder_;
    std::string pluginFolder_;
    std::string userDataFolder_;
    std::string onDemandFolder_;
    std::string settingsRoot_;
    std::string configFolder_;
    std::string iccFolder_;
    std::string defaultRgb_;
    std::string defaultCmyk_;
    std::string logFolder_;
    std::string iconDocument_;
    std::string imageName_;
};

// The image file name of an id ("" for an id without one).
const char* ImageFileName(int imageId);
// "<plug-in folder>FPImages21/<name>" for an image file the id table does not name.
std::string ImageFile(const std::string& name);

// Creates the environment and the text table of the language code: "<plug-in folder>Locale/
// Folioprep21.0_<code>.properties", else the English "..._ENU.properties"; without a plug-in
// folder no table is made.
void LoadStringTable(const char* languageCode);
// Deletes the text table and the environment.
void UnloadStringTable();
// The loaded text table, or null.
FPStringTable* GetStringTable();
// Installs another table (tests: a language file of their own) and returns the previous one,
// which the caller then owns; the installed one is owned by the module.
FPStringTable* SetStringTable(FPStringTable* table);
// The text of a key as UTF-8; "X" without a table or key.
std::string AppText(const char* key);

// The host's user-interface language code (four bytes) mapped to the plug-in's codes:
// "CHN"/"CHT" give "CHS", "GER" "DEU", "SPA" "ESP", "FRE" "FRA", "PTB" "POR", "RUM"/"RON" "ROM".
void GetHostLanguageCode(char buffer[4]);
