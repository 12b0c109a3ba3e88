// IMDService: one logged-on session with a master-data server. Every operation reports its
// outcome as an MDS_SERVICE_ERROR and throws nothing.
#pragma once

#include "masterdata/md_types.h"

#include <cstdint>
#include <string>
#include <vector>

// A listener of change notifications: called on the dispatcher's thread with the events of one
// burst, valid only during the call.
class MDSChangeEvent;
extern "C" {
typedef void (*MDSCallBack)(int count, MDSChangeEvent* events);
}
// Whether a listener also hears the changes that its own session made.
enum class OwnEvents : bool { Skipped, Delivered };

class IMDService {
public:
    virtual ~IMDService() = default;
    virtual MDS_SERVICE_ERROR logon(const std::string& userName, const std::string& password) = 0;
    virtual MDS_SERVICE_ERROR create(const std::string& dataTypeID, int count,
                                     std::vector<MDDataPtr>& items) = 0;
    virtual MDS_SERVICE_ERROR create(const std::string& dataTypeID, MDDataPtr& item) = 0;
    virtual MDS_SERVICE_ERROR copy(const MDDataPtr& source, MDDataPtr& copy) = 0;
    virtual MDS_SERVICE_ERROR remove(const std::vector<MDDataPtr>& items) = 0;
    virtual MDS_SERVICE_ERROR remove(MDDataPtr& item) = 0;
    virtual MDS_SERVICE_ERROR query(const std::string& dataTypeID, const MDQueryPtr& query,
                                    std::vector<MDDataPtr>& results) = 0;
    virtual MDS_SERVICE_ERROR query(const std::string& dataTypeID,
                                    std::vector<MDDataPtr>& results) = 0;
    virtual MDS_SERVICE_ERROR queryView(const std::string& dataTypeID,
                                        std::vector<MDViewPtr>& results) = 0;
    virtual MDS_SERVICE_ERROR queryView(const std::string& dataTypeID, const MDQueryPtr& query,
                                        std::vector<MDViewPtr>& results) = 0;
    virtual MDS_SERVICE_ERROR getByIDList(const std::string& dataTypeID, const std::string& idList,
                                          std::vector<MDDataPtr>& results) = 0;
    virtual MDS_SERVICE_ERROR getByID(const std::string& dataTypeID, const std::string& id,
                                      MDDataPtr& data) = 0;
    virtual MDS_SERVICE_ERROR update(const std::vector<MDDataPtr>& items) = 0;
    virtual MDS_SERVICE_ERROR update(const MDDataPtr& item) = 0;
    virtual MDS_SERVICE_ERROR addChangeListener(const std::string& dataTypeID, MDSCallBack listener,
                                                std::string& listenerSession,
                                                OwnEvents wantsOwnEvents) = 0;
    virtual MDS_SERVICE_ERROR addChangeListener(const std::string& dataTypeID,
                                                const std::string& clientURL,
                                                std::string& listenerSession) = 0;
    virtual MDS_SERVICE_ERROR removeChangeListener(const std::string& clientURL) = 0;
    virtual MDS_SERVICE_ERROR shutdown(const std::string& comment, std::int64_t time) = 0;
    virtual MDS_SERVICE_ERROR getServiceStatus(std::string& status) = 0;
    virtual MDS_SERVICE_ERROR getChangeCount(const std::string& dataTypeID, const std::string& id,
                                             int& count) = 0;
    virtual MDS_SERVICE_ERROR checkUser(const std::string& userName,
                                        const std::string& clearTextPassword, bool& valid) = 0;
    virtual MDS_SERVICE_ERROR changeUserPassword(const std::string& userName,
                                                 const std::string& newClearTextPassword) = 0;
    virtual MDS_SERVICE_ERROR lockServer() = 0;
    virtual MDS_SERVICE_ERROR unlockServer() = 0;
};
