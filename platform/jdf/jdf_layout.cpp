#include "jdf/jdf_layout.h"

#include "jdf/link_index.h"
#include "jdf/partition_index.h"
#include "jdf/sealed_parts.h"

#include <initializer_list>

#include <xercesc/dom/DOM.hpp>

namespace JDF {

namespace {

// The elements of one layout level below `e` (see the header for the rule); deeper: the keys
// of the levels below this one.
std::vector<KElement> levelChildren(const JDFResource& e, const char* nestedName, const char* key,
                                    std::initializer_list<const char*> deeper) {
    std::vector<KElement> out = e.GetChildElements(nestedName);
    if (!out.empty())
        return out;
    for (const JDFResource& p : e.GetPartitions())
        if (p.HasAttribute(key))
            out.push_back(p);
    if (!out.empty() || e.HasAttribute(key))
        return out;
    bool hasKey = false, hasDeeper = false;
    for (const WString& k : e.GetPartIDKeys()) {
        hasKey = hasKey || k == key;
        for (const char* d : deeper)
            hasDeeper = hasDeeper || k == d;
    }
    if (!hasKey && hasDeeper)
        out.push_back(e);
    return out;
}

// Replaces each nested child `nestedName` of `parent` by a partition of the Layout's name with
// key = its Name (else prefix + position); then the level below.
bool nestedToPartitions(xercesc::DOMElement* parent, const XMLCh* layoutNS,
                        const XMLCh* layoutName, const char* const* levels, const char* const* keys,
                        const char* const* prefixes) {
    if (!*levels)
        return false;
    const WString nested(*levels);
    std::vector<xercesc::DOMElement*> found;
    for (xercesc::DOMElement* c = parent->getFirstElementChild(); c; c = c->getNextElementSibling())
        if (KElement(c).HasLocalName(std::u16string_view(nested.c_str(), nested.size())))
            found.push_back(c);
    bool converted = !found.empty();
    int position = 0;
    for (xercesc::DOMElement* e : found) {
        ++position;
        xercesc::DOMDocument* doc = e->getOwnerDocument();
        xercesc::DOMElement* part = doc->createElementNS(layoutNS, layoutName);
        xercesc::DOMNamedNodeMap* attributes = e->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
            part->setAttributeNodeNS(
                static_cast<xercesc::DOMAttr*>(attributes->item(i)->cloneNode(true)));
        KElement k(e);
        WString value = k.GetAttribute(*keys);
        if (value.empty())
            value = std::string(*keys) == "Side" ? WString(position == 1 ? "Front" : "Back")
                    : k.HasAttribute("Name")     ? k.GetAttribute("Name")
                                                 : WString(*prefixes) + WString::valueOf(position);
        KElement(part).SetAttribute(*keys, value);
        while (xercesc::DOMNode* child = e->getFirstChild())
            part->appendChild(e->removeChild(child));
        parent->replaceChild(part, e);
        nestedToPartitions(part, layoutNS, layoutName, levels + 1, keys + 1, prefixes + 1);
    }
    if (!converted)
        for (xercesc::DOMElement* c = parent->getFirstElementChild(); c;
             c = c->getNextElementSibling())
            if (xercesc::XMLString::equals(c->getTagName(), layoutName))
                converted = nestedToPartitions(c, layoutNS, layoutName, levels, keys, prefixes) ||
                            converted;
    return converted;
}

} // namespace

void JDFLayout::ToNewLayout() {
    static const char* const levels[] = {"Signature", "Sheet", "Surface", nullptr};
    static const char* const keys[] = {"SignatureName", "SheetName", "Side", nullptr};
    static const char* const prefixes[] = {"SIG", "FB", "", nullptr};
    xercesc::DOMElement* e = checked();
    if (GetChildElements("Signature").empty())
        return;
    // The nested levels are read whole.
    if (sealed::any(e->getOwnerDocument()))
        sealed::restore(e->getOwnerDocument());
    // The levels are rebuilt past the element calls, which keep the indexes current.
    linkindex::invalidate(e->getOwnerDocument());
    partindex::invalidate(e->getOwnerDocument());
    if (nestedToPartitions(e, e->getNamespaceURI(), e->getTagName(), levels, keys, prefixes))
        SetAttribute("PartIDKeys", "SignatureName SheetName Side");
}

std::vector<KElement> JDFSurface::GetPlacedObjects() const {
    std::vector<KElement> out;
    for (const KElement& c : GetChildElements())
        if (c.HasLocalName(u"ContentObject") || c.HasLocalName(u"MarkObject"))
            out.push_back(c);
    return out;
}

std::vector<JDFSurface> JDFSheet::GetSurfaceVector() const {
    std::vector<JDFSurface> out;
    for (const KElement& k : levelChildren(*this, "Surface", "Side", {}))
        out.emplace_back(k);
    return out;
}

JDFSurface JDFSheet::GetSurface(int i) const {
    std::vector<JDFSurface> v = GetSurfaceVector();
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : JDFSurface();
}

std::vector<JDFSheet> JDFSignature::GetSheetVector() const {
    std::vector<JDFSheet> out;
    for (const KElement& k : levelChildren(*this, "Sheet", "SheetName", {"Side"}))
        out.emplace_back(k);
    return out;
}

JDFSheet JDFSignature::GetSheet(int i) const {
    std::vector<JDFSheet> v = GetSheetVector();
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : JDFSheet();
}

std::vector<JDFSignature> JDFLayout::GetSignatureVector() const {
    std::vector<JDFSignature> out;
    for (const KElement& k :
         levelChildren(*this, "Signature", "SignatureName", {"SheetName", "Side"}))
        out.emplace_back(k);
    return out;
}

JDFSignature JDFLayout::GetSignature(int i) const {
    std::vector<JDFSignature> v = GetSignatureVector();
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)]
                                                    : JDFSignature();
}

} // namespace JDF
