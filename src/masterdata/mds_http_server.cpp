#include "masterdata/mds_http_server.h"

#include "infra/dbg_client.h"
#include "infra/jmf_container.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_service.h"
#include "masterdata/mds_settings.h"

#include "jdf/kelement.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
MDSHttpServer*& instancePtr() {
    static MDSHttpServer* p = nullptr;
    return p;
}
bool& instanceRunning() {
    static bool running = false;
    return running;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string attr(const JDF::KElement& e, const char* name) {
    return e.isNull() ? std::string() : e.GetAttribute(name).getUTF8();
}

KJDF::HttpServerSettings receiverSettings() {
    KJDF::HttpServerSettings s;
    s.bindAddress = JDF::WString::fromUTF8(MDSSettings::receiverBindAddress());
    return s;
}

// The path of a listener URL ("http://host:port/MDS/..." gives "/MDS/...").
std::string pathOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string("/") : url.substr(slash);
}

} // namespace

#define MDS_THREAD_PREFIX "[" << DBG::currentThreadId() << "] "

MDSHttpServer::MDSHttpServer(int port)
    : KJDF::HttpServer(port, false, 50, receiverSettings()), port_(port) {}

MDSHttpServer::~MDSHttpServer() {
    shutdown();
}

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
    for (int port = MDSSettings::receiverFirstPort(); port > 0 && port < end; ++port) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "Trying to open JMF-Receiver at port " << port);
        try {
            auto receiver = std::make_unique<MDSHttpServer>(port);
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

void MDSHttpServer::StopInstance() {
    std::lock_guard<std::mutex> g(instanceMutex());
    if (instancePtr() && instanceRunning()) {
        instancePtr()->stop();
        instanceRunning() = false;
    }
}

void MDSHttpServer::start() {
    KJDF::HttpServer::start(true);
    dispatcher_.start();
}

void MDSHttpServer::stop() {
    dispatcher_.requestStop();
    shutdown();
}

void MDSHttpServer::registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                     const std::string& sessionID, bool wantsOwnEvents,
                                     const std::string& serverHostName) {
    {
        std::lock_guard<std::mutex> g(pathsMutex_);
        listenerPaths_.insert(pathOf(sessionID));
    }
    dispatcher_.registerCallBack(dataTypeID, listener, sessionID, wantsOwnEvents, serverHostName);
}

void MDSHttpServer::unregisterCallBack(const std::string& sessionID) {
    {
        std::lock_guard<std::mutex> g(pathsMutex_);
        listenerPaths_.erase(pathOf(sessionID));
    }
    dispatcher_.unregisterCallBack(sessionID);
}

bool MDSHttpServer::isListenerPath(const std::string& path) {
    std::lock_guard<std::mutex> g(pathsMutex_);
    return listenerPaths_.count(path) > 0;
}

std::string MDSHttpServer::getURL() {
    std::string host = MDSSettings::receiverAdvertisedHost();
    if (host.empty())
        host = mdsLocalHostName();
    return "http://" + host + ":" + std::to_string(port_);
}

void MDSHttpServer::handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    static const char* const kName = "MDSHttpServer::handlePOSTRequest";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Incoming POST request");
    const std::string path = request.getUri().getUTF8();
    // Only the paths of registered listeners take notifications.
    if (!isListenerPath(path)) {
        response.setStatus(404);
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
            const JDF::KElement change = children.empty() ? JDF::KElement() : children.front();
            auto event = std::make_unique<MDSChangeEventImpl>();
            event->setRequestURL(requestURL);
            event->setDataType(attr(change, "dataType"));
            event->setAction(attr(change, "action"));
            event->setID(attr(change, "id"));
            event->setServerHostName(lower(attr(change, "ServerHostName")));
            const JDF::KElement client =
                change.isNull() ? JDF::KElement() : change.GetElement("ClientInfo");
            event->ownEvent = attr(client, "OwnEvent") != "false";
            event->setClientHostName(attr(client, "ClientHostName"));
            event->setClientName(attr(client, "ClientName"));
            const JDF::KElement data =
                change.isNull() ? JDF::KElement() : change.GetElement("XMLDATA");
            XMLDataPtr record(new XMLData(attr(data, "XMLContent"), attr(data, "DataTypeID"),
                                          attr(data, "DataVersion"), attr(data, "PrivatServerInfo"),
                                          attr(data, "UserAccessRights"),
                                          attr(data, "DataAccessRights")));
            if (!data.isNull())
                event->setMDData(MDDataFactory::getInstance()->createMDData(nullptr, record));
            const std::string dataType = event->getDataType();
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      MDS_THREAD_PREFIX << "About to queue MDS event with DataTypeID '"
                                        << DBG::narrow(dataType) << "'");
            const int n = dispatcher_.queueEvent(std::move(event));
            if (n > 200) {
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
