/*
 * Checks how one sample of raw per-process figures becomes the rows of the energy list and the
 * short list of top apps. build() makes a row per process or adds processes up under their root,
 * sort() orders the rows, and shown() and usage() turn them into display records named from the
 * fixture's table and applications. The later tests run the same path through the monitor and
 * watch what it publishes, counting assignments and switching sort and grouping between samples.
 */
#include <gtest/gtest.h>

#include "Halvex/Energy/EnergyRows.h"
#include "Support/App/EnergyFixture.h"

namespace halvex::test {
namespace {

EnergyRaw raw(Pid pid, Pid root, double cpu, double watts, double memoryMB = 0) {
    return EnergyRaw{pid, root, cpu, watts, memoryMB};
}

// A row's id is the process's pid, or the root's pid when grouped by app.
std::vector<Pid> ids(const std::vector<EnergyRow>& rows) {
    std::vector<Pid> result;
    for (const auto& row : rows) result.push_back(row.id);
    return result;
}

class EnergyRowsTest : public EnergyFixture {
protected:
    // Tests register processes and applications after this is built and still see them in the
    // rows, so the lookups happen at call time.
    EnergyRows rows{table, applications};
};

TEST(EnergyRowsChoicesTest, RawTextsRoundTripAndNothingElseIsAccepted) {
    for (const ProcessSort sort : allProcessSorts) EXPECT_EQ(processSort(rawValue(sort)), sort);
    EXPECT_EQ(rawValue(ProcessSort::cpu), "CPU");
    for (const ProcessGrouping grouping : {ProcessGrouping::apps, ProcessGrouping::processes}) {
        EXPECT_EQ(processGrouping(rawValue(grouping)), grouping);
    }
    // Matching is exact: case counts, so "cpu" is not "CPU" and "Apps" is not "apps", and a
    // trailing space or a shortened word is refused.
    for (const char* text : {"energy", "cpu", "", "Energy ", "Apps", "process"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(processSort(text));
        EXPECT_FALSE(processGrouping(text));
    }
}

TEST_F(EnergyRowsTest, SortsByTheChosenMetricWithTieBreaksAndStableOrder) {
    struct Case {
        ProcessSort sort;
        std::vector<Pid> order;
    };
    // 3 and 4 are equal in every figure; 1 and 3 draw the same power.
    const std::vector<EnergyRaw> sample{raw(1, 1, 5, 1, 30), raw(2, 2, 1, 2, 10), raw(3, 3, 9, 1, 20),
                                        raw(4, 4, 9, 1, 20), raw(5, 5, 0, 0, 40)};
    // By energy 1, 3 and 4 tie at 1 W; CPU breaks the tie, 9 % before 5 %, and 3 stays ahead of 4
    // as in the sample.
    for (const Case& c : {Case{ProcessSort::energy, {2, 3, 4, 1, 5}}, Case{ProcessSort::cpu, {3, 4, 1, 2, 5}},
                          Case{ProcessSort::memory, {5, 1, 3, 4, 2}}}) {
        SCOPED_TRACE(rawValue(c.sort));
        // sort() works in place, so rows are built anew for each metric, from sample order.
        auto built = EnergyRows::build(sample, ProcessGrouping::processes);
        EnergyRows::sort(built, c.sort);
        EXPECT_EQ(ids(built), c.order);
    }
}

TEST_F(EnergyRowsTest, AppsGroupingAddsProcessesUpUnderTheirRoot) {
    const std::vector<EnergyRaw> sample{raw(11, 10, 1, 0.5, 10), raw(20, 20, 2, 0.25, 5),
                                        raw(12, 10, 3, 1, 20), raw(10, 10, 0, 0, 1)};
    // Groups appear in the order their first process does, here 10 through pid 11. Its sums skip
    // pid 20: CPU 1 + 3 + 0, power 0.5 + 1 + 0, memory 10 + 20 + 1.
    const auto apps = EnergyRows::build(sample, ProcessGrouping::apps);
    ASSERT_EQ(ids(apps), (std::vector<Pid>{10, 20}));
    EXPECT_EQ(apps[0].cpu, 4);
    EXPECT_EQ(apps[0].watts, 1.5);
    EXPECT_EQ(apps[0].memoryMB, 31);
    ASSERT_EQ(apps[0].members.size(), 3u);
    EXPECT_EQ(apps[0].members[1].pid, 12);

    EXPECT_EQ(ids(EnergyRows::build(sample, ProcessGrouping::processes)), (std::vector<Pid>{11, 20, 12, 10}));
}

TEST_F(EnergyRowsTest, ShowsAtMostEightRowsNeverTheOwnOne) {
    struct Case {
        int rows;
        std::size_t shown;
    };
    // The own row goes before the cut: of 9 rows 8 remain and 8 show, whereas cutting to 8 first
    // would leave 7.
    for (const Case c : {Case{3, 2}, Case{9, 8}, Case{12, 8}}) {
        SCOPED_TRACE(c.rows);
        std::vector<EnergyRaw> sample;
        for (int i = 0; i < c.rows; ++i) {
            const Pid pid = i == 1 ? self : 100 + i;  // the own row is the second busiest
            sample.push_back(raw(pid, pid, 0, 20.0 - i));
        }
        const auto shown = rows.shown(EnergyRows::build(sample, ProcessGrouping::processes),
                                      ProcessSort::energy, {}, self, EnergyMonitor::limit);
        ASSERT_EQ(shown.size(), c.shown);
        for (const auto& usage : shown) EXPECT_NE(usage.pid, self);
    }
}

TEST_F(EnergyRowsTest, PartsListTheBusiestMembersByTheCurrentMetric) {
    for (Pid pid = 11; pid <= 15; ++pid) addProcess(pid, 10, 10);
    table.add({.pid = 16, .started = 1, .name = "nameless"});  // no readable path
    // An application registered for a member must not lend it its name, as the last check shows.
    applications.add(application(11, "Not a member name", "/apps/X.app"));
    struct Case {
        const char* what;
        std::vector<EnergyRaw> members;
        ProcessSort sort;
        std::vector<Pid> parts;
    };
    const std::vector<EnergyRaw> five{raw(11, 10, 1, 0, 50), raw(12, 10, 5, 0, 10), raw(13, 10, 3, 0, 40),
                                      raw(14, 10, 4, 0, 20), raw(15, 10, 2, 0, 30)};
    // A single process has no parts, and a list stops at three. By CPU the five rank 12, 14, 13
    // with 5, 4 and 3; by memory 11, 13, 15 with 50, 40 and 30.
    const Case cases[] = {
        {"one process", {raw(11, 10, 9, 9, 9)}, ProcessSort::energy, {}},
        {"two processes, sorted", {raw(11, 10, 1, 0), raw(12, 10, 2, 0)}, ProcessSort::cpu, {12, 11}},
        {"three processes",
         {raw(11, 10, 1, 3), raw(12, 10, 2, 1), raw(13, 10, 0, 2)},
         ProcessSort::energy,
         {11, 13, 12}},
        {"five by CPU", five, ProcessSort::cpu, {12, 14, 13}},
        {"five by memory", five, ProcessSort::memory, {11, 13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built = EnergyRows::build(c.members, ProcessGrouping::apps);
        ASSERT_EQ(built.size(), 1u);
        const auto usage = rows.usage(built[0], c.sort, nullptr);
        std::vector<Pid> parts;
        for (const auto& part : usage.parts) parts.push_back(part.pid);
        EXPECT_EQ(parts, c.parts);
    }

    const auto usage =
        rows.usage(EnergyRows::build({raw(11, 10, 2, 0, 7), raw(16, 10, 1, 0, 3)}, ProcessGrouping::apps)[0],
                   ProcessSort::cpu, nullptr);
    EXPECT_EQ(usage.parts, (std::vector<ProcessUsage::Part>{{11, "proc11", 2, 7}, {16, "nameless", 1, 3}}))
        << "members are named after their executable, never after an application";
}

TEST_F(EnergyRowsTest, RowsAreNamedByApplicationPathOrShortName) {
    addProcess(10);
    addProcess(11);
    addProcess(12);
    table.add({.pid = 13, .started = 1, .name = "kworkerish"});
    table.add({.pid = 14, .started = 1});
    applications.add(application(10, "Browser", "/usr/share/applications/browser.desktop",
                                 "org.example.Browser", ActivationPolicy::regular, "web-browser"));
    applications.add(application(11, "", "", "org.example.Unnamed"));
    applications.add(
        application(12, "Clipboard Helper", "", "org.example.Clip", ActivationPolicy::accessory));
    struct Case {
        Pid pid;
        std::string name;
        std::optional<std::string> path;
        std::optional<std::string> bundleID;
        bool isApp;
        std::string iconName;
    };
    // A name is tried in this order: application, last part of the path, short name, pid. An
    // application without a name still counts as an app and gives its bundle ID, while an
    // accessory one gives both name and bundle ID but is not marked as an app.
    const Case cases[] = {
        {10, "Browser", "/usr/bin/proc10", "org.example.Browser", true, "web-browser"},
        {11, "proc11", "/usr/bin/proc11", "org.example.Unnamed", true, ""},
        {12, "Clipboard Helper", "/usr/bin/proc12", "org.example.Clip", false, ""},
        {13, "kworkerish", std::nullopt, std::nullopt, false, ""},
        {14, "pid 14", std::nullopt, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        const auto usage = rows.usage(EnergyRows::build({raw(c.pid, c.pid, 1, 1)}, ProcessGrouping::apps)[0],
                                      ProcessSort::energy, nullptr);
        EXPECT_EQ(usage.name, c.name);
        EXPECT_EQ(usage.path, c.path);
        EXPECT_EQ(usage.bundleID, c.bundleID);
        EXPECT_EQ(usage.isApp, c.isApp);
        EXPECT_EQ(usage.iconName, c.iconName);
    }
}

TEST_F(EnergyRowsTest, RecordCarriesSumsMembersInSampleOrderAndTheRowHistory) {
    addProcess(10);
    const std::vector<ProcessUsage::Sample> history{{1, 2, 3}, {4, 5, 6}};
    const auto usage =
        rows.usage(EnergyRows::build({raw(12, 10, 1, 0.5, 4), raw(10, 10, 2, 0.25, 8), raw(11, 10, 3, 1, 16)},
                                     ProcessGrouping::apps)[0],
                   ProcessSort::energy, &history);
    EXPECT_EQ(usage.pid, 10);
    EXPECT_EQ(usage.cpuPercent, 6);
    EXPECT_EQ(usage.watts, 1.75);
    EXPECT_EQ(usage.memoryMB, 28);
    EXPECT_EQ(usage.processCount, 3);
    // Members keep sample order; by power they would read 11, 12, 10.
    EXPECT_EQ(usage.memberPIDs, (std::vector<Pid>{12, 10, 11}));
    EXPECT_EQ(usage.history, history);
}

TEST_F(EnergyRowsTest, TopAppsAreRegularBundledAppsByRoundedPowerThenName) {
    const auto app = [](Pid pid, std::string name, std::string bundle,
                        ActivationPolicy policy = ActivationPolicy::regular) {
        return application(pid, std::move(name), std::move(bundle), "", policy);
    };
    applications.add(app(10, "Zeta", "/apps/Zeta.app"));
    applications.add(app(20, "Alpha", "/apps/Alpha.app"));
    // With no name of its own the app is called after its bundle: Writer, without the folder, the
    // .app ending or the trailing slash.
    applications.add(app(30, "", "/opt/apps/Writer.app/"));
    applications.add(app(40, "Idle", "/apps/Idle.app"));
    applications.add(app(50, "Tray", "/apps/Tray.app", ActivationPolicy::accessory));
    applications.add(app(60, "Daemonish", "/apps/D.app", ActivationPolicy::prohibited));
    applications.add(app(70, "Unbundled", ""));
    applications.add(app(self, "Halvex", "/apps/Halvex.app"));
    const std::vector<EnergyRaw> sample{
        raw(11, 10, 0, 0.54), raw(12, 10, 0, 0.5),  // Zeta: 1.04 W over two processes
        raw(20, 20, 0, 0.96),                       // Alpha: rounds to 1.0 W too
        raw(30, 30, 0, 2.06), raw(40, 40, 0, 0),   raw(50, 50, 0, 9),     raw(60, 60, 0, 9),
        raw(70, 70, 0, 9),    raw(80, 80, 0, 9),   raw(self, self, 0, 9),
    };
    // Zeta's 1.04 W and Alpha's 0.96 W both round to 1.0 W, so the name decides and Alpha leads
    // despite drawing less. The 9 W entries drop out: accessory, prohibited, without a bundle,
    // without an application, and the own process. Four apps qualify, three are listed, one is
    // counted as other.
    const auto top = rows.topApps(sample, self);
    const std::vector<EnergyTopApp> expected{{30, "Writer", "/opt/apps/Writer.app/", 2.1, ""},
                                             {20, "Alpha", "/apps/Alpha.app", 1.0, ""},
                                             {10, "Zeta", "/apps/Zeta.app", 1.0, ""}};
    EXPECT_EQ(top.top, expected);
    EXPECT_EQ(top.otherCount, 1) << "the idle app at 0.0 W still counts";

    // With fewer than three apps the remainder is 0, not a negative count.
    const auto few = rows.topApps({raw(20, 20, 0, 1), raw(50, 50, 0, 9)}, self);
    EXPECT_EQ(few.top.size(), 1u);
    EXPECT_EQ(few.otherCount, 0);
}

TEST_F(EnergyRowsTest, EmptySampleGivesNoRowsZeroTotalsAndNoTopApps) {
    startMonitor();
    EXPECT_EQ(advance(0.5), 1u);
    EXPECT_TRUE(monitor().processes().get().empty());
    EXPECT_EQ(monitor().totalWatts().get(), 0);
    EXPECT_EQ(monitor().totalCPU().get(), 0);
    EXPECT_EQ(monitor().totalMemoryMB().get(), 0);
    EXPECT_TRUE(monitor().topApps().get().empty());
    EXPECT_EQ(monitor().otherAppCount().get(), 0);
    // An empty sample still sets the time, which tells it apart from no sample yet.
    EXPECT_TRUE(monitor().lastUpdate().get());
}

TEST_F(EnergyRowsTest, OwnProcessCountsInTotalsButNeverShowsInEitherGrouping) {
    addProcess(self);
    addProcess(501, self, self);  // a helper of our own
    addProcess(100);
    applications.add(application(self, "Halvex", "/apps/Halvex.app"));
    applications.add(application(100, "Editor", "/apps/Editor.app"));
    startMonitor();
    burn(self, 0.5, 2, 100);
    burn(501, 0.25, 1, 50);
    burn(100, 0.25, 1, 10);
    advance(0.5);
    // Sums include the own processes: 1 s of CPU over 0.5 s is 200 %, 4 J is 8 W.
    EXPECT_NEAR(monitor().totalCPU().get(), 200, 1e-9);
    EXPECT_NEAR(monitor().totalWatts().get(), 8, 1e-9);
    EXPECT_NEAR(monitor().totalMemoryMB().get(), 160, 1e-9);
    ASSERT_EQ(monitor().topApps().get().size(), 1u);
    EXPECT_EQ(monitor().topApps().get()[0].pid, 100);

    const auto shownPids = [this] {
        std::vector<Pid> pids;
        for (const auto& usage : monitor().processes().get()) pids.push_back(usage.pid);
        return pids;
    };
    // Grouped by app, 501 folds into the own row and is hidden with it.
    EXPECT_EQ(shownPids(), (std::vector<Pid>{100}));
    monitor().setGrouping(ProcessGrouping::processes);
    EXPECT_EQ(shownPids(), (std::vector<Pid>{501, 100})) << "our helper is its own process row";
}

TEST_F(EnergyRowsTest, TopAppsAndOtherCountAreAssignedOnlyWhenTheyChange) {
    for (Pid pid = 10; pid <= 40; pid += 10) {
        addProcess(pid);
        applications.add(application(pid, "App" + std::to_string(pid), "/apps/A.app"));
    }
    int topChanges = 0;
    int otherChanges = 0;
    int rowChanges = 0;
    // Subscribing does not call back with the current value: the row counter ends at 2 after two
    // samples.
    const auto top = monitor().topApps().subscribe([&](const auto&) { ++topChanges; });
    const auto other = monitor().otherAppCount().subscribe([&](int) { ++otherChanges; });
    const auto shown = monitor().processes().subscribe([&](const auto&) { ++rowChanges; });
    startMonitor();
    advance(0.5);
    advance(2.0);
    // Two idle samples give equal lists, so the second one assigns neither the top apps nor the
    // count.
    EXPECT_EQ(topChanges, 1);
    EXPECT_EQ(otherChanges, 1);
    EXPECT_EQ(rowChanges, 2) << "rows are assigned on every sample";

    burn(40, 0, 10);  // app 40 moves into the top three
    advance(2.0);
    // 10 J over 2 s lifts app 40 from zero; another app drops out to make room, so the count
    // beyond the top stays 1.
    EXPECT_EQ(topChanges, 2);
    EXPECT_EQ(otherChanges, 1) << "still one app beyond the top three";
    EXPECT_EQ(monitor().topApps().get()[0].pid, 40);
}

TEST_F(EnergyRowsTest, ChangingSortOrGroupingRepublishesAtOnceAndGroupingIsStored) {
    addProcess(10);
    addProcess(11, 10, 10);
    addProcess(20);
    startMonitor();
    // Over 0.5 s this is 20 % for 10, 40 % for 11 and 50 % for 20. No energy is used, so sorting
    // by energy falls back to CPU: app 10 leads with 60 % against 50 %.
    burn(10, 0.1, 0, 300);
    burn(11, 0.2, 0, 1);
    burn(20, 0.25, 0, 2);
    advance(0.5);
    const auto stamp = monitor().lastUpdate().get();
    const auto order = [this] {
        std::vector<Pid> pids;
        for (const auto& usage : monitor().processes().get()) pids.push_back(usage.pid);
        return pids;
    };
    EXPECT_EQ(order(), (std::vector<Pid>{10, 20}));
    EXPECT_EQ(monitor().processes().get()[0].history.size(), 1u);
    EXPECT_EQ(monitor().processes().get()[0].history[0].cpuPercent, 60.0)
        << "the app's history sums its processes";

    monitor().setSort(ProcessSort::memory);
    EXPECT_EQ(order(), (std::vector<Pid>{10, 20}));
    monitor().setGrouping(ProcessGrouping::processes);
    // By memory the processes read 300, 2 and 1 MB.
    EXPECT_EQ(order(), (std::vector<Pid>{10, 20, 11}));
    EXPECT_EQ(defaults.stringValue(EnergyMonitor::groupingKey), "processes");
    EXPECT_EQ(monitor().processes().get()[0].history[0].cpuPercent, 20.0) << "per-process history";
    monitor().setSort(ProcessSort::cpu);
    // By CPU they read 50, 40 and 20 %.
    EXPECT_EQ(order(), (std::vector<Pid>{20, 11, 10}));

    int groupingNotices = 0;
    const auto subscription = monitor().grouping().subscribe([&](ProcessGrouping) { ++groupingNotices; });
    monitor().setGrouping(ProcessGrouping::apps);
    monitor().setGrouping(ProcessGrouping::apps);
    // Setting the value it already has still notifies, unlike the top apps.
    EXPECT_EQ(groupingNotices, 2) << "every assignment is announced";
    EXPECT_EQ(defaults.stringValue(EnergyMonitor::groupingKey), "apps");
    // The sort is still CPU, so the app's 60 % leads again.
    EXPECT_EQ(order(), (std::vector<Pid>{10, 20}));
    EXPECT_EQ(monitor().processes().get()[0].history[0].cpuPercent, 60.0);
    // No new sample was taken, so the time stands.
    EXPECT_EQ(monitor().lastUpdate().get(), stamp);
}

}  // namespace
}  // namespace halvex::test
