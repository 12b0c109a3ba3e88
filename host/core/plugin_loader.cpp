/*
 * Brings a plug-in up and takes it down again. load opens a shared library and looks up its entry,
 * while start is given an entry already in the process; both hand it to run, which goes through
 * the start-up steps in order and leaves the outcome in state_ and message_. The callbacks from
 * the export step onwards go through callCallback, which turns a raise or a standard exception
 * into a message. Only a plug-in that reached State::Running gets its unload callback.
 */
#include "core/plugin_loader.h"

#include <dlfcn.h>
#include <utility>

#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

PlugIn::PlugIn(PlugIn&& o) noexcept {
    *this = std::move(o);
}

PlugIn& PlugIn::operator=(PlugIn&& o) noexcept {
    if (this != &o) {
        module_ = std::exchange(o.module_, nullptr);
        // The source falls back to NotLoaded, so its destructor does not call the unload callback
        // a second time for a plug-in that now lives here.
        state_ = std::exchange(o.state_, State::NotLoaded);
        message_ = std::move(o.message_);
        path_ = std::move(o.path_);
        extension_ = o.extension_;
        handshakeVersion_ = o.handshakeVersion_;
        extensionName_ = std::move(o.extensionName_);
        handshake_ = o.handshake_;
        initOk_ = o.initOk_;
    }
    return *this;
}

PlugIn::~PlugIn() {
    unload();
}

PlugIn PlugIn::load(const std::string& path, void* mainWindow) {
    PlugIn p;
    p.path_ = path;
    // RTLD_LOCAL keeps the plug-in's symbols its own; RTLD_NOW finds a missing symbol here
    // rather than in the middle of a command.
    p.module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p.module_) {
        const char* err = dlerror();
        p.message_ = std::string("cannot load plug-in: ") + (err ? err : path);
        return p;
    }
    auto entry = reinterpret_cast<PIMainProc>(dlsym(p.module_, "PlugInMain"));
    if (!entry) {
        p.message_ = "cannot load plug-in " + path + ": it has no PlugInMain entry";
        // PlugInMain was never reached, so the module can be closed here. Once run has been
        // entered, the module stays mapped even after a refusal.
        dlclose(p.module_);
        p.module_ = nullptr;
        return p;
    }
    p.run(entry, mainWindow, p.module_);
    return p;
}

PlugIn PlugIn::start(PIMainProc entry, const std::string& name, void* mainWindow,
                     void* moduleInstance) {
    PlugIn p;
    p.path_ = name;
    p.run(entry, mainWindow, moduleInstance);
    return p;
}

// True only when the procedure exists and answers non-zero. A missing procedure, a raise or an
// exception is written to message_; a plain zero answer leaves message_ as it was.
bool PlugIn::callCallback(ASCallback cb, const char* what) {
    auto proc = reinterpret_cast<ASBool (*)()>(Host::instance().callbackProc(cb));
    if (!proc) {
        message_ = std::string("plug-in gave no ") + what + " procedure";
        return false;
    }
    try {
        return proc() != 0;
    } catch (const ASHostError& e) {
        char text[256];
        ASGetErrorString(e.code(), text, sizeof text);
        message_ = std::string(what) + " raised: " + text;
    } catch (const std::exception& e) {
        message_ = std::string(what) + " threw: " + e.what();
    }
    return false;
}

void PlugIn::run(PIMainProc entry, void* mainWindow, void* moduleInstance) {
    Host& host = Host::instance();
    // Set first, so that every early return below leaves the plug-in refused without having to say
    // so.
    state_ = State::Refused;
    PIHostWindowData windowData{mainWindow, moduleInstance};
    ASUns32 handshakeVersion = 0;
    void* setupProc = nullptr;
    try {
        if (!entry(host.config().handshakeVersion, &handshakeVersion, &setupProc, &windowData) ||
            !setupProc) {
            message_ = "plug-in refused to start (PlugInMain answered false)";
            return;
        }
        handshakeVersion_ = handshakeVersion;
        // The extension must exist before set-up, because its ID travels in the set-up record. It
        // is made under the path; the plug-in's own name is known only after the handshake and is
        // filled in then.
        extension_ = host.newExtension(path_);
        PISetupData setup{host.config().setupRecordVersion, extension_, host.tableByName("Core"),
                          nullptr};
        if (!reinterpret_cast<PISetupProc>(setupProc)(handshakeVersion, &setup)) {
            message_ = "plug-in refused the set-up: a host table it requires is missing or the "
                       "handshake version is not one it speaks";
            return;
        }
        auto handshake =
            reinterpret_cast<PIHandshakeProc>(host.callbackProc(setup.handshakeCallback));
        if (!handshake || !handshake(handshakeVersion, &handshake_)) {
            message_ = "plug-in refused the handshake";
            return;
        }
        if (const char* name = host.atomString(handshake_.extensionName))
            extensionName_ = name;
        if (ExtensionRec* rec = host.extension(extension_))
            rec->name = extensionName_;
    } catch (const std::exception& e) {
        message_ = std::string("plug-in failed while starting: ") + e.what();
        return;
    }
    // The order matters: the || stops at the first failure, so importing is not tried unless
    // exporting succeeded.
    if (!callCallback(handshake_.exportHFTsCallback, "export-tables") ||
        !callCallback(handshake_.importReplaceAndRegisterCallback, "import-replace-and-register")) {
        return;
    }
    // Running is set before init is called, so a plug-in whose init fails still gets its unload
    // callback; initOk_ tells the two cases apart.
    state_ = State::Running;
    initOk_ = callCallback(handshake_.initCallback, "init");
    if (initOk_)
        message_ = "plug-in loaded";
}

void PlugIn::unload() {
    if (state_ == State::Running) {
        callCallback(handshake_.unloadCallback, "unload");
        state_ = State::Unloaded;
    }
    // The module stays mapped until the process ends, as on the original host: a toolkit
    // inside it may have registered handlers that outlive unload.
}

} // namespace fphost
