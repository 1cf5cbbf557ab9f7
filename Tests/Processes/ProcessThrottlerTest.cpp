/*
 * Drives ProcessThrottler through manual limits, rules, engine reports and recovery, using the
 * fixture's scripted processes, signals and workspace. Tests set up processes first and then call
 * `start()`, because recovery and the first look at the app in front happen while the throttler is
 * constructed. Limits go in through `apply`, `enforce` or `commit` and come out as group lists in
 * the recording engine, as a pid record in the user defaults and as calls to observers. Figures
 * travel the other way: `report` hands them to the engine's callback and drains the main queue, so
 * their effect is visible as soon as it returns.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <nlohmann/json.hpp>

#include "Halvex/Processes/ThrottleError.h"
#include "ProcessThrottlerFixture.h"

namespace halvex {
namespace {

using Mode = LimitConfig::Mode;
using test::ProcessThrottlerFixture;

/// The ThrottleError `apply` throws, or nothing when it succeeds.
std::optional<ThrottleError> refusal(ProcessThrottler& throttler, Pid pid, const std::string& name,
                                     const ThrottleSpec& spec) {
    // Only ThrottleError is turned into a value; any other exception escapes and fails the calling
    // test.
    try {
        throttler.apply(pid, name, spec);
    } catch (const ThrottleError& error) {
        return error;
    }
    // Reaching this point means the limit is now in force, so a caller that expected a refusal has
    // also changed the throttler.
    return std::nullopt;
}

// Each case names a pid, the kind of limit asked for and the traits of the expected error. The
// errors with number 0 are those where the process could be signalled but the kind of limit does
// not suit it.
TEST_F(ProcessThrottlerFixture, ApplyRefusesWhatMayNotBeLimitedAndChangesNothing) {
    process(self, "/opt/Halvex/Halvex");
    process(600, "/usr/bin/Dock");
    process(601, "/usr/bin/gnome-shell");
    process(602, "/usr/bin/session-leader");
    // The path of 602 is an ordinary one; what protects it is its place in the session-critical
    // set, unlike 600 and 601, which are recognised by name.
    table.setSessionCritical({602});
    process(603, "/usr/bin/theirs", 0, otherUser);
    process(604, "/usr/bin/tool");  // a command-line process
    // 605 is known to the workspace, but only as an accessory. Being listed there is not enough
    // for a pause: it is refused just like 604, which the workspace does not know at all.
    workspace.add({605, "Tray", "", "", "", ActivationPolicy::accessory});
    process(605, "/usr/bin/tray");
    start();

    struct Case {
        Pid pid;
        ThrottleKind kind;
        int error;
        bool isProtected;
        bool notAnApp;
        std::string text;
    };
    // Protection is decided before existence: 1, 0 and -7 were never added to the table and still
    // give EPERM as protected, while 999, equally absent, gives ESRCH. An empty text means the
    // wording is not compared for that case.
    const Case cases[] = {
        {self, ThrottleKind::cap, EPERM, true, false,
         "Shown keeps the desktop running, so it can't be limited."},
        {1, ThrottleKind::cap, EPERM, true, false,
         "Shown keeps the desktop running, so it can't be limited."},
        {0, ThrottleKind::efficiency, EPERM, true, false, ""},
        {-7, ThrottleKind::efficiency, EPERM, true, false, ""},
        {600, ThrottleKind::cap, EPERM, true, false, ""},
        {601, ThrottleKind::cap, EPERM, true, false, ""},
        {602, ThrottleKind::cap, EPERM, true, false, ""},
        {603, ThrottleKind::cap, EPERM, false, false,
         "Shown belongs to another user or to macOS, so it can't be limited."},
        {999, ThrottleKind::cap, ESRCH, false, false, "Shown is no longer running."},
        {604, ThrottleKind::pause, 0, false, true,
         "Shown isn't an app with windows, so it could never come to the front to be resumed."},
        {605, ThrottleKind::pause, 0, false, true, ""},
    };
    for (const Case& c : cases) {
        // Every case passes the name "Shown" whatever the process is called, which proves that the
        // message uses the caller's name and not the one in the table.
        const auto error = refusal(*throttler, c.pid, "Shown", spec(c.kind));
        ASSERT_TRUE(error) << c.pid;
        EXPECT_EQ(error->errorNumber(), c.error) << c.pid;
        EXPECT_EQ(error->isProtected(), c.isProtected) << c.pid;
        EXPECT_EQ(error->notAnApp(), c.notAnApp) << c.pid;
        if (!c.text.empty()) {
            EXPECT_EQ(error->text(), c.text) << c.pid;
        }
    }
    EXPECT_TRUE(throttler->limits().empty());
    // A refusal has to come before any side effect: no group list has gone to the engine and no
    // pid has been recorded for recovery.
    EXPECT_TRUE(engine->sets().empty());
    EXPECT_FALSE(recordedPids());
    // Only the probe of the command-line process and the app reached delivery: nothing was stopped.
    for (const auto& [pid, signal] : signals.sent()) EXPECT_EQ(signal, 0) << pid;

    // The process that could not be paused takes an efficiency limit.
    throttler->apply(604, "tool", spec(ThrottleKind::efficiency));
    EXPECT_EQ(ids(), std::vector<std::string>{"pid:604"});
}

TEST_F(ProcessThrottlerFixture, ReapplyReplacesTheLimitInPlaceAndReconfiguresTheEngine) {
    app(700, "Editor");
    app(701, "Mail");
    start();
    // Each `apply` puts a new limit at the front of the list and sends the engine one complete
    // group list.
    throttler->apply(700, "Editor", spec(ThrottleKind::cap, 50));
    throttler->apply(701, "Mail", spec(ThrottleKind::efficiency));
    EXPECT_EQ(ids(), (std::vector<std::string>{"pid:701", "pid:700"})) << "newest first";
    // Half a core becomes 50 percent on the limit for 700. The figure is planted here so that the
    // reapply below has something to preserve.
    report({{"pid:700", stats({700}, 0.5)}});

    throttler->apply(700, "Editor (renamed)", spec(ThrottleKind::pause));
    ASSERT_EQ(ids(), (std::vector<std::string>{"pid:701", "pid:700"}));
    // This reference points into the throttler's own list, so it is read before the releases below
    // change that list.
    const ActiveLimit& limit = throttler->limits()[1];
    EXPECT_EQ(limit.name, "Editor (renamed)");
    EXPECT_EQ(limit.spec.kind, ThrottleKind::pause);
    EXPECT_EQ(limit.cpuPercent, 50) << "live figures stay";
    const auto sets = engine->sets();
    // Three applies make three group lists; the report in between added none, since new figures do
    // not change what the engine has to do.
    ASSERT_EQ(sets.size(), 3u);
    // The engine gets the groups in the order of the limits, so 700 is still at index 1. The
    // `true` beside the pause mode comes with the kind of limit; the spec did not ask for it.
    EXPECT_EQ(sets.back()[1], (CapEngineGroup{"pid:700", {700}, {Mode::pause(), true}}));

    // A manual limit can be released by its pid or by its id, which is "pid:" followed by the pid.
    throttler->release(701);
    throttler->release("pid:700");
    EXPECT_TRUE(throttler->limits().empty());
    // Releasing the last limit sends an explicit empty list. Without it the engine would go on
    // holding the last group it was given.
    EXPECT_TRUE(engine->sets().back().empty());
    EXPECT_FALSE(recordedPids()) << "no limit, no record";
}

TEST_F(ProcessThrottlerFixture, RulesMatchByExecutableNameInRuleOrder) {
    process(800, "/usr/bin/Safari");
    process(801, "/opt/x/SAFARI");
    process(802, "/usr/bin/backupd");
    process(803, "/usr/bin/daemon-tool");
    process(804, "/usr/bin/backupd", 0, otherUser);  // another user's: the gate refuses it
    process(805, "/usr/bin/Dock");                   // protected by name
    process(self, "/usr/bin/safari");                // this application never
    process(806,
            "/usr/bin/\xc3\xa9"
            "diteur");               // non-ASCII names compare byte for byte
    // With no path there is no executable name to match. The rule with the empty name below must
    // not pick this process up.
    test::ScriptedProcess nameless;  // exited between the listing and the naming
    nameless.pid = 807;
    table.add(nameless);
    table.listVanished(808);
    start();

    // ASCII letters match without regard to case, so "safari" takes both "Safari" (800) and
    // "SAFARI" (801) and leaves nothing for the second rule.
    ProcessRule first = rule("safari", ThrottleKind::cap);
    ProcessRule second = rule("Safari", ThrottleKind::efficiency);  // the first rule takes every Safari
    ProcessRule backup = rule("backupd", ThrottleKind::cap);
    // The first enabled rule with a matching name settles the matter for a process, even if its
    // kind cannot apply. 803 therefore ends up without a limit, although the efficiency rule alone
    // would have suited it.
    ProcessRule pause = rule("daemon-tool", ThrottleKind::pause);       // not an app: matches nothing ...
    ProcessRule later = rule("daemon-tool", ThrottleKind::efficiency);  // ... and no later rule is tried
    ProcessRule disabled = rule("Dock", ThrottleKind::cap);
    // Two rules name Dock: this one is out because it is disabled, the enabled one further down
    // because the process is protected.
    disabled.enabled = false;
    ProcessRule accented = rule(
        "\xc3\xa9"
        "diteur",
        ThrottleKind::efficiency);
    ProcessRule empty = rule("", ThrottleKind::cap);
    ProcessRule dock = rule("Dock", ThrottleKind::cap);
    // A very long name simply matches nothing and must not disturb the rules around it.
    ProcessRule huge = rule(std::string(100'000, 'x'), ThrottleKind::cap);
    throttler->enforce({first, second, backup, pause, later, disabled, accented, empty, dock, huge}, true);

    // Three of the ten rules yield a limit, listed in rule order. A rule that covers no process
    // leaves no empty limit behind.
    ASSERT_EQ(ids(), (std::vector<std::string>{ActiveLimit::ruleId(first.id), ActiveLimit::ruleId(backup.id),
                                               ActiveLimit::ruleId(accented.id)}));
    EXPECT_EQ(throttler->limits()[0].roots, (std::vector<Pid>{800, 801}));
    EXPECT_EQ(throttler->limits()[0].name, "safari");
    EXPECT_TRUE(throttler->limits()[0].fromRule);
    EXPECT_EQ(throttler->limits()[1].roots, (std::vector<Pid>{802}));
    EXPECT_EQ(throttler->limits()[2].roots, (std::vector<Pid>{806}));
    // One rule makes one engine group with all its roots, so 800 and 801 share the half core of
    // the default 50 percent cap instead of getting half a core each.
    EXPECT_EQ(engine->sets().back()[0],
              (CapEngineGroup{ActiveLimit::ruleId(first.id), {800, 801}, {Mode::cpu(0.5)}}));
}

TEST_F(ProcessThrottlerFixture, ManualLimitsTakeProcessesOverFromRules) {
    process(900, "/usr/bin/worker");
    process(901, "/usr/bin/worker");
    start();
    const ProcessRule workers = rule("worker", ThrottleKind::cap);
    const std::string ruleId = ActiveLimit::ruleId(workers.id);
    throttler->enforce({workers}, false);
    // Gives the rule's limit a figure of 20 percent, which the last check of this test expects not
    // to come back.
    report({{ruleId, stats({900, 901}, 0.2)}});

    // A process belongs to one limit at a time: the manual limit takes 900, and the rule's roots
    // shrink from {900, 901} to {901}.
    throttler->apply(900, "worker", spec(ThrottleKind::efficiency));
    ASSERT_EQ(ids(), (std::vector<std::string>{"pid:900", ruleId}));
    EXPECT_EQ(throttler->limits()[1].roots, std::vector<Pid>{901});

    throttler->apply(901, "worker", spec(ThrottleKind::efficiency));
    EXPECT_EQ(ids(), (std::vector<std::string>{"pid:901", "pid:900"})) << "a rule left without roots goes";

    throttler->enforce({workers}, false);
    EXPECT_EQ(ids(), (std::vector<std::string>{"pid:901", "pid:900"}))
        << "rules never take manual roots back";

    // A new worker is the rule's again; its limit starts with zero figures.
    process(902, "/usr/bin/worker");
    throttler->enforce({workers}, false);
    ASSERT_EQ(ids(), (std::vector<std::string>{"pid:901", "pid:900", ruleId}));
    // Only 902 is picked up, although 900 and 901 still match the rule by name.
    EXPECT_EQ(throttler->limits()[2].roots, std::vector<Pid>{902});
    // The earlier 20 percent is not restored: the rule's limit was dropped when it ran out of
    // roots, so this is a new limit under the same id.
    EXPECT_EQ(throttler->limits()[2].cpuPercent, 0);
}

TEST_F(ProcessThrottlerFixture, BatteryOnlyRulesLapseOnTheAdapterAndManualLimitsStay) {
    process(1000, "/usr/bin/indexer");
    process(1001, "/usr/bin/manual");
    start();
    const ProcessRule indexer = rule("indexer", ThrottleKind::cap, true);
    throttler->apply(1001, "manual", spec(ThrottleKind::cap));
    // The second argument says whether the machine is on battery. The rule applies here and lapses
    // when the same call is made with false.
    throttler->enforce({indexer}, true);
    report({{ActiveLimit::ruleId(indexer.id), stats({1000}, 0.3)}});
    EXPECT_EQ(ids(), (std::vector<std::string>{"pid:1001", ActiveLimit::ruleId(indexer.id)}));

    throttler->enforce({indexer}, true);  // the same rules again: figures carry over, the engine stays
    // The limit is rebuilt from the rule at each check, so its 30 percent must be carried over by
    // id or the display would fall to zero until the next report.
    EXPECT_EQ(throttler->limits()[1].cpuPercent, 30);
    const std::size_t sets = engine->sets().size();
    throttler->enforce({indexer}, true);
    EXPECT_EQ(engine->sets().size(), sets);

    // On the adapter the rule yields no limit, so its entry goes. Manual limits are not derived
    // from rules and survive this call as well as the one with an empty rule list.
    throttler->enforce({indexer}, false);
    EXPECT_EQ(ids(), std::vector<std::string>{"pid:1001"});
    throttler->enforce({}, false);
    EXPECT_EQ(ids(), std::vector<std::string>{"pid:1001"});
}

TEST_F(ProcessThrottlerFixture, LimitsBecomeEngineGroups) {
    struct Case {
        ThrottleSpec spec;
        LimitConfig config;
    };
    // Caps are percentages of one core, so dividing the largest cap by 100 gives the number of
    // cores a limit can allow at most.
    const double allCores = double(ThrottleSpec::maxCap()) / 100;
    // Out-of-range figures are clamped on the way to the engine: a cap of 3 percent would be 0.03
    // cores and is raised to 0.05, and 5000 is lowered to the largest cap. The last spec has its
    // flag false and the pause still comes out with true, while power and efficiency show the flag
    // as given.
    const Case cases[] = {
        {{ThrottleKind::cap, 3}, {Mode::cpu(0.05)}},
        {{ThrottleKind::cap, 5000}, {Mode::cpu(allCores)}},
        {{ThrottleKind::power, 50, 10, true}, {Mode::power(0.05), true}},
        {{ThrottleKind::efficiency, 50, 1000, true}, {Mode::priority(), true}},
        {{ThrottleKind::pause, 50, 1000, false}, {Mode::pause(), true}},
    };
    // The conversion is a static function of the limit alone, so no throttler is started and the
    // limits are put together by hand.
    for (const Case& c : cases) {
        ActiveLimit limit;
        limit.id = "pid:42";
        limit.roots = {42};
        limit.spec = c.spec;
        EXPECT_EQ(ProcessThrottler::group(limit), (CapEngineGroup{"pid:42", {42}, c.config}))
            << c.spec.title();
    }
}

TEST_F(ProcessThrottlerFixture, CommitPublishesOnlyChangesAndReconfiguresOnlyForSignatures) {
    process(1100, "/usr/bin/a");
    start();
    int published = 0;
    // Adding an observer does not call it: the count is still 1 after the first `apply`.
    throttler->addObserver([&](const std::vector<ActiveLimit>&) { ++published; });
    throttler->apply(1100, "a", spec(ThrottleKind::cap));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(engine->sets().size(), 1u);

    // Committing an equal list is a no-op for observers and engine alike, so callers may commit
    // without comparing first.
    throttler->commit(throttler->limits());
    EXPECT_EQ(published, 1);
    EXPECT_EQ(engine->sets().size(), 1u);

    // Works on a copy, since `commit` finds changes by comparing the new list with the one the
    // throttler still holds.
    auto list = throttler->limits();
    list[0].cpuPercent = 12;
    list[0].processCount = 1;
    list[0].name = "renamed";
    throttler->commit(list);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(engine->sets().size(), 1u) << "figures and names are not the engine's business";

    // One process at 0.12 cores rounds to exactly the count of 1 and the 12 percent committed
    // above, so nothing differs after rounding and observers stay quiet.
    report({{"pid:1100", stats({1100}, 0.12)}});
    EXPECT_EQ(published, 2) << "an unchanged report publishes nothing";
}

TEST_F(ProcessThrottlerFixture, ReportsAreRoundedAndNameTheCoveredProcesses) {
    process(1200, "/usr/bin/app");
    process(1201, "/usr/bin/app-helper");
    start();
    throttler->apply(1200, "app", spec(ThrottleKind::power));
    // Cores and the held share are rounded to whole percents, watts to steps of 0.05: 1.234 / 0.05
    // is 24.68, which rounds to 25 steps or 1.25. The entry for "pid:1" belongs to no limit and is
    // ignored.
    report({{"pid:1200", stats({1200, 1201}, 0.456, 1.234, 0.5)}, {"pid:1", stats({1})}});
    const ActiveLimit& limit = throttler->limits()[0];
    EXPECT_EQ(limit.processCount, 2);
    EXPECT_EQ(limit.cpuPercent, 46);
    EXPECT_DOUBLE_EQ(limit.watts, 1.25);
    EXPECT_EQ(limit.heldPercent, 50);
    struct Case {
        double cores, watts, held;
        double cpuPercent, wattsShown, heldPercent;
    };
    // Halves go away from zero; what is no number shows as zero.
    for (const Case& c : {Case{0.005, 0.125, 0.995, 1, 0.15, 100}, Case{0.0049, 0.1249, 0.004, 0, 0.1, 0},
                          Case{std::nan(""), INFINITY, 1.0, 0, 0, 100}}) {
        // The pairs sit on either side of a rounding step: 0.125 W is 2.5 steps and goes up to
        // 0.15, while 0.1249 W is 2.498 steps and goes down to 0.1. Likewise 0.005 cores shows as
        // 1 percent and 0.0049 as 0.
        report({{"pid:1200", stats({1200}, c.cores, c.watts, c.held)}});
        EXPECT_EQ(throttler->limits()[0].cpuPercent, c.cpuPercent) << c.cores;
        EXPECT_DOUBLE_EQ(throttler->limits()[0].watts, c.wattsShown) << c.watts;
        EXPECT_EQ(throttler->limits()[0].heldPercent, c.heldPercent) << c.held;
    }

    report({{"pid:1200", stats({1200, 1201})}});
    ASSERT_TRUE(throttler->limit(1201));
    // 1201 is not a root of any limit; only the pids of the latest report tie it to the limit on
    // 1200.
    EXPECT_EQ(throttler->limit(1201)->id, "pid:1200") << "a covered helper is found through the report";
    EXPECT_FALSE(throttler->limit(1300));

    // The engine's last, empty report keeps the figures and forgets the helpers.
    const ActiveLimit before = throttler->limits()[0];
    // A report without entries differs from an entry without pids: the former says nothing about
    // the limit, the latter can end it.
    report({});
    EXPECT_EQ(throttler->limits()[0], before);
    EXPECT_FALSE(throttler->limit(1201));
    // The root is found through the limit itself and needs no report.
    EXPECT_TRUE(throttler->limit(1200));
}

TEST_F(ProcessThrottlerFixture, AManualLimitEndsWhenItsGroupIsEmptyAndItsRootIsGone) {
    process(1300, "/usr/bin/gone");
    process(1301, "/usr/bin/reused");
    process(1302, "/usr/bin/alive");
    process(1303, "/usr/bin/changed-user");
    start();
    for (const Pid pid : {1300, 1301, 1302, 1303}) throttler->apply(pid, "p", spec(ThrottleKind::cap));
    table.remove(1300);
    // The new start time 9999999 differs from the 1001301 noted when the limit was applied, which
    // is how the newcomer is told apart.
    process(1301, "/usr/bin/newcomer", 9'999'999);  // another process took the pid over
    // The start time stays 1001303 and only the user changes, so this is still the same process
    // and its limit is kept.
    process(1303, "/usr/bin/changed-user", 0, otherUser);
    const std::size_t sets = engine->sets().size();
    // All four groups are reported empty, so each limit now depends on whether its root is still
    // the process it was applied to.
    report(
        {{"pid:1300", stats({})}, {"pid:1301", stats({})}, {"pid:1302", stats({})}, {"pid:1303", stats({})}});
    EXPECT_EQ(ids(), (std::vector<std::string>{"pid:1303", "pid:1302"}));
    // Two limits end in the same report, yet the engine is reconfigured once.
    EXPECT_EQ(engine->sets().size(), sets + 1) << "a dropped limit reconfigures the engine";

    // A root that is gone but whose group still covers processes keeps its limit.
    process(1304, "/usr/bin/parent");
    throttler->apply(1304, "parent", spec(ThrottleKind::cap));
    table.remove(1304);
    // 1304 is gone from the table, but its group still covers 1305. Dropping the limit now would
    // let go of a child that outlived its parent.
    report({{"pid:1304", stats({1305})}});
    EXPECT_TRUE(throttler->limit(1304));
}

TEST_F(ProcessThrottlerFixture, TheRecoveryRecordFollowsTheLimitedProcesses) {
    process(1400, "/usr/bin/a", 777);
    process(1401, "/usr/bin/helper", 888);
    start();
    throttler->apply(1400, "a", spec(ThrottleKind::cap));
    EXPECT_EQ(recordedPids(), nlohmann::json::array({1400}));
    // The start times are keyed by the pid as a string, as JSON object keys require. Together with
    // the boot id they let a later run tell whether a pid still means the same process.
    EXPECT_EQ(defaults.jsonValue(ThrottleRecovery::identityKey),
              (nlohmann::json{{"boot", boot}, {"started", {{"1400", 777}}}}));

    // The helper joins the record once a report covers it, so recovery can reach processes that
    // were never roots.
    report({{"pid:1400", stats({1400, 1401})}});
    EXPECT_EQ(recordedPids(), nlohmann::json::array({1400, 1401}));

    // The same set is not written again.
    defaults.remove(ThrottleRecovery::pidsKey);
    // The same pids in another order and with a new figure count as the same set, so nothing is
    // written.
    report({{"pid:1400", stats({1401, 1400}, 0.3)}});
    EXPECT_FALSE(recordedPids());

    // The set shrinks from two pids to one, which is a change and brings the record back.
    report({{"pid:1400", stats({1400})}});
    EXPECT_EQ(recordedPids(), nlohmann::json::array({1400}));
    throttler->commit({});
    EXPECT_FALSE(recordedPids());
    EXPECT_FALSE(defaults.contains(ThrottleRecovery::identityKey));
    EXPECT_TRUE(engine->sets().back().empty());
}

TEST_F(ProcessThrottlerFixture, RecoveryResumesOnlyInRangePidsOfThisUser) {
    process(70000, "/usr/bin/stopped");
    process(1500, "/usr/bin/theirs", 0, otherUser);
    process(self, "/usr/bin/Halvex");
    // Only 70000 qualifies. 3000000000 does not fit a signed 32-bit pid, 1500 belongs to another
    // user, 500 is the application itself, and the string, the fraction and null are not integers.
    // No identity is stored beside the list, and its absence alone does not prevent the resume.
    defaults.setJSON(
        ThrottleRecovery::pidsKey,
        nlohmann::json::parse(R"([-1, 70000, 3000000000, 0, 1, "1500", 1500, 500, 70000.5, null])"));
    start();
    // 70000 appears once: 70000.5 is not truncated into a second entry.
    EXPECT_EQ(signals.receivers(SIGCONT), std::vector<Pid>{70000});
    // Recovery also takes the process out of the background band, since a limit may have left it
    // there without stopping it.
    EXPECT_EQ(control.bandChanges(), (std::vector<std::pair<Pid, bool>>{{70000, false}}));
    EXPECT_FALSE(recordedPids());
}

TEST_F(ProcessThrottlerFixture, RecoveryWithStartTimesSkipsReusedPidsAndOtherBoots) {
    struct Case {
        std::string name;
        nlohmann::json identity;
        std::vector<Pid> resumed;
    };
    // An identity that is present but unusable resumes nothing, in contrast to one that is absent.
    // In the first case 1600 matches its recorded start of 111, while 1601 was recorded with 5 and
    // now started at 222, so it is skipped.
    const Case cases[] = {
        {"same boot", {{"boot", boot}, {"started", {{"1600", 111}, {"1601", 5}}}}, {1600}},
        {"other boot", {{"boot", "boot-0"}, {"started", {{"1600", 111}}}}, {}},
        {"not a record", "garbage", {}},
        {"boot not a string", {{"boot", 7}, {"started", {{"1600", 111}}}}, {}},
        {"start not a number", {{"boot", boot}, {"started", {{"1600", "111"}}}}, {}},
        {"start unknown", {{"boot", boot}, {"started", {{"1600", 0}}}}, {}},
    };
    for (const Case& c : cases) {
        // These locals shadow the fixture's members on purpose: every case gets its own signal log
        // and defaults, so nothing carries over from the case before.
        test::ScriptedProcessTable table(self, 501);
        test::RecordingProcessSignals signals(table);
        test::ScriptedProcessControl control(table, signals);
        test::TempDirectory folder;
        UserDefaults defaults(folder.path());
        test::ScriptedProcess p;
        p.pid = 1600;
        p.started = 111;
        p.path = "/usr/bin/kept";
        table.add(p);
        p.pid = 1601;  // its pid was taken over by a process that started later
        p.started = 222;
        table.add(p);
        defaults.setJSON(ThrottleRecovery::pidsKey, {1600, 1601});
        defaults.setJSON(ThrottleRecovery::identityKey, c.identity);
        ThrottleRecovery recovery({table, signals, control, defaults, boot});
        // Recovery is called directly here, so the pids it returns can be compared with those that
        // actually received SIGCONT.
        EXPECT_EQ(recovery.recover(), c.resumed) << c.name;
        EXPECT_EQ(signals.receivers(SIGCONT), c.resumed) << c.name;
        // The record is used up even if nothing was resumed; otherwise the next start would judge
        // the same stale pids again.
        EXPECT_FALSE(defaults.contains(ThrottleRecovery::pidsKey)) << c.name;
        EXPECT_FALSE(defaults.contains(ThrottleRecovery::identityKey)) << c.name;
    }
}

TEST_F(ProcessThrottlerFixture, ARecoveryValueThatIsNoArrayResumesNothingAndIsRemoved) {
    process(1700, "/usr/bin/a");
    // A string, an object and a bare number, each mentioning 1700. That process runs and belongs
    // to this user, so only the shape of the value keeps it from being resumed.
    for (const auto& value : {nlohmann::json("1700"), nlohmann::json{{"pid", 1700}}, nlohmann::json(1700)}) {
        defaults.setJSON(ThrottleRecovery::pidsKey, value);
        start();
        EXPECT_TRUE(signals.receivers(SIGCONT).empty()) << value.dump();
        EXPECT_FALSE(recordedPids()) << value.dump();
    }
    defaults.setString(ThrottleRecovery::pidsKey, "[1700]");  // stored under another type
    start();
    EXPECT_TRUE(signals.receivers(SIGCONT).empty());
}

TEST_F(ProcessThrottlerFixture, TheAppInFrontReachesTheEngine) {
    app(1800, "Editor");
    app(1801, "Mail");
    workspace.setFrontmost(1800);
    start();
    // The app already in front is passed on at construction, without waiting for an activation.
    EXPECT_EQ(engine->frontmost(), std::vector<std::optional<Pid>>{1800});

    workspace.activate(1801);
    EXPECT_EQ(engine->frontmost().size(), 1u) << "activations are handled on the main queue";
    main.drain();
    EXPECT_EQ(engine->frontmost().back(), 1801);

    workspace.activate(self);  // this application's own windows keep the previous app in front
    main.drain();
    EXPECT_EQ(engine->frontmost().size(), 2u);

    EXPECT_EQ(workspace.subscriberCount(), 1);
    // Calls the engine directly instead of the fixture's `report`, which would drain the queue;
    // the work has to be still pending when the throttler is destroyed.
    engine->report({});  // a report still on its way when the throttler goes
    // The recording engine was handed over to the throttler, so the fixture's `engine` pointer is
    // not used after this.
    throttler.reset();
    EXPECT_EQ(workspace.subscriberCount(), 0);
    // Runs whatever is still queued; it must notice that the throttler is gone and not touch it.
    main.drain();
}

TEST_F(ProcessThrottlerFixture, WithoutAnActivationSourceNothingIsEverInFront) {
    app(1900, "Editor");
    workspace.setActivationSource(false);
    // The workspace does name an app in front, but without activations that knowledge would go
    // stale, so the engine is told nothing.
    workspace.setFrontmost(1900);
    start();
    EXPECT_FALSE(throttler->hasFrontmostSource());
    EXPECT_TRUE(engine->frontmost().empty());
    // Even a regular app cannot be paused here: nothing would report that it came to the front, so
    // it would never be resumed.
    const auto error = refusal(*throttler, 1900, "Editor", spec(ThrottleKind::pause));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->notAnApp());
    // The pause rule claims the app and then cannot apply, so the cap rule behind it is not tried
    // and no limit results.
    throttler->enforce({rule("Editor", ThrottleKind::pause), rule("Editor", ThrottleKind::cap)}, false);
    EXPECT_TRUE(throttler->limits().empty());
}

// An ordinary desktop user (no CAP_SYS_NICE, RLIMIT_NICE 0) could never give a banded
// process its priority back: no limit may claim the band then.
TEST_F(ProcessThrottlerFixture, WithoutTheBandNothingIsSaidToBeOnTheEfficiencyCores) {
    process(604, "/usr/bin/tool");
    process(606, "/usr/bin/builder");
    start(boot, false);

    const auto error = refusal(*throttler, 604, "tool", spec(ThrottleKind::efficiency));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->bandUnavailable());
    EXPECT_EQ(
        error->text(),
        "tool can't be moved to the efficiency cores: this session may not give a process its priority back "
        "afterwards.");
    EXPECT_TRUE(throttler->limits().empty());
    EXPECT_TRUE(engine->sets().empty());

    // A rule for the band makes no limit; a cap on a terminal process is not said to band it.
    throttler->enforce({rule("builder", ThrottleKind::efficiency)}, false);
    EXPECT_TRUE(throttler->limits().empty());
    // Only limits that rely on the band are refused; a cap on the same process is accepted.
    throttler->apply(604, "tool", spec(ThrottleKind::cap));
    // Percentages are of one core, so 1.01 cores shows as 101% and is not cut off at 100.
    CapEngineStats terminal = stats({604}, 1.01);
    terminal.soft = 1;
    report({{ActiveLimit::manualId(604), terminal}});
    ASSERT_EQ(throttler->limits().size(), 1u);
    EXPECT_EQ(throttler->limits()[0].statusText(), "Runs in a terminal, so it is left running \u00B7 101%");
}

// A rule for the band that cannot apply here is refused at every check, with the text a
// refused manual limit gives, and nothing of it reaches the engine.
TEST_F(ProcessThrottlerFixture, AnEfficiencyRuleWithoutTheBandIsRefusedAtEveryCheck) {
    process(606, "/usr/bin/builder");
    process(607, "/usr/bin/builder");
    process(608, "/usr/bin/other");
    start(boot, false);
    int published = 0;
    throttler->addObserver([&published](const std::vector<ActiveLimit>&) { ++published; });

    const ProcessRule builder = rule("builder", ThrottleKind::efficiency);
    const ProcessRule idle = rule("missing", ThrottleKind::efficiency);
    const ProcessRule capped = rule("other", ThrottleKind::cap);
    // The two efficiency rules are refused in rule order, and the cap rule between the same calls
    // still takes effect: one refused rule does not hold up the others.
    throttler->enforce({builder, idle, capped}, false);
    ASSERT_EQ(throttler->refusedRules().size(), 2u);
    const RefusedRule& refused = throttler->refusedRules()[0];
    EXPECT_EQ(refused.rule, builder.id);
    EXPECT_EQ(refused.name, "builder");
    EXPECT_EQ(refused.processCount, 2);
    EXPECT_EQ(refused.reason,
              "builder can't be moved to the efficiency cores: this session may not give a process its "
              "priority back afterwards.");
    // The refusal does not depend on a match, so a rule whose program is not running is reported
    // too, with a count of 0.
    EXPECT_EQ(throttler->refusedRules()[1].processCount, 0);
    EXPECT_EQ(ids(), std::vector<std::string>{ActiveLimit::ruleId(capped.id)});
    ASSERT_FALSE(engine->sets().empty());
    EXPECT_EQ(engine->sets().back().size(), 1u);
    // New limits and new refusals from one check are announced together, in a single call.
    EXPECT_EQ(published, 1);

    // Every check says it again; only a change is announced.
    throttler->enforce({builder, idle, capped}, false);
    EXPECT_EQ(throttler->refusedRules().size(), 2u);
    EXPECT_EQ(published, 1);
    // Dropping `idle` and `capped` changes both the refusals and the limits, and again counts as
    // one change.
    throttler->enforce({builder}, false);
    EXPECT_EQ(throttler->refusedRules().size(), 1u);
    EXPECT_TRUE(throttler->limits().empty());
    EXPECT_EQ(published, 2);
    // A rule that does not apply now (on the adapter, for battery only) is not refused.
    throttler->enforce({rule("builder", ThrottleKind::efficiency, true)}, false);
    EXPECT_TRUE(throttler->refusedRules().empty());
    // There were no limits before this check and there are none after it, so this call is due to
    // the refusals alone.
    EXPECT_EQ(published, 3);
}

TEST_F(ProcessThrottlerFixture, ALimitForAProcessAsSampledSparesALaterOneUnderItsPid) {
    process(620, "/usr/bin/worker", 5'000'000);
    start();
    // Sampled at 5 s; the pid has passed to another process since.
    process(620, "/usr/bin/worker", 9'000'000);
    // `refusal` calls `apply` without a start time, so the variant that passes the sampled one
    // needs its own catch.
    const auto error = [&]() -> std::optional<ThrottleError> {
        try {
            throttler->apply(620, "worker", spec(ThrottleKind::cap), 5'000'000);
        } catch (const ThrottleError& e) {
            return e;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(error);
    // A mismatch in start time reads like a process that has exited, because the one the user
    // chose is in fact gone.
    EXPECT_EQ(error->text(), "worker is no longer running.");
    EXPECT_TRUE(throttler->limits().empty());
    EXPECT_TRUE(engine->sets().empty());

    // With the start time of the process that holds the pid now, the same call succeeds.
    throttler->apply(620, "worker", spec(ThrottleKind::cap), 9'000'000);
    EXPECT_EQ(ids(), std::vector<std::string>{ActiveLimit::manualId(620)});
}

}  // namespace
}  // namespace halvex
