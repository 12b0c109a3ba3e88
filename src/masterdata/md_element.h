// MDElement: typed access to one element of a master-data item's DOM document (attributes,
// descendant elements as typed objects, references to other items by "ID"). Changes go
// straight into the owning item's document and mark the item modified. An element neither owns
// its DOM element nor its item and must not outlive the item.
#pragma once

#include "masterdata/md_types.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <vector>

// The read side, implemented by single elements and, through MDRootReads, by whole items or views,
// so a caller can read from either in the same way. The boolean results tell whether a usable
// value was found, not what the value is.
class AbstractMDElementReadOnly {
public:
    virtual ~AbstractMDElementReadOnly() = default;
    // An attribute that exists but is empty still counts as found.
    virtual bool getAttribute(const std::string& name, std::string& value) = 0;
    // The attribute's value arrives in the parameter; mixing it up with the return value makes
    // every existing "false" look set.
    virtual bool getBoolAttribute(const std::string& name, bool& value) = 0;
    virtual bool getIntAttribute(const std::string& name, int& value) = 0;
    virtual bool getDoubleAttribute(const std::string& name, double& value) = 0;
    // Earlier contents of the list are dropped, also when the attribute is missing.
    virtual bool getIntListAttribute(const std::string& name, std::vector<int>& list) = 0;
    virtual bool getDoubleListAttribute(const std::string& name, std::vector<double>& list) = 0;
    // The index counts from 0. On failure value is set to 0, unlike in the single-number getters,
    // which leave it alone.
    virtual bool getDoubleListItem(const std::string& name, int index, double& value) = 0;
    // The returned reference is the error argument itself, so it lives only as long as the
    // caller's object.
    virtual MDS_SERVICE_ERROR& getElements(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                           std::vector<MDElementPtr>& elements) = 0;
};

// Adds the edits to the reads. The setters return nothing, so a caller who must know whether a
// change took effect has to read the attribute back.
class AbstractMDElement : public AbstractMDElementReadOnly {
public:
    virtual IMDElementPtr getPublicElement() = 0;
    virtual void setAttribute(const std::string& name, const std::string& value) = 0;
    virtual void setBoolAttribute(const std::string& name, bool value) = 0;
    virtual void setIntAttribute(const std::string& name, int value) = 0;
    virtual void setDoubleAttribute(const std::string& name, double value) = 0;
    virtual void setIntListAttribute(const std::string& name, const std::vector<int>& list) = 0;
    virtual void setDoubleListAttribute(const std::string& name,
                                        const std::vector<double>& list) = 0;
    // The value comes before the index here, while getDoubleListItem takes the index first. Both
    // are numbers that convert silently, so swapped arguments compile.
    virtual void setDoubleListItem(const std::string& name, double value, int index) = 0;
    // Success shows in the element handle, not in the error: an invalid name gives record 0 and an
    // empty handle.
    virtual MDS_SERVICE_ERROR& createElement(MDS_SERVICE_ERROR& error,
                                             const std::string& dataTypeID,
                                             MDElementPtr& element) = 0;
    // Takes a handle of a direct child; other elements and null handles are ignored.
    virtual void removeElement(const MDElementPtr& element) = 0;
    // Stores the item's ID as text, not a link to the object. A null handle removes the attribute.
    virtual void setReference(const std::string& name, const MDDataPtr& data) = 0;
    // Looks the stored ID up through the item's service on each call; no result is kept here.
    virtual MDS_SERVICE_ERROR& getReference(MDS_SERVICE_ERROR& error, const std::string& name,
                                            const std::string& dataTypeID, MDDataPtr& data) = 0;
};

class MDElement : public AbstractMDElement {
public:
    // data: the owning item, or null for an element of a view.
    MDElement(MDData* data, xercesc::DOMElement* element) : data_(data), element_(element) {}

    // The typed getters call this virtual method for their text, so overriding it changes what
    // they see too. getStringListAttribute goes to readAttribute instead.
    bool getAttribute(const std::string& name, std::string& value) override;
    bool getBoolAttribute(const std::string& name, bool& value) override;
    // The whole text has to be one number that fits an int: "42" works, "4.2" and "99999999999"
    // give false and leave value unchanged.
    bool getIntAttribute(const std::string& name, int& value) override;
    // Expects a point as decimal sign, whatever locale the program runs in.
    bool getDoubleAttribute(const std::string& name, double& value) override;
    bool getIntListAttribute(const std::string& name, std::vector<int>& list) override;
    // Numbers are separated by white space. Check the result before using the list, as a malformed
    // text can leave it partly filled.
    bool getDoubleListAttribute(const std::string& name, std::vector<double>& list) override;
    bool getDoubleListItem(const std::string& name, int index, double& value) override;
    MDS_SERVICE_ERROR& getElements(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                   std::vector<MDElementPtr>& elements) override;
    // The same as getElements, returning its record.
    MDS_SERVICE_ERROR getChildElements(const std::string& dataTypeID,
                                       std::vector<MDElementPtr>& elements);

    // Returns a new wrapper on each call, so two results for one element are different objects on
    // the same node.
    IMDElementPtr getPublicElement() override;
    // The other attribute setters convert their value and come through here, so an override sees
    // their writes as well.
    void setAttribute(const std::string& name, const std::string& value) override;
    // Writes "true" or "false", the spelling getBoolAttribute expects.
    void setBoolAttribute(const std::string& name, bool value) override;
    void setIntAttribute(const std::string& name, int value) override;
    // Written with up to 18 significant digits, so reading the text back yields the same double.
    void setDoubleAttribute(const std::string& name, double value) override;
    void setIntListAttribute(const std::string& name, const std::vector<int>& list) override;
    // An empty vector writes an empty attribute rather than removing it; reading that succeeds
    // with an empty list.
    void setDoubleListAttribute(const std::string& name, const std::vector<double>& list) override;
    // A negative index is ignored. If there is no list yet, one is created that is just long
    // enough for the index.
    void setDoubleListItem(const std::string& name, double value, int index) override;
    MDS_SERVICE_ERROR& createElement(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                     MDElementPtr& element) override;
    void removeElement(const MDElementPtr& element) override;
    void setReference(const std::string& name, const MDDataPtr& data) override;
    MDS_SERVICE_ERROR& getReference(MDS_SERVICE_ERROR& error, const std::string& name,
                                    const std::string& dataTypeID, MDDataPtr& data) override;
    // The same as getReference, returning its record.
    MDS_SERVICE_ERROR resolveReference(const std::string& name, const std::string& dataTypeID,
                                       MDDataPtr& data);

    // The source must belong to the same document as this element; otherwise nothing is copied and
    // element comes back empty.
    virtual MDS_SERVICE_ERROR& copyElement(MDS_SERVICE_ERROR& error, const MDElementPtr& source,
                                           const std::string& dataTypeID, MDElementPtr& element);
    // A deep copy owned by the same document and not attached.
    virtual xercesc::DOMElement* cloneNode();
    // The caller vouches for count numbers behind the pointer. A null pointer writes an empty
    // attribute.
    virtual void setDoubleListAttribute(const std::string& name, const double* values, int count);
    virtual void setIntListAttribute(const std::string& name, const int* values, int count);
    // Items are joined with one blank and not escaped, so an item that contains a blank comes back
    // as two: "a b" and "c" read as "a", "b", "c".
    virtual void setStringListAttribute(const std::string& name,
                                        const std::vector<std::string>& list);
    virtual bool getStringListAttribute(const std::string& name, std::vector<std::string>& list);
    // Edits made directly on this node do not flag the item; only the methods of this class do
    // that.
    virtual xercesc::DOMElement* getDOMElement() { return element_; }
    // Tells whether the attribute exists, even if it is empty. The answer is in exists; the error
    // is set to 0 in any case.
    virtual MDS_SERVICE_ERROR& hasAttribute(MDS_SERVICE_ERROR& error, const std::string& name,
                                            bool& exists);
    // Works on one attribute that holds several IDs. Without the attribute or a service, items
    // comes back empty.
    virtual MDS_SERVICE_ERROR& getReferences(MDS_SERVICE_ERROR& error, const std::string& name,
                                             const std::string& dataTypeID,
                                             std::vector<MDDataPtr>& items);
    virtual void addReference(const std::string& name, const MDDataPtr& data);
    virtual void removeReference(const std::string& name, const MDDataPtr& data);
    // Also flags the item when the attribute was not there, since the DOM accepts removing a
    // missing one.
    virtual void removeAttribute(const std::string& name);
    // The direct way to the DOM, below setAttribute. An override of setAttribute can use it to
    // store its text without calling itself.
    virtual void writeAttribute(const std::string& name, const std::string& value);
    // The counterpart for reading: getAttribute only forwards to it.
    virtual bool readAttribute(const std::string& name, std::string& value);
    // The "NR" of the last descendant of that type; 0 when there is none.
    virtual int getLastNumber(const std::string& dataTypeID);
    virtual void setNumber(const MDElementPtr& element, int number);

    // Null for an element of a view, so test it before use.
    MDData* getData() const { return data_; }

protected:
    // To be called after a change has reached the DOM.
    void markModified();

    // Not owned. It leads to the modified flag and to the service that resolves references.
    MDData* data_;
    // Not owned; the node belongs to its DOM document. If null, reads find nothing and writes are
    // dropped.
    xercesc::DOMElement* element_;
};

// The read operations of an item or a view on the root element it keeps: without a root (content
// that did not parse) they find nothing.
template <class Interface>
class MDRootReads : public Interface {
public:
    // The test of root_ comes first and ends the expression, so without a root value keeps what
    // the caller put in.
    bool getAttribute(const std::string& name, std::string& value) override {
        return root_ && root_->getAttribute(name, value);
    }
    bool getBoolAttribute(const std::string& name, bool& value) override {
        return root_ && root_->getBoolAttribute(name, value);
    }
    bool getIntAttribute(const std::string& name, int& value) override {
        return root_ && root_->getIntAttribute(name, value);
    }
    bool getDoubleAttribute(const std::string& name, double& value) override {
        return root_ && root_->getDoubleAttribute(name, value);
    }
    bool getIntListAttribute(const std::string& name, std::vector<int>& list) override {
        // Needed here because without a root the call that would clear the list is never made, and
        // old numbers would remain.
        list.clear();
        return root_ && root_->getIntListAttribute(name, list);
    }
    bool getDoubleListAttribute(const std::string& name, std::vector<double>& list) override {
        list.clear();
        return root_ && root_->getDoubleListAttribute(name, list);
    }
    bool getDoubleListItem(const std::string& name, int index, double& value) override {
        // Sets the same fallback as MDElement does, for the case that there is no root to do it.
        value = 0;
        return root_ && root_->getDoubleListItem(name, index, value);
    }
    MDS_SERVICE_ERROR& getElements(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                   std::vector<MDElementPtr>& elements) override {
        // Both results are set before the root is tested, so an item without a document reports an
        // empty list and record 0 instead of stale values.
        elements.clear();
        error = MDS_SERVICE_ERROR(0);
        if (root_)
            root_->getElements(error, dataTypeID, elements);
        return error;
    }

protected:
    // Empty until the derived class sets it, and empty for good if the content did not parse; each
    // method here tests it for that reason.
    MDElementPtr root_;
};

// The element operations of an item on the root element it keeps beside the reads: without a
// root they change nothing and find nothing.
template <class Interface>
class MDRootEdits : public MDRootReads<Interface> {
protected:
    using MDRootReads<Interface>::root_;

public:
    // Goes through the root element, which flags its item itself, so no flag has to be set here.
    // The using-declaration above is what makes root_ visible: names from a base that depends on a
    // template parameter are not found otherwise.
    void setAttribute(const std::string& name, const std::string& value) override {
        if (root_)
            root_->setAttribute(name, value);
    }
    void setBoolAttribute(const std::string& name, bool value) override {
        if (root_)
            root_->setBoolAttribute(name, value);
    }
    void setIntAttribute(const std::string& name, int value) override {
        if (root_)
            root_->setIntAttribute(name, value);
    }
    void setDoubleAttribute(const std::string& name, double value) override {
        if (root_)
            root_->setDoubleAttribute(name, value);
    }
    void setIntListAttribute(const std::string& name, const std::vector<int>& list) override {
        if (root_)
            root_->setIntListAttribute(name, list);
    }
    void setDoubleListAttribute(const std::string& name, const std::vector<double>& list) override {
        if (root_)
            root_->setDoubleListAttribute(name, list);
    }
    // Keeps the rules of MDElement for indexes outside the list.
    void setDoubleListItem(const std::string& name, double value, int index) override {
        if (root_)
            root_->setDoubleListItem(name, value, index);
    }
    MDS_SERVICE_ERROR& createElement(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                     MDElementPtr& element) override {
        // Clears the handle first, so without a root the caller gets record 0 and an empty
        // element, just as for an invalid name.
        error = MDS_SERVICE_ERROR(0);
        element.reset();
        return root_ ? root_->createElement(error, dataTypeID, element) : error;
    }
    // Only direct children of the root can be removed this way.
    void removeElement(const MDElementPtr& element) override {
        if (root_)
            root_->removeElement(element);
    }
    // A null data handle is passed on and removes the attribute.
    void setReference(const std::string& name, const MDDataPtr& data) override {
        if (root_)
            root_->setReference(name, data);
    }
    MDS_SERVICE_ERROR& getReference(MDS_SERVICE_ERROR& error, const std::string& name,
                                    const std::string& dataTypeID, MDDataPtr& data) override {
        error = MDS_SERVICE_ERROR(0);
        return root_ ? root_->getReference(error, name, dataTypeID, data) : error;
    }
};

// The element operations handed to outside code.
class IMDElement {
public:
    // Lets outside code destroy the object through a pointer to this interface.
    virtual ~IMDElement() = default;
    virtual bool getAttribute(const std::string& name, std::string& value) = 0;
    virtual void setAttribute(const std::string& name, const std::string& value) = 0;
    virtual bool getBoolAttribute(const std::string& name, bool& value) = 0;
    virtual void setBoolAttribute(const std::string& name, bool value) = 0;
    virtual bool getIntAttribute(const std::string& name, int& value) = 0;
    virtual void setIntAttribute(const std::string& name, int value) = 0;
    virtual bool getDoubleAttribute(const std::string& name, double& value) = 0;
    virtual void setDoubleAttribute(const std::string& name, double value) = 0;
    virtual bool getIntListAttribute(const std::string& name, std::vector<int>& list) = 0;
    virtual void setIntListAttribute(const std::string& name, const std::vector<int>& list) = 0;
    virtual bool getDoubleListAttribute(const std::string& name, std::vector<double>& list) = 0;
    virtual void setDoubleListAttribute(const std::string& name,
                                        const std::vector<double>& list) = 0;
    virtual bool getDoubleListItem(const std::string& name, int index, double& value) = 0;
    virtual void setDoubleListItem(const std::string& name, double value, int index) = 0;
    // Not part of AbstractMDElement, though outside code can use it here.
    virtual void removeAttribute(const std::string& name) = 0;
    // Gives outside code the raw node, with the same limit as in MDElement: direct edits leave the
    // item unflagged.
    virtual xercesc::DOMElement* getDOMElement() = 0;
};

// Joins the interface for outside code with the working class. The two bases are unrelated, so
// MDElement's methods do not implement IMDElement's pure virtual ones even where the signatures
// match. Each override below serves both bases and forwards to MDElement; without them the class
// would stay abstract.
class PublicMDElement : public IMDElement, public MDElement {
public:
    // Takes over both pointers without owning them, so the wrapper must not be used once its item
    // is gone.
    PublicMDElement(MDData* data, xercesc::DOMElement* element) : MDElement(data, element) {}
    bool getAttribute(const std::string& n, std::string& v) override {
        // The qualified name is essential here and in the methods below: a plain getAttribute(n,
        // v) would call this override again without end.
        return MDElement::getAttribute(n, v);
    }
    void setAttribute(const std::string& n, const std::string& v) override {
        MDElement::setAttribute(n, v);
    }
    bool getBoolAttribute(const std::string& n, bool& v) override {
        // MDElement's version fetches its text through the virtual getAttribute, so the call
        // passes through the override above before it reaches the DOM.
        return MDElement::getBoolAttribute(n, v);
    }
    void setBoolAttribute(const std::string& n, bool v) override {
        MDElement::setBoolAttribute(n, v);
    }
    bool getIntAttribute(const std::string& n, int& v) override {
        return MDElement::getIntAttribute(n, v);
    }
    void setIntAttribute(const std::string& n, int v) override { MDElement::setIntAttribute(n, v); }
    bool getDoubleAttribute(const std::string& n, double& v) override {
        return MDElement::getDoubleAttribute(n, v);
    }
    void setDoubleAttribute(const std::string& n, double v) override {
        MDElement::setDoubleAttribute(n, v);
    }
    bool getIntListAttribute(const std::string& n, std::vector<int>& l) override {
        return MDElement::getIntListAttribute(n, l);
    }
    void setIntListAttribute(const std::string& n, const std::vector<int>& l) override {
        // Goes on to the pointer form in MDElement, which formats the numbers and stores the text
        // through setAttribute.
        MDElement::setIntListAttribute(n, l);
    }
    bool getDoubleListAttribute(const std::string& n, std::vector<double>& l) override {
        return MDElement::getDoubleListAttribute(n, l);
    }
    void setDoubleListAttribute(const std::string& n, const std::vector<double>& l) override {
        MDElement::setDoubleListAttribute(n, l);
    }
    bool getDoubleListItem(const std::string& n, int i, double& v) override {
        return MDElement::getDoubleListItem(n, i, v);
    }
    void setDoubleListItem(const std::string& n, double v, int i) override {
        MDElement::setDoubleListItem(n, v, i);
    }
    void removeAttribute(const std::string& n) override { MDElement::removeAttribute(n); }
    // Both bases declare this method, so the override also settles which one a call on this class
    // means.
    xercesc::DOMElement* getDOMElement() override { return MDElement::getDOMElement(); }
};
