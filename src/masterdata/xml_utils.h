// XMLUtils: the DOM helpers of the master-data client over Xerces-C. Documents are created by
// root name, parsed from memory (a DOCTYPE is refused, nothing outside is loaded) and written
// back without indentation; names and values cross between UTF-8 and the DOM's UTF-16 here.
#pragma once

#include "masterdata/counted_ptr.h"

#include "jdf/xml_platform.h"

#include <xercesc/dom/DOM.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// One parse of a text: the document (owned until adopted) and the number of errors met.
class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    int getErrorCount() const { return errorCount_; }
    // Null when nothing was parsed.
    xercesc::DOMDocument* getDocument() const { return document_.get(); }
    // Hands the document to the caller, who releases it.
    xercesc::DOMDocument* adoptDocument() { return document_.release(); }
    // True when the text gave a document with a root element and no error.
    bool isWellFormed() const {
        return errorCount_ == 0 && document_ && document_->getDocumentElement();
    }

private:
    friend class XMLUtils;
    JDF::XercesPtr<xercesc::DOMDocument> document_;
    int errorCount_ = 0;
};
using XMLParserPtr = CountedPtr<XMLParser>;

class XMLUtils {
public:
    // A new document whose root element is rootName; the caller releases it. Never null.
    static xercesc::DOMDocument* createDOM(const XMLCh* rootName);
    static xercesc::DOMDocument* createDOM(const std::string& rootName);
    // Parses text with namespaces on. A well-formed check is the caller's (isWellFormed); the
    // handle is empty only when the parser itself failed. A text beyond the bounds of the
    // settings (size, nesting, elements and attributes) is refused before any parse, as one
    // error. Errors are logged without the text, which may be a session ticket.
    static XMLParserPtr parseDOM(std::string_view text);
    // The document of a well-formed text with a root element, handed to the caller (who
    // releases it); null for anything else.
    static xercesc::DOMDocument* parseDocument(std::string_view text);
    // The whole document as bytes (UTF-8 unless the document declares UTF-16); empty on failure.
    static std::string serializeDOM(const xercesc::DOMNode* document);
};

// Writes a DOM node into memory; pretty printing is on unless switched off.
class XercesDocumentWriter {
public:
    explicit XercesDocumentWriter(const xercesc::DOMNode* node) : node_(node) {}
    virtual ~XercesDocumentWriter() = default;
    void setPrettyPrint(bool on) { noPrettyPrint_ = !on; }
    // The bytes written, valid until the next call or the writer's end; count receives their
    // number. Throws what the serializer throws.
    const char* writeToChar(std::size_t& count);

private:
    bool write(xercesc::XMLFormatTarget& target);
    const xercesc::DOMNode* node_;
    bool noPrettyPrint_ = false;
    std::string buffer_;
};

// A new NUL-terminated UTF-16 array of the UTF-8 bytes; the caller releases it with delete[].
XMLCh* utf8ToXMLCh(const char* bytes, std::size_t count);
// UTF-8 of a NUL-terminated UTF-16 text; null gives the empty text.
std::string xmlChToUTF8(const XMLCh* text);

// Holds the result of utf8ToXMLCh for a scope.
class XMLChBuffer {
public:
    explicit XMLChBuffer(std::string_view utf8) : text_(utf8ToXMLCh(utf8.data(), utf8.size())) {}
    explicit XMLChBuffer(const char* utf8) : XMLChBuffer(std::string_view(utf8 ? utf8 : "")) {}
    ~XMLChBuffer() { delete[] text_; }
    XMLChBuffer(const XMLChBuffer&) = delete;
    XMLChBuffer& operator=(const XMLChBuffer&) = delete;
    const XMLCh* get() const { return text_; }
    operator const XMLCh*() const { return text_; }

private:
    XMLCh* text_;
};
