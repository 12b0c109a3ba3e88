#include "infra/jmf_container.h"

#include "infra/dbg_client.h"

#include "jdf/jdf_parser.h"
#include "jdf/mime_parser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <openssl/evp.h>
#include <string>
#include <string_view>
#include <vector>

namespace KJDF {

namespace {

constexpr const char* kAuthAttribute = "KVX:Auth";

std::mutex& settingsLock() {
    static std::mutex m;
    return m;
}
JDF::WString& familyId() {
    static JDF::WString id = "Korvantis.Tovanex.2021";
    return id;
}
// Tickets from order systems may bind the namespace to another prefix, or make it the default:
// lookups by "KVX:" names find it there too.
JDF::WString& extensionNs() {
    static JDF::WString ns = [] {
        JDF::WString uri = "http://www.korvantis.com/schema/KVX";
        JDF::BindLookupPrefix("KVX", uri);
        return uri;
    }();
    return ns;
}
// Bound when the module loads, before any ticket is read.
[[maybe_unused]] const bool extensionBound = !extensionNs().empty();
std::atomic<bool> verifyOnRead{true};
std::atomic<std::size_t> maxDepth{256};
std::atomic<std::size_t> maxBytes{16u << 20};
std::atomic<bool> failDigest{false};

// Bytes left in the stream, counted without consuming them; -1 when the stream cannot tell.
long long bytesLeft(JDF::InputStream& in) {
    if (!in.markSupported())
        return -1;
    in.mark(0x7FFFFFFFFFFFLL);
    long long n = in.skip(0x7FFFFFFFFFFFLL);
    in.reset();
    return n;
}

} // namespace

JDF::WString JMFSettings::familyIdentifier() {
    std::lock_guard lock(settingsLock());
    return familyId();
}
void JMFSettings::setFamilyIdentifier(const JDF::WString& id) {
    std::lock_guard lock(settingsLock());
    familyId() = id;
}
JDF::WString JMFSettings::extensionNamespace() {
    std::lock_guard lock(settingsLock());
    return extensionNs();
}
void JMFSettings::setExtensionNamespace(const JDF::WString& uri) {
    std::lock_guard lock(settingsLock());
    extensionNs() = uri;
    JDF::BindLookupPrefix("KVX", uri);
}
bool JMFSettings::verifyAuthenticationOnRead() {
    return verifyOnRead.load();
}
void JMFSettings::setVerifyAuthenticationOnRead(bool on) {
    verifyOnRead.store(on);
}
std::size_t JMFSettings::maxElementDepth() {
    return maxDepth.load();
}
void JMFSettings::setMaxElementDepth(std::size_t depth) {
    maxDepth.store(depth);
}
std::size_t JMFSettings::maxDocumentBytes() {
    return maxBytes.load();
}
void JMFSettings::setMaxDocumentBytes(std::size_t bytes) {
    maxBytes.store(bytes);
}

JMFContainerBase::JMFContainerBase(const JDF::KElement& root) : JDF::JDFJMF(root.GetDOMElement()) {}

void JMFContainerBase::addAttachment(const Attachment& attachment) {
    std::lock_guard lock(mutex_);
    attachments_[attachment.contentId] = attachment;
    contentType_ = kMultipartRelated;
}

bool JMFContainerBase::isMultipartType(const JDF::WString& contentType) {
    long semi = contentType.indexOf(u';');
    JDF::WString media =
        semi < 0 ? contentType : contentType.substring(0, static_cast<std::size_t>(semi));
    return media.equalsIgnoreCase(kMultipartRelated);
}

bool JMFContainerBase::isAcceptedContentType(const JDF::WString& contentType) {
    long semi = contentType.indexOf(u';');
    JDF::WString media =
        (semi < 0 ? contentType : contentType.substring(0, static_cast<std::size_t>(semi))).trim();
    return media.equalsIgnoreCase(kJMFContentType) || media.equalsIgnoreCase("text/xml") ||
           media.equalsIgnoreCase("application/xml") || media.equalsIgnoreCase(kMultipartRelated);
}

void JMFContainerBase::failDigestForTesting(bool fail) {
    failDigest.store(fail);
}

JDF::WString JMFContainerBase::md5Hex(const JDF::WString& text) {
    if (failDigest.load())
        return JDF::WString();
    std::string bytes = text.getUTF8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr) != 1 || len != 16)
        return JDF::WString();
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return JDF::WString(out);
}

JDF::WString JMFContainerBase::computeAuthentication(const JDF::KElement& element) {
    std::vector<JDF::WString> names = element.GetAttributeNames();
    std::sort(names.begin(), names.end());
    JDF::WString text;
    for (const auto& name : names) {
        if (name == kAuthAttribute || name.startsWith("xmlns"))
            continue;
        text += name + "=" + element.GetAttribute(name) + " ";
    }
    text += JMFSettings::familyIdentifier();
    JDF::WString digest = md5Hex(text);
    if (digest.empty())
        throw JMFTransferException("the MD5 digest of the JMF could not be computed");
    return JDF::WString("1000") + digest;
}

void JMFContainerBase::stampAuthentication(JDF::KElement& element) {
    JDF::WString value = computeAuthentication(element);
    element.RemoveAttribute(kAuthAttribute);
    element.SetAttribute(kAuthAttribute, value, JMFSettings::extensionNamespace());
}

bool JMFContainerBase::checkAuthentication(const JDF::KElement& element) {
    try {
        return element.GetAttribute(kAuthAttribute)
            .equalsIgnoreCase(computeAuthentication(element));
    } catch (const JMFTransferException&) {
        return false;
    }
}

JMFContainer::JMFContainer(JDF::JDFDoc document)
    : JMFContainerBase(document.GetRoot()), document_(std::move(document)) {}

std::shared_ptr<JMFContainer> JMFContainer::create() {
    return std::shared_ptr<JMFContainer>(new JMFContainer(JDF::JDFDoc(JDF::JDFDoc::kJMF)));
}

std::shared_ptr<JMFContainer> JMFContainer::readPlain(JDF::InputStream& in) {
    JDF::JDFParser parser;
    parser.m_validate = false;
    parser.m_eraseEmpty = true;
    parser.m_doNamespaces = true;
    parser.m_maxDepth = JMFSettings::maxElementDepth();
    const std::size_t limit = JMFSettings::maxDocumentBytes();
    std::vector<char> bytes;
    try {
        bytes = JDF::readAll(in, limit);
    } catch (const JDF::IOException& e) {
        // Also the answer to a document over the limit ("stream exceeds ... bytes").
        throw JMFTransferException("JMF could not be read: " + e.getMessage());
    }
    const std::string_view text(bytes.data(), bytes.size());
    // The stamp covers only the root's attributes: a wrong one is refused before the document
    // is built.
    if (JMFSettings::verifyAuthenticationOnRead()) {
        JDF::JDFDoc root;
        try {
            root = parser.ParseRootStartTag(text);
        } catch (const JDF::ParseException&) {
            // Left to the whole parse, which says what is wrong.
        }
        if (!root.GetJMFRoot().isNull() && !checkAuthentication(root.GetJMFRoot()))
            throw JMFTransferException("Authentication failed while reading JMF");
    }
    JDF::JDFDoc doc;
    try {
        doc = parser.ParseString(text);
    } catch (const JDF::ParseException& e) {
        throw JMFTransferException("JMF is not well-formed XML: " + e.getMessage());
    }
    if (doc.GetJMFRoot().isNull())
        throw JMFTransferException("the document's root element is not JMF but " +
                                   doc.GetRoot().GetNodeName());
    if (JMFSettings::verifyAuthenticationOnRead() && !checkAuthentication(doc.GetJMFRoot()))
        throw JMFTransferException("Authentication failed while reading JMF");
    return std::shared_ptr<JMFContainer>(new JMFContainer(std::move(doc)));
}

std::shared_ptr<JMFContainer> JMFContainer::read(JDF::InputStream& in,
                                                 const JDF::WString& contentType) {
    if (!isAcceptedContentType(contentType))
        throw JMFTransferException("JMF is not read as content type '" + contentType + "'");
    std::shared_ptr<JMFContainer> result;
    if (!isMultipartType(contentType)) {
        result = readPlain(in);
    } else {
        JDF::MIMEParser mime;
        mime.m_maxBytes = JMFSettings::maxDocumentBytes();
        std::unique_ptr<JDF::MIMEMessage> msg = mime.parse(in, contentType);
        JDF::MIMEMultiPart* multi = msg ? msg->getMultiPart() : nullptr;
        if (!multi || multi->getBodyPartCount() == 0)
            return nullptr;
        for (std::size_t i = 0; i < multi->getBodyPartCount(); ++i) {
            JDF::MIMEBodyPart& part = multi->getBodyPart(i);
            if (part.isMultipart())
                throw JMFTransferException("nested multipart body in a JMF package");
            auto& basic = static_cast<JDF::MIMEBasicPart&>(part);
            if (i == 0) {
                result = readPlain(basic.getDataStream());
                continue;
            }
            Attachment a;
            a.contentId = part.getContentID();
            if (a.contentId.size() >= 2 && a.contentId[0] == u'<' &&
                a.contentId[a.contentId.size() - 1] == u'>')
                a.contentId = a.contentId.substring(1, a.contentId.size() - 1);
            a.contentSubtype = part.getContentSubType();
            a.stream = &basic.getDataStream();
            bool hasLength = false;
            JDF::WString declared = part.getHeader("content-length", &hasLength);
            if (hasLength) {
                long long announced = declared.toLongLong();
                long long left = bytesLeft(*a.stream);
                if (announced > 0 && left > 0 && announced != left)
                    throw JMFTransferException("illegal content-length while reading JMF");
            }
            result->addAttachment(a);
        }
        result->mimeMessage_ = std::move(msg);
    }
    result->setContentType(contentType);
    return result;
}

void JMFContainer::writePlain(JDF::OutputStream& out) {
    JDF::KElement root = document_.GetRoot();
    stampAuthentication(root);
    document_.Write2Stream(out);
}

void JMFContainer::write(JDF::OutputStream& out) {
    if (!isMultipart()) {
        writePlain(out);
        writtenContentType_ = contentType_;
        return;
    }
    auto multi = std::make_unique<JDF::MIMEMultiPart>("related");
    const JDF::WString boundary = JDF::MIMEMultiPart::makeBoundary();
    multi->setBoundary(boundary);
    auto jmfPart = std::make_unique<JDF::MIMEBasicPart>();
    jmfPart->setContentType("application", "vnd.cip4-jmf+xml");
    jmfPart->setContentTransferEncoding("binary");
    jmfPart->setContentID("LEADING-JMF");
    JDF::ByteArrayOutputStream buffer(8192);
    writePlain(buffer);
    jmfPart->setBodyData(std::make_unique<JDF::ByteArrayInputStream>(buffer.toByteArray()));
    multi->addBodyPart(std::move(jmfPart));
    for (auto& [id, attachment] : attachments_) {
        auto part = std::make_unique<JDF::MIMEBasicPart>();
        part->setContentType("application", "vnd.cip4-jdf+xml");
        part->setContentTransferEncoding("binary");
        bool bracketed = id.size() >= 2 && id[0] == u'<' && id[id.size() - 1] == u'>';
        part->setContentID(bracketed ? id : JDF::WString("<") + id + ">");
        if (attachment.stream) {
            long long left = bytesLeft(*attachment.stream);
            if (left > 0)
                part->setHeader("content-length", JDF::WString::valueOf(left));
            part->setBodyData(*attachment.stream);
        }
        multi->addBodyPart(std::move(part));
    }
    JDF::MIMEMessage message;
    message.setBody(std::move(multi));
    JDF::MIMEWriter::write(message, out);
    writtenContentType_ = JDF::WString(kMultipartRelated) + "; boundary=\"" + boundary + "\"";
}

JDF::WString JMFContainer::getWrittenContentType() const {
    return writtenContentType_.empty() ? contentType_ : writtenContentType_;
}

} // namespace KJDF
