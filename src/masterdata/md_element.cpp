/*
 * Reads and writes the attributes and descendants of one DOM element and converts between
 * attribute text and typed values. Typed getters fetch the text through getAttribute and parse it
 * with the stream helpers; typed setters format their value and end in writeAttribute, which
 * changes the DOM and then flags the owning item. New, copied and found DOM nodes are wrapped by
 * MDDataFactory, so the id decides the class of the object. References are kept as ID text in
 * attributes and resolved through the item's service. A null element makes reads report nothing
 * and writes do nothing.
 */
#include "masterdata/md_element.h"

#include "masterdata/imd_service.h"
#include "masterdata/md_data.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_view.h"
#include "masterdata/xml_utils.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <iomanip>
#include <sstream>

using namespace xercesc;

namespace {

// The classic locale fixes the point as decimal sign and allows no digit grouping. Under a global
// locale with a decimal comma, "1.5" would otherwise stop at the point.
std::istringstream numberStream(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return in;
}

// One number that takes the whole text (leading white space allowed).
template <class T>
bool readNumber(const std::string& text, T& value) {
    std::istringstream in = numberStream(text);
    T v{};
    if (!(in >> v))
        return false;
    // Anything left over rejects the text: "12" is read, while "12mm" and "12 " fail. The caller's
    // value is assigned only after this test, so a failed read leaves it alone.
    if (in.peek() != std::char_traits<char>::eof())
        return false;
    value = v;
    return true;
}

// Appends numbers until one cannot be read. True means that reading stopped at the end of the
// text: "1 2 3" and an empty text succeed, while "1 x 3" fails with 1 already in the list.
template <class T>
bool readList(const std::string& text, std::vector<T>& list) {
    std::istringstream in = numberStream(text);
    T v{};
    while (in >> v)
        list.push_back(v);
    return in.eof();
}

// 18 significant digits are more than the 17 a double needs to come back unchanged from its text.
// The default format drops trailing zeros, so 0.5 stays "0.5", but 0.1 becomes
// "0.100000000000000006".
std::string doubleText(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(18) << v;
    return out.str();
}

// Puts one blank between numbers and none at the ends, the form readList takes back. A null array
// or a count of 0 gives an empty text.
template <class T>
std::string joinNumbers(const T* values, int count) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(18);
    for (int i = 0; values && i < count; ++i) {
        if (i)
            out << ' ';
        out << values[i];
    }
    return out.str();
}

// A null handle gives an empty ID.
std::string idOf(const MDDataPtr& data) {
    std::string id;
    if (data)
        data->getID(id);
    return id;
}

} // namespace

// Elements of a view have no item, so there is nothing to flag for them.
void MDElement::markModified() {
    if (data_)
        data_->setModified();
}

bool MDElement::readAttribute(const std::string& name, std::string& value) {
    if (!element_)
        return false;
    // Asking for the attribute node tells a missing attribute from an empty one; the DOM's
    // getAttribute returns an empty string for both.
    const DOMAttr* attr = element_->getAttributeNode(XMLChBuffer(name));
    if (!attr)
        return false;
    value = xmlChToUTF8(attr->getValue());
    return true;
}

bool MDElement::getAttribute(const std::string& name, std::string& value) {
    return readAttribute(name, value);
}

bool MDElement::getBoolAttribute(const std::string& name, bool& value) {
    std::string text;
    if (!getAttribute(name, text))
        return false;
    // Only the exact text "true" counts. "TRUE" or "1" are found, so the call returns true, but
    // they set value to false.
    value = text == "true";
    return true;
}

bool MDElement::getIntAttribute(const std::string& name, int& value) {
    std::string text;
    return getAttribute(name, text) && readNumber(text, value);
}

bool MDElement::getDoubleAttribute(const std::string& name, double& value) {
    std::string text;
    return getAttribute(name, text) && readNumber(text, value);
}

bool MDElement::getIntListAttribute(const std::string& name, std::vector<int>& list) {
    list.clear();
    std::string text;
    return getAttribute(name, text) && readList(text, list);
}

// On a malformed text the result is false, yet the numbers before the bad spot stay in the list.
bool MDElement::getDoubleListAttribute(const std::string& name, std::vector<double>& list) {
    list.clear();
    std::string text;
    return getAttribute(name, text) && readList(text, list);
}

bool MDElement::getDoubleListItem(const std::string& name, int index, double& value) {
    std::vector<double> list;
    // The index is tested for its sign before the cast, since a negative one would turn into a
    // huge unsigned number. For "4 5 6", index 2 gives 6 and index 3 gives 0 with a false result.
    if (getDoubleListAttribute(name, list) && index >= 0 &&
        static_cast<std::size_t>(index) < list.size()) {
        value = list[index];
        return true;
    }
    value = 0;
    return false;
}

// Splits at each single blank and drops nothing: "a  b" with two blanks gives "a", "" and "b", and
// an empty attribute gives one empty string.
bool MDElement::getStringListAttribute(const std::string& name, std::vector<std::string>& list) {
    list.clear();
    std::string text;
    if (!readAttribute(name, text))
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos)
            break;
        list.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    list.push_back(text.substr(start));
    return true;
}

MDS_SERVICE_ERROR& MDElement::hasAttribute(MDS_SERVICE_ERROR& error, const std::string& name,
                                           bool& exists) {
    exists = element_ && element_->getAttributeNode(XMLChBuffer(name)) != nullptr;
    error = MDS_SERVICE_ERROR(0);
    return error;
}

// All the setters here end in this call. The item is flagged after the DOM accepted the change, so
// an exception skips the flag.
void MDElement::writeAttribute(const std::string& name, const std::string& value) {
    if (!element_)
        return;
    try {
        element_->setAttribute(XMLChBuffer(name), XMLChBuffer(value));
        markModified();
    } catch (const DOMException&) {
        // An invalid name leaves the document and the item as they were.
    }
}

void MDElement::setAttribute(const std::string& name, const std::string& value) {
    writeAttribute(name, value);
}

void MDElement::setBoolAttribute(const std::string& name, bool value) {
    setAttribute(name, value ? "true" : "false");
}

void MDElement::setIntAttribute(const std::string& name, int value) {
    setAttribute(name, std::to_string(value));
}

void MDElement::setDoubleAttribute(const std::string& name, double value) {
    setAttribute(name, doubleText(value));
}

void MDElement::setIntListAttribute(const std::string& name, const std::vector<int>& list) {
    setIntListAttribute(name, list.data(), static_cast<int>(list.size()));
}

// The vector form comes through here as well, so a class that overrides this one changes both.
void MDElement::setIntListAttribute(const std::string& name, const int* values, int count) {
    setAttribute(name, joinNumbers(values, count));
}

void MDElement::setDoubleListAttribute(const std::string& name, const std::vector<double>& list) {
    setDoubleListAttribute(name, list.data(), static_cast<int>(list.size()));
}

void MDElement::setDoubleListAttribute(const std::string& name, const double* values, int count) {
    setAttribute(name, joinNumbers(values, count));
}

// Reads the whole list, replaces one number and writes the list back. An index past the end of an
// existing list changes no number and does not extend it.
void MDElement::setDoubleListItem(const std::string& name, double value, int index) {
    if (index < 0)
        return;
    std::vector<double> list;
    if (getDoubleListAttribute(name, list)) {
        if (static_cast<std::size_t>(index) < list.size())
            list[index] = value;
    } else {
        // With no readable list, zeros fill the places before the index: index 2 and value 5 give
        // "0 0 5".
        list.assign(index, 0.0);
        list.push_back(value);
    }
    setDoubleListAttribute(name, list);
}

void MDElement::setStringListAttribute(const std::string& name,
                                       const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            text += ' ';
        text += list[i];
    }
    setAttribute(name, text);
}

void MDElement::removeAttribute(const std::string& name) {
    if (!element_)
        return;
    try {
        element_->removeAttribute(XMLChBuffer(name));
        markModified();
    } catch (const DOMException&) {
    }
}

// The DOM search covers descendants at every depth, in document order, not just direct children.
// Each object's class follows from its own tag, and a tag without registration puts an empty
// handle into the vector.
MDS_SERVICE_ERROR& MDElement::getElements(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                          std::vector<MDElementPtr>& elements) {
    elements.clear();
    error = MDS_SERVICE_ERROR(0);
    if (!element_)
        return error;
    DOMNodeList* found = element_->getElementsByTagName(XMLChBuffer(dataTypeID));
    for (XMLSize_t i = 0; i < found->getLength(); ++i) {
        auto* e = static_cast<DOMElement*>(found->item(i));
        elements.push_back(
            MDDataFactory::getInstance()->createMDElement(xmlChToUTF8(e->getNodeName()), data_, e));
    }
    return error;
}

MDS_SERVICE_ERROR MDElement::getChildElements(const std::string& dataTypeID,
                                              std::vector<MDElementPtr>& elements) {
    MDS_SERVICE_ERROR error;
    return getElements(error, dataTypeID, elements);
}

// The new object works on the same DOM element and item, so changes made through it show up here
// at once.
IMDElementPtr MDElement::getPublicElement() {
    return IMDElementPtr(new PublicMDElement(data_, element_));
}

MDS_SERVICE_ERROR& MDElement::createElement(MDS_SERVICE_ERROR& error, const std::string& dataTypeID,
                                            MDElementPtr& element) {
    error = MDS_SERVICE_ERROR(0);
    element.reset();
    if (!element_)
        return error;
    try {
        // The node has to come from the document it will join; the DOM refuses nodes of another
        // one.
        DOMElement* created = element_->getOwnerDocument()->createElement(XMLChBuffer(dataTypeID));
        element_->appendChild(created);
        markModified();
        // The node is already attached at this point. If dataTypeID is not registered, it stays in
        // the document and the caller gets an empty handle.
        element = MDDataFactory::getInstance()->createMDElement(dataTypeID, data_, created);
    } catch (const DOMException&) {
        // A name that is no XML name creates nothing.
    }
    return error;
}

MDS_SERVICE_ERROR& MDElement::copyElement(MDS_SERVICE_ERROR& error, const MDElementPtr& source,
                                          const std::string& dataTypeID, MDElementPtr& element) {
    error = MDS_SERVICE_ERROR(0);
    element.reset();
    // Only elements of this item's own document are copied.
    if (!element_ || !source || !source->element_ ||
        source->element_->getOwnerDocument() != element_->getOwnerDocument())
        return error;
    // The clone carries the source's attributes and its whole subtree and is appended as the last
    // child. The source's tag stays; dataTypeID only picks the class of the returned object.
    DOMElement* copy = source->cloneNode();
    element_->appendChild(copy);
    markModified();
    element = MDDataFactory::getInstance()->createMDElement(dataTypeID, data_, copy);
    return error;
}

DOMElement* MDElement::cloneNode() {
    return element_ ? static_cast<DOMElement*>(element_->cloneNode(true)) : nullptr;
}

// Removes direct children only; a deeper descendant found by getElements has to be removed through
// its own parent.
void MDElement::removeElement(const MDElementPtr& element) {
    if (!element_ || !element || !element->element_ ||
        element->element_->getParentNode() != element_)
        return;
    // removeChild only detaches the node, and release gives its memory back to the document. The
    // handle still holds the old pointer, so it must not be used afterwards.
    element_->removeChild(element->element_)->release();
    markModified();
}

void MDElement::setReference(const std::string& name, const MDDataPtr& data) {
    if (!data) {
        removeAttribute(name);
        return;
    }
    std::string id;
    // An item that reports no ID leaves the attribute as it was.
    if (data->getID(id))
        setAttribute(name, id);
}

MDS_SERVICE_ERROR& MDElement::getReference(MDS_SERVICE_ERROR& error, const std::string& name,
                                           const std::string& dataTypeID, MDDataPtr& data) {
    error = MDS_SERVICE_ERROR(0);
    std::string id;
    IMDService* service = data_ ? data_->getService() : nullptr;
    // Without an ID to follow or a service to ask, the result is an empty handle and record 0, so
    // a missing reference is not reported as an error.
    if (getAttribute(name, id) && !id.empty() && service) {
        error = service->getByID(dataTypeID, id, data);
        return error;
    }
    data.reset();
    return error;
}

MDS_SERVICE_ERROR MDElement::resolveReference(const std::string& name,
                                              const std::string& dataTypeID, MDDataPtr& data) {
    MDS_SERVICE_ERROR error;
    return getReference(error, name, dataTypeID, data);
}

MDS_SERVICE_ERROR& MDElement::getReferences(MDS_SERVICE_ERROR& error, const std::string& name,
                                            const std::string& dataTypeID,
                                            std::vector<MDDataPtr>& items) {
    items.clear();
    error = MDS_SERVICE_ERROR(0);
    std::string ids;
    IMDService* service = data_ ? data_->getService() : nullptr;
    // The attribute's text goes to the service as one string; splitting it is left to getByIDList.
    if (getAttribute(name, ids) && service)
        error = service->getByIDList(dataTypeID, ids, items);
    return error;
}

void MDElement::addReference(const std::string& name, const MDDataPtr& data) {
    const std::string id = idOf(data);
    std::string text;
    // The first ID becomes the whole text and later ones follow after a blank: adding "A" and then
    // "B" gives "A B".
    if (!getAttribute(name, text) || text.empty())
        text = id;
    else if (text.find(id) == std::string::npos)
        text += " " + id;
    setAttribute(name, text);
}

void MDElement::removeReference(const std::string& name, const MDDataPtr& data) {
    const std::string id = idOf(data);
    std::string text;
    if (!getAttribute(name, text) || text.empty())
        return;
    // The order keeps the blanks right. From "A B C", "B " is cut and leaves "A C"; for "C" the
    // first pattern fails and " C" leaves "A B"; a single ID matches the last pattern and leaves
    // an empty attribute.
    for (const std::string& pattern : {id + " ", " " + id, id}) {
        const std::size_t at = text.find(pattern);
        if (at != std::string::npos) {
            text.erase(at, pattern.size());
            setAttribute(name, text);
            return;
        }
    }
}

// Takes the last element in document order, not the highest number: with "NR" 3, 7 and 5 the
// result is 5. A missing or unreadable "NR" counts as 0.
int MDElement::getLastNumber(const std::string& dataTypeID) {
    if (!element_)
        return 0;
    DOMNodeList* found = element_->getElementsByTagName(XMLChBuffer(dataTypeID));
    if (found->getLength() == 0)
        return 0;
    auto* last = static_cast<DOMElement*>(found->item(found->getLength() - 1));
    int number = 0;
    return readNumber(xmlChToUTF8(last->getAttribute(XMLChBuffer("NR"))), number) ? number : 0;
}

void MDElement::setNumber(const MDElementPtr& element, int number) {
    if (element && element->element_)
        element->element_->setAttribute(XMLChBuffer("NR"), XMLChBuffer(std::to_string(number)));
}
