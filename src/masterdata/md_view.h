// MDView: a read-only view item returned by the view queries. It keeps the record's XML in a
// DOM document and reads it through an MDElement that belongs to no item; a record that does
// not parse leaves a view without root, whose getters report "absent".
#pragma once

#include "masterdata/md_element.h"

#include "jdf/xml_platform.h"

#include <xercesc/dom/DOMDocument.hpp>

#include <string>
#include <vector>

class AbstractMDView : public AbstractMDElementReadOnly {
public:
    virtual bool getID(std::string& id) = 0;
    virtual IMDService* getService() = 0;
    virtual void setXMLView(const XMLViewPtr& xmlView) = 0;
    virtual XMLViewPtr getXMLView() = 0;
};

class MDView : public MDRootReads<AbstractMDView> {
public:
    MDView(IMDService* service, const XMLViewPtr& xmlView);
    ~MDView() override;
    MDView(const MDView&) = delete;
    MDView& operator=(const MDView&) = delete;

    MDS_SERVICE_ERROR getChildElements(const std::string& dataTypeID,
                                       std::vector<MDElementPtr>& elements);

    bool getID(std::string& id) override;
    IMDService* getService() override { return service_; }
    void setXMLView(const XMLViewPtr& xmlView) override;
    XMLViewPtr getXMLView() override { return xmlView_; }
    // The root's "DataAccess" holds "{D}" (deletable) or "{E}" (editable).
    virtual bool isDeletable();
    virtual bool isEditable();
    // Reads the item that attribute name refers to through the view's own service.
    virtual MDS_SERVICE_ERROR resolveReference(const std::string& name,
                                               const std::string& dataTypeID, MDDataPtr& data);

private:
    IMDService* service_;
    XMLViewPtr xmlView_;
    JDF::XercesPtr<xercesc::DOMDocument> document_;
};
