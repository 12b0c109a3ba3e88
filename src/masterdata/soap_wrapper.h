// SoapWrapper: the SOAP runtime context of one master-data call. It is created per operation
// with a service's namespace table, hands the context to the generated client call and, after a
// failure, turns the context's fault into an MDS_SERVICE_ERROR. Its end frees everything the
// runtime allocated for the call and closes the connection.
#pragma once

#include "masterdata/mds_service_error.h"

struct soap;
struct Namespace;

// The namespace tables of the data service and of the management service: SOAP-ENV,
// SOAP-ENC, xsi, xsd and impl (the URI of the settings), ended by an empty row. The tables live
// to the end of the process.
const Namespace* MDSNamespaceTable();
const Namespace* MDSManagementNamespaceTable();

class SoapWrapper {
public:
    explicit SoapWrapper(const Namespace* table);
    virtual ~SoapWrapper();
    SoapWrapper(const SoapWrapper&) = delete;
    SoapWrapper& operator=(const SoapWrapper&) = delete;

    virtual soap* getSoap() { return soap_; }
    // From the last fault: errorID 2 when no connection was made, the server's "errorNumber"
    // when its detail carries a usable one, else 3.
    virtual MDS_SERVICE_ERROR createErrorInfo();

private:
    soap* soap_;
};
