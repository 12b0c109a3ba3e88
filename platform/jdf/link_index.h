// The rRef index of a document: every element that carries "rRef" (resource links and
// resource references), by the value of that attribute, in document order. Built on first
// use per document and dropped by every edit of the layer that can change it (an rRef set or
// removed, a subtree removed or copied in), so lookups stay linear in what they return.
// Internal to the layer; safe to use from several threads.
#pragma once

#include "jdf/wstring.h"

#include <vector>

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
} // namespace xercesc_3_2

namespace JDF::linkindex {

// The elements whose rRef equals id (a copy: the caller may edit the document afterwards).
std::vector<xercesc_3_2::DOMElement*> referring(xercesc_3_2::DOMDocument* doc, const WString& id);
// Drops the index of doc (rebuilt on the next lookup).
void invalidate(const xercesc_3_2::DOMDocument* doc);

} // namespace JDF::linkindex
