// The plug-in's host-table globals bound to the sanitized in-process host, once per process.
#pragma once

#include "core/host.h"
#include "core/in_process_tables.h"
#include "fpsdk/calls.h"

inline void bindHost() {
    static bool bound = false;
    if (bound)
        return;
    fphost::bindInProcessTables();
    bound = true;
}
