#include "core/notifications.h"

namespace fphost {

Notifications& Notifications::instance() {
    // Never destroyed: documents closed by static destruction at exit still notify.
    static auto* n = new Notifications;
    return *n;
}

void Notifications::add(NotifySelector selector, ExtensionID owner, HFTEntry proc,
                        void* clientData) {
    handlers_.push_back({selector, owner, proc, clientData});
}

bool Notifications::remove(NotifySelector selector, ExtensionID owner, HFTEntry proc,
                           void* clientData) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (it->selector == selector && it->owner == owner && it->proc == proc &&
            it->clientData == clientData) {
            handlers_.erase(it);
            return true;
        }
    }
    return false;
}

size_t Notifications::count(ExtensionID owner) const {
    size_t n = 0;
    for (auto& h : handlers_)
        n += h.owner == owner;
    return n;
}

bool Notifications::stillRegistered(const NotificationHandler& h) const {
    for (auto& x : handlers_)
        if (x.selector == h.selector && x.owner == h.owner && x.proc == h.proc &&
            x.clientData == h.clientData)
            return true;
    return false;
}

} // namespace fphost
