// JDF::JDFParser: parses JDF and JMF documents from streams, text or files. Documents come
// from outside, so DOCTYPE declarations are refused outright (no DTD, no external or internal
// entities) and the input size is bounded. Parse errors throw ParseException with the line and
// column; an input without a root element is an error, never an empty document.
#pragma once

#include "jdf/jdf_doc.h"

#include <cstddef>
#include <string_view>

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

    JDFDoc Parse(InputStream& in) const;
    JDFDoc ParseString(std::string_view xml) const;
    // The prolog and the root element's start tag alone (its attributes and namespaces, no
    // children), without reading the rest of the text; throws ParseException.
    JDFDoc ParseRootStartTag(std::string_view xml) const;
    JDFDoc ParseFile(const WString& path) const;
};

} // namespace JDF
