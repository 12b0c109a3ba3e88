// The settings file of the whole tool set ("Folioprep21.prefs"), read when the plug-in starts
// and written when it unloads; every settings model reads and writes its keys in the one shared
// settings object between the two. Also the shared text buffer through which the model helpers
// hand out paths and names, and the few options several tools read: the user-interface version,
// the JPEG quality and the folder of ICC profiles.
//
// The file lives in the configuration folder of the tool environment. User-interface thread only.
#pragma once

#include <cstddef>
#include <string>

#include "base/file_lookup.h"

class ConfigFile;

// Reads the named settings file once (a second call only renames it); false when the plug-in's
// folder is unknown (the plug-in then has no user interface). Also makes the colour pool's
// default folder, "ColorTables" of the user-data folder.
bool ReadSettings(const char* name);
// Writes the colour-table settings and the settings back and frees them. A settings object
// without keys leaves the file as it was, and so does a file that was there but did not read
// (it is not overwritten with what the tools set since).
void WriteSettings();
// The note for the user when ReadSettings found the file damaged (naming it, where its copy was
// kept and that the defaults are used), handed out once; "" otherwise.
std::string TakeSettingsDamageNote();
// The settings between ReadSettings and WriteSettings, else null.
ConfigFile* GlobalSettings();
// The settings file's path, in the shared text buffer ("" without a configuration folder).
const char* GetSettingsFilePath();
// Major x 100 + minor of "UIVERSION" (the third and later parts ignored); "21.00.018" (2100)
// when missing; a part that does not read keeps the default's.
int GetUIVersion();
// "JPEGQ" clamped to 1..100; 90 when missing or without settings.
int GetJpegQuality();
// The folder of the value of key (when given and present) or of "CMM_ICC", when that folder
// exists; else the environment's ICC profile folder. Ends with a separator.
std::string GetICCProfileFolder(const char* key = nullptr);
// Where a profile of a name is read from, for the windows and the batch commands alike: the
// folder GetICCProfileFolder gives, then the profiles shipped with the plug-in, so that a fresh
// user folder converts with what the installation ships.
FileLookup ProfileLookup(const char* key = nullptr);
// Where a chooser of a profile to open starts: `start` when it is a profile's file or a folder
// holding profiles (at any depth), else the first folder ProfileLookup(key) reads that holds
// some, so that a fresh user folder, whose profile folder is empty, shows the profiles the
// installation ships; `start` when none holds any. A file's folder is its own.
std::string ProfileChooserFolder(const std::string& start, const char* key = nullptr);
// Stores an existing folder under key (none: "CMM_ICC") with a separator at its end; the
// default folder removes the key so that the default follows the installation. A missing folder
// or missing settings change nothing.
void SetICCProfileFolder(const char* path, const char* key = nullptr);
// The host's user-interface language as the index of the text tables.
int GetHostLanguage();

// A folder path with a trailing "/", unless it already ends in "/", ":" or "\".
std::string WithFolderSeparator(const std::string& path);
// Whether the path names an existing folder.
bool IsExistingFolder(const char* path);

// The shared text buffer: 2048 bytes. Results handed out in it stay valid until the next
// operation that writes into it. Status texts are formatted in its second half.
inline constexpr size_t kTextBufferSize = 2048;
inline constexpr size_t kTextBufferStatusOffset = 1024;
char* GetTextBuffer();
// Copies the text (cut to the buffer) into the shared text buffer and returns the buffer; none
// gives "".
char* CopyToTextBuffer(const char* text);
// The same with UTF-8 converted to the ANSI code page, and with the ANSI code page converted to
// UTF-8.
char* ConvertToTextBuffer(const char* utf8);
char* ToUtf8TextBuffer(const char* ansi);
