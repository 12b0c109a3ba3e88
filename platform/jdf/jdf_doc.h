// JDF::JDFDoc: an owned XML document holding a JDF job ticket or a JMF message, with the
// writer that serialises it. Documents are moved, never copied.
#pragma once

#include "jdf/jdf_node.h"
#include "jdf/kelement.h"
#include "jdf/wstring.h"

#include <memory>
#include <string>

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

    // UTF-8 with an XML declaration; pretty-printed when indent is set. Throws IOException.
    void Write2Stream(OutputStream& out, bool indent = false) const;
    std::string Write2String(bool indent = false) const;
    void Write2File(const WString& path, bool indent = true) const;

private:
    xercesc_3_2::DOMDocument* doc_ = nullptr;
};

} // namespace JDF
