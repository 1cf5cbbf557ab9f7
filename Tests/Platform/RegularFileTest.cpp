/*
 * Creates real entries in a temporary folder (files, a FIFO, links, a directory, a listening
 * socket) and checks what reading and opening them reports. One table drives both the read into a
 * string and the open that hands out a descriptor, so the two must agree on the result for an
 * entry. Table calls run on a second thread, which lets the test put a deadline on a call that
 * might block. The second test covers taking just the tail of a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "Platform/RegularFile.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using Result = RegularFile::Result;

// Whatever was put at a path the application reads, the read answers without waiting
// and gives the bytes of a regular file only.
TEST(RegularFileTest, OnlyARegularFileWithinTheLimitIsReadAndNothingIsWaitedOn) {
    test::TempDirectory folder;
    const auto path = [&](const std::string& name) { return folder.file(name); };
    std::ofstream(path("file")) << "twelve bytes";
    std::ofstream(path("large")) << std::string(2000, 'x');
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // This is the entry that would expose an open that waits.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(path("file").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::symlink(path("fifo").c_str(), path("link-to-fifo").c_str()), 0);
    std::filesystem::create_directory(path("folder"));
    const UnixSocket socket = UnixSocket::listenAt(path("socket"), 0600, 1);
    ASSERT_TRUE(socket.valid());

    struct Case {
        const char* name;
        bool followLink;
        Result expected;
        const char* text;
    };
    // "file/below" treats a regular file as a directory, which the system reports differently from
    // an absent name, yet it counts as missing too. "large" holds 2000 bytes against the limit of
    // 1024.
    const Case cases[] = {
        {"file", false, Result::read, "twelve bytes"},  {"missing", false, Result::missing, ""},
        {"file/below", false, Result::missing, ""},     {"large", false, Result::tooLarge, ""},
        {"fifo", false, Result::notRegular, ""},        {"fifo", true, Result::notRegular, ""},
        {"link", false, Result::notRegular, ""},        {"link", true, Result::read, "twelve bytes"},
        {"link-to-fifo", true, Result::notRegular, ""}, {"folder", false, Result::notRegular, ""},
        {"socket", false, Result::notRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLink ? " (links followed)" : ""));
        const RegularFile::Options options{.limit = 1024, .followLink = c.followLink};
        auto read = std::async(std::launch::async, [&] {
            // Starts non-empty so that the rows expecting "" prove that a failed read clears the
            // caller's string.
            std::string text = "left over";
            const Result result = RegularFile::read(path(c.name), text, options);
            return std::make_pair(result, text);
        });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "waited on the path";
        EXPECT_EQ(read.get(), std::make_pair(c.expected, std::string(c.text)));
        // Opened for a reader in pieces, the same answer, and a descriptor only for a file to read.
        auto opened =
            std::async(std::launch::async, [&] { return RegularFile::open(path(c.name), options); });
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto file = opened.get();
        EXPECT_EQ(file.result, c.expected);
        EXPECT_EQ(file.fd.valid(), c.expected == Result::read);
    }
    // A link is followed only when asked for.
    std::string text;
    EXPECT_EQ(RegularFile::read(path("link"), text, {.limit = 1024}), Result::notRegular);
    EXPECT_EQ(RegularFile::open(path("link"), {}).result, Result::notRegular);
}

TEST(RegularFileTest, TheLastBytesOfALargerFile) {
    test::TempDirectory folder;
    const std::string path = folder.file("log");
    std::ofstream(path) << std::string(100, 'a') << "the end";
    std::string text;
    struct stat info {};
    // The file has 100 + 7 = 107 bytes, so a limit of 7 keeps bytes 100 to 106. The stat result
    // still gives the full size.
    EXPECT_EQ(RegularFile::read(path, text, {.limit = 7, .lastBytes = true}, &info), Result::read);
    EXPECT_EQ(text, "the end");
    EXPECT_EQ(info.st_size, 107);
    EXPECT_EQ(RegularFile::read(path, text, {.limit = 7}), Result::tooLarge);
    EXPECT_EQ(text, "");
    // Asking for the last bytes lifts the size check for read, but not for open.
    EXPECT_EQ(RegularFile::open(path, {.limit = 7, .lastBytes = true}).result, Result::tooLarge);
}

}  // namespace
}  // namespace halvex
