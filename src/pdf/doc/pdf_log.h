// PDFLog: the processing log of the tools, one PDF document per day and tool in a log folder
// ("<title without blanks and colons>MMDDYYYY.pdf"). Every run writes a start line, its
// messages with severity markers and an end line with time stamps; the closing end line
// finishes the page, saves the document (incrementally, every fifth time in full) and reopens
// it, so the file on disk is always a complete PDF. Files older than the keep period (in
// calendar days) are deleted when a log is created.
//
// A log whose document did not open has no writer, and every write answers false. Texts are
// UTF-8, or narrow texts in the code page of the log's language (text that is no UTF-8 is read
// so); with the font file, a letter the log's font lacks shows in one of its fallback fonts,
// embedded from an installed face when the log is saved. Host user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/doc/pdf_batch.h"

class PDFPageWriter;
class PDFTool;

class PDFLog : public BatchLog {
public:
    PDFLog(const FilePath& tempFolder, const FilePath& logFolder, const char* title,
           const char* subtitle, int32_t keepDays, bool a4, int32_t language, const char* iconFile,
           bool alternativeHeader, const char* cjkFontFile);
    ~PDFLog() override;
    PDFLog(const PDFLog&) = delete;
    PDFLog& operator=(const PDFLog&) = delete;

    bool writeStart(PDDoc doc, const char* text) override;
    // Severity 0 information, 1 warning, 2 error, 3 no marker.
    bool writeMessage(int severity, const char* text, Unstarted unstarted) override;
    bool writeEnd(LogPage page, const char* text) override;
    int language() const override { return language_; }

    bool isUsable() const { return writer_ != nullptr; }
    bool isStarted() const { return started_; }
    // The path of the day's log file (of the last opening).
    const std::string& filePath() const { return path_; }
    const AnyInfo& messages() const { return messages_; }
    PDFPageWriter* writer() const { return writer_.get(); }

    // Month 1-12, day and four-digit year of a file's date part ("MMDDYYYY"); false when the
    // eight characters are not all digits.
    static bool parseFileDate(const char* text, int* month, int* day, int* year);
    // Whether a file dated so is older than the keep period, counted in calendar days from the
    // date of the last opening.
    bool isOlderThanKeepDays(int month, int day, int year) const;
    // Deletes the prefix's files older than the keep period; answers their number.
    int removeOldLogs();

private:
    bool open(const char* iconFile, const char* cjkFontFile);
    bool startPage();
    bool saveAndReopen();
    // Starts a page when there is none or fewer than `lines` lines are free.
    bool makeRoom(int lines);
    bool writeTimeLine(const char* label, const char* text, int newLines);

    AnyInfo messages_;
    std::unique_ptr<PDFTool> doc_;
    std::unique_ptr<PDFPageWriter> writer_;
    int32_t language_ = 0;
    FilePath tempFolder_;
    std::string logFolder_;
    std::string prefix_;
    std::string title_;
    std::string subtitle_;
    int32_t keepDays_ = 0;
    int32_t day_ = 0;
    int32_t month_ = 0;
    int32_t year_ = 0;
    int32_t saves_ = 0;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    char encoding_[32] = {};
    char fontName_[32] = {};
    char emphasisName_[32] = {};
    double fontSize_ = 10;
    double colours_[3][3] = {{0, 0.9, 0}, {1, 0.8, 0}, {1, 0, 0}};
    std::string path_;
    bool started_ = false;
    bool alternativeHeader_ = false;
};
