#include "jdf/mime_message.h"

#include "jdf/exception.h"

namespace JDF {

void MIMEBodyPart::setContentType(const WString& type, const WString& subtype) {
    type_ = type.toLowerCase();
    subtype_ = subtype.toLowerCase();
    // A multipart body's field also names its boundary; the writer completes it.
    if (type_ != "multipart")
        headers_.set("Content-Type", type_ + "/" + subtype_);
}

void MIMEBasicPart::setBodyData(std::unique_ptr<InputStream> data) {
    owned_ = std::move(data);
    data_ = owned_.get();
}

void MIMEBasicPart::setBodyData(InputStream& data) {
    owned_.reset();
    data_ = &data;
}

InputStream& MIMEBasicPart::getDataStream() const {
    if (!data_)
        throw IOException("MIME part without data");
    return *data_;
}

} // namespace JDF
