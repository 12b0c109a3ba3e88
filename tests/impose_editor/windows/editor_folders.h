// The folders an editor window test runs in: a temporary folder whose "config" holds the
// preferences and user data, and the build's plug-in folder as the base, put back afterwards.
// The preferences and settings are read again from these folders, so what one test stored in
// them (the information text's font, window geometry) never reaches the next.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/preferences.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/settings.h"
#include "support/test_support.h"
#include "view/qvx_system.h"

namespace impotest {

class EditorFolders {
public:
    EditorFolders() {
        std::filesystem::create_directories(config());
        savedPreferences_ = Preferences::ConfigFolder();
        if (const char* user = std::getenv("KV_STD_USERDATA"))
            savedUser_ = user;
        // The factory binds preference keys: it goes before the preferences do.
        JobFactory::Exit();
        Preferences::Exit();
        Preferences::SetConfigFolder(config().string());
        setenv("KV_STD_USERDATA", config().c_str(), 1);
        savedBase_ = QVXSystem::Instance().GetBasePath();
        const std::filesystem::path plugins = fptest::binaryDir() / "plug_ins";
        QVXSystem::Instance().SetBasePath(OSPath(plugins.wstring()));
        QVXSystem::Instance().SetImagePath(OSPath((plugins / "FPImages21").wstring()));
        // The editor's settings are read again from these folders.
        Settings::Exit();
    }
    ~EditorFolders() {
        JobFactory::Exit();
        Settings::Exit();
        Preferences::Exit();
        Preferences::SetConfigFolder(savedPreferences_);
        if (savedUser_.empty())
            unsetenv("KV_STD_USERDATA");
        else
            setenv("KV_STD_USERDATA", savedUser_.c_str(), 1);
        QVXSystem::Instance().SetBasePath(savedBase_);
    }
    EditorFolders(const EditorFolders&) = delete;
    EditorFolders& operator=(const EditorFolders&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path config() const { return dir_.path() / "config"; }

private:
    fptest::TempDir dir_;
    OSPath savedBase_;
    std::string savedPreferences_;
    std::string savedUser_;
};

} // namespace impotest
