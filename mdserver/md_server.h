// MDServer: the master-data server of the project, for tests and as the embedded default. It
// answers the data and management services' SOAP requests (bindings generated from the same
// service headers as the client's), "Content/Put" and "Content/Get", keeps its data in an
// MDStore and notifies registered listeners by JMF. Faults can be injected per operation: a
// server error number on a chosen call, a connection dropped after the request was carried
// out, a slow answer.
#pragma once

#include "md_store.h"

#include "infra/http_server.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct soap;

struct MDServerOptions {
    int port = 6321;
    std::string bindAddress = "127.0.0.1";
    std::string implNamespace = "urn:folioprep:masterdata";
    int versionMajor = 1;
    int versionMinor = 3;
    // Data types the "Meta" items leave out.
    std::set<std::string> omitTypes;
    // Operation -> call number (0: every call) -> server error number (0: a fault without
    // detail).
    std::map<std::string, std::map<int, int>> faults;
    // Operation -> call numbers after which the connection is dropped unanswered.
    std::map<std::string, std::set<int>> drops;
    // Operation -> milliseconds to wait before answering.
    std::map<std::string, int> slowMs;
    // Hosts that listener URLs may name.
    std::set<std::string> notifyHosts = {"127.0.0.1", "localhost"};
};

struct MDSession {
    std::string user;
    std::string clientName;
    std::string clientHost;
};

struct MDListener {
    std::string dataTypeID;
    std::string url;
    std::string sessionGUID;
};

class MDServer : public KJDF::HttpServer {
public:
    MDServer(const MDServerOptions& options, MDStore& store);
    ~MDServer() override;

    void handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) override;
    void handleGETRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) override;
    void handleRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) override;

    // Set by the shutdown operation.
    bool shutdownRequested() const { return shutdown_; }
    void requestShutdown() { shutdown_ = true; }

    // For the service functions.
    MDStore& store() { return store_; }
    const MDServerOptions& options() const { return options_; }
    // A new session's ticket (an XML document with a GUID).
    std::string openSession(const MDSession& session);
    // The session a ticket stands for; false for an unknown or malformed ticket.
    bool session(const std::string& ticket, std::string& guid, MDSession& session);
    bool addListener(const MDListener& listener);
    void removeListener(const std::string& url);
    // Posts a notification of a change to the listeners of its type.
    void notify(const MDItem& item, const std::string& action, const std::string& causingGUID);
    // Sets the item's "ID" and "ChangeCount" in its content; false when it is not XML.
    static bool stampContent(MDItem& item);
    void setLocked(bool locked) { locked_ = locked; }

private:
    void serveSoap(bool management, const std::string& body, KJDF::HttpResponse& response);
    void content(bool put, KJDF::HttpRequest& request, KJDF::HttpResponse& response);
    int nextCall(const std::string& op);
    void seedMeta();

    MDServerOptions options_;
    MDStore& store_;
    std::atomic<bool> shutdown_{false};
    std::atomic<bool> locked_{false};
    std::mutex mutex_;
    std::map<std::string, MDSession> sessions_;
    std::vector<MDListener> listeners_;
    std::map<std::string, int> calls_;
};

// The "impl" URI the server's namespace tables use.
void mdServerSetImplNamespace(const std::string& uri);
