// VDPCSVReader: one CSV data source of variable-data marks held in memory. The whole file is
// read (UTF-16 behind its byte-order mark as UTF-8), its separator (";", "," or tab) and
// character encoding detected, the text converted to UTF-8 and its lines indexed; fields are
// handed out by record and column without copying.
// The first line names the columns; record r is line r + 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"

class VDPCSVReader {
public:
    // Encoding codes (the mark set stores them as its source encodings).
    enum : int32_t {
        kASCII = 0,
        kUTF8 = 1,
        kMacRoman = 2,
        kLatin1 = 3,
        kDOSLatin1 = 4,
        kSimplifiedChinese = 5,
        kJapanese = 6,
        kKorean = 7,
        kTraditionalChinese = 8,
        kCentralEuropean = 9,
        kCyrillic = 10,
        kGreek = 11,
        kTurkish = 12,
        kHebrew = 13,
        kArabic = 14,
        kBaltic = 15,
        kVietnamese = 16,
        kThai = 17,
    };

    // Reads the file and prepares it; a file that cannot be read gives an empty reader (no
    // columns). requested: the encoding to assume when the bytes are neither ASCII nor UTF-8.
    VDPCSVReader(const FilePath& path, int32_t requested);
    VDPCSVReader(const VDPCSVReader& other);
    VDPCSVReader& operator=(const VDPCSVReader&) = delete;
    virtual ~VDPCSVReader();

    bool readFile(const FilePath& path);
    void detectSeparator();
    void convertEncoding(int32_t requested);
    void indexLines();

    int32_t countFields(int32_t lineStart) const;
    // Field n (0-based) of the line starting at that offset: its content and length; the empty
    // text when the line has fewer fields. Quoted content keeps doubled quotes as
    // they stand (getFieldText reduces them).
    const char* fieldAt(int32_t lineStart, int32_t n, int32_t* length) const;
    // The caller keeps record below recordCount().
    const char* getField(int32_t record, int32_t column, int32_t* length) const;
    // The field's value: a quoted field's doubled quotes become one quote each.
    std::string getFieldText(int32_t record, int32_t column) const;
    const char* getColumnName(int32_t column, int32_t* length) const;
    // The first header field equal to the name's first `length` bytes; -1 when none.
    int32_t findColumn(const char* name, int32_t length) const;
    // Converts again from the source bytes; plain ASCII and UTF-8 sources keep their encoding.
    void setEncoding(int32_t code);
    // The code-page index (language index of the code-page helpers) of the encoding.
    int32_t codePageIndex() const;

    int32_t columnCount() const { return columns_; }
    int32_t lineCount() const { return lines_; }
    int32_t recordCount() const { return lines_ > 0 ? lines_ - 1 : 0; }
    char separator() const { return separator_; }
    int32_t encoding() const { return encoding_; }
    const char* text() const { return text_.data(); }
    int32_t length() const { return length_; }

private:
    // Offsets of the line starts from `from`, with the quoting rules; every start is recorded
    // when `out` is given. Answers the number of lines.
    int32_t scanLines(int32_t from, int32_t* out) const;
    // Walks the line's fields up to field n (-1: all): sets it and answers n + 1 when found,
    // else answers the number of fields.
    int32_t walkFields(int32_t lineStart, int32_t n, const char** field, int32_t* length) const;
    bool isControl(int32_t at) const;
    // A quote that closes quoted content: followed by the separator, a control character or
    // the end of the text.
    bool closesQuote(int32_t at) const;
    // Two quotes in a row inside quoted content: one escaped quote character.
    bool isDoubledQuote(int32_t at) const;

    std::vector<char> source_; // the bytes as read, kept once a conversion changed them
    std::vector<char> text_;   // UTF-8 after conversion, zero-terminated
    int32_t length_ = 0;
    int32_t columns_ = 0;
    int32_t lines_ = 0;
    std::vector<int32_t> offsets_;
    char separator_ = ';';
    int32_t encoding_ = kASCII;
};
