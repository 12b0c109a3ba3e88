// File-open hook: sidecar lookup, the replaced entry and the deferred open.
#include "shell/file_open_hook.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "shell/plugin_windows.h"

namespace {

bool g_installed = false;
ASCallback g_idleOpen = nullptr;
// The sidecar found by the last open; emptied at every open and after the idle procedure.
Sidecar g_pending;

bool existsEntry(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::wstring toWide(const std::string& utf8) {
    std::wstring out;
    mbstate_t state{};
    const char* p = utf8.c_str();
    size_t n = mbsrtowcs(nullptr, &p, 0, &state);
    if (n == static_cast<size_t>(-1)) {
        for (unsigned char c : utf8)
            out.push_back(c);
        return out;
    }
    out.resize(n);
    p = utf8.c_str();
    state = mbstate_t{};
    mbsrtowcs(out.data(), &p, n, &state);
    return out;
}

void idleAfterOpenFromFile(void* clientData) {
    DBG_TRACE_SCOPE("IdleAfterOpenFromFile");
    Sidecar pending = g_pending;
    // The editors that open these files are windows: a plug-in started without them loads
    // them now.
    PluginWindows* windows = GetPluginWindows();
    wxWindow* frame = windows ? windows->Frame() : nullptr;
    if (pending.kind == SidecarKind::Job && existsEntry(pending.path)) {
        if (ImpositionEditorHooks* hooks = GetImpositionEditorHooks()) {
            if (void* job = hooks->OnOpenFromFile(frame, toWide(pending.path).c_str()))
                hooks->ShowJob(job);
        } else {
            ReportToolNotInstalled("IDS_TOXNAME");
        }
    } else if (pending.kind != SidecarKind::Job && existsEntry(pending.path)) {
        const bool compare = pending.kind == SidecarKind::CompareResult;
        if (SidecarOpener open = GetSidecarOpener(compare ? ".ptc" : ".ptv"))
            open(frame, toWide(pending.path).c_str());
        else
            ReportToolNotInstalled(compare ? "IDS_CMPNAME" : "IDS_LIC_Versioning_KRVS");
        g_pending = Sidecar();
    }
    AVAppUnregisterIdleProc(g_idleOpen, clientData);
}

std::string osPathOf(ASPathName path, ASFileSys fileSys) {
    std::string out;
    char* platform = nullptr;
    DURING
    if (ASFileSysAcquirePlatformPath(fileSys, path, ASAtomFromString("Cstring"), &platform) == 0 &&
        platform)
        out = platform;
    HANDLER
    out.clear();
    END_HANDLER
    if (platform)
        ASfree(platform);
    return out;
}

} // namespace

Sidecar FindSidecar(const std::string& filePath) {
    Sidecar found;
    std::filesystem::path p(filePath);
    std::string job = (p.parent_path() / p.stem()).string() + ".prd";
    if (existsEntry(job)) {
        found.kind = SidecarKind::Job;
        found.path = job;
        return found;
    }
    if (existsEntry(filePath + ".ptc")) {
        found.kind = SidecarKind::CompareResult;
        found.path = filePath + ".ptc";
    } else if (existsEntry(filePath + ".ptv")) {
        found.kind = SidecarKind::Versioning;
        found.path = filePath + ".ptv";
    }
    return found;
}

AVDoc OpenFromFileWithParamsProc(ASPathName path, ASFileSys fileSys, ASText tempTitle,
                                 AVDocOpenParams params) {
    DBG_TRACE_SCOPE("OpenFromFileWithParamsProc");
    g_pending = Sidecar();
    bool known = false;
    DURING
    ASText name = ASTextNew();
    known = ASFileSysGetNameFromPathAsASText(fileSys, path, name) == 0 && !ASTextIsEmpty(name);
    ASTextDestroy(name);
    HANDLER
    known = false;
    END_HANDLER
    if (known) {
        std::string osPath = osPathOf(path, fileSys);
        if (!osPath.empty())
            g_pending = FindSidecar(osPath);
    }
    if (g_pending.kind == SidecarKind::None) {
        auto displaced = CallReplacedProc(
            gAcroViewHFT, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams),
            &OpenFromFileWithParamsProc);
        return displaced(path, fileSys, tempTitle, params);
    }
    DBG_TRACE(DBG::LEVEL_INFO, "OpenFromFileWithParamsProc",
              "opened by the plug-in: " << DBG::narrow(g_pending.path));
    if (!g_idleOpen)
        g_idleOpen = ASCallbackCreateProto(idleAfterOpenFromFile);
    AVAppRegisterIdleProc(g_idleOpen, nullptr, 60);
    return nullptr;
}

void InstallFileOpenHook() {
    if (g_installed)
        return;
    HFTReplaceEntry(gAcroViewHFT, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams),
                    reinterpret_cast<HFTEntry>(&OpenFromFileWithParamsProc), gExtensionID, 1);
    g_installed = true;
}

void RemoveFileOpenHook() {
    if (!g_installed)
        return;
    HFTUnreplaceEntry(gAcroViewHFT, HFT_SELECTOR(AcroViewHFTProcs, AVDocOpenFromFileWithParams),
                      reinterpret_cast<HFTEntry>(&OpenFromFileWithParamsProc), gExtensionID);
    g_installed = false;
}
