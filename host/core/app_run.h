// The host application's run: set up, load plug-ins, open documents, run the interface or
// report headless, unload.
#pragma once

#include <string>
#include <vector>

namespace fphost {

struct RunOptions {
    bool headless = false; // forced; without a display the run is headless anyway
    std::string language = "ENU";
    std::vector<std::string> pluginPaths;
    std::vector<std::string> files;
};

// True when there is a display to open windows on.
bool haveDisplay();

// Runs the host; returns the process exit code.
int runHost(const RunOptions& options);

} // namespace fphost
