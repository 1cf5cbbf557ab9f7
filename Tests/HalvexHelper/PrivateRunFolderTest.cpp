// What the daemon leaves in its run folder when a start of it is killed midway, and what the
// next start clears of it: its own leftovers only.
#ifdef HALVEX_HELPER_PROGRAM

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::HelperHarness;
using test::logHolds;
using test::logText;
using test::SimulatedLaptop;
using test::SpawnedProcess;
using test::startDaemon;
using test::startKilledAtFirst;
using test::waitUntilServing;

/// The daemon's private folders in `runFolder`.
std::vector<std::string> privateFoldersIn(const std::string& runFolder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        if (entry.path().filename().string().starts_with(".hx-")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

/// Binds a socket of root's at `path`; with `listening` it listens and is returned open,
/// else it is closed at once, as a killed process's is.
UnixSocket bindAt(const std::string& path, bool listening) {
    UnixSocket socket = UnixSocket::create();
    EXPECT_EQ(socket.bind(*UnixSocket::address(path)), 0);
    if (listening) {
        EXPECT_EQ(socket.listen(4), 0);
    }
    return listening ? std::move(socket) : UnixSocket();
}

// A start killed midway left a private folder of root's with its bound socket in the run
// folder, start after start; a socket it had put in place before recording it was kept
// aside at the next start, for good. The next start clears both: a socket nothing listens
// on can never be used again. What only looks like them stays: a folder of root's of the
// same name and kind that the daemon did not record, and a socket someone listens on.
TEST(PrivateRunFolderTest, WhatAKilledStartLeftIsClearedAtTheNextStartAndNothingElse) {
    for (const bool listened : {false, true}) {
        SCOPED_TRACE(listened ? "a socket of root's that something listens on at the socket's path"
                              : "a socket of root's that nothing listens on at the socket's path");
        SimulatedLaptop laptop;
        const std::string socketPath = HelperServer::socketPath();
        const std::string runFolder = std::filesystem::path(socketPath).parent_path();

        const int killed = startKilledAtFirst(laptop.rootPath(), __NR_renameat2);
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGSYS) << "wait status " << killed;
        const std::vector<std::string> left = privateFoldersIn(runFolder);
        ASSERT_EQ(left.size(), 1u);
        struct stat info;
        ASSERT_EQ(::lstat((left[0] + "/s").c_str(), &info), 0) << "the killed start's bound socket";
        ASSERT_TRUE(S_ISSOCK(info.st_mode));

        // Not the daemon's: the same kind of folder, which it never recorded.
        const std::string notOurs = runFolder + "/.hx-notmadebyit";
        ASSERT_EQ(::mkdir(notOurs.c_str(), 0700), 0);
        bindAt(notOurs + "/s", false);
        const UnixSocket atPath = bindAt(socketPath, listened);
        struct stat planted;
        ASSERT_EQ(::lstat(socketPath.c_str(), &planted), 0);

        SpawnedProcess daemon = startDaemon(laptop);
        ASSERT_TRUE(waitUntilServing()) << logText();

        EXPECT_FALSE(std::filesystem::exists(left[0])) << "the killed start's folder";
        EXPECT_TRUE(logHolds("removed root's socket found at " + left[0] + "/s: nothing listens on it"))
            << logText();
        EXPECT_TRUE(std::filesystem::is_socket(notOurs + "/s"));
        const std::string keptLine = "moved root's socket found at " + socketPath + " aside to ";
        const std::string text = logText();
        const auto kept = text.find(keptLine);
        EXPECT_EQ(kept != std::string::npos, listened) << text;
        EXPECT_EQ(logHolds("removed root's socket found at " + socketPath + ": nothing listens on it"),
                  !listened)
            << text;
        std::vector<std::string> expected = {notOurs};
        if (kept != std::string::npos) {
            const auto start = kept + keptLine.size();
            const std::string aside = text.substr(start, text.find('\n', start) - start);
            expected.push_back(std::filesystem::path(aside).parent_path());
            ASSERT_EQ(::lstat(aside.c_str(), &info), 0) << aside;
            EXPECT_EQ(info.st_ino, planted.st_ino);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(privateFoldersIn(runFolder), expected);
        EXPECT_TRUE(logHolds("listening on " + socketPath + ", console uid 0")) << text;
    }
}

// The daemon went on without a word when its records could not be written: its socket then
// counts as another's at the next start.
TEST(PrivateRunFolderTest, ASocketThatCannotBeRecordedIsLogged) {
    HelperHarness harness;
    const std::string db = std::filesystem::path(HelperRecords::folderPath()).parent_path();
    std::filesystem::create_directories(db);
    // The records are kept only where nobody but root may change them.
    ASSERT_EQ(::chmod(db.c_str(), 0777), 0);
    harness.start();
    EXPECT_TRUE(HelperClient().ping());
    EXPECT_TRUE(harness.logged("could not record the socket " + HelperServer::socketPath() +
                               ": Operation not permitted"));
}

}  // namespace
}  // namespace halvex

#endif
