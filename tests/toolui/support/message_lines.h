// A message list that keeps what a run shows as "<level> <text>" lines (wide texts narrowed, the
// tests' texts being ASCII; formatted messages as "<level> <key> <argument>"), for tests that
// read a model's messages without a window.
#pragma once

#include <string>
#include <vector>

#include "toolui/report_list.h"

namespace fptest {

class MessageLines : public ReportList {
public:
    int AddNarrowText(int level, const char* text, ReportRepeat) override {
        lines.push_back(std::to_string(level) + " " + (text ? text : ""));
        return 1;
    }
    int AddText(int level, const wchar_t* text, ReportRepeat) override {
        lines.push_back(std::to_string(level) + " " + narrow(text));
        return 1;
    }
    int AddMessage(int level, const char* key, const char* argument) override {
        lines.push_back(std::to_string(level) + " " + key + " " + (argument ? argument : ""));
        return 1;
    }
    int AddMessageW(int level, const char* key, const wchar_t* argument) override {
        lines.push_back(std::to_string(level) + " " + key + " " + narrow(argument));
        return 1;
    }
    void RemoveLastMessages(int count) override {
        for (int i = 0; i < count && !lines.empty(); ++i)
            lines.pop_back();
    }
    void Clear() override { lines.clear(); }

    // The lines equal to line.
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }
    // The lines holding piece.
    int countWith(const std::string& piece) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(piece) != std::string::npos ? 1 : 0;
        return n;
    }
    // Every line, each ended by a newline.
    std::string all() const {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }

    std::vector<std::string> lines;

private:
    static std::string narrow(const wchar_t* text) {
        std::string out;
        for (const wchar_t* c = text; c && *c; ++c)
            out += *c < 128 ? static_cast<char>(*c) : '?';
        return out;
    }
};

} // namespace fptest
