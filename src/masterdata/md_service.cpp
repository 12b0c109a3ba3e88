#include "masterdata/md_service.h"

#include "infra/dbg_client.h"
#include "masterdata/md_client_info.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_data_factory.h"
#include "masterdata/md_query.h"
#include "masterdata/mds_data_types.h"
#include "masterdata/mds_http_server.h"
#include "masterdata/mds_settings.h"
#include "masterdata/repeater_evaluator.h"
#include "masterdata/soap_wrapper.h"
#include "masterdata/xml_utils.h"

#include "MDSH.h"
#include "MDSManagementH.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <set>

namespace {

char* text(const std::string& s) {
    return const_cast<char*>(s.c_str());
}

std::string copyText(const char* s) {
    return s ? std::string(s) : std::string();
}

// Bytes (the session ticket, a query, the client information) as the binding passes them;
// they stay the caller's.
MDS::xsd__base64Binary bytesOf(const std::string& bytes) {
    MDS::xsd__base64Binary t;
    t.__ptr = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    t.__size = static_cast<int>(bytes.size());
    return t;
}

// A returned record's bytes as text; none where the record has none.
std::string contentOf(const MDS::xsd__base64Binary* bin) {
    if (!bin || !bin->__ptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bin->__ptr), bin->__size);
}

// Request records made from items; the texts and bytes live as long as the holder.
class SoapRecords {
public:
    void add(MDData* data) {
        auto h = std::make_unique<Holder>();
        if (data) {
            XMLDataPtr x = data->getXMLData();
            if (x) {
                h->type = x->dataTypeID;
                h->version = x->dataVersion;
                h->user = x->userAccessRights;
                h->rights = x->dataAccessRights;
                h->psi = x->privatServerInfo;
                h->content = x->content;
            }
        }
        h->bin.__ptr = reinterpret_cast<unsigned char*>(h->content.data());
        h->bin.__size = static_cast<int>(h->content.size());
        holders_.push_back(std::move(h));
    }
    void fill(MDS::impl__XMLData& r, std::size_t i) {
        Holder& h = *holders_[i];
        r.dataTypeID = text(h.type);
        r.dataVersion = text(h.version);
        r.userAccessRights = text(h.user);
        r.dataAccessRights = text(h.rights);
        r.privatServerInfo = text(h.psi);
        r.XMLContent = &h.bin;
    }

    // All items as one encoded array; entries holds its records.
    MDS::ArrayOfXMLData array(const std::vector<MDDataPtr>& items,
                              std::vector<MDS::impl__XMLData>& entries) {
        entries.assign(items.size(), MDS::impl__XMLData());
        for (std::size_t i = 0; i < items.size(); ++i) {
            add(items[i].get());
            fill(entries[i], holders_.size() - 1);
        }
        MDS::ArrayOfXMLData a;
        a.__ptr = entries.empty() ? nullptr : entries.data();
        a.__size = static_cast<int>(entries.size());
        a.__offset = 0;
        return a;
    }

private:
    struct Holder {
        std::string type, version, user, rights, psi, content;
        MDS::xsd__base64Binary bin;
    };
    std::vector<std::unique_ptr<Holder>> holders_;
};

XMLDataPtr toXMLDataRecord(const MDS::impl__XMLData& d) {
    return XMLDataPtr(new XMLData(contentOf(d.XMLContent), copyText(d.dataTypeID),
                                  copyText(d.dataVersion), copyText(d.privatServerInfo),
                                  copyText(d.userAccessRights), copyText(d.dataAccessRights)));
}

XMLViewPtr toXMLViewRecord(const MDS::impl__XMLView& d) {
    return XMLViewPtr(new XMLView(contentOf(d.XMLContent), copyText(d.dataTypeID),
                                  copyText(d.dataVersion), copyText(d.privatServerInfo)));
}

// One item per entry of a returned array, in the server's order.
void appendItems(IMDService* service, const MDS::ArrayOfXMLData* array,
                 std::vector<MDDataPtr>& items) {
    if (!array || !array->__ptr)
        return;
    for (int i = 0; i < array->__size; ++i)
        items.push_back(
            MDDataFactory::getInstance()->createMDData(service, toXMLDataRecord(array->__ptr[i])));
}

// The item of a returned record, or none.
MDDataPtr itemOf(IMDService* service, const MDS::impl__XMLData* record) {
    return record ? MDDataFactory::getInstance()->createMDData(service, toXMLDataRecord(*record))
                  : MDDataPtr();
}

std::uint32_t ticks() {
    return MDSSettings::clock().tickCount();
}

// The header of one creating request: the same on every attempt of it.
std::string requestIDHeader() {
    unsigned char bytes[16];
    std::random_device random;
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    std::string header = "X-Request-ID: ";
    static const char* const hex = "0123456789abcdef";
    for (unsigned char b : bytes) {
        header += hex[b >> 4];
        header += hex[b & 15];
    }
    return header;
}

// The frame every remote call of the service runs in: one runtime context, up to three
// attempts judged by RepeaterEvaluator, the outcome as an error record.
class CallFrame {
public:
    CallFrame(const char* name, const Namespace* table) : name_(name), soap_(table) {}

    // hasResult: the answer carries data, so error 105 on a repeat is no success for it.
    template <class F>
    bool run(const std::string& address, const std::string& callText, bool hasResult,
             MDSRepeat repeat, F&& call, bool logInvoke = true) {
        if (logInvoke)
            DBG_TRACE(DBG::LEVEL_DEBUG, name_, "invoking remote call at " << DBG::narrow(address));
        t0_ = ticks();
        for (int attempt = 1;; ++attempt) {
            const int rc = call(soap_.getSoap());
            const bool again = RepeaterEvaluator(soap_, rc, callText, attempt, repeat);
            if (!again) {
                if (rc == 0)
                    return succeeded();
                MDS_SERVICE_ERROR e = soap_.createErrorInfo();
                if (attempt > 1 && e.errorID == 105 && !hasResult)
                    return succeeded();
                return failed(e);
            }
            if (attempt == 3)
                return failed(soap_.createErrorInfo());
        }
    }
    // What follows the successful call: nothing, or building the result from the answer.
    enum class Next : bool { Done, PrepareResult };
    void logSucceeded(Next next) {
        DBG_TRACE(DBG::LEVEL_DEBUG, name_,
                  "remote call succeeded ("
                      << (t1_ - t0_) << " ms)"
                      << (next == Next::PrepareResult ? ", preparing result" : ""));
    }
    void logPrepared() {
        DBG_TRACE(DBG::LEVEL_DEBUG, name_, "result prepared in " << (ticks() - t1_) << " ms.");
    }
    soap* ctx() { return soap_.getSoap(); }
    MDS_SERVICE_ERROR result;

private:
    bool succeeded() {
        t1_ = ticks();
        return true;
    }
    bool failed(const MDS_SERVICE_ERROR& e) {
        DBG_TRACE(DBG::LEVEL_DEBUG, name_, "remote call failed - extracting error information");
        result = e;
        return false;
    }
    const char* name_;
    SoapWrapper soap_;
    std::uint32_t t0_ = 0;
    std::uint32_t t1_ = 0;
};

// What a call of the data service that sends the session ticket says of itself: its name for
// the record, its call as the repeat judge records it, whether its answer carries data (see
// CallFrame::run), when it may be repeated, and whether building its result is timed apart.
struct TicketCall {
    const char* name;
    const char* callText;
    bool hasResult = true;
    MDSRepeat repeat = MDSRepeat::Always;
    CallFrame::Next next = CallFrame::Next::Done;
};

// Reads nothing of an answer.
struct NothingRead {
    template <class Response>
    void operator()(Response&, MDS_SERVICE_ERROR&) const {}
};

// A call of the data service with the session ticket: binding(soap, address, ticket, out) is the
// generated soap_call_impl__ function with the call's own arguments bound; read(out, result)
// takes the answer after a success and may turn the result into an error.
template <class Response, class Binding, class Read = NothingRead>
MDS_SERVICE_ERROR callWithTicket(const TicketCall& call, const std::string& address,
                                 const std::string& sessionTicket, Binding binding,
                                 Read read = {}) {
    CallFrame f(call.name, MDSNamespaceTable());
    MDS::xsd__base64Binary ticket = bytesOf(sessionTicket);
    Response out;
    if (f.run(address, call.callText, call.hasResult, call.repeat,
              [&](soap* s) { return binding(s, address.c_str(), &ticket, out); })) {
        f.logSucceeded(call.next);
        read(out, f.result);
        if (call.next == CallFrame::Next::PrepareResult)
            f.logPrepared();
    }
    return f.result;
}

// A call of the management service that sends the session ticket alone and reads no answer
// (binding: the generated soap_call_impl__ function).
template <class Response, class Binding>
MDS_SERVICE_ERROR callManagement(const char* name, const std::string& address,
                                 std::string& sessionTicket, const char* callText,
                                 Binding binding) {
    CallFrame f(name, MDSManagementNamespaceTable());
    MDSManagement::xsd__base64Binary ticket;
    ticket.__ptr = reinterpret_cast<unsigned char*>(sessionTicket.data());
    ticket.__size = static_cast<int>(sessionTicket.size());
    Response out;
    if (f.run(address, callText, false, MDSRepeat::Always,
              [&](soap* s) { return binding(s, address.c_str(), "", &ticket, out); }))
        f.logSucceeded(CallFrame::Next::Done);
    return f.result;
}

std::string dataVersion(const std::string& dataTypeID) {
    return MDDataFactory::getInstance()->getDataVersion(dataTypeID);
}

} // namespace

std::string mdsRedactURL(const std::string& url) {
    const std::size_t at = url.find("/MDS/");
    if (at == std::string::npos)
        return url;
    const std::size_t start = at + 5;
    const std::size_t end = url.find('/', start);
    return url.substr(0, start) + "*" + (end == std::string::npos ? "" : url.substr(end));
}

MDService::MDService(const std::string& host, int port, const std::string& clientName)
    : m_serverHost(host), m_serverPort(port), m_clientName(clientName),
      m_clientHostName(mdsLocalHostName()) {}

MDService::~MDService() {
    if (!m_sessionTicket.empty())
        logoff();
}

std::string MDService::getServiceAddress() const {
    return "http://" + m_serverHost + ":" + std::to_string(m_serverPort) +
           "/MasterDataService-J/services/XMLService";
}

std::string MDService::getServiceManagementAddress() const {
    return "http://" + m_serverHost + ":" + std::to_string(m_serverPort) +
           "/MasterDataService-J/services/XMLManagementService";
}

std::string MDService::contentURL(const char* what) const {
    return "http://" + m_serverHost + ":" + std::to_string(m_serverPort) +
           "/MasterDataService-J/Content/" + what;
}

std::string MDService::uniqueURLPath() const {
    XMLParserPtr parser = XMLUtils::parseDOM(m_sessionTicket);
    if (!parser || !parser->isWellFormed())
        return std::string();
    return xmlChToUTF8(
        parser->getDocument()->getDocumentElement()->getAttribute(XMLChBuffer("GUID")));
}

MDS_SERVICE_ERROR MDService::logon(const std::string& userName, const std::string& password) {
    static const char* const kName = "MDService::logon";
    DBG_TRACE_SCOPE(kName);
    MDClientInfo info;
    info.setClientName(m_clientName);
    info.setClientHostName(m_clientHostName);
    info.setClientHostPort(m_clientHostPort);
    std::string infoBytes = info.toXML();
    MDS::xsd__base64Binary infoBin = bytesOf(infoBytes);
    CallFrame f(kName, MDSNamespaceTable());
    MDS::impl__logonMDSResponse out;
    const std::string address = getServiceAddress();
    if (f.run(address,
              "soap_call_impl__logonMDS( soap.getSoap(), getServiceAddress().c_str(), \"\", "
              "&clientInfo, (char*)userName.c_str(), (char*)password.c_str(), &out )",
              true, MDSRepeat::Always, [&](soap* s) {
                  return MDS::soap_call_impl__logonMDS(s, address.c_str(), "", &infoBin,
                                                       text(userName), text(password), out);
              })) {
        f.logSucceeded(CallFrame::Next::Done);
        if (!out.logonMDSReturn || !out.logonMDSReturn->__ptr)
            return MDS_SERVICE_ERROR(3, "The server answered the logon without a session ticket");
        m_sessionTicket.assign(reinterpret_cast<const char*>(out.logonMDSReturn->__ptr),
                               out.logonMDSReturn->__size);
    }
    return f.result;
}

MDS_SERVICE_ERROR MDService::logoff() {
    static const char* const kName = "MDService::logoff";
    DBG_TRACE_SCOPE(kName);
    MDS::xsd__base64Binary ticket = bytesOf(m_sessionTicket);
    MDS::impl__logoffMDSResponse out;
    const std::string address = getServiceAddress();
    SoapWrapper soap(MDSNamespaceTable());
    // The end of a service waits for no unreachable server.
    soap.getSoap()->connect_timeout = std::min(soap.getSoap()->connect_timeout, 2);
    soap.getSoap()->send_timeout = std::min(soap.getSoap()->send_timeout, 2);
    soap.getSoap()->recv_timeout = std::min(soap.getSoap()->recv_timeout, 2);
    const int rc =
        MDS::soap_call_impl__logoffMDS(soap.getSoap(), address.c_str(), "", &ticket, out);
    std::fill(m_sessionTicket.begin(), m_sessionTicket.end(), '\0');
    m_sessionTicket.clear();
    if (rc == 0)
        return MDS_SERVICE_ERROR(0);
    DBG_TRACE(DBG::LEVEL_DEBUG, kName, "the server took no logoff");
    return soap.createErrorInfo();
}

MDS_SERVICE_ERROR MDService::getVersion(int& version) {
    static const char* const kName = "MDService::getVersion";
    DBG_TRACE_SCOPE(kName);
    CallFrame f(kName, MDSNamespaceTable());
    MDS::impl__getVersionResponse out;
    const std::string address = getServiceAddress();
    if (f.run(address,
              "soap_call_impl__getVersion( soap.getSoap(), getServiceAddress().c_str(), \"\", "
              "&out )",
              true, MDSRepeat::Always, [&](soap* s) {
                  return MDS::soap_call_impl__getVersion(s, address.c_str(), "", out);
              })) {
        f.logSucceeded(CallFrame::Next::Done);
        version = out.getVersionReturn;
    }
    return f.result;
}

MDS_SERVICE_ERROR MDService::create(const std::string& dataTypeID, MDDataPtr& item) {
    static const char* const kName = "MDService::create";
    DBG_TRACE_SCOPE(kName);
    const std::string version = dataVersion(dataTypeID);
    const std::string requestID = requestIDHeader();
    return callWithTicket<MDS::impl__createResponse>(
        {.name = kName,
         .callText = "soap_call_impl__create( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "(char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), &m_sessionTicket, "
                     "&out )",
         .repeat = MDSRepeat::WithoutConnection,
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            s->http_extra_header = requestID.c_str();
            return MDS::soap_call_impl__create(s, address, "", text(dataTypeID), text(version),
                                               ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { item = itemOf(this, out.createReturn); });
}

MDS_SERVICE_ERROR MDService::create(const std::string& dataTypeID, int count,
                                    std::vector<MDDataPtr>& items) {
    static const char* const kName = "MDService::create";
    DBG_TRACE_SCOPE(kName);
    items.clear();
    const std::string version = dataVersion(dataTypeID);
    const std::string requestID = requestIDHeader();
    return callWithTicket<MDS::impl__createMultipleResponse>(
        {.name = kName,
         .callText = "soap_call_impl__createMultiple( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", (char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), count, "
                     "&m_sessionTicket, &out )",
         .repeat = MDSRepeat::WithoutConnection,
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            s->http_extra_header = requestID.c_str();
            return MDS::soap_call_impl__createMultiple(s, address, "", text(dataTypeID),
                                                       text(version), count, ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { appendItems(this, out.createMultipleReturn, items); });
}

MDS_SERVICE_ERROR MDService::copy(const MDDataPtr& source, MDDataPtr& copy) {
    static const char* const kName = "MDService::copy";
    DBG_TRACE_SCOPE(kName);
    SoapRecords records;
    records.add(source.get());
    MDS::impl__XMLData sourceXMLData;
    records.fill(sourceXMLData, 0);
    const std::string requestID = requestIDHeader();
    return callWithTicket<MDS::impl__copyResponse>(
        {.name = kName,
         .callText = "soap_call_impl__copy( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "&sourceXMLData, &m_sessionTicket, &out )",
         .repeat = MDSRepeat::WithoutConnection,
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            s->http_extra_header = requestID.c_str();
            return MDS::soap_call_impl__copy(s, address, "", &sourceXMLData, ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { copy = itemOf(this, out.copyReturn); });
}

MDS_SERVICE_ERROR MDService::update(MDData* data) {
    SoapRecords records;
    records.add(data);
    MDS::impl__XMLData xmlData;
    records.fill(xmlData, 0);
    return callWithTicket<MDS::impl__updateOneResponse>(
        {.name = "_update",
         .callText = "soap_call_impl__updateOne( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", &xmlData, &m_sessionTicket, &out )",
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__updateOne(s, address, "", &xmlData, ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR& result) {
            if (out.updateOneReturn && data)
                data->setXMLData(toXMLDataRecord(*out.updateOneReturn));
            else if (!out.updateOneReturn)
                result = MDS_SERVICE_ERROR(3, "The server answered the update without the item");
        });
}

MDS_SERVICE_ERROR MDService::update(const MDDataPtr& item) {
    return update(item.get());
}

MDS_SERVICE_ERROR MDService::update(const std::vector<MDDataPtr>& items) {
    static const char* const kName = "MDService::update";
    DBG_TRACE_SCOPE(kName);
    SoapRecords records;
    std::vector<MDS::impl__XMLData> entries;
    MDS::ArrayOfXMLData array = records.array(items, entries);
    return callWithTicket<MDS::impl__updateResponse>(
        {.name = kName,
         .callText = "soap_call_impl__update( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "&xmlDataArray, &m_sessionTicket, &out )",
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__update(s, address, "", &array, ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) {
            if (!out.updateReturn || !out.updateReturn->__ptr)
                return;
            const std::size_t n =
                std::min(items.size(), static_cast<std::size_t>(out.updateReturn->__size));
            for (std::size_t i = 0; i < n; ++i)
                if (items[i])
                    items[i]->setXMLData(toXMLDataRecord(out.updateReturn->__ptr[i]));
        });
}

MDS_SERVICE_ERROR MDService::remove(const std::vector<MDDataPtr>& items) {
    static const char* const kName = "MDService::remove";
    DBG_TRACE_SCOPE(kName);
    SoapRecords records;
    std::vector<MDS::impl__XMLData> entries;
    MDS::ArrayOfXMLData array = records.array(items, entries);
    return callWithTicket<MDS::impl__removeResponse>(
        {.name = kName,
         .callText = "soap_call_impl__remove( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "&xmlDataArray, &m_sessionTicket, &out )",
         .hasResult = false},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__remove(s, address, "", &array, ticket, out);
        });
}

MDS_SERVICE_ERROR MDService::remove(MDDataPtr& item) {
    static const char* const kName = "MDService::remove";
    DBG_TRACE_SCOPE(kName);
    SoapRecords records;
    records.add(item.get());
    MDS::impl__XMLData data;
    records.fill(data, 0);
    return callWithTicket<MDS::impl__removeOneResponse>(
        {.name = kName,
         .callText = "soap_call_impl__removeOne( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", &xmlData, &m_sessionTicket, &out )",
         .hasResult = false},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__removeOne(s, address, "", &data, ticket, out);
        },
        [&](auto&, MDS_SERVICE_ERROR&) { item.reset(); });
}

MDS_SERVICE_ERROR MDService::query(const std::string& dataTypeID, std::vector<MDDataPtr>& results) {
    return query(dataTypeID, MDQueryPtr(new MDQuery), results);
}

namespace {

// The frame of the two query operations: the query text as bytes, the "invoking remote query"
// record, the call and the preparation of its answer.
template <class Response, class Call, class Prepare>
MDS_SERVICE_ERROR runQuery(const char* name, const std::string& address,
                           const std::string& dataTypeID, const MDQueryPtr& query,
                           const std::string& ticketBytes, const char* callText, Call call,
                           Prepare prepare) {
    std::string queryText = makeQueryText(query);
    if (std::string(name) == "MDService::query")
        DBG_TRACE(DBG::LEVEL_DEBUG, name, "queryString = " << DBG::narrow(queryText));
    CallFrame f(name, MDSNamespaceTable());
    const std::string version = dataVersion(dataTypeID);
    MDS::xsd__base64Binary q = bytesOf(queryText);
    MDS::xsd__base64Binary ticket = bytesOf(ticketBytes);
    Response out;
    DBG_TRACE(DBG::LEVEL_DEBUG, name,
              "invoking remote query at " << DBG::narrow(address) << "," << DBG::narrow(dataTypeID)
                                          << "," << DBG::narrow(queryText));
    if (f.run(
            address, callText, true, MDSRepeat::Always,
            [&](soap* s) {
                return call(s, address.c_str(), text(dataTypeID), text(version), &q, &ticket, out);
            },
            false)) {
        f.logSucceeded(CallFrame::Next::PrepareResult);
        prepare(out);
        f.logPrepared();
    }
    return f.result;
}

} // namespace

MDS_SERVICE_ERROR MDService::query(const std::string& dataTypeID, const MDQueryPtr& queryPtr,
                                   std::vector<MDDataPtr>& results) {
    static const char* const kName = "MDService::query";
    DBG_TRACE_SCOPE(kName);
    results.clear();
    if (!queryPtr)
        return query(dataTypeID, results);
    const MDS_SERVICE_ERROR result = runQuery<MDS::impl__queryResponse>(
        kName, getServiceAddress(), dataTypeID, queryPtr, m_sessionTicket,
        "soap_call_impl__query( soap.getSoap(), getServiceAddress().c_str(), \"\", "
        "(char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), &query, &m_sessionTicket, &out )",
        [](soap* s, const char* address, char* type, char* version, MDS::xsd__base64Binary* q,
           MDS::xsd__base64Binary* ticket, MDS::impl__queryResponse& out) {
            return MDS::soap_call_impl__query(s, address, "", type, version, q, ticket, out);
        },
        [&](MDS::impl__queryResponse& out) { appendItems(this, out.queryReturn, results); });
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              "returning error ID=" << result.errorID << " (" << DBG::narrow(result.errorText)
                                    << "," << DBG::narrow(result.detailText) << ")");
    return result;
}

MDS_SERVICE_ERROR MDService::queryView(const std::string& dataTypeID,
                                       std::vector<MDViewPtr>& results) {
    return queryView(dataTypeID, MDQueryPtr(new MDQuery), results);
}

MDS_SERVICE_ERROR MDService::queryView(const std::string& dataTypeID, const MDQueryPtr& queryPtr,
                                       std::vector<MDViewPtr>& results) {
    static const char* const kName = "MDService::queryView";
    DBG_TRACE_SCOPE(kName);
    results.clear();
    if (!queryPtr)
        return queryView(dataTypeID, results);
    return runQuery<MDS::impl__queryViewResponse>(
        kName, getServiceAddress(), dataTypeID, queryPtr, m_sessionTicket,
        "soap_call_impl__queryView( soap.getSoap(), getServiceAddress().c_str(), \"\", "
        "(char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), &query, &m_sessionTicket, &out )",
        [](soap* s, const char* address, char* type, char* version, MDS::xsd__base64Binary* q,
           MDS::xsd__base64Binary* ticket, MDS::impl__queryViewResponse& out) {
            return MDS::soap_call_impl__queryView(s, address, "", type, version, q, ticket, out);
        },
        [&](MDS::impl__queryViewResponse& out) {
            if (!out.queryViewReturn || !out.queryViewReturn->__ptr)
                return;
            for (int i = 0; i < out.queryViewReturn->__size; ++i)
                results.push_back(MDDataFactory::getInstance()->createMDView(
                    this, toXMLViewRecord(out.queryViewReturn->__ptr[i])));
        });
}

MDS_SERVICE_ERROR MDService::getByIDList(const std::string& dataTypeID, const std::string& idList,
                                         std::vector<MDDataPtr>& results) {
    static const char* const kName = "MDService::getByIDList";
    DBG_TRACE_SCOPE(kName);
    results.clear();
    const std::string version = dataVersion(dataTypeID);
    return callWithTicket<MDS::impl__getByIDListResponse>(
        {.name = kName,
         .callText = "soap_call_impl__getByIDList( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", (char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), "
                     "(char*)idList.c_str(), &m_sessionTicket, &out )",
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__getByIDList(s, address, "", text(dataTypeID), text(version),
                                                    text(idList), ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { appendItems(this, out.getByIDListReturn, results); });
}

MDS_SERVICE_ERROR MDService::getByID(const std::string& dataTypeID, const std::string& id,
                                     MDDataPtr& data) {
    static const char* const kName = "MDService::getByID";
    DBG_TRACE_SCOPE(kName);
    const std::string version = dataVersion(dataTypeID);
    return callWithTicket<MDS::impl__getByIDResponse>(
        {.name = kName,
         .callText = "soap_call_impl__getByID( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "(char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), (char*)ID.c_str(), "
                     "&m_sessionTicket, &out )",
         .next = CallFrame::Next::PrepareResult},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__getByID(s, address, "", text(dataTypeID), text(version),
                                                text(id), ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { data = itemOf(this, out.getByIDReturn); });
}

MDS_SERVICE_ERROR MDService::addChangeListener(const std::string& dataTypeID,
                                               const std::string& clientURL,
                                               std::string& listenerSession) {
    static const char* const kName = "MDService::addChangeListener";
    DBG_TRACE_SCOPE(kName);
    listenerSession = clientURL;
    CallFrame f(kName, MDSNamespaceTable());
    const std::string version = dataVersion(dataTypeID);
    MDS::xsd__base64Binary ticket = bytesOf(m_sessionTicket);
    MDS::impl__addListenerResponse out;
    const std::string address = getServiceAddress();
    if (f.run(address,
              "soap_call_impl__addListener( soap.getSoap(), getServiceAddress().c_str(), \"\", "
              "(char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), (char*)clientURL.c_str(), "
              "&m_sessionTicket, &out )",
              false, MDSRepeat::Always, [&](soap* s) {
                  return MDS::soap_call_impl__addListener(s, address.c_str(), "", text(dataTypeID),
                                                          text(version), text(clientURL), &ticket,
                                                          out);
              })) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Added change listener for DataType '" << DBG::narrow(dataTypeID) << "' at URL "
                                                         << DBG::narrow(mdsRedactURL(clientURL)));
    } else {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Failed to add change listener for DataType '"
                      << DBG::narrow(dataTypeID) << "' at URL "
                      << DBG::narrow(mdsRedactURL(clientURL)) << ": "
                      << DBG::narrow(f.result.errorText));
    }
    return f.result;
}

MDS_SERVICE_ERROR MDService::addChangeListener(const std::string& dataTypeID, MDSCallBack listener,
                                               std::string& listenerSession,
                                               OwnEvents wantsOwnEvents) {
    static const char* const kName = "MDService::addChangeListener";
    DBG_TRACE_SCOPE(kName);
    MDSHttpServer* server = MDSHttpServer::Instance();
    if (!server)
        return MDS_SERVICE_ERROR(3, "No port available for JMF-Receiver");
    const std::string unique = uniqueURLPath();
    if (unique.empty())
        return MDS_SERVICE_ERROR(3, "The session ticket names no listener path");
    const std::string clientURL = server->getURL() + "/MDS/" + unique + "/" + dataTypeID;
    MDS_SERVICE_ERROR result = addChangeListener(dataTypeID, clientURL, listenerSession);
    if (result.ok())
        server->registerCallBack(dataTypeID, listener, listenerSession, wantsOwnEvents,
                                 m_serverHost);
    return result;
}

MDS_SERVICE_ERROR MDService::removeChangeListener(const std::string& clientURL) {
    static const char* const kName = "Service::removeChangeListener";
    DBG_TRACE_SCOPE(kName);
    if (MDSHttpServer* server = MDSHttpServer::Instance())
        server->unregisterCallBack(clientURL);
    const std::string address = getServiceAddress();
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              "Removing Listener on Server with URL " << DBG::narrow(mdsRedactURL(clientURL)));
    CallFrame f(kName, MDSNamespaceTable());
    MDS::xsd__base64Binary ticket = bytesOf(m_sessionTicket);
    MDS::impl__removeListenerResponse out;
    f.run(address,
          "soap_call_impl__removeListener( soap.getSoap(), getServiceAddress().c_str(), \"\", "
          "(char*)clientURL.c_str(), &m_sessionTicket, &out )",
          false, MDSRepeat::Always, [&](soap* s) {
              return MDS::soap_call_impl__removeListener(s, address.c_str(), "", text(clientURL),
                                                         &ticket, out);
          });
    if (!f.result.ok())
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Failed to remove listener with listenerSession "
                      << DBG::narrow(mdsRedactURL(clientURL)) << ": "
                      << DBG::narrow(f.result.errorText));
    else
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Removed listener with listenerSession " << DBG::narrow(mdsRedactURL(clientURL)));
    return f.result;
}

MDS_SERVICE_ERROR MDService::shutdown(const std::string& comment, std::int64_t time) {
    static const char* const kName = "MDService::shutdown";
    DBG_TRACE_SCOPE(kName);
    return callWithTicket<MDS::impl__shutdownResponse>(
        {.name = kName,
         .callText = "soap_call_impl__shutdown( soap.getSoap(), getServiceAddress().c_str(), \"\", "
                     "&m_sessionTicket, (char*)comment.c_str(), time, &out )",
         .hasResult = false},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__shutdown(s, address, "", ticket, text(comment), time, out);
        });
}

MDS_SERVICE_ERROR MDService::getServiceStatus(std::string& status) {
    static const char* const kName = "MDService::getServiceStatus";
    DBG_TRACE_SCOPE(kName);
    return callWithTicket<MDS::impl__getServiceStatusResponse>(
        {.name = kName,
         .callText = "soap_call_impl__getServiceStatus( soap.getSoap(), "
                     "getServiceAddress().c_str(), \"\", &m_sessionTicket, &out )"},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__getServiceStatus(s, address, "", ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { status = copyText(out.getServiceStatusReturn); });
}

MDS_SERVICE_ERROR MDService::getChangeCount(const std::string& dataTypeID, const std::string& id,
                                            int& count) {
    static const char* const kName = "MDService::getChangeCount";
    DBG_TRACE_SCOPE(kName);
    const std::string version = dataVersion(dataTypeID);
    return callWithTicket<MDS::impl__getChangeCountResponse>(
        {.name = kName,
         .callText = "soap_call_impl__getChangeCount( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", (char*)dataTypeID.c_str(), (char*)dataVersion.c_str(), "
                     "(char*)ID.c_str(), &m_sessionTicket, &out )"},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__getChangeCount(s, address, "", text(dataTypeID),
                                                       text(version), text(id), ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { count = out.getChangeCountReturn; });
}

MDS_SERVICE_ERROR MDService::checkUser(const std::string& userName,
                                       const std::string& clearTextPassword, bool& valid) {
    static const char* const kName = "MDService::checkUser";
    DBG_TRACE_SCOPE(kName);
    return callWithTicket<MDS::impl__checkUserResponse>(
        {.name = kName,
         .callText = "soap_call_impl__checkUser( soap.getSoap(), getServiceAddress().c_str(), "
                     "\"\", (char*)userName.c_str(), (char*)clearTextPassword.c_str(), "
                     "&m_sessionTicket, &out )"},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__checkUser(s, address, "", text(userName),
                                                  text(clearTextPassword), ticket, out);
        },
        [&](auto& out, MDS_SERVICE_ERROR&) { valid = out.checkUserReturn; });
}

MDS_SERVICE_ERROR MDService::changeUserPassword(const std::string& userName,
                                                const std::string& newClearTextPassword) {
    static const char* const kName = "MDService::changeUserPassword";
    DBG_TRACE_SCOPE(kName);
    return callWithTicket<MDS::impl__changeUserPasswordResponse>(
        {.name = kName,
         .callText = "soap_call_impl__changeUserPassword( soap.getSoap(), "
                     "getServiceAddress().c_str(), \"\", (char*)userName.c_str(), "
                     "(char*)newClearTextPassword.c_str(), &m_sessionTicket, &out )",
         .hasResult = false},
        getServiceAddress(), m_sessionTicket,
        [&](soap* s, const char* address, auto* ticket, auto& out) {
            return MDS::soap_call_impl__changeUserPassword(s, address, "", text(userName),
                                                           text(newClearTextPassword), ticket, out);
        });
}

MDS_SERVICE_ERROR MDService::lockServer() {
    static const char* const kName = "MDService::lockServer";
    DBG_TRACE_SCOPE(kName);
    return callManagement<MDSManagement::impl__lockServerResponse>(
        kName, getServiceManagementAddress(), m_sessionTicket,
        "MDSManagement::soap_call_impl__lockServer( soap.getSoap(), "
        "getServiceManagementAddress().c_str(), \"\", &ticket, &out )",
        MDSManagement::soap_call_impl__lockServer);
}

MDS_SERVICE_ERROR MDService::unlockServer() {
    static const char* const kName = "MDService::unlockServer";
    DBG_TRACE_SCOPE(kName);
    return callManagement<MDSManagement::impl__unlockServerResponse>(
        kName, getServiceManagementAddress(), m_sessionTicket,
        "MDSManagement::soap_call_impl__unlockServer( soap.getSoap(), "
        "getServiceManagementAddress().c_str(), \"\", &ticket, &out )",
        MDSManagement::soap_call_impl__unlockServer);
}

MDS_SERVICE_ERROR MDService::checkInterfaceVersion() {
    int version = 0;
    MDS_SERVICE_ERROR result = getVersion(version);
    if (!result.ok())
        return result;
    const int major = (version >> 16) & 0xFFFF;
    const int minor = version & 0xFFFF;
    if (major == 1 && minor >= 3)
        return MDS_SERVICE_ERROR(0);
    const std::string text = "Client/Server version conflict. Server version is " +
                             std::to_string(major) + "." + std::to_string(minor) +
                             ", Client version is 1.3!";
    DBG_TRACE(DBG::LEVEL_ERROR, "checkInterfaceVersion", DBG::narrow(text));
    return MDS_SERVICE_ERROR(130, text);
}

const std::vector<std::string>& MDService::clientDataTypes() {
    static const std::vector<std::string> types(std::begin(kMDSDataTypes), std::end(kMDSDataTypes));
    return types;
}

MDS_SERVICE_ERROR MDService::checkSchemaVersion() {
    const std::set<std::string> client(clientDataTypes().begin(), clientDataTypes().end());
    std::vector<MDDataPtr> metas;
    MDS_SERVICE_ERROR result = query("Meta", metas);
    if (!result.ok())
        return result;
    std::set<std::string> server;
    for (const MDDataPtr& m : metas) {
        std::string type;
        if (auto* meta = m.as<MDMeta>(); meta && meta->getDataTypeID(type))
            server.insert(type);
    }
    std::string missing;
    for (const std::string& t : client)
        if (!server.count(t))
            missing += t + " ";
    if (missing.empty())
        return result;
    return MDS_SERVICE_ERROR(
        130, "Client/Server version conflict. Not all client types are supported by server [ " +
                 missing + "]");
}
