// The user-interface text table: texts looked up by "IDS_..." keys, loaded from a language file
// of key=value lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

// Converts a wide text for GetString: (language index, text, length in units or 0 for up to the
// terminator, output buffer, its size in bytes). The result is ignored.
using FPStringConvertProc = int (*)(int langIndex, const wchar_t* text, int length, char* out,
                                    int outSize);

// Texts are wide (one wchar_t per character); a "\uXXXX" surrogate pair in the file becomes one
// character. Result pointers of GetString/GetWString stay valid until the next call of the same
// operation on the same table; callers that keep a text copy it. User-interface thread only.
class FPStringTable {
public:
    static constexpr size_t kBufferSize = 2048;
    static constexpr size_t kLastKeySize = 128;
    static constexpr size_t kMaxLine = 4095;

    FPStringTable();
    virtual ~FPStringTable();
    FPStringTable(const FPStringTable&) = delete;
    FPStringTable& operator=(const FPStringTable&) = delete;

    // Replaces all entries with the file's; false (and an empty table) when it does not open.
    // Sets the character-type locale for the language index either way (see
    // setCharTypeLocaleForLanguage).
    bool Load(const char* path, int langIndex);
    // The text of the key, "X" when missing; the key goes into the last-key field.
    std::wstring Lookup(const char* key);
    // How a text is handed out: as the file holds it, or as a wide format string whose "%s"
    // arguments are wide strings (each "%s" becomes "%ls").
    enum class Format : bool { AsStored, WideArgs };
    // The text in the wide result buffer.
    const wchar_t* GetWString(const char* key, Format format);
    // The text as narrow text (the conversion callback's, else the C runtime's conversion under
    // the character-type locale, "?" for what does not convert) in the narrow result buffer.
    const char* GetString(const char* key);
    // Rewrites the wide result buffer in place: every "%s" becomes "%ls".
    void WidenFormat();

    int langIndex() const { return langIndex_; }
    size_t size() const { return texts_.size(); }
    // Read and cleared (first byte 0) by owners after a lookup.
    char* lastKey() { return lastKey_; }

    FPStringConvertProc convertProc = nullptr;

    // Reads one line of at most maxLen bytes without its LF (and a CR before it); the rest of a
    // longer line is skipped. False at the end of the file.
    static bool ReadLine(FILE* file, std::string& line, size_t maxLen);

    // What DecodeValue met that the format does not allow.
    enum class DecodeProblem {
        IncompleteUnicodeEscape, // fewer than four bytes after a backslash-u: they stay as text
        NonHexDigit,             // a broken backslash-u escape: the text ends before it
        LoneBackslashAtEnd,      // dropped
    };
    // Decodes one joined value by the file format's escape rules; problems are told to report.
    static std::wstring DecodeValue(const std::string& raw,
                                    const std::function<void(DecodeProblem)>& report = nullptr);

private:
    void parse(FILE* file);

    std::map<std::string, std::wstring> texts_;
    int langIndex_ = 0;
    char* narrowBuf_;
    wchar_t* wideBuf_;
    char lastKey_[kLastKeySize] = {};
};

// Sets LC_CTYPE (only that category, so number formatting is never touched) to a UTF-8 locale for
// the text table's language index 0..12; other indexes leave it unchanged. Returns the locale set
// or null.
const char* setCharTypeLocaleForLanguage(int langIndex);
