// The message list that tool runs report to (through the run context): result and status lines
// with a level each. A window implements it over a list control (ReportWxList); the base answers
// with defaults that do nothing.
//
// Levels: 0 information, 1 warning, 2 error (the AnyInfo severities), 3 positive result, 4 plain
// status line, 5 continuation row of a longer message (never given by callers).
#pragma once

#include <cstdint>
#include <string>

class wxListCtrl;

enum ReportLevel : int {
    kReportInfo = 0,
    kReportWarning = 1,
    kReportError = 2,
    kReportResult = 3,
    kReportStatus = 4,
    kReportContinuation = 5,
};

// Whether a text equal to the list's last row is added again or skipped.
enum class ReportRepeat { Add, Skip };

class ReportList {
public:
    virtual ~ReportList() = default;

    // Every adding operation returns the index of the last row it inserted.
    virtual int AddText(int /*level*/, const wchar_t* /*text*/, ReportRepeat /*repeat*/) {
        return 0;
    }
    // A narrow (UTF-8) text, or an "IDS_" key whose text is taken from the text table.
    virtual int AddNarrowText(int /*level*/, const char* /*text*/, ReportRepeat /*repeat*/) {
        return 0;
    }
    // The key's text filled with the argument (its one "%s"); keys are always looked up.
    virtual int AddMessageW(int /*level*/, const char* /*key*/, const wchar_t* /*argument*/) {
        return 0;
    }
    virtual int AddMessage(int /*level*/, const char* /*key*/, const char* /*argument*/) {
        return 0;
    }
    // The key's text filled with an integer.
    virtual int AddFormatted(int /*level*/, const char* /*key*/, int32_t /*value*/) { return 0; }
    virtual std::wstring GetRowText(int /*row*/) { return std::wstring(); }
    // Deletes the message that starts at row, with its continuation rows.
    virtual void DeleteMessage(int /*row*/) {}
    // Deletes the last message when its level is `level`.
    virtual void RemoveLastIfLevel(int /*level*/) {}
    // Deletes the last count messages with their continuation rows.
    virtual void RemoveLastMessages(int /*count*/) {}
    // Rows, continuation rows included.
    virtual int GetRowCount() { return 0; }
    virtual void Clear() {}
    // Whether some row has the level (5: some message is broken over rows).
    virtual bool HasLevel(int /*level*/) { return false; }
    // Column 0 takes the list's usable width; the messages are broken anew when it changed.
    virtual void FitColumn() {}
    // Breaks all messages anew for the column's width.
    virtual void Rewrap() {}
    virtual wxListCtrl* GetListCtrl() { return nullptr; }
    // The buffer the formatting operations write into (1,024 bytes).
    virtual char* GetTextBuffer() { return nullptr; }
};
