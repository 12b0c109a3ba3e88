#include "masterdata/soap_wrapper.h"

#include "infra/dbg_client.h"
#include "masterdata/mds_data_types.h"
#include "masterdata/mds_settings.h"
#include "masterdata/xml_utils.h"

#include <stdsoap2.h>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <cerrno>
#include <cstdlib>
#include <mutex>

// libgsoap++ sets every new context to this table; the client's calls install their own.
SOAP_NMAC struct Namespace namespaces[] = MDS_NAMESPACE_ROWS("urn:folioprep:masterdata");

namespace {

// Tables built from the settings; a changed URI makes a new table and the old ones stay valid
// for contexts still using them.
const Namespace* tableFor(const std::string& uri) {
    static std::mutex mutex;
    static std::vector<std::pair<std::string, Namespace*>> tables;
    std::lock_guard<std::mutex> g(mutex);
    for (auto& t : tables)
        if (t.first == uri)
            return t.second;
    auto* uriCopy = new std::string(uri);
    auto* table = new Namespace[6];
    for (int i = 0; i < 6; ++i)
        table[i] = namespaces[i];
    table[4].ns = uriCopy->c_str();
    tables.emplace_back(uri, table);
    return table;
}

std::string textOf(xercesc::DOMDocument* doc, const char* name, bool& found) {
    xercesc::DOMNodeList* list = doc->getElementsByTagName(XMLChBuffer(name));
    found = list->getLength() > 0;
    return found ? xmlChToUTF8(list->item(0)->getTextContent()) : std::string();
}

// Unknown elements of an answer are skipped; at TEST level the binding says which.
int traceIgnoredElement(soap* s, const char* tag) {
    static const char* const kName = "soap_ignore_element";
    // An element addressed to us that must be understood is not skipped.
    if (s->mustUnderstand && !s->other)
        return SOAP_MUSTUNDERSTAND;
    DBG_TRACE(DBG::LEVEL_TEST, kName,
              "TEST: Unknown element '" << DBG::narrow(tag ? tag : "") << "' (level=" << s->level
                                        << ", " << (s->body ? 1 : 0) << ")");
    DBG_TRACE(DBG::LEVEL_TEST, kName, "TEST: IGNORING element '" << DBG::narrow(tag ? tag : ""));
    return SOAP_OK;
}

} // namespace

const Namespace* MDSNamespaceTable() {
    return tableFor(MDSSettings::implNamespace());
}

const Namespace* MDSManagementNamespaceTable() {
    return tableFor(MDSSettings::implNamespace());
}

SoapWrapper::SoapWrapper(const Namespace* table) {
    // Text members pass as UTF-8 bytes; character references become UTF-8 too.
    soap_ = soap_new1(SOAP_C_UTFSTRING);
    soap_set_namespaces(soap_, table);
    soap_->connect_timeout = MDSSettings::soapConnectTimeout();
    soap_->send_timeout = MDSSettings::soapIOTimeout();
    soap_->recv_timeout = MDSSettings::soapIOTimeout();
    // A hostile answer is refused by the runtime as it reads: nesting, array entries and size.
    soap_->maxlevel = MDSSettings::soapMaxLevel();
    soap_->maxoccurs = MDSSettings::soapMaxOccurs();
    soap_->recv_maxlength = MDSSettings::soapMaxAnswerBytes();
    soap_->fignore = traceIgnoredElement;
}

SoapWrapper::~SoapWrapper() {
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

MDS_SERVICE_ERROR SoapWrapper::createErrorInfo() {
    static const char* const kName = "createErrorInfo";
    DBG_TRACE_SCOPE(kName);
    std::string errorText = "Soap-Error " + std::to_string(soap_->error);
    std::string level = "Error";
    std::string detailText = errorText;
    int errorID = 3;
    bool unusable = false;

    const char** code = soap_faultcode(soap_);
    if (!code || !*code) {
        soap_set_fault(soap_);
        code = soap_faultcode(soap_);
    }
    if (code && *code) {
        errorText.clear();
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "soap_faultcode=" << DBG::narrow(*code));
        errorText += std::string(*code) + "\r\n";
    }
    const char* faultString = soap_fault_string(soap_);
    if (faultString) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "soap_faultstring=" << DBG::narrow(faultString));
        if (std::string(faultString) != "Unknown error")
            errorText += std::string(faultString) + "\r\n";
    }
    const char* detail = soap_fault_detail(soap_);
    if (detail) {
        const std::string raw = detail;
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "soap_faultdetail=" << DBG::narrow(raw));
        // The runtime keeps the detail's elements without the declarations of the envelope,
        // so the wrapper binds the service's prefix as well.
        const std::string wrapped =
            "<?xml version=\"1.0\"?><SOAP "
            "xmlns:xsi=\"http://www.w3.org/2000/10/XMLSchema-instance\" xmlns:impl=\"" +
            MDSSettings::implNamespace() + "\">" + raw + "</SOAP>";
        XMLParserPtr parser = XMLUtils::parseDOM(wrapped);
        if (!parser || !parser->isWellFormed()) {
            unusable = true;
        } else {
            xercesc::DOMDocument* doc = parser->getDocument();
            bool hasNumber = false, hasLevel = false, hasDetail = false;
            const std::string number = textOf(doc, "errorNumber", hasNumber);
            if (hasNumber) {
                char* end = nullptr;
                errno = 0;
                const long n = std::strtol(number.c_str(), &end, 10);
                // An empty or partial number is no error number: an error never reads as 0.
                if (number.empty() || *end != '\0' || errno == ERANGE || n == 0 ||
                    n != static_cast<int>(n))
                    unusable = true;
                else
                    errorID = static_cast<int>(n);
            }
            const std::string lvl = textOf(doc, "level", hasLevel);
            if (hasLevel)
                level = lvl;
            const std::string det = textOf(doc, "detailErrorText", hasDetail);
            if (hasDetail)
                detailText = det;
            if (!hasNumber && !hasLevel && !hasDetail)
                unusable = true;
        }
        if (detailText.empty())
            detailText = raw;
        if (raw == "TCP connect failed in tcp_connect()")
            errorID = 2;
        if (unusable)
            errorText += raw;
    }
    // No connection was made at all.
    if (soap_->error == SOAP_TCP_ERROR)
        errorID = 2;
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              "Prepared error: id=" << errorID << " errorText='" << DBG::narrow(errorText)
                                    << "' level='" << DBG::narrow(level) << "' detailText='"
                                    << DBG::narrow(detailText) << "'");
    return MDS_SERVICE_ERROR(errorID, errorText, level, detailText);
}
