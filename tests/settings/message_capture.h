// A message list that keeps every line a run shows, with the English text table, so that the
// tests read the user's sentences (paths included) as the tool window would show them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/fp_string_table.h"
#include "support/test_support.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

namespace settingstest {

class CapturedMessages : public ReportList {
public:
    int AddText(int level, const wchar_t* text, ReportRepeat /*repeat*/) override {
        lines.emplace_back(level, text ? text : L"");
        return static_cast<int>(lines.size()) - 1;
    }
    int AddNarrowText(int level, const char* text, ReportRepeat /*repeat*/) override {
        std::string t = text ? text : "";
        if (table && t.rfind("IDS_", 0) == 0) {
            const std::wstring w = table->Lookup(t.c_str());
            lines.emplace_back(level, w);
            return static_cast<int>(lines.size()) - 1;
        }
        lines.emplace_back(level, std::wstring(t.begin(), t.end()));
        return static_cast<int>(lines.size()) - 1;
    }
    int AddFormatted(int level, const char* key, int32_t value) override {
        std::string t = std::string(key ? key : "") + " " + std::to_string(value);
        lines.emplace_back(level, std::wstring(t.begin(), t.end()));
        return static_cast<int>(lines.size()) - 1;
    }
    void RemoveLastIfLevel(int level) override {
        if (!lines.empty() && lines.back().first == level)
            lines.pop_back();
    }
    void RemoveLastMessages(int count) override {
        for (; count > 0 && !lines.empty(); --count)
            lines.pop_back();
    }
    void Clear() override { lines.clear(); }
    int GetRowCount() override { return static_cast<int>(lines.size()); }
    // All lines joined by newlines, narrowed (the tests' texts are ASCII).
    std::string text() const {
        std::string out;
        for (const auto& [level, line] : lines)
            out += std::to_string(level) + " " + std::string(line.begin(), line.end()) + "\n";
        return out;
    }
    std::vector<std::pair<int, std::wstring>> lines;
    // Keys given as texts are looked up here, as the tool window's list does.
    FPStringTable* table = nullptr;
};

// A run context over the English texts that shows into a captured list.
struct CapturedRun {
    CapturedRun() {
        table.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        run.reportList = &messages;
        messages.table = &table;
    }
    FPStringTable table;
    CapturedMessages messages;
    ToolRunContext run{&table};
};

} // namespace settingstest
