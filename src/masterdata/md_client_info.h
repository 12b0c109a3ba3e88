// MDClientInfo: the "clientinfo" document that the logon sends to describe the client.
#pragma once

#include "jdf/xml_platform.h"

#include <xercesc/dom/DOMDocument.hpp>

#include <memory>
#include <string>

class MDClientInfo {
public:
    // A "clientinfo" element with "Version" 1.0.
    MDClientInfo();
    virtual ~MDClientInfo() = default;
    MDClientInfo(const MDClientInfo&) = delete;
    MDClientInfo& operator=(const MDClientInfo&) = delete;

    void setClientName(const std::string& v) { set("ClientName", v); }
    void setClientHostName(const std::string& v) { set("ClientHostName", v); }
    void setClientHostPort(const std::string& v) { set("ClientHostPort", v); }
    void setVersion(const std::string& v) { set("Version", v); }
    std::string toXML() const;

private:
    void set(const char* name, const std::string& value);
    JDF::XercesPtr<xercesc::DOMDocument> document_;
};
using ClientInfo = MDClientInfo;
