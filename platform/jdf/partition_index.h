// The partition index of a document: for a resource element and a partition key, its first
// child partition (a child of the element's own name) by each value of that key. Built on the
// first question per element and key for an element of more than 16 element children (fewer
// are read on each question, with no index held), and kept current by the edits of the layer
// that can change it (an attribute set or removed on a child, children copied in or removed),
// so that a layout adding a partition per sheet does not read every sheet before each. Internal
// to the layer; safe to use from several threads.
#pragma once

#include "jdf/wstring.h"

#include <optional>

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMNode;
} // namespace xercesc_3_2

namespace JDF::partindex {

// The first child partition of parent whose attribute key equals value, or null.
xercesc_3_2::DOMElement* find(xercesc_3_2::DOMElement* parent, const WString& key,
                              const WString& value);
// Whether an edit of attribute name of e can change an index (e a partition of an indexed
// element, name an indexed key); such an edit is followed by attributeChanged.
bool watched(const xercesc_3_2::DOMElement* e, const WString& name);
// After attribute name of e was set or removed (`before` its value until then).
void attributeChanged(xercesc_3_2::DOMElement* e, const WString& name,
                      const std::optional<WString>& before);
// After parent's children changed otherwise than by an element appended bare.
void childrenChanged(const xercesc_3_2::DOMNode* parent);
// Before the subtree of e leaves the tree for good: the indexes of e's parent and of every
// element of the subtree go.
void removing(const xercesc_3_2::DOMElement* e);
// Drops the indexes of doc, for edits made past the layer's calls and for a document released.
void invalidate(const xercesc_3_2::DOMDocument* doc);

// For checks of the edits' bookkeeping: with on, every lookup reads the document afresh (its
// index dropped first), as the layer did before the indexes were kept through the edits.
void setFreshLookups(bool on);

} // namespace JDF::partindex
