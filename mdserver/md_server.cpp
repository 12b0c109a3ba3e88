#include "md_server.h"

#include "MDSH.h"
#include "MDSManagementH.h"

#include "infra/jmf_container.h"
#include "jdf/jdf_parser.h"
#include "jdf/kelement.h"
#include "jdf/url.h"
#include "masterdata/mds_data_types.h"

#include <chrono>
#include <sstream>
#include <thread>

// libgsoap++ sets every new context to this table; each request installs the server's own.
SOAP_NMAC struct Namespace namespaces[] = MDS_NAMESPACE_ROWS("urn:folioprep:masterdata");

namespace {

const char* const kDataPath = "/MasterDataService-J/services/XMLService";
const char* const kManagementPath = "/MasterDataService-J/services/XMLManagementService";
const char* const kPutPath = "/MasterDataService-J/Content/Put";
const char* const kGetPath = "/MasterDataService-J/Content/Get";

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

std::string readBody(JDF::InputStream& in) {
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

std::string header(KJDF::HttpRequest& r, const char* name, bool& present) {
    JDF::WString v;
    present = r.getHeader(name, v);
    return v.getUTF8();
}

std::string attributeOf(const std::string& xml, const char* name) {
    try {
        JDF::JDFParser p;
        JDF::JDFDoc d = p.ParseString(xml);
        return d.GetRoot().GetAttribute(name).getUTF8();
    } catch (...) {
        return std::string();
    }
}

} // namespace

void mdServerSetImplNamespace(const std::string& uri) {
    implURI() = uri;
}

MDServer::MDServer(const MDServerOptions& options, MDStore& store)
    : KJDF::HttpServer(options.port, false, 50,
                       [&] {
                           KJDF::HttpServerSettings s;
                           s.bindAddress = JDF::WString::fromUTF8(options.bindAddress);
                           // The content requests carry a whole item in a header line.
                           s.limits.maxHeaderLine = 4 << 20;
                           s.limits.maxRequestLine = 8192;
                           return s;
                       }()),
      options_(options), store_(store) {
    mdServerSetImplNamespace(options.implNamespace);
    seedMeta();
}

MDServer::~MDServer() {
    shutdown();
}

void MDServer::seedMeta() {
    // A new store gets its "Meta" items: the data types this server supports.
    if (!store_.ofType("Meta").empty())
        return;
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
        store_.put(item);
    }
}

bool MDServer::stampContent(MDItem& item) {
    try {
        JDF::JDFParser p;
        JDF::JDFDoc d = p.ParseString(item.content);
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
    const std::string guid = mdRandomHex(16);
    std::lock_guard<std::mutex> g(mutex_);
    sessions_[guid] = session;
    return "<SessionTicket GUID=\"" + guid + "\"/>";
}

bool MDServer::session(const std::string& ticket, std::string& guid, MDSession& session) {
    guid = attributeOf(ticket, "GUID");
    std::lock_guard<std::mutex> g(mutex_);
    auto it = sessions_.find(guid);
    if (guid.empty() || it == sessions_.end())
        return false;
    session = it->second;
    return true;
}

bool MDServer::addListener(const MDListener& listener) {
    try {
        JDF::URL url(JDF::WString::fromUTF8(listener.url));
        if (url.getProtocol().getUTF8() != "http" ||
            !options_.notifyHosts.count(url.getHost().getUTF8()))
            return false;
    } catch (...) {
        return false;
    }
    std::lock_guard<std::mutex> g(mutex_);
    listeners_.push_back(listener);
    return true;
}

void MDServer::removeListener(const std::string& url) {
    std::lock_guard<std::mutex> g(mutex_);
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const MDListener& l) { return l.url == url; }),
                     listeners_.end());
}

void MDServer::notify(const MDItem& item, const std::string& action,
                      const std::string& causingGUID) {
    std::vector<MDListener> targets;
    std::map<std::string, MDSession> sessions;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const MDListener& l : listeners_)
            if (l.dataTypeID == item.type)
                targets.push_back(l);
        sessions = sessions_;
    }
    const MDSession& causing = sessions[causingGUID];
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
            data.SetAttribute("UserAccessRights", "{D}{E}");
            data.SetAttribute("DataAccessRights", "{D}{E}");
            JDF::ByteArrayOutputStream body;
            jmf->write(body);
            JDF::URL url(JDF::WString::fromUTF8(l.url));
            std::unique_ptr<JDF::URLConnection> c = url.openConnection();
            auto* http = dynamic_cast<JDF::HttpURLConnection*>(c.get());
            if (!http)
                continue;
            http->setConnectTimeout(5000);
            http->setReadTimeout(10000);
            http->setRequestMethod("POST");
            http->setDoOutput(true);
            http->setRequestProperty("Content-Type", jmf->getWrittenContentType());
            const std::string bytes = body.toString();
            http->getOutputStream().write(bytes.data(), static_cast<long>(bytes.size()));
            http->connect();
            http->getResponseCode();
        } catch (...) {
            // A listener that cannot be reached misses the notification.
        }
    }
}

int MDServer::nextCall(const std::string& op) {
    std::lock_guard<std::mutex> g(mutex_);
    return ++calls_[op];
}

void MDServer::handleRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    if (request.getMethod().equalsIgnoreCase("PUT")) {
        if (request.getUri().getUTF8() == kPutPath)
            content(true, request, response);
        else
            response.setStatus(404);
        return;
    }
    KJDF::HttpServer::handleRequest(request, response);
}

void MDServer::handleGETRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    if (request.getUri().getUTF8() == kGetPath)
        content(false, request, response);
    else
        response.setStatus(404);
}

void MDServer::content(bool put, KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    // The nine headers of a content request, each required.
    static const char* const kHeaders[] = {
        "connection",  "MIME-Version", "Content-type",  "Content-transfer-encoding", "DataTypeID",
        "DataVersion", "MDData",       "SessionTicket", "PrivatServerInfo"};
    std::map<std::string, std::string> h;
    for (const char* name : kHeaders) {
        bool present = false;
        h[name] = header(request, name, present);
        if (!present) {
            response.setStatus(400);
            return;
        }
    }
    std::string guid;
    MDSession session;
    if (!this->session(h["SessionTicket"], guid, session)) {
        response.setStatus(403);
        return;
    }
    MDItem item;
    const std::string id = attributeOf(h["MDData"], "ID");
    if (id.empty() || !store_.get(id, item) || item.type != h["DataTypeID"]) {
        response.setStatus(404);
        return;
    }
    if (put) {
        store_.setBinary(id, readBody(request.getBodyStream()));
        ++item.changeCount;
        stampContent(item);
        store_.put(item);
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

void MDServer::handlePOSTRequest(KJDF::HttpRequest& request, KJDF::HttpResponse& response) {
    const std::string path = request.getUri().getUTF8();
    const bool data = path == kDataPath;
    if (!data && path != kManagementPath) {
        response.setStatus(404);
        return;
    }
    serveSoap(!data, readBody(request.getBodyStream()), response);
}

void MDServer::serveSoap(bool management, const std::string& body, KJDF::HttpResponse& response) {
    std::istringstream in(body);
    std::ostringstream out;
    soap* s = soap_new1(SOAP_C_UTFSTRING);
    soap_set_namespaces(s, table());
    soap_set_imode(s, SOAP_ENC_PLAIN);
    soap_set_omode(s, SOAP_ENC_PLAIN);
    s->is = &in;
    s->os = &out;
    s->user = this;
    bool drop = false;
    if (soap_begin_serve(s) == SOAP_OK && soap_peek_element(s) == SOAP_OK) {
        std::string op = s->tag;
        op = op.substr(op.find(':') + 1);
        const int call = nextCall(op);
        if (auto slow = options_.slowMs.find(op); slow != options_.slowMs.end())
            std::this_thread::sleep_for(std::chrono::milliseconds(slow->second));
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
    if (drop)
        throw std::runtime_error("connection dropped after the request");
    const std::string answer = out.str();
    response.setHeader("Content-Type", "text/xml; charset=utf-8");
    response.write(answer.data(), static_cast<long>(answer.size()));
    response.setStatus(failed ? 500 : 200);
}
