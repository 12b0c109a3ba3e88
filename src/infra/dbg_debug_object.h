// The debug object: how another module in the process steers this module's trace client.
// Both exports are plain C names of the plug-in (KV_getDebugObject, KV_getDebugObject2).
#pragma once

#include <cstdint>
#include <string>

namespace DBG {

class DBG_Client2;

// Layout-independent access to the trace client.
class IDebugObject {
public:
    virtual ~IDebugObject() = default;
    virtual void close() = 0;
    virtual const std::string& getComponentPrefix() = 0;
    virtual const std::string& getApplicationName() = 0;
    // The whole mask, option bit included.
    virtual std::uint32_t getLevel() = 0;
    virtual void init(const char* applicationName, int loggerKind, const char* leadingPrefix) = 0;
    virtual void setPrefixes(const char* componentPrefix, const char* leadingPrefix) = 0;
    virtual std::uint32_t setLevel(std::uint32_t mask) = 0;
    virtual void showThreadId(bool on) = 0;
    virtual int noOperation() = 0;
};

// The one implementation; every operation acts on DBG_Client2::instance().
class KV_DebugObject : public IDebugObject {
public:
    void close() override;
    const std::string& getComponentPrefix() override;
    const std::string& getApplicationName() override;
    std::uint32_t getLevel() override;
    void init(const char* applicationName, int loggerKind, const char* leadingPrefix) override;
    void setPrefixes(const char* componentPrefix, const char* leadingPrefix) override;
    std::uint32_t setLevel(std::uint32_t mask) override;
    void showThreadId(bool on) override;
    int noOperation() override { return 0; }
};

} // namespace DBG

extern "C" {
// The trace client object itself (DBG::DBG_Client2*).
__attribute__((visibility("default"))) void* KV_getDebugObject();
// The debug object (DBG::IDebugObject*).
__attribute__((visibility("default"))) DBG::IDebugObject* KV_getDebugObject2();
}
