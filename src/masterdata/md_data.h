// MDData: one master-data item, its record (XMLData) and the DOM document parsed from the
// record's content. The element operations act on the document element. A record whose content
// is not well-formed XML leaves the item without document and root: every element operation
// then reports "absent" and changes nothing.
#pragma once

#include "masterdata/md_element.h"

#include "jdf/xml_platform.h"

#include <xercesc/dom/DOMDocument.hpp>

#include <string>
#include <vector>

class AbstractMDData : public AbstractMDElement {
public:
    virtual bool getID(std::string& id) = 0;
    virtual bool getChangeCount(int& count) = 0;
    virtual bool hasRightD() = 0;
    virtual bool hasRightE() = 0;
    virtual int getAccessLevel() = 0;
    virtual IMDService* getService() = 0;
    virtual void setXMLData(const XMLDataPtr& xmlData) = 0;
    virtual XMLDataPtr getXMLData() = 0;
    virtual void setModified() = 0;
};

class MDData : public MDRootEdits<AbstractMDData> {
public:
    // service: where the item came from, not owned; may be null (change notifications).
    MDData(IMDService* service, const XMLDataPtr& xmlData);
    ~MDData() override;
    MDData(const MDData&) = delete;
    MDData& operator=(const MDData&) = delete;

    // Element operations on the root element (the others: MDRootEdits).
    IMDElementPtr getPublicElement() override;
    using MDRootEdits::setDoubleListAttribute;
    using MDRootEdits::setIntListAttribute;

    // Item operations.
    bool getID(std::string& id) override;
    bool getChangeCount(int& count) override;
    bool hasRightD() override { return rightD_; }
    bool hasRightE() override { return rightE_; }
    // 1 with both rights, -1 with only the right to edit, 0 without it.
    int getAccessLevel() override;
    IMDService* getService() override { return service_; }
    void setXMLData(const XMLDataPtr& xmlData) override;
    // Writes a changed document into the record first.
    XMLDataPtr getXMLData() override;
    void setModified() override { modified_ = true; }
    virtual bool getGroup(std::string& group);
    virtual void setGroup(const std::string& group);
    virtual bool isModified() { return modified_; }
    virtual void removeAttribute(const std::string& name);
    virtual void setDoubleListAttribute(const std::string& name, const double* values, int count);
    virtual void setIntListAttribute(const std::string& name, const int* values, int count);
    virtual void setStringListAttribute(const std::string& name,
                                        const std::vector<std::string>& list);
    virtual bool getStringListAttribute(const std::string& name, std::vector<std::string>& list);
    virtual MDS_SERVICE_ERROR& copyElement(MDS_SERVICE_ERROR& error, const MDElementPtr& source,
                                           const std::string& dataTypeID, MDElementPtr& element);
    virtual int getLastNumber(const std::string& dataTypeID);
    virtual void setNumber(const MDElementPtr& element, int number);
    // The items of dataTypeID whose attributeName contains this item's ID.
    virtual MDS_SERVICE_ERROR& getReferencingData(MDS_SERVICE_ERROR& error,
                                                  const std::string& attributeName,
                                                  const std::string& dataTypeID,
                                                  std::vector<MDDataPtr>& items);
    virtual MDS_SERVICE_ERROR& getReferences(MDS_SERVICE_ERROR& error, const std::string& name,
                                             const std::string& dataTypeID,
                                             std::vector<MDDataPtr>& items);
    virtual void addReference(const std::string& name, const MDDataPtr& data);
    virtual void removeReference(const std::string& name, const MDDataPtr& data);

    // The root element; null when the content did not parse.
    MDElement* getRoot() const { return root_.get(); }
    bool hasDocument() const { return document_ != nullptr; }

private:
    IMDService* service_;
    XMLDataPtr xmlData_;
    JDF::XercesPtr<xercesc::DOMDocument> document_;
    bool modified_ = false;
    bool rightD_ = false;
    bool rightE_ = false;
};
