/*
 * Names starting with KVX: are written into the extension namespace, while other names go to the
 * element with no namespace given. The rectangle, matrix and number setters turn their values into
 * text and pass it to the string setter. The leaf overloads first ask the leaf for the element to
 * write to.
 */
#include "jobticket/kvx_attributes.h"

#include "infra/jmf_container.h"

using namespace JDF;

namespace {

const WString kPrefix("KVX:");
const WString kXmlnsNamespace("http://www.w3.org/2000/xmlns/");

// Declares the prefix on the document element unless some element above e binds it already.
void declareKVX(KElement& e, const WString& ns) {
    if (e.GetNamespaceURIFromPrefix("KVX") == ns)
        return;
    KElement root = e.GetDocRoot();
    // A root that already binds the prefix keeps its URI; the declaration is added only when the
    // lookup there comes back empty.
    if (root.GetNamespaceURIFromPrefix("KVX").empty())
        root.SetAttribute("xmlns:KVX", ns, kXmlnsNamespace);
}

} // namespace

WString kvxNamespace() {
    return KJDF::JMFSettings::extensionNamespace();
}

void kvxSetAttribute(KElement e, const WString& name, const WString& value) {
    if (!name.startsWith(kPrefix)) {
        e.SetAttribute(name, value);
        return;
    }
    const WString ns = kvxNamespace();
    declareKVX(e, ns);
    e.SetAttribute(name, value, ns);
}

void kvxSetRect(KElement e, const WString& name, double llx, double lly, double urx, double ury) {
    kvxSetAttribute(e, name, JDFRectangle(llx, lly, urx, ury).GetString());
}

// m arrives as a pointer, so the caller must supply six readable values; they are written in index
// order.
void kvxSetMatrix(KElement e, const WString& name, const double m[6]) {
    kvxSetAttribute(e, name, JDFMatrix(m[0], m[1], m[2], m[3], m[4], m[5]).GetString());
}

void kvxSetNumber(KElement e, const WString& name, double v) {
    kvxSetAttribute(e, name, JDFNumberList(std::vector<double>{v}).GetString());
}

KElement kvxAppendElement(KElement parent, const WString& name) {
    if (!name.startsWith(kPrefix))
        return parent.AppendElement(name);
    const WString ns = kvxNamespace();
    declareKVX(parent, ns);
    return parent.AppendElement(name, ns);
}

void kvxSetAttribute(const KvJDF_Leaf& leaf, const WString& name, const WString& value) {
    kvxSetAttribute(leaf.attributeTarget(name), name, value);
}

KElement kvxAppendElement(const KvJDF_Leaf& leaf, const WString& name) {
    return kvxAppendElement(leaf.elementTarget(name), name);
}
