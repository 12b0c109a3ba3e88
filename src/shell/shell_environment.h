// Where the plug-in finds its files and keeps its settings: the plug-in folder (resources
// installed beside the module), the user's settings folder, the global settings file
// "Folioprep21.prefs" and the application's text table.
#pragma once

#include <string>

class ConfigFile;
class FPStringTable;

// The folder of the loaded plug-in module, with a trailing "/"; empty when unknown.
const std::string& PluginFolder();
// $KV_STD_USERDATA, else "<XDG config home>/Korvantis/Folioprep"; created on demand.
std::string SettingsFolder();
// "<plug-in folder>FPImages21/<name>".
std::string ImageFile(const std::string& name);

// Reads the settings file of that name from the settings folder once; true when the plug-in's
// folder is known (the plug-in then runs with user interface).
bool ReadSettingsFile(const char* name);
// Writes the settings file back and frees the settings (unload).
void WriteSettingsFile();
// The global settings while they exist, else null.
ConfigFile* GlobalSettings();
// The user-interface version as major x 100 + minor from "UIVERSION", default "21.00.018".
int GetUIVersion();

// Loads "<plug-in folder>Locale/Folioprep21.0_<code>.properties", falling back to ENU.
void LoadStringTable(const char* code);
void UnloadStringTable();
FPStringTable* AppStringTable();
// The narrow (UTF-8) text of a key; "X" without a table or key.
std::string AppText(const char* key);
