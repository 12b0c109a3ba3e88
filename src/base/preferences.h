// XML preferences: the one "RaviVadero21.prefs" document of the process and the typed elements
// that read and write its keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "base/file_sys.h" // XdgConfigHome, which the preferences' folder lies below

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMDocument;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

class Preferences;
class OSPath;

// A key of the document: an element named like the key (so keys are XML names) whose attribute
// "Value" holds the value. Element objects must not be used after Preferences::Exit.
class PREFElem {
public:
    // Binds the first element of that name below the root and returns true; otherwise appends a
    // new element to the root, binds it and returns false (false and unbound without a document
    // or for a key that is not an XML name).
    virtual bool Init(const std::wstring& key, Preferences* prefs);
    std::wstring Get() const;
    // Nothing while unbound.
    void Set(const std::wstring& value);

    bool isBound() const { return elem_ != nullptr; }
    xercesc::DOMElement* element() const { return elem_; }

protected:
    xercesc::DOMElement* elem_ = nullptr;
};

class PREFInt : public PREFElem {
public:
    // A new key stores 0 right away.
    bool Init(const std::wstring& key, Preferences* prefs) override;
    // C conversion with base 0 ("0x1F", "010"); 0 when there is no number.
    int32_t Get() const;
    void Set(int32_t value);
};

class PREFDouble : public PREFElem {
public:
    bool Init(const std::wstring& key, Preferences* prefs) override;
    double Get() const;
    // Written with "%g".
    void Set(double value);
};

class PREFString : public PREFElem {
public:
    bool Init(const std::wstring& key, Preferences* prefs) override;
    std::wstring Get() const { return PREFElem::Get(); }
    void Set(const std::wstring& value) { PREFElem::Set(value); }

private:
    std::wstring text_;
};

// A list key: child elements "Element", one per entry, each with its "Value"; the key element's
// "Len" holds the count written (never read).
class PREFStringArray : public PREFElem {
public:
    bool Init(const std::wstring& key, Preferences* prefs) override;
    // Appends every entry to the vector (not cleared first).
    void Get(std::vector<std::wstring>& values) const;
    // Replaces the list: every child node of the key element goes first.
    void Set(const std::vector<std::wstring>& values);

private:
    PREFElem root_;
};

// A list of paths, stored like PREFStringArray; Set replaces only the "Element" children.
class PREFOSPathArray : public PREFElem {
public:
    bool Init(const std::wstring& key, Preferences* prefs) override;
    void Get(std::vector<OSPath>& values) const;
    void Set(const std::vector<OSPath>& values);

private:
    PREFElem root_;
};

class Preferences : public PREFElem {
public:
    static constexpr const wchar_t* kFileName = L"RaviVadero21.prefs";

    // The process-wide object, created on first use under the preferences lock.
    static Preferences* Instance();
    static bool Exists();
    // Deletes the singleton; the next Instance reads the file again.
    static void Exit();
    // The folder the file lives in. The view framework sets it; until then the user-data folder
    // ($KV_STD_USERDATA, else "<XDG config home>/Korvantis/Folioprep/config").
    static void SetConfigFolder(const std::string& folder);
    static std::string ConfigFolder();

    // Writes the document (UTF-8, pretty printed) when the object is usable. The file is replaced
    // whole; a failure is traced and leaves the old file.
    bool Save();

    bool isUsable() const { return usable_; }
    const std::string& path() const { return path_; }
    xercesc::DOMDocument* document() const { return doc_; }
    // True when the file existed but was not well-formed and the defaults replaced it (the bad
    // file is kept beside it with the extension ".bad").
    bool wasMalformed() const { return malformed_; }

    virtual ~Preferences();

private:
    Preferences();
    void createEmptyDocument();

    bool usable_ = true;
    bool malformed_ = false;
    std::string path_;
    xercesc::DOMDocument* doc_ = nullptr;
    bool ownsDoc_ = false;
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
};
