// Batch-sequence commands of the host: handlers registered under atoms, commands with their
// named cabinets, and the services a running command asks for (document, report procedure,
// progress monitor, cancel procedure). Host-internal.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "fpsdk/acroview_hft.h"

// What a sequence run lends its commands; the batch runner fills it.
struct BatchServices {
    std::function<void(ASInt32 severity, ASErrorCode code, const std::string& message)> report;
    std::function<void(ASInt32 value, ASInt32 duration)> progress;
    std::function<bool()> cancelled;
};

struct _t_AVCommand {
    ASAtom name = ASAtomNull;
    AVCommandHandler handler = nullptr;
    std::map<std::string, ASCab> cabs; // owned
    AVCommandStatus status = kAVCommandReady;
    PDDoc pdDoc = nullptr;
    AVDoc avDoc = nullptr;
    bool global = false;
    bool destroyed = false;
    BatchServices* services = nullptr;
    ASProgressMonitorRec monitor{};
    ASInt32 duration = 0, current = 0;
};

namespace fphost {

class BatchCommands {
public:
    static BatchCommands& instance();
    static void reset();

    std::map<ASAtom, AVCommandHandler> handlers;
    std::vector<AVCommand> globals;
    std::vector<std::unique_ptr<_t_AVCommand>> commands;

    // The names of the registered global commands, sorted.
    std::vector<std::string> globalNames() const;

    // A command handler's slot as the procedure type the slot holds; null when empty.
    template <typename Proc>
    static Proc slot(AVCommandHandler h, ASCallback AVCommandHandlerRec::*field);

    ~BatchCommands();
};

template <typename Proc>
Proc BatchCommands::slot(AVCommandHandler h, ASCallback AVCommandHandlerRec::*field) {
    if (!h || !(h->*field))
        return nullptr;
    return reinterpret_cast<Proc>(Host::instance().callbackProc(h->*field));
}

} // namespace fphost
