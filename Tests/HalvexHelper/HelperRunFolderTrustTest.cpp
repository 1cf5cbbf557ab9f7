// The sleep marker and the socket where users other than root may write the run folder,
// mostly where every user may and it is not sticky: others may then remove, replace or
// rename anything the run folder holds, root's included, though not empty a folder of root's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Support/OtherUser.h"

namespace halvex {
namespace {

using test::HelperHarness;

constexpr uid_t other = 65534;

/// Opens the harness's run folder to every user, without the sticky bit; its path.
std::string openRunFolderToAll(HelperHarness& harness) {
    const std::string runFolder = std::filesystem::path(HelperSleep::markerPath()).parent_path();
    EXPECT_EQ(::chmod(harness.laptop.rootPath().c_str(), 0755), 0);
    EXPECT_EQ(::chmod(runFolder.c_str(), 0777), 0);
    return runFolder;
}

HelperReply switchSleep(HelperHarness& harness, bool disabled) {
    return harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, disabled);
}

// After the daemon disabled sleep, another user removed its marker (and put a file of
// theirs in its place): the daemon, restarted after a crash, removed their file, reported
// sleep as not disabled by it, and nothing ever handed sleep back.
TEST(HelperRunFolderTrustTest, AMarkerRemovedByAnotherUserIsNotForgottenAtTheNextStart) {
    for (const bool plant : {false, true}) {
        SCOPED_TRACE(plant ? "replaced by a file of theirs" : "removed");
        HelperHarness harness;
        const std::string marker = HelperSleep::markerPath();
        openRunFolderToAll(harness);
        ASSERT_TRUE(switchSleep(harness, true).ok);
        ASSERT_EQ(test::asOtherUser(other,
                                    [&marker, plant] {
                                        if (::unlink(marker.c_str()) != 0) return 1;
                                        if (!plant) return 0;
                                        return ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666) >= 0
                                                   ? 0
                                                   : 1;
                                    }),
                  0);
        harness.restart();  // as launchd would after a crash
        EXPECT_TRUE(harness.daemon->sleepDisabledByHelper());
        EXPECT_TRUE(harness.process(HelperCommand::status).status->sleepDisabledByHelper);
        EXPECT_TRUE(harness.logged("adopting sleep-disabled state from a previous run"));
        struct stat info;
        ASSERT_EQ(::lstat(marker.c_str(), &info), 0) << "the public marker is put back";
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, 0u);
        // Handed back as adopted sleep is: five minutes without a request.
        harness.advance(310);
        EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
        EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(marker)));
    }
}

/// A folder of root's in the run folder with a file of root's in it, which also has the
/// name `keptName` outside: its link count tells whether the file survived.
void makeRootsFolder(const std::string& folder, const std::string& keptName) {
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    std::ofstream(folder + "/data") << "root's data";
    std::filesystem::create_hard_link(folder + "/data", keptName);
}

/// Another user moves `folder` onto `path`, removing first what is there, as the run
/// folder lets them.
int moveOnto(const std::string& folder, const std::string& path) {
    return test::asOtherUser(other, [&folder, &path] {
        ::unlink(path.c_str());
        return ::rename(folder.c_str(), path.c_str()) == 0 ? 0 : 1;
    });
}

/// Root's file is whole, in the folder the daemon logged it went to.
void expectKeptIntact(const HelperHarness& harness, const std::string& path, const std::string& keptName) {
    struct stat info;
    ASSERT_EQ(::stat(keptName.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u) << "root's file was deleted";
    const std::string line = "moved root's folder found at " + path + " aside to ";
    std::string aside;
    for (const std::string& message : harness.logMessages()) {
        if (message.starts_with(line)) aside = message.substr(line.size());
    }
    ASSERT_FALSE(aside.empty()) << "not logged";
    std::ifstream data(aside + "/data");
    std::string text;
    EXPECT_TRUE(std::getline(data, text) && text == "root's data");
}

// Another user renamed a folder of root's, which they could not empty, onto the marker's
// or the socket's path: the daemon, clearing the path, deleted root's files in it.
TEST(HelperRunFolderTrustTest, AFolderOfRootsMovedOntoItsPathsIsKeptIntact) {
    struct Case {
        std::string what;
        /// The path (under the harness's root, which exists only once it does).
        std::function<std::string()> path;
        /// Runs the daemon up to the moment it finds the folder at `path` and goes on.
        std::function<void(HelperHarness&, const std::function<void()>& move)> run;
    };
    const std::vector<Case> cases = {
        {"the marker's path, at start", HelperSleep::markerPath,
         [](HelperHarness& harness, const auto& move) {
             move();
             harness.start();
         }},
        {"the marker's path, as sleep is disabled", HelperSleep::markerPath,
         [](HelperHarness& harness, const auto& move) {
             move();
             EXPECT_TRUE(switchSleep(harness, true).ok);
         }},
        {"the marker's path, as sleep is handed back", HelperSleep::markerPath,
         [](HelperHarness& harness, const auto& move) {
             EXPECT_TRUE(switchSleep(harness, true).ok);
             move();
             EXPECT_TRUE(switchSleep(harness, false).ok);
         }},
        {"the marker's path, at a start that drops the marker", HelperSleep::markerPath,
         [](HelperHarness& harness, const auto& move) {
             EXPECT_TRUE(switchSleep(harness, true).ok);
             move();
             harness.fakes.pmset->setSleepDisabled(false);
             harness.restart();
         }},
        {"the socket's path, at start", HelperServer::socketPath,
         [](HelperHarness& harness, const auto& move) {
             move();
             harness.start();
             EXPECT_TRUE(HelperClient().ping());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperHarness harness;
        const std::string runFolder = openRunFolderToAll(harness);
        const std::string keptName = harness.laptop.rootPath() + "/kept-data";
        makeRootsFolder(runFolder + "/roots", keptName);
        const std::string path = c.path();
        c.run(harness, [&] { ASSERT_EQ(moveOnto(runFolder + "/roots", path), 0); });
        expectKeptIntact(harness, path, keptName);
    }
}

// Where the daemon stops, it removes its socket only: a folder of root's that another user
// put in its place stays where it is.
TEST(HelperRunFolderTrustTest, AtStopOnlyTheDaemonsOwnSocketGoes) {
    HelperHarness harness;
    const std::string runFolder = openRunFolderToAll(harness);
    const std::string keptName = harness.laptop.rootPath() + "/kept-data";
    makeRootsFolder(runFolder + "/roots", keptName);
    harness.start();
    ASSERT_EQ(moveOnto(runFolder + "/roots", HelperServer::socketPath()), 0);
    harness.daemon.reset();
    struct stat info;
    ASSERT_EQ(::stat(keptName.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_TRUE(std::filesystem::exists(HelperServer::socketPath() + "/data"));
}

/// The private folders the daemon left in `runFolder`.
std::vector<std::string> privateFolders(const std::string& runFolder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        if (entry.path().filename().string().starts_with(".hx-")) found.push_back(entry.path());
    }
    return found;
}

// What the daemon moved aside and could not remove at once stayed in the run folder for
// good. The next start removes what is another user's; root's own stays whole.
TEST(HelperRunFolderTrustTest, WhatWasMovedAsideIsFinishedAtTheNextStartButForRootsOwn) {
    HelperHarness harness;
    const std::string runFolder = openRunFolderToAll(harness);
    const std::string marker = HelperSleep::markerPath();
    const std::string keptName = harness.laptop.rootPath() + "/kept-data";
    makeRootsFolder(runFolder + "/roots", keptName);
    ASSERT_EQ(moveOnto(runFolder + "/roots", marker), 0);
    harness.start();
    // Deeper than one removal goes.
    ASSERT_EQ(test::asOtherUser(other,
                                [&marker] {
                                    if (::mkdir(marker.c_str(), 0777) != 0) return 1;
                                    int folder = ::open(marker.c_str(), O_RDONLY | O_DIRECTORY);
                                    for (int depth = 0; depth < 80 && folder >= 0; ++depth) {
                                        if (::mkdirat(folder, "d", 0777) != 0) return 1;
                                        const int inner = ::openat(folder, "d", O_RDONLY | O_DIRECTORY);
                                        ::close(folder);
                                        folder = inner;
                                    }
                                    return folder >= 0 ? 0 : 1;
                                }),
              0);
    ASSERT_TRUE(switchSleep(harness, true).ok);
    ASSERT_EQ(privateFolders(runFolder).size(), 2u) << "root's folder, and what was left of the other";

    harness.restart();
    const auto left = privateFolders(runFolder);
    ASSERT_EQ(left.size(), 1u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runFolder)) {
        struct stat info;
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_NE(info.st_uid, other) << "left: " << entry.path();
    }
    expectKeptIntact(harness, marker, keptName);
    EXPECT_TRUE(harness.daemon->sleepDisabledByHelper());
}

/// Gives `folder` an access ACL that names another user, its mask keeping the mode's 0755.
void giveNamedUserEntry(const std::string& folder) {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xffffffff;
    // The kernel's form: a version, then user, named user, group, mask and other entries.
    const Entry entries[] = {
        {0x01, 7, none}, {0x02, 7, other}, {0x04, 5, none}, {0x10, 5, none}, {0x20, 5, none}};
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) acl.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(2, 4);
    for (const Entry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
}

/// The daemon, started without a record of its own, took nothing over where others may
/// write the run folder and said why; at its stop sleep stays as root left it.
void expectNothingAdopted(HelperHarness& harness, const std::string& runFolder) {
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_FALSE(harness.process(HelperCommand::status).status->sleepDisabledByHelper);
    EXPECT_FALSE(harness.logged("adopting sleep-disabled state from a previous run"));
    EXPECT_TRUE(harness.logged(
        "not adopting an older daemon's sleep marker: users other than root may write " + runFolder));
    harness.daemon->requestStop("signal 15");
    harness.advance(0.2);
    EXPECT_TRUE(harness.fakes.pmset->sleepDisabled()) << "sleep switched back on over root's own switch";
}

// An older daemon kept no record: its marker says sleep was disabled only where nobody but
// root can have put a file of root's there. Whoever may write the folder can rename one in,
// the sticky bit notwithstanding, so the folder's owner, group, others and ACL decide.
TEST(HelperRunFolderTrustTest, AnOlderDaemonsMarkerIsAdoptedOnlyWhereRootAloneMayWriteItsFolder) {
    const struct {
        const char* what;
        std::function<void(const std::string& runFolder)> set;
        bool adopted;
    } cases[] = {
        {"root's, written by root alone", [](const std::string&) {}, true},
        {"open to all, sticky", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 01777), 0); }, false},
        {"open to all", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0777), 0); }, false},
        {"open to its group", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0775), 0); }, false},
        {"open to others", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0757), 0); }, false},
        {"another user's", [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), other, other), 0); },
         false},
        {"an ACL naming another user", giveNamedUserEntry, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperHarness harness;
        const std::string marker = HelperSleep::markerPath();
        const std::string runFolder = std::filesystem::path(marker).parent_path();
        ASSERT_NO_FATAL_FAILURE(c.set(runFolder));
        std::ofstream(marker) << "";
        ASSERT_EQ(::chmod(marker.c_str(), 0644), 0);
        struct stat planted;
        ASSERT_EQ(::lstat(marker.c_str(), &planted), 0);
        harness.fakes.pmset->setSleepDisabled(true);
        harness.start();
        if (c.adopted) {
            EXPECT_TRUE(harness.daemon->sleepDisabledByHelper());
            EXPECT_TRUE(harness.logged("adopting sleep-disabled state from a previous run"));
            continue;
        }
        struct stat found;
        ASSERT_EQ(::lstat(marker.c_str(), &found), 0);
        EXPECT_EQ(found.st_ino, planted.st_ino) << "the marker is left where it is";
        expectNothingAdopted(harness, runFolder);
    }
}

// Where everyone may write var/run and var/log, another user could rename an empty file of
// root's onto the marker's name, and the daemon switched sleep back on at its stop over
// root's own "disablesleep 1"; or rename an older daemon's marker away, and sleep stayed
// disabled after the upgrade. Both now end alike: sleep is left as it is.
TEST(HelperRunFolderTrustTest, AMarkerMovedByAnotherUserChangesNothing) {
    const struct {
        const char* what;
        /// The file renamed is an older daemon's marker, not an empty file of root's in var/log.
        bool atMarker;
    } cases[] = {
        {"root disabled sleep itself; an empty file of root's renamed onto the marker", false},
        {"an older daemon's marker renamed away", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperHarness harness;
        const std::string runFolder = openRunFolderToAll(harness);
        const std::string logFile = harness.laptop.rootPath() + "/var/log/rotated.log";
        ASSERT_EQ(::chmod((harness.laptop.rootPath() + "/var/log").c_str(), 0777), 0);
        const std::string marker = HelperSleep::markerPath();
        const std::string from = c.atMarker ? marker : logFile;
        const std::string to = c.atMarker ? runFolder + "/moved" : marker;
        std::ofstream(from) << "";
        ASSERT_EQ(::chmod(from.c_str(), 0644), 0);
        ASSERT_EQ(test::asOtherUser(other,
                                    [&from, &to] { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1; }),
                  0);
        harness.fakes.pmset->setSleepDisabled(true);
        harness.start();
        expectNothingAdopted(harness, runFolder);
    }
}

}  // namespace
}  // namespace halvex
