// Finished parts of a document taken out of its tree before it is saved. A sealed part is kept
// as the text the document's pretty-printed file gives it, and its nodes are let go (Xerces
// reuses them for the nodes made next), so a large ticket built part by part does not hold every
// part's nodes until it is written: a Xerces element costs some 200 bytes, an attribute 250 with
// its text node, ten times their text. A processing instruction stands for each part in the
// tree; the file writer puts the part's text in its place, and restore puts the parts back as
// elements for a caller that reads them again. Internal to the layer; safe to use from several
// threads.
#pragma once

#include <memory>

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class XMLFormatTarget;
} // namespace xercesc_3_2

namespace JDF::sealed {

// Seals e, an element of its document's tree; false, and e left as it is, where its text could
// not stand for it: a child that is not an element, a name or namespace the document element
// does not declare, an attribute value with a character the writer escapes, an element of the
// two top levels (whose pretty-printed form differs).
bool seal(xercesc_3_2::DOMElement* e);
// Whether doc holds sealed parts.
bool any(const xercesc_3_2::DOMDocument* doc);
// Puts every sealed part of doc back into its tree, as the elements and attributes they were.
void restore(xercesc_3_2::DOMDocument* doc);
// Forgets doc's parts (the document is released).
void drop(const xercesc_3_2::DOMDocument* doc);
// A target that passes what the serialiser writes of doc on to out, each part's text in place of
// the instruction that stands for it; pretty-printed output only.
std::unique_ptr<xercesc_3_2::XMLFormatTarget> splicing(const xercesc_3_2::DOMDocument* doc,
                                                        xercesc_3_2::XMLFormatTarget& out);

} // namespace JDF::sealed
