// The language table of the framework's windows: texts by key ("IDS_DLG_OK" ...) with a
// numeric id per key, read from the language property file of the user's language in the
// plug-in's "Locale" folder. Lookups never fail: a missing key gives "X".
#pragma once

#include <wx/string.h>

#include <map>
#include <string>

class QVXProperties {
public:
    struct Entry {
        std::wstring text;
        int id = 0; // 10000 .. 18999, in file order
    };

    static constexpr int kFirstId = 10000;
    static constexpr int kIdLimit = 19000;

    static QVXProperties& Instance();
    // Deletes the table; only at plug-in unload.
    static void Release();
    virtual ~QVXProperties() = default;
    QVXProperties(const QVXProperties&) = delete;
    QVXProperties& operator=(const QVXProperties&) = delete;

    // Empties the table and reads the file of the code, or the English one when that file does
    // not exist.
    void Load(const std::wstring& code);
    // References into the table, or into buffers the next lookup overwrites.
    const std::wstring& GetString(const std::wstring& key);
    const std::wstring& GetString(const char* key);
    const wxString& GetWxString(const std::wstring& key);
    const wxString& GetWxString(const char* key);
    // 0 for a missing key.
    int GetId(const std::wstring& key) const;
    int GetId(const char* key) const;

    // Reads one file into the table.
    void STReadLangFile(const char* path);
    // Drops the leading blanks and tabs of a value line and copies it up to a CR or its end;
    // true when it ends with a backslash, which continues the value on the next line.
    static bool ParseString(const std::string& line, std::string& value);
    // The value with its escapes resolved.
    static std::wstring DecodeString(const std::string& value);

    const std::wstring& LoadedLanguage() const { return loaded_; }
    const std::map<std::wstring, Entry>& Entries() const { return entries_; }

private:
    QVXProperties();

    wxString text_;
    std::wstring missing_;
    std::map<std::wstring, Entry> entries_;
    std::wstring loaded_;
};
