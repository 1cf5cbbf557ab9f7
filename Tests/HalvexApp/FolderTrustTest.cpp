#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/FolderTrust.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// A folder tree under a temporary folder that belongs to `owner` (this process's user,
/// or, for root, an unprivileged one), walked for its owner and for another user.
class FolderTrustTest : public ::testing::Test {
protected:
    FolderTrustTest() { ::chown(dir.path().c_str(), owner, owner); }

    const uid_t owner = ::geteuid() == 0 ? 65534 : ::getuid();
    /// Neither root nor the owner.
    const uid_t user = owner + 1;

    /// `relative` under the temporary folder, each folder made the owner's, the last with `mode`.
    std::string folder(const std::string& relative, mode_t mode = 0755) const {
        std::string path = dir.path();
        for (const auto& part : fs::path(relative)) {
            path += "/" + part.string();
            fs::create_directory(path);
            ::chown(path.c_str(), owner, owner);
        }
        ::chmod(path.c_str(), mode);
        return path;
    }

    TempDirectory dir;
};

TEST_F(FolderTrustTest, FoldersOfOtherUsersAndOpenToEveryoneWithoutTheStickyBitAreNamed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool trustedForOwner;
    };
    const Case cases[] = {
        {"private", 0700, true},
        {"group-writable", 0775, true},
        {"writable by everyone, sticky", 01777, true},
        {"writable by everyone, not sticky", 0777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string held = folder(c.name, c.mode);
        const std::string bundle = folder(std::string(c.name) + "/Halvex.app");
        // For anyone but the owner the temporary folder itself is already another user's.
        EXPECT_EQ(FolderTrust::firstUntrusted(bundle, user), dir.path());
        EXPECT_EQ(FolderTrust::firstUntrusted(bundle, owner),
                  c.trustedForOwner ? std::nullopt : std::optional<std::string>(held));
    }
    // "/" and the system's folders are root's: trusted for anyone.
    EXPECT_EQ(FolderTrust::firstUntrusted("/tmp", user), std::nullopt);
    EXPECT_EQ(FolderTrust::firstUntrusted("/", user), std::nullopt);
}

TEST_F(FolderTrustTest, LinksAreResolvedAsTheKernelDoesAndTheirFoldersChecked) {
    const std::string open = folder("open", 0777);
    const std::string bundle = folder("own/Halvex.app");
    folder("own/sub");
    const std::string deep = folder("other/inner");
    struct Case {
        const char* name;
        std::string link;
        std::string target;
        std::string walked;  // relative to the link's folder, as the application would pass it
        std::optional<std::string> named;
    };
    const std::vector<Case> cases = {
        {"a link in a trusted folder to a trusted bundle", dir.file("own/to-bundle"), bundle, "",
         std::nullopt},
        {"a relative link through ..", dir.file("own/sub/up"), "../Halvex.app", "", std::nullopt},
        {"a link to a folder open to everyone", dir.file("own/to-open"), open, "", open},
        // Whoever may change the folder that holds the link may point it elsewhere.
        {"a link in a folder open to everyone", open + "/to-bundle", bundle, "", open},
        // ".." after a link leaves the link's target, not the link: read by name, this path
        // would lead to own/own/Halvex.app, which does not exist.
        {"a link followed by ..", dir.file("own/sub/deep"), deep, "/../../own/Halvex.app", std::nullopt},
        {"a link to nothing", dir.file("own/dangling"), dir.file("own/missing"), "", dir.file("own/missing")},
        {"a link to itself", dir.file("own/loop"), dir.file("own/loop"), "", dir.file("own/loop")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.target, c.link);
        EXPECT_EQ(FolderTrust::firstUntrusted(c.link + c.walked, owner), c.named);
    }
}

TEST_F(FolderTrustTest, PathsThatCannotBeWalkedAreNamedWhereTheWalkStopped) {
    const std::string own = folder("own");
    const std::string file = own + "/file";
    ASSERT_TRUE(std::ofstream(file).good());
    EXPECT_EQ(FolderTrust::firstUntrusted(own + "/missing/Halvex.app", owner), own + "/missing");
    EXPECT_EQ(FolderTrust::firstUntrusted(file + "/Halvex.app", owner), file);
    EXPECT_EQ(FolderTrust::firstUntrusted("relative/Halvex.app", owner), "relative/Halvex.app");
    // Dots and doubled slashes are taken as the kernel takes them.
    EXPECT_EQ(FolderTrust::firstUntrusted(dir.path() + "//own/./../own", owner), std::nullopt);
}

}  // namespace
}  // namespace halvex::test
