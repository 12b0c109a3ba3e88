// The configuration folder follows the preferences' own: a user-data folder of its own when one
// is set (so tools' preference files stay with the preferences, and tests keep theirs apart),
// else below the XDG config home.
#include "view/qvx_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "infra/os_path.h"

namespace {

// Sets or clears a variable while it lives.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvValue() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

std::string configPath() {
    OSPath out;
    EXPECT_EQ(QVXSystem::Instance().GetConfigPath(out), 0);
    return out.nativePath();
}

} // namespace

TEST(QVXSystem, TheConfigFolderIsTheUserDataFolderElseBelowTheXdgConfigHome) {
    {
        EnvValue user("KV_STD_USERDATA", "/srv/own data");
        EnvValue xdg("XDG_CONFIG_HOME", "/x/conf");
        EXPECT_EQ(configPath(), "/srv/own data");
    }
    {
        EnvValue user("KV_STD_USERDATA", "");
        EnvValue xdg("XDG_CONFIG_HOME", "/x/conf");
        EXPECT_EQ(configPath(), "/x/conf/Korvantis/Folioprep/config");
    }
    {
        EnvValue user("KV_STD_USERDATA", nullptr);
        EnvValue xdg("XDG_CONFIG_HOME", nullptr);
        EnvValue home("HOME", "/home/op");
        EXPECT_EQ(configPath(), "/home/op/.config/Korvantis/Folioprep/config");
    }
}
