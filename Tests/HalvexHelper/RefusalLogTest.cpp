/*
 * Checks that RefusalLog writes a limited number of lines per time window and later sums up the
 * rest, with a manual clock in place of waiting.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/RefusalLog.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

std::vector<std::string> logMessages() {
    std::vector<std::string> messages;
    std::ifstream file(HXLog::filePath());
    // Drops what precedes the message, up to and including the first "] ".
    for (std::string line; std::getline(file, line);) messages.push_back(line.substr(line.find("] ") + 2));
    return messages;
}

TEST(RefusalLogTest, APeerThatKeepsConnectingCannotFloodTheLog) {
    test::TempRoot root;
    auto clock = std::make_shared<ManualClock>();
    RefusalLog refusals(clock);
    for (int i = 0; i < 25; ++i) refusals.refused(501);
    EXPECT_EQ(logMessages().size(), RefusalLog::burst);
    EXPECT_EQ(logMessages().back(), "rejected connection from uid 501");

    // Of the 25 refusals, 10 were logged and 15 only counted. The next refusal after the window
    // writes that count first and then its own line, hence burst + 2.
    clock->advance(RefusalLog::windowSeconds);
    refusals.refused(502);
    const auto messages = logMessages();
    ASSERT_EQ(messages.size(), RefusalLog::burst + 2);
    EXPECT_EQ(messages[RefusalLog::burst], "15 more connections were rejected without a log line");
    EXPECT_EQ(messages.back(), "rejected connection from uid 502");
}

}  // namespace
}  // namespace halvex
