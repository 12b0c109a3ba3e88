#include "view/qvx_system.h"

#include <cstdlib>
#include <filesystem>

#include "base/code_page.h"
#include "base/preferences.h"
#include "infra/os_sync.h"

namespace {
QVXSystem* g_system = nullptr;
OSCriticalSection& systemLock() {
    static OSCriticalSection lock;
    return lock;
}
} // namespace

QVXSystem::QVXSystem() {
    std::error_code ec;
    base_.assign(std::filesystem::current_path(ec).string());
    images_ = OSPath(base_, L"Images");
}

QVXSystem& QVXSystem::Instance() {
    OSSingleLock lock(systemLock(), OSSingleLock::Acquire::Now);
    if (!g_system) {
        g_system = new QVXSystem();
    }
    return *g_system;
}

void QVXSystem::Release() {
    OSSingleLock lock(systemLock(), OSSingleLock::Acquire::Now);
    delete g_system;
    g_system = nullptr;
}

OSPath QVXSystem::GetImageFile(const std::wstring& name) const {
    OSPath p = images_;
    p.append(name);
    return p;
}

int QVXSystem::GetConfigPath(OSPath& out) const {
    // The preferences' folder, as the preferences find it: a user-data folder of its own when
    // $KV_STD_USERDATA names one, else "<XDG config home>/Korvantis/Folioprep/config".
    if (const char* user = std::getenv("KV_STD_USERDATA"); user && *user) {
        out.assign(user);
        return 0;
    }
    out.assign(XdgConfigHome());
    out.append(L"Korvantis");
    out.append(L"Folioprep");
    out.append(L"config");
    return 0;
}

void QVXSystem::SetLanguage(const char* code) {
    WStringAssignMultiByte(language_, code ? std::string_view(code) : std::string_view());
}
