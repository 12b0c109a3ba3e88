#include "masterdata/md_data.h"

#include "masterdata/imd_service.h"
#include "masterdata/md_query.h"
#include "masterdata/xml_utils.h"

MDData::MDData(IMDService* service, const XMLDataPtr& xmlData) : service_(service) {
    setXMLData(xmlData);
}

MDData::~MDData() {
    // The root element points into the document.
    root_.reset();
}

void MDData::setXMLData(const XMLDataPtr& xmlData) {
    xmlData_ = xmlData;
    // Content that is not XML leaves no document rather than a root over half a tree.
    JDF::XercesPtr<xercesc::DOMDocument> parsed(
        xmlData_ ? XMLUtils::parseDocument(xmlData_->content) : nullptr);
    root_.reset();
    document_ = std::move(parsed);
    modified_ = false;
    rightD_ = rightE_ = false;
    if (document_)
        root_ = MDElementPtr(new MDElement(this, document_->getDocumentElement()));
    if (xmlData_) {
        const std::string& user = xmlData_->userAccessRights;
        const std::string& data = xmlData_->dataAccessRights;
        rightD_ = user.find("{D}") != std::string::npos && data.find("{D}") != std::string::npos;
        rightE_ = user.find("{E}") != std::string::npos && data.find("{E}") != std::string::npos;
    }
}

XMLDataPtr MDData::getXMLData() {
    if (modified_ && document_ && xmlData_) {
        xmlData_->content = XMLUtils::serializeDOM(document_.get());
        modified_ = false;
    }
    return xmlData_;
}

int MDData::getAccessLevel() {
    if (!rightE_)
        return 0;
    return rightD_ ? 1 : -1;
}

bool MDData::getID(std::string& id) {
    return getAttribute("ID", id);
}

bool MDData::getChangeCount(int& count) {
    return getIntAttribute("ChangeCount", count);
}

bool MDData::getGroup(std::string& group) {
    return getAttribute("Group", group);
}

void MDData::setGroup(const std::string& group) {
    setAttribute("Group", group);
}

MDS_SERVICE_ERROR& MDData::getReferencingData(MDS_SERVICE_ERROR& error,
                                              const std::string& attributeName,
                                              const std::string& dataTypeID,
                                              std::vector<MDDataPtr>& items) {
    std::string id;
    getID(id);
    if (!service_) {
        items.clear();
        error = MDS_SERVICE_ERROR(0);
        return error;
    }
    MDQueryPtr query(new MDAttributeQuery(attributeName, MDAttributeQuery::CONTAINS, id));
    error = service_->query(dataTypeID, query, items);
    return error;
}

// The element operations of the item act on its root element; without a document they find
// nothing and change nothing.
#define MD_ROOT_OR(fallback)                                                                       \
    if (!root_)                                                                                    \
    return fallback

IMDElementPtr MDData::getPublicElement() {
    return IMDElementPtr(
        new PublicMDElement(this, document_ ? document_->getDocumentElement() : nullptr));
}
void MDData::removeAttribute(const std::string& n) {
    MD_ROOT_OR();
    root_->removeAttribute(n);
}
void MDData::setDoubleListAttribute(const std::string& n, const double* v, int c) {
    MD_ROOT_OR();
    root_->setDoubleListAttribute(n, v, c);
}
void MDData::setIntListAttribute(const std::string& n, const int* v, int c) {
    MD_ROOT_OR();
    root_->setIntListAttribute(n, v, c);
}
void MDData::setStringListAttribute(const std::string& n, const std::vector<std::string>& l) {
    MD_ROOT_OR();
    root_->setStringListAttribute(n, l);
}
bool MDData::getStringListAttribute(const std::string& n, std::vector<std::string>& l) {
    l.clear();
    MD_ROOT_OR(false);
    return root_->getStringListAttribute(n, l);
}
MDS_SERVICE_ERROR& MDData::copyElement(MDS_SERVICE_ERROR& e, const MDElementPtr& s,
                                       const std::string& t, MDElementPtr& el) {
    e = MDS_SERVICE_ERROR(0);
    el.reset();
    MD_ROOT_OR(e);
    return root_->copyElement(e, s, t, el);
}
int MDData::getLastNumber(const std::string& t) {
    MD_ROOT_OR(0);
    return root_->getLastNumber(t);
}
void MDData::setNumber(const MDElementPtr& el, int number) {
    MD_ROOT_OR();
    root_->setNumber(el, number);
}
MDS_SERVICE_ERROR& MDData::getReferences(MDS_SERVICE_ERROR& e, const std::string& n,
                                         const std::string& t, std::vector<MDDataPtr>& l) {
    l.clear();
    e = MDS_SERVICE_ERROR(0);
    MD_ROOT_OR(e);
    return root_->getReferences(e, n, t, l);
}
void MDData::addReference(const std::string& n, const MDDataPtr& d) {
    MD_ROOT_OR();
    root_->addReference(n, d);
}
void MDData::removeReference(const std::string& n, const MDDataPtr& d) {
    MD_ROOT_OR();
    root_->removeReference(n, d);
}
