/*
 * Exercises the file side of HXLog against a temporary root and a manual clock, then checks logger
 * names and version constants. HXLog is used through static calls, so the fixture installs the
 * clock before a test and removes it afterwards. The file tests prepare a file or link at the log
 * path, log a message and read the bytes back. Together they fix the line format, the one-mebibyte
 * limit, whole lines under concurrency, and the refusal to write through links or into another
 * user's file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/Version/HalvexVersion.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

class HXLogTest : public ::testing::Test {
protected:
    test::TempRoot root;
    // This is 08:15:30.75 UTC on 1 March 2026. The fraction shows that stamps are cut, not
    // rounded, to whole seconds: rounding would give 08:15:31.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromUnix(1772352930.75));

    void SetUp() override { HXLog::useClock(clock); }
    // Without this the next test would inherit this fixture's clock.
    void TearDown() override { HXLog::useClock(nullptr); }

    // Reads the file anew on each call and returns an empty string if it cannot be opened.
    static std::string contents() {
        std::ifstream in(HXLog::filePath(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Writes no newline, so the first line logged afterwards joins the filler. The log's directory
    // must already exist, since a stream does not create it.
    static void fill(std::size_t size) {
        std::ofstream out(HXLog::filePath(), std::ios::binary | std::ios::trunc);
        out << std::string(size, 'x');
    }
};

TEST_F(HXLogTest, AMissingFileIsCreatedWithTheLine) {
    EXPECT_EQ(HXLog::filePath(), root.path() + "/var/log/halvex-helper.log");
    HXLog::file("listening");
    EXPECT_EQ(contents(), "[2026-03-01T08:15:30Z] listening\n");
    clock->advance(61);
    HXLog::file("second");
    EXPECT_EQ(contents(), "[2026-03-01T08:15:30Z] listening\n[2026-03-01T08:16:31Z] second\n");
}

TEST_F(HXLogTest, AMessageWithNewlinesIsWrittenUnchanged) {
    HXLog::file("first\nsecond");
    // One message can span lines, and only the first carries a stamp, so a reader cannot assume
    // one entry per line.
    EXPECT_EQ(contents(), "[2026-03-01T08:15:30Z] first\nsecond\n");
}

TEST_F(HXLogTest, AFileOfOneMebibyteGrowsAndOneByteMoreIsReplaced) {
    const std::string line = "[2026-03-01T08:15:30Z] next\n";
    fill(1048576);
    HXLog::file("next");
    // The size is checked before the write and must exceed the limit: 1048576 bytes plus this
    // 28-byte line gives 1048604, while 1048577 starts the file over.
    EXPECT_EQ(std::filesystem::file_size(HXLog::filePath()), 1048576 + line.size());

    fill(1048577);
    HXLog::file("next");
    EXPECT_EQ(contents(), line);
}

TEST_F(HXLogTest, ConcurrentWritersLeaveOnlyWholeLines) {
    // Start just below the limit, so that a replacement happens while threads write.
    fill(1048576 - 4000);
    constexpr int threads = 8;
    constexpr int perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The index is captured by value because the loop changes it while the threads run.
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                HXLog::file("writer " + std::to_string(t) + " line " + std::to_string(i) + " " +
                            std::string(40, 'p'));
            }
        });
    }
    for (auto& writer : writers) writer.join();

    const std::regex whole(R"(\[2026-03-01T08:15:30Z\] writer [0-7] line \d+ p{40})");
    std::istringstream lines(contents());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line.substr(0, 80);
        ++count;
    }
    // Lines written before the replacement are lost with the old file, so the exact count depends
    // on timing.
    EXPECT_GT(count, 0);
    EXPECT_LE(count, threads * perThread);
}

TEST_F(HXLogTest, ALinkAtThePathIsNotFollowed) {
    const std::string target = root.path() + "/elsewhere";
    std::ofstream(target) << "untouched";
    std::filesystem::create_symlink(target, HXLog::filePath());
    HXLog::file("message");
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "untouched");
}

TEST_F(HXLogTest, ALogThatIsAHardLinkOrSomeoneElsesIsNeitherWrittenNorEmptied) {
    const std::string other = root.path() + "/other";
    // One byte over the limit, so the logger would want to replace the file; the refusal must come
    // before that step too.
    const std::string big(1024 * 1024 + 1, 'x');
    struct Case {
        const char* name;
        bool hardLink;
        uid_t owner;
    };
    // Each case isolates one reason: the hard link is owned by root, and the foreign file has a
    // single name.
    for (const Case& item :
         {Case{"a second name of another file", true, 0}, Case{"another user's", false, 65534}}) {
        std::filesystem::remove(HXLog::filePath());
        std::filesystem::remove(other);
        { std::ofstream(item.hardLink ? other : HXLog::filePath()) << big; }
        if (item.hardLink) std::filesystem::create_hard_link(other, HXLog::filePath());
        // Changing the owner to another user needs root privileges, so the test stops here without
        // them.
        ASSERT_EQ(::chown(HXLog::filePath().c_str(), item.owner, item.owner), 0);
        HXLog::file("message");
        EXPECT_EQ(contents(), big) << item.name;
    }
}

// The app and smc loggers share a subsystem, so only the category tells them apart.
TEST(HXLogLoggersTest, SubsystemsAndCategories) {
    EXPECT_EQ(HXLog::app().subsystem(), "com.halvex.app");
    EXPECT_EQ(HXLog::app().category(), "app");
    EXPECT_EQ(HXLog::smc().subsystem(), "com.halvex.app");
    EXPECT_EQ(HXLog::smc().category(), "smc");
    EXPECT_EQ(HXLog::helper().subsystem(), "com.halvex.helper");
    EXPECT_EQ(HXLog::helper().category(), "helper");
}

// A version bump must change these literals as well.
TEST(HalvexVersionTest, VersionAndBuild) {
    EXPECT_EQ(HalvexVersion::string, "1.3.8");
    EXPECT_EQ(HalvexVersion::build, "17");
}

}  // namespace
}  // namespace halvex
