// The plug-in's host-table globals bound to the sanitized in-process host, once per process.
#pragma once

#include "core/host.h"
#include "fpsdk/calls.h"

inline void bindHost() {
    static bool bound = false;
    if (bound)
        return;
    fphost::Host& host = fphost::Host::instance();
#define FP_BIND_TABLE(Prefix, tableName, entries)                                                  \
    g##Prefix##HFT = host.tableByName(tableName);                                                  \
    g##Prefix##Version = host.tableVersion(g##Prefix##HFT);
    FP_ALL_TABLES(FP_BIND_TABLE)
#undef FP_BIND_TABLE
    bound = true;
}
