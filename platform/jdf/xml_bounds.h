// Bounds of XML text from outside, checked before any parser builds a document from it.
#pragma once

#include <cstddef>
#include <string_view>

namespace JDF {

// Bounds of an XML text from outside: its size in bytes, its element nesting and the number of
// its elements and attributes together (each 0: no limit).
struct XMLBounds {
    std::size_t maxBytes = 0;
    std::size_t maxDepth = 0;
    std::size_t maxNodes = 0;
};

// Throws ParseException naming the first bound the text breaks. One linear scan that stops at
// the bound, so refusing costs no more than reading the text up to there; comments, CDATA
// sections, processing instructions and declarations are skipped, and malformed text is left
// to the parser proper.
void checkXMLBounds(std::string_view xml, const XMLBounds& bounds);

} // namespace JDF
