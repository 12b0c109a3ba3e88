#include "masterdata/md_client_info.h"

#include "masterdata/xml_utils.h"

MDClientInfo::MDClientInfo() : document_(XMLUtils::createDOM("clientinfo")) {
    set("Version", "1.0");
}

void MDClientInfo::set(const char* name, const std::string& value) {
    document_->getDocumentElement()->setAttribute(XMLChBuffer(name), XMLChBuffer(value));
}

std::string MDClientInfo::toXML() const {
    return XMLUtils::serializeDOM(document_.get());
}
