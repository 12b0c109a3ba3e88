// The host's notification registry: handlers registered per selector, called in registration
// order with the notification's arguments followed by the handler's client data.
#pragma once

#include <vector>

#include "fpsdk/hft.h"

namespace fphost {

using NotifySelector = ASInt32;

struct NotificationHandler {
    NotifySelector selector;
    ExtensionID owner;
    HFTEntry proc;
    void* clientData;
};

class Notifications {
public:
    static Notifications& instance();

    void add(NotifySelector selector, ExtensionID owner, HFTEntry proc, void* clientData);
    // Removes the handler registered with the same selector, owner, procedure and client data.
    bool remove(NotifySelector selector, ExtensionID owner, HFTEntry proc, void* clientData);
    void clear() { handlers_.clear(); }
    size_t count(ExtensionID owner) const;
    size_t count() const { return handlers_.size(); }

    // Calls every handler of the selector. Handlers registered or removed during the dispatch
    // take effect for the next one; a handler removed during it is not called.
    template <typename... Args>
    void notify(NotifySelector selector, Args... args) {
        std::vector<NotificationHandler> snapshot;
        for (auto& h : handlers_)
            if (h.selector == selector)
                snapshot.push_back(h);
        for (auto& h : snapshot) {
            if (!stillRegistered(h))
                continue;
            using Proc = void (*)(Args..., void*);
            reinterpret_cast<Proc>(h.proc)(args..., h.clientData);
        }
    }

private:
    bool stillRegistered(const NotificationHandler& h) const;
    std::vector<NotificationHandler> handlers_;
};

} // namespace fphost
