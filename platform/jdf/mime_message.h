// MIME messages of the JDF layer: a message holds header fields and one body, which is either
// a basic part (data of one media type) or a multipart body of further parts. Used for JMF
// packages of media type multipart/related.
#pragma once

#include "jdf/input_stream.h"
#include "jdf/message_header.h"
#include "jdf/wstring.h"

#include <memory>
#include <vector>

namespace JDF {

class MIMEBodyPart {
public:
    virtual ~MIMEBodyPart() = default;
    virtual bool isMultipart() const = 0;

    // Media type parts, lower-cased ("application", "vnd.cip4-jmf+xml").
    const WString& getContentType() const { return type_; }
    const WString& getContentSubType() const { return subtype_; }
    void setContentType(const WString& type, const WString& subtype);
    // The "Content-ID" field as written (angle brackets included).
    WString getContentID() const { return headers_.findValue("Content-ID"); }
    void setContentID(const WString& id) { headers_.set("Content-ID", id); }
    WString getContentTransferEncoding() const {
        return headers_.findValue("Content-Transfer-Encoding");
    }
    void setContentTransferEncoding(const WString& enc) {
        headers_.set("Content-Transfer-Encoding", enc);
    }
    // Any field by name (case-insensitive; the last of that name).
    WString getHeader(const WString& name, bool* found = nullptr) const {
        return headers_.findValue(name, found);
    }
    void setHeader(const WString& name, const WString& value) { headers_.set(name, value); }
    MessageHeader& headers() { return headers_; }
    const MessageHeader& headers() const { return headers_; }

protected:
    MessageHeader headers_;
    WString type_;
    WString subtype_;
};

// A part with data. The data stream is either owned by the part or borrowed from the caller
// (who keeps it alive until the part is written).
class MIMEBasicPart : public MIMEBodyPart {
public:
    MIMEBasicPart() { setContentType("text", "plain"); }
    bool isMultipart() const override { return false; }
    void setBodyData(std::unique_ptr<InputStream> data);
    void setBodyData(InputStream& data);
    // The data as decoded from its transfer encoding; throws IOException when there is none.
    InputStream& getDataStream() const;
    bool hasData() const { return data_ != nullptr; }

private:
    std::unique_ptr<InputStream> owned_;
    InputStream* data_ = nullptr;
};

class MIMEMultiPart : public MIMEBodyPart {
public:
    explicit MIMEMultiPart(const WString& subtype = "mixed") {
        setContentType("multipart", subtype);
    }
    bool isMultipart() const override { return true; }
    std::size_t getBodyPartCount() const { return parts_.size(); }
    MIMEBodyPart& getBodyPart(std::size_t i) const { return *parts_.at(i); }
    void addBodyPart(std::unique_ptr<MIMEBodyPart> part) { parts_.push_back(std::move(part)); }
    // Made up when empty at writing time.
    const WString& getBoundary() const { return boundary_; }
    void setBoundary(const WString& b) { boundary_ = b; }
    // A fresh random boundary ("=_jdf_part_" and 32 hexadecimal digits).
    static WString makeBoundary();

private:
    std::vector<std::unique_ptr<MIMEBodyPart>> parts_;
    WString boundary_;
};

class MIMEMessage {
public:
    MIMEBodyPart* getBody() const { return body_.get(); }
    void setBody(std::unique_ptr<MIMEBodyPart> body) { body_ = std::move(body); }
    // The body as a multipart body, or null.
    MIMEMultiPart* getMultiPart() const {
        return body_ && body_->isMultipart() ? static_cast<MIMEMultiPart*>(body_.get()) : nullptr;
    }
    MessageHeader& headers() { return headers_; }
    const MessageHeader& headers() const { return headers_; }

private:
    MessageHeader headers_;
    std::unique_ptr<MIMEBodyPart> body_;
};

} // namespace JDF
