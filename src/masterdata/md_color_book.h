// The colour-book types of the master data ("ColorBook", "ColorBookOrder", their elements and
// the "ColorBookView"), and the "Meta" type whose items list the server's data types. Their
// accessors are plain operations over the element operations.
#pragma once

#include "masterdata/md_data.h"
#include "masterdata/md_view.h"

#include <string>
#include <vector>

class MDColor : public MDElement {
public:
    using MDElement::MDElement;
    void setName(const std::string& name) { setAttribute("Name", name); }
    bool getName(std::string& name) { return getAttribute("Name", name); }
    void setColorType(const std::string& type) { setAttribute("ColorType", type); }
    void setLab(const std::vector<double>& lab) { setDoubleListAttribute("Lab", lab); }
    void setCMYK(const std::vector<double>& cmyk) { setDoubleListAttribute("CMYK", cmyk); }
    void setDeviceN(const std::vector<double>& v) { setDoubleListAttribute("DeviceN", v); }
};

class MDSeparationSpec : public MDElement {
public:
    using MDElement::MDElement;
    void setName(const std::string& name) { setAttribute("Name", name); }
    bool getName(std::string& name) { return getAttribute("Name", name); }
    void setCMYK(const std::vector<double>& cmyk) { setDoubleListAttribute("CMYK", cmyk); }
};

class MDDeviceNSpace : public MDElement {
public:
    using MDElement::MDElement;
    void setName(const std::string& name) { setAttribute("Name", name); }
    bool getName(std::string& name) { return getAttribute("Name", name); }
    // A new "SeparationSpec" numbered after the last one; "N" follows the count.
    MDS_SERVICE_ERROR& addSeparationSpec(MDS_SERVICE_ERROR& error, MDElementPtr& separation);
    MDS_SERVICE_ERROR& getSeparationSpecs(MDS_SERVICE_ERROR& error,
                                          std::vector<MDElementPtr>& separationSpecs) {
        return getElements(error, "SeparationSpec", separationSpecs);
    }
    void setSeparationCount(int count) { setIntAttribute("N", count); }
};

class MDColorBookOrderItem : public MDElement {
public:
    using MDElement::MDElement;
    bool isActive(bool& active) { return getBoolAttribute("active", active); }
    void setActive(bool active) { setBoolAttribute("active", active); }
    bool getColorBookID(std::string& id) { return getAttribute("ColorBookID", id); }
    void setColorBookID(const std::string& id) { setAttribute("ColorBookID", id); }
    MDS_SERVICE_ERROR& getColorBook(MDS_SERVICE_ERROR& error, MDDataPtr& book) {
        return getReference(error, "ColorBookID", "ColorBook", book);
    }
    // The "ColorBookView" whose "ID" is this item's colour-book id: id 1 when the item has none,
    // an empty handle unless exactly one view came back.
    MDS_SERVICE_ERROR& getColorBookView(MDS_SERVICE_ERROR& error, MDViewPtr& view);
};

class MDColorBook : public MDData {
public:
    using MDData::MDData;
    void setName(const std::string& name) { setAttribute("Name", name); }
    bool getName(std::string& name) { return getAttribute("Name", name); }
    MDS_SERVICE_ERROR& addColor(MDS_SERVICE_ERROR& error, MDElementPtr& color) {
        return createElement(error, "Color", color);
    }
    MDS_SERVICE_ERROR& getColors(MDS_SERVICE_ERROR& error, std::vector<MDElementPtr>& colors) {
        return getElements(error, "Color", colors);
    }
    void removeColor(const MDElementPtr& color) { removeElement(color); }
    // At most one DeviceN space: a second call gives success and an empty handle.
    MDS_SERVICE_ERROR& addDeviceNSpace(MDS_SERVICE_ERROR& error, MDElementPtr& space);
};

class MDColorBookOrder : public MDData {
public:
    using MDData::MDData;
    MDS_SERVICE_ERROR& getItems(MDS_SERVICE_ERROR& error, std::vector<MDElementPtr>& items) {
        return getElements(error, "ColorBookOrderItem", items);
    }
};

class MDColorBookView : public MDView {
public:
    using MDView::MDView;
    bool getName(std::string& name) { return getAttribute("Name", name); }
};

class MDMeta : public MDData {
public:
    using MDData::MDData;
    bool getDataTypeID(std::string& value) { return getAttribute("DataTypeID", value); }
};

// Text in the system code page (up to its first NUL) as UTF-8; empty when it cannot be
// converted.
void toUTF8(const char* text, std::string& out);
