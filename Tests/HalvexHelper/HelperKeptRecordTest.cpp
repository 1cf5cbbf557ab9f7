// The daemon's record of its private folders in the run folder, against a start killed
// while it writes it and against daemons that change it at once.
#ifdef HALVEX_HELPER_PROGRAM

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/HelperServer.h"
#include "Platform/UniqueFd.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

constexpr char keptRecord[] = "kept-run-folders";

std::vector<std::string> privateFoldersIn(const std::string& runFolder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        if (entry.path().filename().string().starts_with(".hx-")) found.push_back(entry.path());
    }
    return found;
}

// Killed at the rename that gives its record its name, the start left its private folder
// recorded only in the unfinished write: the next start clears the folder all the same.
TEST(HelperKeptRecordTest, AFolderWhoseRecordAStartLeftUnfinishedIsClearedAtTheNextStart) {
    test::SimulatedLaptop laptop;
    const std::string runFolder = std::filesystem::path(HelperServer::socketPath()).parent_path();
    const int killed = test::startKilledAtFirst(laptop.rootPath(), __NR_renameat);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGSYS) << "wait status " << killed;
    const std::vector<std::string> left = privateFoldersIn(runFolder);
    ASSERT_EQ(left.size(), 1u);
    {
        const auto records = HelperRecords::open();
        ASSERT_TRUE(records);
        ASSERT_FALSE(records->read(keptRecord)) << "the record took its name";
        ASSERT_TRUE(records->readUnfinished(keptRecord)) << "the killed start wrote nothing";
    }

    test::SpawnedProcess daemon = test::startDaemon(laptop);
    ASSERT_TRUE(test::waitUntilServing()) << test::logText();
    EXPECT_FALSE(std::filesystem::exists(left[0])) << "the killed start's folder";
    const auto records = HelperRecords::open();
    ASSERT_TRUE(records);
    EXPECT_FALSE(records->readUnfinished(keptRecord));
}

// While one holds the records to change them, nobody else gets them, in another process
// or not: the lock is the folder's, taken on an open of its own.
TEST(HelperKeptRecordTest, RecordsHeldToBeChangedAreHeldFromEveryOtherOpen) {
    test::SimulatedLaptop laptop;
    const auto tryLock = [] {
        const UniqueFd other(::open(HelperRecords::folderPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return other && ::flock(other.get(), LOCK_EX | LOCK_NB) == 0;
    };
    {
        const auto held = HelperRecords::openExclusive();
        ASSERT_TRUE(held);
        EXPECT_FALSE(tryLock()) << "taken beside its holder";
    }
    EXPECT_TRUE(tryLock()) << "still held after its holder went";
}

}  // namespace
}  // namespace halvex

#endif
