#include "md_server.h"

#include "MDSH.h"
#include "MDSManagementH.h"
#include "md_log.h"

#include "infra/jmf_container.h"
#include "jdf/exception.h"
#include "jdf/jdf_parser.h"
#include "jdf/kelement.h"
#include "jdf/url.h"
#include "masterdata/mds_data_types.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

// libgsoap++ sets every new context to this table; each request installs the server's own.
SOAP_NMAC struct Namespace namespaces[] = MDS_NAMESPACE_ROWS("urn:folioprep:masterdata");

namespace {

const char* const kDataPath = "/MasterDataService-J/services/XMLService";
const char* const kManagementPath = "/MasterDataService-J/services/XMLManagementService";
const char* const kPutPath = "/MasterDataService-J/Content/Put";
const char* const kGetPath = "/MasterDataService-J/Content/Get";
// A ticket that is not exactly one handed out is parsed only up to this size.
const std::size_t kMaxTicketParse = 512;

std::string& implURI() {
    static std::string uri = "urn:folioprep:masterdata";
    return uri;
}

Namespace* table() {
    static Namespace t[6];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 6; ++i)
            t[i] = namespaces[i];
        t[4].ns = implURI().c_str();
    });
    return t;
}

thread_local std::string tlsPeer;
thread_local std::string tlsRequestID;
// Set by deferCurrentRequest while a SOAP call runs; the call's answer is then dropped.
thread_local std::optional<std::chrono::steady_clock::time_point> tlsDeferUntil;

std::string requestBody(KJDF::HttpRequest& r) {
    JDF::InputStream& in = r.getBodyStream();
    std::string out;
    char buf[16384];
    for (;;) {
        const long n = in.read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string requestHeader(KJDF::HttpRequest& r, const char* name, bool& present) {
    JDF::WString v;
    present = r.getHeader(name, v);
    return v.getUTF8();
}

// The bytes of a request's header fields as they came ("Name: value" and a line end each).
std::size_t headBytes(const KJDF::HttpRequest& request) {
    const JDF::MessageHeader& h = request.getHeaders();
    std::size_t n = 0;
    for (std::size_t i = 0; i < h.getNumKeys(); ++i)
        n += h.getKey(i).size() + h.getValue(i).size() + 4;
    return n;
}

MDSHttpFrontSettings frontSettings(const MDServerOptions& options) {
    MDSHttpFrontSettings s = options.front;
    s.bindAddress = options.bindAddress;
    s.port = options.port;
    // The content requests carry a whole item in a header line.
    s.limits.maxHeaderLine = std::max<std::size_t>(s.limits.maxHeaderLine, 4u << 20);
    s.limits.maxRequestLine = 8192;
    s.maxHeadBytes = std::max<std::size_t>(s.maxHeadBytes, 8u << 20);
    if (!s.onEvent)
        s.onEvent = [](const std::string& peer, const std::string& what) {
            mdLog("connection from " + peer + ": " + what);
        };
    return s;
}

} // namespace

void mdServerSetImplNamespace(const std::string& uri) {
    implURI() = uri;
}

MDServer::MDServer(const MDServerOptions& options, MDStore& store)
    : options_(options), store_(store),
      guard_(options.logonDelay, options.logonDelayMax, options.logonPeerGrace),
      notifier_(options.notifier,
                [this](const std::string& url, const std::string& why) {
                    dropListener(url, why);
                }),
      front_(frontSettings(options),
             [this](KJDF::HttpRequest& rq, KJDF::HttpResponse& rs, const std::string& peer) {
                 serve(rq, rs, peer);
             }) {
    mdServerSetImplNamespace(options.implNamespace);
    seedMeta();
}

MDServer::~MDServer() {
    stop(std::chrono::milliseconds::max());
}

void MDServer::start() {
    notifier_.start();
    front_.start();
}

bool MDServer::stop(std::chrono::milliseconds grace) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
    notifier_.stop();
    return front_.stop(grace);
}

bool MDServer::waitForShutdown(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, wait, [&] { return shutdown_.load(); });
}

void MDServer::requestShutdown() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
}

void MDServer::pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms),
                   [&] { return shutdown_.load() || front_.stopping(); });
}

const std::string& MDServer::currentPeer() {
    return tlsPeer;
}

void MDServer::deferCurrentRequest(std::chrono::steady_clock::time_point until) {
    tlsDeferUntil = until;
}

int MDServer::currentDeferrals() {
    return MDSHttpFront::deferrals();
}

void MDServer::seedMeta() {
    // A new store gets its "Meta" items: the data types this server supports.
    if (!store_.ofType("Meta").empty())
        return;
    std::vector<MDItem> items;
    int n = 0;
    for (const char* t : kMDSDataTypes) {
        if (options_.omitTypes.count(t))
            continue;
        MDItem item;
        item.id = "meta-" + std::to_string(++n);
        item.type = "Meta";
        item.version = "1.0";
        item.content = std::string("<Meta DataTypeID=\"") + t + "\"/>";
        stampContent(item);
        items.push_back(item);
    }
    store_.insert(items);
}

JDF::JDFDoc MDServer::parse(const std::string& xml, const JDF::XMLBounds& bounds) const {
    JDF::JDFParser p;
    p.m_maxBytes = bounds.maxBytes;
    p.m_maxDepth = bounds.maxDepth;
    p.m_maxNodes = bounds.maxNodes;
    return p.ParseString(xml);
}

bool MDServer::stampContent(MDItem& item) const {
    try {
        JDF::JDFDoc d = parse(item.content, options_.itemBounds);
        JDF::KElement root = d.GetRoot();
        root.SetAttribute("ID", JDF::WString::fromUTF8(item.id));
        root.SetAttribute("ChangeCount",
                          JDF::WString::valueOf(static_cast<long long>(item.changeCount)));
        item.content = d.Write2String(false);
        return true;
    } catch (...) {
        return false;
    }
}

std::string MDServer::openSession(const MDSession& session) {
    MDSession s = session;
    s.guid = mdRandomHex(16);
    const auto now = std::chrono::steady_clock::now();
    s.lastUsed = now;
    std::lock_guard<std::mutex> g(mutex_);
    endIdleSessionsLocked(now);
    std::set<std::string>& mine = sessionsOfUser_[s.user];
    while (!mine.empty() && mine.size() >= std::max<std::size_t>(1, options_.maxSessionsPerUser)) {
        auto oldest = sessions_.end();
        for (const std::string& guid : mine) {
            auto it = sessions_.find(guid);
            if (it != sessions_.end() &&
                (oldest == sessions_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        }
        if (oldest == sessions_.end())
            break;
        endSessionLocked(oldest, "its user opened " + std::to_string(options_.maxSessionsPerUser) +
                                     " sessions after it");
    }
    sessionsOfUser_[s.user].insert(s.guid);
    const std::string guid = s.guid;
    sessions_[guid] = std::move(s);
    return "<SessionTicket GUID=\"" + guid + "\"/>";
}

std::string MDServer::guidOfTicket(const std::string& ticket) const {
    // The ticket as handed out, else the same written another way (quotes, blanks, a
    // declaration), which is still short.
    static const std::string head = "<SessionTicket GUID=\"", tail = "\"/>";
    if (ticket.size() == head.size() + 32 + tail.size() &&
        ticket.compare(0, head.size(), head) == 0 &&
        ticket.compare(head.size() + 32, tail.size(), tail) == 0)
        return ticket.substr(head.size(), 32);
    if (ticket.empty() || ticket.size() > kMaxTicketParse)
        return {};
    try {
        return parse(ticket, {kMaxTicketParse, 2, 8}).GetRoot().GetAttribute("GUID").getUTF8();
    } catch (...) {
        return {};
    }
}

bool MDServer::session(const std::string& ticket, MDSession& session) {
    const std::string guid = guidOfTicket(ticket);
    if (guid.empty())
        return false;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return false;
    if (now - it->second.lastUsed > options_.sessionIdle) {
        endSessionLocked(it, "idle");
        return false;
    }
    it->second.lastUsed = now;
    session = it->second;
    return true;
}

bool MDServer::endSession(const std::string& guid, const std::string& why) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return false;
    endSessionLocked(it, why);
    return true;
}

std::size_t MDServer::sessionCount() {
    std::lock_guard<std::mutex> g(mutex_);
    return sessions_.size();
}

void MDServer::endSessionLocked(std::map<std::string, MDSession>::iterator it,
                                const std::string& why) {
    const std::string guid = it->first;
    mdLog("session of " + mdLogQuote(it->second.user) + " from " + it->second.peer +
          " ended: " + why);
    if (auto u = sessionsOfUser_.find(it->second.user); u != sessionsOfUser_.end()) {
        u->second.erase(guid);
        if (u->second.empty())
            sessionsOfUser_.erase(u);
    }
    sessions_.erase(it);
    for (auto l = listeners_.begin(); l != listeners_.end();) {
        if (l->sessionGUID == guid) {
            notifier_.forget(l->url);
            l = listeners_.erase(l);
        } else {
            ++l;
        }
    }
}

void MDServer::endIdleSessionsLocked(std::chrono::steady_clock::time_point now) {
    // Once a second at most: a logon does not walk every session.
    if (now - lastIdleSweep_ < std::chrono::seconds(1))
        return;
    lastIdleSweep_ = now;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        auto next = std::next(it);
        if (now - it->second.lastUsed > options_.sessionIdle)
            endSessionLocked(it, "idle");
        it = next;
    }
}

MDServer::Replay MDServer::claimRequest(const std::string& guid, const std::string& requestID,
                                        std::vector<std::string>& items) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end() || requestID.empty())
        return Replay::New;
    std::deque<MDSession::Request>& requests = it->second.requests;
    for (const MDSession::Request& r : requests)
        if (r.id == requestID) {
            items = r.items;
            return r.done ? Replay::Done : Replay::Running;
        }
    while (!requests.empty() &&
           requests.size() >= std::max<std::size_t>(1, options_.requestsPerSession))
        requests.pop_front();
    requests.push_back({requestID, false, {}});
    return Replay::New;
}

void MDServer::finishRequest(const std::string& guid, const std::string& requestID,
                             const std::vector<std::string>& items) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return;
    for (MDSession::Request& r : it->second.requests)
        if (r.id == requestID) {
            r.done = true;
            r.items = items;
        }
}

void MDServer::forgetRequest(const std::string& guid, const std::string& requestID) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return;
    std::deque<MDSession::Request>& requests = it->second.requests;
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [&](const MDSession::Request& r) { return r.id == requestID; }),
                   requests.end());
}

const std::string& MDServer::currentRequestID() {
    return tlsRequestID;
}

void MDServer::notePasswordShown(const std::string& guid, const std::string& user, bool shown) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return;
    MDSession& s = it->second;
    if (shown)
        s.passwordProofs[user] = std::chrono::steady_clock::now() + options_.passwordProofTime;
    else
        s.passwordProofs.erase(user);
}

bool MDServer::takePasswordProof(const std::string& guid, const std::string& user) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (it == sessions_.end())
        return false;
    MDSession& s = it->second;
    auto p = s.passwordProofs.find(user);
    if (p == s.passwordProofs.end())
        return false;
    const bool inTime = std::chrono::steady_clock::now() < p->second;
    s.passwordProofs.erase(p);
    return inTime;
}

int MDServer::addListener(const MDListener& listener) {
    try {
        JDF::URL url(JDF::WString::fromUTF8(listener.url));
        if (url.getProtocol().getUTF8() != "http" ||
            !options_.notifyHosts.count(url.getHost().getUTF8()))
            return kMDBadListener;
        // A receiver on the same host takes what this server posts to a session's path: only
        // the session itself may have its path posted to, for the type it listens to.
        const std::string own = "/MDS/" + listener.sessionGUID + "/" + listener.dataTypeID;
        if (listener.sessionGUID.empty() || url.getPath().getUTF8() != own ||
            !url.getQuery().empty())
            return kMDNotAllowed;
    } catch (...) {
        return kMDBadListener;
    }
    std::lock_guard<std::mutex> g(mutex_);
    const std::size_t mine = static_cast<std::size_t>(
        std::count_if(listeners_.begin(), listeners_.end(),
                      [&](const MDListener& l) { return l.sessionGUID == listener.sessionGUID; }));
    if (mine >= options_.maxListenersPerSession || listeners_.size() >= options_.maxListeners)
        return kMDBadListener;
    // Another session's URL is not taken over.
    for (const MDListener& l : listeners_)
        if (l.url == listener.url && l.sessionGUID != listener.sessionGUID)
            return kMDNotAllowed;
    listeners_.push_back(listener);
    return 0;
}

bool MDServer::removeListener(const std::string& url, const std::string& sessionGUID) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const MDListener& l : listeners_)
        if (l.url == url && l.sessionGUID != sessionGUID)
            return false;
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const MDListener& l) { return l.url == url; }),
                     listeners_.end());
    notifier_.forget(url);
    return true;
}

void MDServer::dropListener(const std::string& url, const std::string& why) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                        [&](const MDListener& l) { return l.url == url; }),
                         listeners_.end());
    }
    mdLog("listener " + mdLogQuote(url) + " dropped after repeated failures (" + why + ")");
}

void MDServer::notify(const MDItem& item, const std::string& action,
                      const std::string& causingGUID) {
    std::vector<MDListener> targets;
    MDSession causing;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const MDListener& l : listeners_)
            if (l.dataTypeID == item.type)
                targets.push_back(l);
        if (targets.empty())
            return;
        if (auto t = sessions_.find(causingGUID); t != sessions_.end())
            causing = t->second;
    }
    for (const MDListener& l : targets) {
        try {
            std::shared_ptr<KJDF::JMFContainer> jmf = KJDF::JMFContainer::create();
            JDF::KElement root = jmf->getDocument().GetRoot();
            JDF::KElement signal = root.AppendElement("Signal");
            signal.SetAttribute("Type", "Notification");
            JDF::KElement n = signal.AppendElement("Notification");
            n.SetAttribute("Type", "MDSStorage");
            JDF::KElement change = n.AppendElement("MDSChange");
            change.SetAttribute("dataType", JDF::WString::fromUTF8(item.type));
            change.SetAttribute("action", JDF::WString::fromUTF8(action));
            change.SetAttribute("id", JDF::WString::fromUTF8(item.id));
            change.SetAttribute("ServerHostName", JDF::WString::fromUTF8(options_.bindAddress));
            JDF::KElement client = change.AppendElement("ClientInfo");
            client.SetAttribute("OwnEvent", l.sessionGUID == causingGUID ? "true" : "false");
            client.SetAttribute("ClientHostName", JDF::WString::fromUTF8(causing.clientHost));
            client.SetAttribute("ClientName", JDF::WString::fromUTF8(causing.clientName));
            JDF::KElement data = change.AppendElement("XMLDATA");
            data.SetAttribute("XMLContent", JDF::WString::fromUTF8(item.content));
            data.SetAttribute("DataTypeID", JDF::WString::fromUTF8(item.type));
            data.SetAttribute("DataVersion", JDF::WString::fromUTF8(item.version));
            data.SetAttribute("PrivatServerInfo", JDF::WString::fromUTF8(item.privatServerInfo));
            data.SetAttribute("UserAccessRights", MDCaller{l.user, l.admin}.rights(item));
            data.SetAttribute("DataAccessRights", MDCaller::kAllRights);
            JDF::ByteArrayOutputStream body;
            jmf->write(body);
            notifier_.post(l.url, body.toString(), jmf->getWrittenContentType().getUTF8());
        } catch (...) {
            // A notification that cannot be written is not sent; the change stands.
        }
    }
}

int MDServer::nextCall(const std::string& op) {
    std::lock_guard<std::mutex> g(mutex_);
    return ++calls_[op];
}

void MDServer::serve(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                     const std::string& peer) {
    tlsPeer = peer;
    bool present = false;
    tlsRequestID = requestHeader(request, "X-Request-ID", present);
    // A request ID is the client's random text, not an item: a long one is junk.
    if (tlsRequestID.size() > 128)
        tlsRequestID.clear();
    const std::string path = request.getUri().getUTF8();
    if (path != kPutPath && path != kGetPath && headBytes(request) > options_.maxServiceHeadBytes) {
        response.setStatus(431);
        return;
    }
    if (request.isPOST()) {
        const bool data = path == kDataPath;
        if (!data && path != kManagementPath) {
            response.setStatus(404);
            return;
        }
        serveSoap(!data, requestBody(request), response);
    } else if (request.isGET()) {
        if (path == kGetPath)
            content(false, request, response);
        else
            response.setStatus(404);
    } else if (request.getMethod().equalsIgnoreCase("PUT")) {
        if (path == kPutPath)
            content(true, request, response);
        else
            response.setStatus(404);
    } else {
        response.setStatus(400);
    }
}

void MDServer::content(bool put, KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    // The nine headers of a content request, each required.
    static const char* const kHeaders[] = {
        "connection",  "MIME-Version", "Content-type",  "Content-transfer-encoding", "DataTypeID",
        "DataVersion", "MDData",       "SessionTicket", "PrivatServerInfo"};
    std::map<std::string, std::string> h;
    for (const char* name : kHeaders) {
        bool present = false;
        h[name] = requestHeader(request, name, present);
        if (!present) {
            response.setStatus(400);
            return;
        }
    }
    MDSession session;
    if (!this->session(h["SessionTicket"], session)) {
        response.setStatus(403);
        return;
    }
    std::string id;
    try {
        id = parse(h["MDData"], options_.itemBounds).GetRoot().GetAttribute("ID").getUTF8();
    } catch (...) {
    }
    MDItem item;
    if (id.empty() || !store_.get(id, item) || item.type != h["DataTypeID"]) {
        response.setStatus(404);
        return;
    }
    if (put) {
        const MDCaller caller{session.user, session.admin};
        if (locked_ && !caller.admin) {
            response.setStatus(503);
            return;
        }
        MDItem stored;
        const MDStoreResult r = store_.putBinary(
            id, requestBody(request), caller, [this](MDItem& i) { return stampContent(i); }, stored);
        if (r == MDStoreResult::Denied) {
            response.setStatus(403);
            return;
        }
        if (r != MDStoreResult::Ok) {
            response.setStatus(404);
            return;
        }
        notify(stored, "w", session.guid);
        response.setStatus(200);
        return;
    }
    std::string bytes;
    if (!store_.getBinary(id, bytes)) {
        response.setStatus(404);
        return;
    }
    response.setHeader("Content-Type", "application/octetstream");
    response.write(bytes.data(), static_cast<long>(bytes.size()));
    response.setStatus(200);
}

void MDServer::serveSoap(bool management, const std::string& body, KJDF::HttpResponse& response) {
    std::istringstream in(body);
    std::ostringstream out;
    soap* s = soap_new1(SOAP_C_UTFSTRING);
    soap_set_namespaces(s, table());
    soap_set_imode(s, SOAP_ENC_PLAIN);
    soap_set_omode(s, SOAP_ENC_PLAIN);
    s->maxlevel = options_.soapMaxLevel;
    s->maxoccurs = options_.soapMaxOccurs;
    s->is = &in;
    s->os = &out;
    s->user = this;
    bool drop = false;
    if (soap_begin_serve(s) == SOAP_OK && soap_peek_element(s) == SOAP_OK) {
        std::string op = s->tag;
        op = op.substr(op.find(':') + 1);
        const int call = nextCall(op);
        if (auto slow = options_.slowMs.find(op); slow != options_.slowMs.end()) {
            mdLog("holding " + op + " for " + std::to_string(slow->second) + " ms as asked");
            pause(slow->second);
        }
        int fault = -1;
        if (auto f = options_.faults.find(op); f != options_.faults.end()) {
            if (auto c = f->second.find(call); c != f->second.end())
                fault = c->second;
            else if (auto every = f->second.find(0); every != f->second.end())
                fault = every->second;
        }
        if (auto d = options_.drops.find(op); d != options_.drops.end())
            drop = d->second.count(call) > 0;
        if (fault >= 0) {
            const std::string detail =
                fault == 0 ? std::string()
                           : "<impl:XMLServiceException><errorNumber>" + std::to_string(fault) +
                                 "</errorNumber><level>Error</level><detailErrorText>injected "
                                 "fault</detailErrorText></impl:XMLServiceException>";
            soap_receiver_fault(s, "Injected fault", detail.empty() ? nullptr : detail.c_str());
            soap_send_fault(s);
        } else if ((management ? MDSManagement::soap_serve_request(s)
                               : MDS::soap_serve_request(s)) != SOAP_OK) {
            soap_send_fault(s);
        }
    } else {
        soap_send_fault(s);
    }
    const bool failed = s->error != SOAP_OK;
    soap_destroy(s);
    soap_end(s);
    soap_free(s);
    // Outside the SOAP runtime's frames: the front puts the request aside.
    if (const auto until = std::exchange(tlsDeferUntil, std::nullopt))
        throw MDSHttpFront::Deferral{*until};
    if (drop)
        throw std::runtime_error("connection dropped after the request");
    const std::string answer = out.str();
    response.setHeader("Content-Type", "text/xml; charset=utf-8");
    response.write(answer.data(), static_cast<long>(answer.size()));
    response.setStatus(failed ? 500 : 200);
}
