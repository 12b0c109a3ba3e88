// MDDataFactory: the registry that maps a data type id to the classes of its items, views and
// elements. Registration objects fill it while the module loads; afterwards it is only read
// (also from the notification receiver's threads).
#pragma once

#include "masterdata/md_types.h"

#include <xercesc/dom/DOMElement.hpp>

#include <map>
#include <string>

class RegisterInfo {
public:
    virtual MDDataPtr createMDData(IMDService* service, const XMLDataPtr& xmlData) = 0;
    virtual MDViewPtr createMDView(IMDService* service, const XMLViewPtr& xmlView) = 0;
    virtual MDElementPtr createMDElement(MDData* data, xercesc::DOMElement* element) = 0;
    virtual std::string getDataTypeID() = 0;
    virtual std::string getDataVersion() = 0;

protected:
    ~RegisterInfo() = default;
};

class MDDataFactory {
public:
    static MDDataFactory* getInstance();
    // Replaces an earlier registration under the same id.
    void registerType(RegisterInfo* info);
    // Empty handles (and an ERROR record) for ids that are not registered.
    MDDataPtr createMDData(IMDService* service, const XMLDataPtr& xmlData);
    MDViewPtr createMDView(IMDService* service, const XMLViewPtr& xmlView);
    MDElementPtr createMDElement(const std::string& dataTypeID, MDData* data,
                                 xercesc::DOMElement* element);
    // "1.0" for ids that are not registered.
    std::string getDataVersion(const std::string& dataTypeID);

private:
    MDDataFactory() = default;
    std::map<std::string, RegisterInfo*> types_;
};

template <class T>
class AbstractRegisterInfo : public RegisterInfo {
public:
    explicit AbstractRegisterInfo(const char* dataTypeID) : dataTypeID_(dataTypeID) {}
    MDDataPtr createMDData(IMDService*, const XMLDataPtr&) override { return MDDataPtr(); }
    MDViewPtr createMDView(IMDService*, const XMLViewPtr&) override { return MDViewPtr(); }
    MDElementPtr createMDElement(MDData*, xercesc::DOMElement*) override { return MDElementPtr(); }
    std::string getDataTypeID() override { return dataTypeID_; }
    std::string getDataVersion() override { return "1.0"; }

protected:
    void enter() { MDDataFactory::getInstance()->registerType(this); }

private:
    const char* dataTypeID_;
};

template <class T>
class DataRegisterInfo : public AbstractRegisterInfo<T> {
public:
    explicit DataRegisterInfo(const char* dataTypeID) : AbstractRegisterInfo<T>(dataTypeID) {
        this->enter();
    }
    MDDataPtr createMDData(IMDService* service, const XMLDataPtr& xmlData) override {
        return MDDataPtr(new T(service, xmlData));
    }
};

template <class T>
class ViewRegisterInfo : public AbstractRegisterInfo<T> {
public:
    explicit ViewRegisterInfo(const char* dataTypeID) : AbstractRegisterInfo<T>(dataTypeID) {
        this->enter();
    }
    MDViewPtr createMDView(IMDService* service, const XMLViewPtr& xmlView) override {
        return MDViewPtr(new T(service, xmlView));
    }
};

template <class T>
class ElementRegisterInfo : public AbstractRegisterInfo<T> {
public:
    explicit ElementRegisterInfo(const char* dataTypeID) : AbstractRegisterInfo<T>(dataTypeID) {
        this->enter();
    }
    MDElementPtr createMDElement(MDData* data, xercesc::DOMElement* element) override {
        return MDElementPtr(new T(data, element));
    }
};
