// The host stand-in's process state: configuration, atoms, errors, callbacks, tables and the
// extensions it has loaded. One host per process; tests reset it between cases.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "fpsdk/tables.h"

namespace fphost {

// How the host offers one table. A request at a version above `offered` gets no table;
// `reported` is what HFTGetVersion answers (HFT_ERROR_NO_VERSION and 0 included).
struct TableOffer {
    bool present = true;
    ASVersion offered = 0;
    ASVersion reported = 0;
};

struct HostConfig {
    ASUns32 handshakeVersion = HANDSHAKE_V0200; // what the host offers PlugInMain
    ASUns32 setupRecordVersion = HANDSHAKE_V0200;
    bool headless = false;
    std::string uiLanguage = "ENU";
    ASInt32 appVersionMajor = 21;
    ASInt32 appVersionMinor = 0;
    // Per table name; tables not listed are offered at kDefaultTableVersion.
    std::map<std::string, TableOffer> tables;
    // Where named values persist (fphost: "settings" in the user's config folder); empty keeps
    // them in memory only.
    std::string settingsFile;
};

inline constexpr ASVersion kDefaultTableVersion = 0x000C0003;

// One request of ASExtensionMgrGetHFT, kept so tests and the run report can see the binding.
struct TableRequest {
    std::string name;
    ASVersion version;
    bool granted;
};

struct ExtensionRec {
    std::string path;
    std::string name; // the extension name atom's text, once the handshake set it
};

class Host {
public:
    // The process's host, created on first use with the default configuration.
    static Host& instance();
    // Replaces the configuration and forgets all state (atoms stay: they are process-wide
    // names and cheap, and handles to them may still be held by static data).
    static void reset(const HostConfig& config = HostConfig());

    const HostConfig& config() const { return config_; }

    // Atoms
    ASAtom atomFromString(const char* text);
    bool atomExists(const char* text) const;
    const char* atomString(ASAtom atom) const; // null for an unknown atom

    // Error texts registered at run time
    ASErrorCode registerErrorString(ASInt32 severity, const char* text);
    const char* registeredErrorString(ASErrorCode code) const;

    // Callbacks
    ASCallback createCallback(ExtensionID owner, HFTEntry proc);
    HFTEntry callbackProc(ASCallback cb) const;
    void destroyCallback(ASCallback cb);
    size_t liveCallbacks(ExtensionID owner) const;

    // Tables
    HFT getTable(ASAtom name, ASVersion version);
    ASVersion tableVersion(HFT hft) const;
    const std::vector<TableRequest>& tableRequests() const { return requests_; }
    void replaceEntry(HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner);
    void unreplaceEntry(HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner);
    HFTEntry replacedEntry(HFT hft, ASUns32 selector, HFTEntry entry) const;
    HFTEntry currentEntry(HFT hft, ASUns32 selector) const;
    HFT tableByName(const std::string& name) const;

    // Extensions
    ExtensionID newExtension(const std::string& path);
    ExtensionRec* extension(ExtensionID id);

private:
    explicit Host(const HostConfig& config);

public:
    ~Host();

private:
    struct Table;
    Table* findTable(HFT hft) const;

    HostConfig config_;
    std::map<ASErrorCode, std::string> errorStrings_;
    ASInt32 nextErrorCode_ = 1;
    struct Callback {
        ExtensionID owner;
        HFTEntry proc;
    };
    std::unordered_map<ASCallback, std::unique_ptr<Callback>> callbacks_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<TableRequest> requests_;
    std::vector<std::unique_ptr<ExtensionRec>> extensions_;
};

// Raises a host error (throws ASHostError).
[[noreturn]] void raise(ASErrorCode code);

} // namespace fphost
