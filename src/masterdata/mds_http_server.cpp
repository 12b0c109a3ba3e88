/*
 * Receives change notifications posted over HTTP and turns them into queued events for registered
 * listeners. One process-wide receiver is opened on the first port that can be bound. Registering
 * a listener records both its URL path and the addresses of its server, then passes the callback
 * on to the dispatcher. An incoming POST runs on one of the front's workers, is checked against
 * those paths and addresses, is parsed as JMF, and leaves one event per matching signal with the
 * dispatcher. The path table is shared between workers and registering threads under its own
 * mutex, the instance and its running flag under another.
 */
#include "masterdata/mds_http_server.h"

#include "infra/dbg_client.h"
#include "infra/jmf_container.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_service.h"
#include "masterdata/mds_settings.h"

#include "jdf/kelement.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
// Returned by reference so that Instance can assign through it. Read and written under
// instanceMutex, as is the flag below.
MDSHttpServer*& instancePtr() {
    static MDSHttpServer* p = nullptr;
    return p;
}
// Kept apart from the pointer because a stopped receiver stays allocated: pointer set with flag
// false means stopped, and the next Instance call replaces it.
bool& instanceRunning() {
    static bool running = false;
    return running;
}

// A null element reads as an empty string, so callers can look up attributes of optional elements
// without checking each one first.
std::string attr(const JDF::KElement& e, const char* name) {
    return e.isNull() ? std::string() : e.GetAttribute(name).getUTF8();
}

// Up to four handlers run at once, so whatever handleRequest touches must stand concurrent use.
// One peer can take at most 64 of the 256 places, so it takes four peers at their bound to fill
// the receiver.
MDSHttpFrontSettings receiverSettings(int port) {
    MDSHttpFrontSettings s;
    s.bindAddress = MDSSettings::receiverBindAddress();
    s.port = port;
    s.backlog = 50;
    s.workers = 4;
    s.maxConnections = 256;
    s.maxPerPeer = 64;
    // One request per connection.
    s.keepAlive = false;
    s.onEvent = [](const std::string& peer, const std::string& what) {
        DBG_TRACE(DBG::LEVEL_WARNING, "MDSHttpServer",
                  "Connection from " << DBG::narrow(peer) << ": " << DBG::narrow(what));
    };
    return s;
}

// The path of a listener URL ("http://host:port/MDS/..." gives "/MDS/...").
std::string pathOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string("/") : url.substr(slash);
}

// Drops are logged at WARNING, the first and then every thousandth, so a flood cannot flood the
// log as well.
void noteDropped(std::size_t dropped) {
    if (dropped == 1 || dropped % 1000 == 0)
        DBG_TRACE(DBG::LEVEL_WARNING, "MDSHttpServer::handlePOSTRequest",
                  "Event queue full (" << MDSSettings::dispatcherQueueLimit()
                                       << " events): MDS events dropped, " << dropped
                                       << " so far");
}

} // namespace

// Left without parentheses because it is spliced into a longer << chain: in parentheses the chain
// would begin by shifting a string literal and not compile.
#define MDS_THREAD_PREFIX "[" << DBG::currentThreadId() << "] "

// Gives the numeric addresses of a host, in the textual form that refusal compares with a peer's
// address. The set folds duplicates.
std::set<std::string> mdsAddressesOf(const std::string& host) {
    std::set<std::string> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With a socket type given, the resolver does not list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            if (a->ai_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text,
                          sizeof text);
            else if (a->ai_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text,
                          sizeof text);
            // The buffer starts zeroed, so an address of another family, or one that cannot be
            // converted, leaves it empty and is skipped.
            if (*text)
                out.insert(text);
        }
        freeaddrinfo(found);
    }
    // A name that does not resolve stands for itself, so the result is never empty; as a peer is
    // numeric, such an entry matches only if the host was given as that very text.
    if (out.empty())
        out.insert(host);
    return out;
}

// The handler captures this, so the object must stay at its address for as long as the front can
// call it.
MDSHttpServer::MDSHttpServer(int port)
    : port_(port),
      front_(receiverSettings(port),
             [this](KJDF::HttpRequest& rq, KJDF::HttpResponse& rs, const std::string& peer) {
                 handleRequest(rq, rs, peer);
             }) {}

// stop is called with its default, unlimited grace and so returns only when the handlers have
// ended.
MDSHttpServer::~MDSHttpServer() {
    // No worker may queue once the dispatcher goes.
    front_.stop();
}

// The lock is held through the whole port search, so two first callers cannot open two receivers.
// When no port works the pointer stays null, and the next call searches again.
MDSHttpServer* MDSHttpServer::Instance() {
    static const char* const kName = "MDSHttpServer::Instance";
    std::lock_guard<std::mutex> g(instanceMutex());
    MDSHttpServer*& instance = instancePtr();
    if (instance && instanceRunning())
        return instance;
    if (instance) {
        // A stopped receiver is left alone (its threads are done); a new one takes the port.
        delete instance;
        instance = nullptr;
    }
    const int end = MDSSettings::receiverEndPort();
    // The end port is exclusive: first 9000 and end 9003 try 9000, 9001 and 9002. A first port of
    // 0 or less tries none.
    for (int port = MDSSettings::receiverFirstPort(); port > 0 && port < end; ++port) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "Trying to open JMF-Receiver at port " << port);
        try {
            auto receiver = std::make_unique<MDSHttpServer>(port);
            // Throws when the port is taken; the unique_ptr then frees this receiver and the loop
            // goes on to the next port. Only a started receiver is released into the static
            // pointer.
            receiver->start();
            instance = receiver.release();
            instanceRunning() = true;
            DBG_TRACE(DBG::LEVEL_INFO, kName, "Successfully opened JMF-Receiver at port " << port);
            return instance;
        } catch (...) {
        }
    }
    DBG_TRACE(DBG::LEVEL_ERROR, kName, "No port available for JMF-Receiver: returning NULL");
    return nullptr;
}

// Stops the receiver but keeps the object, which the next Instance call deletes. A repeated call
// does nothing.
void MDSHttpServer::StopInstance() {
    std::lock_guard<std::mutex> g(instanceMutex());
    if (instancePtr() && instanceRunning()) {
        instancePtr()->stop();
        instanceRunning() = false;
    }
}

// The front goes first because binding may fail: its exception then leaves the dispatcher
// unstarted.
void MDSHttpServer::start() {
    front_.start();
    dispatcher_.start();
}

void MDSHttpServer::stop() {
    // Asked before the front is stopped, since that call blocks until the running handlers have
    // ended.
    dispatcher_.requestStop();
    front_.stop();
}

void MDSHttpServer::registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                     const std::string& sessionID, OwnEvents wantsOwnEvents,
                                     const std::string& serverHostName) {
    // Resolved before the lock is taken, so a slow resolver holds up no post.
    std::set<std::string> addresses = mdsAddressesOf(serverHostName);
    {
        // The path is entered before the dispatcher learns of the listener, so its notifications
        // are already admitted once it is registered there.
        std::lock_guard<std::mutex> g(pathsMutex_);
        listenerPaths_.emplace(pathOf(sessionID), std::move(addresses));
    }
    dispatcher_.registerCallBack(dataTypeID, listener, sessionID, wantsOwnEvents, serverHostName);
}

void MDSHttpServer::unregisterCallBack(const std::string& sessionID) {
    {
        // The reverse concern on leaving: new posts to the path get 404 before the callback goes.
        // A post already past refusal may still queue its event.
        std::lock_guard<std::mutex> g(pathsMutex_);
        listenerPaths_.erase(pathOf(sessionID));
    }
    dispatcher_.unregisterCallBack(sessionID);
}

// Returns 0 to admit, 404 for a path nobody registered, 403 for a known path posted to from a
// foreign address. Where several entries share a path, a match in one of them is enough.
int MDSHttpServer::refusal(const std::string& path, const std::string& peer) {
    std::lock_guard<std::mutex> g(pathsMutex_);
    auto [first, last] = listenerPaths_.equal_range(path);
    if (first == last)
        return 404;
    for (auto it = first; it != last; ++it)
        if (it->second.count(peer))
            return 0;
    return 403;
}

void MDSHttpServer::handleRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                                  const std::string& peer) {
    if (request.isPOST())
        handlePOSTRequest(request, response, peer);
    else if (request.isGET())
        response.setStatus(405);
    else
        response.setStatus(400);
}

std::string MDSHttpServer::getURL() {
    std::string host = MDSSettings::receiverAdvertisedHost();
    if (host.empty())
        host = mdsLocalHostName();
    // Uses the port given to the constructor, not the front's; Instance passes only ports above 0,
    // so no ephemeral port is involved.
    return "http://" + host + ":" + std::to_string(port_);
}

void MDSHttpServer::handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                                      const std::string& peer) {
    static const char* const kName = "MDSHttpServer::handlePOSTRequest";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Incoming POST request");
    const std::string path = request.getUri().getUTF8();
    // Only the paths of registered listeners take notifications, and only from their server:
    // the JMF stamp is no secret.
    if (const int status = refusal(path, peer); status != 0) {
        if (status == 403)
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      MDS_THREAD_PREFIX << "Notification from " << DBG::narrow(peer)
                                        << " refused: not the listener's server");
        response.setStatus(status);
        return;
    }
    const std::string requestURL = getURL() + path;
    try {
        // The whole field: a package's boundary is one of its parameters.
        JDF::WString contentType;
        request.getHeader("Content-Type", contentType);
        std::shared_ptr<KJDF::JMFContainer> jmf =
            KJDF::JMFContainer::read(request.getBodyStream(), contentType);
        if (!jmf)
            throw std::runtime_error("empty JMF package");
        std::shared_ptr<KJDF::JMFContainer> answer = KJDF::JMFContainer::create();
        const JDF::KElement root = jmf->getDocument().GetRoot();
        const std::vector<JDF::KElement> signals = root.GetChildElements("Signal");
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  MDS_THREAD_PREFIX << "JMF Message with " << signals.size() << " signals");
        // Signals are handled one by one without rollback: if a later one throws, the events
        // already queued stay queued although the sender gets 500. Signals of another type are
        // skipped and still acknowledged with 200.
        for (const JDF::KElement& signal : signals) {
            const std::string type = attr(signal, "Type");
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      MDS_THREAD_PREFIX << "Processing signal of type " << DBG::narrow(type));
            if (type != "Notification")
                continue;
            const JDF::KElement notification = signal.GetElement("Notification");
            if (notification.isNull() || attr(notification, "Type") != "MDSStorage")
                continue;
            const std::vector<JDF::KElement> children = notification.GetChildElements();
            // The first child is taken whatever its name; without children a null element stands
            // in and its attributes read as empty.
            const JDF::KElement change = children.empty() ? JDF::KElement() : children.front();
            // A full queue drops what comes, before anything is made of it.
            if (dispatcher_.isFull()) {
                // A dropped event does not change the answer: the sender still gets 200.
                noteDropped(dispatcher_.countDropped());
                continue;
            }
            auto event = std::make_unique<MDSChangeEventImpl>();
            event->setRequestURL(requestURL);
            event->setDataType(attr(change, "dataType"));
            event->setAction(attr(change, "action"));
            event->setID(attr(change, "id"));
            event->setServerHostName(mdsLowerCase(attr(change, "ServerHostName")));
            const JDF::KElement client =
                change.isNull() ? JDF::KElement() : change.GetElement("ClientInfo");
            // Only the exact text "false" marks a foreign event; a missing ClientInfo or attribute
            // counts as own.
            event->ownEvent = attr(client, "OwnEvent") != "false";
            event->setClientHostName(attr(client, "ClientHostName"));
            event->setClientName(attr(client, "ClientName"));
            const JDF::KElement data =
                change.isNull() ? JDF::KElement() : change.GetElement("XMLDATA");
            XMLDataPtr record(new XMLData(attr(data, "XMLContent"), attr(data, "DataTypeID"),
                                          attr(data, "DataVersion"), attr(data, "PrivatServerInfo"),
                                          attr(data, "UserAccessRights"),
                                          attr(data, "DataAccessRights")));
            // Without an XMLDATA element the event carries no data object, and the record built
            // above goes unused.
            if (!data.isNull())
                event->setMDData(MDDataFactory::getInstance()->createMDData(nullptr, record));
            // Copied out first, because the event is moved into the queue and the messages below
            // still need its type.
            const std::string dataType = event->getDataType();
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      MDS_THREAD_PREFIX << "About to queue MDS event with DataTypeID '"
                                        << DBG::narrow(dataType) << "'");
            const int n = dispatcher_.queueEvent(std::move(event));
            // A negative result means the event was not queued: other workers may have filled the
            // queue since the isFull check.
            if (n < 0) {
                // Otherwise n is the number queued for this data type; 200 is still logged at
                // DEBUG, 201 raises the warning.
                noteDropped(dispatcher_.droppedEvents());
            } else if (n > 200) {
                DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                          MDS_THREAD_PREFIX << "Succesfully queued MDS event.");
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          MDS_THREAD_PREFIX << "There are " << n << " of DataTypeID '"
                                            << DBG::narrow(dataType) << "' queued.");
            } else {
                DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                          MDS_THREAD_PREFIX << "Succesfully queued MDS event. There are " << n
                                            << " of DataTypeID '" << DBG::narrow(dataType)
                                            << "' queued.");
            }
        }
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Request completely processed");
        // Has its own handler so that a failure while writing the answer replaces the 200 already
        // set with 500.
        try {
            response.setStatus(200);
            answer->write(response);
            response.setHeader("Content-Type", answer->getWrittenContentType());
            DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Acknowledged Notification");
        } catch (...) {
            response.setStatus(500);
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      MDS_THREAD_PREFIX << "Return STATUS_500_INTERNAL_SERVER_ERROR");
        }
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  MDS_THREAD_PREFIX << "An exception of type '" << DBG::narrow(e.what())
                                    << "' occured.");
        // Malformed or refused JMF: the sender learns of it, the receiver serves on.
        response.setStatus(500);
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  MDS_THREAD_PREFIX << "An unidentified exception occured.");
        response.setStatus(500);
    }
    DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "POSTrequest completely handled.");
}
