// The editor's catalogues: loading, migration, reading, writing and saving of the settings files.
#include "impose_editor/settings.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "base/c_locale.h"
#include "base/xml_settings_parser.h"
#include "base/xml_wide_text.h"
#include "impose_editor/impo_alert.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/os_sync.h"
#include "jdf/xml_platform.h"
#include "os/replaced_file.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

using namespace xercesc;

namespace {

// A function-local static is built on first use, so code running during static initialisation in
// another file still gets a finished lock.
OSCriticalSection& settingsLock() {
    static OSCriticalSection lock;
    return lock;
}
// Calling settingsLock() here builds the lock while the program loads, instead of at the first
// Instance().
[[maybe_unused]] OSCriticalSection& settingsLockAtLoad = settingsLock();

Settings* g_settings = nullptr;

// A user file with Version 101 or 102 is converted on loading, one with 103 or higher is taken as
// it stands, and anything lower is dropped for an empty document.
constexpr int32_t kMigratedVersion = 103;
constexpr int32_t kOldestVersion = 101;

const char16_t kRoot[] = u"IVSettings";
const char16_t kVersion[] = u"Version";
const char16_t kFolding[] = u"FOLDINGSCHEMA";
const char16_t kSchema[] = u"SCHEMA";
const char16_t kElem[] = u"ELEM";
const char16_t kPageSizes[] = u"PAGESIZES";
const char16_t kPaperSizes[] = u"PAPERSIZES";
const char16_t kExpWinSizes[] = u"EXPWINSIZES";
const char16_t kColorBars[] = u"COLORBARS";

std::string narrowAttr(const DOMElement* e, const char16_t* name) {
    return DBG::toNarrow(XMLTextToWide(e->getAttribute(name)));
}

// Automatic base, as the files were always read: 0x hexadecimal, a leading 0 octal. An empty or
// unreadable value gives 0.
int64_t intAttr(const DOMElement* e, const char16_t* name) {
    // "0x10" reads as 16 and "010" as 8. Reading stops at the first character that does not fit,
    // so "12.5" gives 12, and a missing attribute comes back as an empty string and thus as 0.
    const std::string s = narrowAttr(e, name);
    return std::strtoll(s.c_str(), nullptr, 0);
}

double doubleAttr(const DOMElement* e, const char16_t* name) {
    return strtodC(narrowAttr(e, name).c_str(), nullptr);
}

void setAttr(DOMElement* e, const char16_t* name, const std::wstring& value) {
    e->setAttribute(name, WideToXMLText(value).c_str());
}

void setIntAttr(DOMElement* e, const char16_t* name, int64_t value) {
    // Plain decimal without leading zeros, so intAttr reads the same number back despite its
    // automatic base.
    setAttr(e, name, std::to_wstring(value));
}

// A size of an old file in micrometres; one beyond the 64-bit range stays at its nearer end.
int64_t millimetresToMicrometres(int64_t mm) {
    // The bound is 9223372036854775, whose thousandfold still fits into 64 bits. It is tested
    // before multiplying because signed overflow is undefined.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    if (mm > kLimit)
        return std::numeric_limits<int64_t>::max();
    if (mm < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return mm * 1000;
}

// Null when there is no document or no such section, which callers treat as an empty catalogue.
// The search covers all levels below the document, and with several sections of one name only the
// first counts.
DOMElement* firstSection(DOMDocument* doc, const char16_t* name) {
    if (!doc)
        return nullptr;
    DOMNodeList* list = doc->getElementsByTagName(name);
    if (!list || list->getLength() == 0)
        return nullptr;
    return static_cast<DOMElement*>(list->item(0));
}

// Every element of the name below the parent, in document order.
std::vector<DOMElement*> elementsBelow(DOMElement* parent, const char16_t* name) {
    // The DOM's node list is live and follows changes to the tree. The copied pointers let a
    // caller edit elements while looping over them.
    std::vector<DOMElement*> out;
    DOMNodeList* list = parent->getElementsByTagName(name);
    for (XMLSize_t i = 0; list && i < list->getLength(); ++i)
        out.push_back(static_cast<DOMElement*>(list->item(i)));
    return out;
}

// Millimetres to whole micrometres, as the files store them.
int64_t toMicrometres(double mm) {
    return static_cast<int64_t>(mm * 1000.0);
}

} // namespace

// The lock is held while the constructor runs, so a second thread waits for the loaded object
// instead of building another. The pointer stays owned here and is valid until Exit.
Settings* Settings::Instance() {
    OSSingleLock lock(settingsLock(), OSSingleLock::Acquire::Now);
    if (!g_settings)
        g_settings = new Settings();
    return g_settings;
}

bool Settings::Exists() {
    return g_settings != nullptr;
}

// Changes not yet written by Save are lost, and pointers from Instance dangle afterwards. Setting
// null lets a later Instance() read the files afresh.
void Settings::Exit() {
    DBG_TRACE_SCOPE("Settings::Exit");
    delete g_settings;
    g_settings = nullptr;
}

// Loads the factory file first, because its version is stamped on whatever user document follows,
// then the user's file. Both document pointers are set when this ends, if need be to a new
// document, so the getters and setters can rely on them.
Settings::Settings() {
    DBG_TRACE_SCOPE("Settings::Settings");
    // Xerces must be initialised before the registry and the parser below are used.
    JDF::xmlInitialize();
    // "LS" asks for an implementation with load and save support, which Save relies on when it
    // casts to DOMImplementationLS.
    domImplementation_ = DOMImplementationRegistry::getDOMImplementation(u"LS");
    parser_ = std::make_unique<XercesDOMParser>();
    GuardSettingsParser(*parser_);
    fileName_ = kFileName;
    int32_t factoryVersion = 100;

    const OSPath factoryFile(QVXSystem::Instance().GetBasePath(), fileName_);
    if (factoryFile.isFile())
        factoryDocument_ = parse(factoryFile.getPath());
    if (factoryDocument_) {
        factoryVersion =
            static_cast<int32_t>(intAttr(factoryDocument_->getDocumentElement(), kVersion));
    } else {
        factoryDocument_ = newDocument(factoryVersion, Sections::None);
        ImpoAlert::Error(QVXProperties::Instance().GetString("IDS_ERR_NOSETTINGS"));
        // Makes Save do nothing. Without a factory file the user document is stamped with version
        // 100, and if that were written, the next start would reject the file as older than 101.
        loaded_ = false;
    }

    OSPath configFolder;
    QVXSystem::Instance().GetConfigPath(configFolder);
    OSPath userFile = configFolder;
    // Without a configuration folder userFile remains the folder path, fails the isFile test below
    // and leads to an empty user document.
    if (configFolder.isDirectory()) {
        userFile = OSPath(configFolder, fileName_);
        if (!userFile.isFile()) {
            const OSPath previous(configFolder, kPreviousFileName);
            // Runs only while no file of the current name exists, so newer settings are not
            // overwritten. The former file is copied under the new name and then read and, if old
            // enough, migrated like any other.
            if (previous.isFile())
                previous.copyFile(userFile, OSPath::Transfer::Copy, OSPath::Overwrite::Allowed);
        }
    }
    if (userFile.isFile())
        userDocument_ = parse(userFile.getPath());
    if (userDocument_) {
        DOMElement* root = userDocument_->getDocumentElement();
        userVersion_ = static_cast<int32_t>(intAttr(root, kVersion));
        if (userVersion_ >= kOldestVersion) {
            if (userVersion_ < kMigratedVersion)
                migrateSizes();
            // Must follow the migration and changes only the document in memory. With a factory
            // version of 103, a 102 file gets its sizes multiplied and is then marked 103, so once
            // saved it is not multiplied again. Left unsaved, the next start converts the same old
            // values again. userVersion_ keeps the number that was read.
            setIntAttr(root, kVersion, factoryVersion);
            return;
        }
    }
    // Reached when the user's file is absent, unreadable or too old. A rejected file stays on disk
    // until Save replaces it.
    userDocument_ = newDocument(factoryVersion, Sections::Empty);
}

Settings::~Settings() {
    // The list holds each document from parse and newDocument once, including rejected ones.
    // userDocument_ and factoryDocument_ only point into it and must not be released separately.
    for (DOMDocument* doc : ownDocuments_)
        doc->release();
    ownDocuments_.clear();
    parser_.reset();
}

// Returns the document, or null after any failure, with the reason sent to the trace. No exception
// leaves this method, so the constructor only has to test for null.
DOMDocument* Settings::parse(const std::wstring& path) {
    const std::string narrow = DBG::toNarrow(path);
    SettingsParseErrors errors(SettingsParseErrors::Place::Line);
    parser_->setErrorHandler(&errors);
    DOMDocument* doc = nullptr;
    try {
        parser_->parse(narrow.c_str());
        // The handler records errors, so parse can return normally although the file was bad. The
        // tree is taken over only when nothing was recorded.
        if (errors.failed) {
            DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Settings",
                      "Error during parsing: " << path
                                               << " Exception message is: " << errors.message);
        } else {
            // Adopting moves ownership from the parser to this class, so resetDocumentPool below
            // does not free the document.
            doc = parser_->adoptDocument();
        }
    } catch (const XMLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Settings",
                  "Error during parsing: " << path << " Exception message is: "
                                           << XMLTextToWide(e.getMessage()));
    } catch (const DOMException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Settings",
                  "DOM Error during parsing: " << path << " DOMException code is: " << e.code);
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Settings",
                  "Unexpected exception during parsing: " << path);
    }
    // The handler is a local variable while the parser lives on, so the pointer has to be cleared
    // before returning.
    parser_->setErrorHandler(nullptr);
    parser_->resetDocumentPool();
    // Entered before the root check, so that a document refused there is still released by the
    // destructor.
    if (doc)
        ownDocuments_.push_back(doc);
    // A file that parses to nothing (empty, or cut off before its root) counts as unreadable.
    if (doc && !doc->getDocumentElement()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Settings",
                  "Error during parsing: " << path << " Exception message is: no root element");
        return nullptr;
    }
    return doc;
}

DOMDocument* Settings::newDocument(int32_t version, Sections sections) {
    DOMDocument* doc = domImplementation_->createDocument(nullptr, kRoot, nullptr);
    ownDocuments_.push_back(doc);
    DOMElement* root = doc->getDocumentElement();
    setIntAttr(root, kVersion, version);
    // The colour bar section is not among these, since GetColorBars reads it from the factory
    // document alone.
    if (sections == Sections::Empty)
        for (const char16_t* name : {kFolding, kPageSizes, kPaperSizes, kExpWinSizes})
            root->appendChild(doc->createElement(name));
    return doc;
}

// The sizes of a file before version 103 are whole millimetres: all three size sections are
// rewritten in micrometres once, so that the document and every later read agree.
void Settings::migrateSizes() {
    // Only the user's document is converted: a Width of 210 becomes 210000, which readSizes turns
    // back into 210.0. An entry without a size gets 0. Running this twice on one document would
    // multiply twice, so the constructor guards it by version.
    for (const char16_t* section : {kPageSizes, kPaperSizes, kExpWinSizes}) {
        DOMElement* s = firstSection(userDocument_, section);
        if (!s)
            continue;
        for (DOMElement* e : elementsBelow(s, kElem)) {
            const int64_t w = intAttr(e, u"Width");
            const int64_t h = intAttr(e, u"Height");
            setIntAttr(e, u"Width", millimetresToMicrometres(w));
            setIntAttr(e, u"Height", millimetresToMicrometres(h));
        }
    }
}

void Settings::GetFoldingSchemas(std::vector<SchemaSetting>& out) const {
    out.clear();
    // User schemas come before factory ones and nothing is merged, so a name present in both
    // documents appears twice, told apart by userDefined.
    for (DOMDocument* doc : {userDocument_, factoryDocument_}) {
        DOMElement* section = firstSection(doc, kFolding);
        if (!section)
            continue;
        for (DOMElement* s : elementsBelow(section, kSchema)) {
            SchemaSetting entry;
            entry.name = XMLTextToWide(s->getAttribute(u"Name"));
            entry.description = XMLTextToWide(s->getAttribute(u"Description"));
            entry.userDefined = doc == userDocument_;
            entry.columns = static_cast<int32_t>(intAttr(s, u"Columns"));
            entry.rows = static_cast<int32_t>(intAttr(s, u"Rows"));
            for (DOMElement* e : elementsBelow(s, kElem))
                entry.positions.emplace_back(static_cast<int32_t>(intAttr(e, u"Ordinal")),
                                             static_cast<int32_t>(intAttr(e, u"Orientation")));
            out.push_back(std::move(entry));
        }
    }
}

// Appends to out without clearing it, so the callers can put user and factory entries into one
// list. A missing section adds nothing.
void Settings::readSizes(DOMDocument* doc, const char16_t* section, SizeRead how,
                         std::vector<SizeSetting>& out) const {
    DOMElement* s = firstSection(doc, section);
    if (!s)
        return;
    for (DOMElement* e : elementsBelow(s, kElem)) {
        const double width = static_cast<double>(intAttr(e, u"Width")) / 1000.0;
        const double height = static_cast<double>(intAttr(e, u"Height")) / 1000.0;
        // Width and height are each compared with their own limit, whichever comes first in the
        // result. A size equal to the limit is kept, and an entry is not tried turned by 90
        // degrees.
        if (how.limited && (width > how.maxWidth || height > how.maxHeight))
            continue;
        SizeSetting entry;
        entry.name = XMLTextToWide(e->getAttribute(u"Name"));
        // An entry of 210000 by 297000 gives first 210 and second 297 with widthFirst, otherwise
        // first 297 and second 210.
        entry.first = how.widthFirst ? width : height;
        entry.second = how.widthFirst ? height : width;
        entry.userDefined = how.userDefined;
        out.push_back(std::move(entry));
    }
}

// These entries are width first, the opposite of what writeSizes expects, so this list must not be
// passed to it unchanged.
void Settings::GetPageSizes(std::vector<SizeSetting>& out) const {
    out.clear();
    readSizes(userDocument_, kPageSizes, {.widthFirst = true, .userDefined = true}, out);
    readSizes(factoryDocument_, kPageSizes, {.widthFirst = true}, out);
}

void Settings::GetPaperSizes(std::vector<SizeSetting>& out, double maxWidth,
                             double maxHeight) const {
    out.clear();
    readSizes(userDocument_, kPaperSizes,
              {.userDefined = true, .limited = true, .maxWidth = maxWidth, .maxHeight = maxHeight},
              out);
    readSizes(factoryDocument_, kPaperSizes,
              {.limited = true, .maxWidth = maxWidth, .maxHeight = maxHeight}, out);
}

void Settings::GetExpWinSizes(std::vector<SizeSetting>& out, double maxWidth,
                              double maxHeight) const {
    out.clear();
    readSizes(userDocument_, kExpWinSizes,
              {.userDefined = true, .limited = true, .maxWidth = maxWidth, .maxHeight = maxHeight},
              out);
    readSizes(factoryDocument_, kExpWinSizes,
              {.limited = true, .maxWidth = maxWidth, .maxHeight = maxHeight}, out);
}

void Settings::GetColorBars(std::vector<ColorBarSetting>& out) const {
    DBG_TRACE_SCOPE("Settings::GetColorBars");
    out.clear();
    DOMElement* s = firstSection(factoryDocument_, kColorBars);
    if (!s)
        return;
    for (DOMElement* e : elementsBelow(s, kElem)) {
        ColorBarSetting entry;
        entry.name = XMLTextToWide(e->getAttribute(u"Name"));
        // Width and Height are read as decimal numbers and used as they stand, without the
        // division by 1000 that readSizes applies.
        entry.width = doubleAttr(e, u"Width");
        entry.height = doubleAttr(e, u"Height");
        entry.repeat = intAttr(e, u"Repeat") != 0;
        out.push_back(std::move(entry));
    }
}

// Returns the section empty, creating it if the file had none. The setters therefore replace a
// whole section, and element pointers taken from it earlier are no longer valid.
DOMElement* Settings::userSection(const char16_t* section) {
    DOMElement* s = firstSection(userDocument_, section);
    if (!s) {
        s = userDocument_->createElement(section);
        userDocument_->getDocumentElement()->appendChild(s);
    }
    // removeChild only detaches the node and hands it back; release then frees it.
    while (DOMNode* child = s->getFirstChild())
        s->removeChild(child)->release();
    return s;
}

// The list must hold all user schemas, as one left out is deleted. The change stays in memory
// until Save.
void Settings::SetFoldingSchemas(const std::vector<SchemaSetting>& list) {
    DOMElement* section = userSection(kFolding);
    for (const SchemaSetting& entry : list) {
        // Factory entries from GetFoldingSchemas may stay in the list. Writing them too would make
        // them show up twice on the next read.
        if (!entry.userDefined)
            continue;
        DOMElement* s = userDocument_->createElement(kSchema);
        section->appendChild(s);
        setAttr(s, u"Name", entry.name);
        setAttr(s, u"Description", entry.description);
        setIntAttr(s, u"Columns", entry.columns);
        setIntAttr(s, u"Rows", entry.rows);
        for (const auto& [ordinal, orientation] : entry.positions) {
            DOMElement* e = userDocument_->createElement(kElem);
            s->appendChild(e);
            setIntAttr(e, u"Ordinal", ordinal);
            setIntAttr(e, u"Orientation", orientation);
        }
    }
}

// Replaces the section with the user entries of the list. A list read with a size limit lacks the
// larger user entries, so writing it back would delete them. First 297 and second 210 are stored
// as Width 210000 and Height 297000, which readSizes returns in the same order.
void Settings::writeSizes(const char16_t* section, const std::vector<SizeSetting>& list) {
    DOMElement* s = userSection(section);
    for (const SizeSetting& entry : list) {
        if (!entry.userDefined)
            continue;
        DOMElement* e = userDocument_->createElement(kElem);
        s->appendChild(e);
        setAttr(e, u"Name", entry.name);
        // Paper and exposure-window entries hold the height first.
        setIntAttr(e, u"Width", toMicrometres(entry.second));
        setIntAttr(e, u"Height", toMicrometres(entry.first));
    }
}

void Settings::SetPaperSizes(const std::vector<SizeSetting>& list) {
    writeSizes(kPaperSizes, list);
}

void Settings::SetExpWinSizes(const std::vector<SizeSetting>& list) {
    writeSizes(kExpWinSizes, list);
}

// Writes the user document only, since factory entries never enter it. Failures go to the trace
// and the document stays in memory, so a later call can try again.
void Settings::Save() {
    DBG_TRACE_SCOPE("Settings::Save");
    if (!loaded_)
        return;
    OSPath folder;
    QVXSystem::Instance().GetConfigPath(folder);
    if (!folder.isDirectory() && folder.createDirectory(OSPath::Levels::All) != 0) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Save",
                  "Cannot create directory: " << folder.getPath());
        return;
    }
    const OSPath file(folder, fileName_);
    // Written beside the file (where its links lead) and moved over it only when complete, so a
    // failed write leaves the former settings; the link and the file's mode stay.
    const std::string real = fpos::replacedFile(file.nativePath());
    // For "/a/b.xml" the temporary file is "/a/_b.xml". With no slash, npos + 1 wraps to 0, so the
    // folder part is empty and the whole name gets the underscore.
    const size_t slash = real.find_last_of('/');
    OSPath temp;
    temp.assign(real.substr(0, slash + 1) + "_" + real.substr(slash + 1));
    bool ok = false;
    try {
        auto* ls = static_cast<DOMImplementationLS*>(domImplementation_);
        JDF::XercesPtr<DOMLSSerializer> serializer(ls->createLSSerializer());
        JDF::XercesPtr<DOMLSOutput> output(ls->createLSOutput());
        DOMConfiguration* config = serializer->getDomConfig();
        // setParameter throws for a setting the serializer does not support, so each one is asked
        // for first.
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        if (config->canSetParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false))
            config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
        output->setEncoding(u"UTF-8");
        {
            // The inner block destroys the target, and so closes the file, before replaceBy moves
            // it. The output still points to the target afterwards but is not used again.
            LocalFileFormatTarget target(WideToXMLText(temp.getPath()).c_str());
            output->setByteStream(&target);
            // write can report failure by returning false without throwing, so its result decides
            // along with the handlers below.
            ok = serializer->write(userDocument_, output.get());
            target.flush();
        }
    } catch (const XMLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Save", XMLTextToWide(e.getMessage()));
        ok = false;
    } catch (const DOMException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Save", "DOMException code is: " << e.code);
        ok = false;
    } catch (...) {
        ok = false;
    }
    if (ok)
        ok = fpos::replaceBy(temp.nativePath(), real, fpos::AtLink::Follow);
    // Covers both a failed write and a failed replacement, so no partial temporary file is left
    // beside the settings.
    if (!ok) {
        temp.deleteFile();
        DBG_TRACE(DBG::LEVEL_ERROR, "Settings::Save", "Cannot write " << file.getPath());
    }
}
