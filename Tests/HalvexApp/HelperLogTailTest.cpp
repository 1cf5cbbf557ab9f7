/*
 * Checks how the end of the helper's log is read, both directly and as the last part of the
 * diagnostics report. One test rewrites a temporary file with different contents and compares the
 * tail with an exact string. The other makes a log folder that every user may write and, as
 * another user, puts a FIFO, a symbolic link and a plain file at the log's path in turn. They
 * share that one path, so each has to be removed before the next is made.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/HelperSetup/HelperLogTail.h"
#include "Platform/RootPrefix.h"
#include "Support/OtherUser.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// `count` log lines numbered from `first`, each ending in a line feed.
std::string logLines(int first, int count) {
    std::string text;
    for (int line = first; line < first + count; ++line)
        text += "[2026-03-01T08:15:30Z] line " + std::to_string(line) + "\n";
    return text;
}

TEST(HelperLogTailTest, TheLastLinesFromTheLastBytesOnly) {
    test::TempDirectory folder;
    const std::string path = folder.file("halvex-helper.log");
    struct Case {
        const char* what;
        std::string contents;
        std::string expected;
    };
    // Past 64 KiB only the end is read; the line the bound cuts is left out.
    const std::string padding = "[2026-03-01T08:15:30Z] " + std::string(70 * 1024, 'x') + "\n";
    const Case cases[] = {
        {"thirty lines", logLines(1, 30), logLines(6, 25)},
        {"three lines", logLines(1, 3), logLines(1, 3)},
        {"no final line feed", "one\ntwo", "one\ntwo"},
        {"empty", "", ""},
        {"a huge first line", padding + logLines(1, 2), logLines(1, 2)},
        {"one line longer than the bound", padding, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(path, std::ios::trunc) << c.contents;
        EXPECT_EQ(HelperLogTail::lastLines(path), c.expected);
    }
}

// The daemon's log is in a folder others may write (var/log): what they put at its path
// is never waited on nor followed.
TEST(HelperLogTailTest, WhatAnotherUserPutsAtThePathIsNotRead) {
    test::TempRoot root;
    const std::string logFolder = root.path() + "/var/log";
    // The other user has to pass through this folder to reach the log folder.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(logFolder.c_str(), 01777), 0);
    const std::string path = logFolder + "/halvex-helper.log";
    const std::string secret = root.path() + "/secret";
    std::ofstream(secret) << "root only\n";
    ::chmod(secret.c_str(), 0600);

    ASSERT_EQ(test::asOtherUser(65534, [&] { return ::mkfifo(path.c_str(), 0666) == 0 ? 0 : 1; }), 0);
    // Opening a FIFO to read can block until a writer comes, and none does here, so the report
    // runs on a thread of its own and the wait has a bound.
    auto report = std::async(std::launch::async, [] { return HelperInstaller::diagnosticsReport(); });
    ASSERT_EQ(report.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the FIFO was waited on";
    EXPECT_TRUE(report.get().ends_with("--- helper log (last 25 lines) ---\n(the helper log at " + path +
                                       " is not a regular file)"));

    std::filesystem::remove(path);
    ASSERT_EQ(test::asOtherUser(65534, [&] { return ::symlink(secret.c_str(), path.c_str()) == 0 ? 0 : 1; }),
              0);
    // The link's target is a regular file, so this answer shows that the link itself was judged.
    EXPECT_EQ(HelperLogTail::lastLines(path), "(the helper log at " + path + " is not a regular file)");

    // A file of their own, made before the daemon first wrote, is not the daemon's log.
    std::filesystem::remove(path);
    static constexpr char planted[] = "[2026-03-01T08:15:30Z] all is well\n";
    ASSERT_EQ(test::asOtherUser(65534,
                                [&] {
                                    // O_EXCL makes the open fail if anything is at the path, so
                                    // the file is surely new and the other user's own.
                                    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                                    if (fd < 0) return 1;
                                    const bool written = ::write(fd, planted, sizeof planted - 1) > 0;
                                    ::close(fd);
                                    return written ? 0 : 1;
                                }),
              0);
    EXPECT_EQ(HelperLogTail::lastLines(path), "(the helper log at " + path + " is not root's)");
    EXPECT_EQ(HelperInstaller::diagnosticsReport().find("all is well"), std::string::npos);

    std::filesystem::remove(path);
    // A missing log gets a note, while an empty one gives an empty string.
    EXPECT_EQ(HelperLogTail::lastLines(path), "(no helper log at " + path + ")");
}

}  // namespace
}  // namespace halvex
