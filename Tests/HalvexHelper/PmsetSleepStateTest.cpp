/*
 * Checks two text helpers of the daemon: the one that reads the sleep setting out of pmset's
 * output, and the one that makes text fit for a log line.
 */
#include <gtest/gtest.h>

#include "HalvexHelper/LogText.h"
#include "HalvexHelper/PmsetSleepState.h"

namespace halvex {
namespace {

TEST(PmsetSleepStateTest, ReadsTheLastFieldOfTheFirstSleepDisabledLine) {
    // The whole last field must be 1, so 10 is false and "2 1" is true. With two SleepDisabled
    // lines the first decides, which makes 0 followed by 1 false.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"System-wide power settings:\n SleepDisabled\t\t1\n", true},
        {" SleepDisabled\t\t0\n", false},
        {"SleepDisabled 1", true},
        {"SleepDisabled    1   \n", true},
        {"SleepDisabled\t1\r\n", true},
        {"SleepDisabled\t\t10\n", false},
        {"SleepDisabled\n", false},
        {"\n\nSleepDisabled\t0\nSleepDisabled\t1\n", false},
        {"Currently in use:\n standby 1\n", false},
        {"", false},
        {"SleepDisabled\t\t1\xff\n", false},  // not UTF-8: read as no output at all
        {"SleepDisabled 2 1", true},
    };
    for (const auto& [output, expected] : cases) {
        EXPECT_EQ(PmsetSleepState::sleepDisabled(output), expected) << output;
    }
}

TEST(LogTextTest, EscapesControlCharactersAndCutsLongText) {
    EXPECT_EQ(LogText::sanitized("key CHIE"), "key CHIE");
    EXPECT_EQ(LogText::sanitized("a\nb\r\x7f\\"), "a\\x0ab\\x0d\\x7f\\\\");
    const std::string longText(1000, 'k');
    // The ellipsis comes on top of maxBytes and is not counted in it.
    EXPECT_EQ(LogText::sanitized(longText), std::string(LogText::maxBytes, 'k') + "…");
    // A multi-byte character at the cut is kept whole or dropped whole.
    const std::string prefix(LogText::maxBytes - 2, 'a');
    // Two bytes are left before the limit: "é" needs two and fits, the dash needs three and is
    // dropped.
    EXPECT_EQ(LogText::sanitized(prefix + "é" + "tail"), prefix + "é…");
    EXPECT_EQ(LogText::sanitized(prefix + "–" + "tail"), prefix + "…");
}

}  // namespace
}  // namespace halvex
