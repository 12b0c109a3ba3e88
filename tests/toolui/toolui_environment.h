// Test fixtures of the settings and environment tests: a user-data folder of the test's own and
// an environment over a plug-in folder of the test's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/fp_string_table.h"
#include "support/test_support.h"
#include "toolui/tool_environment.h"

namespace fptest {

// A user-data folder of the test's own while the object lives.
class UserData {
public:
    UserData() {
        const char* old = std::getenv("KV_STD_USERDATA");
        if (old)
            previous_ = old;
        setenv("KV_STD_USERDATA", dir_.path().c_str(), 1);
    }
    ~UserData() {
        if (previous_.empty())
            unsetenv("KV_STD_USERDATA");
        else
            setenv("KV_STD_USERDATA", previous_.c_str(), 1);
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    fptest::TempDir dir_;
    std::string previous_;
};

// Installs an environment over a plug-in folder of the test's own, and restores the program's.
class OwnEnvironment {
public:
    explicit OwnEnvironment(const std::string& pluginFolder) {
        previousTable_ = SetStringTable(nullptr);
        previous_ = ToolEnvironment::Set(new ToolEnvironment(pluginFolder));
    }
    ~OwnEnvironment() {
        delete SetStringTable(previousTable_);
        delete ToolEnvironment::Set(previous_);
    }

private:
    ToolEnvironment* previous_;
    FPStringTable* previousTable_;
};

} // namespace fptest
