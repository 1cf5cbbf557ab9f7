#include "Support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "Platform/RootPrefix.h"

namespace halvex::test {

TempDirectory::TempDirectory() {
    std::string pattern = "/tmp/halvex-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TempRoot::TempRoot() : previous_(RootPrefix::prefix()) {
    // Writable by their owner alone whatever the umask, as on the system: the daemon
    // trusts what it finds in them only then.
    for (const char* folder : {"/var", "/var/run", "/var/log"}) {
        std::filesystem::create_directories(dir_.path() + folder);
        std::filesystem::permissions(dir_.path() + folder, std::filesystem::perms(0755));
    }
    RootPrefix::overrideForProcess(dir_.path());
}

TempRoot::~TempRoot() {
    RootPrefix::overrideForProcess(previous_);
}

}  // namespace halvex::test
