#include "jdf/system.h"

#include <map>
#include <mutex>

namespace JDF {

namespace {
std::mutex& propertyLock() {
    static std::mutex m;
    return m;
}
std::map<WString, WString>& properties() {
    static std::map<WString, WString> p;
    return p;
}
} // namespace

void System::setProperty(const WString& name, const WString& value) {
    std::lock_guard lock(propertyLock());
    properties()[name] = value;
}

WString System::getProperty(const WString& name) {
    std::lock_guard lock(propertyLock());
    auto it = properties().find(name);
    return it == properties().end() ? WString() : it->second;
}

void System::clearProperty(const WString& name) {
    std::lock_guard lock(propertyLock());
    properties().erase(name);
}

} // namespace JDF
