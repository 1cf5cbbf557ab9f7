#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/FolderTrust.h"
#include "Support/AccessList.h"
#include "Support/LocalAccounts.h"
#include "Support/Rerun.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// A folder tree under a temporary folder that belongs to `owner` (this process's user,
/// or, for root, an unprivileged one alone in its own group), walked for its owner and for
/// another user.
class FolderTrustTest : public ::testing::Test {
protected:
    FolderTrustTest() { ::chown(dir.path().c_str(), owner, owner); }

    const uid_t owner = ::geteuid() == 0 ? unusedAccount() : ::getuid();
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

// Another user may write a folder without the mode's bits for others showing it: through
// its group, or through an entry of its access list (`ls -l` then shows only the group
// able to write). The last entry, the script itself, is judged as the folders are.
TEST_F(FolderTrustTest, WhoMayWriteThroughTheGroupOrTheAccessListIsJudgedAsTheOwnerIs) {
    const bool root = ::geteuid() == 0;
    const auto shared = groupOfAnotherUser(owner);
    ASSERT_TRUE(shared) << "no account but root has its own group here";
    struct Case {
        const char* name;
        /// Makes the layout in `held` and returns the path walked.
        std::function<std::string(const std::string& held)> make;
        /// Relative to `held`; absent when nothing on the way is named.
        std::optional<std::string> named;
        bool needsRoot = false;
    };
    const auto bundleIn = [this](const std::string& held) {
        const std::string bundle = held + "/Halvex.app";
        fs::create_directory(bundle);
        ::chown(bundle.c_str(), owner, owner);
        return bundle;
    };
    const auto scriptIn = [this](const std::string& held, mode_t mode) {
        const std::string script = held + "/install-helper.sh";
        std::ofstream(script) << "#!/bin/sh\n";
        ::chown(script.c_str(), owner, owner);
        ::chmod(script.c_str(), mode);
        return script;
    };
    const auto groupMayWrite = [&](gid_t group) {
        return [&, group](const std::string& held) {
            ::chown(held.c_str(), owner, group);
            ::chmod(held.c_str(), 0775);
            return bundleIn(held);
        };
    };
    // In a sticky folder everyone may write, the owner of a link may point it elsewhere.
    const auto linkInStickyFolder = [this](uid_t linkOwner) {
        return [this, linkOwner](const std::string& held) {
            ::chmod(held.c_str(), 01777);
            const std::string link = held + "/to-bundle";
            fs::create_symlink(folder("own/Halvex.app"), link);
            ::lchown(link.c_str(), linkOwner, linkOwner);
            return link;
        };
    };
    const std::vector<Case> cases = {
        {"an access list letting another user write",
         [&](const std::string& held) { return grantWrite(held, user) ? bundleIn(held) : ""; }, ""},
        {"an access list letting a group with another member write",
         [&](const std::string& held) { return grantWrite(held, *shared, true) ? bundleIn(held) : ""; }, ""},
        {"an access list letting root write",
         [&](const std::string& held) { return grantWrite(held, 0) ? bundleIn(held) : ""; }, std::nullopt},
        {"an access list letting the owner's own group write",
         [&](const std::string& held) { return grantWrite(held, owner, true) ? bundleIn(held) : ""; },
         std::nullopt},
        // chmod sets the mask, which bounds every named entry.
        {"an access list whose mask takes writing away",
         [&](const std::string& held) {
             const bool granted = grantWrite(held, user);
             ::chmod(held.c_str(), 0755);
             return granted ? bundleIn(held) : "";
         },
         std::nullopt},
        {"a script another user may write by its access list",
         [&](const std::string& held) {
             const auto script = scriptIn(held, 0644);
             return grantWrite(script, user) ? script : "";
         },
         "/install-helper.sh"},
        // The sticky bit keeps others from moving what a folder holds, not from writing a file.
        {"a script everyone may write", [&](const std::string& held) { return scriptIn(held, 0666); },
         "/install-helper.sh"},
        {"a script of another user's",
         [&](const std::string& held) {
             const auto script = scriptIn(held, 0644);
             ::chown(script.c_str(), user, user);
             return script;
         },
         "/install-helper.sh", true},
        {"a group with another member may write", groupMayWrite(*shared), "", true},
        {"root's group may write", groupMayWrite(0), std::nullopt, true},
        {"a link of another user's in a sticky folder everyone may write", linkInStickyFolder(user),
         "/to-bundle", true},
        {"a link of the owner's in a sticky folder everyone may write", linkInStickyFolder(owner),
         std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        const std::string held = folder("case-" + std::to_string(index++));
        const std::string walked = c.make(held);
        ASSERT_FALSE(walked.empty()) << "the access list could not be written";
        EXPECT_EQ(FolderTrust::firstUntrusted(walked, owner),
                  c.named ? std::optional<std::string>(held + *c.named) : std::nullopt);
    }
    if (!root) GTEST_SKIP() << "giving files to another user or group needs root";
}

// Each case's owner has a group of their own that may write the folder holding the bundle:
// trusted while no other user belongs to it, by the group file's list or as their own group
// in the password file. The accounts live in files that a copy of this test sees bound over
// the system's password and group files; the machine's own are never touched.
TEST_F(FolderTrustTest, AnOwnGroupMayWriteWhileNoOtherUserBelongsToIt) {
    if (!Rerun::inCopy()) {
        if (::geteuid() != 0) GTEST_SKIP() << "binding files over the system's needs root";
        std::ofstream(dir.file("passwd")) << "root:x:0:0:root:/root:/bin/sh\n"
                                          << "hx-listed-alone:x:61101:61101::/:/bin/false\n"
                                          << "hx-listed-with-another:x:61102:61102::/:/bin/false\n"
                                          << "hx-listing-none:x:61103:61103::/:/bin/false\n"
                                          << "hx-with-a-lodger:x:61104:61104::/:/bin/false\n"
                                          << "hx-lodger:x:61105:61104::/:/bin/false\n";
        std::ofstream(dir.file("group"))
            << "root:x:0:\n"
            << "hx-listed-alone:x:61101:hx-listed-alone\n"
            << "hx-listed-with-another:x:61102:hx-listed-with-another,hx-lodger\n"
            << "hx-listing-none:x:61103:\n"
            << "hx-with-a-lodger:x:61104:\n";
        Rerun withTheseAccounts;
        withTheseAccounts.boundFiles = {{dir.file("passwd"), "/etc/passwd"},
                                        {dir.file("group"), "/etc/group"}};
        const std::string failure = withTheseAccounts.run();
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    struct Case {
        const char* account;
        bool trusted;
    };
    const Case cases[] = {
        {"hx-listed-alone", true},
        {"hx-listed-with-another", false},
        {"hx-listing-none", true},
        {"hx-with-a-lodger", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const passwd* account = ::getpwnam(c.account);
        ASSERT_NE(account, nullptr) << "the bound password file is not the one read";
        const uid_t uid = account->pw_uid;
        const gid_t group = account->pw_gid;
        ::chown(dir.path().c_str(), uid, group);
        const std::string held = dir.file(c.account);
        fs::create_directory(held);
        ::chown(held.c_str(), uid, group);
        ::chmod(held.c_str(), 0775);
        const std::string bundle = held + "/Halvex.app";
        fs::create_directory(bundle);
        ::chown(bundle.c_str(), uid, group);
        EXPECT_EQ(FolderTrust::firstUntrusted(bundle, uid),
                  c.trusted ? std::nullopt : std::optional<std::string>(held));
    }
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
