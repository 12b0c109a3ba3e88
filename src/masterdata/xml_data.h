// The plain records of one master-data item (XMLData) and one view item (XMLView) that the
// service calls exchange with the model; texts are UTF-8, content is the item's XML document.
#pragma once

#include "masterdata/counted_ptr.h"

#include <string>

class XMLData {
public:
    XMLData() = default;
    XMLData(std::string content, std::string dataTypeID, std::string dataVersion,
            std::string privatServerInfo, std::string userAccessRights,
            std::string dataAccessRights)
        : content(std::move(content)), dataTypeID(std::move(dataTypeID)),
          dataVersion(std::move(dataVersion)), privatServerInfo(std::move(privatServerInfo)),
          userAccessRights(std::move(userAccessRights)),
          dataAccessRights(std::move(dataAccessRights)) {}
    virtual ~XMLData() = default;

    std::string content;
    std::string dataTypeID;
    std::string dataVersion;
    std::string privatServerInfo;
    std::string userAccessRights;
    std::string dataAccessRights;
};

class XMLView {
public:
    XMLView() = default;
    XMLView(std::string content, std::string dataTypeID, std::string dataVersion,
            std::string privatServerInfo)
        : content(std::move(content)), dataTypeID(std::move(dataTypeID)),
          dataVersion(std::move(dataVersion)), privatServerInfo(std::move(privatServerInfo)) {}
    virtual ~XMLView() = default;

    std::string content;
    std::string dataTypeID;
    std::string dataVersion;
    std::string privatServerInfo;
};

using XMLDataPtr = CountedPtr<XMLData>;
using XMLViewPtr = CountedPtr<XMLView>;
