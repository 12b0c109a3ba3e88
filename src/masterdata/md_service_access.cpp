/*
 * Keeps one process-wide count of the master-data layer's users and hands out logged-on services
 * while that count is above zero. The first init starts the XML layer, later ones just add to the
 * count, and the last deinit stops the receiver. In between, getService waits until the local host
 * has an IPv4 address, then takes a new MDService through interface check, logon and schema check,
 * in that order. Callers must pair each successful init with one deinit.
 */
#include "masterdata/md_service_access.h"

#include "infra/dbg_client.h"
#include "masterdata/md_service.h"
#include "masterdata/mds_http_server.h"
#include "masterdata/mds_settings.h"

#include "jdf/exception.h"
#include "jdf/xml_platform.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

// Above zero means that the XML layer was started and getService may be used; a failed init leaves
// it at 0, so the next init tries again.
std::atomic<int> g_initCount{0};

// The first address of the local host that is not 0.0.0.0, as dotted decimal; empty with
// errorText set when there is none.
std::string localAddress(std::string& errorText) {
    const std::string name = mdsLocalHostName();
    if (name.empty()) {
        errorText = "Cannot determine hostname";
        return std::string();
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in and the INET_ADDRSTRLEN
    // buffer below fit the entries.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) {
        errorText = "Cannot determine IP-Address";
        return std::string();
    }
    std::string chosen;
    for (addrinfo* a = result; a && chosen.empty(); a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && std::string(text) != "0.0.0.0")
            chosen = text;
    }
    freeaddrinfo(result);
    if (chosen.empty())
        errorText = "Cannot determine IP-Address";
    return chosen;
}

} // namespace

int MDServiceAccess::initCount() {
    return g_initCount.load();
}

MDS_SERVICE_ERROR MDServiceAccess::init(XMLParser parser) {
    static const char* const kName = "MDServiceAccess::init";
    DBG_TRACE_SCOPE(kName);
    if (g_initCount > 0) {
        ++g_initCount;
        return MDS_SERVICE_ERROR(0);
    }
    MDS_SERVICE_ERROR error(0);
    // Sockets need no start-up here. The XML layer is shared with the JDF layer and stays up
    // for the process.
    try {
        JDF::xmlInitialize();
    } catch (const JDF::Exception& e) {
        error = MDS_SERVICE_ERROR(3, "JDFLib initialization failed:'" + e.getMessage().getUTF8() +
                                         "'!");
    } catch (...) {
        // parser changes nothing but this text; the same initialization runs for both values.
        error = MDS_SERVICE_ERROR(3, parser == XMLParser::Included
                                         ? "Init of Xerces failed"
                                         : "JDFLib initialization failed:''!");
    }
    if (error.ok()) {
        g_initCount = 1;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "Sucessfully initialized");
    } else {
        g_initCount = 0;
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Failed to initialize with error" << DBG::narrow(error.errorText));
    }
    return error;
}

MDS_SERVICE_ERROR MDServiceAccess::getService(const std::string& host, int port,
                                              const std::string& userName,
                                              const std::string& password,
                                              const std::string& clientID, IMDServicePtr& service) {
    static const char* const kName = "MDServiceAccess::getService";
    DBG_TRACE_SCOPE(kName);
    if (g_initCount == 0)
        return MDS_SERVICE_ERROR(4);
    MDSClock& clock = MDSSettings::clock();
    MDS_SERVICE_ERROR error(0);
    const std::uint32_t start = clock.tickCount();
    bool retried = false;
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFF00 and a
    // reading of 0x100 give 512. If the lookups took no time, attempts would run at 0, 5000 and so
    // on up to 30000, seven in all, and the sleep after the last would end the loop.
    while (static_cast<std::uint32_t>(clock.tickCount() - start) < 30720) {
        std::string errorText;
        const std::string address = localAddress(errorText);
        // The address just shows that the network is up; it goes to the log, not to the service.
        // Only its absence is retried: once it is there, the paths below all return, so a refusing
        // server is not tried again.
        if (!address.empty()) {
            if (retried)
                DBG_TRACE(DBG::LEVEL_INFO, kName, "Running on IP address " << DBG::narrow(address));
            auto* md = new MDService(host, port, clientID);
            // service holds the object from here and md merely borrows it, so md must not be used
            // after a reset. The caller's earlier service is replaced even when a check then
            // fails, but stays as it was when no address is found.
            service = IMDServicePtr(md);
            error = md->checkInterfaceVersion();
            if (error.ok())
                error = md->logon(userName, password);
            if (error.ok()) {
                error = md->checkSchemaVersion();
                if (!error.ok()) {
                    DBG_TRACE(DBG::LEVEL_ERROR, kName,
                              "MDService::checkSchemaVersion() failed  with a version conflict : "
                                  << DBG::narrow(error.errorText));
                    service.reset();
                }
                return error;
            }
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "Failed to connect the client "
                          << DBG::narrow(clientID) << "@" << DBG::narrow(mdsLocalHostName())
                          << " to MDS-Server at " << DBG::narrow(host) << ":" << port);
            service.reset();
            return error;
        }
        error = MDS_SERVICE_ERROR(3, errorText);
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  DBG::narrow(errorText) << ". Retrying in 5 seconds...");
        retried = true;
        clock.sleep(5000);
    }
    DBG_TRACE(DBG::LEVEL_ERROR, kName,
              "Cannot determine IP address. Is the network layer alive? Try again later!");
    return error;
}

MDS_SERVICE_ERROR MDServiceAccess::deinit(XMLParser) {
    static const char* const kName = "MDServiceAccess::deinit";
    DBG_TRACE_SCOPE(kName);
    if (g_initCount == 0) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "service was not initialized!");
        return MDS_SERVICE_ERROR(4);
    }
    // After two inits, the first deinit takes the count from 2 to 1 and leaves the receiver
    // running for the other user.
    if (g_initCount > 1) {
        --g_initCount;
        return MDS_SERVICE_ERROR(0);
    }
    // The receiver stops; a later init and listener start it again.
    MDSHttpServer::StopInstance();
    g_initCount = 0;
    DBG_TRACE(DBG::LEVEL_INFO, kName, "Successfuly de-initialized");
    return MDS_SERVICE_ERROR(0);
}
