/*
 * Feeds raw bytes to the argument-record parser and the lossy UTF-8 decoder and compares the
 * resulting strings. Hand-built records go straight to the parser, while command lines first pass
 * through buildArgumentRecord, so builder and parser must agree on one layout. That layout is a
 * four-byte count, a NUL-terminated path, optional NUL padding, then the arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Halvex/Processes/ProcessInfoReader.h"
#include "Platform/Process/ArgumentRecord.h"
#include "Platform/Utf8.h"

namespace halvex {
namespace {

using Strings = std::vector<std::string>;

/// An argument count in host byte order followed by `rest`.
std::string record(std::int32_t argc, std::string_view rest) {
    std::string bytes(sizeof argc, '\0');
    std::memcpy(bytes.data(), &argc, sizeof argc);
    // Appending a view goes by length, so NULs inside `rest` survive; callers need the `s` suffix
    // for that, as a plain literal would end at its first NUL.
    return bytes.append(rest);
}

using namespace std::string_literals;

TEST(ArgumentRecordTest, ParsesByteFixtures) {
    struct Case {
        const char* what;
        std::string bytes;
        Strings expected;
    };
    // In the first case the path ends at its first NUL, the next three are skipped as padding, and
    // the count of 2 stops reading before HOME. Only NULs right after the path are padding; a
    // later empty string is an argument.
    const Case cases[] = {
        {"path padding, then arguments, then the environment",
         record(2, "/bin/ls\0\0\0\0ls\0-l\0HOME=/root\0"s),
         {"ls", "-l"}},
        {"an empty argument in the middle", record(3, "/bin/x\0x\0\0y\0"s), {"x", "", "y"}},
        {"record ends before argc strings", record(5, "/bin/x\0x\0y\0"s), {"x", "y"}},
        {"last argument without its NUL", record(2, "/bin/x\0x\0tru"s), {"x", "tru"}},
        {"argc of 0", record(0, "/bin/x\0x\0"s), {}},
        {"negative argc", record(-3, "/bin/x\0x\0"s), {}},
        {"path without a NUL", record(1, "/bin/x"), {}},
        {"path then only padding", record(1, "/bin/x\0\0\0"s), {}},
        {"nothing after the count", record(1, ""), {}},
        {"four bytes or less", "\x01\x00\x00"s, {}},
        {"empty", "", {}},
        {"invalid UTF-8 becomes U+FFFD",
         record(2,
                "/x\0a\xff"
                "b\0\xc3\0"s),
         {"a\uFFFDb", "\uFFFD"}},
        {"a huge argc stops at the end", record(0x7fffffff, "/x\0a\0"s), {"a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessInfoReader::parseArgumentRecord(c.bytes), c.expected) << c.what;
    }
}

TEST(ArgumentRecordTest, BuildsFromACommandLineAndParsesBack) {
    struct Case {
        const char* what;
        std::string commandLine;
        Strings expected;
    };
    // "sleep\0" and "30\0" are separate literals because "\030" would be read as one octal escape.
    const Case cases[] = {
        {"plain",
         "sleep\0"
         "30\0"s,
         {"sleep", "30"}},
        {"empty and non-UTF-8 arguments", "prog\0\0\xfe\xff\0z\0"s, {"prog", "", "\uFFFD\uFFFD", "z"}},
        {"a rewritten title without its NUL", "sshd: user [priv]"s, {"sshd: user [priv]"}},
        {"an empty command line", "", {}},
    };
    for (const auto& c : cases) {
        const std::string built = buildArgumentRecord("/usr/bin/prog", c.commandLine);
        EXPECT_EQ(ProcessInfoReader::parseArgumentRecord(built), c.expected) << c.what;
    }
    // The count is the number of strings, the path sits between count and arguments.
    EXPECT_EQ(buildArgumentRecord("/p", "a\0b\0"s), record(2, "/p\0a\0b\0"s));
    // An empty path still writes its terminator, so one NUL follows the count of 0.
    EXPECT_EQ(buildArgumentRecord("", ""), record(0, "\0"s));
}

TEST(Utf8TextTest, ReplacesEachInvalidSequence) {
    // A truncated but valid prefix gives one replacement, while a byte that cannot continue its
    // lead is judged again by itself: after ED, A0 is out of range, so ED, A0 and 80 give three.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\u00e9"},
        {"\xf0\x9f\x94\x8b", "\U0001F50B"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},            // overlong
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xe2\x82", "\uFFFD"},                  // truncated: one replacement for the prefix
        {"\xe2\x82x", "\uFFFDx"},
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xff", "\uFFFD"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(decodeUtf8Lossy(bytes), text);
}

}  // namespace
}  // namespace halvex
