// MDSChangeEvent: one change notification of the master-data server as its listeners see it;
// MDSChangeEventImpl adds the URL the notification was posted to, by which the dispatcher
// chooses the listeners.
#pragma once

#include "masterdata/md_data.h"

#include <string>

class MDSChangeEvent {
public:
    MDSChangeEvent() = default;
    MDSChangeEvent(const MDSChangeEvent& other) = default;
    MDSChangeEvent& operator=(const MDSChangeEvent& other);
    virtual ~MDSChangeEvent() = default;

    virtual bool isDelete() const { return action_.find('d') != std::string::npos; }
    virtual bool isCreate() const { return action_.find('c') != std::string::npos; }
    virtual bool isWrite() const { return action_.find('w') != std::string::npos; }
    virtual std::string getDataType() const { return dataType_; }
    virtual std::string getID() const { return id_; }
    virtual bool isOwnEvent() const { return ownEvent; }
    // Shares the event's item.
    virtual MDDataPtr getMDData() const { return data_; }
    virtual std::string getClientHostName() const { return clientHostName_; }
    virtual std::string getServerHostName() const { return serverHostName_; }
    virtual std::string getClientName() const { return clientName_; }

    void setDataType(const std::string& v) { dataType_ = v; }
    void setAction(const std::string& v) { action_ = v; }
    void setID(const std::string& v) { id_ = v; }
    void setClientHostName(const std::string& v) { clientHostName_ = v; }
    void setClientName(const std::string& v) { clientName_ = v; }
    void setRequestURL(const std::string& v) { requestURL_ = v; }
    void setServerHostName(const std::string& v) { serverHostName_ = v; }
    void setMDData(const MDDataPtr& data) { data_ = data; }

    // Written by the receiver: the client that caused the change is this one.
    bool ownEvent = false;

protected:
    std::string dataType_;
    std::string action_;
    std::string id_;
    std::string clientHostName_;
    std::string clientName_;
    MDDataPtr data_;
    std::string requestURL_;
    std::string serverHostName_;
};

class MDSChangeEventImpl : public MDSChangeEvent {
public:
    MDSChangeEventImpl() = default;
    explicit MDSChangeEventImpl(const MDSChangeEvent& event) : MDSChangeEvent(event) {}
    virtual std::string getRequestURL() const { return requestURL_; }
};
