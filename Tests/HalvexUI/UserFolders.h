#pragma once

#include <filesystem>
#include <string>

#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A user of the application with nothing stored yet: settings, data and the runtime
/// folder in a temporary home, and a development build that never offers to move itself.
struct UserFolders {
    UserFolders() { std::filesystem::create_directories(runtimeFolder); }

    TempDirectory home;
    std::string runtimeFolder = home.file("runtime");
    ScopedEnvironment config{"XDG_CONFIG_HOME", home.file("config").c_str()};
    ScopedEnvironment data{"XDG_DATA_HOME", home.file("data").c_str()};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", runtimeFolder.c_str()};
    ScopedEnvironment skipMove{"HX_SKIP_MOVE", "1"};
};

}  // namespace halvex::test
