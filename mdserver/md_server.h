// MDServer: the master-data server of the project, for tests and as the embedded default. It
// answers the data and management services' SOAP requests (bindings generated from the same
// service headers as the client's), "Content/Put" and "Content/Get" through the bounded HTTP
// front of the master-data layer, keeps its data in an MDStore and notifies registered
// listeners by JMF in the background.
//
// Sessions: a logon opens one and hands out its ticket; it ends on logoff, once it has been
// idle for the idle time, or when its user opens more than the bound (the user's least
// recently used session ends), and its listeners go with it. A creating request that carries
// an "X-Request-ID" header is carried out once per session: the same request again (a replay,
// a repeat after a lost answer) is answered with the items the first one made.
//
// Rights: every user logged on reads everything; an item is changed or removed by the user who
// created it or by an administrator; only administrators lock, unlock and shut the server
// down, and while it is locked only they write. A password changes by an administrator, or in
// a session that has just shown the old one with checkUser. Failed logons and password checks
// slow down per caller (a name at an address) and per peer (MDLogonGuard) and are logged
// without the password. A session's listeners post only to its own path of a receiver
// ("/MDS/", its GUID and the type), so no session can have notifications sent to another's.
//
// Faults can be injected per operation for tests: a server error number on a chosen call, a
// connection dropped after the request was carried out, a slow answer.
#pragma once

#include "md_logon_guard.h"
#include "md_notifier.h"
#include "md_store.h"

#include "masterdata/mds_http_front.h"

#include "jdf/jdf_doc.h"
#include "jdf/xml_bounds.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct soap;

struct MDServerOptions {
    // 0: an ephemeral port, reported once the server listens.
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
    // The HTTP front: workers, connection bounds and deadlines. Every local client shares the
    // loopback address, so one peer may hold many connections; idle ones cost no worker.
    MDSHttpFrontSettings front = [] {
        MDSHttpFrontSettings s;
        s.workers = 16;
        s.maxConnections = 4096;
        s.maxPerPeer = 1024;
        return s;
    }();
    MDNotifierSettings notifier;
    // Failed logons: the first delay, the longest, and the failures a peer address may have in
    // a row before it waits too.
    std::chrono::milliseconds logonDelay{250};
    std::chrono::milliseconds logonDelayMax{8000};
    int logonPeerGrace = 4;
    // How long a password shown with checkUser allows that user's password to be changed in
    // the same session.
    std::chrono::milliseconds passwordProofTime{300000};
    // A session unused for this long ends; a user holds at most this many sessions.
    std::chrono::seconds sessionIdle{8 * 3600};
    std::size_t maxSessionsPerUser = 256;
    // Creating requests of a session remembered by their request ID.
    std::size_t requestsPerSession = 16;
    // The head of a request to the services (SOAP) is a few short lines: past this it is
    // answered 431. The content requests carry an item in a header line, within the front's
    // bounds.
    std::size_t maxServiceHeadBytes = 64u << 10;
    // IDs one getByIDList may name; a longer list is refused whole, before any is looked up.
    std::size_t maxIDsPerRequest = 10000;
    // Listeners one session may register, and all sessions together.
    std::size_t maxListenersPerSession = 64;
    std::size_t maxListeners = 4096;
    // Bounds of the XML texts the server reads: items, queries, client information.
    JDF::XMLBounds itemBounds{16u << 20, 256, 1000000};
    JDF::XMLBounds queryBounds{64u << 10, 16, 1000};
    JDF::XMLBounds infoBounds{4096, 4, 64};
    // The SOAP runtime's bounds on a request: nesting and entries of one array.
    unsigned soapMaxLevel = 64;
    std::size_t soapMaxOccurs = 10000;
};

struct MDSession {
    std::string guid;
    std::string user;
    bool admin = false;
    std::string clientName;
    std::string clientHost;
    std::string peer;
    // User -> until when a password shown with checkUser lets that user's password change.
    std::map<std::string, std::chrono::steady_clock::time_point> passwordProofs;
    std::chrono::steady_clock::time_point lastUsed;
    // The session's creating requests by their request ID, oldest first: the IDs of the items
    // each made, once it is done.
    struct Request {
        std::string id;
        bool done = false;
        std::vector<std::string> items;
    };
    std::deque<Request> requests;
};

struct MDListener {
    std::string dataTypeID;
    std::string url;
    std::string sessionGUID;
    std::string user;
    bool admin = false;
};

// Error numbers of this server, carried in the fault detail's "errorNumber".
enum MDServerError {
    kMDLogonRefused = 101,
    kMDBadTicket = 102,
    kMDNotXML = 103,
    kMDUnknownItem = 104,
    kMDGone = 105,
    kMDBadListener = 106,
    // The item changed since the writer read it (its "ChangeCount" is stale).
    kMDConflict = 107,
    // The server is locked and the caller is no administrator.
    kMDLocked = 108,
    // The caller's rights do not allow it.
    kMDNotAllowed = 109,
    // The request names more than the server takes at once (the IDs of getByIDList).
    kMDTooMany = 110,
};

class MDServer {
public:
    MDServer(const MDServerOptions& options, MDStore& store);
    ~MDServer();
    MDServer(const MDServer&) = delete;
    MDServer& operator=(const MDServer&) = delete;

    // Listens and starts serving; throws std::runtime_error when the address cannot be bound.
    void start();
    // Stops taking requests, ends the posts to listeners and waits up to grace for the
    // requests in hand; true when they all ended.
    bool stop(std::chrono::milliseconds grace);
    int port() const { return front_.port(); }
    MDSHttpFront::Counters frontCounters() const { return front_.counters(); }

    // Set by an administrator's shutdown; waitForShutdown returns once it is set or the time
    // has passed.
    bool shutdownRequested() const { return shutdown_; }
    bool waitForShutdown(std::chrono::milliseconds wait);
    void requestShutdown();

    // For the service functions.
    MDStore& store() { return store_; }
    const MDServerOptions& options() const { return options_; }
    // The peer of the request the calling thread serves.
    static const std::string& currentPeer();
    // Puts the request the calling thread serves aside, unanswered, until `until`: its answer
    // so far is dropped, no worker waits for it, and it is served again then, with
    // currentDeferrals() one more.
    static void deferCurrentRequest(std::chrono::steady_clock::time_point until);
    static int currentDeferrals();
    // A new session's ticket (an XML document with a GUID). Sessions that have been idle too
    // long end first, and the user's least recently used one when the user holds the most.
    std::string openSession(const MDSession& session);
    // The session a ticket stands for, marked as used now; false for an unknown ticket or an
    // ended session (a ticket that is not exactly one this server handed out is looked at only
    // when it is short).
    bool session(const std::string& ticket, MDSession& session);
    // Ends the session and its listeners; false when there is none. why goes to the log.
    bool endSession(const std::string& guid, const std::string& why);
    std::size_t sessionCount();
    // A creating request of a session by its request ID: New (the caller carries it out and
    // then calls finishRequest, or forgetRequest when it failed), Done (items: what it made
    // before) or Running (the same request is being carried out now).
    enum class Replay { New, Done, Running };
    Replay claimRequest(const std::string& guid, const std::string& requestID,
                        std::vector<std::string>& items);
    void finishRequest(const std::string& guid, const std::string& requestID,
                       const std::vector<std::string>& items);
    void forgetRequest(const std::string& guid, const std::string& requestID);
    // The "X-Request-ID" of the request the calling thread serves (empty when it has none).
    static const std::string& currentRequestID();
    // Records that the session showed user's password (or, when shown is false, failed to).
    void notePasswordShown(const std::string& guid, const std::string& user, bool shown);
    // Takes the session's proof of user's password; false when it has none in time.
    bool takePasswordProof(const std::string& guid, const std::string& user);
    MDLogonGuard& logonGuard() { return guard_; }

    // 0 or the server error number of the refusal: a URL of another host than the notify
    // hosts, or whose path is not the listener session's own ("/MDS/", its GUID, "/" and the
    // data type), is refused.
    int addListener(const MDListener& listener);
    // Removes the session's listeners at url; false when url is another session's.
    bool removeListener(const std::string& url, const std::string& sessionGUID);
    // Posts a notification of a change to the listeners of its type.
    void notify(const MDItem& item, const std::string& action, const std::string& causingGUID);
    // Sets the item's "ID" and "ChangeCount" in its content; false when it is not XML.
    bool stampContent(MDItem& item) const;
    // A parse of outside XML within bounds; throws JDF::ParseException.
    JDF::JDFDoc parse(const std::string& xml, const JDF::XMLBounds& bounds) const;
    void setLocked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    // Waits up to ms, less when the server stops.
    void pause(int ms);

private:
    void serve(KJDF::HttpRequest& request, KJDF::HttpResponse& response, const std::string& peer);
    void serveSoap(bool management, const std::string& body, KJDF::HttpResponse& response);
    void content(bool put, KJDF::HttpRequest& request, KJDF::HttpResponse& response);
    int nextCall(const std::string& op);
    void seedMeta();
    void dropListener(const std::string& url, const std::string& why);
    // The GUID a ticket names, "" for none.
    std::string guidOfTicket(const std::string& ticket) const;
    // With the lock held.
    void endSessionLocked(std::map<std::string, MDSession>::iterator it, const std::string& why);
    void endIdleSessionsLocked(std::chrono::steady_clock::time_point now);

    MDServerOptions options_;
    MDStore& store_;
    MDLogonGuard guard_;
    MDNotifier notifier_;
    MDSHttpFront front_;
    std::atomic<bool> shutdown_{false};
    std::atomic<bool> locked_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    // GUID -> session, and user -> the GUIDs of that user's sessions.
    std::map<std::string, MDSession> sessions_;
    std::map<std::string, std::set<std::string>> sessionsOfUser_;
    std::chrono::steady_clock::time_point lastIdleSweep_;
    std::vector<MDListener> listeners_;
    std::map<std::string, int> calls_;
};

// The "impl" URI the server's namespace tables use.
void mdServerSetImplNamespace(const std::string& uri);
