// The trapping engine release that selects the geometry behaviour of older releases. Outside any
// run it is 100000; a trap run or page sets its release through EngineVersionScope, which puts
// the previous value back when it ends (also on failure), so no result depends on what ran
// before.
#pragma once

#include <cstdint>

inline constexpr int32_t ENGINE_VERSION_DEFAULT = 100000;

int32_t engineVersion();

class EngineVersionScope {
public:
    explicit EngineVersionScope(int32_t version);
    ~EngineVersionScope();
    EngineVersionScope(const EngineVersionScope&) = delete;
    EngineVersionScope& operator=(const EngineVersionScope&) = delete;

private:
    int32_t previous_;
};
