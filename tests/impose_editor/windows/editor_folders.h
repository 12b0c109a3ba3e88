// The folders an editor window test runs in: a temporary folder whose "config" holds the
// preferences and user data, and the build's plug-in folder as the base, put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "impose_editor/settings.h"
#include "support/test_support.h"
#include "base/preferences.h"
#include "view/qvx_system.h"

namespace impotest {

class EditorFolders {
public:
    EditorFolders() {
        std::filesystem::create_directories(config());
        Preferences::SetConfigFolder(config().string());
        setenv("KV_STD_USERDATA", config().c_str(), 1);
        savedBase_ = QVXSystem::Instance().GetBasePath();
        const std::filesystem::path plugins = fptest::binaryDir() / "plug_ins";
        QVXSystem::Instance().SetBasePath(OSPath(plugins.wstring()));
        QVXSystem::Instance().SetImagePath(OSPath((plugins / "FPImages21").wstring()));
        // The editor's settings are read again from these folders.
        Settings::Exit();
    }
    ~EditorFolders() { QVXSystem::Instance().SetBasePath(savedBase_); }
    EditorFolders(const EditorFolders&) = delete;
    EditorFolders& operator=(const EditorFolders&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path config() const { return dir_.path() / "config"; }

private:
    fptest::TempDir dir_;
    OSPath savedBase_;
};

} // namespace impotest
