// Helpers of the view and batch tests: a host with the test plug-in loaded (with or without
// windows), access to what the plug-in recorded, and small PDF files written at test time.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app_run.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace fphost_test {

// A PDF of `pages` pages of 200 x 100 points, each with a filled rectangle whose colour and
// place depend on the page number. Written by hand with a correct cross-reference table.
inline void writeTestPdf(const std::string& path, int pages) {
    std::vector<std::string> objs;
    objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) {
        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                       std::to_string(4 + 2 * i) + " 0 R >>");
        char content[128];
        std::snprintf(content, sizeof content,
                      "%d 0 %d rg %d 20 80 50 re f 0 0 1 rg 150 60 30 30 re f", i % 2, 1 - i % 2,
                      10 + 10 * i);
        std::string c = content;
        objs.push_back("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c +
                       "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    fptest::writeFile(path, out);
}

inline bool haveDisplay() {
    return fphost::haveDisplay();
}

// The host program and the test plug-ins of this build.
inline std::string fphostProgram() {
    return fptest::builtFile(FP_FPHOST_IN_BUILD);
}
inline std::string viewTestPlugin() {
    return fptest::builtFile(FP_VIEW_TEST_PLUGIN_IN_BUILD);
}
#ifdef FP_WX_TEST_PLUGIN_IN_BUILD
inline std::string wxTestPlugin() {
    return fptest::builtFile(FP_WX_TEST_PLUGIN_IN_BUILD);
}
#endif

// An idle source that never ends, counting its runs; removed with the object. The main context
// always has work while it lives, so nothing waits in it.
struct RepeatingIdle {
    RepeatingIdle()
        : id(g_idle_add(
              [](gpointer data) -> gboolean {
                  ++*static_cast<int*>(data);
                  return G_SOURCE_CONTINUE;
              },
              &runs)) {}
    ~RepeatingIdle() { g_source_remove(id); }
    RepeatingIdle(const RepeatingIdle&) = delete;
    RepeatingIdle& operator=(const RepeatingIdle&) = delete;
    int runs = 0;
    guint id;
};

// The exported test functions of the loaded test plug-in.
struct TestPlugin {
    void* module = nullptr;
    const char* (*log)() = nullptr;
    void (*clearLog)() = nullptr;
    void (*activateTool)() = nullptr;
    void (*startIdle)(ASUns32, void*) = nullptr;
    void (*stopIdle)(void*) = nullptr;
    int (*idleCount)() = nullptr;
    void (*setHandled)(unsigned) = nullptr;
    void (*registerPageViewHandlers)() = nullptr;
    void (*unregisterPageViewHandlers)() = nullptr;

    void open(const char* path) {
        module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr) << dlerror();
        log = reinterpret_cast<const char* (*)()>(dlsym(module, "fpTestLog"));
        clearLog = reinterpret_cast<void (*)()>(dlsym(module, "fpTestClearLog"));
        activateTool = reinterpret_cast<void (*)()>(dlsym(module, "fpTestActivateTool"));
        startIdle = reinterpret_cast<void (*)(ASUns32, void*)>(dlsym(module, "fpTestStartIdle"));
        stopIdle = reinterpret_cast<void (*)(void*)>(dlsym(module, "fpTestStopIdle"));
        idleCount = reinterpret_cast<int (*)()>(dlsym(module, "fpTestIdleCount"));
        setHandled = reinterpret_cast<void (*)(unsigned)>(dlsym(module, "fpTestSetHandled"));
        registerPageViewHandlers =
            reinterpret_cast<void (*)()>(dlsym(module, "fpTestRegisterPageViewHandlers"));
        unregisterPageViewHandlers =
            reinterpret_cast<void (*)()>(dlsym(module, "fpTestUnregisterPageViewHandlers"));
        ASSERT_TRUE(log && clearLog && activateTool && startIdle && stopIdle && idleCount &&
                    setHandled && registerPageViewHandlers && unregisterPageViewHandlers);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string all = log(), cur;
        for (char c : all) {
            if (c == '\n') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return out;
    }
    // The recorded lines that start with `prefix`.
    std::vector<std::string> linesStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
};

// A host with the test plug-in loaded; the host's initialisation-done notification sent.
class PluginHost : public ::testing::Test {
protected:
    // `language`: the host's language code, as --language or the locale give it.
    void startHost(bool withUI, const char* language = "ENU") {
        fphost::HostConfig config;
        config.headless = !withUI;
        config.uiLanguage = language;
        fphost::Host::reset(config);
        fphost::Views::reset(withUI);
        plugin_ = std::make_unique<fphost::PlugIn>(
            fphost::PlugIn::load(viewTestPlugin(), fphost::Views::instance().mainWindow));
        ASSERT_EQ(plugin_->state(), fphost::PlugIn::State::Running) << plugin_->message();
        test_.open(viewTestPlugin().c_str());
        fphost::Notifications::instance().notify(AVAppDidInitializeNSEL);
    }
    void TearDown() override {
        if (plugin_) {
            fphost::requestQuit();
            plugin_->unload();
        }
        fphost::Views::reset(false);
    }
    std::unique_ptr<fphost::PlugIn> plugin_;
    TestPlugin test_;
    fptest::TempDir dir_;
};

} // namespace fphost_test
