// The settings file of the whole tool set ("Folioprep21.prefs"), read when the plug-in starts
// and written when it unloads; every settings model reads and writes its keys in the one shared
// settings object between the two. Also the shared text buffer through which the model helpers
// hand out paths and names.
//
// The file lives in the user-data folder of the tool environment. User-interface thread only.
#pragma once

#include <cstddef>

class ConfigFile;

// Reads the named settings file once (a second call only renames it); false when the plug-in's
// folder is unknown (the plug-in then has no user interface).
bool ReadSettings(const char* name);
// Writes the settings back (a settings object without keys leaves the file as it was) and frees
// them.
void WriteSettings();
// The settings between ReadSettings and WriteSettings, else null.
ConfigFile* GlobalSettings();
// The settings file's path, in the shared text buffer ("" without a user-data folder).
const char* GetSettingsFilePath();
// Major x 100 + minor of "UIVERSION" (the third and later parts ignored); "21.00.018" (2100)
// when missing; a part that does not read keeps the default's.
int GetUIVersion();

// The shared text buffer: 2048 bytes. Results handed out in it stay valid until the next
// operation that writes into it.
inline constexpr size_t kTextBufferSize = 2048;
char* GetTextBuffer();
// Copies the text (cut to the buffer) into the shared text buffer and returns the buffer; none
// gives "".
char* CopyToTextBuffer(const char* text);
