// KJDF::JMFContainer: a JMF message that owns its document and, for a package, the parsed MIME
// message with its attachments. Reads either form from a byte stream (plain JMF XML, or
// multipart/related whose first part is the JMF), writes either form, and stamps every JMF it
// writes with the authentication value "KVX:Auth" (an MD5 over the root's attributes and the
// product family's identifier).
#pragma once

#include "jdf/exception.h"
#include "jdf/input_stream.h"
#include "jdf/jdf_doc.h"
#include "jdf/kelement.h"
#include "jdf/mime_message.h"
#include "jdf/output_stream.h"
#include "jdf/wstring.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace KJDF {

class JMFTransferException : public JDF::Exception {
public:
    explicit JMFTransferException(const JDF::WString& message) : JDF::Exception(message, 0) {}
    JDF::WString getClassName() const override { return "JMFTransferException"; }
};

// Process-wide settings shared with the peers; safe to read and change from any thread.
class JMFSettings {
public:
    // The identifier every peer adds to the digest: 22 characters by default.
    static JDF::WString familyIdentifier();
    static void setFamilyIdentifier(const JDF::WString& id);
    // The namespace bound to the prefix KVX in the system's JDF extensions.
    static JDF::WString extensionNamespace();
    static void setExtensionNamespace(const JDF::WString& uri);
    // Incoming JMF whose stamp does not match is refused; on by default.
    static bool verifyAuthenticationOnRead();
    static void setVerifyAuthenticationOnRead(bool on);
    // Deepest element nesting read from outside; 256 by default.
    static std::size_t maxElementDepth();
    static void setMaxElementDepth(std::size_t depth);
    // Most bytes of JMF (or of a package) read from outside; 16 MiB by default.
    static std::size_t maxDocumentBytes();
    static void setMaxDocumentBytes(std::size_t bytes);
};

struct Attachment {
    JDF::InputStream* stream = nullptr; // not owned: it lives in the MIME message read
    JDF::WString contentSubtype;
    JDF::WString contentId; // without angle brackets
};

class JMFContainerBase : public JDF::JDFJMF {
public:
    static constexpr const char* kMultipartRelated = "multipart/related";
    static constexpr const char* kJMFContentType = "application/vnd.cip4-jmf+xml";

    // JMF is read only as its own media type, as XML (text/xml, application/xml) or as a
    // multipart/related package (parameters aside, any letter case). None of these is a type a
    // web page may post across origins without asking first, and the server grants no such
    // request.
    static bool isAcceptedContentType(const JDF::WString& contentType);

    explicit JMFContainerBase(const JDF::KElement& root);
    JMFContainerBase(const JMFContainerBase&) = delete;
    JMFContainerBase& operator=(const JMFContainerBase&) = delete;

    // Stores it under its content ID (replacing one with that ID) and makes the container a
    // package (content type multipart/related).
    void addAttachment(const Attachment& attachment);
    const std::map<JDF::WString, Attachment>& getAttachments() const { return attachments_; }

    const JDF::WString& getContentType() const { return contentType_; }
    void setContentType(const JDF::WString& type) { contentType_ = type; }
    // The content type up to its first ';' equals multipart/related ignoring case.
    bool isMultipart() const { return isMultipartType(contentType_); }
    static bool isMultipartType(const JDF::WString& contentType);

    // "1000" and the MD5 (lower-case hex) of the sorted "name=value " pairs (without "KVX:Auth"
    // and the xmlns declarations) followed by the family identifier. Throws
    // JMFTransferException when no digest can be computed.
    static JDF::WString computeAuthentication(const JDF::KElement& element);
    // Replaces "KVX:Auth" by the computed value, in the extension namespace.
    static void stampAuthentication(JDF::KElement& element);
    // The stored value equals the computed one ignoring case; false when no digest can be
    // computed.
    static bool checkAuthentication(const JDF::KElement& element);
    // MD5 of the text's UTF-8 bytes as 32 lower-case hex digits; empty when the digest fails.
    static JDF::WString md5Hex(const JDF::WString& text);

    // Makes md5Hex fail, so the refusal of a failed digest can be tested.
    static void failDigestForTesting(bool fail);

protected:
    std::mutex mutex_;
    std::map<JDF::WString, Attachment> attachments_;
    JDF::WString contentType_ = kJMFContentType;
};

class JMFContainer : public JMFContainerBase {
public:
    // contentType is the whole "Content-Type" value, parameters included. Reads a package when
    // it is multipart/related (its boundary parameter names the boundary), else a plain JMF
    // document. Null when a package holds no
    // parts. Throws JMFTransferException for a content type that is not accepted, input that is
    // not XML with a JMF root, elements nested deeper or a document larger than the settings
    // allow, a failed authentication (with the setting on; checked on the root's start tag
    // before the whole document is parsed) or a part whose content-length is wrong; the MIME
    // layer's IOException and ParseException pass.
    static std::shared_ptr<JMFContainer> read(JDF::InputStream& in,
                                              const JDF::WString& contentType);
    // A container over a new, empty JMF document.
    static std::shared_ptr<JMFContainer> create();

    // A package when the content type is multipart, else the stamped plain document.
    void write(JDF::OutputStream& out);
    // The full media type of what the last write produced, for the HTTP "Content-Type" field:
    // a package's carries its boundary. The content type before any write.
    JDF::WString getWrittenContentType() const;

    const JDF::JDFDoc& getDocument() const { return document_; }

private:
    explicit JMFContainer(JDF::JDFDoc document);
    static std::shared_ptr<JMFContainer> readPlain(JDF::InputStream& in);
    void writePlain(JDF::OutputStream& out);

    std::unique_ptr<JDF::MIMEMessage> mimeMessage_;
    JDF::JDFDoc document_;
    JDF::WString writtenContentType_;
};

} // namespace KJDF
