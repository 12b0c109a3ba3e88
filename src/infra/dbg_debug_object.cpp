// The debug object and the two exports that hand out the trace client.
#include "infra/dbg_debug_object.h"

#include "infra/dbg_client.h"

namespace DBG {

namespace {
// Has no data members; the state it works on lives in DBG_Client2::instance(), so one object
// serves every caller of KV_getDebugObject2.
KV_DebugObject theDebugObject;
}

void KV_DebugObject::close() {
    DBG_Client2::instance().close();
}

const std::string& KV_DebugObject::getComponentPrefix() {
    return DBG_Client2::instance().componentPrefix();
}

const std::string& KV_DebugObject::getApplicationName() {
    return DBG_Client2::instance().applicationName();
}

std::uint32_t KV_DebugObject::getLevel() {
    return DBG_Client2::instance().getLevel();
}

void KV_DebugObject::init(const char* applicationName, int loggerKind, const char* leadingPrefix) {
    DBG_Client2::instance().initA(applicationName, loggerKind, leadingPrefix);
}

void KV_DebugObject::setPrefixes(const char* componentPrefix, const char* leadingPrefix) {
    DBG_Client2::instance().setPrefixes(componentPrefix, leadingPrefix);
}

std::uint32_t KV_DebugObject::setLevel(std::uint32_t mask) {
    return DBG_Client2::instance().setLevel(mask);
}

void KV_DebugObject::showThreadId(bool on) {
    DBG_Client2::instance().showThreadId(on);
}

} // namespace DBG

// The caller gets an untyped pointer and must cast it to DBG::DBG_Client2*, so it has to agree on
// that class's layout. KV_getDebugObject2 needs only the IDebugObject interface, since its calls
// go through virtual methods.
extern "C" void* KV_getDebugObject() {
    return &DBG::DBG_Client2::instance();
}

extern "C" DBG::IDebugObject* KV_getDebugObject2() {
    return &DBG::theDebugObject;
}
