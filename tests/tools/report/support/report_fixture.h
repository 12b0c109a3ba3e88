// Test support of the report tool: report documents, the English report texts, checked
// documents made by Debian's tools, and the outside readers that judge the results.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

namespace reporttest {

// A new, empty document (saved to target when asked) with its own message list.
struct NewDoc {
    NewDoc(const std::filesystem::path& target, const std::filesystem::path& temp);
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
};

// The source tree's English report texts.
std::filesystem::path englishTexts();
// pdftotext -layout of the file ("" on failure).
std::string pdfText(const std::filesystem::path& file);
// Output of Debian's Python running the script with the arguments (exit code checked by the
// caller through the result); a script writing the one path it is given, a fixture, runs once
// per build folder (fptest::runPythonScript).
fptest::RunResult python(const std::string& script, const std::vector<std::string>& args);
// Lines of a text, without their line feeds.
std::vector<std::string> lines(const std::string& text);
// Whether the text holds the piece.
inline bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

} // namespace reporttest
