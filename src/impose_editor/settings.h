// The imposition editor's catalogues: folding schemes, page, paper and exposure-window sizes
// and colour bars. They come from two files of one format, "TOXSettings21.xml": the factory
// file in the plug-in's folder (read only) and the working file in the configuration folder,
// which holds the user's entries. Every catalogue lists the user's entries first; only they
// are written back.
//
// Sizes are stored in micrometres and held in millimetres. A working file older than version
// 103 held millimetres: it is migrated once when it is loaded (every size section) and from
// then on carries the factory version, so no later read scales it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMImplementation;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

struct SchemaSetting {
    std::wstring name;
    std::wstring description;
    bool userDefined = false;
    int32_t columns = 0;
    int32_t rows = 0;
    // (ordinal, orientation) per page position.
    std::vector<std::pair<int32_t, int32_t>> positions;
};

// Page sizes: first = width, second = height. Paper and exposure-window sizes: first = height,
// second = width. Millimetres.
struct SizeSetting {
    std::wstring name;
    double first = 0;
    double second = 0;
    bool userDefined = false;
};

struct ColorBarSetting {
    std::wstring name;
    double width = 0;
    double height = 0;
    bool repeat = false;
};

class Settings {
public:
    // The process-wide object, created (and both files loaded) on first use.
    static Settings* Instance();
    static bool Exists();
    // Deletes the object.
    static void Exit();

    virtual ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // False when the factory file was missing or unreadable; no job opens then.
    bool IsLoaded() const { return loaded_; }
    // The working file's "Version" as read (0 when there was none).
    int32_t UserVersion() const { return userVersion_; }

    // Writes the working document to the configuration folder (nothing while not loaded).
    void Save();

    void GetFoldingSchemas(std::vector<SchemaSetting>& out) const;
    void GetPageSizes(std::vector<SizeSetting>& out) const;
    // Only entries whose width and height are at most the maxima (millimetres).
    void GetPaperSizes(std::vector<SizeSetting>& out, double maxWidth, double maxHeight) const;
    void GetExpWinSizes(std::vector<SizeSetting>& out, double maxWidth, double maxHeight) const;
    void GetColorBars(std::vector<ColorBarSetting>& out) const;

    // Replace the working document's section by the list's user entries (not saved).
    void SetFoldingSchemas(const std::vector<SchemaSetting>& list);
    void SetPaperSizes(const std::vector<SizeSetting>& list);
    void SetExpWinSizes(const std::vector<SizeSetting>& list);

    static constexpr const wchar_t* kFileName = L"TOXSettings21.xml";
    static constexpr const wchar_t* kPreviousFileName = L"TOXSettings20.xml";

private:
    Settings();

    xercesc::DOMDocument* parse(const std::wstring& path);
    // A new settings document of the version: its root alone, or with its four sections empty.
    enum class Sections : bool { None, Empty };
    xercesc::DOMDocument* newDocument(int32_t version, Sections sections);
    void migrateSizes();
    // How a section's sizes are read: width first (pages) or height first (papers, windows),
    // marked as the user's, and only those within the largest width and height when limited.
    struct SizeRead {
        bool widthFirst = false;
        bool userDefined = false;
        bool limited = false;
        double maxWidth = 0;
        double maxHeight = 0;
    };
    void readSizes(xercesc::DOMDocument* doc, const char16_t* section, SizeRead how,
                   std::vector<SizeSetting>& out) const;
    void writeSizes(const char16_t* section, const std::vector<SizeSetting>& list);
    xercesc::DOMElement* userSection(const char16_t* section);

    std::wstring fileName_;
    bool loaded_ = true;
    int32_t userVersion_ = 0;
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
    xercesc::DOMImplementation* domImplementation_ = nullptr;
    xercesc::DOMDocument* userDocument_ = nullptr;
    xercesc::DOMDocument* factoryDocument_ = nullptr;
    // Documents made here (not by the parser), released by the destructor.
    std::vector<xercesc::DOMDocument*> ownDocuments_;
};
