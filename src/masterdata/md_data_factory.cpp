/*
 * Maps data type ids to registration objects and lets those build the items, views and elements.
 * The static objects at the end enter themselves in the registry from their constructors while the
 * module loads. A create call then looks up the id and hands its arguments to the registration
 * found there. An unknown id is traced at error level and gives an empty handle, so callers have
 * to test what they get back.
 */
#include "masterdata/md_data_factory.h"

#include "infra/dbg_client.h"
#include "masterdata/md_color_book.h"

// The instance is built on the first call, so a registration can run at any point of static
// initialisation and still find it. It is never deleted, which keeps it usable during static
// destruction too.
MDDataFactory* MDDataFactory::getInstance() {
    // Registrations run while the module loads, before any other thread exists.
    static MDDataFactory* instance = new MDDataFactory;
    return instance;
}

// Keeps only the pointer, so a registration must live as long as the registry; the static objects
// at the end do.
void MDDataFactory::registerType(RegisterInfo* info) {
    types_[info->getDataTypeID()] = info;
}

MDDataPtr MDDataFactory::createMDData(IMDService* service, const XMLDataPtr& xmlData) {
    static const char* const kName =
        "MDDataFactory::createMDData(IMDService* service, XMLDataPtr& xmlData)";
    DBG_TRACE_SCOPE(kName);
    // A null record is looked up under an empty id, which none of the registrations below uses, so
    // it ends in the error branch.
    const std::string key = xmlData ? xmlData->dataTypeID : std::string();
    auto it = types_.find(key);
    if (it == types_.end()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "could not find " << DBG::narrow(key) << " in DataTypeRegistry");
        return MDDataPtr();
    }
    // An id registered for another kind also gives an empty handle, but without a trace: "Color"
    // is an element registration, and its inherited createMDData returns an empty MDDataPtr.
    return it->second->createMDData(service, xmlData);
}

MDViewPtr MDDataFactory::createMDView(IMDService* service, const XMLViewPtr& xmlView) {
    static const char* const kName =
        "MDDataFactory::createMDView(IMDService* service, XMLViewPtr& xmlView)";
    DBG_TRACE_SCOPE(kName);
    const std::string key = xmlView ? xmlView->dataTypeID : std::string();
    auto it = types_.find(key);
    if (it == types_.end()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "could not find " << DBG::narrow(key) << " in DataTypeRegistry");
        return MDViewPtr();
    }
    return it->second->createMDView(service, xmlView);
}

MDElementPtr MDDataFactory::createMDElement(const std::string& dataTypeID, MDData* data,
                                            xercesc::DOMElement* element) {
    static const char* const kName =
        "MDDataFactory::createMDElement(const std::string& dataTypeID, MDData* data, "
        "xercesc::DOMElement* element)";
    DBG_TRACE_SCOPE(kName);
    auto it = types_.find(dataTypeID);
    if (it == types_.end()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "could not find " << DBG::narrow(dataTypeID) << " in DataTypeRegistry");
        return MDElementPtr();
    }
    // The new element keeps the data and element pointers as given.
    return it->second->createMDElement(data, element);
}

std::string MDDataFactory::getDataVersion(const std::string& dataTypeID) {
    static const char* const kName = "MDDataFactory::getDataVersion(const std::string& dataTypeID)";
    DBG_TRACE_SCOPE(kName);
    auto it = types_.find(dataTypeID);
    if (it == types_.end()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "could not find " << DBG::narrow(dataTypeID) << " in DataTypeRegistry");
        return "1.0";
    }
    // None of the register templates overrides the base version, so the ids registered below
    // answer "1.0" as well.
    return it->second->getDataVersion();
}

// The module's registrations, in this order; they live in this file so that linking the
// factory links them too.
namespace {
// An element's id has to equal its XML tag, because MDElement::getElements looks classes up by
// node name.
ElementRegisterInfo<MDDeviceNSpace> registerDeviceNSpace("DeviceNSpace");
DataRegisterInfo<MDColorBook> registerColorBook("ColorBook");
ElementRegisterInfo<MDColor> registerColor("Color");
ViewRegisterInfo<MDColorBookView> registerColorBookView("ColorBookView");
DataRegisterInfo<MDColorBookOrder> registerColorBookOrder("ColorBookOrder");
ElementRegisterInfo<MDColorBookOrderItem> registerColorBookOrderItem("ColorBookOrderItem");
ElementRegisterInfo<MDSeparationSpec> registerSeparationSpec("SeparationSpec");
DataRegisterInfo<MDMeta> registerMeta("Meta");
} // namespace
