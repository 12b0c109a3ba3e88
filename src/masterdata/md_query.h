// Query criteria of the master-data server. A plain MDQuery selects everything; an
// MDAttributeQuery compares one attribute of the items with a value.
#pragma once

#include "masterdata/md_types.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <string>

class MDQuery {
public:
    virtual ~MDQuery() = default;
    // A new element of document, not attached; null for a query without criteria.
    virtual xercesc::DOMElement* createQueryElement(xercesc::DOMDocument* document) {
        return nullptr;
    }
};

class MDAttributeQuery : public MDQuery {
public:
    enum Operator {
        EQUVAL = 0,
        NOT_EQUVAL,
        GREATER,
        GREATER_EQUVAL,
        LESS,
        LESS_EQUVAL,
        STARTS_WITH,
        CONTAINS,
        EXIST,
        NUM_EQUVAL,
        NUM_NOT_EQUVAL,
        NUM_GREATER,
        NUM_GREATER_EQUVAL,
        NUM_LESS,
        NUM_LESS_EQUVAL
    };
    MDAttributeQuery(std::string attributeName, std::string value)
        : MDAttributeQuery(std::move(attributeName), EQUVAL, std::move(value)) {}
    MDAttributeQuery(std::string attributeName, int op, std::string value)
        : attributeName_(std::move(attributeName)), operator_(op), value_(std::move(value)) {}
    xercesc::DOMElement* createQueryElement(xercesc::DOMDocument* document) override;

private:
    std::string attributeName_;
    int operator_;
    std::string value_;
};

// The query text sent to the server: an "XMLQuery" document (Version 1.1) holding the
// criterion's element; a handle without object serves as a query without criteria.
std::string makeQueryText(const MDQueryPtr& query);
