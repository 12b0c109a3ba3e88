// MDService: one session with a master-data server. Every operation is one remote call (SOAP,
// or HTTP for binary content) on the caller's thread, tried at most three times, 100 ms apart,
// and reports its outcome as an MDS_SERVICE_ERROR; nothing is thrown. The session ticket of the
// logon is kept in memory only and never logged; passwords are passed through, never kept. The
// session is logged off when the service ends. Creating requests carry a random
// "X-Request-ID", the same on every attempt, so a server that knows it carries each out once.
#pragma once

#include "masterdata/imd_service.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class MDService : public IMDService {
public:
    // clientName: the client's identification ("KRVS:Folioprep21" for the plug-in).
    MDService(const std::string& host, int port, const std::string& clientName);
    ~MDService() override;
    MDService(const MDService&) = delete;
    MDService& operator=(const MDService&) = delete;

    MDS_SERVICE_ERROR logon(const std::string& userName, const std::string& password) override;
    // Ends the session on the server (one attempt, within a few seconds) and forgets the
    // ticket; a server that has no logoff answers a fault, which changes nothing here.
    MDS_SERVICE_ERROR logoff();
    // create and copy are repeated only when no connection was made.
    MDS_SERVICE_ERROR create(const std::string& dataTypeID, int count,
                             std::vector<MDDataPtr>& items) override;
    MDS_SERVICE_ERROR create(const std::string& dataTypeID, MDDataPtr& item) override;
    MDS_SERVICE_ERROR copy(const MDDataPtr& source, MDDataPtr& copy) override;
    MDS_SERVICE_ERROR remove(const std::vector<MDDataPtr>& items) override;
    MDS_SERVICE_ERROR remove(MDDataPtr& item) override;
    MDS_SERVICE_ERROR query(const std::string& dataTypeID, const MDQueryPtr& query,
                            std::vector<MDDataPtr>& results) override;
    MDS_SERVICE_ERROR query(const std::string& dataTypeID,
                            std::vector<MDDataPtr>& results) override;
    MDS_SERVICE_ERROR queryView(const std::string& dataTypeID,
                                std::vector<MDViewPtr>& results) override;
    MDS_SERVICE_ERROR queryView(const std::string& dataTypeID, const MDQueryPtr& query,
                                std::vector<MDViewPtr>& results) override;
    MDS_SERVICE_ERROR getByIDList(const std::string& dataTypeID, const std::string& idList,
                                  std::vector<MDDataPtr>& results) override;
    MDS_SERVICE_ERROR getByID(const std::string& dataTypeID, const std::string& id,
                              MDDataPtr& data) override;
    MDS_SERVICE_ERROR update(const std::vector<MDDataPtr>& items) override;
    MDS_SERVICE_ERROR update(const MDDataPtr& item) override;
    MDS_SERVICE_ERROR addChangeListener(const std::string& dataTypeID, MDSCallBack listener,
                                        std::string& listenerSession,
                                        OwnEvents wantsOwnEvents) override;
    MDS_SERVICE_ERROR addChangeListener(const std::string& dataTypeID, const std::string& clientURL,
                                        std::string& listenerSession) override;
    MDS_SERVICE_ERROR removeChangeListener(const std::string& clientURL) override;
    MDS_SERVICE_ERROR shutdown(const std::string& comment, std::int64_t time) override;
    MDS_SERVICE_ERROR getServiceStatus(std::string& status) override;
    MDS_SERVICE_ERROR getChangeCount(const std::string& dataTypeID, const std::string& id,
                                     int& count) override;
    MDS_SERVICE_ERROR checkUser(const std::string& userName, const std::string& clearTextPassword,
                                bool& valid) override;
    MDS_SERVICE_ERROR changeUserPassword(const std::string& userName,
                                         const std::string& newClearTextPassword) override;
    MDS_SERVICE_ERROR lockServer() override;
    MDS_SERVICE_ERROR unlockServer() override;

    // The single-item update: the item takes the record the server returns.
    virtual MDS_SERVICE_ERROR update(MDData* data);
    // Major version in the high 16 bits, minor in the low 16.
    virtual MDS_SERVICE_ERROR getVersion(int& version);
    // The server's interface must be 1.3 or a later 1.x: else 130.
    virtual MDS_SERVICE_ERROR checkInterfaceVersion();
    // The server's "Meta" items must list every data type the client knows: else 130.
    virtual MDS_SERVICE_ERROR checkSchemaVersion();
    // Stores content as the item's binary content ("Content/Put") and reads the item back.
    virtual MDS_SERVICE_ERROR putContent(MDData* data, std::istream& content);
    // Writes the item's binary content ("Content/Get") to out.
    virtual MDS_SERVICE_ERROR getContent(MDData* data, std::ostream& out);

    std::string getServiceAddress() const;
    std::string getServiceManagementAddress() const;
    // The "GUID" of the session ticket's root element; empty when the ticket carries none.
    std::string uniqueURLPath() const;
    const std::string& getServerHost() const { return m_serverHost; }
    int getServerPort() const { return m_serverPort; }
    bool hasTicket() const { return !m_sessionTicket.empty(); }

    // The client's data types, in the order the schema check names them.
    static const std::vector<std::string>& clientDataTypes();

private:
    std::string contentURL(const char* what) const;

    std::string m_serverHost;
    int m_serverPort;
    std::string m_clientName;
    std::string m_clientHostName;
    std::string m_clientHostPort;
    std::string m_sessionTicket;
};

// A listener URL with its unique path (the session's GUID) masked, for logs and messages.
std::string mdsRedactURL(const std::string& url);
