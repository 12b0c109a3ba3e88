#include "jdf/jdf_doc.h"

#include "jdf/exception.h"
#include "jdf/file.h"
#include "jdf/input_stream.h"
#include "jdf/jdf_parser.h"
#include "jdf/link_index.h"
#include "jdf/output_stream.h"
#include "jdf/partition_index.h"
#include "jdf/sealed_parts.h"
#include "jdf/xml_platform.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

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
    if (doc_) {
        linkindex::invalidate(doc_);
        partindex::invalidate(doc_);
        sealed::drop(doc_);
        doc_->release();
    }
}

JDFDoc::JDFDoc(JDFDoc&& o) noexcept : doc_(o.doc_) {
    o.doc_ = nullptr;
}

JDFDoc& JDFDoc::operator=(JDFDoc&& o) noexcept {
    if (this != &o) {
        if (doc_) {
            linkindex::invalidate(doc_);
            partindex::invalidate(doc_);
            sealed::drop(doc_);
            doc_->release();
        }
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

namespace {

// Serialises doc into target as UTF-8; throws IOException when it cannot.
void jdfSerialise(DOMDocument* doc, XMLFormatTarget& target, bool indent) {
    if (!doc)
        throw IOException("no document to write");
    // Sealed parts are kept as pretty-printed text: spliced into such output, put back for any
    // other.
    std::unique_ptr<XMLFormatTarget> spliced;
    if (sealed::any(doc)) {
        if (indent)
            spliced = sealed::splicing(doc, target);
        else
            sealed::restore(doc);
    }
    XMLFormatTarget& into = spliced ? *spliced : target;
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer* ser = impl->createLSSerializer();
    DOMLSOutput* out = impl->createLSOutput();
    try {
        DOMConfiguration* cfg = ser->getDomConfig();
        if (cfg->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, indent))
            cfg->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, indent);
        out->setEncoding(u"UTF-8");
        out->setByteStream(&into);
        bool ok = ser->write(doc, out);
        if (ok && spliced)
            spliced->flush();
        out->release();
        ser->release();
        if (!ok)
            throw IOException("the document could not be serialised");
    } catch (const DOMException& e) {
        out->release();
        ser->release();
        throw IOException(WString("the document could not be serialised: ") +
                          WString(e.getMessage()));
    } catch (...) {
        out->release();
        ser->release();
        throw;
    }
}

// The serialiser's bytes written straight into an open file, through a buffer of its own: a
// large ticket is not held whole in memory (and again as a string) on its way to the disk.
class FileFormatTarget : public XMLFormatTarget {
public:
    explicit FileFormatTarget(int fd) : fd_(fd) {}

    void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                    XMLFormatter* const) override {
        if (buffer_.size() + count > kBuffer)
            flush();
        if (count >= kBuffer)
            put(reinterpret_cast<const char*>(bytes), count);
        else
            buffer_.append(reinterpret_cast<const char*>(bytes), count);
    }
    void flush() override {
        put(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kBuffer = 1 << 16;

    void put(const char* data, std::size_t size) {
        for (std::size_t done = 0; ok_ && done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok_ = n > 0;
            if (ok_)
                done += static_cast<std::size_t>(n);
        }
    }

    int fd_;
    bool ok_ = true;
    std::string buffer_;
};

} // namespace

bool JDFDoc::HasSealed() const {
    return doc_ && sealed::any(doc_);
}

bool JDFDoc::RestoreSealed() {
    if (!doc_ || !sealed::any(doc_))
        return false;
    sealed::restore(doc_);
    return true;
}

std::string JDFDoc::Write2String(bool indent) const {
    MemBufFormatTarget target;
    jdfSerialise(doc_, target, indent);
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

void JDFDoc::Write2Stream(OutputStream& out, bool indent) const {
    out.write(Write2String(indent));
}

bool JDFDoc::Parse(const WString& path, bool validate, bool eraseEmpty, bool doNamespaces,
                   ErrorHandler* handler, const WString& /*schemaLocation*/) {
    *this = JDFDoc();
    JDFParser parser;
    parser.m_validate = validate;
    parser.m_eraseEmpty = eraseEmpty;
    parser.m_doNamespaces = doNamespaces;
    parser.m_maxBytes = kMaxTicketBytes;
    parser.m_maxDepth = kMaxTicketDepth;
    auto tooLarge = [&] {
        if (handler) {
            WString msg = "the file is larger than " +
                          WString::valueOf(static_cast<long long>(kMaxTicketBytes)) + " bytes";
            handler->fatalError(SAXParseException(msg.c_str(), u"", path.c_str(), 0, 0));
        }
        return false;
    };
    const File file(path);
    if (file.isFile() && file.length() > static_cast<long long>(kMaxTicketBytes))
        return tooLarge();
    std::vector<char> bytes;
    try {
        FileInputStream in(file.getPath());
        bytes = readAll(in, kMaxTicketBytes);
    } catch (const IOException& e) {
        // A file that grew while it was read, or a device without an end.
        if (e.getMessage().indexOf(WString("exceeds")) >= 0)
            return tooLarge();
        return false;
    }
    std::string_view xml(bytes.data(), bytes.size());
    if (handler) {
        *this = parser.ParseReporting(xml, *handler);
    } else {
        try {
            *this = parser.ParseString(xml);
        } catch (const ParseException&) {
            return false;
        }
    }
    return !isNull();
}

bool JDFDoc::Write2File(const WString& path, bool indent) const {
    if (!doc_)
        return false;
    const std::string target = File(path).getPath().getUTF8();
    std::string tmp = target + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    try {
        FileFormatTarget file(fd);
        jdfSerialise(doc_, file, indent);
        file.flush();
        ok = file.ok();
    } catch (const IOException&) {
        ok = false;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The new file takes the usual permissions rather than mkstemp's owner-only ones.
    if (ok) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(tmp.c_str(), 0666 & ~mask);
    }
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

} // namespace JDF
