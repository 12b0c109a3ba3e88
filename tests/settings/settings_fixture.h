// Fixtures of the settings models' tests: a user-data folder and plug-in folder of the test's
// own with the global settings read from them, host documents opened from files, and PDF files
// made by ReportLab.
#pragma once

#include <filesystem>
#include <string>

#include "fpsdk/calls.h"
#include "support/test_support.h"
#include "base/fp_string_table.h"
#include "toolui/toolui_environment.h"

namespace settingstest {

// The settings are unloaded (and written) when the object goes.
class Settings {
public:
    explicit Settings(const std::string& text = std::string());
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    std::filesystem::path user() const { return user_.path(); }
    std::filesystem::path config() const { return user_.path() / "Config"; }
    // The value of a key of the global settings, "<missing>" without one.
    static std::string value(const char* key);

private:
    fptest::UserData user_;
    fptest::TempDir plugin_;
    fptest::OwnEnvironment own_;
};

// A PDF document of the host opened from a file; null when it does not open.
PDDoc openHostDocument(const std::filesystem::path& file);
// A document view over a file, closed (without saving) on destruction.
class HostView {
public:
    explicit HostView(const std::filesystem::path& file);
    ~HostView();
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;
    AVDoc view() const { return view_; }
    PDDoc pd() const { return pd_; }
    // Saves a full copy; the view stays on its own file.
    void saveCopy(const std::filesystem::path& file) const;

private:
    PDDoc pd_ = nullptr;
    AVDoc view_ = nullptr;
};

// Runs a ReportLab script with `out` as the path of the file it writes (sys.argv[1]).
bool runReportLab(const std::string& script, const std::filesystem::path& out);
// Runs a Python script that writes `out` (sys.argv[1], the arguments after it) once per build
// folder for the script and those arguments, and copies the file it wrote the other times.
// The script must draw the same file whenever it runs (no clock, no randomness the case reads).
bool runPythonOnce(const std::string& script, const std::filesystem::path& out,
                   const std::vector<std::string>& args = {});
// `pages` pages of 612 x 792, each showing its number.
bool makeNumberedPages(const std::filesystem::path& out, int pages);
// A Python script run with /usr/bin/python3 and the arguments; its output, or "" on failure.
// A script writing the one path it is given (a fixture) runs once per build folder
// (fptest::runPythonScript).
std::string runPython(const std::string& script, const std::vector<std::string>& args);
// A copy of `in` whose first page's content holds an unknown operator, "foo", after its first
// rectangle (qpdf's uncompressed form edited, its lengths mended by fix-qdf).
bool writeDamagedCopy(const std::filesystem::path& in, const std::filesystem::path& out);

} // namespace settingstest
