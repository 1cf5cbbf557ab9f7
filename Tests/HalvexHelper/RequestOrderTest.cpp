/*
 * Checks that RequestOrder runs the callbacks given to finish() in the order of the tickets from
 * take(), whatever order finish() is called in. The first test does so on one thread with chosen
 * orders, the second with four threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HalvexHelper/RequestOrder.h"

namespace halvex {
namespace {

// Requests decoded in any order are handed on in the order taken; one with nothing to hand
// on (refused, unreadable) still takes its turn, so it holds no one back.
TEST(RequestOrderTest, HandsOnInTheOrderTakenWhateverOrderTheyAreDecodedIn) {
    // The tickets in the order they are finished, and those among them that are finished with
    // nothing to run.
    struct Case {
        std::string name;
        std::vector<std::uint64_t> decoded;
        std::vector<std::uint64_t> empty;
    };
    const std::vector<Case> cases = {
        {"in order", {0, 1, 2, 3}, {}},
        {"reversed", {3, 2, 1, 0}, {}},
        {"first last", {1, 2, 3, 0}, {}},
        {"an unreadable one between", {2, 0, 1, 3}, {1}},
        {"unreadable at the front", {3, 1, 2, 0}, {0}},
    };
    for (const Case& c : cases) {
        RequestOrder order;
        // Tickets count up from 0 in a new RequestOrder, so the numbers in the table can be used
        // as tickets directly.
        for (std::size_t index = 0; index < c.decoded.size(); ++index) EXPECT_EQ(order.take(), index);
        std::vector<std::uint64_t> handedOn;
        for (const std::uint64_t ticket : c.decoded) {
            const bool empty = std::find(c.empty.begin(), c.empty.end(), ticket) != c.empty.end();
            // With "reversed", 3, 2 and 1 are held until 0 is finished, and then all four run. An
            // empty function marks a turn with nothing to run: in the fourth case ticket 1 lets 2
            // go ahead without adding an entry.
            order.finish(
                ticket,
                empty ? std::function<void()>{} : [&handedOn, ticket] { handedOn.push_back(ticket); });
        }
        std::vector<std::uint64_t> expected;
        for (std::uint64_t ticket = 0; ticket < c.decoded.size(); ++ticket) {
            if (std::find(c.empty.begin(), c.empty.end(), ticket) == c.empty.end())
                expected.push_back(ticket);
        }
        EXPECT_EQ(handedOn, expected) << c.name;
    }
}

TEST(RequestOrderTest, DecodersOnManyThreadsHandOnInOrder) {
    constexpr std::uint64_t count = 2000;
    RequestOrder order;
    for (std::uint64_t ticket = 0; ticket < count; ++ticket) order.take();
    std::vector<std::uint64_t> handedOn;
    std::vector<std::thread> decoders;
    for (std::uint64_t first = 0; first < 4; ++first) {
        // Thread 0 finishes 0, 4, 8 and so on, thread 1 finishes 1, 5, 9, so neighbouring tickets
        // always belong to different threads. The shared vector has no lock, so the test relies on
        // callbacks running one at a time.
        decoders.emplace_back([&, first] {
            for (std::uint64_t ticket = first; ticket < count; ticket += 4)
                order.finish(ticket, [&handedOn, ticket] { handedOn.push_back(ticket); });
        });
    }
    for (std::thread& decoder : decoders) decoder.join();
    // Stops the test on a wrong count, since the loop below would otherwise read past the end.
    ASSERT_EQ(handedOn.size(), count);
    for (std::uint64_t ticket = 0; ticket < count; ++ticket) EXPECT_EQ(handedOn[ticket], ticket);
}

}  // namespace
}  // namespace halvex
