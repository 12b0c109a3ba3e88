#include "jdf/jdf_layout.h"

#include <initializer_list>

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

} // namespace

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
