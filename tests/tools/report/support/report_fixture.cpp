/*
 * Makes an empty document tool for a test and turns a finished report into plain text and lines to
 * compare, running pdftotext and Python as child processes.
 */
#include "tools/report/support/report_fixture.h"

#include "pdf/cos/support/cos_host.h"

namespace fs = std::filesystem;

namespace reporttest {

NewDoc::NewDoc(const fs::path& target, const fs::path& temp) {
    costest::bindHost();
    // info is declared before tool, so it outlives the tool that is given its address.
    tool = std::make_unique<PDFTool>(FilePath(), FilePath(target.c_str()), FilePath(temp.c_str()),
                                     &info, nullptr, nullptr, FilePath());
}

fs::path englishTexts() {
    return fptest::sourceDir() / "resources" / "Locale" / "Report_ENU.properties";
}

std::string pdfText(const fs::path& file) {
    const auto r = fptest::runProgram({"pdftotext", "-layout", file.string(), "-"});
    return r.exitCode == 0 ? r.out : std::string();
}

fptest::RunResult python(const std::string& script, const std::vector<std::string>& args) {
    return fptest::runPythonScript(script, args);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a last line feed, end is npos and serves as the length, so substr takes the
        // rest: "a\nb" gives two lines, "a\n" one.
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace reporttest
