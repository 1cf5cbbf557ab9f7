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
    std::filesystem::create_directories(dir_.path() + "/var/run");
    std::filesystem::create_directories(dir_.path() + "/var/log");
    RootPrefix::overrideForProcess(dir_.path());
}

TempRoot::~TempRoot() { RootPrefix::overrideForProcess(previous_); }

}  // namespace halvex::test
