/*
 * Gives the settings tests a private set of global settings, documents opened in the host and PDF
 * files drawn by Python scripts. Settings writes the preferences text to a temporary folder, loads
 * it, and writes the settings back on destruction. HostView opens a file in two steps, document
 * and then view, and gives both back in its destructor. The file makers build on one another:
 * numbered pages are a ReportLab script, and that runs through the helper that keeps a script's
 * result for later runs.
 */
#include "settings/settings_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "toolui/settings_file.h"

namespace settingstest {

Settings::Settings(const std::string& text) : own_(plugin_.path().string()) {
    // The folder and the preferences file must be there before ReadSettings looks for them. With
    // an empty text no file is written and the settings are read without one.
    std::filesystem::create_directories(config());
    if (!text.empty())
        fptest::writeFile(config() / "Folioprep21.prefs", text);
    ReadSettings("Folioprep21.prefs");
}

Settings::~Settings() {
    // Runs before the members are destroyed, so the temporary folders still exist when the
    // settings are written.
    WriteSettings();
}

std::string Settings::value(const char* key) {
    const char* v = nullptr;
    // A missing key and settings that are not loaded give the same answer.
    if (!GlobalSettings() || GlobalSettings()->GetString(key, &v) != ConfigFile::kOk)
        return "<missing>";
    return v;
}

PDDoc openHostDocument(const std::filesystem::path& file) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    // The host reports a failed open by raising an exception, which is caught and turned into
    // null. The result goes through this variable because a return from inside the DURING block
    // would leave the host's handler in place; it also lets the path be released on both ways out.
    PDDoc doc = nullptr;
    DURING
    doc = PDDocOpen(path, fs, nullptr, true);
    HANDLER
    doc = nullptr;
    END_HANDLER
    ASFileSysReleasePath(fs, path);
    return doc;
}

HostView::HostView(const std::filesystem::path& file) {
    // When the file does not open both handles stay null, and the destructor skips each of them.
    pd_ = openHostDocument(file);
    if (pd_)
        view_ = AVDocOpenFromPDDoc(pd_, nullptr);
}

HostView::~HostView() {
    if (view_)
        AVDocClose(view_, true);
    // The view held a reference of its own; the one of the open goes here, or the host keeps
    // the document and the next open of the same file gets its changed pages back.
    if (pd_) {
        // An exception raised by the close must not leave the destructor, so it is dropped here.
        DURING
        PDDocClose(pd_);
        HANDLER
        END_HANDLER
    }
}

void HostView::saveCopy(const std::filesystem::path& file) const {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    // The host reads the structure's size to know which fields the caller filled in.
    params.size = sizeof params;
    // Without collecting garbage the copy keeps the document's object numbers: tests compare
    // copies saved before and after an edit object by object.
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(pd_, &params);
    ASFileSysReleasePath(fs, path);
}

std::string runPython(const std::string& script, const std::vector<std::string>& args) {
    const fptest::RunResult r = fptest::runPythonScript(script, args);
    // A failed script and one that prints nothing both give an empty string, so callers that must
    // tell them apart check for the output file.
    return r.exitCode == 0 ? r.out : std::string();
}

bool writeDamagedCopy(const std::filesystem::path& in, const std::filesystem::path& out) {
    runPython(R"(
import re, subprocess, sys
qdf = subprocess.run(['qpdf', '--qdf', '--stream-data=uncompress', sys.argv[1], '-'],
                     capture_output=True).stdout
first = re.search(rb'\bre\b', qdf)
edited = qdf[:first.end()] + b' foo' + qdf[first.end():]
fixed = subprocess.run(['fix-qdf'], input=edited, capture_output=True, check=True).stdout
open(sys.argv[2], 'wb').write(fixed)
)",
              {in.string(), out.string()});
    // The script writes the file as its last step, so a failure before that leaves none.
    return std::filesystem::exists(out);
}

bool runPythonOnce(const std::string& script, const std::filesystem::path& out,
                   const std::vector<std::string>& args) {
    // The output path comes first, so the script finds its further arguments from sys.argv[2] on.
    std::vector<std::string> argv{fptest::python3(), "-c", script, out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgramOnce(argv, out).exitCode == 0 && std::filesystem::exists(out);
}

bool runReportLab(const std::string& script, const std::filesystem::path& out) {
    // The script works on the canvas c of this head and must not save it, as the call to save is
    // added after it. Its lines have to start without indentation.
    const std::string head = "import sys\nfrom reportlab.pdfgen import canvas\n"
                             "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n";
    return runPythonOnce(head + script + "\nc.save()\n", out, {});
}

bool makeNumberedPages(const std::filesystem::path& out, int pages) {
    return runReportLab("for i in range(" + std::to_string(pages) +
                            "):\n    c.setFont('Helvetica', 24)\n"
                            "    c.drawString(72, 700, 'Page %d' % (i + 1))\n    c.showPage()\n",
                        out);
}

} // namespace settingstest
