// MDSHttpServer: the client's receiver of change notifications ("JMF-Receiver"). One per
// process, listening on the first free port of the range in the settings through the bounded
// HTTP front, one request per connection; every notification of type "MDSStorage" posted to a
// registered listener path becomes a change event queued at its dispatcher. A post is taken
// only from an address of the master-data server the listener was registered with (403
// otherwise), on top of the JMF stamp; other paths are answered 404, GET 405, other methods 400.
#pragma once

#include "masterdata/mds_event_dispatcher.h"
#include "masterdata/mds_http_front.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

class MDSHttpServer {
public:
    explicit MDSHttpServer(int port);
    virtual ~MDSHttpServer();
    MDSHttpServer(const MDSHttpServer&) = delete;
    MDSHttpServer& operator=(const MDSHttpServer&) = delete;

    // The running receiver, started on first use or again after stop; null when no port of
    // the range can be opened.
    static MDSHttpServer* Instance();
    // Stops the running receiver, if any, without creating one.
    static void StopInstance();

    // POST to handlePOSTRequest, GET 405, any other method 400.
    virtual void handleRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                               const std::string& peer);
    virtual void handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                                   const std::string& peer);
    // Throws std::runtime_error when the port cannot be opened.
    virtual void start();
    virtual void stop();
    virtual void registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                  const std::string& sessionID, OwnEvents wantsOwnEvents,
                                  const std::string& serverHostName);
    virtual void unregisterCallBack(const std::string& sessionID);
    // "http://", the advertised host name, ":" and the port.
    virtual std::string getURL();
    int getPort() const { return port_; }
    MDSEventDispatcher& dispatcher() { return dispatcher_; }

private:
    // 404 when no listener has the path, 403 when the peer is none of the addresses of its
    // server, else 0.
    int refusal(const std::string& path, const std::string& peer);
    int port_;
    MDSEventDispatcher dispatcher_;
    std::mutex pathsMutex_;
    // Listener path -> the addresses its server may post from, one entry per registration.
    std::multimap<std::string, std::set<std::string>> listenerPaths_;
    MDSHttpFront front_;
};

// The numeric addresses a host name resolves to (the name itself when it is one).
std::set<std::string> mdsAddressesOf(const std::string& host);
