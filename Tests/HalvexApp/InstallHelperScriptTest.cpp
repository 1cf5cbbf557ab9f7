// The bundle's installer script run as root on a bundle its user has tampered with.
#ifdef HALVEX_BUNDLE_DIR

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Subprocess.h"
#include "Support/AccessList.h"
#include "Support/LocalAccounts.h"
#include "Support/OtherUser.h"
#include "Support/SimulatedLaptop.h"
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

/// Gives `path` and everything under it to `uid` (links themselves, not their targets).
void giveTo(const std::string& path, uid_t uid) {
    ::lchown(path.c_str(), uid, uid);
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        ::lchown(entry.path().c_str(), uid, uid);
    }
}

/// A folder in `seam` that holds every program of the installer's usual PATH but `left`,
/// for a PATH where that one is missing.
std::string toolsBut(const std::string& left, const TempDirectory& seam) {
    const std::string tools = seam.file("bin");
    std::filesystem::create_directory(tools);
    ::chmod(seam.path().c_str(), 0755);
    std::error_code error;
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const auto name = entry.path().filename();
            if (name != left) std::filesystem::create_symlink(entry.path(), tools / name, error);
        }
    }
    return tools;
}

// The user a bundle belongs to made one of its folders a link to a folder only root may
// read: the installer, following it, installed a private file of root's as the daemon.
TEST(InstallHelperScriptTest, OnlyTheBundlesOwnFoldersLeadToTheDaemon) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    // Alone in a group of their own, which they may let write their folders.
    const uid_t bob = unusedAccount();
    constexpr uid_t other = 60001;
    const auto shared = groupOfAnotherUser(bob);
    ASSERT_TRUE(shared) << "no account but root has its own group here";
    struct Case {
        std::string what;
        std::function<void(const std::string& bundle, const std::string& root)> apply;
        /// Part of the installer's message; empty when the install goes through.
        std::string refusal;
        /// Run where no tool reads access lists.
        bool withoutListReader = false;
    };
    const auto daemonIn = [](const std::string& bundle) {
        return bundle + "/Contents/Library/PrivilegedHelperTools/" + label;
    };
    const std::vector<Case> cases = {
        {"the daemon's folder a link to root's private folder",
         [bob](const std::string& bundle, const std::string& root) {
             const std::string hidden = root + "/private";
             std::filesystem::create_directory(hidden);
             ::chmod(hidden.c_str(), 0700);
             std::ofstream(hidden + "/" + label) << "root only";
             ::chmod((hidden + "/" + label).c_str(), 0600);
             const std::string tools = bundle + "/Contents/Library/PrivilegedHelperTools";
             std::filesystem::remove_all(tools);
             std::filesystem::create_symlink(hidden, tools);
             ::lchown(tools.c_str(), bob, bob);
         },
         "/Contents/Library/PrivilegedHelperTools is a link"},
        {"a folder of another user's on the way",
         [](const std::string& bundle, const std::string&) {
             ::chown((bundle + "/Contents/Library").c_str(), 60001, 60001);
         },
         "/Contents/Library belongs to another user (uid 60001)"},
        // Another user could put a bundle of their own in place of root's.
        {"a bundle of root's in a folder of another user's",
         [](const std::string& bundle, const std::string&) { giveTo(bundle, 0); },
         "/Users/bob that holds Halvex belongs to another user (uid " + std::to_string(bob) + ")"},
        {"a folder on the way anyone may change",
         [](const std::string&, const std::string& root) { ::chmod((root + "/Users").c_str(), 0777); },
         "/Users that holds Halvex can be changed by any user"},
        {"a folder inside the bundle anyone may change",
         [](const std::string& bundle, const std::string&) { ::chmod((bundle + "/Contents").c_str(), 0777); },
         "/Halvex.app/Contents can be changed by any user"},
        // Where the sticky bit is set, only the owner may move what the folder holds.
        {"a sticky folder on the way anyone may write",
         [](const std::string&, const std::string& root) { ::chmod((root + "/Users").c_str(), 01777); }, ""},
        {"the bundle's own folders", [](const std::string&, const std::string&) {}, ""},
        // Writable by another user without the mode's bits for others showing it.
        {"a folder on the way another user may write by its access list",
         [](const std::string&, const std::string& root) { grantWrite(root + "/Users", other); },
         "/Users that holds Halvex can be changed by another user (uid 60001)"},
        {"a folder inside the bundle another user may write by its access list",
         [](const std::string& bundle, const std::string&) {
             grantWrite(bundle + "/Contents/Library", other);
         },
         "/Contents/Library can be changed by another user (uid 60001)"},
        {"the daemon another user may write by its access list",
         [&](const std::string& bundle, const std::string&) { grantWrite(daemonIn(bundle), other); },
         "com.halvex.helper can be changed by another user (uid 60001)"},
        {"the daemon of another user's",
         [&](const std::string& bundle, const std::string&) {
             ::chown(daemonIn(bundle).c_str(), other, other);
         },
         "com.halvex.helper belongs to another user (uid 60001)"},
        {"a folder on the way a group with another member may write",
         [&](const std::string&, const std::string& root) {
             ::chown((root + "/Users").c_str(), 0, *shared);
             ::chmod((root + "/Users").c_str(), 0775);
         },
         "/Users that holds Halvex can be changed by other users of group " + std::to_string(*shared)},
        {"an access list letting a group with another member write inside the bundle",
         [&](const std::string& bundle, const std::string&) {
             grantWrite(bundle + "/Contents", *shared, true);
         },
         "/Contents can be changed by other users of group " + std::to_string(*shared)},
        {"an access list whose mask takes writing away",
         [](const std::string&, const std::string& root) {
             grantWrite(root + "/Users", other);
             ::chmod((root + "/Users").c_str(), 0755);
         },
         ""},
        {"folders bob's own group and root's may write",
         [&](const std::string& bundle, const std::string& root) {
             ::chmod((root + "/Users").c_str(), 0775);
             ::chmod((root + "/Users/bob").c_str(), 0775);
             ::chmod((bundle + "/Contents").c_str(), 0775);
         },
         ""},
        // An access list that cannot be read here might let anyone write.
        {"an access list with no reader at hand",
         [](const std::string&, const std::string& root) { grantWrite(root + "/Users", 0); },
         "Could not read who may change", true},
        {"no access list and no reader at hand", [](const std::string&, const std::string&) {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedLaptop laptop;
        const std::string root = laptop.rootPath();
        ::chmod(root.c_str(), 0755);
        const std::string bundle = root + "/Users/bob/Halvex.app";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(HALVEX_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        giveTo(root + "/Users/bob", bob);
        c.apply(bundle, root);
        TempDirectory seam;

        // The laptop's root is this process's root prefix, which the installer inherits.
        Subprocess::Options options;
        options.captureOutput = true;
        options.captured = Subprocess::Options::Streams::error;
        const std::string scripts = bundle + "/Contents/Resources/";
        const auto result = c.withoutListReader
                                ? Subprocess::run("/usr/bin/env",
                                                  {"PATH=" + toolsBut("getfacl", seam), "/bin/sh",
                                                   scripts + "install-helper.sh"},
                                                  options)
                                : Subprocess::run("/bin/sh", {scripts + "install-helper.sh"}, options);
        const std::string installed = root + "/Library/PrivilegedHelperTools/" + label;
        if (c.refusal.empty()) {
            EXPECT_TRUE(result.succeeded()) << result.output;
            struct stat info;
            ASSERT_EQ(::stat(installed.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 0u);
            EXPECT_EQ(info.st_mode & 07777, 0755u);
            EXPECT_EQ(
                std::filesystem::file_size(installed),
                std::filesystem::file_size(bundle + "/Contents/Library/PrivilegedHelperTools/" + label));
            Subprocess::run("/bin/sh", {scripts + "uninstall-helper.sh"});
            continue;
        }
        EXPECT_TRUE(result.launched && result.exitStatus == 1);
        EXPECT_NE(result.output.find(c.refusal), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(installed)) << "installed all the same";
    }
}

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Once the installer had checked the bundle's folders, a user who may change the folder
// that holds it put a bundle of their own in its place before the daemon was copied: their
// program was installed, for launchd to run as root. Here the copy waits (a dd on the
// installer's PATH that holds until the swap is done) so that the swap lands between.
TEST(InstallHelperScriptTest, ABundleSwappedAfterTheChecksIsNotWhatIsInstalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
    constexpr uid_t bob = 65534;
    struct Case {
        std::string what;
        /// Who the bundle belongs to (the folder that holds it is bob's).
        uid_t bundleOwner;
    };
    for (const Case& c : {Case{"root's bundle in bob's folder", 0}, Case{"bob's own bundle", bob}}) {
        SCOPED_TRACE(c.what);
        SimulatedLaptop laptop;
        const std::string root = laptop.rootPath();
        ::chmod(root.c_str(), 0755);
        const std::string home = root + "/Users/bob";
        const std::string bundle = home + "/Halvex.app";
        const std::string theirs = home + "/Other.app";
        const std::string daemonInside = "/Contents/Library/PrivilegedHelperTools/" + std::string(label);
        std::filesystem::create_directories(home);
        std::filesystem::copy(HALVEX_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        std::filesystem::copy(HALVEX_BUNDLE_DIR, theirs, std::filesystem::copy_options::recursive);
        std::ofstream(theirs + daemonInside, std::ios::trunc) << "#!/bin/sh\necho bob's program\n";
        giveTo(home, bob);
        if (c.bundleOwner != bob) giveTo(bundle, c.bundleOwner);
        const std::string shipped = contentsOf(bundle + daemonInside);

        // A dd that says it is ready and holds until told to go.
        TempDirectory seam;
        ::chmod(seam.path().c_str(), 0755);
        const std::string signals = seam.path() + "/signals";
        std::filesystem::create_directory(signals);
        ::chmod(signals.c_str(), 0777);
        const std::string wrapper = seam.path() + "/dd";
        std::ofstream(wrapper) << "#!/bin/sh\n: >'" << signals << "/ready'\nwhile [ ! -e '" << signals
                               << "/go' ]; do sleep 0.02; done\nexec '" << SpawnedProcess::findProgram("dd")
                               << "' \"$@\"\n";
        ::chmod(wrapper.c_str(), 0755);

        SpawnedProcess script(
            "/usr/bin/env",
            {"env", "PATH=" + seam.path() + ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
             "HALVEX_ROOT=" + root, "/bin/sh", bundle + "/Contents/Resources/install-helper.sh"},
            {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(signals + "/ready") && !script.waitUntilExited(0.02) &&
               std::chrono::steady_clock::now() < deadline) {
        }
        if (std::filesystem::exists(signals + "/ready")) {
            const std::string old = home + "/Old.app";
            EXPECT_EQ(asOtherUser(bob,
                                  [&] {
                                      return ::rename(bundle.c_str(), old.c_str()) == 0 &&
                                                     ::rename(theirs.c_str(), bundle.c_str()) == 0
                                                 ? 0
                                                 : 1;
                                  }),
                      0)
                << "bob swaps the bundle";
            std::ofstream(signals + "/go") << "";
        }
        const auto status = script.reap(30);
        ASSERT_TRUE(status) << "the installer did not end";
        const std::string installed = root + "/Library/PrivilegedHelperTools/" + label;
        const bool wasInstalled = std::filesystem::exists(installed);
        if (wasInstalled) {
            EXPECT_TRUE(contentsOf(installed) == shipped) << "the swapped-in program was installed";
            Subprocess::run("/bin/sh", {home + "/Old.app/Contents/Resources/uninstall-helper.sh"});
        }
        if (c.bundleOwner == 0) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "refused before the copy";
            EXPECT_FALSE(wasInstalled);
        } else {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
            EXPECT_TRUE(wasInstalled);
        }
    }
}

}  // namespace
}  // namespace halvex::test

#endif
