#include "masterdata/md_query.h"

#include "masterdata/xml_utils.h"

#include <memory>

using namespace xercesc;

namespace {

struct OperatorText {
    const char* op;
    const char* type;
};

const OperatorText kOperators[] = {
    {"EQUVAL", "STR"},         {"NOT_EQUVAL", "STR"}, {"GREATER", "STR"},
    {"GREATER_EQUVAL", "STR"}, {"LESS", "STR"},       {"LESS_EQUVAL", "STR"},
    {"STARTS_WITH", "STR"},    {"CONTAINS", "STR"},   {"EXIST", "STR"},
    {"EQUVAL", "NUM"},         {"NOT_EQUVAL", "NUM"}, {"GREATER", "NUM"},
    {"GREATER_EQUVAL", "NUM"}, {"LESS", "NUM"},       {"LESS_EQUVAL", "NUM"},
};

} // namespace

DOMElement* MDAttributeQuery::createQueryElement(DOMDocument* document) {
    DOMElement* query = document->createElement(XMLChBuffer("AttributeQuery"));
    query->setAttribute(XMLChBuffer("name"), XMLChBuffer(attributeName_));
    query->setAttribute(XMLChBuffer("op"), XMLChBuffer("OR"));
    DOMElement* range = document->createElement(XMLChBuffer("Range"));
    query->appendChild(range);
    range->setAttribute(XMLChBuffer("lo"), XMLChBuffer(value_));
    range->setAttribute(XMLChBuffer("hi"), XMLChBuffer(""));
    range->setAttribute(XMLChBuffer("type"), XMLChBuffer("INCLUDE"));
    if (operator_ >= 0 && operator_ <= 14) {
        range->setAttribute(XMLChBuffer("op"), XMLChBuffer(kOperators[operator_].op));
        query->setAttribute(XMLChBuffer("type"), XMLChBuffer(kOperators[operator_].type));
    }
    return query;
}

std::string makeQueryText(const MDQueryPtr& query) {
    JDF::XercesPtr<DOMDocument> doc(XMLUtils::createDOM("XMLQuery"));
    DOMElement* root = doc->getDocumentElement();
    root->setAttribute(XMLChBuffer("Version"), XMLChBuffer("1.1"));
    if (query) {
        if (DOMElement* element = query->createQueryElement(doc.get()))
            root->appendChild(element);
    }
    return XMLUtils::serializeDOM(doc.get());
}
