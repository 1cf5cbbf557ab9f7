// The bundle's installer script run as root on a bundle its user has tampered with.
#ifdef HALVEX_BUNDLE_DIR

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

constexpr const char* label = "com.halvex.helper";

struct Tampering {
    std::string what;
    /// Puts something in place of the shipped daemon at `path`; `root` is the test root.
    std::function<void(const std::string& path, const std::string& root)> apply;
};

TEST(InstallHelperScriptTest, OnlyARegularDaemonFileIsInstalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    const std::vector<Tampering> cases = {
        {"a link to a file only root may read",
         [](const std::string& path, const std::string& root) {
             const std::string secret = root + "/secret";
             std::ofstream(secret) << "root only";
             ::chmod(secret.c_str(), 0600);
             std::filesystem::create_symlink(secret, path);
         }},
        // Opening a FIFO would wait for a writer that never comes.
        {"a FIFO", [](const std::string& path, const std::string&) { ::mkfifo(path.c_str(), 0644); }},
        {"a folder",
         [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
    };
    for (const Tampering& tampering : cases) {
        SCOPED_TRACE(tampering.what);
        TempDirectory root;
        const std::string bundle = root.file("Users/bob/Halvex.app");
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(HALVEX_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        const std::string shipped = bundle + "/Contents/Library/PrivilegedHelperTools/" + label;
        std::filesystem::remove(shipped);
        tampering.apply(shipped, root.path());

        SpawnedProcess::Options options;
        options.environment = {"HALVEX_ROOT=" + root.path()};
        SpawnedProcess script("/bin/sh", {"sh", bundle + "/Contents/Resources/install-helper.sh"}, options);
        const auto status = script.reap(30);
        ASSERT_TRUE(status) << "the installer did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
        const std::string tools = root.file("Library/PrivilegedHelperTools");
        EXPECT_TRUE(!std::filesystem::exists(tools) || std::filesystem::is_empty(tools))
            << "nothing is installed and no temporary copy is left";
    }
}

}  // namespace
}  // namespace halvex::test

#endif
