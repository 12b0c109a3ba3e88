// The operations of the data and management services as the generated skeletons call them.
// Each checks the session ticket (but getVersion and logonMDS), works on the store and fills
// its response in the context's memory; failures are SOAP faults whose detail carries the
// server's error number.
#include "md_server.h"

#include "MDSH.h"
#include "MDSManagementH.h"

#include "jdf/jdf_parser.h"
#include "jdf/kelement.h"

#include <cstring>
#include <sstream>

namespace {

// Error numbers of this server.
enum {
    kLogonRefused = 101,
    kBadTicket = 102,
    kNotXML = 103,
    kUnknownItem = 104,
    kGone = 105,
    kBadListener = 106,
};

MDServer& server(soap* s) {
    return *static_cast<MDServer*>(s->user);
}

int fault(soap* s, int number, const std::string& text) {
    const std::string detail = "<impl:XMLServiceException><errorNumber>" + std::to_string(number) +
                               "</errorNumber><level>Error</level>"
                               "<detailErrorText>" +
                               text + "</detailErrorText></impl:XMLServiceException>";
    return soap_receiver_fault(s, text.c_str(), detail.c_str());
}

std::string bytes(const MDS::xsd__base64Binary* b) {
    return b && b->__ptr ? std::string(reinterpret_cast<const char*>(b->__ptr), b->__size)
                         : std::string();
}

std::string str(const char* s) {
    return s ? s : "";
}

char* dup(soap* s, const std::string& v) {
    return soap_strdup(s, v.c_str());
}

// The session behind a ticket, or a fault.
bool session(soap* s, const MDS::xsd__base64Binary* ticket, std::string& guid) {
    MDSession session;
    if (server(s).session(bytes(ticket), guid, session))
        return true;
    fault(s, kBadTicket, "invalid session ticket");
    return false;
}

MDS::xsd__base64Binary* binary(soap* s, const std::string& v) {
    auto* b = MDS::soap_new_xsd__base64Binary(s);
    b->__size = static_cast<int>(v.size());
    b->__ptr = static_cast<unsigned char*>(soap_malloc(s, v.size() + 1));
    std::memcpy(b->__ptr, v.data(), v.size());
    return b;
}

void toSoap(soap* s, const MDItem& item, MDS::impl__XMLData& d) {
    d.soap_default(s);
    d.dataTypeID = dup(s, item.type);
    d.dataVersion = dup(s, item.version);
    d.privatServerInfo = dup(s, item.privatServerInfo);
    d.XMLContent = binary(s, item.content);
    d.userAccessRights = dup(s, "{D}{E}");
    d.dataAccessRights = dup(s, "{D}{E}");
}

MDS::impl__XMLData* newRecord(soap* s, const MDItem& item) {
    auto* d = MDS::soap_new_impl__XMLData(s);
    toSoap(s, item, *d);
    return d;
}

MDS::ArrayOfXMLData* newArray(soap* s, const std::vector<MDItem>& items) {
    auto* a = MDS::soap_new_ArrayOfXMLData(s);
    a->soap_default(s);
    a->__size = static_cast<int>(items.size());
    a->__ptr = items.empty() ? nullptr : MDS::soap_new_impl__XMLData(s, a->__size);
    for (std::size_t i = 0; i < items.size(); ++i)
        toSoap(s, items[i], a->__ptr[i]);
    return a;
}

// The item a request record stands for: its "ID" from the content.
bool itemOf(soap* s, const MDS::impl__XMLData* d, MDItem& item) {
    if (!d) {
        fault(s, kUnknownItem, "no item");
        return false;
    }
    const std::string content = bytes(d->XMLContent);
    std::string id;
    try {
        JDF::JDFParser p;
        id = p.ParseString(content).GetRoot().GetAttribute("ID").getUTF8();
    } catch (...) {
        fault(s, kNotXML, "content is not XML");
        return false;
    }
    item.id = id;
    item.type = str(d->dataTypeID);
    item.version = str(d->dataVersion);
    item.content = content;
    item.privatServerInfo = str(d->privatServerInfo);
    return true;
}

bool matches(const std::string& value, const std::string& op, const std::string& lo,
             const std::string& type) {
    if (op == "EXIST")
        return true;
    if (type == "NUM") {
        double a = 0, b = 0;
        try {
            a = std::stod(value);
            b = std::stod(lo);
        } catch (...) {
            return false;
        }
        if (op == "EQUVAL")
            return a == b;
        if (op == "NOT_EQUVAL")
            return a != b;
        if (op == "GREATER")
            return a > b;
        if (op == "GREATER_EQUVAL")
            return a >= b;
        if (op == "LESS")
            return a < b;
        if (op == "LESS_EQUVAL")
            return a <= b;
        return false;
    }
    if (op == "EQUVAL")
        return value == lo;
    if (op == "NOT_EQUVAL")
        return value != lo;
    if (op == "GREATER")
        return value > lo;
    if (op == "GREATER_EQUVAL")
        return value >= lo;
    if (op == "LESS")
        return value < lo;
    if (op == "LESS_EQUVAL")
        return value <= lo;
    if (op == "STARTS_WITH")
        return value.rfind(lo, 0) == 0;
    if (op == "CONTAINS")
        return value.find(lo) != std::string::npos;
    return false;
}

// Items of a type that the query document selects.
std::vector<MDItem> select(MDServer& srv, const std::string& type, const std::string& query,
                           bool& ok) {
    ok = true;
    std::string name, op, lo, numType;
    bool criterion = false;
    if (!query.empty()) {
        try {
            JDF::JDFParser p;
            JDF::JDFDoc d = p.ParseString(query);
            JDF::KElement q = d.GetRoot().GetElement("AttributeQuery");
            if (!q.isNull()) {
                criterion = true;
                name = q.GetAttribute("name").getUTF8();
                numType = q.GetAttribute("type").getUTF8();
                JDF::KElement r = q.GetElement("Range");
                op = r.isNull() ? "" : r.GetAttribute("op").getUTF8();
                lo = r.isNull() ? "" : r.GetAttribute("lo").getUTF8();
            }
        } catch (...) {
            ok = false;
            return {};
        }
    }
    std::vector<MDItem> out;
    for (const MDItem& item : srv.store().ofType(type)) {
        if (!criterion) {
            out.push_back(item);
            continue;
        }
        try {
            JDF::JDFParser p;
            JDF::KElement root = p.ParseString(item.content).GetRoot();
            if (!root.HasAttribute(JDF::WString::fromUTF8(name)))
                continue;
            if (matches(root.GetAttribute(JDF::WString::fromUTF8(name)).getUTF8(), op, lo, numType))
                out.push_back(item);
        } catch (...) {
        }
    }
    return out;
}

// Stores a changed item: same type, next change count.
int store(soap* s, MDItem& item, const std::string& guid, MDItem& stored) {
    MDItem old;
    if (item.id.empty() || !server(s).store().get(item.id, old))
        return fault(s, kUnknownItem, "unknown item");
    item.type = old.type;
    item.changeCount = old.changeCount + 1;
    if (!MDServer::stampContent(item))
        return fault(s, kNotXML, "content is not XML");
    server(s).store().put(item);
    stored = item;
    server(s).notify(item, "w", guid);
    return SOAP_OK;
}

MDItem created(MDServer& srv, const std::string& type, const std::string& version) {
    MDItem item;
    item.id = srv.store().newID();
    item.type = type;
    item.version = version.empty() ? "1.0" : version;
    item.content = "<" + (type.empty() ? std::string("Item") : type) + "/>";
    MDServer::stampContent(item);
    srv.store().put(item);
    return item;
}

} // namespace

namespace MDS {

int impl__getVersion(soap* s, impl__getVersionResponse& out) {
    out.getVersionReturn =
        (server(s).options().versionMajor << 16) | server(s).options().versionMinor;
    return SOAP_OK;
}

int impl__logonMDS(soap* s, xsd__base64Binary* clientInfoStream, char* userName, char* password,
                   impl__logonMDSResponse& out) {
    if (!server(s).store().checkPassword(str(userName), str(password)))
        return fault(s, kLogonRefused, "logon refused");
    const std::string info = bytes(clientInfoStream);
    MDSession session;
    session.user = str(userName);
    try {
        JDF::JDFParser p;
        JDF::KElement root = p.ParseString(info).GetRoot();
        session.clientName = root.GetAttribute("ClientName").getUTF8();
        session.clientHost = root.GetAttribute("ClientHostName").getUTF8();
    } catch (...) {
        return fault(s, kNotXML, "client information is not XML");
    }
    out.logonMDSReturn = binary(s, server(s).openSession(session));
    return SOAP_OK;
}

int impl__create(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* ticket,
                 impl__createResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    const MDItem item = created(server(s), str(dataTypeID), str(dataVersion));
    server(s).notify(item, "c", guid);
    out.createReturn = newRecord(s, item);
    return SOAP_OK;
}

int impl__createMultiple(soap* s, char* dataTypeID, char* dataVersion, int count,
                         xsd__base64Binary* ticket, impl__createMultipleResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    std::vector<MDItem> items;
    for (int i = 0; i < count && i < 1000; ++i) {
        items.push_back(created(server(s), str(dataTypeID), str(dataVersion)));
        server(s).notify(items.back(), "c", guid);
    }
    out.createMultipleReturn = newArray(s, items);
    return SOAP_OK;
}

int impl__copy(soap* s, impl__XMLData* source, xsd__base64Binary* ticket, impl__copyResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    MDItem item, old;
    if (!itemOf(s, source, item))
        return s->error;
    if (!server(s).store().get(item.id, old))
        return fault(s, kUnknownItem, "unknown item");
    old.id = server(s).store().newID();
    old.changeCount = 0;
    MDServer::stampContent(old);
    server(s).store().put(old);
    server(s).notify(old, "c", guid);
    out.copyReturn = newRecord(s, old);
    return SOAP_OK;
}

int impl__getByID(soap* s, char* dataTypeID, char* dataVersion, char* ID, xsd__base64Binary* ticket,
                  impl__getByIDResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    MDItem item;
    if (server(s).store().get(str(ID), item) && item.type == str(dataTypeID))
        out.getByIDReturn = newRecord(s, item);
    return SOAP_OK;
}

int impl__getByIDList(soap* s, char* dataTypeID, char* dataVersion, char* IDlist,
                      xsd__base64Binary* ticket, impl__getByIDListResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    std::istringstream ids(str(IDlist));
    std::string id;
    std::vector<MDItem> items;
    while (ids >> id) {
        MDItem item;
        if (server(s).store().get(id, item) && item.type == str(dataTypeID))
            items.push_back(item);
    }
    out.getByIDListReturn = newArray(s, items);
    return SOAP_OK;
}

int impl__getChangeCount(soap* s, char* dataTypeID, char* dataVersion, char* ID,
                         xsd__base64Binary* ticket, impl__getChangeCountResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    MDItem item;
    if (!server(s).store().get(str(ID), item))
        return fault(s, kUnknownItem, "unknown item");
    out.getChangeCountReturn = item.changeCount;
    return SOAP_OK;
}

int impl__getServiceStatus(soap* s, xsd__base64Binary* ticket,
                           impl__getServiceStatusResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    out.getServiceStatusReturn = dup(s, "running");
    return SOAP_OK;
}

int impl__query(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* query,
                xsd__base64Binary* ticket, impl__queryResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    bool ok = true;
    std::vector<MDItem> items = select(server(s), str(dataTypeID), bytes(query), ok);
    if (!ok)
        return fault(s, kNotXML, "query is not XML");
    out.queryReturn = newArray(s, items);
    return SOAP_OK;
}

int impl__queryView(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* query,
                    xsd__base64Binary* ticket, impl__queryViewResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    // A view type "XView" shows the items of "X".
    std::string view = str(dataTypeID);
    std::string base = view.size() > 4 && view.compare(view.size() - 4, 4, "View") == 0
                           ? view.substr(0, view.size() - 4)
                           : view;
    bool ok = true;
    std::vector<MDItem> items = select(server(s), base, bytes(query), ok);
    if (!ok)
        return fault(s, kNotXML, "query is not XML");
    auto* a = soap_new_ArrayOfXMLView(s);
    a->soap_default(s);
    a->__size = static_cast<int>(items.size());
    a->__ptr = items.empty() ? nullptr : soap_new_impl__XMLView(s, a->__size);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string name;
        try {
            JDF::JDFParser p;
            name = p.ParseString(items[i].content).GetRoot().GetAttribute("Name").getUTF8();
        } catch (...) {
        }
        MDItem v = items[i];
        v.content = "<" + view + " Name=\"\" DataAccess=\"{D}{E}\"/>";
        MDServer::stampContent(v);
        try {
            JDF::JDFParser p;
            JDF::JDFDoc d = p.ParseString(v.content);
            d.GetRoot().SetAttribute("Name", JDF::WString::fromUTF8(name));
            v.content = d.Write2String(false);
        } catch (...) {
        }
        impl__XMLView& e = a->__ptr[i];
        e.soap_default(s);
        e.dataTypeID = dup(s, view);
        e.dataVersion = dup(s, "1.0");
        e.privatServerInfo = dup(s, v.privatServerInfo);
        e.XMLContent = binary(s, v.content);
        e.baseDataTypeID = dup(s, base);
    }
    out.queryViewReturn = a;
    return SOAP_OK;
}

int impl__update(soap* s, ArrayOfXMLData* changedDatas, xsd__base64Binary* ticket,
                 impl__updateResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    std::vector<MDItem> stored;
    for (int i = 0; changedDatas && changedDatas->__ptr && i < changedDatas->__size; ++i) {
        MDItem item, done;
        if (!itemOf(s, &changedDatas->__ptr[i], item))
            return s->error;
        if (store(s, item, guid, done) != SOAP_OK)
            return s->error;
        stored.push_back(done);
    }
    out.updateReturn = newArray(s, stored);
    return SOAP_OK;
}

int impl__updateOne(soap* s, impl__XMLData* changedData, xsd__base64Binary* ticket,
                    impl__updateOneResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    MDItem item, done;
    if (!itemOf(s, changedData, item) || store(s, item, guid, done) != SOAP_OK)
        return s->error;
    out.updateOneReturn = newRecord(s, done);
    return SOAP_OK;
}

int impl__remove(soap* s, ArrayOfXMLData* newData, xsd__base64Binary* ticket,
                 impl__removeResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    bool gone = false;
    for (int i = 0; newData && newData->__ptr && i < newData->__size; ++i) {
        MDItem item, old;
        if (!itemOf(s, &newData->__ptr[i], item))
            return s->error;
        if (!server(s).store().get(item.id, old)) {
            gone = true;
            continue;
        }
        server(s).store().remove(item.id);
        server(s).notify(old, "d", guid);
    }
    return gone ? fault(s, kGone, "already removed") : SOAP_OK;
}

int impl__removeOne(soap* s, impl__XMLData* data, xsd__base64Binary* ticket,
                    impl__removeOneResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    MDItem item, old;
    if (!itemOf(s, data, item))
        return s->error;
    if (!server(s).store().get(item.id, old))
        return fault(s, kGone, "already removed");
    server(s).store().remove(item.id);
    server(s).notify(old, "d", guid);
    return SOAP_OK;
}

int impl__addListener(soap* s, char* dataTypeID, char* dataVersion, char* clientURL,
                      xsd__base64Binary* ticket, impl__addListenerResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    if (!server(s).addListener(MDListener{str(dataTypeID), str(clientURL), guid}))
        return fault(s, kBadListener, "listener URL refused");
    return SOAP_OK;
}

int impl__addShutdownListener(soap* s, char* clientURL, xsd__base64Binary* ticket,
                              impl__addShutdownListenerResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    return SOAP_OK;
}

int impl__removeListener(soap* s, char* clientURL, xsd__base64Binary* ticket,
                         impl__removeListenerResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    server(s).removeListener(str(clientURL));
    return SOAP_OK;
}

int impl__checkUser(soap* s, char* userName, char* password, xsd__base64Binary* ticket,
                    impl__checkUserResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    out.checkUserReturn = server(s).store().checkPassword(str(userName), str(password));
    return SOAP_OK;
}

int impl__changeUserPassword(soap* s, char* userName, char* password, xsd__base64Binary* ticket,
                             impl__changeUserPasswordResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    if (!server(s).store().hasUser(str(userName)))
        return fault(s, kUnknownItem, "unknown user");
    server(s).store().setPassword(str(userName), str(password));
    return SOAP_OK;
}

int impl__shutdown(soap* s, xsd__base64Binary* ticket, char* strComment, LONG64 lTime,
                   impl__shutdownResponse& out) {
    std::string guid;
    if (!session(s, ticket, guid))
        return s->error;
    server(s).requestShutdown();
    return SOAP_OK;
}

} // namespace MDS

namespace MDSManagement {

namespace {

bool managementSession(soap* s, const xsd__base64Binary* ticket) {
    std::string guid;
    MDSession session;
    const std::string t =
        ticket && ticket->__ptr
            ? std::string(reinterpret_cast<const char*>(ticket->__ptr), ticket->__size)
            : std::string();
    if (server(s).session(t, guid, session))
        return true;
    fault(s, kBadTicket, "invalid session ticket");
    return false;
}

} // namespace

int impl__lockServer(soap* s, xsd__base64Binary* in0, impl__lockServerResponse& out) {
    if (!managementSession(s, in0))
        return s->error;
    server(s).setLocked(true);
    out.lockServerReturn = true;
    return SOAP_OK;
}

int impl__unlockServer(soap* s, xsd__base64Binary* in0, impl__unlockServerResponse& out) {
    if (!managementSession(s, in0))
        return s->error;
    server(s).setLocked(false);
    out.unlockServerReturn = true;
    return SOAP_OK;
}

int impl__getServerStatus(soap* s, xsd__base64Binary* in0, impl__getServerStatusResponse& out) {
    if (!managementSession(s, in0))
        return s->error;
    out.getServerStatusReturn = soap_strdup(s, "running");
    return SOAP_OK;
}

int impl__getDebugLevel(soap* s, xsd__base64Binary* in0, impl__getDebugLevelResponse& out) {
    if (!managementSession(s, in0))
        return s->error;
    out.getDebugLevelReturn = 0;
    return SOAP_OK;
}

int impl__setDebugLevel(soap* s, int in0, xsd__base64Binary* in1,
                        impl__setDebugLevelResponse& out) {
    return managementSession(s, in1) ? SOAP_OK : s->error;
}

int impl__setServerFlag(soap* s, char* in0, char* in1, xsd__base64Binary* in2,
                        impl__setServerFlagResponse& out) {
    return managementSession(s, in2) ? SOAP_OK : s->error;
}

int impl__restoreReferences(soap* s, char* in0, char* in1, char* in2, char* in3,
                            xsd__base64Binary* in4, impl__restoreReferencesResponse& out) {
    return managementSession(s, in4) ? SOAP_OK : s->error;
}

int impl__getDataTypeCoreInfos(soap* s, xsd__base64Binary* in0,
                               impl__getDataTypeCoreInfosResponse& out) {
    if (!managementSession(s, in0))
        return s->error;
    out.getDataTypeCoreInfosReturn = soap_new_ArrayOfDataTypeCore(s);
    out.getDataTypeCoreInfosReturn->soap_default(s);
    return SOAP_OK;
}

int impl__checkMasterDataStatus(soap* s, ArrayOfDataTypeCore* in0, xsd__base64Binary* in1,
                                impl__checkMasterDataStatusResponse& out) {
    if (!managementSession(s, in1))
        return s->error;
    out.checkMasterDataStatusReturn = soap_new_ArrayOfMasterDatasStatus(s);
    out.checkMasterDataStatusReturn->soap_default(s);
    return SOAP_OK;
}

} // namespace MDSManagement
