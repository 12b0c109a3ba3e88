// Application entries of the "AcroView" table: language, version, special folders, modifiers,
// named values, notifications, idle procedures, windows and modal state; and the "Win" table.
#include "core/ending_signals.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/notifications.h"
#include "os/replaced_file.h"
#include "views/view_state.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fphost {

namespace {

std::string exeFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// The host's folders: the application root is the folder above bin/ (where plug_ins/ lives);
// user folders are under the XDG configuration folder.
std::string specialFolder(AVSpecialCategory category, AVSpecialFolder folder) {
    std::string appRoot = (std::filesystem::path(exeFolder()).parent_path()).string();
    if (const char* env = std::getenv("FPHOST_APP_ROOT"))
        appRoot = env;
    std::string userRoot = std::string(g_get_user_config_dir()) + "/fphost";
    std::string root = category == kAVSCApp ? appRoot : userRoot;
    switch (folder) {
    case kAVSFRoot:
        return root;
    case kAVSFPreferences:
        return root + "/Preferences";
    case kAVSFSequences:
        return root + "/Sequences";
    case kAVSFTemp:
        return std::string(g_get_tmp_dir());
    case kAVSFPlugIns:
        return root + "/plug_ins";
    default:
        return {};
    }
}

gboolean runIdleProc(gpointer data) {
    auto rec = static_cast<IdleProcRec*>(data);
    if (rec->removed)
        return G_SOURCE_REMOVE;
    // Hold the record: the procedure may unregister itself or reset the view state.
    std::shared_ptr<IdleProcRec> hold;
    for (auto& r : Views::instance().idleProcs)
        if (r.get() == rec)
            hold = r;
    if (!hold)
        return G_SOURCE_REMOVE;
    rec->running = true;
    atCallbackEdge("idle procedure",
                   [&] { reinterpret_cast<AVIdleProc>(rec->proc)(rec->clientData); });
    rec->running = false;
    if (rec->removed) {
        auto& procs = Views::instance().idleProcs;
        procs.erase(std::remove(procs.begin(), procs.end(), hold), procs.end());
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

void AVAppGetLanguage(char* buffer) {
    if (!buffer)
        fphost::raise(genErrBadParm);
    const std::string& lang = Host::instance().config().uiLanguage;
    std::memset(buffer, 0, 4);
    std::memcpy(buffer, lang.data(), std::min<size_t>(3, lang.size()));
}

ASInt32 AVAppGetLanguageEncoding() {
    // Script codes of the host: 0 Roman; the languages with other scripts map to their own.
    const std::string& lang = Host::instance().config().uiLanguage;
    if (lang == "JPN")
        return 1;
    if (lang == "CHT")
        return 2;
    if (lang == "KOR")
        return 3;
    if (lang == "CHS" || lang == "CHN")
        return 25;
    if (lang == "RUS")
        return 7;
    return 0;
}

void AVAppGetVersion(ASInt16* major, ASInt16* minor) {
    const HostConfig& c = Host::instance().config();
    if (major)
        *major = static_cast<ASInt16>(c.appVersionMajor);
    if (minor)
        *minor = static_cast<ASInt16>(c.appVersionMinor);
}

ASErrorCode AVAcquireSpecialFolderPathName(AVSpecialCategory category, AVSpecialFolder folder,
                                           ASBool create, ASFileSys* fileSys, ASPathName* path) {
    if (!path || (category != kAVSCUser && category != kAVSCApp))
        fphost::raise(genErrBadParm);
    std::string dir = specialFolder(category, folder);
    if (dir.empty())
        fphost::raise(genErrBadParm);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        if (!create)
            fphost::raise(fileErrFNF);
        std::filesystem::create_directories(dir, ec);
        if (ec)
            fphost::raise(fileErrPermission);
    }
    if (fileSys)
        *fileSys = ASGetDefaultFileSys();
    *path = newPathName(dir);
    return 0;
}

namespace {

// Named values as "name=value" lines; names hold no line breaks or "=".
std::map<std::string, ASInt32>& namedValues() {
    Views& v = Views::instance();
    const std::string& file = Host::instance().config().settingsFile;
    if (!v.namedValuesLoaded) {
        v.namedValuesLoaded = true;
        if (!file.empty()) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                size_t eq = line.rfind('=');
                if (eq == std::string::npos || eq == 0)
                    continue;
                char* end = nullptr;
                long value = std::strtol(line.c_str() + eq + 1, &end, 10);
                if (end && *end == 0 && end != line.c_str() + eq + 1)
                    v.namedValues[line.substr(0, eq)] = static_cast<ASInt32>(value);
            }
        }
    }
    return v.namedValues;
}

// Written whole into a temporary file beside the settings, then renamed over them, so a crash
// never leaves half a file.
void saveNamedValues(const std::map<std::string, ASInt32>& values) {
    const std::string& asked = Host::instance().config().settingsFile;
    if (asked.empty())
        return;
    // Beside the file its links lead to: the move keeps the link and the file's mode.
    const std::string file = fpos::replacedFile(asked);
    std::filesystem::path path(file);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string temp = (path.parent_path() / ".settings-XXXXXX").string();
    int fd = -1;
    const TempFileMark unfinished(temp, &fd);
    if (fd < 0) {
        g_warning("named values: cannot write beside %s", file.c_str());
        return;
    }
    fpos::takeModeOf(fd, file);
    std::string text;
    for (auto& [name, value] : values)
        text += name + "=" + std::to_string(value) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        g_warning("named values: cannot write %s", file.c_str());
    }
}

} // namespace

ASInt32 AVAppGetNamedValue(const char* name, ASInt32 defaultValue) {
    if (!name)
        fphost::raise(genErrBadParm);
    auto& values = namedValues();
    auto it = values.find(name);
    return it == values.end() ? defaultValue : it->second;
}

void AVAppSetNamedValue(const char* name, ASInt32 value) {
    if (!name || !*name || std::strpbrk(name, "=\r\n"))
        fphost::raise(genErrBadParm);
    auto& values = namedValues();
    auto it = values.find(name);
    if (it != values.end() && it->second == value)
        return;
    values[name] = value;
    saveNamedValues(values);
}

void AVAppRegisterNotification(NSelector selector, ExtensionID owner, ASCallback proc,
                               void* clientData) {
    Notifications::instance().add(selector, owner, callbackEntry(proc), clientData);
}

void AVAppUnregisterNotification(NSelector selector, ExtensionID owner, ASCallback proc,
                                 void* clientData) {
    HFTEntry e = proc ? Host::instance().callbackProc(proc) : nullptr;
    if (e)
        Notifications::instance().remove(selector, owner, e, clientData);
}

void AVAppRegisterIdleProc(ASCallback idleProc, void* clientData, ASUns32 period) {
    auto rec = std::make_shared<IdleProcRec>();
    rec->proc = callbackEntry(idleProc);
    rec->clientData = clientData;
    rec->period = period;
    unsigned ms = period * 1000 / 60;
    rec->source =
        ms == 0 ? g_idle_add(runIdleProc, rec.get()) : g_timeout_add(ms, runIdleProc, rec.get());
    Views::instance().idleProcs.push_back(rec);
}

void AVAppUnregisterIdleProc(ASCallback idleProc, void* clientData) {
    HFTEntry e = idleProc ? Host::instance().callbackProc(idleProc) : nullptr;
    auto& procs = Views::instance().idleProcs;
    for (auto it = procs.begin(); it != procs.end(); ++it) {
        auto& rec = *it;
        if (rec->removed || rec->proc != e || rec->clientData != clientData)
            continue;
        rec->removed = true;
        if (rec->running)
            return; // the dispatcher drops it when the procedure returns
        g_source_remove(rec->source);
        procs.erase(it);
        return;
    }
}

ASBool AVAppIsHeadless() {
    return !Views::instance().hasUI();
}

// ---- Windows ----

void AVWindowDestroy(AVWindow window) {
    if (!window)
        return;
    Views& v = Views::instance();
    auto& stack = v.modalStack;
    stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
    window->widget = nullptr; // the native window stays its owner's
}

void* AVWindowGetPlatformThing(AVWindow window) {
    if (!window)
        fphost::raise(genErrBadParm);
    return window->widget;
}

AVWindow AVAppGetMainWindow() {
    return Views::instance().mainAVWindow;
}

ASBool AVAppIsModal() {
    return !Views::instance().modalStack.empty();
}

// ---- "Win" table ----

void* WinAppGetMainWindow() {
    return Views::instance().mainWindow;
}

ASBool WinAppIsModelessDialog(void* dialog) {
    return Views::instance().modeless.count(static_cast<GtkWidget*>(dialog)) != 0;
}

} // namespace fphost
