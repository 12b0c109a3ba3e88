// Loading a plug-in and driving its life in the host's order: PlugInMain, set-up, handshake,
// export tables, import-replace-and-register, init; unload at exit.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/plugin_entry.h"

namespace fphost {

class PlugIn {
public:
    enum class State { NotLoaded, Refused, Running, Unloaded };

    // Loads the module at `path` (dlopen) and starts it. Never throws: a refusal or failure is
    // recorded in state() and message().
    static PlugIn load(const std::string& path, void* mainWindow);
    // Starts a plug-in whose entry is linked into the process (tests).
    static PlugIn start(PIMainProc entry, const std::string& name, void* mainWindow,
                        void* moduleInstance = nullptr);

    PlugIn(PlugIn&& other) noexcept;
    PlugIn& operator=(PlugIn&& other) noexcept;
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;
    ~PlugIn();

    // Calls the unload callback once and closes the module.
    void unload();

    State state() const { return state_; }
    const std::string& message() const { return message_; }
    ExtensionID extension() const { return extension_; }
    ASUns32 handshakeVersion() const { return handshakeVersion_; }
    const std::string& extensionName() const { return extensionName_; }
    bool initOk() const { return initOk_; }

private:
    PlugIn() = default;
    void run(PIMainProc entry, void* mainWindow, void* moduleInstance);
    bool callCallback(ASCallback cb, const char* what);

    void* module_ = nullptr;
    State state_ = State::NotLoaded;
    std::string message_;
    std::string path_;
    ExtensionID extension_ = nullptr;
    ASUns32 handshakeVersion_ = 0;
    std::string extensionName_;
    PIHandshakeData handshake_{};
    bool initOk_ = false;
};

} // namespace fphost
