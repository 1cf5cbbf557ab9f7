#include <gtest/gtest.h>

#include <string>

#include "Platform/Utf8.h"

namespace halvex {
namespace {

TEST(Utf8Test, ValidityFollowsTheStandardsWellFormedTable) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x94\x8B", true},  // é — 🔋
        {"\xEF\xBF\xBD", true},                               // U+FFFD itself
        {"\xF4\x8F\xBF\xBF", true},                           // U+10FFFF
        {std::string("nul\0inside", 10), true},
        {"\x80", false},              // a lone continuation byte
        {"\xC0\xAF", false},          // overlong "/"
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong three-byte form
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF0\x80\x80\xAF", false},  // overlong four-byte form
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF5\x80\x80\x80", false},  // no such lead byte
        {"\xFF", false},
        {"cut \xE2\x80", false},  // a character cut short at the end
        {"\xE2\x80 x", false},    // and in the middle
        {"\xC3\xA9\xA9", false},  // one continuation too many
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8Test, APrefixNeverSplitsACharacter) {
    const std::string text =
        "ab\xE2\x80\x94"
        "cd\xF0\x9F\x94\x8B";  // ab—cd🔋, 11 bytes
    EXPECT_EQ(utf8Prefix(text, 100), text);
    EXPECT_EQ(utf8Prefix(text, 11), text);
    EXPECT_EQ(utf8Prefix(text, 10),
              "ab\xE2\x80\x94"
              "cd");
    EXPECT_EQ(utf8Prefix(text, 7),
              "ab\xE2\x80\x94"
              "cd");
    EXPECT_EQ(utf8Prefix(text, 5), "ab\xE2\x80\x94");
    EXPECT_EQ(utf8Prefix(text, 4), "ab");
    EXPECT_EQ(utf8Prefix(text, 3), "ab");
    EXPECT_EQ(utf8Prefix(text, 0), "");
    for (std::size_t size = 0; size <= text.size(); ++size) EXPECT_TRUE(isValidUtf8(utf8Prefix(text, size)));
}

}  // namespace
}  // namespace halvex
