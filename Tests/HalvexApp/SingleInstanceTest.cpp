/*
 * Checks the single-instance handshake from the text of its message up to real claims over a Unix
 * socket in a temporary folder. The first claim on a path becomes the primary, and later ones pass
 * their links to it and come back without an instance. Links reach the test through the callback
 * given to the claim, which appends them to a shared list, so a test has to pump the queue with
 * the wait helper before it looks at that list. The primary's handle must stay in scope for as
 * long as hand-overs are expected.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvex/App/SingleInstance.h"
#include "Halvex/App/SingleInstanceMessage.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/PollUntil.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

using Urls = std::vector<std::string>;

TEST(SingleInstanceMessageTest, RoundTripAndRefusals) {
    // Quotes and non-ASCII letters are in the list so that escaping has to survive the round trip
    // too.
    const SingleInstanceMessage message{{"halvex://limit/70", "halvex://open/energy", "ünï \"quoted\""}};
    const std::string line = message.encoded();
    ASSERT_TRUE(line.ends_with("\n"));
    // The newline only ends the message on the wire, so it is cut off before decoding.
    EXPECT_EQ(SingleInstanceMessage::decode(line.substr(0, line.size() - 1)), message);
    EXPECT_EQ(SingleInstanceMessage::decode("{\"urls\":[]}"), SingleInstanceMessage{});
    // An empty list of links is a valid message, but a missing key, a bare string or a number
    // inside the list is not.
    for (const char* bad : {"", "[]", "{}", "{\"urls\":\"halvex://stop\"}", "{\"urls\":[1]}", "not json"}) {
        EXPECT_FALSE(SingleInstanceMessage::decode(bad).has_value()) << bad;
    }
}

TEST(SingleInstanceMessageTest, TheSocketLivesInTheRuntimeFolder) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(singleInstanceSocketPath(), "/run/user/1000/com.halvex.app.sock");
}

class SingleInstanceTest : public ::testing::Test {
protected:
    std::pair<SingleInstance::Outcome, std::unique_ptr<SingleInstance>> claim(const Urls& urls) {
        // The callback captures the fixture, so an instance must not outlive it; the tests keep
        // theirs in locals, which go before the fixture does.
        return SingleInstance::claim(path, urls, queue,
                                     [this](Urls got) { received.push_back(std::move(got)); });
    }

    /// Drains the queue until `count` hand-overs arrived (the listener runs on its own thread).
    void waitFor(std::size_t count) {
        // At most 500 rounds of 10 ms, so about five seconds. Running out is not reported here;
        // the caller's comparison of the received list then fails.
        for (int i = 0; i < 500 && received.size() < count; ++i) {
            queue->drain();
            if (received.size() < count) ::usleep(10'000);
        }
    }

    // Has to stay above the path, whose initialiser calls it.
    TempDirectory folder;
    std::string path = folder.file("run/com.halvex.app.sock");
    std::shared_ptr<DrainedMainQueue> queue = std::make_shared<DrainedMainQueue>();
    std::vector<Urls> received;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLinksToTheFirst) {
    auto [first, instance] = claim({"halvex://ignored-by-the-first"});
    ASSERT_EQ(first, SingleInstance::Outcome::primary);
    ASSERT_TRUE(instance);

    auto [second, none] = claim({"halvex://limit/70", "halvex://settings/heat"});
    EXPECT_EQ(second, SingleInstance::Outcome::handedOver);
    EXPECT_FALSE(none);
    // A launch without links is still handed over and arrives as an empty list, which is why two
    // arrivals are awaited.
    auto [third, alsoNone] = claim({});
    EXPECT_EQ(third, SingleInstance::Outcome::handedOver);
    waitFor(2);
    EXPECT_EQ(received, (std::vector<Urls>{{"halvex://limit/70", "halvex://settings/heat"}, {}}));
}

TEST_F(SingleInstanceTest, GarbageIsIgnoredAndTheSocketGoesWithTheRunningCopy) {
    auto [first, instance] = claim({});
    ASSERT_EQ(first, SingleInstance::Outcome::primary);
    {
        auto peer = UnixSocket::connectTo(path);
        ASSERT_TRUE(peer.valid());
        // Bounds the receive below, so a listener that never hangs up fails the test instead of
        // blocking it.
        peer.setTimeouts(5);
        peer.sendAll("{\"urls\":42}\n");
        EXPECT_EQ(peer.receiveLine(64).end, ReceivedLine::End::closed);
    }
    // The listener must still serve after the bad message, and only this good one may show up in
    // the list.
    EXPECT_TRUE(SingleInstance::handOver(path, {"halvex://stop"}));
    waitFor(1);
    EXPECT_EQ(received, (std::vector<Urls>{{"halvex://stop"}}));

    // Destroying the primary ends the listening, so the same hand-over that worked above now finds
    // nobody.
    instance.reset();
    EXPECT_FALSE(SingleInstance::handOver(path, {"halvex://stop"}));
    // A socket file left behind by a copy that crashed does not stop the next one.
    auto [again, next] = claim({});
    EXPECT_EQ(again, SingleInstance::Outcome::primary);
}

// A client of the same user that sends a byte now and then must not keep a real second
// launch from handing over its links.
TEST_F(SingleInstanceTest, ADribblingClientDoesNotHoldUpALaterLaunch) {
    auto [first, instance] = claim({});
    ASSERT_EQ(first, SingleInstance::Outcome::primary);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread dribbler([&] {
        auto peer = UnixSocket::connectTo(path);
        // Up to 200 bytes at 100 ms apart keep the connection busy for about twenty seconds, and
        // no newline ever completes the message.
        for (int i = 0; i < 200 && !stop; ++i) {
            if (!peer.sendAll(i == 0 ? "{" : " ")) break;
            ++sent;
            ::usleep(100'000);
        }
    });
    if (!pollUntil(30, [&] { return sent >= 2; })) {  // connected and heard
        stop = true;
        // The thread has to be joined before FAIL returns, because destroying a joinable
        // std::thread terminates the process.
        dribbler.join();
        FAIL() << "the dribbling client could not connect and send twice";
    }

    auto [second, none] = claim({"halvex://limit/70"});
    EXPECT_EQ(second, SingleInstance::Outcome::handedOver);
    waitFor(1);
    EXPECT_EQ(received, (std::vector<Urls>{{"halvex://limit/70"}}));
    stop = true;
    dribbler.join();
}

}  // namespace
}  // namespace halvex::test
