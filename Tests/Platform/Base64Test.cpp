/*
 * Checks Base64 in both directions against one table of pairs, then checks that decoding gives no
 * value for text that is not canonical.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Base64.h"

namespace halvex {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64::encode(bytesOf(plain)), encoded);
        EXPECT_EQ(Base64::decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64Test, RejectsAnythingButCanonicalPaddedText) {
    // Zh== and Zm9= have the right length and padding but leftover bits that are not zero: h is
    // 33, binary 100001, and its low four bits belong to no byte.
    for (const char* bad :
         {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm 9v", "Zh==", "Zm9=", "Zm-v"}) {
        EXPECT_EQ(Base64::decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace halvex
