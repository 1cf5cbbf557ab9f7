/*
 * Pins down which bytes may be written to which key, and the exact text of each refusal, by
 * running one table of writes through verdict(). That helper turns the outcome of validateWrite
 * into a string, so accepted and refused writes are compared in the same way. A second test
 * samples the set of readable keys.
 */
#include <gtest/gtest.h>

#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/HelperWriteRules.h"

namespace halvex {
namespace {

/// The refusal text for a write, or "accepted".
std::string verdict(const std::string& key, const HelperBytes& bytes) {
    // A refusal arrives as a HelperFailure. An exception of another type is not caught here and
    // fails the test instead of passing for a refusal.
    try {
        HelperWriteRules::validateWrite(key, bytes);
        return "accepted";
    } catch (const HelperFailure& failure) {
        return failure.message();
    }
}

struct WriteCase {
    std::string key;
    HelperBytes bytes;
    std::string expected;
};

TEST(HelperWriteRulesTest, AcceptsExactlyTheDocumentedBytes) {
    const std::string chie = "CHIE accepts one byte from [0, 8]";
    const std::string zeroOne = " accepts one byte from [0, 1]";
    const std::string led = " accepts one byte from [0, 1, 2, 3]";
    // A wrong length gets the same text as a wrong value: CHIE refuses {1}, {8, 0} and {} alike.
    // The four-byte numbers are little-endian, so bfD0 {70, 0, 0, 0} is 70, while {0, 0, 0, 1} is
    // 16777216 and over the limit. Keys match exactly, in case and in length.
    const std::vector<WriteCase> cases = {
        {"CHIE", {8}, "accepted"},
        {"CHIE", {0}, "accepted"},
        {"CHIE", {1}, chie},
        {"CHIE", {8, 0}, chie},
        {"CHIE", {}, chie},
        {"CH0J", {1}, "accepted"},
        {"CH0J", {2}, "CH0J" + zeroOne},
        {"CH0I", {0}, "accepted"},
        {"CH0I", {8}, "CH0I" + zeroOne},
        {"CH0B", {2}, "accepted"},
        {"CH0C", {1}, "CH0C accepts one byte from [0, 2]"},
        {"ACLC", {3}, "accepted"},
        {"ACLC", {4}, "ACLC" + led},
        {"CHWA", {0}, "accepted"},
        {"CHWA", {0, 0}, "CHWA" + led},
        {"BCLM", {100}, "accepted"},
        {"BCLM", {0}, "accepted"},
        {"BCLM", {101}, "BCLM must be 0...100"},
        {"BCLM", {80, 0}, "BCLM must be 0...100"},
        {"CHTE", {1, 0, 0, 0}, "accepted"},
        {"CHTE", {0, 0, 0, 0}, "accepted"},
        {"CHTE", {2, 0, 0, 0}, "CHTE must be 00000000 or 01000000"},
        {"CHTE", {1, 0, 0, 1}, "CHTE must be 00000000 or 01000000"},
        {"CHTE", {1}, "CHTE must be 00000000 or 01000000"},
        {"bfF0", {2, 0, 0, 0}, "accepted"},
        {"bfF0", {3, 0, 0, 0}, "bfF0 must be 0...2"},
        {"bfF0", {0, 1, 0, 0}, "bfF0 must be 0...2"},
        {"bfF0", {2}, "bfF0 must be 0...2"},
        {"bfD0", {70, 0, 0, 0}, "accepted"},
        {"bfD0", {100, 0, 0, 0}, "accepted"},
        {"bfD0", {0, 0, 0, 1}, "bfD0 must be 0...100"},
        {"bfE0", {101, 0, 0, 0}, "bfE0 must be 0...100"},
        {"bfE0", {67, 0, 0, 0, 0}, "bfE0 must be 0...100"},
        {"TB0T", {0, 0, 0, 0}, "key TB0T is not writable"},
        {"chie", {8}, "key chie is not writable"},
        {"CHIEX", {8}, "key CHIEX is not writable"},
        {"", {0}, "key  is not writable"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(verdict(item.key, item.bytes), item.expected) << item.key;
    }
}

// The size catches a key added or dropped, the samples a key swapped for one of those named here.
TEST(HelperWriteRulesTest, ReadableKeysAreTheEighteenOfTheList) {
    const auto& keys = HelperWriteRules::readableKeys();
    EXPECT_EQ(keys.size(), 18u);
    for (const char* key : {"BCLM", "CHIE", "bfE0", "TB2T", "B0FC", "B0RM"})
        EXPECT_TRUE(keys.count(key)) << key;
    for (const char* key : {"PDTR", "B0AV", "chie", ""}) EXPECT_FALSE(keys.count(key)) << key;
}

}  // namespace
}  // namespace halvex
