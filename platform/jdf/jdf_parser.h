// JDF::JDFParser: parses JDF and JMF documents from streams, text or files. Documents come
// from outside, so DOCTYPE declarations are refused outright, by name (no DTD, no external or
// internal entities) and the input size is bounded. Parse errors throw ParseException with the
// line and column; a byte of no UTF-8 character in a text read as UTF-8 is named with its own
// line and column; an input without a root element is an error, never an empty document.
#pragma once

#include "jdf/jdf_doc.h"
#include "jdf/xml_bounds.h"

#include <cstddef>
#include <string_view>

namespace xercesc_3_2 {
class DOMDocument;
class DOMErrorHandler;
class ErrorHandler;
} // namespace xercesc_3_2

namespace JDF {

class InputStream;

class JDFParser {
public:
    JDFParser();

    // Schema validation is not offered: a validating parse is refused with ParseException.
    bool m_validate = false;
    // Drops text nodes that hold only white space.
    bool m_eraseEmpty = true;
    bool m_doNamespaces = true;
    // Largest input accepted, in bytes.
    std::size_t m_maxBytes = 64u << 20;
    // Deepest element nesting accepted (0: no limit). Checked by a linear scan before the DOM
    // is built, so a deeply nested input costs no more than reading it.
    std::size_t m_maxDepth = 0;
    // Most elements and attributes together (0: no limit); checked by the same scan.
    std::size_t m_maxNodes = 0;

    JDFDoc Parse(InputStream& in) const;
    JDFDoc ParseString(std::string_view xml) const;
    // The prolog and the root element's start tag alone (its attributes and namespaces, no
    // children), without reading the rest of the text; throws ParseException.
    JDFDoc ParseRootStartTag(std::string_view xml) const;
    JDFDoc ParseFile(const WString& path) const;
    // Reports instead of throwing: every warning, error and fatal error goes to the handler
    // (a DOCTYPE, an input past the limits and malformed XML are fatal errors); the document,
    // or a null document when the parse failed. Recoverable errors still give a document.
    JDFDoc ParseReporting(std::string_view xml, xercesc_3_2::ErrorHandler& handler) const;

private:
    WString checkLimits(std::string_view xml) const;
    xercesc_3_2::DOMDocument* parseCore(std::string_view xml, xercesc_3_2::DOMErrorHandler& errors,
                                        WString& failure) const;
};

} // namespace JDF
