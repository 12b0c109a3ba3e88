/*
 * Holds the current release in one shared variable; nested scopes unwind correctly only when
 * destroyed in reverse order.
 */
#include "graphics/engine_version.h"

namespace {

int32_t g_version = ENGINE_VERSION_DEFAULT;

} // namespace

int32_t engineVersion() {
    return g_version;
}

EngineVersionScope::EngineVersionScope(int32_t version) : previous_(g_version) {
    g_version = version;
}

EngineVersionScope::~EngineVersionScope() {
    g_version = previous_;
}
