/*
 * Keeps one PDF log per tool and day, appending to the day's file if it is already there and
 * deleting files past their keep period. A run goes through writeStart, writeMessage and writeEnd;
 * started_ is set between start and end, and messages outside a run can be skipped by it. The page
 * writer outlives the document object: each save closes the document and reopens it, and the
 * writer is attached again with its fonts and icons. A missing writer means that opening failed,
 * and the public writing calls then return false.
 */
#include "pdf/doc/pdf_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/civil_date.h"
#include "base/code_page.h"
#include "base/text_convert.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/report_page_writer.h"

namespace {

bool isLeap(long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Checks the day against the month's length, with February 29 in leap years only: 02/29/2024
// passes, 02/29/2023 does not.
bool isValidDate(int month, int day, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    return day <= days[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
}

bool localNow(std::tm& out) {
    const std::time_t now = reportNow();
    return localtime_r(&now, &out) != nullptr;
}

// The attribute lets the compiler check the arguments against the format. It stands on a separate
// declaration because GCC does not accept it in this place on a definition.
std::string formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The first pass only measures. The argument list is used up by it and has to be started again
    // for the second, which writes into a buffer with one byte more for the closing zero.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

// A log text as UTF-8: UTF-8 as it stands, any other text read in the code page of the log's
// language (the tools' own sentences come so, names and file names in UTF-8).
std::string logTextOf(int language, const char* text) {
    if (!text || !*text)
        return std::string();
    const size_t length = std::strlen(text);
    // Plain ASCII is valid UTF-8 too, so the code page matters only for text with other bytes that
    // do not form UTF-8.
    if (isValidUTF8(text, length))
        return text;
    return wideToUtf8(
        languageToWide(languageIndexOfReportLanguage(language), std::string_view(text, length)));
}

// The columns a character takes in a log line: two for the wide letters of Chinese, Japanese
// and Korean, one for the rest (as their code pages' bytes count them).
int logColumnsOf(wchar_t c) {
    // U+4E00 falls in the second range and takes two columns; the half-width katakana from U+FF61
    // lie outside the ranges and take one.
    const uint32_t u = static_cast<uint32_t>(c);
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6) || u >= 0x20000;
    return wide ? 2 : 1;
}

// The lines of a message: a line of more than 90 columns is cut at its last blank from column 60
// to 89, else after the character that ends at column 80 or before; never inside a character.
std::vector<std::string> logLines(const std::string& text) {
    const std::wstring wide = utf8ToWide(text);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < wide.size()) {
        // Columns before each character of the rest, and the rest's width.
        std::vector<int> before;
        int columns = 0;
        for (size_t i = pos; i < wide.size(); ++i) {
            before.push_back(columns);
            columns += logColumnsOf(wide[i]);
        }
        if (columns <= 90) {
            lines.push_back(wideToUtf8(std::wstring_view(wide).substr(pos)));
            break;
        }
        // Zero can stand for "no blank found", since a blank is accepted only from column 60 on.
        // The blank itself is not dropped: with one at column 85, the line gets the 85 columns
        // before it and the next line begins with the blank.
        size_t cut = 0;
        for (size_t i = before.size(); i-- > 0;)
            if (before[i] >= 60 && before[i] <= 89 && wide[pos + i] == L' ') {
                cut = i;
                break;
            }
        if (cut == 0) {
            // Without a usable blank, 80 narrow characters or 40 wide ones fit. At least one
            // character is taken, so the loop moves on in any case.
            while (cut + 1 < before.size() && before[cut + 1] <= 80)
                ++cut;
            cut = std::max<size_t>(cut, 1);
        }
        lines.push_back(wideToUtf8(std::wstring_view(wide).substr(pos, cut)));
        pos += cut;
    }
    return lines;
}

} // namespace

PDFLog::PDFLog(const FilePath& tempFolder, const FilePath& logFolder, const char* title,
               const char* subtitle, int32_t keepDays, bool a4, int32_t language,
               const char* iconFile, bool alternativeHeader, const char* cjkFontFile)
    : language_(language == 6 || language == 7 ? 0 : language), tempFolder_(tempFolder),
      title_(title ? title : ""), subtitle_(subtitle ? subtitle : ""), keepDays_(keepDays),
      pageWidth_(a4 ? 595.275 : 612), pageHeight_(a4 ? 841.89 : 792),
      alternativeHeader_(alternativeHeader) {
    logFolder_ = logFolder.osPath();
    if (!logFolder_.empty() && logFolder_.back() != '/')
        logFolder_.push_back('/');
    // The prefix both names the new file and recognises old ones, so "Trap: View" becomes
    // "TrapView" in either use.
    for (char c : title_)
        if (c != ' ' && c != ':')
            prefix_.push_back(c);
    selectReportFont(language_, encoding_, fontName_, emphasisName_);
    // Opening comes before the clean-up because it sets the current date, against which the age of
    // old logs is measured.
    open(iconFile, cjkFontFile);
    removeOldLogs();
}

PDFLog::~PDFLog() {
    // Unfinished page content is dropped; the document closes without saving.
    writer_.reset();
    doc_.reset();
}

bool PDFLog::open(const char* iconFile, const char* cjkFontFile) {
    std::tm now{};
    // The date is read at every opening, so a log kept open past midnight goes on in the new day's
    // file after its next save.
    if (localNow(now)) {
        day_ = now.tm_mday;
        month_ = now.tm_mon + 1;
        year_ = now.tm_year + 1900;
    }
    path_ = logFolder_ + formatted("%s%02d%02d%04d.pdf", prefix_.c_str(), month_, day_, year_);
    messages_.clear();
    // With no file for the day, the kept writer is dropped, as its page state belongs to another
    // document. With one, the writer is attached to the reopened document further down.
    const bool existing = access(path_.c_str(), R_OK | W_OK) == 0;
    if (!existing)
        writer_.reset();
    const FilePath file(path_.c_str());
    doc_ = std::make_unique<PDFTool>(existing ? file : FilePath(), file, tempFolder_, &messages_,
                                     nullptr, nullptr, FilePath());
    // An error while opening leaves neither document nor writer, which is the state the writing
    // calls test for.
    if (messages_.hasErrors()) {
        writer_.reset();
        doc_.reset();
        return false;
    }
    if (writer_) {
        writer_->attach(doc_.get());
    } else {
        writer_ = std::make_unique<PDFPageWriter>(doc_.get(), pageWidth_, pageHeight_, 50, 50, 72,
                                                  72, 36, 36);
        // The log's lines are UTF-8: a letter the log's font lacks comes from the font file's
        // fallback fonts (the writer keeps the file over the reopenings).
        writer_->setTextBytes(PDFPageWriter::TextBytes::UTF8, cjkFontFile);
    }
    struct stat st {};
    if (iconFile && *iconFile && stat(iconFile, &st) == 0 &&
        (!writer_->hasIcon(0) || !writer_->hasIcon(1) || !writer_->hasIcon(2)))
        writer_->loadIcons(iconFile);
    const bool fontFile = cjkFontFile && *cjkFontFile && stat(cjkFontFile, &st) == 0;
    // A writer kept over a reopening still has its fonts and skips this; that is why saveAndReopen
    // can pass no font file.
    if (writer_->fontCount() == 0) {
        if (fontFile && (language_ == 5 || language_ == 6 || language_ == 7))
            writer_->loadCJKFont(cjkFontFile, language_);
        else if (language_ >= 9 && language_ <= 12)
            // The system font comes first; the font file is only its stand-in, so a missing
            // file must not leave these logs without a font (they would not be written).
            writer_->loadLanguageFont(fontFile ? cjkFontFile : nullptr, language_);
    }
    writer_->setFont(fontName_, fontSize_, encoding_);
    // The document information is set once, when the day's file is new. Language 1 writes the date
    // day first with dots, the others month first with slashes.
    if (!existing) {
        const char* company = alternativeHeader_ ? "Quorvel GmbH" : "Korvantis";
        const std::string creator = formatted("%s / %s", company, title_.c_str());
        const std::string docTitle = language_ == 1
                                         ? formatted("%s %s Log %02d.%02d.%04d", title_.c_str(),
                                                     subtitle_.c_str(), day_, month_, year_)
                                         : formatted("%s %s Log %02d/%02d/%04d", title_.c_str(),
                                                     subtitle_.c_str(), month_, day_, year_);
        doc_->setDocInfo(creator.c_str(), "Adobe Acrobat", docTitle.c_str());
    }
    return true;
}

bool PDFLog::startPage() {
    if (!writer_)
        return false;
    bool ok = true;
    // The page in progress has to be finished before the next begins. Each step below runs even if
    // an earlier one failed, and the result still reports the failure.
    if (writer_->currentPage() >= 0)
        ok = writer_->finishPage();
    ok = writer_->newPage(10) && ok;
    ok = writer_->setFont(fontName_, fontSize_, encoding_) && ok;
    const std::string left = formatted("%s %s Log", title_.c_str(), subtitle_.c_str());
    const std::string date = language_ == 1 ? formatted("%02d.%02d.%04d", day_, month_, year_)
                                            : formatted("%02d/%02d/%04d", month_, day_, year_);
    const char* company = alternativeHeader_ ? "Quorvel GmbH" : "Korvantis";
    ok = writer_->writeColumns(left.c_str(), date.c_str(), company, PDFPageWriter::Margin::Top,
                               0.25) &&
         ok;
    // The writer counts pages from 0, the footer from 1.
    const std::string footer = formatted("- %d -", writer_->currentPage() + 1);
    ok =
        writer_->writeColumns(nullptr, footer.c_str(), nullptr, PDFPageWriter::Margin::Bottom, 0) &&
        ok;
    return ok;
}

// Callers must have checked the writer. A line takes 1.2 times the font size: at 10 points, 100
// points above the bottom limit hold 8 whole lines, and a request for 9 starts a new page.
bool PDFLog::makeRoom(int lines) {
    if (writer_->currentPage() < 0)
        return startPage();
    const int free =
        static_cast<int>((writer_->cursorY() - writer_->bottomLimit()) / (1.2 * fontSize_));
    return free >= lines || startPage();
}

bool PDFLog::writeTimeLine(const char* label, const char* text, int newLines) {
    std::tm now{};
    if (!localNow(now))
        return false;
    const std::string line =
        text && *text
            ? formatted("%02d:%02d:%02d (%s)  %s", now.tm_hour, now.tm_min, now.tm_sec, label, text)
            : formatted("%02d:%02d:%02d (%s)", now.tm_hour, now.tm_min, now.tm_sec, label);
    // The whole line is converted at once, and the length passed on counts bytes of the UTF-8
    // text, not characters.
    const std::string shown = logTextOf(language_, line.c_str());
    return writer_->showText(shown.c_str(), newLines, static_cast<int>(shown.size()));
}

bool PDFLog::writeStart(PDDoc doc, const char* text) {
    started_ = false;
    if (!writer_)
        return false;
    std::string display;
    FilePath path;
    if (doc && getHostDocPath(doc, path))
        display = path.getUtf8();
    // Room for four lines keeps the document's name and the start line together with the first
    // messages.
    bool ok = makeRoom(4);
    if (!display.empty()) {
        ok = writer_->setFont(emphasisName_, fontSize_, encoding_) && ok;
        // Severity 3 draws no mark. The message must be forced through, because started_ is set
        // only after the start line is written.
        ok = writeMessage(3, display.c_str(), Unstarted::Written) && ok;
        ok = writer_->setFont(fontName_, fontSize_, encoding_) && ok;
    }
    ok = writeTimeLine(language_ == 1 ? "Programmstart" : "Start Processing", text, 1) && ok;
    started_ = ok;
    return ok;
}

bool PDFLog::writeMessage(int severity, const char* text, Unstarted unstarted) {
    if (!writer_)
        return false;
    // A skipped message counts as success, so a caller need not know whether a run is open.
    if (unstarted == Unstarted::Skipped && !started_)
        return true;
    const std::vector<std::string> lines = logLines(logTextOf(language_, text));
    // Room is made before the mark is drawn, so that the mark and its first line land on the same
    // page.
    makeRoom(std::max<int>(static_cast<int>(lines.size()), 1));
    const double size = 0.75 * fontSize_;
    // The range check also guards the index into colours_. The icons are used only if all three
    // are loaded; otherwise a coloured circle stands in, and the fill goes back to black for the
    // text.
    if (severity >= 0 && severity <= 2) {
        if (writer_->hasIcon(0) && writer_->hasIcon(1) && writer_->hasIcon(2)) {
            if (severity == 0)
                writer_->drawIcon0(size);
            else if (severity == 1)
                writer_->drawIcon1(size);
            else
                writer_->drawIcon2(size);
        } else {
            writer_->setFillRGB(colours_[severity]);
            writer_->drawCircle(size);
            writer_->setFillGray(0);
        }
    }
    // An empty message still shows one line, so the cursor moves on past its mark.
    if (lines.empty())
        return writer_->showText("", 1, 0);
    bool ok = true;
    for (const std::string& line : lines)
        ok = ok && writer_->showText(line.c_str(), 1, static_cast<int>(line.size()));
    return ok;
}

bool PDFLog::writeEnd(LogPage page, const char* text) {
    bool ok = false;
    std::tm now{};
    if (writer_ && localNow(now)) {
        makeRoom(1);
        // The two line ends leave a blank line before the next run's entry.
        ok = writeTimeLine(language_ == 1 ? "Programmende" : "End Processing", text, 2);
        // Unless the page is to be closed, nothing is saved here, and the text stays with the open
        // document for a later save.
        if (page == LogPage::Closed)
            ok = ok && saveAndReopen();
    }
    started_ = false;
    return ok;
}

bool PDFLog::saveAndReopen() {
    if (!doc_ || !writer_)
        return false;
    // The page content has to be finished before saving, or its text would be missing from the
    // file.
    if (!writer_->finishPage())
        return false;
    // The letters shown in fallback fonts since the last opening, embedded from installed faces;
    // the log's own CJK font stays named, as later runs add letters to it.
    writer_->embedShownFallbackFonts();
    // Counting from zero, the third save is full, then the eighth, and so on every fifth; the
    // others append to the file. A failed save is not counted and leaves the document open.
    const bool full = (saves_ + 3) % 5 == 0;
    if (!doc_->save(full ? PDFTool::Save::Full : PDFTool::Save::Incremental))
        return false;
    ++saves_;
    // The document is closed before the same path is opened again. The result tells whether the
    // save worked, not the reopening.
    doc_.reset();
    open(nullptr, nullptr);
    return true;
}

// Reads exactly eight digits, so the caller must have checked the length: "03152024" gives month
// 3, day 15, year 2024. Whether such a date exists is tested later.
bool PDFLog::parseFileDate(const char* text, int* month, int* day, int* year) {
    for (int i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    auto number = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    *month = number(0, 2);
    *day = number(2, 2);
    *year = number(4, 4);
    return true;
}

bool PDFLog::isOlderThanKeepDays(int month, int day, int year) const {
    // Whole calendar days between the dates, so that no file goes before its keep period
    // whatever the months in between; a date that cannot be is no log date.
    if (!isValidDate(month, day, year) || !isValidDate(month_, day_, year_))
        return false;
    const int64_t age = daysFromCivil(year_, month_, day_) - daysFromCivil(year, month, day);
    // The limit itself still counts as kept: with 30 keep days a file 30 days old stays and one of
    // 31 days goes. A date in the future gives a negative age and stays.
    return age > keepDays_;
}

int PDFLog::removeOldLogs() {
    DIR* dir = opendir(logFolder_.empty() ? "." : logFolder_.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const size_t n = prefix_.size();
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length must be exact: prefix, eight digits and ".pdf". Logs of a tool whose name
        // merely begins the same way are therefore left alone.
        if (name.size() != n + 12 || name.compare(0, n, prefix_) != 0 ||
            name.compare(n + 8, 4, ".pdf") != 0)
            continue;
        const std::string full = logFolder_ + name;
        struct stat st {};
        // lstat does not follow symbolic links, so a link with a log's name is passed over like a
        // folder.
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        int month, day, year;
        if (!parseFileDate(name.c_str() + n, &month, &day, &year))
            continue;
        if (isOlderThanKeepDays(month, day, year) && std::remove(full.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}
