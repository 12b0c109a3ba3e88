// Binds the plug-in side's host-table globals to this process's own host, as the loader does for
// a plug-in it opens: for programs that run plug-in code in-process (tests, fuzz targets, the
// build's resource generators). Binding again is harmless; the tables never change.
#pragma once

#include "core/host.h"
#include "fpsdk/calls.h"

namespace fphost {

inline void bindInProcessTables() {
    Host& host = Host::instance();
#define FP_BIND_IN_PROCESS_TABLE(Prefix, tableName, entries)                                       \
    g##Prefix##HFT = host.tableByName(tableName);                                                  \
    g##Prefix##Version = host.tableVersion(g##Prefix##HFT);
    FP_ALL_TABLES(FP_BIND_IN_PROCESS_TABLE)
#undef FP_BIND_IN_PROCESS_TABLE
}

} // namespace fphost
