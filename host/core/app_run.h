// The host application's run: set up, load plug-ins, open documents, run the interface or
// report headless, unload. `fphost batch` runs a batch-sequence command instead.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_run.h"

namespace fphost {

struct RunOptions {
    bool headless = false; // forced; without a display the run is headless anyway
    // The report names the plug-in's tables, handshake and registrations as well; without it
    // a run says which plug-in it loaded and which documents it opened.
    bool verbose = false;
    // A host code ("ENU", "DEU"); empty: the language of the user's locale.
    std::string language;
    int appVersionMajor = 21, appVersionMinor = 0; // what the application reports its version as
    std::vector<std::string> pluginPaths;
    std::vector<std::string> files;
    std::string scriptFile; // scripted input played into the active page view
    bool exitAfterScript = false;
    // Passwords of encrypted files: the first line of this file (never the command line).
    std::string passwordFile;
    bool batch = false;
    BatchOptions batchOptions;
};

// True when there is a display to open windows on.
bool haveDisplay();

// The host's language code for the user's locale as the environment gives it (LC_ALL, else
// LC_MESSAGES, else LANG: "de_DE.UTF-8" gives "DEU"); "ENU" for the C locale and for languages
// the host has no code for.
std::string languageOfLocale();

// Runs the host; returns the process exit code.
int runHost(const RunOptions& options);

} // namespace fphost
