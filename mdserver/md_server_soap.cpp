// The operations of the data and management services as the generated skeletons call them.
// Each checks the session ticket (but getVersion and logonMDS) and the caller's rights, works
// on the store and fills its response in the context's memory; failures are SOAP faults whose
// detail carries the server's error number.
#include "md_server.h"

#include "MDSH.h"
#include "MDSManagementH.h"
#include "md_log.h"

#include "jdf/kelement.h"

#include <cstring>
#include <sstream>

namespace {

// Turns SOAP calls into work on the one MDServer that the context's user pointer holds, which must
// be set before an operation runs. Ticketed operations first pass session, writer or
// administrator, which fill in the MDSession or set a fault on the context; after a failed helper
// the operation just returns s->error. Creating calls then go through madeOnce, changes and
// removals read their records with changeOf, and the store judges ownership from the caller it is
// handed. Listeners are notified only after the store has taken the change. Logons and password
// checks share a separate path, mayTryPassword before passwordShown, so the guard is asked before
// the store sees a password.
MDServer& server(soap* s) {
    return *static_cast<MDServer*>(s->user);
}

// The text goes into the detail's XML as it stands, so it must hold no markup: callers pass fixed
// words and numbers, never a user name or an ID from the request. The returned code is not
// SOAP_OK, so an operation can return the call directly, while helpers that return bool leave the
// code in s->error.
int fault(soap* s, int number, const std::string& text) {
    const std::string detail = "<impl:XMLServiceException><errorNumber>" + std::to_string(number) +
                               "</errorNumber><level>Error</level>"
                               "<detailErrorText>" +
                               text + "</detailErrorText></impl:XMLServiceException>";
    return soap_receiver_fault(s, text.c_str(), detail.c_str());
}

// A template because the data and the management bindings each have their own base64 type with the
// same two members. A missing element and one without data both give an empty string, and the
// length is explicit, so zero bytes inside the data survive.
template <class Binary>
std::string bytes(const Binary* b) {
    return b && b->__ptr ? std::string(reinterpret_cast<const char*>(b->__ptr), b->__size)
                         : std::string();
}

// The runtime leaves an omitted string parameter null, and constructing a std::string from null is
// undefined; here it becomes empty, so an operation cannot tell a missing parameter from an empty
// one.
std::string str(const char* s) {
    return s ? s : "";
}

// The copy belongs to the context and lasts until the context is cleaned up, after the response is
// written. A response must not point into a std::string of the operation, which is gone by then.
// Being a C string, the copy ends at the first zero byte.
char* dup(soap* s, const std::string& v) {
    return soap_strdup(s, v.c_str());
}

// Rights are judged by the name and the administrator flag the session holds, not by asking the
// store for the user again on each call.
MDCaller callerOf(const MDSession& session) {
    return MDCaller{session.user, session.admin};
}

// The session behind a ticket, or a fault.
template <class Binary>
bool session(soap* s, const Binary* ticket, MDSession& session) {
    // A null ticket arrives here as an empty string and is refused like any unknown one, so
    // callers need no check of their own.
    if (server(s).session(bytes(ticket), session))
        return true;
    fault(s, kMDBadTicket, "invalid session ticket");
    return false;
}

// A write of the session's: refused while the server is locked, but for administrators.
template <class Binary>
bool writer(soap* s, const Binary* ticket, MDSession& session) {
    // The parameter named session hides the function of the same name; the leading :: reaches the
    // function.
    if (!::session(s, ticket, session))
        return false;
    // The lock is read once, after the ticket: a write already past this point is carried through
    // even if the server is locked a moment later.
    if (server(s).locked() && !session.admin) {
        fault(s, kMDLocked, "the server is locked");
        return false;
    }
    return true;
}

// The lock is not looked at here, so an administrator can still unlock a locked server. The words
// in what complete the sentence "only an administrator may ...", so they must be a verb phrase
// such as "lock the server".
template <class Binary>
bool administrator(soap* s, const Binary* ticket, MDSession& session, const char* what) {
    if (!::session(s, ticket, session))
        return false;
    if (!session.admin) {
        mdLog("refused " + std::string(what) + " by " + mdLogQuote(session.user) +
              ": not an administrator");
        fault(s, kMDNotAllowed, std::string("only an administrator may ") + what);
        return false;
    }
    return true;
}

// Maps the store's verdict to the error number a client sees. Ok sets no fault, so the result can
// be returned as the operation's own.
int storeFault(soap* s, MDStoreResult r) {
    switch (r) {
    case MDStoreResult::Ok:
        return SOAP_OK;
    case MDStoreResult::Unknown:
        return fault(s, kMDUnknownItem, "unknown item");
    case MDStoreResult::Denied:
        return fault(s, kMDNotAllowed, "the item is not the caller's to change");
    case MDStoreResult::Conflict:
        return fault(s, kMDConflict, "the item changed since it was read");
    case MDStoreResult::NotXML:
        return fault(s, kMDNotXML, "content is not XML");
    }
    // The switch has no default, which lets a compiler warn when a new result lacks a case; a
    // value outside the cases ends here as a fault rather than as success.
    return fault(s, kMDUnknownItem, "unknown item");
}

MDS::xsd__base64Binary* binary(soap* s, const std::string& v) {
    auto* b = MDS::soap_new_xsd__base64Binary(s);
    b->__size = static_cast<int>(v.size());
    // One byte more than the data, so that an empty value still asks for a block of nonzero size.
    // The size field carries the true length; the extra byte is not sent.
    b->__ptr = static_cast<unsigned char*>(soap_malloc(s, v.size() + 1));
    std::memcpy(b->__ptr, v.data(), v.size());
    return b;
}

// Fills a record in place, so that it serves both a single record and the elements of an array.
// The record depends on the caller: the same item can go out with different user rights to its
// owner and to another user.
void toSoap(soap* s, const MDItem& item, const MDCaller& caller, MDS::impl__XMLData& d) {
    d.soap_default(s);
    d.dataTypeID = dup(s, item.type);
    d.dataVersion = dup(s, item.version);
    d.privatServerInfo = dup(s, item.privatServerInfo);
    d.XMLContent = binary(s, item.content);
    // What the caller may do with the item: the client offers no change it would refuse.
    d.userAccessRights = dup(s, caller.rights(item));
    d.dataAccessRights = dup(s, MDCaller::kAllRights);
}

MDS::impl__XMLData* newRecord(soap* s, const MDItem& item, const MDCaller& caller) {
    auto* d = MDS::soap_new_impl__XMLData(s);
    toSoap(s, item, caller, *d);
    return d;
}

MDS::ArrayOfXMLData* newArray(soap* s, const std::vector<MDItem>& items, const MDCaller& caller) {
    auto* a = MDS::soap_new_ArrayOfXMLData(s);
    a->soap_default(s);
    a->__size = static_cast<int>(items.size());
    // An empty result is a null pointer with size 0. Otherwise the records are allocated in one
    // block in the context's memory, and record i answers item i.
    a->__ptr = items.empty() ? nullptr : MDS::soap_new_impl__XMLData(s, a->__size);
    for (std::size_t i = 0; i < items.size(); ++i)
        toSoap(s, items[i], caller, a->__ptr[i]);
    return a;
}

// The change a request record stands for: the item of its content's "ID", with the
// "ChangeCount" the writer read.
bool changeOf(soap* s, const MDS::impl__XMLData* d, MDChange& change) {
    if (!d) {
        fault(s, kMDUnknownItem, "no item");
        return false;
    }
    // The ID and the count come from the content's root element, not from the record's own fields,
    // so content that does not parse fails even where the caller needs just the ID, as for a
    // removal or a copy.
    const std::string content = bytes(d->XMLContent);
    try {
        // The element lives in the document: the document must outlive it.
        const JDF::JDFDoc doc = server(s).parse(content, server(s).options().itemBounds);
        JDF::KElement root = doc.GetRoot();
        change.item.id = root.GetAttribute("ID").getUTF8();
        // Without the attribute the change keeps the expectedCount it was constructed with; a
        // malformed one is a different case and becomes -1.
        if (root.HasAttribute("ChangeCount")) {
            const std::string count = root.GetAttribute("ChangeCount").getUTF8();
            char* end = nullptr;
            const long n = std::strtol(count.c_str(), &end, 10);
            // The whole text must be a number from 0 to 2^30 - 1: "7" gives 7, while "", "7x",
            // "-3" and "1073741824" give -1. When the digits overflow, strtol returns the largest
            // long, which fails the upper bound too, so the cast to int never loses a value.
            change.expectedCount = !count.empty() && *end == '\0' && n >= 0 && n < (1L << 30)
                                       ? static_cast<int>(n)
                                       : -1;
        }
    } catch (...) {
        fault(s, kMDNotXML, "content is not XML");
        return false;
    }
    change.item.type = str(d->dataTypeID);
    change.item.version = str(d->dataVersion);
    change.item.content = content;
    change.item.privatServerInfo = str(d->privatServerInfo);
    return true;
}

// Compares an item's attribute with the query's bound. The operator names, odd spelling included,
// are what a query must contain; an unknown or empty one matches nothing. Whether the comparison
// is by number or by text changes the result: 10 is greater than 9 as NUM, but "10" sorts before
// "9" as text.
bool matches(const std::string& value, const std::string& op, const std::string& lo,
             const std::string& type) {
    // Asked before any conversion, so that EXIST holds for a NUM attribute whose value is no
    // number; select has already made sure that the attribute is there.
    if (op == "EXIST")
        return true;
    if (type == "NUM") {
        double a = 0, b = 0;
        try {
            // stod reads a leading number and ignores the rest, so "12 mm" counts as 12. When
            // either side has no number at all the item does not match, not even for NOT_EQUVAL.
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
        // STARTS_WITH and CONTAINS are text operators: with type NUM they end here and select
        // nothing.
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
    // Searching backwards from position 0 can find the text only at the very start, so the rest of
    // a long value is not scanned.
    if (op == "STARTS_WITH")
        return value.rfind(lo, 0) == 0;
    if (op == "CONTAINS")
        return value.find(lo) != std::string::npos;
    return false;
}

// Items of a type that the query document selects.
std::vector<MDItem> select(MDServer& srv, const std::string& type, const std::string& query,
                           bool& ok) {
    // ok tells a query that is not XML from one that finds nothing; both return an empty list. An
    // empty query, or one without an AttributeQuery element, selects all items of the type.
    ok = true;
    std::string name, op, lo, numType;
    bool criterion = false;
    if (!query.empty()) {
        try {
            JDF::JDFDoc d = srv.parse(query, srv.options().queryBounds);
            // The elements live in the document, which ends with this block, so what the loop
            // below needs is copied out into strings.
            JDF::KElement q = d.GetRoot().GetElement("AttributeQuery");
            if (!q.isNull()) {
                criterion = true;
                name = q.GetAttribute("name").getUTF8();
                numType = q.GetAttribute("type").getUTF8();
                JDF::KElement r = q.GetElement("Range");
                // A query without a Range leaves the operator empty, and since matches knows no
                // empty operator, such a query selects nothing rather than everything.
                op = r.isNull() ? "" : r.GetAttribute("op").getUTF8();
                lo = r.isNull() ? "" : r.GetAttribute("lo").getUTF8();
            }
        } catch (...) {
            ok = false;
            return {};
        }
    }
    std::vector<MDItem> out;
    for (MDItem& item : srv.store().ofType(type)) {
        if (!criterion) {
            out.push_back(std::move(item));
            continue;
        }
        // Each item is parsed and judged by itself: one whose content fails to parse is left out,
        // and the query goes on with the next.
        try {
            const JDF::JDFDoc doc = srv.parse(item.content, srv.options().itemBounds);
            JDF::KElement root = doc.GetRoot();
            if (!root.HasAttribute(JDF::WString::fromUTF8(name)))
                continue;
            if (matches(root.GetAttribute(JDF::WString::fromUTF8(name)).getUTF8(), op, lo, numType))
                out.push_back(std::move(item));
        } catch (...) {
        }
    }
    return out;
}

// The items of a creating request: made by make (which returns them), or, when the request
// carries a request ID the session sent already, the items the first one made (those still
// there). false, with the fault set, when that request is still being carried out or nothing
// it made is left.
template <class Make>
bool madeOnce(soap* s, const MDSession& session, Make&& make, std::vector<MDItem>& items) {
    MDServer& srv = server(s);
    const std::string& id = MDServer::currentRequestID();
    std::vector<std::string> ids;
    // Claiming before any work is what keeps two equal requests from both creating items: only the
    // one that gets New runs make, and the other is answered from the record or refused while the
    // first still runs.
    switch (srv.claimRequest(session.guid, id, ids)) {
    case MDServer::Replay::New:
        break;
    case MDServer::Replay::Running:
        fault(s, kMDConflict, "the same request is being carried out");
        return false;
    case MDServer::Replay::Done:
        mdLog("request " + mdLogQuote(id) + " of " + mdLogQuote(session.user) +
              " came again: answered as before");
        // The items are read afresh, so the repeat shows their present content, not the content
        // first returned. If the first request made three and one has been removed since, two come
        // back.
        for (const std::string& made : ids) {
            MDItem item;
            if (srv.store().get(made, item))
                items.push_back(std::move(item));
        }
        if (items.empty())
            fault(s, kMDGone, "what the request made is gone");
        return !items.empty();
    }
    try {
        items = make();
    } catch (...) {
        // The claim must not outlive a failure: left in place, it would have a retry with the same
        // ID answered as still running.
        srv.forgetRequest(session.guid, id);
        throw;
    }
    ids.clear();
    for (const MDItem& item : items)
        ids.push_back(item.id);
    // Only the IDs are remembered, and only once make has returned, so a repeat that arrives
    // earlier gets Running and never a partial list.
    srv.finishRequest(session.guid, id, ids);
    return true;
}

// New items of the session's user, stored in one transaction and notified.
std::vector<MDItem> created(soap* s, const std::string& type, const std::string& version,
                            int count, const MDSession& session) {
    MDServer& srv = server(s);
    std::vector<MDItem> items;
    for (int i = 0; i < count; ++i) {
        MDItem item;
        item.id = srv.store().newID();
        item.type = type;
        item.version = version.empty() ? "1.0" : version;
        item.content = "<" + (type.empty() ? std::string("Item") : type) + "/>";
        item.owner = session.user;
        // Needs the ID set above, and must come before the insert: it writes the ID into the
        // content, from which changeOf later reads it back.
        srv.stampContent(item);
        items.push_back(std::move(item));
    }
    // Insert before notify: a listener that reacts at once by reading the item must find it in the
    // store. The session's GUID goes along as the cause of the change.
    srv.store().insert(items);
    for (const MDItem& item : items)
        srv.notify(item, "c", session.guid);
    return items;
}

int updated(soap* s, const std::vector<MDChange>& changes, const MDSession& session,
            std::vector<MDItem>& stored) {
    MDServer& srv = server(s);
    std::string failedID;
    // The stamp is passed in as a callback because the new change count is settled inside the
    // store; it lets the content carry the same count as the stored item. On success, stored holds
    // the items as they now stand, and these are what is notified and returned.
    const MDStoreResult r = srv.store().update(
        changes, callerOf(session), [&](MDItem& item) { return srv.stampContent(item); }, stored,
        failedID);
    if (r == MDStoreResult::Denied)
        mdLog("refused a change of " + mdLogQuote(failedID) + " by " + mdLogQuote(session.user) +
              ": not the owner");
    if (r != MDStoreResult::Ok)
        return storeFault(s, r);
    for (const MDItem& item : stored)
        srv.notify(item, "w", session.guid);
    return SOAP_OK;
}

// removeOne and remove: the items of the records, all of them the caller's; 105 when some
// were gone already.
int removed(soap* s, const std::vector<const MDS::impl__XMLData*>& records,
            const MDSession& session) {
    MDServer& srv = server(s);
    std::vector<std::string> ids;
    // All records are read before the store is called, so one unreadable record refuses the
    // request while nothing has been removed yet. Only the ID is used; a stale ChangeCount does
    // not stop a removal.
    for (const MDS::impl__XMLData* d : records) {
        MDChange change;
        if (!changeOf(s, d, change))
            return s->error;
        ids.push_back(change.item.id);
    }
    std::vector<MDItem> gone;
    std::size_t missing = 0;
    const MDStoreResult r = srv.store().remove(ids, callerOf(session), gone, missing);
    if (r == MDStoreResult::Denied)
        mdLog("refused a removal by " + mdLogQuote(session.user) + ": not the owner");
    if (r != MDStoreResult::Ok)
        return storeFault(s, r);
    for (const MDItem& item : gone)
        srv.notify(item, "d", session.guid);
    // Missing items are reported last, as a fault, although the others have been removed and
    // notified: of three IDs with one already gone, two "d" notifications go out and the client
    // gets 105. A client must not read that number as "nothing happened".
    return missing > 0 ? fault(s, kMDGone, "already removed") : SOAP_OK;
}

// A logon or password check within the logon guard's delays: false (and the refusal as a
// fault) when the name still waits at its address; when only the address waits (for failures
// of other names), the attempt is put aside until that wait is over, holding no worker, and
// then checked however the address fares meanwhile: so each attempt at a busy address is
// checked within the longest delay, whoever else fails there, and a guesser there gets one
// check per attempt that waited.
bool mayTryPassword(soap* s, const std::string& user, const char* what) {
    MDServer& srv = server(s);
    MDLogonGuard& guard = srv.logonGuard();
    const std::string& peer = MDServer::currentPeer();
    // Both waits are taken once, so the decision, the log line and the deferral below speak of the
    // same moment.
    const MDLogonGuard::Waits wait = guard.waits(user, peer);
    const bool waitedOnce = MDServer::currentDeferrals() > 0;
    auto refuse = [&](std::chrono::milliseconds left, const char* why) {
        mdLog(std::string(what) + " of " + mdLogQuote(user) + " from " + peer +
              " refused unchecked: " + why + ", " + std::to_string(left.count()) + " ms to wait");
        fault(s, kMDLogonRefused, "logon refused: too many failed attempts, try again later");
        return false;
    };
    // A failure of this name meanwhile (a hurried attempt beside one that waited) counts.
    if (wait.caller.count() > 0)
        return refuse(std::max(wait.caller, wait.peer), "failed attempts");
    // A request that has been put aside once is let through here even when the address has a new
    // wait by now; otherwise steady failures of other names could hold it back for ever.
    if (wait.peer.count() <= 0 || waitedOnce)
        return true;
    mdLog(std::string(what) + " of " + mdLogQuote(user) + " from " + peer + " held for " +
          std::to_string(wait.peer.count()) + " ms: failed attempts of other names there");
    MDServer::deferCurrentRequest(std::chrono::steady_clock::now() + wait.peer);
    // The client does not see this fault, since the answer of a deferred request is dropped. It
    // only gives s->error a value, so that the operation returns at once without checking the
    // password; later the whole operation runs again from its start.
    fault(s, kMDLogonRefused, "held");
    return false;
}

// To be called only after mayTryPassword has agreed. Every outcome is reported to the guard under
// the same name and address that were asked about, which is what the next attempt's waits are
// worked out from.
bool passwordShown(soap* s, const std::string& user, const std::string& password,
                   const char* what) {
    MDServer& srv = server(s);
    const std::string& peer = MDServer::currentPeer();
    if (srv.store().checkPassword(user, password)) {
        srv.logonGuard().succeeded(user, peer);
        return true;
    }
    const int failures = srv.logonGuard().failed(user, peer);
    mdLog(std::string("failed ") + what + " of " + mdLogQuote(user) + " from " + peer + " (" +
          std::to_string(failures) + " in a row)");
    return false;
}

} // namespace

namespace MDS {

int impl__getVersion(soap* s, impl__getVersionResponse& out) {
    // The major number sits above the low 16 bits: version 1.3 gives 65536 + 3 = 65539. The minor
    // number must stay below 65536 or it would run into the major one.
    out.getVersionReturn =
        (server(s).options().versionMajor << 16) | server(s).options().versionMinor;
    return SOAP_OK;
}

int impl__logonMDS(soap* s, xsd__base64Binary* clientInfoStream, char* userName, char* password,
                   impl__logonMDSResponse& out) {
    const std::string user = str(userName);
    // The guard and the password come before the client information, so XML from a caller who has
    // not logged on is never parsed.
    if (!mayTryPassword(s, user, "logon"))
        return s->error;
    if (!passwordShown(s, user, str(password), "logon"))
        return fault(s, kMDLogonRefused, "logon refused");
    MDSession session;
    session.user = user;
    session.admin = server(s).store().isAdmin(user);
    session.peer = MDServer::currentPeer();
    try {
        const JDF::JDFDoc doc =
            server(s).parse(bytes(clientInfoStream), server(s).options().infoBounds);
        JDF::KElement root = doc.GetRoot();
        session.clientName = root.GetAttribute("ClientName").getUTF8();
        session.clientHost = root.GetAttribute("ClientHostName").getUTF8();
    } catch (...) {
        // The password was right, but no session has been opened yet, so nothing has to be undone.
        return fault(s, kMDNotXML, "client information is not XML");
    }
    out.logonMDSReturn = binary(s, server(s).openSession(session));
    return SOAP_OK;
}

int impl__logoffMDS(soap* s, xsd__base64Binary* ticket, impl__logoffMDSResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    // The listeners go with the session, so a client need not remove them first.
    server(s).endSession(session.guid, "logoff");
    return SOAP_OK;
}

int impl__create(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* ticket,
                 impl__createResponse& out) {
    MDSession session;
    std::vector<MDItem> items;
    if (!writer(s, ticket, session) ||
        !madeOnce(
            s, session, [&] { return created(s, str(dataTypeID), str(dataVersion), 1, session); },
            items))
        return s->error;
    // There is an item to take: a new request makes exactly one, and madeOnce returns true for a
    // repeated one only when something is left.
    out.createReturn = newRecord(s, items.front(), callerOf(session));
    return SOAP_OK;
}

int impl__createMultiple(soap* s, char* dataTypeID, char* dataVersion, int count,
                         xsd__base64Binary* ticket, impl__createMultipleResponse& out) {
    MDSession session;
    std::vector<MDItem> items;
    // A count out of range is cut, not refused: -5 makes none and 5000 makes 1000. The client has
    // to go by the length of the returned array.
    const int n = std::clamp(count, 0, 1000);
    if (!writer(s, ticket, session) ||
        !madeOnce(
            s, session, [&] { return created(s, str(dataTypeID), str(dataVersion), n, session); },
            items))
        return s->error;
    out.createMultipleReturn = newArray(s, items, callerOf(session));
    return SOAP_OK;
}

int impl__copy(soap* s, impl__XMLData* source, xsd__base64Binary* ticket, impl__copyResponse& out) {
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    MDChange change;
    MDItem old;
    if (!changeOf(s, source, change))
        return s->error;
    // The record only names the source. What is copied is the stored item, so edits in the content
    // sent along do not reach the copy.
    if (!server(s).store().get(change.item.id, old))
        return fault(s, kMDUnknownItem, "unknown item");
    auto copy = [&] {
        // A copy is its maker's, whoever owned the original.
        old.id = server(s).store().newID();
        // ID and count are reset before the stamp, which writes both into the content; stamped
        // earlier, the copy's content would still name the original.
        old.changeCount = 0;
        old.owner = session.user;
        server(s).stampContent(old);
        server(s).store().insert({old});
        server(s).notify(old, "c", session.guid);
        return std::vector<MDItem>{old};
    };
    std::vector<MDItem> items;
    if (!madeOnce(s, session, copy, items))
        return s->error;
    out.copyReturn = newRecord(s, items.front(), callerOf(session));
    return SOAP_OK;
}

int impl__getByID(soap* s, char* dataTypeID, char* dataVersion, char* ID, xsd__base64Binary* ticket,
                  impl__getByIDResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    MDItem item;
    // An unknown ID and an item of another type are treated alike: the call succeeds and the
    // return element stays unset, with no fault. getChangeCount differs, it answers an unknown ID
    // with a fault and does not compare the type.
    if (server(s).store().get(str(ID), item) && item.type == str(dataTypeID))
        out.getByIDReturn = newRecord(s, item, callerOf(session));
    return SOAP_OK;
}

int impl__getByIDList(soap* s, char* dataTypeID, char* dataVersion, char* IDlist,
                      xsd__base64Binary* ticket, impl__getByIDListResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    // Counted before any is looked up: each costs the store a lookup.
    std::vector<std::string> ids;
    {
        std::istringstream in(str(IDlist));
        const std::size_t most = server(s).options().maxIDsPerRequest;
        for (std::string id; in >> id;) {
            // Tested before the ID is added, so a list of exactly the bound passes: with a bound
            // of 2, "a b" is taken and "a b c" is refused at c. The IDs are separated by any white
            // space.
            if (ids.size() >= most)
                return fault(s, kMDTooMany,
                             "the ID list names more than " + std::to_string(most) + " IDs");
            ids.push_back(std::move(id));
        }
    }
    std::vector<MDItem> items;
    for (const std::string& id : ids) {
        MDItem item;
        // IDs that are unknown or of another type are skipped silently and a repeated ID yields
        // its item again, so the answer cannot be matched to the request by position; the client
        // has to read the IDs.
        if (server(s).store().get(id, item) && item.type == str(dataTypeID))
            items.push_back(item);
    }
    out.getByIDListReturn = newArray(s, items, callerOf(session));
    return SOAP_OK;
}

int impl__getChangeCount(soap* s, char* dataTypeID, char* dataVersion, char* ID,
                         xsd__base64Binary* ticket, impl__getChangeCountResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    MDItem item;
    if (!server(s).store().get(str(ID), item))
        return fault(s, kMDUnknownItem, "unknown item");
    out.getChangeCountReturn = item.changeCount;
    return SOAP_OK;
}

int impl__getServiceStatus(soap* s, xsd__base64Binary* ticket,
                           impl__getServiceStatusResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    out.getServiceStatusReturn = dup(s, "running");
    return SOAP_OK;
}

int impl__query(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* query,
                xsd__base64Binary* ticket, impl__queryResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    bool ok = true;
    std::vector<MDItem> items = select(server(s), str(dataTypeID), bytes(query), ok);
    // Only a query that does not parse is a fault; a query that matches nothing returns an empty
    // array.
    if (!ok)
        return fault(s, kMDNotXML, "query is not XML");
    out.queryReturn = newArray(s, items, callerOf(session));
    return SOAP_OK;
}

int impl__queryView(soap* s, char* dataTypeID, char* dataVersion, xsd__base64Binary* query,
                    xsd__base64Binary* ticket, impl__queryViewResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    MDServer& srv = server(s);
    const MDCaller caller = callerOf(session);
    // A view type "XView" shows the items of "X".
    std::string view = str(dataTypeID);
    // "PaperView" gives base "Paper", while a name without the ending is its own base. The length
    // test keeps the bare name "View" whole, which would otherwise leave an empty type.
    std::string base = view.size() > 4 && view.compare(view.size() - 4, 4, "View") == 0
                           ? view.substr(0, view.size() - 4)
                           : view;
    bool ok = true;
    std::vector<MDItem> items = select(srv, base, bytes(query), ok);
    if (!ok)
        return fault(s, kMDNotXML, "query is not XML");
    auto* a = soap_new_ArrayOfXMLView(s);
    a->soap_default(s);
    a->__size = static_cast<int>(items.size());
    a->__ptr = items.empty() ? nullptr : soap_new_impl__XMLView(s, a->__size);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string name;
        try {
            // The parsed document is a temporary that lasts to the end of this statement, so the
            // chain down to the string must stay one expression. An item that cannot be read keeps
            // its place in the view with an empty name.
            name = srv.parse(items[i].content, srv.options().itemBounds)
                       .GetRoot()
                       .GetAttribute("Name")
                       .getUTF8();
        } catch (...) {
        }
        // The copy keeps the item's ID and change count, and the stamp writes them into the fresh
        // view element, so a client can go from a row of the view to the item behind it.
        MDItem v = items[i];
        v.content = "<" + view + "/>";
        srv.stampContent(v);
        try {
            JDF::JDFDoc d = srv.parse(v.content, srv.options().itemBounds);
            d.GetRoot().SetAttribute("Name", JDF::WString::fromUTF8(name));
            // Rights are worked out from the stored item, not from the view record, whose content
            // has been replaced. If this step fails, the row goes out with the stamped element
            // alone.
            d.GetRoot().SetAttribute("DataAccess", caller.rights(items[i]));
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
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    std::vector<MDChange> changes;
    // A missing array and one without data both mean no changes. All records are read before the
    // store is touched, so an unreadable one at the end leaves the earlier ones unstored.
    for (int i = 0; changedDatas && changedDatas->__ptr && i < changedDatas->__size; ++i) {
        MDChange change;
        if (!changeOf(s, &changedDatas->__ptr[i], change))
            return s->error;
        changes.push_back(std::move(change));
    }
    std::vector<MDItem> stored;
    if (updated(s, changes, session, stored) != SOAP_OK)
        return s->error;
    out.updateReturn = newArray(s, stored, callerOf(session));
    return SOAP_OK;
}

int impl__updateOne(soap* s, impl__XMLData* changedData, xsd__base64Binary* ticket,
                    impl__updateOneResponse& out) {
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    MDChange change;
    std::vector<MDItem> stored;
    // The order counts: updated runs only when the record was read, and either failure has set the
    // fault that s->error returns. Taking the first stored item below relies on the store giving
    // back one item for the one change.
    if (!changeOf(s, changedData, change) || updated(s, {change}, session, stored) != SOAP_OK)
        return s->error;
    out.updateOneReturn = newRecord(s, stored.front(), callerOf(session));
    return SOAP_OK;
}

int impl__remove(soap* s, ArrayOfXMLData* newData, xsd__base64Binary* ticket,
                 impl__removeResponse& out) {
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    std::vector<const impl__XMLData*> records;
    // The pointers lead into the request's own memory, which outlives this call, so the contents
    // are not copied.
    for (int i = 0; newData && newData->__ptr && i < newData->__size; ++i)
        records.push_back(&newData->__ptr[i]);
    return removed(s, records, session);
}

int impl__removeOne(soap* s, impl__XMLData* data, xsd__base64Binary* ticket,
                    impl__removeOneResponse& out) {
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    return removed(s, {data}, session);
}

int impl__addListener(soap* s, char* dataTypeID, char* dataVersion, char* clientURL,
                      xsd__base64Binary* ticket, impl__addListenerResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    // The listener takes its GUID, user and rights from the session and not from the request, so a
    // client can register only in its own name. This needs no writer check: listeners can be added
    // while the server is locked.
    const int refused = server(s).addListener(
        MDListener{str(dataTypeID), str(clientURL), session.guid, session.user, session.admin});
    if (refused == kMDNotAllowed)
        return fault(s, refused,
                     "the listener URL is another session's, or not this session's path");
    if (refused != 0)
        return fault(s, refused, "listener URL refused");
    return SOAP_OK;
}

int impl__addShutdownListener(soap* s, char* clientURL, xsd__base64Binary* ticket,
                              impl__addShutdownListenerResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    return SOAP_OK;
}

int impl__removeListener(soap* s, char* clientURL, xsd__base64Binary* ticket,
                         impl__removeListenerResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    // Passing the session's own GUID is what lets the server tell its listeners from another
    // session's at the same URL.
    if (!server(s).removeListener(str(clientURL), session.guid))
        return fault(s, kMDNotAllowed, "the listener is another session's");
    return SOAP_OK;
}

int impl__checkUser(soap* s, char* userName, char* password, xsd__base64Binary* ticket,
                    impl__checkUserResponse& out) {
    MDSession session;
    if (!::session(s, ticket, session))
        return s->error;
    const std::string user = str(userName);
    // This operation tells whether a password is right, so it goes through the same guard as a
    // logon and its failures count there too; otherwise an open session would offer guesses
    // without delay.
    if (!mayTryPassword(s, user, "password check"))
        return s->error;
    const bool shown = passwordShown(s, user, str(password), "password check");
    // A failed check is noted as well as a good one. The note is for the user named in the
    // request, who need not be the session's user, and it is what changeUserPassword asks for. A
    // wrong password is an ordinary false answer, not a fault.
    server(s).notePasswordShown(session.guid, user, shown);
    out.checkUserReturn = shown;
    return SOAP_OK;
}

int impl__changeUserPassword(soap* s, char* userName, char* password, xsd__base64Binary* ticket,
                             impl__changeUserPasswordResponse& out) {
    MDSession session;
    if (!writer(s, ticket, session))
        return s->error;
    const std::string user = str(userName);
    // The administrator flag is tested first, so an administrator's change does not touch any
    // proof. Everyone else is refused before the user is looked up, so the answer does not reveal
    // whether that name exists.
    if (!session.admin && !server(s).takePasswordProof(session.guid, user)) {
        mdLog("refused a password change of " + mdLogQuote(user) + " by " +
              mdLogQuote(session.user) + ": the old password was not shown");
        return fault(s, kMDNotAllowed,
                     "a password changes with the old one (checkUser first) or by an "
                     "administrator");
    }
    if (!server(s).store().hasUser(user))
        return fault(s, kMDUnknownItem, "unknown user");
    if (str(password).empty())
        return fault(s, kMDNotAllowed, "a password may not be empty");
    server(s).store().setPassword(user, str(password));
    mdLog("password of " + mdLogQuote(user) + " changed by " + mdLogQuote(session.user));
    return SOAP_OK;
}

int impl__shutdown(soap* s, xsd__base64Binary* ticket, char* strComment, LONG64 lTime,
                   impl__shutdownResponse& out) {
    MDSession session;
    if (!administrator(s, ticket, session, "shut the server down"))
        return s->error;
    mdLog("shutdown by " + mdLogQuote(session.user) + ": " + mdLogQuote(str(strComment)));
    // Only raises the request and returns, so this call can still be answered; the server is not
    // stopped from within one of its own requests.
    server(s).requestShutdown();
    return SOAP_OK;
}

} // namespace MDS

namespace MDSManagement {

int impl__lockServer(soap* s, xsd__base64Binary* in0, impl__lockServerResponse& out) {
    MDSession session;
    if (!administrator(s, in0, session, "lock the server"))
        return s->error;
    // Reading goes on while the server is locked, and so do administrators' writes; the flag is
    // what writer tests at the start of each write.
    server(s).setLocked(true);
    mdLog("locked by " + mdLogQuote(session.user));
    out.lockServerReturn = true;
    return SOAP_OK;
}

int impl__unlockServer(soap* s, xsd__base64Binary* in0, impl__unlockServerResponse& out) {
    MDSession session;
    if (!administrator(s, in0, session, "unlock the server"))
        return s->error;
    server(s).setLocked(false);
    mdLog("unlocked by " + mdLogQuote(session.user));
    out.unlockServerReturn = true;
    return SOAP_OK;
}

int impl__getServerStatus(soap* s, xsd__base64Binary* in0, impl__getServerStatusResponse& out) {
    MDSession session;
    if (!::session(s, in0, session))
        return s->error;
    out.getServerStatusReturn = soap_strdup(s, "running");
    return SOAP_OK;
}

int impl__getDebugLevel(soap* s, xsd__base64Binary* in0, impl__getDebugLevelResponse& out) {
    MDSession session;
    if (!::session(s, in0, session))
        return s->error;
    out.getDebugLevelReturn = 0;
    return SOAP_OK;
}

int impl__setDebugLevel(soap* s, int in0, xsd__base64Binary* in1,
                        impl__setDebugLevelResponse& out) {
    MDSession session;
    return administrator(s, in1, session, "set the debug level") ? SOAP_OK : s->error;
}

int impl__setServerFlag(soap* s, char* in0, char* in1, xsd__base64Binary* in2,
                        impl__setServerFlagResponse& out) {
    MDSession session;
    return administrator(s, in2, session, "set a server flag") ? SOAP_OK : s->error;
}

int impl__restoreReferences(soap* s, char* in0, char* in1, char* in2, char* in3,
                            xsd__base64Binary* in4, impl__restoreReferencesResponse& out) {
    MDSession session;
    return administrator(s, in4, session, "restore references") ? SOAP_OK : s->error;
}

int impl__getDataTypeCoreInfos(soap* s, xsd__base64Binary* in0,
                               impl__getDataTypeCoreInfosResponse& out) {
    MDSession session;
    if (!::session(s, in0, session))
        return s->error;
    // The client gets an empty array rather than no element at all; soap_default sets the new
    // array's members to their empty state before it is sent.
    out.getDataTypeCoreInfosReturn = soap_new_ArrayOfDataTypeCore(s);
    out.getDataTypeCoreInfosReturn->soap_default(s);
    return SOAP_OK;
}

int impl__checkMasterDataStatus(soap* s, ArrayOfDataTypeCore* in0, xsd__base64Binary* in1,
                                impl__checkMasterDataStatusResponse& out) {
    MDSession session;
    if (!::session(s, in1, session))
        return s->error;
    out.checkMasterDataStatusReturn = soap_new_ArrayOfMasterDatasStatus(s);
    out.checkMasterDataStatusReturn->soap_default(s);
    return SOAP_OK;
}

} // namespace MDSManagement
