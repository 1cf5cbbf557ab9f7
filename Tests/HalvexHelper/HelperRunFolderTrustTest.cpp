// The sleep marker and the socket where every user may write the run folder and it is not
// sticky: others may then remove, replace or rename anything the run folder holds, root's
// included, though not empty a folder of root's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace halvex
