// JDF::JDFDoc: an owned XML document holding a JDF job ticket or a JMF message, with the
// writer that serialises it. Documents are moved, never copied.
#pragma once

#include "jdf/jdf_node.h"
#include "jdf/kelement.h"
#include "jdf/wstring.h"

#include <cstddef>
#include <memory>
#include <string>

namespace xercesc_3_2 {
class ErrorHandler;
}

namespace JDF {

class OutputStream;

class JDFDoc {
public:
    enum Type { kJDF = 0, kJMF = 1 };

    // No document.
    JDFDoc();
    // A new document whose root is an empty JDF node (type 0) or JMF message (type 1) in the
    // JDF namespace with Version "1.3".
    explicit JDFDoc(int type);
    // Takes over a parsed document.
    explicit JDFDoc(xercesc_3_2::DOMDocument* doc);
    ~JDFDoc();
    JDFDoc(JDFDoc&&) noexcept;
    JDFDoc& operator=(JDFDoc&&) noexcept;
    JDFDoc(const JDFDoc&) = delete;
    JDFDoc& operator=(const JDFDoc&) = delete;

    bool isNull() const { return doc_ == nullptr; }
    xercesc_3_2::DOMDocument* GetDOMDocument() const { return doc_; }
    // The document element; null when there is no document or no root.
    KElement GetRoot() const;
    // The root when it is a JMF element, else null.
    JDFJMF GetJMFRoot() const;
    // The root when it is a JDF node, else null.
    JDFNode GetJDFRoot() const;

    // Parses the file into this document, which first lets go of the one it held. Job tickets
    // come from outside: no DTD or entity is ever read, and a DOCTYPE, malformed XML or a file
    // past kMaxTicketBytes or kMaxTicketDepth is a fatal error. Warnings, errors and fatal
    // errors go to the handler when one is given. False when no document was made; a file that
    // cannot be read gives false without a handler call. Validation is not offered (validate
    // is a fatal error) and schemaLocation is not read.
    bool Parse(const WString& path, bool validate = false, bool eraseEmpty = true,
               bool doNamespaces = true, xercesc_3_2::ErrorHandler* handler = nullptr,
               const WString& schemaLocation = WString());
    static constexpr std::size_t kMaxTicketBytes = std::size_t{512} << 20;
    static constexpr std::size_t kMaxTicketDepth = 512;

    // UTF-8 with an XML declaration; pretty-printed when indent is set. Throws IOException.
    void Write2Stream(OutputStream& out, bool indent = false) const;
    std::string Write2String(bool indent = false) const;
    // Writes a temporary file beside path and renames it over path, so a failed write leaves
    // an existing file whole. False when the document could not be serialised or written.
    bool Write2File(const WString& path, bool indent = true) const;
    // Puts the parts sealed out of the tree (KElement::Seal) back, for a caller that reads them
    // again; the written text is the same either way. Whether there were any.
    bool RestoreSealed();
    bool HasSealed() const;

private:
    xercesc_3_2::DOMDocument* doc_ = nullptr;
};

} // namespace JDF
