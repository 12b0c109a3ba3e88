// TEST-level trace records of the generated client bindings: each instantiation of a binding
// class and each object entered under a message id. The build inserts the calls into the
// generated code (cmake/FpSoapAnyResult.cmake); the texts carry names, ids and addresses only,
// never values.
#pragma once

#include "infra/dbg_client.h"

#include <stdsoap2.h>

#include <cstring>

inline void fpSoapTraceInstantiate(const char* className, int n, const char* type,
                                   const char* arrayType) {
    // The debug-level answer of the management service is made without a record.
    if (std::strcmp(className, "impl__getDebugLevelResponse") == 0)
        return;
    const std::string name = std::string("soap_instantiate_") + className;
    DBG_TRACE(DBG::LEVEL_TEST, name.c_str(),
              "TEST: soap_instantiate_" << DBG::narrow(className) << "(" << n << ", "
                                        << DBG::narrow(type ? type : "") << ", "
                                        << DBG::narrow(arrayType ? arrayType : "") << ")");
}

inline void* fpSoapIdEnter(struct soap* soap, const char* id, void* p, int t, size_t n,
                           const char* type, const char* arrayType,
                           void* (*finstantiate)(struct soap*, int, const char*, const char*,
                                                 size_t*),
                           int (*fbase)(int, int)) {
    DBG_TRACE(DBG::LEVEL_TEST, "soap_class_id_enter",
              "TEST: Class id enter id='" << DBG::narrow(id ? id : "") << "' t=" << t
                                          << " loc=" << p << " type='"
                                          << DBG::narrow(type ? type : "") << "' arrayType='"
                                          << DBG::narrow(arrayType ? arrayType : "") << "'");
    return soap_id_enter(soap, id, p, t, n, type, arrayType, finstantiate, fbase);
}
