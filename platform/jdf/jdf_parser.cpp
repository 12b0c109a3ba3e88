#include "jdf/jdf_parser.h"

#include "jdf/exception.h"
#include "jdf/input_stream.h"
#include "jdf/xml_platform.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace JDF {

using namespace xercesc;

namespace {

class CollectingErrorHandler : public DOMErrorHandler {
public:
    bool handleError(const DOMError& e) override {
        if (e.getSeverity() == DOMError::DOM_SEVERITY_WARNING)
            return true;
        if (message.empty()) {
            DOMLocator* loc = e.getLocation();
            message = WString(e.getMessage() ? e.getMessage() : u"");
            if (loc)
                message += " (line " +
                           WString::valueOf(static_cast<long long>(loc->getLineNumber())) +
                           ", column " +
                           WString::valueOf(static_cast<long long>(loc->getColumnNumber())) + ")";
        }
        return false;
    }
    WString message;
};

void eraseEmptyText(DOMNode* n) {
    for (DOMNode* c = n->getFirstChild(); c;) {
        DOMNode* next = c->getNextSibling();
        if (c->getNodeType() == DOMNode::TEXT_NODE) {
            const XMLCh* t = c->getNodeValue();
            bool blank = true;
            for (; t && *t && blank; ++t)
                blank = *t == u' ' || *t == u'\t' || *t == u'\r' || *t == u'\n';
            if (blank)
                n->removeChild(c)->release();
        } else if (c->getNodeType() == DOMNode::ELEMENT_NODE) {
            eraseEmptyText(c);
        }
        c = next;
    }
}

template <typename T>
void setIf(DOMConfiguration* cfg, const XMLCh* name, T value) {
    if (cfg->canSetParameter(name, value))
        cfg->setParameter(name, value);
}

} // namespace

JDFParser::JDFParser() {
    xmlInitialize();
}

JDFDoc JDFParser::ParseString(std::string_view xml) const {
    if (m_validate)
        throw ParseException("validating parses are not offered");
    if (xml.size() > m_maxBytes)
        throw ParseException("document larger than " +
                             WString::valueOf(static_cast<long long>(m_maxBytes)) + " bytes");
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSParser* parser = impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    CollectingErrorHandler errors;
    DOMConfiguration* cfg = parser->getDomConfig();
    setIf(cfg, XMLUni::fgDOMNamespaces, m_doNamespaces);
    setIf(cfg, XMLUni::fgDOMValidate, false);
    setIf(cfg, XMLUni::fgDOMValidateIfSchema, false);
    setIf(cfg, XMLUni::fgDOMDisallowDoctype, true);
    setIf(cfg, XMLUni::fgXercesLoadExternalDTD, false);
    setIf(cfg, XMLUni::fgXercesDisableDefaultEntityResolution, true);
    setIf(cfg, XMLUni::fgXercesSchema, false);
    setIf(cfg, XMLUni::fgXercesUserAdoptsDOMDocument, true);
    setIf(cfg, XMLUni::fgDOMErrorHandler, static_cast<void*>(&errors));
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "JDF", false);
    Wrapper4InputSource input(&src, false);
    DOMDocument* doc = nullptr;
    WString failure;
    try {
        doc = parser->parse(&input);
    } catch (const DOMLSException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    } catch (const DOMException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    } catch (const XMLException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    }
    parser->release();
    if (failure.empty())
        failure = errors.message;
    if (!failure.empty() || !doc || !doc->getDocumentElement()) {
        if (doc)
            doc->release();
        throw ParseException("not a well-formed XML document: " +
                             (failure.empty() ? WString("no root element") : failure));
    }
    if (m_eraseEmpty)
        eraseEmptyText(doc->getDocumentElement());
    return JDFDoc(doc);
}

JDFDoc JDFParser::Parse(InputStream& in) const {
    std::vector<char> bytes;
    try {
        bytes = readAll(in, m_maxBytes);
    } catch (const IOException& e) {
        throw ParseException(e.getMessage());
    }
    return ParseString(std::string_view(bytes.data(), bytes.size()));
}

JDFDoc JDFParser::ParseFile(const WString& path) const {
    FileInputStream f(path);
    return Parse(f);
}

} // namespace JDF
