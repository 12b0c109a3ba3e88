#include "masterdata/md_view.h"

#include "masterdata/imd_service.h"
#include "masterdata/md_data.h"
#include "masterdata/xml_utils.h"

MDView::MDView(IMDService* service, const XMLViewPtr& xmlView) : service_(service) {
    setXMLView(xmlView);
}

MDView::~MDView() {
    // The root element points into the document.
    root_.reset();
}

void MDView::setXMLView(const XMLViewPtr& xmlView) {
    xmlView_ = xmlView;
    // Content that is not XML leaves no document rather than a root over half a tree.
    JDF::XercesPtr<xercesc::DOMDocument> parsed(
        xmlView_ ? XMLUtils::parseDocument(xmlView_->content) : nullptr);
    root_.reset();
    document_ = std::move(parsed);
    if (document_)
        root_ = MDElementPtr(new MDElement(nullptr, document_->getDocumentElement()));
}

bool MDView::getID(std::string& id) {
    return getAttribute("ID", id);
}

bool MDView::isDeletable() {
    std::string access;
    return getAttribute("DataAccess", access) && access.find("{D}") != std::string::npos;
}

bool MDView::isEditable() {
    std::string access;
    return getAttribute("DataAccess", access) && access.find("{E}") != std::string::npos;
}

MDS_SERVICE_ERROR MDView::resolveReference(const std::string& name, const std::string& dataTypeID,
                                           MDDataPtr& data) {
    // The root belongs to no item, so the view asks its own service.
    std::string id;
    if (getAttribute(name, id) && !id.empty() && service_)
        return service_->getByID(dataTypeID, id, data);
    data.reset();
    return MDS_SERVICE_ERROR(0);
}

MDS_SERVICE_ERROR MDView::getChildElements(const std::string& t, std::vector<MDElementPtr>& l) {
    MDS_SERVICE_ERROR e;
    return getElements(e, t, l);
}
