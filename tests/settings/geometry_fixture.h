// Test support of the geometry model: documents made by ReportLab and changed by pikepdf, and
// the outside readers of saved copies (qpdf --show-npages and --check, pdftotext).
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "settings/settings_fixture.h"
#include "support/test_support.h"

namespace geotest {

// Pages of the given sizes (points) as a Python list of (w, h, rect) with rect x0 y0 x1 y1 or
// None: page i shows "Page i+1" and, with a rect, a filled rectangle in `fill` (a ReportLab
// colour expression).
inline bool makePages(const std::filesystem::path& out, const std::string& pages,
                      const std::string& fill = "colors.black") {
    return settingstest::runReportLab(
        "from reportlab.lib import colors\n"
        "for i, (w, h, r) in enumerate(" + pages + "):\n"
        "    c.setPageSize((w, h))\n"
        "    c.setFont('Helvetica', 12)\n"
        "    c.drawString(w / 2 - 20, h / 2, 'Page %d' % (i + 1))\n"
        "    if r:\n"
        "        c.setFillColor(" + fill + ")\n"
        "        c.rect(r[0], r[1], r[2] - r[0], r[3] - r[1], stroke=0, fill=1)\n"
        "    c.showPage()\n",
        out);
}

// pikepdf changes of a file, given as Python lines over `pdf`.
inline bool editWithPikepdf(const std::filesystem::path& file, const std::string& lines) {
    const std::string script = "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1], "
                               "allow_overwriting_input=True)\n" +
                               lines + "\npdf.save(sys.argv[1])\nprint('ok')\n";
    return settingstest::runPython(script, {file.string()}) == "ok\n";
}

inline int pageCount(const std::filesystem::path& file) {
    const fptest::RunResult r = fptest::runProgram({"qpdf", "--show-npages", file.string()});
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

inline bool qpdfClean(const std::filesystem::path& file) {
    return fptest::runProgram({"qpdf", "--check", file.string()}).exitCode == 0;
}

// The words of page n (1-based) in reading order, blank-separated.
inline std::string pageWords(const std::filesystem::path& file, int n) {
    const fptest::RunResult r =
        fptest::runProgram({"pdftotext", "-f", std::to_string(n), "-l", std::to_string(n),
                            "-layout", file.string(), "-"});
    std::istringstream in(r.out);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace geotest
