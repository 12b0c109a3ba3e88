// The rRef index of a document: every element that carries "rRef" (resource links and
// resource references), by the value of that attribute, in document order. Built on first
// use per document and kept current by the edits of the layer that can change it (an rRef set
// or removed, a subtree removed or copied in), so that neither lookups nor edits walk the whole
// document. Internal to the layer; safe to use from several threads.
#pragma once

#include "jdf/wstring.h"

#include <optional>
#include <vector>

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
} // namespace xercesc_3_2

namespace JDF::linkindex {

// The elements whose rRef equals id (a copy: the caller may edit the document afterwards).
std::vector<xercesc_3_2::DOMElement*> referring(xercesc_3_2::DOMDocument* doc, const WString& id);
// The rRef of e as the index holds it, taken before an edit of that attribute.
std::optional<WString> rRefOf(const xercesc_3_2::DOMElement* e);
// After e's rRef was set or removed (`before` its value until then).
void rRefChanged(xercesc_3_2::DOMElement* e, const std::optional<WString>& before);
// Before the subtree of e leaves its document's tree, and after one has come into it.
void removing(xercesc_3_2::DOMElement* e);
void added(xercesc_3_2::DOMElement* e);
// Drops the index of doc (rebuilt on the next lookup), for edits made past the layer's calls.
void invalidate(const xercesc_3_2::DOMDocument* doc);

// For checks of the edits' bookkeeping: with on, every lookup reads the document afresh (its
// index dropped first), as the layer did before the indexes were kept through the edits.
void setFreshLookups(bool on);

} // namespace JDF::linkindex
