// MDServiceAccess: the start of master-data work in a client module. init prepares the XML and
// JDF layers and the receiver's port range (counted: only the first init and the last deinit
// act); getService waits up to about 30 s for a network address, then opens a logged-on
// service for a server after checking its interface and schema versions.
#pragma once

#include "masterdata/imd_service.h"

#include <string>

class MDServiceAccess {
public:
    // Whether a call also starts (init) or ends (deinit) the XML parser, or leaves it to the
    // JDF layer that shares it.
    enum class XMLParser : bool { Left, Included };
    static MDS_SERVICE_ERROR init(XMLParser parser);
    // id 4 before init. The password is passed to the logon and kept nowhere.
    static MDS_SERVICE_ERROR getService(const std::string& host, int port,
                                        const std::string& userName, const std::string& password,
                                        const std::string& clientID, IMDServicePtr& service);
    static MDS_SERVICE_ERROR deinit(XMLParser parser);
    // The number of inits not yet matched by deinit.
    static int initCount();
};
