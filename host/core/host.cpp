// Host state: atoms, run-time error texts, callbacks, extensions.
#include "core/host.h"

#include <cstring>

namespace fphost {

namespace {

std::unique_ptr<Host>& hostSlot() {
    static std::unique_ptr<Host> host;
    return host;
}

// Atoms are process-wide and survive host resets: static data of a plug-in may hold them.
struct AtomTable {
    std::mutex lock;
    std::vector<std::string> names;
    std::unordered_map<std::string, ASAtom> ids;
};

AtomTable& atomTable() {
    static AtomTable table;
    return table;
}

} // namespace

Host& Host::instance() {
    auto& slot = hostSlot();
    if (!slot)
        slot.reset(new Host(HostConfig()));
    return *slot;
}

void Host::reset(const HostConfig& config) {
    hostSlot().reset(new Host(config));
}

void raise(ASErrorCode code) {
    throw ASHostError(code);
}

ASAtom Host::atomFromString(const char* text) {
    if (!text)
        raise(genErrBadParm);
    auto& t = atomTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.ids.find(text);
    if (it != t.ids.end())
        return it->second;
    ASAtom id = static_cast<ASAtom>(t.names.size());
    if (id == ASAtomNull) { // 0xFFFF stays "no atom"
        t.names.emplace_back();
        id = static_cast<ASAtom>(t.names.size());
    }
    t.names.emplace_back(text);
    t.ids.emplace(text, id);
    return id;
}

bool Host::atomExists(const char* text) const {
    if (!text)
        return false;
    auto& t = atomTable();
    std::lock_guard<std::mutex> g(t.lock);
    return t.ids.count(text) != 0;
}

const char* Host::atomString(ASAtom atom) const {
    auto& t = atomTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (atom == ASAtomNull || atom >= t.names.size())
        return nullptr;
    // Strings of a vector may move when it grows; the map's keys never do.
    return t.ids.find(t.names[atom])->first.c_str();
}

ASErrorCode Host::registerErrorString(ASInt32 severity, const char* text) {
    if (!text || nextErrorCode_ > 0xFFFF)
        raise(genErrBadParm);
    ASErrorCode code = ErrBuildCode(severity, ErrSysPlugIn, nextErrorCode_++);
    errorStrings_[code] = std::string(text).substr(0, 255);
    return code;
}

const char* Host::registeredErrorString(ASErrorCode code) const {
    auto it = errorStrings_.find(code);
    return it == errorStrings_.end() ? nullptr : it->second.c_str();
}

ASCallback Host::createCallback(ExtensionID owner, HFTEntry proc) {
    if (!proc)
        raise(genErrBadParm);
    auto cb = std::make_unique<Callback>(Callback{owner, proc});
    auto handle = reinterpret_cast<ASCallback>(cb.get());
    callbacks_.emplace(handle, std::move(cb));
    return handle;
}

HFTEntry Host::callbackProc(ASCallback cb) const {
    auto it = callbacks_.find(cb);
    return it == callbacks_.end() ? nullptr : it->second->proc;
}

void Host::destroyCallback(ASCallback cb) {
    callbacks_.erase(cb);
}

size_t Host::liveCallbacks(ExtensionID owner) const {
    size_t n = 0;
    for (auto& [h, cb] : callbacks_)
        n += cb->owner == owner;
    return n;
}

ExtensionID Host::newExtension(const std::string& path) {
    extensions_.push_back(std::make_unique<ExtensionRec>(ExtensionRec{path, {}}));
    return reinterpret_cast<ExtensionID>(extensions_.back().get());
}

ExtensionRec* Host::extension(ExtensionID id) {
    for (auto& e : extensions_)
        if (reinterpret_cast<ExtensionID>(e.get()) == id)
            return e.get();
    return nullptr;
}

} // namespace fphost
