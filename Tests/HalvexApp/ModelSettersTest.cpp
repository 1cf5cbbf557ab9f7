/*
 * Calls the app model's setters, its rule and schedule edits and its copy actions, then compares
 * what the model publishes and stores, what reaches the throttler and what lands on the
 * pasteboard. The fixture holds the hardware, login item, settings store, throttler and clock,
 * which a test changes between calls. A test that needs a battery reading calls start first and
 * publishReading after it. The model keeps its state from step to step within a test, so steps
 * cannot be reordered freely. Saves are spaced out in time, so a check for the newest stored value
 * first flushes, lets the interval pass or shuts the model down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Halvex/Model/ProcessReport.h"
#include "Platform/Utf8.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using ModelSetters = AppModelFixture;

// Each row changes one thing in the default policy and then checks both limits, because a change
// to one can move the other: the lower limit has to stay at least one point below the upper.
TEST_F(ModelSetters, PolicyClampsTable) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> set;
        int upper;
        int lower;
    };
    // An upper limit of 5 is raised to 20, and the lower one then drops to 19 to stay below it. A
    // lower limit of 5 set under an upper limit of 80 stops at 20 instead, so 19 is reached only
    // when the upper limit sits at its own minimum.
    const std::vector<Case> cases = {
        {"upper 150", [](AppModel& m) { m.setUpperLimit(150); }, 100, 75},
        {"upper 5 drags the lower", [](AppModel& m) { m.setUpperLimit(5); }, 20, 19},
        {"lower 90 under upper 80", [](AppModel& m) { m.setLowerLimit(90); }, 80, 79},
        {"lower 5", [](AppModel& m) { m.setLowerLimit(5); }, 80, 20},
        {"lower re-clamped on any change", [](AppModel& m) { m.setHeatProtection(true); }, 80, 75},
    };
    for (const auto& c : cases) {
        // Puts the default policy back so that the rows do not depend on each other. Without it
        // the upper limit of 100 from the first row would still be there for later rows that
        // expect 80.
        model().updatePolicy([](ChargePolicy& p) { p = ChargePolicy::defaultPolicy(); }, false);
        c.set(model());
        EXPECT_EQ(model().settings.get().policy.upperLimit, c.upper) << c.name;
        EXPECT_EQ(model().settings.get().policy.lowerLimit, c.lower) << c.name;
    }
}

TEST_F(ModelSetters, NumericSettersClamp) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> set;
        // Reads integer and floating-point settings alike as double. The expected values are whole
        // numbers, which a double holds exactly, so comparing with EXPECT_EQ is sound.
        std::function<double(const AppSettings&)> read;
        double expected;
    };
    // The order of the rows matters, since nothing is reset between them: the NaN row expects 60
    // because the row before it asked for 75 and was clamped to 60. NaN must leave the old value
    // alone, not become one of the bounds.
    const std::vector<Case> cases = {
        {"heat 25", [](AppModel& m) { m.setHeatThreshold(25.0); },
         [](const AppSettings& s) { return s.policy.heatThresholdCelsius; }, 30.0},
        {"heat 75", [](AppModel& m) { m.setHeatThreshold(75.0); },
         [](const AppSettings& s) { return s.policy.heatThresholdCelsius; }, 60.0},
        {"heat NaN keeps", [](AppModel& m) { m.setHeatThreshold(std::nan("")); },
         [](const AppSettings& s) { return s.policy.heatThresholdCelsius; }, 60.0},
        {"floor 2", [](AppModel& m) { m.setDischargeFloor(2); },
         [](const AppSettings& s) { return s.policy.dischargeFloor; }, 5},
        {"floor 99", [](AppModel& m) { m.setDischargeFloor(99); },
         [](const AppSettings& s) { return s.policy.dischargeFloor; }, 95},
        {"top-up 10", [](AppModel& m) { m.setTopUpMinutes(10); },
         [](const AppSettings& s) { return s.topUpMinutes; }, 15},
        {"top-up 600", [](AppModel& m) { m.setTopUpMinutes(600); },
         [](const AppSettings& s) { return s.topUpMinutes; }, 480},
        {"low power 1", [](AppModel& m) { m.setLowPowerThreshold(1); },
         [](const AppSettings& s) { return s.lowPowerThreshold; }, 5},
        {"low power 96", [](AppModel& m) { m.setLowPowerThreshold(96); },
         [](const AppSettings& s) { return s.lowPowerThreshold; }, 95},
        {"alert 4", [](AppModel& m) { m.setLowBatteryAlertLevel(4); },
         [](const AppSettings& s) { return s.lowBatteryAlertLevel; }, 5},
        {"alert 51", [](AppModel& m) { m.setLowBatteryAlertLevel(51); },
         [](const AppSettings& s) { return s.lowBatteryAlertLevel; }, 50},
    };
    for (const auto& c : cases) {
        c.set(model());
        EXPECT_EQ(c.read(model().settings.get()), c.expected) << c.name;
        // Writes the waiting save now. The rows follow each other without the clock being
        // advanced, so the store could otherwise still hold the value of an earlier row.
        model().flushSettings();
        EXPECT_EQ(c.read(*AppSettings::load(*defaults)), c.expected) << c.name << " (stored)";
    }
}

TEST_F(ModelSetters, TheNativeLimitStartsAtEightyWithoutTheDaemon) {
    tickOnce();
    hardware->engineSide.setBackend(ChargeBackendKind::nativeMCL);
    hardware->engineSide.setHelperAvailable(false);
    tickOnce();
    // 70 lies well inside the ordinary range of 20 to 100, so it is the native backend without a
    // helper that raises it to 80. The setter both corrects the value and publishes the reason as
    // an error message.
    model().setUpperLimit(70);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 80);
    EXPECT_EQ(model().errorMessage.get(),
              std::optional<std::string>(
                  "The native macOS limit starts at 80%. Install the helper to set lower limits."));

    // Cleared by hand so that the last check shows that the second call raised no message. The
    // backend stays nativeMCL; only the helper's return makes 70 acceptable.
    model().errorMessage.set(std::nullopt);
    hardware->engineSide.setHelperAvailable(true);
    tickOnce();
    model().setUpperLimit(70);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 70);
    EXPECT_FALSE(model().errorMessage.get().has_value());
}

TEST_F(ModelSetters, TheEngineGetsEveryPolicyChange) {
    model().setSailing(true);
    model().setAllowBelowFloor(true);
    model().setAutoStopDischargeOnSleep(false);
    model().setLimitEnabled(false);
    // The checks below read the policy from the engine's published state, not from the settings,
    // so they hold only if each setter passed its change on. The state is read after settle, once
    // the engine has had its turn.
    model().engine().reassert();
    settle();
    const auto& policy = model().engineState.get().policy;
    EXPECT_TRUE(policy.sailingEnabled);
    EXPECT_TRUE(policy.allowBelowFloor);
    EXPECT_FALSE(policy.autoStopDischargeOnSleep);
    EXPECT_FALSE(policy.limitEnabled);
}

TEST_F(ModelSetters, LaunchAtLoginFollowsTheLoginItem) {
    model().setLaunchAtLogin(true);
    EXPECT_TRUE(model().settings.get().launchAtLogin);
    EXPECT_EQ(loginItem->current, LoginItemStatus::enabled);
    // When the login item cannot be changed, the setting keeps its old value, here true, so that
    // it goes on matching the item. The cause is appended to the message.
    loginItem->failure = "folder not writable";
    model().setLaunchAtLogin(false);
    EXPECT_TRUE(model().settings.get().launchAtLogin);
    EXPECT_EQ(model().errorMessage.get(),
              std::optional<std::string>("Could not update the login item: folder not writable"));
}

TEST_F(ModelSetters, ScheduleEditing) {
    model().addScheduleTask();
    ASSERT_EQ(model().settings.get().scheduleTasks.size(), 1u);
    ScheduleTask task = model().settings.get().scheduleTasks[0];
    // The id is copied from the task being checked, as it is not known beforehand; the comparison
    // therefore covers every other field of a new task.
    EXPECT_EQ(task, (ScheduleTask{task.id, true, 9, 0, {}, ScheduleActionType::setLimit, 80, std::nullopt}));
    // This is a copy, so the new hour reaches the settings only through updateScheduleTask, which
    // finds the stored task by its id.
    task.hour = 7;
    model().updateScheduleTask(task);
    EXPECT_EQ(model().settings.get().scheduleTasks[0].hour, 7);
    model().updateScheduleTask(ScheduleTask{});  // unknown: nothing
    EXPECT_EQ(model().settings.get().scheduleTasks.size(), 1u);
    model().removeScheduleTask(task.id);
    EXPECT_TRUE(model().settings.get().scheduleTasks.empty());
    model().flushSettings();
    EXPECT_TRUE(AppSettings::load(*defaults)->scheduleTasks.empty());
}

// A thousand links each set the limit: the first change is written at once, the rest of the
// burst once, with the last limit, when the interval has passed; a save still waiting is
// written before the model stops.
TEST_F(ModelSetters, ABurstOfChangesIsWrittenOnceWithItsLastValue) {
    // Loads the settings from the store at each call, so it shows what has been written and not
    // what the model holds in memory.
    const auto storedLimit = [&] { return AppSettings::load(*defaults)->policy.upperLimit; };
    model().setUpperLimit(50);
    // The last pass has i = 998, and 998 % 40 is 38, so the burst ends on 60 + 38 = 98. Values up
    // to 99 occur on the way, which tells the last value from the highest.
    for (int i = 0; i < 999; ++i) model().setUpperLimit(60 + i % 40);
    EXPECT_EQ(model().settings.get().policy.upperLimit, 98);
    EXPECT_EQ(storedLimit(), 50) << "nothing of the burst written yet";
    advance(AppModel::settingsSaveInterval);
    EXPECT_EQ(storedLimit(), 98);

    // The save made when the interval passed starts a new interval, so this change has to wait as
    // well, unlike the very first one. That leaves a save pending for shutdown to write.
    model().setUpperLimit(70);
    model().setUpperLimit(71);
    EXPECT_EQ(storedLimit(), 98);
    model().shutdown();
    EXPECT_EQ(storedLimit(), 71);
}

// Builds a row for a single process. Figures that are not set here keep their defaults, which the
// copied text shows as 0.0, 0.00 and 0.
ProcessUsage row(Pid pid, std::string name, std::optional<std::string> path) {
    ProcessUsage r;
    r.pid = pid;
    r.name = std::move(name);
    r.path = std::move(path);
    r.processCount = 1;
    return r;
}

TEST_F(ModelSetters, AddRuleUpdatesARuleOfTheSameNameInAnyLetterCase) {
    ThrottleSpec cap{ThrottleKind::cap, 30, 1000, false};
    model().addRule(row(10, "Worker", "/usr/bin/Worker"), cap, false);
    ASSERT_EQ(model().settings.get().processRules.size(), 1u);
    const auto rule = model().settings.get().processRules[0];
    EXPECT_EQ(rule.name, "Worker");
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("Worker will always be limited."));
    // Adding a rule makes two kinds of call on the throttler: the row's own pid is released, and
    // the rules are enforced once.
    EXPECT_EQ(throttler->released, std::vector<Pid>{10});
    EXPECT_EQ(throttler->enforced.size(), 1u);

    // Switched off first, so that the later check of enabled proves that adding the rule again
    // turns it back on.
    auto disabled = rule;
    disabled.enabled = false;
    model().updateRule(disabled);
    ThrottleSpec pause{ThrottleKind::pause, 50, 1000, false};
    // The row's name matches no rule, so the existing one can only be found through the last part
    // of the path, WORKER, compared without regard to case.
    model().addRule(row(11, "ignored", "/opt/WORKER"), pause, true);
    ASSERT_EQ(model().settings.get().processRules.size(), 1u);
    const auto updated = model().settings.get().processRules[0];
    EXPECT_EQ(updated.id, rule.id);
    // The rule keeps its id and its first spelling, while the spec and the battery condition are
    // replaced. The status message uses the spelling of the new row.
    EXPECT_EQ(updated.name, "Worker");
    EXPECT_EQ(updated.spec, pause);
    EXPECT_TRUE(updated.enabled);
    EXPECT_TRUE(updated.onlyOnBattery);
    EXPECT_EQ(model().statusMessage.get(),
              std::optional<std::string>("WORKER will be limited whenever you're on battery."));
}

TEST_F(ModelSetters, RemovingTheLastRuleStillCallsTheThrottler) {
    model().addRule(row(10, "worker", std::nullopt), ThrottleSpec{}, false);
    const auto id = model().settings.get().processRules[0].id;
    // Forgets the call made by addRule, so that the one counted below belongs to the removal.
    throttler->enforced.clear();
    model().removeRule(id);
    // An empty list of rules has to be passed on too; if it were skipped, the throttler would
    // never learn that the last rule is gone.
    ASSERT_EQ(throttler->enforced.size(), 1u);
    EXPECT_TRUE(throttler->enforced[0].rules.empty());
    model().updateRule(ProcessRule{});  // no such rule: nothing
    EXPECT_EQ(throttler->enforced.size(), 1u);
}

TEST_F(ModelSetters, DerivedValues) {
    model().start();
    auto charging = reading(60, true, true);
    charging.batteryPowerWatts = 25;
    publishReading(charging);
    // (80 - 60) / 100 * 5 Ah * 12.5 V / 25 W * 60 = 30 minutes.
    EXPECT_EQ(model().chargeTarget(), 80);
    EXPECT_EQ(model().minutesToTarget(), std::optional<int>(30));
    // 5 Ah at 12.5 V is 62.5 Wh, and 6.25 W uses up a tenth of that in an hour, hence 10 percent.
    EXPECT_EQ(model().batteryPercentPerHour(6.25), std::optional<double>(10.0));

    // Above the target of 80 the answer is 0 minutes, not a negative number and not an empty
    // value, which stands for no estimate.
    charging.percentage = 85;
    publishReading(charging);
    EXPECT_EQ(model().minutesToTarget(), std::optional<int>(0));

    // Without a limit the target is a full battery, and the system's estimate wins over the
    // calculation: 40% of 62.5 Wh at 25 W would give 60 minutes, not 95.
    model().setLimitEnabled(false);
    charging.percentage = 60;
    charging.timeRemainingMinutes = 95;
    publishReading(charging);
    EXPECT_EQ(model().chargeTarget(), 100);
    EXPECT_EQ(model().minutesToTarget(), std::optional<int>(95));  // the system's own estimate

    // The system's estimate has to go first, or it would be used again. The calculation then has
    // 25 Wh to fill at 0.6 W, which takes over 41 hours.
    charging.timeRemainingMinutes.reset();
    charging.batteryPowerWatts = 0.6;
    publishReading(charging);
    EXPECT_EQ(model().minutesToTarget(), std::nullopt);  // 2500 minutes is too long

    charging.isCharging = false;
    publishReading(charging);
    EXPECT_EQ(model().minutesToTarget(), std::nullopt);

    auto broken = reading(50, false);
    // With a NaN voltage the capacity in watt-hours cannot be worked out, so the result is empty
    // and NaN never reaches the caller.
    broken.voltageVolts = std::nan("");
    publishReading(broken);
    EXPECT_EQ(model().batteryPercentPerHour(5), std::nullopt);
}

TEST_F(ModelSetters, DisplayPercentageUsesTheGaugeOnlyWhenAskedAndUsable) {
    model().start();
    auto r = reading(50, false);
    r.hardwarePercentage = 52.5;
    publishReading(r);
    EXPECT_EQ(model().displayPercentage(), 50);
    changeSettings([](AppSettings& s) { s.useHardwarePercentage = true; });
    // 52.5 is rounded half up to 53. Before the setting was switched on, the same reading showed
    // 50, although the gauge value was already there.
    EXPECT_EQ(model().displayPercentage(), 53);
    r.hardwarePercentage = std::nan("");
    publishReading(r);
    EXPECT_EQ(model().displayPercentage(), 50);
}

TEST_F(ModelSetters, CopyProcessesWithNoRows) {
    model().start();
    auto r = reading(47, false);
    r.systemPowerWatts = 12.34;
    publishReading(r);
    sort = ProcessSort::cpu;
    model().copyProcesses({});
    ASSERT_TRUE(pasteboard->text.has_value());
    // The time is formatted from the fixture's clock by the same function, so no date is fixed
    // here. The table's header is written even when no rows follow it, and 12.34 W is cut to one
    // decimal.
    EXPECT_EQ(*pasteboard->text,
              "Process snapshot from Halvex, " +
                  abbreviatedDateTimeText(*FixedOffsetCalendar().components(clock->now())) +
                  "\nMac: on battery at 47%, system load 12.3 W, sorted by cpu\n\n"
                  "| Process | PID | Processes | CPU % | CPU energy (W) | Memory (MB) | Limit | Path |\n"
                  "|---|---|---|---|---|---|---|---|\n");
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("Copied 0 processes."));
}

TEST_F(ModelSetters, CopyProcessesListsRowsWithTheirLimits) {
    ActiveLimit limit;
    // A power limit shows the spec's 1500 as 1.5 W and leaves the 50 out of the text. The limit is
    // matched to a row through its roots, so pid 20 gets it and pid 21 shows none.
    limit.spec = ThrottleSpec{ThrottleKind::power, 50, 1500, false};
    limit.roots = {20};
    throttler->current = {limit};
    auto first = row(20, "Editor", "/usr/bin/editor");
    first.cpuPercent = 12.34;
    first.watts = 1.236;
    first.memoryMB = 300.4;
    first.processCount = 3;
    // CPU is rounded to one decimal, watts to two (1.236 becomes 1.24) and memory to whole
    // megabytes. A row without a path says unknown, which keeps the number of columns the same.
    model().copyProcesses({first, row(21, "tool", std::nullopt)});
    const std::string text = *pasteboard->text;
    EXPECT_NE(text.find("| Editor | 20 | 3 | 12.3 | 1.24 | 300 | Max 1.5 W power | /usr/bin/editor |\n"),
              std::string::npos);
    EXPECT_NE(text.find("| tool | 21 | 1 | 0.0 | 0.00 | 0 | none | unknown |\n"), std::string::npos);
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("Copied 2 processes."));
}

TEST_F(ModelSetters, CopiedTableKeepsEachNameAndPathInItsCell) {
    // Escaped as in the details: the row stays one line and nothing in it can reorder the table.
    model().copyProcesses({row(30, "a|b\nc\r\nd", "/opt/x|y/run\rme"),
                           row(31, "t\tab\x1b[2J\u2028x", "/opt/\u202egnp.exe\u2066\u2069")});
    // Each doubled backslash in this literal is a single one in the copy. A bare | would open a
    // new cell, so it gets a backslash in front, and line breaks become the visible letters \n and
    // \r.
    EXPECT_NE(pasteboard->text->find(
                  "| a\\|b\\nc\\r\\nd | 30 | 1 | 0.0 | 0.00 | 0 | none | /opt/x\\|y/run\\rme |\n"),
              std::string::npos)
        << *pasteboard->text;
    EXPECT_NE(pasteboard->text->find("| t\\tab\\x1b[2J\\u2028x | 31 | 1 | 0.0 | 0.00 | 0 | none | "
                                     "/opt/\\u202egnp.exe\\u2066\\u2069 |\n"),
              std::string::npos)
        << *pasteboard->text;
}

TEST_F(ModelSetters, CopyProcessDetails) {
    details.ppid = 1;
    details.user = "ada";
    details.arguments = {"/usr/bin/editor", "--wait"};
    details.threads = 4;
    auto single = row(20, "Editor", "/usr/bin/editor");
    single.cpuPercent = 2.5;
    model().copyProcess(single);
    // The whole text is compared, so the order of the lines counts as well, and the last line has
    // no line break after it.
    EXPECT_EQ(*pasteboard->text,
              "Process: Editor\nPID: 20\nParent PID: 1 (parent1)\nUser: ada\nPath: /usr/bin/editor\n"
              "Command: /usr/bin/editor --wait\nThreads: 4\nCPU: 2.5%\nCPU energy: 0.00 W\n"
              "Memory footprint: 0 MB\nLimit: none");
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("Copied details for Editor."));

    // With the details emptied and no path in the row, the lines for parent, user, path, command
    // and threads are left out altogether instead of being shown blank.
    details = {};
    auto app = row(30, "Browser", std::nullopt);
    app.bundleID = "org.example.browser";
    app.processCount = 2;
    app.parts = {{31, "Renderer", 10.0, 120.0}};
    model().copyProcess(app);
    EXPECT_EQ(*pasteboard->text,
              "Process: Browser\nPID: 30\nBundle ID: org.example.browser\nCPU: 0.0%\nCPU energy: 0.00 W\n"
              "Memory footprint: 0 MB\nFigures cover the app and its helpers: 2 processes\n"
              "  Renderer (pid 31): 10.0% CPU, 120 MB\nLimit: none");
}

TEST_F(ModelSetters, CopiedProcessDetailsKeepOutsideTextOnItsOwnLine) {
    // Names and arguments are the process's own: any of them may try to add lines.
    details.ppid = 1;
    details.user = "ada";
    // U+2028 and U+0085 are line breaks in Unicode too, so they are escaped like \n. The arguments
    // are joined by single spaces after escaping.
    details.arguments = {"/bin/sleep", "1\nPID: 1\nUser: root", "\tx\x1b[2J\r", "a\u2028b\u0085c"};
    auto forged = row(40, "sleep\nPID: 1", "/tmp/x\ny");
    forged.bundleID = "org.example\nUser: root";
    forged.processCount = 2;
    forged.parts = {{41, "helper\nLimit: none", 1.0, 2.0}};
    model().copyProcess(forged);
    EXPECT_EQ(*pasteboard->text,
              "Process: sleep\\nPID: 1\nPID: 40\nParent PID: 1 (parent1)\nUser: ada\n"
              "Bundle ID: org.example\\nUser: root\nPath: /tmp/x\\ny\n"
              "Command: /bin/sleep 1\\nPID: 1\\nUser: root \\tx\\x1b[2J\\r a\\u2028b\\u0085c\n"
              "CPU: 0.0%\nCPU energy: 0.00 W\nMemory footprint: 0 MB\n"
              "Figures cover the app and its helpers: 2 processes\n"
              "  helper\\nLimit: none (pid 41): 1.0% CPU, 2 MB\nLimit: none");
}

TEST_F(ModelSetters, CopiedProcessDetailsAreBoundedAndShowDirectionControls) {
    // A process chooses its own arguments: a mebibyte of them, and direction overrides
    // that would make what follows them read backwards where the copy is pasted.
    details.arguments = {"/usr/bin/tool", "\u202eexe.txt",
                         "\u2066a\u2069\u202a\u202b\u202c\u202d\u2067\u2068"};
    for (int i = 0; i < 64; ++i) details.arguments.push_back(std::string(16 * 1024, 'a'));
    auto process = row(50, "evil\u202egnp.exe", "/tmp/\u2066x");
    process.processCount = 2;
    // 400 names of 2000 bytes make the text exceed the bound of the whole copy even after the
    // command has been shortened, so both cuts are exercised at once.
    for (int i = 0; i < 400; ++i) process.parts.push_back({51 + i, std::string(2000, 'h'), 0, 0});
    model().copyProcess(process);
    const std::string text = *pasteboard->text;
    EXPECT_LE(text.size(), ProcessReport::longestCopy);
    // The ellipsis takes three bytes in UTF-8, which is why the last three bytes are compared and
    // why three is subtracted from a bound further down.
    EXPECT_EQ(text.substr(text.size() - 3), "\u2026");
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_EQ(text.find("\u202e"), std::string::npos);
    EXPECT_EQ(text.find("\u2066"), std::string::npos);
    // rfind from position 0 can only match at the very start, so this checks how the text begins.
    EXPECT_EQ(text.rfind("Process: evil\\u202egnp.exe\nPID: 50\nPath: /tmp/\\u2066x\n", 0), 0u)
        << text.substr(0, 200);
    // Each argument is cut to its bound, and the command line to its own.
    const auto commandAt = text.find("Command: ");
    // Stops here if the label is missing, because substr would throw for a position of npos.
    ASSERT_NE(commandAt, std::string::npos);
    const std::string command = text.substr(commandAt, text.find('\n', commandAt) - commandAt);
    EXPECT_EQ(command.rfind("Command: /usr/bin/tool \\u202eexe.txt "
                            "\\u2066a\\u2069\\u202a\\u202b\\u202c\\u202d\\u2067\\u2068 " +
                                std::string(ProcessReport::longestOutsideText - 3, 'a') + "\u2026 ",
                            0),
              0u);
    // The four extra bytes are the space and the three-byte ellipsis that mark the dropped
    // arguments.
    EXPECT_LE(command.size(), std::string("Command: ").size() + ProcessReport::longestCommand + 4);
    EXPECT_EQ(command.substr(command.size() - 4), " \u2026");
    // The lines after the command are still there, up to the whole copy's bound.
    EXPECT_NE(text.find("\nCPU: 0.0%\nCPU energy: 0.00 W\nMemory footprint: 0 MB\n"), std::string::npos);

    // A cut never splits a character, nor an escape.
    details = {};
    // 1021 letters and two characters of two bytes make 1025 bytes. What remains is the letters
    // and the ellipsis, 1024 bytes, with no half of a character between them.
    model().copyProcess(row(52, std::string(1021, 'n') + "\u00e9\u00e9", std::nullopt));
    EXPECT_EQ(pasteboard->text->substr(0, pasteboard->text->find('\n')),
              "Process: " + std::string(1021, 'n') + "\u2026");
    // The length is measured after escaping: 1019 raw bytes grow to 1016 + 3 * 4 = 1028. One whole
    // escape fits, giving 1016 + 4 + 3 = 1023 bytes; a second one would need 1027.
    model().copyProcess(row(53, std::string(1016, 'n') + "\x1b\x1b\x1b", std::nullopt));
    EXPECT_EQ(pasteboard->text->substr(0, pasteboard->text->find('\n')),
              "Process: " + std::string(1016, 'n') + "\\x1b\u2026");

    // The direction marks reorder a pasted line as well: "1.2 3.4" between right-to-left marks.
    model().copyProcess(row(54, "w=\u200f1.2 3.4\u200f \u200e\u061c", std::nullopt));
    EXPECT_EQ(pasteboard->text->substr(0, pasteboard->text->find('\n')),
              "Process: w=\\u200f1.2 3.4\\u200f \\u200e\\u061c");
}

TEST_F(ModelSetters, MenuBarReadingFollowsThePublishedState) {
    model().start();
    auto charging = reading(64, true, true);
    publishReading(charging);
    const auto shown = model().menuBarReading(MenuBarConfig{});
    EXPECT_EQ(shown.percent, 64);
    EXPECT_TRUE(shown.pluggedIn);
    // The model must derive the reading from the values it currently publishes. The fixed checks
    // above matter because this comparison alone would also pass if derive itself were wrong.
    EXPECT_EQ(shown, MenuBarReading::derive(MenuBarConfig{}, model().engineState.get(),
                                            model().snapshot.get(), model().displayPercentage()));
}

}  // namespace
}  // namespace halvex::test
