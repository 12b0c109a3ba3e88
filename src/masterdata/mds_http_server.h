// MDSHttpServer: the client's receiver of change notifications ("JMF-Receiver"). One per
// process, listening on the first free port of the range in the settings; every notification
// of type "MDSStorage" posted to a registered listener path becomes a change event queued at
// its dispatcher. Other paths are answered 404, GET 405, other methods 400 (the base's).
#pragma once

#include "infra/http_server.h"
#include "masterdata/mds_event_dispatcher.h"

#include <mutex>
#include <set>
#include <string>

class MDSHttpServer : public KJDF::HttpServer {
public:
    explicit MDSHttpServer(int port);
    ~MDSHttpServer() override;

    // The running receiver, started on first use or again after stop; null when no port of
    // the range can be opened.
    static MDSHttpServer* Instance();
    // Stops the running receiver, if any, without creating one.
    static void StopInstance();

    void handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) override;
    virtual void start();
    virtual void stop();
    virtual void registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                  const std::string& sessionID, bool wantsOwnEvents,
                                  const std::string& serverHostName);
    virtual void unregisterCallBack(const std::string& sessionID);
    // "http://", the advertised host name, ":" and the port.
    virtual std::string getURL();
    int getPort() const { return port_; }
    MDSEventDispatcher& dispatcher() { return dispatcher_; }

private:
    bool isListenerPath(const std::string& path);
    int port_;
    MDSEventDispatcher dispatcher_;
    std::mutex pathsMutex_;
    std::multiset<std::string> listenerPaths_;
};
