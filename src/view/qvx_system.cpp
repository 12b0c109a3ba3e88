#include "view/qvx_system.h"

#include <cstdlib>
#include <filesystem>

#include "base/code_page.h"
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
    OSSingleLock lock(systemLock(), true);
    if (!g_system) {
        g_system = new QVXSystem();
    }
    return *g_system;
}

void QVXSystem::Release() {
    OSSingleLock lock(systemLock(), true);
    delete g_system;
    g_system = nullptr;
}

OSPath QVXSystem::GetImageFile(const std::wstring& name) const {
    OSPath p = images_;
    p.append(name);
    return p;
}

int QVXSystem::GetConfigPath(OSPath& out) const {
    // The common application-data folder: $XDG_CONFIG_HOME, else ~/.config.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string root = (xdg && *xdg) ? xdg : std::string(home ? home : "/tmp") + "/.config";
    out.assign(root);
    out.append(L"Korvantis");
    out.append(L"Folioprep");
    out.append(L"config");
    return 0;
}

void QVXSystem::SetLanguage(const char* code) {
    WStringAssignMultiByte(language_, code ? std::string_view(code) : std::string_view());
}
