// XML preferences: the document singleton, its file and the typed key elements.
#include "base/preferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <system_error>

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
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/os_sync.h"
#include "jdf/xml_platform.h"
#include "os/replaced_file.h"

using namespace xercesc;

namespace {

OSCriticalSection& preferencesLock() {
    static OSCriticalSection lock;
    return lock;
}
// Created with the other start-up statics so that the first Instance never races its creation.
[[maybe_unused]] OSCriticalSection& preferencesLockAtLoad = preferencesLock();

Preferences* g_instance = nullptr;
std::string g_configFolder;

const XMLCh* X(const std::u16string& s) {
    return s.c_str();
}

const std::u16string kValue = u"Value";
const std::u16string kLen = u"Len";
const std::u16string kElement = u"Element";
const std::u16string kRoot = u"IVPreferences";
const std::u16string kLS = u"LS";
const std::u16string kUtf8 = u"UTF-8";

std::u16string utf8ToXml(const std::string& text) {
    XMLCh* t = XMLString::transcode(text.c_str());
    std::u16string out(t ? t : u"");
    XMLString::release(&t);
    return out;
}

std::string defaultConfigFolder() {
    if (const char* user = getenv("KV_STD_USERDATA"); user && *user)
        return user;
    return XdgConfigHome() + "/Korvantis/Folioprep/config";
}

} // namespace

// --- elements ---------------------------------------------------------------------------------

bool PREFElem::Init(const std::wstring& key, Preferences* prefs) {
    elem_ = nullptr;
    DOMElement* root = prefs ? prefs->element() : nullptr;
    if (!root)
        return false;
    std::u16string name = WideToXMLText(key);
    DOMNodeList* found = root->getElementsByTagName(X(name));
    if (found && found->getLength() > 0) {
        elem_ = static_cast<DOMElement*>(found->item(0));
        return true;
    }
    try {
        DOMElement* created = root->getOwnerDocument()->createElement(X(name));
        root->appendChild(created);
        elem_ = created;
    } catch (const DOMException&) {
        DBG_TRACE(DBG::LEVEL_ERROR, "PREFElem::Init", "not a key name: " << key);
    }
    return false;
}

std::wstring PREFElem::Get() const {
    if (!elem_)
        return {};
    return XMLTextToWide(elem_->getAttribute(X(kValue)));
}

void PREFElem::Set(const std::wstring& value) {
    if (!elem_)
        return;
    elem_->setAttribute(X(kValue), X(WideToXMLText(value)));
}

bool PREFInt::Init(const std::wstring& key, Preferences* prefs) {
    if (PREFElem::Init(key, prefs))
        return true;
    Set(0);
    return false;
}

int32_t PREFInt::Get() const {
    std::wstring text = PREFElem::Get();
    long v = wcstol(text.c_str(), nullptr, 0);
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void PREFInt::Set(int32_t value) {
    PREFElem::Set(std::to_wstring(value));
}

bool PREFDouble::Init(const std::wstring& key, Preferences* prefs) {
    if (PREFElem::Init(key, prefs))
        return true;
    Set(0.0);
    return false;
}

double PREFDouble::Get() const {
    std::wstring text = PREFElem::Get();
    std::string narrow;
    for (wchar_t w : text)
        narrow.push_back(w < 0x80 ? static_cast<char>(w) : '?');
    return strtodC(narrow.c_str(), nullptr);
}

void PREFDouble::Set(double value) {
    std::string text = formatC("%g", value);
    PREFElem::Set(std::wstring(text.begin(), text.end()));
}

bool PREFString::Init(const std::wstring& key, Preferences* prefs) {
    if (PREFElem::Init(key, prefs))
        return true;
    PREFElem::Set(L"");
    return false;
}

bool PREFStringArray::Init(const std::wstring& key, Preferences* prefs) {
    // The embedded reference reaches the document when entries are created.
    root_ = PREFElem();
    if (prefs && prefs->element())
        root_ = static_cast<const PREFElem&>(*prefs);
    return PREFElem::Init(key, prefs);
}

void PREFStringArray::Get(std::vector<std::wstring>& values) const {
    if (!elem_)
        return;
    DOMNodeList* entries = elem_->getElementsByTagName(X(kElement));
    for (XMLSize_t i = 0; entries && i < entries->getLength(); ++i)
        values.push_back(
            XMLTextToWide(static_cast<DOMElement*>(entries->item(i))->getAttribute(X(kValue))));
}

void PREFStringArray::Set(const std::vector<std::wstring>& values) {
    if (!elem_ || !root_.element())
        return;
    while (DOMNode* child = elem_->getFirstChild())
        elem_->removeChild(child)->release();
    elem_->setAttribute(X(kLen), X(WideToXMLText(std::to_wstring(values.size()))));
    DOMDocument* doc = root_.element()->getOwnerDocument();
    for (const std::wstring& value : values) {
        DOMElement* entry = doc->createElement(X(kElement));
        elem_->appendChild(entry);
        entry->setAttribute(X(kValue), X(WideToXMLText(value)));
    }
}

bool PREFOSPathArray::Init(const std::wstring& key, Preferences* prefs) {
    root_ = PREFElem();
    if (prefs && prefs->element())
        root_ = static_cast<const PREFElem&>(*prefs);
    return PREFElem::Init(key, prefs);
}

void PREFOSPathArray::Get(std::vector<OSPath>& values) const {
    if (!elem_)
        return;
    DOMNodeList* entries = elem_->getElementsByTagName(X(kElement));
    for (XMLSize_t i = 0; entries && i < entries->getLength(); ++i)
        values.emplace_back(
            XMLTextToWide(static_cast<DOMElement*>(entries->item(i))->getAttribute(X(kValue))));
}

void PREFOSPathArray::Set(const std::vector<OSPath>& values) {
    if (!elem_ || !root_.element())
        return;
    // Only the entries go; comments and other children stay.
    std::vector<DOMNode*> old;
    for (DOMNode* child = elem_->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
            XMLString::equals(child->getNodeName(), X(kElement)))
            old.push_back(child);
    }
    for (DOMNode* child : old)
        elem_->removeChild(child)->release();
    elem_->setAttribute(X(kLen), X(WideToXMLText(std::to_wstring(values.size()))));
    DOMDocument* doc = root_.element()->getOwnerDocument();
    for (const OSPath& value : values) {
        DOMElement* entry = doc->createElement(X(kElement));
        elem_->appendChild(entry);
        entry->setAttribute(X(kValue), X(WideToXMLText(value.getPath())));
    }
}

// --- document ---------------------------------------------------------------------------------

void Preferences::SetConfigFolder(const std::string& folder) {
    g_configFolder = folder;
}

std::string Preferences::ConfigFolder() {
    return g_configFolder.empty() ? defaultConfigFolder() : g_configFolder;
}

Preferences* Preferences::Instance() {
    OSSingleLock lock(preferencesLock(), OSSingleLock::Acquire::Now);
    if (!g_instance)
        g_instance = new Preferences();
    return g_instance;
}

bool Preferences::Exists() {
    return g_instance != nullptr;
}

void Preferences::Exit() {
    DBG_TRACE_SCOPE("Preferences::Exit");
    delete g_instance;
    g_instance = nullptr;
}

Preferences::Preferences() {
    DBG_TRACE_SCOPE("Preferences::Preferences");
    JDF::xmlInitialize();
    parser_ = std::make_unique<XercesDOMParser>();
    GuardSettingsParser(*parser_);

    std::string folder = ConfigFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
            DBG_TRACE(DBG::LEVEL_ERROR, "Preferences::Preferences",
                      "Cannot create directory: " << DBG::narrow(folder));
            usable_ = false;
        }
    }
    path_ = folder + "/RaviVadero21.prefs";

    if (std::filesystem::exists(path_, ec)) {
        SettingsParseErrors errors(SettingsParseErrors::Place::LineAndColumn);
        parser_->setErrorHandler(&errors);
        try {
            parser_->parse(path_.c_str());
        } catch (const XMLException& e) {
            errors.failed = true;
            errors.message = XMLTextToWide(e.getMessage());
        } catch (const DOMException& e) {
            errors.failed = true;
            errors.message = XMLTextToWide(e.getMessage());
        }
        parser_->setErrorHandler(nullptr);
        DOMDocument* parsed = parser_->getDocument();
        if (errors.failed || !parsed || !parsed->getDocumentElement()) {
            DBG_TRACE(DBG::LEVEL_ERROR, "Preferences::Preferences",
                      "Malformed preferences file " << DBG::narrow(path_) << " (" << errors.message
                                                    << "); defaults used");
            malformed_ = true;
            parser_->resetDocumentPool();
            std::filesystem::rename(path_, path_ + ".bad", ec);
        } else {
            doc_ = parsed;
        }
    }
    if (!doc_)
        createEmptyDocument();
    if (doc_)
        elem_ = doc_->getDocumentElement();
}

void Preferences::createEmptyDocument() {
    try {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(X(kLS));
        if (!impl)
            return;
        doc_ = impl->createDocument(nullptr, X(kRoot), nullptr);
        ownsDoc_ = true;
    } catch (const DOMException&) {
        doc_ = nullptr;
    }
}

Preferences::~Preferences() {
    if (ownsDoc_ && doc_)
        doc_->release();
    doc_ = nullptr;
    elem_ = nullptr;
    parser_.reset();
}

bool Preferences::Save() {
    if (!usable_ || !doc_)
        return false;
    // Beside the file its links lead to (a settings folder kept as links to elsewhere stays so).
    const std::string file = fpos::replacedFile(path_);
    std::string temp = file + ".new";
    bool ok = false;
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    try {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(X(kLS));
        if (impl) {
            LocalFileFormatTarget target(X(utf8ToXml(temp)));
            serializer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
            output = static_cast<DOMImplementationLS*>(impl)->createLSOutput();
            DOMConfiguration* config = serializer->getDomConfig();
            if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
                config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
            if (config->canSetParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false))
                config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
            output->setEncoding(X(kUtf8));
            output->setByteStream(&target);
            ok = serializer->write(doc_, output);
            target.flush();
            output->release();
            output = nullptr;
            serializer->release();
            serializer = nullptr;
        }
    } catch (const XMLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Preferences::Save", XMLTextToWide(e.getMessage()));
        ok = false;
    } catch (const DOMException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "Preferences::Save", XMLTextToWide(e.getMessage()));
        ok = false;
    }
    if (output)
        output->release();
    if (serializer)
        serializer->release();
    std::error_code ec;
    ok = ok && fpos::replaceBy(temp, file, fpos::AtLink::Follow);
    if (!ok) {
        std::filesystem::remove(temp, ec);
        DBG_TRACE(DBG::LEVEL_ERROR, "Preferences::Save", "cannot write " << DBG::narrow(path_));
    }
    return ok;
}
