/*
 * Exercises the order of the energy list while one of its rows is open. toggle() opens a row and
 * freezes the order of the list passed with it; published() then takes in new samples and rows()
 * lays them out along the frozen order, putting the open row back from memory when a sample lacks
 * it. A start time lookup decides whether the remembered pid is still the same process, and
 * closing or unfreezing lets the published order through again.
 */
#include <gtest/gtest.h>

#include <map>

#include "Halvex/Energy/EnergyListOrder.h"

namespace halvex {
namespace {

ProcessUsage row(Pid pid, double watts = 1) {
    ProcessUsage usage;
    usage.pid = pid;
    usage.name = "p" + std::to_string(pid);
    usage.watts = watts;
    usage.processCount = 1;
    return usage;
}

std::vector<ProcessUsage> list(std::initializer_list<Pid> pids) {
    std::vector<ProcessUsage> rows;
    for (const Pid pid : pids) rows.push_back(row(pid));
    return rows;
}

std::vector<Pid> pids(const std::vector<ProcessUsage>& rows) {
    std::vector<Pid> result;
    for (const auto& usage : rows) result.push_back(usage.pid);
    return result;
}

/// A process table of start times that a test edits: a missing pid has exited.
class EnergyListOrderTest : public ::testing::Test {
protected:
    // Reads the map at call time, so an edit in a test counts from the next rows() call. The map
    // is constructed after the order, so the lookup must not run in the constructor.
    EnergyListOrder order{[this](Pid pid) -> std::optional<std::uint64_t> {
        const auto found = starts.find(pid);
        if (found == starts.end()) return std::nullopt;
        return found->second;
    }};
    std::map<Pid, std::uint64_t> starts{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}};
};

TEST_F(EnergyListOrderTest, OpenRowFreezesTheOrderAsThePublishesComeAndGo) {
    // The steps share one order object and build on each other, so their sequence matters. In the
    // second, 1, 2 and 3 keep their frozen places and the newcomers 4 and 5 follow as published.
    const struct {
        const char* what;
        std::vector<ProcessUsage> published;
        std::vector<Pid> shown;
    } steps[] = {
        {"a new order keeps the frozen one", list({3, 2, 1}), {1, 2, 3}},
        {"a newcomer follows in published order", list({4, 3, 5, 1, 2}), {1, 2, 3, 4, 5}},
        {"a row no longer published goes", list({2, 1}), {1, 2}},
        {"the open row keeps its place while its process lives", list({3}), {2, 3}},
        {"the order alone still holds the open row (the screen shows the empty text)", {}, {2}},
    };
    const auto first = list({1, 2, 3});
    order.toggle(first[1], first);
    EXPECT_EQ(order.expanded(), std::optional<Pid>(2));
    EXPECT_EQ(order.frozenOrder(), (std::vector<Pid>{1, 2, 3}));
    for (const auto& step : steps) {
        order.published(step.published);
        EXPECT_EQ(pids(order.rows(step.published)), step.shown) << step.what;
    }
}

TEST_F(EnergyListOrderTest, RememberedRowGoesWhenItsProcessExitsOrItsPidIsReused) {
    const auto first = list({1, 2, 3});
    order.toggle(first[1], first);
    // Pid 2 is missing here and comes back from memory, between its frozen neighbours.
    auto withoutTwo = list({1, 3});
    EXPECT_EQ(pids(order.rows(withoutTwo)), (std::vector<Pid>{1, 2, 3}));

    starts[2] = 21;  // the pid now names another process
    EXPECT_EQ(pids(order.rows(withoutTwo)), (std::vector<Pid>{1, 3}));
    // Restoring the start time brings the row back: a mismatch hides the remembered row without
    // discarding it.
    starts[2] = 20;
    EXPECT_EQ(pids(order.rows(withoutTwo)), (std::vector<Pid>{1, 2, 3}));
    starts.erase(2);
    EXPECT_EQ(pids(order.rows(withoutTwo)), (std::vector<Pid>{1, 3}));
    EXPECT_EQ(order.expanded(), std::optional<Pid>(2)) << "the pid stays open, no other row is";
}

TEST_F(EnergyListOrderTest, RememberedRowKeepsItsLastPublishedFigures) {
    const auto first = list({1, 2});
    order.toggle(first[0], first);
    auto later = list({2, 1});
    later[1].watts = 7;
    order.published(later);
    // Pid 1 is gone from this sample, so its 7 W can come only from the publish before; the toggle
    // saw 1 W.
    order.published(list({2}));
    const auto shown = order.rows(list({2}));
    ASSERT_EQ(pids(shown), (std::vector<Pid>{1, 2}));
    EXPECT_EQ(shown[0].watts, 7);
}

TEST_F(EnergyListOrderTest, SwitchingRowsMovesNothingAndClosingUnfreezes) {
    const auto first = list({1, 2, 3});
    order.toggle(first[0], first);
    const auto reordered = list({3, 2, 1});
    order.toggle(reordered[0], reordered);  // open 3 while 1 is open
    EXPECT_EQ(order.expanded(), std::optional<Pid>(3));
    // The list passed with the second toggle is 3, 2, 1, yet the order frozen by the first one
    // stands.
    EXPECT_EQ(pids(order.rows(reordered)), (std::vector<Pid>{1, 2, 3}));
    order.toggle(reordered[0], reordered);
    EXPECT_EQ(order.expanded(), std::nullopt);
    EXPECT_EQ(pids(order.rows(reordered)), (std::vector<Pid>{3, 2, 1}));
    EXPECT_EQ(order.lastExpanded()->pid, 3) << "closing keeps the remembered row";
}

TEST_F(EnergyListOrderTest, MetricChangeUnfreezesButKeepsTheRowOpenGroupingClosesIt) {
    const auto first = list({1, 2, 3});
    order.toggle(first[2], first);
    order.unfreeze();
    EXPECT_EQ(order.expanded(), std::optional<Pid>(3));
    EXPECT_EQ(pids(order.rows(list({2, 1}))), (std::vector<Pid>{2, 1}))
        << "no re-inserted row without a frozen order";
    order.toggle(first[0], first);
    // Unlike unfreeze(), this drops the open pid as well.
    order.collapse();
    EXPECT_EQ(order.expanded(), std::nullopt);
    EXPECT_TRUE(order.frozenOrder().empty());
}

TEST(EnergyListPeak, LargestMetricOfTheRowsWithAFloor) {
    auto rows = list({1, 2});
    rows[0].cpuPercent = 40;
    rows[1].cpuPercent = 90;
    rows[0].memoryMB = 300;
    EXPECT_EQ(EnergyListOrder::peak(rows, ProcessSort::cpu), 90);
    EXPECT_EQ(EnergyListOrder::peak(rows, ProcessSort::memory), 300);
    // No rows give 1 and rows at zero give 0.0001, so the peak stays above zero.
    EXPECT_EQ(EnergyListOrder::peak({}, ProcessSort::energy), 1);
    rows[0].watts = rows[1].watts = 0;
    EXPECT_EQ(EnergyListOrder::peak(rows, ProcessSort::energy), 0.0001);
}

}  // namespace
}  // namespace halvex
