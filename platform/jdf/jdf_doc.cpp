#include "jdf/jdf_doc.h"

#include "jdf/exception.h"
#include "jdf/output_stream.h"
#include "jdf/xml_platform.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

namespace JDF {

using namespace xercesc;

JDFDoc::JDFDoc() {
    xmlInitialize();
}

JDFDoc::JDFDoc(int type) {
    xmlInitialize();
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    WString root = type == kJMF ? "JMF" : "JDF";
    doc_ = impl->createDocument(WString(kJDFNamespace).c_str(), root.c_str(), nullptr);
    DOMElement* e = doc_->getDocumentElement();
    e->setAttribute(u"Version", u"1.3");
}

JDFDoc::JDFDoc(DOMDocument* doc) : doc_(doc) {
    xmlInitialize();
}

JDFDoc::~JDFDoc() {
    if (doc_)
        doc_->release();
}

JDFDoc::JDFDoc(JDFDoc&& o) noexcept : doc_(o.doc_) {
    o.doc_ = nullptr;
}

JDFDoc& JDFDoc::operator=(JDFDoc&& o) noexcept {
    if (this != &o) {
        if (doc_)
            doc_->release();
        doc_ = o.doc_;
        o.doc_ = nullptr;
    }
    return *this;
}

KElement JDFDoc::GetRoot() const {
    return KElement(doc_ ? doc_->getDocumentElement() : nullptr);
}

JDFJMF JDFDoc::GetJMFRoot() const {
    KElement r = GetRoot();
    if (r.isNull() || r.GetLocalName() != "JMF")
        return JDFJMF();
    return JDFJMF(r.GetDOMElement());
}

JDFNode JDFDoc::GetJDFRoot() const {
    KElement r = GetRoot();
    if (r.isNull() || r.GetLocalName() != "JDF")
        return JDFNode();
    return JDFNode(r);
}

std::string JDFDoc::Write2String(bool indent) const {
    if (!doc_)
        throw IOException("no document to write");
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer* ser = impl->createLSSerializer();
    DOMLSOutput* out = impl->createLSOutput();
    MemBufFormatTarget target;
    try {
        DOMConfiguration* cfg = ser->getDomConfig();
        if (cfg->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, indent))
            cfg->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, indent);
        out->setEncoding(u"UTF-8");
        out->setByteStream(&target);
        bool ok = ser->write(doc_, out);
        out->release();
        ser->release();
        if (!ok)
            throw IOException("the document could not be serialised");
    } catch (const DOMException& e) {
        out->release();
        ser->release();
        throw IOException(WString("the document could not be serialised: ") +
                          WString(e.getMessage()));
    }
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

void JDFDoc::Write2Stream(OutputStream& out, bool indent) const {
    out.write(Write2String(indent));
}

void JDFDoc::Write2File(const WString& path, bool indent) const {
    std::string s = Write2String(indent);
    FileOutputStream f(path);
    f.write(s);
    f.close();
}

} // namespace JDF
