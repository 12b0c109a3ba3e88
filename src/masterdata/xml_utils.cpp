/*
 * Creates, parses and writes Xerces DOM documents and converts text between UTF-8 and the DOM's
 * UTF-16. parseDocument builds on parseDOM, which checks the bounds, runs one parser and returns
 * the document together with its error count. serializeDOM goes through XercesDocumentWriter,
 * whose write fills a memory target that writeToChar copies out. The functions that ask the DOM
 * registry or the transcoding service call JDF::xmlInitialize first, since both depend on a
 * started platform.
 */
#include "masterdata/xml_utils.h"

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/xml_bounds.h"
#include "jdf/xml_platform.h"
#include "masterdata/mds_settings.h"

#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <sstream>

using namespace xercesc;

namespace {

// Feature names by which the registry picks an implementation: the plain DOM for new documents,
// load and save for parsing and writing.
const XMLCh kCore[] = {'C', 'o', 'r', 'e', 0};
const XMLCh kLS[] = {'L', 'S', 0};

// Counts reports of any severity, so a mere warning also makes isWellFormed false. Only a fatal
// error stops the parse; after others it goes on and may still deliver a document.
class CountingErrorHandler : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override {
        ++count;
        return error.getSeverity() != DOMError::DOM_SEVERITY_FATAL_ERROR;
    }
    int count = 0;
};

// Sets a parameter only where the implementation accepts that value, because setParameter throws
// for an unsupported one and would end the whole parse or write.
void setIf(DOMConfiguration* cfg, const XMLCh* name, bool value) {
    if (cfg->canSetParameter(name, value))
        cfg->setParameter(name, value);
}

} // namespace

DOMDocument* XMLUtils::createDOM(const XMLCh* rootName) {
    DBG_TRACE_SCOPE("XMLUtils::createDOM");
    JDF::xmlInitialize();
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kCore);
    DBG_TRACE(DBG::LEVEL_DEBUG, "XMLUtils::createDOM",
              "impl = " << static_cast<const void*>(impl) << "; could be null");
    return impl->createDocument(nullptr, rootName, nullptr);
}

DOMDocument* XMLUtils::createDOM(const std::string& rootName) {
    XMLChBuffer name(rootName);
    return createDOM(name.get());
}

// Has three outcomes: a refused text gives a handle with one error and no document, a parsed text
// gives the document and its error count, and a failure around the parser gives an empty handle.
// Callers must therefore test the handle before asking isWellFormed.
XMLParserPtr XMLUtils::parseDOM(std::string_view text) {
    DBG_TRACE_SCOPE("XMLUtils::parseDOM");
    JDF::xmlInitialize();
    XMLParserPtr result(new XMLParser);
    try {
        JDF::checkXMLBounds(text, MDSSettings::xmlBounds());
    } catch (const JDF::ParseException& e) {
        // Refused before the parser sees it: a malformed text as far as callers can tell.
        DBG_TRACE(DBG::LEVEL_WARNING, "XMLUtils::parseDOM",
                  "XML refused: " << e.getMessage() << " (" << text.size() << " bytes)");
        result->errorCount_ = 1;
        return result;
    }
    try {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLS);
        JDF::XercesPtr<DOMLSParser> parser(
            impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
        CountingErrorHandler errors;
        DOMConfiguration* cfg = parser->getDomConfig();
        setIf(cfg, XMLUni::fgDOMNamespaces, true);
        setIf(cfg, XMLUni::fgDOMValidate, false);
        // Peer text never brings a DTD or reaches for outside entities.
        setIf(cfg, XMLUni::fgDOMDisallowDoctype, true);
        setIf(cfg, XMLUni::fgXercesLoadExternalDTD, false);
        setIf(cfg, XMLUni::fgXercesDisableDefaultEntityResolution, true);
        // The document must outlive the parser, which is released on return while result keeps the
        // document. Without this the parser would free it as well.
        setIf(cfg, XMLUni::fgXercesUserAdoptsDOMDocument, true);
        // Set without the setIf test: a handler silently left out would let broken text pass with
        // a count of zero.
        cfg->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
        // The last argument leaves the bytes with the caller, so text has to stay valid until
        // parse returns.
        MemBufInputSource src(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "MDS",
                              false);
        // src lives on the stack, so the wrapper must not adopt and delete it.
        Wrapper4InputSource input(&src, false);
        // The inner try turns DOM failures of the parse into counted errors. An XMLException
        // passes on to the outer handler and ends in an empty handle.
        try {
            result->document_.reset(parser->parse(&input));
        } catch (const DOMLSException&) {
            ++errors.count;
        } catch (const DOMException&) {
            ++errors.count;
        }
        result->errorCount_ = errors.count;
        // A missing document always carries at least one error, even if the handler heard of none.
        if (!result->document_ && errors.count == 0)
            result->errorCount_ = 1;
        return result;
    } catch (const XMLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "XMLUtils::parseDOM",
                  "Error setting up parameters (" << DBG::narrow(xmlChToUTF8(e.getMessage()))
                                                  << ")\n");
    } catch (...) {
        // The text itself stays out of the log: it can be a session ticket.
        DBG_TRACE(DBG::LEVEL_ERROR, "XMLUtils::parseDOM",
                  "Error parsing\n(" << text.size() << " bytes)\n");
    }
    return XMLParserPtr();
}

// Adopting takes the document out of the handle; otherwise the handle frees it on return, which is
// what happens to a document that had errors.
DOMDocument* XMLUtils::parseDocument(std::string_view text) {
    XMLParserPtr parser = parseDOM(text);
    return parser && parser->isWellFormed() ? parser->adoptDocument() : nullptr;
}

std::string XMLUtils::serializeDOM(const DOMNode* document) {
    DBG_TRACE_SCOPE("XMLUtils::serializeDOM");
    try {
        XercesDocumentWriter writer(document);
        writer.setPrettyPrint(false);
        std::size_t count = 0;
        const char* bytes = writer.writeToChar(count);
        // The bytes belong to the local writer, so they are copied. The explicit count keeps the
        // zero bytes that UTF-16 output contains.
        return std::string(bytes, count);
    } catch (const XMLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "XMLUtils::serializeDOM",
                  "writeToChar() failed (" << DBG::narrow(xmlChToUTF8(e.getMessage())) << ")");
    } catch (const DOMException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "XMLUtils::serializeDOM",
                  "writeToChar() failed (" << DBG::narrow(xmlChToUTF8(e.getMessage())) << ")");
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "XMLUtils::serializeDOM",
                  "writeToChar() failed (unknown exception)");
    }
    return std::string();
}

// The target dies on return, so its bytes move into buffer_, which the returned pointer refers to.
// 1023 is only the starting capacity; the target grows as needed.
const char* XercesDocumentWriter::writeToChar(std::size_t& count) {
    MemBufFormatTarget target(1023);
    write(target);
    buffer_.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    count = buffer_.size();
    return buffer_.c_str();
}

bool XercesDocumentWriter::write(XMLFormatTarget& target) {
    JDF::xmlInitialize();
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kLS);
    JDF::XercesPtr<DOMLSSerializer> serializer(impl->createLSSerializer());
    JDF::XercesPtr<DOMLSOutput> output(impl->createLSOutput());
    DOMConfiguration* cfg = serializer->getDomConfig();
    setIf(cfg, XMLUni::fgDOMWRTFormatPrettyPrint, !noPrettyPrint_);
    setIf(cfg, XMLUni::fgDOMWRTXercesPrettyPrint, false);
    // getOwnerDocument gives null for a document node itself, so that case is handled by the cast
    // below. A null node leaves doc null and writes nothing, which counts as success with zero
    // bytes.
    const DOMDocument* doc = node_ ? node_->getOwnerDocument() : nullptr;
    if (!doc && node_ && node_->getNodeType() == DOMNode::DOCUMENT_NODE)
        doc = static_cast<const DOMDocument*>(node_);
    if (!doc)
        return true;
    static const XMLCh kUTF16[] = {'U', 'T', 'F', '-', '1', '6', 0};
    const XMLCh* declared = doc->getXmlEncoding();
    // The declared name is compared without regard to case, so "utf-16" matches too. The byte
    // order mark tells a reader which byte order was written.
    if (declared && XMLString::compareIString(declared, kUTF16) == 0 &&
        cfg->canSetParameter(XMLUni::fgDOMWRTBOM, true)) {
        cfg->setParameter(XMLUni::fgDOMWRTBOM, true);
        output->setEncoding(kUTF16);
    }
    output->setByteStream(&target);
    serializer->write(node_, output.get());
    return true;
}

XMLCh* utf8ToXMLCh(const char* bytes, std::size_t count) {
    // One unit per byte is always enough: one to three UTF-8 bytes make one UTF-16 unit and four
    // bytes make two. The extra unit holds the terminator.
    auto out = std::make_unique<XMLCh[]>(count + 1);
    if (count == 0) {
        out[0] = 0;
        return out.release();
    }
    JDF::xmlInitialize();
    XMLTransService::Codes code;
    std::unique_ptr<XMLTranscoder> transcoder(
        XMLPlatformUtils::fgTransService->makeNewTranscoderFor(XMLRecognizer::UTF_8, code,
                                                               16 * 1024));
    // transcodeFrom requires this array for the byte length of each character; the values are not
    // used here.
    std::unique_ptr<unsigned char[]> sizes(new unsigned char[count]);
    XMLSize_t eaten = 0;
    const XMLSize_t made = transcoder->transcodeFrom(reinterpret_cast<const XMLByte*>(bytes), count,
                                                     out.get(), count, eaten, sizes.get());
    // The terminator goes after the units made, not after count: two bytes forming one character
    // end at index 1.
    out[made] = 0;
    return out.release();
}

// Null and empty text both return before the platform or a transcoder is touched.
std::string xmlChToUTF8(const XMLCh* text) {
    const XMLSize_t n = text ? XMLString::stringLen(text) : 0;
    if (n == 0)
        return std::string();
    JDF::xmlInitialize();
    XMLTransService::Codes code;
    std::unique_ptr<XMLTranscoder> transcoder(
        XMLPlatformUtils::fgTransService->makeNewTranscoderFor(XMLRecognizer::UTF_8, code,
                                                               16 * 1024));
    // Four bytes per unit is an upper bound: a single unit needs at most three, a surrogate pair
    // four for its two units. The surplus is cut off below.
    std::string out(n * 4, '\0');
    XMLSize_t eaten = 0;
    // Characters that cannot be represented are replaced instead of raising an exception, which
    // matters because the error logging above calls this inside its catch blocks.
    const XMLSize_t made = transcoder->transcodeTo(text, n, reinterpret_cast<XMLByte*>(out.data()),
                                                   out.size(), eaten, XMLTranscoder::UnRep_RepChar);
    out.resize(made);
    return out;
}
